// Cancelling an item of the open sale, on a real local database with the receipt printer
// writing to a file, through the session and through the screen's keys.
#include "../fixture_venda.h"
#include "core/aprovacaosupervisor.h"

#include "sale/ui/modelosvenda.h"
#include "sale/ui/tfrmvenda.h"
#include "support/teclas.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane::sale;
using corvane::sale::teste::FixtureVenda;
using Resultado = SessaoVenda::ResultadoEntrada;

namespace {

// The messages the session shows, in order.
struct Mensagens
{
    QList<QPair<QString, CorMensagem>> lista;
    explicit Mensagens(SessaoVenda &s)
    {
        QObject::connect(&s, &SessaoVenda::mensagemMudou,
                         [this](const QString &t, CorMensagem c) { lista.append({t, c}); });
    }
    QStringList textos() const
    {
        QStringList t;
        for (const auto &m : lista)
            t << m.first;
        return t;
    }
};

// Feijão 8,49 + arroz 25,90 + 3 águas a 2,00 = 40,39.
void tresItens(SessaoVenda &s)
{
    for (const QString &codigo : {QStringLiteral("2"), QStringLiteral("7891000100103"), QStringLiteral("3*5")})
        ASSERT_EQ(s.EntradaCodigo(codigo), Resultado::Registrado) << codigo.toStdString();
    ASSERT_DOUBLE_EQ(s.TotalCupom, 40.39);
}

// What a refused cancellation must leave untouched.
struct Retrato
{
    int linhas;
    double total;
    int qtde;
    int temporarias;
    QByteArray impresso;
    QList<int> tipos;
    static Retrato de(FixtureVenda &f)
    {
        Retrato r{int(f.sessao->grid().size()), f.sessao->TotalCupom, f.sessao->QtdeItens,
                  f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), f.bytesImpressora(), {}};
        for (const LinhaGrid &l : f.sessao->grid())
            r.tipos << l.tipoNumero();
        return r;
    }
    void confere(FixtureVenda &f, const std::string &caso) const
    {
        const Retrato agora = de(f);
        EXPECT_EQ(agora.linhas, linhas) << caso;
        EXPECT_DOUBLE_EQ(agora.total, total) << caso;
        EXPECT_EQ(agora.qtde, qtde) << caso;
        EXPECT_EQ(agora.temporarias, temporarias) << caso;
        EXPECT_EQ(agora.impresso, impresso) << caso;
        EXPECT_EQ(agora.tipos, tipos) << caso;
    }
};

} // namespace

