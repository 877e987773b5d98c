// A barcode scanner on the sale screen shown by a real X server (Xvfb), its keys pressed through
// the server's XTest extension as a scanner's are: 200 codes 0, 10 and 20 ms between keys,
// starting from "CAIXA LIVRE" on a terminal that asks for the salesperson, and while the
// recovery's question about the coupon of a till killed mid-sale (SIGKILL) is on screen. Every
// code is registered, in the order scanned; the salesperson's window and the question get only
// what the cashier types.
//
// The screen runs in a child process (this test program in the role of the till) on the X
// server; this process types and reads what the child reports. Nothing here depends on the
// machine's speed: each wait is for a result, with limits far above any load. A scan is told
// from typing by the times the X server gave its keys (LeitorJanelas::IntervaloLeituraMs between
// two keys at most); the child reports those times, and a run in which some code's keys reached
// the server further apart than that (this machine held the keyboard back) typed no scanner's
// code by the rule's own definition: it is run again, and after three such runs the rule is not
// tried (the test is skipped, saying why).
#include "sale/fixture_venda.h"
#include "programa_venda.h"

#include "servidor_x.h"
#include "teclado_xtest.h"

#include "app/globais.h"
#include "devices/printer/camadaimpressao.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/kdialog.h"
#include "sale/closing/montagemfechamento.h"
#include "sale/ui/leitorjanelas.h"
#include "sale/ui/tfrmvenda.h"
#include "sale/ui/tfrmvendedor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QKeyEvent>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <optional>

using namespace corvane::sale;
using corvane::sale::teste::FixtureVenda;
using corvane::sale::teste::ProcessoNoServidorX;
using corvane::sale::teste::ProgramaTeste;
using corvane::sale::teste::ServidorX;
using corvane::sale::teste::TecladoXTest;
using corvane::sale::teste::diz;
namespace db = corvane::db;
namespace app = corvane::app;

