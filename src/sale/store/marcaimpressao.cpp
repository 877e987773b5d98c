#include "sale/store/marcaimpressao.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace corvane::sale::store {

namespace {

// "MARCA1 <sha-1 of the base> <sha-1 of the record> <record's length>\n<record>"
const QByteArray Cabeca = QByteArrayLiteral("MARCA1 ");

QByteArray resumo(const QByteArray &dados)
{
    return QCryptographicHash::hash(dados, QCryptographicHash::Sha1).toHex();
}

} // namespace

MarcaImpressao::MarcaImpressao(QString arquivo) : m_arquivo(std::move(arquivo)) {}

MarcaImpressao::~MarcaImpressao()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool MarcaImpressao::grava(const QByteArray &base, const QByteArray &registro)
{
    QByteArray bloco;
    bloco.reserve(Tamanho);
    bloco += Cabeca;
    bloco += resumo(base);
    bloco += ' ';
    bloco += resumo(registro);
    bloco += ' ';
    bloco += QByteArray::number(registro.size());
    bloco += '\n';
    bloco += registro;
    if (bloco.size() > Tamanho)
        return false;
    if (m_fd < 0)
        m_fd = ::open(QFile::encodeName(m_arquivo).constData(), O_RDWR | O_CREAT | O_DSYNC | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return false;
    for (;;) {
        const ssize_t n = ::pwrite(m_fd, bloco.constData(), size_t(bloco.size()), 0);
        if (n == ssize_t(bloco.size())) {
            m_gravado = true;
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A short or failed write: the file can no longer be trusted.
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
}

std::optional<QByteArray> MarcaImpressao::le(const QByteArray &base) const
{
    QFile f(m_arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bloco = f.read(Tamanho);
    const qsizetype fim = bloco.indexOf('\n');
    if (!bloco.startsWith(Cabeca) || fim < 0)
        return std::nullopt;
    const QList<QByteArray> campos = bloco.mid(Cabeca.size(), fim - Cabeca.size()).split(' ');
    if (campos.size() != 3 || campos.at(0) != resumo(base))
        return std::nullopt;
    bool ok = false;
    const int tamanho = campos.at(2).toInt(&ok);
    if (!ok || tamanho < 0 || fim + 1 + tamanho > bloco.size())
        return std::nullopt;
    const QByteArray registro = bloco.mid(fim + 1, tamanho);
    if (resumo(registro) != campos.at(1))
        return std::nullopt;
    return registro;
}

void MarcaImpressao::esquece()
{
    if (!m_gravado || m_fd < 0)
        return;
    m_gravado = false;
    while (::ftruncate(m_fd, 0) != 0 && errno == EINTR) {
    }
}

} // namespace corvane::sale::store
