# CONFIRMAR to the stored sale in receipt mode, 50 items, without the printer's own time.
corvane_benchmark(bench_fechamento ${CMAKE_CURRENT_SOURCE_DIR}/fechamento.cpp LIBS corvane_sale)
