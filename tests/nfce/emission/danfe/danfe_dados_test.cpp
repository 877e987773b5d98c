// The report driver: template loading and its messages, the notes of the list, margins, the
// objects shown or hidden, and the values the data sets hand to the templates.
#include "danfe_support.h"

#include "nfce/emission/danfe/fiscalnfedanfe.h"
#include "platform/core/paths.h"
#include "report/reporterror.h"

#include <QFile>
#include <QFileInfo>

namespace corvane::nfce::teste {
namespace {

QVariant Campo(TFiscalNFeDANFCEFR &d, const char *conjunto, const char *campo, int linha = 0)
{
    // Looks up the named data set on the driver and returns one field from the given row, which is
    // the first row unless another is asked for. Both names are built from Latin-1 C strings, so
    // only ASCII names are meant here.
    return d.Driver().DataSet(QString::fromLatin1(conjunto)).value(linha, QString::fromLatin1(campo));
}

// Each bad template path must end in an EFiscalNFeDANFEFR with the operator's message rather than
// a crash. The first case, made only of spaces, counts as no path at all. The two missing paths
// differ only in letter case, and each is quoted back as given.
TEST(DanfeDriver, TemplateMessagesNeverACrash)
{
    ImpressoraDANFE impressora;
    TNFe &nfe = impressora.fiscal.NotasFiscais().Add()->NFe();
    NotaDANFE(nfe, Situacao::Autorizada);
    struct Caso
    {
        QString arquivo;
        QString mensagem;
    } casos[] = {
        {QStringLiteral("  "), QStringLiteral("Caminho do arquivo de impressão do DANFE não assinalado.")},
        {QStringLiteral("/nao/existe/DANFeNFCe.fr3"),
         QStringLiteral("Caminho do arquivo de impressão do DANFE \"/nao/existe/DANFeNFCe.fr3\" inválido.")},
        {QStringLiteral("/nao/existe/DANFENFCE.FR3"),
         QStringLiteral("Caminho do arquivo de impressão do DANFE \"/nao/existe/DANFENFCE.FR3\" inválido.")},
    };
    for (const Caso &c : casos) {
        impressora.danfe.SetFastFile(c.arquivo);
        try {
            // Reaching the next line means no exception was thrown, so the case is recorded as a
            // failure with the offending path.
            impressora.danfe.ImprimirDANFE(&nfe);
            ADD_FAILURE() << c.arquivo.toStdString();
        } catch (const EFiscalNFeDANFEFR &e) {
            EXPECT_EQ(e.message(), c.mensagem);
        }
    }
    // None of the failed attempts may have reached the printer sink.
    EXPECT_TRUE(impressora.impressos.isEmpty());
    // A template given as text, and a file name in another letter case, both load.
    impressora.danfe.SetFastFile(QStringLiteral("<report><band><text>[Identificacao.NNF]</text></band></report>"));
    impressora.danfe.ImprimirDANFE(&nfe);
    // This name differs in case from the file in the models folder, so the lookup has to match
    // names regardless of case.
    impressora.danfe.SetFastFile(PastaModelos() + QStringLiteral("danfenfce.FR3"));
    impressora.danfe.ImprimirDANFE(&nfe);
    // Exactly the two good loads printed, one entry each.
    EXPECT_EQ(impressora.impressos.size(), 2);

    // This driver was never given a fiscal object. Passing no note is then refused with the
    // message about the FiscalNFe property, before any printing.
    TFiscalNFeDANFCEFR solto;
    solto.SetFastFile(PastaModelos() + QStringLiteral("DANFeNFCe.fr3"));
    try {
        solto.ImprimirDANFE(nullptr);
        ADD_FAILURE();
    } catch (const EFiscalNFeDANFEFR &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Propriedade FiscalNFe não assinalada."));
    }
}

// Two notes in the fiscal list, one authorised and one offline, must come out as a single prepared
// report with one page per note, in list order.
TEST(DanfeDriver, EveryNoteOfTheListInOneReportMarginsAndBands)
{
    ImpressoraDANFE impressora;
    TNFe &a = impressora.fiscal.NotasFiscais().Add()->NFe();
    NotaDANFE(a, Situacao::Autorizada);
    TNFe &b = impressora.fiscal.NotasFiscais().Add()->NFe();
    NotaDANFE(b, Situacao::Offline);
    impressora.danfe.MargemSuperior = 4;
    impressora.danfe.MargemEsquerda = 0;
    // The report is prepared from the fiscal object's list, since no single note is passed.
    const report::PreparedReport *r = impressora.danfe.PreparedReport();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->pages.size(), 2);
    // In marginMm, index 0 holds the top margin, set to 4 mm here, and index 2 holds the left
    // margin.
    EXPECT_EQ(r->pages.at(0).marginMm[0], 4);
    EXPECT_EQ(r->pages.at(0).marginMm[2], 2); // zero keeps the template's
    auto texto = [](const report::PreparedPage &p) {
        QString t;
        for (const report::PreparedLine &l : p.lines)
            t += l.text + u'\n';
        return t;
    };
    // Only the offline note's page carries the contingency text and the establishment copy. The
    // authorised note's page has neither.
    EXPECT_FALSE(texto(r->pages.at(0)).contains(QStringLiteral("EMITIDA EM CONTINGÊNCIA")));
    EXPECT_TRUE(texto(r->pages.at(1)).contains(QStringLiteral("EMITIDA EM CONTINGÊNCIA")));
    EXPECT_TRUE(texto(r->pages.at(1)).contains(QStringLiteral("Via Estabelecimento")));

