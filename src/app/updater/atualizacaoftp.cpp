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

namespace corvane::app {

namespace {

const QString Base = QStringLiteral("/Downloads/atualizacao/");

// A name the server listed that can only be a file of the folder it was listed in.
bool nomeSimples(const QString &nome)
{
    return !nome.isEmpty() && nome != QLatin1String(".") && nome != QLatin1String("..")
           && !nome.contains(QLatin1Char('/')) && !nome.contains(QLatin1Char('\\'));
}

bool renomeia(const QString &de, const QString &para)
{
    // rename(2) replaces an existing file in one step: no moment without either file.
    return std::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) == 0;
}

bool poeData(const QString &arquivo, const QDateTime &data)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) && f.setFileTime(data, QFileDevice::FileModificationTime);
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
        GravaLogUpdate(QStringLiteral("Erro na Atualização: ") + QString::fromUtf8(e.what()));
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
            GravaLogUpdate(QStringLiteral("Nome ignorado na pasta %1 do servidor: %2").arg(pastaServidor, nome));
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
            const QString linha = b.nome + QStringLiteral(" | Motivo: ") + erro;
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
    QTemporaryDir preparo(m_pastaPrograma + QStringLiteral("/.atualizacao-XXXXXX"));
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

    // The extension is compared exactly: "X.ZIP" is kept as a file, not unpacked.
    if (nome.endsWith(QLatin1String(".zip"))) {
        const QString conteudo = preparo.path() + QStringLiteral("/conteudo");
        if (!Arquivo7z(m_programa7z).extrai(baixado, conteudo, erro))
            return false;
        const bool levaPrograma = raiz && nome == m_exe + QStringLiteral(".zip");
        texto(QStringLiteral("Instalando ") + nome);

        // Every file of the archive replaces its installed copy by rename; a failure puts
        // back what was already replaced.
        struct Troca
        {
            QString destino, antigo;
        };
        QList<Troca> feitas;
        auto desfaz = [&feitas] {
            for (auto it = feitas.crbegin(); it != feitas.crend(); ++it) {
                if (it->antigo.isEmpty())
                    QFile::remove(it->destino);
                else
                    renomeia(it->antigo, it->destino);
            }
        };
        const QString antigos = preparo.path() + QStringLiteral("/antigos");
        QDirIterator it(conteudo, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString novo = it.next();
            const QString relativo = QDir(conteudo).relativeFilePath(novo);
            const QString destino = pastaLocal + QLatin1Char('/') + relativo;
            const QFileInfo atual(destino);
            Troca t{destino, QString()};
            if (atual.isDir() || !QDir().mkpath(QFileInfo(destino).absolutePath())) {
                *erro = QStringLiteral("não foi possível instalar %1").arg(QDir::toNativeSeparators(destino));
                desfaz();
                return false;
            }
            if (atual.exists()) {
                t.antigo = antigos + QLatin1Char('/') + relativo;
                QDir().mkpath(QFileInfo(t.antigo).absolutePath());
                QFile::setPermissions(novo, QFile::permissions(novo) | atual.permissions());
                if (!renomeia(destino, t.antigo)) {
                    *erro = QStringLiteral("não foi possível substituir %1").arg(QDir::toNativeSeparators(destino));
                    desfaz();
                    return false;
                }
            }
            if (levaPrograma && relativo == m_executavel)
                QFile::setPermissions(novo, QFile::permissions(novo) | QFile::ExeOwner | QFile::ExeGroup
                                                | QFile::ExeOther | QFile::ReadOwner);
            if (!renomeia(novo, destino)) {
                if (!t.antigo.isEmpty())
                    renomeia(t.antigo, destino);
                *erro = QStringLiteral("não foi possível gravar %1").arg(QDir::toNativeSeparators(destino));
                desfaz();
                return false;
            }
            feitas << t;
            m_resultado.atualizados << destino;
        }
        if (levaPrograma) {
            // The program that ran keeps its name with "_Backup": the one way back.
            const QString antigo = antigos + QLatin1Char('/') + m_executavel;
            if (QFileInfo::exists(antigo)) {
                const QString sufixo = m_executavel.mid(m_exe.size());
                const QString copia = pastaLocal + QLatin1Char('/') + m_exe + QStringLiteral("_Backup") + sufixo;
                QFile::remove(copia);
                if (!renomeia(antigo, copia))
                    GravaLogUpdate(QStringLiteral("Não foi possível guardar ") + copia);
            }
        }
    }

    // The file itself takes its place with the server's date, so it is not fetched again.
    const QString destino = pastaLocal + QLatin1Char('/') + nome;
    poeData(baixado, dataServidor);
    if (!renomeia(baixado, destino)) {
        *erro = QStringLiteral("não foi possível gravar %1").arg(QDir::toNativeSeparators(destino));
        return false;
    }
    m_resultado.atualizados << destino;
    if (nome.compare(m_exe + QStringLiteral(".zip"), Qt::CaseInsensitive) == 0)
        m_resultado.precisaReiniciar = true;
    if (nome.compare(QLatin1String("BANCONOVO.zip"), Qt::CaseInsensitive) == 0)
        m_resultado.precisaAtualizarBanco = true;
    return true;
}

} // namespace corvane::app
