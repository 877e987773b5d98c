// Cancelling an authorised NFC-e, from the operator's confirmation (the justification given) to the
// cancellation stored: the coupon read, the note loaded, the event recorded, written, signed,
// validated and sent, the answer read, the key queried, the note and its registered event written
// beside it, the coupon's own row marked.
// - BM_CancelamentoSimulador: against the local simulator over HTTPS (strict), the round trip;
// - BM_CancelamentoNossoCodigo: the same with the two answers given at once (the simulator's own
//   answers, recorded), which leaves our code's share.
//
// Needs the test certificates of the build folder (ssl-fixtures/, made by test_nfce_emission),
// the schema package and python3 for the simulator.
#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/webservices/fiscalnfewebservices.h"
#include "nfce/emission/webservices/fiscalnfewebservicesowner.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "sale/nfce/armazemnfcebanco.h"
#include "sale/nfce/cancelamentocupom.h"
#include "sale/nfce/envianfce.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <stdexcept>

using namespace corvane;
using namespace corvane::nfce;
using namespace corvane::sale::nfce;

namespace {

const QString kFixtures = QStringLiteral(CORVANE_BINARY_DIR "/ssl-fixtures/");
const QString kCSC = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");

[[noreturn]] void falha(const QString &texto)
{
    throw std::runtime_error(texto.toStdString());
}

void exec(QSqlDatabase db, const QString &sql, const QVariantList &valores = {})
{
    db::Transaction t(db);
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        falha(sql + QStringLiteral(": ") + q.lastError().text());
    q.finish();
    t.commit();
}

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
                        "--schemas", QStringLiteral(CORVANE_SCHEMAS_DIR), "--services-table",
                        QStringLiteral(CORVANE_SOURCE_DIR "/src/nfce/emission/services/FiscalNFeServicos.ini"), "--csc",
                        QStringLiteral("000001:") + kCSC});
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

// The till: a local database, its folders, the component against the simulator.
struct Caixa
{
    QTemporaryDir dir;
    QSqlDatabase db;
    Simulador sim;
    TFiscalNFe fiscal;
    Leitura leitura;
    std::unique_ptr<ArmazemNFCeBanco> armazem;
    int cupons = 0;
    QString ultimoErro;

    Caixa()
    {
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
        db = db::openDatabase(QStringLiteral("bench_cancelamento"), s, &erro);
        if (!db.isOpen())
            falha(erro);
        exec(db, QStringLiteral("DELETE FROM PARAMETROS"));
        exec(db, QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, NFCE_NUMERO, NFCE_PASTA_TRANSMITIDAS, "
                                "NFCE_PASTA_VALIDADAS, NFCE_PASTA_CONTINGENCIAS, NFCE_PASTA_CANCELADAS, NFCE_PATHSALVAR) "
                                "VALUES (1, 1, 'NFCe/Transmitidas', 'NFCe/Validadas', 'NFCe/Contingencias', "
                                "'NFCe/Canceladas', 'NFCe/Salvar')"));
        auto &cfg = fiscal.Configuracoes();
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
        cfg.WebServices().SetParams(sim.servicos());
        cfg.Arquivos().SetPathSalvar(programPath(QStringLiteral("NFCe/Salvar")));
        cfg.Arquivos().SetSepararPorMes(true);
        cfg.Arquivos().SetPathSchemas(QStringLiteral(CORVANE_SCHEMAS_DIR));
        cfg.Arquivos().SetPathEvento(programPath(QStringLiteral("NFCe/Canceladas")));
        fiscal.SSL().SetCABundle(kFixtures + QStringLiteral("ca.pem"));
        fiscal.SSL().SetTimeOut(5000);
        InstalarWebServices(fiscal);
        armazem = std::make_unique<ArmazemNFCeBanco>(db, 1);
    }

    // A sale stored as coupon `numero` with its authorised note.
    QString vende()
    {
        const QString numero = QString::number(++cupons).rightJustified(6, u'0');
        const QString codigo = QStringLiteral("CX001-") + numero;
        ConfigEnvioNFCe c;
        c.opcoes.ambiente = taHomologacao;
        c.opcoes.formas.dinheiro = QStringList{QStringLiteral("DINHEIRO")};
        EnvioNFCe envio(fiscal, leitura, *armazem, c);
        VendaNota v;
        ItemNota i;
        i.codigo = 3;
        i.produto = QStringLiteral("AGUA MINERAL");
        i.qtde = 3;
        i.preco = 2.50;
        v.itens << i;
        v.totalCupom = 7.50;
        v.pagamentos << PagamentoNota{QStringLiteral("DINHEIRO"), 7.50};
        const ResultadoEnvio r = envio.Envia_NFCe(v, codigo);
        if (!r.ok || r.offline != 0)
            falha(QStringLiteral("nota não autorizada: ") + r.erro);
        exec(db, QStringLiteral("INSERT INTO CUPOM (CODIGO, NUMERO, DATA, HORA, VALOR_TOTAL, COD_CAIXA, NFCE_NUM, "
                                "CHAVE_NFCE, NFCE_PROTOCOLO, OFFLINE, NFCE_CANCELADA, CANCELADO) VALUES "
                                "(?, ?, current_date, current_time, 7.5, 1, ?, ?, ?, 0, 'N', 0)"),
             {codigo, numero, r.numero, r.chave, r.protocolo});
        exec(db, QStringLiteral("INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, ITEM, CANCELADO) VALUES (?, ?, 1, 0)"),
             {codigo + QStringLiteral("001"), codigo});
        return numero;
    }

    CancelamentoCupom cancelamento()
    {
        ServicosCancelamento s;
        s.justificativa = [] { return std::optional<QString>(QStringLiteral("Cliente desistiu da compra")); };
        s.dialogo = [this](const QString &texto, const QString &, int tipo) {
            if (tipo == 1)
                ultimoErro = texto;
            return true;
        };
        ContextoCancelamento c;
        c.cnpj = QStringLiteral("12345678000195");
        c.ie = QStringLiteral("00130000019");
        c.pausaConsultaMs = 0;
        return CancelamentoCupom(db, fiscal, std::move(s), c);
    }
};

