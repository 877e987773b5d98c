// Quotes: listed by number or by period and customer, numbered once whoever lists them, and
// sold through the sale screen with the quote marked only once the sale is stored.
#include "../../sale/fixture_venda.h"

#include "backoffice/documents/orcamentostore.h"
#include "backoffice/documents/tfrmorcamento_abrir.h"
#include "backoffice/registro.h"
#include "sale/ui/fechamentovenda.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/painelfechamento.h"
#include "sale/ui/tfrmvenda.h"
#include "support/servidor_firebird.h"
#include "support/teclas.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QTableWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane;
using namespace corvane::backoffice::documents;
using corvane::sale::teste::FixtureVenda;

namespace {

// Quotes 000020 (May, customer 000012, one item of 2 x 25.90 = 51.80) and 000021 (April, DAV
// already set) have TIPO 9. 000022 (TIPO 0) and 000023 (TIPO 10) share 000020's date and customer,
// but no expected list includes them.
const char *const Orcamentos =
    "INSERT INTO C000007 (CODIGO, NOME, CPF) VALUES ('000012', 'JOSE CARLOS', '987.654.321-00');"
    "INSERT INTO C000025 (CODIGO, PRODUTO, CODBARRA, UNIDADE, CST, ALIQUOTA) VALUES ('000001', 'ARROZ BRANCO 5KG', '7891000100103', 'UN', '000', 18);"
    "INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, TOTAL, TIPO, SITUACAO) VALUES ('000020', '2024-05-17', '000012', 51.80, 9, 1);"
    "INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, TOTAL, TIPO, SITUACAO, DAV) VALUES ('000021', '2024-04-01', '000099', 10, 9, 1, '9000000077');"
    "INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, TOTAL, TIPO, SITUACAO) VALUES ('000022', '2024-05-17', '000012', 10, 0, 1);"
    "INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, TOTAL, TIPO, SITUACAO) VALUES ('000023', '2024-05-17', '000012', 10, 10, 1);"
    "INSERT INTO C000075 (CODIGO, CODNOTA, NUMERONOTA, CODPRODUTO, QTDE, UNITARIO, TOTAL, UNIDADE) VALUES ('000001', '000020', '000020', '000001', 2, 25.90, 51.80, 'UN')";

TEST(OrcamentoStore, FiltersAndTheDavNumberGivenOnce)
{
    // The test stops here if the test server cannot be reached.
    test::BaseServidorTeste base;
    ASSERT_TRUE(base.valida()) << base.erro().toStdString();
    base.exec(QString::fromLatin1(Orcamentos));
    OrcamentoStore store(base.conexao());
    struct Caso
    {
        const char *numero, *cliente;
        QDate inicio, fim;
        QStringList esperados;
    } casos[] = {
        {"21", "", QDate(2024, 5, 17), QDate(2024, 5, 17), {QStringLiteral("000021")}}, // dates ignored
        {"", "", QDate(2024, 5, 1), QDate(2024, 5, 31), {QStringLiteral("000020")}},
        {"", "12", QDate(2024, 1, 1), QDate(2024, 12, 31), {QStringLiteral("000020")}},   // "000012"
        {"", "", QDate(2024, 1, 1), QDate(2024, 12, 31), {QStringLiteral("000021"), QStringLiteral("000020")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.numero);
        // The aggregate order is number, start date, end date, customer.
        FiltroOrcamento f{QString::fromLatin1(c.numero), c.inicio, c.fim, QString::fromLatin1(c.cliente)};
        QStringList codigos;
        for (const OrcamentoListado &o : store.lista(f))
            codigos << o.codigo;
        EXPECT_EQ(codigos, c.esperados);
    }
    // The first call assigns a 10-character number starting with 9000 and reports it as new. A
    // later call returns the stored number and reports it as not new.
    bool novo = false;
    const QString dav = store.numeraDav(QStringLiteral("000020"), &novo);
    EXPECT_TRUE(novo);
    EXPECT_TRUE(dav.startsWith(QLatin1String("9000")));
    EXPECT_EQ(dav.size(), 10);
    // Another till numbering it again keeps the first number.
    EXPECT_EQ(store.numeraDav(QStringLiteral("000020"), &novo), dav);
    EXPECT_FALSE(novo);
    // itens returns the single C000075 row of quote 000020.
    EXPECT_EQ(store.itens(QStringLiteral("000020")).size(), 1);
}

// Ctrl+M: refused over an open sale; a quote listed gets its DAV row on this till, is sold, and
// is marked sold on the server only once the sale is stored.
TEST(EntradaOrcamento, QuoteSoldAndMarkedWhenTheSaleIsStored)
{
    test::BaseServidorTeste base;
    ASSERT_TRUE(base.valida()) << base.erro().toStdString();
    base.exec(QString::fromLatin1(Orcamentos));
    FixtureVenda f;
    test::AmbienteTeste &g = f.ambiente;
    // There is one payment form and an open till, so the closing panel can finish a cash sale.
    g.FormasDinheiro = QStringList{QStringLiteral("Dinheiro")};
    g.CaixaAberto = true;
    f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 0, IMPRESSORA_PORTA = 'LPT1' WHERE COD_CAIXA = 1"));
    // The quote store on the sale screen reads the same server database that was seeded above.
    g.conexaoServidor = base.conexao();
    ASSERT_TRUE(g.conexaoServidor.isOpen());
    g.ServidorConectado = true;
    // Both window sets are registered before the sale screen is built, so Ctrl+M and the closing
    // panel can open their windows.
    sale::registrarFechamentoVenda();
    backoffice::registrarJanelasBackoffice(f.ambiente);
    {
        sale::TfrmVenda tela(nullptr, f.ambiente, f.db);
        // The wait callback does nothing and no scale is attached, so the session never blocks on
        // hardware.
        tela.sessao().setEspera([](int) {});
        tela.sessao().setBalanca(nullptr);
        tela.sessao().Inicializa();
        tela.show();
        QApplication::processEvents();
        sale::SessaoVenda &s = tela.sessao();

        // Entering a code opens a sale, which is needed to check the refusal below.
        preenche(tela.ed_barra(), QStringLiteral("2"));
        ASSERT_TRUE(s.EstadoCupom.aberto);
        f.dialogos.clear();
        // Ctrl+M over an open sale only shows the message and opens no dialog.
        tecla(tela.ed_barra(), Qt::Key_M, Qt::ControlModifier);
        EXPECT_EQ(s.mensagem(), QStringLiteral("Venda Aberta!"));
        EXPECT_TRUE(f.dialogos.calls().isEmpty());
        sale::cancelaCupomAbertoSemAutorizacao(tela); // that sale goes
        ASSERT_FALSE(s.EstadoCupom.aberto);

        // The queued callback runs the quote window when Ctrl+M opens it. It filters the whole
        // year, selects a quote and sells it.
        f.dialogos.queueForm([&](QDialog &form) {
            auto *janela = qobject_cast<TfrmOrcamento_Abrir *>(&form);
            EXPECT_NE(janela, nullptr);
            if (!janela)
                return int(QDialog::Rejected);
            janela->show();
            janela->ed_inicio()->setDate(QDate(2024, 1, 1));
            janela->ed_fim()->setDate(QDate(2024, 12, 31));
            janela->Filtrar();
            EXPECT_EQ(janela->lista().size(), 2);
            janela->Filtrar(); // listed again: no second number, no second DAV row
            // Row 1 is 000020, because the listing puts 000021 first.
            janela->grid()->selectRow(1);
            // The queued Yes answers the confirmation that CupomFiscal asks for.
            f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
            janela->CupomFiscal();
            return janela->result();
        });
        tecla(tela.ed_barra(), Qt::Key_M, Qt::ControlModifier);
        ASSERT_TRUE(s.EstadoCupom.aberto);
        // The DAV number is read back from the server row that was numbered during the listing.
        const QString dav = base.valor(QStringLiteral("SELECT DAV FROM C000074 WHERE CODIGO = '000020'")).toString();
        EXPECT_EQ(s.DocumentoDAV, QStringLiteral("DAV") + dav);
        // Exactly one ORÇAMENTO DAV row exists on this till despite the second Filtrar, and it is
        // tied to the open coupon's number.
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM DAV WHERE NUMERO = '%1' AND TITULO = 'ORÇAMENTO'").arg(dav)), 1);
        EXPECT_EQ(f.valor(QStringLiteral("SELECT COO_CUPOM_FISCAL FROM DAV WHERE NUMERO = '%1'").arg(dav)).toString(),
                  s.NumeroCupom);
        // Not yet sold: a sale cancelled now would leave the quote as it was.
        EXPECT_EQ(base.valor(QStringLiteral("SELECT TIPO FROM C000074 WHERE CODIGO = '000020'")).toInt(), 9);

        auto *painel = tela.findChild<sale::PainelFechamento *>(QStringLiteral("pn_fechamento"));
        ASSERT_TRUE(painel && painel->isVisible());
        // No discount, then the first payment form with 60, which covers the 51,80 quote.
        preenche(painel->ED_DESC_ACRE, QStringLiteral("0"));
        tecla(painel->cb_forma[0], Qt::Key_Return);
        preenche(painel->ed_forma[0], QStringLiteral("60"));
        tecla(painel->bt_confirmar_fechamento, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_FALSE(s.EstadoCupom.aberto);
        // Only after the sale is stored does the server row move from TIPO 9 to TIPO 10.
        EXPECT_EQ(base.valor(QStringLiteral("SELECT TIPO FROM C000074 WHERE CODIGO = '000020'")).toInt(), 10);
    }
    // The registry of sale windows is emptied once the screen's scope has ended.
    sale::janelasVenda().limpa();
}

} // namespace
