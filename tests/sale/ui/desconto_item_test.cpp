// A discount on one item of the open sale, on a real local database, through the session and
// through the screen's keys.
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

struct Mensagens
{
    QList<QPair<QString, CorMensagem>> lista;
    explicit Mensagens(SessaoVenda &s)
    {
        QObject::connect(&s, &SessaoVenda::mensagemMudou,
                         [this](const QString &t, CorMensagem c) { lista.append({t, c}); });
    }
};

// Feijão 8,49 (item 1) + arroz 25,90 (item 2) + 3 águas a 2,00 (item 3) = 40,39.
void tresItens(SessaoVenda &s)
{
    for (const QString &codigo : {QStringLiteral("2"), QStringLiteral("7891000100103"), QStringLiteral("3*5")})
        ASSERT_EQ(s.EntradaCodigo(codigo), Resultado::Registrado) << codigo.toStdString();
    ASSERT_DOUBLE_EQ(s.TotalCupom, 40.39);
}

// The VALOR_DESCONTO and VALOR_TOTAL of an item's own CUPOM_ITEM_TEMP row.
QPair<double, double> linhaTemporaria(FixtureVenda &f, int item)
{
    return {f.valor(QStringLiteral("SELECT VALOR_DESCONTO FROM CUPOM_ITEM_TEMP WHERE ITEM = %1 AND CANCELADO = 0")
                        .arg(item))
                .toDouble(),
            f.valor(QStringLiteral("SELECT VALOR_TOTAL FROM CUPOM_ITEM_TEMP WHERE ITEM = %1 AND CANCELADO = 0")
                        .arg(item))
                .toDouble()};
}

// What a refused discount must leave untouched.
struct Retrato
{
    int linhas;
    double total;
    double desconto;
    double descontosGravados;
    QList<int> tipos;
    QList<double> descontosLinhas;
    static Retrato de(FixtureVenda &f)
    {
        Retrato r{int(f.sessao->grid().size()), f.sessao->TotalCupom, f.sessao->DescontoCupom,
                  f.valor(QStringLiteral("SELECT COALESCE(SUM(VALOR_DESCONTO), 0) FROM CUPOM_ITEM_TEMP")).toDouble(),
                  {}, {}};
        for (const LinhaGrid &l : f.sessao->grid()) {
            r.tipos << l.tipoNumero();
            r.descontosLinhas << l.Desconto;
        }
        return r;
    }
    void confere(FixtureVenda &f, const std::string &caso) const
    {
        const Retrato agora = de(f);
        EXPECT_EQ(agora.linhas, linhas) << caso;
        EXPECT_DOUBLE_EQ(agora.total, total) << caso;
        EXPECT_DOUBLE_EQ(agora.desconto, desconto) << caso;
        EXPECT_DOUBLE_EQ(agora.descontosGravados, descontosGravados) << caso;
        EXPECT_EQ(agora.tipos, tipos) << caso;
        EXPECT_EQ(agora.descontosLinhas, descontosLinhas) << caso;
    }
};

} // namespace

