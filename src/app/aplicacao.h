// The application object of the till: a QApplication whose event dispatch catches any error
// escaping an event handler, logs it and tells the operator instead of ending the program.
#pragma once

#include <QApplication>

#include <functional>

namespace corvane::app {

class AplicacaoPDV : public QApplication
{
public:
    AplicacaoPDV(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Runs one delivery of an event (`entrega` answers whether it was handled). An error it
    // raises is logged and told (protecao.h) and the event counts as not handled.
    static bool entregaProtegida(const std::function<bool()> &entrega);
};

} // namespace corvane::app
