/*
 * Builds the frameless, fixed-size operator-message window: one centred, word-wrapped white label
 * over a dark background. While the window is in use it also holds an application override cursor.
 * The first call to definePonteiro pushes that cursor and every later call only changes its shape,
 * so the window holds at most one and the destructor pops it. Showing sets the wait cursor and
 * hiding sets a blank one, which stays after the window is gone.
 */
#include "app/tfrmmsg_operador.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace corvane::app {

TfrmMsg_Operador *frmMsg_Operador = nullptr;

TfrmMsg_Operador::TfrmMsg_Operador(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmMsg_Operador"));
    setWindowTitle(QStringLiteral("Mensagem ao Operador"));
    setFixedSize(349, 112);
    setStyleSheet(QStringLiteral("TfrmMsg_Operador { background: #1F3A5F; }"));
    m_msg = new QLabel(QStringLiteral("Aguarde"), this);
    m_msg->setObjectName(QStringLiteral("lb_msg"));
    m_msg->setAlignment(Qt::AlignCenter);
    m_msg->setWordWrap(true);
    m_msg->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    m_msg->setGeometry(rect());
    // Centred on the primary screen; with no screen the window stays where Qt placed it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TfrmMsg_Operador::~TfrmMsg_Operador()
{
    if (m_ponteiro)
        QGuiApplication::restoreOverrideCursor();
}

void TfrmMsg_Operador::definePonteiro(Qt::CursorShape forma)
{
    if (m_ponteiro) {
        QGuiApplication::changeOverrideCursor(QCursor(forma));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(forma));
        m_ponteiro = true;
    }
}

void TfrmMsg_Operador::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    definePonteiro(Qt::WaitCursor);
    // Paints the window and its text before the caller's work goes on, without handling any
    // operator input.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmMsg_Operador::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    definePonteiro(Qt::BlankCursor);
    if (!QCoreApplication::closingDown())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace corvane::app
