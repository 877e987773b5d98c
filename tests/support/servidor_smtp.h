// A local SMTP server over implicit TLS for the e-mail tests: aiosmtpd on loopback
// (tests/support/servidor_smtp.py) with a self-signed certificate made for the run, one account
// (caixa@loja.com.br, password "s3nha"), every message kept as a .eml file in its own folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace corvane::test {

class ServidorSmtp
{
public:
    static constexpr const char *Usuario = "caixa@loja.com.br";
    static constexpr const char *Senha = "s3nha";

    ServidorSmtp()
    {
        const QString d = m_dir.path();
        QDir().mkpath(d + QStringLiteral("/caixa"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), d + QStringLiteral("/k.pem"),
                       QStringLiteral("-out"), d + QStringLiteral("/c.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1")});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return;
        m_servidor.start(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral(CORVANE_SOURCE_DIR "/tests/support/servidor_smtp.py"),
                          QStringLiteral("--cert"), d + QStringLiteral("/c.pem"), QStringLiteral("--key"),
                          d + QStringLiteral("/k.pem"), QStringLiteral("--usuario"), QString::fromLatin1(Usuario),
                          QStringLiteral("--senha"), QString::fromLatin1(Senha), QStringLiteral("--pasta"),
                          d + QStringLiteral("/caixa")});
        if (m_servidor.waitForReadyRead(120000))
            m_porta = m_servidor.readLine().trimmed().toInt();
    }
    ~ServidorSmtp()
    {
        m_servidor.closeWriteChannel();
        if (!m_servidor.waitForFinished(5000)) {
            m_servidor.kill();
            m_servidor.waitForFinished(2000);
        }
    }
    ServidorSmtp(const ServidorSmtp &) = delete;
    ServidorSmtp &operator=(const ServidorSmtp &) = delete;

    // 0 when the server did not start.
    int porta() const { return m_porta; }
    // The server's certificate, to be trusted as the account's CA bundle.
    QString certificado() const { return m_dir.path() + QStringLiteral("/c.pem"); }
    // The messages received, in order.
    QStringList recebidas() const
    {
        QStringList r;
        const QDir caixa(m_dir.path() + QStringLiteral("/caixa"));
        for (const QString &nome : caixa.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
            QFile f(caixa.filePath(nome));
            if (f.open(QIODevice::ReadOnly))
                r << QString::fromLatin1(f.readAll());
        }
        return r;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_servidor;
    int m_porta = 0;
};

} // namespace corvane::test
