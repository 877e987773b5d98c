/*
 * Builds an XML document as text in ArquivoFormatoXML and, while it writes, collects validation
 * alerts in ListaDeAlertas. wGrupo opens and closes groups, and wCampo writes one field after
 * formatting and checking its value by TTipoCampo. The wCampo...Direto methods write common fields
 * straight into the text, and they return false whenever wCampo must handle the field instead. The
 * groups share Opcoes.FNivelIdentacao, which sets the indentation, and IDNivel. They also share a
 * path of open group names in m_caminho, where m_entradasNivel holds the offset of each entry's
 * "<". Calls that open a group must be matched by calls that close it, in nesting order.
 */
#include "nfce/model/gerador.h"

#include "core/decimal4.h"
#include "nfce/model/validation.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <cmath>
#include <cstring>
#include <iterator>

namespace corvane::nfce {

using core::formatDecimalDouble;
using core::MaxDecimalDoubleText;
using core::writeDecimalDouble;

namespace {

// Alert texts. wCampo selects one by pointer and tests kNenhumValor by its address, so that
// message never gets the passed value appended.
const QString kNenhumValor = QStringLiteral("Nenhum valor informado");
const QString kTamanhoMenor = QStringLiteral("Tamanho menor que o mínimo permitido");
const QString kTamanhoMaior = QStringLiteral("Tamanho maior que o máximo permitido");
const QString kConteudoInvalido = QStringLiteral("Conteúdo inválido");
// Marks an unset date: dateTimeValue falls back to it, and wCampo's date types treat it as empty.
const QDate kZeroDate(1899, 12, 30);

// Bool is not listed here: integerValue accepts it on its own, while FormatarValorDecimal returns
// nullopt for it.
bool isIntegerType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isFloatType(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

bool isDecimal4(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<Decimal4>();
}

// Both are read through toString, so a QByteArray is parsed the same way as a QString.
bool isTextType(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

// The value as the caller passed it, as text (for the alert's "[value]").
QString valueText(const QVariant &v)
{
    // A Decimal4 is always shown with four places, whatever places the field uses.
    if (isDecimal4(v))
        return v.value<Decimal4>().toString(4);
    // The shortest form that reads back as the same double, so 0.1 shows as "0.1" and not as a
    // long expansion.
    if (isFloatType(v))
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return v.toString();
}

// Integer value of a variant for tcInt; nullopt when it is not an integer.
std::optional<qint64> integerValue(const QVariant &v)
{
    // A Bool gives 0 or 1.
    if (isIntegerType(v) || v.typeId() == QMetaType::Bool)
        return v.toLongLong();
    if (isDecimal4(v)) {
        const Decimal4 d = v.value<Decimal4>();
        // Dividing raw() by Scale gives the integer part. A Decimal4 with a fraction is refused
        // rather than cut.
        if (d.isWhole())
            return d.raw() / Decimal4::Scale;
        return std::nullopt;
    }
    if (isFloatType(v)) {
        const double d = v.toDouble();
        // The 9e18 bound keeps the cast inside qint64's range. For example, 3.0 gives 3, while 3.5
        // or infinity gives nullopt.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e18)
            return qint64(d);
        return std::nullopt;
    }
    if (isTextType(v)) {
        bool ok = false;
        // The text is trimmed first, so " 42 " gives 42. "4.0" fails toLongLong and falls through
        // to nullopt.
        const qint64 i = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return i;
    }
    return std::nullopt;
}

// A date-time of the variant, split in date and time; the zero date when unset.
void dateTimeValue(const QVariant &v, QDate *date, QTime *time)
{
    *date = kZeroDate;
    *time = QTime(0, 0);
    // A QDateTime sets both parts. A QDate sets only the date, so the time stays 00:00. A QTime
    // sets only the time and keeps the zero date, which the date types then treat as empty.
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (dt.isValid()) {
            *date = dt.date();
            *time = dt.time();
        }
    } else if (v.typeId() == QMetaType::QDate) {
        if (v.toDate().isValid())
            *date = v.toDate();
    } else if (v.typeId() == QMetaType::QTime) {
        if (v.toTime().isValid())
            *time = v.toTime();
    }
}

QString twoDigits(int n)
{
    // Pads to at least two digits, so 7 becomes "07". A wider number is never cut.
    return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
}

QString fourDigits(int n)
{
    // Same for four digits, so 5 becomes "0005".
    return QStringLiteral("%1").arg(n, 4, 10, QChar(u'0'));
}

QString padLeftZeros(const QString &text, int min)
{
    // Measured with ContarCaracteres, as wCampo measures its length checks. For example, ("42", 5)
    // gives "00042", and text already at or above min comes back unchanged.
    const int length = ContarCaracteres(text);
    return length < min ? QString(min - length, u'0') + text : text;
}

// Appends the content of a field written without the XML text filter: kept as given, with the
// characters that would break the document escaped, unless it is exactly one CDATA section.
void appendRawContent(QString &out, QStringView content)
{
    // One CDATA section means the first "]]>" is the final one. So "<![CDATA[a]]>b]]>" is escaped
    // like any other text.
    if (content.startsWith(u"<![CDATA[") && content.endsWith(u"]]>") && content.indexOf(u"]]>") == content.size() - 3) {
        out += content;
        return;
    }
    const QStringView text(content);
    // run marks the start of the stretch that needs no change. Each stretch is copied in one piece
    // before a replacement. Only &, < and > are replaced; quotes are left as they are.
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QStringView troca;
        switch (text[i].unicode()) {
        case u'&':
            troca = u"&amp;";
            break;
        case u'<':
            troca = u"&lt;";
            break;
        case u'>':
            troca = u"&gt;";
            break;
        default:
            continue;
        }
        out += text.mid(run, i - run);
        out += troca;
        run = i + 1;
    }
    out += text.mid(run);
}

// The markup pieces, measured once (a literal made a view at run time is measured each time).
constexpr QStringView kMenor = u"<";
constexpr QStringView kMaior = u">";
constexpr QStringView kMenorBarra = u"</";
constexpr QStringView kEspaco = u" ";

// Tags are short: compared in place rather than by a call.
inline bool iguais(const char16_t *a, const char16_t *b, qsizetype n)
{
    // The caller guarantees both have at least n characters. fecharGrupo compares only after
    // checking that the sizes are equal.
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// An item's group ("det nItem=...") or any other whose name starts with "det".
inline bool comecaComDet(QStringView tag)
{
    // Fewer than three characters never match, and "detPag" matches as well as "det".
    const char16_t *c = tag.utf16();
    return tag.size() >= 3 && c[0] == u'd' && c[1] == u'e' && c[2] == u't';
}

// One piece of appendPecas: the brackets and other short pieces are copied in place, the longer
// ones whole.
Q_ALWAYS_INLINE void copiarPeca(char16_t *&destino, QStringView p)
{
    // The destination must already have room for n characters. appendPecas makes that room before
    // calling.
    const qsizetype n = p.size();
    const char16_t *c = p.utf16();
    if (n <= 2) {
        if (n > 0)
            destino[0] = c[0];
        if (n > 1)
            destino[1] = c[1];
    } else if (n <= 8) { // two moves of four characters (or two), overlapping in the middle
        // With n = 5, a takes characters 0 to 3 and b takes 1 to 4. Writing both covers 0 to 4,
        // and the overlap gets the same values twice. Both reads stay inside the piece.
        if (n >= 4) {
            quint64 a, b;
            std::memcpy(&a, c, sizeof a);
            std::memcpy(&b, c + n - 4, sizeof b);
            std::memcpy(destino, &a, sizeof a);
            std::memcpy(destino + n - 4, &b, sizeof b);
        } else {
            // Covers n = 3: two moves of two characters, 0 to 1 and 1 to 2.
            quint32 a, b;
            std::memcpy(&a, c, sizeof a);
            std::memcpy(&b, c + n - 2, sizeof b);
            std::memcpy(destino, &a, sizeof a);
            std::memcpy(destino + n - 2, &b, sizeof b);
        }
    } else {
        std::memcpy(destino, c, std::size_t(n) * sizeof(char16_t));
    }
    // Advancing the shared pointer puts the next piece right after this one.
    destino += n;
}

// The text made n characters long: in place while it is not shared and its buffer holds them and
// the closing null, as QString::resize does, without a call.
inline void novoTamanho(QString &texto, qsizetype n)
{
    QString::DataPointer &d = texto.data_ptr();
    // The strict "<" leaves one slot for the terminating null. For example, with size 10 and 5
    // free, n can grow to 14 in place. A smaller n always fits, which is how fecharGrupo empties
    // IDNivel and keeps its buffer.
    if (!d.needsDetach() && n - d.size < d.freeSpaceAtEnd()) {
        d.size = n;
        d.data()[n] = u'\0';
    } else {
        texto.resize(n);
    }
}

// Appends the pieces in one go: the text is made longer once (it grows geometrically, so a
// document grows in a few steps) and each piece copied into it. The pieces are known where the
// call is written, so the markup's single characters become single stores.
template <typename... Pecas>
Q_ALWAYS_INLINE void appendPecas(QString &out, Pecas... pecas)
{
    // A fold expression that sums the sizes of all the pieces.
    const qsizetype total = (qsizetype(0) + ... + QStringView(pecas).size());
    const qsizetype inicio = out.size();
    novoTamanho(out, inicio + total);
    // The pointer is taken only after the resize, because the resize may move the buffer.
    char16_t *destino = out.data_ptr().data() + inicio;
    (copiarPeca(destino, QStringView(pecas)), ...);
}

// A text the XML filter and the escaping leave as it is: printable ASCII without a character to
// escape, blanks not in runs, nothing to trim at its ends. Its length in characters is its size.
constexpr std::array<bool, 128> kCaractereSimples = [] {
    // Printable ASCII from 0x20 to 0x7e, without the five characters that XML escapes. Control
    // characters stay false.
    std::array<bool, 128> t{};
    for (int c = 0x20; c < 0x7f; ++c)
        t[std::size_t(c)] = true;
    t['&'] = t['<'] = t['>'] = t['"'] = t['\''] = false;
    return t;
}();

bool textoSimples(QStringView texto)
{
    const char16_t *c = texto.utf16();
    const qsizetype n = texto.size();
    // An empty text, or one with a blank at either end, is refused so that the full path trims it.
    if (n == 0 || c[0] == u' ' || c[n - 1] == u' ')
        return false;
    char16_t anterior = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = c[i];
        // The check u >= 0x7f keeps the table index in range. Two blanks in a row, as in "AB  C",
        // are refused too.
        if (u >= 0x7f || !kCaractereSimples[u] || (u == u' ' && anterior == u' '))
            return false;
        anterior = u;
    }
    return true;
}

// The view without its surrounding blanks; tags and identifiers seldom have any.
QStringView recortado(QStringView texto)
{
    // trimmed() is called only when an end really is a space. Either way the result views the
    // caller's text.
    if (texto.isEmpty() || (!texto.front().isSpace() && !texto.back().isSpace()))
        return texto;
    return texto.trimmed();
}

void appendBlanks(QString &out, int count)
{
    // A count of zero or less appends nothing.
    if (count > 0)
        out.resize(out.size() + count, u' ');
}

} // namespace

// On return, *zero says whether the value would round to zero at this many places. The Decimal4
// and integer cases answer exactly. The other cases judge by the formatted digits. A value that
// cannot be read as a number gives nullopt.
std::optional<QString> FormatarValorDecimal(const QVariant &valor, int places, QChar decimalChar,
                                            bool suprimirDecimais, bool *zero)
{
    *zero = true;
    if (isDecimal4(valor)) {
        const Decimal4 d = valor.value<Decimal4>();
        *zero = d.rounded(qMin(places, Decimal4::Places)).isZero();
        if (suprimirDecimais && d.isWhole())
            return d.toString(0, decimalChar);
        return d.toString(places, decimalChar);
    }
    if (isIntegerType(valor)) {
        const qint64 i = valor.toLongLong();
        *zero = i == 0;
        if (suprimirDecimais || places == 0)
            return QString::number(i);
        // An integer gets zero decimals: 5 with places 2 and ',' gives "5,00".
        return QString::number(i) + decimalChar + QString(places, u'0');
    }
    double d = 0;
    if (isFloatType(valor)) {
        d = valor.toDouble();
    } else if (isTextType(valor)) {
        bool ok = false;
        // A comma is read as the decimal point, so "1,5" gives 1.5. A text with both separators,
        // such as "1.234,5", becomes "1.234.5", fails, and gives nullopt.
        d = valor.toString().trimmed().replace(u',', u'.').toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(d))
        return std::nullopt;
    // suprimirDecimais drops the decimals only for a whole value. 2.0 gives "2", while 2.5 keeps
    // its places.
    const bool whole = d == std::trunc(d);
    const auto text = formatDecimalDouble(d, (suprimirDecimais && whole) ? 0 : places, decimalChar);
    if (!text)
        return std::nullopt;
    *zero = true;
    // A value that prints only zeros, such as 0.004 at two places, counts as zero.
    for (QChar c : *text)
        if (c.isDigit() && c != u'0')
            *zero = false;
    return text;
}

// Says whether the tag starts with an entry of a bar-separated list. A closing tag is matched
// against entries that start with "/". The parsed entries, their copied text and a 128-bit map of
// their first characters are cached in the object until the list changes.
bool TGerador::ListaDeTags::consta(QStringView tag, const QString &lista, bool fechamento)
{
    if (lista.isEmpty())
        return false;
    // The list rarely changes: a copy that still shares the caller's text needs no comparing.
    const bool mesmoTexto = lista.constData() == texto.constData() && lista.size() == texto.size();
    // Rebuilds the cache only when the text differs. The cheap pointer and size test comes first.
    if (!mesmoTexto && lista != texto) {
        texto = lista;
        itens.clear();
        // Only the pieces that stand between two bars are entries.
        const QStringList partes = lista.split(u'|');
        // Pieces outside the outer bars are dropped. For example, "x|a|b" has the pieces x, a and
        // b, but only a stands between two bars.
        for (qsizetype i = 1; i + 1 < partes.size(); ++i)
            if (!partes[i].isEmpty())
                itens << partes[i];
        // Bit c of the two words is set when some entry starts with ASCII character c.
        iniciais[0] = iniciais[1] = 0;
        for (const QString &item : std::as_const(itens)) {
            const char16_t c = item.front().unicode();
            if (c < 128)
                iniciais[c / 64] |= quint64(1) << (c % 64);
            else
                iniciais[0] = iniciais[1] = ~quint64(0); // not ASCII: every tag is compared
        }
    }
    // A closing tag is "/" + tag: only an entry that starts with "/" can match it.
    const char16_t primeiro = fechamento ? u'/' : tag.isEmpty() ? 0 : tag.front().unicode();
    // A first character of 128 or more skips this filter and compares every entry. An empty tag
    // passes only when some entry starts with a null character.
    if (primeiro < 128 && !(iniciais[primeiro / 64] & (quint64(1) << (primeiro % 64))))
        return false; // no entry starts with that character
    for (const QString &item : std::as_const(itens)) {
        if (fechamento) {
            // Entry "/det" matches the closing of "det", "detPag" and any other name starting with
            // "det".
            if (item.front() == u'/' && tag.startsWith(QStringView(item).mid(1)))
                return true;
        } else if (!tag.isEmpty() && tag.front() == item.front() && tag.startsWith(item)) {
            return true;
        }
    }
    return false;
}

int TGerador::indentation() const
{
    // The level times the indentation size, held at zero or more.
    return qMax(0, Opcoes.FNivelIdentacao * Opcoes.TamanhoIdentacao);
}

void TGerador::wGrupo(const QString &TAG, const QString &ID, bool Identar)
{
    wGrupo(QStringView(TAG), QStringView(ID), Identar);
}

void TGerador::wGrupo(QStringView TAG, QStringView ID, bool Identar)
{
    // A leading "/" turns the call into a close of the name after it.
    if (TAG.startsWith(u'/'))
        fecharGrupo(TAG.mid(1), Identar);
    else
        abrirGrupo(TAG, ID, Identar);
}

void TGerador::wFecharGrupo(QStringView TAG)
{
    // Always lowers the level by one, as for a group opened with Identar.
    fecharGrupo(TAG, true);
}

// The group's ID, upper-cased, is kept in IDNivel until the group closes. The tag joins the path
// unless FIgnorarTagNivel lists it. The "<TAG>" line is written at the current level, before
// Identar raises the level for the group's children.
void TGerador::abrirGrupo(QStringView TAG, QStringView ID, bool Identar)
{
    // Identifiers are ASCII: upper-cased in place, reusing IDNivel's buffer.
    bool ascii = true;
    for (QChar c : ID)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        // Reserving also gives a shared IDNivel a buffer of its own, so the writes below do not
        // touch another string.
        if (IDNivel.capacity() < 16 || !IDNivel.isDetached())
            IDNivel.reserve(16); // a buffer of its own, kept from group to group
        novoTamanho(IDNivel, ID.size());
        QChar *destino = reinterpret_cast<QChar *>(IDNivel.data_ptr().data());
        for (QChar c : ID) {
            const char16_t u = c.unicode();
            *destino++ = QChar(u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u);
        }
    } else {
        IDNivel = ID.toString().toUpper();
    }

