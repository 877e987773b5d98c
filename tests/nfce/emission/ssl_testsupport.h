// Certificates and servers for the security facade's tests, made with the openssl and
// python3 programs.
//
// The certificates are made once per build folder (ssl-fixtures/ under the build
// directory; a new set is made in a scratch folder and moved in place, so parallel test
// processes never see half a set):
//   ca.pem/ca.key        "AC Teste Corvane", the CA of everything below
//   shop.*               "LOJA DEMO LTDA:12345678000195", serial 0A1B2C3D4E5F, CNPJ also in
//                        the ICP-Brasil otherName; shop.pfx (password 1234, no chain),
//                        shop-chain.pfx (with the CA), shop-legacy.pfx (RC2-40, with the CA),
//                        shop-full.pem (certificate + key)
//   san.pfx              "OUTRA LOJA" (no CNPJ in the name), CNPJ 11222333000181 only in the
//                        otherName, serial C3D4E5F60718 (DER with a leading zero byte)
//   expired.pfx          the shop's name, valid 2020-2021
//   server.pem/key       127.0.0.1, signed by the CA; server-expired.pem (2020-2021);
//                        rogue.pem (127.0.0.1 signed by an unknown CA)
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ssltest {

inline const QByteArray kSenha = "1234";
inline const QString kSerialShop = QStringLiteral("0A1B2C3D4E5F");
inline const QString kSerialSan = QStringLiteral("C3D4E5F60718");

inline QByteArray lerArquivo(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool escreverArquivo(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Runs a program in a folder; the exit code (-1 when it could not run), output in *out. The
// program is waited for as long as its own run needs (-1), however loaded the machine is.
inline int executar(const QString &dir, const QString &program, const QStringList &args,
                    QByteArray *out = nullptr, int timeoutMs = -1)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out)
        *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

inline bool gerarCertificados(const QString &d)
{
    auto ok = [&](const QStringList &args) {
        QByteArray out;
        const int rc = executar(d, QStringLiteral("openssl"), args, &out);
        if (rc != 0)
            ADD_FAILURE() << "openssl " << args.join(' ').toStdString() << "\n" << out.toStdString();
        return rc == 0;
    };
    escreverArquivo(d + "/shop.ext", "subjectAltName=otherName:2.16.76.1.3.3;OCTETSTRING:12345678000195\n"
                                     "extendedKeyUsage=clientAuth\n");
    escreverArquivo(d + "/san.ext", "subjectAltName=otherName:2.16.76.1.3.4;OCTETSTRING:01011980123456789,"
                                    "otherName:2.16.76.1.3.3;OCTETSTRING:11222333000181\n");
    escreverArquivo(d + "/server.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                       "extendedKeyUsage=serverAuth\n");
    escreverArquivo(d + "/ca.cnf", "[ca]\ndefault_ca=d\n[d]\ndatabase=index.txt\nnew_certs_dir=.\n"
                                   "serial=serial\ndefault_md=sha256\npolicy=p\nunique_subject=no\n"
                                   "preserve=yes\n[p]\ncountryName=optional\norganizationName=optional\n"
                                   "organizationalUnitName=optional\ncommonName=supplied\n");
    escreverArquivo(d + "/index.txt", "");
    escreverArquivo(d + "/serial", "0B0C\n");
    const QString shopSubj = QStringLiteral("/C=BR/O=ICP-Brasil/OU=AR Teste/CN=LOJA DEMO LTDA:12345678000195");
    return ok({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
               "-subj", "/C=BR/O=ICP-Brasil/CN=AC Teste Corvane", "-days", "3650"})
        && ok({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "shop.key", "-out", "shop.csr", "-subj", shopSubj})
        && ok({"x509", "-req", "-in", "shop.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial",
               "0x0A1B2C3D4E5F", "-days", "3650", "-extfile", "shop.ext", "-out", "shop.pem"})
        && ok({"pkcs12", "-export", "-in", "shop.pem", "-inkey", "shop.key", "-passout", "pass:1234",
               "-out", "shop.pfx"})
        && ok({"pkcs12", "-export", "-in", "shop.pem", "-inkey", "shop.key", "-certfile", "ca.pem",
               "-passout", "pass:1234", "-out", "shop-chain.pfx"})
        && ok({"pkcs12", "-export", "-legacy", "-in", "shop.pem", "-inkey", "shop.key", "-certfile", "ca.pem",
               "-passout", "pass:1234", "-out", "shop-legacy.pfx"})
        && escreverArquivo(d + "/shop-full.pem", lerArquivo(d + "/shop.pem") + lerArquivo(d + "/shop.key"))
        && ok({"req", "-new", "-key", "shop.key", "-out", "san.csr", "-subj", "/C=BR/CN=OUTRA LOJA"})
        && ok({"x509", "-req", "-in", "san.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial",
               "0xC3D4E5F60718", "-days", "3650", "-extfile", "san.ext", "-out", "san.pem"})
        && ok({"pkcs12", "-export", "-in", "san.pem", "-inkey", "shop.key", "-passout", "pass:1234",
               "-out", "san.pfx"})
        && ok({"ca", "-config", "ca.cnf", "-batch", "-notext", "-cert", "ca.pem", "-keyfile", "ca.key",
               "-in", "shop.csr", "-out", "expired.pem", "-startdate", "20200101000000Z", "-enddate",
               "20210101000000Z", "-extfile", "shop.ext"})
        && ok({"pkcs12", "-export", "-in", "expired.pem", "-inkey", "shop.key", "-passout", "pass:1234",
               "-out", "expired.pfx"})
        && ok({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
               "-subj", "/CN=127.0.0.1"})
        && ok({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial", "0x51",
               "-days", "3650", "-extfile", "server.ext", "-out", "server.pem"})
        && ok({"ca", "-config", "ca.cnf", "-batch", "-notext", "-cert", "ca.pem", "-keyfile", "ca.key",
               "-in", "server.csr", "-out", "server-expired.pem", "-startdate", "20200101000000Z",
               "-enddate", "20210101000000Z", "-extfile", "server.ext"})
        && ok({"req", "-x509", "-key", "server.key", "-out", "rogue-ca.pem", "-subj", "/CN=AC Desconhecida",
               "-days", "3650"})
        && ok({"x509", "-req", "-in", "server.csr", "-CA", "rogue-ca.pem", "-CAkey", "server.key",
               "-set_serial", "0x52", "-days", "3650", "-extfile", "server.ext", "-out", "rogue.pem"});
}

// The folder of the certificates, made on first use.
inline QString pastaCertificados()
{
    static QString pasta;
    if (!pasta.isEmpty())
        return pasta;
    const QString alvo = QStringLiteral(CORVANE_BINARY_DIR "/ssl-fixtures");
    if (!QFile::exists(alvo + "/done")) {
        QTemporaryDir tmp(QStringLiteral(CORVANE_BINARY_DIR "/ssl-fixtures-XXXXXX"));
        tmp.setAutoRemove(true);
        if (gerarCertificados(tmp.path()) && escreverArquivo(tmp.path() + "/done", "1")) {
            if (QDir().rename(tmp.path(), alvo))
                tmp.setAutoRemove(false);
        }
    }
    if (QFile::exists(alvo + "/done"))
        pasta = alvo;
    return pasta;
}

inline QString arquivo(const QString &nome) { return pastaCertificados() + QLatin1Char('/') + nome; }

// The DER (Base64) of a PEM certificate file.
inline QString derBase64(const QString &pemFile)
{
    QByteArray out;
    executar(pastaCertificados(), "openssl", {"x509", "-in", pemFile, "-outform", "DER"}, &out);
    return QString::fromLatin1(out.toBase64());
}

// A note-shaped document with the given number of items.
inline QString notaMinima(int itens = 1)
{
    QString det;
    for (int i = 1; i <= itens; ++i)
        det += QStringLiteral("<det nItem=\"%1\"><prod><cProd>%1</cProd><xProd>PRODUTO %1</xProd>"
                              "<qCom>1.0000</qCom><vUnCom>10.00</vUnCom><vProd>10.00</vProd></prod>"
                              "<imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST></ICMS00></ICMS></imposto></det>")
                   .arg(i);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                          "<infNFe Id=\"NFe35240112345678000195650010000000011000000019\" versao=\"4.00\">"
                          "<ide><cUF>35</cUF><mod>65</mod><nNF>1</nNF></ide>"
                          "<emit><CNPJ>12345678000195</CNPJ><xNome>LOJA DEMO LTDA</xNome></emit>")
           + det + QStringLiteral("<total><vNF>%1.00</vNF></total><infAdic><infCpl>Obrigado &amp; volte</infCpl>"
                                  "</infAdic></infNFe></NFe>").arg(itens * 10);
}

// A listening loopback socket that never accepts: a server that never answers.
class ServidorMudo
{
public:
    ServidorMudo()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_fd, 8);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    ~ServidorMudo() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A loopback HTTPS server (python3) that requires a client certificate from the CA when
// clientCa is given. POST / answers a canned SOAP envelope that echoes the Content-Type and
// SOAPAction received and the client's CN; /fault answers a SOAP fault with 500, /missing
// 404, /html an HTML page, /utf8 a body with accented UTF-8 text, /bytes/N a body of exactly N
// bytes, /endless an answer with no length that goes on until the client leaves.
// Each connection's handshake runs in its own thread; a handshake the server refuses (its alert
// written) leaves the connection open until the client closes it, so the client always reads the
// refusal, whether it comes during its handshake (TLS 1.2) or after it (TLS 1.3), and never a
// reset that depends on which side was quicker.
// Tls: the highest protocol version the server speaks.
class ServidorHttps
{
public:
    enum class Tls { v1_3, v1_2 };
    ServidorHttps(const QString &certFile, const QString &keyFile, const QString &clientCa, Tls tls = Tls::v1_3)
    {
        const QString script = m_dir.path() + "/server.py";
        escreverArquivo(script, R"PY(
import http.server, socket, ssl, sys
cert, key, ca, portfile, tls = sys.argv[1:6]
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_POST(self):
        n = int(self.headers.get('Content-Length', 0)); body = self.rfile.read(n)
        peer = self.connection.getpeercert() or {}
        cn = ''
        for rdn in peer.get('subject', ()):
            for k, v in rdn:
                if k == 'commonName': cn = v
        ctype, code, out = 'application/soap+xml; charset=utf-8', 200, b''
        if self.path == '/fault':
            code = 500
            out = b'<soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope"><soap:Body><soap:Fault><soap:Reason><soap:Text>falhou</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>'
        elif self.path == '/missing':
            code, out = 404, b'nada'
        elif self.path == '/html':
            ctype, out = 'text/html', b'<html></html>'
        elif self.path == '/endless':
            # No length and no end that the client could wait for: it goes on until the client
            # closes the connection. Only a client without a limit would reach 64 MiB, where the
            # server stops, so that such a client fails its test instead of filling the memory.
            self.send_response(200)
            self.send_header('Content-Type', ctype)
            self.end_headers()
            bloco = b'<a>' + b'x' * 65536 + b'</a>'
            try:
                for _ in range((64 << 20) // len(bloco)):
                    self.wfile.write(bloco)
            except OSError:
                pass
            self.close_connection = True
            return
        elif self.path.startswith('/bytes/'):
            out = b'x' * int(self.path[len('/bytes/'):])
        elif self.path == '/utf8':
            out = '<r>ação</r>'.encode('utf-8')
        else:
            out = ('<soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope"><soap:Body>'
                   '<retConsStatServ><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo>'
                   '<ct>%s</ct><sa>%s</sa><cn>%s</cn><len>%d</len></retConsStatServ></soap:Body></soap:Envelope>'
                   % (self.headers.get('Content-Type', ''), self.headers.get('SOAPAction', '-'), cn, len(body))).encode('utf-8')
        self.send_response(code)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Length', str(len(out)))
        self.end_headers()
        self.wfile.write(out)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
if tls == '1.2':
    ctx.maximum_version = ssl.TLSVersion.TLSv1_2
if ca != '-':
    ctx.verify_mode = ssl.CERT_REQUIRED
    ctx.load_verify_locations(ca)
class S(http.server.ThreadingHTTPServer):
    daemon_threads = True
    def finish_request(self, request, client_address):
        conn = ctx.wrap_socket(request, server_side=True, do_handshake_on_connect=False)
        try:
            conn.do_handshake()
        except OSError:
            # The refusal's alert is written; the connection stays until the client leaves.
            try:
                conn.shutdown(socket.SHUT_WR)
                while conn.recv(65536):
                    pass
            except OSError:
                pass
            conn.close()
            return
        try:
            self.RequestHandlerClass(conn, client_address, self)
        finally:
            self.shutdown_request(conn)
srv = S(('127.0.0.1', 0), H)
open(portfile + '.tmp', 'w').write(str(srv.server_address[1]))
import os; os.rename(portfile + '.tmp', portfile)
srv.serve_forever()
)PY");
        m_portFile = m_dir.path() + "/port";
        m_process.start(QStringLiteral("python3"),
                        {script, certFile, keyFile, clientCa.isEmpty() ? QStringLiteral("-") : clientCa, m_portFile,
                         tls == Tls::v1_2 ? QStringLiteral("1.2") : QStringLiteral("1.3")});
    }
    ~ServidorHttps()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    // The server's port, waiting for it to listen for as long as its start takes; 0 when it
    // ended without listening.
    int port() const
    {
        while (!m_port) {
            if (QFile::exists(m_portFile))
                m_port = lerArquivo(m_portFile).toInt();
            else if (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(25))
                break;
        }
        return m_port;
    }
    QString url(const QString &path = QStringLiteral("/")) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path);
    }

private:
    QTemporaryDir m_dir;
    mutable QProcess m_process;
    QString m_portFile;
    mutable int m_port = 0;
};

} // namespace ssltest
