/*
 * Implements certificate loading, hashing and signature checks for three crypto classes on top of
 * OpenSSL. TDFeWinCrypt loads from DadosPFX, ArquivoPFX or a serial number found in the folder
 * store. It owns the certificate and key in FpCert and lends raw pointers through FpCertContext.
 * TDFeCapicom reuses that load, adds the FpCertificadoCapicom check and refuses a load that names
 * neither a serial number nor a file. TDFeOpenSSL accepts only PKCS#12 bytes or files and keeps
 * its own FCert and FContext. All three hash and sign through digerir and verify through
 * verificar, which read the stream from its start in blocks.
 */
#include "nfce/emission/ssl/fiscaldfecrypt.h"

#include <openssl/err.h>

#include <QDir>
#include <QFile>
#include <QIODevice>

namespace corvane::nfce {

namespace {

// Block size for reading streams; the digest and signature do not depend on it.
constexpr qint64 kBloco = 32768;

struct MdCtxDeleter { void operator()(EVP_MD_CTX *p) const { EVP_MD_CTX_free(p); } };
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

// Feeds the stream from its start in blocks; false when OpenSSL refused a step.
template<typename Update>
bool lerEmBlocos(QIODevice &stream, Update update)
{
    // A closed stream is opened read-only. Seeking to 0 makes the whole content count, even when
    // the caller left the position at the end after writing.
    if (!stream.isOpen() && !stream.open(QIODevice::ReadOnly))
        return false;
    stream.seek(0);
    QByteArray block;
    // An empty read ends the loop, both at end of data and on a read error.
    while (!(block = stream.read(kBloco)).isEmpty())
        if (!update(block))
            return false;
    return true;
}

// Digest of the stream, or its PKCS#1 v1.5 signature with the key (most significant byte
// first, as OpenSSL writes it). Empty on failure.
QByteArray digerir(QIODevice &stream, const EVP_MD *md, EVP_PKEY *key)
{
    MdCtxPtr ctx(EVP_MD_CTX_new());
    // With a key the context signs; without one it only digests.
    if (key) {
        if (EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, key) != 1)
            return QByteArray();
        if (!lerEmBlocos(stream, [&](const QByteArray &b) {
                return EVP_DigestSignUpdate(ctx.get(), b.constData(), size_t(b.size())) == 1;
            }))
            return QByteArray();
        // The first final call with a null buffer only reports the maximum size; the second writes
        // the signature and may shorten len, hence the resize.
        size_t len = 0;
        if (EVP_DigestSignFinal(ctx.get(), nullptr, &len) != 1)
            return QByteArray();
        QByteArray sig(int(len), '\0');
        if (EVP_DigestSignFinal(ctx.get(), reinterpret_cast<unsigned char *>(sig.data()), &len) != 1)
            return QByteArray();
        sig.resize(int(len));
        return sig;
    }
    if (EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1)
        return QByteArray();
    if (!lerEmBlocos(stream, [&](const QByteArray &b) {
            return EVP_DigestUpdate(ctx.get(), b.constData(), size_t(b.size())) == 1;
        }))
        return QByteArray();
    // The buffer fits the largest digest; len reports the real size, for example 20 bytes for
    // SHA-1 or 32 for SHA-256.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), out, &len) != 1)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(out), int(len));
}

bool verificar(QIODevice &stream, const EVP_MD *md, EVP_PKEY *publicKey, const QByteArray &signature)
{
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, publicKey) != 1)
        return false;
    if (!lerEmBlocos(stream, [&](const QByteArray &b) {
            return EVP_DigestVerifyUpdate(ctx.get(), b.constData(), size_t(b.size())) == 1;
        }))
        return false;
    // Only 1 counts as valid: 0 (mismatch) and negative codes (errors) both give false.
    const int rc = EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                                         size_t(signature.size()));
    // The error queue is cleared so that a failed check leaves no code for a later erroOpenSSLHex.
    ERR_clear_error();
    return rc == 1;
}

