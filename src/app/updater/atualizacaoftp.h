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
// - Nothing installed is touched until a file has arrived whole: it is downloaded into a
//   staging folder ".atualizacao-*" in the program folder; an archive (".zip") is judged on its
//   listing (absolute or ".." paths, links, special files, or files that would unpack to more
//   than `ContaFtp::limiteBytes` refuse the archive before anything is written) and extracted
//   there, never past the sizes it listed (arquivo7z.h), and everything is synced to disk
//   before the folder is marked ready. Only then is each file
//   swapped in: the installed copy gets a second name in the staging folder (a hard link) and
//   the new file is renamed over it, so every installed name always holds a whole file, old or
//   new; the running program's executable ends as "<exe>_Backup". The folders are synced after
//   the renames. When the swap fails, the installed files are as they were (a half-done swap
//   is undone) and the file is reported in `falhas`.
// - A pass killed half-way leaves its staging folder: `RetomaPreparos` (the program's start and
//   every pass run it) finishes a swap whose folder was marked ready and removes any other.
//   One pass at a time per program folder: a pass holds a lock that the other instances see.
// - A name the server lists that is not a plain file name ("..", a path, a control character
//   such as NUL) is skipped and the pass goes on (the log shows it with its control characters
//   as "\xNN"); a download larger than `ContaFtp::limiteBytes`, or of another size than the
//   server announced, is a failed download: dropped and reported.
// - The flags say what was installed: `precisaReiniciar` when "<exe>.zip" (any letter case)
//   arrived, `precisaAtualizarBanco` when "BANCONOVO.zip" did.
// - Every step is written to logUpdate.txt (logupdate.h).
#pragma once

#include "app/updater/arquivo7z.h"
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
    // The bounds of each run of 7-Zip (Limites7z's own unless set).
    void setLimites7z(const Limites7z &limites) { m_limites7z = limites; }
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

    // Finishes or removes the staging folders a killed pass left in `pastaPrograma`: a folder
    // marked ready has its remaining files swapped in (the archive kept with the server's
    // date, the previous program as "<exe>_Backup"); any other is removed, as nothing
    // installed was touched yet. Nothing is done while another instance's pass holds the
    // folder. Answers the installed paths the finished swaps wrote. Never throws.
    static QStringList RetomaPreparos(const QString &pastaPrograma);

    // Called at each step of the swap that changes the disk (a test stops the process there).
    void setMarca(std::function<void()> marca) { m_marca = std::move(marca); }

private:
    void sincroniza(const QString &pastaServidor, const QString &pastaLocal, bool raiz);
    // Downloads and installs one file; false with the reason in `erro`.
    bool instala(const QString &pastaServidor, const QString &pastaLocal, const QString &nome,
                 const QDateTime &dataServidor, bool raiz, QString *erro);
    void texto(const QString &t);
    void marca() const
    {
        if (m_marca)
            m_marca();
    }

    ContaFtp m_conta;
    QString m_pastaPrograma;
    QString m_executavel;
    QString m_exe;   // without extension
    QString m_programa7z = QStringLiteral("7z");
    Limites7z m_limites7z;
    Texto m_status;
    Progresso m_progresso;
    ClienteFtp::AvisoEstado m_estadoFtp;
    ClienteFtp *m_cliente = nullptr;
    ResultadoPassagemFtp m_resultado;
    QString m_arquivoAtual;
    std::function<void()> m_marca;
};

} // namespace corvane::app
