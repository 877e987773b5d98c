#include "app/updater/atualizacaoftp.h"

#include "app/updater/arquivo7z.h"
#include "app/updater/logupdate.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace corvane::app {

namespace {

const QString Base = QStringLiteral("/Downloads/atualizacao/");
const QString PrefixoPreparo = QStringLiteral(".atualizacao-");
// The staging folder's mark: written and synced once everything to install is in the folder.
const QString Marca = QStringLiteral("pronto");

// A name the server listed that can only be a file of the folder it was listed in.
bool nomeSimples(const QString &nome)
{
    if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String("..")
        || nome.contains(QLatin1Char('/')) || nome.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : nome) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

// A name as the log shows it: a control character is written as "\xNN" (a NUL or an escape
// sequence from the server never reaches the log file as such).
QString escapado(const QString &nome)
{
    return Arquivo7z::nomeLegivel(nome);
}

// Creates the folder and the missing folders above it, none of them written by group or others.
bool criaPasta(const QString &pasta)
{
    QStringList faltam;
    for (QString d = QDir::cleanPath(pasta); !QFileInfo::exists(d);) {
        faltam << d;
        const QString acima = QFileInfo(d).absolutePath();
        if (acima == d)
            break;
        d = acima;
    }
    if (!QDir().mkpath(pasta))
        return false;
    for (const QString &d : std::as_const(faltam))
        QFile::setPermissions(d, Arquivo7z::permissoesPermitidas(QFile::Permissions(0x7777)));
    return true;
}

bool renomeia(const QString &de, const QString &para)
{
    // rename(2) replaces an existing file in one step: no moment without either file.
    return std::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) == 0;
}

// Waits until what was written to a file, or the names in a folder, are on the disk.
bool gravaNoDisco(const QString &caminho)
{
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A second name for an installed file (a copy where the disk has no hard links); the
// installed name is left as it was.
bool segundoNome(const QString &instalado, const QString &nome)
{
    QFile::remove(nome);
    if (::link(QFile::encodeName(instalado).constData(), QFile::encodeName(nome).constData()) == 0)
        return true;
    return QFile::copy(instalado, nome) && gravaNoDisco(nome);
}

bool poeData(const QString &arquivo, const QDateTime &data)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) && f.setFileTime(data, QFileDevice::FileModificationTime);
}

// What a staging folder installs, as its mark records it.
struct Preparo
{
    QString pastaLocal;       // where the files go
    QString nome;             // the downloaded file, kept there with the server's date
    QString executavel;       // the program's file name when the archive brings it
    QString backup;           // the previous program's name, "<exe>_Backup<suffix>"
    QStringList arquivos;     // the archive's files, relative to pastaLocal
};

bool gravaMarca(const QString &pasta, const Preparo &p)
{
    QByteArray texto;
    texto += "pasta=" + p.pastaLocal.toUtf8() + '\n';
    texto += "nome=" + p.nome.toUtf8() + '\n';
    texto += "executavel=" + p.executavel.toUtf8() + '\n';
    texto += "backup=" + p.backup.toUtf8() + '\n';
    for (const QString &a : p.arquivos)
        texto += "arquivo=" + a.toUtf8() + '\n';
    const QString temporario = pasta + QStringLiteral("/marca.tmp");
    QFile f(temporario);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(texto) != texto.size() || !f.flush())
        return false;
    f.close();
    return gravaNoDisco(temporario) && renomeia(temporario, pasta + QLatin1Char('/') + Marca) && gravaNoDisco(pasta);
}

bool leMarca(const QString &pasta, Preparo *p)
{
    QFile f(pasta + QLatin1Char('/') + Marca);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &linha : f.readAll().split('\n')) {
        const int igual = linha.indexOf('=');
        if (igual < 0)
            continue;
        const QByteArray chave = linha.left(igual);
        const QString valor = QString::fromUtf8(linha.mid(igual + 1));
        if (chave == "pasta")
            p->pastaLocal = valor;
        else if (chave == "nome")
            p->nome = valor;
        else if (chave == "executavel")
            p->executavel = valor;
        else if (chave == "backup")
            p->backup = valor;
        else if (chave == "arquivo")
            p->arquivos << valor;
    }
    return !p->pastaLocal.isEmpty() && nomeSimples(p->nome);
}

