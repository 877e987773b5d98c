/*
 * Builds a frameless, non-modal window holding one centred, word-wrapped label, reached through
 * lblStatus; the global frmStatus pointer starts null.
 */
#include "app/tfrmstatus.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvane::app {

TfrmStatus *frmStatus = nullptr;

TfrmStatus::TfrmStatus(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmStatus"));
    setWindowModality(Qt::NonModal);
    resize(380, 120);
    auto *layout = new QVBoxLayout(this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
}

} // namespace corvane::app
