// The main window's Backup: packs the program folder's BD (local database) and NFCE (NFC-e
// files) folders into one dated ZIP in the product's backup folder with the 7-Zip command line,
// then offers to open that folder. A folder that does not exist (no NFC-e issued yet) is left
// out of the archive; with neither folder present the backup is an error.
//
// The backup folder is "C:\Corvanetek\Backup\", that is <product root>/Backup; it is created
// when missing. The archive is "Backup__<executable>__dd-mm-yyyy__hh-mm.zip"; two backups in
// the same minute add to the same archive. A 7-Zip that cannot be started, ends with an error
// or does not end within the time limit is reported as an error ("Erro ao realizar backup: "),
// never as a success.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;

namespace corvane::app {

// How a run of WinExecAndWait went.
struct Execucao
{
    bool iniciado = false;   // the process could be started
    bool terminou = false;   // it ended by itself within the limit (only when waited for)
    int codigoSaida = -1;    // its exit code when it ended normally
    QString erro;            // why it failed, for the operator; empty when it ended with code 0
    QString saidaErro;       // what it wrote to its error output (waited runs only)
};

// Starts `Path` with `Argumentos` as a new process. The arguments are handed over one by one,
// never through a shell, so blanks and quotes in them reach the program unchanged; a program
// without a folder is looked up in PATH.
//
// With `Wait` the call returns when the process ended or after `LimiteMs` milliseconds, when
// the process is killed and the run reported as failed. Meanwhile the event loop keeps
// running (timers fire, windows repaint) but the operator's keyboard and mouse input is held
// back, so no other function can be started. Without `Wait` the process is left running on
// its own and only `iniciado` is meaningful.
Execucao WinExecAndWait(const QString &Path, const QStringList &Argumentos, bool Wait,
                        int LimiteMs = 10 * 60 * 1000);

class Backup
{
public:
    using AbrePasta = std::function<bool(const QUrl &)>;

    static constexpr const char *Titulo = "Corvane PDV";
    static constexpr int LimitePadraoMs = 10 * 60 * 1000;

    // Defaults: the running executable's name, "7z" from PATH, the desktop's
    // file manager (QDesktopServices::openUrl) and a limit of 10 minutes per 7-Zip run.
    Backup();

    void setExecutavel(const QString &nome) { m_executavel = nome; }
    void setPrograma7z(const QString &programa) { m_programa7z = programa; }
    void setAbrePasta(AbrePasta abre) { m_abrePasta = std::move(abre); }
    void setLimiteMs(int ms) { m_limiteMs = ms; }

    // <product root>/Backup.
    static QString PastaBackup();
    // The full path of the archive for the executable name (without extension) at `agora`.
    static QString NomeArquivo(const QString &executavel, const QDateTime &agora);

    // Runs the backup with its messages and the question about opening the folder. Answers
    // whether the archive was written.
    bool executa();

private:
    // Adds `pasta` to the archive; answers the reason of a failure, empty when it worked.
    QString compacta(const QString &arquivo, const QString &pasta) const;

    QString m_executavel;
    QString m_programa7z;
    AbrePasta m_abrePasta;
    int m_limiteMs = LimitePadraoMs;
};

// Registers the "Backup" action of the main window's toolbar with the frame.
void registrarBackup();

} // namespace corvane::app
