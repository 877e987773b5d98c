// The closing panel driven by the keys, as a cashier does.

#include "sale/ui/painelfechamento.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace corvane::sale {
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
        tecla(e, c.unicode(), QString(c));
    tecla(e, Qt::Key_Return);
}

RegrasFechamento::Config config()
{
    RegrasFechamento::Config c;
    c.formas = {QStringLiteral("Dinheiro"), QStringLiteral("Cheque"), QStringLiteral("Cartão Crédito")};
    c.formasCartaoCredito = {QStringLiteral("Cartão Crédito")};
    return c;
}

VendaFechamento aberta(double total)
{
    VendaFechamento v;
    v.totalCupom = total;
    return v;
}

TEST(PainelFechamento, DescontoDuasFormasTrocoEConfirmar)
{
    PainelFechamento p(config());
    QStringList mensagens;
    std::optional<VendaFechamento> confirmada;
    QObject::connect(&p, &PainelFechamento::mensagem, [&](const QString &t, CorAviso, int) { mensagens << t; });
    QObject::connect(&p, &PainelFechamento::confirmar, [&](const VendaFechamento &v) { confirmada = v; });
    ASSERT_TRUE(p.abre(true, aberta(50)));
    EXPECT_EQ(p.ed_total_pagar->text(), QStringLiteral("50,00"));

    digita(p.ED_DESC_ACRE, QStringLiteral("10"));
    EXPECT_EQ(p.ed_total_pagar->text(), QStringLiteral("45,00"));
    EXPECT_EQ(p.ed_forma[0]->text(), QStringLiteral("45,00"));
    tecla(p.cb_forma[0], Qt::Key_Return);
    digita(p.ed_forma[0], QStringLiteral("30"));
    EXPECT_FALSE(p.ed_forma[1]->isHidden());
    EXPECT_EQ(p.cb_forma[1]->currentText(), QStringLiteral("Cheque"));
    EXPECT_EQ(p.ed_forma[1]->text(), QStringLiteral("15,00"));
    tecla(p.cb_forma[1], Qt::Key_Return);
    digita(p.ed_forma[1], QStringLiteral("20"));
    EXPECT_EQ(p.ed_totalizador->text(), QStringLiteral("50,00"));
    EXPECT_EQ(p.ed_troco->text(), QStringLiteral("5,00"));
    EXPECT_TRUE(mensagens.contains(QStringLiteral("Troco: R$ 5,00  - [ENTER] Confirmar")));
    tecla(p.bt_confirmar_fechamento, Qt::Key_Return);
    ASSERT_TRUE(confirmada);
    EXPECT_DOUBLE_EQ(confirmada->descontoFechamento, 5);
    EXPECT_DOUBLE_EQ(confirmada->pagamentos[1].valor, 20);
}

TEST(PainelFechamento, TeclasDoPainel)
{
    PainelFechamento p(config());
    QStringList dialogos;
    int confirmacoes = 0, cancelamentos = 0;
    QObject::connect(&p, &PainelFechamento::dialogo, [&](const QString &t) { dialogos << t; });
    QObject::connect(&p, &PainelFechamento::confirmar, [&](const VendaFechamento &) { ++confirmacoes; });
    QObject::connect(&p, &PainelFechamento::cancelado, [&] { ++cancelamentos; });

    RegrasFechamento::Config semAcrescimo = config();
    semAcrescimo.descAcres = QStringLiteral("1100");
    PainelFechamento q(semAcrescimo);
    QObject::connect(&q, &PainelFechamento::dialogo, [&](const QString &t) { dialogos << t; });
    ASSERT_TRUE(q.abre(true, aberta(10)));
    tecla(q.ED_DESC_ACRE, Qt::Key_F6);
    EXPECT_EQ(q.cb_desc_acre->currentIndex(), 1);
    tecla(q.ED_DESC_ACRE, Qt::Key_F6);
    EXPECT_EQ(dialogos.value(0), QStringLiteral("Sistema não é permitido a dar Acréscimo - %:"));
    EXPECT_EQ(q.cb_desc_acre->currentIndex(), 0);

    ASSERT_TRUE(p.abre(true, aberta(50)));
    tecla(p.ED_DESC_ACRE, Qt::Key_F2); // everything in cheque, then CONFIRMAR
    EXPECT_EQ(p.cb_forma[0]->currentText(), QStringLiteral("Cheque"));
    EXPECT_EQ(confirmacoes, 1);

    // A credit card without the card client asks for the instalments.
    ASSERT_TRUE(p.abre(true, aberta(50)));
    p.cb_forma[0]->setCurrentIndex(2);
    tecla(p.cb_forma[0], Qt::Key_Return);
    EXPECT_FALSE(p.cb_forma_parcela[0]->isHidden());
    p.cb_forma_parcela[0]->setCurrentIndex(2);
    tecla(p.cb_forma_parcela[0], Qt::Key_Return);
    EXPECT_EQ(p.regras().venda().pagamentos[0].parcelas, 3);

    tecla(p.ED_DESC_ACRE, Qt::Key_Escape);
    EXPECT_EQ(cancelamentos, 1);
    EXPECT_TRUE(p.isHidden());

    QStringList recusas;
    QObject::connect(&p, &PainelFechamento::mensagem, [&](const QString &t, CorAviso, int) { recusas << t; });
    EXPECT_FALSE(p.abre(true, aberta(0)));
    EXPECT_EQ(recusas.value(0), QStringLiteral("CUPOM ESTÁ ZERADO!"));
}

} // namespace
} // namespace corvane::sale
