// Services address table: versioned keys, sections and redirections on a small fixture table, the
// replacement file in the program folder, and spot checks of the table built into the program.
#include "nfce/emission/config/configuracoes.h"
#include "nfce/emission/services/recursos.h"
#include "nfce/emission/services/servicestable.h"
#include "nfce/model/exceptions.h"
#include "platform/core/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::nfce;

namespace {

// Small fixture table that ServicesFixtureTest loads through LerParams and that
// NamedFileAndEmbeddedTable names as the services file. The macro must expand to a string literal,
// because it is joined to the path by literal concatenation.
const QString kFixture = QStringLiteral(CORVANE_TEST_DATA_DIR "/services/servicos_teste.ini");

// Runs f and returns the message of the EFiscalDFeException it throws, or a marker text when f
// returns normally. This lets a table row compare the exact wording with EXPECT_EQ. Any other
// exception type is not caught and fails the test.
QString mensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EFiscalDFeException &e) {
        return e.message();
    }
    return QStringLiteral("<sem erro>");
}

// Each test gets a fresh configuration and table. m_tabela is built from m_config, which is
// declared first and so is already constructed when the table's initializer runs.
class ServicesFixtureTest : public ::testing::Test
{
protected:
    // Runs after the constructor, so the table exists before the fixture text is read.
    // TableIsLoadedOnceAndKept shows the table takes the text only at its first lookup, so this
    // order is harmless.
    void SetUp() override { m_config.LerParams(kFixture); }

    TConfiguracoesNFe m_config;
    ServicesTable m_tabela{m_config};
};

TEST_F(ServicesFixtureTest, ExactVersionWithNamespaceAndAction)
{
    // versao is in and out: it holds the version asked for before the call and the version the
    // address was found at after it.
    double versao = 4.0;
    QString url, servico, acao;
    // The section is named model, state and environment letter, here NFCe_MT_P, as the
    // LookupErrors messages show. The 4.00 key matches exactly, so the address, namespace and
    // action all come from version 4.
    m_tabela.LerServicoDeParams("NFCe", "MT", taProducao, "NfeAutorizacao", versao, url, servico, acao);
    EXPECT_EQ(url, "https://mt.example/aut4");
    EXPECT_DOUBLE_EQ(versao, 4.0);
    EXPECT_EQ(servico, "http://ns.example/NFeAutorizacao4");
    EXPECT_EQ(acao, "http://ns.example/NFeAutorizacao4/nfeAutorizacaoLote");

    // Key and section names ignore letter case, the state is trimmed and upper-cased.
    EXPECT_EQ(m_tabela.LerURLDeParams("NFCe", " mt", taProducao, "NFEAUTORIZACAO", 4.0),
              "https://mt.example/aut4");
}

// A versioned key is chosen only when its version is not above the one asked for; among those, the
// highest wins.
TEST_F(ServicesFixtureTest, VersionFallsBackToTheHighestNotAbove)
{
    struct Row
    {
        const char *servico;
        double pedida;
        const char *url;
        double versao;
    };
    // Traced: asking 4.0 for NfeStatusServico finds no 4.00 key and falls to 3.10; asking 3.0
    // skips 3.10 because it is above, and lands on 2.0.
    const Row rows[] = {
        {"NfeStatusServico", 4.0, "https://mt.example/status310", 3.10},
        {"NfeStatusServico", 3.10, "https://mt.example/status310", 3.10},
        {"NfeStatusServico", 3.0, "https://mt.example/status200", 2.0},
        // Only the plain key: its URL, and the caller's version stays.
        {"NfeConsultaProtocolo", 4.0, "https://mt.example/consulta", 4.0},
    };
    for (const Row &row : rows) {
        // Reset on each row, because each call overwrites versao with the version it found.
        double versao = row.pedida;
        QString url, servico, acao;
        m_tabela.LerServicoDeParams("NFCe", "MT", taProducao, row.servico, versao, url, servico, acao);
        EXPECT_EQ(url, row.url) << row.servico << " " << row.pedida;
        EXPECT_DOUBLE_EQ(versao, row.versao) << row.servico << " " << row.pedida;
    }
    // The namespace follows the version the address was found at.
    double versao = 4.0;
    QString url, servico, acao;
    // The address comes from 3.10, but the namespace ends in 2, so the namespace key is searched
    // on its own. No action key exists, so acao stays empty rather than keeping an older value.
    m_tabela.LerServicoDeParams("NFCe", "MT", taProducao, "NfeStatusServico", versao, url, servico, acao);
    EXPECT_EQ(servico, "http://ns.example/NfeStatusServico2");
    EXPECT_TRUE(acao.isEmpty());
}

