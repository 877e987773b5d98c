/*
 * Wraps the certificate, HTTP and XML-signature work of fiscal documents behind TDFeSSL, which
 * owns one crypt, one HTTP and one XML-signing strategy chosen by enum, with base classes that
 * refuse every operation until a concrete choice is made. Changing the PFX file, PFX data, serial
 * number, password or certificate folder unloads any certificate already read, so the next use
 * reads it again. Sends either run directly under a send lock that every TDFeSSL operation shares,
 * or run on a worker thread with a deadline; a send that runs late stays pending until the
 * destructor. Signatures of documents from other issuers are checked with xmlsec against cached
 * trust managers, and hashes and HMACs are computed through the crypt strategy.
 */
#include "nfce/emission/ssl/fiscaldfessl.h"
#include "core/relogio.h"

#include "nfce/emission/ssl/certstore.h"
#include "nfce/emission/ssl/fiscaldfecrypt.h"
#include "nfce/emission/ssl/fiscaldfehttp.h"
#include "nfce/emission/ssl/fiscaldfexmlsign.h"
#include "nfce/emission/ssl/opensslsupport.h"
#include "nfce/emission/ssl/xmlsupport.h"
#include "nfce/model/validation.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>

#include <openssl/err.h>
#include <openssl/x509.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/xmldsig.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

namespace corvane::nfce {

// Maps the digest enum to its name by position, so the array must follow the enum's order.
QString SSLDgstToStr(TSSLDgst digest)
{
    // Eight names, one for each digest value from dgstMD2 to dgstSHA512.
    static const char *const names[] = {"dgstMD2", "dgstMD4", "dgstMD5", "dgstRMD160",
                                        "dgstSHA", "dgstSHA1", "dgstSHA256", "dgstSHA512"};
    return QLatin1String(names[digest]);
}

// Maps the SSL type enum to its name by position, with the same ordering rule as SSLDgstToStr.
QString SSLTypeToStr(TSSLType type)
{
    static const char *const names[] = {"LT_all", "LT_SSLv2", "LT_SSLv3", "LT_TLSv1",
                                        "LT_TLSv1_1", "LT_TLSv1_2", "LT_SSHv2"};
    return QLatin1String(names[type]);
}

// Fills the three strategy choices that a library preset implies; crypt, http and xmlSign come in
// with the caller's own choices.
void SSLLibToStrategies(TSSLLib lib, TSSLCryptLib &crypt, TSSLHttpLib &http, TSSLXmlSignLib &xmlSign)
{
    // For example, libCapicomLocalSoap keeps the Capicom crypt and MSXML signing but sends through
    // Indy rather than WinINet.
    switch (lib) {
    case libNone: crypt = cryNone; http = httpNone; xmlSign = xsNone; break;
    case libOpenSSL: crypt = cryOpenSSL; http = httpOpenSSL; xmlSign = xsLibXml2; break;
    case libCapicom: crypt = cryCapicom; http = httpWinINet; xmlSign = xsMsXmlCapicom; break;
    case libCapicomLocalSoap: crypt = cryCapicom; http = httpIndy; xmlSign = xsMsXmlCapicom; break;
    case libWinCrypt: crypt = cryWinCrypt; http = httpWinHttp; xmlSign = xsLibXml2; break;
    // libCustom writes nothing, so the caller's separate crypt, HTTP and signing choices pass
    // through unchanged.
    case libCustom: break;
    }
}

// ---------------------------------------------------------------- TDadosCertificado

void TDadosCertificado::Clear()
{
    *this = TDadosCertificado();
}

// Parses a subject such as "CN=EMPRESA LTDA:12345678000195, OU=X": RazaoSocial becomes "EMPRESA
// LTDA", and the digits taken from the 14 characters after the ':' become CNPJ if they pass a
// check.
void TDadosCertificado::SetSubjectName(const QString &value)
{
    // An unchanged subject keeps the fields parsed before; a new one clears both before parsing,
    // so a subject without CN= leaves them blank.
    if (value == m_subjectName)
        return;
    m_subjectName = value;
    m_razaoSocial.clear();
    m_cnpj.clear();
    const int cn = value.indexOf(QLatin1String("CN="));
    if (cn < 0)
        return;
    const int start = cn + 3;
    // A ':' after CN= ends the name even when a ',' comes first; only when there is no ':' does
    // the first ',' end it, and otherwise the end of the text does.
    int end = value.indexOf(QLatin1Char(':'), start);
    const int colon = end;
    if (end < 0)
        end = value.indexOf(QLatin1Char(','), start);
    if (end < 0)
        end = value.size();
    m_razaoSocial = value.mid(start, end - start);
    // Only a subject with a ':' can give a CNPJ; non-digits among the 14 characters are dropped,
    // so fewer than 14 digits may remain.
    if (colon >= 0) {
        QString digits;
        for (const QChar c : value.mid(colon + 1, 14))
            if (c.isDigit())
                digits += c;
        // Digits that form neither a valid CNPJ nor a valid CPF leave CNPJ blank, while
        // RazaoSocial is still set.
        if (ValidarCNPJ(digits) || ValidarCPF(digits))
            m_cnpj = digits;
    }
}

// Takes the issuer's common name as Certificadora, ending at "RFB" or else at the first ',';
// "CN=AC EXEMPLO RFB v5, O=X" gives "AC EXEMPLO" after trimming.
void TDadosCertificado::SetIssuerName(const QString &value)
{
    if (value == m_issuerName)
        return;
    m_issuerName = value;
    m_certificadora.clear();
    const int cn = value.indexOf(QLatin1String("CN="));
    if (cn < 0)
        return;
    const int start = cn + 3;
    int end = value.indexOf(QLatin1String("RFB"), start);
    if (end < 0)
        end = value.indexOf(QLatin1Char(','), start);
    if (end < 0)
        end = value.size();
    m_certificadora = value.mid(start, end - start).trimmed();
}

// ---------------------------------------------------------------- TListaCertificados

void TListaCertificados::SetObjects(int index, std::unique_ptr<TDadosCertificado> item)
{
    // at() throws std::out_of_range for an index past the end; a negative index turns into a huge
    // size_t and throws too.
    m_items.at(size_t(index)) = std::move(item);
}

TDadosCertificado *TListaCertificados::New()
{
    // The list owns the new entry; the raw pointer it returns stays valid until that entry is
    // replaced, removed or the list is cleared.
    m_items.push_back(std::make_unique<TDadosCertificado>());
    return m_items.back().get();
}

// Takes ownership and returns the index of the appended item, which is the last index.
int TListaCertificados::Add(std::unique_ptr<TDadosCertificado> item)
{
    m_items.push_back(std::move(item));
    return int(m_items.size()) - 1;
}

// ---------------------------------------------------------------- strategy bases

TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL *ADFeSSL)
    : FpDadosCertificado(std::make_unique<TDadosCertificado>()),
      FpListaCertificados(std::make_unique<TListaCertificados>()),
      FpDFeSSL(ADFeSSL)
{
}

TDFeSSLCryptClass::~TDFeSSLCryptClass() = default;

// Throws with the operation's name and the concrete class name; each base method below that has no
// support ends here and never returns.
void TDFeSSLCryptClass::NaoSuportado(const QString &operation) const
{
    throw EFiscalDFeException(QStringLiteral("\"%1\" não suportado em: %2").arg(operation, ClassName()));
}

const TCertContext *TDFeSSLCryptClass::CertContextWinApi() { return nullptr; }
// By default the PFX bytes come from the owning TDFeSSL, so a subclass reading from a file or
// store must override this.
QByteArray TDFeSSLCryptClass::CertPFXData() { return FpDFeSSL->DadosPFX(); }

// Clears the certificate data and the list but not the read flag; DescarregarCertificado resets
// both.
void TDFeSSLCryptClass::Clear()
{
    FpDadosCertificado->Clear();
    FpListaCertificados->Clear();
}

QByteArray TDFeSSLCryptClass::CalcHash(QIODevice &, TSSLDgst, bool) { NaoSuportado(QStringLiteral("CalcHash")); }

bool TDFeSSLCryptClass::ValidarHash(QIODevice &, TSSLDgst, const QByteArray &, bool)
{
    NaoSuportado(QStringLiteral("ValidarHash"));
}

// The base class reads nothing and only marks the certificate as read, so the Cert* getters then
// return the empty data.
void TDFeSSLCryptClass::CarregarCertificado() { FpCertificadoLido = true; }

void TDFeSSLCryptClass::DescarregarCertificado()
{
    Clear();
    FpCertificadoLido = false;
}

QString TDFeSSLCryptClass::SelecionarCertificado() { NaoSuportado(QStringLiteral("SelecionarCertificado")); }
void TDFeSSLCryptClass::LerCertificadosStore() { NaoSuportado(QStringLiteral("LerCertificadosStore")); }

