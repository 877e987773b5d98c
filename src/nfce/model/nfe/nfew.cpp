#include "nfce/model/nfe/nfew.h"

#include "nfce/model/chave.h"
#include "nfce/model/datetime.h"
#include "nfce/model/validation.h"

#include <QVarLengthArray>

#include <utility>


namespace corvane::nfce {

namespace {

const QString kConteudoInvalido = QStringLiteral("Conteúdo inválido");
const QString kNenhumValor = QStringLiteral("Nenhum valor informado");
const QString kTamanhoMaior = QStringLiteral("Tamanho maior que o máximo permitido");
const QString kNamespaceNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
const QString kXProdHomologacao =
    QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
const QString kIsento = QStringLiteral("ISENTO");

QVariant dec(const Decimal4 &d)
{
    return QVariant::fromValue(d);
}

bool pos(const Decimal4 &d)
{
    return d.raw() > 0;
}

QString escaparAtributo(QString valor)
{
    valor.replace(u'&', QStringLiteral("&amp;"));
    valor.replace(u'<', QStringLiteral("&lt;"));
    valor.replace(u'>', QStringLiteral("&gt;"));
    valor.replace(u'"', QStringLiteral("&quot;"));
    return valor;
}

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
    return ie.trimmed() == kIsento ? kIsento : SoDigitos(ie);
}

// Numeric code of a converter's text ("07" -> 7); -1 when it is not a number.
int codigoNumerico(const QString &codigo)
{
    bool ok = false;
    const int n = codigo.toInt(&ok);
    return ok ? n : -1;
}

} // namespace

TNFeW::TNFeW(TNFe *AOwner) : m_nfe(AOwner), m_txt(m_gerador)
{
    m_gerador.FIgnorarTagNivel = QStringLiteral("|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|");
}

QString TNFeW::ObterNomeArquivo() const
{
    return SoDigitos(m_nfe->infNFe.ID) + QStringLiteral("-nfe.xml");
}

// --- writing primitives ----------------------------------------------------------------------

void TNFeW::grupo(QStringView tag, QStringView id)
{
    m_gerador.wGrupo(tag, id);
    if (m_txt.Ativo())
        m_txt.gtNivel(id.toString());
}

void TNFeW::fecha(QStringView tag)
{
    m_gerador.wFecharGrupo(tag);
    if (m_txt.Ativo())
        m_txt.gtNivel(QString());
}

void TNFeW::campo(TTipoCampo tipo, QStringView id, QStringView tag, int min, int max, int ocorr,
                  const QVariant &valor, QStringView descricao, bool parse, QStringView atributo)
{
    const qsizetype antes = m_gerador.ArquivoFormatoXML.size();
    m_gerador.wCampo(tipo, id, tag, qint16(min), qint16(max), qint16(ocorr), valor, descricao, parse, atributo);
    if (!m_txt.Ativo())
        return;
    const QStringView escrito = QStringView(m_gerador.ArquivoFormatoXML).mid(antes);
    if (escrito.isEmpty())
        return;
    const qsizetype abre = escrito.indexOf(u'>');
    const qsizetype fechaTag = escrito.lastIndexOf(u'<');
    const bool vazio = abre < 0 || fechaTag <= abre || escrito.mid(0, abre + 1).endsWith(u"/>");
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
    campo(tipo, id, tag, min, max, ocorr, QVariant(valor), descricao, parse, atributo);
}

void TNFeW::campoDec(TTipoCampo tipo, QStringView id, QStringView tag, int min, int max, int ocorr,
                     const Decimal4 &valor, QStringView descricao)
{
    // Likewise an optional amount of zero is left out without an alert, as long as the zero text
    // fits the field's limits (the writer counts the decimal separator in both).
    if (ocorr == 0 && valor.isZero()) {
        const bool suprimir = m_gerador.Opcoes.SuprimirDecimais;
        const int casas = tipo == tcDe2 ? 2 : tipo == tcDe3 ? 3 : tipo == tcDe4 ? 4 : tipo == tcDe6 ? 6 : 10;
        const int tamanho = suprimir ? 1 : casas + 2;
        const int minimo = suprimir ? min : min + 1;
        const int maximo = suprimir ? max : max + 1;
        if (qMax(tamanho, minimo) <= maximo)
            return;
    }
    if (m_txt.Ativo() || !m_gerador.wCampoDecimalDireto(tipo, tag, qint16(min), qint16(max), qint16(ocorr), valor))
        campo(tipo, id, tag, min, max, ocorr, dec(valor), descricao);
    // The schema's amounts, quantities and rates are never negative.
    if (valor < Decimal4())
        alerta(id, tag, descricao, kConteudoInvalido);
}

void TNFeW::campoDuplo(TTipoCampo tipo, QStringView id, QStringView tag, int min, int max, int ocorr,
                       double valor, QStringView descricao)
{
    if (m_txt.Ativo() || !m_gerador.wCampoDuploDireto(tipo, tag, qint16(min), qint16(max), qint16(ocorr), valor))
        campo(tipo, id, tag, min, max, ocorr, QVariant(valor), descricao);
}

void TNFeW::campoPerc(QStringView id, QStringView tag, int ocorr, const Decimal4 &valor,
                      QStringView descricao)
{
    if (FUsar_tcDe4)
        campoDec(tcDe4, id, tag, 1, 7, ocorr, valor, descricao);
    else
        campoDec(tcDe2, id, tag, 1, 5, ocorr, valor, descricao);
}

void TNFeW::campoCNPJCPF(const QString &id1, const QString &id2, const QString &valor, bool obrigatorio,
                         bool preencheZeros)
{
    const qsizetype antes = m_gerador.ArquivoFormatoXML.size();
    m_gerador.wCampoCNPJCPF(id1, id2, valor, obrigatorio, preencheZeros);
    if (!m_txt.Ativo())
        return;
    const QStringView escrito = QStringView(m_gerador.ArquivoFormatoXML).mid(antes);
    const qsizetype abre = escrito.indexOf(u'>');
    const qsizetype fechaTag = escrito.lastIndexOf(u'<');
    if (abre > 0 && fechaTag > abre) {
        const QString tag = escrito.mid(1, abre - 1).trimmed().toString();
        m_txt.gtCampo(tag, escrito.mid(abre + 1, fechaTag - abre - 1).toString());
    }
}

void TNFeW::alerta(QStringView id, QStringView tag, QStringView descricao, const QString &msg)
{
    m_gerador.wAlerta(id.toString(), tag.toString(), descricao.toString(), msg);
}

