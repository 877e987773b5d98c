// The sale screen's side of card payment: the program's card client configured when the screen
// is shown, its messages on the message line, and the TEF menu's administrative transaction.
#include "sale/ui/tfrmvenda.h"

#include "platform/ui/kdialog.h"
#include "platform/core/log.h"
#include "devices/tef/comprovantetef.h"
#include "devices/tef/servicotef.h"
#include "sale/closing/cartaotef.h"
#include "sale/store/gravacaofechamento.h"
#include "sale/ui/painelfechamento.h"
#include "platform/ui/inputlock.h"

#include <QPushButton>

namespace corvane::sale {

namespace {

class TelaVendaTEF : public tef::TelaTEF
{
public:
    explicit TelaVendaTEF(TfrmVenda &tela) : m_tela(tela) {}
    void Imprime_display(const QString &texto, const QColor &) override
    {
        m_tela.Imprime_display(texto, CorMensagem::Branco);
    }
    // The closing panel's "CANCELAR TEF (ESC)", shown during a card payment's dialogue.
    void setCancelarTEFVisivel(bool visivel) override
    {
        if (auto *p = m_tela.findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"))) {
            p->btncancelartef->setVisible(visivel && p->isVisible());
            // The closing's input lock gives way while the card can be cancelled (Esc or a click
            // on the button; the panel takes no other key meanwhile) and is back after it.
            if (visivel)
                ui::BlockInput(false);
            else if (p->fechando())
                ui::BlockInput(true);
        }
    }

private:
    TfrmVenda &m_tela;
};

} // namespace

tef::TEFPrincipal &TfrmVenda::LigaTEF()
{
    tef::TEFPrincipal &tef = tef::principalTEF();
    if (!m_telaTEF)
        m_telaTEF = std::make_unique<TelaVendaTEF>(*this);
    if (!m_comprovanteTEF)
        m_comprovanteTEF = std::make_unique<tef::ComprovanteTEFRelatorio>([this] { return sessao().PortaImpressora; });
    tef.setTela(m_telaTEF.get());
    tef.setComprovante(m_comprovanteTEF.get());
    // The program's environment outlives this screen; the card side may ask after it closed.
    tef.setSenhaSupervisor([&ambiente = m_ambiente](const QString &senha) {
        return ambiente.gerenteLiberou(senha, QStringLiteral("4"));
    });
    tef.setKDialog([](const QString &texto, const QString &titulo, int tipo) { ui::KDialog(texto, titulo, tipo); });
    return tef;
}

void TfrmVenda::ConfigurarEasyTEF()
{
    tef::TEFPrincipal &tef = LigaTEF();
    // The card the pending-transaction file names is confirmed when the closing record holds
    // it as a stored sale's card still to confirm (the record's own recovery then finds it
    // confirmed), left alone when its stored sale already confirmed it, and undone otherwise.
    tef.setVendaGravada([this](const QString &sequencial) {
        try {
            const auto store = m_armazem.fechamento({});
            return cartaoDeVendaGravada(*store, sequencial);
        } catch (const ErroGravacao &e) {
            corvane::LogSemFalha(QStringLiteral("Erro ao ler as confirmações de cartão: ") + e.texto());
            return false;
        }
    });
    tef.setCartaoConfirmado([this](const QDateTime &momento) {
        try {
            return m_armazem.fechamento({})->cartaoConfirmado(momento);
        } catch (const ErroGravacao &e) {
            corvane::LogSemFalha(QStringLiteral("Erro ao ler os cartões gravados: ") + e.texto());
            return false;
        }
    });
    tef.ConfigurarEasyTEF(m_ambiente.sessao().NomeUsuario);
    // The cashier must know the customer was not charged.
    if (!tef.pendenteDesfeito.isEmpty()) {
        corvane::LogSemFalha(tef.pendenteDesfeito);
        ui::KDialog(tef.pendenteDesfeito, QStringLiteral("Atenção"), 1);
    }
}

void TfrmVenda::EFModoAdministrativo1Click()
{
    modoAdministrativo(nullptr);
}

void TfrmVenda::CancelaCartaoAdministrativo(const tef::CartaoACancelar &cartao)
{
    modoAdministrativo(&cartao);
}

void TfrmVenda::modoAdministrativo(const tef::CartaoACancelar *cartao)
{
    if (!m_telaTEF)
        ConfigurarEasyTEF();
    tef::TEFPrincipal &tef = tef::principalTEF();
    // The administrative transaction is confirmed under its coupon number: while the open
    // sale's cards wait under the last one (a closing stopped after its document), it takes a
    // number of its own, so its confirmation never confirms a card of a sale not yet stored.
    try {
        const auto store = m_armazem.fechamento({});
        for (const CartaoRegistrado &c : store->carrega().cartoes)
            if (c.sequencial == tef.sequencial) {
                tef.GetSequencial();
                break;
            }
    } catch (const ErroGravacao &e) {
        corvane::LogSemFalha(QStringLiteral("Erro ao ler os cartões do cupom aberto: ") + e.texto());
    }
    if (cartao)
        tef.CancelamentoAdministrativo(*cartao);
    else
        tef.ModoAdministrativo();
}

void TfrmVenda::btncancelartefClick()
{
    tef::principalTEF().SetInterromperFluxo(true);
}

} // namespace corvane::sale
