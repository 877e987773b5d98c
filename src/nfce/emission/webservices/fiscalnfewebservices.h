// The NF-e/NFC-e layer of the web-service frame (TNFeWebService) and the services of the main
// road: service status (TNFeStatusServico), authorisation send (TNFeRecepcao), receipt queries
// (TNFeRetRecepcao with waiting and retries, TNFeRecibo single), protocol query by access key
// (TNFeConsulta), and their owner TWebServices with the compound send Envia.
//
// Protocols are written into the component's notes; an authorised note becomes its nfeProc
// (the signed note and the authority's protNFe) and is saved where the configuration says.
// Beyond the plain road, callers may rely on:
//  - a protocol whose digest differs from the note's is still applied and saved (the authority
//    has authorised that number); the mismatch is logged and added to Msg;
//  - the wait before a receipt query is capped at kEsperaMaximaConsultaRet ms whatever the
//    authority's tMed asked for, and every wait keeps the event loop running;
//  - a receipt query with a blank receipt number is refused before anything is sent;
//  - a query answering a cancelled status never rewrites the note's saved file: the cancellation
//    event is saved beside it.
#pragma once

#include "nfce/emission/component/eventonfe.h"
#include "nfce/emission/component/iwebservicesnfe.h"
#include "nfce/emission/webservices/fiscaldfewebservice.h"
#include "nfce/emission/webservices/msgautorizacao.h"
#include "nfce/emission/webservices/msgconssitnfe.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace corvane::nfce {

class TNFeWebService : public TDFeWebService
{
public:
    explicit TNFeWebService(TDFeWebServiceOwner *AOwner);
    QString ClassName() const override { return QStringLiteral("TNFeWebService"); }
    void Clear() override;

    TStatusFiscalNFe Status() const { return FPStatus; }
    TLayOut Layout() const { return FPLayout; }

protected:
    void PrepararServico() override;
    void DefinirURL() override;
    void EncerrarServico() override;
    QString GerarVersaoDadosSoap() override;

    // Raises "DigestValue do documento <key> não confere." when the digest check is on and the
    // protocol's digVal names a digest other than the note's own signature (an authorisation
    // answer that does not name this note is no answer for it).
    void ConferirDigest(TNotaFiscalWebService &nota, const TProcNFe &prot);
    // Writes a protocol into a note, builds its nfeProc and saves it. A protocol whose digest
    // differs from the note's (a query's answer) is written into the note's fields, logged and
    // reported in Msg, but builds and saves no authorised document.
    void AplicarProtocolo(TNotaFiscalWebService &nota, const TProcNFe &prot, const QString &XMLprot,
                          bool montarProc);
    void SalvarNotaAutorizada(TNotaFiscalWebService &nota);
    // The first note whose access key equals the digits of chave; nullptr when none.
    TNotaFiscalWebService *NotaPorChave(const QString &chave);
    TConfiguracoesNFe &Config() { return *FPConfiguracoesNFe; }

    // The request's message as its own writer writes it with the service's options.
    template <typename Mensagem>
    QString EscreverMensagem(Mensagem &mensagem)
    {
        ConfigurarGerador(mensagem.Gerador().Opcoes);
        mensagem.GerarXML();
        return mensagem.Gerador().ArquivoFormatoXML;
    }
    // The answer's content (the first of the result elements found) into RetWS, checked.
    void ExtrairRetorno(const QStringList &elementos)
    {
        FPRetWS = ExtrairConteudoElemento(FPRetornoWS, elementos);
        ConferirResposta();
    }
    // The answer's content read by the answer message's own reader.
    template <typename Retorno>
    void LerRetorno(Retorno &retorno)
    {
        retorno.Leitor().setArquivo(DecodificarTextoXML(FPRetWS));
        retorno.LerXml();
    }

    // Clears the service's version, URL, service name and SOAP action before they are looked up.
    void LimparServico();
    // PrepararServico for a service about the component's notes: their version is the first
    // note's (the configured one when there is none), and before 4.00 the SOAP header stays.
    // Returns that version.
    TVersaoDF PrepararServicoDasNotas();
    // Looks up URL, service and action of `layout` in the services table for the authority that
    // serves `cUF` (SVC-AN or SVC-RS when emitting in those contingencies) and sets the version.
    void LerServicoDoAutorizador(TModeloDF modelo, int cUF, TTipoAmbiente tpAmb, TLayOut layout, double versao);
    // A service or action the table left blank takes the 4.00 default: the WSDL namespace +
    // `servico`, and the service + `acao`.
    void CompletarServicoEAction(const QString &servico, const QString &acao);

