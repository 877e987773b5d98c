// The price check and the stock window on a real local database: what a scanned or typed code
// shows, the stock corrected by the coupons not yet sent, and the ways in (F6 of the sale, F2 of
// the price check and of the product search).
#include "../fixture_venda.h"

#include "sale/ui/registro.h"
#include "sale/store/telavendastore.h"
#include "sale/ui/tfrmconsultapreco.h"
#include "sale/ui/tfrmconsultaproduto.h"
#include "support/teclas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane;
using namespace corvane::sale;
using corvane::sale::teste::FixtureVenda;

namespace {

// Unsent coupon 1 sold 2 + 1 rice and cancelled 1 more; coupon 2, already sent, sold 5; another
// product sold 4. The load date of the settings row is 17/05/2024 07:45:00.
void preparaCupons(FixtureVenda &f)
{
    f.exec(QStringLiteral("INSERT INTO CUPOM (CODIGO, EX) VALUES ('C1', 0)"));
    f.exec(QStringLiteral("INSERT INTO CUPOM (CODIGO, EX) VALUES ('C2', 1)"));
    const char *itens[] = {"'I1', 'C1', 1, 2, 0", "'I2', 'C1', 1, 1, 0", "'I3', 'C1', 1, 1, 1",
                           "'I4', 'C2', 1, 5, 0", "'I5', 'C1', 2, 4, 0"};
    for (const char *i : itens)
        f.exec(QStringLiteral("INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, COD_PRODUTO, QTDE, CANCELADO) VALUES (")
               + QString::fromUtf8(i) + QLatin1Char(')'));
    if (f.conta(QStringLiteral("SELECT COUNT(*) FROM CONFIG WHERE PARNOM IS NULL")) == 0)
        f.exec(QStringLiteral("INSERT INTO CONFIG (CARGA_DATA) VALUES (NULL)"));
    f.exec(QStringLiteral("UPDATE CONFIG SET CARGA_DATA = '17/05/2024', CARGA_HORA = '07:45:00' "
                          "WHERE PARNOM IS NULL"));
}

// Queues a reader for the next form: the stock window's figure and status line.
void leEstoque(FixtureVenda &f, QString &estoque, QString &status)
{
    f.dialogos.queueForm([&](QDialog &form) {
        auto *janela = qobject_cast<TfrmConsulta_Estoque *>(&form);
        EXPECT_NE(janela, nullptr);
        if (janela) {
            estoque = janela->lb_estoque()->text();
            status = janela->barraStatus()->currentMessage();
        }
        return int(QDialog::Rejected);
    });
}

} // namespace

TEST(ConsultaPreco, PrecoPromocaoENaoEncontrado)
{
    FixtureVenda f;
    TfrmPreco_consulta janela(nullptr, *f.sessao, TelaVendaStore(f.db));
    janela.open();
    const struct
    {
        const char *texto;
        const char *nome;
        const char *preco;
        bool promocao;
    } casos[] = {
        {"7891000100103", "ARROZ BRANCO 5KG", "25,90", false}, // barcode
        {"13", "BISCOITO RECHEADO", "3,00", true},             // code, promotion in force
        {"3*7891000100202", "FEIJAO CARIOCA", "8,49", false},  // a quantity changes nothing shown
        {"ZZZZ", "", "---", false},                             // nothing
        {"7891000100301", "", "---", false},                    // inactive
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        entra(janela.ed_barra(), QString::fromUtf8(c.texto));
        EXPECT_EQ(janela.lb_nome_produto()->text(), QString::fromUtf8(c.nome));
        EXPECT_EQ(janela.lb_preco()->text(), QString::fromUtf8(c.preco));
        EXPECT_EQ(janela.lb_promocao()->isVisibleTo(&janela), c.promocao);
        if (*c.nome) {
            EXPECT_EQ(janela.ed_barra()->text(), QString::fromUtf8(c.texto));
            EXPECT_EQ(janela.ed_barra()->selectedText(), QString::fromUtf8(c.texto));
        } else {
            EXPECT_EQ(janela.lb_produto()->text(), QStringLiteral("Nenhum produto encontrado!"));
            EXPECT_TRUE(janela.ed_barra()->text().isEmpty());
        }
    }
    // The sale was not touched: no item, no total, no coupon opened.
    EXPECT_TRUE(f.sessao->grid().isEmpty());
    EXPECT_EQ(f.sessao->TotalCupom, 0);
    EXPECT_FALSE(f.sessao->EstadoCupom.aberto);
    // No product shown: F2 opens nothing (a form would be rejected by the default handler, the
    // stock reader below is never used).
    bool abriu = false;
    f.dialogos.queueForm([&](QDialog &) {
        abriu = true;
        return int(QDialog::Rejected);
    });
    tecla(janela.ed_barra(), Qt::Key_F2);
    EXPECT_FALSE(abriu);
    tecla(janela.ed_barra(), Qt::Key_Escape);
    EXPECT_EQ(janela.result(), QDialog::Rejected);
    EXPECT_FALSE(janela.isVisible());
}

