// CONFIRMAR in receipt mode, from the press to the stored sale, for a sale of 50 items paid in
// cash: the checks, the temporary payment rows, the receipt, the closing record at each step,
// the printer layer's steps (printer kind "none", so the printer's own time is left out) and
// the store of the coupon, its 50 items, its payment and its consumer in one transaction, on a
// real local database. Goal: under 20 ms.
#include "bench_support.h"

#include "app/globais.h"
#include "devices/camadaimpressao.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "sale/closing/comprovantevenda.h"
#include "sale/closing/impressoracamada.h"
#include "sale/closing/sequenciafechamento.h"
#include "sale/store/gravacaofechamento.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace corvane;
using namespace corvane::sale;

constexpr int Itens = 50;

void falha(const QString &texto)
{
    std::fprintf(stderr, "bench_fechamento: %s\n", qPrintable(texto));
    std::exit(1);
}

QSqlDatabase banco()
{
    static QTemporaryDir dir;
    static QSqlDatabase db = benchapoio::criaBanco(dir.path(), QStringLiteral("bench_fechamento"), falha);
    return db;
}

void exec(QSqlDatabase db, const QString &sql, const QVariantList &valores = {})
{
    benchapoio::exec(db, sql, valores, falha);
}

// An open coupon of 50 items, as the item entry leaves it.
VendaFechamento abreCupom(QSqlDatabase db, int numero)
{
    return benchapoio::abreCupom(db, numero, Itens, QDate(2024, 5, 17), QTime(10, 0), falha);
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
    app::globais().TipoImpressora = app::SemImpressora;
    devices::setConexaoImpressao(db);
    ImpressoraCamada impressora(QStringLiteral("LPT1"));
    ComprovanteVenda comprovante(&impressora);
    GravacaoFechamentoFirebird store(db, [](const QString &) { return 0; });
    OperadorNenhum operador;
    ConfigFechamento cfg;
    cfg.familias.dinheiro = {QStringLiteral("Dinheiro")};
    SequenciaFechamento sequencia(cfg, {&impressora, nullptr, &comprovante, &store, &store, &operador});
    int numero = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        const VendaFechamento v = abreCupom(db, ++numero);
        state.ResumeTiming();
        const SequenciaFechamento::Resultado r = sequencia.confirma(v);
        if (r.fim != SequenciaFechamento::Fim::Gravada)
            falha(r.mensagem);
    }
    devices::setConexaoImpressao(QSqlDatabase());
}
BENCHMARK(BM_ConfirmarAteVendaGravada)->Unit(benchmark::kMillisecond)->Iterations(200);

// The store alone: the coupon, its 50 items, the payment and the consumer in one transaction.
void BM_SoAGravacao(benchmark::State &state)
{
    QSqlDatabase db = banco();
    GravacaoFechamentoFirebird store(db, [](const QString &) { return 0; });
    RegistroFechamento r;
    r.documento = DocumentoEmitido{QStringLiteral("COMPROVANTE"), 1, {}, {}, 2};
    int numero = 500000;
    for (auto _ : state) {
        state.PauseTiming();
        const VendaFechamento v = abreCupom(db, ++numero);
        state.ResumeTiming();
        store.grava(v, r);
    }
}
BENCHMARK(BM_SoAGravacao)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
