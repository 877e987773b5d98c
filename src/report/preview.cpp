/*
 * Shows a prepared report in a dialog, one framed label per page, stacked in a centred column
 * inside a scroll area. Each label holds an image of its page from renderPage at the current scale
 * in pixels per millimetre. The zoom buttons and the + and - keys all go through setZoom, which
 * clamps the scale and renders every page again. Printing calls the function the caller passed in;
 * when that function is empty the print button is disabled and the Print key goes on to the
 * dialog's default handling.
 */
#include "report/preview.h"

#include "report/output.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane::report {

PreviewWindow::PreviewWindow(const PreparedReport &report, std::function<void()> print,
                             QWidget *parent)
    : QDialog(parent), m_report(report), m_print(std::move(print))
{
    setObjectName(QStringLiteral("frxPreviewForm"));
    setWindowTitle(QStringLiteral("Visualização - %1").arg(report.name));
    auto *outer = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    auto *btPrint = new QPushButton(QStringLiteral("&Imprimir"), this);
    btPrint->setObjectName(QStringLiteral("btImprimir"));
    auto *btZoomIn = new QPushButton(QStringLiteral("Zoom &+"), this);
    auto *btZoomOut = new QPushButton(QStringLiteral("Zoom &-"), this);
    auto *btClose = new QPushButton(QStringLiteral("&Fechar"), this);
    btClose->setObjectName(QStringLiteral("btFechar"));
    // The button works only when a print function was given; the click handler and keyPressEvent
    // check the function again before calling it.
    btPrint->setEnabled(bool(m_print));
    buttons->addWidget(btPrint);
    buttons->addWidget(btZoomIn);
    buttons->addWidget(btZoomOut);
    buttons->addStretch();
    buttons->addWidget(btClose);
    outer->addLayout(buttons);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setBackgroundRole(QPalette::Dark);
    auto *inner = new QWidget(scroll);
    m_pages = new QVBoxLayout(inner);
    m_pages->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_pages->setSpacing(12);
    // The labels are made once, one for each page of the dialog's own copy of the report; render()
    // later only swaps their pixmaps, so the number of pages stays as it was at construction.
    for (int i = 0; i < m_report.pages.size(); ++i) {
        auto *label = new QLabel(inner);
        label->setFrameShape(QFrame::Box);
        m_pages->addWidget(label, 0, Qt::AlignHCenter);
        m_labels.append(label);
    }
    scroll->setWidget(inner);
    outer->addWidget(scroll, 1);

    connect(btPrint, &QPushButton::clicked, this, [this] {
        if (m_print)
            m_print();
    });
    connect(btZoomIn, &QPushButton::clicked, this, [this] { setZoom(m_pixelsPerMm * 1.25); });
    connect(btZoomOut, &QPushButton::clicked, this, [this] { setZoom(m_pixelsPerMm / 1.25); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    render();
    // A page's width and as much of its height as the screen has room for, with the window's
    // frame and title.
    QSize tamanho(qRound(m_report.paperMm * m_pixelsPerMm) + 80, 900);
    // The parent's window screen is used when there is a parent, otherwise the dialog's own. For
    // example, 80 mm paper at the default 4 px/mm asks for 320 + 80 = 400 by 900, then shrinks to
    // the screen's free area less 16 by 48.
    if (const QScreen *tela = parent ? parent->window()->screen() : screen())
        tamanho = tamanho.boundedTo(tela->availableGeometry().size() - QSize(16, 48));
    resize(tamanho);
}

void PreviewWindow::setZoom(double pixelsPerMm)
{
    // The scale is clamped to 1–20 px/mm. From the default 4, zooming in gives 5 and then 6.25;
    // zooming out gives 3.2 and 2.56 and stops at 1.
    m_pixelsPerMm = qBound(1.0, pixelsPerMm, 20.0);
    render();
}

void PreviewWindow::setCaptionButtons(bool captions)
{
    Q_UNUSED(captions); // our buttons always carry their captions
}

void PreviewWindow::render()
{
    // Each zoom change renders every page again, so the cost grows with the page count.
    for (int i = 0; i < m_labels.size(); ++i)
        m_labels.at(i)->setPixmap(QPixmap::fromImage(renderPage(m_report, i, m_pixelsPerMm)));
}

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    // Print only takes effect when there is an action. Other keys, Esc among them, go to QDialog.
    if (event->matches(QKeySequence::Print) && m_print) {
        m_print();
        return;
    }
    if (event->key() == Qt::Key_Plus) {
        setZoom(m_pixelsPerMm * 1.25);
        return;
    }
    if (event->key() == Qt::Key_Minus) {
        setZoom(m_pixelsPerMm / 1.25);
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace corvane::report
