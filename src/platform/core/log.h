// The text logs of the program folder: logPDV.txt (general, restarts at 3000 lines) and
// logDisplay.txt (every text shown on the sale screen's message line).
//
// A line is "[dd/mm/yyyy hh:mm:ss] : text" with CR LF, in Windows-1252. When a log already
// holds its limit of lines, it restarts: it is emptied and gets the single line
// "[timestamp] : Limite de Linhas Atingido! Limpando log..." before the new line (both with
// the same timestamp).
//
// Lines are appended, never rewritten: the file is opened in append mode and every line goes
// out in one write. The line count is kept in memory; each append counts the lines other
// processes added since this one last wrote, and runs under an exclusive lock of the file
// while the limit is within reach (a file far below it cannot meet it: there one write in
// append mode is enough), so two instances writing one log lose no line and restart it once.
#pragma once

#include "core/relogio.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

namespace corvane {

class LogFile
{
public:
    LogFile(QString fileName, qint64 limit);
    ~LogFile();
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    // Appends one line stamped with `now`. Throws std::runtime_error when the file cannot be
    // opened or written.
    void append(const QString &text, const QDateTime &now = core::agora());
    // Several lines, each stamped with its own time, in one write (a restart due in the middle
    // leaves out the lines before it, as line by line would have).
    void append(const QList<std::pair<QDateTime, QString>> &lines);

    QString fileName() const { return m_fileName; }
    qint64 limit() const { return m_limit; }

    // The line as written (without the line end).
    static QString formatLine(const QDateTime &now, const QString &text);

private:
    QString m_fileName;
    qint64 m_limit;
    bool m_known = false;   // m_lines/m_size describe the file
    qint64 m_lines = 0;     // lines in the file (an upper bound below the limit while m_bound)
    bool m_bound = false;
    qint64 m_size = 0;
    int m_fd = -1;          // kept open between lines; reopened when the file was replaced
    quint64 m_inode = 0;
};

inline constexpr qint64 LimiteLogPDV = 3000;
inline constexpr qint64 LimiteLogDisplay = 999999999;
inline constexpr const char *TextoLimiteLog = "Limite de Linhas Atingido! Limpando log...";

// TfrmPrincipal.Log: one line in <program folder>/logPDV.txt. Throws when the file cannot be
// written.
void Log(const QString &texto);

// TfrmPrincipal.Log for steps that must go on when the log cannot be written. Never throws.
void LogSemFalha(const QString &texto) noexcept;

// TfrmPrincipal.LogDisplay: one line in <program folder>/logDisplay.txt, stamped now. Never
// throws. The lines are gathered in memory and written together by DescarregaLogDisplay, which
// runs before anything is printed or a sale is stored (platform/core/beforeoutput.h), after 200
// lines and at the program's exit; a process killed meanwhile loses the gathered lines.
void LogDisplay(const QString &texto) noexcept;
void DescarregaLogDisplay() noexcept;

} // namespace corvane
