/*
 * Holds the SQL behind the order module: values from the terminal's PARAMETROS row, counter
 * increments, the customer insert and lookup, an order's coupon and the catalogue queries. Reads
 * go through valor, which takes the first column of one row, or todas, which reads rows with no
 * parameters. Writes go through db::sql::executaEmTransacao. Parameters are bound by position, so
 * each value list follows its placeholders.
 */
#include "sale/module/modulostore.h"

#include "platform/database/firebird.h"
#include "sale/store/sqlvenda.h"

namespace corvane::sale::modulo {

namespace {

QVariant valor(QSqlDatabase db, const QString &texto, const QVariantList &valores)
{
    // The result is the first column of the row read.
    return sql::leLinha(db, texto, valores, 1).value(0);
}

QList<QSqlRecord> todas(QSqlDatabase db, const QString &texto)
{
    return sql::leLinhas(db, texto, {}, 10000000);
}

} // namespace

QString leRodape(QSqlDatabase db, int codCaixa)
{
    return valor(db, QStringLiteral("SELECT TEXTO_RODAPE FROM PARAMETROS WHERE COD_CAIXA = ?"), {codCaixa})
        .toString()
        .trimmed();
}

int leNumeroPedido(QSqlDatabase db, int codCaixa)
{
    return valor(db, QStringLiteral("SELECT MODULO_NUMPED FROM PARAMETROS WHERE COD_CAIXA = ?"), {codCaixa}).toInt();
}

int leNumeroBatidos(QSqlDatabase db, int codCaixa)
{
    return valor(db, QStringLiteral("SELECT MODULO_BRIVANTA_NUMBAT FROM PARAMETROS WHERE COD_CAIXA = ?"), {codCaixa})
        .toInt();
}

int leTipoGaveta(QSqlDatabase db, int codCaixa)
{
    return valor(db, QStringLiteral("SELECT GAVETA_TIPO FROM PARAMETROS WHERE COD_CAIXA = ?"), {codCaixa}).toInt();
}

void somaNumeroPedido(QSqlDatabase db, int codCaixa, int n)
{
    // The sum is computed in the statement from the stored value, not from a value read earlier,
    // and it adds one more than n: with MODULO_NUMPED at 41 and n at 0, the counter becomes 42.
    db::sql::executaEmTransacao(
        db, QStringLiteral("UPDATE PARAMETROS SET MODULO_NUMPED = MODULO_NUMPED + ? + 1 WHERE COD_CAIXA = ?"),
        {n, codCaixa});
}

void somaNumeroBatidos(QSqlDatabase db, int codCaixa, int n)
{
    // Adds n exactly, so a negative n lowers the count: 10 with n at -2 becomes 8.
    db::sql::executaEmTransacao(db,
                                QStringLiteral("UPDATE PARAMETROS SET MODULO_BRIVANTA_NUMBAT = "
                                               "MODULO_BRIVANTA_NUMBAT + ? WHERE COD_CAIXA = ?"),
                                {n, codCaixa});
}

void gravaClienteModulo(QSqlDatabase db, int codigo, const ClienteModulo &c)
{
    // The thirteen bound values fill the first thirteen columns in order; the remaining columns
    // take fixed literals.
    db::sql::executaEmTransacao(
        db,
        QStringLiteral("INSERT INTO CLIENTE (CODIGO, NOME, CPF, ENDERECO, END_NUM, COMPLEMENTO, BAIRRO, "
                       "CIDADE, UF, CEP, TELEFONE1, TELEFONE2, TELEFONE3, SITUACAO, LIMITE, UTILIZADO, "
                       "DISPONIVEL, ATUALIZADO, PRECOAPRAZO, PRECOAVISTA, EX) VALUES (?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, '1', 0, 0, 0, '', 0, 0, 0)"),
        {codigo, c.nome, c.cpf, c.endereco, c.numero, c.complemento, c.bairro, c.cidade, c.uf, c.cep,
         c.telefone1, c.telefone2, c.telefone3});
}

QList<QSqlRecord> leClienteComMunicipio(QSqlDatabase db, int codigo)
{
    // The join matches the city's exact text, so a customer whose city has no MUNICIPIOS row still
    // comes back, with a null CODIGO_MUNICIPIO.
    return sql::leLinhas(db,
                         QStringLiteral("SELECT C.*, M.CODIGO_MUNICIPIO FROM CLIENTE C LEFT JOIN MUNICIPIOS M "
                                        "ON (C.CIDADE = M.DESCRICAO) WHERE C.CODIGO = ?"),
                         {codigo}, 1);
}

QString numeroCupomDoPedido(QSqlDatabase db, int pedido, const QDateTime &de, const QDateTime &ate)
{
    // DATA and HORA are combined into one timestamp. BETWEEN includes both bounds, and FIRST 1
    // with the descending order keeps the latest coupon.
    return valor(db,
                 QStringLiteral("SELECT FIRST 1 NUMERO FROM CUPOM WHERE NUMPED = ? AND CAST(DATA + HORA AS TIMESTAMP) "
                                "BETWEEN ? AND ? ORDER BY DATA DESC, HORA DESC"),
                 {pedido, de, ate})
        .toString()
        .trimmed();
}

void gravaPedidoNoCupom(QSqlDatabase db, int numped, const QString &numeroCupom)
{
    // Every CUPOM row with that NUMERO gets the order number.
    db::sql::executaEmTransacao(db, QStringLiteral("UPDATE CUPOM SET NUMPED = ? WHERE NUMERO = ?"),
                                {numped, numeroCupom});
}

int contaBatidosCancelados(QSqlDatabase db, const QString &numeroCupom)
{
    // Only items of a coupon with CANCELADO = 1 are counted. STARTING WITH is a prefix match on
    // the grid barcode.
    return valor(db,
                 QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM I JOIN CUPOM C ON C.CODIGO = I.COD_CUPOM "
                                "WHERE C.NUMERO = ? AND C.CANCELADO = 1 AND I.GRADE_CODBARRAS "
                                "STARTING WITH 'BVB'"),
                 {numeroCupom})
        .toInt();
}

