/*
 * Lists the server's open service orders, refreshed by JanelaListaDocumentos, and lets the
 * operator conclude, cancel or print one. le() gives a DAV number to each order that has none and
 * registers new numbers in the local DavLocalStore. Concluir and cancela both claim the order
 * through reivindica, which checks the order's open situation and writes a pending row locally
 * before the server claim. After a claim, cancela either hands the order to the cancelaNaVenda
 * callback or cancels it on the server and removes the pending row. Imprimir prints a DAV on the
 * non-fiscal printer and records it locally and on the server. The refresh timer is stopped while
 * an order is being claimed or printed.
 */
#include "backoffice/documents/tfrmos.h"

#include "core/texto.h"
#include "platform/core/log.h"
#include "backoffice/documents/impressaodocumentos.h"
#include "backoffice/documents/pendenciasservidor.h"
#include "core/aprovacaosupervisor.h"
#include "core/money.h"
#include "platform/database/erro.h"
#include "platform/ui/dialogservice.h"

#include <QTableWidget>
#include <QTimer>

namespace corvane::backoffice::documents {

namespace {

void aviso(const QString &texto)
{
    ui::dialogs().message({QStringLiteral("Atenção"), texto, ui::MessageIcon::Warning, ui::MessageButtons::Ok});
}

// Returns true only when the answer is Yes, so closing the box counts as No.
bool pergunta(const QString &titulo, const QString &texto, ui::MessageIcon icone)
{
    return ui::dialogs().message({titulo, texto, icone, ui::MessageButtons::YesNo}) == ui::MessageAnswer::Yes;
}

const QString TextoTomada = QStringLiteral("Esta ordem de serviço não está mais em aberto: outro caixa já a levou, "
                                           "vendeu ou cancelou.\r\nA lista foi atualizada.");

} // namespace

// The services become a single line ahead of the products when linhaServicos yields one for their
// sum. If it yields none and there are no products, the list is empty. Concluir, cancela and the
// claim's Conferencia reread all use this, so the items they compare have the same shape.
QList<ItemDocumento> itensOrdemServico(OrdemServicoStore &store, const QString &codigo)
{
    QList<ItemDocumento> itens;
    if (const std::optional<ItemDocumento> servicos = linhaServicos(store.somaServicos(codigo)))
        itens << *servicos;
    itens << store.produtos(codigo);
    return itens;
}

// Unlike the tables window, F4 is enabled here and bound to Cancelar. The list refreshes every
// 5000 ms.
TfrmOS::TfrmOS(Ambiente &ambiente, QWidget *parent, QSqlDatabase servidor, QSqlDatabase local, QString serieCaixa,
               QDate dataMovimento, QString porta)
    : JanelaListaDocumentos(parent, QStringLiteral("Ordens de Serviço"), QStringLiteral("Ordens de Serviço"),
                            {{QStringLiteral("Número"), Qt::AlignCenter},
                             {QStringLiteral("DAV"), Qt::AlignCenter},
                             {QStringLiteral("Data"), Qt::AlignCenter},
                             {QStringLiteral("Cliente"), Qt::AlignLeft, true},
                             {QStringLiteral("Valor"), Qt::AlignRight},
                             {QStringLiteral("Atendente"), Qt::AlignLeft}},
                            {{QStringLiteral("F2 - Concluir")},
                             {QStringLiteral("F4 - Cancelar")},
                             {QStringLiteral("F5 - Imprimir")},
                             {QStringLiteral("F8 - Menu Fiscal")},
                             {QStringLiteral("Esc - Retornar")}},
                            5000, QStringLiteral("ordens de serviço")),
      m_ambiente(ambiente), m_store(std::move(servidor)), m_local(local), m_banco(local), m_serie(std::move(serieCaixa)),
      m_data(dataMovimento), m_porta(std::move(porta))
{
    setObjectName(QStringLiteral("frmOS"));
    acao(Qt::Key_F2, [this] { Concluir(); });
    acao(Qt::Key_F4, [this] { Cancelar(); });
    acao(Qt::Key_F5, [this] { Imprimir(); });
}

QList<QStringList> TfrmOS::le()
{
    // Orders already carrying a DAV are skipped. m_lista is assigned after the loop, so the
    // numbers just created appear in the grid.
    QList<OrdemServicoListada> lista = m_store.abertas();
    for (OrdemServicoListada &os : lista) {
        if (!os.dav.isEmpty())
            continue;
        bool novo = false;
        os.dav = m_store.numeraDav(os.codigo, &novo);
        // Only a DAV created by this call is registered locally, with series, movement date, kind
        // "OS" and total.
        if (novo)
            m_local.registra(os.dav, m_serie, m_data, QStringLiteral("OS"), os.total);
    }
    m_lista = lista;
    QList<QStringList> linhas;
    for (const OrdemServicoListada &os : std::as_const(m_lista))
        linhas << QStringList{os.codigo, os.dav, os.data.toString(QStringLiteral("dd/MM/yyyy")), os.cliente,
                              core::formataValor(os.total, 2), os.atendente};
    return linhas;
}

QString TfrmOS::chaveLinha(int linha) const
{
    // The key is the order code, or empty outside the list.
    return linha >= 0 && linha < m_lista.size() ? m_lista.at(linha).codigo : QString();
}

std::optional<OrdemServicoListada> TfrmOS::selecionada() const
{
    // Gives nothing when no row is selected or the index is past m_lista.
    const int r = linhaSelecionada();
    if (r < 0 || r >= m_lista.size())
        return std::nullopt;
    return m_lista.at(r);
}

void TfrmOS::Concluir()
{
    // An empty grid does nothing silently.
    if (m_grid->rowCount() == 0)
        return;
    const std::optional<OrdemServicoListada> os = selecionada();
    if (!os) {
        aviso(QStringLiteral("Favor selecionar uma ordem de serviço!"));
        return;
    }
    // An order whose DAV is still empty is refused.
    if (os->dav.isEmpty()) {
        aviso(QStringLiteral("O DAV desta OS não foi impresso!"));
        return;
    }
    QList<ItemDocumento> itens;
    try {
        itens = itensOrdemServico(m_store, os->codigo);
    } catch (const db::DatabaseError &e) {
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
        return;
    }
    // Services that sum to nothing and no products: nothing could be sold.
    if (itens.isEmpty()) {
        // Cancelling goes through cancela, which still asks for supervisor approval and its own
        // confirmation.
        if (pergunta(QStringLiteral("Atenção!"),
                     QStringLiteral("Não itens ou serviços lançados para esta O.S.! Deseja fazer o cancelamento?"),
                     ui::MessageIcon::Warning))
            cancela(*os);
        return;
    }
    if (recusaProdutosSemCadastro(itens, QStringLiteral("da ordem de serviço ") + os->codigo))
        return;
    if (!pergunta(QStringLiteral("Atenção"), QStringLiteral("Confirma a impressão do cupom para esta O.s.?"),
                  ui::MessageIcon::Question))
        return;
    // situacao is filled by reivindica from the server and goes to the sale with the order.
    QString situacao;
    int pendencia = 0;
    if (!reivindica(*os, itens, &situacao, &pendencia))
        return;
    // The timer is stopped only after the claim succeeds.
    m_timer->stop();
    m_escolhida = OrdemServicoEscolhida{*os, situacao, itens, pendencia};
    accept();
}

bool TfrmOS::reivindica(const OrdemServicoListada &os, const QList<ItemDocumento> &itens, QString *situacao,
                        int *pendencia)
{
    // The situation is read first. An empty one counts as Tomada without any pending row being
    // written. Otherwise the pending row stores the code and situation, and the server claim uses
    // that same situation.
    const int caixa = m_ambiente.terminal().CodCaixa;
    // The Conferencia reader rebuilds the items with itensOrdemServico, so a change since they
    // were read fills conferencia.alteracao.
    Conferencia conferencia{m_store.conexao(), caixa, itens, [&] { return itensOrdemServico(m_store, os.codigo); }, {}};
    return reivindicaDocumento(
        [&] {
            *situacao = m_store.situacaoAberta(os.codigo);
            if (situacao->isEmpty())
                return Reivindicacao::Tomada;
            return reivindicaAnotando(m_banco, novaPendencia(TipoPendencia::OrdemServico, os.codigo, *situacao),
                                      [&] { return m_store.reivindica(os.codigo, *situacao, caixa); }, pendencia,
                                      &conferencia);
        },
        TextoTomada,
        [&] {
            return textoDocumentoAlterado(QStringLiteral("A ordem de serviço ") + os.codigo + QStringLiteral(" foi alterada"),
                                          conferencia.alteracao);
        });
}

void TfrmOS::Cancelar()
{
    const std::optional<OrdemServicoListada> os = selecionada();
    if (!os) {
        aviso(QStringLiteral("Favor selecionar uma o.s.!"));
        return;
    }
    cancela(*os);
}

void TfrmOS::cancela(const OrdemServicoListada &os)
{
    // Supervisor approval comes first. A refusal returns before the question and before the timer
    // is touched.
    if (!m_ambiente.aprovacao().aprova(QStringLiteral("Cancelar O.S.")))
        return;
    if (!pergunta(QStringLiteral("Atenção"), QStringLiteral("Confirma o cancelamento desta o.s.?"),
                  ui::MessageIcon::Warning))
        return;
    // The timer stays stopped through the claim and is started again on each early failure below.
    m_timer->stop();
    QList<ItemDocumento> itens;
    try {
        itens = itensOrdemServico(m_store, os.codigo);
    } catch (const db::DatabaseError &e) {
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
        m_timer->start();
        return;
    }
    QString situacao;
    int pendencia = 0;
    if (!reivindica(os, itens, &situacao, &pendencia)) {
        m_timer->start();
        return;
    }
    // The sale that records the cancellation takes the items it can register.
    itens.removeIf([](const ItemDocumento &i) { return i.semCadastro; });
    try {
        // With a callback and items left, the sale records the cancellation and takes the pending
        // row with it. Otherwise the server order is cancelled here and the pending row removed.
        // For example, an order whose every item lacks a register ends with an empty list and is
        // cancelled directly.
        if (cancelaNaVenda && !itens.isEmpty()) {
            cancelaNaVenda(OrdemServicoEscolhida{os, situacao, itens, pendencia});
        } else {
            m_store.cancela(os.codigo);
            PendenciaStore(m_banco).remove(pendencia);
        }
    } catch (const db::DatabaseError &e) {
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
    }
    Atualiza();
}

void TfrmOS::Imprimir()
{
    const std::optional<OrdemServicoListada> selecao = selecionada();
    if (!selecao) {
        aviso(QStringLiteral("Favor selecionar uma O.S.!"));
        return;
    }
    // An empty printer port refuses before the timer stops.
    if (m_porta.isEmpty()) {
        ui::dialogs().error(QStringLiteral("Erro"),
                            QStringLiteral("Este caixa não tem impressora não fiscal configurada para imprimir o DAV!"));
        return;
    }
    m_timer->stop();
    try {
        // The order is reread from the server. Nothing back means it is no longer open, and the
        // list is refreshed.
        const std::optional<OrdemServicoListada> os = m_store.aberta(selecao->codigo);
        if (!os) {
            aviso(TextoTomada);
            Atualiza();
            return;
        }
        // A DAV printed before is never printed again under its number.
        const QString dav = os->davImpresso || os->dav.isEmpty() ? m_store.novoDav() : os->dav;
        // davsAnteriores gives the line listing earlier DAVs for the printout and what davImpresso
        // must keep.
        const DavsAnteriores anteriores = davsAnteriores(*os);
        const QStringList linhas =
            linhasDavOS(*os, dav, anteriores.linha, m_store.servicos(os->codigo), m_store.produtos(os->codigo));
        RelatorioDocumento relatorio(m_porta, m_banco);
        // Any of opening, printing the block or advancing failing stops here, and the chain
        // short-circuits. Nothing is registered or stored.
        if (!relatorio.abre(QStringLiteral("DOCUMENTO AUXILIAR DE VENDA - ORDEM DE SERVIÇO"))
            || !relatorio.bloco(linhas, ErroRelatorio) || !relatorio.avanca(ErroECF)) {
            Atualiza();
            return;
        }
        registraRelatorioGerencial(m_ambiente, m_banco, relatorio.coo, relatorio.gnf, relatorio.grg);
        ui::dialogs().message({QStringLiteral("Informação"), QStringLiteral("Número do DAV: ") + dav,
                               ui::MessageIcon::Information, ui::MessageButtons::Ok});
        // The key joins three core::StrZero fields: the series at width 20, "01" at width 3 and
        // the COO at width 12.
        const QString chave =
            core::StrZero(m_serie, 20) + core::StrZero(QStringLiteral("01"), 3) + core::StrZero(relatorio.coo, 12);
        // The total comes from the selected listing row, not from the reread order.
        m_local.impresso(dav, relatorio.coo, chave, m_serie, m_data, QStringLiteral("OS"), selecao->total);
        // The server learns the DAV was printed only after the local record is written.
        m_store.davImpresso(os->codigo, dav, anteriores.guardados);
    } catch (const db::DatabaseError &e) {
        corvane::LogSemFalha(QStringLiteral("DAV-OS: ") + e.message());
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
    } catch (const std::exception &e) {
        // Any other standard exception during printing is shown with its what() text, and the list
        // is refreshed as well.
        ui::dialogs().error(QStringLiteral("Erro"), QString::fromUtf8(e.what()));
    }
    Atualiza();
}

} // namespace corvane::backoffice::documents
