# The sale's NFC-e: building it from the sale, and issuing it (build, sign, QR code, schema and
# business rules, files) with the authority's answer stubbed (our code alone) and against the
# local simulator over HTTPS, for 1, 10 and 50 items; and the bare libraries on the same 50-item note.
corvane_benchmark(bench_nfce_venda ${CMAKE_CURRENT_SOURCE_DIR}/nfce_venda.cpp LIBS corvane_sale)
