// The closing e-mail against the local SMTP server over implicit TLS (support/servidor_smtp.h, a
// self-signed certificate trusted through CABundle): subject, sender, charset, the attachment
// present or absent, and a wrong password or a missing account returned and logged.
#include "app/email.h"
#include "platform/core/paths.h"
#include "support/servidor_smtp.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvane;

namespace {

// The shared local server, with the account the e-mail module reads.
class ServidorSmtp : public test::ServidorSmtp
{
public:
    // Builds an account for the local server, with its certificate as the CA bundle so the
    // self-signed server is trusted. The password defaults to the server's own and can be replaced
    // to test a refused login.
    app::ContaEmail conta(const QString &senha = QString::fromLatin1(Senha)) const
    {
        app::ContaEmail c;
        c.host = QStringLiteral("127.0.0.1");
        c.porta = porta();
        c.usuario = QString::fromLatin1(Usuario);
        c.senha = senha;
        c.caBundle = certificado();
        c.esperaTotalSeg = 20;
        return c;
    }
};

// Points the program folder at a temporary directory so logPDV.txt is written there and removed
// with it; log() returns an empty string if the file was never written.
struct PastaPrograma
{
    QTemporaryDir dir;
    PastaPrograma() { setProgramFolder(dir.path()); }
    QString log() const
    {
        QFile f(dir.path() + QStringLiteral("/logPDV.txt"));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
};

} // namespace

// Sends twice: once with a Latin-1 body and a real attachment, then with no body and a path that
// does not exist; an empty return means success in both.
TEST(EmailFechamento, ChegaComAssuntoCharsetEAnexo)
{
    PastaPrograma pasta;
    ServidorSmtp servidor;
    ASSERT_GT(servidor.porta(), 0);
    const QString anexo = pasta.dir.path() + QStringLiteral("/Attach.pdf");
    QFile f(anexo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 fechamento");
    f.close();

    EXPECT_EQ(app::EnviarFEmail(servidor.conta(), QStringLiteral("gerente@loja.com.br"), QStringLiteral("Fechamento de Caixa"),
                                QStringLiteral("Relatório"), anexo),
              QString());
    // A missing attachment file does not fail the send; the message just goes out with no
    // attachment part.
    EXPECT_EQ(app::EnviarFEmail(servidor.conta(), QStringLiteral("gerente@loja.com.br"), QStringLiteral("Fechamento de Caixa"),
                                QString(), pasta.dir.path() + QStringLiteral("/naoexiste.pdf")),
              QString());
    // The server keeps the messages in the order they arrived, so m[1] is the second send.
    const QStringList m = servidor.recebidas();
    ASSERT_EQ(m.size(), 2);
    // The subject sent gets the "Corvane - " prefix, and headers end in CRLF.
    EXPECT_TRUE(m[0].contains(QStringLiteral("Subject: Corvane - Fechamento de Caixa\r\n")));
    EXPECT_TRUE(m[0].contains(QStringLiteral("From: Corvane Automail <caixa@loja.com.br>\r\n")));
    EXPECT_TRUE(m[0].contains(QStringLiteral("To: gerente@loja.com.br\r\n")));
    EXPECT_TRUE(m[0].contains(QStringLiteral("Content-Type: text/plain; charset=iso-8859-1")));
    // The body is sent base64-encoded from its ISO-8859-1 bytes, matching the charset header.
    EXPECT_TRUE(m[0].contains(QString::fromLatin1(QByteArray("Relat\xf3rio").toBase64())));
    EXPECT_TRUE(m[0].contains(QStringLiteral("Content-Disposition: attachment; filename=\"Attach.pdf\"")));
    EXPECT_TRUE(m[0].contains(QString::fromLatin1(QByteArray("%PDF-1.4 fechamento").toBase64())));
    EXPECT_FALSE(m[1].contains(QStringLiteral("Content-Disposition: attachment")));
    EXPECT_TRUE(pasta.log().contains(QStringLiteral("FEMAIL - Mensagem enviada com sucesso!")));
}

// Three failures: a refused password, an empty account and an untrusted certificate. Each returns
// a non-empty message, and each logs one connection error.
TEST(EmailFechamento, FalhasVoltamAoChamadorENoLog)
{
    PastaPrograma pasta;
    ServidorSmtp servidor;
    ASSERT_GT(servidor.porta(), 0);
    const QString senhaErrada =
        app::EnviarFEmail(servidor.conta(QStringLiteral("errada")), QStringLiteral("gerente@loja.com.br"),
                          QStringLiteral("Fechamento de Caixa"), QString(), QString());
    EXPECT_TRUE(senhaErrada.contains(QStringLiteral("usuário ou senha recusados"))) << senhaErrada.toStdString();
    // Once the login is refused, nothing is delivered.
    EXPECT_TRUE(servidor.recebidas().isEmpty());

    // A default-built account has no host or user, and the send still returns an error rather than
    // an empty string.
    app::ContaEmail semConta;
    EXPECT_FALSE(app::EnviarFEmail(semConta, QStringLiteral("gerente@loja.com.br"), QStringLiteral("X"), QString(), QString())
                     .isEmpty());
    app::ContaEmail semCertificado = servidor.conta();
    semCertificado.caBundle.clear();   // the self-signed server is not trusted
    EXPECT_FALSE(app::EnviarFEmail(semCertificado, QStringLiteral("gerente@loja.com.br"), QStringLiteral("X"), QString(),
                                   QString())
                     .isEmpty());
    // Three, one for each failed send above.
    EXPECT_EQ(pasta.log().count(QStringLiteral("FEMAIL - Erro na conex")), 3);
}
