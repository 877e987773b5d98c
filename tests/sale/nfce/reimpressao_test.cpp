// The reprint of a stored NFC-e over a real local database: the DANFE printed from the authorised
// file in the transmitted folder (bytes against a golden file, without the item lines), the last
// coupon when no number is given, the coupons that are not reprinted and the missing file.
// CORVANE_ATUALIZAR_GOLDEN=1 rewrites the golden file.
#include "sale/nfce/reimpressaonfce.h"

#include "sale/nfce/arquivonota.h"

#include "nfce/emission/danfe/danfe_support.h"
#include "nfce/emission/danfe/escpos_decodificador.h"
#include "nfce/emission/danfe/impressaovenda.h"
#include "support/test_database.h"

#include <QFile>

#include <gtest/gtest.h>

namespace corvane::sale::nfce {
namespace {

using namespace corvane::nfce;
using namespace corvane::nfce::teste;

class Reimpressao : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = pasta.local();
        transmitidas = pasta.path() + QStringLiteral("/Transmitidas");
        pasta.exec(db, QStringLiteral("delete from PARAMETROS; insert into PARAMETROS (COD_CAIXA, NFCE_PASTA_TRANSMITIDAS) "
                                      "values (1, '%1')")
                           .arg(transmitidas));
        // The authorised note of coupon 000012, kept in its month's folder.
        TNFe &nfe = autorizada.NotasFiscais().Add()->NFe();
        NotaDANFE(nfe, Situacao::Autorizada);
        chave = Chave(nfe);
        nomeItem = nfe.Det.Items(3)->Prod.xProd; // plain ASCII, as printed
        autorizada.NotasFiscais().Items(0)->GerarXML();
        const QString mes = transmitidas + QStringLiteral("/202405");
        ASSERT_TRUE(QDir().mkpath(mes));
        ASSERT_TRUE(autorizada.NotasFiscais().Items(0)->GravarXML(chave + QStringLiteral("-nfe.xml"), mes));
        arquivo = mes + QLatin1Char('/') + chave + QStringLiteral("-nfe.xml");
        ASSERT_TRUE(QFile::exists(arquivo));
    }

    void cupom(const QString &codigo, const QString &numero, int offline, const QString &cancelada,
               const QString &protocolo, const QString &chaveCupom, const QString &data = QStringLiteral("2024-05-10"))
    {
        pasta.exec(db, QStringLiteral("insert into CUPOM (CODIGO, NUMERO, DATA, OFFLINE, NFCE_CANCELADA, NFCE_PROTOCOLO, "
                                      "CHAVE_NFCE) values ('%1', '%2', '%7', %3, '%4', '%5', '%6')")
                           .arg(codigo, numero)
                           .arg(offline)
                           .arg(cancelada, protocolo, chaveCupom, data));
    }

    bool reimprime(const QString &numero)
    {
        ReimpressaoNFCe r(db, 1, impressora.fiscal, impressora.danfe);
        r.log = [this](const QString &t) { logs << t; };
        r.emitente = [] { return std::pair{QStringLiteral("11222333000181"), QStringLiteral("111222333444")}; };
        // As the terminal's configuration does: one folder per month.
        r.configurar = [this] {
            ++configurado;
            impressora.fiscal.Configuracoes().Arquivos().SetSepararPorMes(true);
        };
        const bool impresso = r.reimprime_cupom_fechado(numero);
        naoImpresso = r.naoImpresso();
        return impresso;
    }

    test::TestProgramFolder pasta;
    QSqlDatabase db;
    QString transmitidas, chave, arquivo, nomeItem;
    TFiscalNFe autorizada;
    ImpressoraDANFE impressora;
    QStringList logs;
    QString naoImpresso; // what the last reprint told the operator
    int configurado = 0;
};

