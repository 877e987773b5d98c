// The card-payment client: the calls the till makes into the card-payment kit (EasyTEF over the
// CliSiTef library) and the callbacks through which the kit talks to the operator.
//
// How a caller drives a payment (the closing's card stage):
//
//   ClienteTEF &tef = ...;                 // the main window's client (the simulator in tests)
//   tef.setEventos(&callbacks);            // who answers menus, values and questions
//   tef.iniciarTransacaoTEF();             // clears the receipts of the previous payment
//   tef.setNumeroDeCartoes(n);
//   for each card value v:                 // one transaction per card, one coupon number for all
//       QString erro;
//       tef.executarFuncaoSiTef(FuncaoSiTef::fcsPadrao, cupom, erro, "TEF", "{TipoTratamento=4}",
//                               hora, data, v);
//       if (!tef.transacaoAprovada())      // declined, timed out, cancelled: undo what was approved
//           tef.naoConfirmacaoVendaImpressaoCupom(...) and stop;
//   print tef.cuponsDisponiveis();         // two receipts per approved card
//   tef.confirmacaoVendaImpressaoCupom(cupom, 0, hora, data);   // once the sale is kept
//   tef.finalizarTransacaoTEF();
//
// executarFuncaoSiTef runs the whole dialogue synchronously on the calling (main) thread: it
// calls back into EventosClienteTEF for every message, menu, value and question, and it asks
// InterromperColetaDados between steps, so the operator's "CANCELAR TEF" stops it. It returns
// the library's return code (RetornoCliSiTef); the kit's state afterwards tells whether the
// transaction was approved and what it returned.
//
// An approved transaction stays pending until it is confirmed or undone:
// confirmacaoVendaImpressaoCupom (and ...MultiplosCartoes) confirms, naoConfirmacao... and
// cancelarVendasPendentes undo. Confirmation and undo name the transactions by the fiscal
// coupon number given at the charge; a second confirmation or undo of the same coupon finds
// nothing pending and changes nothing.
#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTime>

namespace corvane::tef {

// The function codes of executarFuncaoSiTef.
enum class FuncaoSiTef {
    fcsPadrao = 1,                 // payment; the customer's card chooses debit or credit
    fcsCheque = 2,                 // cheque consultation
    fcsTransacoesGerenciais = 14,  // administrative transactions (reprint, cancellation, ...)
};

// What the library answers (its documented return codes). Positive values other than these
// are the authoriser's refusal codes.
namespace RetornoCliSiTef {
inline constexpr int Ok = 0;
inline constexpr int Continua = 10000;              // dialogue goes on (internal)
inline constexpr int NaoInicializado = -1;           // client library not configured
inline constexpr int CanceladaOperador = -2;         // the operator interrupted the dialogue
inline constexpr int ModalidadeInvalida = -3;        // unknown function code
inline constexpr int SemComunicacao = -5;            // no answer from the card server (time-out)
inline constexpr int CanceladaCliente = -6;          // cancelled on the pinpad by the customer
inline constexpr int NegadaServidor = -40;           // refused by the card server
inline constexpr int ErroPinpad = -43;               // pinpad failure
inline constexpr int OutrosErros = -100;
// The text the kit gives for a code when the transaction produced none.
QString mensagem(int codigo);
}

// The continuation a callback answers the client: go on, stop the dialogue, or go back to the
// previous menu.
enum class Continuacao { Continuar, Interromper, MenuAnterior };

// The kind of data LerDadosDiversos asks for.
enum class TipoDado { Nenhum, Cheque, Monetario, CodigoBarras };

// Collection fields of the kit (the step of the dialogue a value belongs to). Only those the
// callbacks treat apart are named; LerValor masks the ones in camposMascarados().
namespace CampoColeta {
inline constexpr int Generico = 0;
inline constexpr int DataPreDatado = 7;    // date of a pre-dated debit
// The transaction an administrative cancellation cancels: its value, its date (DDMMAAAA) and
// its document number (the NSU).
inline constexpr int ValorCancelamento = 146;
inline constexpr int DataCancelamento = 515;
inline constexpr int DocumentoCancelamento = 516;
bool mascarado(int campo);                 // 29, 41, 45, 46, 47, 53, 54, 55, 89, 90
}

// The standard return fields of the last transaction (retornosCliSiTef.retornosPadrao), by
// field number: 100 modality, 4029 acquirer discount, 130 cash-back, 133/134 transaction
// data, 120 cheque authorisation, ...
struct RetornosPadrao
{
    QMap<int, QString> campos;
    QString valorCampo(int campo) const { return campos.value(campo); }
    QString valorCampo100() const { return valorCampo(100); }
    QString valorCampo120() const { return valorCampo(120); }
    QString valorCampo130() const { return valorCampo(130); }
    QString valorCampo133() const { return valorCampo(133); }
    QString valorCampo134() const { return valorCampo(134); }
    QString valorCampo4029() const { return valorCampo(4029); }
};

// The settings the main window gives the kit (from clisitef.ini, section TEF).
struct ConfiguracaoClienteTEF
{
    bool gerarLogComandos = false;
    QString caminhoCompletoCliSiTef32I;   // full path of the client library
    QString hostSiTef;
    QString loja;
    QString operador;                     // first 10 characters of the operator's name
    QString cnpjClientFinal;
    QString cnpjSoftwareHouse;
    QString terminal;
    QString mensagemPinPad;
    QString nomeSoftwareHouse;            // of the acquirer's loyalty module
    bool ativarCieloPremia = false;
    bool autoVerificarTEF = false;
};

// The callbacks the kit raises while a function runs (served by the main window).
class EventosClienteTEF
{
public:
    virtual ~EventosClienteTEF() = default;

