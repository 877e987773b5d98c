// The services address table shipped inside the program (resource "FISCALNFESERVICOS"), kept as
// the data file FiscalNFeServicos.ini beside this source and compiled in as a Qt resource.
//
// One INI section per document model, place and environment ("NFCe_MT_P", "NFe_SVRS_H", ...).
// A key "<service>_<version>" holds the address of that service version; "URL-QRCode" and
// "URL-ConsultaNFCe" (optionally with a version suffix) are the NFC-e QR-code base and the
// consumer consultation page; "Usar" sends every address a section lacks to another section;
// "WSDL" and "SoapAction" name the sections that give each service's namespace and SOAP action.
// The addresses are the ones the tax authorities publish for layout 4.00. Only the 4.00 services
// are listed (the system issues nothing older). Santa Catarina's NFC-e sections carry the state's
// own QR-code and consultation keys beside their redirection to SVRS. A file named after the
// resource in the program folder replaces this table completely (see TWebServicesConf::LerParams).
#include "nfce/emission/services/recursos.h"

#include <QFile>

static void iniciarRecursoServicos()
{
    // The resource lives in a static library: its registration must be asked for by name.
    Q_INIT_RESOURCE(servicos);
}

namespace corvane::nfce {

QByteArray LerRecursoDados(const QString &nome)
{
    if (nome.compare(QLatin1String("FISCALNFESERVICOS"), Qt::CaseInsensitive) != 0)
        return QByteArray();
    static const QByteArray tabela = [] {
        iniciarRecursoServicos();
        QFile arquivo(QStringLiteral(":/nfce/FiscalNFeServicos.ini"));
        if (!arquivo.open(QIODevice::ReadOnly))
            return QByteArray();
        QByteArray bytes = arquivo.readAll();
        bytes.replace("\r\n", "\n");
        return bytes.replace("\n", "\r\n");
    }();
    return tabela;
}

} // namespace corvane::nfce
