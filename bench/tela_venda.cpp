// The sale screen's cost per item: the real sale window (TfrmVenda, composed as the program
// composes it) on a 1366 x 768 offscreen screen, painted into its backing store, takes codes as a
// scanner sends them (the 13 digits and Enter put in the event queue at once) on a local database
// of 100,000 products; against a bare Qt window of the same size whose one line edit takes the
// same keys and is emptied by Enter. Each side's figure covers the keys' delivery, the work they
// start and every paint until the event queue is empty again.
// - BM_TelaVenda: 300 items in sales of 100, each sale on a new screen opened by its first code
//   (the screen's making outside the measure). The process CPU per item (getrusage, every thread:
//   cpu = usr + sys), the bare side's (bare_*, measured in the same run when it has not run yet)
//   and the ratios x_bare_cpu and x_bare_usr. The sale's item also stores its row and prints its
//   line (the database engine's commit is most of the kernel time), which the bare side does not.
// - BM_JanelaNua: the bare window alone.
// Times follow the machine; instruction counts do not:
//   valgrind --tool=callgrind --instr-atstart=no --toggle-collect='*itemTelaVenda*' \
//       --toggle-collect='*itemJanelaNua*' build/release/bench/bench_tela_venda
// then `callgrind_annotate --inclusive=yes` gives both functions, each over its side's 300 items.
#include "app/composicao.h"
#include "app/globais.h"
#include "devices/printer/camadaimpressao.h"
#include "platform/core/memoria.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "platform/ui/scripteddialogservice.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/tfrmvenda.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QProcess>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScreen>
#include <QSqlError>
#include <QStandardPaths>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include <sys/resource.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define INSTRUMENTA_INICIO() CALLGRIND_START_INSTRUMENTATION
#define INSTRUMENTA_FIM() CALLGRIND_STOP_INSTRUMENTATION
#else
#define INSTRUMENTA_INICIO() ((void)0)
#define INSTRUMENTA_FIM() ((void)0)
#define RUNNING_ON_VALGRIND 0
#endif

namespace {

using namespace corvane;

constexpr int Produtos = 100000;
constexpr int ItensPorVenda = 100;
constexpr int LarguraTela = 1366;
constexpr int AlturaTela = 768;

void falha(const QString &texto)
{
    std::fprintf(stderr, "bench_tela_venda: %s\n", qPrintable(texto));
    std::exit(1);
}

QString barra(int codigo)
{
    return QStringLiteral("789") + QString::number(codigo).rightJustified(10, QLatin1Char('0'));
}

void exec(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        falha(sql + QStringLiteral(": ") + q.lastError().text());
}

// The local database of a receipt terminal (printer on a port file, no salesperson asked, the
// coupon numbered by itself) with the catalogue.
QSqlDatabase banco()
{
    static QTemporaryDir dir;
    static QSqlDatabase db = [] {
        const QString pdv = dir.path() + QStringLiteral("/PDV");
        QDir().mkpath(pdv + QStringLiteral("/BD"));
        setProgramFolder(pdv);
        QString erro;
        const QString caminho = pdv + QStringLiteral("/BD/DATPDV.FDB");
        if (!db::prepareFirebirdEnvironment(QString(), &erro)
            || !db::createDatabase(caminho, QStringLiteral(CORVANE_DB_DIR "/local"), &erro))
            falha(erro);
        db::ConnectionSettings s;
        s.path = caminho;
        QSqlDatabase b = db::openDatabase(QStringLiteral("bench_tela_venda"), s, &erro);
        if (!b.isOpen())
            falha(erro);
        db::Transaction t(b);
        exec(b, QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, IMPRESSORA_TIPO, IMPRESSORA_PORTA, BALANCA_NDIGITOS, "
                               "LIMITE_PRECO, BALANCA_PUXA_PESO, MOSTRA_BALAO_PRODUTO, CONFERE_CASA_DECIMAL, "
                               "IDENTIFICA_VENDEDOR, SOLICITA_ID_CUPOM, PDV_ABERTO) "
                               "VALUES (1, 1, 'LPT1', 5, -1, 1, 1, 0, 1, 1, 'NAO')"));
        exec(b, QStringLiteral("INSERT INTO SEQUENCIA (NUMERO, BAIXA) VALUES (0, 1)"));
        exec(b, QStringLiteral("INSERT INTO EMITENTE (CODIGO, COD_EMP, FANTASIA) VALUES (1, 1, 'MERCADO')"));
        QSqlQuery q(b);
        if (!q.prepare(QStringLiteral("INSERT INTO ESTOQUE (CODIGO, NOME, COD_BARRA, REFERENCIA, UNIDADE, CST, CSOSN, "
                                      "CFOP, ALIQUOTA, ESTOQUE, PRECO_VENDA, SITUACAO) "
                                      "VALUES (?, ?, ?, ?, 'UN', '060', '102', '5102', 0, 100000, ?, 0)")))
            falha(q.lastError().text());
        for (int i = 1; i <= Produtos; ++i) {
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("PRODUTO DE MERCEARIA %1").arg(i));
            q.addBindValue(barra(i));
            q.addBindValue(QStringLiteral("REF-%1").arg(i));
            q.addBindValue(1.0 + (i % 500) / 10.0);
            if (!q.exec())
                falha(q.lastError().text());
        }
        q.finish();
        try {
            t.commit();
        } catch (const db::DatabaseError &e) {
            falha(e.message());
        }
        return b;
    }();
    return db;
}

