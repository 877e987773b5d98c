// Cash supply and withdrawal: the refusals, the NAO_FISCAL and CUPOM_FORMA rows, the slips on
// the receipt printer, the designed receipts, the retry after a failed slip, and errors that
// reach the caller of the confirm action.
#include "../fixture_caixa.h"

#include "platform/ui/erros.h"
#include "platform/ui/janelas.h"
#include "backoffice/till/operacoescaixa.h"
#include "backoffice/till/tfrmsangria.h"
#include "backoffice/till/tfrmsuprimento.h"

#include <QApplication>
#include "backoffice/till/campovalor.h"
#include "support/teclas.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane;
using namespace corvane::backoffice;
using corvane::backoffice::teste::FixtureCaixa;

namespace {

// Builds the expected CODIGO of a NAO_FISCAL row by appending the coupon number, zero-padded on
// the left to 12 characters, to a fixed 23-character prefix. For example, "00042" becomes the
// prefix followed by "000000000042". The CUPOM_FORMA key adds "001" after this.
QString chave(const QString &numeroCupom)
{
    return QStringLiteral("000000000000000CX001001") + numeroCupom.rightJustified(12, QLatin1Char('0'));
}

// Both windows show this same text for a zero, a negative or a sub-cent amount, so one constant
// serves every refusal of that kind below.
const char *const ValorZero = "Favor informar um valor MAIOR que ZERO!";

// Returns the single row the query yields. On zero or several rows it records a non-fatal failure
// and returns an empty record, so the field checks that follow fail without crashing the test.
QSqlRecord unicaLinha(FixtureCaixa &f, const QString &sql)
{
    const QList<QSqlRecord> r = f.linhas(sql);
    if (r.size() != 1) {
        ADD_FAILURE() << r.size() << " rows for " << sql.toStdString();
        return QSqlRecord();
    }
    return r.first();
}

} // namespace

TEST(Suprimento, ListaDeFormasSemValorRecebidoNemTroco)
{
    // Each test builds its own FixtureCaixa, so tables, the SEQUENCIA counter, captured dialogs
    // and printer bytes all start from the same seeded state.
    FixtureCaixa f;
    TfrmSuprimento janela(f.ambiente, nullptr, f.db);
    janela.setFormas(FixtureCaixa::formas());
    QStringList nomes;
    for (int i = 0; i < janela.list_Forma()->count(); ++i)
        nomes << janela.list_Forma()->item(i)->text();
    // Of the fixture's forms, the supply list shows exactly these two names, in this order.
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("DINHEIRO"), QStringLiteral("CARTAO DEBITO")}));
    EXPECT_EQ(janela.windowTitle(), QStringLiteral("Suprimento"));
}

TEST(CaixaOperacoes, ValorZeroOuNegativoNaoGravaNada)
{
    // Each value gets a fresh fixture, so the counts and the counter of 41 checked at the end
    // reflect only this iteration's two refused confirms.
    for (const double valor : {0.0, -5.0}) {
        SCOPED_TRACE(valor);
        FixtureCaixa f;
        TfrmSuprimento suprimento(f.ambiente, nullptr, f.db);
        suprimento.setFormas(FixtureCaixa::formas());
        suprimento.list_Forma()->setCurrentRow(0);
        suprimento.ed_valor()->setValue(valor);
        suprimento.show();
        // The window is shown before the click so the check on isVisible can tell that the refusal
        // kept it open rather than closing it.
        suprimento.bt_ok()->click();
        TfrmSangria sangria(f.ambiente, nullptr, f.db);
        sangria.ed_valor()->setValue(valor);
        sangria.show();
        sangria.bt_ok()->click();

        // Supply and withdrawal each give one refusal, in click order, so exactly two identical
        // messages are expected.
        EXPECT_EQ(f.mensagens(), (QStringList{QString::fromUtf8(ValorZero), QString::fromUtf8(ValorZero)}));
        EXPECT_EQ(f.dialogos.calls().first().caption, QStringLiteral("Erro"));
        EXPECT_EQ(f.dialogos.calls().first().icon, ui::MessageIcon::Error);
        EXPECT_TRUE(suprimento.isVisible());
        EXPECT_TRUE(sangria.isVisible());
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), 0);
        // 41 is the counter a new fixture starts with, so a refused confirm draws no document
        // number. Compare the successful supply below, which leaves it at 43.
        EXPECT_EQ(f.valor(QStringLiteral("SELECT NUMERO FROM SEQUENCIA")).toInt(), 41);
        EXPECT_TRUE(f.bytesImpressora().isEmpty());
    }
}

