// A keyboard on an X server for the tests: keys pressed through the server's XTest extension,
// each at its own deadline on the monotonic clock (the n-th key at start + n × interval), so a
// late wake-up of this process shifts one key and never the rhythm of the keys after it.
#pragma once

#include <QString>

#include <optional>

namespace corvane::sale::teste {

class TecladoXTest
{
public:
    explicit TecladoXTest(const QString &display);
    ~TecladoXTest();
    TecladoXTest(const TecladoXTest &) = delete;
    TecladoXTest &operator=(const TecladoXTest &) = delete;

    // The server was reached and has XTest.
    bool pronto() const { return m_display != nullptr; }

    // Types `texto` (digits, letters, ",", "\n" as the Return key), each key pressed and released
    // at its deadline, `intervaloMs` apart. Answers how late, at most, a key reached the
    // server after its deadline (ms), or nothing when a key could not be typed.
    std::optional<double> digita(const QString &texto, int intervaloMs);

    // The key named `tecla` (an X key name: "Return", "F12", ...) pressed, held down for
    // `ms` and released, the server repeating it meanwhile as it repeats a key held down.
    bool segura(const QString &tecla, int ms);
    // The key named `tecla` pressed and released at once.
    bool aperta(const QString &tecla);
    // The server's code of the key named `tecla` (0: none).
    int codigo(const QString &tecla) const;
    // The server repeats a key held down after `atrasoMs`, every `intervaloMs`.
    bool repete(int atrasoMs, int intervaloMs);

    // The pointer moved to (`x`, `y`) on the screen and its first button pressed and released
    // there, as a hand clicks.
    bool clica(int x, int y);

private:
    void *m_display = nullptr; // Display *
};

// The X connection `display` (a Display *, a program's own) gets a key held down as presses
// with no release in between (the server's detectable auto-repeat). False when the server
// cannot.
bool repeticaoDetectavel(void *display);

} // namespace corvane::sale::teste
