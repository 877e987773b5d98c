// Cancelling a stored coupon (Cancela_cupom_fechado): the last one, or one named by its coupon or
// NFC-e number. A coupon with an authorised NFC-e is cancelled at the authority by event; a
// receipt, or a coupon without a note, is only marked. Each cancellation prints its receipt.
//
// The paper tells only what happened: the "VENDA CANCELADA" line and the receipt are printed once
// the cancellation is stored, after everything that can refuse it (the note already cancelled or
// missing, the authority's window, the justification, the authority itself). A printer that
// refuses them then is told on the message line; the cancellation stands.
//
// The rules it keeps beyond the plain road:
// - The authorised note's file is never rewritten: it is copied, byte for byte, into the
//   cancelled folder, and the registered cancellation (procEventoNFe) is written beside it; only
//   then is the coupon marked, and only then does the transmitted copy go.
// - Every event is recorded before it is sent. An event whose answer was lost (a time-out, a
//   stop) is first looked for by querying the key: a cancellation the authority registered is
//   stored once, never sent again. A registered sequence number is never reused.
// - The authority's window is checked before sending and told plainly; every refusal is shown
//   with its code and text.
// - A contingency note not yet sent is sent first and then cancelled; while it cannot be sent it
//   stays as it is (coupon and file), and the operator is told why.
// - The component's "save files" setting, switched off for the confirming query, comes back
//   whatever happens.
// - The coupon and its items are marked on the coupon's own row (CUPOM.CODIGO).
#pragma once

#include "sale/core/estadovenda.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

namespace corvane::nfce {
class TFiscalNFe;
class TRetInfEvento;
}

namespace corvane::sale::nfce {

// The five variables of the cancellation receipt (Report/ImpCancelamento.fr3).
struct ReciboCancelamento
{
    QString numero;
    QString chave;
    QString protocolo;
    QString valor;
    QString hora;
};

struct ServicosCancelamento
{
    std::function<void(const QString &texto, CorMensagem cor)> mensagem; // the sale's message line
    std::function<void(int ms)> espera;
    // The printer layer's cancelled-sale line (ImprimeVendaCancelada): "OK" or the refusal.
    // Asked only once the cancellation is stored.
    std::function<QString()> imprimeLinhaCancelamento;
    // KDialog: kind 0 question (true for Yes), 1 error, 2 information.
    std::function<bool(const QString &texto, const QString &titulo, int tipo)> dialogo;
    // The justification box (CaixaEntrada "WebServices Cancelamento"); nothing when cancelled.
    std::function<std::optional<QString>()> justificativa;
    // Prints the cancellation receipt; an error text when it could not.
    std::function<QString(const ReciboCancelamento &)> imprimeRecibo;
    std::function<void()> configurar;            // ConfigurarNFCe
    std::function<void()> transmiteContingencias; // sends the contingency notes still unsent
    std::function<void(const QString &)> log;
    // Told of the steps ("evento registrado": the authority's answer is in hand, nothing stored
    // yet); the crash tests stop the process there.
    std::function<void(const QString &passo)> passo;
};

struct ContextoCancelamento
{
    int codCaixa = 1;
    bool instanciaNFCe = true;   // PARAMETROS.ATIVA_N_FISCAL equals the instance's fiscal mode
    bool moduloAtivado = false;  // the companion module's fixed justification
    int codGerente = 0;          // the supervisor last accepted
    QString cnpj;                // the issuer, for the note folder
    QString ie;
    int prazoMinutos = 30;       // the authority's window for cancelling an NFC-e
    int tentativasConsulta = 3;  // queries of the key after an answer was lost
    int pausaConsultaMs = 1000;
};

class CancelamentoCupom
{
public:
    CancelamentoCupom(QSqlDatabase banco, corvane::nfce::TFiscalNFe &fiscal, ServicosCancelamento servicos,
                      ContextoCancelamento contexto);

    // True when the coupon was cancelled. An empty number means the coupon with the highest number.
    bool Cancela_cupom_fechado(const QString &numero);

    // The coupon's number, six digits (NumeroCupom), once the call found one.
    QString NumeroCupom() const { return m_numeroCupom; }
    // False after the ends that leave PDV_ABERTO as it was (the note already cancelled, the box
    // cancelled, a failure of the event or the query).
    bool gravaPdvAberto() const { return m_gravaPdv; }
    // Where the cancellation was stored (the note and its procEventoNFe), after an NFC-e one.
    QString arquivoNota() const { return m_arquivoNota; }
    QString arquivoEvento() const { return m_arquivoEvento; }

private:
    struct Cupom;
    // The NFC-e's cancellation, a step at a time; each step that ends it has told the operator why.
    bool cancelaNFCe(Cupom &cupom);
    bool jaCancelada();
    // A contingency note not yet sent goes first; false while it holds no protocol.
    bool transmiteContingencia(Cupom &cupom);
    // The authorised note from its file: its number, key and value.
    bool carregaNota(Cupom &cupom);
    // An event recorded before and never answered: the authority is asked about it first. The end
    // of the cancellation when the answer decides it; nothing when the cancellation goes on.
    std::optional<bool> retomaEventoAnterior(const Cupom &cupom);
    // The authority's window since the authorisation.
    bool dentroDoPrazo(const Cupom &cupom);
    // The fixed text of the companion module, or the operator's (15 to 255 characters).
    std::optional<QString> pedeJustificativa();
    // The event recorded before it is sent: its sequence number.
    std::optional<int> registraEnvio(const Cupom &cupom);
    void descartaEnvio(const Cupom &cupom, int sequencia);
    bool enviaEvento(const Cupom &cupom, const QString &justificativa, int sequencia);
    // The authority's answer to the event, confirmed by querying the key, and stored.
    bool confirmaEvento(const Cupom &cupom, int sequencia, const corvane::nfce::TRetInfEvento &resposta);
    bool guardaCancelamento(const Cupom &cupom, const QString &origem, const QString &eventoXml, int sequencia,
                            const QString &protocolo, int cStatEvento);
    // The key's answer from the authority: 1 cancelled (with its event), 0 answered otherwise,
    // -1 no answer after every try.
    int consultaCancelada(const QString &chave, QString *protocolo, QString *eventoXml, QString *motivo);
    QString arquivoTransmitido(const Cupom &cupom) const;
    QString pastaCanceladas(const Cupom &cupom) const;
    // The "VENDA CANCELADA" line, once the cancellation is stored.
    void linhaCancelada();
    void recibo(const ReciboCancelamento &r);
    void mensagem(const QString &texto, CorMensagem cor) const;
    void espera(int ms) const;
    bool dialogo(const QString &texto, const QString &titulo, int tipo) const;
    void log(const QString &texto) const;

    QSqlDatabase m_banco;
    corvane::nfce::TFiscalNFe &m_fiscal;
    ServicosCancelamento m_s;
    ContextoCancelamento m_c;
    QString m_numeroCupom;
    bool m_gravaPdv = true;
    QString m_arquivoNota;
    QString m_arquivoEvento;
};

} // namespace corvane::sale::nfce
