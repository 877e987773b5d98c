// The closing as this terminal and the logged-in operator set it up: the closing panel's rules,
// the closing sequence's configuration and the services a closing asks for outside the sale
// (the supervisor approval, the operator's questions). The program's composition
// (app/composicao.h) installs one for the run; the closing panel and the sale screen read it and
// never build these themselves, so what a running till asks is what its composition gave.
#pragma once

#include "sale/closing/regrasfechamento.h"
#include "sale/closing/sequenciafechamento.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace corvane::core {
class AprovacaoSupervisor;
}

namespace corvane::sale {

class MontagemFechamento
{
public:
    // `aprovacao` (not owned, lives for the run) asks a supervisor while a closing runs: the
    // store-credit customer beyond the limit. nullptr: nobody can approve, and what needs a
    // supervisor is refused.
    explicit MontagemFechamento(core::AprovacaoSupervisor *aprovacao = nullptr);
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
    // The closing sequence's configuration; `relogio` is the sale's clock.
    ConfigFechamento configSequencia(std::function<QDateTime()> relogio) const;

private:
    core::AprovacaoSupervisor *m_aprovacao;
};

// The assembly installed for the run; without one, an assembly with no approval.
MontagemFechamento &montagemFechamento();
// Installs `montagem` for the run (nullptr: back to none).
void instalaMontagemFechamento(std::shared_ptr<MontagemFechamento> montagem);

} // namespace corvane::sale
