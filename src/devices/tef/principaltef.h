// The main window's side of card payment: the card client's set-up from clisitef.ini and the
// recovery of a card left unconfirmed, the ten callbacks with their operator windows, the
// request sequence of the card flow, the flow-interruption flag and the administrative
// transaction.
//
// It needs three things of the program, each through a small interface so that this folder
// needs neither the data module nor the sale screen: the sale screen's message line and its
// "CANCELAR TEF (ESC)" button (TelaTEF), the check of a supervisor's password against the local
// ADM table (a function), and the printing of the TEF receipt report (ComprovanteTEFImpressao).
// Every window goes through the dialog service, which releases the input lock.
#pragma once

#include "devices/tef/clientetef.h"

#include <QColor>
#include <QDateTime>

#include <functional>
#include <optional>

namespace corvane::tef {

// The sale screen as the card flow sees it.
class TelaTEF
{
public:
    virtual ~TelaTEF() = default;
    // TfrmVenda.Imprime_display: the message line with its text colour.
    virtual void Imprime_display(const QString &texto, const QColor &cor) = 0;
    // btncancelartef, "CANCELAR TEF (ESC)".
    virtual void setCancelarTEFVisivel(bool visivel) = 0;
};

// The TEF receipt report (template `modelo`, its variable xTEF = the receipt text), printed
// without the print dialog. Answers an empty text when printed, otherwise the reason.
class ComprovanteTEFImpressao
{
public:
    virtual ~ComprovanteTEFImpressao() = default;
    virtual QString imprimir(const QString &modelo, const QString &xTEF, int copias) = 0;
};

// The MD5 digest of the text (UTF-8) as 32 upper-case hexadecimal characters.
QString MD5Hex(const QString &texto);

// The pending-transaction file the sale writes after each approved card
// ("EasyTEFCliSiTefi.ini" in the program folder, section REQUISICAO1: cupomFiscal, data, hora).
QString ArquivoPendenteTEF();
void GravaPendenteTEF(const QString &cupomFiscal, const QDate &data, const QTime &hora);
// Deletes the file once the cards of `cupomFiscal` were confirmed or undone: nothing of them is
// left to resolve at the next start. A file naming another card stays.
void LimpaPendenteTEF(const QString &cupomFiscal);

// A card payment to refund through the administrative transaction, as the sale stored it.
struct CartaoACancelar
{
    double valor = 0;
    QDateTime momento; // when the transaction was asked for
    QString nsu;
    QString autorizacao;
    QString rede;      // the institution that processed it
};

class TEFPrincipal : public EventosClienteTEF
{
public:
    // `cliente` is the card client (EasyTEF); this object becomes its callbacks.
    explicit TEFPrincipal(ClienteTEF &cliente);
    ~TEFPrincipal() override;

    ClienteTEF &EasyTEF() { return m_cliente; }

    void setTela(TelaTEF *tela) { m_tela = tela; }
    void setComprovante(ComprovanteTEFImpressao *comprovante) { m_comprovante = comprovante; }
    // True when the text is the password (info2) of a supervisor row of the local ADM table
    // (info3 = 4). Without it no text is a supervisor's password.
    void setSenhaSupervisor(std::function<bool(const QString &)> confere) { m_senhaSupervisor = std::move(confere); }
    // Decides a card found pending at set-up: true when the sale it belongs to was stored
    // (the card is then confirmed), false to undo it. Without it the card is undone.
    void setVendaGravada(std::function<bool(const QString &cupomFiscal)> decisao)
    {
        m_vendaGravada = std::move(decisao);
    }
    // Whether the card asked for at `momento` (the file's date and time) belongs to a sale stored
    // and already confirmed: the file is then only deleted, nothing is sent nor told.
    void setCartaoConfirmado(std::function<bool(const QDateTime &momento)> decisao)
    {
        m_cartaoConfirmado = std::move(decisao);
    }
    // The till's message dialog (KDialog: text, title, kind 1 refusal, 2 information); by
    // default a message box of the dialog service.
    void setKDialog(std::function<void(const QString &, const QString &, int)> dialogo)
    {
        m_kdialog = std::move(dialogo);
    }

