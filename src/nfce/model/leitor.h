// TLeitor: reads values out of an XML text by plain text search, without a document tree.
//
// The caller loads the whole text, cuts out a group (the n-th occurrence of a tag at a nesting
// level) with rExtrai, then reads that group's fields and attributes by tag name and type. Group
// tags match exactly (with or without attributes, or with a namespace-style colon); field tags
// match without regard to letter case.
//
// Cost: walking the items of a group one after another (item 1, 2, 3, ... at the same level, from
// the same parent) resumes where the previous item ended, so reading a note is linear in its size.
// The results are those of a fresh scan from the start: each level remembers its parent's text
// version, tags and item, and any change starts over.
#pragma once

#include "core/decimal4.h"
#include "nfce/model/enums/itens.h"

#include <QIODevice>
#include <QString>
#include <QVariant>

#include <array>

namespace corvane::nfce {

using core::Decimal4;

class TLeitor
{
public:
    static constexpr int NiveisMaximos = 11; // levels 0 (the whole text) to 10

    TLeitor() = default;

    const QString &Arquivo() const { return m_arquivo; }
    void setArquivo(const QString &texto);
    // The group cut out by the last rExtrai (or set directly); fields and attributes read from it.
    const QString &Grupo() const { return m_grupo; }
    void setGrupo(const QString &texto);

    // Loads a file: a byte-order mark selects UTF-8 or UTF-16, otherwise UTF-8 when the bytes are
    // valid UTF-8, else Latin-1. The lines are joined by CR LF with a CR LF after the last one.
    // A missing or unreadable file throws EFiscalDFeException.
    bool CarregarArquivo(const QString &CaminhoArquivo);
    // Sets Arquivo to the text of a stream (UTF-8).
    bool CarregarArquivo(QIODevice *Stream);

    // The item-th group (from 1) opening with TagInicio and closing with TagFim (empty: TagInicio),
    // cut from the text of level nivel - 1; stored as level nivel and in Grupo. Empty when none.
    QString rExtrai(int nivel, const QString &TagInicio, const QString &TagFim = QString(), int item = 1);
    // Field TAG of Grupo read as Tipo; TAGparada names a tag before which the field must stand.
    // Texts give QString, tcInt qint64, decimal types double, date types QDateTime (invalid: the
    // zero date-time), tcHor/tcHorCFe QTime. tcBoolStr, tcStrOrig and tcNumStr (and unreadable
    // date or time parts) throw EFiscalDFeException.
    QVariant rCampo(TTipoCampo Tipo, const QString &TAG, const QString &TAGparada = QString());
    // The field read as an exact decimal (four places, halves away from zero); 0 when empty or
    // unreadable. For amounts of the note tree, which must not pass through a binary float.
    Decimal4 rCampoDecimal(const QString &TAG, const QString &TAGparada = QString());
    // The "CNPJ" field of Grupo; when blank, the "CPF" field.
    QString rCampoCNPJCPF(const QString &TAGparada = QString());
    // An attribute of Grupo as text (of the tag Tag when it is given and found).
    QVariant rAtributo(const QString &Atributo, const QString &Tag = QString());
    // 1-based position of the last occurrence of SubStr in S, 0 when none.
    static int PosLast(const QString &SubStr, const QString &S);

    // The text of a level (0 is Arquivo), for callers that walk levels by hand.
    QString Nivel(int nivel) const;

private:
    struct Cursor
    {
        quint64 parentVersion = 0;
        QString tagInicio;
        QString tagFim;
        int skipped = -1;    // closings skipped so far (item - 1 of the last call); -1: none
        qsizetype position = 0; // where the working text begins after those closings
    };

    void setNivel(int nivel, const QString &texto);
    QString fieldContent(const QString &TAG, const QString &TAGparada);
    const QString &grupoUpper();

    QString m_arquivo;
    QString m_grupo;
    QString m_grupoUpper;
    bool m_grupoUpperValid = false;
    std::array<QString, NiveisMaximos> m_nivel;
    std::array<quint64, NiveisMaximos> m_versao{};
    std::array<Cursor, NiveisMaximos> m_cursor;
    quint64 m_proximaVersao = 1;
};

} // namespace corvane::nfce
