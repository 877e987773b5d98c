// Two tills on one shop server (a real Firebird server, a connection for each till): a quote, a
// table or a comanda goes into one sale only. This till's sale screen runs through its keys and
// the program's registry; the other till works through the same stores on a connection of its
// own, with its own code. A document whose sale is cancelled with F4 goes back at once and the
// next sale is nobody's document. A till stopped right after claiming a pre-sale (SIGKILL) finds
// it at its next start and gives it back; one stopped while the pre-sale's items go into the
// coupon sells none of it and gives it back whole.
#include "tela_documentos.h"

#include "backoffice/documents/orcamentostore.h"
#include "backoffice/documents/pendenciasservidor.h"
#include "backoffice/documents/tfcomanda.h"
#include "backoffice/documents/tfrmmesas.h"
#include "backoffice/documents/tfrmorcamento_abrir.h"
#include "backoffice/documents/tfrmos.h"
#include "platform/core/paths.h"
#include "platform/ui/kdialog.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>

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

// The documents of the F4 test: the fixture's pre-sale 000010 and table/comanda 12, quote 000030
// and service order 000015.
struct TelaCincoDocumentos : TelaDoisCaixas
{
    TelaCincoDocumentos()
    {
        base.exec(QStringLiteral(
            "INSERT INTO C000051 (CODIGO, DATA, TOTAL, CODCLIENTE, SITUACAO, DAV_IMPRESSO, PRODUTO_SUBTOTAL, "
            "PRODUTO_TOTAL, SUBTOTAL, DESCONTO) VALUES ('000015', '2024-05-17', 16.98, '000007', 'ABERTA', 0, "
            "16.98, 16.98, 16.98, 0);"
            "INSERT INTO C000032 (CODIGO, CODNOTA, CODPRODUTO, UNIDADE, QTDE, UNITARIO, TOTAL, DESCONTO, ACRESCIMO, "
            "CST, ALIQUOTA) VALUES ('000001', '000015', '000002', 'UN', 2, 8.49, 16.98, 0, 0, '060', 0)"));
    }
};

struct DocumentoCancelado
{
    const char *nome;
    std::function<void(Tela &)> entrada;  // the document into a sale, its closing panel up
    const char *estado;                    // its state on the server (SQL, one text value)
    const char *cancelado;                 // that state once its sale is cancelled with F4
    std::function<bool(QSqlDatabase)> listadoNoOutro; // none: a cancelled document, listed by nobody
    const char *referencia;                // what the document's sale prints to name it
};

