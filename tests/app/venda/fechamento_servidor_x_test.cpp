// Enter held down on the closing panel of the program's sale screen shown by a real X server
// (Xvfb), the key pressed, held and released through the server's XTest extension, which repeats
// it as it repeats any key held down (a release and a press, which the screen's toolkit marks as a
// repeat or not, and presses alone), for 0.9, 1 and 1.5 s: from every field of the panel that
// can have the keyboard (the discount's kind and amount, in money after F6 too, the payment-form
// and instalment lists, the amounts of the first and second payment lines, CONFIRMAR and
// CANCELAR), from the payment-form list of a comanda brought from the shop's server, and on
// CONFIRMAR of a card sale. A held Enter steps one field at most and never closes the sale, and
// its repeats answer no window of the closing; held on CONFIRMAR (or CANCELAR) it acts once, when
// it is released there. Enter pressed and released as a cashier does still goes on and closes
// the sale, once.
//
// A click of the pointer through the server in an amount field that had the keyboard (at its
// left, in its middle, at its right), and in the discount's amount after F6: the amount typed
// then is the amount taken.
//
// The screen runs in a child process (this test program in the role of the till) on the X server;
// this process types and reads what the child reports. After each burst of keys this process
// presses F12, which the child takes for itself: all the keys before it were handled when it
// arrives (the server keeps the order of its events), so no verdict waits for a time to pass.
#include "sale/fixture_venda.h"
#include "programa_venda.h"

#include "servidor_x.h"
#include "teclado_xtest.h"
#include "../../backoffice/documents/tela_documentos.h"
#include "backoffice/documents/tfcomanda.h"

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

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <qguiapplication_platform.h>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <memory>
#include <vector>
#include <ostream>

using namespace corvane::sale;
using namespace corvane::sale::teste;
using corvane::test::digita;
using corvane::test::tecla;
namespace app = corvane::app;
namespace tef = corvane::tef;

