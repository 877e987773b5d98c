/*
 * Tests how the payment methods are built from the per-type name lists in Globais and a mask
 * string, and how a name is looked up back to its type. montaFormasPgto walks the lists in a fixed
 * order and uses one mask character per name. tipoDaForma searches the rows it built. The last
 * test runs the same path through Tfrmmodulo::DataModuleCreate on a real database, reading CONFIG
 * and PARAMETROS, and checks the message shown when a piece is missing.
 */
#include "core/formaspgto.h"
#include "app/globais.h"
#include "app/tfrmmodulo.h"
#include "platform/ui/scripteddialogservice.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

using namespace corvane::app;
using namespace corvane::core;
using corvane::test::TestProgramFolder;
using corvane::ui::ScriptedDialogService;

namespace {

// The one message the data module shows when the payment-method table cannot be built; the last
// test expects exactly this text and no other.
const QString MensagemErro = QStringLiteral("Erro ao carregar formas de pagamento");

// Rows as "id:Nome:tipo" for compact comparison.
QStringList linhas(const QList<FormaPgto> &formas)
{
    QStringList result;
    for (const FormaPgto &f : formas) {
        result << QStringLiteral("%1:%2:%3").arg(f.id).arg(f.Nome).arg(f.forma_tipo);
        EXPECT_TRUE(f.Valor_Acumulado.isNull());
        EXPECT_TRUE(f.Valor_Ultimo_Cupom.isNull());
    }
    return result;
}

// Empty lists are present but hold no names, so they take no mask character; resetting a list
// makes it absent, which the first test shows is an error.
Globais listasExemplo()
{
    Globais g;
    g.FormasDinheiro = QStringList{"DINHEIRO"};
    g.FormasCheque = QStringList{"CHEQUE"};
    g.FormasCartaoCredito = QStringList{"VISA", "MASTER"};
    g.FormasCartaoDebito = QStringList{};
    g.FormasConvenio = QStringList{"CONVENIO"};
    g.FormasCrediario = QStringList{"CREDIARIO"};
    g.FormasValeAlimentacao = QStringList{};
    g.FormasValeRefeicao = QStringList{};
    g.FormasValeCombustivel = QStringList{};
    g.FormasValePresente = QStringList{};
    g.FormasOutras = QStringList{};
    return g;
}

TEST(FormasPgtoTest, MaskOverTheListsInMaskOrder)
{
    struct Caso
    {
        const char *name;
        QString mascara;
        bool ok;
        QStringList esperado;
    };
    // The mask goes name by name in list order (DINHEIRO, CHEQUE, VISA, MASTER, CONVENIO,
    // CREDIARIO), not list by list. For "0X0 00", DINHEIRO is off, CHEQUE takes X and stays on,
    // VISA is off, MASTER takes the blank and stays on, and the last two are off. Kept rows are
    // renumbered from 1.
    const Caso casos[] = {
        // Agreement (5) comes before store credit (4) in the mask.
        {"cheque and store credit off", "101110", true,
         {"1:DINHEIRO:0", "2:VISA:2", "3:MASTER:2", "4:CONVENIO:5"}},
        {"longer mask: extra characters ignored", "1111111111111", true,
         {"1:DINHEIRO:0", "2:CHEQUE:1", "3:VISA:2", "4:MASTER:2", "5:CONVENIO:5", "6:CREDIARIO:4"}},
        {"shorter mask: names past its end are on", "10", true,
         {"1:DINHEIRO:0", "2:VISA:2", "3:MASTER:2", "4:CONVENIO:5", "5:CREDIARIO:4"}},
        {"only 0 switches off", "0X0 00", true, {"1:CHEQUE:1", "2:MASTER:2"}},
        {"empty mask is the error", "", false, {}},
    };
    const Globais g = listasExemplo();
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.name);
        QList<FormaPgto> formas;
        // The mask result and the rows are checked together; on the empty-mask error no rows are
        // left.
        EXPECT_EQ(montaFormasPgto(g, caso.mascara, formas), caso.ok);
        EXPECT_EQ(linhas(formas), caso.esperado);
    }

    Globais semLista = listasExemplo();
    // An absent list makes building fail and leave no rows, even with a valid mask.
    semLista.FormasOutras.reset();
    QList<FormaPgto> formas;
    EXPECT_FALSE(montaFormasPgto(semLista, QStringLiteral("1"), formas));
    EXPECT_TRUE(formas.isEmpty());
}