void TNFeW::alertaOcorrencias(QStringView id, QStringView tag, QStringView descricao, int maximo)
{
    alerta(id, tag, descricao,
           QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo %1").arg(maximo));
}

bool TNFeW::ver(double versao) const
{
    return m_versao + 1e-9 >= versao;
}

QString TNFeW::uf() const
{
    return CodigoParaUF(m_nfe->Ide.cUF);
}

QString TNFeW::comFuso(const QDateTime &dt) const
{
    return DateTimeTodh(dt) + ObterFusoHorario(uf(), dt);
}

// --- the build -------------------------------------------------------------------------------

bool TNFeW::GerarXml()
{
    TNFe &nfe = *m_nfe;
    m_gerador.ListaDeAlertas.clear();
    m_versao = nfe.infNFe.Versao();
    FUsar_tcDe4 = ver(3.10);
    FVersao = nfe.infNFe.VersaoTexto();

    // Access key. A part that does not fit the key is reported, never cut to fit.
    const QString documento = nfe.Avulsa.CNPJ.trimmed().isEmpty() ? nfe.Emit.CNPJCPF : nfe.Avulsa.CNPJ;
    QString erro;
    FChaveNFe = MontarChaveAcesso(nfe.Ide.cUF, documento, nfe.Ide.serie, nfe.Ide.dEmi, nfe.Ide.nNF,
                                  TpEmisToStr(nfe.Ide.tpEmis).toInt(), nfe.Ide.cNF, nfe.Ide.modelo, &erro);
    if (FChaveNFe.isEmpty()) {
        alerta(QStringLiteral("A03"), QStringLiteral("Id"), QStringLiteral("Chave de acesso"),
               erro.isEmpty() ? kConteudoInvalido : erro);
    } else {
        nfe.Ide.cDV = ExtrairDigitoChaveAcesso(FChaveNFe);
        const int codigo = ExtrairCodigoChaveAcesso(FChaveNFe);
        // A drawn code of 0 is kept as "the code 0", so that the next build gives the same key.
        nfe.Ide.cNF = codigo == 0 ? -2 : codigo;
    }
    nfe.infNFe.ID = QStringLiteral("NFe") + FChaveNFe;

    m_txt.Iniciar(Opcoes.GerarTXTSimultaneamente ? ObterLayoutTXT(FVersao) : QString());
    m_gerador.ArquivoFormatoXML.clear();
    m_gerador.ArquivoFormatoXML.reserve(4096 + 1024 * nfe.Det.Count()); // one allocation per build
    m_gerador.ArquivoFormatoTXT.clear();

    const bool autorizada = !nfe.procNFe.nProt.isEmpty();
    if (autorizada)
        grupo(QStringLiteral("nfeProc ") + nfe.infNFe.VersaoStr() + QStringLiteral(" xmlns=\"") + kNamespaceNFe
              + u'"');
    grupo(QStringLiteral("NFe xmlns=\"") + kNamespaceNFe + u'"');
    grupo(QStringLiteral("infNFe ") + nfe.infNFe.VersaoStr() + QStringLiteral(" Id=\"") + nfe.infNFe.ID + u'"',
          QStringLiteral("A01"));
    if (m_txt.Ativo()) {
        m_txt.gtCampo(QStringLiteral("versao"), FVersao);
        m_txt.gtCampo(QStringLiteral("Id"), nfe.infNFe.ID);
    }
    GerarInfNFe();
    fecha(QStringLiteral("infNFe"));
    GerarInfNFeSupl();
    GerarSignature();
    fecha(QStringLiteral("NFe"));
    if (autorizada) {
        m_gerador.wTexto(ProtNFeTexto());
        fecha(QStringLiteral("nfeProc"));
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
    if (!nfe.Dest.CNPJCPF.isEmpty() || !nfe.Dest.idEstrangeiro.isEmpty() || nfe.Dest.EnderDest.UF == u"EX"
        || nfe.Ide.modelo != 65)
        GerarDest();
    if (!nfe.Retirada.xLgr.trimmed().isEmpty())
        GerarLocal(nfe.Retirada, true);
    if (!nfe.Entrega.xLgr.trimmed().isEmpty())
        GerarLocal(nfe.Entrega, false);
    GerarAutXML();
    GerarDet();
    GerarTotal();
    GerarTransp();
    GerarCobr();
    if (ver(4.0) || (ver(3.0) && nfe.Ide.modelo != 55))
        GerarPag();
    GerarInfAdic();
    GerarExporta();
    GerarCompra();
    GerarCana();
    if (ver(4.0) && !nfe.infRespTec.CNPJ.isEmpty())
        GerarInfRespTec();
}

// --- identification --------------------------------------------------------------------------

void TNFeW::GerarIde()
{
    TIde &ide = m_nfe->Ide;
    grupo(QStringLiteral("ide"), QStringLiteral("B01"));
    campo(tcInt, QStringLiteral("B02"), QStringLiteral("cUF"), 2, 2, 1, ide.cUF,
          QStringLiteral("Código IBGE do UF do Emitente"));
    if (!ValidarCodigoUF(ide.cUF))
        alerta(QStringLiteral("B02"), QStringLiteral("cUF"), QStringLiteral("Código IBGE do UF do Emitente"),
               kConteudoInvalido);
    const int codigo = FChaveNFe.isEmpty() ? qMax(ide.cNF, 0) : ExtrairCodigoChaveAcesso(FChaveNFe);
    campo(tcStr, QStringLiteral("B03"), QStringLiteral("cNF"), 8, 8, 1, IntToStrZero(codigo, 8),
          QStringLiteral("Código Numérico que compõe a Chave de Acesso"));
    campo(tcStr, QStringLiteral("B04"), QStringLiteral("natOp"), 1, 60, 1, ide.natOp,
          QStringLiteral("Descrição da Natureza da Operação"));
    if (!ver(4.0))
        campo(tcStr, QStringLiteral("B05"), QStringLiteral("indPag"), 1, 1, 1, IndPagToStr(ide.indPag),
              QStringLiteral("Indicador da forma de pagamento"));
    campo(tcInt, QStringLiteral("B06"), QStringLiteral("mod"), 2, 2, 1, ide.modelo,
          QStringLiteral("Código do Modelo do Documento Fiscal"));
    campo(tcInt, QStringLiteral("B07"), QStringLiteral("serie"), 1, 3, 1, ide.serie,
          QStringLiteral("Série do Documento Fiscal"));
    campo(tcInt, QStringLiteral("B08"), QStringLiteral("nNF"), 1, 9, 1, ide.nNF,
          QStringLiteral("Número do Documento Fiscal"));
    if (ver(3.0)) {
        campo(tcStr, QStringLiteral("B09"), QStringLiteral("dhEmi"), 25, 25, 1, comFuso(ide.dEmi),
              QStringLiteral("Data e hora de emissão do Documento Fiscal"));
        if (ide.modelo == 55 && ide.dSaiEnt.isValid())
            campo(tcStr, QStringLiteral("B10"), QStringLiteral("dhSaiEnt"), 25, 25, 0, comFuso(ide.dSaiEnt),
                  QStringLiteral("Data e hora de Saída ou da Entrada da Mercadoria/Produto"));
    } else {
        campo(tcDat, QStringLiteral("B09"), QStringLiteral("dEmi"), 10, 10, 1, ide.dEmi,
              QStringLiteral("Data de emissão do Documento Fiscal"));
        campo(tcDat, QStringLiteral("B10"), QStringLiteral("dSaiEnt"), 10, 10, 0, ide.dSaiEnt,
              QStringLiteral("Data de Saída ou de Entrada da Mercadoria/Produto"));
        if (ide.dSaiEnt.isValid())
            campo(tcHor, QStringLiteral("B10a"), QStringLiteral("hSaiEnt"), 8, 8, 0, ide.hSaiEnt,
                  QStringLiteral("Hora de Saída ou de Entrada da Mercadoria/Produto"));
    }
    campo(tcStr, QStringLiteral("B11"), QStringLiteral("tpNF"), 1, 1, 1, TpNFToStr(ide.tpNF),
          QStringLiteral("Tipo do Documento Fiscal"));
    if (ver(3.0))
        campo(tcStr, QStringLiteral("B11a"), QStringLiteral("idDest"), 1, 1, 1, IdDestToStr(ide.idDest),
              QStringLiteral("Identificador de Local de destino da operação"));
    campo(tcInt, QStringLiteral("B12"), QStringLiteral("cMunFG"), 7, 7, 1, ide.cMunFG,
          QStringLiteral("Código do Município de Ocorrência do Fato Gerador"));
    if (!ValidarCodigoMunicipio(ide.cMunFG))
        alerta(QStringLiteral("B12"), QStringLiteral("cMunFG"),
               QStringLiteral("Código do Município de Ocorrência do Fato Gerador"), kConteudoInvalido);
    // The referenced documents follow cMunFG up to layout 3.00 and close the group after it.
    auto referencias = [&] {
        for (const TNFrefCollectionItem &ref : ide.NFref)
            GerarNFref(ref);
        if (ide.NFref.Count() > 500)
            alertaOcorrencias(QStringLiteral("B12a"), QStringLiteral("NFref"),
                              QStringLiteral("Quantidade de Documento Fiscal"), 500);
    };
    if (!ver(3.0))
        referencias();
    m_gerador.IDNivel = QStringLiteral("B01");
    campo(tcStr, QStringLiteral("B21"), QStringLiteral("tpImp"), 1, 1, 1, TpImpToStr(ide.tpImp),
          QStringLiteral("Formato de Impressão do DANFE"));
    campo(tcStr, QStringLiteral("B22"), QStringLiteral("tpEmis"), 1, 1, 1, TpEmisToStr(ide.tpEmis),
          QStringLiteral("Forma de Emissão da NF-e"));
    campo(tcInt, QStringLiteral("B23"), QStringLiteral("cDV"), 1, 1, 1, ide.cDV,
          QStringLiteral("Digito Verificador da Chave de Acesso da NF-e"));
    campo(tcStr, QStringLiteral("B24"), QStringLiteral("tpAmb"), 1, 1, 1, TpAmbToStr(ide.tpAmb),
          QStringLiteral("Identificação do Ambiente"));
    campo(tcStr, QStringLiteral("B25"), QStringLiteral("finNFe"), 1, 1, 1, FinNFeToStr(ide.finNFe),
          QStringLiteral("Finalidade de emissão da NF-e"));
    if (ver(3.0)) {
        campo(tcStr, QStringLiteral("B25a"), QStringLiteral("indFinal"), 1, 1, 1, IndFinalToStr(ide.indFinal),
              QStringLiteral("Indica operação com Consumidor final"));
        campo(tcStr, QStringLiteral("B25b"), QStringLiteral("indPres"), 1, 1, 1, IndPresToStr(ide.indPres),
              QStringLiteral("Indicador de presença do comprador"));
        if (ver(4.0) && !ide.indIntermed.isEmpty())
            campo(tcStr, QStringLiteral("B25c"), QStringLiteral("indIntermed"), 1, 1, 1, ide.indIntermed,
                  QStringLiteral("Indicador de intermediador/marketplace"));
    }
    campo(tcStr, QStringLiteral("B26"), QStringLiteral("procEmi"), 1, 1, 1, ProcEmiToStr(ide.procEmi),
          QStringLiteral("Processo de emissão da NF-e"));
    campo(tcStr, QStringLiteral("B27"), QStringLiteral("verProc"), 1, 20, 1, ide.verProc,
          QStringLiteral("Versão do Processo de emissão da NF-e"));
    if (ide.dhCont.isValid() || !ide.xJust.isEmpty()) {
        if (ver(3.0))
            campo(tcStr, QStringLiteral("B28"), QStringLiteral("dhCont"), 25, 25, 1, comFuso(ide.dhCont),
                  QStringLiteral("Data e Hora da entrada em contingência"));
        else
            campo(tcStr, QStringLiteral("B28"), QStringLiteral("dhCont"), 19, 19, 1, DateTimeTodh(ide.dhCont),
                  QStringLiteral("Data e Hora da entrada em contingência"));
        campo(tcStr, QStringLiteral("B29"), QStringLiteral("xJust"), 1, 256, 1, ide.xJust,
              QStringLiteral("Justificativa da entrada em contingência"));
    }
    if (ver(3.0))
        referencias();
    fecha(QStringLiteral("ide"));
}

void TNFeW::GerarNFref(const TNFrefCollectionItem &ref)
{
    grupo(QStringLiteral("NFref"), QStringLiteral("B12a"));
    if (!ref.refNFe.isEmpty()) {
        campo(tcEsp, QStringLiteral("B13"), QStringLiteral("refNFe"), 44, 44, 1, SoDigitos(ref.refNFe),
              QStringLiteral("Chave de acesso das NF-e referenciadas"));
        if (!ValidarChaveAcesso(ref.refNFe))
            alerta(QStringLiteral("B13"), QStringLiteral("refNFe"), QStringLiteral("Chave de acesso"),
                   kConteudoInvalido);
    }
    auto cufAamm = [this](const QString &idUF, const QString &idAAMM, int cUF, const QString &aamm) {
        campo(tcInt, idUF, QStringLiteral("cUF"), 2, 2, 1, cUF, QStringLiteral("Código da UF do emitente"));
        if (!ValidarCodigoUF(cUF))
            alerta(idUF, QStringLiteral("cUF"), QStringLiteral("Código da UF do emitente"), kConteudoInvalido);
        campo(tcEsp, idAAMM, QStringLiteral("AAMM"), 4, 4, 1, aamm, QStringLiteral("Ano e Mês de emissão"));
        if (!ValidarAAMM(aamm))
            alerta(idAAMM, QStringLiteral("AAMM"), QStringLiteral("Ano e Mês de emissão"),
                   QStringLiteral("Periodo inválido"));
    };
    if (ref.RefNF.nNF > 0) {
        grupo(QStringLiteral("refNF"), QStringLiteral("B14"));
        cufAamm(QStringLiteral("B15"), QStringLiteral("B16"), ref.RefNF.cUF, ref.RefNF.AAMM);
        campoCNPJCPF(QStringLiteral("B17"), QStringLiteral("B17"), ref.RefNF.CNPJ, true, true);
        campo(tcInt, QStringLiteral("B18"), QStringLiteral("mod"), 2, 2, 1, ref.RefNF.modelo,
              QStringLiteral("Modelo do Documento Fiscal"));
        if (!ValidarModeloRefNF(ref.RefNF.modelo, m_versao))
            alerta(QStringLiteral("B18"), QStringLiteral("mod"), QStringLiteral("Modelo do Documento Fiscal"),
                   QStringLiteral("Modelo de documento inválido"));
        campo(tcInt, QStringLiteral("B19"), QStringLiteral("serie"), 1, 3, 1, ref.RefNF.serie,
              QStringLiteral("Série do Documento Fiscal"));
        campo(tcInt, QStringLiteral("B20"), QStringLiteral("nNF"), 1, 9, 1, ref.RefNF.nNF,
              QStringLiteral("Número do Documento Fiscal"));
        fecha(QStringLiteral("refNF"));
    }
    if (ref.RefNFP.nNF > 0) {
        grupo(QStringLiteral("refNFP"), QStringLiteral("B20a"));
        cufAamm(QStringLiteral("B20b"), QStringLiteral("B20c"), ref.RefNFP.cUF, ref.RefNFP.AAMM);
        campoCNPJCPF(QStringLiteral("B20d"), QStringLiteral("B20e"), ref.RefNFP.CNPJCPF, true, true);
        campo(tcStr, QStringLiteral("B20f"), QStringLiteral("IE"), 1, 14, 1, ref.RefNFP.IE,
              QStringLiteral("IE do Emitente"));
        campo(tcInt, QStringLiteral("B20f1"), QStringLiteral("mod"), 2, 2, 1, ref.RefNFP.modelo.trimmed().toInt(),
              QStringLiteral("Modelo do Documento Fiscal"));
        campo(tcInt, QStringLiteral("B20g"), QStringLiteral("serie"), 1, 3, 1, ref.RefNFP.serie,
              QStringLiteral("Série do Documento Fiscal"));
        campo(tcInt, QStringLiteral("B20h"), QStringLiteral("nNF"), 1, 9, 1, ref.RefNFP.nNF,
              QStringLiteral("Número do Documento Fiscal"));
        fecha(QStringLiteral("refNFP"));
    }
    if (!ref.refCTe.isEmpty()) {
        campo(tcEsp, QStringLiteral("B20i"), QStringLiteral("refCTe"), 44, 44, 1, SoDigitos(ref.refCTe),
              QStringLiteral("Chave de acesso do CT-e referenciado"));
        if (!ValidarChaveAcesso(ref.refCTe))
            alerta(QStringLiteral("B20i"), QStringLiteral("refCTe"), QStringLiteral("Chave de acesso"),
                   kConteudoInvalido);
    }
    if (!ref.RefECF.nCOO.isEmpty()) {
        grupo(QStringLiteral("refECF"), QStringLiteral("B20j"));
        campo(tcStr, QStringLiteral("B20k"), QStringLiteral("mod"), 2, 2, 1, ECFModRefToStr(ref.RefECF.modelo),
              QStringLiteral("Modelo do Documento Fiscal"));
        campo(tcInt, QStringLiteral("B20l"), QStringLiteral("nECF"), 3, 3, 1, ref.RefECF.nECF.trimmed().toInt(),
              QStringLiteral("Número de ordem sequencial do ECF"));
        campo(tcInt, QStringLiteral("B20m"), QStringLiteral("nCOO"), 6, 6, 1, ref.RefECF.nCOO.trimmed().toInt(),
              QStringLiteral("Número do Contador de Ordem de Operação"));
        fecha(QStringLiteral("refECF"));
    }
    fecha(QStringLiteral("NFref"));
}

// --- parties ---------------------------------------------------------------------------------

TNFeW::Endereco TNFeW::AjustarEndereco(int cPais, int cMun, const QString &xMun, const QString &UF) const
{
    Endereco e{cMun, xMun, UF};
    if (cPais != 1058) {
        e.cMun = 9999999;
        e.xMun = QStringLiteral("EXTERIOR");
        e.UF = QStringLiteral("EX");
    }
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
    grupo(QStringLiteral("emit"), QStringLiteral("C01"));
    campoCNPJCPF(QStringLiteral("C02"), QStringLiteral("C02a"), emitente.CNPJCPF, true, true);
    campo(tcStr, QStringLiteral("C03"), QStringLiteral("xNome"), 2, 60, 1, emitente.xNome,
          QStringLiteral("Razão Social ou Nome do Emitente"));
    campo(tcStr, QStringLiteral("C04"), QStringLiteral("xFant"), 1, 60, 0, emitente.xFant,
          QStringLiteral("Nome fantasia"));
    GerarEnderEmit();
    m_gerador.IDNivel = QStringLiteral("C01");
    campo(tcStr, QStringLiteral("C17"), QStringLiteral("IE"), 0, 14, 1, inscricao(emitente.IE),
          QStringLiteral("Inscrição Estadual do Emitente"));
    if (Opcoes.ValidarInscricoes && m_nfe->Ide.procEmi != peAvulsaFisco) {
        if (emitente.IE.isEmpty())
            alerta(QStringLiteral("C17"), QStringLiteral("IE"), QStringLiteral("Inscrição Estadual do Emitente"),
                   kNenhumValor);
        else if (!ValidarIE(emitente.IE, uf()))
            alerta(QStringLiteral("C17"), QStringLiteral("IE"), QStringLiteral("Inscrição Estadual do Emitente"),
                   kConteudoInvalido);
    }
    campo(tcStr, QStringLiteral("C18"), QStringLiteral("IEST"), 2, 14, 0, emitente.IEST,
          QStringLiteral("Inscrição Estadual do Substituto Tributário"));
    campo(tcStr, QStringLiteral("C19"), QStringLiteral("IM"), 1, 15, 0, emitente.IM,
          QStringLiteral("Inscrição Municipal do Prestador de Serviço"));
    if (!emitente.IM.isEmpty())
        campo(tcStr, QStringLiteral("C20"), QStringLiteral("CNAE"), 7, 7, 0, emitente.CNAE, QStringLiteral("CNAE fiscal"));
    if (ver(2.0))
        campo(tcStr, QStringLiteral("C21"), QStringLiteral("CRT"), 1, 1, 1, CRTToStr(emitente.CRT),
              QStringLiteral("Código de Regime Tributário"));
    fecha(QStringLiteral("emit"));
}

// The address fields that enderEmit, enderDest, retirada and entrega share: the same fields in the
// same order, with identifiers and a few limits of each group's schema type.
struct TNFeW::FormatoEndereco
{
    // xLgr, nro, xCpl, xBairro, cMun, xMun, UF, CEP, cPais, xPais, fone
    QStringView id[11];
    int minBairro; // the schema's minimum is 2 for every address
    int ocorrCEP;
    int minPais;  // cPais
    int minXPais;
};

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
    campo(tcInt, id[4], u"cMun", 1, 7, 1, e.cMun, u"Código do município");
    if (!ValidarCodigoMunicipio(e.cMun))
        alerta(id[4], u"cMun", u"Código do município", kConteudoInvalido);
    campo(tcStr, id[5], u"xMun", 2, 60, 1, e.xMun, u"Nome do município");
    campo(tcStr, id[6], u"UF", 2, 2, 1, e.UF, u"Sigla da UF");
    if (!ValidarUF(e.UF))
        alerta(id[6], u"UF", u"Sigla da UF", kConteudoInvalido);
    campo(tcInt, id[7], u"CEP", 8, 8, f.ocorrCEP, end.CEP, u"Código do CEP");
    campo(tcInt, id[8], u"cPais", f.minPais, 4, 0, cPais, u"Código do País");
    if (cPais > 0 && ValidarCodigoPais(cPais) != 1)
        alerta(id[8], u"cPais", u"Código do País", kConteudoInvalido);
    campo(tcStr, id[9], u"xPais", f.minXPais, 60, 0, end.xPais, u"Nome do País");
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
    grupo(QStringLiteral("avulsa"), QStringLiteral("D01"));
    campo(tcStr, QStringLiteral("D02"), QStringLiteral("CNPJ"), 14, 14, 1, a.CNPJ, QStringLiteral("CNPJ"));
    campo(tcStr, QStringLiteral("D03"), QStringLiteral("xOrgao"), 1, 60, 1, a.xOrgao, QStringLiteral("Órgão emitente"));
    campo(tcStr, QStringLiteral("D04"), QStringLiteral("matr"), 1, 60, 1, a.matr, QStringLiteral("Matrícula do agente"));
    campo(tcStr, QStringLiteral("D05"), QStringLiteral("xAgente"), 1, 60, 1, a.xAgente, QStringLiteral("Nome do agente"));
    campo(tcStr, QStringLiteral("D06"), QStringLiteral("fone"), 6, 14, 0, SoDigitos(a.fone), QStringLiteral("Telefone"));
    campo(tcStr, QStringLiteral("D07"), QStringLiteral("UF"), 2, 2, 1, a.UF, QStringLiteral("Sigla da UF"));
    if (!ValidarUF(a.UF))
        alerta(QStringLiteral("D07"), QStringLiteral("UF"), QStringLiteral("Sigla da UF"), kConteudoInvalido);
    campo(tcStr, QStringLiteral("D08"), QStringLiteral("nDAR"), 1, 60, 0, a.nDAR,
          QStringLiteral("Número do Documento de Arrecadação de Receita"));
    campo(tcDat, QStringLiteral("D09"), QStringLiteral("dEmi"), 10, 10, 0, a.dEmi,
          QStringLiteral("Data de emissão do DAR"));
    campoDec(tcDe2, QStringLiteral("D10"), QStringLiteral("vDAR"), 1, 15, 0, a.vDAR, QStringLiteral("Valor do DAR"));
    campo(tcStr, QStringLiteral("D11"), QStringLiteral("repEmi"), 1, 60, 1, a.repEmi,
          QStringLiteral("Repartição Fiscal emitente"));
    campo(tcDat, QStringLiteral("D12"), QStringLiteral("dPag"), 10, 10, 0, a.dPag,
          QStringLiteral("Data de pagamento do DAR"));
    fecha(QStringLiteral("avulsa"));
}

void TNFeW::GerarDest()
{
    TNFe &nfe = *m_nfe;
    TDest &dest = nfe.Dest;
    const bool modelo55 = nfe.Ide.modelo == 55;
    grupo(QStringLiteral("dest"), QStringLiteral("E01"));
    if (ver(3.0) && (!dest.idEstrangeiro.isEmpty()
                     || (dest.EnderDest.cPais != 0 && dest.EnderDest.cPais != 1058)))
        campo(tcStr, QStringLiteral("E03a"), QStringLiteral("idEstrangeiro"), 0, 20, 1, dest.idEstrangeiro,
              QStringLiteral("Identificação do destinatário no caso de comprador estrangeiro"));
    else
        campoCNPJCPF(QStringLiteral("E02"), QStringLiteral("E03"), dest.CNPJCPF, modelo55, true);
    const QString xNome = nfe.Ide.tpAmb == taHomologacao ? XNomeHomologacao : dest.xNome;
    campo(tcStr, QStringLiteral("E04"), QStringLiteral("xNome"), 2, 60, modelo55 ? 1 : 0, xNome,
          QStringLiteral("Razão Social ou nome do destinatário"));
    QString ufEscrita;
    if (modelo55 || !dest.EnderDest.xLgr.isEmpty())
        GerarEnderDest(&ufEscrita);
    m_gerador.IDNivel = QStringLiteral("E01");
    if (!ver(3.10))
        dest.indIEDest = inContribuinte;
    else
        campo(tcStr, QStringLiteral("E16a"), QStringLiteral("indIEDest"), 1, 1, 1, IndIEDestToStr(dest.indIEDest),
              QStringLiteral("Indicador da IE do destinatário"));
    if (dest.indIEDest != inIsento && (!dest.IE.isEmpty() || !ver(3.0))) {
        const QString descricao = QStringLiteral("Inscrição Estadual do Destinatário");
        if (dest.IE.isEmpty())
            campo(tcStr, QStringLiteral("E17"), QStringLiteral("IE"), 0, 14, 1, QString(), descricao);
        else if (dest.IE.trimmed() == kIsento)
            // The recipient's IE holds digits only; an exempt recipient is told by indIEDest 2.
            alerta(u"E17", u"IE", descricao,
                   QStringLiteral("Conteúdo inválido: destinatário isento se informa com indIEDest 2"));
        else if (!(nfe.Ide.modelo == 65 && dest.IE.trimmed().isEmpty()))
            campo(tcStr, QStringLiteral("E17"), QStringLiteral("IE"), 0, 14, 1, SoDigitos(dest.IE), descricao);
        if (Opcoes.ValidarInscricoes && !dest.IE.isEmpty() && dest.IE.trimmed() != kIsento
            && !ValidarIE(dest.IE, ufEscrita))
            alerta(QStringLiteral("E17"), QStringLiteral("IE"), descricao, kConteudoInvalido);
    }
    campo(tcStr, QStringLiteral("E18"), QStringLiteral("ISUF"), 8, 9, 0, dest.ISUF,
          QStringLiteral("Inscrição na SUFRAMA"));
    if (Opcoes.ValidarInscricoes && !dest.ISUF.isEmpty() && !ValidarISUF(dest.ISUF))
        alerta(QStringLiteral("E18"), QStringLiteral("ISUF"), QStringLiteral("Inscrição na SUFRAMA"),
               kConteudoInvalido);
    campo(tcStr, QStringLiteral("E18a"), QStringLiteral("IM"), 1, 15, 0, dest.IM,
          QStringLiteral("Inscrição Municipal do Tomador do Serviço"));
    campo(tcStr, QStringLiteral("E19"), QStringLiteral("email"), 1, 60, 0, dest.Email, QStringLiteral("Email"));
    fecha(QStringLiteral("dest"));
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
    auto id = [&f](QStringView sufixo) { // "F" or "G" and the number
        QString texto = f.id[0].left(1).toString();
        texto += sufixo;
        return texto;
    };
    Endereco e{local.cMun, local.xMun, local.UF};
    if (retirada)
        e = AjustarEndereco(m_nfe->Emit.EnderEmit.cPais, local.cMun, local.xMun, local.UF);
    grupo(tag, id(u"01"));
    campoCNPJCPF(id(u"02"), id(u"02a"), local.CNPJCPF, true, false);
    campo(tcStr, id(u"02b"), u"xNome", 2, 60, 0, local.xNome, u"Razão Social ou Nome");
    GerarCamposEndereco(f, local, local.cPais, e);
    campo(tcStr, id(u"14"), u"email", 1, 60, 0, local.Email, u"Email");
    if (local.IE.trimmed() == kIsento)
        campo(tcStr, id(u"15"), u"IE", 0, 14, 1, kIsento, u"Inscrição Estadual");
    else
        campo(tcStr, id(u"15"), u"IE", 2, 14, 0, SoDigitos(local.IE), u"Inscrição Estadual");
    fecha(tag);
}

void TNFeW::GerarAutXML()
{
    for (const TautXMLCollectionItem &aut : m_nfe->autXML) {
        grupo(QStringLiteral("autXML"), QStringLiteral("G50"));
        campoCNPJCPF(QStringLiteral("G51"), QStringLiteral("G52"), aut.CNPJCPF, true, true);
        fecha(QStringLiteral("autXML"));
    }
    if (m_nfe->autXML.Count() > 10)
        alertaOcorrencias(QStringLiteral("G50"), QStringLiteral("autXML"), QString(), 10);
}

// --- items -----------------------------------------------------------------------------------

void TNFeW::GerarDet()
{
    TNFe &nfe = *m_nfe;
    for (int i = 0; i < nfe.Det.Count(); ++i) {
        TDetCollectionItem &det = *nfe.Det.Items(i);
        m_marca.resize(0);
        m_marca += u"det nItem=\"";
        m_marca += QString::number(det.Prod.nItem);
        m_marca += u'"';
        grupo(m_marca, u"H01");
        if (det.Prod.nItem < 1 || det.Prod.nItem > 990) // the schema's item numbers run 1 to 990
            alerta(u"H02", u"nItem", u"Numero do item", kConteudoInvalido);
        if (m_txt.Ativo())
            m_txt.gtCampo(QStringLiteral("nItem"), QString::number(det.Prod.nItem));
        GerarProd(det);
        GerarImposto(det);
        if (pos(det.pDevol))
            GerarImpostoDevol(det);
        m_gerador.IDNivel = QStringLiteral("H01");
        campo(tcStr, QStringLiteral("V01"), QStringLiteral("infAdProd"), 1, 500, 0, det.infAdProd,
              QStringLiteral("Informações Adicionais do Produto"));
        fecha(QStringLiteral("det"));
    }
    if (nfe.Det.Count() > 990)
        alertaOcorrencias(QStringLiteral("H02"), QStringLiteral("nItem"), QStringLiteral("Numero do item"), 990);
}

void TNFeW::GerarProd(const TDetCollectionItem &det)
{
    const TNFe &nfe = *m_nfe;
    const TProd &prod = det.Prod;
    auto gtin = [this](const QString &id, const QString &tag, const QString &valor) {
        if (!valor.isEmpty() && valor != u"SEM GTIN" && !ValidarGTIN(valor))
            alerta(id, tag, QStringLiteral("Código de Barra GTIN"), QStringLiteral("Código GTIN inválido"));
    };
    grupo(QStringLiteral("prod"), QStringLiteral("I01"));
    campo(tcStr, QStringLiteral("I02"), QStringLiteral("cProd"), 1, 60, 1, prod.cProd,
          QStringLiteral("Código do produto ou serviço"));
    campo(tcStr, QStringLiteral("I03"), QStringLiteral("cEAN"), 0, 14, 1, prod.cEAN, QStringLiteral("GTIN"));
    gtin(QStringLiteral("I03"), QStringLiteral("cEAN"), prod.cEAN);
    const bool homologacao = prod.nItem == 1 && nfe.Ide.modelo == 65 && nfe.Ide.tpAmb == taHomologacao;
    campo(tcStr, QStringLiteral("I04"), QStringLiteral("xProd"), 1, 120, 1,
          homologacao ? kXProdHomologacao : prod.xProd, QStringLiteral("Descrição do produto ou serviço"));
    campo(tcStr, QStringLiteral("I05"), QStringLiteral("NCM"), 2, 8, ver(2.0) ? 1 : 0, prod.NCM,
          QStringLiteral("Código NCM"));
    for (const TNVECollectionItem &nve : prod.NVE) {
        campo(tcStr, QStringLiteral("I05a"), QStringLiteral("NVE"), 6, 6, 0, nve.NVE,
              QStringLiteral("Nomenclatura de Valor Aduaneiro e Estatístico"));
        if (!ValidarNVE(nve.NVE))
            alerta(QStringLiteral("I05a"), QStringLiteral("NVE"),
                   QStringLiteral("Nomenclatura de Valor Aduaneiro e Estatístico"), kConteudoInvalido);
    }
    if (prod.NVE.Count() > 8)
        alertaOcorrencias(QStringLiteral("I05a"), QStringLiteral("NVE"), QStringLiteral("Numero do item"), 8);
    const QString cest = SoDigitos(prod.CEST);
    if (ver(4.0)) {
        if (!cest.isEmpty()) {
            campo(tcStr, QStringLiteral("I05c"), QStringLiteral("CEST"), 7, 7, 1, cest,
                  QStringLiteral("Código Especificador da Substituição Tributária"));
            campo(tcStr, QStringLiteral("I05d"), QStringLiteral("indEscala"), 1, 1, 0,
                  IndEscalaToStr(prod.indEscala), QStringLiteral("Indicador de Escala Relevante"));
            campo(tcStr, QStringLiteral("I05e"), QStringLiteral("CNPJFab"), 14, 14, 0, prod.CNPJFab,
                  QStringLiteral("CNPJ do Fabricante da Mercadoria"));
        }
        campo(tcStr, QStringLiteral("I05f"), QStringLiteral("cBenef"), 8, 10, 0, prod.cBenef,
              QStringLiteral("Código de Benefício Fiscal"));
    } else {
        campo(tcStr, QStringLiteral("I05c"), QStringLiteral("CEST"), 7, 7, 0, cest,
              QStringLiteral("Código Especificador da Substituição Tributária"));
    }
    campo(tcStr, QStringLiteral("I06"), QStringLiteral("EXTIPI"), 2, 3, 0, prod.EXTIPI, QStringLiteral("EX_TIPI"));
    campo(tcEsp, QStringLiteral("I08"), QStringLiteral("CFOP"), 4, 4, 1, SoDigitos(prod.CFOP),
          QStringLiteral("Código Fiscal de Operações e Prestações"));
    campo(tcStr, QStringLiteral("I09"), QStringLiteral("uCom"), 1, 6, 1, prod.uCom, QStringLiteral("Unidade Comercial"));
    campoDec(tcDe4, QStringLiteral("I10"), QStringLiteral("qCom"), 0, 15, 1, prod.qCom,
             QStringLiteral("Quantidade Comercial"));
    campoDuplo(ver(2.0) ? tcDe10 : tcDe4, QStringLiteral("I10a"), QStringLiteral("vUnCom"), 0, 21, 1, prod.vUnCom,
          QStringLiteral("Valor Unitário de Comercialização"));
    campoDec(tcDe2, QStringLiteral("I11"), QStringLiteral("vProd"), 0, 15, 1, prod.vProd,
             QStringLiteral("Valor Total Bruto dos Produtos ou Serviços"));
    campo(tcStr, QStringLiteral("I12"), QStringLiteral("cEANTrib"), 0, 14, 1, prod.cEANTrib,
          QStringLiteral("GTIN da unidade tributável"));
    gtin(QStringLiteral("I12"), QStringLiteral("cEANTrib"), prod.cEANTrib);
    campo(tcStr, QStringLiteral("I13"), QStringLiteral("uTrib"), 1, 6, 1, prod.uTrib,
          QStringLiteral("Unidade Tributável"));
    campoDec(tcDe4, QStringLiteral("I14"), QStringLiteral("qTrib"), 0, 15, 1, prod.qTrib,
             QStringLiteral("Quantidade Tributável"));
    campoDuplo(ver(2.0) ? tcDe10 : tcDe4, QStringLiteral("I14a"), QStringLiteral("vUnTrib"), 0, 21, 1, prod.vUnTrib,
          QStringLiteral("Valor Unitário de tributação"));
    campoDec(tcDe2, QStringLiteral("I15"), QStringLiteral("vFrete"), 0, 15, 0, prod.vFrete,
             QStringLiteral("Valor Total do Frete"));
    campoDec(tcDe2, QStringLiteral("I16"), QStringLiteral("vSeg"), 0, 15, 0, prod.vSeg,
             QStringLiteral("Valor Total do Seguro"));
    campoDec(tcDe2, QStringLiteral("I17"), QStringLiteral("vDesc"), 0, 15, 0, prod.vDesc,
             QStringLiteral("Valor do Desconto"));
    campoDec(tcDe2, QStringLiteral("I17a"), QStringLiteral("vOutro"), 0, 15, 0, prod.vOutro,
             QStringLiteral("Outras despesas acessórias"));
    if (ver(2.0))
        campo(tcStr, QStringLiteral("I17b"), QStringLiteral("indTot"), 1, 1, 1, IndTotToStr(prod.IndTot),
              QStringLiteral("Indica se valor do Item (vProd) entra no valor total da NF-e"));
    GerarDI(prod);
    GerarDetExport(prod);
    campo(tcStr, QStringLiteral("I60"), QStringLiteral("xPed"), 1, 15, 0, prod.xPed,
          QStringLiteral("Número do Pedido de Compra"));
    campo(tcStr, QStringLiteral("I61"), QStringLiteral("nItemPed"), 1, 6, 0, SoDigitos(prod.nItemPed),
          QStringLiteral("Item do Pedido de Compra"));
    campo(tcStr, QStringLiteral("I70"), QStringLiteral("nFCI"), 36, 36, 0, prod.nFCI,
          QStringLiteral("Número de controle da FCI"));
    if (ver(4.0))
        GerarRastro(prod);
    if (!prod.veicProd.chassi.trimmed().isEmpty())
        GerarVeicProd(prod.veicProd);
    GerarMed(prod);
    GerarArma(prod);
    if (prod.comb.cProdANP > 0)
        GerarComb(prod.comb);
    campo(tcStr, QStringLiteral("LB01"), QStringLiteral("nRECOPI"), 20, 20, 0, prod.nRECOPI,
          QStringLiteral("Número do RECOPI"));
    if (!prod.nRECOPI.trimmed().isEmpty() && !ValidarNumeroRECOPI(prod.nRECOPI))
        alerta(QStringLiteral("LB01"), QStringLiteral("nRECOPI"), QStringLiteral("Número do RECOPI"),
               kConteudoInvalido);
    fecha(QStringLiteral("prod"));
}

void TNFeW::GerarDI(const TProd &prod)
{
    for (const TDICollectionItem &di : prod.DI) {
        grupo(QStringLiteral("DI"), QStringLiteral("I18"));
        campo(tcStr, QStringLiteral("I19"), QStringLiteral("nDI"), 1, 12, 1, di.nDi,
              QStringLiteral("Número do Documento de Importação"));
        if (!ValidarNumeroDI(di.nDi) && !ValidarNumeroDIComDigito(di.nDi))
            alerta(QStringLiteral("I19"), QStringLiteral("nDI"), QStringLiteral("Número do Documento de Importação"),
                   kConteudoInvalido);
        campo(tcDat, QStringLiteral("I20"), QStringLiteral("dDI"), 10, 10, 1, di.dDi,
              QStringLiteral("Data de registro da DI"));
        campo(tcStr, QStringLiteral("I21"), QStringLiteral("xLocDesemb"), 1, 60, 1, di.xLocDesemb,
              QStringLiteral("Local de desembaraço"));
        campo(tcStr, QStringLiteral("I22"), QStringLiteral("UFDesemb"), 2, 2, 1, di.UFDesemb,
              QStringLiteral("UF onde ocorreu o desembaraço"));
        if (!ValidarUF(di.UFDesemb))
            alerta(QStringLiteral("I22"), QStringLiteral("UFDesemb"), QStringLiteral("UF onde ocorreu o desembaraço"),
                   kConteudoInvalido);
        campo(tcDat, QStringLiteral("I23"), QStringLiteral("dDesemb"), 10, 10, 1, di.dDesemb,
              QStringLiteral("Data do desembaraço"));
        if (ver(3.0)) {
            campo(tcStr, QStringLiteral("I23a"), QStringLiteral("tpViaTransp"), 1, 2, 1,
                  TpViaTranspToStr(di.tpViaTransp), QStringLiteral("Via de transporte"));
            campoDec(tcDe2, QStringLiteral("I23b"), QStringLiteral("vAFRMM"), 0, 15,
                     di.tpViaTransp == tvMaritima ? 1 : 0, di.vAFRMM, QStringLiteral("Valor do AFRMM"));
            campo(tcStr, QStringLiteral("I23c"), QStringLiteral("tpIntermedio"), 1, 1, 1,
                  TpIntermedioToStr(di.tpIntermedio), QStringLiteral("Forma de importação"));
            campo(tcStr, QStringLiteral("I23d"), QStringLiteral("CNPJ"), 14, 14, 0, di.CNPJ,
                  QStringLiteral("CNPJ do adquirente ou encomendante"));
            campo(tcStr, QStringLiteral("I23e"), QStringLiteral("UFTerceiro"), 2, 2, 0, di.UFTerceiro,
                  QStringLiteral("UF do adquirente ou encomendante"));
            if (!di.UFTerceiro.isEmpty() && !ValidarUF(di.UFTerceiro))
                alerta(QStringLiteral("I23e"), QStringLiteral("UFTerceiro"),
                       QStringLiteral("UF do adquirente ou encomendante"), kConteudoInvalido);
        }
        campo(tcStr, QStringLiteral("I24"), QStringLiteral("cExportador"), 1, 60, 1, di.cExportador,
              QStringLiteral("Código do exportador"));
        for (const TAdiCollectionItem &adi : di.adi) {
            grupo(QStringLiteral("adi"), QStringLiteral("I25"));
            campo(tcInt, QStringLiteral("I26"), QStringLiteral("nAdicao"), 1, 3, 1, adi.nAdicao,
                  QStringLiteral("Número da adição"));
            campo(tcInt, QStringLiteral("I27"), QStringLiteral("nSeqAdic"), 1, 3, 1, adi.nSeqAdi,
                  QStringLiteral("Número sequencial do item"));
            campo(tcStr, QStringLiteral("I28"), QStringLiteral("cFabricante"), 1, 60, 1, adi.cFabricante,
                  QStringLiteral("Código do fabricante estrangeiro"));
            campoDec(tcDe2, QStringLiteral("I29"), QStringLiteral("vDescDI"), 0, 15, 0, adi.vDescDI,
                     QStringLiteral("Valor do desconto do item"));
            campo(tcStr, QStringLiteral("I29a"), QStringLiteral("nDraw"), 9, 11, 0, adi.nDraw,
                  QStringLiteral("Número do ato concessório de Drawback"));
            if (!adi.nDraw.trimmed().isEmpty() && !ValidarNumeroDrawback(adi.nDraw))
                alerta(QStringLiteral("I29a"), QStringLiteral("nDraw"),
                       QStringLiteral("Número do ato concessório de Drawback"), kConteudoInvalido);
            fecha(QStringLiteral("adi"));
        }
        if (di.adi.Count() > 100)
            alertaOcorrencias(QStringLiteral("I25"), QStringLiteral("adi"), QStringLiteral("Numero do item"), 100);
        fecha(QStringLiteral("DI"));
    }
    if (prod.DI.Count() > 100)
        alertaOcorrencias(QStringLiteral("I18"), QStringLiteral("DI"), QStringLiteral("Numero do item"), 100);
}

void TNFeW::GerarDetExport(const TProd &prod)
{
    for (const TdetExportCollectionItem &ex : prod.detExport) {
        grupo(QStringLiteral("detExport"), QStringLiteral("I50"));
        campo(tcStr, QStringLiteral("I51"), QStringLiteral("nDraw"), 9, 11, 0, ex.nDraw,
              QStringLiteral("Número do ato concessório de Drawback"));
        if (!ex.nDraw.trimmed().isEmpty() && !ValidarNumeroDrawback(ex.nDraw))
            alerta(QStringLiteral("I51"), QStringLiteral("nDraw"),
                   QStringLiteral("Número do ato concessório de Drawback"), kConteudoInvalido);
        if (!ex.nRE.isEmpty() || !ex.chNFe.isEmpty()) {
            grupo(QStringLiteral("exportInd"), QStringLiteral("I52"));
            campo(tcStr, QStringLiteral("I53"), QStringLiteral("nRE"), 12, 12, 1, ex.nRE,
                  QStringLiteral("Registro de exportação"));
            if (!ValidarNumeroRE(ex.nRE))
                alerta(QStringLiteral("I53"), QStringLiteral("nRE"), QStringLiteral("Registro de exportação"),
                       kConteudoInvalido);
            campo(tcEsp, QStringLiteral("I54"), QStringLiteral("chNFe"), 44, 44, 1, SoDigitos(ex.chNFe),
                  QStringLiteral("Chave de acesso da NF-e recebida para exportação"));
            if (!ValidarChaveAcesso(ex.chNFe))
                alerta(QStringLiteral("I54"), QStringLiteral("chNFe"),
                       QStringLiteral("Chave de acesso da NF-e recebida para exportação"), kConteudoInvalido);
            campoDec(tcDe4, QStringLiteral("I55"), QStringLiteral("qExport"), 0, 15, 1, ex.qExport,
                     QStringLiteral("Quantidade do item realmente exportado"));
            fecha(QStringLiteral("exportInd"));
        }
        fecha(QStringLiteral("detExport"));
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
    campoDec(tcDe3, id[1], u"qLote", 0, 11, 1, lote.qLote, u"Quantidade de produto no lote");
    campo(tcDat, id[2], u"dFab", 10, 10, 1, lote.dFab, u"Data de fabricação");
    campo(tcDat, id[3], u"dVal", 10, 10, 1, lote.dVal, u"Data de validade");
}

void TNFeW::GerarRastro(const TProd &prod)
{
    for (const TRastroCollectionItem &r : prod.rastro) {
        grupo(QStringLiteral("rastro"), QStringLiteral("I80"));
        GerarCamposLote({u"I81", u"I82", u"I83", u"I84"}, r);
        campo(tcStr, QStringLiteral("I85"), QStringLiteral("cAgreg"), 1, 20, 0, r.cAgreg,
              QStringLiteral("Código de Agregação"));
        fecha(QStringLiteral("rastro"));
    }
    if (prod.rastro.Count() > 500)
        alertaOcorrencias(QStringLiteral("I80"), QStringLiteral("rastro"), QStringLiteral("Numero do item"), 500);
}

void TNFeW::GerarVeicProd(const TveicProd &v)
{
    grupo(QStringLiteral("veicProd"), QStringLiteral("J01"));
    auto s = [this](QStringView id, QStringView tag, int min, int max, const QString &valor) {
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
    if (ver(2.0)) {
        s(u"J24", u"cCorDENATRAN", 0, 2, v.cCorDENATRAN);
        n(u"J25", u"lota", 1, 3, v.lota);
        n(u"J26", u"tpRest", 1, 1, v.tpRest);
    }
    fecha(QStringLiteral("veicProd"));
}

void TNFeW::GerarMed(const TProd &prod)
{
    for (const TmedCollectionItem &m : prod.med) {
        grupo(QStringLiteral("med"), QStringLiteral("K01"));
        if (ver(4.0)) {
            campo(tcStr, QStringLiteral("K01a"), QStringLiteral("cProdANVISA"), 6, 13, 1, m.cProdANVISA,
                  QStringLiteral("Código de Produto da ANVISA"));
            if (m.cProdANVISA.size() == 6 && m.cProdANVISA != kIsento)
                alerta(QStringLiteral("K01a"), QStringLiteral("cProdANVISA"),
                       QStringLiteral("Código de Produto da ANVISA"), QStringLiteral("Valor inválido."));
            campo(tcStr, QStringLiteral("K01b"), QStringLiteral("xMotivoIsencao"), 1, 255, 0, m.xMotivoIsencao,
                  QStringLiteral("Motivo da isenção da ANVISA"));
        } else {
            GerarCamposLote({u"K02", u"K03", u"K04", u"K05"}, m);
        }
        campoDec(tcDe2, QStringLiteral("K06"), QStringLiteral("vPMC"), 0, 15, 1, m.vPMC,
                 QStringLiteral("Preço máximo consumidor"));
        fecha(QStringLiteral("med"));
    }
    const int maximo = ver(4.0) ? 1 : 500;
    if (prod.med.Count() > maximo)
        alertaOcorrencias(QStringLiteral("K01"), QStringLiteral("med"), QStringLiteral("Numero do item"), maximo);
}

void TNFeW::GerarArma(const TProd &prod)
{
    for (const TarmaCollectionItem &a : prod.arma) {
        grupo(QStringLiteral("arma"), QStringLiteral("L01"));
        campo(tcStr, QStringLiteral("L02"), QStringLiteral("tpArma"), 1, 1, 1, TpArmaToStr(a.tpArma),
              QStringLiteral("Indicador do tipo de arma de fogo"));
        campo(tcStr, QStringLiteral("L03"), QStringLiteral("nSerie"), 1, 15, 1, a.nSerie,
              QStringLiteral("Número de série da arma"));
        campo(tcStr, QStringLiteral("L04"), QStringLiteral("nCano"), 1, 15, 1, a.nCano,
              QStringLiteral("Número de série do cano"));
        campo(tcStr, QStringLiteral("L05"), QStringLiteral("descr"), 1, 256, 1, a.descr,
              QStringLiteral("Descrição completa da arma"));
        fecha(QStringLiteral("arma"));
    }
    if (prod.arma.Count() > 500)
        alertaOcorrencias(QStringLiteral("L01"), QStringLiteral("arma"), QStringLiteral("Numero do item"), 500);
}

void TNFeW::GerarComb(const TComb &c)
{
    grupo(QStringLiteral("comb"), QStringLiteral("LA01"));
    campo(tcInt, QStringLiteral("LA02"), QStringLiteral("cProdANP"), 9, 9, 1, c.cProdANP,
          QStringLiteral("Código de produto da ANP"));
    if (ver(4.0)) {
        campo(tcStr, QStringLiteral("LA03"), QStringLiteral("descANP"), 2, 95, 1, c.descANP,
              QStringLiteral("Descrição do produto conforme ANP"));
        if (c.cProdANP == 210203001) {
            const Decimal4 cem = Decimal4::fromRaw(100 * Decimal4::Scale);
            auto perc = [&](QStringView id, QStringView tag, const Decimal4 &v) {
                if (v == cem)
                    campoDec(tcDe2, id, tag, 1, 7, 0, v);
                else
                    campoDec(tcDe4, id, tag, 1, 7, 1, v);
            };
            perc(u"LA03a", u"pGLP", c.pGLP);
            perc(u"LA03b", u"pGNn", c.pGNn);
            perc(u"LA03c", u"pGNi", c.pGNi);
            campoDec(tcDe2, QStringLiteral("LA03d"), QStringLiteral("vPart"), 1, 15, 1, c.vPart,
                     QStringLiteral("Valor de partida"));
        }
    } else {
        campoDec(tcDe4, QStringLiteral("LA03"), QStringLiteral("pMixGN"), 0, 6, 0, c.pMixGN,
                 QStringLiteral("Percentual de Gás Natural"));
    }
    if (!c.CODIF.trimmed().isEmpty())
        campo(tcEsp, QStringLiteral("LA04"), QStringLiteral("CODIF"), 0, 21, 1, c.CODIF,
              QStringLiteral("Código de autorização / registro do CODIF"));
    if (!c.qTemp.isZero())
        campoDec(tcDe4, QStringLiteral("LA05"), QStringLiteral("qTemp"), 1, 16, 1, c.qTemp,
                 QStringLiteral("Quantidade de combustível faturada à temperatura ambiente"));
    const bool antigos = pos(c.ICMS.vBCICMS) || pos(c.ICMS.vICMS) || pos(c.ICMS.vBCICMSST) || pos(c.ICMS.vICMSST)
                         || pos(c.ICMSInter.vBCICMSSTDest) || pos(c.ICMSInter.vICMSSTDest)
                         || pos(c.ICMSCons.vBCICMSSTCons) || pos(c.ICMSCons.vICMSSTCons);
    if (ver(2.0) || !antigos) {
        campo(tcStr, QStringLiteral("LA06"), QStringLiteral("UFCons"), 2, 2, 1, c.UFcons,
              QStringLiteral("Sigla da UF de consumo"));
        if (!ValidarUF(c.UFcons))
            alerta(QStringLiteral("LA06"), QStringLiteral("UFCons"), QStringLiteral("Sigla da UF de consumo"),
                   kConteudoInvalido);
        GerarCIDE(c.CIDE);
        if (c.encerrante.nBico > 0)
            GerarEncerrante(c.encerrante);
    } else {
        GerarCIDE(c.CIDE);
        grupo(QStringLiteral("ICMSComb"), QStringLiteral("L109"));
        campoDec(tcDe2, QStringLiteral("L110"), QStringLiteral("vBCICMS"), 1, 15, 1, c.ICMS.vBCICMS);
        campoDec(tcDe2, QStringLiteral("L111"), QStringLiteral("vICMS"), 1, 15, 1, c.ICMS.vICMS);
        campoDec(tcDe2, QStringLiteral("L112"), QStringLiteral("vBCICMSST"), 1, 15, 1, c.ICMS.vBCICMSST);
        campoDec(tcDe2, QStringLiteral("L113"), QStringLiteral("vICMSST"), 1, 15, 1, c.ICMS.vICMSST);
        fecha(QStringLiteral("ICMSComb"));
        if (pos(c.ICMSInter.vBCICMSSTDest) || pos(c.ICMSInter.vICMSSTDest)) {
            grupo(QStringLiteral("ICMSInter"), QStringLiteral("L114"));
            campoDec(tcDe2, QStringLiteral("L115"), QStringLiteral("vBCICMSSTDest"), 1, 15, 1,
                     c.ICMSInter.vBCICMSSTDest);
            campoDec(tcDe2, QStringLiteral("L116"), QStringLiteral("vICMSSTDest"), 1, 15, 1, c.ICMSInter.vICMSSTDest);
            fecha(QStringLiteral("ICMSInter"));
        }
        if (pos(c.ICMSCons.vBCICMSSTCons) || pos(c.ICMSCons.vICMSSTCons) || !c.ICMSCons.UFcons.trimmed().isEmpty()) {
            grupo(QStringLiteral("ICMSCons"), QStringLiteral("L117"));
            campoDec(tcDe2, QStringLiteral("L118"), QStringLiteral("vBCICMSSTCons"), 1, 15, 1,
                     c.ICMSCons.vBCICMSSTCons);
            campoDec(tcDe2, QStringLiteral("L119"), QStringLiteral("vICMSSTCons"), 1, 15, 1, c.ICMSCons.vICMSSTCons);
            campo(tcStr, QStringLiteral("L120"), QStringLiteral("UFCons"), 2, 2, 1, c.ICMSCons.UFcons);
            if (!ValidarUF(c.ICMSCons.UFcons))
                alerta(QStringLiteral("L120"), QStringLiteral("UFCons"), QString(), kConteudoInvalido);
            fecha(QStringLiteral("ICMSCons"));
        }
    }
    fecha(QStringLiteral("comb"));
}

void TNFeW::GerarCIDE(const TCIDE &cide)
{
    if (!pos(cide.qBCProd) && !pos(cide.vAliqProd) && !pos(cide.vCIDE))
        return;
    grupo(QStringLiteral("CIDE"), QStringLiteral("L105"));
    campoDec(tcDe4, QStringLiteral("LA08"), QStringLiteral("qBCProd"), 1, 16, 1, cide.qBCProd,
             QStringLiteral("BC da CIDE"));
    campoDec(tcDe4, QStringLiteral("LA09"), QStringLiteral("vAliqProd"), 1, 15, 1, cide.vAliqProd,
             QStringLiteral("Valor da alíquota da CIDE"));
    campoDec(tcDe2, QStringLiteral("LA10"), QStringLiteral("vCIDE"), 1, 15, 1, cide.vCIDE,
             QStringLiteral("Valor da CIDE"));
    fecha(QStringLiteral("CIDE"));
}

void TNFeW::GerarEncerrante(const Tencerrante &enc)
{
    grupo(QStringLiteral("encerrante"), QStringLiteral("LA11"));
    campo(tcInt, QStringLiteral("LA12"), QStringLiteral("nBico"), 1, 3, 1, enc.nBico, QStringLiteral("Número do bico"));
    campo(tcInt, QStringLiteral("LA13"), QStringLiteral("nBomba"), 1, 3, 0, enc.nBomba,
          QStringLiteral("Número da bomba"));
    campo(tcInt, QStringLiteral("LA14"), QStringLiteral("nTanque"), 1, 3, 1, enc.nTanque,
          QStringLiteral("Número do tanque"));
    campoDec(tcDe3, QStringLiteral("LA15"), QStringLiteral("vEncIni"), 1, 15, 1, enc.vEncIni,
             QStringLiteral("Valor do encerrante no início do abastecimento"));
    campoDec(tcDe3, QStringLiteral("LA16"), QStringLiteral("vEncFin"), 1, 15, 1, enc.vEncFin,
             QStringLiteral("Valor do encerrante no final do abastecimento"));
    fecha(QStringLiteral("encerrante"));
}

// --- item taxes ------------------------------------------------------------------------------

void TNFeW::GerarImposto(TDetCollectionItem &det)
{
    TImposto &imp = det.Imposto;
    grupo(QStringLiteral("imposto"), QStringLiteral("M01"));
    campoDec(tcDe2, QStringLiteral("M02"), QStringLiteral("vTotTrib"), 1, 15, 0, imp.vTotTrib,
             QStringLiteral("Valor aproximado total de tributos"));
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
    if (pos(imp.ICMSUFDest.pICMSInterPart))
        GerarICMSUFDest(imp.ICMSUFDest);
    fecha(QStringLiteral("imposto"));
}

void TNFeW::GerarICMS(const TICMS &i)
{
    const TNFe &nfe = *m_nfe;
    const bool simples = nfe.Emit.CRT == crtSimplesNacional;

    // Name of the inner group; empty for a situation with no group of its own.
    QString sufixo;
    if (simples) {
        sufixo = CSOSNToSufixoGrupo(i.CSOSN);
    } else {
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

    const bool forcado = Opcoes.ForcarGerarTagRejeicao938 == fgtSempre
                         || (Opcoes.ForcarGerarTagRejeicao938 == fgtSomenteProducao && nfe.Ide.tpAmb == taProducao)
                         || (Opcoes.ForcarGerarTagRejeicao938 == fgtSomenteHomologacao
                             && nfe.Ide.tpAmb == taHomologacao);
    auto m = [this](QStringView id, QStringView tag, const Decimal4 &v, int oc = 1) {
        campoDec(tcDe2, id, tag, 1, 15, oc, v);
    };
    auto p = [this](QStringView id, QStringView tag, const Decimal4 &v, int oc = 1) {
        campoPerc(id, tag, oc, v);
    };
    auto modBC = [&] {
        campo(tcStr, QStringLiteral("N13"), QStringLiteral("modBC"), 1, 1, 1, ModBCToStr(i.modBC),
              QStringLiteral("Modalidade de determinação da BC do ICMS"));
    };
    auto own = [&] {
        modBC();
        m(u"N15", u"vBC", i.vBC);
        p(u"N16", u"pICMS", i.pICMS);
        m(u"N17", u"vICMS", i.vICMS);
    };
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
        campo(tcStr, QStringLiteral("N18"), QStringLiteral("modBCST"), 1, 1, 1, ModBCSTToStr(i.modBCST),
              QStringLiteral("Modalidade de determinação da BC do ICMS ST"));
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
    auto relief = [&](double desde) {
        if (pos(i.vICMSDeson) && ver(desde)) {
            m(u"N28a", u"vICMSDeson", i.vICMSDeson);
            campo(tcStr, QStringLiteral("N28"), QStringLiteral("motDesICMS"), 1, 2, 1,
                  MotDesICMSToStr(i.motDesICMS), QStringLiteral("Motivo da desoneração do ICMS"));
        }
    };
    auto sharing = [&] {
        p(u"N25", u"pBCOp", i.pBCOp);
        campo(tcStr, QStringLiteral("N24"), QStringLiteral("UFST"), 2, 2, 1, i.UFST,
              QStringLiteral("UF para qual é devido o ICMS ST"));
    };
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
                m(u"N26b", u"vICMSSubstituto", i.vICMSSubstituto, forcado ? 1 : 0);
            }
            m(u"N27", u"vICMSSTRet", i.vICMSSTRet);
        }
        if (ver(4.0)) {
            fcpstRet(1);
            efetivo();
        }
    };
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
        campo(tcStr, QStringLiteral("N11"), QStringLiteral("orig"), 1, 1, 1, OrigToStr(i.orig),
              QStringLiteral("Origem da mercadoria"));
    };

    Junta grupoInterno, idInterno; // the inner group's tag and identifier, put together on the stack
    grupo(QStringLiteral("ICMS"), QStringLiteral("N01"));
    if (simples) {
        grupo(grupoInterno.junta(u"ICMSSN", sufixo), idInterno.junta(u"N", CSOSNToIdGrupo(i.CSOSN)));
        orig();
        campo(tcStr, QStringLiteral("N12a"), QStringLiteral("CSOSN"), 3, 3, 1, CSOSNToStr(i.CSOSN),
              QStringLiteral("Código de Situação da Operação – SIMPLES NACIONAL"));
        switch (i.CSOSN) {
        case csosn101:
            credit();
            break;
        case csosn201:
            st();
            fcpst(0);
            credit();
            break;
        case csosn202:
        case csosn203:
            st();
            fcpst(1);
            break;
        case csosn500:
            retained(true);
            break;
        case csosn900:
            ownIfFilled();
            if (pos(i.vBCST) || pos(i.vICMSST)) {
                st();
                fcpst(1);
            } else {
                fcpForaDoGrupo(i.vBCFCPST, i.pFCPST, i.vFCPST, u"N23d", u"vFCPST");
            }
            if (pos(i.pCredSN))
                credit();
            break;
        default: // 102, 103, 300, 400: origin and code only
            break;
        }
        fecha(grupoInterno.junta(u"ICMSSN", sufixo));
        fecha(QStringLiteral("ICMS"));
        return;
    }

    grupo(grupoInterno.junta(u"ICMS", sufixo), idInterno.junta(u"N", CSTICMSToIdGrupo(i.CST)));
    orig();
    campo(tcStr, QStringLiteral("N12"), QStringLiteral("CST"), 2, 2, 1, CSTICMSToStr(i.CST),
          QStringLiteral("Tributação do ICMS"));
    switch (i.CST) {
    case cst00:
        own();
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
        campoDec(tcDe2, QStringLiteral("N14"), QStringLiteral("pRedBC"), 1, 5, 0, i.pRedBC);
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
        if (!ver(3.10)) {
            m(u"N17", u"vICMS", i.vICMS, 0);
            if (pos(i.vICMS))
                campo(tcStr, QStringLiteral("N28"), QStringLiteral("motDesICMS"), 1, 1, 0,
                      MotDesICMSToStr(i.motDesICMS), QStringLiteral("Motivo da desoneração do ICMS"));
        } else {
            relief(3.10);
        }
        break;
    case cst51:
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
            campoDec(tcDe2, QStringLiteral("N19"), QStringLiteral("pMVAST"), 1, 5, 0, i.pMVAST);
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
    fecha(QStringLiteral("ICMS"));
}

void TNFeW::GerarIPI(TIPI &ipi)
{
    if (m_nfe->Ide.modelo != 55)
        return;
    const bool naoTributado = ipi.CST != ipi00 && ipi.CST != ipi49 && ipi.CST != ipi50 && ipi.CST != ipi99;
    if (naoTributado && !Opcoes.GerarTagIPIparaNaoTributado)
        return;
    if (ipi.cEnq.isEmpty() && ipi.CST == ipi00 && ipi.vBC.isZero() && ipi.qUnid.isZero() && ipi.vUnid.isZero()
        && ipi.pIPI.isZero() && ipi.vIPI.isZero())
        return;
    grupo(QStringLiteral("IPI"), QStringLiteral("O01"));
    if (!ver(4.0))
        campo(tcStr, QStringLiteral("O02"), QStringLiteral("clEnq"), 1, 5, 0, ipi.clEnq,
              QStringLiteral("Classe de enquadramento do IPI"));
    campo(tcStr, QStringLiteral("O03"), QStringLiteral("CNPJProd"), 14, 14, 0, ipi.CNPJProd,
          QStringLiteral("CNPJ do produtor da mercadoria"));
    campo(tcStr, QStringLiteral("O04"), QStringLiteral("cSelo"), 1, 60, 0, ipi.cSelo,
          QStringLiteral("Código do selo de controle IPI"));
    campo(tcInt, QStringLiteral("O05"), QStringLiteral("qSelo"), 1, 12, 0, ipi.qSelo,
          QStringLiteral("Quantidade de selo de controle"));
    if (ipi.cEnq.isEmpty())
        ipi.cEnq = QStringLiteral("999");
    campo(tcStr, QStringLiteral("O06"), QStringLiteral("cEnq"), 3, 3, 1, ipi.cEnq,
          QStringLiteral("Código de Enquadramento Legal do IPI"));
    const QString cst = CSTIPIToStr(ipi.CST);
    if (naoTributado) {
        grupo(QStringLiteral("IPINT"), QStringLiteral("O08"));
        campo(tcStr, QStringLiteral("O09"), QStringLiteral("CST"), 2, 2, 1, cst, QStringLiteral("Código da situação tributária do IPI"));
        fecha(QStringLiteral("IPINT"));
    } else {
        const Decimal4 porValor = ipi.pIPI + ipi.vBC;
        const Decimal4 porUnidade = ipi.vUnid + ipi.qUnid;
        if (pos(porValor) && pos(porUnidade))
            alerta(QStringLiteral("O07"), QStringLiteral("IPITrib"), QString(),
                   QStringLiteral("As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>"));
        grupo(QStringLiteral("IPITrib"), QStringLiteral("O07"));
        campo(tcStr, QStringLiteral("O09"), QStringLiteral("CST"), 2, 2, 1, cst, QStringLiteral("Código da situação tributária do IPI"));
        if (!pos(porUnidade)) {
            campoDec(tcDe2, QStringLiteral("O10"), QStringLiteral("vBC"), 1, 15, 1, ipi.vBC,
                     QStringLiteral("Valor da BC do IPI"));
            campoPerc(QStringLiteral("O13"), QStringLiteral("pIPI"), 1, ipi.pIPI, QStringLiteral("Alíquota do IPI"));
        } else {
            campoDec(tcDe4, QStringLiteral("O11"), QStringLiteral("qUnid"), 1, 16, 1, ipi.qUnid,
                     QStringLiteral("Quantidade total na unidade padrão"));
            campoDec(tcDe4, QStringLiteral("O12"), QStringLiteral("vUnid"), 1, 15, 1, ipi.vUnid,
                     QStringLiteral("Valor por Unidade Tributável"));
        }
        campoDec(tcDe2, QStringLiteral("O14"), QStringLiteral("vIPI"), 1, 15, 1, ipi.vIPI,
                 QStringLiteral("Valor do IPI"));
        fecha(QStringLiteral("IPITrib"));
    }
    fecha(QStringLiteral("IPI"));
}

void TNFeW::GerarII(const TDetCollectionItem &det)
{
    const TII &ii = det.Imposto.II;
    if (!pos(ii.vBc) && !pos(ii.vDespAdu) && !pos(ii.vII) && !pos(ii.vIOF)
        && !SoDigitos(det.Prod.CFOP).startsWith(u'3'))
        return;
    grupo(QStringLiteral("II"), QStringLiteral("P01"));
    campoDec(tcDe2, QStringLiteral("P02"), QStringLiteral("vBC"), 1, 15, 1, ii.vBc, QStringLiteral("Valor BC do II"));
    campoDec(tcDe2, QStringLiteral("P03"), QStringLiteral("vDespAdu"), 1, 15, 1, ii.vDespAdu,
             QStringLiteral("Valor das despesas aduaneiras"));
    campoDec(tcDe2, QStringLiteral("P04"), QStringLiteral("vII"), 1, 15, 1, ii.vII,
             QStringLiteral("Valor do Imposto de Importação"));
    campoDec(tcDe2, QStringLiteral("P05"), QStringLiteral("vIOF"), 1, 15, 1, ii.vIOF, QStringLiteral("Valor do IOF"));
    fecha(QStringLiteral("II"));
}

namespace {

// The inner-group family of a PIS/COFINS situation code.
enum class FamiliaPisCofins { Aliq, Qtde, NT, Outr };

FamiliaPisCofins familia(int codigo)
{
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
    return codigo == 1 || codigo == 2 || codigo == 3 || (codigo >= 50 && codigo <= 98);
}

} // namespace

// PIS and COFINS, and their substitution groups, follow the same rules; only the tags, the
// identifiers and the descriptions differ. Everything is spelt out here so that a build copies no
// text.
struct TNFeW::TagsPisCofins
{
    QStringView imposto;   // "PIS", "COFINS": the group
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
        campoDec(tcDe4, id[3], u"qBCProd", 1, 16, 1, v.qBCProd, t.descricao[4]);
        campoDec(tcDe4, id[4], u"vAliqProd", 1, 15, 1, v.vAliqProd, t.descricao[5]);
    } else {
        campoDec(tcDe2, id[0], u"vBC", 1, 15, 1, v.vBC, t.descricao[1]);
        campoPerc(id[1], t.tagAliq, 1, v.aliq, t.descricao[2]);
    }
    campoDec(tcDe2, id[2], t.tagValor, 1, 15, 1, v.valor, t.descricao[3]);
}

