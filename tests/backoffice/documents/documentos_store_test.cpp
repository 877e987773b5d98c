// The documents' statements on a real Firebird server, several tills at once: the open
// pre-sales, the claim that only one till wins, the merge in one transaction, the tables.
#include "backoffice/documents/documentosstore.h"
#include "sale/store/documentoservidorstore.h"
#include "support/servidor_firebird.h"

#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

#include <array>
#include <atomic>

using namespace corvane::backoffice::documents;
using corvane::test::BaseServidorTeste;

namespace {

// Pre-sales of every state, customers and salespeople (one of each missing), two products.
void preVendas(BaseServidorTeste &base)
{
    // Seeds the server for the pre-sale tests. SITUACAO 1 is open, 2 sold, 3 cancelled and 4
    // claimed by a till, and TIPO 9 and 10 are the quotes. Pre-sale 000011 points at customer and
    // salesperson 000099, which have no rows. The C000000 rows set where the merge numbers from:
    // the merge test expects the new pre-sale to be 000050 and its first item 000070. The 2023
    // item under NUMERONOTA 000010 tests that items are matched by date as well as by number.
    base.exec(QStringLiteral(
        "INSERT INTO C000007 (CODIGO, NOME) VALUES ('000002', 'MARIA');"
        "INSERT INTO C000008 (CODIGO, NOME) VALUES ('000001', 'MARCOS');"
        "INSERT INTO C000025 (CODIGO, PRODUTO, CODBARRA, CST, ALIQUOTA) VALUES ('000001', 'ARROZ', '789001', '000', 7);"
        "INSERT INTO C000025 (CODIGO, PRODUTO, CODBARRA, CST, ALIQUOTA) VALUES ('000002', 'FEIJAO', '789002', '000', 7);"
        "INSERT INTO C000000 (CODIGO, SEQUENCIA) VALUES ('000048', 50);"
        "INSERT INTO C000000 (CODIGO, SEQUENCIA) VALUES ('000032', 70);"
        // open; open with a customer and a salesperson whose rows are missing; sold; cancelled;
        // claimed by a till; a quote; a quote already sold.
        "INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, CODVENDEDOR, TOTAL, TIPO, SITUACAO) VALUES ('000010', '2024-05-17', '000002', '000001', 44.28, 0, 1);"
        "INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, CODVENDEDOR, TOTAL, TIPO, SITUACAO) VALUES ('000011', '2024-05-17', '000099', '000099', 10, 0, 1);"
        "INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, TOTAL, TIPO, SITUACAO) VALUES ('000012', '2024-05-17', '000002', 1, 0, 2);"
        "INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, TOTAL, TIPO, SITUACAO) VALUES ('000013', '2024-05-17', '000002', 1, 0, 3);"
        "INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, TOTAL, TIPO, SITUACAO) VALUES ('000014', '2024-05-17', '000002', 1, 0, 4);"
        "INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, TOTAL, TIPO, SITUACAO) VALUES ('000015', '2024-05-17', '000002', 1, 9, 1);"
        "INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, TOTAL, TIPO, SITUACAO) VALUES ('000016', '2024-05-17', '000002', 1, 10, 1);"
        "INSERT INTO C000075 (CODIGO, NUMERONOTA, CODNOTA, CODPRODUTO, QTDE, UNITARIO, TOTAL, DESCONTO, UNIDADE, CODVENDEDOR, DATA) VALUES ('000001', '000010', '000010', '000001', 1, 27.90, 27.90, 0, 'UN', '000001', '2024-05-17');"
        "INSERT INTO C000075 (CODIGO, NUMERONOTA, CODNOTA, CODPRODUTO, QTDE, UNITARIO, TOTAL, DESCONTO, UNIDADE, CODVENDEDOR, DATA) VALUES ('000002', '000010', '000010', '000002', 2, 8.19, 16.38, 0, 'UN', '000001', '2024-05-17');"
        "INSERT INTO C000075 (CODIGO, NUMERONOTA, CODNOTA, CODPRODUTO, QTDE, UNITARIO, TOTAL, DESCONTO, UNIDADE, CODVENDEDOR, DATA) VALUES ('000003', '000011', '000011', '000002', 1, 10, 10, 0, 'UN', '000099', '2024-05-17');"
        // an item of another day under the same number is not this pre-sale's
        "INSERT INTO C000075 (CODIGO, NUMERONOTA, CODNOTA, CODPRODUTO, QTDE, UNITARIO, TOTAL, DESCONTO, UNIDADE, CODVENDEDOR, DATA) VALUES ('000004', '000010', '000010', '000002', 9, 1, 9, 0, 'UN', '000001', '2023-01-01')"));
}

// Reads a pre-sale's SITUACAO as text, so a code with no row gives an empty string rather than a
// failed comparison against a number.
QString situacao(BaseServidorTeste &base, const char *codigo)
{
    return base.valor(QStringLiteral("SELECT SITUACAO FROM C000074 WHERE CODIGO = '%1'").arg(QLatin1String(codigo)))
        .toString();
}

// Only open pre-sales of TIPO 0 are listed. 000015 is also SITUACAO 1, but as a quote it is left
// out, which is why exactly two come back, 000010 before 000011.
TEST(PreVendaStore, OpenPreSalesWhateverTheirCustomerOrSalespersonRows)
{
    BaseServidorTeste base;
    ASSERT_TRUE(base.valida()) << base.erro().toStdString();
    preVendas(base);
    PreVendaStore store(base.conexao());
    const QList<PreVendaListada> lista = store.abertas();
    ASSERT_EQ(lista.size(), 2);
    EXPECT_EQ(lista[0].codigo, QStringLiteral("000010"));
    EXPECT_EQ(lista[0].cliente, QStringLiteral("MARIA"));
    EXPECT_EQ(lista[0].vendedor, QStringLiteral("MARCOS"));
    EXPECT_DOUBLE_EQ(lista[0].valor, 44.28);
    // A pre-sale whose customer row is missing is still listed, with an empty customer name
    // instead of being dropped by the join.
    EXPECT_EQ(lista[1].codigo, QStringLiteral("000011")); // listed although its rows are missing
    EXPECT_TRUE(lista[1].cliente.isEmpty());

    // The date filters out the 2023 item filed under the same number, leaving two items. The
    // second is FEIJAO, 2 × 8,19 = 16,38.
    const QList<ItemDocumento> itens = store.itens(QStringLiteral("000010"), QDate(2024, 5, 17));
    ASSERT_EQ(itens.size(), 2);
    EXPECT_EQ(itens[1].codproduto, 2);
    EXPECT_EQ(itens[1].produto, QStringLiteral("FEIJAO"));
    EXPECT_EQ(itens[1].codbarra, QStringLiteral("789002"));
    EXPECT_DOUBLE_EQ(itens[1].qtde, 2);
    EXPECT_DOUBLE_EQ(itens[1].total, 16.38);
}

// Two tills claim the same pre-sale at the same moment: exactly one wins.
TEST(PreVendaStore, ClaimRaceBetweenTwoTillsHasOneWinner)
{
    BaseServidorTeste base;
    ASSERT_TRUE(base.valida()) << base.erro().toStdString();
    preVendas(base);
    // Five rounds make a lucky ordering less likely to hide a race. Each round first puts 000010
    // back to open so both tills compete again.
    for (int rodada = 0; rodada < 5; ++rodada) {
        base.exec(QStringLiteral("UPDATE C000074 SET SITUACAO = 1 WHERE CODIGO = '000010'"));
        std::array<QSqlDatabase, 2> conexoes{base.conexao(), base.conexao()};
        std::array<Reivindicacao, 2> resultados{};
        // Acts as a barrier: each thread counts itself in only after its connection is open, then
        // yields until both have done so. This way the two claims hit the server as close together
        // as possible, not one after a slow connect.
        std::atomic<int> prontos{0};
        QList<QThread *> threads;
        for (int t = 0; t < 2; ++t) {
            // A connection is used by the thread that opened it: each till opens its own.
            const corvane::db::ConnectionSettings settings = base.settings();
            threads << QThread::create([&, t, settings] {
                // Qt connection names must be unique, so each name carries both the round and the
                // till. Reusing a name would replace the other thread's connection.
                const QString nome = QStringLiteral("corrida-%1-%2").arg(rodada).arg(t);
                {
                    // The QSqlDatabase handle sits in an inner scope so that it is destroyed
                    // before removeDatabase runs. Removing a connection that is still referenced
                    // makes Qt warn and leaves it in use.
                    QSqlDatabase db = corvane::db::openDatabase(nome, settings);
                    PreVendaStore store(db);
                    ++prontos;
                    while (prontos < 2)
                        QThread::yieldCurrentThread();
                    // Tills are numbered 1 and 2 from the thread index. Each thread writes only
                    // its own slot of resultados, so no lock is needed.
                    resultados[t] = store.reivindica(QStringLiteral("000010"), t + 1);
                    db.close();
                }
                QSqlDatabase::removeDatabase(nome);
            });
        }
        for (QThread *t : threads)
            t->start();
        for (QThread *t : threads) {
            ASSERT_TRUE(t->wait(60000));
            delete t;
        }
        // Exactly one of the two results must be Ganha, and whatever the order, the row must end
        // in state 4, claimed.
        EXPECT_EQ(int(resultados[0] == Reivindicacao::Ganha) + int(resultados[1] == Reivindicacao::Ganha), 1)
            << "round " << rodada;
        EXPECT_EQ(situacao(base, "000010"), QStringLiteral("4"));
    }
}

// A claim that meets another till's uncommitted claim waits for it and is told it lost.
TEST(PreVendaStore, ClaimWaitsForTheOtherTillAndIsTold)
{
    BaseServidorTeste base;
    ASSERT_TRUE(base.valida()) << base.erro().toStdString();
    preVendas(base);
    // A second connection claims 000010 in an open transaction and does not commit. The server
    // keeps that row locked until the commit.
    QSqlDatabase outro = base.conexao();
    ASSERT_TRUE(outro.transaction());
    QSqlQuery q(outro);
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE C000074 SET SITUACAO = 4 WHERE CODIGO = '000010' AND SITUACAO = 1")));
    EXPECT_EQ(q.numRowsAffected(), 1);

    Reivindicacao resultado = Reivindicacao::Ganha;
    const corvane::db::ConnectionSettings settings = base.settings();
    // The till claims on its own connection in a thread, because the claim is expected to block on
    // the locked row.
    QThread *caixa = QThread::create([&] {
        {
            QSqlDatabase db = corvane::db::openDatabase(QStringLiteral("caixa-espera"), settings);
            resultado = PreVendaStore(db).reivindica(QStringLiteral("000010"), 1);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("caixa-espera"));
    });
    caixa->start();
    // After 300 ms the thread must still be running, which shows the claim waits for the other
    // transaction instead of failing at once or reading the old state.
    EXPECT_FALSE(caixa->wait(300)); // waiting on the other till's row
    // Committing releases the lock. The waiting claim then finds the row already at 4 and reports
    // Tomada rather than claiming it a second time.
    ASSERT_TRUE(outro.commit());
    ASSERT_TRUE(caixa->wait(60000));
    delete caixa;
    EXPECT_EQ(resultado, Reivindicacao::Tomada);

    // States that are not open are never claimed; a claim given back opens the pre-sale again.
    PreVendaStore store(base.conexao());
    // None of these can be claimed: sold 000012, cancelled 000013, claimed 000014, the quotes
    // 000015 and 000016, and 000099, which has no row. Each gives Tomada, not an error.
    for (const char *codigo : {"000012", "000013", "000014", "000015", "000016", "000099"})
        EXPECT_EQ(store.reivindica(QString::fromLatin1(codigo), 1), Reivindicacao::Tomada) << codigo;
    // The claim committed above came from a plain UPDATE; libera by till 1 still returns it to
    // open, state 1.
    store.libera(QStringLiteral("000010"), 1);
    EXPECT_EQ(situacao(base, "000010"), QStringLiteral("1"));
    // Releasing only acts on claimed pre-sales: a sold one (2) is not reopened.
    store.libera(QStringLiteral("000012"), 1); // a sold one stays sold
    EXPECT_EQ(situacao(base, "000012"), QStringLiteral("2"));
    // A claim carries its till: another till never gives it back.
    ASSERT_EQ(store.reivindica(QStringLiteral("000010"), 2), Reivindicacao::Ganha);
    store.libera(QStringLiteral("000010"), 1);
    EXPECT_EQ(situacao(base, "000010"), QStringLiteral("4"));
    store.libera(QStringLiteral("000010"), 2);
    EXPECT_EQ(situacao(base, "000010"), QStringLiteral("1"));
}

TEST(PreVendaStore, MergeIsOneTransaction)
{
    BaseServidorTeste base;
    ASSERT_TRUE(base.valida()) << base.erro().toStdString();
    preVendas(base);
    PreVendaStore store(base.conexao());
    Conciliacao c;
    // The customer and salesperson codes go in unpadded as "2" and "1". The stored row below shows
    // them as 000002 and 000001.
    c.codCliente = QStringLiteral("2");
    c.data = QDate(2024, 5, 18);
    ItemDocumento arroz;
    arroz.codproduto = 1;
    arroz.qtde = 3;
    arroz.unitario = 10;
    arroz.desconto = 1;
    // Each item is 3 × 10 − 1 = 29, and two of them make the total 58.
    arroz.total = 29;
    arroz.unidade = QStringLiteral("UN");
    arroz.codVendedor = QStringLiteral("1");
    c.itens = {arroz, arroz};
    c.total = 58;

    // One of the joined pre-sales was taken by another till: nothing at all is written.
    c.preVendas = {QStringLiteral("000010"), QStringLiteral("000014")};
    Reivindicacao r = Reivindicacao::Ganha;
    EXPECT_TRUE(store.concilia(c, &r).isEmpty());
    EXPECT_EQ(r, Reivindicacao::Tomada);
    // Nothing was kept: 000010 is still open, C000074 still has its 7 rows, and the sequence is
    // still 50. The claim on 000010 and any insert were rolled back together.
    EXPECT_EQ(situacao(base, "000010"), QStringLiteral("1"));
    EXPECT_EQ(base.valor(QStringLiteral("SELECT COUNT(*) FROM C000074")).toInt(), 7);
    EXPECT_EQ(base.valor(QStringLiteral("SELECT SEQUENCIA FROM C000000 WHERE CODIGO = '000048'")).toInt(), 50);

    // Both joined pre-sales are open, so the merge wins. The new pre-sale takes code 000050 from
    // the sequence row at 50, and both joined ones move to state 3.
    c.preVendas = {QStringLiteral("000010"), QStringLiteral("000011")};
    const QString codigo = store.concilia(c, &r);
    EXPECT_EQ(r, Reivindicacao::Ganha);
    EXPECT_EQ(codigo, QStringLiteral("000050"));
    EXPECT_EQ(situacao(base, "000010"), QStringLiteral("3"));
    EXPECT_EQ(situacao(base, "000011"), QStringLiteral("3"));
    EXPECT_EQ(base.valor(QStringLiteral("SELECT CODCLIENTE || '|' || CODVENDEDOR || '|' || CODCAIXA || '|' || "
                                        "CAST(TOTAL AS NUMERIC(15,2)) || '|' || SITUACAO || '|' || TIPO || '|' || DATA "
                                        "FROM C000074 WHERE CODIGO = '000050'"))
                  .toString()
                  .toStdString(),
              "000002|000001|000099|58.00|1|0|2024-05-18");
    const QList<ItemDocumento> itens = store.itens(codigo, c.data);
    ASSERT_EQ(itens.size(), 2);
    EXPECT_DOUBLE_EQ(itens[0].qtde, 3);
    EXPECT_DOUBLE_EQ(itens[0].total, 29);
    // The new pre-sale's items are numbered from the other seeded sequence, starting at 000070.
    EXPECT_EQ(base.valor(QStringLiteral("SELECT MIN(CODIGO) FROM C000075 WHERE NUMERONOTA = '000050'")).toString(),
              QStringLiteral("000070"));
    // The new pre-sale is listed, the joined ones are not.
    const QList<PreVendaListada> lista = store.abertas();
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista[0].codigo, codigo);
}

