// The sale screen driven by key events (offscreen).
#include "app/ambienteprograma.h"
#include "sale/fixture_venda.h"
#include "programa_venda.h"

#include "app/tfrmmodulo.h"

#include "sale/ui/modelosvenda.h"
#include "sale/ui/tfrmvenda.h"
#include "support/teclas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QScreen>
#include <QSqlDatabase>
#include <QTableView>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane::sale;
using corvane::sale::teste::FixtureVenda;
using corvane::sale::teste::ProgramaTeste;

namespace {

struct Tela
{
    ProgramaTeste programa;
    FixtureVenda f{programa.paraFixtura(), programa.aoFim()};
    TfrmVenda tela{nullptr, programa.ambiente(), f.db};
    Tela()
    {
        tela.sessao().setEspera([this](int ms) { f.esperas << ms; });
        tela.sessao().setBalanca(nullptr);
        tela.show();
        QApplication::processEvents();
    }
};

} // namespace

TEST(TfrmVenda, TresCodigosDigitadosViramTresLinhas)
{
    Tela t;
    QLineEdit *barra = t.tela.ed_barra();
    for (const QString &codigo : {QStringLiteral("2"), QStringLiteral("7891000100103"), QStringLiteral("3*5")}) {
        digita(barra, codigo);
        tecla(barra, Qt::Key_Return);
        EXPECT_TRUE(barra->text().isEmpty()) << codigo.toStdString();
    }
    QAbstractItemModel *modelo = t.tela.grid()->model();
    ASSERT_EQ(modelo->rowCount(), 3);
    EXPECT_TRUE(modelo->index(0, ModeloGridVenda::Texto).data().toString().startsWith(
        QStringLiteral("0001 000002 FEIJAO CARIOCA")));
    EXPECT_EQ(modelo->index(2, ModeloGridVenda::Qtde).data().toDouble(), 3.0);
    EXPECT_EQ(modelo->index(2, ModeloGridVenda::Tipo).data().toInt(), 1);
    EXPECT_EQ(t.tela.lb_total()->text(), QStringLiteral("R$ 40,39"));
    EXPECT_EQ(t.tela.lb_item()->text(), QStringLiteral("003"));
    EXPECT_EQ(t.tela.lb_produto()->text(), QStringLiteral("AGUA D'AGUA MINERAL"));
    EXPECT_EQ(t.tela.grid()->currentIndex().row(), 2);
    EXPECT_EQ(t.tela.grid_topo()->model()->rowCount(), 5);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), 3);
}