    if (FIgnorarTagNivel.isEmpty() || !m_ignorarNivel.consta(TAG, FIgnorarTagNivel)) {
        // The offset of this entry's "<". For example, "<NFe><infNFe>" has offsets 0 and 5.
        m_entradasNivel.push_back(m_caminho.size());
        m_caminho.push_back(u'<');
        m_caminho.append(TAG.utf16(), TAG.size());
        m_caminho.push_back(u'>');
    }
    // A listed tag lowers the level before its line is written. Its line and, with Identar, its
    // children stay one level lower.
    if (!FIgnorarTagIdentacao.isEmpty() && m_ignorarIdentacao.consta(TAG, FIgnorarTagIdentacao))
        --Opcoes.FNivelIdentacao;
    if (!Opcoes.SomenteValidar) {
        if (Opcoes.IdentarXML)
            appendBlanks(ArquivoFormatoXML, indentation());
        appendPecas(ArquivoFormatoXML, kMenor, TAG, kMaior);
        if (Opcoes.IdentarXML)
            ArquivoFormatoXML += u"\r\n";
    }
    if (Identar)
        ++Opcoes.FNivelIdentacao;
}

// The path loses the first entry of the group's name (a group of that name not in the path
// leaves it as it is); closing an item ("det...") cuts the path at its first item.
void TGerador::fecharGrupo(QStringView nome, bool Identar)
{
    // novoTamanho shrinks in place when it can, so the buffer from abrirGrupo is kept.
    novoTamanho(IDNivel, 0); // empty, keeping its buffer for the next group
    if (!m_caminho.isEmpty() && (FIgnorarTagNivel.isEmpty() || !m_ignorarNivel.consta(nome, FIgnorarTagNivel, true))) {
        const qsizetype n = nome.size();
        const bool item = comecaComDet(nome);
        const qsizetype entradas = m_entradasNivel.size();
        bool cortado = false;
        // Walks the entries in order. An item cuts the path at the first "det" entry: closing
        // "det" turns "<NFe><infNFe><det><prod>" into "<NFe><infNFe>". Any other name removes only
        // the first entry equal to it.
        for (qsizetype k = 0; k < entradas; ++k) {
            const qsizetype inicio = m_entradasNivel[k];
            const qsizetype fim = k + 1 < entradas ? m_entradasNivel[k + 1] : m_caminho.size();
            const QStringView entrada(m_caminho.data() + inicio + 1, fim - inicio - 2); // without "<" and ">"
            if (item) {
                if (!comecaComDet(entrada))
                    continue;
                m_caminho.resize(inicio);
                m_entradasNivel.resize(k);
                cortado = true;
                break;
            }
            if (entrada.size() != n || !iguais(entrada.utf16(), nome.utf16(), n))
                continue;
            // For example, with "<a><bb><c>" and offsets 0, 3 and 7, closing "bb" removes four
            // characters. The offsets become 0 and 3.
            m_caminho.erase(m_caminho.begin() + inicio, m_caminho.begin() + fim);
            m_entradasNivel.remove(k);
            for (qsizetype j = k; j < m_entradasNivel.size(); ++j)
                m_entradasNivel[j] -= n + 2;
            break;
        }
        if (item && !cortado) { // no item in the path: the whole path goes
            m_caminho.clear();
            m_entradasNivel.clear();
        }
    }
    // The level is lowered before the closing tag is written, so the closing tag lines up with its
    // opening tag.
    if (Identar)
        --Opcoes.FNivelIdentacao;
    if (!FIgnorarTagIdentacao.isEmpty() && m_ignorarIdentacao.consta(nome, FIgnorarTagIdentacao, true))
        --Opcoes.FNivelIdentacao;
    if (!Opcoes.SomenteValidar) {
        if (Opcoes.IdentarXML)
            appendBlanks(ArquivoFormatoXML, indentation());
        appendPecas(ArquivoFormatoXML, kMenorBarra, nome, kMaior);
        if (Opcoes.IdentarXML)
            ArquivoFormatoXML += u"\r\n";
    }
}

