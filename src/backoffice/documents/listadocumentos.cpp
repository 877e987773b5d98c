/*
 * Base window for the server document lists, plus the claim and refusal messages the lists share.
 * The constructor builds a frameless, maximized dialog with the heading, a read-only grid that
 * selects one whole row, and the key labels; the refresh timer is not started here. Atualiza fills
 * the grid from the subclass's le() when the window is shown and on each timeout, then puts back
 * the selection through chaveLinha. Key presses on the focused grid are filtered up to
 * keyPressEvent, so keys registered with acao work from the grid. reivindicaDocumento wraps
 * reivindicaComAviso and rebuilds the list when the claim was lost.
 */
#include "backoffice/documents/listadocumentos.h"

#include "platform/ui/janelas.h"
#include "platform/core/log.h"
#include "backoffice/till/janelacaixa.h"
#include "platform/database/erro.h"
#include "platform/ui/dialogservice.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane::backoffice::documents {

JanelaListaDocumentos::JanelaListaDocumentos(QWidget *parent, const QString &titulo, const QString &cabecalho,
                                             const QList<ColunaLista> &colunas, const QList<TeclaLista> &teclas,
                                             int intervaloMs, QString nomeLista)
    : QDialog(parent), m_nomeLista(std::move(nomeLista)), m_colunas(colunas)
{
    setWindowTitle(titulo);
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowState(Qt::WindowMaximized);

    QLayout *topo = criaTopoLista(cabecalho, this);
    // Created without a parent; the layout's addWidget below makes the dialog its parent.
    m_grid = new QTableWidget(0, int(colunas.size()));
    m_grid->setObjectName(QStringLiteral("grid"));
    QStringList titulos;
    for (const ColunaLista &c : colunas)
        titulos << c.titulo;
    m_grid->setHorizontalHeaderLabels(titulos);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->setStyleSheet(QStringLiteral("QTableWidget { font-size: 13pt; }"));
    bool algumaEstica = false;
    for (int c = 0; c < colunas.size(); ++c) {
        if (colunas.at(c).estica) {
            m_grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
            algumaEstica = true;
        } else {
            m_grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        }
    }
    // With no stretching column, every section is set to stretch, which replaces the per-column
    // modes just set, so the grid still fills the width.
    if (!algumaEstica)
        m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The focused grid gets key presses first; the filter hands the window's keys to keyPressEvent
    // before the grid can act on them.
    m_grid->installEventFilter(this);

    auto *barra = new QHBoxLayout;
    for (const TeclaLista &t : teclas) {
        auto *l = new QLabel(t.texto);
        l->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: bold; padding: 4px 14px;"));
        // Only the label's look: whether the key does anything depends on what was registered with
        // acao.
        l->setEnabled(t.habilitada);
        barra->addWidget(l);
    }
    barra->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(m_grid, 1);
    layout->addLayout(barra);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("tm_Atualiza"));
    m_timer->setInterval(intervaloMs);
    // Not started here: the first Atualiza, from showEvent, starts it at its end.
    connect(m_timer, &QTimer::timeout, this, &JanelaListaDocumentos::Atualiza);
}

void JanelaListaDocumentos::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Atualiza();
}

