// CONFIRMAR in receipt mode, from the press to the stored sale, for a sale of 50 random products
// paid in cash: the checks, the temporary payment rows, the receipt, the closing record at each
// step, the printer layer's steps (the receipt printer on its port file, as the till prints) and
// the store of the coupon, its 50 items, its payment and its consumer in one transaction, on a
// local database that already holds a mature history (1,000,000 sold items; set
// CORVANE_BENCH_HISTORICO to change it). Beside it, the bare engine storing the same rows (every
// column, the consumer's row too) in one transaction with statements prepared once. Each prints
// its write calls and transactions per sale; BM_SoAGravacao prints its ratios to the bare
// engine's (x_bare_cpu, x_bare_escritas), measuring that side at once when it has not run yet in
// this run.
#include "bench_support.h"
#include "firebird_nu.h"
#include "venda_nua.h"

#include "app/globais.h"
#include "devices/printer/camadaimpressao.h"
#include "platform/core/memoria.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "sale/closing/comprovantevenda.h"
#include "sale/closing/impressoracamada.h"
#include "sale/closing/montagemfechamento.h"
#include "sale/closing/sequenciafechamento.h"
#include "sale/store/gravacaofechamento.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace {

using namespace corvane;
using namespace corvane::sale;

constexpr int Itens = 50;

void falha(const QString &texto)
{
    std::fprintf(stderr, "bench_fechamento: %s\n", qPrintable(texto));
    std::exit(1);
}

const QDate Hoje(2024, 5, 17);

QSqlDatabase banco()
{
    static QTemporaryDir dir;
    // CORVANE_BENCH_MANTEM=1 keeps the database after the run (its pages read back when the
    // write calls are accounted for, page by page).
    static const bool mantem = [] {
        dir.setAutoRemove(!qEnvironmentVariableIsSet("CORVANE_BENCH_MANTEM"));
        if (!dir.autoRemove())
            std::fprintf(stderr, "bench_fechamento: database kept in %s\n", qPrintable(dir.path()));
        return true;
    }();
    Q_UNUSED(mantem);
    static QSqlDatabase db = [] {
        QSqlDatabase b = benchapoio::criaBanco(dir.path(), QStringLiteral("bench_fechamento"), falha);
        benchapoio::exec(b,
                         QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, IMPRESSORA_TIPO, IMPRESSORA_PORTA, "
                                        "PDV_ABERTO) VALUES (1, 1, ?, 'NAO')"),
                         {dir.path() + QStringLiteral("/PDV/LPT1.txt")}, falha);
        benchapoio::criaHistorico(b, 1000000, Hoje, falha);
        return b;
    }();
    return db;
}

using benchapoio::Contadores;

QRandomGenerator g_produtos(99);

void exec(QSqlDatabase db, const QString &sql, const QVariantList &valores = {})
{
    benchapoio::exec(db, sql, valores, falha);
}

// An open coupon of 50 items, as the item entry leaves it.
VendaFechamento abreCupom(QSqlDatabase db, int numero)
{
    return benchapoio::abreCupom(db, numero, Itens, Hoje, QTime(10, 0), falha, &g_produtos);
}

using benchapoio::OperadorNenhum;

// The bare cost of one committed write on this database, for comparison.
void BM_UmaEscritaComCommit(benchmark::State &state)
{
    QSqlDatabase db = banco();
    exec(db, QStringLiteral("UPDATE OR INSERT INTO SEQUENCIA (NUMERO, BAIXA) VALUES (1, 1) MATCHING (BAIXA)"));
    for (auto _ : state)
        exec(db, QStringLiteral("UPDATE SEQUENCIA SET NUMERO = NUMERO + 1"));
}
BENCHMARK(BM_UmaEscritaComCommit)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ConfirmarAteVendaGravada(benchmark::State &state)
{
    QSqlDatabase db = banco();
    app::reiniciaGlobais();
    app::globais().TipoImpressora = app::NaoFiscal;
    app::globais().CodCaixa = 1;
    devices::CriaImpressora()->setPausaLinha(0); // the file takes the bytes at once
    ImpressoraCamada impressora(QStringLiteral("LPT1"), core::NaoFiscal);
    ComprovanteVenda comprovante(&impressora);
    GravacaoFechamentoFirebird store(db, [](const QString &) { return 0; });
    OperadorNenhum operador;
    ConfigFechamento cfg;
    cfg.familias.dinheiro = {QStringLiteral("Dinheiro")};
    SequenciaFechamento sequencia(cfg, MontagemFechamento().servicos(store, &impressora, nullptr, &comprovante, &operador));
    static int numero = 1000; // every round sells new coupons
    Contadores c;
    for (auto _ : state) {
        state.PauseTiming();
        const VendaFechamento v = abreCupom(db, ++numero);
        c.inicio(db);
        state.ResumeTiming();
        const SequenciaFechamento::Resultado r = sequencia.confirma(v);
        state.PauseTiming();
        c.fim(db);
        state.ResumeTiming();
        if (r.fim != SequenciaFechamento::Fim::Gravada)
            falha(r.mensagem);
    }
    c.publica(state);
    devices::LiberaImpressora();
}
BENCHMARK(BM_ConfirmarAteVendaGravada)->Unit(benchmark::kMillisecond)->Iterations(200);

