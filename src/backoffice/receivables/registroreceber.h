// Plugs the receivables into the sale screen: "Recebimento" (Ctrl+B) connects to the shop's
// server database, shows Tfrmcontasreceber over it and disconnects afterwards.
#pragma once

#include "backoffice/ambiente.h"

#include <QSqlDatabase>

#include <functional>

namespace corvane::sale {
class TfrmVenda;
}

namespace corvane::backoffice::receivables {

// Registers the sale screen's command "Recebimento". Called by registrarJanelasBackoffice.
void registrarJanelasReceber(Ambiente &ambiente);

// Connects the shop's server database while it is not connected, asking "Não foi possível se
// conectar ao servidor!" / "Deseja tentar outra vez?" after each failure (at most 20 tries).
// True when connected.
bool ConectaBaseServidor(ServidorLoja &servidor);

// Replaces how the command connects and what it shows (tests); empty functions restore the
// program's own.
void setConexaoReceber(std::function<bool()> conecta, std::function<QSqlDatabase()> servidor);

} // namespace corvane::backoffice::receivables
