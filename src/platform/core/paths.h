// The program folder and the mapping of the Windows paths that configuration may hold.
//
// The program folder (`PastaAplicativo`) holds BD/, CFG/, Schemas/, Report/ and the logs.
// It is the executable's folder unless CORVANE_PDV_HOME names another one.
// Folder columns and INI values may hold Windows paths: "\" is a separator, and a
// drive prefix ("C:\Corvanetek\") stands for the product root, the parent of the
// program folder, so "C:\Corvanetek\PDV\Report" is "<program folder>/Report" when
// the program folder is named PDV.
#pragma once

#include <QString>

namespace corvane {

// The program folder, absolute, without a trailing separator.
QString PastaAplicativo();

// Overrides the program folder for this process (tests); an empty text restores the default.
void setProgramFolder(const QString &folder);

// The product root: the parent of the program folder.
QString productRoot();

// Maps a path that may be written the Windows way to a local one:
// "\" becomes "/", a drive prefix becomes the product root, and a relative path
// is taken relative to the program folder. An empty text stays empty.
QString localPath(const QString &path);

// Joins a path below the program folder ("BD/DATPDV.FDB", "CFG\\cfg.ini").
QString programPath(const QString &relative);

// Finds a file in a folder by name, ignoring letter case. Answers the full path of the
// file found, or an empty text.
QString findFileIgnoringCase(const QString &folder, const QString &fileName);

} // namespace corvane
