/*
 * Provides the common ground of the sale screen's overlay panels. Each one is a named, styled
 * frame on the screen whose keys arrive through filtraTecla and go to the subclass's tecla.
 * Helpers swallow shortcuts, place a panel beside the coupon's lines and return to the last line.
 * PainelCampoSimNao builds a caption, a field and SIM/NÃO buttons, and turns keys into calls of
 * its subclass's confirmaCampo, simClick and naoClick.
 */
#include "sale/ui/painelsobreposto.h"

#include "platform/ui/focus.h"
#include "sale/ui/painelvenda.h"
#include "sale/ui/tfrmvenda.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace corvane::sale {

PainelSobreposto::PainelSobreposto(TfrmVenda &tela, const QString &nome)
    : QFrame(&tela), m_tela(tela)
{
    setObjectName(nome);
    setFrameShape(QFrame::Panel);
    // The selector names this frame only, so child frames keep their own background; for example
    // "pn_senha_cancelar" gives "QFrame#pn_senha_cancelar".
    setStyleSheet(QStringLiteral("QFrame#%1 { background: #0b1f33; }").arg(nome));
}

bool PainelSobreposto::filtraTecla(QWidget *alvo, QEvent *evento)
{
    // A press is consumed only when tecla took it; otherwise it reaches its widget.
    if (evento->type() == QEvent::KeyPress && tecla(alvo, static_cast<QKeyEvent *>(evento)))
        return true;
    if (evento->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as a plain press instead of firing a
        // shortcut, so no menu shortcut acts while the panel is up.
        evento->accept();
        return true;
    }
    return false;
}

bool PainelSobreposto::teclaSemEfeito(const QKeyEvent *tecla)
{
    const int k = tecla->key();
    // Shift alone is no shortcut, so Shift with a letter still counts as typing.
    const bool atalho = (tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != Qt::NoModifier;
    return atalho || (k >= Qt::Key_F1 && k <= Qt::Key_F35);
}

void PainelSobreposto::posicionaAoLadoDosItens(int largura, int altura)
{
    constexpr int Margem = 8;
    // A zero or negative scale counts as 1.0.
    const double escala = m_tela.escala() > 0 ? m_tela.escala() : 1.0;
    const QTableView *grid = m_tela.grid();
    const QRect itens(grid->mapTo(&m_tela, QPoint(0, 0)), grid->size());
    const int direita = m_tela.width() - Margem;
    const int esquerda = itens.right() + 1 + Margem;
    // For example, largura 300 at scale 1.5 gives 450; with 400 pixels of room that becomes 400.
    // If the size hint asks for more than the room, the panel grows past it, and x below moves it
    // left over the lines.
    const int w = qMax(qMin(qRound(largura * escala), direita - esquerda), minimumSizeHint().width());
    const int h = qMax(qRound(altura * escala), minimumSizeHint().height());
    resize(w, h);
    // Beside the lines when there is room, else against the screen's right edge.
    const int x = qMin(esquerda, direita - w);
    // Centred on the lines, then held inside the screen; a panel taller than the screen sits at y
    // = 0.
    const int y = qBound(0, itens.top() + (itens.height() - h) / 2, qMax(0, m_tela.height() - h));
    move(qMax(0, x), y);
}

void PainelSobreposto::voltaAoUltimoItem()
{
    QTableView *grid = m_tela.grid();
    // An empty coupon gives -1, and nothing is selected.
    const int ultima = grid->model()->rowCount() - 1;
    if (ultima >= 0)
        grid->selectRow(ultima);
    ui::focusControl(m_tela.ed_barra());
    grid->viewport()->update();
}

PainelCampoSimNao::PainelCampoSimNao(TfrmVenda &tela, const QString &nome, const QString &rotulo)
    : PainelSobreposto(tela, QStringLiteral("pn_") + nome)
{
    auto *v = new QVBoxLayout(this);
    auto *linha = new QHBoxLayout;
    m_lb = new QLabel(rotulo, this);
    m_lb->setObjectName(QStringLiteral("lb_") + nome);
    m_ed = new QLineEdit(this);
    m_ed->setObjectName(QStringLiteral("ed_") + nome);
    m_ed->setAlignment(Qt::AlignRight);
    m_ed->installEventFilter(new MantemFoco(m_ed, this));
    linha->addWidget(m_lb);
    linha->addWidget(m_ed);
    v->addLayout(linha);
    m_botoes = new QWidget(this);
    m_botoes->setObjectName(QStringLiteral("pn_%1_botoes").arg(nome));
    auto *botoes = new QHBoxLayout(m_botoes);
    botoes->setContentsMargins(0, 0, 0, 0);
    m_sim = new QPushButton(QStringLiteral("SIM"), m_botoes);
    m_sim->setObjectName(QStringLiteral("bt_%1_sim").arg(nome));
    m_nao = new QPushButton(QStringLiteral("NÃO"), m_botoes);
    m_nao->setObjectName(QStringLiteral("bt_%1_nao").arg(nome));
    for (QPushButton *b : {m_sim, m_nao}) {
        // Enter on a button is handled by the panel: never the dialog's default button.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    v->addWidget(m_botoes);
    connect(m_sim, &QPushButton::clicked, this, [this] { simClick(); });
    connect(m_nao, &QPushButton::clicked, this, [this] { naoClick(); });
    hide();
}

bool PainelCampoSimNao::tecla(QWidget *alvo, QKeyEvent *tecla)
{
    const int k = tecla->key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    if (k == Qt::Key_Escape) {
        naoClick();
        return true;
    }
    if (alvo == m_ed) {
        if (enter) {
            confirmaCampo();
            return true;
        }
        if (!tecla->text().isEmpty())
            mostraNoDisplay(tecla->text());
        return false;
    }
    // The buttons are not auto-default, so Enter on one is turned into a click here.
    if (enter && (alvo == m_sim || alvo == m_nao)) {
        static_cast<QPushButton *>(alvo)->click();
        return true;
    }
    return teclaSemEfeito(tecla);
}

} // namespace corvane::sale
