// The update archives through the 7-Zip command line ("7z", Debian's p7zip-full).
//
// 7-Zip is always started with an argument list, never through a shell: a path with blanks,
// quotes or a leading dash reaches it unchanged ("--" ends its switches). Every run has a
// time limit and its exit status decides: a run that fails is an error, never a success.
#pragma once

#include <QString>
#include <QStringList>

namespace corvane::app {

class Arquivo7z
{
public:
    explicit Arquivo7z(QString programa = QStringLiteral("7z"), int limiteMs = 10 * 60 * 1000)
        : m_programa(std::move(programa)), m_limiteMs(limiteMs)
    {
    }

    // Tests the archive's integrity (7z t). False with the reason in `erro`.
    bool testa(const QString &arquivo, QString *erro) const;

    // The paths of the archive's entries, as stored. False with the reason in `erro`.
    bool entradas(const QString &arquivo, QStringList *caminhos, QString *erro) const;

    // Whether a stored path stays inside the folder it is extracted to: not absolute (no
    // leading "/" or "\", no drive "C:"), no ".." part, not empty.
    static bool caminhoSeguro(const QString &caminho);

    // Tests the archive, refuses it when an entry's path is not safe, and extracts it with its
    // folders into `pasta` (which should be empty). False with the reason in `erro`.
    bool extrai(const QString &arquivo, const QString &pasta, QString *erro) const;

private:
    // Runs 7-Zip; answers its standard output, or sets `erro`.
    bool roda(const QStringList &argumentos, QString *saida, QString *erro) const;

    QString m_programa;
    int m_limiteMs;
};

} // namespace corvane::app
