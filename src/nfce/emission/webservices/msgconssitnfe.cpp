/*
 * Writes the situation query for one access key and reads event answers and the situation answer.
 * TRetConsSitNFe::LerXml reads the common header, then reads the protocol when the status carries
 * one and the cancellation data for the cancellation statuses. It hands each procEventoNFe to a
 * fresh TRetEventoNFe, which parses it with its own reader. TRetEventoNFe::LerXml reads the signed
 * event part and the registration answer independently, so a text holding only one of them is
 * still accepted.
 */
#include "nfce/emission/webservices/msgconssitnfe.h"

#include "nfce/emission/webservices/msgconsstatserv.h"
#include "nfce/model/validation.h"

namespace corvane::nfce {

using namespace resposta;

namespace {

// Converts the tpEvento text through the NFe event conversion.
TTpEvento lerTipoEvento(TLeitor &leitor)
{
    bool ok = false;
    return StrToTpEventoNFe(ok, lerTexto(leitor, QStringLiteral("tpEvento")));
}

// The text between an element's start and end tags.
QString conteudoElemento(const QString &elemento)
{
    // For "<a>x</a>", the first '>' is at 2 and the last '<' is at 4, so mid(3, 1) gives "x".
    // Without a '>', or with no '<' after it, the result is empty.
    const qsizetype inicio = elemento.indexOf(u'>');
    const qsizetype fim = elemento.lastIndexOf(u'<');
    return inicio < 0 || fim <= inicio ? QString() : elemento.mid(inicio + 1, fim - inicio - 1).trimmed();
}

// True for the answer statuses whose reply is searched for a protNFe group; every other status
// leaves the protocol fields as they were.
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
    // Cleared so that the writer holds only this request.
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
    // Stays false unless an evento element is found, and is returned as is when no answer group
    // follows. Once an answer group is read, the result is true even when there is no event.
    bool resultado = false;
    // The event: an evento element (alone or inside procEventoNFe).
    if (!FLeitor.rExtrai(1, QStringLiteral("evento")).isEmpty()) {
        // Levels nest: 2 is infEvento inside the evento at level 1, 3 is its detEvento and 4 is
        // the dest inside that, and each read below searches the group extracted last.
        if (!FLeitor.rExtrai(2, QStringLiteral("infEvento")).isEmpty()) {
            InfEvento.id = FLeitor.rAtributo(QStringLiteral("Id")).toString();
            InfEvento.cOrgao = lerInteiro(FLeitor, QStringLiteral("cOrgao"));
            InfEvento.tpAmb = lerAmbiente(FLeitor);
            InfEvento.CNPJ = FLeitor.rCampoCNPJCPF();
            InfEvento.chNFe = lerTexto(FLeitor, QStringLiteral("chNFe"));
            InfEvento.dhEvento = FLeitor.rCampo(tcDatHor, QStringLiteral("dhEvento")).toDateTime();
            InfEvento.tpEvento = lerTipoEvento(FLeitor);
            InfEvento.nSeqEvento = lerInteiro(FLeitor, QStringLiteral("nSeqEvento"));
            // Read as a decimal and formatted with two places, so a verEvento of 1 becomes "1.00".
            InfEvento.versaoEvento =
                QString::number(FLeitor.rCampo(tcDe2, QStringLiteral("verEvento")).toDouble(), 'f', 2);
            if (!FLeitor.rExtrai(3, QStringLiteral("detEvento")).isEmpty()) {
                TDetEvento &d = InfEvento.detEvento;
                d.versao = FLeitor.rAtributo(QStringLiteral("versao")).toString();
                d.descEvento = lerTexto(FLeitor, QStringLiteral("descEvento"));
                d.xCorrecao = lerTexto(FLeitor, QStringLiteral("xCorrecao"));
                d.SetxCondUso(lerTexto(FLeitor, QStringLiteral("xCondUso")));
                d.nProt = lerTexto(FLeitor, QStringLiteral("nProt"));
                d.xJust = lerTexto(FLeitor, QStringLiteral("xJust"));
                d.cOrgaoAutor = lerInteiro(FLeitor, QStringLiteral("cOrgaoAutor"));
                // tpAutor and tpNF are assigned only when the conversion succeeds, so an absent or
                // unknown value keeps the field's previous content.
                bool ok = false;
                const TTipoAutor autor = StrToTpAutor(ok, lerTexto(FLeitor, QStringLiteral("tpAutor")));
                if (ok)
                    d.tpAutor = autor;
                d.verAplic = lerTexto(FLeitor, QStringLiteral("verAplic"));
                d.dhEmi = FLeitor.rCampo(tcDatHor, QStringLiteral("dhEmi")).toDateTime();
                const TTipoNFe tipoNF = StrToTpNF(ok, lerTexto(FLeitor, QStringLiteral("tpNF")));
                if (ok)
                    d.tpNF = tipoNF;
                d.IE = FLeitor.rCampo(tcStr, QStringLiteral("IE"), QStringLiteral("dest")).toString();
                d.chNFeRef = lerTexto(FLeitor, QStringLiteral("chNFeRef"));
                // The EPEC's recipient and amounts.
                if (!FLeitor.rExtrai(4, QStringLiteral("dest")).isEmpty()) {
                    d.dest.UF = lerTexto(FLeitor, QStringLiteral("UF"));
                    d.dest.CNPJCPF = FLeitor.rCampoCNPJCPF();
                    d.dest.idEstrangeiro = lerTexto(FLeitor, QStringLiteral("idEstrangeiro"));
                    d.dest.IE = lerTexto(FLeitor, QStringLiteral("IE"));
                    // Each amount goes both to the recipient and to detEvento itself.
                    d.vNF = d.dest.vNF = FLeitor.rCampoDecimal(QStringLiteral("vNF"));
                    d.vICMS = d.dest.vICMS = FLeitor.rCampoDecimal(QStringLiteral("vICMS"));
                    d.vST = d.dest.vST = FLeitor.rCampoDecimal(QStringLiteral("vST"));
                }
                // An NFC-e's EPEC carries its amounts beside the recipient, not inside it.
                FLeitor.rExtrai(3, QStringLiteral("detEvento"));
                // Re-extracting detEvento above moves the search back out of dest. An amount
                // already taken from dest is kept, and only a zero one is read again; for example,
                // a dest without vNF leaves 0 here, and the vNF beside dest fills it.
                if (d.vNF.isZero())
                    d.vNF = FLeitor.rCampoDecimal(QStringLiteral("vNF"));
                if (d.vICMS.isZero())
                    d.vICMS = FLeitor.rCampoDecimal(QStringLiteral("vICMS"));
                if (d.vST.isZero())
                    d.vST = FLeitor.rCampoDecimal(QStringLiteral("vST"));
            }
        }
        // Selecting evento again at level 1 moves the reads out of infEvento, so the Signature is
        // looked for across the whole event.
        FLeitor.rExtrai(1, QStringLiteral("evento"));
        if (!FLeitor.rExtrai(2, QStringLiteral("Signature")).isEmpty()) {
            signature.URI = FLeitor.rAtributo(QStringLiteral("URI"), QStringLiteral("Reference")).toString();
            signature.DigestValue = lerTexto(FLeitor, QStringLiteral("DigestValue"));
            signature.SignatureValue = lerTexto(FLeitor, QStringLiteral("SignatureValue"));
            signature.X509Certificate = lerTexto(FLeitor, QStringLiteral("X509Certificate"));
        }
        resultado = true;
    }

