/*
 * Turns a prepared report into one ESC/POS job. receiptBytes writes the printer set-up, then each
 * page's lines in order as text, blank feeds or pictures; text goes through toCodePage850,
 * pictures through appendNativeQr or appendRaster. The finished body is copied with the feed and
 * cut appended, and that copy is repeated once per requested copy. cp850Map reverses the code-page
 * table once, on first use, so converting a character is a single hash lookup.
 */
#include "report/escpos.h"

#include <QHash>

#include <cmath>

namespace corvane::report {

namespace {

// Code page 850, bytes 0x80 to 0xFF; 0 where the byte is no Latin-1 character.
const char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0,      0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0,      0,      0,      0,      0,      0x00C1, 0x00C2, 0x00C0, 0x00A9, 0,      0,      0,
    0,      0x00A2, 0x00A5, 0,      0,      0,      0,      0,      0,      0,      0x00E3, 0x00C3,
    0,      0,      0,      0,      0,      0,      0,      0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0,      0x00CD, 0x00CE, 0x00CF, 0,      0,      0,      0,      0x00A6, 0x00CC, 0,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0,      0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0,      0x00A0,
};

// Built once in a function-local static; table entries left 0 are skipped, so a character maps to
// a byte only where the table names it.
const QHash<char16_t, char> &cp850Map()
{
    static const QHash<char16_t, char> map = [] {
        QHash<char16_t, char> m;
        for (int i = 0; i < 128; ++i)
            if (kCp850High[i])
                m.insert(kCp850High[i], char(0x80 + i));
        return m;
    }();
    return map;
}

void appendRaster(QByteArray &out, const QImage &image)
{
    // GS v 0: m=0, width in bytes, height in dots, one bit per dot, dark = 1.
    const QImage mono = image.convertToFormat(QImage::Format_Grayscale8);
    // Rounds up to whole bytes: a 385-dot image needs (385 + 7) / 8 = 49 bytes per row, the last
    // one holding one dot and seven blank bits.
    const int widthBytes = (mono.width() + 7) / 8;
    const int height = mono.height();
    out += "\x1D\x76\x30";
    out += char(0);
    // Width and height go low byte first, two bytes each: 49 is sent as 49, 0 and a 300-dot height
    // as 44, 1.
    out += char(widthBytes & 0xFF);
    out += char((widthBytes >> 8) & 0xFF);
    out += char(height & 0xFF);
    out += char((height >> 8) & 0xFF);
    for (int y = 0; y < height; ++y) {
        const uchar *line = mono.constScanLine(y);
        for (int xb = 0; xb < widthBytes; ++xb) {
            uchar byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = xb * 8 + bit;
                // A grey below 128 prints as a dot; the most significant bit is the leftmost dot,
                // and bits past the image's width stay 0, printing nothing.
                if (x < mono.width() && line[x] < 128)
                    byte |= uchar(0x80 >> bit);
            }
            out += char(byte);
        }
    }
}

void appendNativeQr(QByteArray &out, const QString &text, int moduleDots)
{
    const QByteArray data = text.toUtf8();
    // Each GS ( k function carries the two-byte little-endian length of its body before the body.
    auto fn = [&out](const QByteArray &body) {
        out += "\x1D\x28\x6B";
        out += char(body.size() & 0xFF);
        out += char((body.size() >> 8) & 0xFF);
        out += body;
    };
    fn(QByteArray("\x31\x41\x32\x00", 4));                   // model 2
    // The module size is held to 1..16 dots whatever the caller computed.
    fn(QByteArray("\x31\x43", 2) + char(qBound(1, moduleDots, 16))); // module size
    fn(QByteArray("\x31\x45\x31", 3));                       // error correction M
    // The QR text goes as UTF-8, unlike the text lines, which go in code page 850.
    fn(QByteArray("\x31\x50\x30", 3) + data);                // store the data
    fn(QByteArray("\x31\x51\x30", 3));                       // print it
}

} // namespace