void TNFeW::GerarPisCofins(const TagsPisCofins &t, int codigo, const QString &cst, const ValoresPisCofins &v)
{
    const bool zerado = v.vBC.isZero() && v.aliq.isZero() && v.valor.isZero() && v.qBCProd.isZero()
                        && v.vAliqProd.isZero();
    if (m_nfe->Ide.modelo != 55 && zerado && podeOmitir(codigo))
        return;
    const FamiliaPisCofins f = familia(codigo);
    const int interno = int(f);
    grupo(t.imposto, t.idGrupo);
    bool porQtde = f == FamiliaPisCofins::Qtde;
    if (f == FamiliaPisCofins::Outr) {
        porQtde = pos(v.vAliqProd + v.qBCProd);
        if (pos(v.aliq + v.vBC) && porQtde)
            alerta(t.idInternos[interno], t.internos[interno], QStringView(), alertaConjunto(t.tagAliq));
    }
    grupo(t.internos[interno], t.idInternos[interno]);
    campo(tcStr, t.idCST, u"CST", 2, 2, 1, cst, t.descricao[0]);
    if (f != FamiliaPisCofins::NT)
        GerarPisCofinsCampos(t, t.id, porQtde, v);
    fecha(t.internos[interno]);
    fecha(t.imposto);
}

