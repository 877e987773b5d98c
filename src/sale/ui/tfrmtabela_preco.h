// Tfrmtabela_preco ("TABELA DE PREÇOS"): the ten prices of a product whose USA_TB_PC is "SIM";
// F1 to F10 (or the buttons) choose one, Esc chooses none. Closing the window any other way
// (its close picture, the window manager) counts as Esc, so a product never takes the price
// chosen for the one before it.
#pragma once

#include "sale/store/tabelaprecostore.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace corvane::sale {

class Tfrmtabela_preco : public QDialog
{
    Q_OBJECT
public:
    Tfrmtabela_preco(QWidget *parent, const TabelaPrecoProduto &tabela);

    // The chosen price; 0 when the operator left with Esc or closed the window.
    double PrecoTabela() const { return m_preco; }
    // 1 to 10: the price at that position; 11: none (Esc). Closes the window.
    void PrecoTabelaF(int botao);

    QLabel *lbProduto() const { return m_lbProduto; }
    QLineEdit *preco(int botao) const { return m_precos[botao - 1]; }
    QPushButton *botao(int botao) const { return m_botoes[botao - 1]; }
    QToolButton *Image1() const { return m_fechar; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    TabelaPrecoProduto m_tabela;
    double m_preco = 0;
    QLabel *m_lbProduto = nullptr;
    QLineEdit *m_precos[10] = {};
    QPushButton *m_botoes[10] = {};
    QToolButton *m_fechar = nullptr;
};

} // namespace corvane::sale
