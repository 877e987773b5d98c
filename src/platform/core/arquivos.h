// Folders and whole files the program writes again and again (the notes' XML files, one or more
// per sale).
//
// garantePasta makes a folder with its parents the first time the process needs it and remembers
// it: the next notes of the month go to the same folders without a system call to look for them.
// A folder removed behind the program's back is made again by the next write that fails for its
// want (gravaArquivoInteiro answers the error, the caller forgets the folder and tries once more,
// as TFiscalDFe::Gravar does).
//
// gravaArquivoInteiro replaces a file whole: the bytes go into a new file of no name in the same
// folder, which is given the file's name only when it holds all of them (and, when asked, after
// they are on the disk), so a reader or a process killed half-way never meets half a file.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace corvane {

// True when the folder exists (made now or known from before); false when it cannot be made.
bool garantePasta(const QString &pasta);
// Forgets that the folder was made, so the next garantePasta looks at the disk again.
void esquecePasta(const QString &pasta);

// Writes `dados` as the whole content of the file `caminho` (its folder must exist), replacing the
// file if it exists. With `sincronizar` the bytes are on the disk before the file takes its name,
// and the name is on the disk (its folder synced) before this answers.
// False with the system's message in `erro` when it could not; the old file, if any, is intact.
// `semPasta` tells that the folder was missing.
bool gravaArquivoInteiro(const QString &caminho, QByteArrayView dados, bool sincronizar, QString *erro = nullptr,
                         bool *semPasta = nullptr);

} // namespace corvane
