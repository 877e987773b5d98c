/*
 * Signs and checks XML-DSig signatures on fiscal XML documents in two ways. The xmlsec signer
 * (TDFeSSLXmlSignMsXml, whose Capicom variant differs only in where it gets the certificate
 * context) signs a template in place with xmlsec. The libxml2 signer canonicalizes the content and
 * fills DigestValue, SignatureValue and X509Certificate itself through FpDFeSSL's hashing. The
 * shared base helpers add the template just before the closing tag of the document element, tidy
 * the signed text, and read the digest algorithm from SignatureMethod. The xmlsec signer keeps its
 * signed tree under a generation counter, so AcrescentarAoAssinado and ValidarAssinado can work on
 * that exact tree later; ValidarAssinado uses the tree up. Line breaks are taken out before
 * parsing, so the signed bytes match the returned text.
 */
#include "nfce/emission/ssl/fiscaldfexmlsign.h"

#include "nfce/emission/ssl/fiscaldfecrypt.h"
#include "nfce/emission/ssl/opensslsupport.h"
#include "nfce/emission/ssl/xmlsupport.h"

#include <xmlsec/keys.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

namespace corvane::nfce {

using namespace corvane::nfce::ssl;

namespace {

// Reinterprets a C string as xmlChar for libxml2 calls without copying, so the result is valid
// only while s is.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// A namespace declaration, not a bare URI: it is put in front of the selection namespaces so the
// ds: prefix in the default XPath resolves.
const QString kDsDecl = QStringLiteral("xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"");
// Put back in front of the libxml2 signer's output only when the input itself declared UTF-8.
const QString kDeclUtf8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// The signed content must be exactly what is returned, and the result carries no line
// breaks: they are taken out before signing, never after.
QString semQuebras(QString text)
{
    // Both kinds of break go, so "<a>\r\n<b/>" becomes "<a><b/>".
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text;
}

// The XML declaration (from "<?xml" to "?>") at the start of a text, or blank.
QString declaracaoDe(const QString &text)
{
    // Any "<?" is accepted, not just "<?xml", but only when nothing except whitespace comes before
    // it: "  <?xml ...?><a/>" yields the declaration, while "<a/><?pi?>" yields blank.
    const int a = text.indexOf(QLatin1String("<?"));
    if (a < 0 || !text.left(a).trimmed().isEmpty())
        return QString();
    // The search for "?>" starts at the opening "<?". If there is none, the result is blank
    // instead of a partial declaration.
    const int b = text.indexOf(QLatin1String("?>"), a);
    return b < 0 ? QString() : text.mid(a, b + 2 - a);
}

// Case-insensitive. True only when "utf-8" appears somewhere after the word "encoding":
// encoding="UTF-8" gives true, while a declaration with no encoding, or a blank one, gives false.
bool declaraUtf8(const QString &declaracao)
{
    const QString d = declaracao.toLower();
    const int enc = d.indexOf(QLatin1String("encoding"));
    return enc >= 0 && d.indexOf(QLatin1String("utf-8"), enc) >= 0;
}

// Lets every throw path in the signers destroy the xmlsec context, along with the key it holds.
struct DSigCtxDeleter { void operator()(xmlSecDSigCtx *p) const { xmlSecDSigCtxDestroy(p); } };
using DSigCtxPtr = std::unique_ptr<xmlSecDSigCtx, DSigCtxDeleter>;

// An xmlsec key holding its own reference to the OpenSSL key.
xmlSecKeyPtr chaveXmlSec(EVP_PKEY *pkey)
{
    // The key is duplicated so the caller keeps ownership of pkey, and the xmlsec key data owns
    // only the duplicate.
    EVP_PKEY *dup = xmlSecOpenSSLEvpKeyDup(pkey);
    if (!dup)
        return nullptr;
    // If adopt fails, nothing has taken the duplicate, so it is freed here. Once adopt succeeds,
    // data is responsible for it.
    xmlSecKeyDataPtr data = xmlSecOpenSSLEvpKeyAdopt(dup);
    if (!data) {
        EVP_PKEY_free(dup);
        return nullptr;
    }
    xmlSecKeyPtr key = xmlSecKeyCreate();
    // On any failure here both the data and the partly built key are destroyed, and null is
    // returned. Callers detect that through a null signKey.
    if (!key || xmlSecKeySetValue(key, data) < 0) {
        xmlSecKeyDataDestroy(data);
        if (key)
            xmlSecKeyDestroy(key);
        return nullptr;
    }
    return key;
}

DSigCtxPtr contextoDSig(EVP_PKEY *pkey)
{
    // Created with no keys manager, so signing and verifying can use only the key set directly on
    // signKey.
    DSigCtxPtr ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx)
        return ctx;
    // May be null when chaveXmlSec failed. Both callers check signKey before they sign or verify,
    // and the context destroys the key with itself.
    ctx->signKey = chaveXmlSec(pkey);
    // Only references inside the document: nothing is ever fetched from elsewhere.
    ctx->enabledReferenceUris = xmlSecTransformUriType(xmlSecTransformUriTypeEmpty
                                                       | xmlSecTransformUriTypeSameDocument);
    return ctx;
}

// Returns the first direct child element with this local name in the xmldsig namespace. A null
// parent gives null, so calls can be chained, as in AssinaturaDe.
xmlNode *filhoDSig(xmlNode *parent, const char *name)
{
    for (xmlNode *c = parent ? parent->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, X(name)) && c->ns
            && xmlStrEqual(c->ns->href, X(kDSigNamespace)))
            return c;
    return nullptr;
}

// The signature's text nodes as AjustarXMLAssinado leaves them in the text: without line
// breaks, and from the signature value on without blanks either.
void ajustarComoTexto(xmlNode *no, bool semBrancos)
{
    // semBrancos is a by-value parameter that is reassigned inside the loop. Once a SignatureValue
    // child is met, the flag stays true for that element and for every later sibling, such as
    // KeyInfo.
    for (xmlNode *c = no ? no->children : nullptr; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) {
            semBrancos = semBrancos || xmlStrEqual(c->name, X("SignatureValue"));
            ajustarComoTexto(c, semBrancos);
        } else if (c->type == XML_TEXT_NODE && c->content) {
            // Content is UTF-8. Removing the ASCII bytes '\n', '\r' and ' ' cannot split a
            // multibyte character.
            QByteArray texto(reinterpret_cast<const char *>(c->content));
            const qsizetype antes = texto.size();
            texto.replace('\n', QByteArray()).replace('\r', QByteArray());
            if (semBrancos)
                texto.replace(' ', QByteArray());
            // A text node is rewritten only when a byte was actually removed; untouched nodes are
            // left as they are.
            if (texto.size() != antes)
                xmlNodeSetContent(c, X(texto.constData()));
        }
    }
}

} // namespace