TEST(Suprimento, SemFormaEscolhidaNaoGravaEFicaAberta)
{
    FixtureCaixa f;
    TfrmSuprimento janela(f.ambiente, nullptr, f.db);
    janela.setFormas(FixtureCaixa::formas());
    // Row -1 clears the selection, because the first form is otherwise chosen when the window is
    // shown.
    janela.list_Forma()->setCurrentRow(-1);
    janela.ed_valor()->setValue(50);
    janela.show();
    janela.bt_ok()->click();
    EXPECT_EQ(f.mensagens(), QStringList{QStringLiteral("Favor selecionar uma forma!")});
    EXPECT_TRUE(janela.isVisible());
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), 0);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA")), 0);
    EXPECT_EQ(f.valor(QStringLiteral("SELECT NUMERO FROM SEQUENCIA")).toInt(), 41);
}

// As the companion module drives it: shown without waiting, fields filled, the first form
// selected, the confirm action called directly.
TEST(Suprimento, ConfirmarGravaNaoFiscalEFormaEImprime)
{
    FixtureCaixa f;
    TfrmSuprimento janela(f.ambiente, nullptr, f.db);
    janela.setFormas(FixtureCaixa::formas());
    janela.show();
    janela.ed_valor()->setValue(1234.5);
    janela.edt_retirada()->setText(QStringLiteral("troco inicial"));
    janela.list_Forma()->setCurrentRow(0);
    // bt_okClick is called directly instead of clicking the button, so any exception it throws
    // reaches this test and is not turned into a message box.
    janela.bt_okClick();

    EXPECT_FALSE(janela.isVisible());
    EXPECT_EQ(janela.result(), int(QDialog::Accepted));
    // From a counter of 41, the supply takes 00042 as its coupon number (COO and key) and 00043 as
    // GNF, which leaves SEQUENCIA at 43.
    EXPECT_EQ(f.ambiente.NumeroCupom, QStringLiteral("00042"));
    EXPECT_EQ(f.valor(QStringLiteral("SELECT NUMERO FROM SEQUENCIA")).toInt(), 43);

    const QSqlRecord nf = unicaLinha(f, QStringLiteral("SELECT * FROM NAO_FISCAL"));
    EXPECT_EQ(nf.value("CODIGO").toString(), chave(QStringLiteral("00042")));
    EXPECT_EQ(nf.value("ECF").toString(), QStringLiteral("CX001"));
    EXPECT_EQ(nf.value("DATA").toDate(), FixtureCaixa::dataMovimento());
    EXPECT_EQ(nf.value("INDICE").toString(), QStringLiteral("SU"));
    EXPECT_EQ(nf.value("DESCRICAO").toString(), QStringLiteral("SUPRIMENTO"));
    EXPECT_DOUBLE_EQ(nf.value("VALOR").toDouble(), 1234.5);
    EXPECT_EQ(nf.value("COO").toString(), QStringLiteral("00042"));
    EXPECT_EQ(nf.value("GNF").toString(), QStringLiteral("00043"));
    // GRG, CDC and COD_CAIXA must stay NULL, not an empty string or zero, so the checks use
    // isNull.
    EXPECT_TRUE(nf.isNull("GRG"));
    EXPECT_TRUE(nf.isNull("CDC"));
    EXPECT_EQ(nf.value("DENOMINACAO").toString(), QStringLiteral("CN"));
    EXPECT_TRUE(nf.value("HORA").toTime().isValid());
    EXPECT_EQ(nf.value("CODVENDEDOR").toInt(), 3);
    EXPECT_TRUE(nf.isNull("COD_CAIXA"));
    EXPECT_EQ(nf.value("COD_OPERADOR").toInt(), 3);

    const QSqlRecord fp = unicaLinha(f, QStringLiteral("SELECT * FROM CUPOM_FORMA"));
    // The payment row's key is the record's key plus the three-digit sequence "001", and COD_CUPOM
    // links it back to the NAO_FISCAL row.
    EXPECT_EQ(fp.value("CODIGO").toString(), chave(QStringLiteral("00042")) + QStringLiteral("001"));
    EXPECT_EQ(fp.value("COD_CUPOM").toString(), chave(QStringLiteral("00042")));
    EXPECT_EQ(fp.value("FORMA").toString(), QStringLiteral("DINHEIRO"));
    EXPECT_DOUBLE_EQ(fp.value("VALOR").toDouble(), 1234.5);
    EXPECT_EQ(fp.value("PRESTACAO").toInt(), 1);
    EXPECT_EQ(fp.value("TIPO").toString(), QStringLiteral("SUPRIMENTO"));
    EXPECT_EQ(fp.value("FORMA_TIPO").toInt(), int(core::FormaDinheiro));
    // A supply writes no CUPOM row, only NAO_FISCAL and CUPOM_FORMA.
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 0);

    // The slip on the receipt printer: title, form, amount, signature.
    const QByteArray slip = f.bytesImpressora();
    EXPECT_TRUE(slip.contains("**** SUPRIMENTO ****")) << slip.toStdString();
    EXPECT_TRUE(slip.contains("Forma: DINHEIRO"));
    // The slip formats the amount with dots for thousands and a comma with two decimals: 1234.5
    // prints as 1.234,50.
    EXPECT_TRUE(slip.contains("Valor: 1.234,50"));
    EXPECT_TRUE(slip.contains("Responsavel"));

    // One designed receipt.
    ASSERT_EQ(f.recibos.size(), 1);
    const QStringList &r = f.recibos.first();
    // The receipt line is the word "Entrada" followed by the text typed in edt_retirada.
    EXPECT_TRUE(r.contains(QStringLiteral("Entrada troco inicial")));
    EXPECT_TRUE(r.contains(QStringLiteral("Valor: R$ 1.234,50")));
    EXPECT_TRUE(r.contains(QStringLiteral("Operador : JOAO CAIXA")));
    EXPECT_TRUE(r.contains(QStringLiteral("Caixa: 1")));
    EXPECT_TRUE(r.contains(QStringLiteral("Ass: Supervisor(a)")));
    // A supply receipt carries only the supervisor's signature line. The withdrawal receipt below
    // also carries the operator's.
    EXPECT_FALSE(r.contains(QStringLiteral("Ass: Operador(a)")));
}

