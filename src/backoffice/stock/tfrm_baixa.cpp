/*
 * Builds the write-off window and drives it from the barcode field. Enter passes through the event
 * filter to ed_barraEnter, which asks BaixaEstoque to write off one unit and then reloads the grid
 * with carregaLista. An unknown barcode goes to avisaNaoEncontrado, which shows a red message and
 * holds the window for g_pausaAviso milliseconds with input locked.
 */
#include "backoffice/stock/tfrm_baixa.h"
#include "core/relogio.h"

#include "platform/ui/erros.h"
#include "backoffice/till/operacoescaixa.h"
#include "platform/database/firebird.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/focus.h"
#include "platform/ui/inputlock.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane::backoffice {

namespace {

// Shared by every window of this class and set through setPausaAviso; zero or less skips the
// pause.
int g_pausaAviso = 2000;

} // namespace

void TFrm_Baixa::setPausaAviso(int ms)
{
    g_pausaAviso = ms;
}

int TFrm_Baixa::pausaAviso()
{
    return g_pausaAviso;
}

TFrm_Baixa::TFrm_Baixa(Ambiente &ambiente, QWidget *parent, QSqlDatabase db)
    : QDialog(parent), m_db(bancoCaixa(ambiente, db))
{
    setObjectName(QStringLiteral("Frm_Baixa"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowState(Qt::WindowMaximized);

    m_lblProd = new QLabel(QStringLiteral("Produto:"), this);
    m_lblProd->setObjectName(QStringLiteral("lbl_prod"));

    m_barra = new QLineEdit(this);
    m_barra->setObjectName(QStringLiteral("ed_barra"));
    m_barra->setMaxLength(15);
    QFont negrito = m_barra->font();
    negrito.setBold(true);
    m_barra->setFont(negrito);

    m_grid = new QTableWidget(0, 6, this);
    m_grid->setObjectName(QStringLiteral("grid1"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("CODBAIXA"), QStringLiteral("DATA"),
                                       QStringLiteral("CODPRODUTO"), QStringLiteral("PRODUTO"),
                                       QStringLiteral("UNIDADE"), QStringLiteral("QTDE")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);

    m_sair = new QPushButton(QStringLiteral("ESC - Sair"), this);
    m_sair->setObjectName(QStringLiteral("bt_sair"));
    // With no default button, Enter is never taken as a press of "ESC - Sair", which would close
    // the window.
    m_sair->setAutoDefault(false);
    m_sair->setDefault(false);
    connect(m_sair, &QPushButton::clicked, this, &QDialog::reject);

    auto *linhaBarra = new QHBoxLayout;
    linhaBarra->addWidget(m_lblProd);
    linhaBarra->addWidget(m_barra, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(m_sair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(linhaBarra);
    layout->addWidget(m_grid, 1);
    layout->addLayout(botoes);

    // The window sees the keys of its controls first (Escape closes from anywhere).
    for (QWidget *controle : {static_cast<QWidget *>(m_barra), static_cast<QWidget *>(m_grid),
                              static_cast<QWidget *>(m_sair)})
        controle->installEventFilter(this);
}

void TFrm_Baixa::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The focus goes to the barcode field each time the window is shown, so scanning can start at
    // once.
    ui::focusControl(m_barra);
}

bool TFrm_Baixa::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        if (tecla == Qt::Key_Escape) {
            reject();
            return true;
        }
        // Enter is consumed here, so only ed_barraEnter acts on it while the field has the focus.
        if (watched == m_barra && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)) {
            ed_barraEnter();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrm_Baixa::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrm_Baixa::ed_barraEnter()
{
    const QString texto = m_barra->text();
    // A blank field would match a product registered without a barcode.
    if (texto.trimmed().isEmpty())
        return;
    try {
        BaixaEstoque estoque(m_db);
        if (!estoque.baixa(texto, core::agora())) {
            // Returning before the clear below keeps the unknown text in the field, so
            // avisaNaoEncontrado can select it.
            avisaNaoEncontrado(texto);
            return;
        }
        carregaLista();
    } catch (const db::DatabaseError &e) {
        // A database failure also returns before the clear, leaving the barcode in the field for
        // another Enter.
        registraLog(QStringLiteral("Baixa de estoque: ") + e.message());
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
        return;
    }
    // Only a successful write-off clears the field and moves the current cell to the grid's last
    // row.
    m_barra->clear();
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(m_grid->rowCount() - 1, 0);
    ui::focusControl(m_barra);
}

void TFrm_Baixa::carregaLista()
{
    const QList<BaixaEstoque::Linha> linhas = BaixaEstoque(m_db).doDia(core::hoje());
    // Dropping every row first discards the previous items before the grid is sized to the new
    // list.
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(linhas.size()));
    int r = 0;
    for (const BaixaEstoque::Linha &l : linhas) {
        // The date is shown as day/month/year with the time to the second; the quantity has no
        // fixed decimals, so 1.0 shows as 1.
        const QStringList celulas{l.codbaixa, l.data.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), l.codproduto,
                                  l.produto, l.unidade, QString::number(l.qtde)};
        for (int c = 0; c < celulas.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(celulas.at(c)));
        ++r;
    }
}

void TFrm_Baixa::avisaNaoEncontrado(const QString &texto)
{
    // The label's palette is kept so that the red one can be undone after the pause.
    const QPalette normal = m_lblProd->palette();
    QPalette vermelho = normal;
    vermelho.setColor(QPalette::WindowText, Qt::red);
    m_lblProd->setPalette(vermelho);
    m_lblProd->setText(QStringLiteral("Produto ") + texto + QStringLiteral(" não encontrado."));
    // The label is painted now, before the local loop starts.
    m_lblProd->repaint();

    // The operator's input is swallowed during the pause; timers and painting go on.
    const bool jaTravada = ui::InputLock::isLocked();
    // The lock is released afterwards only if this call took it, so a lock already held by an
    // outer caller stays in place.
    ui::InputLock::lock();
    if (g_pausaAviso > 0) {
        // The local loop keeps timers and painting running while the single-shot timer counts
        // down; its quit ends the wait.
        QEventLoop espera;
        QTimer::singleShot(g_pausaAviso, &espera, &QEventLoop::quit);
        espera.exec();
    }
    if (!jaTravada)
        ui::InputLock::release();

    m_lblProd->setPalette(normal);
    m_lblProd->setText(QStringLiteral("Produto:"));
    // Selecting the typed text lets the next scan replace it in one go.
    m_barra->selectAll();
    ui::focusControl(m_barra);
}

} // namespace corvane::backoffice
