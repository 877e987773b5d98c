/*
 * Turns doubles into the sale screen's number text (decimal comma, optional thousands dots), pads
 * screen text, rounds to a number of decimals with halves going to the even neighbour, tests for a
 * third decimal and maps a CST and rate to a totalizer code. Each number routine builds its power
 * of ten in a loop and works on the scaled integer or floored value, so the result does not depend
 * on how the double would print.
 */
#include "sale/formatos.h"

#include "app/funcoes.h"

#include <cmath>

namespace corvane::sale {

QString formataNumero(double valor, int casas, bool milhar)
{
    double escala = 1;
    for (int i = 0; i < casas; ++i)
        escala *= 10;
    // The small bias keeps values such as 1.005 (stored as 1.00499...) rounding as written.
    const qint64 unidades = qint64(std::llround(std::fabs(valor) * escala + 1e-7));
    // The sign is decided from the rounded units, so -0.004 at two decimals prints "0,00", never
    // "-0,00".
    const bool negativo = valor < 0 && unidades != 0;
    const qint64 inteiro = casas > 0 ? unidades / qint64(escala) : unidades;
    QString parteInteira = QString::number(inteiro);
    if (milhar) {
        // Dots go in from the right in steps of three: "1234567" gets one at index 4, then at
        // index 1, giving "1.234.567".
        for (int i = parteInteira.size() - 3; i > 0; i -= 3)
            parteInteira.insert(i, QLatin1Char('.'));
    }
    QString texto = parteInteira;
    if (casas > 0) {
        const qint64 fracao = unidades % qint64(escala);
        // rightJustified restores the fraction's leading zeros: 5 units at two decimals becomes
        // "05", so 1.05 prints "1,05".
        texto += QLatin1Char(',') + QString::number(fracao).rightJustified(casas, QLatin1Char('0'));
    }
    return negativo ? QLatin1Char('-') + texto : texto;
}

QString preenche(const QString &texto, int largura, bool esquerda)
{
    // Text longer than the width is cut, not padded.
    if (texto.size() >= largura)
        return texto.left(largura);
    return esquerda ? texto.rightJustified(largura, QLatin1Char(' ')) : texto.leftJustified(largura, QLatin1Char(' '));
}

double arredondaABNT(double valor, int casas)
{
    constexpr double tolerancia = 0.00001;
    double escala = 1;
    for (int i = 0; i < casas; ++i)
        escala *= 10;
    const double sinal = valor < 0 ? -1 : 1;
    const double v = std::fabs(valor) * escala;
    double base = std::floor(v);
    const double resto = v - base;
    // The tolerance is multiplied by the scale, so at two decimals a remainder from 0.499 to 0.501
    // counts as one half. For example, 2.345 gives 234 (even, kept) and 2.34, while 2.355 gives
    // 235 (odd, raised) and 2.36.
    if (resto > 0.5 + tolerancia * escala) {
        base += 1;
    } else if (resto >= 0.5 - tolerancia * escala) {
        // One half: to the even neighbour.
        if (std::fmod(base, 2.0) != 0)
            base += 1;
    }
    // The magnitude is rounded and then the sign is restored, so -2.355 rounds to -2.36 exactly as
    // 2.355 rounds to 2.36.
    return sinal * base / escala;
}

bool temTerceiraCasa(double valor)
{
    // Rounding to thousandths first means a 1.23 stored as 1.22999… still gives 1230, whose last
    // digit is 0.
    const qint64 milesimos = qint64(std::llround(std::fabs(valor) * 1000.0));
    return milesimos % 10 != 0;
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

} // namespace corvane::sale