// The bare engine storing the same rows as the store (benchnu::VendaNua: the coupon, its 50 items,
// its payment and its consumer, every column the till writes, and the open coupon's rows deleted)
// in one transaction, statements prepared once. Sales while `mais()` says so, the caller's timing
// paused (`pausa(true)`) around what is not the store; the figures per sale go to g_nua.
Contadores g_nua;

void gravacoesNuas(const std::function<bool()> &mais, const std::function<void(bool)> &pausa)
{
    QSqlDatabase db = banco();
    static int numero = 900000; // every round sells new coupons
    Contadores c;
    try {
        benchnu::Banco nu(QFile::encodeName(PastaAplicativo() + QStringLiteral("/BD/DATPDV.FDB")).toStdString());
        benchnu::VendaNua venda(nu);
        while (mais()) {
            pausa(true);
            const VendaFechamento v = abreCupom(db, ++numero);
            const benchnu::VendaNua::Textos textos = benchnu::VendaNua::textos(v);
            c.inicio(db);
            pausa(false);
            Firebird::ITransaction *tra = nu.inicia();
            venda.grava(tra, v, textos, {});
            benchnu::Banco::confirma(tra);
            pausa(true);
            c.fim(db);
            pausa(false);
        }
    } catch (const std::exception &e) {
        falha(QStringLiteral("bare store: ") + QString::fromLocal8Bit(e.what()));
    }
    g_nua = c;
}

void BM_GravacaoNua(benchmark::State &state)
{
    gravacoesNuas([&] { return state.KeepRunning(); },
                  [&](bool p) { p ? state.PauseTiming() : state.ResumeTiming(); });
    g_nua.publica(state);
}

// The store alone: the coupon, its 50 items, the payment and the consumer in one transaction.
void BM_SoAGravacao(benchmark::State &state)
{
    QSqlDatabase db = banco();
    GravacaoFechamentoFirebird store(db, [](const QString &) { return 0; });
    RegistroFechamento r;
    r.documento = DocumentoEmitido{QStringLiteral("COMPROVANTE"), 1, {}, {}, 2};
    static int numero = 500000; // every round sells new coupons
    Contadores c;
    for (auto _ : state) {
        state.PauseTiming();
        const VendaFechamento v = abreCupom(db, ++numero);
        c.inicio(db);
        state.ResumeTiming();
        store.grava(v, r);
        state.PauseTiming();
        c.fim(db);
        state.ResumeTiming();
    }
    c.publica(state);
    if (g_nua.operacoes == 0) {
        // The bare engine has not run yet in this run: it is measured now, after ours.
        int n = 0;
        gravacoesNuas([&] { return n++ < 50; }, [](bool) {});
    }
    // Ours over the bare engine's, per sale, measured in the same run.
    const double nossas = qMax(1, c.operacoes), nuas = qMax(1, g_nua.operacoes);
    state.counters["x_bare_cpu"] = (c.cpu / nossas) / (g_nua.cpu / nuas);
    state.counters["x_bare_escritas"] = (double(c.escritas) / nossas) / qMax(1.0, double(g_nua.escritas) / nuas);
}
BENCHMARK(BM_SoAGravacao)->Unit(benchmark::kMillisecond)->Iterations(200);

// What each index of the stored sale's tables costs: the store alone with that one index made
// inactive. Its page writes per sale beside BM_SoAGravacao's are what the index costs a sale on
// this mature history. An index the database does not have is skipped.
void BM_GravacaoSemOIndice(benchmark::State &state, const char *indice)
{
    QSqlDatabase db = banco();
    {
        db::Transaction t(db);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"));
        q.addBindValue(QString::fromLatin1(indice));
        if (!q.exec() || !q.next() || q.value(0).toInt() == 0) {
            state.SkipWithError("the database has no such index");
            return;
        }
    }
    exec(db, QStringLiteral("ALTER INDEX %1 INACTIVE").arg(QString::fromLatin1(indice)));
    GravacaoFechamentoFirebird store(db, [](const QString &) { return 0; });
    RegistroFechamento r;
    r.documento = DocumentoEmitido{QStringLiteral("COMPROVANTE"), 1, {}, {}, 2};
    static int numero = 700000;
    Contadores c;
    for (auto _ : state) {
        state.PauseTiming();
        const VendaFechamento v = abreCupom(db, ++numero);
        c.inicio(db);
        state.ResumeTiming();
        store.grava(v, r);
        state.PauseTiming();
        c.fim(db);
        state.ResumeTiming();
    }
    c.publica(state);
    exec(db, QStringLiteral("ALTER INDEX %1 ACTIVE").arg(QString::fromLatin1(indice)));
}
#define CUSTO_DO_INDICE(nome) \
    BENCHMARK_CAPTURE(BM_GravacaoSemOIndice, nome, #nome)->Unit(benchmark::kMillisecond)->Iterations(50)
CUSTO_DO_INDICE(IX_CUPOM_NUMERO);
CUSTO_DO_INDICE(IX_CUPOM_NFCE_NUM);
CUSTO_DO_INDICE(IX_CUPOM_DATA);
CUSTO_DO_INDICE(IX_CUPOM_OFFLINE);
CUSTO_DO_INDICE(IX_CUPOM_EX);
CUSTO_DO_INDICE(IX_CUPOM_ITEM_COD_CUPOM);
CUSTO_DO_INDICE(IX_CUPOM_FORMA_COD_CUPOM);

BENCHMARK(BM_GravacaoNua)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

// The allocator set up as the till's start-up sets it: both sides run in this process with it.
int main(int argc, char **argv)
{
    corvane::ajustaAlocador();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