TEST(Sangria, ConfirmarGravaNaoFiscalComOTerceiroNumero)
{
    FixtureCaixa f;
    // The sale puts cash in the drawer and draws its own numbers from SEQUENCIA, so the
    // withdrawal's COO comes out as 00044 rather than 00042.
    f.vendaEmDinheiro(1000);
    TfrmSangria janela(f.ambiente, nullptr, f.db);
    EXPECT_EQ(janela.windowTitle(), QStringLiteral("Retirada"));
    janela.show();
    janela.ed_valor()->setValue(80);
    janela.edt_retirada()->setText(QStringLiteral("deposito"));
    janela.bt_okClick();

    EXPECT_FALSE(janela.isVisible());
    EXPECT_EQ(f.ambiente.NumeroCupom, QStringLiteral("00044"));
    const QSqlRecord nf = unicaLinha(f, QStringLiteral("SELECT * FROM NAO_FISCAL"));
    EXPECT_EQ(nf.value("CODIGO").toString(), chave(QStringLiteral("00044")));
    EXPECT_EQ(nf.value("COO").toString(), QStringLiteral("00044"));
    // After the sale, the expected GNF (00043) is lower than the COO (00044), unlike the supply,
    // where GNF is one above COO.
    EXPECT_EQ(nf.value("GNF").toString(), QStringLiteral("00043"));
    EXPECT_EQ(nf.value("DESCRICAO").toString(), QStringLiteral("SANGRIA"));
    EXPECT_EQ(nf.value("INDICE").toString(), QStringLiteral("SG"));
    EXPECT_DOUBLE_EQ(nf.value("VALOR").toDouble(), 80.0);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA WHERE COD_CUPOM NOT LIKE 'DINHEIRO%'")), 0);

    const QByteArray slip = f.bytesImpressora();
    EXPECT_TRUE(slip.contains("**** SANGRIA ****")) << slip.toStdString();
    EXPECT_TRUE(slip.contains("Retirada do caixa: "));
    EXPECT_TRUE(slip.contains("Valor: 80,00"));
}

