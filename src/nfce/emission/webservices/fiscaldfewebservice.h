// TDFeWebService: the frame of every call to a tax-authority web service.
//
// Executar fixes the order of the steps of one call (prepare, data message, envelope, save the
// request, send, read the answer, log, save the answer, finish) and leaves each step to a virtual
// operation that the concrete services override. A call blocks the caller until the answer has
// been read; it ends with the service's verdict (true only for its success codes, with the
// answer's text in Msg) or with an EFiscalDFeException whose text is the service's failure prefix,
// a line break and the failure's own message.
//
// What the frame needs of the emission component is the interface TDFeWebServiceOwner below, so
// the services can run over the component or over a test double.
//
// Guarantees beyond the plain step order, relied on by callers:
//  - a transmit-error handler that keeps asking to retry gets kMaxRetransmissoes more sends, then
//    the error propagates;
//  - the answer's bytes are decoded from UTF-8 once, when they arrive; entity decoding of the
//    result text (DecodificarTextoXML) happens only when the result arrived escaped, so a literal
//    "&amp;" or "&lt;" inside an xMotivo stays text;
//  - saved request and answer files never replace the files of an earlier call: a name already
//    taken gets the time of day with milliseconds ("-hhmmsszzz") after its prefix.
#pragma once

#include "nfce/emission/config/configuracoes.h"
#include "nfce/emission/ssl/fiscaldfessl.h"
#include "nfce/model/enums/conversao.h"
#include "nfce/model/exceptions.h"
#include "nfce/model/gerador.h"
#include "nfce/model/nfe/nfe.h"

#include <QString>

#include <exception>
#include <functional>

namespace corvane::nfce {

// Replaces the HTTP transport when the component has one assigned.
using TFiscalDFeOnTransmit = std::function<void(const QString &Dados, const QString &URL, const QString &SoapAction,
                                                const QString &MimeType, QString &Resposta, int &HTTPResultCode,
                                                int &InternalErrorCode)>;
// Told of every failed send; may ask to send again (Retentar) or take the failure (Tratado).
using TFiscalDFeOnTransmitError = std::function<void(int HttpError, int InternalError, const QString &URL,
                                                     const QString &DadosEnviados, const QString &SoapAction,
                                                     bool &Retentar, bool &Tratado)>;

// A note of the component's list, as the web services read and update it.
class TNotaFiscalWebService
{
public:
    virtual ~TNotaFiscalWebService() = default;

    virtual TNFe &NFe() = 0;
    // The signed XML (signing the note first when it has none).
    virtual QString XMLAssinado() = 0;
    virtual QString XMLOriginal() const = 0;
    virtual void SetXMLOriginal(const QString &xml) = 0;
    // Full path of the note's file; empty until saved or loaded.
    virtual QString NomeArq() const = 0;
    virtual QString CalcularNomeArquivoCompleto(const QString &nome = QString(), const QString &pasta = QString()) = 0;
    virtual bool GravarXML(const QString &nome = QString(), const QString &pasta = QString()) = 0;

    // The digits of infNFe.ID (the 44-digit access key).
    QString NumID();
    int cStat() { return NFe().procNFe.cStat; }
    QString Msg() { return NFe().procNFe.xMotivo; }
    // Authorised or processed: cStat 100, 110, 150, 301, 302 or 303.
    bool Confirmada() { return CstatProcessado(cStat()); }
    bool Processada() { return CstatProcessado(cStat()); }
    bool Cancelada() { return CstatCancelada(cStat()); }

    static bool CstatProcessado(int cStat);
    static bool CstatCancelada(int cStat);
};

// What the web services need of the emission component.
class TEventoNFe;

class TDFeWebServiceOwner
{
public:
    virtual ~TDFeWebServiceOwner() = default;

    virtual TConfiguracoesNFe &Configuracoes() = 0;
    virtual TDFeSSL &SSL() = 0;
    virtual int QuantidadeNotas() = 0;
    virtual TNotaFiscalWebService &Nota(int index) = 0;

