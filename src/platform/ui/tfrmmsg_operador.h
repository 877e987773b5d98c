// TfrmMsg_Operador: the operator-message window ("Mensagem ao Operador"), created at start-up
// and kept for the whole run; the sale shows a text in `lb_msg` while it works: white bold
// text over a painted background, with an icon at the left.
//
// Showing it puts the program's pointer into the hourglass and lets pending events run (so it
// is painted at once); hiding it leaves the program with no pointer, as the till runs from
// the keyboard. The pointer comes back when the window is destroyed.
#pragma once

#include <QWidget>

class QLabel;

namespace corvane::ui {

class TfrmMsg_Operador : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmMsg_Operador(QWidget *parent = nullptr);
    ~TfrmMsg_Operador() override;
    QLabel *lb_msg() const { return m_msg; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The program-wide pointer (one override of ours, changed in place).
    void definePonteiro(Qt::CursorShape forma);

    static constexpr int TamanhoIcone = 48;
    static constexpr int Margem = 12;
    QLabel *m_msg = nullptr;
    bool m_ponteiro = false;
};

extern TfrmMsg_Operador *frmMsg_Operador;

} // namespace corvane::ui
