/*
 * Owns the QSerialPort to the pump concentrator and turns its bytes into frames. abre resolves the
 * configured port name, sets up and opens the port and connects readyRead to le. le passes each
 * chunk through the LeitorQuadros, which keeps a partial frame between chunks, and emits quadro
 * for each completed one. envia only writes, and fecha drops the port together with its
 * connection. A failure leaves its reason in m_erro for erro().
 */
#include "devices/fuel/linkconcentrador.h"

#include "platform/ports/portmap.h"

#include <QSerialPort>

namespace corvane::devices::combustivel {

LinkConcentrador::LinkConcentrador(QObject *parent) : QObject(parent) {}

LinkConcentrador::~LinkConcentrador() = default;

bool LinkConcentrador::abre(const QString &porta)
{
    // Reopening always starts from a closed port, so a second abre never leaves the old port's
    // readyRead connected to le.
    fecha();
    const ports::PortTarget alvo = ports::resolvePort(porta);
    // A file or queue target from the port map is refused here, since only a serial line or a
    // device node can be set to 8N1.
    if (alvo.kind != ports::PortTarget::Kind::Serial && alvo.kind != ports::PortTarget::Kind::Device) {
        m_erro = QStringLiteral("Porta do concentrador %1 não é uma porta serial: associe-a a um dispositivo na "
                                "seção [Portas] de CFG/cfg.ini (por exemplo COM2=/dev/ttyUSB0).")
                     .arg(porta);
        return false;
    }
    auto serial = std::make_unique<QSerialPort>();
    serial->setPortName(alvo.path);
    serial->setBaudRate(alvo.baudRate > 0 ? alvo.baudRate : 9600);
    serial->setDataBits(QSerialPort::Data8);
    serial->setParity(QSerialPort::NoParity);
    serial->setStopBits(QSerialPort::OneStop);
    serial->setFlowControl(QSerialPort::NoFlowControl);
    if (!serial->open(QIODevice::ReadWrite)) {
        m_erro = QStringLiteral("Não foi possível abrir a porta do concentrador %1: %2").arg(porta, serial->errorString());
        return false;
    }
    // The connection is made on the raw pointer before the move, and it still holds because
    // m_serial owns the same object.
    connect(serial.get(), &QSerialPort::readyRead, this, &LinkConcentrador::le);
    m_serial = std::move(serial);
    // Clears a partial frame left from an earlier port so it cannot be joined to the first bytes
    // of this one.
    m_leitor.limpa();
    m_erro.clear();
    return true;
}

void LinkConcentrador::fecha()
{
    if (m_serial) {
        // Disconnecting before closing keeps le from running on a port that is about to be
        // destroyed.
        m_serial->disconnect(this);
        m_serial->close();
        m_serial.reset();
    }
}

bool LinkConcentrador::aberto() const { return m_serial && m_serial->isOpen(); }

bool LinkConcentrador::envia(const QByteArray &comando)
{
    if (!aberto()) {
        m_erro = QStringLiteral("Porta do concentrador fechada.");
        return false;
    }
    // A short write counts as a failure, just like a refused one.
    if (m_serial->write(comando) != comando.size()) {
        m_erro = m_serial->errorString();
        return false;
    }
    m_serial->flush();
    return true;
}

void LinkConcentrador::le()
{
    // A chunk may hold part of a frame: it stays in the reader, and quadro fires only once its ")"
    // arrives.
    const QByteArray dados = m_serial->readAll();
    for (const QByteArray &q : m_leitor.recebe(dados))
        emit quadro(q);
}

} // namespace corvane::devices::combustivel
