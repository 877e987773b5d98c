// Every stored procedure of both databases, called with the parameter list the program binds,
// and the row it leaves checked on a real embedded Firebird database.
#include "platform/database/firebird.h"
#include "support/test_database.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <QVariant>
#include <gtest/gtest.h>

#include <variant>

using corvane::db::Transaction;
using corvane::test::TestProgramFolder;

namespace {

// These are the date and time bound in the cases below. The expected rows show them as the text
// the values come back as, "2026-12-10" and "15:48:47.000".
const QDate kDia(2026, 12, 10);
const QTime kHora(15, 48, 47);

// Runs `sql` with positional values in its own committed transaction. Answers the first row
// the statement returns (the RETURNS values of an executable procedure), empty when none.
QVariantList call(QSqlDatabase db, const QString &sql, const QVariantList &values, QString *error = nullptr)
{
    // The statement is prepared, its values are bound in order, it is executed, the first row is
    // taken if there is one, and the transaction is committed. A failing prepare or exec writes
    // the driver's text to *error and returns without commit, which drops the Transaction and
    // rolls it back. *error is never cleared on success, so a caller can reuse one string across
    // several calls and still see any failure.
    Transaction transaction(db);
    QSqlQuery query(db);
    QVariantList row;
    if (!query.prepare(sql)) {
        if (error)
            *error = query.lastError().text();
        return row;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        if (error)
            *error = query.lastError().text();
        return row;
    }
    // Only the first row is read. A statement without a result set leaves the answer empty.
    if (query.isSelect() && query.next()) {
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
    }
    // A commit refused by the engine becomes error text for the caller instead of an exception.
    // The row read before it is still returned.
    try {
        transaction.commit();
    } catch (const corvane::db::DatabaseError &e) {
        if (error)
            *error = e.message();
    }
    return row;
}

// Reads every row of `sql` in an uncommitted read transaction. A failed query is recorded as a
// non-fatal failure and gives an empty list, so the size checks of the callers then fail.
QList<QVariantList> rows(QSqlDatabase db, const QString &sql)
{
    Transaction transaction(db);
    QSqlQuery query(db);
    QList<QVariantList> result;
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        result << row;
    }
    return result;
}

// An expected column: a number compared as a number, a text compared as shown, or NULL.
struct Null {};
using Expected = std::variant<double, const char *, Null>;

void expectRow(const QVariantList &actual, const std::vector<Expected> &expected, const std::string &where)
{
    ASSERT_EQ(actual.size(), qsizetype(expected.size())) << where;
    for (size_t i = 0; i < expected.size(); ++i) {
        const QVariant &value = actual.at(qsizetype(i));
        if (std::holds_alternative<Null>(expected[i]))
            EXPECT_TRUE(value.isNull()) << where << " column " << i << " = " << value.toString().toStdString();
        else if (const double *number = std::get_if<double>(&expected[i]))
            EXPECT_NEAR(value.toDouble(), *number, 1e-9) << where << " column " << i;
        else
            EXPECT_EQ(value.toString().toStdString(), std::get<const char *>(expected[i]))
                << where << " column " << i;
    }
}

struct ProcedureCase
{
    // This is the label given to SCOPED_TRACE and to the failure messages of expectRow.
    const char *name;
    const char *setup;     // statements run first (may be empty)
    const char *call;      // EXECUTE PROCEDURE ... with "?" placeholders
    QVariantList values;   // bound in order
    const char *check;     // a query whose single row is compared
    // There is one expected value for each column of the check query's single row, in the same
    // order.
    std::vector<Expected> expected;
};

// The coupon key bound in the cases. Item, payment and instalment codes append three digits to it,
// which gives the longer codes in the expected rows.
const QString kKey = QStringLiteral("000000000000000CX001001000000000042");

