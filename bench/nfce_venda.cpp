// The sale's NFC-e for 1, 10 and 50 items:
// - BM_GeraNFCe: the note tree built from the sale (Gera_NFCe);
// - BM_EmiteNFCeNossoCodigo: Envia_NFCe with the authority's answer given at once (status 107,
//   authorised): building, writing, signing, QR code, schema validation, business rules, the
//   pending-note record and the note files: our code's whole share of an authorised note;
// - BM_EmiteNFCeSimulador: the same against the local simulator over HTTPS (lax), the round trip.
//
// Needs the test certificates of the build folder (ssl-fixtures/, made by test_nfce_emission),
// the schema package and python3 for the simulator.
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

const QString kFixtures = QStringLiteral(CORVANE_BINARY_DIR "/ssl-fixtures/");
const QString kCSC = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");

class Leitura : public LeituraNota
{
public:
    ProdutoNota produto(int codigo) override
    {
        ProdutoNota p;
        p.codigo = codigo;
        p.ncm = QStringLiteral("22021000");
        p.csosn = QStringLiteral("102");
        p.cfop = QStringLiteral("5102");
        p.unidade = QStringLiteral("UN");
        p.aliqNacional = 10;
        p.codBarra = QStringLiteral("7891000315507");
        return p;
    }
    EmitenteNota emitente() override
    {
        EmitenteNota e;
        e.uf = QStringLiteral("MT");
        e.codMunicipio = 5103403;
        e.endereco = QStringLiteral("AV. GETULIO VARGAS");
        e.numero = QStringLiteral("10");
        e.bairro = QStringLiteral("CENTRO");
        e.cidade = QStringLiteral("CUIABA");
        e.crt = 1;
        e.cnpj = QStringLiteral("12345678000195");
        e.ie = QStringLiteral("00130000019");
        e.filial = QStringLiteral("LOJA DEMO LTDA");
        e.cep = QStringLiteral("78005-000");
        return e;
    }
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

// The authority answering at once: service running, every note authorised.
class AutoridadeImediata : public IWebServicesNFe
{
public:
    explicit AutoridadeImediata(TFiscalNFe &f) : m_f(f) {}
    void LimparEnvio() override {}
    bool Envia(const QString &, bool, bool) override
    {
        TProcNFe &p = m_f.NotasFiscais().Items(0)->NFe().procNFe;
        p.cStat = 100;
        p.nProt = QStringLiteral("151000000000001");
        return true;
    }
    int EnviarCStat() const override { return 100; }
    bool Inutiliza(const QString &, const QString &, int, int, int, int, int) override { return false; }
    bool ConsultaExecutar(const QString &) override { return false; }
    int ConsultaCStat() const override { return 217; }
    QString ConsultaProtocolo() const override { return {}; }
    QString ConsultaNFeChave() const override { return {}; }
    QString ConsultaMsg() const override { return {}; }
    bool EnvEventoExecutar(int) override { return false; }
    QString EnvEventoMsg() const override { return {}; }
    QString EnvEventoXMotivo() const override { return {}; }
    bool StatusServicoExecutar() override { return true; }
    int StatusServicoCStat() const override { return 107; }

private:
    TFiscalNFe &m_f;
};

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
    auto &cfg = f.Configuracoes();
    cfg.Geral().SetModeloDF(moNFCe);
    cfg.Geral().SetVersaoDF(ve400);
    cfg.Geral().SetVersaoQRCode(veqr200);
    cfg.Geral().SetIdCSC(QStringLiteral("000001"));
    cfg.Geral().SetCSC(kCSC);
    cfg.Geral().SetSSLCryptLib(cryOpenSSL);
    cfg.Geral().SetSSLXmlSignLib(xsLibXml2);
    cfg.Geral().SetSSLHttpLib(httpIndy);
    cfg.Certificados().SetArquivoPFX(kFixtures + QStringLiteral("shop.pfx"));
    cfg.Certificados().SetSenha("1234");
    cfg.WebServices().SetUF(QStringLiteral("MT"));
    cfg.WebServices().SetAmbiente(taHomologacao);
    cfg.Arquivos().SetPathSalvar(pasta + QStringLiteral("/Docs"));
    cfg.Arquivos().SetSepararPorMes(true);
    cfg.Arquivos().SetPathSchemas(QStringLiteral(CORVANE_SCHEMAS_DIR));
    f.SSL().SetCABundle(kFixtures + QStringLiteral("ca.pem"));
    f.SSL().SetTimeOut(5000);
}

struct Simulador
{
    QProcess processo;
    int porta = 0;
    QTemporaryDir dir;
    Simulador()
    {
        processo.start(QStringLiteral("python3"),
                       {QStringLiteral(CORVANE_SOURCE_DIR "/scripts/sefaz_simulator.py"), "--port", "0", "--cert",
                        kFixtures + "server.pem", "--key", kFixtures + "server.key", "--ca", kFixtures + "ca.pem",
                        "--lax"});
        processo.waitForStarted(5000);
        QByteArray out;
        QDeadlineTimer prazo(15000);
        while (!prazo.hasExpired() && porta == 0 && processo.state() == QProcess::Running) {
            processo.waitForReadyRead(200);
            out += processo.readAllStandardOutput();
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("PORT=(\\d+)")).match(out);
            if (m.hasMatch())
                porta = m.captured(1).toInt();
        }
    }
    ~Simulador()
    {
        processo.terminate();
        processo.waitForFinished(3000);
    }
    // The services table pointing the NFC-e web services at the simulator.
    QStringList servicos()
    {
        const QString ini = dir.path() + QStringLiteral("/FiscalNFeServicos.ini");
        QProcess::execute(QStringLiteral("python3"), {QStringLiteral(CORVANE_SOURCE_DIR "/scripts/sefaz_simulator.py"),
                                                      "--write-services-ini", ini, "--port", QString::number(porta)});
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"))
                                           : QStringList();
    }
};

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
            sim = std::make_unique<Simulador>();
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
