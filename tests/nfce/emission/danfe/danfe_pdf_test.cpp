// The DANFE NFC-e as a PDF, checked from the outside: pdftotext must show every legal text and the
// note's values, and the QR code of the rendered page must scan (zbarimg) to the note's qrCode.
#include "danfe_support.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace corvane::nfce::teste {
namespace {

struct CasoPDF
{
    const char *nome;
    Situacao situacao;
    QStringList presentes;
    QStringList ausentes;
};

QString SemBrancos(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

class DanfePdf : public ::testing::TestWithParam<CasoPDF>
{
};


TEST_P(DanfePdf, ShowsTheLegalTextsAndAQrCodeThatScans)
{
    const CasoPDF &caso = GetParam();
    QTemporaryDir pasta;
    ImpressoraDANFE impressora;
    TNFe &nfe = impressora.fiscal.NotasFiscais().Add()->NFe();
    NotaDANFE(nfe, caso.situacao);
    // A dotted folder that does not exist yet: it is created, and stays a folder.
    impressora.danfe.SetPathPDF(pasta.path() + QStringLiteral("/pdf.v2"));
    impressora.danfe.ImprimirDANFEPDF(&nfe);

    const QString arquivo = pasta.path() + QStringLiteral("/pdf.v2/") + Chave(nfe) + QStringLiteral("-nfe.pdf");
    ASSERT_EQ(impressora.danfe.ArquivoPDF(), arquivo);
    ASSERT_TRUE(QFileInfo::exists(arquivo));

    const QString texto = QString::fromUtf8(Executar(QStringLiteral("pdftotext"), {arquivo, QStringLiteral("-")}));
    QStringList esperados = {
        QStringLiteral("Mercado Corvane"), QStringLiteral("CNPJ: 11.222.333/0001-81"),
        QStringLiteral("RUA DAS FLORES, 7 - CENTRO - SAO PAULO - SP"), QStringLiteral("CEP: 01001-000"),
        QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"),
        QStringLiteral("CAFÉ TORRADO 500G"), QStringLiteral("2,50 UN x 4,00"), QStringLiteral("26,97"),
        // The discounted item's line shows its discount; the totals block is the note's own
        // (products, discount, amount to pay), as every print of the note shows it.
        QStringLiteral("1,00 UN x 10,00 - desc. 1,00 9,00"), QStringLiteral("Qtd. total de itens"),
        QStringLiteral("Valor total R$ 72,47"), QStringLiteral("Descontos R$ -1,00"), QStringLiteral("Valor a Pagar R$"),
        QStringLiteral("71,47"), QStringLiteral("Cartão de Crédito"), QStringLiteral("41,47"),
        QStringLiteral("Dinheiro"), QStringLiteral("50,00"), QStringLiteral("Troco R$"), QStringLiteral("20,00"),
        QStringLiteral("Consulte pela Chave de Acesso em"),
        QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta"), FormatarChaveAcesso(Chave(nfe)),
        QStringLiteral("NFC-e nº 000.001.234 Série 1 10/05/2024 14:30:15"),
        QStringLiteral("Tributos Totais Incidentes (Lei Federal 12.741/2012): R$ 8,40"),
        QStringLiteral("Obrigado pela preferência")};
    esperados += caso.presentes;
    // Lines wrap at 48 columns and pdftotext spaces words its own way: compare without blanks.
    const QString corrido = SemBrancos(texto);
    for (const QString &e : esperados)
        EXPECT_TRUE(corrido.contains(SemBrancos(e))) << "missing: " << e.toStdString() << "\n" << texto.toStdString();
    for (const QString &a : caso.ausentes)
        EXPECT_FALSE(corrido.contains(SemBrancos(a))) << "unexpected: " << a.toStdString();

    const QString png = pasta.path() + QStringLiteral("/pagina");
    if (qEnvironmentVariableIsSet("CORVANE_DANFE_AMOSTRAS")) // keeps the PDF to look at
        QFile::copy(arquivo, qEnvironmentVariable("CORVANE_DANFE_AMOSTRAS") + u'/' + QString::fromLatin1(caso.nome)
                                 + QStringLiteral(".pdf"));
    Executar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
                                          QStringLiteral("-singlefile"), arquivo, png});
    EXPECT_EQ(LerQrCode(png + QStringLiteral(".png")), QrCodeTeste());

    const QString info = QString::fromUtf8(Executar(QStringLiteral("pdfinfo"), {arquivo}));
    for (const char *campo : {"Author:\\s+Corvane PDV", "Title:\\s+Nota Fiscal Eletrônica",
                              "Keywords:\\s+Nota Fiscal Eletrônica"})
        EXPECT_TRUE(info.contains(QRegularExpression(QString::fromUtf8(campo)))) << campo << "\n" << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Page size:       227 x"))) << info.toStdString(); // 80 mm wide
}

INSTANTIATE_TEST_SUITE_P(
    Notas, DanfePdf,
    ::testing::Values(
        CasoPDF{"Autorizada",
                Situacao::Autorizada,
                {QStringLiteral("CONSUMIDOR CPF: 529.982.247-25 JOSÉ DA SILVA"),
                 QStringLiteral("Protocolo de autorização: 135240000012345"),
                 QStringLiteral("Data de autorização: 10/05/2024 14:30:21")},
                {QStringLiteral("CONTINGÊNCIA"), QStringLiteral("HOMOLOGAÇÃO"), QStringLiteral("ÁREA DE MENSAGEM FISCAL")}},
        CasoPDF{"Offline",
                Situacao::Offline,
                {QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"), QStringLiteral("EMITIDA EM CONTINGÊNCIA"),
                 QStringLiteral("Pendente de autorização"), QStringLiteral("Via Estabelecimento")},
                {QStringLiteral("Protocolo de autorização"), QStringLiteral("HOMOLOGAÇÃO")}},
        CasoPDF{"Homologacao",
                Situacao::Homologacao,
                {QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"),
                 QStringLiteral("Protocolo de autorização: 135240000012345")},
                {QStringLiteral("CONTINGÊNCIA"), QStringLiteral("ÁREA DE MENSAGEM FISCAL")}}),
    [](const auto &info) { return std::string(info.param.nome); });

} // namespace
} // namespace corvane::nfce::teste
