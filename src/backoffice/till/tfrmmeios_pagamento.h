// TfrmMeios_Pagamento ("Meios de Pagamento"): the period ("Período Inicial:", "Final:") and
// "&Ok", which prints the payment-form report as a management report and records it as a
// NAO_FISCAL row, then closes; "&Cancelar" closes.
#pragma once

#include "backoffice/till/meiospagamento.h"

#include "backoffice/ambiente.h"

#include <QDialog>
#include <QSqlDatabase>

#include <functional>
#include <memory>

class QDateEdit;
class QPushButton;

namespace corvane::backoffice::till {

class TfrmMeios_Pagamento : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMeios_Pagamento(Ambiente &ambiente, QWidget *parent = nullptr, QSqlDatabase db = QSqlDatabase());

    void Ok();

    QDateEdit *ed_inicial() const { return m_inicial; }
    QDateEdit *ed_final() const { return m_final; }
    QPushButton *bt_ok() const { return m_ok; }

    // The report the lines go to; by default the fiscal printer's (model 0) on a fiscal
    // terminal, else the receipt printer through the report engine.
    std::function<std::unique_ptr<RelatorioGerencial>()> relatorio;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void mensagem(bool mostra);

    Ambiente &m_ambiente;
    QSqlDatabase m_db;
    QDateEdit *m_inicial = nullptr;
    QDateEdit *m_final = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace corvane::backoffice::till
