// CONFIRMAR in receipt mode, from the press to the stored sale, for a sale of 50 items paid in
// cash: the checks, the temporary payment rows, the receipt, the closing record at each step,
// the printer layer's steps (printer kind "none", so the printer's own time is left out) and
// the store of the coupon, its 50 items, its payment and its consumer in one transaction, on a
// real local database. Goal: under 20 ms.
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
    static QSqlDatabase db = [] {
        const QString pdv = dir.path() + QStringLiteral("/PDV");
        QDir().mkpath(pdv + QStringLiteral("/BD"));
        corvane::setProgramFolder(pdv);
        QString erro;
        const QString caminho = pdv + QStringLiteral("/BD/DATPDV.FDB");
        if (!db::prepareFirebirdEnvironment(QString(), &erro)
            || !db::createDatabase(caminho, QStringLiteral(CORVANE_DB_DIR "/local"), &erro))
            falha(erro);
        db::ConnectionSettings s;
        s.path = caminho;
        QSqlDatabase b = db::openDatabase(QStringLiteral("bench_fechamento"), s, &erro);
        if (!b.isOpen())
            falha(erro);
        return b;
    }();
    return db;
}

void exec(QSqlDatabase db, const QString &sql, const QVariantList &valores = {})
{
    db::Transaction t(db);
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        falha(sql);
    q.finish();
    t.commit();
}

// An open coupon of 50 items, as the item entry leaves it.
VendaFechamento abreCupom(QSqlDatabase db, int numero)
{
    VendaFechamento v;
    v.serieCaixa = QStringLiteral("CX001");
    v.codCaixa = 1;
    v.numeroCupom = QString::number(numero).rightJustified(6, QLatin1Char('0'));
    v.numeroCCF = v.numeroCupom;
    v.dataMovimento = QDate(2024, 5, 17);
    v.horaCupom = QTime(10, 0);
    exec(db, QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_INSERT(?, ?, 'CX001', ?, ?)"),
         {v.numeroCupom, v.numeroCupom, v.dataMovimento, v.horaCupom});
    db::Transaction t(db);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO CUPOM_ITEM_TEMP (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, UNIDADE, QTDE, "
                             "VALOR_UNITARIO, VALOR_TOTAL, CST) VALUES (?, ?, ?, ?, 'UN', 1, 2.5, 2.5, '060')"));
    for (int i = 1; i <= Itens; ++i) {
        q.addBindValue(v.chaveItem(i));
        q.addBindValue(v.numeroCupom);
        q.addBindValue(i);
        q.addBindValue(i);
        if (!q.exec())
            falha(QStringLiteral("item"));
        v.itens.append({i, i, QStringLiteral("PRODUTO %1").arg(i), QStringLiteral("UN"), 1, 2.5, 0, 0, 2.5,
                        QStringLiteral("060"), 0, false, {}, {}, false, {}});
    }
    t.commit();
    v.totalCupom = 2.5 * Itens;
    v.totalPagar = v.totalCupom;
    v.pagamentos[0] = {QStringLiteral("Dinheiro"), 200};
    v.totalizador = 200;
    v.troco = v.totalizador - v.totalPagar;
    return v;
}

struct OperadorNenhum : OperadorFechamento
{
    bool pergunta(const QString &, const QString &) override { return true; }
    void avisa(const QString &, const QString &) override {}
    std::optional<CrediarioConfirmado> crediario(const VendaFechamento &) override { return std::nullopt; }
};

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