    virtual void ExibirMensagem(bool telaOperador, bool telaCliente, const QString &mensagem) = 0;
    virtual void LimparMensagem(bool telaOperador, bool telaCliente) = 0;
    virtual void AguardarTeclaOperador(const QString &mensagem) = 0;
    // True for Yes.
    virtual bool LerRespostaBooleana(const QString &mensagem) = 0;
    // `opcao` receives the chosen option's text (without access-key marks).
    virtual Continuacao ExibirMenuOpcoesOperador(const QString &titulo, const QStringList &opcoes,
                                                 QString &opcao) = 0;
    virtual Continuacao LerValor(const QString &mensagem, int tamanhoMinimo, int tamanhoMaximo,
                                 QString &valor) = 0;
    virtual Continuacao LerDadosDiversos(const QString &mensagem, TipoDado tipo, QString &dados) = 0;
    // Asked between the steps of a dialogue: Interromper stops it.
    virtual Continuacao InterromperColetaDados() = 0;
    virtual bool ImprimirLeituraX() = 0;
    virtual bool VerificarCupomFiscalAberto() = 0;
};

// The kit's calls and the values read after them.
class ClienteTEF
{
public:
    virtual ~ClienteTEF() = default;

    virtual void configurar(const ConfiguracaoClienteTEF &configuracao) = 0;
    virtual ConfiguracaoClienteTEF configuracao() const = 0;
    // The callbacks (not owned); nullptr runs dialogues with no one to answer (every question
    // answers interrupt).
    virtual void setEventos(EventosClienteTEF *eventos) = 0;

    // Starts a payment of one or more cards: clears the receipts and the card count.
    virtual void iniciarTransacaoTEF() = 0;
    // Runs one function of the library. `cupomFiscal` names the transaction for its
    // confirmation; `mensagemErro` receives the library's error text (empty when none).
    // Answers the library's return code.
    virtual int executarFuncaoSiTef(FuncaoSiTef funcao, const QByteArray &cupomFiscal,
                                    QString &mensagemErro, const QString &formaPagamento,
                                    const QString &restricoes, const QTime &hora,
                                    const QDate &data, double valor) = 0;
    virtual void confirmacaoVendaImpressaoCupom(const QByteArray &cupomFiscal, int flag,
                                                const QTime &hora, const QDate &data) = 0;
    virtual void confirmacaoVendaImpressaoCupomMultiplosCartoes(const QByteArray &cupomFiscal,
                                                                int flag, const QTime &hora,
                                                                const QDate &data) = 0;
    virtual void naoConfirmacaoVendaImpressaoCupom(const QByteArray &cupomFiscal, int flag,
                                                   const QTime &hora, const QDate &data) = 0;
    virtual void naoConfirmacaoVendaImpressaoCupomMultiplosCartoes(const QByteArray &cupomFiscal,
                                                                   int flag, const QTime &hora,
                                                                   const QDate &data) = 0;
    // Undoes every approved transaction not yet confirmed (also those of an earlier run).
    virtual void cancelarVendasPendentes() = 0;
    virtual void finalizarTransacaoTEF() = 0;

    // --- state read (and the card count written) by the sale ---
    virtual int numeroDeCartoes() const = 0;
    virtual void setNumeroDeCartoes(int numero) = 0;
    virtual bool transacaoAprovada() const = 0;
    // The receipts of the approved transactions since iniciarTransacaoTEF, each a list of lines.
    virtual QList<QStringList> cuponsDisponiveis() const = 0;
    virtual QStringList comprovanteTEF1aVia() const = 0;   // customer's copy of the last one
    virtual QStringList comprovanteTEF2aVia() const = 0;   // shop's copy of the last one
    virtual FuncaoSiTef operacaoTEFAtual() const = 0;
    virtual RetornosPadrao retornosPadrao() const = 0;
    // The collection field of the value being asked (for LerValor).
    virtual int campoColetaAtual() const = 0;
};

} // namespace corvane::tef