TEST_F(Reimpressao, PrintsTheStoredNoteWithoutItemsAndTheLastCouponWhenNoNumberIsGiven)
{
    cupom(QStringLiteral("A"), QStringLiteral("000011"), 0, QStringLiteral("N"), QStringLiteral("135240000000001"),
          QString(44, QLatin1Char('9')));
    cupom(QStringLiteral("B"), QStringLiteral("000012"), 0, QStringLiteral("N"), QStringLiteral("135240000012345"), chave);

    ASSERT_TRUE(reimprime(QString())) << logs.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(configurado, 1);
    ASSERT_EQ(impressora.impressos.size(), 1);
    const QByteArray bytes = impressora.impressos.first();
    // The note read back is the stored one, and the print leaves its items out.
    ASSERT_EQ(impressora.fiscal.NotasFiscais().Count(), 1);
    EXPECT_EQ(impressora.fiscal.NotasFiscais().Items(0)->NumID(), chave);
    EXPECT_FALSE(bytes.contains(nomeItem.toLatin1())) << nomeItem.toStdString();
    impressora.fiscal.NotasFiscais().Imprimir(); // the sale's own print, with its items
    ASSERT_EQ(impressora.impressos.size(), 2);
    EXPECT_TRUE(impressora.impressos.takeLast().contains(nomeItem.toLatin1()));
    // The setting comes back for the next sale's DANFE.
    EXPECT_TRUE(impressora.danfe.ImprimeItens);
    EXPECT_FALSE(impressora.danfe.MostraPreview);

    const QString golden = QStringLiteral(CORVANE_SOURCE_DIR "/tests/sale/golden/reimpressao_nfce.bin");
    if (qEnvironmentVariableIsSet("CORVANE_ATUALIZAR_GOLDEN")) {
        QFile f(golden);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QFile f(golden);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytes, f.readAll());

    // By number, given as the panel's field holds it.
    EXPECT_TRUE(reimprime(QStringLiteral("12")));
    ASSERT_EQ(impressora.impressos.size(), 2);
    EXPECT_EQ(impressora.impressos.at(1), bytes);
    EXPECT_TRUE(logs.isEmpty());
}

// The totals block as printed: from the item count down to the amount to pay.
QStringList blocoTotais(const QByteArray &bytes)
{
    const QString texto = Decodificar(bytes).texto;
    const qsizetype inicio = texto.indexOf(QStringLiteral("Qtd. total de itens"));
    const qsizetype fim = texto.indexOf(QLatin1Char('\n'), texto.indexOf(QStringLiteral("Valor a Pagar")));
    if (inicio < 0 || fim < 0)
        return {texto};
    QStringList linhas;
    for (const QString &l : texto.mid(inicio, fim - inicio).split(QLatin1Char('\n')))
        linhas << l.simplified();
    return linhas;
}

// One note, one DANFE: the sale's print (with its item lines, discounted ones among them) and
// the reprint (without them) show the note's own totals block alike.
TEST_F(Reimpressao, TheReprintShowsTheTotalsBlockOfTheSalesPrint)
{
    TFiscalNFe comDescontos;
    TNFe &nfe = comDescontos.NotasFiscais().Add()->NFe();
    NotaDANFE(nfe, Situacao::Autorizada);
    DescontosEAcrescimo(nfe);
    comDescontos.NotasFiscais().Items(0)->GerarXML();
    ASSERT_TRUE(comDescontos.NotasFiscais().Items(0)->GravarXML(chave + QStringLiteral("-nfe.xml"),
                                                                transmitidas + QStringLiteral("/202405")));
    cupom(QStringLiteral("B"), QStringLiteral("000012"), 0, QStringLiteral("N"), QStringLiteral("135240000012345"), chave);

    ASSERT_TRUE(reimprime(QStringLiteral("12"))) << logs.join(QLatin1Char('|')).toStdString();
    ImpressaoDANFEVenda venda;
    venda.modelo = PastaModelos() + QStringLiteral("DANFeNFCe.fr3");
    ImprimirDANFEVenda(impressora.danfe, impressora.fiscal.NotasFiscais(), venda);
    ASSERT_EQ(impressora.impressos.size(), 2);
    const QByteArray &reimpresso = impressora.impressos.at(0);
    const QByteArray &daVenda = impressora.impressos.at(1);
    EXPECT_TRUE(daVenda.contains(nomeItem.toLatin1()));
    EXPECT_TRUE(Decodificar(daVenda).texto.contains(QStringLiteral("- desc. 0,97")));

    const QStringList esperado{QStringLiteral("Qtd. total de itens 4"), QStringLiteral("Valor total R$ 72,47"),
                               QStringLiteral("Descontos R$ -1,97"), QStringLiteral("Acréscimos R$ 0,50"),
                               QStringLiteral("Valor a Pagar R$ 71,00")};
    EXPECT_EQ(blocoTotais(daVenda), esperado) << blocoTotais(daVenda).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(blocoTotais(reimpresso), esperado) << blocoTotais(reimpresso).join(QLatin1Char('|')).toStdString();
}

