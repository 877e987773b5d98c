// The sale as the closing sees it: its items, its totals kept apart (item discounts, the
// promotion discount, the coupon discount or surcharge given on the closing panel), the
// three payment pagamentos, the customer and consumer, and the keys of its rows.
//
// Plain values (Qt Core only): the closing panel fills them, the closing sequence reads
// them, the store writes them, and the closing record keeps them across a restart.
#pragma once

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>

namespace corvane::sale {

// The kinds of coupon adjustment, in the order of the closing panel's list.
enum TipoAjuste { DescontoPercentual = 0, DescontoValor = 1, AcrescimoPercentual = 2, AcrescimoValor = 3 };

// One payment slot of the closing panel. A slot is used when its value is above 0.
struct SlotPagamento
{
    QString forma;       // the payment form's name ("" when the slot has no form)
    double valor = 0;
    int parcelas = 0;    // the instalment count chosen; 0 when the slot shows no choice
    bool usado() const { return valor > 0; }
};

// One item row of the sale (cancelled items included: they are stored flagged).
struct ItemFechamento
{
    int item = 0;
    int codProduto = 0;
    QString produto;
    QString unidade;
    double qtde = 0;
    double unitario = 0;
    double desconto = 0;
    double acrescimo = 0;
    double total = 0;
    QString cst;
    double aliquota = 0;
    bool cancelado = false;
    QString tamanho;
    QString cor;
    bool grade = false;
    QString codigoBarras;
    int codAbastecimento = 0; // the fuelling the item sells (0: none)
};

// Customer of the sale (the store-credit form or the customer search fill it).
struct ClienteFechamento
{
    QString codigo;      // empty: no customer
    QString nome, endereco, cidade, uf, cep, documento;
    QString placa, km, vendedorVeiculo;  // vehicle data (fuel mode)
    QString numero, complemento, bairro, codMunicipio; // the rest of the address the note needs
};

// The payment-form families, by the names of their lists (compared upper-cased).
struct FamiliasFormas
{
    QStringList dinheiro, convenio, cartaoDebito, cartaoCredito, cheque, crediario;
};

// Everything the closing reads and the store writes of one sale.
struct VendaFechamento
{
    // --- terminal and coupon ---
    QString serieCaixa;          // "CX" + the terminal number
    int codCaixa = 0;
    QString numeroCupom;         // the number the coupon was opened with
    QString numeroCCF;
    QDate dataMovimento;
    QTime horaCupom;
    int nfceSerie = 0;
    int codOperador = 0;
    int codVendedor = 0;
    QString nomeVendedor;
    bool identificaVendedor = false; // the terminal asks for the salesperson
    int numeroPedidoModulo = 0;
    int casasDecimais = 2;

    // --- items and totals, kept apart ---
    QList<ItemFechamento> itens;
    double totalCupom = 0;        // sum of the active items' totals, item discounts already out
    double descontoItens = 0;     // sum of the item discounts (not in the amounts below)
    double descontoPromocao = 0;  // the promotions' coupon-level discount
    int tipoAjuste = DescontoPercentual;  // cb_desc_acre
    double valorAjuste = 0;       // ED_DESC_ACRE as typed (percent or money)
    double descontoFechamento = 0; // coupon discount of the closing panel (money)
    double acrescimoFechamento = 0; // coupon surcharge of the closing panel (money)
    double totalPagar = 0;        // totalCupom − promotion − coupon discount + surcharge + delivery fee
    double totalizador = 0;       // sum of the slot values
    double troco = 0;             // totalizador − totalPagar
    std::array<SlotPagamento, 3> pagamentos;

    // The references of an imported document (pre-sale, DAV, table check) joined, printed at
    // the top of the finish message.
    QString referencias;

    // --- customer and consumer ---
    ClienteFechamento cliente;
    QString documentoConsumidor, nomeConsumidor;
    // A fuel station's sale (attendance mode "3"): the vehicle is printed at the end.
    bool modoPosto = false;
    // A delivery order of the companion module: the fee is charged with the sale, and the note
    // carries the delivery and its fee as freight.
    bool pedidoDelivery = false;
    double taxaEntrega = 0;
    // The delivery fee the sale charges (0 unless a delivery order): part of totalPagar, so that
    // the total, what was paid and the change add up wherever they are read (the stored coupon's
    // VALOR_TOTAL, the receipt, the till's closing), the products' value kept apart from it.
    double taxaCobrada() const { return pedidoDelivery ? taxaEntrega : 0; }

    // The discount of the coupon as stored (CUPOM.VALOR_DESCONTO): the item discounts, the
    // promotion and the closing panel's discount, each counted once, in whole cents. On a till
    // of three decimals an item's discount keeps the third place (its CUPOM_ITEM row, its total)
    // but the coupon's is the note's vDesc, so that the till's closing adds up the discounts the
    // notes declared.
    double descontoCupom() const;
    // Items that count (not cancelled).
    int qtdeItens() const;

    // Row keys: StrZero(serieCaixa, 20) + "001" + StrZero(numeroCupom, 12), then + StrZero(n, 3).
    QString chaveCupom() const;
    QString chaveItem(int item) const { return chaveCupom() + zeros(item, 3); }
    QString chaveForma(int slot) const { return chaveCupom() + zeros(slot, 3); }
    QString chaveCrediario(int parcela) const { return chaveCupom() + zeros(parcela, 3); }

    // The sale's values (items included) as JSON and back; what the closing record keeps so
    // that a restart finishes the sale with the amounts it was closed with.
    QJsonObject paraJson() const;
    static VendaFechamento deJson(const QJsonObject &o);

    static QString zeros(qint64 n, int largura);
};

// Sum of the pagamentos of one family, taken over the names of the family's list in list order and,
// for each name, over pagamentos 1, 2, 3 (a name repeated in the list counts once).
double somaFamilia(const std::array<SlotPagamento, 3> &pagamentos, const QStringList &nomes);
// Whether a form name belongs to the family's list (upper-cased comparison).
bool daFamilia(const QString &forma, const QStringList &nomes);

// One card payment to make: the slot (1 to 3) and its value.
struct CartaoAPagar
{
    int slot = 0;
    double valor = 0;
};
// The card values of the sale: debit-card pagamentos first, then credit-card pagamentos, in the order of
// the family sums above.
QList<CartaoAPagar> listaCartoes(const std::array<SlotPagamento, 3> &pagamentos, const FamiliasFormas &familias);

} // namespace corvane::sale
