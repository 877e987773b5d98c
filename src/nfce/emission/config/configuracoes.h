// Settings of the emission component: one TConfiguracoes (TConfiguracoesNFe for NF-e/NFC-e) made of
// the groups Geral, WebServices, Certificados, Arquivos and RespTec.
//
// Setters with behaviour keep the groups consistent (model code follows the model, the state code
// follows the state, the security presets follow SSLLib) and tell the owning component at once when
// a setting of its security facade changed. Values the tax authority would reject or that would
// silently mean something else (an unknown state, environment or emission form, a CSC identifier
// that is not a number) are refused with EFiscalDFeException and leave the setting unchanged.
// The folder builder (GetPath and its NF-e forms) places every saved XML file; it creates the
// folder it answers. GravarIni/LerIni keep the whole configuration in an INI file.
#pragma once

#include "nfce/emission/ssl/fiscaldfessl.h"
#include "nfce/model/datetime.h"
#include "nfce/model/enums/conversao.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace corvane {
class IniFile;
}

namespace corvane::nfce {

// Parts of the folder of a saved file, in the order OrdenacaoPath lists them.
enum TTagOrdenacaoPath { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };

struct TOrdenacaoPathItem
{
    TTagOrdenacaoPath Item = opNenhum;
};

class TConfiguracoes;

// What the configuration needs of the emission component that owns it (TFiscalDFe implements it).
class TConfiguracoesOwner
{
public:
    virtual ~TConfiguracoesOwner() = default;
    // "NFe" or "NFCe": the model name of folders and service sections.
    virtual QString GetNomeModeloDFe() const = 0;
    // CNPJ of the loaded certificate (TDFeSSL.CertCNPJ); empty when none is loaded.
    virtual QString CertCNPJ() const = 0;
    // A setting that the security facade holds changed (certificate, password, proxy, time-out,
    // TLS version or one of the three adapters): the facade takes the configuration's current
    // values now. Called after the new value is stored.
    virtual void ConfiguracaoSSLAlterada(const TConfiguracoes &config) = 0;
};

// ---------------------------------------------------------------------------------------------
class TGeralConf
{
public:
    explicit TGeralConf(TConfiguracoes *config);
    virtual ~TGeralConf() = default;

    // The alert format used when none with a marker is set.
    static QString FormatoAlertaPadrao();

    TSSLLib SSLLib() const { return m_sslLib; }
    // Applies the preset (libCustom keeps the adapters as they are) and stores the value.
    void SetSSLLib(TSSLLib value);
    TSSLCryptLib SSLCryptLib() const { return m_sslCryptLib; }
    TSSLHttpLib SSLHttpLib() const { return m_sslHttpLib; }
    TSSLXmlSignLib SSLXmlSignLib() const { return m_sslXmlSignLib; }
    // Each passes the value to the facade, stores it and recomputes SSLLib.
    void SetSSLCryptLib(TSSLCryptLib value);
    void SetSSLHttpLib(TSSLHttpLib value);
    void SetSSLXmlSignLib(TSSLXmlSignLib value);

    TTipoEmissao FormaEmissao() const { return m_formaEmissao; }
    // A value outside teNormal..teOffLine is refused.
    void SetFormaEmissao(TTipoEmissao value);
    int FormaEmissaoCodigo() const; // the tpEmis code, 1..9

    bool Salvar() const { return m_salvar; }
    void SetSalvar(bool value) { m_salvar = value; }
    bool ExibirErroSchema() const { return m_exibirErroSchema; }
    void SetExibirErroSchema(bool value) { m_exibirErroSchema = value; }
    // The stored format when it holds one of %TAGNIVEL%, %TAG%, %ID%, %MSG%, %DESCRICAO%;
    // otherwise (also when empty) the initial format.
    QString FormatoAlerta() const;
    void SetFormatoAlerta(const QString &value) { m_formatoAlerta = value; }
    bool RetirarAcentos() const { return m_retirarAcentos; }
    void SetRetirarAcentos(bool value) { m_retirarAcentos = value; }
    bool RetirarEspacos() const { return m_retirarEspacos; }
    void SetRetirarEspacos(bool value) { m_retirarEspacos = value; }
    bool IdentarXML() const { return m_identarXML; }
    void SetIdentarXML(bool value) { m_identarXML = value; }
    bool ValidarDigest() const { return m_validarDigest; }
    void SetValidarDigest(bool value) { m_validarDigest = value; }