TEST(DescontoItem, ValorNoSegundoDeTresItensGravaALinhaEContaUmaVez)
{
    FixtureVenda f;
    SessaoVenda &s = *f.sessao;
    tresItens(s);
    const QByteArray impresso = f.bytesImpressora();
    Mensagens m(s);

    ASSERT_TRUE(s.DescAcresItem_Pode());
    EXPECT_EQ(s.mensagem(), QStringLiteral("DESCONTO EM ITEM..."));
    EXPECT_EQ(s.LocalizaItemDesconto(QStringLiteral("2")), 1);
    EXPECT_EQ(s.mensagem(), QStringLiteral("Desconto: 002 ARROZ BRANCO 5K "));
    EXPECT_EQ(s.ItemDesconto, QStringLiteral("2"));
    EXPECT_EQ(s.ValorDescontoItem(QStringLiteral("2"), 5, false), std::optional<double>(5.0));
    EXPECT_EQ(s.mensagem(), QStringLiteral("Desconto: 002 ARROZ BRANCO 5K DE R$ 5,00"));
    m.lista.clear();
    ASSERT_TRUE(s.Desconto_Item(QStringLiteral("2"), 5));

    // The item keeps its row and its total; the discount line follows at the end.
    ASSERT_EQ(s.grid().size(), 4);
    const LinhaGrid &item = s.grid().at(1);
    EXPECT_EQ(item.tipoNumero(), 1);
    EXPECT_FALSE(item.Cancelado);
    EXPECT_DOUBLE_EQ(item.Desconto, 5.0);
    EXPECT_DOUBLE_EQ(item.Total, 25.90);
    const LinhaGrid &d = s.grid().at(3);
    EXPECT_EQ(d.tipo, TipoLinha::Desconto);
    EXPECT_EQ(d.tipoNumero(), 4);
    EXPECT_FALSE(d.itemAtivo());
    EXPECT_TRUE(d.Cancelado);
    EXPECT_EQ(d.Item, QStringLiteral("002"));
    EXPECT_EQ(d.Codigo, 1);
    EXPECT_EQ(d.Produto, QStringLiteral("ARROZ BRANCO 5KG"));
    EXPECT_DOUBLE_EQ(d.Qtde, 1.0);
    EXPECT_DOUBLE_EQ(d.Preco, 25.90);
    EXPECT_DOUBLE_EQ(d.Desconto, 5.0);
    EXPECT_DOUBLE_EQ(d.Total, 20.90);
    EXPECT_EQ(d.CST, QStringLiteral("000"));
    // Quantity, the negated discount and the unit price less the discount.
    EXPECT_EQ(d.Texto, QStringLiteral("<FONT color=\"#FF0000\">Desconto do Item 0002       1,000    -5,00    "
                                      "20,90</FONT>"));

    // Counted once: out of the coupon total and into the coupon discount.
    EXPECT_DOUBLE_EQ(s.TotalCupom, 35.39);
    EXPECT_DOUBLE_EQ(s.DescontoCupom, 5.0);
    EXPECT_EQ(s.QtdeItens, 3);
    EXPECT_DOUBLE_EQ(s.ItemAtual.total, 20.90);

    // CUPOM_ITEM_TEMP: the item's row keeps its total before the discount and records it; no
    // row is added; the other items have none.
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), 3);
    EXPECT_NEAR(linhaTemporaria(f, 2).first, 5.0, 1e-9);
    EXPECT_NEAR(linhaTemporaria(f, 2).second, 25.90, 1e-9);
    EXPECT_EQ(linhaTemporaria(f, 1).first, 0.0);
    EXPECT_EQ(linhaTemporaria(f, 3).first, 0.0);

    // The receipt printer's last job is the discount line.
    EXPECT_NE(f.bytesImpressora(), impresso);
    EXPECT_TRUE(f.bytesImpressora().contains("Desconto do Item 0002"));
    EXPECT_TRUE(f.bytesImpressora().contains("-5,00"));
    ASSERT_EQ(m.lista.size(), 2);
    EXPECT_EQ(m.lista[0].first, QStringLiteral("DESCONTO DE 5,00 EM 0002"));
    EXPECT_EQ(m.lista[1].first, QStringLiteral("INFORME O PRODUTO..."));

    // The discounted item can no longer be cancelled.
    EXPECT_EQ(s.LocalizaItemCancelar(QStringLiteral("2")), -1);
    EXPECT_EQ(m.lista.at(m.lista.size() - 2).first, QStringLiteral("ITEM JÁ CANCELADO!"));
}

TEST(DescontoItem, PercentualArredondadoNoValorMostrado)
{
    FixtureVenda f;
    f.duasCasas();
    SessaoVenda &s = *f.sessao;
    tresItens(s);
    // 10 % of 25,90 is 2,59.
    EXPECT_EQ(s.ValorDescontoItem(QStringLiteral("2"), 10, true), std::optional<double>(2.59));
    ASSERT_TRUE(s.Desconto_Item(QStringLiteral("2"), 2.59));
    EXPECT_DOUBLE_EQ(s.TotalCupom, 37.80);
    // 15 % of 8,49 is 1,2735: the operator sees and gets 1,27.
    const std::optional<double> quinze = s.ValorDescontoItem(QStringLiteral("1"), 15, true);
    ASSERT_TRUE(quinze.has_value());
    EXPECT_DOUBLE_EQ(*quinze, 1.27);
    EXPECT_EQ(s.mensagem(), QStringLiteral("Desconto: 001 FEIJAO CARIOCA DE R$ 1,27"));
    ASSERT_TRUE(s.Desconto_Item(QStringLiteral("1"), *quinze));
    EXPECT_DOUBLE_EQ(s.TotalCupom, 36.53);
    EXPECT_NEAR(s.DescontoCupom, 3.86, 1e-9);
    EXPECT_NEAR(linhaTemporaria(f, 1).first, 1.27, 1e-9);
    EXPECT_NEAR(linhaTemporaria(f, 2).first, 2.59, 1e-9);
    EXPECT_NEAR(f.valor(QStringLiteral("SELECT SUM(VALOR_DESCONTO) FROM CUPOM_ITEM_TEMP")).toDouble(),
                s.DescontoCupom, 1e-9);
    // The whole of an item may be given away; not more.
    EXPECT_FALSE(s.ValorDescontoItem(QStringLiteral("3"), 101, true).has_value());
    EXPECT_EQ(s.ValorDescontoItem(QStringLiteral("3"), 100, true), std::optional<double>(6.0));
    ASSERT_TRUE(s.Desconto_Item(QStringLiteral("3"), 6.0));
    EXPECT_DOUBLE_EQ(s.TotalCupom, 30.53);
}

