#include "core/money.h"

#include <QLocale>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace corvane::core {

namespace {

constexpr double Tolerancia = 0.00001;

double potencia10(int casas)
{
    double escala = 1;
    for (int i = 0; i < casas; ++i)
        escala *= 10;
    return escala;
}

} // namespace

int casasDecimais(int confereCasaDecimal)
{
    return confereCasaDecimal != 0 ? 3 : 2;
}

double arredondaABNT(double valor, int casas)
{
    if (!std::isfinite(valor))
        return valor;
    casas = qBound(0, casas, 6);
    const double escala = potencia10(casas);
    const double magnitude = std::fabs(valor);
    if (magnitude * escala >= 9e17)
        return valor; // beyond any amount; its units would not fit a 64-bit count

    // The shortest decimal digits that read back as this double: they are the amount as the
    // program computed and showed it, free of the binary expansion's tail. The value is
    // d0.d1d2... x 10^expoente.
    char curto[32];
    const auto escrito = std::to_chars(curto, curto + sizeof curto, magnitude, std::chars_format::scientific);
    char digitos[24];
    int n = 0;
    const char *p = curto;
    for (; p < escrito.ptr && *p != 'e'; ++p)
        if (*p != '.' && n < int(sizeof digitos))
            digitos[n++] = *p;
    int expoente = 0;
    bool expoenteNegativo = false;
    if (p < escrito.ptr) {
        ++p;
        if (*p == '-' || *p == '+')
            expoenteNegativo = *p++ == '-';
        for (; p < escrito.ptr; ++p)
            expoente = expoente * 10 + (*p - '0');
    }
    if (expoenteNegativo)
        expoente = -expoente;

    // Units kept: the integer part and the first `casas` decimals, as a whole number (the
    // digits past the last are zeros).
    const int mantidos = expoente + 1 + casas;
    qint64 unidades = 0;
    for (int i = 0; i < mantidos; ++i)
        unidades = unidades * 10 + (i < n ? digitos[i] - '0' : 0);
    // The dropped part, as a fraction of one kept unit: "0." followed by the dropped digits
    // (behind the zeros that stand before the first of them), read as the nearest double.
    double resto = 0.0;
    if (n > mantidos) {
        char fracao[2 + 340 + sizeof digitos];
        char *f = fracao;
        *f++ = '0';
        *f++ = '.';
        for (int z = mantidos; z < 0; ++z)
            *f++ = '0';
        for (int i = qMax(mantidos, 0); i < n; ++i)
            *f++ = digitos[i];
        std::from_chars(fracao, f, resto);
    }

    const double tolerancia = Tolerancia * escala;
    if (resto > 0.5 + tolerancia) {
        unidades += 1;
    } else if (resto >= 0.5 - tolerancia) {
        if (unidades % 2 != 0) // one half: to the even neighbour
            unidades += 1;
    }
    // A whole number divided by a power of ten: the double nearest to the decimal result.
    const double resultado = double(unidades) / escala;
    return valor < 0 ? -resultado : resultado;
}

QString formataValor(double valor, int casas, bool milhar)
{
    casas = qBound(0, casas, 6);
    const double arredondado = arredondaABNT(valor, casas);
    if (!std::isfinite(arredondado))
        return QStringLiteral("0") + (casas > 0 ? QLatin1Char(',') + QString(casas, QLatin1Char('0')) : QString());
    const qint64 escala = qint64(potencia10(casas));
    // The rounded value is the double nearest to a decimal with `casas` places: scaling it
    // back lands within far less than a unit of that whole number.
    const qint64 unidades = qint64(std::llround(std::fabs(arredondado) * double(escala)));
    // Written from the right into one buffer: the decimals, the comma, the integer part with its
    // thousands dots, the sign; then one text of it.
    char buffer[48];
    char *const fim = buffer + sizeof buffer;
    char *p = fim;
    qint64 fracao = unidades % escala;
    for (int i = 0; i < casas; ++i) {
        *--p = char('0' + fracao % 10);
        fracao /= 10;
    }
    if (casas > 0)
        *--p = ',';
    qint64 inteira = unidades / escala;
    for (int digitos = 0; digitos == 0 || inteira > 0; ++digitos) {
        if (milhar && digitos > 0 && digitos % 3 == 0)
            *--p = '.';
        *--p = char('0' + inteira % 10);
        inteira /= 10;
    }
    if (arredondado < 0 && unidades != 0)
        *--p = '-';
    return QString::fromLatin1(p, fim - p);
}

