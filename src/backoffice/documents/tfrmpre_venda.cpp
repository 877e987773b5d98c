/*
 * Lists the server's open pre-sales in a grid that is refreshed on a timer, and turns the selected
 * one into a claimed sale or a cancellation; with two or more ticked, it merges them. le()
 * rebuilds m_lista from the store, and depoisDePreencher() puts back the ticks saved before the
 * rebuild, so a grid row and its m_lista entry share an index. Concluir and Cancelar both go
 * through reivindica, which writes a pending row on the local database before claiming on the
 * server. While m_conciliacaoConcluida is set, the merged pre-sale is concluded without the
 * confirmation or the supervisor step.
 */
#include "backoffice/documents/tfrmpre_venda.h"

#include "platform/core/log.h"
#include "backoffice/documents/pendenciasservidor.h"
#include "backoffice/documents/tfrmprevenda_conciliar.h"
#include "backoffice/till/janelacaixa.h"
#include "core/aprovacaosupervisor.h"
#include "core/money.h"
#include "platform/database/erro.h"
#include "platform/ui/dialogservice.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane::backoffice::documents {

namespace {

constexpr int ColunaMarca = 0;
constexpr int ColunaCodigo = 1;
// Passed to the base window as its refresh interval: 10000 ms, the header's 10 seconds.
constexpr int IntervaloMs = 10000;

void aviso(const QString &titulo, const QString &texto)
{
    ui::dialogs().message({titulo, texto, ui::MessageIcon::Warning, ui::MessageButtons::Ok});
}

bool pergunta(const QString &titulo, const QString &texto, ui::MessageIcon icone)
{
    return ui::dialogs().message({titulo, texto, icone, ui::MessageButtons::YesNo}) == ui::MessageAnswer::Yes;
}

// Passed to reivindicaDocumento as the text for a pre-sale that is no longer open.
const QString TextoTomada = QStringLiteral("Esta pré-venda não está mais em aberto: outro caixa já a levou, "
                                           "vendeu ou cancelou.\r\nA lista foi atualizada.");

} // namespace

TfrmPre_Venda::TfrmPre_Venda(Ambiente &ambiente, QWidget *parent, QSqlDatabase servidor, QSqlDatabase local,
                             int caixa, QDate dataMovimento)
    : JanelaListaDocumentos(parent, QStringLiteral("Atendimento de Pré-Venda"), QStringLiteral("Relação de Pré-Vendas"),
                            {{QStringLiteral("S"), Qt::AlignCenter},
                             {QStringLiteral("Código"), Qt::AlignLeft},
                             {QStringLiteral("Data"), Qt::AlignLeft}, // the whole date
                             {QStringLiteral("Cliente"), Qt::AlignLeft, true},
                             {QStringLiteral("Valor"), Qt::AlignRight},
                             {QStringLiteral("Vendedor"), Qt::AlignLeft}},
                            {{QStringLiteral("F2 - Concluir")},
                             {QStringLiteral("F4 - Cancelar")},
                             {QStringLiteral("F5 - Conciliar")},
                             {QStringLiteral("F8 - Menu Fiscal")},
                             {QStringLiteral("Esc - Retornar")}},
                            IntervaloMs, QStringLiteral("pré-vendas")),
      m_ambiente(ambiente), m_store(std::move(servidor)), m_local(std::move(local)), m_caixa(caixa),
      m_data(dataMovimento)
{
    setObjectName(QStringLiteral("frmPre_Venda"));
    acao(Qt::Key_F2, [this] { Concluir(); });
    acao(Qt::Key_F4, [this] { Cancelar(); });
    acao(Qt::Key_F5, [this] { Conciliar(); });
    // Space ticks the row for the merge, also from the grid.
    acao(Qt::Key_Space, [this] {
        // Toggles the tick: an empty cell becomes X and an X becomes empty, on every row carrying
        // that code.
        if (const auto p = selecionada())
            marca(p->codigo, m_grid->item(m_grid->currentRow(), ColunaMarca)->text().isEmpty());
    });
    // A click on the tick column ticks the row for the merge.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int linha, int coluna) {
        // Only the tick column reacts, and the code is read from the clicked row, not from the
        // selection.
        if (coluna == ColunaMarca)
            marca(m_grid->item(linha, ColunaCodigo)->text(), m_grid->item(linha, ColunaMarca)->text().isEmpty());
    });
}

