// The data module's side of the NFC-e component: copying this terminal's NFC-e settings from
// PARAMETROS into the component (ConfigurarNFCe), the settings the module gives the component at
// its creation (ConfigurarComponenteInicial), the issuer data the sale and the till print
// (CarregaDadosEmitente / DadosEmitente), the status window fed by the component's status
// changes (FiscalNFCeStatusChange), and two older helpers nothing on the sale's road calls
// (GetSiteConsulta, LerConfiguracao).
//
// Configuration values that the tax authority would refuse or that would silently mean
// something else are refused with EFiscalDFeException naming the PARAMETROS column, and the
// component is then left exactly as it was: an environment other than 0/1, an emission form
// that is no tpEmis code, a text that is no state (a lower-case or padded state is accepted),
// a CSC identifier that is not a whole number, or an identifier without its CSC. Database
// failures throw db::DatabaseError; nothing here catches them.
#pragma once

#include "nfce/model/enums/documento.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace corvane::nfce {
class TFiscalDFe;
class TFiscalNFe;
} // namespace corvane::nfce

namespace corvane::sale::nfce {

// The issuer of this terminal as the sale and the till closing print it.
struct TDadosEmitente
{
    QString filial;   // company name
    QString fantasia; // trade name
    QString endereco; // address + " - " + district
    QString cidade;   // city + "/" + state
    QString cep;
    QString telefone;
    QString cnpj;
    QString ie;
    QString cnae;
    QString im;
    QString uf;
};

// The issuer data of this instance (filled by CarregaDadosEmitente; empty before).
TDadosEmitente &DadosEmitente();

// What the configuration sets on the DANFE NFC-e report, once the data module has one.
struct DANFeConfiguracao
{
    std::function<void(const QString &arquivo)> SetFastFile; // report template file
    std::function<void()> SetTipoNFCe;                       // DANFE kind: NFC-e
    std::function<void(const QString &arquivo)> SetLogo;     // logo picture file
};

class ConfiguracaoNFCe
{
public:
    // `conexao`: the local database; `codCaixa`: this terminal (PARAMETROS.COD_CAIXA).
    ConfiguracaoNFCe(QSqlDatabase conexao, corvane::nfce::TFiscalNFe &fiscal, int codCaixa);

    // The DANFE report's setters (empty functions are skipped).
    void SetDANFE(const DANFeConfiguracao &danfe) { m_danfe = danfe; }

    // The settings stored with the data module's component, in force from its creation:
    // CAPICOM set with the local SOAP transport, alert format, NFC-e model, QR code 2.00,
    // monthly folders, showing the messages, state MT, 3 attempts, 3500 ms time-out, "|" as
    // line-break replacement, folders under the program folder ("NFCe", "Schemas").
    static void ConfigurarComponenteInicial(corvane::nfce::TFiscalNFe &fiscal);

    // Copies the NFC-e columns of this terminal's PARAMETROS row into the component (emission
    // form, folders, schemas folder, model NFC-e 4.00, certificate serial, environment, state,
    // CSC). A blank NFCE_ID_TOKEN leaves the CSC identifier and code as they were. Refusals:
    // see the top of this file; no PARAMETROS row for the terminal is refused too.
    void ConfigurarNFCe();

    // The template file ConfigurarNFCe gives the DANFE: <program folder>/Schemas/DANFeNFCe.fr3.
    static QString ArquivoDANFENFCe();

    // Fills DadosEmitente from the EMITENTE row this terminal's PARAMETROS.ID_EMITENTE names.
    // Without such a row every field is emptied.
    void CarregaDadosEmitente();

    // The state authority's NFC-e consultation page for the state (trimmed, any letter case) and
    // environment; empty for a state without a listed page.
    static QString GetSiteConsulta(const QString &UF, TTipoAmbiente Ambiente);

    // The older configuration: the state from the shop table c000004 of the server connection,
    // the CSC from cfg.ini [Certificado] IDToken / TokenNumero, the environment from
    // [WebService] Ambiente ("0" homologation, "1" production; anything else is refused), the
    // schemas folder and the DANFE's template, kind and logo (`caminhoLogo`).
    void LerConfiguracao(QSqlDatabase servidor, const QString &caminhoCfgIni, const QString &caminhoLogo);

private:
    QSqlDatabase m_conexao;
    corvane::nfce::TFiscalNFe &m_fiscal;
    int m_codCaixa;
    DANFeConfiguracao m_danfe;
};

// The component's OnStatusChange handler: shows the text of the new status in the status window
// under the environment's heading, hides the window when the component is idle, and lets the
// screen repaint. Statuses after "event" show nothing new.
void FiscalNFCeStatusChange(corvane::nfce::TFiscalDFe *Sender);

// The status window's text of a status (empty for idle and for statuses without a text).
QString TextoStatusNFCe(int status);

} // namespace corvane::sale::nfce