bool TDFeSSLCryptClass::CarregarCertificadoPublico(const QString &)
{
    NaoSuportado(QStringLiteral("CarregarCertificadoPublico"));
}

// Loads only on the read flag, so a certificate whose data is already filled in is still loaded if
// the flag is unset.
void TDFeSSLCryptClass::CarregarCertificadoSeNecessario()
{
    if (!FpCertificadoLido)
        CarregarCertificado();
}

// The lazy getters skip loading when a serial number is already known, for example after a
// certificate was picked from a list, even if nothing was formally loaded.
void TDFeSSLCryptClass::CarregarSeNaoLido()
{
    if (FpDadosCertificado->NumeroSerie().isEmpty() && !FpCertificadoLido)
        CarregarCertificado();
}

// Each Cert* getter loads on first use through CarregarSeNaoLido and then reads the cached
// TDadosCertificado.
QString TDFeSSLCryptClass::CertNumeroSerie() { CarregarSeNaoLido(); return FpDadosCertificado->NumeroSerie(); }
QDateTime TDFeSSLCryptClass::CertDataVenc() { CarregarSeNaoLido(); return FpDadosCertificado->DataVenc(); }
QString TDFeSSLCryptClass::CertSubjectName() { CarregarSeNaoLido(); return FpDadosCertificado->SubjectName(); }
QString TDFeSSLCryptClass::CertRazaoSocial() { CarregarSeNaoLido(); return FpDadosCertificado->RazaoSocial(); }
QString TDFeSSLCryptClass::CertCNPJ() { CarregarSeNaoLido(); return FpDadosCertificado->CNPJ(); }
TSSLTipoCertificado TDFeSSLCryptClass::CertTipo() { CarregarSeNaoLido(); return FpDadosCertificado->Tipo(); }
QString TDFeSSLCryptClass::CertIssuerName() { CarregarSeNaoLido(); return FpDadosCertificado->IssuerName(); }
QString TDFeSSLCryptClass::CertCertificadora() { CarregarSeNaoLido(); return FpDadosCertificado->Certificadora(); }

TDFeSSLHttpClass::TDFeSSLHttpClass(TDFeSSL *ADFeSSL)
    : FpDFeSSL(ADFeSSL)
{
}

// The base HTTP strategy refuses both configuration and sending; a concrete strategy from
// CriarHttpClass overrides them.
void TDFeSSLHttpClass::ConfigurarHTTP(const QString &, const QString &, const QString &)
{
    throw EFiscalDFeException(QStringLiteral("Método \"ConfigurarHTTP\" não implementado em: ") + ClassName());
}

QString TDFeSSLHttpClass::Enviar(const QString &, const QString &, const QString &, const QString &)
{
    throw EFiscalDFeException(QStringLiteral("Método \"Enviar\" não implementado em: ") + ClassName());
}

TDFeSSLXmlSignClass::TDFeSSLXmlSignClass(TDFeSSL *ADFeSSL)
    : FpDFeSSL(ADFeSSL)
{
}

QString TDFeSSLXmlSignClass::Assinar(const QString &, const QString &, const QString &, const QString &,
                                     const QString &, const QString &, const QString &)
{
    throw EFiscalDFeException(ClassName() + QStringLiteral(".Assinar, não implementado"));
}

bool TDFeSSLXmlSignClass::Validar(const QString &, const QString &, QString &)
{
    throw EFiscalDFeException(QStringLiteral("\"Validar\" não suportado em: ") + ClassName());
}

// Unlike Assinar, these defaults fail softly: no signature text, false, or nullopt, which TDFeSSL
// passes straight back to its callers.
QString TDFeSSLXmlSignClass::AssinaturaDe(const QString &, const QString &, const QString &, const QString &,
                                          const QString &, const QString &, const QString &)
{
    return QString();
}

bool TDFeSSLXmlSignClass::AcrescentarAoAssinado(quint64, const QString &, const QString &)
{
    return false;
}

// nullopt means the strategy cannot validate a signed generation, which differs from a failed
// validation (false).
std::optional<bool> TDFeSSLXmlSignClass::ValidarAssinado(quint64, const QString &, QString &)
{
    return std::nullopt;
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const QString &, QString &, const QString &, const QString &,
                                              const QString &, const QString &, const QString &)
{
    throw EFiscalDFeException(QStringLiteral("\"ValidarAssinatura\" não suportado em: ") + ClassName());
}

// ---------------------------------------------------------------- send thread

// Sends through its own HTTP strategy on a worker thread. The state is shared with the
// thread, so a send that outlives the caller's deadline ends on its own.
class TDFeSendThread
{
public:
    // The state outlives both the caller and the TDFeSendThread object, because the worker lambda
    // and any Terminado closure each hold a shared_ptr to it.
    struct Estado
    {
        // Guards done, response and exceptMessage, which the worker writes once at the end and the
        // caller reads while polling.
        std::mutex mutex;
        bool done = false;
        QString response;
        QString exceptMessage;
        // The HTTP object belongs to the state, not to TDFeSSL, so a detached worker can keep
        // using it after TDFeSSL's own strategy has been replaced or destroyed.
        std::unique_ptr<TDFeSSLHttpClass> http;
        // A shared pointer to TDFeSSL's send mutex, so that the lock stays valid for a detached
        // worker even after its TDFeSSL is gone.
        std::shared_ptr<std::mutex> sendLock;
    };

    // Starts the worker at once; the caller only polls, reads the results and, on timeout, aborts.
    TDFeSendThread(TDFeSSL *ssl, std::unique_ptr<TDFeSSLHttpClass> http, const QString &conteudo,
                   const QString &url, const QString &soapAction, const QString &mimeType)
    {
        // Rejects a missing owner or strategy and a blank body or URL before any thread starts, so
        // no worker is left running on bad input.
        if (!ssl || !http || conteudo.isEmpty() || url.isEmpty())
            throw EFiscalDFeException(QStringLiteral("TDFeSendThread, parâmetros inválidos"));
        m_estado = std::make_shared<Estado>();
        m_estado->http = std::move(http);
        m_estado->sendLock = ssl->FHttpSendCriticalSection;
        // The lambda copies the strings and the shared state, so it depends on nothing on the
        // caller's stack.
        m_thread = std::thread([estado = m_estado, conteudo, url, soapAction, mimeType] {
            QString response, message;
            try {
                // Holds the send lock for the whole request: thread sends run one at a time and
                // also exclude direct sends, so a new send waits until a stuck one releases it.
                std::lock_guard lock(*estado->sendLock);
                response = estado->http->Enviar(conteudo, url, soapAction, mimeType);
            } catch (const std::exception &e) {
                message = QString::fromUtf8(e.what());
                if (message.isEmpty())
                    message = QStringLiteral("Erro desconhecido");
            }
            // The results and done are published together under the mutex, so a reader never sees
            // done without the response or message that comes with it.
            std::lock_guard lock(estado->mutex);
            estado->response = response;
            estado->exceptMessage = message;
            estado->done = true;
        });
    }

    // Joins a thread that has not been detached, so destroying the object after a finished send
    // waits for the worker to return.
    ~TDFeSendThread()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    bool Done() const
    {
        std::lock_guard lock(m_estado->mutex);
        // Besides done, a non-empty response or message also counts as finished.
        return m_estado->done || !m_estado->response.isEmpty() || !m_estado->exceptMessage.isEmpty();
    }
    QString Response() const { std::lock_guard lock(m_estado->mutex); return m_estado->response; }
    QString ExceptMessage() const { std::lock_guard lock(m_estado->mutex); return m_estado->exceptMessage; }

    // Tells whether the send has ended, also after the thread object is gone.
    std::function<bool()> Terminado() const
    {
        return [estado = m_estado] {
            std::lock_guard lock(estado->mutex);
            return estado->done;
        };
    }

    // Asks the transport to stop and lets the thread end on its own.
    void Abort()
    {
        // Abortar is asked only while the send still runs; the worker then ends on its own, and
        // its result is no longer read by anyone.
        if (!Done())
            m_estado->http->Abortar();
        // Detaching keeps the destructor from blocking on a send that may still be under way.
        if (m_thread.joinable())
            m_thread.detach();
    }

private:
    std::shared_ptr<Estado> m_estado;
    std::thread m_thread;
};

// ---------------------------------------------------------------- TDFeSSL

TDFeSSL::TDFeSSL()
    : FHttpSendCriticalSection(std::make_shared<std::mutex>())
{
    // InitOpenSSL runs before Clear builds the default strategies.
    ssl::InitOpenSSL();
    Clear();
}

