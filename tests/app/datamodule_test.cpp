/*
 * Tests Tfrmmodulo's start-up (DataModuleCreate): it opens the terminal's local database, reads
 * the PARAMETROS terminal row and the CONFIG settings row into the process-wide Globais, and shows
 * a message when something fails. Because the start-up writes into those shared globals, they are
 * reset around each test and each table-driven case. Each case builds a fresh TestProgramFolder,
 * seeds rows with folder.exec, answers dialogs through ScriptedDialogService, then inspects
 * globais() and the module. Further tests cover the column lookup helpers, the
 * LerParametro/GravarParametro name/value rows in CONFIG, and a refused NFC-e configuration being
 * kept until a later attempt succeeds.
 */
#include "platform/ui/erros.h"
#include "app/globais.h"
#include "platform/ui/kdialog.h"
#include "platform/database/parametros.h"
#include "app/tfrmmodulo.h"
#include "platform/ui/scripteddialogservice.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace corvane::app;
using corvane::db::GravarParametro;
using corvane::db::LerParametro;
using corvane::test::TestProgramFolder;
using corvane::ui::ScriptedDialogService;

namespace {

// Captures the text of every TfrmDialog shown and answers it with Enter.
struct KDialogsVistos
{
    // Texts in the order the dialogs appeared; forms of any other class are accepted without being
    // recorded.
    QStringList textos;
    explicit KDialogsVistos(ScriptedDialogService &dialogs)
    {
        // Replaces the service's default form handler with a lambda capturing this, so the object
        // must outlive every dialog it is meant to see.
        dialogs.setDefaultFormHandler([this](QDialog &form) {
            if (auto *d = qobject_cast<corvane::ui::TfrmDialog *>(&form))
                textos << d->lb_mensagem()->text();
            return int(QDialog::Accepted);
        });
    }
};

class DataModuleTest : public ::testing::Test
{
protected:
    // Globais is shared by every test, so it is reset before and after each one to keep a
    // start-up's values from leaking into the next test.
    void SetUp() override { reiniciaGlobais(); }
    void TearDown() override { reiniciaGlobais(); }
};

// One table-driven case: the rows to seed, and the expectations on the resulting globals and
// module.
struct CasoTerminal
{
    const char *name;
    const char *parametros; // INSERT of the terminal row
    const char *config;     // INSERT of the settings row, or nullptr
    std::function<void(const Globais &, const Tfrmmodulo &)> check;
};

TEST_F(DataModuleTest, TerminalRowGivesTheGlobals)
{
    // Three cases: a row with only COD_CAIXA, a row with the switch columns set to 1, and codes
    // outside the known ranges. In these rows a NULL or 0 switch column reads as on and 1 as off.
    const CasoTerminal casos[] = {
        {"NULL columns read as 0: switches on",
         "INSERT INTO PARAMETROS (COD_CAIXA) VALUES (12)", nullptr,
         [](const Globais &g, const Tfrmmodulo &m) {
             EXPECT_EQ(g.CodCaixa, 12);
             // COD_CAIXA is padded to three digits after CX: 12 gives CX012 and 7 gives CX007,
             // while 1234 keeps all four digits.
             EXPECT_EQ(g.SerieCaixa, QStringLiteral("CX012"));
             EXPECT_TRUE(g.BloqueiaEstoqueNegativo);
             EXPECT_TRUE(g.FechamentoAgrupaVendedor);
             EXPECT_TRUE(g.ExibeEstoqueVenda);
             EXPECT_TRUE(g.hab_touch);
             EXPECT_TRUE(g.AutorizaCanItem && g.AutorizaCanCupom && g.AutorizaDescAcres && g.AutorizaFechamento);
             EXPECT_TRUE(g.CadastraCheque && g.CadastraCred && g.HabLogo);
             EXPECT_TRUE(g.ModuloAtivado);
             EXPECT_TRUE(g.HabTEF);
             EXPECT_FALSE(g.UsaTefTecban);
             EXPECT_FALSE(g.EnviaEmailFechamento);
             // NULL CONFERE_CASA_DECIMAL gives 2 decimals; the values used elsewhere, 5 and 1,
             // both give 3.
             EXPECT_EQ(g.CasasDecimais, 2);
             EXPECT_EQ(g.SufixoDanfe, QString());
             EXPECT_EQ(g.TipoImpressora, SemImpressora);
             EXPECT_EQ(g.GavetaImpressora, SemGaveta);
             EXPECT_EQ(g.DescAcres, QString());
             EXPECT_FALSE(g.ServidorConectado);
             // No settings row: the name lists are absent, the CONFIG switches off.
             EXPECT_FALSE(g.FormasCheque.has_value());
             EXPECT_FALSE(g.MudaQtde);
             // The scale keeps its design values.
             EXPECT_FALSE(m.configuracaoBalanca().Modelo.has_value());
             EXPECT_EQ(m.configuracaoBalanca().Porta, QStringLiteral("COM1"));
         }},
        {"switches off, 3 decimals, 48mm, long terminal number",
         "INSERT INTO PARAMETROS (COD_CAIXA, IMPRESSORA_TIPO, GAVETA_TIPO, CAIXA_ALOGIN, DANFE_COPIAS, "
         "BLOCK_ESTQ_NEG, FECHAMENTO_AGRUPARVENDEDOR, EXIBE_ESTQ_VENDA, DESC_ACRES, TIPODANFENFCE, HAB_TOUCH, "
         "AUTORIZA_CAN_ITEM, AUTORIZA_CAN_CUPOM, AUTORIZA_DESC_ACRES, AUTORIZA_FECHAMENTO, CADASTRA_CHEQUE, "
         "CADASTRA_CRED, HAB_LOGO, CAMINHO_LOGO, MODULO_ATIVADO, CONFERE_CASA_DECIMAL, HAB_TEF, EMAIL_OP, "
         "EMAIL_ENDREC, BALANCA_NDIGITOS) VALUES (1234, 1, 1, 1, 2, 1, 1, 1, '1111', 2, 1, 1, 1, 1, 1, 1, 1, 1, "
         "'logo.bmp', 1, 5, 1, '1', 'caixa@loja.com', 5)",
         "INSERT INTO CONFIG (CODIGO, PARNOM, USA_TEF_TECBAN, MUDA_QTDE, MUDA_UNITARIO, MUDA_TOTAL) "
         "VALUES (0, NULL, 1, 1, 0, 2)",
         [](const Globais &g, const Tfrmmodulo &) {
             EXPECT_EQ(g.SerieCaixa, QStringLiteral("CX1234"));
             EXPECT_FALSE(g.BloqueiaEstoqueNegativo || g.FechamentoAgrupaVendedor || g.ExibeEstoqueVenda);
             EXPECT_FALSE(g.hab_touch || g.HabLogo || g.ModuloAtivado || g.HabTEF);
             EXPECT_FALSE(g.AutorizaCanItem || g.AutorizaCanCupom || g.AutorizaDescAcres || g.AutorizaFechamento);
             EXPECT_FALSE(g.CadastraCheque || g.CadastraCred);
             EXPECT_FALSE(g.UsaTefTecban); // only with HAB_TEF on
             EXPECT_EQ(g.CasasDecimais, 3);
             // TIPODANFENFCE 2 selects the 48mm suffix with its leading space; 7 in the next case
             // is unknown and leaves it empty.
             EXPECT_EQ(g.SufixoDanfe, QStringLiteral(" 48mm"));
             // Code 1 maps to the non-fiscal printer and drawer; codes 2 and 5 in the next case
             // are kept raw in iImpressora and iGaveta but leave the kinds at none.
             EXPECT_EQ(g.TipoImpressora, NaoFiscal);
             EXPECT_EQ(g.GavetaImpressora, GavImpNaoFiscal);
             EXPECT_EQ(g.CaixaAutoLogin, 1);
             EXPECT_EQ(g.CopiasDanfe, 2);
             EXPECT_EQ(g.DescAcres, QStringLiteral("1111"));
             EXPECT_EQ(g.CaminhoLogo, QStringLiteral("logo.bmp"));
             // EMAIL_OP '1' turns the closing e-mail on; '0' in the next case leaves it off.
             EXPECT_TRUE(g.EnviaEmailFechamento);
             EXPECT_EQ(g.EmailDestinatario, QStringLiteral("caixa@loja.com"));
             EXPECT_EQ(g.BalancaDigitos, 5);
             EXPECT_TRUE(g.MudaQtde);
             EXPECT_FALSE(g.MudaUnitario);
             EXPECT_FALSE(g.MudaTotal); // only 1 is on
         }},
        {"unknown codes leave kinds and suffix; TEF with TecBan; the scale configured",
         "INSERT INTO PARAMETROS (COD_CAIXA, IMPRESSORA_TIPO, GAVETA_TIPO, TIPODANFENFCE, HAB_TEF, EMAIL_OP, "
         "BALANCA_MODELO, BALANCA_VELOCIDADE, BALANCA_PORTA, BALANCA_TIMEOUT) "
         "VALUES (7, 2, 5, 7, 0, '0', 3, 9600, 'COM3', 2500)",
         "INSERT INTO CONFIG (CODIGO, PARNOM, USA_TEF_TECBAN, SENHA_DESCONTO, DESCONTO_MAXIMO, "
         "TOTALIZADOR_SANGRIA, NOME_TOTALIZADOR_NF_RECEBIMENTO, FORMA_CARTAO_CREDITO, FORMA_DINHEIRO, "
         "FORMA_OUTRAS) VALUES (0, NULL, 1, 1, 12.5, 'SA', 'RECEBIMENTO', "
         "'\"CARTAO VISA\",\"CARTAO MASTER\"', 'DINHEIRO', 'CARTAO VISA')",
         [](const Globais &g, const Tfrmmodulo &m) {
             EXPECT_EQ(g.SerieCaixa, QStringLiteral("CX007"));
             EXPECT_EQ(g.iImpressora, 2);
             EXPECT_EQ(g.TipoImpressora, SemImpressora);
             EXPECT_EQ(g.iGaveta, 5);
             EXPECT_EQ(g.GavetaImpressora, SemGaveta);
             EXPECT_EQ(g.SufixoDanfe, QString());
             EXPECT_TRUE(g.HabTEF);
             // HAB_TEF 0 switches TEF on, which lets the settings row's USA_TEF_TECBAN 1 take
             // effect.
             EXPECT_TRUE(g.UsaTefTecban);
             EXPECT_FALSE(g.EnviaEmailFechamento);
             EXPECT_EQ(g.SenhaDesconto, 1);
             EXPECT_DOUBLE_EQ(g.DescontoMaximo, 12.5);
             EXPECT_EQ(g.TotalizadorSangria, QStringLiteral("SA"));
             EXPECT_EQ(g.NomeTotalizadorNFRecebimento, QStringLiteral("RECEBIMENTO"));
             ASSERT_TRUE(g.FormasCartaoCredito.has_value());
             // A quoted list splits on commas and keeps the spaces inside the quotes; the unquoted
             // FORMA_OUTRAS splits on the space instead, giving two names.
             EXPECT_EQ(*g.FormasCartaoCredito, QStringList({"CARTAO VISA", "CARTAO MASTER"}));
             EXPECT_EQ(*g.FormasDinheiro, QStringList({"DINHEIRO"}));
             EXPECT_EQ(*g.FormasOutras, QStringList({"CARTAO", "VISA"}));
             // With a settings row present, a NULL list column gives an empty list, not the absent
             // one of the first case.
             ASSERT_TRUE(g.FormasCheque.has_value());
             EXPECT_TRUE(g.FormasCheque->isEmpty());
             const corvane::devices::ConfiguracaoBalanca b = m.configuracaoBalanca();
             EXPECT_EQ(b.Modelo, 3);
             EXPECT_EQ(b.Velocidade, 9600);
             EXPECT_EQ(b.Porta, QStringLiteral("COM3"));
             // Ativa stays false even though model, speed and port are all configured.
             EXPECT_FALSE(b.Ativa);
             EXPECT_EQ(g.BalancaTimeout, 2500);
         }},
    };
    for (const CasoTerminal &caso : casos) {
        SCOPED_TRACE(caso.name);
        // Reset inside the loop as well, because the cases share one test and each would otherwise
        // start from the previous case's globals.
        reiniciaGlobais();
        // A fresh program folder per case, so no rows from earlier cases are present.
        TestProgramFolder folder;
        folder.exec(folder.local(), QString::fromUtf8(caso.parametros));
        // A name/value row never stands in for the settings row.
        folder.exec(folder.local(),
                    QStringLiteral("INSERT INTO CONFIG (CODIGO, PARNOM, PARVAL, PARTIP, USA_TEF_TECBAN, MUDA_QTDE) "
                                   "VALUES (1, 'X', '1', 'I', 1, 1)"));
        if (caso.config)
            folder.exec(folder.local(), QString::fromUtf8(caso.config));
        ScriptedDialogService dialogs;
        Tfrmmodulo modulo;
        // DataModuleCreate returns true here even though it reports the payment-form error checked
        // next.
        ASSERT_TRUE(modulo.DataModuleCreate());
        // No mask (FORMAS_PGTO NULL) in these rows: the payment-form table tells its error,
        // and nothing else is told.
        EXPECT_EQ(dialogs.messageTexts(), QStringList{QStringLiteral("Erro ao carregar formas de pagamento")});
        const Globais &g = globais();
        // The application folder ends with a slash; with no CFG folder present, the cfg path uses
        // lowercase cfg.
        EXPECT_EQ(g.PastaAplicativo, folder.path() + QLatin1Char('/'));
        EXPECT_EQ(g.CaminhoCfgIni, folder.path() + QStringLiteral("/cfg/cfg.ini"));
        caso.check(g, modulo);
    }
}

// The configuration folder of an installation is "CFG": the path names the folder that is
// there, whatever its letter case.
TEST_F(DataModuleTest, CfgFolderAsInstalled)
{
    TestProgramFolder folder;
    folder.exec(folder.local(), QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA) VALUES (1)"));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("CFG")));
    ScriptedDialogService dialogs;
    Tfrmmodulo modulo;
    ASSERT_TRUE(modulo.DataModuleCreate());
    EXPECT_EQ(globais().PastaCfg, folder.path() + QStringLiteral("/CFG"));
    EXPECT_EQ(globais().CaminhoCfgIni, folder.path() + QStringLiteral("/CFG/cfg.ini"));
}

TEST_F(DataModuleTest, FailedConnectionTellsAndAnswersFalse)
{
    // One folder serves both cases: the second removes whatever the first left before writing its
    // own file.
    TestProgramFolder folder;
    struct Caso { const char *name; std::function<void()> estraga; };
    const Caso casos[] = {
        {"no database file", [&] { QFile::remove(folder.localDatabasePath()); }},
        {"not a database", [&] {
             QFile::remove(folder.localDatabasePath());
             QFile f(folder.localDatabasePath());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // 8192 bytes of 'x': a file that exists at the database path but is not a database.
             f.write(QByteArray(8192, 'x'));
         }},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.name);
        caso.estraga();
        ScriptedDialogService dialogs;
        KDialogsVistos vistos(dialogs);
        Tfrmmodulo modulo;
        // A connection failure makes DataModuleCreate return false after exactly one TfrmDialog.
        EXPECT_FALSE(modulo.DataModuleCreate());
        ASSERT_EQ(vistos.textos.size(), 1);
        EXPECT_EQ(vistos.textos.at(0),
                  QStringLiteral("Não foi possível conectar ao banco de dados local!\r\n O sistema será finalizado!"));
        EXPECT_EQ(dialogs.calls().at(0).caption, QStringLiteral("Corvane"));
        // No connection is left open after the failure.
        EXPECT_FALSE(modulo.conexao().isOpen());
    }
}

