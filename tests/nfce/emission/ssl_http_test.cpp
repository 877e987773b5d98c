// HTTPS through the security facade against a loopback server that requires a client
// certificate. Every failing call must end with its error, and none may hang.
#include "ssl_testsupport.h"

#include "nfce/emission/ssl/fiscaldfessl.h"

#include <QElapsedTimer>

using namespace corvane;
using namespace corvane::nfce;
using namespace ssltest;

namespace {

const QString kEnvelope = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
    "<soap12:Body><nfeDadosMsg><consStatServ versao=\"4.00\"><tpAmb>2</tpAmb></consStatServ></nfeDadosMsg>"
    "</soap12:Body></soap12:Envelope>");
const QString kAction = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF");

class HttpsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(pastaCertificados().isEmpty()); }

    // The shop's set-up: certificate by file, server verified against the test CA.
    void configurar(TDFeSSL &ssl, TSSLHttpLib http, const char *pfx = "shop-chain.pfx")
    {
        ssl.SetSSLCryptLib(http == httpOpenSSL ? cryOpenSSL : cryCapicom);
        ssl.SetSSLHttpLib(http);
        ssl.SetSSLXmlSignLib(xsMsXmlCapicom);
        ssl.SetSenha(kSenha);
        ssl.SetArquivoPFX(arquivo(pfx));
        ssl.SetCABundle(arquivo("ca.pem"));
        // An answer that comes is waited for however loaded the machine is.
        ssl.SetTimeOut(60000);
    }

    // Runs a send that must fail; answers the message.
    QString falha(TDFeSSL &ssl, const QString &url, qint64 *ms = nullptr)
    {
        QElapsedTimer timer;
        timer.start();
        try {
            ssl.Enviar(kEnvelope, url, kAction);
            ADD_FAILURE() << "no exception for " << url.toStdString();
        } catch (const EFiscalDFeException &e) {
            if (ms)
                *ms = timer.elapsed();
            EXPECT_TRUE(e.message().startsWith("Erro Interno: ")
                        || e.message().startsWith("O certificado do servidor não é confiável")
                        || e.message().startsWith("O servidor recusou o certificado digital da loja")
                        || e.message().startsWith("Resposta do servidor maior que"))
                << e.what();
            return e.message();
        }
        return QString();
    }
};

} // namespace

