// The closing panel pn_fechamento ("F I N A L I Z A R  V E N D A"): the coupon discount or
// surcharge, three payment slots, the totalizer and the change. A thin widget over
// RegrasFechamento: it shows the rules' values, forwards the keys (Enter moves on, F1-F5 pay
// everything with a form and confirm, F6 cycles the adjustment kind, F11 goes back, Esc
// leaves, or stops the card payment while its cancel button shows) and does what each answer
// says. CONFIRMAR hands the sale, as the panel closes it, to whoever runs the closing sequence.
//
// Keys held down: one press is one step. A key's repeats (however the window system sends
// them: marked or not, with or without a release in between) never step, never press a button
// and, while the panel is shown or its closing runs, reach no window of the program, so a held
// Enter never answers the closing's questions or the card payment's dialogue. The buttons act
// on the release of an Enter whose press they received themselves: a held Enter that stepped
// onto CONFIRMAR never closes the sale.
//
// Amount fields: what is typed replaces the amount the panel put there, however the field got
// the keyboard (Enter, Tab, a click, F6) and wherever a click left the cursor; once the operator
// typed, keys edit as in any field.
#pragma once

#include "sale/closing/regrasfechamento.h"

#include <QFrame>

#include <array>
#include <optional>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane::sale {

class TeclasSeguradas;

class PainelFechamento : public QFrame
{
    Q_OBJECT
public:
    explicit PainelFechamento(RegrasFechamento::Config config, QWidget *parent = nullptr);

    // F3: fills the panel from the sale and shows it; false (the refusal told through
    // `mensagem`) when there is no open coupon or its total is zero. With `registrada` (the
    // closing's record holds an issued document) the panel shows the recorded sale, which is
    // what CONFIRMAR closes, and its payments cannot be changed.
    bool abre(bool cupomAberto, const VendaFechamento &venda,
              const std::optional<VendaFechamento> &registrada = std::nullopt);
    // The supervisor refused (or left) the adjustment's password panel.
    void supervisorRecusou();

    // The closing menu's keys: F1-F5 pay everything with form k and confirm; F6 the next
    // adjustment kind (while the adjustment has the focus); F11 back one field; Esc leaves.
    void pagaTudo(int k);
    void proximoTipo();
    void voltar();
    void cancelar();

    const RegrasFechamento &regras() const { return m_regras; }
    // True while CONFIRMAR's closing runs.
    bool fechando() const { return m_fechando; }

    QComboBox *cb_desc_acre;
    QLineEdit *ED_DESC_ACRE;
    QLineEdit *ed_total_pagar;
    std::array<QComboBox *, 3> cb_forma;
    std::array<QLineEdit *, 3> ed_forma;
    std::array<QComboBox *, 3> cb_forma_parcela;
    QLineEdit *ed_totalizador;
    QLineEdit *ed_troco;
    QPushButton *bt_confirmar_fechamento;
    QPushButton *bt_cancelar_fechamento;
    // "CANCELAR TEF (ESC)": shown while a card payment's dialogue runs; Esc presses it then.
    QPushButton *btncancelartef;

signals:
    void mensagem(const QString &texto, corvane::sale::CorAviso cor, int esperaMs);
    void dialogo(const QString &texto);
    void pedeSupervisor();
    // CONFIRMAR with the sale as the panel closes it.
    void confirmar(const corvane::sale::VendaFechamento &venda);
    void cancelado();
    // The card payment's cancel button was pressed.
    void cancelarTEF();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void aplica(const RespostaFechamento &resposta);
    void mostraValores();
    QWidget *campo(CampoFechamento c) const;
    CampoFechamento campoDe(const QObject *objeto) const;
    // A key pressed on one of the panel's controls; `repetida`: a repeat of a key held down.
    bool tecla(QObject *objeto, int key, bool repetida);
    // A key released on one of the panel's controls: Enter released on the button that got its
    // press presses it.
    bool soltou(QObject *objeto, const QKeyEvent &tecla);
    // A digit or decimal separator typed on a form list, an instalment list, CONFIRMAR or
    // CANCELAR: the focus goes to the value field of that slot (the buttons: the last one shown),
    // which takes the key. False when the key is no such thing.
    bool valorForaDoCampo(QObject *objeto, const QKeyEvent &tecla);
    void entrou(QObject *objeto);
    // Leaves an amount field: its rule runs with the amount typed; `segueOCaminho` (Enter, Tab)
    // moves the focus as the rule says, a click keeps it where it went.
    void saiDoCampo(QObject *objeto, bool segueOCaminho);
    // CONFIRMAR, once at a time, the button disabled while the closing runs.
    void confirma();
    static std::optional<double> numero(const QLineEdit *edit);
    static RespostaFechamento recusaNumero(CampoFechamento campo);

    RegrasFechamento::Config m_cfg;
    RegrasFechamento m_regras;
    std::array<QLabel *, 3> m_rotulos;
    QLabel *m_rotuloTroco = nullptr;
    bool m_mostrando = false;
    bool m_fechando = false;
    // The button that received an Enter's press (and the key), waiting for its release.
    QObject *m_botaoPressionado = nullptr;
    int m_teclaPressionada = 0;
    // Tells the repeats of a key held down from the window system's key events.
    TeclasSeguradas *m_seguradas = nullptr;
};

} // namespace corvane::sale
