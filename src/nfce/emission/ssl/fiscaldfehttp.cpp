/*
 * Sends one SOAP request over libcurl for the three HTTPS strategies and turns the outcome into
 * text or an EFiscalDFeException. Each Enviar calls ConfigurarHTTP to store URL, action and MIME
 * type, then Postar. Postar resets the status fields, gathers the client certificate, builds a
 * fresh easy handle, performs the transfer and stores status and libcurl code in the atomics
 * behind HTTPResultCode and InternalErrorCode. The CurlTransporte abort flag is polled by the
 * progress callback, so Abortar stops a running transfer. Each Enviar then applies its own
 * acceptance rules and reports through Falhar.
 */
#include "nfce/emission/ssl/fiscaldfehttp.h"

#include "nfce/emission/ssl/opensslsupport.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/pem.h>

#include <QUrl>

#include <mutex>

namespace corvane::nfce {

namespace ssl {

// One libcurl handle per strategy; Abortar may run on another thread during a send.
class CurlTransporte
{
public:
    // std::call_once runs OpenSSL and libcurl global set-up once per process, however many
    // strategies are built and on whichever thread builds the first.
    CurlTransporte()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            InitOpenSSL();
            curl_global_init(CURL_GLOBAL_DEFAULT);
        });
    }

    // Set by Abortar, cleared at the start of every Postar and read by progresso; atomic because
    // the writer may be another thread.
    std::atomic<bool> abortar{false};
};

} // namespace ssl

namespace {

// No answer of the authority comes near this; an endless or huge answer is cut here instead of
// filling the till's memory until the time-out.
constexpr qsizetype kMaxResposta = 8 * 1024 * 1024;

// A size cut and a genuine write failure both end as CURLE_WRITE_ERROR; excedeu lets Postar tell
// them apart.
struct Corpo
{
    QByteArray *dados = nullptr;
    bool excedeu = false;
};

// Returning less than size * nmemb makes libcurl stop. With the 8,388,608-byte limit, 8,388,000
// bytes held plus a 1000-byte chunk gives 8,389,000, so the chunk is refused and excedeu set.
size_t escreverCorpo(char *ptr, size_t size, size_t nmemb, void *userdata)
{
    auto *corpo = static_cast<Corpo *>(userdata);
    const size_t n = size * nmemb;
    if (corpo->dados->size() + qsizetype(n) > kMaxResposta) {
        corpo->excedeu = true;
        return 0; // libcurl ends the transfer with a write error
    }
    corpo->dados->append(ptr, qsizetype(n));
    return n;
}

// Always answers the full length, since any other value would abort the transfer; only status
// lines change statusText.
size_t lerCabecalho(char *ptr, size_t size, size_t nmemb, void *userdata)
{
    const QByteArray line = QByteArray(ptr, int(size * nmemb)).trimmed();
    auto *statusText = static_cast<QString *>(userdata);
    // "HTTP/1.1 404 Not Found" splits into 8- and 3-byte parts, so mid(8 + 3 + 2) gives "Not
    // Found". "HTTP/2 200" has only two parts and gives an empty text.
    if (line.startsWith("HTTP/")) {
        // "HTTP/1.1 404 Not Found": the text after the code; a new status line replaces an
        // earlier one (100 Continue, proxies).
        const QList<QByteArray> parts = line.split(' ');
        *statusText = parts.size() > 2 ? QString::fromLatin1(line.mid(parts.at(0).size() + parts.at(1).size() + 2))
                                       : QString();
    }
    return size * nmemb;
}

// A nonzero answer makes libcurl end with CURLE_ABORTED_BY_CALLBACK, which motivoCurl turns into
// "Envio cancelado".
int progresso(void *clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<ssl::CurlTransporte *>(clientp)->abortar.load() ? 1 : 0;
}

// PEM text of the context's certificate or private key, built in a memory BIO; the key is written
// without a cipher. The bytes are copied before BIO_free, because data points into the BIO's own
// buffer.
QByteArray pem(const TCertContext *ctx, bool key)
{
    BIO *bio = BIO_new(BIO_s_mem());
    if (key)
        PEM_write_bio_PrivateKey(bio, static_cast<EVP_PKEY *>(ctx->key), nullptr, nullptr, 0, nullptr, nullptr);
    else
        PEM_write_bio_X509(bio, static_cast<X509 *>(ctx->cert));
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    QByteArray out(data, int(len));
    BIO_free(bio);
    return out;
}

// The reason of a transport failure as the operator reads it.
QString motivoCurl(CURLcode code, const char *errbuf)
{
    // libcurl's detailed message when it filled the buffer, otherwise its generic text for the
    // code.
    const QString detalhe = QString::fromUtf8(errbuf && *errbuf ? errbuf : curl_easy_strerror(code));
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("Detalhe: ") + detalhe;
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Tempo de espera esgotado: ") + detalhe;
    case CURLE_ABORTED_BY_CALLBACK:
        return QStringLiteral("Envio cancelado");
    default:
        return detalhe;
    }
}

} // namespace