void TNFeW::GerarPisCofinsST(const TagsPisCofins &t, const ValoresPisCofins &v)
{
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
    GerarPisCofinsCampos(t, t.idST, !porValor, v);
    fecha(t.grupoST);
}

void TNFeW::GerarPIS(const TPIS &pis)
{
    const QString cst = CSTPISToStr(pis.CST);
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
    if (!pos(iss.vBC) && !pos(iss.vAliq) && !pos(iss.vISSQN) && iss.cMunFG < 1 && iss.cListServ.isEmpty())
        return;
    grupo(QStringLiteral("ISSQN"), QStringLiteral("U01"));
    campoDec(tcDe2, QStringLiteral("U02"), QStringLiteral("vBC"), 1, 15, 1, iss.vBC,
             QStringLiteral("Valor da Base de Cálculo do ISSQN"));
    campoPerc(QStringLiteral("U03"), QStringLiteral("vAliq"), 1, iss.vAliq, QStringLiteral("Alíquota do ISSQN"));
    campoDec(tcDe2, QStringLiteral("U04"), QStringLiteral("vISSQN"), 1, 15, 1, iss.vISSQN,
             QStringLiteral("Valor do ISSQN"));
    campo(tcInt, QStringLiteral("U05"), QStringLiteral("cMunFG"), 7, 7, 1, iss.cMunFG,
          QStringLiteral("Código do município de ocorrência do fato gerador do ISSQN"));
    if (!ValidarCodigoMunicipio(iss.cMunFG))
        alerta(QStringLiteral("U05"), QStringLiteral("cMunFG"),
               QStringLiteral("Código do município de ocorrência do fato gerador do ISSQN"), kConteudoInvalido);
    if (ver(3.10))
        campo(tcStr, QStringLiteral("U06"), QStringLiteral("cListServ"), 5, 5, 1, iss.cListServ,
              QStringLiteral("Item da Lista de Serviços"));
    else
        campo(tcStr, QStringLiteral("U06"), QStringLiteral("cListServ"), 3, 4, 1, iss.cListServ,
              QStringLiteral("Item da Lista de Serviços"));
    if (Opcoes.ValidarListaServicos && !iss.cListServ.isEmpty()) {
        const QString item = ver(3.10) ? iss.cListServ.mid(0, 2) + iss.cListServ.mid(3, 2) : iss.cListServ;
        if (!ValidarItemListaServico(item.toInt()))
            alerta(QStringLiteral("U06"), QStringLiteral("cListServ"), QStringLiteral("Item da Lista de Serviços"),
                   kConteudoInvalido);
    }
    if (ver(2.0) && !ver(3.10))
        campo(tcStr, QStringLiteral("U07"), QStringLiteral("cSitTrib"), 1, 1, 1, CSitTribToStr(iss.cSitTrib),
              QStringLiteral("Código de Tributação do ISSQN"));
    if (ver(3.10)) {
        campoDec(tcDe2, QStringLiteral("U07"), QStringLiteral("vDeducao"), 1, 15, 0, iss.vDeducao);
        campoDec(tcDe2, QStringLiteral("U08"), QStringLiteral("vOutro"), 1, 15, 0, iss.vOutro);
        campoDec(tcDe2, QStringLiteral("U09"), QStringLiteral("vDescIncond"), 1, 15, 0, iss.vDescIncond);
        campoDec(tcDe2, QStringLiteral("U10"), QStringLiteral("vDescCond"), 1, 15, 0, iss.vDescCond);
        campoDec(tcDe2, QStringLiteral("U11"), QStringLiteral("vISSRet"), 1, 15, 0, iss.vISSRet);
        campo(tcStr, QStringLiteral("U12"), QStringLiteral("indISS"), 1, 1, 1, IndISSToStr(iss.indISS),
              QStringLiteral("Indicador da exigibilidade do ISS"));
        campo(tcStr, QStringLiteral("U13"), QStringLiteral("cServico"), 1, 20, 0, iss.cServico);
        campo(tcInt, QStringLiteral("U14"), QStringLiteral("cMun"), 1, 7, 0, iss.cMun);
        campo(tcInt, QStringLiteral("U15"), QStringLiteral("cPais"), 1, 4, 0, iss.cPais);
        campo(tcStr, QStringLiteral("U16"), QStringLiteral("nProcesso"), 1, 30, 0, iss.nProcesso);
        campo(tcStr, QStringLiteral("U17"), QStringLiteral("indIncentivo"), 1, 1, 1,
              IndIncentivoToStr(iss.indIncentivo), QStringLiteral("Indicador de incentivo Fiscal"));
    }
    fecha(QStringLiteral("ISSQN"));
}