TEST_F(ServicesFixtureTest, RedirectionAndQrCodeKeys)
{
    // MT homologation keeps its own QR keys but sends the services to SVRS.
    EXPECT_EQ(m_tabela.LerURLDeParams("NFCe", "MT", taHomologacao, "NfeAutorizacao", 4.0),
              "https://hom.svrs.example/aut4");
    // Keys present in the state's own section are read there before the redirection is followed.
    // This is why this QR key does not come from the SVRS section.
    EXPECT_EQ(m_tabela.LerURLDeParams("NFCe", "MT", taHomologacao, "URL-QRCode", 2.0),
              "http://hom.mt.example/qrcode");
    // Namespace found in the section reached by the redirection.
    double versao = 4.0;
    QString url, servico, acao;
    m_tabela.LerServicoDeParams("NFCe", "SC", taProducao, "NfeAutorizacao", versao, url, servico, acao);
    EXPECT_EQ(url, "https://svrs.example/aut4");
    EXPECT_EQ(servico, "http://ns.example/NFeAutorizacao4");

    // QR-code base for version 2.00: plain key (MT), the 2.00 key (PR), the highest below (SP).
    EXPECT_EQ(m_tabela.LerURLDeParams("NFCe", "MT", taProducao, "URL-QRCode", 2.0), "http://mt.example/qrcode");
    EXPECT_EQ(m_tabela.LerURLDeParams("NFCe", "PR", taProducao, "URL-QRCode", 2.0), "http://pr.example/qrcode2");
    // With both 1.00 and 2.00 keys present, asking 1.0 may not reach the 2.00 one.
    EXPECT_EQ(m_tabela.LerURLDeParams("NFCe", "PR", taProducao, "URL-QRCode", 1.0), "http://pr.example/qrcode1");
    EXPECT_EQ(m_tabela.LerURLDeParams("NFCe", "SP", taProducao, "URL-QRCode", 2.0),
              "http://sp.example/qrcode?tipo=nfce");
    // The QR address was found at 1.0 although 2.0 was asked, so the reported version exposes
    // which key answered.
    EXPECT_DOUBLE_EQ(m_tabela.LerVersaoDeParams("NFCe", "SP", taProducao, "URL-QRCode", 2.0), 1.0);
}

