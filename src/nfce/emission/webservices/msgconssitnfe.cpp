#include "nfce/emission/webservices/msgconssitnfe.h"

#include "nfce/emission/webservices/msgconsstatserv.h"
#include "nfce/model/validation.h"

namespace corvane::nfce {

using namespace resposta;

namespace {

TTpEvento lerTipoEvento(TLeitor &leitor)
{
    bool ok = false;
    return StrToTpEventoNFe(ok, lerTexto(leitor, QStringLiteral("tpEvento")));
}

bool comProtocolo(int cStat)
{
    switch (cStat) {
    case 100: case 101: case 104: case 110: case 150: case 151: case 155: case 301: case 302: case 303:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TConsSitNFe::GerarXML()
{
    FGerador.ArquivoFormatoXML.clear();
    FGerador.wGrupo(QStringLiteral("consSitNFe ") + NameSpaceNFeAtributo() + QStringLiteral(" versao=\"") + Versao
                    + u'"');
    FGerador.wCampo(tcStr, QStringLiteral("EP03"), QStringLiteral("tpAmb"), 1, 1, 1, TpAmbToStr(tpAmb),
                    QStringLiteral("Identificação do Ambiente"));
    FGerador.wCampo(tcStr, QStringLiteral("EP04"), QStringLiteral("xServ"), 9, 9, 1, QStringLiteral("CONSULTAR"),
                    QStringLiteral("Descrição do serviço"));
    FGerador.wCampo(tcEsp, QStringLiteral("EP05"), QStringLiteral("chNFe"), 44, 44, 1, chNFe,
                    QStringLiteral("Chave da NFe"));
    FGerador.wGrupo(QStringLiteral("/consSitNFe"));
    return FGerador.ListaDeAlertas.isEmpty();
}

QString TConsSitNFe::ObterNomeArquivo() const
{
    return SoDigitos(chNFe) + QStringLiteral("-ped-sit.xml");
}

bool TRetEventoNFe::LerXml()
{
    try {
        retEvento.clear();
        idLote = lerTexto(FLeitor, QStringLiteral("idLote"));
        if (!FLeitor.rExtrai(1, QStringLiteral("evento")).isEmpty()
            && !FLeitor.rExtrai(2, QStringLiteral("infEvento")).isEmpty()) {
            InfEvento.id = FLeitor.rAtributo(QStringLiteral("Id")).toString();
            InfEvento.cOrgao = lerInteiro(FLeitor, QStringLiteral("cOrgao"));
            InfEvento.tpAmb = lerAmbiente(FLeitor);
            InfEvento.CNPJ = FLeitor.rCampoCNPJCPF();
            InfEvento.chNFe = lerTexto(FLeitor, QStringLiteral("chNFe"));
            InfEvento.dhEvento = FLeitor.rCampo(tcDatHor, QStringLiteral("dhEvento")).toDateTime();
            InfEvento.tpEvento = lerTipoEvento(FLeitor);
            InfEvento.nSeqEvento = lerInteiro(FLeitor, QStringLiteral("nSeqEvento"));
            InfEvento.versaoEvento = lerTexto(FLeitor, QStringLiteral("verEvento"));
            if (!FLeitor.rExtrai(3, QStringLiteral("detEvento")).isEmpty()) {
                InfEvento.detEvento.versao = FLeitor.rAtributo(QStringLiteral("versao")).toString();
                InfEvento.detEvento.descEvento = lerTexto(FLeitor, QStringLiteral("descEvento"));
                InfEvento.detEvento.xCorrecao = lerTexto(FLeitor, QStringLiteral("xCorrecao"));
                InfEvento.detEvento.xCondUso = lerTexto(FLeitor, QStringLiteral("xCondUso"));
                InfEvento.detEvento.nProt = lerTexto(FLeitor, QStringLiteral("nProt"));
                InfEvento.detEvento.xJust = lerTexto(FLeitor, QStringLiteral("xJust"));
            }
        }
        for (int n = 1;; ++n) {
            const QString ret = FLeitor.rExtrai(1, QStringLiteral("retEvento"), QString(), n);
            if (ret.isEmpty())
                break;
            TRetInfEvento item;
            item.XML = ret;
            if (!FLeitor.rExtrai(2, QStringLiteral("infEvento")).isEmpty()) {
                item.Id = FLeitor.rAtributo(QStringLiteral("Id")).toString();
                item.tpAmb = lerAmbiente(FLeitor);
                item.verAplic = lerTexto(FLeitor, QStringLiteral("verAplic"));
                item.cOrgao = lerInteiro(FLeitor, QStringLiteral("cOrgao"));
                item.cStat = lerInteiro(FLeitor, QStringLiteral("cStat"));
                item.xMotivo = lerTexto(FLeitor, QStringLiteral("xMotivo"));
                item.chNFe = lerTexto(FLeitor, QStringLiteral("chNFe"));
                item.tpEvento = lerTipoEvento(FLeitor);
                item.xEvento = lerTexto(FLeitor, QStringLiteral("xEvento"));
                item.nSeqEvento = lerInteiro(FLeitor, QStringLiteral("nSeqEvento"));
                item.CNPJDest = FLeitor.rCampoCNPJCPF();
                item.emailDest = lerTexto(FLeitor, QStringLiteral("emailDest"));
                item.dhRegEvento = FLeitor.rCampo(tcDatHor, QStringLiteral("dhRegEvento")).toDateTime();
                item.nProt = lerTexto(FLeitor, QStringLiteral("nProt"));
            }
            retEvento.push_back(item);
        }
        // The batch answer carries its own header before its retEvento items; a lone retEvento or
        // procEventoNFe takes the header of its first item.
        if (!FLeitor.rExtrai(1, QStringLiteral("retEnvEvento")).isEmpty()) {
            idLote = lerTexto(FLeitor, QStringLiteral("idLote"));
            tpAmb = lerAmbiente(FLeitor);
            verAplic = lerTexto(FLeitor, QStringLiteral("verAplic"));
            cOrgao = lerInteiro(FLeitor, QStringLiteral("cOrgao"));
            cStat = lerInteiro(FLeitor, QStringLiteral("cStat"));
            xMotivo = lerTexto(FLeitor, QStringLiteral("xMotivo"));
        } else if (!retEvento.empty()) {
            tpAmb = retEvento.front().tpAmb;
            verAplic = retEvento.front().verAplic;
            cOrgao = retEvento.front().cOrgao;
            cStat = retEvento.front().cStat;
            xMotivo = retEvento.front().xMotivo;
        }
        return true;
    } catch (...) {
        return false;
    }
}

TRetEventoNFeCollectionItem *TRetEventoNFeCollection::New()
{
    m_items.push_back(std::make_unique<TRetEventoNFeCollectionItem>());
    return m_items.back().get();
}

bool TRetConsSitNFe::LerXml()
{
    try {
        if (FLeitor.rExtrai(1, QStringLiteral("retConsSitNFe")).isEmpty())
            return false;
        LerCabecalho();
        nRec = lerTexto(FLeitor, QStringLiteral("nRec"));
        dhRecbto = FLeitor.rCampo(tcDatHor, QStringLiteral("dhRecbto")).toDateTime();
        chNfe = lerTexto(FLeitor, QStringLiteral("chNFe"));

        if (comProtocolo(cStat)) {
            XMLprotNFe = FLeitor.rExtrai(1, QStringLiteral("protNFe"));
            if (!FLeitor.rExtrai(2, QStringLiteral("infProt")).isEmpty()) {
                FprotNFe.tpAmb = lerAmbiente(FLeitor);
                FprotNFe.verAplic = lerTexto(FLeitor, QStringLiteral("verAplic"));
                FprotNFe.chNFe = lerTexto(FLeitor, QStringLiteral("chNFe"));
                FprotNFe.dhRecbto = FLeitor.rCampo(tcDatHor, QStringLiteral("dhRecbto")).toDateTime();
                FprotNFe.nProt = lerTexto(FLeitor, QStringLiteral("nProt"));
                FprotNFe.digVal = lerTexto(FLeitor, QStringLiteral("digVal"));
                FprotNFe.cStat = lerInteiro(FLeitor, QStringLiteral("cStat"));
                FprotNFe.xMotivo = lerTexto(FLeitor, QStringLiteral("xMotivo"));
                FprotNFe.cMsg = lerInteiro(FLeitor, QStringLiteral("cMsg"));
                FprotNFe.xMsg = lerTexto(FLeitor, QStringLiteral("xMsg"));
            }
        }

        FretCancNFe.cStat = 0;
        if ((cStat == 101 || cStat == 151 || cStat == 155)
            && !FLeitor.rExtrai(1, QStringLiteral("infCanc")).isEmpty()) {
            FretCancNFe.tpAmb = lerAmbiente(FLeitor);
            FretCancNFe.verAplic = lerTexto(FLeitor, QStringLiteral("verAplic"));
            FretCancNFe.cStat = lerInteiro(FLeitor, QStringLiteral("cStat"));
            FretCancNFe.xMotivo = lerTexto(FLeitor, QStringLiteral("xMotivo"));
            FretCancNFe.cUF = lerInteiro(FLeitor, QStringLiteral("cUF"));
            FretCancNFe.chNFE = lerTexto(FLeitor, QStringLiteral("chNFe"));
            FretCancNFe.dhRecbto = FLeitor.rCampo(tcDatHor, QStringLiteral("dhRecbto")).toDateTime();
            FretCancNFe.nProt = lerTexto(FLeitor, QStringLiteral("nProt"));
        }

        FprocEventoNFe = std::make_unique<TRetEventoNFeCollection>();
        for (int n = 1;; ++n) {
            const QString evento = FLeitor.rExtrai(1, QStringLiteral("procEventoNFe"), QString(), n);
            if (evento.isEmpty())
                break;
            TRetEventoNFe &ret = FprocEventoNFe->New()->RetEventoNFe();
            ret.Leitor().setArquivo(evento);
            ret.XML = evento;
            ret.LerXml();
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace corvane::nfce