// ---------------------------------------------------------------- helpers of the base

QString TDFeSSLXmlSignClass::AdicionarSignatureElement(const QString &ConteudoXML, bool AddX509Data,
                                                       const QString &docElement, const QString &IdSignature,
                                                       const QString &IdAttr)
{
    // The template goes right before the last exact "</docElement>". With docElement "NFe", the
    // text "...</infNFe></NFe>" becomes "...</infNFe>TEMPLATE</NFe>", so the signature is the last
    // child of NFe.
    const QString uri = ExtrairURI(ConteudoXML, docElement, IdAttr);
    const QString fechamento = QStringLiteral("</") + docElement + QLatin1Char('>');
    const int pos = ConteudoXML.lastIndexOf(fechamento);
    if (pos < 0)
        throw EFiscalDFeException(QStringLiteral("Não encontrei final do elemento: ") + fechamento);
    // The template's algorithms come from FpDFeSSL->SSLDgst(). The URI comes from the text before
    // insertion.
    return ConteudoXML.left(pos) + MontarModeloAssinatura(uri, AddX509Data, IdSignature, FpDFeSSL->SSLDgst())
           + ConteudoXML.mid(pos);
}

// Normalizes serialized signed XML: drops a non-UTF-8 declaration, removes line breaks, sets or
// trims the certificates after the last SignatureValue, and removes spaces from SignatureValue up
// to </KeyInfo>.
QString TDFeSSLXmlSignClass::AjustarXMLAssinado(const QString &ConteudoXML, const QString &X509Certificado)
{
    QString xml = ConteudoXML;
    // Only the first "<?...?>" is examined, and it is kept only if it declares UTF-8.
    const int a = xml.indexOf(QLatin1String("<?"));
    if (a >= 0) {
        const int b = xml.indexOf(QLatin1String("?>"), a);
        if (b > a && !declaraUtf8(xml.mid(a, b + 2 - a)))
            xml.remove(a, b + 2 - a);
    }
    // Breaks are removed everywhere, inside element values as well as between tags.
    xml.remove(QLatin1Char('\n'));
    xml.remove(QLatin1Char('\r'));

    // The last SignatureValue is used, so with several signatures only the final one's KeyInfo is
    // adjusted.
    const int sigValue = xml.lastIndexOf(QLatin1String("<SignatureValue>"));
    if (sigValue >= 0) {
        // When a certificate is given, everything inside X509Data is replaced by a single
        // certificate. Certificates A and B become just the given C.
        if (!X509Certificado.isEmpty()) {
            const int ini = xml.indexOf(QLatin1String("<X509Data>"), sigValue);
            const int fim = xml.lastIndexOf(QLatin1String("</X509Data>"));
            if (ini >= 0 && fim > ini) {
                const int from = ini + int(qstrlen("<X509Data>"));
                xml.replace(from, fim - from,
                            QStringLiteral("<X509Certificate>") + X509Certificado + QStringLiteral("</X509Certificate>"));
            } else {
                // When there is no X509Data, the whole content of KeyInfo is replaced by a new
                // X509Data holding the certificate. Only the exact unprefixed "<KeyInfo>" with no
                // attributes matches.
                const int ki = xml.indexOf(QLatin1String("<KeyInfo>"), sigValue);
                const int kf = xml.lastIndexOf(QLatin1String("</KeyInfo>"));
                if (ki >= 0 && kf > ki) {
                    const int from = ki + int(qstrlen("<KeyInfo>"));
                    xml.replace(from, kf - from,
                                QStringLiteral("<X509Data><X509Certificate>") + X509Certificado
                                    + QStringLiteral("</X509Certificate></X509Data>"));
                }
            }
        } else {
            // With no certificate given, everything from the first to the last X509Certificate
            // opening tag is removed. With A then B, only "<X509Certificate>B</X509Certificate>"
            // remains.
            const int primeiro = xml.indexOf(QLatin1String("<X509Certificate>"), sigValue);
            const int ultimo = xml.lastIndexOf(QLatin1String("<X509Certificate>"));
            if (primeiro >= 0 && ultimo > primeiro)
                xml.remove(primeiro, ultimo - primeiro);
        }
        // Spaces are removed only from SignatureValue up to </KeyInfo>. SignedInfo comes before
        // this span and keeps its spaces, since its canonical form is what the signature covers.
        const int inicio = xml.lastIndexOf(QLatin1String("<SignatureValue>"));
        const int fim = xml.indexOf(QLatin1String("</KeyInfo>"), inicio);
        if (inicio >= 0 && fim > inicio) {
            QString meio = xml.mid(inicio, fim - inicio);
            meio.remove(QLatin1Char(' '));
            xml.replace(inicio, fim - inicio, meio);
        }
    }
    return xml;
}

