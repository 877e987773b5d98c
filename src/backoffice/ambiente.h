// What the back office takes of the running program: the sale's ports (sale/ambientevenda.h:
// the terminal's configuration, read-only; the till's state; the login session; the services)
// and the closing e-mail and the main window's sale entry.
//
// The program's composition implements it over its data module (app/ambienteprograma.h) and
// hands it to registrarJanelasBackoffice; the back office's windows receive it from whoever
// creates them and hand their plain classes only the ports those use (a till record takes the
// PostoCaixa: the terminal, the till's state and its operator). The values it answers are the
// run's own (changes are seen by the whole program), never copies.
#pragma once

#include "sale/ambientevenda.h"

#include <QString>

namespace corvane::backoffice {

using sale::PostoCaixa;
using sale::ServicosVenda;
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
