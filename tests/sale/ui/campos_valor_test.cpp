// Every amount and quantity field of the sale refuses, as it is typed, a key that cannot belong
// to an amount (a letter, a symbol): the closing's payment forms and discount, the sale screen's
// item edits. What may belong to one stays for the reading to judge. The supply and withdrawal
// field keeps every key, so that a text with a letter is refused whole when it is confirmed.
#include "../fixture_venda.h"
#include "backoffice/till/campovalor.h"
#include "platform/ui/validadorvalor.h"
#include "sale/ui/painelfechamento.h"
#include "sale/store/armazemvenda.h"
#include "sale/ui/tfrmvenda.h"
#include "sale/ui/tfrmvenda_crediario.h"
#include "support/teclas.h"

#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace corvane::sale;
using corvane::sale::teste::FixtureVenda;

TEST(CamposDeValor, TeclaQueNaoEDeValorRecusadaAoDigitarEmTodosOsCampos)
{
    FixtureVenda f;
    TfrmVenda tela(nullptr, f.ambiente, f.db);
    RegrasFechamento::Config config;
    config.formas = {QStringLiteral("Dinheiro"), QStringLiteral("Cheque")};
    PainelFechamento fechamento(config);
    QList<QLineEdit *> campos;
    for (const char *nome : {"ed_qtde", "ed_unitario", "ed_total_item"})
        campos << tela.findChild<QLineEdit *>(QLatin1String(nome));
    for (const char *nome : {"ED_DESC_ACRE", "ed_forma1", "ed_forma2", "ed_forma3"})
        campos << fechamento.findChild<QLineEdit *>(QLatin1String(nome));

    const struct
    {
        const char *digitado;
        const char *fica;
    } casos[] = {
        {"12,50", "12,50"},      {"1a2b,5", "12,5"},  {"12e3", "123"},        {"abc", ""},
        {"1.234,56", "1.234,56"}, {"R$ 10", "R$ 10"}, {"-3", "-3"},           {"10%", "10%"},
        {"7*2", "72"},            {"2x", "2"},        {"1,2,3", "1,2,3"}, // judged when read: "Valor inválido!"
    };
    for (QLineEdit *campo : campos) {
        ASSERT_TRUE(campo);
        SCOPED_TRACE(campo->objectName().toStdString());
        EXPECT_TRUE(qobject_cast<const corvane::ui::ValidadorValor *>(campo->validator()));
        campo->setReadOnly(false);
        for (const auto &c : casos) {
            SCOPED_TRACE(c.digitado);
            campo->clear();
            corvane::test::digita(campo, QString::fromUtf8(c.digitado));
            EXPECT_EQ(campo->text(), QString::fromUtf8(c.fica));
        }
        // What the program writes there is never refused by it.
        campo->setText(QStringLiteral("1.234,50"));
        corvane::test::digita(campo, QStringLiteral("a"));
        EXPECT_EQ(campo->text(), QStringLiteral("1.234,50"));
    }

    // Supply and withdrawal: the text as typed, for the confirmation to refuse.
    std::unique_ptr<QLineEdit> suprimento(corvane::backoffice::criaCampoValor(nullptr));
    for (const char *digitado : {"1e300", "12abc", "1,5e3", "12,50"}) {
        suprimento->clear();
        corvane::test::digita(suprimento.get(), QString::fromUtf8(digitado));
        EXPECT_EQ(suprimento->text(), QString::fromUtf8(digitado));
    }
}