    // The component's log handler; Tratado tells whether it took the line.
    virtual void FazerLog(const QString &Msg, bool &Tratado) = 0;
    // Logs "ERRO: " + message (+ line break + E's text) and raises EFiscalDFeException unless the
    // log handler marked it handled (then it returns).
    virtual void GerarException(const QString &Msg, const std::exception *E = nullptr) = 0;
    // Sincronizar false: a record that is not waited on to reach the disk (TFiscalDFe::Gravar).
    virtual bool Gravar(const QString &NomeArquivo, const QString &ConteudoXML, const QString &aPath = QString(),
                        bool ConteudoEhUTF8 = true, bool Sincronizar = true) = 0;
    virtual QString GetNameSpaceURI() const = 0;
    virtual void SetStatus(TStatusFiscalNFe status) = 0;

    // Services address table: by layout (model, state or contingency authority, environment and
    // version from the configuration) and by explicit section parts.
    virtual void LerServicoDeParams(TLayOut LayOut, double &Versao, QString &URL, QString &Servico,
                                    QString &SoapAction) = 0;
    virtual void LerServicoDeParams(const QString &ModeloDFe, const QString &UF, TTipoAmbiente TipoAmbiente,
                                    const QString &NomeServico, double &Versao, QString &URL, QString &Servico,
                                    QString &SoapAction) = 0;
    virtual QString LerVersaoDeParams(TLayOut LayOut) = 0;

    // The component's event batch (EventoNFe), which the event send writes and answers into;
    // nullptr for an owner without one.
    virtual TEventoNFe *EventoNFe() { return nullptr; }

    virtual TFiscalDFeOnTransmit OnTransmit() const { return {}; }
    virtual TFiscalDFeOnTransmitError OnTransmitError() const { return {}; }

    // True when the authorisation services serve this layout, model and state: layout 3.10 and
    // later, except an NFC-e of layout 3.10 in the state of code 13.
    virtual bool EhAutorizacao(TVersaoDF AVersao, TModeloDF AModelo, int AUFCodigo) const;
};

class TDFeWebService
{
public:
    // Sends a refused by the transport are repeated at most this many times when the transmit
    // error handler keeps asking to retry (the authority blocks terminals that loop).
    static constexpr int kMaxRetransmissoes = 3;

    explicit TDFeWebService(TDFeWebServiceOwner *AOwner);
    virtual ~TDFeWebService();
    TDFeWebService(const TDFeWebService &) = delete;
    TDFeWebService &operator=(const TDFeWebService &) = delete;

    // The run-time class name used in the frame's messages ("TNFeStatusServico").
    virtual QString ClassName() const { return QStringLiteral("TDFeWebService"); }

    virtual void Clear();
    virtual bool Executar();
    // Forwards to the component, which raises unless its log handler took the failure.
    virtual void GerarException(const QString &Msg, const std::exception *E = nullptr);

