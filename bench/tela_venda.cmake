# The sale screen's CPU per scanned item, painted offscreen, against a bare Qt window taking the same keys.
corvane_benchmark(bench_tela_venda ${CMAKE_CURRENT_SOURCE_DIR}/tela_venda.cpp LIBS corvane_backoffice corvane_sale corvane_app)