    // The answer: a batch answer, else a single registered answer.
    if (FLeitor.rExtrai(1, QStringLiteral("retEnvEvento")).isEmpty()
        && FLeitor.rExtrai(1, QStringLiteral("retEvento")).isEmpty())
        return resultado;
    // retEnvEvento is tried first and retEvento only when it is missing. The same fields, idLote
    // included, are read whichever root was found.
    versao = FLeitor.rAtributo(QStringLiteral("versao")).toString();
    idLote = lerInteiro(FLeitor, QStringLiteral("idLote"));
    tpAmb = lerAmbiente(FLeitor);
    verAplic = lerTexto(FLeitor, QStringLiteral("verAplic"));
    cOrgao = lerInteiro(FLeitor, QStringLiteral("cOrgao"));
    cStat = lerInteiro(FLeitor, QStringLiteral("cStat"));
    xMotivo = lerTexto(FLeitor, QStringLiteral("xMotivo"));

    // Each infEvento at level 2 becomes one entry with its raw text in XML, and the loop stops at
    // the first missing position.
    for (int n = 1;; ++n) {
        const QString info = FLeitor.rExtrai(2, QStringLiteral("infEvento"), QString(), n);
        if (info.isEmpty())
            break;
        TRetInfEvento item;
        item.XML = info;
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
        // When CNPJDest is empty, the CPFDest value is used, so this one field holds either
        // document.
        item.CNPJDest = lerTexto(FLeitor, QStringLiteral("CNPJDest"));
        if (item.CNPJDest.isEmpty())
            item.CNPJDest = lerTexto(FLeitor, QStringLiteral("CPFDest"));
        item.emailDest = lerTexto(FLeitor, QStringLiteral("emailDest"));
        item.cOrgaoAutor = lerInteiro(FLeitor, QStringLiteral("cOrgaoAutor"));
        item.dhRegEvento = FLeitor.rCampo(tcDatHor, QStringLiteral("dhRegEvento")).toDateTime();
        item.nProt = lerTexto(FLeitor, QStringLiteral("nProt"));
        // Pending keys are taken one by one inside the current infEvento, and conteudoElemento
        // strips the tags so that only the key text is stored.
        for (int m = 1;; ++m) {
            const QString pendente = FLeitor.rExtrai(3, QStringLiteral("chNFePend"), QString(), m);
            if (pendente.isEmpty())
                break;
            item.chNFePend << conteudoElemento(pendente);
        }
        retEvento.push_back(item);
    }
    return true;
}

// Each entry is heap-allocated and owned by the list, and the returned pointer stays valid while
// the list keeps the entry.
TRetEventoNFeCollectionItem *TRetEventoNFeCollection::New()
{
    m_items.push_back(std::make_unique<TRetEventoNFeCollectionItem>());
    return m_items.back().get();
}

bool TRetConsSitNFe::LerXml()
{
    if (FLeitor.rExtrai(1, QStringLiteral("retConsSitNFe")).isEmpty())
        return false;
    // Reads the shared header before the fields below; the later branches test cStat.
    LerCabecalho();
    nRec = lerTexto(FLeitor, QStringLiteral("nRec"));
    dhRecbto = FLeitor.rCampo(tcDatHor, QStringLiteral("dhRecbto")).toDateTime();
    chNfe = lerTexto(FLeitor, QStringLiteral("chNFe"));

    if (comProtocolo(cStat)) {
        // The whole protNFe element is kept as text before its infProt is read.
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

    // Reset first so that a cancellation read from an earlier answer is not reported for this one;
    // it stays 0 unless infCanc is found.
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

    // A new collection on each read drops the events of any previous answer.
    FprocEventoNFe = std::make_unique<TRetEventoNFeCollection>();
    for (int n = 1;; ++n) {
        const QString evento = FLeitor.rExtrai(1, QStringLiteral("procEventoNFe"), QString(), n);
        if (evento.isEmpty())
            break;
        TRetEventoNFe &ret = FprocEventoNFe->New()->RetEventoNFe();
        // Each event is parsed by the item's own reader over just that procEventoNFe text, so this
        // reader's position is untouched. The item stays in the list whatever its LerXml returns.
        ret.Leitor().setArquivo(evento);
        ret.XML = evento;
        ret.LerXml();
    }
    return true;
}

} // namespace corvane::nfce