// Takes the text that follows a namespace prefix after the first "SignatureMethod", up to the next
// quote, in lower case. For example, Algorithm=".../xmldsig-more#rsa-sha256" gives "rsa-sha256",
// which maps to dgstSHA256.
TSSLDgst TDFeSSLXmlSignClass::GetSignDigestAlgorithm(const QString &SignatureText)
{
    auto depoisDe = [&SignatureText](const QString &prefixo) {
        const int m = SignatureText.indexOf(QLatin1String("SignatureMethod"));
        if (m < 0)
            return QString();
        const int p = SignatureText.indexOf(prefixo, m);
        if (p < 0)
            return QString();
        const int start = p + prefixo.size();
        const int end = SignatureText.indexOf(QLatin1Char('"'), start);
        return end < 0 ? QString() : SignatureText.mid(start, end - start).toLower();
    };
    // The 2000/09 xmldsig prefix is tried first and the 2001/04 xmldsig-more prefix second. If
    // neither is found, it throws.
    QString alg = depoisDe(QStringLiteral("Algorithm=\"http://www.w3.org/2000/09/xmldsig#"));
    if (alg.isEmpty())
        alg = depoisDe(QStringLiteral("Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#"));
    if (alg.isEmpty())
        throw EFiscalDFeException(QStringLiteral("Não foi possivel recuperar o \"Digest Algorithm\" do XML"));
    if (alg == QLatin1String("rsa-sha1"))
        return dgstSHA1;
    if (alg == QLatin1String("rsa-sha256"))
        return dgstSHA256;
    if (alg == QLatin1String("rsa-sha512"))
        return dgstSHA512;
    throw EFiscalDFeException(QStringLiteral("Digest Algorithm, \"%1\" não suportado").arg(alg));
}

// ---------------------------------------------------------------- xmlsec signers

void TDFeSSLXmlSignMsXml::VerificarValoresPadrao(QString &SignatureNode, QString &SelectionNamespaces)
{
    // Fills in the XPath ".//ds:Signature" and the ds declaration. Namespaces that do not start
    // with that exact declaration get it put in front, so "xmlns:n=\"x\"" becomes kDsDecl + "
    // xmlns:n=\"x\"".
    if (SignatureNode.isEmpty())
        SignatureNode = QStringLiteral(".//ds:Signature");
    if (SelectionNamespaces.isEmpty())
        SelectionNamespaces = kDsDecl;
    else if (SelectionNamespaces.left(kDsDecl.size()) != kDsDecl)
        SelectionNamespaces = kDsDecl + QLatin1Char(' ') + SelectionNamespaces;
}