// F4 on the sale of each kind of document: the document goes back at once (the quote, the
// table and the comanda listed by the other till again; the pre-sale and the service order
// cancelled, as F4 on them does) and this till forgets it: the next ordinary sale neither prints
// the document's reference nor marks the document on the server.
TEST(DoisCaixas, DocumentCancelledWithF4GoesBackAtOnceAndTheNextSaleIsNobodys)
{
    const QList<Documento> outros = documentos();
    const auto listado = [&](const char *nome) {
        for (const Documento &d : outros)
            if (QLatin1String(d.nome) == QLatin1String(nome))
                return d.listadoNoOutro;
        return std::function<bool(QSqlDatabase)>();
    };
    const auto entradaDe = [&](const char *nome) {
        for (const Documento &d : outros)
            if (QLatin1String(d.nome) == QLatin1String(nome))
                return std::function<void(Tela &)>([e = d.entrada](Tela &t) {
                    t.f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
                    e(t, [] {});
                });
        return std::function<void(Tela &)>();
    };
    const QList<DocumentoCancelado> casos{
        {"pre-sale",
         [](Tela &t) {
             t.f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
             t.preVendas([](TfrmPre_Venda &janela) {
                 EXPECT_TRUE(janela.seleciona(QStringLiteral("000010")));
                 janela.Concluir();
                 return janela.result();
             });
         },
         "SELECT SITUACAO FROM C000074 WHERE CODIGO = '000010'", "3", {}, "PV0000000010"},
        {"service order",
         [](Tela &t) {
             t.f.dialogos.queueForm([&t](QDialog &form) {
                 auto *janela = qobject_cast<TfrmOS *>(&form);
                 EXPECT_NE(janela, nullptr) << form.metaObject()->className();
                 if (!janela)
                     return int(QDialog::Rejected);
                 janela->show();
                 EXPECT_TRUE(janela->seleciona(QStringLiteral("000015")));
                 t.f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
                 janela->Concluir();
                 return janela->result();
             });
             t.tela->executaComando(sale::Comando::OrdemServico);
         },
         "SELECT SITUACAO FROM C000051 WHERE CODIGO = '000015'", "CANCELADA", {}, "DAV-OS"},
        {"quote", entradaDe("quote"),
         "SELECT TIPO || '/' || COALESCE(CAIXA_VENDA, 0) FROM C000074 WHERE CODIGO = '000030'", "9/0",
         listado("quote"), "DAV"},
        {"table", entradaDe("table"),
         "SELECT COUNT(*) || '/' || COUNT(CAIXA_VENDA) FROM R000002 WHERE COD_MESA = 12", "2/0", listado("table"),
         "Mesa: 000012"},
        {"comanda", entradaDe("comanda"),
         "SELECT COUNT(*) || '/' || COUNT(CAIXA_VENDA) FROM R000002 WHERE COD_MESA = 12", "2/0", listado("comanda"),
         "Mesa: 000012"},
    };
    for (const DocumentoCancelado &c : casos) {
        SCOPED_TRACE(c.nome);
        TelaCincoDocumentos t;
        QSqlDatabase outro = t.base.conexao();
        sale::SessaoVenda &s = t.s();
        const QString estado = QString::fromLatin1(c.estado);

        c.entrada(t);
        ASSERT_TRUE(s.EstadoCupom.aberto) << s.mensagem().toStdString() << " | "
                                          << t.f.dialogos.messageTexts().join('|').toStdString() << " | "
                                          << t.f.kdialogs.join('|').toStdString();
        EXPECT_EQ(t.pendentes(), 1);
        if (c.listadoNoOutro)
            EXPECT_FALSE(c.listadoNoOutro(outro));
        auto *painel = t.tela->findChild<sale::PainelFechamento *>(QStringLiteral("pn_fechamento"));
        ASSERT_TRUE(painel && painel->isVisible());
        // The cashier leaves the closing panel and cancels the sale.
        tecla(painel->ED_DESC_ACRE, Qt::Key_Escape);
        ASSERT_FALSE(painel->isVisible());
        tecla(t.tela->ed_barra(), Qt::Key_F4);
        ASSERT_FALSE(s.EstadoCupom.aberto) << s.mensagem().toStdString();
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0")), 0);
        EXPECT_FALSE(s.PreVendaImportada || s.DAVImportado || s.MesaImportada || s.ComandaImportada);
        // Given back at once, not after this till's next sale or start.
        EXPECT_EQ(t.base.valor(estado).toString().trimmed(), QString::fromLatin1(c.cancelado));
        if (c.listadoNoOutro)
            EXPECT_TRUE(c.listadoNoOutro(outro));
        EXPECT_EQ(t.pendentes(), 0);

        // The next customer's sale.
        const qsizetype antes = t.papel().size();
        preenche(t.tela->ed_barra(), QStringLiteral("2"));
        ASSERT_TRUE(s.EstadoCupom.aberto);
        t.tela->executaComando(sale::Comando::FecharCupom);
        t.pagaEmDinheiro(QStringLiteral("10"));
        ASSERT_FALSE(s.EstadoCupom.aberto) << s.mensagem().toStdString();
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0")), 1);
        const QByteArray papel = t.papel().mid(antes);
        EXPECT_TRUE(papel.contains("FEIJAO CARIOCA")) << papel.toStdString();
        EXPECT_FALSE(papel.contains(c.referencia)) << papel.toStdString();
        EXPECT_EQ(t.base.valor(estado).toString().trimmed(), QString::fromLatin1(c.cancelado));
        if (c.listadoNoOutro)
            EXPECT_TRUE(c.listadoNoOutro(outro));
        EXPECT_EQ(t.pendentes(), 0);
    }
}

