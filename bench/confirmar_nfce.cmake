# CONFIRMAR to an authorised, stored NFC-e (the authority's answer stubbed, and against the simulator):
# the receipt printer on its port file, a mature history, 1/10/50 random products.
corvane_benchmark(bench_confirmar_nfce ${CMAKE_CURRENT_SOURCE_DIR}/confirmar_nfce.cpp LIBS corvane_app corvane_sale)
