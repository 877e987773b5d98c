// The scale as the sale reads it: the program's scale (devices/scale/balanca.h) plus the operations
// that read a weight. BalancaSerialVenda reads a scale on a serial port (devices/scale);
// BalancaSimulada stands for a scale in the demo (when CFG/cfg.ini asks for it) and the tests.
#pragma once

#include "devices/scale/balanca.h"
#include "devices/scale/balancaserial.h"

#include <QList>
#include <QString>

namespace corvane::sale {

class ServicosVenda;

class BalancaVenda : public devices::Balanca
{
public:
    // Switches the scale on for reading. False when it cannot be (errors are the caller's to
    // ignore, as the till does).
    virtual bool Ativar() = 0;
    // Waits at most `timeoutMs` for a reading and answers the weight in kilograms; 0 or less
    // when there is no valid weight, in which case UltimaLeitura() holds the driver's code
    // (-10 overload, -2 negative, -1 unstable, 0 nothing on the scale).
    virtual double LePeso(int timeoutMs) = 0;
    virtual int UltimaLeitura() const = 0;
    // After a reading without weight that failed in the driver itself (no answer, an unreadable
    // answer, an unknown model, a port that does not open): the text for the operator.
    virtual QString textoFalha() const { return {}; }
};

// The serial scale of devices/scale under the sale's interface. An unknown model number is
// written to the log when it is set and refused with that text when the sale reads.
class BalancaSerialVenda : public BalancaVenda
{
public:
    bool Ativar() override;
    double LePeso(int timeoutMs) override;
    int UltimaLeitura() const override { return m_driver.UltimaLeitura(); }
    QString textoFalha() const override;

    void Desativar() override;
    void setModelo(int modelo) override;
    void setVelocidade(int velocidade) override;
    void setPorta(const QString &porta) override;
    devices::ConfiguracaoBalanca configuracao() const override { return m_config; }

    devices::BalancaSerial &driver() { return m_driver; }

private:
    devices::BalancaSerial m_driver;
    devices::ConfiguracaoBalanca m_config;
};

// A scale that answers the weights it was given, in order (the last one repeats).
class BalancaSimulada : public BalancaVenda
{
public:
    struct Leitura
    {
        double peso = 0;
        int codigo = 0;
    };

    void setLeituras(QList<Leitura> leituras) { m_leituras = std::move(leituras); m_proxima = 0; }
    int leiturasFeitas() const { return m_feitas; }
    bool ativa() const { return m_config.Ativa; }

    bool Ativar() override;
    double LePeso(int timeoutMs) override;
    int UltimaLeitura() const override { return m_ultima; }

    void Desativar() override { m_config.Ativa = false; }
    void setModelo(int modelo) override { m_config.Modelo = modelo; }
    void setVelocidade(int velocidade) override { m_config.Velocidade = velocidade; }
    void setPorta(const QString &porta) override { m_config.Porta = porta; }
    devices::ConfiguracaoBalanca configuracao() const override { return m_config; }

private:
    devices::ConfiguracaoBalanca m_config;
    QList<Leitura> m_leituras;
    int m_proxima = 0;
    int m_feitas = 0;
    int m_ultima = 0;
};

// Gives the program the scale the sale reads, once the terminal names a scale model
// (PARAMETROS.BALANCA_MODELO): the serial scale with the program's scale settings or, only when
// section [Balanca] of CFG/cfg.ini holds Simulada=1, a simulated scale that keeps those
// settings and answers one steady weight in kilograms from the key PesoSimulado (0.500 when
// absent). A terminal without a scale model keeps no scale. Answers the scale, or nullptr.
BalancaVenda *instalaBalanca(ServicosVenda &servicos);

// Tfrmmodulo.BalancaLePeso: turns a reading into the weight and the status the screen shows.
// A positive weight gives "Peso Estável"; otherwise the driver's code selects the status
// (-10 "Sobrepeso!", -2 "Peso Negativo!", -1 "Peso Instavel!", 0 "Coloque o produto sobre a
// Balança!"); any other code shows `falha` (the driver's own failure, BalancaVenda::textoFalha)
// or, without one, keeps `status` as it was. The weight is then 0.
void BalancaLePeso(double peso, int ultimaLeitura, double &PesoBalanca, QString &StatusBalanca,
                   const QString &falha = QString());

} // namespace corvane::sale