TEST(ConsultaPreco, EstoqueDescontaCuponsNaoEnviados)
{
    FixtureVenda f;
    preparaCupons(f);
    // 10 in the catalogue, 3 sold in the unsent coupon; the cancelled row and the sent coupon
    // change nothing. A product with no sale keeps its stock.
    EXPECT_DOUBLE_EQ(TelaVendaStore(f.db).estoqueCorrigido(FixtureVenda::Arroz, 10), 7);
    EXPECT_DOUBLE_EQ(TelaVendaStore(f.db).estoqueCorrigido(FixtureVenda::Agua, 50), 50);

    TfrmPreco_consulta janela(nullptr, *f.sessao, TelaVendaStore(f.db));
    janela.open();
    entra(janela.ed_barra(), QStringLiteral("7891000100103"));
    QString estoque, status;
    leEstoque(f, estoque, status);
    tecla(janela.ed_barra(), Qt::Key_F2);
    EXPECT_EQ(estoque, QStringLiteral("7,00 UN"));
    EXPECT_EQ(status, QStringLiteral("Atualizado em: 17/05/2024 às 07:45:00"));
    EXPECT_TRUE(janela.isVisible());
}

// The stock window leaves the product's name and price in sight: it stands off the price
// check, inside the screen.
TEST(ConsultaPreco, EstoqueNaoCobreONomeDoProduto)
{
    FixtureVenda f;
    preparaCupons(f);
    TfrmPreco_consulta janela(nullptr, *f.sessao, TelaVendaStore(f.db));
    janela.show();
    entra(janela.ed_barra(), QStringLiteral("7891000100103"));
    QRect estoque;
    f.dialogos.queueForm([&](QDialog &form) {
        form.show();
        QApplication::processEvents();
        estoque = form.frameGeometry();
        return int(QDialog::Rejected);
    });
    tecla(janela.ed_barra(), Qt::Key_F2);
    ASSERT_TRUE(estoque.isValid());
    for (const QLabel *l : {janela.lb_nome_produto(), janela.lb_preco()}) {
        const QRect rotulo(l->mapToGlobal(QPoint(0, 0)), l->size());
        EXPECT_FALSE(estoque.intersects(rotulo)) << l->objectName().toStdString();
    }
    EXPECT_TRUE(janela.screen()->availableGeometry().contains(estoque));
}

TEST(ConsultaPreco, EstoqueDaPesquisaDeProdutos)
{
    FixtureVenda f;
    preparaCupons(f);
    TfrmProduto_consulta janela(nullptr, f.ambiente, ArmazemVenda(f.db), f.sessao.get());
    janela.open();
    entra(janela.ed_barra(), QStringLiteral("FEIJ"));
    ASSERT_EQ(janela.modelo()->rowCount(), 1);
    QString estoque, status;
    leEstoque(f, estoque, status);
    tecla(janela.grid(), Qt::Key_F2);
    EXPECT_EQ(estoque, QStringLiteral("-2,00 UN")); // 2 in the catalogue, 4 sold unsent
    EXPECT_TRUE(janela.isVisible());
}

