// The sale's running figures on the sale screen: the number of items and the coupon's total.
#pragma once

#include <QWidget>

class QGridLayout;
class QLabel;

namespace corvane::sale {

class SessaoVenda;

class PainelTotais : public QWidget
{
    Q_OBJECT
public:
    PainelTotais(SessaoVenda &sessao, QWidget *parent);

    QLabel *total() const { return m_total; }
    QLabel *itens() const { return m_itens; }

    QList<QLabel *> rotulos() const { return m_rotulos; }
    void setLarguraRotulos(int largura);

    // The session's figures.
    void atualiza();
    // Back to no sale ("0", "R$ 0,00").
    void limpa();
    void aplicaEscala(double escala);

private:
    SessaoVenda &m_sessao;
    QGridLayout *m_grade = nullptr;
    QList<QLabel *> m_rotulos;
    QLabel *m_itens = nullptr;
    QLabel *m_total = nullptr;
};

} // namespace corvane::sale
