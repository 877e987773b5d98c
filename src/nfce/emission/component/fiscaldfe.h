// TFiscalDFe: what every fiscal-document component has, whatever the document: its configuration,
// the security facade SSL, the services address table, saving XML files (Gravar), finding the
// schema file that validates a message, and raising its errors through the log handler.
//
// Failures raise EFiscalDFeException through GerarException: the line "ERRO: " + message goes to
// OnGerarLog first, and a handler that sets Tratado stops the raise (the operation then answers
// false or goes on, as each operation says). Everything runs on the caller's thread.
#pragma once

#include "nfce/emission/config/configuracoes.h"
#include "nfce/emission/services/servicestable.h"
#include "nfce/emission/ssl/fiscaldfessl.h"
#include "nfce/model/exceptions.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

namespace corvane::nfce {

class TFiscalDFe;

// Callbacks of the component. All start unassigned.
using TNotifyEvent = std::function<void(TFiscalDFe *Sender)>;
using TGerarLogEvent = std::function<void(const QString &ALogLine, bool &Tratado)>;
// Replaces the HTTP transport when assigned (read by the web service frame).
using TTransmitEvent = std::function<void(const QString &Dados, const QString &URL, const QString &SoapAction,
                                          const QString &MimeType, QString &Resposta, int &HTTPResultCode,
                                          int &InternalErrorCode)>;
using TTransmitErrorEvent = std::function<void(int HttpError, int InternalError, const QString &URL,
                                               const QString &DadosEnviados, const QString &SoapAction,
                                               bool &Retentar, bool &Tratado)>;

class TFiscalDFe : public TConfiguracoesOwner
{
public:
    // The version separator of schema file names ("nfe_v4.00.xsd").
    static constexpr const char *SeparadorVersao = "_v";

    TFiscalDFe();
    ~TFiscalDFe() override;
    TFiscalDFe(const TFiscalDFe &) = delete;
    TFiscalDFe &operator=(const TFiscalDFe &) = delete;

    TConfiguracoes &Configuracoes() { return *m_configuracoes; }
    const TConfiguracoes &Configuracoes() const { return *m_configuracoes; }
    TDFeSSL &SSL() { return *m_ssl; }
    ServicesTable &Servicos() { return *m_servicos; }

    // Events (see the type aliases above). OnAntesDeAssinar lives in SSL.AntesDeAssinar.
    TTransmitEvent OnTransmit;
    TTransmitErrorEvent OnTransmitError;
    TGerarLogEvent OnGerarLog;
    TDFeSSLAntesDeAssinar OnAntesDeAssinar() const { return m_ssl->AntesDeAssinar(); }
    void SetOnAntesDeAssinar(TDFeSSLAntesDeAssinar value) { m_ssl->SetAntesDeAssinar(std::move(value)); }

    // TConfiguracoesOwner. The base answers "" for the model name and the namespace.
    QString GetNomeModeloDFe() const override;
    QString CertCNPJ() const override;
    void ConfiguracaoSSLAlterada(const TConfiguracoes &config) override;
    virtual QString GetNameSpaceURI() const;

    // Saves an XML text as a file; see fiscaldfe.cpp for the folder and encoding rules. True when
    // saved; false only when a log handler took the failure ("Erro ao salvar."). The file is
    // always replaced whole; Sincronizar false leaves it to the system's cache (a copy or a log
    // that no recovery reads) instead of waiting for the disk.
    bool Gravar(const QString &NomeArquivo, const QString &ConteudoXML, const QString &aPath = QString(),
                bool ConteudoEhUTF8 = true, bool Sincronizar = true);
    // Logs "ERRO: " + message (+ "\r\n" + the caught exception's text) and, unless handled,
    // raises EFiscalDFeException with the message (without "ERRO: ").
    void GerarException(const QString &Msg, const std::exception *E = nullptr);
    // Passes a line to OnGerarLog; Tratado tells whether the handler took it.
    void FazerLog(const QString &Msg, bool &Tratado);

    // Services address table (loaded on first use and kept).
    virtual void CarregarParametrosServicos(bool somenteSeNaoCarregado = true);
    virtual double LerVersaoDeParams(const QString &ModeloDFe, const QString &UF, TTipoAmbiente TipoAmbiente,
                                     const QString &NomeServico, double VersaoBase);
    virtual QString LerURLDeParams(const QString &ModeloDFe, const QString &UF, TTipoAmbiente TipoAmbiente,
                                   const QString &NomeServico, double VersaoBase);

    // Schema files. SchemaDoServico: the schema name of a service name ("" when unknown).
    virtual QString SchemaDoServico(const QString &NomeServico) const;
    // The version written in a schema file name ("nfe_v4.00.xsd" -> 4.0; 0 when none).
    virtual double VersaoDoArquivoSchema(const QString &NomeArquivo) const;
    virtual QString VersaoComoTexto(double Versao) const; // "4.00"
    virtual double TextoComoVersao(const QString &Texto) const;
    // Finds the file of schema NomeSchema for version Versao in Arquivos.PathSchemas, ignoring
    // letter case: the exact version, else the highest lower one (Versao then becomes that file's
    // version), else nothing (Versao 0, ArqSchema empty). An empty schema name does nothing. A
    // folder without any ".xsd" raises "Nenhum arquivo de Schema encontrado na pasta: \r\n" + folder.
    virtual void LocalizarArquivoSchema(const QString &NomeSchema, double &Versao, QString &ArqSchema);

    // No mail component is ever attached: raises "Componente FiscalMail não associado".
    virtual void EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                             const QStringList &sCC = {}, const QStringList &Anexos = {},
                             const QStringList &sReplyTo = {});

protected:
    // Finishes the construction that needs the derived class (configuration, services table, the
    // facade's settings). Each constructor of a concrete component calls it once.
    void Inicializar();
    // The configuration of this kind of document (the base: a plain TConfiguracoes).
    virtual std::unique_ptr<TConfiguracoes> NovaConfiguracao();

private:
    std::unique_ptr<TDFeSSL> m_ssl;
    std::unique_ptr<TConfiguracoes> m_configuracoes;
    std::unique_ptr<ServicesTable> m_servicos;
    // Schema cache: the folder it was listed from and its ".xsd" names, sorted ignoring case.
    QString m_pastaSchemas;
    QStringList m_arquivosSchema;
};

} // namespace corvane::nfce
