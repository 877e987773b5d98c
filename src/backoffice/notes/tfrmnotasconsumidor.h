// TfrmNotasconsumidor ("Notas Fiscais de Consumidor Final"): the terminal's issued NFC-e by
// period and situation, each row coloured by its state (legend "Cancelada", "Autorizada", "Não
// enviada", "Contingencia"); the message panel names who authorised a cancellation, and "Ver
// erro envio." shows the last sending error of a contingency note. The list stays empty until
// "Filtrar".
#pragma once

#include "backoffice/notes/notasstore.h"

#include <QDialog>
#include <QSqlDatabase>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace corvane::backoffice::notes {

class TfrmNotasconsumidor : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNotasconsumidor(QWidget *parent = nullptr, QSqlDatabase db = QSqlDatabase());

    void Filtrar();
    void VerErroEnvio();

    const QList<LinhaNota> &linhas() const { return m_linhas; }
    QComboBox *cb_situacao() const { return m_situacao; }
    QDateEdit *ed_inicio() const { return m_inicio; }
    QDateEdit *ed_fim() const { return m_fim; }
    QTableWidget *grid() const { return m_grid; }
    QLabel *lb_mensagem() const { return m_mensagem; }

    static QColor corLegenda(Legenda legenda);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void linhaAtual();

    QSqlDatabase m_db;
    QList<LinhaNota> m_linhas;
    QComboBox *m_situacao = nullptr;
    QDateEdit *m_inicio = nullptr;
    QDateEdit *m_fim = nullptr;
    QTableWidget *m_grid = nullptr;
    QLabel *m_mensagem = nullptr;
};

} // namespace corvane::backoffice::notes