void TGerador::wCampo(TTipoCampo Tipo, const QString &ID, const QString &TAG, qint16 min, qint16 max,
                      qint16 ocorrencias, const QVariant &valor, const QString &Descricao,
                      bool ParseTextoXML, const QString &Atributo)
{
    wCampo(Tipo, QStringView(ID), QStringView(TAG), min, max, ocorrencias, valor, QStringView(Descricao),
           ParseTextoXML, QStringView(Atributo));
}

// Trims TAG, ID and Atributo, formats the value by Tipo into content, and decides whether it
// counts as empty. It raises at most one alert and then writes the element unless SomenteValidar
// is set. An empty optional field is left out, and an empty mandatory field is written as an empty
// element.
void TGerador::wCampo(TTipoCampo Tipo, QStringView ID_, QStringView TAG_, qint16 min, qint16 max,
                      qint16 ocorrencias, const QVariant &valor, QStringView Descricao, bool ParseTextoXML,
                      QStringView Atributo_)
{
    const QStringView ID = recortado(ID_);
    const QStringView TAG = recortado(TAG_);
    const QStringView Atributo = recortado(Atributo_);
    // A field is mandatory when ocorrencias is above zero.
    const bool mandatory = ocorrencias > 0;
    int minLength = min;
    int maxLength = max;
    QString content;
    bool empty = false;
    bool invalidContent = false;

    switch (Tipo) {
    case tcStr:
        content = TrimControle(valor.toString());
        empty = content.isEmpty();
        break;
    case tcStrOrig:
        content = valor.toString();
        empty = content.isEmpty();
        break;
    case tcNumStr: {
        const QString trimmed = TrimControle(valor.toString());
        // Emptiness is judged before padding, so an empty value is still empty even though it is
        // padded with zeros. For example, "7" with min 3 gives "007".
        empty = trimmed.isEmpty();
        content = padLeftZeros(trimmed, minLength);
        break;
    }
    case tcEsp:
        content = TrimControle(valor.toString());
        // Empty is judged from the untrimmed value, and content that is not numeric gets
        // kConteudoInvalido.
        invalidContent = !TextoEhNumerico(content);
        empty = valor.toString().isEmpty();
        break;
    case tcInt: {
        // A value that is not an integer is written as 0. An optional zero is left out, while a
        // mandatory one is written padded: 5 with min 3 gives "005".
        const qint64 i = integerValue(valor).value_or(0);
        empty = i == 0 && !mandatory;
        content = padLeftZeros(QString::number(i), minLength);
        break;
    }
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe6:
    case tcDe10: {
        const int places = Tipo == tcDe2 ? 2 : Tipo == tcDe3 ? 3 : Tipo == tcDe4 ? 4 : Tipo == tcDe6 ? 6 : 10;
        bool zero = true;
        const auto text = FormatarValorDecimal(valor, places, Opcoes.DecimalChar, Opcoes.SuprimirDecimais, &zero);
        if (text)
            content = *text;
        else
            content = QStringLiteral("0") + Opcoes.DecimalChar + QStringLiteral("00");
        // An optional amount that would be written as zero is left out: the schema's optional
        // decimal types refuse zero.
        empty = zero && !mandatory;
        // The separator counts toward both limits. For example, tcDe2 with min 1 and max 13
        // accepts "1234,56", which has 7 characters, within 2 to 14.
        if (!Opcoes.SuprimirDecimais) {
            ++minLength;
            ++maxLength;
        }
        // For example, "5,00" with min 4 (5 after the step above) becomes "05,00".
        content = padLeftZeros(content, minLength);
        break;
    }
    case tcDat:
    case tcDatCFe:
    case tcDatVcto:
    case tcDatHor:
    case tcDatHorCFe: {
        QDate date;
        QTime time;
        dateTimeValue(valor, &date, &time);
        // Only the zero date counts as empty, so a QTime alone leaves a date field empty.
        empty = date == kZeroDate;
        const QString y = fourDigits(date.year()), m = twoDigits(date.month()), d = twoDigits(date.day());
        const QString hh = twoDigits(time.hour()), nn = twoDigits(time.minute()), ss = twoDigits(time.second());
        // tcDat gives yyyy-MM-dd, tcDatCFe gives yyyyMMdd and tcDatVcto gives dd/MM/yyyy. tcDatHor
        // gives yyyy-MM-ddThh:mm:ss with no zone, and tcDatHorCFe gives all fourteen digits.
        if (Tipo == tcDat)
            content = y + u'-' + m + u'-' + d;
        else if (Tipo == tcDatCFe)
            content = y + m + d;
        else if (Tipo == tcDatVcto)
            content = d + u'/' + m + u'/' + y;
        else if (Tipo == tcDatHor)
            content = y + u'-' + m + u'-' + d + u'T' + hh + u':' + nn + u':' + ss;
        else
            content = y + m + d + hh + nn + ss;
        if (empty)
            content.clear();
        break;
    }
    case tcHor:
    case tcHorCFe: {
        QDate date;
        QTime time;
        dateTimeValue(valor, &date, &time);
        // Midnight counts as unset, so an optional 00:00:00 is left out.
        empty = time.hour() == 0 && time.minute() == 0 && time.second() == 0;
        const QString hh = twoDigits(time.hour()), nn = twoDigits(time.minute()), ss = twoDigits(time.second());
        content = Tipo == tcHor ? hh + u':' + nn + u':' + ss : hh + nn + ss;
        if (empty)
            content.clear();
        break;
    }
    case tcBoolStr:
        content = valor.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        // A boolean is never empty; false is written as "false".
        empty = false;
        break;
    }

    // Checks: at most one message. The value as the caller passed it is formatted only when an
    // alert needs it.
    const QString *message = invalidContent ? &kConteudoInvalido : nullptr;
    // A later match replaces an earlier one. So kTamanhoMaior beats kNenhumValor and
    // kTamanhoMenor, and both of those beat kConteudoInvalido. Content of length 0 that is not
    // empty skips the minimum check.
    const int length = ContarCaracteres(content);
    if (mandatory && empty && minLength > 0)
        message = &kNenhumValor;
    else if (!empty && length > 0 && length < minLength)
        message = &kTamanhoMenor;
    if (length > maxLength)
        message = &kTamanhoMaior;
    if (message) {
        QString alert = *message;
        // "Nenhum valor" gets no value appended. The others get " [value]" from the value as
        // passed, for example "Tamanho menor que o mínimo permitido [12]".
        if (message != &kNenhumValor) {
            const QString passed = valueText(valor);
            if (!passed.isEmpty())
                alert += QStringLiteral(" [") + passed + u']';
        }
        wAlerta(ID.toString(), TAG.toString(), Descricao.toString(), alert);
    }

    // Validation-only runs stop here, once the alerts are recorded.
    if (Opcoes.SomenteValidar)
        return;
    QString &out = ArquivoFormatoXML;
    const bool identar = Opcoes.IdentarXML;
    if (empty) {
        if (!mandatory)
            return;
        if (identar)
            appendBlanks(out, indentation());
        out += u'<';
        out += TAG;
        if (!identar && !Atributo.isEmpty()) {
            out += u' ';
            out += Atributo;
        }
        if (Opcoes.TagVaziaNoFormatoResumido) {
            // The short form "<TAG/>" is used only when TagVaziaNoFormatoResumido is set.
            // Otherwise the element is written as "<TAG></TAG>".
            out += u"/>";
        } else {
            out += u"></";
            out += TAG;
            out += u'>';
        }
        if (identar)
            out += u"\r\n";
        return;
    }
    if (identar)
        appendBlanks(out, indentation());
    if (Atributo.isEmpty())
        appendPecas(out, kMenor, TAG, kMaior);
    else
        appendPecas(out, kMenor, TAG, kEspaco, Atributo, kMaior);
    // With ParseTextoXML the content goes through AcrescentarTextoXML with the blank and accent
    // options. Otherwise only the characters that break XML are escaped.
    if (ParseTextoXML)
        AcrescentarTextoXML(out, content, Opcoes.RetirarEspacos, Opcoes.RetirarAcentos, true, u";");
    else
        appendRawContent(out, content);
    appendPecas(out, kMenorBarra, TAG, kMaior);
    if (identar)
        out += u"\r\n";
}

