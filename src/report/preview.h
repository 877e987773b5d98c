// PreviewWindow: the prepared report on screen, page under page, with its print action.
//
// Keys: Ctrl+P prints (through the action the caller gives), + and - zoom, Esc closes.
#pragma once

#include "report/report.h"

#include <QDialog>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace corvane::report {

class PreviewWindow : public QDialog
{
    Q_OBJECT
public:
    PreviewWindow(const PreparedReport &report, std::function<void()> print,
                  QWidget *parent = nullptr);

    double zoom() const { return m_pixelsPerMm; }
    void setZoom(double pixelsPerMm);
    // Buttons with captions or icons only.
    void setCaptionButtons(bool captions);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void render();

    PreparedReport m_report;
    std::function<void()> m_print;
    double m_pixelsPerMm = 4;
    QVBoxLayout *m_pages = nullptr;
    QList<QLabel *> m_labels;
};

} // namespace corvane::report
