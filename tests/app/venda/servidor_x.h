// A real X server (Xvfb) for the sale screen's tests that type through the server, and a child
// process of the test program that shows the screen on it: the child runs the same test with
// its role's arguments and reports on its standard output, one line per fact, which this
// process reads. Every wait is for a line, with a limit far above any load.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QAbstractNativeEventFilter>
#include <QWidget>
#include <xcb/xcb.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>

#include <optional>

namespace corvane::sale::teste {

// The child's report: one fact per line on its standard output, flushed at once for the parent.
inline void diz(const QString &linha)
{
    std::fputs(qPrintable(linha + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// F12, a test's mark that every key before it was handled, taken from the X server's events
// before the program sees them: whichever window has the server's keyboard, even one that a
// window opened meanwhile blocks. `f12` is the server's key code; `marca` turns true at its press.
struct MarcaF12 : QAbstractNativeEventFilter
{
    int f12 = 0;
    bool marca = false;
    bool nativeEventFilter(const QByteArray &tipo, void *mensagem, qintptr *) override
    {
        if (tipo != "xcb_generic_event_t")
            return false;
        const auto *e = static_cast<const xcb_generic_event_t *>(mensagem);
        const int t = e->response_type & ~0x80;
        if ((t != XCB_KEY_PRESS && t != XCB_KEY_RELEASE)
            || static_cast<const xcb_key_press_event_t *>(mensagem)->detail != f12)
            return false;
        if (t == XCB_KEY_PRESS)
            marca = true;
        return true;
    }
};

// Where a widget stands on the X server's screen, as "x,y,width,height", for the parent's pointer.
inline QString geometria(const QWidget *w)
{
    const QPoint p = w->mapToGlobal(QPoint(0, 0));
    return QStringLiteral("%1,%2,%3,%4").arg(p.x()).arg(p.y()).arg(w->width()).arg(w->height());
}

class ServidorX
{
public:
    ServidorX()
    {
        m_xvfb.setProgram(QStringLiteral("Xvfb"));
        m_xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        m_xvfb.start();
        if (!m_xvfb.waitForStarted(30000))
            return;
        // The server stamps each key as it reads it: where the system allows (as root), it runs
        // ahead of the machine's other work, as the keyboard's thread does.
        setpriority(PRIO_PROCESS, id_t(m_xvfb.processId()), -20);
        QByteArray saida;
        QElapsedTimer limite;
        limite.start();
        while (!saida.contains('\n') && limite.elapsed() < 60000 && m_xvfb.state() == QProcess::Running) {
            m_xvfb.waitForReadyRead(200);
            saida += m_xvfb.readAllStandardOutput();
        }
        const QByteArray numero = saida.trimmed();
        if (!numero.isEmpty())
            m_display = QStringLiteral(":") + QString::fromLatin1(numero);
    }
    ~ServidorX()
    {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(10000)) {
            m_xvfb.kill();
            m_xvfb.waitForFinished(10000);
        }
    }
    QString display() const { return m_display; }

private:
    QProcess m_xvfb;
    QString m_display;
};

// This test program again, on the X server, in the role its arguments name; its report read line
// by line.
class ProcessoNoServidorX
{
public:
    // `argumentos`: the role's, after the test's filter; `ambiente`: more of the child's environment.
    ProcessoNoServidorX(const QString &display, const QStringList &argumentos,
                        const QProcessEnvironment &ambiente = QProcessEnvironment())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(ambiente);
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_filho.setProcessEnvironment(env);
        m_filho.setProcessChannelMode(QProcess::SeparateChannels);
        const testing::UnitTest *u = testing::UnitTest::GetInstance();
        const QString teste = QString::fromLatin1(u->current_test_suite()->name()) + QLatin1Char('.')
                              + QString::fromLatin1(u->current_test_info()->name());
        m_filho.start(QCoreApplication::applicationFilePath(),
                      QStringList{QStringLiteral("--gtest_filter=") + teste} + argumentos);
    }
    ~ProcessoNoServidorX()
    {
        if (m_filho.state() != QProcess::NotRunning) {
            m_filho.kill();
            m_filho.waitForFinished(10000);
        }
    }
    // Waits for a line starting with `inicio` (the rest of it), for up to `ms`.
    std::optional<QString> espera(const QString &inicio, int ms)
    {
        QElapsedTimer limite;
        limite.start();
        for (;;) {
            while (m_buffer.contains('\n')) {
                const int fim = int(m_buffer.indexOf('\n'));
                const QString linha = QString::fromUtf8(m_buffer.left(fim));
                m_buffer.remove(0, fim + 1);
                m_linhas << linha;
                if (linha.startsWith(inicio))
                    return linha.mid(inicio.size()).trimmed();
            }
            if (limite.elapsed() > ms || m_filho.state() == QProcess::NotRunning)
                break;
            m_filho.waitForReadyRead(100);
            m_buffer += m_filho.readAllStandardOutput();
        }
        m_buffer += m_filho.readAllStandardOutput();
        return std::nullopt;
    }
    // The rest of every line read so far that starts with `inicio`.
    QStringList linhas(const QString &inicio)
    {
        le();
        QStringList r;
        for (const QString &l : std::as_const(m_linhas))
            if (l.startsWith(inicio))
                r << l.mid(inicio.size()).trimmed();
        return r;
    }
    bool viu(const QString &inicio) const
    {
        for (const QString &l : m_linhas)
            if (l.startsWith(inicio))
                return true;
        return false;
    }
    // Reads what came without waiting.
    void le()
    {
        m_filho.waitForReadyRead(0);
        m_buffer += m_filho.readAllStandardOutput();
        while (m_buffer.contains('\n')) {
            const int fim = int(m_buffer.indexOf('\n'));
            m_linhas << QString::fromUtf8(m_buffer.left(fim));
            m_buffer.remove(0, fim + 1);
        }
    }
    QString relato()
    {
        return m_linhas.join(QLatin1Char('\n')) + QString::fromUtf8(m_filho.readAllStandardError()).right(3000);
    }
    bool terminou(int ms) { return m_filho.waitForFinished(ms); }
    // SIGKILL, as a power cut or a crash stops the till.
    void mata()
    {
        m_filho.kill();
        m_filho.waitForFinished(30000);
    }

private:
    QProcess m_filho;
    QByteArray m_buffer;
    QStringList m_linhas;
};

} // namespace corvane::sale::teste
