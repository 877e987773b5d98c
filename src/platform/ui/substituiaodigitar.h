// The one way every field of the program where a person types an amount (or a count) over the
// one it shows takes what is typed: the first character typed after the field got the keyboard
// replaces the whole text shown, however the keyboard got there (a click at the field's left, in
// its middle or at its right, Tab, Enter, the program putting it there) and wherever a click in
// the field left the cursor meanwhile. So "20" typed over "0,00" is 20,00, never "200,00" or
// "0,0020".
//
// The text shown is what the program put in the field (its value, or a text it gave back to be
// mended; a spin box's value set while it has the keyboard too): a key that edits in place
// (Backspace, Delete, the arrows, Home, End) and the first character typed make the text the
// person's own, which later characters go on editing until the
// field gets the keyboard again or the program puts a new text in it. The keyboard coming back
// with its window (after a dialog, a popup) is no getting it: a text being typed stays the
// person's own. The field's text is selected as it gets the keyboard, to show that it will be
// replaced. Read-only fields are left alone. Keys with Ctrl, Alt or Meta are never taken as
// typing.
#pragma once

class QWidget;

namespace corvane::ui {

// Gives `campo` (a QLineEdit or a QAbstractSpinBox) the behaviour above; a second call does
// nothing. Call it before installing filters that may swallow keys of the field: the behaviour
// acts on the keys that reach the field.
void substituiAoDigitar(QWidget *campo);

// The program gives `campo` the keyboard again with the text it shows to be typed over (an amount
// refused and given back to be mended): the field takes the focus (ui::focusControl), its text
// is selected, and the next character typed replaces it, as when it gets the keyboard.
void devolveTeclado(QWidget *campo);

} // namespace corvane::ui
