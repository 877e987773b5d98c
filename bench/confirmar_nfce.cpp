// CONFIRMAR in NFC-e mode, from the press to the stored sale, on the till's path: the checks, the
// temporary payment rows, the note's configuration from the terminal's row (the data module's
// ConfigurarNFCe, as the program's NFC-e object runs it before each note, with the component
// keeping its web-service files), the note (product, issuer and terminal reads, build, signature,
// QR code, schema, business rules, the pending-note record, the note files, the authorisation),
// the closing record, the printer layer's steps (the payment lines, paid amount and change, as
// the demo terminal's till prints them) through the card receipts' printer the sale screen puts
// in front of the receipt printer, and the DANFE NFC-e, both on the receipt printer's port file
// as the demo terminal's row asks (one copy of the full template, no preview, no
// question, its PDF in the PDF folder; the program folder's Report templates), the log lines and
// the display log the program writes, and the store of the coupon in one transaction,
// on a local database holding 100,000 products and a mature history (1,000,000 sold items;
// CORVANE_BENCH_HISTORICO changes it), for 1, 10 and 50 random products. Each prints its write
// calls, transactions (all, and those started for writing), files written (created or changed
// under the program folder), process CPU and the DANFEs that reached the port file, per sale.
// - BM_ConfirmarNFCeNossoCodigo: the authority answers at once (our code's share): the status call
//   and the sending are not made, so neither is the web services' saving of each request and
//   answer (the label says so beside the counts; BM_ConfirmarNFCeSimulador makes them); for 50 items it
//   prints the bare side's counts beside its own (nua_*) and its ratios to them (x_bare_cpu,
//   x_bare_escritas, x_bare_transacoes_escrita, x_bare_arquivos), measuring that side at once when
//   it has not run yet in this run;
// - BM_ConfirmarNFCeSimulador: against the local simulator over HTTPS (lax);
// - BM_ConfirmarNFCeNua: the bare side for 50 items: the engine's own API with statements prepared
//   once and the bare libraries' note road writing the same rows and the same note (vendasNuas);
//   it prints no paper: the DANFE is all ours, and the ratio shows what it costs.
// CORVANE_BENCH_ARQUIVOS=1 prints each file a sale wrote (on standard error), to set beside what
// the till writes.
// Needs the test certificates of the build folder (ssl-fixtures/, made by test_nfce_emission).
#include "bench_support.h"
#include "firebird_nu.h"
#include "venda_nua.h"
#include "modelo_nota.h"
#include "nota_nua.h"

#include "app/globais.h"
#include "devices/printer/camadaimpressao.h"
#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/danfe/fiscalnfedanfce.h"
#include "nfce/emission/webservices/fiscalnfewebservicesowner.h"
#include "platform/core/log.h"
#include "platform/core/memoria.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "platform/ports/portmap.h"
#include "sale/closing/cartaotef.h"
#include "sale/closing/impressoracamada.h"
#include "sale/closing/montagemfechamento.h"
#include "sale/closing/sequenciafechamento.h"
#include "sale/nfce/store/armazemnfcebanco.h"
#include "sale/nfce/configuracaonfce.h"
#include "sale/nfce/emissornfce.h"
#include "sale/nfce/store/impressaodanfebanco.h"
#include "sale/nfce/leituranotabanco.h"
#include "sale/store/gravacaofechamento.h"

#include <QGuiApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <optional>

#include <sys/stat.h>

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

QTemporaryDir &pastaBanco()
{
    static QTemporaryDir dir;
    return dir;
}

// The receipt printer's port (PARAMETROS.IMPRESSORA_PORTA), as the demo's terminal names it: the
// receipt and the DANFE go to the file standing for it, which keeps every job.
const QString kPorta = QStringLiteral("LPT1");

// The DANFEs on the port's file so far.
int danfesNaPorta()
{
    QFile f(ports::resolvePort(kPorta).path);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("Documento Auxiliar da Nota Fiscal")) : 0;
}

