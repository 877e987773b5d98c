# Opening the local database and reading every start-up value, and the program from a new process to its login window.
corvane_benchmark(bench_startup ${CMAKE_CURRENT_SOURCE_DIR}/startup.cpp LIBS corvane_backoffice corvane_sale corvane_app)
