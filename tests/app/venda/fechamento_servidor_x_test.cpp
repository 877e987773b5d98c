// Enter held down on the closing panel of the program's sale screen shown by a real X server
// (Xvfb), the key pressed, held and released through the server's XTest extension, which repeats
// it as it repeats any key held down: from the value field with an amount typed, from the
// discount field, from the payment-form list, and on CONFIRMAR of a card sale. A held Enter steps
// one field at most and never closes the sale, and its repeats answer no window of the closing;
// Enter pressed and released as a cashier does still goes on and closes the sale.
//
// The screen runs in a child process (this test program in the role of the till) on the X server;
// this process types and reads what the child reports. After each burst of keys this process
// presses F12, which the child takes for itself: all the keys before it were handled when it
// arrives (the server keeps the order of its events), so no verdict waits for a time to pass.
#include "sale/fixture_venda.h"
#include "programa_venda.h"

#include "servidor_x.h"
#include "teclado_xtest.h"

#include "app/globais.h"
#include "devices/tef/servicotef.h"
#include "devices/tef/simuladortef.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/inputlock.h"
#include "sale/closing/montagemfechamento.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/painelfechamento.h"
#include "sale/ui/tfrmvenda.h"
#include "support/teclas.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

using namespace corvane::sale;
using namespace corvane::sale::teste;
using corvane::test::digita;
using corvane::test::tecla;
namespace app = corvane::app;
namespace tef = corvane::tef;

