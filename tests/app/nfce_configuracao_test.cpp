// The NFC-e set-up of the data module over a real local database: this terminal's PARAMETROS row
// configures the component, refusals leave it untouched, the issuer comes from EMITENTE, and a note
// built in code is numbered from PARAMETROS, saved under the configured folders, loaded back and
// given its QR text (the digest checked with `openssl dgst -sha1`).
#include "platform/ui/erros.h"
#include "sale/nfce/configuracaonfce.h"
#include "nfce/emission/component/fiscalnfe.h"
#include "platform/core/paths.h"
#include "support/test_database.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::nfce;
using corvane::sale::nfce::ConfiguracaoNFCe;
using corvane::sale::nfce::DadosEmitente;
using corvane::sale::nfce::DANFeConfiguracao;
using corvane::sale::nfce::FiscalNFCeStatusChange;
using corvane::sale::nfce::TDadosEmitente;
using corvane::sale::nfce::TextoStatusNFCe;
using corvane::test::TestProgramFolder;

namespace {

// Terminal whose PARAMETROS row the fixture fills and every fixture-built ConfiguracaoNFCe reads;
// kLinhaBoa and altera repeat it as COD_CAIXA = 7 in their SQL, so changing it means changing
// those too.
constexpr int kCaixa = 7;
// kLinhaBoa stores this CSC with a space on each side in NFCE_TOKEN, and the tests expect the
// component to hold it without them. The QR test appends it to the signed text before hashing and
// checks that it never appears in the URL.
const QString kCSC = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");

// The good NFC-e columns of terminal 7 (offline contingency, homologation, MT, CSC 1).
const QString kLinhaBoa =
    QStringLiteral(
        "UPDATE PARAMETROS SET NFCE_FORMA_EMISSAO = 9, NFCE_AMBIENTE = 1, NFCE_UF = 'mt', "
        "NFCE_NUMERO_SERIE_CERTIFICADO = '1a 2b 3c', NFCE_ID_TOKEN = ' 1 ', NFCE_TOKEN = ' %1 ', "
        "NFCE_SERIE = 3, NFCE_NUMERO = 1234, "
        "NFCE_PATHSALVAR = 'NFCE\\Salvar', "
        "NFCE_PASTA_TRANSMITIDAS = 'C:\\Corvanetek\\PDV\\NFCe\\Transmitidas', "
        "NFCE_PASTA_CANCELADAS = 'NFCE\\Canceladas', NFCE_PASTA_INUTILIZADAS = 'NFCE\\Inutilizadas' "
        "WHERE COD_CAIXA = 7")
        .arg(kCSC);

// Runs f and returns the message of the EFiscalDFeException it throws, or an empty string when f
// returns normally. A call that should have been refused therefore fails a startsWith check
// against a non-empty message. Other exception types are not caught and reach gtest.
QString erroDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EFiscalDFeException &e) {
        return e.message();
    }
    return QString();
}

// Pipes the UTF-8 bytes of text to an external `openssl dgst -sha1`, so openssl must be on the
// PATH. If it does not start within 5 s, a marker text is returned that never equals a hex digest,
// so the comparison fails with a readable value.
QString opensslSha1(const QString &text)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha1")});
    if (!p.waitForStarted(5000))
        return QStringLiteral("<openssl não iniciou>");
    p.write(text.toUtf8());
    // openssl reads stdin until end of file. Without closing the write channel it would not
    // finish, and the wait below would run its full two minutes.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    const QString out = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    // The output ends with a space followed by the hex digest, so the text after the last space is
    // kept. If there is no space, lastIndexOf gives -1 and mid(0) keeps everything. The result is
    // upper-cased to match the case of the digest in the QR text it is compared with.
    return out.mid(out.lastIndexOf(QLatin1Char(' ')) + 1).toUpper();
}

// Builds a Decimal4 from a literal such as "3.0000" or "12.75", so quantities and totals are set
// as decimals instead of doubles.
Decimal4 dec(const char *texto)
{
    return *Decimal4::fromString(QString::fromLatin1(texto));
}

// Keeps only the digit characters, so the formatted values EMITENTE stores become the plain digits
// the note needs: "12.345.678/0001-95" gives "12345678000195" and "78005-000" gives "78005000".
// Empty input gives an empty result.
QString digitos(const QString &s)
{
    QString r;
    for (const QChar c : s)
        if (c.isDigit())
            r += c;
    return r;
}

