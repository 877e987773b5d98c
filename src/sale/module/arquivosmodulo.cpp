/*
 * Handles the file exchange with the companion: the folder paths, picking the next command file
 * and its id, probing for a writer's lock, a size-capped read, parsing a command document,
 * building a reply, and writing through a ".tmp" file renamed into place. leComando builds on
 * leArquivoModulo, and Responde_Modulo on documentoResposta and gravaAtomico. No state is kept
 * between calls.
 */
#include "sale/module/arquivosmodulo.h"

#include "platform/core/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace corvane::sale::modulo {

QString pastaModulo() { return programPath(QStringLiteral("corvane_module")); }

QString pastaComandos() { return pastaModulo() + QStringLiteral("/Comandos"); }

void LimpaPasta(const QString &pasta)
{
    // Recurses into sub-folders and includes hidden and system files; a file that cannot be
    // removed is skipped silently.
    QDirIterator it(pasta, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::remove(it.next());
}

QString GeraMD5(const QString &texto)
{
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Md5).toHex()).toUpper();
}

bool gravaAtomico(const QString &arquivo, const QByteArray &dados, QString *erro, bool soDono)
{
    // The temporary file sits in the target's folder, so the rename stays on one file system and
    // replaces any earlier file in one step. A folder that cannot be created shows up as the open
    // failure below.
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    const QString temporario = arquivo + QStringLiteral(".tmp");
    QFile f(temporario);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (erro)
            *erro = QStringLiteral("%1: %2").arg(temporario, f.errorString());
        return false;
    }
    if (soDono)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // fsync runs only after a complete write and flush, so the data reaches the disk before the
    // rename gives it the final name. Its own result is not checked.
    const bool escrito = f.write(dados) == dados.size() && f.flush();
    if (escrito)
        ::fsync(f.handle());
    f.close();
    if (!escrito || ::rename(QFile::encodeName(temporario).constData(), QFile::encodeName(arquivo).constData()) != 0) {
        if (erro)
            *erro = QStringLiteral("%1 não gravado.").arg(arquivo);
        QFile::remove(temporario);
        return false;
    }
    return true;
}

bool ArquivoEmUso(const QString &arquivo)
{
    const int fd = ::open(QFile::encodeName(arquivo).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    // The non-blocking exclusive flock fails while another open file holds a flock lock, and any
    // other failure also counts as in use. A lock that is obtained is released at once. Only flock
    // locks are detected.
    const bool emUso = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!emUso)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return emUso;
}

QString proximoComando(const QString &pasta)
{
    QFileInfo escolhido;
    const QFileInfoList lista = QDir(pasta).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &fi : lista) {
        const QString nome = fi.fileName();
        // 11 is the length of "COMANDO" plus ".xml", which keeps idComando's arithmetic valid;
        // "COMANDO.xml" itself passes, with an empty id.
        if (!nome.startsWith(QLatin1String("COMANDO")) || !nome.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)
            || nome.size() < 11)
            continue;
        // The list is in name order and only a strictly older time replaces the choice, so among
        // equal times the first name wins.
        if (!escolhido.exists() || fi.lastModified() < escolhido.lastModified())
            escolhido = fi;
    }
    return escolhido.exists() ? escolhido.absoluteFilePath() : QString();
}

QString idComando(const QString &arquivo)
{
    const QString nome = QFileInfo(arquivo).fileName();
    // Drops the 7 prefix characters and the 4 of the extension: "COMANDO42.xml" (13 characters)
    // gives mid(7, 2) = "42".
    return nome.mid(7, nome.size() - 11);
}

LeituraModulo leArquivoModulo(const QString &arquivo, QByteArray *dados)
{
    dados->clear();
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return LeituraModulo::Ausente;
    // One byte past the cap tells a larger file (or one still growing) without reading it all.
    *dados = f.read(TamanhoMaximoArquivoModulo + 1);
    // With the 1048576-byte cap, up to 1048577 bytes are read: a file of exactly the cap is Lido,
    // and one byte more is Grande. A read error leaves dados empty and still reports Lido. dados
    // must not be null.
    if (dados->size() > TamanhoMaximoArquivoModulo) {
        dados->clear();
        return LeituraModulo::Grande;
    }
    return LeituraModulo::Lido;
}

