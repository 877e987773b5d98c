// The web services over real HTTPS with the shop's client certificate, against the local
// tax-authority simulator: the main road (status, synchronous and asynchronous authorisation,
// receipt and protocol queries), the refusals and the transport faults; every request the
// simulator received must validate against its official schema.
#include "ws_support.h"

#include "support/sefaz_simulator.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

using namespace corvane::nfce;
using namespace wstest;

namespace {

class WsSimuladorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(ssltest::pastaCertificados().isEmpty());
        sim = std::make_unique<corvane::test::SefazSimulator>(
            ssltest::arquivo("server.pem"), ssltest::arquivo("server.key"), ssltest::arquivo("ca.pem"));
        ASSERT_TRUE(sim->start());
        const QString ini = host.pasta() + QStringLiteral("/FiscalNFeServicos.ini");
        ASSERT_TRUE(sim->writeServicesIni(ini));
        host.carregarServicos(ini);

        TDFeSSL &ssl = host.SSL();
        ssl.SetSSLCryptLib(cryCapicom);
        ssl.SetSSLXmlSignLib(xsMsXmlCapicom);
        ssl.SetSSLHttpLib(httpIndy);
        ssl.SetSenha(ssltest::kSenha);
        ssl.SetArquivoPFX(ssltest::arquivo("shop-chain.pfx"));
        ssl.SetCABundle(ssltest::arquivo("ca.pem"));
        ssl.SetTimeOut(1000);
        host.Configuracoes().Certificados().SetArquivoPFX(ssltest::arquivo("shop-chain.pfx"));
        host.Configuracoes().Certificados().SetVerificarValidade(true);
    }

    // The test note signed with the shop's certificate and loaded into the list.
    NotaTeste &notaAssinada()
    {
        const QString nota = lerTexto(QStringLiteral(CORVANE_TEST_DATA_DIR "/ws/nfce_teste.xml"));
        NotaTeste &n = host.novaNota();
        n.Carregar(host.SSL().Assinar(nota, QStringLiteral("NFe"), QStringLiteral("infNFe")));
        return n;
    }

    void controle(const QJsonObject &c) { sim->setControl(c); }

    HostTeste host;
    std::unique_ptr<corvane::test::SefazSimulator> sim;
};

QString schemaDe(const QString &arquivo)
{
    if (arquivo.contains("-status-"))
        return QStringLiteral("consStatServ_v4.00.xsd");
    if (arquivo.contains("-retautorizacao-"))
        return QStringLiteral("consReciNFe_v4.00.xsd");
    if (arquivo.contains("-autorizacao-"))
        return QStringLiteral("enviNFe_v4.00.xsd");
    return QStringLiteral("consSitNFe_v4.00.xsd");
}

} // namespace

TEST_F(WsSimuladorTest, StatusAnswers107Or108)
{
    TWebServices ws(&host);
    EXPECT_TRUE(ws.StatusServico().Executar());
    EXPECT_EQ(ws.StatusServico().cStat(), 107);
    EXPECT_EQ(ws.StatusServico().cUF(), 35);
    EXPECT_EQ(ws.StatusServico().TMed(), 1);

    controle({{"status_cstat", 108}});
    EXPECT_FALSE(ws.StatusServico().Executar());
    EXPECT_EQ(ws.StatusServico().cStat(), 108);
    EXPECT_TRUE(ws.StatusServico().Msg().startsWith("Servico Paralisado Momentaneamente"));

    const QStringList cabecalhos = sim->recorded(QStringLiteral(".headers"));
    ASSERT_EQ(cabecalhos.size(), 2);
    EXPECT_TRUE(lerTexto(cabecalhos[0]).contains(
        "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF"));
}

// The road of the sale: one signed NFC-e, batch "1", synchronous.
TEST_F(WsSimuladorTest, ASignedNoteIsAuthorisedSynchronouslyAndSavedAsNfeProc)
{
    NotaTeste &nota = notaAssinada();
    TWebServices ws(&host);
    ASSERT_TRUE(ws.Envia(QStringLiteral("1"), true, false));
    EXPECT_EQ(ws.Enviar().cStat(), 100);
    EXPECT_TRUE(nota.Confirmada());
    EXPECT_EQ(nota.NFe().procNFe.nProt.size(), 15);
    EXPECT_EQ(nota.NFe().procNFe.digVal, nota.NFe().signature.DigestValue);
    EXPECT_FALSE(ws.Enviar().Msg().contains("não confere"));

    const QString arquivo = host.pasta() + "/nfe/" + nota.NumID() + "-nfe.xml";
    ASSERT_EQ(nota.NomeArq(), arquivo);
    const QString proc = lerTexto(arquivo);
    EXPECT_TRUE(proc.contains("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"));
    QByteArray erros;
    EXPECT_EQ(validarSchema(arquivo, QStringLiteral("procNFe_v4.00.xsd"), &erros), 0) << erros.toStdString();
}

TEST_F(WsSimuladorTest, ADuplicateNumberIsRejectedWith539AndTheKey)
{
    NotaTeste &nota = notaAssinada();
    controle({{"falha", "duplicidade"}});
    TWebServices ws(&host);
    QString msg;
    try {
        ws.Envia(QStringLiteral("1"), true, false);
    } catch (const EFiscalDFeException &e) {
        msg = e.message();
    }
    EXPECT_TRUE(msg.startsWith("Rejeicao: Duplicidade de NF-e")) << msg.toStdString();
    EXPECT_TRUE(msg.contains(nota.NumID()));
    EXPECT_EQ(ws.Enviar().cStat(), 539);
    EXPECT_FALSE(nota.Confirmada());
    EXPECT_FALSE(QFile::exists(host.pasta() + "/nfe/" + nota.NumID() + "-nfe.xml"));
}

