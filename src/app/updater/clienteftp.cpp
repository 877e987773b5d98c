/*
 * Implements the updater's FTP client over libcurl's easy interface. ContaFtp::configurada reads
 * the account from cfg.ini, and ClienteFtp keeps one curl handle in m_curl, which conecta opens
 * with a login-only request and desconecta frees. lista, informacoes and baixa each connect first
 * when no handle is open, then call preparaPedido, which resets the handle and sets the shared
 * limits before the request adds its own options and callbacks. baixa runs informacoes on the same
 * handle to learn the announced size, then prepares the handle again for the transfer. The
 * callbacks get their state through WRITEDATA/XFERINFODATA pointers to the caller's stack objects,
 * which live only for one curl_easy_perform.
 */
#include "app/updater/clienteftp.h"

#include "platform/core/inifile.h"
#include "platform/core/paths.h"

#include <QFile>
#include <QUrl>

#include <curl/curl.h>

namespace corvane::app {

namespace {

// Turns the handle, kept as void* in the header, back into libcurl's type.
CURL *handle(void *p)
{
    return static_cast<CURL *>(p);
}

// Takes every byte and keeps none, for the metadata-only request in informacoes; answering less
// than tamanho*n would make libcurl abort the request.
size_t ignora(char *, size_t tamanho, size_t n, void *)
{
    return tamanho * n;
}

// Appends each chunk of a listing to the QByteArray given as WRITEDATA; the full count tells
// libcurl the chunk was taken.
size_t acumula(char *dados, size_t tamanho, size_t n, void *destino)
{
    static_cast<QByteArray *>(destino)->append(dados, qsizetype(tamanho * n));
    return tamanho * n;
}

// One download's state, shared between baixa and grava: limite is ContaFtp::limiteBytes and
// anunciado is the size informacoes gave.
struct Gravacao
{
    QFile *arquivo = nullptr;
    qint64 limite = 0;
    qint64 anunciado = -1;     // the size the server gave, -1 when it gave none
    qint64 recebidos = 0;
    bool excedeu = false;      // past the limit
    bool passouDoAnunciado = false;
};

size_t grava(char *dados, size_t tamanho, size_t n, void *destino)
{
    auto *g = static_cast<Gravacao *>(destino);
    const qint64 total = qint64(tamanho * n);
    // The announced size is checked before the limit, so a file over both is reported as longer
    // than announced. Example: anunciado 1000, recebidos 900, a chunk of 200 gives 1100 > 1000;
    // the flag is set and returning 0 makes libcurl end with a write error.
    if (g->anunciado >= 0 && g->recebidos + total > g->anunciado) {
        g->passouDoAnunciado = true;
        return 0; // ends the transfer
    }
    if (g->recebidos + total > g->limite) {
        g->excedeu = true;
        return 0;
    }
    g->recebidos += total;
    // A short write to disk also answers 0 and stops the transfer, but recebidos already counts
    // that chunk.
    return g->arquivo->write(dados, total) == total ? size_t(total) : 0;
}

// total is the announced size, clamped to 0 when unknown, as Andamento expects.
struct Transferencia
{
    const ClienteFtp::Andamento *andamento = nullptr;
    qint64 total = 0;
};

// Reports bytes downloaded against the announced total; answering 0 lets libcurl go on.
int progresso(void *p, curl_off_t, curl_off_t baixados, curl_off_t, curl_off_t)
{
    auto *t = static_cast<Transferencia *>(p);
    if (t->andamento && *t->andamento)
        (*t->andamento)(qint64(baixados), t->total);
    return 0;
}

// Prefers the detailed text libcurl left in the error buffer and falls back to the generic text of
// the code.
QString mensagem(CURLcode codigo, const char *detalhe)
{
    const QString d = QString::fromUtf8(detalhe).trimmed();
    return d.isEmpty() ? QString::fromUtf8(curl_easy_strerror(codigo)) : d;
}

} // namespace

// Porta falls back to 21 when the key is absent; host and user are trimmed, the password is kept
// as written, and limiteSeg and limiteBytes keep the struct's values.
ContaFtp ContaFtp::configurada()
{
    IniFile ini(programPath(QStringLiteral("CFG/cfg.ini")));
    ini.load();
    const QString s = QStringLiteral("Atualizacao");
    ContaFtp c;
    c.host = ini.readString(s, QStringLiteral("Host")).trimmed();
    c.porta = ini.readInteger(s, QStringLiteral("Porta"), 21);
    c.usuario = ini.readString(s, QStringLiteral("Usuario")).trimmed();
    c.senha = ini.readString(s, QStringLiteral("Senha"));
    return c;
}

ClienteFtp::ClienteFtp(ContaFtp conta) : m_conta(std::move(conta))
{
    // A function-local static, so curl_global_init runs once per process, on the first client
    // built, even with threads.
    static const bool iniciado = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)iniciado;
}

