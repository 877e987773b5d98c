// The web services over real HTTPS with the shop's client certificate, against the local
// tax-authority simulator: the main road (status, synchronous and asynchronous authorisation,
// receipt and protocol queries), the refusals and the transport faults; every request the
// simulator received must validate against its official schema.
#include "ws_support.h"

#include "nfce/emission/qrcode/qrcodenfce.h"
#include "nfce/model/chave.h"
#include "support/sefaz_simulator.h"

#include <QElapsedTimer>
#include <QHash>

#include <functional>
#include <QJsonArray>
#include <QJsonObject>

using namespace corvane::nfce;
using namespace wstest;

namespace {

// The number's code of the test notes (neither a run of one digit, nor an ascending run, nor the number).
constexpr int kCNF = 20481632;

// The time-out of every ordinary call (the transport allows twice it in all).
constexpr int kEsperaResposta = 60000;

// The host talks to the running simulator `sim` through the services file the simulator writes
// into the host's folder, and signs with the shop's certificate chain.
void ligarAoSimulador(const corvane::test::SefazSimulator &sim, HostTeste &host)
{
    // The simulator writes its own services file into this host's folder, so each host gets the
    // simulator's addresses without sharing a file. A failed write is fatal, but ASSERT_* only
    // returns from this void function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop
    // the test as well.
    const QString ini = host.pasta() + QStringLiteral("/FiscalNFeServicos.ini");
    ASSERT_TRUE(sim.writeServicesIni(ini));
    host.carregarServicos(ini);
    // The host's TDFeSSL object is set up in place. It gets the crypto, XML-signing and HTTP back
    // ends, the shop's PKCS#12 chain with the shared test password, and ca.pem, the same CA file
    // the fixture hands to the simulator with its server certificate.
    TDFeSSL &ssl = host.SSL();
    ssl.SetSSLCryptLib(cryCapicom);
    ssl.SetSSLXmlSignLib(xsMsXmlCapicom);
    ssl.SetSSLHttpLib(httpIndy);
    ssl.SetSenha(ssltest::kSenha);
    ssl.SetArquivoPFX(ssltest::arquivo("shop-chain.pfx"));
    ssl.SetCABundle(ssltest::arquivo("ca.pem"));
}

// Gives the note text the access key its identification fields make, with its check digit.
void rechavear(QString &t)
{
    // Returns the text of the first <tag>…</tag> in the note. An absent tag gives an empty string,
    // which shortens the base below and changes the digit, so the note must carry every field
    // named here.
    const auto campo = [&t](const char *tag) {
        return QRegularExpression(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(tag))).match(t).captured(1);
    };
    const QString dh = campo("dhEmi");
    // The regex is anchored on <emit><CNPJ>, so a recipient's or a transporter's CNPJ elsewhere in
    // the note never enters the key.
    const QString emitente = QRegularExpression(QStringLiteral("<emit><CNPJ>(\\d{14})</CNPJ>")).match(t).captured(1);
    // The 43-digit base is: state code (2); year and month from dhEmi (characters 2–3 and 5–6 of a
    // YYYY-MM-… stamp); issuer CNPJ (14); model (2); series padded to 3; number padded to 9;
    // emission type (1); cNF padded to 8. For example, nNF 999 is written 000000999 and cNF 42 is
    // written 00000042.
    const QString base = campo("cUF") + dh.mid(2, 2) + dh.mid(5, 2) + emitente + campo("mod")
        + campo("serie").rightJustified(3, u'0') + campo("nNF").rightJustified(9, u'0') + campo("tpEmis")
        + campo("cNF").rightJustified(8, u'0');
    // Modulus-11 check digit. Digits are weighted 2, 3, …, 9 from the rightmost leftwards, and the
    // weight wraps back to 2 after 9. A remainder of 0 or 1 gives digit 0; otherwise the digit is
    // 11 minus the remainder. A sum of 10 leaves 10 and gives 1; a sum of 23 leaves 1 and gives 0.
    int soma = 0;
    int peso = 2;
    for (qsizetype i = base.size() - 1; i >= 0; --i) {
        soma += base[i].digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const QString dv = QString::number(soma % 11 < 2 ? 0 : 11 - soma % 11);
    // The Id attribute and <cDV> are rewritten together. A retouch that changes any key field then
    // leaves a note whose Id, key and digit still agree, so the simulator judges the changed field
    // itself rather than a key that no longer matches.
    t.replace(QRegularExpression(QStringLiteral("Id=\"NFe\\d{44}\"")), QStringLiteral("Id=\"NFe%1\"").arg(base + dv));
    t.replace(QRegularExpression(QStringLiteral("<cDV>\\d</cDV>")), QStringLiteral("<cDV>%1</cDV>").arg(dv));
}

// Fixture shared by the simulator tests. Each test gets a freshly started simulator and a host
// already wired to it, and builds notes through notaAssinada. The simulator is held in a
// unique_ptr and created in SetUp, only after the certificate folder has been found.
class WsSimuladorTest : public ::testing::Test
{
protected:
    // Order matters here. Without the certificate folder there is no server key and no shop chain,
    // so SetUp stops first. The simulator must be running before ligarAoSimulador asks it for its
    // services file. A fatal failure in SetUp makes googletest skip the test body.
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
        // The configuration keeps its own certificate setting, apart from the transport's. Both
        // point at the same chain, and this one is also told to check the certificate's validity.
        host.Configuracoes().Certificados().SetArquivoPFX(ssltest::arquivo("shop-chain.pfx"));
        host.Configuracoes().Certificados().SetVerificarValidade(true);
    }

    // The test note as number nNF issued now, signed with the shop's certificate, with the QR
    // code and consultation address of its state computed with the simulator's CSC, loaded into
    // the list.
    // A case may move the issue time (seconds from now), change the number's code cNF, and touch
    // the text before it is signed or after (the QR code and address are added after).
    using Retoque = std::function<void(QString &)>;
    // Builds the note in a fixed order: truncate the time, compute the key, fill the template,
    // apply `antes`, sign infNFe, read the digest, build the QR code and address, insert
    // infNFeSupl, apply `depois`, and load the result into a new note of the host. Changes made in
    // `antes` are signed. Changes made in `depois` inside infNFe no longer match the signature.
    NotaTeste &notaAssinada(int nNF = 123, qint64 desvioSegundos = 0, int cNF = kCNF, const Retoque &antes = {},
                            const Retoque &depois = {})
    {
        QDateTime agora = QDateTime::currentDateTime().addSecs(desvioSegundos);
        // Dropping the milliseconds makes the value later handed to the QR code equal to the issue
        // time written into the note as ISO text.
        agora.setTime(QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
        // Issued by the shop whose certificate signs it (the authority refuses another CNPJ, 213).
        const QString chave = QString(MontarChaveAcesso(35, QStringLiteral("12345678000195"), 1, agora, nNF, 1,
                                                        cNF, 65))
                                  .remove(QRegularExpression(QStringLiteral("\\D")));
        // The template's own values are replaced by plain text search: its issue time, number 123,
        // check digit 3, cNF 12345678, its whole key and its issuer CNPJ. A template that lost one
        // of these strings would keep that field silently. With the default nNF of 123, the number
        // replacement changes nothing.
        QString nota = lerTexto(QStringLiteral(CORVANE_TEST_DATA_DIR "/ws/nfce_teste.xml"));
        // The cNF is written zero-padded to eight digits, as rechavear also pads it, so 999
        // becomes 00000999. The check digit written into <cDV> is the last character of the key
        // built above.
        nota.replace(QStringLiteral("2024-01-15T10:00:00-03:00"),
                     agora.toOffsetFromUtc(agora.offsetFromUtc()).toString(Qt::ISODate))
            .replace(QStringLiteral("<nNF>123</nNF>"), QStringLiteral("<nNF>%1</nNF>").arg(nNF))
            .replace(QStringLiteral("<cDV>3</cDV>"), QStringLiteral("<cDV>%1</cDV>").arg(chave.right(1)))
            .replace(QStringLiteral("<cNF>12345678</cNF>"), QStringLiteral("<cNF>%1</cNF>").arg(cNF, 8, 10, QChar(u'0')))
            .replace(QStringLiteral("35240111222333000181650010000001231123456783"), chave)
            .replace(QStringLiteral("<CNPJ>11222333000181</CNPJ>"), QStringLiteral("<CNPJ>12345678000195</CNPJ>"));
        if (antes)
            antes(nota);
        // A retouch may have given the note another key.
        const QString chaveNota =
            QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\"")).match(nota).captured(1);
        // Assinar signs the infNFe element of the NFe document and returns the whole signed text.
        // Anything inserted after this point lies outside what the signature covers.
        QString assinado = host.SSL().Assinar(nota, QStringLiteral("NFe"), QStringLiteral("infNFe"));
        // An offline note's QR code carries the signature's digest.
        const QString digest =
            QRegularExpression(QStringLiteral("<DigestValue>([^<]+)</DigestValue>")).match(assinado).captured(1);

        // The QR version and the CSC pair are written into the host's configuration before
        // QrCodeNFCe is built from it. They must be the simulator's own pair: the case that zeroes
        // the QR hash is refused for it, which shows the simulator recomputes the hash.
        TConfiguracoesNFe &cfg = host.Configuracoes();
        cfg.Geral().SetVersaoQRCode(veqr200);
        cfg.Geral().SetIdCSC(corvane::test::kIdCscSimulador);
        cfg.Geral().SetCSC(corvane::test::kCscSimulador);
        const QrCodeNFCe qr(cfg, host.tabela());
        // The QR text and the consultation address are both asked for state code 35 in
        // homologation at layout 4.0. The key passed is the one read back from the note, and the
        // digest is the signature's, so both follow whatever `antes` did.
        const QString texto = qr.GetURLQRCode(35, taHomologacao, chaveNota, QString(), agora, Decimal4::fromRaw(100000),
                                              Decimal4(), digest, 4.0);
        // The supplement goes just after the closing tag; "</infNFe>" is nine characters long,
        // hence the +9. If the tag were absent, indexOf would give -1 and the insert would land at
        // position 8.
        assinado.insert(assinado.indexOf(QStringLiteral("</infNFe>")) + 9,
                        QStringLiteral("<infNFeSupl><qrCode><![CDATA[%1]]></qrCode><urlChave>%2</urlChave>"
                                       "</infNFeSupl>")
                            .arg(texto, qr.GetURLConsultaNFCe(35, taHomologacao, 4.0)));
        // `depois` sees the complete signed text with its supplement. It can therefore tamper with
        // the QR code, the consultation address or a signed field. The note is loaded only after
        // it has run.
        if (depois)
            depois(assinado);
        // The note is created inside the host and returned by reference. The tests use that
        // reference only until they next clear the host's notes.
        NotaTeste &n = host.novaNota();
        n.Carregar(assinado);
        return n;
    }

    // Sends a JSON control object to the running simulator. The tests use it to choose faults and
    // forced answers (falha, status_cstat, consulta_cstat, recibo_105, autorizacao_cstat,
    // xmlsec1). They send an empty object before requests that must be judged without any of
    // these.
    void controle(const QJsonObject &c) { sim->setControl(c); }

    HostTeste host;
    std::unique_ptr<corvane::test::SefazSimulator> sim;
};

// Picks the schema for a recorded message by its file name. The receipt query must be tested
// before authorisation, because "-autorizacao-" is also a substring of "-retautorizacao-". Any
// name that matches neither the status nor either authorisation pattern is taken to be a protocol
// query.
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
    // With the simulator's default status, Executar returns true and fills the status, the state
    // code and the mean time.
    TWebServices ws(&host);
    EXPECT_TRUE(ws.StatusServico().Executar());
    EXPECT_EQ(ws.StatusServico().cStat(), 107);
    EXPECT_EQ(ws.StatusServico().cUF(), 35);
    EXPECT_EQ(ws.StatusServico().TMed(), 1);

    // After status_cstat is set to 108, Executar returns false, but cStat and the message are
    // still filled from the answer.
    controle({{"status_cstat", 108}});
    EXPECT_FALSE(ws.StatusServico().Executar());
    EXPECT_EQ(ws.StatusServico().cStat(), 108);
    EXPECT_TRUE(ws.StatusServico().Msg().startsWith("Servico Paralisado Momentaneamente"));

    // Each call leaves one .headers record, so two calls give exactly two. The first record must
    // carry the status service's SOAP action.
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
    // A protocol of 15 characters and a digVal equal to the signature's own digest show that the
    // answer was matched to this very signed note.
    EXPECT_EQ(nota.NFe().procNFe.nProt.size(), 15);
    EXPECT_EQ(nota.NFe().procNFe.digVal, nota.NFe().signature.DigestValue);
    EXPECT_FALSE(ws.Enviar().Msg().contains("não confere"));

    // After authorisation, the note is saved in the host's nfe folder as its key plus "-nfe.xml",
    // and NomeArq must name that file. The file holds the nfeProc wrapper and is checked against
    // procNFe's schema.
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
    // With falha set to duplicidade, Envia throws. If nothing were thrown, msg would stay empty
    // and the startsWith check would fail. The note is not confirmed and no nfeProc file is
    // written.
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
    // Envia is given a numeric batch and asynchronous mode, so the batch answer is 103 and the
    // result comes through Retorno. With recibo_105 at 1, the library needs a second receipt query
    // before it gets 100. The three recorded requests show this: the batch and two queries.
    controle({{"recibo_105", 1}});
    TWebServices ws(&host);
    ASSERT_TRUE(ws.Envia(qint64(1), false, false));
    EXPECT_EQ(ws.Enviar().cStat(), 103);
    EXPECT_EQ(ws.Retorno().cStat(), 100);
    // The receipt query's key and protocol must be those now stored in the note, so the
    // asynchronous path fills the note just as the synchronous one does.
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

    // The key is read before sending. The host's notes are cleared after authorisation, so the
    // query rests only on the key, and its answer must hold a 15-character protocol.
    const QString chave = notaAssinada().NumID();
    ASSERT_TRUE(ws.Envia(QStringLiteral("1"), true, false));
    host.limparNotas();
    EXPECT_TRUE(ws.ConsultaExecutar(chave));
    EXPECT_EQ(ws.ConsultaCStat(), 100);
    EXPECT_EQ(ws.ConsultaProtocolo().size(), 15);
    const QString autorizacao = ws.ConsultaProtocolo();

    // consulta_cstat 101 changes only the query's own status. The answer still carries the
    // authorisation's protNFe at 100 and one event, and Protocolo now reports a protocol other
    // than the authorisation's.
    controle({{"consulta_cstat", 101}});
    // Clear empties the previous answer before the next Executar on the same Consulta object.
    ws.Consulta().Clear();
    EXPECT_TRUE(ws.Consulta().Executar());
    EXPECT_EQ(ws.Consulta().cStat(), 101);
    EXPECT_EQ(ws.Consulta().protNFe().cStat, 100);
    ASSERT_EQ(ws.Consulta().procEventoNFe().Count(), 1);
    EXPECT_NE(ws.Consulta().Protocolo(), autorizacao);
    EXPECT_EQ(ws.Consulta().Msg(), "Evento registrado e vinculado a NF-e");

    // With 217 forced, the query reports failure and exposes that status.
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
    // kParada is sent as atraso_s, the seconds the simulator stalls. kTempoParada is the
    // millisecond time-out used only in the stall case. Since the transport allows twice its
    // time-out in all, the stall case gives up after about 3000 ms.
    constexpr int kTempoParada = 1500;
    // Each fault name is sent as falha. `contem` is the text both failure messages must hold, and
    // timeOut is set on the transport before the two calls.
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
    // Both calls must fail the same way. The status call's message opens with this fixed text, the
    // sending call's message opens with CR LF, and each must contain the case's text.
    const QString prefixoStatus =
        QStringLiteral("WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n");
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.falha);
        // A note is created only while the host holds none. Nothing in the loop clears the list
        // and no case authorises the note, so the same note 0 is sent in every pass.
        if (host.QuantidadeNotas() == 0)
            notaAssinada();
        controle({{"falha", c.falha}, {"atraso_s", kParada}});
        // The time-out is set per pass. After the loop it is put back to the ordinary value before
        // the escaped-answer case.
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
    // With an escaped answer, the status call succeeds, and note 0 left from the loop is
    // authorised at last.
    TWebServices ws(&host);
    EXPECT_TRUE(ws.StatusServico().Executar());
    EXPECT_TRUE(ws.Envia(QStringLiteral("1"), true, false));
    EXPECT_TRUE(host.Nota(0).Confirmada());
}