// Past the connection a failure is told and the start-up goes on with what could be read.
TEST_F(DataModuleTest, ErrorsPastTheConnectionAreToldAndTheStartGoesOn)
{
    struct Caso
    {
        const char *name;
        const char *estraga; // DDL that breaks a table the creation reads after the connection
        const char *inicioMensagem;
        std::function<void(const Globais &)> check;
    };
    const Caso casos[] = {
        {"CONFIG without an expected column", "ALTER TABLE CONFIG DROP MUDA_QTDE",
         "Erro ao ler as configurações da loja: ",
         [](const Globais &g) {
             // The terminal switches read after the payment forms are still read.
             EXPECT_EQ(g.SerieCaixa, QStringLiteral("CX004"));
             // CONFERE_CASA_DECIMAL 1 gives 3 decimals and HAB_TEF 1 turns TEF off, as in the
             // terminal-row cases.
             EXPECT_EQ(g.CasasDecimais, 3);
             EXPECT_FALSE(g.HabTEF);
         }},
        {"PARAMETROS without a column of the late switches", "ALTER TABLE PARAMETROS DROP HAB_TEF",
         "Erro ao ler os parâmetros do caixa: ",
         [](const Globais &g) {
             // The settings and the switches read before it are in place.
             EXPECT_EQ(g.CodCaixa, 4);
             EXPECT_EQ(g.CaixaAutoLogin, 1);
             EXPECT_TRUE(g.MudaQtde);
             EXPECT_EQ(g.DescontoMaximo, 7.5);
         }},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.name);
        reiniciaGlobais();
        TestProgramFolder folder;
        // FORMAS_PGTO '1' gives the payment-form table a mask, so its error is not shown and the
        // broken table's message is the only one.
        folder.exec(folder.local(),
                    QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, CAIXA_ALOGIN, CONFERE_CASA_DECIMAL, HAB_TEF, "
                                   "FORMAS_PGTO) VALUES (4, 1, 1, 1, '1');"
                                   "INSERT INTO CONFIG (CODIGO, PARNOM, MUDA_QTDE, DESCONTO_MAXIMO, FORMA_DINHEIRO) "
                                   "VALUES (0, NULL, 1, 7.5, 'DINHEIRO')"));
        QSqlDatabase local = folder.local();
        // The DDL runs in its own transaction and is committed before the module connects, so the
        // start-up sees the altered table.
        ASSERT_TRUE(local.transaction());
        {
            QSqlQuery ddl(local);
            ASSERT_TRUE(ddl.exec(QString::fromLatin1(caso.estraga))) << ddl.lastError().text().toStdString();
        }
        ASSERT_TRUE(local.commit());
        ScriptedDialogService dialogs;
        KDialogsVistos vistos(dialogs);
        Tfrmmodulo modulo;
        // The start-up still answers true and keeps its connection open after such a read error.
        EXPECT_TRUE(modulo.DataModuleCreate());
        EXPECT_TRUE(modulo.conexao().isOpen());
        ASSERT_EQ(vistos.textos.size(), 1) << vistos.textos.join('|').toStdString();
        // Only the prefix is compared; the text after it is not fixed by the test.
        EXPECT_TRUE(vistos.textos.at(0).startsWith(QString::fromUtf8(caso.inicioMensagem)))
            << vistos.textos.at(0).toStdString();
        caso.check(globais());
    }
}

