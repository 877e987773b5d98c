/*
 * Implements the NF-e web services on the TDFeWebService frame: status, batch sending, receipt
 * queries, protocol query, events and number voiding. TWebServices owns one of each over a shared
 * owner and chains a send to its receipt query. Each service sets its layout, status and file tags
 * in Clear. DefinirURL reads the address table, DefinirServicoEAction builds the WSDL namespace
 * and SOAP action, DefinirDadosMsg writes the message, and TratarResposta reads the answer into
 * fields and returns the verdict. TNFeWebService adds shared helpers that find a note by access
 * key, check its digest, apply a returned protocol and save the authorised XML. PrepararServico
 * saves the SSL type and header element, and EncerrarServico puts them back.
 */
#include "nfce/emission/webservices/fiscalnfewebservices.h"
#include "core/relogio.h"
#include "nfce/emission/webservices/msginutnfe.h"
#include "nfce/emission/webservices/servicosdfe.h"

#include "nfce/emission/component/fiscalnfeexception.h"
#include "nfce/emission/webservices/msgconsstatserv.h"
#include "nfce/model/chave.h"
#include "nfce/model/datetime.h"
#include "nfce/model/validation.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrl>

#include <array>

namespace corvane::nfce {

namespace {

// Service versions are always shown with two decimals, so 4.0 becomes "4.00" and 3.1 becomes
// "3.10", which is the form written into versao attributes.
QString versaoTexto(double versao)
{
    return QString::number(versao, 'f', 2);
}

// An invalid date gives an empty string, so a log line shows a blank value instead of a
// placeholder.
QString dataHoraLog(const QDateTime &dh)
{
    return dh.isValid() ? dh.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QString();
}

// Fills each "%s" in turn with the next value, searching again from the start each time.
// Placeholders left over when the values run out stay as literal "%s". Extra values are dropped.
// Example: ("a %s b %s", {"1"}) gives "a 1 b %s".
QString formatar(QString formato, const QStringList &valores)
{
    // One replacement per value. The loop stops early once no placeholder is left.
    for (const QString &v : valores) {
        const qsizetype at = formato.indexOf(QStringLiteral("%s"));
        if (at < 0)
            break;
        formato.replace(at, 2, v);
    }
    return formato;
}

// Same wording for the logged mismatch in AplicarProtocolo and the thrown one in ConferirDigest.
QString mensagemDigest(const QString &numID)
{
    return QStringLiteral("DigestValue do documento ") + numID + QStringLiteral(" não confere.");
}

} // namespace

// ---------------------------------------------------------------------------------------------
TNFeWebService::TNFeWebService(TDFeWebServiceOwner *AOwner)
    : TDFeWebService(AOwner), FPConfiguracoesNFe(&AOwner->Configuracoes())
{
    // Starts on the status layout until a subclass's Clear picks its own.
    FPLayout = LayNfeStatusServico;
    // Qualified call. While this constructor runs, only this class's Clear can run anyway, and
    // each subclass constructor calls its own Clear afterwards.
    TNFeWebService::Clear();
}

void TNFeWebService::Clear()
{
    // Clears the frame's texts first, then this level's status. It also switches the owner's
    // shared SSL object back to using the certificate for HTTP.
    TDFeWebService::Clear();
    FPStatus = stIdle;
    FPDFeOwner->SSL().SetUseCertificateHTTP(true);
}

// Saves the owner's SSL type and the header element so EncerrarServico can restore them after a
// step changes either. With layout 4.00 configured, the SOAP header element is dropped for this
// call. The status is then published to the owner.
void TNFeWebService::PrepararServico()
{
    TDFeWebService::PrepararServico();
    FOldSSLType = FPDFeOwner->SSL().SSLType();
    FOldHeaderElement = FPHeaderElement;
    if (Config().Geral().VersaoDF() == ve400)
        FPHeaderElement.clear();
    FPDFeOwner->SetStatus(FPStatus);
}

// The service fields are cleared first, so a failed lookup leaves no URL from an earlier call.
// `versao` goes in as the configured version and comes back as the table's service version, which
// is what gets formatted.
void TNFeWebService::DefinirURL()
{
    LimparServico();
    double versao = VersaoDFToDbl(Config().Geral().VersaoDF());
    FPDFeOwner->LerServicoDeParams(FPLayout, versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = versaoTexto(versao);
}

// Empties the four service fields that the address-table lookups fill.
void TNFeWebService::LimparServico()
{
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
}

// The version comes from the first note's infNFe version when the list has notes, otherwise from
// the configuration. The conversion's ok flag is not checked.
TVersaoDF TNFeWebService::PrepararServicoDasNotas()
{
    TVersaoDF versaoDF;
    if (FPDFeOwner->QuantidadeNotas() > 0) {
        bool ok = false;
        versaoDF = DblToVersaoDF(ok, FPDFeOwner->Nota(0).NFe().infNFe.Versao());
    } else {
        versaoDF = Config().Geral().VersaoDF();
    }
    // Qualified so that subclasses whose PrepararServico calls this method do not recurse into
    // themselves.
    TNFeWebService::PrepararServico();
    // Overrides the base decision, which was taken on the configured version, with the note's
    // version: below 4.00 the saved header element comes back, from 4.00 on it stays empty.
    FPHeaderElement = versaoDF < ve400 ? FOldHeaderElement : QString();
    return versaoDF;
}

// Looks up the service of the authority that serves state cUF. In the SVC-AN or SVC-RS contingency
// forms, that contingency authority replaces the state. `versao` is in-out, as in DefinirURL.
void TNFeWebService::LerServicoDoAutorizador(TModeloDF modelo, int cUF, TTipoAmbiente tpAmb, TLayOut layout,
                                             double versao)
{
    // The state abbreviation for the code, used as the table section unless contingency replaces
    // it.
    QString autorizador = CUFtoUF(cUF);
    if (Config().Geral().FormaEmissao() == teSVCAN)
        autorizador = QStringLiteral("SVC-AN");
    else if (Config().Geral().FormaEmissao() == teSVCRS)
        autorizador = QStringLiteral("SVC-RS");
    FPDFeOwner->LerServicoDeParams(ModeloDFToPrefixo(modelo), autorizador, tpAmb, LayOutToServico(layout), versao,
                                   FPURL, FPServico, FPSoapAction);
    FPVersaoServico = versaoTexto(versao);
}

// Fills only what the address table left empty, so a table's service or action always wins.
// Example: with an empty table entry, servico "NFeStatusServico4" and acao "/nfeStatusServicoNF"
// give Servico = namespace + "NFeStatusServico4" and SoapAction = that + "/nfeStatusServicoNF".
void TNFeWebService::CompletarServicoEAction(const QString &servico, const QString &acao)
{
    if (FPServico.isEmpty())
        FPServico = GerarNameSpaceWSDL() + servico;
    if (FPSoapAction.isEmpty())
        FPSoapAction = FPServico + acao;
}

// Undoes PrepararServico and returns the owner to idle. TNFeRetRecepcao overrides this to leave
// the status alone between its repeated calls.
void TNFeWebService::EncerrarServico()
{
    FPDFeOwner->SSL().SetSSLType(FOldSSLType);
    FPHeaderElement = FOldHeaderElement;
    FPDFeOwner->SetStatus(stIdle);
}

// When DefinirURL left no version, the table's version for the layout is used and kept for the
// rest of the call.
QString TNFeWebService::GerarVersaoDadosSoap()
{
    if (FPVersaoServico.isEmpty())
        FPVersaoServico = FPDFeOwner->LerVersaoDeParams(FPLayout);
    return QStringLiteral("<versaoDados>") + FPVersaoServico + QStringLiteral("</versaoDados>");
}

// Only digits are compared, so a key written with spaces or "NFe" before it still matches a note's
// NumID. An input with no digits matches nothing. The first matching note in list order is
// returned.
TNotaFiscalWebService *TNFeWebService::NotaPorChave(const QString &chave)
{
    const QString digitos = SoDigitos(chave);
    if (digitos.isEmpty())
        return nullptr;
    for (int i = 0; i < FPDFeOwner->QuantidadeNotas(); ++i) {
        TNotaFiscalWebService &nota = FPDFeOwner->Nota(i);
        if (nota.NumID() == digitos)
            return &nota;
    }
    return nullptr;
}

// Copies the returned protocol into the note's procNFe and, when asked, builds the authorised
// nfeProc document from it. The digest counts as divergent only when validation is on, both
// digests are present and they differ ignoring case. The fields are copied in either case.
void TNFeWebService::AplicarProtocolo(TNotaFiscalWebService &nota, const TProcNFe &prot, const QString &XMLprot,
                                      bool montarProc)
{
    // The digest of the note's own signature, to compare with the one the authority answered.
    const QString digestNota = nota.NFe().signature.DigestValue;
    const bool divergente = Config().Geral().ValidarDigest() && !prot.digVal.isEmpty()
                            && !digestNota.isEmpty() && prot.digVal.toUpper() != digestNota.toUpper();

    TProcNFe &proc = nota.NFe().procNFe;
    proc.tpAmb = prot.tpAmb;
    proc.verAplic = prot.verAplic;
    proc.chNFe = prot.chNFe;
    proc.dhRecbto = prot.dhRecbto;
    proc.nProt = prot.nProt;
    proc.digVal = prot.digVal;
    proc.cStat = prot.cStat;
    proc.xMotivo = prot.xMotivo;
    proc.cMsg = prot.cMsg;
    proc.xMsg = prot.xMsg;

    // A protocol that names another digest is not this note's authorisation: its fields are kept
    // for the caller to judge, but no authorised document is built or saved from it.
    if (montarProc && !divergente) {
        TProcNFe nfeProc;
        QString assinado = nota.XMLAssinado();
        // The declaration must go: the signed note is embedded inside nfeProc, where a second
        // "<?xml" would make the document invalid.
        const qsizetype decl = assinado.indexOf(QStringLiteral("?>"));
        // Only a text that starts with the declaration is cut. A "?>" found elsewhere is left
        // alone.
        if (assinado.startsWith(QStringLiteral("<?xml")) && decl >= 0)
            assinado = assinado.mid(decl + 2);
        nfeProc.XML_NFe = assinado;
        nfeProc.XML_prot = XMLprot;
        nfeProc.Versao = FPVersaoServico;
        ConfigurarGerador(nfeProc.Gerador().Opcoes);
        // The note's original XML becomes the nfeProc text only when the writer succeeds.
        // Otherwise the old XML stays and is what SalvarNotaAutorizada writes.
        if (nfeProc.GerarXML())
            nota.SetXMLOriginal(nfeProc.Gerador().ArquivoFormatoXML);
        SalvarNotaAutorizada(nota);
    }

    // A mismatch is not raised here. It is logged without display and added to Msg, separated by a
    // line break when Msg already holds text.
    if (divergente) {
        const QString msg = mensagemDigest(nota.NumID());
        FazerLog(QStringLiteral("ERRO: ") + msg, false);
        FPMsg += (FPMsg.isEmpty() ? QString() : QStringLiteral("\r\n")) + msg;
    }
}

// The throwing form of the digest check, comparing trimmed values. Callers run it before
// AplicarProtocolo, so a mismatch stops the answer's processing there, including notes after this
// one.
void TNFeWebService::ConferirDigest(TNotaFiscalWebService &nota, const TProcNFe &prot)
{
    const QString digestNota = nota.NFe().signature.DigestValue.trimmed();
    if (Config().Geral().ValidarDigest() && !prot.digVal.trimmed().isEmpty() && !digestNota.isEmpty()
        && prot.digVal.trimmed().toUpper() != digestNota.toUpper())
        throw EFiscalNFeException(mensagemDigest(nota.NumID()));
}

// Returns without writing when saving is off, or when only processed notes are saved and this one
// is not. Otherwise writes the note's current XML.
void TNFeWebService::SalvarNotaAutorizada(TNotaFiscalWebService &nota)
{
    auto &arquivos = Config().Arquivos();
    if (!arquivos.Salvar() || (arquivos.SalvarApenasNFeProcessadas() && !nota.Processada()))
        return;
    QString gravado;
    // A note that already has an existing file gets that file rewritten in place with its original
    // XML.
    if (!nota.NomeArq().isEmpty() && QFile::exists(nota.NomeArq())) {
        FPDFeOwner->Gravar(nota.NomeArq(), nota.XMLOriginal(), QString(), true);
        gravado = nota.NomeArq();
    }
    // When the computed file name differs from the one just rewritten, or nothing was rewritten,
    // the note is also written under the computed name. Example: NomeArq "/a/x.xml" exists and the
    // computed name is "/b/x.xml", so both files are written.
    if (nota.CalcularNomeArquivoCompleto() != gravado)
        nota.GravarXML();
}

// ---------------------------------------------------------------------------------------------
TNFeStatusServico::TNFeStatusServico(TDFeWebServiceOwner *AOwner) : TNFeWebService(AOwner)
{
    // Qualified call, for the same reason as in the base constructor.
    TNFeStatusServico::Clear();
}

// The "ped-sta" and "sta" tags name the saved request and answer files. Environment and state
// start from the configuration until an answer replaces them.
void TNFeStatusServico::Clear()
{
    TNFeWebService::Clear();
    FPStatus = stNFeStatusServico;
    FPLayout = LayNfeStatusServico;
    FPArqEnv = QStringLiteral("ped-sta");
    FPArqResp = QStringLiteral("sta");
    Fversao.clear();
    FverAplic.clear();
    FxMotivo.clear();
    FxObs.clear();
    FcStat = 0;
    FdhRecbto = QDateTime();
    FTMed = 0;
    FdhRetorno = QDateTime();
    FtpAmb = Config().WebServices().Ambiente();
    FcUF = Config().WebServices().UFCodigo();
}

// With layout 4.00 the service is completed from the namespace. In the state of code 29, for NF-e
// 3.10 in normal emission, the service name has no "2" and the action gets its own suffix.
// Everywhere else the "2" service is used and the action equals the service.
void TNFeStatusServico::DefinirServicoEAction()
{
    const auto &geral = Config().Geral();
    if (geral.VersaoDF() == ve400) {
        CompletarServicoEAction(QStringLiteral("NFeStatusServico4"), QStringLiteral("/nfeStatusServicoNF"));
    } else if (Config().WebServices().UFCodigo() == 29 && geral.ModeloDF() == moNFe && geral.VersaoDF() == ve310
               && geral.FormaEmissao() == teNormal) {
        FPServico = FPDFeOwner->GetNameSpaceURI() + QStringLiteral("/wsdl/NfeStatusServico");
        FPSoapAction = FPServico + QStringLiteral("/NfeStatusServicoNF");
    } else {
        FPServico = FPDFeOwner->GetNameSpaceURI() + QStringLiteral("/wsdl/NfeStatusServico2");
        FPSoapAction = FPServico;
    }
}

// The query is for the configured environment and state, not for those of any note.
void TNFeStatusServico::DefinirDadosMsg()
{
    TConsStatServ cons(FPVersaoServico, NameSpaceNFeAtributo(), QString(), true);
    cons.tpAmb = Config().WebServices().Ambiente();
    cons.cUF = Config().WebServices().UFCodigo();
    FPDadosMsg = EscreverMensagem(cons);
}

// The host of the SVRS status URL for the configured model and environment. Any std::exception
// from the lookup gives an empty host, which turns off the clock adjustment in TratarResposta.
QString TNFeStatusServico::HostSVRS()
{
    try {
        double versao = VersaoDFToDbl(Config().Geral().VersaoDF());
        QString url, servico, action;
        FPDFeOwner->LerServicoDeParams(ModeloDFToPrefixo(Config().Geral().ModeloDF()), QStringLiteral("SVRS"),
                                       Config().WebServices().Ambiente(), LayOutToServico(LayNfeStatusServico),
                                       versao, url, servico, action);
        return QUrl(url).host();
    } catch (const std::exception &) {
        return QString();
    }
}

// Reads the status answer into the fields. Success is cStat 107 only.
bool TNFeStatusServico::TratarResposta()
{
    // The result element is searched under each of these names, since the authorities wrap it
    // differently.
    ExtrairRetorno({QStringLiteral("nfeStatusServicoNF2Result"), QStringLiteral("NfeStatusServicoNFResult"),
                    QStringLiteral("nfeResultMsg")});
    TRetConsStatServ ret;
    LerRetorno(ret);

    Fversao = ret.versao;
    FtpAmb = ret.tpAmb;
    FverAplic = ret.verAplic;
    FcStat = ret.cStat;
    FxMotivo = ret.xMotivo;
    FcUF = ret.cUF;

    // The received time is kept as answered, except in the case below.
    FdhRecbto = ret.dhRecbto;
    const QString svrs = HostSVRS();
    // Only when the answer came from the SVRS host, both hosts are known and the time is valid.
    if (ret.dhRecbto.isValid() && !svrs.isEmpty() && QUrl(FPURL).host().compare(svrs, Qt::CaseInsensitive) == 0) {
        const qint64 minutos = qAbs(ret.dhRecbto.secsTo(core::agora())) / 60;
        // The check uses the absolute gap to the local clock. When it exceeds 50 minutes outside
        // daylight saving for that state and time, the time is moved back one hour. Example:
        // dhRecbto 10:00 with local 11:05 is a 65-minute gap, so 09:00 is kept.
        if (minutos > 50 && !EmHorarioDeVerao(CUFtoUF(ret.cUF), ret.dhRecbto))
            FdhRecbto = ret.dhRecbto.addSecs(-3600);
    }

    FTMed = ret.tMed;
    FdhRetorno = ret.dhRetorno;
    FxObs = ret.xObs;
    // Msg always holds both texts, with a line break between them even when the observation is
    // empty.
    FPMsg = FxMotivo + QStringLiteral("\r\n") + FxObs;

    // When adjustment is on, the wait before the next receipt query becomes the average time in
    // milliseconds, with a negative value taken as 0. Example: tMed 3 gives 3000.
    if (Config().WebServices().AjustaAguardaConsultaRet())
        Config().WebServices().SetAguardarConsultaRet(uint(qMax(0, FTMed)) * 1000);
    return FcStat == 107;
}

// The values must stay in the same order as the placeholders, since formatar fills them
// positionally.
QString TNFeStatusServico::MontarMsgLog()
{
    return formatar(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s\r\nVersão Aplicativo: %s \r\nStatus Código: "
                                   "%s\r\nStatus Descrição: %s\r\nUF: %s\r\nRecebimento: %s\r\nTempo Médio: "
                                   "%s\r\nRetorno: %s\r\nObservação: %s\r\n"),
                    {Fversao, TpAmbToStr(FtpAmb), FverAplic, QString::number(FcStat), FxMotivo, CodigoParaUF(FcUF),
                     dataHoraLog(FdhRecbto), QString::number(FTMed), dataHoraLog(FdhRetorno), FxObs});
}

// The same fixed text whatever the failure, and the exception is not read.
QString TNFeStatusServico::MontarMsgErro(const std::exception *)
{
    return QStringLiteral("WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.");
}

// ---------------------------------------------------------------------------------------------
TNFeRecepcao::TNFeRecepcao(TDFeWebServiceOwner *AOwner) : TNFeWebService(AOwner)
{
    // Qualified call, as in the other constructors.
    TNFeRecepcao::Clear();
}

// The "env-lot" and "rec" tags name the saved files. Both answer holders are replaced, so a new
// send never reads the last send's answer.
void TNFeRecepcao::Clear()
{
    TNFeWebService::Clear();
    FPStatus = stNFeRecepcao;
    FPLayout = LayNfeRecepcao;
    FPArqEnv = QStringLiteral("env-lot");
    FPArqResp = QStringLiteral("rec");
    Fversao.clear();
    FverAplic.clear();
    FxMotivo.clear();
    FRecibo.clear();
    FTMed = 0;
    FcStat = 0;
    FdhRecbto = QDateTime();
    FTpAmb = Config().WebServices().Ambiente();
    FcUF = Config().WebServices().UFCodigo();
    FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>();
    FNFeRetorno = std::make_unique<TretEnvNFe>();
}

// Keeps the version that PrepararServicoDasNotas chose, for DefinirURL, the action, the message
// and the answer reading.
void TNFeRecepcao::PrepararServico()
{
    FVersaoDF = PrepararServicoDasNotas();
}

// Model and state come from the first note, or the state from the configuration when the list is
// empty. Only the first note's environment is compared with the configured one. A mismatch throws
// before anything is sent.
void TNFeRecepcao::DefinirURL()
{
    TModeloDF modelo = Config().Geral().ModeloDF();
    if (FPDFeOwner->QuantidadeNotas() == 0) {
        FcUF = Config().WebServices().UFCodigo();
    } else {
        TNFe &nfe = FPDFeOwner->Nota(0).NFe();
        bool ok = false;
        // The ok flag of the model conversion is not checked.
        modelo = StrToModeloDF(ok, QString::number(nfe.Ide.modelo));
        FcUF = nfe.Ide.cUF;
        if (nfe.Ide.tpAmb != Config().WebServices().Ambiente())
            throw EFiscalNFeException(QStringLiteral(
                "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                "(Configuracoes.WebServices.Ambiente)"));
    }
    double versao = VersaoDFToDbl(FVersaoDF);
    FTpAmb = Config().WebServices().Ambiente();
    LimparServico();
    // The owner decides between the authorisation service and the older reception service for this
    // version, model and state.
    FPLayout = FPDFeOwner->EhAutorizacao(FVersaoDF, modelo, FcUF) ? LayNfeAutorizacao : LayNfeRecepcao;
    LerServicoDoAutorizador(modelo, FcUF, FTpAmb, FPLayout, versao);
}

// Three service forms, chosen by layout and then by version. A zipped send then changes the action
// and the body element.
void TNFeRecepcao::DefinirServicoEAction()
{
    const QString ns = FPDFeOwner->GetNameSpaceURI();
    if (FPLayout != LayNfeAutorizacao) {
        FPServico = ns + QStringLiteral("/wsdl/NfeRecepcao2");
        FPSoapAction = FPServico;
    } else if (FVersaoDF < ve400) {
        FPServico = ns + QStringLiteral("/wsdl/NfeAutorizacao");
        FPSoapAction = FPServico;
    } else {
        CompletarServicoEAction(QStringLiteral("NFeAutorizacao4"), QStringLiteral("/nfeAutorizacaoLote"));
    }
    // The body element is set on every call, so a plain send after a zipped one does not keep
    // "nfeDadosMsgZip".
    if (FZipado) {
        FPSoapAction += FVersaoDF >= ve400 ? QStringLiteral("ZIP") : QStringLiteral("LoteZip");
        FPBodyElement = QStringLiteral("nfeDadosMsgZip");
    } else {
        FPBodyElement = QStringLiteral("nfeDadosMsg");
    }
}

// Builds the enviNFe batch from each note's signed XML, with the batch id and, where the layout
// has it, the synchronous flag.
void TNFeRecepcao::DefinirDadosMsg()
{
    QString indSinc;
    // indSinc appears with the authorisation layout, with NFC-e, or from version 3.10 on. It holds
    // 1 for a synchronous send and 0 otherwise.
    if (FPLayout == LayNfeAutorizacao || Config().Geral().ModeloDF() == moNFCe || FVersaoDF >= ve310)
        indSinc = QStringLiteral("<indSinc>") + (FSincrono ? QStringLiteral("1") : QStringLiteral("0"))
                  + QStringLiteral("</indSinc>");

    QString notas;
    for (int i = 0; i < FPDFeOwner->QuantidadeNotas(); ++i) {
        // Only the <NFe ...>...</NFe> element of each signed text is kept, which drops the
        // declaration and any wrapper around it.
        const QString xml = FPDFeOwner->Nota(i).XMLAssinado();
        const qsizetype ini = xml.indexOf(QStringLiteral("<NFe"));
        // A note whose text lacks the opening or closing tag is left out of the batch silently.
        if (ini < 0)
            continue;
        const qsizetype fim = xml.indexOf(QStringLiteral("</NFe>"), ini);
        if (fim < 0)
            continue;
        // The text between "<NFe" and "</NFe>" is wrapped again. Example: "<?xml ...?><NFe
        // xmlns=\"x\">A</NFe>" gives "<NFe xmlns=\"x\">A</NFe>".
        notas += QStringLiteral("<NFe") + xml.mid(ini + 4, fim - ini - 4) + QStringLiteral("</NFe>");
    }

    FPDadosMsg = QStringLiteral("<enviNFe ") + NameSpaceNFeAtributo() + QStringLiteral(" versao=\"") + FPVersaoServico
                 + QStringLiteral("\"><idLote>") + FLote + QStringLiteral("</idLote>") + indSinc + notas
                 + QStringLiteral("</enviNFe>");

    // Zipped sends carry the Latin-1 bytes of the batch, gzipped and then base64-encoded as text.
    if (FZipado)
        FPDadosMsg = QString::fromLatin1(CompactarGZip(FPDadosMsg.toLatin1()).toBase64());

    // The limit is checked after zipping, on the character count. Kbytes are counted with integer
    // division, so 614400 characters read as "600 Kbytes". When a log handler takes the failure,
    // the step continues.
    if (FPDadosMsg.size() > kTamanhoMaximoDados)
        GerarException(QStringLiteral("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: ")
                       + QString::number(FPDadosMsg.size() / 1024) + QStringLiteral(" Kbytes"));
    // No receipt is left from an earlier send while this one is in flight.
    FRecibo.clear();
}

// Two readings of the answer. An asynchronous send, or an NF-e below 3.10, is read as a batch
// receipt and succeeds only on cStat 103 with its receipt number. A synchronous send is read as a
// situation answer carrying the note's protocol.
bool TNFeRecepcao::TratarResposta()
{
    ExtrairRetorno({QStringLiteral("nfeAutorizacaoLoteResult"), QStringLiteral("nfeAutorizacaoResult"),
                    QStringLiteral("nfeAutorizacaoLoteZipResult"), QStringLiteral("nfeResultMsg"),
                    QStringLiteral("nfeResultMsgZip"), QStringLiteral("nfeRecepcaoLote2Result")});

    if (!FSincrono || (Config().Geral().ModeloDF() != moNFCe && FVersaoDF < ve310)) {
        LerRetorno(*FNFeRetorno);
        Fversao = FNFeRetorno->versao;
        FTpAmb = FNFeRetorno->tpAmb;
        FverAplic = FNFeRetorno->verAplic;
        FcStat = FNFeRetorno->cStat;
        FxMotivo = FNFeRetorno->xMotivo;
        FdhRecbto = FNFeRetorno->infRec().dhRecbto;
        FTMed = FNFeRetorno->infRec().tMed;
        FcUF = FNFeRetorno->cUF;
        FPMsg = FxMotivo;
        FRecibo = FNFeRetorno->infRec().nRec;
        return FcStat == 103;
    }

    // The result is decoded only if it arrived escaped. Its root is then renamed so the situation
    // reader accepts the batch answer.
    QString texto = DecodificarTextoXML(FPRetWS);
    // Only the first root name found is replaced, ignoring case, in every place it appears.
    if (texto.contains(QStringLiteral("retEnviNFe")))
        texto.replace(QStringLiteral("retEnviNFe"), QStringLiteral("retConsSitNFe"), Qt::CaseInsensitive);
    else if (texto.contains(QStringLiteral("retConsReciNFe")))
        texto.replace(QStringLiteral("retConsReciNFe"), QStringLiteral("retConsSitNFe"), Qt::CaseInsensitive);
    TRetConsSitNFe &ret = *FNFeRetornoSincrono;
    ret.Leitor().setArquivo(texto);
    ret.LerXml();

    Fversao = ret.versao;
    FTpAmb = ret.tpAmb;
    FverAplic = ret.verAplic;
    FcUF = ret.cUF;
    FRecibo = ret.nRec;
    FdhRecbto = ret.protNFe().dhRecbto;
    // The protocol's cStat and reason win when present. The batch's are used when the answer
    // carries no protocol.
    FcStat = ret.protNFe().cStat > 0 ? ret.protNFe().cStat : ret.cStat;
    FxMotivo = !ret.protNFe().xMotivo.isEmpty() ? ret.protNFe().xMotivo : ret.xMotivo;
    FPMsg = FxMotivo;

    // Success needs the batch cStat 104 together with a processed protocol status.
    if (ret.cStat != 104 || !TNotaFiscalWebService::CstatProcessado(ret.protNFe().cStat))
        return false;

    // A protocol whose key matches no note still counts as success. Only the note's update is
    // skipped.
    if (TNotaFiscalWebService *nota = NotaPorChave(ret.protNFe().chNFe)) {
        TProcNFe prot;
        prot.Assign(ret.protNFe());
        prot.tpAmb = ret.tpAmb;
        prot.verAplic = ret.verAplic;
        // A digest mismatch throws here, before the protocol is applied or any file is written.
        ConferirDigest(*nota, prot);
        AplicarProtocolo(*nota, prot, ret.XMLprotNFe, true);
    }
    return true;
}

// The synchronous log shows the protocol's status and key. The other shows the batch receipt.
QString TNFeRecepcao::MontarMsgLog()
{
    if (FSincrono)
        return formatar(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus "
                                       "Código: %s \r\nStatus Descrição: %s \r\nUF: %s \r\ndhRecbto: %s \r\nchNFe: "
                                       "%s \r\n"),
                        {Fversao, TpAmbToStr(FTpAmb), FverAplic, QString::number(FNFeRetornoSincrono->protNFe().cStat),
                         FNFeRetornoSincrono->protNFe().xMotivo, CodigoParaUF(FcUF), dataHoraLog(FdhRecbto),
                         FNFeRetornoSincrono->chNfe});
    return formatar(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: "
                                   "%s \r\nStatus Descrição: %s \r\nUF: %s \r\nRecibo: %s \r\nRecebimento: %s "
                                   "\r\nTempo Médio: %s \r\n"),
                    {Fversao, TpAmbToStr(FTpAmb), FverAplic, QString::number(FcStat), FxMotivo, CodigoParaUF(FcUF),
                     FNFeRetorno->infRec().nRec, dataHoraLog(FdhRecbto), QString::number(FTMed)});
}

// Chooses the file prefix, and for a synchronous send also the answer tag. With a receipt it is
// "pro-rec" and the receipt, without one "pro-lot" and the batch id. The tag changes as a side
// effect, so the answer file's name depends on this call.
QString TNFeRecepcao::PrefixoArquivo()
{
    if (!FSincrono)
        return Lote();
    if (!Recibo().isEmpty()) {
        FPArqResp = QStringLiteral("pro-rec");
        return Recibo();
    }
    FPArqResp = QStringLiteral("pro-lot");
    return Lote();
}

// ---------------------------------------------------------------------------------------------
TNFeConsultaReciboBase::TNFeConsultaReciboBase(TDFeWebServiceOwner *AOwner) : TNFeWebService(AOwner)
{
    // The answer holder exists before any Clear runs. The subclass constructors then call their
    // own Clear.
    FNFeRetorno = std::make_unique<TRetConsReciDFe>(QStringLiteral("NFe"));
}

// Shared reset of both receipt queries. The "ped-rec" and "pro-rec" tags name the files. The
// answer holder is left for the subclasses to replace.
void TNFeConsultaReciboBase::Clear()
{
    TNFeWebService::Clear();
    FPStatus = stNFeRetRecepcao;
    FPLayout = LayNfeRetRecepcao;
    FPArqEnv = QStringLiteral("ped-rec");
    FPArqResp = QStringLiteral("pro-rec");
    FverAplic.clear();
    FxMotivo.clear();
    Fversao.clear();
    FxMsg.clear();
    FcStat = 0;
    FcMsg = 0;
    FTpAmb = Config().WebServices().Ambiente();
    FcUF = Config().WebServices().UFCodigo();
}

// Thrown directly, not through GerarException, so no log handler can let a query without a receipt
// go on.
void TNFeConsultaReciboBase::ExigirRecibo()
{
    if (Recibo().isEmpty())
        throw EFiscalDFeException(QStringLiteral("Número do recibo não informado para a consulta do lote."));
}

// The receipt is checked before the frame starts, so no file is written and nothing is sent
// without one.
bool TNFeConsultaReciboBase::Executar()
{
    ExigirRecibo();
    return TNFeWebService::Executar();
}

void TNFeConsultaReciboBase::PrepararServico()
{
    // Same version choice as the send, from the first note or the configuration.
    FVersaoDF = PrepararServicoDasNotas();
}

// Model and state come from the first note when there is one. Unlike the send, the environment is
// not compared here.
void TNFeConsultaReciboBase::DefinirURL()
{
    TModeloDF modelo = Config().Geral().ModeloDF();
    int cUF = Config().WebServices().UFCodigo();
    if (FPDFeOwner->QuantidadeNotas() > 0) {
        TNFe &nfe = FPDFeOwner->Nota(0).NFe();
        bool ok = false;
        modelo = StrToModeloDF(ok, QString::number(nfe.Ide.modelo));
        cUF = nfe.Ide.cUF;
    }
    double versao = VersaoDFToDbl(FVersaoDF);
    FTpAmb = Config().WebServices().Ambiente();
    LimparServico();
    // The authorisation result service or the older reception result service, chosen by the owner
    // as for the send.
    FPLayout = FPDFeOwner->EhAutorizacao(FVersaoDF, modelo, cUF) ? LayNfeRetAutorizacao : LayNfeRetRecepcao;
    LerServicoDoAutorizador(modelo, cUF, FTpAmb, FPLayout, versao);
}

void TNFeConsultaReciboBase::DefinirServicoEAction()
{
    const QString ns = FPDFeOwner->GetNameSpaceURI();
    if (FPLayout != LayNfeRetAutorizacao) {
        FPServico = ns + QStringLiteral("/wsdl/NfeRetRecepcao2");
        FPSoapAction = FPServico;
    } else if (FVersaoDF < ve400) {
        FPServico = ns + QStringLiteral("/wsdl/NfeRetAutorizacao");
        FPSoapAction = FPServico;
    } else {
        CompletarServicoEAction(QStringLiteral("NFeRetAutorizacao4"), QStringLiteral("/nfeRetAutorizacaoLote"));
    }
}

// The query names the current environment and the receipt number.
void TNFeConsultaReciboBase::DefinirDadosMsg()
{
    TConsReciDFe cons(FPVersaoServico, NameSpaceNFeAtributo(), QStringLiteral("NFe"));
    cons.tpAmb = FTpAmb;
    cons.nRec = Recibo();
    FPDadosMsg = EscreverMensagem(cons);
}

// Reads the receipt answer into the fields shared by both queries. The result is decoded only when
// it arrived escaped.
void TNFeConsultaReciboBase::LerResposta()
{
    ExtrairRetorno({QStringLiteral("nfeRetAutorizacaoResult"), QStringLiteral("nfeRetAutorizacaoLoteResult"),
                    QStringLiteral("nfeResultMsg"), QStringLiteral("nfeRetRecepcao2Result")});
    FNFeRetorno->Leitor().setArquivo(DecodificarTextoXML(FPRetWS));
    FNFeRetorno->LerXML();
    Fversao = FNFeRetorno->versao;
    FTpAmb = FNFeRetorno->tpAmb;
    FverAplic = FNFeRetorno->verAplic;
    FcStat = FNFeRetorno->cStat;
    FcUF = FNFeRetorno->cUF;
    FxMotivo = FNFeRetorno->xMotivo;
    FcMsg = FNFeRetorno->cMsg;
    FxMsg = FNFeRetorno->xMsg;
    FPMsg = FxMotivo;
}

TNFeRetRecepcao::TNFeRetRecepcao(TDFeWebServiceOwner *AOwner) : TNFeConsultaReciboBase(AOwner)
{
    // Qualified call, as in the other constructors.
    TNFeRetRecepcao::Clear();
}

// Resets the shared fields, then clears the protocol fields of each note named in the last
// answer's protocols. This runs before that answer is replaced, so a later attempt cannot read an
// old authorisation. The environment field is not reset. At construction the loop finds no
// protocols.
void TNFeRetRecepcao::Clear()
{
    TNFeConsultaReciboBase::Clear();
    // Protocols written by an earlier attempt are reset before the next one.
    if (FNFeRetorno) {
        for (int i = 0; i < FNFeRetorno->ProtDFe().Count(); ++i) {
            const QString chave = SoDigitos(FNFeRetorno->ProtDFe().Items(i).chDFe);
            for (int n = 0; n < FPDFeOwner->QuantidadeNotas(); ++n) {
                TNotaFiscalWebService &nota = FPDFeOwner->Nota(n);
                if (nota.NumID() != chave)
                    continue;
                TProcNFe &p = nota.NFe().procNFe;
                p.verAplic.clear();
                p.chNFe.clear();
                p.nProt.clear();
                p.digVal.clear();
                p.xMotivo.clear();
                p.xMsg.clear();
                p.dhRecbto = QDateTime();
                p.cStat = 0;
                p.cMsg = 0;
            }
        }
    }
    FNFeRetorno = std::make_unique<TRetConsReciDFe>(QStringLiteral("NFe"));
}

// Waits, then queries the receipt until the batch leaves processing or the attempts run out, and
// applies the protocols when the batch is processed. The receipt is required before anything else.
bool TNFeRetRecepcao::Executar()
{
    ExigirRecibo();
    FPDFeOwner->SetStatus(stNFeRetRecepcao);
    // If any step throws, the guard still puts the owner back to idle.
    auto ocioso = qScopeGuard([this] { FPDFeOwner->SetStatus(stIdle); }); // a failure goes on idle too
    const uint espera = Config().WebServices().AguardarConsultaRet();
    // The first wait is the configured wait, capped at s_esperaMaxima, with a negative cap taken
    // as 0.
    Aguardar(int(qMin<uint>(espera, uint(qMax(0, s_esperaMaxima)))));
    // Waits between attempts are at least one second. Example: a configured 500 ms becomes 1000
    // ms.
    const int intervalo = int(qMax<uint>(Config().WebServices().IntervaloTentativas(), 1000));
    int repeticoes = 0;
    bool processando = TNFeWebService::Executar();
    // TratarResposta returns true while the batch is still processing. With three attempts
    // configured there are at most four calls.
    while (processando && repeticoes < Config().WebServices().Tentativas()) {
        Aguardar(intervalo);
        ++repeticoes;
        processando = TNFeWebService::Executar();
    }
    // Protocols are applied only when the last answer has cStat 104. Any other ending returns
    // false.
    const bool result = FcStat == 104 ? AplicarProtocolos() : false;
    // Dismissed before the explicit idle, so the status is set only once.
    ocioso.dismiss();
    FPDFeOwner->SetStatus(stIdle);
    return result;
}

// True here means "still processing" (cStat 105), which keeps Executar's loop running. It is not
// the final verdict.
bool TNFeRetRecepcao::TratarResposta()
{
    LerResposta();
    return FcStat == 105;
}

// Unlike the base, the owner's status is left alone, since Executar keeps it set across its
// repeated frame calls and sets idle itself.
void TNFeRetRecepcao::EncerrarServico()
{
    FPDFeOwner->SSL().SetSSLType(FOldSSLType);
    FPHeaderElement = FOldHeaderElement;
}

// Applies each protocol to its note. Returns true when at least one note of the list is confirmed,
// even if others are not.
bool TNFeRetRecepcao::AplicarProtocolos()
{
    TProtDFeCollection &prots = FNFeRetorno->ProtDFe();
    // Msg and the reason start from the first protocol. The list of unconfirmed notes below can
    // replace Msg.
    if (prots.Count() > 0) {
        FPMsg = prots.Items(0).xMotivo;
        FxMotivo = prots.Items(0).xMotivo;
    }
    for (int i = 0; i < prots.Count(); ++i) {
        const TProtDFeCollectionItem &item = prots.Items(i);
        // A protocol whose key matches no note is skipped.
        TNotaFiscalWebService *nota = NotaPorChave(item.chDFe);
        if (!nota)
            continue;
        TProcNFe prot;
        prot.tpAmb = item.tpAmb;
        prot.verAplic = item.verAplic;
        prot.chNFe = item.chDFe;
        prot.dhRecbto = item.dhRecbto;
        prot.nProt = item.nProt;
        prot.digVal = item.digVal;
        prot.cStat = item.cStat;
        prot.xMotivo = item.xMotivo;
        prot.cMsg = item.cMsg;
        prot.xMsg = item.xMsg;
        // A mismatched digest throws, leaving later protocols of this answer unapplied.
        ConferirDigest(*nota, prot);
        // The nfeProc document is built and saved only for a processed status. Any other status
        // just fills the note's fields.
        AplicarProtocolo(*nota, prot, item.XMLprotDFe, TNotaFiscalWebService::CstatProcessado(item.cStat));
    }

    bool algumaConfirmada = false;
    QString naoConfirmadas;
    // Every note of the list is checked, including notes that no protocol named.
    for (int n = 0; n < FPDFeOwner->QuantidadeNotas(); ++n) {
        TNotaFiscalWebService &nota = FPDFeOwner->Nota(n);
        if (nota.Confirmada()) {
            algumaConfirmada = true;
            continue;
        }
        // One line per unconfirmed note: number, status and message. Example: note 12 with cStat 0
        // and an empty message gives "12->0-".
        naoConfirmadas += QString::number(nota.NFe().Ide.nNF) + QStringLiteral("->") + QString::number(nota.cStat())
                          + u'-' + nota.Msg() + QStringLiteral("\r\n");
    }
    if (!naoConfirmadas.isEmpty())
        FPMsg = QStringLiteral("Nota(s) não confirmadas:\r\n") + naoConfirmadas;
    // The key, protocol number and cStat reported are those of the first protocol.
    if (prots.Count() > 0) {
        FChaveNFe = prots.Items(0).chDFe;
        FProtocolo = prots.Items(0).nProt;
        FcStat = prots.Items(0).cStat;
    }
    return algumaConfirmada;
}

QString TNFeRetRecepcao::MontarMsgLog()
{
    return formatar(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nRecibo: %s "
                                   "\r\nStatus Código: %s \r\nStatus Descrição: %s \r\nUF: %s \r\ncMsg: %s \r\nxMsg: "
                                   "%s \r\n"),
                    {Fversao, TpAmbToStr(FTpAmb), FverAplic, FNFeRetorno->nRec, QString::number(FcStat), FxMotivo,
                     CodigoParaUF(FcUF), QString::number(FcMsg), FxMsg});
}

