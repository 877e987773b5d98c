// Emission configuration: setters with behaviour, security presets, the folder builder and the INI
// persistence.
#include "nfce/emission/config/configuracoes.h"
#include "nfce/model/exceptions.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace corvane;
using namespace corvane::nfce;

namespace {

// Stands for the emission component: counts the facade updates and keeps the last settings.
class FakeOwner : public TConfiguracoesOwner
{
public:
    // Returned as the component's model name. GetPath falls back to it for the model folder when
    // no model is passed, which is why the path tests expect "NFCe".
    QString GetNomeModeloDFe() const override { return modelo; }
    // Returned as the certificate's CNPJ. It is empty unless a test sets it, so only those tests
    // get a CNPJ folder taken from the certificate.
    QString CertCNPJ() const override { return cnpj; }
    // The configuration calls this when a security setting changes. Each call is counted and a
    // snapshot of the SSL settings is kept, so a test can check both that the facade was told and
    // what it received.
    void ConfiguracaoSSLAlterada(const TConfiguracoes &config) override
    {
        ++chamadas;
        ultima = config.ConfiguracaoSSL();
    }

    QString modelo = QStringLiteral("NFCe");
    QString cnpj;
    // The number of ConfiguracaoSSLAlterada calls. Tests compare it before and after a setter to
    // tell whether that setter notified the owner.
    int chamadas = 0;
    DFeSSLSettings ultima;
};

// One row of the setter table: a setter applied to a fresh configuration, a reader that renders
// the result as text, and the text expected afterwards.
struct SetterCase
{
    const char *nome;
    // Applies one setter. It may throw EFiscalDFeException, which the loop records as a refusal.
    std::function<void(TConfiguracoesNFe &)> aplicar;
    // Turns the setting into text, so every row is checked with one EXPECT_EQ whatever the
    // setting's type.
    std::function<QString(const TConfiguracoesNFe &)> ler;
    QString esperado;
    bool recusado; // EFiscalDFeException expected, and the value read must be the previous one
};

// Renders a bool as "true" or "false", so two flags concatenate into one comparable string such as
// "truetrue".
QString b(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

// Every row starts from a new configuration, so a refused row shows the defaults: UF reads
// "SP/35", and IdCSC and CSC read empty.
TEST(TConfiguracoesNFe, SettersWithBehaviour)
{
    // Reads the UF and its numeric code together, e.g. "MT/51". A refused UF therefore shows the
    // default "SP/35".
    const auto uf = [](const TConfiguracoesNFe &c) {
        return c.WebServices().UF() + QLatin1Char('/') + QString::number(c.WebServices().UFCodigo());
    };
    const auto idCSC = [](const TConfiguracoesNFe &c) { return c.Geral().IdCSC(); };
    const auto csc = [](const TConfiguracoesNFe &c) { return c.Geral().CSC(); };

    // Rows to note: IdCSC is zero-padded to six digits ("1" -> "000001", " 42 " -> "000042") and
    // cut to six ("1234567" -> "123456"). Tentativas at or below zero becomes 5.
    // IntervaloTentativas below 1000 becomes 1000. A FormatoAlerta that is empty or lacks a %...%
    // marker falls back to FormatoAlertaPadrao.
    const SetterCase cases[] = {
        {"UF MT", [](auto &c) { c.WebServices().SetUF("MT"); }, uf, "MT/51", false},
        {"UF lower case with blanks", [](auto &c) { c.WebServices().SetUF(" mt "); }, uf, "MT/51", false},
        {"UF unknown is refused", [](auto &c) { c.WebServices().SetUF("XX"); }, uf, "SP/35", true},
        {"UF empty is refused", [](auto &c) { c.WebServices().SetUF(""); }, uf, "SP/35", true},
        {"IdCSC 1", [](auto &c) { c.Geral().SetIdCSC("1"); }, idCSC, "000001", false},
        {"IdCSC trimmed", [](auto &c) { c.Geral().SetIdCSC(" 42 "); }, idCSC, "000042", false},
        {"IdCSC seven digits", [](auto &c) { c.Geral().SetIdCSC("1234567"); }, idCSC, "123456", false},
        {"IdCSC letters refused", [](auto &c) { c.Geral().SetIdCSC("abc"); }, idCSC, "", true},
        {"IdCSC blank refused", [](auto &c) { c.Geral().SetIdCSC("   "); }, idCSC, "", true},
        {"IdCSC negative refused", [](auto &c) { c.Geral().SetIdCSC("-1"); }, idCSC, "", true},
        {"CSC trimmed", [](auto &c) { c.Geral().SetCSC("  ABC123  "); }, csc, "ABC123", false},
        {"CSC blank refused", [](auto &c) { c.Geral().SetCSC("   "); }, csc, "", true},
        {"Tentativas 0", [](auto &c) { c.WebServices().SetTentativas(0); },
         [](auto &c) { return QString::number(c.WebServices().Tentativas()); }, "5", false},
        {"Tentativas -3", [](auto &c) { c.WebServices().SetTentativas(-3); },
         [](auto &c) { return QString::number(c.WebServices().Tentativas()); }, "5", false},
        {"Tentativas 3", [](auto &c) { c.WebServices().SetTentativas(3); },
         [](auto &c) { return QString::number(c.WebServices().Tentativas()); }, "3", false},
        {"IntervaloTentativas 500", [](auto &c) { c.WebServices().SetIntervaloTentativas(500); },
         [](auto &c) { return QString::number(c.WebServices().IntervaloTentativas()); }, "1000", false},
        {"IntervaloTentativas 2500", [](auto &c) { c.WebServices().SetIntervaloTentativas(2500); },
         [](auto &c) { return QString::number(c.WebServices().IntervaloTentativas()); }, "2500", false},
        {"NumeroSerie", [](auto &c) { c.Certificados().SetNumeroSerie(" 1a 2b 3c "); },
         [](auto &c) { return c.Certificados().NumeroSerie(); }, "1A2B3C", false},
        {"Senha reads back plain", [](auto &c) { c.Certificados().SetSenha("s3nh@"); },
         [](auto &c) { return QString::fromLatin1(c.Certificados().Senha()); }, "s3nh@", false},
        {"FormatoAlerta without markers", [](auto &c) { c.Geral().SetFormatoAlerta("sem marcas"); },
         [](auto &c) { return c.Geral().FormatoAlerta(); }, TGeralConf::FormatoAlertaPadrao(), false},
        {"FormatoAlerta empty", [](auto &c) { c.Geral().SetFormatoAlerta(""); },
         [](auto &c) { return c.Geral().FormatoAlerta(); }, TGeralConf::FormatoAlertaPadrao(), false},
        {"FormatoAlerta with a marker", [](auto &c) { c.Geral().SetFormatoAlerta("Erro %MSG%"); },
         [](auto &c) { return c.Geral().FormatoAlerta(); }, "Erro %MSG%", false},
        {"ModeloDF NFC-e", [](auto &c) { c.Geral().SetModeloDF(moNFCe); },
         [](auto &c) { return QString::number(c.Geral().ModeloDFCodigo()); }, "65", false},
        {"SepararPorDia sets SepararPorMes", [](auto &c) { c.Arquivos().SetSepararPorDia(true); },
         [](auto &c) { return b(c.Arquivos().SepararPorMes()) + b(c.Arquivos().SepararPorDia()); },
         "truetrue", false},
        {"clearing SepararPorMes clears SepararPorDia",
         [](auto &c) {
             // Turning day on also turns month on, so clearing month afterwards must clear day as
             // well. The order of these two calls is what this row checks.
             c.Arquivos().SetSepararPorDia(true);
             c.Arquivos().SetSepararPorMes(false);
         },
         [](auto &c) { return b(c.Arquivos().SepararPorMes()) + b(c.Arquivos().SepararPorDia()); },
         "falsefalse", false},
        {"Ambiente unknown is refused", [](auto &c) { c.WebServices().SetAmbiente(TTipoAmbiente(7)); },
         [](auto &c) { return QString::number(c.WebServices().AmbienteCodigo()); }, "2", true},
        {"Ambiente production", [](auto &c) { c.WebServices().SetAmbiente(taProducao); },
         [](auto &c) { return QString::number(c.WebServices().AmbienteCodigo()); }, "1", false},
        {"FormaEmissao unknown is refused", [](auto &c) { c.Geral().SetFormaEmissao(TTipoEmissao(42)); },
         [](auto &c) { return QString::number(c.Geral().FormaEmissaoCodigo()); }, "1", true},
        {"FormaEmissao offline", [](auto &c) { c.Geral().SetFormaEmissao(teOffLine); },
         [](auto &c) { return QString::number(c.Geral().FormaEmissaoCodigo()); }, "9", false},
    };

    for (const SetterCase &row : cases) {
        // A fresh configuration per row keeps one row's setter from leaking into the next row's
        // reading.
        TConfiguracoesNFe config;
        bool recusado = false;
        try {
            row.aplicar(config);
        } catch (const EFiscalDFeException &e) {
            recusado = true;
            // A refusal must carry a message. An empty message fails the row even when the refusal
            // itself was expected.
            EXPECT_FALSE(e.message().isEmpty()) << row.nome;
        }
        EXPECT_EQ(recusado, row.recusado) << row.nome;
        // The value is read even after a refusal, which proves a refused setter leaves the
        // previous value in place.
        EXPECT_EQ(row.ler(config), row.esperado) << row.nome;
    }
}

// A new configuration defaults to the NF-e model (code 55), layout 4.00, homologation, a 5000 ms
// timeout, saving on and no SSL library.
TEST(TConfiguracoesNFe, InitialValuesOfTheNFeConfiguration)
{
    TConfiguracoesNFe config;
    EXPECT_EQ(config.SessaoIni(), "NFe");
    EXPECT_EQ(config.WebServices().ResourceName(), "FiscalNFeServicos");
    EXPECT_EQ(config.Geral().ModeloDF(), moNFe);
    EXPECT_EQ(config.Geral().ModeloDFCodigo(), 55);
    EXPECT_EQ(config.Geral().VersaoDF(), ve400);
    EXPECT_EQ(config.WebServices().Ambiente(), taHomologacao);
    EXPECT_EQ(config.WebServices().TimeOut(), 5000);
    EXPECT_TRUE(config.Arquivos().Salvar());
    EXPECT_EQ(config.Geral().SSLLib(), libNone);
}

// Each SSLLib preset fixes a crypt, an HTTP and a signing adapter. The table pairs every named
// preset, and libNone, with its three adapters.
TEST(TConfiguracoesNFe, SSLLibPresets)
{
    struct Row
    {
        TSSLLib lib;
        TSSLCryptLib crypt;
        TSSLHttpLib http;
        TSSLXmlSignLib sign;
    };
    const Row rows[] = {
        {libNone, cryNone, httpNone, xsNone},
        {libOpenSSL, cryOpenSSL, httpOpenSSL, xsLibXml2},
        {libCapicom, cryCapicom, httpWinINet, xsMsXmlCapicom},
        {libCapicomLocalSoap, cryCapicom, httpIndy, xsMsXmlCapicom},
        {libWinCrypt, cryWinCrypt, httpWinHttp, xsLibXml2},
    };
    for (const Row &row : rows) {
        TConfiguracoesNFe config;
        // Starting from a different preset proves that the preset under test overwrites all three
        // adapters rather than keeping earlier ones.
        config.Geral().SetSSLLib(libOpenSSL); // start from another preset
        config.Geral().SetSSLLib(row.lib);
        EXPECT_EQ(config.Geral().SSLLib(), row.lib) << int(row.lib);
        EXPECT_EQ(config.Geral().SSLCryptLib(), row.crypt) << int(row.lib);
        EXPECT_EQ(config.Geral().SSLHttpLib(), row.http) << int(row.lib);
        EXPECT_EQ(config.Geral().SSLXmlSignLib(), row.sign) << int(row.lib);

        // Choosing the three adapters one by one is recognised as the same preset.
        TConfiguracoesNFe other;
        // Setting the three adapters one at a time must make SSLLib report the matching preset, so
        // the mapping works in both directions.
        other.Geral().SetSSLCryptLib(row.crypt);
        other.Geral().SetSSLHttpLib(row.http);
        other.Geral().SetSSLXmlSignLib(row.sign);
        EXPECT_EQ(other.Geral().SSLLib(), row.lib) << int(row.lib);
    }

    // Starting from libCapicomLocalSoap and changing only the crypt adapter to OpenSSL matches no
    // row. SSLLib then reports libCustom, while the HTTP adapter stays Indy.
    TConfiguracoesNFe config;
    config.Geral().SetSSLLib(libCapicomLocalSoap);
    config.Geral().SetSSLCryptLib(cryOpenSSL);
    EXPECT_EQ(config.Geral().SSLLib(), libCustom);
    EXPECT_EQ(config.Geral().SSLHttpLib(), httpIndy);
    config.Geral().SetSSLLib(libCustom); // changes no adapter
    // After SetSSLLib(libCustom) the adapters are as they were: crypt is still OpenSSL and signing
    // still MsXmlCapicom.
    EXPECT_EQ(config.Geral().SSLCryptLib(), cryOpenSSL);
    EXPECT_EQ(config.Geral().SSLXmlSignLib(), xsMsXmlCapicom);
}

TEST(TConfiguracoesNFe, SecuritySettingsReachTheFacadeAtOnce)
{
    FakeOwner owner;
    // Given an owner, the configuration calls it back from each security setter straight away.
    TConfiguracoesNFe config(&owner);

    // The serial number is normalised before it is passed on, with blanks removed and letters
    // upper-cased: "ab 12" -> "AB12".
    config.Certificados().SetNumeroSerie("ab 12");
    EXPECT_EQ(owner.chamadas, 1);
    EXPECT_EQ(owner.ultima.NumeroSerie, "AB12");
    config.Certificados().SetNumeroSerie("AB12"); // same value: nothing to pass
    EXPECT_EQ(owner.chamadas, 1);

    // Password, timeout and proxy host each reach the owner's snapshot on their own setter call.
    config.Certificados().SetSenha("1234");
    EXPECT_EQ(owner.ultima.Senha, QByteArray("1234"));
    config.WebServices().SetTimeOut(3500);
    EXPECT_EQ(owner.ultima.TimeOut, 3500);
    config.WebServices().SetProxyHost("proxy.local");
    EXPECT_EQ(owner.ultima.ProxyHost, "proxy.local");

    const int antes = owner.chamadas;
    // A preset changes three adapters, so this only requires at least one more notification, not
    // an exact count.
    config.Geral().SetSSLLib(libCapicomLocalSoap);
    EXPECT_GT(owner.chamadas, antes);
    EXPECT_EQ(owner.ultima.SSLCryptLib, cryCapicom);
    EXPECT_EQ(owner.ultima.SSLHttpLib, httpIndy);
    EXPECT_EQ(owner.ultima.SSLXmlSignLib, xsMsXmlCapicom);

    // Settings the facade does not hold do not disturb it.
    const int depois = owner.chamadas;
    // UF and the NF-e path are not part of the SSL settings, so the count must stay unchanged.
    config.WebServices().SetUF("MT");
    config.Arquivos().SetPathNFe("/tmp/x");
    EXPECT_EQ(owner.chamadas, depois);
}

// Points the program folder at a scratch PDV directory so that default paths resolve inside it.
// TearDown clears it so later tests do not inherit it.
class GetPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QDir(m_root.path()).mkpath(QStringLiteral("PDV"));
        setProgramFolder(m_root.path() + QStringLiteral("/PDV"));
        m_base = m_root.path() + QStringLiteral("/PDV/NFCe");
    }
    void TearDown() override { setProgramFolder(QString()); }