TEST_F(HttpsTest, ShopCertificateGetsTheAnswerWithSoap12Headers)
{
    ServidorHttps servidor(arquivo("server.pem"), arquivo("server.key"), arquivo("ca.pem"));
    ASSERT_GT(servidor.port(), 0);
    for (TSSLHttpLib http : {httpIndy, httpWinHttp, httpOpenSSL}) {
        SCOPED_TRACE(int(http));
        TDFeSSL ssl;
        configurar(ssl, http, http == httpOpenSSL ? "shop-legacy.pfx" : "shop-chain.pfx");
        QString resposta;
        try {
            resposta = ssl.Enviar(kEnvelope, servidor.url(), kAction);
        } catch (const EFiscalDFeException &e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_TRUE(resposta.contains("<cStat>107</cStat>")) << resposta.toStdString();
        EXPECT_TRUE(resposta.contains("<cn>LOJA DEMO LTDA:12345678000195</cn>"));
        EXPECT_TRUE(resposta.contains("<ct>application/soap+xml; charset=utf-8; action=\"" + kAction + "\"</ct>"))
            << resposta.toStdString();
        EXPECT_TRUE(resposta.contains("<sa>\"" + kAction + "\"</sa>"));
        EXPECT_TRUE(resposta.contains(QStringLiteral("<len>%1</len>").arg(kEnvelope.toUtf8().size())));
        EXPECT_EQ(ssl.HTTPResultCode(), 200);
        EXPECT_EQ(ssl.InternalErrorCode(), 0);
    }
    // Bytes of the answer come back one character each.
    TDFeSSL ssl;
    configurar(ssl, httpIndy);
    EXPECT_EQ(ssl.Enviar(kEnvelope, servidor.url("/utf8"), kAction).toLatin1(), QByteArray("<r>ação</r>"));
}

TEST_F(HttpsTest, StatusAndContentRulesOfEachTransport)
{
    ServidorHttps servidor(arquivo("server.pem"), arquivo("server.key"), arquivo("ca.pem"));
    ASSERT_GT(servidor.port(), 0);
    TDFeSSL indy;
    configurar(indy, httpIndy);
    EXPECT_TRUE(indy.Enviar(kEnvelope, servidor.url("/fault"), kAction).contains("soap:Fault"));
    EXPECT_EQ(indy.HTTPResultCode(), 500);
    const QString nf = falha(indy, servidor.url("/missing"));
    EXPECT_TRUE(nf.endsWith("Not Found (404) - '" + servidor.url("/missing") + "'")) << nf.toStdString();
    EXPECT_TRUE(nf.startsWith("Erro Interno: 0\r\nErro HTTP: 404\r\nURL: " + servidor.url("/missing") + "\r\n"));
    EXPECT_EQ(indy.HTTPResultCode(), 404);
    EXPECT_TRUE(falha(indy, servidor.url("/html")).contains("Received content of invalid Content-Type setting: text/html"));

    TDFeSSL winhttp;
    configurar(winhttp, httpWinHttp);
    falha(winhttp, servidor.url("/fault"));
    EXPECT_EQ(winhttp.HTTPResultCode(), 500);

    TDFeSSL openssl;
    configurar(openssl, httpOpenSSL, "shop.pfx");
    openssl.SetSSLType(LT_SSLv3);
    try {
        openssl.Enviar(kEnvelope, servidor.url(), kAction);
        ADD_FAILURE() << "no exception";
    } catch (const EFiscalDFeException &e) {
        EXPECT_TRUE(e.message().endsWith(", não suporta LT_SSLv3")) << e.what();
    }
}

TEST_F(HttpsTest, RefusedCertificatesOnEitherSideFailWithTheirError)
{
    // The server refuses the client in the handshake under TLS 1.2 (curl 35; 60 for an expired
    // certificate, which curl reports as a failed verification), and under TLS 1.3 after the
    // client's side of it, so the client reads the refusal with the answer (curl 56).
    ServidorHttps tls13(arquivo("server.pem"), arquivo("server.key"), arquivo("ca.pem"));
    ServidorHttps tls12(arquivo("server.pem"), arquivo("server.key"), arquivo("ca.pem"), ServidorHttps::Tls::v1_2);
    ServidorHttps vencido(arquivo("server-expired.pem"), arquivo("server.key"), QString());
    ServidorHttps estranho(arquivo("rogue.pem"), arquivo("server.key"), QString());
    ASSERT_GT(tls13.port(), 0);
    ASSERT_GT(tls12.port(), 0);
    ASSERT_GT(vencido.port(), 0);
    ASSERT_GT(estranho.port(), 0);
    const struct
    {
        const ServidorHttps *servidor;
        int semCertificado, vencido;
    } recusas[] = {{&tls12, 35, 60}, {&tls13, 56, 56}};
    for (TSSLHttpLib http : {httpIndy, httpWinHttp, httpOpenSSL}) {
        SCOPED_TRACE(int(http));
        for (const auto &recusa : recusas) {
            SCOPED_TRACE(recusa.semCertificado);
            {   // no client certificate
                TDFeSSL ssl;
                configurar(ssl, http);
                ssl.SetUseCertificateHTTP(false);
                falha(ssl, recusa.servidor->url());
                EXPECT_EQ(ssl.InternalErrorCode(), recusa.semCertificado);
                EXPECT_EQ(ssl.HTTPResultCode(), 0);
            }
            {   // the shop's expired certificate: the operator reads whose certificate it is,
                // never the untrusted server's advice
                TDFeSSL ssl;
                configurar(ssl, http, "expired.pfx");
                const QString msg = falha(ssl, recusa.servidor->url());
                EXPECT_EQ(ssl.InternalErrorCode(), recusa.vencido);
                EXPECT_EQ(ssl.HTTPResultCode(), 0);
                EXPECT_FALSE(msg.contains("CABundle")) << msg.toStdString();
                if (recusa.vencido == 60)
                    EXPECT_TRUE(msg.startsWith("O servidor recusou o certificado digital da loja")) << msg.toStdString();
            }
        }
        for (const ServidorHttps *s : {&vencido, &estranho}) {
            TDFeSSL ssl;
            configurar(ssl, http);
            const QString msg = falha(ssl, s->url());
            // The cause comes first, in Portuguese, with the setting that mends it.
            EXPECT_TRUE(msg.startsWith("O certificado do servidor não é confiável")) << msg.toStdString();
            EXPECT_TRUE(msg.contains("cfg.ini, seção [Certificado], chave CABundle")) << msg.toStdString();
            EXPECT_EQ(ssl.InternalErrorCode(), 60);
        }
    }
}

TEST_F(HttpsTest, AServerThatNeverAnswersTimesOut)
{
    ServidorMudo mudo;
    const QString url = QStringLiteral("https://127.0.0.1:%1/").arg(mudo.port());
    TDFeSSL ssl;
    configurar(ssl, httpIndy);
    ssl.SetTimeOut(700);
    qint64 ms = 0;
    const QString msg = falha(ssl, url, &ms);
    EXPECT_EQ(ssl.InternalErrorCode(), 28);
    EXPECT_TRUE(msg.contains("Tempo de espera esgotado")) << msg.toStdString();
    EXPECT_LT(ms, 30000); // the server never answers: only the time-out ends the wait

    // Through the send thread the caller gets its answer at the deadline.
    ssl.SetTimeOutPorThread(true);
    ssl.SetTimeOut(999);
    QElapsedTimer timer;
    timer.start();
    try {
        ssl.Enviar(kEnvelope, url, kAction);
        ADD_FAILURE() << "no exception";
    } catch (const EFiscalDFeException &e) {
        EXPECT_EQ(e.message(), "Timeout - Não foi possível obter a resposta do servidor");
    }
    EXPECT_LT(timer.elapsed(), 30000);
}

// An answer that never ends is cut at a size no authority's answer comes near, and the operator
// reads why; an answer of exactly that size still comes whole. The server sends until the client
// leaves and the time-out is a day: only the size limit can end the endless answer.
TEST_F(HttpsTest, AnEndlessAnswerIsCutAtItsSizeLimit)
{
    constexpr int Limite = 8 * 1024 * 1024;
    constexpr int UmDia = 24 * 3600 * 1000;
    ServidorHttps servidor(arquivo("server.pem"), arquivo("server.key"), arquivo("ca.pem"));
    ASSERT_GT(servidor.port(), 0);
    for (TSSLHttpLib http : {httpIndy, httpWinHttp, httpOpenSSL}) {
        SCOPED_TRACE(int(http));
        TDFeSSL ssl;
        configurar(ssl, http);
        ssl.SetTimeOut(UmDia);
        const QString msg = falha(ssl, servidor.url("/endless"));
        EXPECT_TRUE(msg.startsWith("Resposta do servidor maior que 8 MB: recebimento interrompido.\r\n"))
            << msg.toStdString();
        EXPECT_EQ(ssl.InternalErrorCode(), 23);

        QString inteira;
        try {
            inteira = ssl.Enviar(kEnvelope, servidor.url(QStringLiteral("/bytes/%1").arg(Limite)), kAction);
        } catch (const EFiscalDFeException &e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(inteira.size(), Limite);
        EXPECT_EQ(ssl.InternalErrorCode(), 0);

        const QString umAMais = falha(ssl, servidor.url(QStringLiteral("/bytes/%1").arg(Limite + 1)));
        EXPECT_TRUE(umAMais.startsWith("Resposta do servidor maior que 8 MB")) << umAMais.toStdString();
        EXPECT_EQ(ssl.InternalErrorCode(), 23);
    }
}
