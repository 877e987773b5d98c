/*
 * Holds the settings of a fiscal document emitter, split into general, web service, certificate,
 * file and technical-responsible groups. TConfiguracoes owns each group through a unique_ptr and
 * each group keeps a back pointer to it. Setters check ranges and throw EFiscalDFeException on bad
 * values. Settings used by the security facade (SSL libraries, proxy, timeouts, certificate)
 * report changes through TConfiguracoes::NotificarSSL, and ConfiguracaoSSL gathers them into one
 * snapshot. Each group saves to and loads from an INI: shared values go to the "DFe" and "Proxy"
 * sections, and the rest go to the section named by SessaoIni. The derived NFe configuration swaps
 * in its own general and file groups through virtual factories.
 */
#include "nfce/emission/config/configuracoes.h"
#include "core/relogio.h"

#include "nfce/emission/services/recursos.h"
#include "nfce/model/exceptions.h"
#include "nfce/model/validation.h"
#include "platform/core/arquivos.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTime>

namespace corvane::nfce {

namespace {

// Sections that every configuration shares, unlike the section SessaoIni names, which is skipped
// when empty.
const QString kSecaoDFe = QStringLiteral("DFe");
const QString kSecaoProxy = QStringLiteral("Proxy");

// Byte-by-byte exclusive-or with the key repeated; an empty key leaves the data unchanged.
QByteArray combinar(const QByteArray &data, const QByteArray &key)
{
    if (key.isEmpty())
        return data;
    // Applying it twice with the same key restores the input, which is how Senha() and the LerIni
    // methods undo what was stored. Example: byte 0x41 with key byte 0x07 gives 0x46, and 0x46
    // with 0x07 gives 0x41 again.
    QByteArray out = data;
    for (int i = 0; i < out.size(); ++i)
        out[i] = char(out[i] ^ key[i % key.size()]);
    return out;
}

// Local form of a folder text, trimmed, with one trailing "/".
QString pastaComSeparador(const QString &folder)
{
    QString path = localPath(folder.trimmed());
    // An empty path stays empty instead of turning into the root "/".
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// Removes every trailing "/" but keeps a lone "/", so the root never becomes an empty string; e.g.
// "docs//" becomes "docs".
QString semSeparadorFinal(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Ordinal of an enumeration read from the INI; a value outside 0..last is refused so that an edited
// file never turns into a setting nobody chose.
int lerOrdinal(const IniFile &ini, const QString &section, const QString &key, int current, int last)
{
    // The current value is the default, so a missing key keeps it; the text is trimmed, so " 2 "
    // reads as 2.
    const QString text = ini.readString(section, key, QString::number(current)).trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    // Example: with last = 2, the texts "3", "-1" and "abc" all throw, while "2" is accepted.
    if (!ok || value < 0 || value > last)
        throw EFiscalDFeException(QStringLiteral("Valor inválido para \"%1\" na seção \"%2\": %3")
                                      .arg(key, section, text));
    return value;
}

// One library choice together with the crypto, HTTP and XML-signature back ends it stands for.
// SetSSLLib copies these out, and AtualizarSSLLib matches them back to a library, where the first
// matching entry wins.
struct PresetSSL
{
    TSSLLib lib;
    TSSLCryptLib crypt;
    TSSLHttpLib http;
    TSSLXmlSignLib sign;
};

// In the order AtualizarSSLLib tries them.
const PresetSSL kPresets[] = {
    {libOpenSSL, cryOpenSSL, httpOpenSSL, xsLibXml2},
    {libNone, cryNone, httpNone, xsNone},
    {libCapicom, cryCapicom, httpWinINet, xsMsXmlCapicom},
    {libCapicomLocalSoap, cryCapicom, httpIndy, xsMsXmlCapicom},
    {libWinCrypt, cryWinCrypt, httpWinHttp, xsLibXml2},
};

// Pairs a two-letter state abbreviation with the numeric code SetUF stores beside it.
struct EstadoIBGE
{
    const char *uf;
    int codigo;
};

// Searched linearly by SetUF; any abbreviation not listed here is refused.
const EstadoIBGE kEstados[] = {
    {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
    {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
    {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
    {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
};

// Tells the configuration that a setting of the security facade changed.
void notificarSSL(const TConfiguracoes *config)
{
    // Without a configuration the change goes unreported.
    if (config)
        config->NotificarSSL();
}

// Stores `value` in a setting of the security facade; only a change is told to `config`.
template <typename T>
void alterarSSL(const TConfiguracoes *config, T &field, const T &value)
{
    // Compared before storing, so reassigning the same value, as Assign and LerIni do, raises no
    // notification.
    if (value == field)
        return;
    field = value;
    notificarSSL(config);
}

// Key of the proxy password in the INI: the configuration's secret key, or the proxy host when
// there is none.
QByteArray chaveSenhaProxy(const TConfiguracoes *config, const QString &proxyHost)
{
    return config && !config->ChaveCryptINI().isEmpty() ? config->ChaveCryptINI() : proxyHost.toUtf8();
}

// The INI section of the settings that belong to the document's own configuration (not to the
// shared DFe and Proxy sections); empty without a configuration, and then nothing is read or
// written there.
QString sessaoPropria(const TConfiguracoes *config)
{
    return config ? config->SessaoIni() : QString();
}

} // namespace

// =============================================================================================
// TGeralConf

TGeralConf::TGeralConf(TConfiguracoes *config)
    : m_config(config), m_formatoAlerta(FormatoAlertaPadrao())
{
}

// Default alert template; FormatoAlerta falls back to it when the stored template has none of the
// known markers.
QString TGeralConf::FormatoAlertaPadrao()
{
    return QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
}

// Suppressed while SetSSLLib applies a preset, so the three component setters it calls produce no
// notifications of their own and only the one at the end of SetSSLLib is sent.
void TGeralConf::sslAlterado()
{
    if (m_config && !m_aplicandoPreset)
        m_config->NotificarSSL();
}

void TGeralConf::SetSSLLib(TSSLLib value)
{
    // The range is checked on the enum's ordinal. libCustom has no entry in kPresets, so choosing
    // it only relabels the current components.
    if (value < libNone || value > libCustom)
        throw EFiscalDFeException(QStringLiteral("Biblioteca SSL inválida: %1").arg(int(value)));
    if (value != libCustom) {
        for (const PresetSSL &p : kPresets) {
            if (p.lib != value)
                continue;
            // The flag stops AtualizarSSLLib, which each component setter calls, from relabelling
            // m_sslLib halfway through, when only some of the three components have been replaced.
            m_aplicandoPreset = true;
            SetSSLCryptLib(p.crypt);
            SetSSLHttpLib(p.http);
            SetSSLXmlSignLib(p.sign);
            m_aplicandoPreset = false;
            break;
        }
    }
    // A value within range but absent from kPresets, such as libCustom, leaves the three
    // components as they were and changes only the label.
    m_sslLib = value;
    sslAlterado();
}

// Every component setter relabels m_sslLib from the new combination. Example: setting cryOpenSSL,
// httpOpenSSL and xsLibXml2 one at a time ends with libOpenSSL once the last one matches; in
// between, the label may be libCustom. These setters notify even when the value is unchanged.
void TGeralConf::SetSSLCryptLib(TSSLCryptLib value)
{
    m_sslCryptLib = value;
    AtualizarSSLLib();
    sslAlterado();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib value)
{
    m_sslHttpLib = value;
    AtualizarSSLLib();
    sslAlterado();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib value)
{
    m_sslXmlSignLib = value;
    AtualizarSSLLib();
    sslAlterado();
}

// Scans kPresets in order for the first entry whose three components all equal the current ones;
// with no match the label stays libCustom.
void TGeralConf::AtualizarSSLLib()
{
    if (m_aplicandoPreset)
        return;
    m_sslLib = libCustom;
    for (const PresetSSL &p : kPresets) {
        if (p.crypt == m_sslCryptLib && p.http == m_sslHttpLib && p.sign == m_sslXmlSignLib) {
            m_sslLib = p.lib;
            return;
        }
    }
}

void TGeralConf::SetFormaEmissao(TTipoEmissao value)
{
    // Only the ordinals from teNormal to teOffLine are accepted; an out-of-range value throws and
    // leaves the current form unchanged.
    if (value < teNormal || value > teOffLine)
        throw EFiscalDFeException(QStringLiteral("Forma de emissão inválida: %1").arg(int(value)));
    m_formaEmissao = value;
}

int TGeralConf::FormaEmissaoCodigo() const
{
    // The numeric code is taken from the text TpEmisToStr gives; text that is not a number yields
    // 0 from toInt.
    return TpEmisToStr(m_formaEmissao).toInt();
}

QString TGeralConf::FormatoAlerta() const
{
    // Any one marker keeps the stored template, e.g. "Erro: %MSG%". Text with none of them,
    // including an empty string, is replaced by the default when read, while GravarIni still
    // writes the stored text.
    static const char *const markers[] = {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"};
    for (const char *m : markers)
        if (m_formatoAlerta.contains(QLatin1String(m)))
            return m_formatoAlerta;
    return FormatoAlertaPadrao();
}

void TGeralConf::Assign(const TGeralConf &source)
{
    // The SSL settings and the emission form go through setters, so ranges are checked, changes
    // are reported and the library label is recomputed from the copied components. The boolean and
    // text fields below are copied directly, with no notification.
    SetSSLLib(source.SSLLib());
    SetSSLCryptLib(source.SSLCryptLib());
    SetSSLHttpLib(source.SSLHttpLib());
    SetSSLXmlSignLib(source.SSLXmlSignLib());
    SetFormaEmissao(source.FormaEmissao());
    m_salvar = source.m_salvar;
    m_exibirErroSchema = source.m_exibirErroSchema;
    m_formatoAlerta = source.m_formatoAlerta;
    m_retirarAcentos = source.m_retirarAcentos;
    m_retirarEspacos = source.m_retirarEspacos;
    m_identarXML = source.m_identarXML;
    m_validarDigest = source.m_validarDigest;
}

void TGeralConf::GravarIni(IniFile &ini) const
{
    // Only the three components are written, all to the shared DFe section; SSLLib itself is not
    // written, because LerIni derives it from them.
    ini.writeInteger(kSecaoDFe, QStringLiteral("SSLCryptLib"), int(m_sslCryptLib));
    ini.writeInteger(kSecaoDFe, QStringLiteral("SSLHttpLib"), int(m_sslHttpLib));
    ini.writeInteger(kSecaoDFe, QStringLiteral("SSLXmlSignLib"), int(m_sslXmlSignLib));
    // The remaining settings belong to the configuration's own section and are skipped without
    // one.
    const QString s = sessaoPropria(m_config);
    if (s.isEmpty())
        return;
    ini.writeInteger(s, QStringLiteral("FormaEmissao"), int(m_formaEmissao));
    ini.writeBool(s, QStringLiteral("SalvarGer"), m_salvar);
    ini.writeBool(s, QStringLiteral("ExibirErroSchema"), m_exibirErroSchema);
    ini.writeString(s, QStringLiteral("FormatoAlerta"), m_formatoAlerta);
    ini.writeBool(s, QStringLiteral("RetirarAcentos"), m_retirarAcentos);
    ini.writeBool(s, QStringLiteral("RetirarEspacos"), m_retirarEspacos);
    ini.writeBool(s, QStringLiteral("IdentarXML"), m_identarXML);
    ini.writeBool(s, QStringLiteral("ValidarDigest"), m_validarDigest);
}

void TGeralConf::LerIni(const IniFile &ini)
{
    // Each upper bound passed to lerOrdinal is the last ordinal accepted for that enum, and the
    // current value is the default, so a missing key keeps it.
    SetSSLCryptLib(TSSLCryptLib(lerOrdinal(ini, kSecaoDFe, QStringLiteral("SSLCryptLib"),
                                           m_sslCryptLib, cryWinCrypt)));
    SetSSLHttpLib(TSSLHttpLib(lerOrdinal(ini, kSecaoDFe, QStringLiteral("SSLHttpLib"),
                                         m_sslHttpLib, httpIndy)));
    SetSSLXmlSignLib(TSSLXmlSignLib(lerOrdinal(ini, kSecaoDFe, QStringLiteral("SSLXmlSignLib"),
                                               m_sslXmlSignLib, xsLibXml2)));
    const QString s = sessaoPropria(m_config);
    if (s.isEmpty())
        return;
    SetFormaEmissao(TTipoEmissao(lerOrdinal(ini, s, QStringLiteral("FormaEmissao"), m_formaEmissao, teOffLine)));
    m_salvar = ini.readBool(s, QStringLiteral("SalvarGer"), m_salvar);
    m_exibirErroSchema = ini.readBool(s, QStringLiteral("ExibirErroSchema"), m_exibirErroSchema);
    // The template is stored as read; it is only checked when FormatoAlerta returns it.
    m_formatoAlerta = ini.readString(s, QStringLiteral("FormatoAlerta"), m_formatoAlerta);
    m_retirarAcentos = ini.readBool(s, QStringLiteral("RetirarAcentos"), m_retirarAcentos);
    m_retirarEspacos = ini.readBool(s, QStringLiteral("RetirarEspacos"), m_retirarEspacos);
    m_identarXML = ini.readBool(s, QStringLiteral("IdentarXML"), m_identarXML);
    m_validarDigest = ini.readBool(s, QStringLiteral("ValidarDigest"), m_validarDigest);
}

// =============================================================================================
// TGeralConfNFe

TGeralConfNFe::TGeralConfNFe(TConfiguracoes *config)
    : TGeralConf(config)
{
}

void TGeralConfNFe::SetModeloDF(TModeloDF value)
{
    // Keeps the model enum and its numeric code in step: moNFCe gives 65 and moNFe gives 55, and
    // any other value throws before either field changes.
    if (value != moNFe && value != moNFCe)
        throw EFiscalDFeException(QStringLiteral("Modelo de documento inválido: %1").arg(int(value)));
    m_modeloDF = value;
    m_modeloDFCodigo = value == moNFCe ? 65 : 55;
}

void TGeralConfNFe::SetVersaoDF(TVersaoDF value)
{
    // Ordinals from ve200 through ve400 are accepted.
    if (value < ve200 || value > ve400)
        throw EFiscalDFeException(QStringLiteral("Versão de leiaute inválida: %1").arg(int(value)));
    m_versaoDF = value;
}

void TGeralConfNFe::SetIdCSC(const QString &value)
{
    // An unchanged value returns early, so reassigning the stored value never throws.
    if (value == m_idCSC)
        return;
    const QString text = value.trimmed();
    // Blank text, and text that SoDigitos would change, are refused with the original input quoted
    // in the message.
    if (text.isEmpty() || SoDigitos(text) != text)
        throw EFiscalDFeException(
            QStringLiteral("Identificador do CSC inválido: \"%1\". Informe o número do CSC (idCSC).")
                .arg(value));
    // The number without its leading zeros, of which at most the first six digits are kept.
    QString digits = text;
    // Example: "0000123" loses its leading zeros to "123" and is padded back to "000123";
    // "1234567" is cut to "123456"; "0000" stops at one "0" and becomes "000000".
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    m_idCSC = digits.left(6).rightJustified(6, QLatin1Char('0'));
}

void TGeralConfNFe::SetCSC(const QString &value)
{
    // The value is stored trimmed. A blank value throws, so the CSC can be replaced through this
    // setter but not cleared.
    if (value == m_csc)
        return;
    const QString text = value.trimmed();
    if (text.isEmpty())
        throw EFiscalDFeException(QStringLiteral("CSC não informado: o código de segurança do contribuinte "
                                                 "é obrigatório para o QR Code da NFC-e."));
    m_csc = text;
}

void TGeralConfNFe::SetVersaoQRCode(TVersaoQrCode value)
{
    // Ordinals from veqr000 through veqr200 are accepted.
    if (value < veqr000 || value > veqr200)
        throw EFiscalDFeException(QStringLiteral("Versão de QR Code inválida: %1").arg(int(value)));
    m_versaoQRCode = value;
}

void TGeralConfNFe::SetForcarGerarTagRejeicao938(TForcarGeracaoTag value)
{
    // Ordinals from fgtNunca through fgtSempre are accepted.
    if (value < fgtNunca || value > fgtSempre)
        throw EFiscalDFeException(QStringLiteral("Opção TagNT2018005 inválida: %1").arg(int(value)));
    m_forcarTag938 = value;
}

void TGeralConfNFe::Assign(const TGeralConf &source)
{
    // The base settings are copied first. The NFe fields are copied only when the source is itself
    // an NFe group, so a plain TGeralConf source changes only the base part.
    TGeralConf::Assign(source);
    if (const auto *nfe = dynamic_cast<const TGeralConfNFe *>(&source)) {
        // Copied through the setter so the numeric model code follows the enum.
        SetModeloDF(nfe->m_modeloDF);
        SetVersaoDF(nfe->m_versaoDF);
        m_atualizarXMLCancelado = nfe->m_atualizarXMLCancelado;
        m_idCSC = nfe->m_idCSC; // already in stored form (or empty, never configured)
        m_csc = nfe->m_csc;
        m_versaoQRCode = nfe->m_versaoQRCode;
        m_camposFatObrigatorios = nfe->m_camposFatObrigatorios;
        m_forcarTag938 = nfe->m_forcarTag938;
    }
}

void TGeralConfNFe::GravarIni(IniFile &ini) const
{
    // The base settings are written first; the NFe settings go to the same own section.
    TGeralConf::GravarIni(ini);
    const QString s = sessaoPropria(m_config);
    if (s.isEmpty())
        return;
    ini.writeString(s, QStringLiteral("IdCSC"), m_idCSC);
    ini.writeString(s, QStringLiteral("CSC"), m_csc);
    ini.writeInteger(s, QStringLiteral("ModeloDF"), int(m_modeloDF));
    ini.writeInteger(s, QStringLiteral("VersaoDF"), int(m_versaoDF));
    ini.writeBool(s, QStringLiteral("AtualizarXMLCancelado"), m_atualizarXMLCancelado);
    ini.writeInteger(s, QStringLiteral("VersaoQRCode"), int(m_versaoQRCode));
    ini.writeBool(s, QStringLiteral("CamposFatObrigatorios"), m_camposFatObrigatorios);
    ini.writeInteger(s, QStringLiteral("TagNT2018005"), int(m_forcarTag938));
}

void TGeralConfNFe::LerIni(const IniFile &ini)
{
    // The base settings are read first, so an invalid value there throws before any NFe field is
    // touched.
    TGeralConf::LerIni(ini);
    const QString s = sessaoPropria(m_config);
    if (s.isEmpty())
        return;
    // A blank identifier or CSC is what a configuration that never had one writes: it keeps the
    // current value rather than being refused as a bad setting.
    const QString idCSC = ini.readString(s, QStringLiteral("IdCSC"), m_idCSC);
    if (!idCSC.trimmed().isEmpty())
        SetIdCSC(idCSC);
    const QString csc = ini.readString(s, QStringLiteral("CSC"), m_csc);
    if (!csc.trimmed().isEmpty())
        SetCSC(csc);
    // Read after the CSC fields; an invalid model ordinal throws after the identifiers have
    // already changed.
    SetModeloDF(TModeloDF(lerOrdinal(ini, s, QStringLiteral("ModeloDF"), m_modeloDF, moNFCe)));
    SetVersaoDF(TVersaoDF(lerOrdinal(ini, s, QStringLiteral("VersaoDF"), m_versaoDF, ve400)));
    m_atualizarXMLCancelado = ini.readBool(s, QStringLiteral("AtualizarXMLCancelado"), m_atualizarXMLCancelado);
    SetVersaoQRCode(TVersaoQrCode(lerOrdinal(ini, s, QStringLiteral("VersaoQRCode"), m_versaoQRCode, veqr200)));
    m_camposFatObrigatorios = ini.readBool(s, QStringLiteral("CamposFatObrigatorios"), m_camposFatObrigatorios);
    SetForcarGerarTagRejeicao938(
        TForcarGeracaoTag(lerOrdinal(ini, s, QStringLiteral("TagNT2018005"), m_forcarTag938, fgtSempre)));
}

// =============================================================================================
// TWebServicesConf

TWebServicesConf::TWebServicesConf(TConfiguracoes *config)
    : m_config(config)
{
}

void TWebServicesConf::SetUF(const QString &value)
{
    // The value is trimmed and upper-cased before the lookup, so " sp " is stored as "SP" together
    // with its code. An unknown or empty abbreviation throws and leaves both fields unchanged.
    const QString uf = value.trimmed().toUpper();
    for (const EstadoIBGE &e : kEstados) {
        if (uf == QLatin1String(e.uf)) {
            m_uf = uf;
            m_ufCodigo = e.codigo;
            return;
        }
    }
    throw EFiscalDFeException(QStringLiteral("UF inválida: \"%1\"").arg(value));
}

void TWebServicesConf::SetAmbiente(TTipoAmbiente value)
{
    // Only these two values are accepted, whatever other ordinals the enum may have.
    if (value != taProducao && value != taHomologacao)
        throw EFiscalDFeException(QStringLiteral("Ambiente inválido: %1").arg(int(value)));
    m_ambiente = value;
}

void TWebServicesConf::SetProxyHost(const QString &value)
{
    // Proxy settings belong to the security facade, so each change is reported through the
    // configuration.
    alterarSSL(m_config, m_proxyHost, value);
}

void TWebServicesConf::SetProxyPort(const QString &value)
{
    alterarSSL(m_config, m_proxyPort, value);
}

void TWebServicesConf::SetProxyUser(const QString &value)
{
    alterarSSL(m_config, m_proxyUser, value);
}

void TWebServicesConf::SetProxyPass(const QString &value)
{
    alterarSSL(m_config, m_proxyPass, value);
}

void TWebServicesConf::SetTentativas(int value)
{
    // Zero or a negative count falls back to 5.
    m_tentativas = value <= 0 ? 5 : value;
}

void TWebServicesConf::SetIntervaloTentativas(uint value)
{
    // Values under 1000 are raised to 1000; e.g. 250 becomes 1000, while 1500 stays.
    m_intervaloTentativas = value < 1000 ? 1000 : value;
}

void TWebServicesConf::SetTimeOut(int value)
{
    // The timeout and its per-thread flag are part of the security facade settings, so a change is
    // reported.
    alterarSSL(m_config, m_timeOut, value);
}

void TWebServicesConf::SetTimeOutPorThread(bool value)
{
    alterarSSL(m_config, m_timeOutPorThread, value);
}

void TWebServicesConf::SetSSLType(TSSLType value)
{
    // The range is checked before storing, so an invalid type neither changes the field nor
    // notifies.
    if (value < LT_all || value > LT_SSHv2)
        throw EFiscalDFeException(QStringLiteral("Tipo de SSL inválido: %1").arg(int(value)));
    alterarSSL(m_config, m_sslType, value);
}

QString TWebServicesConf::LerTextoArquivoServicos() const
{
    // The file is read as UTF-8; if the bytes are not valid UTF-8 they are read again as Latin-1,
    // which accepts any byte. No configuration, an empty name or a file that cannot be opened all
    // give an empty text.
    const QString fileName = m_config ? m_config->Arquivos().IniServicos() : QString();
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

QString TWebServicesConf::LerTextoRecursoServicos() const
{
    // The embedded table is plain ASCII, read as single-byte text.
    return QString::fromLatin1(LerRecursoDados(m_resourceName));
}

void TWebServicesConf::LerParams()
{
    // The services file is used when IniServicos names an existing regular file; otherwise the
    // embedded resource named by m_resourceName is used.
    const QString fileName = m_config ? m_config->Arquivos().IniServicos() : QString();
    const QString text = !fileName.isEmpty() && QFileInfo(fileName).isFile() ? LerTextoArquivoServicos()
                                                                             : LerTextoRecursoServicos();
    // Lines are split on "\n" and a trailing "\r" is dropped, so LF and CRLF files give the same
    // lines.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    m_params = lines;
}

void TWebServicesConf::Assign(const TWebServicesConf &source)
{
    // Setters are used where they validate, clamp or notify, so an invalid source UF throws before
    // anything else is copied, and the retry count and interval are clamped again.
    SetUF(source.m_uf);
    SetAmbiente(source.m_ambiente);
    m_visualizar = source.m_visualizar;
    SetProxyHost(source.m_proxyHost);
    SetProxyPort(source.m_proxyPort);
    SetProxyUser(source.m_proxyUser);
    SetProxyPass(source.m_proxyPass);
    m_aguardarConsultaRet = source.m_aguardarConsultaRet;
    SetTentativas(source.m_tentativas);
    SetIntervaloTentativas(source.m_intervaloTentativas);
    m_ajustaAguardaConsultaRet = source.m_ajustaAguardaConsultaRet;
    m_salvar = source.m_salvar;
    m_params = source.m_params;
    SetTimeOut(source.m_timeOut);
    SetTimeOutPorThread(source.m_timeOutPorThread);
    m_quebradeLinha = source.m_quebradeLinha;
    m_timeZoneConf.Assign(source.m_timeZoneConf);
    SetSSLType(source.m_sslType);
    m_resourceName = source.m_resourceName;
}

void TWebServicesConf::GravarIni(IniFile &ini) const
{
    // UF and time zone go to the shared DFe section, and the proxy settings go to the shared Proxy
    // section, whether or not there is an own section.
    ini.writeString(kSecaoDFe, QStringLiteral("UF"), m_uf);
    ini.writeInteger(kSecaoDFe, QStringLiteral("TimeZone.Modo"), int(m_timeZoneConf.ModoDeteccao()));
    ini.writeString(kSecaoDFe, QStringLiteral("TimeZone.Str"), m_timeZoneConf.TimeZoneStr());

    ini.writeString(kSecaoProxy, QStringLiteral("Servidor"), m_proxyHost);
    ini.writeString(kSecaoProxy, QStringLiteral("Porta"), m_proxyPort);
    ini.writeString(kSecaoProxy, QStringLiteral("Usuario"), m_proxyUser);
    // The password is XOR-combined with the key chaveSenhaProxy returns and then Base64 encoded,
    // so the INI holds only printable text; LerIni reverses both steps.
    ini.writeString(kSecaoProxy, QStringLiteral("Senha"),
                    QString::fromLatin1(
                        combinar(m_proxyPass.toUtf8(), chaveSenhaProxy(m_config, m_proxyHost)).toBase64()));

    const QString s = sessaoPropria(m_config);
    if (s.isEmpty())
        return;
    ini.writeInteger(s, QStringLiteral("Ambiente"), int(m_ambiente));
    ini.writeBool(s, QStringLiteral("SalvarWS"), m_salvar);
    ini.writeInteger(s, QStringLiteral("Timeout"), m_timeOut);
    ini.writeBool(s, QStringLiteral("TimeoutPorThread"), m_timeOutPorThread);
    ini.writeBool(s, QStringLiteral("Visualizar"), m_visualizar);
    ini.writeBool(s, QStringLiteral("AjustaAguardaConsultaRet"), m_ajustaAguardaConsultaRet);
    ini.writeInteger(s, QStringLiteral("AguardarConsultaRet"), int(m_aguardarConsultaRet));
    ini.writeInteger(s, QStringLiteral("IntervaloTentativas"), int(m_intervaloTentativas));
    ini.writeInteger(s, QStringLiteral("Tentativas"), m_tentativas);
    ini.writeInteger(s, QStringLiteral("SSLType"), int(m_sslType));
    ini.writeString(s, QStringLiteral("QuebradeLinha"), m_quebradeLinha);
}

void TWebServicesConf::LerIni(const IniFile &ini)
{
    // A missing UF key defaults to the current UF, which must itself be a known abbreviation or
    // SetUF throws.
    SetUF(ini.readString(kSecaoDFe, QStringLiteral("UF"), m_uf));
    m_timeZoneConf.setModoDeteccao(TTimeZoneModoDeteccao(
        lerOrdinal(ini, kSecaoDFe, QStringLiteral("TimeZone.Modo"), m_timeZoneConf.ModoDeteccao(), tzManual)));
    m_timeZoneConf.setTimeZoneStr(
        ini.readString(kSecaoDFe, QStringLiteral("TimeZone.Str"), m_timeZoneConf.TimeZoneStr()));

    SetProxyHost(ini.readString(kSecaoProxy, QStringLiteral("Servidor"), m_proxyHost));
    SetProxyPort(ini.readString(kSecaoProxy, QStringLiteral("Porta"), m_proxyPort));
    SetProxyUser(ini.readString(kSecaoProxy, QStringLiteral("Usuario"), m_proxyUser));
    // The host is read first because, without a secret key, it is the key the password was
    // combined with when written; the password is replaced only when its key exists.
    if (ini.valueExists(kSecaoProxy, QStringLiteral("Senha"))) {
        const QByteArray stored =
            QByteArray::fromBase64(ini.readString(kSecaoProxy, QStringLiteral("Senha")).toLatin1());
        SetProxyPass(QString::fromUtf8(combinar(stored, chaveSenhaProxy(m_config, m_proxyHost))));
    }

    const QString s = sessaoPropria(m_config);
    if (s.isEmpty())
        return;
    SetAmbiente(TTipoAmbiente(lerOrdinal(ini, s, QStringLiteral("Ambiente"), m_ambiente, taHomologacao)));
    m_salvar = ini.readBool(s, QStringLiteral("SalvarWS"), m_salvar);
    SetTimeOut(ini.readInteger(s, QStringLiteral("Timeout"), m_timeOut));
    SetTimeOutPorThread(ini.readBool(s, QStringLiteral("TimeoutPorThread"), m_timeOutPorThread));
    m_visualizar = ini.readBool(s, QStringLiteral("Visualizar"), m_visualizar);
    m_ajustaAguardaConsultaRet = ini.readBool(s, QStringLiteral("AjustaAguardaConsultaRet"),
                                              m_ajustaAguardaConsultaRet);
    // A negative stored value is clamped to 0 before the cast to uint, which would otherwise wrap
    // to a very large number.
    m_aguardarConsultaRet = uint(qMax(0, ini.readInteger(s, QStringLiteral("AguardarConsultaRet"),
                                                         int(m_aguardarConsultaRet))));
    // Example: a stored -5 becomes 0 here and is then raised to 1000 by the setter.
    SetIntervaloTentativas(uint(qMax(0, ini.readInteger(s, QStringLiteral("IntervaloTentativas"),
                                                        int(m_intervaloTentativas)))));
    SetTentativas(ini.readInteger(s, QStringLiteral("Tentativas"), m_tentativas));
    SetSSLType(TSSLType(lerOrdinal(ini, s, QStringLiteral("SSLType"), m_sslType, LT_SSHv2)));
    m_quebradeLinha = ini.readString(s, QStringLiteral("QuebradeLinha"), m_quebradeLinha);
}

// =============================================================================================
// TCertificadosConf

TCertificadosConf::TCertificadosConf(TConfiguracoes *config)
    : m_config(config)
{
}

void TCertificadosConf::SetArquivoPFX(const QString &value)
{
    // The certificate file, data and serial number feed the security facade, so changes are
    // reported.
    alterarSSL(m_config, m_arquivoPFX, value);
}

void TCertificadosConf::SetDadosPFX(const QByteArray &value)
{
    alterarSSL(m_config, m_dadosPFX, value);
}

void TCertificadosConf::SetNumeroSerie(const QString &value)
{
    // Every whitespace character is removed, not only those at the ends, and the result is
    // upper-cased; e.g. "ab 12 cd" is stored as "AB12CD".
    QString serie;
    for (QChar c : value)
        if (!c.isSpace())
            serie += c;
    alterarSSL(m_config, m_numeroSerie, serie.toUpper().trimmed());
}

QByteArray TCertificadosConf::Senha() const
{
    // The password is kept only XOR-combined with m_chaveSenha; this undoes the combination on
    // each read.
    return combinar(m_senhaCifrada, m_chaveSenha);
}

void TCertificadosConf::SetSenha(const QByteArray &value)
{
    // Compared with the decoded current password, so an equal value keeps the old key and sends no
    // notification.
    if (value == Senha())
        return;
    // A new key is built from the current time's digits, e.g. "140307250" at 14:03:07.250. It
    // always has nine characters, so the combination always changes the stored bytes.
    m_chaveSenha = core::agora().time().toString(QStringLiteral("hhmmsszzz")).toLatin1();
    m_senhaCifrada = combinar(value, m_chaveSenha);
    notificarSSL(m_config);
}

void TCertificadosConf::Assign(const TCertificadosConf &source)
{
    SetArquivoPFX(source.m_arquivoPFX);
    SetDadosPFX(source.m_dadosPFX);
    SetNumeroSerie(source.m_numeroSerie);
    // The source password is copied decoded through Senha() and recombined under a fresh key of
    // this object.
    SetSenha(source.Senha());
    m_verificarValidade = source.m_verificarValidade;
}

void TCertificadosConf::GravarIni(IniFile &ini) const
{
    // Data and password are combined with the configuration's secret key and then Base64 encoded,
    // and LerIni must use the same key to recover them. All certificate settings go to the shared
    // DFe section.
    const QByteArray chave = m_config ? m_config->ChaveCryptINI() : QByteArray();
    ini.writeString(kSecaoDFe, QStringLiteral("ArquivoPFX"), m_arquivoPFX);
    ini.writeString(kSecaoDFe, QStringLiteral("DadosPFX"),
                    QString::fromLatin1(combinar(m_dadosPFX, chave).toBase64()));
    ini.writeString(kSecaoDFe, QStringLiteral("Senha"), QString::fromLatin1(combinar(Senha(), chave).toBase64()));
    ini.writeString(kSecaoDFe, QStringLiteral("NumeroSerie"), m_numeroSerie);
    ini.writeBool(kSecaoDFe, QStringLiteral("VerificarValidade"), m_verificarValidade);
}

void TCertificadosConf::LerIni(const IniFile &ini)
{
    const QByteArray chave = m_config ? m_config->ChaveCryptINI() : QByteArray();
    SetArquivoPFX(ini.readString(kSecaoDFe, QStringLiteral("ArquivoPFX"), m_arquivoPFX));
    // Data and password are replaced only when their keys exist, so an absent entry keeps the
    // current value; both go through setters that report a change.
    if (ini.valueExists(kSecaoDFe, QStringLiteral("DadosPFX")))
        SetDadosPFX(combinar(
            QByteArray::fromBase64(ini.readString(kSecaoDFe, QStringLiteral("DadosPFX")).toLatin1()), chave));
    if (ini.valueExists(kSecaoDFe, QStringLiteral("Senha")))
        SetSenha(combinar(
            QByteArray::fromBase64(ini.readString(kSecaoDFe, QStringLiteral("Senha")).toLatin1()), chave));
    SetNumeroSerie(ini.readString(kSecaoDFe, QStringLiteral("NumeroSerie"), m_numeroSerie));
    m_verificarValidade = ini.readBool(kSecaoDFe, QStringLiteral("VerificarValidade"), m_verificarValidade);
}

// =============================================================================================
// TArquivosConf

TArquivosConf::TArquivosConf(TConfiguracoes *config)
    : m_config(config)
{
}

// Non-const because it fills in a default: a blank setting becomes the application folder plus
// "/Docs". On every call the stored value is rewritten in local form with one trailing "/".
QString TArquivosConf::PathSalvar()
{
    if (m_pathSalvar.trimmed().isEmpty())
        m_pathSalvar = PastaAplicativo() + QStringLiteral("/Docs");
    m_pathSalvar = pastaComSeparador(m_pathSalvar);
    return m_pathSalvar;
}

// Same rule as PathSalvar, with "/Schemas" as the default folder.
QString TArquivosConf::PathSchemas()
{
    if (m_pathSchemas.trimmed().isEmpty())
        m_pathSchemas = PastaAplicativo() + QStringLiteral("/Schemas");
    m_pathSchemas = pastaComSeparador(m_pathSchemas);
    return m_pathSchemas;
}

QString TArquivosConf::IniServicos()
{
    // When unset, the application folder is searched for "<resource name>.ini" ignoring letter
    // case, and the match, or the path it would have, is cached in m_iniServicos. Later calls then
    // take the second branch. Without a configuration the resource name "FiscalServicos" is used.
    if (m_iniServicos.trimmed().isEmpty()) {
        const QString resource = m_config ? m_config->WebServices().ResourceName()
                                          : QStringLiteral("FiscalServicos");
        const QString name = resource + QStringLiteral(".ini");
        const QString found = findFileIgnoringCase(PastaAplicativo(), name);
        m_iniServicos = found.isEmpty() ? PastaAplicativo() + QLatin1Char('/') + name : found;
        return m_iniServicos;
    }
    // A value that was already set is returned trimmed and in local form, but is not cached.
    return localPath(m_iniServicos.trimmed());
}

// Day separation needs month separation: turning the month off also turns the day off.
void TArquivosConf::SetSepararPorMes(bool value)
{
    m_separarPorMes = value;
    if (!value)
        m_separarPorDia = false;
}

// Turning the day on also turns the month on.
void TArquivosConf::SetSepararPorDia(bool value)
{
    m_separarPorDia = value;
    if (value)
        m_separarPorMes = true;
}

// Builds the folder from APath, or from PathSalvar when APath is blank, by appending one component
// for each entry of m_ordenacaoPath, then creates it.
QString TArquivosConf::GetPath(const QString &APath, const QString &ALiteral, const QString &CNPJ,
                               const QString &IE, const QDate &Data, const QString &ModeloDescr)
{
    const QString base = APath.trimmed().isEmpty() ? PathSalvar() : localPath(APath.trimmed());

    // An empty ordering is filled from the separation flags in the order CNPJ, IE, model, date,
    // literal and then kept, so flags changed later do not rebuild it. While it stays empty it is
    // rebuilt on each call.
    if (m_ordenacaoPath.isEmpty()) {
        if (m_separarPorCNPJ)
            m_ordenacaoPath.append(TOrdenacaoPathItem{opCNPJ});
        if (m_separarPorIE)
            m_ordenacaoPath.append(TOrdenacaoPathItem{opIE});
        if (m_separarPorModelo)
            m_ordenacaoPath.append(TOrdenacaoPathItem{opModelo});
        if (m_separarPorAno || m_separarPorMes || m_separarPorDia)
            m_ordenacaoPath.append(TOrdenacaoPathItem{opData});
        if (m_adicionarLiteral)
            m_ordenacaoPath.append(TOrdenacaoPathItem{opLiteral});
    }

    // Components are joined to the base without its trailing "/".
    QString dir = semSeparadorFinal(base);
    bool added = false;
    auto append = [&](const QString &part) {
        dir += QLatin1Char('/') + part;
        added = true;
    };
    for (const TOrdenacaoPathItem &item : std::as_const(m_ordenacaoPath)) {
        switch (item.Item) {
        // When the given CNPJ has no digits, the owner's certificate CNPJ is used instead. A
        // component with nothing left is skipped rather than added empty.
        case opCNPJ: {
            QString digits = SoDigitos(CNPJ);
            if (digits.isEmpty() && m_config && m_config->Owner())
                digits = SoDigitos(m_config->Owner()->CertCNPJ());
            if (!digits.isEmpty())
                append(digits);
            break;
        }
        case opIE: {
            const QString digits = SoDigitos(IE);
            if (!digits.isEmpty())
                append(digits);
            break;
        }
        case opModelo: {
            QString modelo = ModeloDescr;
            if (modelo.isEmpty() && m_config && m_config->Owner())
                modelo = m_config->Owner()->GetNomeModeloDFe();
            if (!modelo.isEmpty())
                append(modelo);
            break;
        }
        case opData: {
            // An invalid date falls back to today. With year and month on, a date gives "yyyy/MM";
            // with only the month on, it gives one "yyyyMM" component; the day adds "dd".
            const QDate date = Data.isValid() ? Data : core::hoje();
            if (m_separarPorAno)
                append(date.toString(QStringLiteral("yyyy")));
            if (m_separarPorMes)
                append(date.toString(m_separarPorAno ? QStringLiteral("MM") : QStringLiteral("yyyyMM")));
            if (m_separarPorDia)
                append(date.toString(QStringLiteral("dd")));
            break;
        }
        case opLiteral:
            // Skipped when the path already ends with the literal, so a base such as ".../NFCe"
            // does not get "NFCe" twice.
            if (!ALiteral.isEmpty() && !dir.endsWith(ALiteral))
                append(ALiteral);
            break;
        case opNenhum:
            break;
        }
    }
    // When nothing was added, the base is returned as it was, including the trailing "/" that
    // PathSalvar gives.
    if (!added)
        dir = base;

    // The folder is ensured through garantePasta, and a false result throws with the folder in the
    // message.
    if (!dir.isEmpty() && !garantePasta(dir))
        throw EFiscalDFeException(QStringLiteral("Não foi possível criar a pasta: %1").arg(dir));
    return dir;
}

QString TArquivosConf::GetPathDownload(const QString &xNome, const QString &CNPJ, const QString &IE,
                                       const QDate &Data)
{
    // The download base defaults to PathSalvar and is cached in the download settings, so later
    // changes to PathSalvar do not move it.
    if (m_downloadDFe.PathDownload.isEmpty())
        m_downloadDFe.PathDownload = PathSalvar();
    QString base = m_downloadDFe.PathDownload;
    // With SepararPorNome, the name is reduced to ASCII letters and digits and added as a
    // subfolder, e.g. "Casa & Cia 2" becomes "CasaCia2". A name with none of these characters adds
    // nothing.
    if (m_downloadDFe.SepararPorNome && !xNome.isEmpty()) {
        QString nome;
        for (QChar c : xNome)
            if (c.unicode() < 128 && c.isLetterOrNumber())
                nome += c;
        if (!nome.isEmpty())
            base = semSeparadorFinal(localPath(base)) + QLatin1Char('/') + nome;
    }
    // GetPath then adds the usual components, using "Down" as the literal.
    return GetPath(base, QStringLiteral("Down"), CNPJ, IE, Data);
}

QString TArquivosConf::GetPathDownloadEvento(TTpEvento tipoEvento, const QString &xNome, const QString &CNPJ,
                                             const QString &IE, const QDate &Data)
{
    // Same base rule as GetPathDownload, but the literal is "Evento".
    if (m_downloadDFe.PathDownload.isEmpty())
        m_downloadDFe.PathDownload = PathSalvar();
    QString base = m_downloadDFe.PathDownload;
    if (m_downloadDFe.SepararPorNome && !xNome.isEmpty()) {
        QString nome;
        for (QChar c : xNome)
            if (c.unicode() < 128 && c.isLetterOrNumber())
                nome += c;
        if (!nome.isEmpty())
            base = semSeparadorFinal(localPath(base)) + QLatin1Char('/') + nome;
    }
    QString dir = GetPath(base, QStringLiteral("Evento"), CNPJ, IE, Data);
    // With AdicionarLiteral on, a subfolder named after the event description is added below the
    // GetPath result and created. An empty description adds nothing.
    if (m_adicionarLiteral) {
        const QString nomeEvento = TpEventoToDescStr(tipoEvento);
        if (!nomeEvento.isEmpty()) {
            dir = semSeparadorFinal(dir) + QLatin1Char('/') + nomeEvento;
            if (!garantePasta(dir))
                throw EFiscalDFeException(QStringLiteral("Não foi possível criar a pasta: %1").arg(dir));
        }
    }
    return dir;
}

void TArquivosConf::Assign(const TArquivosConf &source)
{
    // A plain copy of every field, including the cached path ordering, with no setters and no
    // notifications, so the month/day rule is not reapplied.
    m_pathSalvar = source.m_pathSalvar;
    m_pathSchemas = source.m_pathSchemas;
    m_iniServicos = source.m_iniServicos;
    m_salvar = source.m_salvar;
    m_adicionarLiteral = source.m_adicionarLiteral;
    m_separarPorCNPJ = source.m_separarPorCNPJ;
    m_separarPorIE = source.m_separarPorIE;
    m_separarPorModelo = source.m_separarPorModelo;
    m_separarPorAno = source.m_separarPorAno;
    m_separarPorMes = source.m_separarPorMes;
    m_separarPorDia = source.m_separarPorDia;
    m_ordenacaoPath = source.m_ordenacaoPath;
    m_downloadDFe = source.m_downloadDFe;
}

void TArquivosConf::GravarIni(IniFile &ini) const
{
    // Every file setting lives in the own section; without one nothing is written. The path
    // ordering is not saved; GetPath rebuilds it from the flags when it is empty.
    const QString s = sessaoPropria(m_config);
    if (s.isEmpty())
        return;
    ini.writeString(s, QStringLiteral("PathSalvar"), m_pathSalvar);
    ini.writeString(s, QStringLiteral("PathSchemas"), m_pathSchemas);
    ini.writeString(s, QStringLiteral("IniServicos"), m_iniServicos);
    ini.writeBool(s, QStringLiteral("SalvarArq"), m_salvar);
    ini.writeBool(s, QStringLiteral("AdicionarLiteral"), m_adicionarLiteral);
    ini.writeBool(s, QStringLiteral("SepararPorCNPJ"), m_separarPorCNPJ);
    ini.writeBool(s, QStringLiteral("SepararPorIE"), m_separarPorIE);
    ini.writeBool(s, QStringLiteral("SepararPorModelo"), m_separarPorModelo);
    ini.writeBool(s, QStringLiteral("SepararPorAno"), m_separarPorAno);
    ini.writeBool(s, QStringLiteral("SepararPorMes"), m_separarPorMes);
    ini.writeBool(s, QStringLiteral("SepararPorDia"), m_separarPorDia);
    ini.writeString(s, QStringLiteral("Download.PathDownload"), m_downloadDFe.PathDownload);
    ini.writeBool(s, QStringLiteral("Download.SepararPorNome"), m_downloadDFe.SepararPorNome);
}

void TArquivosConf::LerIni(const IniFile &ini)
{
    // Reading the flags does not clear an ordering that GetPath has already built, so that
    // ordering stays in force until it is emptied.
    const QString s = sessaoPropria(m_config);
    if (s.isEmpty())
        return;
    m_pathSalvar = ini.readString(s, QStringLiteral("PathSalvar"), m_pathSalvar);
    m_pathSchemas = ini.readString(s, QStringLiteral("PathSchemas"), m_pathSchemas);
    m_iniServicos = ini.readString(s, QStringLiteral("IniServicos"), m_iniServicos);
    m_salvar = ini.readBool(s, QStringLiteral("SalvarArq"), m_salvar);
    m_adicionarLiteral = ini.readBool(s, QStringLiteral("AdicionarLiteral"), m_adicionarLiteral);
    m_separarPorCNPJ = ini.readBool(s, QStringLiteral("SepararPorCNPJ"), m_separarPorCNPJ);
    m_separarPorIE = ini.readBool(s, QStringLiteral("SepararPorIE"), m_separarPorIE);
    m_separarPorModelo = ini.readBool(s, QStringLiteral("SepararPorModelo"), m_separarPorModelo);
    // Read through the setters in this order so their rules settle the pair; e.g. Mes=false with
    // Dia=true in the file ends with both true.
    SetSepararPorAno(ini.readBool(s, QStringLiteral("SepararPorAno"), m_separarPorAno));
    SetSepararPorMes(ini.readBool(s, QStringLiteral("SepararPorMes"), m_separarPorMes));
    SetSepararPorDia(ini.readBool(s, QStringLiteral("SepararPorDia"), m_separarPorDia));
    m_downloadDFe.PathDownload = ini.readString(s, QStringLiteral("Download.PathDownload"),
                                                m_downloadDFe.PathDownload);
    m_downloadDFe.SepararPorNome = ini.readBool(s, QStringLiteral("Download.SepararPorNome"),
                                                m_downloadDFe.SepararPorNome);
}

// =============================================================================================
// TArquivosConfNFe

TArquivosConfNFe::TArquivosConfNFe(TConfiguracoes *config)
    : TArquivosConf(config)
{
}

QString TArquivosConfNFe::GetPathNFe(const QDate &Data, const QString &CNPJ, const QString &IE, int Modelo)
{
    // Model numbers 55 and 65 map to the names "NFe" and "NFCe"; 0 asks the owner for its model
    // name, or uses "NFe" without one; any other number throws. The name serves as both the
    // literal and the model component passed to GetPath.
    QString modelo;
    if (Modelo == 55)
        modelo = QStringLiteral("NFe");
    else if (Modelo == 65)
        modelo = QStringLiteral("NFCe");
    else if (Modelo == 0)
        modelo = m_config && m_config->Owner() ? m_config->Owner()->GetNomeModeloDFe() : QStringLiteral("NFe");
    else
        throw EFiscalDFeException(QStringLiteral("Modelo de documento inválido: %1").arg(Modelo));
    return GetPath(m_pathNFe, modelo, CNPJ, IE, Data, modelo);
}

QString TArquivosConfNFe::GetPathInu(const QString &CNPJ, const QString &IE)
{
    // Uses PathInu as the base, or PathSalvar when blank, with "Inu" as the literal and no date
    // argument.
    return GetPath(m_pathInu, QStringLiteral("Inu"), CNPJ, IE);
}

QString TArquivosConfNFe::GetPathEvento(TTpEvento tipoEvento, const QString &CNPJ, const QString &IE,
                                        const QDate &Data)
{
    // PathEvento is the base, or PathSalvar when blank. With AdicionarLiteral on, a subfolder
    // named after the event description is added and created; an empty description adds nothing.
    QString dir = GetPath(m_pathEvento, QStringLiteral("Evento"), CNPJ, IE, Data);
    if (AdicionarLiteral()) {
        const QString nomeEvento = TpEventoToDescStr(tipoEvento);
        if (!nomeEvento.isEmpty()) {
            dir = semSeparadorFinal(dir) + QLatin1Char('/') + nomeEvento;
            if (!garantePasta(dir))
                throw EFiscalDFeException(QStringLiteral("Não foi possível criar a pasta: %1").arg(dir));
        }
    }
    return dir;
}

void TArquivosConfNFe::Assign(const TArquivosConf &source)
{
    // The base fields are copied first; the NFe paths and flags are copied only when the source is
    // itself an NFe file group.
    TArquivosConf::Assign(source);
    if (const auto *nfe = dynamic_cast<const TArquivosConfNFe *>(&source)) {
        m_emissaoPathNFe = nfe->m_emissaoPathNFe;
        m_salvarEvento = nfe->m_salvarEvento;
        m_salvarApenasNFeProcessadas = nfe->m_salvarApenasNFeProcessadas;
        m_normatizarMunicipios = nfe->m_normatizarMunicipios;
        m_pathArquivoMunicipios = nfe->m_pathArquivoMunicipios;
        m_pathNFe = nfe->m_pathNFe;
        m_pathInu = nfe->m_pathInu;
        m_pathEvento = nfe->m_pathEvento;
    }
}

void TArquivosConfNFe::GravarIni(IniFile &ini) const
{
    // The base file settings are written first; the NFe ones share the same own section.
    TArquivosConf::GravarIni(ini);
    const QString s = sessaoPropria(m_config);
    if (s.isEmpty())
        return;
    ini.writeBool(s, QStringLiteral("SalvarEvento"), m_salvarEvento);
    ini.writeBool(s, QStringLiteral("SalvarApenasNFeProcessadas"), m_salvarApenasNFeProcessadas);
    ini.writeBool(s, QStringLiteral("EmissaoPathNFe"), m_emissaoPathNFe);
    ini.writeBool(s, QStringLiteral("NormatizarMunicipios"), m_normatizarMunicipios);
    ini.writeString(s, QStringLiteral("PathNFe"), m_pathNFe);
    ini.writeString(s, QStringLiteral("PathInu"), m_pathInu);
    ini.writeString(s, QStringLiteral("PathEvento"), m_pathEvento);
    ini.writeString(s, QStringLiteral("PathArquivoMunicipios"), m_pathArquivoMunicipios);
}

void TArquivosConfNFe::LerIni(const IniFile &ini)
{
    // The base file settings are read first, including the month/day rule.
    TArquivosConf::LerIni(ini);
    const QString s = sessaoPropria(m_config);
    if (s.isEmpty())
        return;
    m_salvarEvento = ini.readBool(s, QStringLiteral("SalvarEvento"), m_salvarEvento);
    m_salvarApenasNFeProcessadas = ini.readBool(s, QStringLiteral("SalvarApenasNFeProcessadas"),
                                                m_salvarApenasNFeProcessadas);
    m_emissaoPathNFe = ini.readBool(s, QStringLiteral("EmissaoPathNFe"), m_emissaoPathNFe);
    m_normatizarMunicipios = ini.readBool(s, QStringLiteral("NormatizarMunicipios"), m_normatizarMunicipios);
    m_pathNFe = ini.readString(s, QStringLiteral("PathNFe"), m_pathNFe);
    m_pathInu = ini.readString(s, QStringLiteral("PathInu"), m_pathInu);
    m_pathEvento = ini.readString(s, QStringLiteral("PathEvento"), m_pathEvento);
    m_pathArquivoMunicipios = ini.readString(s, QStringLiteral("PathArquivoMunicipios"), m_pathArquivoMunicipios);
}

// =============================================================================================
// TRespTecConf

TRespTecConf::TRespTecConf(TConfiguracoes *config)
    : m_config(config)
{
}

void TRespTecConf::Assign(const TRespTecConf &source)
{
    // A plain copy, with no notification.
    m_idCSRT = source.m_idCSRT;
    m_csrt = source.m_csrt;
}

void TRespTecConf::GravarIni(IniFile &ini) const
{
    // Both values live in the own section and are skipped without one.
    const QString s = sessaoPropria(m_config);
    if (s.isEmpty())
        return;
    ini.writeInteger(s, QStringLiteral("IdCSRT"), m_idCSRT);
    ini.writeString(s, QStringLiteral("CSRT"), m_csrt);
}

void TRespTecConf::LerIni(const IniFile &ini)
{
    const QString s = sessaoPropria(m_config);
    if (s.isEmpty())
        return;
    m_idCSRT = ini.readInteger(s, QStringLiteral("IdCSRT"), m_idCSRT);
    m_csrt = ini.readString(s, QStringLiteral("CSRT"), m_csrt);
}

// =============================================================================================
// TConfiguracoes

TConfiguracoes::TConfiguracoes(TConfiguracoesOwner *owner)
    : m_owner(owner)
{
    // Virtual calls made in a constructor resolve to this class, so a derived configuration uses
    // the SemGrupos constructor and calls CriarGrupos itself.
    CriarGrupos();
}

// Builds no groups; the derived constructor must call CriarGrupos before any method that
// dereferences them.
TConfiguracoes::TConfiguracoes(TConfiguracoesOwner *owner, SemGrupos)
    : m_owner(owner)
{
}

TConfiguracoes::~TConfiguracoes() = default;

// While the groups are being built, setters that call NotificarSSL find some groups still null, so
// nothing is reported.
void TConfiguracoes::CriarGrupos()
{
    m_geral = CriarGeral();
    m_webServices = CriarWebServices();
    m_certificados = CriarCertificados();
    m_arquivos = CriarArquivos();
    m_respTec = CriarRespTec();
}

// Each factory passes this configuration as the back pointer; overriding one substitutes the group
// type.
std::unique_ptr<TGeralConf> TConfiguracoes::CriarGeral() { return std::make_unique<TGeralConf>(this); }

std::unique_ptr<TWebServicesConf> TConfiguracoes::CriarWebServices()
{
    return std::make_unique<TWebServicesConf>(this);
}

std::unique_ptr<TCertificadosConf> TConfiguracoes::CriarCertificados()
{
    return std::make_unique<TCertificadosConf>(this);
}

std::unique_ptr<TArquivosConf> TConfiguracoes::CriarArquivos() { return std::make_unique<TArquivosConf>(this); }

std::unique_ptr<TRespTecConf> TConfiguracoes::CriarRespTec() { return std::make_unique<TRespTecConf>(this); }

void TConfiguracoes::NotificarSSL() const
{
    // Reports only when the owner and the three groups that ConfiguracaoSSL reads all exist, so
    // notifications sent during construction are dropped.
    if (m_owner && m_geral && m_webServices && m_certificados)
        m_owner->ConfiguracaoSSLAlterada(*this);
}

// A snapshot of every setting the security facade uses, with the password decoded. SSLLib is
// always libCustom, so the three components define the choice.
DFeSSLSettings TConfiguracoes::ConfiguracaoSSL() const
{
    DFeSSLSettings s;
    s.SSLLib = libCustom;
    s.SSLCryptLib = m_geral->SSLCryptLib();
    s.SSLHttpLib = m_geral->SSLHttpLib();
    s.SSLXmlSignLib = m_geral->SSLXmlSignLib();
    s.ArquivoPFX = m_certificados->ArquivoPFX();
    s.DadosPFX = m_certificados->DadosPFX();
    s.NumeroSerie = m_certificados->NumeroSerie();
    s.Senha = m_certificados->Senha();
    s.ProxyHost = m_webServices->ProxyHost();
    s.ProxyPort = m_webServices->ProxyPort();
    s.ProxyUser = m_webServices->ProxyUser();
    s.ProxyPass = m_webServices->ProxyPass();
    s.TimeOut = m_webServices->TimeOut();
    s.TimeOutPorThread = m_webServices->TimeOutPorThread();
    s.SSLType = m_webServices->SSLType();
    return s;
}

void TConfiguracoes::Assign(const TConfiguracoes &source)
{
    // Group by group, in the same order as GravarIni and LerIni; each group's Assign decides which
    // setters and notifications run.
    m_geral->Assign(source.Geral());
    m_webServices->Assign(source.WebServices());
    m_certificados->Assign(source.Certificados());
    m_arquivos->Assign(source.Arquivos());
    m_respTec->Assign(source.RespTec());
}

void TConfiguracoes::GravarIni(IniFile &ini) const
{
    m_geral->GravarIni(ini);
    m_webServices->GravarIni(ini);
    m_certificados->GravarIni(ini);
    m_arquivos->GravarIni(ini);
    m_respTec->GravarIni(ini);
}

void TConfiguracoes::LerIni(const IniFile &ini)
{
    // An exception from any group stops reading, and the groups read before it keep their new
    // values.
    m_geral->LerIni(ini);
    m_webServices->LerIni(ini);
    m_certificados->LerIni(ini);
    m_arquivos->LerIni(ini);
    m_respTec->LerIni(ini);
}

void TConfiguracoes::LerParams(const QString &nomeArq)
{
    // Decoded and split into lines like TWebServicesConf::LerParams, but from an explicit file. An
    // empty name, a missing file or one that cannot be opened throws instead of falling back to
    // the embedded resource.
    const QString path = localPath(nomeArq);
    QFile file(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw EFiscalDFeException(QStringLiteral("Arquivo de Parâmetro não encontrado: ") + nomeArq);
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    m_webServices->SetParams(lines);
}

// =============================================================================================
// TConfiguracoesNFe

TConfiguracoesNFe::TConfiguracoesNFe(TConfiguracoesOwner *owner)
    : TConfiguracoes(owner, SemGrupos{})
{
    // The groups are built here, after the base constructor, so CriarGeral and CriarArquivos
    // resolve to the NFe overrides.
    CriarGrupos();
    // The groups read the section through SessaoIni on each load or save, not when they are built,
    // so setting it after them is enough.
    m_sessaoIni = QStringLiteral("NFe");
    // Changes which file IniServicos looks for, as long as none has been set or cached yet.
    WebServices().SetResourceName(QStringLiteral("FiscalNFeServicos"));
}

// The NFe general group adds model, layout version, CSC and QR Code settings to the base ones.
std::unique_ptr<TGeralConf> TConfiguracoesNFe::CriarGeral() { return std::make_unique<TGeralConfNFe>(this); }

// The NFe file group adds the NFe, Inu and event folders and their flags.
std::unique_ptr<TArquivosConf> TConfiguracoesNFe::CriarArquivos()
{
    return std::make_unique<TArquivosConfNFe>(this);
}

} // namespace corvane::nfce