    TSSLType FOldSSLType = LT_all;
    QString FOldHeaderElement;
    TStatusFiscalNFe FPStatus = stIdle;
    TLayOut FPLayout = LayNfeStatusServico;
    TConfiguracoesNFe *FPConfiguracoesNFe;
};

// ---------------------------------------------------------------------------------------------
class TNFeStatusServico : public TNFeWebService
{
public:
    explicit TNFeStatusServico(TDFeWebServiceOwner *AOwner);
    QString ClassName() const override { return QStringLiteral("TNFeStatusServico"); }
    void Clear() override;

    QString versao() const { return Fversao; }
    TTipoAmbiente tpAmb() const { return FtpAmb; }
    QString verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    QString xMotivo() const { return FxMotivo; }
    int cUF() const { return FcUF; }
    QDateTime dhRecbto() const { return FdhRecbto; }
    int TMed() const { return FTMed; }
    QDateTime dhRetorno() const { return FdhRetorno; }
    QString xObs() const { return FxObs; }

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString MontarMsgLog() override;
    QString MontarMsgErro(const std::exception *E) override;
    // Host of the SVRS authority's endpoints in the services table ("" when it has none).
    QString HostSVRS();

private:
    QString Fversao;
    TTipoAmbiente FtpAmb = taHomologacao;
    QString FverAplic;
    int FcStat = 0;
    QString FxMotivo;
    int FcUF = 0;
    QDateTime FdhRecbto;
    int FTMed = 0;
    QDateTime FdhRetorno;
    QString FxObs;
};

// ---------------------------------------------------------------------------------------------
class TNFeRecepcao : public TNFeWebService
{
public:
    // Batches above this many characters (after compression) are refused before sending.
    static constexpr int kTamanhoMaximoDados = 512000;

    explicit TNFeRecepcao(TDFeWebServiceOwner *AOwner);
    QString ClassName() const override { return QStringLiteral("TNFeRecepcao"); }
    void Clear() override;

    QString Lote() const { return FLote.trimmed(); }
    void SetLote(const QString &v) { FLote = v; }
    QString Recibo() const { return FRecibo.trimmed(); }
    bool Sincrono() const { return FSincrono; }
    void SetSincrono(bool v) { FSincrono = v; }
    bool Zipado() const { return FZipado; }
    void SetZipado(bool v) { FZipado = v; }

    QString versao() const { return Fversao; }
    TTipoAmbiente TpAmb() const { return FTpAmb; }
    QString verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    int cUF() const { return FcUF; }
    QString xMotivo() const { return FxMotivo; }
    QDateTime dhRecbto() const { return FdhRecbto; }
    int TMed() const { return FTMed; }

protected:
    void PrepararServico() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString MontarMsgLog() override;
    QString PrefixoArquivo() override;

private:
    QString FLote;
    QString FRecibo;
    QString Fversao;
    TTipoAmbiente FTpAmb = taHomologacao;
    QString FverAplic;
    int FcStat = 0;
    int FcUF = 0;
    QString FxMotivo;
    QDateTime FdhRecbto;
    int FTMed = 0;
    bool FSincrono = false;
    bool FZipado = false;
    TVersaoDF FVersaoDF = ve400;
    std::unique_ptr<TRetConsSitNFe> FNFeRetornoSincrono;
    std::unique_ptr<TretEnvNFe> FNFeRetorno;
};

// ---------------------------------------------------------------------------------------------
// Common part of the two receipt queries (same service, same messages).
class TNFeConsultaReciboBase : public TNFeWebService
{
public:
    explicit TNFeConsultaReciboBase(TDFeWebServiceOwner *AOwner);

    QString Recibo() const { return FRecibo.trimmed(); }
    void SetRecibo(const QString &v) { FRecibo = v; }
    QString versao() const { return Fversao; }
    TTipoAmbiente TpAmb() const { return FTpAmb; }
    QString verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    QString xMotivo() const { return FxMotivo; }
    int cUF() const { return FcUF; }
    int cMsg() const { return FcMsg; }
    QString xMsg() const { return FxMsg; }
    TRetConsReciDFe &NFeRetorno() { return *FNFeRetorno; }