// gtest builds a new fixture for each test, so m_pasta and the rows SetUp inserts are made again
// for every test.
class ConfiguracaoNFCeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Issuer 1 belongs to terminal 8, which has its own NFC-e columns (SP, production, normal
        // form). Issuer 2 belongs to terminal 7, whose row gets only the link here. The second
        // terminal and issuer let the tests show that only the asked terminal's row is read.
        m_pasta.exec(
            m_pasta.local(),
            QStringLiteral(
                "INSERT INTO EMITENTE (CODIGO, COD_EMP, FILIAL, FANTASIA, ENDERECO, BAIRRO, CIDADE, UF, "
                "CEP, TELEFONE, CNPJ, IE, CNAE, IM) VALUES (1, 1, 'OUTRA LOJA LTDA', 'OUTRA', 'Rua B', "
                "'Porto', 'Cuiabá', 'MT', '78000-000', '6533330000', '11.111.111/0001-91', '1', '1', '1');"
                "INSERT INTO EMITENTE (CODIGO, COD_EMP, FILIAL, FANTASIA, ENDERECO, BAIRRO, CIDADE, UF, "
                "CEP, TELEFONE, CNPJ, IE, CNAE, IM) VALUES (2, 1, 'MERCADO CORVANE LTDA', 'Mercado São "
                "João', 'Rua A, 10', 'Centro', 'Cuiabá', 'MT', '78005-000', '6533221100', "
                "'12.345.678/0001-95', '13.123.456-7', '4711302', '998877');"
                "INSERT INTO PARAMETROS (COD_CAIXA, ID_EMITENTE, NFCE_FORMA_EMISSAO, NFCE_AMBIENTE, NFCE_UF) "
                "VALUES (8, 1, 1, 0, 'SP');"
                "INSERT INTO PARAMETROS (COD_CAIXA, ID_EMITENTE) VALUES (7, 2)"));
        // Terminal 7's INSERT sets only COD_CAIXA and ID_EMITENTE, so its NFC-e columns stay empty
        // until this update fills them.
        linhaBoa();
    }

    // Resets every NFC-e column of terminal 7 to the good values. The refusal loop calls it before
    // each case so that one case's bad value does not carry into the next.
    void linhaBoa() { m_pasta.exec(m_pasta.local(), kLinhaBoa); }
    // The fragment is pasted into the SQL as it stands, e.g. "NFCE_AMBIENTE = 2", and touches
    // terminal 7's row only.
    void altera(const QString &set)
    {
        m_pasta.exec(m_pasta.local(),
                     QStringLiteral("UPDATE PARAMETROS SET %1 WHERE COD_CAIXA = 7").arg(set));
    }
    // The component is taken by reference, so whatever ConfigurarNFCe reads lands in the caller's
    // TFiscalNFe.
    ConfiguracaoNFCe configuracao(TFiscalNFe &fiscal)
    {
        return ConfiguracaoNFCe(m_pasta.local(), fiscal, kCaixa);
    }

    TestProgramFolder m_pasta;
};

} // namespace