TEST(ConsultaPreco, F6DaVendaRegistrado)
{
    FixtureVenda f;
    registrarJanelasVenda(f.ambiente);
    EXPECT_TRUE(janelasVenda().temComando(Comando::ConsultaPrecos));
}

// Both windows open centred on the screen that owns them, wide enough for a whole name and
// price (the search: code, barcode, name and price columns), never beyond that screen.
TEST(ConsultaPreco, JanelasDimensionadasAoConteudoNoCentroDaTela)
{
    FixtureVenda f;
    QWidget tela;
    tela.setGeometry(0, 0, 1300, 700);
    tela.show();
    TfrmPreco_consulta preco(&tela, *f.sessao, TelaVendaStore(f.db));
    TfrmProduto_consulta pesquisa(&tela, f.ambiente, ArmazemVenda(f.db), f.sessao.get());
    for (QDialog *janela : {static_cast<QDialog *>(&preco), static_cast<QDialog *>(&pesquisa)}) {
        SCOPED_TRACE(janela->objectName().toStdString());
        const int digito = QFontMetrics(janela->font()).horizontalAdvance(QLatin1Char('0'));
        EXPECT_GE(janela->width(), 60 * digito);
        EXPECT_LE(janela->width(), tela.width());
        EXPECT_LE(janela->height(), tela.height());
        EXPECT_LE((janela->geometry().center() - tela.geometry().center()).manhattanLength(), 2);
    }
    // On a small screen the window stays inside it.
    QWidget pequena;
    pequena.setGeometry(0, 0, 400, 300);
    pequena.show();
    TfrmProduto_consulta apertada(&pequena, f.ambiente, ArmazemVenda(f.db), f.sessao.get());
    EXPECT_LE(apertada.width(), 400);
    EXPECT_LE(apertada.height(), 300);
}

// F6 while an item waits in the edits: the price check shows another product, and the next
// confirmation still registers the waiting item with its own values.
TEST(ConsultaPreco, ItemEsperandoNasEdicoesNaoMuda)
{
    FixtureVenda f;
    corvane::test::AmbienteTeste &g = f.ambiente;
    g.MudaQtde = true;
    SessaoVenda &s = *f.sessao;
    ASSERT_EQ(s.EntradaCodigo(QStringLiteral("2*2")), SessaoVenda::ResultadoEntrada::Edicao);
    const TItemAtual antes = s.ItemAtual;

    TfrmPreco_consulta janela(nullptr, s, TelaVendaStore(f.db));
    janela.open();
    entra(janela.ed_barra(), QStringLiteral("7891000100103"));
    EXPECT_EQ(janela.lb_nome_produto()->text(), QStringLiteral("ARROZ BRANCO 5KG"));
    QString estoque, status;
    leEstoque(f, estoque, status);
    tecla(janela.ed_barra(), Qt::Key_F2);
    EXPECT_EQ(estoque, QStringLiteral("10,00 UN")); // the checked product's, not the waiting one's
    tecla(janela.ed_barra(), Qt::Key_Escape);

    EXPECT_EQ(s.ItemAtual.codproduto, antes.codproduto);
    EXPECT_DOUBLE_EQ(s.ItemAtual.unitario, antes.unitario);
    ASSERT_EQ(s.ConfirmaItemEditado(2, 8.49, 16.98), SessaoVenda::ResultadoEntrada::Registrado);
    ASSERT_EQ(s.grid().size(), 1);
    EXPECT_EQ(s.grid().first().Codigo, FixtureVenda::Feijao);
    EXPECT_DOUBLE_EQ(s.TotalCupom, 16.98);
    g.MudaQtde = false;
}