TEST(MesaStore, TablesTheirItemsAndTheirCheckText)
{
    BaseServidorTeste base;
    ASSERT_TRUE(base.valida()) << base.erro().toStdString();
    // R000001 holds a table's head, with its ECF, CER and COO, and R000002 holds its items. Table
    // 13 has a head but no items.
    base.exec(QStringLiteral(
        "INSERT INTO C000025 (CODIGO, PRODUTO, UNIDADE, CST, ALIQUOTA) VALUES ('000001', 'CERVEJA', 'UN', '060', 18);"
        "INSERT INTO R000001 (CODIGO, DATA, HORA, COO, CER, ECF) VALUES (12, '2024-05-17', '20:15:00', '345', '5', '1');"
        "INSERT INTO R000001 (CODIGO, DATA, HORA) VALUES (13, '2024-05-17', '21:00:00');"
        "INSERT INTO R000002 (CODIGO, COD_MESA, COD_PRODUTO, QTDE, UNITARIO, TOTAL, CANCELADO) VALUES (1, 12, '000001', 2, 9.5, 19, 0);"
        "INSERT INTO R000002 (CODIGO, COD_MESA, COD_PRODUTO, QTDE, UNITARIO, TOTAL, CANCELADO) VALUES (2, 12, '000001', 1, 9.5, 9.5, 1)"));
    MesaStore store(base.conexao());
    const QList<MesaListada> lista = store.abertas();
    // A table with no items is not listed.
    ASSERT_EQ(lista.size(), 1); // table 13 has no item
    EXPECT_EQ(lista[0].numero, 12);
    // consumo is 19 because the cancelled 9,50 item is left out. itens() still returns that item,
    // flagged cancelado.
    EXPECT_DOUBLE_EQ(lista[0].consumo, 19); // what the sale charges: the cancelled item is not
    const QList<ItemDocumento> itens = store.itens(12);
    ASSERT_EQ(itens.size(), 2);
    EXPECT_TRUE(itens[1].cancelado);
    EXPECT_EQ(itens[1].codigo, 2);
    // The check text zero-pads each number: ECF to 3 digits, CER to 4, COO to 6 and the table to
    // 6. An empty header gives all zeros instead of blanks.
    EXPECT_EQ(textoConferenciaMesa(store.cabecalho(12), 12),
              QStringLiteral("ECF: 001 - Conferência de Mesa - CER No. 0005 - COO No. 000345 - Mesa: 000012"));
    CabecalhoMesa comanda;
    comanda.ecf = QStringLiteral("2");
    comanda.cer = QStringLiteral("10");
    comanda.coo = QStringLiteral("4567");
    EXPECT_EQ(textoConferenciaMesa(comanda, 7),
              QStringLiteral("ECF: 002 - Conferência de Mesa - CER No. 0010 - COO No. 004567 - Mesa: 000007"));
    EXPECT_EQ(textoConferenciaMesa(CabecalhoMesa{}, 7),
              QStringLiteral("ECF: 000 - Conferência de Mesa - CER No. 0000 - COO No. 000000 - Mesa: 000007"));
}