ClienteFtp::~ClienteFtp()
{
    desconecta();
}

void ClienteFtp::avisa(Estado e) const
{
    if (m_aviso)
        m_aviso(e);
}

QByteArray ClienteFtp::url(const QString &pasta, const QString &nome) const
{
    // "%2F" starts the path at the server's root, not at the account's home folder; each
    // segment is encoded, so no name can add a segment of its own.
    QByteArray u = "ftp://" + QUrl::toPercentEncoding(m_conta.host, ":[]") + ':' + QByteArray::number(m_conta.porta)
                   + "/%2F";
    for (const QString &parte : pasta.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        u += QUrl::toPercentEncoding(parte) + '/';
    if (!nome.isEmpty())
        u += QUrl::toPercentEncoding(nome);
    return u;
}

void ClienteFtp::preparaPedido(const QByteArray &endereco)
{
    CURL *c = handle(m_curl);
    // The reset drops options a previous request set (NOBODY, DIRLISTONLY, callbacks), so none of
    // them carries into the next request.
    curl_easy_reset(c); // keeps the open connection
    curl_easy_setopt(c, CURLOPT_URL, endereco.constData());
    // libcurl copies string options, so the temporary UTF-8 buffers may be freed right after the
    // call.
    curl_easy_setopt(c, CURLOPT_USERNAME, m_conta.usuario.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, m_conta.senha.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    curl_easy_setopt(c, CURLOPT_FTPPORT, "-"); // active mode
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(m_conta.limiteSeg));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_conta.limiteSeg));
    curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, long(m_conta.limiteSeg) * 1000L);
    // A rate under 1 byte per second for limiteSeg seconds drops the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(m_conta.limiteSeg));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, m_erroCurl);
    // Cleared here so mensagem never shows the text a previous request left.
    m_erroCurl[0] = '\0';
}

bool ClienteFtp::conecta(QString *erro)
{
    desconecta();
    m_curl = curl_easy_init();
    if (!m_curl) {
        *erro = QStringLiteral("Não foi possível iniciar o cliente FTP.");
        return false;
    }
    if (m_conta.host.isEmpty()) {
        *erro = QStringLiteral("Servidor de atualização não configurado (CFG/cfg.ini, seção [Atualizacao]).");
        return false;
    }
    avisa(Estado::Conectando);
    // Logging in and nothing more: no body of the account's home folder is asked for.
    preparaPedido("ftp://" + QUrl::toPercentEncoding(m_conta.host, ":[]") + ':' + QByteArray::number(m_conta.porta)
                  + '/');
    CURL *c = handle(m_curl);
    // With no body asked for at the root URL, libcurl logs in and stops without a listing or a
    // transfer.
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    const CURLcode r = curl_easy_perform(c);
    if (r != CURLE_OK) {
        *erro = mensagem(r, m_erroCurl);
        return false;
    }
    avisa(Estado::Conectado);
    return true;
}

void ClienteFtp::desconecta()
{
    if (!m_curl)
        return;
    // Notifications surround the cleanup; with no handle open nothing is reported.
    avisa(Estado::Desconectando);
    curl_easy_cleanup(handle(m_curl));
    m_curl = nullptr;
    avisa(Estado::Desconectado);
}

bool ClienteFtp::lista(const QString &pasta, QStringList *nomes, QString *erro)
{
    if (!m_curl && !conecta(erro))
        return false;
    QByteArray resposta;
    preparaPedido(url(pasta));
    CURL *c = handle(m_curl);
    // Asks for bare names (NLST), one per line, rather than a long listing.
    curl_easy_setopt(c, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, acumula);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &resposta);
    const CURLcode r = curl_easy_perform(c);
    if (r != CURLE_OK) {
        *erro = mensagem(r, m_erroCurl);
        return false;
    }
    nomes->clear();
    // Trimming also removes the '\r' of CRLF lines, along with any spaces at either end of a name;
    // empty lines are dropped.
    for (const QByteArray &linha : resposta.split('\n')) {
        const QString nome = QString::fromUtf8(linha).trimmed();
        if (!nome.isEmpty())
            *nomes << nome;
    }
    return true;
}

