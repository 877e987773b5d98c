// OpenSSL 3 helpers shared by every certificate strategy, so that all of them read the same
// certificate the same way (serial number, names, expiry in local time, CNPJ, kind).
#pragma once

#include "nfce/emission/ssl/fiscaldfessl.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace corvane::nfce::ssl {

// Loads OpenSSL's "legacy" and "default" providers once per process. PKCS#12 files
// exported by older Windows use RC2-40/3DES, which only the legacy provider knows;
// loading it alone would switch off the implicit default provider (and TLS with it).
void InitOpenSSL();

struct X509Deleter { void operator()(X509 *p) const { X509_free(p); } };
struct PKeyDeleter { void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); } };
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using PKeyPtr = std::unique_ptr<EVP_PKEY, PKeyDeleter>;

// One certificate with its private key (the key is absent for a public certificate).
struct CertificadoChave
{
    X509Ptr cert;
    PKeyPtr key;
};

enum class ResultadoLeitura { Ok, NaoReconhecido, SenhaErrada, SemCertificado };

// Reads a PKCS#12 blob. Only the certificate that belongs to the private key is kept; the
// CA chain a file may carry is dropped, so a signature never carries it.
ResultadoLeitura LerPKCS12(const QByteArray &data, const QByteArray &password, CertificadoChave &out);
// Reads PEM text holding a certificate and its private key (the key may be encrypted with
// the password). With several certificates, the one matching the key is kept.
ResultadoLeitura LerPEM(const QByteArray &data, const QByteArray &password, CertificadoChave &out);
// Exports certificate and key as PKCS#12 protected by the password (modern algorithms).
QByteArray ExportarPKCS12(const CertificadoChave &cc, const QByteArray &password);

// Serial number as upper-case hexadecimal, two digits per byte of its magnitude.
QString SerialHex(const X509 *cert);
// A serial number for comparison: blanks removed, upper case, leading zeros dropped.
QString NormalizarSerial(const QString &serial);
// Subject or issuer as "CN=..., OU=..., O=..., C=BR" (most specific first), UTF-8.
QString NomeX500(const X509_NAME *name);
// The company CNPJ held in the ICP-Brasil otherName 2.16.76.1.3.3 of the subject alternative
// name; failing that, the CPF of the responsible person (2.16.76.1.3.1, characters 9-19).
// Blank when neither is present. Decoded from the ASN.1 structure, never by a byte search.
QString CNPJDasExtensoes(const X509 *cert);
// Fills the record the one way every strategy uses.
void CertToDadosCertificado(TDadosCertificado &dados, const X509 *cert, TSSLTipoCertificado tipo);
QByteArray DerDoCertificado(const X509 *cert);
X509Ptr CertificadoDeDer(const QByteArray &der);
// The certificates of a PEM text, in order (none when it holds none).
std::vector<X509Ptr> CertificadosPEM(const QByteArray &pem);
// The PEM file of the system's trusted authorities (SSL_CERT_FILE, else OpenSSL's default).
QString ArquivoAutoridadesDoSistema();
// The authorities of a PEM bundle (the system's trust store when the name is blank), read once per
// process and read again only when the file changes, so that judging many certificates costs one
// reading; null with the reason in *erro when the bundle cannot be read.
std::shared_ptr<X509_STORE> LojaConfiavel(const QString &caBundle, QString *erro = nullptr);
// Empty when the certificate chains to an authority of the PEM bundle (the system's trust store
// when the bundle's name is blank); else why it does not. Only trust is judged, not the time.
QString CadeiaNaoConfiavel(const X509 *cert, const QString &caBundle);

// Digest by the facade's enumeration; nullptr when this OpenSSL does not offer it.
const EVP_MD *DigestDe(TSSLDgst digest);


// Last OpenSSL error as text (and clears the queue).
QString UltimoErroOpenSSL();

} // namespace corvane::nfce::ssl
