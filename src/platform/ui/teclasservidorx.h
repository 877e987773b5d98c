// Keys of an X server that must not be lost while a modal window comes or goes.
//
// The X server gives a key to the window that has its keyboard focus, and a window the program
// shows gets that focus a round trip later. Meanwhile (and for every key still unread in the
// connection when the window came) the keys are addressed to the window under it, which the new
// modal window blocks: Qt drops them there. A barcode scanner types on through the moment the
// sale shows a window of its own (the salesperson, a question), so a code would be cut in two
// or lost. Here such a key is held, with every key after it, until a window that takes it has
// the focus; then they are given back through the X server in the order typed, with their own
// times, and the windows' own rules say whose key each is. Keys held longer than LimiteFocoMs
// (a focus that never comes) go their usual way.
//
// Only on the X server's platform ("xcb"); elsewhere nothing is installed.
#pragma once

#include <functional>

class QObject;

namespace corvane::ui {

inline constexpr int LimiteFocoMs = 3000;

// Installs the filter once for the application (idempotent); answers whether it is installed.
bool preservaTeclasDoServidorX();

// Calls `depois` from `contexto`'s event loop once every key the X server had read when this was
// asked has been given to its window (those held here and given back included): a round trip
// through the server, whose answer comes behind those keys. A busy program reads keys late, and
// the program's own clock cannot tell whether a key is still on its way. Nothing is called when
// `contexto` is gone by then. False (and `depois` is not called) where the filter is not
// installed.
bool aposTeclasDoServidorX(QObject *contexto, std::function<void()> depois);

} // namespace corvane::ui