// Builds a signed tree in doc and returns its Signature node, which stays valid only while doc
// owns the tree.
xmlNode *TDFeSSLXmlSignMsXml::assinarDocumento(XmlDocPtr &doc, const QString &ConteudoXML, const QString &docElement,
                                               const QString &SignatureNode, const QString &SelectionNamespaces,
                                               const QString &IdSignature, const QString &IdAttr,
                                               const TCertContext *contexto, bool viaCapicom)
{
    // xmlsec is initialized before any of its calls below.
    InitXmlSec();
    QString sigNode = SignatureNode;
    QString selNs = SelectionNamespaces;
    VerificarValoresPadrao(sigNode, selNs);
    QString texto = ConteudoXML;
    // A template is added when the text is unsigned or when a custom signature XPath is given.
    // With the default XPath and an existing signature, that signature is re-signed in place.
    // X509Data is not requested because KeyInfo is rebuilt after signing.
    if (!XmlEstaAssinado(texto) || sigNode != QLatin1String(".//ds:Signature"))
        texto = AdicionarSignatureElement(texto, false, docElement, IdSignature, IdAttr);
    // Breaks are removed before parsing, so the tree that is signed matches the text that is
    // returned later.
    texto = semQuebras(texto);

    doc = LerXml(texto);
    if (!doc)
        throw EFiscalDFeException(QStringLiteral("Não foi possível carregar XML\r\n") + texto);
    // IdAttr is registered before the signature is selected and signed, so that same-document
    // references are resolved against it.
    RegistrarIds(doc.get(), IdAttr);
    xmlNode *signature = SelecionarNo(doc.get(), sigNode, selNs);
    if (!signature)
        throw EFiscalDFeException(viaCapicom ? QStringLiteral("É preciso carregar o template antes de assinar.")
                                             : QStringLiteral("Erro ao encontrar nó para Assinatura"));
    // A non-empty result is a refusal, and its text is thrown as the error.
    const QString conflito = ConferirAlgoritmos(signature);
    if (!conflito.isEmpty())
        throw EFiscalDFeException(conflito);
    // Both are needed: the key to sign and the certificate to fill KeyInfo afterwards. viaCapicom
    // changes only the messages.
    if (!contexto || !contexto->key || !contexto->cert)
        throw EFiscalDFeException(viaCapicom
                                      ? QStringLiteral("Erro ao criar a chave do CSP.")
                                      : QStringLiteral("Falha ao obter a Chave Privada do Certificado para Assinatura."));

    // Signing in place: values of an earlier signature and its key information go first.
    xmlNode *signedInfo = filhoDSig(signature, "SignedInfo");
    // The DigestValue of each Reference under SignedInfo is cleared, so values from an earlier
    // signature are not left behind.
    for (xmlNode *ref = signedInfo ? signedInfo->children : nullptr; ref; ref = ref->next)
        if (xmlNode *dv = filhoDSig(ref, "DigestValue"))
            xmlNodeSetContent(dv, nullptr);
    if (xmlNode *sv = filhoDSig(signature, "SignatureValue"))
        xmlNodeSetContent(sv, nullptr);
    xmlNode *keyInfo = filhoDSig(signature, "KeyInfo");
    if (keyInfo) {
        // KeyInfo is emptied but kept, then refilled after signing with exactly one X509Data.
        while (keyInfo->children) {
            xmlNode *child = keyInfo->children;
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
    }

    // The context gets its own duplicate of the key, so contexto->key stays owned by contexto.
    DSigCtxPtr dsig = contextoDSig(static_cast<EVP_PKEY *>(contexto->key));
    UltimoErroXmlSec();
    if (!dsig)
        throw EFiscalDFeException(QStringLiteral("Erro ao criar Elemento para Assinatura"));
    if (!dsig->signKey)
        throw EFiscalDFeException(
            viaCapicom ? QStringLiteral("Erro ao criar a chave do CSP.")
                       : QStringLiteral("Falha ao obter a Chave Privada do Certificado para Assinatura."));
    // On success xmlsec has written the digest and signature values into the signature node in
    // place.
    if (xmlSecDSigCtxSign(dsig.get(), signature) < 0)
        throw EFiscalDFeException(QStringLiteral("Assinatura Falhou."));

    // One X509Certificate, the shop's, on one line (outside SignedInfo: not signed).
    const QString der = QString::fromLatin1(DerDoCertificado(static_cast<X509 *>(contexto->cert)).toBase64());
    // A template without KeyInfo gets one, appended in the signature's namespace.
    if (!keyInfo)
        keyInfo = xmlNewChild(signature, signature->ns, X("KeyInfo"), nullptr);
    xmlNode *x509Data = xmlNewChild(keyInfo, signature->ns, X("X509Data"), nullptr);
    xmlNewChild(x509Data, signature->ns, X("X509Certificate"), X(der.toLatin1().constData()));
    return signature;
}

// Kept for the validation that follows, as the text reads: the line breaks of the signature's
// Base64 values out, like the text's.
void TDFeSSLXmlSignMsXml::guardarAssinado(XmlDocPtr doc, xmlNode *signature)
{
    // Line breaks are stripped, and blanks too from SignatureValue on, only in text nodes after
    // signing. The kept tree is then handed over, and the generation is bumped so callers holding
    // an older value are refused.
    ajustarComoTexto(signature, false);
    m_assinado = std::move(doc);
    ++m_geracao;
}

// The certificate is loaded on demand, and its context comes from SSLCryptClass.
const TCertContext *TDFeSSLXmlSignMsXml::ContextoAssinatura(bool &viaCapicom)
{
    viaCapicom = false;
    FpDFeSSL->CarregarCertificadoSeNecessario();
    return FpDFeSSL->SSLCryptClass()->CertContextWinApi();
}

// This variant requires SSLCryptClass to be a TDFeCapicom and throws before loading anything
// otherwise.
const TCertContext *TDFeSSLXmlSignMsXmlCapicom::ContextoAssinatura(bool &viaCapicom)
{
    auto *capicom = dynamic_cast<TDFeCapicom *>(FpDFeSSL->SSLCryptClass());
    if (!capicom)
        throw EFiscalDFeException(QStringLiteral("Erro de configuração. SSLCryptClass não é TDFeCapicom"));
    viaCapicom = true;
    FpDFeSSL->CarregarCertificadoSeNecessario();
    return capicom->FCertificado();
}

QString TDFeSSLXmlSignMsXml::Assinar(const QString &ConteudoXML, const QString &docElement, const QString &,
                                     const QString &SignatureNode, const QString &SelectionNamespaces,
                                     const QString &IdSignature, const QString &IdAttr)
{
    // Any previously kept tree is dropped first, so a throw below leaves nothing kept from an
    // earlier call.
    m_assinado.reset();
    bool viaCapicom = false;
    const TCertContext *contexto = ContextoAssinatura(viaCapicom);
    XmlDocPtr doc;
    xmlNode *signature = assinarDocumento(doc, ConteudoXML, docElement, SignatureNode, SelectionNamespaces,
                                          IdSignature, IdAttr, contexto, viaCapicom);
    const QString assinado = EscreverXml(doc.get());
    // Through Capicom the certificate is empty, so AjustarXMLAssinado keeps only the last
    // X509Certificate instead of replacing it.
    const QString certificado = viaCapicom ? QString() : FpDFeSSL->DadosCertificado()->DERBase64();
    // The returned text is the adjusted serialization, not the tree itself.
    const QString ajustado = AjustarXMLAssinado(assinado, certificado);
    // A certificate put in by the adjustment is not in the document, so that document is not kept.
    if (certificado.isEmpty())
        guardarAssinado(std::move(doc), signature);
    return ajustado;
}

// Signs as Assinar does, but always keeps the tree and returns only the serialized Signature
// element.
QString TDFeSSLXmlSignMsXml::AssinaturaDe(const QString &ConteudoXML, const QString &docElement, const QString &,
                                         const QString &SignatureNode, const QString &SelectionNamespaces,
                                         const QString &IdSignature, const QString &IdAttr)
{
    m_assinado.reset();
    bool viaCapicom = false;
    const TCertContext *contexto = ContextoAssinatura(viaCapicom);
    XmlDocPtr doc;
    xmlNode *signature = assinarDocumento(doc, ConteudoXML, docElement, SignatureNode, SelectionNamespaces,
                                          IdSignature, IdAttr, contexto, viaCapicom);
    // The certificate Assinar's text would carry, put in the document itself.
    if (!viaCapicom) {
        const QString certificado = FpDFeSSL->DadosCertificado()->DERBase64();
        // filhoDSig tolerates null, so a missing KeyInfo or X509Data simply skips the replacement.
        xmlNode *x509Data = filhoDSig(filhoDSig(signature, "KeyInfo"), "X509Data");
        if (xmlNode *cert = filhoDSig(x509Data, "X509Certificate"); cert && !certificado.isEmpty())
            xmlNodeSetContent(cert, X(certificado.toLatin1().constData()));
    }
    guardarAssinado(std::move(doc), signature);
    // Serialized after guardarAssinado, so the returned signature already has its text nodes
    // stripped the way the kept tree has.
    return EscreverNo(m_assinado.get(), signature);
}

// Inserts the parsed fragment right after the first direct child of the root whose local name is
// depoisDe; the namespace is not checked. It returns false when nothing is kept, the generation is
// stale, there is no such child, or parsing fails. A parse failure also discards the kept tree.
bool TDFeSSLXmlSignMsXml::AcrescentarAoAssinado(quint64 geracao, const QString &fragmento, const QString &depoisDe)
{
    if (!m_assinado || geracao != m_geracao)
        return false;
    xmlNode *raiz = xmlDocGetRootElement(m_assinado.get());
    xmlNode *antes = nullptr;
    for (xmlNode *c = raiz ? raiz->children : nullptr; c && !antes; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, X(depoisDe.toUtf8().constData())))
            antes = c;
    if (!antes)
        return false;
    const QByteArray utf8 = fragmento.toUtf8();
    xmlNode *lista = nullptr;
    // The fragment is parsed in the root's context, so the root's namespaces apply.
    // XML_PARSE_NONET keeps the parse from using the network.
    if (xmlParseInNodeContext(raiz, utf8.constData(), int(utf8.size()), XML_PARSE_NONET, &lista) != XML_ERR_OK
        || !lista) {
        xmlFreeNodeList(lista);
        m_assinado.reset();
        return false;
    }
    // Each node is unlinked and then placed after the one inserted before it. The fragment
    // "<a/><b/>" placed after X gives X, a, b in order.
    while (lista) {
        xmlNode *proximo = lista->next;
        xmlUnlinkNode(lista);
        antes = xmlAddNextSibling(antes, lista);
        lista = proximo;
    }
    return true;
}