namespace {

const char *const PapelTela = "--corvane-tela-x";

// The codes scanned, in turn, and the products they are.
const QString Codigos[] = {QStringLiteral("7891000100202"), QStringLiteral("7891000100509"),
                           QStringLiteral("7891000101308"), QStringLiteral("7891000100103")};
const int Produtos[] = {FixtureVenda::Feijao, FixtureVenda::Agua, FixtureVenda::Biscoito, FixtureVenda::Arroz};
constexpr int Leituras = 200;

enum class Cenario { CaixaLivre, PerguntaDaRecuperacao };
// The recovery's run: the till selling (killed mid-sale), then the till started again.
enum class Fase { Venda, Recuperacao };

// --- the child: the till's sale screen on the X server ---

int telaNoServidorX(Cenario cenario, Fase fase)
{
    // The program's own composition over the program's environment, as the till runs.
    ProgramaTeste programa;
    FixtureVenda f{programa.paraFixtura(), programa.aoFim()};
    const bool recuperacao = cenario == Cenario::PerguntaDaRecuperacao;
    if (recuperacao) {
        // The database and the program folder the parent prepared (and the killed till left).
        f.sessao.reset();
        f.db.close();
        corvane::setProgramFolder(qEnvironmentVariable("CORVANE_LEITURA_X_PASTA"));
        db::ConnectionSettings banco;
        banco.path = qEnvironmentVariable("CORVANE_LEITURA_X_BANCO");
        QString erro;
        f.db = db::openDatabase(QStringLiteral("tela"), banco, &erro);
        if (!f.db.isOpen())
            diz(QStringLiteral("FALHA o banco não abriu: ") + erro);
    } else {
        f.exec(QStringLiteral("INSERT INTO VENDEDORES (CODIGO, NOME) VALUES ('000012', 'CARLOS')"));
        f.exec(QStringLiteral("UPDATE PARAMETROS SET IDENTIFICA_VENDEDOR = 0 WHERE COD_CAIXA = 1"));
    }
    app::globais().CaixaAberto = true;
    const int itensAntes = recuperacao ? 1 : 0;
    programa.compoe();
    // The program's own windows, modal on the X server, as the till shows them.
    corvane::ui::setDialogService(nullptr);

    TfrmVenda tela(nullptr, programa.ambiente(), f.db);
    tela.sessao().setBalanca(nullptr);
    QStringList textosVendedor;
    QStringList janelas;
    bool perguntaFechada = false;
    int respostaPergunta = -1;
    // What the windows over the screen get and answer.
    // Key presses the X server delivered to a window of the program (each once: what the
    // program hands on itself is no event of the window system).
    // Their times (the X server's, in ms) are reported at the end; a scanner's code whose keys
    // came further apart than a scan's at once ("RITMO code:pause").
    struct Contador : QObject
    {
        int teclas = 0;
        QStringList horas;
        quint64 anterior = 0;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress && e->spontaneous() && o->isWindowType()) {
                const quint64 hora = static_cast<QKeyEvent *>(e)->timestamp();
                const int teclasPorCodigo = int(Codigos[0].size()) + 1;
                if (teclas % teclasPorCodigo != 0 && teclas < Leituras * teclasPorCodigo
                    && hora > anterior + LeitorJanelas::IntervaloLeituraMs)
                    diz(QStringLiteral("RITMO %1:%2ms").arg(teclas / teclasPorCodigo + 1).arg(hora - anterior));
                ++teclas;
                anterior = hora;
                horas << QString::number(hora);
            }
            return false;
        }
    } contador;
    qApp->installEventFilter(&contador);
    int teclasDitas = 0;
    QTimer olho;
    olho.setInterval(5);
    QObject::connect(&olho, &QTimer::timeout, [&] {
        if (contador.teclas / 100 != teclasDitas / 100) {
            teclasDitas = contador.teclas;
            diz(QStringLiteral("TECLAS %1").arg(teclasDitas));
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || janelas.contains(QString::number(quintptr(modal))))
            return;
        // Reported once the window system gave it the keyboard.
        if (QGuiApplication::focusWindow() != modal->windowHandle())
            return;
        janelas << QString::number(quintptr(modal));
        if (auto *vendedor = qobject_cast<TfrmVendedor *>(modal)) {
            QObject::connect(vendedor->edtVendedor(), &QLineEdit::textChanged,
                             [&](const QString &t) { textosVendedor << t; });
            diz(QStringLiteral("JANELA VENDEDOR"));
        } else if (auto *dialogo = qobject_cast<corvane::ui::TfrmDialog *>(modal)) {
            QObject::connect(dialogo, &QDialog::finished, [&](int r) {
                perguntaFechada = true;
                respostaPergunta = r;
                diz(QStringLiteral("FECHOU %1").arg(r));
            });
            diz(QStringLiteral("JANELA PERGUNTA"));
        } else {
            diz(QStringLiteral("JANELA ") + QString::fromLatin1(modal->metaObject()->className()));
        }
    });
    olho.start();

    tela.show();
    // Ready once the code field has the keyboard of the window system (or the recovery's
    // question is up).
    QElapsedTimer limite;
    limite.start();
    bool pronta = false;
    while (!pronta && limite.elapsed() < 120000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        pronta = !recuperacao || fase == Fase::Venda
                     ? QApplication::focusWidget() == tela.ed_barra() && QGuiApplication::focusWindow() == tela.windowHandle()
                           && tela.sessao().mensagem().contains(QStringLiteral("L I V R E"))
                     : !janelas.isEmpty();
        QThread::msleep(2);
    }
    diz(pronta ? QStringLiteral("PRONTO") : QStringLiteral("FALHA a tela não ficou pronta"));

    if (fase == Fase::Venda) {
        // The scanned item registered and on paper, the till goes on until it is killed.
        while (limite.elapsed() < 300000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (tela.sessao().QtdeItens >= 1 && !tela.sessao().emPasso()) {
                diz(QStringLiteral("REGISTRADO"));
                break;
            }
            QThread::msleep(2);
        }
        for (;;) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
    }

    // Until every code is registered and nothing is left to do, or no item came for a long time.
    const int esperados = itensAntes + Leituras;
    int ultimos = -1;
    QElapsedTimer semMudanca;
    semMudanca.start();
    while (semMudanca.elapsed() < 180000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
        const int itens = tela.sessao().QtdeItens;
        if (itens != ultimos) {
            ultimos = itens;
            semMudanca.restart();
        }
        const bool terminou = itens >= esperados && !QApplication::activeModalWidget()
                              && QApplication::focusWidget() == tela.ed_barra() && tela.ed_barra()->text().isEmpty()
                              && (recuperacao ? perguntaFechada : tela.sessao().CodVendedor == 12);
        if (terminou && semMudanca.elapsed() > 1000)
            break;
    }

    // The items in CUPOM_ITEM_TEMP, in order.
    QStringList fora;
    int n = 0;
    f.db.transaction();
    {
        QSqlQuery q(f.db);
        q.exec(QStringLiteral("SELECT ITEM, COD_PRODUTO FROM CUPOM_ITEM_TEMP WHERE CANCELADO = 0 ORDER BY ITEM"));
        while (q.next()) {
            const int esperado = n < itensAntes ? FixtureVenda::Agua : Produtos[(n - itensAntes) % 4];
            if (q.value(0).toInt() != n + 1 || q.value(1).toInt() != esperado)
                fora << QStringLiteral("%1:%2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
            ++n;
        }
    }
    f.db.commit();
    diz(QStringLiteral("ITENS %1").arg(n));
    diz(QStringLiteral("FORA %1").arg(fora.mid(0, 10).join(QLatin1Char(' '))));
    diz(QStringLiteral("VENDEDOR %1").arg(tela.sessao().CodVendedor));
    diz(QStringLiteral("TEXTOS %1").arg(textosVendedor.join(QLatin1Char('|'))));
    diz(QStringLiteral("RESPOSTA %1").arg(respostaPergunta));
    diz(QStringLiteral("MENSAGEM ") + tela.sessao().mensagem());
    diz(QStringLiteral("HORAS ") + contador.horas.join(QLatin1Char(' ')));
    diz(QStringLiteral("FIM"));
    olho.stop();
    tela.hide();
    janelasVenda().limpa();
    instalaMontagemFechamento(nullptr);
    return 0;
}

