/*
 * Decodes and produces "\xHH" escapes and holds the INI store. IniTexto::Carregar parses a text
 * into a two-level hash of lower-cased section and key names, which SecaoExiste, ChaveExiste and
 * Ler then query. IniEscrita collects sections and keys in the order first written, and Texto
 * renders them, escaping each value with EscaparValorIni so that Carregar can decode it back. Each
 * Carregar call discards whatever an earlier call loaded.
 */
#include "nfce/model/ini/initexto.h"

namespace corvane::nfce {

namespace {

// Value of one hexadecimal digit in either case, or -1 for any other character, so the caller can
// turn down an escape.
int valorHexa(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

QString DecodificarEscapesIni(const QString &texto)
{
    // Fast path: a text without "\x" comes back as it is, with no new string built.
    if (!texto.contains(QStringLiteral("\\x")))
        return texto;
    QString saida;
    saida.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        // The test i + 3 < size makes sure both digits exist, so a "\x4" at the very end stays
        // literal. Example: "\x41" gives 4 * 16 + 1 = 65, the character 'A'.
        if (texto[i] == u'\\' && i + 3 < texto.size() && texto[i + 1] == u'x') {
            const int alto = valorHexa(texto[i + 2]);
            const int baixo = valorHexa(texto[i + 3]);
            // When either character is not a hex digit, the backslash is copied on its own and the
            // loop goes on at the 'x', so "\xZZ" comes out unchanged.
            if (alto >= 0 && baixo >= 0) {
                saida += QChar(char16_t(alto * 16 + baixo));
                // Skips the 'x' and the two digits; the loop's ++i then moves past the second
                // digit.
                i += 3;
                continue;
            }
        }
        saida += texto[i];
    }
    return saida;
}

QString EscaparValorIni(const QString &valor)
{
    // Only ever called for codes up to 0xFF (see the condition below), so the result always has
    // exactly two upper-case digits: a tab gives "\x09".
    auto escape = [](QChar c) {
        return QStringLiteral("\\x") + QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper();
    };
    // inicio and fim bound what is left after trimming blanks. The blanks outside that range are
    // escaped, so the reader's trimmed() cannot drop them: " a " is written "\x20a\x20".
    qsizetype inicio = 0;
    qsizetype fim = valor.size();
    while (inicio < fim && valor[inicio].isSpace())
        ++inicio;
    while (fim > inicio && valor[fim - 1].isSpace())
        --fim;
    QString saida;
    saida.reserve(valor.size() + 8);
    for (qsizetype i = 0; i < valor.size(); ++i) {
        const QChar c = valor[i];
        const bool borda = i < inicio || i >= fim;
        if (c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F || (borda && c.unicode() <= 0xFF)
            || (i == 0 && (c == u'[' || c == u';')))
            saida += escape(c);
        else
            saida += c;
    }
    return saida;
}

void IniTexto::Carregar(const QString &texto)
{
    m_secoes.clear();
    // Exactly one of the two decoding points runs, chosen by this flag, so no text is ever decoded
    // twice.
    const bool umaLinha = !texto.contains(u'\n') && !texto.contains(u'\r');
    const QString fonte = umaLinha ? DecodificarEscapesIni(texto) : texto;
    const bool decodificarDepois = !umaLinha;
    // CR LF is replaced before a lone CR, so "a\r\nb" gives two lines, not three with an empty one
    // between.
    const QStringList linhas = QString(fonte).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                   .replace(u'\r', u'\n')
                                   .split(u'\n');
    QHash<QString, QString> *atual = nullptr;
    bool secaoRepetida = false;
    for (const QString &bruta : linhas) {
        const QString linha = bruta.trimmed();
        if (linha.isEmpty() || linha.startsWith(u';'))
            continue;
        if (linha.startsWith(u'[') && linha.endsWith(u']')) {
            QString nome = linha.mid(1, linha.size() - 2).trimmed();
            if (decodificarDepois)
                nome = DecodificarEscapesIni(nome);
            const QString chaveSecao = nome.toLower();
            // A repeated section sets atual to null, so its keys are skipped until the next
            // header. The first occurrence wins.
            secaoRepetida = m_secoes.contains(chaveSecao);
            atual = secaoRepetida ? nullptr : &m_secoes[chaveSecao];
            continue;
        }
        // Key lines that come before any section header are ignored.
        if (!atual || secaoRepetida)
            continue;
        const qsizetype igual = linha.indexOf(u'=');
        if (igual < 0)
            continue;
        QString chave = linha.left(igual).trimmed();
        QString valor = linha.mid(igual + 1).trimmed();
        if (decodificarDepois) {
            chave = DecodificarEscapesIni(chave);
            valor = DecodificarEscapesIni(valor);
        }
        const QString k = chave.toLower();
        // The first occurrence of a key wins; later duplicates are dropped.
        if (!atual->contains(k))
            atual->insert(k, valor);
    }
}

bool IniTexto::SecaoExiste(const QString &secao) const
{
    return m_secoes.contains(secao.toLower());
}

bool IniTexto::ChaveExiste(const QString &secao, const QString &chave) const
{
    const auto it = m_secoes.constFind(secao.toLower());
    return it != m_secoes.cend() && it->contains(chave.toLower());
}

QString IniTexto::Ler(const QString &secao, const QString &chave, const QString &padrao) const
{
    const auto it = m_secoes.constFind(secao.toLower());
    if (it == m_secoes.cend())
        return padrao;
    const auto v = it->constFind(chave.toLower());
    // A key present with an empty value returns that empty value, not padrao.
    return v == it->cend() ? padrao : *v;
}

void IniEscrita::Escrever(const QString &secao, const QString &chave, const QString &valor)
{
    const QString s = secao.toLower();
    auto it = m_indice.constFind(s);
    int pos;
    // A new section is appended at the end. Its name keeps the case it was given for output, while
    // lookup uses the lower-cased name.
    if (it == m_indice.cend()) {
        pos = int(m_secoes.size());
        m_secoes.append(Secao{secao, {}, {}});
        m_indice.insert(s, pos);
    } else {
        pos = *it;
    }
    Secao &sec = m_secoes[pos];
    const QString k = chave.toLower();
    // The key joins the order list only the first time it is written; insert overwrites the value,
    // so the last value is the one rendered.
    if (!sec.valores.contains(k))
        sec.chaves.append(chave);
    sec.valores.insert(k, valor);
}

QString IniEscrita::Texto() const
{
    QString texto;
    for (const Secao &sec : m_secoes) {
        texto += u'[' + sec.nome + QStringLiteral("]\r\n");
        for (const QString &chave : sec.chaves)
            texto += chave + u'=' + EscaparValorIni(sec.valores.value(chave.toLower())) + QStringLiteral("\r\n");
    }
    return texto;
}

} // namespace corvane::nfce
