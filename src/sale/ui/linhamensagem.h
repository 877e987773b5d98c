// The sale screen's message line (lb_produto): the session's message in its colour, the font
// shrunk until the text fits the line.
#pragma once

#include "sale/core/estadovenda.h"

#include <QLabel>

namespace corvane::sale {

class SessaoVenda;

class LinhaMensagem : public QLabel
{
    Q_OBJECT
public:
    LinhaMensagem(SessaoVenda &sessao, QWidget *parent);

    void mostra(const QString &texto, CorMensagem cor);
    // The screen's scale (fonts and height grow with it).
    void aplicaEscala(double escala);

private:
    CorMensagem m_cor = CorMensagem::Branco;
    double m_escala = 0;
};

} // namespace corvane::sale