namespace {

// An empty text counts as having no blanks, so an empty Atributo passes. Printable non-blank ASCII
// at both ends is answered without the isSpace calls.
inline bool semBrancosNasPontas(QStringView texto)
{
    if (texto.isEmpty())
        return true;
    const char16_t primeiro = texto.front().unicode();
    const char16_t ultimo = texto.back().unicode();
    if (primeiro > 0x20 && primeiro < 0x7f && ultimo > 0x20 && ultimo < 0x7f) // a tag's letters
        return true;
    return !texto.front().isSpace() && !texto.back().isSpace();
}

} // namespace

// Writes a decimal field straight into the document. It returns false, having written nothing,
// when an option, the separator, the tag or the length means wCampo must handle the field. It
// returns true when it wrote the field or left out an optional zero. It raises no alerts: every
// case that would raise one returns false.
bool TGerador::wCampoDecimalDireto(TTipoCampo Tipo, QStringView TAG, qint16 min, qint16 max, qint16 ocorrencias,
                                   const Decimal4 &valor)
{
    // A separator that the text filter would change, or any option that changes the field's
    // form, takes the whole road.
    const char16_t ponto = Opcoes.DecimalChar.unicode();
    if (Opcoes.SomenteValidar || Opcoes.IdentarXML || Opcoes.SuprimirDecimais || TAG.isEmpty()
        || !semBrancosNasPontas(TAG) || ponto <= 0x20 || ponto >= 0x7f || ponto == u'&' || ponto == u'<'
        || ponto == u'>' || ponto == u'"' || ponto == u'\'')
        return false;
    // places is only used once the type check below has passed.
    const int places = Tipo == tcDe2 ? 2 : Tipo == tcDe3 ? 3 : Tipo == tcDe4 ? 4 : Tipo == tcDe6 ? 6 : 10;
    if (Tipo != tcDe2 && Tipo != tcDe3 && Tipo != tcDe4 && Tipo != tcDe6 && Tipo != tcDe10)
        return false;
    const int minLength = min + 1; // the separator counts
    const int maxLength = max + 1;
    char16_t buffer[Decimal4::MaxTexto + 24];
    if (minLength > int(std::size(buffer)))
        return false;
    char16_t *const fim = buffer + std::size(buffer);
    // escrever fills the buffer backwards so the text ends at fim, and returns where it starts.
    // The zeros for min are then added in front.
    char16_t *inicio = valor.escrever(fim, places, Opcoes.DecimalChar);
    while (fim - inicio < minLength)
        *--inicio = u'0';
    const bool mandatory = ocorrencias > 0;
    // Uses the same rounding as FormatarValorDecimal, so both paths agree on which optional values
    // are left out.
    const bool empty = !mandatory && valor.rounded(qMin(places, Decimal4::Places)).isZero();
    // The length is checked before the empty test, so an overlong optional zero also returns
    // false, and wCampo makes the call.
    if (fim - inicio > maxLength)
        return false;
    if (empty)
        return true; // an optional zero is left out
    appendPecas(ArquivoFormatoXML, kMenor, TAG, kMaior, QStringView(inicio, fim), kMenorBarra, TAG, kMaior);
    return true;
}

