// Item entry on a local database holding 100,000 products: from Enter in the code field to
// the registered row (product lookup by barcode, the CUPOM_ITEM_TEMP row and its commit, the
// grid model's new row, the receipt printer's sell-item step written to a file).
// Reports p50 and p99 of the single entries as counters (microseconds), beside the bare round
// trip the database needs for the same row (SELECT by barcode + INSERT + COMMIT, run first in
// the same process) and the ratio of the two.
#include "app/globais.h"
#include "devices/camadaimpressao.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "sale/store/repositoriovenda.h"
#include "sale/ui/modelosvenda.h"
#include "sale/core/sessaovenda.h"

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
        if (!t.commit())
            falha(t.lastError());
        return banco;
    }();
    return db;
}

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

// What the engine itself needs for one item: the product read by its barcode and the temporary
// row written, in one transaction, committed.
void BM_IdaEVoltaDoBanco(benchmark::State &state)
{
    using namespace corvane;
    QSqlDatabase db = bancoComCatalogo();
    QList<double> tempos;
    QRandomGenerator aleatorio(7);
    int n = 0;
    for (auto _ : state) {
        const QString codigo = barra(1 + int(aleatorio.bounded(Produtos)));
        QElapsedTimer relogio;
        relogio.start();
        db::Transaction t(db);
        QSqlQuery sel(db);
        sel.setForwardOnly(true);
        sel.prepare(QStringLiteral("SELECT FIRST 1 CODIGO, NOME, UNIDADE, CST, ALIQUOTA, PRECO_VENDA FROM ESTOQUE "
                                   "WHERE COD_BARRA = ?"));
        sel.addBindValue(codigo);
        if (!sel.exec() || !sel.next())
            falha(QStringLiteral("bare select: ") + sel.lastError().text());
        QSqlQuery ins(db);
        ins.prepare(QStringLiteral("INSERT INTO CUPOM_ITEM_TEMP (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, UNIDADE, "
                                   "QTDE, VALOR_UNITARIO, VALOR_TOTAL, CST, ALIQUOTA) "
                                   "VALUES (?, 'BARE', ?, ?, ?, 1, ?, ?, ?, ?)"));
        ins.addBindValue(QStringLiteral("BARE%1").arg(++n));
        ins.addBindValue(n);
        ins.addBindValue(sel.value(0));
        ins.addBindValue(sel.value(2));
        ins.addBindValue(sel.value(5));
        ins.addBindValue(sel.value(5));
        ins.addBindValue(sel.value(3));
        ins.addBindValue(sel.value(4));
        if (!ins.exec())
            falha(QStringLiteral("bare insert: ") + ins.lastError().text());
        sel.finish();
        if (!t.commit())
            falha(t.lastError());
        tempos << relogio.nsecsElapsed() / 1000.0;
    }
    g_bare = percentis(tempos);
    state.counters["p50_us"] = g_bare.p50;
    state.counters["p99_us"] = g_bare.p99;
    QSqlQuery limpa(db);
    db::Transaction t(db);
    limpa.exec(QStringLiteral("DELETE FROM CUPOM_ITEM_TEMP WHERE COD_CUPOM = 'BARE'"));
    t.commit();
}
BENCHMARK(BM_IdaEVoltaDoBanco)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_EnterAteLinhaRegistrada(benchmark::State &state)
{
    using namespace corvane;
    QSqlDatabase db = bancoComCatalogo();
    app::Globais &g = app::globais();
    g.CodCaixa = 1;
    g.SerieCaixa = QStringLiteral("CX001");
    g.SolicitaIdCupom = 1;
    devices::setConexaoImpressao(db);
    devices::CriaImpressora()->setPausaLinha(0); // the file takes the bytes at once
    sale::SessaoVenda sessao(db, std::make_unique<sale::store::RepositorioVenda>(db));
    sessao.setEspera([](int) {});
    sessao.Inicializa();
    sale::ModeloGridVenda modelo(sessao);

    QList<double> tempos;
    QRandomGenerator aleatorio(42);
    int itensNaVenda = 0;
    for (auto _ : state) {
        if (!sessao.EstadoCupom.aberto || itensNaVenda == 100) {
            // A new sale every 100 items (outside the measure).
            state.PauseTiming();
            // The sale before is put away as a declined recovery would (an opening never wipes
            // a sale left open).
            for (const char *sql : {"EXECUTE PROCEDURE ST_CUPOM_TEMP_DELETE",
                                    "UPDATE PARAMETROS SET PDV_ABERTO = 'NAO' WHERE COD_CAIXA = 1"}) {
                QSqlQuery q(db);
                if (!q.exec(QString::fromLatin1(sql)))
                    falha(QString::fromLatin1(sql) + QStringLiteral(": ") + q.lastError().text());
            }
            sessao.EstadoCupom.aberto = false;
            if (!sessao.Abre_Venda())
                falha(QStringLiteral("Abre_Venda: ") + sessao.mensagem());
            itensNaVenda = 0;
            state.ResumeTiming();
        }
        const QString codigo = barra(1 + int(aleatorio.bounded(Produtos)));
        QElapsedTimer relogio;
        relogio.start();
        const auto r = sessao.EntradaCodigo(codigo);
        tempos << relogio.nsecsElapsed() / 1000.0;
        if (r != sale::SessaoVenda::ResultadoEntrada::Registrado)
            falha(QStringLiteral("entrada recusada: ") + sessao.mensagem());
        ++itensNaVenda;
    }
    const Percentis p = percentis(tempos);
    state.counters["p50_us"] = p.p50;
    state.counters["p99_us"] = p.p99;
    state.counters["linhas_grid"] = modelo.rowCount();
    if (g_bare.p99 > 0) {
        // The goal: p99 no more than twice the bare round trip measured above.
        state.counters["x_bare_p50"] = p.p50 / g_bare.p50;
        state.counters["x_bare_p99"] = p.p99 / g_bare.p99;
    }
    devices::LiberaImpressora();
    devices::setConexaoImpressao(QSqlDatabase());
}
BENCHMARK(BM_EnterAteLinhaRegistrada)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
