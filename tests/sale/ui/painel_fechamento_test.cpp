// The closing panel driven by the keys, as a cashier does.

#include "sale/ui/painelfechamento.h"
#include "support/teclas.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace corvane::test;

namespace corvane::sale {
namespace {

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

    preenche(p.ED_DESC_ACRE, QStringLiteral("10"));
    EXPECT_EQ(p.ed_total_pagar->text(), QStringLiteral("45,00"));
    EXPECT_EQ(p.ed_forma[0]->text(), QStringLiteral("45,00"));
    tecla(p.cb_forma[0], Qt::Key_Return);
    preenche(p.ed_forma[0], QStringLiteral("30"));
    EXPECT_FALSE(p.ed_forma[1]->isHidden());
    EXPECT_EQ(p.cb_forma[1]->currentText(), QStringLiteral("Cheque"));
    EXPECT_EQ(p.ed_forma[1]->text(), QStringLiteral("15,00"));
    tecla(p.cb_forma[1], Qt::Key_Return);
    preenche(p.ed_forma[1], QStringLiteral("20"));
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

namespace corvane::sale {
namespace {

// What the panel shows is what CONFIRMAR closes, however a field was left: Tab, or a click on
// another field or on CONFIRMAR.
TEST(PainelFechamento, ValorDeixadoComTabOuCliqueEhOQueConfirmarFecha)
{
    PainelFechamento p(config());
    std::optional<VendaFechamento> confirmada;
    QObject::connect(&p, &PainelFechamento::confirmar, [&](const VendaFechamento &v) { confirmada = v; });
    p.show();
    QApplication::setActiveWindow(&p);
    ASSERT_TRUE(p.abre(true, aberta(50)));

    // The discount typed, then a click in slot 1.
    p.ED_DESC_ACRE->setFocus();
    p.ED_DESC_ACRE->selectAll();
    digita(p.ED_DESC_ACRE, QStringLiteral("10"));
    p.ed_forma[0]->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(p.ed_total_pagar->text(), QStringLiteral("45,00"));
    EXPECT_EQ(p.ED_DESC_ACRE->text(), QStringLiteral("10,00%"));
    EXPECT_EQ(QApplication::focusWidget(), p.ed_forma[0]); // a click keeps the focus where it went

    // Slot 1 typed, then Tab: slot 2 opens with the rest, as Enter would.
    p.ed_forma[0]->selectAll();
    digita(p.ed_forma[0], QStringLiteral("30"));
    tecla(p.ed_forma[0], Qt::Key_Tab);
    EXPECT_EQ(p.ed_forma[1]->text(), QStringLiteral("15,00"));
    EXPECT_EQ(QApplication::focusWidget(), p.cb_forma[1]);

    // Slot 2 typed and CONFIRMAR clicked at once.
    p.ed_forma[1]->setFocus();
    p.ed_forma[1]->selectAll();
    digita(p.ed_forma[1], QStringLiteral("20"));
    p.bt_confirmar_fechamento->setFocus(Qt::MouseFocusReason);
    p.bt_confirmar_fechamento->click();
    ASSERT_TRUE(confirmada);
    EXPECT_DOUBLE_EQ(confirmada->descontoFechamento, 5);
    EXPECT_DOUBLE_EQ(confirmada->pagamentos[0].valor, 30);
    EXPECT_DOUBLE_EQ(confirmada->pagamentos[1].valor, 20);
    EXPECT_DOUBLE_EQ(confirmada->troco, 5);
    EXPECT_EQ(p.ed_troco->text(), QStringLiteral("5,00"));
}

// The keyboard road: the first payment form (whatever the discounts), Enter to its amount
// selected (typing replaces it), Enter to the next slot or CONFIRMAR; F11 goes back one field;
// an amount still due reads as such.
TEST(PainelFechamento, CaminhoDoTecladoEF11Volta)
{
    PainelFechamento p(config());
    p.show();
    QApplication::setActiveWindow(&p);
    for (const double descontoItens : {0.0, 2.0}) {
        VendaFechamento v = aberta(50);
        v.descontoItens = descontoItens;
        ASSERT_TRUE(p.abre(true, v));
        EXPECT_EQ(QApplication::focusWidget(), p.cb_forma[0]) << descontoItens;
    }
    tecla(p.cb_forma[0], Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), p.ed_forma[0]);
    QApplication::processEvents();
    EXPECT_EQ(p.ed_forma[0]->selectedText(), QStringLiteral("50,00"));
    digita(p.ed_forma[0], QStringLiteral("20"));
    tecla(p.ed_forma[0], Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), p.cb_forma[1]);
    EXPECT_EQ(p.ed_forma[1]->text(), QStringLiteral("30,00"));

