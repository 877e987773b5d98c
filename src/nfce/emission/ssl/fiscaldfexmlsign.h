// The XML-signature strategies of TDFeSSL.
//
// TDFeSSLXmlSignMsXml (xsMsXml) and TDFeSSLXmlSignMsXmlCapicom (xsMsXmlCapicom, the shop's
// set-up) insert the empty template into the text, then sign it with xmlsec1 using the
// loaded certificate's key. TDFeSSLXmlSignLibXml2 (xsLibXml2) builds the signature itself
// from libxml2's canonical forms and the crypto strategy's hashes.
//
// What every strategy writes: an enveloped XML-DSig signature of the element named by the
// identifier attribute (Id) of docElement, as docElement's last child, in the default
// namespace (no "ds:" prefix), Canonical XML 1.0, RSA-SHA1 with SHA-1 digests (unless the
// facade's SSLDgst asks for SHA-256/512), exactly one X509Certificate (the shop's, never
// the CA chain), Base64 on one line, and no line breaks anywhere in the result.
// Documents are parsed without network access, external entities or DTD loading.
#pragma once

#include "nfce/emission/ssl/fiscaldfessl.h"
#include "nfce/emission/ssl/xmlsupport.h"

#include <libxml/tree.h>

namespace corvane::nfce {

class TDFeSSLXmlSignMsXml : public TDFeSSLXmlSignClass
{
public:
    using TDFeSSLXmlSignClass::TDFeSSLXmlSignClass;

    QString ClassName() const override { return QStringLiteral("TDFeSSLXmlSignMsXml"); }

    QString Assinar(const QString &ConteudoXML, const QString &docElement, const QString &infElement,
                    const QString &SignatureNode, const QString &SelectionNamespaces, const QString &IdSignature,
                    const QString &IdAttr) override;
    // Schema errors give the first error's reason; an unparsable text gives "Não foi possível
    // carregar o arquivo." with the error code, line and position.
    bool Validar(const QString &ConteudoXML, const QString &ArqSchema, QString &MsgErro) override;
    bool VerificarAssinatura(const QString &ConteudoXML, QString &MsgErro, const QString &infElement,
                             const QString &SignatureNode, const QString &SelectionNamespaces,
                             const QString &IdSignature, const QString &IdAttr) override;

    // Blank SignatureNode: ".//ds:Signature"; SelectionNamespaces always starts with the
    // declaration of the ds prefix.
    static void VerificarValoresPadrao(QString &SignatureNode, QString &SelectionNamespaces);

    // The signature element as Assinar's text would hold it, written from the signed document's
    // signature node alone.
    QString AssinaturaDe(const QString &ConteudoXML, const QString &docElement, const QString &infElement,
                         const QString &SignatureNode, const QString &SelectionNamespaces, const QString &IdSignature,
                         const QString &IdAttr) override;

    quint64 GeracaoAssinado() const override { return m_assinado ? m_geracao : 0; }
    bool AcrescentarAoAssinado(quint64 geracao, const QString &fragmento, const QString &depoisDe) override;
    std::optional<bool> ValidarAssinado(quint64 geracao, const QString &ArqSchema, QString &MsgErro) override;

protected:
    // The loaded certificate's context this strategy signs with (loading it when needed);
    // viaCapicom tells whether it comes from the CAPICOM store.
    virtual const TCertContext *ContextoAssinatura(bool &viaCapicom);

private:
    // Signs the text's document in place (the template put in first when needed) and gives the
    // signature node, with exactly one X509Certificate, the shop's.
    xmlNode *assinarDocumento(ssl::XmlDocPtr &doc, const QString &ConteudoXML, const QString &docElement,
                              const QString &SignatureNode, const QString &SelectionNamespaces,
                              const QString &IdSignature, const QString &IdAttr, const TCertContext *contexto,
                              bool viaCapicom);
    void guardarAssinado(ssl::XmlDocPtr doc, xmlNode *signature);

    // The last signed document, its text nodes made as the returned text has them.
    ssl::XmlDocPtr m_assinado;
    quint64 m_geracao = 0;
};

class TDFeSSLXmlSignMsXmlCapicom : public TDFeSSLXmlSignMsXml
{
public:
    using TDFeSSLXmlSignMsXml::TDFeSSLXmlSignMsXml;

    QString ClassName() const override { return QStringLiteral("TDFeSSLXmlSignMsXmlCapicom"); }

protected:
    const TCertContext *ContextoAssinatura(bool &viaCapicom) override;
};

class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass
{
public:
    using TDFeSSLXmlSignClass::TDFeSSLXmlSignClass;

    QString ClassName() const override { return QStringLiteral("TDFeSSLXmlSignLibXml2"); }

    QString Assinar(const QString &ConteudoXML, const QString &docElement, const QString &infElement,
                    const QString &SignatureNode, const QString &SelectionNamespaces, const QString &IdSignature,
                    const QString &IdAttr) override;
    bool Validar(const QString &ConteudoXML, const QString &ArqSchema, QString &MsgErro) override;
    bool VerificarAssinatura(const QString &ConteudoXML, QString &MsgErro, const QString &infElement,
                             const QString &SignatureNode, const QString &SelectionNamespaces,
                             const QString &IdSignature, const QString &IdAttr) override;

    // Always "Signature" in the XML-Signature namespace, whatever the caller gave.
    virtual void VerificarValoresPadrao(QString &SignatureNode, QString &SelectionNamespaces);

protected:
    xmlNode *LocalizarNo(xmlNode *node, const QString &name, const char *ns = nullptr);
    QByteArray CanonizarElemento(xmlDoc *doc, const QString &elementName);
    QByteArray CanonizarNo(xmlDoc *doc, xmlNode *node);
    xmlNode *LocalizarAssinatura(xmlDoc *doc, QString SignatureNode, const QString &infElement,
                                 QString SelectionNamespaces);
    xmlNode *AdicionarNode(xmlDoc *doc, const QString &fragment, const QString &docElement);
};

} // namespace corvane::nfce