// Returns nullopt when nothing is kept or the generation is stale. Otherwise the kept tree is
// taken and freed on return, so a second call with the same generation also gives nullopt.
std::optional<bool> TDFeSSLXmlSignMsXml::ValidarAssinado(quint64 geracao, const QString &ArqSchema, QString &MsgErro)
{
    MsgErro.clear();
    if (!m_assinado || geracao != m_geracao)
        return std::nullopt;
    const XmlDocPtr doc = std::move(m_assinado);
    const ResultadoSchema r = ValidarComSchema(doc.get(), ArqSchema);
    if (!r.schemaOk) {
        // Only the first schema error is reported, with an optional " - message" suffix.
        MsgErro = QStringLiteral("Erro: Schema inválido") + (r.primeiro.message.isEmpty()
                                                                 ? QString()
                                                                 : QStringLiteral(" - ") + r.primeiro.message);
        return false;
    }
    if (!r.valido)
        MsgErro = r.primeiro.message;
    return r.valido;
}

// Validates any text against the schema, and reports the parser's code, line, column and message
// when the text does not load.
bool TDFeSSLXmlSignMsXml::Validar(const QString &ConteudoXML, const QString &ArqSchema, QString &MsgErro)
{
    MsgErro.clear();
    ErroXml erro;
    XmlDocPtr doc = LerXml(ConteudoXML, &erro);
    if (!doc) {
        MsgErro = QStringLiteral("Não foi possível carregar o arquivo.\r\nErr: %1, Lin: %2, Pos: %3 - %4")
                      .arg(erro.code).arg(erro.line).arg(erro.column).arg(erro.message);
        return false;
    }
    const ResultadoSchema r = ValidarComSchema(doc.get(), ArqSchema);
    if (!r.schemaOk) {
        MsgErro = QStringLiteral("Erro: Schema inválido") + (r.primeiro.message.isEmpty()
                                                                 ? QString()
                                                                 : QStringLiteral(" - ") + r.primeiro.message);
        return false;
    }
    if (!r.valido)
        MsgErro = r.primeiro.message;
    return r.valido;
}