    // Configures the client from section TEF of clisitef.ini in the program folder (the
    // operator is the first 10 characters of `nomeUsuario`), then resolves the card left
    // pending in the pending-transaction file and deletes the file: a stored sale's card still
    // to confirm is confirmed, one already confirmed is left alone, any other is undone.
    void ConfigurarEasyTEF(const QString &nomeUsuario);
    // The next request sequence (CFG\cfg.ini, [TEF] Sequencial), kept in `sequencial`.
    QString GetSequencial();
    void SetInterromperFluxo(bool valor) { FInterromperFluxo = valor; }
    bool InterromperFluxo() const { return FInterromperFluxo; }
    // The administrative transaction (reprints, cancellations, cheque consultation).
    void AdmTEF();
    // The sale screen's "Modo Administrativo" (Ctrl+T): the administrative transaction under
    // the sale's last `sequencial`, its receipt printed once (template Report\ComprovanteTEF.fr3),
    // then confirmed and finished in every case.
    void ModoAdministrativo();
    // The administrative transaction run to cancel `cartao`: while it runs, what the client
    // asks about the transaction to cancel is answered from the card instead of by the
    // operator: the fields ValorCancelamento ("8,49"), DataCancelamento (DDMMAAAA) and
    // DocumentoCancelamento (the NSU), and a generic question whose text asks for the
    // authorisation, the NSU or document, the network or institution, the date or the value;
    // a menu with one option naming the card's network takes that option. Everything else
    // (the choice of the cancellation itself, the supervisor's password) is the operator's.
    void CancelamentoAdministrativo(const CartaoACancelar &cartao);

    // --- the main window's fields of the card flow ---
    bool houveCancelamento = false;
    bool chequeGenerico = false;
    double totalDescontoCielo = 0;
    double totalSaqueCielo = 0;
    QDate data;
    QTime hora;
    QString sequencial;
    // What the last configuration undid of the pending-transaction file, for the operator to
    // be told (empty: nothing was undone).
    QString pendenteDesfeito;
    QStringList bufferInfoTransacoesTEF;

    // --- callbacks ---
    void ExibirMensagem(bool telaOperador, bool telaCliente, const QString &mensagem) override;
    void LimparMensagem(bool telaOperador, bool telaCliente) override;
    void AguardarTeclaOperador(const QString &mensagem) override;
    bool LerRespostaBooleana(const QString &mensagem) override;
    Continuacao ExibirMenuOpcoesOperador(const QString &titulo, const QStringList &opcoes,
                                         QString &opcao) override;
    Continuacao LerValor(const QString &mensagem, int tamanhoMinimo, int tamanhoMaximo,
                         QString &valor) override;
    Continuacao LerDadosDiversos(const QString &mensagem, TipoDado tipo, QString &dados) override;
    Continuacao InterromperColetaDados() override;
    bool ImprimirLeituraX() override;
    bool VerificarCupomFiscalAberto() override;

private:
    void mensagemTela(const QString &texto, const QColor &cor);
    // The answer the card being cancelled gives to a question of the client (none: the operator's).
    std::optional<QString> respostaCancelamento(int campo, const QString &mensagem) const;

    ClienteTEF &m_cliente;
    TelaTEF *m_tela = nullptr;
    ComprovanteTEFImpressao *m_comprovante = nullptr;
    std::function<bool(const QString &)> m_senhaSupervisor;
    std::function<bool(const QString &)> m_vendaGravada;
    std::function<bool(const QDateTime &)> m_cartaoConfirmado;
    std::function<void(const QString &, const QString &, int)> m_kdialog;
    bool FInterromperFluxo = false;
    qint64 m_ultimoSequencial = 0;
    std::optional<CartaoACancelar> m_cancelando;
};

} // namespace corvane::tef
