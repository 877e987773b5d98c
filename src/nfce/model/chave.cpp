/*
 * Builds and checks the fixed-width codes of fiscal documents. The 44-digit access key takes its
 * eight-digit random code from a single process-wide SplitMix64 generator, which
 * SemearCodigoNumerico can replace so that a given seed repeats its codes. The import, export,
 * drawback, RECOPI and NVE numbers are checked by length, by a year near today's and by modulo-11
 * check digits. The city lookups read one text file per state from the folder given, or else from
 * MunIBGE under CORVANE_PDV_HOME or the application's folder. The remaining helpers build an empty
 * XML signature template, pull a reference URI out of raw text, and hash the CSRT.
 */
#include "nfce/model/chave.h"

#include "nfce/model/exceptions.h"
#include "nfce/model/validation.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringConverter>
#include <QStringList>
#include <QTextStream>

namespace corvane::nfce {

namespace {

// Decimal text of a non-negative number, padded with zeros to `width`; nullopt when the number
// is negative or has more digits than the width.
bool fixedWidth(qint64 value, int width, QString *out)
{
    // For example, 7 at width 3 gives "007", while 1000 at width 3 is refused because its four
    // digits do not fit.
    if (value < 0)
        return false;
    const QString text = QString::number(value);
    if (text.size() > width)
        return false;
    *out = QString(width - text.size(), u'0') + text;
    return true;
}

int currentTwoDigitYear(const QDate &hoje)
{
    // For example, 2025 gives 25.
    return hoje.year() % 100;
}

bool yearWithin(QStringView twoDigits, const QDate &hoje, int tolerance)
{
    bool ok = false;
    const int year = twoDigits.toInt(&ok);
    // With today in 2025 and a tolerance of 1, "24", "25" and "26" pass. Text that is not a number
    // fails through `ok`.
    return ok && qAbs(year - currentTwoDigitYear(hoje)) <= tolerance;
}

// 11 - (weighted sum mod 11), 0 when the remainder is 0 or 1; weights 2..9 repeating from the
// rightmost digit.
int modulo11(QStringView digits)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += (digits[i].unicode() - '0') * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int r = sum % 11;
    // Worked example: for "12", 2×2 + 1×3 = 7, the remainder is 7, and the digit is 11 − 7 = 4.
    return r <= 1 ? 0 : 11 - r;
}

// Same rule with weights 1, 2, 3, ... growing from the rightmost digit.
int modulo11Growing(QStringView digits)
{
    int sum = 0;
    for (qsizetype i = digits.size() - 1, weight = 1; i >= 0; --i, ++weight)
        sum += (digits[i].unicode() - '0') * int(weight);
    const int r = sum % 11;
    // Worked example: for "12", 2×1 + 1×2 = 4, the remainder is 4, and the digit is 7.
    return r <= 1 ? 0 : 11 - r;
}

// Each run draws its own sequence: the seed comes from the system's random source, never from
// the clock (a test's fixed clock would give every run the same codes).
quint64 initialSeed()
{
    return QRandomGenerator::system()->generate64();
}

QString cityTableFolder(const QString &pasta)
{
    QString folder = pasta;
    if (folder.isEmpty()) {
        QString home = qEnvironmentVariable("CORVANE_PDV_HOME");
        if (home.isEmpty())
            home = QCoreApplication::applicationDirPath();
        folder = QDir(home).filePath(QStringLiteral("MunIBGE"));
    }
    // Backslashes become slashes and a trailing slash is ensured, so the caller can append the
    // file name directly.
    folder.replace(u'\\', u'/');
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QStringList cityTable(const QString &uf, const QString &pasta)
{
    QFile file(cityTableFolder(pasta) + QStringLiteral("MunIBGE-UF%1.txt").arg(UFparaCodigo(uf)));
    // When the state's file is missing, the result is an empty table, so the lookups below return
    // "" or 0.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    QStringList lines;
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

} // namespace

QString MontarChaveAcesso(int cUF, const QString &CNPJCPF, int serie, const QDateTime &dEmi, int nNF,
                          int tpEmis, int cNF, int modelo, QString *erro)
{
    // Each refusal stores its message in `erro` when one is given and returns an empty key.
    auto refuse = [erro](const QString &message) {
        if (erro)
            *erro = message;
        return QString();
    };
    if (erro)
        erro->clear();
    if (!ValidarCodigoUF(cUF))
        return refuse(QStringLiteral("Código da UF inválido para a chave de acesso: %1").arg(cUF));
    if (!dEmi.isValid())
        return refuse(QStringLiteral("Data de emissão não informada para a chave de acesso"));
    const QString document = SoDigitos(CNPJCPF);
    if (document.size() > 14)
        return refuse(QStringLiteral("CNPJ/CPF do emitente com mais de 14 dígitos: %1").arg(CNPJCPF));
    // A code of 0 or -1 asks for a generated code, which is checked against nNF. A code of -2 or
    // less puts eight zeros in the key.
    if (cNF == 0 || cNF == -1)
        cNF = GerarCodigoNumerico(nNF);
    else if (cNF <= -2)
        cNF = 0;

    QString modeloText, serieText, numeroText, tpEmisText, codigoText;
    if (!fixedWidth(modelo, 2, &modeloText))
        return refuse(QStringLiteral("Modelo fora do intervalo da chave de acesso (0 a 99): %1").arg(modelo));
    if (!fixedWidth(serie, 3, &serieText))
        return refuse(QStringLiteral("Série fora do intervalo da chave de acesso (0 a 999): %1").arg(serie));
    if (!fixedWidth(nNF, 9, &numeroText))
        return refuse(QStringLiteral("Número da nota fora do intervalo da chave de acesso (0 a 999999999): %1")
                          .arg(nNF));
    if (!fixedWidth(tpEmis, 1, &tpEmisText))
        return refuse(QStringLiteral("Tipo de emissão fora do intervalo da chave de acesso (0 a 9): %1")
                          .arg(tpEmis));
    if (!fixedWidth(cNF, 8, &codigoText))
        return refuse(QStringLiteral("Código numérico fora do intervalo da chave de acesso (0 a 99999999): %1")
                          .arg(cNF));

    // The layout is UF (2), yyMM (4), document left-padded to 14, model (2), series (3), number
    // (9), emission type (1) and code (8), which is 43 digits. For example, an 11-digit CPF gets
    // three leading zeros. The check digit then makes 44.
    const QString base = QStringLiteral("%1").arg(cUF, 2, 10, QChar(u'0'))
                         + dEmi.date().toString(QStringLiteral("yyMM"))
                         + QString(14 - document.size(), u'0') + document + modeloText + serieText
                         + numeroText + tpEmisText + codigoText;
    int digito = 0;
    if (!CalcularDigitoChaveAcesso(digito, base))
        return refuse(QStringLiteral("Chave de acesso inválida: %1").arg(base));
    return base + QString::number(digito);
}

quint64 GeradorCodigoNumerico::proximo()
{
    // SplitMix64 (Steele, Lea, Flood 2014).
    quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

quint64 GeradorCodigoNumerico::proximoAte(quint64 limite)
{
    // `usable` is the largest multiple of `limite` that fits in 64 bits. Because draws at or above
    // it are discarded, every remainder below `limite` is equally likely.
    const quint64 usable = (~quint64(0) / limite) * limite; // draws at or above it are discarded
    quint64 draw = proximo();
    while (draw >= usable)
        draw = proximo();
    return draw % limite;
}

int GeradorCodigoNumerico::codigoNumerico(int nNF)
{
    int code = 0;
    // Draws again until ValidarCodigoNumerico accepts the code for this nNF.
    do {
        code = int(proximoAte(99999999ULL)); // 0 to 99,999,998
    } while (!ValidarCodigoNumerico(code, nNF));
    return code;
}

GeradorCodigoNumerico &GeradorCodigoNumericoGlobal()
{
    // A function-local static, built on first use, so every caller in the process shares one
    // sequence.
    static GeradorCodigoNumerico generator(initialSeed());
    return generator;
}

void SemearCodigoNumerico(quint64 seed)
{
    // Replaces the shared generator, so the codes that follow depend only on `seed`.
    GeradorCodigoNumericoGlobal() = GeradorCodigoNumerico(seed);
}

int GerarCodigoNumerico(int nNF)
{
    return GeradorCodigoNumericoGlobal().codigoNumerico(nNF);
}

QString FormatarChaveAcesso(const QString &chave)
{
    const QString digits = SoDigitos(chave);
    QStringList groups;
    // Splits the digits into groups of four; 44 digits give eleven groups. A length that is not a
    // multiple of four leaves a shorter last group.
    for (qsizetype i = 0; i < digits.size(); i += 4)
        groups << digits.mid(i, 4);
    return groups.join(u' ');
}

QString FormatarNumeroDocumento(const QString &numero)
{
    // For example, "123" becomes "000000123", which is then shown as "000.000.123". Text longer
    // than nine characters is not cut: "1234567890" gives "123.456.7890".
    const QString text = numero.trimmed().rightJustified(9, u'0');
    return text.left(3) + u'.' + text.mid(3, 3) + u'.' + text.mid(6);
}

bool ValidarNumeroDI(const QString &numero, const QDate &hoje)
{
    // Twelve digits, the first two being a year within one of today's.
    return numero.size() == 12 && TextoEhNumerico(numero) && yearWithin(QStringView(numero).left(2), hoje, 1);
}

bool ValidarNumeroDIComDigito(const QString &numero, const QDate &hoje)
{
    const QString digits = SoDigitos(numero);
    if (digits.size() != 11 && digits.size() != 12)
        return false;
    // After the digits are stripped out, the number must start with 2 or 4. The next two digits
    // are a year within one of today's, and the last digit is the modulo-11 check of all the
    // digits before it.
    if (digits[0] != u'2' && digits[0] != u'4')
        return false;
    if (!yearWithin(QStringView(digits).mid(1, 2), hoje, 1))
        return false;
    return modulo11(QStringView(digits).chopped(1)) == digits.back().unicode() - '0';
}

bool ValidarNumeroRE(const QString &numero, const QDate &hoje)
{
    if (numero.size() != 12 || !TextoEhNumerico(numero) || !yearWithin(QStringView(numero).left(2), hoje, 1))
        return false;
    // The last three digits are a sequence number that must be between 001 and 999.
    const int sequence = numero.mid(9, 3).toInt();
    return sequence >= 1 && sequence <= 999;
}

bool ValidarNumeroDrawback(const QString &numero, const QDate &hoje)
{
    QString digits = SoDigitos(numero);
    // An 11-digit number drops its first two digits. The remaining nine hold a year within two of
    // today's in their first two digits and a check digit over the first eight in the last.
    if (digits.size() == 11)
        digits = digits.mid(2);
    if (digits.size() != 9 || !yearWithin(QStringView(digits).left(2), hoje, 2))
        return false;
    return modulo11(QStringView(digits).left(8)) == digits[8].unicode() - '0';
}

bool ValidarNumeroRECOPI(const QString &numero)
{
    const QString digits = SoDigitos(numero);
    if (digits.size() != 20)
        return false;
    // Two check digits: the 19th is computed over the first 18 digits, and the 20th is computed
    // over those 18 plus the 19th.
    return modulo11Growing(QStringView(digits).left(18)) == digits[18].unicode() - '0'
           && modulo11Growing(QStringView(digits).left(19)) == digits[19].unicode() - '0';
}

bool ValidarNVE(const QString &nve)
{
    if (nve.size() != 6)
        return false;
    // The first two characters must be ASCII letters in either case, and the last four must be
    // digits.
    for (int i = 0; i < 2; ++i) {
        const char16_t c = nve[i].unicode();
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return TextoEhNumerico(nve.mid(2));
}

bool XmlEstaAssinado(const QString &xml)
{
    // "<signature" in any letter case. Searched from the end, where a signed document has its
    // signature, one character at a time: a search that folds the case at every position costs
    // more than the rest of reading a note. The long s (U+017F) folds to "s", as in Qt's search.
    static constexpr char16_t nome[] = u"signature";
    constexpr qsizetype tamanho = 9;
    const char16_t *t = reinterpret_cast<const char16_t *>(xml.constData());
    // Starting at size − 10 keeps the furthest read, t[i + 9], on the last character. Text shorter
    // than ten characters skips the loop and returns false.
    for (qsizetype i = xml.size() - tamanho - 1; i >= 0; --i) {
        if (t[i] != u'<')
            continue;
        const char16_t s = t[i + 1];
        // `| 0x20` folds 'S' to 's', so both cases match without a locale-aware comparison.
        if ((s | 0x20) != u's' && s != u'\u017F')
            continue;
        qsizetype k = 1;
        while (k < tamanho && (t[i + 1 + k] | 0x20) == nome[k])
            ++k;
        if (k == tamanho)
            return true;
    }
    return false;
}

QString MontarModeloAssinatura(const QString &URI, bool comX509Data, const QString &idSignature,
                               TSSLDgst digest)
{
    QString signatureMethod = QStringLiteral("http://www.w3.org/2000/09/xmldsig#rsa-sha1");
    QString digestMethod = QStringLiteral("http://www.w3.org/2000/09/xmldsig#sha1");
    if (digest == dgstSHA256) {
        signatureMethod = QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256");
        digestMethod = QStringLiteral("http://www.w3.org/2001/04/xmlenc#sha256");
    } else if (digest == dgstSHA512) {
        signatureMethod = QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#rsa-sha512");
        digestMethod = QStringLiteral("http://www.w3.org/2001/04/xmlenc#sha512");
    }
    const QString c14n = QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
    // `idSignature` is inserted as it stands right after the namespace, so it must bring its own
    // leading space and attribute.
    QString xml = QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"") + idSignature
                  + QStringLiteral(">");
    xml += QStringLiteral("<SignedInfo><CanonicalizationMethod Algorithm=\"%1\" />").arg(c14n);
    xml += QStringLiteral("<SignatureMethod Algorithm=\"%1\" />").arg(signatureMethod);
    // A blank URI gives URI="", which in XML signatures refers to the whole document; any other
    // URI is referenced as "#" + URI.
    xml += QStringLiteral("<Reference URI=\"%1\">").arg(URI.trimmed().isEmpty() ? QString() : u'#' + URI);
    xml += QStringLiteral("<Transforms>"
                          "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
                          "<Transform Algorithm=\"%1\" /></Transforms>").arg(c14n);
    xml += QStringLiteral("<DigestMethod Algorithm=\"%1\" />").arg(digestMethod);
    // The digest, the signature value and the certificate are left empty for the signer to fill
    // in.
    xml += QStringLiteral("<DigestValue></DigestValue></Reference></SignedInfo>"
                          "<SignatureValue></SignatureValue><KeyInfo>");
    if (comX509Data)
        xml += QStringLiteral("<X509Data><X509Certificate></X509Certificate></X509Data>");
    xml += QStringLiteral("</KeyInfo></Signature>");
    return xml;
}

QString ExtrairURI(const QString &xml, const QString &docElement, const QString &idAttr)
{
    const QString attribute = idAttr.trimmed().isEmpty() ? QStringLiteral("Id") : idAttr.trimmed();
    if (docElement.trimmed().isEmpty())
        return QString();
    // The search is plain text: it takes the first occurrence of "<" + element, then the first
    // `attribute=` after it, even if that attribute belongs to a later element.
    const qsizetype element = xml.indexOf(u'<' + docElement.trimmed());
    if (element < 0)
        return QString();
    const qsizetype equals = xml.indexOf(attribute + u'=', element);
    if (equals < 0)
        return QString();
    const qsizetype open = xml.indexOf(u'"', equals);
    // Once the attribute is found, a missing quote raises instead of returning "".
    if (open < 0)
        throw EFiscalDFeException(QStringLiteral("Não encontrei inicio do URI: aspas inicial"));
    const qsizetype close = xml.indexOf(u'"', open + 1);
    if (close < 0)
        throw EFiscalDFeException(QStringLiteral("Não encontrei inicio do URI: aspas final"));
    return xml.mid(open + 1, close - open - 1);
}

QString ObterNomeMunicipio(const QString &uf, int codigo, const QString &pasta)
{
    const QString code = QString::number(codigo);
    for (const QString &line : cityTable(uf, pasta)) {
        // Takes the first line whose text contains the code, removes the code from it, and returns
        // the trimmed remainder as the name.
        if (line.contains(code)) {
            QString name = line;
            name.remove(name.indexOf(code), code.size());
            return name.trimmed();
        }
    }
    return QString();
}

int ObterCodigoMunicipio(const QString &nome, const QString &uf, const QString &pasta)
{
    const QString wanted = RemoverAcentos(nome).toUpper();
    for (const QString &line : cityTable(uf, pasta)) {
        // Compares, without accents and in upper case, from the ninth character of the line
        // onward, matching by prefix. The code is then read from the line's first seven
        // characters.
        if (RemoverAcentos(line).toUpper().mid(8).startsWith(wanted))
            return line.left(7).toInt();
    }
    return 0;
}

QString CalcularHashCSRT(const QString &CSRT, const QString &chave)
{
    // The SHA-1 of the UTF-8 bytes of CSRT followed by the key. Its 20 bytes become 28 Base64
    // characters.
    const QByteArray digest = QCryptographicHash::hash((CSRT + chave).toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toBase64());
}

} // namespace corvane::nfce