// Item 2 is the rice at 25,90; after it is cancelled the grid, totals, CUPOM_ITEM_TEMP, the
// printer file, the messages and the pauses are each checked, then one more entry confirms the
// numbering.
TEST(CancelamentoItem, SegundoDeTresItensMarcaALinhaGravaOCancelamentoEImprime)
{
    FixtureVenda f;
    SessaoVenda &s = *f.sessao;
    tresItens(s);
    // The printer file already holds the three items' lines, so only the bytes written after this
    // point are compared with the cancellation job below.
    const QByteArray antes = f.bytesImpressora();
    // Mensagens is created after tresItens, so it records only what the cancellation emits.
    Mensagens m(s);

    // With items on the sale CancelarItem_Pode answers true and puts up the prompt that asks for
    // the number.
    ASSERT_TRUE(s.CancelarItem_Pode());
    EXPECT_EQ(s.mensagem(), QStringLiteral("CANCELAR ITEM..."));
    // The answer is the item's zero-based row in the grid: item 2 sits in row 1.
    EXPECT_EQ(s.LocalizaItemCancelar(QStringLiteral("2")), 1);
    EXPECT_EQ(s.mensagem(), QStringLiteral("Cancelar: 002 ARROZ BRANCO 5K 1,000 x R$ 25,90 = R$ 25,90"));
    // Only pauses requested by Cancela_Item remain, so the check below expects a single 1000 ms
    // pause.
    f.esperas.clear();
    ASSERT_TRUE(s.Cancela_Item(QStringLiteral("2")));

    // The grid: three item rows (item 2 flagged) and the cancellation line at the end.
    ASSERT_EQ(s.grid().size(), 4);
    const LinhaGrid &item = s.grid().at(1);
    EXPECT_EQ(item.tipo, TipoLinha::Item);
    EXPECT_TRUE(item.Cancelado);
    // tipoNumero is 3 for the cancelled item and for its cancellation line, and 1 for the items
    // still live.
    EXPECT_EQ(item.tipoNumero(), 3);
    EXPECT_EQ(s.grid().at(0).tipoNumero(), 1);
    EXPECT_EQ(s.grid().at(2).tipoNumero(), 1);
    const LinhaGrid &c = s.grid().at(3);
    EXPECT_EQ(c.tipo, TipoLinha::Cancelamento);
    EXPECT_EQ(c.tipoNumero(), 3);
    EXPECT_EQ(c.Item, QStringLiteral("002"));
    // The item number appears with four digits here and the quantity and total are negative, while
    // the Item field keeps three digits.
    EXPECT_EQ(c.Texto, QStringLiteral("<FONT color=\"#FF0000\">Cancelamento do Item 0002      -1,000    25,90   "
                                      "-25,90</FONT>"));
    EXPECT_EQ(c.Codigo, 1);
    EXPECT_EQ(c.Produto, QStringLiteral("ARROZ BRANCO 5KG"));
    EXPECT_DOUBLE_EQ(c.Qtde, 1.0);
    EXPECT_DOUBLE_EQ(c.Total, 25.90);
    EXPECT_TRUE(c.Cancelado);

    // Totals.
    EXPECT_DOUBLE_EQ(s.TotalCupom, 14.49);
    // QtdeItens drops to the two live items; NumeroItem stays 4 because the cancellation line
    // takes no number, which the last entry of this test confirms.
    EXPECT_EQ(s.QtdeItens, 2);
    EXPECT_EQ(s.NumeroItem, 4);

    // CUPOM_ITEM_TEMP: the item's own row as it was, and the cancellation row beside it.
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), 4);
    // The rice's original row keeps CANCELADO = 0; it is told apart from the cancellation row by
    // its CODIGO, which does not end in C.
    EXPECT_EQ(f.conta(QStringLiteral("SELECT CANCELADO FROM CUPOM_ITEM_TEMP WHERE ITEM = 2 AND CODIGO NOT LIKE '%C'")),
              0);
    // The cancellation row's key ends with the coupon code 000042, the item number 002 and a
    // trailing C.
    const QString chave = f.valor(QStringLiteral("SELECT CODIGO FROM CUPOM_ITEM_TEMP WHERE ITEM = 2 AND CANCELADO = 1"))
                              .toString();
    EXPECT_TRUE(chave.endsWith(QStringLiteral("000042002C"))) << chave.toStdString();
    // Reads one column of the only row with CANCELADO = 1; it holds only while exactly one item
    // has been cancelled.
    const auto coluna = [&](const char *nome) {
        return f.valor(QStringLiteral("SELECT %1 FROM CUPOM_ITEM_TEMP WHERE CANCELADO = 1").arg(QLatin1String(nome)));
    };
    EXPECT_EQ(coluna("COD_CUPOM").toString(), QStringLiteral("000042"));
    EXPECT_EQ(coluna("COD_PRODUTO").toInt(), 1);
    EXPECT_DOUBLE_EQ(coluna("QTDE").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(coluna("VALOR_UNITARIO").toDouble(), 25.90);
    EXPECT_DOUBLE_EQ(coluna("VALOR_SUBTOTAL").toDouble(), 25.90);
    EXPECT_DOUBLE_EQ(coluna("VALOR_DESCONTO").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(coluna("VALOR_TOTAL").toDouble(), 25.90);
    EXPECT_EQ(coluna("CST").toString(), QStringLiteral("000"));
    EXPECT_EQ(coluna("COD_TOTALIZADOR").toString(), QStringLiteral("T18"));
    EXPECT_EQ(coluna("GRADE").toInt(), 0);

    // The printer's job is the cancelled-item line alone.
    const QByteArray novo = f.bytesImpressora().mid(antes.size());
    // The new bytes are a leading escape sequence, the message padded with spaces to 48 bytes, a
    // trailing escape sequence and CR LF.
    EXPECT_EQ(novo, QByteArray("\x1bt\x00", 3) + QByteArray("Item 002 cancelado.").leftJustified(48, ' ')
                        + QByteArray("\x1bH\x14\x1b" "5\r\n"))
        << novo.toStdString();

    // Only the last two messages are checked: the confirmation, then the prompt for the next
    // product.
    EXPECT_EQ(m.textos().mid(m.textos().size() - 2),
              (QStringList{QStringLiteral("ITEM 0002 CANCELADO!"), QStringLiteral("INFORME O PRODUTO...")}));
    EXPECT_EQ(f.esperas, QList<int>{1000});

    // The next item still gets number 4.
    ASSERT_EQ(s.EntradaCodigo(QStringLiteral("2")), Resultado::Registrado);
    EXPECT_EQ(s.grid().last().Item, QStringLiteral("004"));
}

TEST(CancelamentoItem, TotalRecalculadoPelaRegraABNT)
{
    FixtureVenda f;
    f.duasCasas();
    SessaoVenda &s = *f.sessao;
    // 1,234 is kept as 1,23 (an item total is rounded when computed): 1,23 + 8,49 = 9,72, and
    // cancelling it leaves 8,49.
    ASSERT_EQ(s.EntradaCodigo(QStringLiteral("17")), Resultado::Registrado);
    ASSERT_EQ(s.EntradaCodigo(QStringLiteral("2")), Resultado::Registrado);
    ASSERT_DOUBLE_EQ(s.TotalCupom, 9.72);
    // Item 1 comes off at its rounded total: 9,72 - 1,23 = 8,49.
    ASSERT_TRUE(s.Cancela_Item(QStringLiteral("1")));
    EXPECT_DOUBLE_EQ(s.TotalCupom, 8.49);
    ASSERT_TRUE(s.Cancela_Item(QStringLiteral("2")));
    EXPECT_DOUBLE_EQ(s.TotalCupom, 0.0);
    EXPECT_EQ(s.QtdeItens, 0);
    // With every item cancelled there is nothing left to cancel.
    EXPECT_FALSE(s.CancelarItem_Pode());
    EXPECT_EQ(s.mensagem(), QStringLiteral("NÃO EXISTEM ITENS LANÇADOS!"));
}

// Each refused number must leave the grid, totals, temporary rows, printer file and row types
// exactly as the snapshot taken before them.
TEST(CancelamentoItem, RecusasNaoMudamNada)
{
    FixtureVenda f;
    SessaoVenda &s = *f.sessao;
    tresItens(s);
    // Item 2 is cancelled first so that the case "2" exercises the already-cancelled refusal.
    ASSERT_TRUE(s.Cancela_Item(QStringLiteral("2")));
    // An item with a discount line (its unit price lowered at entry) as item 4.
    s.ItemAtual = TItemAtual{};
    s.ItemAtual.codproduto = 13;
    s.ItemAtual.produto = QStringLiteral("BISCOITO RECHEADO");
    s.ItemAtual.unidade = QStringLiteral("UN");
    s.ItemAtual.cst = QStringLiteral("060");
    s.ItemAtual.aliquota = 0;
    s.ItemAtual.unitario = 4.00;
    s.ItemAtual.qtde = 1;
    s.ItemAtual.desconto = 0.50;
    s.ItemAtual.total = 4.00;
    ASSERT_TRUE(s.Registra_Item());
    // The snapshot is taken after item 4 and its discount line are on the sale.
    const Retrato antes = Retrato::de(f);

    const struct
    {
        const char *numero;
        const char *recusa;
    } casos[] = {
        {"2", "ITEM JÁ CANCELADO!"},    // cancelled before (its cancellation line carries 002 too)
        {"5", "ITEM NÃO ENCONTRADO!"},  // not registered yet
        {"0", "ITEM NÃO ENCONTRADO!"},
        {"-1", "ITEM NÃO ENCONTRADO!"},
        {"", "ITEM NÃO ENCONTRADO!"},
        {"2x", "ITEM NÃO ENCONTRADO!"},
    };
    Mensagens m(s);
    // For every case LocalizaItemCancelar returns -1 and emits exactly two messages: the refusal
    // in red, then the prompt again.
    for (const auto &c : casos) {
        const QString numero = QString::fromUtf8(c.numero);
        const QString recusa = QString::fromUtf8(c.recusa);
        // The list is cleared per case so that indexes 0 and 1 belong to this number only.
        m.lista.clear();
        EXPECT_EQ(s.LocalizaItemCancelar(numero), -1) << c.numero;
        ASSERT_EQ(m.lista.size(), 2) << c.numero;
        EXPECT_EQ(m.lista[0].first, recusa) << c.numero;
        EXPECT_EQ(m.lista[0].second, CorMensagem::Vermelho) << c.numero;
        EXPECT_EQ(m.lista[1].first, QStringLiteral("CANCELAR ITEM...")) << c.numero;
        // Called directly (as after a supervisor's password), it checks the number again.
        m.lista.clear();
        // Cancela_Item refuses the same number on its own, with the same first message.
        EXPECT_FALSE(s.Cancela_Item(numero)) << c.numero;
        ASSERT_FALSE(m.lista.isEmpty()) << c.numero;
        EXPECT_EQ(m.lista[0].first, recusa) << c.numero;
        // The snapshot is compared after both calls, so neither one may have changed anything.
        antes.confere(f, c.numero);
    }
    // Items 1 and 3 are still there to cancel.
    EXPECT_EQ(s.LocalizaItemCancelar(QStringLiteral("003")), 2);
    // Item 4 came in with an edited price (4,00 with 0,50 off): its entry's discount line does
    // not hide it, and its cancellation takes its net 3,50 off the sale and its discount off the
    // coupon's discounts.
    const double descontosAntes = s.DescontoCupom;
    ASSERT_TRUE(s.Cancela_Item(QStringLiteral("4")));
    // The sale total falls by the item's net 3,50, not by its 4,00 unit price.
    EXPECT_DOUBLE_EQ(s.TotalCupom, antes.total - 3.50);
    EXPECT_DOUBLE_EQ(s.DescontoCupom, descontosAntes - 0.50);
    // After its cancellation item 4 is refused like item 2.
    EXPECT_EQ(s.LocalizaItemCancelar(QStringLiteral("4")), -1);
}

TEST(CancelamentoItem, ImpressoraQueFalhaNaoMudaNada)
{
    FixtureVenda f;
    SessaoVenda &s = *f.sessao;
    tresItens(s);
    const Retrato antes = Retrato::de(f);
    // The receipt printer's port can no longer be written.
    s.PortaImpressora = f.pasta.path() + QStringLiteral("/sem_pasta/cupom.txt");
    Mensagens m(s);
    // With the print failing, nothing is recorded: the snapshot is unchanged and item 2 is not
    // flagged.
    EXPECT_FALSE(s.Cancela_Item(QStringLiteral("2")));
    antes.confere(f, "impressora");
    EXPECT_FALSE(s.grid().at(1).Cancelado);
    ASSERT_EQ(m.lista.size(), 2);
    EXPECT_EQ(m.lista[0].second, CorMensagem::Vermelho);
    // The red message is some error text; only that it is neither empty nor "OK" is checked.
    EXPECT_NE(m.lista[0].first, QStringLiteral("OK"));
    EXPECT_FALSE(m.lista[0].first.isEmpty());
    EXPECT_EQ(m.lista[1].first, QStringLiteral("INFORME O PRODUTO..."));
    // A failed print still ends with the 1000 ms pause.
    EXPECT_EQ(f.esperas.last(), 1000);

    // With the port back the same item cancels once.
    s.PortaImpressora = f.portaImpressora;
    EXPECT_TRUE(s.Cancela_Item(QStringLiteral("2")));
    // Exactly one cancellation row: the failed attempt left none behind.
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP WHERE CANCELADO = 1")), 1);
}

namespace {

// A sale screen on a fixture, with the same three items as tresItens already entered through the
// barcode edit's keys.
struct Tela
{
    FixtureVenda f;
    // f is declared before tela, so it is constructed first and tela can be given its environment
    // and database; tela is destroyed first.
    TfrmVenda tela{nullptr, f.ambiente, f.db};
    Tela()
    {
        // Pauses asked for by the screen's session are recorded in f.esperas.
        tela.sessao().setEspera([this](int ms) { f.esperas << ms; });
        tela.sessao().setBalanca(nullptr);
        tela.show();
        // Lets the show be processed before any key is sent.
        QApplication::processEvents();
        for (const QString &codigo : {QStringLiteral("2"), QStringLiteral("7891000100103"), QStringLiteral("3*5")}) {
            digita(tela.ed_barra(), codigo);
            tecla(tela.ed_barra(), Qt::Key_Return);
        }
    }
    // F5, the number, Enter.
    void pedeItem(const QString &numero)
    {
        // F5 opens the panel with the edit holding "0", so it is cleared before the number is
        // typed.
        tecla(tela.ed_barra(), Qt::Key_F5);
        tela.ed_cancelar_item()->clear();
        digita(tela.ed_cancelar_item(), numero);
        tecla(tela.ed_cancelar_item(), Qt::Key_Return);
    }
};

} // namespace

TEST(CancelamentoItemTela, F5NumeroESimCancelamOItem)
{
    Tela t;
    ASSERT_EQ(t.tela.grid()->model()->rowCount(), 3);
    bool fechou = false;
    // The handler only flags that FecharCupom ran, to tell whether F3 reached the command map.
    janelasVenda().registraComando(Comando::FecharCupom, [&](TfrmVenda &) { fechou = true; });

    tecla(t.tela.ed_barra(), Qt::Key_F5);
    ASSERT_TRUE(t.tela.pn_cancelar_item()->isVisible());
    EXPECT_TRUE(t.tela.ed_cancelar_item()->isVisible());
    EXPECT_FALSE(t.tela.pn_cancelar_item_botoes()->isVisible());
    EXPECT_EQ(t.tela.ed_cancelar_item()->text(), QStringLiteral("0"));
    EXPECT_EQ(t.tela.lb_produto()->text(), QStringLiteral("CANCELAR ITEM..."));
    // The popup menu's keys do not fire while the panel is up.
    tecla(t.tela.ed_cancelar_item(), Qt::Key_F3);
    EXPECT_FALSE(fechou);

    t.tela.ed_cancelar_item()->clear();
    digita(t.tela.ed_cancelar_item(), QStringLiteral("2"));
    tecla(t.tela.ed_cancelar_item(), Qt::Key_Return);
    // Enter with a valid number swaps the edit for the Sim/Não buttons and shows the item in
    // lb_produto.
    EXPECT_EQ(t.tela.lb_cancelar_item()->text(), QStringLiteral("Confirma?"));
    EXPECT_FALSE(t.tela.ed_cancelar_item()->isVisible());
    EXPECT_TRUE(t.tela.pn_cancelar_item_botoes()->isVisible());
    EXPECT_TRUE(t.tela.lb_produto()->text().startsWith(QStringLiteral("Cancelar: 002 ARROZ")));

    tecla(t.tela.bt_cancelar_item_sim(), Qt::Key_Return);
    EXPECT_FALSE(t.tela.pn_cancelar_item()->isVisible());
    QAbstractItemModel *modelo = t.tela.grid()->model();
    ASSERT_EQ(modelo->rowCount(), 4);
    // Row 1 is the cancelled rice (type 3, flagged); row 3 is its cancellation line, which also
    // becomes the current row.
    EXPECT_EQ(modelo->index(1, ModeloGridVenda::Tipo).data().toInt(), 3);
    EXPECT_EQ(modelo->index(1, ModeloGridVenda::Cancelado).data().toInt(), 1);
    EXPECT_EQ(modelo->index(3, ModeloGridVenda::Tipo).data().toInt(), 3);
    EXPECT_EQ(modelo->index(3, ModeloGridVenda::Item).data().toString(), QStringLiteral("002"));
    EXPECT_EQ(t.tela.lb_total()->text(), QStringLiteral("R$ 14,49"));
    EXPECT_EQ(t.tela.lb_item()->text(), QStringLiteral("002"));
    EXPECT_EQ(t.tela.grid()->currentIndex().row(), 3);
    EXPECT_EQ(t.tela.lb_produto()->text(), QStringLiteral("INFORME O PRODUTO..."));

    // The same number again is refused and the panel keeps asking.
    t.pedeItem(QStringLiteral("2"));
    EXPECT_TRUE(t.tela.pn_cancelar_item()->isVisible());
    EXPECT_TRUE(t.tela.ed_cancelar_item()->isVisible());
    EXPECT_EQ(modelo->rowCount(), 4);
    // Esc leaves the panel; the map's keys work again.
    tecla(t.tela.ed_cancelar_item(), Qt::Key_Escape);
    EXPECT_FALSE(t.tela.pn_cancelar_item()->isVisible());
    EXPECT_EQ(t.tela.lb_produto()->text(), QStringLiteral("INFORME O PRODUTO..."));
    // After Esc the same F3 now reaches FecharCupom.
    tecla(t.tela.ed_barra(), Qt::Key_F3);
    EXPECT_TRUE(fechou);
}

TEST(CancelamentoItemTela, SupervisorRecusaOuAutoriza)
{
    Tela t;
    // With this setting, confirming a cancellation goes through the supervisor approval.
    t.f.ambiente.AutorizaCanItem = true;
    QList<bool> respostas{false, true};
    int pedidos = 0;
    // Each request returns the next answer, false then true; QList::value gives false past the
    // end, and pedidos counts the requests.
    corvane::core::AprovacaoPorFuncao aprovacao([&](const QString &) { return respostas.value(pedidos++); });
    corvane::core::UsaAprovacao usa(aprovacao);

    // "NÃO" asks nobody and changes nothing.
    t.pedeItem(QStringLiteral("3"));
    // Não closes the panel without any approval request.
    tecla(t.tela.bt_cancelar_item_nao(), Qt::Key_Return);
    EXPECT_EQ(pedidos, 0);
    EXPECT_FALSE(t.tela.pn_cancelar_item()->isVisible());

    // Refused password.
    t.pedeItem(QStringLiteral("3"));
    // The refused password changes nothing on screen or in the database, records a 1500 ms pause
    // and closes the panel.
    tecla(t.tela.bt_cancelar_item_sim(), Qt::Key_Return);
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(t.tela.grid()->model()->rowCount(), 3);
    EXPECT_EQ(t.tela.lb_total()->text(), QStringLiteral("R$ 40,39"));
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), 3);
    EXPECT_TRUE(t.f.esperas.contains(1500));
    EXPECT_FALSE(t.tela.pn_cancelar_item()->isVisible());

    // Authorised.
    t.pedeItem(QStringLiteral("3"));
    // Item 3 is the three waters: 40,39 - 6,00 = 34,39.
    tecla(t.tela.bt_cancelar_item_sim(), Qt::Key_Return);
    EXPECT_EQ(pedidos, 2);
    EXPECT_EQ(t.tela.grid()->model()->rowCount(), 4);
    EXPECT_EQ(t.tela.lb_total()->text(), QStringLiteral("R$ 34,39"));
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP WHERE CANCELADO = 1 AND ITEM = 3")), 1);
}

