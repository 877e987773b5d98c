/*
 * Resolves SEFAZ web-service addresses from the INI services table supplied by the configuration.
 * CarregarParametrosServicos parses the table text into m_ini once, and every lookup reuses it.
 * Within one section, LerServicoChaveDeParams takes the exact "<SERVICE>_<version>" key. Failing
 * that, it takes the highest versioned key not above the request, and then the plain service key.
 * LerServicoDeParams builds the "<model>_<UF>_<P|H>" section name and follows "Usar" redirections
 * until an address turns up. It reads the namespace and SOAP action from the sections named by
 * "WSDL" and "SoapAction", then lets the optional schema hook settle the version.
 */
#include "nfce/emission/services/servicestable.h"

#include "nfce/emission/config/configuracoes.h"
#include "nfce/model/exceptions.h"

#include <QStringList>

namespace corvane::nfce {

namespace {

// Quote character that wraps section, service and resource names in the error messages below.
const QChar Q = QLatin1Char('"');

QString versaoTexto(double versao)
{
    // Versions are written with two decimals in the keys, so 4.0 becomes "4.00" and service X at
    // 4.0 is first looked up as "X_4.00".
    return QString::number(versao, 'f', 2);
}

// The version part of a key ("4.00", "3,10"); 0 when it is not a number.
double lerNumero(QString text)
{
    // A comma is accepted as the decimal separator, so "3,10" reads as 3.1 just like "3.10".
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

// Versions are written with two decimals: compare them at that precision.
bool naoAcima(double a, double b)
{
    // Compares whole hundredths, so two values that both print as "3.10" compare equal despite
    // binary rounding (3.1 * 100 rounds to 310 on both sides).
    return qRound64(a * 100) <= qRound64(b * 100);
}

} // namespace

// Only the reference is kept here; nothing is read until the first lookup calls
// CarregarParametrosServicos.
ServicesTable::ServicesTable(TConfiguracoes &config)
    : m_config(config)
{
}

QString ServicesTable::nomeRecurso() const
{
    // Only the error messages use this name.
    return m_config.WebServices().ResourceName();
}

void ServicesTable::CarregarParametrosServicos(bool somenteSeNaoCarregado)
{
    // Every lookup passes true, so the table is parsed once; passing false reparses the current
    // Params.
    if (somenteSeNaoCarregado && m_carregado)
        return;
    // LerParams is asked to fill Params only when no caller filled it.
    if (m_config.WebServices().Params().isEmpty())
        m_config.WebServices().LerParams();
    // The Params lines are joined back into one text for the INI parser.
    m_ini.loadFromText(m_config.WebServices().Params().join(QLatin1Char('\n')));
    m_carregado = true;
}

void ServicesTable::LerServicoChaveDeParams(const QString &NomeSessao, const QString &NomeServico, double &Versao,
                                            QString &URL)
{
    // Cleared first so that every early return leaves URL empty, which callers read as "not found
    // here".
    URL.clear();
    CarregarParametrosServicos(true);
    if (!m_ini.sectionExists(NomeSessao))
        return;

    // Keys are the uppercased service name plus an underscore plus the version; the exact
    // two-decimal key answers first.
    const QString prefixo = NomeServico.toUpper() + QLatin1Char('_');
    const QString exata = m_ini.readString(NomeSessao, prefixo + versaoTexto(Versao));
    if (!exata.isEmpty()) {
        URL = exata;
        return;
    }

    // Fallback scan for the highest positive version not above the request. For example, a request
    // for 4.00 with keys X_3.10 and X_4.10 picks X_3.10 and sets Versao to 3.1.
    double melhor = 0.0;
    QString chaveMelhor;
    const QStringList keys = m_ini.keys(NomeSessao);
    for (const QString &key : keys) {
        if (!key.startsWith(prefixo, Qt::CaseInsensitive))
            continue;
        // A suffix that is not a number reads as 0 and fails the test below.
        const double numero = lerNumero(key.mid(prefixo.size()));
        if (numero > 0.0 && naoAcima(numero, Versao) && numero > melhor) {
            melhor = numero;
            chaveMelhor = key;
        }
    }
    // When no versioned key qualifies, Versao becomes 0 and the plain key (the service name as
    // passed) is read; URL may still come out empty.
    Versao = melhor;
    URL = melhor == 0.0 ? m_ini.readString(NomeSessao, NomeServico) : m_ini.readString(NomeSessao, chaveMelhor);
}

void ServicesTable::LerDeParams(const QString &NomeSessao, const QString &NomeServico, double &Versao,
                                QString &Servico)
{
    // The same versioned lookup, aimed at the sections named by WSDL and SoapAction.
    LerServicoChaveDeParams(NomeSessao, NomeServico, Versao, Servico);
}

void ServicesTable::LerServicoDeParams(const QString &ModeloDFe, const QString &UF, TTipoAmbiente TipoAmbiente,
                                       const QString &NomeServico, double &Versao, QString &URL)
{
    // The namespace and SOAP action are read but discarded by this form.
    QString servico;
    QString soapAction;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, servico, soapAction);
}

void ServicesTable::LerServicoDeParams(const QString &ModeloDFe, const QString &UF, TTipoAmbiente TipoAmbiente,
                                       const QString &NomeServico, double &Versao, QString &URL,
                                       QString &Servico, QString &SoapAction)
{
    // Input is checked before the table is loaded, so a blank model, a blank state or an
    // environment other than production or homologation raises at once.
    if (ModeloDFe.trimmed().isEmpty())
        throw EFiscalDFeException(QStringLiteral("ModeloDFe não pode ser vazio"));
    const QString uf = UF.trimmed().toUpper();
    if (uf.isEmpty())
        throw EFiscalDFeException(QStringLiteral("UF não pode ser vazia"));
    if (TipoAmbiente != taProducao && TipoAmbiente != taHomologacao)
        throw EFiscalDFeException(QStringLiteral("Ambiente inválido: %1").arg(int(TipoAmbiente)));

    CarregarParametrosServicos(true);
    const QString recurso = nomeRecurso();
    // For example, model "NFCe", state "mt" and homologation give "NFCe_MT_H".
    QString sessao = ModeloDFe.trimmed() + QLatin1Char('_') + uf + QLatin1Char('_')
                     + (TipoAmbiente == taHomologacao ? QLatin1Char('H') : QLatin1Char('P'));

    // w holds the version found in the current section; Versao keeps the request so that each
    // redirection starts again from it.
    double w = Versao;
    // Each pass overwrites URL, Servico and SoapAction, so all three come from the last section
    // visited. The WSDL and SoapAction lookups get their own copies of w so that their versions
    // never change w.
    auto lerSessao = [&]() {
        LerServicoChaveDeParams(sessao, NomeServico, w, URL);
        double wServico = w;
        LerDeParams(m_ini.readString(sessao, QStringLiteral("WSDL")), NomeServico, wServico, Servico);
        double wAcao = w;
        LerDeParams(m_ini.readString(sessao, QStringLiteral("SoapAction")), NomeServico, wAcao, SoapAction);
    };
    lerSessao();

    QStringList visitadas;
    // Sections are checked for a revisit, then for existence, then for a "Usar" target. A chain A
    // to B to A raises the circular error on the second visit of A.
    while (URL.isEmpty()) {
        // Exact names: a section whose name is part of another one's is not a second visit.
        if (visitadas.contains(sessao, Qt::CaseInsensitive))
            throw EFiscalDFeException(QStringLiteral("Redirecionamento circular detectado: Sessão ") + Q + sessao
                                      + Q + QStringLiteral(" no arquivo ") + Q + recurso + Q);
        // Recorded before the existence check, so a missing section is reported under its own
        // name.
        visitadas.append(sessao);
        if (!m_ini.sectionExists(sessao))
            throw EFiscalDFeException(QStringLiteral("Sessão ") + Q + sessao + Q
                                      + QStringLiteral(", não encontrada no arquivo ") + Q + recurso + Q);
        const QString usar = m_ini.readString(sessao, QStringLiteral("Usar")).trimmed();
        if (usar.isEmpty())
            throw EFiscalDFeException(QStringLiteral("URL para o serviço ") + Q + NomeServico + Q
                                      + QStringLiteral(" não encontrada na sessão ") + Q + sessao + Q
                                      + QStringLiteral(" no arquivo ") + Q + recurso + Q);
        sessao = usar;
        w = Versao;
        lerSessao();
    }

    // The hook sees the originally requested version, not w; when it answers true, its schema
    // version replaces w.
    if (m_ajusteSchema) {
        double versaoSchema = Versao;
        if (m_ajusteSchema(NomeServico, versaoSchema))
            w = versaoSchema;
    }
    // A w of 0 (plain key used and no hook answer) leaves the caller's Versao as it was.
    if (w > 0.0)
        Versao = w;
}

double ServicesTable::LerVersaoDeParams(const QString &ModeloDFe, const QString &UF, TTipoAmbiente TipoAmbiente,
                                        const QString &NomeServico, double VersaoBase)
{
    // Only the version that LerServicoDeParams settled on is returned; the URL is dropped.
    double versao = VersaoBase;
    QString url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, versao, url);
    return versao;
}

