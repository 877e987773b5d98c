/*
 * Writes a note (TNFe) as the XML of its layout version (before 2.00 up to 4.00) through a
 * TGerador, and optionally fills the TXT records of the same note beside it. GerarXml resets the
 * output, derives the access key, and then calls the Gerar* methods in schema order; each of these
 * chooses fields and groups by ver() and by the note's model and environment. Each method writes
 * through the primitives grupo, fecha, campo, campoDec and campoCNPJCPF, which also pass each
 * group identifier and each written value to the TXT. Problems do not stop the build: they are
 * collected as alerts in the TGerador, and GerarXml returns true only when there are none. A few
 * steps write back into the note itself (cDV, cNF, ID, dest.indIEDest, IPI cEnq, signature URI).
 */
#include "nfce/model/nfe/nfew.h"

#include "nfce/model/chave.h"
#include "nfce/model/datetime.h"
#include "nfce/model/validation.h"

#include <QVarLengthArray>

#include <string_view>
#include <utility>


namespace corvane::nfce {

using namespace std::string_view_literals;

namespace {

const QString kConteudoInvalido = QStringLiteral("Conteúdo inválido");
const QString kNenhumValor = QStringLiteral("Nenhum valor informado");
const QString kTamanhoMaior = QStringLiteral("Tamanho maior que o máximo permitido");
// Written as the xmlns of NFe and, for an authorised note, of nfeProc.
const QString kNamespaceNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
// Replaces the description of the first item of a model 65 note in the test environment (see
// GerarProd).
const QString kXProdHomologacao =
    QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
const QString kIsento = QStringLiteral("ISENTO");

// Wraps the amount as a Decimal4 QVariant, so the tag writer receives the exact scaled value
// instead of a double.
QVariant dec(const Decimal4 &d)
{
    return QVariant::fromValue(d);
}

// Compares the raw scaled value, so any amount above zero counts as filled, however small; zero
// and negative amounts do not.
bool pos(const Decimal4 &d)
{
    return d.raw() > 0;
}

QString escaparAtributo(QString valor)
{
    // "&" is replaced first; done later, it would also replace the "&" of the entities written
    // before it. The quote is escaped because the value goes between double quotes in a start tag.
    valor.replace(u'&', QStringLiteral("&amp;"));
    valor.replace(u'<', QStringLiteral("&lt;"));
    valor.replace(u'>', QStringLiteral("&gt;"));
    valor.replace(u'"', QStringLiteral("&quot;"));
    return valor;
}

// Element content needs no escaped quote, unlike escaparAtributo.
QString escaparTexto(QString valor)
{
    valor.replace(u'&', QStringLiteral("&amp;"));
    valor.replace(u'<', QStringLiteral("&lt;"));
    valor.replace(u'>', QStringLiteral("&gt;"));
    return valor;
}

// Two short texts put together without allocating (a group's tag from its prefix and suffix).
struct Junta
{
    QVarLengthArray<char16_t, 32> texto;
    // Each call overwrites the buffer, so a returned view is valid only until the next call on the
    // same Junta; GerarICMS keeps two instances so that a group's tag and its identifier can live
    // at the same time.
    QStringView junta(QStringView a, QStringView b)
    {
        texto.clear();
        texto.append(a.utf16(), a.size());
        texto.append(b.utf16(), b.size());
        return QStringView(texto.data(), texto.size());
    }
};

// "ISENTO" unchanged, any other registration as its digits.
QString inscricao(const QString &ie)
{
    // The comparison uses the trimmed text, so " ISENTO " is also written as "ISENTO".
    return ie.trimmed() == kIsento ? kIsento : SoDigitos(ie);
}

// Numeric code of a converter's text ("07" -> 7); -1 when it is not a number.
int codigoNumerico(const QString &codigo)
{
    bool ok = false;
    const int n = codigo.toInt(&ok);
    // An empty or non-numeric text gives -1, which familia puts in the Outr family and podeOmitir
    // never omits.
    return ok ? n : -1;
}

} // namespace

TNFeW::TNFeW(TNFe *AOwner) : m_nfe(AOwner), m_txt(m_gerador)
{
    m_gerador.FIgnorarTagNivel = QStringLiteral("|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|");
}

QString TNFeW::ObterNomeArquivo() const
{
    // ID is "NFe" followed by the key once GerarXml has run, so the name is the key's digits with
    // "-nfe.xml" after them.
    return SoDigitos(m_nfe->infNFe.ID) + QStringLiteral("-nfe.xml");
}

// --- writing primitives ----------------------------------------------------------------------

void TNFeW::grupo(QStringView tag, QStringView id)
{
    // The identifier is also the TXT level: the records of that identifier are appended before any
    // field of the group is written. Testing Ativo first avoids building a QString when there is
    // no TXT.
    m_gerador.wGrupo(tag, id);
    if (m_txt.Ativo())
        m_txt.gtNivel(id.toString());
}

void TNFeW::fecha(QStringView tag)
{
    m_gerador.wFecharGrupo(tag);
    // gtNivel ignores an empty identifier, so closing a group leaves the TXT records as they are.
    if (m_txt.Ativo())
        m_txt.gtNivel(QString());
}

void TNFeW::campo(TTipoCampo tipo, QStringView id, QStringView tag, int min, int max, int ocorr,
                  const QVariant &valor, QStringView descricao, bool parse, QStringView atributo)
{
    // The document's length before the write marks where this field's text begins, so the TXT
    // value is read back exactly as the XML got it (decimals, dates, padding).
    const qsizetype antes = m_gerador.ArquivoFormatoXML.size();
    m_gerador.wCampo(tipo, id, tag, qint16(min), qint16(max), qint16(ocorr), valor, descricao, parse, atributo);
    if (!m_txt.Ativo())
        return;
    const QStringView escrito = QStringView(m_gerador.ArquivoFormatoXML).mid(antes);
    // Nothing appended (an optional field left out) fills no TXT field.
    if (escrito.isEmpty())
        return;
    const qsizetype abre = escrito.indexOf(u'>');
    const qsizetype fechaTag = escrito.lastIndexOf(u'<');
    // With no ">", no "<" after it, or a start tag ending in "/>" the element is empty: "<xCpl/>"
    // has its last "<" before its first ">". An empty element fills its marker with an empty
    // value.
    const bool vazio = abre < 0 || fechaTag <= abre || escrito.mid(0, abre + 1).endsWith(u"/>");
    // Example: "<vProd>10.00</vProd>" gives the value "10.00", the text between the start tag's
    // ">" and the last "<".
    m_txt.gtCampo(tag.toString(), vazio ? QString() : escrito.mid(abre + 1, fechaTag - abre - 1).toString());
}

// An optional text field that is empty writes nothing and raises nothing in the tag writer: most
// optional fields of an item are empty, so they are not handed to it at all.
void TNFeW::campo(TTipoCampo tipo, QStringView id, QStringView tag, int min, int max, int ocorr,
                  const QString &valor, QStringView descricao, bool parse, QStringView atributo)
{
    if (tipo == tcStr && ocorr == 0 && valor.isEmpty())
        return;
    // A text that raises nothing goes straight to the document.
    if (tipo == tcStr && !m_txt.Ativo()
        && m_gerador.wCampoTextoDireto(tag, qint16(min), qint16(max), qint16(ocorr), valor, parse, atributo))
        return;
    // Reached when the TXT is active (the direct path fills no records) or when the direct writer
    // declined the text; the QVariant overload then writes it and feeds the TXT.
    campo(tipo, id, tag, min, max, ocorr, QVariant(valor), descricao, parse, atributo);
}

void TNFeW::campoDec(TTipoCampo tipo, QStringView id, QStringView tag, int min, int max, int ocorr,
                     const Decimal4 &valor, QStringView descricao)
{
    // Likewise an optional amount of zero is left out without an alert, as long as the zero text
    // fits the field's limits (the writer counts the decimal separator in both).
    if (ocorr == 0 && valor.isZero()) {
        const bool suprimir = m_gerador.Opcoes.SuprimirDecimais;
        // Decimals by type; any type other than tcDe2, tcDe3, tcDe4 and tcDe6 is taken as ten.
        const int casas = tipo == tcDe2 ? 2 : tipo == tcDe3 ? 3 : tipo == tcDe4 ? 4 : tipo == tcDe6 ? 6 : 10;
        // casas + 2 is the length of the zero text, "0" then the separator then the decimals:
        // tcDe2 gives "0.00", 4 characters. With SuprimirDecimais the zero is taken as 1 character
        // and the limits are used as given.
        const int tamanho = suprimir ? 1 : casas + 2;
        const int minimo = suprimir ? min : min + 1;
        const int maximo = suprimir ? max : max + 1;
        // Example: tcDe2 with min 1 and max 15 gives max(4, 2) = 4 against a limit of 16, so the
        // zero is dropped. A zero that does not fit the limits goes on to the writer, which then
        // decides what to report.
        if (qMax(tamanho, minimo) <= maximo)
            return;
    }
    // With the TXT active the direct decimal writer is skipped, because only campo fills the TXT
    // records.
    if (m_txt.Ativo() || !m_gerador.wCampoDecimalDireto(tipo, tag, qint16(min), qint16(max), qint16(ocorr), valor))
        campo(tipo, id, tag, min, max, ocorr, dec(valor), descricao);
    // The schema's amounts, quantities and rates are never negative.
    if (valor < Decimal4())
        alerta(id, tag, descricao, kConteudoInvalido);
}

void TNFeW::campoDuplo(TTipoCampo tipo, QStringView id, QStringView tag, int min, int max, int ocorr,
                       double valor, QStringView descricao)
{
    // A double (unit prices, cane totals) follows the same path as campoDec, but with no zero
    // shortcut and no negativity check.
    if (m_txt.Ativo() || !m_gerador.wCampoDuploDireto(tipo, tag, qint16(min), qint16(max), qint16(ocorr), valor))
        campo(tipo, id, tag, min, max, ocorr, QVariant(valor), descricao);
}

void TNFeW::campoPerc(QStringView id, QStringView tag, int ocorr, const Decimal4 &valor,
                      QStringView descricao)
{
    // FUsar_tcDe4 is set by GerarXml from the layout version, so this must run inside a build:
    // from 3.10 a rate has four decimals and a limit of 7, before that two decimals and a limit of
    // 5.
    if (FUsar_tcDe4)
        campoDec(tcDe4, id, tag, 1, 7, ocorr, valor, descricao);
    else
        campoDec(tcDe2, id, tag, 1, 5, ocorr, valor, descricao);
}

void TNFeW::campoCNPJCPF(const QString &id1, const QString &id2, const QString &valor, bool obrigatorio,
                         bool preencheZeros)
{
    const qsizetype antes = m_gerador.ArquivoFormatoXML.size();
    // wCampoCNPJCPF chooses the tag (CNPJ or CPF) itself, so for the TXT the tag name is read back
    // from the start tag it wrote.
    m_gerador.wCampoCNPJCPF(id1, id2, valor, obrigatorio, preencheZeros);
    if (!m_txt.Ativo())
        return;
    const QStringView escrito = QStringView(m_gerador.ArquivoFormatoXML).mid(antes);
    const qsizetype abre = escrito.indexOf(u'>');
    const qsizetype fechaTag = escrito.lastIndexOf(u'<');
    // An empty element such as "<CNPJ/>" has no "<" after its first ">", so it fills no field;
    // otherwise "<CPF>…</CPF>" gives the name "CPF" and the text between the tags.
    if (abre > 0 && fechaTag > abre) {
        const QString tag = escrito.mid(1, abre - 1).trimmed().toString();
        m_txt.gtCampo(tag, escrito.mid(abre + 1, fechaTag - abre - 1).toString());
    }
}

void TNFeW::alerta(QStringView id, QStringView tag, QStringView descricao, const QString &msg)
{
    // Alerts pile up in ListaDeAlertas, which GerarXml clears at its start and reads at its end to
    // give its result.
    m_gerador.wAlerta(id.toString(), tag.toString(), descricao.toString(), msg);
}

void TNFeW::alertaOcorrencias(QStringView id, QStringView tag, QStringView descricao, int maximo)
{
    alerta(id, tag, descricao,
           QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo %1").arg(maximo));
}

bool TNFeW::ver(double versao) const
{
    // The tolerance keeps a version held as 3.0999… from failing ver(3.10). A note of 3.10 passes
    // ver(3.10), while one of 3.00 fails it and passes ver(3.0).
    return m_versao + 1e-9 >= versao;
}

QString TNFeW::uf() const
{
    // Derived from the ide's state code, so the time zone of every date follows the issuer's
    // state.
    return CodigoParaUF(m_nfe->Ide.cUF);
}

QString TNFeW::comFuso(const QDateTime &dt) const
{
    // The local date and time plus the offset of the issuer's state at that instant; the
    // 19-character dhCont of the older layouts shows the part without a zone, and the zone
    // completes the 25 characters the fields ask for.
    return DateTimeTodh(dt) + ObterFusoHorario(uf(), dt);
}

// --- the build -------------------------------------------------------------------------------

bool TNFeW::GerarXml()
{
    TNFe &nfe = *m_nfe;
    // Alerts belong to one build, so a second GerarXml on the same writer starts without the
    // alerts of the first.
    m_gerador.ListaDeAlertas.clear();
    // m_versao must be set before any ver() call below. FUsar_tcDe4 and FVersao follow from it, so
    // every rate of a build has the same precision.
    m_versao = nfe.infNFe.Versao();
    FUsar_tcDe4 = ver(3.10);
    FVersao = nfe.infNFe.VersaoTexto();

    // Access key. A part that does not fit the key is reported, never cut to fit.
    const QString documento = nfe.Avulsa.CNPJ.trimmed().isEmpty() ? nfe.Emit.CNPJCPF : nfe.Avulsa.CNPJ;
    QString erro;
    FChaveNFe = MontarChaveAcesso(nfe.Ide.cUF, documento, nfe.Ide.serie, nfe.Ide.dEmi, nfe.Ide.nNF,
                                  TpEmisToStr(nfe.Ide.tpEmis).toInt(), nfe.Ide.cNF, nfe.Ide.modelo, &erro);
    // Without a key the build continues: the alert makes GerarXml return false, ID becomes "NFe"
    // alone, and cDV and cNF keep what they held.
    if (FChaveNFe.isEmpty()) {
        alerta(QStringLiteral("A03"), QStringLiteral("Id"), QStringLiteral("Chave de acesso"),
               erro.isEmpty() ? kConteudoInvalido : erro);
    } else {
        // The check digit and the numeric code written in ide are taken from the key, so they
        // agree with the digits in Id.
        nfe.Ide.cDV = ExtrairDigitoChaveAcesso(FChaveNFe);
        const int codigo = ExtrairCodigoChaveAcesso(FChaveNFe);
        // A drawn code of 0 is kept as "the code 0", so that the next build gives the same key.
        nfe.Ide.cNF = codigo == 0 ? -2 : codigo;
    }
    nfe.infNFe.ID = QStringLiteral("NFe") + FChaveNFe;

    // A layout is loaded only when the option asks for it, and only "4.00" has one, so a note of
    // an earlier version gets no TXT even with the option on.
    m_txt.Iniciar(Opcoes.GerarTXTSimultaneamente ? ObterLayoutTXT(FVersao) : QString());
    m_gerador.ArquivoFormatoXML.clear();
    // For a 10-item note this reserves 4096 + 10240 characters.
    m_gerador.ArquivoFormatoXML.reserve(4096 + 1024 * nfe.Det.Count()); // one allocation per build
    m_gerador.ArquivoFormatoTXT.clear();

    // A note that holds a protocol number is wrapped in nfeProc, and protNFe is appended after
    // NFe.
    const bool autorizada = !nfe.procNFe.nProt.isEmpty();
    if (autorizada)
        grupo(QStringLiteral("nfeProc ") + nfe.infNFe.VersaoStr() + QStringLiteral(" xmlns=\"") + kNamespaceNFe
              + u'"');
    grupo(QStringLiteral("NFe xmlns=\"") + kNamespaceNFe + u'"');
    // The identifier A01 opens the A record of the TXT; infNFe carries the version attribute text
    // and the Id just set.
    grupo(QStringLiteral("infNFe ") + nfe.infNFe.VersaoStr() + QStringLiteral(" Id=\"") + nfe.infNFe.ID + u'"',
          u"A01"sv);
    if (m_txt.Ativo()) {
        m_txt.gtCampo(QStringLiteral("versao"), FVersao);
        m_txt.gtCampo(QStringLiteral("Id"), nfe.infNFe.ID);
    }
    // The order is the schema's: the content of infNFe, then infNFeSupl and Signature, both inside
    // NFe after infNFe.
    GerarInfNFe();
    fecha(u"infNFe"sv);
    GerarInfNFeSupl();
    GerarSignature();
    fecha(u"NFe"sv);
    if (autorizada) {
        // protNFe is assembled as text by ProtNFeTexto and appended without going through the
        // field writer.
        m_gerador.wTexto(ProtNFeTexto());
        fecha(u"nfeProc"sv);
    }
    if (m_txt.Ativo())
        m_txt.gtAjustarRegistros(nfe.infNFe.ID);
    return m_gerador.ListaDeAlertas.isEmpty();
}

void TNFeW::GerarInfNFe()
{
    TNFe &nfe = *m_nfe;
    GerarIde();
    GerarEmit();
    if (!nfe.Avulsa.CNPJ.trimmed().isEmpty())
        GerarAvulsa();
    // dest is always written for a note other than model 65; a model 65 note gets it only with a
    // recipient document, a foreign identifier, or an address in UF "EX".
    if (!nfe.Dest.CNPJCPF.isEmpty() || !nfe.Dest.idEstrangeiro.isEmpty() || nfe.Dest.EnderDest.UF == u"EX"
        || nfe.Ide.modelo != 65)
        GerarDest();
    // retirada and entrega are written only when their street is filled.
    if (!nfe.Retirada.xLgr.trimmed().isEmpty())
        GerarLocal(nfe.Retirada, true);
    if (!nfe.Entrega.xLgr.trimmed().isEmpty())
        GerarLocal(nfe.Entrega, false);
    GerarAutXML();
    GerarDet();
    GerarTotal();
    GerarTransp();
    GerarCobr();
    // pag is written for every 4.00 note and, from 3.00, for notes other than model 55.
    if (ver(4.0) || (ver(3.0) && nfe.Ide.modelo != 55))
        GerarPag();
    GerarInfAdic();
    GerarExporta();
    GerarCompra();
    GerarCana();
    // infRespTec is written only from 4.00 and only when its CNPJ is given.
    if (ver(4.0) && !nfe.infRespTec.CNPJ.isEmpty())
        GerarInfRespTec();
}

// --- identification --------------------------------------------------------------------------

void TNFeW::GerarIde()
{
    TIde &ide = m_nfe->Ide;
    grupo(u"ide"sv, u"B01"sv);
    campo(tcInt, u"B02"sv, u"cUF"sv, 2, 2, 1, ide.cUF,
          u"Código IBGE do UF do Emitente"sv);
    // The value is written first and checked afterwards, so a code that fails the check still
    // appears in the XML with an alert.
    if (!ValidarCodigoUF(ide.cUF))
        alerta(QStringLiteral("B02"), QStringLiteral("cUF"), QStringLiteral("Código IBGE do UF do Emitente"),
               kConteudoInvalido);
    // Without a key the stored code is used, with -2 and any other negative written as 0;
    // IntToStrZero pads 7 to "00000007".
    const int codigo = FChaveNFe.isEmpty() ? qMax(ide.cNF, 0) : ExtrairCodigoChaveAcesso(FChaveNFe);
    campo(tcStr, u"B03"sv, u"cNF"sv, 8, 8, 1, IntToStrZero(codigo, 8),
          u"Código Numérico que compõe a Chave de Acesso"sv);
    campo(tcStr, u"B04"sv, u"natOp"sv, 1, 60, 1, ide.natOp,
          u"Descrição da Natureza da Operação"sv);
    // Before 4.00 the payment indicator belongs to ide; from 4.00 it goes in each detPag.
    if (!ver(4.0))
        campo(tcStr, u"B05"sv, u"indPag"sv, 1, 1, 1, IndPagToStr(ide.indPag),
              u"Indicador da forma de pagamento"sv);
    campo(tcInt, u"B06"sv, u"mod"sv, 2, 2, 1, ide.modelo,
          u"Código do Modelo do Documento Fiscal"sv);
    campo(tcInt, u"B07"sv, u"serie"sv, 1, 3, 1, ide.serie,
          u"Série do Documento Fiscal"sv);
    campo(tcInt, u"B08"sv, u"nNF"sv, 1, 9, 1, ide.nNF,
          u"Número do Documento Fiscal"sv);
    if (ver(3.0)) {
        // From 3.00 date and time go in one field with the zone; before that there are separate
        // date and time fields.
        campo(tcStr, u"B09"sv, u"dhEmi"sv, 25, 25, 1, comFuso(ide.dEmi),
              u"Data e hora de emissão do Documento Fiscal"sv);
        // The exit time is written only for model 55 and only when it holds a valid date.
        if (ide.modelo == 55 && ide.dSaiEnt.isValid())
            campo(tcStr, u"B10"sv, u"dhSaiEnt"sv, 25, 25, 0, comFuso(ide.dSaiEnt),
                  u"Data e hora de Saída ou da Entrada da Mercadoria/Produto"sv);
    } else {
        campo(tcDat, u"B09"sv, u"dEmi"sv, 10, 10, 1, ide.dEmi,
              u"Data de emissão do Documento Fiscal"sv);
        campo(tcDat, u"B10"sv, u"dSaiEnt"sv, 10, 10, 0, ide.dSaiEnt,
              u"Data de Saída ou de Entrada da Mercadoria/Produto"sv);
        // The separate time is written only with a valid exit date.
        if (ide.dSaiEnt.isValid())
            campo(tcHor, u"B10a"sv, u"hSaiEnt"sv, 8, 8, 0, ide.hSaiEnt,
                  u"Hora de Saída ou de Entrada da Mercadoria/Produto"sv);
    }
    campo(tcStr, u"B11"sv, u"tpNF"sv, 1, 1, 1, TpNFToStr(ide.tpNF),
          u"Tipo do Documento Fiscal"sv);
    if (ver(3.0))
        campo(tcStr, u"B11a"sv, u"idDest"sv, 1, 1, 1, IdDestToStr(ide.idDest),
              u"Identificador de Local de destino da operação"sv);
    campo(tcInt, u"B12"sv, u"cMunFG"sv, 7, 7, 1, ide.cMunFG,
          u"Código do Município de Ocorrência do Fato Gerador"sv);
    if (!ValidarCodigoMunicipio(ide.cMunFG))
        alerta(QStringLiteral("B12"), QStringLiteral("cMunFG"),
               QStringLiteral("Código do Município de Ocorrência do Fato Gerador"), kConteudoInvalido);
    // The referenced documents follow cMunFG up to layout 3.00 and close the group after it.
    auto referencias = [&] {
        for (const TNFrefCollectionItem &ref : ide.NFref)
            GerarNFref(ref);
        // All references are written before the count is checked, so a note with too many still
        // gets all of them, plus an alert.
        if (ide.NFref.Count() > 500)
            alertaOcorrencias(QStringLiteral("B12a"), QStringLiteral("NFref"),
                              QStringLiteral("Quantidade de Documento Fiscal"), 500);
    };
    // Before 3.00 the references follow cMunFG; from 3.00 they close the group.
    if (!ver(3.0))
        referencias();
    // Puts the TXT level back to B01, so that tpImp and the fields after it fill the ide record
    // and not a record of a referenced document written just before.
    m_gerador.IDNivel = QStringLiteral("B01");
    campo(tcStr, u"B21"sv, u"tpImp"sv, 1, 1, 1, TpImpToStr(ide.tpImp),
          u"Formato de Impressão do DANFE"sv);
    campo(tcStr, u"B22"sv, u"tpEmis"sv, 1, 1, 1, TpEmisToStr(ide.tpEmis),
          u"Forma de Emissão da NF-e"sv);
    campo(tcInt, u"B23"sv, u"cDV"sv, 1, 1, 1, ide.cDV,
          u"Digito Verificador da Chave de Acesso da NF-e"sv);
    campo(tcStr, u"B24"sv, u"tpAmb"sv, 1, 1, 1, TpAmbToStr(ide.tpAmb),
          u"Identificação do Ambiente"sv);
    campo(tcStr, u"B25"sv, u"finNFe"sv, 1, 1, 1, FinNFeToStr(ide.finNFe),
          u"Finalidade de emissão da NF-e"sv);
    if (ver(3.0)) {
        campo(tcStr, u"B25a"sv, u"indFinal"sv, 1, 1, 1, IndFinalToStr(ide.indFinal),
              u"Indica operação com Consumidor final"sv);
        campo(tcStr, u"B25b"sv, u"indPres"sv, 1, 1, 1, IndPresToStr(ide.indPres),
              u"Indicador de presença do comprador"sv);
        // indIntermed exists only from 4.00 and is written only when filled.
        if (ver(4.0) && !ide.indIntermed.isEmpty())
            campo(tcStr, u"B25c"sv, u"indIntermed"sv, 1, 1, 1, ide.indIntermed,
                  u"Indicador de intermediador/marketplace"sv);
    }
    campo(tcStr, u"B26"sv, u"procEmi"sv, 1, 1, 1, ProcEmiToStr(ide.procEmi),
          u"Processo de emissão da NF-e"sv);
    campo(tcStr, u"B27"sv, u"verProc"sv, 1, 20, 1, ide.verProc,
          u"Versão do Processo de emissão da NF-e"sv);
    // The contingency fields are written together, both required, as soon as either one is set.
    if (ide.dhCont.isValid() || !ide.xJust.isEmpty()) {
        if (ver(3.0))
            campo(tcStr, u"B28"sv, u"dhCont"sv, 25, 25, 1, comFuso(ide.dhCont),
                  u"Data e Hora da entrada em contingência"sv);
        else
            campo(tcStr, u"B28"sv, u"dhCont"sv, 19, 19, 1, DateTimeTodh(ide.dhCont),
                  u"Data e Hora da entrada em contingência"sv);
        campo(tcStr, u"B29"sv, u"xJust"sv, 1, 256, 1, ide.xJust,
              u"Justificativa da entrada em contingência"sv);
    }
    if (ver(3.0))
        referencias();
    fecha(u"ide"sv);
}

void TNFeW::GerarNFref(const TNFrefCollectionItem &ref)
{
    grupo(u"NFref"sv, u"B12a"sv);
    if (!ref.refNFe.isEmpty()) {
        // The key is written as its digits, but the check below runs on the text as given.
        campo(tcEsp, u"B13"sv, u"refNFe"sv, 44, 44, 1, SoDigitos(ref.refNFe),
              u"Chave de acesso das NF-e referenciadas"sv);
        if (!ValidarChaveAcesso(ref.refNFe))
            alerta(QStringLiteral("B13"), QStringLiteral("refNFe"), QStringLiteral("Chave de acesso"),
                   kConteudoInvalido);
    }
    // The state code and the year-month that refNF and refNFP share, each with its own identifiers
    // and the same alerts.
    auto cufAamm = [this](const QString &idUF, const QString &idAAMM, int cUF, const QString &aamm) {
        campo(tcInt, idUF, u"cUF"sv, 2, 2, 1, cUF, u"Código da UF do emitente"sv);
        if (!ValidarCodigoUF(cUF))
            alerta(idUF, QStringLiteral("cUF"), QStringLiteral("Código da UF do emitente"), kConteudoInvalido);
        campo(tcEsp, idAAMM, u"AAMM"sv, 4, 4, 1, aamm, u"Ano e Mês de emissão"sv);
        if (!ValidarAAMM(aamm))
            alerta(idAAMM, QStringLiteral("AAMM"), QStringLiteral("Ano e Mês de emissão"),
                   QStringLiteral("Periodo inválido"));
    };
    // A referenced paper note is present when its number is above zero; a producer's note
    // likewise, and an ECF receipt when its nCOO is given.
    if (ref.RefNF.nNF > 0) {
        grupo(u"refNF"sv, u"B14"sv);
        cufAamm(QStringLiteral("B15"), QStringLiteral("B16"), ref.RefNF.cUF, ref.RefNF.AAMM);
        // Both identifiers are B17 because this group only knows a CNPJ.
        campoCNPJCPF(QStringLiteral("B17"), QStringLiteral("B17"), ref.RefNF.CNPJ, true, true);
        campo(tcInt, u"B18"sv, u"mod"sv, 2, 2, 1, ref.RefNF.modelo,
              u"Modelo do Documento Fiscal"sv);
        // The models allowed depend on the layout version, which is why m_versao is passed.
        if (!ValidarModeloRefNF(ref.RefNF.modelo, m_versao))
            alerta(QStringLiteral("B18"), QStringLiteral("mod"), QStringLiteral("Modelo do Documento Fiscal"),
                   QStringLiteral("Modelo de documento inválido"));
        campo(tcInt, u"B19"sv, u"serie"sv, 1, 3, 1, ref.RefNF.serie,
              u"Série do Documento Fiscal"sv);
        campo(tcInt, u"B20"sv, u"nNF"sv, 1, 9, 1, ref.RefNF.nNF,
              u"Número do Documento Fiscal"sv);
        fecha(u"refNF"sv);
    }
    if (ref.RefNFP.nNF > 0) {
        grupo(u"refNFP"sv, u"B20a"sv);
        cufAamm(QStringLiteral("B20b"), QStringLiteral("B20c"), ref.RefNFP.cUF, ref.RefNFP.AAMM);
        campoCNPJCPF(QStringLiteral("B20d"), QStringLiteral("B20e"), ref.RefNFP.CNPJCPF, true, true);
        campo(tcStr, u"B20f"sv, u"IE"sv, 1, 14, 1, ref.RefNFP.IE,
              u"IE do Emitente"sv);
        // The model is held as text; toInt gives 0 for text that is not a number.
        campo(tcInt, u"B20f1"sv, u"mod"sv, 2, 2, 1, ref.RefNFP.modelo.trimmed().toInt(),
              u"Modelo do Documento Fiscal"sv);
        campo(tcInt, u"B20g"sv, u"serie"sv, 1, 3, 1, ref.RefNFP.serie,
              u"Série do Documento Fiscal"sv);
        campo(tcInt, u"B20h"sv, u"nNF"sv, 1, 9, 1, ref.RefNFP.nNF,
              u"Número do Documento Fiscal"sv);
        fecha(u"refNFP"sv);
    }
    if (!ref.refCTe.isEmpty()) {
        campo(tcEsp, u"B20i"sv, u"refCTe"sv, 44, 44, 1, SoDigitos(ref.refCTe),
              u"Chave de acesso do CT-e referenciado"sv);
        if (!ValidarChaveAcesso(ref.refCTe))
            alerta(QStringLiteral("B20i"), QStringLiteral("refCTe"), QStringLiteral("Chave de acesso"),
                   kConteudoInvalido);
    }
    if (!ref.RefECF.nCOO.isEmpty()) {
        grupo(u"refECF"sv, u"B20j"sv);
        campo(tcStr, u"B20k"sv, u"mod"sv, 2, 2, 1, ECFModRefToStr(ref.RefECF.modelo),
              u"Modelo do Documento Fiscal"sv);
        campo(tcInt, u"B20l"sv, u"nECF"sv, 3, 3, 1, ref.RefECF.nECF.trimmed().toInt(),
              u"Número de ordem sequencial do ECF"sv);
        campo(tcInt, u"B20m"sv, u"nCOO"sv, 6, 6, 1, ref.RefECF.nCOO.trimmed().toInt(),
              u"Número do Contador de Ordem de Operação"sv);
        fecha(u"refECF"sv);
    }
    fecha(u"NFref"sv);
}

// --- parties ---------------------------------------------------------------------------------

TNFeW::Endereco TNFeW::AjustarEndereco(int cPais, int cMun, const QString &xMun, const QString &UF) const
{
    // Starts from the values given; the note itself is not changed, and the caller gets the
    // adjusted copy.
    Endereco e{cMun, xMun, UF};
    // A country other than 1058 replaces the city code, the city name and the UF with fixed values
    // for an address abroad.
    if (cPais != 1058) {
        e.cMun = 9999999;
        e.xMun = QStringLiteral("EXTERIOR");
        e.UF = QStringLiteral("EX");
    }
    // With NormatizarMunicipios a missing city code is looked up from the name and UF, and a
    // missing name from the code. An address abroad is left as set above.
    if (Opcoes.NormatizarMunicipios) {
        if (e.cMun == 0 && e.xMun != u"EXTERIOR")
            e.cMun = ObterCodigoMunicipio(e.xMun, e.UF, Opcoes.PathArquivoMunicipios);
        else if (e.cMun != 0 && e.cMun != 9999999 && e.xMun.isEmpty())
            e.xMun = ObterNomeMunicipio(e.UF, e.cMun, Opcoes.PathArquivoMunicipios);
    }
    return e;
}

void TNFeW::GerarEmit()
{
    TEmit &emitente = m_nfe->Emit;
    grupo(u"emit"sv, u"C01"sv);
    // The issuer's CNPJ or CPF is required.
    campoCNPJCPF(QStringLiteral("C02"), QStringLiteral("C02a"), emitente.CNPJCPF, true, true);
    campo(tcStr, u"C03"sv, u"xNome"sv, 2, 60, 1, emitente.xNome,
          u"Razão Social ou Nome do Emitente"sv);
    campo(tcStr, u"C04"sv, u"xFant"sv, 1, 60, 0, emitente.xFant,
          u"Nome fantasia"sv);
    GerarEnderEmit();
    // Puts the TXT level back to C01 after enderEmit, so IE and the fields after it fill the C
    // record.
    m_gerador.IDNivel = QStringLiteral("C01");
    campo(tcStr, u"C17"sv, u"IE"sv, 0, 14, 1, inscricao(emitente.IE),
          u"Inscrição Estadual do Emitente"sv);
    // The issuer's IE is checked only when asked for, and never for a note issued by the tax
    // office (peAvulsaFisco).
    if (Opcoes.ValidarInscricoes && m_nfe->Ide.procEmi != peAvulsaFisco) {
        if (emitente.IE.isEmpty())
            alerta(QStringLiteral("C17"), QStringLiteral("IE"), QStringLiteral("Inscrição Estadual do Emitente"),
                   kNenhumValor);
        else if (!ValidarIE(emitente.IE, uf()))
            alerta(QStringLiteral("C17"), QStringLiteral("IE"), QStringLiteral("Inscrição Estadual do Emitente"),
                   kConteudoInvalido);
    }
    campo(tcStr, u"C18"sv, u"IEST"sv, 2, 14, 0, emitente.IEST,
          u"Inscrição Estadual do Substituto Tributário"sv);
    campo(tcStr, u"C19"sv, u"IM"sv, 1, 15, 0, emitente.IM,
          u"Inscrição Municipal do Prestador de Serviço"sv);
    // CNAE is written only together with IM.
    if (!emitente.IM.isEmpty())
        campo(tcStr, u"C20"sv, u"CNAE"sv, 7, 7, 0, emitente.CNAE, u"CNAE fiscal"sv);
    if (ver(2.0))
        campo(tcStr, u"C21"sv, u"CRT"sv, 1, 1, 1, CRTToStr(emitente.CRT),
              u"Código de Regime Tributário"sv);
    fecha(u"emit"sv);
}

// The address fields that enderEmit, enderDest, retirada and entrega share: the same fields in the
// same order, with identifiers and a few limits of each group's schema type.
struct TNFeW::FormatoEndereco
{
    // xLgr, nro, xCpl, xBairro, cMun, xMun, UF, CEP, cPais, xPais, fone
    QStringView id[11];
    int minBairro; // the schema's minimum is 2 for every address
    // 1 makes CEP required (enderEmit); 0 makes it optional.
    int ocorrCEP;
    // The minimum length of cPais: 4 for the issuer, whose country is always written as 1058, and
    // 2 for the other groups.
    int minPais;  // cPais
    int minXPais;
};

// The identifiers follow each group's letter: C06–C16, E06–E16, F03–F13 and G03–G13. GerarLocal
// takes the first letter of id[0] to build the identifiers of the fields outside this list.
const TNFeW::FormatoEndereco TNFeW::FormatoEnderEmit{
    {u"C06", u"C07", u"C08", u"C09", u"C10", u"C11", u"C12", u"C13", u"C14", u"C15", u"C16"}, 2, 1, 4, 1};
const TNFeW::FormatoEndereco TNFeW::FormatoEnderDest{
    {u"E06", u"E07", u"E08", u"E09", u"E10", u"E11", u"E12", u"E13", u"E14", u"E15", u"E16"}, 2, 0, 2, 2};
const TNFeW::FormatoEndereco TNFeW::FormatoRetirada{
    {u"F03", u"F04", u"F05", u"F06", u"F07", u"F08", u"F09", u"F10", u"F11", u"F12", u"F13"}, 2, 0, 2, 2};
const TNFeW::FormatoEndereco TNFeW::FormatoEntrega{
    {u"G03", u"G04", u"G05", u"G06", u"G07", u"G08", u"G09", u"G10", u"G11", u"G12", u"G13"}, 2, 0, 2, 2};

// `e` holds the city and state as adjusted by AjustarEndereco; the other fields come from `end`
// (a TEndereco or a TLocal).
template <typename T>
void TNFeW::GerarCamposEndereco(const FormatoEndereco &f, const T &end, int cPais, const Endereco &e)
{
    const auto &id = f.id;
    campo(tcStr, id[0], u"xLgr", 2, 60, 1, end.xLgr, u"Logradouro");
    campo(tcStr, id[1], u"nro", 1, 60, 1, CompletarNumeroEndereco(Opcoes.AjustarTagNro, end.nro), u"Número");
    campo(tcStr, id[2], u"xCpl", 1, 60, 0, end.xCpl, u"Complemento");
    campo(tcStr, id[3], u"xBairro", f.minBairro, 60, 1, end.xBairro, u"Bairro");
    // City code, city name and UF come from the adjusted values, not from `end`.
    campo(tcInt, id[4], u"cMun", 1, 7, 1, e.cMun, u"Código do município");
    if (!ValidarCodigoMunicipio(e.cMun))
        alerta(id[4], u"cMun", u"Código do município", kConteudoInvalido);
    campo(tcStr, id[5], u"xMun", 2, 60, 1, e.xMun, u"Nome do município");
    campo(tcStr, id[6], u"UF", 2, 2, 1, e.UF, u"Sigla da UF");
    if (!ValidarUF(e.UF))
        alerta(id[6], u"UF", u"Sigla da UF", kConteudoInvalido);
    campo(tcInt, id[7], u"CEP", 8, 8, f.ocorrCEP, end.CEP, u"Código do CEP");
    campo(tcInt, id[8], u"cPais", f.minPais, 4, 0, cPais, u"Código do País");
    // Only a positive country code is checked, and any answer of the validator other than 1 raises
    // the alert.
    if (cPais > 0 && ValidarCodigoPais(cPais) != 1)
        alerta(id[8], u"cPais", u"Código do País", kConteudoInvalido);
    campo(tcStr, id[9], u"xPais", f.minXPais, 60, 0, end.xPais, u"Nome do País");
    // Only the digits of the phone number are written, so punctuation does not count toward the 6
    // to 14 characters.
    campo(tcStr, id[10], u"fone", 6, 14, 0, SoDigitos(end.fone), u"Telefone");
}

void TNFeW::GerarEnderEmit()
{
    const TenderEmit &end = m_nfe->Emit.EnderEmit;
    grupo(u"enderEmit", u"C05");
    // The issuer is in Brazil: its country is always written as 1058.
    GerarCamposEndereco(FormatoEnderEmit, end, 1058, AjustarEndereco(1058, end.cMun, end.xMun, end.UF));
    fecha(u"enderEmit");
}

void TNFeW::GerarAvulsa()
{
    const TAvulsa &a = m_nfe->Avulsa;
    grupo(u"avulsa"sv, u"D01"sv);
    campo(tcStr, u"D02"sv, u"CNPJ"sv, 14, 14, 1, a.CNPJ, u"CNPJ"sv);
    campo(tcStr, u"D03"sv, u"xOrgao"sv, 1, 60, 1, a.xOrgao, u"Órgão emitente"sv);
    campo(tcStr, u"D04"sv, u"matr"sv, 1, 60, 1, a.matr, u"Matrícula do agente"sv);
    campo(tcStr, u"D05"sv, u"xAgente"sv, 1, 60, 1, a.xAgente, u"Nome do agente"sv);
    campo(tcStr, u"D06"sv, u"fone"sv, 6, 14, 0, SoDigitos(a.fone), u"Telefone"sv);
    campo(tcStr, u"D07"sv, u"UF"sv, 2, 2, 1, a.UF, u"Sigla da UF"sv);
    if (!ValidarUF(a.UF))
        alerta(QStringLiteral("D07"), QStringLiteral("UF"), QStringLiteral("Sigla da UF"), kConteudoInvalido);
    campo(tcStr, u"D08"sv, u"nDAR"sv, 1, 60, 0, a.nDAR,
          u"Número do Documento de Arrecadação de Receita"sv);
    campo(tcDat, u"D09"sv, u"dEmi"sv, 10, 10, 0, a.dEmi,
          u"Data de emissão do DAR"sv);
    // vDAR is optional: a zero amount is left out.
    campoDec(tcDe2, u"D10"sv, u"vDAR"sv, 1, 15, 0, a.vDAR, u"Valor do DAR"sv);
    campo(tcStr, u"D11"sv, u"repEmi"sv, 1, 60, 1, a.repEmi,
          u"Repartição Fiscal emitente"sv);
    campo(tcDat, u"D12"sv, u"dPag"sv, 10, 10, 0, a.dPag,
          u"Data de pagamento do DAR"sv);
    fecha(u"avulsa"sv);
}

void TNFeW::GerarDest()
{
    TNFe &nfe = *m_nfe;
    TDest &dest = nfe.Dest;
    const bool modelo55 = nfe.Ide.modelo == 55;
    grupo(u"dest"sv, u"E01"sv);
    // From 3.00 a foreign recipient (an idEstrangeiro given, or a country set to something other
    // than 1058) gets idEstrangeiro, which may be empty (minimum 0). Any other recipient gets
    // CNPJ/CPF, which is required only for model 55.
    if (ver(3.0) && (!dest.idEstrangeiro.isEmpty()
                     || (dest.EnderDest.cPais != 0 && dest.EnderDest.cPais != 1058)))
        campo(tcStr, u"E03a"sv, u"idEstrangeiro"sv, 0, 20, 1, dest.idEstrangeiro,
              u"Identificação do destinatário no caso de comprador estrangeiro"sv);
    else
        campoCNPJCPF(QStringLiteral("E02"), QStringLiteral("E03"), dest.CNPJCPF, modelo55, true);
    // In the test environment the recipient's name is always XNomeHomologacao.
    const QString xNome = nfe.Ide.tpAmb == taHomologacao ? XNomeHomologacao : dest.xNome;
    campo(tcStr, u"E04"sv, u"xNome"sv, 2, 60, modelo55 ? 1 : 0, xNome,
          u"Razão Social ou nome do destinatário"sv);
    QString ufEscrita;
    // enderDest is always written for model 55, and for model 65 only with a street. ufEscrita
    // receives the UF as written ("EX" abroad) and is used to check the IE; it stays empty when no
    // address is written.
    if (modelo55 || !dest.EnderDest.xLgr.isEmpty())
        GerarEnderDest(&ufEscrita);
    // Puts the TXT level back to E01 after enderDest.
    m_gerador.IDNivel = QStringLiteral("E01");
    // Before 3.10 the layout has no indIEDest, and the note's own value is set to contributor, so
    // the IE block below follows the older rule.
    if (!ver(3.10))
        dest.indIEDest = inContribuinte;
    else
        campo(tcStr, u"E16a"sv, u"indIEDest"sv, 1, 1, 1, IndIEDestToStr(dest.indIEDest),
              u"Indicador da IE do destinatário"sv);
    // The IE block is skipped for an exempt recipient, and from 3.00 also when IE is empty. Before
    // 3.00 an empty IE is still written as a required empty element.
    if (dest.indIEDest != inIsento && (!dest.IE.isEmpty() || !ver(3.0))) {
        const QString descricao = QStringLiteral("Inscrição Estadual do Destinatário");
        if (dest.IE.isEmpty())
            campo(tcStr, u"E17"sv, u"IE"sv, 0, 14, 1, QString(), descricao);
        else if (dest.IE.trimmed() == kIsento)
            // The recipient's IE holds digits only; an exempt recipient is told by indIEDest 2.
            alerta(u"E17", u"IE", descricao,
                   QStringLiteral("Conteúdo inválido: destinatário isento se informa com indIEDest 2"));
        else if (!(nfe.Ide.modelo == 65 && dest.IE.trimmed().isEmpty()))
            campo(tcStr, u"E17"sv, u"IE"sv, 0, 14, 1, SoDigitos(dest.IE), descricao);
        // The IE is checked against the UF actually written in enderDest.
        if (Opcoes.ValidarInscricoes && !dest.IE.isEmpty() && dest.IE.trimmed() != kIsento
            && !ValidarIE(dest.IE, ufEscrita))
            alerta(QStringLiteral("E17"), QStringLiteral("IE"), descricao, kConteudoInvalido);
    }
    campo(tcStr, u"E18"sv, u"ISUF"sv, 8, 9, 0, dest.ISUF,
          u"Inscrição na SUFRAMA"sv);
    // The SUFRAMA registration is checked only when the option asks for it and a value is given.
    if (Opcoes.ValidarInscricoes && !dest.ISUF.isEmpty() && !ValidarISUF(dest.ISUF))
        alerta(QStringLiteral("E18"), QStringLiteral("ISUF"), QStringLiteral("Inscrição na SUFRAMA"),
               kConteudoInvalido);
    campo(tcStr, u"E18a"sv, u"IM"sv, 1, 15, 0, dest.IM,
          u"Inscrição Municipal do Tomador do Serviço"sv);
    campo(tcStr, u"E19"sv, u"email"sv, 1, 60, 0, dest.Email, u"Email"sv);
    fecha(u"dest"sv);
}

void TNFeW::GerarEnderDest(QString *ufEscrita)
{
    const TenderDest &end = m_nfe->Dest.EnderDest;
    const Endereco e = AjustarEndereco(end.cPais, end.cMun, end.xMun, end.UF);
    *ufEscrita = e.UF;
    grupo(u"enderDest", u"E05");
    GerarCamposEndereco(FormatoEnderDest, end, end.cPais, e);
    fecha(u"enderDest");
}

void TNFeW::GerarLocal(const TLocal &local, bool retirada)
{
    const QStringView tag = retirada ? QStringView(u"retirada") : QStringView(u"entrega");
    const FormatoEndereco &f = retirada ? FormatoRetirada : FormatoEntrega;
    // Builds identifiers from the group's letter: "F" and "02a" give "F02a".
    auto id = [&f](QStringView sufixo) { // "F" or "G" and the number
        QString texto = f.id[0].left(1).toString();
        texto += sufixo;
        return texto;
    };
    // Only retirada is adjusted, and with the issuer's country rather than the location's own;
    // entrega keeps its city and UF as given.
    Endereco e{local.cMun, local.xMun, local.UF};
    if (retirada)
        e = AjustarEndereco(m_nfe->Emit.EnderEmit.cPais, local.cMun, local.xMun, local.UF);
    grupo(tag, id(u"01"));
    campoCNPJCPF(id(u"02"), id(u"02a"), local.CNPJCPF, true, false);
    campo(tcStr, id(u"02b"), u"xNome", 2, 60, 0, local.xNome, u"Razão Social ou Nome");
    GerarCamposEndereco(f, local, local.cPais, e);
    campo(tcStr, id(u"14"), u"email", 1, 60, 0, local.Email, u"Email");
    // "ISENTO" is written as is and required; any other IE is written as its digits, optional,
    // with a minimum of 2.
    if (local.IE.trimmed() == kIsento)
        campo(tcStr, id(u"15"), u"IE", 0, 14, 1, kIsento, u"Inscrição Estadual");
    else
        campo(tcStr, id(u"15"), u"IE", 2, 14, 0, SoDigitos(local.IE), u"Inscrição Estadual");
    fecha(tag);
}

void TNFeW::GerarAutXML()
{
    // Each authorised party gets its own group.
    for (const TautXMLCollectionItem &aut : m_nfe->autXML) {
        grupo(u"autXML"sv, u"G50"sv);
        campoCNPJCPF(QStringLiteral("G51"), QStringLiteral("G52"), aut.CNPJCPF, true, true);
        fecha(u"autXML"sv);
    }
    // All the groups are written before the count is checked against 10.
    if (m_nfe->autXML.Count() > 10)
        alertaOcorrencias(QStringLiteral("G50"), QStringLiteral("autXML"), QString(), 10);
}

// --- items -----------------------------------------------------------------------------------

void TNFeW::GerarDet()
{
    TNFe &nfe = *m_nfe;
    for (int i = 0; i < nfe.Det.Count(); ++i) {
        TDetCollectionItem &det = *nfe.Det.Items(i);
        // m_marca is reused from item to item; for nItem 3 it holds `det nItem="3"`, the start tag
        // together with its attribute.
        m_marca.resize(0);
        m_marca += u"det nItem=\"";
        m_marca += QString::number(det.Prod.nItem);
        m_marca += u'"';
        grupo(m_marca, u"H01");
        if (det.Prod.nItem < 1 || det.Prod.nItem > 990) // the schema's item numbers run 1 to 990
            alerta(u"H02", u"nItem", u"Numero do item", kConteudoInvalido);
        // nItem is an attribute, not a field, so the TXT receives it here.
        if (m_txt.Ativo())
            m_txt.gtCampo(QStringLiteral("nItem"), QString::number(det.Prod.nItem));
        GerarProd(det);
        GerarImposto(det);
        // impostoDevol is written only when the returned percentage is above zero.
        if (pos(det.pDevol))
            GerarImpostoDevol(det);
        // Puts the TXT level back to H01 after the product and tax groups, so infAdProd fills the
        // H record.
        m_gerador.IDNivel = QStringLiteral("H01");
        campo(tcStr, u"V01"sv, u"infAdProd"sv, 1, 500, 0, det.infAdProd,
              u"Informações Adicionais do Produto"sv);
        fecha(u"det"sv);
    }
    // All items are written; a count over 990 only adds an alert.
    if (nfe.Det.Count() > 990)
        alertaOcorrencias(QStringLiteral("H02"), QStringLiteral("nItem"), QStringLiteral("Numero do item"), 990);
}

void TNFeW::GerarProd(const TDetCollectionItem &det)
{
    const TNFe &nfe = *m_nfe;
    const TProd &prod = det.Prod;
    auto gtin = [this](const QString &id, const QString &tag, const QString &valor) {
        // An empty GTIN and "SEM GTIN" are accepted; any other value must pass ValidarGTIN.
        if (!valor.isEmpty() && valor != u"SEM GTIN" && !ValidarGTIN(valor))
            alerta(id, tag, QStringLiteral("Código de Barra GTIN"), QStringLiteral("Código GTIN inválido"));
    };
    grupo(u"prod"sv, u"I01"sv);
    campo(tcStr, u"I02"sv, u"cProd"sv, 1, 60, 1, prod.cProd,
          u"Código do produto ou serviço"sv);
    campo(tcStr, u"I03"sv, u"cEAN"sv, 0, 14, 1, prod.cEAN, u"GTIN"sv);
    gtin(QStringLiteral("I03"), QStringLiteral("cEAN"), prod.cEAN);
    // Only the first item of a model 65 note in the test environment gets the fixed description.
    const bool homologacao = prod.nItem == 1 && nfe.Ide.modelo == 65 && nfe.Ide.tpAmb == taHomologacao;
    campo(tcStr, u"I04"sv, u"xProd"sv, 1, 120, 1,
          homologacao ? kXProdHomologacao : prod.xProd, u"Descrição do produto ou serviço"sv);
    // NCM is required from 2.00.
    campo(tcStr, u"I05"sv, u"NCM"sv, 2, 8, ver(2.0) ? 1 : 0, prod.NCM,
          u"Código NCM"sv);
    for (const TNVECollectionItem &nve : prod.NVE) {
        campo(tcStr, u"I05a"sv, u"NVE"sv, 6, 6, 0, nve.NVE,
              u"Nomenclatura de Valor Aduaneiro e Estatístico"sv);
        if (!ValidarNVE(nve.NVE))
            alerta(QStringLiteral("I05a"), QStringLiteral("NVE"),
                   QStringLiteral("Nomenclatura de Valor Aduaneiro e Estatístico"), kConteudoInvalido);
    }
    if (prod.NVE.Count() > 8)
        alertaOcorrencias(QStringLiteral("I05a"), QStringLiteral("NVE"), QStringLiteral("Numero do item"), 8);
    const QString cest = SoDigitos(prod.CEST);
    // From 4.00 a given CEST is required and brings indEscala and CNPJFab along; before that CEST
    // is optional and written alone.
    if (ver(4.0)) {
        if (!cest.isEmpty()) {
            campo(tcStr, u"I05c"sv, u"CEST"sv, 7, 7, 1, cest,
                  u"Código Especificador da Substituição Tributária"sv);
            campo(tcStr, u"I05d"sv, u"indEscala"sv, 1, 1, 0,
                  IndEscalaToStr(prod.indEscala), u"Indicador de Escala Relevante"sv);
            campo(tcStr, u"I05e"sv, u"CNPJFab"sv, 14, 14, 0, prod.CNPJFab,
                  u"CNPJ do Fabricante da Mercadoria"sv);
        }
        campo(tcStr, u"I05f"sv, u"cBenef"sv, 8, 10, 0, prod.cBenef,
              u"Código de Benefício Fiscal"sv);
    } else {
        campo(tcStr, u"I05c"sv, u"CEST"sv, 7, 7, 0, cest,
              u"Código Especificador da Substituição Tributária"sv);
    }
    campo(tcStr, u"I06"sv, u"EXTIPI"sv, 2, 3, 0, prod.EXTIPI, u"EX_TIPI"sv);
    campo(tcEsp, u"I08"sv, u"CFOP"sv, 4, 4, 1, SoDigitos(prod.CFOP),
          u"Código Fiscal de Operações e Prestações"sv);
    campo(tcStr, u"I09"sv, u"uCom"sv, 1, 6, 1, prod.uCom, u"Unidade Comercial"sv);
    campoDec(tcDe4, u"I10"sv, u"qCom"sv, 0, 15, 1, prod.qCom,
             u"Quantidade Comercial"sv);
    // From 2.00 the unit price has ten decimals, before that four; it is held as a double, not a
    // Decimal4.
    campoDuplo(ver(2.0) ? tcDe10 : tcDe4, u"I10a"sv, u"vUnCom"sv, 0, 21, 1, prod.vUnCom,
          u"Valor Unitário de Comercialização"sv);
    campoDec(tcDe2, u"I11"sv, u"vProd"sv, 0, 15, 1, prod.vProd,
             u"Valor Total Bruto dos Produtos ou Serviços"sv);
    campo(tcStr, u"I12"sv, u"cEANTrib"sv, 0, 14, 1, prod.cEANTrib,
          u"GTIN da unidade tributável"sv);
    gtin(QStringLiteral("I12"), QStringLiteral("cEANTrib"), prod.cEANTrib);
    campo(tcStr, u"I13"sv, u"uTrib"sv, 1, 6, 1, prod.uTrib,
          u"Unidade Tributável"sv);
    campoDec(tcDe4, u"I14"sv, u"qTrib"sv, 0, 15, 1, prod.qTrib,
             u"Quantidade Tributável"sv);
    campoDuplo(ver(2.0) ? tcDe10 : tcDe4, u"I14a"sv, u"vUnTrib"sv, 0, 21, 1, prod.vUnTrib,
          u"Valor Unitário de tributação"sv);
    campoDec(tcDe2, u"I15"sv, u"vFrete"sv, 0, 15, 0, prod.vFrete,
             u"Valor Total do Frete"sv);
    campoDec(tcDe2, u"I16"sv, u"vSeg"sv, 0, 15, 0, prod.vSeg,
             u"Valor Total do Seguro"sv);
    campoDec(tcDe2, u"I17"sv, u"vDesc"sv, 0, 15, 0, prod.vDesc,
             u"Valor do Desconto"sv);
    campoDec(tcDe2, u"I17a"sv, u"vOutro"sv, 0, 15, 0, prod.vOutro,
             u"Outras despesas acessórias"sv);
    // indTot exists from 2.00.
    if (ver(2.0))
        campo(tcStr, u"I17b"sv, u"indTot"sv, 1, 1, 1, IndTotToStr(prod.IndTot),
              u"Indica se valor do Item (vProd) entra no valor total da NF-e"sv);
    GerarDI(prod);
    GerarDetExport(prod);
    campo(tcStr, u"I60"sv, u"xPed"sv, 1, 15, 0, prod.xPed,
          u"Número do Pedido de Compra"sv);
    campo(tcStr, u"I61"sv, u"nItemPed"sv, 1, 6, 0, SoDigitos(prod.nItemPed),
          u"Item do Pedido de Compra"sv);
    campo(tcStr, u"I70"sv, u"nFCI"sv, 36, 36, 0, prod.nFCI,
          u"Número de controle da FCI"sv);
    // rastro exists only from 4.00.
    if (ver(4.0))
        GerarRastro(prod);
    // veicProd is written only with a chassis, and comb only with an ANP code above zero.
    if (!prod.veicProd.chassi.trimmed().isEmpty())
        GerarVeicProd(prod.veicProd);
    GerarMed(prod);
    GerarArma(prod);
    if (prod.comb.cProdANP > 0)
        GerarComb(prod.comb);
    campo(tcStr, u"LB01"sv, u"nRECOPI"sv, 20, 20, 0, prod.nRECOPI,
          u"Número do RECOPI"sv);
    // The RECOPI number is checked only when it is given.
    if (!prod.nRECOPI.trimmed().isEmpty() && !ValidarNumeroRECOPI(prod.nRECOPI))
        alerta(QStringLiteral("LB01"), QStringLiteral("nRECOPI"), QStringLiteral("Número do RECOPI"),
               kConteudoInvalido);
    fecha(u"prod"sv);
}

void TNFeW::GerarDI(const TProd &prod)
{
    for (const TDICollectionItem &di : prod.DI) {
        grupo(u"DI"sv, u"I18"sv);
        campo(tcStr, u"I19"sv, u"nDI"sv, 1, 12, 1, di.nDi,
              u"Número do Documento de Importação"sv);
        // The DI number is accepted both with and without its check digit.
        if (!ValidarNumeroDI(di.nDi) && !ValidarNumeroDIComDigito(di.nDi))
            alerta(QStringLiteral("I19"), QStringLiteral("nDI"), QStringLiteral("Número do Documento de Importação"),
                   kConteudoInvalido);
        campo(tcDat, u"I20"sv, u"dDI"sv, 10, 10, 1, di.dDi,
              u"Data de registro da DI"sv);
        campo(tcStr, u"I21"sv, u"xLocDesemb"sv, 1, 60, 1, di.xLocDesemb,
              u"Local de desembaraço"sv);
        campo(tcStr, u"I22"sv, u"UFDesemb"sv, 2, 2, 1, di.UFDesemb,
              u"UF onde ocorreu o desembaraço"sv);
        if (!ValidarUF(di.UFDesemb))
            alerta(QStringLiteral("I22"), QStringLiteral("UFDesemb"), QStringLiteral("UF onde ocorreu o desembaraço"),
                   kConteudoInvalido);
        campo(tcDat, u"I23"sv, u"dDesemb"sv, 10, 10, 1, di.dDesemb,
              u"Data do desembaraço"sv);
        if (ver(3.0)) {
            campo(tcStr, u"I23a"sv, u"tpViaTransp"sv, 1, 2, 1,
                  TpViaTranspToStr(di.tpViaTransp), u"Via de transporte"sv);
            // vAFRMM is required only for maritime transport; otherwise a zero is left out.
            campoDec(tcDe2, u"I23b"sv, u"vAFRMM"sv, 0, 15,
                     di.tpViaTransp == tvMaritima ? 1 : 0, di.vAFRMM, u"Valor do AFRMM"sv);
            campo(tcStr, u"I23c"sv, u"tpIntermedio"sv, 1, 1, 1,
                  TpIntermedioToStr(di.tpIntermedio), u"Forma de importação"sv);
            campo(tcStr, u"I23d"sv, u"CNPJ"sv, 14, 14, 0, di.CNPJ,
                  u"CNPJ do adquirente ou encomendante"sv);
            campo(tcStr, u"I23e"sv, u"UFTerceiro"sv, 2, 2, 0, di.UFTerceiro,
                  u"UF do adquirente ou encomendante"sv);
            if (!di.UFTerceiro.isEmpty() && !ValidarUF(di.UFTerceiro))
                alerta(QStringLiteral("I23e"), QStringLiteral("UFTerceiro"),
                       QStringLiteral("UF do adquirente ou encomendante"), kConteudoInvalido);
        }
        campo(tcStr, u"I24"sv, u"cExportador"sv, 1, 60, 1, di.cExportador,
              u"Código do exportador"sv);
        for (const TAdiCollectionItem &adi : di.adi) {
            grupo(u"adi"sv, u"I25"sv);
            campo(tcInt, u"I26"sv, u"nAdicao"sv, 1, 3, 1, adi.nAdicao,
                  u"Número da adição"sv);
            campo(tcInt, u"I27"sv, u"nSeqAdic"sv, 1, 3, 1, adi.nSeqAdi,
                  u"Número sequencial do item"sv);
            campo(tcStr, u"I28"sv, u"cFabricante"sv, 1, 60, 1, adi.cFabricante,
                  u"Código do fabricante estrangeiro"sv);
            campoDec(tcDe2, u"I29"sv, u"vDescDI"sv, 0, 15, 0, adi.vDescDI,
                     u"Valor do desconto do item"sv);
            campo(tcStr, u"I29a"sv, u"nDraw"sv, 9, 11, 0, adi.nDraw,
                  u"Número do ato concessório de Drawback"sv);
            if (!adi.nDraw.trimmed().isEmpty() && !ValidarNumeroDrawback(adi.nDraw))
                alerta(QStringLiteral("I29a"), QStringLiteral("nDraw"),
                       QStringLiteral("Número do ato concessório de Drawback"), kConteudoInvalido);
            fecha(u"adi"sv);
        }
        // The adições are counted per DI, and the DIs once for the item.
        if (di.adi.Count() > 100)
            alertaOcorrencias(QStringLiteral("I25"), QStringLiteral("adi"), QStringLiteral("Numero do item"), 100);
        fecha(u"DI"sv);
    }
    if (prod.DI.Count() > 100)
        alertaOcorrencias(QStringLiteral("I18"), QStringLiteral("DI"), QStringLiteral("Numero do item"), 100);
}

void TNFeW::GerarDetExport(const TProd &prod)
{
    for (const TdetExportCollectionItem &ex : prod.detExport) {
        grupo(u"detExport"sv, u"I50"sv);
        campo(tcStr, u"I51"sv, u"nDraw"sv, 9, 11, 0, ex.nDraw,
              u"Número do ato concessório de Drawback"sv);
        if (!ex.nDraw.trimmed().isEmpty() && !ValidarNumeroDrawback(ex.nDraw))
            alerta(QStringLiteral("I51"), QStringLiteral("nDraw"),
                   QStringLiteral("Número do ato concessório de Drawback"), kConteudoInvalido);
        // exportInd is written only with nRE or chNFe, and then both are required.
        if (!ex.nRE.isEmpty() || !ex.chNFe.isEmpty()) {
            grupo(u"exportInd"sv, u"I52"sv);
            campo(tcStr, u"I53"sv, u"nRE"sv, 12, 12, 1, ex.nRE,
                  u"Registro de exportação"sv);
            if (!ValidarNumeroRE(ex.nRE))
                alerta(QStringLiteral("I53"), QStringLiteral("nRE"), QStringLiteral("Registro de exportação"),
                       kConteudoInvalido);
            campo(tcEsp, u"I54"sv, u"chNFe"sv, 44, 44, 1, SoDigitos(ex.chNFe),
                  u"Chave de acesso da NF-e recebida para exportação"sv);
            if (!ValidarChaveAcesso(ex.chNFe))
                alerta(QStringLiteral("I54"), QStringLiteral("chNFe"),
                       QStringLiteral("Chave de acesso da NF-e recebida para exportação"), kConteudoInvalido);
            campoDec(tcDe4, u"I55"sv, u"qExport"sv, 0, 15, 1, ex.qExport,
                     u"Quantidade do item realmente exportado"sv);
            fecha(u"exportInd"sv);
        }
        fecha(u"detExport"sv);
    }
    if (prod.detExport.Count() > 500)
        alertaOcorrencias(QStringLiteral("I50"), QStringLiteral("detExport"), QStringLiteral("Numero do item"), 500);
}

// The batch fields that rastro and med (before layout 4.00) share: nLote, qLote, dFab and dVal
// with the group's identifiers.
template <typename T>
void TNFeW::GerarCamposLote(const QStringView (&id)[4], const T &lote)
{
    campo(tcStr, id[0], u"nLote", 1, 20, 1, lote.nLote, u"Número do lote");
    // qLote has three decimals.
    campoDec(tcDe3, id[1], u"qLote", 0, 11, 1, lote.qLote, u"Quantidade de produto no lote");
    campo(tcDat, id[2], u"dFab", 10, 10, 1, lote.dFab, u"Data de fabricação");
    campo(tcDat, id[3], u"dVal", 10, 10, 1, lote.dVal, u"Data de validade");
}

void TNFeW::GerarRastro(const TProd &prod)
{
    for (const TRastroCollectionItem &r : prod.rastro) {
        grupo(u"rastro"sv, u"I80"sv);
        GerarCamposLote({u"I81", u"I82", u"I83", u"I84"}, r);
        campo(tcStr, u"I85"sv, u"cAgreg"sv, 1, 20, 0, r.cAgreg,
              u"Código de Agregação"sv);
        fecha(u"rastro"sv);
    }
    if (prod.rastro.Count() > 500)
        alertaOcorrencias(QStringLiteral("I80"), QStringLiteral("rastro"), QStringLiteral("Numero do item"), 500);
}

void TNFeW::GerarVeicProd(const TveicProd &v)
{
    grupo(u"veicProd"sv, u"J01"sv);
    auto s = [this](QStringView id, QStringView tag, int min, int max, const QString &valor) {
        // Every field of veicProd is required (occurrence 1).
        campo(tcStr, id, tag, min, max, 1, valor);
    };
    auto n = [this](QStringView id, QStringView tag, int min, int max, int valor) {
        campo(tcInt, id, tag, min, max, 1, valor);
    };
    s(u"J02", u"tpOp", 1, 1, TpOPToStr(v.tpOP));
    s(u"J03", u"chassi", 17, 17, v.chassi);
    s(u"J04", u"cCor", 4, 4, v.cCor);
    s(u"J05", u"xCor", 1, 40, v.xCor);
    s(u"J06", u"pot", 1, 4, v.pot);
    // Before 2.00 two of the tags had other names: CM3 and CMKG.
    s(u"J07", ver(2.0) ? u"cilin" : u"CM3", 4, 4, v.Cilin);
    s(u"J08", u"pesoL", 0, 9, v.pesoL);
    s(u"J09", u"pesoB", 0, 9, v.pesoB);
    s(u"J10", u"nSerie", 0, 9, v.nSerie);
    s(u"J11", u"tpComb", 2, 2, v.tpComb);
    s(u"J12", u"nMotor", 0, 21, v.nMotor);
    s(u"J13", ver(2.0) ? u"CMT" : u"CMKG", 9, 9, v.CMT);
    s(u"J14", u"dist", 0, 4, v.dist);
    n(u"J16", u"anoMod", 0, 4, v.anoMod);
    n(u"J17", u"anoFab", 0, 4, v.anoFab);
    s(u"J18", u"tpPint", 0, 1, v.tpPint);
    n(u"J19", u"tpVeic", 0, 2, v.tpVeic);
    n(u"J20", u"espVeic", 0, 1, v.espVeic);
    s(u"J21", u"VIN", 0, 1, v.VIN);
    s(u"J22", u"condVeic", 0, 1, CondVeicToStr(v.condVeic));
    s(u"J23", u"cMod", 0, 6, v.cMod);
    // cCorDENATRAN, lota and tpRest exist from 2.00.
    if (ver(2.0)) {
        s(u"J24", u"cCorDENATRAN", 0, 2, v.cCorDENATRAN);
        n(u"J25", u"lota", 1, 3, v.lota);
        n(u"J26", u"tpRest", 1, 1, v.tpRest);
    }
    fecha(u"veicProd"sv);
}

void TNFeW::GerarMed(const TProd &prod)
{
    for (const TmedCollectionItem &m : prod.med) {
        grupo(u"med"sv, u"K01"sv);
        // From 4.00 med carries the ANVISA code instead of the batch fields, and batches go in
        // rastro.
        if (ver(4.0)) {
            campo(tcStr, u"K01a"sv, u"cProdANVISA"sv, 6, 13, 1, m.cProdANVISA,
                  u"Código de Produto da ANVISA"sv);
            // A 6-character ANVISA code passes only when it is "ISENTO".
            if (m.cProdANVISA.size() == 6 && m.cProdANVISA != kIsento)
                alerta(QStringLiteral("K01a"), QStringLiteral("cProdANVISA"),
                       QStringLiteral("Código de Produto da ANVISA"), QStringLiteral("Valor inválido."));
            campo(tcStr, u"K01b"sv, u"xMotivoIsencao"sv, 1, 255, 0, m.xMotivoIsencao,
                  u"Motivo da isenção da ANVISA"sv);
        } else {
            GerarCamposLote({u"K02", u"K03", u"K04", u"K05"}, m);
        }
        campoDec(tcDe2, u"K06"sv, u"vPMC"sv, 0, 15, 1, m.vPMC,
                 u"Preço máximo consumidor"sv);
        fecha(u"med"sv);
    }
    // From 4.00 an item may have one med group; before that, up to 500.
    const int maximo = ver(4.0) ? 1 : 500;
    if (prod.med.Count() > maximo)
        alertaOcorrencias(QStringLiteral("K01"), QStringLiteral("med"), QStringLiteral("Numero do item"), maximo);
}

void TNFeW::GerarArma(const TProd &prod)
{
    for (const TarmaCollectionItem &a : prod.arma) {
        grupo(u"arma"sv, u"L01"sv);
        campo(tcStr, u"L02"sv, u"tpArma"sv, 1, 1, 1, TpArmaToStr(a.tpArma),
              u"Indicador do tipo de arma de fogo"sv);
        campo(tcStr, u"L03"sv, u"nSerie"sv, 1, 15, 1, a.nSerie,
              u"Número de série da arma"sv);
        campo(tcStr, u"L04"sv, u"nCano"sv, 1, 15, 1, a.nCano,
              u"Número de série do cano"sv);
        campo(tcStr, u"L05"sv, u"descr"sv, 1, 256, 1, a.descr,
              u"Descrição completa da arma"sv);
        fecha(u"arma"sv);
    }
    if (prod.arma.Count() > 500)
        alertaOcorrencias(QStringLiteral("L01"), QStringLiteral("arma"), QStringLiteral("Numero do item"), 500);
}

void TNFeW::GerarComb(const TComb &c)
{
    grupo(u"comb"sv, u"LA01"sv);
    campo(tcInt, u"LA02"sv, u"cProdANP"sv, 9, 9, 1, c.cProdANP,
          u"Código de produto da ANP"sv);
    if (ver(4.0)) {
        campo(tcStr, u"LA03"sv, u"descANP"sv, 2, 95, 1, c.descANP,
              u"Descrição do produto conforme ANP"sv);
        // The gas percentages and vPart are written only for that one ANP product code.
        if (c.cProdANP == 210203001) {
            // 100 as a Decimal4: 100 times Scale raw units.
            const Decimal4 cem = Decimal4::fromRaw(100 * Decimal4::Scale);
            auto perc = [&](QStringView id, QStringView tag, const Decimal4 &v) {
                // A percentage of exactly 100 is written with two decimals as an optional field;
                // any other value is required with four decimals.
                if (v == cem)
                    campoDec(tcDe2, id, tag, 1, 7, 0, v);
                else
                    campoDec(tcDe4, id, tag, 1, 7, 1, v);
            };
            perc(u"LA03a", u"pGLP", c.pGLP);
            perc(u"LA03b", u"pGNn", c.pGNn);
            perc(u"LA03c", u"pGNi", c.pGNi);
            campoDec(tcDe2, u"LA03d"sv, u"vPart"sv, 1, 15, 1, c.vPart,
                     u"Valor de partida"sv);
        }
    } else {
        campoDec(tcDe4, u"LA03"sv, u"pMixGN"sv, 0, 6, 0, c.pMixGN,
                 u"Percentual de Gás Natural"sv);
    }
    if (!c.CODIF.trimmed().isEmpty())
        campo(tcEsp, u"LA04"sv, u"CODIF"sv, 0, 21, 1, c.CODIF,
              u"Código de autorização / registro do CODIF"sv);
    if (!c.qTemp.isZero())
        campoDec(tcDe4, u"LA05"sv, u"qTemp"sv, 1, 16, 1, c.qTemp,
                 u"Quantidade de combustível faturada à temperatura ambiente"sv);
    // Set when any of the ICMS fuel amounts of the older layouts is positive.
    const bool antigos = pos(c.ICMS.vBCICMS) || pos(c.ICMS.vICMS) || pos(c.ICMS.vBCICMSST) || pos(c.ICMS.vICMSST)
                         || pos(c.ICMSInter.vBCICMSSTDest) || pos(c.ICMSInter.vICMSSTDest)
                         || pos(c.ICMSCons.vBCICMSSTCons) || pos(c.ICMSCons.vICMSSTCons);
    // From 2.00, or when none of those amounts is set, the newer fields are written: UFCons, CIDE
    // and encerrante. Only a note before 2.00 with those amounts gets ICMSComb and, when filled,
    // ICMSInter and ICMSCons.
    if (ver(2.0) || !antigos) {
        campo(tcStr, u"LA06"sv, u"UFCons"sv, 2, 2, 1, c.UFcons,
              u"Sigla da UF de consumo"sv);
        if (!ValidarUF(c.UFcons))
            alerta(QStringLiteral("LA06"), QStringLiteral("UFCons"), QStringLiteral("Sigla da UF de consumo"),
                   kConteudoInvalido);
        GerarCIDE(c.CIDE);
        // encerrante is written only when a nozzle number is given.
        if (c.encerrante.nBico > 0)
            GerarEncerrante(c.encerrante);
    } else {
        GerarCIDE(c.CIDE);
        grupo(u"ICMSComb"sv, u"L109"sv);
        campoDec(tcDe2, u"L110"sv, u"vBCICMS"sv, 1, 15, 1, c.ICMS.vBCICMS);
        campoDec(tcDe2, u"L111"sv, u"vICMS"sv, 1, 15, 1, c.ICMS.vICMS);
        campoDec(tcDe2, u"L112"sv, u"vBCICMSST"sv, 1, 15, 1, c.ICMS.vBCICMSST);
        campoDec(tcDe2, u"L113"sv, u"vICMSST"sv, 1, 15, 1, c.ICMS.vICMSST);
        fecha(u"ICMSComb"sv);
        if (pos(c.ICMSInter.vBCICMSSTDest) || pos(c.ICMSInter.vICMSSTDest)) {
            grupo(u"ICMSInter"sv, u"L114"sv);
            campoDec(tcDe2, u"L115"sv, u"vBCICMSSTDest"sv, 1, 15, 1,
                     c.ICMSInter.vBCICMSSTDest);
            campoDec(tcDe2, u"L116"sv, u"vICMSSTDest"sv, 1, 15, 1, c.ICMSInter.vICMSSTDest);
            fecha(u"ICMSInter"sv);
        }
        if (pos(c.ICMSCons.vBCICMSSTCons) || pos(c.ICMSCons.vICMSSTCons) || !c.ICMSCons.UFcons.trimmed().isEmpty()) {
            grupo(u"ICMSCons"sv, u"L117"sv);
            campoDec(tcDe2, u"L118"sv, u"vBCICMSSTCons"sv, 1, 15, 1,
                     c.ICMSCons.vBCICMSSTCons);
            campoDec(tcDe2, u"L119"sv, u"vICMSSTCons"sv, 1, 15, 1, c.ICMSCons.vICMSSTCons);
            campo(tcStr, u"L120"sv, u"UFCons"sv, 2, 2, 1, c.ICMSCons.UFcons);
            if (!ValidarUF(c.ICMSCons.UFcons))
                alerta(QStringLiteral("L120"), QStringLiteral("UFCons"), QString(), kConteudoInvalido);
            fecha(u"ICMSCons"sv);
        }
    }
    fecha(u"comb"sv);
}

void TNFeW::GerarCIDE(const TCIDE &cide)
{
    // The group is left out when none of its three amounts is positive; once written, all three
    // are required.
    if (!pos(cide.qBCProd) && !pos(cide.vAliqProd) && !pos(cide.vCIDE))
        return;
    grupo(u"CIDE"sv, u"L105"sv);
    campoDec(tcDe4, u"LA08"sv, u"qBCProd"sv, 1, 16, 1, cide.qBCProd,
             u"BC da CIDE"sv);
    campoDec(tcDe4, u"LA09"sv, u"vAliqProd"sv, 1, 15, 1, cide.vAliqProd,
             u"Valor da alíquota da CIDE"sv);
    campoDec(tcDe2, u"LA10"sv, u"vCIDE"sv, 1, 15, 1, cide.vCIDE,
             u"Valor da CIDE"sv);
    fecha(u"CIDE"sv);
}

void TNFeW::GerarEncerrante(const Tencerrante &enc)
{
    grupo(u"encerrante"sv, u"LA11"sv);
    campo(tcInt, u"LA12"sv, u"nBico"sv, 1, 3, 1, enc.nBico, u"Número do bico"sv);
    campo(tcInt, u"LA13"sv, u"nBomba"sv, 1, 3, 0, enc.nBomba,
          u"Número da bomba"sv);
    campo(tcInt, u"LA14"sv, u"nTanque"sv, 1, 3, 1, enc.nTanque,
          u"Número do tanque"sv);
    campoDec(tcDe3, u"LA15"sv, u"vEncIni"sv, 1, 15, 1, enc.vEncIni,
             u"Valor do encerrante no início do abastecimento"sv);
    campoDec(tcDe3, u"LA16"sv, u"vEncFin"sv, 1, 15, 1, enc.vEncFin,
             u"Valor do encerrante no final do abastecimento"sv);
    fecha(u"encerrante"sv);
}

// --- item taxes ------------------------------------------------------------------------------

void TNFeW::GerarImposto(TDetCollectionItem &det)
{
    TImposto &imp = det.Imposto;
    grupo(u"imposto"sv, u"M01"sv);
    campoDec(tcDe2, u"M02"sv, u"vTotTrib"sv, 1, 15, 0, imp.vTotTrib,
             u"Valor aproximado total de tributos"sv);
    // A service item has an ISSQN situation or, from 3.10, a service list item. It gets IPI (from
    // 3.00) and ISSQN, where a goods item gets ICMS, IPI and II.
    const bool servico = imp.ISSQN.cSitTrib != ISSQNcSitTribVazio
                         || (ver(3.10) && !imp.ISSQN.cListServ.isEmpty());
    if (servico) {
        if (ver(3.0))
            GerarIPI(imp.IPI);
        GerarISSQN(imp.ISSQN);
    } else {
        GerarICMS(imp.ICMS);
        GerarIPI(imp.IPI);
        GerarII(det);
    }
    GerarPIS(imp.PIS);
    GerarPISST(imp.PISST);
    GerarCOFINS(imp.COFINS);
    GerarCOFINSST(imp.COFINSST);
    // ICMSUFDest is written only with a positive share percentage.
    if (pos(imp.ICMSUFDest.pICMSInterPart))
        GerarICMSUFDest(imp.ICMSUFDest);
    fecha(u"imposto"sv);
}

void TNFeW::GerarICMS(const TICMS &i)
{
    const TNFe &nfe = *m_nfe;
    // CRT decides between CSOSN (Simples Nacional) and CST and their groups.
    const bool simples = nfe.Emit.CRT == crtSimplesNacional;

    // Name of the inner group; empty for a situation with no group of its own.
    QString sufixo;
    if (simples) {
        sufixo = CSOSNToSufixoGrupo(i.CSOSN);
    } else {
        // CST 40, 41 and 50 share ICMS40, Part10 and Part90 share ICMSPart, and Rep41 goes to
        // ICMSST; Rep60 goes to ICMSST from 4.00 and to ICMS60 before.
        switch (i.CST) {
        case cst00: sufixo = QStringLiteral("00"); break;
        case cst10: sufixo = QStringLiteral("10"); break;
        case cstPart10:
        case cstPart90: sufixo = QStringLiteral("Part"); break;
        case cst20: sufixo = QStringLiteral("20"); break;
        case cst30: sufixo = QStringLiteral("30"); break;
        case cst40:
        case cst41:
        case cst50: sufixo = QStringLiteral("40"); break;
        case cst51: sufixo = QStringLiteral("51"); break;
        case cst60: sufixo = QStringLiteral("60"); break;
        case cst70: sufixo = QStringLiteral("70"); break;
        case cst80: sufixo = QStringLiteral("80"); break;
        case cst81: sufixo = QStringLiteral("81"); break;
        case cst90: sufixo = QStringLiteral("90"); break;
        case cstRep41: sufixo = QStringLiteral("ST"); break;
        case cstRep60: sufixo = ver(4.0) ? QStringLiteral("ST") : QStringLiteral("60"); break;
        default: break;
        }
    }
    if (sufixo.isEmpty()) {
        // A situation without a group of its own (CST 45, an empty CST or CSOSN, ...) would give an
        // inner group with an empty name, which no schema accepts: nothing is written and the code
        // is reported.
        if (simples)
            alerta(QStringLiteral("N12a"), QStringLiteral("CSOSN"), QStringLiteral("Código de Situação da Operação – SIMPLES NACIONAL"),
                   kConteudoInvalido);
        else
            alerta(QStringLiteral("N12"), QStringLiteral("CST"), QStringLiteral("Tributação do ICMS"),
                   kConteudoInvalido);
        return;
    }

    // Selects, by the option and the environment, whether the substitute's rate and value become
    // required.
    const bool forcado = Opcoes.ForcarGerarTagRejeicao938 == fgtSempre
                         || (Opcoes.ForcarGerarTagRejeicao938 == fgtSomenteProducao && nfe.Ide.tpAmb == taProducao)
                         || (Opcoes.ForcarGerarTagRejeicao938 == fgtSomenteHomologacao
                             && nfe.Ide.tpAmb == taHomologacao);
    // An amount with two decimals, required unless an occurrence of 0 is passed.
    auto m = [this](QStringView id, QStringView tag, const Decimal4 &v, int oc = 1) {
        campoDec(tcDe2, id, tag, 1, 15, oc, v);
    };
    auto p = [this](QStringView id, QStringView tag, const Decimal4 &v, int oc = 1) {
        campoPerc(id, tag, oc, v);
    };
    auto modBC = [&] {
        campo(tcStr, u"N13"sv, u"modBC"sv, 1, 1, 1, ModBCToStr(i.modBC),
              u"Modalidade de determinação da BC do ICMS"sv);
    };
    auto own = [&] {
        modBC();
        m(u"N15", u"vBC", i.vBC);
        p(u"N16", u"pICMS", i.pICMS);
        m(u"N17", u"vICMS", i.vICMS);
    };
    // The FCP fields are written from 4.00 only, and only when one of the three is positive; `oc`
    // sets the occurrence of all three.
    auto fcp = [&](int oc) {
        if (ver(4.0) && (pos(i.vBCFCP) || pos(i.pFCP) || pos(i.vFCP))) {
            m(u"N17a", u"vBCFCP", i.vBCFCP, oc);
            p(u"N17b", u"pFCP", i.pFCP, oc);
            m(u"N17c", u"vFCP", i.vFCP, oc);
        }
    };
    // FCP amounts given where the group that holds them is not written.
    auto fcpForaDoGrupo = [&](const Decimal4 &base, const Decimal4 &aliquota, const Decimal4 &valor,
                              QStringView id, QStringView tag) {
        if (ver(4.0) && (pos(base) || pos(aliquota) || pos(valor)))
            alerta(id, tag, u"Fundo de Combate à Pobreza fora do seu grupo", kConteudoInvalido);
    };
    auto modBCST = [&] {
        campo(tcStr, u"N18"sv, u"modBCST"sv, 1, 1, 1, ModBCSTToStr(i.modBCST),
              u"Modalidade de determinação da BC do ICMS ST"sv);
    };
    auto st = [&] {
        modBCST();
        p(u"N19", u"pMVAST", i.pMVAST, 0);
        p(u"N20", u"pRedBCST", i.pRedBCST, 0);
        m(u"N21", u"vBCST", i.vBCST);
        p(u"N22", u"pICMSST", i.pICMSST);
        m(u"N23", u"vICMSST", i.vICMSST);
    };
    auto fcpst = [&](int oc) {
        if (ver(4.0) && (pos(i.vBCFCPST) || pos(i.pFCPST) || pos(i.vFCPST))) {
            m(u"N23a", u"vBCFCPST", i.vBCFCPST, oc);
            p(u"N23b", u"pFCPST", i.pFCPST, oc);
            m(u"N23d", u"vFCPST", i.vFCPST, oc);
        }
    };
    // vICMSDeson and its motive are written together, only with a positive relief and only from
    // the layout given.
    auto relief = [&](double desde) {
        if (pos(i.vICMSDeson) && ver(desde)) {
            m(u"N28a", u"vICMSDeson", i.vICMSDeson);
            campo(tcStr, u"N28"sv, u"motDesICMS"sv, 1, 2, 1,
                  MotDesICMSToStr(i.motDesICMS), u"Motivo da desoneração do ICMS"sv);
        }
    };
    // The operation base share and the UF owed, required in ICMSPart.
    auto sharing = [&] {
        p(u"N25", u"pBCOp", i.pBCOp);
        campo(tcStr, u"N24"sv, u"UFST"sv, 2, 2, 1, i.UFST,
              u"UF para qual é devido o ICMS ST"sv);
    };
    // Written when any of the three retained FCP values is positive.
    auto fcpstRet = [&](int oc) {
        if (pos(i.vBCFCPSTRet) || pos(i.pFCPSTRet) || pos(i.vFCPSTRet)) {
            m(u"N27a", u"vBCFCPSTRet", i.vBCFCPSTRet, oc);
            p(u"N27b", u"pFCPSTRet", i.pFCPSTRet, oc);
            m(u"N27d", u"vFCPSTRet", i.vFCPSTRet, oc);
        }
    };
    auto efetivo = [&] {
        if (pos(i.pRedBCEfet) || pos(i.vBCEfet) || pos(i.pICMSEfet) || pos(i.vICMSEfet)) {
            p(u"N34", u"pRedBCEfet", i.pRedBCEfet);
            m(u"N35", u"vBCEfet", i.vBCEfet);
            p(u"N36", u"pICMSEfet", i.pICMSEfet);
            m(u"N37", u"vICMSEfet", i.vICMSEfet);
        }
    };
    auto retained = [&](bool todosLayouts) {
        if (!todosLayouts && !ver(2.0))
            return;
        if (nfe.Ide.indFinal != cfConsumidorFinal && nfe.Ide.modelo == 55) {
            m(u"N26", u"vBCSTRet", i.vBCSTRet);
            if (ver(4.0)) {
                p(u"N26a", u"pST", i.pST);
                // The substitute's value is optional unless forcado asks for it.
                m(u"N26b", u"vICMSSubstituto", i.vICMSSubstituto, forcado ? 1 : 0);
            }
            m(u"N27", u"vICMSSTRet", i.vICMSSTRet);
        }
        if (ver(4.0)) {
            fcpstRet(1);
            efetivo();
        }
    };
    // The ICMSST content of CST Rep41 and Rep60: retained ST, the destination ST, and the
    // effective fields.
    auto onward = [&] {
        m(u"N26", u"vBCSTRet", i.vBCSTRet);
        if (ver(4.0)) {
            p(u"N26a", u"pST", i.pST, forcado ? 1 : 0);
            m(u"N26b", u"vICMSSubstituto", i.vICMSSubstituto, forcado ? 1 : 0);
        }
        m(u"N27", u"vICMSSTRet", i.vICMSSTRet);
        fcpstRet(0);
        m(u"N31", u"vBCSTDest", i.vBCSTDest);
        m(u"N32", u"vICMSSTDest", i.vICMSSTDest);
        efetivo();
    };
    // The own tax with its base reduction (ICMS20, ICMS70).
    auto ownReduced = [&] {
        modBC();
        p(u"N14", u"pRedBC", i.pRedBC);
        m(u"N15", u"vBC", i.vBC);
        p(u"N16", u"pICMS", i.pICMS);
        m(u"N17", u"vICMS", i.vICMS);
    };
    // The optional own-tax block of ICMS90 and ICMSSN900, written only when it holds a base or a
    // value; answers whether it was written.
    auto ownIfFilled = [&] {
        if (!pos(i.vBC) && !pos(i.vICMS))
            return false;
        modBC();
        m(u"N15", u"vBC", i.vBC);
        p(u"N14", u"pRedBC", i.pRedBC, 0);
        p(u"N16", u"pICMS", i.pICMS);
        m(u"N17", u"vICMS", i.vICMS);
        return true;
    };
    // The Simples Nacional credit (ICMSSN101, ICMSSN201, ICMSSN900).
    auto credit = [&] {
        p(u"N29", u"pCredSN", i.pCredSN);
        m(u"N30", u"vCredICMSSN", i.vCredICMSSN);
    };
    auto orig = [&] {
        campo(tcStr, u"N11"sv, u"orig"sv, 1, 1, 1, OrigToStr(i.orig),
              u"Origem da mercadoria"sv);
    };

    Junta grupoInterno, idInterno; // the inner group's tag and identifier, put together on the stack
    grupo(u"ICMS"sv, u"N01"sv);
    if (simples) {
        // The two views point into separate Junta buffers, so both stay valid for this call.
        grupo(grupoInterno.junta(u"ICMSSN", sufixo), idInterno.junta(u"N", CSOSNToIdGrupo(i.CSOSN)));
        orig();
        campo(tcStr, u"N12a"sv, u"CSOSN"sv, 3, 3, 1, CSOSNToStr(i.CSOSN),
              u"Código de Situação da Operação – SIMPLES NACIONAL"sv);
        switch (i.CSOSN) {
        case csosn101:
            credit();
            break;
        case csosn201:
            st();
            // In CSOSN 201 the FCP ST fields are optional; in 202 and 203 they are required.
            fcpst(0);
            credit();
            break;
        case csosn202:
        case csosn203:
            st();
            fcpst(1);
            break;
        case csosn500:
            // CSOSN 500 writes its retained fields in every layout.
            retained(true);
            break;
        case csosn900:
            ownIfFilled();
            // The ST block of CSOSN 900 is written only with vBCST or vICMSST; FCP ST values
            // without it are reported.
            if (pos(i.vBCST) || pos(i.vICMSST)) {
                st();
                fcpst(1);
            } else {
                fcpForaDoGrupo(i.vBCFCPST, i.pFCPST, i.vFCPST, u"N23d", u"vFCPST");
            }
            // The credit fields are written only with a positive credit rate.
            if (pos(i.pCredSN))
                credit();
            break;
        default: // 102, 103, 300, 400: origin and code only
            break;
        }
        // The closing tag is built again from the same suffix, so it matches the opening tag.
        fecha(grupoInterno.junta(u"ICMSSN", sufixo));
        fecha(u"ICMS"sv);
        return;
    }

    grupo(grupoInterno.junta(u"ICMS", sufixo), idInterno.junta(u"N", CSTICMSToIdGrupo(i.CST)));
    orig();
    campo(tcStr, u"N12"sv, u"CST"sv, 2, 2, 1, CSTICMSToStr(i.CST),
          u"Tributação do ICMS"sv);
    switch (i.CST) {
    case cst00:
        own();
        // ICMS00 takes only the FCP rate and value, without a base, from 4.00 and when one of them
        // is positive.
        if (ver(4.0) && (pos(i.pFCP) || pos(i.vFCP))) {
            p(u"N17b", u"pFCP", i.pFCP);
            m(u"N17c", u"vFCP", i.vFCP);
        }
        break;
    case cst10:
        // ICMS10 of the schema has no pRedBC, pBCOp or UFST: the sharing fields belong to ICMSPart
        // (cstPart10) and are left out here.
        own();
        fcp(1);
        st();
        fcpst(1);
        break;
    case cstPart10:
        // ICMSPart of the schema has no own-FCP fields.
        modBC();
        m(u"N15", u"vBC", i.vBC);
        // Written with two decimals and a limit of 5, optional, rather than through campoPerc.
        campoDec(tcDe2, u"N14"sv, u"pRedBC"sv, 1, 5, 0, i.pRedBC);
        p(u"N16", u"pICMS", i.pICMS);
        m(u"N17", u"vICMS", i.vICMS);
        st();
        fcpst(1);
        sharing();
        break;
    case cst20:
        ownReduced();
        fcp(1);
        relief(3.10);
        break;
    case cst30:
        st();
        fcpst(1);
        relief(3.10);
        break;
    case cst40:
    case cst41:
    case cst50:
        // Before 3.10 an optional vICMS, and the motive when it is positive; from 3.10 the relief
        // pair.
        if (!ver(3.10)) {
            m(u"N17", u"vICMS", i.vICMS, 0);
            if (pos(i.vICMS))
                campo(tcStr, u"N28"sv, u"motDesICMS"sv, 1, 1, 0,
                      MotDesICMSToStr(i.motDesICMS), u"Motivo da desoneração do ICMS"sv);
        } else {
            relief(3.10);
        }
        break;
    case cst51:
        // modBC is left out when no modality is set.
        if (i.modBC != dbiNenhum)
            modBC();
        p(u"N14", u"pRedBC", i.pRedBC);
        m(u"N15", u"vBC", i.vBC);
        p(u"N16", u"pICMS", i.pICMS);
        m(u"N16a", u"vICMSOp", i.vICMSOp);
        p(u"N16b", u"pDif", i.pDif);
        m(u"N16c", u"vICMSDif", i.vICMSDif);
        m(u"N17", u"vICMS", i.vICMS);
        fcp(1);
        break;
    case cst60:
        // From 2.00 the retained fields; before that the older vBCST and vICMSST.
        if (ver(2.0)) {
            retained(false);
        } else {
            m(u"N21", u"vBCST", i.vBCST);
            m(u"N23", u"vICMSST", i.vICMSST);
        }
        break;
    case cst70:
        ownReduced();
        fcp(1);
        st();
        fcpst(1);
        // CST 70 writes its relief from 3.00, while CST 20 writes it from 3.10.
        relief(3.0);
        break;
    case cst90:
    case cstPart90: {
        // The FCP fields of ICMS90 belong inside its own-tax block and its ST block: without the
        // block they are refused by the schema, so they are left out with an alert.
        const bool proprio = ownIfFilled();
        if (i.CST == cst90) { // ICMSPart of the schema has no own-FCP fields
            if (proprio)
                fcp(0);
            else
                fcpForaDoGrupo(i.vBCFCP, i.pFCP, i.vFCP, u"N17c", u"vFCP");
        }
        if (pos(i.vBCST) || pos(i.vICMSST)) {
            modBCST();
            // pMVAST is written with two decimals, optional, here rather than through campoPerc.
            campoDec(tcDe2, u"N19"sv, u"pMVAST"sv, 1, 5, 0, i.pMVAST);
            p(u"N20", u"pRedBCST", i.pRedBCST, 0);
            m(u"N21", u"vBCST", i.vBCST);
            p(u"N22", u"pICMSST", i.pICMSST);
            m(u"N23", u"vICMSST", i.vICMSST);
            fcpst(0);
        } else {
            fcpForaDoGrupo(i.vBCFCPST, i.pFCPST, i.vFCPST, u"N23d", u"vFCPST");
        }
        if (i.CST == cst90)
            relief(3.10); // ICMS90 of the schema has no pBCOp/UFST: they belong to ICMSPart
        else
            sharing();
        break;
    }
    case cstRep41:
    case cstRep60:
        onward();
        break;
    default: // 80, 81: origin and code only
        break;
    }
    fecha(grupoInterno.junta(u"ICMS", sufixo));
    fecha(u"ICMS"sv);
}

void TNFeW::GerarIPI(TIPI &ipi)
{
    // IPI is written only for model 55.
    if (m_nfe->Ide.modelo != 55)
        return;
    // Any CST other than 00, 49, 50 and 99 is non-taxed, which needs GerarTagIPIparaNaoTributado
    // to be written.
    const bool naoTributado = ipi.CST != ipi00 && ipi.CST != ipi49 && ipi.CST != ipi50 && ipi.CST != ipi99;
    if (naoTributado && !Opcoes.GerarTagIPIparaNaoTributado)
        return;
    // A CST 00 with no enquadramento code and every amount zero writes no IPI.
    if (ipi.cEnq.isEmpty() && ipi.CST == ipi00 && ipi.vBC.isZero() && ipi.qUnid.isZero() && ipi.vUnid.isZero()
        && ipi.pIPI.isZero() && ipi.vIPI.isZero())
        return;
    grupo(u"IPI"sv, u"O01"sv);
    if (!ver(4.0))
        campo(tcStr, u"O02"sv, u"clEnq"sv, 1, 5, 0, ipi.clEnq,
              u"Classe de enquadramento do IPI"sv);
    campo(tcStr, u"O03"sv, u"CNPJProd"sv, 14, 14, 0, ipi.CNPJProd,
          u"CNPJ do produtor da mercadoria"sv);
    campo(tcStr, u"O04"sv, u"cSelo"sv, 1, 60, 0, ipi.cSelo,
          u"Código do selo de controle IPI"sv);
    campo(tcInt, u"O05"sv, u"qSelo"sv, 1, 12, 0, ipi.qSelo,
          u"Quantidade de selo de controle"sv);
    // An empty cEnq is set to "999" in the note itself, so the caller's data changes.
    if (ipi.cEnq.isEmpty())
        ipi.cEnq = QStringLiteral("999");
    campo(tcStr, u"O06"sv, u"cEnq"sv, 3, 3, 1, ipi.cEnq,
          u"Código de Enquadramento Legal do IPI"sv);
    const QString cst = CSTIPIToStr(ipi.CST);
    if (naoTributado) {
        grupo(u"IPINT"sv, u"O08"sv);
        campo(tcStr, u"O09"sv, u"CST"sv, 2, 2, 1, cst, u"Código da situação tributária do IPI"sv);
        fecha(u"IPINT"sv);
    } else {
        const Decimal4 porValor = ipi.pIPI + ipi.vBC;
        const Decimal4 porUnidade = ipi.vUnid + ipi.qUnid;
        // Both forms filled raise an alert, and then only the unit form is written.
        if (pos(porValor) && pos(porUnidade))
            alerta(QStringLiteral("O07"), QStringLiteral("IPITrib"), QString(),
                   QStringLiteral("As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>"));
        grupo(u"IPITrib"sv, u"O07"sv);
        campo(tcStr, u"O09"sv, u"CST"sv, 2, 2, 1, cst, u"Código da situação tributária do IPI"sv);
        // The rate form is used unless the unit form has a positive sum: vBC 100 and pIPI 10 with
        // no units write vBC and pIPI.
        if (!pos(porUnidade)) {
            campoDec(tcDe2, u"O10"sv, u"vBC"sv, 1, 15, 1, ipi.vBC,
                     u"Valor da BC do IPI"sv);
            campoPerc(u"O13"sv, u"pIPI"sv, 1, ipi.pIPI, u"Alíquota do IPI"sv);
        } else {
            campoDec(tcDe4, u"O11"sv, u"qUnid"sv, 1, 16, 1, ipi.qUnid,
                     u"Quantidade total na unidade padrão"sv);
            campoDec(tcDe4, u"O12"sv, u"vUnid"sv, 1, 15, 1, ipi.vUnid,
                     u"Valor por Unidade Tributável"sv);
        }
        campoDec(tcDe2, u"O14"sv, u"vIPI"sv, 1, 15, 1, ipi.vIPI,
                 u"Valor do IPI"sv);
        fecha(u"IPITrib"sv);
    }
    fecha(u"IPI"sv);
}

void TNFeW::GerarII(const TDetCollectionItem &det)
{
    const TII &ii = det.Imposto.II;
    // II is written when any amount is positive, or when the digits of the CFOP begin with 3, even
    // with every amount zero.
    if (!pos(ii.vBc) && !pos(ii.vDespAdu) && !pos(ii.vII) && !pos(ii.vIOF)
        && !SoDigitos(det.Prod.CFOP).startsWith(u'3'))
        return;
    grupo(u"II"sv, u"P01"sv);
    campoDec(tcDe2, u"P02"sv, u"vBC"sv, 1, 15, 1, ii.vBc, u"Valor BC do II"sv);
    campoDec(tcDe2, u"P03"sv, u"vDespAdu"sv, 1, 15, 1, ii.vDespAdu,
             u"Valor das despesas aduaneiras"sv);
    campoDec(tcDe2, u"P04"sv, u"vII"sv, 1, 15, 1, ii.vII,
             u"Valor do Imposto de Importação"sv);
    campoDec(tcDe2, u"P05"sv, u"vIOF"sv, 1, 15, 1, ii.vIOF, u"Valor do IOF"sv);
    fecha(u"II"sv);
}

namespace {

// The inner-group family of a PIS/COFINS situation code.
enum class FamiliaPisCofins { Aliq, Qtde, NT, Outr };

FamiliaPisCofins familia(int codigo)
{
    // "01" and "02" give Aliq, "03" Qtde, "04" to "09" NT; everything else, 49, 99 and -1
    // included, gives Outr.
    if (codigo == 1 || codigo == 2)
        return FamiliaPisCofins::Aliq;
    if (codigo == 3)
        return FamiliaPisCofins::Qtde;
    if (codigo >= 4 && codigo <= 9)
        return FamiliaPisCofins::NT;
    return FamiliaPisCofins::Outr;
}

bool podeOmitir(int codigo)
{
    // Codes 1, 2, 3 and 50 to 98 may be left out when their amounts are all zero.
    return codigo == 1 || codigo == 2 || codigo == 3 || (codigo >= 50 && codigo <= 98);
}

} // namespace

// PIS and COFINS, and their substitution groups, follow the same rules; only the tags, the
// identifiers and the descriptions differ. Everything is spelt out here so that a build copies no
// text.
struct TNFeW::TagsPisCofins
{
    QStringView imposto;   // "PIS", "COFINS": the group
    // Ordered as FamiliaPisCofins, which indexes this array.
    QStringView internos[4]; // inner groups by family: ...Aliq, ...Qtde, ...NT, ...Outr
    QStringView idGrupo;   // Q01, S01
    QStringView idInternos[4];
    QStringView idCST;
    QStringView tagAliq;   // pPIS, pCOFINS
    QStringView tagValor;  // vPIS, vCOFINS
    // Identifiers of vBC, the rate, the value, qBCProd and vAliqProd.
    QStringView id[5];
    QStringView grupoST;   // PISST, COFINSST
    QStringView idGrupoST;
    QStringView idST[5]; // the same fields in the substitution group
    // Descriptions of the CST, vBC, the rate, the value, qBCProd and vAliqProd.
    QStringView descricao[6];
};

// Field identifiers for PIS: Q07 vBC, Q08 pPIS, Q09 vPIS, Q10 qBCProd, Q11 vAliqProd. The array
// follows the struct's order, not the numbers, so for COFINS S11 (the value) comes third.
const TNFeW::TagsPisCofins TNFeW::TagsPIS{
    u"PIS", {u"PISAliq", u"PISQtde", u"PISNT", u"PISOutr"}, u"Q01", {u"Q02", u"Q03", u"Q04", u"Q05"}, u"Q06",
    u"pPIS", u"vPIS", {u"Q07", u"Q08", u"Q09", u"Q10", u"Q11"},
    u"PISST", u"R01", {u"R02", u"R03", u"R06", u"R04", u"R05"},
    {u"Código de Situação Tributária do PIS", u"Valor da Base de Cálculo do PIS",
     u"Alíquota do PIS (em percentual)", u"Valor do PIS", u"Quantidade Vendida",
     u"Alíquota do PIS (em reais)"}};

const TNFeW::TagsPisCofins TNFeW::TagsCOFINS{
    u"COFINS", {u"COFINSAliq", u"COFINSQtde", u"COFINSNT", u"COFINSOutr"}, u"S01",
    {u"S02", u"S03", u"S04", u"S05"}, u"S06", u"pCOFINS", u"vCOFINS",
    {u"S07", u"S08", u"S11", u"S09", u"S10"},
    u"COFINSST", u"T01", {u"T02", u"T03", u"T06", u"T04", u"T05"},
    {u"Código de Situação Tributária do COFINS", u"Valor da Base de Cálculo do COFINS",
     u"Alíquota do COFINS (em percentual)", u"Valor do COFINS", u"Quantidade Vendida",
     u"Alíquota do COFINS (em reais)"}};

namespace {

QString alertaConjunto(QStringView tagAliq)
{
    // Names the group's own rate tag, pPIS or pCOFINS.
    return QStringLiteral("As TAG <vBC> e <%1> não podem ser informadas em conjunto com as TAG <qBCProd> e "
                          "<vAliqProd>")
        .arg(tagAliq);
}

} // namespace

// The rate form (vBC, rate) or the quantity form (qBCProd, vAliqProd) of a PIS/COFINS group, then
// the value; `id` holds the identifiers of the group or of its substitution group.
void TNFeW::GerarPisCofinsCampos(const TagsPisCofins &t, const QStringView (&id)[5], bool porQtde,
                                 const ValoresPisCofins &v)
{
    if (porQtde) {
        // Quantity form: quantity and amount per unit, both four decimals and required.
        campoDec(tcDe4, id[3], u"qBCProd", 1, 16, 1, v.qBCProd, t.descricao[4]);
        campoDec(tcDe4, id[4], u"vAliqProd", 1, 15, 1, v.vAliqProd, t.descricao[5]);
    } else {
        campoDec(tcDe2, id[0], u"vBC", 1, 15, 1, v.vBC, t.descricao[1]);
        campoPerc(id[1], t.tagAliq, 1, v.aliq, t.descricao[2]);
    }
    // The value comes last in both forms.
    campoDec(tcDe2, id[2], t.tagValor, 1, 15, 1, v.valor, t.descricao[3]);
}

void TNFeW::GerarPisCofins(const TagsPisCofins &t, int codigo, const QString &cst, const ValoresPisCofins &v)
{
    const bool zerado = v.vBC.isZero() && v.aliq.isZero() && v.valor.isZero() && v.qBCProd.isZero()
                        && v.vAliqProd.isZero();
    // A note other than model 55 leaves out a group whose amounts are all zero when its code may
    // be left out; model 55 always writes it.
    if (m_nfe->Ide.modelo != 55 && zerado && podeOmitir(codigo))
        return;
    const FamiliaPisCofins f = familia(codigo);
    const int interno = int(f);
    grupo(t.imposto, t.idGrupo);
    bool porQtde = f == FamiliaPisCofins::Qtde;
    if (f == FamiliaPisCofins::Outr) {
        // In the Outr family the form follows the amounts: a positive qBCProd + vAliqProd selects
        // the quantity form, and with the rate form also filled an alert is raised.
        porQtde = pos(v.vAliqProd + v.qBCProd);
        if (pos(v.aliq + v.vBC) && porQtde)
            alerta(t.idInternos[interno], t.internos[interno], QStringView(), alertaConjunto(t.tagAliq));
    }
    grupo(t.internos[interno], t.idInternos[interno]);
    campo(tcStr, t.idCST, u"CST", 2, 2, 1, cst, t.descricao[0]);
    // The NT family writes the CST alone.
    if (f != FamiliaPisCofins::NT)
        GerarPisCofinsCampos(t, t.id, porQtde, v);
    fecha(t.internos[interno]);
    fecha(t.imposto);
}

void TNFeW::GerarPisCofinsST(const TagsPisCofins &t, const ValoresPisCofins &v)
{
    // The substitution group is left out when nothing is positive.
    if (!pos(v.vBC) && !pos(v.aliq) && !pos(v.qBCProd) && !pos(v.vAliqProd) && !pos(v.valor))
        return;
    const bool porValor = pos(v.aliq + v.vBC);
    const bool porQtde = pos(v.vAliqProd + v.qBCProd);
    if (porValor && porQtde)
        alerta(t.idGrupoST, t.grupoST, QStringView(), alertaConjunto(t.tagAliq));
    if (!porValor && !porQtde)
        return; // only the value filled: no group
    // The schema admits one substitution group: with both forms filled, the rate form is written
    // (after the alert above) and the quantity form is not.
    grupo(t.grupoST, t.idGrupoST);
    // The quantity form is used only when no rate-form amount is positive.
    GerarPisCofinsCampos(t, t.idST, !porValor, v);
    fecha(t.grupoST);
}

void TNFeW::GerarPIS(const TPIS &pis)
{
    const QString cst = CSTPISToStr(pis.CST);
    // The values are passed in the order vBC, rate, value, qBCProd, vAliqProd, as ValoresPisCofins
    // holds them.
    GerarPisCofins(TagsPIS, codigoNumerico(cst), cst, {pis.vBC, pis.pPIS, pis.vPIS, pis.qBCProd, pis.vAliqProd});
}

void TNFeW::GerarPISST(const TPISST &st)
{
    GerarPisCofinsST(TagsPIS, {st.vBc, st.pPis, st.vPIS, st.qBCProd, st.vAliqProd});
}

void TNFeW::GerarCOFINS(const TCOFINS &cofins)
{
    const QString cst = CSTCOFINSToStr(cofins.CST);
    GerarPisCofins(TagsCOFINS, codigoNumerico(cst), cst,
                   {cofins.vBC, cofins.pCOFINS, cofins.vCOFINS, cofins.qBCProd, cofins.vAliqProd});
}

void TNFeW::GerarCOFINSST(const TCOFINSST &st)
{
    GerarPisCofinsST(TagsCOFINS, {st.vBC, st.pCOFINS, st.vCOFINS, st.qBCProd, st.vAliqProd});
}

void TNFeW::GerarISSQN(const TISSQN &iss)
{
    // ISSQN is left out when its amounts are zero, cMunFG is below 1 and no service item is given.
    if (!pos(iss.vBC) && !pos(iss.vAliq) && !pos(iss.vISSQN) && iss.cMunFG < 1 && iss.cListServ.isEmpty())
        return;
    grupo(u"ISSQN"sv, u"U01"sv);
    campoDec(tcDe2, u"U02"sv, u"vBC"sv, 1, 15, 1, iss.vBC,
             u"Valor da Base de Cálculo do ISSQN"sv);
    campoPerc(u"U03"sv, u"vAliq"sv, 1, iss.vAliq, u"Alíquota do ISSQN"sv);
    campoDec(tcDe2, u"U04"sv, u"vISSQN"sv, 1, 15, 1, iss.vISSQN,
             u"Valor do ISSQN"sv);
    campo(tcInt, u"U05"sv, u"cMunFG"sv, 7, 7, 1, iss.cMunFG,
          u"Código do município de ocorrência do fato gerador do ISSQN"sv);
    if (!ValidarCodigoMunicipio(iss.cMunFG))
        alerta(QStringLiteral("U05"), QStringLiteral("cMunFG"),
               QStringLiteral("Código do município de ocorrência do fato gerador do ISSQN"), kConteudoInvalido);
    // From 3.10 the service item has 5 characters ("01.07"); before that, 3 to 4.
    if (ver(3.10))
        campo(tcStr, u"U06"sv, u"cListServ"sv, 5, 5, 1, iss.cListServ,
              u"Item da Lista de Serviços"sv);
    else
        campo(tcStr, u"U06"sv, u"cListServ"sv, 3, 4, 1, iss.cListServ,
              u"Item da Lista de Serviços"sv);
    if (Opcoes.ValidarListaServicos && !iss.cListServ.isEmpty()) {
        // From 3.10 the separator is dropped: "01.07" becomes "0107", and toInt gives 107.
        const QString item = ver(3.10) ? iss.cListServ.mid(0, 2) + iss.cListServ.mid(3, 2) : iss.cListServ;
        if (!ValidarItemListaServico(item.toInt()))
            alerta(QStringLiteral("U06"), QStringLiteral("cListServ"), QStringLiteral("Item da Lista de Serviços"),
                   kConteudoInvalido);
    }
    // cSitTrib exists from 2.00 up to, not including, 3.10.
    if (ver(2.0) && !ver(3.10))
        campo(tcStr, u"U07"sv, u"cSitTrib"sv, 1, 1, 1, CSitTribToStr(iss.cSitTrib),
              u"Código de Tributação do ISSQN"sv);
    if (ver(3.10)) {
        campoDec(tcDe2, u"U07"sv, u"vDeducao"sv, 1, 15, 0, iss.vDeducao);
        campoDec(tcDe2, u"U08"sv, u"vOutro"sv, 1, 15, 0, iss.vOutro);
        campoDec(tcDe2, u"U09"sv, u"vDescIncond"sv, 1, 15, 0, iss.vDescIncond);
        campoDec(tcDe2, u"U10"sv, u"vDescCond"sv, 1, 15, 0, iss.vDescCond);
        campoDec(tcDe2, u"U11"sv, u"vISSRet"sv, 1, 15, 0, iss.vISSRet);
        campo(tcStr, u"U12"sv, u"indISS"sv, 1, 1, 1, IndISSToStr(iss.indISS),
              u"Indicador da exigibilidade do ISS"sv);
        campo(tcStr, u"U13"sv, u"cServico"sv, 1, 20, 0, iss.cServico);
        campo(tcInt, u"U14"sv, u"cMun"sv, 1, 7, 0, iss.cMun);
        campo(tcInt, u"U15"sv, u"cPais"sv, 1, 4, 0, iss.cPais);
        campo(tcStr, u"U16"sv, u"nProcesso"sv, 1, 30, 0, iss.nProcesso);
        campo(tcStr, u"U17"sv, u"indIncentivo"sv, 1, 1, 1,
              IndIncentivoToStr(iss.indIncentivo), u"Indicador de incentivo Fiscal"sv);
    }
    fecha(u"ISSQN"sv);
}

void TNFeW::GerarICMSUFDest(const TICMSUFDest &u)
{
    grupo(u"ICMSUFDest"sv, u"NA01"sv);
    campoDec(tcDe2, u"NA03"sv, u"vBCUFDest"sv, 1, 15, 1, u.vBCUFDest);
    // vBCFCPUFDest exists only from 4.00.
    if (ver(4.0))
        campoDec(tcDe2, u"NA04"sv, u"vBCFCPUFDest"sv, 1, 15, 1, u.vBCFCPUFDest);
    campoPerc(u"NA05"sv, u"pFCPUFDest"sv, 1, u.pFCPUFDest);
    campoPerc(u"NA07"sv, u"pICMSUFDest"sv, 1, u.pICMSUFDest);
    // pICMSInter always has two decimals, whatever the layout.
    campoDec(tcDe2, u"NA09"sv, u"pICMSInter"sv, 1, 5, 1, u.pICMSInter);
    campoPerc(u"NA11"sv, u"pICMSInterPart"sv, 1, u.pICMSInterPart);
    campoDec(tcDe2, u"NA13"sv, u"vFCPUFDest"sv, 1, 15, 1, u.vFCPUFDest);
    campoDec(tcDe2, u"NA15"sv, u"vICMSUFDest"sv, 1, 15, 1, u.vICMSUFDest);
    campoDec(tcDe2, u"NA17"sv, u"vICMSUFRemet"sv, 1, 15, 1, u.vICMSUFRemet);
    fecha(u"ICMSUFDest"sv);
}

void TNFeW::GerarImpostoDevol(const TDetCollectionItem &det)
{
    grupo(u"impostoDevol"sv, u"U50"sv);
    campoDec(tcDe2, u"U51"sv, u"pDevol"sv, 1, 5, 1, det.pDevol,
             u"Percentual da mercadoria devolvida"sv);
    // The IPI inside impostoDevol is a group of its own, with identifier U60, and is not the
    // item's IPI.
    grupo(u"IPI"sv, u"U60"sv);
    campoDec(tcDe2, u"U61"sv, u"vIPIDevol"sv, 1, 15, 1, det.vIPIDevol,
             u"Valor do IPI devolvido"sv);
    fecha(u"IPI"sv);
    fecha(u"impostoDevol"sv);
}

// --- totals, transport, billing --------------------------------------------------------------

void TNFeW::GerarTotal()
{
    const TTotal &t = m_nfe->Total;
    const TICMSTot &i = t.ICMSTot;
    // A total with two decimals, required unless an occurrence of 0 is passed.
    auto m = [this](QStringView id, QStringView tag, const Decimal4 &v, int oc = 1) {
        campoDec(tcDe2, id, tag, 1, 15, oc, v);
    };
    grupo(u"total"sv, u"W01"sv);
    grupo(u"ICMSTot"sv, u"W02"sv);
    m(u"W03", u"vBC", i.vBC);
    m(u"W04", u"vICMS", i.vICMS);
    // The relief and interstate totals exist from 3.10, and the FCP totals from 4.00.
    if (ver(3.10)) {
        m(u"W04a", u"vICMSDeson", i.vICMSDeson);
        m(u"W04c", u"vFCPUFDest", i.vFCPUFDest, 0);
        m(u"W04e", u"vICMSUFDest", i.vICMSUFDest, 0);
        m(u"W04g", u"vICMSUFRemet", i.vICMSUFRemet, 0);
    }
    if (ver(4.0))
        m(u"W04h", u"vFCP", i.vFCP);
    m(u"W05", u"vBCST", i.vBCST);
    m(u"W06", u"vST", i.vST);
    if (ver(4.0)) {
        m(u"W06a", u"vFCPST", i.vFCPST);
        m(u"W06b", u"vFCPSTRet", i.vFCPSTRet);
    }
    m(u"W07", u"vProd", i.vProd);
    m(u"W08", u"vFrete", i.vFrete);
    m(u"W09", u"vSeg", i.vSeg);
    m(u"W10", u"vDesc", i.vDesc);
    m(u"W11", u"vII", i.vII);
    m(u"W12", u"vIPI", i.vIPI);
    if (ver(4.0))
        m(u"W12a", u"vIPIDevol", i.vIPIDevol);
    m(u"W13", u"vPIS", i.vPIS);
    m(u"W14", u"vCOFINS", i.vCOFINS);
    m(u"W15", u"vOutro", i.vOutro);
    m(u"W16", u"vNF", i.vNF);
    m(u"W16a", u"vTotTrib", i.vTotTrib, 0);
    fecha(u"ICMSTot"sv);

    const TISSQNtot &s = t.ISSQNtot;
    // ISSQNtot is written when any of its first five amounts is positive.
    if (pos(s.vServ) || pos(s.vBC) || pos(s.vISS) || pos(s.vPIS) || pos(s.vCOFINS)) {
        grupo(u"ISSQNtot"sv, u"W17"sv);
        m(u"W18", u"vServ", s.vServ, 0);
        m(u"W19", u"vBC", s.vBC, 0);
        m(u"W20", u"vISS", s.vISS, 0);
        m(u"W21", u"vPIS", s.vPIS, 0);
        m(u"W22", u"vCOFINS", s.vCOFINS, 0);
        if (ver(3.10)) {
            campo(tcDat, u"W22a"sv, u"dCompet"sv, 10, 10, 1, s.dCompet,
                  u"Data da prestação do serviço"sv);
            m(u"W22b", u"vDeducao", s.vDeducao, 0);
            m(u"W22c", u"vOutro", s.vOutro, 0);
            m(u"W22d", u"vDescIncond", s.vDescIncond, 0);
            m(u"W22e", u"vDescCond", s.vDescCond, 0);
            m(u"W22f", u"vISSRet", s.vISSRet, 0);
            // cRegTrib is written unless no special regime is set.
            if (s.cRegTrib != RTISSNenhum)
                campo(tcStr, u"W22g"sv, u"cRegTrib"sv, 1, 1, 0, CRegTribToStr(s.cRegTrib),
                      u"Código do regime especial de tributação"sv);
        }
        fecha(u"ISSQNtot"sv);
    }

    const TretTrib &r = t.retTrib;
    // retTrib is written when any retention is positive; its fields are all optional.
    if (pos(r.vRetPIS) || pos(r.vRetCOFINS) || pos(r.vRetCSLL) || pos(r.vBCIRRF) || pos(r.vIRRF)
        || pos(r.vBCRetPrev) || pos(r.vRetPrev)) {
        grupo(u"retTrib"sv, u"W23"sv);
        m(u"W24", u"vRetPIS", r.vRetPIS, 0);
        m(u"W25", u"vRetCOFINS", r.vRetCOFINS, 0);
        m(u"W26", u"vRetCSLL", r.vRetCSLL, 0);
        m(u"W27", u"vBCIRRF", r.vBCIRRF, 0);
        m(u"W28", u"vIRRF", r.vIRRF, 0);
        m(u"W29", u"vBCRetPrev", r.vBCRetPrev, 0);
        m(u"W30", u"vRetPrev", r.vRetPrev, 0);
        fecha(u"retTrib"sv);
    }
    fecha(u"total"sv);
}

void TNFeW::GerarTransp()
{
    const TTransp &t = m_nfe->Transp;
    grupo(u"transp"sv, u"X01"sv);
    campo(tcStr, u"X02"sv, u"modFrete"sv, 1, 1, 1, ModFreteToStr(t.modFrete),
          u"Modalidade do frete"sv);
    const TTransporta &tr = t.Transporta;
    // transporta is written when any of its texts is filled; blanks count as empty.
    if (!tr.CNPJCPF.trimmed().isEmpty() || !tr.xNome.trimmed().isEmpty() || !tr.IE.trimmed().isEmpty()
        || !tr.xEnder.trimmed().isEmpty() || !tr.xMun.trimmed().isEmpty() || !tr.UF.trimmed().isEmpty()) {
        grupo(u"transporta"sv, u"X03"sv);
        if (!tr.CNPJCPF.trimmed().isEmpty())
            campoCNPJCPF(QStringLiteral("X04"), QStringLiteral("X05"), tr.CNPJCPF, true, true);
        campo(tcStr, u"X06"sv, u"xNome"sv, 1, 60, 0, tr.xNome,
              u"Razão Social ou nome"sv);
        // "ISENTO" is written as is, any other IE as its digits.
        campo(tcStr, u"X07"sv, u"IE"sv, 2, 14, 0, inscricao(tr.IE),
              u"Inscrição Estadual do Transportador"sv);
        if (Opcoes.ValidarInscricoes && !tr.IE.trimmed().isEmpty() && tr.IE.trimmed() != kIsento
            && !ValidarIE(tr.IE, tr.UF))
            alerta(QStringLiteral("X07"), QStringLiteral("IE"), QStringLiteral("Inscrição Estadual do Transportador"),
                   kConteudoInvalido);
        campo(tcStr, u"X08"sv, u"xEnder"sv, 1, 60, 0, tr.xEnder,
              u"Endereço Completo"sv);
        campo(tcStr, u"X09"sv, u"xMun"sv, 1, 60, 0, tr.xMun,
              u"Nome do município"sv);
        if (!tr.UF.trimmed().isEmpty()) {
            campo(tcStr, u"X10"sv, u"UF"sv, 1, 2, 0, tr.UF, u"Sigla da UF"sv);
            if (!ValidarUF(tr.UF))
                alerta(QStringLiteral("X10"), QStringLiteral("UF"), QStringLiteral("Sigla da UF"), kConteudoInvalido);
        }
        fecha(u"transporta"sv);
    }
    const TretTransp &rt = t.retTransp;
    // retTransp is written when any amount is positive, a CFOP is given or cMunFG is above zero;
    // then all its fields are required.
    if (pos(rt.vServ) || pos(rt.vBCRet) || pos(rt.pICMSRet) || pos(rt.vICMSRet) || !rt.CFOP.trimmed().isEmpty()
        || rt.cMunFG > 0) {
        grupo(u"retTransp"sv, u"X11"sv);
        campoDec(tcDe2, u"X12"sv, u"vServ"sv, 1, 15, 1, rt.vServ,
                 u"Valor do Serviço"sv);
        campoDec(tcDe2, u"X13"sv, u"vBCRet"sv, 1, 15, 1, rt.vBCRet,
                 u"BC da Retenção do ICMS"sv);
        campoDec(tcDe2, u"X14"sv, u"pICMSRet"sv, 1, 5, 1, rt.pICMSRet,
                 u"Alíquota da Retenção"sv);
        campoDec(tcDe2, u"X15"sv, u"vICMSRet"sv, 1, 15, 1, rt.vICMSRet,
                 u"Valor do ICMS Retido"sv);
        campo(tcEsp, u"X16"sv, u"CFOP"sv, 4, 4, 1, SoDigitos(rt.CFOP), u"CFOP"sv);
        // The city code is written as the text of the number.
        campo(tcStr, u"X17"sv, u"cMunFG"sv, 7, 7, 1, QString::number(rt.cMunFG),
              u"Código do município de ocorrência do fato gerador"sv);
        if (!ValidarCodigoMunicipio(rt.cMunFG))
            alerta(QStringLiteral("X17"), QStringLiteral("cMunFG"),
                   QStringLiteral("Código do município de ocorrência do fato gerador"), kConteudoInvalido);
        fecha(u"retTransp"sv);
    }
    // veicTransp and each reboque share these fields, each with its own identifiers.
    auto veiculo = [this](const TVeiculo &v, QStringView grupoTag, QStringView idGrupo, QStringView idPlaca,
                          QStringView idUF, QStringView idRNTC) {
        grupo(grupoTag, idGrupo);
        campo(tcStr, idPlaca, u"placa", 6, 7, 1, v.placa, u"Placa do Veículo");
        campo(tcStr, idUF, u"UF", 2, 2, 1, v.UF, u"Sigla da UF");
        if (!ValidarUF(v.UF))
            alerta(idUF, u"UF", u"Sigla da UF", kConteudoInvalido);
        campo(tcStr, idRNTC, u"RNTC", 1, 20, 0, v.RNTC, u"Registro Nacional de Transportador de Carga");
        fecha(grupoTag);
    };
    const TveicTransp &vt = t.veicTransp;
    if (!vt.placa.trimmed().isEmpty() || !vt.UF.trimmed().isEmpty() || !vt.RNTC.trimmed().isEmpty())
        veiculo(vt, u"veicTransp", u"X18", u"X19", u"X20", u"X21");
    // The count is checked before writing, and all reboques are still written.
    if (t.Reboque.Count() > 5)
        alertaOcorrencias(QStringLiteral("X22"), QStringLiteral("reboque"), QStringLiteral("Reboque"), 5);
    for (const TreboqueCollectionItem &r : t.Reboque)
        veiculo(r, u"reboque", u"X22", u"X23", u"X24", u"X25");
    campo(tcStr, u"X25a"sv, u"vagao"sv, 1, 20, 0, t.vagao, u"Identificação do vagão"sv);
    campo(tcStr, u"X25b"sv, u"balsa"sv, 1, 20, 0, t.balsa, u"Identificação da balsa"sv);
    for (const TVolCollectionItem &v : t.Vol) {
        grupo(u"vol"sv, u"X26"sv);
        campo(tcInt, u"X27"sv, u"qVol"sv, 1, 15, 1, v.qVol,
              u"Quantidade de volumes transportados"sv);
        campo(tcStr, u"X28"sv, u"esp"sv, 1, 60, 0, v.esp, u"Espécie"sv);
        campo(tcStr, u"X29"sv, u"marca"sv, 1, 60, 0, v.marca, u"Marca"sv);
        campo(tcStr, u"X30"sv, u"nVol"sv, 1, 60, 0, v.nVol, u"Numeração"sv);
        campoDec(tcDe3, u"X31"sv, u"pesoL"sv, 1, 15, 0, v.pesoL, u"Peso Líquido"sv);
        campoDec(tcDe3, u"X32"sv, u"pesoB"sv, 1, 15, 0, v.pesoB, u"Peso Bruto"sv);
        for (const TLacresCollectionItem &l : v.Lacres) {
            grupo(u"lacres"sv, u"X33"sv);
            campo(tcStr, u"X34"sv, u"nLacre"sv, 1, 60, 1, l.nLacre,
                  u"Número dos Lacres"sv);
            fecha(u"lacres"sv);
        }
        fecha(u"vol"sv);
    }
    fecha(u"transp"sv);
}

void TNFeW::GerarCobr()
{
    const TCobr &c = m_nfe->Cobr;
    const TFat &f = c.Fat;
    // A fat group is present when it has a number or a positive amount.
    const bool temFat = !f.nFat.trimmed().isEmpty() || pos(f.vOrig) || pos(f.vDesc) || pos(f.vLiq);
    if (!temFat && c.Dup.Count() == 0)
        return;
    grupo(u"cobr"sv, u"Y01"sv);
    if (temFat) {
        // With CamposFatObrigatorios and layout 4.00 the fat fields become required.
        const int oc = (Opcoes.CamposFatObrigatorios && ver(4.0)) ? 1 : 0;
        grupo(u"fat"sv, u"Y02"sv);
        campo(tcStr, u"Y03"sv, u"nFat"sv, 1, 60, oc, f.nFat, u"Número da Fatura"sv);
        campoDec(tcDe2, u"Y04"sv, u"vOrig"sv, 1, 15, oc, f.vOrig,
                 u"Valor Original da Fatura"sv);
        campoDec(tcDe2, u"Y05"sv, u"vDesc"sv, 1, 15, oc, f.vDesc,
                 u"Valor do desconto"sv);
        campoDec(tcDe2, u"Y06"sv, u"vLiq"sv, 1, 15, oc, f.vLiq,
                 u"Valor Líquido da Fatura"sv);
        fecha(u"fat"sv);
    }
    // From 4.00 the number and due date of each dup are required; its value always is.
    const int ocDup = ver(4.0) ? 1 : 0;
    for (const TDupCollectionItem &d : c.Dup) {
        grupo(u"dup"sv, u"Y07"sv);
        campo(tcStr, u"Y08"sv, u"nDup"sv, 1, 60, ocDup, d.nDup,
              u"Número da Duplicata"sv);
        campo(tcDat, u"Y09"sv, u"dVenc"sv, 10, 10, ocDup, d.dVenc,
              u"Data de vencimento"sv);
        campoDec(tcDe2, u"Y10"sv, u"vDup"sv, 1, 15, 1, d.vDup,
                 u"Valor da duplicata"sv);
        fecha(u"dup"sv);
    }
    if (c.Dup.Count() > 120)
        alertaOcorrencias(QStringLiteral("Y07"), QStringLiteral("dup"), QStringLiteral("Numero do item"), 120);
    fecha(u"cobr"sv);
}

// --- payment, additional information, closing groups -----------------------------------------

void TNFeW::GerarPag()
{
    const TpagCollection &pag = m_nfe->pag;
    const bool v4 = ver(4.0);
    // From 4.00 each payment is a detPag inside one pag; before that, each payment is a pag of its
    // own.
    auto detPag = [&](const TpagCollectionItem &p) {
        if (v4) {
            grupo(u"detPag"sv, u"YA01a"sv);
            campo(tcStr, u"YA01b"sv, u"indPag"sv, 1, 1, 0, IndPagToStr(p.indPag),
                  u"Indicador da Forma de Pagamento"sv);
        } else {
            grupo(u"pag"sv, u"YA01"sv);
        }
        campo(tcStr, u"YA02"sv, u"tPag"sv, 2, 2, 1, TPagToStr(p.tPag),
              u"Forma de Pagamento"sv);
        if (v4 && !p.xPag.trimmed().isEmpty())
            campo(tcStr, u"YA02a"sv, u"xPag"sv, 2, 60, 0, p.xPag.trimmed(),
                  u"Descrição do Meio de Pagamento"sv);
        campoDec(tcDe2, u"YA03"sv, u"vPag"sv, 1, 15, 1, p.vPag,
                 u"Valor do Pagamento"sv);
        // card is written only for credit or debit cards that have an acquirer CNPJ or a known
        // integration type; the acquirer fields follow only with the CNPJ.
        if ((p.tPag == fpCartaoCredito || p.tPag == fpCartaoDebito)
            && (!p.CNPJ.isEmpty() || p.tpIntegra != tiNaoInformado)) {
            grupo(u"card"sv, u"YA04"sv);
            campo(tcStr, u"YA04a"sv, u"tpIntegra"sv, 1, 1, 1, TpIntegraToStr(p.tpIntegra),
                  u"Tipo de Integração para pagamento"sv);
            if (!p.CNPJ.isEmpty()) {
                campo(tcStr, u"YA05"sv, u"CNPJ"sv, 14, 14, 0, p.CNPJ,
                      u"CNPJ da Credenciadora de cartão de crédito e/ou débito"sv);
                campo(tcStr, u"YA06"sv, u"tBand"sv, 2, 2, 0, TBandToStr(p.tBand),
                      u"Bandeira da operadora de cartão de crédito e/ou débito"sv);
                campo(tcStr, u"YA07"sv, u"cAut"sv, 1, 20, 0, p.cAut,
                      u"Número de autorização da operação cartão de crédito e/ou débito"sv);
            }
            fecha(u"card"sv);
        }
        fecha(v4 ? u"detPag"sv : u"pag"sv);
    };
    if (v4)
        grupo(u"pag"sv, u"YA01"sv);
    for (const TpagCollectionItem &p : pag)
        detPag(p);
    // Before 4.00 a note without payments writes no pag at all.
    if (v4 && pag.Count() == 0) {
        // The schema requires at least one detPag: a note without payments is written as
        // "sem pagamento" (tPag 90) of 0.00, and the operator is told, since a sale that was paid
        // must carry its payments.
        alerta(u"YA01a", u"detPag", u"Grupo Detalhamento do Pagamento",
               QStringLiteral("Nenhum pagamento informado: gerado tPag 90 (sem pagamento) de 0.00"));
        TpagCollectionItem semPagamento;
        semPagamento.tPag = fpSemPagamento;
        detPag(semPagamento);
    }
    if (v4) {
        m_gerador.IDNivel = QStringLiteral("YA01"); // the change belongs to pag, not to the last detPag
        campoDec(tcDe2, u"YA09"sv, u"vTroco"sv, 1, 15, 0, pag.vTroco,
                 u"Valor do troco"sv);
        fecha(u"pag"sv);
    }
    // All payments are written before the count is checked.
    if (pag.Count() > 100)
        alertaOcorrencias(QStringLiteral("YA01"), QStringLiteral("pag"), QString(), 100);
}

void TNFeW::GerarInfAdic()
{
    const TInfAdic &ia = m_nfe->InfAdic;
    // infAdic is left out when both texts are blank and there are no observations or process
    // references.
    if (ia.infAdFisco.trimmed().isEmpty() && ia.infCpl.trimmed().isEmpty() && ia.obsCont.isEmpty()
        && ia.obsFisco.isEmpty() && ia.procRef.isEmpty())
        return;
    grupo(u"infAdic"sv, u"Z01"sv);
    campo(tcStr, u"Z02"sv, u"infAdFisco"sv, 1, 2000, 0, ia.infAdFisco,
          u"Informações Adicionais de Interesse do Fisco"sv);
    campo(tcStr, u"Z03"sv, u"infCpl"sv, 1, 5000, 0, ia.infCpl,
          u"Informações Complementares de interesse do Contribuinte"sv);
    // The xCampo goes in the start tag as an escaped attribute, and it is written even when its
    // length or emptiness raised an alert.
    auto obs = [this](const QString &tag, const QString &id, const QString &idTexto, const QString &xCampo,
                      const QString &xTexto) {
        const QString descricao = QStringLiteral("Identificação do Campo");
        if (xCampo.trimmed().size() > 20)
            alerta(id, QStringLiteral("xCampo"), descricao, kTamanhoMaior);
        if (xCampo.trimmed().isEmpty())
            alerta(id, QStringLiteral("xCampo"), descricao, kNenhumValor);
        // xCampo "A&B" gives `obsCont xCampo="A&amp;B"`.
        grupo(tag + QStringLiteral(" xCampo=\"") + escaparAtributo(xCampo) + u'"', id);
        // The attribute reaches the TXT unescaped.
        if (m_txt.Ativo())
            m_txt.gtCampo(QStringLiteral("xCampo"), xCampo);
        campo(tcStr, idTexto, u"xTexto"sv, 1, 60, 1, xTexto, u"Conteúdo do Campo"sv);
        fecha(tag);
    };
    if (ia.obsCont.Count() > 10)
        alertaOcorrencias(QStringLiteral("Z04"), QStringLiteral("obsCont"),
                          QStringLiteral("Observações de interesse do contribuite"), 10);
    for (const TobsContCollectionItem &o : ia.obsCont)
        obs(QStringLiteral("obsCont"), QStringLiteral("Z04"), QStringLiteral("Z06"), o.xCampo, o.xTexto);
    if (ia.obsFisco.Count() > 10)
        alertaOcorrencias(QStringLiteral("Z07"), QStringLiteral("obsFisco"),
                          QStringLiteral("Observações de interesse do fisco"), 10);
    // The xCampo of obsFisco is trimmed; that of obsCont is not.
    for (const TobsFiscoCollectionItem &o : ia.obsFisco)
        obs(QStringLiteral("obsFisco"), QStringLiteral("Z07"), QStringLiteral("Z09"), o.xCampo.trimmed(), o.xTexto);
    for (const TprocRefCollectionItem &p : ia.procRef) {
        grupo(u"procRef"sv, u"Z10"sv);
        campo(tcStr, u"Z11"sv, u"nProc"sv, 1, 60, 1, p.nProc,
              u"Identificador do processo ou ato concessório"sv);
        campo(tcStr, u"Z12"sv, u"indProc"sv, 1, 1, 1, IndProcToStr(p.indProc),
              u"Indicador da origem do processo"sv);
        fecha(u"procRef"sv);
    }
    fecha(u"infAdic"sv);
}

void TNFeW::GerarExporta()
{
    const TExporta &e = m_nfe->exporta;
    // Before 3.10 the group has UFEmbarq and xLocEmbarq; from 3.10, UFSaidaPais, xLocExporta and
    // an optional xLocDespacho.
    if (!ver(3.10)) {
        // The group is left out only when both texts are blank once trimmed.
        if ((e.UFembarq.trimmed() + e.xLocEmbarq.trimmed()).isEmpty())
            return;
        grupo(u"exporta"sv, u"ZA01"sv);
        campo(tcStr, u"ZA02"sv, u"UFEmbarq"sv, 2, 2, 1, e.UFembarq,
              u"Sigla da UF de Embarque ou de transposição de fronteira"sv);
        if (!ValidarUF(e.UFembarq))
            alerta(QStringLiteral("ZA02"), QStringLiteral("UFEmbarq"), QString(), kConteudoInvalido);
        campo(tcStr, u"ZA03"sv, u"xLocEmbarq"sv, 1, 60, 1, e.xLocEmbarq,
              u"Local de Embarque ou de transposição de fronteira"sv);
    } else {
        if ((e.UFSaidaPais.trimmed() + e.xLocExporta.trimmed()).isEmpty())
            return;
        grupo(u"exporta"sv, u"ZA01"sv);
        campo(tcStr, u"ZA02"sv, u"UFSaidaPais"sv, 2, 2, 1, e.UFSaidaPais,
              u"Sigla da UF de Embarque ou de transposição de fronteira"sv);
        if (!ValidarUF(e.UFSaidaPais))
            alerta(QStringLiteral("ZA02"), QStringLiteral("UFSaidaPais"), QString(), kConteudoInvalido);
        campo(tcStr, u"ZA03"sv, u"xLocExporta"sv, 1, 60, 1, e.xLocExporta,
              u"Descrição do Local de Embarque ou de transposição de fronteira"sv);
        campo(tcStr, u"ZA04"sv, u"xLocDespacho"sv, 1, 60, 0, e.xLocDespacho,
              u"Descrição do local de despacho"sv);
    }
    fecha(u"exporta"sv);
}

void TNFeW::GerarCompra()
{
    const TCompra &c = m_nfe->compra;
    // compra is left out when its three texts are all blank.
    if ((c.xNEmp.trimmed() + c.xPed.trimmed() + c.xCont.trimmed()).isEmpty())
        return;
    grupo(u"compra"sv, u"ZB01"sv);
    campo(tcStr, u"ZB02"sv, u"xNEmp"sv, 1, 22, 0, c.xNEmp, u"Nota de Empenho"sv);
    campo(tcStr, u"ZB03"sv, u"xPed"sv, 1, 60, 0, c.xPed, u"Pedido"sv);
    campo(tcStr, u"ZB04"sv, u"xCont"sv, 1, 60, 0, c.xCont, u"Contrato"sv);
    fecha(u"compra"sv);
}

void TNFeW::GerarCana()
{
    const TCana &c = m_nfe->cana;
    if (c.safra.trimmed().isEmpty() && c.ref.trimmed().isEmpty() && c.fordia.isEmpty() && c.deduc.isEmpty())
        return;
    grupo(u"cana"sv, u"ZC01"sv);
    campo(tcStr, u"ZC02"sv, u"safra"sv, 4, 9, 0, c.safra, u"Identificação da safra"sv);
    campo(tcStr, u"ZC03"sv, u"ref"sv, 4, 9, 0, c.ref, u"Mês e ano de referência"sv);
    if (c.fordia.Count() > 31)
        alertaOcorrencias(QStringLiteral("ZC04"), QStringLiteral("forDia"),
                          QStringLiteral("Grupo de Fornecimento diário de cana"), 31);
    for (const TForDiaCollectionItem &f : c.fordia) {
        // The day is an attribute, and the TXT gets it as the field dia.
        grupo(QStringLiteral("forDia dia=\"%1\"").arg(f.dia), u"ZC04"sv);
        if (m_txt.Ativo())
            m_txt.gtCampo(QStringLiteral("dia"), QString::number(f.dia));
        // The daily quantity has ten decimals and at least 11 characters.
        campoDec(tcDe10, u"ZC06"sv, u"qtde"sv, 11, 21, 1, f.qtde, u"Quantidade"sv);
        fecha(u"forDia"sv);
    }
    campoDuplo(tcDe10, u"ZC07"sv, u"qTotMes"sv, 1, 21, 1, c.qTotMes,
          u"Quantidade Total do Mês"sv);
    campoDuplo(tcDe10, u"ZC08"sv, u"qTotAnt"sv, 1, 21, 1, c.qTotAnt,
          u"Quantidade Total Anterior"sv);
    campoDuplo(tcDe10, u"ZC09"sv, u"qTotGer"sv, 1, 21, 1, c.qTotGer,
          u"Quantidade Total Geral"sv);
    if (c.deduc.Count() > 10)
        alertaOcorrencias(QStringLiteral("ZC10"), QStringLiteral("deduc"),
                          QStringLiteral("Grupo de Deduções – Taxas e Contribuições"), 10);
    for (const TDeducCollectionItem &d : c.deduc) {
        grupo(u"deduc"sv, u"ZC10"sv);
        campo(tcStr, u"ZC11"sv, u"xDed"sv, 1, 60, 1, d.xDed, u"Descrição da Dedução"sv);
        campoDec(tcDe2, u"ZC12"sv, u"vDed"sv, 1, 15, 1, d.vDed, u"Valor da Dedução"sv);
        fecha(u"deduc"sv);
    }
    campoDec(tcDe2, u"ZC13"sv, u"vFor"sv, 1, 15, 1, c.vFor, u"Valor dos fornecimentos"sv);
    campoDec(tcDe2, u"ZC14"sv, u"vTotDed"sv, 1, 15, 1, c.vTotDed,
             u"Valor Total das Deduções"sv);
    campoDec(tcDe2, u"ZC15"sv, u"vLiqFor"sv, 1, 15, 1, c.vLiqFor,
             u"Valor Líquido dos fornecimentos"sv);
    fecha(u"cana"sv);
}

void TNFeW::GerarInfRespTec()
{
    const TinfRespTec &r = m_nfe->infRespTec;
    grupo(u"infRespTec"sv, u"#081"sv);
    const qsizetype antes = m_gerador.ArquivoFormatoXML.size();
    // The CNPJ goes through wCampoCNPJ directly, so the TXT is fed here, only when something was
    // written.
    m_gerador.wCampoCNPJ(QStringLiteral("#82"), r.CNPJ, 1058, true);
    if (m_txt.Ativo() && m_gerador.ArquivoFormatoXML.size() > antes)
        m_txt.gtCampo(QStringLiteral("CNPJ"), SoDigitos(r.CNPJ));
    campo(tcStr, u"#083"sv, u"xContato"sv, 2, 60, 1, r.xContato,
          u"Nome da pessoa a ser contatada"sv);
    campo(tcStr, u"#084"sv, u"email"sv, 6, 60, 1, r.email,
          u"E-mail da pessoa jurídica a ser contatada"sv);
    // The schema's phone type is digits only: punctuation stored with the number is dropped.
    campo(tcStr, u"#085"sv, u"fone"sv, 7, 12, 1, SoDigitos(r.fone),
          u"Telefone da pessoa jurídica a ser contatada"sv);
    // The CSRT fields are written only with both an identifier and a CSRT; the hash is made from
    // the CSRT and the key.
    if (IdCSRT != 0 && !CSRT.isEmpty()) {
        campo(tcInt, u"#086"sv, u"idCSRT"sv, 2, 2, 1, IdCSRT,
              u"Identificador do CSRT utilizado para montar o hash do CSRT"sv);
        campo(tcStr, u"#087"sv, u"hashCSRT"sv, 28, 28, 1, CalcularHashCSRT(CSRT, FChaveNFe),
              u"Hash do CSRT"sv);
    }
    fecha(u"infRespTec"sv);
}

void TNFeW::GerarInfNFeSupl()
{
    const TinfNFeSupl &s = m_nfe->infNFeSupl;
    // infNFeSupl is left out without a QR code.
    if (s.qrCode.isEmpty())
        return;
    grupo(u"infNFeSupl"sv, u"ZX01"sv);
    // The text goes inside CDATA markers; the schema's 100 to 600 characters count the text alone.
    const QString abre = QStringLiteral("<![CDATA["), fechaCdata = QStringLiteral("]]>");
    // The markers add 9 + 3 = 12 characters, so the limits passed are 112 and 612.
    const int marcas = int(abre.size() + fechaCdata.size());
    campo(tcStr, u"ZX02"sv, u"qrCode"sv, 100 + marcas, 600 + marcas, 1,
          abre + s.qrCode + fechaCdata, u"Texto com o QR-Code impresso no DANFE NFC-e"sv, false);
    if (ver(4.0))
        campo(tcStr, u"ZX03"sv, u"urlChave"sv, 21, 85, 1, s.urlChave,
              u"URL de consulta por chave de acesso a ser impressa no DANFE NFC-e"sv, false);
    fecha(u"infNFeSupl"sv);
}

QString TNFeW::GerarInfNFeSuplXml()
{
    // The document is swapped out, the group is written into an empty one, and the document is
    // swapped back: the returned text is the group alone, and the document is as before. Alerts
    // still go to ListaDeAlertas.
    QString documento = std::exchange(m_gerador.ArquivoFormatoXML, QString());
    GerarInfNFeSupl();
    return std::exchange(m_gerador.ArquivoFormatoXML, std::move(documento));
}

QString TNFeW::GerarSignatureXml()
{
    // The same swap as GerarInfNFeSuplXml, for the Signature group.
    QString documento = std::exchange(m_gerador.ArquivoFormatoXML, QString());
    GerarSignature();
    return std::exchange(m_gerador.ArquivoFormatoXML, std::move(documento));
}

void TNFeW::GerarSignature()
{
    TSignature &sig = m_nfe->signature;
    // taNunca never writes the group. taSempre always does. The other options depend on whether
    // all three values, or none of them, are filled.
    if (Opcoes.GerarTagAssinatura == taNunca)
        return;
    const bool assinada = !sig.DigestValue.isEmpty() && !sig.SignatureValue.isEmpty() && !sig.X509Certificate.isEmpty();
    const bool semAssinatura = sig.DigestValue.isEmpty() && sig.SignatureValue.isEmpty()
                               && sig.X509Certificate.isEmpty();
    const bool gerar = Opcoes.GerarTagAssinatura == taSempre
                       || (Opcoes.GerarTagAssinatura == taSomenteSeAssinada && assinada)
                       || (Opcoes.GerarTagAssinatura == taSomenteParaNaoAssinada && semAssinatura);
    if (!gerar)
        return;
    // The reference is "#NFe" followed by the digits of the note's Id.
    sig.URI = QStringLiteral("#NFe") + SoDigitos(m_nfe->infNFe.ID);
    // The signature's own writer follows this writer's indentation, and its text is appended as
    // is.
    sig.Gerador().Opcoes.IdentarXML = m_gerador.Opcoes.IdentarXML;
    sig.GerarXML();
    m_gerador.wTexto(sig.Gerador().ArquivoFormatoXML);
}

QString TNFeW::ProtNFeTexto() const
{
    const TProcNFe &p = m_nfe->procNFe;
    auto tag = [](const char *nome, const QString &valor) {
        const QString n = QLatin1String(nome);
        return u'<' + n + u'>' + escaparTexto(valor) + QStringLiteral("</") + n + u'>';
    };
    // An invalid receipt time is formatted from an empty QDateTime.
    QString dh = p.dhRecbto.isValid() ? DateTimeTodh(p.dhRecbto) : DateTimeTodh(QDateTime());
    // From 3.10 the receipt time carries the zone of the issuer's state.
    if (ver(3.10))
        dh += ObterFusoHorario(uf(), p.dhRecbto);
    // protNFe carries the same version attribute text as infNFe.
    QString texto = QStringLiteral("<protNFe ") + m_nfe->infNFe.VersaoStr() + QStringLiteral("><infProt>");
    texto += tag("tpAmb", TpAmbToStr(p.tpAmb));
    texto += tag("verAplic", p.verAplic);
    texto += tag("chNFe", p.chNFe);
    texto += tag("dhRecbto", dh);
    texto += tag("nProt", p.nProt);
    texto += tag("digVal", p.digVal);
    texto += tag("cStat", QString::number(p.cStat));
    texto += tag("xMotivo", p.xMotivo);
    // cMsg and xMsg are written together when either is set.
    if (p.cMsg > 0 || !p.xMsg.isEmpty()) {
        texto += tag("cMsg", QString::number(p.cMsg));
        texto += tag("xMsg", p.xMsg);
    }
    texto += QStringLiteral("</infProt></protNFe>");
    return texto;
}

} // namespace corvane::nfce
