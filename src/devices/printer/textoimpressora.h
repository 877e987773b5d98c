// The receipt printer's text: its code page, filling and alignment, and the accent folding the
// pole display shows.
#pragma once

#include <QByteArray>
#include <QString>

namespace corvane::devices {

// The receipt printer's code page: 50 accented Latin-1 letters become the printer's byte
// (carried as the QChar of that byte value, 0x80-0xFF) or a plain letter; other characters
// are unchanged. `textoParaBytes` turns such a text into the bytes sent to the port.
QString ConverteTextoImpressora(const QString &texto);
QByteArray textoParaBytes(const QString &textoImpressora);

// Converts the text for the printer, then fills and cuts it to `largura`:
// modo 0 fills on the right, 1 on the left, 2 centres it in `largura` (or `largura` - 1 when
// odd); the first characters are kept when it is cut. Other modes only convert.
QString AlinhaTexto(const QString &texto, int largura, const QString &preenchimento, int modo);

// Folds the 50 accented letters (and ª º) to plain ASCII.
QString RemoveAcentos(const QString &texto);

} // namespace corvane::devices
