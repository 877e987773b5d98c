/*
 * Wraps OpenSSL 3 for the certificate strategies: reading PKCS#12 and PEM into a certificate and
 * key pair, exporting it again, turning a certificate into the text fields of TDadosCertificado,
 * judging its chain against a trusted bundle, and fetching digests. Every entry point that needs
 * algorithms calls InitOpenSSL first, so the providers are loaded before any parsing or fetching.
 * Most functions clear OpenSSL's error queue before returning, so that UltimoErroOpenSSL reports
 * only the failure of the step that called it. Two pieces of process-wide state are shared and
 * guarded by their own mutexes: the cache of trusted stores and the cache of fetched digests.
 */
#include "nfce/emission/ssl/opensslsupport.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <map>
#include <mutex>

namespace corvane::nfce::ssl {

namespace {

struct BioDeleter { void operator()(BIO *p) const { BIO_free(p); } };
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

BioPtr bioDe(const QByteArray &data)
{
    // The memory BIO reads straight from the array's buffer without copying it, so the array must
    // outlive the returned BIO.
    return BioPtr(BIO_new_mem_buf(data.constData(), int(data.size())));
}

QByteArray bioParaBytes(BIO *bio)
{
    char *ptr = nullptr;
    // The BIO keeps ownership of its buffer; the bytes are copied into the QByteArray so they
    // survive the BIO being freed.
    const long size = BIO_get_mem_data(bio, &ptr);
    return QByteArray(ptr, int(size));
}

// PEM password callback; userdata is the QByteArray that LerPEM passes in. A password longer than
// OpenSSL's buffer is cut to the buffer's size, and the count of bytes written is returned.
int senhaCallback(char *buf, int size, int, void *userdata)
{
    const auto *password = static_cast<const QByteArray *>(userdata);
    const int n = std::min<int>(size, int(password->size()));
    memcpy(buf, password->constData(), size_t(n));
    return n;
}

} // namespace

void InitOpenSSL()
{
    static std::once_flag once;
    // call_once makes concurrent first calls wait for one another, so no caller sees a half-loaded
    // set of providers.
    std::call_once(once, [] {
        // Kept loaded for the life of the process.
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        // A failed load leaves errors in the queue; they are dropped so the next caller's
        // UltimoErroOpenSSL does not report them.
        ERR_clear_error();
    });
}

QString UltimoErroOpenSSL()
{
    // Only the earliest queued error is reported; the rest are discarded by the clear that
    // follows. The text is cut to the 256-byte buffer.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QString();
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

ResultadoLeitura LerPKCS12(const QByteArray &data, const QByteArray &password, CertificadoChave &out)
{
    InitOpenSSL();
    // The output is reset first, so on any failure it holds neither certificate nor key.
    out = CertificadoChave();
    BioPtr bio = bioDe(data);
    PKCS12 *p12 = d2i_PKCS12_bio(bio.get(), nullptr);
    if (!p12) {
        ERR_clear_error();
        return ResultadoLeitura::NaoReconhecido;
    }
    const QByteArray pass = password;   // keeps a terminating zero for the C interface
    // The MAC is checked on its own so that a wrong password is reported as SenhaErrada rather
    // than being lost among the generic parse failures.
    if (PKCS12_mac_present(p12) && !PKCS12_verify_mac(p12, pass.constData(), int(pass.size()))) {
        PKCS12_free(p12);
        ERR_clear_error();
        return ResultadoLeitura::SenhaErrada;
    }
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *chain = nullptr;
    const int ok = PKCS12_parse(p12, pass.constData(), &key, &cert, &chain);
    PKCS12_free(p12);
    // The CA chain is freed at once, so only the key's own certificate is ever kept.
    sk_X509_pop_free(chain, X509_free);
    if (!ok) {
        ERR_clear_error();
        EVP_PKEY_free(key);
        X509_free(cert);
        return ResultadoLeitura::SenhaErrada;
    }
    out.cert.reset(cert);
    out.key.reset(key);
    // A file with a key but no certificate still returns its key in out, with SemCertificado.
    return cert ? ResultadoLeitura::Ok : ResultadoLeitura::SemCertificado;
}

ResultadoLeitura LerPEM(const QByteArray &data, const QByteArray &password, CertificadoChave &out)
{
    InitOpenSSL();
    out = CertificadoChave();
    if (!data.contains("-----BEGIN"))
        return ResultadoLeitura::NaoReconhecido;
    QByteArray pass = password;
    std::vector<X509Ptr> certs;
    {
        BioPtr bio = bioDe(data);
        // Reading stops at the first failure, which at the end of the text is normal, hence the
        // clear that follows.
        while (X509 *c = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
            certs.emplace_back(c);
        ERR_clear_error();
    }
    if (certs.empty())
        return ResultadoLeitura::SemCertificado;
    if (data.contains("PRIVATE KEY-----")) {
        // A fresh BIO is needed because the certificate loop has already consumed the first one.
        BioPtr bio = bioDe(data);
        EVP_PKEY *key = PEM_read_bio_PrivateKey(bio.get(), nullptr, senhaCallback, &pass);
        ERR_clear_error();
        // An encrypted key read with a wrong password and an unreadable key block both end here as
        // SenhaErrada.
        if (!key)
            return ResultadoLeitura::SenhaErrada;
        out.key.reset(key);
        for (X509Ptr &c : certs) {
            if (X509_check_private_key(c.get(), key) == 1) {
                out.cert = std::move(c);
                break;
            }
        }
        ERR_clear_error();
        if (!out.cert)
            return ResultadoLeitura::SemCertificado;
        return ResultadoLeitura::Ok;
    }
    // Without a private-key block, the first certificate is taken and out.key stays empty.
    out.cert = std::move(certs.front());
    return ResultadoLeitura::Ok;
}

QByteArray ExportarPKCS12(const CertificadoChave &cc, const QByteArray &password)
{
    InitOpenSSL();
    if (!cc.cert || !cc.key)
        return QByteArray();
    const QByteArray pass = password;
    // NID 0 / defaults: OpenSSL 3 picks AES-256-CBC with PBKDF2 and a SHA-256 MAC.
    PKCS12 *p12 = PKCS12_create(pass.constData(), nullptr, cc.key.get(), cc.cert.get(), nullptr,
                                0, 0, 0, 0, 0);
    // A missing certificate or key and a failed export both give an empty array, which callers can
    // test with isEmpty.
    if (!p12)
        return QByteArray();
    BioPtr bio(BIO_new(BIO_s_mem()));
    i2d_PKCS12_bio(bio.get(), p12);
    PKCS12_free(p12);
    return bioParaBytes(bio.get());
}

QString SerialHex(const X509 *cert)
{
    const ASN1_INTEGER *serial = X509_get0_serialNumber(cert);
    if (!serial)
        return QString();
    // The bytes are the integer's magnitude as stored, so bytes 0x01 0xAB give "01AB".
    const QByteArray bytes(reinterpret_cast<const char *>(ASN1_STRING_get0_data(serial)),
                           ASN1_STRING_length(serial));
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString NormalizarSerial(const QString &serial)
{
    QString s = serial;
    s.remove(QLatin1Char(' '));
    s = s.trimmed().toUpper();
    int i = 0;
    // Stops one short of the end so an all-zero serial keeps a single digit: "00 0a1b" becomes
    // "A1B", "000" becomes "0", and a blank serial stays blank.
    while (i < s.size() - 1 && s.at(i) == QLatin1Char('0'))
        ++i;
    return s.mid(i);
}

QString NomeX500(const X509_NAME *name)
{
    if (!name)
        return QString();
    BioPtr bio(BIO_new(BIO_s_mem()));
    // Most specific first, ", " between parts, UTF-8, no escaping of the values.
    const unsigned long flags = XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_DN_REV | XN_FLAG_FN_SN
                                | ASN1_STRFLGS_UTF8_CONVERT | ASN1_STRFLGS_ESC_CTRL;
    X509_NAME_print_ex(bio.get(), name, 0, flags);
    return QString::fromUtf8(bioParaBytes(bio.get()));
}

QString CNPJDasExtensoes(const X509 *cert)
{
    auto *names = static_cast<GENERAL_NAMES *>(
        X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    if (!names)
        return QString();
    auto valorDe = [names](const char *oid) -> QString {
        // The second argument makes OBJ_txt2obj accept only a numeric OID, never a short or long
        // name.
        ASN1_OBJECT *wanted = OBJ_txt2obj(oid, 1);
        QString result;
        // The loop stops at the first otherName with the wanted OID, because result is no longer
        // null once it is set.
        for (int i = 0; i < sk_GENERAL_NAME_num(names) && result.isNull(); ++i) {
            const GENERAL_NAME *gn = sk_GENERAL_NAME_value(names, i);
            if (gn->type != GEN_OTHERNAME || OBJ_cmp(gn->d.otherName->type_id, wanted) != 0)
                continue;
            const ASN1_TYPE *value = gn->d.otherName->value;
            switch (value ? value->type : -1) {
            case V_ASN1_OCTET_STRING:
            case V_ASN1_PRINTABLESTRING:
            case V_ASN1_UTF8STRING:
            case V_ASN1_IA5STRING:
            case V_ASN1_VISIBLESTRING: {
                const ASN1_STRING *str = value->value.asn1_string;
                result = QString::fromLatin1(reinterpret_cast<const char *>(ASN1_STRING_get0_data(str)),
                                             ASN1_STRING_length(str)).trimmed();
                break;
            }
            default:
                // A matching entry of an unsupported type yields an empty, non-null string, which
                // ends the search without a value.
                result = QString(QLatin1String(""));
            }
        }
        ASN1_OBJECT_free(wanted);
        return result;
    };
    // A null or empty result from the company OID falls through to the person's; with that value,
    // mid(8, 11) takes characters 9 to 19.
    QString cnpj = valorDe("2.16.76.1.3.3").left(14);
    if (cnpj.isEmpty())
        cnpj = valorDe("2.16.76.1.3.1").mid(8, 11);
    GENERAL_NAMES_free(names);
    return cnpj;
}

QByteArray DerDoCertificado(const X509 *cert)
{
    unsigned char *buf = nullptr;
    // With a null buffer pointer, i2d_X509 allocates the output itself, and it is released with
    // OPENSSL_free once copied.
    const int len = i2d_X509(const_cast<X509 *>(cert), &buf);
    if (len <= 0)
        return QByteArray();
    QByteArray der(reinterpret_cast<const char *>(buf), len);
    OPENSSL_free(buf);
    return der;
}

X509Ptr CertificadoDeDer(const QByteArray &der)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
    // Gives a null pointer when the bytes are not a DER certificate; the error it leaves is
    // cleared.
    X509 *cert = d2i_X509(nullptr, &p, long(der.size()));
    ERR_clear_error();
    return X509Ptr(cert);
}

std::vector<X509Ptr> CertificadosPEM(const QByteArray &pem)
{
    InitOpenSSL();
    std::vector<X509Ptr> certificados;
    BioPtr bio = bioDe(pem);
    while (X509 *cert = PEM_read_bio_X509_AUX(bio.get(), nullptr, nullptr, nullptr))
        certificados.emplace_back(cert);
    ERR_clear_error(); // the end of the text reads as an error
    return certificados;
}

QString ArquivoAutoridadesDoSistema()
{
    const QByteArray variavel = qgetenv(X509_get_default_cert_file_env());
    // An unset or blank environment variable falls back to the path OpenSSL was built with.
    return QFile::decodeName(variavel.isEmpty() ? QByteArray(X509_get_default_cert_file()) : variavel);
}

std::shared_ptr<X509_STORE> LojaConfiavel(const QString &caBundle, QString *erro)
{
    InitOpenSSL();
    struct Lida
    {
        QDateTime modificado;
        qint64 tamanho = -1;
        std::shared_ptr<X509_STORE> loja;
    };
    static std::mutex mutex;
    static std::map<QString, Lida> lidas;
    const QFileInfo info(caBundle);
    const std::lock_guard<std::mutex> trava(mutex);
    // The map entry is created before loading and erased again on failure, so a bundle that could
    // not be read is retried on the next call.
    Lida &lida = lidas[caBundle];
    // The system store (blank name) is never reloaded once read; a named file is reloaded when its
    // modification time or size differs from the cached one.
    if (lida.loja && (caBundle.isEmpty() || (info.lastModified() == lida.modificado && info.size() == lida.tamanho)))
        return lida.loja;
    std::shared_ptr<X509_STORE> loja(X509_STORE_new(), X509_STORE_free);
    const QByteArray bundle = QFile::encodeName(caBundle);
    const int carregou = !loja ? 0
                         : bundle.isEmpty() ? X509_STORE_set_default_paths(loja.get())
                                            : X509_STORE_load_file(loja.get(), bundle.constData());
    if (carregou != 1) {
        if (erro)
            *erro = QStringLiteral("autoridades confiáveis não lidas de \"%1\": %2").arg(caBundle, UltimoErroOpenSSL());
        ERR_clear_error();
        lidas.erase(caBundle);
        return nullptr;
    }
    // Callers holding an older store keep it alive through their shared_ptr after the cache
    // replaces it.
    lida = Lida{info.lastModified(), info.size(), loja};
    return loja;
}

QString CadeiaNaoConfiavel(const X509 *cert, const QString &caBundle)
{
    InitOpenSSL();
    if (!cert)
        return QStringLiteral("certificado ilegível");
    QString erro;
    const std::shared_ptr<X509_STORE> loja = LojaConfiavel(caBundle, &erro);
    if (!loja)
        return erro;
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), X509_STORE_CTX_free);
    // No untrusted chain is passed, so any intermediate authority must itself be in the bundle for
    // verification to succeed.
    if (!ctx || X509_STORE_CTX_init(ctx.get(), loja.get(), const_cast<X509 *>(cert), nullptr) != 1)
        return UltimoErroOpenSSL();
    // Expiry and not-yet-valid dates are ignored, so an expired certificate is still judged only
    // on who issued it.
    X509_STORE_CTX_set_flags(ctx.get(), X509_V_FLAG_NO_CHECK_TIME);
    if (X509_verify_cert(ctx.get()) == 1)
        return QString();
    const QString motivo = QString::fromUtf8(X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get())));
    ERR_clear_error();
    return QStringLiteral("certificado de \"%1\" não emitido por autoridade confiável (%2)")
        .arg(NomeX500(X509_get_subject_name(cert)), motivo);
}

