# From a note ready to print to the DANFE NFC-e's receipt-printer bytes and to its PDF.
corvane_benchmark(bench_danfe ${CMAKE_CURRENT_SOURCE_DIR}/danfe.cpp LIBS corvane_nfce_emission)
target_include_directories(bench_danfe PRIVATE ${CMAKE_SOURCE_DIR}/tests)
