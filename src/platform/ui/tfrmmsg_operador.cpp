/*
 * A frameless 349x112 wait window, centred on the primary screen. Its gradient background and
 * information icon are painted beneath a translucent label that starts as "Aguarde". Showing it
 * sets the application's override cursor to the wait shape and runs pending non-input events so it
 * paints at once. Hiding it changes that override to a blank cursor rather than removing it, and
 * only destruction restores the cursor. m_ponteiro records that this window already pushed its one
 * override.
 */
#include "platform/ui/tfrmmsg_operador.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QStyle>

namespace corvane::ui {

TfrmMsg_Operador *frmMsg_Operador = nullptr;

TfrmMsg_Operador::TfrmMsg_Operador(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmMsg_Operador"));
    setWindowTitle(QStringLiteral("Mensagem ao Operador"));
    setFixedSize(349, 112);
    // The background and icon are painted (paintEvent); the label lets them show through.
    m_msg = new QLabel(QStringLiteral("Aguarde"), this);
    m_msg->setObjectName(QStringLiteral("lb_msg"));
    m_msg->setAlignment(Qt::AlignCenter);
    m_msg->setWordWrap(true);
    m_msg->setAttribute(Qt::WA_TranslucentBackground);
    m_msg->setAutoFillBackground(false);
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPixelSize(15);
    fonte.setBold(true);
    m_msg->setFont(fonte);
    QPalette p = m_msg->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    m_msg->setPalette(p);
    // The label starts after the icon with a margin on each side of it, and stops one margin short
    // of the right edge.
    m_msg->setGeometry(QRect(TamanhoIcone + 2 * Margem, 0, width() - TamanhoIcone - 3 * Margem, height()));
    // Moves the window so its centre meets the screen's centre; with no primary screen it stays
    // where it was placed.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TfrmMsg_Operador::paintEvent(QPaintEvent *)
{
    QPainter pintor(this);
    QLinearGradient fundo(rect().topLeft(), rect().bottomLeft());
    fundo.setColorAt(0, QColor(0x2B, 0x52, 0x86));
    fundo.setColorAt(1, QColor(0x14, 0x2A, 0x48));
    pintor.fillRect(rect(), fundo);
    pintor.setPen(QColor(0x5E, 0x8C, 0xC8));
    // Shrunk by one pixel so the right and bottom lines of the border fall inside the widget.
    pintor.drawRect(rect().adjusted(0, 0, -1, -1));
    const QIcon icone = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    // The icon is centred vertically: y is (height − TamanhoIcone) / 2.
    icone.paint(&pintor, QRect(Margem, (height() - TamanhoIcone) / 2, TamanhoIcone, TamanhoIcone));
}

TfrmMsg_Operador::~TfrmMsg_Operador()
{
    if (m_ponteiro)
        QGuiApplication::restoreOverrideCursor();
}

void TfrmMsg_Operador::definePonteiro(Qt::CursorShape forma)
{
    if (m_ponteiro) {
        // Changes the override already pushed, so each window adds one entry to the override stack
        // and the destructor's single restore removes exactly it.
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
    // User input is excluded so no key or click is handled while the wait message is being drawn.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmMsg_Operador::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    definePonteiro(Qt::BlankCursor);
    // Skipped while the application shuts down, when no further events should be run.
    if (!QCoreApplication::closingDown())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace corvane::ui
