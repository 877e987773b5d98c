// The coupon as the sale screen shows it: its heading (grid_topo) and its lines (grid), both
// drawn from the session; the last line inserted is selected and in view.
#pragma once

#include <QWidget>

class QListView;
class QTableView;

namespace corvane::sale {

class ModeloGridVenda;
class ModeloTopoVenda;
class SessaoVenda;

class PainelCupom : public QWidget
{
    Q_OBJECT
public:
    PainelCupom(SessaoVenda &sessao, QWidget *parent);

    QTableView *grid() const { return m_grid; }
    QListView *topo() const { return m_topo; }

    void aplicaEscala(double escala);

private:
    ModeloGridVenda *m_modeloGrid = nullptr;
    ModeloTopoVenda *m_modeloTopo = nullptr;
    QListView *m_topo = nullptr;
    QTableView *m_grid = nullptr;
};

} // namespace corvane::sale
