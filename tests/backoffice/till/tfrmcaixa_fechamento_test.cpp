// The closing window on the seeded day: the reading and the closing on the receipt printer
// (golden text), the closing's writes, the supervisor's refusal, a print failure that leaves
// the till open, the operator closing, and another period that can only be read.
#include "dia_de_vendas.h"

#include "app/email.h"
#include "platform/ui/janelas.h"
#include "backoffice/till/tfrmcaixa_fechamento.h"
#include "report/reporterror.h"
#include "support/servidor_smtp.h"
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
using corvane::backoffice::teste::FixtureCaixa;

namespace {

const QDateTime Abertura(QDate(2024, 5, 17), QTime(8, 0));

struct FixtureFechamento : FixtureCaixa
{
    int desligamentos = 0;

    FixtureFechamento()
    {
        backoffice::teste::semeia(*this);
        exec(QStringLiteral("UPDATE PARAMETROS SET TIPO_Z = 1, QTD_VIAS_FECHAMENTO = 2 WHERE COD_CAIXA = 1"));
        exec(QStringLiteral("INSERT INTO EMITENTE (CODIGO, COD_EMP, CNPJ) VALUES (1, 1, '12.345.678/0001-95')"));
        exec(QStringLiteral("UPDATE CONFIG SET CAIXA_SITUACAO = 'ABERTO' WHERE PARNOM IS NULL"));
        test::AmbienteTeste &g = ambiente;
        g.DataAbertura = Abertura;
        g.DataUsuario = Abertura.addSecs(3600);
        g.CaixaAberto = true;
        QDir().mkpath(pasta.path() + QStringLiteral("/Report"));
        QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/report/FechamentoPDV.fr3"),
                    pasta.path() + QStringLiteral("/Report/FechamentoPDV.fr3"));
        QDir().mkpath(pasta.path() + QStringLiteral("/corvane_module/Comandos/sub"));
        QFile comando(pasta.path() + QStringLiteral("/corvane_module/Comandos/sub/8.txt"));
        comando.open(QIODevice::WriteOnly);
        TfrmCaixa_Fechamento::setDesligaComputador([this] { ++desligamentos; });
    }
    ~FixtureFechamento() { TfrmCaixa_Fechamento::setDesligaComputador({}); }

    std::unique_ptr<TfrmCaixa_Fechamento> janela(bool fecharCaixa, bool supervisor)
    {
        auto j = std::make_unique<TfrmCaixa_Fechamento>(ambiente, nullptr, db);
        j->bFecharCaixa = fecharCaixa;
        j->autorizaSupervisor = [supervisor] { return supervisor; };
        j->show();
        return j;
    }
};

