// CONFIRMAR in NFC-e mode, from the press to the stored sale: the checks, the temporary payment
// rows, the note (product, issuer and terminal reads, build, signature, QR code, schema, business
// rules, the pending-note record, the note files, the authorisation), the closing record, the
// printer layer's steps (printer kind "none") and the store of the coupon in one transaction, on
// a real local database, for 1, 10 and 50 items.
// - BM_ConfirmarNFCeNossoCodigo: the authority answers at once (our code's share);
// - BM_ConfirmarNFCeSimulador: against the local simulator over HTTPS (lax).
// Needs the test certificates of the build folder (ssl-fixtures/, made by test_nfce_emission).
#include "app/globais.h"
#include "devices/camadaimpressao.h"
#include "nfce/emission/component/fiscalnfe.h"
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

const QString kFixtures = QStringLiteral(CORVANE_BINARY_DIR "/ssl-fixtures/");

void falha(const QString &texto)
{
    std::fprintf(stderr, "bench_confirmar_nfce: %s\n", qPrintable(texto));
    std::exit(1);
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
        QSqlDatabase b = db::openDatabase(QStringLiteral("bench_confirmar_nfce"), s, &erro);
        if (!b.isOpen())
            falha(erro);
        exec(b, QStringLiteral("DELETE FROM PARAMETROS"));
        exec(b, QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, NFCE_NUMERO, NFCE_SERIE) VALUES (1, 1, 1)"));
        exec(b, QStringLiteral("DELETE FROM EMITENTE"));
        exec(b, QStringLiteral("INSERT INTO EMITENTE (CODIGO, COD_EMP, FILIAL, ENDERECO, ENDERECO_NUMERO, BAIRRO, "
                               "CIDADE, UF, CEP, CNPJ, IE, COD_MUNICIPIO_IBGE, CRT) VALUES (1, 1, 'LOJA DEMO LTDA', "
                               "'AV. GETULIO VARGAS', '10', 'CENTRO', 'CUIABA', 'MT', '78005000', '12345678000195', "
                               "'00130000019', 5103403, 1)"));
        for (int i = 1; i <= 50; ++i)
            exec(b, QStringLiteral("INSERT INTO ESTOQUE (CODIGO, NOME, NCM, CSOSN, CFOP, UNIDADE, ALIQNACIONAL) "
                                   "VALUES (?, ?, '22021000', '102', '5102', 'UN', 10)"),
                 {i, QStringLiteral("PRODUTO %1").arg(i)});
        return b;
    }();
    return db;
}

VendaFechamento abreCupom(QSqlDatabase db, int numero, int itens)
{
    VendaFechamento v;
    v.serieCaixa = QStringLiteral("CX001");
    v.codCaixa = 1;
    v.numeroCupom = QString::number(numero).rightJustified(6, QLatin1Char('0'));
    v.numeroCCF = v.numeroCupom;
    v.dataMovimento = QDate::currentDate();
    v.horaCupom = QTime::currentTime();
    exec(db, QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_INSERT(?, ?, 'CX001', ?, ?)"),
         {v.numeroCupom, v.numeroCupom, v.dataMovimento, v.horaCupom});
    db::Transaction t(db);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO CUPOM_ITEM_TEMP (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, UNIDADE, QTDE, "
                             "VALOR_UNITARIO, VALOR_TOTAL, CST) VALUES (?, ?, ?, ?, 'UN', 1, 2.5, 2.5, '060')"));
    for (int i = 1; i <= itens; ++i) {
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
    v.totalCupom = 2.5 * itens;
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

// A DANFE printer that prints nothing (the printer's own time is not ours).
struct DanfeNenhum : IDANFeNFe
{
    TTipoImpressao TipoDANFE() const override { return tiNFCe; }
    QString PathPDF() const override { return {}; }
    void ImprimirDANFE(TNFe *) override {}
    void ImprimirDANFECancelado(TNFe *) override {}
    void ImprimirDANFEResumido(TNFe *) override {}
    void ImprimirDANFEPDF(TNFe *) override {}
    void ImprimirDANFEResumidoPDF(TNFe *) override {}
    void ImprimirEVENTO(TNFe *) override {}
    void ImprimirEVENTOPDF(TNFe *) override {}
    void ImprimirINUTILIZACAO(TNFe *) override {}
    void ImprimirINUTILIZACAOPDF(TNFe *) override {}
};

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

void confirmar(benchmark::State &state, bool simulador)
{
    if (!QFile::exists(kFixtures + "done")) {
        state.SkipWithError("sem certificados de teste (rode test_nfce_emission antes)");
        return;
    }
    QSqlDatabase db = banco();
    app::reiniciaGlobais();
    app::globais().TipoImpressora = app::SemImpressora;
    app::globais().CodCaixa = 1;
    devices::setConexaoImpressao(db);

    TFiscalNFe fiscal;
    auto &cfg = fiscal.Configuracoes();
    cfg.Geral().SetModeloDF(moNFCe);
    cfg.Geral().SetVersaoDF(ve400);
    cfg.Geral().SetVersaoQRCode(veqr200);
    cfg.Geral().SetIdCSC(QStringLiteral("000001"));
    cfg.Geral().SetCSC(QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"));
    cfg.Geral().SetSSLCryptLib(cryOpenSSL);
    cfg.Geral().SetSSLXmlSignLib(xsLibXml2);
    cfg.Geral().SetSSLHttpLib(httpIndy);
    cfg.Certificados().SetArquivoPFX(kFixtures + QStringLiteral("shop.pfx"));
    cfg.Certificados().SetSenha("1234");
    cfg.WebServices().SetUF(QStringLiteral("MT"));
    cfg.WebServices().SetAmbiente(taHomologacao);
    cfg.Arquivos().SetPathSalvar(corvane::programPath(QStringLiteral("Docs")));
    cfg.Arquivos().SetSepararPorMes(true);
    cfg.Arquivos().SetPathSchemas(QStringLiteral(CORVANE_SCHEMAS_DIR));
    fiscal.SSL().SetCABundle(kFixtures + QStringLiteral("ca.pem"));
    fiscal.SSL().SetTimeOut(5000);
    DanfeNenhum danfe;
    fiscal.SetDANFE(&danfe);
    static std::unique_ptr<Simulador> sim;
    if (simulador) {
        if (!sim)
            sim = std::make_unique<Simulador>();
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

    ImpressoraCamada impressora(QStringLiteral("LPT1"));
    GravacaoFechamentoFirebird store(db, [](const QString &) { return 0; });
    OperadorNenhum operador;
    ConfigFechamento fc;
    fc.familias.dinheiro = {QStringLiteral("Dinheiro")};
    SequenciaFechamento sequencia(fc, {&impressora, nullptr, &emissor, &store, &store, &operador});
    static int numero = 1000;
    const int itens = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const VendaFechamento v = abreCupom(db, ++numero, itens);
        state.ResumeTiming();
        const SequenciaFechamento::Resultado r = sequencia.confirma(v);
        if (r.fim != SequenciaFechamento::Fim::Gravada || !r.documento || r.documento->offline != 0)
            falha(r.mensagem + QStringLiteral(" ") + emissor.ultimo().erro);
    }
    devices::setConexaoImpressao(QSqlDatabase());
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
