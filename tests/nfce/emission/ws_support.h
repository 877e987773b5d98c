// A stand-in for the emission component as the web services see it: configuration, security
// facade, services table, a list of notes over plain note trees, file saving and error raising
// with a log that tests read. Used by the web-service tests with a stub transport or against the
// local tax-authority simulator.
#pragma once

#include "ssl_testsupport.h"

#include "nfce/emission/services/servicestable.h"
#include "nfce/emission/webservices/fiscaldfewebservice.h"
#include "nfce/emission/webservices/fiscalnfewebservices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace wstest {

using namespace corvane::nfce;

// Reads the whole file as UTF-8 text and returns an empty string when the file cannot be opened,
// so a missing file looks the same as an empty one.
inline QString lerTexto(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A note of the list: a note tree with its XML texts and a file in a fixed folder.
class NotaTeste : public TNotaFiscalWebService
{
public:
    // The folder is joined directly to file names, so it must end in '/'; novaNota passes one that
    // does.
    explicit NotaTeste(QString pasta) : m_pasta(std::move(pasta)) {}

    TNFe &NFe() override { return m_nfe; }
    QString XMLAssinado() override { return m_xmlAssinado; }
    QString XMLOriginal() const override { return m_xmlOriginal; }
    void SetXMLOriginal(const QString &xml) override
    {
        m_xmlOriginal = xml;
        // The signed text is kept only when "<signature" appears in any letter case, so
        // XMLAssinado returns empty for an unsigned text.
        m_xmlAssinado = xml.contains(QStringLiteral("<signature"), Qt::CaseInsensitive) ? xml : QString();
    }
    QString NomeArq() const override { return m_nomeArq; }
    QString CalcularNomeArquivoCompleto(const QString &nome, const QString &pasta) override
    {
        // An empty folder falls back to m_pasta, and an empty name becomes NumID() + "-nfe.xml";
        // with both empty the path is m_pasta, NumID() and "-nfe.xml" joined together.
        return (pasta.isEmpty() ? m_pasta : pasta) + (nome.isEmpty() ? NumID() + QStringLiteral("-nfe.xml") : nome);
    }
    bool GravarXML(const QString &nome, const QString &pasta) override
    {
        // The path is stored before the write, so m_nomeArq and gravacoes also change when opening
        // or writing fails; the original text is what gets written, not the signed one.
        m_nomeArq = CalcularNomeArquivoCompleto(nome, pasta);
        QDir().mkpath(QFileInfo(m_nomeArq).path());
        QFile f(m_nomeArq);
        ++gravacoes;
        return f.open(QIODevice::WriteOnly) && f.write(m_xmlOriginal.toUtf8()) >= 0;
    }

    // Fills the tree's identification from a signed note text.
    void Carregar(const QString &assinado)
    {
        SetXMLOriginal(assinado);
        // The Id must be "NFe" followed by exactly 44 digits; with no match the ID is empty. nNF
        // becomes 0 when the tag is missing, because toInt fails.
        m_nfe.infNFe.ID = QRegularExpression(QStringLiteral("Id=\"(NFe\\d{44})\"")).match(assinado).captured(1);
        m_nfe.infNFe.setVersao(4.0);
        m_nfe.Ide.cUF = 35;
        m_nfe.Ide.modelo = 65;
        m_nfe.Ide.nNF = QRegularExpression(QStringLiteral("<nNF>(\\d+)</nNF>")).match(assinado).captured(1).toInt();
        m_nfe.Ide.tpAmb = taHomologacao;
        const QString emitente =
            QRegularExpression(QStringLiteral("<emit><CNPJ>(\\d{14})</CNPJ>")).match(assinado).captured(1);
        // When the text has no 14-digit emitter CNPJ, a fixed CNPJ is used so the tree never has
        // an empty emitter.
        m_nfe.Emit.CNPJCPF = emitente.isEmpty() ? QStringLiteral("11222333000181") : emitente;
        m_nfe.signature.DigestValue =
            QRegularExpression(QStringLiteral("<DigestValue>([^<]*)</DigestValue>")).match(assinado).captured(1);
    }

    // This is public so tests can read the last path written; it is empty until the first
    // GravarXML.
    QString m_nomeArq;
    int gravacoes = 0;

private:
    QString m_pasta;
    TNFe m_nfe;
    QString m_xmlOriginal;
    QString m_xmlAssinado;
};

// Implements the owner that the web services call back for configuration, SSL, notes, logging,
// errors, file writes and status, and records these calls in public lists for the tests to check.
class HostTeste : public TDFeWebServiceOwner
{
public:
    HostTeste()
    {
        // The table is built only after the model, version, state, environment and paths are set
        // on m_config.
        m_config.Geral().SetModeloDF(moNFCe);
        m_config.Geral().SetVersaoDF(ve400);
        m_config.WebServices().SetUF(QStringLiteral("SP"));
        m_config.WebServices().SetAmbiente(taHomologacao);
        m_config.Arquivos().SetPathSalvar(m_dir.path() + QStringLiteral("/salvar"));
        m_config.Arquivos().SetPathNFe(m_dir.path() + QStringLiteral("/nfe"));
        m_tabela = std::make_unique<ServicesTable>(m_config);
    }

    // Every NFC-e service of every state at base + the service's path.
    void apontarServicos(const QString &base)
    {
        // Writes a section for each pair of SP or SVRS with P or H, four in all, each giving four
        // 4.00 services and ending in a blank line. With base "B", section [NFCe_SP_H] holds
        // "NfeAutorizacao_4.00=B/NFeAutorizacao4".
        QStringList linhas;
        for (const char *uf : {"SP", "SVRS"}) {
            for (const char *amb : {"P", "H"}) {
                linhas << QStringLiteral("[NFCe_%1_%2]").arg(QLatin1String(uf), QLatin1String(amb))
                       << QStringLiteral("NfeStatusServico_4.00=") + base + QStringLiteral("/NFeStatusServico4")
                       << QStringLiteral("NfeAutorizacao_4.00=") + base + QStringLiteral("/NFeAutorizacao4")
                       << QStringLiteral("NfeRetAutorizacao_4.00=") + base + QStringLiteral("/NFeRetAutorizacao4")
                       << QStringLiteral("NfeConsultaProtocolo_4.00=") + base
                              + QStringLiteral("/NFeConsultaProtocolo4")
                       << QString();
            }
        }
        m_config.WebServices().SetParams(linhas);
    }
    void carregarServicos(const QString &iniPath)
    {
        // Lines are split only on CRLF, so a file with bare LF endings arrives as a single line,
        // and a missing file gives one empty line.
        m_config.WebServices().SetParams(lerTexto(iniPath).split(QStringLiteral("\r\n")));
    }

    NotaTeste &novaNota()
    {
        // Notes live in separate heap objects, so the returned reference stays valid when later
        // pushes grow the vector; it stays valid only until limparNotas.
        m_notas.push_back(std::make_unique<NotaTeste>(m_dir.path() + QStringLiteral("/nfe/")));
        return *m_notas.back();
    }
    void limparNotas() { m_notas.clear(); }
    ServicesTable &tabela() { return *m_tabela; }
    QString pasta() const { return m_dir.path(); }
    QString pastaSalvar() const { return m_dir.path() + QStringLiteral("/salvar/"); }

    // TDFeWebServiceOwner
    TConfiguracoesNFe &Configuracoes() override { return m_config; }
    TDFeSSL &SSL() override { return m_ssl; }
    int QuantidadeNotas() override { return int(m_notas.size()); }
    // at() throws std::out_of_range for a bad index instead of reading past the end.
    TNotaFiscalWebService &Nota(int index) override { return *m_notas.at(size_t(index)); }
    void FazerLog(const QString &Msg, bool &Tratado) override
    {
        log << Msg;
        // Every message goes into the log, but it is marked handled only when tratarErros is set
        // and the message starts with "ERRO: ".
        Tratado = tratarErros && Msg.startsWith(QStringLiteral("ERRO: "));
    }
    void GerarException(const QString &Msg, const std::exception *E) override
    {
        // The exception's text is appended after CRLF. An EFiscalDFeException contributes
        // message(), and any other exception contributes what() decoded as UTF-8.
        QString texto = Msg;
        if (E) {
            const auto *dfe = dynamic_cast<const EFiscalDFeException *>(E);
            texto += QStringLiteral("\r\n") + (dfe ? dfe->message() : QString::fromUtf8(E->what()));
        }
        bool tratado = false;
        FazerLog(QStringLiteral("ERRO: ") + texto, tratado);
        // The log sees the text with the "ERRO: " prefix, but the thrown exception carries it
        // without the prefix; with tratarErros set, nothing is thrown.
        if (!tratado)
            throw EFiscalDFeException(texto);
    }
    bool Gravar(const QString &NomeArquivo, const QString &ConteudoXML, const QString &aPath,
                bool ConteudoEhUTF8, bool) override
    {
        QString pasta = QFileInfo(NomeArquivo).path();
        QString nome = NomeArquivo;
        // A name that contains '/' is used as it is, and its own folder is created. A bare name
        // goes under aPath, or under PathSalvar when aPath is empty, with a '/' added if missing.
        if (!NomeArquivo.contains(u'/')) {
            pasta = aPath.isEmpty() ? m_config.Arquivos().PathSalvar() : aPath;
            if (!pasta.endsWith(u'/'))
                pasta += u'/';
            nome = pasta + NomeArquivo;
        }
        QDir().mkpath(pasta);
        QString texto = ConteudoXML;
        // The declaration is added only when the first 50 characters do not mention UTF-8 in any
        // case; "<NFe/>" is saved with the UTF-8 XML declaration in front of it.
        if (ConteudoEhUTF8 && !texto.left(50).contains(QStringLiteral("UTF-8"), Qt::CaseInsensitive))
            texto = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + texto;
        QFile f(nome);
        // The name is recorded before the open, so failed writes are listed too; the last flag is
        // ignored.
        gravados << nome;
        return f.open(QIODevice::WriteOnly) && f.write(texto.toUtf8()) >= 0;
    }
    QString GetNameSpaceURI() const override { return QStringLiteral("http://www.portalfiscal.inf.br/nfe"); }
    // Statuses are appended in the order they are set, so tests can check the sequence of states a
    // service went through.
    void SetStatus(TStatusFiscalNFe status) override { estados << status; }
    void LerServicoDeParams(TLayOut LayOut, double &Versao, QString &URL, QString &Servico,
                            QString &SoapAction) override
    {
        m_tabela->LerServicoDeParams(LayOut, Versao, URL, Servico, SoapAction);
    }
    void LerServicoDeParams(const QString &ModeloDFe, const QString &UF, TTipoAmbiente TipoAmbiente,
                            const QString &NomeServico, double &Versao, QString &URL, QString &Servico,
                            QString &SoapAction) override
    {
        m_tabela->LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, Servico, SoapAction);
    }
    QString LerVersaoDeParams(TLayOut LayOut) override { return m_tabela->LerVersaoDeParams(LayOut); }
    // Both callbacks are empty unless a test assigns onTransmit or onTransmitError.
    TFiscalDFeOnTransmit OnTransmit() const override { return onTransmit; }
    TFiscalDFeOnTransmitError OnTransmitError() const override { return onTransmitError; }

    TFiscalDFeOnTransmit onTransmit;
    TFiscalDFeOnTransmitError onTransmitError;
    bool tratarErros = false; // the log handler marks "ERRO: " lines handled
    QStringList log;
    QStringList gravados;
    QList<TStatusFiscalNFe> estados;

private:
    // The temporary folder, and every note and saved file under it, is removed when the host is
    // destroyed.
    QTemporaryDir m_dir;
    TConfiguracoesNFe m_config;
    TDFeSSL m_ssl;
    std::unique_ptr<ServicesTable> m_tabela;
    std::vector<std::unique_ptr<NotaTeste>> m_notas;
};

// An answer envelope as the authority writes it.
inline QString respostaSoap(const QString &wsdl, const QString &conteudo)
{
    // %1 is the WSDL name put into the result namespace, and %2 is the answer body placed inside
    // nfeResultMsg; for example, "NFeStatusServico4" gives namespace …/nfe/wsdl/NFeStatusServico4.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                          "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
                          "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/%1\">%2</nfeResultMsg></soap:Body>"
                          "</soap:Envelope>")
        .arg(wsdl, conteudo);
}

// xmllint --schema on a file; 0 when valid. Output (errors) in *out.
inline int validarSchema(const QString &arquivo, const QString &schema, QByteArray *out = nullptr)
{
    // xmllint runs in the file's own folder, and the schema name is resolved against
    // CORVANE_SCHEMAS_DIR.
    return ssltest::executar(QFileInfo(arquivo).path(), QStringLiteral("xmllint"),
                             {QStringLiteral("--noout"), QStringLiteral("--schema"),
                              QStringLiteral(CORVANE_SCHEMAS_DIR "/") + schema, arquivo},
                             out);
}

} // namespace wstest
