// The closing sequence (CONFIRMAR) as a resumable state machine.
//
// One call of `confirma` runs the stages in order: the checks of the amounts and of the
// agreement limit, the card payments, the temporary payment rows, the document, the cheque
// question and the store-credit form, the printer steps (totalize, payments, finish), the card
// receipts and the document's print, the store-credit slips, and the store of the sale, then
// the card confirmations. On the receipt printer the receipt begun with the first item thus
// ends (with its paper cut) before the card receipts and the document start, each on paper of
// its own. Every stage
// that has an effect outside the program is written to the closing record (RegistroEtapas)
// before and after it runs, so a second CONFIRMAR after any stop, or the recovery after a
// restart, resumes where the closing stopped: it never issues a second document, charges a
// card twice or prints a slip twice.
//
// Cards are confirmed only once the sale is stored. A failure before the document exists
// (a refused card, a document that could not be issued) undoes every approved card of the
// attempt; once the document exists the approved cards are kept for a second CONFIRMAR. After
// a restart the open coupon's cards are undone and charged again (the client may have undone
// them itself, and an answer may be missing from the record).
// The store is one transaction; a coupon number already taken by another sale gives the sale
// the next free number; every retry is bounded, after which the operator is told and the sale
// stays open and recoverable.
#pragma once

#include "sale/closing/servicosfechamento.h"
#include "sale/closing/validacaofechamento.h"

#include <QDateTime>

#include <functional>

namespace corvane::sale {

struct ConfigFechamento
{
    FamiliasFormas familias;
    bool habTef = false;
    bool cadastraCred = false;
    int comprovanteCrediario = 0;          // 1: store-credit slips are printed
    int comprovanteCrediarioProduto = 0;   // 1: with a second copy of the coupon
    int tentativasGravacao = 3;            // passes of the store before the operator is told
    int tentativasImpressora = 5;          // "try again" answers taken per printer step
    ConsultaConvenio convenio;
    // The next free coupon number (a number already stored was met); nothing when none.
    std::function<std::optional<QString>()> proximoNumero;
    std::function<void(const QString &)> log;
    // Display rows for the sale grid (totals, payments, change, the end of the sale), handed
    // over as the printer steps that they follow are done.
    std::function<void(const QStringList &)> grade;
};

struct ServicosFechamento
{
    ImpressoraFechamento *impressora = nullptr;
    ClienteCartao *cartao = nullptr;       // may be null when no card can be used
    EmissorDocumento *documento = nullptr;
    GravacaoVenda *gravacao = nullptr;
    RegistroEtapas *registro = nullptr;
    OperadorFechamento *operador = nullptr;
    // The joint work of the closing's reads with its document's first write, given only where one
    // store keeps the sale and the closing record (`gravacao` and `registro` are that store): the
    // temporary payment rows then go with the record in one transaction. nullptr: none.
    JuncaoDocumento *juncao = nullptr;
};

class SequenciaFechamento
{
public:
    enum class Fim {
        Gravada,   // the sale is stored
        Recusada,  // refused before anything was done that lasts (the panel stays)
        Parada,    // stopped after the document; the next CONFIRMAR resumes
    };
    struct Resultado
    {
        Fim fim = Fim::Recusada;
        QString mensagem;       // refusal or error text (empty when stored)
        bool dialogo = false;   // show it in the message dialog (else on the message line)
        QString titulo;
        VendaFechamento venda;  // the sale as closed (numbers, customer, amounts)
        std::optional<DocumentoEmitido> documento;
    };

    SequenciaFechamento(ConfigFechamento config, ServicosFechamento servicos);

    // CONFIRMAR with the values of the closing panel. When the record of an earlier attempt
    // holds an issued document, the sale recorded with it is closed instead.
    Resultado confirma(const VendaFechamento &venda);

    // At start-up: sends the confirmations of stored coupons still waiting for them, and
    // undoes the card transactions of the open coupon. Answers the cards undone (approved or
    // asked with no answer recorded), for the operator to be told.
    QList<CartaoRegistrado> recuperaCartoes();
    // The open coupon is cancelled: every card transaction of its record is undone.
    void desfazCartoes();