TEST_F(WsSimuladorTest, EveryRequestReceivedValidatesAgainstItsSchema)
{
    // Five messages with "-dados.xml" in their names are expected: the status, the synchronous
    // batch "1", the asynchronous batch "2", its single receipt query (recibo_105 is 0), and the
    // query by key.
    notaAssinada();
    TWebServices ws(&host);
    ws.StatusServico().Executar();
    EXPECT_TRUE(ws.Envia(QStringLiteral("1"), true, false));
    const QString chave = host.Nota(0).NumID();
    host.limparNotas();
    // The second note takes number 124 so it is not refused as a duplicate of 123. The first
    // note's key is kept so it can be queried after its note is cleared.
    notaAssinada(124);
    controle({{"recibo_105", 0}});
    EXPECT_TRUE(ws.Envia(QStringLiteral("2"), false, false));
    EXPECT_TRUE(ws.ConsultaExecutar(chave));

    const QStringList pedidos = sim->recorded(QStringLiteral("-dados.xml"));
    ASSERT_EQ(pedidos.size(), 5);
    for (const QString &p : pedidos) {
        SCOPED_TRACE(p.toStdString());
        QByteArray erros;
        // Each message is validated against the schema schemaDe picks from its name, and the trace
        // names the file if it fails.
        EXPECT_EQ(validarSchema(p, schemaDe(p), &erros), 0) << erros.toStdString();
    }
}

// The simulator judges a note as the authority does: each fault below is refused with the
// authority's code and nothing is authorised; a note sent twice is a duplicate.
TEST_F(WsSimuladorTest, TheAuthorityRefusesWhatItWouldRefuse)
{
    // Builds a retouch that replaces every occurrence of `de` with `para`. The lambda keeps the
    // two pointers; they point at string literals, so they stay valid for the whole test.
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
    // Cases with `depois` tamper after signing: a signed value changed (297), the QR hash zeroed
    // (464), and the QR or consultation address changed (395, 878), the last two outside infNFe.
    // Cases with `antes` are signed as changed. The products-total case uses lastIndexOf with
    // length 20, the length of <vProd>10.00</vProd>, so only the last occurrence changes and the
    // item keeps its value.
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
             // Splits the Id into its first 43 digits and its check digit, then replaces the digit
             // with the next one modulo 10, so 9 becomes 0. The same digit goes into <cDV>, so the
             // two agree and only the digit's calculation is wrong.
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
        {"emitente de outra UF", 0,
         [](QString &t) {
             // The state code is changed and the key rebuilt with its new digit. The note is then
             // refused for its state (226), not for a key that no longer matches its fields.
             t.replace("<cUF>35</cUF>", "<cUF>41</cUF>");
             rechavear(t);
         },
         {}, 226},
        {"pagamento maior sem troco", 0, trocar("<vPag>10.00</vPag>", "<vPag>12.00</vPag>"), {}, 866},
        {"troco errado", 0, trocar("<vPag>10.00</vPag></detPag>", "<vPag>12.00</vPag></detPag><vTroco>1.00</vTroco>"), {},
         869},
    };
    // One TWebServices serves every case. Each case clears the host's notes first, so the batch
    // holds only that case's note, and numbers count up from 201 so no case duplicates another.
    TWebServices ws(&host);
    int nNF = 200;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        host.limparNotas();
        NotaTeste &nota = notaAssinada(++nNF, c.desvio, kCNF, c.antes, c.depois);
        QString msg;
        try {
            ws.Envia(QStringLiteral("1"), true, false);
        } catch (const EFiscalDFeException &e) {
            msg = e.message();
        }
        // The simulator's refusal texts come in both spellings, as the expected texts elsewhere in
        // this file show.
        EXPECT_TRUE(msg.startsWith("Rejeicao: ") || msg.startsWith("Rejeição: ")) << msg.toStdString();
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
             // The product value is one cent above quantity times unit price. The note total and
             // the payment are raised by the same cent, so only the item's line differs, and the
             // note must still be authorised.
             t.replace("<vProd>10.00</vProd>", "<vProd>10.01</vProd>").replace("<vNF>10.00</vNF>", "<vNF>10.01</vNF>");
             t.replace("<vPag>10.00</vPag>", "<vPag>10.01</vPag>");
         }},
    };
    for (const auto &a : aceitas) {
        SCOPED_TRACE(a.nome);
        host.limparNotas();
        NotaTeste &nota = notaAssinada(++nNF, 0, kCNF, a.antes);
        // Numbers keep counting from where the refusals stopped, so each of these notes is new to
        // the simulator.
        EXPECT_TRUE(ws.Envia(QStringLiteral("1"), true, false)) << ws.Enviar().Msg().toStdString();
        EXPECT_EQ(nota.NFe().procNFe.cStat, 100);
    }

    // Authorised once; the same key again is 204 with its protocol; the same number under another
    // key (another cNF) is 539 naming the key held.
    host.limparNotas();
    // Number 300 is authorised first, and its protocol and key are kept for the two refusals
    // below.
    NotaTeste &primeira = notaAssinada(300);
    ASSERT_TRUE(ws.Envia(QStringLiteral("1"), true, false));
    const QString protocolo = primeira.NFe().procNFe.nProt;
    const QString chave = primeira.NumID();
    // Sends the current list and returns the exception's message. When Envia does not throw, it
    // returns an empty string, which then fails the startsWith and contains checks.
    const auto refusal = [&]() {
        try {
            ws.Envia(QStringLiteral("1"), true, false);
        } catch (const EFiscalDFeException &e) {
            return e.message();
        }
        return QString();
    };
    host.limparNotas();
    // The same number and the same cNF give the same key, because the key's date part holds only
    // year and month (so both notes must fall in the same month). It is refused with 204 naming
    // the first protocol.
    notaAssinada(300);
    EXPECT_TRUE(refusal().startsWith("Rejeicao: Duplicidade de NF-e [nProt:" + protocolo + "]"));
    EXPECT_EQ(ws.Enviar().cStat(), 204);
    host.limparNotas();
    // A different cNF gives another key with the same number. It is refused with 539, and the
    // message names the key already held.
    notaAssinada(300, 0, 87654321);
    EXPECT_TRUE(refusal().contains("[chNFe: " + chave + "]"));
    EXPECT_EQ(ws.Enviar().cStat(), 539);
}

// A request its schema refuses never reaches the service: 225 with the validator's words.
TEST_F(WsSimuladorTest, ARequestOutsideItsSchemaIsRefusedWith225)
{
    // Our writer never produces one, so the message is written by hand: xServ must be "STATUS".
    TDFeSSL &ssl = host.SSL();
    // The envelope is built by hand because the library's writer does not produce an invalid
    // xServ. It is sent raw through the transport to the status service's homologation address.
    const QString envelope = QStringLiteral(
        "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\"><consStatServ versao=\"4.00\" "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>CONSULTAR</xServ>"
        "</consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>");
    // The simulator answers over HTTP as usual, so the refusal is read from the answer text rather
    // than from an exception.
    const QString resposta = ssl.Enviar(envelope, sim->url("/SP/homologacao/NFeStatusServico4"), QString());
    EXPECT_TRUE(resposta.contains("<cStat>225</cStat>")) << resposta.toStdString();
    EXPECT_TRUE(resposta.contains("Rejeicao: Falha no Schema XML [")) << resposta.toStdString();
    EXPECT_TRUE(resposta.contains("xServ")) << resposta.toStdString();
}

// A test that needs the simulator to judge nothing asks for it by name.
TEST(WsSimuladorLax, ALaxSimulatorAuthorisesWhatTheStrictOneRefuses)
{
    // This test does not use the fixture. The lax mode is set before start, and the host is wired
    // by hand with the same CA files.
    corvane::test::SefazSimulator sim(ssltest::arquivo("server.pem"), ssltest::arquivo("server.key"),
                                      ssltest::arquivo("ca.pem"));
    sim.setLax(true);
    ASSERT_TRUE(sim.start());
    HostTeste host;
    ASSERT_NO_FATAL_FAILURE(ligarAoSimulador(sim, host));
    TDFeSSL &ssl = host.SSL();
    // The fixture as it stands: an old issue time and no QR code.
    NotaTeste &nota = host.novaNota();
    // The template is signed exactly as read. It keeps its own key and issuer CNPJ, which
    // notaAssinada would replace, and has no infNFeSupl.
    nota.Carregar(ssl.Assinar(lerTexto(QStringLiteral(CORVANE_TEST_DATA_DIR "/ws/nfce_teste.xml")),
                              QStringLiteral("NFe"), QStringLiteral("infNFe")));
    TWebServices ws(&host);
    EXPECT_TRUE(ws.Envia(QStringLiteral("1"), true, false));
    EXPECT_TRUE(nota.Confirmada());
}

// The authority's rule tables, one forged note per rule: each note is the test note with the rule
// broken (and nothing else), re-signed, and must be refused with the rule's code; a kept case (code
// 0) is authorised. The simulator checks the schema (225) and the signature with xmlsec1 (297)
// before the rules, so each code of a rule also shows its note schema-valid and soundly signed.
// Times in a replacement: {DH} the note's issue time, {DHFUT} an hour after it, {DH40} 40 days
// before it.
namespace {

// One literal replacement in a forged note. `de` must occur in the note, or the case fails in
// julgar.
struct Troca
{
    const char *de;
    const char *para;
};

constexpr int kDia = 86400;
// A sentinel, not a code: julgar turns it into the note's own number before calling notaAssinada.
constexpr int kMesmoNumero = -1; // cNF equal to the note's number

// One row of a rule table. cStat is the expected code, or 0 for a note that must be authorised.
// desvio moves the issue time in seconds. novaChave rebuilds the key after the replacements, for
// changes to fields that make up the key.
struct Forja
{
    const char *nome;
    int cStat;
    std::vector<Troca> trocas;
    qint64 desvio = 0;
    int cNF = kCNF;
    bool novaChave = false; // the key is made again from the changed fields
};

} // namespace