// --- this process: the X server, the scanner and the cashier ---

// The child's report, line by line.
class Tela : public ProcessoNoServidorX
{
public:
    // `ambiente`: more of the child's environment.
    Tela(const QString &display, Cenario cenario, Fase fase = Fase::Recuperacao,
         const QProcessEnvironment &ambiente = QProcessEnvironment())
        : ProcessoNoServidorX(display,
                              {QString::fromLatin1(PapelTela), QString::number(int(cenario)), QString::number(int(fase))},
                              ambiente)
    {
    }
};

// The codes the scanner types, each ended by Enter.
QString codigosLidos()
{
    QString codigos;
    for (int n = 0; n < Leituras; ++n)
        codigos += Codigos[n % 4] + QLatin1Char('\n');
    return codigos;
}

// Codes whose keys reached the X server further apart than a scan's keys may be, by the times the
// child reported ("HORAS", one per key press in the order the program got them, the scanner's
// first): "code:largest pause" for each.
QStringList codigosForaDoRitmo(const QString &horas)
{
    const QStringList t = horas.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList fora;
    const int teclasPorCodigo = int(Codigos[0].size()) + 1;
    for (int c = 0; c < Leituras; ++c) {
        qint64 maior = 0;
        for (int k = 1; k < teclasPorCodigo; ++k) {
            const int i = c * teclasPorCodigo + k;
            if (i >= t.size())
                return fora;
            maior = qMax(maior, t[i].toLongLong() - t[i - 1].toLongLong());
        }
        if (maior > LeitorJanelas::IntervaloLeituraMs)
            fora << QStringLiteral("%1:%2ms").arg(c + 1).arg(maior);
    }
    return fora;
}

