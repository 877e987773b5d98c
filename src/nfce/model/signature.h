// TSignature: the four variable parts of a note's XML signature and the Signature element
// written from them (always RSA-SHA1 / SHA-1, Canonical XML 1.0, enveloped).
#pragma once

#include "nfce/model/gerador.h"

#include <QString>

namespace corvane::nfce {

class TSignature
{
public:
    TSignature() = default;

    QString URI;             // "#" followed by the signed element's identifier ("#NFe" + key)
    QString DigestValue;     // Base64 digest of the signed element
    QString SignatureValue;  // Base64 signature
    QString X509Certificate; // Base64 of the signer's certificate

    TGerador &Gerador() { return m_gerador; }
    const TGerador &Gerador() const { return m_gerador; }

    void Clear();
    // Copies the four texts (the writer stays).
    void Assign(const TSignature &source);
    // Writes the element into Gerador().ArquivoFormatoXML (replacing its text); true when the
    // writer's alert list is empty. The list is not cleared here: alerts of earlier writings stay.
    // The Base64 values are written unchanged; a value over 999 characters is written whole with
    // the alert "Tamanho maior que o máximo permitido".
    bool GerarXML();

private:
    TGerador m_gerador;
};

} // namespace corvane::nfce
