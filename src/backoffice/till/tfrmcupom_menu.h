// TfrmCupom_Menu ("Cupons Fiscais", title "Relatórios Gerenciais"): the stored coupons of a
// period by situation and operator, coloured by state (legend "Autorizada", "Cancelada"); the
// message panel names who authorised a cancellation; "Imprimir" shows the sales report
// (Report/Vendas.fr3) in its preview window, from where it prints on the receipt printer.
#pragma once

#include "backoffice/till/relatoriovendas.h"

#include "backoffice/ambiente.h"

#include <QDialog>
#include <QSqlDatabase>

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QTableWidget;

namespace corvane::backoffice::till {

class TfrmCupom_Menu : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCupom_Menu(Ambiente &ambiente, QWidget *parent = nullptr, QSqlDatabase db = QSqlDatabase());

    void Filtrar();
    void Imprimir();

    const QList<CupomRelatorio> &cupons() const { return m_cupons; }
    double totalCancelado() const { return m_totalCancelado; }
    QDateEdit *ed_inicio() const { return m_inicio; }
    QDateEdit *ed_fim() const { return m_fim; }
    QComboBox *cb_situacao() const { return m_situacao; }
    QComboBox *cb_operador() const { return m_operador; }
    QTableWidget *grid() const { return m_grid; }
    QLabel *lb_mensagem() const { return m_mensagem; }

    // Where the prepared report goes (tests keep it); the default opens the preview window.
    std::function<void(const report::PreparedReport &)> visualizar;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void carregaOperadores();
    void linhaAtual();
    FiltroVendas filtro() const;

    Ambiente &m_ambiente;
    QSqlDatabase m_db;
    QList<Operador> m_operadores;
    QList<CupomRelatorio> m_cupons;
    double m_totalCancelado = 0;
    QDateEdit *m_inicio = nullptr;
    QDateEdit *m_fim = nullptr;
    QComboBox *m_situacao = nullptr;
    QComboBox *m_operador = nullptr;
    QComboBox *m_tipo = nullptr;
    QTableWidget *m_grid = nullptr;
    QLabel *m_mensagem = nullptr;
};

} // namespace corvane::backoffice::till
