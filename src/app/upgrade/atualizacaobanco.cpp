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
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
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
        // The upgrade alone works on a database whose upgrade has not finished.
        s.upgrade = true;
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
    // A tool never outlives the upgrade that started it: a killed upgrade leaves no gbak
    // writing beside the database while the next one runs.
    const pid_t pai = ::getpid();
    p.setChildProcessModifier([pai] {
        ::umask(077);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != pai)
            ::_exit(127);
    });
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

// gfix's answer when the database already is in the mode asked for (shut, or open).
bool jaNoModo(const QString &erroGfix)
{
    return erroGfix.contains(QLatin1String("Target shutdown mode is invalid"));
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

// Gives `arquivo` the owner, group and mode of `banco`: whoever may open the database may open
// what the upgrade writes beside it or in its place, whichever user runs the upgrade. Answers the
// reason of a failure, empty when done.
QString mesmoDonoEModo(const QString &arquivo, const QString &banco)
{
    struct stat origem{};
    struct stat destino{};
    const QByteArray caminho = QFile::encodeName(arquivo);
    if (::stat(QFile::encodeName(banco).constData(), &origem) != 0 || ::stat(caminho.constData(), &destino) != 0)
        return QStringLiteral("não foi possível ler o dono de %1").arg(QDir::toNativeSeparators(banco));
    if ((destino.st_uid != origem.st_uid || destino.st_gid != origem.st_gid)
        && ::chown(caminho.constData(), origem.st_uid, origem.st_gid) != 0) {
        return QStringLiteral("não foi possível dar a %1 o dono e o grupo de %2: %3")
            .arg(QDir::toNativeSeparators(arquivo), QDir::toNativeSeparators(banco), QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (::chmod(caminho.constData(), origem.st_mode & 07777) != 0)
        return QStringLiteral("não foi possível dar a %1 as permissões de %2: %3")
            .arg(QDir::toNativeSeparators(arquivo), QDir::toNativeSeparators(banco), QString::fromLocal8Bit(std::strerror(errno)));
    return QString();
}

// Restores a gbak backup in place of `instalado`: into a file beside it, shut to every program
// as the installed one is during the upgrade, with the installed file's owner and mode, then
// renamed over it. Answers the reason of a failure (nothing replaced), empty when it worked.
QString restaura(const QString &copia, const QString &instalado)
{
    const QString novo = instalado + QStringLiteral(".restaurado");
    QFile::remove(novo);
    QString erro = rodaGbak({QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), copia, novo});
    if (erro.isEmpty())
        erro = fecha(novo);
    if (erro.isEmpty())
        erro = mesmoDonoEModo(novo, instalado);
    if (erro.isEmpty() && !gravaNoDisco(novo))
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

// The record of an upgrade that has not finished: the name of the gbak backup taken before it
// changed anything, kept beside the database from the moment that backup is on disk until the
// upgrade finished or the database was put back as it was. A run that finds it knows the
// database may hold half of an upgrade (even pages of a table whose creation was killed, on
// which a later statement can crash the engine), and restores that backup before anything else.
QString arquivoPendente(const QString &instalado)
{
    return db::unfinishedUpgradeRecord(instalado);
}

// The backup named by the record (a file of the database's folder), empty when there is none.
QString copiaPendente(const QString &instalado)
{
    QFile f(arquivoPendente(instalado));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QString nome = QString::fromUtf8(f.readAll()).trimmed();
    if (nome.isEmpty())
        return QString();
    return QFileInfo(instalado).absoluteDir().filePath(QFileInfo(nome).fileName());
}

// Written whole or not at all: into a file beside it, on disk, then renamed over it.
QString gravaPendente(const QString &instalado, const QString &copia)
{
    const QString destino = arquivoPendente(instalado);
    const QString novo = destino + QStringLiteral(".novo");
    QFile f(novo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("não foi possível gravar %1").arg(QDir::toNativeSeparators(novo));
    f.write(QFileInfo(copia).fileName().toUtf8() + '\n');
    f.close();
    if (f.error() != QFileDevice::NoError || !mesmoDonoEModo(novo, instalado).isEmpty() || !gravaNoDisco(novo)
        || std::rename(QFile::encodeName(novo).constData(), QFile::encodeName(destino).constData()) != 0) {
        QFile::remove(novo);
        return QStringLiteral("não foi possível gravar %1").arg(QDir::toNativeSeparators(destino));
    }
    gravaNoDisco(QFileInfo(instalado).absolutePath());
    return QString();
}

void apagaPendente(const QString &instalado)
{
    QFile::remove(arquivoPendente(instalado));
    gravaNoDisco(QFileInfo(instalado).absolutePath());
}

// A backup name of its own: "<file>.yyyyMMdd-HHmmss.fbk", and "_02", "_03"... before ".fbk"
// for a second backup within the same second, so the names keep sorting by their date and no
// backup is ever written over another.
QString nomeCopia(const QString &instalado)
{
    const QString base = instalado + core::agora().toString(QStringLiteral(".yyyyMMdd-HHmmss"));
    QString nome = base + QStringLiteral(".fbk");
    for (int n = 2; QFileInfo::exists(nome); ++n)
        nome = base + QStringLiteral("_%1.fbk").arg(n, 2, 10, QLatin1Char('0'));
    return nome;
}

// The gbak backups of a database beyond the newest `manter` are removed; the one taken before
// an upgrade that has not finished is never among them.
void limpaCopias(const QString &instalado, int manter)
{
    const QFileInfo info(instalado);
    QDir pasta = info.absoluteDir();
    const QString pendente = QFileInfo(copiaPendente(instalado)).fileName();
    QStringList copias = pasta.entryList({info.fileName() + QStringLiteral(".*.fbk")}, QDir::Files, QDir::Name);
    copias.removeAll(pendente);
    for (int i = 0; i + manter < copias.size(); ++i)
        pasta.remove(copias.at(i)); // the names sort by their date
}

QString textoOcupado(const QString &instalado)
{
    return QStringLiteral("O banco de dados %1 está aberto por outro programa. Feche os outros "
                          "programas que o usam e atualize de novo.")
        .arg(QDir::toNativeSeparators(instalado));
}

} // namespace

// One upgrade of a database at a time: an exclusive lock on a file beside it, held for the
// call (or, reserved, for the object's life) and let go by the system when the process ends,
// however it ends.
class TravaAtualizacao
{
public:
    explicit TravaAtualizacao(const QString &instalado)
    {
        const QString caminho = instalado + QStringLiteral(".atualizacao-trava");
        // Whoever may upgrade the database may take its lock: the database's own mode, and its
        // owner when this user may give it (an upgrade run by the administrator leaves no lock
        // the database's own user cannot take; otherwise the mode still lets its group in).
        struct stat banco{};
        const bool lido = ::stat(QFile::encodeName(instalado).constData(), &banco) == 0;
        m_fd = ::open(QFile::encodeName(caminho).constData(), O_RDWR | O_CREAT | O_CLOEXEC, lido ? (banco.st_mode & 0666) : 0600);
        struct stat trava{};
        if (lido && m_fd >= 0 && ::fstat(m_fd, &trava) == 0 && (trava.st_uid != banco.st_uid || trava.st_gid != banco.st_gid)
            && ::fchown(m_fd, banco.st_uid, banco.st_gid) != 0) {
            // Not this user's to give: the lock stays its own.
        }
        if (m_fd < 0) {
            m_erro = QStringLiteral("não foi possível abrir %1").arg(QDir::toNativeSeparators(caminho));
        } else if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            m_fd = -1;
            m_erro = QStringLiteral("O banco de dados %1 já está sendo atualizado por outro programa.")
                         .arg(QDir::toNativeSeparators(instalado));
        }
    }
    ~TravaAtualizacao()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TravaAtualizacao(const TravaAtualizacao &) = delete;
    TravaAtualizacao &operator=(const TravaAtualizacao &) = delete;

    bool obtida() const { return m_fd >= 0; }
    QString erro() const { return m_erro; }

private:
    int m_fd = -1;
    QString m_erro;
};

AtualizacaoBanco::AtualizacaoBanco() = default;
AtualizacaoBanco::~AtualizacaoBanco() = default;

bool AtualizacaoBanco::reserva(const QString &instalado, QString *erro)
{
    auto trava = std::make_unique<TravaAtualizacao>(instalado);
    if (!trava->obtida()) {
        *erro = trava->erro();
        return false;
    }
    m_reserva = std::move(trava);
    m_reservado = QFileInfo(instalado).absoluteFilePath();
    return true;
}

bool AtualizacaoBanco::travaParaChamada(const QString &instalado, std::unique_ptr<TravaAtualizacao> *trava, QString *erro) const
{
    if (m_reserva && QFileInfo(instalado).absoluteFilePath() == m_reservado)
        return true;
    *trava = std::make_unique<TravaAtualizacao>(instalado);
    if ((*trava)->obtida())
        return true;
    *erro = (*trava)->erro();
    trava->reset();
    return false;
}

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

bool AtualizacaoBanco::recupera(const QString &instalado, QString *erro)
{
    // What a restore killed half-way left beside the database is never a database.
    QFile::remove(instalado + QStringLiteral(".restaurado"));
    QFile::remove(arquivoPendente(instalado) + QStringLiteral(".novo"));
    const QString copia = copiaPendente(instalado);
    if (copia.isEmpty()) {
        if (!QFileInfo::exists(arquivoPendente(instalado)))
            return true;
        // A record this user cannot read still says the upgrade did not finish.
        *erro = QStringLiteral("A atualização anterior do banco de dados não terminou e o registro dela (%1) não pôde "
                               "ser lido.")
                    .arg(QDir::toNativeSeparators(arquivoPendente(instalado)));
        return false;
    }
    registra(QStringLiteral("A atualização anterior do banco de dados %1 não terminou.").arg(QDir::toNativeSeparators(instalado)));
    const QString naoRestaurada = QStringLiteral("A atualização anterior do banco de dados não terminou e a cópia de "
                                                 "segurança feita antes dela (%1) não pôde ser restaurada: %2")
                                      .arg(QDir::toNativeSeparators(copia));
    if (!QFileInfo(copia).isFile()) {
        *erro = naoRestaurada.arg(QStringLiteral("ela não existe"));
        return false;
    }
    // Shut, as the interrupted upgrade left it (or open, when an earlier restore failed), and
    // held by one connection of this run while the file is replaced.
    const QString erroFecha = fecha(instalado);
    if (!erroFecha.isEmpty() && !jaNoModo(erroFecha)) {
        GravaLogUpdate(QStringLiteral("gfix: ") + erroFecha);
        *erro = textoOcupado(instalado);
        return false;
    }
    Conexao guarda(instalado);
    if (!guarda.aberta() && guarda.erro().contains(QLatin1String("shutdown"))) {
        *erro = textoOcupado(instalado);
        return false;
    }
    if (guarda.aberta()) {
        int outras = 0;
        try {
            outras = ArmazemEstrutura(guarda.db()).outrasConexoes();
        } catch (const std::exception &) {
            // A database the interrupted upgrade left unreadable is replaced all the same.
        }
        if (outras > 0) {
            *erro = textoOcupado(instalado);
            return false;
        }
    }
    registra(QStringLiteral("Restaurando a cópia de segurança ") + QDir::toNativeSeparators(copia));
    const QString erroRestauro = restaura(copia, instalado);
    guarda.fecha();
    if (!erroRestauro.isEmpty()) {
        *erro = naoRestaurada.arg(erroRestauro);
        return false;
    }
    // The upgrade is undone: the record goes, so what other programs write from now on is never
    // taken back by a second restore of that backup.
    QFile::remove(instalado + QStringLiteral(".antes-da-atualizacao"));
    apagaPendente(instalado);
    registra(QStringLiteral("O banco de dados foi restaurado da cópia de segurança feita antes da atualização que não "
                            "terminou."));
    return true;
}

ResultadoAtualizacaoBanco AtualizacaoBanco::retoma(const QString &instalado)
{
    ResultadoAtualizacaoBanco r;
    auto falha = [&](const QString &erro) {
        r.erro = erro;
        registra(QStringLiteral("Erro na atualização do banco de dados: ") + erro);
        return r;
    };
    if (instalado.isEmpty() || !QFileInfo(instalado).isFile())
        return falha(QStringLiteral("O banco de dados %1 não existe.").arg(QDir::toNativeSeparators(instalado)));
    std::unique_ptr<TravaAtualizacao> trava;
    QString erroTrava;
    if (!travaParaChamada(instalado, &trava, &erroTrava))
        return falha(erroTrava);
    QString erro;
    const bool recuperado = recupera(instalado, &erro);
    const QString erroAbre = abreAosOutros(instalado, true);
    if (!recuperado)
        return falha(erro);
    if (!erroAbre.isEmpty())
        return falha(erroAbre);
    r.ok = true;
    return r;
}

QString AtualizacaoBanco::abreAosOutros(const QString &instalado, bool avisa)
{
    const QString erro = reabre(instalado);
    if (erro.isEmpty()) {
        if (avisa)
            registra(QStringLiteral("O banco de dados %1 estava fechado aos outros programas por uma atualização que "
                                    "não terminou; foi aberto de novo.")
                         .arg(QDir::toNativeSeparators(instalado)));
        return QString();
    }
    if (jaNoModo(erro))
        return QString(); // it was open
    const QString motivo = QStringLiteral("Não foi possível liberar o banco de dados %1 aos outros programas: %2")
                               .arg(QDir::toNativeSeparators(instalado), erro);
    registra(motivo);
    return motivo;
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
    const QString ocupado = textoOcupado(instalado);
    std::unique_ptr<TravaAtualizacao> trava;
    QString erroTrava;
    if (!travaParaChamada(instalado, &trava, &erroTrava))
        return falha(erroTrava);

    std::optional<Conexao> atual;
    std::optional<ArmazemEstrutura> armazemAtual;
    // However the upgrade ends, the database ends open to every program.
    auto termina = [&](const ResultadoAtualizacaoBanco &resultado) {
        armazemAtual.reset();
        atual.reset();
        abreAosOutros(instalado, false);
        return resultado;
    };

    // An upgrade that did not finish is undone first: nothing is changed on top of it.
    QString erroRetomada;
    if (!recupera(instalado, &erroRetomada))
        return termina(falha(erroRetomada));

    // From here to the end the database is shut to every other program (the one connection
    // below holds it), so nothing can change it between the backup and a restore.
    const QString erroFecha = fecha(instalado);
    // Already shut that way: an upgrade stopped half-way left it so (this one opens it again).
    if (!erroFecha.isEmpty() && !jaNoModo(erroFecha)) {
        GravaLogUpdate(QStringLiteral("gfix: ") + erroFecha);
        return termina(falha(ocupado));
    }
    atual.emplace(instalado);
    if (!atual->aberta())
        return termina(falha(QStringLiteral("Não foi possível abrir %1: %2").arg(QDir::toNativeSeparators(instalado), atual->erro())));
    ArmazemEstrutura &armazem = armazemAtual.emplace(atual->db());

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
            db::Transaction leituraAtual(atual->db());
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
        apagaPendente(instalado);
        r.ok = true;
        return termina(r);
    }

    // Backup first: whatever happens next, the database as it was can be put back. An image of
    // the file, taken with its pages held still, is what gbak reads (this connection holds the
    // database itself); the gbak backup kept beside it has the database's own permissions, and
    // once it is on disk the record of this unfinished upgrade names it. Backups are rotated
    // (the newest two kept) only when an upgrade has ended with the database in a known state.
    const QString imagem = instalado + QStringLiteral(".antes-da-atualizacao");
    r.copiaSeguranca = nomeCopia(instalado);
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
    if (erroCopia.isEmpty())
        erroCopia = mesmoDonoEModo(imagem, instalado);
    if (erroCopia.isEmpty())
        erroCopia = roda(ferramenta("nbackup"), {QStringLiteral("-F"), imagem});
    if (erroCopia.isEmpty() && !gravaNoDisco(imagem))
        erroCopia = QStringLiteral("não foi possível gravar %1").arg(QDir::toNativeSeparators(imagem));
    if (erroCopia.isEmpty()) {
        erroCopia = rodaGbak({QStringLiteral("-b"), QStringLiteral("-g"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                              imagem, r.copiaSeguranca});
        if (erroCopia.isEmpty())
            erroCopia = mesmoDonoEModo(r.copiaSeguranca, instalado);
    }
    if (erroCopia.isEmpty() && !gravaNoDisco(r.copiaSeguranca))
        erroCopia = QStringLiteral("não foi possível gravar %1").arg(QDir::toNativeSeparators(r.copiaSeguranca));
    if (erroCopia.isEmpty())
        erroCopia = gravaPendente(instalado, r.copiaSeguranca);
    if (!erroCopia.isEmpty()) {
        QFile::remove(imagem);
        QFile::remove(r.copiaSeguranca);
        r.copiaSeguranca.clear();
        return termina(falha(QStringLiteral("Não foi possível gravar a cópia de segurança: ") + erroCopia));
    }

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
        const QString erroRestauro = restaura(r.copiaSeguranca, instalado);
        if (erroRestauro.isEmpty()) {
            QFile::remove(imagem);
            apagaPendente(instalado);
            limpaCopias(instalado, 2);
            return termina(falha(motivo + QStringLiteral("\r\nO banco de dados foi restaurado da cópia de segurança "
                                                         "feita antes da atualização.")));
        }
        registra(QStringLiteral("Não foi possível restaurar a cópia de segurança: ") + erroRestauro);
        // Else the image, as the file was when the upgrade began.
        if (std::rename(QFile::encodeName(imagem).constData(), QFile::encodeName(instalado).constData()) != 0) {
            // The record stays: the next run puts the backup back before anything else.
            QFile::remove(imagem);
            return termina(falha(motivo + QStringLiteral("\r\nA cópia de segurança não pôde ser restaurada (não foi "
                                                         "possível substituir %1); ela está em %2.")
                                              .arg(QDir::toNativeSeparators(instalado),
                                                   QDir::toNativeSeparators(r.copiaSeguranca))));
        }
        gravaNoDisco(QFileInfo(instalado).absolutePath());
        apagaPendente(instalado);
        limpaCopias(instalado, 2);
        return termina(falha(motivo + QStringLiteral("\r\nO banco de dados foi restaurado como estava antes da atualização.")));
    }
    QFile::remove(imagem);
    apagaPendente(instalado);
    limpaCopias(instalado, 2);
    if (m_progresso)
        m_progresso(qMax(1, total), qMax(1, total));
    for (const QString &linha : std::as_const(r.relatorio))
        registra(QStringLiteral("Mantido: ") + linha);
    registra(QStringLiteral("Banco de dados atualizado: %1 alterações.").arg(r.passos));
    r.ok = true;
    return termina(r);
}

} // namespace corvane::app
