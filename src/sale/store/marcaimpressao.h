// The closing record as the marks of a print job leave it (the job's printer steps begun, and the
// document issued before them), kept in a small file beside the local database
// (marcaimpressao.txt) instead of a transaction of its own.
//
// The file says which sale it belongs to (the open coupon) and which record it follows (the
// record's text as the database holds it when the marks are made). It counts only while the
// database still holds that very text for that coupon; any later save of the record in the
// database is newer and the file is passed over. So a stop after the marks finds the record with
// them, exactly as if they had been saved in the database. A file whose newest slot names another
// sale, or no sale (the slots of earlier versions), holds none of this sale's marks, and the caller
// is told: whether that means this sale's marks were lost (a copy put back from another moment) or
// that they are an earlier sale's left behind is the caller's to judge.
//
// The file holds two slots of one block each, written in turn, each in place in one call,
// synchronously (as the database's pages are), with a number one above the slot before: the
// newest slot that checks out holds the marks. A write cut short (a power cut in the middle of it,
// before anything was printed) spoils only the slot it was writing; the other one keeps the marks
// made before. A file that is there with no slot that checks out (emptied, overwritten, cut) is
// damaged: the marks it held are lost, and the caller is told.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace corvane::sale::store {

class MarcaImpressao
{
public:
    // The largest record the block takes; a longer one is saved in the database instead.
    static constexpr int Tamanho = 4096;

    explicit MarcaImpressao(QString arquivo);
    ~MarcaImpressao();
    MarcaImpressao(const MarcaImpressao &) = delete;
    MarcaImpressao &operator=(const MarcaImpressao &) = delete;

    // Keeps `registro` as the record of sale `venda` (the open coupon) that follows `base` (the
    // open coupon and the record's text in the database). False when nothing was kept (too long, or the file cannot be
    // written).
    bool grava(const QByteArray &venda, const QByteArray &base, const QByteArray &registro);
    // The record kept over `base` for sale `venda`, when the file's newest slot that checks out
    // names that sale and follows that very base. `danificado` (when given) tells whether the
    // file is there but no slot checks out; `outraVenda` whether that slot names another sale or
    // none (a slot written by an earlier version names none: it is never taken for this sale's);
    // `passado` whether a slot checks out and is not the answer (another sale's, or this sale's
    // over an older base).
    std::optional<QByteArray> le(const QByteArray &venda, const QByteArray &base, bool *danificado = nullptr,
                                 bool *outraVenda = nullptr, bool *passado = nullptr) const;
    // Forgets the records kept, whoever wrote them (the sale was stored or cancelled, or they are
    // another sale's). Not synced: a file left behind by a power cut names a coupon that is no
    // longer open. False, with the reason in `erro`, when the file is there and could not be
    // cleared: its marks are still there.
    bool esquece(QString *erro = nullptr);

    // Tests: asked before each write of the file; true stands for a write the disk refused.
    void setFalhaEscrita(std::function<bool()> falha) { m_falhaEscrita = std::move(falha); }

    QString arquivo() const { return m_arquivo; }

private:
    // One write of `n` bytes at `onde` on `fd`, whole; false (errno set) when it was not.
    bool escreve(int fd, const char *dados, size_t n, qint64 onde) const;

    QString m_arquivo;
    std::function<bool()> m_falhaEscrita;
    int m_fd = -1;
    int m_slot = -1;        // the slot the next record goes to (-1: not read yet)
    qint64 m_numero = 0;    // and its number
};

} // namespace corvane::sale::store