struct Leitura
{
    Cenario cenario;
    int atrasoMs;
};

// What one run of the scenario gave.
struct Resultado
{
    bool completo = false;       // the run went to its end (else the test has failed already)
    QStringList foraDoRitmo;     // codes the keyboard did not type at a scanner's rhythm
    std::optional<QString> itens, fora, vendedor, textos, resposta;
    QString relato;
};

// A sale on a database of this process's: the till (a child on the X server) takes one scanned
// item and is killed; the recovery's question is what the next start shows.
struct CupomDeTillMorto
{
    FixtureVenda f;
    QProcessEnvironment ambiente;
    int execucoes = 0;

    CupomDeTillMorto()
    {
        f.sessao.reset();
        f.db.close();
        ambiente.insert(QStringLiteral("CORVANE_LEITURA_X_PASTA"), f.pasta.path());
        ambiente.insert(QStringLiteral("CORVANE_LEITURA_X_BANCO"), f.pasta.localDatabasePath());
    }
    // Each child with a lock folder of its own: a process killed inside the engine may leave
    // the lock table unusable.
    QProcessEnvironment paraFilho()
    {
        QProcessEnvironment env = ambiente;
        const QString travas = f.pasta.path() + QStringLiteral("/travas-%1").arg(++execucoes);
        QDir().mkpath(travas);
        env.insert(QStringLiteral("FIREBIRD_LOCK"), travas);
        return env;
    }
};