// Runs rule tables through julgar, which builds each note with notaAssinada and the row's
// replacements as its `antes` retouch.
class WsSimuladorRegrasTest : public WsSimuladorTest
{
protected:
    // Sends each case; answers the authority's text of each refusal, by case name.
    QHash<QString, QString> julgar(const std::vector<Forja> &forjas, int primeiroNumero)
    {
        // Each case clears the host and sends one note in batch "1" through a single TWebServices.
        // Notes are numbered from primeiroNumero + 1 upwards.
        QHash<QString, QString> motivos;
        TWebServices ws(&host);
        int nNF = primeiroNumero;
        for (const Forja &f : forjas) {
            SCOPED_TRACE(f.nome);
            host.limparNotas();
            ++nNF;
            const Retoque forjar = [&f](QString &t) {
                // The issue time is read from the note, where notaAssinada has already written the
                // current time moved by desvio. The marks are filled in at the note's own offset:
                // {DHFUT} one hour later, {DH40} forty days earlier, {DH} as written.
                const QString dh = QRegularExpression(QStringLiteral("<dhEmi>([^<]+)</dhEmi>")).match(t).captured(1);
                const QDateTime emissao = QDateTime::fromString(dh, Qt::ISODate);
                const auto texto = [&emissao](const QDateTime &d) {
                    return d.toOffsetFromUtc(emissao.offsetFromUtc()).toString(Qt::ISODate);
                };
                for (const Troca &x : f.trocas) {
                    const QString de = QString::fromUtf8(x.de);
                    QString para = QString::fromUtf8(x.para);
                    para.replace(QStringLiteral("{DHFUT}"), texto(emissao.addSecs(3600)))
                        .replace(QStringLiteral("{DH40}"), texto(emissao.addDays(-40)))
                        .replace(QStringLiteral("{DH}"), dh);
                    // Only the first occurrence of `de` is replaced, unlike QString::replace, so
                    // "</emit>" gains exactly one element. A missing `de` is a fatal failure that
                    // ends only this lambda; the note is still signed and sent, and the trace
                    // names the case.
                    const qsizetype at = t.indexOf(de);
                    ASSERT_GE(at, 0) << x.de;
                    t.replace(at, de.size(), para);
                }
                // The key is rebuilt last, so it reads every replaced field.
                if (f.novaChave)
                    rechavear(t);
            };
            // kMesmoNumero becomes the note's number: in a table started at 400, the first note is
            // 401 and so is its cNF.
            NotaTeste &nota = notaAssinada(nNF, f.desvio, f.cNF == kMesmoNumero ? nNF : f.cNF, forjar);
            QString msg;
            try {
                ws.Envia(QStringLiteral("1"), true, false);
            } catch (const EFiscalDFeException &e) {
                msg = e.message();
            }
            // A kept case must end in 100 with a confirmed note. A refused case must end in its
            // code with nothing confirmed. Only refusals are stored, by case name, with the
            // exception's text, which is empty when Envia did not throw.
            if (f.cStat == 0) {
                EXPECT_EQ(ws.Enviar().cStat(), 100) << msg.toStdString();
                EXPECT_TRUE(nota.Confirmada());
            } else {
                EXPECT_EQ(ws.Enviar().cStat(), f.cStat) << msg.toStdString();
                EXPECT_FALSE(nota.Confirmada());
                motivos.insert(QString::fromUtf8(f.nome), msg);
            }
        }
        return motivos;
    }
};

TEST_F(WsSimuladorRegrasTest, TheNoteAsAWholeIsJudgedByEveryRuleOfItsTable)
{
    // Rules for the note as a whole. The cNF rows and the two time rows need no replacement, only
    // the row's cNF or desvio. Rows that change the emission type or the issuer CNPJ set
    // novaChave, because those fields are part of the key. The last row, "som", changes nothing
    // and must be authorised.
    const std::vector<Forja> forjas = {
        {"cNF igual ao nNF", 897, {}, 0, kMesmoNumero},
        {"cNF sequencia", 897, {}, 0, 11111111},
        {"cNF crescente", 897, {}, 0, 12345678},
        {"municipio do emitente de outra UF", 226,
         {{"<cMun>3550308</cMun><xMun>SAO PAULO</xMun>", "<cMun>4106902</cMun><xMun>SAO PAULO</xMun>"}}},
        {"emitida daqui a dez minutos", 703, {}, 600, kCNF},
        {"emitida ha 31 dias", 228, {}, -31 * kDia, kCNF},
        {"cNF e chave de outro digito", 253,
         {{"<emit><CNPJ>12345678000195</CNPJ>", "<emit><CNPJ>12345678000196</CNPJ>"}}, 0, kCNF, true},
        {"cMunFG digito", 270,
         {{"<cMunFG>3550308</cMunFG>", "<cMunFG>3550301</cMunFG>"}}},
        {"cMunFG outra UF", 271,
         {{"<cMunFG>3550308</cMunFG>", "<cMunFG>4106902</cMunFG>"}}},
        {"tpEmis 3", 570,
         {{"<tpEmis>1</tpEmis>", "<tpEmis>3</tpEmis>"}}, 0, kCNF, true},
        {"producao na homologacao", 252,
         {{"<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>"}}},
        {"avulsa em contingencia", 370,
         {{"<tpEmis>1</tpEmis>", "<tpEmis>9</tpEmis>"},
          {"<procEmi>0</procEmi>", "<procEmi>1</procEmi>"},
          {"<verProc>Corvane 1.0</verProc>",
           "<verProc>Corvane 1.0</verProc><dhCont>{DH}</dhCont><xJust>"
           "FALHA NA CONEXAO COM A INTERNET</xJust>"}}, 0, kCNF, true},
        {"normal com contingencia", 556,
         {{"<verProc>Corvane 1.0</verProc>",
           "<verProc>Corvane 1.0</verProc><dhCont>{DH}</dhCont><xJust>"
           "FALHA NA CONEXAO COM A INTERNET</xJust>"}}},
        {"offline sem justificativa", 557,
         {{"<tpEmis>1</tpEmis>", "<tpEmis>9</tpEmis>"}}, 0, kCNF, true},
        {"contingencia futura", 558,
         {{"<tpEmis>1</tpEmis>", "<tpEmis>9</tpEmis>"},
          {"<verProc>Corvane 1.0</verProc>",
           "<verProc>Corvane 1.0</verProc><dhCont>{DHFUT}</dhCont><xJust>"
           "FALHA NA CONEXAO COM A INTERNET</xJust>"}}, 0, kCNF, true},
        {"contingencia antiga", 569,
         {{"<tpEmis>1</tpEmis>", "<tpEmis>9</tpEmis>"},
          {"<verProc>Corvane 1.0</verProc>",
           "<verProc>Corvane 1.0</verProc><dhCont>{DH40}</dhCont><xJust>"
           "FALHA NA CONEXAO COM A INTERNET</xJust>"}}, 0, kCNF, true},
        {"municipio do emitente digito", 272,
         {{"<cMun>3550308</cMun><xMun>SAO PAULO</xMun>", "<cMun>3550301</cMun><xMun>SAO PAULO</xMun>"}}},
        {"municipio do emitente fora da UF", 273,
         {{"<UF>SP</UF>", "<UF>PR</UF>"},
          {"<cMunFG>3550308</cMunFG>", "<cMunFG>4106902</cMunFG>"}}},
        {"IE do emitente digito", 209,
         {{"<IE>110042490114</IE>", "<IE>110042490115</IE>"}}},
        {"CNPJ do destinatario", 208,
         {{"</emit>", "</emit><dest><CNPJ>11222333000182</CNPJ><indIEDest>9</indIEDest></dest>"}}},
        {"retirada EX", 513,
         {{"</emit>",
           "</emit><retirada><CNPJ>11222333000181</CNPJ><xLgr>RUA DAS FLORES</xLgr><nro>7</nro><xBairro>"
           "CENTRO</xBairro><cMun>3550308</cMun><xMun>CIDADE</xMun><UF>EX</UF></retirada>"}}},
        {"retirada digito", 276,
         {{"</emit>",
           "</emit><retirada><CNPJ>11222333000181</CNPJ><xLgr>RUA DAS FLORES</xLgr><nro>7</nro><xBairro>"
           "CENTRO</xBairro><cMun>3550301</cMun><xMun>CIDADE</xMun><UF>SP</UF></retirada>"}}},
        {"retirada outra UF", 277,
         {{"</emit>",
           "</emit><retirada><CNPJ>11222333000181</CNPJ><xLgr>RUA DAS FLORES</xLgr><nro>7</nro><xBairro>"
           "CENTRO</xBairro><cMun>4106902</cMun><xMun>CIDADE</xMun><UF>SP</UF></retirada>"}}},
        {"entrega EX", 515,
         {{"</emit>",
           "</emit><entrega><CNPJ>11222333000181</CNPJ><xLgr>RUA DAS FLORES</xLgr><nro>7</nro><xBairro>"
           "CENTRO</xBairro><cMun>3550308</cMun><xMun>CIDADE</xMun><UF>EX</UF></entrega>"}}},
        {"entrega digito", 278,
         {{"</emit>",
           "</emit><entrega><CNPJ>11222333000181</CNPJ><xLgr>RUA DAS FLORES</xLgr><nro>7</nro><xBairro>"
           "CENTRO</xBairro><cMun>3550301</cMun><xMun>CIDADE</xMun><UF>SP</UF></entrega>"}}},
        {"entrega outra UF", 279,
         {{"</emit>",
           "</emit><entrega><CNPJ>11222333000181</CNPJ><xLgr>RUA DAS FLORES</xLgr><nro>7</nro><xBairro>"
           "CENTRO</xBairro><cMun>4106902</cMun><xMun>CIDADE</xMun><UF>SP</UF></entrega>"}}},
        {"transportador CNPJ", 542,
         {{"<transp><modFrete>9</modFrete></transp>",
           "<transp><modFrete>9</modFrete><transporta><CNPJ>11222333000182</CNPJ></transporta></transp>"}}},
        {"transportador CPF", 543,
         {{"<transp><modFrete>9</modFrete></transp>",
           "<transp><modFrete>9</modFrete><transporta><CPF>12345678900</CPF></transporta></transp>"}}},
        {"transportador sem UF", 559,
         {{"<transp><modFrete>9</modFrete></transp>",
           "<transp><modFrete>9</modFrete><transporta><xNome>TRANSPORTES</xNome><IE>110042490114</IE>"
           "</transporta></transp>"}}},
        {"transportador IE", 544,
         {{"<transp><modFrete>9</modFrete></transp>",
           "<transp><modFrete>9</modFrete><transporta><xNome>TRANSPORTES</xNome><IE>110042490115</IE><UF>"
           "SP</UF></transporta></transp>"}}},
        {"som", 0, {}},
    };
    // The table starts at 400, so its notes are 401 onwards. Two refusal texts are compared in
    // full; the rest are checked by code only.
    const QHash<QString, QString> motivos = julgar(forjas, 400);
    // The table's text ends in a blank, which the answer's reader trims.
    EXPECT_EQ(motivos.value("cNF crescente"), QStringLiteral("Rejeição: Código numérico em formato inválido"));
    EXPECT_EQ(motivos.value("producao na homologacao"),
              QStringLiteral("Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da "
                             "NF-e difere do ambiente do Web Service)"));

    // Production is served at its own root: the sound homologation note, sent there as it was
    // sent to homologation, is refused too.
    const QStringList corpos = sim->recorded(QStringLiteral("-autorizacao.xml"));
    ASSERT_FALSE(corpos.isEmpty());
    const QString envelope = lerTexto(corpos.last());
    ASSERT_TRUE(envelope.contains(QStringLiteral("<tpAmb>2</tpAmb>")));
    const QString resposta =
        host.SSL().Enviar(envelope, sim->url(QStringLiteral("/SP/producao/NFeAutorizacao4")), QString());
    EXPECT_TRUE(resposta.contains(QStringLiteral("<cStat>252</cStat>"))) << resposta.toStdString();
    // The headers record the path each request reached. The last must be the production path just
    // used, and the first the homologation path of the table's first case.
    const QStringList cabecalhos = sim->recorded(QStringLiteral(".headers"));
    ASSERT_FALSE(cabecalhos.isEmpty());
    EXPECT_TRUE(lerTexto(cabecalhos.last()).contains("\"/SP/producao/NFeAutorizacao4\""))
        << lerTexto(cabecalhos.last()).toStdString();
    EXPECT_TRUE(lerTexto(cabecalhos.first()).contains("\"/SP/homologacao/NFeAutorizacao4\""));
}