    void Clear() override;
    // A blank receipt number is refused here, before any request is written or sent.
    bool Executar() override;

protected:
    void PrepararServico() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    // Reads the answer into the fields; the caller decides the verdict.
    void LerResposta();
    // A blank receipt number is refused before any request is written or sent.
    void ExigirRecibo();

    QString FRecibo;
    QString Fversao;
    TTipoAmbiente FTpAmb = taHomologacao;
    QString FverAplic;
    int FcStat = 0;
    QString FxMotivo;
    int FcUF = 0;
    int FcMsg = 0;
    QString FxMsg;
    TVersaoDF FVersaoDF = ve400;
    std::unique_ptr<TRetConsReciDFe> FNFeRetorno;
};

class TNFeRetRecepcao : public TNFeConsultaReciboBase
{
public:
    // Longest wait before the first receipt query, whatever the configured or announced time.
    static constexpr int kEsperaMaximaConsultaRet = 15000;
    // The cap in force (kEsperaMaximaConsultaRet unless a test lowered it).
    static int EsperaMaximaConsultaRet() { return s_esperaMaxima; }
    static void SetEsperaMaximaConsultaRet(int ms) { s_esperaMaxima = ms; }

    explicit TNFeRetRecepcao(TDFeWebServiceOwner *AOwner);
    QString ClassName() const override { return QStringLiteral("TNFeRetRecepcao"); }
    void Clear() override;
    // Waits, repeats while the batch is processing (105), then applies the protocols.
    bool Executar() override;

    QString Protocolo() const { return FProtocolo; }
    QString ChaveNFe() const { return FChaveNFe; }

protected:
    bool TratarResposta() override;
    void EncerrarServico() override;
    QString MontarMsgLog() override;
    QString PrefixoArquivo() override;

private:
    bool AplicarProtocolos();

    QString FProtocolo;
    QString FChaveNFe;
    static inline int s_esperaMaxima = kEsperaMaximaConsultaRet;
};

class TNFeRecibo : public TNFeConsultaReciboBase
{
public:
    explicit TNFeRecibo(TDFeWebServiceOwner *AOwner);
    QString ClassName() const override { return QStringLiteral("TNFeRecibo"); }
    void Clear() override;

protected:
    bool TratarResposta() override;
    QString MontarMsgLog() override;
};

// ---------------------------------------------------------------------------------------------
class TNFeConsulta : public TNFeWebService
{
public:
    explicit TNFeConsulta(TDFeWebServiceOwner *AOwner);
    QString ClassName() const override { return QStringLiteral("TNFeConsulta"); }
    void Clear() override;

    QString NFeChave() const { return FNFeChave; }
    // Keeps the digits; a value that is no valid access key raises "Chave "<value>" inválida.".
    void SetNFeChave(const QString &AValue);

    QString Protocolo() const { return FProtocolo; }
    QDateTime DhRecbto() const { return FDhRecbto; }
    QString XMotivo() const { return FXMotivo; }
    QString versao() const { return Fversao; }
    TTipoAmbiente TpAmb() const { return FTpAmb; }
    QString verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    int cUF() const { return FcUF; }
    QString RetNFeDFe() const { return FRetNFeDFe; }
    TProcNFe &protNFe() { return FprotNFe; }
    TRetCancNFe &retCancNFe() { return FretCancNFe; }
    TRetEventoNFeCollection &procEventoNFe() { return *FprocEventoNFe; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    QString MontarCUFSoap() override;
    bool TratarResposta() override;
    QString MontarMsgLog() override;
    QString PrefixoArquivo() override;

private:
    void AtualizarNota(TNotaFiscalWebService &nota, TRetConsSitNFe &ret);

    QString FNFeChave;
    QString FProtocolo;
    QDateTime FDhRecbto;
    QString FXMotivo;
    QString Fversao;
    TTipoAmbiente FTpAmb = taHomologacao;
    QString FverAplic;
    int FcStat = 0;
    int FcUF = 0;
    QString FRetNFeDFe;
    TProcNFe FprotNFe;
    TRetCancNFe FretCancNFe;
    std::unique_ptr<TRetEventoNFeCollection> FprocEventoNFe;
};

// ---------------------------------------------------------------------------------------------
// Sends the component's event batch (cancellation above all): writes envEvento, signs each evento
// on its own, validates the message and each event's detail against their schemas, and writes
// each answer, protocol and registered-event document (procEventoNFe) back into the batch.
class TNFeEnvEvento : public TNFeWebService
{
public:
    explicit TNFeEnvEvento(TDFeWebServiceOwner *AOwner);
    QString ClassName() const override { return QStringLiteral("TNFeEnvEvento"); }
    void Clear() override;

