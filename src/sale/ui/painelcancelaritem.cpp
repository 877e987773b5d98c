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

PainelCancelarItem::PainelCancelarItem(TfrmVenda &tela) : PainelSobreposto(tela, QStringLiteral("pn_cancelar_item"))
{
    auto *v = new QVBoxLayout(this);
    auto *linha = new QHBoxLayout;
    m_lb = new QLabel(QStringLiteral("Número do Item:"), this);
    m_lb->setObjectName(QStringLiteral("lb_cancelar_item"));
    m_ed = new QLineEdit(this);
    m_ed->setObjectName(QStringLiteral("ed_cancelar_item"));
    m_ed->setAlignment(Qt::AlignRight);
    m_ed->setValidator(new QIntValidator(0, 999999, m_ed));
    m_ed->installEventFilter(new MantemFoco(m_ed, this));
    linha->addWidget(m_lb);
    linha->addWidget(m_ed);
    v->addLayout(linha);
    m_botoes = new QWidget(this);
    m_botoes->setObjectName(QStringLiteral("pn_cancelar_item_botoes"));
    auto *botoes = new QHBoxLayout(m_botoes);
    botoes->setContentsMargins(0, 0, 0, 0);
    m_sim = new QPushButton(QStringLiteral("SIM"), m_botoes);
    m_sim->setObjectName(QStringLiteral("bt_cancelar_item_sim"));
    m_nao = new QPushButton(QStringLiteral("NÃO"), m_botoes);
    m_nao->setObjectName(QStringLiteral("bt_cancelar_item_nao"));
    for (QPushButton *b : {m_sim, m_nao}) {
        // Enter on a button is handled by the panel: never the dialog's default button.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    v->addWidget(m_botoes);
    connect(m_sim, &QPushButton::clicked, this, &PainelCancelarItem::simClick);
    connect(m_nao, &QPushButton::clicked, this, &PainelCancelarItem::naoClick);
    hide();
}

void PainelCancelarItem::abre()
{
    if (!m_tela.sessao().CancelarItem_Pode())
        return;
    m_tela.grid()->viewport()->update();
    m_lb->setText(QStringLiteral("Número do Item:"));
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

void PainelCancelarItem::confirmaNumero()
{
    int linha = -1;
    {
        TravaEntrada trava;
        linha = m_tela.sessao().LocalizaItemCancelar(m_ed->text());
    }
    QTableView *grid = m_tela.grid();
    if (linha < 0) {
        const int ultima = grid->model()->rowCount() - 1;
        if (ultima >= 0)
            grid->selectRow(ultima);
        ui::focusControl(m_ed);
        m_ed->selectAll();
        return;
    }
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
        m_tela.AbrePainelSenha(QStringLiteral("Cancelar Item"));
        return;
    }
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
        m_tela.sessao().Cancela_Item(m_item);
    }
    voltaAoUltimoItem();
}

bool PainelCancelarItem::tecla(QWidget *alvo, QKeyEvent *tecla)
{
    return teclaCampoSimNao(alvo, tecla, m_ed, m_sim, m_nao, [this] { confirmaNumero(); }, [this] { naoClick(); });
}

} // namespace corvane::sale