// Lookup is exact and case-sensitive, returns -1 when no row matches, and when a name is in two
// lists the row built later gives its type.
TEST(FormasPgtoTest, NameToTypeExactLaterRowWins)
{
    Globais g = listasExemplo();
    g.FormasConvenio = QStringList{"VISA"};
    g.FormasOutras = QStringList{"UM NOME COM MAIS DE VINTE LETRAS"};
    QList<FormaPgto> formas;
    ASSERT_TRUE(montaFormasPgto(g, QStringLiteral("1"), formas));
    EXPECT_EQ(tipoDaForma(formas, QStringLiteral("VISA")), FormaConvenio); // in two lists: the later row
    EXPECT_EQ(tipoDaForma(formas, QStringLiteral("DINHEIRO")), FormaDinheiro);
    EXPECT_EQ(tipoDaForma(formas, QStringLiteral("dinheiro")), -1);
    EXPECT_EQ(tipoDaForma(formas, QStringLiteral("PIX")), -1);
    // Names are cut to 20 characters.
    EXPECT_EQ(formas.last().Nome, QStringLiteral("UM NOME COM MAIS DE "));
    EXPECT_EQ(tipoDaForma(formas, QStringLiteral("UM NOME COM MAIS DE ")), FormaOutras);
}

// The whole road on a real database: CONFIG lists with quoted and unquoted names, this
// terminal's mask, the table on the data module; and the error when a piece is missing.
TEST(FormasPgtoTest, BuiltByTheDataModuleFromConfigAndTheMask)
{
    struct Caso
    {
        const char *name;
        const char *mascara;     // PARAMETROS.FORMAS_PGTO, nullptr for NULL
        bool configuracao;       // CONFIG settings row present
        QStringList esperado;
        bool erro;
    };
    // Quotes keep commas and blanks inside one name, and the empty cheque column adds nothing. The
    // unquoted FORMA_OUTRAS value 'VALE REFEICAO' splits into VALE and REFEICAO, both type 10.
    // With "11111110" that is eight names, so the eighth character turns off REFEICAO. Columns
    // left out of the INSERT add no rows.
    const Caso casos[] = {
        {"quoted names hold blanks and commas", "1111111111111", true,
         {"1:DINHEIRO:0", "2:CARTAO, VISA:2", "3:MASTER:2", "4:CARTAO DEBITO:3", "5:CONVENIO:5",
          "6:VALE REFEICAO:7", "7:VALE:10", "8:REFEICAO:10"},
         false},
        {"unquoted blank splits: each piece takes a mask character", "11111110", true,
         {"1:DINHEIRO:0", "2:CARTAO, VISA:2", "3:MASTER:2", "4:CARTAO DEBITO:3", "5:CONVENIO:5",
          "6:VALE REFEICAO:7", "7:VALE:10"},
         false},
        {"no mask", nullptr, true, {}, true},
        {"no settings row: the lists are absent", "1111", false, {}, true},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.name);
        reiniciaGlobais();
        TestProgramFolder folder;
        folder.exec(folder.local(),
                    QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, FORMAS_PGTO) VALUES (4, %1)")
                        .arg(caso.mascara ? QStringLiteral("'%1'").arg(QLatin1String(caso.mascara))
                                          : QStringLiteral("NULL")));
        // Another terminal's mask is never read.
        folder.exec(folder.local(),
                    QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, FORMAS_PGTO) VALUES (9, '0000000000')"));
        if (caso.configuracao) {
            folder.exec(folder.local(),
                        QStringLiteral("INSERT INTO CONFIG (CODIGO, PARNOM, FORMA_DINHEIRO, FORMA_CHEQUE, "
                                       "FORMA_CARTAO_CREDITO, FORMA_CARTAO_DEBITO, FORMA_CONVENIO, "
                                       "FORMA_VALE_REFEICAO, FORMA_OUTRAS) VALUES (0, NULL, 'DINHEIRO', '', "
                                       "'\"CARTAO, VISA\",MASTER', '\"CARTAO DEBITO\"', 'CONVENIO', "
                                       "'\"VALE REFEICAO\"', 'VALE REFEICAO')"));
        }
        // Records the messages the data module shows, so they can be checked instead of shown.
        ScriptedDialogService dialogs;
        Tfrmmodulo modulo;
        // DataModuleCreate still succeeds when the payment methods fail; the failure shows only as
        // an empty table and the message.
        ASSERT_TRUE(modulo.DataModuleCreate());
        EXPECT_EQ(linhas(modulo.tbForma_Pgto()), caso.esperado);
        EXPECT_EQ(dialogs.messageTexts(), caso.erro ? QStringList{MensagemErro} : QStringList{});
        if (caso.erro) {
            // The failure is shown with an Information icon, and with no rows every lookup gives
            // -1.
            EXPECT_EQ(dialogs.calls().at(0).icon, corvane::ui::MessageIcon::Information);
            EXPECT_EQ(modulo.tbeFormaparaIntTipo(QStringLiteral("DINHEIRO")), -1);
        } else {
            EXPECT_EQ(modulo.tbeFormaparaIntTipo(QStringLiteral("CARTAO, VISA")), FormaCartaoCredito);
            EXPECT_EQ(modulo.tbeFormaparaIntTipo(QStringLiteral("VALE REFEICAO")), FormaValeRefeicao);
        }
    }
}

} // namespace
