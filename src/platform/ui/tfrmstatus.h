// TfrmStatus: the NFC-e status window. Created at start-up and kept for the whole run (hidden while
// the emission component is idle); the component's status changes show their text in it
// (FiscalNFCeStatusChange). A borderless 632 x 123 window centred on the desktop: the title band
// "Status Comunicação SEFAZ ", a picture at the left and the centred message lblStatus.
#pragma once

#include <QWidget>

class QLabel;

namespace corvane::ui {

class TfrmStatus : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmStatus(QWidget *parent = nullptr);
    ~TfrmStatus() override;

    QLabel *lblStatus() const { return m_status; }
    QLabel *lblTitulo() const { return m_titulo; }

    // Shows AMensagem in frmStatus, creating the window first when there is none (owned by the
    // application, freed by Fechar); brings it to the front and lets it paint. AAmbiente, the
    // environment's heading, is accepted and not shown.
    static void MensagemStatus(const QString &AAmbiente, const QString &AMensagem);
    // Frees frmStatus and clears it.
    static void Fechar();

private:
    QLabel *m_titulo = nullptr;
    QLabel *m_imagem = nullptr;
    QLabel *m_status = nullptr;
};

// The status window of the running program, or nullptr. Cleared when that window is freed.
extern TfrmStatus *frmStatus;

} // namespace corvane::ui