TEST(Sangria, NumeroDeSeisDigitosNoGNFMantemOCupomDoRecibo)
{
    FixtureCaixa f;
    f.vendaEmDinheiro(1000);
    // The counter is set just below the five-digit limit so that the withdrawal's numbers cross
    // it.
    f.exec(QStringLiteral("UPDATE SEQUENCIA SET NUMERO = 99998"));
    TfrmSangria janela(f.ambiente, nullptr, f.db);
    janela.ed_valor()->setValue(10);
    janela.bt_okClick();
    // The expected COO is 99999 and the GNF 100000, so the six-digit number appears only in GNF.
    // NumeroCupom and the key built by chave keep five digits.
    EXPECT_EQ(f.ambiente.NumeroCupom, QStringLiteral("99999"));
    const QSqlRecord nf = unicaLinha(f, QStringLiteral("SELECT COO, GNF, CODIGO FROM NAO_FISCAL"));
    EXPECT_EQ(nf.value(0).toString(), QStringLiteral("99999"));
    EXPECT_EQ(nf.value(1).toString(), QStringLiteral("100000"));
    EXPECT_EQ(nf.value(2).toString(), chave(QStringLiteral("99999")));
}

TEST(Sangria, ViasDoReciboPeloParametro)
{
    const struct
    {
        const char *nome;
        const char *hab2v;
        int vias;
    } casos[] = {{"zero", "0", 2}, {"um", "1", 1}, {"nulo", "NULL", 2}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        FixtureCaixa f;
        f.vendaEmDinheiro(1000);
        // The value is spliced into the SQL as written, so the case "NULL" stores a real NULL, not
        // the text.
        f.exec(QStringLiteral("UPDATE PARAMETROS SET HAB_2V_SANGRIA = %1 WHERE COD_CAIXA = 1")
                   .arg(QString::fromLatin1(caso.hab2v)));
        TfrmSangria janela(f.ambiente, nullptr, f.db);
        janela.ed_valor()->setValue(25);
        janela.edt_retirada()->setText(QStringLiteral("banco"));
        janela.bt_okClick();
        ASSERT_EQ(f.recibos.size(), caso.vias);
        // With two copies, both must hold the same lines.
        EXPECT_EQ(f.recibos.first(), f.recibos.last());
        EXPECT_TRUE(f.recibos.first().contains(QStringLiteral("Retirada banco")));
        EXPECT_TRUE(f.recibos.first().contains(QStringLiteral("Ass: Operador(a)")));
    }
}

TEST(CaixaOperacoes, ReciboFalhoSemNovaTentativaFechaSemGravar)
{
    const struct
    {
        const char *nome;
        QList<ui::MessageAnswer> respostas;
    } casos[] = {{"nao", {ui::MessageAnswer::No}}, {"sim-depois-nao", {ui::MessageAnswer::Yes, ui::MessageAnswer::No}}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        FixtureCaixa f;
        f.vendaEmDinheiro(1000);
        // A device path that cannot be opened makes the slip fail on every attempt.
        f.ambiente.PortaImpressora = QStringLiteral("/dev/corvane_porta_inexistente");
        for (const auto r : caso.respostas)
            f.dialogos.queueAnswer(r);
        TfrmSangria janela(f.ambiente, nullptr, f.db);
        janela.show();
        janela.ed_valor()->setValue(10);
        janela.bt_okClick();

        const QStringList msgs = f.mensagens();
        // One question per attempt, so the message count equals the number of answers queued.
        ASSERT_EQ(msgs.size(), caso.respostas.size());
        for (const QString &m : msgs) {
            EXPECT_TRUE(m.startsWith(QStringLiteral("Erro a lançar a sangria no ECF!\r\nMensagem: ")));
            EXPECT_TRUE(m.endsWith(QStringLiteral("\r\nDeseja tentar outra vez?")));
        }
        EXPECT_EQ(f.dialogos.calls().first().buttons, ui::MessageButtons::YesNo);
        // After the final "No" the window closes, yet nothing is written to NAO_FISCAL and no
        // receipt is designed.
        EXPECT_FALSE(janela.isVisible());
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), 0);
        EXPECT_TRUE(f.recibos.isEmpty());
        // One document number per attempt.
        EXPECT_EQ(f.valor(QStringLiteral("SELECT NUMERO FROM SEQUENCIA")).toInt(), 41 + int(caso.respostas.size()));
    }

    // The supply repeats the check with its own wording of the error, and with the second form
    // chosen. It also leaves CUPOM_FORMA empty, not just NAO_FISCAL.
    FixtureCaixa f;
    f.ambiente.PortaImpressora = QStringLiteral("/dev/corvane_porta_inexistente");
    TfrmSuprimento janela(f.ambiente, nullptr, f.db);
    janela.setFormas(FixtureCaixa::formas());
    janela.ed_valor()->setValue(10);
    janela.list_Forma()->setCurrentRow(1);
    janela.bt_okClick();
    ASSERT_EQ(f.mensagens().size(), 1);
    EXPECT_TRUE(f.mensagens().first().startsWith(QStringLiteral("Erro a lançar o suprimento no ECF!\r\nMensagem: ")));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), 0);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA")), 0);
}