bool ClienteFtp::informacoes(const QString &pasta, const QString &nome, QDateTime *dataHora, qint64 *tamanho,
                             QString *erro)
{
    if (!m_curl && !conecta(erro))
        return false;
    preparaPedido(url(pasta, nome));
    CURL *c = handle(m_curl);
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c, CURLOPT_FILETIME, 1L);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, ignora);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, ignora);
    const CURLcode r = curl_easy_perform(c);
    *dataHora = QDateTime();
    *tamanho = -1;
    if (r != CURLE_OK) {
        // A name that is no file (a folder) answers no date: it is not an error of the pass.
        if (r == CURLE_REMOTE_FILE_NOT_FOUND || r == CURLE_FTP_COULDNT_RETR_FILE)
            return true;
        *erro = mensagem(r, m_erroCurl);
        return false;
    }
    // When the server gives no time, the value stays -1 and dataHora stays invalid.
    curl_off_t segundos = -1;
    if (curl_easy_getinfo(c, CURLINFO_FILETIME_T, &segundos) == CURLE_OK && segundos >= 0)
        *dataHora = QDateTime::fromSecsSinceEpoch(qint64(segundos), Qt::UTC);
    curl_off_t bytes = -1;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &bytes) == CURLE_OK && bytes >= 0)
        *tamanho = qint64(bytes);
    return true;
}

bool ClienteFtp::baixa(const QString &pasta, const QString &nome, const QString &destino, const Andamento &andamento,
                       QString *erro)
{
    if (!m_curl && !conecta(erro))
        return false;
    QFile arquivo(destino);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *erro = QStringLiteral("não foi possível gravar %1: %2").arg(destino, arquivo.errorString());
        return false;
    }
    QDateTime data;
    qint64 total = -1;
    QString erroInfo;
    // The result and error are ignored: when the query fails, total stays -1 (unknown) and the
    // download still runs under the byte limit.
    informacoes(pasta, nome, &data, &total, &erroInfo);
    const QString excedeu = QStringLiteral("o arquivo passa do limite de %1 bytes de uma atualização").arg(m_conta.limiteBytes);
    // The refusal comes before any byte is asked for; destino has already been created empty.
    if (total > m_conta.limiteBytes) {
        *erro = excedeu;
        return false;
    }
    Transferencia t{&andamento, qMax<qint64>(0, total)};
    Gravacao g{&arquivo, m_conta.limiteBytes, total};
    avisa(Estado::Transferindo);
    preparaPedido(url(pasta, nome));
    CURL *c = handle(m_curl);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, grava);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &g);
    // A second guard on size: libcurl itself answers CURLE_FILESIZE_EXCEEDED, which is checked
    // below.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_conta.limiteBytes));
    // The transfer runs until the server ends it, not until the size it announced: a file
    // longer or shorter than announced is then seen as such (below), never cut to fit.
    curl_easy_setopt(c, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progresso);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    const CURLcode r = curl_easy_perform(c);
    // Flushed before close so that a failed write to disk shows in gravou.
    const bool gravou = arquivo.flush();
    arquivo.close();
    // A transfer this side cut (or that failed) may leave the control connection in any state:
    // the next request logs in again.
    if (r != CURLE_OK)
        desconecta();
    const QString falhou = QStringLiteral("falha no download: o servidor anunciou %1 bytes e enviou ").arg(total);
    // These flags are read before the curl code, because grava's stop makes the perform fail with
    // a write error and the flag holds the real reason.
    if (g.passouDoAnunciado) {
        *erro = falhou + QStringLiteral("mais que isso");
        return false;
    }
    if (g.excedeu || r == CURLE_FILESIZE_EXCEEDED) {
        *erro = excedeu;
        return false;
    }
    if (r != CURLE_OK) {
        *erro = mensagem(r, m_erroCurl);
        return false;
    }
    if (!gravou) {
        *erro = QStringLiteral("não foi possível gravar %1").arg(destino);
        return false;
    }
    // A transfer cut short without an error from the server still must not pass for the file.
    if (total >= 0 && g.recebidos != total) {
        *erro = falhou + QString::number(g.recebidos);
        return false;
    }
    return true;
}

} // namespace corvane::app
