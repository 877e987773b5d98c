// Corvane PDV: the till program.
#include "app/aplicacao.h"
#include "app/startup.h"
#include "sale/registro.h"

int main(int argc, char **argv)
{
    corvane::app::AplicacaoPDV app(argc, argv);
    // The windows of the sale plug into the frame before it shows anything.
    corvane::sale::registrarJanelasVenda();
    corvane::app::Startup startup(QCoreApplication::arguments());
    return startup.executa();
}
