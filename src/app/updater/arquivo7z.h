// The update archives through the 7-Zip command line ("7z", Debian's p7zip-full).
//
// 7-Zip is always started with an argument list, never through a shell: a path with blanks,
// quotes or a leading dash reaches it unchanged ("--" ends its switches). Every run has a
// time limit and its exit status decides: a run that fails is an error, never a success.
//
// 7-Zip never writes to the disk here: it lists the archive and streams the files' contents
// to us (`x -so`); the folders and files are created by `extrai` from the listing, so only what
// the listing declared, and passed the checks below, can reach the disk. The listing is 7-Zip's
// technical one without its headers (`l -ba -slt`): only the entries' blocks, so the archive's
// comment, which 7-Zip prints raw among the archive's own properties, is never read as an
// entry; a listing with any other line is refused. It is read as it comes and refused past
// `MaximoEntradas` entries, so an archive of millions of tiny files costs no more to judge than
// one just past the bound. A zip is judged on its own records before 7-Zip runs at all (7-Zip
// reads a zip's whole central directory before it lists anything): the end record's count and
// the central directory's file headers, counted no further than the bound. An archive named
// ".zip" must be a zip those records can count, or it never reaches 7-Zip: one that does not
// begin as a zip, has no end record or more than one, or whose central directory does not agree
// with its end record (where it begins, how long it is, how many entries it holds) is refused.
//
// Every run of 7-Zip is bounded as well (`Limites7z`): its address space and its processor time
// by the system (setrlimit in the child), its time on the clock by us (it is killed past it). A
// run stopped by a bound is a refusal that says which bound, never a success.
//
// Messages name an entry as `nomeLegivel` writes it: a name's control characters never reach
// a log or the screen.
#pragma once

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace corvane::app {

// One entry of an archive as 7-Zip lists it.
struct EntradaArquivo7z
{
    QString caminho;          // as stored ("\" taken as "/")
    bool pasta = false;
    qint64 tamanho = -1;      // unpacked bytes; -1 when the listing gives none
    bool ligacao = false;     // a symbolic or hard link (or a Windows reparse point)
    bool especial = false;    // a device, pipe or socket
    int modo = -1;            // the Unix permission bits (rwx only) when the listing has them
    QDateTime modificado;     // invalid when the listing has none
};

// The bounds of each run of 7-Zip. A listing of an update (tens of entries) takes 7-Zip a few
// megabytes and milliseconds; an extraction streams at most the update's bytes.
struct Limites7z
{
    qint64 memoriaBytes = qint64(512) << 20; // address space of every run
    int listagemCpuS = 30;                   // processor seconds of a listing or a test
    int listagemMs = 60 * 1000;              // clock time of a listing or a test
    int extracaoCpuS = 10 * 60;              // processor seconds of the extraction
    int extracaoMs = 10 * 60 * 1000;         // clock time of the extraction
};

class Arquivo7z
{
public:
    // The most entries an update archive may hold: a program's update brings tens of files
    // (the program, its reports and schemas), so a hundred times that is no real update.
    static constexpr int MaximoEntradas = 10000;

    explicit Arquivo7z(QString programa = QStringLiteral("7z"), Limites7z limites = {})
        : m_programa(std::move(programa)), m_limites(limites)
    {
    }

    // The archive is one named ".zip" (whatever the file's own name): it must be a zip its
    // records count. Any file that begins as a zip is judged so as well.
    Arquivo7z &comoZip()
    {
        m_zip = true;
        return *this;
    }

    // Tests the archive's integrity (7z t). False with the reason in `erro`.
    bool testa(const QString &arquivo, QString *erro) const;

    // The archive's entries, as listed (7z l -ba -slt). False with the reason in `erro`: the
    // archive holds more than MaximoEntradas entries (a zip's records say so, or the listing
    // goes past them), an archive named ".zip" is no zip its records can count, the listing
    // passed a bound of Limites7z, or it is defective ("arquivo compactado com
    // defeito (...)": 7-Zip failed, or its listing has a line that is no entry's).
    bool entradas(const QString &arquivo, QList<EntradaArquivo7z> *lista, QString *erro) const;

    // A name as messages show it: a control character, and the backslash that would make one
    // look written out, as "\xNN".
    static QString nomeLegivel(const QString &nome);
    // A text of messages (7-Zip's, the system's) with its control characters as "\xNN".
    static QString textoLegivel(const QString &texto);

    // What an installed file may be granted: `p` within what the process's umask allows, and
    // never written by group or others (a program nobody else may replace).
    static QFile::Permissions permissoesPermitidas(QFile::Permissions p);

    // Whether a stored path stays inside the folder it is extracted to: not absolute (no
    // leading "/" or "\", no drive "C:"), no ".." part, not empty.
    static bool caminhoSeguro(const QString &caminho);

    // Extracts the archive with its folders into `pasta` (which should be empty). Refused before
    // anything is written when an entry's path is not safe, an entry is a link or a special
    // file or has no size, or the files would unpack to more than `limiteBytes`. While
    // extracting, no file gets more bytes than the listing gave it: an archive whose contents
    // run past the listing is cut and refused, so at most `limiteBytes` reach the disk. False
    // with the reason in `erro`; `pasta` then holds whatever was written and is the caller's
    // to remove. Each file takes the listing's rwx bits as `permissoesPermitidas` lets it.
    bool extrai(const QString &arquivo, const QString &pasta, qint64 limiteBytes, QString *erro) const;

private:
    // Runs 7-Zip; answers its standard output, or sets `erro`.
    bool roda(const QStringList &argumentos, QString *saida, QString *erro) const;
    // Starts 7-Zip under the bounds of memory and processor time.
    void inicia(QProcess &p, const QStringList &argumentos, int cpuS) const;
    // Why a run that ended failing was stopped by a bound ("" when it was not).
    QString limitePassado(const QProcess &p, const QString &erros, int cpuS) const;
    QString limiteDeTempo(int ms) const;

    QString m_programa;
    Limites7z m_limites;
    bool m_zip = false;
};

} // namespace corvane::app
