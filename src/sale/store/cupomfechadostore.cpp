/*
 * Implements the closed-coupon store: reads of CUPOM, CUPOM_ITEM, CUPOM_CONSUMIDOR and PARAMETROS,
 * the cancellation writes, and the NFCE_EVENTO records kept around sending an event. The event
 * calls work as a sequence. ultimoEvento shows whether an earlier send is pending, and
 * proximaSequencia picks the sequence. registraEnvio records the send before it goes out, and
 * marcaCancelado then stores the registered answer or descartaEnvio drops the pending row. Each
 * write runs inside db::inTransaction, so its statements commit or fail together.
 */
#include "sale/store/cupomfechadostore.h"

#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "sale/store/sqlvenda.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace corvane::sale {

namespace {

using sql::executa;

// A null QVariant typed as int, so a bound NULL still carries an integer type.
const QVariant nuloInt{QMetaType::fromType<int>()};

// Surrounding spaces are ignored; e.g. " 15 " binds 15, while "" or "A1" binds the typed NULL.
QVariant inteiroOuNulo(const QString &texto)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    return ok ? QVariant(v) : nuloInt;
}

} // namespace

QString CupomFechadoStore::ultimoNumero()
{
    // NUMERO is text: "1000000" sorts below "999999" as text, so the number is compared by its
    // length without leading zeros, then by its digits.
    const QVariantList v = sql::leLinha(
        m_db,
        QStringLiteral("select first 1 trim(numero) from cupom where trim(numero) similar to '[0-9]+' "
                       "order by char_length(trim(leading '0' from trim(numero))) desc, "
                       "trim(leading '0' from trim(numero)) desc"),
        {}, 1);
    return v.at(0).isNull() ? QString() : v.at(0).toString();
}

QString CupomFechadoStore::nomeConsumidor(const QString &codigo)
{
    const QVariantList v =
        sql::leLinha(m_db, QStringLiteral("select trim(NOME) from CUPOM_CONSUMIDOR where CODIGO = ?"), {codigo}, 1);
    return v.at(0).isNull() ? QString() : v.at(0).toString();
}

std::optional<CupomFechado> CupomFechadoStore::localiza(const QString &numero, int numeroNFCe)
{
    // Non-numeric text reads as 0. The number is tried in three spellings, e.g. "42" matches
    // NUMERO "000042", "00042" or "42".
    const qint64 n = numero.trimmed().toLongLong();
    const QString seis = QString::number(n).rightJustified(6, u'0');
    const QString cinco = QString::number(n).rightJustified(5, u'0');
    // As typed in the coupon-number panel's number change (stored as the operator wrote it).
    const QString simples = QString::number(n);
    QString texto = QStringLiteral("select CODIGO, NUMERO, NFCE_NUM, DATA, VALOR_TOTAL, CHAVE_NFCE, NFCE_PROTOCOLO, "
                                   "NFCE_CANCELADA, OFFLINE, CHAVE_NFCE_OFF, CANCELADO, "
                                   "case when numero in (?, ?, ?) then 0 else 1 end as ORDEM from cupom "
                                   "where numero in (?, ?, ?)");
    QVariantList valores{seis, cinco, simples, seis, cinco, simples};
    // The NFC-e clause is added only for a positive number, so 0 never matches rows whose NFCE_NUM
    // is 0.
    if (numeroNFCe > 0) {
        texto += QStringLiteral(" or NFCE_NUM = ?");
        valores << numeroNFCe;
    }
    texto += QStringLiteral(" order by 12, DATA desc, HORA desc");
    // At most one row is read: the best-ordered match.
    const QList<QSqlRecord> linhas = sql::leLinhas(m_db, texto, valores, 1);
    if (linhas.isEmpty())
        return std::nullopt;
    const QSqlRecord &r = linhas.first();
    CupomFechado c;
    c.codigo = r.value(0).toString();
    c.numero = r.value(1).toString().trimmed();
    c.nfceNum = r.value(2).toInt();
    c.data = r.value(3).toDate();
    c.valorTotal = r.value(4).toDouble();
    c.chave = r.value(5).toString().trimmed();
    c.protocolo = r.value(6).toString().trimmed();
    c.cancelada = r.value(7).toString().trimmed() == QLatin1String("S");
    c.offline = r.value(8).toInt();
    c.arquivoContingencia = r.value(9).toString().trimmed();
    c.cancelado = r.value(10).toInt() == 1;
    return c;
}

