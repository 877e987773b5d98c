// The QR-code text of an NFC-e (infNFeSupl/qrCode) and the consumer consultation address
// (infNFeSupl/urlChave).
//
// The base addresses come from the services table per state and environment; the integrity of the
// QR text rests on a SHA-1 digest over its fields followed by the taxpayer's security code (CSC),
// which never appears in the result. Version 1.00 texts (layouts up to 3.10, or 4.00 without
// veqr200) and 2.00 texts (the system's) are built by the same operation; a 2.00 text of a note
// issued offline (35th key digit 9) carries the day, the total and the digest of the note.
// Each call reads the configuration and the table at that moment; nothing is kept.
#pragma once

#include "core/decimal4.h"
#include "nfce/model/enums/conversao.h"

#include <QDateTime>
#include <QString>

namespace corvane::nfce {

using core::Decimal4;

class TConfiguracoesNFe;
class ServicesTable;

class QrCodeNFCe
{
public:
    // Both must outlive this object.
    QrCodeNFCe(const TConfiguracoesNFe &config, ServicesTable &servicos);

    // veqr000 for layouts 2.00 to 3.10; for 4.00 veqr200 when that is wanted, else veqr100.
    static TVersaoQrCode AjustarVersaoQRCode(TVersaoQrCode AVersaoQRCode, TVersaoDF AVersaoXML);

    // The QR-code text. CUF is the issuer's state code (ide.cUF), AChaveNFe the access key (only
    // its digits count, which must be 44), Destinatario the recipient's document (may be empty),
    // Versao the note's layout version (4.0). Raises EFiscalDFeException for an unknown state code
    // or environment, a key that is not 44 digits, an empty CSC or a CSC identifier that is not a
    // number, and passes on the services table's lookup errors.
    QString GetURLQRCode(int CUF, TTipoAmbiente TipoAmbiente, const QString &AChaveNFe,
                         const QString &Destinatario, const QDateTime &DataHoraEmissao, Decimal4 ValorTotalNF,
                         Decimal4 ValorTotalICMS, const QString &DigestValue, double Versao) const;

    // The consultation address ("URL-ConsultaNFCe") of the state and environment.
    QString GetURLConsultaNFCe(int CUF, TTipoAmbiente TipoAmbiente, double Versao) const;

private:
    TVersaoQrCode versaoQRCode(double versaoLeiaute) const;

    const TConfiguracoesNFe &m_config;
    ServicesTable &m_servicos;
};

} // namespace corvane::nfce
