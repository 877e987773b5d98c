// Opening a sale and registering items on a real local database, with the receipt printer
// writing to a file.
#include "../fixture_venda.h"
#include "core/aprovacaosupervisor.h"

#include "core/texto.h"
#include "devices/printer/camadaimpressao.h"
#include "platform/ui/inputlock.h"
#include "devices/scale/balanca.h"
#include "sale/core/balancavenda.h"
#include "sale/core/formatos.h"
#include "sale/store/impressorastore.h"
#include "sale/store/linhaimpressa.h"
#include "sale/store/repositoriovenda.h"
#include "support/golden.h"

#include <QDir>
#include <functional>
#include <limits>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include "platform/ui/kdialog.h"
#include <QFile>
#include <QSqlQuery>
#include <QTimer>
#include <gtest/gtest.h>

using namespace corvane::sale;
using corvane::sale::teste::FixtureVenda;
using Resultado = SessaoVenda::ResultadoEntrada;

namespace {

// Delegates to the printer layer (the header reads the sale's database); the sell-item step can be
// made to fail.
class ImpressoraQueFalha : public CamadaImpressoraVenda
{
public:
    // The header source is a lambda holding its own copy of the db handle, so it does not depend
    // on the constructor's argument living on. Each call builds an ImpressoraStore on that handle
    // and returns its emitente().
    explicit ImpressoraQueFalha(QSqlDatabase db)
        : CamadaImpressoraVenda([db] { return ImpressoraStore(db).emitente(); })
    {
    }
    // Empty means every item print goes through to the real printer layer. Any other text is
    // returned as the print's answer, and the sale shows that text as its message, as the
    // refused-item tests assert.
    QString falhaItem;
    QString ImprimeItem(const QString &porta, const ItemImpressao &item) override
    {
        // When falhaItem is set the base call is skipped, so nothing reaches the port for that
        // item.
        return falhaItem.isEmpty() ? CamadaImpressoraVenda::ImprimeItem(porta, item) : falhaItem;
    }
};

} // namespace

// The fixture's SEQUENCIA yields 42, so the first code on a closed sale opens coupon 000042. The
// number is zero-padded to six digits and used as both NUMERO and CCF, with ECF CX001 and the
// fixed date and time expected below.
TEST(AberturaVenda, PrimeiroCodigoAbreOCupomComONumeroDaSequencia)
{
    FixtureVenda f;
    ASSERT_EQ(f.sessao->EntradaCodigo(QStringLiteral("2")), Resultado::Registrado);
    SessaoVenda &s = *f.sessao;
    EXPECT_TRUE(s.EstadoCupom.aberto);
    EXPECT_EQ(s.NumeroCupom, QStringLiteral("000042"));
    EXPECT_EQ(s.NumeroCupomAberto, QStringLiteral("000042"));
    // After the opening, SEQUENCIA holds the same 42 that the coupon took.
    EXPECT_EQ(f.conta(QStringLiteral("SELECT NUMERO FROM SEQUENCIA")), 42);
    EXPECT_EQ(f.valor(QStringLiteral("SELECT NUMERO || '|' || CCF || '|' || ECF || '|' || DATA || '|' || HORA "
                                     "FROM CUPOM_TEMP"))
                  .toString(),
              QStringLiteral("000042|000042|CX001|2024-05-17|10:30:15.0000"));
    // The open-sale mark is written for this terminal only.
    EXPECT_EQ(f.valor(QStringLiteral("SELECT PDV_ABERTO FROM PARAMETROS WHERE COD_CAIXA = 1")).toString(),
              QStringLiteral("SIM"));
    // Terminal 2 keeps NAO because the mark is written only to the row whose COD_CAIXA is this
    // terminal's.
    EXPECT_EQ(f.valor(QStringLiteral("SELECT PDV_ABERTO FROM PARAMETROS WHERE COD_CAIXA = 2")).toString(),
              QStringLiteral("NAO"));
    // The header block has five lines, and its first line ends with the COO equal to the coupon
    // number.
    ASSERT_EQ(s.grid_topo().size(), 5);
    EXPECT_TRUE(s.grid_topo().first().endsWith(QStringLiteral("COO: 000042")));
    // The opening must release the input lock; a lock left set would freeze the cashier's entry.
    EXPECT_FALSE(corvane::ui::InputLock::isLocked());
}

// bytesNovos returns only what reached the printer file since its previous call. So each golden
// file holds one piece: the header, then item 3*2 (quantity 3 of product 2), then the barcode of
// product 5.
TEST(AberturaVenda, BytesDaAberturaEDeCadaItem)
{
    FixtureVenda f;
    SessaoVenda &s = *f.sessao;
    ASSERT_TRUE(s.Abre_Venda());
    corvane::test::comparaGolden(QStringLiteral("sale/golden/abertura.bin"), f.bytesNovos());
    ASSERT_EQ(s.EntradaCodigo(QStringLiteral("3*2")), Resultado::Registrado);
    corvane::test::comparaGolden(QStringLiteral("sale/golden/item_feijao.bin"), f.bytesNovos());
    ASSERT_EQ(s.EntradaCodigo(QStringLiteral("7891000100509")), Resultado::Registrado);
    corvane::test::comparaGolden(QStringLiteral("sale/golden/item_agua.bin"), f.bytesNovos());
}

