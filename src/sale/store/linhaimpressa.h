// The key of the last coupon line the receipt printer printed, kept in a small file beside the
// local database (BD/linhaimpressa.txt).
//
// A line is committed to CUPOM_ITEM_TEMP with its awaiting-printer mark before the printer is
// asked. Once printed, the mark stays in the row until the sale's next write clears it in its
// own transaction; meanwhile this file tells that the printer did print it. So a printed line
// costs one small write here instead of a transaction of its own, and a recovery after a kill
// prints again only a line whose mark is there and whose key this file does not hold.
//
// The record is one fixed-size block written in place with one call, synchronously (as the
// database's pages are), so a kill leaves either the key before or the new one. Keys are unique
// within a sale; the file is emptied when a sale opens, so it never names a line of an earlier
// sale whose number came back.
#pragma once

#include <QString>

namespace corvane::sale::store {

class LinhaImpressa
{
public:
    // The file beside the local database under the program folder, or `arquivo`.
    explicit LinhaImpressa(QString arquivo = QString());
    ~LinhaImpressa();
    LinhaImpressa(const LinhaImpressa &) = delete;
    LinhaImpressa &operator=(const LinhaImpressa &) = delete;

    // Records `codigo` as printed. False when the file cannot be written (the caller then
    // clears the mark in the database at once).
    bool grava(const QString &codigo);
    // The key recorded last; empty when none (or the file cannot be read).
    QString le() const;
    // Nothing printed yet in this sale. False when the file cannot be emptied.
    bool esquece();

    QString arquivo() const { return m_arquivo; }

private:
    bool abre();

    QString m_arquivo;
    int m_fd = -1;
};

} // namespace corvane::sale::store
