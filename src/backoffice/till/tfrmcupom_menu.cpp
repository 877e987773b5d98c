/*
 * Lists the stored sale coupons of a date range, filtered by situation and operator, in a
 * read-only grid coloured by state, and prints them as a sales report. Each show resets both dates
 * to today and reloads the operator list from RelatorioVendasStore. Filtrar builds a FiltroVendas
 * from the controls, keeps the result in m_cupons together with its cancelled total, and refills
 * the grid. Every change of current row sends linhaAtual back to the store for the name behind a
 * cancelled coupon's codSupAut. Imprimir runs Filtrar again, then prepares the report and passes
 * it to visualizar when one is set, or else to the preview window.
 */
#include "backoffice/till/tfrmcupom_menu.h"
#include "core/relogio.h"

#include "backoffice/till/operacoescaixa.h"
#include "core/money.h"
#include "platform/ports/portwriter.h"
#include "platform/ui/dialogservice.h"
#include "report/escpos.h"
#include "report/preview.h"
#include "report/reporterror.h"
#include "backoffice/till/janelacaixa.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvane::backoffice::till {

namespace {

// The same two colours fill the legend built in the constructor and the rows built in Filtrar, so
// the legend always matches the grid.
const QColor CorAutorizada(0xBB, 0xFF, 0xBB);
const QColor CorCancelada(0xFF, 0x91, 0x91);

// Every warning in this window goes through here under the "Relatórios" title, including query
// failures and port errors raised while printing from the preview.
void avisa(const QString &texto)
{
    ui::dialogs().message({QStringLiteral("Relatórios"), texto, ui::MessageIcon::Warning, ui::MessageButtons::Ok});
}

// The preview window; its print goes to the receipt printer's port.
void previa(QWidget *dono, const core::EstadoCaixa &caixa, const report::PreparedReport &r)
{
    // The print callback captures the report by value and writes its receipt bytes to the till's
    // port; a failed write only shows the port layer's error text.
    report::PreviewWindow janela(
        r,
        [r, &caixa] {
            // When the till has no printer port configured, printing goes to "LPT1".
            const QString porta = caixa.PortaImpressora.isEmpty() ? QStringLiteral("LPT1") : caixa.PortaImpressora;
            QString erro;
            if (!ports::writePortJob(porta, report::receiptBytes(r, {}), &erro))
                avisa(erro);
        },
        dono);
    janela.setWindowTitle(QStringLiteral("Relatório de Vendas"));
    ui::dialogs().exec(janela);
}

} // namespace