// Takes the public key from the certificate inside the first matching signature and verifies with
// xmlsec. The first and sixth string parameters are ignored.
bool TDFeSSLXmlSignMsXml::VerificarAssinatura(const QString &ConteudoXML, QString &MsgErro, const QString &,
                                              const QString &SignatureNode, const QString &SelectionNamespaces,
                                              const QString &, const QString &IdAttr)
{
    InitXmlSec();
    MsgErro.clear();
    QString sigNode = SignatureNode;
    QString selNs = SelectionNamespaces;
    VerificarValoresPadrao(sigNode, selNs);
    XmlDocPtr doc = LerXml(ConteudoXML);
    if (!doc) {
        MsgErro = QStringLiteral("Não foi possível carregar o arquivo.");
        return false;
    }
    RegistrarIds(doc.get(), IdAttr);
    xmlNode *signature = SelecionarNo(doc.get(), sigNode, selNs);
    if (!signature) {
        MsgErro = QStringLiteral("Não foi possível ler o nó de Assinatura (") + sigNode + QLatin1Char(')');
        return false;
    }
    // Wrapping the XPath in parentheses and adding [1] picks the first signature in document
    // order, for example "(.//ds:Signature)[1]//ds:KeyInfo/ds:X509Data/ds:X509Certificate".
    xmlNode *certNode = SelecionarNo(doc.get(), QStringLiteral("(") + sigNode
                                                    + QStringLiteral(")[1]//ds:KeyInfo/ds:X509Data/ds:X509Certificate"),
                                     selNs);
    if (!certNode) {
        MsgErro = QStringLiteral("Erro ao ler <X509Data> da Assinatura");
        return false;
    }
    // All whitespace is removed before Base64 decoding, so a certificate split across lines still
    // decodes.
    const QByteArray der = QByteArray::fromBase64(TextoDoNo(certNode).simplified().remove(QLatin1Char(' ')).toLatin1());
    X509Ptr cert = CertificadoDeDer(der);
    // The key is borrowed from cert. contextoDSig duplicates it, so verification does not rely on
    // cert beyond this scope.
    EVP_PKEY *pub = cert ? X509_get0_pubkey(cert.get()) : nullptr;
    if (!pub) {
        MsgErro = QStringLiteral("Erro obter a Chave Publica de <X509Certificate>");
        return false;
    }
    const QString conflito = ConferirAlgoritmos(signature);
    if (!conflito.isEmpty()) {
        MsgErro = QStringLiteral("Erro ao verificar assinatura do arquivo: ") + conflito;
        return false;
    }
    DSigCtxPtr dsig = contextoDSig(pub);
    UltimoErroXmlSec();
    // A negative return means processing failed. A mere mismatch still returns success and shows
    // up only in dsig->status.
    if (!dsig || !dsig->signKey || xmlSecDSigCtxVerify(dsig.get(), signature) < 0) {
        MsgErro = QStringLiteral("Erro ao verificar assinatura do arquivo: ") + UltimoErroXmlSec();
        return false;
    }
    if (dsig->status == xmlSecDSigStatusSucceeded)
        return true;
    // If any reference failed, the content was changed (DigestValue). If all references passed,
    // only SignatureValue failed.
    bool digestOk = true;
    for (xmlSecSize i = 0; i < xmlSecPtrListGetSize(&dsig->signedInfoReferences); ++i) {
        auto *ref = static_cast<xmlSecDSigReferenceCtxPtr>(xmlSecPtrListGetItem(&dsig->signedInfoReferences, i));
        if (ref && ref->status != xmlSecDSigStatusSucceeded)
            digestOk = false;
    }
    MsgErro = QStringLiteral("Erro ao verificar assinatura do arquivo: ")
              + (digestOk ? QStringLiteral("SignatureValue não confere")
                          : QStringLiteral("DigestValue não confere"));
    return false;
}

// ---------------------------------------------------------------- libxml2 signer

void TDFeSSLXmlSignLibXml2::VerificarValoresPadrao(QString &SignatureNode, QString &SelectionNamespaces)
{
    // The inputs are ignored. This always gives the local name "Signature" and the bare namespace
    // URI, which LocalizarAssinatura compares against node namespaces.
    SignatureNode = QStringLiteral("Signature");
    SelectionNamespaces = QString::fromLatin1(kDSigNamespace);
}

// A blank name returns the starting node itself.
xmlNode *TDFeSSLXmlSignLibXml2::LocalizarNo(xmlNode *node, const QString &name, const char *ns)
{
    if (name.trimmed().isEmpty())
        return node;
    return LocalizarElemento(node, name, ns);
}

// The document must have a root even when a node is given. Empty canonical output is treated as
// failure.
QByteArray TDFeSSLXmlSignLibXml2::CanonizarNo(xmlDoc *doc, xmlNode *node)
{
    if (!xmlDocGetRootElement(doc))
        throw EFiscalDFeException(QStringLiteral("Erro: Falha ao localizar o nó Raiz"));
    const QByteArray bytes = Canonizar(doc, node);
    if (bytes.isEmpty())
        throw EFiscalDFeException(QStringLiteral("Erro ao aplicar transformação C14N"));
    return bytes;
}

QByteArray TDFeSSLXmlSignLibXml2::CanonizarElemento(xmlDoc *doc, const QString &elementName)
{
    // A prefix is dropped before the search, so "ds:infNFe" looks for "infNFe". A blank name
    // canonicalizes the whole document.
    const QString local = elementName.contains(QLatin1Char(':')) ? elementName.section(QLatin1Char(':'), 1)
                                                                  : elementName;
    if (local.trimmed().isEmpty())
        return CanonizarNo(doc, nullptr);
    xmlNode *root = xmlDocGetRootElement(doc);
    if (!root)
        throw EFiscalDFeException(QStringLiteral("Erro: Falha ao localizar o nó Raiz"));
    xmlNode *node = LocalizarNo(root, local.trimmed());
    if (!node)
        throw EFiscalDFeException(QStringLiteral("Erro: Falha ao localizar o nó de Assinatura"));
    return CanonizarNo(doc, node);
}

