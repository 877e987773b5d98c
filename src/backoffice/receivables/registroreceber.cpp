#include "backoffice/receivables/registroreceber.h"

#include "app/globais.h"
#include "platform/core/log.h"
#include "app/tfrmmodulo.h"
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
    static ConexaoReceber c;
    return c;
}

bool tentaConectar(QString *erro)
{
    app::Tfrmmodulo *m = app::frmmodulo;
    if (!m) {
        *erro = QStringLiteral("Módulo de dados não criado.");
        return false;
    }
    if (app::globais().ServidorConectado && m->Conexao_Servidor().isOpen())
        return true;
    try {
        m->ConectaBaseServidor();
        return true;
    } catch (const db::DatabaseError &e) {
        *erro = e.message();
        return false;
    }
}

void abreContasReceber(sale::TfrmVenda &tela)
{
    const ConexaoReceber &c = conexao();
    if (!(c.conecta ? c.conecta() : ConectaBaseServidor()))
        return;
    const QSqlDatabase servidor =
        c.servidor ? c.servidor() : (app::frmmodulo ? app::frmmodulo->Conexao_Servidor() : QSqlDatabase());
    {
        QPointer<Tfrmcontasreceber> janela = new Tfrmcontasreceber(&tela, servidor, tela.sessao().banco());
        ui::dialogs().exec(*janela);
        delete janela;
    }
    if (!c.conecta && app::frmmodulo)
        app::frmmodulo->DesconectaBaseServidor();
}

} // namespace

bool ConectaBaseServidor()
{
    for (int tentativa = 0; tentativa < 20; ++tentativa) {
        QString erro;
        if (tentaConectar(&erro))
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

void registrarJanelasReceber()
{
    sale::janelasVenda().registraComando(sale::Comando::Recebimento,
                                         [](sale::TfrmVenda &tela) { abreContasReceber(tela); });
}

} // namespace corvane::backoffice::receivables