    virtual void Assign(const TGeralConf &source);
    virtual void GravarIni(IniFile &ini) const;
    virtual void LerIni(const IniFile &ini);

protected:
    TConfiguracoes *m_config;

private:
    // Maps the three current adapters back to their preset, or libCustom.
    void AtualizarSSLLib();
    void sslAlterado();

    TSSLLib m_sslLib = libNone;
    TSSLCryptLib m_sslCryptLib = cryNone;
    TSSLHttpLib m_sslHttpLib = httpNone;
    TSSLXmlSignLib m_sslXmlSignLib = xsNone;
    bool m_aplicandoPreset = false;
    TTipoEmissao m_formaEmissao = teNormal;
    bool m_salvar = true;
    bool m_exibirErroSchema = true;
    QString m_formatoAlerta;
    bool m_retirarAcentos = true;
    bool m_retirarEspacos = true;
    bool m_identarXML = false;
    bool m_validarDigest = true;
};

class TGeralConfNFe : public TGeralConf
{
public:
    explicit TGeralConfNFe(TConfiguracoes *config);

    TModeloDF ModeloDF() const { return m_modeloDF; }
    // Stores the model and keeps ModeloDFCodigo (55 or 65) in step; an unknown model is refused.
    void SetModeloDF(TModeloDF value);
    int ModeloDFCodigo() const { return m_modeloDFCodigo; }
    TVersaoDF VersaoDF() const { return m_versaoDF; }
    void SetVersaoDF(TVersaoDF value);
    bool AtualizarXMLCancelado() const { return m_atualizarXMLCancelado; }
    void SetAtualizarXMLCancelado(bool value) { m_atualizarXMLCancelado = value; }

    // CSC identifier as 6 digits ("1" is kept as "000001"; of a longer number the first 6
    // digits). A text that is not a whole number (blank included) is refused: the QR code
    // would otherwise be signed with a wrong identifier and rejected by the authority.
    QString IdCSC() const { return m_idCSC; }
    void SetIdCSC(const QString &value);
    // The CSC, stored trimmed. A blank CSC is refused: no QR code can be signed without it.
    QString CSC() const { return m_csc; }
    void SetCSC(const QString &value);

    TVersaoQrCode VersaoQRCode() const { return m_versaoQRCode; }
    void SetVersaoQRCode(TVersaoQrCode value);
    bool CamposFatObrigatorios() const { return m_camposFatObrigatorios; }
    void SetCamposFatObrigatorios(bool value) { m_camposFatObrigatorios = value; }
    TForcarGeracaoTag ForcarGerarTagRejeicao938() const { return m_forcarTag938; }
    void SetForcarGerarTagRejeicao938(TForcarGeracaoTag value);

    void Assign(const TGeralConf &source) override;
    void GravarIni(IniFile &ini) const override;
    void LerIni(const IniFile &ini) override;

private:
    TModeloDF m_modeloDF = moNFe;
    int m_modeloDFCodigo = 55;
    TVersaoDF m_versaoDF = ve400;
    bool m_atualizarXMLCancelado = false;
    QString m_idCSC;
    QString m_csc;
    TVersaoQrCode m_versaoQRCode = veqr000;
    bool m_camposFatObrigatorios = true;
    TForcarGeracaoTag m_forcarTag938 = fgtNunca;
};

// ---------------------------------------------------------------------------------------------
class TWebServicesConf
{
public:
    explicit TWebServicesConf(TConfiguracoes *config);
    virtual ~TWebServicesConf() = default;

    QString UF() const { return m_uf; }
    // Trimmed and upper-cased, then looked up among the 27 states; stores UF and UFCodigo. A text
    // that is no state is refused (the services of another state must never be used silently).
    void SetUF(const QString &value);
    int UFCodigo() const { return m_ufCodigo; }

    TTipoAmbiente Ambiente() const { return m_ambiente; }
    // Only taProducao and taHomologacao are accepted.
    void SetAmbiente(TTipoAmbiente value);
    int AmbienteCodigo() const { return m_ambiente == taProducao ? 1 : 2; }

