# The till closing's detailed summary and record for a day of 2,000 coupons (goal: under 1 s).
corvane_benchmark(bench_fechamento_caixa ${CMAKE_CURRENT_SOURCE_DIR}/fechamento_caixa.cpp LIBS corvane_backoffice)
