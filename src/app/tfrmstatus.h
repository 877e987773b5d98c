// TfrmStatus: the NFC-e status window, created at start-up and kept for the whole run. The
// emission component's status changes show their text in it.
#pragma once

#include <QWidget>

class QLabel;

namespace corvane::app {

class TfrmStatus : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmStatus(QWidget *parent = nullptr);
    QLabel *lblStatus() const { return m_status; }

private:
    QLabel *m_status = nullptr;
};

extern TfrmStatus *frmStatus;

} // namespace corvane::app