std::vector<ProcedureCase> localCases()
{
    // These typed null QVariants bind NULL for an integer or text parameter. The expected rows
    // check them back as Null{}.
    const QVariant nullInt{QMetaType::fromType<int>()};
    const QVariant nullText{QMetaType::fromType<QString>()};
    // Some of the expected rows follow from the inputs. In ST_CUPOM_ITEM_TEMP_DESCONTO, item 2
    // gets the 2.5 discount while both item-3 rows keep 0. In ST_CUPOM_FORMA_INSERT, the row
    // already stored with the same CODIGO is replaced, and the count stays 1. In ST_BICO_MOVIMENTO
    // on a new day, EI is 1040.5 - 40.5 = 1000. Repeating the same fuelling leaves EI 1000, EF
    // 1025 and VOLUME 25 unchanged.
    return {
        {"ST_CUPOM_TEMP_INSERT",
         // (a sale left open there refuses the opening: tested with the sale's opening)
         "",
         "EXECUTE PROCEDURE ST_CUPOM_TEMP_INSERT(?, ?, ?, ?, ?)",
         {"000042", "000042", "CX001", kDia, kHora},
         "SELECT T.NUMERO, T.CCF, T.ECF, T.DATA, T.HORA, T.TOTALIZADO, T.PAGO1, T.PAGO2, T.PAGO3, T.FINALIZADO,"
         " (SELECT COUNT(*) FROM CUPOM_TEMP), (SELECT COUNT(*) FROM CUPOM_ITEM_TEMP) FROM CUPOM_TEMP T",
         {"000042", "000042", "CX001", "2026-12-10", "15:48:47.000", 0., 0., 0., 0., 0., 1., 0.}},
        {"ST_CUPOM_TEMP_EDIT",
         "INSERT INTO CUPOM_TEMP (NUMERO, TOTALIZADO) VALUES ('000042', 1)",
         "EXECUTE PROCEDURE ST_CUPOM_TEMP_EDIT(?)",
         {"pago2"},
         "SELECT TOTALIZADO, PAGO1, PAGO2, PAGO3, FINALIZADO FROM CUPOM_TEMP",
         {1., 0., 1., 0., 0.}},
        {"ST_CUPOM_TEMP_DELETE",
         "INSERT INTO CUPOM_TEMP (NUMERO) VALUES ('000042');"
         "INSERT INTO CUPOM_ITEM_TEMP (CODIGO, ITEM) VALUES ('x001', 1)",
         "EXECUTE PROCEDURE ST_CUPOM_TEMP_DELETE",
         {},
         "SELECT (SELECT COUNT(*) FROM CUPOM_TEMP), (SELECT COUNT(*) FROM CUPOM_ITEM_TEMP) FROM RDB$DATABASE",
         {0., 0.}},
        {"ST_CUPOM_ITEM_TEMP_INSERT", "",
         "EXECUTE PROCEDURE ST_CUPOM_ITEM_TEMP_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {kKey + "001", "000042", 1, 17, "KG", 1.235, 12.9, 1.235 * 12.9, 0.5, 0.0, 15.4315, "060", 18.0, 0,
          "F1", "P", "AZUL MARINHO", 1, "7891000315507"},
         "SELECT CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, UNIDADE, QTDE, VALOR_UNITARIO, VALOR_SUBTOTAL,"
         " VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA, CANCELADO, COD_TOTALIZADOR,"
         " TAMANHO, COR, GRADE, GRADE_CODBARRAS FROM CUPOM_ITEM_TEMP",
         {"000000000000000CX001001000000000042001", "000042", 1., 17., "KG", 1.235, 12.9, 1.235 * 12.9, 0.5,
          0., 15.4315, "060", 18., 0., "F1", "P", "AZUL MARINHO", 1., "7891000315507"}},
        {"ST_CUPOM_ITEM_TEMP_DESCONTO",
         "INSERT INTO CUPOM_ITEM_TEMP (CODIGO, ITEM, VALOR_TOTAL, CANCELADO) VALUES ('k002', 2, 25, 0);"
         "INSERT INTO CUPOM_ITEM_TEMP (CODIGO, ITEM, VALOR_TOTAL, CANCELADO) VALUES ('k003', 3, 10, 0);"
         "INSERT INTO CUPOM_ITEM_TEMP (CODIGO, ITEM, VALOR_TOTAL, CANCELADO) VALUES ('k003C', 3, 10, 1)",
         "EXECUTE PROCEDURE ST_CUPOM_ITEM_TEMP_DESCONTO(?, ?)",
         {2, 2.5},
         "SELECT LIST(CODIGO || '=' || CAST(VALOR_DESCONTO AS NUMERIC(15,3)) || '/' ||"
         " CAST(VALOR_TOTAL AS NUMERIC(15,2)), ' ') FROM (SELECT * FROM CUPOM_ITEM_TEMP ORDER BY CODIGO)",
         {"k002=2.500/25.00 k003=0.000/10.00 k003C=0.000/10.00"}},
        {"ST_CUPOM_INSERT", "",
         "EXECUTE PROCEDURE ST_CUPOM_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {kKey, "000042", "000042", "CX001", kDia, kHora, 3, 60.0, 5.0, 1.0, 56.0, 100.0, 44.0, nullInt, 0,
          "123.456.789-09", "JOSÉ DA SILVA", 7, 1, 1, "01", 1234, 2, nullInt, nullInt, 5},
         "SELECT CODIGO, NUMERO, CCF, ECF, DATA, HORA, QTDE_ITEM, VALOR_PRODUTO, VALOR_DESCONTO, VALOR_ACRESCIMO,"
         " VALOR_TOTAL, VALOR_PAGO, VALOR_TROCO, COD_CLIENTE, CANCELADO, CPF_CONSUMIDOR, NOME_CONSUMIDOR,"
         " COD_VENDEDOR, COD_CAIXA, NFCE_SERIE, ECF_CAIXA, NFCE_NUM, COD_OPERADOR, WEB_EX, CANC_EX, NUMPED,"
         " CHAVE_NFCE, NFCE_PROTOCOLO, NFCE_CANCELADA, OFFLINE, EX FROM CUPOM",
         {"000000000000000CX001001000000000042", "000042", "000042", "CX001", "2026-12-10", "15:48:47.000", 3.,
          60., 5., 1., 56., 100., 44., Null{}, 0., "123.456.789-09", "JOSÉ DA SILVA", 7., 1., 1., "01", 1234.,
          2., Null{}, Null{}, 5., "", "", "N", 0., 0.}},
        {"ST_CUPOM_ITEM_INSERT", "",
         "EXECUTE PROCEDURE ST_CUPOM_ITEM_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {kKey + "002", kKey, 2, 31, "UN", 3.0, 4.99, 14.97, 0.0, 0.0, 14.97, "ISS", 5.0, 1, "01S0500", "",
          "", 0, "7894900011517"},
         "SELECT CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, UNIDADE, QTDE, VALOR_UNITARIO, VALOR_SUBTOTAL,"
         " VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA, CANCELADO, COD_TOTALIZADOR,"
         " TAMANHO, COR, GRADE, GRADE_CODBARRAS FROM CUPOM_ITEM",
         {"000000000000000CX001001000000000042002", "000000000000000CX001001000000000042", 2., 31., "UN",
          3., 4.99, 14.97, 0., 0., 14.97, "ISS", 5., 1., "01S0500", "", "", 0., "7894900011517"}},
        {"ST_CUPOM_FORMA_INSERT",
         // the same slot written twice (a temporary row, then again) stays one payment
         "INSERT INTO CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, VALOR, PRESTACAO, TIPO)"
         " VALUES ('000000000000000CX001001000000000042001', 'temp', 'CHEQUE', 3, 1, 'CUPOM NAO FISCAL')",
         "EXECUTE PROCEDURE ST_CUPOM_FORMA_INSERT(?, ?, ?, ?, ?, ?, ?, ?)",
         {kKey + "001", kKey, "Cartao Debito", 20.0, 1, "CUPOM NAO FISCAL", 1, 3},
         "SELECT CODIGO, COD_CUPOM, FORMA, VALOR, PRESTACAO, TIPO, PARCELAS, FORMA_TIPO, (SELECT COUNT(*)"
         " FROM CUPOM_FORMA) FROM CUPOM_FORMA",
         {"000000000000000CX001001000000000042001", "000000000000000CX001001000000000042", "Cartao Debito",
          20., 1., "CUPOM NAO FISCAL", 1., 3., 1.}},
        {"ST_CUPOM_CREDIARIO_INSERT", "",
         "EXECUTE PROCEDURE ST_CUPOM_CREDIARIO_INSERT(?, ?, ?, ?, ?, ?, ?, ?)",
         {kKey + "001", kKey, kDia, kHora, 12, QDate(2027, 1, 10), 100.0 / 3.0, "CREDIARIO LOJA"},
         "SELECT CODIGO, COD_CUPOM, DATA, HORA, COD_CLIENTE, VENCIMENTO, VALOR, DESCRICAO FROM CUPOM_CREDIARIO",
         {"000000000000000CX001001000000000042001", "000000000000000CX001001000000000042", "2026-12-10",
          "15:48:47.000", 12., "2027-01-10", 100.0 / 3.0, "CREDIARIO LOJA"}},
        {"ST_CUPOM_CONSUMIDOR_INSERT", "",
         // the sale leaves out the four trailing columns
         "EXECUTE PROCEDURE ST_CUPOM_CONSUMIDOR_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {kKey, nullInt, "CONSUMIDOR FINAL", "Rua das Flores, 10", "São Paulo", "SP", "01001-000",
          "123.456.789-09", "ABC1D23", "12000", "MARCOS"},
         "SELECT CODIGO, COD_CLIENTE, NOME, ENDERECO, CIDADE, UF, CEP, CPF, PLACA, KM, VENDEDOR, BAIRRO, RG,"
         " INFO_ADICIONAL1, INFO_ADICIONAL2 FROM CUPOM_CONSUMIDOR",
         {"000000000000000CX001001000000000042", Null{}, "CONSUMIDOR FINAL", "Rua das Flores, 10", "São Paulo",
          "SP", "01001-000", "123.456.789-09", "ABC1D23", "12000", "MARCOS", Null{}, Null{}, Null{}, Null{}}},
        {"ST_NAO_FISCAL",
         // a receipt and its report record share the code; both rows are kept
         "INSERT INTO NAO_FISCAL (CODIGO, ECF, INDICE, DESCRICAO, VALOR)"
         " VALUES ('000000000000000CX001001000000000042', 'NAO FISCAL', '03', 'RECEBIMENTO', 80)",
         "EXECUTE PROCEDURE ST_NAO_FISCAL(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {kKey, "NAO FISCAL", kDia, "RG", "RELATÓRIO GERENCIAL", 0.0, "000042", "000041", "", nullText, "RG",
          kHora},
         "SELECT CODIGO, ECF, DATA, INDICE, DESCRICAO, VALOR, COO, GNF, GRG, CDC, DENOMINACAO, HORA, CODVENDEDOR,"
         " COD_CAIXA, COD_OPERADOR, (SELECT COUNT(*) FROM NAO_FISCAL) FROM NAO_FISCAL WHERE INDICE = 'RG'",
         {"000000000000000CX001001000000000042", "NAO FISCAL", "2026-12-10", "RG", "RELATÓRIO GERENCIAL", 0.,
          "000042", "000041", "", Null{}, "RG", "15:48:47.000", Null{}, Null{}, Null{}, 2.}},
        {"ST_NAO_FISCAL with the operator columns", "",
         "EXECUTE PROCEDURE ST_NAO_FISCAL(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {kKey, "CX001", kDia, "02", "SANGRIA", 150.25, "00042", "00043", nullText, nullText, "CN", kHora, 4,
          nullInt, 4},
         "SELECT DESCRICAO, VALOR, COO, GNF, CODVENDEDOR, COD_CAIXA, COD_OPERADOR FROM NAO_FISCAL",
         {"SANGRIA", 150.25, "00042", "00043", 4., Null{}, 4.}},
        {"ST_DAV", "",
         "EXECUTE PROCEDURE ST_DAV(?, ?, ?, ?, ?, ?, ?)",
         {"9000000007", "CX001", "", "9000000007", kDia, "ORÇAMENTO", 199.9},
         "SELECT CODIGO, ECF, COO, NUMERO, DATA, TITULO, VALOR, COO_CUPOM_FISCAL, CCF FROM DAV",
         {"9000000007", "CX001", "", "9000000007", "2026-12-10", "ORÇAMENTO", 199.9, Null{}, Null{}}},
        {"ST_BICO_MOVIMENTO on a new day", "",
         "EXECUTE PROCEDURE ST_BICO_MOVIMENTO(?, ?, ?, ?)",
         {3, kDia, 1040.5, 40.5},
         "SELECT COD_BICO, DATA, EI, EF, VOLUME FROM POSTO_BICO_MOVIMENTO",
         {3., "2026-12-10", 1000., 1040.5, 40.5}},
        {"ST_BICO_MOVIMENTO on the day's row",
         "INSERT INTO POSTO_BICO_MOVIMENTO (COD_BICO, DATA, EI, EF, VOLUME) VALUES (3, '2026-12-10', 1000, 1000, 0)",
         "EXECUTE PROCEDURE ST_BICO_MOVIMENTO(?, ?, ?, ?)",
         {3, kDia, 1025.0, 25.0},
         "SELECT EI, EF, VOLUME FROM POSTO_BICO_MOVIMENTO",
         {1000., 1025., 25.}},
        {"ST_BICO_MOVIMENTO run again for the same fuelling",
         "INSERT INTO POSTO_BICO_MOVIMENTO (COD_BICO, DATA, EI, EF, VOLUME) VALUES (3, '2026-12-10', 1000, 1025, 25)",
         "EXECUTE PROCEDURE ST_BICO_MOVIMENTO(?, ?, ?, ?)",
         {3, kDia, 1025.0, 25.0},
         "SELECT EI, EF, VOLUME FROM POSTO_BICO_MOVIMENTO",
         {1000., 1025., 25.}},
        {"ST_ABASTECIMENTO_INSERT", "",
         "EXECUTE PROCEDURE ST_ABASTECIMENTO_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {11, 2, "04", kDia, QTime(15, 48), 501, 20.5, 5.99, 122.8, 1020.0, 1040.5, 0, 1, "0123"},
         "SELECT CODIGO, BOMBA, BICO, DATA, HORA, COD_PRODUTO, QTDE, UNITARIO, TOTAL, EI, EF, SITUACAO, TANQUE,"
         " NUMERO_ABASTECIMENTO FROM POSTO_ABASTECIMENTO",
         {11., 2., "04", "2026-12-10", "15:48:00.000", 501., 20.5, 5.99, 122.8, 1020., 1040.5, 0., 1., "0123"}},
    };
}

