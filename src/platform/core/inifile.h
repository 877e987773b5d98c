// A small INI file in the manner the configuration files of the till use:
// sections and keys are matched ignoring letter case, values are the text after the
// first "=" (trimmed), lines starting with ";" or "#" are comments, and the order of
// sections and keys is kept when the file is written back.
//
// Reading a file that does not exist gives an empty INI. Writes change memory only;
// `save()` writes the file (as UTF-8). Files written by Windows programs in
// Windows-1252 are read correctly: text that is not valid UTF-8 is taken as Latin-1.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace corvane {

class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(const QString &fileName);

    // Loads the file named at construction (or the one given); a missing file is empty.
    bool load(const QString &fileName = QString());
    // Parses INI text.
    void loadFromText(const QString &text);
    // Writes the file back; false when it cannot be written.
    bool save(const QString &fileName = QString()) const;
    QString toText() const;

    QString fileName() const { return m_fileName; }

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    QString readString(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    // An absent key or a text that is not a whole number gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue = 0) const;
    // "1"/"0" as written by writeBool; "true"/"false" are accepted too.
    bool readBool(const QString &section, const QString &key, bool defaultValue = false) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

private:
    struct Entry
    {
        QString key;     // empty for a comment or blank line kept as is
        QString value;   // the raw line for comments
    };
    struct Section
    {
        QString name;
        QVector<Entry> entries;
    };

    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);
    const Entry *findEntry(const QString &section, const QString &key) const;
    void indexa(int secao);
    void reindexa();

    QString m_fileName;
    QVector<Section> m_sections;
    // Each section's place by its case-folded name (the first one of a name), kept by every change
    // of the sections: a file of many sections is read without comparing its names one by one.
    QHash<QString, int> m_indice;
};

} // namespace corvane
