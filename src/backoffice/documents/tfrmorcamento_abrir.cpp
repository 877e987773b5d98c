/*
 * Lists the server's quotes filtered by customer, period or number, and hands a selected quote to
 * the sale once it is claimed for this till. Filtrar builds a FiltroOrcamento from the fields and
 * rebuilds the grid and m_lista together, so row r is m_lista[r]. While doing so it numbers quotes
 * that have no DAV yet and registers each new DAV in the local DavLocalStore. CupomFiscal rereads
 * the chosen quote's items, checks and confirms them, then claims the quote through
 * reivindicaAnotando inside reivindicaComAviso before filling m_escolhido and accepting. showEvent
 * resets the period to today and filters each time the dialog appears. eventFilter makes Enter
 * step through the filter fields.
 */
#include "backoffice/documents/tfrmorcamento_abrir.h"
#include "core/relogio.h"

#include "platform/ui/janelas.h"
#include "platform/core/log.h"
#include "backoffice/documents/listadocumentos.h"
#include "backoffice/documents/pendenciasservidor.h"
#include "backoffice/till/janelacaixa.h"
#include "core/money.h"
#include "platform/database/erro.h"
#include "platform/ui/dialogservice.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvane::backoffice::documents {

// m_local and m_banco are both built from `local`: the first writes DAV rows, the second pending
// claims.
TfrmOrcamento_Abrir::TfrmOrcamento_Abrir(QWidget *parent, QSqlDatabase servidor, QSqlDatabase local,
                                         QString serieCaixa, QDate dataMovimento, int caixa)
    : QDialog(parent), m_store(std::move(servidor)), m_local(local), m_banco(local), m_serie(std::move(serieCaixa)),
      m_caixa(caixa), m_data(dataMovimento)
{
    setObjectName(QStringLiteral("frmOrcamento_Abrir"));
    setWindowTitle(QStringLiteral("Orçamentos"));
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowState(Qt::WindowMaximized);
    QLayout *topo = criaTopoLista(QStringLiteral("Orçamentos"), this);

    m_cliente = new QLineEdit;
    m_cliente->setObjectName(QStringLiteral("ed_cliente"));
    // The pattern accepts zero to six digits, so the field may be left empty.
    m_cliente->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_cliente));
    m_cliente->setMaximumWidth(120);
    m_inicio = new QDateEdit;
    m_fim = new QDateEdit;
    for (QDateEdit *d : {m_inicio, m_fim}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        // The event filter sees Enter in the date fields before the widgets do, and eventFilter
        // turns it into a move to the next field.
        d->installEventFilter(this);
    }
    m_numero = new QLineEdit;
    m_numero->setObjectName(QStringLiteral("ed_numero"));
    m_numero->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_numero));
    m_numero->setMaximumWidth(120);
    // The number field is filtered too, so Enter there either filters or moves to the customer
    // field.
    m_numero->installEventFilter(this);
    auto *filtrar = criaBotao(QStringLiteral("&Filtrar"), QStringLiteral("bt_filtrar"), this);
    connect(filtrar, &QPushButton::clicked, this, &TfrmOrcamento_Abrir::Filtrar);
    m_imprimirDav = criaBotao(QStringLiteral("F2 &Imprimir DAV"), QStringLiteral("bt_imprimir_dav"), this);
    m_imprimirDav->setVisible(false); // the DAV-printing switch is off
    auto *cupom = criaBotao(QStringLiteral("F3 &Cupom Fiscal"), QStringLiteral("bt_cupom"), this);
    connect(cupom, &QPushButton::clicked, this, &TfrmOrcamento_Abrir::CupomFiscal);
    auto *fechar = criaBotao(QStringLiteral("ESC &Fechar"), QStringLiteral("bt_fechar_orcamento"), this);
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);

    auto *filtro = new QHBoxLayout;
    filtro->addWidget(new QLabel(QStringLiteral("Cliente:")));
    filtro->addWidget(m_cliente);
    filtro->addWidget(new QLabel(QStringLiteral("Período:")));
    filtro->addWidget(m_inicio);
    filtro->addWidget(new QLabel(QStringLiteral("a")));
    filtro->addWidget(m_fim);
    filtro->addWidget(new QLabel(QStringLiteral("Número:")));
    filtro->addWidget(m_numero);
    filtro->addWidget(filtrar);
    filtro->addStretch();

    m_grid = new QTableWidget(0, 5);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Número"), QStringLiteral("DAV"), QStringLiteral("Data"),
                                       QStringLiteral("Cliente"), QStringLiteral("Valor-R$")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    // Number, DAV, date and value are read whole; the customer's name takes what is left.
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    m_grid->setStyleSheet(QStringLiteral("QTableWidget { font-size: 13pt; }"));

    auto *botoes = new QHBoxLayout;
    auto *status = new QLabel(QStringLiteral("F8 - Menu Fiscal"));
    status->setStyleSheet(QStringLiteral("font-size: 12pt; font-weight: bold;"));
    botoes->addWidget(status);
    botoes->addStretch();
    for (QPushButton *b : {m_imprimirDav, cupom, fechar})
        botoes->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addLayout(filtro);
    layout->addWidget(m_grid, 1);
    layout->addLayout(botoes);
    setStyleSheet(QStringLiteral("QLabel { font-size: 12pt; } QLineEdit, QDateEdit { font-size: 12pt; }"));
}

// Every show clears the grid, sets both dates to core::hoje() and filters. The customer and number
// fields keep their text from the previous showing.
void TfrmOrcamento_Abrir::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_grid->setRowCount(0);
    m_inicio->setDate(core::hoje());
    m_fim->setDate(core::hoje());
    Filtrar();
}

