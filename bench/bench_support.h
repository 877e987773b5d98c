// What the sale benchmarks set up alike: the test certificates of the build folder, a fresh local
// database in a program folder of its own, an open coupon as the item entry leaves it, the MT shop
// and its plain products, the fiscal component set up for NFC-e in homologation, the authority
// answering at once, and the local simulator over HTTPS.
#pragma once

#include "nfce/emission/component/fiscalnfe.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "sale/closing/sequenciafechamento.h"
#include "sale/nfce/vendanota.h"

#include "escritas.h"
#include "contagem_motor.h"

#include <benchmark/benchmark.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace benchapoio {

using namespace corvane;
using namespace corvane::nfce;
using namespace corvane::sale;
using namespace corvane::sale::nfce;

inline const QString kFixtures = QStringLiteral(CORVANE_BINARY_DIR "/ssl-fixtures/");
inline const QString kCSC = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");

// How a benchmark gives up on a set-up that went wrong; it does not return.
using Falha = void (*)(const QString &);

inline void exec(QSqlDatabase db, const QString &sql, const QVariantList &valores, Falha falha)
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

// A new database made from the local scripts, in `pasta`/PDV, which becomes the program folder.
inline QSqlDatabase criaBanco(const QString &pasta, const QString &conexao, Falha falha)
{
    const QString pdv = pasta + QStringLiteral("/PDV");
    QDir().mkpath(pdv + QStringLiteral("/BD"));
    corvane::setProgramFolder(pdv);
    QString erro;
    const QString caminho = pdv + QStringLiteral("/BD/DATPDV.FDB");
    if (!db::prepareFirebirdEnvironment(QString(), &erro)
        || !db::createDatabase(caminho, QStringLiteral(CORVANE_DB_DIR "/local"), &erro))
        falha(erro);
    db::ConnectionSettings s;
    s.path = caminho;
    QSqlDatabase b = db::openDatabase(conexao, s, &erro);
    if (!b.isOpen())
        falha(erro);
    return b;
}

// The catalogue a mature history sells from.
constexpr int ProdutosHistorico = 100000;

// A mature history: `itens` sold items (CUPOM_ITEM) in stored coupons of 50, random products of
// the catalogue, dates over the year before `ate`, as a till holds after a few years of sales.
// CORVANE_BENCH_HISTORICO overrides the count (0: an empty history, to compare).
// The history's coupons are days old and were exported to the back office long ago (EX 1).
inline void criaHistorico(QSqlDatabase db, int itens, const QDate &ate, Falha falha)
{
    if (qEnvironmentVariableIsSet("CORVANE_BENCH_HISTORICO"))
        itens = qEnvironmentVariableIntValue("CORVANE_BENCH_HISTORICO");
    QRandomGenerator aleatorio(2024);
    constexpr int PorCupom = 50, PorTransacao = 20000;
    for (int feitos = 0; feitos < itens;) {
        db::Transaction t(db);
        QSqlQuery cupom(db), item(db);
        cupom.prepare(QStringLiteral("INSERT INTO CUPOM (CODIGO, NUMERO, CCF, DATA, HORA, QTDE_ITEM, VALOR_PRODUTO, "
                                     "VALOR_TOTAL, VALOR_PAGO, VALOR_TROCO, COD_CAIXA, NFCE_SERIE, NFCE_NUM, "
                                     "CHAVE_NFCE, OFFLINE, EX) VALUES (?, ?, ?, ?, '12:00', ?, 125, 125, 125, 0, 1, 1, ?, ?, 0, 1)"));
        item.prepare(QStringLiteral("INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, UNIDADE, QTDE, "
                                    "VALOR_UNITARIO, VALOR_SUBTOTAL, VALOR_TOTAL, CST) "
                                    "VALUES (?, ?, ?, ?, 'UN', 1, 2.5, 2.5, 2.5, '060')"));
        for (int n = 0; n < PorTransacao && feitos < itens; n += PorCupom) {
            const int c = feitos / PorCupom + 1;
            const QString codigo = QStringLiteral("H%1").arg(c, 9, 10, QLatin1Char('0'));
            cupom.addBindValue(codigo);
            cupom.addBindValue(QString::number(c).rightJustified(6, QLatin1Char('0')));
            cupom.addBindValue(QString::number(c).rightJustified(6, QLatin1Char('0')));
            cupom.addBindValue(ate.addDays(-int(aleatorio.bounded(365)) - 1));
            cupom.addBindValue(PorCupom);
            cupom.addBindValue(c);
            cupom.addBindValue(QStringLiteral("5124%1").arg(c, 40, 10, QLatin1Char('0')));
            if (!cupom.exec())
                falha(QStringLiteral("history coupon: ") + cupom.lastError().text());
            for (int i = 1; i <= PorCupom && feitos < itens; ++i, ++feitos) {
                item.addBindValue(codigo + QStringLiteral("-%1").arg(i));
                item.addBindValue(codigo);
                item.addBindValue(i);
                item.addBindValue(1 + int(aleatorio.bounded(ProdutosHistorico)));
                if (!item.exec())
                    falha(QStringLiteral("history item: ") + item.lastError().text());
            }
        }
        cupom.finish();
        item.finish();
        try {
            t.commit();
        } catch (const db::DatabaseError &e) {
            falha(e.message());
        }
    }
}