TEST_F(ConfiguracaoNFCeTest, TerminalRowConfiguresTheComponent)
{
    TFiscalNFe fiscal;
    // Sets the defaults that the later checks on SSL libraries, timeouts, retries and QR version
    // expect the row to leave alone. It has to run before ConfigurarNFCe.
    ConfiguracaoNFCe::ConfigurarComponenteInicial(fiscal);
    QStringList templates;
    ConfiguracaoNFCe cfgNFCe = configuracao(fiscal);
    // Only the first of the three DANFE callbacks, which receives the template path, is given; the
    // other two are null. Collecting its argument shows how many times it ran and with what path.
    cfgNFCe.SetDANFE({[&](const QString &a) { templates << a; }, nullptr, nullptr});
    cfgNFCe.ConfigurarNFCe();

    auto &cfg = fiscal.Configuracoes();
    EXPECT_TRUE(cfg.Geral().AtualizarXMLCancelado());
    EXPECT_EQ(cfg.Geral().FormaEmissao(), teOffLine);
    EXPECT_TRUE(cfg.Geral().Salvar());
    EXPECT_EQ(cfg.Geral().ModeloDF(), moNFCe);
    EXPECT_EQ(cfg.Geral().ModeloDFCodigo(), 65);
    EXPECT_EQ(cfg.Geral().VersaoDF(), ve400);
    EXPECT_TRUE(cfg.Geral().ExibirErroSchema());
    // The row holds "1a 2b 3c": the spaces are removed and the letters upper-cased.
    EXPECT_EQ(cfg.Certificados().NumeroSerie(), QStringLiteral("1A2B3C"));
    EXPECT_EQ(cfg.WebServices().Ambiente(), taHomologacao);
    // A lower-case state is taken upper-cased.
    EXPECT_EQ(cfg.WebServices().UF(), QStringLiteral("MT"));
    // 51 is the IBGE code of MT; the same two digits open the access key in the note test.
    EXPECT_EQ(cfg.WebServices().UFCodigo(), 51);
    EXPECT_FALSE(cfg.WebServices().Visualizar());
    EXPECT_TRUE(cfg.Arquivos().SepararPorMes());
    // NFCE_ID_TOKEN ' 1 ' is trimmed and zero-padded to six digits, and the token is trimmed of
    // its surrounding spaces.
    EXPECT_EQ(cfg.Geral().IdCSC(), QStringLiteral("000001"));
    EXPECT_EQ(cfg.Geral().CSC(), kCSC);
    const QString pasta = PastaAplicativo();
    // 'NFCE\Salvar' is relative, so it is placed below the program folder with forward slashes.
    // cleanPath makes the comparison independent of separators or doubled slashes.
    EXPECT_EQ(QDir::cleanPath(cfg.Arquivos().PathSalvar()), pasta + QStringLiteral("/NFCE/Salvar"));
    EXPECT_EQ(QDir::cleanPath(cfg.Arquivos().PathSchemas()), pasta + QStringLiteral("/Schemas"));
    // Unlike PathSalvar, the transmitted, cancelled and voided folders are stored exactly as the
    // row writes them, backslashes and all.
    EXPECT_EQ(cfg.Arquivos().PathNFe(), QStringLiteral("C:\\Corvanetek\\PDV\\NFCe\\Transmitidas"));
    EXPECT_EQ(cfg.Arquivos().PathEvento(), QStringLiteral("NFCE\\Canceladas"));
    EXPECT_EQ(cfg.Arquivos().PathInu(), QStringLiteral("NFCE\\Inutilizadas"));
    // Comparing the whole list shows the template callback ran exactly once, with the Schemas
    // folder plus DANFeNFCe.fr3.
    EXPECT_EQ(templates, QStringList{pasta + QStringLiteral("/Schemas/DANFeNFCe.fr3")});
    // What the module stored at creation and the row does not touch stays.
    EXPECT_EQ(cfg.Geral().SSLLib(), libCapicomLocalSoap);
    EXPECT_EQ(cfg.Geral().SSLHttpLib(), httpIndy);
    EXPECT_EQ(cfg.Geral().VersaoQRCode(), veqr200);
    EXPECT_EQ(cfg.WebServices().Tentativas(), 3);
    EXPECT_EQ(cfg.WebServices().TimeOut(), 3500);
    EXPECT_TRUE(cfg.WebServices().AjustaAguardaConsultaRet());
    EXPECT_EQ(cfg.Geral().FormatoAlerta(),
              QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."));

    // NFCE_AMBIENTE 0 is production, emission form 1 normal.
    altera(QStringLiteral("NFCE_AMBIENTE = 0, NFCE_FORMA_EMISSAO = 1"));
    // Calling again on the same object re-reads the row, so a change made after the first call
    // takes effect.
    cfgNFCe.ConfigurarNFCe();
    EXPECT_EQ(cfg.WebServices().Ambiente(), taProducao);
    EXPECT_EQ(cfg.Geral().FormaEmissao(), teNormal);

    // A blank identifier (only spaces) keeps the CSC configured before, whatever NFCE_TOKEN holds.
    altera(QStringLiteral("NFCE_ID_TOKEN = '   ', NFCE_TOKEN = NULL"));
    // A blank identifier skips the CSC pair entirely. That is why a NULL token is accepted here,
    // while the refusal test rejects a NULL token when the identifier is '2'.
    cfgNFCe.ConfigurarNFCe();
    EXPECT_EQ(cfg.Geral().IdCSC(), QStringLiteral("000001"));
    EXPECT_EQ(cfg.Geral().CSC(), kCSC);
}

// Values that would silently mean something else are refused, and the component keeps every
// setting it had (nothing of the row is applied).
TEST_F(ConfiguracaoNFCeTest, BadValuesAreRefusedAndChangeNothing)
{
    // nome labels the trace, set is the SQL fragment, and mensagem is a prefix of the expected
    // error. The first case of each group spells out the full hint, and later cases give only the
    // leading part.
    struct Caso
    {
        const char *nome;
        const char *set;
        const char *mensagem;
    };
    const Caso casos[] = {
        {"environment 2", "NFCE_AMBIENTE = 2",
         "Ambiente da NFC-e inválido (PARAMETROS.NFCE_AMBIENTE = 2): use 0 para produção ou 1 para "
         "homologação."},
        {"environment -1", "NFCE_AMBIENTE = -1",
         "Ambiente da NFC-e inválido (PARAMETROS.NFCE_AMBIENTE = -1)"},
        {"environment NULL", "NFCE_AMBIENTE = NULL",
         "Ambiente da NFC-e inválido (PARAMETROS.NFCE_AMBIENTE = vazio)"},
        {"form 0", "NFCE_FORMA_EMISSAO = 0",
         "Forma de emissão da NFC-e inválida (PARAMETROS.NFCE_FORMA_EMISSAO = 0): use 1 para emissão normal "
         "ou 9 "
         "para contingência off-line."},
        {"form 10", "NFCE_FORMA_EMISSAO = 10",
         "Forma de emissão da NFC-e inválida (PARAMETROS.NFCE_FORMA_EMISSAO = 10)"},
        {"form NULL", "NFCE_FORMA_EMISSAO = NULL",
         "Forma de emissão da NFC-e inválida (PARAMETROS.NFCE_FORMA_EMISSAO = vazio)"},
        {"unknown state", "NFCE_UF = 'XX'",
         "UF da NFC-e inválida (PARAMETROS.NFCE_UF = \"XX\"): informe a sigla de um estado."},
        {"foreign 'EX' is no state", "NFCE_UF = 'EX'", "UF da NFC-e inválida (PARAMETROS.NFCE_UF = \"EX\")"},
        {"blank state", "NFCE_UF = '  '", "UF da NFC-e inválida (PARAMETROS.NFCE_UF = \"\")"},
        {"NULL state", "NFCE_UF = NULL", "UF da NFC-e inválida (PARAMETROS.NFCE_UF = \"\")"},
        {"CSC id not a number", "NFCE_ID_TOKEN = 'abc'",
         "Identificador do CSC inválido (PARAMETROS.NFCE_ID_TOKEN = \"abc\"): informe o número do CSC."},
        {"CSC id with a letter", "NFCE_ID_TOKEN = '12a'",
         "Identificador do CSC inválido (PARAMETROS.NFCE_ID_TOKEN = \"12a\")"},
        {"CSC id negative", "NFCE_ID_TOKEN = '-1'",
         "Identificador do CSC inválido (PARAMETROS.NFCE_ID_TOKEN = \"-1\")"},
        {"blank CSC", "NFCE_TOKEN = '   '",
         "CSC não informado (PARAMETROS.NFCE_TOKEN): o código de segurança do contribuinte é obrigatório "
         "para o "
         "QR Code da NFC-e."},
        {"NULL CSC", "NFCE_TOKEN = NULL", "CSC não informado (PARAMETROS.NFCE_TOKEN)"},
    };

    TFiscalNFe fiscal;
    ConfiguracaoNFCe::ConfigurarComponenteInicial(fiscal);
    ConfiguracaoNFCe cfgNFCe = configuracao(fiscal);
    // The good row configures the component first, giving the known state (off-line, homologation,
    // MT, CSC id 000001) that each refused case must leave in place.
    cfgNFCe.ConfigurarNFCe();
    auto &cfg = fiscal.Configuracoes();
    // Settings the bad rows would change if anything were applied.
    cfg.Arquivos().SetPathNFe(QStringLiteral("antes"));
    cfg.Certificados().SetNumeroSerie(QStringLiteral("ANTES"));
    cfg.Geral().SetAtualizarXMLCancelado(false);

    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        linhaBoa();
        altera(
            QStringLiteral("NFCE_FORMA_EMISSAO = 1, NFCE_AMBIENTE = 0, NFCE_UF = 'RS', NFCE_ID_TOKEN = '2'"));
        altera(QString::fromUtf8(c.set));
        // With no exception the result is empty, startsWith fails, and the stream shows the empty
        // text.
        const QString erro = erroDe([&] { cfgNFCe.ConfigurarNFCe(); });
        EXPECT_TRUE(erro.startsWith(QString::fromUtf8(c.mensagem))) << erro.toStdString();
        EXPECT_EQ(cfg.Geral().FormaEmissao(), teOffLine);
        EXPECT_EQ(cfg.WebServices().Ambiente(), taHomologacao);
        EXPECT_EQ(cfg.WebServices().UF(), QStringLiteral("MT"));
        EXPECT_EQ(cfg.Geral().IdCSC(), QStringLiteral("000001"));
        EXPECT_EQ(cfg.Geral().CSC(), kCSC);
        EXPECT_EQ(cfg.Arquivos().PathNFe(), QStringLiteral("antes"));
        EXPECT_EQ(cfg.Certificados().NumeroSerie(), QStringLiteral("ANTES"));
        EXPECT_FALSE(cfg.Geral().AtualizarXMLCancelado());
    }

    // A terminal without its PARAMETROS row is refused too (no other terminal's row is taken).
    ConfiguracaoNFCe semLinha(m_pasta.local(), fiscal, 99);
    // Terminal 99 has no row. The message must match whole, and UF still being MT shows the failed
    // call changed nothing.
    EXPECT_EQ(erroDe([&] { semLinha.ConfigurarNFCe(); }),
              QStringLiteral("Parâmetros da NFC-e não encontrados: PARAMETROS não tem a linha do caixa 99."));
    EXPECT_EQ(cfg.WebServices().UF(), QStringLiteral("MT"));
}

