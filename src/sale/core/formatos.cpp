#include "sale/core/formatos.h"

#include <QRegularExpression>

#include <cmath>

#include "app/funcoes.h"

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
        return QStringLiteral("01S") + app::SoNumeros(app::TributacaoECF(cst, 0, aliquota));
    return app::CodigoAliquotaECF(aliquota);
}

std::optional<double> valorDigitado(const QString &texto)
{
    QString t = texto;
    t.remove(QStringLiteral("R$"));
    t = t.trimmed();
    if (t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (t.count(QLatin1Char('.')) > 1) {
        t.remove(QLatin1Char('.')); // "1.234.567": dots that only group thousands
    }
    // Only digits, one point and a sign: no exponents, no "nan" or "inf".
    static const QRegularExpression numero(QStringLiteral("^-?[0-9]*\\.?[0-9]*$"));
    if (t.isEmpty() || !numero.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double valor = t.toDouble(&ok);
    if (!ok || !std::isfinite(valor))
        return std::nullopt;
    return valor;
}

bool valoresDoItemValidos(double qtde, double unitario, double total)
{
    const auto dentro = [](double v, double maximo) { return std::isfinite(v) && v > 0 && v <= maximo; };
    return dentro(qtde, QuantidadeMaxima) && dentro(unitario, UnitarioMaximo) && dentro(total, TotalItemMaximo);
}

} // namespace corvane::sale
