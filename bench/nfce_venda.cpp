// The sale's NFC-e for 1, 10 and 50 items:
// - BM_GeraNFCe: the note tree built from the sale (Gera_NFCe);
// - BM_EmiteNFCeNossoCodigo: Envia_NFCe with the authority's answer given at once (status 107,
//   authorised): building, writing, signing, QR code, schema validation, business rules, the
//   pending-note record and the note files: our code's whole share of an authorised note;
// - BM_EmiteNFCeSimulador: the same against the local simulator over HTTPS (lax), the round trip;
// - BM_RotaNotaNua: the bare libraries doing the note's road for the same 50-item note (written,
//   parsed, signed, validated, written and synced, the envelope written and synced, each note in
//   files of its own as the till's notes are), with the ratio of the process CPU per note of ours
//   (BM_EmiteNFCeNossoCodigo/50) to it.
//
// Needs the test certificates of the build folder (ssl-fixtures/, made by test_nfce_emission),
// the schema package and python3 for the simulator.
#include "bench_support.h"
#include "modelo_nota.h"
#include "nota_nua.h"

#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/webservices/fiscalnfewebservicesowner.h"
#include "platform/core/memoria.h"
#include "sale/nfce/envianfce.h"
#include "sale/nfce/geranfce.h"

#include <benchmark/benchmark.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <optional>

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
    void gravaPendente(const NotaPendente &n) override
    {
        pend = n;
        numero = std::max(numero, n.numero + 1);
    }
    void descartaPendente(const NotaPendente &, bool) override { pend.reset(); }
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

double g_cpuNossa50 = 0; // process CPU per note of ours for 50 items, microseconds
QString g_notaAssinada;  // a signed 50-item note of ours, the bare side's model

struct Emissao
{
    int notas = 0;
    double cpuNotaUs = 0;
    double escritasNota = 0;
    QString erro;
};

// Notes of `itens` items issued one after another while `mais()` says so. The till's component is
// warm when a sale comes, so the first note (the certificate and the schemas loaded) is issued
// before counting, as the bare side loads them before its loop.
Emissao emite(int itens, bool simulador, const std::function<bool()> &mais)
{
    Emissao e;
    if (!QFile::exists(kFixtures + "done")) {
        e.erro = QStringLiteral("sem certificados de teste (rode test_nfce_emission antes)");
        return e;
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
    const VendaNota v = venda(itens);
    int cupom = 0;
    auto uma = [&] {
        const ResultadoEnvio r = envio.Envia_NFCe(v, QString::number(++cupom));
        if (!r.ok || r.offline != 0)
            e.erro = r.erro.isEmpty() ? QStringLiteral("nota não autorizada") : r.erro;
        return e.erro.isEmpty();
    };
    if (!uma())
        return e;
    const double cpuAntes = benchescritas::cpuProcessoUs();
    const long long escritasAntes = benchescritas::chamadasDeEscrita();
    while (mais()) {
        if (!uma())
            return e;
        ++e.notas;
    }
    e.cpuNotaUs = (benchescritas::cpuProcessoUs() - cpuAntes) / double(qMax(1, e.notas));
    e.escritasNota = double(benchescritas::chamadasDeEscrita() - escritasAntes) / double(qMax(1, e.notas));
    if (!simulador && itens == 50) {
        g_cpuNossa50 = e.cpuNotaUs;
        if (fiscal.NotasFiscais().Count() > 0)
            g_notaAssinada = fiscal.NotasFiscais().Items(0)->XMLAssinado();
    }
    return e;
}

void emitir(benchmark::State &state, bool simulador)
{
    const Emissao e = emite(int(state.range(0)), simulador, [&] { return state.KeepRunning(); });
    if (!e.erro.isEmpty()) {
        state.SkipWithError(e.erro.toUtf8().constData());
        return;
    }
    state.counters["cpu_nota_us"] = e.cpuNotaUs;
    state.counters["escritas_nota"] = e.escritasNota;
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

void BM_RotaNotaNua(benchmark::State &state)
{
    // Our side gives the bare one its model and the CPU it is compared with; in a run where the
    // bare side comes first, our side is measured here.
    if (g_notaAssinada.isEmpty() || g_cpuNossa50 <= 0) {
        int n = 0;
        const Emissao e = emite(50, false, [&] { return n++ < 30; });
        if (!e.erro.isEmpty()) {
            state.SkipWithError(e.erro.toUtf8().constData());
            return;
        }
    }
    const std::optional<benchnu::ModeloNota> m = benchnu::modeloDe(g_notaAssinada);
    if (!m) {
        state.SkipWithError("the note's model was not understood");
        return;
    }
    QTemporaryDir dir;
    std::vector<benchnu::ItemNu> itens;
    for (const ItemNota &i : venda(50).itens)
        itens.push_back({i.codigo, i.qtde, i.preco});
    try {
        benchnu::RotaNotaNua rota(m->cabeca, m->det, m->cauda, m->id, qPrintable(kFixtures + "shop.pfx"), "1234",
                                  CORVANE_SCHEMAS_DIR "/nfe_v4.00.xsd");
        // Each note in a file of its own, as each note of the till has its own key and file name.
        const std::string pasta = dir.path().toStdString() + "/";
        const double cpuAntes = benchescritas::cpuProcessoUs();
        const long long escritasAntes = benchescritas::chamadasDeEscrita();
        int n = 0;
        for (auto _ : state) {
            rota.emite(itens, pasta + std::to_string(n) + m->id + "-nfe.xml");
            ++n;
        }
        const double porNota = (benchescritas::cpuProcessoUs() - cpuAntes) / double(qMax(1, n));
        state.counters["cpu_nota_us"] = porNota;
        state.counters["escritas_nota"] = double(benchescritas::chamadasDeEscrita() - escritasAntes) / double(qMax(1, n));
        state.counters["x_nossa_cpu"] = g_cpuNossa50 / porNota;
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_RotaNotaNua)->Unit(benchmark::kMillisecond);

} // namespace

// The allocator set up as the till's start-up sets it: both sides run in this process with it.
int main(int argc, char **argv)
{
    corvane::ajustaAlocador();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
