# Signing and checking a note through the security facade.
corvane_benchmark(bench_ssl ${CMAKE_CURRENT_SOURCE_DIR}/ssl.cpp LIBS corvane_nfce_emission)