// Dropping SEQUENCIA makes the number lookup fail. The opening must stop there, before any
// CUPOM_TEMP row, header or open mark is written.
TEST(AberturaVenda, SequenciaQueFalhaRecusaAAberturaSemCupomZero)
{
    FixtureVenda f;
    f.exec(QStringLiteral("DROP TABLE SEQUENCIA"));
    EXPECT_EQ(f.sessao->EntradaCodigo(QStringLiteral("2")), Resultado::NaoAbriu);
    EXPECT_FALSE(f.sessao->EstadoCupom.aberto);
    EXPECT_EQ(f.sessao->mensagem(), QStringLiteral("ERRO AO ABRIR O CUPOM!"));
    // Exactly one dialog is shown, and it gives the cause; the message line says only that the
    // coupon did not open.
    ASSERT_EQ(f.kdialogs.size(), 1);
    EXPECT_TRUE(f.kdialogs.first().startsWith(QStringLiteral("NÃO FOI POSSÍVEL OBTER O NÚMERO DO CUPOM!")));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0);
    EXPECT_TRUE(f.bytesImpressora().isEmpty()); // no header printed
    EXPECT_EQ(f.valor(QStringLiteral("SELECT PDV_ABERTO FROM PARAMETROS WHERE COD_CAIXA = 1")).toString(),
              QStringLiteral("NAO"));
    // logPDV.txt sits in the fixture's folder, and the failed step is logged under the name
    // Abre_Venda.
    QFile log(f.pasta.path() + QStringLiteral("/logPDV.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Abre_Venda"));
}

// A sale left open by a crash (its mark lost, or the recovery not run) is never wiped by the
// next opening: the opening is refused, nothing is printed and the mark asks for the recovery.
TEST(AberturaVenda, CupomDeixadoAbertoNaoEApagadoPorNovaAbertura)
{
    // The stored procedures leave coupon 000007 with one item, as an interrupted sale would leave
    // it.
    FixtureVenda f;
    f.exec(QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_INSERT('000007', '000007', 'CX001', '2024-05-17', '09:00:00')"));
    f.exec(QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_ITEM_TEMP_INSERT('X1', '000007', 1, 2, 'UN', 1, 5, 5, 0, 0, 5, "
                          "'060', 0, 0, 'F1', '', '', 0, '')"));
    EXPECT_EQ(f.sessao->EntradaCodigo(QStringLiteral("2")), Resultado::NaoAbriu);
    EXPECT_FALSE(f.sessao->EstadoCupom.aberto);
    ASSERT_FALSE(f.kdialogs.isEmpty());
    // The last dialog is the unfinished-coupon text, so the refusal comes after the leftover rows
    // are found.
    EXPECT_EQ(f.kdialogs.last(), corvane::sale::TextoCupomNaoFinalizado);
    EXPECT_EQ(f.valor(QStringLiteral("SELECT NUMERO FROM CUPOM_TEMP")).toString(), QStringLiteral("000007"));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP WHERE COD_CUPOM = '000007'")), 1);
    EXPECT_TRUE(f.bytesImpressora().isEmpty());
    EXPECT_EQ(f.valor(QStringLiteral("SELECT PDV_ABERTO FROM PARAMETROS WHERE COD_CAIXA = 1")).toString(),
              QStringLiteral("SIM"));

    // Item rows without their coupon are refused alike.
    f.exec(QStringLiteral("DELETE FROM CUPOM_TEMP"));
    // Item rows alone still count as a leftover sale; the single row survives the second refusal.
    EXPECT_EQ(f.sessao->EntradaCodigo(QStringLiteral("2")), Resultado::NaoAbriu);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), 1);

    // Once the recovery cancelled it, the next sale opens.
    f.exec(QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_DELETE"));
    // After ST_CUPOM_TEMP_DELETE the same code opens a sale and registers its item.
    EXPECT_EQ(f.sessao->EntradaCodigo(QStringLiteral("2")), Resultado::Registrado);
}

// With SEQUENCIA at 999999 the next number is 1000000, seven digits. It is stored whole, not cut
// to six, in CUPOM_TEMP and in COD_CUPOM. In the item key it shows as 000001000000, the
// twelve-digit padding, followed by item 001.
TEST(AberturaVenda, NumeroAlemDe999999NaoTravaOTerminal)
{
    FixtureVenda f;
    f.exec(QStringLiteral("UPDATE SEQUENCIA SET NUMERO = 999999"));
    ASSERT_EQ(f.sessao->EntradaCodigo(QStringLiteral("2")), Resultado::Registrado);
    EXPECT_EQ(f.sessao->NumeroCupom, QStringLiteral("1000000"));
    EXPECT_EQ(f.valor(QStringLiteral("SELECT NUMERO FROM CUPOM_TEMP")).toString(), QStringLiteral("1000000"));
    EXPECT_EQ(f.valor(QStringLiteral("SELECT COD_CUPOM FROM CUPOM_ITEM_TEMP")).toString(), QStringLiteral("1000000"));
    EXPECT_TRUE(f.valor(QStringLiteral("SELECT CODIGO FROM CUPOM_ITEM_TEMP")).toString().endsWith(
        QStringLiteral("000001000000001")));
}

// The fiscal kind stored for this terminal is refused at Inicializa. This gives one warning and
// leaves the run without a printer, instead of failing at every sale.
TEST(AberturaVenda, ImpressoraFiscalERecusadaNaEscolhaENaoACadaVenda)
{
    FixtureVenda f;
    f.exec(QStringLiteral("UPDATE PARAMETROS SET IMPRESSORA_TIPO = 2 WHERE COD_CAIXA = 1"));
    const QStringList avisos = f.sessao->Inicializa();
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos.first(), TextoImpressoraFiscalRecusada);
    EXPECT_EQ(f.ambiente.TipoImpressora, corvane::core::SemImpressora);
    // The sale then opens, without a printer.
    EXPECT_EQ(f.sessao->EntradaCodigo(QStringLiteral("2")), Resultado::Registrado);
}

