/*
 * Reads the asynchronous send answer and the receipt-query answer, and writes the receipt query.
 * Both readers find their root group, take the common header through LerCabecalho and then read
 * their own fields. The receipt-query answer also collects one protocol per note into an owning
 * list whose entries are copied, not shared, on assignment. The root, protocol and key tags are
 * built from the group tag given at construction.
 */
#include "nfce/emission/webservices/msgautorizacao.h"

#include "nfce/model/validation.h"

namespace corvane::nfce {

using namespace resposta;

bool TretEnvNFe::LerXml()
{
    if (FLeitor.rExtrai(1, QStringLiteral("retEnviNFe")).isEmpty())
        return false;
    LerCabecalho();
    FinfRec.nRec = lerTexto(FLeitor, QStringLiteral("nRec"));
    FinfRec.dhRecbto = FLeitor.rCampo(tcDatHor, QStringLiteral("dhRecbto")).toDateTime();
    FinfRec.tMed = lerInteiro(FLeitor, QStringLiteral("tMed"));
    return true;
}

TConsReciDFe::TConsReciDFe(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupoMsg)
    : FVersao(AVersao), FNameSpace(ANameSpace), FtagGrupoMsg(AtagGrupoMsg)
{
}

bool TConsReciDFe::GerarXML()
{
    // Clears earlier output so that the writer holds only this request.
    FGerador.ArquivoFormatoXML.clear();
    // With the group tag "NFe", the root is consReciNFe and the closing tag is /consReciNFe.
    const QString raiz = QStringLiteral("consReci") + FtagGrupoMsg;
    FGerador.wGrupo(raiz + u' ' + FNameSpace + QStringLiteral(" versao=\"") + FVersao + u'"');
    FGerador.wCampo(tcStr, QStringLiteral("BP03"), QStringLiteral("tpAmb"), 1, 1, 1, TpAmbToStr(tpAmb),
                    QStringLiteral("Identificação do Ambiente"));
    FGerador.wCampo(tcEsp, QStringLiteral("BP04"), QStringLiteral("nRec"), 15, 15, 1, nRec,
                    QStringLiteral("Numero do recibo"));
    FGerador.wGrupo(u'/' + raiz);
    return FGerador.ListaDeAlertas.isEmpty();
}

QString TConsReciDFe::ObterNomeArquivo() const
{
    return SoDigitos(nRec) + QStringLiteral("-ped-rec.xml");
}

TProtDFeCollectionItem *TProtDFeCollection::New()
{
    m_items.push_back(std::make_unique<TProtDFeCollectionItem>());
    return m_items.back().get();
}

void TProtDFeCollection::Assign(const TProtDFeCollection &source)
{
    // Without this check, clearing would destroy the source's items before they could be copied.
    if (&source == this)
        return;
    m_items.clear();
    for (const auto &item : source.m_items)
        m_items.push_back(std::make_unique<TProtDFeCollectionItem>(*item));
}

TRetConsReciDFe::TRetConsReciDFe(const QString &AtagGrupoMsg) : FtagGrupoMsg(AtagGrupoMsg) {}

bool TRetConsReciDFe::LerXML()
{
    // Cleared before the root check, so a failed or repeated read never leaves protocols from an
    // earlier answer.
    FProtDFe.Clear();
    if (FLeitor.rExtrai(1, QStringLiteral("retConsReci") + FtagGrupoMsg).isEmpty())
        return false;
    LerCabecalho();
    nRec = lerTexto(FLeitor, QStringLiteral("nRec"));
    cMsg = lerInteiro(FLeitor, QStringLiteral("cMsg"));
    xMsg = lerTexto(FLeitor, QStringLiteral("xMsg"));

    // Protocols count only once the batch is processed (104); a 105 answer carries none.
    if (cStat == 104) {
        const QString tagProt = QStringLiteral("prot") + FtagGrupoMsg;
        for (int n = 1;; ++n) {
            const QString prot = FLeitor.rExtrai(1, tagProt, QString(), n);
            if (prot.isEmpty())
                break;
            // The item is added before infProt is checked, so a protocol without infProt keeps
            // only its raw XMLprotDFe and default fields.
            TProtDFeCollectionItem *item = FProtDFe.New();
            item->XMLprotDFe = prot;
            if (FLeitor.rExtrai(2, QStringLiteral("infProt")).isEmpty())
                continue;
            item->Id = FLeitor.rAtributo(QStringLiteral("Id")).toString();
            item->tpAmb = lerAmbiente(FLeitor);
            item->verAplic = lerTexto(FLeitor, QStringLiteral("verAplic"));
            // The key tag follows the group tag, giving chNFe for "NFe".
            item->chDFe = lerTexto(FLeitor, QStringLiteral("ch") + FtagGrupoMsg);
            item->dhRecbto = FLeitor.rCampo(tcDatHor, QStringLiteral("dhRecbto")).toDateTime();
            item->nProt = lerTexto(FLeitor, QStringLiteral("nProt"));
            item->digVal = lerTexto(FLeitor, QStringLiteral("digVal"));
            item->cStat = lerInteiro(FLeitor, QStringLiteral("cStat"));
            item->xMotivo = lerTexto(FLeitor, QStringLiteral("xMotivo"));
            item->cMsg = lerInteiro(FLeitor, QStringLiteral("cMsg"));
            item->xMsg = lerTexto(FLeitor, QStringLiteral("xMsg"));
        }
    }
    return true;
}

} // namespace corvane::nfce