// Files of this query are named by the receipt.
QString TNFeRetRecepcao::PrefixoArquivo()
{
    return Recibo();
}

TNFeRecibo::TNFeRecibo(TDFeWebServiceOwner *AOwner) : TNFeConsultaReciboBase(AOwner)
{
    // Qualified call, as in the other constructors.
    TNFeRecibo::Clear();
}

// A one-shot receipt query. The answer is replaced, but notes named by an earlier answer keep
// their protocol fields.
void TNFeRecibo::Clear()
{
    TNFeConsultaReciboBase::Clear();
    FPStatus = stNFeRecibo;
    FNFeRetorno = std::make_unique<TRetConsReciDFe>(QStringLiteral("NFe"));
}

// A single query with no repetition, successful only on cStat 104. No protocol is applied to the
// notes here.
bool TNFeRecibo::TratarResposta()
{
    LerResposta();
    return FcStat == 104;
}

QString TNFeRecibo::MontarMsgLog()
{
    return formatar(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nRecibo: %s "
                                   "\r\nStatus Código: %s \r\nStatus Descrição: %s \r\nUF: %s \r\n"),
                    {Fversao, TpAmbToStr(FTpAmb), FverAplic, FNFeRetorno->nRec, QString::number(FcStat), FxMotivo,
                     CodigoParaUF(FcUF)});
}

