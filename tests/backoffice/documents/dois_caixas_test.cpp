// Two tills on one shop server (a real Firebird server, a connection for each till): a quote, a
// table or a comanda goes into one sale only. This till's sale screen runs through its keys and
// the program's registry; the other till works through the same stores on a connection of its
// own, with its own code. A till stopped right after claiming a pre-sale (SIGKILL) finds it at
// its next start and gives it back.
#include "tela_documentos.h"

#include "backoffice/documents/orcamentostore.h"
#include "backoffice/documents/pendenciasservidor.h"
#include "backoffice/documents/tfcomanda.h"
#include "backoffice/documents/tfrmmesas.h"
#include "backoffice/documents/tfrmorcamento_abrir.h"
#include "platform/core/paths.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTableWidget>

#include <csignal>

using namespace corvane;
using namespace corvane::backoffice::documents;
using namespace corvane::backoffice::documents::teste;

namespace {

constexpr int OutroCaixa = 2;

// How each kind of document is opened on this till's screen and claimed by the other till.
struct Documento
{
    const char *nome;
    // The entry's key, and what the operator does in its window: `antes` runs once the list is
    // read and before the confirmation, which the test answers.
    std::function<void(Tela &, const std::function<void()> &antes)> entrada;
    bool pergunta;  // the confirmation question is asked when the other till holds it already
    std::function<Reivindicacao(QSqlDatabase)> outroReivindica;
    std::function<void(QSqlDatabase)> outroLibera;
    std::function<bool(QSqlDatabase)> listadoNoOutro;
    std::function<bool(Tela &)> vendido;
};

template <class Janela>
void naJanela(Tela &t, int tecla_, Qt::KeyboardModifiers mod, const std::function<void(Janela &)> &acao)
{
    t.f.dialogos.queueForm([acao](QDialog &form) {
        auto *janela = qobject_cast<Janela *>(&form);
        EXPECT_NE(janela, nullptr) << form.metaObject()->className();
        if (!janela)
            return int(QDialog::Rejected);
        acao(*janela);
        return janela->result();
    });
    tecla(t.tela->ed_barra(), tecla_, mod);
}

QList<Documento> documentos()
{
    const QList<int> itensMesa{1, 2};
    return {
        {"quote",
         [](Tela &t, const std::function<void()> &antes) {
             naJanela<TfrmOrcamento_Abrir>(t, Qt::Key_M, Qt::ControlModifier, [antes](TfrmOrcamento_Abrir &j) {
                 j.show();
                 j.ed_numero()->setText(QStringLiteral("30"));
                 j.Filtrar();
                 EXPECT_EQ(j.lista().size(), 1);
                 j.grid()->selectRow(0);
                 antes();
                 j.CupomFiscal();
             });
         },
         true, [](QSqlDatabase b) { return OrcamentoStore(b).reivindica(QStringLiteral("000030"), OutroCaixa); },
         [](QSqlDatabase b) { OrcamentoStore(b).libera(QStringLiteral("000030"), OutroCaixa); },
         [](QSqlDatabase b) {
             return !OrcamentoStore(b).lista({QStringLiteral("30"), {}, {}, {}}).isEmpty();
         },
         [](Tela &t) { return t.base.valor(QStringLiteral("SELECT TIPO FROM C000074 WHERE CODIGO = '000030'")).toInt() == 10; }},
        {"table",
         [](Tela &t, const std::function<void()> &antes) {
             naJanela<TfrmMesas>(t, Qt::Key_E, Qt::ControlModifier, [antes](TfrmMesas &j) {
                 j.show();
                 EXPECT_TRUE(j.seleciona(12));
                 antes();
                 j.Concluir();
             });
         },
         false, [itensMesa](QSqlDatabase b) { return MesaStore(b).reivindica(12, itensMesa, OutroCaixa); },
         [itensMesa](QSqlDatabase b) { MesaStore(b).libera(12, itensMesa, OutroCaixa); },
         [](QSqlDatabase b) {
             for (const MesaListada &m : MesaStore(b).abertas())
                 if (m.numero == 12)
                     return true;
             return false;
         },
         [](Tela &t) { return t.base.valor(QStringLiteral("SELECT COUNT(*) FROM R000002 WHERE COD_MESA = 12")).toInt() == 0; }},
        {"comanda",
         [](Tela &t, const std::function<void()> &antes) {
             naJanela<TFComanda>(t, Qt::Key_C, Qt::ControlModifier, [antes](TFComanda &j) {
                 antes();
                 j.editComanda()->setText(QStringLiteral("12"));
                 j.FechaComanda();
             });
         },
         false, [itensMesa](QSqlDatabase b) { return MesaStore(b).reivindica(12, itensMesa, OutroCaixa); },
         [itensMesa](QSqlDatabase b) { MesaStore(b).libera(12, itensMesa, OutroCaixa); },
         [](QSqlDatabase b) { return !MesaStore(b).itens(12).isEmpty(); },
         [](Tela &t) { return t.base.valor(QStringLiteral("SELECT COUNT(*) FROM R000002 WHERE COD_MESA = 12")).toInt() == 0; }},
    };
}

struct TelaDoisCaixas : Tela
{
    TelaDoisCaixas()
    {
        base.exec(QStringLiteral(
            "INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, TOTAL, TIPO, SITUACAO, DAV) VALUES ('000030', '2024-05-17', '000007', 25.90, 9, 1, '9000000030');"
            "INSERT INTO C000075 (CODIGO, CODNOTA, NUMERONOTA, CODPRODUTO, QTDE, UNITARIO, TOTAL, UNIDADE) VALUES ('000030', '000030', '000030', '000001', 1, 25.90, 25.90, 'UN')"));
    }
    int pendentes() { return f.conta(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTO_SERVIDOR_PENDENTE")); }
};

// The other till takes the document while this till's operator has it on the screen: this till
// is told and opens nothing. Once the other till gives it back, this till sells it, and while it
// does the other till can neither list nor claim it.
TEST(DoisCaixas, QuoteTableAndComandaGoToOneSaleOnly)
{
    for (const Documento &d : documentos()) {
        SCOPED_TRACE(d.nome);
        TelaDoisCaixas t;
        QSqlDatabase outro = t.base.conexao();
        sale::SessaoVenda &s = t.s();

        if (d.pergunta)
            t.f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
        d.entrada(t, [&] { EXPECT_EQ(d.outroReivindica(outro), Reivindicacao::Ganha); });
        EXPECT_FALSE(s.EstadoCupom.aberto);
        EXPECT_FALSE(s.DAVImportado || s.MesaImportada || s.ComandaImportada);
        EXPECT_TRUE(t.f.dialogos.messageTexts().join('|').contains(QStringLiteral("outro caixa")))
            << t.f.dialogos.messageTexts().join('|').toStdString();
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0);
        EXPECT_EQ(t.pendentes(), 0);
        EXPECT_FALSE(d.vendido(t));
        if (d.pergunta)
            EXPECT_TRUE(t.f.dialogos.messageTexts().join('|').contains(QStringLiteral("Confirma a impressão")));

        d.outroLibera(outro);
        ASSERT_TRUE(d.listadoNoOutro(outro));
        t.f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
        d.entrada(t, [] {});
        ASSERT_TRUE(s.EstadoCupom.aberto);
        EXPECT_EQ(d.outroReivindica(outro), Reivindicacao::Tomada);
        EXPECT_FALSE(d.listadoNoOutro(outro));
        d.outroLibera(outro); // not the other till's to give back
        EXPECT_FALSE(d.listadoNoOutro(outro));
        EXPECT_EQ(t.pendentes(), 1);

        t.pagaEmDinheiro(QStringLiteral("50"));
        EXPECT_FALSE(s.EstadoCupom.aberto);
        EXPECT_TRUE(d.vendido(t));
        EXPECT_EQ(t.pendentes(), 0);
        EXPECT_EQ(d.outroReivindica(outro), Reivindicacao::Tomada);
    }
}

// Child side: till 1 claims pre-sale 000010 in its list, with the local database and the shop
// server of the parent, and dies by SIGKILL as the list hands it to the sale. Skipped unless
// started by the test below.
TEST(DoisCaixas, Filho)
{
    const QString pasta = qEnvironmentVariable("CORVANE_DOIS_CAIXAS_PASTA");
    if (pasta.isEmpty())
        GTEST_SKIP() << "started by DoisCaixas.TillKilledAfterItsClaimGivesItBackAtItsNextStart";
    setProgramFolder(pasta);
    ASSERT_TRUE(db::prepareFirebirdEnvironment(test::TestProgramFolder::firebirdRoot()));
    db::ConnectionSettings local;
    local.path = qEnvironmentVariable("CORVANE_DOIS_CAIXAS_BANCO");
    db::ConnectionSettings servidor;
    servidor.host = qEnvironmentVariable("CORVANE_DOIS_CAIXAS_HOST");
    servidor.path = qEnvironmentVariable("CORVANE_DOIS_CAIXAS_BASE");
    servidor.password = qEnvironmentVariable("CORVANE_DOIS_CAIXAS_SENHA");
    QString erro;
    QSqlDatabase l = db::openDatabase(QStringLiteral("filho-local"), local, &erro);
    ASSERT_TRUE(l.isOpen()) << erro.toStdString();
    QSqlDatabase b = db::openDatabase(QStringLiteral("filho-servidor"), servidor, &erro);
    ASSERT_TRUE(b.isOpen()) << erro.toStdString();
    ui::ScriptedDialogService dialogos;
    dialogos.queueAnswer(ui::MessageAnswer::Yes);
    test::AmbienteTeste ambiente;
    TfrmPre_Venda janela(ambiente, nullptr, b, l, 1, sale::teste::FixtureVenda::dataMovimento());
    QObject::connect(&janela, &QDialog::accepted, [] { ::raise(SIGKILL); });
    janela.show();
    ASSERT_TRUE(janela.seleciona(QStringLiteral("000010")));
    janela.Concluir();
    FAIL() << "not killed: " << dialogos.messageTexts().join('|').toStdString();
}

TEST(DoisCaixas, TillKilledAfterItsClaimGivesItBackAtItsNextStart)
{
    Tela t;
    const db::ConnectionSettings servidor = t.base.settings();
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_DOIS_CAIXAS_PASTA"), t.f.pasta.path());
    env.insert(QStringLiteral("CORVANE_DOIS_CAIXAS_BANCO"), t.f.pasta.localDatabasePath());
    env.insert(QStringLiteral("CORVANE_DOIS_CAIXAS_HOST"), servidor.host);
    env.insert(QStringLiteral("CORVANE_DOIS_CAIXAS_BASE"), servidor.path);
    env.insert(QStringLiteral("CORVANE_DOIS_CAIXAS_SENHA"), servidor.password);
    filho.setProcessEnvironment(env);
    filho.setProcessChannelMode(QProcess::ForwardedChannels);
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DoisCaixas.Filho")});
    ASSERT_TRUE(filho.waitForStarted(10000));
    ASSERT_TRUE(filho.waitForFinished(120000));
    ASSERT_EQ(filho.exitStatus(), QProcess::CrashExit); // ended by SIGKILL once claimed
    // Claimed on the server by till 1, and no other till lists it.
    EXPECT_EQ(t.base.valor(QStringLiteral("SELECT SITUACAO || '/' || CAIXA_VENDA FROM C000074 WHERE CODIGO = '000010'"))
                  .toString(),
              QStringLiteral("4/1"));
    EXPECT_TRUE(PreVendaStore(t.base.conexao()).abertas().isEmpty());

    // The till starts again on the same database: the showing's step settles what it left.
    EXPECT_GE(sale::janelasVenda().executaPassos(sale::MomentoTela::Atendimento, *t.tela), 1);
    EXPECT_EQ(t.situacao(), QStringLiteral("1"));
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTO_SERVIDOR_PENDENTE")), 0);
    t.preVendas([](TfrmPre_Venda &janela) {
        EXPECT_TRUE(janela.seleciona(QStringLiteral("000010")));
        return int(QDialog::Rejected);
    });
}

} // namespace
