// libxml2 and xmlsec1 helpers of the signature strategies: safe parsing, the signature
// template, canonical forms, schema validation.
#pragma once

#include "nfce/emission/ssl/fiscaldfessl.h"

#include <libxml/tree.h>

#include <QByteArray>
#include <QString>

#include <memory>

namespace corvane::nfce::ssl {

inline const char *const kDSigNamespace = "http://www.w3.org/2000/09/xmldsig#";

// libxml2 and xmlsec1 (with its OpenSSL back end) initialised once per process.
void InitLibXml2();
void InitXmlSec();

struct XmlDocDeleter { void operator()(xmlDoc *d) const { xmlFreeDoc(d); } };
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;

struct ErroXml
{
    int code = 0;
    int line = 0;
    int column = 0;
    QString message;
};

// Parses a document with network access, external entities and DTD loading off; the text
// is taken as UTF-8 whatever its declaration says. On failure answers null and the first
// parser error.
XmlDocPtr LerXml(const QString &text, ErroXml *erro = nullptr);
XmlDocPtr LerXmlBytes(const QByteArray &utf8, ErroXml *erro = nullptr);

// Serialises without the XML declaration and without added indentation.
QString EscreverXml(xmlDoc *doc);
QString EscreverNo(xmlDoc *doc, xmlNode *node);

// Result of validating against an XSD file. schemaOk false: the schema did not parse.
struct ResultadoSchema
{
    bool schemaOk = true;
    bool valido = false;
    ErroXml primeiro;
    ErroXml ultimo;
};
// Parsed schemas are kept per file (and re-read when the file changes).
ResultadoSchema ValidarComSchema(xmlDoc *doc, const QString &arqSchema);

// Canonical XML 1.0 without comments of a node and its descendants as a document subset
// (the namespaces in scope are written on the node), or of the whole document for nullptr.
QByteArray Canonizar(xmlDoc *doc, xmlNode *node);

// First element matching a name (exact) and, when given, a namespace name, in a depth-first
// walk from node (node itself included).
xmlNode *LocalizarElemento(xmlNode *node, const QString &name, const char *ns = nullptr);
// The first node an XPath expression selects from the document, with the prefixes declared
// in a "SelectionNamespaces" text (xmlns:ds="..." xmlns:x="...").
xmlNode *SelecionarNo(xmlDoc *doc, const QString &xpath, const QString &selectionNamespaces);

// Registers the identifier attribute (Id by default) of every element, so that a
// reference "#NFe..." resolves.
void RegistrarIds(xmlDoc *doc, const QString &idAttr);

QString TextoDoNo(const xmlNode *node);
void TrocarTexto(xmlNode *node, const QString &text);
QString AtributoDoNo(const xmlNode *node, const char *name);

// The digest a signature method identifier stands for (RSA-SHA1 gives dgstSHA1); the
// algorithm text without namespace ("rsa-sha1") in *name. False for an unknown method.
bool DigestDoMetodo(const QString &algorithm, TSSLDgst &digest, QString *name = nullptr);
// The digest the template writes for a facade setting: SHA-256 and SHA-512 as asked,
// SHA-1 for every other value (the template then names RSA-SHA1 and SHA-1).
TSSLDgst DigestDoModelo(TSSLDgst setting);
// Checks that a Signature element's DigestMethod is the one its SignatureMethod names;
// the message when it is not.
QString ConferirAlgoritmos(xmlNode *signature);

// Last message reported by xmlsec in this thread (cleared by the call).
QString UltimoErroXmlSec();

} // namespace corvane::nfce::ssl
