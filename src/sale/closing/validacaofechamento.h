// CONFIRMAR's checks of the amounts, in the order the till runs them. Each answers the refusal
// text to show (red, 1.5 s) or nothing when the sale may go on. Cash amounts are compared in
// ten-thousandths (value × 10,000, rounded).
#pragma once

#include "sale/core/vendafechamento.h"

#include <QString>

#include <functional>
#include <optional>

namespace corvane::sale {

// Change, pagamentos, negative values and the total paid (checks 1 to 5).
std::optional<QString> validaValores(const VendaFechamento &venda, const FamiliasFormas &familias);

// The card values against the total to pay: "Valor em Cartão maior que o cupom!".
std::optional<QString> validaCartoes(const VendaFechamento &venda, const FamiliasFormas &familias);

// The agreement (convênio) credit limit, asked only when agreement pagamentos are used and the
// sale has a customer. `limite` gives the customer's limit (nothing when no row); `emAberto`
// the open instalments of the customer on the shop's server. Answers the dialog text when
// the products total would exceed the limit.
struct ConsultaConvenio
{
    std::function<std::optional<double>(int codCliente)> limite;
    std::function<double(int codCliente)> emAberto;
};
std::optional<QString> validaConvenio(const VendaFechamento &venda, const FamiliasFormas &familias,
                                      const ConsultaConvenio &consulta);

} // namespace corvane::sale
