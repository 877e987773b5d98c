/*
 * Sends fake keyboard and pointer input to an X server through XTest, over one Xlib connection
 * that the constructor opens and the destructor closes. Each method turns a key name or character
 * into the server's key code, sends the press and the release, and calls XSync so the server has
 * taken the events before the method returns. digita types from a thread of its own, sleeping to
 * absolute deadlines and keeping the worst delay between a deadline and the server's answer.
 */
#include "teclado_xtest.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace corvane::sale::teste {

namespace {

Display *dpy(void *d)
{
    return static_cast<Display *>(d);
}

// Carries whole seconds out of the nanoseconds: tv_nsec 900000000 plus 300000000 gives tv_sec + 1
// and tv_nsec 200000000.
timespec soma(timespec t, long long ns)
{
    ns += t.tv_nsec;
    t.tv_sec += time_t(ns / 1000000000LL);
    t.tv_nsec = long(ns % 1000000000LL);
    return t;
}

// The difference is b minus a, negative when b is earlier; a negative nanosecond part is offset by
// the seconds part.
double msEntre(const timespec &a, const timespec &b)
{
    return double(b.tv_sec - a.tv_sec) * 1000.0 + double(b.tv_nsec - a.tv_nsec) / 1.0e6;
}

} // namespace

// m_display stays null unless the connection opens and the server has XTest, and every method
// checks it first.
TecladoXTest::TecladoXTest(const QString &display)
{
    Display *d = XOpenDisplay(display.toLocal8Bit().constData());
    if (!d)
        return;
    int evento = 0, erro = 0, maior = 0, menor = 0;
    if (!XTestQueryExtension(d, &evento, &erro, &maior, &menor)) {
        XCloseDisplay(d);
        return;
    }
    m_display = d;
}

TecladoXTest::~TecladoXTest()
{
    if (m_display)
        XCloseDisplay(dpy(m_display));
}

std::optional<double> TecladoXTest::digita(const QString &texto, int intervaloMs)
{
    if (!m_display)
        return std::nullopt;
    Display *d = dpy(m_display);
    std::vector<KeyCode> teclas;
    // Every character is mapped before any key is sent, so one that cannot be mapped, such as "."
    // or "É", types nothing at all.
    for (const QChar c : texto) {
        KeySym simbolo = NoSymbol;
        if (c == QLatin1Char('\n'))
            simbolo = XK_Return;
        else if (c == QLatin1Char(','))
            simbolo = XK_comma;
        else if (c.isDigit() || (c.isLetter() && c.unicode() < 0x80))
            simbolo = XStringToKeysym(QString(c.toLower()).toLatin1().constData());
        const KeyCode codigo = simbolo == NoSymbol ? 0 : XKeysymToKeycode(d, simbolo);
        if (codigo == 0)
            return std::nullopt;
        teclas.push_back(codigo);
    }
    // The keys go from a thread of their own, at the real-time priority where the system grants
    // it (as root), so that other work on the machine does not delay a key.
    double atraso = 0;
    // The thread captures locals by reference; the join before the return keeps them alive, and
    // atraso is read only after that join.
    std::thread tecladista([&] {
        sched_param prioridade{};
        prioridade.sched_priority = sched_get_priority_min(SCHED_FIFO);
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &prioridade);
        // Sending what is queued before taking the start time keeps earlier requests from delaying
        // the first key.
        XSync(d, False);
        timespec inicio{};
        clock_gettime(CLOCK_MONOTONIC, &inicio);
        for (size_t n = 0; n < teclas.size(); ++n) {
            // Each deadline counts from the start: at 50 ms, key 3 is due at start + 150 ms even
            // when key 2 was late.
            const timespec prazo = soma(inicio, (long long)n * intervaloMs * 1000000LL);
            // clock_nanosleep returns nonzero when a signal interrupts it, so the absolute sleep
            // is simply repeated.
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &prazo, nullptr) != 0) {
            }
            XTestFakeKeyEvent(d, teclas[n], True, CurrentTime);
            XTestFakeKeyEvent(d, teclas[n], False, CurrentTime);
            // The server has taken (and stamped) the key once it answered.
            XSync(d, False);
            timespec agora{};
            clock_gettime(CLOCK_MONOTONIC, &agora);
            // The delay is measured after the server's reply, so it includes the round trip.
            atraso = std::max(atraso, msEntre(prazo, agora));
        }
    });
    tecladista.join();
    return atraso;
}

bool TecladoXTest::segura(const QString &tecla, int ms)
{
    if (!m_display)
        return false;
    Display *d = dpy(m_display);
    const KeySym simbolo = XStringToKeysym(tecla.toLatin1().constData());
    const KeyCode codigo = simbolo == NoSymbol ? 0 : XKeysymToKeycode(d, simbolo);
    if (codigo == 0)
        return false;
    XTestFakeKeyEvent(d, codigo, True, CurrentTime);
    XSync(d, False);
    // For 1500 ms this gives 1 s and 500000000 ns; an interrupted nanosleep writes the time left
    // back into espera and resumes with it.
    if (ms > 0) {
        timespec espera{};
        espera.tv_sec = ms / 1000;
        espera.tv_nsec = long(ms % 1000) * 1000000L;
        while (nanosleep(&espera, &espera) != 0) {
        }
    }
    XTestFakeKeyEvent(d, codigo, False, CurrentTime);
    XSync(d, False);
    return true;
}

bool TecladoXTest::aperta(const QString &tecla)
{
    return segura(tecla, 0);
}

bool TecladoXTest::repete(int atrasoMs, int intervaloMs)
{
    if (!m_display)
        return false;
    Display *d = dpy(m_display);
    XAutoRepeatOn(d);
    const bool feito = XkbSetAutoRepeatRate(d, XkbUseCoreKbd, unsigned(atrasoMs), unsigned(intervaloMs));
    XSync(d, False);
    return feito;
}

int TecladoXTest::codigo(const QString &tecla) const
{
    if (!m_display)
        return 0;
    const KeySym simbolo = XStringToKeysym(tecla.toLatin1().constData());
    return simbolo == NoSymbol ? 0 : int(XKeysymToKeycode(dpy(m_display), simbolo));
}

bool repeticaoDetectavel(void *display)
{
    if (!display)
        return false;
    Bool suportada = False;
    // Asks the server to send a key held down on the caller's connection as presses with no
    // release; true only when the request succeeded and the server supports it.
    const Bool feito = XkbSetDetectableAutoRepeat(dpy(display), True, &suportada);
    XSync(dpy(display), False);
    return feito && suportada;
}

bool TecladoXTest::clica(int x, int y)
{
    if (!m_display)
        return false;
    Display *d = dpy(m_display);
    // The && stops at the first failed request, so a failed move sends no click.
    const bool feito = XTestFakeMotionEvent(d, -1, x, y, CurrentTime) && XTestFakeButtonEvent(d, 1, True, CurrentTime)
                       && XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    return feito;
}

} // namespace corvane::sale::teste