// Two tills read table 12 with its two items: the first claim takes both; the second, with the
// items it read, takes none (not even the one the first till left free) and clears nothing.
// Items no till holds are listed alone; an item ordered later is free.
TEST(MesaStore, ItemsClaimedAllOrNone)
{
    BaseServidorTeste base;
    ASSERT_TRUE(base.valida()) << base.erro().toStdString();
    base.exec(QStringLiteral(
        "INSERT INTO C000025 (CODIGO, PRODUTO, UNIDADE, CST, ALIQUOTA) VALUES ('000001', 'CERVEJA', 'UN', '060', 18);"
        "INSERT INTO R000001 (CODIGO) VALUES (12);"
        "INSERT INTO R000002 (CODIGO, COD_MESA, COD_PRODUTO, QTDE, UNITARIO, TOTAL, CANCELADO) VALUES (1, 12, '000001', 2, 9.5, 19, 0);"
        "INSERT INTO R000002 (CODIGO, COD_MESA, COD_PRODUTO, QTDE, UNITARIO, TOTAL, CANCELADO) VALUES (2, 12, '000001', 1, 9.5, 9.5, 0)"));
    MesaStore a(base.conexao()), b(base.conexao());
    // Till 1 claims item 2 of table 12 and gets it.
    EXPECT_EQ(a.reivindica(12, {2}, 1), Reivindicacao::Ganha);
    // Till 2 asks for items 1 and 2. Item 2 is held, so it gets neither, and item 1 stays free, as
    // CAIXA_VENDA 0 (null) for item 1 shows below.
    EXPECT_EQ(b.reivindica(12, {1, 2}, 2), Reivindicacao::Tomada);
    EXPECT_EQ(base.valor(QStringLiteral("SELECT LIST(CODIGO || ':' || COALESCE(CAIXA_VENDA, 0), ' ') FROM "
                                        "(SELECT CODIGO, CAIXA_VENDA FROM R000002 ORDER BY CODIGO)"))
                  .toString(),
              QStringLiteral("1:0 2:1"));
    // A till sees only the items no till holds: item 1, with consumo 19. emVenda is true as long
    // as any item of the table is held.
    ASSERT_EQ(b.itens(12).size(), 1);
    EXPECT_EQ(b.itens(12).at(0).codigo, 1);
    ASSERT_EQ(b.abertas().size(), 1);
    EXPECT_DOUBLE_EQ(b.abertas().at(0).consumo, 19);
    EXPECT_TRUE(b.emVenda(12));

    // Till 2 does not hold item 2, so this release does nothing. After till 1 also takes item 1,
    // the table has nothing free, so it is neither listed nor has items.
    b.libera(12, {2}, 2); // not this till's
    EXPECT_EQ(a.reivindica(12, {1}, 1), Reivindicacao::Ganha);
    EXPECT_TRUE(b.abertas().isEmpty());
    EXPECT_TRUE(b.itens(12).isEmpty());
    // An item ordered after the claims is free, and it lists the table again with consumo 4.
    base.exec(QStringLiteral("INSERT INTO R000002 (CODIGO, COD_MESA, COD_PRODUTO, QTDE, UNITARIO, TOTAL, CANCELADO) "
                             "VALUES (3, 12, '000001', 1, 4, 4, 0)"));
    ASSERT_EQ(b.abertas().size(), 1);
    EXPECT_DOUBLE_EQ(b.abertas().at(0).consumo, 4);
    // Once till 1 gives both items back, nothing is held: consumo is 19 + 9,5 + 4 = 32,5.
    a.libera(12, {1, 2}, 1);
    EXPECT_FALSE(b.emVenda(12));
    EXPECT_DOUBLE_EQ(b.abertas().at(0).consumo, 32.5);
}