// The window is not deleted when closed, so the opener still owns it and can read cupons() and
// totalCancelado() afterwards.
TfrmCupom_Menu::TfrmCupom_Menu(Ambiente &ambiente, QWidget *parent, QSqlDatabase db)
    : QDialog(parent), m_ambiente(ambiente), m_db(bancoCaixa(ambiente, db))
{
    setObjectName(QStringLiteral("frmCupom_Menu"));
    setWindowTitle(QStringLiteral("Cupons Fiscais"));
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowState(Qt::WindowMaximized);
    setAttribute(Qt::WA_DeleteOnClose, false);

    QLayout *topo = criaTopoLista(QStringLiteral("Relatórios Gerenciais"), this);

    // These starting dates are overwritten by showEvent on every show.
    m_inicio = new QDateEdit(core::hoje());
    m_inicio->setObjectName(QStringLiteral("ed_inicio"));
    m_fim = new QDateEdit(core::hoje());
    m_fim->setObjectName(QStringLiteral("ed_fim"));
    for (QDateEdit *d : {m_inicio, m_fim}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    m_situacao = new QComboBox;
    m_situacao->setObjectName(QStringLiteral("cb_situacao"));
    // filtro() casts the current index straight to SituacaoVendas, so the order of these items
    // must follow that enum.
    m_situacao->addItems({QStringLiteral("Todas"), QStringLiteral("Ativas"), QStringLiteral("Canceladas")});
    m_operador = new QComboBox;
    m_operador->setObjectName(QStringLiteral("cb_operador"));
    m_operador->setMinimumContentsLength(16);
    // Kept hidden: it changes nothing.
    m_tipo = new QComboBox;
    m_tipo->addItems({QStringLiteral("Analítico"), QStringLiteral("Sintético")});
    m_tipo->hide();
    auto *filtrar = new QPushButton(QStringLiteral("Filtrar"));
    filtrar->setObjectName(QStringLiteral("bt_filtrar"));
    connect(filtrar, &QPushButton::clicked, this, &TfrmCupom_Menu::Filtrar);
    auto *imprimir = new QPushButton(QStringLiteral("Imprimir"));
    imprimir->setObjectName(QStringLiteral("bt_imprimir"));
    connect(imprimir, &QPushButton::clicked, this, &TfrmCupom_Menu::Imprimir);

    auto *periodo = new QHBoxLayout;
    periodo->addWidget(new QLabel(QStringLiteral("Início")));
    periodo->addWidget(m_inicio);
    periodo->addWidget(new QLabel(QStringLiteral("Fim")));
    periodo->addWidget(m_fim);
    auto *caixaPeriodo = new QGroupBox(QStringLiteral("Período"));
    caixaPeriodo->setLayout(periodo);
    auto *situacao = new QHBoxLayout;
    situacao->addWidget(m_situacao);
    auto *caixaSituacao = new QGroupBox(QStringLiteral("Situação"));
    caixaSituacao->setLayout(situacao);
    auto *operador = new QHBoxLayout;
    operador->addWidget(m_operador);
    auto *caixaOperador = new QGroupBox(QStringLiteral("Operador"));
    caixaOperador->setLayout(operador);
    auto *legenda = new QVBoxLayout;
    // Each legend label gets a black foreground, which keeps it readable on either light fill.
    for (const auto &[texto, cor] : {std::pair{"Autorizada", CorAutorizada}, std::pair{"Cancelada", CorCancelada}}) {
        auto *rotulo = new QLabel(QString::fromUtf8(texto));
        rotulo->setStyleSheet(QStringLiteral("background:%1; color:black; padding:2px 8px;").arg(cor.name()));
        legenda->addWidget(rotulo);
    }
    auto *filtros = new QHBoxLayout;
    filtros->addWidget(caixaPeriodo);
    filtros->addWidget(caixaSituacao);
    filtros->addWidget(caixaOperador);
    filtros->addWidget(m_tipo);
    filtros->addWidget(filtrar);
    filtros->addWidget(imprimir);
    filtros->addStretch();
    filtros->addLayout(legenda);
    auto *caixaFiltros = new QGroupBox(QStringLiteral("Filtros"));
    caixaFiltros->setLayout(filtros);

    // The grid has eight columns, and Filtrar fills them from its text list in this same order.
    m_grid = new QTableWidget(0, 8);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Cod Venda"), QStringLiteral("Num NFCe"),
                                       QStringLiteral("Nome Cliente"), QStringLiteral("Desconto"),
                                       QStringLiteral("Acréscimo"), QStringLiteral("Total"), QStringLiteral("Operador")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    // Any change of current row refreshes the message panel, whether it comes from the mouse, the
    // keys or Filtrar's setCurrentCell.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { linhaAtual(); });

    m_mensagem = new QLabel;
    m_mensagem->setObjectName(QStringLiteral("MenCaption"));
    m_mensagem->setFrameShape(QFrame::Panel);
    m_mensagem->setMinimumHeight(28);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(caixaFiltros);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_mensagem);

    auto *sair = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(sair, &QShortcut::activated, this, &QDialog::reject);
}

// The grid is not refreshed here. After a reopen it still shows the previous filter's coupons
// until Filtrar runs, even though the dates are back to today.
void TfrmCupom_Menu::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window is frameless, so it is sized to the screen's available area by hand.
    if (screen())
        setGeometry(screen()->availableGeometry());
    m_inicio->setDate(core::hoje());
    m_fim->setDate(core::hoje());
    carregaOperadores();
    m_inicio->setFocus();
}

void TfrmCupom_Menu::carregaOperadores()
{
    m_operador->clear();
    m_operador->addItem(QStringLiteral("Todos"));
    try {
        m_operadores = RelatorioVendasStore(m_db).operadores();
    } catch (const std::exception &e) {
        m_operadores.clear();
        registraLog(QStringLiteral("Relatórios: ") + QString::fromStdString(e.what()));
    }
    for (const Operador &o : m_operadores)
        m_operador->addItem(o.nome);
    m_operador->setCurrentIndex(0);
}

