/*
 * Reads and writes the local DOCUMENTO_SERVIDOR_PENDENTE rows and judges, from the local CUPOM,
 * CUPOM_TEMP and CUPOM_ITEM_TEMP tables, what became of a row's sale. Each write opens the
 * connection and commits on its own, and registra takes the new id from the generator. A table's
 * item codes are kept as a comma-joined list. The document's items are kept as "code*qty" entries
 * joined by ";", the same text that is built from the open coupon's item rows, so that
 * cupomAbertoDoDocumento can compare the two entry by entry.
 */
#include "backoffice/documents/pendenciastore.h"

#include "platform/database/erro.h"
#include "platform/database/firebird.h"
#include "platform/database/sql.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace corvane::backoffice::documents {

namespace {

void emTransacao(QSqlDatabase db, const QString &comando, const QVariantList &valores)
{
    db::sql::abre(db);
    db::sql::executaEmTransacao(db, comando, valores);
}

// {3,17,5} becomes "3,17,5"; an empty list gives an empty string, which itensDoTexto reads back as
// an empty list.
QString textoItens(const QList<int> &itens)
{
    QStringList t;
    for (const int i : itens)
        t << QString::number(i);
    return t.join(QLatin1Char(','));
}

QList<int> itensDoTexto(const QString &texto)
{
    QList<int> itens;
    // Empty parts are skipped, and an entry that is not a number reads as 0 under QString::toInt.
    for (const QString &t : texto.split(QLatin1Char(','), Qt::SkipEmptyParts))
        itens << t.trimmed().toInt();
    return itens;
}

QString itemDoConteudo(int codproduto, double qtde)
{
    // Three fixed decimals let both sides compare as text: product 42 with quantity 1.5 gives
    // "42*1.500".
    return QString::number(codproduto) + QLatin1Char('*') + QString::number(qtde, 'f', 3);
}

} // namespace

QString conteudoDosItens(const QList<ItemDocumento> &itens)
{
    QStringList t;
    for (const ItemDocumento &i : itens)
        t << itemDoConteudo(i.codproduto, i.qtde);
    return t.join(QLatin1Char(';'));
}