    // F11: form 2 -> value 1 -> form 1; each step back keeps what was typed.
    tecla(p.cb_forma[1], Qt::Key_F11);
    EXPECT_EQ(QApplication::focusWidget(), p.ed_forma[0]);
    p.ed_forma[0]->selectAll();
    digita(p.ed_forma[0], QStringLiteral("10"));
    tecla(p.ed_forma[0], Qt::Key_F11);
    EXPECT_EQ(QApplication::focusWidget(), p.cb_forma[0]);
    EXPECT_DOUBLE_EQ(p.regras().venda().pagamentos[0].valor, 10);
    EXPECT_EQ(p.ed_totalizador->text(), QStringLiteral("40,00"));

    // Due, not a negative change.
    VendaFechamento v = aberta(50);
    ASSERT_TRUE(p.abre(true, v));
    tecla(p.cb_forma[0], Qt::Key_Return);
    preenche(p.ed_forma[0], QStringLiteral("20"));
    p.ed_forma[1]->setFocus();
    p.ed_forma[1]->selectAll();
    digita(p.ed_forma[1], QStringLiteral("5"));
    tecla(p.ed_forma[1], Qt::Key_Return);
    EXPECT_EQ(p.ed_troco->text(), QStringLiteral("25,00"));
    bool falta = false;
    for (QLabel *l : p.findChildren<QLabel *>())
        falta = falta || l->text() == QStringLiteral("FALTA PAGAR");
    EXPECT_TRUE(falta);

    // From form 1 F11 reaches the coupon discount (when it is not locked).
    ASSERT_TRUE(p.abre(true, aberta(50)));
    tecla(p.cb_forma[0], Qt::Key_F11);
    EXPECT_EQ(QApplication::focusWidget(), p.ED_DESC_ACRE);
}

// Amounts that make no sense are refused with their own message and never applied; the text
// stays for the operator to mend.
TEST(PainelFechamento, DescontosAbsurdosRecusados)
{
    struct Caso
    {
        const char *texto;
        int tipo;              // adjustment kind
        const char *mensagem;  // nullptr: accepted
        const char *totalPagar;
    } casos[] = {
        // Letters are refused as they are typed: "1e300" arrives as 1300, "12abc" as 12.
        {"1e300", DescontoPercentual, "Percentual acima de 999,99%!", "50,00"},
        {"99999999999999", DescontoPercentual, "Valor inválido! Digite somente o valor, por exemplo 12,50.", "50,00"},
        {"12abc", DescontoPercentual, nullptr, "44,00"},
        {"150", DescontoPercentual, "Desconto deve ser menor que 100%!", "50,00"},
        {"100", DescontoPercentual, "Desconto deve ser menor que 100%!", "50,00"},
        {"-10", DescontoPercentual, "Valor não pode ser negativo!", "50,00"},
        {"50", DescontoValor, "Desconto deve ser menor que o total da venda!", "50,00"},
        {"1000", AcrescimoPercentual, "Percentual acima de 999,99%!", "50,00"},
        {"99,99", DescontoPercentual, "Desconto deve ser menor que o total da venda!", "50,00"}, // 49,995 -> 50,00
        {"99", DescontoPercentual, nullptr, "0,50"},
        {"49,99", DescontoValor, nullptr, "0,01"},
        {"1.000,00", AcrescimoValor, nullptr, "1.050,00"},
    };
    for (const Caso &c : casos) {
        PainelFechamento p(config());
        QStringList mensagens;
        QObject::connect(&p, &PainelFechamento::mensagem, [&](const QString &t, CorAviso, int) { mensagens << t; });
        p.show();
        ASSERT_TRUE(p.abre(true, aberta(50)));
        for (int k = 0; k < c.tipo; ++k)
            tecla(p.ED_DESC_ACRE, Qt::Key_F6);
        mensagens.clear();
        preenche(p.ED_DESC_ACRE, QString::fromUtf8(c.texto));
        EXPECT_EQ(p.ed_total_pagar->text(), QString::fromLatin1(c.totalPagar)) << c.texto;
        if (c.mensagem) {
            EXPECT_TRUE(mensagens.contains(QString::fromUtf8(c.mensagem))) << c.texto << " " << mensagens.join('|').toStdString();
            EXPECT_EQ(p.ED_DESC_ACRE->text(), QString::fromUtf8(c.texto).remove(QRegularExpression(QStringLiteral("[A-Za-z]"))))
                << c.texto;
            EXPECT_DOUBLE_EQ(p.regras().venda().descontoFechamento + p.regras().venda().acrescimoFechamento, 0) << c.texto;
        }
    }
}

} // namespace
} // namespace corvane::sale
