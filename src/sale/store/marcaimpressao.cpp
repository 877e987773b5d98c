#include "sale/store/marcaimpressao.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace corvane::sale::store {

namespace {

// A slot: "MARCA3 <number> <sha-1 of the sale> <sha-1 of the base> <record's length> <sha-1 of all
// before it and the record>\n<record>"; a slot whose first byte is zero is empty. The slots of
// earlier versions name no sale: "MARCA2 <number> <sha-1 of the base> <length> <sha-1>\n<record>",
// and the single block "MARCA1 <sha-1 of the base> <sha-1 of the record> <length>\n<record>",
// read as the first slot, numbered 0.
const QByteArray Cabeca = QByteArrayLiteral("MARCA3 ");
const QByteArray CabecaSemVenda = QByteArrayLiteral("MARCA2 ");
const QByteArray CabecaAntiga = QByteArrayLiteral("MARCA1 ");

QByteArray resumo(const QByteArray &dados)
{
    return QCryptographicHash::hash(dados, QCryptographicHash::Sha1).toHex();
}

struct Slot
{
    enum Estado { Vazio, Valido, Danificado } estado = Vazio;
    qint64 numero = 0;
    QByteArray venda; // the sale's sha-1 (empty in the slots of earlier versions)
    QByteArray base;  // the base's sha-1
    QByteArray registro;
};

Slot leSlot(const QByteArray &bloco)
{
    Slot s;
    if (bloco.isEmpty() || bloco.at(0) == '\0')
        return s;
    s.estado = Slot::Danificado;
    const qsizetype fim = bloco.indexOf('\n');
    if (fim < 0)
        return s;
    bool ok = false;
    if (bloco.startsWith(CabecaAntiga)) {
        const QList<QByteArray> campos = bloco.mid(CabecaAntiga.size(), fim - CabecaAntiga.size()).split(' ');
        const int tamanho = campos.size() == 3 ? campos.at(2).toInt(&ok) : -1;
        if (!ok || tamanho < 0 || fim + 1 + tamanho > bloco.size())
            return s;
        s.registro = bloco.mid(fim + 1, tamanho);
        if (resumo(s.registro) != campos.at(1))
            return s;
        s.base = campos.at(0);
        s.estado = Slot::Valido;
        return s;
    }
    const bool comVenda = bloco.startsWith(Cabeca);
    if (!comVenda && !bloco.startsWith(CabecaSemVenda))
        return s;
    const QByteArray cabeca = bloco.mid(Cabeca.size(), fim - Cabeca.size());
    const QList<QByteArray> campos = cabeca.split(' ');
    const int n = comVenda ? 5 : 4;
    if (campos.size() != n)
        return s;
    s.numero = campos.at(0).toLongLong(&ok);
    const int tamanho = ok ? campos.at(n - 2).toInt(&ok) : -1;
    if (!ok || tamanho < 0 || fim + 1 + tamanho > bloco.size())
        return s;
    s.registro = bloco.mid(fim + 1, tamanho);
    const QByteArray conferido = cabeca.left(cabeca.lastIndexOf(' ')) + '\n' + s.registro;
    if (resumo(conferido) != campos.at(n - 1))
        return s;
    if (comVenda)
        s.venda = campos.at(1);
    s.base = campos.at(n - 3);
    s.estado = Slot::Valido;
    return s;
}

// Both slots of the file; false when it is not there.
bool leSlots(const QString &arquivo, Slot lidos[2], qint64 *tamanho)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray dados = f.read(2 * MarcaImpressao::Tamanho);
    *tamanho = dados.size();
    for (int i = 0; i < 2; ++i)
        lidos[i] = leSlot(dados.mid(i * MarcaImpressao::Tamanho, MarcaImpressao::Tamanho));
    return true;
}

bool falhou(QString *erro, const QString &motivo)
{
    if (erro)
        *erro = motivo;
    return false;
}

// The newest slot that checks out; -1 when none does.
int maisNovo(const Slot lidos[2])
{
    int r = -1;
    for (int i = 0; i < 2; ++i)
        if (lidos[i].estado == Slot::Valido && (r < 0 || lidos[i].numero > lidos[r].numero))
            r = i;
    return r;
}

} // namespace

MarcaImpressao::MarcaImpressao(QString arquivo) : m_arquivo(std::move(arquivo)) {}

