// The program-wide values of one running instance (main thread only).
//
// They keep the names the rest of the till knows them by. The start-up sets `ModoNFCe` and
// the title; the data module copies in the terminal's configuration read at its creation;
// the login, the sale entry and the sale fill the others as they run.
#pragma once

#include "core/estadocaixa.h"
#include "core/sessaologin.h"
#include "core/terminal.h"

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

// The terminal's configuration, the login session and the till's state are their own values
// (core/terminal.h, core/sessaologin.h, core/estadocaixa.h); the run's one instance of each is
// part of this object, and the back office is handed those parts (app/ambienteprograma.h).
struct Globais : core::ConfiguracaoTerminal, core::SessaoLogin, core::EstadoCaixa
{
    // --- start-up ---
    int ModoNFCe = 1;              // 1 issues NFC-e, 0 only non-fiscal receipts ("Comprovante")
    QString TituloAplicacao;       // "Corvane - PDV NFC-e" / "Corvane - PDV Comprovante"
    bool ServidorConectado = false; // the shop server's connections were opened

    // --- sale and display ---
    QPointer<QWidget> frmVenda;    // the sale screen once created

    FormatoRegional Formato;
};

// The values of this instance.
Globais &globais();

// Puts every value back to its start (tests, and a data module created anew).
void reiniciaGlobais();

} // namespace corvane::app
