# One NFC-e authorisation through the web services: round trip against the local simulator and
# the share of our own code (envelope, saved files, answer reading, nfeProc).
corvane_benchmark(bench_webservices ${CMAKE_CURRENT_SOURCE_DIR}/webservices.cpp LIBS corvane_nfce_emission)