// Waits up to 1000 rounds of 10 ms, about 10 seconds, for detached sends to report done, dropping
// each one as it finishes; any that are still running after that are left to end on their own.
TDFeSSL::~TDFeSSL()
{
    for (int i = 0; i < 1000 && !FEnviosPendentes.empty(); ++i) {
        std::erase_if(FEnviosPendentes, [](const std::function<bool()> &done) { return done(); });
        if (!FEnviosPendentes.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The strategies are released in a fixed order: crypt, then HTTP, then XML signing.
    FSSLCryptClass.reset();
    FSSLHttpClass.reset();
    FSSLXmlSignClass.reset();
}

// Resets the certificate identity, proxy and timing settings and puts back the refusing base
// strategies; the certificate folder, its password, the CA bundle, the hook and the CNPJ already
// checked are kept.
void TDFeSSL::Clear()
{
    FArquivoPFX.clear();
    FDadosPFX.clear();
    FNumeroSerie.clear();
    FSenha.clear();
    FK.clear();
    FProxyHost.clear();
    FProxyPass.clear();
    FProxyPort.clear();
    FProxyUser.clear();
    FNameSpaceURI.clear();
    // The timeout is in milliseconds; Enviar turns it into whole seconds for the thread deadline.
    FTimeOut = 5000;
    FTimeOutPorThread = false;
    FSSLType = LT_all;
    FSSLDgst = dgstSHA1;
    FStoreLocation = slCurrentUser;
    FStoreName = QStringLiteral("My");
    FUseCertificateHTTP = true;
    FSSLCryptLib = cryNone;
    FSSLHttpLib = httpNone;
    FSSLXmlSignLib = xsNone;
    // With the libs set to none and base classes in place, a later Set*Lib(none) returns at once
    // without building anything.
    FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(this);
    FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(this);
    FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(this);
    FXmlSignRecusado = false;
}

// Each of the PFX file, PFX data and serial setters clears the other two when its value changes,
// so if several are given, the later one in this order is kept: serial number, then data, then
// file.
void TDFeSSL::Configurar(const DFeSSLSettings &s)
{
    SetArquivoPFX(s.ArquivoPFX);
    SetDadosPFX(s.DadosPFX);
    SetNameSpaceURI(s.NameSpaceURI);
    SetNumeroSerie(s.NumeroSerie);
    SetSenha(s.Senha);
    SetProxyHost(s.ProxyHost);
    SetProxyPort(s.ProxyPort);
    SetProxyUser(s.ProxyUser);
    SetProxyPass(s.ProxyPass);
    SetTimeOut(s.TimeOut);
    SetTimeOutPorThread(s.TimeOutPorThread);
    SetSSLType(s.SSLType);
    SetSSLDgst(s.SSLDgst);
    SetPastaCertificados(s.PastaCertificados);
    SetSenhaCertificados(s.SenhaCertificados);
    SetCABundle(s.CABundle);
    // The separate strategy choices are passed in so that SSLLibToStrategies can overwrite them
    // for any preset other than libCustom.
    TSSLCryptLib crypt = s.SSLCryptLib;
    TSSLHttpLib http = s.SSLHttpLib;
    TSSLXmlSignLib xmlSign = s.SSLXmlSignLib;
    // The strategies are set last, so the certificate settings above are already in place when a
    // new crypt strategy is built.
    SSLLibToStrategies(s.SSLLib, crypt, http, xmlSign);
    SetSSLCryptLib(crypt);
    SetSSLHttpLib(http);
    SetSSLXmlSignLib(xmlSign);
}

// Rebuilds the crypt strategy only when the choice changes or none exists; the old strategy's
// certificate is unloaded first, so its data never carries over to the new class.
void TDFeSSL::SetSSLCryptLib(TSSLCryptLib value)
{
    if (value == FSSLCryptLib && FSSLCryptClass)
        return;
    if (FSSLCryptClass)
        FSSLCryptClass->DescarregarCertificado();
    FSSLCryptClass.reset();
    switch (value) {
    case cryOpenSSL: FSSLCryptClass = std::make_unique<TDFeOpenSSL>(this); break;
    case cryCapicom: FSSLCryptClass = std::make_unique<TDFeCapicom>(this); break;
    case cryWinCrypt: FSSLCryptClass = std::make_unique<TDFeWinCrypt>(this); break;
    // Any value without a case here, cryNone included, gets the base class, which refuses the
    // operations that need a library.
    default: FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(this);
    }
    FSSLCryptLib = value;
}

std::unique_ptr<TDFeSSLHttpClass> TDFeSSL::CriarHttpClass(TSSLHttpLib lib)
{
    switch (lib) {
    case httpWinINet:
    case httpWinHttp: return std::make_unique<TDFeHttpWinHttp>(this);
    case httpOpenSSL: return std::make_unique<TDFeHttpOpenSSL>(this);
    case httpIndy: return std::make_unique<TDFeHttpIndy>(this);
    default: return std::make_unique<TDFeSSLHttpClass>(this);
    }
}

// Replacing the HTTP strategy does not touch the certificate; an object already handed to a send
// thread is separate and is not affected.
void TDFeSSL::SetSSLHttpLib(TSSLHttpLib value)
{
    if (value == FSSLHttpLib && FSSLHttpClass)
        return;
    FSSLHttpLib = value;
    FSSLHttpClass = CriarHttpClass(value);
}

void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib value)
{
    // While FXmlSignRecusado is set, even the same value is rebuilt, so choosing the earlier
    // library again after a refused xsXmlSec restores a working strategy.
    if (value == FSSLXmlSignLib && FSSLXmlSignClass && !FXmlSignRecusado)
        return;
    if (value == xsXmlSec) {
        // The previous strategy is released; until a valid choice (the previous value again
        // included), every operation refuses.
        FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(this);
        FXmlSignRecusado = true;
        throw EFiscalDFeException(QStringLiteral("Suporte a \"xsXmlSec\" foi desativado por compilação "
                                                 "(DFE_SEM_XMLSEC ou DFE_SEM_OPENSSL)"));
    }
    // Any value without a case here gets the base class, whose Assinar, Validar and
    // VerificarAssinatura throw.
    switch (value) {
    case xsMsXml: FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignMsXml>(this); break;
    case xsMsXmlCapicom: FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignMsXmlCapicom>(this); break;
    case xsLibXml2: FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignLibXml2>(this); break;
    default: FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(this);
    }
    // The value is stored only after a successful build, so after the xsXmlSec refusal
    // FSSLXmlSignLib still names the earlier library.
    FSSLXmlSignLib = value;
    FXmlSignRecusado = false;
}

// ---- certificate identity and password

void TDFeSSL::SetArquivoPFX(const QString &value)
{
    if (value == FArquivoPFX)
        return;
    FArquivoPFX = value;
    FNumeroSerie.clear();
    FDadosPFX.clear();
    if (CertificadoLido())
        DescarregarCertificado();
}

void TDFeSSL::SetDadosPFX(const QByteArray &value)
{
    if (value == FDadosPFX)
        return;
    FDadosPFX = value;
    FArquivoPFX.clear();
    FNumeroSerie.clear();
    if (CertificadoLido())
        DescarregarCertificado();
}

// Normalises the serial number before storing it: " 0a 1b " becomes "0A1B". The comparison above
// uses the raw text, so a differently spaced form of the same serial still clears the PFX
// settings.
void TDFeSSL::SetNumeroSerie(const QString &value)
{
    if (value == FNumeroSerie)
        return;
    QString serie = value;
    serie.remove(QLatin1Char(' '));
    FNumeroSerie = serie.toUpper().trimmed();
    FArquivoPFX.clear();
    FDadosPFX.clear();
    if (CertificadoLido())
        DescarregarCertificado();
}

namespace {

// Reversible byte-wise scrambling: each byte is combined with the key byte by exclusive-or,
// except a byte equal to its key byte (which would give a zero byte).
QByteArray embaralhar(const QByteArray &data, const QByteArray &key)
{
    if (key.isEmpty())
        return data;
    QByteArray out = data;
    for (int i = 0; i < out.size(); ++i) {
        const char k = key.at(i % key.size());
        if (out.at(i) != k)
            out[i] = char(out.at(i) ^ k);
    }
    return out;
}

} // namespace

// Undoes the scrambling by applying the same function with the same key.
QByteArray TDFeSSL::Senha() const
{
    return embaralhar(FSenha, FK);
}

// Returns early only when a key exists and the new password scrambles to the stored bytes, so an
// unchanged password keeps the loaded certificate.
void TDFeSSL::SetSenha(const QByteArray &value)
{
    if (!FK.isEmpty() && embaralhar(value, FK) == FSenha)
        return;
    // The key is the current time as nine digits, for example 10:15:30.123 giving "101530123", so
    // every change of password scrambles with a new key.
    FK = core::agora().time().toString(QStringLiteral("hhmmsszzz")).toLatin1();
    FSenha = embaralhar(value, FK);
    if (CertificadoLido())
        DescarregarCertificado();
}

// A blank folder falls back to the saved certificate configuration on every read; the same holds
// for SenhaCertificados and CABundle below.
QString TDFeSSL::PastaCertificados() const
{
    return FPastaCertificados.isEmpty() ? ssl::LerConfiguracaoCertificados().pasta : FPastaCertificados;
}

void TDFeSSL::SetPastaCertificados(const QString &value)
{
    if (value == FPastaCertificados)
        return;
    FPastaCertificados = value;
    if (CertificadoLido())
        DescarregarCertificado();
}

QByteArray TDFeSSL::SenhaCertificados() const
{
    return FSenhaCertificados.isEmpty() ? ssl::LerConfiguracaoCertificados().senha : FSenhaCertificados;
}

void TDFeSSL::SetSenhaCertificados(const QByteArray &value)
{
    if (value == FSenhaCertificados)
        return;
    FSenhaCertificados = value;
    if (CertificadoLido())
        DescarregarCertificado();
}

QString TDFeSSL::CABundle() const
{
    return FCABundle.isEmpty() ? ssl::LerConfiguracaoCertificados().caBundle : FCABundle;
}

// ---- signing, validation, sending

QString TDFeSSL::Assinar(const QString &ConteudoXML, const QString &docElement, const QString &infElement,
                         const QString &SignatureNode, const QString &SelectionNamespaces,
                         const QString &IdSignature, const QString &IdAttr)
{
    // Keeps the input's XML declaration when it states UTF-8 encoding, because the signing
    // strategy may drop it or rewrite it.
    QString declaracao;
    // Only the first 50 characters, in lower case, are searched for "encoding" followed later by
    // "utf-8"; the declaration itself is copied from the first "<?" up to its "?>".
    const QString inicio = ConteudoXML.left(50).toLower();
    const int enc = inicio.indexOf(QLatin1String("encoding"));
    if (enc >= 0 && inicio.indexOf(QLatin1String("utf-8"), enc) >= 0) {
        const int a = ConteudoXML.indexOf(QLatin1String("<?"));
        const int b = ConteudoXML.indexOf(QLatin1String("?>"), a);
        if (a >= 0 && b > a)
            declaracao = ConteudoXML.mid(a, b + 2 - a);
    }
    // The hook gets a copy it may rewrite; if it changes the text, that text is returned as it is,
    // without strategy signing and without the declaration being restored.
    if (FAntesDeAssinar) {
        QString texto = ConteudoXML;
        FAntesDeAssinar(texto, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
        if (texto != ConteudoXML)
            return texto;
    }
    QString result = FSSLXmlSignClass->Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                               SelectionNamespaces, IdSignature, IdAttr);
    // If the result has no "<?...?>", the saved declaration is put in front; if its first one
    // differs, for example `<?xml version="1.0"?>`, it is replaced with the saved one.
    if (!declaracao.isEmpty()) {
        const int a = result.indexOf(QLatin1String("<?"));
        const int b = a >= 0 ? result.indexOf(QLatin1String("?>"), a) : -1;
        if (a < 0 || b < 0)
            result.prepend(declaracao);
        else if (result.mid(a, b + 2 - a) != declaracao)
            result.replace(a, b + 2 - a, declaracao);
    }
    return result;
}

// Loads the certificate first when HTTP uses it, so that a thread send cannot trigger that load
// from the worker.
QString TDFeSSL::Enviar(const QString &ConteudoXML, const QString &AURL, const QString &ASoapAction,
                        const QString &AMimeType)
{
    if (FUseCertificateHTTP)
        CarregarCertificadoSeNecessario();
    // A blank MIME type defaults to SOAP 1.2 in UTF-8.
    const QString mime = AMimeType.isEmpty() ? QStringLiteral("application/soap+xml; charset=utf-8") : AMimeType;
    // A direct send blocks the caller for as long as the strategy takes, under the same lock that
    // thread sends use.
    if (!FTimeOutPorThread) {
        std::lock_guard lock(*FHttpSendCriticalSection);
        return FSSLHttpClass->Enviar(ConteudoXML, AURL, ASoapAction, mime);
    }
    using Clock = std::chrono::steady_clock;
    // Whole seconds, rounded down: 5000 ms gives 5 s and 2500 ms gives 2 s, so a timeout under
    // 1000 ms gives a deadline of now and only the first poll can see the answer.
    const auto segundos = static_cast<long long>(std::trunc(std::round(FTimeOut / 1000.0 * 1e9) / 1e9));
    const auto deadline = Clock::now() + std::chrono::seconds(segundos);
    // Each thread send builds a new HTTP strategy of the current library, so it does not share the
    // object that direct sends use.
    TDFeSendThread thread(this, CriarHttpClass(FSSLHttpLib), ConteudoXML, AURL, ASoapAction, mime);
    bool done = thread.Done();
    // Polls every 50 ms until the worker reports or the deadline passes.
    while (!done && Clock::now() <= deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        done = thread.Done();
    }
    // The results are read before any abort; after a timeout both are usually blank, which leads
    // to the timeout message below.
    const QString response = thread.Response();
    const QString message = thread.ExceptMessage();
    // An unfinished send is detached and its completion check kept, so the destructor can wait for
    // it later.
    if (!done) {
        thread.Abort();
        FEnviosPendentes.push_back(thread.Terminado());
    }
    // An error from the worker takes precedence over a response; a blank response with no error is
    // reported as a timeout.
    if (!message.isEmpty())
        throw EFiscalDFeException(QStringLiteral("Erro na thread de envio: ") + message);
    if (response.isEmpty())
        throw EFiscalDFeException(QStringLiteral("Timeout - Não foi possível obter a resposta do servidor"));
    return response;
}

namespace {

// Checks only that the schema path is set and is a regular file; its contents are read later by
// the strategy.
void conferirSchema(const QString &ArqSchema)
{
    if (ArqSchema.isEmpty())
        throw EFiscalDFeException(QStringLiteral("Arquivo de Schema não especificado"));
    if (!QFileInfo(ArqSchema).isFile())
        throw EFiscalDFeException(QStringLiteral("Arquivo \r\n") + ArqSchema + QStringLiteral("\r\nNão encontrado"));
}

} // namespace

// MsgErro is cleared before the schema check, so a throw from it leaves MsgErro blank.
bool TDFeSSL::Validar(const QString &ConteudoXML, const QString &ArqSchema, QString &MsgErro)
{
    MsgErro.clear();
    conferirSchema(ArqSchema);
    return FSSLXmlSignClass->Validar(ConteudoXML, ArqSchema, MsgErro);
}

QString TDFeSSL::AssinaturaDe(const QString &ConteudoXML, const QString &docElement, const QString &infElement,
                              const QString &SignatureNode, const QString &SelectionNamespaces,
                              const QString &IdSignature, const QString &IdAttr)
{
    // A hook may give a text of its own: only Assinar honours it.
    if (FAntesDeAssinar || !FSSLXmlSignClass)
        return QString();
    return FSSLXmlSignClass->AssinaturaDe(ConteudoXML, docElement, infElement, SignatureNode, SelectionNamespaces,
                                          IdSignature, IdAttr);
}

// 0 stands for no generation when there is no strategy.
quint64 TDFeSSL::GeracaoAssinado() const
{
    return FSSLXmlSignClass ? FSSLXmlSignClass->GeracaoAssinado() : 0;
}

bool TDFeSSL::AcrescentarAoAssinado(quint64 geracao, const QString &fragmento, const QString &depoisDe)
{
    return FSSLXmlSignClass && FSSLXmlSignClass->AcrescentarAoAssinado(geracao, fragmento, depoisDe);
}

std::optional<bool> TDFeSSL::ValidarAssinado(quint64 geracao, const QString &ArqSchema, QString &MsgErro)
{
    MsgErro.clear();
    // The schema is checked before the strategy is looked at, so a bad path throws even when the
    // result would be nullopt.
    conferirSchema(ArqSchema);
    if (!FSSLXmlSignClass)
        return std::nullopt;
    return FSSLXmlSignClass->ValidarAssinado(geracao, ArqSchema, MsgErro);
}

bool TDFeSSL::VerificarAssinatura(const QString &ConteudoXML, QString &MsgErro, const QString &infElement,
                                  const QString &SignatureNode, const QString &SelectionNamespaces,
                                  const QString &IdSignature, const QString &IdAttr)
{
    MsgErro.clear();
    return FSSLXmlSignClass->VerificarAssinatura(ConteudoXML, MsgErro, infElement, SignatureNode,
                                                 SelectionNamespaces, IdSignature, IdAttr);
}

// ---------------------------------------------------------------- documents of other issuers

namespace {

// Casts a C string to libxml2's xmlChar pointer for names and comparisons.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

const char *const kNFeNamespace = "http://www.portalfiscal.inf.br/nfe";

// The trusted authorities of one bundle (the system's when blank) as xmlsec's key manager: the key
// of a signature is taken only from a certificate of its X509Data that chains to them. Made once
// per bundle and kept for the process (made again when the file changes): reading the system's
// store costs tens of milliseconds, paid once however many documents an answer brings.
struct Confianca
{
    // The bundle file's modification time and size when the manager was built; a change in either
    // rebuilds it.
    QDateTime modificado;
    qint64 tamanho = -1;
    // The xmlsec manager, owned by this entry and destroyed only when the entry is rebuilt; it is
    // null when building failed.
    xmlSecKeysMngrPtr gerente = nullptr;
    // The reason building failed, kept so that a broken bundle is not reread until its file
    // changes.
    QString erro;
};

std::mutex g_mutexConfianca; // also serialises the verifications that use a manager
std::map<QString, Confianca> g_confianca;

// Under g_mutexConfianca.
Confianca &confiancaPara(const QString &caBundle)
{
    // The cache key is the bundle text as given, blank for the system store, while the file read
    // is the system's authority file for a blank bundle.
    const QString arquivo = caBundle.isEmpty() ? ssl::ArquivoAutoridadesDoSistema() : caBundle;
    const QFileInfo info(arquivo);
    Confianca &c = g_confianca[caBundle];
    // A failure is also cached: an entry with an error and an unchanged file returns that error
    // without trying again.
    if ((c.gerente || !c.erro.isEmpty()) && info.lastModified() == c.modificado && info.size() == c.tamanho)
        return c;
    // Destroying the old manager is safe here only because every user of it runs under
    // g_mutexConfianca.
    if (c.gerente)
        xmlSecKeysMngrDestroy(c.gerente);
    c = Confianca{info.lastModified(), info.size(), nullptr, QString()};
    QFile f(arquivo);
    // An unreadable file gives no authorities rather than an error; the check below decides
    // whether that is fatal.
    const std::vector<ssl::X509Ptr> autoridades =
        f.open(QIODevice::ReadOnly) ? ssl::CertificadosPEM(f.readAll()) : std::vector<ssl::X509Ptr>();
    xmlSecKeysMngrPtr gerente = xmlSecKeysMngrCreate();
    if (!gerente || xmlSecCryptoAppDefaultKeysMngrInit(gerente) < 0) {
        if (gerente)
            xmlSecKeysMngrDestroy(gerente);
        c.erro = QStringLiteral("gerente de chaves do xmlsec não criado: ") + ssl::UltimoErroXmlSec();
        return c;
    }
    int lidas = 0;
    for (const ssl::X509Ptr &cert : autoridades) {
        const QByteArray der = ssl::DerDoCertificado(cert.get());
        if (xmlSecCryptoAppKeysMngrCertLoadMemory(gerente, reinterpret_cast<const xmlSecByte *>(der.constData()),
                                                  static_cast<xmlSecSize>(der.size()), xmlSecKeyDataFormatDer,
                                                  xmlSecKeyDataTypeTrusted)
            == 0)
            ++lidas;
    }
    // An empty or unreadable named bundle is an error, whereas for the system store a manager with
    // no trusted authorities is still kept.
    if (lidas == 0 && !caBundle.isEmpty()) {
        xmlSecKeysMngrDestroy(gerente);
        c.erro = QStringLiteral("autoridades confiáveis não lidas de \"%1\"").arg(caBundle);
        return c;
    }
    c.gerente = gerente;
    return c;
}

// A node matches only as an element with that local name in that namespace; an unqualified element
// never matches.
bool ehElemento(const xmlNode *n, const char *nome, const char *ns)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, X(nome)) && n->ns
           && xmlStrEqual(n->ns->href, X(ns));
}

