// Scanner codes typed into a window the sale opened by itself.
//
// While a sale step runs (the opening of a sale asks for the salesperson, a product is refused
// with a message) or the sale screen is being shown (the recovery's question), the sale opens
// windows of its own over the screen. A barcode scanner does not look at the screen: it goes on
// typing codes, each a burst of characters a few milliseconds apart ended by Enter. Such a burst
// is a code for the sale, never an answer to the window: it joins the sale screen's held keys
// and is registered after the window closed and the step ended, in the order it was read.
// What a person types reaches the window as typed, at most IntervaloLeituraMs later (a character
// waits that long to see whether a burst follows it), and a round trip of the window system more:
// a busy program reads keys late, so the next key of a scan may be on its way already when the
// program's own clock says the pause is over. The characters go to the window only once the
// window system confirms that every key it had read has come (and none continued the burst).
//
// A window that takes scanner codes itself sets its property "aceitaLeitor" to true.
#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>

class QKeyEvent;
class QWidget;

namespace corvane::sale {

class LeitorJanelas : public QObject
{
    Q_OBJECT
public:
    // The longest pause between two keys of one scan, and the fewest characters before its Enter.
    static constexpr int IntervaloLeituraMs = 35;
    static constexpr int MinimoCaracteres = 4;

    // `paraVenda`: puts a key press among the sale screen's held keys.
    explicit LeitorJanelas(std::function<void(const QKeyEvent &)> paraVenda, QObject *parent = nullptr);

    // Asks the window system to call `depois`, from the event loop, once every key it had read
    // when asked has been given to the program. By default the X server's round trip
    // (platform/ui/teclasservidorx.h) where it is installed, elsewhere the keys already queued.
    using Confirmacao = std::function<void(std::function<void()> depois)>;
    void setConfirmacao(Confirmacao confirmacao);

    // A key press for the sale screen itself (typed there, or held by it): a burst that goes on
    // in a window opened meanwhile is the same code.
    void teclaDaVenda(const QKeyEvent &tecla);
    // A key for `alvo`, a control of a window the sale opened while it runs a step or shows its
    // screen. True when the key was taken here (waiting, or given to the sale).
    bool teclaDaJanela(QWidget *alvo, QKeyEvent &tecla);
    // A key this object hands to a window itself: the sale screen lets it pass untouched.
    bool entregando(const QEvent *evento) const { return m_entregues.contains(evento); }
    // What waits goes to its window now (it came from a person).
    void libera();

    static bool aceitaLeitor(const QWidget *janela);

private:
    struct Tecla
    {
        int tecla;
        Qt::KeyboardModifiers modificadores;
        QString texto;
        bool repeticao;
        ushort vezes;
    };
    // The pause since the key before (the window system's times when both keys carry one: a busy
    // program reads keys late, but the keyboard's rhythm is in their times), and this key
    // becomes the key before.
    qint64 pausa(const QKeyEvent &tecla);

    std::function<void(const QKeyEvent &)> m_paraVenda;
    QElapsedTimer m_relogio;
    bool m_temAnterior = false;
    quint64 m_horaAnterior = 0;     // the window system's time of the key before (0: none)
    qint64 m_chegadaAnterior = 0;   // when it arrived here
    // The key before was a character of a code going to the sale.
    bool m_codigoDaVenda = false;
    QList<Tecla> m_esperando;
    QPointer<QWidget> m_alvo;
    QTimer m_prazo;
    Confirmacao m_confirmacao;
    // Counts the keys seen and the releases: a confirmation asked before either is out of date.
    quint64 m_vez = 0;
    QSet<const QEvent *> m_entregues;
};

} // namespace corvane::sale
