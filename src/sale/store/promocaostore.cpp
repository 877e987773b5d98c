/*
 * Reads the PROMOCAO rows in force at one moment through sql::leLinhas and turns each into a
 * Promocao, reading the columns by position in the order the SELECT lists them.
 */
#include "sale/store/promocaostore.h"

#include "sale/store/sqlvenda.h"

#include <QSqlRecord>

namespace corvane::sale {

QList<Promocao> promocoesAtivas(QSqlDatabase db, const QDateTime &momento)
{
    QList<Promocao> promocoes;
    // The same moment bounds both ends of the period, so a promotion counts when DATA_INICIO ≤
    // momento ≤ DATA_FIM.
    const QList<QSqlRecord> linhas = sql::leLinhas(
        db,
        QStringLiteral("SELECT CODIGO, C_CLI_IDENT, C_MAIORQUE, TIPO_ENTRADA, ENTRADA, QT_ENTRADA, DESCONTO, "
                       "TIPO_DESC FROM PROMOCAO WHERE ATIVO = 1 AND DATA_INICIO <= ? AND DATA_FIM >= ?"),
        {momento, momento}, 10000);
    // C_CLI_IDENT is true only when it holds exactly 1; NULL or any other value reads as false.
    for (const QSqlRecord &l : linhas)
        promocoes << Promocao{l.value(0).toInt(),    l.value(1).toInt() == 1, l.value(2).toDouble(),
                              l.value(3).toInt(),    l.value(4).toInt(),      l.value(5).toDouble(),
                              l.value(6).toDouble(), l.value(7).toInt()};
    return promocoes;
}

} // namespace corvane::sale