    int idLote() const { return FidLote; }
    void SetIdLote(int v) { FidLote = v; }
    int cStat() const { return FcStat; }
    QString xMotivo() const { return FxMotivo; }
    TTipoAmbiente TpAmb() const { return FTpAmb; }
    TRetEventoNFe &EventoRetorno() { return *FEventoRetorno; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString PrefixoArquivo() override;
    // The request and the answer go into the event folder of the batch's first event.
    void GravarEnvio() override;
    void GravarResposta() override;
    QString MontarMsgLog() override;

private:
    TEventoNFe &Lote();
    QString PastaEvento(TTpEvento tipo, const QString &CNPJ, const QString &IE);
    void GravarNaPastaEvento(const QString &tag, const QString &dados, const QString &soap);

    int FidLote = 0;
    int FcStat = 0;
    QString FxMotivo;
    TTipoAmbiente FTpAmb = taHomologacao;
    QString FCNPJ;
    QString FIE;
    std::unique_ptr<TRetEventoNFe> FEventoRetorno;
};

// ---------------------------------------------------------------------------------------------
// Voids a range of note numbers of one series: a signed inutNFe; a voided range (102) yields the
// voiding document ProcInutNFe, saved with the issuer's voiding files.
class TNFeInutilizacao : public TNFeWebService
{
public:
    explicit TNFeInutilizacao(TDFeWebServiceOwner *AOwner);
    QString ClassName() const override { return QStringLiteral("TNFeInutilizacao"); }
    void Clear() override;

    QString ID() const { return FID; }
    QString Protocolo() const { return FProtocolo; }
    int Modelo = 65;
    int Serie = 0;
    QString CNPJ;
    int Ano = 0;
    int NumeroInicial = 0;
    int NumeroFinal = 0;
    QString Justificativa() const { return FJustificativa; }
    // Trimmed; blank or shorter than 15 characters is refused.
    void SetJustificativa(const QString &AValue);

    QString versao() const { return Fversao; }
    TTipoAmbiente TpAmb() const { return FTpAmb; }
    QString verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    QString xMotivo() const { return FxMotivo; }
    int cUF() const { return FcUF; }
    QDateTime dhRecbto() const { return FdhRecbto; }
    QString NomeArquivo() const { return FNomeArquivo; }
    QString XML_ProcInutNFe() const { return FXML_ProcInutNFe; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void GravarEnvio() override;
    bool TratarResposta() override;
    void GravarResposta() override;
    QString PrefixoArquivo() override;
    QString MontarMsgLog() override;

private:
    QString PastaInutilizacao();

    QString FID;
    QString FProtocolo;
    QString FJustificativa;
    QString Fversao;
    TTipoAmbiente FTpAmb = taHomologacao;
    QString FverAplic;
    int FcStat = 0;
    QString FxMotivo;
    int FcUF = 0;
    QDateTime FdhRecbto;
    QString FNomeArquivo;
    QString FXML_ProcInutNFe;
};

// The services beside the main road (servicosdfe.h).
class TNFeConsultaCadastro;
class TAdministrarCSCNFCe;
class TDistribuicaoDFe;
class TNFeEnvioWebService;

// ---------------------------------------------------------------------------------------------
class TWebServices : public IWebServicesNFe
{
public:
    explicit TWebServices(TDFeWebServiceOwner *AOwner);
    // The same, owning its owner (the component's bridge, see fiscalnfewebservicesowner.h).
    explicit TWebServices(std::unique_ptr<TDFeWebServiceOwner> AOwner);
    ~TWebServices() override;