bool JanelaListaDocumentos::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == m_grid && evento->type() == QEvent::KeyPress) {
        auto *tecla = static_cast<QKeyEvent *>(evento);
        // Other keys, such as the arrows, are left to the grid for moving between rows.
        if (m_acoes.contains(tecla->key()) || tecla->key() == Qt::Key_F8 || tecla->key() == Qt::Key_Escape) {
            keyPressEvent(tecla);
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void JanelaListaDocumentos::keyPressEvent(QKeyEvent *event)
{
    // Registered actions are looked up first, so a subclass that registers F8 or Esc replaces the
    // default behaviour.
    if (const auto it = m_acoes.constFind(event->key()); it != m_acoes.constEnd()) {
        // A copy: the action may close the window.
        const std::function<void()> a = it.value();
        a();
        return;
    }
    switch (event->key()) {
    case Qt::Key_F8:
        ui::Janelas::abrirModal(QStringLiteral("TfrmMenu_Fiscal"), this);
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// A DatabaseError is shown and answers false with *perdida left false, so a caller does not
// rebuild the list after a server failure; other exceptions are not caught. `r` starts as Tomada,
// but it is always set by the call or the function returns.
bool reivindicaComAviso(const std::function<Reivindicacao()> &reivindica, const QString &tomada, bool *perdida,
                        const std::function<QString()> &alterada)
{
    if (perdida)
        *perdida = false;
    Reivindicacao r = Reivindicacao::Tomada;
    try {
        r = reivindica();
    } catch (const db::DatabaseError &e) {
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
        return false;
    }
    if (r == Reivindicacao::Ganha)
        return true;
    if (perdida)
        *perdida = true;
    // Alterada with no `alterada` function falls back to the `tomada` text.
    const QString texto = r == Reivindicacao::Alterada && alterada ? alterada() : tomada;
    ui::dialogs().message({QStringLiteral("Atenção"), texto, ui::MessageIcon::Warning, ui::MessageButtons::Ok});
    return false;
}

QString textoDocumentoAlterado(const QString &documento, const QString &alteracao)
{
    // With documento "A pré-venda 000010 foi alterada" and alteracao "itens", the result starts "A
    // pré-venda 000010 foi alterada no servidor depois de lido(a): itens." and continues on a new
    // line.
    return documento + QStringLiteral(" no servidor depois de lido(a): ") + alteracao
           + QStringLiteral(".\r\nNada foi vendido. Confira e confirme de novo para vender o documento como está agora.");
}

bool recusaProdutosSemCadastro(const QList<ItemDocumento> &itens, const QString &documento)
{
    const QStringList codigos = produtosSemCadastro(itens);
    if (codigos.isEmpty())
        return false;
    // One code {"12"} gives "O produto 12 ... não está"; {"12", "15"} gives "Os produtos 12, 15
    // ... não estão", joined in the order produtosSemCadastro gave them.
    const QString produtos = codigos.size() == 1 ? QStringLiteral("O produto ") + codigos.first()
                                                 : QStringLiteral("Os produtos ") + codigos.join(QStringLiteral(", "));
    ui::dialogs().error(QStringLiteral("Erro"),
                        produtos + QLatin1Char(' ') + documento
                            + (codigos.size() == 1 ? QStringLiteral(" não está") : QStringLiteral(" não estão"))
                            + QStringLiteral(" no cadastro de produtos do servidor.\r\nNenhum item ") + documento
                            + QStringLiteral(" foi vendido: corrija o cadastro no servidor e tente de novo."));
    return true;
}

bool JanelaListaDocumentos::reivindicaDocumento(const std::function<Reivindicacao()> &reivindica,
                                                const QString &tomada, const std::function<QString()> &alterada)
{
    bool perdida = false;
    if (reivindicaComAviso(reivindica, tomada, &perdida, alterada))
        return true;
    // Only a lost claim rebuilds the list, so the document that was taken or changed leaves the
    // grid; after a server failure the grid stays as it was.
    if (perdida)
        Atualiza();
    return false;
}

int JanelaListaDocumentos::linhaSelecionada() const
{
    const int r = m_grid->currentRow();
    // A current row can exist with nothing selected, so both are required.
    if (r < 0 || r >= m_grid->rowCount() || m_grid->selectionModel()->selectedRows().isEmpty())
        return -1;
    return r;
}

bool JanelaListaDocumentos::seleciona(const QString &chave)
{
    // Linear scan; the first row with that key wins. Setting the current cell too makes keyboard
    // movement continue from the selected row.
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (chaveLinha(r) == chave) {
            m_grid->selectRow(r);
            m_grid->setCurrentCell(r, 0);
            return true;
        }
    }
    return false;
}

void JanelaListaDocumentos::Atualiza()
{
    const int r = linhaSelecionada();
    // The key is read before the rebuild, because setRowCount(0) below drops the items and the
    // selection.
    const QString antes = r >= 0 ? chaveLinha(r) : QString();
    // Stopped for the refresh and started again at its end, so the next refresh comes a full
    // interval after this one finishes.
    m_timer->stop();
    QList<QStringList> linhas;
    try {
        linhas = le();
        // Reset only on success, so after a failure the next error is shown again only once a
        // refresh has worked in between.
        m_erroAvisado = false;
    } catch (const db::DatabaseError &e) {
        // Told once until a refresh succeeds again; the timer goes on trying.
        corvane::LogSemFalha(windowTitle() + QStringLiteral(": ") + e.message());
        if (!m_erroAvisado) {
            m_erroAvisado = true;
            ui::dialogs().error(QStringLiteral("Erro"), QStringLiteral("Não foi possível atualizar a lista de ")
                                                            + m_nomeLista + QStringLiteral("!\r\nMensagem: ")
                                                            + e.message());
        }
        m_timer->start();
        return;
    }
    // Clearing to zero rows first drops every old item, so a row with fewer texts than columns
    // leaves its remaining cells empty instead of keeping old text.
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(linhas.size()));
    for (int i = 0; i < linhas.size(); ++i) {
        const QStringList &textos = linhas.at(i);
        // Texts beyond the column count are ignored.
        for (int c = 0; c < textos.size() && c < m_colunas.size(); ++c) {
            auto *item = new QTableWidgetItem(textos.at(c));
            item->setTextAlignment(m_colunas.at(c).alinhamento | Qt::AlignVCenter);
            m_grid->setItem(i, c, item);
        }
    }
    depoisDePreencher();
    // With no previous selection, or when that document is gone, the first row is selected; an
    // empty grid is left with no selection.
    if ((antes.isEmpty() || !seleciona(antes)) && m_grid->rowCount() > 0) {
        m_grid->selectRow(0);
        m_grid->setCurrentCell(0, 0);
    }
    // The focus goes back to the grid, so keys reach the event filter again.
    m_grid->setFocus();
    m_timer->start();
}

} // namespace corvane::backoffice::documents
