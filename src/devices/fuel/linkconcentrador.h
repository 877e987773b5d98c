// The serial line to the pump concentrator (QtSerialPort): opens the port the terminal names
// ("COM" + POSTO_CONFIG.PORTA, mapped through [Portas] of CFG/cfg.ini, or a device path),
// writes commands and hands every complete frame to `quadro`. Nothing here waits: replies
// arrive through the event loop, and the caller times them.
#pragma once

#include "devices/fuel/quadroconcentrador.h"

#include <QObject>
#include <QString>

#include <memory>

class QSerialPort;

namespace corvane::devices::combustivel {

class LinkConcentrador : public QObject
{
    Q_OBJECT
public:
    explicit LinkConcentrador(QObject *parent = nullptr);
    ~LinkConcentrador() override;

    // Opens `porta` at 9600 baud, 8N1 (or the speed [Portas] gives). False with the reason in
    // erro().
    bool abre(const QString &porta);
    void fecha();
    bool aberto() const;
    // Writes a command; false when the port is closed or refused the bytes.
    bool envia(const QByteArray &comando);
    QString erro() const { return m_erro; }
    const LeitorQuadros &leitor() const { return m_leitor; }

signals:
    void quadro(const QByteArray &quadro);

private:
    void le();

    std::unique_ptr<QSerialPort> m_serial;
    LeitorQuadros m_leitor;
    QString m_erro;
};

} // namespace corvane::devices::combustivel