// Starting from 0, three switches go 0→1, then 1→fiscal (refused, one dialog)→0, then 0→1.
// iImpressora follows the stored value each time, and TipoImpressora maps 1 to NaoFiscal and 0 to
// SemImpressora.
TEST(AberturaVenda, TrocaDeImpressoraPulaAFiscalEGravaSoEsteTerminal)
{
    FixtureVenda f;
    f.exec(QStringLiteral("UPDATE PARAMETROS SET IMPRESSORA_TIPO = 0"));
    f.sessao->Inicializa();
    QList<int> tipos;
    QList<corvane::core::TImpressora> doTerminal; // the run's kind, as the printing reads it
    for (int i = 0; i < 3; ++i) {
        f.sessao->TrocaImpressao();
        tipos << f.conta(QStringLiteral("SELECT IMPRESSORA_TIPO FROM PARAMETROS WHERE COD_CAIXA = 1"));
        EXPECT_EQ(f.ambiente.iImpressora, tipos.last());
        doTerminal << f.ambiente.TipoImpressora;
    }
    EXPECT_EQ(tipos, (QList<int>{1, 0, 1}));
    EXPECT_EQ(doTerminal, (QList<corvane::core::TImpressora>{corvane::core::NaoFiscal, corvane::core::SemImpressora,
                                                            corvane::core::NaoFiscal}));
    EXPECT_EQ(f.kdialogs, QStringList{TextoImpressoraFiscalRecusada});
    // Terminal 2's row keeps the 0 that the shared UPDATE gave it; each switch writes only
    // COD_CAIXA 1.
    EXPECT_EQ(f.conta(QStringLiteral("SELECT IMPRESSORA_TIPO FROM PARAMETROS WHERE COD_CAIXA = 2")), 0);
}

// With an imported pre-sale, the opening fills the consumer's document, name and address from
// customer 7 in the fixture database.
TEST(AberturaVenda, ClienteDaPreVendaImportada)
{
    FixtureVenda f;
    f.sessao->PreVendaImportada = true;
    f.sessao->ClientePreVenda = 7;
    ASSERT_TRUE(f.sessao->Abre_Venda());
    EXPECT_EQ(f.sessao->DocumentoConsumidor, QStringLiteral("123.456.789-09"));
    EXPECT_EQ(f.sessao->NomeConsumidor, QStringLiteral("MARIA DA SILVA"));
    EXPECT_EQ(f.sessao->EnderecoConsumidor, QStringLiteral("RUA A CENTRO  SANTOS  SP"));
}

// The four codes are product 2 by its code, two barcodes (products 1 and 5) and code 19. Each gets
// its own totalizer: F1, T18, I1 and 01S0500.
TEST(RegistroItem, LinhasTemporariasComCodigoTotalizador)
{
    FixtureVenda f;
    SessaoVenda &s = *f.sessao;
    for (const char *codigo : {"2", "7891000100103", "7891000100509", "19"})
        ASSERT_EQ(s.EntradaCodigo(QString::fromLatin1(codigo)), Resultado::Registrado) << codigo;
    const QString linhas =
        f.valor(QStringLiteral("SELECT LIST(ITEM || ':' || COD_PRODUTO || ':' || COD_TOTALIZADOR || ':' || "
                               "CAST(VALOR_TOTAL AS NUMERIC(15,2)) || ':' || COD_CUPOM, ' ') "
                               "FROM (SELECT * FROM CUPOM_ITEM_TEMP ORDER BY ITEM)"))
            .toString();
    // Each line reads item:product:totalizer:total:coupon. The totals add up as
    // 8.49+25.90+2.00+30.00 = 66.39.
    EXPECT_EQ(linhas, QStringLiteral("1:2:F1:8.49:000042 2:1:T18:25.90:000042 3:5:I1:2.00:000042 "
                                     "4:19:01S0500:30.00:000042"));
    // The item key is ECF padded to 20, then 001, then coupon 42 padded to twelve digits, then the
    // three-digit item number 001.
    EXPECT_EQ(f.valor(QStringLiteral("SELECT CODIGO FROM CUPOM_ITEM_TEMP WHERE ITEM = 1")).toString(),
              corvane::core::StrZero(QStringLiteral("CX001"), 20) + QStringLiteral("001000000000042001"));
    EXPECT_EQ(s.QtdeItens, 4);
    // NumeroItem is the number the next item will take, so it is one past the four registered.
    EXPECT_EQ(s.NumeroItem, 5);
    EXPECT_DOUBLE_EQ(s.TotalCupom, 66.39);
    ASSERT_EQ(s.grid().size(), 4);
    // A grid row holds item 0002, product 000001, the description, the unit, then quantity, unit
    // price and total with decimal commas.
    EXPECT_EQ(s.grid().at(1).Texto,
              QStringLiteral("0002 000001 ARROZ BRANCO 5K UN    1,000   25,90   25,90        "));
    // After the last entry, the message line holds the text for code 19.
    EXPECT_EQ(s.mensagem(), QStringLiteral("SERVICO DE MONTAGEM"));
}

// A port that cannot be opened refuses the first item with nothing left behind: no row, no grid
// line, zero totals and NumeroItem still 1. It also gives a red message and one 1500 ms wait.
TEST(RegistroItem, ImpressoraFalhandoNoPrimeiroItemNaoDeixaNadaPelaMetade)
{
    FixtureVenda f;
    SessaoVenda &s = *f.sessao;
    ASSERT_TRUE(s.Abre_Venda());
    // The receipt printer's port cannot be opened.
    s.PortaImpressora = QStringLiteral("/nao/existe/impressora/cupom.txt");
    EXPECT_EQ(s.EntradaCodigo(QStringLiteral("2")), Resultado::Recusado);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), 0);
    EXPECT_TRUE(s.grid().isEmpty());
    EXPECT_EQ(s.TotalCupom, 0);
    EXPECT_EQ(s.QtdeItens, 0);
    EXPECT_EQ(s.NumeroItem, 1);
    EXPECT_EQ(s.corMensagem(), CorMensagem::Vermelho);
    EXPECT_FALSE(s.mensagem().isEmpty());
    EXPECT_EQ(f.esperas, QList<int>{1500});

    // Once the printer answers the same item goes in as item 1.
    s.PortaImpressora = f.portaImpressora;
    // With the fixture's port back in place, the same code is registered, and as item 1 because
    // the refused attempt used up no number.
    EXPECT_EQ(s.EntradaCodigo(QStringLiteral("2")), Resultado::Registrado);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT ITEM FROM CUPOM_ITEM_TEMP")), 1);
}

