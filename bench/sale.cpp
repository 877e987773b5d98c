// Item entry on a local database holding 100,000 products: from Enter in the code field to
// the registered row (product lookup by barcode, the CUPOM_ITEM_TEMP row and its commit, the
// grid model's new row, the receipt printer's sell-item step written to a file) and what the
// program's composition runs after every item, as on the sale screen (the promotions read and
// applied).
// Reports p50 and p99 of the single entries as counters (microseconds), beside the bare round
// trip the database needs for the same row (SELECT by barcode + INSERT + COMMIT, run first in
// the same process) and the ratio of the two; the transactions per item, those started for
// writing, and the statements prepared per item. The printer's pause after each line is 0 here
// (the file takes the bytes at once); BM_EnterComAPausaDaImpressora keeps the till's pause and
// prints the latency the cashier sees beside the figure without it.
#include "app/composicao.h"
#include "app/globais.h"
#include "devices/printer/camadaimpressao.h"
#include "platform/core/memoria.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "sale/store/repositoriovenda.h"
#include "sale/ui/modelosvenda.h"
#include "sale/core/sessaovenda.h"

#include "contagem_motor.h"
#include "escritas.h"
#include "firebird_nu.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <sys/resource.h>

// Under callgrind, only the measured loops are instrumented (run it with --instr-atstart=no):
// the catalogue's creation then takes seconds, not minutes.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define INSTRUMENTA_INICIO() CALLGRIND_START_INSTRUMENTATION
#define INSTRUMENTA_FIM() CALLGRIND_STOP_INSTRUMENTATION
#else
#define INSTRUMENTA_INICIO() ((void)0)
#define INSTRUMENTA_FIM() ((void)0)
#endif

namespace {

constexpr int Produtos = 100000;

QString barra(int codigo)
{
    return QStringLiteral("789") + QString::number(codigo).rightJustified(10, QLatin1Char('0'));
}

void falha(const QString &texto)
{
    std::fprintf(stderr, "bench_sale: %s\n", qPrintable(texto));
    std::exit(1);
}

QSqlDatabase bancoComCatalogo()
{
    static QTemporaryDir dir;
    static QSqlDatabase db = [] {
        const QString pdv = dir.path() + QStringLiteral("/PDV");
        QDir().mkpath(pdv + QStringLiteral("/BD"));
        corvane::setProgramFolder(pdv);
        QString erro;
        const QString caminho = pdv + QStringLiteral("/BD/DATPDV.FDB");
        if (!corvane::db::prepareFirebirdEnvironment(QString(), &erro)
            || !corvane::db::createDatabase(caminho, QStringLiteral(CORVANE_DB_DIR "/local"), &erro))
            falha(erro);
        corvane::db::ConnectionSettings s;
        s.path = caminho;
        QSqlDatabase banco = corvane::db::openDatabase(QStringLiteral("bench_sale"), s, &erro);
        if (!banco.isOpen())
            falha(erro);
        corvane::db::Transaction t(banco);
        QSqlQuery q(banco);
        for (const QString &sql :
             {QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, IMPRESSORA_TIPO, IMPRESSORA_PORTA, BALANCA_NDIGITOS, "
                             "LIMITE_PRECO, BALANCA_PUXA_PESO, MOSTRA_BALAO_PRODUTO, CONFERE_CASA_DECIMAL, "
                             "IDENTIFICA_VENDEDOR, PDV_ABERTO) VALUES (1, 1, '%1', 5, -1, 1, 1, 0, 1, 'NAO')")
                  .arg(pdv + QStringLiteral("/cupom.txt")),
              QStringLiteral("INSERT INTO SEQUENCIA (NUMERO, BAIXA) VALUES (0, 1)"),
              QStringLiteral("INSERT INTO EMITENTE (CODIGO, COD_EMP, FANTASIA) VALUES (1, 1, 'MERCADO')")}) {
            if (!q.exec(sql))
                falha(q.lastError().text());
        }
        if (!q.prepare(QStringLiteral("INSERT INTO ESTOQUE (CODIGO, NOME, COD_BARRA, REFERENCIA, UNIDADE, CST, CSOSN, "
                                      "CFOP, ALIQUOTA, ESTOQUE, PRECO_VENDA, SITUACAO) "
                                      "VALUES (?, ?, ?, ?, 'UN', '060', '102', '5102', 0, 100, ?, 0)")))
            falha(q.lastError().text());
        for (int i = 1; i <= Produtos; ++i) {
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("PRODUTO %1").arg(i));
            q.addBindValue(barra(i));
            q.addBindValue(QStringLiteral("REF-%1").arg(i));
            q.addBindValue(1.0 + (i % 500) / 10.0);
            if (!q.exec())
                falha(q.lastError().text());
        }
        try {
            t.commit();
        } catch (const corvane::db::DatabaseError &e) {
            falha(e.message());
        }
        return banco;
    }();
    return db;
}