QList<QSqlRecord> leClientesExportacao(QSqlDatabase db)
{
    // The column order is the field order of each Clientes.txt line.
    return todas(db, QStringLiteral("SELECT CODIGO, NOME, CPF, ENDERECO, END_NUM, COMPLEMENTO, BAIRRO, CIDADE, CEP, "
                                    "TELEFONE1, TELEFONE2, TELEFONE3 FROM CLIENTE ORDER BY CODIGO"));
}

QList<QSqlRecord> leGruposExportacao(QSqlDatabase db)
{
    return todas(db, QStringLiteral("SELECT CODIGO, GRUPO FROM GRUPO ORDER BY CODIGO"));
}

QList<QSqlRecord> leSubgruposExportacao(QSqlDatabase db)
{
    return todas(db, QStringLiteral("SELECT CODIGO, SUBGRUPO, CODGRUPO FROM SUBGRUPO ORDER BY CODIGO"));
}

QList<QSqlRecord> leProdutosExportacao(QSqlDatabase db)
{
    // The IS NULL test is needed because NULL <> 1 is not true, which would leave out products
    // with no SITUACAO. The column order is the one produtos() reads by position.
    return todas(db, QStringLiteral("SELECT CODIGO, NOME, PRECO_VENDA, UNIDADE, SUBGRUPO, GRUPO FROM ESTOQUE "
                                    "WHERE SITUACAO IS NULL OR SITUACAO <> 1 ORDER BY CODIGO"));
}

QList<QSqlRecord> leSenhasSupervisor(QSqlDatabase db)
{
    // A single column, read by position as the value to hash.
    return todas(db, QStringLiteral("SELECT INFO2 FROM ADM WHERE INFO3 = '4' ORDER BY CODIGO"));
}

} // namespace corvane::sale::modulo
