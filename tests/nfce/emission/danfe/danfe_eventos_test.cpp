// Event and number-voiding prints: their data sets, texts and PDF names.
#include "danfe_support.h"

#include <QFileInfo>

namespace corvane::nfce::teste {
namespace {

// Drops spaces and newlines so that text pulled from a PDF can be compared whatever line breaks
// the layout put in.
QString SemBrancos(QString s)
{
    return s.remove(u' ').remove(u'\n');
}

// Appends a new event to the fiscal object's event batch and fills it for homologation at a fixed
// time. It returns a reference to the stored event so callers can add details. The id is "ID",
// then the event type code, the key and "01", which matches nSeqEvento 1.
TInfEvento &Evento(TFiscalNFe &fiscal, TTpEvento tipo, const QString &chave)
{
    TInfEvento &ev = fiscal.EventoNFe().Evento.New()->InfEvento;
    ev.tpEvento = tipo;
    ev.chNFe = chave;
    ev.nSeqEvento = 1;
    ev.tpAmb = taHomologacao;
    ev.cOrgao = 35;
    ev.dhEvento = QDateTime(QDate(2024, 5, 10), QTime(15, 0, 0));
    ev.versaoEvento = QStringLiteral("1.00");
    ev.id = QStringLiteral("ID") + TpEventoToStr(tipo) + chave + QStringLiteral("01");
    return ev;
}

TEST(DanfeEvento, CancellationPrintAndPdf)
{
    ImpressoraDANFE impressora;
    TNFe &nfe = impressora.fiscal.NotasFiscais().Add()->NFe();
    NotaDANFE(nfe, Situacao::Autorizada);
    TInfEvento &ev = Evento(impressora.fiscal, teCancelamento, Chave(nfe));
    ev.detEvento.descEvento = QStringLiteral("Cancelamento");
    ev.detEvento.xJust = QStringLiteral("Venda cancelada a pedido do cliente");
    // The answer as the event send writes it back into the batch.
    TRetInfEvento &ret = impressora.fiscal.EventoNFe().Evento.Items(0)->RetInfEvento;
    ret.cStat = 135;
    ret.xMotivo = QStringLiteral("Evento registrado");
    ret.nProt = QStringLiteral("135240000099999");
    ret.dhRegEvento = QDateTime(QDate(2024, 5, 10), QTime(15, 0, 5));
    impressora.danfe.SetFastFileEvento(PastaModelos() + QStringLiteral("EventoNFCe.fr3"));

    QTemporaryDir pasta;
    impressora.danfe.SetPathPDF(pasta.path());
    // The event report is prepared and exported to the PDF folder. The Eventos data set can then
    // be read back from the driver.
    impressora.fiscal.ImprimirEventoPDF();
    const report::DataSet &ds = impressora.danfe.Driver().DataSet(QStringLiteral("Eventos"));
    ASSERT_EQ(ds.rowCount(), 1);
    EXPECT_EQ(ds.value(QStringLiteral("TipoEvento")).toString(), QStringLiteral("110111"));
    EXPECT_EQ(ds.value(QStringLiteral("xJust")).toByteArray(), QByteArray("Venda cancelada a pedido do cliente"));
    // Fields that a cancellation does not use stay null rather than empty.
    EXPECT_TRUE(ds.value(QStringLiteral("xCondUso")).isNull());
    EXPECT_TRUE(ds.value(QStringLiteral("xCorrecao")).isNull());
    EXPECT_EQ(ds.value(QStringLiteral("Modelo")).toString(), QStringLiteral("65"));
    EXPECT_EQ(ds.value(QStringLiteral("Numero")).toString(), QStringLiteral("000001234"));
    // MesAno is taken from the note and shown as month and two-digit year.
    EXPECT_EQ(ds.value(QStringLiteral("MesAno")).toString(), QStringLiteral("05/24"));
    EXPECT_EQ(ds.value(QStringLiteral("tpAmb")).toString(), QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL"));
    EXPECT_EQ(ds.value(QStringLiteral("cStat")).toInt(), 135);
    EXPECT_EQ(ds.value(QStringLiteral("nProt")).toString(), QStringLiteral("135240000099999"));
    EXPECT_EQ(ds.value(QStringLiteral("dhRegEvento")).toDateTime(), ret.dhRegEvento);

    const QString nome = QStringLiteral("110111") + Chave(nfe) + QStringLiteral("01-procEventoNFe.pdf");
    // The name is the 6-character event code, the key and the 2-character sequence, 52 characters
    // in all, then "-procEventoNFe.pdf", which is 18. This implies a 44-character key.
    EXPECT_EQ(nome.size(), 52 + 18);
    EXPECT_EQ(impressora.danfe.ArquivoPDF(), pasta.path() + u'/' + nome);
    // The PDF is converted to text on standard output (the "-" argument) so the printed values can
    // be searched.
    const QString texto = QString::fromUtf8(Executar(QStringLiteral("pdftotext"), {impressora.danfe.ArquivoPDF(), QStringLiteral("-")}));
    for (const char *e : {"Mercado Corvane", "Cancelamento", "Venda cancelada a pedido do cliente", "135240000099999",
                          "HOMOLOGAÇÃO - SEM VALOR FISCAL"})
        EXPECT_TRUE(SemBrancos(texto).contains(SemBrancos(QString::fromUtf8(e)))) << e << "\n" << texto.toStdString();
}

TEST(DanfeEvento, CorrectionLetterWithoutNoteAndVoiding)
{
    ImpressoraDANFE impressora;
    // This key matches no note in the fiscal list, so the letter is printed without a note.
    TInfEvento &ev = Evento(impressora.fiscal, teCCe, QStringLiteral("35240511222333000181650010000012341246813571"));
    ev.detEvento.xCorrecao = QStringLiteral("item 1: descrição;item 2: quantidade");
    ev.detEvento.xCondUso = QStringLiteral("A Carta de Correção é disciplinada; com: I - as variáveis");
    impressora.danfe.SetFastFileEvento(PastaModelos() + QStringLiteral("EventoNFCe.fr3"));
    impressora.fiscal.ImprimirEvento();
    ASSERT_EQ(impressora.impressos.size(), 1);
    const report::DataSet &ds = impressora.danfe.Driver().DataSet(QStringLiteral("Eventos"));
    // In xCorrecao a semicolon is replaced by a carriage return. In xCondUso a carriage return is
    // inserted after each semicolon and colon, and the punctuation is kept.
    EXPECT_EQ(ds.value(QStringLiteral("xCorrecao")).toByteArray(), QByteArray("item 1: descrição\ritem 2: quantidade"));
    EXPECT_EQ(QString::fromUtf8(ds.value(QStringLiteral("xCondUso")).toByteArray()),
              QStringLiteral("A Carta de Correção é disciplinada;\r com:\r I - as variáveis"));
    // With no matching note, the PossuiNFe report variable is never defined.
    EXPECT_FALSE(impressora.danfe.Driver().frxReport().variable(QStringLiteral("PossuiNFe")).has_value());

    // Voiding without a template, or with one that is not there, is told in the operator's words.
    for (const auto &[modelo, esperado] :
         {std::pair{QString(), QStringLiteral("Caminho do arquivo de impressão de INUTILIZAÇÃO não assinalado.")},
          std::pair{QStringLiteral("/nao/existe/Inut.fr3"),
                    QStringLiteral("Caminho do arquivo de impressão de INUTILIZAÇÃO \"/nao/existe/Inut.fr3\" inválido.")}}) {
        // An empty template path and a missing one each give their own voiding message, and
        // nothing is printed.
        impressora.danfe.SetFastFileInutilizacao(modelo);
        try {
            impressora.fiscal.ImprimirInutilizacao();
            ADD_FAILURE() << esperado.toStdString();
        } catch (const EFiscalNFeDANFEFR &e) {
            EXPECT_EQ(e.message(), esperado);
        }
    }

    // Voiding: none requested yet, then the answer printed and exported.
    impressora.danfe.SetFastFileInutilizacao(PastaModelos() + QStringLiteral("InutilizacaoNFCe.fr3"));
    // A valid template alone is not enough. With no voiding data set on the driver, the print is
    // refused.
    try {
        impressora.fiscal.ImprimirInutilizacao();
        ADD_FAILURE();
    } catch (const EFiscalNFeDANFEFR &e) {
        EXPECT_EQ(e.message(), QStringLiteral("INUTILIZAÇÃO não foi assinalada."));
    }
    TRetInutilizacaoDANFE inut;
    inut.Id = QStringLiteral("ID35241122233300018165001000000010000000020");
    inut.CNPJ = QStringLiteral("11222333000181");
    inut.nProt = QStringLiteral("135240000077777");
    inut.serie = 1;
    inut.ano = 24;
    inut.nNFIni = 10;
    inut.nNFFin = 20;
    inut.xJust = QStringLiteral("Falha no sistema ao emitir");
    inut.cStat = 102;
    inut.xMotivo = QStringLiteral("Inutilização de número homologado");
    inut.cUF = 35;
    // The driver keeps only a pointer, so inut must stay alive until the export below finishes.
    impressora.danfe.Driver().Inutilizacao = &inut;
    QTemporaryDir pasta;
    impressora.danfe.SetPathPDF(pasta.path());
    impressora.fiscal.ImprimirInutilizacaoPDF();
    // The PDF is named after the voiding Id without its "ID" prefix, followed by
    // "-procInutNFe.pdf".
    EXPECT_EQ(QFileInfo(impressora.danfe.ArquivoPDF()).fileName(),
              QStringLiteral("35241122233300018165001000000010000000020-procInutNFe.pdf"));
    const QString texto = QString::fromUtf8(Executar(QStringLiteral("pdftotext"), {impressora.danfe.ArquivoPDF(), QStringLiteral("-")}));
    // The CNPJ must print formatted, cUF 35 as "UF: SP", and the range from nNFIni to nNFFin.
    for (const char *e : {"INUTILIZAÇÃO DE NUMERAÇÃO", "11.222.333/0001-81", "UF: SP", "Números de 10 a 20", "135240000077777"})
        EXPECT_TRUE(SemBrancos(texto).contains(SemBrancos(QString::fromUtf8(e)))) << e << "\n" << texto.toStdString();
}

} // namespace
} // namespace corvane::nfce::teste
