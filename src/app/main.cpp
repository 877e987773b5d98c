// Corvane PDV: the till program.
#include "app/aplicacao.h"
#include "app/startup.h"

int main(int argc, char **argv)
{
    corvane::app::AplicacaoPDV app(argc, argv);
    corvane::app::Startup startup(QCoreApplication::arguments());
    return startup.executa();
}
