# Writing and reading a 100-item note (the note writer TNFeW and reader TNFeR).
corvane_benchmark(bench_nfe_xml ${CMAKE_CURRENT_SOURCE_DIR}/nfe_xml.cpp LIBS corvane_nfce_model)