namespace {

const char *const PapelTela = "--corvane-fechamento-x";

// Where the held Enter starts.
enum class Inicio { ValorDigitado, Desconto, ListaDeFormas, ConfirmarNoCartao };

struct Caso
{
    Inicio inicio;
    const char *nome;
    const char *focoAposSegurar; // the one field a held Enter may step to
    int enters;                  // Enter pressed and released after it, up to the stored sale
};

void PrintTo(const Caso &c, std::ostream *os)
{
    *os << c.nome;
}

void diz(const QString &linha)
{
    std::fputs(qPrintable(linha + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// --- the child: the program's sale screen on the X server ---

int telaNoServidorX(Inicio inicio)
{
    ProgramaTeste programa;
    FixtureVenda f{programa.paraFixtura(), programa.aoFim()};
    app::Globais &g = app::globais();
    g.CaixaAberto = true;
    g.FormasDinheiro = QStringList{QStringLiteral("Dinheiro")};
    f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 0, IMPRESSORA_PORTA = 'LPT1' WHERE COD_CAIXA = 1"));
    // A card sale: the scripted card client asks the card's kind in its menu window.
    tef::SimuladorTEF simulador(f.pasta.path() + QStringLiteral("/CliSiTef/tef.log"));
    if (inicio == Inicio::ConfirmarNoCartao) {
        g.HabTEF = true;
        g.FormasCartaoDebito = QStringList{QStringLiteral("Débito")};
        g.FormasCartaoCredito = QStringList{QStringLiteral("Crédito")};
        QDir().mkpath(f.pasta.path() + QStringLiteral("/Report"));
        QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/report/ComprovanteTEF.fr3"),
                    f.pasta.path() + QStringLiteral("/Report/ComprovanteTEF.fr3"));
        tef::liberaPrincipalTEF();
        if (!tef::setClienteTEF(&simulador))
            diz(QStringLiteral("FALHA o cliente de cartão simulado não foi instalado"));
        simulador.enfileirar(tef::RoteiroTEF::aprovar(
            {tef::PassoRoteiro::menu(QStringLiteral("Selecione o tipo de cartão"),
                                     {QStringLiteral("1:Cartão de Débito"), QStringLiteral("2:Cartão de Crédito")})}));
    }
    programa.compoe();
    // The program's own windows, modal on the X server.
    corvane::ui::setDialogService(nullptr);

    TfrmVenda tela(nullptr, programa.ambiente(), f.db);
    tela.sessao().setBalanca(nullptr);
    tela.show();
    QElapsedTimer limite;
    limite.start();
    bool pronta = false;
    while (!pronta && limite.elapsed() < 120000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        pronta = QApplication::focusWidget() == tela.ed_barra() && QGuiApplication::focusWindow() == tela.windowHandle()
                 && tela.sessao().mensagem().contains(QStringLiteral("L I V R E"));
        QThread::msleep(2);
    }
    if (!pronta) {
        diz(QStringLiteral("FALHA a tela não ficou pronta"));
        return 1;
    }

    // The sale (one item, 8,490) and its closing panel, up to where the held Enter starts.
    corvane::test::preenche(tela.ed_barra(), QStringLiteral("2"));
    tela.executaComando(Comando::FecharCupom);
    auto *painel = tela.findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"));
    if (!painel || !painel->isVisible() || QApplication::focusWidget() != painel->cb_forma[0]) {
        diz(QStringLiteral("FALHA o painel de fechamento não abriu"));
        return 1;
    }
    // The panel opens on the first payment form.
    if (inicio == Inicio::Desconto)
        tecla(painel->cb_forma[0], Qt::Key_Backtab, Qt::ShiftModifier);
    if (inicio == Inicio::ValorDigitado || inicio == Inicio::ConfirmarNoCartao) {
        if (inicio == Inicio::ConfirmarNoCartao)
            painel->cb_forma[0]->setCurrentText(QStringLiteral("Crédito"));
        tecla(painel->cb_forma[0], Qt::Key_Return);
        painel->ed_forma[0]->clear();
        digita(painel->ed_forma[0], inicio == Inicio::ValorDigitado ? QStringLiteral("10,00") : QStringLiteral("8,49"));
        if (inicio == Inicio::ConfirmarNoCartao)
            tecla(painel->ed_forma[0], Qt::Key_Return);
    }

    // What the X server delivered to the program's windows: Enter's presses (and those it marked
    // as repeats), and F12, this test's mark that every key before it was handled.
    struct Teclas : QObject
    {
        int enters = 0;
        int marcadas = 0;
        bool marca = false;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if ((e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) || !e->spontaneous()
                || !o->isWindowType())
                return false;
            const auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() == Qt::Key_F12) {
                if (e->type() == QEvent::KeyPress)
                    marca = true;
                return true;
            }
            if (e->type() == QEvent::KeyPress && k->key() == Qt::Key_Return) {
                ++enters;
                marcadas += k->isAutoRepeat() ? 1 : 0;
            }
            return false;
        }
    } teclas;
    qApp->installEventFilter(&teclas);

    // Each mark is answered with the state of the sale, once the closing (if one runs) ended or
    // waits for an answer in a window.
    int marcas = 0;
    QTimer relato;
    relato.setInterval(5);
    QObject::connect(&relato, &QTimer::timeout, [&] {
        QWidget *janela = QApplication::activeModalWidget();
        if (!teclas.marca || (!janela && (painel->fechando() || corvane::ui::InputLock::isLocked())))
            return;
        teclas.marca = false;
        QWidget *foco = QApplication::focusWidget();
        diz(QStringLiteral("ESTADO%1 cupons=%2 painel=%3 foco=%4 janela=%5 enters=%6 marcadas=%7 respostas=%8")
                .arg(++marcas)
                .arg(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")))
                .arg(painel->isVisible() ? 1 : 0)
                .arg(foco ? foco->objectName() : QStringLiteral("-"))
                .arg(janela ? QString::fromLatin1(janela->metaObject()->className()) : QStringLiteral("-"))
                .arg(teclas.enters)
                .arg(teclas.marcadas)
                .arg(simulador.respostas().join(QLatin1Char('|'))));
    });
    relato.start();
    diz(QStringLiteral("PRONTO"));
    while (limite.elapsed() < 240000 && marcas < 2) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    // The card's window, still up, is left without an answer: this child ends here.
    if (QApplication::activeModalWidget()) {
        std::fflush(stdout);
        std::_Exit(0);
    }
    relato.stop();
    qApp->removeEventFilter(&teclas);
    tela.hide();
    janelasVenda().limpa();
    instalaMontagemFechamento(nullptr);
    tef::liberaPrincipalTEF();
    return 0;
}

// A state line's fields.
QHash<QString, QString> campos(const QString &linha)
{
    QHash<QString, QString> c;
    for (const QString &par : linha.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype igual = par.indexOf(QLatin1Char('='));
        if (igual > 0)
            c.insert(par.left(igual), par.mid(igual + 1));
    }
    return c;
}

class EnterSeguradoNoServidorX : public testing::TestWithParam<Caso>
{
};

TEST_P(EnterSeguradoNoServidorX, NaoFechaAVendaENaoRespondeJanelas)
{
    const QStringList args = QCoreApplication::arguments();
    if (const int papel = args.indexOf(QString::fromLatin1(PapelTela)); papel >= 0) {
        EXPECT_EQ(telaNoServidorX(Inicio(args.value(papel + 1).toInt())), 0);
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it): Enter held down through a real X "
                        "server is not tried";
    const Caso caso = GetParam();
    ServidorX servidor;
    ASSERT_FALSE(servidor.display().isEmpty()) << "Xvfb did not start";
    TecladoXTest teclado(servidor.display());
    ASSERT_TRUE(teclado.pronto()) << "the X server has no XTest";
    // A key held down is repeated after 150 ms, every 25 ms: a hold of 900 ms sends about thirty
    // presses, as a keyboard held for a few seconds does.
    ASSERT_TRUE(teclado.repete(150, 25));
    ProcessoNoServidorX tela(servidor.display(), {QString::fromLatin1(PapelTela), QString::number(int(caso.inicio))});
    ASSERT_TRUE(tela.espera(QStringLiteral("PRONTO"), 180000)) << tela.relato().toStdString();

    ASSERT_TRUE(teclado.segura(QStringLiteral("Return"), 900));
    ASSERT_TRUE(teclado.aperta(QStringLiteral("F12")));
    const std::optional<QString> segurado = tela.espera(QStringLiteral("ESTADO1"), 120000);
    ASSERT_TRUE(segurado) << tela.relato().toStdString();
    const QHash<QString, QString> s = campos(*segurado);
    // The server repeated the key: this is what a held Enter sends.
    if (s.value(QStringLiteral("enters")).toInt() < 2)
        GTEST_SKIP() << "the X server did not repeat the key held down: " << segurado->toStdString();
    EXPECT_EQ(s.value(QStringLiteral("cupons")), QStringLiteral("0")) << segurado->toStdString();
    EXPECT_EQ(s.value(QStringLiteral("painel")), QStringLiteral("1")) << segurado->toStdString();
    if (caso.inicio == Inicio::ConfirmarNoCartao) {
        // The hold began on CONFIRMAR: the card's window asks, and no repeat answered it.
        EXPECT_EQ(s.value(QStringLiteral("janela")), QStringLiteral("corvane::tef::TMenuOperadorForm")) << segurado->toStdString();
        EXPECT_EQ(s.value(QStringLiteral("respostas")), QString()) << segurado->toStdString();
        return;
    }
    EXPECT_EQ(s.value(QStringLiteral("janela")), QStringLiteral("-")) << segurado->toStdString();
    EXPECT_EQ(s.value(QStringLiteral("foco")), QString::fromLatin1(caso.focoAposSegurar)) << segurado->toStdString();

    // Enter pressed and released, field after field, closes the sale: once.
    for (int n = 0; n < caso.enters; ++n) {
        ASSERT_TRUE(teclado.aperta(QStringLiteral("Return")));
        QThread::msleep(50);
    }
    ASSERT_TRUE(teclado.aperta(QStringLiteral("F12")));
    const std::optional<QString> digitado = tela.espera(QStringLiteral("ESTADO2"), 120000);
    ASSERT_TRUE(digitado) << tela.relato().toStdString();
    const QHash<QString, QString> d = campos(*digitado);
    EXPECT_EQ(d.value(QStringLiteral("cupons")), QStringLiteral("1")) << digitado->toStdString();
    EXPECT_EQ(d.value(QStringLiteral("painel")), QStringLiteral("0")) << digitado->toStdString();
    EXPECT_TRUE(tela.terminou(60000));
}

INSTANTIATE_TEST_SUITE_P(
    FechamentoNoXvfb, EnterSeguradoNoServidorX,
    testing::Values(Caso{Inicio::ValorDigitado, "ValorDigitado", "bt_confirmar_fechamento", 1},
                    Caso{Inicio::Desconto, "Desconto", "cb_forma1", 3},
                    Caso{Inicio::ListaDeFormas, "ListaDeFormas", "ed_forma1", 2},
                    Caso{Inicio::ConfirmarNoCartao, "ConfirmarNoCartao", "", 0}),
    [](const testing::TestParamInfo<Caso> &i) { return std::string(i.param.nome); });

} // namespace