// ---------------------------------------------------------------------------------------------
TNFeConsulta::TNFeConsulta(TDFeWebServiceOwner *AOwner) : TNFeWebService(AOwner)
{
    // Qualified call, as in the other constructors.
    TNFeConsulta::Clear();
}

// The "ped-sit" and "sit" tags name the files. The protocol, cancellation and events of an earlier
// query are all reset.
void TNFeConsulta::Clear()
{
    TNFeWebService::Clear();
    FPStatus = stNFeConsulta;
    FPLayout = LayNfeConsulta;
    FPArqEnv = QStringLiteral("ped-sit");
    FPArqResp = QStringLiteral("sit");
    FverAplic.clear();
    FXMotivo.clear();
    FProtocolo.clear();
    Fversao.clear();
    FRetNFeDFe.clear();
    FcStat = 0;
    FDhRecbto = QDateTime();
    FTpAmb = Config().WebServices().Ambiente();
    FcUF = Config().WebServices().UFCodigo();
    FprotNFe = TProcNFe();
    FretCancNFe = TRetCancNFe();
    FprocEventoNFe = std::make_unique<TRetEventoNFeCollection>();
}

// Keeps only the key's digits. A value equal to the stored key returns without checking. An
// invalid key throws and leaves the previous key in place.
void TNFeConsulta::SetNFeChave(const QString &AValue)
{
    if (AValue == FNFeChave)
        return;
    const QString digitos = SoDigitos(AValue);
    if (!ValidarChaveAcesso(digitos))
        throw EFiscalNFeException(QStringLiteral("Chave \"") + AValue + QStringLiteral("\" inválida."));
    FNFeChave = digitos;
}

