// The transactions the engine's client starts in this process, counted by kind as they start:
// every isc_start_transaction (Qt's driver and our own native statements alike) passes through
// transacoes_motor.cpp first. A transaction started for reading only (a read-only TPB) counts as a
// read; any other as a write, whatever it then does.
#pragma once

namespace benchtransacoes {

long long iniciadas();
long long deEscrita();

// A transaction started through the client's object API (the bare side's benchnu::Banco), which
// does not pass through isc_start_transaction: counted here by its starter.
void contaIniciada(bool escrita);

} // namespace benchtransacoes