    QTemporaryDir m_root;
    QString m_base;
    // A fixed date (15 September 2020) makes date folders predictable: "/2020/09", "/202009" or
    // "/202009/15".
    const QDate m_setembro{2020, 9, 15};
};

TEST_F(GetPathTest, DateFolders)
{
    struct Row
    {
        const char *nome;
        bool ano, mes, dia;
        QString sufixo;
    };
    // Year and month give two levels, while month alone gives one "yyyyMM" folder. Day implies
    // month, so day alone gives "/202009/15" and day with year gives "/2020/09/15".
    const Row rows[] = {
        {"year and month", true, true, false, "/2020/09"},
        {"month alone", false, true, false, "/202009"},
        {"day inside the month", false, false, true, "/202009/15"},
        {"year, month and day", true, false, true, "/2020/09/15"},
        {"year alone", true, false, false, "/2020"},
        {"no date folder", false, false, false, ""},
    };
    for (const Row &row : rows) {
        TConfiguracoesNFe config;
        config.Arquivos().SetSepararPorAno(row.ano);
        config.Arquivos().SetSepararPorMes(row.mes);
        config.Arquivos().SetSepararPorDia(row.dia);
        const QString path = config.Arquivos().GetPath(m_base, QStringLiteral("NFCe"), QString(), QString(),
                                                       m_setembro);
        EXPECT_EQ(path, m_base + row.sufixo) << row.nome;
        // GetPath creates the folder as well as building its name.
        EXPECT_TRUE(QFileInfo(path).isDir()) << row.nome;
    }

    TConfiguracoesNFe config;
    config.Arquivos().SetSepararPorMes(true);
    // With no date argument the current date is used.
    EXPECT_EQ(config.Arquivos().GetPath(m_base, QString()),
              m_base + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyyMM")));
}

TEST_F(GetPathTest, CnpjIeModelAndLiteralInOrder)
{
    FakeOwner owner;
    // A punctuated CNPJ. Only its digits are used for the folder: "98765432000110".
    owner.cnpj = QStringLiteral("98.765.432/0001-10");
    TConfiguracoesNFe config(&owner);
    config.Arquivos().SetSepararPorCNPJ(true);
    config.Arquivos().SetSepararPorIE(true);
    config.Arquivos().SetSepararPorModelo(true);
    config.Arquivos().SetSepararPorMes(true);
    config.Arquivos().SetAdicionarLiteral(true);

    // Folders follow the order CNPJ, IE, model, date, then the literal given as second argument.
    // Punctuation is stripped: "12.345.678/0001-95" -> "12345678000195" and "13.123.456-7" ->
    // "131234567".
    EXPECT_EQ(config.Arquivos().GetPath(m_base, QStringLiteral("Inu"), QStringLiteral("12.345.678/0001-95"),
                                        QStringLiteral("13.123.456-7"), m_setembro, QStringLiteral("NFe")),
              m_base + "/12345678000195/131234567/NFe/202009/Inu");
    // No CNPJ given: the certificate's; no model given: the component's; no IE: no folder.
    EXPECT_EQ(config.Arquivos().GetPath(m_base, QStringLiteral("Inu"), QString(), QString(), m_setembro),
              m_base + "/98765432000110/NFCe/202009/Inu");

    // The order is fixed by the first use: a flag changed later does not change it.
    config.Arquivos().SetSepararPorCNPJ(false);
    // SepararPorCNPJ is now off, yet the CNPJ "1" still yields a folder, because the order fixed
    // by the first call still includes it. No literal folder appears because the literal argument
    // is empty.
    EXPECT_EQ(config.Arquivos().GetPath(m_base, QString(), QStringLiteral("1"), QString(), m_setembro),
              m_base + "/1/NFCe/202009");
}

// For model 65 the model folder and the literal are both "NFCe", yet only one "/NFCe" level is
// appended to the base.
TEST_F(GetPathTest, LiteralIsNotRepeated)
{
    TConfiguracoesNFe config;
    config.Arquivos().SetSepararPorModelo(true);
    config.Arquivos().SetAdicionarLiteral(true);
    config.Arquivos().SetPathNFe(m_base);
    EXPECT_EQ(config.Arquivos().GetPathNFe(m_setembro, QString(), QString(), 65), m_base + "/NFCe");
}

TEST_F(GetPathTest, NoteEventAndVoidingFolders)
{
    TConfiguracoesNFe config;
    config.Arquivos().SetSepararPorMes(true);
    // The system's settings: a Windows folder under the product root, month folders only.
    config.Arquivos().SetPathNFe(QStringLiteral("C:\\Corvanetek\\PDV\\NFCe\\Transmitidas\\"));
    // The Windows path under the product root is expected to land under the program folder's NFCe
    // directory with a month folder. The CNPJ and IE passed here add nothing, since separation by
    // them is off.
    EXPECT_EQ(config.Arquivos().GetPathNFe(m_setembro, QStringLiteral("12345678000195"), QStringLiteral("ISENTO"),
                                           55),
              m_base + "/Transmitidas/202009");
    EXPECT_TRUE(QFileInfo(m_base + "/Transmitidas/202009").isDir());

    config.Arquivos().SetPathEvento(m_base + QStringLiteral("/Canceladas"));
    config.Arquivos().SetAdicionarLiteral(true); // the order is already fixed: only the event folder follows
    // The event folder gets the month and then the event name, "Cancelamento" for teCancelamento.
    EXPECT_EQ(config.Arquivos().GetPathEvento(teCancelamento, QString(), QString(), m_setembro),
              m_base + "/Canceladas/202009/Cancelamento");

    // The trailing slash on the base must not double the separator. With no date given, the
    // current month is used.
    config.Arquivos().SetPathInu(m_base + QStringLiteral("/Inutilizadas/"));
    EXPECT_EQ(config.Arquivos().GetPathInu(),
              m_base + "/Inutilizadas/" + QDate::currentDate().toString(QStringLiteral("yyyyMM")));

    // An empty base is PathSalvar, by default the program folder's Docs.
    EXPECT_EQ(config.Arquivos().PathSalvar(), m_root.path() + "/PDV/Docs/");
    // An empty base falls back to PathSalvar, here "<root>/PDV/Docs/", and then the month is
    // added.
    EXPECT_EQ(config.Arquivos().GetPath(QString(), QString(), QString(), QString(), m_setembro),
              m_root.path() + "/PDV/Docs/202009");
}

TEST_F(GetPathTest, FolderThatCannotBeCreatedRaises)
{
    // A plain file sits where GetPath must create a folder under it. Creation fails, and that must
    // raise rather than return a path.
    QFile blocker(m_root.path() + QStringLiteral("/arquivo"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TConfiguracoesNFe config;
    config.Arquivos().SetSepararPorMes(true);
    EXPECT_THROW(config.Arquivos().GetPath(blocker.fileName(), QString(), QString(), QString(), m_setembro),
                 EFiscalDFeException);
}

TEST(TConfiguracoesNFe, IniRoundTripKeepsSecretsOutOfPlainText)
{
    TConfiguracoesNFe config;
    // The key that protects secrets in the INI. The reader below sets the same key to get them
    // back.
    config.SetChaveCryptINI("chave");
    config.Geral().SetSSLLib(libCapicomLocalSoap);
    config.Geral().SetModeloDF(moNFCe);
    config.Geral().SetFormaEmissao(teOffLine);
    config.Geral().SetIdCSC("2");
    config.Geral().SetCSC("CSC-SECRETO");
    config.Geral().SetVersaoQRCode(veqr200);
    config.WebServices().SetUF("MT");
    config.WebServices().SetAmbiente(taProducao);
    config.WebServices().SetTimeOut(3500);
    config.WebServices().SetProxyHost("proxy");
    config.WebServices().SetProxyPass("senha-proxy");
    config.Certificados().SetNumeroSerie("0A1B");
    config.Certificados().SetSenha("senha-pfx");
    // Three arbitrary bytes, enough to check that binary certificate data survives the round trip.
    config.Certificados().SetDadosPFX(QByteArray("\x30\x82\x01", 3));
    config.Arquivos().SetPathNFe("C:\\Corvanetek\\PDV\\NFCe\\");
    config.Arquivos().SetSepararPorMes(true);
    config.RespTec().SetIdCSRT(3);
    config.RespTec().SetCSRT("CSRT");

    IniFile ini;
    config.GravarIni(ini);
    const QString text = ini.toText();
    // Passwords must not appear as plain text in the written INI.
    EXPECT_FALSE(text.contains("senha-proxy"));
    EXPECT_FALSE(text.contains("senha-pfx"));
    // The INI holds "0" for production and "8" for offline. These are not the codes 1 and 9 that
    // AmbienteCodigo and FormaEmissaoCodigo report.
    EXPECT_EQ(ini.readString("NFe", "Ambiente"), "0");
    EXPECT_EQ(ini.readString("NFe", "FormaEmissao"), "8");

    IniFile lido;
    lido.loadFromText(text);
    TConfiguracoesNFe copia;
    // Uses the same key as the writer, so the protected values read back exactly as written.
    copia.SetChaveCryptINI("chave");
    copia.LerIni(lido);
    EXPECT_EQ(copia.Geral().SSLLib(), libCapicomLocalSoap);
    EXPECT_EQ(copia.Geral().ModeloDFCodigo(), 65);
    EXPECT_EQ(copia.Geral().FormaEmissao(), teOffLine);
    // The stored IdCSC "2" comes back zero-padded to six digits.
    EXPECT_EQ(copia.Geral().IdCSC(), "000002");
    EXPECT_EQ(copia.Geral().CSC(), "CSC-SECRETO");
    EXPECT_EQ(copia.Geral().VersaoQRCode(), veqr200);
    EXPECT_EQ(copia.WebServices().UFCodigo(), 51);
    EXPECT_EQ(copia.WebServices().Ambiente(), taProducao);
    EXPECT_EQ(copia.WebServices().TimeOut(), 3500);
    EXPECT_EQ(copia.WebServices().ProxyPass(), "senha-proxy");
    EXPECT_EQ(copia.Certificados().NumeroSerie(), "0A1B");
    EXPECT_EQ(copia.Certificados().Senha(), QByteArray("senha-pfx"));
    EXPECT_EQ(copia.Certificados().DadosPFX(), QByteArray("\x30\x82\x01", 3));
    EXPECT_EQ(copia.Arquivos().PathNFe(), "C:\\Corvanetek\\PDV\\NFCe\\");
    EXPECT_TRUE(copia.Arquivos().SepararPorMes());
    EXPECT_EQ(copia.RespTec().IdCSRT(), 3);
    EXPECT_EQ(copia.RespTec().CSRT(), "CSRT");

    // A configuration that never had a CSC writes blank keys; reading them keeps the CSC in force.
    IniFile semCSC;
    // A default configuration has no CSC, so its INI carries blank CSC keys. The setters refuse
    // blank values, yet LerIni must pass over them without throwing and keep the CSC already set.
    TConfiguracoesNFe().GravarIni(semCSC);
    EXPECT_NO_THROW(copia.LerIni(semCSC));
    EXPECT_EQ(copia.Geral().IdCSC(), "000002");
    EXPECT_EQ(copia.Geral().CSC(), "CSC-SECRETO");
}

TEST(TConfiguracoesNFe, IniWithUnknownEnvironmentOrStateIsRefused)
{
    // Each text holds one bad value: an environment number outside the enum, a non-numeric
    // emission form, or an unknown UF in the DFe section. Reading any of them must raise.
    const char *textos[] = {
        "[NFe]\nAmbiente=7\n",
        "[NFe]\nFormaEmissao=abc\n",
        "[DFe]\nUF=ZZ\n",
    };
    for (const char *texto : textos) {
        IniFile ini;
        ini.loadFromText(QString::fromLatin1(texto));
        TConfiguracoesNFe config;
        EXPECT_THROW(config.LerIni(ini), EFiscalDFeException) << texto;
    }
}

TEST(TConfiguracoesNFe, LerParamsOfAMissingFile)
{
    TConfiguracoesNFe config;
    try {
        config.LerParams(QStringLiteral("/nao/existe/servicos.ini"));
        FAIL() << "no exception";
    } catch (const EFiscalDFeException &e) {
        // The whole message is compared exactly, including its accented words and the full missing
        // path.
        EXPECT_EQ(e.message(), QStringLiteral("Arquivo de Parâmetro não encontrado: /nao/existe/servicos.ini"));
    }
}

} // namespace
