/*
 * Runs the exchange of goods. trocaMercadoria finds a closed coupon by the number given, or by the
 * last number when the number is blank, and reads that coupon's items. It then cancels the coupon
 * and, only when the cancellation succeeds, shows Tfrmvenda_troca with those items. In the dialog,
 * Space or a click toggles each row's box, Esc rejects, and F2 runs Finalizar1Click.
 * Finalizar1Click opens a sale in the session when none is open, then feeds each unmarked row
 * through Localizar_Produto and Registra_Item. Each registered row is removed, and the dialog
 * accepts only once no unmarked row is left.
 */
#include "sale/ui/tfrmvenda_troca.h"

#include "platform/ui/kdialog.h"
#include "platform/core/log.h"
#include "core/money.h"
#include "platform/ui/dialogservice.h"
#include "sale/core/sessaovenda.h"
#include "sale/store/cupomfechadostore.h"
#include "sale/store/sqlvenda.h"
#include "sale/ui/cancelamentovenda.h"
#include "sale/ui/painelvenda.h"
#include "sale/ui/tfrmvenda.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvane::sale {

namespace {

// Grid column indices. X holds the check box, and the hidden Codigo column carries the product
// code that Finalizar1Click reads back to look the product up.
enum Coluna { X = 0, Nome, Preco, Qtde, Total, Codigo };

} // namespace

