// The flat text (TXT) form of a note: one record per line, fields separated by "|", in the record
// layout of the tax authorities' text import format.
//
// The note writer fills it beside the XML when asked (TNFeW option GerarTXTSimultaneamente): each
// group it opens appends the records of that group's layout identifier, each field it writes fills
// the first unfilled marker of its name in those records, and the final step drops the records
// nobody filled. Without a layout (the default) every step does nothing.
#pragma once

#include "nfce/model/gerador.h"

#include <QString>
#include <QStringList>

namespace corvane::nfce {

// The layout table of a version, one line per record, upper-cased: "<" + group identifier + ">" +
// blanks + the record code, then "|" + field name + "¨" per field ("¨" marks an unfilled field).
// Only "4.00" has a table (124 lines: the header and the records of the 4.00 text layout); the
// records of the older text layouts are not kept, so "1.10", "2.00", "3.10" and any other version
// give an empty text and the writer then builds no TXT.
QString ObterLayoutTXT(const QString &versao);

class TNFeTXT
{
public:
    explicit TNFeTXT(TGerador &gerador) : m_gerador(gerador) {}

    // Empties the layout and the text; with `layout` not empty, loads it (lines of ObterLayoutTXT).
    void Iniciar(const QString &layout);
    bool Ativo() const { return !m_gerador.LayoutArquivoTXT.isEmpty(); }

    // A group was opened with this identifier (empty for a closing group).
    void gtNivel(const QString &ID);
    // A field (or a group attribute) was written with this content.
    void gtCampo(const QString &Tag, const QString &valor);
    // The final step: drops unfilled records, puts the identifier in place of ^ID^, empties the
    // unfilled fields and joins the records by CR LF into Gerador().ArquivoFormatoTXT.
    void gtAjustarRegistros(const QString &ID);

private:
    TGerador &m_gerador;
    QStringList m_linhas;
};

} // namespace corvane::nfce
