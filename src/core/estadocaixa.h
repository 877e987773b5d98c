// The till's state in this run: the business day, the till's opening and the printer ports the
// sale entry read, and the current document number.
//
// One value per run, owned by the program's composition: the sale entry and the till windows
// change it, and whoever needs it is handed that same value (never a copy that could drift).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace corvane::core {

struct EstadoCaixa
{
    // --- sale entry (TfrmPrincipal.CarregaSistemaVenda) ---
    bool VendaLiberada = false;    // false: the operator refused to open a closed till
    QString PortaImpressora;       // PARAMETROS.IMPRESSORA_PORTA
    QString PortaImpressoraCozinha; // PARAMETROS.IMPRESSORA_COZINHA_PORTA
    QString PortaGaveta;           // PARAMETROS.GAVETA_PORTA
    int LinhasFinaisCupom = 0;     // blank lines after a receipt; 5 from the sale entry on
    QDate DataMovimento;           // the business date: today at the operator's login
    QDateTime DataAbertura;        // CONFIG.ABERTURA (start of a till closing)
    bool CaixaAberto = false;      // the till is open for sales

    // --- the current document ---
    QString NumeroCupom;           // the current document number (coupon keys)
};

} // namespace corvane::core