// Puts back what a swap replaced: every file already swapped in returns to the installed copy
// kept in "antigos", or is removed when there was none.
void desfaz(const QString &pasta, const Preparo &p)
{
    for (const QString &relativo : p.arquivos) {
        if (QFileInfo::exists(pasta + QStringLiteral("/conteudo/") + relativo))
            continue; // not swapped in
        const QString destino = p.pastaLocal + QLatin1Char('/') + relativo;
        const QString antigo = pasta + QStringLiteral("/antigos/") + relativo;
        if (QFileInfo::exists(antigo))
            renomeia(antigo, destino);
        else
            QFile::remove(destino);
    }
    gravaNoDisco(p.pastaLocal);
}

// The swap of a staging folder marked ready; each remaining file of the archive takes its place
// (a file swapped in by an earlier, killed run is no longer in "conteudo"). False with the
// reason in `erro`, everything swapped in put back.
bool troca(const QString &pasta, const Preparo &p, const std::function<void()> &marca, QStringList *instalados,
           QString *erro)
{
    const QString conteudo = pasta + QStringLiteral("/conteudo/");
    const QString antigos = pasta + QStringLiteral("/antigos/");
    QStringList pastas{p.pastaLocal};
    for (const QString &relativo : p.arquivos) {
        const QString novo = conteudo + relativo;
        const QString destino = p.pastaLocal + QLatin1Char('/') + relativo;
        const QString pastaDestino = QFileInfo(destino).absolutePath();
        if (!pastas.contains(pastaDestino))
            pastas << pastaDestino;
        if (!QFileInfo::exists(novo))
            continue;
        const QFileInfo atual(destino);
        if (atual.isDir() || !criaPasta(pastaDestino)) {
            *erro = QStringLiteral("não foi possível instalar %1").arg(QDir::toNativeSeparators(destino));
            desfaz(pasta, p);
            return false;
        }
        if (atual.exists()) {
            const QString antigo = antigos + relativo;
            QDir().mkpath(QFileInfo(antigo).absolutePath());
            // The installed file's bits are kept, as far as an installed file may have them.
            QFile::setPermissions(novo, Arquivo7z::permissoesPermitidas(QFile::permissions(novo) | atual.permissions()));
            if (!segundoNome(destino, antigo)) {
                *erro = QStringLiteral("não foi possível substituir %1").arg(QDir::toNativeSeparators(destino));
                desfaz(pasta, p);
                return false;
            }
            marca();
        }
        if (relativo == p.executavel)
            QFile::setPermissions(novo, Arquivo7z::permissoesPermitidas(QFile::permissions(novo) | QFile::ExeOwner
                                                                        | QFile::ExeGroup | QFile::ExeOther
                                                                        | QFile::ReadOwner));
        if (!renomeia(novo, destino)) {
            *erro = QStringLiteral("não foi possível gravar %1").arg(QDir::toNativeSeparators(destino));
            desfaz(pasta, p);
            return false;
        }
        instalados->append(destino);
        marca();
    }
    for (const QString &d : std::as_const(pastas))
        gravaNoDisco(d);
    if (!p.executavel.isEmpty() && QFileInfo::exists(antigos + p.executavel)) {
        // The program that ran keeps its name with "_Backup": the one way back.
        const QString copia = p.pastaLocal + QLatin1Char('/') + p.backup;
        if (renomeia(antigos + p.executavel, copia))
            gravaNoDisco(p.pastaLocal);
        else
            GravaLogUpdate(QStringLiteral("Não foi possível guardar ") + copia);
        marca();
    }
    // The file itself takes its place with the server's date, so it is not fetched again.
    const QString baixado = pasta + QStringLiteral("/arquivo");
    const QString destino = p.pastaLocal + QLatin1Char('/') + p.nome;
    if (QFileInfo::exists(baixado)) {
        if (!renomeia(baixado, destino)) {
            *erro = QStringLiteral("não foi possível gravar %1").arg(QDir::toNativeSeparators(destino));
            return false;
        }
        gravaNoDisco(p.pastaLocal);
        marca();
    }
    instalados->append(destino);
    return true;
}

