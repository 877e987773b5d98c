// CONFIRMAR in NFC-e mode, from the press to the stored sale: the checks, the temporary payment
// rows, the note (product, issuer and terminal reads, build, signature, QR code, schema, business
// rules, the pending-note record, the note files, the authorisation), the closing record, the
// printer layer's steps (the receipt printer on its port file; the DANFE step runs with no copy
// to print) and the store of the coupon in one transaction, on a local database holding 100,000 products and
// a mature history (1,000,000 sold items; CORVANE_BENCH_HISTORICO changes it), for 1, 10 and 50
// random products. Each prints its write calls, transactions (all, and those started for writing)
// and process CPU per sale.
// - BM_ConfirmarNFCeNossoCodigo: the authority answers at once (our code's share);
// - BM_ConfirmarNFCeSimulador: against the local simulator over HTTPS (lax).
// Needs the test certificates of the build folder (ssl-fixtures/, made by test_nfce_emission).
#include "bench_support.h"

#include "app/globais.h"
#include "devices/printer/camadaimpressao.h"
#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/danfe/fiscalnfedanfce.h"
#include "nfce/emission/webservices/fiscalnfewebservicesowner.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "sale/closing/impressoracamada.h"
#include "sale/closing/sequenciafechamento.h"
#include "sale/nfce/armazemnfcebanco.h"
#include "sale/nfce/emissornfce.h"
#include "sale/nfce/leituranotabanco.h"
#include "sale/store/gravacaofechamento.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace corvane;
using namespace corvane::sale;
using namespace corvane::sale::nfce;
using namespace corvane::nfce;

using benchapoio::kFixtures;

void falha(const QString &texto)
{
    std::fprintf(stderr, "bench_confirmar_nfce: %s\n", qPrintable(texto));
    std::exit(1);
}

void exec(QSqlDatabase db, const QString &sql, const QVariantList &valores = {})
{
    benchapoio::exec(db, sql, valores, falha);
}

QSqlDatabase banco()
{
    static QTemporaryDir dir;
    static QSqlDatabase db = [] {
        QSqlDatabase b = benchapoio::criaBanco(dir.path(), QStringLiteral("bench_confirmar_nfce"), falha);
        exec(b, QStringLiteral("DELETE FROM PARAMETROS"));
        exec(b, QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, NFCE_NUMERO, NFCE_SERIE, IMPRESSORA_TIPO, "
                               "IMPRESSORA_PORTA) VALUES (1, 1, 1, 1, ?)"),
             {dir.path() + QStringLiteral("/PDV/LPT1.txt")});
        exec(b, QStringLiteral("DELETE FROM EMITENTE"));
        exec(b, QStringLiteral("INSERT INTO EMITENTE (CODIGO, COD_EMP, FILIAL, ENDERECO, ENDERECO_NUMERO, BAIRRO, "
                               "CIDADE, UF, CEP, CNPJ, IE, COD_MUNICIPIO_IBGE, CRT) VALUES (1, 1, 'LOJA DEMO LTDA', "
                               "'AV. GETULIO VARGAS', '10', 'CENTRO', 'CUIABA', 'MT', '78005000', '12345678000195', "
                               "'00130000019', 5103403, 1)"));
        {
            db::Transaction t(b);
            QSqlQuery q(b);
            q.prepare(QStringLiteral("INSERT INTO ESTOQUE (CODIGO, NOME, NCM, CSOSN, CFOP, UNIDADE, ALIQNACIONAL) "
                                     "VALUES (?, ?, '22021000', '102', '5102', 'UN', 10)"));
            for (int i = 1; i <= benchapoio::ProdutosHistorico; ++i) {
                q.addBindValue(i);
                q.addBindValue(QStringLiteral("PRODUTO %1").arg(i));
                if (!q.exec())
                    falha(QStringLiteral("product"));
            }
            q.finish();
            t.commit();
        }
        benchapoio::criaHistorico(b, 1000000, QDate::currentDate(), falha);
        return b;
    }();
    return db;
}

