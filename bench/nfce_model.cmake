# NFC-e model: access keys, tag writer and tag reader.
corvane_benchmark(bench_nfce_model ${CMAKE_CURRENT_SOURCE_DIR}/nfce_model.cpp LIBS corvane_nfce_model)
