// The note's road with nothing of ours on top, for the benchmarks' bare side: the libraries the
// till links (libxml2, xmlsec1 over OpenSSL) doing the same work a plain program would do for an
// NFC-e: the text written from the items (numbers formatted with snprintf), parsed, signed
// (enveloped, C14N 1.0, RSA-SHA1, the key loaded once), validated against the official schema
// (loaded once), the signed note written and synced, then the authorised envelope written and
// synced. The note's fixed parts and each item's shape come from a note the till built, so both
// sides write the same document.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <xmlsec/crypto.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace benchnu {

struct ItemNu
{
    int codigo;
    double qtde;
    double preco;
};

class RotaNotaNua
{
public:
    // `cabeca`: the note from "<NFe" to the first "<det" (exclusive); `det`: one item's text
    // with printf fields for nItem, cProd, qCom, vUnCom, vProd, qTrib, vUnTrib; `cauda`: from
    // after the last item to "</NFe>" (the signature's place left out). `id` is infNFe's Id.
    RotaNotaNua(std::string cabeca, std::string det, std::string cauda, std::string id, const char *pfx,
                const char *senha, const char *xsd)
        : m_cabeca(std::move(cabeca)), m_det(std::move(det)), m_cauda(std::move(cauda)), m_id(std::move(id))
    {
        m_chave = xmlSecCryptoAppKeyLoad(pfx, xmlSecKeyDataFormatPkcs12, senha, nullptr, nullptr);
        if (!m_chave)
            throw std::runtime_error("bare: the key did not load");
        xmlSchemaParserCtxtPtr p = xmlSchemaNewParserCtxt(xsd);
        m_esquema = xmlSchemaParse(p);
        xmlSchemaFreeParserCtxt(p);
        if (!m_esquema)
            throw std::runtime_error("bare: the schema did not load");
        m_validador = xmlSchemaNewValidCtxt(m_esquema);
    }
    ~RotaNotaNua()
    {
        xmlSchemaFreeValidCtxt(m_validador);
        xmlSchemaFree(m_esquema);
        xmlSecKeyDestroy(m_chave);
    }

    // One note of `itens` to `arquivo` and its envelope to `arquivo` + ".proc".
    void emite(const std::vector<ItemNu> &itens, const std::string &arquivo)
    {
        std::string texto;
        texto.reserve(m_cabeca.size() + itens.size() * (m_det.size() + 64) + m_cauda.size() + 4096);
        texto += m_cabeca;
        char buf[8192];
        int n = 0;
        for (const ItemNu &i : itens) {
            ++n;
            const double total = i.qtde * i.preco;
            const int k = std::snprintf(buf, sizeof buf, m_det.c_str(), n, i.codigo, i.qtde, i.preco, total, i.qtde,
                                        i.preco);
            texto.append(buf, std::size_t(k));
        }
        texto += m_cauda;

        xmlDocPtr doc = xmlReadMemory(texto.data(), int(texto.size()), nullptr, "UTF-8", XML_PARSE_NONET);
        if (!doc)
            throw std::runtime_error("bare: parse");
        xmlNodePtr raiz = xmlDocGetRootElement(doc);
        const xmlChar *ids[] = {BAD_CAST "Id", nullptr};
        xmlSecAddIDs(doc, raiz, ids);
        xmlNodePtr sig = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
        xmlAddChild(raiz, sig);
        const std::string uri = "#" + m_id;
        xmlNodePtr ref = xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha1Id, nullptr, BAD_CAST uri.c_str(),
                                                         nullptr);
        xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId);
        xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId);
        xmlNodePtr ki = xmlSecTmplSignatureEnsureKeyInfo(sig, nullptr);
        xmlNodePtr x509 = xmlSecTmplKeyInfoAddX509Data(ki);
        xmlSecTmplX509DataAddCertificate(x509);
        xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
        ctx->signKey = xmlSecKeyDuplicate(m_chave);
        if (xmlSecDSigCtxSign(ctx, sig) < 0)
            throw std::runtime_error("bare: sign");
        xmlSecDSigCtxDestroy(ctx);
        if (xmlSchemaValidateDoc(m_validador, doc) != 0)
            throw std::runtime_error("bare: the note is not valid");
        xmlChar *saida = nullptr;
        int tamanho = 0;
        xmlDocDumpMemoryEnc(doc, &saida, &tamanho, "UTF-8");
        grava(arquivo, reinterpret_cast<const char *>(saida), std::size_t(tamanho));
        std::string proc = "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">";
        const char *nfe = std::strstr(reinterpret_cast<const char *>(saida), "<NFe");
        proc += nfe ? nfe : "";
        proc += "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><cStat>100</cStat></infProt></protNFe></nfeProc>";
        grava(arquivo + ".proc", proc.data(), proc.size());
        xmlFree(saida);
        xmlFreeDoc(doc);
    }

private:
    static void grava(const std::string &caminho, const char *dados, std::size_t n)
    {
        const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, dados, n) != ssize_t(n) || ::fsync(fd) != 0)
            throw std::runtime_error("bare: write " + caminho);
        ::close(fd);
    }

    std::string m_cabeca, m_det, m_cauda, m_id;
    xmlSecKeyPtr m_chave = nullptr;
    xmlSchemaPtr m_esquema = nullptr;
    xmlSchemaValidCtxtPtr m_validador = nullptr;
};

} // namespace benchnu
