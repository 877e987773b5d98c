// One update pass of the program from the maker's FTP server (TThreadConnection's work, with
// no window): the program folder, its "Ferramentas" folder and its "BD/Update" folder are
// brought up to the server's folders by file date.
//
//   server folder                                    local folder (program folder)
//   /Downloads/atualizacao/<exe>                     the program folder; <exe>.zip: a new program
//   /Downloads/atualizacao/Ferramentas               Ferramentas/
//   /Downloads/atualizacao/<exe>/BD/Update           BD/Update/; BANCONOVO.zip: a new database model
//
// What a caller may rely on:
// - A file is fetched when the server's date (UTC) is later than the local file's, or when
//   it is missing locally; after the download the local file carries the server's date, so
//   it is not fetched again.
// - Nothing installed is touched until a file has arrived whole: it is downloaded to a
//   temporary file beside the staging folder; an archive (".zip") is tested, its entries'
//   paths checked (absolute or ".." paths refuse the archive) and extracted into the staging
//   folder; only then are the files moved into place by rename, the running program's
//   executable kept as "<exe>_Backup". When any of that fails, the installed files are as
//   they were (a half-done swap is undone) and the file is reported in `falhas`.
// - A name the server lists that is not a plain file name ("..", a path) is never used.
// - The flags say what was installed: `precisaReiniciar` when "<exe>.zip" (any letter case)
//   arrived, `precisaAtualizarBanco` when "BANCONOVO.zip" did.
// - Every step is written to logUpdate.txt (logupdate.h).
#pragma once

#include "app/updater/clienteftp.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace corvane::app {

struct ResultadoPassagemFtp
{
    bool conectou = false;
    QString erroConexao;           // why the server could not be reached
    bool precisaAtualizarBanco = false;
    bool precisaReiniciar = false;
    QStringList atualizados;       // local paths of the files installed
    QStringList falhas;            // "name | Motivo: reason", one per file not installed
};

class AtualizacaoFtp
{
public:
    using Texto = std::function<void(const QString &)>;
    // A transfer's progress: bytes done and the size the server gave (0 unknown); `inicio`
    // on its first call, `fim` on its last.
    using Progresso = std::function<void(qint64 feitos, qint64 total, bool inicio, bool fim)>;

    // `executavel`: the running program's file name ("CorvanePDV", "Corvane.exe").
    AtualizacaoFtp(ContaFtp conta, QString pastaPrograma, QString executavel);

    void setPrograma7z(const QString &programa) { m_programa7z = programa; }
    // The status line's text (also written to the log where the pass logs it).
    void setStatus(Texto status) { m_status = std::move(status); }
    void setProgresso(Progresso progresso) { m_progresso = std::move(progresso); }
    void setEstadoFtp(ClienteFtp::AvisoEstado aviso) { m_estadoFtp = std::move(aviso); }

    // The whole pass. Never throws.
    ResultadoPassagemFtp executa();

    // The name without its extension (NomeExecutavel): "Corvane.exe" -> "Corvane".
    static QString NomeSemExtensao(const QString &nome);
    // The upgrade type for an executable: "PDV" for the till ("Corvane", "CorvanePDV"),
    // "SERVER" for "CorvaneManager", empty for any other.
    static QString TipoBanco(const QString &executavelSemExtensao);

    // The name of the file being transferred (ArqAtualFTP).
    QString ArqAtualFTP() const { return m_arquivoAtual; }

private:
    void sincroniza(const QString &pastaServidor, const QString &pastaLocal, bool raiz);
    // Downloads and installs one file; false with the reason in `erro`.
    bool instala(const QString &pastaServidor, const QString &pastaLocal, const QString &nome,
                 const QDateTime &dataServidor, bool raiz, QString *erro);
    void texto(const QString &t);

    ContaFtp m_conta;
    QString m_pastaPrograma;
    QString m_executavel;
    QString m_exe;   // without extension
    QString m_programa7z = QStringLiteral("7z");
    Texto m_status;
    Progresso m_progresso;
    ClienteFtp::AvisoEstado m_estadoFtp;
    ClienteFtp *m_cliente = nullptr;
    ResultadoPassagemFtp m_resultado;
    QString m_arquivoAtual;
};

} // namespace corvane::app
