#include "sale/ui/leitorjanelas.h"

#include "platform/ui/teclasservidorx.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

#include <limits>
#include <utility>

namespace corvane::sale {

namespace {

bool ehEnter(const QKeyEvent &k)
{
    return k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter;
}

// What a scanner types: a visible character (no Ctrl, Alt or Meta) or the Enter that ends it.
bool teclaDeLeitura(const QKeyEvent &k)
{
    if (ehEnter(k))
        return true;
    if (k.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = k.text();
    return t.size() == 1 && t.at(0).isPrint() && !t.at(0).isSpace();
}

} // namespace

LeitorJanelas::LeitorJanelas(std::function<void(const QKeyEvent &)> paraVenda, QObject *parent)
    : QObject(parent), m_paraVenda(std::move(paraVenda))
{
    m_relogio.start();
    m_prazo.setSingleShot(true);
    m_prazo.setInterval(IntervaloLeituraMs);
    m_confirmacao = [this](std::function<void()> depois) {
        if (!ui::aposTeclasDoServidorX(this, depois))
            QMetaObject::invokeMethod(this, std::move(depois), Qt::QueuedConnection);
    };
    connect(&m_prazo, &QTimer::timeout, this, [this] {
        // The pause is over by this program's clock, which reads keys late when the machine is
        // busy: the next key of a scan may be read by the window system already and not yet
        // given. What waits goes to its window only when the window system says every key it
        // read has come and none came meanwhile.
        const quint64 vez = m_vez;
        m_confirmacao([this, vez] {
            if (vez == m_vez && !m_prazo.isActive())
                libera();
        });
    });
}

bool LeitorJanelas::aceitaLeitor(const QWidget *janela)
{
    return janela && janela->property("aceitaLeitor").toBool();
}

qint64 LeitorJanelas::pausa(const QKeyEvent &tecla)
{
    const qint64 chegada = m_relogio.elapsed();
    const quint64 hora = tecla.timestamp();
    qint64 p = std::numeric_limits<qint64>::max();
    if (m_temAnterior) {
        if (hora != 0 && m_horaAnterior != 0 && hora >= m_horaAnterior)
            p = qint64(hora - m_horaAnterior);
        else
            p = chegada - m_chegadaAnterior;
    }
    ++m_vez;
    m_temAnterior = true;
    m_horaAnterior = hora;
    m_chegadaAnterior = chegada;
    return p;
}

void LeitorJanelas::teclaDaVenda(const QKeyEvent &tecla)
{
    if (tecla.type() != QEvent::KeyPress)
        return;
    // A window's keys still waiting were typed before this one.
    libera();
    pausa(tecla);
    m_codigoDaVenda = teclaDeLeitura(tecla) && !ehEnter(tecla);
}

bool LeitorJanelas::teclaDaJanela(QWidget *alvo, QKeyEvent &tecla)
{
    // Releases reach the window as they come: a line edit or a button acts on the press (a
    // space, whose release clicks a button, is never held).
    if (tecla.type() != QEvent::KeyPress)
        return false;
    const bool seguida = pausa(tecla) <= IntervaloLeituraMs;
    if (!teclaDeLeitura(tecla)) {
        libera();
        m_codigoDaVenda = false;
        return false;
    }
    // A code whose first characters went to the sale screen goes on here: the window opened in
    // the middle of it.
    if (seguida && m_codigoDaVenda && m_esperando.isEmpty()) {
        m_paraVenda(tecla);
        m_codigoDaVenda = !ehEnter(tecla);
        return true;
    }
    if (!seguida || (m_alvo && m_alvo != alvo))
        libera();
    if (ehEnter(tecla)) {
        if (seguida && m_esperando.size() >= MinimoCaracteres) {
            // A scan: the code and its Enter are the sale's.
            m_prazo.stop();
            const QList<Tecla> codigo = std::exchange(m_esperando, {});
            m_alvo = nullptr;
            for (const Tecla &t : codigo)
                m_paraVenda(QKeyEvent(QEvent::KeyPress, t.tecla, t.modificadores, t.texto, t.repeticao, t.vezes));
            m_paraVenda(tecla);
        } else {
            // A person's Enter: what they typed before it, then the Enter itself, as it came.
            libera();
            m_codigoDaVenda = false;
            return false;
        }
        m_codigoDaVenda = false;
        return true;
    }
    m_codigoDaVenda = false;
    if (m_esperando.isEmpty())
        m_alvo = alvo;
    m_esperando << Tecla{tecla.key(), tecla.modifiers(), tecla.text(), tecla.isAutoRepeat(), ushort(tecla.count())};
    m_prazo.start();
    return true;
}

void LeitorJanelas::setConfirmacao(Confirmacao confirmacao)
{
    m_confirmacao = std::move(confirmacao);
}

void LeitorJanelas::libera()
{
    ++m_vez;
    m_prazo.stop();
    const QList<Tecla> teclas = std::exchange(m_esperando, {});
    const QPointer<QWidget> alvo = std::exchange(m_alvo, nullptr);
    // A window closed meanwhile took its keys with it.
    if (!alvo)
        return;
    for (const Tecla &t : teclas) {
        if (!alvo)
            return;
        QKeyEvent press(QEvent::KeyPress, t.tecla, t.modificadores, t.texto, t.repeticao, t.vezes);
        m_entregues.insert(&press);
        QCoreApplication::sendEvent(alvo, &press);
        m_entregues.remove(&press);
    }
}

} // namespace corvane::sale