// The one child element of that name; null when there is none or more than one.
xmlNode *filhoUnico(xmlNode *pai, const char *nome, const char *ns)
{
    xmlNode *achado = nullptr;
    for (xmlNode *c = pai ? pai->children : nullptr; c; c = c->next) {
        if (!ehElemento(c, nome, ns))
            continue;
        if (achado)
            return nullptr;
        achado = c;
    }
    return achado;
}

QString textoDoFilho(xmlNode *pai, const char *nome)
{
    // Child text trimmed; textoExato keeps it as written, spacing included.
    xmlNode *n = filhoUnico(pai, nome, kNFeNamespace);
    return n ? ssl::TextoDoNo(n).trimmed() : QString();
}

// How many attributes named Id hold the value, in the whole tree.
int idsIguais(const xmlNode *n, const QByteArray &valor)
{
    int total = 0;
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        // Counts only attributes named Id without a namespace, and recurses into each element's
        // children as well as walking its siblings.
        xmlChar *v = xmlGetNoNsProp(n, X("Id"));
        total += v && valor == reinterpret_cast<const char *>(v);
        xmlFree(v);
        total += idsIguais(n->children, valor);
    }
    return total;
}

// The holder of an ICP-Brasil certificate: the CNPJ (14 digits) or CPF (11) after the ':' of its
// subject's common name when those digits are one, else the CNPJ of its otherName 2.16.76.1.3.3,
// else the CPF of 2.16.76.1.3.1. Blank when it names none.
QString titularDoCertificado(const X509 *cert)
{
    // Checks every common name of the subject in turn and returns the first one whose digits after
    // its last ':' are a valid 14-digit CNPJ or 11-digit CPF.
    const X509_NAME *nome = X509_get_subject_name(cert);
    for (int i = X509_NAME_get_index_by_NID(nome, NID_commonName, -1); i >= 0;
         i = X509_NAME_get_index_by_NID(nome, NID_commonName, i)) {
        const ASN1_STRING *valor = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nome, i));
        unsigned char *utf8 = nullptr;
        const int n = ASN1_STRING_to_UTF8(&utf8, valor);
        const QString cn = n > 0 ? QString::fromUtf8(reinterpret_cast<const char *>(utf8), n) : QString();
        OPENSSL_free(utf8);
        const qsizetype doisPontos = cn.lastIndexOf(u':');
        const QString digitos = doisPontos < 0 ? QString() : cn.mid(doisPontos + 1).trimmed();
        if ((digitos.size() == 14 && ValidarCNPJ(digitos)) || (digitos.size() == 11 && ValidarCPF(digitos)))
            return digitos;
    }
    // The OpenSSL errors left by the loop are cleared so that the extension lookup starts with an
    // empty error queue.
    ERR_clear_error();
    return ssl::CNPJDasExtensoes(cert);
}