void TfrmPre_Venda::showEvent(QShowEvent *event)
{
    // Each showing starts without a finished merge, so Concluir and Cancelar ask their questions
    // again.
    m_conciliacaoConcluida = false;
    JanelaListaDocumentos::showEvent(event);
}

QList<QStringList> TfrmPre_Venda::le()
{
    // Captured before the rebuild because marcadas() reads the grid, and every rebuilt row's tick
    // cell starts empty.
    m_marcadasAntes = marcadas();
    m_lista = m_store.abertas();
    QList<QStringList> linhas;
    for (const PreVendaListada &p : std::as_const(m_lista))
        linhas << QStringList{QString(), p.codigo, p.data.toString(QStringLiteral("dd/MM/yyyy")), p.cliente,
                              core::formataValor(p.valor, 2), p.vendedor};
    return linhas;
}

QString TfrmPre_Venda::chaveLinha(int linha) const
{
    // Empty for a row outside m_lista, such as -1 when nothing is selected.
    return linha >= 0 && linha < m_lista.size() ? m_lista.at(linha).codigo : QString();
}

void TfrmPre_Venda::depoisDePreencher()
{
    // The ticks survive a refresh for the pre-sales still listed.
    for (const QString &c : std::as_const(m_marcadasAntes))
        marca(c);
}

void TfrmPre_Venda::marca(const QString &codigo, bool marcada)
{
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (m_grid->item(r, ColunaCodigo)->text() == codigo)
            m_grid->item(r, ColunaMarca)->setText(marcada ? QStringLiteral("X") : QString());
    }
}

QStringList TfrmPre_Venda::marcadas() const
{
    QStringList codigos;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (!m_grid->item(r, ColunaMarca)->text().isEmpty())
            codigos << m_grid->item(r, ColunaCodigo)->text();
    }
    return codigos;
}

std::optional<PreVendaListada> TfrmPre_Venda::selecionada() const
{
    const int r = linhaSelecionada();
    // No selection, or an index past m_lista, gives nullopt.
    if (r < 0 || r >= m_lista.size())
        return std::nullopt;
    return m_lista.at(r);
}

void TfrmPre_Venda::Concluir()
{
    // An empty list does nothing, without the warning given when rows exist but none is selected.
    if (m_grid->rowCount() == 0)
        return;
    const std::optional<PreVendaListada> p = selecionada();
    if (!p) {
        aviso(QStringLiteral("Atenção"), QStringLiteral("Favor selecionar uma pré-venda!"));
        return;
    }
    // Right after a merge, perguntar is false and the confirmation is skipped.
    conclui(*p, !m_conciliacaoConcluida);
}

void TfrmPre_Venda::conclui(const PreVendaListada &p, bool perguntar)
{
    QList<ItemDocumento> itens;
    try {
        // Read again from the server; these are the items the claim compares against.
        itens = m_store.itens(p.codigo, p.data);
    } catch (const db::DatabaseError &e) {
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
        return;
    }
    // A pre-sale without items can only be cancelled; cancela keeps the supervisor step unless a
    // merge has just finished.
    if (itens.isEmpty()) {
        if (pergunta(QStringLiteral("Atenção!"),
                     QStringLiteral("Não itens lançados para esta pré-venda! Deseja fazer o cancelamento?"),
                     ui::MessageIcon::Warning))
            cancela(p, !m_conciliacaoConcluida);
        return;
    }
    if (recusaProdutosSemCadastro(itens, QStringLiteral("da pré-venda ") + p.codigo))
        return;
    // Confirmation comes before the claim, so declining leaves nothing written locally or on the
    // server.
    if (perguntar && !pergunta(QStringLiteral("Atenção"), QStringLiteral("Confirma a impressão do cupom desta pré-venda?"),
                               ui::MessageIcon::Question))
        return;
    int pendencia = 0;
    if (!reivindica(p, itens, &pendencia))
        return;
    // Stopped only once the claim has succeeded; after a failed claim the refresh keeps running.
    m_timer->stop();
    m_escolhida = PreVendaEscolhida{p, itens, pendencia};
    accept();
}