// The search runs in order and stops at the first match. First it checks the siblings of
// infElement, from the parent's last child back to the element. Then it checks the element's
// following siblings, then the root's last child, then the root's following siblings. With
// <NFe><infNFe/><Signature/></NFe> and "infNFe", the first step finds Signature.
xmlNode *TDFeSSLXmlSignLibXml2::LocalizarAssinatura(xmlDoc *doc, QString SignatureNode, const QString &infElement,
                                                    QString SelectionNamespaces)
{
    VerificarValoresPadrao(SignatureNode, SelectionNamespaces);
    const QByteArray ns = SelectionNamespaces.toUtf8();
    const QByteArray nome = SignatureNode.toUtf8();
    auto ehAssinatura = [&](const xmlNode *n) {
        return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, X(nome.constData())) && n->ns
               && xmlStrEqual(n->ns->href, X(ns.constData()));
    };
    xmlNode *root = xmlDocGetRootElement(doc);
    if (!root)
        return nullptr;
    const QString local = infElement.contains(QLatin1Char(':')) ? infElement.section(QLatin1Char(':'), 1)
                                                                 : infElement;
    xmlNode *element = local.trimmed().isEmpty() ? nullptr : LocalizarNo(root, local.trimmed());
    xmlNode *found = nullptr;
    if (element && element->parent && element->parent->name) {
        for (xmlNode *c = element->parent->last; c && c != element && !found; c = c->prev)
            if (ehAssinatura(c))
                found = c;
    }
    if (!found && element)
        for (xmlNode *c = element->next; c && !found; c = c->next)
            if (ehAssinatura(c))
                found = c;
    if (!found) {
        if (ehAssinatura(root->last))
            found = root->last;
        else
            for (xmlNode *c = root->next; c && !found; c = c->next)
                if (ehAssinatura(c))
                    found = c;
    }
    return found;
}

xmlNode *TDFeSSLXmlSignLibXml2::AdicionarNode(xmlDoc *doc, const QString &fragment, const QString &docElement)
{
    // The fragment is wrapped in <a> so several top-level nodes parse as one document.
    XmlDocPtr frag = LerXml(QStringLiteral("<a>") + fragment + QStringLiteral("</a>"));
    xmlNode *fragRoot = frag ? xmlDocGetRootElement(frag.get()) : nullptr;
    xmlNode *root = xmlDocGetRootElement(doc);
    const QString local = docElement.contains(QLatin1Char(':')) ? docElement.section(QLatin1Char(':'), 1)
                                                                 : docElement;
    // A blank docElement targets the root itself; otherwise the named element is searched for from
    // the root.
    xmlNode *target = local.trimmed().isEmpty() ? root : (root ? LocalizarNo(root, local.trimmed()) : nullptr);
    if (!target || !fragRoot)
        throw EFiscalDFeException(QStringLiteral("Nenhum elemento encontrado"));
    xmlNode *first = nullptr;
    // Each fragment child is deep-copied into doc and appended as the target's last child. The
    // first copy is returned, and it may be a text node if the fragment starts with text.
    for (xmlNode *c = fragRoot->children; c; c = c->next) {
        xmlNode *copy = xmlDocCopyNode(c, doc, 1);
        xmlAddChild(target, copy);
        if (!first)
            first = copy;
    }
    return first;
}

QString TDFeSSLXmlSignLibXml2::Assinar(const QString &ConteudoXML, const QString &docElement,
                                       const QString &infElement, const QString &SignatureNode,
                                       const QString &SelectionNamespaces, const QString &IdSignature,
                                       const QString &IdAttr)
{
    InitLibXml2();
    // The declaration is checked on the original text, because the later output gets kDeclUtf8 put
    // in front of it only when this was true.
    const bool utf8 = declaraUtf8(declaracaoDe(ConteudoXML));
    QString texto = semQuebras(ConteudoXML);
    // The URI is taken from the text before parsing, and it decides below what is canonicalized.
    const QString uri = ExtrairURI(texto, docElement, IdAttr);
    XmlDocPtr doc = LerXml(texto);
    if (!doc)
        throw EFiscalDFeException(QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\""));
    // An existing signature is removed first, so the digest covers the content without it.
    if (xmlNode *old = LocalizarAssinatura(doc.get(), SignatureNode, infElement, SelectionNamespaces)) {
        xmlUnlinkNode(old);
        xmlFreeNode(old);
    }
    // An empty URI digests the whole document; otherwise the infElement subtree is digested.
    const QByteArray canonico = uri.isEmpty() ? CanonizarNo(doc.get(), nullptr)
                                              : CanonizarElemento(doc.get(), infElement);
    // The digest is the one the template names: SHA-1 for RSA-SHA1, whatever else SSLDgst says.
    const TSSLDgst digest = DigestDoModelo(FpDFeSSL->SSLDgst());
    // The template is appended as the last child of docElement, with an X509Data placeholder.
    xmlNode *signature = AdicionarNode(doc.get(), MontarModeloAssinatura(uri, true, IdSignature, digest),
                                       docElement);
    xmlNode *digestValue = LocalizarNo(signature, QStringLiteral("DigestValue"));
    if (!digestValue)
        throw EFiscalDFeException(QStringLiteral("Node DigestValue não encontrado"));
    // DigestValue is filled before SignedInfo is canonicalized. In XML-DSig, DigestValue lies
    // inside SignedInfo, so SignatureValue has to cover the final digest.
    TrocarTexto(digestValue, QString::fromLatin1(FpDFeSSL->CalcHash(canonico, digest, outBase64, false)));
    xmlNode *signedInfo = LocalizarNo(signature, QStringLiteral("SignedInfo"));
    if (!signedInfo)
        throw EFiscalDFeException(QStringLiteral("Node SignedInfo não encontrado"));
    const QByteArray signedInfoC14n = CanonizarNo(doc.get(), signedInfo);
    xmlNode *signatureValue = LocalizarNo(signature, QStringLiteral("SignatureValue"));
    if (!signatureValue)
        throw EFiscalDFeException(QStringLiteral("Node SignatureValue não encontrado"));
    TrocarTexto(signatureValue, QString::fromLatin1(FpDFeSSL->CalcHash(signedInfoC14n, digest, outBase64, true)));
    xmlNode *x509 = LocalizarNo(signature, QStringLiteral("X509Certificate"));
    if (!x509)
        throw EFiscalDFeException(QStringLiteral("Node X509Certificate não encontrado"));
    // The certificate is set last. It sits outside SignedInfo, so it does not affect the values
    // computed above.
    TrocarTexto(x509, FpDFeSSL->DadosCertificado()->DERBase64());
    QString result = EscreverXml(doc.get());
    if (utf8)
        result.prepend(kDeclUtf8);
    return semQuebras(result);
}

