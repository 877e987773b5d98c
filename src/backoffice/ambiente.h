// What the back office takes of the running program: the terminal's configuration, the login
// session, the till's state, the local database, the payment forms, the supervisor approval,
// the shop server's connection, the closing e-mail and the main window's sale entry.
//
// The program's composition implements it over its data module (app/ambienteprograma.h) and
// hands it to registrarJanelasBackoffice; the back office's windows and plain classes receive
// it from whoever creates them. The values it answers are the run's own (changes are seen by
// the whole program), never copies.
#pragma once

#include "core/aprovacaosupervisor.h"
#include "core/estadocaixa.h"
#include "core/formaspgto.h"
#include "core/sessaologin.h"
#include "core/terminal.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace corvane::nfce {
class TFiscalNFe;
}
namespace corvane::sale::nfce {
class NFCePrograma;
}

namespace corvane::backoffice {

// The shop server's database as the data module reaches it.
class ServidorLoja
{
public:
    virtual ~ServidorLoja() = default;
    // False while the program has no data module: nothing can be connected.
    virtual bool disponivel() = 0;
    // The server's connections were opened.
    virtual bool conectado() = 0;
    // Opens them; throws db::DatabaseError with the driver's text.
    virtual void conecta() = 0;
    // The server connection (invalid while unavailable); reopened by its next use after
    // desconecta.
    virtual QSqlDatabase conexao() = 0;
    // Lets the server connection go.
    virtual void desconecta() = 0;
};

class Ambiente
{
public:
    virtual ~Ambiente() = default;

    // The terminal's configuration read at start-up (a document brought in from the server
    // may turn the salesperson identification off for the rest of the run).
    virtual core::ConfiguracaoTerminal &terminal() = 0;
    virtual core::SessaoLogin &sessao() = 0;
    virtual core::EstadoCaixa &caixa() = 0;

    // The local database (invalid while the program has no data module).
    virtual QSqlDatabase bancoLocal() = 0;
    // This terminal's payment forms as read at start-up (empty without a data module).
    virtual QList<core::FormaPgto> formasPgto() = 0;
    // The approval every guarded back-office action asks.
    virtual core::AprovacaoSupervisor &aprovacao() = 0;
    virtual ServidorLoja &servidor() = 0;

    // The program's NFC-e component (null while the program has no data module), its set-up
    // from this terminal's parameters (raised and logged on a wrong value), and a new NFC-e
    // object of the sale over it (null without a data module).
    virtual corvane::nfce::TFiscalNFe *componenteNFCe() = 0;
    virtual void configuraNFCe() = 0;
    virtual std::unique_ptr<sale::nfce::NFCePrograma> novoNFCePrograma() = 0;

    // Mails the closing report to the terminal's address; answers why it failed ("" sent).
    virtual QString enviaEmail(const QString &titulo, const QString &corpo, const QString &anexo) = 0;
    // After a finished till closing: the main window's sale entry starts again.
    virtual void retomaVenda() = 0;
};

} // namespace corvane::backoffice
