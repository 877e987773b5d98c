// The processes of an executable file.
#pragma once

#include <QString>

namespace corvane {

// True when a process runs the executable at `caminho` (full path, letter case ignored).
bool ProcessoEmExecucao(const QString &caminho);

// Ends (SIGKILL) every process of this user running the executable at `caminho` (full path,
// letter case ignored), never this process. Answers whether the last one was ended (false when
// none runs).
bool EncerrarProcesso(const QString &caminho);

} // namespace corvane
