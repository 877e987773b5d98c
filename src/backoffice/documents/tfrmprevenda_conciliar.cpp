/*
 * Merges several pre-sales in a dialog. The caller adds each pre-sale with adicionaPreVenda; the
 * user picks one client and the products to keep, and may edit quantities; Ok asks the store to
 * write the merge. m_itens runs parallel to the products grid (row r shows item r), and resumo,
 * alteraQtde and Ok all rely on that. m_preenchendo is set while the code writes cells itself, so
 * cellChanged does not treat those writes as user edits. Ok accepts only when the store reports
 * the claim as won, and m_concluida and m_codigo then hold the result.
 */
#include "backoffice/documents/tfrmprevenda_conciliar.h"

#include "backoffice/till/janelacaixa.h"
#include "core/money.h"
#include "platform/database/erro.h"
#include "platform/ui/dialogservice.h"
#include "sale/ui/estilojanelas.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvane::backoffice::documents {

namespace {

// Column indexes of the products grid, in the order of the headings set in the constructor.
enum ColunaProduto { PMarca, PCodigo, PProduto, PQtde, PUnitario, PDesconto, PTotal };

QTableWidget *grade(const QStringList &titulos)
{
    // Whole rows are selected, one at a time; the grid starts with no rows and the caller adds
    // them.
    auto *g = new QTableWidget(0, int(titulos.size()));
    g->setHorizontalHeaderLabels(titulos);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    return g;
}

QTableWidgetItem *celula(const QString &texto, bool editavel = false, bool direita = false)
{
    auto *i = new QTableWidgetItem(texto);
    // Cells are read-only unless asked otherwise, so only the quantity cell, created editable, can
    // be typed into.
    if (!editavel)
        i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    if (direita)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

// Reads a number written in the grid's Brazilian format: "1.234,567" loses its thousands dot and
// becomes 1234.567; text that does not parse gives 0.
double numero(const QString &texto)
{
    QString t = texto.trimmed();
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble();
}

} // namespace

TfrmPrevenda_conciliar::TfrmPrevenda_conciliar(QWidget *parent, PreVendaStore &store, QDate dataMovimento)
    : QDialog(parent), m_store(store), m_data(dataMovimento)
{
    setObjectName(QStringLiteral("frmPrevenda_conciliar"));
    setWindowTitle(QStringLiteral("Pre-Venda - Conciliação"));
    setStyleSheet(QString::fromLatin1(sale::EstiloJanelaVenda));
    resize(900, 600);

    m_clientes = grade({QStringLiteral("S"), QStringLiteral("Código"), QStringLiteral("Nome do Cliente")});
    m_clientes->setObjectName(QStringLiteral("grid_clientes"));
    m_clientes->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    connect(m_clientes, &QTableWidget::cellClicked, this, [this](int linha, int coluna) {
        if (coluna == 0)
            marcaCliente(linha);
    });
    m_produtos = grade({QStringLiteral("S"), QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Qtde."),
                        QStringLiteral("Unitário"), QStringLiteral("Desconto"), QStringLiteral("Total")});
    m_produtos->setObjectName(QStringLiteral("grid_produtos"));
    m_produtos->horizontalHeader()->setSectionResizeMode(PProduto, QHeaderView::Stretch);
    connect(m_produtos, &QTableWidget::cellClicked, this, [this](int linha, int coluna) {
        if (coluna == PMarca)
            marcaProduto(linha, m_produtos->item(linha, PMarca)->text().isEmpty());
    });
    connect(m_produtos, &QTableWidget::cellChanged, this, [this](int linha, int coluna) {
        // The guard ignores writes made by the code; without it, alteraQtde's own setText would
        // call alteraQtde again.
        if (!m_preenchendo && coluna == PQtde)
            alteraQtde(linha, numero(m_produtos->item(linha, PQtde)->text()));
    });

    auto *cliente = new QGroupBox(QStringLiteral("Cliente"));
    (new QVBoxLayout(cliente))->addWidget(m_clientes);
    auto *produtos = new QGroupBox(QStringLiteral("Produtos"));
    (new QVBoxLayout(produtos))->addWidget(m_produtos);

    auto *resumo = new QGroupBox(QStringLiteral("Produtos Selecionados"));
    auto *linhaResumo = new QHBoxLayout(resumo);
    m_lbQtde = new QLabel;
    m_lbQtde->setObjectName(QStringLiteral("lb_qtde"));
    m_lbTotal = new QLabel;
    m_lbTotal->setObjectName(QStringLiteral("lb_total"));
    linhaResumo->addWidget(new QLabel(QStringLiteral("Qtde:")));
    linhaResumo->addWidget(m_lbQtde);
    linhaResumo->addSpacing(30);
    linhaResumo->addWidget(new QLabel(QStringLiteral("Total:")));
    linhaResumo->addWidget(m_lbTotal);
    linhaResumo->addStretch();

    auto *ok = criaBotao(QStringLiteral("&Ok"), QStringLiteral("bt_ok"), this);
    auto *cancelar = criaBotao(QStringLiteral("&Cancelar"), QStringLiteral("bt_cancelar"), this);
    connect(ok, &QPushButton::clicked, this, &TfrmPrevenda_conciliar::Ok);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    linhaResumo->addWidget(ok);
    linhaResumo->addWidget(cancelar);

    auto *layout = new QVBoxLayout(this);
    // Stretch factors give the products three times the height of the clients.
    layout->addWidget(cliente, 1);
    layout->addWidget(produtos, 3);
    layout->addWidget(resumo);
    // Starts the summary at zero products before any pre-sale is added.
    this->resumo();
}

void TfrmPrevenda_conciliar::adicionaPreVenda(const PreVendaListada &p, const QList<ItemDocumento> &itens)
{
    m_preenchendo = true;
    // These go into the Conciliacao in Ok; an Alterada result there reports a pre-sale that
    // changed after it was read.
    m_preVendas << p.codigo;
    m_lidas << PreVendaLida{p.codigo, p.data, itens};
    bool listado = false;
    // A client is listed once, however many pre-sales share the code; only the very first row is
    // ticked, so a client is chosen by default.
    for (int r = 0; r < m_clientes->rowCount(); ++r)
        listado = listado || m_clientes->item(r, 1)->text() == p.codCliente;
    if (!listado) {
        const int r = m_clientes->rowCount();
        m_clientes->insertRow(r);
        m_clientes->setItem(r, 0, celula(r == 0 ? QStringLiteral("X") : QString()));
        m_clientes->setItem(r, 1, celula(p.codCliente));
        m_clientes->setItem(r, 2, celula(p.cliente));
    }
    // Each item is appended to m_itens and to the grid at the same index, and starts ticked.
    for (const ItemDocumento &i : itens) {
        const int r = m_produtos->rowCount();
        m_itens << i;
        m_produtos->insertRow(r);
        m_produtos->setItem(r, PMarca, celula(QStringLiteral("X")));
        m_produtos->setItem(r, PCodigo, celula(QString::number(i.codproduto)));
        m_produtos->setItem(r, PProduto, celula(i.produto));
        m_produtos->setItem(r, PQtde, celula(core::formataValor(i.qtde, 3), true, true));
        m_produtos->setItem(r, PUnitario, celula(core::formataValor(i.unitario, 2), false, true));
        m_produtos->setItem(r, PDesconto, celula(core::formataValor(i.desconto, 2), false, true));
        m_produtos->setItem(r, PTotal, celula(core::formataValor(i.total, 2), false, true));
    }
    m_preenchendo = false;
    resumo();
}

void TfrmPrevenda_conciliar::marcaCliente(int linha)
{
    // Works like a radio choice: clicking the ticked row keeps it ticked, so a client always stays
    // chosen.
    for (int r = 0; r < m_clientes->rowCount(); ++r)
        m_clientes->item(r, 0)->setText(r == linha ? QStringLiteral("X") : QString());
}

void TfrmPrevenda_conciliar::marcaProduto(int linha, bool marcado)
{
    m_produtos->item(linha, PMarca)->setText(marcado ? QStringLiteral("X") : QString());
    resumo();
}

void TfrmPrevenda_conciliar::alteraQtde(int linha, double qtde)
{
    // Example: unitario 2,50 with qtde typed as 3 and desconto 0,50 gives total 7,50 − 0,50 =
    // 7,00; the discount stays a fixed amount and does not scale with the quantity.
    ItemDocumento &i = m_itens[linha];
    i.qtde = core::arredondaABNT(qtde, 3);
    i.total = core::arredondaABNT(i.unitario * i.qtde - i.desconto, 2);
    // The cells are rewritten with the rounded values under the guard, so this call does not
    // recurse.
    m_preenchendo = true;
    m_produtos->item(linha, PQtde)->setText(core::formataValor(i.qtde, 3));
    m_produtos->item(linha, PTotal)->setText(core::formataValor(i.total, 2));
    m_preenchendo = false;
    resumo();
}

void TfrmPrevenda_conciliar::resumo()
{
    m_qtde = 0;
    m_total = 0;
    // Only ticked rows count; the total comes from m_itens, so edited quantities are included.
    for (int r = 0; r < m_produtos->rowCount(); ++r) {
        if (m_produtos->item(r, PMarca)->text().isEmpty())
            continue;
        ++m_qtde;
        m_total += m_itens.at(r).total;
    }
    m_total = core::arredondaABNT(m_total, 2);
    m_lbQtde->setText(QString::number(m_qtde));
    m_lbTotal->setText(core::formataValor(m_total, 2));
}

void TfrmPrevenda_conciliar::Ok()
{
    // Unticking every product, or setting the quantities to zero, gives a total of 0 and the
    // dialog stays open.
    if (m_total <= 0) {
        ui::dialogs().error(QStringLiteral("Erro"), QStringLiteral("Total está ZERADO!"));
        return;
    }
    QString cliente;
    // The last ticked row wins; marcaCliente and adicionaPreVenda keep at most one row ticked.
    for (int r = 0; r < m_clientes->rowCount(); ++r) {
        if (!m_clientes->item(r, 0)->text().isEmpty())
            cliente = m_clientes->item(r, 1)->text();
    }
    if (cliente.isEmpty()) {
        ui::dialogs().error(QStringLiteral("Erro"), QStringLiteral("Favor selecionar um cliente!"));
        return;
    }
    Conciliacao c;
    c.codCliente = cliente;
    c.total = m_total;
    c.data = m_data;
    for (int r = 0; r < m_produtos->rowCount(); ++r) {
        if (!m_produtos->item(r, PMarca)->text().isEmpty())
            c.itens << m_itens.at(r);
    }
    c.preVendas = m_preVendas;
    c.lidas = m_lidas;
    // Starts as Tomada; any result other than Ganha is handled as not won below.
    Reivindicacao r = Reivindicacao::Tomada;
    try {
        m_codigo = m_store.concilia(c, &r);
    } catch (const db::DatabaseError &e) {
        // A database error keeps the dialog open with the message, so the user can press Ok again
        // or cancel.
        ui::dialogs().error(QStringLiteral("Erro"), QStringLiteral("A conciliação não foi gravada.\r\nMensagem: ") + e.message());
        return;
    }
    // Alterada, and every other result that is not Ganha, closes the dialog rejected with
    // m_concluida still false.
    if (r != Reivindicacao::Ganha) {
        ui::dialogs().message({QStringLiteral("Atenção"),
                               r == Reivindicacao::Alterada
                                   ? QStringLiteral("Uma das pré-vendas foi alterada no servidor depois de lida.\r\n"
                                                    "Nada foi gravado: concilie de novo.")
                                   : QStringLiteral("Uma das pré-vendas não está mais em aberto (outro caixa a levou).\r\n"
                                                    "Nada foi gravado."),
                               ui::MessageIcon::Warning, ui::MessageButtons::Ok});
        reject();
        return;
    }
    // Set before accept so the caller can read it once exec returns.
    m_concluida = true;
    accept();
}

} // namespace corvane::backoffice::documents
