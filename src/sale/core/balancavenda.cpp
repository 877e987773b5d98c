/*
 * Installs the scale the sale reads and adapts it to the sale's interface. instalaBalanca replaces
 * the program's scale in ServicosVenda with a serial or simulated BalancaVenda that keeps its
 * model, speed and port. BalancaSerialVenda forwards to devices::BalancaSerial and mirrors the
 * driver's active state into m_config. BalancaSimulada replays readings it was given.
 * BalancaLePeso turns one reading and its code into the weight and status for the screen.
 */
#include "sale/core/balancavenda.h"

#include "platform/core/log.h"
#include "sale/ambientevenda.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"

#include <memory>

namespace corvane::sale {

namespace {

// The driver's refusals go to the log; a log that cannot be written does not stop the sale.
void registraFalha(const QString &texto)
{
    corvane::LogSemFalha(QStringLiteral("Balança: ") + texto);
}

} // namespace

BalancaVenda *instalaBalanca(ServicosVenda &servicos)
{
    devices::Balanca *atual = servicos.balanca();
    if (!atual)
        return nullptr;
    // A scale already installed is answered as it is, so repeated calls do not rebuild it.
    if (auto *b = dynamic_cast<BalancaVenda *>(atual))
        return b;
    const devices::ConfiguracaoBalanca config = atual->configuracao();
    // Without a model the existing scale is left in place and nullptr is answered.
    if (!config.Modelo.has_value())
        return nullptr;
    const IniFile cfg(programPath(QStringLiteral("CFG/cfg.ini")));
    // Any value other than "1", including an absent key, selects the serial scale.
    if (cfg.readString(QStringLiteral("Balanca"), QStringLiteral("Simulada")).trimmed() != QLatin1String("1")) {
        auto serial = std::make_unique<BalancaSerialVenda>();
        serial->setModelo(*config.Modelo);
        if (config.Velocidade)
            serial->setVelocidade(*config.Velocidade);
        serial->setPorta(config.Porta);
        BalancaVenda *resultado = serial.get();
        // ServicosVenda takes ownership; the returned pointer stays valid only while it holds this
        // scale.
        servicos.setBalanca(std::move(serial));
        return resultado;
    }
    bool ok = false;
    // A decimal comma is accepted: "1,250" reads as 1.25.
    double peso = cfg.readString(QStringLiteral("Balanca"), QStringLiteral("PesoSimulado"))
                      .trimmed()
                      .replace(QLatin1Char(','), QLatin1Char('.'))
                      .toDouble(&ok);
    // An absent or unreadable value falls back to 0.5 kg.
    if (!ok)
        peso = 0.5;
    auto simulada = std::make_unique<BalancaSimulada>();
    simulada->setModelo(*config.Modelo);
    if (config.Velocidade)
        simulada->setVelocidade(*config.Velocidade);
    simulada->setPorta(config.Porta);
    // A single reading, with code 0 when the weight is positive and -1 otherwise, so
    // PesoSimulado=0 shows "Peso Instavel!".
    simulada->setLeituras({{peso, peso > 0 ? 0 : -1}});
    BalancaSimulada *resultado = simulada.get();
    servicos.setBalanca(std::move(simulada));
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
    // With no readings every read answers weight 0 and code 0.
    if (m_leituras.isEmpty()) {
        m_ultima = 0;
        return 0;
    }
    // The index is clamped to the last entry and m_proxima stops at the size, so with two readings
    // the third and later calls repeat the second.
    const Leitura l = m_leituras.at(qMin(m_proxima, int(m_leituras.size()) - 1));
    if (m_proxima < m_leituras.size())
        ++m_proxima;
    // A positive weight clears the code.
    m_ultima = l.peso > 0 ? 0 : l.codigo;
    return l.peso;
}

bool BalancaSerialVenda::Ativar()
{
    // A refusal is logged with the driver's own text.
    m_config.Ativa = m_driver.Ativar();
    if (!m_config.Ativa)
        registraFalha(m_driver.erro());
    return m_config.Ativa;
}

double BalancaSerialVenda::LePeso(int timeoutMs)
{
    const double peso = m_driver.LePeso(timeoutMs);
    // The active flag is refreshed after each read because the read itself can change the driver's
    // state.
    m_config.Ativa = m_driver.ativa();
    return peso;
}

QString BalancaSerialVenda::textoFalha() const
{
    // Codes other than these three answer an empty text, so BalancaLePeso keeps the status it had.
    switch (m_driver.UltimaLeitura()) {
    case devices::leitura_balanca::SemResposta:
        return QStringLiteral("Balança não respondeu!");
    case devices::leitura_balanca::Invalida:
        return QStringLiteral("Leitura inválida da balança!");
    case devices::leitura_balanca::Indisponivel:
        return m_driver.erro();
    default:
        return {};
    }
}

void BalancaSerialVenda::Desativar()
{
    m_driver.Desativar();
    m_config.Ativa = false;
}

void BalancaSerialVenda::setModelo(int modelo)
{
    m_config.Modelo = modelo;
    // The model is stored in m_config even when the driver refuses it.
    if (!m_driver.setModelo(modelo))
        registraFalha(m_driver.erro());
}

void BalancaSerialVenda::setVelocidade(int velocidade)
{
    m_config.Velocidade = velocidade;
    m_driver.setVelocidade(velocidade);
}

void BalancaSerialVenda::setPorta(const QString &porta)
{
    m_config.Porta = porta;
    m_driver.setPorta(porta);
}

void BalancaLePeso(double peso, int ultimaLeitura, double &PesoBalanca, QString &StatusBalanca,
                   const QString &falha)
{
    if (peso > 0) {
        StatusBalanca = QStringLiteral("Peso Estável");
        PesoBalanca = peso;
        return;
    }
    // The code is consulted only when the weight is not positive.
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
        // An empty failure text leaves StatusBalanca as it was.
        if (!falha.isEmpty())
            StatusBalanca = falha;
        break;
    }
    // Every path without a positive weight ends with weight 0.
    PesoBalanca = 0;
}

} // namespace corvane::sale