class StoredProcedureTest : public ::testing::Test
{
protected:
    // This folder serves the tests that do not need a fresh database for each step. The
    // per-procedure test makes its own folders instead.
    TestProgramFolder m_folder{true};
};

TEST_F(StoredProcedureTest, EveryLocalProcedureWritesItsRow)
{
    for (const ProcedureCase &c : localCases()) {
        SCOPED_TRACE(c.name);
        // Each check query must find exactly one row, so rows left by an earlier case would break
        // the count.
        TestProgramFolder folder; // a fresh database per procedure
        QSqlDatabase db = folder.local();
        // An empty setup string begins with its terminating zero, so the case has no statements to
        // run first.
        if (*c.setup)
            folder.exec(db, QString::fromUtf8(c.setup));
        QString error;
        call(db, QString::fromUtf8(c.call), c.values, &error);
        // The ASSERT stops the whole loop at the first procedure that fails. The cases after it
        // are not run.
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const QList<QVariantList> result = rows(db, QString::fromUtf8(c.check));
        ASSERT_EQ(result.size(), 1);
        expectRow(result.first(), c.expected, c.name);
    }
}

// Each counter procedure is called twice in separate committed transactions. The second code must
// be exactly one above the first, for example 1 and then 2.
TEST_F(StoredProcedureTest, CounterProceduresHandOutIncreasingCodes)
{
    // The counters live in both databases: two in the local one and one on the server.
    struct Counter { QSqlDatabase db; const char *procedure; };
    const Counter counters[] = {
        {m_folder.local(), "ST_CODIGO_GLOBAL"},
        {m_folder.local(), "ST_ABASTECIMENTO_CODIGO"},
        {m_folder.server(), "SPCODIGO_DAV"},
    };
    for (const Counter &counter : counters) {
        SCOPED_TRACE(counter.procedure);
        const QString sql = QStringLiteral("EXECUTE PROCEDURE %1").arg(QLatin1String(counter.procedure));
        // The same error string collects the result of both calls. Because call never clears it, a
        // failure in either one remains visible at the check.
        QString error;
        const QVariantList first = call(counter.db, sql, {}, &error);
        const QVariantList second = call(counter.db, sql, {}, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // The procedures have to return exactly one value, which call reads from their first row.
        ASSERT_EQ(first.size(), 1);
        ASSERT_EQ(second.size(), 1);
        EXPECT_GE(first.first().toInt(), 1);
        EXPECT_EQ(second.first().toInt(), first.first().toInt() + 1);
    }
}

TEST_F(StoredProcedureTest, UnknownCouponStepIsRefused)
{
    QSqlDatabase db = m_folder.local();
    m_folder.exec(db, QStringLiteral("INSERT INTO CUPOM_TEMP (NUMERO) VALUES ('000042')"));
    QString error;
    // PAGO4 is not a step of the coupon. The refusal has to name it in its error text.
    call(db, QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_EDIT(?)"), {QStringLiteral("PAGO4")}, &error);
    EXPECT_NE(error.indexOf(QStringLiteral("PAGO4")), -1) << error.toStdString();
    // The sum of the five step flags must stay 0. If the row were missing, value(0) would give an
    // empty list, and the size check in expectRow would fail.
    expectRow(rows(db, QStringLiteral("SELECT TOTALIZADO + PAGO1 + PAGO2 + PAGO3 + FINALIZADO FROM CUPOM_TEMP"))
                  .value(0),
              {0.}, "no step marked");
}

TEST_F(StoredProcedureTest, StoredCouponKeyIsUnique)
{
    // The closing renumbers a sale when its coupon key already exists; the key must be refused.
    QSqlDatabase db = m_folder.local();
    // This call binds 23 values, fewer than the 26 of the local case. The first call must still
    // succeed with the shorter list.
    const QString sql = QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                                       " ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QVariantList values{kKey, "000042", "000042", "CX001", kDia, kHora, 1, 1.0, 0.0, 0.0, 1.0, 1.0, 0.0,
                              QVariant(QMetaType::fromType<int>()), 0, "", "", 1, 1, 1, "01", 0, 1};
    QString error;
    call(db, sql, values, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The same key is stored a second time. The first call left the error empty, so any text found
    // here comes from this call, and it must report a key violation.
    call(db, sql, values, &error);
    EXPECT_NE(error.toUpper().indexOf(QStringLiteral("VIOLATION")), -1) << error.toStdString();
}

} // namespace