// What the store says while the printer prints a line: that line, and only it, awaits the
// printer (its row marked and not recorded as printed); the opening's mark goes once printed; a
// printed line keeps its mark and is recorded as printed, so a mark found after a restart that is
// not recorded so is a line the paper lacks; a line the printer refused goes with its mark; a new
// sale starts with nothing recorded as printed.
TEST(RegistroItem, MarcaDeImpressoraNaPropriaLinha)
{
    FixtureVenda f;
    // The lines awaiting the printer: "<item>" or "<item>C" for a cancellation line.
    const auto aguardando = [&f] {
        QStringList linhas;
        QSqlQuery q(f.db);
        f.db.transaction();
        q.exec(QStringLiteral("SELECT ITEM, CANCELADO, CODIGO FROM CUPOM_ITEM_TEMP WHERE AGUARDA_IMPRESSORA <> 0 "
                              "ORDER BY ITEM, CANCELADO"));
        while (q.next()) {
            if (!f.sessao->dados().linhaImpressa(q.value(2).toString()))
                linhas << q.value(0).toString() + (q.value(1).toInt() ? QStringLiteral("C") : QString());
        }
        q.finish();
        f.db.commit();
        return linhas.join(QLatin1Char(' '));
    };
    // At each item print, and before delegating, Espia records the lines still awaiting the
    // printer plus CUPOM_TEMP's mark in brackets. That is the store as it stands while the line is
    // on its way to paper.
    struct Espia : ImpressoraQueFalha
    {
        using ImpressoraQueFalha::ImpressoraQueFalha;
        FixtureVenda *f = nullptr;
        std::function<QString()> aguardando;
        QStringList vistas;
        QString ImprimeItem(const QString &porta, const ItemImpressao &item) override
        {
            vistas << aguardando() + QStringLiteral(" [")
                          + f->valor(QStringLiteral("SELECT AGUARDA_IMPRESSORA FROM CUPOM_TEMP")).toString()
                          + QStringLiteral("]");
            return ImpressoraQueFalha::ImprimeItem(porta, item);
        }
    } impressora(f.db);
    // ImprimeItem dereferences f and calls aguardando, so both must be set before the first item
    // print.
    impressora.f = &f;
    impressora.aguardando = aguardando;
    // The session keeps a pointer to this stack object, which lives until the test ends.
    f.sessao->setImpressora(&impressora);
    ASSERT_TRUE(f.sessao->Abre_Venda());
    // Once the header printed, CUPOM_TEMP's mark reads empty.
    EXPECT_EQ(f.valor(QStringLiteral("SELECT AGUARDA_IMPRESSORA FROM CUPOM_TEMP")).toString(), QString());
    ASSERT_EQ(f.sessao->EntradaCodigo(QStringLiteral("2")), Resultado::Registrado);
    ASSERT_EQ(f.sessao->EntradaCodigo(QStringLiteral("2")), Resultado::Registrado);
    impressora.falhaItem = QStringLiteral("ERRO: IMPRESSORA SEM PAPEL");
    EXPECT_EQ(f.sessao->EntradaCodigo(QStringLiteral("2")), Resultado::Recusado);
    // Each print saw only its own line awaiting, with the coupon's mark already clear. Item 3 was
    // marked while the printer refused it.
    EXPECT_EQ(impressora.vistas, (QStringList{QStringLiteral("1 []"), QStringLiteral("2 []"), QStringLiteral("3 []")}));
    // The refused item 3 is gone with its mark, so only items 1 and 2 remain and nothing awaits.
    EXPECT_EQ(f.valor(QStringLiteral("SELECT LIST(ITEM, ' ') FROM (SELECT * FROM CUPOM_ITEM_TEMP ORDER BY ITEM)")).toString(),
              QStringLiteral("1 2"));
    EXPECT_EQ(aguardando(), QString());
    impressora.falhaItem.clear();
    // This entry becomes item 3, reusing the refused number, as chave(3) below relies on.
    ASSERT_EQ(f.sessao->EntradaCodigo(QStringLiteral("2")), Resultado::Registrado);
    EXPECT_EQ(aguardando(), QString());
    // Cancelling item 1 adds a cancellation row for it, which is printed and so is not left
    // awaiting.
    ASSERT_TRUE(f.sessao->Cancela_Item(QStringLiteral("1")));
    EXPECT_EQ(aguardando(), QString());
    // The printed lines keep their marks: the file beside the database is what tells them printed.
    const auto chave = [&f](int item) {
        return f.valor(QStringLiteral("SELECT CODIGO FROM CUPOM_ITEM_TEMP WHERE ITEM = %1 AND CANCELADO = 0").arg(item))
            .toString();
    };
    // Four rows keep a mark: items 1, 2 and 3 plus item 1's cancellation. The refused line took
    // its mark with it.
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP WHERE AGUARDA_IMPRESSORA <> 0")), 4);
    const store::LinhaImpressa arquivo;
    EXPECT_TRUE(arquivo.impressa(chave(3)));
    // A cancellation line is recorded under its item's key with a C appended.
    EXPECT_TRUE(arquivo.impressa(chave(1) + QLatin1Char('C')));

    // A new sale starts with nothing printed.
    const QString antiga = chave(3);
    f.exec(QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_DELETE"));
    f.exec(QStringLiteral("UPDATE PARAMETROS SET PDV_ABERTO = 'NAO' WHERE COD_CAIXA = 1"));
    f.sessao->EstadoCupom.aberto = false;
    ASSERT_TRUE(f.sessao->Abre_Venda());
    EXPECT_FALSE(arquivo.impressa(antiga));
    EXPECT_FALSE(f.sessao->dados().linhaImpressa(antiga));
}

// The terminal's entry parameters are read once per sale: a limit changed during a sale holds
// from the next sale on.
TEST(EntradaItem, ParametrosDoTerminalLidosUmaVezPorVenda)
{
    // The limit set mid-sale does not refuse the 25.90 item. Only after the reset does the next
    // sale read it and refuse the same barcode.
    FixtureVenda f;
    ASSERT_EQ(f.sessao->EntradaCodigo(QStringLiteral("2")), Resultado::Registrado);
    f.exec(QStringLiteral("UPDATE PARAMETROS SET LIMITE_PRECO = 10 WHERE COD_CAIXA = 1"));
    EXPECT_EQ(f.sessao->EntradaCodigo(QStringLiteral("7891000100103")), Resultado::Registrado);
    f.exec(QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_DELETE"));
    f.exec(QStringLiteral("UPDATE PARAMETROS SET PDV_ABERTO = 'NAO' WHERE COD_CAIXA = 1"));
    f.sessao->EstadoCupom.aberto = false;
    EXPECT_EQ(f.sessao->EntradaCodigo(QStringLiteral("7891000100103")), Resultado::Recusado);
    EXPECT_EQ(f.sessao->mensagem(), QStringLiteral("VALOR MÁXIMO DE ITEM ATINGIDO!"));
}

// A refusal on the very first item keeps the coupon open, with its CUPOM_TEMP row and no item
// rows. The message is the printer's own text.
TEST(RegistroItem, PrimeiroItemRecusadoPelaImpressoraDeixaOCupomAbertoSemItens)
{
    FixtureVenda f;
    ImpressoraQueFalha impressora(f.db);
    impressora.falhaItem = QStringLiteral("ERRO: IMPRESSORA SEM PAPEL");
    f.sessao->setImpressora(&impressora);
    EXPECT_EQ(f.sessao->EntradaCodigo(QStringLiteral("2")), Resultado::Recusado);
    EXPECT_TRUE(f.sessao->EstadoCupom.aberto);
    EXPECT_EQ(f.sessao->mensagem(), QStringLiteral("ERRO: IMPRESSORA SEM PAPEL"));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), 0);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 1);
}

