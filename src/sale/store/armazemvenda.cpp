/*
 * Reads the COLUNA_CONSULTA_PRODUTOS parameter as an integer from the local database; any failure
 * answers 0 instead of propagating.
 */
#include "sale/store/armazemvenda.h"

#include "platform/database/parametros.h"

#include <QVariant>

namespace corvane::sale {

int ArmazemVenda::colunaConsultaProdutos(QString *aviso) const
{
    try {
        QVariant valor;
        db::LerParametro(m_db, QStringLiteral("COLUNA_CONSULTA_PRODUTOS"), QStringLiteral("I"), 0, valor);
        return valor.toInt();
    } catch (const db::ParametroIlegivel &e) {
        if (aviso)
            *aviso = e.mensagem();
        return 0;
    } catch (...) {
        return 0;
    }
}

} // namespace corvane::sale
