// TfrmCaixa_Abertura ("Abertura de Caixa"): starts the till's business day.
//
// The sale screen's showing opens it modally while CaixaAberto is false and reads CaixaAberto
// afterwards. Confirm (the button or Enter, whatever control has the focus) takes the day's
// first document number from SEQUENCIA into NumeroCupom, hides the operator-message window,
// writes the business date, "ABERTO" and that number into the shop settings, offers a cash
// supply (TfrmSuprimento, owned by this window), sets CaixaAberto and closes. Cancel ("&Fechar"
// or Esc) asks whether to give up the opening; yes ends the program without writing anything.
//
// A document number that cannot be taken refuses the opening with the reason shown, and so
// does a failing update: the window stays open and CaixaAberto keeps its value.
// The opener deletes the window after it closed.
#pragma once

#include "backoffice/ambiente.h"

#include <QDialog>
#include <QSqlDatabase>

#include <functional>

class QDateEdit;
class QLineEdit;
class QPushButton;

namespace corvane::backoffice {

class TfrmCaixa_Abertura : public QDialog
{
    Q_OBJECT
public:
    // `db`: the local database; an invalid handle takes the program's connection.
    explicit TfrmCaixa_Abertura(Ambiente &ambiente, QWidget *parent = nullptr, QSqlDatabase db = QSqlDatabase());

    // The confirm and cancel actions of the window's keys and buttons.
    void Confirmar();
    void Cancelar();

    QDateEdit *ed_data() const { return m_data; }
    QLineEdit *ed_operador() const { return m_operador; }
    QLineEdit *ed_caixa() const { return m_caixa; }
    QPushButton *bt_confirmar() const { return m_confirmar; }
    QPushButton *bt_fechar() const { return m_fechar; }

    // How giving up the opening ends the program; by default the application's event loops
    // are told to end (tests install their own). An empty function restores the default.
    static void setEncerraAplicacao(std::function<void()> encerra);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    bool trataTecla(QEvent *event);

    Ambiente &m_ambiente;
    QSqlDatabase m_db;
    QDateEdit *m_data = nullptr;
    QLineEdit *m_operador = nullptr;
    QLineEdit *m_caixa = nullptr;
    QPushButton *m_confirmar = nullptr;
    QPushButton *m_fechar = nullptr;
};

} // namespace corvane::backoffice