// The item's discount is the whole item's amount, on the row, on its own line, in
// CUPOM_ITEM_TEMP and off the running total (the note and the recovery read it so).
TEST(RegistroItem, DescontoDoItemGeraLinhaPropriaEValorDoItemInteiro)
{
    // The lookup and registration are called one at a time, so the discount and total can be set
    // on ItemAtual between them.
    FixtureVenda f;
    SessaoVenda &s = *f.sessao;
    ASSERT_TRUE(s.Abre_Venda());
    ASSERT_TRUE(s.Localizar_Produto(QStringLiteral("3*2")));
    s.ItemAtual.desconto = 1.50;
    s.ItemAtual.total = 3 * 8.49;
    // The registered item is 3 × 8.49 = 25.47 with 1.50 off. The grid gets the item row and then a
    // discount row of type number 4.
    ASSERT_TRUE(s.Registra_Item());
    ASSERT_EQ(s.grid().size(), 2);
    EXPECT_TRUE(s.grid().at(0).itemAtivo());
    EXPECT_DOUBLE_EQ(s.grid().at(0).Desconto, 1.50);
    EXPECT_EQ(s.grid().at(1).tipo, TipoLinha::Desconto);
    EXPECT_EQ(s.grid().at(1).tipoNumero(), 4);
    // The discount row's text is markup: the negative amount closes an italic font span.
    EXPECT_TRUE(s.grid().at(1).Texto.contains(QStringLiteral("    -1,50</i></FONT>")));
    EXPECT_DOUBLE_EQ(f.valor(QStringLiteral("SELECT VALOR_DESCONTO FROM CUPOM_ITEM_TEMP")).toDouble(), 1.50);
    // The running total is 25.47 − 1.50 = 23.97, and the same 1.50 is added to DescontoCupom.
    EXPECT_NEAR(s.TotalCupom, 25.47 - 1.50, 1e-9);
    EXPECT_DOUBLE_EQ(s.DescontoCupom, 1.50);
}

TEST(EntradaItem, RecusasDoTerminal)
{
    // ajuste, when set, is SQL run on that case's own fixture only; espera is the expected wait in
    // ms, 0 meaning none.
    struct Caso
    {
        const char *nome;
        const char *ajuste;   // SQL run before, or nullptr
        bool bloqueiaEstoque;
        QString codigo;
        QString mensagem;
        int espera;
    };
    const Caso casos[] = {
        {"limite de preco", "UPDATE PARAMETROS SET LIMITE_PRECO = 10 WHERE COD_CAIXA = 1", false,
         QStringLiteral("7891000100103"), QStringLiteral("VALOR MÁXIMO DE ITEM ATINGIDO!"), 2000},
        {"UN fracionado", nullptr, false, QStringLiteral("1,5*2"), QStringLiteral("PRODUTO UN NÃO PODE SER FRACIONADO."),
         2000},
        {"estoque negativo", nullptr, true, QStringLiteral("3*2"),
         QStringLiteral("PRODUTO NãO PODE VENDER COM ESTOQUE NEGATIVO."), 2000},
        {"total zero", "UPDATE ESTOQUE SET PRECO_VENDA = 0 WHERE CODIGO = 2", false, QStringLiteral("2"),
         QStringLiteral("TOTAL NÃO PODE SER ZERADO OU NEGATIVO!"), 2000},
        {"nao encontrado", nullptr, false, QStringLiteral("999999"), QStringLiteral("PRODUTO NÃO ENCONTRADO!"), 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh fixture per case keeps one case's SQL and stock setting out of the next.
        FixtureVenda f;
        if (c.ajuste)
            f.exec(QString::fromLatin1(c.ajuste));
        f.ambiente.BloqueiaEstoqueNegativo = c.bloqueiaEstoque;
        // Only the unknown code is expected as NaoEncontrado; every other case is Recusado.
        const bool naoEncontrado = c.mensagem == QStringLiteral("PRODUTO NÃO ENCONTRADO!");
        EXPECT_EQ(f.sessao->EntradaCodigo(c.codigo), naoEncontrado ? Resultado::NaoEncontrado : Resultado::Recusado);
        EXPECT_EQ(f.sessao->mensagem(), c.mensagem);
        EXPECT_EQ(f.sessao->corMensagem(), CorMensagem::Vermelho);
        // Refusals wait 2000 ms, while an unknown code waits not at all.
        EXPECT_EQ(f.esperas, c.espera ? QList<int>{c.espera} : QList<int>{});
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), 0);
        // The first code opens the coupon even when its item is then refused.
        EXPECT_TRUE(f.sessao->EstadoCupom.aberto);
    }
}

