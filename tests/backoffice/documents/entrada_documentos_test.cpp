// Documents from the shop's server (a real Firebird server) into a sale on the sale screen,
// through the keys and the program's registry: the pre-sale sold and closed on the server,
// the one another till took first, the import that fails half-way, the table sold while
// more is ordered, and the comanda checks.
#include "tela_documentos.h"

#include "backoffice/documents/tfcomanda.h"
#include "backoffice/documents/tfrmmesas.h"
#include "backoffice/documents/tfrmpre_venda.h"
#include "backoffice/documents/tfrmprevenda_conciliar.h"
#include "backoffice/registro.h"
#include "core/aprovacaosupervisor.h"
#include "sale/ui/fechamentovenda.h"
#include "sale/ui/janelascliente.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/painelfechamento.h"
#include "sale/ui/tfrmvenda.h"
#include "sale/ui/tfrmvenda_crediario.h"
#include "support/servidor_firebird.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::backoffice::documents;
using corvane::sale::teste::FixtureVenda;
using namespace corvane::backoffice::documents::teste;

namespace {

TEST(EntradaDocumentos, PreSaleSoldOnTheScreenIsClosedOnTheServer)
{
    Tela t;
    t.preVendas([&](TfrmPre_Venda &janela) {
        EXPECT_EQ(janela.lista().size(), 1);
        EXPECT_TRUE(janela.seleciona(QStringLiteral("000010")));
        t.f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
        janela.Concluir();
        // Claimed while the sale goes on: no other till lists it.
        EXPECT_EQ(t.situacao(), QStringLiteral("4"));
        return janela.result();
    });
    sale::SessaoVenda &s = t.s();
    ASSERT_TRUE(s.EstadoCupom.aberto);
    EXPECT_EQ(s.QtdeItens, 2);
    EXPECT_NEAR(s.TotalCupom, 42.88, 0.001);
    EXPECT_EQ(s.CodVendedor, 3); // the pre-sale's salesperson
    EXPECT_EQ(s.DocumentoPreVenda, QStringLiteral("PV0000000010"));
    t.pagaEmDinheiro(QStringLiteral("50"));
    EXPECT_FALSE(s.EstadoCupom.aberto);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM")), 2);
    EXPECT_FALSE(s.PreVendaImportada);
    // The server database read by an independent client: the pre-sale is closed.
    EXPECT_TRUE(t.base.isql(QStringLiteral("SELECT 'SITUACAO=' || SITUACAO FROM C000074 WHERE CODIGO = '000010';"))
                    .contains(QStringLiteral("SITUACAO=2")));
    EXPECT_EQ(t.papel().count("PV0000000010"), 1);

    // A second F9 lists nothing and changes nothing.
    t.preVendas([](TfrmPre_Venda &janela) {
        EXPECT_TRUE(janela.lista().isEmpty());
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(s.EstadoCupom.aberto);
}

TEST(EntradaDocumentos, PreSaleTakenByAnotherTillIsRefusedAndLeavesTheList)
{
    Tela t;
    t.preVendas([&](TfrmPre_Venda &janela) {
        EXPECT_TRUE(janela.seleciona(QStringLiteral("000010")));
        // The other till claims it between the listing and the confirmation.
        t.base.exec(QStringLiteral("UPDATE C000074 SET SITUACAO = 4 WHERE CODIGO = '000010'"));
        t.f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
        janela.Concluir();
        EXPECT_TRUE(janela.lista().isEmpty()); // rebuilt: the taken pre-sale is gone
        EXPECT_FALSE(janela.escolhida().has_value());
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(t.s().EstadoCupom.aberto);
    EXPECT_FALSE(t.s().PreVendaImportada);
    EXPECT_TRUE(t.f.dialogos.messageTexts().join('|').contains(QStringLiteral("outro caixa")));

    // While a sale is open the entry refuses before opening anything.
    preenche(t.tela->ed_barra(), QStringLiteral("2"));
    ASSERT_TRUE(t.s().EstadoCupom.aberto);
    t.f.dialogos.clear();
    tecla(t.tela->ed_barra(), Qt::Key_F9);
    EXPECT_EQ(t.s().mensagem(), QStringLiteral("Venda Aberta!"));
    EXPECT_TRUE(t.f.dialogos.calls().isEmpty());
}

// Pre-sale 000010 concluded into the sale, its import confirmed.
void importaPreVenda10(Tela &t)
{
    t.f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
    t.preVendas([&](TfrmPre_Venda &janela) {
        janela.seleciona(QStringLiteral("000010"));
        janela.Concluir();
        return janela.result();
    });
}

// The second item is refused by the till's own store: the partial coupon is cancelled, the
// import values cleared and the pre-sale open again for whoever sells it.
TEST(EntradaDocumentos, FailedImportLeavesNothingBehind)
{
    Tela t;
    t.f.exec(QStringLiteral("ALTER TABLE CUPOM_ITEM_TEMP ADD CONSTRAINT CK_TESTE_RECUSA CHECK (COD_PRODUTO <> 2)"));
    importaPreVenda10(t);
    sale::SessaoVenda &s = t.s();
    EXPECT_FALSE(s.EstadoCupom.aberto);
    EXPECT_FALSE(s.PreVendaImportada || s.DAVImportado || s.MesaImportada);
    EXPECT_TRUE(s.DocumentoPreVenda.isEmpty());
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 1")), 1);
    EXPECT_EQ(t.situacao(), QStringLiteral("1"));
    auto *painel = t.tela->findChild<sale::PainelFechamento *>(QStringLiteral("pn_fechamento"));
    EXPECT_TRUE(!painel || !painel->isVisible());
}

// The partial coupon cannot be cancelled either (the till's store refuses it): the cashier is
// told which coupon is still open, and the pre-sale stays with this till, out of every other
// till's reach, until that coupon is cancelled; the next settling then gives it back.
TEST(EntradaDocumentos, FailedImportWhoseCouponStaysOpenKeepsThePreSale)
{
    Tela t;
    t.f.exec(QStringLiteral("ALTER TABLE CUPOM_ITEM_TEMP ADD CONSTRAINT CK_TESTE_RECUSA CHECK (COD_PRODUTO <> 2)"));
    t.f.exec(QStringLiteral("ALTER TABLE CUPOM ADD CONSTRAINT CK_TESTE_CANCELA CHECK (COALESCE(CANCELADO, 0) = 0)"));
    importaPreVenda10(t);
    sale::SessaoVenda &s = t.s();
    ASSERT_TRUE(s.EstadoCupom.aberto);
    EXPECT_FALSE(s.PreVendaImportada);
    const QString textos = t.f.dialogos.messageTexts().join('|');
    EXPECT_FALSE(textos.contains(QStringLiteral("O cupom foi cancelado"))) << textos.toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("O cupom ") + s.NumeroCupom + QStringLiteral(" NÃO foi cancelado")))
        << textos.toStdString();
    EXPECT_EQ(t.situacao(), QStringLiteral("4"));
    EXPECT_EQ(PreVendaStore(t.base.conexao()).reivindica(QStringLiteral("000010"), 2), Reivindicacao::Tomada);
    sale::janelasVenda().executaPassos(sale::MomentoTela::Atendimento, *t.tela);
    EXPECT_EQ(t.situacao(), QStringLiteral("4")); // its coupon is still open

    t.f.exec(QStringLiteral("ALTER TABLE CUPOM DROP CONSTRAINT CK_TESTE_CANCELA"));
    ASSERT_TRUE(sale::cancelaCupomAbertoSemAutorizacao(*t.tela));
    sale::janelasVenda().executaPassos(sale::MomentoTela::Atendimento, *t.tela);
    EXPECT_EQ(t.situacao(), QStringLiteral("1"));
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTO_SERVIDOR_PENDENTE")), 0);
}

// With the salesperson asked at every opening (IDENTIFICA_VENDEDOR 0), "Cancelar" in the
// pre-sale list cancels through a sale of its own that asks for nobody; an ordinary sale
// still asks.
TEST(EntradaDocumentos, CancellingAPreSaleAsksForNoSalesperson)
{
    Tela t;
    sale::registrarJanelasCliente(t.f.ambiente);
    t.f.exec(QStringLiteral("UPDATE PARAMETROS SET IDENTIFICA_VENDEDOR = 0 WHERE COD_CAIXA = 1"));
    core::AprovacaoPorFuncao aprovacao([](const QString &) { return true; });
    core::UsaAprovacao usa(aprovacao);
    const auto perguntasVendedor = [&] {
        int n = 0;
        for (const ui::ScriptedDialogService::Call &c : t.f.dialogos.calls())
            n += c.kind == ui::ScriptedDialogService::Call::Form && c.formClass.contains(QLatin1String("TfrmVendedor"));
        return n;
    };
    t.preVendas([&](TfrmPre_Venda &janela) {
        EXPECT_TRUE(janela.seleciona(QStringLiteral("000010")));
        t.f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
        janela.Cancelar();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(perguntasVendedor(), 0);
    EXPECT_EQ(t.situacao(), QStringLiteral("3"));
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 1")), 1);
    EXPECT_FALSE(t.s().EstadoCupom.aberto);

    preenche(t.tela->ed_barra(), QStringLiteral("2"));
    ASSERT_TRUE(t.s().EstadoCupom.aberto);
    EXPECT_EQ(perguntasVendedor(), 1);
}

// A table sold while one more item is ordered at it: the sale removes what it took only; the
// tables window comes back at the end of the closing.
TEST(EntradaDocumentos, TableSaleRemovesOnlyTheItemsItTook)
{
    Tela t;
    t.f.dialogos.queueForm([&](QDialog &form) {
        auto *janela = qobject_cast<TfrmMesas *>(&form);
        EXPECT_NE(janela, nullptr);
        if (!janela)
            return int(QDialog::Rejected);
        janela->show();
        EXPECT_EQ(janela->lista().size(), 1); // table 99 has no item
        // The consumption shown is what the sale below charges, without the cancelled item.
        EXPECT_EQ(janela->grid()->item(0, 3)->text(), QStringLiteral("16,98"));
        EXPECT_TRUE(janela->seleciona(12));
        t.f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
        janela->Concluir();
        return janela->result();
    });
    tecla(t.tela->ed_barra(), Qt::Key_E, Qt::ControlModifier);
    sale::SessaoVenda &s = t.s();
    ASSERT_TRUE(s.EstadoCupom.aberto);
    EXPECT_EQ(s.QtdeItens, 1); // the item cancelled at the table is registered and cancelled
    EXPECT_NEAR(s.TotalCupom, 16.98, 0.001);
    EXPECT_EQ(s.TextoConferenciaMesa,
              QStringLiteral("ECF: 001 - Conferência de Mesa - CER No. 0005 - COO No. 000345 - Mesa: 000012"));

    t.base.exec(QStringLiteral("INSERT INTO R000002 (CODIGO, COD_MESA, COD_PRODUTO, QTDE, UNITARIO, TOTAL, CANCELADO) "
                               "VALUES (3, 12, '000002', 1, 8.49, 8.49, 0)"));
    bool reaberta = false;
    t.f.dialogos.queueForm([&](QDialog &form) {
        reaberta = qobject_cast<TfrmMesas *>(&form) != nullptr;
        return int(QDialog::Rejected);
    });
    t.pagaEmDinheiro(QStringLiteral("20"));
    EXPECT_FALSE(s.EstadoCupom.aberto);
    EXPECT_EQ(t.base.valor(QStringLiteral("SELECT LIST(CODIGO) FROM R000002")).toString(), QStringLiteral("3"));
    EXPECT_EQ(t.base.valor(QStringLiteral("SELECT COUNT(*) FROM R000001 WHERE CODIGO = 12")).toInt(), 1);
    EXPECT_TRUE(t.papel().contains("Mesa: 000012"));
    for (int i = 0; i < 20 && !reaberta; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(reaberta);
    EXPECT_FALSE(s.MesaImportada);
}

TEST(EntradaDocumentos, ComandaChecks)
{
    Tela t;
    struct Caso
    {
        const char *numero;
        const char *mensagem; // nullptr: no message
        bool pergunta;
    } casos[] = {
        {"0", nullptr, false},
        {"-5", "Favor digitar o numero da comanda", false},
        {"99", "Não tem itens lançados para esta comanda!", false}, // a head without items
        {"12", nullptr, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.numero);
        t.f.dialogos.clear();
        TFComanda janela(t.tela.get(), t.f.ambiente.servidor().conexao(), t.f.db, 1);
        t.f.dialogos.queueAnswer(ui::MessageAnswer::No);
        janela.editComanda()->setText(QString::fromLatin1(c.numero));
        janela.FechaComanda();
        const QStringList textos = t.f.dialogos.messageTexts();
        EXPECT_EQ(textos.contains(QStringLiteral("Confirma a impressão do cupom para esta comanda?")), c.pergunta);
        if (c.mensagem) {
            EXPECT_TRUE(textos.contains(QString::fromUtf8(c.mensagem))) << textos.join('|').toStdString();
        }
        EXPECT_FALSE(janela.escolhida().has_value());
    }
}

// Every item of the comanda was cancelled at the table: the coupon is cancelled and the
// comanda removed from the server.
TEST(EntradaDocumentos, ComandaWithEveryItemCancelledIsCleared)
{
    Tela t;
    t.base.exec(QStringLiteral("UPDATE R000002 SET CANCELADO = 1"));
    t.f.dialogos.queueForm([&](QDialog &form) {
        auto *janela = qobject_cast<TFComanda *>(&form);
        EXPECT_NE(janela, nullptr);
        if (!janela)
            return int(QDialog::Rejected);
        t.f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
        janela->editComanda()->setText(QStringLiteral("12"));
        janela->FechaComanda();
        return janela->result();
    });
    tecla(t.tela->ed_barra(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(t.s().EstadoCupom.aberto);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 1")), 1);
    EXPECT_EQ(t.base.valor(QStringLiteral("SELECT COUNT(*) FROM R000002")).toInt(), 0);
    EXPECT_EQ(t.base.valor(QStringLiteral("SELECT COUNT(*) FROM R000001 WHERE CODIGO = 12")).toInt(), 0);
}

} // namespace

namespace {

// F5 in the list: two pre-sales of one customer merged; the dialog recomputes an edited
// quantity, refuses a zero total, and the merged pre-sale goes to the sale at once.
TEST(EntradaDocumentos, MergedPreSaleGoesToTheSale)
{
    Tela t;
    t.base.exec(QStringLiteral(
        "INSERT INTO C000000 (CODIGO, SEQUENCIA) VALUES ('000048', 20);"
        "INSERT INTO C000000 (CODIGO, SEQUENCIA) VALUES ('000032', 30);"
        "INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, CODVENDEDOR, TOTAL, TIPO, SITUACAO) VALUES ('000011', '2024-05-17', '000007', '000003', 10, 0, 1);"
        "INSERT INTO C000075 (CODIGO, NUMERONOTA, CODNOTA, CODPRODUTO, QTDE, UNITARIO, TOTAL, DESCONTO, UNIDADE, CODVENDEDOR, DATA) VALUES ('000003', '000011', '000011', '000001', 1, 10, 9, 1, 'UN', '000003', '2024-05-17')"));
    t.preVendas([&](TfrmPre_Venda &janela) {
        EXPECT_EQ(janela.lista().size(), 2);
        janela.marca(QStringLiteral("000010"));
        janela.marca(QStringLiteral("000011"));
        t.f.dialogos.queueForm([&](QDialog &form) {
            auto *d = qobject_cast<TfrmPrevenda_conciliar *>(&form);
            EXPECT_NE(d, nullptr);
            if (!d)
                return int(QDialog::Rejected);
            EXPECT_EQ(d->grid_clientes()->rowCount(), 1); // one customer, ticked
            EXPECT_EQ(d->grid_produtos()->rowCount(), 3);
            EXPECT_EQ(d->qtdeSelecionados(), 3);
            EXPECT_NEAR(d->totalSelecionado(), 51.88, 0.001);
            d->alteraQtde(2, 3); // 3 × 10.00 − 1.00
            EXPECT_EQ(d->grid_produtos()->item(2, 6)->text(), QStringLiteral("29,00"));
            EXPECT_NEAR(d->totalSelecionado(), 71.88, 0.001);
            for (int r = 0; r < 3; ++r)
                d->marcaProduto(r, false);
            d->Ok();
            EXPECT_TRUE(t.f.dialogos.messageTexts().contains(QStringLiteral("Total está ZERADO!")));
            EXPECT_FALSE(d->concluida());
            d->marcaProduto(0, true);
            d->marcaProduto(2, true);
            d->Ok();
            return d->result();
        });
        janela.Conciliar();
        return janela.result();
    });
    // The joined pre-sales are cancelled, the merged one claimed by this sale.
    EXPECT_EQ(t.situacao(), QStringLiteral("3"));
    EXPECT_EQ(t.base.valor(QStringLiteral("SELECT SITUACAO FROM C000074 WHERE CODIGO = '000011'")).toInt(), 3);
    EXPECT_EQ(t.base.valor(QStringLiteral("SELECT SITUACAO FROM C000074 WHERE CODIGO = '000020'")).toInt(), 4);
    sale::SessaoVenda &s = t.s();
    ASSERT_TRUE(s.EstadoCupom.aberto);
    EXPECT_EQ(s.CodigoPreVenda, 20);
    EXPECT_EQ(s.QtdeItens, 2);
}

// A joined pre-sale changed on the server while the merge dialog is up: the merge writes nothing
// and cancels nothing, so the change is not lost with the pre-sale; both stay open as they are.
TEST(EntradaDocumentos, MergeOfAPreSaleChangedMeanwhileWritesNothing)
{
    Tela t;
    t.base.exec(QStringLiteral(
        "INSERT INTO C000000 (CODIGO, SEQUENCIA) VALUES ('000048', 20);"
        "INSERT INTO C000000 (CODIGO, SEQUENCIA) VALUES ('000032', 30);"
        "INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, CODVENDEDOR, TOTAL, TIPO, SITUACAO) VALUES ('000011', '2024-05-17', '000007', '000003', 10, 0, 1);"
        "INSERT INTO C000075 (CODIGO, NUMERONOTA, CODNOTA, CODPRODUTO, QTDE, UNITARIO, TOTAL, DESCONTO, UNIDADE, CODVENDEDOR, DATA) VALUES ('000003', '000011', '000011', '000001', 1, 10, 9, 1, 'UN', '000003', '2024-05-17')"));
    t.preVendas([&](TfrmPre_Venda &janela) {
        janela.marca(QStringLiteral("000010"));
        janela.marca(QStringLiteral("000011"));
        t.f.dialogos.queueForm([&](QDialog &form) {
            auto *d = qobject_cast<TfrmPrevenda_conciliar *>(&form);
            EXPECT_NE(d, nullptr);
            if (!d)
                return int(QDialog::Rejected);
            t.base.exec(QStringLiteral("UPDATE C000075 SET QTDE = 3, TOTAL = 29 WHERE CODIGO = '000003'"));
            d->Ok();
            EXPECT_FALSE(d->concluida());
            return d->result();
        });
        janela.Conciliar();
        return janela.result();
    });
    EXPECT_EQ(t.f.dialogos.messageTexts().filter(QStringLiteral("alterada no servidor")).size(), 1)
        << t.f.dialogos.messageTexts().join('|').toStdString();
    EXPECT_EQ(t.situacao(), QStringLiteral("1"));
    EXPECT_EQ(t.base.valor(QStringLiteral("SELECT SITUACAO FROM C000074 WHERE CODIGO = '000011'")).toInt(), 1);
    EXPECT_EQ(t.base.valor(QStringLiteral("SELECT COUNT(*) FROM C000074 WHERE CODIGO = '000020'")).toInt(), 0);
    EXPECT_EQ(t.base.valor(QStringLiteral("SELECT QTDE FROM C000075 WHERE CODIGO = '000003'")).toInt(), 3);
    EXPECT_FALSE(t.s().EstadoCupom.aberto);
}

} // namespace

namespace {

// The agreement (convênio) limit through the till's own closing: the customer's limit on the
// till and the open instalments on the shop's server refuse a sale over it; once an instalment
// is paid the same sale closes.
TEST(EntradaDocumentos, AgreementSaleOverTheLimitIsRefused)
{
    Tela t;
    t.f.ambiente.FormasConvenio = QStringList{QStringLiteral("Convenio")};
    t.f.exec(QStringLiteral("UPDATE CLIENTE SET LIMITE = 100 WHERE CODIGO = 7"));
    t.base.exec(QStringLiteral(
        "INSERT INTO C000049 (CODIGO, CODCLIENTE, VALOR_ATUAL, SITUACAO) VALUES ('000001', '000007', 60, 1);"
        "INSERT INTO C000049 (CODIGO, CODCLIENTE, VALOR_ATUAL, SITUACAO) VALUES ('000002', '000007', 500, 2);"
        "INSERT INTO C000049 (CODIGO, CODCLIENTE, VALOR_ATUAL, SITUACAO) VALUES ('000003', '000008', 500, 1)"));
    preenche(t.tela->ed_barra(), QStringLiteral("2*1")); // 2 × 25,90
    sale::SessaoVenda &s = t.s();
    ASSERT_TRUE(s.EstadoCupom.aberto);
    s.CodCliente = QStringLiteral("7");
    s.NomeCliente = QStringLiteral("MARIA DA SILVA");
    t.tela->executaComando(sale::Comando::FecharCupom);
    auto *painel = t.tela->findChild<sale::PainelFechamento *>(QStringLiteral("pn_fechamento"));
    ASSERT_TRUE(painel && painel->isVisible());
    auto confirma = [&] {
        preenche(painel->ED_DESC_ACRE, QStringLiteral("0"));
        painel->cb_forma[0]->setCurrentIndex(painel->cb_forma[0]->findText(QStringLiteral("Convenio")));
        tecla(painel->cb_forma[0], Qt::Key_Return);
        preenche(painel->ed_forma[0], QStringLiteral("51,80"));
        tecla(painel->bt_confirmar_fechamento, Qt::Key_Return);
        QApplication::processEvents();
    };
    // 60,00 open + 51,80 > 100,00
    confirma();
    EXPECT_TRUE(s.EstadoCupom.aberto);
    EXPECT_TRUE(t.f.kdialogs.contains(QStringLiteral("O cliente MARIA DA SILVA atingiu o limite de compras em convênio.")))
        << t.f.kdialogs.join('|').toStdString();
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 0);

    t.base.exec(QStringLiteral("UPDATE C000049 SET SITUACAO = 2 WHERE CODIGO = '000001'"));
    t.f.kdialogs.clear();
    if (!painel->isVisible())
        t.tela->executaComando(sale::Comando::FecharCupom);
    confirma();
    EXPECT_FALSE(s.EstadoCupom.aberto) << t.f.kdialogs.join('|').toStdString();
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA WHERE FORMA = 'Convenio'")), 1);
}

} // namespace

namespace {

// A sale from a pre-sale paid on store credit: the form shows the pre-sale's customer at once.
TEST(EntradaDocumentos, StoreCreditFormTakesThePreSalesCustomer)
{
    Tela t;
    test::AmbienteTeste &g = t.f.ambiente;
    g.FormasCrediario = QStringList{QStringLiteral("Crediario")};
    g.CadastraCred = true;
    importaPreVenda10(t);
    ASSERT_TRUE(t.s().EstadoCupom.aberto);
    QString codigo, nome;
    t.f.dialogos.queueForm([&](QDialog &form) {
        if (auto *c = qobject_cast<sale::TfrmVenda_Crediario *>(&form)) {
            codigo = c->lb_cred_codigo->text();
            nome = c->lb_cred_nome->text();
        }
        return int(QDialog::Rejected);
    });
    auto *painel = t.tela->findChild<sale::PainelFechamento *>(QStringLiteral("pn_fechamento"));
    ASSERT_TRUE(painel && painel->isVisible());
    preenche(painel->ED_DESC_ACRE, QStringLiteral("0"));
    painel->cb_forma[0]->setCurrentIndex(painel->cb_forma[0]->findText(QStringLiteral("Crediario")));
    tecla(painel->cb_forma[0], Qt::Key_Return);
    preenche(painel->ed_forma[0], QStringLiteral("42,88"));
    tecla(painel->bt_confirmar_fechamento, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(nome, QStringLiteral("MARIA DA SILVA"));
    EXPECT_TRUE(codigo.contains(QLatin1Char('7'))) << codigo.toStdString();
}

} // namespace

namespace {

// A refresh that fails tells the operator once and keeps the timer running, so the list comes
// back by itself once the server answers again.
TEST(EntradaDocumentos, FailedRefreshTellsOnceAndKeepsRefreshing)
{
    Tela t;
    corvane::db::ConnectionSettings errado = t.base.settings();
    errado.path += QStringLiteral(".nao-existe");
    {
        QSqlDatabase semBanco = corvane::db::openDatabase(QStringLiteral("pre-venda-sem-banco"), errado);
        TfrmPre_Venda janela(t.f.ambiente, t.tela.get(), semBanco, t.f.db, 1,
                             FixtureVenda::dataMovimento());
        t.f.dialogos.clear();
        janela.Atualiza();
        janela.Atualiza();
        EXPECT_EQ(t.f.dialogos.messageTexts().size(), 1) << t.f.dialogos.messageTexts().join('|').toStdString();
        EXPECT_TRUE(janela.tm_Atualiza()->isActive());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pre-venda-sem-banco"));
}

} // namespace

namespace {

// F5 in the tables window prints the table's check on the terminal's receipt printer: the
// cancelled item marked and left out of the total, each check with numbers of its own, and
// the check's number written on the table.
TEST(EntradaDocumentos, TableCheckPrintedOnTheReceiptPrinter)
{
    Tela t;
    QStringList numeros;
    t.f.dialogos.queueForm([&](QDialog &form) {
        auto *janela = qobject_cast<TfrmMesas *>(&form);
        EXPECT_NE(janela, nullptr);
        if (!janela)
            return int(QDialog::Rejected);
        janela->show();
        EXPECT_TRUE(janela->seleciona(12));
        tecla(janela->grid(), Qt::Key_F5);
        numeros << t.base.valor(QStringLiteral("SELECT COO FROM R000001 WHERE CODIGO = 12")).toString();
        tecla(janela->grid(), Qt::Key_F5);
        numeros << t.base.valor(QStringLiteral("SELECT COO FROM R000001 WHERE CODIGO = 12")).toString();
        return int(QDialog::Rejected);
    });
    tecla(t.tela->ed_barra(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_FALSE(t.s().EstadoCupom.aberto);
    const QString papel = QString::fromLatin1(t.papel());
    EXPECT_EQ(papel.count(QStringLiteral("CONFER")), 2) << papel.toStdString();
    EXPECT_TRUE(papel.contains(QStringLiteral("Numero da Mesa: 12")));
    EXPECT_TRUE(papel.contains(QStringLiteral("002 0000000000001 ** CANCELADO ** ARROZ BRANCO 5")));
    EXPECT_TRUE(papel.contains(QStringLiteral("                               Total:      16,98")));
    // Two checks, two numbers each (the check's, and one for both counters).
    ASSERT_EQ(numeros.size(), 2);
    EXPECT_NE(numeros.at(0), numeros.at(1));
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL WHERE INDICE = 'RG'")), 2);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(DISTINCT COO) + COUNT(DISTINCT GNF) FROM NAO_FISCAL")), 4);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL WHERE COO = '%1'").arg(numeros.at(1))), 1);
    EXPECT_EQ(t.base.valor(QStringLiteral("SELECT CER || '/' || ECF FROM R000001 WHERE CODIGO = 12")).toString(),
              QStringLiteral("-1/01"));
}

} // namespace
