// CONFIRMAR of an NFC-e on the program's own store and note road (the authority answering at
// once): the sale costs two transactions, the note being issued recorded and then the sale
// stored, the print job's marks being kept beside the database. And the till killed with SIGKILL
// right after those marks (before the paper) and after the DANFE (before the store): the restart
// stores the sale once with the note it issued, sends no second note and prints nothing twice.
#include "../nfce/nota_support.h"

#include "app/globais.h"
#include "devices/printer/camadaimpressao.h"
#include "nfce/emission/danfe/fiscalnfedanfce.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "sale/closing/impressoracamada.h"
#include "sale/closing/sequenciafechamento.h"
#include "sale/nfce/armazemnfcebanco.h"
#include "sale/nfce/emissornfce.h"
#include "sale/nfce/envianfce.h"
#include "sale/store/gravacaofechamento.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace corvane::sale {
namespace {

using test::TestProgramFolder;
using corvane::nfce::IWebServicesNFe;
using corvane::nfce::TFiscalNFe;
using corvane::nfce::TFiscalNFeDANFCEFR;
using corvane::nfce::TProcNFe;

// The authority authorising every note at once; each note sent adds a line to `log`.
class AutoridadeImediata : public IWebServicesNFe
{
public:
    AutoridadeImediata(TFiscalNFe &f, QString log) : m_f(f), m_log(std::move(log)) {}
    void LimparEnvio() override {}
    bool Envia(const QString &, bool, bool) override
    {
        QFile f(m_log);
        f.open(QIODevice::Append);
        f.write(m_f.NotasFiscais().Items(0)->NFe().infNFe.ID.toLatin1() + '\n');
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
    QString m_log;
};

// The receipt printer of the program, dying at the end of the print job, before it prints
// (`morreNoTrabalho`).
struct ImpressoraQueCai : ImpressoraCamada
{
    using ImpressoraCamada::ImpressoraCamada;
    bool morreNoTrabalho = false;
    QString concluiTrabalho(bool imprimir) override
    {
        if (morreNoTrabalho)
            ::raise(SIGKILL);
        return ImpressoraCamada::concluiTrabalho(imprimir);
    }
};

struct OperadorSim : OperadorFechamento
{
    QStringList avisos;
    bool pergunta(const QString &, const QString &) override { return true; }
    void avisa(const QString &texto, const QString &) override { avisos << texto; }
    std::optional<CrediarioConfirmado> crediario(const VendaFechamento &) override { return std::nullopt; }
};

// The open coupon 000123: three waters at 2.50; note number 700 next.
void abreCupom(TestProgramFolder &pasta)
{
    QSqlDatabase db = pasta.local();
    pasta.exec(db, QStringLiteral("DELETE FROM PARAMETROS;"
                                  "INSERT INTO PARAMETROS (COD_CAIXA, IMPRESSORA_TIPO, NFCE_NUMERO, NFCE_SERIE) "
                                  "VALUES (1, 1, 700, 1);"
                                  "EXECUTE PROCEDURE ST_CUPOM_TEMP_INSERT('000123', '000123', 'CX001', "
                                  "'2024-05-17', '10:00:00');"
                                  "INSERT INTO CUPOM_ITEM_TEMP (CODIGO, ITEM, COD_PRODUTO, UNIDADE, QTDE, "
                                  "VALOR_UNITARIO, VALOR_TOTAL, CST, CANCELADO) VALUES ('i1', 1, 3, 'UN', 3, 2.5, "
                                  "7.5, '060', 0)"));
    db.close();
}

struct Resultado
{
    SequenciaFechamento::Fim fim = SequenciaFechamento::Fim::Recusada;
    QString mensagem;
    qint64 transacoes = -1;
};

qint64 transacaoAtual(QSqlDatabase db)
{
    db::Transaction t(db);
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE"));
    return q.next() ? q.value(0).toLongLong() : -1;
}

// The program's start on the database of `pasta` and CONFIRMAR of its open coupon in cash, with
// the store, the note road and the receipt printer the till runs. `queda`: "marcada" dies at the
// end of the print job (its marks kept, nothing printed), "danfe" right after the DANFE printed.
Resultado confirmaNoBanco(const QString &pasta, const QString &queda);

Resultado confirma(const QString &pasta, const QString &queda)
{
    const Resultado r = confirmaNoBanco(pasta, queda);
    QSqlDatabase::database(QStringLiteral("fechamento_nfce"), false).close();
    QSqlDatabase::removeDatabase(QStringLiteral("fechamento_nfce"));
    return r;
}

Resultado confirmaNoBanco(const QString &pasta, const QString &queda)
{
    Resultado r;
    corvane::setProgramFolder(pasta);
    db::ConnectionSettings s;
    s.path = pasta + QStringLiteral("/BD/DATPDV.FDB");
    QString erro;
    QSqlDatabase db = db::openDatabase(QStringLiteral("fechamento_nfce"), s, &erro);
    if (!db.isOpen()) {
        r.mensagem = erro;
        return r;
    }
    app::reiniciaGlobais();
    app::globais().CodCaixa = 1;
    app::globais().TipoImpressora = app::NaoFiscal;
    devices::CriaImpressora()->setPausaLinha(0);

    TFiscalNFe fiscal;
    // As the emission tests set it up, on the program's own services table.
    auto &cf = fiscal.Configuracoes();
    cf.Geral().SetModeloDF(moNFCe);
    cf.Geral().SetVersaoDF(ve400);
    cf.Geral().SetVersaoQRCode(veqr200);
    cf.Geral().SetIdCSC(QStringLiteral("000001"));
    cf.Geral().SetCSC(comptest::kCSC);
    cf.Geral().SetSSLCryptLib(corvane::nfce::cryOpenSSL);
    cf.Geral().SetSSLXmlSignLib(corvane::nfce::xsLibXml2);
    cf.Geral().SetSSLHttpLib(corvane::nfce::httpIndy);
    cf.Certificados().SetArquivoPFX(ssltest::arquivo(QStringLiteral("shop.pfx")));
    cf.Certificados().SetSenha(ssltest::kSenha);
    cf.WebServices().SetUF(QStringLiteral("MT"));
    cf.WebServices().SetAmbiente(taHomologacao);
    cf.Arquivos().SetPathSalvar(pasta + QStringLiteral("/Docs"));
    cf.Arquivos().SetSepararPorMes(true);
    cf.Arquivos().SetPathSchemas(QStringLiteral(CORVANE_SCHEMAS_DIR));
    fiscal.SetWebServices(std::make_unique<AutoridadeImediata>(fiscal, pasta + QStringLiteral("/enviadas.txt")));
    TFiscalNFeDANFCEFR danfe;
    danfe.SetFiscalNFe(&fiscal);
    danfe.Driver().Imprimir = [&](const corvane::report::PreparedReport &) {
        QFile f(pasta + QStringLiteral("/danfes.txt"));
        f.open(QIODevice::Append);
        f.write("DANFE\n");
        f.close();
        if (queda == QLatin1String("danfe"))
            ::raise(SIGKILL);
    };
    notateste::LeituraMT leitura;
    nfce::ArmazemNFCeBanco armazem(db, 1);
    nfce::ConfigEnvioNFCe c;
    c.opcoes.ambiente = taHomologacao;
    c.opcoes.formas.dinheiro = QStringList{QStringLiteral("DINHEIRO")};
    c.pergunta = [](const QString &) { return false; };
    nfce::EnvioNFCe envio(fiscal, leitura, armazem, c);
    nfce::EmissorNFCe emissor(envio, fiscal);
    emissor.impressaoDANFE = [] {
        corvane::nfce::ImpressaoDANFEVenda i;
        i.modelo = QStringLiteral(CORVANE_SOURCE_DIR "/report/DANFeNFCe.fr3");
        return i;
    };

    ImpressoraQueCai impressora(QStringLiteral("LPT1"), core::NaoFiscal);
    impressora.morreNoTrabalho = queda == QLatin1String("marcada");
    GravacaoFechamentoFirebird store(db, [](const QString &) { return 0; });
    OperadorSim operador;
    ConfigFechamento cfg;
    cfg.familias.dinheiro = {QStringLiteral("DINHEIRO")};
    SequenciaFechamento sequencia(cfg, {&impressora, nullptr, &emissor, &store, &store, &operador});

    const std::optional<CupomAberto> aberto = store.cupomAberto();
    if (!aberto) {
        r.mensagem = QStringLiteral("sem cupom aberto");
        return r;
    }
    VendaFechamento v;
    if (aberto->registro.venda) {
        v = *aberto->registro.venda;
    } else {
        v.serieCaixa = QStringLiteral("CX001");
        v.codCaixa = 1;
        v.numeroCupom = aberto->numero;
        v.numeroCCF = aberto->ccf;
        v.dataMovimento = aberto->data;
        v.horaCupom = aberto->hora;
        v.itens = aberto->itens;
        v.totalCupom = 7.5;
        v.totalPagar = 7.5;
        v.pagamentos[0] = {QStringLiteral("DINHEIRO"), 10};
        v.totalizador = 10;
        v.troco = 2.5;
    }
    const qint64 antes = transacaoAtual(db);
    const SequenciaFechamento::Resultado fim = sequencia.confirma(v);
    r.transacoes = transacaoAtual(db) - antes - 1;
    r.fim = fim.fim;
    r.mensagem = fim.mensagem + operador.avisos.join(QLatin1Char('\n'));
    devices::LiberaImpressora();
    return r;
}

int conta(QSqlDatabase db, const QString &sql)
{
    db::Transaction t(db);
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    return q.next() ? q.value(0).toInt() : -1;
}

int linhas(const QString &arquivo, const QByteArray &marca)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count(marca)) : 0;
}

