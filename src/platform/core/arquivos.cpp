#include "platform/core/arquivos.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace corvane {

namespace {

QMutex g_travaPastas;
QSet<QString> g_pastas; // folders made or found by this process

QString semBarraFinal(const QString &pasta)
{
    QString p = pasta;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

bool escreveTudo(int fd, QByteArrayView dados)
{
    const char *p = dados.data();
    qsizetype falta = dados.size();
    while (falta > 0) {
        const ssize_t n = ::write(fd, p, size_t(falta));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        falta -= n;
    }
    return true;
}

// A name beside `alvo` that no file has yet, for a file that is about to be renamed over it.
QByteArray nomeTemporario(const QByteArray &alvo)
{
    char sufixo[16];
    std::snprintf(sufixo, sizeof sufixo, ".%08x", QRandomGenerator::global()->generate());
    return alvo + sufixo;
}

// The folder's entries on the disk (the name a file was just given survives a power cut); the
// system's error code, or 0.
int sincronizaPasta(const QByteArray &pasta)
{
    const int fd = ::open(pasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int codigo = 0;
    if (::fsync(fd) != 0)
        codigo = errno;
    ::close(fd);
    return codigo;
}

QString mensagemSistema(int erro, const QString &caminho)
{
    return QStringLiteral("%1: %2").arg(caminho, QString::fromLocal8Bit(std::strerror(erro)));
}

} // namespace

bool garantePasta(const QString &pasta)
{
    const QString p = semBarraFinal(pasta);
    if (p.isEmpty())
        return false;
    {
        const QMutexLocker trava(&g_travaPastas);
        if (g_pastas.contains(p))
            return true;
    }
    const bool existia = QDir(p).exists();
    if (!QDir().mkpath(p))
        return false;
    // A folder made now keeps its name across a power cut: its parent is synced.
    if (!existia) {
        const QByteArray caminho = QFile::encodeName(QDir::cleanPath(QDir(p).absolutePath()));
        const qsizetype barra = caminho.lastIndexOf('/');
        if (barra >= 0)
            sincronizaPasta(barra == 0 ? QByteArray("/") : caminho.left(barra));
    }
    const QMutexLocker trava(&g_travaPastas);
    g_pastas.insert(p);
    return true;
}

void esquecePasta(const QString &pasta)
{
    const QString p = semBarraFinal(pasta);
    const QMutexLocker trava(&g_travaPastas);
    g_pastas.remove(p);
}

bool gravaArquivoInteiro(const QString &caminho, QByteArrayView dados, bool sincronizar, QString *erro,
                         bool *semPasta)
{
    if (semPasta)
        *semPasta = false;
    const QByteArray alvo = QFile::encodeName(caminho);
    const qsizetype barra = alvo.lastIndexOf('/');
    const QByteArray pasta = barra < 0 ? QByteArray(".") : barra == 0 ? QByteArray("/") : alvo.left(barra);

    auto falha = [&](int codigo) {
        if (erro)
            *erro = mensagemSistema(codigo, caminho);
        if (semPasta)
            *semPasta = codigo == ENOENT;
        return false;
    };

    // A file of no name in the folder; where the file system has none of those, a named one.
    QByteArray temporario;
    int fd = ::open(pasta.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ENOENT)
        return falha(ENOENT);
    for (int tentativa = 0; fd < 0 && tentativa < 100; ++tentativa) {
        temporario = nomeTemporario(alvo);
        fd = ::open(temporario.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return falha(errno);
    }
    if (fd < 0)
        return falha(EEXIST);

    auto desfaz = [&](int codigo) {
        ::close(fd);
        if (!temporario.isEmpty())
            ::unlink(temporario.constData());
        return falha(codigo);
    };
    if (!escreveTudo(fd, dados) || (sincronizar && ::fdatasync(fd) != 0))
        return desfaz(errno);

    // With `sincronizar` the name the file takes is on the disk too: the folder is synced.
    const auto nomeado = [&] {
        ::close(fd);
        const int codigo = sincronizar ? sincronizaPasta(pasta) : 0;
        return codigo == 0 || falha(codigo);
    };
    if (temporario.isEmpty()) {
        char proprio[64];
        std::snprintf(proprio, sizeof proprio, "/proc/self/fd/%d", fd);
        if (::linkat(AT_FDCWD, proprio, AT_FDCWD, alvo.constData(), AT_SYMLINK_FOLLOW) == 0)
            return nomeado();
        if (errno != EEXIST)
            return desfaz(errno);
        // The file exists: the new one takes a name of its own, then the file's name.
        for (int tentativa = 0; tentativa < 100; ++tentativa) {
            temporario = nomeTemporario(alvo);
            if (::linkat(AT_FDCWD, proprio, AT_FDCWD, temporario.constData(), AT_SYMLINK_FOLLOW) == 0)
                break;
            const int codigo = errno;
            temporario.clear();
            if (codigo != EEXIST)
                return desfaz(codigo);
        }
        if (temporario.isEmpty())
            return desfaz(EEXIST);
    }
    if (::rename(temporario.constData(), alvo.constData()) != 0)
        return desfaz(errno);
    return nomeado();
}

} // namespace corvane
