// The item-discount panel of the sale screen (Ctrl+F5): the operator types the item number, then
// the discount as an amount ("Valor R$") or a percentage ("Valor %"; 0 switches between them),
// sees what will be done and confirms with "SIM". The panel's step is the text of its label.
// While the panel is up the popup menu's keys do not fire.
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
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace corvane::sale {

namespace {

// These captions are the panel's steps: the confirm and key handlers compare the label's text
// against them, so each must stay distinct and a changed wording changes which step it means.
const QString PassoNumero = QStringLiteral("Número do Item:");
const QString PassoValor = QStringLiteral("Valor R$");
const QString PassoPercentual = QStringLiteral("Valor %");
const QString PassoConfirmaValor = QStringLiteral("Confirma? R$");
const QString PassoConfirmaPercentual = QStringLiteral("Confirma? %");

// A typed value with decimal comma and thousands dots ("1.234,5"); without a comma a dot is
// the decimal point. Nothing when the text is no number.
std::optional<double> valorDigitado(QString texto)
{
    texto = texto.trimmed();
    // Example: "1.234,5" has a comma, so its dots go ("1234,5") and the comma becomes the point
    // ("1234.5"), giving 1234.5; "12.5" has no comma and reads as 12.5.
    if (texto.contains(QLatin1Char(','))) {
        texto.remove(QLatin1Char('.'));
        texto.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    bool ok = false;
    const double v = texto.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// The field takes an item number ("000#") or a value ("###,###,##0.000"); both validators are
// children of the field, made once.
void formatoCampo(QLineEdit *campo, bool valor)
{
    const QString nome = valor ? QStringLiteral("formatoValor") : QStringLiteral("formatoNumero");
    // The lookup by object name among direct children means switching steps reuses the two
    // validators instead of making new ones on each call.
    auto *v = campo->findChild<QValidator *>(nome, Qt::FindDirectChildrenOnly);
    if (!v) {
        // The value pattern takes an optional minus and any run of digits, dots and commas, so the
        // field can hold text that valorDigitado still rejects.
        v = valor ? static_cast<QValidator *>(new QRegularExpressionValidator(
                        QRegularExpression(QStringLiteral("-?[0-9.,]*")), campo))
                  : new QIntValidator(0, 999999, campo);
        v->setObjectName(nome);
    }
    // setValidator only swaps which validator is active; both stay owned by the field.
    campo->setValidator(v);
}

} // namespace

void TfrmVenda::criaPainelDescAcresItem()
{
    m_pnDescAcresItem = new QFrame(this);
    m_pnDescAcresItem->setObjectName(QStringLiteral("pn_desc_acres_item"));
    m_pnDescAcresItem->setFrameShape(QFrame::Panel);
    m_pnDescAcresItem->setStyleSheet(QStringLiteral("QFrame#pn_desc_acres_item { background: #0b1f33; }"));
    auto *v = new QVBoxLayout(m_pnDescAcresItem);
    auto *linha = new QHBoxLayout;
    m_lbDescAcresItem = new QLabel(PassoNumero, m_pnDescAcresItem);
    m_lbDescAcresItem->setObjectName(QStringLiteral("lb_desc_acres_item"));
    m_edDescAcresItem = new QLineEdit(m_pnDescAcresItem);
    m_edDescAcresItem->setObjectName(QStringLiteral("ed_desc_acres_item"));
    m_edDescAcresItem->setAlignment(Qt::AlignRight);
    formatoCampo(m_edDescAcresItem, false);
    m_edDescAcresItem->installEventFilter(new MantemFoco(m_edDescAcresItem, m_pnDescAcresItem));
    linha->addWidget(m_lbDescAcresItem);
    linha->addWidget(m_edDescAcresItem);
    v->addLayout(linha);
    m_pnDescAcresItemBotoes = new QWidget(m_pnDescAcresItem);
    m_pnDescAcresItemBotoes->setObjectName(QStringLiteral("pn_desc_acres_item_botoes"));
    auto *botoes = new QHBoxLayout(m_pnDescAcresItemBotoes);
    botoes->setContentsMargins(0, 0, 0, 0);
    m_btDescAcresItemSim = new QPushButton(QStringLiteral("SIM"), m_pnDescAcresItemBotoes);
    m_btDescAcresItemSim->setObjectName(QStringLiteral("bt_desc_acres_item_sim"));
    m_btDescAcresItemNao = new QPushButton(QStringLiteral("NÃO"), m_pnDescAcresItemBotoes);
    m_btDescAcresItemNao->setObjectName(QStringLiteral("bt_desc_acres_item_nao"));
    for (QPushButton *b : {m_btDescAcresItemSim, m_btDescAcresItemNao}) {
        // Enter on a button is handled by the panel: never the dialog's default button.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    v->addWidget(m_pnDescAcresItemBotoes);
    connect(m_btDescAcresItemSim, &QPushButton::clicked, this, &TfrmVenda::bt_desc_acres_item_simClick);
    connect(m_btDescAcresItemNao, &QPushButton::clicked, this, &TfrmVenda::bt_desc_acres_item_naoClick);
    // The panel has a fixed place and size and stays hidden until abrePainelDescAcresItem shows
    // it.
    m_pnDescAcresItem->move(300, 300);
    m_pnDescAcresItem->resize(420, 90);
    m_pnDescAcresItem->hide();
}

void TfrmVenda::DescAcresItemClick()
{
    // A registered authorisation hook replaces the screen's own password panel.
    if (!core::aprovacaoInstalada() && m_sessao->DescAcresItem_PedeSupervisor()) {
        // The password panel's caption "Desc/Acresc" is what executaAcaoSupervisor maps back to
        // abrePainelDescAcresItem after a good password; otherwise nothing opens and the focus
        // goes back to the barcode field.
        if (m_sessao->DescAcresItem_PodeSemSupervisor())
            AbrePainelSenha(QStringLiteral("Desc/Acresc"));
        else
            ui::focusControl(m_edBarra);
        return;
    }
    // With no supervisor asked for, the session's own permission still decides; a refusal just
    // returns the focus to the barcode field.
    if (!m_sessao->DescAcresItem_Pode()) {
        ui::focusControl(m_edBarra);
        return;
    }
    abrePainelDescAcresItem();
}

void TfrmVenda::abrePainelDescAcresItem()
{
    m_grid->viewport()->update();
    // Each opening starts at the item-number step with the integer validator, whatever step the
    // panel was last left in.
    m_lbDescAcresItem->setText(PassoNumero);
    formatoCampo(m_edDescAcresItem, false);
    m_edDescAcresItem->show();
    m_pnDescAcresItemBotoes->hide();
    m_pnDescAcresItem->show();
    m_pnDescAcresItem->raise();
    // The "0" is selected at the end, so the first key typed replaces it.
    m_edDescAcresItem->setText(QStringLiteral("0"));
    mostraNoDisplay(QStringLiteral("Informe o numero do item:"), true);
    ui::focusControl(m_edDescAcresItem);
    m_edDescAcresItem->selectAll();
}

void TfrmVenda::ed_desc_acres_itemConfirma()
{
    const QString passo = m_lbDescAcresItem->text();
    if (passo == PassoNumero) {
        int linha = -1;
        {
            // The lock object lives only for the session's lookup and ends with this block, before
            // the grid and focus are touched.
            TravaEntrada trava;
            linha = m_sessao->LocalizaItemDesconto(m_edDescAcresItem->text());
        }
        // A negative row means no item matched: the last row is selected (none on an empty grid)
        // and the step stays at the item number for another try.
        if (linha < 0) {
            const int ultima = m_grid->model()->rowCount() - 1;
            if (ultima >= 0)
                m_grid->selectRow(ultima);
            ui::focusControl(m_edDescAcresItem);
            m_edDescAcresItem->selectAll();
            return;
        }
        m_grid->selectRow(linha);
        // From here the steps use m_sessao->ItemDesconto, not this row; the field switches to the
        // value validator and is emptied.
        formatoCampo(m_edDescAcresItem, true);
        m_lbDescAcresItem->setText(PassoValor);
        m_edDescAcresItem->clear();
        ui::focusControl(m_edDescAcresItem);
        return;
    }
    // At a confirm step the field is hidden, so an Enter reaching here does nothing.
    if (passo != PassoValor && passo != PassoPercentual)
        return;
    const std::optional<double> valor = valorDigitado(m_edDescAcresItem->text());
    if (!valor) {
        m_edDescAcresItem->selectAll();
        return;
    }
    // Typing 0 flips the mode: in "Valor R$" it moves to "Valor %" and back, with the 0 left
    // selected so the next key replaces it.
    if (*valor == 0) {
        m_lbDescAcresItem->setText(passo == PassoValor ? PassoPercentual : PassoValor);
        m_edDescAcresItem->selectAll();
        return;
    }
    const bool percentual = passo == PassoPercentual;
    const std::optional<double> desconto = m_sessao->ValorDescontoItem(m_sessao->ItemDesconto, *valor, percentual);
    // No discount from the session means the value was refused; the step stays the same so another
    // value can be typed.
    if (!desconto) {
        ui::focusControl(m_edDescAcresItem);
        m_edDescAcresItem->selectAll();
        return;
    }
    // The value is kept only for the confirm step; bt_desc_acres_item_simClick applies it.
    m_descontoConfirmar = *desconto;
    m_edDescAcresItem->hide();
    // Example: a 10 typed at "Valor %" leads to the caption "Confirma? %" with SIM focused.
    m_lbDescAcresItem->setText(percentual ? PassoConfirmaPercentual : PassoConfirmaValor);
    m_pnDescAcresItemBotoes->show();
    ui::focusControl(m_btDescAcresItemSim);
}

void TfrmVenda::fechaPainelDescAcresItem()
{
    m_pnDescAcresItem->hide();
    // Putting the label back to the item-number step is what makes the confirm-step check in
    // bt_desc_acres_item_simClick refuse any later click.
    m_lbDescAcresItem->setText(PassoNumero);
    formatoCampo(m_edDescAcresItem, false);
    ui::focusControl(m_edBarra);
}

void TfrmVenda::bt_desc_acres_item_naoClick()
{
    m_sessao->Imprime_display(QStringLiteral("INFORME O PRODUTO..."), CorMensagem::Branco);
    fechaPainelDescAcresItem();
}

void TfrmVenda::bt_desc_acres_item_simClick()
{
    const QString passo = m_lbDescAcresItem->text();
    if (passo != PassoConfirmaValor && passo != PassoConfirmaPercentual)
        return;
    // The panel goes away before the discount is written, so a second "SIM" cannot repeat it.
    fechaPainelDescAcresItem();
    {
        TravaEntrada trava;
        m_sessao->Desconto_Item(m_sessao->ItemDesconto, m_descontoConfirmar);
    }
    // After the discount the selection goes to the last row, as after a failed lookup.
    const int ultima = m_grid->model()->rowCount() - 1;
    if (ultima >= 0)
        m_grid->selectRow(ultima);
    ui::focusControl(m_edBarra);
    m_grid->viewport()->update();
}

// True swallows the key: Esc acts as "NÃO" from anywhere on the panel, Enter drives the field's
// step or clicks the focused button, and other text typed in the field is echoed to the display
// and passed on.
bool TfrmVenda::teclaPainelDescAcresItem(QWidget *alvo, QKeyEvent *tecla)
{
    const int k = tecla->key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    if (k == Qt::Key_Escape) {
        bt_desc_acres_item_naoClick();
        return true;
    }
    if (alvo == m_edDescAcresItem) {
        if (enter) {
            ed_desc_acres_itemConfirma();
            return true;
        }
        if (!tecla->text().isEmpty())
            mostraNoDisplay(tecla->text());
        return false;
    }
    if (enter && (alvo == m_btDescAcresItemSim || alvo == m_btDescAcresItemNao)) {
        // alvo is one of the two buttons, as checked just above, so the cast matches its type.
        static_cast<QPushButton *>(alvo)->click();
        return true;
    }
    // Function keys and shortcuts do nothing while the panel is up.
    const bool atalho = (tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != Qt::NoModifier;
    return atalho || (k >= Qt::Key_F1 && k <= Qt::Key_F35);
}

} // namespace corvane::sale
