# CONFIRMAR to the stored sale in receipt mode, 50 items, the printer on its port file, a mature history.
corvane_benchmark(bench_fechamento ${CMAKE_CURRENT_SOURCE_DIR}/fechamento.cpp LIBS corvane_app corvane_sale fbclient)