TEST_F(DataModuleTest, ColumnLookups)
{
    TestProgramFolder folder;
    folder.exec(folder.local(), QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, LOCKUM_APP, BANCO_HOST) "
                                               "VALUES (3, 1, 'servidor')"));
    ScriptedDialogService dialogs;
    Tfrmmodulo modulo;
    ASSERT_TRUE(modulo.DataModuleCreate());
    // Arguments are column, table, key column and key value, here the PARAMETROS row with
    // COD_CAIXA 3.
    EXPECT_EQ(modulo.RetornaIntegerTabela("LOCKUM_APP", "PARAMETROS", "COD_CAIXA", 3), 1);
    EXPECT_EQ(modulo.RetornaIntegerTabela("TIPO_Z", "PARAMETROS", "COD_CAIXA", 3), 0);      // NULL
    EXPECT_EQ(modulo.RetornaIntegerTabela("LOCKUM_APP", "PARAMETROS", "COD_CAIXA", 4), 0);  // no row
    EXPECT_EQ(modulo.RetornaStringTabela("BANCO_HOST", "PARAMETROS", "COD_CAIXA", 3), QStringLiteral("servidor"));
    EXPECT_EQ(modulo.RetornaStringTabela("NFCE_UF", "PARAMETROS", "COD_CAIXA", 3), QString());
    // RetornaCampoTabela takes no key; PARAMETROS holds only the row with COD_CAIXA 3.
    EXPECT_EQ(modulo.RetornaCampoTabela("COD_CAIXA", "PARAMETROS").toInt(), 3);
    // An empty ADM table gives an invalid QVariant rather than a default value.
    EXPECT_FALSE(modulo.RetornaCampoTabela("CODIGO", "ADM").isValid());
    // Names are constants of the callers: anything else is refused before reaching the database.
    EXPECT_THROW(modulo.RetornaIntegerTabela("1; DELETE FROM PARAMETROS", "PARAMETROS", "COD_CAIXA", 3),
                 corvane::db::DatabaseError);
    // A well-formed but unknown column name is refused the same way as an injected statement.
    EXPECT_THROW(modulo.RetornaIntegerTabela("NAO_EXISTE", "PARAMETROS", "COD_CAIXA", 3), corvane::db::DatabaseError);
    // After the refusals, the module still answers ordinary lookups.
    EXPECT_EQ(modulo.RetornaCampoTabela("COD_CAIXA", "PARAMETROS").toInt(), 3);
}

