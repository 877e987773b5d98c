// The scale as the data module configures it at start-up. The serial driver that reads the
// weights implements this interface; until one is installed the settings are only kept.
#pragma once

#include <QString>

#include <optional>

namespace corvane::devices {

struct ConfiguracaoBalanca
{
    QString ModeloProjeto = QStringLiteral("Filizola"); // the design model, in force until set
    std::optional<int> Modelo;      // the driver's model by position, once configured
    std::optional<int> Velocidade;  // serial speed
    QString Porta = QStringLiteral("COM1");
    bool Monitorar = true;
    bool Ativa = false;
};

class Balanca
{
public:
    virtual ~Balanca() = default;
    virtual void Desativar() = 0;
    virtual void setModelo(int modelo) = 0;
    virtual void setVelocidade(int velocidade) = 0;
    virtual void setPorta(const QString &porta) = 0;
    virtual ConfiguracaoBalanca configuracao() const = 0;
};

// Keeps the settings; reads no weight.
class BalancaSemDriver : public Balanca
{
public:
    void Desativar() override { m_config.Ativa = false; }
    void setModelo(int modelo) override { m_config.Modelo = modelo; }
    void setVelocidade(int velocidade) override { m_config.Velocidade = velocidade; }
    void setPorta(const QString &porta) override { m_config.Porta = porta; }
    ConfiguracaoBalanca configuracao() const override { return m_config; }

private:
    ConfiguracaoBalanca m_config;
};

} // namespace corvane::devices