// The process's user and kernel CPU and its context switches, summed over the measured items:
// where the CPU beyond the bare side goes (our code, or the kernel's work for our calls).
struct Uso
{
    double usuarioUs = 0;
    double sistemaUs = 0;
    double trocas = 0;

    static Uso agora()
    {
        rusage r{};
        getrusage(RUSAGE_SELF, &r);
        return {double(r.ru_utime.tv_sec) * 1e6 + double(r.ru_utime.tv_usec),
                double(r.ru_stime.tv_sec) * 1e6 + double(r.ru_stime.tv_usec), double(r.ru_nvcsw + r.ru_nivcsw)};
    }
    void soma(const Uso &antes, const Uso &depois)
    {
        usuarioUs += depois.usuarioUs - antes.usuarioUs;
        sistemaUs += depois.sistemaUs - antes.sistemaUs;
        trocas += depois.trocas - antes.trocas;
    }
    void contadores(benchmark::State &state, double itens) const
    {
        state.counters["usr_item_us"] = usuarioUs / itens;
        state.counters["sys_item_us"] = sistemaUs / itens;
        state.counters["trocas_item"] = trocas / itens;
    }
};

struct Percentis
{
    double p50 = 0;
    double p99 = 0;
};

Percentis percentis(QList<double> tempos)
{
    std::sort(tempos.begin(), tempos.end());
    if (tempos.isEmpty())
        return {};
    return {tempos.at(int(tempos.size() * 0.50)), tempos.at(qMin(int(tempos.size() * 0.99), int(tempos.size()) - 1))};
}

Percentis g_bare;
double g_bareEscritas = 0;
double g_bareCpu = 0; // process CPU per item, microseconds
Uso g_bareUso;

// One item of the bare side, in a function of its own so that an instruction count can be
// taken of it alone (valgrind --tool=callgrind --toggle-collect='*itemNu*').
[[gnu::noinline]] void itemNu(benchnu::Banco &banco, benchnu::Comando &sel, benchnu::Comando &ins, QFile &porta,
                              const QByteArray &codigo, int n)
{
    Firebird::ITransaction *tra = banco.inicia();
    sel.texto(0, codigo.constData());
    if (!sel.primeiraLinha(tra))
        falha(QStringLiteral("bare select: no row"));
    const std::string chave = "BARE" + std::to_string(n);
    const double preco = sel.realDe(14);
    const std::string unidade = sel.textoDe(8), cst = sel.textoDe(9), nome = sel.textoDe(1);
    ins.texto(0, chave.c_str());
    ins.texto(1, "BARE");
    ins.inteiro(2, n);
    ins.inteiro(3, sel.inteiroDe(0));
    ins.texto(4, unidade.c_str());
    ins.real(5, 1);
    ins.real(6, preco);
    ins.real(7, preco);
    ins.real(8, 0);
    ins.real(9, 0);
    ins.real(10, preco);
    ins.texto(11, cst.c_str());
    ins.real(12, sel.realDe(12));
    ins.inteiro(13, 0);
    ins.texto(14, "F1");
    ins.texto(15, nullptr);
    ins.texto(16, nullptr);
    ins.inteiro(17, 0);
    ins.texto(18, nullptr);
    ins.executa(tra);
    benchnu::Banco::confirma(tra);
    const std::string linha = std::to_string(n) + " " + nome + " 1 " + unidade + " x " + std::to_string(preco) + "\n";
    porta.write(linha.data(), qint64(linha.size()));
}

