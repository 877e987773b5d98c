// The stock write-off window on a real local database: barcode in, one BAIXA_ITENS row of
// quantity 1 and the counter step out, the day's list, the refusals, and its opening by name.
#include "../fixture_caixa.h"

#include "platform/ui/janelas.h"
#include "backoffice/registro.h"
#include "backoffice/stock/tfrm_baixa.h"
#include "core/relogio.h"
#include "platform/ui/inputlock.h"
#include "support/teclas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane;
using namespace corvane::backoffice;
using corvane::backoffice::teste::FixtureCaixa;

namespace {

// The fixture of the till windows with two products, a write-off of an earlier day and a short
// warning pause.
struct FixtureBaixa : FixtureCaixa
{
    // Product 1 carries the barcode every test scans. Product 2 has an empty barcode, so a blank
    // read must not match it. The BAIXA_ITENS row dated 2020-01-02 makes linhasBaixa start at 1
    // and lies outside the current day's list.
    FixtureBaixa()
    {
        exec(QStringLiteral("INSERT INTO ESTOQUE (CODIGO, NOME, COD_BARRA, UNIDADE, PRECO_VENDA, ESTOQUE) "
                            "VALUES (1, 'ARROZ TIPO 1 5KG', '7891000100103', 'PC', 23.9, 10)"));
        exec(QStringLiteral("INSERT INTO ESTOQUE (CODIGO, NOME, COD_BARRA, UNIDADE, PRECO_VENDA, ESTOQUE) "
                            "VALUES (2, 'SEM CODIGO', '', 'UN', 1.5, 4)"));
        exec(QStringLiteral("INSERT INTO BAIXA_ITENS (CODBAIXA, DATA, CODPRODUTO, PRODUTO, UNIDADE, QTDE, UNITARIO, "
                            "TOTAL, EX) VALUES ('77/PBE', '2020-01-02 10:00:00', '7891000100103', 'ARROZ TIPO 1 5KG', "
                            "'PC', 1, 23.9, 23.9, 0)"));
        // The pause is static state of TFrm_Baixa: 60 ms keeps the refusal tests short, and the
        // destructor puts back 2000 so later tests see the usual value.
        TFrm_Baixa::setPausaAviso(60);
    }
    ~FixtureBaixa() { TFrm_Baixa::setPausaAviso(2000); }

    // SEQUENCIA.BAIXA supplies the number of the next write-off. It reads 1 before any read, as
    // the refusal test shows, and 3 after two reads.
    int contador() { return conta(QStringLiteral("SELECT BAIXA FROM SEQUENCIA")); }
    int linhasBaixa() { return conta(QStringLiteral("SELECT COUNT(*) FROM BAIXA_ITENS")); }
};

} // namespace

TEST(Baixa, CadaLeituraBaixaUmaUnidadeNumeradaELista)
{
    FixtureBaixa f;
    TFrm_Baixa janela(f.ambiente, nullptr, f.db);
    // The seeded 2020 row is not listed, so the grid holds only write-offs of the current day.
    EXPECT_EQ(janela.grid1()->rowCount(), 0) << "empty until the first write-off";

    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    for (int i = 0; i < 2; ++i) {
        digita(janela.ed_barra(), QStringLiteral("7891000100103"));
        tecla(janela.ed_barra(), Qt::Key_Return);
        // The field is emptied after each accepted read, ready for the next scan.
        EXPECT_TRUE(janela.ed_barra()->text().isEmpty());
    }

    // The seeded row is left out so that only the two new write-offs are compared.
    const auto linhas = f.linhas(QStringLiteral(
        "SELECT CODBAIXA, DATA, CODPRODUTO, PRODUTO, UNIDADE, QTDE, UNITARIO, TOTAL, EX FROM BAIXA_ITENS "
        "WHERE CODBAIXA <> '77/PBE' ORDER BY CODBAIXA"));
    ASSERT_EQ(linhas.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QSqlRecord &r = linhas.at(i);
        // Codes are the counter value followed by "/PBE". The counter starts at 1, so the first
        // read writes 1/PBE, the second 2/PBE, and the counter ends at 3.
        EXPECT_EQ(r.value(0).toString(), QString::number(i + 1) + QStringLiteral("/PBE"));
        EXPECT_GE(r.value(1).toDateTime(), antes);
        EXPECT_LE(r.value(1).toDateTime(), QDateTime::currentDateTime().addSecs(1));
        EXPECT_EQ(r.value(2).toString(), QStringLiteral("7891000100103"));
        EXPECT_EQ(r.value(3).toString(), QStringLiteral("ARROZ TIPO 1 5KG"));
        EXPECT_EQ(r.value(4).toString(), QStringLiteral("PC"));
        // Each read writes one unit: QTDE 1, UNITARIO 23.9, and TOTAL 1 × 23.9 = 23.9.
        EXPECT_DOUBLE_EQ(r.value(5).toDouble(), 1.0);
        EXPECT_DOUBLE_EQ(r.value(6).toDouble(), 23.9);
        EXPECT_DOUBLE_EQ(r.value(7).toDouble(), 23.9);
        EXPECT_EQ(r.value(8).toInt(), 0);
    }
    EXPECT_EQ(f.contador(), 3);
    // The write-off only records rows; ESTOQUE stays at the seeded 10 after two reads.
    EXPECT_EQ(f.conta(QStringLiteral("SELECT ESTOQUE FROM ESTOQUE WHERE CODIGO = 1")), 10)
        << "the product's stock is not touched";

    // The day's list: the earlier day's write-off is not in it; the grid is on the last row.
    QTableWidget *grid = janela.grid1();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 0)->text() + grid->item(1, 0)->text(), QStringLiteral("1/PBE2/PBE"));
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("7891000100103"));
    EXPECT_EQ(grid->item(1, 3)->text(), QStringLiteral("ARROZ TIPO 1 5KG"));
    EXPECT_EQ(grid->item(1, 5)->text(), QStringLiteral("1"));
    // After listing, the grid's current row is the last one, index 1 of the two rows.
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_TRUE(f.mensagens().isEmpty()) << f.mensagens().join(u'|').toStdString();
}