void CupomFechadoStore::marcaCancelado(const QString &codigo, int codGerente, bool nfce, const QString &chave,
                                       const QString &tpEvento, int sequencia, const QString &protocolo,
                                       const QString &arquivo)
{
    // The coupon, its items and the event row are written in one transaction, so a failure leaves
    // the coupon uncancelled.
    db::inTransaction(m_db, [&] {
        executa(m_db,
                nfce ? QStringLiteral("update CUPOM set CANC_EX = 0, WEB_EX = 0, CANCELADO = 1, COD_SUP_AUT = ?, "
                                      "NFCE_CANCELADA = 'S' where CODIGO = ?")
                     : QStringLiteral("update CUPOM set CANCELADO = 1, CANC_EX = 0, COD_SUP_AUT = ? where CODIGO = ?"),
                {codGerente, codigo});
        // Every item of the coupon is marked, whatever its earlier state.
        executa(m_db, QStringLiteral("update CUPOM_ITEM set CANCELADO = 1 where COD_CUPOM = ?"), {codigo});
        if (!chave.isEmpty() && sequencia > 0) {
            const QSqlQuery q = executa(m_db,
                                        QStringLiteral("update NFCE_EVENTO set SITUACAO = 1, PROTOCOLO = ?, ARQUIVO = ? "
                                                       "where CHAVE = ? and TP_EVENTO = ? and N_SEQ = ?"),
                                        {protocolo, arquivo, chave, tpEvento, sequencia});
            // The row written by registraEnvio is updated to registered. When no row exists for
            // that key, kind and sequence, a registered row is inserted instead.
            if (q.numRowsAffected() == 0)
                executa(m_db,
                        QStringLiteral("insert into NFCE_EVENTO (CHAVE, TP_EVENTO, N_SEQ, SITUACAO, PROTOCOLO, ARQUIVO, "
                                       "COD_CUPOM) values (?, ?, ?, 1, ?, ?, ?)"),
                        {chave, tpEvento, sequencia, protocolo, arquivo, codigo});
        }
    });
}

QString CupomFechadoStore::pastaCanceladas(int codCaixa)
{
    const QVariantList v = sql::leLinha(
        m_db, QStringLiteral("select NFCE_PASTA_CANCELADAS from PARAMETROS where COD_CAIXA = ?"), {codCaixa}, 1);
    const QString texto = v.at(0).toString().trimmed();
    // A blank setting falls back to the program's folder; a set value is passed through localPath.
    return texto.isEmpty() ? programPath(QStringLiteral("NFCe/Canceladas")) : localPath(texto);
}

QString CupomFechadoStore::pastaSalvar(int codCaixa)
{
    const QVariantList v =
        sql::leLinha(m_db, QStringLiteral("select NFCE_PATHSALVAR from PARAMETROS where COD_CAIXA = ?"), {codCaixa}, 1);
    const QString texto = v.at(0).toString().trimmed();
    return texto.isEmpty() ? programPath(QStringLiteral("NFCe")) : localPath(texto);
}

QList<ItemTroca> CupomFechadoStore::itensParaTroca(const QString &codigo)
{
    QList<ItemTroca> itens;
    // The left join keeps items whose product is gone from ESTOQUE, with an empty name and price
    // 0; at most 10000 items are read.
    for (const QSqlRecord &r :
         sql::leLinhas(m_db,
                       QStringLiteral("select i.COD_PRODUTO, e.NOME, e.PRECO_VENDA, i.QTDE, i.VALOR_TOTAL from CUPOM_ITEM i "
                                      "left join ESTOQUE e on e.CODIGO = i.COD_PRODUTO "
                                      "where i.COD_CUPOM = ? and coalesce(i.CANCELADO, 0) = 0 order by i.ITEM"),
                       {codigo}, 10000))
        itens << ItemTroca{r.value(0).toString(), r.value(1).toString().trimmed(), r.value(2).toDouble(),
                           r.value(3).toDouble(), r.value(4).toDouble()};
    return itens;
}