QString ServicesTable::LerURLDeParams(const QString &ModeloDFe, const QString &UF, TTipoAmbiente TipoAmbiente,
                                      const QString &NomeServico, double VersaoBase)
{
    // Only the address is returned; the settled version is dropped.
    double versao = VersaoBase;
    QString url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, versao, url);
    return url;
}

QString ServicesTable::nomeModelo() const
{
    // An NF-e configuration gives the model prefix from ModeloDF. Otherwise the owner names the
    // model, and with no owner the empty model makes LerServicoDeParams raise.
    if (const auto *nfe = dynamic_cast<const TGeralConfNFe *>(&m_config.Geral()))
        return ModeloDFToPrefixo(nfe->ModeloDF());
    return m_config.Owner() ? m_config.Owner()->GetNomeModeloDFe() : QString();
}

void ServicesTable::LerServicoDeParams(TLayOut LayOut, double &Versao, QString &URL, QString &Servico,
                                       QString &SoapAction)
{
    QString uf = m_config.WebServices().UF();
    const TTipoEmissao forma = m_config.Geral().FormaEmissao();
    // The contingency forms replace the state with the contingency service's section name.
    if (forma == teSVCAN)
        uf = QStringLiteral("SVC-AN");
    else if (forma == teSVCRS)
        uf = QStringLiteral("SVC-RS");
    // The starting version comes from VersaoDF only for an NF-e configuration; otherwise the
    // caller's Versao is kept.
    if (const auto *nfe = dynamic_cast<const TGeralConfNFe *>(&m_config.Geral()))
        Versao = VersaoDFToDbl(nfe->VersaoDF());
    LerServicoDeParams(nomeModelo(), uf, m_config.WebServices().Ambiente(), LayOutToServico(LayOut), Versao, URL,
                       Servico, SoapAction);
}

QString ServicesTable::LerVersaoDeParams(TLayOut LayOut)
{
    // Without an NF-e configuration the request is 0. No positive versioned key is at or below it,
    // so unless an exact "_0.00" key or the hook answers, the text is "0.00".
    double versao = 0.0;
    if (const auto *nfe = dynamic_cast<const TGeralConfNFe *>(&m_config.Geral()))
        versao = VersaoDFToDbl(nfe->VersaoDF());
    versao = LerVersaoDeParams(nomeModelo(), m_config.WebServices().UF(), m_config.WebServices().Ambiente(),
                               LayOutToServico(LayOut), versao);
    // Returned as two-decimal text, for example 4.0 as "4.00".
    return versaoTexto(versao);
}

} // namespace corvane::nfce