// What the engine itself needs for one item, as a plain program would do it: the product read by
// its barcode (every column the till reads) and the temporary row written through the same
// procedure, in one transaction, committed, with both statements prepared once; then the item's
// line appended to the printer's port file, kept open. Items are entered while `mais()` says so
// (it may enter items of ours in between: each item's figures are taken around it alone); the
// figures go to g_bare*.
void idaEVoltaNua(const std::function<bool()> &mais)
{
    using namespace corvane;
    bancoComCatalogo(); // the database and the program folder
    benchnu::Banco banco(QFile::encodeName(corvane::PastaAplicativo() + QStringLiteral("/BD/DATPDV.FDB")).toStdString());
    auto sel = banco.prepara("SELECT FIRST 1 CODIGO, NOME, COD_BARRA, REFERENCIA, COR, TAMANHO, GRUPO, SUBGRUPO, "
                             "UNIDADE, CST, CSOSN, CFOP, ALIQUOTA, ESTOQUE, PRECO_VENDA, PRECO_PROMOCAO, "
                             "INICIO_PROMOCAO, FINAL_PROMOCAO, DATA_PROMO_RELAMPAGO, USA_TB_PC, INVERTE_PRECO_QTD, "
                             "FOTO FROM ESTOQUE WHERE COD_BARRA = ? AND SITUACAO IS NOT NULL AND SITUACAO <> 1");
    auto ins = banco.prepara("EXECUTE PROCEDURE ST_CUPOM_ITEM_TEMP_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                             "?, ?, ?, ?, ?)");
    QFile porta(corvane::PastaAplicativo() + QStringLiteral("/cupom-bare.txt"));
    if (!porta.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        falha(QStringLiteral("bare port file"));
    QList<double> tempos;
    QRandomGenerator aleatorio(7);
    int n = 0;
    long long escritas = 0;
    double cpu = 0;
    Uso uso;
    INSTRUMENTA_INICIO();
    try {
        while (mais()) {
            const QByteArray codigo = barra(1 + int(aleatorio.bounded(Produtos))).toLatin1();
            const long long escritasAntes = benchescritas::chamadasDeEscrita();
            QElapsedTimer relogio;
            relogio.start();
            const double cpuAntes = benchescritas::cpuProcessoUs();
            const Uso usoAntes = Uso::agora();
            itemNu(banco, *sel, *ins, porta, codigo, ++n);
            uso.soma(usoAntes, Uso::agora());
            cpu += benchescritas::cpuProcessoUs() - cpuAntes;
            tempos << relogio.nsecsElapsed() / 1000.0;
            escritas += benchescritas::chamadasDeEscrita() - escritasAntes;
        }
    } catch (const std::exception &e) {
        falha(QStringLiteral("bare: ") + QString::fromLocal8Bit(e.what()));
    }
    INSTRUMENTA_FIM();
    g_bare = percentis(tempos);
    g_bareEscritas = double(escritas) / double(qMax(1, n));
    g_bareCpu = cpu / double(qMax(1, n));
    g_bareUso = uso;
    g_bareUso.usuarioUs /= double(qMax(1, n));
    g_bareUso.sistemaUs /= double(qMax(1, n));
    g_bareUso.trocas /= double(qMax(1, n));
    Firebird::ITransaction *tra = banco.inicia();
    benchnu::Banco::confirma(tra);
    QSqlDatabase db = bancoComCatalogo();
    db::Transaction t(db);
    QSqlQuery limpa(db);
    limpa.exec(QStringLiteral("DELETE FROM CUPOM_ITEM_TEMP WHERE COD_CUPOM = 'BARE'"));
    t.commit();
}

void BM_IdaEVoltaDoBanco(benchmark::State &state)
{
    idaEVoltaNua([&] { return state.KeepRunning(); });
    state.counters["p50_us"] = g_bare.p50;
    state.counters["p99_us"] = g_bare.p99;
    state.counters["escritas_item"] = g_bareEscritas;
    state.counters["cpu_item_us"] = g_bareCpu;
    g_bareUso.contadores(state, 1);
}
BENCHMARK(BM_IdaEVoltaDoBanco)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The till, from Enter on the code field to the line in the grid: a new sale every 100 items
// (outside the measure), the figures of the items entered summed. The program's composition is
// plugged in as main does, so the steps it registers after each item run as on the sale screen.
// `pausaLinha`: the printer's pause after each line in ms (0: none; -1: the till's own).
struct Caixa
{
    corvane::app::ComposicaoPrograma composicao;
    QSqlDatabase db = bancoComCatalogo();
    std::unique_ptr<corvane::sale::SessaoVenda> sessao;
    std::unique_ptr<corvane::sale::ModeloGridVenda> modelo;
    QRandomGenerator aleatorio{42};
    int itensNaVenda = 0;
    QList<double> tempos;
    long long escritas = 0;
    long long transacoes = 0, transacoesEscrita = 0, preparadas = 0;
    double cpu = 0;
    Uso uso;

    explicit Caixa(int pausaLinha = 0)
    {
        using namespace corvane;
        app::Globais &g = app::globais();
        g.CodCaixa = 1;
        g.SerieCaixa = QStringLiteral("CX001");
        g.SolicitaIdCupom = 1;
        composicao.compoe();
        if (pausaLinha >= 0)
            devices::CriaImpressora()->setPausaLinha(pausaLinha);
        sessao = std::make_unique<sale::SessaoVenda>(composicao.ambiente(), db,
                                                     std::make_unique<sale::store::RepositorioVenda>(db));
        sessao->setEspera([](int) {});
        sessao->Inicializa();
        modelo = std::make_unique<sale::ModeloGridVenda>(*sessao);
    }
    ~Caixa()
    {
        modelo.reset();
        sessao.reset();
        corvane::devices::LiberaImpressora();
    }
    Caixa(const Caixa &) = delete;
    Caixa &operator=(const Caixa &) = delete;

    bool vendaDevida() const { return !sessao->EstadoCupom.aberto || itensNaVenda == 100; }

    // The sale before is put away as a declined recovery would (an opening never wipes a sale
    // left open), and a new one opened.
    void novaVenda()
    {
        for (const char *sql :
             {"EXECUTE PROCEDURE ST_CUPOM_TEMP_DELETE", "UPDATE PARAMETROS SET PDV_ABERTO = 'NAO' WHERE COD_CAIXA = 1"}) {
            QSqlQuery q(db);
            if (!q.exec(QString::fromLatin1(sql)))
                falha(QString::fromLatin1(sql) + QStringLiteral(": ") + q.lastError().text());
        }
        sessao->EstadoCupom.aberto = false;
        if (!sessao->Abre_Venda())
            falha(QStringLiteral("Abre_Venda: ") + sessao->mensagem());
        itensNaVenda = 0;
    }

    void entra()
    {
        const QString codigo = barra(1 + int(aleatorio.bounded(Produtos)));
        const long long escritasAntes = benchescritas::chamadasDeEscrita();
        const long long transacoesAntes = contagemmotor::iniciadas(), escritaAntes = contagemmotor::deEscrita();
        const long long preparadasAntes = contagemmotor::preparadas();
        const double cpuAntes = benchescritas::cpuProcessoUs();
        const Uso usoAntes = Uso::agora();
        QElapsedTimer relogio;
        relogio.start();
        const auto r = sessao->EntradaCodigo(codigo);
        tempos << relogio.nsecsElapsed() / 1000.0;
        uso.soma(usoAntes, Uso::agora());
        cpu += benchescritas::cpuProcessoUs() - cpuAntes;
        escritas += benchescritas::chamadasDeEscrita() - escritasAntes;
        transacoes += contagemmotor::iniciadas() - transacoesAntes;
        transacoesEscrita += contagemmotor::deEscrita() - escritaAntes;
        preparadas += contagemmotor::preparadas() - preparadasAntes;
        if (r != corvane::sale::SessaoVenda::ResultadoEntrada::Registrado)
            falha(QStringLiteral("entrada recusada: ") + sessao->mensagem());
        ++itensNaVenda;
    }

    double itens() const { return double(qMax<qsizetype>(1, tempos.size())); }

    // The engine's work per item: transactions, those started for writing, statements prepared.
    void contadoresMotor(benchmark::State &state) const
    {
        state.counters["transacoes_item"] = double(transacoes) / itens();
        state.counters["transacoes_escrita_item"] = double(transacoesEscrita) / itens();
        state.counters["preparadas_item"] = double(preparadas) / itens();
    }
};

Percentis g_semPausa; // BM_EnterAteLinhaRegistrada's figures, the latest in this run

void BM_EnterAteLinhaRegistrada(benchmark::State &state)
{
    Caixa caixa;
    INSTRUMENTA_INICIO();
    for (auto _ : state) {
        if (caixa.vendaDevida()) {
            state.PauseTiming();
            caixa.novaVenda();
            state.ResumeTiming();
        }
        caixa.entra();
    }
    INSTRUMENTA_FIM();
    const Percentis p = percentis(caixa.tempos);
    state.counters["p50_us"] = p.p50;
    state.counters["p99_us"] = p.p99;
    state.counters["linhas_grid"] = caixa.modelo->rowCount();
    state.counters["escritas_item"] = double(caixa.escritas) / caixa.itens();
    state.counters["cpu_item_us"] = caixa.cpu / caixa.itens();
    caixa.uso.contadores(state, caixa.itens());
    caixa.contadoresMotor(state);
    g_semPausa = p;
    if (g_bare.p99 <= 0) {
        // The bare engine has not run yet in this run: it is measured now, after our side.
        int n = 0;
        idaEVoltaNua([&] { return n++ < 2000; });
    }
    // The goal: the p50 no more than 1.5 times the bare engine's, measured in the same run.
    state.counters["x_bare_p50"] = p.p50 / g_bare.p50;
    state.counters["x_bare_p99"] = p.p99 / g_bare.p99;
    state.counters["x_bare_cpu"] = caixa.cpu / caixa.itens() / g_bareCpu;
}
BENCHMARK(BM_EnterAteLinhaRegistrada)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The same with the printer's pause after each line as the till has it (TImpressao's 50 ms a
// line, the event loop running): the latency the cashier sees, beside the figure without the
// pause (sem_pausa_p50_us, measured in this run, at once when it has not run yet).
void BM_EnterComAPausaDaImpressora(benchmark::State &state)
{
    {
        Caixa caixa(-1);
        for (auto _ : state) {
            if (caixa.vendaDevida()) {
                state.PauseTiming();
                caixa.novaVenda();
                state.ResumeTiming();
            }
            caixa.entra();
        }
        const Percentis p = percentis(caixa.tempos);
        state.counters["p50_us"] = p.p50;
        state.counters["p99_us"] = p.p99;
        state.counters["pausa_linha_ms"] = corvane::devices::CriaImpressora()->PausaLinha();
        state.counters["escritas_item"] = double(caixa.escritas) / caixa.itens();
        state.counters["cpu_item_us"] = caixa.cpu / caixa.itens();
    }
    if (g_semPausa.p50 <= 0) {
        // The figure without the pause has not been measured yet in this run.
        Caixa semPausa;
        for (int i = 0; i < 2000; ++i) {
            if (semPausa.vendaDevida())
                semPausa.novaVenda();
            semPausa.entra();
        }
        g_semPausa = percentis(semPausa.tempos);
    }
    state.counters["sem_pausa_p50_us"] = g_semPausa.p50;
    state.counters["sem_pausa_p99_us"] = g_semPausa.p99;
}
BENCHMARK(BM_EnterComAPausaDaImpressora)->Unit(benchmark::kMillisecond)->Iterations(200);

// Both sides in one loop, in runs of a few items each, so that both meet the same load of a
// shared machine: the CPU ratio comes from this loop. (Item by item, each side would find the
// pages the other just wrote out of its attachment's reach and read them again.)
void BM_Alternado(benchmark::State &state)
{
    constexpr int PorVez = 16; // items of one side before the other's
    Caixa caixa;
    for (auto _ : state) {
        int n = 0;
        idaEVoltaNua([&] {
            if (n == 2000)
                return false;
            if (n++ % PorVez == 0) {
                for (int i = 0; i < PorVez; ++i) {
                    if (caixa.vendaDevida())
                        caixa.novaVenda();
                    caixa.entra();
                }
            }
            return true;
        });
    }
    state.counters["cpu_item_us"] = caixa.cpu / caixa.itens();
    caixa.uso.contadores(state, caixa.itens());
    caixa.contadoresMotor(state);
    state.counters["escritas_item"] = double(caixa.escritas) / caixa.itens();
    state.counters["bare_cpu_item_us"] = g_bareCpu;
    state.counters["bare_sys_item_us"] = g_bareUso.sistemaUs;
    state.counters["bare_escritas_item"] = g_bareEscritas;
    state.counters["x_bare_cpu"] = caixa.cpu / caixa.itens() / g_bareCpu;
    state.counters["x_bare_p50"] = percentis(caixa.tempos).p50 / g_bare.p50;
}
BENCHMARK(BM_Alternado)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// The allocator set up as the till's start-up sets it: both sides run in this process with it.
int main(int argc, char **argv)
{
    corvane::ajustaAlocador();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
