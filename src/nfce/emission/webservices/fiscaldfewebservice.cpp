/*
 * Base of the web-service calls: Executar runs a fixed sequence whose steps (URL, service and
 * action, request data, SOAP header, answer handling) are virtual and filled in by derived
 * classes. The base class builds the SOAP envelope, optionally saves what was sent and received,
 * transmits through the owner's SSL object or a caller-supplied callback, and routes failures
 * through the owner. The steps share state in the FP fields. FPDadosMsg feeds the envelope,
 * FPRetornoWS holds the raw answer, and FPRetWS holds the answer content that derived steps fill.
 * Free helpers at the end extract element contents with regular expressions, decode an XML answer
 * that arrived escaped, and repair UTF-8 bytes that arrived as Latin-1 characters.
 */
#include "nfce/emission/webservices/fiscaldfewebservice.h"
#include "core/relogio.h"

#include "nfce/model/chave.h"
#include "nfce/model/datetime.h"
#include "nfce/model/validation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

namespace corvane::nfce {

namespace {

// Prepended to an unsigned envelope that lacks a UTF-8 declaration.
const QString kDeclaracaoUTF8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

QString textoDaExcecao(const std::exception &e)
{
    // This library's exception carries its own QString message. Any other std exception gives
    // what(), read as UTF-8.
    if (const auto *dfe = dynamic_cast<const EFiscalDFeException *>(&e))
        return dfe->message();
    return QString::fromUtf8(e.what());
}

// The first 50 characters declare an encoding "utf-8" (the words in that order, any case).
bool declaraUTF8(const QString &texto)
{
    const QString inicio = texto.left(50).toLower();
    const qsizetype enc = inicio.indexOf(QStringLiteral("encoding"));
    // The search for "utf-8" starts at "encoding", so encoding='ISO-8859-1' gives false. A
    // declaration beyond 50 characters is not seen.
    return enc >= 0 && inicio.indexOf(QStringLiteral("utf-8"), enc) >= 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
QString TNotaFiscalWebService::NumID()
{
    return SoDigitos(NFe().infNFe.ID);
}

bool TNotaFiscalWebService::CstatProcessado(int cStat)
{
    switch (cStat) {
    // True only for these six status codes; every other code, including the four in
    // CstatCancelada, gives false.
    case 100: case 110: case 150: case 301: case 302: case 303:
        return true;
    default:
        return false;
    }
}

bool TNotaFiscalWebService::CstatCancelada(int cStat)
{
    return cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155;
}

bool TDFeWebServiceOwner::EhAutorizacao(TVersaoDF AVersao, TModeloDF AModelo, int AUFCodigo) const
{
    // Versions below ve310 are never an authorisation. At ve310 the answer is false only for
    // moNFCe with UF code 13; for example, ve310, moNFCe and 35 give true. Later versions always
    // give true.
    if (AVersao < ve310)
        return false;
    return !(AVersao == ve310 && AModelo == moNFCe && AUFCodigo == 13);
}

// ---------------------------------------------------------------------------------------------
TDFeWebService::TDFeWebService(TDFeWebServiceOwner *AOwner)
    : FPDFeOwner(AOwner), FPConfiguracoes(&AOwner->Configuracoes())
{
    // Defaults for SOAP 1.2 and the header and body element names, which a derived class may
    // change before MontarEnvelopeSoap runs.
    FPSoapVersion = QStringLiteral("soap12");
    FPHeaderElement = QStringLiteral("nfeCabecMsg");
    FPBodyElement = QStringLiteral("nfeDadosMsg");
    FPSoapEnvelopeAtributtes = QStringLiteral(
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"");
    // Clear is virtual: a derived class's own Clear runs from its constructor.
    TDFeWebService::Clear();
}

TDFeWebService::~TDFeWebService() = default;

// Only the per-call message and answer fields are reset. URL, service, action and envelope are
// rebuilt by the steps themselves.
void TDFeWebService::Clear()
{
    FPDadosMsg.clear();
    FPRetornoWS.clear();
    FPRetWS.clear();
    FPMsg.clear();
}

void TDFeWebService::FazerLog(const QString &Msg, bool Exibir)
{
    if (Msg.isEmpty())
        return;
    bool tratado = false;
    // The owner sees every non-empty message first and may mark it handled, which suppresses the
    // debug output below.
    FPDFeOwner->FazerLog(Msg, tratado);
    // Shown only when asked for (the system keeps Visualizar off); never as a modal window here,
    // so a call can run where nobody can answer one.
    if (!tratado && Exibir && FPConfiguracoes->WebServices().Visualizar())
        qInfo().noquote() << Msg;
}

void TDFeWebService::GerarException(const QString &Msg, const std::exception *E)
{
    FPDFeOwner->GerarException(Msg, E);
}

void TDFeWebService::ConfigurarGerador(TGeradorOpcoes &Opcoes)
{
    const auto &geral = FPConfiguracoes->Geral();
    Opcoes.FormatoAlerta = geral.FormatoAlerta();
    Opcoes.RetirarAcentos = geral.RetirarAcentos();
    Opcoes.RetirarEspacos = geral.RetirarEspacos();
    Opcoes.IdentarXML = geral.IdentarXML();
    Opcoes.QuebraLinha = FPConfiguracoes->WebServices().QuebradeLinha();
    // Also sets the process-wide time-zone configuration, so every generator that reads it
    // afterwards is affected.
    TimeZoneConfGlobal().Assign(FPConfiguracoes->WebServices().TimeZoneConf());
}

void TDFeWebService::NaoImplementado(const QString &passo)
{
    // For example, "DefinirURL não implementado para: " followed by the runtime class name.
    GerarException(passo + QStringLiteral(" não implementado para: ") + ClassName());
}

void TDFeWebService::PrepararServico()
{
    // Order: reset, then URL, then service and action. Each required value that is still empty is
    // reported through GerarException.
    Clear();
    DefinirURL();
    if (FPURL.isEmpty())
        GerarException(QStringLiteral("URL não definida para: ") + ClassName());
    DefinirServicoEAction();
    if (FPServico.isEmpty())
        GerarException(QStringLiteral("Servico não definido para: ") + ClassName());
    if (FPSoapAction.isEmpty())
        GerarException(QStringLiteral("SoapAction não definido para: ") + ClassName());
    // "*" means "send no action". It passes the emptiness check above and is then cleared.
    if (FPSoapAction == QStringLiteral("*"))
        FPSoapAction.clear();
}

// Base versions of the steps only report that the derived class did not override them.
void TDFeWebService::DefinirServicoEAction()
{
    FPServico.clear();
    FPSoapAction.clear();
    NaoImplementado(QStringLiteral("DefinirServicoEAction"));
}

void TDFeWebService::DefinirURL()
{
    NaoImplementado(QStringLiteral("DefinirURL"));
}

void TDFeWebService::DefinirDadosMsg()
{
    FPDadosMsg.clear();
    NaoImplementado(QStringLiteral("DefinirDadosMsg"));
}

bool TDFeWebService::TratarResposta()
{
    NaoImplementado(QStringLiteral("TratarResposta"));
    return false;
}

QString TDFeWebService::GerarVersaoDadosSoap()
{
    NaoImplementado(QStringLiteral("GerarVersaoDadosSoap"));
    return QString();
}

QString TDFeWebService::MontarCUFSoap()
{
    // For example, UF code 35 gives "<cUF>35</cUF>".
    return QStringLiteral("<cUF>") + QString::number(FPConfiguracoes->WebServices().UFCodigo())
           + QStringLiteral("</cUF>");
}

QString TDFeWebService::MontarCabecalhoSoap()
{
    // The header content is cUF followed by the version element of the derived class.
    return MontarCUFSoap() + GerarVersaoDadosSoap();
}

// With the defaults this yields soap12:Envelope, soap12:Header containing nfeCabecMsg
// xmlns=service, then soap12:Body containing nfeDadosMsg xmlns=service with the data. FPDadosMsg
// and FPServico are inserted as raw text. An empty FPHeaderElement omits the Header entirely.
void TDFeWebService::MontarEnvelopeSoap()
{
    const QString &p = FPSoapVersion;
    QString env = u'<' + p + QStringLiteral(":Envelope ") + FPSoapEnvelopeAtributtes + u'>';
    if (!FPHeaderElement.isEmpty()) {
        env += u'<' + p + QStringLiteral(":Header>");
        env += u'<' + FPHeaderElement + QStringLiteral(" xmlns=\"") + FPServico + QStringLiteral("\">");
        env += MontarCabecalhoSoap();
        env += QStringLiteral("</") + FPHeaderElement + u'>';
        env += QStringLiteral("</") + p + QStringLiteral(":Header>");
    }
    env += u'<' + p + QStringLiteral(":Body>");
    env += u'<' + FPBodyElement + QStringLiteral(" xmlns=\"") + FPServico + QStringLiteral("\">");
    env += FPDadosMsg;
    env += QStringLiteral("</") + FPBodyElement + u'>';
    env += QStringLiteral("</") + p + QStringLiteral(":Body>");
    env += QStringLiteral("</") + p + QStringLiteral(":Envelope>");
    FPEnvelopeSoap = env;
}

QString TDFeWebService::PrefixoArquivo()
{
    // Fourteen digits, year to second, from the shared clock.
    return core::agora().toString(QStringLiteral("yyyyMMddhhmmss"));
}

QString TDFeWebService::NomeArquivoLivre(const QString &prefixo, const QString &tag, const QString &outraPasta)
{
    // The plain name first; a name already taken (batch "1" of every sale, the same key queried
    // again, two calls in one second) gets the time of day with milliseconds, then a counter.
    // A couple of existence checks per file, however many files the folder holds.
    const QString pasta = outraPasta.isEmpty() ? FPConfiguracoes->Arquivos().PathSalvar() : outraPasta;
    auto livre = [&](const QString &pre) {
        const QString base = pasta + pre + u'-' + tag;
        // A prefix is free only when neither the .xml name nor the -soap.xml name exists, so a
        // message and its envelope always share one name.
        return !QFileInfo::exists(base + QStringLiteral(".xml")) && !QFileInfo::exists(base + QStringLiteral("-soap.xml"));
    };
    if (livre(prefixo))
        return prefixo + u'-' + tag;
    // For example, with prefix P and tag "env" already taken, the next tries are
    // "P-hhmmsszzz-env", then "P-hhmmsszzz-2-env", "-3" and so on, until a name is free.
    const QString comHora = prefixo + u'-' + core::agora().time().toString(QStringLiteral("hhmmsszzz"));
    for (int n = 1;; ++n) {
        const QString pre = n == 1 ? comHora : comHora + u'-' + QString::number(n);
        if (livre(pre))
            return pre + u'-' + tag;
    }
}

void TDFeWebService::GravarArquivo(const QString &nome, const QString &conteudo, bool utf8, const QString &pasta)
{
    // The messages sent and received are a record of the exchange: no recovery reads them, so
    // they are not waited on to reach the disk.
    if (FPDFeOwner->Gravar(nome, conteudo, pasta, utf8, false))
        m_arquivosGravados << (pasta.isEmpty() ? FPConfiguracoes->Arquivos().PathSalvar() : pasta) + nome;
}

void TDFeWebService::GravarEnvio()
{
    if (FPArqEnv.isEmpty())
        return;
    const bool salvar = FPConfiguracoes->Geral().Salvar();
    const bool salvarSoap = FPConfiguracoes->WebServices().Salvar();
    if (!salvar && !salvarSoap)
        return;
    // One free name serves both the .xml and the -soap.xml files. Nothing is written without a
    // file tag or when both save switches are off.
    const QString nome = NomeArquivoLivre(PrefixoArquivo(), FPArqEnv);
    if (salvar)
        GravarArquivo(nome + QStringLiteral(".xml"), FPDadosMsg, XmlEstaAssinado(FPDadosMsg));
    if (salvarSoap)
        GravarArquivo(nome + QStringLiteral("-soap.xml"), FPEnvelopeSoap, XmlEstaAssinado(FPEnvelopeSoap));
}

void TDFeWebService::GravarResposta()
{
    if (FPArqResp.isEmpty())
        return;
    const bool salvar = FPConfiguracoes->Geral().Salvar();
    const bool salvarSoap = FPConfiguracoes->WebServices().Salvar();
    if (!salvar && !salvarSoap)
        return;
    const QString prefixo = PrefixoArquivo(); // may change ArqResp (the authorisation send does)
    const QString nome = NomeArquivoLivre(prefixo, FPArqResp);
    if (salvar)
        GravarArquivo(nome + QStringLiteral(".xml"), FPRetWS, true);
    if (salvarSoap)
        GravarArquivo(nome + QStringLiteral("-soap.xml"), FPRetornoWS, true);
}

void TDFeWebService::TransmitirEnvelope()
{
    FPRetWS.clear();
    FPRetornoWS.clear();

    TCertificadosConf &cert = FPConfiguracoes->Certificados();
    const bool certificadoNomeado =
        !cert.NumeroSerie().isEmpty() || !cert.ArquivoPFX().isEmpty() || !cert.DadosPFX().isEmpty();
    // The expiry check applies only when a certificate is named by serial, file or data and
    // checking is enabled. An invalid expiry date skips it.
    if (certificadoNomeado && cert.VerificarValidade()) {
        const QDateTime venc = FPDFeOwner->SSL().CertDataVenc();
        if (venc.isValid() && core::agora() > venc)
            throw EFiscalDFeException(QStringLiteral("Data de Validade do Certificado já expirou: ")
                                      + venc.toString(QStringLiteral("dd/MM/yyyy")));
    }

    // The transport posts the UTF-8 bytes of the text; an unsigned XML envelope says so in its
    // declaration. A signed one is sent as built, so its digest stays valid.
    if ((FPMimeType.isEmpty() || FPMimeType.contains(QStringLiteral("xml"), Qt::CaseInsensitive))
        && !FPEnvelopeSoap.contains(QStringLiteral("<signature"), Qt::CaseInsensitive)
        && !declaraUTF8(FPEnvelopeSoap))
        FPEnvelopeSoap = kDeclaracaoUTF8 + FPEnvelopeSoap;

    // The callbacks are read once, so every retry uses the same transport.
    const TFiscalDFeOnTransmit onTransmit = FPDFeOwner->OnTransmit();
    const TFiscalDFeOnTransmitError onTransmitError = FPDFeOwner->OnTransmitError();
    int retransmissoes = 0;
    // Each pass clears the answers. Success decodes and returns. On a std exception without an
    // error callback, the exception propagates. The callback may ask for a retry, allowed
    // kMaxRetransmissoes times beyond the first attempt before the last exception propagates. It
    // may instead mark the error handled, which returns normally with an empty answer. Anything
    // else rethrows.
    for (;;) {
        bool retentar = false;
        bool tratado = false;
        FPRetWS.clear();
        FPRetornoWS.clear();
        int httpResultCode = 0;
        int internalErrorCode = 0;
        try {
            if (onTransmit) {
                QString resposta;
                onTransmit(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType, resposta, httpResultCode,
                           internalErrorCode);
                FPRetornoWS = resposta;
                // A non-zero internal code from the callback transport counts as failure even when
                // it filled the answer.
                if (internalErrorCode != 0)
                    throw EFiscalDFeException(QStringLiteral("Erro ao Transmitir"));
            } else {
                TDFeSSL &ssl = FPDFeOwner->SSL();
                try {
                    FPRetornoWS = ssl.Enviar(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType);
                } catch (...) {
                    // The codes are captured before rethrowing so the error callback receives
                    // them.
                    httpResultCode = ssl.HTTPResultCode();
                    internalErrorCode = ssl.InternalErrorCode();
                    throw;
                }
                httpResultCode = ssl.HTTPResultCode();
                internalErrorCode = ssl.InternalErrorCode();
            }
            // The transport hands over the bytes received; they are decoded here, once.
            qsizetype invalido = -1;
            // A byte sequence that is not valid UTF-8 is logged without display, and the decoded
            // answer is still accepted.
            FPRetornoWS = DecodificarUTF8Recebido(FPRetornoWS, &invalido);
            if (invalido >= 0)
                FazerLog(QStringLiteral("Resposta de %1 não está em UTF-8: byte inválido na posição %2.")
                             .arg(FPURL)
                             .arg(invalido),
                         false);
            return;
        } catch (const std::exception &) {
            if (!onTransmitError)
                throw;
            onTransmitError(httpResultCode, internalErrorCode, FPURL, FPEnvelopeSoap, FPSoapAction, retentar,
                            tratado);
            if (retentar) {
                if (retransmissoes >= kMaxRetransmissoes)
                    throw;
                ++retransmissoes;
                continue;
            }
            if (!tratado)
                throw;
            FPRetornoWS.clear();
            return;
        }
    }
}

void TDFeWebService::ConferirResposta()
{
    if (FPRetWS.isEmpty()) {
        QString msg = QStringLiteral("Erro ao obter resposta do webservice.");
        // The raw answer follows after a CRLF, to help diagnose why no content was extracted.
        if (!FPRetornoWS.isEmpty())
            msg += QStringLiteral("\r\n") + FPRetornoWS;
        throw EFiscalDFeException(msg);
    }
}

void TDFeWebService::EncerrarServico() {}

QString TDFeWebService::GerarNameSpaceWSDL()
{
    // The owner's namespace URI with "/wsdl/" appended.
    return FPDFeOwner->GetNameSpaceURI() + QStringLiteral("/wsdl/");
}

void TDFeWebService::AssinarDados(const QString &ConteudoXML, const QString &docElement,
                                  const QString &infElement, const QString &MsgErro, const QString &SignatureNode,
                                  const QString &SelectionNamespaces, const QString &IdSignature)
{
    try {
        // The signed text replaces the request data. The last argument is passed empty.
        FPDadosMsg = FPDFeOwner->SSL().Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                               SelectionNamespaces, IdSignature, QString());
    } catch (const std::exception &e) {
        // The signer's failure is rethrown through the owner, with MsgErro, a CRLF when MsgErro is
        // non-empty, and the exception's text.
        GerarException(MsgErro + (MsgErro.isEmpty() ? QString() : QStringLiteral("\r\n")) + textoDaExcecao(e));
    }
}

QString TDFeWebService::MontarMsgLog()
{
    // The base builds no text, and FazerLog drops empty messages.
    return QString();
}

QString TDFeWebService::MontarMsgErro(const std::exception *)
{
    return QString();
}

void TDFeWebService::Aguardar(int ms)
{
    if (ms <= 0)
        return;
    // On the application's main thread, a local event loop keeps events processed during the wait.
    // Other threads simply sleep. A non-positive wait returns at once.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    } else {
        QThread::msleep(ulong(ms));
    }
}

bool TDFeWebService::Executar()
{
    FazerLog(QStringLiteral("Inicio ") + ClassName(), false);
    m_arquivosGravados.clear();
    // This runs before the guard, so a failure while preparing does not call EncerrarServico.
    PrepararServico();

    bool result = false;
    // Covers a throw from DefinirDadosMsg, MontarEnvelopeSoap, GravarEnvio or GerarException, so
    // EncerrarServico runs once on every path after preparation.
    auto encerra = qScopeGuard([this] { EncerrarServico(); }); // a failure ends the service too
    DefinirDadosMsg();
    MontarEnvelopeSoap();
    GravarEnvio();
    try {
        TransmitirEnvelope();
        try {
            result = TratarResposta();
        } catch (...) {
            // An answer that could not be handled is logged and kept as one that could.
            FazerLog(MontarMsgLog(), true);
            GravarResposta();
            throw;
        }
        FazerLog(MontarMsgLog(), true);
        GravarResposta();
    } catch (const std::exception &e) {
        result = false;
        GerarException(MontarMsgErro(&e), &e);
    }
    encerra.dismiss();
    EncerrarServico();
    return result;
}

// ---------------------------------------------------------------------------------------------
QString ExtrairConteudoElemento(const QString &texto, const QStringList &elementos)
{
    // Names are tried in order. For each, the opening tag may have any prefix, any case and
    // attributes, but the name must match whole: "retornoAux" does not match "retorno".
    // Self-closing tags are skipped. The content runs to the next closing tag of that name and is
    // trimmed; for example, "<ns:retorno a='1'> x </ns:retorno>" with "retorno" gives "x". An
    // empty content stops that name and moves on to the next name.
    for (const QString &nome : elementos) {
        const QString n = QRegularExpression::escape(nome);
        const QRegularExpression abre(QStringLiteral("<(?:[\\w.-]+:)?") + n + QStringLiteral("(?:\\s[^>]*)?>"),
                                      QRegularExpression::CaseInsensitiveOption);
        const QRegularExpression fecha(QStringLiteral("</(?:[\\w.-]+:)?") + n + QStringLiteral("\\s*>"),
                                       QRegularExpression::CaseInsensitiveOption);
        qsizetype de = 0;
        for (;;) {
            const QRegularExpressionMatch m = abre.match(texto, de);
            if (!m.hasMatch())
                break;
            de = m.capturedEnd();
            if (m.captured().endsWith(QStringLiteral("/>")))
                continue; // an empty element holds nothing
            const QRegularExpressionMatch f = fecha.match(texto, de);
            if (!f.hasMatch())
                break;
            const QString conteudo = texto.mid(de, f.capturedStart() - de).trimmed();
            if (!conteudo.isEmpty())
                return conteudo;
            break;
        }
    }
    return QString();
}

bool TextoXMLEscapado(const QString &texto)
{
    // True for an answer with no '<' at all but with "&lt;", such as XML carried as escaped text.
    return !texto.contains(u'<') && texto.contains(QStringLiteral("&lt;"));
}

// Decodes in a single pass. After a replacement the index jumps past the ';', so "&amp;lt;"
// becomes "&lt;" and is not decoded twice. Unknown entities, and an '&' with no ';' within the
// next ten characters, are copied unchanged.
QString DecodificarTextoXML(const QString &texto)
{
    if (!TextoXMLEscapado(texto))
        return texto;
    static const struct { const char16_t *nome; char16_t c; } entidades[] = {
        {u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''},
        {u"aacute", u'á'}, {u"Aacute", u'Á'}, {u"acirc", u'â'}, {u"Acirc", u'Â'}, {u"atilde", u'ã'},
        {u"Atilde", u'Ã'}, {u"agrave", u'à'}, {u"Agrave", u'À'}, {u"eacute", u'é'}, {u"Eacute", u'É'},
        {u"ecirc", u'ê'}, {u"Ecirc", u'Ê'}, {u"iacute", u'í'}, {u"Iacute", u'Í'}, {u"oacute", u'ó'},
        {u"Oacute", u'Ó'}, {u"otilde", u'õ'}, {u"Otilde", u'Õ'}, {u"ocirc", u'ô'}, {u"Ocirc", u'Ô'},
        {u"uacute", u'ú'}, {u"Uacute", u'Ú'}, {u"uuml", u'ü'}, {u"Uuml", u'Ü'}, {u"ccedil", u'ç'},
        {u"Ccedil", u'Ç'},
    };
    QString out;
    out.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar ch = texto.at(i);
        if (ch != u'&') {
            out += ch;
            continue;
        }
        // Entity names are at most eight letters: the ";" is looked for that far only, so an
        // answer full of "&" is decoded in one pass.
        const qsizetype perto = QStringView(texto).mid(i + 1, 10).indexOf(u';');
        const qsizetype fim = perto < 0 ? -1 : i + 1 + perto;
        if (fim < 0) {
            out += ch;
            continue;
        }
        const QString nome = texto.mid(i + 1, fim - i - 1);
        bool feito = false;
        // The only numeric reference decoded is "#39". Others, such as "#233", are left as
        // written.
        if (nome == QStringLiteral("#39")) {
            out += u'\'';
            feito = true;
        } else {
            for (const auto &e : entidades) {
                if (nome == QStringView(e.nome)) {
                    out += QChar(e.c);
                    feito = true;
                    break;
                }
            }
        }
        if (feito)
            i = fim;
        else
            out += ch;
    }
    return out;
}

QString DecodificarUTF8Recebido(const QString &texto, qsizetype *posicaoInvalida)
{
    if (posicaoInvalida)
        *posicaoInvalida = -1;
    bool altos = false;
    // Any character above 0xFF means the text is already real Unicode, and it is returned
    // unchanged. Pure ASCII is also returned unchanged.
    for (const QChar c : texto) {
        if (c.unicode() > 0xFF)
            return texto; // already decoded
        if (c.unicode() >= 0x80)
            altos = true;
    }
    if (!altos)
        return texto;
    // Each character from 0x80 to 0xFF is taken back as a raw byte and decoded as UTF-8. For
    // example, U+00C3 U+00A9 become the bytes C3 A9, which decode to "é".
    return DecodificarUTF8(texto.toLatin1(), posicaoInvalida);
}

} // namespace corvane::nfce