TEST_F(ConfiguracaoNFCeTest, IssuerComesFromTheTerminalsEmitenteRow)
{
    // DadosEmitente() hands out shared state that outlives a test, as this assignment shows.
    // Clearing it makes the checks below depend only on this load.
    DadosEmitente() = TDadosEmitente();
    TFiscalNFe fiscal;
    // No ConfigurarNFCe is needed first: the issuer is found through the terminal's
    // PARAMETROS.ID_EMITENTE.
    configuracao(fiscal).CarregaDadosEmitente();
    const TDadosEmitente &d = DadosEmitente();
    EXPECT_EQ(d.filial, QStringLiteral("MERCADO CORVANE LTDA"));
    EXPECT_EQ(d.fantasia, QStringLiteral("Mercado São João"));
    // The address joins ENDERECO and BAIRRO with " - ", and the city joins CIDADE and UF with "/".
    EXPECT_EQ(d.endereco, QStringLiteral("Rua A, 10 - Centro"));
    EXPECT_EQ(d.cidade, QStringLiteral("Cuiabá/MT"));
    EXPECT_EQ(d.cep, QStringLiteral("78005-000"));
    EXPECT_EQ(d.telefone, QStringLiteral("6533221100"));
    EXPECT_EQ(d.cnpj, QStringLiteral("12.345.678/0001-95"));
    EXPECT_EQ(d.ie, QStringLiteral("13.123.456-7"));
    EXPECT_EQ(d.cnae, QStringLiteral("4711302"));
    EXPECT_EQ(d.im, QStringLiteral("998877"));
    EXPECT_EQ(d.uf, QStringLiteral("MT"));

    // The other terminal's issuer, and no issuer at all.
    ConfiguracaoNFCe(m_pasta.local(), fiscal, 8).CarregaDadosEmitente();
    EXPECT_EQ(DadosEmitente().filial, QStringLiteral("OUTRA LOJA LTDA"));
    // Issuer 5 does not exist. After terminal 8's issuer was just loaded, the fields come back
    // empty instead of keeping that issuer's data.
    altera(QStringLiteral("ID_EMITENTE = 5"));
    configuracao(fiscal).CarregaDadosEmitente();
    EXPECT_TRUE(DadosEmitente().filial.isEmpty());
    EXPECT_TRUE(DadosEmitente().endereco.isEmpty());
    EXPECT_TRUE(DadosEmitente().cnpj.isEmpty());
}

