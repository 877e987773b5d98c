// The services address table: which address serves a SEFAZ web service (and which version, namespace
// and SOAP action) for a document model, state and environment, and the NFC-e QR-code and
// consultation addresses.
//
// The table is INI text (see fiscalnfeservicos.cpp for its layout). It comes from
// WebServices.Params when a caller filled it, else from the file Arquivos.IniServicos when that
// exists, else from the resource embedded in the program. It is loaded on the first lookup and
// kept for the life of the object: later changes of Params, IniServicos or the file are not seen.
// Lookups raise EFiscalDFeException with the messages the operator knows; messages always name
// WebServices.ResourceName, also when the text came from a file.
#pragma once

#include "nfce/model/enums/conversao.h"
#include "platform/core/inifile.h"

#include <QString>

#include <functional>

namespace corvane::nfce {

class TConfiguracoes;

class ServicesTable
{
public:
    // The configuration gives the table's text, its resource name and, for the layout forms, the
    // model, layout version, state, environment and emission form. It must outlive the table.
    explicit ServicesTable(TConfiguracoes &config);

    // Schema adjustment of a service lookup: given the service name and the requested version,
    // answers true with the version of the schema file that validates it when one is found.
    // The emission component sets it to its SchemaDoServico + LocalizarArquivoSchema pair.
    using AjusteVersaoSchema = std::function<bool(const QString &nomeServico, double &versao)>;
    void setAjusteVersaoSchema(AjusteVersaoSchema hook) { m_ajusteSchema = std::move(hook); }

    // Loads the table unless `somenteSeNaoCarregado` is set and it is already loaded.
    void CarregarParametrosServicos(bool somenteSeNaoCarregado = true);
    bool Carregado() const { return m_carregado; }
    const IniFile &Ini() const { return m_ini; }

    // Versioned key lookup in one section. `Versao` in: the requested version; out: the version of
    // the key used (0 for the plain key), unchanged when the exact key answered or the section
    // does not exist. `URL` is empty when nothing was found.
    void LerServicoChaveDeParams(const QString &NomeSessao, const QString &NomeServico, double &Versao,
                                 QString &URL);
    // The same lookup for the namespace and SOAP action sections.
    void LerDeParams(const QString &NomeSessao, const QString &NomeServico, double &Versao, QString &Servico);

    // Section "<model>_<state>_<P|H>" with its "Usar" redirections. `Versao` out: the version settled
    // on (unchanged when none). An empty model or state, an unknown environment, a missing
    // section, an address found nowhere and a circular redirection raise.
    void LerServicoDeParams(const QString &ModeloDFe, const QString &UF, TTipoAmbiente TipoAmbiente,
                            const QString &NomeServico, double &Versao, QString &URL);
    void LerServicoDeParams(const QString &ModeloDFe, const QString &UF, TTipoAmbiente TipoAmbiente,
                            const QString &NomeServico, double &Versao, QString &URL, QString &Servico,
                            QString &SoapAction);
    double LerVersaoDeParams(const QString &ModeloDFe, const QString &UF, TTipoAmbiente TipoAmbiente,
                             const QString &NomeServico, double VersaoBase);
    QString LerURLDeParams(const QString &ModeloDFe, const QString &UF, TTipoAmbiente TipoAmbiente,
                           const QString &NomeServico, double VersaoBase);

    // The component's forms, by web-service layout: model name from Geral.ModeloDF, the state
    // "SVC-AN"/"SVC-RS" when Geral.FormaEmissao is teSVCAN/teSVCRS (else WebServices.UF), the
    // version starting at Geral.VersaoDF, the environment WebServices.Ambiente.
    void LerServicoDeParams(TLayOut LayOut, double &Versao, QString &URL, QString &Servico, QString &SoapAction);
    // The version as "0.00" text, for WebServices.UF (no contingency switch).
    QString LerVersaoDeParams(TLayOut LayOut);

private:
    QString nomeRecurso() const;
    QString nomeModelo() const;

    TConfiguracoes &m_config;
    IniFile m_ini;
    bool m_carregado = false;
    AjusteVersaoSchema m_ajusteSchema;
};

} // namespace corvane::nfce