void TNFeW::GerarICMSUFDest(const TICMSUFDest &u)
{
    grupo(QStringLiteral("ICMSUFDest"), QStringLiteral("NA01"));
    campoDec(tcDe2, QStringLiteral("NA03"), QStringLiteral("vBCUFDest"), 1, 15, 1, u.vBCUFDest);
    if (ver(4.0))
        campoDec(tcDe2, QStringLiteral("NA04"), QStringLiteral("vBCFCPUFDest"), 1, 15, 1, u.vBCFCPUFDest);
    campoPerc(QStringLiteral("NA05"), QStringLiteral("pFCPUFDest"), 1, u.pFCPUFDest);
    campoPerc(QStringLiteral("NA07"), QStringLiteral("pICMSUFDest"), 1, u.pICMSUFDest);
    campoDec(tcDe2, QStringLiteral("NA09"), QStringLiteral("pICMSInter"), 1, 5, 1, u.pICMSInter);
    campoPerc(QStringLiteral("NA11"), QStringLiteral("pICMSInterPart"), 1, u.pICMSInterPart);
    campoDec(tcDe2, QStringLiteral("NA13"), QStringLiteral("vFCPUFDest"), 1, 15, 1, u.vFCPUFDest);
    campoDec(tcDe2, QStringLiteral("NA15"), QStringLiteral("vICMSUFDest"), 1, 15, 1, u.vICMSUFDest);
    campoDec(tcDe2, QStringLiteral("NA17"), QStringLiteral("vICMSUFRemet"), 1, 15, 1, u.vICMSUFRemet);
    fecha(QStringLiteral("ICMSUFDest"));
}