bool certificados() { return !ssltest::pastaCertificados().isEmpty(); }

// Child side: CONFIRMAR killed at CORVANE_FECHAMENTO_NFCE_QUEDA, or, with none, run to its end.
TEST(FechamentoNFCe, Filho)
{
    const QString pasta = qEnvironmentVariable("CORVANE_FECHAMENTO_NFCE_PASTA");
    if (pasta.isEmpty())
        GTEST_SKIP() << "started by FechamentoNFCe.QuedaDepoisDasMarcasOuDoDanfe";
    ASSERT_TRUE(db::prepareFirebirdEnvironment(TestProgramFolder::firebirdRoot()));
    const Resultado r = confirma(pasta, qEnvironmentVariable("CORVANE_FECHAMENTO_NFCE_QUEDA"));
    ASSERT_EQ(r.fim, SequenciaFechamento::Fim::Gravada) << r.mensagem.toStdString();
    std::printf("GRAVADA\n");
    std::fflush(stdout);
}

TEST(FechamentoNFCe, DuasTransacoesEAsMarcasDoTrabalhoAoLadoDoBanco)
{
    ASSERT_TRUE(certificados());
    TestProgramFolder pasta;
    abreCupom(pasta);
    const Resultado r = confirma(pasta.path(), {});
    ASSERT_EQ(r.fim, SequenciaFechamento::Fim::Gravada) << r.mensagem.toStdString();
    // The note being issued with the closing's reads, then the sale stored: no save between.
    EXPECT_EQ(r.transacoes, 2);
    EXPECT_TRUE(QFile::exists(pasta.path() + QStringLiteral("/BD/marcaimpressao.txt")));
    EXPECT_EQ(linhas(pasta.path() + QStringLiteral("/danfes.txt"), "DANFE"), 1);
    EXPECT_EQ(linhas(pasta.path() + QStringLiteral("/enviadas.txt"), "NFe"), 1);
    QSqlDatabase db = pasta.local();
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE NFCE_NUM = 700 AND OFFLINE = 0")), 1);
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0);
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM PARAMETROS WHERE NFCE_PENDENTE IS NULL")), 1);
}

