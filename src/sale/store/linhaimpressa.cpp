#include "sale/store/linhaimpressa.h"

#include "platform/core/paths.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::sale::store {

namespace {

// Zeros written ahead of the records, in blocks of this many bytes.
constexpr qint64 Bloco = 256 * LinhaImpressa::Registro;

bool gravaEm(int fd, const char *dados, qint64 tamanho, qint64 posicao)
{
    for (;;) {
        const ssize_t n = ::pwrite(fd, dados, size_t(tamanho), off_t(posicao));
        if (n == ssize_t(tamanho))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

bool zeros(int fd, qint64 posicao)
{
    static const QByteArray vazio(int(Bloco), '\0');
    return gravaEm(fd, vazio.constData(), Bloco, posicao);
}

} // namespace

LinhaImpressa::LinhaImpressa(QString arquivo)
    : m_arquivo(arquivo.isEmpty() ? programPath(QStringLiteral("BD/linhaimpressa.txt")) : std::move(arquivo))
{
}

LinhaImpressa::~LinhaImpressa()
{
    fecha();
}

void LinhaImpressa::fecha()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool LinhaImpressa::abre()
{
    if (m_fd >= 0)
        return true;
    m_fd = ::open(QFile::encodeName(m_arquivo).constData(), O_RDWR | O_CREAT | O_DSYNC | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return false;
    // The next record goes after the last byte written (the zeros ahead are no record).
    QFile f;
    if (!f.open(m_fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        fecha();
        return false;
    }
    const QByteArray conteudo = f.readAll();
    qsizetype fim = conteudo.size();
    while (fim > 0 && conteudo.at(fim - 1) == '\0')
        --fim;
    m_proximo = (fim + Registro - 1) / Registro;
    m_tamanho = conteudo.size();
    return true;
}

bool LinhaImpressa::grava(const QString &codigo)
{
    if (codigo.isEmpty() || codigo.size() >= Registro || !abre())
        return false;
    const qint64 posicao = m_proximo * Registro;
    // The record is written over zeros already on disk: the file keeps its size and blocks, so
    // the synchronous write moves the record alone, not the file's size or its allocation.
    if (posicao + Registro > m_tamanho) {
        if (!zeros(m_fd, m_tamanho)) {
            fecha();
            return false;
        }
        m_tamanho += Bloco;
    }
    char registro[Registro];
    const QByteArray chave = codigo.toLatin1();
    std::fill(registro, registro + Registro - 1, ' ');
    std::copy(chave.cbegin(), chave.cend(), registro);
    registro[Registro - 1] = '\n';
    if (!gravaEm(m_fd, registro, Registro, posicao)) {
        // A short or failed write: the file can no longer be trusted.
        fecha();
        return false;
    }
    ++m_proximo;
    return true;
}

bool LinhaImpressa::impressa(const QString &codigo) const
{
    QFile f(m_arquivo);
    if (codigo.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray chave = codigo.toLatin1();
    const QList<QByteArray> linhas = f.readAll().split('\n');
    for (QByteArray l : linhas) {
        l.removeIf([](char c) { return c == '\0'; });
        if (l.trimmed() == chave)
            return true;
    }
    return false;
}

bool LinhaImpressa::danificado() const
{
    QFile f(m_arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray conteudo = f.readAll();
    // Emptied, the file holds zeros at least (laid ahead of the first key).
    if (conteudo.isEmpty())
        return true;
    qsizetype fim = conteudo.size();
    while (fim > 0 && conteudo.at(fim - 1) == '\0')
        --fim;
    if (fim == 0)
        return false;
    // Each key is whole, with its line end, and made of printable characters.
    if (conteudo.at(fim - 1) != '\n')
        return true;
    for (QByteArray l : conteudo.left(fim).split('\n')) {
        l.removeIf([](char c) { return c == '\0'; });
        l = l.trimmed();
        if (!std::all_of(l.cbegin(), l.cend(), [](char c) { return c > ' ' && c < 127; }))
            return true;
    }
    return false;
}

bool LinhaImpressa::esquece()
{
    if (!abre())
        return false;
    // Emptied first: a stop halfway leaves no key of the sale before.
    while (::ftruncate(m_fd, 0) != 0) {
        if (errno != EINTR)
            return false;
    }
    m_proximo = 0;
    m_tamanho = 0;
    if (!zeros(m_fd, 0))
        return false;
    m_tamanho = Bloco;
    return true;
}

} // namespace corvane::sale::store