// The moment a signer's certificate is judged at: the time the signer gave the document (dhEmi,
// dhEvento), as the authority judged it when the document reached it, so that a document signed
// while its certificate was valid stays trusted after it expires; never a moment later than now,
// so that a document dated ahead is not judged by a certificate that is not valid yet. Now when
// the document gives no time.
time_t momentoDe(const QString &texto)
{
    // ISO dates with an offset such as "2026-12-14T10:00:00-03:00" are parsed; text that does not
    // parse gives now.
    const QDateTime quando = QDateTime::fromString(texto, Qt::ISODate);
    const qint64 agora = core::agora().toSecsSinceEpoch();
    return time_t(quando.isValid() ? std::min(quando.toSecsSinceEpoch(), agora) : agora);
}

struct DSigCtxDeleter { void operator()(xmlSecDSigCtx *p) const { xmlSecDSigCtxDestroy(p); } };

// `momento` as the shop's clock reads it, with its offset from UTC ("2026-12-14T10:00:00-03:00").
QString horaLocal(time_t momento)
{
    // Converts to the machine's local time and writes its current offset, so the same moment
    // prints as the shop sees it.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(momento);
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

// Why the certificate the signature's X509Data carries is not trusted at `momento`, to tell the
// operator; blank when it is or when there is none to judge.
QString motivoDoCertificado(xmlNode *assinatura, const QString &caBundle, time_t momento)
{
    // Missing KeyInfo or X509Data, or more than one of either, gives a null node and so a blank
    // reason.
    xmlNode *dados = filhoUnico(filhoUnico(assinatura, "KeyInfo", ssl::kDSigNamespace), "X509Data",
                                ssl::kDSigNamespace);
    for (xmlNode *c = dados ? dados->children : nullptr; c; c = c->next) {
        if (!ehElemento(c, "X509Certificate", ssl::kDSigNamespace))
            continue;
        // Base64 spread over lines is allowed; all whitespace is removed before decoding.
        const QString base64 = ssl::TextoDoNo(c).remove(QRegularExpression(QStringLiteral("\\s")));
        const ssl::X509Ptr cert = ssl::CertificadoDeDer(QByteArray::fromBase64(base64.toLatin1()));
        const QString motivo = ssl::CadeiaNaoConfiavel(cert.get(), caBundle);
        if (!motivo.isEmpty())
            return motivo;
        // X509_cmp_time gives 1 when the certificate's time is after the moment, -1 otherwise, and
        // 0 when it fails, so a failed comparison also counts as outside validity.
        if (cert && (X509_cmp_time(X509_get0_notBefore(cert.get()), &momento) >= 0
                     || X509_cmp_time(X509_get0_notAfter(cert.get()), &momento) <= 0))
            return QStringLiteral("certificado de \"%1\" fora da validade em %2")
                .arg(ssl::NomeX500(X509_get_subject_name(cert.get())),
                     horaLocal(momento));
    }
    return QString();
}

// The text of the one child element `nome` of `pai` exactly as written (its text and CDATA; never
// a comment's or a processing instruction's).
QString textoExato(xmlNode *pai, const char *nome)
{
    xmlNode *n = filhoUnico(pai, nome, kNFeNamespace);
    return n ? ssl::TextoDoNo(n) : QString();
}

// The one element of a distributed document that names it (see LerCamposDFe); null when none.
xmlNode *elementoDFe(xmlNode *raiz, const QString &elemento)
{
    // Summaries (resNFe, resEvento) are valid only as the root; infNFe and infEvento are found
    // inside NFe or evento, either at the root or as its single child, and any other name gives
    // null.
    if (elemento == QLatin1String("resNFe") || elemento == QLatin1String("resEvento"))
        return ehElemento(raiz, elemento.toLatin1().constData(), kNFeNamespace) ? raiz : nullptr;
    const char *documentoNome = elemento == QLatin1String("infNFe")      ? "NFe"
                                : elemento == QLatin1String("infEvento") ? "evento"
                                                                         : nullptr;
    if (!documentoNome)
        return nullptr;
    xmlNode *documento = ehElemento(raiz, documentoNome, kNFeNamespace) ? raiz
                                                                         : filhoUnico(raiz, documentoNome, kNFeNamespace);
    return filhoUnico(documento, elemento.toLatin1().constData(), kNFeNamespace);
}

// The naming fields of that element.
TCamposDFe camposDoElemento(xmlNode *no)
{
    // Fields that are missing stay blank; nothing is validated here.
    TCamposDFe c;
    const bool nota = ehElemento(no, "infNFe", kNFeNamespace);
    const bool evento = ehElemento(no, "infEvento", kNFeNamespace) || ehElemento(no, "resEvento", kNFeNamespace);
    // A note names its issuer in emit; an event or a summary holds CNPJ/CPF, xNome and IE
    // directly.
    xmlNode *pessoa = nota ? filhoUnico(no, "emit", kNFeNamespace) : no;
    // CNPJ is preferred only when the element exists; otherwise CPF is read, so a blank CNPJ
    // element still wins over a CPF.
    c.CNPJCPF = filhoUnico(pessoa, "CNPJ", kNFeNamespace) ? textoExato(pessoa, "CNPJ") : textoExato(pessoa, "CPF");
    if (nota) {
        // The key of a note is its Id without the "NFe" prefix; an Id without that prefix is taken
        // whole.
        const QString id = ssl::AtributoDoNo(no, "Id");
        c.chave = id.startsWith(QLatin1String("NFe")) ? id.mid(3) : id;
        c.dataHora = textoExato(filhoUnico(no, "ide", kNFeNamespace), "dhEmi");
    } else {
        c.chave = textoExato(no, "chNFe");
        // An event summary carries dhEvento, while resNFe carries dhEmi.
        c.dataHora = textoExato(no, evento ? "dhEvento" : "dhEmi");
    }
    // Events record type and sequence; notes and resNFe record name and state registration.
    if (evento) {
        c.tpEvento = textoExato(no, "tpEvento");
        c.nSeqEvento = textoExato(no, "nSeqEvento");
    } else {
        c.xNome = textoExato(pessoa, "xNome").trimmed();
        c.IE = textoExato(pessoa, "IE").trimmed();
    }
    return c;
}

// Returns a blank string when the signature holds, otherwise the first reason it fails; on success
// only, the element's fields are copied to campos when it is given.
QString falhaAssinaturaEmitente(const QString &xml, const QString &infElement, const QString &caBundle,
                                TCamposDFe *campos)
{
    // Only notes and events can be checked; any other signed element is refused before parsing.
    const char *documentoNome = infElement == QLatin1String("infNFe")      ? "NFe"
                                : infElement == QLatin1String("infEvento") ? "evento"
                                                                           : nullptr;
    if (!documentoNome)
        return QStringLiteral("elemento assinado \"%1\" não previsto").arg(infElement);
    ssl::InitXmlSec();
    // An XML text that does not parse gives no document and so "documento ilegível".
    ssl::XmlDocPtr doc = ssl::LerXml(xml);
    xmlNode *raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!raiz)
        return QStringLiteral("documento ilegível");
    // The document kept is the root, or the root's one child of that name (nfeProc holds NFe,
    // procEventoNFe holds evento); its signature is its own enveloped child.
    xmlNode *documento = ehElemento(raiz, documentoNome, kNFeNamespace) ? raiz
                                                                         : filhoUnico(raiz, documentoNome, kNFeNamespace);
    xmlNode *inf = filhoUnico(documento, infElement.toLatin1().constData(), kNFeNamespace);
    if (!inf)
        return QStringLiteral("documento sem um único %1").arg(infElement);
    xmlNode *assinatura = filhoUnico(documento, "Signature", ssl::kDSigNamespace);
    if (!assinatura)
        return QStringLiteral("%1 sem uma única assinatura sua").arg(QLatin1String(documentoNome));
    // The attribute node is kept for xmlAddID; a blank value counts as having no Id.
    xmlAttr *atributoId = xmlHasProp(inf, X("Id"));
    const QString id = ssl::AtributoDoNo(inf, "Id");
    if (!atributoId || id.isEmpty())
        return QStringLiteral("%1 sem Id").arg(infElement);
    // A second element carrying the same Id anywhere in the tree, even outside the document, is
    // refused, because the reference could then resolve to it.
    if (idsIguais(raiz, id.toUtf8()) != 1)
        return QStringLiteral("Id \"%1\" repetido no documento").arg(id);
    // The Id is made of the element's own fields: the note's key; the event's type, key and
    // sequence. A document is named by those fields, so an Id that says another is refused.
    const TCamposDFe proprios = camposDoElemento(inf);
    // The patterns are compiled once and shared by all calls.
    static const QRegularExpression idNota(QStringLiteral("^NFe\\d{44}$"));
    static const QRegularExpression chave44(QStringLiteral("^\\d{44}$"));
    static const QRegularExpression tipo6(QStringLiteral("^\\d{6}$"));
    // The sequence is 1 to 99 written without a leading zero, as the Id rebuilt below pads it to
    // two digits.
    static const QRegularExpression sequencia(QStringLiteral("^[1-9]\\d?$"));
    if (infElement == QLatin1String("infNFe") && !idNota.match(id).hasMatch())
        return QStringLiteral("Id \"%1\" de infNFe não é \"NFe\" e a chave de acesso").arg(id);
    if (infElement == QLatin1String("infEvento")) {
        // For tpEvento "110111" and sequence "1" the expected Id is "ID110111" followed by the
        // 44-digit key and "01", 54 characters in all.
        if (!chave44.match(proprios.chave).hasMatch() || !tipo6.match(proprios.tpEvento).hasMatch()
            || !sequencia.match(proprios.nSeqEvento).hasMatch()
            || id != QStringLiteral("ID") + proprios.tpEvento + proprios.chave
                          + proprios.nSeqEvento.rightJustified(2, u'0'))
            return QStringLiteral("Id \"%1\" do evento não confere com tpEvento \"%2\", chNFe \"%3\" e nSeqEvento "
                                  "\"%4\"")
                .arg(id, proprios.tpEvento, proprios.chave, proprios.nSeqEvento);
    }
    // The one reference of the signature must be the document's own element.
    xmlNode *signedInfo = filhoUnico(assinatura, "SignedInfo", ssl::kDSigNamespace);
    // Every Reference is counted, and with exactly one its URI must be "#" plus the Id.
    int referencias = 0;
    QString uri;
    for (xmlNode *c = signedInfo ? signedInfo->children : nullptr; c; c = c->next)
        if (ehElemento(c, "Reference", ssl::kDSigNamespace)) {
            ++referencias;
            uri = ssl::AtributoDoNo(c, "URI");
        }
    // An empty URI (the whole document) or a reference to another element fails here.
    if (referencias != 1 || uri != QStringLiteral("#") + id)
        return QStringLiteral("a assinatura não se refere a %1 \"%2\"").arg(infElement, id);
    const QString conflito = ssl::ConferirAlgoritmos(assinatura);
    if (!conflito.isEmpty())
        return conflito;
    // Only that element answers to its Id: no other can be taken for it.
    const QByteArray idUtf8 = id.toUtf8();
    // Registering the Id by hand makes "#Id" resolve to this attribute, since no schema declares
    // Id as an ID.
    xmlAddID(nullptr, doc.get(), X(idUtf8.constData()), atributoId);

    const bool evento = infElement == QLatin1String("infEvento");
    // The moment and the signer's party are taken trimmed, with dhEvento and the event itself for
    // events and ide/dhEmi and emit for notes.
    const QString momento = evento ? textoDoFilho(inf, "dhEvento") : textoDoFilho(filhoUnico(inf, "ide", kNFeNamespace), "dhEmi");
    xmlNode *parte = evento ? inf : filhoUnico(inf, "emit", kNFeNamespace);
    const QString cnpj = textoDoFilho(parte, "CNPJ");
    const QString cpf = textoDoFilho(parte, "CPF");
    // The access key names the note's issuer (its CNPJ, or its CPF after three zeros): a note's
    // key is its issuer's, and an event of the issuer (1101xx: correction letter, cancellations)
    // is authored by the one the key of its note names. Only then does the signer being the
    // issuer or author mean the note's issuer signed.
    const QString chave = evento ? textoDoFilho(inf, "chNFe") : id.mid(3);
    // Events whose type does not start with 1101 skip the key check but still go through the
    // holder check below.
    const bool doEmitente = !evento || textoDoFilho(inf, "tpEvento").startsWith(QLatin1String("1101"));
    // Characters 7 to 20 of the key must equal the CNPJ, or "000" plus the 11-digit CPF when there
    // is no CNPJ.
    if (doEmitente && chave.mid(6, 14) != (cnpj.isEmpty() ? QStringLiteral("000") + cpf : cnpj))
        return QStringLiteral("a chave %1 não é do %2 %3")
            .arg(chave, evento ? QStringLiteral("autor do evento") : QStringLiteral("emitente"),
                 cnpj.isEmpty() ? cpf : cnpj);

    // Held until return, so building the manager, verifying and reading the signing certificate
    // all happen under one lock.
    const std::lock_guard<std::mutex> trava(g_mutexConfianca);
    Confianca &confianca = confiancaPara(caBundle);
    // A cached failure is returned as the reason with no verification done.
    if (!confianca.gerente)
        return confianca.erro;
    std::unique_ptr<xmlSecDSigCtx, DSigCtxDeleter> dsig(xmlSecDSigCtxCreate(confianca.gerente));
    if (!dsig)
        return QStringLiteral("contexto de verificação não criado: ") + ssl::UltimoErroXmlSec();
    // Only references inside this document are followed; external URIs are refused.
    dsig->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    // The key comes from a certificate of X509Data alone, verified against the trusted authorities
    // at the time the signer gave the document; no key written in the signature itself is taken.
    const time_t quando = momentoDe(momento);
    // Certificate chains are judged at the clamped document time, not at the moment of checking.
    dsig->keyInfoReadCtx.certsVerificationTime = quando;
    xmlSecPtrListAdd(&dsig->keyInfoReadCtx.enabledKeyData, const_cast<void *>(static_cast<const void *>(xmlSecKeyDataX509Id)));
    // The reference covers the whole element: enveloped signature and Canonical XML 1.0 only.
    for (xmlSecTransformId t : {xmlSecTransformEnvelopedId, xmlSecTransformInclC14NId, xmlSecTransformSha1Id,
                                xmlSecTransformSha256Id, xmlSecTransformSha512Id})
        xmlSecDSigCtxEnableReferenceTransform(dsig.get(), t);
    for (xmlSecTransformId t : {xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, xmlSecTransformRsaSha256Id,
                                xmlSecTransformRsaSha512Id})
        xmlSecDSigCtxEnableSignatureTransform(dsig.get(), t);
    // The result of this call is discarded, so the message read after Verify is the one reported.
    ssl::UltimoErroXmlSec();
    const bool verificou = xmlSecDSigCtxVerify(dsig.get(), assinatura) >= 0;
    const QString erroXmlSec = ssl::UltimoErroXmlSec();
    // Any failure is first explained by the certificate itself (untrusted chain or out of
    // validity), which is more useful to the operator than the xmlsec status.
    if (!verificou || dsig->status != xmlSecDSigStatusSucceeded
        || xmlSecPtrListGetSize(&dsig->signedInfoReferences) != 1) {
        const QString motivo = motivoDoCertificado(assinatura, caBundle, quando);
        if (!motivo.isEmpty())
            return motivo;
        // When Verify ran but failed, a failed first reference means the digest did not match;
        // otherwise the SignatureValue did not.
        if (verificou) {
            auto *ref = static_cast<xmlSecDSigReferenceCtxPtr>(xmlSecPtrListGetItem(&dsig->signedInfoReferences, 0));
            return ref && ref->status != xmlSecDSigStatusSucceeded ? QStringLiteral("DigestValue não confere")
                                                                   : QStringLiteral("SignatureValue não confere");
        }
        return QStringLiteral("assinatura não verificada: ") + erroXmlSec;
    }
    // The key xmlsec used must carry an X509 certificate; a key without one is refused even if the
    // signature matched.
    xmlSecKeyDataPtr dadosX509 = dsig->signKey ? xmlSecKeyGetData(dsig->signKey, xmlSecOpenSSLKeyDataX509Id) : nullptr;
    X509 *certificado = dadosX509 ? xmlSecOpenSSLKeyDataX509GetKeyCert(dadosX509) : nullptr;
    if (!certificado)
        return QStringLiteral("assinatura verificada sem certificado");
    // xmlsec also trusts the system's store: the bundle alone decides when one is named.
    const QString cadeia = ssl::CadeiaNaoConfiavel(certificado, caBundle);
    if (!cadeia.isEmpty())
        return cadeia;
    // The signer is the issuer (the author of an event): same CNPJ root, or the same CPF.
    const QString titular = titularDoCertificado(certificado);
    // The CNPJ match uses only the first 8 digits (the company root), so a branch certificate
    // signs for its head office; a CPF must match whole.
    const bool confere = !cnpj.isEmpty() ? titular.size() == 14 && titular.left(8) == cnpj.left(8)
                                         : !cpf.isEmpty() && titular == cpf;
    if (!confere)
        return QStringLiteral("certificado de \"%1\" (%2) não é do %3 %4")
            .arg(ssl::NomeX500(X509_get_subject_name(certificado)),
                 titular.isEmpty() ? QStringLiteral("sem CNPJ nem CPF") : titular,
                 evento ? QStringLiteral("autor do evento") : QStringLiteral("emitente"),
                 cnpj.isEmpty() ? cpf : cnpj);
    // Fields are copied only on full success, so a failure leaves *campos untouched.
    if (campos)
        *campos = proprios;
    return QString();
}

} // namespace