// The same fast path for a double. writeDecimalDouble returns null when it cannot write the value,
// and that case falls back to wCampo.
bool TGerador::wCampoDuploDireto(TTipoCampo Tipo, QStringView TAG, qint16 min, qint16 max, qint16 ocorrencias,
                                 double valor)
{
    const char16_t ponto = Opcoes.DecimalChar.unicode();
    if (Opcoes.SomenteValidar || Opcoes.IdentarXML || Opcoes.SuprimirDecimais || TAG.isEmpty()
        || !semBrancosNasPontas(TAG) || ponto <= 0x20 || ponto >= 0x7f || ponto == u'&' || ponto == u'<'
        || ponto == u'>' || ponto == u'"' || ponto == u'\'')
        return false;
    if (Tipo != tcDe2 && Tipo != tcDe3 && Tipo != tcDe4 && Tipo != tcDe6 && Tipo != tcDe10)
        return false;
    const int places = Tipo == tcDe2 ? 2 : Tipo == tcDe3 ? 3 : Tipo == tcDe4 ? 4 : Tipo == tcDe6 ? 6 : 10;
    const int minLength = min + 1; // the separator counts
    const int maxLength = max + 1;
    char16_t buffer[MaxDecimalDoubleText + 24];
    if (minLength > int(std::size(buffer)))
        return false;
    char16_t *const fim = buffer + std::size(buffer);
    char16_t *inicio = writeDecimalDouble(fim, valor, places, Opcoes.DecimalChar);
    if (!inicio)
        return false;
    bool zero = true;
    // Zero means no digit from 1 to 9 in the text. For example, 0.004 at two places prints "0.00"
    // and counts as zero.
    for (const char16_t *c = inicio; c < fim; ++c)
        zero = zero && !(*c >= u'1' && *c <= u'9');
    while (fim - inicio < minLength)
        *--inicio = u'0';
    if (fim - inicio > maxLength)
        return false;
    // An optional field is one with ocorrencias of zero or less.
    if (zero && ocorrencias <= 0)
        return true; // an optional zero is left out
    appendPecas(ArquivoFormatoXML, kMenor, TAG, kMaior, QStringView(inicio, fim), kMenorBarra, TAG, kMaior);
    return true;
}