Resultado executa(const Leitura &leitura)
{
    Resultado r;
    ServidorX servidor;
    EXPECT_FALSE(servidor.display().isEmpty()) << "Xvfb did not start";
    if (servidor.display().isEmpty())
        return r;
    TecladoXTest teclado(servidor.display());
    EXPECT_TRUE(teclado.pronto()) << "the X server has no XTest";
    if (!teclado.pronto())
        return r;
    std::optional<CupomDeTillMorto> cupom;
    if (leitura.cenario == Cenario::PerguntaDaRecuperacao) {
        // The till sells one item, scanned, and is killed with its coupon open.
        cupom.emplace();
        Tela vendendo(servidor.display(), leitura.cenario, Fase::Venda, cupom->paraFilho());
        const bool pronta = vendendo.espera(QStringLiteral("PRONTO"), 180000).has_value();
        EXPECT_TRUE(pronta) << vendendo.relato().toStdString();
        if (!pronta)
            return r;
        EXPECT_TRUE(teclado.digita(QStringLiteral("7891000100509\n"), leitura.atrasoMs));
        const bool registrado = vendendo.espera(QStringLiteral("REGISTRADO"), 180000).has_value();
        EXPECT_TRUE(registrado) << vendendo.relato().toStdString();
        if (!registrado)
            return r;
        vendendo.mata();
    }
    Tela tela(servidor.display(), leitura.cenario, Fase::Recuperacao,
              cupom ? cupom->paraFilho() : QProcessEnvironment());
    // From "CAIXA LIVRE", or with the recovery's question up (it is asked while the screen is
    // being shown).
    const bool pronta = tela.espera(leitura.cenario == Cenario::CaixaLivre ? QStringLiteral("PRONTO")
                                                                              : QStringLiteral("JANELA PERGUNTA"),
                                    180000)
                            .has_value();
    EXPECT_TRUE(pronta) << tela.relato().toStdString();
    if (!pronta)
        return r;
    const std::optional<double> atraso = teclado.digita(codigosLidos(), leitura.atrasoMs);
    EXPECT_TRUE(atraso) << "a key could not be typed";
    if (!atraso)
        return r;
    // Every key reached the program; a run whose keys did not reach the server at a scanner's
    // rhythm ends here.
    bool todas = false;
    QElapsedTimer limite;
    limite.start();
    while (!todas && r.foraDoRitmo.isEmpty() && limite.elapsed() < 240000) {
        tela.espera(QStringLiteral("RITMO"), 1000);
        r.foraDoRitmo = tela.linhas(QStringLiteral("RITMO"));
        todas = !tela.linhas(QStringLiteral("TECLAS %1").arg(Leituras * 14)).isEmpty();
    }
    if (!r.foraDoRitmo.isEmpty()) {
        r.completo = true;
        return r;
    }
    EXPECT_TRUE(todas) << tela.relato().toStdString();
    if (!todas)
        return r;

    if (leitura.cenario == Cenario::CaixaLivre) {
        // The first code opened the sale and its salesperson window; the cashier answers it.
        const bool janela = tela.viu(QStringLiteral("JANELA VENDEDOR"))
                            || tela.espera(QStringLiteral("JANELA VENDEDOR"), 180000).has_value();
        EXPECT_TRUE(janela) << tela.relato().toStdString();
        if (!janela)
            return r;
        EXPECT_TRUE(teclado.digita(QStringLiteral("12\n\n"), 300));
    } else {
        // Every key reached the program, and the question is still up: no scanner's Enter
        // answered it. The cashier confirms it.
        EXPECT_FALSE(tela.viu(QStringLiteral("FECHOU"))) << tela.relato().toStdString();
        EXPECT_TRUE(teclado.digita(QStringLiteral("\n"), 300));
    }
    r.itens = tela.espera(QStringLiteral("ITENS"), 240000);
    EXPECT_TRUE(r.itens) << tela.relato().toStdString();
    if (!r.itens)
        return r;
    r.fora = tela.espera(QStringLiteral("FORA"), 60000);
    r.vendedor = tela.espera(QStringLiteral("VENDEDOR"), 60000);
    r.textos = tela.espera(QStringLiteral("TEXTOS"), 60000);
    r.resposta = tela.espera(QStringLiteral("RESPOSTA"), 60000);
    const std::optional<QString> horas = tela.espera(QStringLiteral("HORAS"), 60000);
    EXPECT_TRUE(tela.espera(QStringLiteral("FIM"), 60000)) << tela.relato().toStdString();
    EXPECT_TRUE(tela.terminou(60000));
    r.foraDoRitmo = codigosForaDoRitmo(horas.value_or(QString()));
    r.relato = tela.relato();
    r.completo = true;
    if (leitura.atrasoMs > 0)
        std::printf("keys at most %.1f ms behind their deadlines; %lld codes typed off a scanner's rhythm\n", *atraso,
                    (long long)r.foraDoRitmo.size());
    else
        std::printf("%lld codes typed off a scanner's rhythm\n", (long long)r.foraDoRitmo.size());
    return r;
}

// The judge of a run's rhythm: a pause of the rule's length inside a code is a scan's, one
// millisecond more is typing; the pause between two codes (after an Enter) is nobody's concern.
TEST(RitmoDaLeituraNoServidorX, CodigoComPausaAlemDaRegraNaoFoiLido)
{
    const int teclas = Leituras * 14;
    struct Caso
    {
        int tecla;    // the key press whose pause is changed (its code: tecla / 14 + 1)
        int pausaMs;
        const char *fora;
    };
    const Caso casos[] = {
        {0, 500, ""},                                           // before the first code
        {14, 500, ""},                                          // between codes 1 and 2
        {15, LeitorJanelas::IntervaloLeituraMs, ""},            // inside code 2, at the rule
        {15, LeitorJanelas::IntervaloLeituraMs + 1, "2:36ms"},  // inside code 2, beyond it
        {13, 40, "1:40ms"},                                     // the Enter of code 1
        {teclas - 1, 90, "200:90ms"},                           // the last Enter
    };
    for (const Caso &c : casos) {
        QStringList horas;
        qint64 t = 1000;
        for (int n = 0; n < teclas; ++n) {
            t += n == c.tecla ? c.pausaMs : 10;
            horas << QString::number(t);
        }
        EXPECT_EQ(codigosForaDoRitmo(horas.join(QLatin1Char(' '))).join(QLatin1Char(' ')), QString::fromLatin1(c.fora))
            << "key " << c.tecla << ", pause " << c.pausaMs;
    }
}

