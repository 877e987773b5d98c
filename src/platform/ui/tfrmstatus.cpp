/*
 * Builds and drives the SEFAZ status window. The constructor lays out a grey title band over a row
 * that holds a stock reload icon and a word-wrapped message, then centres the fixed-size window on
 * the primary screen. The static MensagemStatus creates the single global window on first use and
 * updates its text; Fechar deletes it. The global pointer frmStatus is the state they share, and
 * the destructor clears it only when the window being destroyed is that one.
 */
#include "platform/ui/tfrmstatus.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace corvane::ui {

TfrmStatus *frmStatus = nullptr;

namespace {

// Size is set in pixels, not points, so the text keeps its size inside the fixed 632 x 123 window
// whatever the screen's DPI.
QFont fonteSegoe(int pixels)
{
    QFont fonte(QStringLiteral("Segoe UI"));
    fonte.setPixelSize(pixels);
    return fonte;
}

} // namespace

TfrmStatus::TfrmStatus(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmStatus"));
    setWindowModality(Qt::NonModal);
    setFixedSize(632, 123);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_titulo = new QLabel(QStringLiteral("Status Comunicação SEFAZ "), this);
    m_titulo->setObjectName(QStringLiteral("lblTitulo"));
    m_titulo->setFont(fonteSegoe(20));
    m_titulo->setAutoFillBackground(true);
    m_titulo->setStyleSheet(
        QStringLiteral("QLabel { background-color: grey; color: white; padding-left: 8px; }"));
    m_titulo->setFixedHeight(33);
    layout->addWidget(m_titulo);

    auto *corpo = new QHBoxLayout;
    corpo->setContentsMargins(12, 6, 12, 6);
    m_imagem = new QLabel(this);
    m_imagem->setObjectName(QStringLiteral("imgStatus"));
    m_imagem->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(64, 64));
    m_imagem->setAlignment(Qt::AlignCenter);
    corpo->addWidget(m_imagem);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setFont(fonteSegoe(15));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    corpo->addWidget(m_status, 1);
    layout->addLayout(corpo, 1);

    // With no primary screen the window stays wherever the window system places it.
    if (const QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}

TfrmStatus::~TfrmStatus()
{
    // Fechar clears frmStatus before deleting, so this test is false there; it matters when the
    // window is deleted any other way, so the global never points at a freed window.
    if (frmStatus == this)
        frmStatus = nullptr;
}

void TfrmStatus::MensagemStatus(const QString &AAmbiente, const QString &AMensagem)
{
    Q_UNUSED(AAmbiente)
    if (!frmStatus)
        frmStatus = new TfrmStatus();
    // Being static, this always writes the global window, never an instance of the caller's
    // choosing.
    frmStatus->m_status->setText(AMensagem);
    frmStatus->show();
    frmStatus->repaint();
    frmStatus->raise();
    // repaint() paints at once and processEvents lets the show and raise take effect, so the new
    // text is on screen before control returns to the caller.
    QApplication::processEvents();
}

void TfrmStatus::Fechar()
{
    TfrmStatus *janela = frmStatus;
    frmStatus = nullptr;
    delete janela;
}

} // namespace corvane::ui
