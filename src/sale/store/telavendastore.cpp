/*
 * Answers the sale screen's one-off questions about PARAMETROS, CONFIG and the stored coupons.
 * Each answer is a single sql::leLinha or leLinhas call, so each read is its own short
 * transaction. A missing row comes back as null QVariants, which the methods turn into 0, false or
 * empty text instead of an error.
 */
#include "sale/store/telavendastore.h"

#include "sale/store/sqlvenda.h"

#include <QSqlRecord>

namespace corvane::sale {

int TelaVendaStore::ativaPreVenda(int codCaixa) const
{
    // Indexing [0] holds even with no row, because leLinha pads to one column; toInt of that null
    // gives 0.
    return sql::leLinha(m_db, QStringLiteral("SELECT ATIVA_PRE_VENDA FROM PARAMETROS WHERE COD_CAIXA = ?"),
                        {codCaixa}, 1)[0]
        .toInt();
}

int TelaVendaStore::ativaNFiscal(int codCaixa) const
{
    return sql::leLinha(m_db, QStringLiteral("SELECT ATIVA_N_FISCAL FROM PARAMETROS WHERE COD_CAIXA = ?"),
                        {codCaixa}, 1)[0]
        .toInt();
}

ParametrosFechamentoTerminal TelaVendaStore::parametrosFechamento(int codCaixa) const
{
    const QVariantList l = sql::leLinha(
        m_db,
        QStringLiteral("SELECT ATIVA_N_FISCAL, PERGUNTA_IMPRESSAO, DANFE_COPIAS FROM PARAMETROS WHERE COD_CAIXA = ?"),
        {codCaixa}, 3);
    ParametrosFechamentoTerminal p;
    p.ativaNFiscal = l.value(0).toInt();
    // Only a stored 0 means asking, and the isNull test is needed because a null's toInt is also
    // 0. For example, 0 gives true, while 1 or NULL gives false.
    p.perguntaImpressao = !l.value(1).isNull() && l.value(1).toInt() == 0;
    p.danfeCopias = l.value(2).toInt();
    return p;
}

PdfComprovanteTerminal TelaVendaStore::pdfComprovante(int codCaixa) const
{
    const QVariantList l = sql::leLinha(
        m_db, QStringLiteral("SELECT NFCE_GERAR_PDF, NFCE_PASTA_PDF, TIPODANFENFCE FROM PARAMETROS WHERE COD_CAIXA = ?"),
        {codCaixa}, 3);
    PdfComprovanteTerminal p;
    // Same rule as PERGUNTA_IMPRESSAO: only a non-null 0 turns PDF generation on.
    p.gerar = !l.value(0).isNull() && l.value(0).toInt() == 0;
    p.pasta = l.value(1).toString().trimmed();
    return p;
}

DestinoPdfTerminal TelaVendaStore::destinoPdf(int codCaixa) const
{
    const QVariantList l = sql::leLinha(
        m_db, QStringLiteral("SELECT NFCE_PASTA_PDF, TIPODANFENFCE FROM PARAMETROS WHERE COD_CAIXA = ?"), {codCaixa}, 2);
    DestinoPdfTerminal d;
    d.pasta = l.value(0).toString().trimmed();
    d.tipoDanfe = l.value(1).toInt();
    return d;
}

QString TelaVendaStore::pdvAberto(int codCaixa) const
{
    // With no row, value(0) is a null whose text is empty, not "SIM".
    return sql::leLinha(m_db, QStringLiteral("SELECT PDV_ABERTO FROM PARAMETROS WHERE COD_CAIXA = ?"), {codCaixa}, 1)
        .value(0)
        .toString()
        .trimmed();
}

CargaCatalogo TelaVendaStore::carga() const
{
    const QVariantList l =
        sql::leLinha(m_db, QStringLiteral("SELECT CARGA_DATA, CARGA_HORA FROM CONFIG WHERE PARNOM IS NULL"), {}, 2);
    // Reads the CONFIG row whose PARNOM is NULL; null columns become empty strings.
    return {l[0].toString(), l[1].toString()};
}

int TelaVendaStore::notasEmContingencia(const QDate &ate) const
{
    // The default, invalid date counts every contingency note; a valid one adds the DATA bound.
    if (!ate.isValid())
        return sql::leLinha(m_db, QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE OFFLINE = 1"), {}, 1)[0].toInt();
    return sql::leLinha(m_db, QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE OFFLINE = 1 AND DATA <= ?"), {ate}, 1)[0]
        .toInt();
}

double TelaVendaStore::estoqueCorrigido(int codigo, double estoque) const
{
    const QVariantList l = sql::leLinha(m_db,
                                        // From the coupons not yet exported (few, by IX_CUPOM_EX) to
                                        // their items by coupon (IX_CUPOM_ITEM_COD_CUPOM): there is no
                                        // index over every sold item's product. "|| ''" keeps the engine
                                        // from starting at the items and reading all of them.
                                        QStringLiteral("SELECT SUM(I.QTDE) FROM CUPOM C "
                                                       "JOIN CUPOM_ITEM I ON I.COD_CUPOM = C.CODIGO || '' "
                                                       "WHERE C.EX = 0 AND I.CANCELADO = 0 AND I.COD_PRODUTO = ?"),
                                        {codigo}, 1);
    return estoque - l.value(0).toDouble(); // no rows: NULL, nothing sold
}

double TelaVendaStore::valorCartaoCancelado(const QString &numero) const
{
    const QVariantList l = sql::leLinha(m_db,
                                        QStringLiteral("SELECT SUM(F.VALOR) FROM CUPOM_FORMA F, CUPOM C "
                                                       "WHERE F.COD_CUPOM = C.CODIGO AND C.NUMERO = ? "
                                                       "AND C.CANCELADO = 1 AND F.FORMA_TIPO IN (2, 3)"),
                                        {numero}, 1);
    // Only form types 2 and 3 are summed; a NULL sum, with no such rows, reads as 0.
    return l.value(0).toDouble();
}

QList<CartaoCupom> TelaVendaStore::cartoesCancelados(const QString &numero) const
{
    QList<CartaoCupom> cartoes;
    // At most 100 cards are read. Ordering by coupon and then INDICE keeps each coupon's cards
    // together in the order they were indexed.
    const QList<QSqlRecord> linhas = sql::leLinhas(
        m_db,
        QStringLiteral("SELECT K.VALOR, K.NSU, K.AUTORIZACAO, K.REDE, K.MOMENTO FROM CUPOM_CARTAO K, CUPOM C "
                       "WHERE K.COD_CUPOM = C.CODIGO AND C.NUMERO = ? AND C.CANCELADO = 1 "
                       "ORDER BY K.COD_CUPOM, K.INDICE"),
        {numero}, 100);
    for (const QSqlRecord &l : linhas)
        cartoes << CartaoCupom{l.value(0).toDouble(), l.value(1).toString().trimmed(), l.value(2).toString().trimmed(),
                               l.value(3).toString().trimmed(), l.value(4).toDateTime()};
    return cartoes;
}

} // namespace corvane::sale
