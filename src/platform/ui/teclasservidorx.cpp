#include "platform/ui/teclasservidorx.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace corvane::ui {

namespace {

// The Qt window of an X window id, or none.
QWindow *janelaDoId(xcb_window_t id)
{
    for (QWindow *w : QGuiApplication::allWindows())
        if (w->handle() && xcb_window_t(w->winId()) == id)
            return w;
    return nullptr;
}

// A window that takes keys now: shown, and not behind a modal window that is not its own.
bool recebeTeclas(QWindow *janela)
{
    if (!janela || !janela->isVisible())
        return false;
    QWindow *modal = QGuiApplication::modalWindow();
    if (!modal || !modal->isVisible() || janela == modal)
        return true;
    if (janela->type() == Qt::Popup || janela->type() == Qt::ToolTip)
        return true;
    return modal->isAncestorOf(janela, QWindow::IncludeTransients);
}

// Keys Qt has read and not yet given to their window go to it before a modal window blocks it:
// given after, they would be dropped. The modal window is about to be shown when its widget
// gets its show event.
class AntesDoModal : public QObject
{
public:
    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        if (evento->type() == QEvent::Show && alvo->isWidgetType()) {
            const auto *w = static_cast<QWidget *>(alvo);
            if (w->isWindow() && w->windowModality() != Qt::NonModal)
                QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
        }
        return false;
    }
};

class TeclasServidorX : public QAbstractNativeEventFilter
{
public:
    explicit TeclasServidorX(xcb_connection_t *conexao) : m_conexao(conexao)
    {
        // The marks of aposTeclas go to a window of their own, never shown: it lives as long as
        // the program, so no mark is lost with a window that closed on its way.
        static const char nome[] = "_CORVANE_TECLAS_LIDAS";
        xcb_intern_atom_reply_t *atomo =
            xcb_intern_atom_reply(m_conexao, xcb_intern_atom(m_conexao, 0, sizeof nome - 1, nome), nullptr);
        m_tipoMarca = atomo ? atomo->atom : XCB_ATOM_NONE;
        std::free(atomo);
        const xcb_screen_t *tela = xcb_setup_roots_iterator(xcb_get_setup(m_conexao)).data;
        m_janelaMarca = xcb_generate_id(m_conexao);
        xcb_create_window(m_conexao, XCB_COPY_FROM_PARENT, m_janelaMarca, tela->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(m_conexao);
        // While keys are held, whether a window takes them is looked at again now and then:
        // the focus reaches Qt's windows after the X event that brought it.
        m_olhar.setInterval(10);
        QObject::connect(&m_olhar, &QTimer::timeout, [this] { devolveSePuder(); });
    }

    bool nativeEventFilter(const QByteArray &tipo, void *mensagem, qintptr *) override
    {
        if (tipo != "xcb_generic_event_t")
            return false;
        auto *evento = static_cast<xcb_generic_event_t *>(mensagem);
        const uint8_t t = evento->response_type & 0x7f;
        if (t == XCB_CLIENT_MESSAGE) {
            const auto *m = reinterpret_cast<const xcb_client_message_event_t *>(evento);
            if (m->window != m_janelaMarca || m->type != m_tipoMarca || m_tipoMarca == XCB_ATOM_NONE)
                return false;
            marcaChegou(m->data.data32[0]);
            return true;
        }
        if (t != XCB_KEY_PRESS && t != XCB_KEY_RELEASE)
            return false;
        const auto *tecla = reinterpret_cast<const xcb_key_press_event_t *>(evento);
        const bool devolvida = (evento->response_type & 0x80) && m_aCaminho > 0;
        if (devolvida)
            --m_aCaminho;
        // Keys held come first: this one waits behind them. A key given back finds its window,
        // unless the focus went elsewhere meanwhile; a new key waits behind those on their way.
        if (m_retidas.isEmpty() && (devolvida || m_aCaminho == 0)) {
            QWindow *foco = QGuiApplication::focusWindow();
            QWindow *alvo = foco ? foco : janelaDoId(tecla->event);
            if (alvo == nullptr || recebeTeclas(alvo))
                return false;
        }
        if (m_retidas.isEmpty() && m_aCaminho > 0 && !devolvida) {
            // Behind the keys on their way, to the same window.
            envia(*tecla, m_destinoCaminho);
            return true;
        }
        if (m_retidas.isEmpty())
            m_espera.start();
        xcb_key_press_event_t copia = *tecla;
        copia.response_type = t;
        m_retidas << copia;
        if (!m_olhar.isActive())
            m_olhar.start();
        devolveSePuder();
        return true;
    }

    // See aposTeclasDoServidorX.
    bool aposTeclas(QObject *contexto, std::function<void()> depois)
    {
        if (m_tipoMarca == XCB_ATOM_NONE)
            return false;
        const quint32 numero = ++m_ultimaMarca;
        Marca marca{QPointer<QObject>(contexto), std::move(depois), {}};
        marca.pedida.start();
        m_marcas.insert(numero, std::move(marca));
        enviaMarca(numero);
        xcb_flush(m_conexao);
        return true;
    }

private:
    struct Marca
    {
        QPointer<QObject> contexto;
        std::function<void()> depois;
        QElapsedTimer pedida;
    };

    void enviaMarca(quint32 numero)
    {
        xcb_client_message_event_t m;
        std::memset(&m, 0, sizeof m);
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = m_janelaMarca;
        m.type = m_tipoMarca;
        m.data.data32[0] = numero;
        // No event mask: the event goes to the window's creator, this connection, behind every
        // event the server queued for it before.
        xcb_send_event(m_conexao, false, m_janelaMarca, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&m));
    }