TEST(DescontoItem, RecusasNaoMudamNada)
{
    FixtureVenda f;
    SessaoVenda &s = *f.sessao;
    tresItens(s);
    ASSERT_TRUE(s.Cancela_Item(QStringLiteral("3")));
    ASSERT_TRUE(s.Desconto_Item(QStringLiteral("1"), 1.00));
    // Item 4 came in with a lowered unit price: it already has a discount line.
    s.ItemAtual = TItemAtual{};
    s.ItemAtual.codproduto = 13;
    s.ItemAtual.produto = QStringLiteral("BISCOITO RECHEADO");
    s.ItemAtual.unidade = QStringLiteral("UN");
    s.ItemAtual.cst = QStringLiteral("060");
    s.ItemAtual.aliquota = 0;
    s.ItemAtual.unitario = 4.00;
    s.ItemAtual.qtde = 1;
    s.ItemAtual.desconto = 0.50;
    s.ItemAtual.total = 3.50;
    ASSERT_TRUE(s.Registra_Item());
    const Retrato antes = Retrato::de(f);

    const struct
    {
        const char *numero;
        double valor;
        const char *recusa;
    } casos[] = {
        {"3", 1, "ITEM JÁ COM DESCONTO!"},   // cancelled
        {"1", 1, "ITEM JÁ COM DESCONTO!"},   // discounted before
        {"5", 1, "ITEM NÃO ENCONTRADO!"},
        {"0", 1, "ITEM NÃO ENCONTRADO!"},
        {"", 1, "ITEM NÃO ENCONTRADO!"},
        {"2x", 1, "ITEM NÃO ENCONTRADO!"},
        {"2", 25.91, "DESCONTO MAIOR QUE O VALOR DO ITEM! MÁXIMO R$ 25,90"},
        {"4", 3.01, "DESCONTO MAIOR QUE O VALOR DO ITEM! MÁXIMO R$ 3,00"}, // less its lowered price's 0,50
        {"2", -1, "DESCONTO INVÁLIDO!"},
        {"2", 0, "DESCONTO INVÁLIDO!"},
    };
    Mensagens m(s);
    for (const auto &c : casos) {
        const QString numero = QString::fromUtf8(c.numero);
        const QString recusa = QString::fromUtf8(c.recusa);
        const bool numeroRecusado = recusa.startsWith(QStringLiteral("ITEM"));
        if (numeroRecusado) {
            m.lista.clear();
            EXPECT_EQ(s.LocalizaItemDesconto(numero), -1) << c.numero;
            ASSERT_EQ(m.lista.size(), 2) << c.numero;
            EXPECT_EQ(m.lista[0], qMakePair(recusa, CorMensagem::Vermelho)) << c.numero;
            EXPECT_EQ(m.lista[1].first, QStringLiteral("DESCONTO EM ITEM...")) << c.numero;
        }
        if (c.valor != 0) {
            m.lista.clear();
            EXPECT_FALSE(s.ValorDescontoItem(numero, c.valor, false).has_value()) << c.numero;
            ASSERT_EQ(m.lista.size(), 2) << c.numero;
            EXPECT_EQ(m.lista[0], qMakePair(recusa, CorMensagem::Vermelho)) << c.numero;
        }
        // Called directly it checks the number and the amount again.
        m.lista.clear();
        EXPECT_FALSE(s.Desconto_Item(numero, c.valor)) << c.numero << " " << c.valor;
        ASSERT_FALSE(m.lista.isEmpty()) << c.numero;
        EXPECT_EQ(m.lista[0].first, recusa) << c.numero;
        antes.confere(f, std::string(c.numero) + " " + std::to_string(c.valor));
    }
    EXPECT_EQ(s.LocalizaItemDesconto(QStringLiteral("002")), 1);
    // The discount line written with item 4 at its entry is part of it: the item answers to its
    // number and takes a discount off its net total.
    EXPECT_EQ(s.LocalizaItemDesconto(QStringLiteral("4")), s.grid().size() - 2);
    ASSERT_TRUE(s.Desconto_Item(QStringLiteral("4"), 0.50));
    EXPECT_DOUBLE_EQ(s.TotalCupom, antes.total - 0.50);
    // The item's discount is both: its lowered price's and this one, on its row and in the table.
    EXPECT_DOUBLE_EQ(s.grid().at(s.grid().size() - 3).Desconto, 1.00);
    EXPECT_NEAR(linhaTemporaria(f, 4).first, 1.00, 1e-9);
    EXPECT_NEAR(s.DescontoCupom, antes.desconto + 0.50, 1e-9);
    EXPECT_EQ(s.LocalizaItemDesconto(QStringLiteral("4")), -1); // now discounted afterwards
}