Caixa *caixa(benchmark::State &state)
{
    if (!QFile::exists(kFixtures + "done")) {
        state.SkipWithError("sem certificados de teste (rode test_nfce_emission antes)");
        return nullptr;
    }
    static Caixa c;
    return &c;
}

void BM_CancelamentoSimulador(benchmark::State &state)
{
    Caixa *cx = caixa(state);
    if (!cx)
        return;
    cx->fiscal.OnTransmit = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        const QString numero = cx->vende();
        CancelamentoCupom c = cx->cancelamento();
        state.ResumeTiming();
        if (!c.Cancela_cupom_fechado(numero)) {
            state.SkipWithError(qPrintable(cx->ultimoErro));
            break;
        }
    }
}
BENCHMARK(BM_CancelamentoSimulador)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CancelamentoNossoCodigo(benchmark::State &state)
{
    Caixa *cx = caixa(state);
    if (!cx)
        return;
    cx->fiscal.OnTransmit = nullptr;
    // One real cancellation, whose two answers are then given at once for the same coupon.
    const QString numero = cx->vende();
    const QString codigo = QStringLiteral("CX001-") + numero;
    QString arquivo;
    {
        QSqlQuery q(cx->db);
        q.exec(QStringLiteral("SELECT CHAVE_NFCE FROM CUPOM WHERE CODIGO = '%1'").arg(codigo));
        q.next();
        const QString chave = q.value(0).toString().trimmed();
        cx->db.commit();
        arquivo = programPath(QStringLiteral("NFCe/Transmitidas")) + QLatin1Char('/')
                  + QDate::currentDate().toString(QStringLiteral("yyyyMM")) + QLatin1Char('/') + chave
                  + QStringLiteral("-nfe.xml");
    }
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        falha(QStringLiteral("sem arquivo ") + arquivo);
    const QByteArray nota = f.readAll();
    f.close();
    if (!cx->cancelamento().Cancela_cupom_fechado(numero))
        falha(QStringLiteral("não cancelada: ") + cx->ultimoErro);
    auto *ws = dynamic_cast<TWebServices *>(cx->fiscal.WebServices());
    const QString respostaEvento = ws->EnvEvento().RetornoWS();
    const QString respostaConsulta = ws->Consulta().RetornoWS();
    cx->fiscal.OnTransmit = [&](const QString &, const QString &URL, const QString &, const QString &,
                                QString &Resposta, int &http, int &) {
        Resposta = URL.contains(QStringLiteral("Evento")) ? respostaEvento : respostaConsulta;
        http = 200;
    };
    for (auto _ : state) {
        state.PauseTiming();
        exec(cx->db, QStringLiteral("UPDATE CUPOM SET NFCE_CANCELADA = 'N', CANCELADO = 0 WHERE CODIGO = ?"), {codigo});
        exec(cx->db, QStringLiteral("DELETE FROM NFCE_EVENTO"));
        QDir().mkpath(QFileInfo(arquivo).path());
        QFile n(arquivo);
        n.open(QIODevice::WriteOnly);
        n.write(nota);
        n.close();
        CancelamentoCupom c = cx->cancelamento();
        state.ResumeTiming();
        if (!c.Cancela_cupom_fechado(numero)) {
            state.SkipWithError(qPrintable(cx->ultimoErro));
            break;
        }
    }
    cx->fiscal.OnTransmit = nullptr;
}
BENCHMARK(BM_CancelamentoNossoCodigo)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
