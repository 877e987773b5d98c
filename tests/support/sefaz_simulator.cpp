/*
 * Runs scripts/sefaz_simulator.py under python3 as a child QProcess. Its certificates, CSC, record
 * folder and control file all live in a private temporary folder. start() learns the port the
 * script chose from a PORT= line on its standard output. url() and writeServicesIni() use that
 * port, so they depend on start() having succeeded. setControl() and recorded() work on files the
 * running script reads and writes in the same folder, and stop(), also called by the destructor,
 * ends the process.
 */
#include "support/sefaz_simulator.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace corvane::test {

SefazSimulator::SefazSimulator(const QString &serverCert, const QString &serverKey, const QString &clientCa)
    : m_cert(serverCert), m_key(serverKey), m_ca(clientCa)
{
}

SefazSimulator::~SefazSimulator()
{
    stop();
}

QString SefazSimulator::scriptPath()
{
    return QStringLiteral(CORVANE_SOURCE_DIR "/scripts/sefaz_simulator.py");
}

QString SefazSimulator::publishedTablePath()
{
    return QStringLiteral(CORVANE_SOURCE_DIR "/src/nfce/emission/services/FiscalNFeServicos.ini");
}

bool SefazSimulator::start()
{
    if (!m_dir.isValid())
        return false;
    QDir().mkpath(recordDir());
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 lets the script pick a free port itself; the one it chose is read back from its
    // output below.
    QStringList args{scriptPath(), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--cert"), m_cert,
                     QStringLiteral("--key"), m_key, QStringLiteral("--ca"), m_ca, QStringLiteral("--record-dir"),
                     recordDir(), QStringLiteral("--control"), m_dir.path() + QStringLiteral("/control.json"),
                     QStringLiteral("--schemas"), QStringLiteral(CORVANE_SCHEMAS_DIR),
                     QStringLiteral("--services-table"), publishedTablePath(),
                     QStringLiteral("--csc"), m_idCsc + u':' + m_csc};
    if (m_lax)
        args << QStringLiteral("--lax");
    m_process.start(QStringLiteral("python3"), args);
    // Up to 60 s for python3 to start, then up to 120 s more for the port line.
    if (!m_process.waitForStarted(60000))
        return false;
    QByteArray out;
    // Python may take many seconds to start on a loaded machine.
    QDeadlineTimer prazo(120000);
    // Output accumulates until a full line after PORT= arrives, e.g. "PORT=45123\n" gives 45123.
    // The script ending, or 120 s passing without that line, returns false.
    while (!prazo.hasExpired() && m_process.state() == QProcess::Running) {
        if (m_process.waitForReadyRead(200))
            out += m_process.readAllStandardOutput();
        const int at = out.indexOf("PORT=");
        const int fim = at < 0 ? -1 : out.indexOf('\n', at);
        if (fim > at) {
            m_port = out.mid(at + 5, fim - at - 5).trimmed().toInt();
            return m_port > 0;
        }
    }
    return false;
}

void SefazSimulator::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // Up to 3 s for a terminated script to exit before it is killed.
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

QString SefazSimulator::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void SefazSimulator::setControl(const QJsonObject &control)
{
    const QString nome = m_dir.path() + QStringLiteral("/control.json");
    // The JSON is written whole to a .tmp file and then moved into place, so a request never reads
    // a partly written control file.
    QFile f(nome + QStringLiteral(".tmp"));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(control).toJson());
        f.close();
        QFile::remove(nome);
        QFile::rename(nome + QStringLiteral(".tmp"), nome);
    }
}

QStringList SefazSimulator::recorded(const QString &suffix) const
{
    QDir dir(recordDir());
    QStringList out;
    const QStringList nomes = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &n : nomes) {
        // An empty suffix keeps names ending in .xml except those ending in -dados.xml, since both
        // kinds share the .xml ending. Names come sorted by QDir::Name.
        if (suffix.isEmpty() ? (n.endsWith(QStringLiteral(".xml")) && !n.endsWith(QStringLiteral("-dados.xml")))
                             : n.endsWith(suffix))
            out << dir.filePath(n);
    }
    return out;
}

bool SefazSimulator::writeServicesIni(const QString &path) const
{
    // The simulator writes the table itself: the roots it serves are the ones the table gives.
    QProcess escritor;
    // The port passed is m_port, which stays 0 unless start() succeeded.
    escritor.start(QStringLiteral("python3"),
                   {scriptPath(), QStringLiteral("--write-services-ini"), path, QStringLiteral("--port"),
                    QString::number(m_port), QStringLiteral("--services-table"), publishedTablePath()});
    // Success needs a normal exit with code 0 within 120 s and a non-empty file at path.
    return escritor.waitForFinished(120000) && escritor.exitStatus() == QProcess::NormalExit
        && escritor.exitCode() == 0 && QFileInfo(path).size() > 0;
}

} // namespace corvane::test
