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
#include "bench_support.h"

#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/webservices/fiscalnfewebservices.h"
#include "nfce/emission/webservices/fiscalnfewebservicesowner.h"
#include "platform/core/memoria.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "sale/nfce/store/armazemnfcebanco.h"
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

using benchapoio::kCSC;
using benchapoio::kFixtures;

[[noreturn]] void falha(const QString &texto)
{
    throw std::runtime_error(texto.toStdString());
}

void exec(QSqlDatabase db, const QString &sql, const QVariantList &valores = {})
{
    benchapoio::exec(db, sql, valores, falha);
}

class Leitura : public LeituraNota
{
public:
    ProdutoNota produto(int codigo) override { return benchapoio::produtoSimples(codigo); }
    EmitenteNota emitente() override { return benchapoio::emitenteMT(); }
    ParametrosNota parametros() override { return {}; }
};

// The simulator in its strict mode: schemas, the services table and the shop's CSC checked.
struct Simulador : benchapoio::Simulador
{
    Simulador()
        : benchapoio::Simulador({"--schemas", QStringLiteral(CORVANE_SCHEMAS_DIR), "--services-table",
                                 QStringLiteral(CORVANE_SOURCE_DIR "/src/nfce/emission/services/FiscalNFeServicos.ini"),
                                 "--csc", QStringLiteral("000001:") + kCSC})
    {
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
        db = benchapoio::criaBanco(dir.path(), QStringLiteral("bench_cancelamento"), falha);
        exec(db, QStringLiteral("DELETE FROM PARAMETROS"));
        exec(db, QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, NFCE_NUMERO, NFCE_PASTA_TRANSMITIDAS, "
                                "NFCE_PASTA_VALIDADAS, NFCE_PASTA_CONTINGENCIAS, NFCE_PASTA_CANCELADAS, NFCE_PATHSALVAR) "
                                "VALUES (1, 1, 'NFCe/Transmitidas', 'NFCe/Validadas', 'NFCe/Contingencias', "
                                "'NFCe/Canceladas', 'NFCe/Salvar')"));
        benchapoio::configuraNFCe(fiscal, programPath(QStringLiteral("NFCe/Salvar")));
        fiscal.Configuracoes().WebServices().SetParams(sim.servicos());
        fiscal.Configuracoes().Arquivos().SetPathEvento(programPath(QStringLiteral("NFCe/Canceladas")));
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
        // As the sale's store does: the note is this sale's, no longer the one being issued.
        exec(db, QStringLiteral("UPDATE PARAMETROS SET NFCE_PENDENTE = NULL WHERE COD_CAIXA = 1"));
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
