// The receipt of instalments as a plan: from what the receipt window holds, the open
// instalments selected and the operator's answers, every row the receipt writes on the shop's
// server database — the instalments' new balances, the receipt rows (c000050), the till's cash
// movements (c000044) or the bank posting (c000042) with its movement rows, and the remainder
// instalment ("/RE"). Nothing here touches a database or a window: the questions are asked
// first (PerguntasRecebimento), then the plan is made, then ReceberStore writes it as one
// unit of work, then the receipts print. A receipt is therefore written whole or not at all.
#pragma once

#include "backoffice/receivables/regrasreceber.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace corvane::backoffice::receivables {

enum class Destino { Caixa = 1, Banco = 2 };

// The five payment means of the window, in its order.
struct Meios
{
    double dinheiro = 0, chequeAV = 0, chequeAP = 0, cartao = 0, boleto = 0;
    double soma() const;
};

// The receipt window's fields and the receivables window's sums as "Gravar" reads them.
struct EntradaRecebimento
{
    double liquido = 0;      // "Líquido:" (SomaLiquido)
    double descontoPct = 0;  // "Desconto:" percent
    double desconto = 0;     // discount amount
    double juros = 0;        // "Juros:"
    double total = 0;        // "Total:"
    Meios meios;
    Destino destino = Destino::Caixa;
    QDate pagamento;         // "Pagamento:"
    double somaCredito = 0;  // SomaCredito of the selection
    double taxaJurosAdicional = 0;
    double jurosAbatidos = 0;

    double somatorio() const { return meios.soma(); }
    double restante() const;  // total − sum
};

// Who and where: the values the rows carry besides the amounts.
struct ContextoRecebimento
{
    int codCaixa = 0;
    int codUsuario = 0;
    QDate dataCaixa;          // the till row's DATA (c000045)
    QString plano;            // PLANO_RECEBTO_CREDIARIO
    QString codCliente;       // the customer's CODIGO
    QString nomeCliente;      // the customer's NOME (the histories take its first 20 characters)
};

// The bank posting the operator filled in the bank window.
struct LancamentoBanco
{
    QString codContaCorrente; // the chosen account's CODIGO (c000041)
    QDate data;
    QString documento, historico;
};

// What the receipt asks the operator before anything is written.
struct PerguntasRecebimento
{
    // "A diferença será lançada como crédito?" (more paid than due).
    std::function<bool()> diferencaComoCredito;
    // "T R O C O" with the change.
    std::function<void(double troco)> mostraTroco;
    // "Deseja Gerar uma parcela do restante do Débito?"
    std::function<bool()> geraParcelaRestante;
    // "Será feito um lançamento do restante do débito!" OK / Cancel.
    std::function<bool()> confirmaLancamentoRestante;
    // The bank window, given its history text; nothing when the operator cancelled it.
    std::function<std::optional<LancamentoBanco>(const QString &historico)> lancamentoBanco;
};

// --- the rows of the plan ---

struct AtualizacaoParcela
{
    QString codigo;
    QDate dataPagamento;
    double valorPago = 0;
    double valorAtual = 0;
    int situacao = 1;
    std::optional<int> filtro; // written only when set
    // The row as it was read before the operator's questions: the update is written only over
    // that row, so a receipt another till recorded meanwhile is never overwritten.
    double valorPagoLido = 0;
    double valorAtualLido = 0;
    int situacaoLida = 1;
};

using Valor = std::optional<double>; // an empty value is written NULL

struct LinhaRecibo // c000050
{
    QString codConta, codCliente;
    QDate data;
    Valor valorParcela, valorJuros, valorDesconto, valorPago;
    Valor dinheiro, chequeAV, chequeAP, cartao, boleto, troco, credito;
    int caixaBanco = 1;
};

struct Movimento // c000044 (the code is taken when it is written)
{
    int movimento = 0;
    double valor = 0;
    Valor entrada, saida;
    QString historico;
};

struct ParcelaRestante // the new "/RE" instalment (code taken when written)
{
    double valor = 0;
    QDate data; // issued and due on the payment date
};

struct PlanoRecebimento
{
    bool varias = false;                 // the several-instalments road
    double somatorio = 0;                // S as recorded ("SOMATÓRIO:")
    double restante = 0;                 // R as recorded ("RESTANTE:")
    double troco = 0, credito = 0;
    // The money that entered the till's drawer: the cash handed over less the change given back
    // (negative when change left it for a cheque or card); none for a bank receipt.
    double dinheiroNoCaixa = 0;
    QList<AtualizacaoParcela> parcelas;
    QList<LinhaRecibo> recibos;
    QList<Movimento> movimentos;
    std::optional<ParcelaRestante> parcelaRestante;
    std::optional<LancamentoBanco> banco;
    double valorBanco = 0;               // the posting's VALOR ("Total:")

    // What the customer paid: what was handed over less the change given back (a difference
    // kept as credit was paid).
    double recebido() const;
};

// Why a receipt did not go on: nothing was written.
struct RecusaRecebimento
{
    QString mensagem;        // shown to the operator; empty when the operator cancelled
    QString titulo;
};

// What the operator is told when no open instalment is selected (nothing is written).
QString mensagemNenhumaSelecionada();

// The plan of a receipt of `abertas` (the selected instalments that are still open, in
// due-date order, with their computed values; none refuses), asking `perguntas` what it needs. Answers the
// refusal when the receipt stops (no means given, a bank window cancelled, the remainder
// instalment cancelled).
std::optional<RecusaRecebimento> planejaRecebimento(const EntradaRecebimento &entrada,
                                                    const QList<Parcela> &abertas,
                                                    const ContextoRecebimento &contexto,
                                                    const PerguntasRecebimento &perguntas,
                                                    PlanoRecebimento &plano);

} // namespace corvane::backoffice::receivables