TEST(FechamentoNFCe, QuedaDepoisDasMarcasOuDoDanfe)
{
    ASSERT_TRUE(certificados());
    struct Caso
    {
        const char *queda;
        int danfes; // printed over both runs
        int totais; // the receipt's totals on the port file over both runs
    };
    // Killed after the marks: the job and the DANFE count as printed (never twice, though the
    // paper lacks them); after the DANFE: everything on paper once.
    for (const Caso &caso : {Caso{"marcada", 0, 0}, Caso{"danfe", 1, 1}}) {
        SCOPED_TRACE(caso.queda);
        TestProgramFolder pasta;
        abreCupom(pasta);
        for (const char *queda : {caso.queda, ""}) {
            QProcess filho;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("CORVANE_FECHAMENTO_NFCE_PASTA"), pasta.path());
            env.insert(QStringLiteral("CORVANE_FECHAMENTO_NFCE_QUEDA"), QString::fromLatin1(queda));
            // A process killed inside the engine may leave its lock table unusable.
            const QString travas = pasta.path() + QStringLiteral("/travas-") + QString::fromLatin1(queda);
            QDir().mkpath(travas);
            env.insert(QStringLiteral("FIREBIRD_LOCK"), travas);
            filho.setProcessEnvironment(env);
            filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FechamentoNFCe.Filho")});
            ASSERT_TRUE(filho.waitForStarted(10000));
            ASSERT_TRUE(filho.waitForFinished(60000));
            const QString saida = QString::fromUtf8(filho.readAllStandardOutput());
            if (*queda)
                EXPECT_EQ(filho.exitStatus(), QProcess::CrashExit) << saida.toStdString();
            else
                EXPECT_TRUE(saida.contains(QLatin1String("GRAVADA"))) << saida.toStdString();
        }
        EXPECT_EQ(linhas(pasta.path() + QStringLiteral("/enviadas.txt"), "NFe"), 1); // one note
        EXPECT_EQ(linhas(pasta.path() + QStringLiteral("/danfes.txt"), "DANFE"), caso.danfes);
        EXPECT_EQ(linhas(pasta.path() + QStringLiteral("/LPT1.txt"), "VL. PAGO:"), caso.totais);
        QSqlDatabase db = pasta.local();
        EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 1);
        EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE NFCE_NUM = 700 AND OFFLINE = 0 AND "
                                           "CHAVE_NFCE <> ''")),
                  1);
        EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM")), 1);
        EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0);
        EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM PARAMETROS WHERE NFCE_PENDENTE IS NULL AND "
                                           "NFCE_NUMERO = 701")),
                  1);
        db.close();
    }
}

} // namespace
} // namespace corvane::sale