namespace {

const char *const PapelTela = "--corvane-fechamento-x";

// Where the held Enter starts (the panel opens on the first payment form).
enum class Inicio {
    TipoDeAjuste,       // the discount's kind list
    Desconto,           // the discount's amount
    DescontoEmDinheiro, // the discount's amount after F6 (money), 1,00 typed
    ListaDeFormas,      // the first payment form
    ListaDeParcelas,    // the instalments of a credit card paid without the card client
    ValorMostrado,      // the first amount, as shown
    ValorDigitado,      // the first amount, 10,00 typed
    SegundaForma,       // the second payment line's form, 5,00 paid in the first
    SegundoValor,       // the second payment line's amount, the rest typed
    Confirmar,          // CONFIRMAR of a cash sale
    Cancelar,           // CANCELAR
    Comanda,            // the first payment form of a comanda brought from the shop's server
    ValorNoCartao,      // the first amount of a card sale, the card client's to take
    ConfirmarNoCartao,  // CONFIRMAR of a card sale: the card client asks in its menu window
};

struct Caso
{
    Inicio inicio;
    const char *nome;
    // After the hold: the coupons stored, whether the panel is up, where the keyboard is
    // (nullptr: a window has it), the window up ("-": none), the discount.
    int cupons;
    bool painel;
    const char *foco;
    const char *janela;
    const char *desconto;
    // X keys pressed and released after it, one by one, up to the stored sale ("|": the keys
    // before handled first).
    const char *depois;
};

struct Segurado
{
    Caso caso;
    int ms;          // how long Enter is held
    bool soPressoes; // the server repeats it as presses with no release in between
};

void PrintTo(const Segurado &c, std::ostream *os)
{
    *os << c.caso.nome << " " << c.ms << " ms" << (c.soPressoes ? ", presses only" : "");
}

// --- the child: the program's sale screen on the X server ---

int telaNoServidorX(Inicio inicio, bool soPressoes, int ultimaMarca)
{
    // The program's composition over its data module; a comanda's sale on the documents'
    // composition, whose shop server is a real Firebird server.
    std::unique_ptr<ProgramaTeste> programa;
    std::unique_ptr<FixtureVenda> fixtura;
    std::unique_ptr<TfrmVenda> telaPropria;
    std::unique_ptr<corvane::backoffice::documents::teste::Tela> documentos;
    std::unique_ptr<tef::SimuladorTEF> simulador;
    FixtureVenda *fp = nullptr;
    TfrmVenda *tp = nullptr;
    if (inicio == Inicio::Comanda) {
        documentos = std::make_unique<corvane::backoffice::documents::teste::Tela>();
        fp = &documentos->f;
        tp = documentos->tela.get();
        simulador = std::make_unique<tef::SimuladorTEF>(fp->pasta.path() + QStringLiteral("/CliSiTef/tef.log"));
    } else {
        programa = std::make_unique<ProgramaTeste>();
        fixtura = std::make_unique<FixtureVenda>(programa->paraFixtura(), programa->aoFim());
        fp = fixtura.get();
        app::Globais &g = app::globais();
        g.CaixaAberto = true;
        g.FormasDinheiro = QStringList{QStringLiteral("Dinheiro")};
        g.FormasCartaoDebito = QStringList{QStringLiteral("Débito")};
        g.FormasCartaoCredito = QStringList{QStringLiteral("Crédito")};
        fp->exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 0, IMPRESSORA_PORTA = 'LPT1' WHERE COD_CAIXA = 1"));
        simulador = std::make_unique<tef::SimuladorTEF>(fp->pasta.path() + QStringLiteral("/CliSiTef/tef.log"));
        // A card sale: the scripted card client asks the card's kind in its menu window.
        if (inicio == Inicio::ValorNoCartao || inicio == Inicio::ConfirmarNoCartao) {
            g.HabTEF = true;
            QDir().mkpath(fp->pasta.path() + QStringLiteral("/Report"));
            QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/report/ComprovanteTEF.fr3"),
                        fp->pasta.path() + QStringLiteral("/Report/ComprovanteTEF.fr3"));
            tef::liberaPrincipalTEF();
            if (!tef::setClienteTEF(simulador.get()))
                diz(QStringLiteral("FALHA o cliente de cartão simulado não foi instalado"));
            simulador->enfileirar(tef::RoteiroTEF::aprovar(
                {tef::PassoRoteiro::menu(QStringLiteral("Selecione o tipo de cartão"),
                                         {QStringLiteral("1:Cartão de Débito"), QStringLiteral("2:Cartão de Crédito")})}));
        }
        programa->compoe();
        telaPropria = std::make_unique<TfrmVenda>(nullptr, programa->ambiente(), fp->db);
        tp = telaPropria.get();
        tp->sessao().setBalanca(nullptr);
        tp->show();
    }
    FixtureVenda &f = *fp;
    TfrmVenda &tela = *tp;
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

