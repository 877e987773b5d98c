/*
 * Builds the coupon area of the sale screen: a heading list above a table of the coupon's lines.
 * Both use models over the session and HTML delegates in a fixed-width font. The session's
 * insertions keep the newest line selected and in view, and `aplicaEscala` resizes the font, row
 * height and heading height together.
 */
#include "sale/ui/painelcupom.h"

#include "sale/core/sessaovenda.h"
#include "sale/ui/modelosvenda.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QListView>
#include <QTableView>
#include <QVBoxLayout>

namespace corvane::sale {

namespace {

constexpr double FonteGrade = 10; // at the screen's design size

} // namespace

PainelCupom::PainelCupom(SessaoVenda &sessao, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("painel_cupom"));
    auto *cupom = new QVBoxLayout(this);
    cupom->setContentsMargins(0, 0, 0, 0);
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::TypeWriter);
    fixa.setPointSize(10);
    m_topo = new QListView(this);
    m_topo->setObjectName(QStringLiteral("grid_topo"));
    m_modeloTopo = new ModeloTopoVenda(sessao, this);
    m_topo->setModel(m_modeloTopo);
    m_topo->setItemDelegate(new DelegadoHtml(m_topo));
    m_topo->setFont(fixa);
    m_topo->setFocusPolicy(Qt::NoFocus);
    // The heading is capped at 110 pixels at the design size; `aplicaEscala` scales this cap.
    m_topo->setMaximumHeight(110);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_modeloGrid = new ModeloGridVenda(sessao, this);
    m_grid->setModel(m_modeloGrid);
    // Only the Texto column gets the HTML delegate, since it is the only column left visible.
    m_grid->setItemDelegateForColumn(ModeloGridVenda::Texto, new DelegadoHtml(m_grid));
    m_grid->setFont(fixa);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Column 0 (Texto) is the only one shown; the other columns stay in the model for code that
    // reads them.
    for (int c = 1; c < ModeloGridVenda::NumeroColunas; ++c)
        m_grid->setColumnHidden(c, true);
    cupom->addWidget(m_topo);
    cupom->addWidget(m_grid, 1);

    // After an insertion the last new row is selected and the table scrolls to the bottom.
    connect(&sessao, &SessaoVenda::linhasInseridas, this, [this](int, int ultima) {
        m_grid->selectRow(ultima);
        m_grid->scrollToBottom();
    });
}

void PainelCupom::aplicaEscala(double escala)
{
    QFont fixa = m_grid->font();
    fixa.setPointSizeF(FonteGrade * escala);
    m_grid->setFont(fixa);
    m_topo->setFont(fixa);
    // Rows are 1.5 times the font's line height. For example, scale 1.2 gives a 12-point font.
    m_grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(fixa).height() * 3 / 2);
    m_topo->setMaximumHeight(int(110 * escala));
}

} // namespace corvane::sale
