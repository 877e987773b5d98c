// The FTP client of the updater, over libcurl: IPv4, active mode, no proxy, one control
// connection kept open between requests.
//
// Every request has limits: the connection and each server answer wait at most
// `ContaFtp::limiteSeg` seconds, and a transfer that moves no byte for that long is dropped,
// so no call waits without end. Names are file names inside a server folder; they are never
// taken as paths. Dates are the server's modification times (MDTM), which are UTC.
//
// One object per thread: the calls of one object must not run at the same time.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace corvane::app {

struct ContaFtp
{
    QString host;
    int porta = 21;
    QString usuario;
    QString senha;
    int limiteSeg = 60;
    // The most one file of an update may put on the disk: a larger download is dropped, and an
    // archive whose files unpack to more is refused (the disk of the till is not filled by what
    // the server sends).
    qint64 limiteBytes = qint64(512) * 1024 * 1024;

    // The update account of CFG/cfg.ini, section [Atualizacao]: Host, Porta (21), Usuario,
    // Senha. An empty host means no update server is configured.
    static ContaFtp configurada();
};

class ClienteFtp
{
public:
    // What the client is doing, for the window's status line.
    enum class Estado { Conectando, Conectado, Transferindo, Desconectando, Desconectado };
    using AvisoEstado = std::function<void(Estado)>;
    // Bytes done and the total the server announced (0 when unknown).
    using Andamento = std::function<void(qint64 feitos, qint64 total)>;

    explicit ClienteFtp(ContaFtp conta);
    ~ClienteFtp();
    ClienteFtp(const ClienteFtp &) = delete;
    ClienteFtp &operator=(const ClienteFtp &) = delete;

    void setAvisoEstado(AvisoEstado aviso) { m_aviso = std::move(aviso); }

    // Logs in (dropping a connection already open). False with the reason in `erro`.
    bool conecta(QString *erro);
    void desconecta();

    // The names in a server folder (an absolute path such as "/Downloads/atualizacao/X").
    bool lista(const QString &pasta, QStringList *nomes, QString *erro);

    // The modification time (UTC) and size of a file; an invalid time when the server gives
    // none (a folder, a file that vanished), a size of -1 when it gives none.
    bool informacoes(const QString &pasta, const QString &nome, QDateTime *dataHora, qint64 *tamanho,
                     QString *erro);

    // Downloads a file into `destino` (created or emptied). False with the reason in `erro`;
    // `destino` then holds whatever arrived and is the caller's to remove. A file larger than
    // `ContaFtp::limiteBytes` (announced or as it arrives) is refused, and so is one whose size
    // differs from the one the server announced (more bytes, or fewer before it ended the
    // transfer): a failed download, never a file cut to the announced size.
    bool baixa(const QString &pasta, const QString &nome, const QString &destino, const Andamento &andamento,
               QString *erro);

private:
    QByteArray url(const QString &pasta, const QString &nome = QString()) const;
    void preparaPedido(const QByteArray &endereco);
    void avisa(Estado e) const;

    ContaFtp m_conta;
    void *m_curl = nullptr;
    AvisoEstado m_aviso;
    char m_erroCurl[256] = {};
};

} // namespace corvane::app
