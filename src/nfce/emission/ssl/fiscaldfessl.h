// TDFeSSL: the single gate of the emission layer to the shop's certificate, the XML
// signature, schema validation and HTTPS. It owns three strategy objects, one per concern,
// chosen by SSLCryptLib, SSLXmlSignLib and SSLHttpLib; swapping a strategy never changes
// what callers see.
//
// On this platform every strategy works over OpenSSL 3, libxml2/xmlsec1 and libcurl, and
// the "system store" is the certificate folder of certstore.h. The strategies keep the
// names of the set-up they stand for, so a configuration written for the shop's
// original set-up (libCapicomLocalSoap: cryCapicom + xsMsXmlCapicom + httpIndy) runs as is.
//
// Every failure is an EFiscalDFeException with the operator's message.
// Texts are Unicode (QString); byte strings (PKCS#12 data, hashes) are QByteArray.
#pragma once

#include "nfce/emission/ssl/dfeexception.h"
#include "nfce/model/chave.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QIODevice;

namespace corvane::nfce {

enum TSSLCryptLib { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
enum TSSLHttpLib { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum TSSLXmlSignLib { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
// TSSLDgst (digest of hashes and signatures) is the document model's (nfce/model/chave.h).
enum TSSLHashOutput { outHexa, outBase64, outBinary };
enum TSSLStoreLocation { slMemory, slLocalMachine, slCurrentUser, slActiveDirectory, slSmartCard };
enum TSSLTipoCertificado { tpcDesconhecido, tpcA1, tpcA3 };
enum TSSLType { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_SSHv2 };
// Presets of the three strategies (the emission configuration's SSLLib).
enum TSSLLib { libNone, libOpenSSL, libCapicom, libCapicomLocalSoap, libWinCrypt, libCustom };

QString SSLDgstToStr(TSSLDgst digest);        // "dgstSHA1", ...
QString SSLTypeToStr(TSSLType type);          // "LT_TLSv1_2", ...

// The three strategies a preset stands for; libCustom leaves them as they are.
void SSLLibToStrategies(TSSLLib lib, TSSLCryptLib &crypt, TSSLHttpLib &http, TSSLXmlSignLib &xmlSign);

// The loaded certificate as the HTTPS transport and the signers use it: the certificate
// and its private key (none for a public certificate). Owned by the crypto strategy;
// valid until the next unload.
struct TCertContext
{
    void *cert = nullptr;   // X509*
    void *key = nullptr;    // EVP_PKEY*
};

// What was read from one certificate. Setting SubjectName derives RazaoSocial and CNPJ;
// setting IssuerName derives Certificadora.
class TDadosCertificado
{
public:
    void Clear();

    QString ThumbPrint() const { return m_thumbPrint; }           // SHA-1, upper-case hex
    void SetThumbPrint(const QString &value) { m_thumbPrint = value; }
    QString Certificadora() const { return m_certificadora; }
    void SetCertificadora(const QString &value) { m_certificadora = value; }
    QString CNPJ() const { return m_cnpj; }
    void SetCNPJ(const QString &value) { m_cnpj = value; }
    QDateTime DataVenc() const { return m_dataVenc; }             // local time; invalid = zero
    void SetDataVenc(const QDateTime &value) { m_dataVenc = value; }
    QString IssuerName() const { return m_issuerName; }
    void SetIssuerName(const QString &value);
    QString NumeroSerie() const { return m_numeroSerie; }         // upper-case hex, 2 per byte
    void SetNumeroSerie(const QString &value) { m_numeroSerie = value; }
    QString RazaoSocial() const { return m_razaoSocial; }
    void SetRazaoSocial(const QString &value) { m_razaoSocial = value; }
    QString SubjectName() const { return m_subjectName; }
    void SetSubjectName(const QString &value);
    TSSLTipoCertificado Tipo() const { return m_tipo; }
    void SetTipo(TSSLTipoCertificado value) { m_tipo = value; }
    QString DERBase64() const { return m_derBase64; }
    void SetDERBase64(const QString &value) { m_derBase64 = value; }

private:
    QString m_thumbPrint;
    QString m_certificadora;
    QString m_cnpj;
    QDateTime m_dataVenc;
    QString m_issuerName;
    QString m_numeroSerie;
    QString m_razaoSocial;
    QString m_subjectName;
    TSSLTipoCertificado m_tipo = tpcDesconhecido;
    QString m_derBase64;
};

class TListaCertificados
{
public:
    int Count() const { return int(m_items.size()); }
    TDadosCertificado *Objects(int index) const { return m_items.at(size_t(index)).get(); }
    void SetObjects(int index, std::unique_ptr<TDadosCertificado> item);
    TDadosCertificado *New();
    int Add(std::unique_ptr<TDadosCertificado> item);
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TDadosCertificado>> m_items;
};

class TDFeSSL;

// Certificate and crypto strategy. The base refuses every operation it cannot do.
class TDFeSSLCryptClass
{
public:
    explicit TDFeSSLCryptClass(TDFeSSL *ADFeSSL);
    virtual ~TDFeSSLCryptClass();