    // The sale and its closing panel, up to where the held Enter starts.
    if (inicio == Inicio::Comanda) {
        // Comanda 12 (two items of 8,49) through its window, as the cashier brings it in.
        f.dialogos.queueForm([&f](QDialog &form) {
            auto *janela = qobject_cast<corvane::backoffice::documents::TFComanda *>(&form);
            if (!janela)
                return int(QDialog::Rejected);
            f.dialogos.queueAnswer(corvane::ui::MessageAnswer::Yes);
            janela->editComanda()->setText(QStringLiteral("12"));
            janela->FechaComanda();
            return janela->result();
        });
        tela.executaComando(Comando::Comandas);
    } else {
        // One item, 8,490.
        corvane::test::preenche(tela.ed_barra(), QStringLiteral("2"));
        tela.executaComando(Comando::FecharCupom);
    }
    // The program's own windows, modal on the X server.
    corvane::ui::setDialogService(nullptr);
    auto *painel = tela.findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"));
    if (!painel || !painel->isVisible() || QApplication::focusWidget() != painel->cb_forma[0]) {
        diz(QStringLiteral("FALHA o painel de fechamento não abriu"));
        return 1;
    }
    auto valor = [](QLineEdit *campo, const QString &texto) {
        campo->clear();
        digita(campo, texto);
    };
    QComboBox *forma1 = painel->cb_forma[0];
    switch (inicio) {
    case Inicio::TipoDeAjuste:
        painel->cb_desc_acre->setFocus(Qt::MouseFocusReason);
        break;
    case Inicio::Desconto:
        tecla(forma1, Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    case Inicio::DescontoEmDinheiro:
        tecla(forma1, Qt::Key_Backtab, Qt::ShiftModifier);
        tecla(painel->ED_DESC_ACRE, Qt::Key_F6);
        valor(painel->ED_DESC_ACRE, QStringLiteral("1,00"));
        break;
    case Inicio::ListaDeFormas:
    case Inicio::Comanda:
        break;
    case Inicio::ListaDeParcelas:
        forma1->setCurrentText(QStringLiteral("Crédito"));
        tecla(forma1, Qt::Key_Return);
        break;
    case Inicio::ValorMostrado:
        tecla(forma1, Qt::Key_Return);
        break;
    case Inicio::ValorDigitado:
        tecla(forma1, Qt::Key_Return);
        valor(painel->ed_forma[0], QStringLiteral("10,00"));
        break;
    case Inicio::SegundaForma:
    case Inicio::SegundoValor:
        tecla(forma1, Qt::Key_Return);
        valor(painel->ed_forma[0], QStringLiteral("5,00"));
        tecla(painel->ed_forma[0], Qt::Key_Return);
        painel->cb_forma[1]->setCurrentText(QStringLiteral("Débito"));
        if (inicio == Inicio::SegundoValor) {
            tecla(painel->cb_forma[1], Qt::Key_Return);
            valor(painel->ed_forma[1], QStringLiteral("3,49"));
        }
        break;
    case Inicio::ValorNoCartao:
        forma1->setCurrentText(QStringLiteral("Crédito"));
        tecla(forma1, Qt::Key_Return);
        break;
    case Inicio::Confirmar:
    case Inicio::Cancelar:
    case Inicio::ConfirmarNoCartao:
        if (inicio == Inicio::ConfirmarNoCartao)
            forma1->setCurrentText(QStringLiteral("Crédito"));
        tecla(forma1, Qt::Key_Return);
        tecla(painel->ed_forma[0], Qt::Key_Return);
        if (inicio == Inicio::Cancelar)
            tecla(painel->bt_confirmar_fechamento, Qt::Key_Tab);
        break;
    }
    for (int n = 0; n < 5; ++n)
        QApplication::processEvents();

    // What the X server delivered to the program's windows: Enter's presses (and those it marked
    // as repeats).
    struct Teclas : QObject
    {
        int enters = 0;
        int marcadas = 0;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() != QEvent::KeyPress || !e->spontaneous() || !o->isWindowType())
                return false;
            const auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() == Qt::Key_Return) {
                ++enters;
                marcadas += k->isAutoRepeat() ? 1 : 0;
            }
            return false;
        }
    } teclas;
    qApp->installEventFilter(&teclas);
    MarcaF12 marca;
    marca.f12 = TecladoXTest(qEnvironmentVariable("DISPLAY")).codigo(QStringLiteral("F12"));
    if (marca.f12 == 0) {
        diz(QStringLiteral("FALHA o servidor X não tem F12"));
        return 1;
    }
    qApp->installNativeEventFilter(&marca);
    if (soPressoes) {
        auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !repeticaoDetectavel(x11->display())) {
            diz(QStringLiteral("FALHA o servidor X não repete só com pressões"));
            return 1;
        }
    }

    // Each mark is answered with the state of the sale, once the closing (if one runs) ended or
    // waits for an answer in a window that has the server's keyboard. After the last, a window
    // still up is closed unanswered.
    int marcas = 0;
    QTimer relato;
    relato.setInterval(5);
    QObject::connect(&relato, &QTimer::timeout, [&] {
        QWidget *janela = QApplication::activeModalWidget();
        if (!marca.marca || (!janela && (painel->fechando() || corvane::ui::InputLock::isLocked()))
            || (janela && QGuiApplication::focusWindow() != janela->windowHandle()))
            return;
        marca.marca = false;
        QWidget *foco = QApplication::focusWidget();
        const VendaFechamento &v = painel->regras().venda();
        // What a message window up says (its spaces as "_").
        QString aviso = QStringLiteral("-");
        if (const auto *m = qobject_cast<QMessageBox *>(janela))
            aviso = m->text().replace(QLatin1Char(' '), QLatin1Char('_'));
        diz(QStringLiteral("ESTADO%1 cupons=%2 painel=%3 foco=%4 janela=%5 enters=%6 marcadas=%7 respostas=%8 "
                           "pago=%9 desconto=%10 aviso=%11")
                .arg(++marcas)
                .arg(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")))
                .arg(painel->isVisible() ? 1 : 0)
                .arg(foco ? foco->objectName() : QStringLiteral("-"))
                .arg(janela ? QString::fromLatin1(janela->metaObject()->className()) : QStringLiteral("-"))
                .arg(teclas.enters)
                .arg(teclas.marcadas)
                .arg(simulador->respostas().join(QLatin1Char('|')))
                .arg(v.pagamentos[0].valor, 0, 'f', 2)
                .arg(v.descontoFechamento, 0, 'f', 2)
                .arg(aviso));
        if (marcas >= ultimaMarca)
            if (auto *dialogo = qobject_cast<QDialog *>(janela))
                dialogo->reject();
    });
    relato.start();
    // Where the amount fields are on the screen, for the clicks.
    diz(QStringLiteral("PRONTO ed_forma1=%1 ED_DESC_ACRE=%2").arg(geometria(painel->ed_forma[0]), geometria(painel->ED_DESC_ACRE)));
    while (limite.elapsed() < 240000 && marcas < ultimaMarca) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    // A window that would not close is left without an answer: this child ends here.
    if (QApplication::activeModalWidget()) {
        std::fflush(stdout);
        std::_Exit(0);
    }
    relato.stop();
    qApp->removeNativeEventFilter(&marca);
    qApp->removeEventFilter(&teclas);
    tela.hide();
    telaPropria.reset();
    documentos.reset();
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

// The child in its role, when this run is one: true.
bool papelDeTela()
{
    const QStringList args = QCoreApplication::arguments();
    const int papel = args.indexOf(QString::fromLatin1(PapelTela));
    if (papel < 0)
        return false;
    EXPECT_EQ(telaNoServidorX(Inicio(args.value(papel + 1).toInt()), args.value(papel + 2) == QLatin1String("1"),
                              args.value(papel + 3).toInt()),
              0);
    return true;
}

// The X server, its keyboard (a held key repeated after 150 ms, every 25 ms: a hold of one second
// sends about forty presses, as a keyboard held down does) and the screen on it, from `inicio`.
struct Bancada
{
    ServidorX servidor;
    std::optional<TecladoXTest> teclado;
    std::optional<ProcessoNoServidorX> tela;
    QHash<QString, QString> pronto;
    int marcas = 0;

    // Empty when all is up; otherwise what is missing.
    // `marcas`: the F12 marks this test presses, each answered with a state line.
    QString monta(Inicio inicio, int marcas, bool soPressoes = false)
    {
        if (servidor.display().isEmpty())
            return QStringLiteral("Xvfb did not start");
        teclado.emplace(servidor.display());
        if (!teclado->pronto())
            return QStringLiteral("the X server has no XTest");
        if (!teclado->repete(150, 25))
            return QStringLiteral("the X server does not repeat keys");
        tela.emplace(servidor.display(), QStringList{QString::fromLatin1(PapelTela), QString::number(int(inicio)),
                                                     QString::number(soPressoes ? 1 : 0), QString::number(marcas)});
        const std::optional<QString> linha = tela->espera(QStringLiteral("PRONTO"), 180000);
        if (!linha)
            return tela->relato();
        pronto = campos(*linha);
        return QString();
    }
    // F12 pressed, and the state the screen answers with to it.
    std::optional<QHash<QString, QString>> estado(std::string *linha)
    {
        if (!teclado->aperta(QStringLiteral("F12")))
            return std::nullopt;
        const std::optional<QString> l = tela->espera(QStringLiteral("ESTADO%1").arg(++marcas), 120000);
        if (!l) {
            *linha = tela->relato().toStdString();
            return std::nullopt;
        }
        *linha = l->toStdString();
        return campos(*l);
    }
    // Each X key named in `teclas` pressed and released; at "|", the keys before it handled (a
    // mark) before the ones after it are pressed.
    bool aperta(const char *teclas)
    {
        for (const QString &t : QString::fromLatin1(teclas).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            std::string linha;
            if (t == QLatin1String("|") ? !estado(&linha) : !teclado->aperta(t))
                return false;
            QThread::msleep(50);
        }
        return true;
    }
};

bool semXvfb()
{
    return QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

class EnterSeguradoNoServidorX : public testing::TestWithParam<Segurado>
{
};

TEST_P(EnterSeguradoNoServidorX, NaoFechaAVendaENaoRespondeJanelas)
{
    if (papelDeTela())
        return;
    if (semXvfb())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it): Enter held down through a real X "
                        "server is not tried";
    const Caso caso = GetParam().caso;
    Bancada b;
    const QString falta =
        b.monta(caso.inicio, 2 + int(QByteArray(caso.depois).count('|')), GetParam().soPressoes);
    ASSERT_TRUE(falta.isEmpty()) << falta.toStdString();

    ASSERT_TRUE(b.teclado->segura(QStringLiteral("Return"), GetParam().ms));
    std::string linha;
    const auto s = b.estado(&linha);
    ASSERT_TRUE(s) << linha;
    // The server repeated the key: this is what a held Enter sends.
    if (s->value(QStringLiteral("enters")).toInt() < 2)
        GTEST_SKIP() << "the X server did not repeat the key held down: " << linha;
    EXPECT_EQ(s->value(QStringLiteral("cupons")).toInt(), caso.cupons) << linha;
    EXPECT_EQ(s->value(QStringLiteral("painel")), caso.painel ? QStringLiteral("1") : QStringLiteral("0")) << linha;
    EXPECT_EQ(s->value(QStringLiteral("janela")), QString::fromLatin1(caso.janela)) << linha;
    if (caso.foco)
        EXPECT_EQ(s->value(QStringLiteral("foco")), QString::fromLatin1(caso.foco)) << linha;
    EXPECT_EQ(s->value(QStringLiteral("desconto")), QString::fromLatin1(caso.desconto)) << linha;
    // No repeat answered the card client.
    EXPECT_EQ(s->value(QStringLiteral("respostas")), QString()) << linha;

    // Enter pressed and released, field after field, closes the sale: once.
    ASSERT_TRUE(b.aperta(caso.depois));
    const auto d = b.estado(&linha);
    ASSERT_TRUE(d) << linha;
    EXPECT_EQ(d->value(QStringLiteral("cupons")), QStringLiteral("1")) << linha;
    EXPECT_EQ(d->value(QStringLiteral("painel")), QStringLiteral("0")) << linha;
    EXPECT_EQ(d->value(QStringLiteral("desconto")), QString::fromLatin1(caso.desconto)) << linha;
    EXPECT_TRUE(b.tela->terminou(60000));
}

const Caso casosSegurados[] = {
    {Inicio::TipoDeAjuste, "TipoDeAjuste", 0, true, "ED_DESC_ACRE", "-", "0.00", "Return Return Return Return"},
    {Inicio::Desconto, "Desconto", 0, true, "cb_forma1", "-", "0.00", "Return Return Return"},
    {Inicio::DescontoEmDinheiro, "DescontoEmDinheiro", 0, true, "cb_forma1", "-", "1.00", "Return Return Return"},
    {Inicio::ListaDeFormas, "ListaDeFormas", 0, true, "ed_forma1", "-", "0.00", "Return Return"},
    {Inicio::ListaDeParcelas, "ListaDeParcelas", 0, true, "ed_forma1", "-", "0.00", "Return Return"},
    {Inicio::ValorMostrado, "ValorMostrado", 0, true, "bt_confirmar_fechamento", "-", "0.00", "Return"},
    {Inicio::ValorDigitado, "ValorDigitado", 0, true, "bt_confirmar_fechamento", "-", "0.00", "Return"},
    {Inicio::SegundaForma, "SegundaForma", 0, true, "ed_forma2", "-", "0.00", "Return Return"},
    {Inicio::SegundoValor, "SegundoValor", 0, true, "bt_confirmar_fechamento", "-", "0.00", "Return"},
    // Held on a button, Enter acts once, when it is released there.
    {Inicio::Confirmar, "Confirmar", 1, false, "ed_barra", "-", "0.00", ""},
    {Inicio::Cancelar, "Cancelar", 0, false, "ed_barra", "-", "0.00", "F3 Return Return Return"},
    {Inicio::Comanda, "Comanda", 0, true, "ed_forma1", "-", "0.00", "Return Return"},
    // The card client's window opens on CONFIRMAR's Enter, pressed and released there; its option
    // chosen, Enter answers it.
    {Inicio::ValorNoCartao, "ValorNoCartao", 0, true, "bt_confirmar_fechamento", "-", "0.00", "Return | 1 Return"},
    // The hold began on CONFIRMAR: the card's window asks, and no repeat answered it (Enter with
    // no option chosen would have warned); its option chosen, Enter pressed and released answers.
    {Inicio::ConfirmarNoCartao, "ConfirmarNoCartao", 0, true, nullptr, "corvane::tef::TMenuOperadorForm", "0.00",
     "1 Return"},
};

// Each case held for 0.9, 1 and 1.5 s, the server repeating the key as a release and a press
// (which the screen's toolkit marks as a repeat or not); and held for 1 s, repeated as presses
// alone.
std::vector<Segurado> segurados()
{
    std::vector<Segurado> r;
    for (const Caso &c : casosSegurados) {
        for (const int ms : {900, 1000, 1500})
            r.push_back({c, ms, false});
        r.push_back({c, 1000, true});
    }
    return r;
}

INSTANTIATE_TEST_SUITE_P(FechamentoNoXvfb, EnterSeguradoNoServidorX, testing::ValuesIn(segurados()),
                         [](const testing::TestParamInfo<Segurado> &i) {
                             return std::string(i.param.caso.nome) + "_" + std::to_string(i.param.ms) + "ms"
                                    + (i.param.soPressoes ? "_SoPressoes" : "");
                         });

// --- a click in an amount field ---

enum class Clique { Nenhum, Esquerda, Meio, Direita };

struct CasoClique
{
    const char *nome;
    bool desconto;     // the discount's amount after F6 (otherwise the first amount, reached by Enter)
    Clique clique;     // where the field that has the keyboard is clicked
    const char *teclas; // typed then
    const char *pago, *valorDesconto;
    const char *depois; // X keys up to the stored sale
};

void PrintTo(const CasoClique &c, std::ostream *os)
{
    *os << c.nome;
}

class ValorClicadoNoServidorX : public testing::TestWithParam<CasoClique>
{
};

TEST_P(ValorClicadoNoServidorX, OValorDigitadoEOTomado)
{
    if (papelDeTela())
        return;
    if (semXvfb())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it): a click through a real X server is "
                        "not tried";
    const CasoClique caso = GetParam();
    Bancada b;
    const QString falta = b.monta(caso.desconto ? Inicio::Desconto : Inicio::ValorMostrado, 2);
    ASSERT_TRUE(falta.isEmpty()) << falta.toStdString();
    if (caso.desconto)
        ASSERT_TRUE(b.teclado->aperta(QStringLiteral("F6")));
    if (caso.clique != Clique::Nenhum) {
        const QStringList g =
            b.pronto.value(QString::fromLatin1(caso.desconto ? "ED_DESC_ACRE" : "ed_forma1")).split(QLatin1Char(','));
        ASSERT_EQ(g.size(), 4);
        const int x = g[0].toInt(), y = g[1].toInt(), w = g[2].toInt(), h = g[3].toInt();
        const int dx = caso.clique == Clique::Esquerda ? 3 : caso.clique == Clique::Meio ? w / 2 : w - 3;
        ASSERT_TRUE(b.teclado->clica(x + dx, y + h / 2));
    }
    ASSERT_TRUE(b.teclado->digita(QString::fromLatin1(caso.teclas), 30));
    std::string linha;
    const auto s = b.estado(&linha);
    ASSERT_TRUE(s) << linha;
    EXPECT_EQ(s->value(QStringLiteral("cupons")), QStringLiteral("0")) << linha;
    EXPECT_EQ(s->value(QStringLiteral("pago")), QString::fromLatin1(caso.pago)) << linha;
    EXPECT_EQ(s->value(QStringLiteral("desconto")), QString::fromLatin1(caso.valorDesconto)) << linha;

    // Nothing lost on the way to the stored sale.
    ASSERT_TRUE(b.aperta(caso.depois));
    const auto d = b.estado(&linha);
    ASSERT_TRUE(d) << linha;
    EXPECT_EQ(d->value(QStringLiteral("cupons")), QStringLiteral("1")) << linha;
    EXPECT_EQ(d->value(QStringLiteral("pago")), QString::fromLatin1(caso.pago)) << linha;
    EXPECT_EQ(d->value(QStringLiteral("desconto")), QString::fromLatin1(caso.valorDesconto)) << linha;
    EXPECT_TRUE(b.tela->terminou(60000));
}

