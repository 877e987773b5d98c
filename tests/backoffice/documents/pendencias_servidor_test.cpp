// A document claimed from the shop's server (a real Firebird server) is never left claimed for
// ever: a server that refuses the closing's mark is asked again after the next stored sale; a
// sale whose import values were lost (a stop in the middle of it) still marks its pre-sale; a
// claim whose sale was never made is given back at the next start, and one whose sale is still
// open waits for it.
#include "tela_documentos.h"

#include "backoffice/documents/orcamentostore.h"
#include "backoffice/documents/ordemservicostore.h"
#include "backoffice/documents/pendenciasservidor.h"

#include "platform/database/sql.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace corvane;
using namespace corvane::backoffice::documents;
using namespace corvane::backoffice::documents::teste;

namespace {

struct TelaPendencias : Tela
{
    QString situacao() { return base.valor(QStringLiteral("SELECT SITUACAO FROM C000074 WHERE CODIGO = '000010'")).toString(); }
    int pendentes() { return f.conta(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTO_SERVIDOR_PENDENTE")); }
    void vendePreVenda()
    {
        preVendas([&](TfrmPre_Venda &janela) {
            EXPECT_TRUE(janela.seleciona(QStringLiteral("000010")));
            f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
            janela.Concluir();
            return janela.result();
        });
        ASSERT_TRUE(s().EstadoCupom.aberto);
    }
    // While TESTE_RECUSA has a row the server refuses to mark a pre-sale sold.
    void servidorRecusa()
    {
        base.exec(QStringLiteral("CREATE TABLE TESTE_RECUSA (X INTEGER)"));
        QSqlDatabase c = base.conexao();
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE EXCEPTION E_TESTE_RECUSA 'servidor recusou'")));
        ASSERT_TRUE(q.exec(QStringLiteral(
            "CREATE TRIGGER T_TESTE_RECUSA FOR C000074 BEFORE UPDATE AS BEGIN "
            "IF (NEW.SITUACAO = 2 AND EXISTS (SELECT 1 FROM TESTE_RECUSA)) THEN EXCEPTION E_TESTE_RECUSA; END")))
            << q.lastError().text().toStdString();
        base.exec(QStringLiteral("INSERT INTO TESTE_RECUSA (X) VALUES (1)"));
    }
};

TEST(PendenciasServidor, RefusedMarkIsMadeAfterTheNextSale)
{
    TelaPendencias t;
    t.servidorRecusa();
    t.vendePreVenda();
    t.pagaEmDinheiro(QStringLiteral("50"));
    sale::SessaoVenda &s = t.s();
    ASSERT_FALSE(s.EstadoCupom.aberto);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 1);
    // Stored, but the server still shows it claimed: written down, and the cashier told.
    EXPECT_EQ(t.situacao(), QStringLiteral("4"));
    EXPECT_EQ(t.pendentes(), 1);
    EXPECT_TRUE(s.mensagem().contains(QStringLiteral("NÃO MARCADO NO SERVIDOR"))) << s.mensagem().toStdString();

    // The server answers again; the next sale settles it.
    t.base.exec(QStringLiteral("DELETE FROM TESTE_RECUSA"));
    preenche(t.tela->ed_barra(), QStringLiteral("2"));
    ASSERT_TRUE(s.EstadoCupom.aberto);
    t.tela->executaComando(sale::Comando::FecharCupom);
    t.pagaEmDinheiro(QStringLiteral("10"));
    ASSERT_FALSE(s.EstadoCupom.aberto);
    EXPECT_TRUE(t.base.isql(QStringLiteral("SELECT 'SITUACAO=' || SITUACAO FROM C000074 WHERE CODIGO = '000010';"))
                    .contains(QStringLiteral("SITUACAO=2")));
    EXPECT_EQ(t.pendentes(), 0);
}

// The sale's import values are gone (as after a restart in the middle of the closing): the
// stored coupon still marks the pre-sale it was made of.
TEST(PendenciasServidor, SaleThatLostItsImportValuesStillMarksItsPreSale)
{
    TelaPendencias t;
    t.vendePreVenda();
    t.s().LimpaDocumentoImportado();
    t.pagaEmDinheiro(QStringLiteral("50"));
    ASSERT_FALSE(t.s().EstadoCupom.aberto);
    EXPECT_EQ(t.situacao(), QStringLiteral("2"));
    EXPECT_EQ(t.pendentes(), 0);
}

// At the start (the showing's step, after the recovery): a claim whose sale never opened is
// given back; one whose coupon is still open waits for its sale.
TEST(PendenciasServidor, StartGivesBackWhatNoSaleHolds)
{
    TelaPendencias t;
    t.base.exec(QStringLiteral(
        "UPDATE C000074 SET SITUACAO = 4 WHERE CODIGO = '000010';"
        "INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, TOTAL, TIPO, SITUACAO) VALUES ('000011', '2024-05-17', '000007', 5, 0, 4)"));
    preenche(t.tela->ed_barra(), QStringLiteral("2"));
    ASSERT_TRUE(t.s().EstadoCupom.aberto);
    PendenciaStore pendencias(t.f.db);
    Pendencia semVenda;
    semVenda.tipo = TipoPendencia::PreVenda;
    semVenda.documento = QStringLiteral("000010");
    pendencias.registra(semVenda);
    Pendencia aberta = semVenda;
    aberta.documento = QStringLiteral("000011");
    aberta.codCupom = QStringLiteral("qualquer");
    aberta.numeroCupom = t.s().NumeroCupom;
    pendencias.registra(aberta);

    EXPECT_GE(sale::janelasVenda().executaPassos(sale::MomentoTela::Atendimento, *t.tela), 1);
    EXPECT_EQ(t.situacao(), QStringLiteral("1"));
    EXPECT_EQ(t.base.valor(QStringLiteral("SELECT SITUACAO FROM C000074 WHERE CODIGO = '000011'")).toInt(), 4);
    EXPECT_EQ(t.pendentes(), 1);
}

// Rows this till left, of every kind of document: one whose claim it holds, one whose claim
// another till won (the row written down before a claim it then lost, or never made). The
// start gives back the first and leaves the other till's alone.
TEST(PendenciasServidor, StartGivesBackOnlyWhatThisTillHolds)
{
    TelaPendencias t;
    t.base.exec(QStringLiteral(
        "INSERT INTO C000074 (CODIGO, DATA, TOTAL, TIPO, SITUACAO) VALUES ('000011', '2024-05-17', 5, 0, 1);"
        "INSERT INTO C000074 (CODIGO, DATA, TOTAL, TIPO, SITUACAO) VALUES ('000030', '2024-05-17', 5, 9, 1);"
        "INSERT INTO C000074 (CODIGO, DATA, TOTAL, TIPO, SITUACAO) VALUES ('000031', '2024-05-17', 5, 9, 1);"
        "INSERT INTO C000051 (CODIGO, SITUACAO) VALUES ('000040', 'ABERTA - ORCADA');"
        "INSERT INTO C000051 (CODIGO, SITUACAO) VALUES ('000041', 'ABERTA');"
        "INSERT INTO R000001 (CODIGO) VALUES (13);"
        "INSERT INTO R000002 (CODIGO, COD_MESA, COD_PRODUTO, QTDE, UNITARIO, TOTAL, CANCELADO) VALUES (3, 13, '000002', 1, 8.49, 8.49, 0)"));
    QSqlDatabase este = t.base.conexao(), outro = t.base.conexao();
    struct Caso
    {
        QString tipo, meu, doOutro, situacao;
        QList<int> meusItens, itensDoOutro;
        std::function<Reivindicacao(QSqlDatabase, const QString &, const QList<int> &, int)> reivindica;
        QString estado;     // the document's state and holder, `?` its code
        QString livre, tomado;
    } casos[] = {
        {TipoPendencia::PreVenda, QStringLiteral("000010"), QStringLiteral("000011"), {}, {}, {},
         [](QSqlDatabase db, const QString &c, const QList<int> &, int caixa) { return PreVendaStore(db).reivindica(c, caixa); },
         QStringLiteral("SELECT SITUACAO || '/' || COALESCE(CAIXA_VENDA, 0) FROM C000074 WHERE CODIGO = ?"),
         QStringLiteral("1/0"), QStringLiteral("4/2")},
        {TipoPendencia::OrdemServico, QStringLiteral("000040"), QStringLiteral("000041"), QStringLiteral("ABERTA - ORCADA"), {}, {},
         [](QSqlDatabase db, const QString &c, const QList<int> &, int caixa) {
             OrdemServicoStore store(db);
             return store.reivindica(c, store.situacaoAberta(c), caixa);
         },
         QStringLiteral("SELECT SITUACAO || '/' || COALESCE(CAIXA_VENDA, 0) FROM C000051 WHERE CODIGO = ?"),
         QStringLiteral("ABERTA - ORCADA/0"), QStringLiteral("EM VENDA/2")},
        {TipoPendencia::Orcamento, QStringLiteral("000030"), QStringLiteral("000031"), {}, {}, {},
         [](QSqlDatabase db, const QString &c, const QList<int> &, int caixa) { return OrcamentoStore(db).reivindica(c, caixa); },
         QStringLiteral("SELECT TIPO || '/' || COALESCE(CAIXA_VENDA, 0) FROM C000074 WHERE CODIGO = ?"),
         QStringLiteral("9/0"), QStringLiteral("9/2")},
        {TipoPendencia::Mesa, QStringLiteral("12"), QStringLiteral("13"), {}, {1, 2}, {3},
         [](QSqlDatabase db, const QString &c, const QList<int> &itens, int caixa) {
             return MesaStore(db).reivindica(c.toInt(), itens, caixa);
         },
         QStringLiteral("SELECT LIST(COALESCE(CAIXA_VENDA, 0), '/') FROM R000002 WHERE COD_MESA = CAST(? AS INTEGER)"),
         QStringLiteral("0/0"), QStringLiteral("2")},
    };
    PendenciaStore pendencias(t.f.db);
    for (const Caso &c : casos) {
        ASSERT_EQ(c.reivindica(este, c.meu, c.meusItens, 1), Reivindicacao::Ganha) << c.tipo.toStdString();
        ASSERT_EQ(c.reivindica(outro, c.doOutro, c.itensDoOutro, 2), Reivindicacao::Ganha) << c.tipo.toStdString();
        pendencias.registra(novaPendencia(c.tipo, c.meu, c.situacao, c.meusItens));
        pendencias.registra(novaPendencia(c.tipo, c.doOutro, c.situacao, c.itensDoOutro));
    }

    EXPECT_GE(sale::janelasVenda().executaPassos(sale::MomentoTela::Atendimento, *t.tela), 1);
    EXPECT_EQ(t.pendentes(), 0);
    const auto estado = [&](const QString &sql, const QString &codigo) {
        const QVariantList v = db::sql::leLinha(este, sql, {codigo}, 1);
        return v.value(0).toString();
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tipo.toStdString());
        EXPECT_EQ(estado(c.estado, c.meu), c.livre);
        EXPECT_EQ(estado(c.estado, c.doOutro), c.tomado);
    }
}

} // namespace