// Static and database-free. Only the scheme and the path are checked, not the host.
TEST(ConfiguracaoNFCe, ConsultationSitePerStateAndEnvironment)
{
    struct Caso
    {
        const char *uf;
        TTipoAmbiente amb;
        const char *inicio; // scheme
        const char *fim;    // path
    };
    // " rn" and "se" show that the state is trimmed and upper-cased before lookup. AM has the same
    // path in both environments, yet the two URLs differ, as checked after the loop.
    const Caso casos[] = {
        {"AC", taProducao, "http://", "/nfe/NFe.jsp?opc=3"},
        {"AC", taHomologacao, "http://", "/"},
        {"AM", taProducao, "http://", "/nfceweb/consultarNFCe.jsp"},
        {"AM", taHomologacao, "http://", "/nfceweb/consultarNFCe.jsp"},
        {"MA", taHomologacao, "http://", "/portal/consultarNFCe.jsp"},
        {"MT", taProducao, "http://", "/nfe/portal/consultanfce"},
        {"MT", taHomologacao, "http://", "/nfce/consultanfce"},
        {" rn", taProducao, "http://", "/portal/consultarNFCe.jsp"},
        {"RS", taProducao, "https://", "/NFCE/NFCE-COM.aspx"},
        {"RS", taHomologacao, "https://", "/NFCE/NFCE-COM.aspx"},
        {"se", taHomologacao, "http://", "/portal/consultarNFCe.jsp"},
    };
    for (const Caso &c : casos) {
        const QString site = ConfiguracaoNFCe::GetSiteConsulta(QString::fromLatin1(c.uf), c.amb);
        SCOPED_TRACE(std::string(c.uf) + " " + site.toStdString());
        EXPECT_TRUE(site.startsWith(QLatin1String(c.inicio)));
        EXPECT_TRUE(site.endsWith(QLatin1String(c.fim)));
        // The URL must be longer than scheme plus path, so that something, the host, sits between
        // them.
        EXPECT_GT(site.size(), int(strlen(c.inicio) + strlen(c.fim)));
    }
    EXPECT_NE(ConfiguracaoNFCe::GetSiteConsulta(QStringLiteral("AM"), taProducao),
              ConfiguracaoNFCe::GetSiteConsulta(QStringLiteral("AM"), taHomologacao));
    // A state without an entry here (SP) and an empty state both give an empty URL.
    EXPECT_EQ(ConfiguracaoNFCe::GetSiteConsulta(QStringLiteral("SP"), taProducao), QString());
    EXPECT_EQ(ConfiguracaoNFCe::GetSiteConsulta(QString(), taHomologacao), QString());
}

