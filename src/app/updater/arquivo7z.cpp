#include "app/updater/arquivo7z.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

#include <sys/resource.h>

namespace corvane::app {

void Arquivo7z::inicia(QProcess &p, const QStringList &argumentos, int cpuS) const
{
    const rlim_t memoria = rlim_t(qMax<qint64>(m_limites.memoriaBytes, 1));
    const rlim_t cpu = rlim_t(qMax(cpuS, 1));
    // In the child, between fork and exec: only calls safe there.
    p.setChildProcessModifier([memoria, cpu] {
        const rlimit espaco{memoria, memoria};
        ::setrlimit(RLIMIT_AS, &espaco);
        // Past the soft limit the system sends SIGXCPU; a second later, SIGKILL.
        const rlimit processador{cpu, cpu + 1};
        ::setrlimit(RLIMIT_CPU, &processador);
    });
    // glibc gives each thread an arena of reserved address space that 7-Zip never fills: two are
    // enough, so the bound is spent on what 7-Zip reads.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("2"));
    p.setProcessEnvironment(ambiente);
    p.start(m_programa, argumentos);
}

QString Arquivo7z::limitePassado(const QProcess &p, const QString &erros, int cpuS) const
{
    const qint64 mb = m_limites.memoriaBytes >> 20;
    // 7-Zip tells a failed allocation (its code 8, "not enough memory").
    if (p.exitStatus() == QProcess::NormalExit
        && (p.exitCode() == 8 || erros.contains(QLatin1String("Can't allocate required memory"))))
        return QStringLiteral("%1 passou do limite de %2 MB de memória e foi interrompido").arg(m_programa).arg(mb);
    // Killed by a signal: the processor time (SIGXCPU, then SIGKILL), or memory it could not have.
    if (p.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("%1 foi interrompido pelo limite de %2 s de processamento ou de %3 MB de memória")
            .arg(m_programa)
            .arg(cpuS)
            .arg(mb);
    return QString();
}

QString Arquivo7z::limiteDeTempo(int ms) const
{
    return QStringLiteral("%1 passou do limite de %2 s e foi interrompido").arg(m_programa).arg(qMax(ms / 1000, 1));
}

bool Arquivo7z::roda(const QStringList &argumentos, QString *saida, QString *erro) const
{
    QProcess p;
    inicia(p, argumentos, m_limites.listagemCpuS);
    if (!p.waitForStarted(30000)) {
        *erro = QStringLiteral("não foi possível executar %1: %2").arg(m_programa, p.errorString());
        return false;
    }
    p.closeWriteChannel();
    if (!p.waitForFinished(m_limites.listagemMs)) {
        p.kill();
        p.waitForFinished(5000);
        *erro = limiteDeTempo(m_limites.listagemMs);
        return false;
    }
    *saida = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString erros = QString::fromUtf8(p.readAllStandardError());
        const QString limite = limitePassado(p, erros, m_limites.listagemCpuS);
        const QString detalhe = textoLegivel(erros.simplified());
        *erro = !limite.isEmpty() ? limite
                                  : QStringLiteral("%1 terminou com o código %2%3")
                                        .arg(m_programa)
                                        .arg(p.exitCode())
                                        .arg(detalhe.isEmpty() ? QString() : QStringLiteral(": ") + detalhe.left(300));
        return false;
    }
    return true;
}

bool Arquivo7z::testa(const QString &arquivo, QString *erro) const
{
    QString saida;
    if (!roda({QStringLiteral("t"), QStringLiteral("-y"), QStringLiteral("--"), arquivo}, &saida, erro)) {
        *erro = QStringLiteral("arquivo compactado com defeito (%1)").arg(*erro);
        return false;
    }
    return true;
}

namespace {

// One entry from the "Name = value" fields of its block.
EntradaArquivo7z entrada(const QHash<QString, QString> &campos)
{
    static const QRegularExpression modoUnix(QStringLiteral("^(.)([r-][w-][xsS-])([r-][w-][xsS-])([r-][w-][xtT-])$"));
    static const QRegularExpression atributosWindows(QStringLiteral("^[A-Za-z_]+$"));
    EntradaArquivo7z e;
    e.caminho = campos.value(QStringLiteral("Path"));
    e.caminho.replace(QLatin1Char('\\'), QLatin1Char('/'));
    e.pasta = campos.value(QStringLiteral("Folder")) == QLatin1String("+");
    bool ok = false;
    const qint64 tamanho = campos.value(QStringLiteral("Size")).toLongLong(&ok);
    e.tamanho = ok && tamanho >= 0 ? tamanho : -1;
    e.ligacao = !campos.value(QStringLiteral("Symbolic Link")).isEmpty()
                || !campos.value(QStringLiteral("Hard Link")).isEmpty()
                || !campos.value(QStringLiteral("Link")).isEmpty();
    // "Attributes = A_ -rw-r--r--" (Windows letters, then the Unix mode when stored) or,
    // in a tar, "Mode = lrwxrwxrwx".
    QStringList partes = campos.value(QStringLiteral("Attributes")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    partes << campos.value(QStringLiteral("Mode")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &parte : std::as_const(partes)) {
        const QRegularExpressionMatch m = modoUnix.match(parte);
        if (m.hasMatch()) {
            const QChar tipo = m.captured(1).at(0);
            if (tipo == QLatin1Char('l'))
                e.ligacao = true;
            else if (tipo == QLatin1Char('d'))
                e.pasta = true;
            else if (QStringLiteral("cbps").contains(tipo))
                e.especial = true;
            int bits = 0;
            for (int i = 0; i < 9; ++i) {
                if (parte.at(1 + i) != QLatin1Char('-') && parte.at(1 + i) != QLatin1Char('S')
                    && parte.at(1 + i) != QLatin1Char('T'))
                    bits |= 1 << (8 - i);
            }
            e.modo = bits;
        } else if (atributosWindows.match(parte).hasMatch()) {
            // 7-Zip's letters: "D" a folder, "L" a reparse point (a Windows link), "d" a device.
            if (parte.contains(QLatin1Char('D')))
                e.pasta = true;
            if (parte.contains(QLatin1Char('L')))
                e.ligacao = true;
            if (parte.contains(QLatin1Char('d')))
                e.especial = true;
        }
    }
    e.modificado = QDateTime::fromString(campos.value(QStringLiteral("Modified")).left(19),
                                         QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return e;
}

quint64 numeroLe(const QByteArray &bytes, qsizetype posicao, int tamanho)
{
    quint64 n = 0;
    for (int i = tamanho - 1; i >= 0; --i)
        n = (n << 8) | quint8(bytes.at(posicao + i));
    return n;
}

// What a zip's own records say, read without 7-Zip (which reads a zip's whole central directory
// before it lists the first entry): the entries it holds, or why the records cannot count them.
struct ContagemZip
{
    qint64 entradas = -1; // counted no further than the bound + 1
    QString falha;
};

// A file named as a zip must be one the records count: it begins with a local header (or is an
// empty zip, its end record alone); it has one end record, which ends the file with its comment,
// and no other signature of an end record after it (7-Zip could take another than ours); one
// disk; its central directory (the ZIP64 record's when the end record defers to it) begins where
// the end record says and runs, header after header, exactly to the end record, holding the
// count the end record gives. Past `maximo` the counting stops: that is enough to refuse.
ContagemZip contaZip(const QString &arquivo, qint64 maximo)
{
    ContagemZip r;
    const QString naoConfere = QStringLiteral("arquivo compactado com defeito (o diretório central do zip não confere com o seu registro final: %1)");
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        r.falha = QStringLiteral("não foi possível ler o arquivo compactado: %1").arg(f.errorString());
        return r;
    }
    const qint64 tamanho = f.size();
    constexpr qint64 Fim = 22; // the end record without its comment
    const QByteArray inicio = f.read(4);
    if (inicio != QByteArrayLiteral("PK\x03\x04") && inicio != QByteArrayLiteral("PK\x05\x06")) {
        r.falha = QStringLiteral("o arquivo compactado não é um zip, embora o nome termine em .zip");
        return r;
    }
    const qint64 inicioCauda = qMax<qint64>(0, tamanho - (Fim + 0xFFFF));
    if (!f.seek(inicioCauda)) {
        r.falha = QStringLiteral("não foi possível ler o arquivo compactado: %1").arg(f.errorString());
        return r;
    }
    const QByteArray cauda = f.read(tamanho - inicioCauda);
    const QByteArray assinaturaFim = QByteArrayLiteral("PK\x05\x06");
    // The end records whose comment ends the file.
    QList<qsizetype> candidatos;
    for (qsizetype i = cauda.indexOf(assinaturaFim); i >= 0; i = cauda.indexOf(assinaturaFim, i + 1)) {
        if (cauda.size() - i >= Fim && qint64(i + Fim + qint64(numeroLe(cauda, i + 20, 2))) == cauda.size())
            candidatos << i;
    }
    if (candidatos.isEmpty()) {
        r.falha = QStringLiteral("arquivo compactado com defeito (não traz o registro final de um zip)");
        return r;
    }
    const qsizetype fim = candidatos.first();
    if (candidatos.size() > 1 || cauda.indexOf(assinaturaFim, fim + 1) >= 0
        || cauda.indexOf(QByteArrayLiteral("PK\x06\x06"), fim) >= 0
        || cauda.indexOf(QByteArrayLiteral("PK\x06\x07"), fim) >= 0) {
        r.falha = QStringLiteral("arquivo compactado com defeito (traz mais de um registro final de zip, um no comentário de outro)");
        return r;
    }
    if (numeroLe(cauda, fim + 4, 2) != 0 || numeroLe(cauda, fim + 6, 2) != 0
        || numeroLe(cauda, fim + 8, 2) != numeroLe(cauda, fim + 10, 2)) {
        r.falha = naoConfere.arg(QStringLiteral("zip de mais de um volume"));
        return r;
    }
    quint64 contadas = numeroLe(cauda, fim + 10, 2);
    quint64 tamanhoDiretorio = numeroLe(cauda, fim + 12, 4);
    quint64 inicioDiretorio = numeroLe(cauda, fim + 16, 4);
    qint64 registroFinal = inicioCauda + fim; // where the central directory ends
    // ZIP64: a locator just before the end record points at the larger record, which then
    // holds the values the end record's saturated fields stand for.
    if (fim >= 20 && cauda.mid(fim - 20, 4) == QByteArrayLiteral("PK\x06\x07")) {
        const quint64 posicao64 = numeroLe(cauda, fim - 20 + 8, 8);
        QByteArray registro;
        if (posicao64 + 56 <= quint64(registroFinal - 20) && f.seek(qint64(posicao64)))
            registro = f.read(56);
        if (registro.size() != 56 || !registro.startsWith(QByteArrayLiteral("PK\x06\x06"))
            || numeroLe(registro, 24, 8) != numeroLe(registro, 32, 8)) {
            r.falha = naoConfere.arg(QStringLiteral("registro ZIP64"));
            return r;
        }
        contadas = numeroLe(registro, 32, 8);
        tamanhoDiretorio = numeroLe(registro, 40, 8);
        inicioDiretorio = numeroLe(registro, 48, 8);
        registroFinal = qint64(posicao64);
    }
    if (contadas > quint64(maximo)) {
        r.entradas = qint64(qMin<quint64>(contadas, quint64(std::numeric_limits<qint64>::max())));
        return r;
    }
    if (inicioDiretorio > quint64(registroFinal) || tamanhoDiretorio != quint64(registroFinal) - inicioDiretorio) {
        r.falha = naoConfere.arg(QStringLiteral("início ou tamanho"));
        return r;
    }
    const QByteArray cabecalho = QByteArrayLiteral("PK\x01\x02");
    qint64 posicao = qint64(inicioDiretorio);
    qint64 achadas = 0;
    while (posicao < registroFinal) {
        QByteArray h;
        if (f.seek(posicao))
            h = f.read(46);
        if (h.size() < 46 || !h.startsWith(cabecalho)) {
            r.falha = naoConfere.arg(QStringLiteral("cabeçalho %1").arg(achadas + 1));
            return r;
        }
        if (++achadas > maximo) {
            r.entradas = achadas;
            return r;
        }
        posicao += 46 + qint64(numeroLe(h, 28, 2) + numeroLe(h, 30, 2) + numeroLe(h, 32, 2));
    }
    if (posicao != registroFinal || quint64(achadas) != contadas) {
        r.falha = naoConfere.arg(QStringLiteral("%1 entradas no diretório, %2 no registro final").arg(achadas).arg(contadas));
        return r;
    }
    r.entradas = achadas;
    return r;
}

bool comecaComoZip(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray inicio = f.read(4);
    return inicio == QByteArrayLiteral("PK\x03\x04") || inicio == QByteArrayLiteral("PK\x05\x06");
}

} // namespace

bool Arquivo7z::entradas(const QString &arquivo, QList<EntradaArquivo7z> *lista, QString *erro) const
{
    lista->clear();
    const QString demais = QStringLiteral("o arquivo compactado traz mais de %1 entradas, o limite de uma atualização")
                               .arg(MaximoEntradas);
    // A zip's own records are enough to refuse it: 7-Zip is not made to read them all first. A
    // file named as a zip that they cannot count never reaches 7-Zip.
    if (m_zip || arquivo.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) || comecaComoZip(arquivo)) {
        const ContagemZip zip = contaZip(arquivo, MaximoEntradas);
        if (!zip.falha.isEmpty() || zip.entradas > MaximoEntradas) {
            *erro = zip.falha.isEmpty() ? demais : zip.falha;
            return false;
        }
    }
    QProcess p;
    p.setReadChannel(QProcess::StandardOutput);
    inicia(p, {QStringLiteral("l"), QStringLiteral("-ba"), QStringLiteral("-slt"), QStringLiteral("--"), arquivo},
           m_limites.listagemCpuS);
    if (!p.waitForStarted(30000)) {
        *erro = QStringLiteral("arquivo compactado com defeito (não foi possível executar %1: %2)")
                    .arg(m_programa, p.errorString());
        return false;
    }
    p.closeWriteChannel();
    const auto interrompe = [&p] {
        p.kill();
        p.waitForFinished(5000);
    };
    // One block of "Name = value" lines per entry, "Path" first, blocks apart by a blank line;
    // nothing else (no banner, no archive properties, no comment).
    QHash<QString, QString> campos;
    QString falha;
    const auto fechaBloco = [&] {
        if (campos.isEmpty())
            return;
        if (lista->size() >= MaximoEntradas)
            falha = demais;
        else
            *lista << entrada(campos);
        campos.clear();
    };
    const auto linha = [&](const QByteArray &bytes) {
        const QString l = QString::fromUtf8(bytes);
        if (l.isEmpty()) {
            fechaBloco();
            return;
        }
        QString nome, valor;
        const int igual = l.indexOf(QStringLiteral(" = "));
        if (igual > 0) {
            nome = l.left(igual);
            valor = l.mid(igual + 3);
        } else if (l.endsWith(QStringLiteral(" =")) && l.size() > 2) {
            nome = l.left(l.size() - 2);
        } else {
            falha = QStringLiteral("arquivo compactado com defeito (a lista de arquivos do %1 traz a linha \"%2\", "
                                   "que não é de uma entrada)")
                        .arg(m_programa, textoLegivel(l.left(200)));
            return;
        }
        if (campos.isEmpty() != (nome == QLatin1String("Path")) || campos.contains(nome)) {
            falha = QStringLiteral("arquivo compactado com defeito (a lista de arquivos do %1 traz a linha \"%2\" "
                                   "fora do lugar)")
                        .arg(m_programa, textoLegivel(l.left(200)));
            return;
        }
        campos.insert(nome, valor);
    };
    const QDeadlineTimer prazo(m_limites.listagemMs);
    QByteArray pendente;
    while (falha.isEmpty()) {
        if (p.bytesAvailable() == 0) {
            if (p.state() == QProcess::NotRunning)
                break;
            if (prazo.hasExpired()) {
                interrompe();
                lista->clear();
                *erro = QStringLiteral("arquivo compactado recusado: a sua lista de arquivos não veio a tempo (%1)")
                            .arg(limiteDeTempo(m_limites.listagemMs));
                return false;
            }
            p.waitForReadyRead(int(qMin<qint64>(prazo.remainingTime(), 1000)));
            continue;
        }
        pendente += p.read(qMin<qint64>(p.bytesAvailable(), 1 << 20));
        qsizetype inicio = 0;
        for (qsizetype fim = pendente.indexOf('\n'); fim >= 0 && falha.isEmpty(); fim = pendente.indexOf('\n', inicio)) {
            linha(pendente.mid(inicio, fim - inicio));
            inicio = fim + 1;
        }
        pendente.remove(0, inicio);
    }
    if (falha.isEmpty() && !pendente.isEmpty())
        linha(pendente);
    if (falha.isEmpty())
        fechaBloco();
    if (!falha.isEmpty()) {
        interrompe();
        lista->clear();
        *erro = falha;
        return false;
    }
    p.waitForFinished(5000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString erros = QString::fromUtf8(p.readAllStandardError());
        const QString limite = limitePassado(p, erros, m_limites.listagemCpuS);
        const QString detalhe = textoLegivel(erros.simplified());
        *erro = !limite.isEmpty()
                    ? QStringLiteral("arquivo compactado recusado: a sua lista de arquivos não veio (%1)").arg(limite)
                    : QStringLiteral("arquivo compactado com defeito (%1 terminou com o código %2%3)")
                          .arg(m_programa)
                          .arg(p.exitCode())
                          .arg(detalhe.isEmpty() ? QString() : QStringLiteral(": ") + detalhe.left(300));
        lista->clear();
        return false;
    }
    return true;
}

QString Arquivo7z::nomeLegivel(const QString &nome)
{
    QString r;
    for (const QChar c : nome) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0) || c == QLatin1Char('\\'))
            r += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            r += c;
    }
    return r;
}