// Puts a code and Enter in the event queue at once, as a scanner sends them, to the widget with
// the keyboard focus.
void escaneia(const QString &codigo)
{
    QWidget *alvo = QApplication::focusWidget();
    if (!alvo)
        falha(QStringLiteral("no widget has the keyboard focus"));
    for (const QChar c : codigo) {
        const int key = Qt::Key_0 + c.digitValue();
        QApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
        QApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c)));
    }
    QApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
    QApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
}

// Runs the event loop until `pronto` holds and nothing is left to deliver or paint.
template<typename Pronto>
void ateOFim(Pronto pronto)
{
    for (int voltas = 0; !pronto(); ++voltas) {
        if (voltas > 100000)
            falha(QStringLiteral("the item was not registered"));
        QApplication::processEvents(QEventLoop::AllEvents);
    }
    // The paints the item asked for (the window's update request comes as a posted event).
    QApplication::sendPostedEvents();
    QApplication::processEvents(QEventLoop::AllEvents);
}

// The process's CPU (every thread: the database engine's too), user and kernel, microseconds.
struct Cpu
{
    double usuario = 0, sistema = 0;
    static Cpu agora()
    {
        rusage r{};
        getrusage(RUSAGE_SELF, &r);
        return {double(r.ru_utime.tv_sec) * 1e6 + double(r.ru_utime.tv_usec),
                double(r.ru_stime.tv_sec) * 1e6 + double(r.ru_stime.tv_usec)};
    }
};

struct Medida
{
    Cpu cpu;
    int itens = 0;
    void soma(const Cpu &antes, const Cpu &depois)
    {
        cpu.usuario += depois.usuario - antes.usuario;
        cpu.sistema += depois.sistema - antes.sistema;
    }
    double usuario() const { return cpu.usuario / qMax(1, itens); }
    double sistema() const { return cpu.sistema / qMax(1, itens); }
    double total() const { return usuario() + sistema(); }
    void publica(benchmark::State &state, const std::string &prefixo) const
    {
        state.counters[prefixo + "cpu_item_us"] = total();
        state.counters[prefixo + "usr_item_us"] = usuario();
        state.counters[prefixo + "sys_item_us"] = sistema();
    }
};

Medida g_nua; // the bare window's figures, the latest measured in this run

// One code on the sale screen, up to its line painted and the queue empty.
[[gnu::noinline]] void itemTelaVenda(sale::TfrmVenda &tela, const QString &codigo, int esperados)
{
    escaneia(codigo);
    ateOFim([&] { return tela.sessao().QtdeItens >= esperados; });
}

// One code on the bare window, up to its line edit emptied, painted and the queue empty.
[[gnu::noinline]] void itemJanelaNua(QLineEdit &campo, const int &lidos, const QString &codigo, int esperados)
{
    escaneia(codigo);
    ateOFim([&] { return lidos >= esperados && campo.text().isEmpty(); });
}

