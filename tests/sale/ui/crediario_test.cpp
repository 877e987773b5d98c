// The store-credit form driven from the keyboard: look-up order, blocked credit, the limit
// question and the supervisor.

#include "../fixture_venda.h"

#include "core/aprovacaosupervisor.h"

#include "sale/ui/janelasvenda.h"
#include "sale/ui/modeloclientes.h"
#include "sale/ui/tfrmcliente_consulta.h"
#include "sale/ui/tfrmvenda_crediario.h"
#include "support/teclas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>

#include <gtest/gtest.h>

namespace corvane::sale::teste {
namespace {

using corvane::test::tecla;

// Test fixture: a sale database plus three customers, whose CPFs 999, 888 and 777 the supervisor
// test types to reach them.
struct Crediario
{
    FixtureVenda f;
    Crediario()
    {
        // Customer 12 has SITUACAO 3, which the cases treat as blocked. The name of 13 begins with
        // "12", so typing 12 shows whether the name or the code is tried first, and 13 has only 10
        // of its 100 limit available. Customer 14 has SITUACAO 2, which the cases expect to go to
        // a supervisor.
        f.exec(QStringLiteral("INSERT INTO CLIENTE (CODIGO, NOME, CPF, SITUACAO, LIMITE, DISPONIVEL) "
                              "VALUES (12, 'JOAO BLOQUEADO', '999', '3', 0, 0);"
                              "INSERT INTO CLIENTE (CODIGO, NOME, CPF, SITUACAO, LIMITE, DISPONIVEL) "
                              "VALUES (13, '12 IRMAOS LTDA', '888', '1', 100, 10);"
                              "INSERT INTO CLIENTE (CODIGO, NOME, CPF, SITUACAO, LIMITE, DISPONIVEL) "
                              "VALUES (14, 'ANA SUPERVISIONADA', '777', '2', 0, 0)"));
    }
};

TEST(TfrmVenda_Crediario, NomeAntesDoCodigoEConfirmaParcelas)
{
    Crediario c;
    TfrmVenda_Crediario form(ArmazemVenda(c.f.db), 50);
    QStringList mensagens;
    // Collects every prompt the form gives instead of showing it, so the order of the prompts can
    // be checked.
    form.mensagem = [&](const QString &t) { mensagens << t; };
    form.show();
    // The window is made active, the field is focused and pending events are run before the key is
    // sent, so that Return reaches the focused field.
    QApplication::setActiveWindow(&form);
    form.ed_cred_cliente->setFocus();
    QApplication::processEvents();
    form.ed_cred_cliente->setText(QStringLiteral("12"));
    tecla(form.ed_cred_cliente, Qt::Key_Return); // "12" is the start of a name before it is a code
    QApplication::processEvents();
    // The first prompt is the form's opening request; the second, asking for instalments, comes
    // after the customer is found.
    EXPECT_EQ(mensagens, (QStringList{QStringLiteral("Informe o CODIGO/CPF ou NOME do cliente"),
                                      QStringLiteral("Informe a quantidade de prestações")}));
    // The code is 13, not 12: the name "12 IRMAOS LTDA" matched before the code 12 was tried.
    EXPECT_EQ(form.lb_cred_codigo->text(), QStringLiteral("13"));
    form.ed_cred_cliente->setText(QStringLiteral("maria"));
    tecla(form.ed_cred_cliente, Qt::Key_Return);
    // This customer is already in the fixture; the CPF label shows the number formatted, after its
    // prefix.
    EXPECT_EQ(form.lb_cred_nome->text(), QStringLiteral("MARIA DA SILVA"));
    EXPECT_EQ(form.lb_cred_cpf->text(), QStringLiteral("CPF/CNPJ: 123.456.789-09"));
    form.ed_cred_prestacao->setValue(100);
    form.bt_gravar_crediarioClick();
    ASSERT_TRUE(form.resultado());
    // The result carries the last customer looked up, code 7 rather than the earlier 13, and the
    // spin box's 100 as instalments.
    EXPECT_EQ(form.resultado()->cliente.codigo, QStringLiteral("7"));
    EXPECT_EQ(form.resultado()->cliente.documento, QStringLiteral("123.456.789-09"));
    EXPECT_EQ(form.resultado()->parcelas, 100);
}

// Several customers match (or none): the customer search opens with the text typed; the one
// chosen there is looked up and shown; leaving it without a choice leaves the form empty.
TEST(TfrmVenda_Crediario, VariosClientesAbremAConsultaEOEscolhidoVolta)
{
    Crediario c;
    c.f.exec(QStringLiteral("INSERT INTO CLIENTE (CODIGO, NOME, CPF, SITUACAO, LIMITE, DISPONIVEL) "
                            "VALUES (21, 'JOSE ALVES', '111', '1', 0, 0);"
                            "INSERT INTO CLIENTE (CODIGO, NOME, CPF, SITUACAO, LIMITE, DISPONIVEL) "
                            "VALUES (22, 'JOSE BRITO', '222', '1', 0, 0)"));
    // Runs the same lookup twice, once choosing a row in the search and once leaving it without a
    // choice.
    for (const bool escolhe : {true, false}) {
        QString textoConsulta;
        // The next dialog the form opens goes to this handler; any dialog that is not the customer
        // search is rejected.
        c.f.dialogos.queueForm([&](QDialog &d) {
            auto *consulta = qobject_cast<TfrmCliente_consulta *>(&d);
            if (!consulta)
                return int(QDialog::Rejected);
            // The text is read before any choice is made, so the test sees what the search opened
            // with: "jose" as typed, in upper case.
            textoConsulta = consulta->ed_cliente()->text();
            if (!escolhe)
                return int(QDialog::Rejected);
            consulta->open();
            // Row 1 of the search model is the one the test expects to be customer 22, JOSE BRITO.
            consulta->grid()->setCurrentIndex(consulta->modelo()->index(1, 0));
            tecla(consulta->grid(), Qt::Key_Return);
            return consulta->result();
        });
        TfrmVenda_Crediario form(ArmazemVenda(c.f.db), 50);
        form.show();
        form.ed_cred_cliente->setText(QStringLiteral("jose"));
        tecla(form.ed_cred_cliente, Qt::Key_Return);
        EXPECT_EQ(textoConsulta, QStringLiteral("JOSE")) << escolhe;
        // Without a choice no customer is shown, and saving then yields no result.
        EXPECT_EQ(form.lb_cred_codigo->text(), escolhe ? QStringLiteral("22") : QString()) << escolhe;
        form.bt_gravar_crediarioClick();
        EXPECT_EQ(form.resultado().has_value(), escolhe);
        if (escolhe)
            EXPECT_EQ(form.resultado()->cliente.nome, QStringLiteral("JOSE BRITO"));
    }
}

TEST(TfrmVenda_Crediario, BloqueadoLimiteESupervisor)
{
    Crediario c;
    int supervisores = 0;
    bool autoriza = false;
    // Counts each supervisor request and answers it with autoriza, which each case sets.
    corvane::core::AprovacaoPorFuncao aprovacao([&](const QString &) {
        ++supervisores;
        return autoriza;
    });
    corvane::core::UsaAprovacao usa(aprovacao);
    struct Caso
    {
        const char *nome;
        const char *texto;
        bool sim;          // answer to the limit question
        bool supervisor;   // the supervisor authorises
        bool confirmado;
        // The number of supervisor requests the case expects; it is 0 where the form stops before
        // asking.
        int supervisoresPedidos;
    } casos[] = {
        {"bloqueado", "999", true, true, false, 0},
        {"limite curto, Não", "888", false, true, false, 0},
        {"limite curto, Sim e supervisor", "888", true, true, true, 1},
        {"situação 2, supervisor recusa", "777", true, false, false, 1},
        {"nada encontrado", "XYZ", true, true, false, 0},
    };
    for (const Caso &k : casos) {
        supervisores = 0;
        autoriza = k.supervisor;
        // Every dialog the form opens, the limit question included, is answered Accepted when
        // k.sim holds and Rejected otherwise.
        c.f.dialogos.setDefaultFormHandler([&](QDialog &) { return int(k.sim ? QDialog::Accepted : QDialog::Rejected); });
        TfrmVenda_Crediario form(ArmazemVenda(c.f.db), 50);
        form.ed_cred_cliente->setText(QString::fromLatin1(k.texto));
        tecla(form.ed_cred_cliente, Qt::Key_Return);
        form.bt_gravar_crediarioClick();
        EXPECT_EQ(form.resultado().has_value(), k.confirmado) << k.nome;
        // A blocked customer, a No to the limit question and a search that finds nothing stop
        // before any supervisor is asked; Sim on the short limit asks one.
        EXPECT_EQ(supervisores, k.supervisoresPedidos) << k.nome;
    }
    // Clears janelasVenda(), whose state is kept outside this test, so that it does not reach
    // later tests.
    janelasVenda().limpa();
}

} // namespace
} // namespace corvane::sale::teste