QString erroOpenSSLHex()
{
    // The latest queued code is masked to 32 bits, printed as uppercase hex and padded to 8
    // digits; for example 0x1A2B gives " , erro: $00001A2B". The queue is cleared afterwards.
    const unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    return QStringLiteral(" , erro: $")
           + QString::number(qulonglong(code & 0xFFFFFFFFu), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

QByteArray lerArquivo(const QString &path)
{
    QFile file(path);
    // An unreadable file yields empty bytes, which the loaders then report as missing data.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// A public certificate from Base64 DER (PEM armour accepted too).
ssl::X509Ptr certificadoPublico(const QString &dadosBase64)
{
    QString text = dadosBase64;
    // The armour lines are removed, then all whitespace including line breaks is stripped before
    // Base64 decoding.
    text.remove(QLatin1String("-----BEGIN CERTIFICATE-----"));
    text.remove(QLatin1String("-----END CERTIFICATE-----"));
    const QByteArray der = QByteArray::fromBase64(text.simplified().remove(QLatin1Char(' ')).toLatin1());
    return ssl::CertificadoDeDer(der);
}

} // namespace

// ---------------------------------------------------------------- TDFeWinCrypt

TDFeWinCrypt::TDFeWinCrypt(TDFeSSL *ADFeSSL)
    : TDFeSSLCryptClass(ADFeSSL)
{
    // OpenSSL is initialised before anything here uses it.
    ssl::InitOpenSSL();
    Clear();
}

TDFeWinCrypt::~TDFeWinCrypt()
{
    // A descendant's objects are gone already; release what this class holds.
    FpCert = ssl::CertificadoChave();
    // FpCertContext only borrows pointers from FpCert, so both are reset together.
    FpCertContext = TCertContext();
    FpPFXData.clear();
}

const TCertContext *TDFeWinCrypt::CertContextWinApi()
{
    // The context's cert and key point into FpCert and stop being valid once
    // DescarregarCertificado runs.
    CarregarCertificadoSeNecessario();
    return &FpCertContext;
}

QByteArray TDFeWinCrypt::CertPFXData()
{
    // Cached after the first call until the next unload. Supplied DadosPFX is returned as given;
    // otherwise the loaded certificate and key are exported with Senha, which raises when there is
    // no key.
    if (FpPFXData.isEmpty()) {
        CarregarCertificadoSeNecessario();
        FpPFXData = !FpDFeSSL->DadosPFX().isEmpty() ? FpDFeSSL->DadosPFX()
                                                    : ExportCertStoreToPFXData(FpDFeSSL->Senha());
    }
    return FpPFXData;
}

ssl::CertificateStore TDFeWinCrypt::OpenSystemStore() const
{
    const QString folder = FpDFeSSL->PastaCertificados();
    // A missing folder raises, with the configured StoreName and StoreLocation in the message.
    if (!QDir(folder).exists())
        throw EFiscalDFeException(QStringLiteral("TDFeWinCrypt. Erro ao abrir StoreName: %1 Location: %2")
                                      .arg(FpDFeSSL->StoreName()).arg(int(FpDFeSSL->StoreLocation())));
    // The store uses the folder password, not Senha.
    return ssl::CertificateStore(folder, FpDFeSSL->SenhaCertificados());
}

void TDFeWinCrypt::PFXDataToCertContextWinApi(const QByteArray &AData, const QByteArray &APass)
{
    ssl::CertificadoChave cc;
    // PKCS#12 is tried first, and only an unrecognised format is retried as PEM. A wrong PKCS#12
    // password is therefore reported as such and never tried as PEM.
    ssl::ResultadoLeitura r = ssl::LerPKCS12(AData, APass, cc);
    if (r == ssl::ResultadoLeitura::NaoReconhecido)
        r = ssl::LerPEM(AData, APass, cc);
    switch (r) {
    case ssl::ResultadoLeitura::NaoReconhecido:
        throw EFiscalDFeException(QStringLiteral("PFXDataToCertContextWinApi: DadosPFX informado não são válidos"));
    case ssl::ResultadoLeitura::SenhaErrada:
        throw EFiscalDFeException(QStringLiteral("PFXDataToCertContextWinApi: Senha informada está errada"));
    case ssl::ResultadoLeitura::SemCertificado:
        throw EFiscalDFeException(
            QStringLiteral("PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada."));
    case ssl::ResultadoLeitura::Ok:
        break;
    }
    // An Ok read without a private key also raises, since this path is used for signing.
    if (!cc.key)
        throw EFiscalDFeException(
            QStringLiteral("PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada."));
    FpCert = std::move(cc);
}

QByteArray TDFeWinCrypt::ExportCertStoreToPFXData(const QByteArray &APass)
{
    // Without a private key the dedicated exception type is raised, so callers can tell this case
    // apart.
    if (!FpCert.key)
        throw EFiscalDFeExceptionNoPrivateKey(QStringLiteral("Certificado não permite Exportar Chave Privada."));
    const QByteArray data = ssl::ExportarPKCS12(FpCert, APass);
    // An empty export raises with the latest OpenSSL error text.
    if (data.isEmpty())
        throw EFiscalDFeException(QStringLiteral("ExportCertStoreToPFXData: Falha em \"PFXExportCertStoreEx\" Erro: ")
                                  + ssl::UltimoErroOpenSSL());
    return data;
}

void TDFeWinCrypt::CarregarCertificado()
{
    // The previous certificate is dropped first, so any failure below leaves nothing loaded.
    DescarregarCertificado();
    // Sources are tried in this order: DadosPFX, then the serial number in the store when no
    // ArquivoPFX is set, then the file.
    if (!FpDFeSSL->DadosPFX().isEmpty()) {
        PFXDataToCertContextWinApi(FpDFeSSL->DadosPFX(), FpDFeSSL->Senha());
    } else if (FpDFeSSL->ArquivoPFX().isEmpty()) {
        const QString serie = FpDFeSSL->NumeroSerie();
        if (serie.isEmpty())
            throw EFiscalDFeException(QStringLiteral("DadosPFX, ArquivoPFX ou NumeroSerie não especificados !"));
        const ssl::CertificateStore store = OpenSystemStore();
        ssl::CertificadoChave cc;
        if (!store.localizar(serie, cc))
            throw EFiscalDFeException(QStringLiteral("Certificado \"%1\" não encontrado!").arg(serie));
        FpCert = std::move(cc);
    } else {
        const QString path = FpDFeSSL->ArquivoPFX();
        if (!QFile::exists(path))
            throw EFiscalDFeException(QStringLiteral("Arquivo: %1 não encontrado").arg(path));
        FpDFeSSL->SetDadosPFX(lerArquivo(path));   // blanks ArquivoPFX and NumeroSerie
        // The file goes through the same PKCS#12-then-PEM reader as supplied data.
        PFXDataToCertContextWinApi(FpDFeSSL->DadosPFX(), FpDFeSSL->Senha());
    }
    if (!FpCert.cert)
        throw EFiscalDFeException(QStringLiteral("Certificado Digital não encontrado!"));
    // The context borrows raw pointers; FpCert keeps ownership.
    FpCertContext.cert = FpCert.cert.get();
    FpCertContext.key = FpCert.key.get();
    // Keys of this platform's store live in files: always a software (A1) certificate.
    ssl::CertToDadosCertificado(*FpDadosCertificado, FpCert.cert.get(), FpCert.key ? tpcA1 : tpcDesconhecido);
    FpCertificadoLido = true;
}

void TDFeWinCrypt::DescarregarCertificado()
{
    FpCert = ssl::CertificadoChave();
    FpCertContext = TCertContext();
    FpPFXData.clear();
    // This class's own state is cleared before the base class's.
    TDFeSSLCryptClass::DescarregarCertificado();
}

QString TDFeWinCrypt::SelecionarCertificado()
{
    // The certificate is unloaded before listing and again after the choice. A cancelled or
    // out-of-range choice returns an empty serial with nothing loaded.
    DescarregarCertificado();
    LerCertificadosStore();
    // With no chooser callback the index is -1, which counts as no choice.
    const int index = FpDFeSSL->EscolherCertificado()
                          ? FpDFeSSL->EscolherCertificado()(*FpListaCertificados,
                                                            QStringLiteral("Selecione um Certificado"),
                                                            QStringLiteral("Selecione o Certificado que deseja utilizar:"))
                          : -1;
    const QString serie = (index >= 0 && index < FpListaCertificados->Count())
                              ? FpListaCertificados->Objects(index)->NumeroSerie()
                              : QString();
    DescarregarCertificado();
    if (!serie.isEmpty()) {
        // The chosen serial is stored in NumeroSerie and then loaded through the usual order of
        // CarregarCertificado.
        FpDFeSSL->SetNumeroSerie(serie);
        CarregarCertificado();
    }
    return serie;
}

void TDFeWinCrypt::LerCertificadosStore()
{
    // The list is rebuilt with one record per readable file of the store. The kind is unknown
    // because only the certificate is described.
    FpListaCertificados->Clear();
    const ssl::CertificateStore store = OpenSystemStore();
    for (const ssl::CertificadoChave &cc : store.todos()) {
        TDadosCertificado *item = FpListaCertificados->New();
        ssl::CertToDadosCertificado(*item, cc.cert.get(), tpcDesconhecido);
    }
}

bool TDFeWinCrypt::CarregarCertificadoPublico(const QString &DadosX509Base64)
{
    DescarregarCertificado();
    // The previous certificate is unloaded even when the data fails to parse, so false leaves
    // nothing loaded.
    ssl::X509Ptr cert = certificadoPublico(DadosX509Base64);
    if (!cert)
        return false;
    ssl::CertToDadosCertificado(*FpDadosCertificado, cert.get(), tpcDesconhecido);
    // Only the certificate is held, with no key, so it serves for verification but signing raises.
    FpCert.cert = std::move(cert);
    FpCertContext.cert = FpCert.cert.get();
    // Success also requires that a subject name could be read into the record.
    return !FpDadosCertificado->SubjectName().isEmpty();
}

const EVP_MD *TDFeWinCrypt::DigestSuportado(TSSLDgst Digest) const
{
    // RIPEMD-160 is refused by this class before any lookup; other digests OpenSSL cannot provide
    // raise below.
    if (Digest == dgstRMD160)
        throw EFiscalDFeException(QStringLiteral("Digest %1 não suportado em %2").arg(SSLDgstToStr(Digest), ClassName()));
    const EVP_MD *md = ssl::DigestDe(Digest);
    if (!md)
        throw EFiscalDFeException(QStringLiteral("O Provedor de Criptografia não suporta o algoritmo: ")
                                  + SSLDgstToStr(Digest));
    return md;
}

QByteArray TDFeWinCrypt::CalcHash(QIODevice &AStream, TSSLDgst Digest, bool Assina)
{
    const EVP_MD *md = DigestSuportado(Digest);
    EVP_PKEY *key = nullptr;
    if (Assina) {
        // Signing loads the certificate on demand and needs both the certificate and its private
        // key.
        CarregarCertificadoSeNecessario();
        if (!FpCertContext.cert)
            throw EFiscalDFeException(QStringLiteral("Certificado não pode ser carregado po MS CryptoAPI"));
        // A certificate of the store without its key file: the system's code for a certificate
        // with no private key (80090016 names a key container that cannot be opened).
        if (!FpCert.key)
            throw EFiscalDFeException(QStringLiteral("Falha em obter Provedor de Criptografia do Certificado. Erro: ")
                                      + QStringLiteral("8009200B"));
        key = FpCert.key.get();
    }
    // A null key yields a plain digest; a set key yields the signature.
    const QByteArray result = digerir(AStream, md, key);
    // The message names the operation that failed, followed by the OpenSSL code.
    if (result.isEmpty())
        throw EFiscalDFeException((Assina ? QStringLiteral("CryptSignHash") : QStringLiteral("CryptHashData"))
                                  + erroOpenSSLHex());
    return result;
}

bool TDFeWinCrypt::ValidarHash(QIODevice &AStream, TSSLDgst Digest, const QByteArray &Hash, bool Assinado)
{
    const EVP_MD *md = DigestSuportado(Digest);
    if (Assinado) {
        // The certificate is loaded on demand only when none is held, so one loaded by
        // CarregarCertificadoPublico is enough to verify.
        if (!FpCert.cert)
            CarregarCertificado();
        EVP_PKEY *pub = X509_get0_pubkey(FpCert.cert.get());
        if (!pub)
            throw EFiscalDFeException(QStringLiteral("CryptImportPublicKeyInfo") + erroOpenSSLHex());
        return verificar(AStream, md, pub, Hash);
    }
    // The plain digest is compared byte for byte, so Hash must hold raw bytes, not hex or Base64.
    const QByteArray digest = digerir(AStream, md, nullptr);
    if (digest.isEmpty())
        throw EFiscalDFeException(QStringLiteral("CryptHashData") + erroOpenSSLHex());
    return digest == Hash;
}

// ---------------------------------------------------------------- TDFeCapicom

TDFeCapicom::TDFeCapicom(TDFeSSL *ADFeSSL)
    : TDFeWinCrypt(ADFeSSL)
{
}

TDFeCapicom::~TDFeCapicom()
{
    // The flag is reset before the base destructor releases the certificate.
    FpCertificadoCapicom = false;
}

void TDFeCapicom::CarregarCertificado()
{
    // The file is read into DadosPFX by the first step; remember it so that a certificate
    // named by file loads here as well.
    const QString arquivo = FpDFeSSL->ArquivoPFX();
    TDFeWinCrypt::CarregarCertificado();
    // Reset after the base load so that the certificate counts as read only once the check below
    // passes; a throw leaves it false.
    FpCertificadoLido = false;
    if (!FpDFeSSL->NumeroSerie().isEmpty()) {
        // The certificate was found by this serial number in the store: it is the one
        // CAPICOM would find there, compared exactly.
        FpCertificadoCapicom = FpCert.cert
                               && ssl::NormalizarSerial(ssl::SerialHex(FpCert.cert.get()))
                                      == ssl::NormalizarSerial(FpDFeSSL->NumeroSerie());
    } else if (arquivo.isEmpty()) {
        throw EFiscalDFeException(QStringLiteral("TDFeCapicom não suporta carga de Certificado por DadosPFX.\r\n"
                                                 "Utilize \"NumeroSerie\" ou \"ArquivoPFX\""));
    } else {
        // For a file, the base load already read it into DadosPFX, so any certificate obtained is
        // accepted.
        FpCertificadoCapicom = FpCert.cert != nullptr;
    }
    // A failed serial comparison raises even though the base class loaded a certificate.
    if (!FpCertificadoCapicom)
        throw EFiscalDFeException(QStringLiteral("Certificado Digital não encontrado!"));
    // The record is read again the same way, so CAPICOM's view cannot differ from CryptoAPI's.
    ssl::CertToDadosCertificado(*FpDadosCertificado, FpCert.cert.get(), FpCert.key ? tpcA1 : tpcDesconhecido);
    FpCertificadoLido = true;
}

void TDFeCapicom::DescarregarCertificado()
{
    FpCertificadoCapicom = false;
    TDFeWinCrypt::DescarregarCertificado();
}

QString TDFeCapicom::SelecionarCertificado()
{
    // Unlike TDFeWinCrypt, nothing is unloaded first; a cancelled or out-of-range choice returns
    // empty and keeps whatever was loaded.
    LerCertificadosStore();
    const int index = FpDFeSSL->EscolherCertificado()
                          ? FpDFeSSL->EscolherCertificado()(*FpListaCertificados,
                                                            QStringLiteral("Certificado(s) Digital(is) disponível(is)"),
                                                            QStringLiteral("Selecione o Certificado Digital para uso no aplicativo"))
                          : -1;
    if (index < 0 || index >= FpListaCertificados->Count())
        return QString();
    // The chosen serial is stored and then loaded through CarregarCertificado.
    FpDFeSSL->SetNumeroSerie(FpListaCertificados->Objects(index)->NumeroSerie());
    CarregarCertificado();
    // The serial returned is the one read back from the loaded certificate's record.
    return FpDadosCertificado->NumeroSerie();
}

// ---------------------------------------------------------------- TDFeOpenSSL

TDFeOpenSSL::TDFeOpenSSL(TDFeSSL *ADFeSSL)
    : TDFeSSLCryptClass(ADFeSSL)
{
    ssl::InitOpenSSL();
    Clear();
}

TDFeOpenSSL::~TDFeOpenSSL()
{
    FCert = ssl::CertificadoChave();
}

const TCertContext *TDFeOpenSSL::CertContextWinApi()
{
    CarregarCertificadoSeNecessario();
    return &FContext;
}

void TDFeOpenSSL::CarregarCertificado()
{
    // Any earlier certificate is dropped first, so a failure below leaves nothing loaded.
    DescarregarCertificado();
    // With neither a file nor data, the message depends on whether a serial was given, because
    // this class cannot use the store.
    if (FpDFeSSL->ArquivoPFX().isEmpty() && FpDFeSSL->DadosPFX().isEmpty()) {
        if (FpDFeSSL->NumeroSerie().isEmpty())
            throw EFiscalDFeException(
                QStringLiteral("Certificado não informado.\r\nUtilize \"ArquivoPFX\" ou \"DadosPFX\""));
        throw EFiscalDFeException(QStringLiteral("TDFeOpenSSL não suporta carga de Certificado pelo número de "
                                                 "série.\r\nUtilize \"ArquivoPFX\" ou \"DadosPFX\""));
    }
    // A named file that does not exist falls back to DadosPFX when that is set.
    const bool arquivo = !FpDFeSSL->ArquivoPFX().isEmpty() && QFile::exists(FpDFeSSL->ArquivoPFX());
    if (!arquivo && FpDFeSSL->DadosPFX().isEmpty())
        throw EFiscalDFeException(QStringLiteral("Arquivo: %1 não encontrado, e DadosPFX não informado")
                                      .arg(FpDFeSSL->ArquivoPFX()));
    // The file's contents replace DadosPFX.
    if (arquivo)
        FpDFeSSL->SetDadosPFX(lerArquivo(FpDFeSSL->ArquivoPFX()));
    if (FpDFeSSL->DadosPFX().isEmpty())
        throw EFiscalDFeException(QStringLiteral("Erro ao Carregar Certificado"));
    // Only PKCS#12 is parsed here, always with Senha.
    if (!LerPFXInfo(FpDFeSSL->DadosPFX()))
        throw EFiscalDFeException(
            QStringLiteral("Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada"));
    FpCertificadoLido = true;
}

bool TDFeOpenSSL::LerPFXInfo(const QByteArray &PFXData)
{
    // The previous state is cleared first, so a failed read leaves nothing loaded.
    FCert = ssl::CertificadoChave();
    FContext = TCertContext();
    ssl::CertificadoChave cc;
    // A PKCS#12 without a certificate fails; one without a key loads with the unknown kind.
    if (ssl::LerPKCS12(PFXData, FpDFeSSL->Senha(), cc) != ssl::ResultadoLeitura::Ok || !cc.cert)
        return false;
    FCert = std::move(cc);
    FContext.cert = FCert.cert.get();
    FContext.key = FCert.key.get();
    ssl::CertToDadosCertificado(*FpDadosCertificado, FCert.cert.get(), FCert.key ? tpcA1 : tpcDesconhecido);
    return true;
}

void TDFeOpenSSL::DescarregarCertificado()
{
    FCert = ssl::CertificadoChave();
    FContext = TCertContext();
    TDFeSSLCryptClass::DescarregarCertificado();
}

bool TDFeOpenSSL::CarregarCertificadoPublico(const QString &DadosX509Base64)
{
    DescarregarCertificado();
    ssl::X509Ptr cert = certificadoPublico(DadosX509Base64);
    if (!cert)
        return false;
    ssl::CertToDadosCertificado(*FpDadosCertificado, cert.get(), tpcDesconhecido);
    FCert.cert = std::move(cert);
    FContext.cert = FCert.cert.get();
    return true;
}

const EVP_MD *TDFeOpenSSL::DigestOuErro(TSSLDgst Digest) const
{
    // Names for the error message, indexed by the digest's enum value.
    static const char *const nomes[] = {"md2", "md4", "md5", "rmd160", "sha", "sha1", "sha256", "sha512"};
    const EVP_MD *md = ssl::DigestDe(Digest);
    if (!md)
        throw EFiscalDFeException(QStringLiteral("Erro ao carregar Digest: ") + QLatin1String(nomes[Digest]));
    return md;
}

QByteArray TDFeOpenSSL::CalcHash(QIODevice &AStream, TSSLDgst Digest, bool Assina)
{
    const EVP_MD *md = DigestOuErro(Digest);
    // Signing loads the certificate when no key is held yet.
    if (Assina && !FCert.key)
        CarregarCertificado();
    const QByteArray result = digerir(AStream, md, Assina ? FCert.key.get() : nullptr);
    if (result.isEmpty())
        throw EFiscalDFeException(QStringLiteral("Erro ao calcular Hash: ") + ssl::UltimoErroOpenSSL());
    return result;
}

bool TDFeOpenSSL::ValidarHash(QIODevice &AStream, TSSLDgst Digest, const QByteArray &Hash, bool Assinado)
{
    const EVP_MD *md = DigestOuErro(Digest);
    if (Assinado) {
        if (!FCert.cert)
            CarregarCertificado();
        // The certificate is loaded when none is held, then its public key checks the signature.
        return verificar(AStream, md, X509_get0_pubkey(FCert.cert.get()), Hash);
    }
    // The plain digest is compared byte for byte with Hash.
    return digerir(AStream, md, nullptr) == Hash;
}

} // namespace corvane::nfce
