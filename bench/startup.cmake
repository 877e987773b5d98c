# Opening the local database and reading every start-up value (the data module's creation).
corvane_benchmark(bench_startup ${CMAKE_CURRENT_SOURCE_DIR}/startup.cpp LIBS corvane_app)
