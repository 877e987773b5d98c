// TfrmMsg_Operador: the operator-message window ("Mensagem ao Operador"), created at start-up
// and kept for the whole run; the sale shows a text in `lb_msg` while it works.
#pragma once

#include <QWidget>

class QLabel;

namespace corvane::app {

class TfrmMsg_Operador : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmMsg_Operador(QWidget *parent = nullptr);
    QLabel *lb_msg() const { return m_msg; }

private:
    QLabel *m_msg = nullptr;
};

extern TfrmMsg_Operador *frmMsg_Operador;

} // namespace corvane::app
