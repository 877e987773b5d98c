#include "sale/store/linhaimpressa.h"

#include "platform/core/paths.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace corvane::sale::store {

namespace {

// A key (39 characters at most) and its line end fit; the block is always written whole, so a
// shorter key leaves nothing of a longer one behind.
constexpr int TamanhoRegistro = 64;

} // namespace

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
    m_fd = ::open(QFile::encodeName(m_arquivo).constData(), O_RDWR | O_CREAT | O_DSYNC | O_CLOEXEC, 0644);
    return m_fd >= 0;
}

bool LinhaImpressa::grava(const QString &codigo)
{
    const QByteArray chave = codigo.toLatin1();
    if (chave.size() >= TamanhoRegistro || !abre())
        return false;
    QByteArray bloco(TamanhoRegistro, ' ');
    bloco.replace(0, chave.size(), chave);
    bloco[TamanhoRegistro - 1] = '\n';
    for (;;) {
        const ssize_t n = ::pwrite(m_fd, bloco.constData(), size_t(bloco.size()), 0);
        if (n == ssize_t(bloco.size()))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        // A short or failed write: the file can no longer be trusted.
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
}

QString LinhaImpressa::le() const
{
    QFile f(m_arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(f.read(TamanhoRegistro)).trimmed();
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