// The grid's lines are drawn once and copied at every later paint: the copy is the same pixels
// as the line drawn afresh (on a pixmap, which the copies do not serve), the first time and from
// the kept pictures, and a line that changes (the selection leaving it for the new item, an
// item cancelled) is drawn anew, never from its old picture.
TEST(TfrmVenda, LinhasDaGradeCopiadasSaoAsDesenhadasDeNovo)
{
    Tela t;
    QWidget *vista = t.tela.grid()->viewport();
    const auto afresco = [vista] {
        QPixmap p(vista->size());
        vista->render(&p);
        return p.toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto copiada = [vista] {
        QImage i(vista->size(), QImage::Format_RGB32);
        vista->render(&i);
        return i;
    };
    QImage antes;
    const auto confere = [&](const char *caso) {
        const QImage esperada = afresco();
        EXPECT_NE(esperada, antes) << caso;
        EXPECT_EQ(copiada(), esperada) << caso;
        EXPECT_EQ(copiada(), esperada) << caso << " (kept pictures)";
        antes = esperada;
    };
    for (const QString &codigo : {QStringLiteral("2"), QStringLiteral("7891000100103"), QStringLiteral("3*5")}) {
        digita(t.tela.ed_barra(), codigo);
        tecla(t.tela.ed_barra(), Qt::Key_Return);
        confere(qPrintable(codigo));
    }
    ASSERT_EQ(t.tela.grid()->model()->rowCount(), 3);
    // The same texts with another selection: the lines that changed state are drawn anew.
    t.tela.grid()->selectRow(0);
    confere("first line selected");
}

TEST(TfrmVenda, CodigoRecusadoFicaNoCampoEmVermelho)
{
    Tela t;
    digita(t.tela.ed_barra(), QStringLiteral("ZZZZ"));
    tecla(t.tela.ed_barra(), Qt::Key_Return);
    EXPECT_EQ(t.tela.lb_produto()->text(), QStringLiteral("PRODUTO NÃO ENCONTRADO!"));
    EXPECT_TRUE(t.tela.lb_produto()->styleSheet().contains(QStringLiteral("#ff0000")));
    EXPECT_EQ(t.tela.ed_barra()->text(), QStringLiteral("ZZZZ"));
    // Keys other than digits, letters, "*", ",", ".", "-" and the blank are refused.
    tecla(t.tela.ed_barra(), Qt::Key_Slash, Qt::NoModifier, QStringLiteral("/"));
    tecla(t.tela.ed_barra(), Qt::Key_Percent, Qt::NoModifier, QStringLiteral("%"));
    EXPECT_EQ(t.tela.ed_barra()->text(), QStringLiteral("ZZZZ"));
}

// The sale's own message dialogs are shown by the screen it runs on: two printer changes pass
// the refused fiscal kind once, and the run's terminal (which the printing reads) has the kind
// the operator ended on.
TEST(TfrmVenda, AvisoDaVendaNoDialogoDaTela)
{
    Tela t;
    t.f.kdialogs.clear();
    t.tela.sessao().TrocaImpressao();
    EXPECT_EQ(corvane::app::globais().TipoImpressora, corvane::core::SemImpressora);
    t.tela.sessao().TrocaImpressao();
    EXPECT_EQ(t.f.kdialogs, QStringList{TextoImpressoraFiscalRecusada});
    EXPECT_EQ(corvane::app::globais().iImpressora, 1);
    EXPECT_EQ(corvane::app::globais().TipoImpressora, corvane::core::NaoFiscal);
}

TEST(TfrmVenda, TeclasDoMapaChegamAoPontoDeJanelasAntesDoCampo)
{
    Tela t;
    QList<Comando> chegaram;
    janelasVenda().registraComando(Comando::Comandas, [&](TfrmVenda &) { chegaram << Comando::Comandas; });
    janelasVenda().registraComando(Comando::FecharCupom, [&](TfrmVenda &) { chegaram << Comando::FecharCupom; });
    // Ctrl+C in the code field is the comandas command, not a copy.
    tecla(t.tela.ed_barra(), Qt::Key_C, Qt::ControlModifier);
    tecla(t.tela.ed_barra(), Qt::Key_F3);
    EXPECT_EQ(chegaram, (QList<Comando>{Comando::Comandas, Comando::FecharCupom}));

    // F8 with a coupon open is refused with its message.
    digita(t.tela.ed_barra(), QStringLiteral("2"));
    tecla(t.tela.ed_barra(), Qt::Key_Return);
    tecla(t.tela.ed_barra(), Qt::Key_F8);
    EXPECT_EQ(t.tela.lb_produto()->text(), QStringLiteral("DOCUMENTO SENDO EMITIDO!"));
}

TEST(TfrmVenda, FecharComCupomAbertoERecusado)
{
    Tela t;
    digita(t.tela.ed_barra(), QStringLiteral("2"));
    tecla(t.tela.ed_barra(), Qt::Key_Return);
    EXPECT_FALSE(t.tela.close());
    EXPECT_TRUE(t.tela.isVisible());
    EXPECT_EQ(t.tela.lb_produto()->text(), QStringLiteral("CUPOM ABERTO!"));
}

TEST(TfrmVenda, ModuloNaoEConsultadoNoMeioDeUmPasso)
{
    Tela t;
    int consultas = 0;
    janelasVenda().registraPasso(MomentoTela::TickModulo, [&](TfrmVenda &) { ++consultas; });
    // A refusal's wait runs inside the entry step: the module's tick then is skipped.
    t.f.exec(QStringLiteral("UPDATE PARAMETROS SET LIMITE_PRECO = 1 WHERE COD_CAIXA = 1"));
    t.tela.sessao().setEspera([&](int) { t.tela.tmrModuloTimer(); });
    digita(t.tela.ed_barra(), QStringLiteral("2"));
    tecla(t.tela.ed_barra(), Qt::Key_Return);
    EXPECT_EQ(consultas, 0);
    t.tela.tmrModuloTimer();
    EXPECT_EQ(consultas, 1);
}

TEST(TfrmVenda, ItemEmEdicaoSoSeConfirmaSemVoltarAoCampoDoCodigo)
{
    Tela t;
    corvane::app::Globais &g = corvane::app::globais();
    g.MudaQtde = true;
    g.MudaUnitario = true;
    g.MudaTotal = true;
    QLineEdit *barra = t.tela.ed_barra();
    digita(barra, QStringLiteral("2"));
    tecla(barra, Qt::Key_Return);
    EXPECT_FALSE(t.tela.ed_qtde()->isReadOnly());
    EXPECT_EQ(t.tela.ed_total_item()->text(), QStringLiteral("R$ 8,49"));
    // Back in the code field (Esc, a click): the item looked up can no longer be confirmed.
    QFocusEvent entra(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(barra, &entra);
    tecla(t.tela.ed_total_item(), Qt::Key_Return);
    EXPECT_EQ(t.tela.lb_produto()->text(), QStringLiteral("ERRO! CÓDIGO EM BRANCO!"));
    EXPECT_EQ(t.tela.grid()->model()->rowCount(), 0);
    // Looked up again and confirmed in the total edit, it goes in.
    tecla(barra, Qt::Key_Return);
    tecla(t.tela.ed_total_item(), Qt::Key_Return);
    EXPECT_EQ(t.tela.grid()->model()->rowCount(), 1);
    EXPECT_EQ(t.tela.lb_total()->text(), QStringLiteral("R$ 8,49"));
}

TEST(TfrmVenda, RotuloDeConexaoVazioNoTerminalDeComprovante)
{
    ProgramaTeste programa;
    FixtureVenda f{programa.paraFixtura(), programa.aoFim()};
    corvane::app::globais().ModoNFCe = 1;
    f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 0 WHERE COD_CAIXA = 1"));
    {
        TfrmVenda tela(nullptr, programa.ambiente(), f.db);
        tela.show();
        QApplication::processEvents();
        EXPECT_TRUE(tela.lbModo()->text().isEmpty());
    }
    // An NFC-e terminal whose status request gets no answer is offline, in red, with no message
    // box. The request is not made while the window is built, only once it is shown.
    f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1 WHERE COD_CAIXA = 1"));
    TfrmVenda tela(nullptr, programa.ambiente(), f.db);
    EXPECT_TRUE(tela.lbModo()->text().isEmpty());
    tela.show();
    QApplication::processEvents();
    EXPECT_EQ(tela.lbModo()->text(), QStringLiteral("SEFAZ OFFLINE"));
    EXPECT_TRUE(tela.lbModo()->styleSheet().contains(QStringLiteral("red")));
    EXPECT_TRUE(f.kdialogs.isEmpty());
}

// A terminal whose NFC-e parameters the data module refuses: the operator reads which value is
// wrong, and the screen says no note can be issued, instead of a silent line in the log.
TEST(TfrmVenda, ConfiguracaoNFCeRecusadaEDitaAoOperador)
{
    ProgramaTeste programa;
    FixtureVenda f{programa.paraFixtura(), programa.aoFim()};
    corvane::app::Tfrmmodulo modulo;
    corvane::app::frmmodulo = &modulo;
    corvane::app::globais().ModoNFCe = 1;
    f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1, NFCE_FORMA_EMISSAO = 1, NFCE_AMBIENTE = 5 WHERE COD_CAIXA = 1"));
    // The data module's own connection, to the same database.
    const QString nome = QString::fromLatin1(corvane::app::Tfrmmodulo::NomeConexao);
    {
        QSqlDatabase conexao = QSqlDatabase::cloneDatabase(f.db, nome);
        ASSERT_TRUE(conexao.open());
    }
    {
        TfrmVenda tela(nullptr, programa.ambiente(), f.db);
        tela.show();
        QApplication::processEvents();
        EXPECT_EQ(tela.lbModo()->text(), QStringLiteral("NFC-e NÃO CONFIGURADA"));
        EXPECT_FALSE(modulo.NFCeConfigurada());
        const QString textos = f.dialogos.messageTexts().join(u'\n');
        EXPECT_TRUE(textos.contains(QStringLiteral("NFCE_AMBIENTE = 5"))) << textos.toStdString();
        EXPECT_TRUE(textos.contains(QStringLiteral("Nenhuma NFC-e será emitida"))) << textos.toStdString();
    }
    corvane::app::frmmodulo = nullptr;
    QSqlDatabase::database(nome, false).close();
    QSqlDatabase::removeDatabase(nome);
}

TEST(TfrmVenda, LimpaControlesEsvaziaATelaEntreVendas)
{
    Tela t;
    digita(t.tela.ed_barra(), QStringLiteral("3*2"));
    tecla(t.tela.ed_barra(), Qt::Key_Return);
    ASSERT_EQ(t.tela.lb_total()->text(), QStringLiteral("R$ 25,47"));
    t.tela.ed_barra()->setText(QStringLiteral("77"));
    SessaoVenda &s = t.tela.sessao();
    s.EstadoCupom = TEstadoCupom{}; // the closing ended the sale
    s.DocumentoConsumidor = QStringLiteral("123.456.789-09");
    s.Limpa_controles();
    EXPECT_EQ(t.tela.lb_total()->text(), QStringLiteral("R$ 0,00"));
    EXPECT_EQ(t.tela.lb_item()->text(), QStringLiteral("0"));
    EXPECT_TRUE(t.tela.ed_barra()->text().isEmpty());
    EXPECT_EQ(t.tela.grid()->model()->rowCount(), 0);
    EXPECT_EQ(t.tela.grid_topo()->model()->rowCount(), 0);
    EXPECT_EQ(t.tela.lb_produto()->text(), TextoCaixaLivre);
    EXPECT_EQ(s.NomeCliente, QStringLiteral("CONSUMIDOR FINAL"));
    EXPECT_EQ(s.NomeConsumidor, QStringLiteral("CONSUMIDOR FINAL"));
    EXPECT_TRUE(s.DocumentoConsumidor.isEmpty());
}

TEST(TfrmVenda, CtrlOTrocaOOperador)
{
    Tela t;
    corvane::app::Globais &g = corvane::app::globais();
    t.tela.lb_operador()->setText(QStringLiteral("OPERADOR"));
    // Closed with Esc: label unchanged, no message.
    t.f.dialogos.clear();
    tecla(t.tela.ed_barra(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(g.ModoLogin, QStringLiteral("001"));
    EXPECT_EQ(t.tela.lb_operador()->text(), QStringLiteral("OPERADOR"));
    ASSERT_EQ(t.f.dialogos.calls().size(), 1);
    EXPECT_EQ(t.f.dialogos.calls().first().kind, corvane::ui::ScriptedDialogService::Call::Form);

    // An accepted login shows the new operator and tells so. The form is the program's login form.
    t.f.dialogos.queueForm([&](QDialog &form) {
        EXPECT_STREQ(form.metaObject()->className(), "corvane::app::Tfrmsenha");
        g.LoginOk = true;
        g.NomeUsuario = QStringLiteral("JOAQUIM DA SILVA");
        return int(QDialog::Accepted);
    });
    tecla(t.tela.ed_barra(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(t.tela.lb_operador()->text(), QStringLiteral("JOAQUIM DA"));
    ASSERT_EQ(t.f.dialogos.calls().size(), 3);
    EXPECT_EQ(t.f.dialogos.calls().last().text, QStringLiteral("Troca efetuada com sucesso!"));
    EXPECT_EQ(t.f.dialogos.calls().last().caption, QStringLiteral("Aviso"));
}

// The screen's white labels stay its own: a window it owns draws its labels in the normal text
// colour. The screen fills whatever screen it runs on, its fonts growing with it.
TEST(TfrmVenda, TelaCheiaComFontesNaEscalaEJanelasFilhasLegiveis)
{
    Tela t;
    QDialog filha(&t.tela);
    auto *rotuloFilha = new QLabel(QStringLiteral("Valor:"), &filha);
    filha.show();
    rotuloFilha->ensurePolished();
    t.tela.lb_total()->ensurePolished();
    EXPECT_EQ(t.tela.lb_total()->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_NE(rotuloFilha->palette().color(QPalette::WindowText), QColor(Qt::white));

    EXPECT_EQ(t.tela.geometry(), t.tela.screen()->geometry());
    const double total = t.tela.lb_total()->font().pointSizeF();
    t.tela.resize(2048, 1536);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(t.tela.escala(), 2.0);
    EXPECT_DOUBLE_EQ(t.tela.lb_total()->font().pointSizeF(), 56.0);
    EXPECT_GT(t.tela.lb_total()->font().pointSizeF(), total);
    EXPECT_GT(t.tela.grid()->font().pointSizeF(), 19.0);
}

// An item line wider than its printed shape shows more of the name, never more than it has.
TEST(TfrmVenda, NomeDoItemNaLarguraDaGrade)
{
    const QString nome = QStringLiteral("BISCOITO RECHEADO CHOCOLATE 130G");
    const QString linha = QStringLiteral("0001 000010 BISCOITO RECHEA UN    1,000    2,99    2,99  140,00");
    struct Caso
    {
        int caracteres;
        QString esperado;
    } casos[] = {
        {40, linha},
        {int(linha.size()), linha},
        {int(linha.size()) + 5, QStringLiteral("0001 000010 BISCOITO RECHEADO CH UN    1,000    2,99    2,99  140,00")},
        {200, QStringLiteral("0001 000010 BISCOITO RECHEADO CHOCOLATE 130G UN    1,000    2,99    2,99  140,00")},
    };
    for (const auto &c : casos)
        EXPECT_EQ(linhaNaLargura(linha, nome, c.caracteres), c.esperado) << c.caracteres;
    // A name with markup characters keeps them escaped.
    const QString comE = QStringLiteral("ARROZ & FEIJAO TIPO 1 5KG");
    const QString escapada = (QStringLiteral("0001 000001 ") + QStringLiteral("ARROZ & FEIJAO ") + QStringLiteral(" UN"))
                                 .toHtmlEscaped();
    EXPECT_EQ(linhaNaLargura(escapada, comE, 100),
              (QStringLiteral("0001 000001 ") + comE + QStringLiteral(" UN")).toHtmlEscaped());
}
