/*
 * Connects to the shop server with retries the operator controls, refuses a document entry while a
 * sale is open, and registers a document's items in a newly opened sale. conectaServidor loops on
 * the connection until it is up, the attempts run out or the operator declines. importaItens opens
 * the sale under an input lock, asks the `vendaAberta` callback once, then copies each item into
 * the session's ItemAtual and registers it. On any failure the session's import values are cleared
 * and the partial coupon cancelled. `devolve` runs only when no open coupon still holds the
 * document.
 */
#include "backoffice/documents/importacaovenda.h"

#include "platform/core/log.h"
#include "platform/database/erro.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/inputlock.h"
#include "sale/core/sessaovenda.h"
#include "sale/ui/fechamentovenda.h"
#include "sale/ui/tfrmvenda.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace corvane::backoffice::documents {

namespace {

// Bounds the attempts, so an operator who keeps answering Yes still stops after 20 failures.
constexpr int MaximoTentativasConexao = 20;

} // namespace

QSqlDatabase conectaServidor(ServidorLoja &servidor, PerguntaConexao pergunta)
{
    // An unavailable server answers an invalid connection at once, with no attempt and no
    // question.
    if (!servidor.disponivel())
        return {};
    // A connection already up skips the loop entirely, and the loop ends as soon as connecting
    // succeeds.
    for (int tentativa = 0; !servidor.conectado() && tentativa < MaximoTentativasConexao; ++tentativa) {
        try {
            servidor.conecta();
        } catch (const db::DatabaseError &e) {
            corvane::LogSemFalha(QStringLiteral("Conexão com o servidor: ") + e.message());
            const QString texto = pergunta == PerguntaConexao::ComMensagem
                                      ? QStringLiteral("Erro na conexão com o banco de dados do servidor!\r\nMensagem: ")
                                            + e.message() + QStringLiteral("\r\nDeseja tentar outra vez?")
                                      : QStringLiteral("Não foi possível se conectar ao servidor!\r\nDeseja tentar outra vez?");
            // Any answer other than Yes ends the retries; the check below then turns that into an
            // invalid connection.
            if (ui::dialogs().message({QStringLiteral("Erro"), texto, ui::MessageIcon::Error, ui::MessageButtons::YesNo})
                != ui::MessageAnswer::Yes)
                break;
        }
    }
    // Covers both ends of a failed loop: the operator declined, or all 20 attempts failed.
    if (!servidor.conectado())
        return {};
    return servidor.conexao();
}

bool recusaVendaAberta(sale::TfrmVenda &tela)
{
    sale::SessaoVenda &s = tela.sessao();
    // With no open sale the entry may go on, and nothing is shown.
    if (!s.EstadoCupom.aberto)
        return false;
    s.Imprime_display(QStringLiteral("Venda Aberta!"), sale::CorMensagem::Vermelho);
    // The timer's context is the screen and the guarded pointer is checked as well, so the restore
    // 1500 ms later touches only a screen that still exists.
    QPointer<sale::TfrmVenda> t(&tela);
    QTimer::singleShot(1500, &tela, [t] {
        if (t)
            t->Imprime_display_anterior();
    });
    return true;
}

