/*
 * Reads weights from a serial scale. A table keyed by model number gives each model its request,
 * interpretaRespostaBalanca finds the last STX…ETX frame in what arrived, and decodificaCampo
 * turns its field into a weight or a state. BalancaSerial keeps the model, speed and port, and
 * opens the port through the port map in Ativar. LePeso sends the request and waits in a local
 * event loop until a whole frame, a port error or the deadline, leaving the outcome in m_ultima
 * and a message in m_erro. m_lendo keeps a second reading, or a close, from starting inside that
 * wait.
 */
#include "devices/scale/balancaserial.h"

#include "platform/ports/portmap.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTimer>

namespace corvane::devices {

namespace {

constexpr char ENQ = 0x05;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;

// One row per supported model: the model value, the name shown in messages and the bytes that ask
// for a weight.
struct Protocolo
{
    ModeloBalanca modelo;
    const char *nome;
    QByteArray pedido;
};

// Both models ask with ENQ and answer STX weight ETX; a model with another framing gets its
// own row and decoder.
const Protocolo *protocolo(int modelo)
{
    // Static, so the pointers protocolo hands out stay valid after it returns.
    static const Protocolo tabela[] = {
        {ModeloBalanca::Filizola, "Filizola", QByteArray(1, ENQ)},
        {ModeloBalanca::Toledo, "Toledo", QByteArray(1, ENQ)},
    };
    for (const Protocolo &p : tabela)
        if (int(p.modelo) == modelo)
            return &p;
    return nullptr;
}

// The weight field: a state made of one repeated letter, or a number.
LeituraBalanca decodificaCampo(const QByteArray &campo)
{
    LeituraBalanca l;
    l.completa = true;
    // trimmed() drops blanks around the field, so " 01250 " decodes like "01250".
    const QByteArray t = campo.trimmed();
    static const QRegularExpression estado(QStringLiteral("^([INS])\\1*$"));
    const QRegularExpressionMatch e = estado.match(QString::fromLatin1(t));
    if (e.hasMatch()) {
        // Matched only if every letter repeats the first one, e.g. "III" is unstable; a mix such
        // as "IN" falls through to the number test and is invalid.
        const QChar c = e.captured(1).at(0);
        l.codigo = c == QLatin1Char('I') ? leitura_balanca::Instavel
                   : c == QLatin1Char('N') ? leitura_balanca::Negativo
                                           : leitura_balanca::Sobrepeso;
        return l;
    }
    // Grams as 5 or 6 digits, or kilograms with a decimal point (or comma); a leading minus
    // is a negative weight.
    static const QRegularExpression numero(QStringLiteral("^(-?)(\\d{1,3}[.,]\\d{1,3}|\\d{5,6})$"));
    const QRegularExpressionMatch m = numero.match(QString::fromLatin1(t));
    if (!m.hasMatch()) {
        l.codigo = leitura_balanca::Invalida;
        return l;
    }
    QString valor = m.captured(2);
    double kg = 0;
    // Example: "1,250" becomes "1.250", which is 1.25 kg; "001250" has no point, so it is 1250
    // grams, also 1.25 kg. A four-digit field such as "1250" matches neither form and is invalid.
    if (valor.contains(QLatin1Char('.')) || valor.contains(QLatin1Char(','))) {
        valor.replace(QLatin1Char(','), QLatin1Char('.'));
        kg = valor.toDouble();
    } else {
        kg = valor.toLongLong() / 1000.0;
    }
    // Zero is checked before the sign, so "-00000" reads as empty, not negative.
    if (kg <= 0) {
        l.codigo = leitura_balanca::Vazia;
        return l;
    }
    // A negative reading carries no weight; only its code tells the caller.
    if (!m.captured(1).isEmpty()) {
        l.codigo = leitura_balanca::Negativo;
        return l;
    }
    l.peso = kg;
    return l;
}

} // namespace

QString nomeModeloBalanca(int modelo)
{
    const Protocolo *p = protocolo(modelo);
    return p ? QString::fromLatin1(p->nome) : QString();
}

QString modelosBalancaConhecidos()
{
    QStringList nomes;
    // Counts up from 1 and stops at the first number with no row, so the list holds only the
    // models numbered consecutively from 1.
    for (int m = 1; protocolo(m); ++m)
        nomes << QString::number(m) + QLatin1Char(' ') + nomeModeloBalanca(m);
    return nomes.join(QStringLiteral(", "));
}

LeituraBalanca interpretaRespostaBalanca(int modelo, const QByteArray &recebido)
{
    LeituraBalanca l;
    if (!protocolo(modelo)) {
        l.codigo = leitura_balanca::Indisponivel;
        return l;
    }
    // The last ETX and the STX just before it pick the newest frame: after "STX 00100 ETX STX
    // 00200 ETX" the field is 00200, which is 0.2 kg.
    const qsizetype fim = recebido.lastIndexOf(ETX);
    // No ETX yet: nothing is decoded and the reading goes back as constructed, so LePeso goes on
    // collecting bytes.
    if (fim < 0)
        return l;
    const qsizetype inicio = recebido.lastIndexOf(STX, fim);
    if (inicio < 0) {
        // An end without a start: the frame is broken.
        l.completa = true;
        l.codigo = leitura_balanca::Invalida;
        return l;
    }
    return decodificaCampo(recebido.mid(inicio + 1, fim - inicio - 1));
}

BalancaSerial::BalancaSerial() = default;

BalancaSerial::~BalancaSerial()
{
    Desativar();
}

bool BalancaSerial::setModelo(int modelo)
{
    // The model is kept even when unknown, so Ativar can refuse it later with the same message.
    m_modelo = modelo;
    if (protocolo(modelo)) {
        m_erro.clear();
        return true;
    }
    m_erro = QStringLiteral("Modelo de balança %1 desconhecido (BALANCA_MODELO). Modelos aceitos: %2.")
                 .arg(modelo)
                 .arg(modelosBalancaConhecidos());
    return false;
}

QString BalancaSerial::caminhoPorta(QString *erro) const
{
    // erro must point to a string; only this path and the one below write it.
    if (m_porta.trimmed().isEmpty()) {
        *erro = QStringLiteral("Porta da balança não informada (BALANCA_PORTA).");
        return {};
    }
    const ports::PortTarget alvo = ports::resolvePort(m_porta);
    // Only port-map entries of the serial or device kind give a path QSerialPort can open; any
    // other kind is refused with a hint to map it.
    if (alvo.kind == ports::PortTarget::Kind::Serial || alvo.kind == ports::PortTarget::Kind::Device)
        return alvo.path;
    *erro = QStringLiteral("Porta da balança %1 não é uma porta serial: associe-a a um dispositivo na seção "
                           "[Portas] de CFG/cfg.ini (por exemplo COM1=/dev/ttyUSB0).")
                .arg(m_porta);
    return {};
}

bool BalancaSerial::Ativar()
{
    if (!protocolo(m_modelo)) {
        setModelo(m_modelo);
        return false;
    }
    if (ativa())
        return true;
    QString erro;
    const QString caminho = caminhoPorta(&erro);
    if (caminho.isEmpty()) {
        m_erro = erro;
        return false;
    }
    auto serial = std::make_unique<QSerialPort>();
    serial->setPortName(caminho);
    // A speed of zero or less falls back to VelocidadePadrao; the framing is fixed at 8 data bits,
    // no parity, one stop bit and no flow control.
    serial->setBaudRate(m_velocidade > 0 ? m_velocidade : VelocidadePadrao);
    serial->setDataBits(QSerialPort::Data8);
    serial->setParity(QSerialPort::NoParity);
    serial->setStopBits(QSerialPort::OneStop);
    serial->setFlowControl(QSerialPort::NoFlowControl);
    if (!serial->open(QIODevice::ReadWrite)) {
        m_erro = QStringLiteral("Não foi possível abrir a porta da balança %1: %2").arg(m_porta, serial->errorString());
        return false;
    }
    // The port is kept only once it is open, so a failed open leaves ativa() false and the next
    // call tries again.
    m_serial = std::move(serial);
    m_erro.clear();
    return true;
}

void BalancaSerial::Desativar()
{
    if (m_lendo)
        return; // the reading in progress closes nothing under itself; it ends within its time-out
    if (m_serial) {
        m_serial->close();
        m_serial.reset();
    }
}

bool BalancaSerial::ativa() const
{
    return m_serial && m_serial->isOpen();
}

double BalancaSerial::LePeso(int timeoutMs)
{
    // A timer that fires during the wait finds the reading in progress and gets no new one.
    if (m_lendo)
        return 0;
    // Opens the port on first use; a failure leaves Ativar's message in m_erro and the state
    // Indisponivel.
    if (!ativa() && !Ativar()) {
        m_ultima = leitura_balanca::Indisponivel;
        return 0;
    }
    // Set before the wait, so a timer running inside the event loop below neither starts a second
    // reading nor closes the port.
    m_lendo = true;
    m_erro.clear();
    const QDeadlineTimer prazo(timeoutMs > 0 ? timeoutMs : TimeoutPadraoMs);

    // What arrived before the request belongs to an older reading.
    m_serial->readAll();
    m_serial->clear(QSerialPort::Input);
    m_serial->write(protocolo(m_modelo)->pedido);

    QByteArray recebido;
    LeituraBalanca l;
    QEventLoop espera;
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, &espera, &QEventLoop::quit);
    // The whole buffer is reinterpreted on each arrival, so a frame split over several readyRead
    // signals completes on its last piece.
    QObject::connect(m_serial.get(), &QSerialPort::readyRead, &espera, [&] {
        recebido += m_serial->readAll();
        l = interpretaRespostaBalanca(m_modelo, recebido);
        if (l.completa)
            espera.quit();
    });
    // A real port error ends the wait at once; the port's own time-out error does not, and the
    // timer limits the wait instead.
    QObject::connect(m_serial.get(), &QSerialPort::errorOccurred, &espera, [&](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError)
            espera.quit();
    });
    limite.start(int(qMax<qint64>(0, prazo.remainingTime())));
    // Keyboard and mouse input is held back during the wait, but timers and port signals still
    // run.
    espera.exec(QEventLoop::ExcludeUserInputEvents);
    // Cleared before Desativar, which does nothing while a reading is in progress.
    m_lendo = false;
    // A port that failed (the device went away) is closed, so the next reading opens it again.
    if (m_serial->error() == QSerialPort::ResourceError)
        Desativar();

    // Nothing received means a silent scale; bytes without a complete frame mean an unreadable
    // answer.
    if (!l.completa) {
        if (recebido.isEmpty()) {
            m_ultima = leitura_balanca::SemResposta;
            m_erro = QStringLiteral("A balança não respondeu.");
        } else {
            m_ultima = leitura_balanca::Invalida;
            m_erro = QStringLiteral("Resposta da balança ilegível.");
        }
        return 0;
    }
    if (l.peso > 0) {
        m_ultima = leitura_balanca::Vazia;
        return l.peso;
    }
    // A decoded state goes to m_ultima with a result of 0; only Invalida sets a message, and the
    // other states leave m_erro as cleared at the start.
    m_ultima = l.codigo;
    if (l.codigo == leitura_balanca::Invalida)
        m_erro = QStringLiteral("Resposta da balança ilegível.");
    return 0;
}

} // namespace corvane::devices