    virtual QString ClassName() const { return QStringLiteral("TDFeSSLCryptClass"); }

    virtual const TCertContext *CertContextWinApi();
    virtual QByteArray CertPFXData();
    virtual void Clear();
    // Digest of the whole stream, or its PKCS#1 v1.5 signature with the private key when
    // Assina (most significant byte first).
    virtual QByteArray CalcHash(QIODevice &AStream, TSSLDgst Digest, bool Assina);
    // Signed: Hash verifies as the signature of the stream. Not signed: the stream's digest
    // equals Hash exactly.
    virtual bool ValidarHash(QIODevice &AStream, TSSLDgst Digest, const QByteArray &Hash, bool Assinado);
    virtual void CarregarCertificado();
    virtual void DescarregarCertificado();
    virtual QString SelecionarCertificado();
    virtual void LerCertificadosStore();
    virtual bool CarregarCertificadoPublico(const QString &DadosX509Base64);

    void CarregarCertificadoSeNecessario();

    bool CertificadoLido() const { return FpCertificadoLido; }
    // The getters load the certificate first when nothing has been read yet.
    QString CertNumeroSerie();
    QDateTime CertDataVenc();
    QString CertSubjectName();
    QString CertRazaoSocial();
    QString CertCNPJ();
    TSSLTipoCertificado CertTipo();
    QString CertIssuerName();
    QString CertCertificadora();
    TDadosCertificado *DadosCertificado() const { return FpDadosCertificado.get(); }
    TListaCertificados *ListaCertificados() const { return FpListaCertificados.get(); }
    TDFeSSL *DFeSSL() const { return FpDFeSSL; }

protected:
    [[noreturn]] void NaoSuportado(const QString &operation) const;
    void CarregarSeNaoLido();

    std::unique_ptr<TDadosCertificado> FpDadosCertificado;
    std::unique_ptr<TListaCertificados> FpListaCertificados;
    TDFeSSL *FpDFeSSL = nullptr;
    bool FpCertificadoLido = false;
};

// HTTPS transport strategy. Enviar answers the body of the answer, one character per
// byte received (Latin-1), so a caller that narrows it back gets the bytes as sent.
class TDFeSSLHttpClass
{
public:
    explicit TDFeSSLHttpClass(TDFeSSL *ADFeSSL);
    virtual ~TDFeSSLHttpClass() = default;

    virtual QString ClassName() const { return QStringLiteral("TDFeSSLHttpClass"); }

    virtual int HTTPResultCode() const { return 0; }
    virtual int InternalErrorCode() const { return 0; }
    virtual void ConfigurarHTTP(const QString &AURL, const QString &ASoapAction, const QString &AMimeType);
    virtual QString Enviar(const QString &ConteudoXML, const QString &AURL, const QString &ASoapAction,
                           const QString &AMimeType);
    // Ends a send in progress; safe to call from another thread while Enviar runs.
    virtual void Abortar() {}

protected:
    TDFeSSL *FpDFeSSL = nullptr;
};

// XML-signature strategy: signing, schema validation and signature check.
class TDFeSSLXmlSignClass
{
public:
    explicit TDFeSSLXmlSignClass(TDFeSSL *ADFeSSL);
    virtual ~TDFeSSLXmlSignClass() = default;

