/*
 * Resolves the program folder and maps configuration paths onto it. PastaAplicativo chooses, in
 * order, the override set by setProgramFolder, the CORVANE_PDV_HOME variable, the executable's
 * folder and the current folder. productRoot, localPath, programPath and findFileIgnoringCase are
 * all built on it, so an override moves every path they answer.
 */
#include "platform/core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace corvane {

namespace {
QString &programFolderOverride()
{
    // Function-local static, so the override exists at first use whatever the order of static
    // initialisation.
    static QString folder;
    return folder;
}

QString withoutTrailingSeparator(QString path)
{
    // Keeps a lone "/" so that the root folder does not become an empty text.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
} // namespace

QString PastaAplicativo()
{
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    const QString home = qEnvironmentVariable("CORVANE_PDV_HOME");
    if (!home.isEmpty())
        return withoutTrailingSeparator(QDir::cleanPath(QDir(home).absolutePath()));
    // applicationDirPath needs an application object; before one exists the current folder is
    // used.
    if (QCoreApplication::instance())
        return withoutTrailingSeparator(QCoreApplication::applicationDirPath());
    return withoutTrailingSeparator(QDir::currentPath());
}

void setProgramFolder(const QString &folder)
{
    programFolderOverride() =
        folder.isEmpty() ? QString() : withoutTrailingSeparator(QDir::cleanPath(QDir(folder).absolutePath()));
}

QString productRoot()
{
    QDir dir(PastaAplicativo());
    dir.cdUp();
    return withoutTrailingSeparator(dir.absolutePath());
}

QString localPath(const QString &path)
{
    if (path.trimmed().isEmpty())
        return {};
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:/*"));
    const auto match = drive.match(p);
    if (match.hasMatch()) {
        // "C:/Corvanetek/PDV/x": the first folder after the drive is the product root.
        QString rest = p.mid(match.capturedLength());
        const int slash = rest.indexOf(QLatin1Char('/'));
        // "C:\Corvanetek\PDV\Report" gives rest "Corvanetek/PDV/Report", then "PDV/Report" below
        // the product root; "C:\Corvanetek" has no slash and maps to the product root itself.
        rest = slash < 0 ? QString() : rest.mid(slash + 1);
        return withoutTrailingSeparator(QDir::cleanPath(productRoot() + QLatin1Char('/') + rest));
    }
    if (QDir::isAbsolutePath(p))
        return withoutTrailingSeparator(QDir::cleanPath(p));
    return withoutTrailingSeparator(QDir::cleanPath(PastaAplicativo() + QLatin1Char('/') + p));
}

QString programPath(const QString &relative)
{
    QString r = relative;
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Leading separators are stripped, so "/BD/x" and "\BD\x" still land below the program folder
    // instead of being taken as absolute.
    while (r.startsWith(QLatin1Char('/')))
        r.remove(0, 1);
    return QDir::cleanPath(PastaAplicativo() + QLatin1Char('/') + r);
}

QString findFileIgnoringCase(const QString &folder, const QString &fileName)
{
    const QDir dir(localPath(folder));
    if (!dir.exists() || fileName.isEmpty())
        return {};
    // The exact name is tried first; only when it is absent is the listing scanned, answering the
    // first case-insensitive match.
    if (QFileInfo::exists(dir.filePath(fileName)))
        return dir.filePath(fileName);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries) {
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return {};
}

} // namespace corvane