TEST_F(WsSimuladorRegrasTest, AnNfceIsJudgedByEveryRuleOfTheNfceTable)
{
    // NFC-e rules: each row adds or changes the fields its name gives. The two delivery refusals
    // both set indPres 4 and differ in the <entrega> element. The kept last row adds the delivery,
    // a transporter and modFrete 0 together.
    const std::vector<Forja> forjas = {
        {"emitida ha dez minutos", 704, {}, -600, kCNF},
        {"data de saida", 705,
         {{"<tpNF>", "<dhSaiEnt>{DH}</dhSaiEnt><tpNF>"}}},
        {"entrada", 706,
         {{"<tpNF>1</tpNF>", "<tpNF>0</tpNF>"}}},
        {"interestadual", 707,
         {{"<idDest>1</idDest>", "<idDest>2</idDest>"}}},
        {"DANFE retrato", 709,
         {{"<tpImp>4</tpImp>", "<tpImp>1</tpImp>"}}},
        {"offline de SP", 712,
         {{"<tpEmis>1</tpEmis>", "<tpEmis>9</tpEmis>"},
          {"<verProc>Corvane 1.0</verProc>",
           "<verProc>Corvane 1.0</verProc><dhCont>{DH}</dhCont><xJust>"
           "FALHA NA CONEXAO COM A INTERNET</xJust>"}}, 0, kCNF, true},
        {"complementar", 715,
         {{"<finNFe>1</finNFe>", "<finNFe>2</finNFe>"}}},
        {"nao consumidor final", 716,
         {{"<indFinal>1</indFinal>", "<indFinal>0</indFinal>"}}},
        {"nao presencial", 717,
         {{"<indPres>1</indPres>", "<indPres>2</indPres>"}}},
        {"referencia", 708,
         {{"<verProc>Corvane 1.0</verProc>",
           "<verProc>Corvane 1.0</verProc><NFref><refNFe>35240111222333000181650010000001231123456783</refN"
           "Fe></NFref>"}}},
        {"IEST", 718,
         {{"<IE>110042490114</IE>", "<IE>110042490114</IE><IEST>110042490114</IEST>"}}},
        {"entrega sem endereco", 787,
         {{"<indPres>1</indPres>", "<indPres>4</indPres>"}}},
        {"destinatario contribuinte", 789,
         {{"</emit>",
           "</emit><dest><CNPJ>11222333000181</CNPJ><indIEDest>1</indIEDest><IE>110042490114</IE></dest>"}}},
        {"destinatario com IE", 729,
         {{"</emit>",
           "</emit><dest><CNPJ>11222333000181</CNPJ><indIEDest>9</indIEDest><IE>110042490114</IE></dest>"}}},
        {"destinatario com ISUF", 730,
         {{"</emit>",
           "</emit><dest><CPF>52998224725</CPF><indIEDest>9</indIEDest><ISUF>123456789</ISUF></dest>"}}},
        {"frete", 753,
         {{"<transp><modFrete>9</modFrete></transp>", "<transp><modFrete>0</modFrete></transp>"}}},
        {"transportador", 754,
         {{"<transp><modFrete>9</modFrete></transp>",
           "<transp><modFrete>9</modFrete><transporta><xNome>TRANSPORTES</xNome></transporta></transp>"}}},
        {"entrega sem transportador", 786,
         {{"<indPres>1</indPres>", "<indPres>4</indPres>"},
          {"</emit>",
           "</emit><entrega><CNPJ>11222333000181</CNPJ><xLgr>RUA DAS FLORES</xLgr><nro>7</nro><xBairro>"
           "CENTRO</xBairro><cMun>3550308</cMun><xMun>CIDADE</xMun><UF>SP</UF></entrega>"}}},
        {"retencao no transporte", 755,
         {{"<transp><modFrete>9</modFrete></transp>",
           "<transp><modFrete>9</modFrete><retTransp><vServ>10.00</vServ><vBCRet>10.00</vBCRet><pICMSRet>"
           "12.0000</pICMSRet><vICMSRet>1.20</vICMSRet><CFOP>5352</CFOP><cMunFG>3550308</cMunFG>"
           "</retTransp></transp>"}}},
        {"veiculo", 756,
         {{"<transp><modFrete>9</modFrete></transp>",
           "<transp><modFrete>9</modFrete><veicTransp><placa>ABC1234</placa><UF>SP</UF></veicTransp>"
           "</transp>"}}},
        {"reboque", 757,
         {{"<transp><modFrete>9</modFrete></transp>",
           "<transp><modFrete>9</modFrete><reboque><placa>ABC1234</placa><UF>SP</UF></reboque></transp>"}}},
        {"vagao", 758,
         {{"<transp><modFrete>9</modFrete></transp>",
           "<transp><modFrete>9</modFrete><vagao>VAGAO 1</vagao></transp>"}}},
        {"balsa", 759,
         {{"<transp><modFrete>9</modFrete></transp>",
           "<transp><modFrete>9</modFrete><balsa>BALSA 1</balsa></transp>"}}},
        {"cobranca", 760,
         {{"</transp>",
           "</transp><cobr><fat><nFat>1</nFat><vOrig>10.00</vOrig><vLiq>10.00</vLiq></fat></cobr>"}}},
        {"compra", 762,
         {{"</pag>", "</pag><compra><xPed>PEDIDO 1</xPed></compra>"}}},
        {"cana", 763,
         {{"</pag>",
           "</pag><cana><safra>2024</safra><ref>01/2024</ref><forDia dia=\"1\"><qtde>1.0000000000</qtde>"
           "</forDia><qTotMes>1.0000000000</qTotMes><qTotAnt>0.0000000000</qTotAnt><qTotGer>"
           "1.0000000000</qTotGer><vFor>1.00</vFor><vTotDed>0.00</vTotDed><vLiqFor>1.00</vLiqFor></cana>"}}},
        {"autXML CPF", 325,
         {{"</emit>", "</emit><autXML><CPF>12345678900</CPF></autXML>"}}},
        {"autXML CNPJ", 323,
         {{"</emit>", "</emit><autXML><CNPJ>11222333000182</CNPJ></autXML>"}}},
        {"entrega com transportador", 0,
         {{"<indPres>1</indPres>", "<indPres>4</indPres>"},
          {"</emit>",
           "</emit><entrega><CNPJ>11222333000181</CNPJ><xLgr>RUA DAS FLORES</xLgr><nro>7</nro><xBairro>"
           "CENTRO</xBairro><cMun>3550308</cMun><xMun>CIDADE</xMun><UF>SP</UF></entrega>"},
          {"<transp><modFrete>9</modFrete></transp>",
           "<transp><modFrete>0</modFrete><transporta><CNPJ>11222333000181</CNPJ><xNome>TRANSPORTES</xNome>"
           "</transporta></transp>"}}},
    };
    // Notes 501 onwards; two refusal texts are compared word for word.
    const QHash<QString, QString> motivos = julgar(forjas, 500);
    EXPECT_EQ(motivos.value("complementar"), QStringLiteral("Rejeição: Rejeição: NFC-e com finalidade inválida"));
    EXPECT_EQ(motivos.value("interestadual"), QStringLiteral("NFC-e para operação interestadual ou com o exterior"));
}

TEST_F(WsSimuladorRegrasTest, EachItemIsJudgedByEveryRuleOfTheItemTable)
{
    // Item rules. Where a tax value appears in both the item and the totals, the row changes both,
    // so only the rule under test is broken. The GTIN rows fill cEAN and cEANTrib separately or
    // together. The last four rows are kept cases.
    const std::vector<Forja> forjas = {
        {"NCM incompleto", 777,
         {{"<NCM>19059090</NCM>", "<NCM>19</NCM>"}}},
        {"CFOP interestadual", 725,
         {{"<CFOP>5102</CFOP>", "<CFOP>6102</CFOP>"}}},
        {"CFOP de entrada", 725,
         {{"<CFOP>5102</CFOP>", "<CFOP>1102</CFOP>"}}},
        {"indTot 0", 774,
         {{"<indTot>1</indTot>", "<indTot>0</indTot>"}}},
        {"veiculo novo", 736,
         {{"</indTot></prod>",
           "</indTot><veicProd><tpOp>1</tpOp><chassi>9BWZZZ377VT004251</chassi><cCor>0001</cCor><xCor>"
           "BRANCO</xCor><pot>100</pot><cilin>1000</cilin><pesoL>1000.0000</pesoL><pesoB>1000.0000</pesoB>"
           "<nSerie>123456789</nSerie><tpComb>02</tpComb><nMotor>123</nMotor><CMT>1000.0000</CMT><dist>"
           "2500</dist><anoMod>2024</anoMod><anoFab>2024</anoFab><tpPint>M</tpPint><tpVeic>06</tpVeic>"
           "<espVeic>1</espVeic><VIN>R</VIN><condVeic>1</condVeic><cMod>123456</cMod><cCorDENATRAN>"
           "01</cCorDENATRAN><lota>5</lota><tpRest>0</tpRest></veicProd></prod>"}}},
        {"medicamento", 737,
         {{"</indTot></prod>",
           "</indTot><med><cProdANVISA>1234567890123</cProdANVISA><vPMC>10.00</vPMC></med></prod>"}}},
        {"arma", 738,
         {{"</indTot></prod>",
           "</indTot><arma><tpArma>0</tpArma><nSerie>123</nSerie><nCano>123</nCano><descr>REVOLVER</descr>"
           "</arma></prod>"}}},
        {"RECOPI", 348,
         {{"</indTot></prod>", "</indTot><nRECOPI>12345678901234567890</nRECOPI></prod>"}}},
        {"CST 50", 766,
         {{"<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>",
           "<ICMS40><orig>0</orig><CST>50</CST></ICMS40>"}}},
        {"CST 51", 740,
         {{"<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>",
           "<ICMS51><orig>0</orig><CST>51</CST></ICMS51>"}}},
        {"partilha", 741,
         {{"<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>",
           "<ICMSPart><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
           "<vICMS>0.00</vICMS><modBCST>4</modBCST><vBCST>0.00</vBCST><pICMSST>0.0000</pICMSST><vICMSST>"
           "0.00</vICMSST><pBCOp>100.0000</pBCOp><UFST>RJ</UFST></ICMSPart>"}}},
        {"IPI", 742,
         {{"</ICMS>", "</ICMS><IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>"}}},
        {"II", 743,
         {{"</ICMS>",
           "</ICMS><II><vBC>10.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>"}}},
        {"PIS-ST", 746,
         {{"</ICMS>", "</ICMS><PISST><vBC>10.00</vBC><pPIS>1.6500</pPIS><vPIS>0.17</vPIS></PISST>"}}},
        {"COFINS-ST", 749,
         {{"</ICMS>",
           "</ICMS><COFINSST><vBC>10.00</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>0.76</vCOFINS></COFINSST>"}}},
        {"ICMS diferente de BC x aliquota", 528,
         {{"<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>",
           "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.0000</pICMS>"
           "<vICMS>1.00</vICMS></ICMS00>"},
          {"<vBC>0.00</vBC><vICMS>0.00</vICMS>", "<vBC>10.00</vBC><vICMS>1.00</vICMS>"}}},
        {"desoneracao SUFRAMA sem ISUF", 625,
         {{"<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>",
           "<ICMS40><orig>0</orig><CST>40</CST><vICMSDeson>1.00</vICMSDeson><motDesICMS>7</motDesICMS>"
           "</ICMS40>"},
          {"<vICMSDeson>0.00</vICMSDeson>", "<vICMSDeson>1.00</vICMSDeson>"}}},
        {"ISSQN sem IM", 530,
         {{"<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>",
           "<ISSQN><vBC>10.00</vBC><vAliq>2.0000</vAliq><vISSQN>0.20</vISSQN><cMunFG>3550308</cMunFG>"
           "<cListServ>01.01</cListServ><indISS>1</indISS><indIncentivo>2</indIncentivo></ISSQN>"}}},
        {"ISSQN municipio", 287,
         {{"<IE>110042490114</IE>", "<IE>110042490114</IE><IM>12345</IM>"},
          {"<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>",
           "<ISSQN><vBC>10.00</vBC><vAliq>2.0000</vAliq><vISSQN>0.20</vISSQN><cMunFG>3550301</cMunFG>"
           "<cListServ>01.01</cListServ><indISS>1</indISS><indIncentivo>2</indIncentivo></ISSQN>"}}},
        {"GTIN digito", 611,
         {{"<cEAN>SEM GTIN</cEAN>", "<cEAN>7891000315508</cEAN>"},
          {"<cEANTrib>SEM GTIN</cEANTrib>", "<cEANTrib>7891000315507</cEANTrib>"}}},
        {"GTIN prefixo", 882,
         {{"<cEAN>SEM GTIN</cEAN>", "<cEAN>2000000000015</cEAN>"},
          {"<cEANTrib>SEM GTIN</cEANTrib>", "<cEANTrib>7891000315507</cEANTrib>"}}},
        {"GTIN sem o tributavel", 885,
         {{"<cEAN>SEM GTIN</cEAN>", "<cEAN>7891000315507</cEAN>"}}},
        {"GTIN tributavel digito", 612,
         {{"<cEAN>SEM GTIN</cEAN>", "<cEAN>7891000315507</cEAN>"},
          {"<cEANTrib>SEM GTIN</cEANTrib>", "<cEANTrib>7891000315508</cEANTrib>"}}},
        {"GTIN tributavel prefixo", 884,
         {{"<cEAN>SEM GTIN</cEAN>", "<cEAN>7891000315507</cEAN>"},
          {"<cEANTrib>SEM GTIN</cEANTrib>", "<cEANTrib>2000000000015</cEANTrib>"}}},
        {"GTIN tributavel sem o GTIN", 886,
         {{"<cEANTrib>SEM GTIN</cEANTrib>", "<cEANTrib>7891000315507</cEANTrib>"}}},
        {"GTIN vazio", 889,
         {{"<cEAN>SEM GTIN</cEAN>", "<cEAN></cEAN>"}}},
        {"escala nao relevante", 879,
         {{"<NCM>19059090</NCM>", "<NCM>19059090</NCM><CEST>1700100</CEST><indEscala>N</indEscala>"}}},
        {"CNPJ do fabricante", 489,
         {{"<NCM>19059090</NCM>",
           "<NCM>19059090</NCM><CEST>1700100</CEST><indEscala>N</indEscala><CNPJFab>"
           "11222333000182</CNPJFab>"}}},
        {"GLP em unidade", 854,
         {{"</indTot></prod>",
           "</indTot><comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>100.0000</pGLP><pGNn>"
           "0.0000</pGNn><pGNi>0.0000</pGNi><vPart>100.00</vPart><UFCons>SP</UFCons></comb></prod>"}}},
        {"fabricacao futura", 877,
         {{"</indTot></prod>",
           "</indTot><rastro><nLote>L1</nLote><qLote>1.000</qLote><dFab>2099-01-01</dFab><dVal>"
           "2099-12-31</dVal></rastro></prod>"}}},
        {"validade antes da fabricacao", 870,
         {{"</indTot></prod>",
           "</indTot><rastro><nLote>L1</nLote><qLote>1.000</qLote><dFab>2024-02-01</dFab><dVal>"
           "2024-01-01</dVal></rastro></prod>"}}},
        {"percentual GLP em gasolina", 461,
         {{"</indTot></prod>",
           "</indTot><comb><cProdANP>320102001</cProdANP><descANP>GASOLINA COMUM</descANP><pGLP>"
           "10.0000</pGLP><pGNn>0.0000</pGNn><pGNi>0.0000</pGNi><UFCons>SP</UFCons></comb></prod>"}}},
        {"GLP 99 por cento", 855,
         {{"<uTrib>UN</uTrib>", "<uTrib>KG</uTrib>"},
          {"</indTot></prod>",
           "</indTot><comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>60.0000</pGLP><pGNn>"
           "30.0000</pGNn><pGNi>9.0000</pGNi><vPart>100.00</vPart><UFCons>SP</UFCons></comb></prod>"}}},
        {"CFOP 5405", 0,
         {{"<CFOP>5102</CFOP>", "<CFOP>5405</CFOP>"}}},
        {"GTIN valido", 0,
         {{"<cEAN>SEM GTIN</cEAN>", "<cEAN>7891000315507</cEAN>"},
          {"<cEANTrib>SEM GTIN</cEANTrib>", "<cEANTrib>7891000315507</cEANTrib>"}}},
        {"ICMS certo", 0,
         {{"<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>",
           "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.0000</pICMS>"
           "<vICMS>1.80</vICMS></ICMS00>"},
          {"<vBC>0.00</vBC><vICMS>0.00</vICMS>", "<vBC>10.00</vBC><vICMS>1.80</vICMS>"}}},
        {"GLP 100 por cento", 0,
         {{"<uTrib>UN</uTrib>", "<uTrib>KG</uTrib>"},
          {"</indTot></prod>",
           "</indTot><comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>60.0000</pGLP><pGNn>"
           "30.0000</pGNn><pGNi>10.0000</pGNi><vPart>100.00</vPart><UFCons>SP</UFCons></comb></prod>"}}},
    };
    // Notes 601 onwards; the CFOP refusal's text must name item 1.
    const QHash<QString, QString> motivos = julgar(forjas, 600);
    EXPECT_EQ(motivos.value("CFOP interestadual"), QStringLiteral("Rejeição: NFC-e com CFOP inválido [nItem: 1]"));
}

