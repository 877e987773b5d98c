/*
 * Registers the sale screen under the name TfrmVenda in the window registry, and sets the sale's
 * product-search hook and its price-check command handler.
 */
#include "sale/registro.h"

#include "app/janelas.h"
#include "sale/janelasvenda.h"
#include "sale/tfrmconsultapreco.h"
#include "sale/tfrmconsultaproduto.h"
#include "sale/tfrmvenda.h"

namespace corvane::sale {

void registrarJanelasVenda()
{
    app::Janelas::registrar(QStringLiteral("TfrmVenda"), [](QWidget *owner) -> QDialog * {
        return new TfrmVenda(owner);
    });
    janelasVenda().pesquisaProduto = abrePesquisaProduto;
    janelasVenda().registraComando(Comando::ConsultaPrecos, abreConsultaPreco);
}

} // namespace corvane::sale
