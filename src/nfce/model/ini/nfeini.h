// The note INI interchange: a note tree read from and written to the flat INI layout in which other
// programs hand a note to the emitter (one section per XML group, one key per field; numbered
// sections for lists: Produto001, NVE001002, LADI001002003).
//
// Formats are fixed, whatever the machine's locale: numbers are written with a decimal comma, no
// thousands separator and no trailing zeros, and read with "." or "," as the decimal separator;
// dates are written day/month/year ("31/12/2020", with " hh:mm:ss" for a date-time that is not
// at midnight) and read with "/" or "-" between the parts (also year first).
//
// What callers may rely on:
//  - a note written by GerarNFeIni and read back by LerNFeIni gives the same XML: every field the
//    writer knows is written under a key the reader reads (the pick-up and delivery places whole,
//    the authorised XML readers, the technical responsible, the issuer's cUF and cMunFG, every
//    export detail numbered without gaps, the contingency time with its time of day, the
//    intermediary indicator indIntermed and a payment's description xPag);
//  - a value that is present but unreadable where the layout needs a number (money, quantities,
//    rates, the strict integers) or a date raises EFiscalDFeException naming the section and the
//    key; only plain integer keys fall back to their defaults, as the layout says;
//  - text is kept whole (no code-page conversion); values that would break a line or the file's
//    structure are written with "\xHH" escapes, which the reader decodes.
#pragma once

#include "nfce/model/ini/initexto.h"
#include "nfce/model/nfe/nfe.h"

#include <QString>

namespace corvane::nfce {

// The configured values the reader falls back to.
struct PadroesNFeIni
{
    double versao = 4.0;            // infNFe versao
    QString tpEmis = QStringLiteral("1"); // the configured emission form's code
    QString tpAmb = QStringLiteral("2");  // the configured environment's code
};

// Fills the note from the INI store, appending to its lists. Raises EFiscalDFeException on an
// unreadable number or date (the note keeps what was read before).
void LerNFeIni(TNFe &nfe, const IniTexto &ini, const PadroesNFeIni &padroes);
// The INI text of the note (sections in the layout's order, CR LF, no blank lines).
QString GerarNFeIni(const TNFe &nfe);

} // namespace corvane::nfce