// A till opened on April 30th sells after midnight: the coupon keeps the business date, the note
// is issued (and filed) in May. The reprint finds it under the month its key names.
TEST_F(Reimpressao, NoteIssuedAfterMidnightIntoTheNextMonthIsFound)
{
    ASSERT_EQ(chave.mid(2, 4), QStringLiteral("2405"));
    cupom(QStringLiteral("E"), QStringLiteral("000040"), 0, QStringLiteral("N"), QStringLiteral("135240000012345"), chave,
          QStringLiteral("2024-04-30"));
    EXPECT_TRUE(reimprime(QStringLiteral("40"))) << logs.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(impressora.impressos.size(), 1);
    EXPECT_TRUE(logs.isEmpty());

    // Missing from both folders: the message names the business date's.
    ASSERT_TRUE(QFile::remove(arquivo));
    EXPECT_FALSE(reimprime(QStringLiteral("40")));
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs.first(), QStringLiteral("Arquivo XML não encontrado\r") + transmitidas + QStringLiteral("/202404/")
                                + chave + QStringLiteral("-nfe.xml"));
}

TEST(ArquivoNota, MonthOfIssueReadFromTheKey)
{
    const QString k = QStringLiteral("35") + QStringLiteral("2501") + QString(38, QLatin1Char('1'));
    EXPECT_EQ(mesDaChave(k), QDate(2025, 1, 1));
    EXPECT_EQ(mesDaChave(QStringLiteral("  ") + k + QStringLiteral(" ")), QDate(2025, 1, 1));
    EXPECT_FALSE(mesDaChave(k.left(43)).isValid());
    EXPECT_FALSE(mesDaChave(QString(k).replace(4, 2, QStringLiteral("13"))).isValid());
    EXPECT_FALSE(mesDaChave(QString(k).replace(2, 2, QStringLiteral("x5"))).isValid());
    EXPECT_FALSE(mesDaChave(QString()).isValid());
}

TEST_F(Reimpressao, CouponsThatAreNotReprintedAndTheMissingFile)
{
    struct Caso
    {
        const char *numero;
        int offline;
        const char *cancelada;
        const char *protocolo;
        const char *aviso; // what the cashier is told (and the log gets); nullptr: nothing
    } casos[] = {
        {"000021", 1, "N", "135240000012345", nullptr}, // contingency note
        {"000022", 2, "N", "", nullptr},                // receipt
        {"000023", 0, "S", "135240000012345", "CUPOM 000023 CANCELADO: NÃO É REIMPRESSO"},
        {"000024", 0, "N", "   ", nullptr},             // no protocol
    };
    int n = 0;
    for (const Caso &c : casos) {
        cupom(QStringLiteral("C%1").arg(++n), QString::fromLatin1(c.numero), c.offline, QString::fromLatin1(c.cancelada),
              QString::fromLatin1(c.protocolo), chave);
        logs.clear();
        EXPECT_FALSE(reimprime(QString::fromLatin1(c.numero))) << c.numero;
        EXPECT_EQ(naoImpresso, c.aviso ? QString::fromUtf8(c.aviso) : QString()) << c.numero;
        EXPECT_EQ(logs, c.aviso ? QStringList{QStringLiteral("Reimpressão do cupom: cupom %1 cancelado, não reimpresso")
                                                  .arg(QLatin1String(c.numero))}
                                : QStringList())
            << c.numero;
    }
    // A receipt cancelled at the till (CANCELADO 1, no note) is told as well.
    pasta.exec(db, QStringLiteral("insert into CUPOM (CODIGO, NUMERO, DATA, OFFLINE, CANCELADO) "
                                  "values ('C9', '000025', '2024-05-10', 2, 1)"));
    EXPECT_FALSE(reimprime(QStringLiteral("25")));
    EXPECT_EQ(naoImpresso, QStringLiteral("CUPOM 000025 CANCELADO: NÃO É REIMPRESSO"));
    EXPECT_TRUE(impressora.impressos.isEmpty());
    logs.clear();
    // No such coupon (a note's number typed for the coupon's): told and logged.
    EXPECT_FALSE(reimprime(QStringLiteral("999")));
    EXPECT_EQ(naoImpresso, QStringLiteral("CUPOM 999 NÃO ENCONTRADO"));
    EXPECT_EQ(logs, QStringList{QStringLiteral("Reimpressão do cupom: cupom 999 não encontrado")});
    EXPECT_TRUE(impressora.impressos.isEmpty());
    logs.clear();

    cupom(QStringLiteral("D"), QStringLiteral("000030"), 0, QStringLiteral("N"), QStringLiteral("135240000012345"), chave);
    ASSERT_TRUE(QFile::remove(arquivo));
    EXPECT_FALSE(reimprime(QStringLiteral("30")));
    EXPECT_TRUE(impressora.impressos.isEmpty());
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs.first(), QStringLiteral("Arquivo XML não encontrado\r") + arquivo);
}

} // namespace
} // namespace corvane::sale::nfce
