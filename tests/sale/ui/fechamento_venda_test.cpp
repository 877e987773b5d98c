// A sale closed on the sale screen in receipt mode: F3, the cash value, CONFIRMAR, the stored
// coupon and the receipt on the printer's port.

#include "../fixture_venda.h"

#include "app/globais.h"
#include "sale/ui/fechamentovenda.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/painelfechamento.h"
#include "sale/ui/tfrmvenda.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

#include <gtest/gtest.h>

namespace corvane::sale::teste {
namespace {

void tecla(QWidget *alvo, int key, const QString &texto = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, texto);
    QApplication::sendEvent(alvo, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, texto);
    QApplication::sendEvent(alvo, &release);
}

void digita(QLineEdit *e, const QString &texto)
{
    e->clear();
    for (const QChar c : texto)
        tecla(e, c.isDigit() ? Qt::Key_0 + c.digitValue() : int(c.unicode()), QString(c));
    tecla(e, Qt::Key_Return);
}

TEST(FechamentoVenda, ComprovanteEmDinheiroComTroco)
{
    FixtureVenda f;
    app::Globais &g = app::globais();
    g.FormasDinheiro = QStringList{QStringLiteral("Dinheiro")};
    g.FormasCheque = QStringList{QStringLiteral("Cheque")};
    f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 0, IMPRESSORA_PORTA = 'LPT1' WHERE COD_CAIXA = 1"));
    registrarFechamentoVenda();
    TfrmVenda tela(nullptr, f.db);
    tela.sessao().setEspera([](int) {});
    tela.sessao().setRelogio([] { return FixtureVenda::agora(); });
    tela.sessao().setBalanca(nullptr);
    tela.sessao().Inicializa();
    tela.show();
    QApplication::processEvents();

    digita(tela.ed_barra(), QStringLiteral("2"));
    ASSERT_TRUE(tela.sessao().EstadoCupom.aberto);
    tela.executaComando(Comando::FecharCupom);
    auto *painel = tela.findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"));
    ASSERT_TRUE(painel && painel->isVisible());
    EXPECT_EQ(painel->ed_total_pagar->text(), QStringLiteral("8,490"));
    digita(painel->ED_DESC_ACRE, QStringLiteral("0"));
    tecla(painel->cb_forma[0], Qt::Key_Return);
    digita(painel->ed_forma[0], QStringLiteral("10"));
    tecla(painel->bt_confirmar_fechamento, Qt::Key_Return);

    EXPECT_FALSE(painel->isVisible());
    EXPECT_FALSE(tela.sessao().EstadoCupom.aberto);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE OFFLINE = 2 AND NFCE_NUM = 0")), 1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM")), 1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA WHERE FORMA = 'Dinheiro'")), 1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0);
    EXPECT_EQ(f.valor(QStringLiteral("SELECT PDV_ABERTO FROM PARAMETROS WHERE COD_CAIXA = 1")).toString(),
              QStringLiteral("NAO"));
    EXPECT_TRUE(tela.sessao().mensagem().contains(QStringLiteral("Troco: R$ 1,51"))) << tela.sessao().mensagem().toStdString();
    QFile porta(f.pasta.path() + QStringLiteral("/LPT1.txt"));
    ASSERT_TRUE(porta.open(QIODevice::ReadOnly));
    const QByteArray papel = porta.readAll();
    EXPECT_EQ(papel.count("C O M P R O V A N T E   D E   V E N D A"), 1);
    EXPECT_EQ(papel.count("VL. PAGO:"), 1);
    janelasVenda().limpa();
}

} // namespace
} // namespace corvane::sale::teste

namespace corvane::sale::teste {
namespace {

struct TelaFechamento
{
    FixtureVenda &f;
    std::unique_ptr<TfrmVenda> tela;
    explicit TelaFechamento(FixtureVenda &fixture) : f(fixture)
    {
        registrarFechamentoVenda();
        tela = std::make_unique<TfrmVenda>(nullptr, f.db);
        tela->sessao().setEspera([](int) {});
        tela->sessao().setRelogio([] { return FixtureVenda::agora(); });
        tela->sessao().setBalanca(nullptr);
        tela->sessao().Inicializa();
    }
    void mostra()
    {
        tela->show();
        QApplication::processEvents();
    }
};

// Three items with the second cancelled, then the program stops (the screen goes away).
void vendaInterrompida(FixtureVenda &f)
{
    TelaFechamento t(f);
    t.mostra();
    for (const char *codigo : {"2", "5", "13"})
        digita(t.tela->ed_barra(), QString::fromLatin1(codigo));
    ASSERT_TRUE(t.tela->sessao().Cancela_Item(QStringLiteral("2")));
    t.tela->hide();
}

TEST(FechamentoVenda, RecuperaVendaComItemCanceladoAoProsseguir)
{
    FixtureVenda f;
    vendaInterrompida(f);
    f.dialogos.setDefaultFormHandler([](QDialog &) { return int(QDialog::Accepted); }); // "Sim"
    TelaFechamento t(f);
    t.mostra();
    const SessaoVenda &s = t.tela->sessao();
    EXPECT_TRUE(s.EstadoCupom.aberto);
    EXPECT_EQ(s.QtdeItens, 2);
    EXPECT_EQ(s.NumeroItem, 4);
    EXPECT_DOUBLE_EQ(s.TotalCupom, 8.49 + 3.00);
    int itens = 0, cancelamentos = 0;
    for (const LinhaGrid &l : s.grid()) {
        itens += l.tipo == TipoLinha::Item;
        cancelamentos += l.tipo == TipoLinha::Cancelamento;
    }
    EXPECT_EQ(itens, 3);
    EXPECT_EQ(cancelamentos, 1);
    EXPECT_TRUE(s.grid().at(1).Cancelado);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 0);
    janelasVenda().limpa();
}

TEST(FechamentoVenda, RecuperaVendaCanceladaAoRecusar)
{
    FixtureVenda f;
    vendaInterrompida(f);
    TelaFechamento t(f); // the fixture's dialogs answer "Não"
    t.mostra();
    EXPECT_FALSE(t.tela->sessao().EstadoCupom.aberto);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 1")), 1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM WHERE CANCELADO = 1")), 3);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0);
    EXPECT_EQ(f.valor(QStringLiteral("SELECT PDV_ABERTO FROM PARAMETROS WHERE COD_CAIXA = 1")).toString(),
              QStringLiteral("NAO"));
    janelasVenda().limpa();
}

TEST(FechamentoVenda, F4CancelaCupomAbertoComAFormaDoPainel)
{
    FixtureVenda f;
    TelaFechamento t(f);
    t.mostra();
    digita(t.tela->ed_barra(), QStringLiteral("2"));
    t.tela->executaComando(Comando::FecharCupom);
    auto *painel = t.tela->findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"));
    ASSERT_TRUE(painel);
    t.tela->executaComando(Comando::CancelarFechamento);
    EXPECT_FALSE(painel->isVisible());
    t.tela->executaComando(Comando::CancelarCupom);
    EXPECT_FALSE(t.tela->sessao().EstadoCupom.aberto);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 1")), 1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA")), 1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0);
    janelasVenda().limpa();
}

} // namespace
} // namespace corvane::sale::teste
