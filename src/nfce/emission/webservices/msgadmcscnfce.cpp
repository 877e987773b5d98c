/*
 * Writes the CSC administration request and reads its answer. GerarXML clears the writer's output
 * and builds admCscNFCe from the public fields, adding the dadosCsc group only when revoking.
 * LerXml resets the reader to the whole text, reads the header fields of retAdmCscNFCe, then reads
 * each dadosCsc entry in order.
 */
#include "nfce/emission/webservices/msgadmcscnfce.h"
#include "core/relogio.h"

#include "nfce/emission/webservices/msgconsstatserv.h"
#include "nfce/emission/webservices/respostaautoridade.h"

#include <QDateTime>

namespace corvane::nfce {

bool TAdmCSCNFCe::GerarXML()
{
    // Cleared so that a second call does not append a second document after the first.
    FGerador.ArquivoFormatoXML.clear();
    FGerador.wGrupo(QStringLiteral("admCscNFCe ") + NameSpaceNFeAtributo() + QStringLiteral(" versao=\"") + Versao
                    + u'"');
    FGerador.wCampo(tcStr, QStringLiteral("AP03"), QStringLiteral("tpAmb"), 1, 1, 1, TpAmbToStr(tpAmb),
                    QStringLiteral("Identificação do Ambiente"));
    FGerador.wCampo(tcStr, QStringLiteral("AP04"), QStringLiteral("indOp"), 1, 1, 1, IndOpToStr(indOP),
                    QStringLiteral("Indicador de Operação"));
    FGerador.wCampo(tcStr, QStringLiteral("AP05"), QStringLiteral("raizCNPJ"), 8, 8, 1, raizCNPJ,
                    QStringLiteral("Raiz do CNPJ"));
    if (indOP == ioRevogaCSC) {
        FGerador.wGrupo(QStringLiteral("dadosCsc"));
        // Zero-filled to the six characters the field requires, so an idCsc of 42 becomes
        // "000042".
        FGerador.wCampo(tcStr, QStringLiteral("AP07"), QStringLiteral("idCsc"), 6, 6, 1,
                        QString::number(idCsc).rightJustified(6, u'0'), QStringLiteral("Identificador do CSC"));
        FGerador.wCampo(tcStr, QStringLiteral("AP08"), QStringLiteral("codigoCsc"), 16, 16, 1, codigoCsc,
                        QStringLiteral("Código do CSC"));
        FGerador.wGrupo(QStringLiteral("/dadosCsc"));
    }
    FGerador.wGrupo(QStringLiteral("/admCscNFCe"));
    return FGerador.ListaDeAlertas.isEmpty();
}

QString TAdmCSCNFCe::ObterNomeArquivo() const
{
    // The hh pattern gives hours 00 to 23 because the format has no AM/PM marker.
    return core::agora().toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral("-ped-csc.xml");
}

bool TRetAdmCSCNFCe::LerXml()
{
    // Points the reader at the whole text before extracting, so an earlier read with the same
    // reader does not narrow the search.
    FLeitor.setGrupo(FLeitor.Arquivo());
    if (FLeitor.rExtrai(1, QStringLiteral("retAdmCscNFCe")).isEmpty())
        return false;
    versao = FLeitor.rAtributo(QStringLiteral("versao"), QStringLiteral("retAdmCscNFCe")).toString();
    tpAmb = resposta::lerAmbiente(FLeitor);
    bool ok = false;
    indOP = StrToIndOp(ok, FLeitor.rCampo(tcStr, QStringLiteral("indOp")).toString());
    cStat = resposta::lerInteiro(FLeitor, QStringLiteral("cStat"));
    xMotivo = resposta::lerTexto(FLeitor, QStringLiteral("xMotivo"));
    // Entries are selected by their position n among the dadosCsc groups, and the loop stops at
    // the first position that has no match.
    for (int n = 1;; ++n) {
        if (FLeitor.rExtrai(2, QStringLiteral("dadosCsc"), QString(), n).isEmpty())
            break;
        TRetdadosCscCollectionItem &e = *dadosCsc.New();
        e.idCsc = resposta::lerInteiro(FLeitor, QStringLiteral("idCsc"));
        e.codigoCsc = resposta::lerTexto(FLeitor, QStringLiteral("codigoCsc"));
    }
    if (dadosCsc.isEmpty())
        dadosCsc.New();
    return true;
}

} // namespace corvane::nfce
