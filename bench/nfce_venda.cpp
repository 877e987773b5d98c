// The sale's NFC-e for 1, 10 and 50 items:
// - BM_GeraNFCe: the note tree built from the sale (Gera_NFCe);
// - BM_EmiteNFCeNossoCodigo: Envia_NFCe with the authority's answer given at once (status 107,
//   authorised): building, writing, signing, QR code, schema validation, business rules, the
//   pending-note record and the note files: our code's whole share of an authorised note;
// - BM_EmiteNFCeSimulador: the same against the local simulator over HTTPS (lax), the round trip;
// - BM_RotaNotaNua: the bare libraries doing the note's road for the same 50-item note (written,
//   parsed, signed, validated, written and synced, the envelope written and synced, each note in
//   files of its own as the till's notes are), alternating in one loop with notes of ours as
//   BM_EmiteNFCeNossoCodigo/50 issues them: the CPU per note of each side and their ratio.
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

// Our note road set up as the till has it: the component with the configured signer, the
// authority (answering at once, or the simulator), the store and the sale of `itens` items.
// uma() issues the next note. The till's component is warm when a sale comes, so the first note
// (the certificate and the schemas loaded) is issued at once, as the bare side loads them before
// its loop.
class NossaRota
{
public:
    NossaRota(int itens, bool simulador)
        : m_venda(venda(itens))
    {
        if (!QFile::exists(kFixtures + "done")) {
            erro = QStringLiteral("sem certificados de teste (rode test_nfce_emission antes)");
            return;
        }
        configurar(m_fiscal, m_dir.path());
        static std::unique_ptr<Simulador> sim;
        if (simulador) {
            if (!sim)
                sim = std::make_unique<Simulador>(QStringList{QStringLiteral("--lax")});
            m_fiscal.Configuracoes().WebServices().SetParams(sim->servicos());
            InstalarWebServices(m_fiscal);
        } else {
            m_fiscal.SetWebServices(std::make_unique<AutoridadeImediata>(m_fiscal));
        }
        m_armazem.p = {m_dir.path() + "/V", m_dir.path() + "/T", m_dir.path() + "/C"};
        ConfigEnvioNFCe c;
        c.opcoes.ambiente = taHomologacao;
        c.opcoes.formas.dinheiro = QStringList{QStringLiteral("DINHEIRO")};
        m_envio = std::make_unique<EnvioNFCe>(m_fiscal, m_leitura, m_armazem, c);
        uma();
    }

    bool uma()
    {
        if (!erro.isEmpty())
            return false;
        const ResultadoEnvio r = m_envio->Envia_NFCe(m_venda, QString::number(++m_cupom));
        if (!r.ok || r.offline != 0)
            erro = r.erro.isEmpty() ? QStringLiteral("nota não autorizada") : r.erro;
        return erro.isEmpty();
    }

    QString assinada() { return m_fiscal.NotasFiscais().Count() > 0 ? m_fiscal.NotasFiscais().Items(0)->XMLAssinado() : QString(); }

    QString erro;

private:
    QTemporaryDir m_dir;
    TFiscalNFe m_fiscal;
    Leitura m_leitura;
    Armazem m_armazem;
    std::unique_ptr<EnvioNFCe> m_envio;
    const VendaNota m_venda;
    int m_cupom = 0;
};

void emitir(benchmark::State &state, bool simulador)
{
    NossaRota nossa(int(state.range(0)), simulador);
    if (!nossa.erro.isEmpty()) {
        state.SkipWithError(nossa.erro.toUtf8().constData());
        return;
    }
    const double cpuAntes = benchescritas::cpuProcessoUs();
    const long long escritasAntes = benchescritas::chamadasDeEscrita();
    int notas = 0;
    for (auto _ : state) {
        if (!nossa.uma()) {
            state.SkipWithError(nossa.erro.toUtf8().constData());
            return;
        }
        ++notas;
    }
    state.counters["cpu_nota_us"] = (benchescritas::cpuProcessoUs() - cpuAntes) / double(qMax(1, notas));
    state.counters["escritas_nota"] = double(benchescritas::chamadasDeEscrita() - escritasAntes) / double(qMax(1, notas));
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

// The bare road's notes alternate with ours in one loop, in runs of a few notes each, so that both
// sides meet the same load of the machine (the ratio of their CPU per note holds on a busy
// machine too) while each side's run keeps its caches warm, as a loop of its own would. The
// bare side is the benchmark's time; our notes run with the timing paused.
void BM_RotaNotaNua(benchmark::State &state)
{
    constexpr int PorVez = 16; // notes of one side before the other's
    NossaRota nossa(50, false);
    if (!nossa.erro.isEmpty()) {
        state.SkipWithError(nossa.erro.toUtf8().constData());
        return;
    }
    const std::optional<benchnu::ModeloNota> m = benchnu::modeloDe(nossa.assinada());
    if (!m) {
        state.SkipWithError("the note's model was not understood");
        return;
    }
    QTemporaryDir dir;
    std::vector<benchnu::ItemNu> itens;
    for (const ItemNota &i : venda(50).itens)
        itens.push_back({i.codigo, i.qtde, i.preco});
    double cpuNossa = 0;
    int notasNossas = 0;
    auto nossas = [&] {
        const double c0 = benchescritas::cpuProcessoUs();
        for (int i = 0; i < PorVez; ++i)
            if (!nossa.uma())
                return false;
        cpuNossa += benchescritas::cpuProcessoUs() - c0;
        notasNossas += PorVez;
        return true;
    };
    try {
        benchnu::RotaNotaNua rota(m->cabeca, m->det, m->cauda, m->id, qPrintable(kFixtures + "shop.pfx"), "1234",
                                  CORVANE_SCHEMAS_DIR "/nfe_v4.00.xsd");
        // Each note in a file of its own, as each note of the till has its own key and file name.
        const std::string pasta = dir.path().toStdString() + "/";
        double cpuNua = 0;
        long long escritas = 0;
        int n = 0;
        long long w0 = benchescritas::chamadasDeEscrita();
        double c0 = benchescritas::cpuProcessoUs();
        for (auto _ : state) {
            rota.emite(itens, pasta + std::to_string(n) + m->id + "-nfe.xml");
            if (++n % PorVez == 0) {
                state.PauseTiming();
                cpuNua += benchescritas::cpuProcessoUs() - c0;
                escritas += benchescritas::chamadasDeEscrita() - w0;
                const bool ok = nossas();
                w0 = benchescritas::chamadasDeEscrita();
                c0 = benchescritas::cpuProcessoUs();
                state.ResumeTiming();
                if (!ok) {
                    state.SkipWithError(nossa.erro.toUtf8().constData());
                    return;
                }
            }
        }
        cpuNua += benchescritas::cpuProcessoUs() - c0;
        escritas += benchescritas::chamadasDeEscrita() - w0;
        if (notasNossas == 0 && !nossas()) {
            state.SkipWithError(nossa.erro.toUtf8().constData());
            return;
        }
        const double porNota = cpuNua / double(qMax(1, n)), nossaPorNota = cpuNossa / double(notasNossas);
        state.counters["cpu_nota_us"] = porNota;
        state.counters["cpu_nossa_us"] = nossaPorNota;
        state.counters["escritas_nota"] = double(escritas) / double(qMax(1, n));
        state.counters["x_nossa_cpu"] = nossaPorNota / porNota;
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