    virtual QString ClassName() const { return QStringLiteral("TDFeSSLXmlSignClass"); }

    virtual QString Assinar(const QString &ConteudoXML, const QString &docElement, const QString &infElement,
                            const QString &SignatureNode, const QString &SelectionNamespaces,
                            const QString &IdSignature, const QString &IdAttr);
    virtual bool Validar(const QString &ConteudoXML, const QString &ArqSchema, QString &MsgErro);
    virtual bool VerificarAssinatura(const QString &ConteudoXML, QString &MsgErro, const QString &infElement,
                                     const QString &SignatureNode, const QString &SelectionNamespaces,
                                     const QString &IdSignature, const QString &IdAttr);

    // The signature element alone ("<Signature ...>" to "</Signature>", as Assinar puts it in the
    // text), for a caller that writes the signed text itself from the very bytes it gave: the
    // document is not written out again. Blank when the strategy gives only the whole text (the
    // caller then uses Assinar). The signed document is kept as by Assinar.
    virtual QString AssinaturaDe(const QString &ConteudoXML, const QString &docElement, const QString &infElement,
                                 const QString &SignatureNode, const QString &SelectionNamespaces,
                                 const QString &IdSignature, const QString &IdAttr);

    // The document of the last signing, kept in memory as the signed text reads, so that the
    // validation that follows needs no parse. GeracaoAssinado names it (0: none kept; it changes
    // with every signing that keeps one); a strategy that keeps none answers 0 and false.
    virtual quint64 GeracaoAssinado() const { return 0; }
    // Puts whole elements (a fragment in the document element's namespace) right after the
    // element named depoisDe, as the caller puts them in the signed text.
    virtual bool AcrescentarAoAssinado(quint64 geracao, const QString &fragmento, const QString &depoisDe);
    // Validates the kept document against the schema and lets it go; nullopt when that document
    // is not kept (any more).
    virtual std::optional<bool> ValidarAssinado(quint64 geracao, const QString &ArqSchema, QString &MsgErro);

protected:
    // The text with the empty signature template put right before the last closing tag of
    // docElement (the signature becomes docElement's last child).
    QString AdicionarSignatureElement(const QString &ConteudoXML, bool AddX509Data, const QString &docElement,
                                      const QString &IdSignature, const QString &IdAttr);
    // Normalises a signed text: no declaration unless it names UTF-8, no line breaks,
    // exactly one X509Certificate (the given certificate, or the last one written), no
    // blanks inside the signature value and the key information.
    QString AjustarXMLAssinado(const QString &ConteudoXML, const QString &X509Certificado);
    // The digest named by the SignatureMethod of a signed text.
    TSSLDgst GetSignDigestAlgorithm(const QString &SignatureText);

