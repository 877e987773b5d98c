// The program-wide values of one running instance (main thread only).
//
// They keep the names the rest of the till knows them by. The start-up sets `ModoNFCe` and
// the title; the data module copies in the terminal's configuration read at its creation;
// the login, the sale entry and the sale fill the others as they run.
#pragma once

#include "core/sessaologin.h"
#include "core/terminal.h"
#include "devices/fiscal/tributacaoecf.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace corvane::app {

// The printer and drawer kinds belong to the terminal's configuration.
using core::TImpressora;
using core::TGaveta;
using enum core::TImpressora;
using enum core::TGaveta;

// The regional format the program formats dates and numbers with (AjustaFormatoRegional).
struct FormatoRegional
{
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char('.');
    QStringList ShortDayNames;   // Sunday first
    QStringList LongDayNames;
    QStringList ShortMonthNames; // January first
    QStringList LongMonthNames;
};

// The terminal's configuration and the login session are their own values (core/terminal.h,
// core/sessaologin.h); the start-up keeps the run's copies here while the windows still read
// them from this place.
struct Globais : core::ConfiguracaoTerminal, core::SessaoLogin
{
    // --- start-up ---
    int ModoNFCe = 1;              // 1 issues NFC-e, 0 only non-fiscal receipts ("Comprovante")
    QString TituloAplicacao;       // "Corvane - PDV NFC-e" / "Corvane - PDV Comprovante"
    bool ServidorConectado = false; // the shop server's connections were opened

    // --- sale entry (TfrmPrincipal.CarregaSistemaVenda) ---
    bool VendaLiberada = false;    // false: the operator refused to open a closed till
    QString PortaImpressora;       // PARAMETROS.IMPRESSORA_PORTA
    QString PortaImpressoraCozinha; // PARAMETROS.IMPRESSORA_COZINHA_PORTA
    QString PortaGaveta;           // PARAMETROS.GAVETA_PORTA
    int LinhasFinaisCupom = 0;     // blank lines after a receipt; 5 from the sale entry on
    QDate DataMovimento;           // the business date: today at the operator's login
    QDateTime DataAbertura;        // CONFIG.ABERTURA (start of a till closing)
    bool CaixaAberto = false;      // the till is open for sales

    // --- sale and display ---
    QString NumeroCupom;           // the current document number (coupon keys)
    QPointer<QWidget> frmVenda;    // the sale screen once created

    // The fiscal printer's rate table (the data module's tbAliquota): starts empty.
    QList<fiscal::AliquotaECF> tbAliquota;

    FormatoRegional Formato;
};

// The values of this instance.
Globais &globais();

// Puts every value back to its start (tests, and a data module created anew).
void reiniciaGlobais();

} // namespace corvane::app