    bool Visualizar() const { return m_visualizar; }
    void SetVisualizar(bool value) { m_visualizar = value; }

    QString ProxyHost() const { return m_proxyHost; }
    QString ProxyPort() const { return m_proxyPort; }
    QString ProxyUser() const { return m_proxyUser; }
    QString ProxyPass() const { return m_proxyPass; }
    void SetProxyHost(const QString &value);
    void SetProxyPort(const QString &value);
    void SetProxyUser(const QString &value);
    void SetProxyPass(const QString &value);

    uint AguardarConsultaRet() const { return m_aguardarConsultaRet; }
    void SetAguardarConsultaRet(uint value) { m_aguardarConsultaRet = value; }
    int Tentativas() const { return m_tentativas; }
    void SetTentativas(int value); // 0 or less becomes 5
    uint IntervaloTentativas() const { return m_intervaloTentativas; }
    void SetIntervaloTentativas(uint value); // below 1000 becomes 1000
    bool AjustaAguardaConsultaRet() const { return m_ajustaAguardaConsultaRet; }
    void SetAjustaAguardaConsultaRet(bool value) { m_ajustaAguardaConsultaRet = value; }
    bool Salvar() const { return m_salvar; }
    void SetSalvar(bool value) { m_salvar = value; }

    // The services table text, one line per entry (see ServicesTable).
    const QStringList &Params() const { return m_params; }
    void SetParams(const QStringList &lines) { m_params = lines; }

    int TimeOut() const { return m_timeOut; }
    void SetTimeOut(int value);
    bool TimeOutPorThread() const { return m_timeOutPorThread; }
    void SetTimeOutPorThread(bool value);
    QString QuebradeLinha() const { return m_quebradeLinha; }
    void SetQuebradeLinha(const QString &value) { m_quebradeLinha = value; }
    TTimeZoneConf &TimeZoneConf() { return m_timeZoneConf; }
    const TTimeZoneConf &TimeZoneConf() const { return m_timeZoneConf; }
    TSSLType SSLType() const { return m_sslType; }
    void SetSSLType(TSSLType value);
    // Name of the embedded services table and of its replacement file.
    QString ResourceName() const { return m_resourceName; }
    void SetResourceName(const QString &value) { m_resourceName = value; }

    // Whole text of the replacement file (UTF-8, or Windows-1252 taken as Latin-1).
    virtual QString LerTextoArquivoServicos() const;
    // Text of the embedded table named ResourceName.
    virtual QString LerTextoRecursoServicos() const;
    // Params := the file named by Arquivos.IniServicos when it exists, else the embedded table.
    virtual void LerParams();

    virtual void Assign(const TWebServicesConf &source);
    virtual void GravarIni(IniFile &ini) const;
    virtual void LerIni(const IniFile &ini);

protected:
    TConfiguracoes *m_config;

private:
    QString m_uf = QStringLiteral("SP");
    int m_ufCodigo = 35;
    TTipoAmbiente m_ambiente = taHomologacao;
    bool m_visualizar = false;
    QString m_proxyHost, m_proxyPort, m_proxyUser, m_proxyPass;
    uint m_aguardarConsultaRet = 0;
    int m_tentativas = 5;
    uint m_intervaloTentativas = 1000;
    bool m_ajustaAguardaConsultaRet = false;
    bool m_salvar = false;
    QStringList m_params;
    int m_timeOut = 5000;
    bool m_timeOutPorThread = false;
    QString m_quebradeLinha = QStringLiteral("|");
    TTimeZoneConf m_timeZoneConf;
    TSSLType m_sslType = LT_all;
    QString m_resourceName = QStringLiteral("FiscalServicos");
};

// ---------------------------------------------------------------------------------------------
class TCertificadosConf
{
public:
    explicit TCertificadosConf(TConfiguracoes *config);
    virtual ~TCertificadosConf() = default;