// The payment row and the record are one unit: a supply whose payment row fails leaves no
// record behind; the error reaches the caller of the confirm action, and the window's own
// button tells the operator and stays open.
TEST(CaixaOperacoes, ErroDeBancoChegaAoChamadorSemGravarMetade)
{
    FixtureCaixa f;
    // Dropping the procedure makes the CUPOM_FORMA insert fail after the NAO_FISCAL row would have
    // been written.
    f.exec(QStringLiteral("DROP PROCEDURE ST_CUPOM_FORMA_INSERT"));
    TfrmSuprimento janela(f.ambiente, nullptr, f.db);
    janela.setFormas(FixtureCaixa::formas());
    janela.show();
    janela.ed_valor()->setValue(10);
    janela.list_Forma()->setCurrentRow(0);
    // Called directly, the confirm action lets DatabaseError escape. The empty NAO_FISCAL shows
    // that the record written before the failing payment row was not kept.
    EXPECT_THROW(janela.bt_okClick(), corvane::db::DatabaseError);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), 0);
    EXPECT_TRUE(janela.isVisible());

    // The same failure through the real button is caught and shown to the operator as one message
    // captioned "Erro". The window stays open for another try.
    janela.bt_ok()->click();
    ASSERT_EQ(f.mensagens().size(), 1);
    EXPECT_EQ(f.dialogos.calls().last().caption, QStringLiteral("Erro"));
    EXPECT_TRUE(janela.isVisible());

}

TEST(CaixaOperacoes, ErroDeBancoDaSangriaChegaAoChamador)
{
    FixtureCaixa f;
    f.vendaEmDinheiro(1000);
    // Here the failing procedure is the record's own, so the error arises before any receipt is
    // designed.
    f.exec(QStringLiteral("DROP PROCEDURE ST_NAO_FISCAL"));
    TfrmSangria sangria(f.ambiente, nullptr, f.db);
    sangria.show();
    sangria.ed_valor()->setValue(10);
    EXPECT_THROW(sangria.bt_okClick(), corvane::db::DatabaseError);
    EXPECT_TRUE(sangria.isVisible());
    EXPECT_TRUE(f.recibos.isEmpty());
}

TEST(CaixaOperacoes, TeclasDasJanelas)
{
    FixtureCaixa f;
    int menusFiscais = 0;
    // The factory counts each time the fiscal menu is requested and returns a plain dialog, so F8
    // can be checked without the real menu.
    ui::Janelas::registrar(QStringLiteral("TfrmMenu_Fiscal"), [&](QWidget *dono) -> QDialog * {
        ++menusFiscais;
        return new QDialog(dono);
    });
    TfrmSuprimento suprimento(f.ambiente, nullptr, f.db);
    suprimento.show();
    tecla(&suprimento, Qt::Key_F8);
    EXPECT_EQ(menusFiscais, 1);
    tecla(&suprimento, Qt::Key_Escape);
    // Escape closes the supply window.
    EXPECT_FALSE(suprimento.isVisible());

    // The withdrawal closes only through its buttons.
    TfrmSangria sangria(f.ambiente, nullptr, f.db);
    sangria.show();
    tecla(&sangria, Qt::Key_Escape);
    // In the withdrawal window Escape is ignored, and only the cancel button closes it, still
    // writing nothing.
    EXPECT_TRUE(sangria.isVisible());
    sangria.bt_cancelar()->click();
    EXPECT_FALSE(sangria.isVisible());
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), 0);
    // The registration is global and its lambda captures a local counter by reference. Removing it
    // keeps later tests from calling into a destroyed variable.
    ui::Janelas::remover(QStringLiteral("TfrmMenu_Fiscal"));
}

