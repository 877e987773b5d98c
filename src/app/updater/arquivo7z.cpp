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

namespace corvane::app {

bool Arquivo7z::roda(const QStringList &argumentos, QString *saida, QString *erro) const
{
    QProcess p;
    p.start(m_programa, argumentos);
    if (!p.waitForStarted(30000)) {
        *erro = QStringLiteral("não foi possível executar %1: %2").arg(m_programa, p.errorString());
        return false;
    }
    p.closeWriteChannel();
    if (!p.waitForFinished(m_limiteMs)) {
        p.kill();
        p.waitForFinished(5000);
        *erro = QStringLiteral("%1 não terminou a tempo e foi interrompido").arg(m_programa);
        return false;
    }
    *saida = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString detalhe = textoLegivel(QString::fromUtf8(p.readAllStandardError()).simplified());
        *erro = QStringLiteral("%1 terminou com o código %2%3")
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

// For a zip, the entries it holds as its own records say, read without 7-Zip (which reads a zip's
// whole central directory before it lists the first entry): the larger of the end record's count
// (the ZIP64 record's when there is one) and the file headers of the central directory,
// counted one by one and no further than `maximo` + 1. -1 for a file that is no zip.
qint64 entradasZip(const QString &arquivo, qint64 maximo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const qint64 tamanho = f.size();
    constexpr qint64 Fim = 22; // the end record without its comment
    if (tamanho < Fim)
        return -1;
    const qint64 inicioCauda = qMax<qint64>(0, tamanho - (Fim + 0xFFFF));
    if (!f.seek(inicioCauda))
        return -1;
    const QByteArray cauda = f.read(tamanho - inicioCauda);
    const qsizetype fim = cauda.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (fim < 0 || cauda.size() - fim < Fim)
        return -1;
    quint64 contadas = qMax(numeroLe(cauda, fim + 8, 2), numeroLe(cauda, fim + 10, 2));
    quint64 tamanhoDiretorio = numeroLe(cauda, fim + 12, 4);
    quint64 inicioDiretorio = numeroLe(cauda, fim + 16, 4);
    qint64 registroFinal = inicioCauda + fim; // where the central directory ends
    // ZIP64: a locator just before the end record points at the larger record.
    if (fim >= 20 && cauda.mid(fim - 20, 4) == QByteArrayLiteral("PK\x06\x07")) {
        const quint64 posicao64 = numeroLe(cauda, fim - 20 + 8, 8);
        QByteArray registro;
        if (posicao64 < quint64(tamanho) && f.seek(qint64(posicao64)))
            registro = f.read(56);
        if (registro.size() == 56 && registro.startsWith(QByteArrayLiteral("PK\x06\x06"))) {
            // The end record's fields hold 0xFFFF and 0xFFFFFFFF where this one has the values.
            contadas = qMax(numeroLe(registro, 24, 8), numeroLe(registro, 32, 8));
            tamanhoDiretorio = numeroLe(registro, 40, 8);
            inicioDiretorio = numeroLe(registro, 48, 8);
            registroFinal = qint64(posicao64);
        }
    }
    if (contadas > quint64(maximo))
        return qint64(qMin<quint64>(contadas, quint64(std::numeric_limits<qint64>::max())));
    // The central directory where the end record puts it, or just before the end record (an
    // archive with bytes put in front of it, as 7-Zip also reads it).
    const QByteArray cabecalho = QByteArrayLiteral("PK\x01\x02");
    qint64 posicao = qint64(qMin<quint64>(inicioDiretorio, quint64(tamanho)));
    if (!f.seek(posicao) || f.read(4) != cabecalho) {
        if (tamanhoDiretorio > quint64(registroFinal))
            return qint64(contadas);
        posicao = registroFinal - qint64(tamanhoDiretorio);
    }
    qint64 achadas = 0;
    while (achadas <= maximo && f.seek(posicao)) {
        const QByteArray h = f.read(46);
        if (h.size() < 46 || !h.startsWith(cabecalho))
            break;
        ++achadas;
        posicao += 46 + qint64(numeroLe(h, 28, 2) + numeroLe(h, 30, 2) + numeroLe(h, 32, 2));
    }
    return qMax(qint64(contadas), achadas);
}

} // namespace

bool Arquivo7z::entradas(const QString &arquivo, QList<EntradaArquivo7z> *lista, QString *erro) const
{
    lista->clear();
    const QString demais = QStringLiteral("o arquivo compactado traz mais de %1 entradas, o limite de uma atualização")
                               .arg(MaximoEntradas);
    // A zip's own records are enough to refuse it: 7-Zip is not made to read them all first.
    if (entradasZip(arquivo, MaximoEntradas) > MaximoEntradas) {
        *erro = demais;
        return false;
    }
    QProcess p;
    p.setReadChannel(QProcess::StandardOutput);
    p.start(m_programa, {QStringLiteral("l"), QStringLiteral("-ba"), QStringLiteral("-slt"), QStringLiteral("--"), arquivo});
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
    const QDeadlineTimer prazo(m_limiteMs);
    QByteArray pendente;
    while (falha.isEmpty()) {
        if (p.bytesAvailable() == 0) {
            if (p.state() == QProcess::NotRunning)
                break;
            if (prazo.hasExpired()) {
                interrompe();
                *erro = QStringLiteral("arquivo compactado com defeito (%1 não terminou a tempo e foi interrompido)")
                            .arg(m_programa);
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
        const QString detalhe = textoLegivel(QString::fromUtf8(p.readAllStandardError()).simplified());
        *erro = QStringLiteral("arquivo compactado com defeito (%1 terminou com o código %2%3)")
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
    p.start(m_programa, {QStringLiteral("x"), QStringLiteral("-so"), QStringLiteral("-y"), QStringLiteral("-bd"),
                         QStringLiteral("--"), arquivo});
    if (!p.waitForStarted(30000)) {
        *erro = QStringLiteral("não foi possível executar %1: %2").arg(m_programa, p.errorString());
        return false;
    }
    p.closeWriteChannel();
    const QDeadlineTimer prazo(m_limiteMs);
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
                falha = QStringLiteral("%1 não terminou a tempo e foi interrompido").arg(m_programa);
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
        const QString detalhe = textoLegivel(QString::fromUtf8(p.readAllStandardError()).simplified());
        *erro = QStringLiteral("arquivo compactado com defeito (%1 terminou com o código %2%3)")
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