QString Arquivo7z::textoLegivel(const QString &texto)
{
    QString r;
    for (const QChar c : texto) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0))
            r += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            r += c;
    }
    return r;
}

QFile::Permissions Arquivo7z::permissoesPermitidas(QFile::Permissions p)
{
    // The umask as the kernel tells it; changing it to read it back would race other threads.
    int mascara = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &l : status.readAll().split('\n')) {
            if (l.startsWith("Umask:")) {
                bool ok = false;
                const int m = l.mid(6).trimmed().toInt(&ok, 8);
                if (ok)
                    mascara = m;
                break;
            }
        }
    }
    static const struct
    {
        QFile::Permission qt;
        int bit;
    } bits[] = {{QFile::ReadOwner, 0400},  {QFile::WriteOwner, 0200}, {QFile::ExeOwner, 0100},
                {QFile::ReadGroup, 040},   {QFile::WriteGroup, 020},  {QFile::ExeGroup, 010},
                {QFile::ReadOther, 04},    {QFile::WriteOther, 02},   {QFile::ExeOther, 01}};
    QFile::Permissions r;
    for (const auto &b : bits) {
        if ((p & b.qt) && !(mascara & b.bit) && !(b.bit & 022))
            r |= b.qt;
    }
    // Qt's user bits follow the owner's on Unix.
    if (r & QFile::ReadOwner)
        r |= QFile::ReadUser;
    if (r & QFile::WriteOwner)
        r |= QFile::WriteUser;
    if (r & QFile::ExeOwner)
        r |= QFile::ExeUser;
    return r;
}

