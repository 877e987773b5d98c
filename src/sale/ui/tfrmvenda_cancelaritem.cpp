// The item-cancellation panel of the sale screen (F5): the operator types the item number,
// sees the item, confirms with "SIM" (behind a supervisor password when the terminal asks for
// one) and the session cancels it. While the panel is up the popup menu's keys do not fire.
#include "sale/ui/tfrmvenda.h"
#include "core/aprovacaosupervisor.h"

#include "app/displaycliente.h"
#include "app/globais.h"
#include "platform/ui/focus.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/painelvenda.h"
#include "platform/ui/inputlock.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace corvane::sale {

// The panel is built once, hidden, at a fixed place and size, and only CancelarItem1Click shows
// it; its label, field and button row are swapped between its two stages rather than rebuilt.
void TfrmVenda::criaPainelCancelarItem()
{
    m_pnCancelarItem = new QFrame(this);
    m_pnCancelarItem->setObjectName(QStringLiteral("pn_cancelar_item"));
    m_pnCancelarItem->setFrameShape(QFrame::Panel);
    m_pnCancelarItem->setStyleSheet(QStringLiteral("QFrame#pn_cancelar_item { background: #0b1f33; }"));
    auto *v = new QVBoxLayout(m_pnCancelarItem);
    auto *linha = new QHBoxLayout;
    m_lbCancelarItem = new QLabel(QStringLiteral("Número do Item:"), m_pnCancelarItem);
    m_lbCancelarItem->setObjectName(QStringLiteral("lb_cancelar_item"));
    m_edCancelarItem = new QLineEdit(m_pnCancelarItem);
    m_edCancelarItem->setObjectName(QStringLiteral("ed_cancelar_item"));
    m_edCancelarItem->setAlignment(Qt::AlignRight);
    // Only whole numbers from 0 to 999999 can be typed, so the text later handed to the session is
    // digits or empty.
    m_edCancelarItem->setValidator(new QIntValidator(0, 999999, m_edCancelarItem));
    m_edCancelarItem->installEventFilter(new MantemFoco(m_edCancelarItem, m_pnCancelarItem));
    linha->addWidget(m_lbCancelarItem);
    linha->addWidget(m_edCancelarItem);
    v->addLayout(linha);
    m_pnCancelarItemBotoes = new QWidget(m_pnCancelarItem);
    m_pnCancelarItemBotoes->setObjectName(QStringLiteral("pn_cancelar_item_botoes"));
    auto *botoes = new QHBoxLayout(m_pnCancelarItemBotoes);
    botoes->setContentsMargins(0, 0, 0, 0);
    m_btCancelarItemSim = new QPushButton(QStringLiteral("SIM"), m_pnCancelarItemBotoes);
    m_btCancelarItemSim->setObjectName(QStringLiteral("bt_cancelar_item_sim"));
    m_btCancelarItemNao = new QPushButton(QStringLiteral("NÃO"), m_pnCancelarItemBotoes);
    m_btCancelarItemNao->setObjectName(QStringLiteral("bt_cancelar_item_nao"));
    for (QPushButton *b : {m_btCancelarItemSim, m_btCancelarItemNao}) {
        // Enter on a button is handled by the panel: never the dialog's default button.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    v->addWidget(m_pnCancelarItemBotoes);
    connect(m_btCancelarItemSim, &QPushButton::clicked, this, &TfrmVenda::bt_cancelar_item_simClick);
    connect(m_btCancelarItemNao, &QPushButton::clicked, this, &TfrmVenda::bt_cancelar_item_naoClick);
    m_pnCancelarItem->move(300, 300);
    m_pnCancelarItem->resize(420, 90);
    m_pnCancelarItem->hide();
}

void TfrmVenda::CancelarItem1Click()
{
    // When the session refuses cancellation nothing is shown and the keys stay with the screen.
    if (!m_sessao->CancelarItem_Pode())
        return;
    m_grid->viewport()->update();
    // Each opening resets the panel to its first stage, because a confirmation left it with the
    // field hidden, the buttons shown and the label reading "Confirma?".
    m_lbCancelarItem->setText(QStringLiteral("Número do Item:"));
    m_edCancelarItem->show();
    m_pnCancelarItemBotoes->hide();
    m_pnCancelarItem->show();
    m_pnCancelarItem->raise();
    // "0" is selected, so the first digit typed replaces it instead of following it.
    m_edCancelarItem->setText(QStringLiteral("0"));
    mostraNoDisplay(QStringLiteral("Informe o numero do item:"), true);
    ui::focusControl(m_edCancelarItem);
    m_edCancelarItem->selectAll();
}

void TfrmVenda::ed_cancelar_itemConfirma()
{
    int linha = -1;
    {
        TravaEntrada trava;
        // LocalizaItemCancelar gives the grid row of the typed item, or a negative value when it
        // finds none.
        linha = m_sessao->LocalizaItemCancelar(m_edCancelarItem->text());
    }
    // No such item: the last row is selected again and the field is reselected for another try,
    // with the panel still up.
    if (linha < 0) {
        const int ultima = m_grid->model()->rowCount() - 1;
        if (ultima >= 0)
            m_grid->selectRow(ultima);
        ui::focusControl(m_edCancelarItem);
        m_edCancelarItem->selectAll();
        return;
    }
    // The trimmed number is kept now because the field is hidden next; SIM, or the password
    // panel's action, cancels this stored number.
    m_itemCancelar = m_edCancelarItem->text().trimmed();
    m_grid->selectRow(linha);
    m_edCancelarItem->hide();
    m_lbCancelarItem->setText(QStringLiteral("Confirma?"));
    m_pnCancelarItemBotoes->show();
    ui::focusControl(m_btCancelarItemSim);
}

void TfrmVenda::fechaPainelCancelarItem()
{
    m_pnCancelarItem->hide();
    ui::focusControl(m_edBarra);
}

// NÃO, and Esc from anywhere on the panel, puts back the item prompt on the message line and
// closes the panel without cancelling.
void TfrmVenda::bt_cancelar_item_naoClick()
{
    m_sessao->Imprime_display(QStringLiteral("INFORME O PRODUTO..."), CorMensagem::Branco);
    fechaPainelCancelarItem();
}

void TfrmVenda::bt_cancelar_item_simClick()
{
    m_grid->viewport()->update();
    // The panel goes away before a password is asked or the printer runs, so a second "SIM"
    // cannot reach the same item.
    m_pnCancelarItem->hide();
    // A registered authorisation hook replaces the screen's own password panel.
    if (app::globais().AutorizaCanItem && !core::aprovacaoInstalada()) {
        // Here the item is cancelled only if the password panel later accepts a supervisor;
        // m_itemCancelar keeps the number until then.
        AbrePainelSenha(QStringLiteral("Cancelar Item"));
        return;
    }
    // A refused authorisation cancels nothing; the panel is already hidden, so the operator is
    // back at the barcode field.
    if (!m_sessao->AutorizaCancelamentoItem()) {
        ui::focusControl(m_edBarra);
        return;
    }
    cancelaItemConfirmado();
}

void TfrmVenda::cancelaItemConfirmado()
{
    {
        TravaEntrada trava;
        m_sessao->Cancela_Item(m_itemCancelar);
    }
    // After the cancellation the last row is selected; with an empty grid rowCount() - 1 is -1 and
    // no row is selected.
    const int ultima = m_grid->model()->rowCount() - 1;
    if (ultima >= 0)
        m_grid->selectRow(ultima);
    ui::focusControl(m_edBarra);
    m_grid->viewport()->update();
}

// Returns true when the panel consumed the key and false when the target control should still
// receive it.
bool TfrmVenda::teclaPainelCancelarItem(QWidget *alvo, QKeyEvent *tecla)
{
    const int k = tecla->key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    if (k == Qt::Key_Escape) {
        bt_cancelar_item_naoClick();
        return true;
    }
    if (alvo == m_edCancelarItem) {
        if (enter) {
            ed_cancelar_itemConfirma();
            return true;
        }
        // Each printable key in the number field is echoed through mostraNoDisplay and still goes
        // on to the field.
        if (!tecla->text().isEmpty())
            mostraNoDisplay(tecla->text());
        return false;
    }
    // The buttons are not auto-default, so Enter on them is turned into a click here.
    if (enter && (alvo == m_btCancelarItemSim || alvo == m_btCancelarItemNao)) {
        static_cast<QPushButton *>(alvo)->click();
        return true;
    }
    // Function keys and shortcuts do nothing while the panel is up.
    const bool atalho = (tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != Qt::NoModifier;
    // For example, F5 or Ctrl+F5 pressed again is swallowed, while a plain Tab or arrow passes to
    // the focused button.
    return atalho || (k >= Qt::Key_F1 && k <= Qt::Key_F35);
}

} // namespace corvane::sale