// A typed quantity far beyond the item's stock (more than ten times it) or the usual (above
// 1000) is registered only when the cashier confirms it; the question's answer left alone (and
// so a scanner's Enter) is no. The scale's weight and quantities within reach are never asked.
TEST(EntradaItem, QuantidadeMuitoAlemDoEstoqueOuDoUsualPerguntaAntes)
{
    FixtureVenda f;
    SessaoVenda &s = *f.sessao;
    // Product 18's stock is raised to 5000, so for it only the above-1000 rule can ask.
    f.exec(QStringLiteral("UPDATE ESTOQUE SET ESTOQUE = 5000 WHERE CODIGO = 18"));
    QStringList perguntas;
    // The answer is queued before the entry, since the dialog opens inside EntradaCodigo. The
    // handler records the question, presses Left only to confirm, then Return, and hands back the
    // dialog's result.
    const auto responde = [&](bool confirma) {
        f.dialogos.queueForm([&perguntas, confirma](QDialog &d) {
            auto &dialogo = static_cast<corvane::ui::TfrmDialog &>(d);
            perguntas << dialogo.lb_mensagem()->text();
            // Enter alone answers no; the cashier moves to "Confirmar" first to confirm.
            if (confirma) {
                QKeyEvent esquerda(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
                QCoreApplication::sendEvent(&dialogo, &esquerda);
            }
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QCoreApplication::sendEvent(&dialogo, &enter);
            return dialogo.result();
        });
    };
    const struct
    {
        const char *texto;
        bool pergunta;
        bool confirma;
        Resultado resultado;
        const char *motivo; // part of the question
    } casos[] = {
        {"20*2", false, false, Resultado::Registrado, nullptr},      // ten times the stock of 2
        {"21*2", true, false, Resultado::Recusado, "muito maior que o estoque do produto (2,000)"},
        {"21*2", true, true, Resultado::Registrado, "estoque"},
        {"1000*18", false, false, Resultado::Registrado, nullptr},   // the usual, within the stock
        {"1001*18", true, false, Resultado::Recusado, "muito maior que o usual"},
        {"1001*18", true, true, Resultado::Registrado, "usual"},
    };
    int itens = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        perguntas.clear();
        if (c.pergunta)
            responde(c.confirma);
        EXPECT_EQ(s.EntradaCodigo(QString::fromUtf8(c.texto)), c.resultado);
        ASSERT_EQ(perguntas.size(), c.pergunta ? 1 : 0);
        if (c.pergunta)
            EXPECT_TRUE(perguntas.first().contains(QString::fromUtf8(c.motivo))) << perguntas.first().toStdString();
        if (c.resultado == Resultado::Registrado)
            ++itens;
        else
            EXPECT_EQ(s.mensagem(), QStringLiteral("QUANTIDADE NÃO CONFIRMADA!"));
        // QtdeItens grows only on registered cases, so refused quantities add nothing.
        EXPECT_EQ(s.QtdeItens, itens);
    }
    // The quantity typed in the item edit is asked the same way.
    f.ambiente.MudaQtde = true;
    // With MudaQtde the code leads to the item edit instead of registering at once.
    ASSERT_EQ(s.EntradaCodigo(QStringLiteral("2")), Resultado::Edicao);
    perguntas.clear();
    responde(false);
    // Here 21 × 8.49 = 178.29, the same quantity that asked on the code field, and the answer is
    // no.
    EXPECT_EQ(s.ConfirmaItemEditado(21, 8.49, 178.29), Resultado::Recusado);
    EXPECT_EQ(perguntas.size(), 1);
    EXPECT_EQ(s.QtdeItens, itens);
    f.ambiente.MudaQtde = false;
}

TEST(EntradaItem, ProdutoEmKgLeOPesoDaBalanca)
{
    FixtureVenda f;
    // The scale model here is BalancaSimulada, fed (weight, code) pairs.
    f.exec(QStringLiteral("UPDATE PARAMETROS SET BALANCA_PUXA_PESO = 0 WHERE COD_CAIXA = 1"));
    BalancaSimulada balanca;
    f.sessao->setBalanca(&balanca);
    balanca.setLeituras({{0, -1}});
    // Code −1 refuses the item with the unstable-weight text.
    EXPECT_EQ(f.sessao->EntradaCodigo(QStringLiteral("7")), Resultado::Recusado);
    EXPECT_EQ(f.sessao->mensagem(), QStringLiteral("Peso Instavel!"));

    balanca.setLeituras({{0.350, 0}});
    ASSERT_EQ(f.sessao->EntradaCodigo(QStringLiteral("7")), Resultado::Registrado);
    EXPECT_DOUBLE_EQ(f.sessao->grid().last().Qtde, 0.350);
    // 0.350 kg giving 14.00 makes the price 40.00 per kg, as 0.350 × 40 = 14.00. After the reading
    // the scale is left inactive.
    EXPECT_DOUBLE_EQ(f.sessao->grid().last().Total, 14.0);
    EXPECT_FALSE(balanca.ativa());

    // A quantity prefix never reads the scale.
    const int lidas = balanca.leiturasFeitas();
    // With quantity 2 typed, the reading count stays where it was.
    ASSERT_EQ(f.sessao->EntradaCodigo(QStringLiteral("2*7")), Resultado::Registrado);
    EXPECT_EQ(balanca.leiturasFeitas(), lidas);
}

