// The sale screen's coupon-number panel driven by its keys: the reprint (Ctrl+Shift+P) of the last
// coupon or of a number, the number change of the open coupon (Ctrl+Q), their refusals and Esc.
#include "../fixture_venda.h"

#include "sale/ui/tfrmvenda.h"
#include "support/teclas.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane::sale;
using corvane::sale::teste::FixtureVenda;

namespace {

struct Tela
{
    FixtureVenda f;
    QStringList reimpressos;
    TfrmVenda tela{nullptr, f.ambiente, f.db};
    Tela()
    {
        janelasVenda().responde<ReimpressaoCupom>([this](const QString &numero) {
            reimpressos << numero;
            // The message line while the reprint runs.
            EXPECT_EQ(tela.lb_produto()->text(), QStringLiteral("REIMPRIMINDO CUPOM: ") + numero);
            return true;
        });
        tela.sessao().setEspera([this](int ms) { f.esperas << ms; });
        tela.sessao().setBalanca(nullptr);
        tela.show();
        QApplication::processEvents();
    }
    ~Tela() { janelasVenda().responde<ReimpressaoCupom>(nullptr); }
    QLineEdit *campo() { return tela.ed_numero_cupom(); }
    QString mensagem() { return tela.lb_produto()->text(); }
    void reimprimir() { tecla(tela.ed_barra(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier); }
    void alterar() { tecla(tela.ed_barra(), Qt::Key_Q, Qt::ControlModifier); }
    void abreCupom()
    {
        digita(tela.ed_barra(), QStringLiteral("2"));
        tecla(tela.ed_barra(), Qt::Key_Return);
        ASSERT_TRUE(tela.sessao().EstadoCupom.aberto);
    }
    void fechado(const QString &texto = QStringLiteral("INFORME O PRODUTO..."))
    {
        EXPECT_FALSE(tela.pn_numero_cupom()->isVisible());
        EXPECT_EQ(mensagem(), texto);
        EXPECT_EQ(QApplication::focusWidget(), tela.ed_barra());
    }
    // A reprint tells that the DANFE came out without its items.
    void reimpresso() { fechado(QStringLiteral("DANFE REIMPRESSO SEM OS ITENS")); }
};

} // namespace

TEST(PainelNumeroCupom, ReprintsTheLastCouponOrTheNumberTypedAndEscLeaves)
{
    Tela t;
    // No coupon open: the number change is refused.
    t.alterar();
    EXPECT_FALSE(t.tela.pn_numero_cupom()->isVisible());
    EXPECT_EQ(t.mensagem(), QStringLiteral("CUPOM NÃO ABERTO!"));

    t.reimprimir();
    ASSERT_TRUE(t.tela.pn_numero_cupom()->isVisible());
    EXPECT_EQ(t.mensagem(), QStringLiteral("REIMPRIMIR CUPOM..."));
    EXPECT_EQ(t.campo()->text(), QStringLiteral("0000"));
    EXPECT_EQ(QApplication::focusWidget(), t.campo());
    EXPECT_EQ(t.campo()->selectedText(), QStringLiteral("0000"));
    // The sale's keys are the panel's while it is up.
    bool fechou = false;
    janelasVenda().registraComando(Comando::FecharCupom, [&](TfrmVenda &) { fechou = true; });
    tecla(t.campo(), Qt::Key_F3);
    EXPECT_FALSE(fechou);
    // The field left at 0: the last coupon.
    tecla(t.campo(), Qt::Key_Return);
    EXPECT_EQ(t.reimpressos, QStringList{QString()});
    t.reimpresso();

    t.reimprimir();
    digita(t.campo(), QStringLiteral("12"));
    tecla(t.campo(), Qt::Key_Return);
    EXPECT_EQ(t.reimpressos, (QStringList{QString(), QStringLiteral("12")}));
    t.reimpresso();

    t.f.ambiente.SaidaLiberada = false;
    t.reimprimir();
    digita(t.campo(), QStringLiteral("7"));
    tecla(t.campo(), Qt::Key_Escape);
    EXPECT_EQ(t.reimpressos.size(), 2);
    EXPECT_TRUE(t.f.ambiente.SaidaLiberada);
    t.fechado();
}

TEST(PainelNumeroCupom, ChangesTheOpenCouponsNumberAndRefusesTheReprintMeanwhile)
{
    Tela t;
    t.abreCupom();
    t.reimprimir();
    EXPECT_FALSE(t.tela.pn_numero_cupom()->isVisible());
    EXPECT_EQ(t.mensagem(), QStringLiteral("CUPOM ABERTO!"));

    t.alterar();
    ASSERT_TRUE(t.tela.pn_numero_cupom()->isVisible());
    EXPECT_EQ(t.mensagem(), QStringLiteral("ALTERAR NUMERO DO CUPOM..."));
    digita(t.campo(), QStringLiteral("345"));
    tecla(t.campo(), Qt::Key_Return);
    EXPECT_EQ(t.tela.sessao().NumeroCupomAberto, QStringLiteral("345"));
    EXPECT_TRUE(t.reimpressos.isEmpty());
    t.fechado();
}