VendaFechamento abreCupom(QSqlDatabase db, int numero, int itens)
{
    static QRandomGenerator produtos(99);
    return benchapoio::abreCupom(db, numero, itens, QDate::currentDate(), QTime::currentTime(), falha, &produtos);
}

using benchapoio::OperadorNenhum;

using benchapoio::AutoridadeImediata;

using benchapoio::Simulador;

void confirmar(benchmark::State &state, bool simulador)
{
    if (!QFile::exists(kFixtures + "done")) {
        state.SkipWithError("sem certificados de teste (rode test_nfce_emission antes)");
        return;
    }
    QSqlDatabase db = banco();
    app::reiniciaGlobais();
    app::globais().TipoImpressora = app::NaoFiscal;
    app::globais().CodCaixa = 1;
    devices::CriaImpressora()->setPausaLinha(0); // the file takes the bytes at once

    TFiscalNFe fiscal;
    benchapoio::configuraNFCe(fiscal, corvane::programPath(QStringLiteral("Docs")));
    auto &cfg = fiscal.Configuracoes();
    // The closing's DANFE step with no copy to print (the printer's own time is not ours).
    TFiscalNFeDANFCEFR danfe;
    danfe.SetFiscalNFe(&fiscal);
    static std::unique_ptr<Simulador> sim;
    if (simulador) {
        if (!sim)
            sim = std::make_unique<Simulador>(QStringList{QStringLiteral("--lax")});
        cfg.WebServices().SetParams(sim->servicos());
        InstalarWebServices(fiscal);
    } else {
        fiscal.SetWebServices(std::make_unique<AutoridadeImediata>(fiscal));
    }

    LeituraNotaBanco leitura(db, 1);
    ArmazemNFCeBanco armazem(db, 1);
    ConfigEnvioNFCe c;
    c.opcoes.formas.dinheiro = QStringList{QStringLiteral("Dinheiro")};
    EnvioNFCe envio(fiscal, leitura, armazem, c);
    EmissorNFCe emissor(envio, fiscal);
    emissor.impressaoDANFE = [] {
        ImpressaoDANFEVenda i;
        i.copias = 0;
        return i;
    };

    ImpressoraCamada impressora(QStringLiteral("LPT1"), core::NaoFiscal);
    GravacaoFechamentoFirebird store(db, [](const QString &) { return 0; });
    OperadorNenhum operador;
    ConfigFechamento fc;
    fc.familias.dinheiro = {QStringLiteral("Dinheiro")};
    SequenciaFechamento sequencia(fc, {&impressora, nullptr, &emissor, &store, &store, &operador});
    static int numero = 1000;
    const int itens = int(state.range(0));
    benchapoio::Contadores contadores;
    for (auto _ : state) {
        state.PauseTiming();
        const VendaFechamento v = abreCupom(db, ++numero, itens);
        contadores.inicio(db);
        state.ResumeTiming();
        const SequenciaFechamento::Resultado r = sequencia.confirma(v);
        state.PauseTiming();
        contadores.fim(db);
        state.ResumeTiming();
        if (r.fim != SequenciaFechamento::Fim::Gravada || !r.documento || r.documento->offline != 0)
            falha(r.mensagem + QStringLiteral(" ") + emissor.ultimo().erro);
        if (!operador.avisos.isEmpty()) // a failed step measures its failure path
            falha(operador.avisos.join(QLatin1Char('\n')));
    }
    contadores.publica(state);
    devices::LiberaImpressora();
}

void BM_ConfirmarNFCeNossoCodigo(benchmark::State &state)
{
    confirmar(state, false);
}
BENCHMARK(BM_ConfirmarNFCeNossoCodigo)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_ConfirmarNFCeSimulador(benchmark::State &state)
{
    confirmar(state, true);
}
BENCHMARK(BM_ConfirmarNFCeSimulador)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