// Model and state are read from the key itself. The environment is the first note's when there is
// a note, otherwise the configured one.
void TNFeConsulta::DefinirURL()
{
    LimparServico();
    bool ok = false;
    const TModeloDF modelo = StrToModeloDF(ok, ExtrairModeloChaveAcesso(FNFeChave));
    FcUF = ExtrairUFChaveAcesso(FNFeChave);
    double versao = VersaoDFToDbl(Config().Geral().VersaoDF());
    FTpAmb = FPDFeOwner->QuantidadeNotas() > 0 ? FPDFeOwner->Nota(0).NFe().Ide.tpAmb
                                               : Config().WebServices().Ambiente();
    LerServicoDoAutorizador(modelo, FcUF, FTpAmb, LayNfeConsulta, versao);
}

// The special branch tests the state read from the key (or the configured one after Clear), not
// the configured state.
void TNFeConsulta::DefinirServicoEAction()
{
    const auto &geral = Config().Geral();
    if (geral.VersaoDF() == ve400) {
        CompletarServicoEAction(QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("/nfeConsultaNF"));
    } else if (FcUF == 29 && geral.ModeloDF() == moNFe && geral.VersaoDF() == ve310
               && geral.FormaEmissao() == teNormal) {
        FPServico = FPDFeOwner->GetNameSpaceURI() + QStringLiteral("/wsdl/NfeConsulta");
        FPSoapAction = FPServico;
    } else {
        FPServico = FPDFeOwner->GetNameSpaceURI() + QStringLiteral("/wsdl/NfeConsulta2");
        FPSoapAction = FPServico;
    }
}

