/*
 * Names the till's application and sends every event delivery through entregaProtegida, so an
 * exception escaping a handler is reported and that event counts as not handled.
 */
#include "app/aplicacao.h"

#include "app/protecao.h"

namespace corvane::app {

AplicacaoPDV::AplicacaoPDV(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("CorvanePDV"));
}

bool AplicacaoPDV::notify(QObject *receiver, QEvent *event)
{
    return entregaProtegida([&] { return QApplication::notify(receiver, event); });
}

bool AplicacaoPDV::entregaProtegida(const std::function<bool()> &entrega)
{
    try {
        return entrega();
    } catch (...) {
        relataErro(QStringLiteral("Erro na aplicação"), std::current_exception());
        return false;
    }
}

} // namespace corvane::app