bool importaItens(sale::TfrmVenda &tela, const QList<ItemDocumento> &itens, const QString &inicio,
                  const std::function<void()> &devolve, const std::function<void(int)> &aposItem,
                  const std::function<bool()> &vendaAberta)
{
    sale::SessaoVenda &s = tela.sessao();
    s.Imprime_display(inicio, sale::CorMensagem::Branco);
    bool aberta = false;
    {
        // Input stays locked while the sale opens and is released however the opening ends.
        struct Trava
        {
            Trava() { ui::BlockInput(true); }
            ~Trava() { ui::BlockInput(false); }
        } trava;
        // Abre_Venda runs inside the lock's scope, so the destructor releases input whether it
        // returns true, returns false or throws.
        aberta = s.Abre_Venda();
    }
    if (!aberta) {
        // The import values are cleared before `devolve`, so the session keeps nothing of a
        // document that goes back.
        s.LimpaDocumentoImportado();
        if (devolve)
            devolve();
        s.Imprime_display(QStringLiteral("ERRO AO ABRIR O CUPOM!"), sale::CorMensagem::Vermelho);
        return false;
    }
    // Runs once, before any item is on the coupon; an empty callback skips the check.
    if (vendaAberta && !vendaAberta()) {
        // Nothing of the document is on the coupon yet: it goes as an ordinary open coupon and the
        // document goes back, never sold on a coupon its note does not name.
        const QString cupom = s.NumeroCupom;
        s.LimpaDocumentoImportado();
        if (!sale::cancelaCupomAbertoSemAutorizacao(tela))
            corvane::LogSemFalha(QStringLiteral("Documento do servidor: cupom %1, sem nenhum item do documento, "
                                                "não cancelado.")
                                     .arg(cupom));
        // Here `devolve` runs even when the cancel failed, because no item of the document was
        // registered on that coupon.
        if (devolve)
            devolve();
        ui::dialogs().error(QStringLiteral("Erro"),
                            QStringLiteral("Não foi possível anotar neste caixa o cupom %1 do documento.\r\n"
                                           "Nenhum item foi registrado e o documento continua em aberto no servidor.")
                                .arg(cupom));
        return false;
    }
    // Counts from 1 with the first document item on a freshly opened coupon; this is the number
    // given to Cancela_Item and to `aposItem`.
    int numero = 0;
    for (const ItemDocumento &i : itens) {
        ++numero;
        // A fresh item per pass, so nothing from the previous item carries over; `cancelado` is
        // applied after registration, and the other document-only fields stay out of the sale
        // item.
        sale::TItemAtual a;
        a.produto = i.produto;
        a.unidade = i.unidade;
        a.cst = i.cst;
        a.aliquota = i.aliquota;
        a.codproduto = i.codproduto;
        a.codbarra = i.codbarra;
        a.qtde = i.qtde;
        a.unitario = i.unitario;
        a.total = i.total;
        a.desconto = i.desconto;
        a.acrescimo = i.acrescimo;
        s.ItemAtual = a;
        bool ok = s.Registra_Item();
        // A table's cancelled item is shown on the coupon as sold and cancelled.
        if (ok && i.cancelado)
            ok = s.Cancela_Item(QString::number(numero));
        if (!ok) {
            corvane::LogSemFalha(QStringLiteral("Documento do servidor: item %1 (%2) recusado; cupom cancelado.")
                                 .arg(numero)
                                 .arg(i.codproduto));
            // Nothing of the document may stay: the coupon goes as an ordinary open coupon, and
            // the document goes back to the server only once that coupon is cancelled. A coupon
            // still open keeps it with this till (its row names the coupon), so nobody sells
            // part of it twice; it is given back when that coupon is cancelled.
            const QString cupom = s.NumeroCupom;
            s.LimpaDocumentoImportado();
            // A failed cancel returns before `devolve`: the still-open coupon keeps the document
            // with this till.
            if (!sale::cancelaCupomAbertoSemAutorizacao(tela)) {
                corvane::LogSemFalha(QStringLiteral("Documento do servidor: cupom %1 não cancelado; documento mantido.")
                                     .arg(cupom));
                ui::dialogs().error(QStringLiteral("Erro"),
                                    QStringLiteral("O item %1 (%2) do documento foi recusado.\r\n"
                                                   "O cupom %3 NÃO foi cancelado: continua aberto com os itens já "
                                                   "registrados. Cancele-o antes de continuar.\r\n"
                                                   "O documento fica reservado a este caixa até o cupom ser cancelado.")
                                        .arg(numero)
                                        .arg(i.produto, cupom));
                return false;
            }
            // Runs only after the coupon was cancelled, so the document returns to the server with
            // no part of it sold.
            if (devolve)
                devolve();
            ui::dialogs().error(QStringLiteral("Erro"),
                                QStringLiteral("O item %1 (%2) do documento foi recusado.\r\n"
                                               "O cupom foi cancelado e o documento continua em aberto no servidor.")
                                    .arg(numero)
                                    .arg(i.produto));
            return false;
        }
        if (aposItem)
            aposItem(numero);
        // Lets repaints and other pending events run between items, while keyboard and mouse
        // events stay out of this loop.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

} // namespace corvane::backoffice::documents
