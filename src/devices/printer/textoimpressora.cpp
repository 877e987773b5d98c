/*
 * Maps accented letters through one lookup table, either to the printer's code-page value or to a
 * plain letter, and pads and cuts text to a width. ConverteTextoImpressora and RemoveAcentos share
 * trocaDe and differ only in the column they copy. AlinhaTexto converts first and then fills, so
 * widths count converted characters, one per letter. textoParaBytes is the last step, narrowing
 * each character to a single byte.
 */
#include "devices/printer/textoimpressora.h"

namespace corvane::devices {

namespace {

struct Troca
{
    // The character looked up; trocaDe compares it with the whole UTF-16 unit.
    char16_t letra;
    char16_t impressora; // byte of the printer's code page, or a plain letter
    // The replacement RemoveAcentos uses, a plain ASCII letter in every row.
    char16_t ascii;
};

// The 50 letters the receipt texts may hold, with the printer's byte and the plain letter.
constexpr Troca trocas[] = {
    {u'ª', 0xA6, u'a'}, {u'º', 0xA7, u'o'},
    {u'À', u'A', u'A'}, {u'Á', u'A', u'A'}, {u'Â', 0x8F, u'A'}, {u'Ã', u'A', u'A'}, {u'Ä', u'A', u'A'},
    {u'Ç', 0x80, u'C'},
    {u'È', u'E', u'E'}, {u'É', 0x90, u'E'}, {u'Ê', u'E', u'E'}, {u'Ë', u'E', u'E'},
    {u'Ì', u'I', u'I'}, {u'Í', u'I', u'I'}, {u'Î', u'I', u'I'}, {u'Ï', u'I', u'I'},
    {u'Ñ', 0xA5, u'N'},
    {u'Ò', u'O', u'O'}, {u'Ó', u'O', u'O'}, {u'Ô', u'O', u'O'}, {u'Õ', u'O', u'O'}, {u'Ö', u'O', u'O'},
    {u'Ù', u'U', u'U'}, {u'Ú', u'U', u'U'}, {u'Û', u'U', u'U'}, {u'Ü', 0x9A, u'U'},
    {u'à', 0x85, u'a'}, {u'á', 0xA0, u'a'}, {u'â', 0x83, u'a'}, {u'ã', 0x86, u'a'}, {u'ä', 0x84, u'a'},
    {u'ç', 0x87, u'c'},
    {u'è', u'e', u'e'}, {u'é', 0x82, u'e'}, {u'ê', 0x88, u'e'}, {u'ë', 0x89, u'e'},
    {u'ì', u'i', u'i'}, {u'í', 0xA1, u'i'}, {u'î', u'i', u'i'}, {u'ï', 0x8B, u'i'},
    {u'ñ', 0xA4, u'n'},
    {u'ò', 0x95, u'o'}, {u'ó', 0xA2, u'o'}, {u'ô', 0x93, u'o'}, {u'õ', u'o', u'o'}, {u'ö', 0x94, u'o'},
    {u'ù', u'u', u'u'}, {u'ú', 0xA3, u'u'}, {u'û', u'u', u'u'}, {u'ü', 0x81, u'u'},
};

const Troca *trocaDe(QChar c)
{
    if (c.unicode() < u'ª') // below the first letter of the table: most of every text
        return nullptr;
    // Linear scan in table order; the letters are distinct, so the first match is the only one,
    // e.g. 'ç' stops at its row and folds to 'c'.
    for (const Troca &t : trocas) {
        if (t.letra == c.unicode())
            return &t;
    }
    // Any character at or above ª that is not in the table, such as ß or €, comes back as no match
    // and is left unchanged by the callers.
    return nullptr;
}

} // namespace

QString ConverteTextoImpressora(const QString &texto)
{
    QString result = texto;
    // Edits the copy in place; the length never changes because each replacement is a single
    // UTF-16 unit.
    for (QChar &c : result) {
        if (const Troca *t = trocaDe(c))
            c = QChar(t->impressora);
    }
    return result;
}

QByteArray textoParaBytes(const QString &textoImpressora)
{
    QByteArray bytes;
    bytes.reserve(textoImpressora.size());
    // Every converted value fits in one byte; any other character above U+00FF, e.g. €, becomes
    // '?'.
    for (const QChar c : textoImpressora)
        bytes.append(c.unicode() <= 0xFF ? char(c.unicode()) : '?');
    return bytes;
}

QString AlinhaTexto(const QString &texto, int largura, const QString &preenchimento, int modo)
{
    QString result = ConverteTextoImpressora(texto);
    // An empty fill could never make the text longer.
    const bool podePreencher = !preenchimento.isEmpty();
    // Taken only for the three known modes; it builds the fill in one allocation instead of the
    // loops below and gives the same result.
    if (preenchimento.size() == 1 && modo >= 0 && modo <= 2) {
        // One character of fill (the usual blank): the same text in one step.
        const QChar f = preenchimento.front();
        // Centring uses an even target: largura 9 gives alvo 8.
        const qsizetype alvo = modo == 2 && largura % 2 != 0 ? largura - 1 : largura;
        const qsizetype falta = alvo - result.size();
        if (falta > 0) {
            if (modo == 0)
                result.append(QString(falta, f));
            else if (modo == 1)
                result.prepend(QString(falta, f));
            else {
                // Half the shortfall, rounded up, goes on each side, one too many when falta is
                // odd; left(alvo) then cuts it from the right. Example: "abc" with largura 8 gives
                // falta 5 and lado 3, so "   abc   " becomes "   abc  ".
                const QString lado((falta + 1) / 2, f);
                result = lado + result + lado;
            }
        }
        // Also cuts text already longer than alvo, keeping its start; a negative width returns an
        // empty string.
        return result.left(qMax<qsizetype>(alvo, 0));
    }
    switch (modo) {
    case 0:
        // Each pass adds the whole fill, so a fill of several characters can overshoot; left()
        // trims the excess.
        while (podePreencher && result.size() < largura)
            result += preenchimento;
        return result.left(qMax(largura, 0));
    case 1:
        while (podePreencher && result.size() < largura)
            result.prepend(preenchimento);
        return result.left(qMax(largura, 0));
    case 2: {
        const int c = largura % 2 == 0 ? largura : largura - 1;
        while (podePreencher && result.size() < c)
            result = preenchimento + result + preenchimento;
        return result.left(qMax(c, 0));
    }
    default:
        // An unknown mode returns the converted text with no fill or cut.
        return result;
    }
}

QString RemoveAcentos(const QString &texto)
{
    QString result = texto;
    for (QChar &c : result) {
        // Letters outside the table, including other accented ones, stay as they are.
        if (const Troca *t = trocaDe(c))
            c = QChar(t->ascii);
    }
    return result;
}

} // namespace corvane::devices