TEST_F(WsSimuladorRegrasTest, TotalsAndPaymentsAreJudgedAgainstTheItems)
{
    // Total rules: most rows raise one total by 1.00 over the items' sum. The vNF row lowers the
    // total and the payment together, so the payment rules are not what refuses it. The final row
    // adds approximate taxes to an item and to the total and is a kept case.
    const std::vector<Forja> forjas = {
        {"total vBC", 531,
         {{"<vBC>0.00</vBC><vICMS>", "<vBC>1.00</vBC><vICMS>"}}},
        {"total vICMS", 532,
         {{"<vICMS>0.00</vICMS>", "<vICMS>1.00</vICMS>"}}},
        {"total vICMSDeson", 795,
         {{"<vICMSDeson>0.00</vICMSDeson>", "<vICMSDeson>1.00</vICMSDeson>"}}},
        {"total vBCST", 533,
         {{"<vBCST>0.00</vBCST>", "<vBCST>1.00</vBCST>"}}},
        {"total vST", 534,
         {{"<vST>0.00</vST>", "<vST>1.00</vST>"}}},
        {"total vProd", 564,
         {{"<vProd>10.00</vProd><vFrete>", "<vProd>11.00</vProd><vFrete>"}}},
        {"total vFrete", 535,
         {{"<vFrete>0.00</vFrete>", "<vFrete>1.00</vFrete>"}}},
        {"total vSeg", 536,
         {{"<vSeg>0.00</vSeg>", "<vSeg>1.00</vSeg>"}}},
        {"total vDesc", 537,
         {{"<vDesc>0.00</vDesc>", "<vDesc>1.00</vDesc>"}}},
        {"total vII", 601,
         {{"<vII>0.00</vII>", "<vII>1.00</vII>"}}},
        {"total vIPI", 538,
         {{"<vIPI>0.00</vIPI>", "<vIPI>1.00</vIPI>"}}},
        {"total vPIS", 602,
         {{"<vPIS>0.00</vPIS>", "<vPIS>1.00</vPIS>"}}},
        {"total vCOFINS", 603,
         {{"<vCOFINS>0.00</vCOFINS>", "<vCOFINS>1.00</vCOFINS>"}}},
        {"total vOutro", 604,
         {{"<vOutro>0.00</vOutro>", "<vOutro>1.00</vOutro>"}}},
        {"total vFCP", 861,
         {{"<vFCP>0.00</vFCP>", "<vFCP>1.00</vFCP>"}}},
        {"total vNF", 610,
         {{"<vNF>10.00</vNF>", "<vNF>9.00</vNF>"},
          {"<vPag>10.00</vPag>", "<vPag>9.00</vPag>"}}},
        {"total vTotTrib", 685,
         {{"<vNF>10.00</vNF>", "<vNF>10.00</vNF><vTotTrib>1.00</vTotTrib>"}}},
        {"sem pagamento", 899,
         {{"<tPag>01</tPag>", "<tPag>90</tPag>"}}},
        {"pagamento menor", 865,
         {{"<vPag>10.00</vPag>", "<vPag>9.00</vPag>"}}},
        {"pagamento maior sem troco", 866,
         {{"<vPag>10.00</vPag>", "<vPag>12.00</vPag>"}}},
        {"troco errado", 869,
         {{"<vPag>10.00</vPag></detPag>", "<vPag>12.00</vPag></detPag><vTroco>1.00</vTroco>"}}},
        {"tributos aproximados", 0,
         {{"</ICMS>", "</ICMS>"},
          {"<imposto>", "<imposto><vTotTrib>1.00</vTotTrib>"},
          {"<vNF>10.00</vNF>", "<vNF>10.00</vNF><vTotTrib>1.00</vTotTrib>"}}},
    };
    // Notes 701 onwards; the vTotTrib refusal's text is compared in full.
    const QHash<QString, QString> motivos = julgar(forjas, 700);
    EXPECT_EQ(motivos.value("total vTotTrib"),
              QStringLiteral("Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens"));
}

// ---------------------------------------------------------------------------------------------
// What the sender controls is never taken on its word: the address it used, the certificates it
// signs and connects with, the fields of its events and voidings. Each forged request below is
// schema-valid (each recorded message is checked with its XSD) and signed, and is refused with
// the authority's code and text; the shop's own requests of the same kinds are still accepted.
namespace {

// Namespace of every data message built below.
constexpr auto kNS = "http://www.portalfiscal.inf.br/nfe";
const QString kCnpjLoja = QStringLiteral("12345678000195");  // shop A, the fixture's certificate
const QString kCnpjOutra = QStringLiteral("11222333000181"); // shop B, san.pfx

// The data message inside the SOAP 1.2 envelope of a service.
QString envelopeDe(const QString &wsdl, const QString &dados)
{
    // The SOAP 1.2 envelope puts the data inside nfeDadosMsg, whose namespace is the service's
    // WSDL name. Nothing is escaped, so `dados` must already be XML.
    return QStringLiteral("<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
                          "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/%1\">%2</nfeDadosMsg>"
                          "</soap12:Body></soap12:Envelope>")
        .arg(wsdl, dados);
}

QString semDeclaracao(QString xml)
{
    // Removes a leading XML declaration and the whitespace around it, so a signed document can be
    // nested in a batch or event list. Text with no declaration comes back unchanged.
    return xml.remove(QRegularExpression(QStringLiteral("^\\s*<\\?xml[^>]*\\?>\\s*")));
}

// The last status of an answer (an event's or the service's) with its text.
QPair<int, QString> situacao(const QString &resposta)
{
    // Takes the last cStat and the last xMotivo, because an answer that carries an event's or a
    // document's result puts it after the service's own. An answer with neither gives 0 and an
    // empty text.
    const auto ultimo = [&resposta](const char *tag) {
        QRegularExpressionMatchIterator it =
            QRegularExpression(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(tag))).globalMatch(resposta);
        QString valor;
        while (it.hasNext())
            valor = it.next().captured(1);
        return valor;
    };
    return {ultimo("cStat").toInt(), ultimo("xMotivo")};
}

// The current time without milliseconds, written with its UTC offset, for dhEvento.
QString agoraComFuso()
{
    QDateTime agora = QDateTime::currentDateTime();
    agora.setTime(QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
    return agora.toOffsetFromUtc(agora.offsetFromUtc()).toString(Qt::ISODate);
}

// Fields of an event request. The defaults are a 110111 event by the shop for state code 35 in
// homologation with sequence 1, so each case sets only what it forges.
struct Evento
{
    QString tipo = QStringLiteral("110111");
    QString chave;
    QString autor = kCnpjLoja;
    QString orgao = QStringLiteral("35");
    QString ambiente = QStringLiteral("2");
    QString id; // empty: the one its fields make
    QString nProt;
    int seq = 1;
    QString chaveSubstituta; // the note that replaces the cancelled one (110112)
};

QString eventoDe(const Evento &e)
{
    const QString sequencia = QString::number(e.seq).rightJustified(2, u'0');
    // The Id is "ID" + type + key + two-digit sequence unless one is forced; sequence 1 ends it in
    // 01. The detail depends on the type: 110112 names the replacing key, 110110 carries the
    // correction texts, and any other type is the cancellation with its protocol.
    const QString id = e.id.isEmpty() ? QStringLiteral("ID") + e.tipo + e.chave + sequencia : e.id;
    const QString detalhe =
        e.tipo == QLatin1String("110112")
            ? QStringLiteral("<descEvento>Cancelamento por substituicao</descEvento><cOrgaoAutor>35</cOrgaoAutor>"
                             "<tpAutor>1</tpAutor><verAplic>Corvane 1.0</verAplic><nProt>%1</nProt><xJust>Venda "
                             "emitida de novo em outra nota</xJust><chNFeRef>%2</chNFeRef>")
                  .arg(e.nProt, e.chaveSubstituta)
        : e.tipo == QLatin1String("110110")
            ? QStringLiteral("<descEvento>Carta de Correcao</descEvento><xCorrecao>Endereco do consumidor corrigido"
                             "</xCorrecao><xCondUso>A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. "
                             "7o do Convenio S/N, de 15 de dezembro de 1970 e pode ser utilizada para regularizacao "
                             "de erro ocorrido na emissao de documento fiscal, desde que o erro nao esteja "
                             "relacionado com: I - as variaveis que determinam o valor do imposto tais como: base "
                             "de calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da "
                             "prestacao; II - a correcao de dados cadastrais que implique mudanca do remetente ou "
                             "do destinatario; III - a data de emissao ou de saida.</xCondUso>")
            : QStringLiteral("<descEvento>Cancelamento</descEvento><nProt>%1</nProt><xJust>Venda cancelada a "
                             "pedido do cliente</xJust>")
                  .arg(e.nProt);
    // The first arg call fills %1 to %8. Each later arg fills the lowest placeholder still
    // present, so e.seq lands in %9 and the detail in %10.
    return QStringLiteral("<evento xmlns=\"%1\" versao=\"1.00\"><infEvento Id=\"%2\"><cOrgao>%3</cOrgao><tpAmb>%4"
                          "</tpAmb><CNPJ>%5</CNPJ><chNFe>%6</chNFe><dhEvento>%7</dhEvento><tpEvento>%8</tpEvento>"
                          "<nSeqEvento>%9</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">%10"
                          "</detEvento></infEvento></evento>")
        .arg(QLatin1String(kNS), id, e.orgao, e.ambiente, e.autor, e.chave, agoraComFuso(), e.tipo)
        .arg(e.seq)
        .arg(detalhe);
}

// A voiding request. By default it has the shop's CNPJ in homologation, the current year's last
// two digits, numbers 900 to 905 and state code 35.
struct Inutilizacao
{
    QString cnpj = kCnpjLoja;
    QString ambiente = QStringLiteral("2");
    int ano = QDate::currentDate().year() % 100;
    int inicio = 900;
    int fim = 905;
    QString id; // empty: the one its fields make
    QString cUF = QStringLiteral("35");
};

// "ID" + state + year + CNPJ + model + series + first and last number.
QString idInutilizacao(int ano, const QString &cnpj, int inicio, int fim, const QString &cUF = QStringLiteral("35"))
{
    // Numbers are zero-padded: year 5 gives 05 and number 900 gives 000000900. For example, the
    // defaults give "ID35" + year + CNPJ + "65001" + "000000900" + "000000905".
    return QStringLiteral("ID") + cUF + QString::number(ano).rightJustified(2, u'0') + cnpj + QStringLiteral("65001")
        + QString::number(inicio).rightJustified(9, u'0') + QString::number(fim).rightJustified(9, u'0');
}

QString inutilizacaoDe(const Inutilizacao &i)
{
    const QString id = i.id.isEmpty() ? idInutilizacao(i.ano, i.cnpj, i.inicio, i.fim, i.cUF) : i.id;
    // As in eventoDe, each arg fills the lowest remaining placeholder. The year is written with
    // two zero-padded digits, matching the Id built from the same fields.
    return QStringLiteral("<inutNFe xmlns=\"%1\" versao=\"4.00\"><infInut Id=\"%2\"><tpAmb>%3</tpAmb><xServ>INUTILIZAR"
                          "</xServ><cUF>%4</cUF><ano>%5</ano><CNPJ>%6</CNPJ><mod>65</mod><serie>1</serie><nNFIni>%7"
                          "</nNFIni><nNFFin>%8</nNFFin><xJust>Numeracao pulada por falha do sistema</xJust></infInut>"
                          "</inutNFe>")
        .arg(QLatin1String(kNS), id, i.ambiente, i.cUF)
        .arg(i.ano, 2, 10, QChar(u'0'))
        .arg(i.cnpj)
        .arg(i.inicio)
        .arg(i.fim);
}

} // namespace

// Adds a second host, outraLoja, wired to the same simulator but signing and connecting with
// san.pfx, so requests can come from shop B.
class WsSimuladorPedidosForjadosTest : public WsSimuladorTest
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because it starts the simulator that the second host is
        // then connected to.
        WsSimuladorTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(ligarAoSimulador(*sim, outraLoja));
        outraLoja.SSL().SetArquivoPFX(ssltest::arquivo("san.pfx"));
        outraLoja.SSL().SetTimeOut(kEsperaResposta);
    }

    // The answer of the simulator to a message sent by `quem` at `caminho` (the transport hands
    // over its bytes one per character: UTF-8 here); a transport failure (an address not served)
    // answers its message.
    QString enviar(HostTeste &quem, const QString &caminho, const QString &wsdl, const QString &dados)
    {
        try {
            // toLatin1 recovers the bytes that the transport handed over one per character, and
            // fromUtf8 decodes them, so accented refusal texts compare equal to the expected
            // literals.
            return QString::fromUtf8(quem.SSL().Enviar(envelopeDe(wsdl, dados), sim->url(caminho), QString()).toLatin1());
        } catch (const EFiscalDFeException &e) {
            return e.message();
        }
    }

    // A certificate of the shop's CA that names no CNPJ at all, as a PKCS#12 with the fixture's
    // password.
    QString certificadoSemCnpj()
    {
        const QString d = host.pasta();
        const auto openssl = [&d](const QStringList &args) {
            QByteArray out;
            EXPECT_EQ(ssltest::executar(d, QStringLiteral("openssl"), args, &out), 0) << out.toStdString();
        };
        // Three openssl runs in the host's folder. The first makes a new RSA key and a request
        // whose subject holds only country and common name. The second issues a certificate from
        // the shop's CA, valid thirty days. The third exports a PKCS#12. Each run must exit with
        // 0, and its output is printed on failure.
        openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "semcnpj.key", "-out", "semcnpj.csr", "-subj",
                 "/C=BR/CN=LOJA SEM DOCUMENTO"});
        openssl({"x509", "-req", "-in", "semcnpj.csr", "-CA", ssltest::arquivo("ca.pem"), "-CAkey",
                 ssltest::arquivo("ca.key"), "-set_serial", "0x7A7A", "-days", "30", "-out", "semcnpj.pem"});
        openssl({"pkcs12", "-export", "-in", "semcnpj.pem", "-inkey", "semcnpj.key", "-passout", "pass:1234", "-out",
                 "semcnpj.pfx"});
        return d + QStringLiteral("/semcnpj.pfx");
    }

    HostTeste outraLoja;
};

