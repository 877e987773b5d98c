// The program's windows are drawn for the till's usual screen, 1366×768. On a larger screen a
// window grows with it in proportion, as the sale screen does: its fonts (set or in its style
// sheets), the sizes it fixed, its own size and the places of the pieces it placed by hand. On
// any screen a window is kept inside the screen's available area, so nothing of it is hidden.
//
// The dialog service applies this to every form and message box it shows; a window that sizes
// and scales itself (the sale screen) says so with the property EscalaPropria.
#pragma once

#include <QSize>

class QScreen;
class QWidget;

namespace corvane::ui {

inline constexpr QSize TelaProjeto{1366, 768};

// Set to true on a window that scales itself: it is then only kept inside the screen.
inline constexpr const char *EscalaPropria = "escalaPropria";

// How much larger than the design screen `tela` is: the smaller of the two ratios, never below
// 1 (a smaller screen keeps the drawn sizes; the window is fitted instead). 1 without a screen.
double escalaDaTela(const QScreen *tela);

// The screen a window will show on: its owner's, else its own.
QScreen *telaDaJanela(const QWidget &janela);

// Scales `janela` to its screen (once: a window shown again keeps its scale) and fits it inside
// the screen's available area, centred when it was centred.
void ajustaJanelaATela(QWidget &janela);

// Only fits: `janela` no larger than the available area of its screen, and inside it.
void cabeNaTela(QWidget &janela);

} // namespace corvane::ui