bool temTerceiraCasa(double valor)
{
    if (!std::isfinite(valor))
        return false;
    const double milesimos = std::fabs(arredondaABNT(valor, 3)) * 1000.0;
    return qint64(std::llround(milesimos)) % 10 != 0;
}

int casasDoValor(double valor, int casas)
{
    return casas < 3 && temTerceiraCasa(valor) ? 3 : casas;
}

int casasNota(CampoNota campo)
{
    switch (campo) {
    case CampoNota::Valor:
        return 2;
    case CampoNota::Quantidade:
    case CampoNota::Percentual:
        return 4;
    case CampoNota::Unitario:
        return CasasUnitario;
    }
    return 2;
}

double emCentavos(double valor)
{
    return arredondaABNT(valor, casasNota(CampoNota::Valor));
}

double unitarioNota(Decimal4 valor, Decimal4 quantidade, double preco)
{
    const Decimal4 unitario = ValorNota(preco, CampoNota::Unitario);
    if (quantidade.raw() <= 0 || valor.raw() < 0)
        return unitario.toDouble();
    // Quantity x price against the value in ten-thousandths of ten-thousandths (exact in 128
    // bits): half a cent is 50 x 10^4 of them.
    using Grande = __int128;
    const Grande q = quantidade.raw();
    const Grande produto = q * unitario.raw(), alvo = Grande(valor.raw()) * Decimal4::Scale;
    if ((produto > alvo ? produto - alvo : alvo - produto) <= Grande(50) * Decimal4::Scale)
        return unitario.toDouble();
    // The price charged per unit: value / quantity to ten decimals, halves up.
    const Grande escala = Grande(10000000000LL);
    const Grande numerador = Grande(valor.raw()) * escala;
    Grande u = numerador / q;
    if ((numerador % q) * 2 >= q)
        ++u;
    return double(u) / double(escala);
}

std::optional<Decimal4> valorNota(double valor, CampoNota campo)
{
    if (!std::isfinite(valor))
        return std::nullopt;
    return Decimal4::fromDouble(arredondaABNT(valor, casasNota(campo)));
}

Decimal4 ValorNota(double valor, CampoNota campo)
{
    const auto d = valorNota(valor, campo);
    if (!d)
        throw std::runtime_error("Valor inválido para a nota");
    return *d;
}

qint64 Centavos(Decimal4 valor)
{
    return valor.rounded(2).raw() / 100;
}

Decimal4 DeCentavos(qint64 centavos)
{
    return Decimal4::fromRaw(centavos * 100);
}

std::optional<double> leValorDigitado(const QString &texto, const FormatoDigitado &formato)
{
    QString t = texto.trimmed();
    if (t.startsWith(QLatin1String("R$")))
        t = t.mid(2).trimmed();
    if (t.endsWith(QLatin1Char('%')))
        t = t.chopped(1).trimmed();
    static const QRegularExpression virgula(QStringLiteral("^-?(\\d{1,3}(\\.\\d{3})+|\\d+)(,\\d+)?$"));
    static const QRegularExpression ponto(QStringLiteral("^-?\\d+\\.(\\d+)$"));
    const QRegularExpressionMatch comPonto = ponto.match(t);
    if (comPonto.hasMatch() && comPonto.capturedLength(1) <= qMax(1, formato.casasPonto)) {
        // A keypad's decimal point.
    } else if (virgula.match(t).hasMatch()) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    } else {
        return std::nullopt;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > formato.maximo)
        return std::nullopt;
    return v;
}

} // namespace corvane::core
