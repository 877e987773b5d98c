// The sale as the NFC-e sees it: plain values handed over by the closing, and what the note reads
// of the product, the issuer and the terminal (the store's rows). No SQL, no windows.
#pragma once

#include "sale/store/leituranotastore.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvane::sale::nfce {

// One active item of the sale, in grid order. `desconto` and `acrescimo` are the item's whole
// discount and surcharge (not per unit).
struct ItemNota
{
    int codigo = 0;
    QString produto;
    double qtde = 0;
    double preco = 0;
    // What the till charges for the item before its own discount and surcharge, rounded as the
    // till rounds it (the note's vProd); 0: quantity times price.
    double total = 0;
    double desconto = 0;
    double acrescimo = 0;
    QString cst;
    double aliquota = 0; // the item's ICMS rate (the sale's ALIQUOTA), in percent
};

// A temporary payment row of the closing (CUPOM_FORMA with COD_CUPOM "temp").
struct PagamentoNota
{
    QString forma;
    double valor = 0;
};

// The consumer chosen for the sale (empty texts when none was chosen).
struct ClienteNota
{
    QString documento;
    QString nome;
    QString endereco;
    QString numero;
    QString complemento;
    QString bairro;
    QString codMunicipio;
    QString cidade;
    QString cep;
    QString uf; // the consumer's own state; the issuer's is used when empty
};

struct VendaNota
{
    QList<ItemNota> itens; // active items only
    double totalCupom = 0;     // the items' totals, item discounts taken off
    double descontoCupom = 0;  // the item discounts, the promotion's and the closing panel's
    double acrescimoCupom = 0; // the item surcharges and the closing panel's
    // What the till charged (TOTAL A PAGAR, in cents whatever the till's decimals): the note's
    // vNF. 0: the items' values less the discounts plus the surcharges and the delivery fee,
    // rounded to cents.
    double totalPagar = 0;
    ClienteNota cliente;
    QList<PagamentoNota> pagamentos;
    double troco = 0;
    bool pedidoDelivery = false;
    double taxaEntrega = 0;
};

// What the note reads of the product, the issuer and the terminal: the rows of the sale's store.
using sale::EmitenteNota;
using sale::ParametrosNota;
using sale::ProdutoNota;

// The payment-form name lists of the shop.
struct FormasNota
{
    QStringList dinheiro, cheque, crediario, cartaoDebito, cartaoCredito, convenio, valeAlimentacao,
        valeRefeicao, valeCombustivel, valePresente, outras;
};

// The software maker's support data (technical responsible) and web address.
struct ResponsavelTecnicoNota
{
    QString cnpj = QStringLiteral("11222333000181");
    QString contato = QStringLiteral("Suporte Corvanetek");
    QString email = QStringLiteral("suporte@corvanetek.com.br");
    QString fone = QStringLiteral("1140040000");
    QString site = QStringLiteral("www.corvanetek.com.br");
};

// What the build reads besides the sale. Implemented over the local database by LeituraNotaBanco;
// tests give their own.
class LeituraNota
{
public:
    virtual ~LeituraNota() = default;
    // The product row; throws std::runtime_error when there is none.
    virtual ProdutoNota produto(int codigo) = 0;
    // The rows of several products, in the order asked (the store reads them in one go).
    virtual QList<ProdutoNota> produtos(const QList<int> &codigos)
    {
        QList<ProdutoNota> out;
        for (int c : codigos)
            out << produto(c);
        return out;
    }
    virtual EmitenteNota emitente() = 0;
    virtual ParametrosNota parametros() = 0;
    // A note's build reads between these two calls; a store may serve those reads from one read
    // transaction. Nothing by default.
    virtual void iniciaLeitura() {}
    virtual void encerraLeitura() noexcept {}
};

} // namespace corvane::sale::nfce
