/*
 * Writes the service status request consStatServ and reads the authority's answer retConsStatServ.
 * The request's root is named consStatServ plus FtagGrupoMsg and carries the namespace text and
 * version given to the constructor; the answer's root is found by the same suffix.
 */
#include "nfce/emission/webservices/msgconsstatserv.h"
#include "core/relogio.h"

namespace corvane::nfce {

QString NameSpaceNFeAtributo()
{
    return QStringLiteral("xmlns=\"") + kNameSpaceNFe + u'"';
}

TConsStatServ::TConsStatServ(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupoMsg,
                             bool AGerarcUF)
    : FVersao(AVersao), FNameSpace(ANameSpace), FtagGrupoMsg(AtagGrupoMsg), FGerarcUF(AGerarcUF)
{
}

// Clears the writer's text first, so each call writes one fresh request instead of appending; cUF
// is written only when the constructor asked for it.
bool TConsStatServ::GerarXML()
{
    FGerador.ArquivoFormatoXML.clear();
    const QString raiz = QStringLiteral("consStatServ") + FtagGrupoMsg;
    FGerador.wGrupo(raiz + u' ' + FNameSpace + QStringLiteral(" versao=\"") + FVersao + u'"');
    FGerador.wCampo(tcStr, QStringLiteral("FP03"), QStringLiteral("tpAmb"), 1, 1, 1, TpAmbToStr(tpAmb),
                    QStringLiteral("Identificação do Ambiente"));
    if (FGerarcUF)
        FGerador.wCampo(tcInt, QStringLiteral("FP04"), QStringLiteral("cUF"), 2, 2, 1, cUF,
                        QStringLiteral("Código do UF (Unidade da Federação)"));
    FGerador.wCampo(tcStr, QStringLiteral("FP05"), QStringLiteral("xServ"), 6, 6, 1, QStringLiteral("STATUS"),
                    QStringLiteral("Descrição do serviço"));
    FGerador.wGrupo(u'/' + raiz);
    return FGerador.ListaDeAlertas.isEmpty();
}

QString TConsStatServ::ObterNomeArquivo() const
{
    // The current time from core::agora() as 14 digits, followed by "-ped-sta.xml".
    return core::agora().toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral("-ped-sta.xml");
}

TRetConsStatServ::TRetConsStatServ(const QString &AtagGrupoMsg) : FtagGrupoMsg(AtagGrupoMsg) {}

bool TRetConsStatServ::LerXml()
{
    // The group is reset to the whole text, so the search covers all of it; LerCabecalho runs only
    // once the answer group is found.
    FLeitor.setGrupo(FLeitor.Arquivo());
    if (FLeitor.rExtrai(1, QStringLiteral("retConsStatServ") + FtagGrupoMsg).isEmpty())
        return false;
    LerCabecalho();
    dhRecbto = FLeitor.rCampo(tcDatHor, QStringLiteral("dhRecbto")).toDateTime();
    tMed = resposta::lerInteiro(FLeitor, QStringLiteral("tMed"));
    dhRetorno = FLeitor.rCampo(tcDatHor, QStringLiteral("dhRetorno")).toDateTime();
    xObs = resposta::lerTexto(FLeitor, QStringLiteral("xObs"));
    return true;
}

} // namespace corvane::nfce
