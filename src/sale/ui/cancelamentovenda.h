// Cancelling a stored coupon from the sale screen: F4 with no coupon open (after the supervisor's
// password when the terminal asks for one) cancels the last coupon; the exchange of goods and the
// list of issued notes name one by number. The work is CancelamentoCupom's; this file gives it the
// screen's message line, the dialogs, the justification box, the receipt printer and the
// program's NFC-e component.
#pragma once

#include "sale/ambientevenda.h"
#include "sale/nfce/cancelamentocupom.h"
#include "sale/store/documentoservidorstore.h"
#include "sale/store/telavendastore.h"

#include <QString>

#include <functional>

class QWidget;

namespace corvane::sale {

class TfrmVenda;

// The message line across a cancellation started by F4 (or by whoever cancels a coupon): its
// progress ("Aguarde! Cancelando cupom ...") never stays on a cancellation that ended without
// cancelling. What the line said before is remembered; unless concluido() was called, the end
// of the scope leaves the reason the cancellation showed for 1,5 s and then the line says
// again what it said before; when it showed none, at once. A cancellation nested in another
// (whose line already says "Aguarde!") leaves the line to the outer one.
class LinhaDoCancelamento
{
public:
    explicit LinhaDoCancelamento(TfrmVenda &tela);
    ~LinhaDoCancelamento();
    LinhaDoCancelamento(const LinhaDoCancelamento &) = delete;
    LinhaDoCancelamento &operator=(const LinhaDoCancelamento &) = delete;

    // The coupon was cancelled: the line stays as the cancellation left it.
    void concluido() { m_concluido = true; }

private:
    TfrmVenda &m_tela;
    QString m_antes;
    CorMensagem m_corAntes;
    bool m_concluido = false;
};

// Cancela_cupom_fechado on the sale screen: the last coupon for an empty number. True when the
// coupon was cancelled; the screen is then emptied, and PARAMETROS.PDV_ABERTO rewritten as the
// cancellation says. `semOperador`: the companion order module ordered it with nobody at the till
// (its fixed justification, messages only logged); otherwise the cashier is asked the
// justification and told the result, in module mode too.
bool Cancela_cupom_fechado(TfrmVenda &tela, const QString &numero, bool semOperador = false);

// F4 on a coupon opened from an imported pre-sale, quote or service order: the coupon is stored
// as a sale (its temporary rows removed in the same transaction), then cancelled as a stored
// coupon; once cancelled, the pre-sale (C000074 SITUACAO 3) or the service order (C000051
// SITUACAO 'CANCELADA') is marked through `servidor`. A quote's document is left as it is: its code
// names a C000074 row, never a service order. Once cancelled, the steps of an open coupon's
// cancellation run (the document given back to the other tills); either way the session's import
// values are cleared. True when the coupon was cancelled.
bool Cancela_cupom_importado(TfrmVenda &tela, DocumentoServidorStore servidor);

// The services of the running program (dialogs, justification box, receipt on the receipt
// printer's port, ConfigurarNFCe, the contingency send, the log); `mensagem` is where the
// progress goes. Tests replace what they need.
nfce::ServicosCancelamento servicosCancelamentoPrograma(QWidget *dono, const QString &portaImpressora,
                                                        std::function<void(const QString &, CorMensagem)> mensagem);
// This terminal's context (fiscal mode, supervisor, issuer, cfg.ini [NFCe] PrazoCancelamento):
// the run's values from `ambiente`, the terminal's NFC-e switch read through `terminal`.
nfce::ContextoCancelamento contextoCancelamentoPrograma(AmbienteVenda &ambiente, const TelaVendaStore &terminal);

// The services the sale screen's cancellation uses, asked through the sale screen's registry
// (tests answer it); unanswered: the program's.
struct ServicosCancelamentoVenda
{
    using Assinatura = nfce::ServicosCancelamento(TfrmVenda &tela);
};

// Plugs the cancellation into the sale screen (F4 with no coupon open) and the coupon-number
// panel into the opening.
void registrarCancelamentoVenda();

} // namespace corvane::sale
