// The HTTPS strategies of TDFeSSL, all over libcurl.
//
// TDFeHttpIndy (httpIndy, the shop's set-up), TDFeHttpWinHttp (httpWinINet, httpWinHttp)
// and TDFeHttpOpenSSL (httpOpenSSL) post one SOAP request and answer the body. Common to
// all three:
//  - the server's certificate and name are always verified, against the CA bundle of
//    TDFeSSL::CABundle() (CFG/cfg.ini [Certificado] CABundle) or the system's trust store;
//  - the shop's certificate is presented from memory when UseCertificateHTTP is on;
//  - a connect time-out of TimeOut ms and a total limit of twice that are always set
//    (5000 ms when TimeOut is not positive), so no call waits for ever;
//  - a SOAP 1.2 content type carries the action ("application/soap+xml; ...; action=...");
//  - HTTPResultCode is the HTTP status received (0 when none), InternalErrorCode libcurl's
//    result code (0 when the exchange completed); both stay readable after a failure;
//  - a failure raises "Erro Interno: %d\r\nErro HTTP: %d\r\nURL: %s\r\n" + the reason.
// They differ in what they accept, as the shop's transports did: TDFeHttpIndy reads a SOAP
// fault sent with status 500 as an answer and refuses text/plain and text/html answers;
// the other two accept only statuses 200, 201 and 202.
#pragma once

#include "nfce/emission/ssl/fiscaldfessl.h"

#include <atomic>
#include <memory>

namespace corvane::nfce {

namespace ssl { class CurlTransporte; }

class TDFeHttpCurl : public TDFeSSLHttpClass
{
public:
    explicit TDFeHttpCurl(TDFeSSL *ADFeSSL);
    ~TDFeHttpCurl() override;

    int HTTPResultCode() const override { return m_httpResultCode; }
    int InternalErrorCode() const override { return m_internalErrorCode; }
    void ConfigurarHTTP(const QString &AURL, const QString &ASoapAction, const QString &AMimeType) override;
    void Abortar() override;

protected:
    struct Resposta
    {
        bool transporteOk = false;   // the exchange completed (whatever the status)
        int status = 0;
        QString statusText;
        QByteArray contentType;
        QByteArray body;
        QString erro;                // libcurl's description when the exchange failed
    };
    Resposta Postar(const QString &ConteudoXML);
    [[noreturn]] void Falhar(const QString &url, const QString &motivo) const;
    // How the client certificate is handed over: PEM blobs of the loaded context, or the
    // crypto strategy's PKCS#12 data with the password.
    virtual bool CertificadoComoPKCS12() const { return false; }
    virtual QString UserAgent() const { return QStringLiteral("Corvane PDV"); }
    virtual bool SoapActionSempre() const { return false; }

    std::unique_ptr<ssl::CurlTransporte> m_transporte;
    std::atomic<int> m_httpResultCode{0};
    std::atomic<int> m_internalErrorCode{0};
    // The server refused the shop's certificate in the handshake (libcurl reports it with the
    // code of an untrusted server, 60).
    std::atomic<bool> m_certificadoRecusadoPeloServidor{false};
    QString m_url;
    QString m_soapAction;
    QString m_mimeType;
};

class TDFeHttpIndy : public TDFeHttpCurl
{
public:
    using TDFeHttpCurl::TDFeHttpCurl;
    QString ClassName() const override { return QStringLiteral("TDFeHttpIndy"); }
    QString Enviar(const QString &ConteudoXML, const QString &AURL, const QString &ASoapAction,
                   const QString &AMimeType) override;

protected:
    bool SoapActionSempre() const override { return true; }
};

class TDFeHttpWinHttp : public TDFeHttpCurl
{
public:
    using TDFeHttpCurl::TDFeHttpCurl;
    QString ClassName() const override { return QStringLiteral("TDFeHttpWinHttp"); }
    QString Enviar(const QString &ConteudoXML, const QString &AURL, const QString &ASoapAction,
                   const QString &AMimeType) override;
};

class TDFeHttpOpenSSL : public TDFeHttpCurl
{
public:
    using TDFeHttpCurl::TDFeHttpCurl;
    QString ClassName() const override { return QStringLiteral("TDFeHttpOpenSSL"); }
    void ConfigurarHTTP(const QString &AURL, const QString &ASoapAction, const QString &AMimeType) override;
    QString Enviar(const QString &ConteudoXML, const QString &AURL, const QString &ASoapAction,
                   const QString &AMimeType) override;

protected:
    bool CertificadoComoPKCS12() const override { return true; }
    QString UserAgent() const override { return QStringLiteral("Corvane OpenSSL/1.0"); }
};

} // namespace corvane::nfce