// The SOAP header carries the key's state, not the configured one.
QString TNFeConsulta::MontarCUFSoap()
{
    return QStringLiteral("<cUF>") + QString::number(FcUF) + QStringLiteral("</cUF>");
}

void TNFeConsulta::DefinirDadosMsg()
{
    TConsSitNFe cons;
    cons.tpAmb = FTpAmb;
    cons.chNFe = FNFeChave;
    cons.Versao = FPVersaoServico;
    FPDadosMsg = EscreverMensagem(cons);
}

// Reads the situation answer. It works out whether the note is cancelled and which protocol, time
// and message describe it, then updates the matching note. The verdict is true for a processed or
// cancelled answer status.
bool TNFeConsulta::TratarResposta()
{
    ExtrairRetorno({QStringLiteral("NfeConsultaNF2Result"), QStringLiteral("NfeConsultaNFResult"),
                    QStringLiteral("nfeResultMsg")});
    TRetConsSitNFe ret;
    LerRetorno(ret);

    bool cancelada = false;
    Fversao = ret.versao;
    FTpAmb = ret.tpAmb;
    FverAplic = ret.verAplic;
    FcStat = ret.cStat;
    FXMotivo = ret.xMotivo;
    FcUF = ret.cUF;
    FPMsg = FXMotivo;

    // A cancellation answer embedded in the situation is enough to mark the note cancelled and
    // take its protocol and time.
    if (ret.retCancNFe().cStat > 0) {
        FretCancNFe = ret.retCancNFe();
        cancelada = true;
        FProtocolo = ret.retCancNFe().nProt;
        FDhRecbto = ret.retCancNFe().dhRecbto;
        FPMsg = ret.xMotivo;
    }

    FprotNFe.Assign(ret.protNFe());

    // The events of this answer only: a key queried before never lends its events to this one.
    FprocEventoNFe = std::make_unique<TRetEventoNFeCollection>();
    if (ret.procEventoNFe().Count() > 0) {
        for (int i = 0; i < ret.procEventoNFe().Count(); ++i) {
            const TRetEventoNFe &origem = ret.procEventoNFe().Items(i).RetEventoNFe();
            TRetEventoNFe &destino = FprocEventoNFe->New()->RetEventoNFe();
            destino.idLote = origem.idLote;
            destino.tpAmb = origem.tpAmb;
            destino.verAplic = origem.verAplic;
            destino.cOrgao = origem.cOrgao;
            destino.cStat = origem.cStat;
            destino.xMotivo = origem.xMotivo;
            destino.XML = origem.XML;
            destino.InfEvento = origem.InfEvento;
            destino.retEvento = origem.retEvento;
            for (const TRetInfEvento &r : origem.retEvento) {
                // Each cancellation or substitution-cancellation event overrides protocol, time
                // and message. The last such event in the answer wins.
                if (r.tpEvento == teCancelamento || r.tpEvento == teCancSubst) {
                    cancelada = true;
                    FProtocolo = r.nProt;
                    FDhRecbto = r.dhRegEvento;
                    FPMsg = r.xMotivo;
                }
            }
        }
    }

    // The authorisation protocol describes the note only when no cancellation was found and it has
    // a number.
    if (!cancelada && !FprotNFe.nProt.isEmpty()) {
        FProtocolo = FprotNFe.nProt;
        FDhRecbto = FprotNFe.dhRecbto;
        FPMsg = FprotNFe.xMotivo;
    }

    const bool result = TNotaFiscalWebService::CstatProcessado(ret.cStat)
                        || TNotaFiscalWebService::CstatCancelada(ret.cStat);

    // A key with no note in the list still gets its verdict. Only the note update is skipped.
    if (TNotaFiscalWebService *nota = NotaPorChave(FNFeChave))
        AtualizarNota(*nota, ret);
    return result;
}

// Brings the note in line with the answer. Applies the protocol, marks a cancellation, builds the
// NFeDFe text with the events, and saves the event and note files when the answer succeeded and
// saving is on.
void TNFeConsulta::AtualizarNota(TNotaFiscalWebService &nota, TRetConsSitNFe &ret)
{
    const bool canceladaResposta = TNotaFiscalWebService::CstatCancelada(ret.cStat);
    const bool processadaProtocolo = TNotaFiscalWebService::CstatProcessado(FprotNFe.cStat);
    const bool result = TNotaFiscalWebService::CstatProcessado(ret.cStat) || canceladaResposta;

    // The note's saved file is its authorised form: a cancellation never rewrites it. The
    // cancellation data go into the note's fields (when asked) and into the event file beside it.
    bool montarProc = !ret.XMLprotNFe.isEmpty() && processadaProtocolo;
    TProcNFe prot;
    prot.Assign(FprotNFe);
    // With cancellation updates on, the protocol is applied without building. The fields are then
    // overwritten with the cancellation's protocol, time and reason from TratarResposta.
    if (canceladaResposta && Config().Geral().AtualizarXMLCancelado()) {
        // The protocol fields describe the cancellation; the XML stays the authorised note.
        AplicarProtocolo(nota, prot, ret.XMLprotNFe, false);
        TProcNFe &proc = nota.NFe().procNFe;
        proc.tpAmb = FTpAmb;
        proc.verAplic = FverAplic;
        proc.chNFe = FNFeChave;
        proc.xMotivo = FXMotivo;
        proc.dhRecbto = FDhRecbto;
        proc.nProt = FProtocolo;
    } else if (montarProc) {
        const bool jaAutorizada = nota.XMLOriginal().contains(QStringLiteral("<protNFe"));
        // A cancelled note whose XML already holds a protNFe is not rebuilt. Otherwise the
        // authorised form is built from the protocol.
        AplicarProtocolo(nota, prot, ret.XMLprotNFe, !(canceladaResposta && jaAutorizada));
    }
    // The note's status always becomes the answer's status, whichever branch ran.
    nota.NFe().procNFe.cStat = ret.cStat;

    FRetNFeDFe.clear();
    // The events as the answer holds them, also when it arrived escaped.
    const QString retWS = DecodificarTextoXML(FPRetWS);
    // The events run from the first procEventoNFe to the end of the answer's root, or to the
    // text's end when the closing tag is missing.
    const qsizetype iniEventos = retWS.indexOf(QStringLiteral("<procEventoNFe"));
    if (iniEventos >= 0) {
        qsizetype fimEventos = retWS.indexOf(QStringLiteral("</retConsSitNFe"), iniEventos);
        if (fimEventos < 0)
            fimEventos = retWS.size();
        const QString eventos = retWS.mid(iniEventos, fimEventos - iniEventos);
        const QString original = nota.XMLOriginal();
        QString conteudoProc;
        // The inner content of the note's own nfeProc. It stays empty when the note's XML has
        // none.
        const qsizetype ini = original.indexOf(QStringLiteral("<nfeProc"));
        if (ini >= 0) {
            const qsizetype abre = original.indexOf(u'>', ini);
            const qsizetype fim = original.indexOf(QStringLiteral("</nfeProc>"), abre);
            if (abre >= 0 && fim >= 0)
                conteudoProc = original.mid(abre + 1, fim - abre - 1);
        }
        FRetNFeDFe = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFeDFe><procNFe versao=\"") + Fversao
                     + QStringLiteral("\">") + conteudoProc + QStringLiteral("</procNFe><procEventoNFe versao=\"")
                     + Fversao + QStringLiteral("\">") + eventos + QStringLiteral("</procEventoNFe></NFeDFe>");
    }

    // Files are written only for a processed or cancelled answer with saving on.
    if (!result || !Config().Arquivos().Salvar())
        return;
    // The folder date is the note's emission date when configured and valid, otherwise today.
    const QDate data = Config().Arquivos().EmissaoPathNFe() && nota.NFe().Ide.dEmi.isValid()
                           ? nota.NFe().Ide.dEmi.date()
                           : core::hoje();
    QString pasta = Config().Arquivos().GetPathNFe(data, nota.NFe().Emit.CNPJCPF, nota.NFe().Emit.IE,
                                                   nota.NFe().Ide.modelo);
    if (!pasta.endsWith(u'/'))
        pasta += u'/';
    // NFeDFe is written only when the answer carried events.
    if (!FRetNFeDFe.isEmpty())
        FPDFeOwner->Gravar(FNFeChave + QStringLiteral("-NFeDFe.xml"), FRetNFeDFe, pasta, true);
    for (int i = 0; i < FprocEventoNFe->Count(); ++i) {
        const TRetEventoNFe &ev = FprocEventoNFe->Items(i).RetEventoNFe();
        // Only cancellation events get their own file.
        if (ev.InfEvento.tpEvento != teCancelamento && ev.InfEvento.tpEvento != teCancSubst)
            continue;
        // Name: event type, key, the two-digit sequence and "-procEventoNFe.xml". A sequence below
        // 1 counts as 1, so sequence 0 or 1 gives "01".
        const QString nome = TpEventoToStr(ev.InfEvento.tpEvento) + FNFeChave
                             + QStringLiteral("%1").arg(qMax(1, ev.InfEvento.nSeqEvento), 2, 10, QLatin1Char('0'))
                             + QStringLiteral("-procEventoNFe.xml");
        FPDFeOwner->Gravar(nome, ev.XML, pasta, true);
    }
    // A note whose file already holds its authorised form keeps it as it was.
    if (canceladaResposta && !nota.NomeArq().isEmpty() && QFile::exists(nota.NomeArq()))
        return;
    // A cancelled note whose computed file already exists is not written either.
    if (canceladaResposta && QFile::exists(nota.CalcularNomeArquivoCompleto()))
        return;
    // The note is saved only when it was built from a protocol or the answer was a cancellation.
    if (montarProc || canceladaResposta)
        SalvarNotaAutorizada(nota);
}

