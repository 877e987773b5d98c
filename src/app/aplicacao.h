// The application object of the till: a QApplication whose event dispatch catches any error
// escaping an event handler, logs it and tells the operator instead of ending the program.
#pragma once

#include <QApplication>

namespace corvane::app {

class AplicacaoPDV : public QApplication
{
public:
    AplicacaoPDV(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace corvane::app
