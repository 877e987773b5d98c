/*
 * Builds a MIME message and sends it over SMTP with libcurl. ContaEmail::configurada reads the
 * account from the ini file. montaMensagemEmail assembles the headers, a base64 Latin-1 text body
 * and an optional base64 attachment, separating the parts with a UUID-based boundary. EnviarFEmail
 * checks the account and recipient, then feeds the whole message to curl through the le read
 * callback over a Leitura cursor. It turns the curl result into an empty string or an error text,
 * which is also logged; the short overload rereads the configuration on each call and takes the
 * recipient from globais().
 */
#include "app/email.h"
#include "core/relogio.h"

#include "app/globais.h"
#include "platform/core/log.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QUuid>

#include <curl/curl.h>

#include <cstring>

namespace corvane::app {

namespace {

// A header text: plain ASCII as is, anything else as an RFC 2047 encoded word in UTF-8.
QByteArray cabecalho(const QString &texto)
{
    // Any character outside the printable range 32-126 turns the whole text into one encoded word;
    // an empty text counts as ASCII and comes back empty.
    bool ascii = true;
    for (const QChar c : texto)
        if (c.unicode() > 126 || c.unicode() < 32)
            ascii = false;
    if (ascii)
        return texto.toLatin1();
    // The encoded word is never split, so a long subject or file name gives one long header line.
    return "=?UTF-8?B?" + texto.toUtf8().toBase64() + "?=";
}

// Base64 cut into lines of 76 characters, each ended with CRLF; for example 100 bytes give 136
// characters, sent as a 76-character line and a 60-character line. Empty data gives an empty
// result.
QByteArray base64Linhas(const QByteArray &dados)
{
    const QByteArray b64 = dados.toBase64();
    QByteArray saida;
    for (qsizetype i = 0; i < b64.size(); i += 76)
        saida += b64.mid(i, 76) + "\r\n";
    return saida;
}

// Cursor over the finished message, which le advances as curl pulls the bytes for upload.
struct Leitura
{
    QByteArray dados;
    qsizetype posicao = 0;
};

// curl read callback: copies at most tamanho * n bytes starting at posicao and advances posicao by
// that amount. Once every byte has been handed over it returns 0, which ends the upload.
size_t le(char *destino, size_t tamanho, size_t n, void *usuario)
{
    auto *l = static_cast<Leitura *>(usuario);
    const size_t resta = size_t(l->dados.size() - l->posicao);
    const size_t copia = std::min(resta, tamanho * n);
    std::memcpy(destino, l->dados.constData() + l->posicao, copia);
    l->posicao += qsizetype(copia);
    return copia;
}

void registra(const QString &texto)
{
    LogSemFalha(texto);
}

} // namespace

ContaEmail ContaEmail::configurada()
{
    IniFile ini(programPath(QStringLiteral("CFG/cfg.ini")));
    ini.load();
    const QString s = QStringLiteral("Email");
    ContaEmail c;
    c.host = ini.readString(s, QStringLiteral("Host")).trimmed();
    // Defaults to 465 when Porta is absent. The password alone is not trimmed, so spaces in it are
    // kept, and the time-outs stay at the struct's defaults.
    c.porta = ini.readInteger(s, QStringLiteral("Porta"), 465);
    c.usuario = ini.readString(s, QStringLiteral("Usuario")).trimmed();
    c.senha = ini.readString(s, QStringLiteral("Senha"));
    c.caBundle = ini.readString(s, QStringLiteral("CABundle")).trimmed();
    return c;
}

QByteArray montaMensagemEmail(const ContaEmail &conta, const QString &destinatario, const QString &titulo,
                              const QString &corpo, const QString &anexo)
{
    // A new UUID per message keeps the boundary from repeating between messages and from turning
    // up inside the base64 parts.
    const QByteArray fronteira = "=_corvane_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray m;
    // The addresses below go in through toLatin1 without encoding; only the subject and the file
    // name pass through cabecalho.
    m += "Date: " + core::agora().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    m += "From: Corvane Automail <" + conta.usuario.toLatin1() + ">\r\n";
    m += "Reply-To: " + conta.usuario.toLatin1() + "\r\n";
    m += "To: " + destinatario.toLatin1() + "\r\n";
    m += "Subject: " + cabecalho(QStringLiteral("Corvane - ") + titulo) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + fronteira + "\"\r\n\r\n";
    m += "--" + fronteira + "\r\n";
    m += "Content-Type: text/plain; charset=iso-8859-1\r\n";
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    auto latin1 = QStringEncoder(QStringConverter::Latin1);
    // The body is encoded to Latin-1 before base64, matching the iso-8859-1 charset declared just
    // above.
    m += base64Linhas(latin1.encode(corpo));
    QFile arquivo(anexo);
    // An empty path or a file that cannot be opened leaves the attachment out, and the message is
    // still built without it.
    if (!anexo.isEmpty() && arquivo.open(QIODevice::ReadOnly)) {
        const QByteArray nome = cabecalho(QFileInfo(anexo).fileName());
        m += "--" + fronteira + "\r\n";
        m += "Content-Type: application/octet-stream; name=\"" + nome + "\"\r\n";
        m += "Content-Transfer-Encoding: base64\r\n";
        m += "Content-Disposition: attachment; filename=\"" + nome + "\"\r\n\r\n";
        m += base64Linhas(arquivo.readAll());
    }
    // The closing delimiter, ended by --, must follow the last part.
    m += "--" + fronteira + "--\r\n";
    return m;
}

QString EnviarFEmail(const ContaEmail &conta, const QString &destinatario, const QString &titulo,
                     const QString &corpo, const QString &anexo)
{
    // A missing host or user is logged under the connection heading and returned before curl is
    // touched.
    if (conta.host.isEmpty() || conta.usuario.isEmpty()) {
        const QString erro = QStringLiteral("conta de e-mail não configurada (cfg.ini, seção [Email]).");
        registra(QStringLiteral("FEMAIL - Erro na conexão ou autenticação: ") + erro);
        return erro;
    }
    if (destinatario.trimmed().isEmpty()) {
        const QString erro = QStringLiteral("destinatário do e-mail não configurado.");
        registra(QStringLiteral("FEMAIL - Erro ao enviar a mensagem: ") + erro);
        return erro;
    }
    CURL *curl = curl_easy_init();
    if (!curl)
        return QStringLiteral("não foi possível iniciar o envio de e-mail.");
    Leitura leitura{montaMensagemEmail(conta, destinatario, titulo, corpo, anexo)};
    const QByteArray url = QStringLiteral("smtps://%1:%2").arg(conta.host).arg(conta.porta).toUtf8();
    const QByteArray usuario = conta.usuario.toUtf8();
    const QByteArray senha = conta.senha.toUtf8();
    const QByteArray de = "<" + usuario + ">";
    const QByteArray para = "<" + destinatario.trimmed().toUtf8() + ">";
    const QByteArray bundle = conta.caBundle.toLocal8Bit();
    // curl writes its detailed message here during curl_easy_perform; it is read before the
    // function returns.
    char erroCurl[CURL_ERROR_SIZE] = {0};
    // A one-address recipient list; it is freed only after curl_easy_perform has finished with it.
    curl_slist *destinatarios = curl_slist_append(nullptr, para.constData());
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_USERNAME, usuario.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, senha.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, de.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, destinatarios);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, le);
    curl_easy_setopt(curl, CURLOPT_READDATA, &leitura);
    // Upload mode together with the read callback sends the message bytes as the SMTP message
    // data.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(conta.esperaConexaoSeg));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(conta.esperaTotalSeg));
    // Keeps libcurl from using signals for its time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erroCurl);
    // With no CABundle, libcurl uses its default certificate authorities.
    if (!bundle.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, bundle.constData());
    const CURLcode r = curl_easy_perform(curl);
    curl_slist_free_all(destinatarios);
    curl_easy_cleanup(curl);
    if (r == CURLE_OK) {
        registra(QStringLiteral("FEMAIL - Mensagem enviada com sucesso!"));
        return QString();
    }
    // The error buffer is preferred; when curl left it empty, the generic text for the code is
    // used.
    QString erro = QString::fromUtf8(erroCurl).trimmed();
    if (erro.isEmpty())
        erro = QString::fromUtf8(curl_easy_strerror(r));
    // These six codes are logged as connection or authentication failures; any other code is
    // logged as a sending failure.
    const bool conexao = r == CURLE_COULDNT_CONNECT || r == CURLE_COULDNT_RESOLVE_HOST || r == CURLE_LOGIN_DENIED
                         || r == CURLE_OPERATION_TIMEDOUT || r == CURLE_SSL_CONNECT_ERROR
                         || r == CURLE_PEER_FAILED_VERIFICATION;
    // Only a refused login gets the explanatory wrapper; the returned text is the same text that
    // is logged.
    if (r == CURLE_LOGIN_DENIED)
        erro = QStringLiteral("usuário ou senha recusados pelo servidor de e-mail (%1)").arg(erro);
    registra((conexao ? QStringLiteral("FEMAIL - Erro na conexão ou autenticação: ")
                      : QStringLiteral("FEMAIL - Erro ao enviar a mensagem: "))
             + erro);
    return erro;
}

// Reads cfg.ini again on each call, so a changed account applies to the next send.
QString EnviarFEmail(const QString &titulo, const QString &corpo, const QString &anexo)
{
    return EnviarFEmail(ContaEmail::configurada(), globais().EmailDestinatario, titulo, corpo, anexo);
}

} // namespace corvane::app
