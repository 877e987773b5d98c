/*
 * Typed reads of single fields from the tag reader, and the header read shared by the authority's
 * answers.
 */
#include "nfce/emission/webservices/respostaautoridade.h"

namespace corvane::nfce {

namespace resposta {

int lerInteiro(TLeitor &leitor, const QString &tag)
{
    // The value is read as 64-bit and narrowed to int.
    return int(leitor.rCampo(tcInt, tag).toLongLong());
}

QString lerTexto(TLeitor &leitor, const QString &tag)
{
    return leitor.rCampo(tcStr, tag).toString();
}

TTipoAmbiente lerAmbiente(TLeitor &leitor)
{
    bool ok = false;
    // The success flag is not checked; whatever StrToTpAmb returns is used.
    return StrToTpAmb(ok, lerTexto(leitor, QStringLiteral("tpAmb")));
}

} // namespace resposta

void RespostaAutoridade::LerCabecalho()
{
    using namespace resposta;
    versao = FLeitor.rAtributo(QStringLiteral("versao")).toString();
    tpAmb = lerAmbiente(FLeitor);
    verAplic = lerTexto(FLeitor, QStringLiteral("verAplic"));
    cStat = lerInteiro(FLeitor, QStringLiteral("cStat"));
    xMotivo = lerTexto(FLeitor, QStringLiteral("xMotivo"));
    cUF = lerInteiro(FLeitor, QStringLiteral("cUF"));
}

} // namespace corvane::nfce