TEST(EntradaItem, BalancaSerialPorPadraoESimuladaSoQuandoOCfgPede)
{
    FixtureVenda f;
    // The data module's scale, as the program makes it. No scale model: no scale.
    f.ambiente.balancaModulo = std::make_unique<corvane::devices::BalancaSemDriver>();
    // A module scale with no model set gives no sale scale.
    EXPECT_EQ(instalaBalanca(f.ambiente), nullptr);

    // A scale model without the demo's switch: the serial scale with the module's settings.
    f.ambiente.balanca()->setModelo(2);
    f.ambiente.balanca()->setPorta(QStringLiteral("COM3"));
    // With model 2 and port COM3 on the module scale, the sale scale is serial and its driver
    // carries both values.
    auto *serial = dynamic_cast<BalancaSerialVenda *>(instalaBalanca(f.ambiente));
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->driver().modelo(), 2);
    EXPECT_EQ(serial->driver().porta(), QStringLiteral("COM3"));

    f.ambiente.setBalanca(std::make_unique<corvane::devices::BalancaSemDriver>());
    f.ambiente.balanca()->setModelo(2);
    f.ambiente.balanca()->setPorta(QStringLiteral("COM3"));
    // cfg.ini is written under the fixture's folder, and its Simulada switch turns the same
    // settings into a simulated scale.
    QDir().mkpath(f.pasta.path() + QStringLiteral("/CFG"));
    QFile ini(f.pasta.path() + QStringLiteral("/CFG/cfg.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Balanca]\nSimulada=1\nPesoSimulado=1,250\n");
    ini.close();
    BalancaVenda *b = instalaBalanca(f.ambiente);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(dynamic_cast<BalancaSimulada *>(b), nullptr);
    // The simulated scale replaces the module's scale, keeps its model and port, and a second call
    // returns the same object.
    EXPECT_EQ(f.ambiente.balanca(), b);
    EXPECT_EQ(b->configuracao().Modelo, 2);
    EXPECT_EQ(b->configuracao().Porta, QStringLiteral("COM3"));
    EXPECT_EQ(instalaBalanca(f.ambiente), b);

    // The sale reads the module's scale: F10 polls it and the next Enter takes its weight.
    SessaoVenda s(f.ambiente, f.db, std::make_unique<store::RepositorioVenda>(f.db));
    s.setEspera([](int) {});
    s.Inicializa();
    EXPECT_EQ(s.balanca(), b);
    s.AcionaBalanca();
    EXPECT_TRUE(s.balancaLendo());
    {
        // The reading advances on Qt events, so the test spins a loop for 250 ms before looking at
        // the message.
        QEventLoop espera;
        QTimer::singleShot(250, &espera, &QEventLoop::quit);
        espera.exec();
    }
    EXPECT_EQ(s.mensagem(), QStringLiteral("Peso: 1,250"));
    ASSERT_EQ(s.EntradaCodigo(QStringLiteral("7")), Resultado::Registrado);
    EXPECT_FALSE(s.balancaLendo());
    EXPECT_DOUBLE_EQ(s.grid().last().Qtde, 1.25);
    // The simulated 1,250 kg gives 1.25 × 40.00 = 50.00, and taking the weight ends the reading.
    EXPECT_DOUBLE_EQ(s.grid().last().Total, 50.0);
}

TEST(EntradaItem, EdicaoComTotalDigitadoEDesconto)
{
    FixtureVenda f;
    corvane::test::AmbienteTeste &g = f.ambiente;
    g.MudaQtde = true;
    g.MudaUnitario = true;
    g.MudaTotal = true;
    SessaoVenda &s = *f.sessao;
    // Nothing looked up yet.
    EXPECT_EQ(s.ConfirmaItemEditado(1, 1, 1), Resultado::Recusado);
    EXPECT_EQ(s.mensagem(), QStringLiteral("ERRO! CÓDIGO EM BRANCO!"));

    // A product without barcode can still be confirmed once looked up.
    ASSERT_EQ(s.EntradaCodigo(QStringLiteral("10")), Resultado::Edicao);
    ASSERT_EQ(s.ConfirmaItemEditado(1, 49.90, 49.90), Resultado::Registrado);

    // Unit price 3.00 and a typed total of 10.00 give 3.333... (10,00 in the grid); a product
    // sold by the kilogram, since a unit item is never sold in fractions.
    f.exec(QStringLiteral("UPDATE ESTOQUE SET PRECO_VENDA = 3, UNIDADE = 'KG' WHERE CODIGO = 17"));
    ASSERT_EQ(s.EntradaCodigo(QStringLiteral("17")), Resultado::Edicao);
    // A typed total of 10.00 at 3.00 gives quantity 10 / 3 ≈ 3.333. The grid shows the typed
    // 10,00, not the product of the two rounded values.
    ASSERT_EQ(s.ConfirmaItemEditado(1, 3.0, 10.0), Resultado::Registrado);
    EXPECT_NEAR(s.grid().last().Qtde, 3.333, 0.001);
    EXPECT_TRUE(s.grid().last().Texto.contains(QStringLiteral("   10,00")));

    // Lowering 10.00 to 8.00 (20 % > 15 %) needs the supervisor.
    g.SenhaDesconto = 1;
    g.DescontoMaximo = 15;
    f.exec(QStringLiteral("UPDATE ESTOQUE SET PRECO_VENDA = 10 WHERE CODIGO = 13"));
    // The promotional price is zeroed so the 10.00 sale price is the base for the discount.
    f.exec(QStringLiteral("UPDATE ESTOQUE SET PRECO_PROMOCAO = 0 WHERE CODIGO = 13"));
    int pedidos = 0;
    // The approval refuses the first request (pedidos becomes 1) and grants every later one. usa
    // keeps it in force until the test ends.
    corvane::core::AprovacaoPorFuncao aprovacao([&](const QString &) { return ++pedidos > 1; });
    corvane::core::UsaAprovacao usa(aprovacao);
    ASSERT_EQ(s.EntradaCodigo(QStringLiteral("13")), Resultado::Edicao);
    EXPECT_EQ(s.ConfirmaItemEditado(1, 8.0, 8.0), Resultado::Recusado);
    EXPECT_EQ(s.ConfirmaItemEditado(1, 8.0, 8.0), Resultado::Registrado);
    EXPECT_EQ(pedidos, 2);
    // The item row before the discount row carries 10.00 − 8.00 = 2.00.
    EXPECT_DOUBLE_EQ(s.grid().at(s.grid().size() - 2).Desconto, 2.0);
    EXPECT_EQ(s.grid().last().tipo, TipoLinha::Desconto);
    // 9.00 (10 %) needs no one.
    ASSERT_EQ(s.EntradaCodigo(QStringLiteral("13")), Resultado::Edicao);
    EXPECT_EQ(s.ConfirmaItemEditado(1, 9.0, 9.0), Resultado::Registrado);
    EXPECT_EQ(pedidos, 2);
}