// The database's transaction counter: the difference of two reads, less one, is the number of
// transactions the work between them started.
inline qint64 transacaoAtual(QSqlDatabase db)
{
    db::Transaction t(db);
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE"));
    const qint64 n = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    t.commit();
    return n;
}

// Write calls, transactions and process CPU over measured stretches, per operation. `inicio` and
// `fim` are called while the benchmark's timing is paused (they run a probe transaction each).
struct Contadores
{
    long long escritas = 0;
    qint64 transacoes = 0;
    long long transacoesEscrita = 0;
    double cpu = 0;
    int operacoes = 0;

    void inicio(QSqlDatabase db)
    {
        m_t = transacaoAtual(db);
        m_w = contagemmotor::deEscrita();
        m_e = benchescritas::chamadasDeEscrita();
        m_c = benchescritas::cpuProcessoUs();
    }
    void fim(QSqlDatabase db)
    {
        cpu += benchescritas::cpuProcessoUs() - m_c;
        escritas += benchescritas::chamadasDeEscrita() - m_e;
        transacoesEscrita += contagemmotor::deEscrita() - m_w;
        transacoes += transacaoAtual(db) - m_t - 1;
        ++operacoes;
    }
    void publica(benchmark::State &state, const char *por = "venda") const
    {
        const double n = qMax(1, operacoes);
        state.counters[std::string("escritas_") + por] = double(escritas) / n;
        state.counters[std::string("transacoes_") + por] = double(transacoes) / n;
        state.counters[std::string("transacoes_escrita_") + por] = double(transacoesEscrita) / n;
        state.counters[std::string("cpu_ms_") + por] = cpu / n / 1000.0;
    }

private:
    qint64 m_t = 0;
    long long m_e = 0;
    long long m_w = 0;
    double m_c = 0;
};