MarcaImpressao::~MarcaImpressao()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool MarcaImpressao::grava(const QByteArray &venda, const QByteArray &base, const QByteArray &registro)
{
    if (m_slot < 0) {
        // The slot after the newest one in the file.
        Slot lidos[2];
        qint64 tamanho = 0;
        m_slot = 0;
        m_numero = 1;
        if (leSlots(m_arquivo, lidos, &tamanho)) {
            const int novo = maisNovo(lidos);
            if (novo >= 0) {
                m_slot = 1 - novo;
                m_numero = lidos[novo].numero + 1;
            }
        }
    }
    const QByteArray campos = QByteArray::number(m_numero) + ' ' + resumo(venda) + ' ' + resumo(base) + ' '
                              + QByteArray::number(registro.size());
    QByteArray bloco;
    bloco.reserve(Tamanho);
    bloco += Cabeca;
    bloco += campos;
    bloco += ' ';
    bloco += resumo(campos + '\n' + registro);
    bloco += '\n';
    bloco += registro;
    if (bloco.size() > Tamanho)
        return false;
    if (m_fd < 0)
        m_fd = ::open(QFile::encodeName(m_arquivo).constData(), O_RDWR | O_CREAT | O_DSYNC | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return false;
    if (escreve(m_fd, bloco.constData(), size_t(bloco.size()), qint64(m_slot) * Tamanho)) {
        m_slot = 1 - m_slot;
        ++m_numero;
        return true;
    }
    // A short or failed write: the file can no longer be trusted.
    ::close(m_fd);
    m_fd = -1;
    m_slot = -1;
    return false;
}

bool MarcaImpressao::escreve(int fd, const char *dados, size_t n, qint64 onde) const
{
    if (m_falhaEscrita && m_falhaEscrita()) {
        errno = EIO;
        return false;
    }
    for (;;) {
        const ssize_t feito = ::pwrite(fd, dados, n, off_t(onde));
        if (feito == ssize_t(n))
            return true;
        if (feito < 0 && errno == EINTR)
            continue;
        if (feito >= 0)
            errno = ENOSPC;
        return false;
    }
}

std::optional<QByteArray> MarcaImpressao::le(const QByteArray &venda, const QByteArray &base, bool *danificado,
                                             bool *outraVenda, bool *passado) const
{
    if (danificado)
        *danificado = false;
    if (outraVenda)
        *outraVenda = false;
    if (passado)
        *passado = false;
    Slot lidos[2];
    qint64 tamanho = 0;
    if (!leSlots(m_arquivo, lidos, &tamanho))
        return std::nullopt;
    const int novo = maisNovo(lidos);
    if (novo < 0) {
        // Emptied by this program the lidos are there with a zero first byte: a file with no
        // bytes, or with a slot that does not check out and none that does, lost its marks.
        if (danificado)
            *danificado = tamanho == 0 || lidos[0].estado == Slot::Danificado || lidos[1].estado == Slot::Danificado;
        return std::nullopt;
    }
    // The marks of another sale, or of no sale named: this sale's own marks, if it made any, are
    // not there. Whatever the slot's base, it is never this sale's.
    if (lidos[novo].venda != resumo(venda)) {
        if (outraVenda)
            *outraVenda = true;
        if (passado)
            *passado = true;
        return std::nullopt;
    }
    if (lidos[novo].base != resumo(base)) {
        if (passado)
            *passado = true;
        return std::nullopt;
    }
    return lidos[novo].registro;
}

bool MarcaImpressao::esquece(QString *erro)
{
    // Whichever store wrote them (an earlier attempt of the closing may have had its own): a file
    // left naming a sale that ended would pass for the marks of another sale.
    Slot lidos[2];
    qint64 tamanho = 0;
    if (!leSlots(m_arquivo, lidos, &tamanho))
        return !QFile::exists(m_arquivo) || falhou(erro, QStringLiteral("não pôde ser lido"));
    if (tamanho > 0 && lidos[0].estado == Slot::Vazio && lidos[1].estado == Slot::Vazio)
        return true;
    // The first byte of each slot cleared, not synced (the file keeps its size: an empty file is
    // a damaged one). Both slots in one write when the file holds both: the first slot is cleared
    // before the second one's first byte, as two writes would do it.
    const int fd = ::open(QFile::encodeName(m_arquivo).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return falhou(erro, QString::fromLocal8Bit(std::strerror(errno)));
    const bool limpaPrimeiro = tamanho == 0 || lidos[0].estado != Slot::Vazio;
    const bool limpaSegundo = tamanho == 0 || lidos[1].estado != Slot::Vazio;
    bool ok = true;
    if (limpaPrimeiro && limpaSegundo && tamanho > Tamanho) {
        static const QByteArray zeros(Tamanho + 1, '\0');
        ok = escreve(fd, zeros.constData(), size_t(zeros.size()), 0);
    } else {
        const char zero = '\0';
        for (int i = 0; i < 2 && ok; ++i)
            if (i == 0 ? limpaPrimeiro : limpaSegundo)
                ok = escreve(fd, &zero, 1, qint64(i) * Tamanho);
    }
    const QString motivo = ok ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return ok || falhou(erro, motivo);
}

} // namespace corvane::sale::store