// The program's wiring, the terminal's globals and a dialog service that answers nothing: a
// dialog shown during the measure would stop it (every one is reported).
struct Programa
{
    app::ComposicaoPrograma composicao;
    ui::ScriptedDialogService dialogos;
    Programa()
    {
        banco();
        app::reiniciaGlobais();
        app::Globais &g = app::globais();
        g.CodCaixa = 1;
        g.SerieCaixa = QStringLiteral("CX001");
        g.SolicitaIdCupom = 1;
        g.CaixaAberto = true;
        g.CasasDecimais = 2;
        composicao.compoe();
        devices::CriaImpressora()->setPausaLinha(0); // the file takes the bytes at once
    }
    ~Programa()
    {
        sale::janelasVenda().limpa();
        sale::instalaMontagemFechamento(nullptr);
        devices::LiberaImpressora();
    }
    void confereDialogos()
    {
        if (!dialogos.calls().isEmpty()) {
            const auto &c = dialogos.calls().constFirst();
            falha(QStringLiteral("a dialog was shown: ") + c.caption + QStringLiteral(" ") + c.text + c.formClass);
        }
    }
};

// The sale before is put away as a declined recovery would, so the next screen opens none.
void limpaVenda(QSqlDatabase db)
{
    db::Transaction t(db);
    exec(db, QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_DELETE"));
    exec(db, QStringLiteral("UPDATE PARAMETROS SET PDV_ABERTO = 'NAO' WHERE COD_CAIXA = 1"));
    t.commit();
}

// `itens` items on the real screen, new sales of ItensPorVenda each; the CPU around the items only.
Medida telaVenda(int itens, benchmark::State *state)
{
    Programa programa;
    QSqlDatabase db = banco();
    QRandomGenerator aleatorio(42);
    Medida m;
    while (m.itens < itens) {
        limpaVenda(db);
        auto tela = std::make_unique<sale::TfrmVenda>(nullptr, programa.composicao.ambiente(), db);
        tela->sessao().setEspera([](int) {});
        tela->show();
        tela->activateWindow();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents(QEventLoop::AllEvents);
        programa.confereDialogos();
        if (QApplication::focusWidget() != tela->ed_barra())
            falha(QStringLiteral("the code field has not the focus"));
        if (tela->size() != QSize(LarguraTela, AlturaTela))
            falha(QStringLiteral("the screen is %1 x %2").arg(tela->width()).arg(tela->height()));
        if (state)
            state->ResumeTiming();
        INSTRUMENTA_INICIO();
        const Cpu antes = Cpu::agora();
        for (int n = 1; n <= ItensPorVenda && m.itens < itens; ++n, ++m.itens)
            itemTelaVenda(*tela, barra(1 + int(aleatorio.bounded(Produtos))), n);
        m.soma(antes, Cpu::agora());
        INSTRUMENTA_FIM();
        if (state)
            state->PauseTiming();
        programa.confereDialogos();
        if (tela->grid()->model()->rowCount() < qMin(itens, ItensPorVenda))
            falha(QStringLiteral("the grid holds %1 rows").arg(tela->grid()->model()->rowCount()));
        tela.reset();
    }
    limpaVenda(db);
    return m;
}

// `itens` codes on the bare window: a top-level window of the screen's size holding one line edit.
Medida janelaNua(int itens, benchmark::State *state)
{
    QWidget janela;
    janela.setWindowFlag(Qt::FramelessWindowHint, true);
    auto *layout = new QVBoxLayout(&janela);
    auto *campo = new QLineEdit(&janela);
    layout->addWidget(campo);
    layout->addStretch(1);
    int lidos = 0;
    QObject::connect(campo, &QLineEdit::returnPressed, [&] {
        ++lidos;
        campo->clear();
    });
    janela.setGeometry(janela.screen()->geometry());
    janela.show();
    janela.activateWindow();
    campo->setFocus();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents);
    if (QApplication::focusWidget() != campo)
        falha(QStringLiteral("the bare line edit has not the focus"));
    QRandomGenerator aleatorio(42);
    if (state)
        state->ResumeTiming();
    INSTRUMENTA_INICIO();
    Medida m;
    const Cpu antes = Cpu::agora();
    for (; m.itens < itens; ++m.itens)
        itemJanelaNua(*campo, lidos, barra(1 + int(aleatorio.bounded(Produtos))), m.itens + 1);
    m.soma(antes, Cpu::agora());
    INSTRUMENTA_FIM();
    if (state)
        state->PauseTiming();
    return m;
}

