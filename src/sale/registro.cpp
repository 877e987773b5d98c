#include "sale/registro.h"

#include "app/janelas.h"
#include "sale/tfrmvenda.h"

namespace corvane::sale {

void registrarJanelasVenda()
{
    app::Janelas::registrar(QStringLiteral("TfrmVenda"), [](QWidget *owner) -> QDialog * {
        return new TfrmVenda(owner);
    });
}

} // namespace corvane::sale
