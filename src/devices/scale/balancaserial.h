// The checkout scale on a serial port.
//
// Retail scales answer a one-byte request (ENQ, 05h) with one framed reading:
//
//   STX (02h)  weight  ETX (03h)
//
// where the weight is five digits in grams ("01250" is 1.250 kg) or a decimal number in
// kilograms ("01.250"), and a field of repeated letters reports a state instead of a weight:
// "IIIII" unstable, "NNNNN" negative, "SSSSS" overload. Filizola and Toledo (Prix line, checkout
// protocol) both speak this framing; the terminal picks the model by its number in
// PARAMETROS.BALANCA_MODELO, the position in ModeloBalanca below.
//
// The driver never makes a weight up: anything but a well-formed positive reading answers 0 and
// leaves the reason in UltimaLeitura().
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QSerialPort;

namespace corvane::devices {

// The scale models by position, as BALANCA_MODELO stores them. 0 is "no scale".
enum class ModeloBalanca { Nenhum = 0, Filizola = 1, Toledo = 2 };

// What a reading left when it gave no weight (UltimaLeitura()).
namespace leitura_balanca {
inline constexpr int Sobrepeso = -10;
inline constexpr int SemResposta = -9;    // nothing came back within the time-out
inline constexpr int Invalida = -8;       // bytes came back, but no readable reading
inline constexpr int Indisponivel = -7;   // unknown model, or the port could not be opened
inline constexpr int Negativo = -2;
inline constexpr int Instavel = -1;
inline constexpr int Vazia = 0;           // nothing on the scale
} // namespace leitura_balanca

// The name of a model number ("Filizola"), empty for a number the driver does not know.
QString nomeModeloBalanca(int modelo);
// "1 Filizola, 2 Toledo": the models the driver knows, for messages.
QString modelosBalancaConhecidos();

// One answer of the scale, decoded.
struct LeituraBalanca
{
    double peso = 0;  // kilograms, > 0 only for a stable positive weight
    int codigo = 0;   // leitura_balanca code when peso is 0
    bool completa = false; // a whole frame was found in the bytes
};

// Decodes the bytes received so far for `modelo`. `completa` stays false while no whole
// frame (STX ... ETX) is there; bytes before the last STX are line noise and ignored.
LeituraBalanca interpretaRespostaBalanca(int modelo, const QByteArray &recebido);

class BalancaSerial
{
public:
    BalancaSerial();
    ~BalancaSerial();
    BalancaSerial(const BalancaSerial &) = delete;
    BalancaSerial &operator=(const BalancaSerial &) = delete;

    // The model by position. A number the driver does not know is kept (so the settings read
    // back as the terminal has them) but refused: false, with the reason in erro().
    bool setModelo(int modelo);
    int modelo() const { return m_modelo; }
    void setVelocidade(int velocidade) { m_velocidade = velocidade; }
    int velocidade() const { return m_velocidade; }
    // A port name as the terminal stores it ("COM1", mapped through [Portas] of CFG/cfg.ini)
    // or a device path ("/dev/ttyUSB0").
    void setPorta(const QString &porta) { m_porta = porta; }
    QString porta() const { return m_porta; }

    // Opens the port for reading. False (reason in erro()) for an unknown model or a port
    // that does not open.
    bool Ativar();
    void Desativar();
    bool ativa() const;

    // Asks the scale for one reading and waits at most `timeoutMs` (a time-out of 0 or less
    // waits TimeoutPadraoMs). Answers the weight in kilograms, or 0 with the reason in
    // UltimaLeitura() (and a text in erro() for the driver's own failures). Timers keep
    // running meanwhile; keyboard and mouse input waits until the reading ends. Opens the port
    // when it is not open.
    double LePeso(int timeoutMs);
    int UltimaLeitura() const { return m_ultima; }
    QString erro() const { return m_erro; }

    static constexpr int TimeoutPadraoMs = 2000;
    static constexpr int VelocidadePadrao = 9600;

private:
    QString caminhoPorta(QString *erro) const;

    std::unique_ptr<QSerialPort> m_serial;
    int m_modelo = 0;
    int m_velocidade = 0;
    QString m_porta;
    int m_ultima = leitura_balanca::Vazia;
    QString m_erro;
    bool m_lendo = false;
};

} // namespace corvane::devices