// Writes a text field directly. It returns false for indentation, validation-only runs, blanks
// around the tag or attribute, or a length outside min and max, and wCampo then handles the field.
// It returns true when it wrote the field or left out an optional empty text.
bool TGerador::wCampoTextoDireto(QStringView TAG, qint16 min, qint16 max, qint16 ocorrencias, const QString &valor,
                                 bool ParseTextoXML, QStringView Atributo)
{
    if (Opcoes.SomenteValidar || Opcoes.IdentarXML || TAG.isEmpty() || !semBrancosNasPontas(TAG)
        || !semBrancosNasPontas(Atributo))
        return false;
    // The value without the control characters and blanks at its ends (TrimControle).
    QStringView content(valor);
    while (!content.isEmpty() && content.front().unicode() <= 0x20)
        content = content.mid(1);
    while (!content.isEmpty() && content.back().unicode() <= 0x20)
        content.chop(1);
    const bool mandatory = ocorrencias > 0;
    // A mandatory empty text returns false so that wCampo writes the empty element and raises the
    // alert.
    if (content.isEmpty())
        return !mandatory && max >= 0; // an optional empty text is left out; a mandatory one is told
    QString &out = ArquivoFormatoXML;
    // Most texts have nothing to filter or escape: they are copied as they stand.
    if (Atributo.isEmpty() && content.size() >= min && content.size() <= max && textoSimples(content)) {
        appendPecas(out, kMenor, TAG, kMaior, content, kMenorBarra, TAG, kMaior);
        return true;
    }
    const int length = ContarCaracteres(content);
    // Out of range returns false so that wCampo raises the length alert.
    if (length < min || length > max)
        return false;
    if (Atributo.isEmpty())
        appendPecas(out, kMenor, TAG, kMaior);
    else
        appendPecas(out, kMenor, TAG, kEspaco, Atributo, kMaior);
    if (ParseTextoXML)
        AcrescentarTextoXML(out, content, Opcoes.RetirarEspacos, Opcoes.RetirarAcentos, true, u";");
    else
        appendRawContent(out, content);
    appendPecas(out, kMenorBarra, TAG, kMaior);
    return true;
}

