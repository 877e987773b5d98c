// Small pieces shared by the sale screen's in-window panels (item cancellation, item discount):
// keeping the focus in the panel's field, echoing to the customer pole display, and holding
// the input lock for one step.
#pragma once

#include <QObject>
#include <QString>

class QDialog;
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

// Sizes a window the sale screen opens to its content (`colunas` characters wide, `linhas`
// lines high in the window's font, never smaller than its layout asks nor larger than the sale
// screen) and centres it on the sale screen.
void ajustaAoConteudo(QDialog *janela, int colunas, int linhas);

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