// The prepared report's lines, as the receipt printer lays them out.
QString texto(const report::PreparedReport &r)
{
    QStringList linhas;
    for (const report::PreparedPage &p : r.pages)
        for (const report::PreparedLine &l : p.lines)
            linhas << (l.kind == report::PreparedLine::Kind::Rule ? QString(r.columns, l.ruleChar)
                                                                  : (l.bold ? QStringLiteral("*") : QStringLiteral(" ")) + l.text);
    return linhas.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The golden text; CORVANE_ATUALIZAR_GOLDEN set rewrites it from `atual`.
QString golden(const QString &nome, const QString &atual)
{
    QFile f(QStringLiteral(CORVANE_SOURCE_DIR "/tests/backoffice/till/golden/") + nome);
    if (qEnvironmentVariableIsSet("CORVANE_ATUALIZAR_GOLDEN") && f.open(QIODevice::WriteOnly))
        f.write(atual.toUtf8());
    f.close();
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The program's log file.
QString logDe(const FixtureFechamento &f)
{
    QFile log(f.pasta.path() + QStringLiteral("/logPDV.txt"));
    return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString(); // Windows-1252
}

int contaCortes(const QByteArray &bytes)
{
    return int(bytes.count(QByteArray("\x1d\x56", 2)));
}

} // namespace

TEST(CaixaFechamento, LeituraXImprimeUmaViaENaoGravaNada)
{
    FixtureFechamento f;
    auto j = f.janela(true, true);
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Caixa - Fechamento"));
    EXPECT_EQ(j->lb_titulo()->text(), QStringLiteral("Fechamento do CAIXA"));
    EXPECT_EQ(j->bt_finalizar()->text(), QStringLiteral("F2 Fechar Caixa"));
    EXPECT_FALSE(j->ed_operador()->isVisible());
    ASSERT_EQ(j->grid_fechamento()->rowCount(), j->fechamento()->resumo().size());
    EXPECT_EQ(j->grid_fechamento()->item(3, 0)->text(), QStringLiteral("DINHEIRO (+)"));
    EXPECT_EQ(j->grid_outros()->rowCount(), 3);
    EXPECT_EQ(j->grid_formas()->item(2, 2)->text(), QStringLiteral("105,00"));

    const QString leitura = texto(j->fechamento()->prepara(false));
    EXPECT_EQ(leitura, golden(QStringLiteral("leitura_x.txt"), leitura));
    j->bt_leitura()->click();
    const QByteArray bytes = f.bytesImpressora();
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
    f.respondeKDialog(true);   // "Procedimento concluído com sucesso!"
    f.respondeKDialog(false);  // "Deseja desligar o computador?"
    corvane::test::tecla(j.get(), Qt::Key_F2);

    EXPECT_TRUE(j->finalizado());
    EXPECT_FALSE(f.ambiente.CaixaAberto);
    EXPECT_EQ(f.kdialogs, (QStringList{QStringLiteral("Procedimento concluído com sucesso!"),
                                       QStringLiteral("Deseja desligar o computador?")}));
    EXPECT_EQ(f.desligamentos, 0);
    const QByteArray bytes = f.bytesImpressora();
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
    EXPECT_EQ(registros[0].value(0).toString(), j->fechamento()->registro());
    EXPECT_TRUE(registros[0].value(0).toString().contains(QStringLiteral("\"cnpj\":\"12345678000195\"")));
    EXPECT_FALSE(QFile::exists(f.pasta.path() + QStringLiteral("/corvane_module/Comandos/sub/8.txt")));
    EXPECT_TRUE(QDir(f.pasta.path() + QStringLiteral("/corvane_module/Comandos/sub")).exists());
}

TEST(CaixaFechamento, SemSupervisorOuSemImpressaoOCaixaContinuaAberto)
{
    {
        FixtureFechamento f;
        auto j = f.janela(true, false);
        j->bt_finalizar()->click();
        EXPECT_FALSE(j->finalizado());
        EXPECT_TRUE(f.bytesImpressora().isEmpty());
    }
    FixtureFechamento f;
    auto j = f.janela(true, true);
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
    j->bt_outroPeriodo()->click();
    EXPECT_FALSE(j->bt_finalizar()->isVisible());
    EXPECT_TRUE(j->box_periodo()->isVisible());
    j->ed_de()->setDate(QDate(2024, 5, 16));
    j->ed_ate()->setDate(QDate(2024, 5, 16));
    j->Filtrar();
    // Only the day before's sale.
    EXPECT_EQ(j->grid_fechamento()->item(1, 0)->text(), QStringLiteral("DINHEIRO (+)"));
    EXPECT_EQ(j->grid_fechamento()->item(1, 1)->text(), QStringLiteral("(1) 999,00"));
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
    j->enviaEmail = [&](const QString &titulo, const QString &corpo, const QString &anexo) {
        QFile pdf(anexo);
        pdf.open(QIODevice::ReadOnly);
        enviados << titulo + QLatin1Char('|') + corpo + QLatin1Char('|') + QFileInfo(anexo).fileName() + QLatin1Char('|')
                        + QString::fromLatin1(pdf.read(5));
        return falha;
    };
    j->bt_leitura()->click();
    EXPECT_TRUE(enviados.isEmpty());

    // A report that did not go never keeps the till open: the closing is recorded, the operator
    // is told why and offered another try (declined here), and the log says so.
    f.respondeKDialog(false); // send again?
    f.respondeKDialog(true);  // done
    f.respondeKDialog(false); // switch the computer off?
    j->bt_finalizar()->click();
    EXPECT_EQ(enviados, QStringList{QStringLiteral("Fechamento de Caixa||Attach.pdf|%PDF-")});
    EXPECT_TRUE(j->finalizado());
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM FECHAMENTOS")), 1);
    EXPECT_EQ(f.valor(QStringLiteral("SELECT CAIXA_SITUACAO FROM CONFIG WHERE PARNOM IS NULL")).toString().trimmed(),
              QStringLiteral("FECHADO"));
    ASSERT_GE(f.kdialogs.size(), 1);
    EXPECT_TRUE(f.kdialogs[0].contains(falha)) << f.kdialogs[0].toStdString();
    EXPECT_TRUE(f.kdialogs[0].contains(QStringLiteral("Deseja tentar enviar novamente?")));
    EXPECT_TRUE(logDe(f).contains(QStringLiteral("Fechamento gravado sem o envio do e-mail: ") + falha));
    EXPECT_TRUE(QFile::exists(f.pasta.path() + QStringLiteral("/Attach.pdf")));
}

// Against the local SMTP server, through the program's own mail call and CFG/cfg.ini: a refused
// password is told after the closing is recorded, and the operator's second try (with the account
// mended meanwhile) delivers the report.
TEST(CaixaFechamento, EmailRecusadoETentadoDeNovoPeloOperadorChega)
{
    test::ServidorSmtp servidor;
    ASSERT_GT(servidor.porta(), 0);
    FixtureFechamento f;
    f.ambiente.EnviaEmailFechamento = true;
    f.ambiente.EmailDestinatario = QStringLiteral("gerente@loja.com.br");
    const auto configura = [&](const char *senha) {
        QDir().mkpath(f.pasta.path() + QStringLiteral("/CFG"));
        QFile cfg(f.pasta.path() + QStringLiteral("/CFG/cfg.ini"));
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
        cfg.write(QStringLiteral("[Email]\nHost=127.0.0.1\nPorta=%1\nUsuario=%2\nSenha=%3\nCABundle=%4\n")
                      .arg(servidor.porta())
                      .arg(QLatin1String(test::ServidorSmtp::Usuario), QLatin1String(senha), servidor.certificado())
                      .toUtf8());
    };
    configura("errada");
    auto j = f.janela(true, true);
    // The program's own mail call; the account is mended after the first try.
    const EnvioEmail doPrograma = [&f](const QString &titulo, const QString &corpo, const QString &anexo) {
        return app::EnviarFEmail(app::ContaEmail::configurada(), f.ambiente.EmailDestinatario, titulo, corpo, anexo);
    };
    int tentativas = 0;
    j->enviaEmail = [&](const QString &titulo, const QString &corpo, const QString &anexo) {
        const QString r = doPrograma(titulo, corpo, anexo);
        if (++tentativas == 1)
            configura(test::ServidorSmtp::Senha);
        return r;
    };
    f.respondeKDialog(true);  // send again
    f.respondeKDialog(true);  // done
    f.respondeKDialog(false); // switch the computer off?
    j->bt_finalizar()->click();
    EXPECT_TRUE(j->finalizado());
    EXPECT_EQ(tentativas, 2);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM FECHAMENTOS")), 1);
    ASSERT_GE(f.kdialogs.size(), 2);
    EXPECT_TRUE(f.kdialogs[0].contains(QStringLiteral("usuário ou senha recusados"))) << f.kdialogs[0].toStdString();
    EXPECT_EQ(f.kdialogs[1], QStringLiteral("Procedimento concluído com sucesso!"));
    const QStringList recebidas = servidor.recebidas();
    ASSERT_EQ(recebidas.size(), 1);
    EXPECT_TRUE(recebidas[0].contains(QStringLiteral("Subject: Corvane - Fechamento de Caixa")));
    EXPECT_TRUE(recebidas[0].contains(QStringLiteral("filename=\"Attach.pdf\"")));
    const QString log = logDe(f);
    EXPECT_TRUE(log.contains(QStringLiteral("Fechamento gravado sem o envio do e-mail")));
    EXPECT_TRUE(log.contains(QStringLiteral("Fechamento: relatório enviado por e-mail.")));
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
    EXPECT_EQ(f.mensagens(), (QStringList{QString(), QString()}));

    corvane::test::tecla(j.get(), Qt::Key_F8);
    j->findChild<QAction *>(QStringLiteral("mn_menu_fiscal"))->trigger();
    EXPECT_EQ(menusFiscais, 2);
    ui::Janelas::remover(QStringLiteral("TfrmMenu_Fiscal"));

    // Another period hides the finalise button: the menu's F2 does nothing then.
    j->bt_finalizar()->hide();
    j->findChild<QAction *>(QStringLiteral("mn_fechamento"))->trigger();
    EXPECT_FALSE(j->finalizado());
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM FECHAMENTOS")), 0);
}