void BM_TelaVenda(benchmark::State &state)
{
    const int itens = int(state.range(0));
    Medida m;
    for (auto _ : state) {
        state.PauseTiming();
        m = telaVenda(itens, &state);
        state.ResumeTiming();
    }
    m.publica(state, "");
    if (g_nua.itens == 0)
        g_nua = janelaNua(itens, nullptr); // the bare side has not run yet in this run
    g_nua.publica(state, "bare_");
    state.counters["x_bare_cpu"] = m.total() / g_nua.total();
    state.counters["x_bare_usr"] = m.usuario() / g_nua.usuario();
}
BENCHMARK(BM_TelaVenda)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_JanelaNua(benchmark::State &state)
{
    const int itens = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        g_nua = janelaNua(itens, &state);
        state.ResumeTiming();
    }
    g_nua.publica(state, "");
}
BENCHMARK(BM_JanelaNua)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);

// Instructions of `funcao` over its side's items: this program run again under callgrind with
// `filtro`, only that function counted (in every thread it runs on). 0 when it could not run.
double instrucoes(const QString &filtro, const QString &funcao)
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty())
        return 0;
    QTemporaryDir pasta;
    const QString saida = pasta.path() + QStringLiteral("/callgrind.out");
    QProcess filho;
    filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    filho.start(valgrind, {QStringLiteral("--tool=callgrind"), QStringLiteral("--instr-atstart=no"),
                           QStringLiteral("--callgrind-out-file=") + saida,
                           QStringLiteral("--toggle-collect=*") + funcao + QLatin1Char('*'),
                           QCoreApplication::applicationFilePath(), QStringLiteral("--benchmark_filter=") + filtro});
    if (!filho.waitForFinished(-1) || filho.exitCode() != 0)
        return 0;
    QFile f(saida);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The file ends with the totals of every function counted.
    double total = 0;
    while (!f.atEnd()) {
        const QByteArray linha = f.readLine().trimmed();
        if (linha.startsWith("totals:"))
            total = linha.mid(7).trimmed().toDouble();
    }
    return total;
}

// Both sides' instructions per item, counted by callgrind (it runs each side once, whatever
// the repetitions): the measure that does not follow the machine's load. Skipped without
// valgrind, and inside a run under it.
void BM_InstrucoesPorItem(benchmark::State &state)
{
    static double nossas = -1, nuas = -1;
    if (RUNNING_ON_VALGRIND) {
        state.SkipWithError("under valgrind already");
        return;
    }
    for (auto _ : state) {
        if (nossas < 0) {
            nossas = instrucoes(QStringLiteral("BM_TelaVenda"), QStringLiteral("itemTelaVenda"));
            nuas = instrucoes(QStringLiteral("BM_JanelaNua"), QStringLiteral("itemJanelaNua"));
        }
    }
    if (nossas <= 0 || nuas <= 0) {
        state.SkipWithError("valgrind's callgrind did not run");
        return;
    }
    const double itens = double(state.range(0));
    state.counters["instrucoes_item"] = nossas / itens;
    state.counters["bare_instrucoes_item"] = nuas / itens;
    state.counters["x_bare_instrucoes"] = nossas / nuas;
}
BENCHMARK(BM_InstrucoesPorItem)->Arg(300)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

// The allocator as the till's start-up sets it, on an offscreen screen of 1366 x 768 (its
// configuration file written beside the program's folder).
int main(int argc, char **argv)
{
    corvane::ajustaAlocador();
    QTemporaryDir pasta;
    const QString configuracao = pasta.path() + QStringLiteral("/offscreen.json");
    {
        QFile f(configuracao);
        if (!f.open(QIODevice::WriteOnly))
            falha(QStringLiteral("offscreen configuration"));
        f.write(QStringLiteral("{\"screens\": [{\"name\": \"tela\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                               "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                    .arg(LarguraTela)
                    .arg(AlturaTela)
                    .toUtf8());
    }
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(configuracao));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
