/*
 * Builds the fuel panel's widgets and keeps them in step with ControlePosto. Each mudou signal
 * re-runs atualiza, which recolours the connection square, rewrites the nozzle and
 * pending-fuelling grids and restores the selection by fuelling code. A key filter on the
 * fuellings grid turns Enter into vende(code, row) and Esc into a click on the close button, which
 * hides the panel and emits fechou. The panel starts hidden, and mostra places it over its parent
 * and shows it.
 */
#include "sale/fuel/pn_posto.h"

#include "core/money.h"
#include "sale/fuel/controleposto.h"
#include "platform/ui/focus.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvane::sale::combustivel {

namespace {

// Every grid is read-only, selects one whole row at a time and has no row header; atualiza fills
// the rows later.
QTableWidget *grade(const QString &nome, const QStringList &colunas, QWidget *dono)
{
    auto *g = new QTableWidget(0, colunas.size(), dono);
    g->setObjectName(nome);
    g->setHorizontalHeaderLabels(colunas);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(false);
    g->setAlternatingRowColors(true);
    return g;
}

QTableWidgetItem *celula(const QString &texto, bool numero = false)
{
    auto *i = new QTableWidgetItem(texto);
    // Numeric cells align right; text cells keep the default alignment.
    if (numero)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

QString valor(double v, int casas) { return core::formataValor(v, casas); }

QLabel *titulo(const QString &texto, QWidget *dono)
{
    auto *l = new QLabel(texto, dono);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

PainelPosto::PainelPosto(ControlePosto &controle, QWidget *parent) : QFrame(parent), m_controle(controle)
{
    setObjectName(QStringLiteral("PN_POSTO"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    // The panel paints its own light grey background, so the sale screen beneath does not show
    // through.
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);

    auto *principal = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    sh_status_conexao = new QFrame(this);
    sh_status_conexao->setObjectName(QStringLiteral("sh_status_conexao"));
    // A fixed square whose Window colour atualiza sets; auto-fill is needed for that colour to be
    // painted.
    sh_status_conexao->setFixedSize(18, 18);
    sh_status_conexao->setAutoFillBackground(true);
    lb_status_conexao = new QLabel(this);
    lb_status_conexao->setObjectName(QStringLiteral("lb_status_conexao"));
    bt_fechar = new QPushButton(QStringLiteral("&Fechar"), this);
    bt_fechar->setObjectName(QStringLiteral("Button2"));
    topo->addWidget(sh_status_conexao);
    topo->addWidget(lb_status_conexao, 1);
    topo->addWidget(bt_fechar);
    principal->addLayout(topo);

    auto *meio = new QHBoxLayout;
    auto *esquerda = new QVBoxLayout;
    esquerda->addWidget(titulo(QStringLiteral("BOMBAS/BICOS"), this));
    grid_bico = grade(QStringLiteral("grid_bico"),
                      {QStringLiteral("Tq."), QStringLiteral("Bomba"), QStringLiteral("Bico"), QStringLiteral("Status")},
                      this);
    // The nozzle grid never takes focus, so the keyboard stays on the fuellings grid.
    grid_bico->setFocusPolicy(Qt::NoFocus);
    esquerda->addWidget(grid_bico, 1);
    auto *direita = new QVBoxLayout;
    direita->addWidget(titulo(QStringLiteral("ABASTECIMENTOS PENDENTES"), this));
    grid_abastecimento = grade(QStringLiteral("grid_abastecimento"),
                               {QStringLiteral("Data"), QStringLiteral("Hora"), QStringLiteral("Nº"),
                                QStringLiteral("Bico"), QStringLiteral("Produto"), QStringLiteral("Qtde."),
                                QStringLiteral("Unitário"), QStringLiteral("Total-R$"), QStringLiteral("E.I."),
                                QStringLiteral("E.F."), QStringLiteral("Cód."), QStringLiteral("Tanque")},
                               this);
    direita->addWidget(grid_abastecimento, 1);
    auto *rodape = new QHBoxLayout;
    rodape->addWidget(titulo(QStringLiteral("[ENTER] "), this));
    rodape->addWidget(new QLabel(QStringLiteral("Cupom Fiscal"), this));
    rodape->addStretch(1);
    direita->addLayout(rodape);
    meio->addLayout(esquerda, 2);
    // The 2:5 stretch gives the fuellings grid most of the width.
    meio->addLayout(direita, 5);
    principal->addLayout(meio, 1);

    // The filter sees Enter and Esc before the table handles them.
    grid_abastecimento->installEventFilter(this);
    connect(bt_fechar, &QPushButton::clicked, this, [this] {
        hide();
        emit fechou();
    });
    connect(&m_controle, &ControlePosto::mudou, this, &PainelPosto::atualiza);
    // ControlePosto emits mudou before abastecimentoNovo, so atualiza has already created the row
    // that selectRow picks here.
    connect(&m_controle, &ControlePosto::abastecimentoNovo, this, [this](int indice) {
        // The only fuelling listed: chosen and focused, ready for Enter.
        if (m_controle.pendentes().size() == 1 && isVisible()) {
            grid_abastecimento->selectRow(indice);
            ui::focusControl(grid_abastecimento);
        }
    });
    // The first fill shows the loaded state before any signal arrives; the panel stays hidden
    // until mostra.
    atualiza();
    hide();
}

void PainelPosto::atualiza()
{
    const bool verde = m_controle.conectado();
    QPalette p = sh_status_conexao->palette();
    p.setColor(QPalette::Window, verde ? QColor(Qt::green) : QColor(Qt::red));
    sh_status_conexao->setPalette(p);
    lb_status_conexao->setText(m_controle.textoStatus());

    const QList<Bico> &bicos = m_controle.bicos();
    grid_bico->setRowCount(int(bicos.size()));
    for (int i = 0; i < bicos.size(); ++i) {
        const Bico &b = bicos.at(i);
        grid_bico->setItem(i, 0, celula(QString::number(b.tanque), true));
        grid_bico->setItem(i, 1, celula(QString::number(b.bomba), true));
        grid_bico->setItem(i, 2, celula(b.bico, true));
        // value(i) yields empty text when the state list is shorter than the nozzle list.
        grid_bico->setItem(i, 3, celula(m_controle.estados().value(i)));
    }
    grid_bico->resizeColumnsToContents();

    // The selected code is read before the rows are rewritten, so the same fuelling stays selected
    // even when a reload moves its row.
    const int selecionado = codigoSelecionado();
    const QList<Abastecimento> &lista = m_controle.pendentes();
    grid_abastecimento->setRowCount(int(lista.size()));
    int linha = -1;
    for (int i = 0; i < lista.size(); ++i) {
        const Abastecimento &a = lista.at(i);
        grid_abastecimento->setItem(i, 0, celula(a.data.toString(QStringLiteral("dd/MM/yyyy"))));
        grid_abastecimento->setItem(i, 1, celula(a.hora.toString(QStringLiteral("HH:mm"))));
        grid_abastecimento->setItem(i, 2, celula(QString::number(a.bomba), true));
        grid_abastecimento->setItem(i, 3, celula(a.bico, true));
        grid_abastecimento->setItem(i, 4, celula(a.produto));
        grid_abastecimento->setItem(i, 5, celula(valor(a.qtde, 3), true));
        grid_abastecimento->setItem(i, 6, celula(valor(a.unitario, 3), true));
        grid_abastecimento->setItem(i, 7, celula(valor(a.total, 2), true));
        grid_abastecimento->setItem(i, 8, celula(valor(a.ei, 2), true));
        grid_abastecimento->setItem(i, 9, celula(valor(a.ef, 2), true));
        // Column 10 holds the code that codigoSelecionado reads back, so moving this column would
        // break both the selection and the sale.
        grid_abastecimento->setItem(i, 10, celula(QString::number(a.codigo), true));
        grid_abastecimento->setItem(i, 11, celula(QString::number(a.tanque), true));
        if (a.codigo == selecionado)
            linha = i;
    }
    grid_abastecimento->resizeColumnsToContents();
    // When the previously selected fuelling is gone, the first row is chosen; an empty list leaves
    // nothing selected.
    if (linha < 0 && !lista.isEmpty())
        linha = 0;
    if (linha >= 0)
        grid_abastecimento->selectRow(linha);
}

int PainelPosto::linhaSelecionada() const
{
    const QList<QTableWidgetSelectionRange> r = grid_abastecimento->selectedRanges();
    // Single-row selection means the first range's top row is the selected row.
    return r.isEmpty() ? -1 : r.first().topRow();
}

int PainelPosto::codigoSelecionado() const
{
    const int linha = linhaSelecionada();
    if (linha < 0)
        return 0;
    const QTableWidgetItem *i = grid_abastecimento->item(linha, 10);
    // A row without an item, or text that is not a number, gives 0, meaning no fuelling.
    return i ? i->text().toInt() : 0;
}

void PainelPosto::mostra()
{
    QWidget *tela = parentWidget();
    if (tela)
        setGeometry(27, 103, qMax(600, tela->width() - 54), qMax(300, tela->height() - 103 - 90));
    show();
    raise();
    // Focus goes to the fuellings, so Enter sells the selected row at once.
    ui::focusControl(grid_abastecimento);
}

bool PainelPosto::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == grid_abastecimento && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            const int codigo = codigoSelecionado();
            // Enter is consumed even when no fuelling is selected, so the table never acts on it.
            if (codigo > 0)
                emit vende(codigo, linhaSelecionada());
            return true;
        }
        if (tecla == Qt::Key_Escape) {
            // Esc goes through the button, so hiding the panel and fechou follow the same path as
            // a mouse click.
            bt_fechar->click();
            return true;
        }
    }
    return QFrame::eventFilter(objeto, evento);
}

} // namespace corvane::sale::combustivel