void CertToDadosCertificado(TDadosCertificado &dados, const X509 *cert, TSSLTipoCertificado tipo)
{
    dados.Clear();
    if (!cert)
        return;
    dados.SetTipo(tipo);
    dados.SetNumeroSerie(SerialHex(cert));
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    // The thumbprint is the SHA-1 of the DER encoding in upper-case hex, for example 40 hex digits
    // for SHA-1's 20 bytes.
    if (X509_digest(cert, EVP_sha1(), md, &mdLen))
        dados.SetThumbPrint(QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(md), int(mdLen)).toHex().toUpper()));
    dados.SetSubjectName(NomeX500(X509_get_subject_name(cert)));
    // The CNPJ is filled from the extensions only when the record does not already hold one.
    if (dados.CNPJ().isEmpty())
        dados.SetCNPJ(CNPJDasExtensoes(cert));
    // The expiry is kept in the machine's local time, whatever the encoding's form.
    struct tm tm {};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(cert), &tm)) {
        // ASN1_TIME_to_tm gives UTC fields with the year counted from 1900 and the month from 0,
        // hence the offsets.
        const QDateTime utc(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                            QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), Qt::UTC);
        dados.SetDataVenc(utc.toLocalTime());
    }
    dados.SetIssuerName(NomeX500(X509_get_issuer_name(cert)));
    dados.SetDERBase64(QString::fromLatin1(DerDoCertificado(cert).toBase64()));
    ERR_clear_error();
}

