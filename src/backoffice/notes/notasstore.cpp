/*
 * Reads and updates the CUPOM rows behind the notes list through the sale's SQL helpers. Every row
 * read selects ColunasLinha, and deRegistro reads the result by column position, so the two must
 * change together. Updates go through executa, which runs all of its statements inside one
 * transaction. legendaDe works on a row alone and needs no database.
 */
#include "backoffice/notes/notasstore.h"

#include "platform/database/firebird.h"
#include "sale/store/sqlvenda.h"

#include <QSqlRecord>

namespace corvane::backoffice::notes {

namespace {
// The columns of a listed row, in the order deRegistro reads them.
const QString ColunasLinha = QStringLiteral(
    "select v.CODIGO, v.DATA, v.NUMERO, v.NFCE_SERIE, v.NFCE_NUM, c.NOME, v.VALOR_TOTAL, v.COD_SUP_AUT, "
    "v.NFCE_CANCELADA, v.CHAVE_NFCE, v.OFFLINE, v.NFCE_PROTOCOLO, v.COD_CLIENTE, v.ERRO_CONTINGENCIA, "
    "v.CHAVE_NFCE_OFF from CUPOM v left join CLIENTE c on c.CODIGO = v.COD_CLIENTE ");
} // namespace

// For example, a cancelled row with offline 3 ends as Contingencia, and a cancelled row with
// offline 1 ends as NaoEnviada. A row that is not cancelled, has offline 0 and has a protocol ends
// as Autorizada.
Legenda legendaDe(const LinhaNota &l)
{
    Legenda legenda = Legenda::Nenhuma;
    if (l.cancelada)
        legenda = Legenda::Cancelada;
    if (!l.cancelada && l.offline != 1 && !l.protocolo.trimmed().isEmpty())
        legenda = Legenda::Autorizada;
    if (l.offline == 1)
        legenda = Legenda::NaoEnviada;
    if (l.offline == 3)
        legenda = Legenda::Contingencia;
    return legenda;
}

QList<LinhaNota> NotasStore::lista(const QDate &inicio, const QDate &fim, Situacao situacao) const
{
    // The cancelled filter uses like: "S" for Canceladas and "%" for every other situation. Rows
    // without an NFC-e number and rows with offline 2 are always left out.
    QString sql = ColunasLinha + QStringLiteral(
        "where v.DATA between ? and ? and v.NFCE_CANCELADA like ? and coalesce(v.NFCE_NUM, 0) > 0 "
        "and coalesce(v.OFFLINE, 0) <> 2 ");
    QVariantList valores{inicio, fim,
                         situacao == Situacao::Canceladas ? QStringLiteral("S") : QStringLiteral("%")};
    // For example, EmitidasEmContingencia adds OFFLINE = 3 and ContingenciaNaoEnviada adds OFFLINE
    // = 1. Todas and Canceladas add no offline filter.
    if (situacao == Situacao::ContingenciaNaoEnviada || situacao == Situacao::EmitidasEmContingencia) {
        sql += QStringLiteral("and v.OFFLINE = ? ");
        valores << (situacao == Situacao::ContingenciaNaoEnviada ? 1 : 3);
    }
    sql += QStringLiteral("order by v.NUMERO desc, v.NFCE_NUM desc");
    QList<LinhaNota> linhas;
    // A limit of INT_MAX means the period is not capped.
    for (const QSqlRecord &r : sale::sql::leLinhas(m_db, sql, valores, INT_MAX))
        linhas << deRegistro(r);
    return linhas;
}

// Reads each value by its position in ColunasLinha, not by column name.
LinhaNota NotasStore::deRegistro(const QSqlRecord &r)
{
    LinhaNota l;
    l.codigo = r.value(0).toString();
    l.data = r.value(1).toDate();
    l.numero = r.value(2).toString();
    l.serie = r.value(3).toInt();
    l.nfceNum = r.value(4).toInt();
    l.nomeCliente = r.value(5).toString();
    l.valorTotal = r.value(6).toDouble();
    l.codSupAut = r.value(7).toInt();
    // Only an exact "S" counts as cancelled.
    l.cancelada = r.value(8).toString() == QLatin1String("S");
    l.chave = r.value(9).toString();
    l.offline = r.value(10).toInt();
    l.protocolo = r.value(11).toString();
    l.codCliente = r.value(12).toInt();
    l.erroContingencia = r.value(13).toString();
    l.chaveOff = r.value(14).toString();
    return l;
}

QString NotasStore::nomeSupervisor(int codigo) const
{
    // With no matching ADM row, value(0) of an empty list gives the documented empty name.
    return sale::sql::leLinha(m_db, QStringLiteral("select INFO1 from ADM where CODIGO = ?"), {codigo}, 1)
        .value(0)
        .toString();
}

int NotasStore::codigoSupervisor(const QString &senha) const
{
    return sale::sql::leLinha(m_db, QStringLiteral("select CODIGO from ADM where INFO2 = ?"), {senha}, 1)
        .value(0)
        .toInt();
}

std::optional<LinhaNota> NotasStore::linha(const QString &codigo) const
{
    const QList<QSqlRecord> r =
        sale::sql::leLinhas(m_db, ColunasLinha + QStringLiteral("where v.CODIGO = ?"), {codigo}, 1);
    if (r.isEmpty())
        return std::nullopt;
    return deRegistro(r.first());
}

NotasStore::Pastas NotasStore::pastas(int codCaixa) const
{
    const QVariantList v = sale::sql::leLinha(
        m_db,
        QStringLiteral("select NFCE_PATHSALVAR, NFCE_PASTA_VALIDADAS, NFCE_PASTA_TRANSMITIDAS, NFCE_PASTA_CANCELADAS, "
                       "NFCE_PASTA_PDF, NFCE_GERAR_PDF from PARAMETROS where COD_CAIXA = ?"),
        {codCaixa}, 6);
    Pastas p;
    // Folder paths are trimmed of surrounding spaces.
    p.salvar = v.at(0).toString().trimmed();
    p.validadas = v.at(1).toString().trimmed();
    p.transmitidas = v.at(2).toString().trimmed();
    p.canceladas = v.at(3).toString().trimmed();
    p.pdf = v.at(4).toString().trimmed();
    // A NULL NFCE_GERAR_PDF means no PDF; only a stored 0 turns it on.
    p.gerarPdf = !v.at(5).isNull() && v.at(5).toInt() == 0;
    return p;
}

void NotasStore::executa(const QList<std::pair<QString, QVariantList>> &comandos) const
{
    // The commit is reached only when every statement has run. Each query is finished before the
    // next one starts.
    db::Transaction t(m_db);
    t.requireActive();
    for (const auto &[sql, valores] : comandos)
        sale::sql::executa(m_db, sql, valores).finish();
    t.commit();
}

void NotasStore::cancela(const QString &codigo, int codSupervisor) const
{
    // Two statements run in one transaction: the coupon is marked cancelled, its CANC_EX and
    // WEB_EX are reset to 0, and all of its items are marked cancelled.
    executa({{QStringLiteral("update CUPOM set CANC_EX = 0, WEB_EX = 0, CANCELADO = 1, COD_SUP_AUT = ?, "
                             "NFCE_CANCELADA = 'S' where CODIGO = ?"),
              {codSupervisor, codigo}},
             {QStringLiteral("update CUPOM_ITEM set CANCELADO = 1 where COD_CUPOM = ?"), {codigo}}});
}

void NotasStore::marcaCancelada(const QString &codigo) const
{
    // Unlike cancela, this leaves the items, the supervisor code and the CANC_EX and WEB_EX flags
    // untouched.
    executa({{QStringLiteral("update CUPOM set CANCELADO = 1, NFCE_CANCELADA = 'S' where CODIGO = ?"), {codigo}}});
}

void NotasStore::marcaAutorizada(const QString &codigo, int offline, const QString &protocolo) const
{
    // Writes the offline flag and the protocol exactly as the caller chose them.
    executa({{QStringLiteral("update CUPOM set OFFLINE = ?, NFCE_PROTOCOLO = ? where CODIGO = ?"),
              {offline, protocolo, codigo}}});
}

} // namespace corvane::backoffice::notes