    QString ArquivoPFX() const { return m_arquivoPFX; }
    void SetArquivoPFX(const QString &value);
    QByteArray DadosPFX() const { return m_dadosPFX; }
    void SetDadosPFX(const QByteArray &value);
    QString NumeroSerie() const { return m_numeroSerie; }
    // Blanks removed, upper-cased, trimmed ("1a 2b 3c" is "1A2B3C").
    void SetNumeroSerie(const QString &value);
    // The password in plain; it is kept scrambled in memory.
    QByteArray Senha() const;
    void SetSenha(const QByteArray &value);
    bool VerificarValidade() const { return m_verificarValidade; }
    void SetVerificarValidade(bool value) { m_verificarValidade = value; }

    virtual void Assign(const TCertificadosConf &source);
    virtual void GravarIni(IniFile &ini) const;
    virtual void LerIni(const IniFile &ini);

protected:
    TConfiguracoes *m_config;

private:
    QString m_arquivoPFX;
    QByteArray m_dadosPFX;
    QString m_numeroSerie;
    QByteArray m_senhaCifrada;
    QByteArray m_chaveSenha;
    bool m_verificarValidade = true;
};

// ---------------------------------------------------------------------------------------------
struct TDownloadConf
{
    QString PathDownload;
    bool SepararPorNome = false;
};

class TArquivosConf
{
public:
    explicit TArquivosConf(TConfiguracoes *config);
    virtual ~TArquivosConf() = default;

    // Folder texts may be written the Windows way; the getters of PathSalvar and PathSchemas answer
    // local paths with a trailing "/". An empty value reads as the program folder + "Docs" or
    // "Schemas" (fixed by the first read).
    QString PathSalvar();
    void SetPathSalvar(const QString &value) { m_pathSalvar = value; }
    QString PathSchemas();
    void SetPathSchemas(const QString &value) { m_pathSchemas = value; }
    // Replacement file of the services table; empty reads as program folder + ResourceName + ".ini"
    // (an existing file of that name in any letter case is taken).
    QString IniServicos();
    void SetIniServicos(const QString &value) { m_iniServicos = value; }

    bool Salvar() const { return m_salvar; }
    void SetSalvar(bool value) { m_salvar = value; }
    bool AdicionarLiteral() const { return m_adicionarLiteral; }
    void SetAdicionarLiteral(bool value) { m_adicionarLiteral = value; }
    bool SepararPorCNPJ() const { return m_separarPorCNPJ; }
    void SetSepararPorCNPJ(bool value) { m_separarPorCNPJ = value; }
    bool SepararPorIE() const { return m_separarPorIE; }
    void SetSepararPorIE(bool value) { m_separarPorIE = value; }
    bool SepararPorModelo() const { return m_separarPorModelo; }
    void SetSepararPorModelo(bool value) { m_separarPorModelo = value; }
    bool SepararPorAno() const { return m_separarPorAno; }
    void SetSepararPorAno(bool value) { m_separarPorAno = value; }
    bool SepararPorMes() const { return m_separarPorMes; }
    void SetSepararPorMes(bool value); // clearing it also clears SepararPorDia
    bool SepararPorDia() const { return m_separarPorDia; }
    void SetSepararPorDia(bool value); // setting it also sets SepararPorMes

    // Filled from the flags by the first GetPath when empty, and kept.
    QList<TOrdenacaoPathItem> &OrdenacaoPath() { return m_ordenacaoPath; }
    const QList<TOrdenacaoPathItem> &OrdenacaoPath() const { return m_ordenacaoPath; }
    TDownloadConf &DownloadDFe() { return m_downloadDFe; }
    const TDownloadConf &DownloadDFe() const { return m_downloadDFe; }

    // Folder of a file: the base folder (PathSalvar when empty) followed by the parts that
    // OrdenacaoPath lists (CNPJ, IE, model, date, literal). A null date means today. The folder
    // is created with its parents; one that cannot be created raises EFiscalDFeException.
    virtual QString GetPath(const QString &APath, const QString &ALiteral, const QString &CNPJ = QString(),
                            const QString &IE = QString(), const QDate &Data = QDate(),
                            const QString &ModeloDescr = QString());
    QString GetPathDownload(const QString &xNome = QString(), const QString &CNPJ = QString(),
                            const QString &IE = QString(), const QDate &Data = QDate());
    QString GetPathDownloadEvento(TTpEvento tipoEvento, const QString &xNome = QString(),
                                  const QString &CNPJ = QString(), const QString &IE = QString(),
                                  const QDate &Data = QDate());