std::optional<EventoRegistrado> CupomFechadoStore::ultimoEvento(const QString &chave, const QString &tpEvento)
{
    const QVariantList v = sql::leLinha(m_db,
                                        QStringLiteral("select first 1 N_SEQ, SITUACAO, PROTOCOLO, ARQUIVO from "
                                                       "NFCE_EVENTO where CHAVE = ? and TP_EVENTO = ? order by N_SEQ desc"),
                                        {chave, tpEvento}, 4);
    // A NULL sequence in the first value means there is no event of that key and kind.
    if (v.at(0).isNull())
        return std::nullopt;
    return EventoRegistrado{v.at(0).toInt(), v.at(1).toInt(), v.at(2).toString().trimmed(), v.at(3).toString()};
}

int CupomFechadoStore::proximaSequencia(const QString &chave, const QString &tpEvento)
{
    const QVariantList v =
        sql::leLinha(m_db,
                     QStringLiteral("select max(N_SEQ) from NFCE_EVENTO where CHAVE = ? and TP_EVENTO = ? and SITUACAO = 1"),
                     {chave, tpEvento}, 1);
    // Only registered rows count, so a pending (SITUACAO 0) sequence is reused. For example,
    // registered 1 and 2 with 3 pending gives 3, and no registered row gives 1.
    return v.at(0).isNull() ? 1 : v.at(0).toInt() + 1;
}

void CupomFechadoStore::registraEnvio(const QString &chave, const QString &tpEvento, int sequencia,
                                      const QString &codCupom, const QDateTime &agora)
{
    db::inTransaction(m_db, [&] {
        // A pending row of the same sequence is replaced, so resending after a lost answer still
        // leaves a single pending row.
        executa(m_db, QStringLiteral("delete from NFCE_EVENTO where CHAVE = ? and TP_EVENTO = ? and N_SEQ = ? and SITUACAO = 0"),
                {chave, tpEvento, sequencia});
        executa(m_db,
                QStringLiteral("insert into NFCE_EVENTO (CHAVE, TP_EVENTO, N_SEQ, SITUACAO, COD_CUPOM, ENVIADO_EM) "
                               "values (?, ?, ?, 0, ?, ?)"),
                {chave, tpEvento, sequencia, codCupom, agora});
    });
}

void CupomFechadoStore::descartaEnvio(const QString &chave, const QString &tpEvento, int sequencia)
{
    db::inTransaction(m_db, [&] {
        // Only the pending row goes; a registered row with that sequence stays.
        executa(m_db, QStringLiteral("delete from NFCE_EVENTO where CHAVE = ? and TP_EVENTO = ? and N_SEQ = ? and SITUACAO = 0"),
                {chave, tpEvento, sequencia});
    });
}

void CupomFechadoStore::gravaCupomImportado(const VendaFechamento &v)
{
    // The coupon key comes from the sale, and the same key is bound as CODIGO in both the check
    // and the insert.
    const QString chave = v.chaveCupom();
    db::inTransaction(m_db, [&] {
        QSqlQuery existe = executa(m_db, QStringLiteral("select count(*) from CUPOM where CODIGO = ?"), {chave});
        // count(*) returns one row, and next() positions the query on it before value(0) is read.
        existe.next();
        // The procedure runs only for a key not yet in CUPOM, so importing the same document twice
        // keeps the first row as stored.
        if (existe.value(0).toInt() == 0)
            executa(m_db,
                    QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                   "?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {chave, v.numeroCupom, v.numeroCCF, v.serieCaixa, v.dataMovimento, v.horaCupom, v.qtdeItens(),
                     v.totalCupom, v.descontoCupom(), v.acrescimoFechamento, v.totalCupom, v.totalCupom, 0,
                     inteiroOuNulo(v.cliente.codigo), 0, v.documentoConsumidor, v.nomeConsumidor.left(40),
                     v.codOperador, v.codCaixa, v.nfceSerie, QStringLiteral("01"), 0, v.codOperador, nuloInt, nuloInt,
                     v.numeroPedidoModulo});
        // The temporary coupon goes with it: the imported sale is no longer open.
        executa(m_db, QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_DELETE"), {});
        // The temporary payments with COD_CUPOM 'temp' are removed whether or not the coupon row
        // was inserted.
        executa(m_db, QStringLiteral("delete from CUPOM_FORMA where COD_CUPOM = 'temp'"), {});
    });
}

} // namespace corvane::sale
