// The web-service frame and the services of the main road over a stub transport: the exact
// envelopes and actions, the saved files, the error texts, the answer decoding and the faults the
// frame guards against (unbounded retries, answers reported as success, lost protocols).
#include "ws_support.h"

#include "nfce/emission/webservices/msgautorizacao.h"
#include "nfce/emission/webservices/msgconssitnfe.h"
#include "nfce/emission/webservices/msgconsstatserv.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <functional>
#include <QTimer>

using namespace corvane::nfce;
using namespace wstest;

namespace {

// The access key shared by every fake note, protocol and event in these tests; the builders below
// substitute it through arg, so each answer names the same document as the loaded note.
const QString kChave = QStringLiteral("35240111222333000181650010000001231123456783");
// The default digest: the fake note's DigestValue and the protocol's digVal both fall back to it,
// so answers match the note unless a test passes another value, as the mismatch test does.
const QString kDigest = QStringLiteral("q0eZk1i2PDDZ0YBjU7ldh7nvOiE=");

// A note text with a signature element, enough for the batch and the nfeProc.
QString notaAssinadaFalsa(const QString &digest = kDigest)
{
    // The two-argument arg fills every %1 (the Id and the Reference URI) with the key and %2 with
    // the digest, so the signature always points at the note's own Id.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                          "<infNFe versao=\"4.00\" Id=\"NFe%1\"><ide><cUF>35</cUF><mod>65</mod><nNF>123</nNF></ide>"
                          "</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference "
                          "URI=\"#NFe%1\"><DigestValue>%2</DigestValue></Reference></SignedInfo><SignatureValue>AA=="
                          "</SignatureValue></Signature></NFe>")
        .arg(kChave, digest);
}

// Builds a bare protNFe whose nProt is fixed at 135240000000001, the value later tests read back
// as Protocolo(); only cStat, xMotivo and digVal vary between calls.
QString protNFe(int cStat, const QString &xMotivo, const QString &digVal = kDigest)
{
    return QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE</verAplic><chNFe>%1"
                          "</chNFe><dhRecbto>2024-01-15T10:00:05-03:00</dhRecbto><nProt>135240000000001</nProt>"
                          "<digVal>%2</digVal><cStat>%3</cStat><xMotivo>%4</xMotivo></infProt></protNFe>")
        .arg(kChave, digVal, QString::number(cStat), xMotivo);
}

// The outer batch status is always 104 while the inner protocol carries cStatProt, so the note's
// fate rests on the protocol alone; for example 539 leaves the batch processed but the note
// unauthorised.
QString retEnviSincrono(int cStatProt, const QString &xMotivo, const QString &digVal = kDigest)
{
    return respostaSoap(QStringLiteral("NFeAutorizacao4"),
                        QStringLiteral("<retEnviNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                                       "<tpAmb>2</tpAmb><verAplic>SP_NFCE</verAplic><cStat>104</cStat><xMotivo>Lote "
                                       "processado</xMotivo><cUF>35</cUF><dhRecbto>2024-01-15T10:00:05-03:00"
                                       "</dhRecbto>")
                            + protNFe(cStatProt, xMotivo, digVal) + QStringLiteral("</retEnviNFe>"));
}

// tMed defaults to 1; the wait-adjustment test passes 3 and expects AguardarConsultaRet to become
// 3000.
QString retStatus(int cStat, const QString &xMotivo, int tMed = 1)
{
    return respostaSoap(QStringLiteral("NFeStatusServico4"),
                        QStringLiteral("<retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                                       "<tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>%1</cStat><xMotivo>%2</xMotivo>"
                                       "<cUF>35</cUF><dhRecbto>2024-01-15T10:00:00-03:00</dhRecbto><tMed>%3</tMed>"
                                       "</retConsStatServ>")
                            .arg(QString::number(cStat), xMotivo, QString::number(tMed)));
}

// One call seen by the stub transport.
struct Envio
{
    // The exact text handed to the transport; it is compared with the golden files and searched
    // for the receipt number of a follow-up query.
    QString dados;
    QString url;
    // The SOAP action, checked against the portal's wsdl prefix plus the operation name.
    QString action;
};

// Each test gets a fresh host, an empty record of sends and empty answers, so counts such as
// envios.size() start from zero.
class WsFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every service is pointed at one base address, so each expected URL is that base plus the
        // service path.
        host.apontarServicos(QStringLiteral("https://sefaz.test"));
        // Validity checking is off by default so the test host's certificate does not stop a send;
        // only the expired-certificate test turns it back on.
        host.Configuracoes().Certificados().SetVerificarValidade(false);
        // The stub transport records each call and answers from the fixture's fields; the unnamed
        // fourth argument is ignored.
        host.onTransmit = [this](const QString &Dados, const QString &URL, const QString &SoapAction,
                                 const QString &, QString &Resposta, int &http, int &interno) {
            envios.push_back({Dados, URL, SoapAction});
            // Queued answers are used first, in order, then the single fallback: with respostas
            // {A, B}, three sends receive A, B and then resposta.
            Resposta = respostas.isEmpty() ? resposta : respostas.takeFirst();
            // The HTTP status is always 200, so the only transport failure a test can simulate is
            // a nonzero internal code.
            http = 200;
            // A nonzero erroInterno marks the send as failed; for example 7 makes the status
            // service raise "Erro ao Transmitir".
            interno = erroInterno;
        };
    }

    // Adds a note to the host and loads the signed fake text into it; the returned reference is
    // the host's own note, so later checks see changes made by the services.
    NotaTeste &notaFalsa()
    {
        NotaTeste &nota = host.novaNota();
        nota.Carregar(notaAssinadaFalsa());
        return nota;
    }

    // The message of the exception a call raises ("" when none).
    template<typename F>
    QString falha(F &&f)
    {
        // Only EFiscalDFeException is caught; any other exception escapes and fails the test, and
        // an empty result means the call did not raise at all.
        try {
            f();
        } catch (const EFiscalDFeException &e) {
            return e.message();
        }
        return QString();
    }

    // The test host supplies configuration, SSL, notes, the log and the recorded states, and it
    // owns the transport hook set in SetUp.
    HostTeste host;
    // Every transport call in order; tests clear it before a step to count that step's sends
    // alone.
    QList<Envio> envios;
    // The fallback answer, used once the queue below is empty.
    QString resposta;
    // Answers consumed one per send, for flows that need two different replies such as a send
    // followed by its receipt query.
    QStringList respostas;
    // The internal code the stub reports on each send; 0 means the transport succeeded.
    int erroInterno = 0;
};

} // namespace