// Enter in the number field filters when the field has text and otherwise moves focus to the
// customer field. Enter in a date field moves to the next child. Both cases consume the event, and
// everything else goes to QDialog.
bool TfrmOrcamento_Abrir::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(evento)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (objeto == m_numero) {
                if (!m_numero->text().trimmed().isEmpty())
                    Filtrar();
                else
                    m_cliente->setFocus();
                return true;
            }
            if (objeto == m_inicio || objeto == m_fim) {
                focusNextChild();
                return true;
            }
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmOrcamento_Abrir::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F3:
        CupomFiscal();
        return;
    case Qt::Key_F2:
        // The button is hidden in the constructor, so F2 is swallowed here.
        return; // "Imprimir DAV" acts only while its button is shown
    case Qt::Key_F8:
        ui::Janelas::abrirModal(QStringLiteral("TfrmMenu_Fiscal"), this);
        return;
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return; // Enter never closes the list
    default:
        QDialog::keyPressEvent(event);
    }
}

// The grid and m_lista are emptied before the read, so a failed read leaves no stale rows.
void TfrmOrcamento_Abrir::Filtrar()
{
    FiltroOrcamento f;
    f.numero = m_numero->text();
    f.inicio = m_inicio->date();
    f.fim = m_fim->date();
    f.cliente = m_cliente->text();
    m_grid->setRowCount(0);
    m_lista.clear();
    try {
        const QList<OrcamentoListado> lidos = m_store.lista(f);
        // Each quote is taken by value so its dav can be filled in before it is stored.
        for (OrcamentoListado o : lidos) {
            if (o.dav.isEmpty()) {
                bool novo = false;
                // numeraDav sets novo only when it creates the number. Only then is the DAV
                // registered locally, with series, movement date, kind "ORÇAMENTO" and total, so a
                // quote already numbered is not registered twice.
                o.dav = m_store.numeraDav(o.codigo, &novo);
                if (novo)
                    m_local.registra(o.dav, m_serie, m_data, QStringLiteral("ORÇAMENTO"), o.total);
            }
            m_lista << o;
            const int r = m_grid->rowCount();
            m_grid->insertRow(r);
            const QStringList textos{o.codigo, o.dav, o.data.toString(QStringLiteral("dd/MM/yyyy")), o.cliente,
                                     core::formataValor(o.total, 2)};
            for (int c = 0; c < textos.size(); ++c) {
                auto *item = new QTableWidgetItem(textos.at(c));
                // Column 4 is the value, right-aligned.
                if (c == 4)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                m_grid->setItem(r, c, item);
            }
        }
    } catch (const db::DatabaseError &e) {
        corvane::LogSemFalha(QStringLiteral("Orçamentos: ") + e.message());
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
    }
    if (m_grid->rowCount() > 0)
        m_grid->selectRow(0);
    m_grid->setFocus();
}

void TfrmOrcamento_Abrir::CupomFiscal()
{
    if (m_grid->rowCount() == 0)
        return;
    const int r = m_grid->currentRow();
    // Both a current row inside m_lista and an actual selection are required.
    if (r < 0 || r >= m_lista.size() || m_grid->selectionModel()->selectedRows().isEmpty()) {
        ui::dialogs().message({QStringLiteral("Atenção"), QStringLiteral("Favor selecionar uma orçamento!"),
                               ui::MessageIcon::Warning, ui::MessageButtons::Ok});
        return;
    }
    const OrcamentoListado o = m_lista.at(r);
    QList<ItemDocumento> itens;
    try {
        // The items are read fresh from the server, not taken from the listing.
        itens = m_store.itens(o.codigo);
    } catch (const db::DatabaseError &e) {
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
        return;
    }
    if (itens.isEmpty()) {
        ui::dialogs().message({QStringLiteral("Atenção!"),
                               QStringLiteral("Não itens ou serviços lançados para este Orçamento!"),
                               ui::MessageIcon::Warning, ui::MessageButtons::Ok});
        return;
    }
    if (recusaProdutosSemCadastro(itens, QStringLiteral("do orçamento ") + o.codigo))
        return;
    if (!ui::dialogs().question(QStringLiteral("Atenção"), QStringLiteral("Confirma a impressão do cupom para este orçamento?")))
        return;
    // pendencia receives the pending row's id. After a refusal, perdida decides whether the list
    // is filtered again.
    int pendencia = 0;
    bool perdida = false;
    // The Conferencia reader rereads the quote's items during the claim so a change since the
    // first read fills conferencia.alteracao.
    Conferencia conferencia{m_store.conexao(), m_caixa, itens, [&] { return m_store.itens(o.codigo); }, {}};
    const auto reivindica = [&] {
        // A pending row of kind Orcamento keyed by the quote code is written to m_banco before
        // m_store.reivindica claims it for m_caixa.
        return reivindicaAnotando(m_banco, novaPendencia(TipoPendencia::Orcamento, o.codigo),
                                  [&] { return m_store.reivindica(o.codigo, m_caixa); }, &pendencia, &conferencia);
    };
    if (!reivindicaComAviso(reivindica,
                            QStringLiteral("Este orçamento não está mais em aberto: outro caixa já o levou ou vendeu."
                                           "\r\nA lista foi atualizada."),
                            &perdida, [&] {
                                return textoDocumentoAlterado(QStringLiteral("O orçamento ") + o.codigo
                                                                  + QStringLiteral(" foi alterado"),
                                                              conferencia.alteracao);
                            })) {
        if (perdida)
            Filtrar();
        return;
    }
    // The sale gets the listed quote, the items as read and the pending row id.
    m_escolhido = OrcamentoEscolhido{o, itens, pendencia};
    accept();
}

} // namespace corvane::backoffice::documents