FiltroVendas TfrmCupom_Menu::filtro() const
{
    FiltroVendas f;
    f.inicio = m_inicio->date();
    f.fim = m_fim->date();
    // qMax turns the -1 index of an empty combo into 0.
    f.situacao = SituacaoVendas(qMax(0, m_situacao->currentIndex()));
    const int i = m_operador->currentIndex() - 1;
    if (i >= 0 && i < m_operadores.size())
        f.operador = m_operadores[i].codigo;
    return f;
}

// On a query failure the error is logged and shown, and the method returns early. The previous
// coupons, total and grid stay as they were.
void TfrmCupom_Menu::Filtrar()
{
    try {
        m_cupons = RelatorioVendasStore(m_db).lista(filtro());
    } catch (const std::exception &e) {
        registraLog(QStringLiteral("Relatórios: ") + QString::fromStdString(e.what()));
        avisa(QString::fromStdString(e.what()));
        return;
    }
    m_totalCancelado = till::totalCancelado(m_cupons);
    m_grid->setRowCount(0);
    // Setting the row count to 0 first discards every item from the previous list before the new
    // rows are created.
    m_grid->setRowCount(int(m_cupons.size()));
    for (int i = 0; i < m_cupons.size(); ++i) {
        const CupomRelatorio &c = m_cupons[i];
        const QStringList textos{c.data.toString(QStringLiteral("dd/MM/yyyy")),
                                 c.numero,
                                 c.nfceNum > 0 ? QString::number(c.nfceNum) : QString(),
                                 c.nomeCliente,
                                 core::formataValor(c.valorDesconto, 2),
                                 core::formataValor(c.valorAcrescimo, 2),
                                 core::formataValor(c.valorTotal, 2),
                                 c.operador};
        // cancelado 1 gives red and 0 gives green. Any other value leaves the row uncoloured, and
        // then the foreground is not forced to black either.
        const QColor cor = c.cancelado == 1 ? CorCancelada : c.cancelado == 0 ? CorAutorizada : QColor();
        for (int col = 0; col < textos.size(); ++col) {
            auto *item = new QTableWidgetItem(textos[col]);
            // Columns 4 to 6 hold Desconto, Acréscimo and Total.
            if (col >= 4 && col <= 6)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (cor.isValid()) {
                item->setBackground(cor);
                item->setForeground(Qt::black);
            }
            m_grid->setItem(i, col, item);
        }
    }
    m_grid->resizeColumnsToContents();
    m_grid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    if (!m_cupons.isEmpty())
        m_grid->setCurrentCell(0, 0);
    // It is also called directly, so the panel follows the new list even when no row becomes
    // current, as with an empty result.
    linhaAtual();
}

// The panel text appears only for a current row whose coupon is cancelled; any other row clears
// it. The name is fetched from the database on each row change. If that lookup fails, the failure
// is only logged and the text shows an empty name.
void TfrmCupom_Menu::linhaAtual()
{
    const int i = m_grid->currentRow();
    if (i < 0 || i >= m_cupons.size() || m_cupons[i].cancelado != 1) {
        m_mensagem->clear();
        return;
    }
    QString nome;
    try {
        nome = RelatorioVendasStore(m_db).nomeOperador(m_cupons[i].codSupAut);
    } catch (const std::exception &e) {
        registraLog(QStringLiteral("Relatórios: ") + QString::fromStdString(e.what()));
    }
    m_mensagem->setText(QStringLiteral("Cancelamento autorizado por: ") + nome);
}

void TfrmCupom_Menu::Imprimir()
{
    // The report shows what the filter chosen now selects, so its header and rows agree.
    Filtrar();
    // The header takes the combos' display texts, such as "Todas" or an operator's name, rather
    // than their codes.
    CabecalhoVendas cab;
    cab.operador = m_operador->currentText();
    cab.situacao = m_situacao->currentText();
    cab.inicio = m_inicio->date();
    cab.fim = m_fim->date();
    report::PreparedReport r;
    try {
        r = preparaRelatorioVendas(m_cupons, cab);
    } catch (const report::ReportError &e) {
        registraLog(QStringLiteral("Relatórios: ") + e.message());
        avisa(e.message());
        return;
    }
    if (visualizar)
        visualizar(r);
    else
        previa(this, m_ambiente.caixa(), r);
}

} // namespace corvane::backoffice::till