// From the keyboard: value, Enter, description, Enter confirms with the first form chosen;
// the two buttons answer to different Alt keys.
TEST(CaixaOperacoes, EnterConfirmaComAPrimeiraFormaEscolhida)
{
    FixtureCaixa f;
    TfrmSuprimento suprimento(f.ambiente, nullptr, f.db);
    suprimento.setFormas(FixtureCaixa::formas());
    suprimento.show();
    // Showing the window selects the first form by itself, which is why the keyboard path can
    // confirm without touching the list.
    EXPECT_EQ(suprimento.list_Forma()->selectedItems().size(), 1);
    suprimento.ed_valor()->setValue(30);
    tecla(suprimento.ed_valor(), Qt::Key_Return);
    suprimento.edt_retirada()->setText(QStringLiteral("troco"));
    // Return in the description field confirms, so the window closes and the row records the
    // preselected DINHEIRO.
    tecla(suprimento.edt_retirada(), Qt::Key_Return);
    EXPECT_FALSE(suprimento.isVisible());
    EXPECT_EQ(f.valor(QStringLiteral("SELECT FORMA FROM CUPOM_FORMA")).toString(), QStringLiteral("DINHEIRO"));

    TfrmSangria sangria(f.ambiente, nullptr, f.db);
    sangria.show();
    sangria.ed_valor()->setValue(20);
    tecla(sangria.ed_valor(), Qt::Key_Return);
    // The keypad's Enter confirms just as Return does.
    tecla(sangria.edt_retirada(), Qt::Key_Enter);
    EXPECT_FALSE(sangria.isVisible());
    // Two records, one per window, two receipts and no message: both keyboard confirms succeeded.
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), 2);
    EXPECT_EQ(f.recibos.size(), 2);
    EXPECT_TRUE(f.mensagens().isEmpty());

    for (QDialog *janela : {static_cast<QDialog *>(&suprimento), static_cast<QDialog *>(&sangria)}) {
        const auto botoes = janela->findChildren<QPushButton *>();
        QSet<QKeySequence> atalhos;
        for (const QPushButton *b : botoes)
            atalhos.insert(QKeySequence::mnemonic(b->text()));
        // A set keeps one entry per distinct mnemonic, so equal sizes mean no two buttons in a
        // window share an Alt key.
        EXPECT_EQ(atalhos.size(), botoes.size());
    }
}

// A receipt that could not print (no default printer) is told to the operator; the operation
// stays recorded and the window closes.
TEST(CaixaOperacoes, ReciboNaoImpressoAvisaOOperador)
{
    FixtureCaixa f;
    f.vendaEmDinheiro(1000);
    // Setting falhaRecibo makes the receipt step fail with this text, after the record and the
    // slip are already done.
    f.falhaRecibo = QStringLiteral("nenhuma impressora padrão instalada.");
    TfrmSangria sangria(f.ambiente, nullptr, f.db);
    sangria.show();
    sangria.ed_valor()->setValue(20);
    sangria.bt_ok()->click();
    EXPECT_FALSE(sangria.isVisible());

    TfrmSuprimento suprimento(f.ambiente, nullptr, f.db);
    suprimento.setFormas(FixtureCaixa::formas());
    suprimento.show();
    suprimento.ed_valor()->setValue(30);
    suprimento.bt_ok()->click();
    EXPECT_FALSE(suprimento.isVisible());

    EXPECT_EQ(f.mensagens(),
              (QStringList{QStringLiteral("A sangria foi registrada e o comprovante saiu na impressora de cupom, mas "
                                          "o recibo não foi impresso: nenhuma impressora padrão instalada."),
                           QStringLiteral("O suprimento foi registrado e o comprovante saiu na impressora de cupom, "
                                          "mas o recibo não foi impresso: nenhuma impressora padrão instalada.")}));
    // A receipt failure is shown as a warning, not an error, and both operations remain in
    // NAO_FISCAL.
    EXPECT_EQ(f.dialogos.calls().first().icon, ui::MessageIcon::Warning);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), 2);
}