void TNFeW::GerarImpostoDevol(const TDetCollectionItem &det)
{
    grupo(QStringLiteral("impostoDevol"), QStringLiteral("U50"));
    campoDec(tcDe2, QStringLiteral("U51"), QStringLiteral("pDevol"), 1, 5, 1, det.pDevol,
             QStringLiteral("Percentual da mercadoria devolvida"));
    grupo(QStringLiteral("IPI"), QStringLiteral("U60"));
    campoDec(tcDe2, QStringLiteral("U61"), QStringLiteral("vIPIDevol"), 1, 15, 1, det.vIPIDevol,
             QStringLiteral("Valor do IPI devolvido"));
    fecha(QStringLiteral("IPI"));
    fecha(QStringLiteral("impostoDevol"));
}

// --- totals, transport, billing --------------------------------------------------------------

void TNFeW::GerarTotal()
{
    const TTotal &t = m_nfe->Total;
    const TICMSTot &i = t.ICMSTot;
    auto m = [this](QStringView id, QStringView tag, const Decimal4 &v, int oc = 1) {
        campoDec(tcDe2, id, tag, 1, 15, oc, v);
    };
    grupo(QStringLiteral("total"), QStringLiteral("W01"));
    grupo(QStringLiteral("ICMSTot"), QStringLiteral("W02"));
    m(u"W03", u"vBC", i.vBC);
    m(u"W04", u"vICMS", i.vICMS);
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
    fecha(QStringLiteral("ICMSTot"));

    const TISSQNtot &s = t.ISSQNtot;
    if (pos(s.vServ) || pos(s.vBC) || pos(s.vISS) || pos(s.vPIS) || pos(s.vCOFINS)) {
        grupo(QStringLiteral("ISSQNtot"), QStringLiteral("W17"));
        m(u"W18", u"vServ", s.vServ, 0);
        m(u"W19", u"vBC", s.vBC, 0);
        m(u"W20", u"vISS", s.vISS, 0);
        m(u"W21", u"vPIS", s.vPIS, 0);
        m(u"W22", u"vCOFINS", s.vCOFINS, 0);
        if (ver(3.10)) {
            campo(tcDat, QStringLiteral("W22a"), QStringLiteral("dCompet"), 10, 10, 1, s.dCompet,
                  QStringLiteral("Data da prestação do serviço"));
            m(u"W22b", u"vDeducao", s.vDeducao, 0);
            m(u"W22c", u"vOutro", s.vOutro, 0);
            m(u"W22d", u"vDescIncond", s.vDescIncond, 0);
            m(u"W22e", u"vDescCond", s.vDescCond, 0);
            m(u"W22f", u"vISSRet", s.vISSRet, 0);
            if (s.cRegTrib != RTISSNenhum)
                campo(tcStr, QStringLiteral("W22g"), QStringLiteral("cRegTrib"), 1, 1, 0, CRegTribToStr(s.cRegTrib),
                      QStringLiteral("Código do regime especial de tributação"));
        }
        fecha(QStringLiteral("ISSQNtot"));
    }

    const TretTrib &r = t.retTrib;
    if (pos(r.vRetPIS) || pos(r.vRetCOFINS) || pos(r.vRetCSLL) || pos(r.vBCIRRF) || pos(r.vIRRF)
        || pos(r.vBCRetPrev) || pos(r.vRetPrev)) {
        grupo(QStringLiteral("retTrib"), QStringLiteral("W23"));
        m(u"W24", u"vRetPIS", r.vRetPIS, 0);
        m(u"W25", u"vRetCOFINS", r.vRetCOFINS, 0);
        m(u"W26", u"vRetCSLL", r.vRetCSLL, 0);
        m(u"W27", u"vBCIRRF", r.vBCIRRF, 0);
        m(u"W28", u"vIRRF", r.vIRRF, 0);
        m(u"W29", u"vBCRetPrev", r.vBCRetPrev, 0);
        m(u"W30", u"vRetPrev", r.vRetPrev, 0);
        fecha(QStringLiteral("retTrib"));
    }
    fecha(QStringLiteral("total"));
}

