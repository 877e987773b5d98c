// The certificate store of this platform: a folder of PKCS#12 (.pfx, .p12) and PEM
// (.pem, .crt with its key) files standing in for the operating system's store.
// Certificates are looked up by serial number; the files' password comes from CFG/cfg.ini.
//
// CFG/cfg.ini, section [Certificado]:
//   Pasta    = folder of the store (blank: <program folder>/Certificados)
//   Senha    = password of the PKCS#12 files and encrypted PEM keys of the folder
//   CABundle = PEM file of the certifying authorities the tax authority's HTTPS servers are
//              verified against (blank: the system's trust store). Never switched off.
#pragma once

#include "nfce/emission/ssl/opensslsupport.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace corvane::nfce::ssl {

struct ConfiguracaoCertificados
{
    QString pasta;
    QByteArray senha;
    QString caBundle;
};

// Reads [Certificado] of <program folder>/CFG/cfg.ini (relative paths are taken below the
// program folder; Windows paths are mapped).
ConfiguracaoCertificados LerConfiguracaoCertificados();

class CertificateStore
{
public:
    CertificateStore(const QString &folder, const QByteArray &password);

    // The certificate whose serial number equals the given one (blanks, letter case and
    // leading zeros do not matter); false when none.
    bool localizar(const QString &numeroSerie, CertificadoChave &out) const;
    // Every certificate of the folder that could be read.
    std::vector<CertificadoChave> todos() const;
    // Files of the folder that could not be read (wrong password, not a certificate).
    QStringList naoLidos() const { return m_naoLidos; }
    QString folder() const { return m_folder; }

private:
    QString m_folder;
    QByteArray m_password;
    mutable QStringList m_naoLidos;
};

} // namespace corvane::nfce::ssl