void TGerador::wCampoCNPJCPF(const QString &ID1, const QString &ID2, const QString &CNPJCPF, bool obrigatorio,
                             bool PreencheZeros)
{
    // Only digits are kept. From 1 to 11 digits the number is taken as a CPF; anything else,
    // including none, is taken as a CNPJ.
    QString digits = SoDigitos(CNPJCPF.trimmed());
    int n = int(digits.size());
    const qint16 occurrence = obrigatorio ? 1 : 0;
    if (n >= 1 && n <= 11) {
        // With PreencheZeros, a CPF such as "123" is padded to 11 digits.
        if (PreencheZeros && n != 11) {
            digits = digits.rightJustified(11, u'0');
            n = 11;
        }
        wCampo(tcStr, ID2, QStringLiteral("CPF"), 0, 11, occurrence, digits, QString());
        if (!ValidarCPF(digits))
            wAlerta(ID2, QStringLiteral("CPF"), QStringLiteral("CPF"), kConteudoInvalido);
    } else {
        // A number longer than 14 digits is written whole (and alerted below), never cut to a
        // CNPJ that might pass the check.
        if (PreencheZeros && (obrigatorio || n > 0) && n < 14) {
            digits = digits.rightJustified(14, u'0');
            n = 14;
        }
        wCampo(tcStr, ID1, QStringLiteral("CNPJ"), 0, 14, occurrence, digits, QString());
        if (n > 0 && !ValidarCNPJ(digits))
            wAlerta(ID1, QStringLiteral("CNPJ"), QStringLiteral("CNPJ"), kConteudoInvalido);
    }
    // Any count other than 0, 11 or 14 that remains, such as 9 digits without padding or 15
    // digits, adds an alert naming both IDs. For 9 digits this comes on top of the written CPF.
    if (n != 0 && n != 11 && n != 14)
        wAlerta(ID1 + u'-' + ID2, QStringLiteral("CNPJ-CPF"), QStringLiteral("CNPJ/CPF"), kConteudoInvalido);
}