    TNFeStatusServico &StatusServico() { return *FStatusServico; }
    TNFeRecepcao &Enviar() { return *FEnviar; }
    TNFeRetRecepcao &Retorno() { return *FRetorno; }
    TNFeRecibo &Recibo() { return *FRecibo; }
    TNFeConsulta &Consulta() { return *FConsulta; }

    // Sends the component's notes as one batch and, unless the synchronous answer settled it,
    // queries the receipt. A refusal raises the service's Msg; when a log handler took that
    // failure the answer is false (never true for a batch that was not authorised or received).
    bool Envia(const QString &ALote, bool ASincrono, bool AZipado) override;
    bool Envia(qint64 ALote, bool ASincrono, bool AZipado);

    // IWebServicesNFe
    void LimparEnvio() override;
    // After a synchronous send that was followed to its receipt, the receipt's first protocol
    // settles the note, so its status is the answer.
    int EnviarCStat() const override { return FSeguiuRecibo ? FRetorno->cStat() : FEnviar->cStat(); }
    bool Inutiliza(const QString &ACNPJ, const QString &AJustificativa, int Ano, int Modelo, int Serie,
                   int NumeroInicial, int NumeroFinal) override;
    bool ConsultaExecutar(const QString &AChave) override;
    int ConsultaCStat() const override { return FConsulta->cStat(); }
    QString ConsultaProtocolo() const override { return FConsulta->Protocolo(); }
    QString ConsultaNFeChave() const override { return FConsulta->NFeChave(); }
    QString ConsultaMsg() const override { return FConsulta->Msg(); }
    bool EnvEventoExecutar(int idLote) override;
    QString EnvEventoMsg() const override { return FEnvEvento->Msg(); }
    QString EnvEventoXMotivo() const override { return FEnvEvento->xMotivo(); }
    int EnvEventoCStat() const override { return FEnvEvento->cStat(); }
    QString ConsultaEventoCancelamento() const override;
    TNFeEnvEvento &EnvEvento() { return *FEnvEvento; }
    TNFeInutilizacao &Inutilizacao() { return *FInutilizacao; }
    bool StatusServicoExecutar() override { return FStatusServico->Executar(); }
    int StatusServicoCStat() const override { return FStatusServico->cStat(); }
    bool AdministrarCSCExecutar(const QString &ARaizCNPJ, TIndOperacao AIndOP, int AIdCSC,
                                const QString &ACodigoCSC) override;
    QString AdministrarCSCMsg() const override;
    bool DistribuicaoDFeExecutar(int AcUFAutor, const QString &ACNPJCPF, const QString &AultNSU, const QString &ANSU,
                                 const QString &AchNFe) override;
    QString DistribuicaoDFeMsg() const override;

    TNFeConsultaCadastro &ConsultaCadastro() { return *FConsultaCadastro; }
    TAdministrarCSCNFCe &AdministrarCSCNFCe() { return *FAdministrarCSCNFCe; }
    TDistribuicaoDFe &DistribuicaoDFe() { return *FDistribuicaoDFe; }
    TNFeEnvioWebService &EnvioWebService() { return *FEnvioWebService; }

private:
    std::unique_ptr<TDFeWebServiceOwner> m_ownerProprio; // destroyed after the services
    TDFeWebServiceOwner *FFiscalNFe;
    std::unique_ptr<TNFeStatusServico> FStatusServico;
    std::unique_ptr<TNFeRecepcao> FEnviar;
    std::unique_ptr<TNFeRetRecepcao> FRetorno;
    std::unique_ptr<TNFeEnvEvento> FEnvEvento;
    std::unique_ptr<TNFeInutilizacao> FInutilizacao;
    bool FSeguiuRecibo = false; // the last synchronous Envia went on to the receipt query
    std::unique_ptr<TNFeRecibo> FRecibo;
    std::unique_ptr<TNFeConsulta> FConsulta;
    std::unique_ptr<TNFeConsultaCadastro> FConsultaCadastro;
    std::unique_ptr<TAdministrarCSCNFCe> FAdministrarCSCNFCe;
    std::unique_ptr<TDistribuicaoDFe> FDistribuicaoDFe;
    std::unique_ptr<TNFeEnvioWebService> FEnvioWebService;
};

// GZIP (RFC 1952) of the bytes, for compressed batches.
QByteArray CompactarGZip(const QByteArray &dados);

} // namespace corvane::nfce