TEST(ConfiguracaoNFCe, OlderConfigurationFromTheShopTableAndCfgIni)
{
    TestProgramFolder pasta(true);
    // The older format takes the state from this shop row on the server connection; 'rs' is read
    // as RS.
    pasta.exec(pasta.server(),
               QStringLiteral("INSERT INTO C000004 (CODIGO, FILIAL, UF) VALUES ('000001', 'LOJA', 'rs')"));
    QDir().mkpath(programPath(QStringLiteral("CFG")));
    const QString ini = programPath(QStringLiteral("CFG/cfg.ini"));
    // Each write truncates the file, so every call replaces the whole INI. A failed ASSERT returns
    // only from the lambda, not from the test.
    auto escreve = [&](const char *texto) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    };
    // CRLF line ends and a token padded with spaces, as the file would hold them; the padding is
    // trimmed below.
    escreve("[Certificado]\r\nIDToken=2\r\nTokenNumero= ABC123 \r\n[WebService]\r\nAmbiente=0\r\n");

    TFiscalNFe fiscal;
    ConfiguracaoNFCe::ConfigurarComponenteInicial(fiscal);
    QStringList danfe;
    ConfiguracaoNFCe cfgNFCe(pasta.local(), fiscal, kCaixa);
    cfgNFCe.SetDANFE({[&](const QString &a) { danfe << QStringLiteral("modelo ") + QFileInfo(a).fileName(); },
                      [&] { danfe << QStringLiteral("NFC-e"); },
                      [&](const QString &a) { danfe << QStringLiteral("logo ") + a; }});
    // Here the INI path is relative with backslashes; the next call passes the absolute path, so
    // both forms are read.
    cfgNFCe.LerConfiguracao(pasta.server(), QStringLiteral("CFG\\cfg.ini"), QStringLiteral("Img\\logo.jpg"));
    auto &cfg = fiscal.Configuracoes();
    EXPECT_EQ(cfg.WebServices().UF(), QStringLiteral("RS"));
    // IDToken=2 is padded to six digits, as in the PARAMETROS path.
    EXPECT_EQ(cfg.Geral().IdCSC(), QStringLiteral("000002"));
    EXPECT_EQ(cfg.Geral().CSC(), QStringLiteral("ABC123"));
    // In this format Ambiente 0 means homologation and 1 production, the opposite of
    // PARAMETROS.NFCE_AMBIENTE, as the two error messages spell out.
    EXPECT_EQ(cfg.WebServices().Ambiente(), taHomologacao);
    EXPECT_EQ(QDir::cleanPath(cfg.Arquivos().PathSchemas()), PastaAplicativo() + QStringLiteral("/Schemas"));
    // The three DANFE callbacks run in this order: template, then the NFC-e step, then the logo
    // path as given.
    EXPECT_EQ(danfe, (QStringList{QStringLiteral("modelo DANFeNFCe.fr3"), QStringLiteral("NFC-e"),
                                  QStringLiteral("logo Img\\logo.jpg")}));

    escreve("[Certificado]\r\nIDToken=3\r\nTokenNumero=X\r\n[WebService]\r\nAmbiente=1\r\n");
    cfgNFCe.LerConfiguracao(pasta.server(), ini, QString());
    EXPECT_EQ(cfg.WebServices().Ambiente(), taProducao);

    // An environment other than 0/1 (missing included) is refused before anything is set.
    escreve("[Certificado]\r\nIDToken=4\r\nTokenNumero=Y\r\n[WebService]\r\nAmbiente=2\r\n");
    // Ambiente=2 is refused with the INI wording of the hint. IDToken=4 in that file never reaches
    // the component.
    EXPECT_EQ(
        erroDe([&] { cfgNFCe.LerConfiguracao(pasta.server(), ini, QString()); }),
        QStringLiteral("Ambiente da NFC-e inválido ([WebService] Ambiente = 2): use 0 para homologação ou 1 "
                       "para produção."));
    escreve("[Certificado]\r\nIDToken=x4\r\nTokenNumero=Y\r\n[WebService]\r\nAmbiente=0\r\n");
    EXPECT_TRUE(
        erroDe([&] {
            cfgNFCe.LerConfiguracao(pasta.server(), ini, QString());
        }).startsWith(QStringLiteral("Identificador do CSC inválido ([Certificado] IDToken = \"x4\")")));
    // The refused x4 file had Ambiente=0 (homologation), yet production stays. So the identifier
    // is checked before the environment is set, and 000003 from the last accepted file is kept.
    EXPECT_EQ(cfg.WebServices().Ambiente(), taProducao);
    EXPECT_EQ(cfg.Geral().IdCSC(), QStringLiteral("000003"));
}

