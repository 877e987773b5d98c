// The checks behind the sale screen's supervisor password panel.
#include "sale/core/sessaovenda.h"

#include "platform/ui/erros.h"
#include "platform/core/log.h"

namespace corvane::sale {

bool SessaoVenda::SenhaSupervisorLiberou(const QString &senha)
{
    try {
        return m_ambiente.gerenteLiberou(senha, QStringLiteral("4"));
    } catch (const db::DatabaseError &e) {
        // The panel runs inside the event loop: a failed check is a refusal, never a crash.
        corvane::LogSemFalha(QStringLiteral("Senha de supervisor não verificada: ") + QString::fromStdString(e.what()));
        return false;
    }
}

void SessaoVenda::SupervisorNaoAutorizou()
{
    Imprime_display(QStringLiteral("NÃO AUTORIZADO!"), CorMensagem::Vermelho);
    espera(1500);
    Imprime_display_anterior();
}

} // namespace corvane::sale