TEST_F(DataModuleTest, LerParametroAndGravarParametro)
{
    TestProgramFolder folder;
    folder.exec(folder.local(), QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA) VALUES (1)"));
    folder.exec(folder.local(), QStringLiteral("INSERT INTO CONFIG (CODIGO, PARNOM) VALUES (0, NULL)"));
    ScriptedDialogService dialogs;
    Tfrmmodulo modulo;
    ASSERT_TRUE(modulo.DataModuleCreate());

    // Missing on first read: inserted with the default, read back.
    QVariant valor;
    LerParametro(QStringLiteral("NOVO"), QStringLiteral("I"), 5, valor);
    EXPECT_EQ(valor, QVariant(5));
    QSqlQuery q(folder.local());
    ASSERT_TRUE(q.exec("SELECT CODIGO, PARVAL, PARTIP FROM CONFIG WHERE PARNOM = 'NOVO'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("5"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("I"));
    // Frees this query's result before the parameter writes that follow.
    q.finish();

    struct Caso { const char *nome; const char *tipo; QVariant gravado; QVariant esperado; };
    const Caso casos[] = {
        {"P_TEXTO", "C", QStringLiteral("O'Brien; --"), QStringLiteral("O'Brien; --")},
        {"P_NUM", "N", 3.25, 3.25},
        {"P_DATA", "D", QDate(2026, 2, 28), QDate(2026, 2, 28)},
        {"P_BOOL", "b", true, true},
        {"P_INT", "I", 42, 42},
    };
    for (const Caso &caso : casos) {
        GravarParametro(QString::fromLatin1(caso.nome), QString::fromLatin1(caso.tipo), caso.gravado);
        LerParametro(QString::fromLatin1(caso.nome), QString::fromLatin1(caso.tipo), QVariant(), valor);
        EXPECT_EQ(valor, caso.esperado) << caso.nome;
    }
    // An update keeps one row per name and leaves the settings row alone.
    GravarParametro(QStringLiteral("P_INT"), QStringLiteral("I"), 43);
    LerParametro(QStringLiteral("P_INT"), QStringLiteral("I"), 0, valor);
    EXPECT_EQ(valor, QVariant(43));
    ASSERT_TRUE(q.exec("SELECT COUNT(*), SUM(CASE WHEN PARNOM IS NULL THEN 1 ELSE 0 END) FROM CONFIG"));
    ASSERT_TRUE(q.next());
    // Seven rows: the settings row, NOVO and the five parameters, with P_INT updated in place;
    // only the settings row has a NULL PARNOM.
    EXPECT_EQ(q.value(0).toInt(), 7);
    EXPECT_EQ(q.value(1).toInt(), 1);
    q.finish();

    // A stored text that does not convert: the reader says so with the operator's message and
    // shows nothing itself (the window that asked tells the operator).
    folder.exec(folder.local(), QStringLiteral("INSERT INTO CONFIG (CODIGO, PARNOM, PARVAL, PARTIP) "
                                               "VALUES (1, 'RUIM', 'abc', 'I')"));
    // Dialog count before the failing read, to show that the reader itself opens nothing.
    const qsizetype caixas = dialogs.calls().size();
    try {
        LerParametro(QStringLiteral("RUIM"), QStringLiteral("I"), 0, valor);
        ADD_FAILURE() << "an unreadable parameter was read";
    } catch (const corvane::db::ParametroIlegivel &e) {
        // mensagem() carries the operator-facing text for the calling window to show.
        EXPECT_EQ(e.mensagem(), QStringLiteral("Erro de leitura de parâmetro da função LerParametro()"));
    }
    EXPECT_EQ(dialogs.calls().size(), caixas);
}

TEST_F(DataModuleTest, LerParametroDoesNotLoopWhenTheInsertDoesNotShow)
{
    // A trigger that swallows the insert: the read must end with an error, not recurse.
    TestProgramFolder folder;
    folder.exec(folder.local(), QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA) VALUES (1)"));
    ScriptedDialogService dialogs;
    Tfrmmodulo modulo;
    ASSERT_TRUE(modulo.DataModuleCreate());
    QSqlDatabase local = folder.local();
    ASSERT_TRUE(local.transaction());
    {
        QSqlQuery ddl(local);
        ASSERT_TRUE(ddl.exec(QStringLiteral(
            "CREATE TRIGGER CONFIG_ENGOLE FOR CONFIG BEFORE INSERT AS BEGIN NEW.PARNOM = NEW.PARNOM || '_X'; END")))
            << ddl.lastError().text().toStdString();
    }
    ASSERT_TRUE(local.commit());
    QVariant valor;
    EXPECT_THROW(LerParametro(QStringLiteral("SUMIDO"), QStringLiteral("I"), 1, valor), corvane::db::DatabaseError);
}

} // namespace

// A refused NFC-e configuration is kept and named until a later one succeeds: the component
// still holds its start-up state and environment, so no note may be issued meanwhile.
TEST_F(DataModuleTest, RefusedNFCeConfigurationIsNamedUntilFixed)
{
    TestProgramFolder folder;
    // NFCE_AMBIENTE 5 is the value the configuration refuses; 1 is accepted further down.
    folder.exec(folder.local(), QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, NFCE_FORMA_EMISSAO, NFCE_AMBIENTE, "
                                               "NFCE_UF) VALUES (3, 1, 5, 'SP')"));
    ScriptedDialogService dialogs;
    Tfrmmodulo modulo;
    ASSERT_TRUE(modulo.DataModuleCreate());
    EXPECT_TRUE(modulo.NFCeConfigurada()); // nothing refused yet
    EXPECT_ANY_THROW(modulo.ConfigurarNFCe());
    // A refusal clears the configured state and keeps a message naming the table, column and
    // value.
    EXPECT_FALSE(modulo.NFCeConfigurada());
    EXPECT_TRUE(modulo.RecusaConfiguracaoNFCe().contains(QStringLiteral("PARAMETROS.NFCE_AMBIENTE = 5")))
        << modulo.RecusaConfiguracaoNFCe().toStdString();

    folder.exec(folder.local(), QStringLiteral("UPDATE PARAMETROS SET NFCE_AMBIENTE = 1 WHERE COD_CAIXA = 3"));
    // Called again after the row is fixed; success marks the component configured and passes the
    // settings on, UF included.
    modulo.ConfigurarNFCe();
    EXPECT_TRUE(modulo.NFCeConfigurada());
    EXPECT_EQ(modulo.FiscalNFCe().Configuracoes().WebServices().UF(), QStringLiteral("SP"));
}
