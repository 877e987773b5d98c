// One input through the readers of a distribution answer: as a compressed document
// (DescompactarDocumento) and, in Base64, as the document of an answer (TRetDistDFeInt). A
// refusal is a reader's answer; only a crash or a sanitizer's finding is a fault.
#include "nfce/emission/webservices/msgdistdfeint.h"

#include <cstdint>
#include <exception>

using namespace corvane::nfce;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    const QByteArray bytes(reinterpret_cast<const char *>(dados), qsizetype(tamanho));
    try {
        DescompactarDocumento(bytes, TRetDistDFeInt::kTamanhoMaximoDocumento);
    } catch (const std::exception &) {
    }
    TRetDistDFeInt ret;
    ret.Leitor().setArquivo(QStringLiteral("<retDistDFeInt versao=\"1.01\"><cStat>138</cStat><loteDistDFeInt>"
                                           "<docZip NSU=\"000000000000001\" schema=\"resNFe_v1.01.xsd\">")
                            + QString::fromLatin1(bytes.toBase64())
                            + QStringLiteral("</docZip></loteDistDFeInt></retDistDFeInt>"));
    ret.AoLerDocumento = [](TdocZipCollectionItem &) {};
    try {
        ret.LerXml();
    } catch (const std::exception &) {
    }
    return 0;
}