TEST_F(WsSimuladorPedidosForjadosTest, AddressStateAndEnvironmentComeFromTheTableNotFromTheSender)
{
    TWebServices ws(&host);
    const auto refusal = [&]() {
        try {
            ws.Envia(QStringLiteral("1"), true, false);
        } catch (const EFiscalDFeException &e) {
            return e.message();
        }
        return QString();
    };

    // A production note sent by the till to its homologation address is 252; the same envelope
    // at an address without the environment, or without the state, is at no authority at all.
    host.limparNotas();
    // The note is changed to tpAmb 1 before signing, but Envia still sends it to the homologation
    // address from the services file.
    notaAssinada(801, 0, kCNF, [](QString &t) { t.replace("<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>"); });
    EXPECT_TRUE(refusal().contains(QStringLiteral("Ambiente informado diverge do Ambiente de recebimento")));
    EXPECT_EQ(ws.Enviar().cStat(), 252);
    const QString producao = lerTexto(sim->recorded(QStringLiteral("-autorizacao.xml")).last());
    // The recorded production envelope is replayed to seven paths. Each lacks a state or
    // environment, names an unknown root, or pairs a root with a service it does not serve. Every
    // one must end in 404 and leave the recorded list the same length, so no service received it.
    for (const char *caminho : {"/NFeAutorizacao4", "/SP/NFeAutorizacao4", "/producao/NFeAutorizacao4",
                                "/XX/producao/NFeAutorizacao4", "/AN/producao/NFeAutorizacao4",
                                "/SP/homologacao/NFeDistribuicaoDFe", "/SVRS/homologacao/NFeDistribuicaoDFe"}) {
        SCOPED_TRACE(caminho);
        const int antes = sim->recorded().size();
        QString resposta;
        try {
            resposta = host.SSL().Enviar(producao, sim->url(QLatin1String(caminho)), QString());
        } catch (const EFiscalDFeException &e) {
            resposta = e.message();
        }
        EXPECT_TRUE(resposta.contains(QStringLiteral("(404)"))) << resposta.toStdString();
        EXPECT_EQ(sim->recorded().size(), antes);
    }

    // SVRS does not authorise SP's notes (226); the same note at SP's own address is authorised.
    host.limparNotas();
    QString assinada;
    // `depois` copies the finished signed note with its declaration removed. The note is never
    // sent through the library; the batch is assembled by hand.
    notaAssinada(802, 0, kCNF, {}, [&assinada](QString &t) { assinada = semDeclaracao(t); });
    const QString lote = QStringLiteral("<enviNFe xmlns=\"%1\" versao=\"4.00\"><idLote>1</idLote><indSinc>1</indSinc>"
                                        "%2</enviNFe>")
                             .arg(QLatin1String(kNS), assinada);
    // Sent to SVRS, the sound note is refused with 226, while the recorded message passes the
    // enviNFe schema, so the refusal comes from the state rule. The same batch sent to SP is
    // authorised.
    QString resposta = enviar(host, QStringLiteral("/SVRS/homologacao/NFeAutorizacao4"), QStringLiteral("NFeAutorizacao4"),
                              lote);
    EXPECT_EQ(situacao(resposta),
              qMakePair(226, QStringLiteral("Rejeição: Código da UF do Emitente diverge da UF autorizadora")))
        << resposta.toStdString();
    QByteArray erros;
    EXPECT_EQ(validarSchema(sim->recorded().last(), QStringLiteral("enviNFe_v4.00.xsd"), &erros), 0)
        << erros.toStdString();
    resposta = enviar(host, QStringLiteral("/SP/homologacao/NFeAutorizacao4"), QStringLiteral("NFeAutorizacao4"), lote);
    EXPECT_EQ(situacao(resposta).first, 100) << resposta.toStdString();
}

TEST_F(WsSimuladorPedidosForjadosTest, TheIssuerMustBeTheCnpjTheSigningCertificateNames)
{
    TWebServices ws(&host);
    struct
    {
        const char *nome;
        Retoque antes;
        bool semCnpj;
    } casos[] = {
        {"emitente por CPF", [](QString &t) { t.replace("<emit><CNPJ>12345678000195</CNPJ>", "<emit><CPF>52998224725</CPF>"); },
         false},
        {"certificado sem CNPJ", {}, true},
    };
    // The certificate is made once, before the loop. The first case signs and connects with the
    // shop's chain; the second uses the new certificate.
    const QString semCnpj = certificadoSemCnpj();
    int nNF = 810;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        host.limparNotas();
        // The transport's PFX is set each pass. Assinar and Enviar both use the same TDFeSSL, so
        // this choice decides both the signature and the client certificate.
        host.SSL().SetArquivoPFX(c.semCnpj ? semCnpj : ssltest::arquivo("shop-chain.pfx"));
        NotaTeste &nota = notaAssinada(++nNF, 0, kCNF, c.antes);
        QString msg;
        try {
            ws.Envia(QStringLiteral("1"), true, false);
        } catch (const EFiscalDFeException &e) {
            msg = e.message();
        }
        EXPECT_EQ(ws.Enviar().cStat(), 213) << msg.toStdString();
        EXPECT_TRUE(msg.contains(QStringLiteral("CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital")))
            << msg.toStdString();
        EXPECT_FALSE(nota.Confirmada());
    }
    // Each message the simulator recorded must be a valid batch, so 213 is not a schema refusal.
    for (const QString &p : sim->recorded()) {
        QByteArray erros;
        EXPECT_EQ(validarSchema(p, QStringLiteral("enviNFe_v4.00.xsd"), &erros), 0) << erros.toStdString();
    }
}

TEST_F(WsSimuladorPedidosForjadosTest, EventsAreJudgedByTheirAuthorKeyServiceAndType)
{
    // Shop A's note, authorised.
    TWebServices ws(&host);
    NotaTeste &nota = notaAssinada(820);
    ASSERT_TRUE(ws.Envia(QStringLiteral("1"), true, false)) << ws.Enviar().Msg().toStdString();
    const QString chave = nota.NumID();
    const QString protocolo = nota.NFe().procNFe.nProt;
    Evento certo;
    certo.chave = chave;
    certo.nProt = protocolo;
    // Index 25 is where the nine-digit number starts in the key (2 + 4 + 14 + 2 + 3 digits precede
    // it), so outraChave is this key with number 999.
    const QString outraChave = QString(chave).replace(25, 9, QStringLiteral("000000999"));

    // Copies the sound event and applies one change, so each row differs from `certo` in the field
    // its name gives.
    const auto com = [&certo](const std::function<void(Evento &)> &mudar) {
        Evento e = certo;
        mudar(e);
        return e;
    };
    const struct
    {
        const char *nome;
        HostTeste *assina;
        Evento evento;
        const char *caminho;
        int cStat;
        const char *xMotivo;
    } casos[] = {
        {"B cancela a nota de A com o seu CNPJ", &outraLoja, com([](Evento &e) { e.autor = kCnpjOutra; }),
         "/SP/homologacao", 574, "Rejeição: O autor do evento diverge do emissor da NF-e"},
        {"B cancela a nota de A com o CNPJ de A", &outraLoja, certo, "/SP/homologacao", 213,
         "Rejeição: CNPJ-Base do Autor difere do CNPJ-Base do Certificado Digital"},
        {"evento de producao", &host, com([](Evento &e) { e.ambiente = QStringLiteral("1"); }), "/SP/homologacao", 252,
         "Rejeição: Ambiente informado diverge do Ambiente de recebimento"},
        {"cOrgao de outra UF", &host, com([](Evento &e) { e.orgao = QStringLiteral("41"); }), "/SP/homologacao", 250,
         "Rejeição: UF diverge da UF autorizadora"},
        {"Id de outra chave", &host,
         com([&outraChave](Evento &e) { e.id = QStringLiteral("ID110111") + outraChave + QStringLiteral("01"); }),
         "/SP/homologacao", 572,
         "Rejeição: Erro Atributo ID do evento não corresponde a concatenação dos campos (\"ID\" + tpEvento + chNFe "
         "+ nSeqEvento)"},
        {"nota do PR com cOrgao de SP", &host,
         com([](Evento &e) { e.chave.replace(0, 2, QStringLiteral("41")); }), "/SP/homologacao", 249,
         "Rejeição: UF da Chave de Acesso diverge da UF autorizadora"},
        {"enviado ao servico de outra UF", &host, certo, "/PR/homologacao", 250,
         "Rejeição: UF diverge da UF autorizadora"},
        {"enviado ao SVRS", &host, certo, "/SVRS/homologacao", 250, "Rejeição: UF diverge da UF autorizadora"},
        {"carta de correcao numa NFC-e", &host, com([](Evento &e) { e.tipo = QStringLiteral("110110"); }),
         "/SP/homologacao", 491, "Rejeição: O tpEvento informado inválido"},
        // The shop's own cancellation, after every forged one: registered.
        {"cancelamento de A por A", &host, certo, "/SP/homologacao", 135, "Evento registrado e vinculado a NF-e"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // The event is signed by the row's host and sent with that host's certificate, so shop B's
        // rows present shop B's certificate. Rows run in order, and the shop's own cancellation
        // comes last.
        const QString assinado =
            semDeclaracao(c.assina->SSL().Assinar(eventoDe(c.evento), QStringLiteral("evento"),
                                                  QStringLiteral("infEvento")));
        const QString dados = QStringLiteral("<envEvento xmlns=\"%1\" versao=\"1.00\"><idLote>1</idLote>%2</envEvento>")
                                  .arg(QLatin1String(kNS), assinado);
        const QString resposta = enviar(*c.assina, QLatin1String(c.caminho) + QStringLiteral("/NFeRecepcaoEvento4"),
                                        QStringLiteral("NFeRecepcaoEvento4"), dados);
        const auto [cStat, xMotivo] = situacao(resposta);
        EXPECT_EQ(cStat, c.cStat) << resposta.toStdString();
        EXPECT_EQ(xMotivo, QString::fromUtf8(c.xMotivo));
        QByteArray erros;
        const QString gravado = sim->recorded().last();
        // Every recorded event list must pass envEvento's schema, so each code comes from a rule
        // and not from a malformed request.
        EXPECT_EQ(validarSchema(gravado, QStringLiteral("envEvento_v1.00.xsd"), &erros), 0) << erros.toStdString();
    }
    // The shop's own cancellation reached the note.
    host.limparNotas();
    // The list is cleared, so the query uses only the key. 101 is the status after cancellation,
    // as in the earlier query test.
    EXPECT_TRUE(ws.ConsultaExecutar(chave));
    EXPECT_EQ(ws.ConsultaCStat(), 101);
}

TEST_F(WsSimuladorPedidosForjadosTest, AVoidingIsJudgedByItsIssuerFieldsAndService)
{
    // The current year's last two digits, the value Inutilizacao takes by default, so "ano que
    // vem" is one more.
    const int ano = QDate::currentDate().year() % 100;
    const auto com = [](const std::function<void(Inutilizacao &)> &mudar) {
        Inutilizacao i;
        mudar(i);
        return i;
    };
    // caminho defaults to SP homologation; only the last row sends to production. The "Id de outra
    // faixa" row builds the Id for numbers 1 to 20 while its fields still say 900 to 905.
    const struct
    {
        const char *nome;
        HostTeste *assina;
        Inutilizacao pedido;
        int cStat;
        const char *xMotivo;
        const char *caminho = "/SP/homologacao/NFeInutilizacao4";
    } casos[] = {
        {"B inutiliza os numeros de A", &outraLoja, Inutilizacao(), 213,
         "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"},
        {"Id de outra faixa", &host,
         com([ano](Inutilizacao &i) { i.id = idInutilizacao(ano, kCnpjLoja, 1, 20); }),
         225, "Rejeição: Falha no Schema XML [Id do pedido não corresponde aos seus campos]"},
        {"primeiro numero acima do ultimo", &host, com([](Inutilizacao &i) { std::swap(i.inicio, i.fim); }), 224,
         "Rejeição: A faixa inicial é maior que a faixa final"},
        {"inutilizacao de producao", &host, com([](Inutilizacao &i) { i.ambiente = QStringLiteral("1"); }), 252,
         "Rejeição: Ambiente informado diverge do Ambiente de recebimento"},
        {"numeros do PR inutilizados em SP", &host, com([](Inutilizacao &i) { i.cUF = QStringLiteral("41"); }), 226,
         "Rejeição: Código da UF do Emitente diverge da UF autorizadora"},
        {"ano 19", &host, com([](Inutilizacao &i) { i.ano = 19; }), 454,
         "Rejeição: Ano de inutilização não pode ser anterior ao ano passado"},
        {"ano que vem", &host, com([ano](Inutilizacao &i) { i.ano = ano + 1; }), 453,
         "Rejeição: Ano de inutilização não pode ser superior ao Ano atual"},
        // The shop's own voiding of the same range, after every forged one: voided, once in each
        // environment.
        {"A inutiliza os seus", &host, Inutilizacao(), 102, "Inutilizacao de numero homologado"},
        {"a mesma faixa de novo", &host, Inutilizacao(), 256,
         "Rejeicao: Uma NF-e da faixa ja esta inutilizada na Base de dados da SEFAZ"},
        {"a mesma faixa na producao", &host, com([](Inutilizacao &i) { i.ambiente = QStringLiteral("1"); }), 102,
         "Inutilizacao de numero homologado", "/SP/producao/NFeInutilizacao4"},
    };
    // Each request is signed by the row's host and sent with its certificate. The sound voiding
    // comes after every forged one, followed by its repeat (256) and the same range in production
    // (102).
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString dados = semDeclaracao(
            c.assina->SSL().Assinar(inutilizacaoDe(c.pedido), QStringLiteral("inutNFe"), QStringLiteral("infInut")));
        const QString resposta =
            enviar(*c.assina, QLatin1String(c.caminho), QStringLiteral("NFeInutilizacao4"), dados);
        const auto [cStat, xMotivo] = situacao(resposta);
        EXPECT_EQ(cStat, c.cStat) << resposta.toStdString();
        EXPECT_EQ(xMotivo, QString::fromUtf8(c.xMotivo));
        QByteArray erros;
        EXPECT_EQ(validarSchema(sim->recorded().last(), QStringLiteral("inutNFe_v4.00.xsd"), &erros), 0)
            << erros.toStdString();
    }

    // A number voided is never authorised afterwards (206); the one after the range is.
    TWebServices ws(&host);
    // Number 903 lies in the voided range 900–905 and is refused with 206; 906 is just past the
    // range and is authorised.
    for (const auto &[nNF, cStat] : {std::pair{903, 206}, std::pair{906, 100}}) {
        SCOPED_TRACE(nNF);
        host.limparNotas();
        NotaTeste &nota = notaAssinada(nNF);
        QString msg;
        try {
            ws.Envia(QStringLiteral("1"), true, false);
        } catch (const EFiscalDFeException &e) {
            msg = e.message();
        }
        EXPECT_EQ(ws.Enviar().cStat(), cStat) << msg.toStdString();
        EXPECT_EQ(nota.Confirmada(), cStat == 100);
        if (cStat == 206)
            EXPECT_TRUE(msg.contains(QStringLiteral("Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ")))
                << msg.toStdString();
    }
}