int PendenciaStore::registra(const Pendencia &p)
{
    db::sql::abre(m_db);
    db::Transaction t(m_db);
    t.requireActive();
    QSqlQuery q = db::sql::executa(m_db,
                               QStringLiteral("INSERT INTO DOCUMENTO_SERVIDOR_PENDENTE (CODIGO, TIPO, DOCUMENTO, SITUACAO, "
                                              "ITENS, COD_CUPOM, NUMERO_CUPOM, VENDIDO, IMPORTADO, CONTEUDO) VALUES (NEXT "
                                              "VALUE FOR GEN_DOCUMENTO_SERVIDOR_PENDENTE, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                              "RETURNING CODIGO"),
                               {p.tipo, p.documento, p.situacao, textoItens(p.itens), p.codCupom, p.numeroCupom,
                                p.vendido ? 1 : 0, p.importado ? 1 : 0,
                                p.conteudo.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(p.conteudo)});
    // The id is 0 when RETURNING yields no row.
    const int id = q.next() ? q.value(0).toInt() : 0;
    // The query is released before the commit.
    q.finish();
    t.commit();
    return id;
}

void PendenciaStore::cupom(int id, const QString &codCupom, const QString &numeroCupom)
{
    emTransacao(m_db, QStringLiteral("UPDATE DOCUMENTO_SERVIDOR_PENDENTE SET COD_CUPOM = ?, NUMERO_CUPOM = ? WHERE CODIGO = ?"),
                {codCupom, numeroCupom, id});
}

void PendenciaStore::importado(int id)
{
    emTransacao(m_db, QStringLiteral("UPDATE DOCUMENTO_SERVIDOR_PENDENTE SET IMPORTADO = 1 WHERE CODIGO = ?"), {id});
}

void PendenciaStore::vendido(int id)
{
    emTransacao(m_db, QStringLiteral("UPDATE DOCUMENTO_SERVIDOR_PENDENTE SET VENDIDO = 1 WHERE CODIGO = ?"), {id});
}

void PendenciaStore::remove(int id)
{
    emTransacao(m_db, QStringLiteral("DELETE FROM DOCUMENTO_SERVIDOR_PENDENTE WHERE CODIGO = ?"), {id});
}

QList<Pendencia> PendenciaStore::todas()
{
    QList<Pendencia> lista;
    db::sql::le(m_db,
            QStringLiteral("SELECT CODIGO, TIPO, DOCUMENTO, SITUACAO, ITENS, COD_CUPOM, NUMERO_CUPOM, VENDIDO, "
                           "COALESCE(IMPORTADO, 1), CONTEUDO FROM DOCUMENTO_SERVIDOR_PENDENTE ORDER BY CODIGO"),
            {}, [&](const QSqlQuery &q) {
                Pendencia p;
                p.id = q.value(0).toInt();
                p.tipo = q.value(1).toString().trimmed();
                p.documento = q.value(2).toString().trimmed();
                // SITUACAO is not trimmed: it is the state a service order is given back with.
                p.situacao = q.value(3).toString();
                p.itens = itensDoTexto(q.value(4).toString());
                p.codCupom = q.value(5).toString().trimmed();
                p.numeroCupom = q.value(6).toString().trimmed();
                p.vendido = q.value(7).toInt() == 1;
                p.importado = q.value(8).toInt() == 1;
                // A text BLOB comes back as bytes.
                p.conteudo = QString::fromUtf8(q.value(9).toByteArray()).trimmed();
                lista << p;
            });
    return lista;
}

PendenciaStore::Venda PendenciaStore::venda(const Pendencia &p)
{
    // A row already marked vendido is Gravada without reading any coupon.
    if (p.vendido)
        return Venda::Gravada;
    // Without the coupon key, only a match with the open coupon's items ties the row to a sale.
    if (p.codCupom.isEmpty())
        return cupomAbertoDoDocumento(p) ? Venda::Aberta : Venda::Nenhuma;
    std::optional<bool> cancelada;
    db::sql::le(m_db,
            QStringLiteral("SELECT COALESCE(CANCELADO, 0), COALESCE(NFCE_CANCELADA, 'N') FROM CUPOM WHERE CODIGO = ?"),
            {p.codCupom}, [&](const QSqlQuery &q) {
                // The coupon is cancelled when CANCELADO is nonzero or NFCE_CANCELADA is "S".
                cancelada = q.value(0).toInt() != 0 || q.value(1).toString().trimmed() == QLatin1String("S");
            });
    // A row in CUPOM means the sale was stored: it is cancelled, whole (importado) or only
    // partial.
    if (cancelada)
        return *cancelada ? Venda::Cancelada : p.importado ? Venda::Gravada : Venda::Incompleta;
    bool aberta = false;
    // When the sale is not in CUPOM, it is Aberta only while CUPOM_TEMP still holds that number.
    db::sql::le(m_db, QStringLiteral("SELECT 1 FROM CUPOM_TEMP WHERE NUMERO = ?"), {p.numeroCupom},
            [&](const QSqlQuery &) { aberta = true; });
    return aberta ? Venda::Aberta : Venda::Nenhuma;
}

std::optional<PendenciaStore::CupomDoDocumento> PendenciaStore::cupomAbertoDoDocumento(const Pendencia &p)
{
    const QStringList documento = p.conteudo.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (documento.isEmpty())
        return std::nullopt;
    CupomDoDocumento c;
    // Only the first CUPOM_TEMP row is taken as the open coupon.
    db::sql::le(m_db, QStringLiteral("SELECT FIRST 1 NUMERO FROM CUPOM_TEMP"), {},
                [&](const QSqlQuery &q) { c.numero = q.value(0).toString().trimmed(); });
    if (c.numero.isEmpty())
        return std::nullopt;
    // The item rows (a cancellation is a row of its own), by item number: the document's items
    // went in first, one item each, from item 1 on.
    QStringList cupom;
    db::sql::le(m_db,
                QStringLiteral("SELECT ITEM, COD_PRODUTO, QTDE FROM CUPOM_ITEM_TEMP "
                               "WHERE COALESCE(CANCELADO, 0) = 0 ORDER BY ITEM"),
                {}, [&](const QSqlQuery &q) {
                    // Only an unbroken run from item 1 is kept: with rows 1, 2 and 4, row 4 is not
                    // size+1, so the entries stop after item 2.
                    if (q.value(0).toInt() == cupom.size() + 1)
                        cupom << itemDoConteudo(q.value(1).toInt(), q.value(2).toDouble());
                });
    // Only the shorter length is compared. With a 3-item document, a coupon matching its first 2
    // gives inteiro false, and a coupon of 3 or more matching items gives true.
    const qsizetype comuns = qMin(cupom.size(), documento.size());
    if (comuns == 0 || cupom.mid(0, comuns) != documento.mid(0, comuns))
        return std::nullopt;
    c.inteiro = cupom.size() >= documento.size();
    return c;
}

bool PendenciaStore::existe()
{
    bool tem = false;
    // FIRST 1 stops at any one row, since only existence matters.
    db::sql::le(m_db, QStringLiteral("SELECT FIRST 1 1 FROM DOCUMENTO_SERVIDOR_PENDENTE"), {},
                [&](const QSqlQuery &) { tem = true; });
    return tem;
}

} // namespace corvane::backoffice::documents
