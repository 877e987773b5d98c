// What the engine's client is asked to do in this process, counted as it is asked: every
// isc_start_transaction and isc_dsql_prepare (Qt's driver plugin and our own native statements
// alike) passes through contagem_motor.cpp first. A program links that file and exports its
// functions (LINKER:--dynamic-list=contagem_motor.list) so that the driver plugin, which loads
// the client on its own, reaches them too. The benchmarks print these counts beside their
// times; tests read them where the number of transactions or statements is the behaviour.
#pragma once

#include <string>

namespace contagemmotor {

// Transactions started: all, and those not started for reading only (a read-only TPB counts
// as a read, any other as a write, whatever it then does).
long long iniciadas();
long long deEscrita();

// A transaction started through the client's object API (the benchmarks' bare side), which
// does not pass through isc_start_transaction: counted here by its starter.
void contaIniciada(bool escrita);

// Statements prepared whose text contains `trecho` (case-sensitive), and all of them.
long long preparadas(const std::string &trecho = {});

} // namespace contagemmotor