// An open coupon of `itens` items at 2.50 (products 1..itens), paid 200 in cash, as the item
// entry leaves it.
// With `produtos`, the items are random products drawn from it (a till's sale on a mature
// history touches index pages all over), else products 1..itens.
inline VendaFechamento abreCupom(QSqlDatabase db, int numero, int itens, const QDate &data, const QTime &hora,
                                 Falha falha, QRandomGenerator *produtos = nullptr)
{
    VendaFechamento v;
    v.serieCaixa = QStringLiteral("CX001");
    v.codCaixa = 1;
    v.numeroCupom = QString::number(numero).rightJustified(6, QLatin1Char('0'));
    v.numeroCCF = v.numeroCupom;
    v.dataMovimento = data;
    v.horaCupom = hora;
    exec(db, QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_INSERT(?, ?, 'CX001', ?, ?)"),
         {v.numeroCupom, v.numeroCupom, v.dataMovimento, v.horaCupom}, falha);
    db::Transaction t(db);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO CUPOM_ITEM_TEMP (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, UNIDADE, QTDE, "
                             "VALOR_UNITARIO, VALOR_TOTAL, CST) VALUES (?, ?, ?, ?, 'UN', 1, 2.5, 2.5, '060')"));
    for (int i = 1; i <= itens; ++i) {
        q.addBindValue(v.chaveItem(i));
        q.addBindValue(v.numeroCupom);
        const int produto = produtos ? 1 + int(produtos->bounded(ProdutosHistorico)) : i;
        q.addBindValue(i);
        q.addBindValue(produto);
        if (!q.exec())
            falha(QStringLiteral("item"));
        v.itens.append({i, produto, QStringLiteral("PRODUTO %1").arg(i), QStringLiteral("UN"), 1, 2.5, 0, 0, 2.5,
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

// The operator who says yes to everything and sells on no credit.
struct OperadorNenhum : OperadorFechamento
{
    QStringList avisos; // what the operator was told (a step that failed)
    bool pergunta(const QString &, const QString &) override { return true; }
    void avisa(const QString &texto, const QString &) override { avisos << texto; }
    std::optional<CrediarioConfirmado> crediario(const VendaFechamento &) override { return std::nullopt; }
};

inline EmitenteNota emitenteMT()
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

inline ProdutoNota produtoSimples(int codigo)
{
    ProdutoNota p;
    p.codigo = codigo;
    p.ncm = QStringLiteral("22021000");
    p.csosn = QStringLiteral("102");
    p.cfop = QStringLiteral("5102");
    p.unidade = QStringLiteral("UN");
    return p;
}

// NFC-e 4.00, QR code 2.00, the till's signer and transport, the shop's test certificate, MT homologation, files under `pathSalvar`.
// The web services are left for the caller to put in.
inline void configuraNFCe(TFiscalNFe &f, const QString &pathSalvar)
{
    auto &cfg = f.Configuracoes();
    cfg.Geral().SetModeloDF(moNFCe);
    cfg.Geral().SetVersaoDF(ve400);
    cfg.Geral().SetVersaoQRCode(veqr200);
    cfg.Geral().SetIdCSC(QStringLiteral("000001"));
    cfg.Geral().SetCSC(kCSC);
    // The set-up the till configures (the xmlsec1 signer), not a faster one of the benchmark's own.
    cfg.Geral().SetSSLLib(libCapicomLocalSoap);
    cfg.Certificados().SetArquivoPFX(kFixtures + QStringLiteral("shop.pfx"));
    cfg.Certificados().SetSenha("1234");
    cfg.WebServices().SetUF(QStringLiteral("MT"));
    cfg.WebServices().SetAmbiente(taHomologacao);
    cfg.Arquivos().SetPathSalvar(pathSalvar);
    cfg.Arquivos().SetSepararPorMes(true);
    cfg.Arquivos().SetPathSchemas(QStringLiteral(CORVANE_SCHEMAS_DIR));
    f.SSL().SetCABundle(kFixtures + QStringLiteral("ca.pem"));
    f.SSL().SetTimeOut(5000);
}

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

// The local simulator on a free port, with the test server's certificate and `opcoes` besides
// (e.g. "--lax").
struct Simulador
{
    QProcess processo;
    int porta = 0;
    QTemporaryDir dir;
    explicit Simulador(const QStringList &opcoes)
    {
        processo.start(QStringLiteral("python3"),
                       QStringList{QStringLiteral(CORVANE_SOURCE_DIR "/scripts/sefaz_simulator.py"), "--port", "0",
                                   "--cert", kFixtures + "server.pem", "--key", kFixtures + "server.key", "--ca",
                                   kFixtures + "ca.pem"}
                           + opcoes);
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

} // namespace benchapoio