// A note built in code is numbered from this terminal's row, saved as <key>-nfe.xml under the month
// folder of the transmitted-notes folder ConfigurarNFCe read (a Windows path mapped below the
// program folder), loaded back by a second component configured the same way, and given its QR text.
TEST_F(ConfiguracaoNFCeTest, NoteIsNumberedSavedLoadedBackAndGetsItsQrText)
{
    // Normal emission, so digit 34 of the access key below is '1'.
    altera(QStringLiteral("NFCE_FORMA_EMISSAO = 1"));
    TFiscalNFe fiscal;
    ConfiguracaoNFCe::ConfigurarComponenteInicial(fiscal);
    ConfiguracaoNFCe cfgNFCe = configuracao(fiscal);
    cfgNFCe.ConfigurarNFCe();
    // Fills DadosEmitente, whose CNPJ, names, IE, UF and CEP go into the note's issuer fields.
    cfgNFCe.CarregaDadosEmitente();
    const TDadosEmitente &emitente = DadosEmitente();

    QSqlQuery q(m_pasta.local());
    // Series and number are read from the row rather than written as constants, so the note
    // follows whatever numbering the row holds.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT NFCE_SERIE, NFCE_NUMERO FROM PARAMETROS WHERE COD_CAIXA = 7")));
    ASSERT_TRUE(q.next());
    const int serie = q.value(0).toInt();
    const int numero = q.value(1).toInt();
    // Ends the active SELECT before later calls use the same connection.
    q.finish();

    NotaFiscal *nota = fiscal.NotasFiscais().Add();
    TNFe &n = nota->NFe();
    // Dated today, because the month folder expected further down comes from the current date.
    const QDateTime emissao(QDate::currentDate(), QTime(10, 30, 0));
    // The state code comes from the configuration (51 for MT), not from a literal.
    n.Ide.cUF = fiscal.Configuracoes().WebServices().UFCodigo();
    n.Ide.cNF = 12345678;
    n.Ide.natOp = QStringLiteral("VENDA");
    n.Ide.serie = serie;
    n.Ide.nNF = numero;
    n.Ide.dEmi = emissao;
    n.Ide.idDest = doInterna;
    n.Ide.cMunFG = 5103403;
    n.Ide.tpImp = tiNFCe;
    n.Ide.finNFe = fnNormal;
    n.Ide.indFinal = cfConsumidorFinal;
    n.Ide.indPres = pcPresencial;
    n.Ide.procEmi = peAplicativoContribuinte;
    n.Emit.CNPJCPF = digitos(emitente.cnpj);
    n.Emit.xNome = emitente.filial;
    n.Emit.xFant = emitente.fantasia;
    n.Emit.IE = digitos(emitente.ie);
    n.Emit.EnderEmit.xLgr = QStringLiteral("RUA A");
    n.Emit.EnderEmit.nro = QStringLiteral("10");
    n.Emit.EnderEmit.xBairro = QStringLiteral("CENTRO");
    n.Emit.EnderEmit.cMun = 5103403;
    n.Emit.EnderEmit.xMun = QStringLiteral("CUIABA");
    n.Emit.EnderEmit.UF = emitente.uf;
    n.Emit.EnderEmit.CEP = digitos(emitente.cep).toInt();
    n.Emit.CRT = crtSimplesNacional;
    TDetCollectionItem *det = n.Det.New();
    det->Prod.nItem = 1;
    det->Prod.cProd = QStringLiteral("001");
    det->Prod.cEAN = QStringLiteral("SEM GTIN");
    det->Prod.xProd = QStringLiteral("PAO FRANCES");
    det->Prod.NCM = QStringLiteral("19059090");
    det->Prod.CFOP = QStringLiteral("5102");
    det->Prod.uCom = QStringLiteral("UN");
    // 3 × 4.25 = 12.75, the same value used for product total, note total and payment.
    det->Prod.qCom = dec("3.0000");
    det->Prod.vUnCom = 4.25;
    det->Prod.vProd = dec("12.75");
    det->Prod.cEANTrib = QStringLiteral("SEM GTIN");
    det->Prod.uTrib = QStringLiteral("UN");
    det->Prod.qTrib = dec("3.0000");
    det->Prod.vUnTrib = 4.25;
    det->Prod.IndTot = itSomaTotalNFe;
    det->Imposto.ICMS.orig = oeNacional;
    det->Imposto.ICMS.CSOSN = csosn102;
    n.Total.ICMSTot.vProd = dec("12.75");
    n.Total.ICMSTot.vNF = dec("12.75");
    n.Transp.modFrete = mfSemFrete;
    TpagCollectionItem *pag = n.pag.New();
    pag->tPag = fpDinheiro;
    pag->vPag = dec("12.75");

    // The note takes environment and emission form from the configuration.
    EXPECT_EQ(n.Ide.tpAmb, taHomologacao);
    // tpEmis and tpAmb are never assigned above; the note takes them from the configuration set by
    // ConfigurarNFCe.
    EXPECT_EQ(n.Ide.tpEmis, teNormal);
    nota->GerarXML();
    const QString chave = nota->NumID();
    // The 44 characters hold the state (2), year and month (4, left unchecked because it depends
    // on the date), CNPJ (14), model 65, series (3), number (9), then the emission-form digit; cNF
    // and the check digit follow.
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.left(2), QStringLiteral("51"));
    EXPECT_EQ(chave.mid(6, 14), QStringLiteral("12345678000195"));
    EXPECT_EQ(chave.mid(20, 2), QStringLiteral("65"));
    EXPECT_EQ(chave.mid(22, 3), QStringLiteral("003"));
    EXPECT_EQ(chave.mid(25, 9), QStringLiteral("000001234"));
    EXPECT_EQ(chave.at(34), QLatin1Char('1'));

    // The row's Windows transmitted-notes path is expected as NFCe/Transmitidas below the program
    // folder, then a yyyyMM folder because SepararPorMes is on, then <key>-nfe.xml.
    ASSERT_TRUE(nota->GravarXML());
    const QString arquivo = PastaAplicativo() + QStringLiteral("/NFCe/Transmitidas/") +
                            QDate::currentDate().toString(QStringLiteral("yyyyMM")) + QLatin1Char('/') +
                            chave + QStringLiteral("-nfe.xml");
    EXPECT_EQ(QDir::cleanPath(nota->NomeArq), arquivo);
    ASSERT_TRUE(QFile::exists(arquivo));

    // A fresh component configured from the same row has to read the file back, so the test covers
    // more than the writer's in-memory state.
    TFiscalNFe outro;
    ConfiguracaoNFCe::ConfigurarComponenteInicial(outro);
    configuracao(outro).ConfigurarNFCe();
    ASSERT_TRUE(outro.NotasFiscais().LoadFromFile(arquivo));
    ASSERT_EQ(outro.NotasFiscais().Count(), 1);
    const TNFe &lida = outro.NotasFiscais().Items(0)->NFe();
    EXPECT_EQ(outro.NotasFiscais().Items(0)->NumID(), chave);
    EXPECT_EQ(lida.Ide.nNF, 1234);
    EXPECT_EQ(lida.Ide.serie, 3);
    EXPECT_EQ(lida.Total.ICMSTot.vNF, dec("12.75"));
    // The issuer's trade name came from EMITENTE; the writer leaves accents out.
    EXPECT_EQ(lida.Emit.xFant, QStringLiteral("Mercado Sao Joao"));

    // QR code 2.00 of the loaded note with the configured CSC (id 1, written without padding).
    const QString digest = QStringLiteral("dGVzdGUgZGUgZGlnZXN0IGRhIG5vdGE=");
    // The empty QString is the consumer's document. The digest text is passed through as given,
    // and the note's own version picks the QR format.
    const QString qr =
        outro.GetURLQRCode(lida.Ide.cUF, lida.Ide.tpAmb, lida.infNFe.ID, QString(), lida.Ide.dEmi,
                           lida.Total.ICMSTot.vNF, lida.Total.ICMSTot.vICMS, digest, lida.infNFe.Versao());
    // QR 2.00 online text: key, version 2, environment 2 (homologation), and CSC id 1 without the
    // zero padding the configuration holds.
    const QString assinado = chave + QStringLiteral("|2|2|1");
    // The position must be above zero, so a URL has to come before "?p=".
    const int p = qr.indexOf(QStringLiteral("?p="));
    ASSERT_GT(p, 0) << qr.toStdString();
    EXPECT_TRUE(qr.startsWith(QStringLiteral("http"))) << qr.toStdString();
    // The hash is SHA-1 over the signed text followed directly by the CSC, in upper-case hex,
    // appended after a final "|".
    EXPECT_EQ(qr.mid(p + 3), assinado + QLatin1Char('|') + opensslSha1(assinado + kCSC));
    EXPECT_FALSE(qr.contains(kCSC));
}
