// The on-screen numeric keypad of the touch forms: digits 0-9, erase and Enter. A press is
// delivered as a real key event to the control of the keypad's window that has (or last had)
// the focus, so the window's own key rules apply to it exactly as to the keyboard. The
// buttons never take the focus themselves.
#pragma once

#include <QWidget>

namespace corvane::app {

class TecladoNumerico : public QWidget
{
    Q_OBJECT
public:
    explicit TecladoNumerico(QWidget *parent = nullptr);

    static constexpr int Largura = 3 * 64 + 4 * 4;

    // Sends a press and release of `key` (with `texto`) to `alvo`.
    static void enviaTecla(QWidget *alvo, int key, const QString &texto);

private:
    void pressiona(int key, const QString &texto);
};

} // namespace corvane::app