TDFeHttpCurl::TDFeHttpCurl(TDFeSSL *ADFeSSL)
    : TDFeSSLHttpClass(ADFeSSL), m_transporte(std::make_unique<ssl::CurlTransporte>())
{
}

TDFeHttpCurl::~TDFeHttpCurl() = default;

// An empty MIME type falls back to SOAP 1.2 in UTF-8; Postar may still append the action.
void TDFeHttpCurl::ConfigurarHTTP(const QString &AURL, const QString &ASoapAction, const QString &AMimeType)
{
    m_url = AURL;
    m_soapAction = ASoapAction;
    m_mimeType = AMimeType.isEmpty() ? QStringLiteral("application/soap+xml; charset=utf-8") : AMimeType;
}

// Only raises the flag; a send in progress stops at its next progress callback. A flag raised
// before Postar starts is cleared by Postar's reset.
void TDFeHttpCurl::Abortar()
{
    m_transporte->abortar = true;
}

// What the operator reads first when the transport failed for a reason they can act on.
QString causaDaFalha(int internalErrorCode, bool certificadoRecusadoPeloServidor)
{
    // Code 60 means either side's certificate failed, so the server-refused case is tested first.
    // Codes with no entry give an empty cause, and the message then starts at "Erro Interno".
    if (internalErrorCode == CURLE_PEER_FAILED_VERIFICATION && certificadoRecusadoPeloServidor)
        return QStringLiteral("O servidor recusou o certificado digital da loja (vencido, revogado ou emitido por "
                              "uma autoridade que ele não reconhece).\r\n");
    switch (internalErrorCode) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("O certificado do servidor não é confiável: a cadeia que o assina não está entre as "
                              "autoridades conhecidas. Indique o arquivo da cadeia (por exemplo a cadeia ICP-Brasil) "
                              "em cfg.ini, seção [Certificado], chave CABundle.\r\n");
    case CURLE_WRITE_ERROR:
        return QStringLiteral("Resposta do servidor maior que %1 MB: recebimento interrompido.\r\n")
            .arg(kMaxResposta / (1024 * 1024));
    default:
        return QString();
    }
}

// The code 60 example reads "O certificado do servidor...\r\nErro Interno: 60\r\nErro HTTP:
// 0\r\nURL: ...\r\n" followed by the reason.
void TDFeHttpCurl::Falhar(const QString &url, const QString &motivo) const
{
    throw EFiscalDFeException(causaDaFalha(m_internalErrorCode.load(), m_certificadoRecusadoPeloServidor.load())
                              + QStringLiteral("Erro Interno: %1\r\nErro HTTP: %2\r\nURL: %3\r\n")
                                  .arg(m_internalErrorCode.load())
                                  .arg(m_httpResultCode.load())
                                  .arg(url)
                              + motivo);
}