TEST(CancelamentoItemTela, SemItensSoAvisa)
{
    FixtureVenda f;
    TfrmVenda tela{nullptr, f.ambiente, f.db};
    tela.show();
    QApplication::processEvents();
    // No sale open: F5 does nothing.
    tecla(tela.ed_barra(), Qt::Key_F5);
    EXPECT_FALSE(tela.pn_cancelar_item()->isVisible());
    EXPECT_EQ(tela.lb_produto()->text(), TextoCaixaLivre);
}

// The cashier reads the coupon's lines to pick the number: the panel asking for it stands beside
// them, inside the screen, at the till's usual sizes and on the test's small screen.
TEST(CancelamentoItemTela, PainelNaoCobreAsLinhas)
{
    Tela t;
    // The current size first, then the two till sizes; SCOPED_TRACE tags each failure with the
    // width.
    for (const QSize tamanho : {t.tela.size(), QSize(1366, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(std::to_string(tamanho.width()));
        t.tela.resize(tamanho);
        QApplication::processEvents();
        tecla(t.tela.ed_barra(), Qt::Key_F5);
        QFrame *painel = t.tela.pn_cancelar_item();
        ASSERT_TRUE(painel->isVisible());
        // The grid's rectangle in the screen's own coordinates, the same frame as the panel's
        // geometry.
        const QRect linhas(t.tela.grid()->mapTo(&t.tela, QPoint(0, 0)), t.tela.grid()->size());
        // Overlap is checked only from 1366 pixels wide; at the small test size the panel need
        // only fit inside the screen.
        if (tamanho.width() >= 1366)
            EXPECT_FALSE(painel->geometry().intersects(linhas)) << painel->x() << " < " << linhas.right();
        EXPECT_TRUE(t.tela.rect().contains(painel->geometry()));
        EXPECT_TRUE(t.tela.ed_cancelar_item()->isVisible());
        // Esc closes the panel so that the next size starts from the barcode edit again.
        tecla(t.tela.ed_cancelar_item(), Qt::Key_Escape);
    }
}