class LeituraNoServidorX : public testing::TestWithParam<Leitura>
{
};

TEST_P(LeituraNoServidorX, DuzentosCodigosEntramTodosEmOrdemESoOCaixaRespondeAsJanelas)
{
    const QStringList args = QCoreApplication::arguments();
    if (const int papel = args.indexOf(QString::fromLatin1(PapelTela)); papel >= 0) {
        EXPECT_EQ(telaNoServidorX(Cenario(args.value(papel + 1).toInt()), Fase(args.value(papel + 2).toInt())), 0);
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it): the scanner's keys through a real X "
                        "server are not tried";
    const Leitura leitura = GetParam();
    if (leitura.atrasoMs > 10 && qEnvironmentVariableIsEmpty("CORVANE_LEITURA_X_TODAS"))
        GTEST_SKIP() << "run with CORVANE_LEITURA_X_TODAS=1 (README)";
    // A run whose keyboard fell off a scanner's rhythm is tried again (three runs at most).
    Resultado r;
    QStringList foraDoRitmo;
    for (int vez = 0; vez < 3; ++vez) {
        r = executa(leitura);
        if (!r.completo)
            return;
        if (r.foraDoRitmo.isEmpty())
            break;
        foraDoRitmo << QStringLiteral("run %1: %2").arg(vez + 1).arg(r.foraDoRitmo.join(QLatin1Char(' ')));
    }
    // No scanner typed here: the rule is not tried (what the server got is said).
    if (!r.foraDoRitmo.isEmpty())
        GTEST_SKIP() << "this machine held the keyboard back in every run, the X server got no run of scanner "
                        "codes (code:largest pause): "
                     << foraDoRitmo.join(QLatin1String("; ")).toStdString();
    const int antes = leitura.cenario == Cenario::PerguntaDaRecuperacao ? 1 : 0;
    EXPECT_EQ(r.itens->toInt(), antes + Leituras) << r.relato.toStdString();
    EXPECT_EQ(r.fora.value_or(QStringLiteral("?")), QString()) << "items out of order (item:product)";
    if (leitura.cenario == Cenario::CaixaLivre) {
        EXPECT_EQ(r.vendedor.value_or(QString()), QStringLiteral("12"));
        // Only the cashier's keys reached the salesperson's search.
        EXPECT_EQ(r.textos.value_or(QString()), QStringLiteral("1|12|CARLOS"));
    } else {
        EXPECT_EQ(r.resposta.value_or(QString()), QString::number(QDialog::Accepted));
    }
}

INSTANTIATE_TEST_SUITE_P(
    ScannerNoXvfb, LeituraNoServidorX,
    testing::Values(Leitura{Cenario::CaixaLivre, 0}, Leitura{Cenario::CaixaLivre, 10}, Leitura{Cenario::CaixaLivre, 20},
                    Leitura{Cenario::PerguntaDaRecuperacao, 0}, Leitura{Cenario::PerguntaDaRecuperacao, 10},
                    Leitura{Cenario::PerguntaDaRecuperacao, 20}),
    [](const testing::TestParamInfo<Leitura> &i) {
        return std::string(i.param.cenario == Cenario::CaixaLivre ? "CaixaLivre" : "PerguntaDaRecuperacao") + "_"
               + std::to_string(i.param.atrasoMs) + "ms";
    });

} // namespace
