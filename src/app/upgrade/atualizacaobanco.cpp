#include "app/upgrade/atualizacaobanco.h"
#include "core/relogio.h"

#include "platform/ui/erros.h"
#include "app/upgrade/comparadorbanco.h"
#include "app/upgrade/armazemestrutura.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "app/updater/logupdate.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

QString ferramenta(const char *nome)
{
    const QString achado = QStandardPaths::findExecutable(QString::fromLatin1(nome));
    return achado.isEmpty() ? QStringLiteral("/usr/bin/") + QString::fromLatin1(nome) : achado;
}

// Runs a Firebird tool with the arguments; answers the reason of a failure, empty when it
// worked. What it creates is readable by its owner only (the caller gives the database's mode).
QString roda(const QString &programa, const QStringList &argumentos)
{
    const QString nome = QFileInfo(programa).fileName();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setChildProcessModifier([] { ::umask(077); });
    p.start(programa, argumentos);
    if (!p.waitForStarted(30000))
        return QStringLiteral("não foi possível executar %1: %2").arg(programa, p.errorString());
    p.closeWriteChannel();
    if (!p.waitForFinished(LimiteGbakMs)) {
        p.kill();
        p.waitForFinished(5000);
        return QStringLiteral("%1 não terminou a tempo").arg(nome);
    }
    const QString saida = QString::fromLocal8Bit(p.readAll()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return saida.isEmpty() ? QStringLiteral("%1 terminou com o código %2").arg(nome).arg(p.exitCode()) : saida.left(1000);
    return QString();
}

QString rodaGbak(const QStringList &argumentos)
{
    return roda(AtualizacaoBanco::programaGbak(), argumentos);
}

// The database shut to every program but the one connection of the upgrade ("single"
// shutdown, kept in the file's header, so every program that opens it sees it), and back.
QString fecha(const QString &banco)
{
    return roda(ferramenta("gfix"), {QStringLiteral("-shut"), QStringLiteral("single"), QStringLiteral("-attach"),
                                     QStringLiteral("0"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), banco});
}

QString reabre(const QString &banco)
{
    return roda(ferramenta("gfix"), {QStringLiteral("-online"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), banco});
}

bool gravaNoDisco(const QString &caminho)
{
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Restores a gbak backup in place of `instalado`: into a file beside it, shut to every program
// as the installed one is during the upgrade, then renamed over it. Answers the reason of a
// failure (nothing replaced), empty when it worked.
QString restaura(const QString &copia, const QString &instalado, QFile::Permissions modo)
{
    const QString novo = instalado + QStringLiteral(".restaurado");
    QFile::remove(novo);
    QString erro = rodaGbak({QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), copia, novo});
    if (erro.isEmpty())
        erro = fecha(novo);
    if (erro.isEmpty() && (!QFile::setPermissions(novo, modo) || !gravaNoDisco(novo)))
        erro = QStringLiteral("não foi possível gravar %1").arg(QDir::toNativeSeparators(novo));
    if (erro.isEmpty() && std::rename(QFile::encodeName(novo).constData(), QFile::encodeName(instalado).constData()) != 0)
        erro = QStringLiteral("não foi possível substituir %1").arg(QDir::toNativeSeparators(instalado));
    if (!erro.isEmpty()) {
        QFile::remove(novo);
        return erro;
    }
    gravaNoDisco(QFileInfo(instalado).absolutePath());
    return QString();
}

// The gbak backups of a database beyond the newest `manter` are removed.
void limpaCopias(const QString &instalado, int manter)
{
    const QFileInfo info(instalado);
    QDir pasta = info.absoluteDir();
    const QStringList copias = pasta.entryList({info.fileName() + QStringLiteral(".*.fbk")}, QDir::Files, QDir::Name);
    for (int i = 0; i + manter < copias.size(); ++i)
        pasta.remove(copias.at(i)); // the names sort by their date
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
    const QString ocupado = QStringLiteral("O banco de dados %1 está aberto por outro programa. Feche os outros "
                                           "programas que o usam e atualize de novo.")
                                .arg(QDir::toNativeSeparators(instalado));

    // From here to the end the database is shut to every other program (the one connection
    // below holds it), so nothing can change it between the backup and a restore.
    const QString erroFecha = fecha(instalado);
    // Already shut that way: an upgrade stopped half-way left it so (this one opens it again).
    if (!erroFecha.isEmpty() && !erroFecha.contains(QLatin1String("Target shutdown mode is invalid"))) {
        GravaLogUpdate(QStringLiteral("gfix: ") + erroFecha);
        return falha(ocupado);
    }
    Conexao atual(instalado);
    std::optional<ArmazemEstrutura> armazemAtual;
    auto termina = [&](const ResultadoAtualizacaoBanco &resultado) {
        armazemAtual.reset();
        atual.fecha();
        const QString erroReabre = reabre(instalado);
        if (!erroReabre.isEmpty())
            registra(QStringLiteral("Não foi possível liberar o banco de dados %1 aos outros programas: %2")
                         .arg(QDir::toNativeSeparators(instalado), erroReabre));
        return resultado;
    };
    if (!atual.aberta())
        return termina(falha(QStringLiteral("Não foi possível abrir %1: %2").arg(QDir::toNativeSeparators(instalado), atual.erro())));
    ArmazemEstrutura &armazem = armazemAtual.emplace(atual.db());

    DiferencaBanco diferenca;
    QStringList versoesNovas;
    {
        registra(QStringLiteral("Lendo a estrutura do banco de dados ") + QDir::toNativeSeparators(instalado));
        Conexao novo(modelo);
        if (!novo.aberta())
            return termina(falha(QStringLiteral("Não foi possível abrir o modelo %1: %2")
                                     .arg(QDir::toNativeSeparators(modelo), novo.erro())));
        try {
            ArmazemEstrutura armazemNovo(novo.db());
            if (armazem.outrasConexoes() > 0)
                return termina(falha(ocupado));
            db::Transaction leituraAtual(atual.db());
            const EstruturaBanco estruturaAtual = armazem.estrutura();
            const QStringList versoesInstaladas = armazem.versoes();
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
            return termina(falha(QStringLiteral("Não foi possível ler a estrutura: ") + QString::fromUtf8(e.what())));
        }
    }
    r.relatorio = diferenca.relatorio;
    if (diferenca.passos.isEmpty() && versoesNovas.isEmpty()) {
        for (const QString &linha : std::as_const(r.relatorio))
            registra(QStringLiteral("Mantido: ") + linha);
        registra(QStringLiteral("A estrutura do banco de dados já é a do modelo."));
        r.ok = true;
        return termina(r);
    }

    // Backup first: whatever happens next, the database as it was can be put back. An image of
    // the file, taken with its pages held still, is what a failure puts back; the gbak backup
    // kept beside it (the newest two are kept) has the database's own permissions.
    const QFile::Permissions modo = QFile::permissions(instalado);
    const QString imagem = instalado + QStringLiteral(".antes-da-atualizacao");
    r.copiaSeguranca = instalado + core::agora().toString(QStringLiteral(".yyyyMMdd-HHmmss")) + QStringLiteral(".fbk");
    registra(QStringLiteral("Gravando cópia de segurança em ") + QDir::toNativeSeparators(r.copiaSeguranca));
    QString erroCopia;
    QFile::remove(imagem);
    // An upgrade stopped while the pages were held still left them so: they are let go first
    // (refused when they were not held, which is the usual case).
    QString jaLiberado;
    armazem.executaPasso(QStringLiteral("ALTER DATABASE END BACKUP"), &jaLiberado);
    if (armazem.executaPasso(QStringLiteral("ALTER DATABASE BEGIN BACKUP"), &erroCopia)) {
        if (!QFile::copy(instalado, imagem))
            erroCopia = QStringLiteral("não foi possível copiar %1").arg(QDir::toNativeSeparators(instalado));
        QString erroFim;
        if (!armazem.executaPasso(QStringLiteral("ALTER DATABASE END BACKUP"), &erroFim) && erroCopia.isEmpty())
            erroCopia = erroFim;
    }
    if (erroCopia.isEmpty()) {
        QFile::setPermissions(imagem, modo);
        erroCopia = roda(ferramenta("nbackup"), {QStringLiteral("-F"), imagem});
    }
    if (erroCopia.isEmpty() && !gravaNoDisco(imagem))
        erroCopia = QStringLiteral("não foi possível gravar %1").arg(QDir::toNativeSeparators(imagem));
    if (erroCopia.isEmpty()) {
        QFile::remove(r.copiaSeguranca);
        erroCopia = rodaGbak({QStringLiteral("-b"), QStringLiteral("-g"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                              imagem, r.copiaSeguranca});
        QFile::setPermissions(r.copiaSeguranca, modo);
    }
    if (!erroCopia.isEmpty()) {
        QFile::remove(imagem);
        QFile::remove(r.copiaSeguranca);
        r.copiaSeguranca.clear();
        return termina(falha(QStringLiteral("Não foi possível gravar a cópia de segurança: ") + erroCopia));
    }
    limpaCopias(instalado, 2);

    QList<PassoAtualizacao> passos = diferenca.passos;
    for (const QString &v : std::as_const(versoesNovas))
        passos << PassoAtualizacao{QStringLiteral("Registrando a versão ") + v, ArmazemEstrutura::registraVersao(v)};
    const int total = int(passos.size());
    if (m_progresso)
        m_progresso(0, qMax(1, total));

    QString erroPasso;
    QString passoFalho;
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
    if (!passoFalho.isEmpty()) {
        const QString motivo = QStringLiteral("%1: %2").arg(passoFalho, erroPasso);
        // The gbak backup is restored, not the image: the image is the file page for page, and
        // carries whatever an earlier upgrade killed half-way left in it (the pages of a table
        // it never finished creating, which make the next table of that id fail), while a
        // restore rebuilds the database from its rows and structure alone. The restored file
        // replaces the installed one while this connection still holds that shut: no other
        // program wrote since the backup was taken, and none can open the file in between.
        registra(QStringLiteral("Restaurando a cópia de segurança ") + QDir::toNativeSeparators(r.copiaSeguranca));
        const QString erroRestauro = restaura(r.copiaSeguranca, instalado, modo);
        if (erroRestauro.isEmpty()) {
            QFile::remove(imagem);
            return termina(falha(motivo + QStringLiteral("\r\nO banco de dados foi restaurado da cópia de segurança "
                                                         "feita antes da atualização.")));
        }
        registra(QStringLiteral("Não foi possível restaurar a cópia de segurança: ") + erroRestauro);
        // Else the image, as the file was when the upgrade began.
        if (std::rename(QFile::encodeName(imagem).constData(), QFile::encodeName(instalado).constData()) != 0) {
            QFile::remove(imagem);
            return termina(falha(motivo + QStringLiteral("\r\nA cópia de segurança não pôde ser restaurada (não foi "
                                                         "possível substituir %1); ela está em %2.")
                                              .arg(QDir::toNativeSeparators(instalado),
                                                   QDir::toNativeSeparators(r.copiaSeguranca))));
        }
        gravaNoDisco(QFileInfo(instalado).absolutePath());
        return termina(falha(motivo + QStringLiteral("\r\nO banco de dados foi restaurado como estava antes da atualização.")));
    }
    QFile::remove(imagem);
    if (m_progresso)
        m_progresso(qMax(1, total), qMax(1, total));
    for (const QString &linha : std::as_const(r.relatorio))
        registra(QStringLiteral("Mantido: ") + linha);
    registra(QStringLiteral("Banco de dados atualizado: %1 alterações.").arg(r.passos));
    r.ok = true;
    return termina(r);
}

} // namespace corvane::app
