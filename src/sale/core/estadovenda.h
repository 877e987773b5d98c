// The values of the sale in progress that the sale screen, its grid and the later sale steps
// (cancellation, discounts, closing, the note) share.
#pragma once

#include <QColor>
#include <QString>

namespace corvane::sale {

// Which printer steps of the open coupon ran; mirrored in CUPOM_TEMP so that a restart can
// rebuild it.
struct TEstadoCupom
{
    bool aberto = false;
    bool totalizado = false;
    bool pago1 = false;
    bool pago2 = false;
    bool pago3 = false;
    bool finalizado = false;
};

// The current item: filled by the product lookup (or by an import) and registered by
// Registra_Item. `desconto` and `acrescimo` are per unit of quantity.
struct TItemAtual
{
    QString produto;    // name shown and printed (grid product: name + " " + size)
    QString codbarra;
    QString unidade;
    QString cst;
    QString grupo;
    QString subgrupo;
    QString csosn;
    int codproduto = -1; // -1 before a lookup
    bool grade = false;  // found through the size/colour grid
    double aliquota = -1;
    double estoque = 0;
    double unitario = 0;
    double qtde = 1;
    double total = 0;
    double desconto = 0;
    double acrescimo = 0;
    bool promocao = false; // the unit price is the product's promotion price
    QString tamanho;
    QString cor;
    int codAbastecimento = 0; // the fuelling this item sells (0: none)
};

// The kinds of line of the sale grid. An item keeps its own row for the whole sale and
// carries its cancelled flag; its cancellation is a separate line; discount and surcharge
// lines follow the item they belong to.
// Fechamento: a display-only row the closing appends (totals, payments, change, the end of the
// sale); it carries no item and no amount.
enum class TipoLinha { Item, Cancelamento, Desconto, Acrescimo, Fechamento };

// One line of the sale grid (the hidden columns of the till's grid, by name).
struct LinhaGrid
{
    TipoLinha tipo = TipoLinha::Item;
    QString Texto;        // the printed line, HTML (italic, bold, font colour and size)
    QString Item;         // item number padded with "0" to 3
    int Codigo = 0;
    QString Produto;
    double Qtde = 0;
    double Preco = 0;
    double Desconto = 0;  // item row: per unit from the item entry, or the whole item discount
                          // given afterwards (Desconto_Item); a discount line: its amount
    double Acrescimo = 0;
    double Total = 0;
    double Aliquota = 0;
    QString CST;
    QString Unidade;
    bool Cancelado = false;
    QString Tamanho;
    QString Cor;
    bool Grade = false;
    QString CodigoBarras;
    QString Grupo;
    QString SubGrupo;
    int CodAbastecimento = 0; // the fuelling the item sells (0: none)

    // An item that still counts in the sale.
    bool itemAtivo() const { return tipo == TipoLinha::Item && !Cancelado; }
    // The till's row type number: 1 active item, 3 cancelled item or cancellation line,
    // 4 discount line, 5 surcharge line.
    int tipoNumero() const
    {
        switch (tipo) {
        case TipoLinha::Item:
            return Cancelado ? 3 : 1;
        case TipoLinha::Cancelamento:
            return 3;
        case TipoLinha::Desconto:
            return 4;
        case TipoLinha::Acrescimo:
            return 5;
        case TipoLinha::Fechamento:
            return 0;
        }
        return 0;
    }
};

// Colours of the message line: white for prompts and progress, red for refusals and errors,
// yellow for warnings, weights and supervisor requests.
enum class CorMensagem { Branco, Vermelho, Amarelo };

inline QColor corQt(CorMensagem cor)
{
    switch (cor) {
    case CorMensagem::Vermelho:
        return QColor(Qt::red);
    case CorMensagem::Amarelo:
        return QColor(Qt::yellow);
    case CorMensagem::Branco:
        break;
    }
    return QColor(Qt::white);
}

// The idle text of the message line.
inline const QString TextoCaixaLivre = QStringLiteral("             C A I X A    L I V R E");

} // namespace corvane::sale