void TNFeW::GerarTransp()
{
    const TTransp &t = m_nfe->Transp;
    grupo(QStringLiteral("transp"), QStringLiteral("X01"));
    campo(tcStr, QStringLiteral("X02"), QStringLiteral("modFrete"), 1, 1, 1, ModFreteToStr(t.modFrete),
          QStringLiteral("Modalidade do frete"));
    const TTransporta &tr = t.Transporta;
    if (!tr.CNPJCPF.trimmed().isEmpty() || !tr.xNome.trimmed().isEmpty() || !tr.IE.trimmed().isEmpty()
        || !tr.xEnder.trimmed().isEmpty() || !tr.xMun.trimmed().isEmpty() || !tr.UF.trimmed().isEmpty()) {
        grupo(QStringLiteral("transporta"), QStringLiteral("X03"));
        if (!tr.CNPJCPF.trimmed().isEmpty())
            campoCNPJCPF(QStringLiteral("X04"), QStringLiteral("X05"), tr.CNPJCPF, true, true);
        campo(tcStr, QStringLiteral("X06"), QStringLiteral("xNome"), 1, 60, 0, tr.xNome,
              QStringLiteral("Razão Social ou nome"));
        campo(tcStr, QStringLiteral("X07"), QStringLiteral("IE"), 2, 14, 0, inscricao(tr.IE),
              QStringLiteral("Inscrição Estadual do Transportador"));
        if (Opcoes.ValidarInscricoes && !tr.IE.trimmed().isEmpty() && tr.IE.trimmed() != kIsento
            && !ValidarIE(tr.IE, tr.UF))
            alerta(QStringLiteral("X07"), QStringLiteral("IE"), QStringLiteral("Inscrição Estadual do Transportador"),
                   kConteudoInvalido);
        campo(tcStr, QStringLiteral("X08"), QStringLiteral("xEnder"), 1, 60, 0, tr.xEnder,
              QStringLiteral("Endereço Completo"));
        campo(tcStr, QStringLiteral("X09"), QStringLiteral("xMun"), 1, 60, 0, tr.xMun,
              QStringLiteral("Nome do município"));
        if (!tr.UF.trimmed().isEmpty()) {
            campo(tcStr, QStringLiteral("X10"), QStringLiteral("UF"), 1, 2, 0, tr.UF, QStringLiteral("Sigla da UF"));
            if (!ValidarUF(tr.UF))
                alerta(QStringLiteral("X10"), QStringLiteral("UF"), QStringLiteral("Sigla da UF"), kConteudoInvalido);
        }
        fecha(QStringLiteral("transporta"));
    }
    const TretTransp &rt = t.retTransp;
    if (pos(rt.vServ) || pos(rt.vBCRet) || pos(rt.pICMSRet) || pos(rt.vICMSRet) || !rt.CFOP.trimmed().isEmpty()
        || rt.cMunFG > 0) {
        grupo(QStringLiteral("retTransp"), QStringLiteral("X11"));
        campoDec(tcDe2, QStringLiteral("X12"), QStringLiteral("vServ"), 1, 15, 1, rt.vServ,
                 QStringLiteral("Valor do Serviço"));
        campoDec(tcDe2, QStringLiteral("X13"), QStringLiteral("vBCRet"), 1, 15, 1, rt.vBCRet,
                 QStringLiteral("BC da Retenção do ICMS"));
        campoDec(tcDe2, QStringLiteral("X14"), QStringLiteral("pICMSRet"), 1, 5, 1, rt.pICMSRet,
                 QStringLiteral("Alíquota da Retenção"));
        campoDec(tcDe2, QStringLiteral("X15"), QStringLiteral("vICMSRet"), 1, 15, 1, rt.vICMSRet,
                 QStringLiteral("Valor do ICMS Retido"));
        campo(tcEsp, QStringLiteral("X16"), QStringLiteral("CFOP"), 4, 4, 1, SoDigitos(rt.CFOP), QStringLiteral("CFOP"));
        campo(tcStr, QStringLiteral("X17"), QStringLiteral("cMunFG"), 7, 7, 1, QString::number(rt.cMunFG),
              QStringLiteral("Código do município de ocorrência do fato gerador"));
        if (!ValidarCodigoMunicipio(rt.cMunFG))
            alerta(QStringLiteral("X17"), QStringLiteral("cMunFG"),
                   QStringLiteral("Código do município de ocorrência do fato gerador"), kConteudoInvalido);
        fecha(QStringLiteral("retTransp"));
    }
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
    if (t.Reboque.Count() > 5)
        alertaOcorrencias(QStringLiteral("X22"), QStringLiteral("reboque"), QStringLiteral("Reboque"), 5);
    for (const TreboqueCollectionItem &r : t.Reboque)
        veiculo(r, u"reboque", u"X22", u"X23", u"X24", u"X25");
    campo(tcStr, QStringLiteral("X25a"), QStringLiteral("vagao"), 1, 20, 0, t.vagao, QStringLiteral("Identificação do vagão"));
    campo(tcStr, QStringLiteral("X25b"), QStringLiteral("balsa"), 1, 20, 0, t.balsa, QStringLiteral("Identificação da balsa"));
    for (const TVolCollectionItem &v : t.Vol) {
        grupo(QStringLiteral("vol"), QStringLiteral("X26"));
        campo(tcInt, QStringLiteral("X27"), QStringLiteral("qVol"), 1, 15, 1, v.qVol,
              QStringLiteral("Quantidade de volumes transportados"));
        campo(tcStr, QStringLiteral("X28"), QStringLiteral("esp"), 1, 60, 0, v.esp, QStringLiteral("Espécie"));
        campo(tcStr, QStringLiteral("X29"), QStringLiteral("marca"), 1, 60, 0, v.marca, QStringLiteral("Marca"));
        campo(tcStr, QStringLiteral("X30"), QStringLiteral("nVol"), 1, 60, 0, v.nVol, QStringLiteral("Numeração"));
        campoDec(tcDe3, QStringLiteral("X31"), QStringLiteral("pesoL"), 1, 15, 0, v.pesoL, QStringLiteral("Peso Líquido"));
        campoDec(tcDe3, QStringLiteral("X32"), QStringLiteral("pesoB"), 1, 15, 0, v.pesoB, QStringLiteral("Peso Bruto"));
        for (const TLacresCollectionItem &l : v.Lacres) {
            grupo(QStringLiteral("lacres"), QStringLiteral("X33"));
            campo(tcStr, QStringLiteral("X34"), QStringLiteral("nLacre"), 1, 60, 1, l.nLacre,
                  QStringLiteral("Número dos Lacres"));
            fecha(QStringLiteral("lacres"));
        }
        fecha(QStringLiteral("vol"));
    }
    fecha(QStringLiteral("transp"));
}

void TNFeW::GerarCobr()
{
    const TCobr &c = m_nfe->Cobr;
    const TFat &f = c.Fat;
    const bool temFat = !f.nFat.trimmed().isEmpty() || pos(f.vOrig) || pos(f.vDesc) || pos(f.vLiq);
    if (!temFat && c.Dup.Count() == 0)
        return;
    grupo(QStringLiteral("cobr"), QStringLiteral("Y01"));
    if (temFat) {
        const int oc = (Opcoes.CamposFatObrigatorios && ver(4.0)) ? 1 : 0;
        grupo(QStringLiteral("fat"), QStringLiteral("Y02"));
        campo(tcStr, QStringLiteral("Y03"), QStringLiteral("nFat"), 1, 60, oc, f.nFat, QStringLiteral("Número da Fatura"));
        campoDec(tcDe2, QStringLiteral("Y04"), QStringLiteral("vOrig"), 1, 15, oc, f.vOrig,
                 QStringLiteral("Valor Original da Fatura"));
        campoDec(tcDe2, QStringLiteral("Y05"), QStringLiteral("vDesc"), 1, 15, oc, f.vDesc,
                 QStringLiteral("Valor do desconto"));
        campoDec(tcDe2, QStringLiteral("Y06"), QStringLiteral("vLiq"), 1, 15, oc, f.vLiq,
                 QStringLiteral("Valor Líquido da Fatura"));
        fecha(QStringLiteral("fat"));
    }
    const int ocDup = ver(4.0) ? 1 : 0;
    for (const TDupCollectionItem &d : c.Dup) {
        grupo(QStringLiteral("dup"), QStringLiteral("Y07"));
        campo(tcStr, QStringLiteral("Y08"), QStringLiteral("nDup"), 1, 60, ocDup, d.nDup,
              QStringLiteral("Número da Duplicata"));
        campo(tcDat, QStringLiteral("Y09"), QStringLiteral("dVenc"), 10, 10, ocDup, d.dVenc,
              QStringLiteral("Data de vencimento"));
        campoDec(tcDe2, QStringLiteral("Y10"), QStringLiteral("vDup"), 1, 15, 1, d.vDup,
                 QStringLiteral("Valor da duplicata"));
        fecha(QStringLiteral("dup"));
    }
    if (c.Dup.Count() > 120)
        alertaOcorrencias(QStringLiteral("Y07"), QStringLiteral("dup"), QStringLiteral("Numero do item"), 120);
    fecha(QStringLiteral("cobr"));
}

// --- payment, additional information, closing groups -----------------------------------------

void TNFeW::GerarPag()
{
    const TpagCollection &pag = m_nfe->pag;
    const bool v4 = ver(4.0);
    auto detPag = [&](const TpagCollectionItem &p) {
        if (v4) {
            grupo(QStringLiteral("detPag"), QStringLiteral("YA01a"));
            campo(tcStr, QStringLiteral("YA01b"), QStringLiteral("indPag"), 1, 1, 0, IndPagToStr(p.indPag),
                  QStringLiteral("Indicador da Forma de Pagamento"));
        } else {
            grupo(QStringLiteral("pag"), QStringLiteral("YA01"));
        }
        campo(tcStr, QStringLiteral("YA02"), QStringLiteral("tPag"), 2, 2, 1, TPagToStr(p.tPag),
              QStringLiteral("Forma de Pagamento"));
        if (v4 && !p.xPag.trimmed().isEmpty())
            campo(tcStr, QStringLiteral("YA02a"), QStringLiteral("xPag"), 2, 60, 0, p.xPag.trimmed(),
                  QStringLiteral("Descrição do Meio de Pagamento"));
        campoDec(tcDe2, QStringLiteral("YA03"), QStringLiteral("vPag"), 1, 15, 1, p.vPag,
                 QStringLiteral("Valor do Pagamento"));
        if ((p.tPag == fpCartaoCredito || p.tPag == fpCartaoDebito)
            && (!p.CNPJ.isEmpty() || p.tpIntegra != tiNaoInformado)) {
            grupo(QStringLiteral("card"), QStringLiteral("YA04"));
            campo(tcStr, QStringLiteral("YA04a"), QStringLiteral("tpIntegra"), 1, 1, 1, TpIntegraToStr(p.tpIntegra),
                  QStringLiteral("Tipo de Integração para pagamento"));
            if (!p.CNPJ.isEmpty()) {
                campo(tcStr, QStringLiteral("YA05"), QStringLiteral("CNPJ"), 14, 14, 0, p.CNPJ,
                      QStringLiteral("CNPJ da Credenciadora de cartão de crédito e/ou débito"));
                campo(tcStr, QStringLiteral("YA06"), QStringLiteral("tBand"), 2, 2, 0, TBandToStr(p.tBand),
                      QStringLiteral("Bandeira da operadora de cartão de crédito e/ou débito"));
                campo(tcStr, QStringLiteral("YA07"), QStringLiteral("cAut"), 1, 20, 0, p.cAut,
                      QStringLiteral("Número de autorização da operação cartão de crédito e/ou débito"));
            }
            fecha(QStringLiteral("card"));
        }
        fecha(v4 ? QStringLiteral("detPag") : QStringLiteral("pag"));
    };
    if (v4)
        grupo(QStringLiteral("pag"), QStringLiteral("YA01"));
    for (const TpagCollectionItem &p : pag)
        detPag(p);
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
        campoDec(tcDe2, QStringLiteral("YA09"), QStringLiteral("vTroco"), 1, 15, 0, pag.vTroco,
                 QStringLiteral("Valor do troco"));
        fecha(QStringLiteral("pag"));
    }
    if (pag.Count() > 100)
        alertaOcorrencias(QStringLiteral("YA01"), QStringLiteral("pag"), QString(), 100);
}

