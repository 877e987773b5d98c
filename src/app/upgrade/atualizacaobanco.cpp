#include "app/upgrade/atualizacaobanco.h"

#include "platform/ui/erros.h"
#include "app/upgrade/comparadorbanco.h"
#include "app/upgrade/armazemestrutura.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <cstdio>

namespace corvane::app {

namespace {

constexpr int LimiteGbakMs = 30 * 60 * 1000;
std::atomic<int> contadorConexoes{0};

// <folder>/<name> with every part matched ignoring letter case; the name as given where a
// part does not exist yet.
QString achaCaminho(const QString &pasta, const QStringList &partes)
{
    QString atual = pasta;
    for (const QString &parte : partes) {
        const QString achado = findFileIgnoringCase(atual, parte);
        if (!achado.isEmpty()) {
            atual = achado;
            continue;
        }
        // A folder is looked up the same way as a file.
        const QStringList nomes = QDir(atual).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QString pastaAchada;
        for (const QString &n : nomes) {
            if (n.compare(parte, Qt::CaseInsensitive) == 0)
                pastaAchada = n;
        }
        atual += QLatin1Char('/') + (pastaAchada.isEmpty() ? parte : pastaAchada);
    }
    return atual;
}

// A connection of its own, removed with the object.
class Conexao
{
public:
    explicit Conexao(const QString &caminho)
        : m_nome(QStringLiteral("atualiza-banco-%1").arg(++contadorConexoes))
    {
        db::ConnectionSettings s;
        s.path = caminho;
        QString erro;
        m_db = db::openDatabase(m_nome, s, &erro);
        if (!m_db.isOpen())
            m_erro = erro.isEmpty() ? QStringLiteral("não foi possível abrir %1").arg(caminho) : erro;
    }
    ~Conexao() { fecha(); }
    Conexao(const Conexao &) = delete;
    Conexao &operator=(const Conexao &) = delete;

    bool aberta() const { return m_db.isOpen(); }
    QString erro() const { return m_erro; }
    QSqlDatabase db() const { return m_db; }
    void fecha()
    {
        if (m_nome.isEmpty())
            return;
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_nome);
        m_nome.clear();
    }

private:
    QString m_nome;
    QSqlDatabase m_db;
    QString m_erro;
};

// Runs gbak with the arguments; answers the reason of a failure, empty when it worked.
QString rodaGbak(const QStringList &argumentos)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(AtualizacaoBanco::programaGbak(), argumentos);
    if (!p.waitForStarted(30000))
        return QStringLiteral("não foi possível executar %1: %2").arg(AtualizacaoBanco::programaGbak(), p.errorString());
    p.closeWriteChannel();
    if (!p.waitForFinished(LimiteGbakMs)) {
        p.kill();
        p.waitForFinished(5000);
        return QStringLiteral("gbak não terminou a tempo");
    }
    const QString saida = QString::fromLocal8Bit(p.readAll()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return saida.isEmpty() ? QStringLiteral("gbak terminou com o código %1").arg(p.exitCode()) : saida.left(1000);
    return QString();
}

// Puts the backup back in place of `instalado`: restored under a temporary name first, then
// renamed over it, so a failed restore leaves at least the file there was.
QString restaura(const QString &copia, const QString &instalado)
{
    const QString temporario = instalado + QStringLiteral(".restaurando");
    QFile::remove(temporario);
    const QString erro = rodaGbak({QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), copia,
                                   temporario});
    if (!erro.isEmpty()) {
        QFile::remove(temporario);
        return erro;
    }
    if (std::rename(QFile::encodeName(temporario).constData(), QFile::encodeName(instalado).constData()) != 0) {
        QFile::remove(temporario);
        return QStringLiteral("não foi possível substituir %1").arg(instalado);
    }
    return QString();
}

} // namespace