// Unlike the xmlsec variant, this reports the last schema error together with its code, or a
// generic message when that error has no text.
bool TDFeSSLXmlSignLibXml2::Validar(const QString &ConteudoXML, const QString &ArqSchema, QString &MsgErro)
{
    MsgErro.clear();
    XmlDocPtr doc = LerXml(ConteudoXML);
    if (!doc || !xmlDocGetRootElement(doc.get())) {
        MsgErro = QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
        return false;
    }
    const ResultadoSchema r = ValidarComSchema(doc.get(), ArqSchema);
    if (!r.schemaOk) {
        MsgErro = QStringLiteral("Erro: Schema inválido");
        return false;
    }
    if (r.valido)
        return true;
    MsgErro = r.ultimo.message.isEmpty() ? QStringLiteral("Erro indefinido, ao validar o Documento com o Schema")
                                         : QStringLiteral("%1 - %2").arg(r.ultimo.code).arg(r.ultimo.message);
    return false;
}

bool TDFeSSLXmlSignLibXml2::VerificarAssinatura(const QString &ConteudoXML, QString &MsgErro,
                                                const QString &infElement, const QString &SignatureNode,
                                                const QString &SelectionNamespaces, const QString &,
                                                const QString &)
{
    InitLibXml2();
    MsgErro.clear();
    // The guard unloads the certificate on every exit, including exceptions from
    // GetSignDigestAlgorithm or canonicalization, because CarregarCertificadoPublico below loads
    // one.
    struct Descarregar
    {
        TDFeSSL *ssl;
        ~Descarregar() { ssl->DescarregarCertificado(); }
    } descarregar{FpDFeSSL};

    XmlDocPtr doc = LerXml(ConteudoXML);
    if (!doc) {
        MsgErro = QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
        return false;
    }
    xmlNode *root = xmlDocGetRootElement(doc.get());
    if (!root) {
        MsgErro = QStringLiteral("Erro: Falha ao localizar o nó Raiz");
        return false;
    }
    xmlNode *signature = LocalizarAssinatura(doc.get(), SignatureNode, infElement, SelectionNamespaces);
    if (!signature) {
        MsgErro = QStringLiteral("Erro: Falha ao localizar o nó de Assinatura");
        return false;
    }
    const QString textoAssinatura = EscreverNo(doc.get(), signature);
    QString uri;
    // Only the exact form <Reference URI="..."> followed by "\">" is recognized, so <Reference
    // URI="#NFe1"> gives "#NFe1". Any other form leaves uri empty and takes the whole-document
    // path.
    const int u = textoAssinatura.indexOf(QLatin1String("<Reference URI=\""));
    if (u >= 0) {
        const int start = u + int(qstrlen("<Reference URI=\""));
        uri = textoAssinatura.mid(start, textoAssinatura.indexOf(QLatin1String("\">"), start) - start);
    }
    xmlNode *digestNode = LocalizarNo(signature, QStringLiteral("DigestValue"));
    // A missing DigestValue gives an empty expectation, which fails as a mismatch below.
    const QByteArray esperado = QByteArray::fromBase64(digestNode ? TextoDoNo(digestNode).trimmed().toLatin1()
                                                                  : QByteArray());
    const TSSLDgst digest = GetSignDigestAlgorithm(textoAssinatura);
    const QString conflito = ConferirAlgoritmos(signature);
    if (!conflito.isEmpty()) {
        MsgErro = conflito;
        return false;
    }
    QByteArray canonico;
    if (!uri.isEmpty()) {
        canonico = CanonizarElemento(doc.get(), infElement);
    } else {
        // For an empty URI the signature is unlinked so the canonical document excludes it. It is
        // then re-attached as the root's last child so SignedInfo can still be found afterwards.
        xmlUnlinkNode(signature);
        canonico = CanonizarNo(doc.get(), nullptr);
        xmlAddChild(root, signature);
    }
    if (esperado.isEmpty() || !FpDFeSSL->ValidarHash(canonico, digest, esperado, false)) {
        MsgErro = QStringLiteral("DigestValue não confere. Conteúdo de \"%1\" foi alterado").arg(infElement);
        return false;
    }
    xmlNode *x509 = LocalizarNo(signature, QStringLiteral("X509Certificate"));
    if (!x509 || !FpDFeSSL->CarregarCertificadoPublico(TextoDoNo(x509))) {
        MsgErro = QStringLiteral("Erro obter a Chave Publica de <X509Certificate>");
        return false;
    }
    // SignedInfo is canonicalized from the tree as it was read, and checked with the digest read
    // from SignatureMethod.
    const QByteArray signedInfo = CanonizarNo(doc.get(), LocalizarNo(signature, QStringLiteral("SignedInfo")));
    xmlNode *sv = LocalizarNo(signature, QStringLiteral("SignatureValue"));
    const QByteArray assinatura = QByteArray::fromBase64(sv ? TextoDoNo(sv).trimmed().toLatin1() : QByteArray());
    // An empty or undecodable SignatureValue fails the same way as a wrong one.
    if (assinatura.isEmpty() || !FpDFeSSL->ValidarHash(signedInfo, digest, assinatura, true)) {
        MsgErro = QStringLiteral("SignatureValue não confere");
        return false;
    }
    return true;
}

} // namespace corvane::nfce
