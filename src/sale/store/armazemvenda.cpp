#include "sale/store/armazemvenda.h"

#include "platform/database/parametros.h"
#include "sale/store/promocaostore.h"

#include <QVariant>

namespace corvane::sale {

QList<Promocao> ArmazemVenda::promocoesAtivas(const QDateTime &momento) const
{
    return sale::promocoesAtivas(m_db, momento);
}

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