// Returns false when the XML does not parse or the element is not found in the expected place;
// Campos is written only on true.
bool LerCamposDFe(const QString &ConteudoXML, const QString &elemento, TCamposDFe &Campos)
{
    ssl::InitLibXml2();
    ssl::XmlDocPtr doc = ssl::LerXml(ConteudoXML);
    xmlNode *no = elementoDFe(doc ? xmlDocGetRootElement(doc.get()) : nullptr, elemento);
    if (!no)
        return false;
    Campos = camposDoElemento(no);
    return true;
}

// The bundle used is CABundle(), which falls back to the configured one when blank.
bool TDFeSSL::VerificarAssinaturaEmitente(const QString &ConteudoXML, const QString &infElement,
                                          QString &MsgErro, TCamposDFe *Campos) const
{
    MsgErro = falhaAssinaturaEmitente(ConteudoXML, infElement, CABundle(), Campos);
    return MsgErro.isEmpty();
}

// ---- hashes

QByteArray TDFeSSL::Formatar(const QByteArray &raw, TSSLHashOutput ModoSaida) const
{
    // outHexa gives upper case ("AB01" for bytes 0xAB 0x01), and outBase64 is trimmed of
    // surrounding whitespace.
    switch (ModoSaida) {
    case outHexa: return raw.toHex().toUpper();
    case outBase64: return raw.toBase64().trimmed();
    case outBinary: break;
    }
    return raw;
}