TEST_F(WsSimuladorTest, AnAsynchronousBatchIsQueriedUntilProcessed)
{
    NotaTeste &nota = notaAssinada();
    controle({{"recibo_105", 1}});
    TWebServices ws(&host);
    ASSERT_TRUE(ws.Envia(qint64(1), false, false));
    EXPECT_EQ(ws.Enviar().cStat(), 103);
    EXPECT_EQ(ws.Retorno().cStat(), 100);
    EXPECT_EQ(ws.Retorno().ChaveNFe(), nota.NumID());
    EXPECT_EQ(ws.Retorno().Protocolo(), nota.NFe().procNFe.nProt);
    EXPECT_TRUE(nota.Confirmada());
    EXPECT_TRUE(lerTexto(nota.NomeArq()).contains("<protNFe"));
    const QStringList pedidos = sim->recorded(QString());
    ASSERT_EQ(pedidos.size(), 3);
    EXPECT_TRUE(pedidos[0].endsWith("-autorizacao.xml"));
    EXPECT_TRUE(pedidos[1].endsWith("-retautorizacao.xml"));
    EXPECT_TRUE(pedidos[2].endsWith("-retautorizacao.xml"));
}

TEST_F(WsSimuladorTest, TheQueryByKeyReportsAuthorisedCancelledAndUnknown)
{
    const QString chave = QStringLiteral("35240111222333000181650010000001231123456783");
    TWebServices ws(&host);
    EXPECT_TRUE(ws.ConsultaExecutar(chave));
    EXPECT_EQ(ws.ConsultaCStat(), 100);
    EXPECT_EQ(ws.ConsultaProtocolo().size(), 15);
    const QString autorizacao = ws.ConsultaProtocolo();

    controle({{"consulta_cstat", 101}});
    ws.Consulta().Clear();
    EXPECT_TRUE(ws.Consulta().Executar());
    EXPECT_EQ(ws.Consulta().cStat(), 101);
    EXPECT_EQ(ws.Consulta().protNFe().cStat, 100);
    ASSERT_EQ(ws.Consulta().procEventoNFe().Count(), 1);
    EXPECT_NE(ws.Consulta().Protocolo(), autorizacao);
    EXPECT_EQ(ws.Consulta().Msg(), "Evento registrado e vinculado a NF-e");

    controle({{"consulta_cstat", 217}});
    EXPECT_FALSE(ws.Consulta().Executar());
    EXPECT_EQ(ws.Consulta().cStat(), 217);
}

// Each fault ends in the service's failure message, in bounded time, with nothing authorised.
TEST_F(WsSimuladorTest, TransportFaultsEndWithTheMessageAndNothingAuthorised)
{
    struct Caso
    {
        const char *falha;
        const char *contem;
    };
    const Caso casos[] = {
        {"atraso", "Erro Interno: 28"},
        {"sem_resposta", "Erro Interno: "},
        {"http500", "Erro ao obter resposta do webservice."},
        {"malformada", "Erro ao obter resposta do webservice."},
    };
    const QString prefixoStatus =
        QStringLiteral("WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n");
    // A short time-out keeps the delayed answers quick to give up on (the transport allows
    // twice the time-out in all, so each delayed call ends after 1.4 s).
    host.SSL().SetTimeOut(700);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.falha);
        controle({{"falha", c.falha}, {"atraso_s", 3}});
        TWebServices ws(&host);
        QElapsedTimer relogio;
        relogio.start();
        QString status;
        try {
            ws.StatusServico().Executar();
        } catch (const EFiscalDFeException &e) {
            status = e.message();
        }
        EXPECT_TRUE(status.startsWith(prefixoStatus)) << status.toStdString();
        EXPECT_TRUE(status.contains(c.contem)) << status.toStdString();

        if (host.QuantidadeNotas() == 0)
            notaAssinada();
        QString envio;
        try {
            ws.Envia(QStringLiteral("1"), true, false);
        } catch (const EFiscalDFeException &e) {
            envio = e.message();
        }
        EXPECT_TRUE(envio.startsWith("\r\n")) << envio.toStdString();
        EXPECT_TRUE(envio.contains(c.contem)) << envio.toStdString();
        EXPECT_LT(relogio.elapsed(), 8000);
        EXPECT_FALSE(host.Nota(0).Confirmada());
        EXPECT_FALSE(QFile::exists(host.pasta() + "/nfe/" + host.Nota(0).NumID() + "-nfe.xml"));
    }

    // An escaped answer is a valid answer.
    controle({{"falha", "escapada"}});
    TWebServices ws(&host);
    EXPECT_TRUE(ws.StatusServico().Executar());
    EXPECT_TRUE(ws.Envia(QStringLiteral("1"), true, false));
    EXPECT_TRUE(host.Nota(0).Confirmada());
}

TEST_F(WsSimuladorTest, EveryRequestReceivedValidatesAgainstItsSchema)
{
    notaAssinada();
    TWebServices ws(&host);
    ws.StatusServico().Executar();
    ws.Envia(QStringLiteral("1"), true, false);
    controle({{"recibo_105", 0}});
    ws.Envia(QStringLiteral("2"), false, false);
    ws.ConsultaExecutar(host.Nota(0).NumID());

    const QStringList pedidos = sim->recorded(QStringLiteral("-dados.xml"));
    ASSERT_EQ(pedidos.size(), 5);
    for (const QString &p : pedidos) {
        SCOPED_TRACE(p.toStdString());
        QByteArray erros;
        EXPECT_EQ(validarSchema(p, schemaDe(p), &erros), 0) << erros.toStdString();
    }
}
