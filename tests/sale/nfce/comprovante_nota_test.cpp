// The receipt as a note: numbered with the coupon number, marked as a receipt, never sent; its
// PDF through the receipt template, named by the coupon number and read back with pdftotext,
// with nothing sent to a printer.
#include "sale/nfce/comprovantenota.h"

#include "nfce/emission/danfe/danfe_support.h"
#include "sale/core/vendafechamento.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane::sale::nfce {
namespace {

using namespace corvane::nfce;
using namespace corvane::nfce::teste;

// Stub reading that answers every product, issuer and parameter look-up with fixed data, so the
// note is built without a database.
class LeituraProdutos : public LeituraNota
{
public:
    ProdutoNota produto(int codigo) override
    {
        ProdutoNota p;
        p.codigo = codigo;
        // Code 1 is the rice and any other code the beans, matching the two items of venda()
        // below.
        p.nome = codigo == 1 ? QStringLiteral("ARROZ BRANCO") : QStringLiteral("FEIJAO CARIOCA");
        p.ncm = QStringLiteral("10063021");
        p.cst = QStringLiteral("000");
        p.cfop = QStringLiteral("5102");
        p.unidade = QStringLiteral("UN");
        return p;
    }
    EmitenteNota emitente() override
    {
        EmitenteNota e;
        e.uf = QStringLiteral("SP");
        e.codMunicipio = 3550308;
        e.endereco = QStringLiteral("AVENIDA PAULISTA");
        e.numero = QStringLiteral("1000");
        e.bairro = QStringLiteral("BELA VISTA");
        e.cidade = QStringLiteral("SAO PAULO");
        e.crt = 1;
        e.cnpj = QStringLiteral("12.345.678/0001-95");
        e.ie = QStringLiteral("110445896017");
        e.filial = QStringLiteral("MERCADO CORVANE DEMONSTRACAO LTDA");
        e.fantasia = QStringLiteral("MERCADO CORVANE");
        e.cep = QStringLiteral("01310-100");
        return e;
    }
    // Default-constructed parameters: the note is built on the component's defaults.
    ParametrosNota parametros() override { return {}; }
};

// Closed sale with the coupon number under test; the figures add up as the till leaves them: 1 x
// 27,90 + 3 x 8,49 (25,47) = 53,37 due, 60,00 paid in cash, 6,63 change.
VendaFechamento venda(const QString &numero)
{
    VendaFechamento v;
    v.serieCaixa = QStringLiteral("CX001");
    v.numeroCupom = numero;
    v.dataMovimento = QDate(2026, 12, 12);
    v.itens = {{1, 1, QStringLiteral("ARROZ BRANCO"), QStringLiteral("UN"), 1, 27.9, 0, 0, 27.9, QStringLiteral("000"), 0,
                false, {}, {}, false, {}},
               {2, 2, QStringLiteral("FEIJAO CARIOCA"), QStringLiteral("UN"), 3, 8.49, 0, 0, 25.47,
                QStringLiteral("000"), 0, false, {}, {}, false, {}}};
    v.totalCupom = 53.37;
    v.totalPagar = 53.37;
    // The cash form's name must be one of opcoes.formas.dinheiro in the test, or the payment would
    // not be taken as cash.
    v.pagamentos[0] = {QStringLiteral("DINHEIRO"), 60};
    v.totalizador = 60;
    v.troco = 6.63;
    return v;
}

TEST(ComprovanteNota, NotaDoComprovanteEPdfPeloNumeroDoCupom)
{
    ImpressoraDANFE impressora(QStringLiteral("DANFeComprovante.fr3"));
    LeituraProdutos leitura;
    OpcoesNota opcoes;
    opcoes.formas.dinheiro = {QStringLiteral("DINHEIRO")};
    opcoes.agora = QDateTime(QDate(2026, 12, 12), QTime(15, 40));
    ComprovanteNota nota(impressora.fiscal, leitura, opcoes);

    QString erro;
    // A coupon number that is not numeric ends the attempt with a message before any note is kept:
    // the count of one asserted after the next call depends on it.
    EXPECT_FALSE(nota.Gera_Comprovante(venda(QStringLiteral("ABC")), &erro));
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Número de cupom inválido"))) << erro.toStdString();

    ASSERT_TRUE(nota.Gera_Comprovante(venda(QStringLiteral("000123")), &erro)) << erro.toStdString();
    ASSERT_EQ(impressora.fiscal.NotasFiscais().Count(), 1);
    const TNFe &nfe = impressora.fiscal.NotasFiscais().Items(0)->NFe();
    // "000123" gives the note number 123, while the ID keeps the coupon's text with its zeros.
    EXPECT_EQ(nfe.Ide.nNF, 123);
    EXPECT_EQ(nfe.Ide.tpEmis, teNormal);
    EXPECT_EQ(nfe.Ide.xJust, JustificativaComprovante);
    EXPECT_EQ(nfe.infNFe.ID, QStringLiteral("000123"));

    QTemporaryDir pasta;
    ImpressaoDANFEVenda impressao;
    impressao.modelo = PastaModelos() + QStringLiteral("DANFeComprovante.fr3");
    impressao.copias = 2; // the PDF alone: the print is the receipt printer's
    impressao.pastaPDF = pasta.path();
    // The PDF goes to the temporary folder, so the test leaves no file behind when the directory
    // is destroyed.
    const QString arquivo = nota.exportaPDF(impressora.danfe, impressao);
    // The file is named by the coupon number plus "-nfe.pdf", not by a 44-digit access key.
    EXPECT_EQ(QFileInfo(arquivo).fileName(), QStringLiteral("000123-nfe.pdf"));
    ASSERT_TRUE(QFileInfo::exists(arquivo)) << arquivo.toStdString();
    EXPECT_TRUE(impressora.impressos.isEmpty());
    // pdftotext with "-" as its output writes the text to standard output, which Executar returns
    // as bytes.
    const QString texto = QString::fromUtf8(Executar(QStringLiteral("pdftotext"), {arquivo, QStringLiteral("-")}));
    EXPECT_TRUE(texto.contains(QStringLiteral("SEM VALOR FISCAL"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("FEIJAO CARIOCA"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("MERCADO CORVANE"))) << texto.toStdString();
}

} // namespace
} // namespace corvane::sale::nfce
