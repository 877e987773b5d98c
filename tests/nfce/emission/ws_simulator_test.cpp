// The web services over real HTTPS with the shop's client certificate, against the local
// tax-authority simulator: the main road (status, synchronous and asynchronous authorisation,
// receipt and protocol queries), the refusals and the transport faults; every request the
// simulator received must validate against its official schema.
#include "ws_support.h"

#include "nfce/emission/qrcode/qrcodenfce.h"
#include "nfce/model/chave.h"
#include "support/sefaz_simulator.h"

#include <QElapsedTimer>

#include <functional>
#include <QJsonArray>
#include <QJsonObject>

using namespace corvane::nfce;
using namespace wstest;

namespace {

// The time-out of every ordinary call (the transport allows twice it in all).
constexpr int kEsperaResposta = 60000;

// The host talks to the running simulator `sim` through the services file the simulator writes
// into the host's folder, and signs with the shop's certificate chain.
void ligarAoSimulador(const corvane::test::SefazSimulator &sim, HostTeste &host)
{
    const QString ini = host.pasta() + QStringLiteral("/FiscalNFeServicos.ini");
    ASSERT_TRUE(sim.writeServicesIni(ini));
    host.carregarServicos(ini);
    TDFeSSL &ssl = host.SSL();
    ssl.SetSSLCryptLib(cryCapicom);
    ssl.SetSSLXmlSignLib(xsMsXmlCapicom);
    ssl.SetSSLHttpLib(httpIndy);
    ssl.SetSenha(ssltest::kSenha);
    ssl.SetArquivoPFX(ssltest::arquivo("shop-chain.pfx"));
    ssl.SetCABundle(ssltest::arquivo("ca.pem"));
}

class WsSimuladorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(ssltest::pastaCertificados().isEmpty());
        sim = std::make_unique<corvane::test::SefazSimulator>(
            ssltest::arquivo("server.pem"), ssltest::arquivo("server.key"), ssltest::arquivo("ca.pem"));
        ASSERT_TRUE(sim->start());
        ASSERT_NO_FATAL_FAILURE(ligarAoSimulador(*sim, host));
        // An answer that comes is waited for however loaded the machine is; only a peer that
        // stalls on purpose is given up on.
        host.SSL().SetTimeOut(kEsperaResposta);
        host.Configuracoes().Certificados().SetArquivoPFX(ssltest::arquivo("shop-chain.pfx"));
        host.Configuracoes().Certificados().SetVerificarValidade(true);
    }

    // The test note as number nNF issued now, signed with the shop's certificate, with the QR
    // code and consultation address of its state computed with the simulator's CSC, loaded into
    // the list.
    // A case may move the issue time (seconds from now), change the number's code cNF, and touch
    // the text before it is signed or after (the QR code and address are added after).
    using Retoque = std::function<void(QString &)>;
    NotaTeste &notaAssinada(int nNF = 123, qint64 desvioSegundos = 0, int cNF = 12345678, const Retoque &antes = {},
                            const Retoque &depois = {})
    {
        QDateTime agora = QDateTime::currentDateTime().addSecs(desvioSegundos);
        agora.setTime(QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
        // Issued by the shop whose certificate signs it (the authority refuses another CNPJ, 213).
        const QString chave = QString(MontarChaveAcesso(35, QStringLiteral("12345678000195"), 1, agora, nNF, 1,
                                                        cNF, 65))
                                  .remove(QRegularExpression(QStringLiteral("\\D")));
        QString nota = lerTexto(QStringLiteral(CORVANE_TEST_DATA_DIR "/ws/nfce_teste.xml"));
        nota.replace(QStringLiteral("2024-01-15T10:00:00-03:00"),
                     agora.toOffsetFromUtc(agora.offsetFromUtc()).toString(Qt::ISODate))
            .replace(QStringLiteral("<nNF>123</nNF>"), QStringLiteral("<nNF>%1</nNF>").arg(nNF))
            .replace(QStringLiteral("<cDV>3</cDV>"), QStringLiteral("<cDV>%1</cDV>").arg(chave.right(1)))
            .replace(QStringLiteral("<cNF>12345678</cNF>"), QStringLiteral("<cNF>%1</cNF>").arg(cNF, 8, 10, QChar(u'0')))
            .replace(QStringLiteral("35240111222333000181650010000001231123456783"), chave)
            .replace(QStringLiteral("<CNPJ>11222333000181</CNPJ>"), QStringLiteral("<CNPJ>12345678000195</CNPJ>"));
        if (antes)
            antes(nota);
        QString assinado = host.SSL().Assinar(nota, QStringLiteral("NFe"), QStringLiteral("infNFe"));

        TConfiguracoesNFe &cfg = host.Configuracoes();
        cfg.Geral().SetVersaoQRCode(veqr200);
        cfg.Geral().SetIdCSC(corvane::test::kIdCscSimulador);
        cfg.Geral().SetCSC(corvane::test::kCscSimulador);
        const QrCodeNFCe qr(cfg, host.tabela());
        const QString texto = qr.GetURLQRCode(35, taHomologacao, chave, QString(), agora, Decimal4::fromRaw(100000),
                                              Decimal4(), QString(), 4.0);
        assinado.insert(assinado.indexOf(QStringLiteral("</infNFe>")) + 9,
                        QStringLiteral("<infNFeSupl><qrCode><![CDATA[%1]]></qrCode><urlChave>%2</urlChave>"
                                       "</infNFeSupl>")
                            .arg(texto, qr.GetURLConsultaNFCe(35, taHomologacao, 4.0)));
        if (depois)
            depois(assinado);
        NotaTeste &n = host.novaNota();
        n.Carregar(assinado);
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
    TWebServices ws(&host);
    // A key the authority never authorised is unknown to it.
    EXPECT_FALSE(ws.ConsultaExecutar(QStringLiteral("35240111222333000181650010000001231123456783")));
    EXPECT_EQ(ws.ConsultaCStat(), 217);

    const QString chave = notaAssinada().NumID();
    ASSERT_TRUE(ws.Envia(QStringLiteral("1"), true, false));
    host.limparNotas();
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

// Each fault ends in the service's failure message with nothing authorised; a stalled answer is
// given up on at the time-out.
TEST_F(WsSimuladorTest, TransportFaultsEndWithTheMessageAndNothingAuthorised)
{
    // A stall far longer than the time-out given for it, so that the time-out is certain; the
    // other faults end the exchange at once and keep the ordinary time-out.
    constexpr int kParada = 300;
    constexpr int kTempoParada = 1500;
    struct Caso
    {
        const char *falha;
        const char *contem;
        int timeOut;
    };
    const Caso casos[] = {
        {"atraso", "Erro Interno: 28", kTempoParada},
        {"sem_resposta", "Erro Interno: ", kEsperaResposta},
        {"http500", "Erro ao obter resposta do webservice.", kEsperaResposta},
        {"malformada", "Erro ao obter resposta do webservice.", kEsperaResposta},
    };
    const QString prefixoStatus =
        QStringLiteral("WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n");
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.falha);
        if (host.QuantidadeNotas() == 0)
            notaAssinada();
        controle({{"falha", c.falha}, {"atraso_s", kParada}});
        host.SSL().SetTimeOut(c.timeOut);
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

        QString envio;
        try {
            ws.Envia(QStringLiteral("1"), true, false);
        } catch (const EFiscalDFeException &e) {
            envio = e.message();
        }
        EXPECT_TRUE(envio.startsWith("\r\n")) << envio.toStdString();
        EXPECT_TRUE(envio.contains(c.contem)) << envio.toStdString();
        // Neither call waited for the stalled answer.
        EXPECT_LT(relogio.elapsed(), kParada * 1000 / 2);
        EXPECT_FALSE(host.Nota(0).Confirmada());
        EXPECT_FALSE(QFile::exists(host.pasta() + "/nfe/" + host.Nota(0).NumID() + "-nfe.xml"));
    }
    host.SSL().SetTimeOut(kEsperaResposta);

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
    EXPECT_TRUE(ws.Envia(QStringLiteral("1"), true, false));
    const QString chave = host.Nota(0).NumID();
    host.limparNotas();
    notaAssinada(124);
    controle({{"recibo_105", 0}});
    EXPECT_TRUE(ws.Envia(QStringLiteral("2"), false, false));
    EXPECT_TRUE(ws.ConsultaExecutar(chave));

    const QStringList pedidos = sim->recorded(QStringLiteral("-dados.xml"));
    ASSERT_EQ(pedidos.size(), 5);
    for (const QString &p : pedidos) {
        SCOPED_TRACE(p.toStdString());
        QByteArray erros;
        EXPECT_EQ(validarSchema(p, schemaDe(p), &erros), 0) << erros.toStdString();
    }
}