QSqlDatabase banco()
{
    static QSqlDatabase db = [] {
        QTemporaryDir &dir = pastaBanco();
        QSqlDatabase b = benchapoio::criaBanco(dir.path(), QStringLiteral("bench_confirmar_nfce"), falha);
        exec(b, QStringLiteral("DELETE FROM PARAMETROS"));
        // The DANFE as the demo's terminal prints it: one copy of DANFeNFCe.fr3 (TIPODANFENFCE 0)
        // on the receipt printer, no preview, no question, and its PDF in the terminal's PDF
        // folder (NFCE_GERAR_PDF 0 asks for it).
        exec(b, QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, NFCE_NUMERO, NFCE_SERIE, IMPRESSORA_TIPO, "
                               "IMPRESSORA_PORTA, DANFE_COPIAS, TIPODANFENFCE, CONFERE_CASA_DECIMAL, NFCE_TIPO_DANFE, "
                               "NFCE_MOSTRAPREVIEW_DANFE, PERGUNTA_IMPRESSAO, NFCE_GERAR_PDF, NFCE_PASTA_PDF) "
                               "VALUES (1, 1, 1, 1, ?, 1, 0, 0, 0, 1, 1, 0, ?)"),
             {kPorta, corvane::programPath(QStringLiteral("NFCE/PDF"))});
        // The note's settings as the demo terminal's row holds them, for the component the
        // benchmark sets up: normal emission, homologation, MT, the CSC, the program folder's
        // note folders, one per kind (the certificate is the component's file: no serial to
        // look up).
        exec(b, QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_EMISSAO = 1, NFCE_AMBIENTE = 1, NFCE_UF = 'MT', "
                               "NFCE_ID_TOKEN = '000001', NFCE_TOKEN = ?, NFCE_PATHSALVAR = ?, NFCE_PASTA_VALIDADAS = ?, "
                               "NFCE_PASTA_TRANSMITIDAS = ?, NFCE_PASTA_CONTINGENCIAS = ?, NFCE_PASTA_CANCELADAS = ?, "
                               "NFCE_PASTA_INUTILIZADAS = ?, NFCE_NUMERO_SERIE_CERTIFICADO = '' WHERE COD_CAIXA = 1"),
             {benchapoio::kCSC, corvane::programPath(QStringLiteral("NFCE/Salvar")),
              corvane::programPath(QStringLiteral("NFCE/Validadas")),
              corvane::programPath(QStringLiteral("NFCE/Transmitidas")),
              corvane::programPath(QStringLiteral("NFCE/Contingencias")),
              corvane::programPath(QStringLiteral("NFCE/Canceladas")),
              corvane::programPath(QStringLiteral("NFCE/Inutilizadas"))});
        // The schemas where the configuration looks for them: the program folder's Schemas.
        if (!QFile::link(QStringLiteral(CORVANE_SCHEMAS_DIR), corvane::programPath(QStringLiteral("Schemas"))))
            falha(QStringLiteral("Schemas"));
        const QString modelos = dir.path() + QStringLiteral("/PDV/Report/");
        QDir().mkpath(modelos);
        const QDir fonte(QStringLiteral(CORVANE_SOURCE_DIR "/report"));
        for (const QString &f : fonte.entryList({QStringLiteral("*.fr3")}, QDir::Files))
            if (!QFile::copy(fonte.filePath(f), modelos + f))
                falha(QStringLiteral("template ") + f);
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

// Per sale: process CPU (microseconds), write calls, transactions, writing transactions and files
// written.
struct Medida
{
    double cpuUs = 0, escritas = 0, transacoes = 0, transacoesEscrita = 0, arquivos = 0;
};

