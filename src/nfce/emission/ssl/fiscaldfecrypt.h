// The certificate and crypto strategies of TDFeSSL.
//
// TDFeWinCrypt (cryWinCrypt) and TDFeCapicom (cryCapicom) find the shop's certificate by
// serial number in the certificate folder of certstore.h (this platform's system store),
// or take a PKCS#12 file or PKCS#12 data. TDFeOpenSSL (cryOpenSSL) takes PKCS#12 only.
// All three read a certificate through the same routine, so they answer the same serial
// number, names, CNPJ, expiry (local time) and kind for the same certificate; hashing and
// signing are OpenSSL's in all of them.
#pragma once

#include "nfce/emission/ssl/fiscaldfessl.h"
#include "nfce/emission/ssl/certstore.h"
#include "nfce/emission/ssl/opensslsupport.h"

namespace corvane::nfce {

class TDFeWinCrypt : public TDFeSSLCryptClass
{
public:
    explicit TDFeWinCrypt(TDFeSSL *ADFeSSL);
    ~TDFeWinCrypt() override;

    QString ClassName() const override { return QStringLiteral("TDFeWinCrypt"); }

    const TCertContext *CertContextWinApi() override;
    QByteArray CertPFXData() override;
    QByteArray CalcHash(QIODevice &AStream, TSSLDgst Digest, bool Assina) override;
    bool ValidarHash(QIODevice &AStream, TSSLDgst Digest, const QByteArray &Hash, bool Assinado) override;
    void CarregarCertificado() override;
    void DescarregarCertificado() override;
    QString SelecionarCertificado() override;
    void LerCertificadosStore() override;
    bool CarregarCertificadoPublico(const QString &DadosX509Base64) override;

    // Imports PKCS#12 data (or PEM text holding certificate and key) as the loaded context.
    void PFXDataToCertContextWinApi(const QByteArray &AData, const QByteArray &APass);
    // PKCS#12 of the loaded certificate and key protected by the password.
    QByteArray ExportCertStoreToPFXData(const QByteArray &APass);

protected:
    const EVP_MD *DigestSuportado(TSSLDgst Digest) const;
    ssl::CertificateStore OpenSystemStore() const;

    ssl::CertificadoChave FpCert;
    TCertContext FpCertContext;
    QByteArray FpPFXData;
};

class TDFeCapicom : public TDFeWinCrypt
{
public:
    explicit TDFeCapicom(TDFeSSL *ADFeSSL);
    ~TDFeCapicom() override;

    QString ClassName() const override { return QStringLiteral("TDFeCapicom"); }

    void CarregarCertificado() override;
    void DescarregarCertificado() override;
    QString SelecionarCertificado() override;

    // The certificate the signer with the CAPICOM key works with; null when not loaded.
    const TCertContext *FCertificado() const { return FpCertificadoCapicom ? &FpCertContext : nullptr; }

private:
    bool FpCertificadoCapicom = false;
};

class TDFeOpenSSL : public TDFeSSLCryptClass
{
public:
    explicit TDFeOpenSSL(TDFeSSL *ADFeSSL);
    ~TDFeOpenSSL() override;

    QString ClassName() const override { return QStringLiteral("TDFeOpenSSL"); }

    const TCertContext *CertContextWinApi() override;
    QByteArray CalcHash(QIODevice &AStream, TSSLDgst Digest, bool Assina) override;
    bool ValidarHash(QIODevice &AStream, TSSLDgst Digest, const QByteArray &Hash, bool Assinado) override;
    void CarregarCertificado() override;
    void DescarregarCertificado() override;
    bool CarregarCertificadoPublico(const QString &DadosX509Base64) override;

    bool LerPFXInfo(const QByteArray &PFXData);

private:
    const EVP_MD *DigestOuErro(TSSLDgst Digest) const;

    ssl::CertificadoChave FCert;
    TCertContext FContext;
};

} // namespace corvane::nfce
