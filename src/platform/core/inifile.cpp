/*
 * Keeps an INI file in memory as an ordered list of sections, each an ordered list of entries, so
 * that toText and save write back comments, blank lines and order as they were read. load decodes
 * the file and hands the text to loadFromText, which rebuilds the list. Section 0, when present,
 * is a nameless section for the lines before the first header and is written without a header. A
 * hash from case-folded section name to position spares lookups a scan of the sections, so every
 * call that adds, removes or moves sections must update it. Lookups ignore case and take the first
 * match.
 */
#include "platform/core/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace corvane {

IniFile::IniFile(const QString &fileName)
    : m_fileName(fileName)
{
    load();
}

bool IniFile::load(const QString &fileName)
{
    if (!fileName.isEmpty())
        m_fileName = fileName;
    // Cleared before the open so that a failed load leaves no sections at all, not the previous
    // file's; writeString then recreates section 0.
    m_sections.clear();
    m_indice.clear();
    QFile file(m_fileName);
    if (m_fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // Bytes that are not valid UTF-8 are read again as Latin-1, where every byte maps to one
    // character, so no byte is lost.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    loadFromText(text);
    return true;
}

void IniFile::loadFromText(const QString &text)
{
    m_sections.clear();
    m_indice.clear();
    m_sections.append(Section{}); // lines before the first section header
    QString content = text;
    // A leading byte order mark is dropped so that it does not become part of the first key or
    // header.
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    const QStringList lines = content.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            // "[ Vendas ]" gives the name "Vendas"; "[]" gives a section named by the empty text.
            m_sections.append(Section{trimmed.mid(1, trimmed.size() - 2).trimmed(), {}});
            // Indexed as soon as it is appended, so a later duplicate header leaves the index
            // pointing at the first one.
            indexa(int(m_sections.size()) - 1);
            continue;
        }
        const int eq = trimmed.indexOf(QLatin1Char('='));
        // A line without "=", or with "=" first (eq is 0, as in "=x"), is kept as raw text like a
        // comment rather than read as a key.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'))
            || eq <= 0) {
            // The untrimmed line is stored so that comments and blank lines are written back with
            // their own spacing.
            m_sections.last().entries.append(Entry{QString(), line});
            continue;
        }
        // Splits at the first "=": " Porta = 3050 " gives key "Porta" and value "3050"; "a=b=c"
        // gives key "a" and value "b=c".
        m_sections.last().entries.append(Entry{trimmed.left(eq).trimmed(), trimmed.mid(eq + 1).trimmed()});
    }
    // Drop trailing blank lines of the last section so that save() is stable.
    auto &last = m_sections.last().entries;
    while (!last.isEmpty() && last.last().key.isEmpty() && last.last().value.trimmed().isEmpty())
        last.removeLast();
}

QString IniFile::toText() const
{
    QString out;
    for (int i = 0; i < m_sections.size(); ++i) {
        const Section &s = m_sections[i];
        // Section 0 holds only the lines before the first header, so it gets no header line.
        if (i > 0)
            out += QLatin1Char('[') + s.name + QStringLiteral("]\r\n");
        for (const Entry &e : s.entries) {
            if (e.key.isEmpty())
                out += e.value + QStringLiteral("\r\n");
            else
                out += e.key + QLatin1Char('=') + e.value + QStringLiteral("\r\n");
        }
    }
    return out;
}

bool IniFile::save(const QString &fileName) const
{
    const QString target = fileName.isEmpty() ? m_fileName : fileName;
    if (target.isEmpty())
        return false;
    // The target's folder is created first; QSaveFile replaces the target only when commit
    // succeeds.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(toText().toUtf8());
    return file.commit();
}

void IniFile::indexa(int secao)
{
    // The first section of a name is the one found, as a search from the top finds it.
    const QString nome = m_sections[secao].name.toCaseFolded();
    if (!m_indice.contains(nome))
        m_indice.insert(nome, secao);
}

void IniFile::reindexa()
{
    m_indice.clear();
    // Starts at 1 because section 0 is never indexed, so findSection("") finds only a section
    // written "[]".
    for (int i = 1; i < m_sections.size(); ++i)
        indexa(i);
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    const auto i = m_indice.constFind(name.toCaseFolded());
    // The pointer points into m_sections and stays valid only until the list of sections next
    // changes.
    return i == m_indice.cend() ? nullptr : &m_sections[*i];
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    return const_cast<Section *>(static_cast<const IniFile *>(this)->findSection(name));
}

const IniFile::Entry *IniFile::findEntry(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    // Keyless entries (comments, blank lines) never match; with duplicate keys the first one wins.
    for (const Entry &e : s->entries)
        if (!e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

bool IniFile::sectionExists(const QString &section) const { return findSection(section) != nullptr; }

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return findEntry(section, key) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList names;
    // Skips section 0, so only sections with a header are listed, in file order, duplicates
    // included.
    for (int i = 1; i < m_sections.size(); ++i)
        names << m_sections[i].name;
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            if (!e.key.isEmpty())
                names << e.key;
    return names;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Entry *e = findEntry(section, key);
    return e ? e->value : defaultValue;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const Entry *e = findEntry(section, key);
    if (!e)
        return defaultValue;
    bool ok = false;
    const QString v = e->value.trimmed();
    // A leading "$" reads hexadecimal: "$1F" gives 31; "12abc" or an empty value fails and gives
    // the default.
    int value = v.startsWith(QLatin1Char('$')) ? v.mid(1).toInt(&ok, 16) : v.toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    const Entry *e = findEntry(section, key);
    if (!e)
        return defaultValue;
    const QString v = e->value.trimmed();
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int n = v.toInt(&ok);
    // Any other whole number counts: "2" gives true, "0" false, "yes" the default.
    return ok ? n != 0 : defaultValue;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Covers an object whose load failed and so has no section 0; without this the new section
    // would become section 0 and lose its header on writing.
    if (m_sections.isEmpty())
        m_sections.append(Section{});
    Section *s = findSection(section);
    if (!s) {
        m_sections.append(Section{section, {}});
        indexa(int(m_sections.size()) - 1);
        s = &m_sections.last();
    }
    for (Entry &e : s->entries)
        if (!e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = value;
            return;
        }
    // Insert after the last key, before trailing blank lines or comments.
    int at = s->entries.size();
    // With entries "a=1", "; note", "" the loop stops at 1, so the new key goes between "a=1" and
    // the comment.
    while (at > 0 && s->entries[at - 1].key.isEmpty())
        --at;
    s->entries.insert(at, Entry{key, value});
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    if (Section *s = findSection(section))
        s->entries.erase(std::remove_if(s->entries.begin(), s->entries.end(),
                                        [&](const Entry &e) {
                                            return !e.key.isEmpty()
                                                   && e.key.compare(key, Qt::CaseInsensitive) == 0;
                                        }),
                         s->entries.end());
}

void IniFile::eraseSection(const QString &section)
{
    // Walks from the back so that removals do not shift positions still to visit; every section of
    // that name goes, and the index is rebuilt because later sections moved.
    for (int i = m_sections.size() - 1; i >= 1; --i)
        if (m_sections[i].name.compare(section, Qt::CaseInsensitive) == 0)
            m_sections.removeAt(i);
    reindexa();
}

} // namespace corvane