// The device must be open already; a null or zero-size device throws before the crypt strategy is
// called.
QByteArray TDFeSSL::CalcHash(QIODevice *AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina)
{
    if (!AStream)
        throw EFiscalDFeException(QStringLiteral("Stream inválido"));
    if (AStream->size() == 0)
        throw EFiscalDFeException(QStringLiteral("Stream vazio"));
    return Formatar(FSSLCryptClass->CalcHash(*AStream, Digest, Assina), ModoSaida);
}

// Any failure to open, not only a missing file, is reported as "not found".
QByteArray TDFeSSL::CalcHashArquivo(const QString &NomeArquivo, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                                    bool Assina)
{
    QFile file(NomeArquivo);
    if (!file.open(QIODevice::ReadOnly))
        throw EFiscalDFeException(QStringLiteral("Arquivo \r\n") + NomeArquivo + QStringLiteral("\r\nNão encontrado"));
    return CalcHash(&file, Digest, ModoSaida, Assina);
}

// Copied because QBuffer needs a non-const byte array; the same applies to ValidarHash below.
QByteArray TDFeSSL::CalcHash(const QByteArray &BinaryString, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                             bool Assina)
{
    QByteArray data = BinaryString;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return CalcHash(&buffer, Digest, ModoSaida, Assina);
}

