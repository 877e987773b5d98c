// PN_POSTO: the fuel panel over the sale screen. The nozzles with their states (grid_bico),
// the fuellings still unsold (grid_abastecimento), the concentrator's connection (the shape
// sh_status_conexao, red or green, and lb_status_conexao) and "&Fechar". A thin widget over
// ControlePosto: Enter on a fuelling asks to sell it (vende), "&Fechar" or Esc hides the panel.
#pragma once

#include <QFrame>

class QLabel;
class QPushButton;
class QTableWidget;

namespace corvane::sale::combustivel {

class ControlePosto;

class PainelPosto : public QFrame
{
    Q_OBJECT
public:
    PainelPosto(ControlePosto &controle, QWidget *parent);

    // Shows the controller's state again.
    void atualiza();
    // The fuelling on the selected row of grid_abastecimento (its code; 0 when none).
    int codigoSelecionado() const;
    int linhaSelecionada() const;
    // Places the panel at left 27, top 103 of the screen, shows it and focuses the fuellings.
    void mostra();

    QTableWidget *grid_bico;
    QTableWidget *grid_abastecimento;
    QFrame *sh_status_conexao;
    QLabel *lb_status_conexao;
    QPushButton *bt_fechar;

signals:
    // Enter on a fuelling.
    void vende(int codigo, int linha);
    // "&Fechar" (or Esc).
    void fechou();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    ControlePosto &m_controle;
};

} // namespace corvane::sale::combustivel