    virtual void Assign(const TArquivosConf &source);
    virtual void GravarIni(IniFile &ini) const;
    virtual void LerIni(const IniFile &ini);

protected:
    TConfiguracoes *m_config;

private:
    QString m_pathSalvar;
    QString m_pathSchemas;
    QString m_iniServicos;
    bool m_salvar = true;
    bool m_adicionarLiteral = false;
    bool m_separarPorCNPJ = false;
    bool m_separarPorIE = false;
    bool m_separarPorModelo = false;
    bool m_separarPorAno = false;
    bool m_separarPorMes = false;
    bool m_separarPorDia = false;
    QList<TOrdenacaoPathItem> m_ordenacaoPath;
    TDownloadConf m_downloadDFe;
};

class TArquivosConfNFe : public TArquivosConf
{
public:
    explicit TArquivosConfNFe(TConfiguracoes *config);

    bool EmissaoPathNFe() const { return m_emissaoPathNFe; }
    void SetEmissaoPathNFe(bool value) { m_emissaoPathNFe = value; }
    bool SalvarEvento() const { return m_salvarEvento; }
    void SetSalvarEvento(bool value) { m_salvarEvento = value; }
    bool SalvarApenasNFeProcessadas() const { return m_salvarApenasNFeProcessadas; }
    void SetSalvarApenasNFeProcessadas(bool value) { m_salvarApenasNFeProcessadas = value; }
    bool NormatizarMunicipios() const { return m_normatizarMunicipios; }
    void SetNormatizarMunicipios(bool value) { m_normatizarMunicipios = value; }
    QString PathArquivoMunicipios() const { return m_pathArquivoMunicipios; }
    void SetPathArquivoMunicipios(const QString &value) { m_pathArquivoMunicipios = value; }
    QString PathNFe() const { return m_pathNFe; }
    void SetPathNFe(const QString &value) { m_pathNFe = value; }
    QString PathInu() const { return m_pathInu; }
    void SetPathInu(const QString &value) { m_pathInu = value; }
    QString PathEvento() const { return m_pathEvento; }
    void SetPathEvento(const QString &value) { m_pathEvento = value; }

    // Folder of note files: GetPath over PathNFe with the model name ("NFe" for 55, "NFCe" for 65,
    // the component's for 0) as literal and model name.
    QString GetPathNFe(const QDate &Data = QDate(), const QString &CNPJ = QString(),
                       const QString &IE = QString(), int Modelo = 0);
    QString GetPathInu(const QString &CNPJ = QString(), const QString &IE = QString());
    QString GetPathEvento(TTpEvento tipoEvento, const QString &CNPJ = QString(),
                          const QString &IE = QString(), const QDate &Data = QDate());

    void Assign(const TArquivosConf &source) override;
    void GravarIni(IniFile &ini) const override;
    void LerIni(const IniFile &ini) override;

private:
    bool m_emissaoPathNFe = false;
    bool m_salvarEvento = false;
    bool m_salvarApenasNFeProcessadas = false;
    bool m_normatizarMunicipios = false;
    QString m_pathArquivoMunicipios;
    QString m_pathNFe;
    QString m_pathInu;
    QString m_pathEvento;
};

// ---------------------------------------------------------------------------------------------
class TRespTecConf
{
public:
    explicit TRespTecConf(TConfiguracoes *config);
    virtual ~TRespTecConf() = default;

    int IdCSRT() const { return m_idCSRT; }
    void SetIdCSRT(int value) { m_idCSRT = value; }
    QString CSRT() const { return m_csrt; }
    void SetCSRT(const QString &value) { m_csrt = value; }

    virtual void Assign(const TRespTecConf &source);
    virtual void GravarIni(IniFile &ini) const;
    virtual void LerIni(const IniFile &ini);

protected:
    TConfiguracoes *m_config;

private:
    int m_idCSRT = 0;
    QString m_csrt;
};

// ---------------------------------------------------------------------------------------------
class TConfiguracoes
{
public:
    // The owner may be null (a configuration on its own, as in tests); then nothing is forwarded.
    explicit TConfiguracoes(TConfiguracoesOwner *owner = nullptr);
    virtual ~TConfiguracoes();