// Transport failures come back in Resposta.erro; only a certificate load failure or a handle that
// cannot be created throws here.
TDFeHttpCurl::Resposta TDFeHttpCurl::Postar(const QString &ConteudoXML)
{
    m_httpResultCode = 0;
    m_internalErrorCode = 0;
    m_certificadoRecusadoPeloServidor = false;
    m_transporte->abortar = false;
    Resposta resposta;

    // The client certificate first: a load failure reaches the caller wrapped like any other.
    QByteArray certPem, keyPem, p12, p12Senha;
    if (FpDFeSSL->UseCertificateHTTP()) {
        try {
            if (CertificadoComoPKCS12()) {
                p12 = FpDFeSSL->SSLCryptClass()->CertPFXData();
                p12Senha = FpDFeSSL->Senha();
            } else {
                const TCertContext *ctx = FpDFeSSL->CertContextWinApi();
                // A context lacking either certificate or key leaves both PEM blobs empty, and the
                // request goes out without a client certificate.
                if (ctx && ctx->cert && ctx->key) {
                    certPem = pem(ctx, false);
                    keyPem = pem(ctx, true);
                }
            }
        } catch (const EFiscalDFeException &e) {
            Falhar(m_url, e.message());
        }
    }

    CURL *curl = curl_easy_init();
    if (!curl)
        Falhar(m_url, QStringLiteral("Falha ao iniciar o transporte HTTP"));
    char errbuf[CURL_ERROR_SIZE] = {0};
    const QByteArray url = m_url.toUtf8();
    const QByteArray body = ConteudoXML.toUtf8();
    const int timeOut = FpDFeSSL->TimeOut() > 0 ? FpDFeSSL->TimeOut() : 5000;

    QString mime = m_mimeType;
    // "application/soap+xml; charset=utf-8" with action "urn:x" becomes "...; action=\"urn:x\"";
    // nothing is added when an action= is already present.
    if (mime.contains(QLatin1String("application/soap+xml"), Qt::CaseInsensitive) && !m_soapAction.isEmpty()
        && !mime.contains(QLatin1String("action="), Qt::CaseInsensitive))
        mime += QStringLiteral("; action=\"%1\"").arg(m_soapAction);
    struct curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, ("Content-Type: " + mime.toUtf8()).constData());
    if (SoapActionSempre() || !m_soapAction.isEmpty())
        headers = curl_slist_append(headers, ("SOAPAction: \"" + m_soapAction.toUtf8() + "\"").constData());
    // An empty "Expect:" stops libcurl from sending "Expect: 100-continue" on the POST.
    headers = curl_slist_append(headers, "Expect:");

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    // Keeps libcurl from using signals for its time-outs, which is required when it runs off the
    // main thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy POSTFIELDS, so body must live until curl_easy_perform returns, which
    // it does as a local of this call.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl copies string options, so the temporary returned by UserAgent may die after this
    // line.
    curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent().toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeOut));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeOut) * 2);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, escreverCorpo);
    Corpo corpo{&resposta.body};
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &corpo);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, lerCabecalho);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &resposta.statusText);
    // Without this the progress callback is never called and Abortar has no effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progresso);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, m_transporte.get());
    // Only HTTP and HTTPS are allowed for the URL.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");

    // The server is always verified: a wrong, expired or unknown certificate fails the call.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caBundle = FpDFeSSL->CABundle().toLocal8Bit();
    if (!caBundle.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caBundle.constData());
    // Lowest and highest version ORed together pin one exact protocol; unlisted kinds leave the
    // choice to libcurl.
    long versao = long(CURL_SSLVERSION_DEFAULT);
    switch (FpDFeSSL->SSLType()) {
    case LT_TLSv1: versao = long(CURL_SSLVERSION_TLSv1_0) | long(CURL_SSLVERSION_MAX_TLSv1_0); break;
    case LT_TLSv1_1: versao = long(CURL_SSLVERSION_TLSv1_1) | long(CURL_SSLVERSION_MAX_TLSv1_1); break;
    case LT_TLSv1_2: versao = long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2); break;
    case LT_SSLv2: versao = long(CURL_SSLVERSION_SSLv2); break;
    case LT_SSLv3: versao = long(CURL_SSLVERSION_SSLv3); break;
    default: break;
    }
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, versao);

    if (!certPem.isEmpty()) {
        // CURL_BLOB_COPY makes libcurl keep its own copy, so these stack blobs may go out of scope
        // before the transfer.
        curl_blob cert{certPem.data(), size_t(certPem.size()), CURL_BLOB_COPY};
        curl_blob key{keyPem.data(), size_t(keyPem.size()), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_SSLCERT_BLOB, &cert);
        curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, "PEM");
        curl_easy_setopt(curl, CURLOPT_SSLKEY_BLOB, &key);
        curl_easy_setopt(curl, CURLOPT_SSLKEYTYPE, "PEM");
    } else if (!p12.isEmpty()) {
        curl_blob blob{p12.data(), size_t(p12.size()), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_SSLCERT_BLOB, &blob);
        curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, "P12");
        curl_easy_setopt(curl, CURLOPT_KEYPASSWD, p12Senha.constData());
    }

    // The trimmed host is joined to the trimmed port as "host:port"; an empty host means no proxy.
    const QByteArray proxy = FpDFeSSL->ProxyHost().trimmed().isEmpty()
                                 ? QByteArray()
                                 : (FpDFeSSL->ProxyHost().trimmed() + QLatin1Char(':') + FpDFeSSL->ProxyPort().trimmed()).toUtf8();
    const QByteArray proxyUser = FpDFeSSL->ProxyUser().trimmed().toUtf8();
    const QByteArray proxyPass = FpDFeSSL->ProxyPass().toUtf8();
    if (!proxy.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
        if (!proxyUser.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPass.constData());
        }
    } else {
        curl_easy_setopt(curl, CURLOPT_PROXY, "");   // no proxy from the environment either
    }

    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    // Stays 0 when no HTTP response arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char *contentType = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
    resposta.contentType = contentType ? QByteArray(contentType) : QByteArray();
    // The content-type pointer belongs to the handle, so it is copied before curl_easy_cleanup;
    // the header list is freed only after the handle that uses it.
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);

    m_httpResultCode = int(status);
    m_internalErrorCode = int(rc);
    // libcurl gives 60 both when it could not trust the server ("SSL certificate problem: ...")
    // and when the server's alert refused our certificate during the handshake (TLS 1.2).
    m_certificadoRecusadoPeloServidor =
        rc == CURLE_PEER_FAILED_VERIFICATION && !QByteArray(errbuf).startsWith("SSL certificate problem");
    resposta.status = int(status);
    resposta.transporteOk = rc == CURLE_OK;
    if (rc != CURLE_OK)
        resposta.erro = corpo.excedeu ? QStringLiteral("Resposta excedeu o limite") : motivoCurl(rc, errbuf);
    return resposta;
}