INSTANTIATE_TEST_SUITE_P(
    FechamentoNoXvfb, ValorClicadoNoServidorX,
    testing::Values(CasoClique{"ValorSemClique", false, Clique::Nenhum, "20\n", "20.00", "0.00", "Return"},
                    CasoClique{"ValorClicadoAEsquerda", false, Clique::Esquerda, "20\n", "20.00", "0.00", "Return"},
                    CasoClique{"ValorClicadoNoMeio", false, Clique::Meio, "20\n", "20.00", "0.00", "Return"},
                    CasoClique{"ValorClicadoADireita", false, Clique::Direita, "20\n", "20.00", "0.00", "Return"},
                    CasoClique{"DescontoSemClique", true, Clique::Nenhum, "0,99\n", "7.50", "0.99", "Return Return Return"},
                    CasoClique{"DescontoClicadoAEsquerda", true, Clique::Esquerda, "0,99\n", "7.50", "0.99",
                               "Return Return Return"},
                    CasoClique{"DescontoClicadoNoMeio", true, Clique::Meio, "0,99\n", "7.50", "0.99",
                               "Return Return Return"},
                    CasoClique{"DescontoClicadoADireita", true, Clique::Direita, "0,99\n", "7.50", "0.99",
                               "Return Return Return"}),
    [](const testing::TestParamInfo<CasoClique> &i) { return std::string(i.param.nome); });

} // namespace