namespace {

// Each line is written in Latin-1 and followed by CRLF, the last one too: ["a","b"] gives
// "a\r\nb\r\n".
QByteArray juntarLinhas(const QStringList &lines)
{
    QByteArray data;
    for (const QString &line : lines)
        data += line.toLatin1() + "\r\n";
    return data;
}

} // namespace

QByteArray TDFeSSL::CalcHash(const QStringList &AStringList, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                             bool Assina)
{
    return CalcHash(juntarLinhas(AStringList), Digest, ModoSaida, Assina);
}

bool TDFeSSL::ValidarHash(QIODevice *AStream, TSSLDgst Digest, const QByteArray &Hash, bool Assinado)
{
    if (!AStream)
        throw EFiscalDFeException(QStringLiteral("Stream inválido"));
    if (AStream->size() == 0)
        throw EFiscalDFeException(QStringLiteral("Stream vazio"));
    // A hash that is blank or only whitespace throws rather than being compared.
    if (Hash.trimmed().isEmpty())
        throw EFiscalDFeException(QStringLiteral("Hash vazio"));
    return FSSLCryptClass->ValidarHash(*AStream, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(const QByteArray &SourceString, TSSLDgst Digest, const QByteArray &Hash, bool Assinado)
{
    QByteArray data = SourceString;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return ValidarHash(&buffer, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(const QStringList &AStringList, TSSLDgst Digest, const QByteArray &Hash, bool Assinado)
{
    return ValidarHash(juntarLinhas(AStringList), Digest, Hash, Assinado);
}

QByteArray TDFeSSL::CalcHMAC(const QByteArray &BinaryString, const QByteArray &AKey, TSSLDgst Digest)
{
    // RFC 2104; SHA-512 works on 128-byte blocks, the other digests on 64.
    const int bloco = Digest == dgstSHA512 ? 128 : 64;
    QByteArray key = AKey;
    // A key longer than the block is replaced by its raw digest, which is shorter than the block.
    if (key.size() > bloco)
        key = CalcHash(key, Digest, outBinary, false);
    // A shorter key leaves the rest of each pad at 0x36 or 0x5C, which is the same as padding the
    // key with zero bytes.
    QByteArray ipad(bloco, char(0x36));
    QByteArray opad(bloco, char(0x5C));
    for (int i = 0; i < key.size(); ++i) {
        ipad[i] = char(ipad.at(i) ^ key.at(i));
        opad[i] = char(opad.at(i) ^ key.at(i));
    }
    // Both hashes are raw binary; the caller formats nothing, and the result is the binary HMAC.
    const QByteArray inner = CalcHash(ipad + BinaryString, Digest, outBinary, false);
    return CalcHash(opad + inner, Digest, outBinary, false);
}

// ---- certificate

void TDFeSSL::CarregarCertificado() { FSSLCryptClass->CarregarCertificado(); }
void TDFeSSL::CarregarCertificadoSeNecessario() { FSSLCryptClass->CarregarCertificadoSeNecessario(); }

void TDFeSSL::DescarregarCertificado()
{
    if (FSSLCryptClass)
        FSSLCryptClass->DescarregarCertificado();
}

void TDFeSSL::LerCertificadosStore() { FSSLCryptClass->LerCertificadosStore(); }

// A blank serial means nothing was chosen, and then nothing is loaded.
QString TDFeSSL::SelecionarCertificado()
{
    const QString serie = FSSLCryptClass->SelecionarCertificado();
    if (!serie.isEmpty())
        CarregarCertificado();
    return serie;
}

bool TDFeSSL::CarregarCertificadoPublico(const QString &DadosX509Base64)
{
    // Any earlier certificate is unloaded first, so a blank input leaves none loaded and returns
    // false.
    DescarregarCertificado();
    if (DadosX509Base64.trimmed().isEmpty())
        return false;
    return FSSLCryptClass->CarregarCertificadoPublico(DadosX509Base64);
}

// Checks that a document's CNPJ has the same 8-digit root as the certificate's. Punctuation is
// ignored, so "12.345.678/0001-95" is compared as 14 digits.
void TDFeSSL::ValidarCNPJCertificado(const QString &CNPJDocumento)
{
    auto digitos = [](const QString &text) {
        QString d;
        for (const QChar c : text)
            if (c.isDigit())
                d += c;
        return d;
    };
    // A document given by CPF or by a malformed number is not checked at all.
    const QString documento = digitos(CNPJDocumento);
    if (documento.size() != 14)
        return;
    // A certificate is checked once for a document's CNPJ: the notes that follow name the same.
    const QString certificado = digitos(CertCNPJ());
    // The key joins serial, certificate CNPJ and document CNPJ, so a change in any of them makes
    // the check run again.
    const QString conferido = CertNumeroSerie() + u'|' + certificado + u'|' + documento;
    if (conferido == FCNPJConferido)
        return;
    // A certificate without a 14-digit CNPJ, for example a personal one, passes without being
    // recorded.
    if (certificado.size() != 14)
        return;
    if (!ValidarCNPJ(documento))
        throw EFiscalDFeException(QStringLiteral("Erro CNPJ Documento: CNPJ inválido"));
    // Only the root is compared, so branch documents pass with the head office's certificate.
    if (documento.left(8) != certificado.left(8))
        throw EFiscalDFeException(QStringLiteral("O CNPJ do Documento é diferente do CNPJ do Certificado Digital"));
    // Stored only after both checks pass, so a failure is raised again on the next call with the
    // same data.
    FCNPJConferido = conferido;
}

// Null-safe, because the setters call it while strategies are being swapped.
bool TDFeSSL::CertificadoLido() const { return FSSLCryptClass && FSSLCryptClass->CertificadoLido(); }

// Loads before reading the context, as the context exists only once a certificate is read.
const TCertContext *TDFeSSL::CertContextWinApi()
{
    CarregarCertificadoSeNecessario();
    return FSSLCryptClass->CertContextWinApi();
}

// These forwarders rely on the crypt strategy's lazy load, so any of them can trigger reading the
// certificate.
QString TDFeSSL::CertNumeroSerie() { return FSSLCryptClass->CertNumeroSerie(); }
QDateTime TDFeSSL::CertDataVenc() { return FSSLCryptClass->CertDataVenc(); }
QString TDFeSSL::CertCertificadora() { return FSSLCryptClass->CertCertificadora(); }
QString TDFeSSL::CertIssuerName() { return FSSLCryptClass->CertIssuerName(); }
QString TDFeSSL::CertSubjectName() { return FSSLCryptClass->CertSubjectName(); }
QString TDFeSSL::CertRazaoSocial() { return FSSLCryptClass->CertRazaoSocial(); }
QString TDFeSSL::CertCNPJ() { return FSSLCryptClass->CertCNPJ(); }
TSSLTipoCertificado TDFeSSL::CertTipo() { return FSSLCryptClass->CertTipo(); }
// The pointers belong to the current crypt strategy and become dangling when SetSSLCryptLib or
// Clear replaces it.
TDadosCertificado *TDFeSSL::DadosCertificado() const { return FSSLCryptClass->DadosCertificado(); }
TListaCertificados *TDFeSSL::ListaCertificados() const { return FSSLCryptClass->ListaCertificados(); }
// These codes come from the direct-send strategy; a send made on a thread uses its own object, so
// they do not reflect it.
int TDFeSSL::HTTPResultCode() const { return FSSLHttpClass->HTTPResultCode(); }
int TDFeSSL::InternalErrorCode() const { return FSSLHttpClass->InternalErrorCode(); }

} // namespace corvane::nfce