// The exact text sent by each service (layout 4.00: no SOAP header) and its action and address.
TEST_F(WsFrameTest, EnvelopesMatchTheGoldenTextsWithTheirActions)
{
    // A single TWebServices serves all four cases, so each case must set its own answer before
    // calling.
    TWebServices ws(&host);
    struct Caso
    {
        const char *golden;
        const char *action;
        const char *path;
        std::function<void()> chamar;
    };
    // Each case sets the answer its service expects, then runs the service once; the lambdas
    // capture by reference and so see the fixture's fields.
    const Caso casos[] = {
        {"status.xml", "NFeStatusServico4/nfeStatusServicoNF", "/NFeStatusServico4",
         [&] { resposta = retStatus(107, "Servico em Operacao"); ws.StatusServico().Executar(); }},
        {"consulta.xml", "NFeConsultaProtocolo4/nfeConsultaNF", "/NFeConsultaProtocolo4",
         [&] {
             resposta = respostaSoap("NFeConsultaProtocolo4", "<retConsSitNFe versao=\"4.00\"><cStat>217</cStat>"
                                                              "<xMotivo>Rejeicao: NF-e nao consta</xMotivo></retConsSitNFe>");
             ws.Consulta().SetNFeChave(kChave);
             ws.Consulta().Executar();
         }},
        {"recibo.xml", "NFeRetAutorizacao4/nfeRetAutorizacaoLote", "/NFeRetAutorizacao4",
         [&] {
             resposta = respostaSoap("NFeRetAutorizacao4", "<retConsReciNFe versao=\"4.00\"><cStat>105</cStat>"
                                                           "<xMotivo>Lote em processamento</xMotivo></retConsReciNFe>");
             ws.Recibo().SetRecibo(QStringLiteral("351234000000001"));
             ws.Recibo().Executar();
         }},
        {"autorizacao.xml", "NFeAutorizacao4/nfeAutorizacaoLote", "/NFeAutorizacao4",
         [&] {
             // A note must be loaded first because the authorisation batch is built from the
             // host's notes.
             notaFalsa();
             resposta = retEnviSincrono(100, "Autorizado o uso da NF-e");
             // The arguments are the batch id "1", a synchronous request and no compression; the
             // compressed test passes true as the third argument and gets the ZIP action.
             ws.Envia(QStringLiteral("1"), true, false);
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.golden);
        // Cleared before each case so that the assertion below checks exactly one send for that
        // service.
        envios.clear();
        c.chamar();
        ASSERT_EQ(envios.size(), 1);
        // The golden file is trimmed because the sent text carries no surrounding whitespace or
        // trailing newline.
        EXPECT_EQ(envios[0].dados, lerTexto(QStringLiteral(CORVANE_TEST_DATA_DIR "/ws/") + c.golden).trimmed());
        // The action is the wsdl namespace plus the operation, for example
        // ".../wsdl/NFeStatusServico4/nfeStatusServicoNF".
        EXPECT_EQ(envios[0].action, "http://www.portalfiscal.inf.br/nfe/wsdl/" + QString(c.action));
        EXPECT_EQ(envios[0].url, "https://sefaz.test" + QString(c.path));
    }
}

TEST_F(WsFrameTest, ATableActionOfStarSendsABlankAction)
{
    // The SP homologation section names ACOES as its action table, and that table maps the status
    // entry to "*"; the test expects a blank action to be sent for it.
    host.Configuracoes().WebServices().SetParams(
        {"[NFCe_SP_H]", "SoapAction=ACOES", "NfeStatusServico_4.00=https://sefaz.test/s", "[ACOES]",
         "NfeStatusServico_4.00=*"});
    resposta = retStatus(107, "Servico em Operacao");
    // The service is built directly on the host, not through TWebServices, so it reads the table
    // set just above.
    TNFeStatusServico status(&host);
    EXPECT_TRUE(status.Executar());
    ASSERT_EQ(envios.size(), 1);
    EXPECT_TRUE(envios[0].action.isEmpty());
}

// Request and answer files: prefix, tag, "-soap" envelopes; a second call never overwrites.
TEST_F(WsFrameTest, SavedFilesKeepTheirNamesAndNeverOverwriteEachOther)
{
    // Both switches are turned on; the test then expects the request, the answer and a "-soap"
    // copy of each to be written.
    host.Configuracoes().Geral().SetSalvar(true);
    host.Configuracoes().WebServices().SetSalvar(true);
    TWebServices ws(&host);

    ws.Consulta().SetNFeChave(kChave);
    resposta = respostaSoap("NFeConsultaProtocolo4", "<retConsSitNFe versao=\"4.00\"><cStat>217</cStat>"
                                                     "<xMotivo>nao consta</xMotivo></retConsSitNFe>");
    ws.Consulta().Executar();
    // ArquivosGravados is read after each call, so each list holds only the files written by that
    // call.
    const QStringList primeira = ws.Consulta().ArquivosGravados();
    ws.Consulta().Executar();
    const QStringList segunda = ws.Consulta().ArquivosGravados();
    const QString s = host.pastaSalvar();
    // The first call keeps the plain names in this order: request, request envelope, answer,
    // answer envelope.
    EXPECT_EQ(primeira, QStringList({s + kChave + "-ped-sit.xml", s + kChave + "-ped-sit-soap.xml",
                                     s + kChave + "-sit.xml", s + kChave + "-sit-soap.xml"}));
    ASSERT_EQ(segunda.size(), 4);
    // The second call's names insert a nine-digit segment between the key and the tag; the digits
    // are not fixed, only their shape, which is what keeps the first files from being overwritten.
    const QRegularExpression nome("^" + QRegularExpression::escape(s + kChave)
                                  + "-\\d{9}-(ped-sit|ped-sit-soap|sit|sit-soap)\\.xml$");
    for (const QString &n : segunda)
        EXPECT_TRUE(nome.match(n).hasMatch()) << n.toStdString();
    // All eight files must still exist, proving neither call replaced the other's.
    for (const QString &n : primeira + segunda)
        EXPECT_TRUE(QFile::exists(n)) << n.toStdString();
    EXPECT_TRUE(lerTexto(s + kChave + "-ped-sit.xml").contains("<chNFe>" + kChave + "</chNFe>"));
    EXPECT_TRUE(lerTexto(s + kChave + "-sit.xml").contains("<cStat>217</cStat>"));
    EXPECT_TRUE(lerTexto(s + kChave + "-sit-soap.xml").contains("soap:Envelope"));

    // The synchronous batch "1" with no receipt number: "1-env-lot" and "1-pro-lot", every sale.
    notaFalsa();
    // Each of the three sends below gets the same synchronous authorised answer.
    resposta = retEnviSincrono(100, "Autorizado o uso da NF-e");
    EXPECT_TRUE(ws.Envia(QStringLiteral("1"), true, false));
    EXPECT_TRUE(ws.Envia(QStringLiteral("1"), true, false));
    EXPECT_TRUE(ws.Envia(QStringLiteral("1"), true, false));
    // The first sale keeps the plain "1-env-lot" and "1-pro-lot" names.
    for (const char *n : {"1-env-lot.xml", "1-pro-lot.xml"})
        EXPECT_TRUE(QFile::exists(s + n)) << n;
    // The pattern's * also matches nothing, so it counts the plain file plus the two later ones
    // with an inserted segment: 1 + 2 = 3.
    EXPECT_EQ(QDir(s).entryList({"1-*env-lot.xml"}, QDir::Files).size(), 3);
    EXPECT_EQ(QDir(s).entryList({"1-*pro-lot.xml"}, QDir::Files).size(), 3);
    // The saved batch carries idLote 1 and indSinc 1, followed directly by the note.
    EXPECT_TRUE(lerTexto(s + "1-env-lot.xml").contains("<idLote>1</idLote><indSinc>1</indSinc><NFe"));
}

TEST_F(WsFrameTest, FailuresCarryTheServicePrefixAndTheirOwnMessage)
{
    // The status service's own prefix, its name line and advice line, each ending in CRLF, opens
    // each failure message it raises.
    const QString prefixoStatus =
        QStringLiteral("WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n");
    struct Caso
    {
        const char *nome;
        QString resposta;
        int interno;
        QString esperado;
    };
    // An envelope whose body holds no recognised result element; the message is expected to append
    // this raw text after the error line.
    const QString semResultado = QStringLiteral("<soap:Envelope><soap:Body><outra/></soap:Body></soap:Envelope>");
    // An empty answer gives the error line with nothing after it, while internal code 7 gives the
    // transmit error even though the answer text itself is valid.
    const Caso casos[] = {
        {"sem elemento de resultado", semResultado, 0,
         prefixoStatus + "Erro ao obter resposta do webservice.\r\n" + semResultado},
        {"resposta vazia", QString(), 0, prefixoStatus + "Erro ao obter resposta do webservice."},
        {"erro interno do transporte", retStatus(107, "ok"), 7, prefixoStatus + "Erro ao Transmitir"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        resposta = c.resposta;
        erroInterno = c.interno;
        // A new service for each case, so no state carries over from the previous failure.
        TNFeStatusServico status(&host);
        EXPECT_EQ(falha([&] { status.Executar(); }), c.esperado);
        // The same message reaches the log, prefixed with "ERRO: ".
        EXPECT_TRUE(host.log.contains("ERRO: " + c.esperado));
        // After a failure the last recorded state must be stIdle, so the host is never left
        // showing a call in progress.
        EXPECT_EQ(host.estados.last(), stIdle);
    }

    // A service without its own prefix: the message starts with the line break.
    erroInterno = 0;
    resposta = semResultado;
    // The query service has no prefix of its own, so its message starts with the bare CRLF.
    TNFeConsulta consulta(&host);
    consulta.SetNFeChave(kChave);
    EXPECT_EQ(falha([&] { consulta.Executar(); }),
              "\r\nErro ao obter resposta do webservice.\r\n" + semResultado);

    // The key is checked when it is set, not when the query runs; a malformed key raises at once
    // with the key quoted.
    EXPECT_EQ(falha([&] { consulta.SetNFeChave(QStringLiteral("NFe123")); }), "Chave \"NFe123\" inválida.");
}

// An answer with a field that cannot be read (a date-time out of range) is no answer: the
// service fails with the field and its text, in the message the operator reads and in the log,
// and no half-read answer is taken for the authority's word.
TEST_F(WsFrameTest, AnUnreadableAnswerFailsWithItsReasonForTheOperatorAndTheLog)
{
    // Month 13 and day 45 cannot form a date, so the reader must refuse the field.
    const QString ruim = QStringLiteral("2024-13-45T10:00:00-03:00");
    const QString motivo = QStringLiteral("Tag <dhRecbto> com data ou hora inválida: ") + ruim;
    // A copy is taken because replace changes its string in place; only the receipt date inside
    // the protocol is swapped.
    const QString protRuim = QString(protNFe(100, "Autorizado o uso da NF-e"))
                                 .replace(QStringLiteral("2024-01-15T10:00:05-03:00"), ruim);
    struct Caso
    {
        const char *nome;
        QString resposta;
        std::function<void()> executa;
    };
    // Four services each get an answer that is well formed apart from one bad dhRecbto, either in
    // the outer answer or inside a protocol.
    const Caso casos[] = {
        {"status", QString(retStatus(107, "Servico em Operacao")).replace("2024-01-15T10:00:00-03:00", ruim),
         [&] { TNFeStatusServico(&host).Executar(); }},
        {"consulta", respostaSoap("NFeConsultaProtocolo4",
                                  "<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>100</cStat><xMotivo>ok"
                                  "</xMotivo><cUF>35</cUF><dhRecbto>" + ruim + "</dhRecbto><chNFe>" + kChave
                                      + "</chNFe>" + protNFe(100, "Autorizado o uso da NF-e")
                                      + "</retConsSitNFe>"),
         [&] {
             TNFeConsulta consulta(&host);
             consulta.SetNFeChave(kChave);
             consulta.Executar();
         }},
        {"autorizacao sincrona",
         QString(retEnviSincrono(100, "Autorizado o uso da NF-e"))
             .replace(protNFe(100, "Autorizado o uso da NF-e"), protRuim),
         [&] {
             // The notes are cleared so that the one loaded here is note 0, which the final check
             // reads.
             host.limparNotas();
             notaFalsa();
             TWebServices(&host).Envia(QStringLiteral("1"), true, false);
         }},
        {"recibo", respostaSoap("NFeRetAutorizacao4", "<retConsReciNFe versao=\"4.00\"><tpAmb>2</tpAmb><nRec>"
                                                      "351234000000010</nRec><cStat>104</cStat><xMotivo>Lote "
                                                      "processado</xMotivo>" + protRuim + "</retConsReciNFe>"),
         [&] {
             host.limparNotas();
             notaFalsa();
             // The wait before the receipt query is set to zero so the case does not sleep; the
             // scope guard restores the default even when Executar raises, because it runs during
             // unwinding.
             TNFeRetRecepcao::SetEsperaMaximaConsultaRet(0);
             const auto restaura = qScopeGuard([] {
                 TNFeRetRecepcao::SetEsperaMaximaConsultaRet(TNFeRetRecepcao::kEsperaMaximaConsultaRet);
             });
             TNFeRetRecepcao recibo(&host);
             recibo.SetRecibo(QStringLiteral("351234000000010"));
             recibo.Executar();
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        resposta = c.resposta;
        // The log is cleared so the search below sees only this case's lines.
        host.log.clear();
        const QString mensagem = falha(c.executa);
        EXPECT_TRUE(mensagem.contains(motivo)) << mensagem.toStdString();
        bool noLog = false;
        // The check passes if any single error line carries the reason; the order and number of
        // other lines do not matter.
        for (const QString &linha : host.log)
            noLog = noLog || (linha.startsWith(QStringLiteral("ERRO: ")) && linha.contains(motivo));
        EXPECT_TRUE(noLog) << host.log.join(QLatin1Char('\n')).toStdString();
    }
    // This reads the note of the last case, the receipt query: its protocol said 100, yet the
    // note's cStat stays 0.
    EXPECT_EQ(host.Nota(0).cStat(), 0); // the unreadable protocol authorised nothing
}

TEST_F(WsFrameTest, AnExpiredCertificateIsRefusedBeforeSending)
{
    // The certificate fixtures must be present, or the test would fail for another reason than
    // expiry.
    ASSERT_FALSE(ssltest::pastaCertificados().isEmpty());
    // Both the SSL layer and the configuration point at the same expired file, with validity
    // checking on.
    host.SSL().SetSSLCryptLib(cryOpenSSL);
    host.SSL().SetSenha(ssltest::kSenha);
    host.SSL().SetArquivoPFX(ssltest::arquivo("expired.pfx"));
    host.Configuracoes().Certificados().SetArquivoPFX(ssltest::arquivo("expired.pfx"));
    host.Configuracoes().Certificados().SetVerificarValidade(true);
    TNFeStatusServico status(&host);
    const QString msg = falha([&] { status.Executar(); });
    // The message ends with the certificate's expiry date in day/month/year form.
    EXPECT_TRUE(msg.endsWith("Data de Validade do Certificado já expirou: 31/12/2020")) << msg.toStdString();
    // The refusal happens before the transport is reached.
    EXPECT_TRUE(envios.isEmpty());
}

// Decoding happens once: bytes as UTF-8 on arrival, entities only for an escaped result.
TEST_F(WsFrameTest, AnswersAreDecodedOnceAndOnlyWhenEscaped)
{
    struct Caso
    {
        const char *nome;
        QString resposta;
        QString xMotivo;
    };
    // The literal answer already holds the entities &lt; and &amp;; one XML read turns them into
    // "Valor < 0 & B".
    const QString literal = QStringLiteral("<retConsStatServ versao=\"4.00\"><cStat>108</cStat><xMotivo>Valor "
                                           "&lt; 0 &amp; B</xMotivo></retConsStatServ>");
    QString escapada = literal;
    // Ampersands are escaped first; escaping them after < would turn the new &lt; into &amp;lt;.
    // The escaped form must still decode to the same xMotivo, showing that entities are resolved
    // once and only for an escaped result.
    escapada.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
    const Caso casos[] = {
        {"literal", respostaSoap("NFeStatusServico4", literal), QStringLiteral("Valor < 0 & B")},
        {"escapada", respostaSoap("NFeStatusServico4", escapada), QStringLiteral("Valor < 0 & B")},
        {"bytes UTF-8", QString::fromLatin1(respostaSoap("NFeStatusServico4",
                                                         "<retConsStatServ><cStat>108</cStat><xMotivo>Serviço "
                                                         "Paralisado</xMotivo></retConsStatServ>")
                                                .toUtf8()),
         QStringLiteral("Serviço Paralisado")},
        // One stray byte does not turn the other accented words into other characters.
        {"um byte fora do UTF-8", QString::fromLatin1(respostaSoap("NFeStatusServico4",
                                                                   "<retConsStatServ><cStat>108</cStat><xMotivo>Serviço "
                                                                   "# Paralisado</xMotivo></retConsStatServ>")
                                                          .toUtf8()
                                                          .replace("# ", "\xff ")),
         QStringLiteral("Serviço \uFFFD Paralisado")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        host.log.clear();
        resposta = c.resposta;
        TNFeStatusServico status(&host);
        // cStat 108 is not a running service, so Executar returns false without raising.
        EXPECT_FALSE(status.Executar());
        EXPECT_EQ(status.cStat(), 108);
        EXPECT_EQ(status.xMotivo(), c.xMotivo);
        // Exactly one encoding warning is logged when the replacement character appears, and none
        // for the three clean cases.
        const bool avisou = host.log.filter("não está em UTF-8: byte inválido na posição ").size() == 1;
        EXPECT_EQ(avisou, c.xMotivo.contains(QChar(0xFFFD)));
    }
    // A single pass: &amp;lt; becomes &lt; and not <, &ccedil; becomes ç and &#39; becomes an
    // apostrophe.
    EXPECT_EQ(DecodificarTextoXML(QStringLiteral("&lt;a&gt;&amp;lt;&ccedil;&#39;&lt;/a&gt;")),
              QStringLiteral("<a>&lt;ç'</a>"));
    // The candidate names are tried in order; "nada" is absent, and "nfeResultMsg" matches despite
    // the prefix, the uppercase opening tag and the attribute. The content " x " comes back
    // trimmed.
    EXPECT_EQ(ExtrairConteudoElemento(QStringLiteral("<s:Body><NS2:NFERESULTMSG a=\"1\"> x </ns2:nfeResultMsg>"),
                                      {QStringLiteral("nada"), QStringLiteral("nfeResultMsg")}),
              QStringLiteral("x"));
}

TEST_F(WsFrameTest, RetriesAskedByTheErrorHandlerAreBounded)
{
    int chamadas = 0;
    // The handler asks for a retry every time, so only the frame's own limit can stop the loop.
    host.onTransmitError = [&](int, int, const QString &, const QString &, const QString &, bool &Retentar,
                               bool &) {
        ++chamadas;
        Retentar = true;
    };
    erroInterno = 1;
    resposta = retStatus(107, "ok");
    TNFeStatusServico status(&host);
    EXPECT_TRUE(falha([&] { status.Executar(); }).endsWith("Erro ao Transmitir"));
    // One first send plus kMaxRetransmissoes retries; the handler runs once for each of them.
    EXPECT_EQ(envios.size(), 1 + TDFeWebService::kMaxRetransmissoes);
    EXPECT_EQ(chamadas, 1 + TDFeWebService::kMaxRetransmissoes);

    // Retry then success: the answer of the second send is read.
    envios.clear();
    erroInterno = 0;
    // The first send fails with an empty answer and the handler asks to retry; the second succeeds
    // and its answer is the one read.
    respostas = QStringList{QString(), retStatus(107, "Servico em Operacao")};
    int falhas = 0;
    // This stub has no fallback, so the queue must hold one answer for each send the step makes.
    host.onTransmit = [&](const QString &Dados, const QString &URL, const QString &SoapAction, const QString &,
                          QString &Resposta, int &, int &interno) {
        envios.push_back({Dados, URL, SoapAction});
        Resposta = respostas.takeFirst();
        // Only the first call after falhas is reset fails, with internal code 5.
        interno = (falhas++ == 0) ? 5 : 0;
    };
    EXPECT_TRUE(status.Executar());

    // Only "handled": the empty answer is read and refused.
    host.onTransmitError = [](int, int, const QString &, const QString &, const QString &, bool &, bool &Tratado) {
        Tratado = true;
    };
    falhas = 0;
    respostas = QStringList{retStatus(107, "ok")};
    // The single send fails with code 5; the test expects the no-answer error, so the failed
    // send's text is not taken as an answer.
    EXPECT_TRUE(falha([&] { status.Executar(); }).contains("Erro ao obter resposta do webservice."));
}

TEST_F(WsFrameTest, AHandledFailureNeverReportsASuccessfulSend)
{
    // The host's handler now takes every error, which is the case where a send might otherwise
    // look like a success.
    host.tratarErros = true;
    notaFalsa();
    TWebServices ws(&host);

    // A failed transport, even though handled, must make both the status call and the sale return
    // false.
    erroInterno = 3; // the send failed; the log handler took the error
    EXPECT_FALSE(ws.StatusServico().Executar());
    EXPECT_FALSE(ws.Envia(QStringLiteral("1"), true, false));

    erroInterno = 0; // a rejection taken by the handler
    // A 539 protocol taken by the handler: Envia returns false, the service keeps the 539, and the
    // note's cStat stays 0.
    resposta = retEnviSincrono(539, "Rejeição: Duplicidade de NF-e");
    EXPECT_FALSE(ws.Envia(QStringLiteral("1"), true, false));
    EXPECT_EQ(ws.Enviar().cStat(), 539);
    EXPECT_EQ(host.Nota(0).cStat(), 0);

    // A synchronous request turned asynchronous (103 + receipt) goes on to the receipt query.
    envios.clear();
    // The synchronous request is answered 103 with a receipt, so a second send, the receipt query,
    // must follow and pick up the 104 with its protocol.
    respostas = QStringList{
        respostaSoap("NFeAutorizacao4", "<retEnviNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>103</cStat><xMotivo>Lote "
                                        "recebido</xMotivo><infRec><nRec>351234000000009</nRec><tMed>1</tMed></infRec>"
                                        "</retEnviNFe>"),
        respostaSoap("NFeRetAutorizacao4", "<retConsReciNFe versao=\"4.00\"><tpAmb>2</tpAmb><nRec>351234000000009"
                                           "</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo>"
                                           + protNFe(100, "Autorizado o uso da NF-e") + "</retConsReciNFe>")};
    EXPECT_TRUE(ws.Envia(QStringLiteral("1"), true, false));
    ASSERT_EQ(envios.size(), 2);
    // The follow-up query carries the receipt number from the first answer.
    EXPECT_TRUE(envios[1].dados.contains("<nRec>351234000000009</nRec>"));
    EXPECT_EQ(host.Nota(0).cStat(), 100);
}

// A compressed batch: Base64 of GZIP in nfeDadosMsgZip, checked with the gzip program.
TEST_F(WsFrameTest, ACompressedBatchIsGzipInBase64AndTheSizeLimitAppliesToIt)
{
    notaFalsa();
    resposta = retEnviSincrono(100, "Autorizado o uso da NF-e");
    TWebServices ws(&host);
    // The third argument asks for compression; the action switches to the ZIP operation.
    EXPECT_TRUE(ws.Envia(QStringLiteral("1"), true, true));
    ASSERT_EQ(envios.size(), 1);
    EXPECT_TRUE(envios[0].action.endsWith("/nfeAutorizacaoLoteZIP"));
    // The Base64 text is captured from the nfeDadosMsgZip body element.
    const QRegularExpression corpo(QStringLiteral("<nfeDadosMsgZip xmlns=\"[^\"]+\">([^<]+)</nfeDadosMsgZip>"));
    const QString base64 = corpo.match(envios[0].dados).captured(1);
    ASSERT_FALSE(base64.isEmpty()) << envios[0].dados.toStdString();
    QTemporaryDir dir;
    // The decoded bytes are written to a file and expanded with "gzip -dc", whose standard output
    // is collected in lote.
    ssltest::escreverArquivo(dir.path() + "/lote.gz", QByteArray::fromBase64(base64.toLatin1()));
    QByteArray lote;
    ASSERT_EQ(ssltest::executar(dir.path(), "gzip", {"-dc", "lote.gz"}, &lote), 0) << lote.toStdString();
    // The expanded batch is the enviNFe element, with the namespace before versao, then idLote 1,
    // ending with the note.
    EXPECT_TRUE(lote.startsWith("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1"));
    EXPECT_TRUE(lote.endsWith("</NFe></enviNFe>"));

    // Over 500 KB of data: refused before anything is saved or sent.
    host.Configuracoes().Geral().SetSalvar(true);
    const int salvos = QDir(host.pastaSalvar()).entryList(QDir::Files).size();
    envios.clear();
    // 520000 extra characters push the batch past 500 Kbytes; the message is expected to report a
    // current size starting with 5.
    host.Nota(0).SetXMLOriginal(notaAssinadaFalsa().replace("<nNF>123</nNF>",
                                                            "<nNF>123</nNF><x>" + QString(520000, u'a') + "</x>"));
    const QString msg = falha([&] { ws.Envia(QStringLiteral("1"), true, false); });
    EXPECT_TRUE(msg.startsWith("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: 5")) << msg.toStdString();
    EXPECT_TRUE(msg.endsWith(" Kbytes"));
    EXPECT_TRUE(envios.isEmpty());
    // The number of saved files is unchanged and nothing was sent.
    EXPECT_EQ(QDir(host.pastaSalvar()).entryList(QDir::Files).size(), salvos);
}

TEST_F(WsFrameTest, ABlankReceiptIsRefusedBeforeAnythingIsSent)
{
    TWebServices ws(&host);
    // No receipt number was set, so both receipt services raise before sending anything.
    EXPECT_FALSE(falha([&] { ws.Recibo().Executar(); }).isEmpty());
    EXPECT_FALSE(falha([&] { ws.Retorno().Executar(); }).isEmpty());

    // An asynchronous batch accepted without a receipt number.
    notaFalsa();
    // A 103 answer without infRec gives an asynchronous batch no receipt to follow; the send
    // raises after the single send.
    resposta = respostaSoap("NFeAutorizacao4", "<retEnviNFe versao=\"4.00\"><cStat>103</cStat><xMotivo>Lote "
                                               "recebido</xMotivo></retEnviNFe>");
    EXPECT_FALSE(falha([&] { ws.Envia(QStringLiteral("1"), false, false); }).isEmpty());
    EXPECT_EQ(envios.size(), 1);
}

// An authorisation whose digVal is not the note's digest is not this note's answer: the send
// raises, the protocol is not applied and no authorised document is saved. A query answering
// another digest is told, and builds no authorised document either.
TEST_F(WsFrameTest, ADigestMismatchIsNoAuthorisationForTheNote)
{
    NotaTeste &nota = notaFalsa();
    const QString assinado = nota.XMLOriginal();
    // The protocol authorises the note but carries a different digVal, so it cannot belong to this
    // note's signature.
    resposta = retEnviSincrono(100, "Autorizado o uso da NF-e", QStringLiteral("OUTRODIGEST00000000000000000="));
    TWebServices ws(&host);
    const QString msg = QStringLiteral("DigestValue do documento ") + kChave + " não confere.";
    const QString erro = falha([&] { ws.Envia(QStringLiteral("1"), true, false); });
    EXPECT_TRUE(erro.endsWith(msg)) << erro.toStdString();
    // Nothing of the protocol reaches the note: no nProt, not confirmed, the same signed text, and
    // no protNFe in its file.
    EXPECT_TRUE(nota.NFe().procNFe.nProt.isEmpty());
    EXPECT_FALSE(nota.Confirmada());
    EXPECT_EQ(nota.XMLOriginal(), assinado);
    EXPECT_FALSE(lerTexto(nota.NomeArq()).contains("<protNFe"));

    // The query answers 100 with the same foreign digest; the test expects no exception here.
    resposta = respostaSoap("NFeConsultaProtocolo4",
                            "<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>100</cStat><xMotivo>Autorizado o "
                            "uso da NF-e</xMotivo><cUF>35</cUF><chNFe>" + kChave + "</chNFe>"
                                + protNFe(100, "Autorizado o uso da NF-e", QStringLiteral("OUTRODIGEST00000000000000000="))
                                + "</retConsSitNFe>");
    ws.Consulta().SetNFeChave(kChave);
    ws.Consulta().Executar();
    // The answer's digVal is recorded, yet the note's text stays as signed.
    EXPECT_EQ(nota.NFe().procNFe.digVal, QStringLiteral("OUTRODIGEST00000000000000000="));
    EXPECT_EQ(nota.XMLOriginal(), assinado);
    // The mismatch is reported through Msg and the log rather than by raising.
    EXPECT_TRUE(ws.Consulta().Msg().contains(msg));
    EXPECT_TRUE(host.log.contains("ERRO: " + msg));
}

TEST_F(WsFrameTest, ACancelledQueryKeepsTheAuthorisedFileAndSavesTheEventBeside)
{
    NotaTeste &nota = notaFalsa();
    resposta = retEnviSincrono(100, "Autorizado o uso da NF-e");
    TWebServices ws(&host);
    // The note is authorised first, so its file holds an nfeProc before the cancellation is
    // queried.
    ASSERT_TRUE(ws.Envia(QStringLiteral("1"), true, false));
    const QString arquivo = nota.NomeArq();
    const QString antes = lerTexto(arquivo);
    ASSERT_TRUE(antes.contains("<nfeProc"));

    // Updating cancelled documents is on, yet the test expects the authorised file to stay as it
    // was.
    host.Configuracoes().Geral().SetAtualizarXMLCancelado(true);
    const QString evento = QStringLiteral(
        "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID110111%101\"><cOrgao>35</cOrgao>"
        "<tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>%1</chNFe><dhEvento>2024-01-15T10:10:00-03:00</dhEvento>"
        "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
        "<descEvento>Cancelamento</descEvento><nProt>135240000000001</nProt><xJust>Desistencia</xJust></detEvento>"
        "</infEvento></evento><retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><cStat>135</cStat><xMotivo>Evento "
        "registrado</xMotivo><chNFe>%1</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>"
        "2024-01-15T10:10:01-03:00</dhRegEvento><nProt>135240000000077</nProt></infEvento></retEvento>"
        "</procEventoNFe>").arg(kChave);
    // The query answers 101 with the original 100 protocol followed by the cancellation event.
    resposta = respostaSoap("NFeConsultaProtocolo4",
                            "<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>101</cStat><xMotivo>Cancelamento "
                            "de NF-e homologado</xMotivo><cUF>35</cUF><chNFe>" + kChave + "</chNFe>"
                                + protNFe(100, "Autorizado o uso da NF-e") + evento + "</retConsSitNFe>");
    ws.Consulta().SetNFeChave(kChave);
    EXPECT_TRUE(ws.Consulta().Executar());
    EXPECT_EQ(ws.Consulta().cStat(), 101);
    // Protocolo is the event's nProt, not the authorisation's 135240000000001.
    EXPECT_EQ(ws.Consulta().Protocolo(), "135240000000077");
    EXPECT_EQ(nota.NFe().procNFe.cStat, 101);
    EXPECT_EQ(nota.NFe().procNFe.nProt, "135240000000077");
    // The authorised file is unchanged; the event is saved as its own file beside it, named from
    // the event type, the key and "01".
    EXPECT_EQ(lerTexto(arquivo), antes);
    const QString pasta = QFileInfo(arquivo).path() + "/";
    EXPECT_TRUE(lerTexto(pasta + "110111" + kChave + "01-procEventoNFe.xml").contains("<tpEvento>110111</tpEvento>"));
    EXPECT_TRUE(QFile::exists(pasta + kChave + "-NFeDFe.xml"));

    // The same answer arriving escaped gives the same combined document.
    const QString combinado = ws.Consulta().RetNFeDFe();
    // The combined document wraps the event in an outer procEventoNFe of version 4.00.
    ASSERT_TRUE(combinado.contains("<procEventoNFe versao=\"4.00\"><procEventoNFe versao=\"1.00\">"));
    QFile::remove(pasta + kChave + "-NFeDFe.xml");
    // The retConsSitNFe element is cut out: from its opening tag through the end of its closing
    // tag, whose length truncate adds.
    QString corpo = resposta.mid(resposta.indexOf("<retConsSitNFe"));
    corpo.truncate(corpo.indexOf("</retConsSitNFe>") + int(qstrlen("</retConsSitNFe>")));
    QString escapado = corpo;
    escapado.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
    // The element is escaped in place inside the envelope, giving the same answer in escaped form.
    resposta.replace(corpo, escapado);
    // The query is cleared so the second run's document is built anew, not kept from the first.
    ws.Consulta().Clear();
    EXPECT_TRUE(ws.Consulta().Executar());
    EXPECT_EQ(ws.Consulta().RetNFeDFe(), combinado);
    EXPECT_TRUE(QFile::exists(pasta + kChave + "-NFeDFe.xml"));
    EXPECT_EQ(lerTexto(arquivo), antes);
}

TEST_F(WsFrameTest, StatusAdjustsTheReceiptWaitAndTheWaitIsCappedWithEventsRunning)
{
    // With adjustment on, the status answer's tMed of 3 is expected to set the receipt wait to
    // 3000.
    host.Configuracoes().WebServices().SetAjustaAguardaConsultaRet(true);
    resposta = retStatus(107, "Servico em Operacao", 3);
    TNFeStatusServico status(&host);
    EXPECT_TRUE(status.Executar());
    EXPECT_EQ(host.Configuracoes().WebServices().AguardarConsultaRet(), 3000u);
    // The status message is xMotivo followed by CRLF.
    EXPECT_EQ(status.Msg(), "Servico em Operacao\r\n");

    // tMed of ten minutes: the wait before the receipt query stops at the cap, timers still fire.
    host.Configuracoes().WebServices().SetAguardarConsultaRet(600000);
    TNFeRetRecepcao::SetEsperaMaximaConsultaRet(300);
    resposta = respostaSoap("NFeRetAutorizacao4", "<retConsReciNFe versao=\"4.00\"><cStat>106</cStat><xMotivo>Lote "
                                                  "nao localizado</xMotivo></retConsReciNFe>");
    TNFeRetRecepcao retorno(&host);
    retorno.SetRecibo(QStringLiteral("351234000000001"));
    bool timerDisparou = false;
    // The 50 ms timer can fire only if events keep running during the wait, which the check below
    // requires.
    QTimer::singleShot(50, [&] { timerDisparou = true; });
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_FALSE(retorno.Executar());
    // Under 5 seconds shows the cap applied rather than the ten-minute wait.
    EXPECT_LT(relogio.elapsed(), 5000);
    EXPECT_TRUE(timerDisparou);
    EXPECT_EQ(retorno.Msg(), "Lote nao localizado");
    // The default cap is restored for the tests that follow.
    TNFeRetRecepcao::SetEsperaMaximaConsultaRet(TNFeRetRecepcao::kEsperaMaximaConsultaRet);
}

// An answer of the SVRS host stamped more than 50 minutes away from the local clock (a state
// outside summer time) is taken back one hour; other hosts are never adjusted.
TEST_F(WsFrameTest, AStatusAnswerOfTheSvrsHostAnHourOffIsTakenBackOneHour)
{
    struct Caso
    {
        const char *nome;
        const char *urlSP;
        int minutos;
        int ajuste;
    };
    // 61 minutes ahead or behind are both taken back 60 minutes, 50 minutes is left alone, and a
    // host other than SVRS is never changed.
    const Caso casos[] = {
        {"SVRS, 61 minutes ahead", "https://svrs.test/s", 61, -60},
        {"SVRS, 61 minutes behind", "https://svrs.test/s", -61, -60},
        {"SVRS, 50 minutes ahead", "https://svrs.test/s", 50, 0},
        {"another host, 61 minutes ahead", "https://sp.test/s", 61, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // A services table of its own (the table is read once per owner).
        HostTeste h;
        h.Configuracoes().Certificados().SetVerificarValidade(false);
        // The SP section points either at the SVRS address or at another host, and the sent URL
        // must be exactly that one.
        h.Configuracoes().WebServices().SetParams({"[NFCe_SP_H]", "NfeStatusServico_4.00=" + QString(c.urlSP),
                                                   "[NFCe_SVRS_H]", "NfeStatusServico_4.00=https://svrs.test/s"});
        h.onTransmit = host.onTransmit;
        // Rebuilding from whole seconds drops milliseconds, so the seconds comparison below is
        // exact.
        const QDateTime agora = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        const QDateTime carimbo = agora.addSecs(c.minutos * 60);
        // The offset in minutes is written as ±hh:mm, for example -180 becomes "-03:00", so the
        // stamp carries the local zone.
        const int offset = carimbo.offsetFromUtc() / 60;
        const QString dh = carimbo.toString("yyyy-MM-ddThh:mm:ss")
                           + QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', qAbs(offset) / 60,
                                               qAbs(offset) % 60);
        resposta = respostaSoap("NFeStatusServico4",
                                "<retConsStatServ versao=\"4.00\"><tpAmb>2</tpAmb><cStat>107</cStat><xMotivo>Servico "
                                "em Operacao</xMotivo><cUF>35</cUF><dhRecbto>" + dh + "</dhRecbto></retConsStatServ>");
        TNFeStatusServico status(&h);
        EXPECT_TRUE(status.Executar());
        EXPECT_EQ(envios.last().url, QString(c.urlSP));
        // For the first case the expected instant is the stamp minus 3600 seconds; for the last
        // two it is the stamp itself.
        EXPECT_EQ(status.dhRecbto().toSecsSinceEpoch(), carimbo.toSecsSinceEpoch() + c.ajuste * 60);
    }
}

// The receipt query asks again while the batch is processing, at most Tentativas more times; a
// processed batch applies each protocol to its note and lists the notes left unconfirmed.
TEST_F(WsFrameTest, TheReceiptQueryRepeatsABoundedNumberOfTimesThenAppliesEachProtocol)
{
    // One extra try: a batch still processing (105) gives two sends in total, then Executar
    // returns false.
    host.Configuracoes().WebServices().SetTentativas(1);
    resposta = respostaSoap("NFeRetAutorizacao4", "<retConsReciNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>105</cStat>"
                                                  "<xMotivo>Lote em processamento</xMotivo></retConsReciNFe>");
    TNFeRetRecepcao retorno(&host);
    retorno.SetRecibo(QStringLiteral("351234000000001"));
    EXPECT_FALSE(retorno.Executar());
    EXPECT_EQ(envios.size(), 2);
    EXPECT_EQ(retorno.cStat(), 105);
    EXPECT_EQ(retorno.Msg(), "Lote em processamento");

    const QString chave2 = QStringLiteral("35240111222333000181650010000001241123456780");
    NotaTeste &autorizada = notaFalsa();
    NotaTeste &rejeitada = host.novaNota();
    // The second note gets its own key and nNF 124, so the unconfirmed list can name it.
    rejeitada.Carregar(notaAssinadaFalsa().replace(kChave, chave2).replace("<nNF>123</nNF>", "<nNF>124</nNF>"));
    QString rejeicao = protNFe(539, "Rejeicao: Duplicidade de NF-e");
    rejeicao.replace(kChave, chave2);
    // A single processed batch holds one 100 protocol and one 539 protocol, each matched to its
    // note by key.
    resposta = respostaSoap("NFeRetAutorizacao4",
                            "<retConsReciNFe versao=\"4.00\"><tpAmb>2</tpAmb><nRec>351234000000001</nRec><cStat>104"
                            "</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
                                + protNFe(100, "Autorizado o uso da NF-e") + rejeicao + "</retConsReciNFe>");
    envios.clear();
    EXPECT_TRUE(retorno.Executar());
    EXPECT_EQ(envios.size(), 1);
    EXPECT_TRUE(autorizada.Confirmada());
    EXPECT_TRUE(autorizada.XMLOriginal().contains("<nfeProc"));
    EXPECT_FALSE(rejeitada.Confirmada());
    EXPECT_EQ(rejeitada.cStat(), 539);
    EXPECT_FALSE(rejeitada.XMLOriginal().contains("<nfeProc"));
    // Each unconfirmed note is listed as "nNF->cStat-xMotivo" followed by CRLF.
    EXPECT_EQ(retorno.Msg(), "Nota(s) não confirmadas:\r\n124->539-Rejeicao: Duplicidade de NF-e\r\n");
    // Key, protocol and cStat come from the authorised note, not the rejected one.
    EXPECT_EQ(retorno.ChaveNFe(), kChave);
    EXPECT_EQ(retorno.Protocolo(), "135240000000001");
    EXPECT_EQ(retorno.cStat(), 100);
}

// ---------------------------------------------------------------------------------------------
// Message readers and writers.

TEST(WsMensagens, StatusRequestAndAnswer)
{
    // The last argument adds cUF; with it true, cUF appears between tpAmb and xServ.
    TConsStatServ cons(QStringLiteral("4.00"), NameSpaceNFeAtributo(), QString(), false);
    cons.tpAmb = taHomologacao;
    EXPECT_TRUE(cons.GerarXML());
    EXPECT_EQ(cons.Gerador().ArquivoFormatoXML,
              "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
              "<xServ>STATUS</xServ></consStatServ>");
    TConsStatServ comUF(QStringLiteral("4.00"), NameSpaceNFeAtributo(), QString(), true);
    comUF.cUF = 35;
    EXPECT_TRUE(comUF.GerarXML());
    EXPECT_TRUE(comUF.Gerador().ArquivoFormatoXML.contains("<tpAmb>2</tpAmb><cUF>35</cUF><xServ>"));

    TRetConsStatServ envolvida;
    // The answer is found even when nested inside other elements, and its versao attribute is
    // read.
    envolvida.Leitor().setArquivo("<a><b><retConsStatServ versao=\"4.00\"><cStat>107</cStat><dhRecbto>"
                                  "2024-01-15T10:00:00-03:00</dhRecbto></retConsStatServ></b></a>");
    EXPECT_TRUE(envolvida.LerXml());
    EXPECT_EQ(envolvida.versao, "4.00");
    EXPECT_EQ(envolvida.cStat, 107);
    EXPECT_EQ(envolvida.dhRecbto, QDateTime(QDate(2024, 1, 15), QTime(10, 0)));
    // The answer has no dhRetorno, so that field stays invalid.
    EXPECT_FALSE(envolvida.dhRetorno.isValid());

    TRetConsStatServ prefixada;
    // A prefixed root element is not matched, so reading fails.
    prefixada.Leitor().setArquivo("<ns:retConsStatServ><cStat>107</cStat></ns:retConsStatServ>");
    EXPECT_FALSE(prefixada.LerXml());
}

TEST(WsMensagens, ReceiptAnswersReadProtocolsOnlyOnceProcessed)
{
    const QString prot = QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID%1\"><chNFe>%1</chNFe><nProt>%1"
                                        "</nProt><cStat>100</cStat><xMotivo>ok</xMotivo></infProt></protNFe>");
    // With cStat 105 the batch is still processing, so the protocol present is not read.
    TRetConsReciDFe em105(QStringLiteral("NFe"));
    em105.Leitor().setArquivo("<retConsReciNFe><cStat>105</cStat>" + prot.arg("1") + "</retConsReciNFe>");
    EXPECT_TRUE(em105.LerXML());
    EXPECT_EQ(em105.ProtDFe().Count(), 0);

    TRetConsReciDFe tres(QStringLiteral("NFe"));
    // With 104 all three protocols are read; the empty one has a blank key but keeps its own XML.
    tres.Leitor().setArquivo("<retConsReciNFe versao=\"4.00\"><nRec>9</nRec><cStat>104</cStat>" + prot.arg("1")
                             + prot.arg("2") + "<protNFe versao=\"4.00\"></protNFe></retConsReciNFe>");
    EXPECT_TRUE(tres.LerXML());
    ASSERT_EQ(tres.ProtDFe().Count(), 3);
    EXPECT_EQ(tres.ProtDFe().Items(0).chDFe, "1");
    EXPECT_EQ(tres.ProtDFe().Items(1).chDFe, "2");
    EXPECT_EQ(tres.ProtDFe().Items(1).XMLprotDFe, prot.arg("2"));
    EXPECT_TRUE(tres.ProtDFe().Items(2).chDFe.isEmpty());
    EXPECT_FALSE(tres.ProtDFe().Items(2).XMLprotDFe.isEmpty());

    TConsReciDFe cons(QStringLiteral("4.00"), NameSpaceNFeAtributo(), QStringLiteral("NFe"));
    // A receipt number containing a letter makes generation fail.
    cons.nRec = QStringLiteral("35123400000000X");
    EXPECT_FALSE(cons.GerarXML());

    TretEnvNFe semInfRec;
    // A 103 answer without infRec reads, leaving an empty receipt and tMed 0.
    semInfRec.Leitor().setArquivo("<retEnviNFe><cStat>103</cStat></retEnviNFe>");
    EXPECT_TRUE(semInfRec.LerXml());
    EXPECT_TRUE(semInfRec.infRec().nRec.isEmpty());
    EXPECT_EQ(semInfRec.infRec().tMed, 0);
}

TEST(WsMensagens, QueryAnswersReadProtocolCancellationAndEvents)
{
    TRetConsSitNFe desconhecida;
    // With 217 the protocol present is not read and no cancellation is filled.
    desconhecida.Leitor().setArquivo("<retConsSitNFe><cStat>217</cStat><protNFe><infProt><nProt>1</nProt>"
                                     "</infProt></protNFe></retConsSitNFe>");
    EXPECT_TRUE(desconhecida.LerXml());
    EXPECT_TRUE(desconhecida.protNFe().nProt.isEmpty());
    EXPECT_EQ(desconhecida.retCancNFe().cStat, 0);

    TRetConsSitNFe cancelada;
    // The infCanc block fills retCancNFe, and each procEventoNFe is listed; the second one's type
    // 110110 maps to teCCe.
    cancelada.Leitor().setArquivo(
        "<retConsSitNFe><cStat>101</cStat><infCanc><cStat>101</cStat><nProt>777</nProt></infCanc>"
        "<procEventoNFe><evento><infEvento Id=\"A\"><tpEvento>110111</tpEvento></infEvento></evento>"
        "<retEvento><infEvento><cStat>135</cStat><tpEvento>110111</tpEvento><nProt>8</nProt></infEvento></retEvento>"
        "</procEventoNFe><procEventoNFe><retEvento><infEvento><cStat>135</cStat><tpEvento>110110</tpEvento>"
        "</infEvento></retEvento></procEventoNFe></retConsSitNFe>");
    EXPECT_TRUE(cancelada.LerXml());
    EXPECT_EQ(cancelada.retCancNFe().nProt, "777");
    ASSERT_EQ(cancelada.procEventoNFe().Count(), 2);
    EXPECT_EQ(cancelada.procEventoNFe().Items(0).RetEventoNFe().retEvento.at(0).nProt, "8");
    EXPECT_EQ(cancelada.procEventoNFe().Items(1).RetEventoNFe().retEvento.at(0).tpEvento, teCCe);
    // Each event's XML keeps its full procEventoNFe text, opening tag included.
    EXPECT_TRUE(cancelada.procEventoNFe().Items(1).RetEventoNFe().XML.startsWith("<procEventoNFe>"));

    TConsSitNFe cons;
    cons.Versao = QStringLiteral("4.00");
    cons.chNFe = kChave;
    // tpAmb is not set here, yet the output carries tpAmb 2.
    EXPECT_TRUE(cons.GerarXML());
    EXPECT_EQ(cons.Gerador().ArquivoFormatoXML,
              "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><xServ>"
              "CONSULTAR</xServ><chNFe>" + kChave + "</chNFe></consSitNFe>");
}

// The authority answered a synchronous request "103 Lote recebido" with a receipt: no handler
// marks anything handled, yet the receipt is followed and the note ends authorised.
TEST_F(WsFrameTest, ASynchronousSendAnswered103FollowsItsReceiptWithoutRaising)
{
    // The note is loaded once; its send meets a 103 answer and then a processed receipt.
    notaFalsa();
    TWebServices ws(&host);
    respostas = QStringList{
        respostaSoap("NFeAutorizacao4", "<retEnviNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>103</cStat><xMotivo>Lote "
                                        "recebido com sucesso</xMotivo><infRec><nRec>351234000000010</nRec><tMed>1"
                                        "</tMed></infRec></retEnviNFe>"),
        respostaSoap("NFeRetAutorizacao4", "<retConsReciNFe versao=\"4.00\"><tpAmb>2</tpAmb><nRec>351234000000010"
                                           "</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo>"
                                           + protNFe(100, "Autorizado o uso da NF-e") + "</retConsReciNFe>")};
    // The 103 with a receipt is followed without raising, and Envia returns true.
    EXPECT_TRUE(ws.Envia(QStringLiteral("1"), true, false));
    ASSERT_EQ(envios.size(), 2);
    EXPECT_TRUE(envios[1].dados.contains("<nRec>351234000000010</nRec>"));
    EXPECT_EQ(host.Nota(0).cStat(), 100);
    // The sale reads 100 from the applied protocol, not the batch's 103.
    EXPECT_EQ(ws.EnviarCStat(), 100); // what the sale reads
    EXPECT_TRUE(host.Nota(0).XMLOriginal().contains("<nfeProc"));
    // No line in the log is an error, since the 103 was a normal path.
    for (const QString &linha : host.log)
        EXPECT_FALSE(linha.startsWith("ERRO: ")) << linha.toStdString();

    // The next plain synchronous send answers with its own status again.
    envios.clear();
    respostas.clear();
    resposta = retEnviSincrono(100, "Autorizado o uso da NF-e");
    // A new batch "2" gets one plain synchronous answer, so only one send happens and its own
    // status is reported.
    EXPECT_TRUE(ws.Envia(QStringLiteral("2"), true, false));
    EXPECT_EQ(envios.size(), 1);
    EXPECT_EQ(ws.EnviarCStat(), 100);
}