TEST_F(ServicesFixtureTest, LookupErrors)
{
    // Used with arg() to put the double quotes that surround every name in the expected messages.
    const QChar q = QLatin1Char('"');
    struct Row
    {
        const char *nome;
        QString modelo, uf;
        TTipoAmbiente ambiente;
        QString servico;
        QString mensagem;
    };
    // The first three rows fail validation before any section is read. The others show which
    // section each message names: the redirection target (ZZ, not CC), the last section searched
    // (SVRS, not SC), and the section where the loop was detected.
    const Row rows[] = {
        {"empty model", "", "MT", taProducao, "NfeAutorizacao", "ModeloDFe não pode ser vazio"},
        {"empty state", "NFCe", " ", taProducao, "NfeAutorizacao", "UF não pode ser vazia"},
        {"unknown environment", "NFCe", "MT", TTipoAmbiente(5), "NfeAutorizacao", "Ambiente inválido: 5"},
        {"missing first section", "NFCe", "XX", taProducao, "NfeAutorizacao",
         QString("Sessão %1NFCe_XX_P%1, não encontrada no arquivo %1FiscalNFeServicos%1").arg(q)},
        {"redirection to a missing section", "NFCe", "CC", taProducao, "NfeAutorizacao",
         QString("Sessão %1NFCe_ZZ_P%1, não encontrada no arquivo %1FiscalNFeServicos%1").arg(q)},
        {"address found nowhere", "NFCe", "SC", taProducao, "URL-QRCode",
         QString("URL para o serviço %1URL-QRCode%1 não encontrada na sessão %1NFCe_SVRS_P%1 "
                 "no arquivo %1FiscalNFeServicos%1").arg(q)},
        {"circular redirection", "NFCe", "AA", taProducao, "NfeAutorizacao",
         QString("Redirecionamento circular detectado: Sessão %1NFCe_AA_P%1 no arquivo %1FiscalNFeServicos%1")
             .arg(q)},
    };
    for (const Row &row : rows) {
        // Every row asks for version 4.0. Each message is compared verbatim, so any change of
        // wording or quoting fails here.
        EXPECT_EQ(mensagemDe([&] { m_tabela.LerURLDeParams(row.modelo, row.uf, row.ambiente, row.servico, 4.0); }),
                  row.mensagem)
            << row.nome;
    }
}

TEST_F(ServicesFixtureTest, LayoutFormsFollowTheConfiguration)
{
    // The layout overloads take model, state and environment from the configuration instead of
    // arguments, so all three must be set first.
    m_config.Geral().SetModeloDF(moNFCe);
    m_config.WebServices().SetUF("MT");
    m_config.WebServices().SetAmbiente(taProducao);
    double versao = 0;
    QString url, servico, acao;
    m_tabela.LerServicoDeParams(LayNfeAutorizacao, versao, url, servico, acao);
    EXPECT_EQ(url, "https://mt.example/aut4");
    // The layout form returns the version as text with two decimals. Status service at 4.0 falls
    // back to 3.10, as in the fallback rows.
    EXPECT_EQ(m_tabela.LerVersaoDeParams(LayNfeStatusServico), "3.10");

    // Contingency on SVC-AN: that section does not exist for NFC-e.
    m_config.Geral().SetFormaEmissao(teSVCAN);
    // The emission form replaces the state in the section name, giving NFCe_SVC-AN_P, a section
    // the fixture lacks.
    EXPECT_EQ(mensagemDe([&] { m_tabela.LerServicoDeParams(LayNfeAutorizacao, versao, url, servico, acao); }),
              "Sessão \"NFCe_SVC-AN_P\", não encontrada no arquivo \"FiscalNFeServicos\"");
}

TEST_F(ServicesFixtureTest, SchemaFileAdjustsTheVersion)
{
    // The hook gets the service name and the version by reference; returning true means it set the
    // version, and false leaves the lookup to the table.
    m_tabela.setAjusteVersaoSchema([](const QString &servico, double &versao) {
        if (servico != QLatin1String("NfeAutorizacao"))
            return false;
        versao = 3.10;
        return true;
    });
    // The hook answers for NfeAutorizacao, so 3.10 comes back although the table has a 4.00 key.
    EXPECT_DOUBLE_EQ(m_tabela.LerVersaoDeParams("NFCe", "MT", taProducao, "NfeAutorizacao", 4.0), 3.10);
    // The hook declines here, so the 3.10 comes from the table's own fallback, the same as in
    // VersionFallsBackToTheHighestNotAbove.
    EXPECT_DOUBLE_EQ(m_tabela.LerVersaoDeParams("NFCe", "MT", taProducao, "NfeStatusServico", 4.0), 3.10);
}

