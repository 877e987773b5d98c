// The sale's NFC-e for 1, 10 and 50 items:
// - BM_GeraNFCe: the note tree built from the sale (Gera_NFCe);
// - BM_EmiteNFCeNossoCodigo: Envia_NFCe with the authority's answer given at once (status 107,
//   authorised): building, writing, signing, QR code, schema validation, business rules, the
//   pending-note record and the note files: our code's whole share of an authorised note;
// - BM_EmiteNFCeSimulador: the same against the local simulator over HTTPS (lax), the round trip.
//
// Needs the test certificates of the build folder (ssl-fixtures/, made by test_nfce_emission),
// the schema package and python3 for the simulator.
#include "bench_support.h"

#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/webservices/fiscalnfewebservicesowner.h"
#include "sale/nfce/envianfce.h"
#include "sale/nfce/geranfce.h"

#include <benchmark/benchmark.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace corvane::nfce;
using namespace corvane::sale::nfce;

namespace {

using benchapoio::kFixtures;

class Leitura : public LeituraNota
{
public:
    ProdutoNota produto(int codigo) override
    {
        ProdutoNota p = benchapoio::produtoSimples(codigo);
        p.aliqNacional = 10;
        p.codBarra = QStringLiteral("7891000315507");
        return p;
    }
    EmitenteNota emitente() override { return benchapoio::emitenteMT(); }
    ParametrosNota parametros() override { return {}; }
};

class Armazem : public ArmazemNFCe
{
public:
    int numero = 1;
    PastasNFCe p;
    std::optional<NotaPendente> pend;
    int numeroAtual() override { return numero; }
    void gravaProximoNumero(int n) override { numero = n; }
    PastasNFCe pastas() override { return p; }
    std::optional<NotaPendente> pendente() override { return pend; }
    void gravaPendente(const std::optional<NotaPendente> &n) override { pend = n; }
    QList<ContingenciaPendente> contingenciasPendentes() override { return {}; }
    void marcaContingenciaEnviada(const QString &, const QString &, const QString &) override {}
    void gravaErroContingencia(const QString &, const QString &) override {}
};

using benchapoio::AutoridadeImediata;

VendaNota venda(int itens)
{
    VendaNota v;
    double total = 0;
    for (int i = 0; i < itens; ++i) {
        ItemNota it;
        it.codigo = i + 1;
        it.produto = QStringLiteral("PRODUTO %1").arg(i + 1);
        it.qtde = 1 + i % 3;
        it.preco = 3.99 + i;
        total += it.qtde * it.preco;
        v.itens << it;
    }
    v.totalCupom = total;
    v.descontoCupom = 1.00;
    v.pagamentos << PagamentoNota{QStringLiteral("DINHEIRO"), total - 1.00};
    return v;
}

void configurar(TFiscalNFe &f, const QString &pasta)
{
    benchapoio::configuraNFCe(f, pasta + QStringLiteral("/Docs"));
}

using benchapoio::Simulador;

void BM_GeraNFCe(benchmark::State &state)
{
    Leitura leitura;
    const VendaNota v = venda(int(state.range(0)));
    OpcoesNota o;
    o.formas.dinheiro = QStringList{QStringLiteral("DINHEIRO")};
    for (auto _ : state) {
        TNFe n;
        const ResultadoGeraNFCe r = Gera_NFCe(n, 10, v, leitura, o);
        benchmark::DoNotOptimize(r.ok);
    }
}
BENCHMARK(BM_GeraNFCe)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

void emitir(benchmark::State &state, bool simulador)
{
    if (!QFile::exists(kFixtures + "done")) {
        state.SkipWithError("sem certificados de teste (rode test_nfce_emission antes)");
        return;
    }
    QTemporaryDir dir;
    TFiscalNFe fiscal;
    configurar(fiscal, dir.path());
    static std::unique_ptr<Simulador> sim;
    if (simulador) {
        if (!sim)
            sim = std::make_unique<Simulador>(QStringList{QStringLiteral("--lax")});
        fiscal.Configuracoes().WebServices().SetParams(sim->servicos());
        InstalarWebServices(fiscal);
    } else {
        fiscal.SetWebServices(std::make_unique<AutoridadeImediata>(fiscal));
    }
    Leitura leitura;
    Armazem armazem;
    armazem.p = {dir.path() + "/V", dir.path() + "/T", dir.path() + "/C"};
    ConfigEnvioNFCe c;
    c.opcoes.ambiente = taHomologacao;
    c.opcoes.formas.dinheiro = QStringList{QStringLiteral("DINHEIRO")};
    EnvioNFCe envio(fiscal, leitura, armazem, c);
    const VendaNota v = venda(int(state.range(0)));
    int cupom = 0;
    for (auto _ : state) {
        const ResultadoEnvio r = envio.Envia_NFCe(v, QString::number(++cupom));
        if (!r.ok || r.offline != 0) {
            state.SkipWithError(r.erro.toUtf8().constData());
            break;
        }
    }
}

void BM_EmiteNFCeNossoCodigo(benchmark::State &state)
{
    emitir(state, false);
}
BENCHMARK(BM_EmiteNFCeNossoCodigo)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_EmiteNFCeSimulador(benchmark::State &state)
{
    emitir(state, true);
}
BENCHMARK(BM_EmiteNFCeSimulador)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
