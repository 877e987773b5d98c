/*
 * Registers the sale windows at start-up. It adds a factory for "TfrmVenda" and a product-search
 * responder, both capturing `ambiente` by reference. It binds the price-lookup command, then runs
 * the customer, closing and cancellation registrations in that order.
 */
#include "sale/ui/registro.h"

#include "platform/ui/janelas.h"
#include "sale/ui/cancelamentovenda.h"
#include "sale/ui/fechamentovenda.h"
#include "sale/ui/janelascliente.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/tfrmconsultapreco.h"
#include "sale/ui/tfrmconsultaproduto.h"
#include "sale/ui/tfrmvenda.h"

namespace corvane::sale {

void registrarJanelasVenda(AmbienteVenda &ambiente)
{
    // The lambda keeps a reference to `ambiente`, used each time the window is created.
    ui::Janelas::registrar(QStringLiteral("TfrmVenda"), [&ambiente](QWidget *owner) -> QDialog * {
        return new TfrmVenda(owner, ambiente);
    });
    janelasVenda().responde<PesquisaProduto>(
        [&ambiente](QWidget *dono, const QString &texto) { return abrePesquisaProduto(ambiente, dono, texto); });
    // abreConsultaPreco takes the sale window itself, so this command needs no `ambiente`.
    janelasVenda().registraComando(Comando::ConsultaPrecos, abreConsultaPreco);
    registrarJanelasCliente(ambiente);
    registrarFechamentoVenda();
    registrarCancelamentoVenda();
}

} // namespace corvane::sale
