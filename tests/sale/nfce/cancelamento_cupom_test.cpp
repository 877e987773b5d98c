// Cancelling a stored coupon over a real local database and the strict tax-authority simulator:
// an NFC-e issued by the sale's own sender is cancelled (135), its authorised file kept as it was
// beside the registered event in the cancelled folder, the coupon's own row marked; refusals
// (the window, 501) are told with code and text and change nothing; a time-out is queried before
// anything is sent again; a contingency note not yet sent is sent first; receipts are marked on
// their own row. The kill test stops the till between the event's answer and storing it.
#include "nota_support.h"
#include "core/relogio.h"
#include "nfce/emission/ws_support.h"

#include "nfce/emission/webservices/fiscalnfewebservicesowner.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "sale/nfce/store/armazemnfcebanco.h"
#include "sale/nfce/cancelamentocupom.h"
#include "sale/nfce/envianfce.h"
#include "sale/store/sqlvenda.h"
#include "support/sefaz_simulator.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSqlError>
#include <QThread>

#include <csignal>

using namespace comptest;
using namespace corvane::sale::nfce;
using corvane::sale::CorMensagem;

namespace {

using LeituraTeste = notateste::LeituraMT;

VendaNota venda() { return notateste::vendaAgua(); }

void configurar(TFiscalNFe &fiscal, const QString &ini, const QString &pasta)
{
    notateste::configurarFiscal(fiscal, ini, pasta, {pasta + QStringLiteral("/Canceladas")});
}

ConfigEnvioNFCe configEnvio()
{
    ConfigEnvioNFCe c;
    c.opcoes.ambiente = taHomologacao;
    c.opcoes.formas.dinheiro = QStringList{QStringLiteral("DINHEIRO")};
    c.pergunta = [](const QString &) { return true; };
    return c;
}

QStringList arquivos(const QString &pasta, const QString &filtro)
{
    QStringList out;
    QDirIterator it(pasta, {filtro}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

// The till's folders, database and component against one simulator; what the operator was told.
struct Caixa
{
    corvane::test::TestProgramFolder pasta;
    QSqlDatabase db;
    std::unique_ptr<corvane::test::SefazSimulator> sim;
    QString ini;
    TFiscalNFe fiscal;
    LeituraTeste leitura;
    std::unique_ptr<ArmazemNFCeBanco> armazem;
    QStringList mensagens, dialogos;
    QList<ReciboCancelamento> recibos;
    std::optional<QString> justificativa = QStringLiteral("Cliente desistiu da compra");
    int prazo = 30;

    bool inicia()
    {
        db = pasta.local();
        pasta.exec(db, QStringLiteral("delete from PARAMETROS; insert into PARAMETROS (COD_CAIXA, NFCE_NUMERO, "
                                      "NFCE_PASTA_TRANSMITIDAS, NFCE_PASTA_VALIDADAS, NFCE_PASTA_CONTINGENCIAS, "
                                      "NFCE_PASTA_CANCELADAS, NFCE_PATHSALVAR) values (1, 700, '%1/Transmitidas', "
                                      "'%1/Validadas', '%1/Contingencias', '%1/Canceladas', '%1/Docs')")
                               .arg(pasta.path()));
        sim = std::make_unique<corvane::test::SefazSimulator>(ssltest::arquivo("server.pem"),
                                                              ssltest::arquivo("server.key"), ssltest::arquivo("ca.pem"));
        if (!sim->start())
            return false;
        ini = pasta.path() + QStringLiteral("/FiscalNFeServicos.ini");
        if (!sim->writeServicesIni(ini))
            return false;
        configurar(fiscal, ini, pasta.path());
        armazem = std::make_unique<ArmazemNFCeBanco>(db, 1);
        return true;
    }

    // A sale stored as coupon `numero` with its note (authorised unless the authority is away).
    ResultadoEnvio vende(const QString &codigo, const QString &numero)
    {
        EnvioNFCe envio(fiscal, leitura, *armazem, configEnvio());
        const ResultadoEnvio r = envio.Envia_NFCe(venda(), codigo);
        pasta.exec(db, QStringLiteral("insert into CUPOM (CODIGO, NUMERO, DATA, HORA, VALOR_TOTAL, COD_CAIXA, NFCE_NUM, "
                                      "CHAVE_NFCE, NFCE_PROTOCOLO, CHAVE_NFCE_OFF, OFFLINE, NFCE_CANCELADA, CANCELADO) "
                                      "values ('%1', '%2', current_date, current_time, 7.5, 1, %3, '%4', '%5', '%6', %7, "
                                      "'N', 0)")
                           .arg(codigo, numero)
                           .arg(r.numero)
                           .arg(r.chave, r.protocolo, r.offline ? contingencia(r.chave) : QString())
                           .arg(r.offline));
        pasta.exec(db, QStringLiteral("insert into CUPOM_ITEM (CODIGO, COD_CUPOM, ITEM, CANCELADO) values ('%1001', '%1', 1, 0)")
                           .arg(codigo));
        return r;
    }

    QString contingencia(const QString &chave)
    {
        const QStringList l = arquivos(pasta.path() + QStringLiteral("/Contingencias"), chave + QStringLiteral("*.xml"));
        return l.value(0);
    }

    CancelamentoCupom cancelamento(std::function<void(const QString &)> passo = {})
    {
        ServicosCancelamento s;
        s.mensagem = [this](const QString &t, CorMensagem) { mensagens << t; };
        s.dialogo = [this](const QString &t, const QString &titulo, int) {
            dialogos << titulo + QStringLiteral("|") + t;
            return true;
        };
        s.justificativa = [this] { return justificativa; };
        s.imprimeRecibo = [this](const ReciboCancelamento &r) {
            recibos << r;
            return QString();
        };
        s.imprimeLinhaCancelamento = [] { return QStringLiteral("OK"); };
        s.transmiteContingencias = [this] {
            EnvioNFCe envio(fiscal, leitura, *armazem, configEnvio());
            envio.TransmiteContingencias();
        };
        s.passo = std::move(passo);
        ContextoCancelamento c;
        c.codGerente = 7;
        c.cnpj = kCNPJLoja;
        c.ie = QStringLiteral("00130000019");
        c.prazoMinutos = prazo;
        c.tentativasConsulta = 1;
        c.pausaConsultaMs = 0;
        return CancelamentoCupom(db, fiscal, std::move(s), c);
    }

    QVariantList cupom(const QString &codigo)
    {
        QVariantList v = corvane::sale::sql::leLinha(
            db, QStringLiteral("select CANCELADO, NFCE_CANCELADA, COD_SUP_AUT, CANC_EX from CUPOM where CODIGO = ?"),
            {codigo}, 4);
        v[1] = v.at(1).toString().trimmed();
        return v;
    }

    int eventosEnviados() const { return sim->recorded(QStringLiteral("-evento-dados.xml")).size(); }
};

} // namespace

TEST(CancelamentoCupom, AnAuthorisedNoteIsCancelledAndStoredBesideItsUntouchedFile)
{
    Caixa cx;
    ASSERT_TRUE(cx.inicia());
    const ResultadoEnvio r = cx.vende(QStringLiteral("CX001-A"), QStringLiteral("000042"));
    ASSERT_TRUE(r.ok && r.offline == 0) << r.erro.toStdString();
    // Another day's coupon of the same number (another terminal's series) stays as it is.
    cx.pasta.exec(cx.db, QStringLiteral("insert into CUPOM (CODIGO, NUMERO, DATA, OFFLINE, CANCELADO, CHAVE_NFCE, "
                                        "NFCE_PROTOCOLO) values ('CX002-B', '000042', '2024-01-02', 2, 0, '', '')"));
    // The authorised envelope in the month's folder, as the reprint finds it.
    const QStringList transmitidos{cx.pasta.path() + QStringLiteral("/Transmitidas/")
                                   + QDate::currentDate().toString(QStringLiteral("yyyyMM")) + QLatin1Char('/') + r.chave
                                   + QStringLiteral("-nfe.xml")};
    ASSERT_TRUE(QFile::exists(transmitidos.first()));
    const QByteArray autorizada = ssltest::lerArquivo(transmitidos.first());
    cx.fiscal.Configuracoes().Arquivos().SetSalvar(true);

    CancelamentoCupom c = cx.cancelamento();
    ASSERT_TRUE(c.Cancela_cupom_fechado(QString())) << cx.dialogos.join(QLatin1Char('#')).toStdString();
    EXPECT_EQ(c.NumeroCupom(), QStringLiteral("000042"));
    // The setting the confirming query switched off is back.
    EXPECT_TRUE(cx.fiscal.Configuracoes().Arquivos().Salvar());

    // The note as authorised, byte for byte, in the cancelled folder; the event beside it, valid
    // and signed; the transmitted copy gone.
    EXPECT_EQ(ssltest::lerArquivo(c.arquivoNota()), autorizada);
    EXPECT_TRUE(autorizada.contains("<nfeProc") && autorizada.contains("<protNFe"));
    EXPECT_EQ(QFileInfo(c.arquivoNota()).absolutePath(), QFileInfo(c.arquivoEvento()).absolutePath());
    EXPECT_TRUE(c.arquivoNota().startsWith(cx.pasta.path() + QStringLiteral("/Canceladas/")));
    EXPECT_FALSE(QFile::exists(transmitidos.first()));
    QByteArray saida;
    EXPECT_EQ(wstest::validarSchema(c.arquivoEvento(), QStringLiteral("procEventoNFe_v1.00.xsd"), &saida), 0)
        << saida.toStdString();
    EXPECT_EQ(ssltest::executar(cx.pasta.path(), QStringLiteral("xmlsec1"),
                                {QStringLiteral("--verify"), QStringLiteral("--id-attr:Id"),
                                 QStringLiteral("http://www.portalfiscal.inf.br/nfe:infEvento"),
                                 QStringLiteral("--trusted-pem"), ssltest::arquivo("ca.pem"), c.arquivoEvento()},
                                &saida),
              0)
        << saida.toStdString();
    const QStringList pedidos = cx.sim->recorded(QStringLiteral("-evento-dados.xml"));
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(wstest::validarSchema(pedidos[0], QStringLiteral("envEvento_v1.00.xsd"), &saida), 0) << saida.toStdString();

    // The coupon's own row and items; the other coupon of that number untouched.
    EXPECT_EQ(cx.cupom(QStringLiteral("CX001-A")), (QVariantList{1, QStringLiteral("S"), 7, 0}));
    EXPECT_EQ(cx.cupom(QStringLiteral("CX002-B")).at(0).toInt(), 0);
    EXPECT_EQ(corvane::sale::sql::leLinha(cx.db, QStringLiteral("select CANCELADO from CUPOM_ITEM where COD_CUPOM = 'CX001-A'"),
                                          {}, 1)
                  .at(0)
                  .toInt(),
              1);

    ASSERT_EQ(cx.recibos.size(), 1);
    EXPECT_EQ(cx.recibos[0].numero, QString::number(r.numero));
    EXPECT_EQ(cx.recibos[0].chave, r.chave);
    EXPECT_EQ(cx.recibos[0].protocolo.size(), 15);
    EXPECT_EQ(cx.recibos[0].valor, QStringLiteral("7,50"));
    EXPECT_TRUE(cx.dialogos.last().contains(QStringLiteral("Cancelamento de NF-e homologado")));

    // Again: the note is already cancelled; nothing is sent.
    cx.dialogos.clear();
    EXPECT_FALSE(cx.cancelamento().Cancela_cupom_fechado(QStringLiteral("42")));
    EXPECT_EQ(cx.dialogos, QStringList{QStringLiteral("Gerenciamento de NFCe|NFCe já Cancelada")});
    EXPECT_EQ(cx.eventosEnviados(), 1);
}

TEST(CancelamentoCupom, RefusalsAreToldWithCodeAndTextAndChangeNothing)
{
    Caixa cx;
    ASSERT_TRUE(cx.inicia());
    const ResultadoEnvio r = cx.vende(QStringLiteral("CX001-A"), QStringLiteral("000042"));
    ASSERT_TRUE(r.ok && r.offline == 0) << r.erro.toStdString();

    {
        // Past the window by the program's clock: told before anything is sent.
        const QDateTime adiante = QDateTime::currentDateTime().addSecs(31 * 60);
        const corvane::core::RelogioInstalado relogio([adiante] { return adiante; });
        EXPECT_FALSE(cx.cancelamento().Cancela_cupom_fechado(QStringLiteral("42")));
        ASSERT_FALSE(cx.dialogos.isEmpty());
        EXPECT_TRUE(cx.dialogos.last().contains(QStringLiteral("Prazo de cancelamento da NFC-e esgotado")))
            << cx.dialogos.last().toStdString();
        EXPECT_EQ(cx.eventosEnviados(), 0);
    }

    // The authority refuses (its window is shorter): code and text shown.
    cx.sim->setControl(QJsonObject{{QStringLiteral("prazo_cancelamento_min"), 0}});
    EXPECT_FALSE(cx.cancelamento().Cancela_cupom_fechado(QStringLiteral("42")));
    EXPECT_TRUE(cx.dialogos.last().contains(QStringLiteral("cStat: 501"))) << cx.dialogos.last().toStdString();
    EXPECT_TRUE(cx.dialogos.last().contains(QStringLiteral("Prazo de cancelamento superior")));
    EXPECT_EQ(cx.eventosEnviados(), 1);

    // A justification shorter than the authority takes; the box cancelled.
    cx.justificativa = QStringLiteral("curta");
    EXPECT_FALSE(cx.cancelamento().Cancela_cupom_fechado(QStringLiteral("42")));
    EXPECT_TRUE(cx.dialogos.last().contains(QStringLiteral("15 a 255 caracteres")));
    cx.justificativa = std::nullopt;
    EXPECT_FALSE(cx.cancelamento().Cancela_cupom_fechado(QStringLiteral("42")));
    EXPECT_EQ(cx.eventosEnviados(), 1);

    // Nothing changed, and a refused sequence may be sent again: the cancellation goes through.
    EXPECT_EQ(cx.cupom(QStringLiteral("CX001-A")).at(0).toInt(), 0);
    EXPECT_TRUE(cx.recibos.isEmpty());
    EXPECT_FALSE(arquivos(cx.pasta.path() + QStringLiteral("/Transmitidas"), r.chave + QStringLiteral("-nfe.xml")).isEmpty());
    cx.sim->setControl(QJsonObject{});
    cx.justificativa = QStringLiteral("Cliente desistiu da compra");
    EXPECT_TRUE(cx.cancelamento().Cancela_cupom_fechado(QStringLiteral("42"))) << cx.dialogos.last().toStdString();
    EXPECT_EQ(cx.cupom(QStringLiteral("CX001-A")).at(1).toString(), QStringLiteral("S"));

    // No such coupon.
    EXPECT_FALSE(cx.cancelamento().Cancela_cupom_fechado(QStringLiteral("999")));
    EXPECT_EQ(cx.mensagens.last(), QStringLiteral("Cupom não encontrado!"));
}

TEST(CancelamentoCupom, AnEventWhoseAnswerWasLostIsQueriedBeforeAnythingIsSentAgain)
{
    Caixa cx;
    ASSERT_TRUE(cx.inicia());
    const ResultadoEnvio r = cx.vende(QStringLiteral("CX001-A"), QStringLiteral("000042"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();

    // The authority registers the event and holds its answer, and the answer of the query that
    // follows (for minutes, until the test lets them go): the till's short time-out is certain,
    // and the event is registered before it.
    cx.fiscal.SSL().SetTimeOut(5000);
    cx.sim->setControl(QJsonObject{{QStringLiteral("falha"), QStringLiteral("parada_resposta")},
                                   {QStringLiteral("atraso_s"), 600.0},
                                   {QStringLiteral("falha_servicos"),
                                    QJsonArray{QStringLiteral("/NFeRecepcaoEvento4"),
                                               QStringLiteral("/NFeConsultaProtocolo4")}}});
    EXPECT_FALSE(cx.cancelamento().Cancela_cupom_fechado(QStringLiteral("42")));
    EXPECT_TRUE(cx.dialogos.last().contains(QStringLiteral("Erro ao enviar Evento"))) << cx.dialogos.last().toStdString();
    EXPECT_EQ(cx.cupom(QStringLiteral("CX001-A")).at(0).toInt(), 0);
    cx.sim->setControl(QJsonObject{});
    cx.fiscal.SSL().SetTimeOut(60000);
    EXPECT_TRUE(cx.cancelamento().Cancela_cupom_fechado(QStringLiteral("42")))
        << cx.dialogos.join(QLatin1Char('#')).toStdString();
    // Stored once, from the one event the authority holds.
    EXPECT_EQ(cx.eventosEnviados(), 1);
    EXPECT_EQ(cx.cupom(QStringLiteral("CX001-A")).at(1).toString(), QStringLiteral("S"));
    EXPECT_EQ(arquivos(cx.pasta.path() + QStringLiteral("/Canceladas"), QStringLiteral("*-procEventoNFe.xml")).size(), 1);
    EXPECT_EQ(cx.recibos.size(), 1);
    const QStringList eventos = arquivos(cx.pasta.path() + QStringLiteral("/Canceladas"), QStringLiteral("*-procEventoNFe.xml"));
    QByteArray saida;
    EXPECT_EQ(wstest::validarSchema(eventos.value(0), QStringLiteral("procEventoNFe_v1.00.xsd"), &saida), 0)
        << saida.toStdString();
}

TEST(CancelamentoCupom, AContingencyNoteIsSentBeforeItIsCancelledAndItsFileIsKept)
{
    Caixa cx;
    ASSERT_TRUE(cx.inicia());
    // Issued while the authority was away.
    cx.sim->setControl(QJsonObject{{QStringLiteral("status_cstat"), 108}});
    const ResultadoEnvio r = cx.vende(QStringLiteral("CX001-C"), QStringLiteral("000050"));
    ASSERT_TRUE(r.ok && r.offline == 1) << r.erro.toStdString();
    const QString arquivo = cx.contingencia(r.chave);
    ASSERT_FALSE(arquivo.isEmpty());
    const QByteArray bytes = ssltest::lerArquivo(arquivo);

    // Still away: nothing changes, the file stays.
    cx.sim->setControl(QJsonObject{{QStringLiteral("falha"), QStringLiteral("http500")}});
    EXPECT_FALSE(cx.cancelamento().Cancela_cupom_fechado(QStringLiteral("50")));
    EXPECT_TRUE(cx.dialogos.last().contains(QStringLiteral("ainda não foi transmitida"))) << cx.dialogos.last().toStdString();
    EXPECT_EQ(cx.cupom(QStringLiteral("CX001-C")).at(0).toInt(), 0);
    EXPECT_EQ(ssltest::lerArquivo(arquivo), bytes);
    EXPECT_EQ(cx.eventosEnviados(), 0);

    // Back: sent, then cancelled; the contingency file is still there with its note.
    cx.sim->setControl(QJsonObject{});
    EXPECT_TRUE(cx.cancelamento().Cancela_cupom_fechado(QStringLiteral("50"))) << cx.dialogos.last().toStdString();
    EXPECT_EQ(cx.cupom(QStringLiteral("CX001-C")).at(1).toString(), QStringLiteral("S"));
    EXPECT_TRUE(ssltest::lerArquivo(arquivo).contains(QStringLiteral("Id=\"NFe%1\"").arg(r.chave).toUtf8()));
    EXPECT_EQ(cx.eventosEnviados(), 1);
}

TEST(CancelamentoCupom, AReceiptIsMarkedOnItsOwnRowWithItsReceipt)
{
    Caixa cx;
    cx.db = cx.pasta.local();
    cx.pasta.exec(cx.db, QStringLiteral("delete from PARAMETROS; insert into PARAMETROS (COD_CAIXA) values (1)"));
    // The recovery's five-digit number and a six-digit one of another day.
    cx.pasta.exec(cx.db, QStringLiteral("insert into CUPOM (CODIGO, NUMERO, DATA, OFFLINE, CANCELADO, VALOR_TOTAL) values "
                                        "('R1', '00099', '2024-01-02', 2, 0, 1234.5)"));
    cx.pasta.exec(cx.db, QStringLiteral("insert into CUPOM (CODIGO, NUMERO, DATA, OFFLINE, CANCELADO, VALOR_TOTAL) values "
                                        "('R2', '1000000', '2024-01-03', 2, 0, 3)"));
    ServicosCancelamento s;
    s.imprimeRecibo = [&cx](const ReciboCancelamento &r) {
        cx.recibos << r;
        return QString();
    };
    s.mensagem = [&cx](const QString &t, CorMensagem) { cx.mensagens << t; };
    ContextoCancelamento c;
    c.instanciaNFCe = false;
    CancelamentoCupom cancela(cx.db, cx.fiscal, s, c);

    // The last coupon is the highest number, not the highest text.
    ASSERT_TRUE(cancela.Cancela_cupom_fechado(QString()));
    EXPECT_EQ(cancela.NumeroCupom(), QStringLiteral("1000000"));
    EXPECT_EQ(cx.cupom(QStringLiteral("R2")).at(0).toInt(), 1);

    ASSERT_TRUE(cancela.Cancela_cupom_fechado(QStringLiteral("99")));
    EXPECT_EQ(cx.cupom(QStringLiteral("R1")).at(0).toInt(), 1);
    ASSERT_EQ(cx.recibos.size(), 2);
    EXPECT_EQ(cx.recibos[1].numero, QStringLiteral("000099"));
    EXPECT_EQ(cx.recibos[1].chave, QStringLiteral("Sem Chave"));
    EXPECT_EQ(cx.recibos[1].protocolo, QStringLiteral("Sem Protocolo"));
    EXPECT_EQ(cx.recibos[1].valor, QStringLiteral("1.234,50"));

    // Cancelled already: no second receipt.
    EXPECT_FALSE(cancela.Cancela_cupom_fechado(QStringLiteral("99")));
    EXPECT_EQ(cx.mensagens.last(), QStringLiteral("CUPOM JÁ CANCELADO!"));
    EXPECT_EQ(cx.recibos.size(), 2);
}

// Child side of the kill test: cancels coupon 42 on the parent's database and folders and kills
// itself once the authority's answer is in hand, before anything is stored.
TEST(CancelamentoCupom, Filho)
{
    const QString pasta = qEnvironmentVariable("CORVANE_CANCELA_PASTA");
    if (pasta.isEmpty())
        GTEST_SKIP() << "started by CancelamentoCupom.KilledBetweenTheAnswerAndStoringItIsStoredOnceAfterRestart";
    corvane::setProgramFolder(pasta);
    ASSERT_TRUE(corvane::db::prepareFirebirdEnvironment(corvane::test::TestProgramFolder::firebirdRoot()));
    corvane::db::ConnectionSettings s;
    s.path = qEnvironmentVariable("CORVANE_CANCELA_BANCO");
    QString erro;
    Caixa cx;
    cx.db = corvane::db::openDatabase(QStringLiteral("filho"), s, &erro);
    ASSERT_TRUE(cx.db.isOpen()) << erro.toStdString();
    configurar(cx.fiscal, qEnvironmentVariable("CORVANE_CANCELA_INI"), pasta);
    CancelamentoCupom c = cx.cancelamento([](const QString &passo) {
        if (passo == QLatin1String("evento respondido"))
            ::raise(SIGKILL);
    });
    c.Cancela_cupom_fechado(QStringLiteral("42"));
    FAIL() << "not killed: " << cx.dialogos.join(QLatin1Char('#')).toStdString();
}

TEST(CancelamentoCupom, KilledBetweenTheAnswerAndStoringItIsStoredOnceAfterRestart)
{
    Caixa cx;
    ASSERT_TRUE(cx.inicia());
    const ResultadoEnvio r = cx.vende(QStringLiteral("CX001-A"), QStringLiteral("000042"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();

    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_CANCELA_PASTA"), cx.pasta.path());
    env.insert(QStringLiteral("CORVANE_CANCELA_BANCO"), cx.pasta.localDatabasePath());
    env.insert(QStringLiteral("CORVANE_CANCELA_INI"), cx.ini);
    // A process killed inside the engine may leave its lock table unusable: the child gets a
    // lock folder of its own, and the parent's attachment stays closed while the child lives.
    const QString travas = cx.pasta.path() + QStringLiteral("/travas");
    QDir().mkpath(travas);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), travas);
    cx.db.close();
    filho.setProcessEnvironment(env);
    filho.setProcessChannelMode(QProcess::ForwardedChannels);
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CancelamentoCupom.Filho")});
    ASSERT_TRUE(filho.waitForStarted(10000));
    ASSERT_TRUE(filho.waitForFinished(60000));
    EXPECT_EQ(filho.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(cx.db.open()) << cx.db.lastError().text().toStdString();
    EXPECT_EQ(cx.eventosEnviados(), 1);
    EXPECT_EQ(cx.cupom(QStringLiteral("CX001-A")).at(0).toInt(), 0); // killed before storing

    // The restarted till: the key is queried, the cancellation stored, nothing sent again.
    const int consultasAntes = cx.sim->recorded(QStringLiteral("-consulta-dados.xml")).size();
    CancelamentoCupom c = cx.cancelamento();
    ASSERT_TRUE(c.Cancela_cupom_fechado(QStringLiteral("42"))) << cx.dialogos.join(QLatin1Char('#')).toStdString();
    EXPECT_EQ(cx.eventosEnviados(), 1);
    EXPECT_GT(cx.sim->recorded(QStringLiteral("-consulta-dados.xml")).size(), consultasAntes);
    EXPECT_EQ(cx.cupom(QStringLiteral("CX001-A")).at(1).toString(), QStringLiteral("S"));
    const QStringList eventos = arquivos(cx.pasta.path() + QStringLiteral("/Canceladas"), QStringLiteral("*-procEventoNFe.xml"));
    ASSERT_EQ(eventos.size(), 1);
    QByteArray saida;
    EXPECT_EQ(wstest::validarSchema(eventos[0], QStringLiteral("procEventoNFe_v1.00.xsd"), &saida), 0) << saida.toStdString();
    EXPECT_EQ(cx.recibos.size(), 1);
    // And again: already cancelled, nothing sent.
    EXPECT_FALSE(cx.cancelamento().Cancela_cupom_fechado(QStringLiteral("42")));
    EXPECT_EQ(cx.eventosEnviados(), 1);
}