void TNFeW::GerarInfAdic()
{
    const TInfAdic &ia = m_nfe->InfAdic;
    if (ia.infAdFisco.trimmed().isEmpty() && ia.infCpl.trimmed().isEmpty() && ia.obsCont.isEmpty()
        && ia.obsFisco.isEmpty() && ia.procRef.isEmpty())
        return;
    grupo(QStringLiteral("infAdic"), QStringLiteral("Z01"));
    campo(tcStr, QStringLiteral("Z02"), QStringLiteral("infAdFisco"), 1, 2000, 0, ia.infAdFisco,
          QStringLiteral("Informações Adicionais de Interesse do Fisco"));
    campo(tcStr, QStringLiteral("Z03"), QStringLiteral("infCpl"), 1, 5000, 0, ia.infCpl,
          QStringLiteral("Informações Complementares de interesse do Contribuinte"));
    auto obs = [this](const QString &tag, const QString &id, const QString &idTexto, const QString &xCampo,
                      const QString &xTexto) {
        const QString descricao = QStringLiteral("Identificação do Campo");
        if (xCampo.trimmed().size() > 20)
            alerta(id, QStringLiteral("xCampo"), descricao, kTamanhoMaior);
        if (xCampo.trimmed().isEmpty())
            alerta(id, QStringLiteral("xCampo"), descricao, kNenhumValor);
        grupo(tag + QStringLiteral(" xCampo=\"") + escaparAtributo(xCampo) + u'"', id);
        if (m_txt.Ativo())
            m_txt.gtCampo(QStringLiteral("xCampo"), xCampo);
        campo(tcStr, idTexto, QStringLiteral("xTexto"), 1, 60, 1, xTexto, QStringLiteral("Conteúdo do Campo"));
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
    for (const TobsFiscoCollectionItem &o : ia.obsFisco)
        obs(QStringLiteral("obsFisco"), QStringLiteral("Z07"), QStringLiteral("Z09"), o.xCampo.trimmed(), o.xTexto);
    for (const TprocRefCollectionItem &p : ia.procRef) {
        grupo(QStringLiteral("procRef"), QStringLiteral("Z10"));
        campo(tcStr, QStringLiteral("Z11"), QStringLiteral("nProc"), 1, 60, 1, p.nProc,
              QStringLiteral("Identificador do processo ou ato concessório"));
        campo(tcStr, QStringLiteral("Z12"), QStringLiteral("indProc"), 1, 1, 1, IndProcToStr(p.indProc),
              QStringLiteral("Indicador da origem do processo"));
        fecha(QStringLiteral("procRef"));
    }
    fecha(QStringLiteral("infAdic"));
}

void TNFeW::GerarExporta()
{
    const TExporta &e = m_nfe->exporta;
    if (!ver(3.10)) {
        if ((e.UFembarq.trimmed() + e.xLocEmbarq.trimmed()).isEmpty())
            return;
        grupo(QStringLiteral("exporta"), QStringLiteral("ZA01"));
        campo(tcStr, QStringLiteral("ZA02"), QStringLiteral("UFEmbarq"), 2, 2, 1, e.UFembarq,
              QStringLiteral("Sigla da UF de Embarque ou de transposição de fronteira"));
        if (!ValidarUF(e.UFembarq))
            alerta(QStringLiteral("ZA02"), QStringLiteral("UFEmbarq"), QString(), kConteudoInvalido);
        campo(tcStr, QStringLiteral("ZA03"), QStringLiteral("xLocEmbarq"), 1, 60, 1, e.xLocEmbarq,
              QStringLiteral("Local de Embarque ou de transposição de fronteira"));
    } else {
        if ((e.UFSaidaPais.trimmed() + e.xLocExporta.trimmed()).isEmpty())
            return;
        grupo(QStringLiteral("exporta"), QStringLiteral("ZA01"));
        campo(tcStr, QStringLiteral("ZA02"), QStringLiteral("UFSaidaPais"), 2, 2, 1, e.UFSaidaPais,
              QStringLiteral("Sigla da UF de Embarque ou de transposição de fronteira"));
        if (!ValidarUF(e.UFSaidaPais))
            alerta(QStringLiteral("ZA02"), QStringLiteral("UFSaidaPais"), QString(), kConteudoInvalido);
        campo(tcStr, QStringLiteral("ZA03"), QStringLiteral("xLocExporta"), 1, 60, 1, e.xLocExporta,
              QStringLiteral("Descrição do Local de Embarque ou de transposição de fronteira"));
        campo(tcStr, QStringLiteral("ZA04"), QStringLiteral("xLocDespacho"), 1, 60, 0, e.xLocDespacho,
              QStringLiteral("Descrição do local de despacho"));
    }
    fecha(QStringLiteral("exporta"));
}

void TNFeW::GerarCompra()
{
    const TCompra &c = m_nfe->compra;
    if ((c.xNEmp.trimmed() + c.xPed.trimmed() + c.xCont.trimmed()).isEmpty())
        return;
    grupo(QStringLiteral("compra"), QStringLiteral("ZB01"));
    campo(tcStr, QStringLiteral("ZB02"), QStringLiteral("xNEmp"), 1, 22, 0, c.xNEmp, QStringLiteral("Nota de Empenho"));
    campo(tcStr, QStringLiteral("ZB03"), QStringLiteral("xPed"), 1, 60, 0, c.xPed, QStringLiteral("Pedido"));
    campo(tcStr, QStringLiteral("ZB04"), QStringLiteral("xCont"), 1, 60, 0, c.xCont, QStringLiteral("Contrato"));
    fecha(QStringLiteral("compra"));
}

void TNFeW::GerarCana()
{
    const TCana &c = m_nfe->cana;
    if (c.safra.trimmed().isEmpty() && c.ref.trimmed().isEmpty() && c.fordia.isEmpty() && c.deduc.isEmpty())
        return;
    grupo(QStringLiteral("cana"), QStringLiteral("ZC01"));
    campo(tcStr, QStringLiteral("ZC02"), QStringLiteral("safra"), 4, 9, 0, c.safra, QStringLiteral("Identificação da safra"));
    campo(tcStr, QStringLiteral("ZC03"), QStringLiteral("ref"), 4, 9, 0, c.ref, QStringLiteral("Mês e ano de referência"));
    if (c.fordia.Count() > 31)
        alertaOcorrencias(QStringLiteral("ZC04"), QStringLiteral("forDia"),
                          QStringLiteral("Grupo de Fornecimento diário de cana"), 31);
    for (const TForDiaCollectionItem &f : c.fordia) {
        grupo(QStringLiteral("forDia dia=\"%1\"").arg(f.dia), QStringLiteral("ZC04"));
        if (m_txt.Ativo())
            m_txt.gtCampo(QStringLiteral("dia"), QString::number(f.dia));
        campoDec(tcDe10, QStringLiteral("ZC06"), QStringLiteral("qtde"), 11, 21, 1, f.qtde, QStringLiteral("Quantidade"));
        fecha(QStringLiteral("forDia"));
    }
    campoDuplo(tcDe10, QStringLiteral("ZC07"), QStringLiteral("qTotMes"), 1, 21, 1, c.qTotMes,
          QStringLiteral("Quantidade Total do Mês"));
    campoDuplo(tcDe10, QStringLiteral("ZC08"), QStringLiteral("qTotAnt"), 1, 21, 1, c.qTotAnt,
          QStringLiteral("Quantidade Total Anterior"));
    campoDuplo(tcDe10, QStringLiteral("ZC09"), QStringLiteral("qTotGer"), 1, 21, 1, c.qTotGer,
          QStringLiteral("Quantidade Total Geral"));
    if (c.deduc.Count() > 10)
        alertaOcorrencias(QStringLiteral("ZC10"), QStringLiteral("deduc"),
                          QStringLiteral("Grupo de Deduções – Taxas e Contribuições"), 10);
    for (const TDeducCollectionItem &d : c.deduc) {
        grupo(QStringLiteral("deduc"), QStringLiteral("ZC10"));
        campo(tcStr, QStringLiteral("ZC11"), QStringLiteral("xDed"), 1, 60, 1, d.xDed, QStringLiteral("Descrição da Dedução"));
        campoDec(tcDe2, QStringLiteral("ZC12"), QStringLiteral("vDed"), 1, 15, 1, d.vDed, QStringLiteral("Valor da Dedução"));
        fecha(QStringLiteral("deduc"));
    }
    campoDec(tcDe2, QStringLiteral("ZC13"), QStringLiteral("vFor"), 1, 15, 1, c.vFor, QStringLiteral("Valor dos fornecimentos"));
    campoDec(tcDe2, QStringLiteral("ZC14"), QStringLiteral("vTotDed"), 1, 15, 1, c.vTotDed,
             QStringLiteral("Valor Total das Deduções"));
    campoDec(tcDe2, QStringLiteral("ZC15"), QStringLiteral("vLiqFor"), 1, 15, 1, c.vLiqFor,
             QStringLiteral("Valor Líquido dos fornecimentos"));
    fecha(QStringLiteral("cana"));
}

void TNFeW::GerarInfRespTec()
{
    const TinfRespTec &r = m_nfe->infRespTec;
    grupo(QStringLiteral("infRespTec"), QStringLiteral("#081"));
    const qsizetype antes = m_gerador.ArquivoFormatoXML.size();
    m_gerador.wCampoCNPJ(QStringLiteral("#82"), r.CNPJ, 1058, true);
    if (m_txt.Ativo() && m_gerador.ArquivoFormatoXML.size() > antes)
        m_txt.gtCampo(QStringLiteral("CNPJ"), SoDigitos(r.CNPJ));
    campo(tcStr, QStringLiteral("#083"), QStringLiteral("xContato"), 2, 60, 1, r.xContato,
          QStringLiteral("Nome da pessoa a ser contatada"));
    campo(tcStr, QStringLiteral("#084"), QStringLiteral("email"), 6, 60, 1, r.email,
          QStringLiteral("E-mail da pessoa jurídica a ser contatada"));
    // The schema's phone type is digits only: punctuation stored with the number is dropped.
    campo(tcStr, QStringLiteral("#085"), QStringLiteral("fone"), 7, 12, 1, SoDigitos(r.fone),
          QStringLiteral("Telefone da pessoa jurídica a ser contatada"));
    if (IdCSRT != 0 && !CSRT.isEmpty()) {
        campo(tcInt, QStringLiteral("#086"), QStringLiteral("idCSRT"), 2, 2, 1, IdCSRT,
              QStringLiteral("Identificador do CSRT utilizado para montar o hash do CSRT"));
        campo(tcStr, QStringLiteral("#087"), QStringLiteral("hashCSRT"), 28, 28, 1, CalcularHashCSRT(CSRT, FChaveNFe),
              QStringLiteral("Hash do CSRT"));
    }
    fecha(QStringLiteral("infRespTec"));
}

void TNFeW::GerarInfNFeSupl()
{
    const TinfNFeSupl &s = m_nfe->infNFeSupl;
    if (s.qrCode.isEmpty())
        return;
    grupo(QStringLiteral("infNFeSupl"), QStringLiteral("ZX01"));
    // The text goes inside CDATA markers; the schema's 100 to 600 characters count the text alone.
    const QString abre = QStringLiteral("<![CDATA["), fechaCdata = QStringLiteral("]]>");
    const int marcas = int(abre.size() + fechaCdata.size());
    campo(tcStr, QStringLiteral("ZX02"), QStringLiteral("qrCode"), 100 + marcas, 600 + marcas, 1,
          abre + s.qrCode + fechaCdata, QStringLiteral("Texto com o QR-Code impresso no DANFE NFC-e"), false);
    if (ver(4.0))
        campo(tcStr, QStringLiteral("ZX03"), QStringLiteral("urlChave"), 21, 85, 1, s.urlChave,
              QStringLiteral("URL de consulta por chave de acesso a ser impressa no DANFE NFC-e"), false);
    fecha(QStringLiteral("infNFeSupl"));
}

QString TNFeW::GerarInfNFeSuplXml()
{
    QString documento = std::exchange(m_gerador.ArquivoFormatoXML, QString());
    GerarInfNFeSupl();
    return std::exchange(m_gerador.ArquivoFormatoXML, std::move(documento));
}

QString TNFeW::GerarSignatureXml()
{
    QString documento = std::exchange(m_gerador.ArquivoFormatoXML, QString());
    GerarSignature();
    return std::exchange(m_gerador.ArquivoFormatoXML, std::move(documento));
}

void TNFeW::GerarSignature()
{
    TSignature &sig = m_nfe->signature;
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
    sig.URI = QStringLiteral("#NFe") + SoDigitos(m_nfe->infNFe.ID);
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
    QString dh = p.dhRecbto.isValid() ? DateTimeTodh(p.dhRecbto) : DateTimeTodh(QDateTime());
    if (ver(3.10))
        dh += ObterFusoHorario(uf(), p.dhRecbto);
    QString texto = QStringLiteral("<protNFe ") + m_nfe->infNFe.VersaoStr() + QStringLiteral("><infProt>");
    texto += tag("tpAmb", TpAmbToStr(p.tpAmb));
    texto += tag("verAplic", p.verAplic);
    texto += tag("chNFe", p.chNFe);
    texto += tag("dhRecbto", dh);
    texto += tag("nProt", p.nProt);
    texto += tag("digVal", p.digVal);
    texto += tag("cStat", QString::number(p.cStat));
    texto += tag("xMotivo", p.xMotivo);
    if (p.cMsg > 0 || !p.xMsg.isEmpty()) {
        texto += tag("cMsg", QString::number(p.cMsg));
        texto += tag("xMsg", p.xMsg);
    }
    texto += QStringLiteral("</infProt></protNFe>");
    return texto;
}

} // namespace corvane::nfce
