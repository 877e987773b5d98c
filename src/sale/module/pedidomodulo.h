// The order files of the companion: "ENV" + id + ".xml" (an order to sell) and "PED" + id +
// ".xml" (one item's preparation slip), root "CORVANE", children read by position.
// Every value is checked here, before anything is sold: booleans are true/false in any case or
// a number, amounts are decimals, a payment's index is 1 to 3 lines of the closing's list.
// A file larger than TamanhoMaximoArquivoModulo, or whose elements nest deeper than 16 levels,
// is refused as invalid ("Pedido inválido : '<reason>'").
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane::sale::modulo {

struct ExtraPedido
{
    QString descricao;
    QString codigo;
    // Extras whose code has "B" as fourth character are only listed on the slip.
    bool soListado() const { return codigo.size() >= 4 && codigo.at(3) == QLatin1Char('B'); }
};

struct ItemPedido
{
    QString codigo;  // product code stem (the size is appended)
    QString tipo;    // the drink's kind
    QString tamanho; // "X": no preparation slip
    QStringList frutas;
    QList<ExtraPedido> extras;
    QString listaFrutas() const;          // each name followed by ", "
    QString listaExtras(bool delivery) const; // "É Delivery, " first for a delivery
};

struct PagamentoPedido
{
    int tipo = 1; // 1-based line of the payment-form list
    double valor = 0;
};

struct PedidoModulo
{
    bool imprime = true;
    bool delivery = false;
    bool nfce = true;
    double desconto = 0;
    double acrescimo = 0;
    QString cliente;   // "-1" or "9999999": no registered customer
    QString documento; // CPF/CNPJ digits, "SEMCPF", or the name (nomeNoDocumento)
    double taxaEntrega = 0;
    bool nomeNoDocumento = false;
    QList<PagamentoPedido> pagamentos;
    QList<ItemPedido> itens;

    bool clienteCadastrado() const
    {
        return cliente != QLatin1String("-1") && cliente != QLatin1String("9999999") && !cliente.isEmpty();
    }
};

// The companion's new customer (CLI.xml in the module folder, root "CORVANE", children by
// name). A field longer than its CLIENTE column, or no name, is refused.
struct ClienteModulo
{
    QString nome, cpf, endereco, numero, complemento, bairro, cidade, uf, cep, telefone1, telefone2, telefone3;
};
ClienteModulo leClienteModulo(const QString &arquivo);

// The argument of a withdrawal or supply: "value;reason", the value a decimal (comma or point)
// above zero. Throws ErroComando.
struct MovimentoModulo
{
    double valor = 0;
    QString motivo;
};
MovimentoModulo leMovimento(const QString &texto);

// Reads an order; throws ErroComando with the reason.
PedidoModulo lePedido(const QString &arquivo);
// Reads the single item of a "PED" file; throws ErroComando.
ItemPedido leItemPedido(const QString &arquivo);
// A boolean text (true/false in any case, or a number); throws ErroComando.
bool booleano(const QString &texto);

} // namespace corvane::sale::modulo
