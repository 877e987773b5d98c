// Every statement of the receivables on the shop's server database: the settings row, the
// customers, the instalments by customer, bank slip or code, a customer's receipts, the
// products and services of the sale behind an instalment, the tills, the bank accounts, the
// bank-slip number change, and the receipt's unit of work (ReceberStore::gravaRecebimento).
//
// Every typed text (a customer name, a bank slip, an instalment code, an account number) is a
// bound value, never part of the statement. Each operation runs in a short transaction of its
// own; every failure throws db::DatabaseError with the driver's text.
#pragma once

#include "backoffice/receivables/recebimento.h"
#include "backoffice/receivables/regrasreceber.h"
#include "platform/database/erro.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane::backoffice::receivables {

struct ClienteServidor // c000007
{
    QString codigo, nome, endereco, bairro, cidade, uf, cpf;
    double limite = 0;
    int situacao = 1; // 3 blocked
};

// The situation choice of the receivables window.
enum class FiltroSituacao { Abertas, Vencidas, Recebidas, Todas };

struct CaixaServidor // c000045
{
    QString codigo;
    int situacao = 0; // 1 open
    QDate data;
};

struct RecebimentoParcela // c000050, as the receipts page shows it
{
    QDate data;
    double valorPago = 0, dinheiro = 0, chequeAV = 0, chequeAP = 0, cartao = 0, boleto = 0;
    int caixaBanco = 0;
};

struct ProdutoVenda // c000032 joined to c000025
{
    QString codProduto, produto, unidade, serial, cst;
    double qtde = 0, unitario = 0, total = 0, aliquota = 0;
};

struct ServicoVenda // c000053
{
    QString codServico, servico, tecnico;
    double valor = 0;
};

struct ContaCorrente // c000041 with its bank's name (c000013)
{
    QString codigo, conta, codBanco, banco, agencia, titular;
};

// The till checks of a receipt: this terminal's till row is closed / absent on the server.
QString mensagemCaixaFechado();
QString mensagemCaixaNaoEncontrado();

// An instalment of a receipt was changed on the server after this till read it (another till
// received it, or is writing it now). Nothing of the receipt was written; the message tells
// the operator so.
class ParcelaAlterada : public db::DatabaseError
{
public:
    explicit ParcelaAlterada(const QString &codigoParcela);
    const QString codigo;
};

// This terminal's till row on the server was closed (SITUACAO other than 1) or is gone when the
// receipt was to be written: nothing of the receipt was written. The message is the one the
// receivables window tells for that till (mensagemCaixaFechado / mensagemCaixaNaoEncontrado).
class CaixaIndisponivel : public db::DatabaseError
{
public:
    explicit CaixaIndisponivel(const QString &mensagem) : db::DatabaseError(mensagem) {}
};

class ReceberStore
{
public:
    explicit ReceberStore(QSqlDatabase servidor) : m_db(std::move(servidor)) {}
    QSqlDatabase banco() const { return m_db; }

    // The settings row (the first by CODIGO); defaults when there is none.
    ConfigReceber config();

    std::optional<ClienteServidor> cliente(const QString &codigo);
    // Customers whose upper-cased name starts with `inicio` (compared upper-cased), by name.
    QList<ClienteServidor> clientesPorNome(const QString &inicio);

    // The instalments of a customer / whose bank-slip number holds `texto` / of one code,
    // under the situation choice, in the order data_vencimento, codigo; computed for `hoje`.
    QList<Parcela> parcelasCliente(const QString &codCliente, FiltroSituacao filtro, const QDate &hoje,
                                   const ConfigReceber &cfg);
    QList<Parcela> parcelasNossoNumero(const QString &texto, FiltroSituacao filtro, const QDate &hoje,
                                       const ConfigReceber &cfg);
    QList<Parcela> parcelasCodigo(const QString &codigo, FiltroSituacao filtro, const QDate &hoje,
                                  const ConfigReceber &cfg);
    // The open instalments of `codCliente` among `codigos`, in due-date order.
    QList<Parcela> parcelasAbertas(const QString &codCliente, const QStringList &codigos, const QDate &hoje,
                                   const ConfigReceber &cfg);

    // A blocked customer (situation 3) with no open instalment left is set back to 1. Answers
    // whether it was.
    bool desbloqueiaSemParcelasAbertas(const QString &codCliente);

    // The till row of this terminal (its number padded with "0" to 6); nothing when absent.
    std::optional<CaixaServidor> caixa(int codCaixa);

    QList<RecebimentoParcela> recebimentos(const QString &codigoParcela, const QString &codCliente);
    QList<ProdutoVenda> produtos(const QString &codVenda, const QString &codCliente);
    QList<ServicoVenda> servicos(const QString &codVenda, const QString &codCliente);

    void gravaNossoNumero(const QString &codigoParcela, const QString &nossoNumero);

    QList<ContaCorrente> contas();
    std::optional<ContaCorrente> contaPorNumero(const QString &conta);

    // Writes the whole plan as one unit of work: the instalments, the receipt rows, the bank
    // posting, the remainder instalment and the movements, each new code taken from C000000
    // inside the same transaction. Each instalment is updated only where its row still holds
    // what the plan read (VALOR_PAGO, VALOR_ATUAL, SITUACAO); a row another till changed since,
    // or is changing now, throws ParcelaAlterada. This terminal's till row (ctx.codCaixa) is judged
    // in the same unit of work: closed or gone, nothing is written and CaixaIndisponivel is
    // thrown; a closing of it by the back office never commits beside the receipt. Another till
    // taking a code at the same moment
    // never fails the receipt: the unit of work, undone by the conflict, is written again. On any
    // failure nothing is left written and db::DatabaseError is thrown. Answers the remainder
    // instalment's code (empty when none).
    QString gravaRecebimento(const PlanoRecebimento &plano, const ContextoRecebimento &ctx);

private:
    QString gravaRecebimentoUmaVez(const PlanoRecebimento &plano, const ContextoRecebimento &ctx);
    QList<Parcela> parcelas(const QString &condicao, const QVariantList &valores, FiltroSituacao filtro,
                            const QDate &hoje, const ConfigReceber &cfg);
    QSqlDatabase m_db;
};

// The next code of a numbered table, inside the caller's transaction: the value C000000 held
// padded with "0" to `digitos` (1 when it held 0 or less). Throws db::DatabaseError (also for a
// table without a row there).
QString proximoCodigoServidor(QSqlDatabase db, const QString &tabela, int digitos);

} // namespace corvane::backoffice::receivables