    // Properties (read-write texts of the frame).
    QString SoapVersion() const { return FPSoapVersion; }
    void SetSoapVersion(const QString &v) { FPSoapVersion = v; }
    QString SoapEnvelopeAtributtes() const { return FPSoapEnvelopeAtributtes; }
    void SetSoapEnvelopeAtributtes(const QString &v) { FPSoapEnvelopeAtributtes = v; }
    QString HeaderElement() const { return FPHeaderElement; }
    void SetHeaderElement(const QString &v) { FPHeaderElement = v; }
    QString BodyElement() const { return FPBodyElement; }
    void SetBodyElement(const QString &v) { FPBodyElement = v; }
    QString CabMsg() const { return FPCabMsg; }
    QString DadosMsg() const { return FPDadosMsg; }
    void SetDadosMsg(const QString &v) { FPDadosMsg = v; }
    QString EnvelopeSoap() const { return FPEnvelopeSoap; }
    QString RetornoWS() const { return FPRetornoWS; }
    QString RetWS() const { return FPRetWS; }
    QString Msg() const { return FPMsg; }
    QString URL() const { return FPURL; }
    QString VersaoServico() const { return FPVersaoServico; }
    QString ArqEnv() const { return FPArqEnv; }
    QString ArqResp() const { return FPArqResp; }
    QString Servico() const { return FPServico; }
    QString SoapAction() const { return FPSoapAction; }
    QString MimeType() const { return FPMimeType; }
    void SetMimeType(const QString &v) { FPMimeType = v; }
    // Files written by the last call (request and answer), in the order written.
    const QStringList &ArquivosGravados() const { return m_arquivosGravados; }

protected:
    virtual void FazerLog(const QString &Msg, bool Exibir);
    virtual void PrepararServico();
    virtual void DefinirServicoEAction();
    virtual void DefinirURL();
    virtual void DefinirDadosMsg();
    virtual void MontarEnvelopeSoap();
    virtual void GravarEnvio();
    virtual void TransmitirEnvelope();
    virtual bool TratarResposta();
    virtual void GravarResposta();
    virtual void EncerrarServico();
    virtual void ConferirResposta();
    virtual QString GerarNameSpaceWSDL();
    virtual void AssinarDados(const QString &ConteudoXML, const QString &docElement, const QString &infElement,
                              const QString &MsgErro, const QString &SignatureNode = QString(),
                              const QString &SelectionNamespaces = QString(), const QString &IdSignature = QString());
    virtual QString MontarMsgLog();
    virtual QString MontarMsgErro(const std::exception *E);
    virtual QString MontarCabecalhoSoap();
    virtual QString GerarVersaoDadosSoap();
    virtual QString MontarCUFSoap();
    virtual QString PrefixoArquivo();

    // Copies the configured writer options (alert format, accents, blanks, indentation, line
    // break) into a message writer and the web-service time-zone settings into the shared ones.
    void ConfigurarGerador(TGeradorOpcoes &Opcoes);
    // "<step> não implementado para: <class>" through GerarException.
    void NaoImplementado(const QString &passo);
    // PRE + "-" + tag, the file name (without ".xml" / "-soap.xml") in the default folder; when
    // that name is taken, "-hhmmsszzz" (and if need be "-n") follows PRE.
    // A free file name "prefixo-tag" in `pasta` (empty: the configured PathSalvar).
    QString NomeArquivoLivre(const QString &prefixo, const QString &tag, const QString &pasta = QString());
    void GravarArquivo(const QString &nome, const QString &conteudo, bool utf8, const QString &pasta = QString());
    // The wait of the frame: the event loop keeps running; never longer than maxMs.
    static void Aguardar(int ms);

    TDFeWebServiceOwner *FPDFeOwner;
    TConfiguracoesNFe *FPConfiguracoes;

    QString FPSoapVersion;
    QString FPSoapEnvelopeAtributtes;
    QString FPHeaderElement;
    QString FPBodyElement;
    QString FPCabMsg;
    QString FPDadosMsg;
    QString FPEnvelopeSoap;
    QString FPRetornoWS;
    QString FPRetWS;
    QString FPMsg;
    QString FPURL;
    QString FPVersaoServico;
    QString FPArqEnv;
    QString FPArqResp;
    QString FPServico;
    QString FPSoapAction;
    QString FPMimeType;
    QStringList m_arquivosGravados;
};

// The text between the start and end tags of the first of the named elements that holds any
// (searched ignoring letter case, with or without a namespace prefix on the element), trimmed;
// blank when none does.
QString ExtrairConteudoElemento(const QString &texto, const QStringList &elementos);
// True when an extracted result holds escaped XML ("&lt;retX...") instead of elements.
bool TextoXMLEscapado(const QString &texto);
// The result of an escaped answer with its character references undone in one pass (an
// "&amp;lt;" becomes "&lt;", never "<"); a text that is not escaped is answered unchanged.
QString DecodificarTextoXML(const QString &texto);
// Bytes received one character per byte are decoded as UTF-8. A malformed sequence becomes U+FFFD
// and the offset of the first one goes to *posicaoInvalida (-1 when none).
QString DecodificarUTF8Recebido(const QString &texto, qsizetype *posicaoInvalida = nullptr);

} // namespace corvane::nfce
