/*
 * Turns a till's port name into a PortTarget: a [Portas] entry in the configuration wins, an
 * unmapped name that looks like a path is used as that path, and anything else becomes a text file
 * in the program folder. A mapped value's cups: prefix gives a queue and a ",speed" suffix a baud
 * rate, while the path itself decides between serial tty, other /dev device and plain file. The
 * one-argument resolvePort keeps the parsed cfg.ini in a function-level static and parses it again
 * only when the file's stat or bytes change.
 */
#include "platform/ports/portmap.h"
#include "core/relogio.h"

#include "platform/core/inifile.h"
#include "platform/core/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <ctime>

#include <sys/stat.h>

namespace corvane::ports {

namespace {

QString normalisedName(const QString &port)
{
    QString name = port.trimmed();
    // Only trailing colons go, and never below two characters, so "LPT1:" becomes "LPT1" while a
    // bare drive "C:" stays as it is.
    while (name.endsWith(QLatin1Char(':')) && name.size() > 2)
        name.chop(1);
    return name;
}

bool isUncName(const QString &name)
{
    return name.startsWith(QLatin1String("\\\\")) || name.startsWith(QLatin1String("//"));
}

bool looksLikePath(const QString &name)
{
    // Shared-printer names are kept out so they reach the fallback file instead of being opened as
    // paths.
    if (isUncName(name))
        return false;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
           || drive.match(name).hasMatch();
}

bool isSerialDevice(const QString &path)
{
    if (path.startsWith(QLatin1String("/dev/pts/")) || path.startsWith(QLatin1String("/dev/serial/")))
        return true;
    if (!path.startsWith(QLatin1String("/dev/")))
        return false;
    const QString base = QFileInfo(path).fileName();
    // "/dev/ttyUSB0" and "/dev/rfcomm0" count as serial, while "/dev/usb/lp0" does not and becomes
    // a plain device in pathTarget.
    return base.startsWith(QLatin1String("tty")) || base.startsWith(QLatin1String("rfcomm"));
}

// A local path (device or file) as a target; `standsForPrinter` keeps what was written.
PortTarget pathTarget(const QString &port, const QString &rawPath, bool standsForPrinter)
{
    PortTarget t;
    t.port = port;
    t.path = localPath(rawPath);
    if (isSerialDevice(t.path)) {
        t.kind = PortTarget::Kind::Serial;
    } else if (t.path.startsWith(QLatin1String("/dev/"))) {
        t.kind = PortTarget::Kind::Device;
    } else {
        t.kind = PortTarget::Kind::File;
        // Only files reached without a mapping are emptied on opening; mapped files keep appending
        // as a printer would.
        t.truncate = !standsForPrinter;
    }
    return t;
}

PortTarget mappedTarget(const QString &port, const QString &value)
{
    static const QRegularExpression cupsPrefix(QStringLiteral("^cups:"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (cupsPrefix.match(value).hasMatch()) {
        PortTarget t;
        t.port = port;
        t.kind = PortTarget::Kind::Cups;
        // Five characters skip the "cups:" prefix: "cups: EPSON_TM20" gives the queue
        // "EPSON_TM20".
        t.path = value.mid(5).trimmed();
        t.mapped = true;
        return t;
    }
    QString path = value;
    int baud = 0;
    // The greedy first group ends at the last comma, so "/dev/ttyUSB0,115200" gives the path
    // "/dev/ttyUSB0" and speed 115200; a speed of 0 leaves the 9600 default.
    static const QRegularExpression speed(QStringLiteral("^(.*),\\s*(\\d+)$"));
    const QRegularExpressionMatch m = speed.match(value);
    if (m.hasMatch()) {
        path = m.captured(1).trimmed();
        baud = m.captured(2).toInt();
    }
    PortTarget t = pathTarget(port, path, true);
    t.mapped = true;
    if (baud > 0)
        t.baudRate = baud;
    return t;
}

QString fallbackFileName(const QString &name)
{
    QString base = name;
    while (base.startsWith(QLatin1Char('\\')) || base.startsWith(QLatin1Char('/')))
        base.remove(0, 1);
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9._-]"));
    // Example: "\\SERVIDOR\EPSON" loses its leading backslashes and the inner one becomes "_",
    // giving "SERVIDOR_EPSON.txt"; a name made only of slashes gives "PORTA.txt".
    base.replace(other, QStringLiteral("_"));
    if (base.isEmpty())
        base = QStringLiteral("PORTA");
    return base + QStringLiteral(".txt");
}

} // namespace

QString PortTarget::description() const
{
    switch (kind) {
    case Kind::Cups:
        return QStringLiteral("%1 (fila CUPS %2)").arg(port, path);
    case Kind::Serial:
        return QStringLiteral("%1 (%2, %3 bps)").arg(port, path).arg(baudRate);
    default:
        return QStringLiteral("%1 (%2)").arg(port, path);
    }
}

PortTarget resolvePort(const QString &port, const IniFile &cfg)
{
    const QString name = normalisedName(port);
    if (name.isEmpty()) {
        PortTarget t;
        t.port = port;
        return t; // empty path: opening reports the missing port
    }
    const QString value = cfg.readString(QString::fromLatin1(SecaoPortas), name).trimmed();
    // A mapped entry wins even over a name that itself looks like a path.
    if (!value.isEmpty())
        return mappedTarget(name, value);
    if (looksLikePath(name))
        return pathTarget(name, name, false);
    PortTarget t;
    t.port = name;
    t.kind = PortTarget::Kind::File;
    t.path = programPath(fallbackFileName(name));
    t.fallback = true;
    return t;
}

PortTarget resolvePort(const QString &port)
{
    struct MapaLido
    {
        QString path;
        QByteArray nativePath;
        timespec modified{};
        qint64 size = -1;
        QByteArray bytes;
        IniFile cfg;
        bool read = false;
    };
    static MapaLido mapa; // main thread: the printer layer's steps
    const QString path = programPath(QStringLiteral("CFG/cfg.ini"));
    // A different program path discards the cache, so this step reads the new file.
    if (mapa.path != path) {
        mapa.read = false;
        mapa.path = path;
        mapa.nativePath = QFile::encodeName(path);
    }
    // One stat per step: the file's time and size, compared as the system gives them.
    struct stat info {};
    const bool exists = ::stat(mapa.nativePath.constData(), &info) == 0;
    const timespec modified = exists ? info.st_mtim : timespec{};
    const qint64 size = exists ? qint64(info.st_size) : -1;
    // File times are coarse: a file changed in the last seconds is compared byte by byte.
    const bool assentado = exists && core::segundosDoSistema() - modified.tv_sec > 2;
    // A missing file compares as a zero time and size -1, so repeated calls without the file keep
    // the map already read.
    const bool mesmo = mapa.modified.tv_sec == modified.tv_sec && mapa.modified.tv_nsec == modified.tv_nsec
                       && mapa.size == size;
    // The parse is reused only when time and size match and the file is older than two seconds or
    // absent; otherwise the bytes are read and compared.
    if (mapa.read && mesmo && (assentado || !exists))
        return resolvePort(port, mapa.cfg);
    QByteArray bytes;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // A recent write that left the bytes unchanged keeps the parsed IniFile; a file that cannot be
    // opened reads as empty bytes.
    if (!mapa.read || bytes != mapa.bytes) {
        mapa.cfg = IniFile(path);
        mapa.bytes = bytes;
    }
    mapa.modified = modified;
    mapa.size = size;
    mapa.read = true;
    return resolvePort(port, mapa.cfg);
}

} // namespace corvane::ports
