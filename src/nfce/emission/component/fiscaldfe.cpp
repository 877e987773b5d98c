/*
 * Implements the base fiscal-document component. Inicializar builds the configuration through the
 * virtual NovaConfiguracao, then the services table over it, with a hook that moves a service's
 * version to a schema file actually present, then pushes SSL settings carrying the component's
 * namespace. Gravar resolves a folder, makes the XML declaration UTF-8 and writes the file,
 * retrying once if the folder vanished. LocalizarArquivoSchema lists a schema folder once into a
 * cache and matches names exactly, else falls back to the highest lower version. Failures go
 * through GerarException, which logs and throws unless the log handler marks them handled.
 */
#include "nfce/emission/component/fiscaldfe.h"

#include "platform/core/arquivos.h"
#include "platform/core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvane::nfce {

namespace {

// Put in front of any text that does not already declare UTF-8; Gravar always writes UTF-8 bytes,
// so this declaration matches the file.
const QString kDeclaracaoUTF8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// A text declares UTF-8 when "encoding" and then "utf-8" occur within its first 50 characters.
bool declaraUTF8(const QString &texto)
{
    // The start is lowercased, so "UTF-8" and "utf-8" both count, but "utf-8" must come after
    // "encoding".
    const QString inicio = texto.left(50).toLower();
    const int enc = inicio.indexOf(QLatin1String("encoding"));
    return enc >= 0 && inicio.indexOf(QLatin1String("utf-8"), enc) >= 0;
}

// The text without a leading XML declaration (one naming another encoding would contradict the
// UTF-8 declaration put in front of it).
QString semDeclaracao(const QString &texto)
{
    const QString t = texto.trimmed();
    if (!t.startsWith(QLatin1String("<?xml")))
        return texto;
    // Answers what follows the first "?>" of the trimmed text; with no declaration, or no closing
    // "?>", the text comes back untouched, leading spaces included.
    const int fim = t.indexOf(QLatin1String("?>"));
    return fim < 0 ? texto : t.mid(fim + 2);
}

// Hundredths of a version, so 3.1 and "3.10" compare equal.
int centesimos(double versao)
{
    // Rounding the scaled value absorbs binary error: 3.1 * 100 is slightly above 310 and still
    // gives 310, the same as for 3.10.
    return int(std::lround(versao * 100.0));
}

QString mensagemDe(const std::exception &e)
{
    // A component exception contributes its own message; any other exception contributes what(),
    // read as UTF-8.
    if (const auto *dfe = dynamic_cast<const EFiscalDFeException *>(&e))
        return dfe->message();
    return QString::fromUtf8(e.what());
}

} // namespace

// Only the SSL facade exists after construction; configuration and services stay null until
// Inicializar, so Configuracoes() and Servicos() must not be used before it.
TFiscalDFe::TFiscalDFe()
    : m_ssl(std::make_unique<TDFeSSL>())
{
}

TFiscalDFe::~TFiscalDFe() = default;

void TFiscalDFe::Inicializar()
{
    // The configuration comes first: the services table is built over it and the SSL settings are
    // read from it.
    m_configuracoes = NovaConfiguracao();
    m_servicos = std::make_unique<ServicesTable>(*m_configuracoes);
    // With no schema name for the service the hook answers false; otherwise LocalizarArquivoSchema
    // may move versao to the highest available lower file version (or 0), and the answer is
    // whether a file was found.
    m_servicos->setAjusteVersaoSchema([this](const QString &nomeServico, double &versao) {
        const QString schema = SchemaDoServico(nomeServico);
        if (schema.isEmpty())
            return false;
        QString arquivo;
        LocalizarArquivoSchema(schema, versao, arquivo);
        return !arquivo.isEmpty();
    });
    // Runs last so the SSL facade gets the configured settings together with the derived
    // component's namespace.
    ConfiguracaoSSLAlterada(*m_configuracoes);
}

std::unique_ptr<TConfiguracoes> TFiscalDFe::NovaConfiguracao()
{
    return std::make_unique<TConfiguracoes>(this);
}

QString TFiscalDFe::GetNomeModeloDFe() const
{
    return QString();
}

QString TFiscalDFe::GetNameSpaceURI() const
{
    return QString();
}

QString TFiscalDFe::CertCNPJ() const
{
    if (!m_ssl->CertificadoLido())
        return QString();
    return m_ssl->CertCNPJ();
}

void TFiscalDFe::ConfiguracaoSSLAlterada(const TConfiguracoes &config)
{
    DFeSSLSettings settings = config.ConfiguracaoSSL();
    // The component's namespace replaces any value in the configuration's SSL settings.
    settings.NameSpaceURI = GetNameSpaceURI();
    m_ssl->Configurar(settings);
}

