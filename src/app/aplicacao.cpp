#include "app/aplicacao.h"

#include "app/protecao.h"

namespace corvane::app {

AplicacaoPDV::AplicacaoPDV(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("CorvanePDV"));
}

bool AplicacaoPDV::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        relataErro(QStringLiteral("Erro na aplicação"), std::current_exception());
        return false;
    }
}

} // namespace corvane::app
