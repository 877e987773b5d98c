/*
 * Wraps libxml2 and xmlsec for the signing code: one-time library setup, parsing that keeps the
 * first and last parser error instead of printing them, serialisation, XSD validation with a
 * per-file schema cache, C14N 1.0 of a document or a subtree, element lookup by name or XPath, ID
 * registration, and a check that a signature's digest methods agree with its signature method.
 * libxml2 errors reach a stack-local Coletor through a structured error handler. That handler is
 * installed just before each library call and removed just after it. xmlsec errors go to a
 * thread-local text that UltimoErroXmlSec reads and clears.
 */
#include "nfce/emission/ssl/xmlsupport.h"

#include "nfce/emission/ssl/opensslsupport.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <map>
#include <mutex>

namespace corvane::nfce::ssl {

namespace {

// Reinterprets the pointer as libxml2's unsigned xmlChar type without copying, so the source
// buffer must outlive the use.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// A null pointer, such as an absent attribute or content, gives a null QString, which reads as
// empty.
QString Q(const xmlChar *s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QString();
}

// temErro tells "no error reported" apart from a reported error whose fields happen to be zero.
struct Coletor
{
    bool temErro = false;
    ErroXml primeiro;
    ErroXml ultimo;
};

// Warnings (level below XML_ERR_ERROR) are ignored, so only errors and fatal errors are recorded.
void coletar(void *userData, xmlErrorPtr error)
{
    auto *c = static_cast<Coletor *>(userData);
    if (!error || error->level < XML_ERR_ERROR)
        return;
    ErroXml e;
    e.code = error->code;
    e.line = error->line;
    // For parser errors, libxml2 keeps the column in int2.
    e.column = error->int2;
    e.message = QString::fromUtf8(error->message ? error->message : "").trimmed();
    // Only the first reported error fills primeiro, and every report overwrites ultimo, so a
    // single error ends up in both.
    if (!c->temErro)
        c->primeiro = e;
    c->ultimo = e;
    c->temErro = true;
}

// Each thread sees only the message of its own most recent xmlsec failure.
thread_local QString t_ultimoErroXmlSec;

// Builds the text as the xmlsec description of reason, then ": " and msg, then the subject in
// parentheses. For example, description "D", msg "m" and subject "s" give "D: m (s)". Only the
// latest report is kept.
void xmlSecErro(const char *, int, const char *func, const char *errorObject, const char *errorSubject,
                int reason, const char *msg)
{
    Q_UNUSED(errorObject)
    QString text = QString::fromUtf8(msg ? msg : "");
    // Linear search of xmlsec's reason table. When no entry carries this code, the plain message
    // stands alone.
    for (xmlSecSize i = 0; i < XMLSEC_ERRORS_MAX_NUMBER; ++i) {
        if (xmlSecErrorsGetMsg(i) && xmlSecErrorsGetCode(i) == reason) {
            text = QString::fromUtf8(xmlSecErrorsGetMsg(i)) + (text.isEmpty() ? QString() : ": " + text);
            break;
        }
    }
    if (errorSubject)
        text += QStringLiteral(" (%1)").arg(QString::fromUtf8(errorSubject));
    Q_UNUSED(func)
    t_ultimoErroXmlSec = text;
}

// Generic error handler that discards libxml2's printf-style messages.
void silenciar(void *, const char *, ...) {}

// The subtree of the node given as user data, attributes and namespace nodes included.
int visivelNaSubarvore(void *userData, xmlNodePtr node, xmlNodePtr parent)
{
    const auto *top = static_cast<const xmlNode *>(userData);
    // In the C14N visibility callback, a namespace node is not a tree node, so the walk starts
    // from its element, passed as parent.
    const xmlNode *cur = (node && node->type == XML_NAMESPACE_DECL) ? parent : node;
    // Climbs the ancestors. An attribute of a descendant reaches top through its element's parent
    // chain and is kept, while anything outside the subtree reaches the root and is dropped.
    while (cur) {
        if (cur == top)
            return 1;
        cur = cur->parent;
    }
    return 0;
}

} // namespace

void InitLibXml2()
{
    static std::once_flag once;
    // call_once makes concurrent first calls wait for a single setup; later calls return at once.
    std::call_once(once, [] {
        xmlInitParser();
        // Never substitute entities or load external DTDs by default, whatever the caller.
        xmlSubstituteEntitiesDefault(0);
        xmlLoadExtDtdDefaultValue = 0;
    });
}

void InitXmlSec()
{
    static std::once_flag once;
    // Order matters: OpenSSL and the libxml2 parser come before xmlSecInit, and
    // xmlSecCryptoAppInit comes before xmlSecCryptoInit.
    std::call_once(once, [] {
        InitOpenSSL();
        InitLibXml2();
        xmlSecInit();
        xmlSecCryptoAppInit(nullptr);
        xmlSecCryptoInit();
        // The callback is process-wide, but it writes only the calling thread's text.
        xmlSecErrorsSetCallback(xmlSecErro);
        // Base64 written on one line: the authority wants no line breaks. A line size of 0
        // fails an assertion in xmlsec, so a size longer than any value is used.
        xmlSecBase64SetDefaultLineSize(1 << 30);
    });
}

// Reading clears the text, so a stale message is not attached to a later, unrelated failure.
QString UltimoErroXmlSec()
{
    QString e = t_ultimoErroXmlSec;
    t_ultimoErroXmlSec.clear();
    return e;
}

XmlDocPtr LerXmlBytes(const QByteArray &utf8, ErroXml *erro)
{
    InitLibXml2();
    Coletor coletor;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        return nullptr;
    // The handler is global while the read runs and is removed right after. Otherwise later
    // libxml2 calls would write into this function's destroyed collector.
    xmlSetStructuredErrorFunc(&coletor, coletar);
    // NONET and no NOENT / DTDLOAD / DTDATTR: external entities and DTDs are never fetched.
    xmlDoc *doc = xmlCtxtReadMemory(ctxt, utf8.constData(), int(utf8.size()), nullptr, "UTF-8",
                                    XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    // A document that libxml2 returned despite errors is discarded, so only well-formed input
    // yields a document.
    if (doc && !ctxt->wellFormed) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    xmlFreeParserCtxt(ctxt);
    // The caller gets the first error collected. If none was collected, code, line and column stay
    // zero and the message says "Documento vazio".
    if (!doc && erro) {
        *erro = coletor.primeiro;
        if (!coletor.temErro)
            erro->message = QStringLiteral("Documento vazio");
    }
    // Ownership passes to the caller, and XmlDocPtr frees the document with xmlFreeDoc.
    return XmlDocPtr(doc);
}

XmlDocPtr LerXml(const QString &text, ErroXml *erro)
{
    return LerXmlBytes(text.toUtf8(), erro);
}

QString EscreverNo(xmlDoc *doc, xmlNode *node)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    // XML_SAVE_NO_DECL drops the declaration. No format flag is given, so no indentation is added.
    // A non-null node writes only that subtree.
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    if (node)
        xmlSaveTree(save, node);
    else
        xmlSaveDoc(save, doc);
    xmlSaveClose(save);
    // Decoded over the buffer's byte length rather than up to a terminator.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(xmlBufferContent(buffer)),
                                           int(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
}

QString EscreverXml(xmlDoc *doc)
{
    QString text = EscreverNo(doc, nullptr);
    // Saving a whole document leaves a trailing newline; one is chopped, so the text ends at the
    // root's closing tag.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

namespace {

// One parsed schema per absolute path, stamped with the file time it was parsed at. The mutex
// guards the map, and the destructor frees the schemas still held at process exit.
struct SchemaCache
{
    struct Item
    {
        QDateTime modified;
        xmlSchemaPtr schema = nullptr;
        ErroXml erro;
    };
    std::mutex mutex;
    std::map<QString, Item> items;

    ~SchemaCache()
    {
        for (auto &[path, item] : items)
            if (item.schema)
                xmlSchemaFree(item.schema);
    }
};

SchemaCache &schemaCache()
{
    // Built on first use. The initialisation of a function-local static is thread-safe.
    static SchemaCache cache;
    return cache;
}

} // namespace

ResultadoSchema ValidarComSchema(xmlDoc *doc, const QString &arqSchema)
{
    InitLibXml2();
    ResultadoSchema result;
    SchemaCache &cache = schemaCache();
    const QFileInfo info(arqSchema);
    const QString key = info.absoluteFilePath();
    xmlSchemaPtr schema = nullptr;
    {
        std::lock_guard lock(cache.mutex);
        SchemaCache::Item &item = cache.items[key];
        // A file whose modification time changed is parsed again. Replacing an XSD on disk
        // therefore takes effect on the next validation.
        if (item.schema && item.modified != info.lastModified()) {
            xmlSchemaFree(item.schema);
            item.schema = nullptr;
        }
        if (!item.schema) {
            Coletor coletor;
            // Converted to the local 8-bit encoding for the file system.
            xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewParserCtxt(key.toLocal8Bit().constData());
            if (pctxt) {
                xmlSchemaSetParserStructuredErrors(pctxt, coletar, &coletor);
                // Errors that libxml2 reports through its global channel during the parse land in
                // the same collector.
                xmlSetStructuredErrorFunc(&coletor, coletar);
                item.schema = xmlSchemaParse(pctxt);
                xmlSetStructuredErrorFunc(nullptr, nullptr);
                xmlSchemaFreeParserCtxt(pctxt);
            }
            item.modified = info.lastModified();
            item.erro = coletor.primeiro;
        }
        // A schema that failed is not cached: the entry is erased so the next call retries. Both
        // error fields carry the first parse error.
        if (!item.schema) {
            result.schemaOk = false;
            result.primeiro = result.ultimo = item.erro;
            cache.items.erase(key);
            return result;
        }
        // The lock is released here, so only the lookup and parsing are serialised, not the
        // validation.
        schema = item.schema;
    }
    Coletor coletor;
    xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(vctxt, coletar, &coletor);
    const int rc = xmlSchemaValidateDoc(vctxt, doc);
    xmlSchemaFreeValidCtxt(vctxt);
    result.valido = rc == 0;
    result.primeiro = coletor.primeiro;
    result.ultimo = coletor.ultimo;
    // xmlSchemaValidateDoc answers 0 for valid. A non-zero result with nothing collected, for
    // example -1, reaches the caller only as the code in both fields.
    if (!result.valido && !coletor.temErro)
        result.ultimo.code = result.primeiro.code = rc;
    return result;
}

QByteArray Canonizar(xmlDoc *doc, xmlNode *node)
{
    // An in-memory buffer with no encoder. Both error channels are silenced during
    // canonicalisation, so a failure prints nothing.
    xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
    Coletor silencio;
    xmlSetStructuredErrorFunc(&silencio, coletar);
    xmlSetGenericErrorFunc(nullptr, silenciar);
    int rc;
    // A null node and the root node both take the whole-document path with no visibility callback.
    // Any other node is canonicalised as the subset of its own subtree.
    if (!node || node == xmlDocGetRootElement(doc))
        rc = xmlC14NExecute(doc, nullptr, nullptr, XML_C14N_1_0, nullptr, 0, out);
    else
        rc = xmlC14NExecute(doc, visivelNaSubarvore, node, XML_C14N_1_0, nullptr, 0, out);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    QByteArray bytes;
    // A negative result leaves the bytes empty, which is how callers see a failure.
    if (rc >= 0)
        bytes = QByteArray(reinterpret_cast<const char *>(xmlOutputBufferGetContent(out)),
                           int(xmlOutputBufferGetSize(out)));
    xmlOutputBufferClose(out);
    return bytes;
}

// Preorder, depth-first walk, so the first match in document order wins, and recursion depth
// equals element depth.
xmlNode *LocalizarElemento(xmlNode *node, const QString &name, const char *ns)
{
    if (!node)
        return nullptr;
    const QByteArray wanted = name.toUtf8();
    auto match = [&](const xmlNode *cur) {
        // Compares the local name byte for byte, so a prefix never matters. A null ns accepts any
        // namespace or none; a given ns requires an element in exactly that namespace.
        return cur->type == XML_ELEMENT_NODE && xmlStrEqual(cur->name, X(wanted.constData()))
               && (!ns || (cur->ns && xmlStrEqual(cur->ns->href, X(ns))));
    };
    if (match(node))
        return node;
    for (xmlNode *child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (xmlNode *found = LocalizarElemento(child, name, ns))
            return found;
    }
    return nullptr;
}

xmlNode *SelecionarNo(xmlDoc *doc, const QString &xpath, const QString &selectionNamespaces)
{
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    if (!ctx)
        return nullptr;
    // Evaluation starts at the document node, so an absolute or relative path both begin above the
    // root.
    ctx->node = reinterpret_cast<xmlNodePtr>(doc);
    // Matches each xmlns:prefix with a single- or double-quoted value. A default xmlns="..." has
    // no prefix and is not registered.
    static const QRegularExpression decl(QStringLiteral("xmlns:([A-Za-z_][\\w.-]*)\\s*=\\s*([\"'])(.*?)\\2"));
    for (auto it = decl.globalMatch(selectionNamespaces); it.hasNext();) {
        const auto m = it.next();
        // The temporary byte arrays live until the statement ends, which covers the registration
        // call.
        xmlXPathRegisterNs(ctx, X(m.captured(1).toUtf8().constData()), X(m.captured(3).toUtf8().constData()));
    }
    xmlNode *result = nullptr;
    // A no-op handler keeps a malformed expression from printing. Such an expression then simply
    // yields no node.
    xmlSetStructuredErrorFunc(nullptr, [](void *, xmlErrorPtr) {});
    xmlXPathObjectPtr obj = xmlXPathEvalExpression(X(xpath.toUtf8().constData()), ctx);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (obj && obj->type == XPATH_NODESET && obj->nodesetval && obj->nodesetval->nodeNr > 0)
        result = obj->nodesetval->nodeTab[0];
    xmlXPathFreeObject(obj);
    xmlXPathFreeContext(ctx);
    // Only an element is returned. Selecting an attribute or text node, or an expression that is
    // not a node set, gives nullptr.
    return result && result->type == XML_ELEMENT_NODE ? result : nullptr;
}

void RegistrarIds(xmlDoc *doc, const QString &idAttr)
{
    InitXmlSec();
    // A blank or whitespace-only name falls back to "Id". The list is null-terminated, as
    // xmlSecAddIDs expects.
    const QByteArray name = idAttr.trimmed().isEmpty() ? QByteArray("Id") : idAttr.trimmed().toUtf8();
    const xmlChar *ids[] = {X(name.constData()), nullptr};
    xmlSecAddIDs(doc, xmlDocGetRootElement(doc), ids);
}

QString TextoDoNo(const xmlNode *node)
{
    // For an element, this is the concatenated text of all its descendants. The copy belongs to
    // the caller and is freed after conversion.
    xmlChar *content = xmlNodeGetContent(node);
    const QString text = Q(content);
    xmlFree(content);
    return text;
}

void TrocarTexto(xmlNode *node, const QString &text)
{
    // xmlNodeSetContent interprets entity references, so special characters are escaped first. For
    // example, "A&B" becomes "A&amp;B" and is stored as the text "A&B". The node's existing
    // children are replaced.
    xmlChar *escaped = xmlEncodeSpecialChars(node->doc, X(text.toUtf8().constData()));
    xmlNodeSetContent(node, escaped);
    xmlFree(escaped);
}

QString AtributoDoNo(const xmlNode *node, const char *name)
{
    // An absent attribute gives an empty QString.
    xmlChar *value = xmlGetProp(node, X(name));
    const QString text = Q(value);
    xmlFree(value);
    return text;
}

TSSLDgst DigestDoModelo(TSSLDgst setting)
{
    // For example, dgstSHA256 passes through unchanged, while any other enum value becomes
    // dgstSHA1.
    return (setting == dgstSHA256 || setting == dgstSHA512) ? setting : dgstSHA1;
}

bool DigestDoMetodo(const QString &algorithm, TSSLDgst &digest, QString *name)
{
    const QString alg = algorithm.trimmed().toLower();
    // With no '#', lastIndexOf answers -1, and mid(0) keeps the whole text. For example,
    // "...#RSA-SHA256 " becomes "rsa-sha256" and maps to dgstSHA256.
    const int hash = alg.lastIndexOf(QLatin1Char('#'));
    const QString tail = alg.mid(hash + 1);
    // The name is reported even for an unknown method, so the caller can quote it. digest is left
    // untouched when the answer is false.
    if (name)
        *name = tail;
    static const QHash<QString, TSSLDgst> known = {
        {QStringLiteral("rsa-sha1"), dgstSHA1},     {QStringLiteral("sha1"), dgstSHA1},
        {QStringLiteral("rsa-sha256"), dgstSHA256}, {QStringLiteral("sha256"), dgstSHA256},
        {QStringLiteral("rsa-sha512"), dgstSHA512}, {QStringLiteral("sha512"), dgstSHA512},
    };
    const auto it = known.constFind(tail);
    if (it == known.constEnd())
        return false;
    digest = it.value();
    return true;
}

QString ConferirAlgoritmos(xmlNode *signature)
{
    xmlNode *metodo = LocalizarElemento(signature, QStringLiteral("SignatureMethod"), kDSigNamespace);
    TSSLDgst esperado = dgstSHA1;
    QString nome;
    // The method must be known and start with "rsa-". A bare "sha256" as SignatureMethod is
    // rejected. An empty answer means the check passed.
    if (!metodo || !DigestDoMetodo(AtributoDoNo(metodo, "Algorithm"), esperado, &nome)
        || !nome.startsWith(QLatin1String("rsa-")))
        return QStringLiteral("Digest Algorithm, \"%1\" não suportado").arg(nome);
    // Every Reference of the signature must use the digest its method names: a note whose
    // signature says RSA-SHA1 is digested with SHA-1 only.
    for (xmlNode *ref = LocalizarElemento(signature, QStringLiteral("Reference"), kDSigNamespace); ref;
         ref = ref->next) {
        if (ref->type != XML_ELEMENT_NODE || !xmlStrEqual(ref->name, X("Reference")))
            continue;
        xmlNode *dm = LocalizarElemento(ref, QStringLiteral("DigestMethod"), kDSigNamespace);
        TSSLDgst digest = dgstSHA1;
        QString dn;
        // A missing or unknown DigestMethod also fails. For example, SignatureMethod rsa-sha256
        // with DigestMethod sha1 yields the mismatch message.
        if (!dm || !DigestDoMetodo(AtributoDoNo(dm, "Algorithm"), digest, &dn) || digest != esperado)
            return QStringLiteral("DigestMethod \"%1\" não confere com SignatureMethod \"%2\"").arg(dn, nome);
    }
    return QString();
}

} // namespace corvane::nfce::ssl
