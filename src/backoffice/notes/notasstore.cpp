#include "backoffice/notes/notasstore.h"

#include "sale/store/sqlvenda.h"

#include <QSqlRecord>

namespace corvane::backoffice::notes {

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
    QString sql = QStringLiteral(
        "select v.CODIGO, v.DATA, v.NUMERO, v.NFCE_SERIE, v.NFCE_NUM, c.NOME, v.VALOR_TOTAL, v.COD_SUP_AUT, "
        "v.NFCE_CANCELADA, v.CHAVE_NFCE, v.OFFLINE, v.NFCE_PROTOCOLO, v.COD_CLIENTE, v.ERRO_CONTINGENCIA, "
        "v.CHAVE_NFCE_OFF from CUPOM v left join CLIENTE c on c.CODIGO = v.COD_CLIENTE "
        "where v.DATA between ? and ? and v.NFCE_CANCELADA like ? and coalesce(v.NFCE_NUM, 0) > 0 "
        "and coalesce(v.OFFLINE, 0) <> 2 ");
    QVariantList valores{inicio, fim,
                         situacao == Situacao::Canceladas ? QStringLiteral("S") : QStringLiteral("%")};
    if (situacao == Situacao::ContingenciaNaoEnviada || situacao == Situacao::EmitidasEmContingencia) {
        sql += QStringLiteral("and v.OFFLINE = ? ");
        valores << (situacao == Situacao::ContingenciaNaoEnviada ? 1 : 3);
    }
    sql += QStringLiteral("order by v.NUMERO desc, v.NFCE_NUM desc");
    QList<LinhaNota> linhas;
    for (const QSqlRecord &r : sale::sql::leLinhas(m_db, sql, valores, INT_MAX)) {
        LinhaNota l;
        l.codigo = r.value(0).toString();
        l.data = r.value(1).toDate();
        l.numero = r.value(2).toString();
        l.serie = r.value(3).toInt();
        l.nfceNum = r.value(4).toInt();
        l.nomeCliente = r.value(5).toString();
        l.valorTotal = r.value(6).toDouble();
        l.codSupAut = r.value(7).toInt();
        l.cancelada = r.value(8).toString() == QLatin1String("S");
        l.chave = r.value(9).toString();
        l.offline = r.value(10).toInt();
        l.protocolo = r.value(11).toString();
        l.codCliente = r.value(12).toInt();
        l.erroContingencia = r.value(13).toString();
        l.chaveOff = r.value(14).toString();
        linhas << l;
    }
    return linhas;
}

QString NotasStore::nomeSupervisor(int codigo) const
{
    return sale::sql::leLinha(m_db, QStringLiteral("select INFO1 from ADM where CODIGO = ?"), {codigo}, 1)
        .value(0)
        .toString();
}

} // namespace corvane::backoffice::notes