QString TNFeConsulta::MontarMsgLog()
{
    // The key appears twice, once as identifier and once as access key.
    return formatar(QStringLiteral("Versão Layout: %s \r\nIdentificador: %s \r\nAmbiente: %s \r\nVersão Aplicativo: "
                                   "%s \r\nStatus Código: %s \r\nStatus Descrição: %s \r\nUF: %s \r\nChave Acesso: %s "
                                   "\r\nRecebimento: %s \r\nProtocolo: %s \r\nDigest Value: %s \r\n"),
                    {Fversao, FNFeChave, TpAmbToStr(FTpAmb), FverAplic, QString::number(FcStat), FXMotivo,
                     CodigoParaUF(FcUF), FNFeChave, dataHoraLog(FDhRecbto), FProtocolo, FprotNFe.digVal});
}

// Files of this query are named by the key.
QString TNFeConsulta::PrefixoArquivo()
{
    return FNFeChave.trimmed();
}

// ---------------------------------------------------------------------------------------------
TWebServices::TWebServices(TDFeWebServiceOwner *AOwner)
    : FFiscalNFe(AOwner),
      FStatusServico(std::make_unique<TNFeStatusServico>(AOwner)),
      FEnviar(std::make_unique<TNFeRecepcao>(AOwner)),
      FRetorno(std::make_unique<TNFeRetRecepcao>(AOwner)),
      FEnvEvento(std::make_unique<TNFeEnvEvento>(AOwner)),
      FInutilizacao(std::make_unique<TNFeInutilizacao>(AOwner)),
      FRecibo(std::make_unique<TNFeRecibo>(AOwner)),
      FConsulta(std::make_unique<TNFeConsulta>(AOwner)),
      FConsultaCadastro(std::make_unique<TNFeConsultaCadastro>(AOwner)),
      FAdministrarCSCNFCe(std::make_unique<TAdministrarCSCNFCe>(AOwner)),
      FDistribuicaoDFe(std::make_unique<TDistribuicaoDFe>(AOwner)),
      FEnvioWebService(std::make_unique<TNFeEnvioWebService>(AOwner))
{
}

// Delegates first, so every service is built over the raw pointer, then takes ownership. Moving
// the unique_ptr keeps the same owner object, so the services' pointers stay valid.
TWebServices::TWebServices(std::unique_ptr<TDFeWebServiceOwner> AOwner) : TWebServices(AOwner.get())
{
    m_ownerProprio = std::move(AOwner);
}

TWebServices::~TWebServices() = default;

// Resets the send and receipt services and the flag that says a receipt was followed.
void TWebServices::LimparEnvio()
{
    FEnviar->Clear();
    FSeguiuRecibo = false;
    FRetorno->Clear();
}

// Sends a batch and, when a receipt comes back, queries it. Returns true when authorised, false
// only when a log handler took the failure, and otherwise raises.
bool TWebServices::Envia(const QString &ALote, bool ASincrono, bool AZipado)
{
    // Both services are reset so no answer of an earlier send remains.
    FEnviar->Clear();
    FRetorno->Clear();
    FSeguiuRecibo = false;
    FEnviar->SetLote(ALote);
    FEnviar->SetSincrono(ASincrono);
    FEnviar->SetZipado(AZipado);

    if (!FEnviar->Executar()) {
        // A synchronous request that the authority took as a batch ("103 Lote recebido com
        // sucesso" with a receipt) is not refused: its notes will be authorised, so the receipt
        // is followed to its answer like an asynchronous send. Raising here would make the till
        // treat an authorised note as failed and issue it again.
        const bool recebido = ASincrono && FEnviar->cStat() == 103 && !FEnviar->Recibo().isEmpty();
        // Any other refusal raises through the send service with its message.
        if (!recebido) {
            FEnviar->GerarException(FEnviar->Msg());
            return false; // a log handler took the refusal
        }
    } else if (ASincrono && (FEnviar->Recibo().isEmpty() || FEnviar->cStat() != 103)) {
        return true;
    }

    FRetorno->SetRecibo(FEnviar->Recibo());
    // Recorded as true only when a synchronous send fell back to its receipt.
    FSeguiuRecibo = ASincrono;
    // The receipt query does its own waiting and repetition. A false result raises unless a log
    // handler takes it.
    if (!FRetorno->Executar()) {
        FRetorno->GerarException(FRetorno->Msg());
        return false;
    }
    return true;
}

// Numeric batch ids are sent as their decimal text.
bool TWebServices::Envia(qint64 ALote, bool ASincrono, bool AZipado)
{
    return Envia(QString::number(ALote), ASincrono, AZipado);
}

// Validates the CNPJ, fills the voiding service and runs it.
bool TWebServices::Inutiliza(const QString &ACNPJ, const QString &AJustificativa, int Ano, int Modelo, int Serie,
                             int NumeroInicial, int NumeroFinal)
{
    const QString cnpj = SoDigitos(ACNPJ);
    // Only the digits are checked. An invalid document throws before anything is sent.
    if (!ValidarCNPJouCPF(cnpj))
        throw EFiscalNFeException(QStringLiteral("CNPJ: ") + cnpj + QStringLiteral(", inválido."));
    TNFeInutilizacao &inu = *FInutilizacao;
    inu.CNPJ = cnpj;
    inu.Modelo = Modelo;
    inu.Serie = Serie;
    inu.Ano = Ano;
    inu.NumeroInicial = NumeroInicial;
    inu.NumeroFinal = NumeroFinal;
    // A short or empty justification goes through GerarException. If a handler takes it, the
    // previous justification stays and the call goes on.
    inu.SetJustificativa(AJustificativa);
    if (!inu.Executar()) {
        inu.GerarException(inu.Msg());
        return false;
    }
    return true;
}

// An invalid key throws from SetNFeChave before anything is sent.
bool TWebServices::ConsultaExecutar(const QString &AChave)
{
    FConsulta->SetNFeChave(AChave);
    return FConsulta->Executar();
}

// The XML of the first consulted event whose answer is a cancellation with cStat 135 or 155. Empty
// when none is.
QString TWebServices::ConsultaEventoCancelamento() const
{
    TRetEventoNFeCollection &eventos = FConsulta->procEventoNFe();
    for (int i = 0; i < eventos.Count(); ++i) {
        const TRetEventoNFe &ev = eventos.Items(i).RetEventoNFe();
        for (const TRetInfEvento &r : ev.retEvento)
            if ((r.tpEvento == teCancelamento || r.tpEvento == teCancSubst) && (r.cStat == 135 || r.cStat == 155))
                return ev.XML;
    }
    return {};
}

// The batch itself comes from the owner's EventoNFe. Only its id is set here.
bool TWebServices::EnvEventoExecutar(int idLote)
{
    FEnvEvento->SetIdLote(idLote);
    return FEnvEvento->Executar();
}

// ---------------------------------------------------------------------------------------------
namespace {

// The n-th (from 0) element `tag` of a text, tags included; empty when there is none.
QString elementoN(const QString &texto, const QString &tag, int n)
{
    // The opening tag may carry a namespace prefix and must be followed by a space or '>', so
    // "evento" never matches "<eventoX". The closing tag is searched without a prefix.
    const QRegularExpression abre(QStringLiteral("<(?:[\\w.-]+:)?") + tag + QStringLiteral("[\\s>]"));
    const QString fecha = QStringLiteral("</") + tag + u'>';
    qsizetype de = 0;
    // Each element ends at the first closing tag after its start, and the next search starts after
    // that tag. Example: "<a><b>1</b><b>2</b></a>" with tag b and n 1 gives "<b>2</b>".
    for (int k = 0;; ++k) {
        const QRegularExpressionMatch m = abre.match(texto, de);
        if (!m.hasMatch())
            return QString();
        const qsizetype fim = texto.indexOf(fecha, m.capturedEnd());
        if (fim < 0)
            return QString();
        if (k == n)
            return texto.mid(m.capturedStart(), fim + fecha.size() - m.capturedStart());
        de = fim + fecha.size();
    }
}

// The content of the first element `tag` (tags excluded).
QString conteudo(const QString &texto, const QString &tag)
{
    // Content between the first '>' and the last '<' of the element. Example: "<d
    // v=\"1\"><x/></d>" gives "<x/>". Empty when there is no such element.
    const QString el = elementoN(texto, tag, 0);
    const qsizetype abre = el.indexOf(u'>');
    const qsizetype fecha = el.lastIndexOf(u'<');
    return abre < 0 || fecha <= abre ? QString() : el.mid(abre + 1, fecha - abre - 1);
}

// Trims the text and removes a leading "<?xml ...?>", so it can be embedded inside another
// document.
QString semDeclaracao(QString xml)
{
    xml = xml.trimmed();
    if (xml.startsWith(QStringLiteral("<?xml"))) {
        const qsizetype fim = xml.indexOf(QStringLiteral("?>"));
        if (fim >= 0)
            xml = xml.mid(fim + 2).trimmed();
    }
    return xml;
}

// The schema of an event type's detail; schErro for a type whose detail is not defined here.
TSchemaNFe schemaDoEvento(TTpEvento tipo)
{
    // Each detail schema listed here is later checked against its own file. Every other type gets
    // schErro and is refused.
    switch (tipo) {
    case teCCe: return schEnvCCe;
    case teCancelamento: return schcancNFe;
    case teManifDestConfirmacao: return schManifDestConfirmacao;
    case teManifDestCiencia: return schManifDestCiencia;
    case teManifDestDesconhecimento: return schManifDestDesconhecimento;
    case teManifDestOperNaoRealizada: return schManifDestOperNaoRealizada;
    case teEPECNFe: return schEnvEPEC;
    case tePedProrrog1: return schPedProrrog1;
    case tePedProrrog2: return schPedProrrog2;
    case teCanPedProrrog1: return schCanPedProrrog1;
    case teCanPedProrrog2: return schCanPedProrrog2;
    case teCancSubst: return schCancSubst;
    default: return schErro;
    }
}

// Status codes for which a registered-event document is built and saved.
bool eventoRegistrado(int cStat)
{
    return cStat == 135 || cStat == 136 || cStat == 155;
}

} // namespace

TNFeEnvEvento::TNFeEnvEvento(TDFeWebServiceOwner *AOwner) : TNFeWebService(AOwner)
{
    // Qualified call, as in the other constructors.
    TNFeEnvEvento::Clear();
}

// The "ped-eve" and "eve" tags name the files. The answer holder is replaced.
void TNFeEnvEvento::Clear()
{
    TNFeWebService::Clear();
    FPStatus = stNFeEvento;
    FPLayout = LayNFeEvento;
    FPArqEnv = QStringLiteral("ped-eve");
    FPArqResp = QStringLiteral("eve");
    FcStat = 0;
    FxMotivo.clear();
    FCNPJ.clear();
    FTpAmb = Config().WebServices().Ambiente();
    FEventoRetorno = std::make_unique<TRetEventoNFe>();
}

