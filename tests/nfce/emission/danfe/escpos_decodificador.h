// A small reader of the receipt printer's byte stream for the tests: the text it prints (code
// page 850 read back) and the images it draws — a raster image as its dots, a native QR command
// as the symbol the printer would draw from the stored text at the module size given.
#pragma once

#include "report/escpos.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <qrencode.h>

namespace corvane::nfce::teste {

// Result of one decode. The fields fill in stream order. When an unknown command or control byte
// is met, decoding stops with erro set, so texto, imagens and cortes then hold only what came
// before it.
struct Impressao
{
    QString texto;        // lines as printed, images as "[imagem]" lines
    QList<QImage> imagens;
    // Counts GS V commands; each one also adds a "[corte]" line to texto.
    int cortes = 0;
    QString erro;         // an unknown command
};

// Draws the symbol libqrencode makes from the text, at error-correction level M and automatic
// version (0), with each module a modulo-by-modulo black square. A 21-module symbol at modulo 3
// gives a 63×63 image; a failed encoding gives a null QImage.
inline QImage ImagemQrNativo(const QByteArray &dados, int modulo)
{
    QRcode *qr = QRcode_encodeData(int(dados.size()), reinterpret_cast<const unsigned char *>(dados.constData()), 0,
                                   QR_ECLEVEL_M);
    if (!qr)
        return QImage();
    QImage img(qr->width * modulo, qr->width * modulo, QImage::Format_Grayscale8);
    img.fill(255);
    for (int y = 0; y < qr->width * modulo; ++y)
        for (int x = 0; x < qr->width * modulo; ++x)
            if (qr->data[(y / modulo) * qr->width + x / modulo] & 1)
                img.setPixel(x, y, qRgb(0, 0, 0));
    QRcode_free(qr);
    return img;
}

inline Impressao Decodificar(const QByteArray &b)
{
    // Reverse code page 850 table, built from report::toCodePage850 itself over U+00A0–U+00FF so
    // that decoding agrees with the encoder. Characters the encoder turns into "?" get no entry.
    QHash<char, QChar> cp850;
    for (char16_t u = 0xA0; u <= 0xFF; ++u) {
        const QByteArray c = report::toCodePage850(QString(QChar(u)));
        if (c != "?")
            cp850.insert(c.at(0), QChar(u));
    }
    Impressao r;
    // Module size for symbols stored from here on; a size command in the stream replaces it.
    int modulo = 3;
    // Bytes past the end read as 0, so a truncated command yields zeros instead of reading out of
    // range.
    auto u8 = [&b](qsizetype i) { return i < b.size() ? uchar(b.at(i)) : 0; };
    for (qsizetype i = 0; i < b.size();) {
        const uchar c = u8(i);
        if (c == 0x1B) {
            const uchar cmd = u8(i + 1);
            // ESC @ is two bytes long. ESC t, !, a and d carry one parameter byte, so they take
            // three.
            if (cmd == '@')
                i += 2;
            else if (cmd == 't' || cmd == '!' || cmd == 'a' || cmd == 'd')
                i += 3;
            else {
                r.erro = QStringLiteral("ESC %1").arg(cmd);
                return r;
            }
        } else if (c == 0x1D && u8(i + 1) == 'v' && u8(i + 2) == '0') {
            // GS v 0 raster: byte i+3 is skipped, then come the width in bytes and the height in
            // dots, each two bytes little endian, then h rows of wb bytes with the leftmost dot in
            // the high bit. For example, wb = 2 and h = 3 read 6 data bytes into a 16×3 image.
            const int wb = u8(i + 4) | (u8(i + 5) << 8);
            const int h = u8(i + 6) | (u8(i + 7) << 8);
            QImage img(wb * 8, h, QImage::Format_Grayscale8);
            img.fill(255);
            qsizetype p = i + 8;
            for (int y = 0; y < h; ++y)
                for (int xb = 0; xb < wb; ++xb, ++p)
                    for (int bit = 0; bit < 8; ++bit)
                        if (u8(p) & (0x80 >> bit))
                            img.setPixel(xb * 8 + bit, y, qRgb(0, 0, 0));
            r.imagens.append(img);
            r.texto += QStringLiteral("[imagem]");
            // p already stands past the last data byte, so decoding resumes right after the image.
            i = p;
        } else if (c == 0x1D && u8(i + 1) == '(' && u8(i + 2) == 'k') {
            // GS ( k has a two-byte little-endian length and then that many body bytes; a body of
            // any other kind is skipped whole by the length.
            const int len = u8(i + 3) | (u8(i + 4) << 8);
            const QByteArray corpo = b.mid(i + 5, len);
            // A body of 0x31 0x43 sets the module size from its third byte. A body of 0x31 0x50
            // 0x30 stores the text, which is drawn here, at store time, with the size in force. A
            // body of 0x31 0x51 0x30 prints the symbol and only adds the "[qrcode]" marker to
            // texto.
            if (corpo.startsWith("\x31\x43"))
                modulo = uchar(corpo.at(2));
            else if (corpo.startsWith("\x31\x50\x30"))
                r.imagens.append(ImagemQrNativo(corpo.mid(3), modulo));
            else if (corpo.startsWith("\x31\x51\x30"))
                r.texto += QStringLiteral("[qrcode]");
            i += 5 + len;
        } else if (c == 0x1D && u8(i + 1) == 'V') {
            // GS V is taken as four bytes: the command and two parameters.
            ++r.cortes;
            r.texto += QStringLiteral("[corte]\n");
            i += 4;
        } else if (c == '\n') {
            r.texto += u'\n';
            ++i;
        } else if (c < 0x20) {
            // Any other control byte, carriage return included, is an error and ends decoding.
            r.erro = QStringLiteral("byte %1").arg(c);
            return r;
        } else {
            // ASCII bytes stand for themselves. A byte from 0x80 up goes through the table and
            // becomes "?" when the table has no entry for it.
            r.texto += c < 0x80 ? QChar(c) : cp850.value(char(c), QChar(u'?'));
            ++i;
        }
    }
    return r;
}

// The image on white with a quiet zone, ready for zbarimg.
inline QImage ComMargem(const QImage &img, int margem = 40)
{
    // White canvas margem pixels wider on each side: a 63×63 image with the default 40 gives
    // 143×143.
    QImage out(img.width() + 2 * margem, img.height() + 2 * margem, QImage::Format_Grayscale8);
    out.fill(255);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            out.setPixel(x + margem, y + margem, img.pixel(x, y));
    return out;
}

} // namespace corvane::nfce::teste
