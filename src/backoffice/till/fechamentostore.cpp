/*
 * SQL for the closing: sums and groupings over CUPOM, CUPOM_FORMA, CUPOM_ITEM and NAO_FISCAL
 * within a period, plus the closing's writes. condicaoCupom appends the period filter and its
 * values in the same order as its placeholders, so each caller binds its own values first. numero
 * turns NULL sums into 0. Each write runs in its own transaction through executaEmTransacao.
 */
#include "backoffice/till/fechamentostore.h"

#include "platform/database/erro.h"
#include "platform/database/firebird.h"
#include "platform/database/sql.h"
#include "sale/store/sqlvenda.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace corvane::backoffice::till {

namespace {

// The period's condition on a coupon (alias c) and its bound values.
QString condicaoCupom(const Periodo &p, QVariantList &valores, bool comOperador = true)
{
    // DATA and HORA are combined into one moment, and "between" includes both ends.
    QString sql = QStringLiteral(" (c.DATA + c.HORA) between ? and ? ");
    // The values go after any the caller bound already, matching where the condition sits in the
    // SQL. For example, pagamentos binds CANCELADO, then start and end.
    valores << p.inicio << p.fim;
    // The operator column is added only when the period has an operator.
    if (comOperador && p.operador) {
        sql += QStringLiteral(" and c.COD_OPERADOR = ? ");
        valores << *p.operador;
    }
    return sql;
}

double numero(const QVariant &v)
{
    // A sum over no rows is NULL, and it is read as 0.
    return v.isNull() ? 0.0 : v.toDouble();
}

} // namespace

QList<PagamentoCupom> FechamentoStore::pagamentos(const Periodo &periodo, bool cancelados) const
{
    // The first placeholder is the cancelled flag: 1 selects cancelled coupons and 0 the rest.
    QVariantList valores{cancelados ? 1 : 0};
    // There is one row per coupon, payment form and seller. count(*) tells how many form rows were
    // merged. The change belongs to the coupon and repeats on each joined row, so max reads it
    // once where sum would multiply it.
    const QString sql =
        QStringLiteral("select c.CODIGO, f.FORMA, f.FORMA_TIPO, c.COD_VENDEDOR, a.INFO1, sum(f.VALOR), "
                       "count(*), max(c.VALOR_TROCO) "
                       "from CUPOM_FORMA f join CUPOM c on f.COD_CUPOM = c.CODIGO "
                       "left join ADM a on a.CODIGO = c.COD_VENDEDOR "
                       "where c.CANCELADO = ? and")
        + condicaoCupom(periodo, valores)
        + QStringLiteral("group by c.CODIGO, f.FORMA, f.FORMA_TIPO, c.COD_VENDEDOR, a.INFO1");
    QList<PagamentoCupom> resultado;
    // INT_MAX as the limit reads every row.
    for (const QSqlRecord &r : sale::sql::leLinhas(m_db, sql, valores, INT_MAX)) {
        PagamentoCupom p;
        p.cupom = r.value(0).toString();
        p.forma = r.value(1).toString();
        // A NULL form type becomes -1.
        p.formaTipo = r.value(2).isNull() ? -1 : r.value(2).toInt();
        // With no matching ADM row, the left join leaves INFO1 NULL, and the seller name is empty.
        p.codVendedor = r.value(3).toInt();
        p.nomeVendedor = r.value(4).toString();
        p.valor = numero(r.value(5));
        p.linhas = r.value(6).toInt();
        p.troco = numero(r.value(7));
        resultado << p;
    }
    return resultado;
}

double FechamentoStore::somaTroco(const Periodo &periodo) const
{
    QVariantList valores;
    const QString sql = QStringLiteral("select sum(c.VALOR_TROCO) from CUPOM c where c.CANCELADO = 0 and")
                        + condicaoCupom(periodo, valores);
    return numero(sale::sql::leLinha(m_db, sql, valores, 1).value(0));
}

double FechamentoStore::somaValorTotal(const Periodo &periodo, bool cancelados) const
{
    QVariantList valores{cancelados ? 1 : 0};
    const QString sql = QStringLiteral("select sum(c.VALOR_TOTAL) from CUPOM c where c.CANCELADO = ? and")
                        + condicaoCupom(periodo, valores);
    return numero(sale::sql::leLinha(m_db, sql, valores, 1).value(0));
}

QList<GrupoNaoFiscal> FechamentoStore::naoFiscal(const Periodo &periodo, bool porIndice, bool semRG,
                                                 OperadorNaoFiscal operador) const
{
    // The period's values are bound first, ahead of the optional operator.
    QVariantList valores{periodo.inicio, periodo.fim};
    // Without the index, a typed NULL column keeps three columns, so the reader below uses the
    // same positions either way.
    QString sql = QStringLiteral("select %1 n.DESCRICAO, sum(n.VALOR) from NAO_FISCAL n "
                                 "where (n.DATA + n.HORA) between ? and ? ")
                      .arg(porIndice ? QStringLiteral("n.INDICE,") : QStringLiteral("cast(null as varchar(10)),"));
    // semRG leaves out the rows whose INDICE is 'RG'.
    if (semRG)
        sql += QStringLiteral(" and n.INDICE <> 'RG' ");
    // The chosen column decides which operator field is filtered. Nenhum skips the filter even for
    // an operator period.
    if (periodo.operador && operador != OperadorNaoFiscal::Nenhum) {
        sql += operador == OperadorNaoFiscal::CodVendedor ? QStringLiteral(" and n.CODVENDEDOR = ? ")
                                                         : QStringLiteral(" and n.COD_OPERADOR = ? ");
        valores << *periodo.operador;
    }
    sql += porIndice ? QStringLiteral(" group by n.INDICE, n.DESCRICAO order by n.INDICE, n.DESCRICAO")
                     : QStringLiteral(" group by n.DESCRICAO order by n.DESCRICAO");
    QList<GrupoNaoFiscal> resultado;
    for (const QSqlRecord &r : sale::sql::leLinhas(m_db, sql, valores, INT_MAX))
        resultado << GrupoNaoFiscal{r.value(0).toString(), r.value(1).toString(), numero(r.value(2))};
    return resultado;
}

