// The keys of the coupon lines the receipt printer printed in the open sale, kept in a small file
// beside the local database (BD/linhaimpressa.txt), one per line.
//
// A line is committed to CUPOM_ITEM_TEMP with its awaiting-printer mark before the printer is
// asked. Once printed, its key is appended here and the mark stays in the row: clearing it would
// cost a transaction of its own, or an update in the next item's. So a mark found after a restart
// is a line the paper lacks unless this file names it, and a recovery prints only those.
//
// Each key goes out in one call, synchronously (as the database's pages do), so a kill leaves the
// file with or without that key, never a part of it. Keys are records of 64 bytes (the key, blanks,
// a line end) written in place over zeros laid down ahead, a block at a time: the synchronous
// write of a key then changes neither the file's size nor its blocks. The file is emptied when a
// sale opens, so it never names a line of an earlier sale whose number came back.
#pragma once

#include <QString>

namespace corvane::sale::store {

class LinhaImpressa
{
public:
    static constexpr qint64 Registro = 64;

    // The file beside the local database under the program folder, or `arquivo`.
    explicit LinhaImpressa(QString arquivo = QString());
    ~LinhaImpressa();
    LinhaImpressa(const LinhaImpressa &) = delete;
    LinhaImpressa &operator=(const LinhaImpressa &) = delete;

    // Records `codigo` as printed. False when the file cannot be written or the key does not
    // fit a record (the caller then clears the mark in the database).
    bool grava(const QString &codigo);
    // Whether `codigo` was recorded since the file was last emptied (false when it cannot be read).
    bool impressa(const QString &codigo) const;
    // Whether the file is there but is not what this class writes (emptied, cut in a key, or
    // overwritten): the keys it named may be lost.
    bool danificado() const;
    // Nothing printed yet in this sale. False when the file cannot be emptied.
    bool esquece();

    QString arquivo() const { return m_arquivo; }

private:
    bool abre();
    void fecha();

    QString m_arquivo;
    int m_fd = -1;
    qint64 m_proximo = 0; // the record the next key takes
    qint64 m_tamanho = 0; // the file's size (records and the zeros ahead)
};

} // namespace corvane::sale::store
