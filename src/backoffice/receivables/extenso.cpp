/*
 * Spells an amount of money in Portuguese words. ValorExtenso rounds and range-checks the amount,
 * then splits it into a thousands group, a units group and a cents group of three digit characters
 * each. ExtensoCentena names each group, and ValorExtenso joins them with "Mil", "Real"/"Reais"
 * and "Centavo"/"Centavos".
 */
#include "backoffice/receivables/extenso.h"

#include "core/money.h"

#include <cmath>

namespace corvane::backoffice::receivables {

namespace {

const char *const Unidades[] = {"", "Um", "Dois", "Tres", "Quatro", "Cinco", "Seis", "Sete", "Oito", "Nove"};
// Used only when the tens digit is 1 and the units digit is not 0; a plain "Dez" comes from
// Dezenas.
const char *const DezADezenove[] = {"",       "Onze",      "Doze",      "Treze",  "Quatorze",
                                    "Quinze", "Dezesseis", "Dezessete", "Dezoito", "Dezenove"};
const char *const Dezenas[] = {"",          "Dez",      "Vinte",   "Trinta",  "Quarenta",
                               "Cinquenta", "Sessenta", "Setenta", "Oitenta", "Noventa"};
const char *const Centenas[] = {"",           "Cento",      "Duzentos",  "Trezentos", "Quatrocentos",
                                "Quinhentos", "Seiscentos", "Setecentos", "Oitocentos", "Novecentos"};

int digito(QChar c)
{
    // A character that is not a digit counts as 0, so "1a5" reads as "105".
    return c.isDigit() ? c.digitValue() : 0;
}

} // namespace

QString mensagemValorForaDoIntervalo()
{
    return QStringLiteral("O valor está fora do intervalo permitido."
                          "O número deve ser maior ou igual a zero e menor que 999.999,99."
                          " Se não for corrigido o número não será escrito por extenso.");
}

QString ExtensoCentena(const QString &digitos)
{
    // Short input is padded with leading zeros and long input keeps its last three characters: "7"
    // reads as "007" ("Sete"), "1234" as "234".
    const QString d = digitos.rightJustified(3, QLatin1Char('0')).right(3);
    const int h = digito(d[0]), t = digito(d[1]), u = digito(d[2]);
    QString dezena, unidade, centena;
    if (t == 1 && u != 0) {
        unidade = QString::fromLatin1(DezADezenove[u]);
    } else {
        if (t != 0)
            dezena = QString::fromLatin1(Dezenas[t]);
        if (u != 0)
            unidade = QString::fromLatin1(Unidades[u]);
    }
    if (h == 1 && dezena.isEmpty() && unidade.isEmpty())
        centena = QStringLiteral("Cem");
    else if (h != 0)
        centena = QString::fromLatin1(Centenas[h]);

    QString r = centena;
    if (!centena.isEmpty() && (!dezena.isEmpty() || !unidade.isEmpty()))
        r += QStringLiteral(" e ");
    r += dezena;
    if (!dezena.isEmpty() && !unidade.isEmpty())
        r += QStringLiteral(" e ");
    r += unidade;
    return r;
}

QString ValorExtenso(double valor, QString *erro)
{
    if (erro)
        erro->clear();
    const double x = core::arredondaABNT(valor, 2);
    // NaN needs its own test, because every comparison with it is false and it would pass both
    // bounds.
    if (std::isnan(x) || x > 999999.99 || x < 0) {
        if (erro)
            *erro = mensagemValorForaDoIntervalo();
        return QString();
    }
    // Whole cents are taken from the already rounded value, so 0.29 (just below 29 cents in
    // binary) still gives 29.
    const qint64 emCentavos = std::llround(x * 100.0);
    if (emCentavos == 0)
        return QString();
    // 2005.00 gives inteiro "002005", grupoMil "002" and grupoCem "005".
    const QString inteiro = QString::number(emCentavos / 100).rightJustified(6, QLatin1Char('0'));
    const QString centavos = QString::number(emCentavos % 100).rightJustified(2, QLatin1Char('0'));
    const QString grupoMil = inteiro.left(3), grupoCem = inteiro.mid(3, 3);
    const QString M = ExtensoCentena(grupoMil);
    const QString C = ExtensoCentena(grupoCem);
    const QString K = ExtensoCentena(QStringLiteral("0") + centavos);

    QString r = M;
    if (!M.isEmpty())
        r += grupoCem == QLatin1String("000") ? QStringLiteral(" Mil Reais") : QStringLiteral(" Mil, ");
    // After the thousands, "e" joins a group below one hundred or a round hundred, as the
    // language reads it ("Dois Mil, e Cinco Reais"; "Dois Mil, Trezentos e Dez Reais").
    const int cem = grupoCem.toInt();
    // For 2005.00, M is "Dois", C is "Cinco" and cem is 5, giving "Dois Mil, e Cinco Reais.". For
    // 3000.00, C is empty, so there is no "e" and the result is "Tres Mil Reais.".
    if (!M.isEmpty() && !C.isEmpty() && (cem < 100 || cem % 100 == 0))
        r += QStringLiteral("e ");
    r += C;
    if (M.isEmpty() && grupoCem == QLatin1String("001"))
        r += QStringLiteral(" Real");
    else if (grupoCem != QLatin1String("000"))
        r += QStringLiteral(" Reais");

    if (K.isEmpty())
        return r + QStringLiteral(".");
    // With no reais, the cents stand alone: 0.50 gives "Cinquenta Centavos.", while 12.30 gives
    // "Doze Reais, e Trinta Centavos.".
    r = (M.isEmpty() && C.isEmpty()) ? K : r + QStringLiteral(", e ") + K;
    return r + (centavos == QLatin1String("01") ? QStringLiteral(" Centavo.") : QStringLiteral(" Centavos."));
}

} // namespace corvane::backoffice::receivables