TEST(EntradaItem, ConsultaDoModuloNuncaNoMeioDeUmPasso)
{
    FixtureVenda f;
    QList<bool> emPassoNasEsperas;
    // The wait hook records, at each wait, whether the session is inside a step.
    f.sessao->setEspera([&](int) { emPassoNasEsperas << f.sessao->emPasso(); });
    f.exec(QStringLiteral("UPDATE PARAMETROS SET LIMITE_PRECO = 1 WHERE COD_CAIXA = 1"));
    f.sessao->EntradaCodigo(QStringLiteral("2"));
    // A limit of 1 refuses the 8.49 item with one wait, and that wait happens inside the step,
    // which has ended by the time EntradaCodigo returns.
    EXPECT_EQ(emPassoNasEsperas, QList<bool>{true});
    EXPECT_FALSE(f.sessao->emPasso());
}

// Quantities and prices that are no finite number, or beyond what the sale holds, are refused
// on the code field and in the item edits; the edits meet the entry's refusals too.
TEST(EntradaItem, QuantidadesEValoresForaDosLimitesERecusasDasEdicoes)
{
    FixtureVenda f;
    SessaoVenda &s = *f.sessao;
    // Before the sale opens: the terminal's parameters are read once per sale.
    f.exec(QStringLiteral("UPDATE PARAMETROS SET LIMITE_PRECO = 100 WHERE COD_CAIXA = 1"));
    const QString quantidadeInvalida = TextoQuantidadeInvalida;
    const QString quantidadeAcima = QStringLiteral("QUANTIDADE ACIMA DO MÁXIMO (9.999,999)!");
    const QString valorAcima = QStringLiteral("VALOR ACIMA DO MÁXIMO (R$ 9.999,99)!");
    EXPECT_EQ(textoQuantidadeAcimaDoMaximo(), quantidadeAcima);
    EXPECT_EQ(textoValorAcimaDoMaximo(), valorAcima);
    const struct
    {
        const char *texto;
        QString recusa;
    } digitados[] = {
        {"nan*2", quantidadeInvalida},        {"inf*2", quantidadeInvalida},
        {"1e300*2", quantidadeInvalida},      {"1e5*2", quantidadeInvalida},
        {"1,5e3*2", quantidadeInvalida},      {"99999999999*2", quantidadeAcima},
        {"999999999999*2", quantidadeAcima},  {"10000*2", quantidadeAcima},
        {"9999,9999*2", quantidadeAcima},  {"1178*2", valorAcima}, // 1178 x 8,49 = 10.001,22
        {"387*1", valorAcima},                // 387 x 25,90 = 10.023,30
    };
    for (const auto &d : digitados) {
        SCOPED_TRACE(d.texto);
        const Resultado r = s.EntradaCodigo(QString::fromUtf8(d.texto));
        // Either refusal result is accepted, since only the message is checked.
        EXPECT_TRUE(r == Resultado::Recusado || r == Resultado::NaoEncontrado);
        EXPECT_EQ(s.mensagem(), d.recusa);
    }
    EXPECT_TRUE(s.grid().isEmpty());
    EXPECT_DOUBLE_EQ(s.TotalCupom, 0);

    corvane::test::AmbienteTeste &g = f.ambiente;
    g.MudaQtde = true;
    g.MudaUnitario = true;
    g.BloqueiaEstoqueNegativo = true;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char *nome;
        double qtde, unitario, total;
        const char *recusa;
    } casos[] = {
        {"fracao", 1.5, 8.49, 12.74, "PRODUTO UN NÃO PODE SER FRACIONADO."},
        {"estoque", 3, 8.49, 25.47, "PRODUTO NãO PODE VENDER COM ESTOQUE NEGATIVO."},
        {"limite", 1, 150, 150, "VALOR MÁXIMO DE ITEM ATINGIDO!"},
        {"nan", nan, 8.49, 8.49, "QUANTIDADE INVÁLIDA!"},
        {"inf", 1, std::numeric_limits<double>::infinity(), 8.49, "VALOR INVÁLIDO!"},
        {"enorme", 1e300, 8.49, 8.49, "QUANTIDADE ACIMA DO MÁXIMO (9.999,999)!"},
        {"quantidade acima", 10000, 8.49, 8.49, "QUANTIDADE ACIMA DO MÁXIMO (9.999,999)!"},
        {"preco acima", 1, 10000, 10000, "VALOR ACIMA DO MÁXIMO (R$ 9.999,99)!"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case is a new lookup of product 2, followed by an edit confirmation that is
        // refused.
        ASSERT_EQ(s.EntradaCodigo(QStringLiteral("2")), Resultado::Edicao);
        EXPECT_EQ(s.ConfirmaItemEditado(c.qtde, c.unitario, c.total), Resultado::Recusado);
        EXPECT_EQ(s.mensagem(), QString::fromUtf8(c.recusa));
    }
    EXPECT_TRUE(s.grid().isEmpty());
    // Two of the two in stock at the catalogue price go in.
    ASSERT_EQ(s.EntradaCodigo(QStringLiteral("2")), Resultado::Edicao);
    // Two is exactly the stock, so blocking negative stock lets it through at 2 × 8.49 = 16.98.
    EXPECT_EQ(s.ConfirmaItemEditado(2, 8.49, 16.98), Resultado::Registrado);
    EXPECT_DOUBLE_EQ(s.TotalCupom, 16.98);
    g.MudaQtde = false;
    g.MudaUnitario = false;
}
