/*
 * Keeps the four variable texts of an XML signature and writes them into a fixed Signature element
 * through its own TGerador. The canonicalization, signature, transform and digest algorithm URIs
 * are constants, so only URI, DigestValue, SignatureValue and X509Certificate change between
 * notes. Each GerarXML replaces the writer's text but keeps the alerts already in its list, so the
 * result also reflects earlier writings.
 */
#include "nfce/model/signature.h"

#include "nfce/model/validation.h"

namespace corvane::nfce {

void TSignature::Clear()
{
    URI.clear();
    DigestValue.clear();
    SignatureValue.clear();
    X509Certificate.clear();
}

void TSignature::Assign(const TSignature &source)
{
    URI = source.URI;
    DigestValue = source.DigestValue;
    SignatureValue = source.SignatureValue;
    X509Certificate = source.X509Certificate;
}

bool TSignature::GerarXML()
{
    TGerador &g = m_gerador;
    g.ArquivoFormatoXML.clear();
    g.Opcoes.TagVaziaNoFormatoResumido = false;
    // These tags lower the indentation again, so that the empty method and transform elements
    // (written as opening group tags ending in "/") leave the element balanced.
    g.FIgnorarTagIdentacao = QStringLiteral("|Reference URI|SignatureMethod|/Transforms|/Reference|"
                                            "Transform Algorithm=\"http://www.w3.org/TR|");

    // The same Canonical XML 1.0 URI serves as both the canonicalization method and the second
    // transform.
    const QString c14n = QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
    g.wGrupo(QStringLiteral("Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\""), QStringLiteral("XS01"));
    g.wGrupo(QStringLiteral("SignedInfo"), QStringLiteral("XS02"));
    g.wGrupo(QStringLiteral("CanonicalizationMethod Algorithm=\"%1\"/").arg(c14n), QStringLiteral("XS03"));
    g.wGrupo(QStringLiteral("SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/"),
             QStringLiteral("XS05"));
    // URI is escaped because it is written inside an attribute; an empty URI gives URI="".
    g.wGrupo(QStringLiteral("Reference URI=\"%1\"").arg(EscaparTextoXML(URI)), QStringLiteral("XS07"));
    g.wGrupo(QStringLiteral("Transforms"), QStringLiteral("XS10"));
    // Both transforms carry the identifier "SX12", so an alert on either one names the same
    // identifier.
    g.wGrupo(QStringLiteral("Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/"),
             QStringLiteral("SX12"));
    g.wGrupo(QStringLiteral("Transform Algorithm=\"%1\"/").arg(c14n), QStringLiteral("SX12"));
    g.wGrupo(QStringLiteral("/Transforms"));
    g.wGrupo(QStringLiteral("DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/"),
             QStringLiteral("XS15"));
    // The order is the one the XML-DSig schema fixes: DigestValue closes Reference, and
    // SignatureValue follows the closing of SignedInfo.
    g.wCampo(tcStr, QStringLiteral("XS17"), QStringLiteral("DigestValue"), 0, 999, 1, DigestValue,
             QStringLiteral("Digest Value"), false);
    g.wGrupo(QStringLiteral("/Reference"));
    g.wGrupo(QStringLiteral("/SignedInfo"));
    g.wCampo(tcStr, QStringLiteral("XS18"), QStringLiteral("SignatureValue"), 0, 999, 1, SignatureValue,
             QStringLiteral("Signature Value"), false);
    // KeyInfo carries only the certificate and no other key data.
    g.wGrupo(QStringLiteral("KeyInfo"), QStringLiteral("XS19"));
    g.wGrupo(QStringLiteral("X509Data"), QStringLiteral("XS20"));
    g.wCampo(tcStr, QStringLiteral("XS21"), QStringLiteral("X509Certificate"), 0, 999, 1, X509Certificate,
             QStringLiteral("X509 Certificate"), false);
    g.wGrupo(QStringLiteral("/X509Data"));
    g.wGrupo(QStringLiteral("/KeyInfo"));
    g.wGrupo(QStringLiteral("/Signature"));
    return g.ListaDeAlertas.isEmpty();
}

} // namespace corvane::nfce