// Throws, naming the class, when the owner has no event batch, so every step that needs the batch
// fails the same way.
TEventoNFe &TNFeEnvEvento::Lote()
{
    TEventoNFe *lote = FPDFeOwner->EventoNFe();
    if (!lote)
        throw EFiscalNFeException(QStringLiteral("Lote de eventos não disponível para: ") + ClassName());
    return *lote;
}

// Adds '/' unless the folder is empty or already ends in either separator.
QString TNFeEnvEvento::PastaEvento(TTpEvento tipo, const QString &CNPJ, const QString &IE)
{
    QString pasta = Config().Arquivos().GetPathEvento(tipo, CNPJ, IE);
    if (!pasta.isEmpty() && !pasta.endsWith(u'/') && !pasta.endsWith(u'\\'))
        pasta += u'/';
    return pasta;
}

// The first event alone picks the authority, CNPJ, IE, environment, model and state for the whole
// batch. An empty batch throws.
void TNFeEnvEvento::DefinirURL()
{
    TEventoNFe &lote = Lote();
    if (lote.Evento.Count() == 0)
        throw EFiscalNFeException(QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"));
    const TInfEvento &primeiro = lote.Evento.Items(0)->InfEvento;
    FPLayout = LayNFeEvento;
    LimparServico();
    double versao = VersaoDFToDbl(Config().Geral().VersaoDF());
    FCNPJ = primeiro.CNPJ;
    FIE = primeiro.detEvento.IE;
    FTpAmb = primeiro.tpAmb;
    const QString chave = SoDigitos(primeiro.chNFe);
    bool ok = false;
    // The model is read from the key. Its ok flag is not checked.
    const TModeloDF modelo = StrToModeloDF(ok, ExtrairModeloChaveAcesso(chave));
    // São Paulo receives the EPEC of an NFC-e in a service of its own, not the national one.
    if (primeiro.tpEvento == teEPECNFe && Config().WebServices().UFCodigo() == 35
        && Config().Geral().ModeloDF() == moNFCe) {
        FPLayout = LayNFCeEPEC;
        LerServicoDoAutorizador(modelo, ExtrairUFChaveAcesso(chave), FTpAmb, FPLayout, versao);
        return;
    }
    // These types go to the authority of the key's state.
    switch (primeiro.tpEvento) {
    case teCCe:
    case teCancelamento:
    case tePedProrrog1:
    case tePedProrrog2:
    case teCanPedProrrog1:
    case teCanPedProrrog2:
    case teCancSubst:
        LerServicoDoAutorizador(modelo, ExtrairUFChaveAcesso(chave), FTpAmb, FPLayout, versao);
        break;
    default: // the recipient's acknowledgements and the rest go to the national environment
        FPLayout = LayNFeEventoAN;
        FPDFeOwner->LerServicoDeParams(ModeloDFToPrefixo(modelo), QStringLiteral("AN"), FTpAmb,
                                       LayOutToServico(FPLayout), versao, FPURL, FPServico, FPSoapAction);
        // Same two-decimal form as versaoTexto.
        FPVersaoServico = QString::number(versao, 'f', 2);
        break;
    }
}

void TNFeEnvEvento::DefinirServicoEAction()
{
    if (Config().Geral().VersaoDF() == ve400) {
        CompletarServicoEAction(QStringLiteral("NFeRecepcaoEvento4"), QStringLiteral("/nfeRecepcaoEvento"));
    } else {
        FPServico = FPDFeOwner->GetNameSpaceURI() + QStringLiteral("/wsdl/RecepcaoEvento");
        FPSoapAction = FPServico;
    }
}

// Writes the batch, signs each event separately, rebuilds the batch around the signed events, and
// validates the whole message and each event's detail against their schemas.
void TNFeEnvEvento::DefinirDadosMsg()
{
    TEventoNFe &lote = Lote();
    // Every event takes the environment decided in DefinirURL, overriding its own.
    lote.idLote = FidLote;
    lote.Versao = FPVersaoServico;
    for (int i = 0; i < lote.Evento.Count(); ++i)
        lote.Evento.Items(i)->InfEvento.tpAmb = FTpAmb;
    const QString x = EscreverMensagem(lote);

    // Each evento is signed on its own (its infEvento Id is the reference), then the batch is put
    // together again around the signed events.
    const qsizetype inicio = x.indexOf(QStringLiteral("<evento "));
    const qsizetype fim = x.lastIndexOf(QStringLiteral("</envEvento>"));
    const QString cabeca = inicio < 0 ? x : x.left(inicio);
    // The events lie between the first "<evento " and the last "</envEvento>". When either is
    // missing, no event is found.
    QString resto = inicio < 0 || fim < inicio ? QString() : x.mid(inicio, fim - inicio);
    const QStringList eventosSemAssinatura = [&] {
        QStringList l;
        for (int k = 0;; ++k) {
            const QString e = elementoN(resto, QStringLiteral("evento"), k);
            if (e.isEmpty())
                return l;
            l << e;
        }
    }();
    QString assinados;
    for (const QString &evento : eventosSemAssinatura) {
        AssinarDados(evento, QStringLiteral("evento"), QStringLiteral("infEvento"),
                     QStringLiteral("Falha ao assinar o Envio de Evento "));
        // AssinarDados leaves the signed event in FPDadosMsg, which is read back here for each
        // event in turn.
        assinados += semDeclaracao(FPDadosMsg);
    }
    // The header, without its declaration, plus the signed events and the closing tag.
    FPDadosMsg = semDeclaracao(cabeca) + assinados + QStringLiteral("</envEvento>");

    // The whole message, then each event's detail under its own schema.
    const QString pasta = Config().Arquivos().PathSchemas();
    const auto arquivoSchema = [&](const QString &nome) {
        // Example: folder "/s", version "1.00" and name "envEvento" give "/s/envEvento_v1.00.xsd".
        return pasta + (pasta.endsWith(u'/') || pasta.endsWith(u'\\') ? QString() : QStringLiteral("/")) + nome
               + QStringLiteral("_v") + FPVersaoServico + QStringLiteral(".xsd");
    };
    // An event type whose detail has no schema here is refused before anything is sent (and
    // before a missing schema file is looked for).
    for (int i = 0; i < lote.Evento.Count(); ++i) {
        // The loop runs over every event before any file is opened.
        if (schemaDoEvento(lote.Evento.Items(i)->InfEvento.tpEvento) == schErro)
            throw EFiscalNFeException(
                QStringLiteral("Falha na validação da Mensagem do Evento: Schema do Evento não foi definido"));
    }
    QString msg;
    if (!FPDFeOwner->SSL().Validar(FPDadosMsg, arquivoSchema(QStringLiteral("envEvento")), msg))
        throw EFiscalNFeException(QStringLiteral("Falha na validação da Mensagem do Evento: ") + msg);
    for (int i = 0; i < lote.Evento.Count(); ++i) {
        const TInfEvento &e = lote.Evento.Items(i)->InfEvento;
        const TSchemaNFe schema = schemaDoEvento(e.tpEvento);
        // The EPEC detail differs by model: e110140NFCe, e110140NFe.
        const QString nome = SchemaEventoToStr(schema)
                             + (schema == schEnvEPEC ? ModeloDFToPrefixo(Config().Geral().ModeloDF()) : QString());
        // Each detail is taken from the unsigned event with the same index as the batch entry and
        // wrapped with the version and namespace the schema expects.
        const QString detalhe = QStringLiteral("<detEvento versao=\"") + FPVersaoServico + QStringLiteral("\" xmlns=\"")
                                + FPDFeOwner->GetNameSpaceURI() + QStringLiteral("\">")
                                + conteudo(eventosSemAssinatura.value(i), QStringLiteral("detEvento"))
                                + QStringLiteral("</detEvento>");
        if (!FPDFeOwner->SSL().Validar(detalhe, arquivoSchema(nome), msg))
            throw EFiscalNFeException(QStringLiteral("Falha na validação dos dados do Evento: ") + msg);
    }
}

// Reads the batch answer. Only cStat 128 goes on. Each batch event gets the first answer with the
// same key, and a registered event also gets its procEventoNFe document and, when saving is on,
// its file.
bool TNFeEnvEvento::TratarResposta()
{
    TEventoNFe &lote = Lote();
    lote.idLote = FidLote;
    ExtrairRetorno({QStringLiteral("nfeRecepcaoEventoResult"), QStringLiteral("nfeRecepcaoEventoNFResult"),
                    QStringLiteral("nfeResultMsg")});
    FEventoRetorno = std::make_unique<TRetEventoNFe>();
    LerRetorno(*FEventoRetorno);
    FcStat = FEventoRetorno->cStat;
    FxMotivo = FEventoRetorno->xMotivo;
    FPMsg = FxMotivo;
    FTpAmb = FEventoRetorno->tpAmb;
    if (FcStat != 128)
        return false;

    std::vector<TRetInfEvento> &respostas = FEventoRetorno->retEvento;
    for (int i = 0; i < lote.Evento.Count(); ++i) {
        TInfEventoCollectionItem &item = *lote.Evento.Items(i);
        const QString chave = SoDigitos(item.InfEvento.chNFe);
        int j = 0;
        // Matching is by key digits. Two events for the same key both take the first answer for
        // that key.
        while (j < int(respostas.size()) && respostas[size_t(j)].chNFe != chave)
            ++j;
        if (j >= int(respostas.size()))
            continue;
        TRetInfEvento &resposta = respostas[size_t(j)];
        item.RetInfEvento = resposta;
        // The answer's XML is cleared before being filled below. An unregistered event ends with
        // an empty document.
        item.RetInfEvento.XML.clear();
        QString documento;
        if (eventoRegistrado(resposta.cStat)) {
            // The registered-event document: the signed request of this event and the
            // authority's answer to it.
            documento = QStringLiteral("<procEventoNFe versao=\"") + FPVersaoServico + QStringLiteral("\" xmlns=\"")
                        + FPDFeOwner->GetNameSpaceURI() + QStringLiteral("\"><evento versao=\"") + FPVersaoServico
                        + QStringLiteral("\">") + elementoN(FPDadosMsg, QStringLiteral("infEvento"), i)
                        + QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">")
                        + elementoN(FPDadosMsg, QStringLiteral("SignedInfo"), i)
                        + elementoN(FPDadosMsg, QStringLiteral("SignatureValue"), i)
                        + elementoN(FPDadosMsg, QStringLiteral("KeyInfo"), i)
                        + QStringLiteral("</Signature></evento><retEvento versao=\"") + FPVersaoServico
                        + QStringLiteral("\">") + elementoN(FPRetWS, QStringLiteral("infEvento"), j)
                        + QStringLiteral("</retEvento></procEventoNFe>");
            // The file is named by the event id's digits, and its full path is stored in both the
            // answer and the batch item.
            if (Config().Arquivos().Salvar()) {
                const QString pasta = PastaEvento(item.InfEvento.tpEvento, item.InfEvento.CNPJ,
                                                  item.InfEvento.detEvento.IE);
                const QString nome = SoDigitos(item.InfEvento.id) + QStringLiteral("-procEventoNFe.xml");
                FPDFeOwner->Gravar(nome, documento, pasta, true);
                resposta.NomeArquivo = pasta + nome;
                item.RetInfEvento.NomeArquivo = resposta.NomeArquivo;
            }
            // DecodificarTextoXML returns text that is not escaped unchanged.
            documento = DecodificarTextoXML(documento);
        }
        resposta.XML = documento;
        item.RetInfEvento.XML = documento;
    }
    // True once the batch is accepted, whatever each event's own status.
    return true;
}

