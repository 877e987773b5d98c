// TProcNFe: the distribution form of an authorised note (nfeProc: the XML declaration, the signed
// NFe element and the authority's protNFe answer) and the authorisation data of a note.
#pragma once

#include "nfce/model/enums/documento.h"
#include "nfce/model/gerador.h"

#include <QDateTime>
#include <QString>

namespace corvane::nfce {

class TProcNFe
{
public:
    TProcNFe() = default;

    QString PathNFe;            // file of the signed note (used when no XML is given)
    QString PathRetConsReciNFe; // file of a receipt-query answer holding protNFe entries
    QString PathRetConsSitNFe;  // file of a status-query answer
    TTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    QString chNFe;
    QDateTime dhRecbto;
    QString nProt;
    QString digVal;
    int cStat = 0;
    QString xMotivo;
    QString Versao;
    int cMsg = 0;
    QString xMsg;
    QString XML_NFe;  // the signed note's XML (input)
    QString XML_prot; // the protNFe element (input)

    // The writer of the envelope; ArquivoFormatoXML holds the result.
    const TGerador &Gerador() const { return m_gerador; }
    TGerador &Gerador() { return m_gerador; }

    // Copies every field except the writer.
    void Assign(const TProcNFe &source);

    // Builds the envelope into Gerador().ArquivoFormatoXML. The alert list is cleared first.
    // With XML_NFe and XML_prot both empty they are first built from the files named above or,
    // when no answer file is named, from the object's own fields (every text escaped).
    // True only when an envelope was written. On any failure (alerts, a missing note or protocol,
    // a note without its NFe element) the result is false, the alerts say why and the writer's
    // XML is empty: it never keeps the text of an earlier envelope.
    bool GerarXML();

private:
    QString protocolFromOwnFields() const;
    bool protocolFromReceiptAnswer();
    bool protocolFromStatusAnswer();

    TGerador m_gerador;
};

} // namespace corvane::nfce
