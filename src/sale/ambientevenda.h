// What the sale takes of the running program, as small ports: the terminal's configuration
// (read-only), the till's state, the login session and the program's services (the local
// database, the payment forms, the supervisor approval, the shop server's connection, the NFC-e
// component and the scale).
//
// The program's composition implements them all (with the back office's own needs, which extend
// them) and hands them to the sale's windows, the closing's assembly and the NFC-e program; they
// pass on to their plain classes only the ports those use. The values answered are the run's
// own (a change is seen by the whole program), never copies.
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

class QWidget;

namespace corvane::nfce {
class TFiscalNFe;
class TFiscalNFeDANFCEFR;
}
namespace corvane::devices {
class Balanca;
}

namespace corvane::sale {

namespace nfce {
class NFCePrograma;
}

// The shop server's database as the program reaches it.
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
    // The next 6-digit code of the server table `tabela` ("" when none could be had; the
    // operator was told why).
    virtual QString codifica(const QString &tabela) = 0;
};

// The terminal's configuration read at start-up. Read-only for the run, but for the two values
// the run itself sets for the sales that follow.
class TerminalVenda
{
public:
    virtual ~TerminalVenda() = default;
    virtual const core::ConfiguracaoTerminal &terminal() const = 0;
    // The receipt printer the operator switched to (0 none, 1 the non-fiscal printer): its kind
    // as read and as the printing sees it.
    virtual void setTipoImpressora(int tipo) = 0;
    // Whether a sale's opening asks for its salesperson: each opening sets it from the terminal's
    // row; a document brought into the sale decides it for that sale and puts it back after.
    virtual void setIdentificaVendedor(int identifica) = 0;
};

// The till's state in this run: one value, owned by the running program (a test's environment
// owns its own), that the till windows and the sale change and everyone reads.
class CaixaVenda
{
public:
    virtual ~CaixaVenda() = default;
    virtual core::EstadoCaixa &caixa() = 0;
    // 1 while the run issues NFC-e, 0 while it only prints receipts (the companion module sets
    // it for each order it closes).
    virtual int modoNFCe() const = 0;
    virtual void setModoNFCe(int modo) = 0;
};

// The login session: who operates the till, and the forms that change it.
class LoginVenda
{
public:
    virtual ~LoginVenda() = default;
    virtual core::SessaoLogin &sessao() = 0;
    // The login form asking who operates the till from now on, owned by `dono`: true when it
    // accepted an operator (the login session then names them).
    virtual bool trocaOperador(QWidget *dono) = 0;
    // True when an ADM row of level `nivel` has the password `senha` (the session then holds
    // its code); false without a data module. Database errors throw db::DatabaseError.
    virtual bool gerenteLiberou(const QString &senha, const QString &nivel) = 0;
};

// What a till record names: the terminal, the till's state and who operates it. The till's
// supply, withdrawal, closing and receipts take only this.
class PostoCaixa : public TerminalVenda, public CaixaVenda, public LoginVenda
{
};

// The program's services: the local database, the payment forms, the supervisor approval, the
// shop server, the NFC-e component and the scale.
class ServicosVenda
{
public:
    virtual ~ServicosVenda() = default;

    // The local database (invalid while the program has no data module).
    virtual QSqlDatabase bancoLocal() = 0;
    // This terminal's payment forms as read at start-up (empty without a data module).
    virtual QList<core::FormaPgto> formasPgto() = 0;
    // The approval every guarded action asks.
    virtual core::AprovacaoSupervisor &aprovacao() = 0;
    virtual ServidorLoja &servidor() = 0;

    // The program's NFC-e component (null while the program has no data module), its set-up
    // from this terminal's parameters (raised and logged on a wrong value) and why the last
    // set-up refused them ("" configured).
    virtual corvane::nfce::TFiscalNFe *componenteNFCe() = 0;
    virtual void configuraNFCe() = 0;
    virtual QString recusaConfiguracaoNFCe() = 0;
    // The component's DANFE NFC-e printer (null while the program has no data module), and the
    // issuer's data read into the component (nothing without a data module).
    virtual corvane::nfce::TFiscalNFeDANFCEFR *danfeNFCe() = 0;
    virtual void carregaDadosEmitente() = 0;
    // The run's one NFC-e program, made at its first use (null without a data module), and a
    // new one of its own for a window that issues apart from the sale.
    virtual nfce::NFCePrograma *nfcePrograma() = 0;
    virtual std::unique_ptr<nfce::NFCePrograma> novoNFCePrograma() = 0;

    // The scale (null without a data module), and the one that takes its place (ignored without
    // a data module).
    virtual devices::Balanca *balanca() = 0;
    virtual void setBalanca(std::unique_ptr<devices::Balanca> balanca) = 0;
};

// All of it, as the sale's windows and the NFC-e program take it; plain classes take the ports
// they use.
class AmbienteVenda : public PostoCaixa, public ServicosVenda
{
};

} // namespace corvane::sale