    TDFeSSL *FpDFeSSL = nullptr;
};

// Plain settings that the emission configuration fills and hands to TDFeSSL::Configurar.
// Field names follow the configuration's; the last group belongs to this platform's
// stand-ins for the operating system's certificate store and trust store.
struct DFeSSLSettings
{
    TSSLLib SSLLib = libCustom;   // a preset other than libCustom overrides the three below
    TSSLCryptLib SSLCryptLib = cryNone;
    TSSLHttpLib SSLHttpLib = httpNone;
    TSSLXmlSignLib SSLXmlSignLib = xsNone;
    QString ArquivoPFX;
    QByteArray DadosPFX;
    QString NumeroSerie;
    QByteArray Senha;
    QString NameSpaceURI;
    QString ProxyHost;
    QString ProxyPort;
    QString ProxyUser;
    QString ProxyPass;
    int TimeOut = 5000;           // ms
    bool TimeOutPorThread = false;
    TSSLType SSLType = LT_all;
    TSSLDgst SSLDgst = dgstSHA1;
    // Certificate folder standing in for the system store; blank = the folder cfg.ini names
    // ([Certificado] Pasta) or <program folder>/Certificados.
    QString PastaCertificados;
    // Password of the PKCS#12/PEM files of that folder; blank = cfg.ini [Certificado] Senha.
    QByteArray SenhaCertificados;
    // CA bundle (PEM) that the tax authority's server certificate is verified against;
    // blank = cfg.ini [Certificado] CABundle, or the system's trust store when that is blank too.
    QString CABundle;
};

// Shows the certificates of the store and answers the index chosen, or -1 (the window
// belongs to the application; without one, nothing is chosen).
using TEscolherCertificado = std::function<int(const TListaCertificados &lista, const QString &titulo,
                                               const QString &texto)>;

using TDFeSSLAntesDeAssinar = std::function<void(QString &ConteudoXML, const QString &docElement,
                                                 const QString &infElement, const QString &SignatureNode,
                                                 const QString &SelectionNamespaces,
                                                 const QString &IdSignature)>;

// What names and files a distributed document, read by libxml2 from its own element and never
// from its text: a note's infNFe (its key is its Id without "NFe"; its issuer is emit), an event's
// infEvento (its key chNFe, tpEvento, nSeqEvento; its author's CNPJ or CPF), or a summary's root
// (resNFe, resEvento). Comments, processing instructions and elements elsewhere in the document
// are never read for it.
struct TCamposDFe
{
    QString chave;      // the note's access key
    QString CNPJCPF;    // the note's issuer, the event's author
    QString xNome;      // notes only
    QString IE;         // notes only
    QString dataHora;   // dhEmi or dhEvento, as written
    QString tpEvento;   // events only
    QString nSeqEvento; // events only, as written
};

// The fields of the document's element `elemento` ("infNFe", "infEvento", "resNFe" or
// "resEvento"): infNFe the one child of the root NFe or of the root's one NFe (nfeProc),
// infEvento likewise under evento (procEventoNFe), a summary the root itself. False when the
// document does not parse or has no such one element.
bool LerCamposDFe(const QString &ConteudoXML, const QString &elemento, TCamposDFe &Campos);

class TDFeSSL
{
public:
    TDFeSSL();
    ~TDFeSSL();
    TDFeSSL(const TDFeSSL &) = delete;
    TDFeSSL &operator=(const TDFeSSL &) = delete;

    void Clear();
    // Applies the emission configuration's values in the order the component copies them.
    void Configurar(const DFeSSLSettings &settings);

    QString Assinar(const QString &ConteudoXML, const QString &docElement, const QString &infElement,
                    const QString &SignatureNode = {}, const QString &SelectionNamespaces = {},
                    const QString &IdSignature = {}, const QString &IdAttr = {});
    QString Enviar(const QString &ConteudoXML, const QString &AURL, const QString &ASoapAction,
                   const QString &AMimeType = {});
    bool Validar(const QString &ConteudoXML, const QString &ArqSchema, QString &MsgErro);
    // The signature element of the content (see TDFeSSLXmlSignClass); blank when the strategy
    // gives only whole texts or a hook before signing is set: the caller then uses Assinar.
    QString AssinaturaDe(const QString &ConteudoXML, const QString &docElement, const QString &infElement,
                         const QString &SignatureNode = {}, const QString &SelectionNamespaces = {},
                         const QString &IdSignature = {}, const QString &IdAttr = {});
    // The signed document the XML-signature strategy keeps after Assinar (see TDFeSSLXmlSignClass).
    quint64 GeracaoAssinado() const;
    bool AcrescentarAoAssinado(quint64 geracao, const QString &fragmento, const QString &depoisDe);
    // As Validar, for the kept document; nullopt when it is not kept.
    std::optional<bool> ValidarAssinado(quint64 geracao, const QString &ArqSchema, QString &MsgErro);
    bool VerificarAssinatura(const QString &ConteudoXML, QString &MsgErro, const QString &infElement = {},
                             const QString &SignatureNode = {}, const QString &SelectionNamespaces = {},
                             const QString &IdSignature = {}, const QString &IdAttr = {});
    // A document of another issuer (a note, infNFe, or an event, infEvento, alone or inside its
    // processed form) is trusted when: its own enveloped signature (the one Signature child of NFe
    // or evento, whatever its prefix) has one reference, "#" + the Id of that element, which no
    // other element shares, with the enveloped and Canonical XML 1.0 transforms only; xmlsec
    // verifies it with the key of the certificate of its X509Data, taken only when it chains to
    // the authorities of CABundle() (the system's trust store when blank) and is valid at the
    // signer's own time (dhEmi, dhEvento; now when that is ahead of now); that certificate's
    // holder is the issuer (emit) or the event's author: the same CNPJ root, or the same CPF; and
    // the access key names that issuer (a note's own key; an issuer's event, 1101xx, the key of the
    // note whose issuer is its author). Else false with the reason in MsgErro. The authorities are
    // read once per process (again when the bundle's file changes). A note's Id is "NFe" and its
    // 44-digit key, an event's Id is "ID", its tpEvento, its chNFe and its nSeqEvento in two digits
    // (else false). When true and `Campos` is given, it gets the fields of the very element the
    // signature covers (see TCamposDFe).
    bool VerificarAssinaturaEmitente(const QString &ConteudoXML, const QString &infElement, QString &MsgErro,
                                     TCamposDFe *Campos = nullptr) const;

