// The closing e-mail: EnviarFEmail sends one message with an optional attachment through the
// shop's SMTP account, over implicit TLS (port 465 unless configured), with connect and total
// time-outs. The account is configuration: CFG/cfg.ini, section [Email], keys Host, Porta,
// Usuario (also the sender's address), Senha and, for a server whose certificate is not
// signed by the system's authorities, CABundle. The recipient is EmailDestinatario
// (PARAMETROS.EMAIL_ENDREC).
#pragma once

#include <QString>

namespace corvane::app {

struct ContaEmail
{
    QString host;
    int porta = 465;
    QString usuario;
    QString senha;
    QString caBundle;
    int esperaConexaoSeg = 15;
    int esperaTotalSeg = 60;

    // The account of CFG/cfg.ini.
    static ContaEmail configurada();
};

// The message as it goes over SMTP: sender "Corvane Automail" <usuario>, reply-to the sender,
// subject "Corvane - " + titulo, the body as text/plain in ISO-8859-1, and the file `anexo`
// attached when it exists.
QByteArray montaMensagemEmail(const ContaEmail &conta, const QString &destinatario, const QString &titulo,
                              const QString &corpo, const QString &anexo);

// Sends the message; answers why it failed ("" when sent). The outcome is also logged
// ("FEMAIL - Mensagem enviada com sucesso!", "FEMAIL - Erro na conexão ou autenticação: ...",
// "FEMAIL - Erro ao enviar a mensagem: ...").
QString EnviarFEmail(const ContaEmail &conta, const QString &destinatario, const QString &titulo,
                     const QString &corpo, const QString &anexo);

// The same with the configured account and EmailDestinatario.
QString EnviarFEmail(const QString &titulo, const QString &corpo, const QString &anexo);

} // namespace corvane::app