// Every file under a folder and the folders themselves, synced to the disk.
void pastaNoDisco(const QString &pasta)
{
    QDirIterator it(pasta, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        gravaNoDisco(it.next());
    gravaNoDisco(pasta);
}

// The lock of one pass per program folder, released with the object (or the process).
class TravaPassagem
{
public:
    explicit TravaPassagem(const QString &pastaPrograma)
    {
        m_fd = ::open(QFile::encodeName(pastaPrograma + QStringLiteral("/.atualizacao.trava")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0660);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~TravaPassagem()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TravaPassagem(const TravaPassagem &) = delete;
    TravaPassagem &operator=(const TravaPassagem &) = delete;
    bool segura() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

QStringList retoma(const QString &pastaPrograma)
{
    QStringList instalados;
    const QStringList pastas = QDir(pastaPrograma).entryList({PrefixoPreparo + QLatin1Char('*')},
                                                             QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &nome : pastas) {
        const QString pasta = pastaPrograma + QLatin1Char('/') + nome;
        Preparo p;
        if (leMarca(pasta, &p)) {
            QString erro;
            QStringList feitos;
            if (troca(pasta, p, [] {}, &feitos, &erro)) {
                GravaLogUpdate(QStringLiteral("Atualização interrompida concluída: ") + p.nome);
                instalados << feitos;
            } else {
                GravaLogUpdate(QStringLiteral("Atualização interrompida desfeita (%1): %2").arg(p.nome, erro));
            }
        } else {
            GravaLogUpdate(QStringLiteral("Removida a pasta de preparo de uma atualização interrompida: ") + nome);
        }
        QDir(pasta).removeRecursively();
    }
    if (!pastas.isEmpty())
        gravaNoDisco(pastaPrograma);
    return instalados;
}

} // namespace

AtualizacaoFtp::AtualizacaoFtp(ContaFtp conta, QString pastaPrograma, QString executavel)
    : m_conta(std::move(conta)),
      m_pastaPrograma(QDir::cleanPath(std::move(pastaPrograma))),
      m_executavel(std::move(executavel)),
      m_exe(NomeSemExtensao(m_executavel))
{
}

QString AtualizacaoFtp::NomeSemExtensao(const QString &nome)
{
    const QString sufixo = QFileInfo(nome).suffix();
    if (sufixo.isEmpty())
        return nome;
    QString r = nome;
    r.remove(r.indexOf(QLatin1Char('.') + sufixo), sufixo.size() + 1);
    return r;
}

QString AtualizacaoFtp::TipoBanco(const QString &executavelSemExtensao)
{
    if (executavelSemExtensao == QLatin1String("Corvane") || executavelSemExtensao == QLatin1String("CorvanePDV"))
        return QStringLiteral("PDV");
    if (executavelSemExtensao == QLatin1String("CorvaneManager"))
        return QStringLiteral("SERVER");
    return QString();
}

void AtualizacaoFtp::texto(const QString &t)
{
    if (m_status)
        m_status(t);
    GravaLogUpdate(t);
}

ResultadoPassagemFtp AtualizacaoFtp::executa()
{
    m_resultado = ResultadoPassagemFtp();
    texto(QStringLiteral("Verificando atualizações...."));
    TravaPassagem trava(m_pastaPrograma);
    if (!trava.segura()) {
        m_resultado.erroConexao = QStringLiteral("outra atualização está em andamento nesta pasta (%1)")
                                      .arg(QDir::toNativeSeparators(m_pastaPrograma));
        GravaLogUpdate(m_resultado.erroConexao);
        return m_resultado;
    }
    retoma(m_pastaPrograma);
    ClienteFtp cliente(m_conta);
    cliente.setAvisoEstado(m_estadoFtp);
    m_cliente = &cliente;
    QString erro;
    if (!cliente.conecta(&erro)) {
        m_resultado.erroConexao = erro.isEmpty() ? QStringLiteral("falha na conexão") : erro;
        GravaLogUpdate(QStringLiteral("Erro ao acessar o servidor de atualização: ") + m_resultado.erroConexao);
        m_cliente = nullptr;
        return m_resultado;
    }
    m_resultado.conectou = true;
    try {
        GravaLogUpdate(QStringLiteral("Atualizando arquivos na Raiz."));
        sincroniza(Base + m_exe, m_pastaPrograma, true);
        GravaLogUpdate(QStringLiteral("Atualizado arquivos na Raiz."));

        GravaLogUpdate(QStringLiteral("Atualizando arquivos de suporte."));
        const QString ferramentas = m_pastaPrograma + QStringLiteral("/Ferramentas");
        QDir().mkpath(ferramentas);
        sincroniza(Base + QStringLiteral("Ferramentas"), ferramentas, false);
        GravaLogUpdate(QStringLiteral("Atualizado arquivos de suporte."));

        GravaLogUpdate(QStringLiteral("Atualizando arquivos de banco de dados."));
        const QString update = m_pastaPrograma + QStringLiteral("/BD/Update");
        QDir().rmdir(update); // only when empty: the files kept there date the last update
        QDir().mkpath(update);
        sincroniza(Base + m_exe + QStringLiteral("/BD/Update"), update, false);
        GravaLogUpdate(QStringLiteral("Atualizado arquivos de banco de dados."));
    } catch (const std::exception &e) {
        m_resultado.falhas << QString::fromUtf8(e.what());
        GravaLogUpdate(QStringLiteral("Erro na Atualização: ") + Arquivo7z::textoLegivel(QString::fromUtf8(e.what())));
    }
    cliente.desconecta();
    m_cliente = nullptr;
    return m_resultado;
}

void AtualizacaoFtp::sincroniza(const QString &pastaServidor, const QString &pastaLocal, bool raiz)
{
    QStringList nomes;
    QString erro;
    if (!m_cliente->lista(pastaServidor, &nomes, &erro))
        throw std::runtime_error(
            QStringLiteral("não foi possível listar a pasta %1 do servidor: %2").arg(pastaServidor, erro).toStdString());
    if (m_progresso)
        m_progresso(0, 0, false, true);

    struct ABaixar
    {
        QString nome;
        QDateTime data;
    };
    QList<ABaixar> baixar;
    for (const QString &nome : std::as_const(nomes)) {
        if (!nomeSimples(nome)) {
            GravaLogUpdate(QStringLiteral("Nome ignorado na pasta %1 do servidor: %2").arg(pastaServidor, escapado(nome)));
            continue;
        }
        const QString local = pastaLocal + QLatin1Char('/') + nome;
        texto(QStringLiteral("Verificando: ") + QDir::toNativeSeparators(local));
        QDateTime dataServidor;
        qint64 tamanho = -1;
        if (!m_cliente->informacoes(pastaServidor, nome, &dataServidor, &tamanho, &erro))
            throw std::runtime_error(erro.toStdString());
        if (!dataServidor.isValid())
            continue; // a folder, or a file the server gives no date for
        const QFileInfo info(local);
        // Both dates in UTC, to the second (the server's precision).
        const qint64 dataLocal = info.isFile() ? info.lastModified().toSecsSinceEpoch() : 0;
        if (dataServidor.toSecsSinceEpoch() > dataLocal)
            baixar << ABaixar{nome, dataServidor};
    }

    for (const ABaixar &b : std::as_const(baixar)) {
        if (!instala(pastaServidor, pastaLocal, b.nome, b.data, raiz, &erro)) {
            // Whatever the reason quotes (an archive's names, 7-Zip's words), no control
            // character of it reaches the log or the screen.
            const QString linha = escapado(b.nome) + QStringLiteral(" | Motivo: ") + Arquivo7z::textoLegivel(erro);
            GravaLogUpdate(QStringLiteral("Não foi possível baixar ") + linha);
            m_resultado.falhas << linha;
        }
    }
    texto(QStringLiteral("Arquivos Atualizados."));
}

bool AtualizacaoFtp::instala(const QString &pastaServidor, const QString &pastaLocal, const QString &nome,
                             const QDateTime &dataServidor, bool raiz, QString *erro)
{
    m_arquivoAtual = nome;
    QTemporaryDir preparo(m_pastaPrograma + QLatin1Char('/') + PrefixoPreparo + QStringLiteral("XXXXXX"));
    if (!preparo.isValid()) {
        *erro = QStringLiteral("não foi possível criar a pasta de preparo em %1").arg(m_pastaPrograma);
        return false;
    }
    const QString baixado = preparo.path() + QStringLiteral("/arquivo");
    bool primeiro = true;
    const bool ok = m_cliente->baixa(pastaServidor, nome, baixado,
                                     [this, &primeiro](qint64 feitos, qint64 total) {
                                         if (m_progresso)
                                             m_progresso(feitos, total, primeiro, false);
                                         primeiro = false;
                                     },
                                     erro);
    if (m_progresso)
        m_progresso(0, 0, false, true);
    if (!ok)
        return false;

    Preparo p;
    p.pastaLocal = pastaLocal;
    p.nome = nome;
    // The extension is compared exactly: "X.ZIP" is kept as a file, not unpacked.
    if (nome.endsWith(QLatin1String(".zip"))) {
        const QString conteudo = preparo.path() + QStringLiteral("/conteudo");
        if (!Arquivo7z(m_programa7z, m_limites7z).comoZip().extrai(baixado, conteudo, m_conta.limiteBytes, erro))
            return false;
        QDirIterator it(conteudo, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            p.arquivos << QDir(conteudo).relativeFilePath(it.next());
        p.arquivos.sort();
        if (raiz && nome == m_exe + QStringLiteral(".zip")) {
            p.executavel = m_executavel;
            p.backup = m_exe + QStringLiteral("_Backup") + m_executavel.mid(m_exe.size());
        }
        texto(QStringLiteral("Instalando ") + nome);
    }
    poeData(baixado, dataServidor);
    // Everything to install is on the disk before anything installed is touched.
    pastaNoDisco(preparo.path());
    if (!gravaMarca(preparo.path(), p)) {
        *erro = QStringLiteral("não foi possível gravar a pasta de preparo em %1").arg(m_pastaPrograma);
        return false;
    }
    marca();
    QStringList instalados;
    if (!troca(preparo.path(), p, [this] { marca(); }, &instalados, erro))
        return false;
    m_resultado.atualizados << instalados;
    if (nome.compare(m_exe + QStringLiteral(".zip"), Qt::CaseInsensitive) == 0)
        m_resultado.precisaReiniciar = true;
    if (nome.compare(QLatin1String("BANCONOVO.zip"), Qt::CaseInsensitive) == 0)
        m_resultado.precisaAtualizarBanco = true;
    return true;
}

QStringList AtualizacaoFtp::RetomaPreparos(const QString &pastaPrograma)
{
    try {
        const QString pasta = QDir::cleanPath(pastaPrograma);
        TravaPassagem trava(pasta);
        if (!trava.segura())
            return {};
        return retoma(pasta);
    } catch (...) {
        return {};
    }
}

} // namespace corvane::app
