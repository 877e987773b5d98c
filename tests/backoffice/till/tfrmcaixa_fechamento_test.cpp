// The closing window on the seeded day: the reading and the closing on the receipt printer
// (golden text), the closing's writes, the supervisor's refusal, a print failure that leaves
// the till open, the operator closing, and another period that can only be read.
#include "fixture_fechamento.h"

#include "platform/ui/janelas.h"
#include "backoffice/till/tfrmcaixa_fechamento.h"
#include "report/reporterror.h"
#include "support/teclas.h"

#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::backoffice::till;
using corvane::backoffice::teste::Abertura;
using corvane::backoffice::teste::FixtureCaixa;
using corvane::backoffice::teste::FixtureFechamento;
using corvane::backoffice::teste::logDe;

namespace {

// The prepared report's lines, as the receipt printer lays them out.
QString texto(const report::PreparedReport &r)
{
    QStringList linhas;
    for (const report::PreparedPage &p : r.pages)
        for (const report::PreparedLine &l : p.lines)
            linhas << (l.kind == report::PreparedLine::Kind::Rule ? QString(r.columns, l.ruleChar)
                                                                  : (l.bold ? QStringLiteral("*") : QStringLiteral(" ")) + l.text);
    // A trailing newline is added so the text matches a golden file that ends with one.
    return linhas.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The golden text; CORVANE_ATUALIZAR_GOLDEN set rewrites it from `atual`.
QString golden(const QString &nome, const QString &atual)
{
    QFile f(QStringLiteral(CORVANE_SOURCE_DIR "/tests/backoffice/till/golden/") + nome);
    // When the variable is set, the current text is written over the golden file first. The read
    // that follows then returns it, and the comparison passes.
    if (qEnvironmentVariableIsSet("CORVANE_ATUALIZAR_GOLDEN") && f.open(QIODevice::WriteOnly))
        f.write(atual.toUtf8());
    // The file is closed before it is reopened read-only. If the golden file does not exist, the
    // function returns an empty string and the comparison fails.
    f.close();
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

int contaCortes(const QByteArray &bytes)
{
    // Counts each occurrence of this two-byte sequence. The tests take one occurrence as one copy
    // printed on the receipt printer.
    return int(bytes.count(QByteArray("\x1d\x56", 2)));
}

} // namespace

TEST(CaixaFechamento, LeituraXImprimeUmaViaENaoGravaNada)
{
    FixtureFechamento f;
    // With true as the first flag the window closes the till (titles "CAIXA"), and with false it
    // closes the operator, as the titles checked in these tests show.
    auto j = f.janela(true, true);
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Caixa - Fechamento"));
    EXPECT_EQ(j->lb_titulo()->text(), QStringLiteral("Fechamento do CAIXA"));
    EXPECT_EQ(j->bt_finalizar()->text(), QStringLiteral("F2 Fechar Caixa"));
    EXPECT_FALSE(j->ed_operador()->isVisible());
    // The main grid holds one row per summary entry of the closing being shown.
    ASSERT_EQ(j->grid_fechamento()->rowCount(), j->fechamento()->resumo().size());
    EXPECT_EQ(j->grid_fechamento()->item(3, 0)->text(), QStringLiteral("DINHEIRO (+)"));
    EXPECT_EQ(j->grid_outros()->rowCount(), 3);
    EXPECT_EQ(j->grid_formas()->item(2, 2)->text(), QStringLiteral("105,00"));

    // prepara(false) produces the reading, not the closing. Its text is compared in full with
    // leitura_x.txt before the button prints it.
    const QString leitura = texto(j->fechamento()->prepara(false));
    EXPECT_EQ(leitura, golden(QStringLiteral("leitura_x.txt"), leitura));
    j->bt_leitura()->click();
    const QByteArray bytes = f.bytesImpressora();
    // The reading prints a single copy, writes no FECHAMENTOS row and leaves the till's CONFIG row
    // (the one with NULL PARNOM) ABERTO.
    EXPECT_EQ(contaCortes(bytes), 1);
    EXPECT_TRUE(bytes.contains("Leitura X de Caixa"));
    EXPECT_TRUE(bytes.contains("TOTAL EM DINHEIRO"));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM FECHAMENTOS")), 0);
    EXPECT_EQ(f.valor(QStringLiteral("SELECT CAIXA_SITUACAO FROM CONFIG WHERE PARNOM IS NULL")).toString(),
              QStringLiteral("ABERTO"));
}

TEST(CaixaFechamento, FechaOCaixaGravaORegistroEImprimeAsVias)
{
    FixtureFechamento f;
    auto j = f.janela(true, true);
    // Answers are consumed in the order the dialogs appear, so this order must match the success
    // notice followed by the shutdown question.
    f.respondeKDialog(true);   // "Procedimento concluído com sucesso!"
    f.respondeKDialog(false);  // "Deseja desligar o computador?"
    corvane::test::tecla(j.get(), Qt::Key_F2);

    EXPECT_TRUE(j->finalizado());
    EXPECT_FALSE(f.ambiente.CaixaAberto);
    EXPECT_EQ(f.kdialogs, (QStringList{QStringLiteral("Procedimento concluído com sucesso!"),
                                       QStringLiteral("Deseja desligar o computador?")}));
    // Declining the shutdown question means no shutdown is requested.
    EXPECT_EQ(f.desligamentos, 0);
    const QByteArray bytes = f.bytesImpressora();
    // The closing prints two copies, against the reading's one.
    EXPECT_EQ(contaCortes(bytes), 2);
    EXPECT_TRUE(bytes.contains("Fechamento de Caixa"));
    const QList<QSqlRecord> config =
        f.linhas(QStringLiteral("SELECT CAIXA_SITUACAO, FECHAMENTO FROM CONFIG WHERE PARNOM IS NULL"));
    ASSERT_EQ(config.size(), 1);
    EXPECT_EQ(config[0].value(0).toString(), QStringLiteral("FECHADO"));
    EXPECT_FALSE(config[0].value(1).isNull());
    // The name/value row is left alone.
    EXPECT_TRUE(f.valor(QStringLiteral("SELECT CAIXA_SITUACAO FROM CONFIG WHERE PARNOM IS NOT NULL")).isNull());
    const QList<QSqlRecord> registros = f.linhas(QStringLiteral("SELECT JSON, EX FROM FECHAMENTOS"));
    ASSERT_EQ(registros.size(), 1);
    // The stored JSON is exactly what the closing object reports as its record, including the
    // company's CNPJ.
    EXPECT_EQ(registros[0].value(0).toString(), j->fechamento()->registro());
    EXPECT_TRUE(registros[0].value(0).toString().contains(QStringLiteral("\"cnpj\":\"12345678000195\"")));
    // The closing leaves the "sub" folder in place but creates no 8.txt in it.
    EXPECT_FALSE(QFile::exists(f.pasta.path() + QStringLiteral("/corvane_module/Comandos/sub/8.txt")));
    EXPECT_TRUE(QDir(f.pasta.path() + QStringLiteral("/corvane_module/Comandos/sub")).exists());
}

TEST(CaixaFechamento, SemSupervisorOuSemImpressaoOCaixaContinuaAberto)
{
    {
        // With the second flag false the finish button gives up before printing, so the till is
        // not closed. The block ends this fixture before the next is built.
        FixtureFechamento f;
        auto j = f.janela(true, false);
        j->bt_finalizar()->click();
        EXPECT_FALSE(j->finalizado());
        EXPECT_TRUE(f.bytesImpressora().isEmpty());
    }
    FixtureFechamento f;
    auto j = f.janela(true, true);
    // Removing the report template makes printing fail. The till then stays open, with one message
    // explaining why and no FECHAMENTOS row written.
    QFile::remove(f.pasta.path() + QStringLiteral("/Report/FechamentoPDV.fr3"));
    j->bt_finalizar()->click();
    EXPECT_FALSE(j->finalizado());
    EXPECT_TRUE(f.ambiente.CaixaAberto);
    ASSERT_EQ(f.mensagens().size(), 1);
    EXPECT_TRUE(f.mensagens()[0].startsWith(QStringLiteral("O caixa continua aberto: ")));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM FECHAMENTOS")), 0);
    EXPECT_EQ(f.valor(QStringLiteral("SELECT CAIXA_SITUACAO FROM CONFIG WHERE PARNOM IS NULL")).toString(),
              QStringLiteral("ABERTO"));
}

TEST(CaixaFechamento, FechamentoDoOperadorSoMoveOSeuPeriodo)
{
    FixtureFechamento f;
    f.ambiente.CodUsuario = 4;
    f.ambiente.NomeUsuario = QStringLiteral("MARIA");
    // User 4 closes as operator. The grid's second row then shows CREDIARIO instead of the till's
    // layout.
    auto j = f.janela(false, true);
    EXPECT_EQ(j->lb_titulo()->text(), QStringLiteral("Fechamento do OPERADOR"));
    EXPECT_EQ(j->bt_finalizar()->text(), QStringLiteral("F2 Fechar Operador"));
    EXPECT_TRUE(j->ed_operador()->isVisible());
    EXPECT_EQ(j->grid_fechamento()->item(1, 0)->text(), QStringLiteral("CREDIARIO"));
    f.respondeKDialog(true);
    j->bt_finalizar()->click();
    EXPECT_TRUE(j->finalizado());
    EXPECT_EQ(f.kdialogs, QStringList{QStringLiteral("Procedimento concluído com sucesso!")});
    EXPECT_TRUE(f.bytesImpressora().contains("Fechamento de Operador"));
    // Only user 4's DATA_USUARIO is stamped, within the last minute. User 3 stays NULL, and the
    // till itself remains ABERTO without a FECHAMENTOS row.
    EXPECT_GT(f.valor(QStringLiteral("SELECT DATA_USUARIO FROM ADM WHERE CODIGO = 4")).toDateTime(),
              QDateTime::currentDateTime().addSecs(-60));
    EXPECT_TRUE(f.valor(QStringLiteral("SELECT DATA_USUARIO FROM ADM WHERE CODIGO = 3")).isNull());
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM FECHAMENTOS")), 0);
    EXPECT_EQ(f.valor(QStringLiteral("SELECT CAIXA_SITUACAO FROM CONFIG WHERE PARNOM IS NULL")).toString(),
              QStringLiteral("ABERTO"));
}

TEST(CaixaFechamento, OutroPeriodoSoLe)
{
    FixtureFechamento f;
    auto j = f.janela(true, true);
    // Choosing another period hides the finish button and shows the date range.
    j->bt_outroPeriodo()->click();
    EXPECT_FALSE(j->bt_finalizar()->isVisible());
    EXPECT_TRUE(j->box_periodo()->isVisible());
    j->ed_de()->setDate(QDate(2024, 5, 16));
    j->ed_ate()->setDate(QDate(2024, 5, 16));
    // Filtrar reloads the grids for the chosen dates, leaving only 16 May's single 999,00 cash
    // sale.
    j->Filtrar();
    // Only the day before's sale.
    EXPECT_EQ(j->grid_fechamento()->item(1, 0)->text(), QStringLiteral("DINHEIRO (+)"));
    EXPECT_EQ(j->grid_fechamento()->item(1, 1)->text(), QStringLiteral("(1) 999,00"));
    // Neither F2 nor a direct call to Finalizar closes anything while another period is shown.
    corvane::test::tecla(j.get(), Qt::Key_F2);
    j->Finalizar();
    EXPECT_FALSE(j->finalizado());
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM FECHAMENTOS")), 0);
}

TEST(CaixaFechamento, FechamentoEnviaOPdfPorEmailELeituraNao)
{
    FixtureFechamento f;
    f.ambiente.EnviaEmailFechamento = true;
    auto j = f.janela(true, true);
    QStringList enviados;
    QString falha = QStringLiteral("usuário ou senha recusados");
    // The email hook reads the attachment's first five bytes to check that it is a PDF. It returns
    // a non-empty failure text, which the window treats as a failed send.
    j->enviaEmail = [&](const QString &titulo, const QString &corpo, const QString &anexo) {
        QFile pdf(anexo);
        pdf.open(QIODevice::ReadOnly);
        enviados << titulo + QLatin1Char('|') + corpo + QLatin1Char('|') + QFileInfo(anexo).fileName() + QLatin1Char('|')
                        + QString::fromLatin1(pdf.read(5));
        return falha;
    };
    j->bt_leitura()->click();
    // The reading never sends email, even with EnviaEmailFechamento on.
    EXPECT_TRUE(enviados.isEmpty());

    // A report that did not go never keeps the till open: the closing is recorded, the operator
    // is told why and offered another try (declined here), and the log says so.
    f.respondeKDialog(false); // send again?
    f.respondeKDialog(true);  // done
    f.respondeKDialog(false); // switch the computer off?
    j->bt_finalizar()->click();
    // Sent once, with the title, an empty body and Attach.pdf as attachment.
    EXPECT_EQ(enviados, QStringList{QStringLiteral("Fechamento de Caixa||Attach.pdf|%PDF-")});
    EXPECT_TRUE(j->finalizado());
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM FECHAMENTOS")), 1);
    // The value is trimmed before comparison, so padding in the stored state does not affect the
    // check.
    EXPECT_EQ(f.valor(QStringLiteral("SELECT CAIXA_SITUACAO FROM CONFIG WHERE PARNOM IS NULL")).toString().trimmed(),
              QStringLiteral("FECHADO"));
    ASSERT_GE(f.kdialogs.size(), 1);
    // The first dialog is the retry question, and it quotes the failure text returned by the hook.
    EXPECT_TRUE(f.kdialogs[0].contains(falha)) << f.kdialogs[0].toStdString();
    EXPECT_TRUE(f.kdialogs[0].contains(QStringLiteral("Deseja tentar enviar novamente?")));
    EXPECT_TRUE(logDe(f).contains(QStringLiteral("Fechamento gravado sem o envio do e-mail: ") + falha));
    EXPECT_TRUE(QFile::exists(f.pasta.path() + QStringLiteral("/Attach.pdf")));
}

// The menu's fiscal printer entries ask the layer with model 0 (no fiscal printer: an empty
// answer in a plain box), F8 opens the fiscal menu, and the menu's F2 finalises only while the
// finalise button is shown.
TEST(CaixaFechamento, MenuDoECFPerguntaACamadaFiscalEF8AbreOMenuFiscal)
{
    FixtureFechamento f;
    int menusFiscais = 0;
    ui::Janelas::registrar(QStringLiteral("TfrmMenu_Fiscal"), [&](QWidget *dono) -> QDialog * {
        ++menusFiscais;
        return new QDialog(dono);
    });
    auto j = f.janela(true, true);
    auto *ecf = j->findChild<QMenu *>(QStringLiteral("mn_ecf"));
    ASSERT_NE(ecf, nullptr);
    EXPECT_EQ(ecf->title(), QStringLiteral("Informações do ECF"));
    QStringList entradas;
    for (QAction *a : ecf->actions())
        entradas << a->text();
    EXPECT_EQ(entradas, (QStringList{QStringLiteral("Venda Bruta "), QStringLiteral("Totalizador Geral")}));

    for (QAction *a : ecf->actions())
        a->trigger();
    // With no fiscal printer, each of the two entries shows an empty message, one per trigger.
    EXPECT_EQ(f.mensagens(), (QStringList{QString(), QString()}));

    corvane::test::tecla(j.get(), Qt::Key_F8);
    j->findChild<QAction *>(QStringLiteral("mn_menu_fiscal"))->trigger();
    // Two openings: one from F8 and one from triggering the menu action.
    EXPECT_EQ(menusFiscais, 2);
    // Unregistered here, while the captured counter is still alive.
    ui::Janelas::remover(QStringLiteral("TfrmMenu_Fiscal"));

    // Another period hides the finalise button: the menu's F2 does nothing then.
    j->bt_finalizar()->hide();
    // The menu's F2 entry checks the finish button's visibility, so with it hidden nothing is
    // finalised or written.
    j->findChild<QAction *>(QStringLiteral("mn_fechamento"))->trigger();
    EXPECT_FALSE(j->finalizado());
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM FECHAMENTOS")), 0);
}