// The simulator judges a note as the authority does: each fault below is refused with the
// authority's code and nothing is authorised; a note sent twice is a duplicate.
TEST_F(WsSimuladorTest, TheAuthorityRefusesWhatItWouldRefuse)
{
    const auto trocar = [](const char *de, const char *para) {
        return [de, para](QString &t) { t.replace(QString::fromUtf8(de), QString::fromUtf8(para)); };
    };
    struct Caso
    {
        const char *nome;
        qint64 desvio;
        Retoque antes, depois;
        int cStat;
    };
    const Caso casos[] = {
        {"assinatura de outro conteúdo", 0, {}, trocar("<vProd>10.00</vProd>", "<vProd>11.00</vProd>"), 297},
        {"hash do QR de outro CSC", 0, {},
         [](QString &t) { t.replace(QRegularExpression(QStringLiteral("\\|[0-9A-F]{40}\\]\\]>")), "|" + QString(40, u'0') + "]]>"); },
         464},
        {"QR com endereço de produção", 0, {},
         trocar("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode", "https://www.nfce.fazenda.sp.gov.br/qrcode"),
         395},
        {"urlChave antiga", 0, {},
         trocar("<urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/consulta",
                "<urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica"),
         878},
        {"emitida há dez minutos", -600, {}, {}, 704},
        {"emitida daqui a dez minutos", 600, {}, {}, 703},
        {"bairro de uma letra", 0, trocar("<xBairro>CENTRO</xBairro>", "<xBairro>C</xBairro>"), {}, 225},
        // What no schema or signature sees: the values, the issuer and the key.
        {"vNF diferente da soma", 0, trocar("<vNF>10.00</vNF>", "<vNF>9.00</vNF>"), {}, 610},
        {"vProd diferente de qCom x vUnCom", 0, trocar("<vUnCom>5.0000000000</vUnCom>", "<vUnCom>5.1000000000</vUnCom>"),
         {}, 629},
        {"total dos produtos diferente dos itens", 0,
         [](QString &t) { t.replace(t.lastIndexOf("<vProd>10.00</vProd>"), 20, "<vProd>11.00</vProd>"); }, {}, 564},
        {"pagamento menor que a nota", 0, trocar("<vPag>10.00</vPag>", "<vPag>9.00</vPag>"), {}, 865},
        {"CNPJ de outro certificado", 0, trocar("<CNPJ>12345678000195</CNPJ>", "<CNPJ>11222333000181</CNPJ>"), {}, 213},
        {"dígito da chave errado", 0,
         [](QString &t) {
             const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Id=\"NFe(\\d{43})(\\d)\"")).match(t);
             const QString errado = QString::number((m.captured(2).toInt() + 1) % 10);
             t.replace(m.captured(0), "Id=\"NFe" + m.captured(1) + errado + "\"");
             t.replace(QRegularExpression(QStringLiteral("<cDV>\\d</cDV>")), "<cDV>" + errado + "</cDV>");
         },
         {}, 253},
        {"chave de outro número", 0, [](QString &t) { t.replace(QRegularExpression("<nNF>\\d+</nNF>"), "<nNF>999</nNF>"); },
         {}, 502},
        {"CPF inválido", 0, trocar("</emit>", "</emit><dest><CPF>12345678900</CPF><indIEDest>9</indIEDest></dest>"), {},
         237},
        {"tPag 99 sem xPag", 0, trocar("<tPag>01</tPag>", "<tPag>99</tPag>"), {}, 441},
        {"emitente de outra UF", 0, trocar("<cUF>35</cUF>", "<cUF>41</cUF>"), {}, 226},
        {"pagamento maior sem troco", 0, trocar("<vPag>10.00</vPag>", "<vPag>12.00</vPag>"), {}, 866},
        {"troco errado", 0, trocar("<vPag>10.00</vPag></detPag>", "<vPag>12.00</vPag></detPag><vTroco>1.00</vTroco>"), {},
         869},
    };
    TWebServices ws(&host);
    int nNF = 200;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        host.limparNotas();
        NotaTeste &nota = notaAssinada(++nNF, c.desvio, 12345678, c.antes, c.depois);
        QString msg;
        try {
            ws.Envia(QStringLiteral("1"), true, false);
        } catch (const EFiscalDFeException &e) {
            msg = e.message();
        }
        EXPECT_TRUE(msg.startsWith("Rejeicao: ")) << msg.toStdString();
        EXPECT_EQ(ws.Enviar().cStat(), c.cStat) << msg.toStdString();
        EXPECT_FALSE(nota.Confirmada());
    }

    // The same rules kept: each note is authorised.
    const struct
    {
        const char *nome;
        Retoque antes;
    } aceitas[] = {
        {"CPF válido", trocar("</emit>", "</emit><dest><CPF>52998224725</CPF><indIEDest>9</indIEDest></dest>")},
        {"tPag 99 com xPag", trocar("<tPag>01</tPag>", "<tPag>99</tPag><xPag>VALE PRESENTE DA LOJA</xPag>")},
        {"troco certo", trocar("<vPag>10.00</vPag></detPag>", "<vPag>12.00</vPag></detPag><vTroco>2.00</vTroco>")},
        {"vProd um centavo acima de qCom x vUnCom",
         [](QString &t) {
             t.replace("<vProd>10.00</vProd>", "<vProd>10.01</vProd>").replace("<vNF>10.00</vNF>", "<vNF>10.01</vNF>");
             t.replace("<vPag>10.00</vPag>", "<vPag>10.01</vPag>");
         }},
    };
    for (const auto &a : aceitas) {
        SCOPED_TRACE(a.nome);
        host.limparNotas();
        NotaTeste &nota = notaAssinada(++nNF, 0, 12345678, a.antes);
        EXPECT_TRUE(ws.Envia(QStringLiteral("1"), true, false)) << ws.Enviar().Msg().toStdString();
        EXPECT_EQ(nota.NFe().procNFe.cStat, 100);
    }

    // Authorised once; the same key again is 204 with its protocol; the same number under another
    // key (another cNF) is 539 naming the key held.
    host.limparNotas();
    NotaTeste &primeira = notaAssinada(300);
    ASSERT_TRUE(ws.Envia(QStringLiteral("1"), true, false));
    const QString protocolo = primeira.NFe().procNFe.nProt;
    const QString chave = primeira.NumID();
    const auto refusal = [&]() {
        try {
            ws.Envia(QStringLiteral("1"), true, false);
        } catch (const EFiscalDFeException &e) {
            return e.message();
        }
        return QString();
    };
    host.limparNotas();
    notaAssinada(300);
    EXPECT_TRUE(refusal().startsWith("Rejeicao: Duplicidade de NF-e [nProt:" + protocolo + "]"));
    EXPECT_EQ(ws.Enviar().cStat(), 204);
    host.limparNotas();
    notaAssinada(300, 0, 87654321);
    EXPECT_TRUE(refusal().contains("[chNFe: " + chave + "]"));
    EXPECT_EQ(ws.Enviar().cStat(), 539);
}