// The write-off and the day's list go by the program's clock: on the earlier day's clock the
// new write-off is dated then and listed with that day's one.
TEST(Baixa, DataEListaDoDiaPeloRelogioDoPrograma)
{
    FixtureBaixa f;
    const QDateTime momento(QDate(2020, 1, 2), QTime(14, 5, 6));
    // Every call to the program's clock now returns 2020-01-02 14:05:06, the seeded row's day.
    // Restaura clears it when the scope ends, even if an ASSERT returns early.
    core::instalaRelogio([momento] { return momento; });
    struct Restaura
    {
        ~Restaura() { core::instalaRelogio({}); }
    } restaura;
    // The window is built after the clock is installed, so both its list and the new row's DATA
    // use that fixed day.
    TFrm_Baixa janela(f.ambiente, nullptr, f.db);
    digita(janela.ed_barra(), QStringLiteral("7891000100103"));
    tecla(janela.ed_barra(), Qt::Key_Return);

    EXPECT_EQ(f.valor(QStringLiteral("SELECT DATA FROM BAIXA_ITENS WHERE CODBAIXA = '1/PBE'")).toDateTime(), momento);
    QTableWidget *grid = janela.grid1();
    ASSERT_EQ(grid->rowCount(), 2);
    // Only which codes are listed matters here, so the two codes are sorted before comparing.
    QStringList codigos{grid->item(0, 0)->text(), grid->item(1, 0)->text()};
    codigos.sort();
    EXPECT_EQ(codigos, (QStringList{QStringLiteral("1/PBE"), QStringLiteral("77/PBE")}));
}

TEST(Baixa, CodigoDesconhecidoAvisaENaoGravaNada)
{
    struct Caso
    {
        const char *nome;
        QString texto;
        QString aviso;   // empty: nothing shown at all
    };
    // An unknown code, a quote that must be taken as data, blanks, and an empty field. The last
    // two show no warning at all.
    const QList<Caso> casos{
        {"unknown", QStringLiteral("123"), QStringLiteral("Produto 123 não encontrado.")},
        {"quote is data, not SQL", QStringLiteral("1' OR '1'='1"), QStringLiteral("Produto 1' OR '1'='1 não encontrado.")},
        {"blank field matches no blank barcode", QStringLiteral("   "), QString()},
        {"empty field", QString(), QString()},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        FixtureBaixa f;
        TFrm_Baixa janela(f.ambiente, nullptr, f.db);
        // Captured before Return so the later check proves the warning colour was put back.
        const QColor corNormal = janela.lbl_prod()->palette().color(QPalette::WindowText);
        janela.ed_barra()->setText(c.texto);

        QString textoDurante;
        QColor corDurante;
        bool travadaDurante = false;
        // Fires 10 ms in, inside the 60 ms pause, to sample the label and the input lock while the
        // warning shows. This holds only if the pause keeps processing events before tecla
        // returns.
        QTimer::singleShot(10, &janela, [&] {
            textoDurante = janela.lbl_prod()->text();
            corDurante = janela.lbl_prod()->palette().color(QPalette::WindowText);
            travadaDurante = ui::InputLock::isLocked();
        });
        tecla(janela.ed_barra(), Qt::Key_Return);

        // The blank and empty cases show nothing, so the values sampled during the pause are
        // checked only for cases with a warning.
        if (!c.aviso.isEmpty()) {
            EXPECT_EQ(textoDurante, c.aviso);
            EXPECT_EQ(corDurante, QColor(Qt::red));
            EXPECT_TRUE(travadaDurante) << "the window does not react during the pause";
            // The rejected text is left selected, so the next scan overwrites it.
            EXPECT_EQ(janela.ed_barra()->selectedText(), c.texto) << "ready to be overwritten";
        }
        EXPECT_EQ(janela.lbl_prod()->text(), QStringLiteral("Produto:"));
        EXPECT_EQ(janela.lbl_prod()->palette().color(QPalette::WindowText), corNormal);
        EXPECT_FALSE(ui::InputLock::isLocked());
        // Nothing written: only the seeded row, the counter still at 1, an empty grid and no
        // message box.
        EXPECT_EQ(f.linhasBaixa(), 1);
        EXPECT_EQ(f.contador(), 1);
        EXPECT_EQ(janela.grid1()->rowCount(), 0);
        EXPECT_TRUE(f.mensagens().isEmpty()) << f.mensagens().join(u'|').toStdString();
    }
}