    QTemporaryDir pasta;
    impressora.danfe.SetPathPDF(pasta.path());
    // Exporting the whole list leaves ArquivoPDF naming the last note exported, so the file is
    // named after b's key.
    impressora.fiscal.NotasFiscais().ImprimirPDF();
    EXPECT_EQ(QFileInfo(impressora.danfe.ArquivoPDF()).fileName(), Chave(b) + QStringLiteral("-nfe.pdf"));
    EXPECT_TRUE(QFile::exists(impressora.danfe.ArquivoPDF()));

    // The summary print is the same report.
    impressora.danfe.ImprimirDANFE(nullptr);
    impressora.danfe.ImprimirDANFEResumido(nullptr);
    ASSERT_EQ(impressora.impressos.size(), 2);
    // The summary call must produce byte-identical output.
    EXPECT_EQ(impressora.impressos.at(0), impressora.impressos.at(1));
}

TEST(DanfeDriver, PrintsToTheReceiptPrintersPortAndTellsItsFailure)
{
    QTemporaryDir programa;
    // The program folder is pointed at a temporary directory. This is where the "LPT7" port is
    // written, as LPT7.txt.
    setProgramFolder(programa.path());
    TFiscalNFe fiscal;
    TFiscalNFeDANFCEFR d;
    d.SetFiscalNFe(&fiscal);
    // With the preview off, Imprimir sends straight to the port.
    d.MostraPreview = false;
    d.SetFastFile(PastaModelos() + QStringLiteral("DANFeNFCe.fr3"));
    TNFe &n = fiscal.NotasFiscais().Add()->NFe();
    NotaDANFE(n, Situacao::Autorizada);
    d.Impressora = QStringLiteral("LPT7");
    // Two copies must appear in the port file, each ending in its own cut sequence.
    d.SetNumCopias(2);
    fiscal.NotasFiscais().Imprimir();
    QFile porta(programa.path() + QStringLiteral("/LPT7.txt"));
    ASSERT_TRUE(porta.open(QIODevice::ReadOnly));
    const QByteArray bytes = porta.readAll();
    EXPECT_EQ(bytes.count("\x1D\x56\x42"), 2); // two copies, each cut
    EXPECT_TRUE(bytes.contains("MERCADO CORVANE LTDA"));
    // An unreachable printer path must surface as report::ReportError from the list's Imprimir.
    d.Impressora = QStringLiteral("/nao/existe/impressora");
    EXPECT_THROW(fiscal.NotasFiscais().Imprimir(), report::ReportError);
    // The program folder is reset so that later tests do not write into the removed temporary
    // directory.
    setProgramFolder(QString());
}

TEST(DanfeDados, IdentificationPartiesTotalsAndPayments)
{
    ImpressoraDANFE impressora;
    TFiscalNFeDANFCEFR &d = impressora.danfe;
    TNFe n;
    NotaDANFE(n, Situacao::Autorizada);
    // The note's own change is cleared, so the "Troco R$" row and the paid total come only from
    // the driver's vTroco set next.
    n.pag.vTroco = Decimal4();
    d.vTroco = D("7.70");
    // With item printing off, DadosProdutos stays empty, but QtdeItens still reports the note's 4
    // items.
    d.ImprimeItens = false;
    // A logo path that does not exist is not an error. LogoCarregado then carries the path itself
    // as bytes.
    d.Logo = QStringLiteral("/nao/existe/logo.png");
    d.Driver().PrepareReport(&n);

    EXPECT_EQ(Campo(d, "Identificacao", "Id").toString(), Chave(n));
    EXPECT_EQ(Campo(d, "Identificacao", "NNF").toString(), QStringLiteral("000.001.234"));
    EXPECT_EQ(Campo(d, "Identificacao", "DEmi").toString(), QStringLiteral("10/05/2024 14:30:15"));
    EXPECT_EQ(Campo(d, "Identificacao", "MensagemFiscal").toString(), QStringLiteral("ÁREA DE MENSAGEM FISCAL"));
    EXPECT_EQ(Campo(d, "Identificacao", "URL").toString(), n.infNFeSupl.urlChave);
    EXPECT_EQ(Campo(d, "Emitente", "XNome").toString(), QStringLiteral("Mercado Corvane"));
    EXPECT_EQ(Campo(d, "Emitente", "Fone").toString(), QStringLiteral("(11)3333-4444"));
    EXPECT_EQ(Campo(d, "Emitente", "DESCR_CST").toString(), QStringLiteral("CST"));
    EXPECT_EQ(Campo(d, "Destinatario", "Consumidor").toString(),
              QStringLiteral("CONSUMIDOR CPF: 529.982.247-25 JOSÉ DA SILVA"));
    EXPECT_EQ(d.Driver().DataSet(QStringLiteral("DadosProdutos")).rowCount(), 0);
    EXPECT_EQ(Campo(d, "Parametros", "QtdeItens").toInt(), 4);
    EXPECT_EQ(Campo(d, "Parametros", "Contingencia_Descricao").toString(), QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"));
    // For an authorised note, the contingency pair holds the authorisation protocol and its
    // receipt time.
    EXPECT_EQ(Campo(d, "Parametros", "Contingencia_Valor").toString(), QStringLiteral("135240000012345 10/05/2024 14:30:21"));
    EXPECT_EQ(Campo(d, "Parametros", "Mensagem0").toString(), QString());
    EXPECT_EQ(Campo(d, "Parametros", "LogoCarregado").toByteArray(), QByteArray("/nao/existe/logo.png"));
    // The change given by the sale: a "Troco R$" row and the products total plus the change.
    const report::DataSet &pag = d.Driver().DataSet(QStringLiteral("Pagamento"));
    // There are two payment rows from the note plus the change row appended last, so the change
    // sits at index 2.
    ASSERT_EQ(pag.rowCount(), 3);
    EXPECT_EQ(pag.value(2, QStringLiteral("tPag")).toString(), QStringLiteral("Troco R$"));
    EXPECT_DOUBLE_EQ(pag.value(2, QStringLiteral("vPag")).toDouble(), 7.70);
    EXPECT_EQ(pag.value(0, QStringLiteral("CNPJ")).toString(), QStringLiteral("01.027.058/0001-91"));
    EXPECT_EQ(pag.value(1, QStringLiteral("CNPJ")).toString(), QStringLiteral("00.000.000/0000-00"));
    // The total paid is the products total of 72.47 plus the 7.70 change, giving 80.17.
    EXPECT_DOUBLE_EQ(Campo(d, "CalculoImposto", "vTotPago").toDouble(), 72.47 + 7.70);
    // For a consumer note, VTribPerc stays null, while the NFe printer below fills it.
    EXPECT_TRUE(Campo(d, "CalculoImposto", "VTribPerc").isNull());
    // A consumer note has no duplicates, invoice or delivery place, so these three data sets are
    // empty.
    EXPECT_EQ(d.Driver().DataSet(QStringLiteral("Duplicatas")).rowCount(), 0);
    EXPECT_EQ(d.Driver().DataSet(QStringLiteral("Fatura")).rowCount(), 0);
    EXPECT_EQ(d.Driver().DataSet(QStringLiteral("LocalEntrega")).rowCount(), 0);
    EXPECT_EQ(Campo(d, "Transportador", "ModFrete").toString(), ModFreteToDescStr(mfSemFrete, ve400));
}

// Each case fixes how the note's situation, a cancellation or an explicit protocol text drives the
// fiscal message, Mensagem0, and the protocol and access-key captions.
TEST(DanfeDados, FiscalMessageWatermarkAndProtocolByCase)
{
    struct Caso
    {
        const char *nome;
        Situacao situacao;
        bool cancelada;
        const char *protocolo;
        const char *mensagemFiscal;
        const char *mensagem0;
        QVariant valor;
        QVariant chaveDescricao;
    } casos[] = {
        {"offline", Situacao::Offline, false, "", "EMITIDA EM CONTINGÊNCIA\r\nPendente de autorização",
         "NFe sem Autorização de Uso da SEFAZ\n\r", QStringLiteral(" "), QVariant()},
        {"homologacao", Situacao::Homologacao, false, "", "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL",
         "NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\r", QStringLiteral("135240000012345 10/05/2024 14:30:21"),
         QStringLiteral("CHAVE DE ACESSO")},
        {"cancelada", Situacao::Autorizada, true, "", "ÁREA DE MENSAGEM FISCAL", "NFe Cancelada\n\r",
         QStringLiteral("135240000012345 10/05/2024 14:30:21"), QStringLiteral("CHAVE DE ACESSO")},
        {"protocolo", Situacao::Autorizada, false, "999 - 11/05/2024 08:00:01", "ÁREA DE MENSAGEM FISCAL", "",
         QStringLiteral("999 - 11/05/2024 08:00:01"), QStringLiteral("CHAVE DE ACESSO")},
    };
    for (const Caso &c : casos) {
        ImpressoraDANFE impressora;
        TFiscalNFeDANFCEFR &d = impressora.danfe;
        TNFe n;
        NotaDANFE(n, c.situacao);
        d.Protocolo = QString::fromLatin1(c.protocolo);
        if (c.cancelada) {
            // The print hook runs while ImprimirDANFECancelado is printing, so it checks the
            // cancellation texts at that moment.
            d.Driver().Imprimir = [&](const report::PreparedReport &) {
                EXPECT_EQ(Campo(d, "Parametros", "Contingencia_Descricao").toString(),
                          QStringLiteral("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO"));
                EXPECT_EQ(Campo(d, "Parametros", "Mensagem0").toString(), QStringLiteral("NFe Cancelada\n\r"));
            };
            d.ImprimirDANFECancelado(&n);
            // Cancelada is back to false after the cancelled print. The test then sets it by hand
            // so the PrepareReport below sees a cancelled note.
            EXPECT_FALSE(d.Cancelada);
            d.Cancelada = true;
        }
        d.Driver().PrepareReport(&n);
        EXPECT_EQ(Campo(d, "Identificacao", "MensagemFiscal").toString(), QString::fromUtf8(c.mensagemFiscal)) << c.nome;
        EXPECT_EQ(Campo(d, "Parametros", "Mensagem0").toString(), QString::fromUtf8(c.mensagem0)) << c.nome;
        EXPECT_EQ(Campo(d, "Parametros", "Contingencia_Valor"), c.valor) << c.nome;
        EXPECT_EQ(Campo(d, "Parametros", "ChaveAcesso_Descricao"), c.chaveDescricao) << c.nome;
        // Only the protocolo case sets Protocolo. Its "999 - 11/05/2024 08:00:01" is split at " -
        // " into nProt and a parsed dhRecbto.
        if (QByteArray(c.nome) == "protocolo") {
            EXPECT_EQ(Campo(d, "Parametros", "nProt").toString(), QStringLiteral("999"));
            EXPECT_EQ(Campo(d, "Parametros", "dhRecbto").toDateTime(), QDateTime(QDate(2024, 5, 11), QTime(8, 0, 1)));
        }
    }
    // Offline and homologation together: both texts, two line breaks between them.
    ImpressoraDANFE impressora;
    TNFe n;
    NotaDANFE(n, Situacao::Offline);
    // Setting the homologation environment on an offline note makes both situations apply at once.
    n.Ide.tpAmb = taHomologacao;
    impressora.danfe.Driver().PrepareReport(&n);
    EXPECT_EQ(Campo(impressora.danfe, "Identificacao", "MensagemFiscal").toString(),
              QStringLiteral("EMITIDA EM CONTINGÊNCIA\r\nPendente de autorização\r\n\r\n"
                             "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"));
    EXPECT_EQ(Campo(impressora.danfe, "Destinatario", "Consumidor").toString(), QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"));
}

TEST(DanfeDados, ItemsOfTheNote)
{
    ImpressoraDANFE impressora;
    TFiscalNFeDANFCEFR &d = impressora.danfe;
    TNFe n;
    NotaDANFE(n, Situacao::Autorizada);
    // The semicolon in the third item's description must reach the data set as a carriage return.
    n.Det.Items(2)->Prod.xProd = QStringLiteral("REFRIGERANTE;2L");
    d.Driver().PrepareReport(&n);
    const report::DataSet &itens = d.Driver().DataSet(QStringLiteral("DadosProdutos"));
    ASSERT_EQ(itens.rowCount(), 4);
    // Quantidade is the comma-decimal text "1,00", while QCom keeps the numeric 1.
    EXPECT_EQ(itens.value(1, QStringLiteral("Quantidade")).toString(), QStringLiteral("1,00"));
    EXPECT_DOUBLE_EQ(itens.value(1, QStringLiteral("QCom")).toDouble(), 1);
    EXPECT_EQ(itens.value(1, QStringLiteral("VProd")).toString(), QStringLiteral("9,00"));
    EXPECT_EQ(itens.value(1, QStringLiteral("vDesc")).toString(), QStringLiteral("1,00"));
    EXPECT_EQ(itens.value(1, QStringLiteral("Valorliquido")).toString(), QStringLiteral("9,00"));
    EXPECT_EQ(itens.value(2, QStringLiteral("XProd")).toString(), QStringLiteral("REFRIGERANTE\r2L"));
    EXPECT_EQ(itens.value(2, QStringLiteral("CST")).toString(), QStringLiteral("60"));
    // ChaveNFe carries the note's infNFe.ID unchanged.
    EXPECT_EQ(itens.value(0, QStringLiteral("ChaveNFe")).toString(), n.infNFe.ID);
}

TEST(DanfeNFe, DataSetsOfTheNFePrinter)
{
    TFiscalNFe fiscal;
    TFiscalNFeDANFEFR d;
    d.SetFiscalNFe(&fiscal);
    // Inline template text is enough here, since only the data sets are checked.
    d.SetFastFile(QStringLiteral("<report><band><text>x</text></band></report>"));
    // The watermark text is appended straight after the homologation message in Mensagem0.
    d.MarcaDaguaMSG = QStringLiteral("TESTE");
    TNFe n;
    NotaNFe55(n);
    n.infNFe.ID = QStringLiteral("NFe35240511222333000181550020000012341246813570");
    // These are preconditions on the model-55 fixture: it must have duplicates and an invoice
    // number for the checks below to mean anything.
    ASSERT_GT(n.Cobr.Dup.Count(), 0);
    ASSERT_FALSE(n.Cobr.Fat.nFat.isEmpty());
    d.Driver().PrepareReport(&n);
    // Reads a field without naming a row, so the data set's default row is used.
    auto campo = [&d](const char *ds, const char *c) { return d.Driver().DataSet(QString::fromLatin1(ds)).value(QString::fromLatin1(c)); };
    // Every duplicate of the note becomes one row.
    EXPECT_EQ(d.Driver().DataSet(QStringLiteral("Duplicatas")).rowCount(), n.Cobr.Dup.Count());
    EXPECT_EQ(campo("Fatura", "Pagamento").toString(), QStringLiteral("DADOS DA FATURA"));
    EXPECT_EQ(d.Driver().DataSet(QStringLiteral("LocalEntrega")).rowCount(), 1);
    EXPECT_EQ(campo("LocalEntrega", "XMun").toString(), QStringLiteral("RIO DE JANEIRO"));
    // The NFe printer leaves the consumer line empty.
    EXPECT_EQ(campo("Destinatario", "Consumidor").toString(), QString());
    EXPECT_EQ(campo("Parametros", "Mensagem0").toString(), QStringLiteral("NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\rTESTE"));
    EXPECT_EQ(campo("Parametros", "poscanhoto").toString(), QStringLiteral("0"));
    EXPECT_TRUE(campo("Parametros", "ResumoCanhoto").toString().startsWith(QStringLiteral("Emissão: 10/05/2024  Dest/Reme: ")));
    EXPECT_FALSE(campo("CalculoImposto", "VTribPerc").isNull());
    EXPECT_TRUE(campo("InformacoesAdicionais", "OBS").toString().contains(QStringLiteral("NFe Ref.:")));
    n.Cobr.Fat.nFat.clear(); // layout 4.00 without nFat: no invoice row
    d.Driver().PrepareReport(&n);
    EXPECT_EQ(d.Driver().DataSet(QStringLiteral("Fatura")).rowCount(), 0);
}

} // namespace
} // namespace corvane::nfce::teste
