// Gera_NFCe: the sale becomes one NFC-e note tree (identification, issuer, consumer, items with
// their taxes, totals, delivery, payments, additional information, technical responsible).
// It neither writes XML nor signs nor sends.
//
// Every amount of the note is an exact amount of cents made from the sale's values through
// ValorNota, and each total is the sum of its items' amounts as they are written. vNF is what the
// till charged (its TOTAL A PAGAR, in cents on a till of two decimals or three), so that the
// payments less the change are vNF: the products' values are the items' values in cents, with
// the few cents a three-decimal sale's roundings leave placed on the items nearest them; a coupon
// discount or surcharge is spread over the items (each item's discount kept within its value),
// and a delivery fee is split in cents. qCom is the quantity sold; where an item's value is not
// its quantity times its price to the cent, vUnCom carries the decimals that make it so.
#pragma once

#include "nfce/model/enums/documento.h"
#include "sale/nfce/vendanota.h"

#include <QDateTime>
#include <QString>

namespace corvane::nfce {
class TNFe;
}

namespace corvane::sale::nfce {

struct OpcoesNota
{
    ::TTipoAmbiente ambiente = ::taHomologacao;
    QDateTime agora; // the emission date-time (now when not set)
    FormasNota formas;
    bool moduloAtivado = false;
    ResponsavelTecnicoNota responsavel;
};

struct ResultadoGeraNFCe
{
    bool ok = false;
    int etapa = 0;      // the stage reached (1 identification ... 17 finished)
    QString erro;       // why it failed
    int casasDanfe = 2; // decimals of quantities and unit prices on the DANFE (3 with CONFERE_CASA_DECIMAL)

    // The two log lines of a failure.
    QStringList linhasLog() const;
};

// Fills `nfe` (a new note of the component's list) for the note number `numero`.
ResultadoGeraNFCe Gera_NFCe(::corvane::nfce::TNFe &nfe, int numero, const VendaNota &venda, LeituraNota &leitura,
                            const OpcoesNota &opcoes);

// The PROCON text of an issuer in RJ under the normal regime.
inline const char *const TextoProconRJ = "PROCON RJ: TEL 151 (Av. Rio Branco 25, 5o Andar, Centro). ALERJ: TEL "
                                         "0800-0220008 (Rua 1o de Marco s/n, Praca XV).";

} // namespace corvane::sale::nfce