TEST(CaixaOperacoes, ReciboDesenhadoDaSangria)
{
    // The amount has a third decimal so the check can show how it is cut to two: 1234567.891
    // prints as 1.234.567,89.
    const DadosRecibo dados{QDateTime(QDate(2024, 5, 17), QTime(9, 5, 7)), 1, QStringLiteral("JOAO CAIXA"),
                            QStringLiteral("deposito"), 1234567.891};
    const QStringList linhas = ReciboSangria(dados);
    // The 16 spaces set the seven-letter title near the middle of the 40-column rule (40 − 7 = 33,
    // and half of that is 16 with one left over).
    const QStringList esperado = {QString(40, QLatin1Char('-')),
                                  QString(16, QLatin1Char(' ')) + QStringLiteral("SANGRIA"),
                                  QString(40, QLatin1Char('-')),
                                  QStringLiteral("DATA: 17/05/2024"),
                                  QStringLiteral("HORA: 09:05:07"),
                                  QStringLiteral("Caixa: 1"),
                                  QStringLiteral("Valor: R$ 1.234.567,89"),
                                  QStringLiteral("Retirada deposito"),
                                  QStringLiteral("Operador : JOAO CAIXA"),
                                  QString(),
                                  QString(),
                                  QStringLiteral("________________________________"),
                                  QStringLiteral("Ass: Supervisor(a)"),
                                  QString(),
                                  QString(),
                                  QStringLiteral("________________________________"),
                                  QStringLiteral("Ass: Operador(a)")};
    EXPECT_EQ(linhas, esperado);
}

// What the operator types is read strictly: an amount beyond the largest is never clamped to
// it, an exponent never read from its digits, and each refusal says why; nothing is recorded.
TEST(CaixaOperacoes, ValoresDigitadosRecusadosComSuaMensagem)
{
    const char *const Invalido = "Valor inválido! Digite somente o valor, por exemplo 12,50.";
    const char *const Acima = "Valor acima do permitido! O maior valor aceito é R$ 999.999.999,99.";
    const struct
    {
        const char *texto;
        const char *mensagem;
    } casos[] = {
        {"99999999999999", Acima}, {"1000000000,00", Acima}, {"1e300", Invalido}, {"12abc", Invalido},
        {"", Invalido},            {"1,2,3", Invalido},      {"nan", Invalido},   {"0,00", ValorZero},
        {"-5", ValorZero},         {"0,001", ValorZero},     {"0,005", ValorZero},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        FixtureCaixa f;
        TfrmSuprimento suprimento(f.ambiente, nullptr, f.db);
        suprimento.setFormas(FixtureCaixa::formas());
        suprimento.list_Forma()->setCurrentRow(0);
        // setText puts the whole string in at once. The next test types it key by key to check
        // that path separately.
        suprimento.ed_valor()->setText(QString::fromUtf8(c.texto));
        suprimento.show();
        suprimento.bt_ok()->click();
        TfrmSangria sangria(f.ambiente, nullptr, f.db);
        sangria.ed_valor()->setText(QString::fromUtf8(c.texto));
        sangria.show();
        sangria.bt_ok()->click();
        // Each window gives the same message, one per window, in click order.
        EXPECT_EQ(f.mensagens(), (QStringList{QString::fromUtf8(c.mensagem), QString::fromUtf8(c.mensagem)}));
        EXPECT_TRUE(suprimento.isVisible() && sangria.isVisible());
        // The text stays for the operator to mend.
        EXPECT_EQ(sangria.ed_valor()->text(), QString::fromUtf8(c.texto));
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), 0);
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA")), 0);
        EXPECT_TRUE(f.bytesImpressora().isEmpty());
    }
    // A keypad's point and the thousands dots are amounts.
    for (const auto &[texto, valor] : {std::pair{"1.234,56", 1234.56}, std::pair{"12.5", 12.5}}) {
        FixtureCaixa f;
        TfrmSuprimento suprimento(f.ambiente, nullptr, f.db);
        suprimento.setFormas(FixtureCaixa::formas());
        suprimento.list_Forma()->setCurrentRow(0);
        suprimento.ed_valor()->setText(QString::fromUtf8(texto));
        suprimento.show();
        suprimento.bt_ok()->click();
        EXPECT_DOUBLE_EQ(f.valor(QStringLiteral("SELECT VALOR FROM NAO_FISCAL")).toDouble(), valor) << texto;
    }
}

