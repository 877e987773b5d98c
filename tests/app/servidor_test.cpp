// The shop server's connection of the data module, against a real Firebird server and
// against the embedded default.
#include "platform/ui/erros.h"
#include "app/globais.h"
#include "app/tfrmmodulo.h"
#include "platform/core/inifile.h"
#include "platform/ui/scripteddialogservice.h"
#include "support/servidor_firebird.h"
#include "support/test_database.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace corvane::app;
using corvane::test::BaseServidorTeste;
using corvane::test::TestProgramFolder;
using corvane::ui::ScriptedDialogService;

namespace {

// Asks Firebird which protocol the attachment uses: TCPv4 over the network, NULL (read as an empty
// string) when embedded, and erro when the query fails or returns no row.
QString protocolo(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL') FROM RDB$DATABASE")) || !q.next())
        return QStringLiteral("erro");
    return q.value(0).toString();
}

class ServidorTest : public ::testing::Test
{
protected:
    void SetUp() override { reiniciaGlobais(); }
    void TearDown() override { reiniciaGlobais(); }
};

// configuraTerminal points the local terminal at the test server, and the C000000 row is written
// there directly, as another till would write it.
TEST_F(ServidorTest, ConectaBaseServidorOnTheShopServer)
{
    BaseServidorTeste base;
    ASSERT_TRUE(base.valida()) << base.erro().toStdString();
    TestProgramFolder folder;
    folder.exec(folder.local(), QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA) VALUES (1)"));
    base.configuraTerminal(folder.local());
    base.exec(QStringLiteral("INSERT INTO C000000 (CODIGO, SEQUENCIA) VALUES ('000777', 41)"));

    ScriptedDialogService dialogs;
    Tfrmmodulo modulo;
    ASSERT_TRUE(modulo.DataModuleCreate());
    modulo.ConectaBaseServidor();
    EXPECT_TRUE(globais().ServidorConectado);
    // Both connections reach the server over the network and see what another till wrote.
    EXPECT_EQ(protocolo(modulo.Conexao_Servidor()), QStringLiteral("TCPv4"));
    EXPECT_EQ(protocolo(modulo.zBASE()), QStringLiteral("TCPv4"));
    // The SEQUENCIA 41 stored for code 000777 comes back zero-padded to six digits.
    EXPECT_EQ(modulo.codifica(QStringLiteral("000777")), QStringLiteral("000041"));

    // Disconnecting closes the data connection only; its next use opens it again.
    modulo.DesconectaBaseServidor();
    // After the disconnect the data connection stays open and the flag stays set; the next query
    // reopens the server connection over TCP.
    EXPECT_TRUE(modulo.zBASE().isOpen());
    EXPECT_TRUE(globais().ServidorConectado);
    EXPECT_EQ(protocolo(modulo.Conexao_Servidor()), QStringLiteral("TCPv4"));
}

TEST_F(ServidorTest, FailuresRaiseAndLeaveTheFlag)
{
    BaseServidorTeste base;
    ASSERT_TRUE(base.valida()) << base.erro().toStdString();
    // Each case throws DatabaseError, leaves ServidorConectado false and leaves the server
    // connection closed: a wrong password set through the Servidor/Senha ini key, a path that does
    // not exist, and an empty path.
    struct Caso
    {
        const char *nome;
        bool senhaErrada;
        const char *caminho; // nullptr: the test database
    } casos[] = {
        {"wrong password", true, nullptr},
        {"no such database", false, "/nao/existe/BASE.FDB"},
        {"no path configured", false, ""},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        reiniciaGlobais();
        TestProgramFolder folder;
        folder.exec(folder.local(), QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA) VALUES (1)"));
        base.configuraTerminal(folder.local());
        // A null path keeps what configuraTerminal wrote, while an empty string overwrites it with
        // an empty path.
        if (caso.caminho)
            folder.exec(folder.local(), QStringLiteral("UPDATE PARAMETROS SET BANCO_CAMINHO_BASE = '%1'")
                                            .arg(QLatin1String(caso.caminho)));
        if (caso.senhaErrada) {
            corvane::IniFile ini(folder.path() + QStringLiteral("/CFG/cfg.ini"));
            ini.writeString(QStringLiteral("Servidor"), QStringLiteral("Senha"), QStringLiteral("errada"));
            ini.save();
        }
        ScriptedDialogService dialogs;
        Tfrmmodulo modulo;
        ASSERT_TRUE(modulo.DataModuleCreate());
        EXPECT_THROW(modulo.ConectaBaseServidor(), corvane::db::DatabaseError);
        EXPECT_FALSE(globais().ServidorConectado);
        EXPECT_FALSE(modulo.Conexao_Servidor().isOpen());
    }
}

// No host: the file named by a Windows path below the program folder, opened in-process.
TEST_F(ServidorTest, EmptyHostOpensTheFileEmbedded)
{
    TestProgramFolder folder(true);
    // An empty host with a backslash path relative to the program folder resolves to
    // serverDatabasePath.
    folder.exec(folder.local(), QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, BANCO_HOST, BANCO_CAMINHO_BASE) "
                                               "VALUES (1, '', 'BD\\BASE.FDB')"));
    ScriptedDialogService dialogs;
    Tfrmmodulo modulo;
    ASSERT_TRUE(modulo.DataModuleCreate());
    modulo.ConectaBaseServidor();
    EXPECT_TRUE(globais().ServidorConectado);
    EXPECT_TRUE(protocolo(modulo.Conexao_Servidor()).isEmpty()); // NULL: no network
    EXPECT_EQ(modulo.configuracaoServidor().path, folder.serverDatabasePath());
}

} // namespace