DescontosAcrescimos FechamentoStore::descontosAcrescimos(const Periodo &periodo) const
{
    QVariantList valores;
    // Only coupons that are not cancelled count toward discounts, surcharges and products.
    const QString sql = QStringLiteral("select sum(c.VALOR_DESCONTO), sum(c.VALOR_ACRESCIMO), sum(c.VALOR_PRODUTO) "
                                       "from CUPOM c where c.CANCELADO = 0 and")
                        + condicaoCupom(periodo, valores);
    const QVariantList l = sale::sql::leLinha(m_db, sql, valores, 3);
    return {numero(l.value(0)), numero(l.value(1)), numero(l.value(2))};
}

std::array<int, 5> FechamentoStore::contadoresProdutos(const Periodo &periodo) const
{
    QVariantList valores;
    // Each counter counts item rows by a name prefix or suffix, and a name matching two patterns
    // counts in both. For example, "MD LANCHE SIMPLES" adds to the first and third. Items whose
    // CANCELADO is NULL count as not cancelled.
    const QString sql =
        QStringLiteral("select "
                       "sum(case when substring(e.NOME from 1 for 2) = 'MD' then 1 else 0 end), "
                       "sum(case when substring(e.NOME from 1 for 2) = 'GD' then 1 else 0 end), "
                       "sum(case when right(e.NOME, 7) = 'SIMPLES' then 1 else 0 end), "
                       "sum(case when right(e.NOME, 7) = 'PREMIUM' then 1 else 0 end), "
                       "sum(case when right(e.NOME, 4) = 'TRIO' then 1 else 0 end) "
                       "from CUPOM_ITEM i join CUPOM c on c.CODIGO = i.COD_CUPOM "
                       "join ESTOQUE e on e.CODIGO = i.COD_PRODUTO "
                       "where c.CANCELADO = 0 and coalesce(i.CANCELADO, 0) = 0 and")
        + condicaoCupom(periodo, valores);
    const QVariantList l = sale::sql::leLinha(m_db, sql, valores, 5);
    std::array<int, 5> contagens{};
    for (int i = 0; i < 5; ++i)
        contagens[size_t(i)] = l.value(i).toInt();
    return contagens;
}

void FechamentoStore::insereFechamento(const QString &registro) const
{
    // The key comes from GEN_FECHAMENTOS_ID. EX starts at 0 and ERRO_ENVIO is an empty string.
    db::sql::executaEmTransacao(m_db,
                                QStringLiteral("insert into FECHAMENTOS (CODIGO, JSON, EX, ERRO_ENVIO) "
                                               "values (gen_id(GEN_FECHAMENTOS_ID, 1), ?, 0, ?)"),
                                {registro, QString(QLatin1String(""))});
}

using db::sql::executaEmTransacao;

FechamentoStore::Parametros FechamentoStore::parametros(int codCaixa) const
{
    const QVariantList l = sale::sql::leLinha(
        m_db, QStringLiteral("select TIPO_Z, QTD_VIAS_FECHAMENTO from PARAMETROS where COD_CAIXA = ?"), {codCaixa}, 2);
    // A missing row or column reads as 0 for both the type and the copies.
    return {l.value(0).toInt(), l.value(1).toInt()};
}

QString FechamentoStore::cnpjEmitente(int codCaixa) const
{
    const QVariantList l = sale::sql::leLinha(
        m_db,
        QStringLiteral("select e.CNPJ from PARAMETROS p join EMITENTE e on e.CODIGO = p.ID_EMITENTE "
                       "where p.COD_CAIXA = ?"),
        {codCaixa}, 1);
    // When the till's emitter has no CNPJ, or no row joins, the emitter with COD_EMP = 1 is used
    // instead.
    if (!l.value(0).toString().isEmpty())
        return l.value(0).toString();
    return sale::sql::leLinha(m_db, QStringLiteral("select first 1 CNPJ from EMITENTE where COD_EMP = 1"), {}, 1)
        .value(0)
        .toString();
}

void FechamentoStore::fechaCaixa(const QDate &dataMovimento, const QDateTime &momento) const
{
    // This closes the shop settings row, recording the movement date and the closing moment.
    executaEmTransacao(m_db,
                     QStringLiteral("update CONFIG set CAIXA_SITUACAO = 'FECHADO', CAIXA_DATA_MOVTO = ?, "
                                    "FECHAMENTO = ? where PARNOM is null"),
                     {dataMovimento, momento});
}

void FechamentoStore::reiniciaContadoresModulo(int codCaixa) const
{
    // The module's order number restarts at 1 and its other counter at 0 for this till.
    executaEmTransacao(m_db,
                     QStringLiteral("update PARAMETROS set MODULO_NUMPED = 1, MODULO_BRIVANTA_NUMBAT = 0 "
                                    "where COD_CAIXA = ?"),
                     {codCaixa});
}

void FechamentoStore::fechaOperador(int codOperador, const QDateTime &momento) const
{
    // The operator's DATA_USUARIO moves to the closing moment, where that operator's next closing
    // starts.
    executaEmTransacao(m_db, QStringLiteral("update ADM set DATA_USUARIO = ? where CODIGO = ?"),
                     {momento, codOperador});
}

} // namespace corvane::backoffice::till