bool Arquivo7z::caminhoSeguro(const QString &caminho)
{
    if (caminho.isEmpty() || caminho.startsWith(QLatin1Char('/')) || caminho.startsWith(QLatin1Char('\\')))
        return false;
    if (caminho.size() >= 2 && caminho.at(1) == QLatin1Char(':'))
        return false;
    static const QRegularExpression separador(QStringLiteral("[/\\\\]"));
    for (const QString &parte : caminho.split(separador)) {
        if (parte == QLatin1String(".."))
            return false;
    }
    return true;
}

namespace {

// The listing's mode as it may be granted (rwx of owner, group and others within the umask, no
// set-id bits, never written by group or others); without a mode, what a new file gets.
QFile::Permissions permissoes(int modo)
{
    static const QFile::Permission bits[9] = {QFile::ReadOwner, QFile::WriteOwner, QFile::ExeOwner,
                                              QFile::ReadGroup, QFile::WriteGroup, QFile::ExeGroup,
                                              QFile::ReadOther, QFile::WriteOther, QFile::ExeOther};
    if (modo < 0)
        modo = 0666;
    QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner; // ours to move into place
    for (int i = 0; i < 9; ++i) {
        if (modo & (1 << (8 - i)))
            p |= bits[i];
    }
    return Arquivo7z::permissoesPermitidas(p) | QFile::ReadOwner | QFile::WriteOwner;
}

} // namespace