// erro is written on every failure path, so it must not be null.
std::optional<ComandoModulo> leComando(const QString &arquivo, QString *erro)
{
    QByteArray dados;
    switch (leArquivoModulo(arquivo, &dados)) {
    case LeituraModulo::Ausente:
        *erro = QStringLiteral("Arquivo desapereceu.");
        return std::nullopt;
    case LeituraModulo::Grande:
        *erro = QStringLiteral("Problema na leitura de comando. Arquivo maior que %1 bytes.")
                    .arg(TamanhoMaximoArquivoModulo);
        return std::nullopt;
    case LeituraModulo::Lido:
        break;
    }
    QXmlStreamReader x(dados);
    if (!x.readNextStartElement() || x.name() != QLatin1String("CORVANE")) {
        *erro = QStringLiteral("Node não encontrada. ") + (x.hasError() ? x.errorString() : QStringLiteral("CORVANE"));
        return std::nullopt;
    }
    std::optional<QString> tipo;
    QString texto;
    // Only the root's direct children are visited, and a repeated tipo or texto keeps its last
    // value. Only tipo is trimmed.
    while (x.readNextStartElement()) {
        if (x.name() == QLatin1String("tipo"))
            tipo = x.readElementText().trimmed();
        else if (x.name() == QLatin1String("texto"))
            texto = x.readElementText();
        else
            x.skipCurrentElement();
    }
    if (x.hasError()) {
        *erro = QStringLiteral("Problema na leitura de comando. ") + x.errorString();
        return std::nullopt;
    }
    bool ok = false;
    // A missing tipo leaves ok false, as non-numeric text does; " 7 " is trimmed above and gives
    // 7.
    const int n = tipo ? tipo->toInt(&ok) : 0;
    if (!ok) {
        *erro = QStringLiteral("Problema na leitura de comando. tipo '%1' não é um número.").arg(tipo.value_or(QString()));
        return std::nullopt;
    }
    return ComandoModulo{n, texto};
}

QByteArray documentoResposta(int tipo, const QString &resposta, const QString &mensagem)
{
    QByteArray dados;
    QXmlStreamWriter w(&dados);
    w.setAutoFormatting(true);
    w.writeStartDocument(QStringLiteral("1.0"));
    w.writeStartElement(QStringLiteral("CORVANE"));
    w.writeTextElement(QStringLiteral("tipo"), QString::number(tipo));
    w.writeTextElement(QStringLiteral("resposta"), resposta);
    w.writeTextElement(QStringLiteral("mensagem"), mensagem);
    w.writeEndElement();
    // QXmlStreamWriter declares encoding="UTF-8". The replace below changes only that spelling,
    // and the content stays UTF-8.
    w.writeEndDocument();
    // The declaration names its encoding, as the companion expects.
    dados.replace("encoding=\"UTF-8\"", "encoding=\"utf-8\"");
    return dados;
}

bool Responde_Modulo(const QString &pasta, int tipo, const QString &resposta, const QString &id,
                     const QString &mensagem, QString *erro)
{
    return gravaAtomico(pasta + QStringLiteral("/RESPOSTA") + id + QStringLiteral(".xml"),
                        documentoResposta(tipo, resposta, mensagem), erro);
}

QByteArray paraWindows1252(const QString &texto)
{
    static const char16_t especiais[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
                                           0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    QByteArray out;
    out.reserve(texto.size());
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        // ASCII and 0xA0 to 0xFF have the same codes in both sets and pass through as one byte
        // each. Any other UTF-16 unit is looked up in the table, where index i stands for byte
        // 0x80 + i and zero entries never match. Units are converted one at a time, so a character
        // beyond the Basic Multilingual Plane gives two "?".
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += char(u);
            continue;
        }
        char b = '?';
        for (int i = 0; i < 32; ++i)
            if (especiais[i] && especiais[i] == u)
                b = char(0x80 + i);
        out += b;
    }
    return out;
}

} // namespace corvane::sale::modulo