// A request its schema refuses never reaches the service: 225 with the validator's words.
TEST_F(WsSimuladorTest, ARequestOutsideItsSchemaIsRefusedWith225)
{
    // Our writer never produces one, so the message is written by hand: xServ must be "STATUS".
    TDFeSSL &ssl = host.SSL();
    const QString envelope = QStringLiteral(
        "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\"><consStatServ versao=\"4.00\" "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>CONSULTAR</xServ>"
        "</consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>");
    const QString resposta = ssl.Enviar(envelope, sim->url("/NFeStatusServico4"), QString());
    EXPECT_TRUE(resposta.contains("<cStat>225</cStat>")) << resposta.toStdString();
    EXPECT_TRUE(resposta.contains("Rejeicao: Falha no Schema XML [")) << resposta.toStdString();
    EXPECT_TRUE(resposta.contains("xServ")) << resposta.toStdString();
}

// A test that needs the simulator to judge nothing asks for it by name.
TEST(WsSimuladorLax, ALaxSimulatorAuthorisesWhatTheStrictOneRefuses)
{
    corvane::test::SefazSimulator sim(ssltest::arquivo("server.pem"), ssltest::arquivo("server.key"),
                                      ssltest::arquivo("ca.pem"));
    sim.setLax(true);
    ASSERT_TRUE(sim.start());
    HostTeste host;
    ASSERT_NO_FATAL_FAILURE(ligarAoSimulador(sim, host));
    TDFeSSL &ssl = host.SSL();
    // The fixture as it stands: an old issue time and no QR code.
    NotaTeste &nota = host.novaNota();
    nota.Carregar(ssl.Assinar(lerTexto(QStringLiteral(CORVANE_TEST_DATA_DIR "/ws/nfce_teste.xml")),
                              QStringLiteral("NFe"), QStringLiteral("infNFe")));
    TWebServices ws(&host);
    EXPECT_TRUE(ws.Envia(QStringLiteral("1"), true, false));
    EXPECT_TRUE(nota.Confirmada());
}
