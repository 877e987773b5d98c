// The program's supervisor password form guarding the till windows reached from the sale screen:
// Ctrl+S asks it even after an earlier authorisation, and opens the supply window once it
// accepted.
#include "../backoffice/fixture_caixa.h"

#include "app/ambienteprograma.h"
#include "app/globais.h"
#include "backoffice/registro.h"
#include "platform/ui/scripteddialogservice.h"
#include "sale/ui/tfrmvenda.h"
#include "support/teclas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane;
using namespace corvane::backoffice;
using corvane::backoffice::teste::FixtureCaixa;

TEST(RegistroCaixa, SemAutorizacaoRegistradaPedeASenhaDoSupervisor)
{
    FixtureCaixa f;
    app::globais().CaixaAberto = true;
    app::globais().SupervisorAutorizou = true; // an earlier authorisation does not count
    app::AmbientePrograma programa;
    registrarJanelasBackoffice(programa);
    sale::TfrmVenda tela(nullptr, programa, f.db);
    tela.show();
    QApplication::processEvents();
    f.dialogos.clear();
    tecla(tela.ed_barra(), Qt::Key_S, Qt::ControlModifier); // the password form is rejected
    EXPECT_EQ(f.dialogos.formClasses(), QStringList{QStringLiteral("corvane::app::TfrmSenha_Supervisor")});

    f.dialogos.clear();
    f.dialogos.queueForm([](QDialog &) {
        app::globais().SupervisorAutorizou = true;
        return int(QDialog::Accepted);
    });
    tecla(tela.ed_barra(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(f.dialogos.formClasses(), (QStringList{QStringLiteral("corvane::app::TfrmSenha_Supervisor"),
                                               QStringLiteral("corvane::backoffice::TfrmSuprimento")}));
    tela.hide();
}
