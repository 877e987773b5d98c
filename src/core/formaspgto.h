// The payment forms this terminal offers (the data module's tbForma_Pgto).
//
// The table is built once at start-up from the shop's name lists (CONFIG.forma_...) and this
// terminal's enable mask PARAMETROS.FORMAS_PGTO. The mask has one character per name of all
// lists together, taken in the order cash, cheque, credit card, debit card, agreement,
// store credit, food, meal, fuel and gift voucher, other (agreement before store credit);
// "0" leaves the name out, any other character, or no character at all past the mask's end,
// takes it in. Rows are numbered 1, 2, 3 ... in that order.
#pragma once

#include "core/terminal.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace corvane::core {


// forma_tipo codes.
enum FormaTipo {
    FormaDinheiro = 0,
    FormaCheque = 1,
    FormaCartaoCredito = 2,
    FormaCartaoDebito = 3,
    FormaCrediario = 4,
    FormaConvenio = 5,
    FormaValeAlimentacao = 6,
    FormaValeRefeicao = 7,
    FormaValeCombustivel = 8,
    FormaValePresente = 9,
    FormaOutras = 10,
};

struct FormaPgto
{
    int id = 0;
    QString Nome;                 // as written in CONFIG, cut to TamanhoNomeForma characters
    int forma_tipo = 0;
    QVariant Valor_Acumulado;     // not set by the start-up (NULL)
    QVariant Valor_Ultimo_Cupom;  // not set by the start-up (NULL)
};

inline constexpr int TamanhoNomeForma = 20;
inline constexpr const char *MensagemErroFormasPgto = "Erro ao carregar formas de pagamento";

// Builds the rows from the terminal's name lists and the mask. Answers false, with `formas` left
// empty, when the lists are absent (CONFIG had no settings row) or the mask is empty.
bool montaFormasPgto(const ConfiguracaoTerminal &g, const QString &mascara, QList<FormaPgto> &formas);

// The forma_tipo of the last row whose Nome equals `forma` exactly (letter case counts);
// -1 when no row does.
int tipoDaForma(const QList<FormaPgto> &formas, const QString &forma);

} // namespace corvane::core
