# From Enter in the code field to the registered row, with 100,000 products in the local database.
corvane_benchmark(bench_sale ${CMAKE_CURRENT_SOURCE_DIR}/sale.cpp LIBS corvane_app corvane_sale fbclient)