QByteArray toCodePage850(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    const auto &map = cp850Map();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F) {
            // Data never reaches the printer as a command (a name holding ESC or GS could open
            // the drawer, cut or reset): commands come from the template only.
            out += ' ';
        } else if (u < 0x80) {
            // ASCII passes through unchanged, as code page 850 shares it.
            out += char(u);
        } else if (const auto it = map.constFind(u); it != map.constEnd()) {
            out += *it;
        } else if (u == 0x2013 || u == 0x2014) {
            out += '-';
        } else if (u == 0x2018 || u == 0x2019) {
            out += '\'';
        } else if (u == 0x201C || u == 0x201D) {
            out += '"';
        } else {
            // Any character neither in the table nor among the dashes and quotes above becomes
            // "?", still one byte per character, so columns keep their width.
            out += '?';
        }
    }
    return out;
}

QImage scaleModules(const QImage &modules, int dotsPerModule)
{
    // A factor below 1 becomes 1, so the raster is never smaller than the module picture itself.
    dotsPerModule = qMax(1, dotsPerModule);
    // Nearest neighbour at a whole factor keeps every module square and sharp.
    return modules.convertToFormat(QImage::Format_Grayscale8)
        .scaled(modules.width() * dotsPerModule, modules.height() * dotsPerModule,
                Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QByteArray receiptBytes(const PreparedReport &report, const ReceiptOptions &options)
{
    QByteArray job;
    job += "\x1B\x40";     // initialise
    job += "\x1B\x74\x02"; // code page 850
    for (const PreparedPage &page : report.pages) {
        for (const PreparedLine &line : page.lines) {
            switch (line.kind) {
            case PreparedLine::Kind::Text:
            case PreparedLine::Kind::Rule: {
                // ESC ! bits: 0x08 bold, 0x30 double height and width; a plain line has mode 0 and
                // sends no mode bytes at all.
                const char mode = char((line.bold ? 0x08 : 0) | (line.big ? 0x30 : 0));
                if (mode) {
                    job += "\x1B\x21";
                    job += mode;
                }
                QString text = line.text;
                // Trailing blanks print nothing, so they are dropped to shorten the job.
                while (text.endsWith(u' '))
                    text.chop(1);
                job += toCodePage850(text);
                job += '\n';
                if (mode)
                    job += QByteArray("\x1B\x21\x00", 3);
                break;
            }
            case PreparedLine::Kind::Space:
                job += '\n';
                break;
            case PreparedLine::Kind::Picture: {
                const int targetDots =
                    qMin(report.dots, int(std::lround(line.sizeMm * options.dotsPerMm)));
                job += "\x1B\x61";
                job += char(line.align == Align::Left ? 0 : line.align == Align::Right ? 2 : 1);
                if (line.picture.modules) {
                    // Whole dots per module: a 29-module QR at 384 dots gets 384 / 29 = 13 dots
                    // per module, 377 dots wide, a little narrower than asked.
                    const int perModule = qMax(1, targetDots / qMax(1, line.picture.image.width()));
                    // The template's `qr` attribute wins when set, any value but "native" meaning
                    // raster; only an empty attribute defers to the options.
                    const bool native = report.qr.isEmpty()
                                            ? options.qrMode == ReceiptOptions::QrMode::Native
                                            : report.qr == u"native";
                    // The native command needs the QR's text; without it the module picture is
                    // sent as a raster even in native mode.
                    if (native && !line.picture.qrText.isEmpty())
                        appendNativeQr(job, line.picture.qrText, perModule);
                    else
                        appendRaster(job, scaleModules(line.picture.image, perModule));
                } else {
                    const QImage scaled =
                        line.picture.image.scaledToWidth(qMax(8, targetDots), Qt::SmoothTransformation);
                    appendRaster(job, scaled);
                }
                job += '\n';
                // Alignment goes back to left so the text lines that follow start at the margin.
                job += QByteArray("\x1B\x61\x00", 3);
                break;
            }
            }
        }
    }
    // Feed and cut are appended to each copy, so every copy comes out fed and cut on its own.
    QByteArray copy = job;
    if (options.feedLines > 0) {
        copy += "\x1B\x64";
        // ESC d takes a single byte, so a feed of more than 255 lines is capped at 255.
        copy += char(qMin(options.feedLines, 255));
    }
    if (options.cut)
        copy += QByteArray("\x1D\x56\x42\x00", 4);
    QByteArray all;
    // A copies value of 0 or less still yields one copy.
    for (int i = 0; i < qMax(1, options.copies); ++i)
        all += copy;
    return all;
}

} // namespace corvane::report
