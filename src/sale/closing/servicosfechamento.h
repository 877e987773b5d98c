// What the closing sequence works with, as small interfaces: the printer layer's closing
// steps, the card-payment client, the document (the non-fiscal receipt here, the NFC-e
// elsewhere) and the operator's answers; the closing's stores (the closed sale, the closing
// record) are in sale/core/gravacaovenda.h, below the stores that implement them. The program plugs in the real ones; the tests plug in doubles that count and fail on cue.
#pragma once

#include "sale/core/gravacaovenda.h"
#include "sale/core/registrofechamento.h"
#include "sale/core/vendafechamento.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvane::sale {

inline const QString RespostaImpressoraOK = QStringLiteral("OK");

// The printer layer's closing steps on the terminal's receipt port; each answers "OK" or the
// error text. `ImprimeTexto` prints several lines as one job.
class ImpressoraFechamento
{
public:
    virtual ~ImpressoraFechamento() = default;
    // The sale whose closing steps follow (its subtotal, total and store-credit amount).
    virtual void preparaVenda(const VendaFechamento &venda, double totalCrediario)
    {
        Q_UNUSED(venda);
        Q_UNUSED(totalCrediario);
    }
    virtual QString ImprimeTotais(const QString &tipo, const QString &unidade, double valor) = 0;
    virtual QString ImprimeFormaPagamento(const QString &forma, double valor) = 0;
    virtual QString ImprimeFechamento(const QString &mensagem, double pago, double troco) = 0;
    virtual QString ImprimeCentralizado(const QString &texto) = 0;
    virtual QString ImprimeTexto(const QStringList &linhas) = 0;
    // A whole document (the receipt of a sale in receipt mode, a card receipt) as one job that
    // ends with the paper cut.
    virtual QString ImprimeDocumento(const QStringList &linhas) { return ImprimeTexto(linhas); }
    // Feeds the paper and cuts it: the end of the document printed before.
    virtual QString AvancaPapel() = 0;
    // One card receipt of the card client, as one job.
    virtual QString ImprimeComprovanteTEF(const QStringList &linhas) { return ImprimeDocumento(linhas); }
    // False when the steps print nothing (no receipt printer): they then need no record.
    virtual bool imprime() const { return true; }
    // Several steps as one print job: after iniciaTrabalho answered true the steps answer "OK"
    // and print nothing yet; concluiTrabalho(true) prints all of them at once and answers "OK"
    // or the port's error (nothing of the job printed as far as the till can tell);
    // concluiTrabalho(false) drops them. False from iniciaTrabalho: each step prints by itself.
    virtual bool iniciaTrabalho() { return false; }
    virtual QString concluiTrabalho(bool imprimir)
    {
        Q_UNUSED(imprimir);
        return RespostaImpressoraOK;
    }
};

// One card transaction's answer.
struct TransacaoCartao
{
    bool aprovada = false;
    QString mensagem;      // the client's error text when refused (may be empty)
    QString autorizacao;   // the transaction's identification when approved
    int modalidade = 0;    // 1 debit, 2 credit, 0 unknown
    // What an administrative cancellation of the card asks for: the NSU, the authorisation
    // code, the network (institution) and the moment of the transaction.
    QString nsu, codigoAutorizacao, rede;
    QDateTime momento;
};

// The card-payment client as the closing needs it. The cards of one closing attempt share a
// sequence number (the fiscal-coupon number given to the client); confirmation and undo name
// that number and cover every card charged under it. An approved transaction stays pending
// until it is confirmed or undone; undoing what is no longer pending changes nothing.
class ClienteCartao
{
public:
    virtual ~ClienteCartao() = default;
    // A new sequence number for the card transactions of one closing attempt.
    virtual QString novoSequencial() = 0;
    // Card `indice` (1 to `quantidade`) of the attempt.
    virtual TransacaoCartao paga(const QString &sequencial, int indice, int quantidade, double valor) = 0;
    // The receipts of the cards approved since the attempt's first card, each a list of lines.
    virtual QList<QStringList> comprovantes() = 0;
    virtual void confirma(const QString &sequencial, int quantidade) = 0;
    // Non-confirmation: undoes the approved transactions of the sequence number.
    virtual void desfaz(const QString &sequencial, int quantidade) = 0;
};

// The sale's document. `emite` may be asked again for a sale whose earlier call was cut
// short (the record then says the document was being issued): it must answer the document
// already issued for that sale, never a second one.
class EmissorDocumento
{
public:
    virtual ~EmissorDocumento() = default;
    virtual std::optional<DocumentoEmitido> emite(const VendaFechamento &venda, QString *erro) = 0;
    // Prints the document; "OK" or the error text.
    virtual QString imprime(const VendaFechamento &venda, const DocumentoEmitido &documento) = 0;
    // The same, calling `antesDeEscrever` once right before its first byte goes to the printer
    // (after whatever it builds or asks first); not at all when nothing is printed. `reimpressao`:
    // printed again after a stop that may have printed it already; an NFC-e's DANFE then says so
    // on itself (the closing prints its "REIMPRESSÃO" line before any other document).
    virtual QString imprimeMarcando(const VendaFechamento &venda, const DocumentoEmitido &documento,
                                    const std::function<void()> &antesDeEscrever, bool reimpressao)
    {
        Q_UNUSED(reimpressao);
        antesDeEscrever();
        return imprime(venda, documento);
    }
    // Whether issuing reaches outside the program (the tax authority): the closing then records
    // that it asked before it asks. A receipt is only built here.
    virtual bool efeitoExterno() const { return true; }
    // Whether issuing has a write of its own before anything reaches outside that takes the
    // closing's writes put off (JuncaoDocumento::adiaFormasTemporarias), asked once the closing's
    // joint work is open.
    virtual bool registraNaEmissao() { return false; }
    // The companion order module's order closed next: whether it asked for its document printed
    // (a receipt takes that from its own settings), the last answer to the module forgotten.
    virtual void preparaPedidoModulo(bool imprime) { (void)imprime; }
    // The text the module is answered with when the document was not issued ("" none).
    virtual QString respostaModulo() const { return QString(); }
};

// The store-credit form's answer.
struct CrediarioConfirmado
{
    ClienteFechamento cliente;
    int parcelas = 1;
};

// The operator.
class OperadorFechamento
{
public:
    virtual ~OperadorFechamento() = default;
    // A Yes/No question; true for Yes.
    virtual bool pergunta(const QString &texto, const QString &titulo) = 0;
    // A message (a refusal or an error) in the message dialog.
    virtual void avisa(const QString &texto, const QString &titulo) = 0;
    // The store-credit form; nothing when it was left without "Confirmar".
    virtual std::optional<CrediarioConfirmado> crediario(const VendaFechamento &venda) = 0;
};

} // namespace corvane::sale