// The environment of a child on this test's databases.
QProcessEnvironment ambienteDoFilho(Tela &t)
{
    const db::ConnectionSettings servidor = t.base.settings();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_DOIS_CAIXAS_PASTA"), t.f.pasta.path());
    env.insert(QStringLiteral("CORVANE_DOIS_CAIXAS_BANCO"), t.f.pasta.localDatabasePath());
    env.insert(QStringLiteral("CORVANE_DOIS_CAIXAS_HOST"), servidor.host);
    env.insert(QStringLiteral("CORVANE_DOIS_CAIXAS_BASE"), servidor.path);
    env.insert(QStringLiteral("CORVANE_DOIS_CAIXAS_SENHA"), servidor.password);
    return env;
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
    QProcess filho;
    filho.setProcessEnvironment(ambienteDoFilho(t));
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

// Child side: this till sells pre-sale 000011 (six items) through F9 on the sale screen, on the
// parent's local database and shop server, and dies by SIGKILL as soon as two of its items are
// stored on the coupon, with the others still to come. Skipped unless started by the test below.
TEST(DoisCaixas, FilhoImportando)
{
    const QString pasta = qEnvironmentVariable("CORVANE_DOIS_CAIXAS_PASTA");
    if (pasta.isEmpty())
        GTEST_SKIP() << "started by DoisCaixas.KilledDuringAPreSalesItemsSellsNoneOfItAndGivesItBack";
    FixtureVenda f;
    db::ConnectionSettings local;
    local.path = qEnvironmentVariable("CORVANE_DOIS_CAIXAS_BANCO");
    QString erro;
    f.db = db::openDatabase(QStringLiteral("filho-local"), local, &erro);
    ASSERT_TRUE(f.db.isOpen()) << erro.toStdString();
    setProgramFolder(pasta);
    db::ConnectionSettings servidor;
    servidor.host = qEnvironmentVariable("CORVANE_DOIS_CAIXAS_HOST");
    servidor.path = qEnvironmentVariable("CORVANE_DOIS_CAIXAS_BASE");
    servidor.password = qEnvironmentVariable("CORVANE_DOIS_CAIXAS_SENHA");
    QSqlDatabase b = db::openDatabase(QStringLiteral("filho-servidor"), servidor, &erro);
    ASSERT_TRUE(b.isOpen()) << erro.toStdString();
    const std::unique_ptr<sale::TfrmVenda> tela = montaTela(f, b);

    // The import lets pending events run after each item it stores: there the items stored so
    // far are counted, on a connection of their own, and the second one ends the process.
    QSqlDatabase contagem = db::openDatabase(QStringLiteral("filho-contagem"), local, &erro);
    ASSERT_TRUE(contagem.isOpen()) << erro.toStdString();
    QTimer vigia;
    vigia.setInterval(0);
    QObject::connect(&vigia, &QTimer::timeout, [&contagem] {
        contagem.transaction();
        QSqlQuery q(contagem);
        const int itens = q.exec(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")) && q.next() ? q.value(0).toInt() : 0;
        q.finish();
        contagem.commit();
        if (itens >= 2)
            ::raise(SIGKILL);
    });
    vigia.start();
    f.dialogos.queueForm([&f](QDialog &form) {
        auto *janela = qobject_cast<TfrmPre_Venda *>(&form);
        EXPECT_NE(janela, nullptr) << form.metaObject()->className();
        if (!janela)
            return int(QDialog::Rejected);
        janela->show();
        EXPECT_TRUE(janela->seleciona(QStringLiteral("000011")));
        f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
        janela->Concluir();
        return janela->result();
    });
    tecla(tela->ed_barra(), Qt::Key_F9);
    FAIL() << "not killed: " << tela->sessao().mensagem().toStdString();
}

// A till stopped while a pre-sale's items go into its coupon: at the next start the recovery
// says which document the coupon holds part of and cancels that coupon, and the pre-sale goes
// back open and whole to the shop, never marked sold with part of its items, whatever the
// cashier would answer to going on with the sale.
TEST(DoisCaixas, KilledDuringAPreSalesItemsSellsNoneOfItAndGivesItBack)
{
    Tela t;
    QString itens;
    for (int i = 1; i <= 6; ++i)
        itens += QStringLiteral("INSERT INTO C000075 (CODIGO, NUMERONOTA, CODNOTA, CODPRODUTO, QTDE, UNITARIO, TOTAL, "
                                "UNIDADE, CODVENDEDOR, DATA) VALUES ('0001%1', '000011', '000011', '00000%2', 1, "
                                "8.49, 8.49, 'UN', '000003', '2024-05-17');")
                     .arg(i)
                     .arg(i % 2 + 1);
    t.base.exec(QStringLiteral("INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, CODVENDEDOR, TOTAL, TIPO, SITUACAO) "
                               "VALUES ('000011', '2024-05-17', '000007', '000003', 50.94, 0, 1);")
                + itens);
    const auto preVenda = [&t] {
        return t.base
            .valor(QStringLiteral("SELECT SITUACAO || '/' || COALESCE(CAIXA_VENDA, 0) FROM C000074 WHERE CODIGO = '000011'"))
            .toString();
    };

    QProcess filho;
    filho.setProcessEnvironment(ambienteDoFilho(t));
    filho.setProcessChannelMode(QProcess::ForwardedChannels);
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DoisCaixas.FilhoImportando")});
    ASSERT_TRUE(filho.waitForStarted(10000));
    ASSERT_TRUE(filho.waitForFinished(120000));
    ASSERT_EQ(filho.exitStatus(), QProcess::CrashExit);
    // Stopped with part of the pre-sale on the open coupon, the pre-sale claimed by this till.
    const int registrados = t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP"));
    EXPECT_GE(registrados, 2);
    EXPECT_LT(registrados, 6);
    EXPECT_EQ(preVenda(), QStringLiteral("4/1"));

    // The next start. The cashier answers yes to whatever is asked (going on with the sale too)
    // and closes the sale if one is left open.
    QStringList avisos;
    t.f.dialogos.setDefaultFormHandler([&avisos](QDialog &form) {
        if (auto *d = qobject_cast<ui::TfrmDialog *>(&form))
            avisos << d->lb_mensagem()->text();
        return int(QDialog::Accepted);
    });
    t.tela.reset();
    t.tela = montaTela(t.f, t.base.conexao());
    sale::SessaoVenda &s = t.s();
    if (s.EstadoCupom.aberto) {
        t.tela->executaComando(sale::Comando::FecharCupom);
        t.pagaEmDinheiro(QStringLiteral("100"));
    }
    EXPECT_EQ(avisos.filter(QStringLiteral("da pré-venda 000011")).size(), 1) << avisos.join('|').toStdString();
    EXPECT_FALSE(s.EstadoCupom.aberto);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0")), 0);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 1")), 1);
    // Open again and whole on the server, and the other till takes it.
    EXPECT_EQ(preVenda(), QStringLiteral("1/0"));
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTO_SERVIDOR_PENDENTE")), 0);
    EXPECT_EQ(PreVendaStore(t.base.conexao()).reivindica(QStringLiteral("000011"), OutroCaixa), Reivindicacao::Ganha);
    EXPECT_EQ(PreVendaStore(t.base.conexao()).itens(QStringLiteral("000011"), FixtureVenda::dataMovimento()).size(), 6);
}

} // namespace
