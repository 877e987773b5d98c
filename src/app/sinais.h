// Ending the program cleanly on SIGTERM and SIGINT.
//
// The embedded Firebird engine installs its own handlers for these signals when it loads,
// after which the program would ignore a plain `kill`. Once the local database is open the
// start-up installs ours: the handler only writes a byte to a pipe (all it may do inside a
// signal); the event loop reads it and quits every running loop, so the start-up's clean end
// runs (windows and the data module destroyed, the database closed, the NFC-e lock freed).
#pragma once

namespace corvane::app {

class TratamentoSinais
{
public:
    // Installs the handlers (once per process; later calls re-install them). Answers false
    // when the pipe or the handlers cannot be set up.
    static bool instala();
    // The signal that ended the event loop, or 0.
    static int sinalRecebido();
};

} // namespace corvane::app