// Files of an event send are named by the batch id.
QString TNFeEnvEvento::PrefixoArquivo()
{
    return QString::number(FidLote);
}

// The event send's request and answer files go to the folder of the first event's type, CNPJ and
// IE. Data files follow the general save option and SOAP files the web-service one. A free name
// keeps earlier files.
void TNFeEnvEvento::GravarNaPastaEvento(const QString &tag, const QString &dados, const QString &soap)
{
    const bool salvar = Config().Geral().Salvar();
    const bool salvarSoap = Config().WebServices().Salvar();
    const TInfEventoCollectionItem *primeiro = FPDFeOwner->EventoNFe() ? FPDFeOwner->EventoNFe()->Evento.Items(0) : nullptr;
    if (tag.isEmpty() || (!salvar && !salvarSoap) || !primeiro)
        return;
    const QString pasta = PastaEvento(primeiro->InfEvento.tpEvento, FCNPJ, FIE);
    const QString nome = NomeArquivoLivre(PrefixoArquivo(), tag, pasta);
    if (salvar)
        GravarArquivo(nome + QStringLiteral(".xml"), dados, true, pasta);
    if (salvarSoap)
        GravarArquivo(nome + QStringLiteral("-soap.xml"), soap, true, pasta);
}

void TNFeEnvEvento::GravarEnvio()
{
    GravarNaPastaEvento(FPArqEnv, FPDadosMsg, FPEnvelopeSoap);
}

void TNFeEnvEvento::GravarResposta()
{
    GravarNaPastaEvento(FPArqResp, FPRetWS, FPRetornoWS);
}

QString TNFeEnvEvento::MontarMsgLog()
{
    // The reception time shown is the first event answer's only.
    const TRetEventoNFe &r = *FEventoRetorno;
    QString log = formatar(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus "
                                          "Código: %s \r\nStatus Descrição: %s \r\n"),
                           {r.versao, TpAmbToStr(r.tpAmb), r.verAplic, QString::number(r.cStat), r.xMotivo});
    if (!r.retEvento.empty())
        log += formatar(QStringLiteral("Recebimento: %s \r\n"), {dataHoraLog(r.retEvento.front().dhRegEvento)});
    return log;
}

TNFeInutilizacao::TNFeInutilizacao(TDFeWebServiceOwner *AOwner) : TNFeWebService(AOwner)
{
    // Qualified call, as in the other constructors.
    TNFeInutilizacao::Clear();
}

// The "ped-inu" and "inu" tags name the files. The voiding document of an earlier call is reset.
void TNFeInutilizacao::Clear()
{
    TNFeWebService::Clear();
    FPStatus = stNFeInutilizacao;
    FPLayout = LayNfeInutilizacao;
    FPArqEnv = QStringLiteral("ped-inu");
    FPArqResp = QStringLiteral("inu");
    FverAplic.clear();
    FxMotivo.clear();
    Fversao.clear();
    FXML_ProcInutNFe.clear();
    FcStat = 0;
    FdhRecbto = QDateTime();
    FTpAmb = Config().WebServices().Ambiente();
    FcUF = Config().WebServices().UFCodigo();
}

// Stores the trimmed text. Empty or shorter than 15 characters goes through GerarException, which
// leaves the old value when a handler takes it. Example: "  curta  " trims to 5 characters and
// fails.
void TNFeInutilizacao::SetJustificativa(const QString &AValue)
{
    const QString texto = AValue.trimmed();
    if (texto.isEmpty())
        GerarException(QStringLiteral("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal "
                                      "Eletronica"));
    else if (texto.size() < 15)
        GerarException(QStringLiteral("A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica "
                                      "deve ter no minimo 15 caracteres"));
    else
        FJustificativa = texto;
}

// The CNPJ is passed only when the configuration separates folders by CNPJ.
QString TNFeInutilizacao::PastaInutilizacao()
{
    QString pasta = Config().Arquivos().GetPathInu(Config().Arquivos().SepararPorCNPJ() ? CNPJ : QString());
    if (!pasta.isEmpty() && !pasta.endsWith(u'/') && !pasta.endsWith(u'\\'))
        pasta += u'/';
    return pasta;
}

// The model number must convert, or the call throws before the lookup. The service is looked up
// for the configured state and environment.
void TNFeInutilizacao::DefinirURL()
{
    LimparServico();
    bool ok = false;
    const TModeloDF modelo = StrToModeloDF(ok, QString::number(Modelo));
    if (!ok)
        throw EFiscalNFeException(QStringLiteral("Modelo Inválido: ") + QString::number(Modelo));
    double versao = VersaoDFToDbl(Config().Geral().VersaoDF());
    FPDFeOwner->LerServicoDeParams(ModeloDFToPrefixo(modelo), Config().WebServices().UF(),
                                   Config().WebServices().Ambiente(), LayOutToServico(LayNfeInutilizacao), versao,
                                   FPURL, FPServico, FPSoapAction);
    FPVersaoServico = QString::number(versao, 'f', 2);
}

void TNFeInutilizacao::DefinirServicoEAction()
{
    const auto &geral = Config().Geral();
    if (geral.VersaoDF() == ve400) {
        CompletarServicoEAction(QStringLiteral("NFeInutilizacao4"), QStringLiteral("/nfeInutilizacaoNF"));
    } else if (FcUF == 29 && Modelo == 55 && geral.VersaoDF() == ve310 && geral.FormaEmissao() == teNormal) {
        // The table's service is kept when it has one.
        if (FPServico.isEmpty())
            FPServico = FPDFeOwner->GetNameSpaceURI() + QStringLiteral("/wsdl/NfeInutilizacao");
        FPSoapAction = FPServico + QStringLiteral("/NfeInutilizacao");
    } else {
        FPServico = FPDFeOwner->GetNameSpaceURI() + QStringLiteral("/wsdl/NfeInutilizacao2");
        FPSoapAction = FPServico;
    }
}

// Builds and signs the voiding request. FPDadosMsg ends as the signed request without its
// declaration, ready to embed in ProcInutNFe.
void TNFeInutilizacao::DefinirDadosMsg()
{
    TinutNFe inut;
    inut.tpAmb = Config().WebServices().Ambiente();
    inut.cUF = Config().WebServices().UFCodigo();
    inut.ano = Ano;
    inut.CNPJ = CNPJ;
    inut.modelo = Modelo;
    inut.serie = Serie;
    inut.nNFIni = NumeroInicial;
    inut.nNFFin = NumeroFinal;
    inut.xJust = FJustificativa;
    inut.Versao = FPVersaoServico;
    AssinarDados(EscreverMensagem(inut), QStringLiteral("inutNFe"), QStringLiteral("infInut"),
                 QStringLiteral("Falha ao assinar Inutilização Nota Fiscal Eletrônica "));
    FPDadosMsg = semDeclaracao(FPDadosMsg);
    // The request's ID, read after writing, gives the file prefix.
    FID = inut.ID();
}

QString TNFeInutilizacao::PrefixoArquivo()
{
    return SoDigitos(FID).trimmed();
}

QString TNFeInutilizacao::MontarMsgLog()
{
    return formatar(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s "
                                   "\r\nStatus Descrição: %s \r\nUF: %s \r\nRecebimento: %s \r\n"),
                    {Fversao, TpAmbToStr(FTpAmb), FverAplic, QString::number(FcStat), FxMotivo, CodigoParaUF(FcUF),
                     dataHoraLog(FdhRecbto)});
}

// Besides the frame's file, saves a copy under the fixed name "ID-tag.xml" in the voiding folder.
// A repeat for the same ID replaces that copy.
void TNFeInutilizacao::GravarEnvio()
{
    TNFeWebService::GravarEnvio();
    if (Config().Geral().Salvar())
        FPDFeOwner->Gravar(PrefixoArquivo() + QStringLiteral("-") + FPArqEnv + QStringLiteral(".xml"), FPDadosMsg,
                           PastaInutilizacao(), true);
}

// Same fixed-name copy for the answer.
void TNFeInutilizacao::GravarResposta()
{
    TNFeWebService::GravarResposta();
    if (Config().Geral().Salvar())
        FPDFeOwner->Gravar(PrefixoArquivo() + QStringLiteral("-") + FPArqResp + QStringLiteral(".xml"), FPRetWS,
                           PastaInutilizacao(), true);
}

// Reads the voiding answer and builds the voiding document for cStat 102 or 563. Only 102 is
// success.
bool TNFeInutilizacao::TratarResposta()
{
    ExtrairRetorno({QStringLiteral("nfeInutilizacaoNF2Result"), QStringLiteral("nfeInutilizacaoNFResult"),
                    QStringLiteral("nfeResultMsg")});
    TRetInutNFe ret;
    LerRetorno(ret);
    Fversao = ret.versao;
    FTpAmb = ret.tpAmb;
    FverAplic = ret.verAplic;
    FcStat = ret.cStat;
    FxMotivo = ret.xMotivo;
    FcUF = ret.cUF;
    FdhRecbto = ret.dhRecbto;
    FProtocolo = ret.nProt;
    FPMsg = FxMotivo;
    if (FcStat == 102 || FcStat == 563) {
        // The voiding document: the signed request and the authority's answer.
        FXML_ProcInutNFe = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"")
                           + FPVersaoServico + QStringLiteral("\" xmlns=\"") + FPDFeOwner->GetNameSpaceURI()
                           + QStringLiteral("\">") + FPDadosMsg + semDeclaracao(FPRetWS)
                           + QStringLiteral("</ProcInutNFe>");
        const QString nome = PrefixoArquivo() + QStringLiteral("-procInutNFe.xml");
        // The path is recorded even when saving is off.
        FNomeArquivo = PastaInutilizacao() + nome;
        if (Config().Arquivos().Salvar())
            FPDFeOwner->Gravar(nome, FXML_ProcInutNFe, PastaInutilizacao(), true);
    }
    return FcStat == 102;
}

// ---------------------------------------------------------------------------------------------
QByteArray CompactarGZip(const QByteArray &dados)
{
    // Standard CRC-32 table of the reflected polynomial, built once on first use.
    static const std::array<quint32, 256> tabela = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The CRC-32 of the uncompressed data, which gzip stores in its trailer.
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : dados)
        crc = tabela[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    crc ^= 0xFFFFFFFFu;

    // qCompress gives a 4-byte length, the 2-byte zlib header, raw deflate data and Adler-32.
    const QByteArray zlib = qCompress(dados, 9);
    // Removes the first 6 bytes and the last 4. Example: 50 bytes from qCompress leave 40 bytes of
    // deflate data.
    const QByteArray deflate = zlib.mid(6, zlib.size() - 10);
    // The fixed ten-byte gzip member header.
    QByteArray gz("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);
    gz += deflate;
    auto le32 = [&gz](quint32 v) {
        for (int i = 0; i < 4; ++i)
            gz += char((v >> (8 * i)) & 0xFF);
    };
    le32(crc);
    // The gzip trailer ends with the input size as 32 bits, little-endian like the CRC.
    le32(quint32(dados.size()));
    return gz;
}

} // namespace corvane::nfce
