#include "sale/store/linhaimpressa.h"

#include "platform/core/paths.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace corvane::sale::store {

LinhaImpressa::LinhaImpressa(QString arquivo)
    : m_arquivo(arquivo.isEmpty() ? programPath(QStringLiteral("BD/linhaimpressa.txt")) : std::move(arquivo))
{
}

LinhaImpressa::~LinhaImpressa()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LinhaImpressa::abre()
{
    if (m_fd >= 0)
        return true;
    m_fd = ::open(QFile::encodeName(m_arquivo).constData(), O_RDWR | O_CREAT | O_APPEND | O_DSYNC | O_CLOEXEC, 0644);
    return m_fd >= 0;
}

bool LinhaImpressa::grava(const QString &codigo)
{
    if (codigo.isEmpty() || !abre())
        return false;
    const QByteArray linha = codigo.toLatin1() + '\n';
    for (;;) {
        const ssize_t n = ::write(m_fd, linha.constData(), size_t(linha.size()));
        if (n == ssize_t(linha.size()))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        // A short or failed write: the file can no longer be trusted.
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
}

bool LinhaImpressa::impressa(const QString &codigo) const
{
    QFile f(m_arquivo);
    if (codigo.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray chave = codigo.toLatin1();
    const QList<QByteArray> linhas = f.readAll().split('\n');
    for (const QByteArray &l : linhas) {
        if (l.trimmed() == chave)
            return true;
    }
    return false;
}

bool LinhaImpressa::esquece()
{
    if (!abre())
        return false;
    while (::ftruncate(m_fd, 0) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

} // namespace corvane::sale::store