    QByteArray CalcHash(QIODevice *AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa,
                        bool Assina = false);
    QByteArray CalcHashArquivo(const QString &NomeArquivo, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa,
                               bool Assina = false);
    QByteArray CalcHash(const QByteArray &BinaryString, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa,
                        bool Assina = false);
    QByteArray CalcHash(const QStringList &AStringList, TSSLDgst Digest, TSSLHashOutput ModoSaida = outHexa,
                        bool Assina = false);
    bool ValidarHash(QIODevice *AStream, TSSLDgst Digest, const QByteArray &Hash, bool Assinado = false);
    bool ValidarHash(const QByteArray &SourceString, TSSLDgst Digest, const QByteArray &Hash,
                     bool Assinado = false);
    bool ValidarHash(const QStringList &AStringList, TSSLDgst Digest, const QByteArray &Hash,
                     bool Assinado = false);
    QByteArray CalcHMAC(const QByteArray &BinaryString, const QByteArray &AKey, TSSLDgst Digest);

    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    void DescarregarCertificado();
    void LerCertificadosStore();
    QString SelecionarCertificado();
    virtual bool CarregarCertificadoPublico(const QString &DadosX509Base64);
    void ValidarCNPJCertificado(const QString &CNPJDocumento);

    // Certificate data (the first read loads the certificate).
    bool CertificadoLido() const;
    const TCertContext *CertContextWinApi();
    QString CertNumeroSerie();
    QDateTime CertDataVenc();
    QDateTime GetCertDataVenc() { return CertDataVenc(); }
    QString CertCertificadora();
    QString CertIssuerName();
    QString CertSubjectName();
    QString CertRazaoSocial();
    QString CertCNPJ();
    TSSLTipoCertificado CertTipo();
    TDadosCertificado *DadosCertificado() const;
    TListaCertificados *ListaCertificados() const;
    int HTTPResultCode() const;
    int InternalErrorCode() const;
    TDFeSSLCryptClass *SSLCryptClass() const { return FSSLCryptClass.get(); }
    TDFeSSLHttpClass *SSLHttpClass() const { return FSSLHttpClass.get(); }
    TDFeSSLXmlSignClass *SSLXmlSignClass() const { return FSSLXmlSignClass.get(); }

