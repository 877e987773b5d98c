/*
 * Runs the sale screen's item-cancellation panel as two steps that share `m_item`. `abre` shows
 * the number field, and `confirmaCampo` asks the session for the item, selects its row and
 * switches to the SIM/NÃO buttons. `simClick` either defers to the password panel or, once the
 * session authorises, calls `cancelaConfirmado`, which cancels `m_item` and returns to the last
 * item.
 */
#include "sale/ui/painelcancelaritem.h"

#include "core/aprovacaosupervisor.h"
#include "platform/ui/focus.h"
#include "sale/ui/painelvenda.h"
#include "sale/ui/tfrmvenda.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace corvane::sale {

PainelCancelarItem::PainelCancelarItem(TfrmVenda &tela)
    : PainelCampoSimNao(tela, QStringLiteral("cancelar_item"), QStringLiteral("Número do Item:"))
{
    // The validator accepts digits only, from 0 to 999999.
    m_ed->setValidator(new QIntValidator(0, 999999, m_ed));
}

void PainelCancelarItem::abre()
{
    // The panel stays closed when the session does not allow a cancellation.
    if (!m_tela.sessao().CancelarItem_Pode())
        return;
    m_tela.grid()->viewport()->update();
    m_lb->setText(QStringLiteral("Número do Item:"));
    m_ed->show();
    m_botoes->hide();
    posicionaAoLadoDosItens(420, 90);
    show();
    raise();
    // The field starts at "0", fully selected, so the first digit typed replaces it.
    m_ed->setText(QStringLiteral("0"));
    mostraNoDisplay(QStringLiteral("Informe o numero do item:"), true);
    ui::focusControl(m_ed);
    m_ed->selectAll();
}

void PainelCancelarItem::confirmaCampo()
{
    int linha = -1;
    {
        // The lock is held only while the session looks up the item, and is released before the
        // grid and focus change.
        TravaEntrada trava;
        linha = m_tela.sessao().LocalizaItemCancelar(m_ed->text());
    }
    QTableView *grid = m_tela.grid();
    // When no item is found, the last row is selected and the field stays open for another number.
    if (linha < 0) {
        const int ultima = grid->model()->rowCount() - 1;
        if (ultima >= 0)
            grid->selectRow(ultima);
        ui::focusControl(m_ed);
        m_ed->selectAll();
        return;
    }
    // The number is kept here because `cancelaConfirmado` may run later, after the password panel.
    m_item = m_ed->text().trimmed();
    grid->selectRow(linha);
    m_ed->hide();
    m_lb->setText(QStringLiteral("Confirma?"));
    m_botoes->show();
    ui::focusControl(m_sim);
}

void PainelCancelarItem::fecha()
{
    hide();
    ui::focusControl(m_tela.ed_barra());
}

void PainelCancelarItem::naoClick()
{
    m_tela.sessao().Imprime_display(QStringLiteral("INFORME O PRODUTO..."), CorMensagem::Branco);
    fecha();
}

void PainelCancelarItem::simClick()
{
    m_tela.grid()->viewport()->update();
    // The panel goes away before a password is asked or the printer runs, so a second "SIM"
    // cannot reach the same item.
    hide();
    // An installed supervisor approval replaces the screen's own password panel.
    if (m_tela.ambiente().terminal().AutorizaCanItem && !core::aprovacaoInstalada()) {
        // Nothing is cancelled yet: the password panel takes the keyboard from here.
        m_tela.AbrePainelSenha(QStringLiteral("Cancelar Item"));
        return;
    }
    // When the session refuses, nothing is cancelled and the keyboard returns to the barcode
    // field.
    if (!m_tela.sessao().AutorizaCancelamentoItem()) {
        ui::focusControl(m_tela.ed_barra());
        return;
    }
    cancelaConfirmado();
}

void PainelCancelarItem::cancelaConfirmado()
{
    {
        TravaEntrada trava;
        // The lock spans only the session's cancellation, not the return to the last item.
        m_tela.sessao().Cancela_Item(m_item);
    }
    voltaAoUltimoItem();
}

} // namespace corvane::sale