// Typed key by key, a text with letters is the text typed: refused whole with the message of a
// non-amount and left to mend, never an amount made of its digits ("1e300" is no 1.300,00,
// "12abc" no 12,00, "1,5e3" no 1,53); once mended, the amount typed is recorded.
TEST(CaixaOperacoes, LetrasDigitadasNoValorRecusamOValorInteiro)
{
    const char *const Invalido = "Valor inválido! Digite somente o valor, por exemplo 12,50.";
    for (const char *texto : {"1e300", "12abc", "1,5e3"}) {
        SCOPED_TRACE(texto);
        FixtureCaixa f;
        TfrmSuprimento suprimento(f.ambiente, nullptr, f.db);
        suprimento.setFormas(FixtureCaixa::formas());
        suprimento.list_Forma()->setCurrentRow(0);
        suprimento.show();
        suprimento.ed_valor()->setFocus();
        // digita sends one key event per character, so the field's own key handling runs. That
        // handling must keep letters in the text instead of dropping them.
        digita(suprimento.ed_valor(), QString::fromUtf8(texto));
        suprimento.bt_ok()->click();
        TfrmSangria sangria(f.ambiente, nullptr, f.db);
        sangria.show();
        sangria.ed_valor()->setFocus();
        digita(sangria.ed_valor(), QString::fromUtf8(texto));
        sangria.bt_ok()->click();
        EXPECT_EQ(f.mensagens(), (QStringList{QString::fromUtf8(Invalido), QString::fromUtf8(Invalido)}));
        EXPECT_EQ(suprimento.ed_valor()->text(), QString::fromUtf8(texto));
        EXPECT_EQ(sangria.ed_valor()->text(), QString::fromUtf8(texto));
        EXPECT_TRUE(suprimento.isVisible() && sangria.isVisible());
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), 0);
        EXPECT_TRUE(f.bytesImpressora().isEmpty());

        // Mended: the amount as typed now.
        suprimento.ed_valor()->selectAll();
        digita(suprimento.ed_valor(), QStringLiteral("12,50"));
        suprimento.bt_ok()->click();
        // Only the supply is mended, so the single NAO_FISCAL row is the supply's, at 12.5.
        EXPECT_DOUBLE_EQ(f.valor(QStringLiteral("SELECT VALOR FROM NAO_FISCAL")).toDouble(), 12.5);
    }
}

// A withdrawal above the cash of the till's day is told before anything is recorded; the
// operator may still confirm it.
TEST(Sangria, AcimaDoDinheiroEmCaixaPerguntaAntes)
{
    FixtureCaixa f;
    {
        TfrmSuprimento suprimento(f.ambiente, nullptr, f.db);
        suprimento.setFormas(FixtureCaixa::formas());
        suprimento.list_Forma()->setCurrentRow(0);
        suprimento.ed_valor()->setText(QStringLiteral("100,00"));
        suprimento.show();
        // The inner block destroys the supply window before the withdrawals. The fixture's drawer
        // then holds 100,00 from this supply alone.
        suprimento.bt_ok()->click();
    }
    ASSERT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), 1);
    // Clearing the captured dialogs lets the check below prove that a withdrawal within the drawer
    // asks nothing.
    f.dialogos.clear();
    {
        // Within the drawer: no question.
        TfrmSangria sangria(f.ambiente, nullptr, f.db);
        sangria.ed_valor()->setText(QStringLiteral("40"));
        sangria.show();
        // Withdrawing 40 from 100 leaves 60,00 in cash, the amount quoted in the question below.
        sangria.bt_ok()->click();
        EXPECT_TRUE(f.dialogos.calls().isEmpty());
        EXPECT_FALSE(sangria.isVisible());
    }
    const QString pergunta = QStringLiteral("A retirada de R$ 60,01 é maior que o dinheiro em caixa (R$ 60,00).\r"
                                            "Deseja registrar a retirada assim mesmo?");
    // "No" must come first: it leaves the drawer at 60,00, so the "Yes" pass asks the same
    // question. In the other order the drawer would already be short and the text would differ.
    for (const ui::MessageAnswer resposta : {ui::MessageAnswer::No, ui::MessageAnswer::Yes}) {
        f.dialogos.clear();
        f.dialogos.queueAnswer(resposta);
        TfrmSangria sangria(f.ambiente, nullptr, f.db);
        sangria.ed_valor()->setText(QStringLiteral("60,01"));
        sangria.show();
        sangria.bt_ok()->click();
        ASSERT_FALSE(f.dialogos.calls().isEmpty());
        EXPECT_EQ(f.dialogos.calls().first().text, pergunta);
        EXPECT_EQ(f.dialogos.calls().first().buttons, ui::MessageButtons::YesNo);
        // "No" keeps the window open and records nothing new (only the earlier 40). "Yes" records
        // the 60,01, making two withdrawals.
        EXPECT_EQ(sangria.isVisible(), resposta == ui::MessageAnswer::No);
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL WHERE DESCRICAO = 'SANGRIA'")),
                  resposta == ui::MessageAnswer::No ? 1 : 2);
    }
}