bool Arquivo7z::extrai(const QString &arquivo, const QString &pasta, qint64 limiteBytes, QString *erro) const
{
    QList<EntradaArquivo7z> lista;
    if (!entradas(arquivo, &lista, erro))
        return false;
    // Everything is judged on the listing, before a byte is written.
    qint64 total = 0;
    bool passou = false;
    for (const EntradaArquivo7z &e : std::as_const(lista)) {
        if (!caminhoSeguro(e.caminho)) {
            *erro = QStringLiteral("o arquivo compactado traz o caminho \"%1\", fora da pasta de destino")
                        .arg(nomeLegivel(e.caminho));
            return false;
        }
        if (std::any_of(e.caminho.cbegin(), e.caminho.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; })) {
            *erro = QStringLiteral("o arquivo compactado traz o nome \"%1\", com caracteres de controle")
                        .arg(nomeLegivel(e.caminho));
            return false;
        }
        // A link could point anywhere: only plain files and folders are installed.
        if (e.ligacao) {
            *erro = QStringLiteral("o arquivo compactado traz o atalho \"%1\"").arg(nomeLegivel(e.caminho));
            return false;
        }
        if (e.especial) {
            *erro = QStringLiteral("o arquivo compactado traz \"%1\", que não é arquivo nem pasta").arg(nomeLegivel(e.caminho));
            return false;
        }
        if (e.pasta)
            continue;
        if (e.tamanho < 0) {
            *erro = QStringLiteral("o arquivo compactado não informa o tamanho de \"%1\"").arg(nomeLegivel(e.caminho));
            return false;
        }
        if (e.tamanho > limiteBytes - total)
            passou = true;
        else
            total += e.tamanho;
    }
    if (passou) {
        *erro = QStringLiteral("o arquivo compactado se descompacta em mais de %1 bytes, o limite de uma atualização")
                    .arg(limiteBytes);
        return false;
    }
    if (!QDir().mkpath(pasta)) {
        *erro = QStringLiteral("não foi possível criar a pasta %1").arg(pasta);
        return false;
    }
    const QDir destino(pasta);
    for (const EntradaArquivo7z &e : std::as_const(lista)) {
        if (e.pasta && !destino.mkpath(e.caminho)) {
            *erro = QStringLiteral("não foi possível criar a pasta %1")
                        .arg(nomeLegivel(QDir::toNativeSeparators(destino.filePath(e.caminho))));
            return false;
        }
    }

    // The files' contents, in the listing's order, one after the other; each file takes exactly
    // the bytes the listing gave it.
    QProcess p;
    p.setReadChannel(QProcess::StandardOutput);
    inicia(p, {QStringLiteral("x"), QStringLiteral("-so"), QStringLiteral("-y"), QStringLiteral("-bd"), QStringLiteral("--"),
               arquivo},
           m_limites.extracaoCpuS);
    if (!p.waitForStarted(30000)) {
        *erro = QStringLiteral("não foi possível executar %1: %2").arg(m_programa, p.errorString());
        return false;
    }
    p.closeWriteChannel();
    const QDeadlineTimer prazo(m_limites.extracaoMs);
    int proxima = 0;                       // the next entry of `lista` to write
    const EntradaArquivo7z *atual = nullptr;
    QFile saida;
    qint64 falta = 0;                      // bytes the open file still takes
    QString falha;
    // Closes the file written, with the listing's date and permissions.
    auto fecha = [&]() {
        saida.flush();
        if (atual->modificado.isValid())
            saida.setFileTime(atual->modificado, QFileDevice::FileModificationTime);
        saida.close();
        QFile::setPermissions(saida.fileName(), permissoes(atual->modo));
        atual = nullptr;
    };
    // Opens the next file that takes bytes (creating the empty ones on the way); false when
    // none is left or one cannot be created (`falha` then says why).
    auto abreProxima = [&]() {
        while (proxima < lista.size()) {
            const EntradaArquivo7z &e = lista.at(proxima++);
            if (e.pasta)
                continue;
            const QString caminho = destino.filePath(e.caminho);
            saida.setFileName(caminho);
            if (!QDir().mkpath(QFileInfo(caminho).absolutePath())
                || !saida.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                falha = QStringLiteral("não foi possível gravar %1").arg(nomeLegivel(QDir::toNativeSeparators(caminho)));
                return false;
            }
            atual = &e;
            falta = e.tamanho;
            if (falta > 0)
                return true;
            fecha();
        }
        return false;
    };
    bool passouDaLista = false;
    while (falha.isEmpty() && !passouDaLista) {
        if (p.bytesAvailable() == 0) {
            if (p.state() == QProcess::NotRunning)
                break;
            if (prazo.hasExpired()) {
                falha = limiteDeTempo(m_limites.extracaoMs);
                break;
            }
            p.waitForReadyRead(int(qMin<qint64>(prazo.remainingTime(), 1000)));
            continue;
        }
        const QByteArray dados = p.read(qMin<qint64>(p.bytesAvailable(), 1 << 20));
        qint64 feito = 0;
        while (feito < dados.size()) {
            if (!atual && !abreProxima()) {
                passouDaLista = falha.isEmpty();
                break;
            }
            const qint64 n = qMin<qint64>(falta, dados.size() - feito);
            if (saida.write(dados.constData() + feito, n) != n) {
                falha = QStringLiteral("não foi possível gravar %1").arg(nomeLegivel(QDir::toNativeSeparators(saida.fileName())));
                break;
            }
            feito += n;
            falta -= n;
            if (falta == 0)
                fecha();
        }
    }
    if (!falha.isEmpty() || passouDaLista) {
        p.kill();
        p.waitForFinished(5000);
        if (atual)
            saida.close();
        *erro = passouDaLista ? QStringLiteral("o arquivo compactado traz mais dados do que a sua lista de arquivos "
                                               "declara (%1 bytes); a extração foi interrompida")
                                    .arg(total)
                              : falha;
        return false;
    }
    p.waitForFinished(5000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (atual)
            saida.close();
        const QString erros = QString::fromUtf8(p.readAllStandardError());
        const QString limite = limitePassado(p, erros, m_limites.extracaoCpuS);
        const QString detalhe = textoLegivel(erros.simplified());
        *erro = !limite.isEmpty() ? QStringLiteral("arquivo compactado recusado: a extração não terminou (%1)").arg(limite)
                                  : QStringLiteral("arquivo compactado com defeito (%1 terminou com o código %2%3)")
                                        .arg(m_programa)
                                        .arg(p.exitCode())
                                        .arg(detalhe.isEmpty() ? QString() : QStringLiteral(": ") + detalhe.left(300));
        return false;
    }
    // The empty files after the last one with contents.
    if (!atual)
        abreProxima();
    if (atual || !falha.isEmpty()) {
        if (atual)
            saida.close();
        *erro = falha.isEmpty() ? QStringLiteral("o arquivo compactado traz menos dados do que a sua lista de arquivos "
                                                 "declara")
                                : falha;
        return false;
    }
    return true;
}

} // namespace corvane::app
