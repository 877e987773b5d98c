// Small pieces shared by the sale screen's in-window panels (item cancellation, item discount):
// keeping the focus in the panel's field, echoing to the customer pole display, and holding
// the input lock for one step.
#pragma once

#include <QObject>
#include <QString>

class QLineEdit;
class QWidget;

namespace corvane::sale {

// Gives the focus back to `campo` when it leaves it while `painel` and the field are shown.
class MantemFoco : public QObject
{
public:
    MantemFoco(QLineEdit *campo, QWidget *painel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_campo;
    QWidget *m_painel;
};

// Writes to the customer pole display while it is open; `novaLinha` then starts a new line.
void mostraNoDisplay(const QString &texto, bool novaLinha = false);

// Input stays locked while a step of a panel runs, and is released however it ends.
struct TravaEntrada
{
    TravaEntrada();
    ~TravaEntrada();
    TravaEntrada(const TravaEntrada &) = delete;
    TravaEntrada &operator=(const TravaEntrada &) = delete;
};

} // namespace corvane::sale
