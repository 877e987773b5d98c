#include "sale/core/formatos.h"

#include <cmath>

#include "core/texto.h"
#include "devices/fiscal/tributacaoecf.h"

namespace corvane::sale {

QString preenche(const QString &texto, int largura, bool esquerda)
{
    if (texto.size() >= largura)
        return texto.left(largura);
    return esquerda ? texto.rightJustified(largura, QLatin1Char(' ')) : texto.leftJustified(largura, QLatin1Char(' '));
}

QString CodigoTotalizador(const QString &cst, double aliquota)
{
    if (cst == QLatin1String("060") || cst == QLatin1String("010") || cst == QLatin1String("070"))
        return QStringLiteral("F1");
    if (cst == QLatin1String("040") || cst == QLatin1String("030"))
        return QStringLiteral("I1");
    if (cst == QLatin1String("041") || cst == QLatin1String("050") || cst == QLatin1String("051")
        || cst == QLatin1String("090"))
        return QStringLiteral("N1");
    if (cst == QLatin1String("ISS"))
        return QStringLiteral("01S") + core::SoNumeros(fiscal::TributacaoECF(cst, 0, aliquota));
    return fiscal::CodigoAliquotaECF(fiscal::tabelaAliquotasECF(), aliquota);
}

bool valoresDoItemValidos(double qtde, double unitario, double total)
{
    const auto dentro = [](double v, double maximo) { return std::isfinite(v) && v > 0 && v <= maximo; };
    return dentro(qtde, QuantidadeMaxima) && dentro(unitario, UnitarioMaximo) && dentro(total, TotalItemMaximo);
}

} // namespace corvane::sale
