/*
 * Lists the server's open tables, prints a table's check and hands a chosen table to the sale once
 * its items are claimed. le() reloads m_lista from MesaStore::abertas() and builds the grid rows
 * in the same order, and chaveLinha gives the key JanelaListaDocumentos uses for a row. Concluir
 * reads the table through leMesa, refuses taken or empty tables, asks, then claims through
 * reivindicaMesa inside reivindicaDocumento; only a successful claim stops the timer, fills
 * m_escolhida and accepts. Imprimir prints the check through RelatorioDocumento and records it
 * locally and on the table. Each handler bounds-checks the selected row, because indexes are only
 * valid against the list le() last built.
 */
#include "backoffice/documents/tfrmmesas.h"

#include "platform/core/log.h"
#include "backoffice/documents/impressaodocumentos.h"
#include "backoffice/documents/pendenciasservidor.h"
#include "core/money.h"
#include "platform/database/erro.h"
#include "platform/ui/dialogservice.h"

#include <QTableWidget>
#include <QTimer>

namespace corvane::backoffice::documents {

namespace {

// Shown when Concluir finds the table held by a till, and given to reivindicaDocumento as the
// refusal for a lost claim.
const QString TextoTomada = QStringLiteral("Esta mesa não está mais em aberto: outro caixa já levou os seus itens."
                                           "\r\nA lista foi atualizada.");

} // namespace

// Claims exactly the items read into m. The pending row of kind tipo carries the table number as
// text and the item codes. alteracao is copied out whatever the result.
Reivindicacao reivindicaMesa(MesaStore &store, QSqlDatabase local, MesaEscolhida &m, const QString &tipo, int caixa,
                             QString *alteracao)
{
    // The codes come from m.itens as read. If items 10 and 11 were read and item 12 was ordered
    // afterwards, only 10 and 11 are claimed and 12 stays on the table.
    QList<int> codigos;
    for (const ItemDocumento &i : std::as_const(m.itens))
        codigos << i.codigo;
    // The items taken are the ones read: one changed since (a quantity, a cancellation) is not
    // sold as it was. Items ordered after the reading are not taken and stay on the table.
    Conferencia conferencia{store.conexao(), caixa, m.itens,
                            [&] { return store.itensReivindicados(m.numero, codigos, caixa); }, {}};
    // The local database is passed first, so the pending row is written there before
    // store.reivindica runs on the server. Its id goes to m.pendencia.
    const Reivindicacao r =
        reivindicaAnotando(local, novaPendencia(tipo, QString::number(m.numero), QString(), codigos),
                           [&] { return store.reivindica(m.numero, codigos, caixa); }, &m.pendencia, &conferencia);
    *alteracao = conferencia.alteracao;
    return r;
}

// TipoPendencia::Comanda gives "A comanda " and any other kind gives "A mesa ". For example Mesa
// and 12 give "A mesa 12 foi alterada", and textoDocumentoAlterado then adds alteracao.
QString textoMesaAlterada(const QString &tipo, int numero, const QString &alteracao)
{
    return textoDocumentoAlterado((tipo == TipoPendencia::Comanda ? QStringLiteral("A comanda ") : QStringLiteral("A mesa "))
                                      + QString::number(numero) + QStringLiteral(" foi alterada"),
                                  alteracao);
}

std::optional<MesaEscolhida> leMesa(MesaStore &store, int numero)
{
    MesaEscolhida m;
    m.numero = numero;
    m.itens = store.itens(numero);
    // A head without items has nothing to sell.
    if (m.itens.isEmpty())
        return std::nullopt;
    // The head is read only after items were found, so an empty table costs one query.
    m.texto = textoConferenciaMesa(store.cabecalho(numero), numero);
    return m;
}

TfrmMesas::TfrmMesas(Ambiente &ambiente, QWidget *parent, QSqlDatabase servidor, QSqlDatabase local, QString porta)
    : JanelaListaDocumentos(parent, QStringLiteral("Mesas"), QStringLiteral("Mesas"),
                            {{QStringLiteral("Número"), Qt::AlignCenter},
                             {QStringLiteral("Data"), Qt::AlignCenter},
                             {QStringLiteral("Hora"), Qt::AlignCenter},
                             {QStringLiteral("Consumo"), Qt::AlignRight}},
                            {{QStringLiteral("F2 - Concluir")},
                             // "Cancelar" is there but not offered.
                             {QStringLiteral("F4 - Cancelar"), false},
                             {QStringLiteral("F5 - Imprimir")},
                             {QStringLiteral("F8 - Menu Fiscal")},
                             {QStringLiteral("Esc - Retornar")}},
                            5000, QStringLiteral("mesas")),
      m_ambiente(ambiente), m_store(std::move(servidor)), m_local(std::move(local)), m_porta(std::move(porta))
{
    setObjectName(QStringLiteral("frmMesas"));
    m_grid->setStyleSheet(QStringLiteral("QTableWidget { font-size: 14pt; }"));
    acao(Qt::Key_F2, [this] { Concluir(); });
    acao(Qt::Key_F5, [this] { Imprimir(); });
}

QList<QStringList> TfrmMesas::le()
{
    // m_lista is replaced on every refresh, and row r of the returned list describes m_lista[r].
    m_lista = m_store.abertas();
    QList<QStringList> linhas;
    for (const MesaListada &m : std::as_const(m_lista))
        linhas << QStringList{QString::number(m.numero), m.data.toString(QStringLiteral("dd/MM/yyyy")),
                              m.hora.toString(QStringLiteral("HH:mm:ss")), core::formataValor(m.consumo, 2)};
    return linhas;
}

QString TfrmMesas::chaveLinha(int linha) const
{
    // A row outside the list gives an empty key.
    return linha >= 0 && linha < m_lista.size() ? QString::number(m_lista.at(linha).numero) : QString();
}

void TfrmMesas::Concluir()
{
    // An empty grid does nothing silently. A filled grid with no valid selection gets a warning.
    if (m_grid->rowCount() == 0)
        return;
    const int r = linhaSelecionada();
    if (r < 0 || r >= m_lista.size()) {
        ui::dialogs().message({QStringLiteral("Atenção"), QStringLiteral("Favor selecionar uma mesa"),
                               ui::MessageIcon::Warning, ui::MessageButtons::Ok});
        return;
    }
    const int numero = m_lista.at(r).numero;
    std::optional<MesaEscolhida> mesa;
    bool emVenda = false;
    try {
        mesa = leMesa(m_store, numero);
        // emVenda is asked only when leMesa found no items. It tells a table another till now
        // holds apart from one that simply has nothing. Both reads share the try, so a database
        // error stops before any message.
        emVenda = !mesa && m_store.emVenda(numero);
    } catch (const db::DatabaseError &e) {
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
        return;
    }
    if (emVenda) {
        // Atualiza rebuilds the list so the taken table drops out.
        ui::dialogs().message({QStringLiteral("Atenção"), TextoTomada, ui::MessageIcon::Warning, ui::MessageButtons::Ok});
        Atualiza();
        return;
    }
    if (!mesa) {
        ui::dialogs().error(QStringLiteral("Atenção!"), QStringLiteral("Não tem itens lançados para esta Mesa!"));
        return;
    }
    // When recusaProdutosSemCadastro returns true, Concluir stops before the question.
    if (recusaProdutosSemCadastro(mesa->itens, QStringLiteral("da mesa ") + QString::number(numero)))
        return;
    if (!ui::dialogs().question(QStringLiteral("Atenção"), QStringLiteral("Confirma a impressão do cupom para esta mesa?")))
        return;
    const int caixa = m_ambiente.terminal().CodCaixa;
    QString alteracao;
    // The text lambda captures alteracao by reference, so it reads what reivindicaMesa wrote
    // during the claim. A false result leaves m_escolhida empty and the dialog open.
    if (!reivindicaDocumento(
            [&] { return reivindicaMesa(m_store, m_local, *mesa, TipoPendencia::Mesa, caixa, &alteracao); }, TextoTomada,
            [&] { return textoMesaAlterada(TipoPendencia::Mesa, numero, alteracao); }))
        return;
    // The timer is stopped before accept so no refresh rebuilds m_lista while the chosen table is
    // handed over.
    m_timer->stop();
    m_escolhida = mesa;
    accept();
}

void TfrmMesas::Imprimir()
{
    const int r = linhaSelecionada();
    if (r < 0 || r >= m_lista.size()) {
        ui::dialogs().message({QStringLiteral("Atenção"), QStringLiteral("Favor selecionar uma Mesa!"),
                               ui::MessageIcon::Warning, ui::MessageButtons::Ok});
        return;
    }
    // The row is copied before printing because the Atualiza calls below rebuild m_lista.
    const MesaListada mesa = m_lista.at(r);
    m_timer->stop();
    try {
        RelatorioDocumento relatorio(m_porta, m_local);
        if (!relatorio.abre(QStringLiteral("CONFERÊNCIA DE MESA"))) {
            Atualiza();
            return;
        }
        const LinhasConferencia linhas =
            linhasConferenciaMesa(mesa.numero, mesa.data, mesa.hora, m_store.itens(mesa.numero));
        // The && chain stops at the first failing line. Item lines report with ErroECF and the
        // rest with ErroRelatorio.
        bool ok = true;
        for (const QString &l : linhas.cabecalho)
            ok = ok && relatorio.linha(l, ErroRelatorio);
        for (const QString &l : linhas.itens)
            ok = ok && relatorio.linha(l, ErroECF);
        ok = ok && relatorio.linha(linhas.total, ErroRelatorio)
             && relatorio.linha(QStringLiteral("*******   AGUARDE A EMISSAO DO CUPOM ********"), ErroRelatorio)
             && relatorio.avanca(ErroRelatorio);
        // Only a fully printed check is registered as a managerial report and has its COO stored
        // on the table.
        if (ok) {
            registraRelatorioGerencial(m_ambiente, m_local, relatorio.coo, relatorio.gnf, relatorio.grg);
            // The check's number on the table: the coupon that will close it shows which check it follows.
            m_store.conferenciaImpressa(mesa.numero, relatorio.coo, QStringLiteral("-1"));
        }
    } catch (const db::DatabaseError &e) {
        // Database errors are logged and shown, and the list is then refreshed like every other
        // path after the print starts.
        corvane::LogSemFalha(QStringLiteral("Conferência de mesa: ") + e.message());
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
    }
    Atualiza();
}

} // namespace corvane::backoffice::documents
