// The closing as this terminal and the logged-in operator set it up: the closing panel's rules,
// the closing sequence's configuration and the services a closing works with outside the sale
// (the supervisor approval, the printer, the card client, the document issuer, the next coupon
// number, the contingency notes sent once the authority answers). The program's composition
// (app/composicao.h) installs one for the run; the closing panel and the sale screen ask it and
// never build these themselves, so what a running till uses is what its composition gave.
#pragma once

#include "sale/closing/regrasfechamento.h"
#include "sale/closing/sequenciafechamento.h"
#include "sale/closing/servicosfechamento.h"

#include <QDateTime>
#include <QSqlDatabase>

#include <functional>
#include <memory>

namespace corvane::core {
class AprovacaoSupervisor;
}

namespace corvane::tef {
class TEFPrincipal;
}

namespace corvane::sale {

class AmbienteVenda;
class GravacaoFechamentoFirebird;

// The NFC-e side of a closing, as the program's NFC-e object gives it.
class NotaFechamento
{
public:
    virtual ~NotaFechamento() = default;
    // The note's issuer for a closing, its steps told on `mensagem`; nullptr: none can be had.
    virtual EmissorDocumento *emissor(std::function<void(const QString &)> mensagem) = 0;
    // Whether contingency notes are known to wait for the authority.
    virtual bool contingenciasAEnviar() = 0;
    virtual void transmiteContingencias() = 0;
};

class MontagemFechamento
{
public:
    // `ambiente` (not owned, lives for the run) gives the terminal's configuration and payment
    // forms; nullptr: a terminal with none. `aprovacao` (not owned, lives for the run) asks a
    // supervisor while a closing runs: the store-credit customer beyond the limit. nullptr:
    // nobody can approve, and what needs a supervisor is refused. `nota` (not owned, lives for
    // the run) issues the NFC-e; nullptr: no note can be issued on this run.
    explicit MontagemFechamento(AmbienteVenda *ambiente = nullptr, core::AprovacaoSupervisor *aprovacao = nullptr,
                                NotaFechamento *nota = nullptr);
    virtual ~MontagemFechamento() = default;

    // The approval a closing asks: one a test installed (core::setAprovacaoSupervisor) comes
    // first, then this assembly's. nullptr: none.
    core::AprovacaoSupervisor *aprovacao() const;

    // The terminal's payment-form names, in the payment-form table's order.
    QStringList nomesFormas() const;
    // The families of the payment forms (cash, agreement, cards, cheque, store credit).
    FamiliasFormas familias() const;
    // The closing panel's rules as this terminal reads them.
    RegrasFechamento::Config configPainel() const;
    // The closing sequence's configuration.
    ConfigFechamento configSequencia() const;

    // The services of a closing on the till's own store `loja`, which keeps the sale, the closing
    // record and the joint work with the document; the others as given (none owned, all outlive
    // the closing).
    ServicosFechamento servicos(GravacaoFechamentoFirebird &loja, ImpressoraFechamento *impressora,
                                ClienteCartao *cartao, EmissorDocumento *documento,
                                OperadorFechamento *operador) const;
    // The closing's printer steps on the receipt port `porta`.
    virtual std::unique_ptr<ImpressoraFechamento> impressora(const QString &porta) const;
    // The card client of a closing over the sale screen's card side.
    virtual std::unique_ptr<ClienteCartao> cartao(tef::TEFPrincipal &tef) const;
    // The card client that undoes or confirms what an earlier run left (recovery, cancellation).
    virtual std::unique_ptr<ClienteCartao> cartaoPendente() const;
    // The NFC-e issuer of a closing (see NotaFechamento::emissor); nullptr without one.
    EmissorDocumento *emissorNota(std::function<void(const QString &)> mensagem) const;
    // The next coupon number of the terminal's sequence, `digitos` wide; nothing when the
    // sequence could not be read.
    virtual std::optional<QString> proximoNumeroCupom(QSqlDatabase db, int digitos) const;
    // A note was authorised online: the authority answers again, so the contingency notes still
    // unsent go once the event loop is free.
    void notaAutorizadaOnline() const;

private:
    AmbienteVenda *m_ambiente;
    core::AprovacaoSupervisor *m_aprovacao;
    NotaFechamento *m_nota;
};

// The assembly installed for the run; without one, an assembly with no terminal, no approval and
// no note.
MontagemFechamento &montagemFechamento();
// Installs `montagem` for the run (nullptr: back to none).
void instalaMontagemFechamento(std::shared_ptr<MontagemFechamento> montagem);

} // namespace corvane::sale
