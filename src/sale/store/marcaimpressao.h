// The closing record as the marks of a print job leave it (the job's printer steps begun, and the
// document issued before them), kept in a small file beside the local database
// (marcaimpressao.txt) instead of a transaction of its own.
//
// The file says which record it follows: the open coupon and the record's text as the database
// holds them when the marks are made. It counts only while the database still holds that very
// text for that coupon; any later save of the record in the database is newer and the file is
// passed over. So a stop after the marks finds the record with them, exactly as if they had been
// saved in the database, and a file left from an earlier sale or an earlier save names nothing.
//
// The file is one block written in place in one call, synchronously (as the database's pages
// are): a kill leaves the earlier block or the new one. A block that does not check out (a power
// cut in the middle of the write, before anything was printed) is taken as no marks.
#pragma once

#include <QByteArray>
#include <QString>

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

    // Keeps `registro` as the record that follows `base` (the open coupon and the record's text in
    // the database). False when nothing was kept (too long, or the file cannot be written).
    bool grava(const QByteArray &base, const QByteArray &registro);
    // The record kept over `base`, when the file holds one whole that follows that very base.
    std::optional<QByteArray> le(const QByteArray &base) const;
    // Forgets the record kept (the sale was stored or cancelled). Not synced: a file left behind
    // names a coupon that is no longer open.
    void esquece();

    QString arquivo() const { return m_arquivo; }

private:
    QString m_arquivo;
    int m_fd = -1;
    bool m_gravado = false; // this process wrote a record that was not yet forgotten
};

} // namespace corvane::sale::store