void TFiscalDFe::FazerLog(const QString &Msg, bool &Tratado)
{
    // Reset first so Tratado is false when no handler is assigned or the handler leaves it alone.
    Tratado = false;
    if (OnGerarLog)
        OnGerarLog(Msg, Tratado);
}

void TFiscalDFe::GerarException(const QString &Msg, const std::exception *E)
{
    QString texto = Msg;
    // The caught exception's text follows a line break, e.g. "Erro ao salvar.\r\nNome de arquivo
    // não informado".
    if (E)
        texto += QStringLiteral("\r\n") + mensagemDe(*E);
    bool tratado = false;
    FazerLog(QStringLiteral("ERRO: ") + texto, tratado);
    // A handled error returns normally, so callers continue past this call and must answer their
    // own failure value.
    if (!tratado)
        throw EFiscalDFeException(texto);
}

// Folder: the name's own folder, else aPath, else Arquivos.PathSalvar (Windows paths accepted).
// The marker "<-><->" is removed. A text already UTF-8 without a UTF-8 declaration gets one in
// front; any other encoding declaration is replaced, since the file is always written as UTF-8.
// The folder is created with its parents; an existing file is replaced, except by an empty text.
bool TFiscalDFe::Gravar(const QString &NomeArquivo, const QString &ConteudoXML, const QString &aPath,
                        bool ConteudoEhUTF8, bool Sincronizar)
{
    Q_UNUSED(ConteudoEhUTF8) // QString is Unicode: both cases write the same UTF-8 bytes.
    try {
        // Backslashes become slashes only to find the last separator: "C:\notas\a.xml" gives
        // folder "C:\notas\" (through localPath) and name "a.xml".
        const QString nomeLocal = QString(NomeArquivo).replace(QLatin1Char('\\'), QLatin1Char('/'));
        const int barra = nomeLocal.lastIndexOf(QLatin1Char('/'));
        const QString parteArquivo = nomeLocal.mid(barra + 1);
        // A blank name, or one ending in a separator, is refused; the throw is caught below and
        // reported as "Erro ao salvar.".
        if (parteArquivo.trimmed().isEmpty())
            throw EFiscalDFeException(QStringLiteral("Nome de arquivo não informado"));

        QString pasta;
        if (barra >= 0)
            pasta = localPath(NomeArquivo.left(barra + 1));
        else if (!aPath.trimmed().isEmpty())
            pasta = localPath(aPath.trimmed());
        else
            pasta = Configuracoes().Arquivos().PathSalvar();
        if (!pasta.endsWith(QLatin1Char('/')))
            pasta += QLatin1Char('/');

        QString texto = ConteudoXML;
        texto.remove(QStringLiteral("<-><->"));
        if (!texto.isEmpty() && !declaraUTF8(texto))
            texto = kDeclaracaoUTF8 + semDeclaracao(texto);

        const QString caminho = pasta + parteArquivo;
        // An empty text never overwrites an existing file and still counts as saved; when no file
        // exists, an empty file is written.
        if (texto.isEmpty() && QFileInfo::exists(caminho))
            return true;
        // The folders of the notes are the same for a month: made once, then taken as they are.
        if (!garantePasta(pasta))
            throw EFiscalDFeException(QStringLiteral("Não foi possível criar a pasta: ") + pasta);
        const QByteArray bytes = texto.toUtf8();
        QString erro;
        bool semPasta = false;
        // semPasta tells a failure caused by a missing folder apart from any other error reported
        // in erro.
        if (gravaArquivoInteiro(caminho, bytes, Sincronizar, &erro, &semPasta))
            return true;
        if (semPasta) {
            // Removed since it was made: made again, once.
            esquecePasta(pasta);
            // The retry passes no semPasta flag, so a second failure of any kind ends in the throw
            // below.
            if (garantePasta(pasta) && gravaArquivoInteiro(caminho, bytes, Sincronizar, &erro))
                return true;
        }
        throw EFiscalDFeException(erro);
    } catch (const std::exception &e) {
        // Catches both the throws above and those of the helpers; false is answered only when the
        // log handler took the error, since otherwise GerarException throws again.
        GerarException(QStringLiteral("Erro ao salvar."), &e);
        return false;
    }
}

void TFiscalDFe::CarregarParametrosServicos(bool somenteSeNaoCarregado)
{
    m_servicos->CarregarParametrosServicos(somenteSeNaoCarregado);
}

double TFiscalDFe::LerVersaoDeParams(const QString &ModeloDFe, const QString &UF, TTipoAmbiente TipoAmbiente,
                                     const QString &NomeServico, double VersaoBase)
{
    return m_servicos->LerVersaoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase);
}

QString TFiscalDFe::LerURLDeParams(const QString &ModeloDFe, const QString &UF, TTipoAmbiente TipoAmbiente,
                                   const QString &NomeServico, double VersaoBase)
{
    return m_servicos->LerURLDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase);
}

