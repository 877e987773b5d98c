// The till windows reached from the sale screen: the opening at its showing, Ctrl+S and Ctrl+R
// after the supervisor's authorisation.
#include "fixture_caixa.h"
#include "core/aprovacaosupervisor.h"

#include "platform/ui/janelas.h"
#include "backoffice/registro.h"
#include "backoffice/till/tfrmcaixa_abertura.h"
#include "backoffice/till/tfrmsangria.h"
#include "backoffice/till/tfrmsuprimento.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/tfrmvenda.h"
#include "support/teclas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane;
using namespace corvane::backoffice;
using corvane::backoffice::teste::FixtureCaixa;

namespace {

// Warning text that the sale screen is expected to report when the opening window closes
// unconfirmed; the first test expects it among the messages exactly when confirma is false.
const char *const Bloqueadas = "As funções de venda serão bloqueadas!";

} // namespace

TEST(RegistroCaixa, ShowingDaVendaAbreOCaixa)
{
    // Each pass builds its own fixture and sale screen, so the CONFIG row and the CaixaAberto flag
    // written by the confirmed pass cannot carry into the refused one.
    for (const bool confirma : {true, false}) {
        SCOPED_TRACE(confirma);
        FixtureCaixa f;
        registrarJanelasBackoffice(f.ambiente);
        EXPECT_TRUE(ui::Janelas::registrada(QStringLiteral("TfrmCaixa_Abertura")));
        sale::TfrmVenda tela(nullptr, f.ambiente, f.db);
        QWidget *dono = nullptr;
        // The queued handler stands in for the modal run of the first form the sale screen opens
        // on showing. It records that form's parent so the test can check the sale screen owns it,
        // then returns the form's own result.
        f.dialogos.queueForm([&](QDialog &form) {
            auto *abertura = qobject_cast<TfrmCaixa_Abertura *>(&form);
            EXPECT_NE(abertura, nullptr) << form.metaObject()->className();
            if (!abertura)
                return int(QDialog::Rejected);
            dono = abertura->parentWidget();
            if (!confirma)
                return int(QDialog::Rejected); // closed without confirming
            // Answers No to the supply question that confirming asks, so no TfrmSuprimento is
            // opened inside this handler.
            f.respondeKDialog(false);
            abertura->bt_confirmar()->click();
            return abertura->result();
        });
        tela.show();
        QApplication::processEvents();

        EXPECT_EQ(dono, &tela);
        EXPECT_EQ(f.ambiente.CaixaAberto, confirma);
        EXPECT_EQ(f.mensagens().contains(QString::fromUtf8(Bloqueadas)), !confirma);
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CONFIG WHERE CAIXA_SITUACAO = 'ABERTO'")),
                  confirma ? 1 : 0);
        tela.hide();
    }
}

TEST(RegistroCaixa, CtrlSECtrlRDepoisDoSupervisor)
{
    FixtureCaixa f;
    f.vendaEmDinheiro(100);
    f.ambiente.CaixaAberto = true;
    registrarJanelasBackoffice(f.ambiente);
    sale::TfrmVenda tela(nullptr, f.ambiente, f.db);
    tela.show();
    QApplication::processEvents();

    // Refused by the supervisor: no window.
    bool autoriza = false;
    int pedidos = 0;
    // Every approval request bumps pedidos and returns the current autoriza, so setting autoriza
    // to true later changes the answer without installing a new approver.
    corvane::core::AprovacaoPorFuncao aprovacao([&](const QString &) {
        ++pedidos;
        return autoriza;
    });
    // Kept in scope for the rest of the test, so both the refused and the authorised shortcuts go
    // through aprovacao.
    corvane::core::UsaAprovacao usa(aprovacao);
    f.dialogos.clear();
    tecla(tela.ed_barra(), Qt::Key_S, Qt::ControlModifier);
    tecla(tela.ed_barra(), Qt::Key_R, Qt::ControlModifier);
    // One request per shortcut: Ctrl+S and Ctrl+R each ask before opening anything, and on refusal
    // no form is recorded.
    EXPECT_EQ(pedidos, 2);
    EXPECT_TRUE(f.dialogos.formClasses().isEmpty());

    // Authorised: the window owned by the sale screen, confirmed inside.
    autoriza = true;
    f.dialogos.queueForm([&](QDialog &form) {
        auto *s = qobject_cast<TfrmSangria *>(&form);
        EXPECT_NE(s, nullptr) << form.metaObject()->className();
        if (!s)
            return int(QDialog::Rejected);
        EXPECT_EQ(s->parentWidget(), &tela);
        s->ed_valor()->setValue(30);
        s->bt_ok()->click();
        return s->result();
    });
    // With approval given, Ctrl+R opens TfrmSangria; the withdrawal of 30 confirmed in the handler
    // leaves exactly one SANGRIA row in NAO_FISCAL.
    tecla(tela.ed_barra(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL WHERE DESCRICAO = 'SANGRIA'")), 1);

    f.dialogos.clear();
    tecla(tela.ed_barra(), Qt::Key_S, Qt::ControlModifier);
    // No handler is queued for this form, so the test checks only that Ctrl+S recorded a
    // TfrmSuprimento.
    EXPECT_EQ(f.dialogos.formClasses(), QStringList{QStringLiteral("corvane::backoffice::TfrmSuprimento")});
    tela.hide();
}