TEST(DescontoItem, ErroDoBancoNaoMudaNada)
{
    FixtureVenda f;
    SessaoVenda &s = *f.sessao;
    tresItens(s);
    const Retrato antes = Retrato::de(f);
    Mensagens m(s);
    // The connection is lost while the discount is written.
    f.db.close();
    EXPECT_FALSE(s.Desconto_Item(QStringLiteral("2"), 5));
    ASSERT_TRUE(f.db.open());
    antes.confere(f, "banco");
    EXPECT_DOUBLE_EQ(s.grid().at(1).Desconto, 0.0);
    ASSERT_EQ(m.lista.size(), 2);
    EXPECT_EQ(m.lista[0].second, CorMensagem::Vermelho);
    EXPECT_TRUE(m.lista[0].first.startsWith(QStringLiteral("ERRO AO GRAVAR O DESCONTO DO ITEM!")))
        << m.lista[0].first.toStdString();
    EXPECT_EQ(m.lista[1].first, QStringLiteral("INFORME O PRODUTO..."));
}

namespace {

struct Tela
{
    FixtureVenda f;
    TfrmVenda tela{nullptr, f.ambiente, f.db};
    Tela()
    {
        tela.sessao().setEspera([this](int ms) { f.esperas << ms; });
        tela.sessao().setBalanca(nullptr);
        tela.show();
        QApplication::processEvents();
        for (const QString &codigo : {QStringLiteral("2"), QStringLiteral("7891000100103"), QStringLiteral("3*5")}) {
            digita(tela.ed_barra(), codigo);
            tecla(tela.ed_barra(), Qt::Key_Return);
        }
    }
    QLineEdit *campo() { return tela.ed_desc_acres_item(); }
    QString passo() { return tela.lb_desc_acres_item()->text(); }
    // Types a text in the panel's field and presses Enter.
    void informa(const QString &texto)
    {
        campo()->clear();
        digita(campo(), texto);
        tecla(campo(), Qt::Key_Return);
    }
};

} // namespace