Tfrmvenda_troca::Tfrmvenda_troca(TfrmVenda &venda, const QList<ItemTroca> &itens)
    : QDialog(&venda, Qt::FramelessWindowHint), m_venda(venda)
{
    setObjectName(QStringLiteral("Tfrmvenda_troca"));
    setWindowTitle(QStringLiteral("Atendimento de Pré-Venda"));
    setStyleSheet(QStringLiteral("QDialog#Tfrmvenda_troca { background: #eef2f7; }"));
    auto *layout = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Selecione os Produtos que serão trocados"), this);
    titulo->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold;"));
    layout->addWidget(titulo);
    // One row per item, six columns in Coluna order.
    m_grid = new QTableWidget(int(itens.size()), 6, this);
    m_grid->setObjectName(QStringLiteral("grid_venda"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("X"), QStringLiteral("Nome do Produto"),
                                       QStringLiteral("Preço Unit"), QStringLiteral("QT"), QStringLiteral("Total"),
                                       QStringLiteral("Codigo")});
    m_grid->setColumnHidden(Codigo, true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited, so the only input is the X column's box, set by a click or by Space
    // in eventFilter.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(Nome, QHeaderView::Stretch);
    for (int r = 0; r < itens.size(); ++r) {
        const ItemTroca &i = itens[r];
        auto *marca = new QTableWidgetItem;
        // The cell is checkable and selectable but not editable, so a click toggles the box
        // without opening an editor.
        marca->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        marca->setCheckState(Qt::Unchecked);
        m_grid->setItem(r, X, marca);
        m_grid->setItem(r, Nome, new QTableWidgetItem(i.nome));
        m_grid->setItem(r, Preco, new QTableWidgetItem(core::formataValor(i.precoVenda, 2)));
        // The quantity uses Brazilian formatting with three decimals, so 1.5 shows as "1,500".
        m_grid->setItem(r, Qtde, new QTableWidgetItem(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(i.qtde, 'f', 3)));
        m_grid->setItem(r, Total, new QTableWidgetItem(core::formataValor(i.total, 2)));
        m_grid->setItem(r, Codigo, new QTableWidgetItem(i.codProduto));
        for (int c : {Preco, Qtde, Total})
            m_grid->item(r, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Guarded because an empty list has no row 0 to make current.
    if (!itens.isEmpty())
        m_grid->setCurrentCell(0, Nome);
    // The filter lets F2, Esc and Space act while the grid has the keyboard, and returning true
    // keeps the grid from also handling them.
    m_grid->installEventFilter(this);
    layout->addWidget(m_grid, 1);
    auto *dicas = new QLabel(QStringLiteral("Espaço - Marcar/Desmarcar     F2 - Concluir     ESC - Voltar"), this);
    dicas->setObjectName(QStringLiteral("lb_dicas"));
    layout->addWidget(dicas);
    setWindowState(Qt::WindowMaximized);
}

bool Tfrmvenda_troca::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        switch (k->key()) {
        case Qt::Key_F2:
            Finalizar1Click();
            return true;
        case Qt::Key_Escape:
            reject();
            return true;
        case Qt::Key_Space:
            // item() answers null when there is no current row, for example on an empty grid where
            // currentRow() is -1, so Space then does nothing.
            if (QTableWidgetItem *marca = m_grid->item(m_grid->currentRow(), X))
                marca->setCheckState(marca->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrmvenda_troca::Finalizar1Click()
{
    SessaoVenda &s = m_venda.sessao();
    // A new sale is opened only when the session has no open coupon. Otherwise the items join the
    // coupon already open.
    if (!s.EstadoCupom.aberto) {
        bool aberta = false;
        {
            // The inner block limits the TravaEntrada to the Abre_Venda call, so it has ended
            // before the error dialog below appears.
            TravaEntrada trava;
            aberta = s.Abre_Venda();
        }
        if (!aberta) {
            // When the sale cannot be opened, the three import flags are cleared, the error is
            // shown and the dialog stays open, so F2 can be tried again.
            s.PreVendaImportada = false;
            s.DAVImportado = false;
            s.MesaImportada = false;
            ui::KDialog(QStringLiteral("Não foi possível abrir venda : 'Erro'"), QStringLiteral("Erro"), 1);
            return;
        }
    }
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        QTableWidgetItem *marca = m_grid->item(r, X);
        // Marked rows are the goods being returned, so they are skipped. A row without a box item
        // is skipped too.
        if (!marca || marca->checkState() == Qt::Checked)
            continue;
        const QString codigo = m_grid->item(r, Codigo)->text();
        // Registered once, as the lookup gives it: quantity 1 at today's price. Registered rows
        // are taken off, so a second F2 after a failure goes on where it stopped.
        if (!s.Localizar_Produto(codigo)) {
            ui::KDialog(QStringLiteral("Produto não encontrado : 'Erro'"), QStringLiteral("Erro"), 1);
            return;
        }
        s.ItemAtual.qtde = 1;
        s.ItemAtual.total = s.ItemAtual.unitario;
        // A failed registration stops here and leaves the dialog open. Rows already registered are
        // gone from the grid, and the rest wait for the next F2.
        if (!s.Registra_Item())
            return;
        // removeRow moves the next row up into index r, so r is decremented first. For example,
        // with unmarked rows 0, 1 and 2, row 0 is registered and removed, r becomes -1, and the
        // loop's ++ revisits index 0, which now holds the former row 1.
        m_grid->removeRow(r--);
    }
    // Reached only after every unmarked row was registered, so the grid now holds only marked
    // rows.
    accept();
}

bool trocaMercadoria(TfrmVenda &tela, const QString &numero)
{
    SessaoVenda &s = tela.sessao();
    // The coupon's items as sold, read before the cancellation marks them all cancelled: an item
    // cancelled in that sale is not offered again.
    QList<ItemTroca> itens;
    QString codigo;
    try {
        CupomFechadoStore store = tela.armazem().cuponsFechados();
        // A blank number falls back to the store's last coupon number. Any other number is used
        // trimmed.
        const QString texto = numero.trimmed().isEmpty() ? store.ultimoNumero() : numero.trimmed();
        // localiza gets both the text and its integer value, and toLongLong gives 0 for
        // non-numeric text. With no text, or no coupon found, the item list stays empty.
        if (const std::optional<CupomFechado> c = texto.isEmpty() ? std::nullopt : store.localiza(texto, int(texto.toLongLong()))) {
            codigo = c->codigo;
            for (const ItemTroca &i : store.itensParaTroca(codigo))
                itens << i;
        }
    } catch (const sql::ErroBanco &e) {
        // A database error is only logged. The cancellation below still runs, with whatever items
        // were read, possibly none.
        corvane::LogSemFalha(QStringLiteral("Troca de mercadoria: ") + e.message());
    }
    // The cancellation receives the caller's numero as given, not the trimmed or fallback text.
    if (!Cancela_cupom_fechado(tela, numero))
        return false;
    // The window opens even with an empty item list. The function returns true whatever the
    // dialog's outcome, so Esc leaves the cancellation in place.
    Tfrmvenda_troca janela(tela, itens);
    ui::dialogs().exec(janela);
    return true;
}

} // namespace corvane::sale