bool TfrmPre_Venda::reivindica(const PreVendaListada &p, const QList<ItemDocumento> &itens, int *pendencia)
{
    // The lambda re-reads the items after the claim so they can be compared with `itens`; every
    // lambda captures by reference and is valid only during this call.
    Conferencia conferencia{m_store.conexao(), m_caixa, itens, [&] { return m_store.itens(p.codigo, p.data); }, {}};
    return reivindicaDocumento(
        [&] {
            // The pending row goes to m_local before m_store.reivindica runs, and `pendencia`
            // receives its id.
            return reivindicaAnotando(m_local, novaPendencia(TipoPendencia::PreVenda, p.codigo),
                                      [&] { return m_store.reivindica(p.codigo, m_caixa); }, pendencia,
                                      &conferencia);
        },
        TextoTomada,
        [&] {
            // Builds the text for an altered pre-sale from conferencia.alteracao.
            return textoDocumentoAlterado(QStringLiteral("A pré-venda ") + p.codigo + QStringLiteral(" foi alterada"),
                                          conferencia.alteracao);
        });
}

void TfrmPre_Venda::Cancelar()
{
    if (m_grid->rowCount() == 0)
        return;
    const std::optional<PreVendaListada> p = selecionada();
    if (!p) {
        aviso(QStringLiteral("Atenção"), QStringLiteral("Favor selecionar uma pré-venda!"));
        return;
    }
    cancela(*p, !m_conciliacaoConcluida);
}

void TfrmPre_Venda::cancela(const PreVendaListada &p, bool perguntar)
{
    if (perguntar) {
        // Supervisor approval comes before the question; a refusal at either step leaves
        // everything untouched.
        const bool autorizou = m_ambiente.aprovacao().aprova(QStringLiteral("Cancelar Pré-venda"));
        if (!autorizou || !pergunta(QStringLiteral("Atenção"), QStringLiteral("Confirma o cancelamento desta pré-venda?"),
                                    ui::MessageIcon::Warning))
            return;
    }
    // From here on, every early exit restarts the timer.
    m_timer->stop();
    QList<ItemDocumento> itens;
    try {
        itens = m_store.itens(p.codigo, p.data);
    } catch (const db::DatabaseError &e) {
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
        m_timer->start();
        return;
    }
    int pendencia = 0;
    if (!reivindica(p, itens, &pendencia)) {
        m_timer->start();
        return;
    }
    // The sale that records the cancellation takes the items it can register.
    itens.removeIf([](const ItemDocumento &i) { return i.semCadastro; });
    try {
        if (cancelaNaVenda && !itens.isEmpty()) {
            cancelaNaVenda(PreVendaEscolhida{p, itens, pendencia});
        } else {
            m_store.cancela(p.codigo);
            // If the server cancellation throws, this line is not reached: the pending row stays
            // and the error is shown.
            PendenciaStore(m_local).remove(pendencia);
        }
    } catch (const db::DatabaseError &e) {
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
    }
    // The list is rebuilt whether the cancellation succeeded or failed.
    Atualiza();
}

void TfrmPre_Venda::Conciliar()
{
    m_timer->stop();
    m_conciliacaoConcluida = false;
    const QStringList codigos = marcadas();
    // A merge needs at least two ticked pre-sales; the zero or one tick is cleared and the refresh
    // resumes.
    if (codigos.size() < 2) {
        ui::dialogs().error(QStringLiteral("Erro"), QStringLiteral("Favor selecionar mais de uma pré-venda!"));
        for (const QString &c : codigos)
            marca(c, false);
        m_timer->start();
        return;
    }
    QString codigoNovo;
    try {
        // The QPointer becomes null if the dialog is destroyed during exec, so its result is read
        // only from a live dialog.
        QPointer<TfrmPrevenda_conciliar> dialogo = new TfrmPrevenda_conciliar(this, m_store, m_data);
        // Ticked pre-sales are added in list order, with their items read afresh; a failed read
        // jumps to the error message without showing the dialog.
        for (const PreVendaListada &p : std::as_const(m_lista)) {
            if (!codigos.contains(p.codigo))
                continue;
            dialogo->adicionaPreVenda(p, m_store.itens(p.codigo, p.data));
        }
        ui::dialogs().exec(*dialogo);
        if (dialogo && dialogo->concluida()) {
            m_conciliacaoConcluida = true;
            codigoNovo = dialogo->codigoConciliado();
        }
        delete dialogo;
    } catch (const db::DatabaseError &e) {
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
    }
    // Ticks are cleared whatever the outcome.
    for (const QString &c : codigos)
        marca(c, false);
    Atualiza();
    // The merged pre-sale is concluded at once only when the rebuilt list holds its code, and
    // conclui then asks nothing.
    if (m_conciliacaoConcluida && seleciona(codigoNovo)) {
        if (const auto p = selecionada())
            conclui(*p, false);
    }
    // Reset so that later Concluir and Cancelar calls ask again.
    m_conciliacaoConcluida = false;
}

} // namespace corvane::backoffice::documents
