// One synchronous authorisation of a signed NFC-e through TWebServices: the whole round trip
// against the local tax-authority simulator over HTTPS on loopback, and the same call with the
// transport replaced by the simulator's recorded answer, which leaves only our own work
// (data message, envelope, saved files, answer extraction and reading, protocol, nfeProc).
//
// Needs the test certificates of the build folder (ssl-fixtures/, made by test_nfce_emission)
// and python3 for the simulator.
#include "nfce/emission/services/servicestable.h"
#include "nfce/emission/webservices/fiscalnfewebservices.h"
#include "nfce/model/validation.h"
#include "platform/core/memoria.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

using namespace corvane::nfce;

namespace {

const QString kFixtures = QStringLiteral(CORVANE_BINARY_DIR "/ssl-fixtures/");

QString lerTexto(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class NotaBench : public TNotaFiscalWebService
{
public:
    explicit NotaBench(QString pasta) : m_pasta(std::move(pasta)) {}
    TNFe &NFe() override { return m_nfe; }
    QString XMLAssinado() override { return m_assinado; }
    QString XMLOriginal() const override { return m_original; }
    void SetXMLOriginal(const QString &xml) override { m_original = xml; }
    QString NomeArq() const override { return m_nomeArq; }
    QString CalcularNomeArquivoCompleto(const QString &nome, const QString &pasta) override
    {
        return (pasta.isEmpty() ? m_pasta : pasta) + (nome.isEmpty() ? NumID() + QStringLiteral("-nfe.xml") : nome);
    }
    bool GravarXML(const QString &nome, const QString &pasta) override
    {
        m_nomeArq = CalcularNomeArquivoCompleto(nome, pasta);
        QDir().mkpath(QFileInfo(m_nomeArq).path());
        QFile f(m_nomeArq);
        return f.open(QIODevice::WriteOnly) && f.write(m_original.toUtf8()) >= 0;
    }
    void Carregar(const QString &assinado)
    {
        m_assinado = m_original = assinado;
        m_nfe.procNFe = TProcNFe();
        m_nfe.infNFe.ID = QRegularExpression(QStringLiteral("Id=\"(NFe\\d{44})\"")).match(assinado).captured(1);
        m_nfe.infNFe.setVersao(4.0);
        m_nfe.Ide.cUF = 35;
        m_nfe.Ide.modelo = 65;
        m_nfe.Ide.tpAmb = taHomologacao;
        m_nfe.signature.DigestValue =
            QRegularExpression(QStringLiteral("<DigestValue>([^<]*)</DigestValue>")).match(assinado).captured(1);
    }

private:
    QString m_pasta;
    TNFe m_nfe;
    QString m_assinado, m_original, m_nomeArq;
};

class Host : public TDFeWebServiceOwner
{
public:
    Host() : m_nota(m_dir.path() + QStringLiteral("/nfe/"))
    {
        m_config.Geral().SetModeloDF(moNFCe);
        m_config.WebServices().SetUF(QStringLiteral("SP"));
        m_config.WebServices().SetAmbiente(taHomologacao);
        m_config.Arquivos().SetPathSalvar(m_dir.path() + QStringLiteral("/salvar"));
        m_tabela = std::make_unique<ServicesTable>(m_config);
        m_ssl.SetSSLCryptLib(cryCapicom);
        m_ssl.SetSSLXmlSignLib(xsMsXmlCapicom);
        m_ssl.SetSSLHttpLib(httpIndy);
        m_ssl.SetSenha("1234");
        m_ssl.SetArquivoPFX(kFixtures + QStringLiteral("shop-chain.pfx"));
        m_ssl.SetCABundle(kFixtures + QStringLiteral("ca.pem"));
        m_ssl.SetTimeOut(3000);
    }
    void apontar(int port)
    {
        const QString base = QStringLiteral("https://127.0.0.1:%1").arg(port);
        // SP's homologation address, the only one the simulator serves SP's notes at.
        m_config.WebServices().SetParams({QStringLiteral("[NFCe_SP_H]"), QStringLiteral("NfeAutorizacao_4.00=") + base
                                                                             + "/SP/homologacao/NFeAutorizacao4"});
    }
    NotaBench &nota() { return m_nota; }
    QString pasta() const { return m_dir.path(); }

    TConfiguracoesNFe &Configuracoes() override { return m_config; }
    TDFeSSL &SSL() override { return m_ssl; }
    int QuantidadeNotas() override { return 1; }
    TNotaFiscalWebService &Nota(int) override { return m_nota; }
    void FazerLog(const QString &, bool &Tratado) override { Tratado = false; }
    void GerarException(const QString &Msg, const std::exception *E) override
    {
        throw EFiscalDFeException(E ? Msg + QStringLiteral("\r\n") + QString::fromUtf8(E->what()) : Msg);
    }
    bool Gravar(const QString &NomeArquivo, const QString &ConteudoXML, const QString &aPath, bool, bool) override
    {
        QString nome = NomeArquivo;
        if (!nome.contains(u'/'))
            nome = (aPath.isEmpty() ? m_config.Arquivos().PathSalvar() : aPath + u'/') + NomeArquivo;
        QDir().mkpath(QFileInfo(nome).path());
        QFile f(nome);
        return f.open(QIODevice::WriteOnly) && f.write(ConteudoXML.toUtf8()) >= 0;
    }
    QString GetNameSpaceURI() const override { return QStringLiteral("http://www.portalfiscal.inf.br/nfe"); }
    void SetStatus(TStatusFiscalNFe) override {}
    void LerServicoDeParams(TLayOut l, double &v, QString &u, QString &s, QString &a) override
    {
        m_tabela->LerServicoDeParams(l, v, u, s, a);
    }
    void LerServicoDeParams(const QString &m, const QString &uf, TTipoAmbiente t, const QString &n, double &v,
                            QString &u, QString &s, QString &a) override
    {
        m_tabela->LerServicoDeParams(m, uf, t, n, v, u, s, a);
    }
    QString LerVersaoDeParams(TLayOut l) override { return m_tabela->LerVersaoDeParams(l); }
    TFiscalDFeOnTransmit OnTransmit() const override { return onTransmit; }

    TFiscalDFeOnTransmit onTransmit;

private:
    QTemporaryDir m_dir;
    TConfiguracoesNFe m_config;
    TDFeSSL m_ssl;
    std::unique_ptr<ServicesTable> m_tabela;
    NotaBench m_nota;
};

// The simulator for the whole run, lax: its strict checks (schema and signature programs it
// starts per request) would be most of the round trip, and they are not what is measured here.
struct Simulador
{
    QProcess processo;
    int porta = 0;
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
        if (porta == 0)
            qWarning("simulador não iniciou: %s", processo.readAllStandardError().constData());
    }
    ~Simulador()
    {
        processo.terminate();
        processo.waitForFinished(3000);
    }
};

QString notaAssinada(Host &host)
{
    const QString nota = lerTexto(QStringLiteral(CORVANE_SOURCE_DIR "/tests/nfce/emission/data/ws/nfce_teste.xml"));
    return host.SSL().Assinar(nota, QStringLiteral("NFe"), QStringLiteral("infNFe"));
}

void BM_AutorizacaoSimulador(benchmark::State &state)
{
    if (!QFile::exists(kFixtures + "done")) {
        state.SkipWithError("sem certificados de teste (rode test_nfce_emission antes)");
        return;
    }
    static Simulador sim;
    Host host;
    host.apontar(sim.porta);
    const QString assinado = notaAssinada(host);
    TWebServices ws(&host);
    for (auto _ : state) {
        host.nota().Carregar(assinado);
        if (!ws.Envia(QStringLiteral("1"), true, false) || ws.Enviar().cStat() != 100)
            state.SkipWithError("não autorizada");
    }
}
BENCHMARK(BM_AutorizacaoSimulador)->Unit(benchmark::kMillisecond);

// The same call with the simulator's answer handed over in memory: our own code only.
void BM_AutorizacaoCodigoProprio(benchmark::State &state)
{
    if (!QFile::exists(kFixtures + "done")) {
        state.SkipWithError("sem certificados de teste (rode test_nfce_emission antes)");
        return;
    }
    static Simulador sim;
    Host host;
    host.apontar(sim.porta);
    const QString assinado = notaAssinada(host);
    TWebServices ws(&host);
    host.nota().Carregar(assinado);
    ws.Envia(QStringLiteral("1"), true, false);
    const QString resposta = ws.Enviar().RetornoWS();
    host.onTransmit = [&resposta](const QString &, const QString &, const QString &, const QString &,
                                  QString &Resposta, int &http, int &) {
        Resposta = resposta;
        http = 200;
    };
    // Arg 0: nothing saved (envelope, answer reading, protocol, nfeProc only); 1: the request and
    // answer files and the authorised note written as the shop's set-up does.
    const bool salvar = state.range(0) != 0;
    host.Configuracoes().Geral().SetSalvar(salvar);
    host.Configuracoes().Arquivos().SetSalvar(salvar);
    for (auto _ : state) {
        host.nota().Carregar(assinado);
        if (!ws.Envia(QStringLiteral("1"), true, false))
            state.SkipWithError("não autorizada");
    }
}
BENCHMARK(BM_AutorizacaoCodigoProprio)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Decoding texts made only of reference starts: one pass over the text, whatever it holds
// (a crafted note or answer of a few MB must not stall the till).
void BM_RestaurarTextoXML_SoInicios(benchmark::State &state)
{
    QString texto;
    for (qint64 i = 0; i < state.range(0) / 2; ++i)
        texto += QStringLiteral("&#");
    for (auto _ : state)
        benchmark::DoNotOptimize(RestaurarTextoXML(texto));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RestaurarTextoXML_SoInicios)->Arg(1 << 17)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_DecodificarTextoXML_SoEComercial(benchmark::State &state)
{
    const QString texto = QStringLiteral("&lt;") + QString(qsizetype(state.range(0)), u'&');
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodificarTextoXML(texto));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodificarTextoXML_SoEComercial)->Arg(1 << 17)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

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
