/*
 * Turns an item's CST and rate into the tax code a fiscal printer expects, looks a rate up in a
 * rate table, and holds the run's shared rate table.
 */
#include "devices/fiscal/tributacaoecf.h"

#include "core/texto.h"

#include <cmath>

namespace corvane::fiscal {

QString TributacaoECF(const QString &cst, int modelo, double aliquota)
{
    QString letra;
    if (cst == QLatin1String("060") || cst == QLatin1String("010") || cst == QLatin1String("070"))
        letra = QStringLiteral("F");
    else if (cst == QLatin1String("040") || cst == QLatin1String("030"))
        letra = QStringLiteral("I");
    else if (cst == QLatin1String("041") || cst == QLatin1String("050") || cst == QLatin1String("051")
             || cst == QLatin1String("090"))
        letra = QStringLiteral("N");
    // Model 4 takes the single letter, every other model the doubled one, e.g. "FF".
    if (!letra.isEmpty())
        return modelo == 4 ? letra : letra + letra;
    // "00,00": two integer digits at least, two decimals, rounded half away from zero.
    const qint64 centesimos = qint64(std::llround(std::fabs(aliquota) * 100.0));
    // 7.5 gives 750 hundredths, so "07" + "50" = "0750"; the sign of the rate is dropped.
    return core::StrZero(QString::number(centesimos / 100), 2) + core::StrZero(QString::number(centesimos % 100), 2);
}

QString CodigoAliquotaECF(const QList<AliquotaECF> &tabela, double aliquota)
{
    for (const AliquotaECF &row : tabela) {
        // Exact double comparison; the first matching row wins.
        if (row.Aliquota == aliquota)
            return row.Codigo;
    }
    return QStringLiteral("N1");
}

QList<AliquotaECF> &tabelaAliquotasECF()
{
    // One function-local static shared by every caller for the whole run.
    static QList<AliquotaECF> tabela;
    return tabela;
}

bool RegistraGrandeTotal()
{
    return true;
}

} // namespace corvane::fiscal