TEST_F(WsSimuladorPedidosForjadosTest, ReceiptDistributionAndCscAnswerOnlyTheClientCertificate)
{
    // Shop A's batch, sent asynchronously: its receipt number is all B would need.
    NotaTeste &nota = notaAssinada(830);
    // With recibo_105 at 0, the first receipt query already answers, so Retorno holds 100 and the
    // receipt number is ready to be replayed by shop B.
    controle({{"recibo_105", 0}});
    TWebServices ws(&host);
    ASSERT_TRUE(ws.Envia(qint64(1), false, false));
    ASSERT_EQ(ws.Retorno().cStat(), 100);
    const QString recibo = ws.Enviar().Recibo();
    ASSERT_FALSE(recibo.isEmpty());
    const QString consulta =
        QStringLiteral("<consReciNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb><nRec>%2</nRec></consReciNFe>")
            .arg(QLatin1String(kNS), recibo);
    const QString distribuicao =
        QStringLiteral("<distDFeInt xmlns=\"%1\" versao=\"1.01\"><tpAmb>2</tpAmb><cUFAutor>35</cUFAutor><CNPJ>%2"
                       "</CNPJ><distNSU><ultNSU>000000000000000</ultNSU></distNSU></distDFeInt>");
    const QString csc = QStringLiteral("<admCscNFCe xmlns=\"%1\" versao=\"1.00\"><tpAmb>2</tpAmb><indOp>1</indOp>"
                                       "<raizCNPJ>%2</raizCNPJ></admCscNFCe>");
    // `quem` chooses the host, and so the certificate, that sends each row. A null schema skips
    // the schema check for the CSC service.
    const struct
    {
        const char *nome;
        HostTeste *quem;
        const char *caminho;
        const char *wsdl;
        QString dados;
        const char *schema;
        int cStat;
        const char *xMotivo;
    } casos[] = {
        {"B consulta o recibo de A", &outraLoja, "/SP/homologacao/NFeRetAutorizacao4", "NFeRetAutorizacao4", consulta,
         "consReciNFe_v4.00.xsd", 223,
         "Rejeição: CNPJ do transmissor do lote difere do CNPJ do transmissor da consulta"},
        {"A consulta o seu recibo", &host, "/SP/homologacao/NFeRetAutorizacao4", "NFeRetAutorizacao4", consulta,
         "consReciNFe_v4.00.xsd", 100, "Autorizado o uso da NF-e"},
        {"A pede os documentos de B", &host, "/AN/homologacao/NFeDistribuicaoDFe", "NFeDistribuicaoDFe",
         distribuicao.arg(QLatin1String(kNS), kCnpjOutra), "distDFeInt_v1.01.xsd", 593,
         "Rejeição: CNPJ-Base consultado difere do CNPJ-Base do Certificado Digital"},
        {"A pede os seus documentos", &host, "/AN/homologacao/NFeDistribuicaoDFe", "NFeDistribuicaoDFe",
         distribuicao.arg(QLatin1String(kNS), kCnpjLoja), "distDFeInt_v1.01.xsd", 138, "Documento localizado"},
        {"A pede o CSC de B", &host, "/SP/homologacao/CscNFCe", "CscNFCe",
         csc.arg(QLatin1String(kNS), kCnpjOutra.left(8)), nullptr, 213,
         "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"},
        {"A pede o seu CSC", &host, "/SP/homologacao/CscNFCe", "CscNFCe", csc.arg(QLatin1String(kNS), kCnpjLoja.left(8)),
         nullptr, 150, "Consulta CSC realizada"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString resposta = enviar(*c.quem, QLatin1String(c.caminho), QLatin1String(c.wsdl), c.dados);
        const auto [cStat, xMotivo] = situacao(resposta);
        EXPECT_EQ(cStat, c.cStat) << resposta.toStdString();
        EXPECT_EQ(xMotivo, QString::fromUtf8(c.xMotivo));
        // For every refusal, the answer must carry nothing of shop A: not the note's key, no
        // docZip documents and no codigoCsc.
        if (c.cStat != 100 && c.cStat != 138 && c.cStat != 150) {
            EXPECT_FALSE(resposta.contains(nota.NumID())) << resposta.toStdString();
            EXPECT_FALSE(resposta.contains(QStringLiteral("<docZip"))) << resposta.toStdString();
            EXPECT_FALSE(resposta.contains(QStringLiteral("<codigoCsc>"))) << resposta.toStdString();
        }
        if (c.schema) {
            QByteArray erros;
            EXPECT_EQ(validarSchema(sim->recorded().last(), QLatin1String(c.schema), &erros), 0) << erros.toStdString();
        }
    }
}

// Every service judges where its request arrived, as authorisation does: the environment it names
// against the root's, the state it names against the states the root serves. Shop A's batch,
// sent asynchronously, is asked for first at the wrong services, and its note is still judged by
// the service that received it; the note is known only in its environment and cancelled once.
// After each forged request, the sound one is still answered.
TEST_F(WsSimuladorPedidosForjadosTest, EveryServiceJudgesTheEnvironmentAndStateOfTheRootItReached)
{
    QString assinada;
    // The signed note is captured in `depois` and sent by hand with indSinc 0, so the answer is
    // 103 with a receipt number.
    NotaTeste &nota = notaAssinada(840, 0, kCNF, {}, [&assinada](QString &t) { assinada = semDeclaracao(t); });
    const QString chave = nota.NumID();
    controle({{"recibo_105", 0}});
    const QString enviada = enviar(host, QStringLiteral("/SP/homologacao/NFeAutorizacao4"),
                                   QStringLiteral("NFeAutorizacao4"),
                                   QStringLiteral("<enviNFe xmlns=\"%1\" versao=\"4.00\"><idLote>1</idLote><indSinc>0"
                                                  "</indSinc>%2</enviNFe>")
                                       .arg(QLatin1String(kNS), assinada));
    ASSERT_EQ(situacao(enviada).first, 103) << enviada.toStdString();
    const QString recibo =
        QRegularExpression(QStringLiteral("<nRec>(\\d+)</nRec>")).match(enviada).captured(1);
    ASSERT_FALSE(recibo.isEmpty());

    // Builders for each service's request, leaving the environment or the state to the row.
    const auto consReci = [&recibo](const char *tpAmb) {
        return QStringLiteral("<consReciNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>%2</tpAmb><nRec>%3</nRec></consReciNFe>")
            .arg(QLatin1String(kNS), QLatin1String(tpAmb), recibo);
    };
    const auto consSit = [&chave](const char *tpAmb) {
        return QStringLiteral("<consSitNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>%2</tpAmb><xServ>CONSULTAR</xServ>"
                              "<chNFe>%3</chNFe></consSitNFe>")
            .arg(QLatin1String(kNS), QLatin1String(tpAmb), chave);
    };
    const auto csc = [](const char *tpAmb) {
        return QStringLiteral("<admCscNFCe xmlns=\"%1\" versao=\"1.00\"><tpAmb>%2</tpAmb><indOp>1</indOp>"
                              "<raizCNPJ>%3</raizCNPJ></admCscNFCe>")
            .arg(QLatin1String(kNS), QLatin1String(tpAmb), kCnpjLoja.left(8));
    };
    const auto dist = [](const char *tpAmb) {
        return QStringLiteral("<distDFeInt xmlns=\"%1\" versao=\"1.01\"><tpAmb>%2</tpAmb><cUFAutor>35</cUFAutor><CNPJ>%3"
                              "</CNPJ><distNSU><ultNSU>000000000000000</ultNSU></distNSU></distDFeInt>")
            .arg(QLatin1String(kNS), QLatin1String(tpAmb), kCnpjLoja);
    };
    const auto cadastro = [](const char *uf) {
        return QStringLiteral("<ConsCad xmlns=\"%1\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>%2</UF><CNPJ>%3"
                              "</CNPJ></infCons></ConsCad>")
            .arg(QLatin1String(kNS), QLatin1String(uf), kCnpjLoja);
    };
    const auto status = [](const char *tpAmb, const char *cUF) {
        return QStringLiteral("<consStatServ xmlns=\"%1\" versao=\"4.00\"><tpAmb>%2</tpAmb><cUF>%3</cUF><xServ>STATUS"
                              "</xServ></consStatServ>")
            .arg(QLatin1String(kNS), QLatin1String(tpAmb), QLatin1String(cUF));
    };
    // Events are signed when their row comes: the protocol they name is known only then.
    QString protocolo;
    // Returns a std::function, so the event is built and signed only when its row is sent. It
    // captures `protocolo` by reference, and the loop fills that from rows answered 100. The
    // substitute key is this note's key with number 999.
    const auto evento = [this, &chave, &protocolo](const std::function<void(Evento &)> &mudar) {
        return std::function<QString()>([this, &chave, &protocolo, mudar] {
            Evento e;
            e.chave = chave;
            e.nProt = protocolo;
            e.chaveSubstituta = QString(chave).replace(25, 9, QStringLiteral("000000999"));
            if (mudar)
                mudar(e);
            return QStringLiteral("<envEvento xmlns=\"%1\" versao=\"1.00\"><idLote>1</idLote>%2</envEvento>")
                .arg(QLatin1String(kNS),
                     semDeclaracao(host.SSL().Assinar(eventoDe(e), QStringLiteral("evento"), QStringLiteral("infEvento"))));
        });
    };
    // Wraps a fixed request in the same std::function type as the events, so every row is sent the
    // same way.
    const auto fixo = [](const QString &dados) { return std::function<QString()>([dados] { return dados; }); };
    const char *const lote = "Rejeição: UF do Recibo diverge da UF autorizadora";
    const char *const ambiente = "Rejeição: Ambiente informado diverge do Ambiente de recebimento";
    const char *const uf = "Rejeição: Código da UF do Emitente diverge da UF autorizadora";
    // Rows depend on those before them: a receipt row answered 100 supplies the protocol, and the
    // sound cancellation must precede the three duplicates. The PR receipt row swaps the receipt's
    // first two digits for 41.
    const struct
    {
        const char *nome;
        const char *caminho;
        const char *wsdl;
        std::function<QString()> dados;
        const char *schema;
        int cStat;
        const char *xMotivo;
    } casos[] = {
        {"recibo pedido na producao", "/SP/producao/NFeRetAutorizacao4", "NFeRetAutorizacao4", fixo(consReci("2")),
         "consReciNFe_v4.00.xsd", 252, ambiente},
        {"recibo pedido a outra UF", "/PR/homologacao/NFeRetAutorizacao4", "NFeRetAutorizacao4", fixo(consReci("2")),
         "consReciNFe_v4.00.xsd", 248, lote},
        {"recibo pedido ao SVRS", "/SVRS/homologacao/NFeRetAutorizacao4", "NFeRetAutorizacao4", fixo(consReci("2")),
         "consReciNFe_v4.00.xsd", 248, lote},
        {"recibo com tpAmb 1 na homologacao", "/SP/homologacao/NFeRetAutorizacao4", "NFeRetAutorizacao4",
         fixo(consReci("1")), "consReciNFe_v4.00.xsd", 252, ambiente},
        {"recibo do PR pedido a SP", "/SP/homologacao/NFeRetAutorizacao4", "NFeRetAutorizacao4",
         fixo(QString(consReci("2")).replace(QStringLiteral("<nRec>") + recibo.left(2),
                                             QStringLiteral("<nRec>41"))),
         "consReciNFe_v4.00.xsd", 248, lote},
        {"recibo com tpAmb 1 na producao", "/SP/producao/NFeRetAutorizacao4", "NFeRetAutorizacao4",
         fixo(consReci("1")), "consReciNFe_v4.00.xsd", 106, "Lote nao localizado"},
        {"A consulta o seu recibo", "/SP/homologacao/NFeRetAutorizacao4", "NFeRetAutorizacao4", fixo(consReci("2")),
         "consReciNFe_v4.00.xsd", 100, "Autorizado o uso da NF-e"},
        {"chave de SP consultada no MT", "/MT/homologacao/NFeConsultaProtocolo4", "NFeConsultaProtocolo4",
         fixo(consSit("2")), "consSitNFe_v4.00.xsd", 226, uf},
        {"consulta com tpAmb 1 na homologacao", "/SP/homologacao/NFeConsultaProtocolo4", "NFeConsultaProtocolo4",
         fixo(consSit("1")), "consSitNFe_v4.00.xsd", 252, ambiente},
        {"consulta com tpAmb 2 na producao", "/SP/producao/NFeConsultaProtocolo4", "NFeConsultaProtocolo4",
         fixo(consSit("2")), "consSitNFe_v4.00.xsd", 252, ambiente},
        {"nota de homologacao consultada na producao", "/SP/producao/NFeConsultaProtocolo4", "NFeConsultaProtocolo4",
         fixo(consSit("1")), "consSitNFe_v4.00.xsd", 217, "Rejeicao: NF-e nao consta na base de dados da SEFAZ"},
        {"A consulta a sua nota", "/SP/homologacao/NFeConsultaProtocolo4", "NFeConsultaProtocolo4", fixo(consSit("2")),
         "consSitNFe_v4.00.xsd", 100, "Autorizado o uso da NF-e"},
        {"status com tpAmb 1 na homologacao", "/SP/homologacao/NFeStatusServico4", "NFeStatusServico4",
         fixo(status("1", "35")), "consStatServ_v4.00.xsd", 252, ambiente},
        {"status do PR pedido a SP", "/SP/homologacao/NFeStatusServico4", "NFeStatusServico4", fixo(status("2", "41")),
         "consStatServ_v4.00.xsd", 226, uf},
        {"status de SP", "/SP/homologacao/NFeStatusServico4", "NFeStatusServico4", fixo(status("2", "35")),
         "consStatServ_v4.00.xsd", 107, "Servico em Operacao"},
        {"cadastro do PR pedido a SP", "/SP/homologacao/CadConsultaCadastro4", "CadConsultaCadastro4",
         fixo(cadastro("PR")), "consCad_v2.00.xsd", 265, "Rejeição: Sigla da UF consultada difere da UF do Web Service"},
        {"cadastro de SP pedido ao SVRS", "/SVRS/producao/CadConsultaCadastro4", "CadConsultaCadastro4",
         fixo(cadastro("SP")), "consCad_v2.00.xsd", 265, "Rejeição: Sigla da UF consultada difere da UF do Web Service"},
        {"cadastro de SP", "/SP/homologacao/CadConsultaCadastro4", "CadConsultaCadastro4", fixo(cadastro("SP")),
         "consCad_v2.00.xsd", 111, "Consulta cadastro com uma ocorrencia"},
        {"CSC com tpAmb 1 na homologacao", "/SP/homologacao/CscNFCe", "CscNFCe", fixo(csc("1")), nullptr, 252,
         ambiente},
        {"CSC com tpAmb 2 na producao", "/SP/producao/CscNFCe", "CscNFCe", fixo(csc("2")), nullptr, 252, ambiente},
        {"A pede o seu CSC", "/SP/homologacao/CscNFCe", "CscNFCe", fixo(csc("2")), nullptr, 150,
         "Consulta CSC realizada"},
        {"distribuicao com tpAmb 1 na homologacao", "/AN/homologacao/NFeDistribuicaoDFe", "NFeDistribuicaoDFe",
         fixo(dist("1")), "distDFeInt_v1.01.xsd", 252, ambiente},
        {"distribuicao com tpAmb 2 na producao", "/AN/producao/NFeDistribuicaoDFe", "NFeDistribuicaoDFe",
         fixo(dist("2")), "distDFeInt_v1.01.xsd", 252, ambiente},
        {"A pede os seus documentos", "/AN/homologacao/NFeDistribuicaoDFe", "NFeDistribuicaoDFe", fixo(dist("2")),
         "distDFeInt_v1.01.xsd", 138, "Documento localizado"},
        {"cancelamento de producao da nota de homologacao", "/SP/producao/NFeRecepcaoEvento4", "NFeRecepcaoEvento4",
         evento([](Evento &e) { e.ambiente = QStringLiteral("1"); }), "envEvento_v1.00.xsd", 494,
         "Rejeicao: Chave de Acesso inexistente"},
        {"cancelamento de homologacao na producao", "/SP/producao/NFeRecepcaoEvento4", "NFeRecepcaoEvento4",
         evento({}), "envEvento_v1.00.xsd", 252, ambiente},
        {"A cancela a sua nota", "/SP/homologacao/NFeRecepcaoEvento4", "NFeRecepcaoEvento4", evento({}),
         "envEvento_v1.00.xsd", 135, "Evento registrado e vinculado a NF-e"},
        {"o mesmo cancelamento de novo", "/SP/homologacao/NFeRecepcaoEvento4", "NFeRecepcaoEvento4", evento({}),
         "envEvento_v1.00.xsd", 573, "Rejeicao: Duplicidade de Evento"},
        {"segundo cancelamento, sequencia 2", "/SP/homologacao/NFeRecepcaoEvento4", "NFeRecepcaoEvento4",
         evento([](Evento &e) { e.seq = 2; }), "envEvento_v1.00.xsd", 573, "Rejeicao: Duplicidade de Evento"},
        {"cancelamento por substituicao da nota cancelada", "/SP/homologacao/NFeRecepcaoEvento4", "NFeRecepcaoEvento4",
         evento([](Evento &e) { e.tipo = QStringLiteral("110112"); }), "envEvento_v1.00.xsd", 573,
         "Rejeicao: Duplicidade de Evento"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString resposta = enviar(host, QLatin1String(c.caminho), QLatin1String(c.wsdl), c.dados());
        const auto [cStat, xMotivo] = situacao(resposta);
        EXPECT_EQ(cStat, c.cStat) << resposta.toStdString();
        EXPECT_EQ(xMotivo, QString::fromUtf8(c.xMotivo));
        // Any row answered 100 replaces the protocol with the one in its answer.
        if (c.cStat == 100)
            protocolo = QRegularExpression(QStringLiteral("<nProt>(\\d+)</nProt>")).match(resposta).captured(1);
        // Rows answered anything other than 100, 138, 150 or 111 must leak no protocol, no
        // document, no CSC and no registry data.
        if (c.cStat != 100 && c.cStat != 138 && c.cStat != 150 && c.cStat != 111) {
            EXPECT_FALSE(resposta.contains(QStringLiteral("<protNFe"))) << resposta.toStdString();
            EXPECT_FALSE(resposta.contains(QStringLiteral("<docZip"))) << resposta.toStdString();
            EXPECT_FALSE(resposta.contains(QStringLiteral("<codigoCsc>"))) << resposta.toStdString();
            EXPECT_FALSE(resposta.contains(QStringLiteral("<infCad>"))) << resposta.toStdString();
        }
        // A null schema, as for the CSC rows, skips validating the recorded message.
        if (c.schema) {
            QByteArray erros;
            EXPECT_EQ(validarSchema(sim->recorded().last(), QLatin1String(c.schema), &erros), 0) << erros.toStdString();
        }
    }
}

// A signature the service cannot verify is not the sender's fault: when xmlsec1 cannot run, a note,
// an event and a voiding are answered 999 saying so, never 297; with xmlsec1 back, the same
// requests are judged and answered.
TEST_F(WsSimuladorPedidosForjadosTest, WithoutXmlsec1TheServiceSaysItCannotVerifyInsteadOfBlamingTheSignature)
{
    QString assinada;
    NotaTeste &nota = notaAssinada(850, 0, kCNF, {}, [&assinada](QString &t) { assinada = semDeclaracao(t); });
    const QString lote = QStringLiteral("<enviNFe xmlns=\"%1\" versao=\"4.00\"><idLote>1</idLote><indSinc>1</indSinc>"
                                        "%2</enviNFe>")
                             .arg(QLatin1String(kNS), assinada);
    const QString inutilizacao = semDeclaracao(
        host.SSL().Assinar(inutilizacaoDe(Inutilizacao()), QStringLiteral("inutNFe"), QStringLiteral("infInut")));
    // The cancellation is built on demand because its protocol exists only after authorisation.
    // The failing pass uses a fixed protocol text instead.
    const auto cancelamento = [&](const QString &protocolo) {
        Evento e;
        e.chave = nota.NumID();
        e.nProt = protocolo;
        return QStringLiteral("<envEvento xmlns=\"%1\" versao=\"1.00\"><idLote>1</idLote>%2</envEvento>")
            .arg(QLatin1String(kNS),
                 semDeclaracao(host.SSL().Assinar(eventoDe(e), QStringLiteral("evento"), QStringLiteral("infEvento"))));
    };
    // Every request goes to SP homologation, on the path ending in the service's own name.
    const auto pedir = [&](const char *servico, const QString &dados) {
        return enviar(host, QStringLiteral("/SP/homologacao/") + QLatin1String(servico), QLatin1String(servico), dados);
    };
    // The whole reason must match: the prefix, the fixed phrase, then any text up to the closing
    // parenthesis.
    const QRegularExpression semVerificar(QStringLiteral("^Rejeição: Erro não catalogado \\(o serviço não pode "
                                                         "verificar assinaturas: [^)]+\\)$"));

    // xmlsec1 is pointed at a path under sem-xmlsec1 in the host's folder, which the test never
    // creates. The note, the voiding and the cancellation must each answer 999.
    controle({{"xmlsec1", host.pasta() + QStringLiteral("/sem-xmlsec1/xmlsec1")}});
    for (const QString &resposta : {pedir("NFeAutorizacao4", lote), pedir("NFeInutilizacao4", inutilizacao),
                                    pedir("NFeRecepcaoEvento4", cancelamento(QStringLiteral("135000000000000")))}) {
        const auto [cStat, xMotivo] = situacao(resposta);
        EXPECT_EQ(cStat, 999) << resposta.toStdString();
        EXPECT_TRUE(semVerificar.match(xMotivo).hasMatch()) << xMotivo.toStdString();
    }

    // An empty control object is sent before judging again. The authorisation comes first because
    // the cancellation needs its protocol; the voiding, unchanged since the failing pass, is then
    // accepted.
    controle({});
    QString resposta = pedir("NFeAutorizacao4", lote);
    EXPECT_EQ(situacao(resposta).first, 100) << resposta.toStdString();
    const QString protocolo = QRegularExpression(QStringLiteral("<nProt>(\\d+)</nProt>")).match(resposta).captured(1);
    resposta = pedir("NFeRecepcaoEvento4", cancelamento(protocolo));
    EXPECT_EQ(situacao(resposta).first, 135) << resposta.toStdString();
    resposta = pedir("NFeInutilizacao4", inutilizacao);
    EXPECT_EQ(situacao(resposta).first, 102) << resposta.toStdString();
}

// A denied note stays denied: the query tells its denial, never an authorisation, and it cannot be
// cancelled (205); the shop's authorised note of the same run is still told and cancelled.
TEST_F(WsSimuladorPedidosForjadosTest, ADeniedNoteIsNeitherToldAuthorisedNorCancelled)
{
    TWebServices ws(&host);
    // Each row gives the number, the status forced on authorisation, the status expected from the
    // query, and the status expected from the cancellation. The last row is the sound note,
    // cancelled with 135.
    struct
    {
        int nNF;
        int autorizacao;
        int consulta;
        int cancelamento;
    } casos[] = {{860, 110, 110, 205}, {861, 301, 301, 205}, {862, 100, 100, 135}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.autorizacao);
        // The forced status applies to the authorisation only. The control is emptied right after,
        // so the query and the cancellation are judged without it.
        controle({{"autorizacao_cstat", c.autorizacao}});
        host.limparNotas();
        NotaTeste &nota = notaAssinada(c.nNF);
        // The exception thrown for a denial is ignored, and the status is read from Enviar
        // instead.
        try {
            ws.Envia(QStringLiteral("1"), true, false);
        } catch (const EFiscalDFeException &) {
        }
        ASSERT_EQ(ws.Enviar().cStat(), c.autorizacao);
        const QString chave = nota.NumID();
        controle({});
        const auto consultar = [&] {
            return enviar(host, QStringLiteral("/SP/homologacao/NFeConsultaProtocolo4"),
                          QStringLiteral("NFeConsultaProtocolo4"),
                          QStringLiteral("<consSitNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR"
                                         "</xServ><chNFe>%2</chNFe></consSitNFe>")
                              .arg(QLatin1String(kNS), chave));
        };
        // The answer's own status, before those of the documents it carries.
        const auto cStat = [](const QString &resposta) {
            return QRegularExpression(QStringLiteral("<cStat>(\\d+)</cStat>")).match(resposta).captured(1).toInt();
        };
        QString resposta = consultar();
        EXPECT_EQ(cStat(resposta), c.consulta) << resposta.toStdString();
        // The status must appear exactly twice, once as the answer's own and once inside protNFe,
        // so a denied note is reported as denied in both places.
        EXPECT_EQ(resposta.count(QStringLiteral("<cStat>%1</cStat>").arg(c.consulta)), 2) << resposta.toStdString();
        const QString protocolo =
            QRegularExpression(QStringLiteral("<nProt>(\\d+)</nProt>")).match(resposta).captured(1);
        // A denied note still has a protocol, and the cancellation below names it.
        ASSERT_FALSE(protocolo.isEmpty()) << resposta.toStdString();

        Evento e;
        e.chave = chave;
        e.nProt = protocolo;
        resposta = enviar(host, QStringLiteral("/SP/homologacao/NFeRecepcaoEvento4"), QStringLiteral("NFeRecepcaoEvento4"),
                          QStringLiteral("<envEvento xmlns=\"%1\" versao=\"1.00\"><idLote>1</idLote>%2</envEvento>")
                              .arg(QLatin1String(kNS), semDeclaracao(host.SSL().Assinar(eventoDe(e), QStringLiteral("evento"),
                                                                                       QStringLiteral("infEvento")))));
        EXPECT_EQ(situacao(resposta).first, c.cancelamento) << resposta.toStdString();
        if (c.cancelamento == 205)
            EXPECT_EQ(situacao(resposta).second, QStringLiteral("Rejeição: NF-e está denegada na base de dados da SEFAZ"));
        resposta = consultar();
        // After a cancellation (135), the query answers 101. A refused cancellation leaves the
        // query's answer as it was.
        EXPECT_EQ(cStat(resposta), c.cancelamento == 135 ? 101 : c.consulta) << resposta.toStdString();
        QByteArray erros;
        // The last recorded message is this second query by key.
        EXPECT_EQ(validarSchema(sim->recorded().last(), QStringLiteral("consSitNFe_v4.00.xsd"), &erros), 0)
            << erros.toStdString();
    }
}