    // The finish step's message (customer, salesperson) for a sale.
    static QString mensagemFechamento(const VendaFechamento &venda);
    // The sale grid's rows after the totalize step, a payment step, for the change and after
    // the finish step.
    static QStringList linhasGradeTotais(const VendaFechamento &venda);
    static QString linhaGradePagamento(const SlotPagamento &slot);
    static QString linhaGradeTroco(double troco);
    static QStringList linhasGradeFim(const VendaFechamento &venda);
    // Lines of the store-credit slips.
    static QStringList linhasSegundaVia(const VendaFechamento &venda, const QTime &hora);
    static QStringList linhasDebito(const VendaFechamento &venda, int parcela, int parcelas, double valor);

private:
    enum class Passo { Feito, Falhou, Desistiu };
    Resultado executa(const VendaFechamento &venda);
    // The stages of a closing in the order of its record; one that stops the closing answers how.
    // The record as the last attempt left it, and the sale to close.
    void carregaRegistro(const VendaFechamento &entrada);
    // The amounts, the agreement limit and the cards refused before anything is done.
    std::optional<Resultado> confereValores();
    // The temporary payment rows and the document, recorded before it is asked.
    std::optional<Resultado> emiteDocumento();
    // The cheque question and the store-credit form.
    std::optional<Resultado> perguntaOperador();
    // The receipt's closing block (totals, payments, finish), one print job when none was begun.
    std::optional<Resultado> imprimeRecibo();
    // The card receipts and the document's print; a failure is told and the closing goes on.
    void imprimeDocumentos();
    // The store-credit slips.
    void imprimeCrediario();
    // One pass of the store; `gravada` once stored, the end when the passes are spent.
    std::optional<Resultado> grava(int passe, bool *gravada);
    // The stored sale's cards confirmed.
    void confirmaCartoes();
    Resultado recusa(const QString &texto, bool dialogo = false, const QString &titulo = {});
    Resultado parada(const QString &texto, bool dialogo = false, const QString &titulo = {});
    // Runs a printer step once unless recorded; asks "try again" with `pergunta(reply)` when
    // given. Begun/done marks as described in registrofechamento.h.
    Passo passoImpressora(const QString &etapa, const std::function<QString()> &passo,
                          const std::function<QString(const QString &)> &pergunta, QString *resposta);
    // The same for a step that builds (or asks) before it prints: `passo` calls `marcar` right
    // before its first byte goes to the printer, and the begun mark is kept only then; it is told
    // whether it prints again what may be on paper (the DANFE then says so itself).
    Passo passoMarcando(const QString &etapa,
                        const std::function<QString(const std::function<void()> &marcar, bool reimpressao)> &passo,
                        const std::function<QString(const QString &)> &pergunta, QString *resposta);
    // Several printer steps, none begun, as one print job: all marked begun in one save, printed
    // at once; done when the job printed. When the printer cannot join them or the job failed
    // (nothing printed), the marks are gone and the steps are left to passoImpressora.
    void trabalhoImpressora(const QStringList &etapas, const QList<std::function<QString()>> &passos);
    void salva();
    // The record saved as a printer step's begun marks leave it (RegistroEtapas::marcaTrabalho).
    void marca();
    void desfazTodos();
    // Charges the cards not yet approved; false (all undone) when one is refused.
    bool cobraCartoes();
    void log(const QString &texto) const;
    void grade(const QStringList &linhas) const;

    ConfigFechamento m_cfg;
    ServicosFechamento m_s;
    // The paper printed again under a "REIMPRESSÃO" line in this run (the receipt's closing block,
    // the store-credit slips, or a step of its own): its next step printed again shares the line.
    QString m_papelReimpresso;
    // The printer steps' marks were found damaged: a step not recorded done may have begun.
    bool m_marcasPerdidas = false;
    // The record changed (the document issued) and is saved by the next save, which comes before
    // anything else reaches outside the program.
    bool m_registroPorSalvar = false;
    RegistroFechamento m_r;
    VendaFechamento m_venda;
};

} // namespace corvane::sale
