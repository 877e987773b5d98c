// The rules of the closing panel ("F I N A L I Z A R  V E N D A"): the coupon discount or
// surcharge, up to three payment pagamentos, the totalizer and the change. The panel widget shows
// these values, forwards the operator's keys and field changes here, and does what each
// answer says (message, focus, dialog, supervisor request, CONFIRMAR).
//
// Amounts are kept apart: TotalCupom already has the item discounts out; the promotion
// discount and the panel's discount or surcharge are applied to it once. Every amount of the
// panel (the promotion, the discount or surcharge, the total to pay, the payments, the totalizer
// and the change) is in cents, rounded by the ABNT rule (core::emCentavos), also on a till of
// three decimals, whose items alone keep the third place: the customer pays and gets back what
// the note declares (vNF, vPag, vTroco), and the stored coupon and the till's closing read the same.
#pragma once

#include "sale/core/vendafechamento.h"

#include <QString>
#include <QStringList>

namespace corvane::sale {

// The panel's fields, by the role they play.
enum class CampoFechamento {
    Nenhum, Ajuste, Forma1, Forma2, Forma3, Parcela1, Parcela2, Parcela3, Valor1, Valor2, Valor3, Confirmar,
};

enum class CorAviso { Branco, Vermelho, Amarelo };

// What the panel must do after a rule ran.
struct RespostaFechamento
{
    QString mensagem;            // message line text (empty: leave it)
    CorAviso cor = CorAviso::Branco;
    int esperaMs = 0;            // show it for this long, then restore the previous message
    CampoFechamento foco = CampoFechamento::Nenhum; // field to focus (Nenhum: keep)
    QString dialogo;             // message dialog text (title "Corvanetek")
    bool pedeSupervisor = false; // show the supervisor password panel "Desc/Acresc Cupom"
    bool confirmar = false;      // press CONFIRMAR now
    bool recusado = false;       // the panel did not open / the value was refused
};

class RegrasFechamento
{
public:
    struct Config
    {
        QStringList formas;              // names of the payment-form table, in order
        QString descAcres = QStringLiteral("1111"); // character k "1": kind k − 1 allowed
        bool autorizaDescAcres = false;  // a supervisor approves the coupon adjustment
        bool habTef = false;
        QStringList formasCartaoCredito;
        bool moduloAtivado = false;
        int casas = 2;
    };

    static QString textoTipo(int tipo);   // "Desconto - %:", ...

    explicit RegrasFechamento(Config config);

    // F3. The sale's totals come in `venda` (totalCupom, descontoItens, descontoPromocao);
    // the panel's values are set from them. Refused with "Não há cupom aberto!" (yellow) or
    // "CUPOM ESTÁ ZERADO!" (red).
    RespostaFechamento abre(bool cupomAberto, const VendaFechamento &venda);
    // F3 on a closing whose document was already issued (or being issued when the program
    // stopped): CONFIRMAR closes the sale as its record
    // holds it, so the panel shows that sale (forms, amounts, adjustment, change) with the focus
    // on CONFIRMAR, and nothing on it can be changed. Refused as `abre` is.
    RespostaFechamento retoma(bool cupomAberto, const VendaFechamento &registrada);
    bool retomado() const { return m_retomado; }

    // The adjustment field.
    RespostaFechamento entraAjuste();
    RespostaFechamento teclaF6();                 // next kind (only while the field has focus)
    RespostaFechamento mudaTipo(int tipo);
    RespostaFechamento saiAjuste(double valor);
    void supervisorRecusou();                     // the adjustment is taken back (value 0)
    bool ajusteTravado() const { return m_travado; }

    // The pagamentos (n = 1 to 3).
    RespostaFechamento entraForma(int n) const;
    void escolheForma(int n, const QString &forma);
    RespostaFechamento enterForma(int n);
    RespostaFechamento saiForma(int n);
    void escolheParcelas(int n, int parcelas);
    RespostaFechamento entraValor(int n) const;
    RespostaFechamento saiValor(int n, double valor);
    RespostaFechamento entraConfirmar() const;
    // F1..F5: pay everything with form 1..5 of the list, then CONFIRMAR.
    RespostaFechamento teclaPagaTudo(int k);
    // F11: the next leaving field sends the focus back instead.
    void teclaVoltar() { m_voltar = true; }
    // F11's target: the field before `atual` on the closing's road (ajuste, form 1, [instalments
    // 1,] value 1, form 2, ..., CONFIRMAR); `atual` itself where there is none.
    CampoFechamento campoAnterior(CampoFechamento atual) const;

    // Values shown.
    const VendaFechamento &venda() const { return m_venda; }
    bool slotVisivel(int n) const { return m_visivel[n - 1]; }
    bool parcelasVisiveis(int n) const { return m_parcelasVisiveis[n - 1]; }
    bool trocoVermelho() const { return m_venda.troco > 0; }

private:
    bool permitido(int tipo) const;
    void recalcula();
    void recalculaValorZero();
    void escondeSlot(int n);
    void mostraSlotSeguinte(int n);
    static double r(double v);
    RespostaFechamento voltaOu(CampoFechamento normal, CampoFechamento volta);

    Config m_cfg;
    VendaFechamento m_venda;
    bool m_travado = false;
    bool m_retomado = false;
    bool m_visivel[3] = {true, false, false};
    bool m_parcelasVisiveis[3] = {false, false, false};
    bool m_voltar = false;
};

} // namespace corvane::sale
