#include "nfce/emission/ssl/certstore.h"

#include "platform/core/inifile.h"
#include "platform/core/paths.h"

#include <QDir>
#include <QFile>

namespace corvane::nfce::ssl {

ConfiguracaoCertificados LerConfiguracaoCertificados()
{
    const IniFile ini(programPath(QStringLiteral("CFG/cfg.ini")));
    ConfiguracaoCertificados cfg;
    const QString pasta = ini.readString(QStringLiteral("Certificado"), QStringLiteral("Pasta")).trimmed();
    // A blank Pasta falls back to the Certificados folder below the program; any other value goes
    // through localPath.
    cfg.pasta = pasta.isEmpty() ? programPath(QStringLiteral("Certificados")) : localPath(pasta);
    // The password is kept as UTF-8 bytes for the PKCS#12 and PEM readers.
    cfg.senha = ini.readString(QStringLiteral("Certificado"), QStringLiteral("Senha")).toUtf8();
    const QString bundle = ini.readString(QStringLiteral("Certificado"), QStringLiteral("CABundle")).trimmed();
    // A blank CABundle stays empty rather than being mapped to a path.
    cfg.caBundle = bundle.isEmpty() ? QString() : localPath(bundle);
    return cfg;
}

CertificateStore::CertificateStore(const QString &folder, const QByteArray &password)
    : m_folder(folder), m_password(password)
{
}

std::vector<CertificadoChave> CertificateStore::todos() const
{
    std::vector<CertificadoChave> result;
    m_naoLidos.clear();
    const QDir dir(m_folder);
    // Files are taken in name order ignoring case; when two files share a serial, this order
    // decides which one localizar returns.
    const QStringList files = dir.entryList({QStringLiteral("*.pfx"), QStringLiteral("*.p12"),
                                             QStringLiteral("*.pem"), QStringLiteral("*.crt")},
                                            QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            m_naoLidos << name;
            continue;
        }
        const QByteArray data = file.readAll();
        CertificadoChave cc;
        const bool pem = name.endsWith(QLatin1String(".pem"), Qt::CaseInsensitive)
                         || name.endsWith(QLatin1String(".crt"), Qt::CaseInsensitive);
        // The extension alone picks the parser: .pem and .crt go to PEM, .pfx and .p12 to PKCS#12,
        // with no retry in the other format.
        const ResultadoLeitura r = pem ? LerPEM(data, m_password, cc) : LerPKCS12(data, m_password, cc);
        // A read that reports Ok but yields no certificate also counts as unreadable.
        if (r == ResultadoLeitura::Ok && cc.cert)
            result.push_back(std::move(cc));
        else
            m_naoLidos << name;
    }
    return result;
}

bool CertificateStore::localizar(const QString &numeroSerie, CertificadoChave &out) const
{
    // A serial that normalises to nothing matches nothing and skips the folder scan.
    const QString wanted = NormalizarSerial(numeroSerie);
    if (wanted.isEmpty())
        return false;
    // Each call rebuilds the list from the folder; the match is moved out of that temporary list
    // into out.
    for (CertificadoChave &cc : todos()) {
        if (NormalizarSerial(SerialHex(cc.cert.get())) == wanted) {
            out = std::move(cc);
            return true;
        }
    }
    return false;
}

} // namespace corvane::nfce::ssl
