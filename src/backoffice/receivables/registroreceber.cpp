/*
 * Plugs the receivables window into the sale screen's "Recebimento" command. Each run connects to
 * the shop's server database, asking the operator to retry after each failure. It then shows
 * Tfrmcontasreceber modally over that connection and the sale session's local database, and
 * disconnects afterwards. setConexaoReceber can replace both the connection step and the database
 * handed to the window; while replaced, the command never disconnects.
 */
#include "backoffice/receivables/registroreceber.h"

#include "platform/core/log.h"
#include "backoffice/receivables/tfrmcontasreceber.h"
#include "platform/database/erro.h"
#include "platform/ui/dialogservice.h"
#include "sale/core/sessaovenda.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/tfrmvenda.h"

#include <QPointer>

namespace corvane::backoffice::receivables {

namespace {

struct ConexaoReceber
{
    std::function<bool()> conecta;
    std::function<QSqlDatabase()> servidor;
};

ConexaoReceber &conexao()
{
    // One static pair is shared by every run of the command. Empty functions mean the program's
    // own server connection is used.
    static ConexaoReceber c;
    return c;
}

bool tentaConectar(ServidorLoja &servidor, QString *erro)
{
    if (!servidor.disponivel()) {
        *erro = QStringLiteral("Módulo de dados não criado.");
        return false;
    }
    // An open connection is reused, so a second run does not reconnect.
    if (servidor.conectado() && servidor.conexao().isOpen())
        return true;
    try {
        servidor.conecta();
        return true;
    } catch (const db::DatabaseError &e) {
        *erro = e.message();
        return false;
    }
}

void abreContasReceber(Ambiente &ambiente, sale::TfrmVenda &tela)
{
    const ConexaoReceber &c = conexao();
    if (!(c.conecta ? c.conecta() : ConectaBaseServidor(ambiente.servidor())))
        return;
    const QSqlDatabase servidor = c.servidor ? c.servidor() : ambiente.servidor().conexao();
    {
        // The QPointer becomes null if the window is destroyed while it is open, so the delete
        // after exec never runs on a freed window.
        QPointer<Tfrmcontasreceber> janela = new Tfrmcontasreceber(ambiente, &tela, servidor, tela.sessao().banco());
        ui::dialogs().exec(*janela);
        delete janela;
    }
    // Only the program's own connection is closed; a replaced one is left as its provider keeps
    // it.
    if (!c.conecta)
        ambiente.servidor().desconecta();
}

} // namespace

bool ConectaBaseServidor(ServidorLoja &servidor)
{
    // At most 20 tries. A "No" to the retry question stops at once, and after the twentieth
    // failure the answer is false even when the operator said yes.
    for (int tentativa = 0; tentativa < 20; ++tentativa) {
        QString erro;
        if (tentaConectar(servidor, &erro))
            return true;
        corvane::LogSemFalha(QStringLiteral("Servidor não conectado: ") + erro);
        if (!ui::dialogs().question(QStringLiteral("Erro"),
                                    QStringLiteral("Não foi possível se conectar ao servidor!\r"
                                                   "Deseja tentar outra vez?")))
            return false;
    }
    return false;
}

void setConexaoReceber(std::function<bool()> conecta, std::function<QSqlDatabase()> servidor)
{
    conexao() = {std::move(conecta), std::move(servidor)};
}

void registrarJanelasReceber(Ambiente &ambiente)
{
    // The command keeps a raw pointer, so `ambiente` must outlive the sale screen's command table.
    Ambiente *a = &ambiente;
    sale::janelasVenda().registraComando(sale::Comando::Recebimento,
                                         [a](sale::TfrmVenda &tela) { abreContasReceber(*a, tela); });
}

} // namespace corvane::backoffice::receivables