TEST_F(ServicesFixtureTest, TableIsLoadedOnceAndKept)
{
    // Constructing the table reads nothing; the first lookup loads the text.
    EXPECT_FALSE(m_tabela.Carregado());
    EXPECT_EQ(m_tabela.LerURLDeParams("NFCe", "MT", taProducao, "NfeAutorizacao", 4.0), "https://mt.example/aut4");
    EXPECT_TRUE(m_tabela.Carregado());
    // Replaces the configuration's text after the table has loaded it.
    m_config.WebServices().SetParams({"[NFCe_MT_P]", "NfeAutorizacao_4.00=https://outra.example"});
    // The table answers from the copy it loaded, so a later change to the configuration has no
    // effect until a reload.
    EXPECT_EQ(m_tabela.LerURLDeParams("NFCe", "MT", taProducao, "NfeAutorizacao", 4.0), "https://mt.example/aut4");
    m_tabela.CarregarParametrosServicos(false); // an explicit reload sees the new text
    EXPECT_EQ(m_tabela.LerURLDeParams("NFCe", "MT", taProducao, "NfeAutorizacao", 4.0), "https://outra.example");
}

class ServicesFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The temporary directory becomes the program folder, where the table looks for a
        // replacement file.
        setProgramFolder(m_dir.path());
    }
    // Cleared so that later tests do not keep pointing at a directory that QTemporaryDir deletes.
    void TearDown() override { setProgramFolder(QString()); }
    QTemporaryDir m_dir;
};

