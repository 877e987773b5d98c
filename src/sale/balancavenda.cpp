#include "sale/balancavenda.h"

namespace corvane::sale {

bool BalancaSimulada::Ativar()
{
    m_config.Ativa = true;
    return true;
}

double BalancaSimulada::LePeso(int timeoutMs)
{
    Q_UNUSED(timeoutMs)
    ++m_feitas;
    if (m_leituras.isEmpty()) {
        m_ultima = 0;
        return 0;
    }
    const Leitura l = m_leituras.at(qMin(m_proxima, int(m_leituras.size()) - 1));
    if (m_proxima < m_leituras.size())
        ++m_proxima;
    m_ultima = l.peso > 0 ? 0 : l.codigo;
    return l.peso;
}

void BalancaLePeso(double peso, int ultimaLeitura, double &PesoBalanca, QString &StatusBalanca)
{
    if (peso > 0) {
        StatusBalanca = QStringLiteral("Peso Estável");
        PesoBalanca = peso;
        return;
    }
    switch (ultimaLeitura) {
    case -10:
        StatusBalanca = QStringLiteral("Sobrepeso!");
        break;
    case -2:
        StatusBalanca = QStringLiteral("Peso Negativo!");
        break;
    case -1:
        StatusBalanca = QStringLiteral("Peso Instavel!");
        break;
    case 0:
        StatusBalanca = QStringLiteral("Coloque o produto sobre a Balança!");
        break;
    default:
        break;
    }
    PesoBalanca = 0;
}

} // namespace corvane::sale
