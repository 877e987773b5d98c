# CONFIRMAR to the authorised, stored NFC-e sale for 1, 10 and 50 items: our code alone (the
# authority's answer stubbed, the DANFE printer's own time left out) and against the simulator.
corvane_benchmark(bench_confirmar_nfce ${CMAKE_CURRENT_SOURCE_DIR}/confirmar_nfce.cpp LIBS corvane_sale)
