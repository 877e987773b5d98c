# Cancelling an authorised NFC-e from the operator's confirmation to the stored cancellation:
# against the local simulator, and with its answers given at once (our code's share).
corvane_benchmark(bench_cancelamento ${CMAKE_CURRENT_SOURCE_DIR}/cancelamento.cpp LIBS corvane_sale)
