// The till opening: what the confirmation writes, the supply question, giving up, and a
// document number that cannot be taken.
#include "../fixture_caixa.h"

#include "backoffice/till/tfrmcaixa_abertura.h"
#include "backoffice/till/tfrmsuprimento.h"
#include "platform/ui/kdialog.h"
#include "support/teclas.h"

#include <QApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane;
using namespace corvane::backoffice;
using corvane::backoffice::teste::FixtureCaixa;

namespace {

// The till columns of one CONFIG row. A default value has empty strings and an invalid date, which
// is what linhaConfig returns on failure.
struct EstadoConfig
{
    QString situacao;
    QDate data;
    QString coo;
};

// condicao is appended to the WHERE clause. Unless exactly one row matches, it records a non-fatal
// failure and returns an empty EstadoConfig, so the test goes on.
EstadoConfig linhaConfig(FixtureCaixa &f, const QString &condicao)
{
    const QList<QSqlRecord> r = f.linhas(
        QStringLiteral("SELECT CAIXA_SITUACAO, CAIXA_DATA_MOVTO, CAIXA_COO_INICIAL FROM CONFIG WHERE ") + condicao);
    if (r.size() != 1) {
        ADD_FAILURE() << "CONFIG rows for " << condicao.toStdString() << ": " << r.size();
        return {};
    }
    return {r[0].value(0).toString(), r[0].value(1).toDate(), r[0].value(2).toString()};
}

// Counts recorded dialog calls that opened a form of the given class; each match adds the bool as
// 1.
int formasDaClasse(const FixtureCaixa &f, const char *classe)
{
    int n = 0;
    for (const auto &c : f.dialogos.calls())
        n += c.kind == ui::ScriptedDialogService::Call::Form && c.formClass == QLatin1String(classe);
    return n;
}

} // namespace

TEST(AberturaCaixa, MostraDataOperadorECaixa)
{
    FixtureCaixa f;
    TfrmCaixa_Abertura janela(f.ambiente, nullptr, f.db);
    EXPECT_EQ(janela.windowTitle(), QStringLiteral("Abertura de Caixa"));
    // The date shown is the fixture's movement date, and the operator and till number come from
    // the fixture's environment.
    EXPECT_EQ(janela.ed_data()->date(), FixtureCaixa::dataMovimento());
    EXPECT_EQ(janela.ed_operador()->text(), QStringLiteral("JOAO CAIXA"));
    EXPECT_EQ(janela.ed_caixa()->text(), QStringLiteral("1"));
    // Shown in the normal text colour, never edited, never holding the keyboard.
    for (QWidget *campo : {static_cast<QWidget *>(janela.ed_data()), static_cast<QWidget *>(janela.ed_operador()),
                           static_cast<QWidget *>(janela.ed_caixa())}) {
        // Enabled so they keep the normal text colour, but NoFocus so the keyboard never lands on
        // them.
        EXPECT_TRUE(campo->isEnabled());
        EXPECT_EQ(campo->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_TRUE(janela.ed_operador()->isReadOnly());
}

TEST(AberturaCaixa, ConfirmarGravaALinhaDeConfiguracaoEAbreOCaixa)
{
    FixtureCaixa f;
    TfrmCaixa_Abertura janela(f.ambiente, nullptr, f.db);
    f.respondeKDialog(false); // no supply
    janela.bt_confirmar()->click();

    // The till's own CONFIG row has PARNOM null; rows with PARNOM set are name/value parameters.
    const EstadoConfig cfg = linhaConfig(f, QStringLiteral("PARNOM IS NULL"));
    EXPECT_EQ(cfg.situacao, QStringLiteral("ABERTO"));
    EXPECT_EQ(cfg.data, FixtureCaixa::dataMovimento());
    // 00042 is the sequence's 41 plus one, padded to five digits; the same number goes into
    // ambiente.NumeroCupom.
    EXPECT_EQ(cfg.coo, QStringLiteral("00042"));
    // The name/value parameter rows keep what they held.
    const EstadoConfig parametro = linhaConfig(f, QStringLiteral("PARNOM = 'COLUNA_CONSULTA_PRODUTOS'"));
    EXPECT_TRUE(parametro.situacao.isEmpty());
    EXPECT_FALSE(parametro.data.isValid());
    EXPECT_TRUE(parametro.coo.isEmpty());
    // The parameter row with CODIGO 2 keeps its PARVAL of "0", so the update touched only the till
    // row.
    EXPECT_EQ(f.valor(QStringLiteral("SELECT PARVAL FROM CONFIG WHERE CODIGO = 2")).toString(), QStringLiteral("0"));

    EXPECT_TRUE(f.ambiente.CaixaAberto);
    EXPECT_EQ(f.ambiente.NumeroCupom, QStringLiteral("00042"));
    EXPECT_EQ(janela.result(), int(QDialog::Accepted));
    // Confirming asks exactly one question, the supply one, under the caption "Corvane".
    EXPECT_EQ(f.kdialogs, QStringList{QStringLiteral("Deseja lançar algum suprimento?")});
    ASSERT_FALSE(f.dialogos.calls().isEmpty());
    EXPECT_EQ(f.dialogos.calls().first().caption, QStringLiteral("Corvane"));
    // No supply window, nothing recorded.
    EXPECT_EQ(formasDaClasse(f, "corvane::backoffice::TfrmSuprimento"), 0);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), 0);
}

