// Where a printer port name sends its bytes on this platform.
//
// The till names its receipt printer and cash drawer the Windows way ("LPT1", "COM1", a
// shared printer "\\SERVIDOR\EPSON", or a file path). CFG/cfg.ini maps such names, in the
// section [Portas], to what stands for them here:
//
//   [Portas]
//   LPT1=/dev/usb/lp0          ; a device file, written as is
//   COM1=/dev/ttyUSB0,115200   ; a serial device (tty), opened through QtSerialPort
//   \\SERVIDOR\EPSON=cups:EPSON_TM20   ; a CUPS queue, each job sent raw with "lp -o raw"
//   LPT2=C:\Corvanetek\PDV\cozinha.txt ; a file that stands for the printer
//
// Names are matched ignoring letter case and a trailing ":" ("LPT1:"). A serial device
// without a speed runs at 9600 baud, 8 data bits, no parity, one stop bit.
//
// A name that is not mapped:
//  - a path ("/dev/usb/lp0", "C:\PDV\cupom.txt", "saida/cupom.txt") is used as it is,
//    Windows paths mapped by localPath(); paths under /dev are devices, others are files
//    that every opening empties (a port named by a file holds what was written since it
//    was last opened);
//  - any other name (LPT1, COM1, a shared printer) falls back to the file
//    "<program folder>/<name>.txt", characters other than letters, digits, "-", "_" and
//    "." replaced by "_" ("\\SERVIDOR\EPSON" -> "SERVIDOR_EPSON.txt").
//
// Targets that stand for a printer (every mapped target and the fallback file) keep what
// was written before: bytes are appended, as a printer keeps what it printed.
#pragma once

#include <QString>

namespace corvane {
class IniFile;
}

namespace corvane::ports {

struct PortTarget
{
    enum class Kind {
        File,    // a regular file (created when missing)
        Device,  // a device file that must exist (parallel or USB printer)
        Serial,  // a tty, through QtSerialPort
        Cups,    // a CUPS queue, raw jobs
    };

    QString port;          // the name as the till gave it
    Kind kind = Kind::File;
    QString path;          // file or device path, or the CUPS queue name
    int baudRate = 9600;   // Serial only
    bool truncate = false; // File only: the opening empties the file
    bool mapped = false;   // found in [Portas]
    bool fallback = false; // the "<program folder>/<name>.txt" stand-in

    // "LPT1 (/dev/usb/lp0)", "LPT1 (fila CUPS EPSON)": used in error texts.
    QString description() const;
};

inline constexpr const char *SecaoPortas = "Portas";

// Resolves a port name through `cfg` (section [Portas]).
PortTarget resolvePort(const QString &port, const IniFile &cfg);

// Resolves a port name through the program folder's CFG/cfg.ini. The map is read once and
// again only when the file changed (its time, size or presence), so a changed map takes effect
// at the next print and a print costs a stat, not a read of the file.
PortTarget resolvePort(const QString &port);

} // namespace corvane::ports
