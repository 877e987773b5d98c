// The files the companion order module and the sale screen exchange, in the module folder
// "corvane_module" of the program folder and its "Comandos" folder: command files
// ("COMANDO" + id + ".xml"), replies ("RESPOSTA" + id + ".xml"), orders, and the exports.
//
// Every file the till writes there is written beside (a ".tmp" name the companion never
// reads) and renamed over the final name, so the companion never reads half a file.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace corvane::sale::modulo {

// <program folder>/corvane_module and its Comandos folder.
QString pastaModulo();
QString pastaComandos();

// Deletes every file of `pasta` and of its sub-folders; the folders stay.
void LimpaPasta(const QString &pasta);

// MD5 of the text's UTF-8 bytes as 32 upper-case hexadecimal digits.
QString GeraMD5(const QString &texto);

// Writes `dados` to `arquivo` through a file beside it renamed over it. `soDono`: readable
// and writable by the owner only. False with the reason in `erro`.
bool gravaAtomico(const QString &arquivo, const QByteArray &dados, QString *erro = nullptr, bool soDono = false);

// True while another process holds a lock on the file (it is still being written); false for
// a file that does not exist.
bool ArquivoEmUso(const QString &arquivo);

// The command file handled next: the oldest "COMANDO*.xml" of the folder (by modification
// time, then by name), extension in any case, name prefix in exact case; empty when none.
QString proximoComando(const QString &pastaComandos);
// The id of a command file name (between "COMANDO" and ".xml").
QString idComando(const QString &arquivo);

// The largest command or order file read: the companion's are a few kilobytes, and a file
// beyond this is refused unread.
constexpr qint64 TamanhoMaximoArquivoModulo = 1024 * 1024;

// Reads the whole content of a file of the module folder into `dados`: Lido, or Ausente when the
// file cannot be opened, or Grande (nothing read) when it holds more than
// TamanhoMaximoArquivoModulo bytes.
enum class LeituraModulo { Lido, Ausente, Grande };
LeituraModulo leArquivoModulo(const QString &arquivo, QByteArray *dados);

struct ComandoModulo
{
    int tipo = -1;
    QString texto;
};
// Reads a command file: root "CORVANE" with `tipo` (a whole number) and `texto`. Nothing, with
// the reason in `erro`, when the file is unreadable, larger than TamanhoMaximoArquivoModulo or
// not such a document.
std::optional<ComandoModulo> leComando(const QString &arquivo, QString *erro);

// The reply document: root "CORVANE" with tipo, resposta and mensagem, UTF-8, indented.
QByteArray documentoResposta(int tipo, const QString &resposta, const QString &mensagem);
// Writes "RESPOSTA" + id + ".xml" in `pastaComandos`, replacing an earlier reply of that id.
bool Responde_Modulo(const QString &pastaComandos, int tipo, const QString &resposta, const QString &id,
                     const QString &mensagem, QString *erro = nullptr);

// Windows-1252 bytes of a text (the companion's code page); characters it lacks become "?".
QByteArray paraWindows1252(const QString &texto);

} // namespace corvane::sale::modulo
