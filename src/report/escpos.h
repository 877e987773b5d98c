// The receipt printer's byte stream of a prepared report (ESC/POS command set, code page 850).
//
// Every line goes out as text with the printer's control codes: ESC @ and ESC t 2 once, ESC !
// for bold and double size, LF after each line; pictures centred with ESC a. A QR code goes
// either as the printer's own QR command (GS ( k: model 2, error correction M, the module size
// that gives the printed width) or as a raster image (GS v 0) at a whole number of dots per
// module (the template's `qr` attribute chooses, else the options); other pictures as raster
// images. The paper is fed and cut after each copy.
#pragma once

#include "report/report.h"

#include <QByteArray>

namespace corvane::report {

struct ReceiptOptions
{
    enum class QrMode { Native, Raster };
    QrMode qrMode = QrMode::Raster;
    int copies = 1;
    int feedLines = 4; // fed before the cut
    bool cut = true;
    double dotsPerMm = 8; // 203 dpi
};

QByteArray receiptBytes(const PreparedReport &report, const ReceiptOptions &options = {});

// A text in code page 850 (the characters it lacks become "?"; dashes and quotes their ASCII
// forms; control characters a blank, so that text never carries a printer command).
QByteArray toCodePage850(const QString &text);

// The module-exact raster of a module picture: each module `dotsPerModule` dots square.
QImage scaleModules(const QImage &modules, int dotsPerModule);

} // namespace corvane::report