TEST(Baixa, FalhaNoContadorNaoDeixaLinhaGravada)
{
    FixtureBaixa f;
    // The counter may not pass 1: its step fails after the row was inserted.
    f.exec(QStringLiteral("ALTER TABLE SEQUENCIA ADD CONSTRAINT CK_TESTE_BAIXA CHECK (BAIXA < 2)"));
    // The CHECK allows BAIXA only below 2, so raising it from 1 after the row is inserted fails
    // and must undo that insert too.
    TFrm_Baixa janela(f.ambiente, nullptr, f.db);
    janela.ed_barra()->setText(QStringLiteral("7891000100103"));
    tecla(janela.ed_barra(), Qt::Key_Return);

    // The failure reaches the user as exactly one non-empty message.
    ASSERT_EQ(f.mensagens().size(), 1);
    EXPECT_FALSE(f.mensagens().first().isEmpty());
    EXPECT_EQ(f.linhasBaixa(), 1) << "the write-off is one unit of work";
    // The counter stays at 1, and the single row left is the seeded one.
    EXPECT_EQ(f.contador(), 1);
    EXPECT_EQ(janela.ed_barra()->text(), QStringLiteral("7891000100103")) << "kept for another try";
}

TEST(Baixa, CampoLimitadoEEscapeFechaDeQualquerControle)
{
    FixtureBaixa f;
    TFrm_Baixa janela(f.ambiente, nullptr, f.db);
    // Twenty digits typed and fifteen kept: the field accepts at most 15 characters.
    digita(janela.ed_barra(), QStringLiteral("12345678901234567890"));
    EXPECT_EQ(janela.ed_barra()->text(), QStringLiteral("123456789012345"));
    EXPECT_TRUE(janela.ed_barra()->font().bold());

    // Escape is tried from both the barcode field and the grid. Setting the result to -5 first
    // proves that Rejected comes from each Escape, not from an earlier close.
    for (QWidget *controle : {static_cast<QWidget *>(janela.ed_barra()), static_cast<QWidget *>(janela.grid1())}) {
        janela.setResult(-5);
        tecla(controle, Qt::Key_Escape);
        EXPECT_EQ(janela.result(), int(QDialog::Rejected)) << controle->objectName().toStdString();
    }
    // Closing with Escape writes nothing.
    EXPECT_EQ(f.linhasBaixa(), 1);
    EXPECT_EQ(janela.bt_sair()->text(), QStringLiteral("ESC - Sair"));
}

TEST(Baixa, RegistroAbreAJanelaDonoPrincipal)
{
    FixtureBaixa f;
    registrarJanelasBackoffice(f.ambiente);
    ASSERT_TRUE(ui::Janelas::registrada(QStringLiteral("TFrm_Baixa")));
    QWidget principal;
    bool vista = false;
    // The handler checks the window is frameless, maximised and owned by principal, then closes it
    // as Rejected, which abrirModal passes back to the caller.
    f.dialogos.queueForm([&](QDialog &form) {
        auto *baixa = qobject_cast<TFrm_Baixa *>(&form);
        EXPECT_NE(baixa, nullptr) << form.metaObject()->className();
        EXPECT_EQ(form.parentWidget(), &principal);
        EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
        vista = true;
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(ui::Janelas::abrirModal(QStringLiteral("TFrm_Baixa"), &principal), int(QDialog::Rejected));
    EXPECT_TRUE(vista);
    // No TFrm_Baixa is left among principal's children once the modal run ends.
    EXPECT_TRUE(principal.findChildren<TFrm_Baixa *>().isEmpty()) << "freed after it closed";
}
