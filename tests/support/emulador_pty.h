// A device emulated on a pseudo-terminal pair made by socat, the ground of the scale and pump
// concentrator emulators: the program under test opens porta(), the emulator owns the other end
// and a thread hands it every byte the program writes.
//
// A derived emulator calls inicia() from its constructor body (the thread may then call its
// recebe()) and desliga() from its destructor, before its own members go.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace corvane::test {

class EmuladorPseudoTerminal
{
public:
    virtual ~EmuladorPseudoTerminal();
    EmuladorPseudoTerminal(const EmuladorPseudoTerminal &) = delete;
    EmuladorPseudoTerminal &operator=(const EmuladorPseudoTerminal &) = delete;

    // False when socat is missing or the pair did not appear (the reason in erro()).
    bool iniciado() const { return m_fd >= 0; }
    QString erro() const { return m_erro; }
    // The device the program opens (/dev/pts/N).
    QString porta() const { return m_porta; }

    // The device goes away: the pair is closed and its devices disappear. The program's device
    // name (its /dev/pts number) stays reserved to this emulator until it is destroyed, so the
    // kernel never hands it to another test's emulator (tests run in parallel) that the program
    // would then reopen by name. Opening it by name fails as it does for a device switched off.
    void desliga();

protected:
    EmuladorPseudoTerminal() = default;
    // Makes the pair (`ladoPrograma`, `ladoEmulador` name the links, for socat's messages) and
    // starts the reading thread.
    void inicia(const QString &ladoPrograma, const QString &ladoEmulador);
    // Bytes the program wrote, on the emulator's thread.
    virtual void recebe(const char *bytes, qsizetype n) = 0;
    // Writes on the line as they are.
    void escreveLinha(const QByteArray &bytes);

private:
    void le();

    QTemporaryDir m_dir;
    QProcess m_socat;
    QString m_porta;
    QString m_erro;
    int m_fd = -1;
    int m_reserva = -1; // the program's end, held open after desliga() to keep its number ours
    std::atomic<bool> m_parar{false};
    std::thread m_thread;
};

} // namespace corvane::test