const EVP_MD *DigestDe(TSSLDgst digest)
{
    InitOpenSSL();
    // An enumeration value not listed below keeps the SHA-1 name.
    const char *name = "SHA1";
    switch (digest) {
    case dgstMD2: name = "MD2"; break;
    case dgstMD4: name = "MD4"; break;
    case dgstMD5: name = "MD5"; break;
    case dgstRMD160: name = "RIPEMD160"; break;
    case dgstSHA:
    case dgstSHA1: name = "SHA1"; break;
    case dgstSHA256: name = "SHA256"; break;
    case dgstSHA512: name = "SHA512"; break;
    }
    // Fetched once per digest and kept: fetching is costly and the objects are shared.
    static std::mutex mutex;
    static EVP_MD *cache[dgstSHA512 + 1] = {};
    // tried is kept apart from the cache so that an algorithm this OpenSSL lacks is fetched only
    // once and nullptr is returned from then on.
    static bool tried[dgstSHA512 + 1] = {};
    std::lock_guard lock(mutex);
    if (!tried[digest]) {
        tried[digest] = true;
        // The fetched digests are never freed; they live for the process and are shared by every
        // caller.
        cache[digest] = EVP_MD_fetch(nullptr, name, nullptr);
        ERR_clear_error();
    }
    return cache[digest];
}

} // namespace corvane::nfce::ssl