    // Properties.
    TDFeSSLAntesDeAssinar AntesDeAssinar() const { return FAntesDeAssinar; }
    void SetAntesDeAssinar(TDFeSSLAntesDeAssinar value) { FAntesDeAssinar = std::move(value); }
    QString ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const QString &value);
    QByteArray DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const QByteArray &value);
    QString NameSpaceURI() const { return FNameSpaceURI; }
    void SetNameSpaceURI(const QString &value) { FNameSpaceURI = value; }
    QString NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const QString &value);
    QByteArray Senha() const;
    void SetSenha(const QByteArray &value);
    QString ProxyHost() const { return FProxyHost; }
    void SetProxyHost(const QString &value) { FProxyHost = value; }
    QString ProxyPort() const { return FProxyPort; }
    void SetProxyPort(const QString &value) { FProxyPort = value; }
    QString ProxyUser() const { return FProxyUser; }
    void SetProxyUser(const QString &value) { FProxyUser = value; }
    QString ProxyPass() const { return FProxyPass; }
    void SetProxyPass(const QString &value) { FProxyPass = value; }
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib value);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib value);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib value);
    TSSLType SSLType() const { return FSSLType; }
    void SetSSLType(TSSLType value) { FSSLType = value; }
    TSSLStoreLocation StoreLocation() const { return FStoreLocation; }
    void SetStoreLocation(TSSLStoreLocation value) { FStoreLocation = value; }
    QString StoreName() const { return FStoreName; }
    void SetStoreName(const QString &value) { FStoreName = value; }
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int value) { FTimeOut = value; }
    bool TimeOutPorThread() const { return FTimeOutPorThread; }
    void SetTimeOutPorThread(bool value) { FTimeOutPorThread = value; }
    bool UseCertificateHTTP() const { return FUseCertificateHTTP; }
    void SetUseCertificateHTTP(bool value) { FUseCertificateHTTP = value; }
    TSSLDgst SSLDgst() const { return FSSLDgst; }
    void SetSSLDgst(TSSLDgst value) { FSSLDgst = value; }

    TEscolherCertificado EscolherCertificado() const { return FEscolherCertificado; }
    void SetEscolherCertificado(TEscolherCertificado value) { FEscolherCertificado = std::move(value); }

    // Stand-ins of this platform (see DFeSSLSettings); blank values fall back to cfg.ini.
    QString PastaCertificados() const;
    void SetPastaCertificados(const QString &value);
    QByteArray SenhaCertificados() const;
    void SetSenhaCertificados(const QByteArray &value);
    QString CABundle() const;
    void SetCABundle(const QString &value) { FCABundle = value; }

private:
    friend class TDFeSendThread;
    std::unique_ptr<TDFeSSLHttpClass> CriarHttpClass(TSSLHttpLib lib);
    QByteArray Formatar(const QByteArray &raw, TSSLHashOutput ModoSaida) const;

    TDFeSSLAntesDeAssinar FAntesDeAssinar;
    TEscolherCertificado FEscolherCertificado;
    QString FArquivoPFX;
    QByteArray FDadosPFX;
    QString FNameSpaceURI;
    QString FNumeroSerie;
    QString FProxyHost, FProxyPass, FProxyPort, FProxyUser;
    QByteArray FSenha;    // scrambled with FK
    QByteArray FK;
    std::unique_ptr<TDFeSSLCryptClass> FSSLCryptClass;
    TSSLCryptLib FSSLCryptLib = cryNone;
    std::unique_ptr<TDFeSSLHttpClass> FSSLHttpClass;
    TSSLHttpLib FSSLHttpLib = httpNone;
    std::unique_ptr<TDFeSSLXmlSignClass> FSSLXmlSignClass;
    TSSLXmlSignLib FSSLXmlSignLib = xsNone;
    // The last choice was refused (xsXmlSec): the strategy held is the refusing base one.
    bool FXmlSignRecusado = false;
    TSSLType FSSLType = LT_all;
    TSSLStoreLocation FStoreLocation = slCurrentUser;
    QString FStoreName = QStringLiteral("My");
    int FTimeOut = 5000;
    bool FTimeOutPorThread = false;
    bool FUseCertificateHTTP = true;
    TSSLDgst FSSLDgst = dgstSHA1;
    QString FPastaCertificados;
    QByteArray FSenhaCertificados;
    QString FCABundle;
    QString FCNPJConferido; // certificate serial | certificate CNPJ | document CNPJ last found to agree
    std::shared_ptr<std::mutex> FHttpSendCriticalSection;
    // Sends abandoned at their deadline, still ending on their threads; the facade waits for
    // them when destroyed, since they read its settings.
    std::vector<std::function<bool()>> FEnviosPendentes;
};

} // namespace corvane::nfce
