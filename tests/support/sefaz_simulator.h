// Starts and stops the local tax-authority simulator (scripts/sefaz_simulator.py) for tests: an
// HTTPS server on 127.0.0.1 with a random port that requires a client certificate, records every
// request it receives and answers as its control file says. It is strict: schemas, signatures,
// QR codes and consumer addresses, issue time, duplicates and unknown keys are judged as the
// authority does; a test that needs it lax says so with setLax. Also writes the services table
// file that points every state's NFC-e web services at it, production and homologation at separate roots;
// it serves no other address.
#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace corvane::test {

// The CSC the simulator checks QR codes with unless a test names another.
inline const QString kIdCscSimulador = QStringLiteral("000001");
inline const QString kCscSimulador = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");

class SefazSimulator
{
public:
    // serverCert/serverKey: the server's PEM files (SAN IP:127.0.0.1); clientCa: the CA whose
    // client certificates are accepted.
    SefazSimulator(const QString &serverCert, const QString &serverKey, const QString &clientCa);
    ~SefazSimulator();
    SefazSimulator(const SefazSimulator &) = delete;
    SefazSimulator &operator=(const SefazSimulator &) = delete;

    // Before start: the CSC (id and code) QR hashes are recomputed with; whether to check nothing.
    void setCsc(const QString &id, const QString &csc) { m_idCsc = id; m_csc = csc; }
    void setLax(bool lax) { m_lax = lax; }
    // Starts the server and waits (at most 15 s) until it listens; false when it did not start.
    bool start();
    void stop();
    int port() const { return m_port; }
    QString url(const QString &path) const;

    // Replaces the control file (see the script for the keys); read on every request.
    void setControl(const QJsonObject &control);
    QString recordDir() const { return m_dir.path() + QStringLiteral("/requests"); }
    // Recorded request files of a kind, oldest first: "" the whole bodies, "-dados" the
    // messages inside the SOAP body, ".headers" the headers.
    QStringList recorded(const QString &suffix = QStringLiteral("-dados.xml")) const;

    // Writes the services table (INI) pointing every state's NFC-e web services (the register
    // query and the CSC administration among them) and the national document distribution at
    // this server, each state at the authority the built-in table gives it (its own, or SVRS);
    // the QR-code and consultation addresses stay the published ones of the built-in table.
    bool writeServicesIni(const QString &path) const;
    // The script's path in the source tree; the built-in services table's data file.
    static QString scriptPath();
    static QString publishedTablePath();

private:
    QString m_cert;
    QString m_key;
    QString m_ca;
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_idCsc = kIdCscSimulador;
    QString m_csc = kCscSimulador;
    bool m_lax = false;
};

} // namespace corvane::test