// The closing clears only the items the sale took: what was ordered after the import stays,
// and so does the table's head until it is empty.
TEST(DocumentoServidorStore, TableClearedOfTheSoldItemsOnly)
{
    BaseServidorTeste base;
    ASSERT_TRUE(base.valida()) << base.erro().toStdString();
    base.exec(QStringLiteral(
        "INSERT INTO R000001 (CODIGO) VALUES (12);"
        "INSERT INTO R000002 (CODIGO, COD_MESA, COD_PRODUTO, TOTAL) VALUES (1, 12, '000001', 19);"
        "INSERT INTO R000002 (CODIGO, COD_MESA, COD_PRODUTO, TOTAL) VALUES (2, 12, '000001', 9.5);"
        "INSERT INTO R000002 (CODIGO, COD_MESA, COD_PRODUTO, TOTAL) VALUES (3, 12, '000001', 4)"));
    corvane::sale::DocumentoServidorStore store(base.conexao());
    // Only items 1 and 2 are deleted. Item 3 and the table head stay, because the table still has
    // an item.
    store.limpaMesa(12, {1, 2});
    EXPECT_EQ(base.valor(QStringLiteral("SELECT LIST(CODIGO) FROM R000002")).toString(), QStringLiteral("3"));
    EXPECT_EQ(base.valor(QStringLiteral("SELECT COUNT(*) FROM R000001")).toInt(), 1);
    // With its last item cleared, the head row goes too. The test expects two R000003 rows for
    // table 12 after the two clearings.
    store.limpaMesa(12, {3});
    EXPECT_EQ(base.valor(QStringLiteral("SELECT COUNT(*) FROM R000002")).toInt(), 0);
    EXPECT_EQ(base.valor(QStringLiteral("SELECT COUNT(*) FROM R000001")).toInt(), 0);
    EXPECT_EQ(base.valor(QStringLiteral("SELECT COUNT(*) FROM R000003 WHERE MESA = 12")).toInt(), 2);

    // Sold documents: a pre-sale 2, a quote TIPO 10, a service order FECHADA.
    base.exec(QStringLiteral("INSERT INTO C000074 (CODIGO, TIPO, SITUACAO) VALUES ('000010', 0, 4);"
                             "INSERT INTO C000074 (CODIGO, TIPO, SITUACAO) VALUES ('000011', 9, 1);"
                             "INSERT INTO C000051 (CODIGO, SITUACAO) VALUES ('000005', 'ABERTA')"));
    // Each document type is marked sold in its own way. The claimed pre-sale goes from SITUACAO 4
    // to 2, the quote's TIPO goes from 9 to 10, and the service order goes from ABERTA to FECHADA.
    store.marcaVendido(corvane::sale::DocumentoServidor::PreVenda, QStringLiteral("000010"));
    store.marcaVendido(corvane::sale::DocumentoServidor::Orcamento, QStringLiteral("000011"));
    store.marcaVendido(corvane::sale::DocumentoServidor::OrdemServico, QStringLiteral("000005"));
    EXPECT_EQ(base.valor(QStringLiteral("SELECT SITUACAO FROM C000074 WHERE CODIGO = '000010'")).toInt(), 2);
    EXPECT_EQ(base.valor(QStringLiteral("SELECT TIPO FROM C000074 WHERE CODIGO = '000011'")).toInt(), 10);
    EXPECT_EQ(base.valor(QStringLiteral("SELECT SITUACAO FROM C000051")).toString(), QStringLiteral("FECHADA"));
}

} // namespace