QString TFiscalDFe::SchemaDoServico(const QString &NomeServico) const
{
    // The base knows no schema names, so the services table's version hook answers false for every
    // service until a component overrides this.
    Q_UNUSED(NomeServico)
    return QString();
}

double TFiscalDFe::VersaoDoArquivoSchema(const QString &NomeArquivo) const
{
    const QString nome = QFileInfo(NomeArquivo).fileName();
    // The last "_v" and the last ".xsd" are found, ignoring case: "nfe_v4.00.xsd" gives ini 3 and
    // fim 9, so "4.00" is read, giving 4.0.
    const int ini = nome.lastIndexOf(QLatin1String(SeparadorVersao), -1, Qt::CaseInsensitive);
    const int fim = nome.lastIndexOf(QLatin1String(".xsd"), -1, Qt::CaseInsensitive);
    if (ini < 0 || fim < ini)
        return 0;
    const int inicioVersao = ini + int(qstrlen(SeparadorVersao));
    return TextoComoVersao(nome.mid(inicioVersao, fim - inicioVersao));
}

QString TFiscalDFe::VersaoComoTexto(double Versao) const
{
    // Always two decimals: 4 gives "4.00" and 3.1 gives "3.10", the form used in schema file
    // names.
    return QString::number(Versao, 'f', 2);
}

double TFiscalDFe::TextoComoVersao(const QString &Texto) const
{
    bool ok = false;
    // A decimal comma is accepted ("4,00" gives 4.0); text that does not parse gives 0.
    const double v = QString(Texto).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? v : 0;
}

void TFiscalDFe::LocalizarArquivoSchema(const QString &NomeSchema, double &Versao, QString &ArqSchema)
{
    ArqSchema.clear();
    if (NomeSchema.isEmpty())
        return;

    const QString pasta = Configuracoes().Arquivos().PathSchemas();
    // A change of the configured folder drops the cached list, so the new folder gets listed.
    if (pasta != m_pastaSchemas) {
        m_arquivosSchema.clear();
        m_pastaSchemas = pasta;
    }
    // Listing happens only with an empty cache: files added later to an already listed folder are
    // not seen, while a folder without schemas is listed again on each call.
    if (m_arquivosSchema.isEmpty()) {
        const QDir dir(pasta);
        const QStringList arquivos = dir.entryList(QDir::Files);
        for (const QString &nome : arquivos)
            if (nome.endsWith(QLatin1String(".xsd"), Qt::CaseInsensitive))
                m_arquivosSchema.append(nome);
        // If the log handler takes this error, the search continues over an empty list and finds
        // nothing.
        if (m_arquivosSchema.isEmpty())
            GerarException(QStringLiteral("Nenhum arquivo de Schema encontrado na pasta: \r\n") + pasta);
        std::sort(m_arquivosSchema.begin(), m_arquivosSchema.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
    }

    // Version 4.0 looks for "nfe_v4.00.xsd"; version 0 looks for the bare "nfe.xsd".
    const QString procurado = Versao != 0
        ? NomeSchema + QLatin1String(SeparadorVersao) + VersaoComoTexto(Versao) + QStringLiteral(".xsd")
        : NomeSchema + QStringLiteral(".xsd");
    for (const QString &nome : std::as_const(m_arquivosSchema)) {
        if (nome.compare(procurado, Qt::CaseInsensitive) == 0) {
            ArqSchema = pasta + nome;
            return;
        }
    }

    // The fallback applies only to a positive version, comparing in hundredths. With nfe_v3.10 and
    // nfe_v4.00 present, a request for 4.01 gets 4.00; a request for 3.00 gets nothing and Versao
    // becomes 0.
    if (Versao > 0) {
        const QString prefixo = NomeSchema + QLatin1String(SeparadorVersao);
        QString melhor;
        double melhorVersao = 0;
        for (const QString &nome : std::as_const(m_arquivosSchema)) {
            if (!nome.startsWith(prefixo, Qt::CaseInsensitive))
                continue;
            const double v = VersaoDoArquivoSchema(nome);
            if (v > 0 && centesimos(v) <= centesimos(Versao) && v > melhorVersao) {
                melhor = nome;
                melhorVersao = v;
            }
        }
        Versao = melhorVersao;
        if (!melhor.isEmpty())
            ArqSchema = pasta + melhor;
    }
}

void TFiscalDFe::EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                             const QStringList &sCC, const QStringList &Anexos, const QStringList &sReplyTo)
{
    // If the log handler takes the error, the call returns without sending anything.
    Q_UNUSED(sPara) Q_UNUSED(sAssunto) Q_UNUSED(sMensagem) Q_UNUSED(sCC) Q_UNUSED(Anexos) Q_UNUSED(sReplyTo)
    GerarException(QStringLiteral("Componente FiscalMail não associado"));
}

} // namespace corvane::nfce