TEST(AberturaCaixa, NumeroDeSeisDigitosGravadoInteiro)
{
    FixtureCaixa f;
    // The sequence is set to 123456, so the next number has six digits.
    f.exec(QStringLiteral("UPDATE SEQUENCIA SET NUMERO = 123456"));
    TfrmCaixa_Abertura janela(f.ambiente, nullptr, f.db);
    tecla(janela.bt_fechar(), Qt::Key_Return); // Enter confirms whatever control has the focus
    // 123456 + 1 = 123457, kept whole: the five-digit padding only fills shorter numbers and never
    // cuts this one.
    EXPECT_EQ(linhaConfig(f, QStringLiteral("PARNOM IS NULL")).coo, QStringLiteral("123457"));
    EXPECT_EQ(f.ambiente.NumeroCupom, QStringLiteral("123457"));
    EXPECT_TRUE(f.ambiente.CaixaAberto);
}

TEST(AberturaCaixa, SuprimentoAceitoAbreAJanelaDeSuprimento)
{
    FixtureCaixa f;
    // A printer port is set before the supply window opens.
    f.ambiente.PortaImpressora = QStringLiteral("LPT1");
    TfrmCaixa_Abertura janela(f.ambiente, nullptr, f.db);
    f.respondeKDialog(true);
    f.dialogos.queueForm([&](QDialog &form) {
        auto *s = qobject_cast<TfrmSuprimento *>(&form);
        EXPECT_NE(s, nullptr);
        if (!s)
            return int(QDialog::Rejected);
        // The supply window opened after a Yes is owned by the opening window.
        EXPECT_EQ(s->parent(), &janela);
        // Payment forms are loaded before row 0 is chosen, so list_Forma has a row to select.
        s->setFormas(FixtureCaixa::formas());
        s->ed_valor()->setValue(100);
        s->edt_retirada()->setText(QStringLiteral("troco inicial"));
        s->list_Forma()->setCurrentRow(0);
        s->bt_ok()->click();
        return s->result();
    });
    janela.bt_confirmar()->click();

    // Exactly one supply window opens, and its confirmation writes one SUPRIMENTO row.
    EXPECT_EQ(formasDaClasse(f, "corvane::backoffice::TfrmSuprimento"), 1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL WHERE DESCRICAO = 'SUPRIMENTO'")), 1);
    EXPECT_TRUE(f.ambiente.CaixaAberto);
    EXPECT_EQ(janela.result(), int(QDialog::Accepted));
}

TEST(AberturaCaixa, CancelarENaoFicaNaJanela)
{
    FixtureCaixa f;
    TfrmCaixa_Abertura janela(f.ambiente, nullptr, f.db);
    janela.show();
    f.respondeKDialog(false);
    // Escape counts as cancelling, and it asks first. Answering No keeps the window open, ends
    // nothing, and leaves CONFIG FECHADO.
    tecla(janela.bt_confirmar(), Qt::Key_Escape);
    EXPECT_EQ(f.kdialogs, QStringList{QStringLiteral("Isso irá cancelar a abertura, deseja continuar?")});
    // The cancel question uses a different caption from the confirmation's "Corvane".
    EXPECT_EQ(f.dialogos.calls().first().caption, QStringLiteral("Corvanetek"));
    EXPECT_TRUE(janela.isVisible());
    EXPECT_EQ(f.encerramentos, 0);
    EXPECT_EQ(linhaConfig(f, QStringLiteral("PARNOM IS NULL")).situacao, QStringLiteral("FECHADO"));
}

TEST(AberturaCaixa, CancelarESimEncerraSemGravar)
{
    FixtureCaixa f;
    TfrmCaixa_Abertura janela(f.ambiente, nullptr, f.db);
    janela.show();
    f.respondeKDialog(true);
    // Yes to the cancel question ends the program once and hides the window without writing
    // anything.
    janela.bt_fechar()->click();
    EXPECT_EQ(f.encerramentos, 1);
    EXPECT_FALSE(janela.isVisible());
    EXPECT_FALSE(f.ambiente.CaixaAberto);
    const EstadoConfig cfg = linhaConfig(f, QStringLiteral("PARNOM IS NULL"));
    EXPECT_EQ(cfg.situacao, QStringLiteral("FECHADO"));
    // The row keeps its seeded 00007, and the sequence stays at 41, so no document number was used
    // up.
    EXPECT_EQ(cfg.coo, QStringLiteral("00007"));
    EXPECT_EQ(f.valor(QStringLiteral("SELECT NUMERO FROM SEQUENCIA")).toInt(), 41);
}

TEST(AberturaCaixa, ComOModuloNaTelaACancelamentoNaoEPerguntadoEOSuprimentoSim)
{
    FixtureCaixa f;
    QWidget telaVenda;
    telaVenda.show();
    f.ambiente.ModuloAtivado = true;
    // Nobody at the till while the module's sale screen shows (as the program installs it).
    ui::setSemOperador([&telaVenda] { return telaVenda.isVisible(); });
    TfrmCaixa_Abertura janela(f.ambiente, nullptr, f.db);
    // With nobody at the till, cancelling asks nothing and ends nothing.
    janela.bt_fechar()->click();
    EXPECT_TRUE(f.dialogos.calls().isEmpty());
    EXPECT_EQ(f.encerramentos, 0);

    // Confirming still asks the supply question and opens the till.
    janela.bt_confirmar()->click();
    EXPECT_EQ(f.kdialogs, QStringList{QStringLiteral("Deseja lançar algum suprimento?")});
    // The hook is cleared so later tests do not see the sale screen's visibility.
    EXPECT_TRUE(f.ambiente.CaixaAberto);    ui::setSemOperador(nullptr);
}

TEST(AberturaCaixa, SequenciaQueFalhaRecusaAAberturaSemGravar)
{
    FixtureCaixa f;
    // Without SEQUENCIA the next document number cannot be read, so confirming must fail before
    // writing.
    f.exec(QStringLiteral("DROP TABLE SEQUENCIA"));
    TfrmCaixa_Abertura janela(f.ambiente, nullptr, f.db);
    janela.show();
    janela.bt_confirmar()->click();

    const QStringList msgs = f.mensagens();
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_TRUE(msgs.first().startsWith(QStringLiteral("Não foi possível obter o próximo número do documento")))
        << msgs.first().toStdString();
    // The failure is shown as an error box captioned "Erro".
    EXPECT_EQ(f.dialogos.calls().first().caption, QStringLiteral("Erro"));
    EXPECT_EQ(f.dialogos.calls().first().icon, ui::MessageIcon::Error);
    // The supply question is never asked, the window stays open, and the till stays closed.
    EXPECT_TRUE(f.kdialogs.isEmpty()); // no supply question
    EXPECT_TRUE(janela.isVisible());
    EXPECT_FALSE(f.ambiente.CaixaAberto);
    const EstadoConfig cfg = linhaConfig(f, QStringLiteral("PARNOM IS NULL"));
    EXPECT_EQ(cfg.situacao, QStringLiteral("FECHADO"));
    // CONFIG keeps FECHADO and its seeded 00007.
    EXPECT_EQ(cfg.coo, QStringLiteral("00007"));
}
