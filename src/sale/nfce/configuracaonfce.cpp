/*
 * Loads the fiscal component's NFC-e settings and the issuer's data, from the database and a local
 * ini file, and shows the component's progress. ConfigurarComponenteInicial sets fixed defaults.
 * ConfigurarNFCe reads the till's PARAMETROS row and checks its values before setting them, while
 * LerConfiguracao takes the state from the branch row and the CSC and environment from the ini.
 * CarregaDadosEmitente fills the single process-wide TDadosEmitente that DadosEmitente returns.
 * FiscalNFCeStatusChange turns each component status into a line in the shared status window.
 */
#include "sale/nfce/configuracaonfce.h"

#include "platform/database/consultas.h"
#include "platform/database/erro.h"
#include "sale/nfce/store/configuracaonfcestore.h"
#include "platform/ui/erros.h"
#include "platform/ui/tfrmstatus.h"
#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/model/validation.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"

#include <QCoreApplication>
#include <QSqlRecord>

namespace corvane::sale::nfce {

using corvane::nfce::EFiscalDFeException;

TDadosEmitente &DadosEmitente()
{
    // This is a function-local static: one instance for the whole process, built on the first call
    // and shared by every ConfiguracaoNFCe. CarregaDadosEmitente overwrites it in place.
    static TDadosEmitente dados;
    return dados;
}

namespace {

QString campo(const QSqlRecord &linha, const char *nome)
{
    // A missing column throws a database error rather than giving an empty value, so a renamed
    // column stops the configuration instead of setting blanks.
    const int i = linha.indexOf(QLatin1String(nome));
    if (i < 0)
        throw db::DatabaseError(QStringLiteral("Coluna %1 não encontrada").arg(QLatin1String(nome)));
    return db::texto(linha.value(i));
}

bool somenteDigitos(const QString &s)
{
    // Empty is false, so a blank is never taken as a number. Only ASCII 0 to 9 count, so " 12" or
    // "-1" fail.
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString valorMostrado(const QString &valor)
{
    // A blank value is shown as "vazio" in the error texts, so the message never shows an empty
    // pair of quotes or a bare equals sign.
    return valor.isEmpty() ? QStringLiteral("vazio") : valor;
}

// A whole number written in a column (the column's text, trimmed); false for NULL or other text.
bool lerInteiro(const QString &valor, int &numero)
{
    // " 9 " gives 9. toInt fails on empty text, on non-numeric text and on decimals, and then
    // leaves numero at zero.
    const QString t = valor.trimmed();
    bool ok = false;
    numero = t.toInt(&ok);
    return ok;
}

// The state as the configuration stores it: trimmed and upper-cased; refused when it is no state.
QString ufValida(const QString &valor, const QString &origem)
{
    // " mt" becomes "MT". Any length other than two, or a code that UFparaCodigo maps to 0, is
    // refused.
    const QString uf = valor.trimmed().toUpper();
    if (uf.size() != 2 || corvane::nfce::UFparaCodigo(uf) == 0)
        throw EFiscalDFeException(QStringLiteral("UF da NFC-e inválida (%1 = \"%2\"): informe a sigla de um "
                                                 "estado.")
                                      .arg(origem, valor.trimmed()));
    return uf;
}

// The CSC identifier and code as given, refused unless the identifier is a whole number and the
// code is not blank.
void validarCSC(const QString &idCSC, const QString &csc, const QString &origemId, const QString &origemCSC)
{
    // The identifier is checked first, so when both are wrong only its error is shown. The code is
    // not checked beyond being non-blank.
    if (!somenteDigitos(idCSC))
        throw EFiscalDFeException(
            QStringLiteral("Identificador do CSC inválido (%1 = \"%2\"): informe o número "
                           "do CSC.")
                .arg(origemId, idCSC));
    if (csc.isEmpty())
        throw EFiscalDFeException(
            QStringLiteral("CSC não informado (%1): o código de segurança do contribuinte "
                           "é obrigatório para o QR Code da NFC-e.")
                .arg(origemCSC));
}

} // namespace

ConfiguracaoNFCe::ConfiguracaoNFCe(QSqlDatabase conexao, corvane::nfce::TFiscalNFe &fiscal, int codCaixa)
    : m_conexao(std::move(conexao)), m_fiscal(fiscal), m_codCaixa(codCaixa)
{
}

void ConfiguracaoNFCe::ConfigurarComponenteInicial(corvane::nfce::TFiscalNFe &fiscal)
{
    using namespace corvane::nfce;
    // These are fixed defaults, none of them read from the database. Run after ConfigurarNFCe or
    // LerConfiguracao, they would put back the fixed state, model and folders those calls set.
    auto &cfg = fiscal.Configuracoes();
    cfg.Geral().SetSSLLib(libCapicomLocalSoap);
    cfg.Geral().SetFormatoAlerta(QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."));
    cfg.Geral().SetModeloDF(moNFCe);
    cfg.Geral().SetVersaoQRCode(veqr200);
    cfg.Arquivos().SetSepararPorMes(true);
    cfg.WebServices().SetVisualizar(true);
    cfg.WebServices().SetUF(QStringLiteral("MT"));
    cfg.WebServices().SetAguardarConsultaRet(0);
    cfg.WebServices().SetTentativas(3);
    cfg.WebServices().SetAjustaAguardaConsultaRet(true);
    cfg.WebServices().SetTimeOut(3500);
    cfg.WebServices().SetQuebradeLinha(QStringLiteral("|"));
    cfg.RespTec().SetIdCSRT(0);
    // The design folders sit in the program folder ("C:\Corvane\PDV\" on the shop's machine).
    cfg.Arquivos().SetPathNFe(programPath(QStringLiteral("NFCe")));
    cfg.Arquivos().SetPathEvento(programPath(QStringLiteral("NFCe")));
    cfg.Arquivos().SetPathInu(programPath(QStringLiteral("NFCe")));
    cfg.Arquivos().SetPathSchemas(programPath(QStringLiteral("Schemas")));
}

QString ConfiguracaoNFCe::ArquivoDANFENFCe()
{
    // This is always the copy in the program folder, whatever the configuration holds.
    return programPath(QStringLiteral("Schemas/DANFeNFCe.fr3"));
}

void ConfiguracaoNFCe::ConfigurarNFCe()
{
    using namespace corvane::nfce;
    bool achou = false;
    // achou tells whether the till's row exists; without it nothing is set and the call throws.
    const QSqlRecord p = leParametrosNFCe(m_conexao, m_codCaixa, achou);
    if (!achou)
        throw EFiscalDFeException(
            QStringLiteral("Parâmetros da NFC-e não encontrados: PARAMETROS não tem a linha do caixa %1.")
                .arg(m_codCaixa));

    // Every value is checked before anything is set, so a refusal leaves the component as it was.
    const QString formaTexto = campo(p, "NFCE_FORMA_EMISSAO").trimmed();
    int formaCodigo = 0;
    bool formaOk = false;
    TTipoEmissao forma = teNormal;
    // Non-numeric text leaves formaOk false. A number is passed on through QString::number, so "
    // 09" reaches StrToTpEmis as "9".
    if (lerInteiro(formaTexto, formaCodigo))
        forma = StrToTpEmis(formaOk, QString::number(formaCodigo));
    if (!formaOk)
        throw EFiscalDFeException(
            QStringLiteral("Forma de emissão da NFC-e inválida (PARAMETROS.NFCE_FORMA_EMISSAO "
                           "= %1): use 1 para emissão normal ou 9 para contingência "
                           "off-line.")
                .arg(valorMostrado(formaTexto)));

    const QString ambienteTexto = campo(p, "NFCE_AMBIENTE").trimmed();
    int ambienteCodigo = -1;
    // Only 0 or 1 pass; "2", a blank or NULL stops the call here.
    if (!lerInteiro(ambienteTexto, ambienteCodigo) || (ambienteCodigo != 0 && ambienteCodigo != 1))
        throw EFiscalDFeException(
            QStringLiteral("Ambiente da NFC-e inválido (PARAMETROS.NFCE_AMBIENTE = %1): use 0 "
                           "para produção ou 1 para homologação.")
                .arg(valorMostrado(ambienteTexto)));
    // The column holds the tpAmb code less one.
    bool ambienteOk = false;
    // 0 becomes "1" and 1 becomes "2". ambienteOk is left unread, since the check above already
    // limits the code to those two.
    const TTipoAmbiente ambiente = StrToTpAmb(ambienteOk, QString::number(ambienteCodigo + 1));

    const QString uf = ufValida(campo(p, "NFCE_UF"), QStringLiteral("PARAMETROS.NFCE_UF"));

    const QString idCSC = campo(p, "NFCE_ID_TOKEN").trimmed();
    const QString csc = campo(p, "NFCE_TOKEN").trimmed();
    // The CSC pair is checked only when an identifier is given, so a blank identifier with a code
    // present is not refused.
    if (!idCSC.isEmpty())
        validarCSC(idCSC, csc, QStringLiteral("PARAMETROS.NFCE_ID_TOKEN"),
                   QStringLiteral("PARAMETROS.NFCE_TOKEN"));

    auto &cfg = m_fiscal.Configuracoes();
    cfg.Geral().SetAtualizarXMLCancelado(true);
    cfg.Geral().SetFormaEmissao(forma);
    cfg.Geral().SetSalvar(true);
    // The folders are set as stored, without trimming or checking. The schemas folder is reset to
    // the program's on every call.
    cfg.Arquivos().SetPathSalvar(campo(p, "NFCE_PATHSALVAR"));
    cfg.Arquivos().SetPathSchemas(programPath(QStringLiteral("Schemas")));
    cfg.Geral().SetModeloDF(moNFCe);
    cfg.Geral().SetVersaoDF(ve400);
    cfg.Certificados().SetNumeroSerie(campo(p, "NFCE_NUMERO_SERIE_CERTIFICADO"));
    cfg.WebServices().SetAmbiente(ambiente);
    cfg.WebServices().SetUF(uf);
    cfg.WebServices().SetVisualizar(false);
    cfg.Geral().SetExibirErroSchema(true);
    cfg.Arquivos().SetSepararPorMes(true);
    cfg.Arquivos().SetPathNFe(campo(p, "NFCE_PASTA_TRANSMITIDAS"));
    cfg.Arquivos().SetPathEvento(campo(p, "NFCE_PASTA_CANCELADAS"));
    cfg.Arquivos().SetPathInu(campo(p, "NFCE_PASTA_INUTILIZADAS"));
    // The DANFE hooks are optional, and an empty one is skipped.
    if (m_danfe.SetFastFile)
        m_danfe.SetFastFile(ArquivoDANFENFCe());
    // A blank identifier keeps the CSC configured before.
    if (idCSC.isEmpty())
        return;
    cfg.Geral().SetIdCSC(idCSC);
    cfg.Geral().SetCSC(csc);
}

void ConfiguracaoNFCe::CarregaDadosEmitente()
{
    bool achou = false;
    const QSqlRecord e = leEmitenteCaixa(m_conexao, m_codCaixa, achou);
    TDadosEmitente &d = DadosEmitente();
    // With no issuer row every field goes back to its default, so the data of an earlier load does
    // not linger.
    if (!achou) {
        d = TDadosEmitente();
        return;
    }
    d.filial = campo(e, "FILIAL");
    d.fantasia = campo(e, "FANTASIA");
    // The address is joined as "ENDERECO - BAIRRO" and the city as "CIDADE/UF"; UF is also kept on
    // its own.
    d.endereco = campo(e, "ENDERECO") + QStringLiteral(" - ") + campo(e, "BAIRRO");
    d.cidade = campo(e, "CIDADE") + QLatin1Char('/') + campo(e, "UF");
    d.cep = campo(e, "CEP");
    d.telefone = campo(e, "TELEFONE");
    d.cnpj = campo(e, "CNPJ");
    d.ie = campo(e, "IE");
    d.cnae = campo(e, "CNAE");
    d.im = campo(e, "IM");
    d.uf = campo(e, "UF");
}

QString ConfiguracaoNFCe::GetSiteConsulta(const QString &UF, TTipoAmbiente Ambiente)
{
    struct Site
    {
        const char *uf;
        const char *producao;
        const char *homologacao;
    };
    // A fixed table of seven states, searched after the state is trimmed and upper-cased.
    static const Site sites[] = {
        {"AC", "http://www.sefaznet.ac.gov.br/nfe/NFe.jsp?opc=3", "http://hml.sefaznet.ac.gov.br/"},
        {"AM", "http://sistemas.sefaz.am.gov.br/nfceweb/consultarNFCe.jsp",
         "http://homnfce.sefaz.am.gov.br/nfceweb/consultarNFCe.jsp"},
        {"MA", "http://www.nfce.sefaz.ma.gov.br/portal/consultarNFCe.jsp",
         "http://www.hom.nfce.sefaz.ma.gov.br/portal/consultarNFCe.jsp"},
        {"MT", "http://www.sefaz.mt.gov.br/nfe/portal/consultanfce",
         "http://homologacao.sefaz.mt.gov.br/nfce/consultanfce"},
        {"RN", "http://nfce.set.rn.gov.br/portal/consultarNFCe.jsp",
         "http://hom.nfce.set.rn.gov.br/portal/consultarNFCe.jsp"},
        {"RS", "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx",
         "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx"},
        {"SE", "http://www.nfce.se.gov.br/portal/consultarNFCe.jsp",
         "http://www.hom.nfe.se.gov.br/portal/consultarNFCe.jsp"},
    };
    const QString uf = UF.trimmed().toUpper();
    // Any environment other than production takes the homologation address. A state that is not in
    // the table, or a blank one, gives an empty string.
    for (const Site &s : sites)
        if (uf == QLatin1String(s.uf))
            return QString::fromLatin1(Ambiente == taProducao ? s.producao : s.homologacao);
    return QString();
}

void ConfiguracaoNFCe::LerConfiguracao(QSqlDatabase servidor, const QString &caminhoCfgIni,
                                       const QString &caminhoLogo)
{
    bool achou = false;
    const QSqlRecord filial = leUfFilial(servidor, achou);
    // Without the branch's row an empty state is passed on, so ufValida refuses it and names
    // C000004.UF as the source.
    const QString uf = ufValida(achou ? campo(filial, "UF") : QString(), QStringLiteral("C000004.UF"));

    const IniFile ini(localPath(caminhoCfgIni));
    const QString idCSC = ini.readString(QStringLiteral("Certificado"), QStringLiteral("IDToken")).trimmed();
    const QString csc =
        ini.readString(QStringLiteral("Certificado"), QStringLiteral("TokenNumero")).trimmed();
    // Here the identifier is required, and a blank one is refused, unlike in ConfigurarNFCe.
    validarCSC(idCSC, csc, QStringLiteral("[Certificado] IDToken"),
               QStringLiteral("[Certificado] TokenNumero"));
    const QString ambienteTexto =
        ini.readString(QStringLiteral("WebService"), QStringLiteral("Ambiente")).trimmed();
    // Only the exact texts "0" or "1" pass after trimming. "00" or a blank throws before anything
    // is set.
    if (ambienteTexto != QLatin1String("0") && ambienteTexto != QLatin1String("1"))
        throw EFiscalDFeException(
            QStringLiteral("Ambiente da NFC-e inválido ([WebService] Ambiente = %1): use 0 "
                           "para homologação ou 1 para produção.")
                .arg(valorMostrado(ambienteTexto)));

    auto &cfg = m_fiscal.Configuracoes();
    cfg.WebServices().SetUF(uf);
    if (m_danfe.SetFastFile)
        m_danfe.SetFastFile(ArquivoDANFENFCe());
    cfg.Geral().SetIdCSC(idCSC);
    cfg.Geral().SetCSC(csc);
    cfg.Arquivos().SetPathSchemas(programPath(QStringLiteral("Schemas")));
    if (m_danfe.SetTipoNFCe)
        m_danfe.SetTipoNFCe();
    if (m_danfe.SetLogo)
        m_danfe.SetLogo(caminhoLogo);
    // The environment is set last: "0" gives homologation and "1" gives production.
    cfg.WebServices().SetAmbiente(ambienteTexto == QLatin1String("0") ? taHomologacao : taProducao);
}

QString TextoStatusNFCe(int status)
{
    using namespace corvane::nfce;
    switch (status) {
    case stNFeStatusServico: return QStringLiteral("Verificando Status do servico...");
    case stNFeRecepcao: return QStringLiteral("Enviando dados da NFCe...");
    case stNFeRetRecepcao: return QStringLiteral("Recebendo dados da NFCe...");
    case stNFeConsulta: return QStringLiteral("Consultando NFCe...");
    case stNFeCancelamento: return QStringLiteral("Enviando cancelamento de NFCe...");
    case stNFeInutilizacao: return QStringLiteral("Enviando pedido de inutilização...");
    case stNFeRecibo: return QStringLiteral("Consultando recibo de lote...");
    case stNFeCadastro: return QStringLiteral("Consultando cadastro...");
    case stNFeEmail: return QStringLiteral("Enviando nota eletrônica por e-mail...");
    case stNFeCCe: return QStringLiteral("Enviando carta de correção eletrônica...");
    case stNFeEvento: return QStringLiteral("Enviando evento...");
    // Statuses with no text, idle among them, give an empty string, and FiscalNFCeStatusChange
    // shows nothing for it.
    default: return QString();
    }
}

void FiscalNFCeStatusChange(corvane::nfce::TFiscalDFe *Sender)
{
    // Only a TFiscalNFe sender updates the window; any other sender still has the event loop run
    // below.
    auto *fiscal = dynamic_cast<corvane::nfce::TFiscalNFe *>(Sender);
    if (fiscal) {
        const QString heading = fiscal->Configuracoes().WebServices().Ambiente() == taProducao
                                    ? QStringLiteral("Ambiente de Produção: \r\n")
                                    : QStringLiteral("Ambiente de Homologação: \r\n");
        // Idle hides the shared window if it exists. Any other status that has a text shows the
        // window with the environment heading.
        if (fiscal->Status() == stIdle) {
            if (ui::frmStatus)
                ui::frmStatus->hide();
        } else {
            const QString mensagem = TextoStatusNFCe(fiscal->Status());
            if (!mensagem.isEmpty())
                ui::TfrmStatus::MensagemStatus(heading, mensagem);
        }
    }
    // Pending events run on every status change, so the window can repaint while the component
    // works.
    QCoreApplication::processEvents();
}

} // namespace corvane::sale::nfce
