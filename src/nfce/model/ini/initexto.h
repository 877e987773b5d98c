// The text store of the note INI interchange: the reading rules of its sections and keys, and the
// writer that renders them back.
//
// Reading (IniTexto): lines are trimmed; empty lines and lines starting with ";" are skipped; a
// line "[name]" opens a section; any other line inside a section is "key=value", split at its
// first "=" and both parts trimmed. Names match without regard to case, and when a section or a
// key occurs twice the first occurrence is the one read. A key present with an empty value is
// present (empty), not absent.
//
// Escapes: a backslash, a lower-case "x" and two hexadecimal digits stand for the character of
// that code. A text given on one line (no line break at all) is decoded before it is split into
// lines, so "[ide]\x0AnatOp=VENDA" reads as two lines; a text of several lines is split first and
// each section name, key and value decoded afterwards, so a value written with the escapes of
// EscaparValorIni (line breaks, a leading "[" or ";", blanks at its ends, backslashes) comes back
// whole. An escape whose two characters are not both hexadecimal digits stays as it is.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvane::nfce {

// Every "\xHH" of the text replaced by its character.
QString DecodificarEscapesIni(const QString &texto);
// The value with escapes where a plain value would be lost or change the file's structure: every
// backslash, control character (line breaks, tabs...), a leading "[" or ";" and the blanks at
// either end. Any other character, accented letters included, is written as it is.
QString EscaparValorIni(const QString &valor);

class IniTexto
{
public:
    IniTexto() = default;
    explicit IniTexto(const QString &texto) { Carregar(texto); }
    void Carregar(const QString &texto);

    bool SecaoExiste(const QString &secao) const;
    bool ChaveExiste(const QString &secao, const QString &chave) const;
    // The value of the key; `padrao` when the key or its section is absent.
    QString Ler(const QString &secao, const QString &chave, const QString &padrao = QString()) const;

private:
    // Lower-cased section name -> lower-cased key -> value (first occurrences only).
    QHash<QString, QHash<QString, QString>> m_secoes;
};

// Renders sections and keys in the order first written; a key written twice keeps its first place
// and its last value. Lines end with CR LF, no blank line between sections, and the text ends with
// a line break. Values are escaped with EscaparValorIni.
class IniEscrita
{
public:
    void Escrever(const QString &secao, const QString &chave, const QString &valor);
    QString Texto() const;

private:
    struct Secao
    {
        QString nome;
        QStringList chaves;
        QHash<QString, QString> valores;
    };
    QList<Secao> m_secoes;
    QHash<QString, int> m_indice; // lower-cased name -> position in m_secoes
};

} // namespace corvane::nfce
