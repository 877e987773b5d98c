/*
 * instalaBalancaSimulada replaces the data module's scale with a BalancaSimulada set to the
 * configured model, speed and port, fed one reading taken from cfg.ini. LePeso replays that list
 * of readings and records each call's status code, and BalancaLePeso turns a weight and such a
 * code into the weight and status text the sale shows.
 */
#include "sale/balancavenda.h"

#include "app/tfrmmodulo.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"

#include <memory>

namespace corvane::sale {

BalancaVenda *instalaBalancaSimulada()
{
    app::Tfrmmodulo *modulo = app::frmmodulo;
    if (!modulo)
        return nullptr;
    // A scale already of this kind is returned as it is, so repeated calls install only once.
    if (auto *b = dynamic_cast<BalancaVenda *>(&modulo->balanca()))
        return b;
    const app::ConfiguracaoBalanca config = modulo->configuracaoBalanca();
    if (!config.Modelo.has_value())
        return nullptr;
    const IniFile cfg(programPath(QStringLiteral("CFG/cfg.ini")));
    bool ok = false;
    // A decimal comma is accepted: "1,25" gives 1.25; a missing or unreadable value gives 0.5.
    double peso = cfg.readString(QStringLiteral("Balanca"), QStringLiteral("PesoSimulado"))
                      .trimmed()
                      .replace(QLatin1Char(','), QLatin1Char('.'))
                      .toDouble(&ok);
    if (!ok)
        peso = 0.5;
    auto simulada = std::make_unique<BalancaSimulada>();
    simulada->setModelo(*config.Modelo);
    if (config.Velocidade)
        simulada->setVelocidade(*config.Velocidade);
    simulada->setPorta(config.Porta);
    // One reading: a positive weight with code 0, otherwise code -1.
    simulada->setLeituras({{peso, peso > 0 ? 0 : -1}});
    BalancaSimulada *resultado = simulada.get();
    // The module takes ownership; the pointer taken before the move is what the caller gets.
    modulo->setBalanca(std::move(simulada));
    return resultado;
}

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
    // Past the end the last reading repeats: readings {a, b} give a, b, b, b...
    const Leitura l = m_leituras.at(qMin(m_proxima, int(m_leituras.size()) - 1));
    if (m_proxima < m_leituras.size())
        ++m_proxima;
    // A positive weight clears the code whatever the reading held.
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
    // Other codes leave StatusBalanca unchanged; the weight is zeroed for every non-positive
    // weight.
    default:
        break;
    }
    PesoBalanca = 0;
}

} // namespace corvane::sale
