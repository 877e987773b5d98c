// The emission component: batch limits and the web-service operations against a recording double,
// the status callback, the contingency key, schema-file lookup and saving of XML files.
#include "component_support.h"

#include "core/relogio.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

using namespace comptest;

namespace {

// Reads the file as UTF-8; a missing file gives an empty string, which no expected text matches.
QString lerTexto(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Creates the folder and writes each named file with a minimal schema root, whatever its
// extension, so only names and versions decide the lookup. A failed ASSERT leaves only this
// helper.
void criarArquivos(const QString &pasta, const QStringList &nomes)
{
    QDir().mkpath(pasta);
    for (const QString &nome : nomes) {
        QFile f(pasta + QLatin1Char('/') + nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>");
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Batch limits

TEST_F(ComponenteTest, BatchOfNotesAcceptsUpToFiftyAndNamesTheCountBeyond)
{
    ASSERT_TRUE(usarCertificado());
    // An empty batch is refused before any note is sent.
    EXPECT_EQ(erroDe([&] { m_fiscal.Enviar(QStringLiteral("1"), false, true, false); }),
              QStringLiteral("ERRO: Nenhuma NF-e adicionada ao Lote"));
    // The previous batch's results are dropped even when the batch is refused.
    EXPECT_EQ(m_ws->chamadas, QStringList{QStringLiteral("LimparEnvio")});

    // 51 notes, numbered 1000 to 1050; the error names the count and no send happens.
    for (int i = 0; i < 51; ++i)
        novaNota(1000 + i);
    m_ws->chamadas.clear();
    EXPECT_EQ(erroDe([&] { m_fiscal.Enviar(1, false, true, false); }),
              QStringLiteral("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. "
                             "Quantidade atual: 51"));
    EXPECT_FALSE(m_ws->chamadas.contains(QStringLiteral("Envia 1 1 0")));

    // Saving is turned off before the batch of 50 that is accepted.
    m_fiscal.Configuracoes().Arquivos().SetSalvar(false);
    m_fiscal.NotasFiscais().Clear();
    for (int i = 0; i < 50; ++i)
        novaNota(1000 + i);
    m_ws->chamadas.clear();
    EXPECT_TRUE(m_fiscal.Enviar(QStringLiteral("1"), false, true, false));
    // Only the clean-up and one send are expected, both for batch 1.
    EXPECT_EQ(m_ws->chamadas, (QStringList{QStringLiteral("LimparEnvio"), QStringLiteral("Envia 1 1 0")}));
    // Every note went out signed and with its QR code.
    for (int i = 0; i < 50; ++i) {
        NotaFiscal *nota = m_fiscal.NotasFiscais().Items(i);
        EXPECT_TRUE(nota->XMLOriginal().contains(QStringLiteral("<SignatureValue>"))) << i;
        EXPECT_FALSE(nota->NFe().infNFeSupl.qrCode.isEmpty()) << i;
    }
}

TEST_F(ComponenteTest, BatchOfEventsAcceptsUpToTwentyAndNamesTheCountBeyond)
{
    EXPECT_EQ(erroDe([&] { m_fiscal.EnviarEvento(1); }), QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"));

    // 21 events, one over the limit; the batch is refused before any web-service call.
    for (int i = 0; i < 21; ++i)
        m_fiscal.EventoNFe().Evento.New()->InfEvento.chNFe = QStringLiteral("3524031234567800019565001000000%1")
                                                                  .arg(1000 + i);
    EXPECT_EQ(erroDe([&] { m_fiscal.EnviarEvento(1); }),
              QStringLiteral("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21"));
    EXPECT_TRUE(m_ws->chamadas.isEmpty());

    m_fiscal.EventoNFe().Evento.Clear();
    // Twenty empty events are accepted, and the batch number passed in is stored as idLote.
    for (int i = 0; i < 20; ++i)
        m_fiscal.EventoNFe().Evento.New();
    EXPECT_TRUE(m_fiscal.EnviarEvento(7));
    EXPECT_EQ(m_ws->chamadas, QStringList{QStringLiteral("EnvEvento 7")});
    EXPECT_EQ(m_fiscal.EventoNFe().idLote, 7);
}

// ---------------------------------------------------------------------------------------------
// Events, queries, cancellation and voiding

TEST_F(ComponenteTest, EventTakesWhatItLacksFromItsLoadedNote)
{
    NotaFiscal *nota = novaNota();
    // Generating the XML gives the note its 44-character key, and the protocol set next is the one
    // events should copy.
    nota->GerarXML();
    const QString chave = nota->NumID();
    ASSERT_EQ(chave.size(), 44);
    nota->NFe().procNFe.nProt = QStringLiteral("135240000000777");

    auto &eventos = m_fiscal.EventoNFe().Evento;
    TInfEvento &semNada = eventos.New()->InfEvento; // no key, no CNPJ, sequence 0
    semNada.tpEvento = teCancelamento;
    TInfEvento &comSeq = eventos.New()->InfEvento;
    comSeq.tpEvento = teCancelamento;
    comSeq.chNFe = chave;
    comSeq.nSeqEvento = 3;
    comSeq.CNPJ = QStringLiteral("11222333000181");
    comSeq.detEvento.nProt = QStringLiteral("999");

    // The empty event takes sequence 1, homologation, the store's CNPJ, the loaded note's key and
    // its protocol; the event that carries its own values keeps them.
    EXPECT_TRUE(m_fiscal.EnviarEvento(2));
    EXPECT_EQ(semNada.nSeqEvento, 1);
    EXPECT_EQ(semNada.tpAmb, taHomologacao);
    EXPECT_EQ(semNada.CNPJ, kCNPJLoja);
    EXPECT_EQ(semNada.chNFe, chave);
    EXPECT_EQ(semNada.detEvento.nProt, QStringLiteral("135240000000777"));
    EXPECT_EQ(comSeq.nSeqEvento, 3);
    EXPECT_EQ(comSeq.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(comSeq.detEvento.nProt, QStringLiteral("999"));
    EXPECT_EQ(m_ws->chamadas, QStringList{QStringLiteral("EnvEvento 2")});
}

TEST_F(ComponenteTest, CancellationWithoutProtocolAsksTheAuthority)
{
    NotaFiscal *nota = novaNota();
    // This note has no protocol, so cancellation has to query for it first.
    nota->GerarXML();
    const QString chave = nota->NumID();

    // The authority knows the protocol.
    TInfEvento &ev = m_fiscal.EventoNFe().Evento.New()->InfEvento;
    ev.tpEvento = teCancelamento;
    ev.chNFe = chave;
    EXPECT_TRUE(m_fiscal.EnviarEvento(1));
    EXPECT_EQ(ev.detEvento.nProt, m_ws->protocoloConsulta);
    // The query comes before the event, both for the note's key.
    EXPECT_EQ(m_ws->chamadas, (QStringList{QStringLiteral("Consulta ") + chave, QStringLiteral("EnvEvento 1")}));

    // The query answers without a protocol: the event goes with none.
    ev.detEvento.nProt.clear();
    m_ws->protocoloConsulta.clear();
    EXPECT_TRUE(m_fiscal.EnviarEvento(1));
    EXPECT_TRUE(ev.detEvento.nProt.isEmpty());

    // A failed query stops the event with the query's message.
    m_ws->respostaConsulta = false;
    m_ws->msgConsulta = QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ");
    m_ws->chamadas.clear();
    EXPECT_EQ(erroDe([&] { m_fiscal.EnviarEvento(1); }), m_ws->msgConsulta);
    EXPECT_FALSE(m_ws->chamadas.contains(QStringLiteral("EnvEvento 1")));
}

TEST_F(ComponenteTest, EventFailuresRaiseTheirMessages)
{
    novaNota()->GerarXML();
    TInfEvento &ev = m_fiscal.EventoNFe().Evento.New()->InfEvento;
    // A key that no loaded note has is named in the error.
    ev.chNFe = QStringLiteral("35240312345678000195650010000009991000000000");
    EXPECT_EQ(erroDe([&] { m_fiscal.EnviarEvento(1); }),
              QStringLiteral("Não existe NFe com a chave [35240312345678000195650010000009991000000000] carregada"));

    // With no key the event is sent, and the refusal comes as the web service's message.
    ev.chNFe.clear();
    m_ws->respostaEvento = false;
    m_ws->msgEvento = QStringLiteral("Rejeição: Duplicidade de evento");
    EXPECT_EQ(erroDe([&] { m_fiscal.EnviarEvento(1); }), m_ws->msgEvento);

    // A log handler that takes the failure gets a false answer, never a success.
    QStringList log;
    // The handler receives the error text prefixed with "ERRO: "; setting tratado stops it being
    // raised, and the call answers false.
    m_fiscal.OnGerarLog = [&](const QString &linha, bool &tratado) {
        log << linha;
        tratado = true;
    };
    EXPECT_FALSE(m_fiscal.EnviarEvento(1));
    EXPECT_EQ(log, QStringList{QStringLiteral("ERRO: Rejeição: Duplicidade de evento")});
}

TEST_F(ComponenteTest, CancellationBuildsItsEventFromTheQuery)
{
    // With no note loaded, cancellation fails before any call.
    EXPECT_EQ(erroDe([&] { m_fiscal.Cancelamento(QStringLiteral("Cliente desistiu da compra"), 1); }),
              QStringLiteral("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!"));

    NotaFiscal *nota = novaNota();
    nota->GerarXML();
    TInfEvento visto;
    // The event send writes each event's answer back into the batch; here it was registered.
    m_ws->aoEnviarEvento = [&] {
        visto = m_fiscal.EventoNFe().Evento.Items(0)->InfEvento;
        // Setting cStat 135, which counts as a cancellation status, makes Cancelamento succeed.
        m_fiscal.EventoNFe().Evento.Items(0)->RetInfEvento.cStat = 135;
    };
    // The event is dated by the program's clock.
    const QDateTime momento(QDate(2024, 5, 20), QTime(14, 7, 30));
    corvane::core::instalaRelogio([momento] { return momento; });
    // The scope guard puts the default clock back on any exit, including a failed assertion.
    const auto devolveRelogio = qScopeGuard([] { corvane::core::instalaRelogio({}); });
    EXPECT_TRUE(m_fiscal.Cancelamento(QStringLiteral("Cliente desistiu da compra"), 4));
    EXPECT_EQ(visto.dhEvento, momento);
    EXPECT_EQ(visto.chNFe, nota->NumID());
    EXPECT_EQ(visto.cOrgao, 35);
    EXPECT_EQ(visto.tpEvento, teCancelamento);
    EXPECT_EQ(visto.CNPJ, kCNPJLoja);
    EXPECT_EQ(visto.detEvento.nProt, m_ws->protocoloConsulta);
    EXPECT_EQ(visto.detEvento.xJust, QStringLiteral("Cliente desistiu da compra"));
    // The cancellation builds a fresh event with sequence 1, takes its protocol from the query and
    // its reason from the argument.
    EXPECT_EQ(visto.nSeqEvento, 1);
    EXPECT_EQ(m_ws->chamadas, (QStringList{QStringLiteral("Consulta ") + nota->NumID(), QStringLiteral("EnvEvento 4")}));

    // A refused event is reported with the authority's reason for it.
    m_ws->respostaEvento = false;
    // The event refused carries the authority's reason, which becomes the error text.
    m_ws->xMotivoEvento = QStringLiteral("Rejeição: Prazo de Cancelamento superior ao previsto na Legislação");
    EXPECT_EQ(erroDe([&] { m_fiscal.Cancelamento(QStringLiteral("Cliente desistiu da compra"), 4); }),
              m_ws->xMotivoEvento);
}

TEST_F(ComponenteTest, ConsultarReportsWhatTheAuthorityAnswered)
{
    // Without notes or a key, the call fails before querying.
    EXPECT_EQ(erroDe([&] { m_fiscal.Consultar(); }),
              QStringLiteral("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!"));

    NotaFiscal *a = novaNota(1);
    a->GerarXML();
    NotaFiscal *b = novaNota(2);
    b->GerarXML();
    const QStringList chaves{a->NumID(), b->NumID()};

    EXPECT_TRUE(m_fiscal.Consultar());
    // One query per loaded note, in list order.
    EXPECT_EQ(m_ws->chamadas, (QStringList{QStringLiteral("Consulta ") + chaves[0], QStringLiteral("Consulta ") + chaves[1]}));

    // Regression: an unanswered or refused query used to be reported as a success.
    m_ws->respostaConsulta = false;
    // A refused query gives false.
    EXPECT_FALSE(m_fiscal.Consultar());

    // With a key the list is emptied and the key queried once.
    m_ws->chamadas.clear();
    m_ws->respostaConsulta = true;
    // Given a key, the loaded notes are dropped and only that key is queried.
    EXPECT_TRUE(m_fiscal.Consultar(chaves[1]));
    EXPECT_EQ(m_fiscal.NotasFiscais().Count(), 0);
    EXPECT_EQ(m_ws->chamadas, QStringList{QStringLiteral("Consulta ") + chaves[1]});
    m_ws->respostaConsulta = false;
    EXPECT_FALSE(m_fiscal.Consultar(chaves[1]));
}

TEST_F(ComponenteTest, InutilizarPassesTheConfiguredModelAndReportsTheAnswer)
{
    EXPECT_TRUE(m_fiscal.Inutilizar(kCNPJLoja, QStringLiteral("Salto na numeracao do caixa"), 24, 1, 10, 12));
    // The recorded call includes 65, which is not among the arguments; per the test's name it
    // comes from the configured model.
    EXPECT_EQ(m_ws->chamadas,
              QStringList{QStringLiteral("Inutiliza 12345678000195 Salto na numeracao do caixa 24 65 1 10 12")});
    // Regression: a refused voiding used to answer true.
    m_ws->respostaInutiliza = false;
    EXPECT_FALSE(m_fiscal.Inutilizar(kCNPJLoja, QStringLiteral("Salto na numeracao do caixa"), 24, 1, 10, 12));
}

TEST(ComponenteSemWebServices, OperationsRaiseInsteadOfCrashing)
{
    // A component with no web services attached raises an error with a message.
    TFiscalNFe fiscal;
    EXPECT_FALSE(erroDe([&] { fiscal.Consultar(QStringLiteral("1")); }).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Status

TEST_F(ComponenteTest, StatusChangesAreReportedInOrderAndOnlyWhenTheyChange)
{
    ASSERT_TRUE(usarCertificado());
    m_fiscal.Configuracoes().Arquivos().SetSalvar(false);
    QList<TStatusFiscalNFe> vistos;
    // Each change reports the component as sender; the callback records the status it sees at that
    // moment.
    m_fiscal.OnStatusChange = [&](TFiscalDFe *sender) {
        EXPECT_EQ(sender, &m_fiscal);
        vistos << m_fiscal.Status();
    };
    m_ws->aoEnviar = [&] {
        // As the authorisation and receipt services report themselves.
        m_fiscal.SetStatus(stNFeRecepcao);
        m_fiscal.SetStatus(stNFeRecepcao);
        m_fiscal.SetStatus(stNFeRetRecepcao);
        m_fiscal.SetStatus(stIdle);
    };
    novaNota();
    EXPECT_EQ(m_fiscal.Status(), stIdle);
    // Setting the status it already has reports nothing.
    m_fiscal.SetStatus(stIdle);
    EXPECT_TRUE(vistos.isEmpty());

    EXPECT_TRUE(m_fiscal.Enviar(QStringLiteral("1"), false, true, false));
    // The repeated stNFeRecepcao is reported once, so three changes are seen in order.
    EXPECT_EQ(vistos, (QList<TStatusFiscalNFe>{stNFeRecepcao, stNFeRetRecepcao, stIdle}));

    // E-mail: the status goes back to idle also when the send fails.
    vistos.clear();
    // With no mail component attached the send fails, yet the status still goes to e-mail and back
    // to idle.
    EXPECT_EQ(erroDe([&] { m_fiscal.EnviarEmail(QStringLiteral("a@b.com"), QStringLiteral("NFC-e"), {}); }),
              QStringLiteral("Componente FiscalMail não associado"));
    EXPECT_EQ(vistos, (QList<TStatusFiscalNFe>{stNFeEmail, stIdle}));
}

// ---------------------------------------------------------------------------------------------
// Contingency key, status classes, schema identification

TEST(ChaveContingencia, MatchesHandComputedKeys)
{
    struct Caso
    {
        const char *nome;
        const char *uf;
        TTipoNFe tpNF;
        TTipoEmissao tpEmis;
        const char *doc;
        const char *vNF, *vICMS, *vST;
        int dia;
        const char *esperada;
    };
    // Check digits computed by hand (weights 4329876543...; 11 - sum mod 11, 0 for 0 or 1).
    const Caso casos[] = {
        {"foreign recipient", "EX", tnSaida, teFSDA, "12345678000195", "12.34", "0", "0", 7,
         "995000000000000000000000000123422071"},
        {"exit to a CNPJ, ICMS only", "SP", tnSaida, teNormal, "12345678000195", "1500.50", "10", "0", 31,
         "350123456780001950000000015005012314"},
        {"entry: issuer's city, ST only", "SP", tnEntrada, teContingencia, " 12345678909 ", "9.99", "0", "5", 1,
         "412000123456789090000000000099921015"},
        {"a document with punctuation gives check digit 0", "SP", tnSaida, teNormal, "123.456.789-09", "1.00",
         "0", "0", 2, "350123.456.789-" "09" "00000000000100" "22" "02" "0"},
    };
    // The cities, month and year are the same for every case; only the fields in Caso change.
    TFiscalNFe fiscal;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe n;
        n.Dest.EnderDest.UF = QString::fromLatin1(c.uf);
        n.Dest.EnderDest.cMun = 3550308;
        n.Emit.EnderEmit.cMun = 4106902;
        n.Ide.tpNF = c.tpNF;
        n.Ide.tpEmis = c.tpEmis;
        n.Dest.CNPJCPF = QString::fromLatin1(c.doc);
        n.Total.ICMSTot.vNF = dec(c.vNF);
        n.Total.ICMSTot.vICMS = dec(c.vICMS);
        n.Total.ICMSTot.vST = dec(c.vST);
        n.Ide.dEmi = QDateTime(QDate(2024, 3, c.dia), QTime(12, 0));
        EXPECT_EQ(fiscal.GerarChaveContingencia(n), QString::fromLatin1(c.esperada));
    }
}

TEST(StatusSefaz, ClassesOfCStat)
{
    // Expected to count as authorised and processed, and not as cancelled.
    for (int c : {100, 110, 150, 301, 302, 303}) {
        EXPECT_TRUE(TFiscalNFe::CstatConfirmada(c)) << c;
        EXPECT_TRUE(TFiscalNFe::CstatProcessado(c)) << c;
        EXPECT_FALSE(TFiscalNFe::CstatCancelada(c)) << c;
    }
    // Expected to count as cancelled, and not as authorised.
    for (int c : {101, 135, 151, 155}) {
        EXPECT_TRUE(TFiscalNFe::CstatCancelada(c)) << c;
        EXPECT_FALSE(TFiscalNFe::CstatConfirmada(c)) << c;
    }
    // Expected to count as neither authorised nor cancelled.
    for (int c : {0, 103, 104, 107, 204, 539})
        EXPECT_FALSE(TFiscalNFe::CstatConfirmada(c) || TFiscalNFe::CstatCancelada(c)) << c;

    // Whether authorisation applies depends on the version, model and state code taken together.
    EXPECT_TRUE(TFiscalNFe::EhAutorizacao(ve400, moNFCe, 13));
    EXPECT_TRUE(TFiscalNFe::EhAutorizacao(ve310, moNFCe, 35));
    EXPECT_FALSE(TFiscalNFe::EhAutorizacao(ve310, moNFCe, 13));
    EXPECT_TRUE(TFiscalNFe::EhAutorizacao(ve310, moNFe, 13));
    EXPECT_FALSE(TFiscalNFe::EhAutorizacao(ve200, moNFe, 35));
}

TEST(IdentificaSchema, ByTheDocumentsOwnGroup)
{
    // The schema follows the document's group; for events it follows tpEvento after trimming, so "
    // 110111 " still matches. An unknown root falls back to schNfe.
    const struct { const char *xml; TSchemaNFe schema; } casos[] = {
        {"<NFe><infNFe Id=\"x\"></infNFe></NFe>", schNfe},
        {"<cancNFe><infCanc></infCanc></cancNFe>", schcancNFe},
        {"<inutNFe><infInut></infInut></inutNFe>", schInutNFe},
        {"<evento><infEvento><tpEvento> 110111 </tpEvento></infEvento></evento>", schEnvEventoCancNFe},
        {"<evento><infEvento><tpEvento>210240</tpEvento></infEvento></evento>", schEnvConfRecebto},
        {"<evento><infEvento><tpEvento>110140</tpEvento></infEvento></evento>", schEnvEPEC},
        {"<evento><infEvento><tpEvento>110110</tpEvento></infEvento></evento>", schEnvCCe},
        {"<qualquer/>", schNfe},
    };
    TFiscalNFe fiscal;
    for (const auto &c : casos)
        EXPECT_EQ(fiscal.IdentificaSchema(QString::fromLatin1(c.xml)), c.schema) << c.xml;
}

// ---------------------------------------------------------------------------------------------
// Schema files

TEST_F(ComponenteTest, SchemaLookupTakesTheBestVersionIgnoringLetterCase)
{
    struct Caso
    {
        const char *nome;
        QStringList arquivos;
        double pedida;
        const char *esperado; // "" = none
        double versao;
    };
    // The lookup takes the highest version not above the one asked, ignores letter case, and
    // ignores files whose name only contains "nfe". Asking for version 0 takes the unversioned
    // file.
    const Caso casos[] = {
        {"both versions", {"nfe_v3.10.xsd", "nfe_v4.00.xsd", "leiauteNFe_v4.00.xsd"}, 4.0, "nfe_v4.00.xsd", 4.0},
        {"only an older one", {"nfe_v3.10.xsd", "tiposBasico_v4.00.xsd"}, 4.0, "nfe_v3.10.xsd", 3.1},
        {"only a newer one", {"nfe_v5.00.xsd"}, 4.0, "", 0},
        {"other letter case", {"NFe_V4.00.XSD"}, 4.0, "NFe_V4.00.XSD", 4.0},
        {"no version asked", {"Nfe.xsd", "nfe_v4.00.xsd"}, 0, "Nfe.xsd", 0},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case gets its own folder, schemas0, schemas1 and so on; the empty-folder test shows
        // the file list is read again only when the folder changes.
        const QString pasta = m_dir.path() + QStringLiteral("/schemas%1").arg(n++);
        criarArquivos(pasta, c.arquivos);
        m_fiscal.Configuracoes().Arquivos().SetPathSchemas(pasta);
        // The version is both input and output: the asked version goes in and the version found
        // comes out, or 0 when none is found.
        double versao = c.pedida;
        QString arquivo;
        m_fiscal.LocalizarArquivoSchema(QStringLiteral("nfe"), versao, arquivo);
        // An empty expected name means that no file is found.
        EXPECT_EQ(arquivo, *c.esperado ? pasta + QLatin1Char('/') + QString::fromLatin1(c.esperado) : QString());
        EXPECT_DOUBLE_EQ(versao, c.versao);
    }
}

TEST_F(ComponenteTest, SchemaOfTheAuthorisationIsFoundAmongTheOfficialFiles)
{
    // The service's schema is named "Nfe"; the official file is "nfe_v4.00.xsd".
    EXPECT_EQ(m_fiscal.GerarNomeArqSchema(LayNfeAutorizacao, 4.0),
              QStringLiteral(CORVANE_SCHEMAS_DIR "/nfe_v4.00.xsd"));
    EXPECT_EQ(m_fiscal.GerarNomeArqSchema(LayNfeConsulta, 4.0),
              QStringLiteral(CORVANE_SCHEMAS_DIR "/consSitNFe_v4.00.xsd"));
    EXPECT_EQ(m_fiscal.GerarNomeArqSchemaEvento(schcancNFe, 1.0),
              QStringLiteral(CORVANE_SCHEMAS_DIR "/e110111_v1.00.xsd"));
    EXPECT_EQ(m_fiscal.GerarNomeArqSchemaEvento(schEnvEPEC, 1.0),
              QStringLiteral(CORVANE_SCHEMAS_DIR "/e110140NFCe_v1.00.xsd"));
    EXPECT_TRUE(m_fiscal.GerarNomeArqSchemaEvento(schcancNFe, 0).isEmpty());
}

TEST_F(ComponenteTest, EmptySchemaFolderIsNamedInTheError)
{
    const QString pasta = m_dir.path() + QStringLiteral("/vazia");
    // A folder with no schema file gives an error that names the folder with a trailing '/'.
    criarArquivos(pasta, {QStringLiteral("leiame.txt")});
    m_fiscal.Configuracoes().Arquivos().SetPathSchemas(pasta);
    double versao = 4.0;
    QString arquivo;
    EXPECT_EQ(erroDe([&] { m_fiscal.LocalizarArquivoSchema(QStringLiteral("nfe"), versao, arquivo); }),
              QStringLiteral("Nenhum arquivo de Schema encontrado na pasta: \r\n") + pasta + QLatin1Char('/'));

    // The list is read again when the folder changes.
    criarArquivos(pasta, {QStringLiteral("nfe_v4.00.xsd")});
    // Pointing away and back forces the list to be read again, so the file created just now is
    // found.
    m_fiscal.Configuracoes().Arquivos().SetPathSchemas(QStringLiteral(CORVANE_SCHEMAS_DIR));
    m_fiscal.LocalizarArquivoSchema(QStringLiteral("nfe"), versao, arquivo);
    m_fiscal.Configuracoes().Arquivos().SetPathSchemas(pasta);
    m_fiscal.LocalizarArquivoSchema(QStringLiteral("nfe"), versao, arquivo);
    EXPECT_EQ(arquivo, pasta + QStringLiteral("/nfe_v4.00.xsd"));
}

// ---------------------------------------------------------------------------------------------
// Saving files

TEST_F(ComponenteTest, GravarPlacesAndEncodesTheFile)
{
    const QString outra = m_dir.path() + QStringLiteral("/outra");
    const QString propria = m_dir.path() + QStringLiteral("/propria/sub");

    // A name with its own folder ignores aPath.
    EXPECT_TRUE(m_fiscal.Gravar(propria + QStringLiteral("/a.xml"), QStringLiteral("<a>1<-><-></a>"), outra));
    EXPECT_EQ(lerTexto(propria + QStringLiteral("/a.xml")),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>1</a>"));
    EXPECT_FALSE(QFile::exists(outra + QStringLiteral("/a.xml")));

    // Without a folder of its own: aPath, else PathSalvar.
    EXPECT_TRUE(m_fiscal.Gravar(QStringLiteral("b.xml"), QStringLiteral("<b>ação</b>"), outra));
    EXPECT_EQ(lerTexto(outra + QStringLiteral("/b.xml")),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><b>ação</b>"));
    EXPECT_TRUE(m_fiscal.Gravar(QStringLiteral("c.xml"), QStringLiteral("<c/>")));
    // With neither a folder nor aPath, the file goes to the save folder, Docs under the fixture's
    // temporary folder.
    EXPECT_TRUE(QFile::exists(m_dir.path() + QStringLiteral("/Docs/c.xml")));

    // Another declared encoding is replaced (the file is UTF-8); a UTF-8 one is kept as written.
    EXPECT_TRUE(m_fiscal.Gravar(QStringLiteral("d.xml"), QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><d>é</d>"), outra));
    EXPECT_EQ(lerTexto(outra + QStringLiteral("/d.xml")), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><d>é</d>"));
    const QString utf8 = QStringLiteral("<?xml version='1.0' encoding='utf-8'?><e/>");
    EXPECT_TRUE(m_fiscal.Gravar(QStringLiteral("e.xml"), utf8, outra));
    // A declaration already in UTF-8, single quotes included, is written unchanged.
    EXPECT_EQ(lerTexto(outra + QStringLiteral("/e.xml")), utf8);

    // An empty text leaves an existing file alone.
    EXPECT_TRUE(m_fiscal.Gravar(QStringLiteral("e.xml"), QString(), outra));
    EXPECT_EQ(lerTexto(outra + QStringLiteral("/e.xml")), utf8);
}

// The note folders are made once per process; one removed since (a cleaning, a backup that moves
// it) is made again by the next note instead of failing it.
TEST_F(ComponenteTest, GravarMakesAgainAFolderRemovedSinceTheLastNote)
{
    const QString pasta = m_dir.path() + QStringLiteral("/V/202612");
    // Both values of the last argument must make the removed folder again.
    for (const bool sincronizar : {true, false}) {
        SCOPED_TRACE(sincronizar);
        ASSERT_TRUE(m_fiscal.Gravar(QStringLiteral("a-nfe.xml"), QStringLiteral("<a/>"), pasta, true, sincronizar));
        // Removes the whole month folder, as a cleaning would, between two saves.
        ASSERT_TRUE(QDir(m_dir.path() + QStringLiteral("/V")).removeRecursively());
        EXPECT_TRUE(m_fiscal.Gravar(QStringLiteral("b-nfe.xml"), QStringLiteral("<b/>"), pasta, true, sincronizar));
        EXPECT_EQ(lerTexto(pasta + QStringLiteral("/b-nfe.xml")),
                  QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><b/>"));
    }
}

TEST_F(ComponenteTest, GravarWithoutNameRaisesOrAnswersFalseWhenHandled)
{
    // With no name, the error is raised.
    EXPECT_EQ(erroDe([&] { m_fiscal.Gravar(QString(), QStringLiteral("<a/>")); }),
              QStringLiteral("Erro ao salvar.\r\nNome de arquivo não informado"));
    QStringList log;
    m_fiscal.OnGerarLog = [&](const QString &linha, bool &tratado) {
        log << linha;
        tratado = true;
    };
    // A path that ends in a folder separator counts as no name; with the handler set, the call
    // answers false.
    EXPECT_FALSE(m_fiscal.Gravar(m_dir.path() + QStringLiteral("/pasta/"), QStringLiteral("<a/>")));
    EXPECT_EQ(log, QStringList{QStringLiteral("ERRO: Erro ao salvar.\r\nNome de arquivo não informado")});
}