void TGerador::wCampoCNPJ(const QString &ID, const QString &CNPJ, int cPais, bool obrigatorio)
{
    // For cPais 1058 the digits are written as a tcEsp field of exactly 14 characters. wCampo's
    // length alert and the ValidarCNPJ alert can both fire.
    if (cPais == 1058) {
        const QString digits = SoDigitos(CNPJ.trimmed());
        wCampo(tcEsp, ID, QStringLiteral("CNPJ"), 14, 14, obrigatorio ? 1 : 0, digits, QStringLiteral("CNPJ(MF)"));
        if (!ValidarCNPJ(digits))
            wAlerta(ID, QStringLiteral("CNPJ"), QStringLiteral("CNPJ(MF)"), kConteudoInvalido);
    } else {
        // For any other cPais an empty mandatory CNPJ element is written. Its min of 0 keeps
        // wCampo from raising "Nenhum valor".
        wCampo(tcStr, ID, QStringLiteral("CNPJ"), 0, 0, 1, QString(), QStringLiteral("CNPJ(MF)"));
    }
}

void TGerador::wCampoCPF(const QString &ID, const QString &CPF, int cPais, bool obrigatorio)
{
    // Same as wCampoCNPJ, with exactly 11 characters and ValidarCPF.
    if (cPais == 1058) {
        const QString digits = SoDigitos(CPF.trimmed());
        wCampo(tcEsp, ID, QStringLiteral("CPF"), 11, 11, obrigatorio ? 1 : 0, digits, QStringLiteral("CPF"));
        if (!ValidarCPF(digits))
            wAlerta(ID, QStringLiteral("CPF"), QStringLiteral("CPF"), kConteudoInvalido);
    } else {
        wCampo(tcStr, ID, QStringLiteral("CPF"), 0, 0, 1, QString(), QStringLiteral("CPF"));
    }
}

void TGerador::wAlerta(const QString &ID, const QString &TAG, const QString &Descricao, const QString &Alerta)
{
    // Blank alerts are dropped.
    if (Alerta.trimmed().isEmpty())
        return;
    // FormatoAlerta is a template. Each placeholder is replaced with its value, %TAGNIVEL% with
    // TagNivel()'s result.
    QString alert = Opcoes.FormatoAlerta;
    alert.replace(QStringLiteral("%TAGNIVEL%"), TagNivel());
    alert.replace(QStringLiteral("%TAG%"), TAG);
    alert.replace(QStringLiteral("%ID%"), ID);
    alert.replace(QStringLiteral("%MSG%"), Alerta);
    alert.replace(QStringLiteral("%DESCRICAO%"), Descricao.trimmed());
    ListaDeAlertas << alert;
}

void TGerador::wTexto(const QString &Texto)
{
    // Appended as given, with no escaping and no indentation.
    ArquivoFormatoXML += Texto;
}

bool TGerador::SalvarArquivo(const QString &CaminhoArquivo, TFormatoGravacao FormatoGravacao)
{
    // The file is truncated and the chosen text is written as UTF-8 with a final CRLF. The method
    // returns false when the file cannot be opened.
    QFile file(CaminhoArquivo);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QString &text = FormatoGravacao == fgTXT ? ArquivoFormatoTXT : ArquivoFormatoXML;
    file.write((text + QStringLiteral("\r\n")).toUtf8());
    return true;
}

void TGerador::wCampoNFSe(TTipoCampo Tipo, const QString &ID, const QString &TAG, qint16 min, qint16 max,
                          qint16 ocorrencias, const QVariant &valor, const QString &Descricao,
                          bool ParseTextoXML, const QString &Atributo)
{
    // Prefixo goes in front of the trimmed tag. wCampo then trims the joined name again.
    wCampo(Tipo, ID, Prefixo + TAG.trimmed(), min, max, ocorrencias, valor, Descricao, ParseTextoXML, Atributo);
}

void TGerador::wGrupoNFSe(const QString &TAG, const QString &ID, bool Identar)
{
    // For a closing tag the "/" stays in front, so "/x" becomes "/" + Prefixo + "x".
    if (TAG.startsWith(u'/'))
        wGrupo(u'/' + Prefixo + TAG.mid(1), ID, Identar);
    else
        wGrupo(Prefixo + TAG, ID, Identar);
}

} // namespace corvane::nfce
