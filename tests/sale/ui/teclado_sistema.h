// Keys as the window system gives them to the program, for the tests that type at the till's pace.
//
// Each key is queued behind what the program has already posted (a lower priority than its own
// posted events, as the window system's queue is read after them), delivered on its turn to the
// widget that has the keyboard at that moment, and stamped with the time it was typed: a scanner's
// keys two milliseconds apart, a person's far apart.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace corvane::sale::teste {

class TecladoSistema : public QObject
{
public:
    // A code and its Enter, as fast as a scanner types.
    void escaneia(const QString &codigo)
    {
        for (const QChar c : codigo)
            tecla(c.isDigit() ? Qt::Key_0 + c.digitValue() : int(c.toUpper().unicode()), QString(c), 2);
        tecla(Qt::Key_Return, QStringLiteral("\r"), 2);
    }
    // Keys typed by a person (Enter as "\r").
    void digita(const QString &texto)
    {
        for (const QChar c : texto) {
            if (c == QLatin1Char('\r'))
                tecla(Qt::Key_Return, QStringLiteral("\r"), 250);
            else
                tecla(c.isDigit() ? Qt::Key_0 + c.digitValue() : int(c.toUpper().unicode()), QString(c), 250);
        }
    }
    // Keys still queued.
    int naFila() const { return m_naFila; }
    // Key presses that came when no widget had the keyboard.
    int perdidas() const { return m_perdidas; }
    // The class of the window each key press was given to, in order.
    const QStringList &janelas() const { return m_janelas; }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != TipoTecla)
            return QObject::event(e);
        const auto *t = static_cast<const Tecla *>(e);
        --m_naFila;
        QWidget *alvo = QApplication::focusWidget();
        if (!alvo)
            alvo = QApplication::activeModalWidget();
        if (!alvo)
            alvo = QApplication::activeWindow();
        if (!alvo) {
            if (t->tipo == QEvent::KeyPress)
                ++m_perdidas;
            return true;
        }
        if (t->tipo == QEvent::KeyPress)
            m_janelas << QString::fromLatin1(alvo->window()->metaObject()->className());
        QKeyEvent k(t->tipo, t->tecla, Qt::NoModifier, t->texto);
        k.setTimestamp(t->hora);
        QApplication::sendEvent(alvo, &k);
        return true;
    }

private:
    static constexpr QEvent::Type TipoTecla = QEvent::Type(QEvent::User + 261);
    struct Tecla : QEvent
    {
        Tecla(QEvent::Type t, int k, const QString &x, quint64 h) : QEvent(TipoTecla), tipo(t), tecla(k), texto(x), hora(h) {}
        QEvent::Type tipo;
        int tecla;
        QString texto;
        quint64 hora;
    };
    void tecla(int k, const QString &texto, int intervaloMs)
    {
        m_hora += quint64(intervaloMs);
        for (const QEvent::Type tipo : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QApplication::postEvent(this, new Tecla(tipo, k, texto, m_hora), Qt::LowEventPriority);
            ++m_naFila;
        }
    }
    quint64 m_hora = 1000;
    int m_naFila = 0;
    int m_perdidas = 0;
    QStringList m_janelas;
};

// A form the scripted dialog service was given, shown as the program shows it (modal, with the
// keyboard) until it closes; `aoMostrar` runs once it is up.
inline int comoModal(QDialog &form, const std::function<void()> &aoMostrar = {})
{
    QEventLoop laco;
    QObject::connect(&form, &QDialog::finished, &laco, &QEventLoop::quit);
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, &form, [&form] { form.reject(); });
    limite.start(60000);
    form.open();
    form.activateWindow();
    // The window system gives it the keyboard, as it does a modal window of the program.
    QElapsedTimer ativacao;
    ativacao.start();
    while (QApplication::activeWindow() != &form && ativacao.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (aoMostrar)
        aoMostrar();
    if (form.isVisible())
        laco.exec();
    return form.result();
}

} // namespace corvane::sale::teste
