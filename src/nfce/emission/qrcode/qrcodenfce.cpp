/*
 * Builds the URL an NFC-e QR code carries, and the consumer consultation URL, from the
 * configuration's CSC, CSC id and QR version and from URLs read from the services table.
 * GetURLQRCode checks the UF code, environment, access key and CSC. It then assembles the
 * parameter text in the version 1.00 form (name=value pairs) or the 2.00 form (pipe-separated),
 * appends an uppercase SHA-1 taken over that text followed by the CSC, and joins the result to the
 * URL. Both URL methods resolve the QR version the same way, from the configured version and the
 * layout version.
 */
#include "nfce/emission/qrcode/qrcodenfce.h"

#include "nfce/emission/config/configuracoes.h"
#include "nfce/emission/services/servicestable.h"
#include "nfce/model/datetime.h"
#include "nfce/model/exceptions.h"
#include "nfce/model/validation.h"

#include <QCryptographicHash>

namespace corvane::nfce {

namespace {

// Throws when CUFtoUF gives no UF for the code, so the URL and time-zone lookups never receive an
// empty UF.
QString ufDoCodigo(int cuf)
{
    const QString uf = CUFtoUF(cuf);
    if (uf.isEmpty())
        throw EFiscalDFeException(QStringLiteral("Código de UF inválido: %1").arg(cuf));
    return uf;
}

// Only production and homologation pass; any other value throws before any URL is read.
void validarAmbiente(TTipoAmbiente ambiente)
{
    if (ambiente != taProducao && ambiente != taHomologacao)
        throw EFiscalDFeException(QStringLiteral("Ambiente inválido: %1").arg(int(ambiente)));
}

// Each byte of the text as two hexadecimal digits.
QString hexadecimal(const QString &text, bool minusculas)
{
    // The bytes are UTF-8, so a non-ASCII character yields more than two digits; minusculas lowers
    // the whole result.
    const QString hex = QString::fromLatin1(text.toUtf8().toHex().toUpper());
    return minusculas ? hex.toLower() : hex;
}

} // namespace

QrCodeNFCe::QrCodeNFCe(const TConfiguracoesNFe &config, ServicesTable &servicos)
    : m_config(config), m_servicos(servicos)
{
}

// Layouts up to ve310 always get veqr000; later layouts get veqr200 only when it is asked for, and
// any other request becomes veqr100.
TVersaoQrCode QrCodeNFCe::AjustarVersaoQRCode(TVersaoQrCode AVersaoQRCode, TVersaoDF AVersaoXML)
{
    if (AVersaoXML <= ve310)
        return veqr000;
    return AVersaoQRCode == veqr200 ? veqr200 : veqr100;
}

TVersaoQrCode QrCodeNFCe::versaoQRCode(double versaoLeiaute) const
{
    bool ok = true;
    return AjustarVersaoQRCode(m_config.Geral().VersaoQRCode(), DblToVersaoDF(ok, versaoLeiaute));
}

QString QrCodeNFCe::GetURLQRCode(int CUF, TTipoAmbiente TipoAmbiente, const QString &AChaveNFe,
                                 const QString &Destinatario, const QDateTime &DataHoraEmissao,
                                 Decimal4 ValorTotalNF, Decimal4 ValorTotalICMS, const QString &DigestValue,
                                 double Versao) const
{
    const QString uf = ufDoCodigo(CUF);
    validarAmbiente(TipoAmbiente);

    const TVersaoQrCode versaoQR = versaoQRCode(Versao);
    const bool versao200 = versaoQR == veqr200;

    // Non-digits are dropped first, so a key written with spaces is accepted when 44 digits
    // remain.
    const QString chave = SoDigitos(AChaveNFe);
    if (chave.size() != 44)
        throw EFiscalDFeException(
            QStringLiteral("Chave de acesso inválida para o QR Code: \"%1\"").arg(AChaveNFe));

    // The CSC and its identifier are what the authority checks the digest with: a missing or
    // malformed one would give QR codes that every consumer query rejects.
    const QString csc = m_config.Geral().CSC().trimmed();
    if (csc.isEmpty())
        throw EFiscalDFeException(QStringLiteral("CSC não informado: o código de segurança do contribuinte "
                                                 "é obrigatório para o QR Code da NFC-e."));
    const QString idCSCTexto = m_config.Geral().IdCSC().trimmed();
    // The id must be all digits and must fit a qint64: "000001" gives 1, while "1a" or a blank id
    // throws.
    bool idOk = !idCSCTexto.isEmpty() && SoDigitos(idCSCTexto) == idCSCTexto;
    const qint64 idCSC = idOk ? idCSCTexto.toLongLong(&idOk) : 0;
    if (!idOk)
        throw EFiscalDFeException(
            QStringLiteral("Identificador do CSC inválido: \"%1\". Informe o número do CSC (idCSC).")
                .arg(idCSCTexto));

    const QString url = m_servicos.LerURLDeParams(QStringLiteral("NFCe"), uf, TipoAmbiente,
                                                  QStringLiteral("URL-QRCode"), VersaoQrCodeToDbl(versaoQR));

    // For UF codes 35, 41 and 50 the date and digest hex is lowercase; for every other code it is
    // uppercase.
    const bool minusculas = CUF == 35 || CUF == 41 || CUF == 50;
    const QString destinatario = Destinatario.trimmed();
    // The emission time is followed by the UF's zone offset at that moment, and the whole string
    // is hexed in the 1.00 form.
    const QString dataHora = DateTimeTodh(DataHoraEmissao) + ObterFusoHorario(uf, DataHoraEmissao);
    const QString dataHoraHex = hexadecimal(dataHora, minusculas);
    const QString digestHex = hexadecimal(DigestValue, minusculas);
    const QString vNF = ValorTotalNF.toString(2);
    const QString vICMS = ValorTotalICMS.toString(2);
    const QString ambiente = TpAmbToStr(TipoAmbiente);

    QString texto;
    if (!versao200) {
        // In the 1.00 form cDest appears only for a non-blank recipient, and cIdToken is
        // zero-filled to six digits, so id 1 becomes "000001".
        texto = QStringLiteral("chNFe=") + chave + QStringLiteral("&nVersao=100&tpAmb=") + ambiente;
        if (!destinatario.isEmpty())
            texto += QStringLiteral("&cDest=") + destinatario;
        texto += QStringLiteral("&dhEmi=") + dataHoraHex + QStringLiteral("&vNF=") + vNF
                 + QStringLiteral("&vICMS=") + vICMS + QStringLiteral("&digVal=") + digestHex + QStringLiteral("&cIdToken=")
                 + QString::number(idCSC).rightJustified(6, QLatin1Char('0'));
    } else {
        const QChar sep = QLatin1Char('|');
        // The 2.00 form is key|2|environment|; when the key's character at index 34 is '9' the day
        // of emission, vNF and the digest hex are added; the unpadded idCSC ends it.
        texto = chave + sep + QLatin1Char('2') + sep + ambiente + sep;
        if (chave.at(34) == QLatin1Char('9'))
            texto += DataHoraEmissao.toString(QStringLiteral("dd")) + sep + vNF + sep + digestHex + sep;
        texto += QString::number(idCSC);
    }

    // The CSC goes into the hash but never into the URL text.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash((texto + csc).toUtf8(), QCryptographicHash::Sha1).toHex().toUpper());

    if (!versao200) {
        // Joins with '&' when the URL already carries a query, otherwise with '?'.
        const QChar juncao = url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
        return url + juncao + texto + QStringLiteral("&cHashQRCode=") + hash;
    }
    // "?p=" is added unless the URL already holds it, and the hash follows a final pipe after the
    // idCSC.
    const QString p = url.contains(QStringLiteral("?p=")) ? QString() : QStringLiteral("?p=");
    return url + p + texto + QLatin1Char('|') + hash;
}

QString QrCodeNFCe::GetURLConsultaNFCe(int CUF, TTipoAmbiente TipoAmbiente, double Versao) const
{
    const QString uf = ufDoCodigo(CUF);
    validarAmbiente(TipoAmbiente);
    // Needs only the UF, environment and QR version; the CSC is not checked here.
    return m_servicos.LerURLDeParams(QStringLiteral("NFCe"), uf, TipoAmbiente, QStringLiteral("URL-ConsultaNFCe"),
                                     VersaoQrCodeToDbl(versaoQRCode(Versao)));
}

} // namespace corvane::nfce
