// What the back office takes of the running program: what the sale takes of it
// (sale/ambientevenda.h: the terminal's configuration, the login session, the till's state, the
// local database, the payment forms, the supervisor approval, the shop server's connection, the
// NFC-e component), and the closing e-mail and the main window's sale entry.
//
// The program's composition implements it over its data module (app/ambienteprograma.h) and
// hands it to registrarJanelasBackoffice; the back office's windows and plain classes receive
// it from whoever creates them. The values it answers are the run's own (changes are seen by
// the whole program), never copies.
#pragma once

#include "sale/ambientevenda.h"

#include <QString>

namespace corvane::backoffice {

using sale::ServidorLoja;

class Ambiente : public sale::AmbienteVenda
{
public:
    // Mails the closing report to the terminal's address; answers why it failed ("" sent).
    virtual QString enviaEmail(const QString &titulo, const QString &corpo, const QString &anexo) = 0;
    // After a finished till closing: the main window's sale entry starts again.
    virtual void retomaVenda() = 0;
};

} // namespace corvane::backoffice
