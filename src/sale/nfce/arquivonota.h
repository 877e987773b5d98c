// Where an authorised note's file is kept. The note is saved in the folder of the month it was
// issued in, while the coupon row holds the business date: a sale made after midnight of a
// month's last day is dated in one month and filed in the next. The places to look are the
// business date's folder first (the usual case), then the folder of the month written in the
// access key (positions 3 to 6: year and month of issue).
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace corvane::nfce {
class TArquivosConfNFe;
}

namespace corvane::sale::nfce {

// The year and month of issue written in an access key, as the first day of that month; an
// invalid date when the key does not hold them.
QDate mesDaChave(const QString &chave);

// The candidate paths of the note's "<key>-nfe.xml" under the component's note folder, without
// repeats, the business date's first.
QStringList arquivosNotaTransmitida(corvane::nfce::TArquivosConfNFe &arquivos, const QDate &data,
                                    const QString &cnpj, const QString &ie, const QString &chave);

// The first candidate that exists, or the business date's one when none does (the name a
// "not found" message shows).
QString arquivoNotaTransmitida(corvane::nfce::TArquivosConfNFe &arquivos, const QDate &data, const QString &cnpj,
                               const QString &ie, const QString &chave);

} // namespace corvane::sale::nfce