    void marcaChegou(quint32 numero)
    {
        // Keys held here, or given back and not yet come again, were read before the mark: it
        // goes behind them.
        if (!m_retidas.isEmpty()) {
            m_marcasRetidas << numero;
            return;
        }
        if (m_aCaminho > 0 && m_marcas.value(numero).pedida.elapsed() < LimiteFocoMs) {
            enviaMarca(numero);
            xcb_flush(m_conexao);
            return;
        }
        Marca marca = m_marcas.take(numero);
        // The keys read before it are queued for their windows: the answer is posted behind them.
        if (marca.contexto && marca.depois)
            QMetaObject::invokeMethod(marca.contexto.data(), std::move(marca.depois), Qt::QueuedConnection);
    }

    void envia(xcb_key_press_event_t tecla, xcb_window_t destino)
    {
        tecla.event = destino;
        xcb_send_event(m_conexao, false, destino,
                       tecla.response_type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char *>(&tecla));
        ++m_aCaminho;
    }

    // Gives the held keys back, in order, once a window takes them (or after the limit).
    void devolveSePuder()
    {
        if (m_retidas.isEmpty()) {
            m_olhar.stop();
            return;
        }
        // Keys still on their way were typed before these: they come first.
        const bool noPrazo = m_espera.elapsed() < LimiteFocoMs;
        if (m_aCaminho > 0 && noPrazo)
            return;
        QWindow *foco = QGuiApplication::focusWindow();
        const bool pronto = recebeTeclas(foco);
        if (!pronto && noPrazo)
            return;
        QWindow *destino = pronto ? foco : janelaDoId(m_retidas.first().event);
        if (!destino || !destino->handle()) {
            // No window of ours to give them to: they go as they came.
            for (const xcb_key_press_event_t &k : std::as_const(m_retidas))
                envia(k, k.event);
        } else {
            m_destinoCaminho = xcb_window_t(destino->winId());
            for (const xcb_key_press_event_t &k : std::as_const(m_retidas))
                envia(k, m_destinoCaminho);
        }
        m_retidas.clear();
        for (const quint32 numero : std::exchange(m_marcasRetidas, {}))
            enviaMarca(numero);
        m_olhar.stop();
        xcb_flush(m_conexao);
    }

    xcb_connection_t *m_conexao;
    QList<xcb_key_press_event_t> m_retidas; // held, in the order typed
    int m_aCaminho = 0;                     // given back and not yet come again
    xcb_window_t m_destinoCaminho = 0;
    QElapsedTimer m_espera;                 // since the first key held
    QTimer m_olhar;
    xcb_window_t m_janelaMarca = 0;         // where the marks of aposTeclas go
    xcb_atom_t m_tipoMarca = XCB_ATOM_NONE;
    quint32 m_ultimaMarca = 0;
    QHash<quint32, Marca> m_marcas;         // asked, not yet come back
    QList<quint32> m_marcasRetidas;         // come back behind held keys
};

TeclasServidorX *filtroInstalado = nullptr;

} // namespace

bool preservaTeclasDoServidorX()
{
    TeclasServidorX *&filtro = filtroInstalado;
    if (filtro)
        return true;
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    filtro = new TeclasServidorX(x11->connection());
    app->installNativeEventFilter(filtro);
    app->installEventFilter(new AntesDoModal);
    return true;
}

bool aposTeclasDoServidorX(QObject *contexto, std::function<void()> depois)
{
    return filtroInstalado && filtroInstalado->aposTeclas(contexto, std::move(depois));
}

} // namespace corvane::ui