bool AtualizacaoBanco::Caminhos(const QString &tipo, QString *instalado, QString *modelo)
{
    const QString pasta = PastaAplicativo();
    if (tipo == QLatin1String("PDV")) {
        *instalado = achaCaminho(pasta, {QStringLiteral("BD"), QStringLiteral("DATPDV.fdb")});
        *modelo = achaCaminho(pasta, {QStringLiteral("BD"), QStringLiteral("Update"), QStringLiteral("datpdvnovo.fdb")});
        return true;
    }
    if (tipo == QLatin1String("SERVER")) {
        *instalado = achaCaminho(pasta, {QStringLiteral("bd"), QStringLiteral("base.fdb")});
        *modelo = achaCaminho(pasta, {QStringLiteral("BD"), QStringLiteral("Update"), QStringLiteral("basenovo.fdb")});
        return true;
    }
    instalado->clear();
    modelo->clear();
    return false;
}

bool AtualizacaoBanco::VersoesRegistradas(const QString &banco, QStringList *nomes, QString *erro)
{
    Conexao conexao(banco);
    if (!conexao.aberta()) {
        *erro = conexao.erro();
        return false;
    }
    try {
        db::Transaction t(conexao.db());
        *nomes = ArmazemEstrutura(conexao.db()).versoes();
    } catch (const std::exception &e) {
        *erro = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

QString AtualizacaoBanco::programaGbak()
{
    const QString ambiente = qEnvironmentVariable("CORVANE_GBAK");
    if (!ambiente.isEmpty())
        return ambiente;
    const QString achado = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    return achado.isEmpty() ? QStringLiteral("/usr/bin/gbak") : achado;
}

void AtualizacaoBanco::registra(const QString &texto) const
{
    if (m_registro)
        m_registro(texto);
}

ResultadoAtualizacaoBanco AtualizacaoBanco::executa(const QString &instalado, const QString &modelo)
{
    ResultadoAtualizacaoBanco r;
    auto falha = [&](const QString &erro) {
        r.ok = false;
        r.erro = erro;
        registra(QStringLiteral("Erro na atualização do banco de dados: ") + erro);
        return r;
    };
    if (instalado.isEmpty() || !QFileInfo(instalado).isFile())
        return falha(QStringLiteral("O banco de dados %1 não existe.").arg(QDir::toNativeSeparators(instalado)));
    if (modelo.isEmpty() || !QFileInfo(modelo).isFile())
        return falha(QStringLiteral("O novo modelo do banco de dados %1 não existe.").arg(QDir::toNativeSeparators(modelo)));

    DiferencaBanco diferenca;
    QStringList versoesNovas;
    {
        registra(QStringLiteral("Lendo a estrutura do banco de dados ") + QDir::toNativeSeparators(instalado));
        Conexao atual(instalado);
        if (!atual.aberta())
            return falha(QStringLiteral("Não foi possível abrir %1: %2").arg(QDir::toNativeSeparators(instalado), atual.erro()));
        Conexao novo(modelo);
        if (!novo.aberta())
            return falha(QStringLiteral("Não foi possível abrir o modelo %1: %2")
                             .arg(QDir::toNativeSeparators(modelo), novo.erro()));
        try {
            ArmazemEstrutura armazemAtual(atual.db());
            ArmazemEstrutura armazemNovo(novo.db());
            if (armazemAtual.outrasConexoes() > 0)
                return falha(QStringLiteral("O banco de dados %1 está aberto por outro programa. Feche os outros "
                                            "programas que o usam e atualize de novo.")
                                 .arg(QDir::toNativeSeparators(instalado)));
            db::Transaction leituraAtual(atual.db());
            const EstruturaBanco estruturaAtual = armazemAtual.estrutura();
            const QStringList versoesInstaladas = armazemAtual.versoes();
            leituraAtual.rollback();
            registra(QStringLiteral("Lendo a estrutura do modelo ") + QDir::toNativeSeparators(modelo));
            db::Transaction leituraNovo(novo.db());
            const EstruturaBanco estruturaNova = armazemNovo.estrutura();
            for (const QString &v : armazemNovo.versoes()) {
                if (!versoesInstaladas.contains(v))
                    versoesNovas << v;
            }
            leituraNovo.rollback();
            diferenca = comparaEstruturas(estruturaAtual, estruturaNova);
        } catch (const std::exception &e) {
            return falha(QStringLiteral("Não foi possível ler a estrutura: ") + QString::fromUtf8(e.what()));
        }
    }
    r.relatorio = diferenca.relatorio;
    if (diferenca.passos.isEmpty() && versoesNovas.isEmpty()) {
        for (const QString &linha : std::as_const(r.relatorio))
            registra(QStringLiteral("Mantido: ") + linha);
        registra(QStringLiteral("A estrutura do banco de dados já é a do modelo."));
        r.ok = true;
        return r;
    }

    // Backup first: whatever happens next, the database as it was can be put back.
    r.copiaSeguranca = instalado + QDateTime::currentDateTime().toString(QStringLiteral(".yyyyMMdd-HHmmss")) + QStringLiteral(".fbk");
    registra(QStringLiteral("Gravando cópia de segurança em ") + QDir::toNativeSeparators(r.copiaSeguranca));
    QFile::remove(r.copiaSeguranca);
    const QString erroCopia = rodaGbak({QStringLiteral("-b"), QStringLiteral("-g"), QStringLiteral("-user"),
                                        QStringLiteral("SYSDBA"), instalado, r.copiaSeguranca});
    if (!erroCopia.isEmpty()) {
        QFile::remove(r.copiaSeguranca);
        r.copiaSeguranca.clear();
        return falha(QStringLiteral("Não foi possível gravar a cópia de segurança: ") + erroCopia);
    }

    QList<PassoAtualizacao> passos = diferenca.passos;
    for (const QString &v : std::as_const(versoesNovas))
        passos << PassoAtualizacao{QStringLiteral("Registrando a versão ") + v, ArmazemEstrutura::registraVersao(v)};
    const int total = int(passos.size());
    if (m_progresso)
        m_progresso(0, qMax(1, total));

    QString erroPasso;
    QString passoFalho;
    {
        Conexao atual(instalado);
        if (!atual.aberta())
            return falha(QStringLiteral("Não foi possível abrir %1: %2").arg(QDir::toNativeSeparators(instalado), atual.erro()));
        ArmazemEstrutura armazem(atual.db());
        for (int i = 0; i < total; ++i) {
            registra(passos.at(i).descricao);
            if (!armazem.executaPasso(passos.at(i).sql, &erroPasso)) {
                passoFalho = passos.at(i).descricao;
                break;
            }
            ++r.passos;
            if (m_progresso)
                m_progresso(i + 1, total);
        }
    }
    if (!passoFalho.isEmpty()) {
        const QString motivo = QStringLiteral("%1: %2").arg(passoFalho, erroPasso);
        const QString erroRestauracao = restaura(r.copiaSeguranca, instalado);
        if (!erroRestauracao.isEmpty())
            return falha(motivo + QStringLiteral("\r\nA cópia de segurança não pôde ser restaurada (") + erroRestauracao
                         + QStringLiteral("); ela está em ") + QDir::toNativeSeparators(r.copiaSeguranca)
                         + QLatin1Char('.'));
        return falha(motivo + QStringLiteral("\r\nO banco de dados foi restaurado como estava antes da atualização."));
    }
    if (m_progresso)
        m_progresso(qMax(1, total), qMax(1, total));
    for (const QString &linha : std::as_const(r.relatorio))
        registra(QStringLiteral("Mantido: ") + linha);
    registra(QStringLiteral("Banco de dados atualizado: %1 alterações.").arg(r.passos));
    r.ok = true;
    return r;
}

} // namespace corvane::app