    TConfiguracoes(const TConfiguracoes &) = delete;
    TConfiguracoes &operator=(const TConfiguracoes &) = delete;

    TConfiguracoesOwner *Owner() const { return m_owner; }

    TGeralConf &Geral() { return *m_geral; }
    const TGeralConf &Geral() const { return *m_geral; }
    TWebServicesConf &WebServices() { return *m_webServices; }
    const TWebServicesConf &WebServices() const { return *m_webServices; }
    TCertificadosConf &Certificados() { return *m_certificados; }
    const TCertificadosConf &Certificados() const { return *m_certificados; }
    TArquivosConf &Arquivos() { return *m_arquivos; }
    const TArquivosConf &Arquivos() const { return *m_arquivos; }
    TRespTecConf &RespTec() { return *m_respTec; }
    const TRespTecConf &RespTec() const { return *m_respTec; }

    // INI section of the document-specific keys ("NFe"; empty in the base: those keys are skipped).
    QString SessaoIni() const { return m_sessaoIni; }
    // Key of the secret INI values (certificate data and password, proxy password).
    QByteArray ChaveCryptINI() const { return m_chaveCryptINI; }
    void SetChaveCryptINI(const QByteArray &value) { m_chaveCryptINI = value; }

    virtual void Assign(const TConfiguracoes &source);
    virtual void GravarIni(IniFile &ini) const;
    virtual void LerIni(const IniFile &ini);
    // Loads the lines of a services table file into WebServices.Params; a missing file raises
    // "Arquivo de Parâmetro não encontrado: " + name.
    void LerParams(const QString &nomeArq);

    // The security facade's settings as this configuration holds them (SSLLib given as libCustom
    // with the three adapters explicit, so the facade takes exactly the current choice). The
    // owner adds NameSpaceURI and passes the result to TDFeSSL::Configurar.
    DFeSSLSettings ConfiguracaoSSL() const;
    // Called by the groups when a setting of the security facade changed.
    void NotificarSSL() const;

protected:
    // Creates the five groups through the factories below (the most derived class calls it).
    void CriarGrupos();
    virtual std::unique_ptr<TGeralConf> CriarGeral();
    virtual std::unique_ptr<TWebServicesConf> CriarWebServices();
    virtual std::unique_ptr<TCertificadosConf> CriarCertificados();
    virtual std::unique_ptr<TArquivosConf> CriarArquivos();
    virtual std::unique_ptr<TRespTecConf> CriarRespTec();

    struct SemGrupos {};
    TConfiguracoes(TConfiguracoesOwner *owner, SemGrupos);

    QString m_sessaoIni;

private:
    TConfiguracoesOwner *m_owner;
    std::unique_ptr<TGeralConf> m_geral;
    std::unique_ptr<TWebServicesConf> m_webServices;
    std::unique_ptr<TCertificadosConf> m_certificados;
    std::unique_ptr<TArquivosConf> m_arquivos;
    std::unique_ptr<TRespTecConf> m_respTec;
    QByteArray m_chaveCryptINI;
};

class TConfiguracoesNFe : public TConfiguracoes
{
public:
    explicit TConfiguracoesNFe(TConfiguracoesOwner *owner = nullptr);

    TGeralConfNFe &Geral() { return GetGeral(); }
    const TGeralConfNFe &Geral() const { return static_cast<const TGeralConfNFe &>(TConfiguracoes::Geral()); }
    TArquivosConfNFe &Arquivos() { return GetArquivos(); }
    const TArquivosConfNFe &Arquivos() const
    {
        return static_cast<const TArquivosConfNFe &>(TConfiguracoes::Arquivos());
    }
    TGeralConfNFe &GetGeral() { return static_cast<TGeralConfNFe &>(TConfiguracoes::Geral()); }
    TArquivosConfNFe &GetArquivos() { return static_cast<TArquivosConfNFe &>(TConfiguracoes::Arquivos()); }

protected:
    std::unique_ptr<TGeralConf> CriarGeral() override;
    std::unique_ptr<TArquivosConf> CriarArquivos() override;
};

} // namespace corvane::nfce
