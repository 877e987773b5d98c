/*
 * Text and number helpers for the sale screen. preenche pads grid text, CodigoTotalizador picks an
 * item's totalizer code from its CST or its rate, and the remaining functions check typed
 * quantities and item values against the header's limits. None of the functions keeps state; only
 * the compiled quantity pattern is built once and reused.
 */
#include "sale/core/formatos.h"

#include <QRegularExpression>

#include <cmath>

#include "core/texto.h"
#include "devices/fiscal/tributacaoecf.h"

namespace corvane::sale {

QString preenche(const QString &texto, int largura, bool esquerda)
{
    // Text at or over the width is cut on the right whatever the side, so "ABCDEF" in 4 gives
    // "ABCD".
    if (texto.size() >= largura)
        return texto.left(largura);
    // With esquerda the blanks go before the text, so "12" in 5 gives "   12".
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
    // NaN and infinities fail isfinite and zero or negatives fail v > 0, so a total of 0 is
    // refused.
    const auto dentro = [](double v, double maximo) { return std::isfinite(v) && v > 0 && v <= maximo; };
    return dentro(qtde, QuantidadeMaxima) && dentro(unitario, UnitarioMaximo) && dentro(total, TotalItemMaximo);
}

std::optional<double> leQuantidadeDigitada(const QString &texto)
{
    // Up to twelve integer digits are read (exactly), so that a long number is refused as too
    // large, not as no number; the decimals are rounded to the quantity's three by the sale.
    static const QRegularExpression quantidade(QStringLiteral("^[0-9]{1,12}([,.][0-9]{1,17})?$"));
    if (!quantidade.match(texto).hasMatch())
        return std::nullopt;
    return QString(texto).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

bool quantidadeForaDoUsual(double qtde, double estoque)
{
    // A stock of 5 asks above 50; a stock of zero or below leaves only the QuantidadeUsual limit.
    return qtde > QuantidadeUsual || (estoque > 0 && qtde > VezesOEstoque * estoque);
}

} // namespace corvane::sale
