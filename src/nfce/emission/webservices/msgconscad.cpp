/*
 * Writes the taxpayer register query and reads its answer. GerarXML clears the writer and builds
 * ConsCad with a single search key. LerXml reads the infCons header and then each infCad entry,
 * zero-filling document numbers through preencher. An answer with no entries still ends with one
 * entry in InfCad.
 */
#include "nfce/emission/webservices/msgconscad.h"

#include "nfce/emission/webservices/msgconsstatserv.h"
#include "nfce/emission/webservices/respostaautoridade.h"

namespace corvane::nfce {

bool TConsCad::GerarXML()
{
    FGerador.ArquivoFormatoXML.clear();
    FGerador.wGrupo(QStringLiteral("ConsCad ") + NameSpaceNFeAtributo() + QStringLiteral(" versao=\"") + Versao
                    + u'"');
    FGerador.wGrupo(QStringLiteral("infCons"));
    FGerador.wCampo(tcStr, QStringLiteral("GP04"), QStringLiteral("xServ"), 8, 8, 1, QStringLiteral("CONS-CAD"),
                    QStringLiteral("Descrição do serviço"));
    FGerador.wCampo(tcStr, QStringLiteral("GP05"), QStringLiteral("UF"), 2, 2, 1, UF, QStringLiteral("Sigla da UF"));
    // The branches are exclusive: when IE is set, CNPJ and CPF are not sent even if filled, and
    // with all three empty no key is written at all.
    if (!IE.isEmpty())
        FGerador.wCampo(tcStr, QStringLiteral("GP06"), QStringLiteral("IE"), 2, 14, 1, IE,
                        QStringLiteral("Inscrição Estadual"));
    else if (!CNPJ.isEmpty())
        FGerador.wCampoCNPJCPF(QStringLiteral("GP07"), QStringLiteral("CNPJ"), CNPJ);
    else if (!CPF.isEmpty())
        FGerador.wCampoCNPJCPF(QStringLiteral("GP08"), QStringLiteral("CPF"), CPF);
    FGerador.wGrupo(QStringLiteral("/infCons"));
    FGerador.wGrupo(QStringLiteral("/ConsCad"));
    return FGerador.ListaDeAlertas.isEmpty();
}

namespace {

// Trims the value and pads it on the left with zeros up to tamanho. An empty value stays empty,
// and one already tamanho long or longer comes back trimmed but otherwise unchanged; for example,
// "123" with 14 gives "00000000000123".
QString preencher(const QString &valor, int tamanho)
{
    const QString t = valor.trimmed();
    return t.isEmpty() || t.size() >= tamanho ? t : t.rightJustified(tamanho, u'0');
}

} // namespace

bool TRetConsCad::LerXml()
{
    // Resets the reader to the whole text so that the versao attribute is read from the root
    // before the search narrows to infCons.
    FLeitor.setGrupo(FLeitor.Arquivo());
    versao = FLeitor.rAtributo(QStringLiteral("versao")).toString();
    if (FLeitor.rExtrai(1, QStringLiteral("infCons")).isEmpty())
        return false;
    // CNPJ is padded to 14 digits and CPF to 11, each only when it is shorter than that and not
    // empty.
    CNPJ = preencher(FLeitor.rCampo(tcStr, QStringLiteral("CNPJ")).toString(), 14);
    CPF = preencher(FLeitor.rCampo(tcStr, QStringLiteral("CPF")).toString(), 11);
    verAplic = resposta::lerTexto(FLeitor, QStringLiteral("verAplic"));
    cStat = resposta::lerInteiro(FLeitor, QStringLiteral("cStat"));
    xMotivo = resposta::lerTexto(FLeitor, QStringLiteral("xMotivo"));
    UF = resposta::lerTexto(FLeitor, QStringLiteral("UF"));
    IE = resposta::lerTexto(FLeitor, QStringLiteral("IE"));
    dhCons = FLeitor.rCampo(tcDatHor, QStringLiteral("dhCons")).toDateTime();
    cUF = resposta::lerInteiro(FLeitor, QStringLiteral("cUF"));

    // Each infCad is selected at level 2 by its position, and the loop ends at the first position
    // that has no infCad.
    for (int n = 1;; ++n) {
        if (FLeitor.rExtrai(2, QStringLiteral("infCad"), QString(), n).isEmpty())
            break;
        TInfCadCollectionItem &e = *InfCad.New();
        CNPJ = preencher(FLeitor.rCampo(tcStr, QStringLiteral("CNPJ")).toString(), 14);
        CPF = preencher(FLeitor.rCampo(tcStr, QStringLiteral("CPF")).toString(), 11);
        e.CNPJ = CNPJ;
        e.CPF = CPF;
        e.IE = resposta::lerTexto(FLeitor, QStringLiteral("IE"));
        e.UF = resposta::lerTexto(FLeitor, QStringLiteral("UF"));
        e.cSit = resposta::lerInteiro(FLeitor, QStringLiteral("cSit"));
        e.indCredNFe = resposta::lerInteiro(FLeitor, QStringLiteral("indCredNFe"));
        e.indCredCTe = resposta::lerInteiro(FLeitor, QStringLiteral("indCredCTe"));
        e.xNome = resposta::lerTexto(FLeitor, QStringLiteral("xNome"));
        e.xFant = resposta::lerTexto(FLeitor, QStringLiteral("xFant"));
        e.xRegApur = resposta::lerTexto(FLeitor, QStringLiteral("xRegApur"));
        e.CNAE = resposta::lerInteiro(FLeitor, QStringLiteral("CNAE"));
        e.dIniAtiv = FLeitor.rCampo(tcDat, QStringLiteral("dIniAtiv")).toDateTime();
        e.dUltSit = FLeitor.rCampo(tcDat, QStringLiteral("dUltSit")).toDateTime();
        e.dBaixa = FLeitor.rCampo(tcDat, QStringLiteral("dBaixa")).toDateTime();
        e.IEUnica = resposta::lerTexto(FLeitor, QStringLiteral("IEUnica"));
        e.IEAtual = resposta::lerTexto(FLeitor, QStringLiteral("IEAtual"));
        e.xLgr = resposta::lerTexto(FLeitor, QStringLiteral("xLgr"));
        e.nro = resposta::lerTexto(FLeitor, QStringLiteral("nro"));
        e.xCpl = resposta::lerTexto(FLeitor, QStringLiteral("xCpl"));
        e.xBairro = resposta::lerTexto(FLeitor, QStringLiteral("xBairro"));
        e.cMun = resposta::lerInteiro(FLeitor, QStringLiteral("cMun"));
        e.xMun = resposta::lerTexto(FLeitor, QStringLiteral("xMun"));
        // CEP is stored as an integer, so leading zeros of the postal code are not kept.
        e.CEP = resposta::lerInteiro(FLeitor, QStringLiteral("CEP"));
    }
    if (InfCad.isEmpty())
        InfCad.New();
    return true;
}

} // namespace corvane::nfce