TEST(DescontoItemTela, CtrlF5PercentualESim)
{
    Tela t;
    bool fechou = false;
    janelasVenda().registraComando(Comando::FecharCupom, [&](TfrmVenda &) { fechou = true; });

    tecla(t.tela.ed_barra(), Qt::Key_F5, Qt::ControlModifier);
    ASSERT_TRUE(t.tela.pn_desc_acres_item()->isVisible());
    EXPECT_EQ(t.passo(), QStringLiteral("Número do Item:"));
    EXPECT_EQ(t.campo()->text(), QStringLiteral("0"));
    EXPECT_FALSE(t.tela.pn_desc_acres_item_botoes()->isVisible());
    EXPECT_EQ(t.tela.lb_produto()->text(), QStringLiteral("DESCONTO EM ITEM..."));
    tecla(t.campo(), Qt::Key_F3);
    EXPECT_FALSE(fechou);

    t.informa(QStringLiteral("2"));
    EXPECT_EQ(t.passo(), QStringLiteral("Valor R$"));
    EXPECT_TRUE(t.campo()->text().isEmpty());
    // 0 switches between amount and percentage.
    t.informa(QStringLiteral("0"));
    EXPECT_EQ(t.passo(), QStringLiteral("Valor %"));
    t.informa(QStringLiteral("0"));
    EXPECT_EQ(t.passo(), QStringLiteral("Valor R$"));
    t.informa(QStringLiteral("0"));
    // A percentage larger than the item is refused and asked again.
    t.informa(QStringLiteral("150"));
    EXPECT_EQ(t.passo(), QStringLiteral("Valor %"));
    EXPECT_TRUE(t.campo()->isVisible());
    t.informa(QStringLiteral("10"));
    // The box shows what it asks to confirm.
    EXPECT_EQ(t.passo(), QStringLiteral("Confirma? % 10,00 = R$ 2,59"));
    EXPECT_FALSE(t.campo()->isVisible());
    EXPECT_TRUE(t.tela.pn_desc_acres_item_botoes()->isVisible());
    EXPECT_EQ(t.tela.lb_produto()->text(), QStringLiteral("Desconto: 002 ARROZ BRANCO 5K DE R$ 2,59"));

    tecla(t.tela.bt_desc_acres_item_sim(), Qt::Key_Return);
    EXPECT_FALSE(t.tela.pn_desc_acres_item()->isVisible());
    QAbstractItemModel *modelo = t.tela.grid()->model();
    ASSERT_EQ(modelo->rowCount(), 4);
    EXPECT_EQ(modelo->index(3, ModeloGridVenda::Tipo).data().toInt(), 4);
    EXPECT_EQ(modelo->index(3, ModeloGridVenda::Item).data().toString(), QStringLiteral("002"));
    EXPECT_DOUBLE_EQ(modelo->index(1, ModeloGridVenda::Desconto).data().toDouble(), 2.59);
    EXPECT_EQ(t.tela.lb_total()->text(), QStringLiteral("R$ 37,80"));
    EXPECT_EQ(t.tela.lb_item()->text(), QStringLiteral("003"));
    EXPECT_EQ(t.tela.lb_produto()->text(), QStringLiteral("INFORME O PRODUTO..."));
    EXPECT_EQ(t.tela.grid()->currentIndex().row(), 3);

    // An amount with a decimal comma on item 1 (the letters typed with it refused as typed),
    // then "NÃO": nothing changes.
    tecla(t.tela.ed_barra(), Qt::Key_F5, Qt::ControlModifier);
    t.informa(QStringLiteral("1"));
    t.informa(QStringLiteral("1a,5b"));
    EXPECT_EQ(t.passo(), QStringLiteral("Confirma? R$ 1,50"));
    EXPECT_EQ(t.tela.lb_produto()->text(), QStringLiteral("Desconto: 001 FEIJAO CARIOCA DE R$ 1,50"));
    tecla(t.tela.bt_desc_acres_item_nao(), Qt::Key_Return);
    EXPECT_FALSE(t.tela.pn_desc_acres_item()->isVisible());
    EXPECT_EQ(modelo->rowCount(), 4);

    // Item 2 a second time is refused; Esc leaves the panel and the map's keys work again.
    tecla(t.tela.ed_barra(), Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(t.passo(), QStringLiteral("Número do Item:"));
    t.informa(QStringLiteral("2"));
    EXPECT_EQ(t.passo(), QStringLiteral("Número do Item:"));
    EXPECT_TRUE(t.campo()->isVisible());
    tecla(t.campo(), Qt::Key_Escape);
    EXPECT_FALSE(t.tela.pn_desc_acres_item()->isVisible());
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP WHERE VALOR_DESCONTO > 0")), 1);
    tecla(t.tela.ed_barra(), Qt::Key_F3);
    EXPECT_TRUE(fechou);
}

TEST(DescontoItemTela, SupervisorAntesDoPainel)
{
    Tela t;
    t.f.ambiente.AutorizaDescAcres = true;
    QList<bool> respostas{false, true};
    int pedidos = 0;
    corvane::core::AprovacaoPorFuncao aprovacao([&](const QString &) { return respostas.value(pedidos++); });
    corvane::core::UsaAprovacao usa(aprovacao);

    tecla(t.tela.ed_barra(), Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(pedidos, 1);
    EXPECT_FALSE(t.tela.pn_desc_acres_item()->isVisible());
    EXPECT_TRUE(t.f.esperas.contains(1500));
    EXPECT_EQ(t.tela.lb_produto()->text(), QStringLiteral("INFORME O PRODUTO..."));

    tecla(t.tela.ed_barra(), Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(pedidos, 2);
    EXPECT_TRUE(t.tela.pn_desc_acres_item()->isVisible());
    tecla(t.campo(), Qt::Key_Escape);

    // With a promotion discount running no password is asked.
    t.tela.sessao().DescontoPromocao = 1;
    tecla(t.tela.ed_barra(), Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(pedidos, 2);
    EXPECT_TRUE(t.tela.pn_desc_acres_item()->isVisible());
}

TEST(DescontoItemTela, SemItensSoAvisa)
{
    Tela t;
    ASSERT_TRUE(t.tela.sessao().Cancela_Item(QStringLiteral("1")));
    ASSERT_TRUE(t.tela.sessao().Cancela_Item(QStringLiteral("2")));
    ASSERT_TRUE(t.tela.sessao().Cancela_Item(QStringLiteral("3")));
    tecla(t.tela.ed_barra(), Qt::Key_F5, Qt::ControlModifier);
    EXPECT_FALSE(t.tela.pn_desc_acres_item()->isVisible());
    EXPECT_EQ(t.tela.lb_produto()->text(), QStringLiteral("NÃO EXISTEM ITENS LANÇADOS!"));
}

// The receipt carries the discount under its item, so its lines add up to the screen's total;
// a printer that refuses the line leaves the sale, the table and the paper as they were.
TEST(DescontoItem, DescontoImpressoNoCupomOuDesfeito)
{
    FixtureVenda f;
    SessaoVenda &s = *f.sessao;
    tresItens(s);
    ASSERT_TRUE(s.Desconto_Item(QStringLiteral("2"), 0.90));
    const QByteArray impresso = f.bytesImpressora();
    const int linha = impresso.indexOf("Desconto do Item 0002");
    ASSERT_GE(linha, 0) << impresso.toStdString();
    EXPECT_TRUE(impresso.mid(linha, 60).contains("-0,90"));
    EXPECT_DOUBLE_EQ(s.TotalCupom, 40.39 - 0.90);

    const Retrato antes = Retrato::de(f);
    s.PortaImpressora = QStringLiteral("/dev/corvane_porta_inexistente/lpt");
    EXPECT_FALSE(s.Desconto_Item(QStringLiteral("1"), 1.00));
    antes.confere(f, "impressora recusou");
    EXPECT_DOUBLE_EQ(f.valor(QStringLiteral("SELECT VALOR_DESCONTO FROM CUPOM_ITEM_TEMP WHERE ITEM = 1")).toDouble(), 0);
}

// An item discount typed in money is kept to the terminal's decimals, as the item's total: on a
// till of two, 0.001 and 0,005 are no discount (refused, nothing stored), 1.005 is 1,00; on a
// till of three, 0.001 is confirmed, stored and printed as 0,001, never as 0,00.
TEST(DescontoItemTela, ValorNasCasasDoTerminal)
{
    for (const int casas : {2, 3}) {
        SCOPED_TRACE(casas);
        Tela t;
        if (casas == 2)
            t.f.duasCasas();
        const auto pede = [&](const QString &item, const QString &valor) {
            tecla(t.tela.ed_barra(), Qt::Key_F5, Qt::ControlModifier);
            t.informa(item);
            t.informa(valor);
        };
        if (casas == 2) {
            for (const char *valor : {"0.001", "0,005"}) {
                SCOPED_TRACE(valor);
                pede(QStringLiteral("1"), QString::fromUtf8(valor));
                EXPECT_EQ(t.passo(), QStringLiteral("Valor R$"));
                tecla(t.campo(), Qt::Key_Escape);
            }
            EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP WHERE VALOR_DESCONTO <> 0")), 0);
        }
        const QString valor = casas == 2 ? QStringLiteral("1.005") : QStringLiteral("0.001");
        const QString mostrado = casas == 2 ? QStringLiteral("1,00") : QStringLiteral("0,001");
        pede(QStringLiteral("1"), valor);
        EXPECT_EQ(t.passo(), QStringLiteral("Confirma? R$ ") + mostrado);
        t.f.bytesNovos();
        tecla(t.tela.bt_desc_acres_item_sim(), Qt::Key_Return);
        EXPECT_DOUBLE_EQ(t.f.valor(QStringLiteral("SELECT VALOR_DESCONTO FROM CUPOM_ITEM_TEMP WHERE ITEM = 1 "
                                                  "AND CANCELADO = 0"))
                             .toDouble(),
                         casas == 2 ? 1.00 : 0.001);
        EXPECT_DOUBLE_EQ(t.tela.sessao().DescontoCupom, casas == 2 ? 1.00 : 0.001);
        EXPECT_TRUE(t.f.bytesNovos().contains(("-" + mostrado).toLatin1()));
    }
}
