#include "app/updater/arquivo7z.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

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
        const QString detalhe = QString::fromUtf8(p.readAllStandardError()).simplified();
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

bool Arquivo7z::entradas(const QString &arquivo, QStringList *caminhos, QString *erro) const
{
    QString saida;
    if (!roda({QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("--"), arquivo}, &saida, erro))
        return false;
    caminhos->clear();
    // The archive's own properties come first; its entries after the "----------" line.
    const int inicio = saida.indexOf(QStringLiteral("\n----------"));
    if (inicio < 0)
        return true;
    static const QRegularExpression caminho(QStringLiteral("^Path = (.*)$"), QRegularExpression::MultilineOption);
    auto it = caminho.globalMatch(saida.mid(inicio));
    while (it.hasNext())
        *caminhos << it.next().captured(1);
    return true;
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

bool Arquivo7z::extrai(const QString &arquivo, const QString &pasta, QString *erro) const
{
    if (!testa(arquivo, erro))
        return false;
    QStringList caminhos;
    if (!entradas(arquivo, &caminhos, erro))
        return false;
    for (const QString &c : std::as_const(caminhos)) {
        if (!caminhoSeguro(c)) {
            *erro = QStringLiteral("o arquivo compactado traz o caminho \"%1\", fora da pasta de destino").arg(c);
            return false;
        }
    }
    if (!QDir().mkpath(pasta)) {
        *erro = QStringLiteral("não foi possível criar a pasta %1").arg(pasta);
        return false;
    }
    QString saida;
    if (!roda({QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + pasta, QStringLiteral("--"), arquivo},
              &saida, erro))
        return false;
    // A link could point anywhere: only plain files and folders are installed.
    QDirIterator it(pasta, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink()) {
            *erro = QStringLiteral("o arquivo compactado traz o atalho \"%1\"")
                        .arg(QDir(pasta).relativeFilePath(info.filePath()));
            return false;
        }
    }
    return true;
}

} // namespace corvane::app
