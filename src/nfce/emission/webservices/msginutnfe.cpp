/*
 * Builds the number-voiding request, reads a request back, and reads the authority's answer to it.
 * TinutNFe::GerarXML writes inutNFe through its writer and appends a signature only when one has a
 * reference URI. LerXMLFromString fills the request's fields and signature from text, then runs a
 * separate TRetInutNFe over the same text and copies its results into RetInutNFe(). The Id read is
 * kept in FIDLido and takes precedence in ID() until GerarXML clears it.
 */
#include "nfce/emission/webservices/msginutnfe.h"

#include "nfce/emission/webservices/msgconsstatserv.h"
#include "nfce/emission/webservices/respostaautoridade.h"
#include "nfce/model/validation.h"

namespace corvane::nfce {

using namespace resposta;

namespace {

// The decimal text padded on the left with zeros to `largura`; a longer one keeps its first digits.
QString numero(qint64 valor, int largura)
{
    // arg pads to at least largura and left() cuts a longer text: numero(7, 3) gives "007",
    // numero(1234567890, 9) gives "123456789".
    return QStringLiteral("%1").arg(valor, largura, 10, QChar(u'0')).left(largura);
}

} // namespace

QString TinutNFe::ID() const
{
    if (!FIDLido.isEmpty())
        return FIDLido;
    // The year is padded to four digits and its last two taken, so 2024 and 24 both give "24".
    // With a 14-digit CNPJ the Id has 43 characters, e.g. "ID" + "35" + "24" + 14 digits + "65" +
    // "001" + "000000010" + "000000020".
    return QStringLiteral("ID") + numero(cUF, 2) + numero(ano, 4).mid(2, 2) + SoDigitos(CNPJ) + numero(modelo, 2)
           + numero(serie, 3) + numero(nNFIni, 9) + numero(nNFFin, 9);
}

bool TinutNFe::GerarXML()
{
    // Clearing first makes ID() rebuild from the current fields instead of returning an Id read
    // earlier.
    FIDLido.clear(); // written from the fields
    const QString id = ID();
    TGerador &g = FGerador;
    // Resetting text and alerts lets the same object be written again without carrying the
    // previous output into the result.
    g.ArquivoFormatoXML.clear();
    g.ListaDeAlertas.clear();
    g.wGrupo(QStringLiteral("inutNFe ") + NameSpaceNFeAtributo() + QStringLiteral(" versao=\"") + Versao + u'"');
    g.wGrupo(QStringLiteral("infInut Id=\"") + id + u'"');
    // Every other part is padded to its width, so a short Id means a CNPJ of fewer than 14 digits.
    if (id.size() < 43)
        g.wAlerta(QStringLiteral("DP04"), QStringLiteral("ID"), QString(), QStringLiteral("ID de inutilização inválido"));
    g.wCampo(tcStr, QStringLiteral("DP05"), QStringLiteral("tpAmb"), 1, 1, 1, TpAmbToStr(tpAmb),
             QStringLiteral("Identificação do Ambiente"));
    g.wCampo(tcStr, QStringLiteral("DP06"), QStringLiteral("xServ"), 10, 10, 1, QStringLiteral("INUTILIZAR"),
             QStringLiteral("Descrição do serviço"));
    g.wCampo(tcInt, QStringLiteral("DP07"), QStringLiteral("cUF"), 2, 2, 1, cUF,
             QStringLiteral("Código do UF (Unidade da Federação)"));
    if (!ValidarCodigoUF(cUF))
        g.wAlerta(QStringLiteral("DP07"), QStringLiteral("cUF"), QStringLiteral("Código do UF (Unidade da Federação)"),
                  QStringLiteral("Conteúdo inválido"));
    // This runs after ID() was built, and leaves the field holding two digits: 2024 becomes 24. A
    // year of 2000 or less is written as it stands.
    if (ano > 2000)
        ano -= 2000;
    g.wCampo(tcInt, QStringLiteral("DP08"), QStringLiteral("ano"), 2, 2, 1, ano, QStringLiteral("Ano"));
    g.wCampo(tcStr, QStringLiteral("DP09"), QStringLiteral("CNPJ"), 14, 14, 1, SoDigitos(CNPJ), QStringLiteral("CNPJ(MF)"));
    if (!ValidarCNPJ(SoDigitos(CNPJ)))
        g.wAlerta(QStringLiteral("DP09"), QStringLiteral("CNPJ"), QStringLiteral("CNPJ(MF)"),
                  QStringLiteral("Conteúdo inválido"));
    g.wCampo(tcInt, QStringLiteral("DP10"), QStringLiteral("mod"), 2, 2, 1, modelo, QStringLiteral("Modelo"));
    g.wCampo(tcInt, QStringLiteral("DP11"), QStringLiteral("serie"), 1, 3, 1, serie,
             QStringLiteral("Série do Documento Fiscal"));
    g.wCampo(tcInt, QStringLiteral("DP12"), QStringLiteral("nNFIni"), 1, 9, 1, nNFIni, QStringLiteral("Numero inicial"));
    g.wCampo(tcInt, QStringLiteral("DP13"), QStringLiteral("nNFFin"), 1, 9, 1, nNFFin, QStringLiteral("Numero final"));
    if (nNFFin < nNFIni)
        g.wAlerta(QStringLiteral("DP13"), QStringLiteral("nNFFin"), QStringLiteral("Numero final"),
                  QStringLiteral("O numero final não pode ser menor que o inicial"));
    QString justificativa = xJust;
    // "\r\n" is replaced before the lone characters so that a Windows line break yields one ';':
    // "a\r\nb\nc" becomes "a;b;c".
    justificativa.replace(QStringLiteral("\r\n"), QStringLiteral(";")).replace(u'\n', u';').replace(u'\r', u';');
    g.wCampo(tcStr, QStringLiteral("CP14"), QStringLiteral("xJust"), 15, 255, 1, justificativa.trimmed(),
             QStringLiteral("Justificativa"));
    g.wGrupo(QStringLiteral("/infInut"));
    if (!Fsignature.URI.isEmpty()) {
        // The signature has its own writer; copying the indentation option formats its text like
        // the request it is spliced into.
        Fsignature.Gerador().Opcoes.IdentarXML = g.Opcoes.IdentarXML;
        Fsignature.GerarXML();
        g.wTexto(Fsignature.Gerador().ArquivoFormatoXML);
    }
    g.wGrupo(QStringLiteral("/inutNFe"));
    return g.ListaDeAlertas.isEmpty();
}

QString TinutNFe::ObterNomeArquivo() const
{
    return SoDigitos(ID()) + QStringLiteral("-ped-inu.xml");
}

bool TinutNFe::LerXMLFromString(const QString &AXML)
{
    FLeitor.setArquivo(AXML);
    // Only text that holds infInut fills the request's fields; otherwise they keep their values.
    if (!FLeitor.rExtrai(1, QStringLiteral("infInut")).isEmpty()) {
        FIDLido = FLeitor.rAtributo(QStringLiteral("Id")).toString();
        Versao = FLeitor.rAtributo(QStringLiteral("versao")).toString();
        tpAmb = lerAmbiente(FLeitor);
        cUF = lerInteiro(FLeitor, QStringLiteral("cUF"));
        ano = lerInteiro(FLeitor, QStringLiteral("ano"));
        CNPJ = lerTexto(FLeitor, QStringLiteral("CNPJ"));
        modelo = lerInteiro(FLeitor, QStringLiteral("mod"));
        serie = lerInteiro(FLeitor, QStringLiteral("serie"));
        nNFIni = lerInteiro(FLeitor, QStringLiteral("nNFIni"));
        nNFFin = lerInteiro(FLeitor, QStringLiteral("nNFFin"));
        xJust = lerTexto(FLeitor, QStringLiteral("xJust"));
        // The layout version sits on the request's root.
        if (Versao.isEmpty() && !FLeitor.rExtrai(1, QStringLiteral("inutNFe")).isEmpty())
            Versao = FLeitor.rAtributo(QStringLiteral("versao")).toString();
    }
    // The signature fields are kept so that GerarXML writes the read signature back after infInut.
    if (!FLeitor.rExtrai(1, QStringLiteral("Signature")).isEmpty()) {
        Fsignature.URI = FLeitor.rAtributo(QStringLiteral("URI"), QStringLiteral("Reference")).toString();
        Fsignature.DigestValue = lerTexto(FLeitor, QStringLiteral("DigestValue"));
        Fsignature.SignatureValue = lerTexto(FLeitor, QStringLiteral("SignatureValue"));
        Fsignature.X509Certificate = lerTexto(FLeitor, QStringLiteral("X509Certificate"));
    }
    // The answer is read by its own reader over the same text, and its result is this method's
    // result.
    TRetInutNFe ret;
    ret.Leitor().setArquivo(AXML);
    const bool resultado = ret.LerXml();
    // When no Id came from infInut, the answer's Id and environment are taken, so ID() and the
    // file name follow the answer.
    if (FIDLido.isEmpty()) {
        FIDLido = ret.Id;
        tpAmb = ret.tpAmb;
    }
    TRetInutNFe &r = FRetInutNFe;
    r.Id = ret.Id;
    r.tpAmb = ret.tpAmb;
    r.verAplic = ret.verAplic;
    r.cStat = ret.cStat;
    r.xMotivo = ret.xMotivo;
    r.cUF = ret.cUF;
    r.xJust = ret.xJust;
    r.ano = ret.ano;
    r.CNPJ = ret.CNPJ;
    r.Modelo = ret.Modelo;
    r.Serie = ret.Serie;
    r.nNFIni = ret.nNFIni;
    r.nNFFin = ret.nNFFin;
    r.dhRecbto = ret.dhRecbto;
    r.nProt = ret.nProt;
    return resultado;
}

bool TinutNFe::LerXML(const QString &CaminhoArquivo)
{
    // The local reader only loads the file; the text is then parsed exactly as if passed in.
    TLeitor leitor;
    leitor.CarregarArquivo(CaminhoArquivo);
    return LerXMLFromString(leitor.Arquivo());
}

bool TRetInutNFe::LerXml()
{
    // A voiding document wraps infInut in inutNFe, whose Id is taken here before the answer group
    // is sought.
    if (!FLeitor.rExtrai(1, QStringLiteral("inutNFe")).isEmpty())
        Id = FLeitor.rAtributo(QStringLiteral("Id")).toString();
    // The second extraction runs only when retInutNFe is absent, so an answer is read from
    // retInutNFe and a request or voiding document from infInut.
    if (FLeitor.rExtrai(1, QStringLiteral("retInutNFe")).isEmpty()
        && FLeitor.rExtrai(1, QStringLiteral("infInut")).isEmpty())
        return false;
    versao = FLeitor.rAtributo(QStringLiteral("versao")).toString();
    tpAmb = lerAmbiente(FLeitor);
    verAplic = lerTexto(FLeitor, QStringLiteral("verAplic"));
    cStat = lerInteiro(FLeitor, QStringLiteral("cStat"));
    xMotivo = lerTexto(FLeitor, QStringLiteral("xMotivo"));
    cUF = lerInteiro(FLeitor, QStringLiteral("cUF"));
    ano = lerInteiro(FLeitor, QStringLiteral("ano"));
    CNPJ = lerTexto(FLeitor, QStringLiteral("CNPJ"));
    Modelo = lerInteiro(FLeitor, QStringLiteral("mod"));
    Serie = lerInteiro(FLeitor, QStringLiteral("serie"));
    nNFIni = lerInteiro(FLeitor, QStringLiteral("nNFIni"));
    nNFFin = lerInteiro(FLeitor, QStringLiteral("nNFFin"));
    dhRecbto = FLeitor.rCampo(tcDatHor, QStringLiteral("dhRecbto")).toDateTime();
    nProt = lerTexto(FLeitor, QStringLiteral("nProt"));
    // xJust is taken only from infInut, cut out again here after the other fields were read.
    if (!FLeitor.rExtrai(1, QStringLiteral("infInut")).isEmpty())
        xJust = lerTexto(FLeitor, QStringLiteral("xJust"));
    return true;
}

} // namespace corvane::nfce