// The code field keeps a point and a sign typed in a quantity, so the lookup reads or refuses
// them: "1.5*" sells one and a half kilos, as "1,5*" does (never 15), and "-1*" is refused as
// no quantity (never one unit), the sale unchanged.
TEST(CamposDeValor, QuantidadeDoCodigoComPontoOuSinalLidaOuRecusada)
{
    FixtureVenda f;
    TfrmVenda tela(nullptr, f.ambiente, f.db);
    tela.sessao().setEspera([](int) {});
    tela.sessao().setBalanca(nullptr);
    tela.show();
    QApplication::processEvents();
    const struct
    {
        const char *digitado;
        double qtde;      // of the item registered; 0: refused
    } casos[] = {
        {"1.5*7", 1.5}, {"0.25x7", 0.25}, {"1,5*7", 1.5}, {"-1*7", 0}, {"-1x7", 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.digitado);
        const qsizetype antes = tela.sessao().grid().size();
        tela.ed_barra()->clear();
        corvane::test::digita(tela.ed_barra(), QString::fromUtf8(c.digitado));
        EXPECT_EQ(tela.ed_barra()->text(), QString::fromUtf8(c.digitado));
        corvane::test::tecla(tela.ed_barra(), Qt::Key_Return);
        if (c.qtde > 0) {
            ASSERT_EQ(tela.sessao().grid().size(), antes + 1) << tela.sessao().mensagem().toStdString();
            EXPECT_DOUBLE_EQ(tela.sessao().grid().last().Qtde, c.qtde);
            EXPECT_DOUBLE_EQ(tela.sessao().grid().last().Total, c.qtde * 40.0); // cheese at 40,00/kg
        } else {
            EXPECT_EQ(tela.sessao().grid().size(), antes);
            EXPECT_EQ(tela.sessao().mensagem(), TextoQuantidadeInvalida);
        }
    }
}

// The sale's own amount and count fields clicked at their left, in their middle or at their
// right, whether the click gave them the keyboard or they had it: what is typed then replaces
// what they show. The item edits' quantity, the item discount's field and the store-credit
// sale's count of instalments, each on its own window.
TEST(CamposDeValor, CampoDaVendaClicadoTomaOQueEDigitado)
{
    using corvane::test::Clique;
    FixtureVenda f;
    const struct
    {
        const char *nome;
        QString mostrado, digitado, fica;
    } campos[] = {
        {"ed_qtde", QStringLiteral("1,000"), QStringLiteral("2"), QStringLiteral("2")},
        {"ed_desc_acres_item", QStringLiteral("5"), QStringLiteral("20"), QStringLiteral("20")},
        {"ed_cred_prestacao", QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("3")},
    };
    for (const auto &c : campos)
        for (const Clique onde : {Clique::Esquerda, Clique::Meio, Clique::Direita})
            for (const bool jaTinha : {false, true}) {
                SCOPED_TRACE(std::string(c.nome) + (jaTinha ? ", it had the keyboard, " : ", clicked, ")
                             + std::to_string(int(onde)));
                TfrmVenda tela(nullptr, f.ambiente, f.db);
                tela.sessao().setEspera([](int) {});
                tela.sessao().setBalanca(nullptr);
                TfrmVenda_Crediario crediario(ArmazemVenda(f.db), 50);
                const bool doCrediario = QByteArray(c.nome) == "ed_cred_prestacao";
                QWidget *janela = doCrediario ? static_cast<QWidget *>(&crediario) : &tela;
                QWidget *campo = doCrediario ? static_cast<QWidget *>(crediario.ed_cred_prestacao)
                                             : tela.findChild<QLineEdit *>(QLatin1String(c.nome));
                ASSERT_TRUE(campo);
                janela->show();
                janela->activateWindow();
                for (QWidget *w = campo; w && w != janela; w = w->parentWidget())
                    w->show();
                auto *spin = qobject_cast<QSpinBox *>(campo);
                auto *edicao = qobject_cast<QLineEdit *>(campo);
                if (edicao)
                    edicao->setReadOnly(false);
                QApplication::processEvents();
                if (spin)
                    spin->setValue(c.mostrado.toInt());
                else
                    edicao->setText(c.mostrado);
                if (jaTinha) {
                    campo->setFocus(Qt::TabFocusReason);
                    QApplication::processEvents();
                }
                corvane::test::clica(campo, onde);
                QApplication::processEvents();
                ASSERT_EQ(QApplication::focusWidget(), campo);
                corvane::test::digita(campo, c.digitado);
                EXPECT_EQ(spin ? spin->text() : edicao->text(), c.fica);
            }
}