// The files under `raizes` with their size and change time (nanoseconds): two pictures taken around
// a sale differ in the files it created or changed.
using Retrato = QHash<QString, QPair<qint64, qint64>>;
Retrato retrato(const QStringList &raizes)
{
    Retrato r;
    for (const QString &raiz : raizes) {
        QDirIterator it(raiz, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            struct stat st {};
            if (::stat(QFile::encodeName(f).constData(), &st) == 0)
                r.insert(f, {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
        }
    }
    return r;
}

int escritos(const Retrato &antes, const Retrato &depois)
{
    int n = 0;
    for (auto it = depois.cbegin(); it != depois.cend(); ++it)
        if (antes.value(it.key(), {-1, -1}) != it.value()) {
            ++n;
            if (qEnvironmentVariableIsSet("CORVANE_BENCH_ARQUIVOS"))
                std::fprintf(stderr, "arquivo escrito: %s\n", qPrintable(it.key()));
        }
    return n;
}

// DANFEs printed and sales confirmed by confirmaVendas in this run.
int g_danfes = 0;
int g_vendas = 0;

Medida medidaDe(const benchapoio::Contadores &c, int arquivos)
{
    const double n = qMax(1, c.operacoes);
    return {c.cpu / n, double(c.escritas) / n, double(c.transacoes) / n, double(c.transacoesEscrita) / n,
            double(arquivos) / n};
}

Medida g_nua;            // the bare side's sale of 50 items, the latest measured in this run
QString g_notaAssinada;  // a signed 50-item note of ours, the bare note road's model

// Sales of `itens` random products confirmed one after another while `mais()` says so; the
// counters run between `pausa` and `retoma` of the caller's timing only around CONFIRMAR.
// An empty text, or why it could not run.
QString confirmaVendas(int itens, bool simulador, const std::function<bool()> &mais,
                       const std::function<void(bool)> &pausa, benchapoio::Contadores &contadores,
                       int *arquivos = nullptr)
{
    if (!QFile::exists(kFixtures + "done"))
        return QStringLiteral("sem certificados de teste (rode test_nfce_emission antes)");
    QSqlDatabase db = banco();
    app::reiniciaGlobais();
    app::globais().TipoImpressora = app::NaoFiscal;
    app::globais().CodCaixa = 1;
    devices::CriaImpressora()->setPausaLinha(0); // the file takes the bytes at once
    // The printer layer's steps read the terminal as the program's composition feeds them
    // (instalaFontesDispositivos): the demo terminal's receipt printer and the till's blank lines
    // after a receipt, so the payment lines, paid amount and change reach the port as on the till.
    devices::setFonteTerminalImpressao([] { return devices::TerminalImpressao{core::NaoFiscal, QDate(), 5}; });

    TFiscalNFe fiscal;
    benchapoio::configuraNFCe(fiscal, corvane::programPath(QStringLiteral("Docs")));
    auto &cfg = fiscal.Configuracoes();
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
    // As the program's NFC-e object: its lines to the program's log, its steps to the sale
    // screen's message line, which keeps each in the display log.
    c.log = [](const QString &texto) { corvane::LogSemFalha(texto); };
    c.mensagem = [](const QString &texto) { corvane::LogDisplay(texto); };
    EnvioNFCe envio(fiscal, leitura, armazem, c);
    EmissorNFCe emissor(envio, fiscal);
    // As the program's composition sets it: the terminal's row, on the receipt printer's port.
    ImpressaoDANFEBanco impressaoDANFE(db, 1);
    // As the program's NFC-e object: the component configured from the terminal's row before each
    // note (the data module's ConfigurarNFCe), then the benchmark's certificate file.
    emissor.antesDeEmitir = [&db, &fiscal] {
        ConfiguracaoNFCe(db, fiscal, 1).ConfigurarNFCe();
    };
    emissor.impressaoDANFE = [&impressaoDANFE] {
        ImpressaoDANFEVenda i = impressaoDANFE.le();
        i.impressora = kPorta;
        return i;
    };

    ImpressoraCamada impressora(kPorta, core::NaoFiscal);
    // The sale screen puts the card receipts' printer in front of the receipt printer.
    ImpressoraComprovanteTEF impressoraTEF(&impressora, nullptr, nullptr);
    GravacaoFechamentoFirebird store(db, [](const QString &) { return 0; });
    OperadorNenhum operador;
    ConfigFechamento fc;
    fc.familias.dinheiro = {QStringLiteral("Dinheiro")};
    fc.log = [](const QString &t) { corvane::Log(t); };
    SequenciaFechamento sequencia(fc,
                                  MontagemFechamento().servicos(store, &impressoraTEF, nullptr, &emissor, &operador));
    const QStringList raizes{corvane::programPath(QString())};
    static int numero = 1000;
    QString erro;
    const int danfesAntes = danfesNaPorta();
    int vendas = 0;
    while (erro.isEmpty() && mais()) {
        pausa(true);
        const VendaFechamento v = abreCupom(db, ++numero, itens);
        const Retrato antes = arquivos ? retrato(raizes) : Retrato();
        contadores.inicio(db);
        pausa(false);
        const SequenciaFechamento::Resultado r = sequencia.confirma(v);
        pausa(true);
        contadores.fim(db);
        if (arquivos)
            *arquivos += escritos(antes, retrato(raizes));
        pausa(false);
        if (r.fim != SequenciaFechamento::Fim::Gravada || !r.documento || r.documento->offline != 0)
            erro = r.mensagem + QStringLiteral(" ") + emissor.ultimo().erro;
        else if (!operador.avisos.isEmpty()) // a failed step measures its failure path
            erro = operador.avisos.join(QLatin1Char('\n'));
        ++vendas;
    }
    // Every sale's DANFE reached the paper: a sale that printed none would measure less than the till.
    const int danfes = danfesNaPorta() - danfesAntes;
    if (erro.isEmpty() && danfes != vendas)
        erro = QStringLiteral("%1 DANFE(s) printed for %2 sale(s)").arg(danfes).arg(vendas);
    g_danfes += danfes;
    g_vendas += vendas;
    if (erro.isEmpty() && !simulador && itens == 50 && fiscal.NotasFiscais().Count() > 0)
        g_notaAssinada = fiscal.NotasFiscais().Items(0)->XMLAssinado();
    devices::setFonteTerminalImpressao({});
    devices::LiberaImpressora();
    return erro;
}

// The bare side of a sale of 50 random products, as a plain program on the engine's own API and
// the bare libraries would do it, with statements prepared once: the note being issued and the
// next number recorded in one transaction (PARAMETROS.NFCE_PENDENTE, NFCE_NUMERO), the bare note
// road for the same note as ours (written, signed, validated, the signed note and its authorised
// envelope written and synced), then the sale stored in a second transaction (benchnu::VendaNua:
// CUPOM with the note's number, key, protocol and state, its 50 CUPOM_ITEM, its CUPOM_FORMA and
// its consumer, every column the till writes; the open coupon's rows deleted; the record of the
// note being issued cleared).
// Sales while `mais()` says so; the figures go to g_nua. An empty text, or why it could not run.
QString vendasNuas(const std::function<bool()> &mais, const std::function<void(bool)> &pausa)
{
    if (g_notaAssinada.isEmpty()) {
        // The model comes from a note of ours: a few sales of ours first, not counted.
        benchapoio::Contadores nenhum;
        int n = 0;
        const QString erro = confirmaVendas(50, false, [&] { return n++ < 3; }, [](bool) {}, nenhum);
        if (!erro.isEmpty())
            return erro;
    }
    const std::optional<benchnu::ModeloNota> m = benchnu::modeloDe(g_notaAssinada);
    if (!m)
        return QStringLiteral("the note's model was not understood");
    QSqlDatabase db = banco();
    QTemporaryDir pasta;
    benchapoio::Contadores contadores;
    int arquivos = 0;
    const QStringList raizes{corvane::programPath(QString()), pasta.path()};
    try {
        benchnu::RotaNotaNua rota(m->cabeca, m->det, m->cauda, m->id, qPrintable(kFixtures + "shop.pfx"), "1234",
                                  CORVANE_SCHEMAS_DIR "/nfe_v4.00.xsd");
        const std::string arquivo = pasta.path().toStdString() + "/" + m->id + "-nfe.xml";
        benchnu::Banco nu(QFile::encodeName(PastaAplicativo() + QStringLiteral("/BD/DATPDV.FDB")).toStdString());
        auto pendente =
            nu.prepara("UPDATE PARAMETROS SET NFCE_PENDENTE = ?, NFCE_NUMERO = NFCE_NUMERO + 1 WHERE COD_CAIXA = 1");
        benchnu::VendaNua venda(nu);
        static int numero = 800000; // every round sells new coupons
        int nota = 1;
        while (mais()) {
            pausa(true);
            const VendaFechamento v = abreCupom(db, ++numero, 50);
            std::vector<benchnu::ItemNu> itens;
            for (const ItemFechamento &i : v.itens)
                itens.push_back({i.codProduto, i.qtde, i.unitario});
            const benchnu::VendaNua::Textos textos = benchnu::VendaNua::textos(v);
            const Retrato antes = retrato(raizes);
            contadores.inicio(db);
            pausa(false);
            const std::string registro = "{\"cupom\":\"" + textos.codigo + "\",\"numero\":" + std::to_string(++nota)
                                         + ",\"chave\":\"" + m->id.substr(3) + "\",\"arquivo\":\"" + arquivo
                                         + "\",\"estado\":\"assinada\"}";
            Firebird::ITransaction *tra = nu.inicia();
            pendente->texto(0, registro.c_str());
            pendente->executa(tra);
            benchnu::Banco::confirma(tra);

            rota.emite(itens, arquivo);

            tra = nu.inicia();
            venda.grava(tra, v, textos, {nota, m->id.substr(3), "151000000000001", 0});
            benchnu::Banco::confirma(tra);
            pausa(true);
            contadores.fim(db);
            arquivos += escritos(antes, retrato(raizes));
            pausa(false);
        }
    } catch (const std::exception &e) {
        return QStringLiteral("bare sale: ") + QString::fromLocal8Bit(e.what());
    }
    g_nua = medidaDe(contadores, arquivos);
    return {};
}

void confirmar(benchmark::State &state, bool simulador)
{
    const int itens = int(state.range(0));
    benchapoio::Contadores contadores;
    int arquivos = 0;
    const QString erro = confirmaVendas(
        itens, simulador, [&] { return state.KeepRunning(); },
        [&](bool p) { p ? state.PauseTiming() : state.ResumeTiming(); }, contadores, &arquivos);
    if (!erro.isEmpty())
        falha(erro);
    contadores.publica(state);
    state.counters["arquivos_venda"] = double(arquivos) / qMax(1, contadores.operacoes);
    state.counters["danfes_venda"] = double(g_danfes) / qMax(1, g_vendas);
    if (!simulador)
        state.SetLabel("sem a consulta de status nem os arquivos de servico (pedido e resposta) que ela e a "
                       "autorizacao gravam: a autoridade responde na hora");
    if (simulador || itens != 50)
        return;
    if (g_nua.cpuUs <= 0) {
        // The bare side has not run yet in this run: it is measured now, after ours.
        int n = 0;
        const QString e = vendasNuas([&] { return n++ < 30; }, [](bool) {});
        if (!e.isEmpty())
            falha(e);
    }
    const Medida nossa = medidaDe(contadores, arquivos);
    state.counters["nua_escritas_venda"] = g_nua.escritas;
    state.counters["nua_transacoes_escrita_venda"] = g_nua.transacoesEscrita;
    state.counters["nua_arquivos_venda"] = g_nua.arquivos;
    state.counters["x_bare_cpu"] = nossa.cpuUs / g_nua.cpuUs;
    state.counters["x_bare_escritas"] = nossa.escritas / qMax(1.0, g_nua.escritas);
    state.counters["x_bare_transacoes_escrita"] = nossa.transacoesEscrita / qMax(1.0, g_nua.transacoesEscrita);
    state.counters["x_bare_arquivos"] = nossa.arquivos / qMax(1.0, g_nua.arquivos);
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

// The bare side of BM_ConfirmarNFCeNossoCodigo/50 (vendasNuas).
void BM_ConfirmarNFCeNua(benchmark::State &state)
{
    const QString erro = vendasNuas([&] { return state.KeepRunning(); },
                                    [&](bool p) { p ? state.PauseTiming() : state.ResumeTiming(); });
    if (!erro.isEmpty())
        falha(erro);
    state.counters["escritas_venda"] = g_nua.escritas;
    state.counters["transacoes_venda"] = g_nua.transacoes;
    state.counters["transacoes_escrita_venda"] = g_nua.transacoesEscrita;
    state.counters["arquivos_venda"] = g_nua.arquivos;
    state.counters["cpu_ms_venda"] = g_nua.cpuUs / 1000.0;
}
BENCHMARK(BM_ConfirmarNFCeNua)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace

// The allocator set up as the till's start-up sets it: both sides run in this process with it.
// A GUI application, as the till's: the DANFE lays its text out with the fonts.
int main(int argc, char **argv)
{
    corvane::ajustaAlocador();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