TEST_F(ServicesFileTest, FileInProgramFolderReplacesTheEmbeddedTable)
{
    // Any letter case of the resource's file name is found.
    QFile file(m_dir.path() + QStringLiteral("/FISCALNFESERVICOS.INI"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Lines end in CRLF, like the embedded text that the other fixtures split on CRLF.
    file.write("[NFCe_MT_P]\r\nNfeAutorizacao_4.00=https://arquivo.example/aut4\r\n");
    file.close();

    TConfiguracoesNFe config;
    // No text or file name is set, so the only source left besides the embedded table is the file
    // in the program folder.
    ServicesTable tabela(config);
    EXPECT_EQ(tabela.LerURLDeParams("NFCe", "MT", taProducao, "NfeAutorizacao", 4.0),
              "https://arquivo.example/aut4");
    // Nothing is merged: every other state fails.
    EXPECT_EQ(mensagemDe([&] { tabela.LerURLDeParams("NFCe", "PR", taProducao, "NfeAutorizacao", 4.0); }),
              "Sessão \"NFCe_PR_P\", não encontrada no arquivo \"FiscalNFeServicos\"");
}

TEST_F(ServicesFileTest, NamedFileAndEmbeddedTable)
{
    TConfiguracoesNFe config;
    // A named file takes the place of both the program-folder file and the embedded table.
    config.Arquivos().SetIniServicos(kFixture);
    ServicesTable tabela(config);
    EXPECT_EQ(tabela.LerURLDeParams("NFCe", "MT", taProducao, "NfeAutorizacao", 4.0), "https://mt.example/aut4");

    TConfiguracoesNFe semArquivo; // no file in the program folder: the table built into the program
    ServicesTable embutida(semArquivo);
    EXPECT_EQ(embutida.LerURLDeParams("NFCe", "MT", taProducao, "NfeAutorizacao", 4.0),
              "https://nfce.sefaz.mt.gov.br/nfcews/services/NfeAutorizacao4");
}

// --- The table built into the program ---------------------------------------------------------

const char *const kEstados[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                                "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};

class EmbeddedTableTest : public ::testing::Test
{
protected:
    // The resource is split on CRLF; splitting on LF alone would leave a carriage return at the
    // end of every key and address.
    void SetUp() override { m_config.WebServices().SetParams(textoEmbutido().split(QStringLiteral("\r\n"))); }
    // Static, so that SectionsAndRedirections can count sections in the same text the fixture
    // loaded.
    static QString textoEmbutido()
    {
        return QString::fromLatin1(LerRecursoDados(QStringLiteral("FiscalNFeServicos")));
    }

    TConfiguracoesNFe m_config;
    ServicesTable m_tabela{m_config};
};

TEST_F(EmbeddedTableTest, EveryStateHasItsAddressesInBothEnvironments)
{
    for (const char *uf : kEstados) {
        for (TTipoAmbiente amb : {taProducao, taHomologacao}) {
            // Label such as MT_P or MT_H, added to every failure so the failing state and
            // environment show.
            const QString info = QString::fromLatin1(uf) + (amb == taProducao ? "_P" : "_H");
            for (const char *modelo : {"NFCe", "NFe"}) {
                for (const char *servico : {"NfeAutorizacao", "NfeRetAutorizacao", "NfeStatusServico",
                                            "NfeConsultaProtocolo", "RecepcaoEvento"}) {
                    QString url;
                    // Both models are checked at 4.0 for the five core services, so a section or
                    // redirection missing for any state fails here.
                    EXPECT_NO_THROW(url = m_tabela.LerURLDeParams(modelo, uf, amb, servico, 4.0))
                        << modelo << " " << servico << " " << info.toStdString();
                    EXPECT_TRUE(url.startsWith("https://"))
                        << modelo << " " << servico << " " << info.toStdString();
                }
            }
            // Consumer addresses are asked at version 2.0, the version the QR code lookups use
            // throughout this file.
            EXPECT_FALSE(m_tabela.LerURLDeParams("NFCe", uf, amb, "URL-QRCode", 2.0).isEmpty())
                << info.toStdString();
            EXPECT_FALSE(m_tabela.LerURLDeParams("NFCe", uf, amb, "URL-ConsultaNFCe", 2.0).isEmpty())
                << info.toStdString();
        }
    }
}

TEST_F(EmbeddedTableTest, SectionsAndRedirections)
{
    EXPECT_EQ(m_tabela.LerURLDeParams("NFCe", "MT", taProducao, "URL-QRCode", 2.0),
              "http://www.sefaz.mt.gov.br/nfce/consultanfce");
    EXPECT_EQ(m_tabela.LerURLDeParams("NFCe", "PE", taProducao, "NfeAutorizacao", 4.0),
              "https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx");
    EXPECT_EQ(m_tabela.LerURLDeParams("NFe", "MA", taHomologacao, "NfeAutorizacao", 4.0),
              "https://hom.sefazvirtual.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx");
    EXPECT_EQ(m_tabela.LerURLDeParams("NFe", "AN", taProducao, "RecepcaoEvento", 4.0),
              "https://www.nfe.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx");
    EXPECT_EQ(m_tabela.LerURLDeParams("NFe", "SVC-RS", taProducao, "NfeAutorizacao", 4.0),
              "https://nfe.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx");
    // SP publishes a QR base per version: 2.00 for today's texts, 1.00 below it.
    EXPECT_EQ(m_tabela.LerVersaoDeParams("NFCe", "SP", taProducao, "URL-QRCode", 2.0), 2.0);
    // 1.5 lies between the 1.00 and 2.00 keys, so the lower one answers.
    EXPECT_EQ(m_tabela.LerVersaoDeParams("NFCe", "SP", taProducao, "URL-QRCode", 1.5), 1.0);
    EXPECT_EQ(m_tabela.LerVersaoDeParams("NFCe", "PR", taProducao, "URL-QRCode", 2.0), 2.0);

    // Santa Catarina authorises through SVRS, which publishes no QR-code or consultation address;
    // its sections keep the state's own ones beside the redirection, or no SC note could be signed.
    EXPECT_EQ(m_tabela.LerURLDeParams("NFCe", "SC", taProducao, "NfeAutorizacao", 4.0),
              "https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx");
    EXPECT_EQ(m_tabela.LerURLDeParams("NFCe", "SC", taProducao, "URL-QRCode", 2.0),
              "https://sat.sef.sc.gov.br/nfce/consulta");
    EXPECT_EQ(m_tabela.LerURLDeParams("NFCe", "SC", taHomologacao, "URL-QRCode", 2.0),
              "https://hom.sat.sef.sc.gov.br/nfce/consulta");
    EXPECT_EQ(m_tabela.LerURLDeParams("NFCe", "SC", taHomologacao, "URL-ConsultaNFCe", 2.0),
              "https://hom.sat.sef.sc.gov.br/nfce/consulta");
    // The SVRS section itself has no QR key, which is why the SC sections need their own.
    EXPECT_EQ(mensagemDe([&] { m_tabela.LerURLDeParams("NFCe", "SVRS", taProducao, "URL-QRCode", 2.0); }),
              "URL para o serviço \"URL-QRCode\" não encontrada na sessão \"NFCe_SVRS_P\" no arquivo "
              "\"FiscalNFeServicos\"");

    double versao = 4.0;
    QString url, servico, acao;
    m_tabela.LerServicoDeParams("NFe", "BA", taProducao, "NfeStatusServico", versao, url, servico, acao);
    EXPECT_EQ(servico, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4");
    EXPECT_EQ(acao, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/NfeStatusServicoNF");
    // versao is not reset, so this lookup asks for whatever version the previous call reported.
    m_tabela.LerServicoDeParams("NFCe", "AC", taProducao, "NfeAutorizacao", versao, url, servico, acao);
    EXPECT_EQ(acao, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote");

    // Counts section headers as lines starting with a bracket in the raw embedded text.
    int secoes = 0;
    for (const QString &line : textoEmbutido().split(QStringLiteral("\r\n")))
        if (line.startsWith(QLatin1Char('[')))
            ++secoes;
    EXPECT_EQ(secoes, 129); // with the national environment of the NFC-e (NFCe_AN_P, NFCe_AN_H)
    // An unknown resource name yields empty data rather than an exception.
    EXPECT_TRUE(LerRecursoDados(QStringLiteral("OUTRO")).isEmpty());
}

} // namespace

// The built-in QR-code and consultation addresses are the ones the states publish, as the local
// authority simulator keeps them in its own table (a wrong address would be refused with 395 or
// 878 by the real authority).
TEST_F(EmbeddedTableTest, ConsumerAddressesAreTheOnesTheStatesPublish)
{
    // A CSV in the source tree with four fields per line: state, environment code, QR address and
    // consultation address.
    QFile f(QStringLiteral(CORVANE_SOURCE_DIR "/scripts/sefaz_enderecos_nfce.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int linhas = 0;
    // Split on LF only; trimmed() then removes the CR of CRLF lines and the surrounding spaces.
    for (const QByteArray &bruta : f.readAll().split('\n')) {
        const QString linha = QString::fromUtf8(bruta).trimmed();
        // Blank lines and lines starting with # are skipped and not counted.
        if (linha.isEmpty() || linha.startsWith(u'#'))
            continue;
        const QStringList c = linha.split(u';');
        // A malformed line stops the test instead of indexing past the fields.
        ASSERT_EQ(c.size(), 4) << linha.toStdString();
        SCOPED_TRACE(linha.toStdString());
        // Environment code 1 is production; any other value is read as homologation.
        const TTipoAmbiente amb = c[1] == QLatin1String("1") ? taProducao : taHomologacao;
        EXPECT_EQ(m_tabela.LerURLDeParams("NFCe", c[0], amb, "URL-QRCode", 2.0), c[2]);
        EXPECT_EQ(m_tabela.LerURLDeParams("NFCe", c[0], amb, "URL-ConsultaNFCe", 2.0), c[3]);
        ++linhas;
    }
    // Each of the 27 states must appear once per environment, so a missing or extra line changes
    // the count.
    EXPECT_EQ(linhas, 27 * 2);
}