// A 500 is let through so the SOAP fault body reaches the caller; other statuses above 299 fail
// with their text, for example "Not Found (404) - 'url'".
QString TDFeHttpIndy::Enviar(const QString &ConteudoXML, const QString &AURL, const QString &ASoapAction,
                             const QString &AMimeType)
{
    ConfigurarHTTP(AURL, ASoapAction, AMimeType);
    const Resposta r = Postar(ConteudoXML);
    if (!r.transporteOk)
        Falhar(AURL, QStringLiteral("%1 - URL:%2 - SOAPAction:%3").arg(r.erro, AURL, ASoapAction));
    // A SOAP fault comes with status 500 and is read like an answer.
    if (r.status > 299 && r.status != 500)
        Falhar(AURL, QStringLiteral("%1 (%2) - '%3'").arg(r.statusText).arg(r.status).arg(AURL));
    // The comparison ignores case; an answer with no content type passes.
    const QByteArray tipo = r.contentType.toLower();
    if (tipo.startsWith("text/plain") || tipo.startsWith("text/html"))
        Falhar(AURL, QStringLiteral("Received content of invalid Content-Type setting: %1 - SOAP expects \"text/xml\"")
                         .arg(QString::fromLatin1(r.contentType)));
    // The body is decoded as Latin-1, one character per byte.
    return QString::fromLatin1(r.body);
}

// Any status other than 200, 201 or 202 fails with an empty reason; the status itself appears in
// Falhar's "Erro HTTP" line.
QString TDFeHttpWinHttp::Enviar(const QString &ConteudoXML, const QString &AURL, const QString &ASoapAction,
                                const QString &AMimeType)
{
    ConfigurarHTTP(AURL, ASoapAction, AMimeType);
    const Resposta r = Postar(ConteudoXML);
    if (!r.transporteOk)
        Falhar(AURL, r.erro);
    if (r.status != 200 && r.status != 201 && r.status != 202)
        Falhar(AURL, QString());
    return QString::fromLatin1(r.body);
}

// The configured protocol is checked before anything is stored, so a refused type leaves the
// previous URL and action in place.
void TDFeHttpOpenSSL::ConfigurarHTTP(const QString &AURL, const QString &ASoapAction, const QString &AMimeType)
{
    const TSSLType tipo = FpDFeSSL->SSLType();
    // OpenSSL 3 has no SSL 2 or SSL 3 methods; SSH is no TLS at all.
    if (tipo == LT_SSLv2 || tipo == LT_SSLv3 || tipo == LT_SSHv2)
        throw EFiscalDFeException(QStringLiteral("%1, não suporta %2")
                                      .arg(QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)), SSLTypeToStr(tipo)));
    TDFeHttpCurl::ConfigurarHTTP(AURL, ASoapAction, AMimeType);
}

// Same acceptance rule as TDFeHttpWinHttp, but the server's status text is given as the reason.
QString TDFeHttpOpenSSL::Enviar(const QString &ConteudoXML, const QString &AURL, const QString &ASoapAction,
                                const QString &AMimeType)
{
    ConfigurarHTTP(AURL, ASoapAction, AMimeType);
    const Resposta r = Postar(ConteudoXML);
    if (!r.transporteOk)
        Falhar(AURL, r.erro);
    if (r.status != 200 && r.status != 201 && r.status != 202)
        Falhar(AURL, r.statusText);
    return QString::fromLatin1(r.body);
}

} // namespace corvane::nfce
