// The till closing for a day of 2,000 coupons (two payment rows and three items each, every
// twentieth cancelled, forty supplies and withdrawals): the detailed summary with its closing
// record, the simple summary and the two side grids, as the closing window builds them on
// showing. Goal: the whole build under 1 s.
#include "backoffice/till/fechamentostore.h"
#include "backoffice/till/resumofechamento.h"
#include "platform/core/memoria.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace corvane::backoffice::till;

// Coupons are spaced 20 seconds apart from 08:00, so the last one (c = 1999) falls at 19:06:20,
// still inside Dia.
constexpr int Cupons = 2000;
const QDate Dia(2024, 5, 17);

void falha(const QString &texto)
{
    std::fprintf(stderr, "bench_fechamento_caixa: %s\n", qPrintable(texto));
    std::exit(1);
}

// The database is built and filled only on the first call, and later calls return the same
// connection. The static temporary directory keeps the file alive until the process exits. Any
// failure along the way ends the process through falha.
QSqlDatabase bancoDoDia()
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
        QSqlDatabase banco = corvane::db::openDatabase(QStringLiteral("bench_fechamento_caixa"), s, &erro);
        if (!banco.isOpen())
            falha(erro);
        // Every row of the day (2,000 coupons with two payment rows and three items each, plus the
        // 40 supplies and withdrawals) goes into this one transaction. A failed insert exits
        // before the commit.
        corvane::db::Transaction t(banco);
        QSqlQuery q(banco);
        // A single query is reused for every insert, with the bound values re-added in order after
        // each prepare.
        auto exec = [&](const QString &sql, const QVariantList &valores) {
            q.prepare(sql);
            for (const QVariant &v : valores)
                q.addBindValue(v);
            if (!q.exec())
                falha(q.lastError().text());
        };
        // Code 3 is the operator and seller that every CUPOM and NAO_FISCAL row below refers to.
        exec(QStringLiteral("insert into ADM (CODIGO, INFO1) values (3, 'JOAO')"), {});
        const char *nomes[] = {"MD COPO", "GD COPO", "SALADA SIMPLES", "SALADA PREMIUM", "COMBO TRIO", "AGUA"};
        for (int p = 0; p < 6; ++p)
            exec(QStringLiteral("insert into ESTOQUE (CODIGO, NOME) values (?, ?)"), {p + 1, QLatin1String(nomes[p])});
        // Each pair is a payment name and its type code as text, which the insert converts with
        // toInt.
        static const char *formas[][2] = {{"DINHEIRO", "0"}, {"CARTAO CREDITO", "2"}, {"CARTAO DEBITO", "3"},
                                         {"CREDIARIO", "4"}, {"VALE PRESENTE", "9"}};
        for (int c = 0; c < Cupons; ++c) {
            const QString codigo = QStringLiteral("C%1").arg(c);
            const QTime hora = QTime(8, 0).addSecs(c * 20);
            exec(QStringLiteral("insert into CUPOM (CODIGO, DATA, HORA, COD_OPERADOR, COD_VENDEDOR, VALOR_TOTAL, "
                                "VALOR_PRODUTO, VALOR_TROCO, VALOR_DESCONTO, VALOR_ACRESCIMO, CANCELADO) "
                                "values (?, ?, ?, 3, 3, 30, 30, 2, 0.5, 0.25, ?)"),
                 {codigo, Dia, hora, c % 20 == 0 ? 1 : 0});
            for (int f = 0; f < 2; ++f) {
                // The second row takes the form two places further on, so a coupon's two rows
                // always differ. For example, c = 4 gives VALE PRESENTE (4) and CARTAO CREDITO (6
                // % 5 = 1).
                const auto &forma = formas[(c + f * 2) % 5];
                exec(QStringLiteral("insert into CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, FORMA_TIPO, VALOR) "
                                    "values (?, ?, ?, ?, ?)"),
                     {codigo + QStringLiteral("F%1").arg(f), codigo, QLatin1String(forma[0]),
                      QString::fromLatin1(forma[1]).toInt(), 16});
            }
            // Items cycle through the six products. For example, c = 5 gives products 6, 1 and 2.
            for (int i = 0; i < 3; ++i)
                exec(QStringLiteral("insert into CUPOM_ITEM (CODIGO, COD_CUPOM, COD_PRODUTO, CANCELADO) "
                                    "values (?, ?, ?, 0)"),
                     {codigo + QStringLiteral("I%1").arg(i), codigo, (c + i) % 6 + 1});
        }
        // The 40 rows come at 10-minute steps from 09:00 to 15:30. Odd n are SG withdrawals and
        // even n are SU supplies, 20 of each.
        for (int n = 0; n < 40; ++n)
            exec(QStringLiteral("insert into NAO_FISCAL (CODIGO, DATA, HORA, INDICE, DESCRICAO, VALOR, CODVENDEDOR, "
                                "COD_OPERADOR) values (?, ?, ?, ?, ?, 10, 3, 3)"),
                 {QStringLiteral("N%1").arg(n), Dia, QTime(9, 0).addSecs(n * 600),
                  n % 2 ? QStringLiteral("SG") : QStringLiteral("SU"),
                  n % 2 ? QStringLiteral("SANGRIA") : QStringLiteral("SUPRIMENTO")});
        // The commit reports failure as a DatabaseError, which is turned into the same exit as any
        // other failure.
        try {
            t.commit();
        } catch (const corvane::db::DatabaseError &e) {
            falha(e.message());
        }
        return banco;
    }();
    return db;
}

void BM_FechamentoDoDia(benchmark::State &state)
{
    // The store and its inputs are built before the loop, so only the four summaries are timed.
    const FechamentoStore store(bancoDoDia());
    // The period runs from midnight of Dia to the next midnight, covering every coupon and supply
    // inserted above.
    const Periodo periodo{QDateTime(Dia, QTime(0, 0)), QDateTime(Dia, QTime(0, 0)).addDays(1), std::nullopt};
    const DadosRegistro dados{QStringLiteral("12345678000195"), QStringLiteral("1"), QStringLiteral("JOAO"),
                              QDateTime::currentDateTime(), false};
    // Each iteration builds all four results that the closing window shows, and DoNotOptimize
    // keeps each one from being discarded.
    for (auto _ : state) {
        const FechamentoDetalhado d = MontaFechamentoDetalhado(store, periodo, dados);
        benchmark::DoNotOptimize(d.registro);
        benchmark::DoNotOptimize(MontaFechamentoSimples(store, periodo));
        benchmark::DoNotOptimize(ResumoNaoFiscal(store, periodo));
        benchmark::DoNotOptimize(ResumoFormas(store, periodo, true));
    }
}
BENCHMARK(BM_FechamentoDoDia)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

// The allocator set up as the till's start-up sets it: both sides run in this process with it.
int main(int argc, char **argv)
{
    corvane::ajustaAlocador();
    QCoreApplication app(argc, argv);
    // This takes the benchmark library's own flags out of argc and argv before the runs start.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
