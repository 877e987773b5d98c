// Reads a receipt printer's byte stream as an ESC/POS printer prints it: the lines of text in
// the character table the stream selected last (ESC t: 0 code page 437, 2 code page 850, 16
// Windows-1252; 437 after power-on and ESC @), which characters came out emphasised (ESC E n,
// ESC G n, ESC ! n), and the paper cuts. Every command takes the parameters the ESC/POS command
// set gives it — a command sent without its parameter takes the next letter of the text, as the
// printer would. Pictures (GS v 0, GS ( k) are read past; an ESC sequence the command set does
// not define is taken as the two bytes it is and listed.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvane::test {

struct PapelEscPos
{
    struct Linha
    {
        QString texto;   // as printed (CR and the commands gone)
        QString negrito; // the same line with every character not emphasised as a blank
    };
    QList<Linha> linhas;          // one per LF; the last one is what follows the last LF
    int cortes = 0;
    QStringList desconhecidos;    // the ESC sequences the command set does not define ("ESC 48")
    QString erro;                 // a character table the reader does not know, a stream cut short

    // The texts of the lines.
    QStringList textos() const;
    // The index of the first line from `de` whose text contains `parte` (-1 when none).
    qsizetype acha(const QString &parte, qsizetype de = 0) const;
};

PapelEscPos LeEscPos(const QByteArray &bytes);

} // namespace corvane::test
