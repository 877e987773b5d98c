/*
 * Runs the item-discount panel as a sequence of steps held in `m_passo`, which always equals one
 * of the label texts. The number step finds the item and switches the field to amounts. The amount
 * or percentage step asks the session for the discount and shows it for confirmation. SIM writes
 * the discount and returns to the last item. `fecha` puts the step and the validator back to the
 * number so the next opening starts there.
 */
#include "sale/ui/paineldescontoitem.h"

#include "core/aprovacaosupervisor.h"
#include "core/money.h"
#include "platform/ui/focus.h"
#include "platform/ui/substituiaodigitar.h"
#include "platform/ui/validadorvalor.h"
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

#include <optional>

namespace corvane::sale {

namespace {

// These texts are both the label and the step's identity, so changing one changes how
// `confirmaCampo` and `simClick` recognise the step.
const QString PassoNumero = QStringLiteral("Número do Item:");
const QString PassoValor = QStringLiteral("Valor R$");
const QString PassoPercentual = QStringLiteral("Valor %");
const QString PassoConfirmaValor = QStringLiteral("Confirma? R$");
const QString PassoConfirmaPercentual = QStringLiteral("Confirma? %");

// The field takes an item number ("000#") or a value, by the till's amount rule; both
// validators are children of the field, made once.
void formatoCampo(QLineEdit *campo, bool valor)
{
    if (valor) {
        ui::aceitaSoValor(campo);
        return;
    }
    const QString nome = QStringLiteral("formatoNumero");
    // The number validator is found again by its object name, so switching formats repeatedly
    // never adds another child.
    auto *v = campo->findChild<QValidator *>(nome, Qt::FindDirectChildrenOnly);
    if (!v) {
        v = new QIntValidator(0, 999999, campo);
        v->setObjectName(nome);
    }
    campo->setValidator(v);
}

} // namespace

PainelDescontoItem::PainelDescontoItem(TfrmVenda &tela)
    : PainelCampoSimNao(tela, QStringLiteral("desc_acres_item"), PassoNumero)
{
    m_passo = PassoNumero;
    formatoCampo(m_ed, false);
    // The item's number and the discount typed replace what the field shows.
    ui::substituiAoDigitar(m_ed);
}

void PainelDescontoItem::pede()
{
    SessaoVenda &s = m_tela.sessao();
    // An installed supervisor approval replaces the screen's own password panel.
    if (!core::aprovacaoInstalada() && s.DescAcresItem_PedeSupervisor()) {
        // When a supervisor is required, the password panel opens only if the session allows a
        // discount without one; otherwise the keyboard goes back to the barcode field.
        if (s.DescAcresItem_PodeSemSupervisor())
            m_tela.AbrePainelSenha(QStringLiteral("Desc/Acresc"));
        else
            ui::focusControl(m_tela.ed_barra());
        return;
    }
    // When the session refuses, nothing opens.
    if (!s.DescAcresItem_Pode()) {
        ui::focusControl(m_tela.ed_barra());
        return;
    }
    abre();
}

void PainelDescontoItem::abre()
{
    m_tela.grid()->viewport()->update();
    mostraPasso(PassoNumero);
    // The number format is restored in case the field was left expecting an amount.
    formatoCampo(m_ed, false);
    m_ed->show();
    m_botoes->hide();
    posicionaAoLadoDosItens(420, 90);
    show();
    raise();
    m_ed->setText(QStringLiteral("0"));
    mostraNoDisplay(QStringLiteral("Informe o numero do item:"), true);
    ui::focusControl(m_ed);
    m_ed->selectAll();
}

void PainelDescontoItem::mostraPasso(const QString &passo, const QString &detalhe)
{
    m_passo = passo;
    m_lb->setText(passo + detalhe);
}

void PainelDescontoItem::confirmaCampo()
{
    SessaoVenda &s = m_tela.sessao();
    QTableView *grid = m_tela.grid();
    const QString passo = m_passo;
    if (passo == PassoNumero) {
        int linha = -1;
        {
            TravaEntrada trava;
            linha = s.LocalizaItemDesconto(m_ed->text());
        }
        // When no item is found, the last row is selected and the field stays open for another
        // number.
        if (linha < 0) {
            const int ultima = grid->model()->rowCount() - 1;
            if (ultima >= 0)
                grid->selectRow(ultima);
            ui::focusControl(m_ed);
            m_ed->selectAll();
            return;
        }
        grid->selectRow(linha);
        // The field now takes an amount and starts empty.
        formatoCampo(m_ed, true);
        mostraPasso(PassoValor);
        m_ed->clear();
        ui::focusControl(m_ed);
        return;
    }
    // At a confirmation step Enter in the field does nothing; only SIM or NÃO move on.
    if (passo != PassoValor && passo != PassoPercentual)
        return;
    // Read as every amount the till takes: "1e5", "inf" or "12abc" are no value.
    const std::optional<double> valor = core::leValorDigitado(m_ed->text(), {3});
    if (!valor) {
        m_ed->selectAll();
        return;
    }
    // Zero switches between amount and percentage: typing 0 at "Valor R$" leaves the panel at
    // "Valor %".
    if (*valor == 0) {
        mostraPasso(passo == PassoValor ? PassoPercentual : PassoValor);
        m_ed->selectAll();
        return;
    }
    const bool percentual = passo == PassoPercentual;
    // The session turns the typed value into the discount amount for its current item; an empty
    // answer keeps the step open for another value.
    const std::optional<double> desconto = s.ValorDescontoItem(s.ItemDesconto, *valor, percentual);
    if (!desconto) {
        ui::focusControl(m_ed);
        m_ed->selectAll();
        return;
    }
    // The amount shown is the amount SIM will write.
    m_descontoConfirmar = *desconto;
    m_ed->hide();
    // The box shows what is confirmed: the amount, and the percentage it came from.
    const QString valorDesconto = core::formataValor(*desconto, core::casasDoValor(*desconto, 2));
    mostraPasso(percentual ? PassoConfirmaPercentual : PassoConfirmaValor,
                percentual ? QStringLiteral(" ") + core::formataValor(*valor, 2) + QStringLiteral(" = R$ ") + valorDesconto
                           : QStringLiteral(" ") + valorDesconto);
    m_botoes->show();
    ui::focusControl(m_sim);
}

void PainelDescontoItem::fecha()
{
    hide();
    // Closing resets the step and the number validator, so a panel abandoned mid-way opens at the
    // number next time.
    mostraPasso(PassoNumero);
    formatoCampo(m_ed, false);
    ui::focusControl(m_tela.ed_barra());
}

void PainelDescontoItem::naoClick()
{
    m_tela.sessao().Imprime_display(QStringLiteral("INFORME O PRODUTO..."), CorMensagem::Branco);
    fecha();
}

void PainelDescontoItem::simClick()
{
    const QString passo = m_passo;
    // SIM acts only at a confirmation step.
    if (passo != PassoConfirmaValor && passo != PassoConfirmaPercentual)
        return;
    // The panel goes away before the discount is written, so a second "SIM" cannot repeat it.
    fecha();
    SessaoVenda &s = m_tela.sessao();
    {
        TravaEntrada trava;
        // The session's current item and the stored amount are the ones that were shown for
        // confirmation.
        s.Desconto_Item(s.ItemDesconto, m_descontoConfirmar);
    }
    voltaAoUltimoItem();
}

} // namespace corvane::sale
