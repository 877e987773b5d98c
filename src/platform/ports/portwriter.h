// Writes bytes to a printer port resolved by the port map (portmap.h).
//
// One PortWriter holds one port open between open() and close(); the destructor closes it.
// Every failure answers false with a text for the operator in `error` (Portuguese, naming
// the port and the system's reason) and loses nothing silently: bytes that could not be
// written are reported, never dropped without a word.
//
// Jobs: every write() is one job. While it runs it holds the port's job lock — a lock per
// target inside this process and, for files and devices, an exclusive advisory lock
// (flock) shared with the other processes of the till — so two jobs on one port never
// interleave their bytes. A job waits at most `lockTimeoutMs` for the lock, then fails
// with "A porta ... está ocupada". Serial devices are held exclusively by QtSerialPort
// while open. Files and devices are opened and written without blocking: a printer that
// stops taking bytes (out of paper, switched off) fails the job after the transfer limit
// instead of freezing the till. A CUPS queue gathers the writes and sends them as one raw job on close()
// ("lp -d <queue> -o raw"); close() then reports the spooler's failure.
#pragma once

#include "platform/ports/portmap.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QSerialPort;

namespace corvane::ports {

class PortWriter
{
public:
    PortWriter();
    ~PortWriter();
    PortWriter(const PortWriter &) = delete;
    PortWriter &operator=(const PortWriter &) = delete;

    // Opens the target (a File target is created when missing, and emptied when it says
    // so). Opening an open writer closes it first.
    bool open(const PortTarget &target, QString *error = nullptr);
    bool isOpen() const;
    const PortTarget &target() const { return m_target; }
    // Whether the writer is open on `target` as it stands now: the same kind, path and
    // settings, and for a file or a device the very file its path names (a file removed or
    // replaced since the opening is another port). Costs a stat, not an opening.
    bool isOpenOn(const PortTarget &target) const;

    // Writes all the bytes as one job (see above).
    bool write(const QByteArray &bytes, QString *error = nullptr);

    // Closes the port; for a CUPS queue, sends the gathered job. Closing a closed writer
    // answers true.
    bool close(QString *error = nullptr);

    // The longest wait for the port's job lock, and for a serial device or the spooler to
    // take the bytes (plus the time the bytes need at the port's speed).
    static constexpr int lockTimeoutMs = 5000;
    static constexpr int transferTimeoutMs = 10000;
    // This writer's transfer limit (transferTimeoutMs unless changed).
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }

private:
    bool writeFd(const QByteArray &bytes, QString *error);
    bool writeSerial(const QByteArray &bytes, QString *error);
    bool sendCupsJob(QString *error);

    PortTarget m_target;
    bool m_open = false;
    int m_fd = -1;
    std::unique_ptr<QSerialPort> m_serial;
    QByteArray m_cupsJob;
    int m_transferTimeoutMs = transferTimeoutMs;
};

// Opens the port, writes the bytes as one job and closes it.
bool writePortJob(const QString &port, const QByteArray &bytes, QString *error = nullptr);

} // namespace corvane::ports
