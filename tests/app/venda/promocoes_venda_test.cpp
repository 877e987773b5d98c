// The promotions as the program's sale screen reads them after every item scanned: the
// promotion table read in one read-only transaction kept open for the sale, with a statement
// prepared once, and every change the back office commits taken up from the next item.
#include "sale/fixture_venda.h"
#include "programa_venda.h"

#include "sale/ui/tfrmvenda.h"
#include "support/teclas.h"

#include "contagem_motor.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>

#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane::sale;
using corvane::sale::teste::FixtureVenda;
using corvane::sale::teste::ProgramaTeste;

namespace {

struct Tela
{
    ProgramaTeste programa;
    FixtureVenda f{programa.paraFixtura(), programa.aoFim()};
    std::unique_ptr<TfrmVenda> tela;
    Tela()
    {
        programa.compoe();
        tela = std::make_unique<TfrmVenda>(nullptr, programa.ambiente(), f.db);
        tela->sessao().setEspera([this](int ms) { f.esperas << ms; });
        tela->sessao().setBalanca(nullptr);
        tela->show();
        QApplication::processEvents();
    }
};

// What one scanned code started in the engine.
struct Contagem
{
    long long escrita = 0, leitura = 0, promocoesPreparadas = 0;
};

Contagem escaneia(Tela &t, const QString &codigo)
{
    const long long escrita = contagemmotor::deEscrita(), todas = contagemmotor::iniciadas();
    const long long preparadas = contagemmotor::preparadas("FROM PROMOCAO");
    digita(t.tela->ed_barra(), codigo);
    tecla(t.tela->ed_barra(), Qt::Key_Return);
    Contagem c;
    c.escrita = contagemmotor::deEscrita() - escrita;
    c.leitura = contagemmotor::iniciadas() - todas - c.escrita;
    c.promocoesPreparadas = contagemmotor::preparadas("FROM PROMOCAO") - preparadas;
    return c;
}

} // namespace

TEST(PromocoesDaTela, LidasSoParaLeituraComAConsultaPreparadaUmaVezEMudancasValemNoItemSeguinte)
{
    Tela t;
    // Every set of two FEIJAO CARIOCA (product 2) takes 1.00 off the coupon.
    t.f.exec(QStringLiteral("INSERT INTO PROMOCAO (CODIGO, ATIVO, DATA_INICIO, DATA_FIM, C_CLI_IDENT, C_MAIORQUE, "
                            "TIPO_ENTRADA, ENTRADA, QT_ENTRADA, DESCONTO, TIPO_DESC) "
                            "VALUES (1, 1, '2024-05-01 00:00', '2024-05-31 23:59', 0, 0, 0, 2, 2, 1, 0)"));
    // The first code opens the sale too; the promotions' statement is prepared there, once, and
    // their read-only transaction started.
    const long long preparadasAntes = contagemmotor::preparadas("FROM PROMOCAO");
    escaneia(t, QStringLiteral("5"));
    EXPECT_DOUBLE_EQ(t.tela->sessao().DescontoPromocao, 0.0);
    const Contagem primeiro = escaneia(t, QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(t.tela->sessao().DescontoPromocao, 0.0); // one unit: no set yet
    // The item's own row is the one transaction it starts: the promotions are read in the
    // read-only transaction the sale keeps.
    EXPECT_EQ(primeiro.escrita, 1);
    EXPECT_EQ(primeiro.leitura, 0);
    EXPECT_EQ(primeiro.promocoesPreparadas, 0);

    const Contagem segundo = escaneia(t, QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(t.tela->sessao().DescontoPromocao, 1.0);
    EXPECT_EQ(segundo.escrita, 1);
    EXPECT_EQ(segundo.leitura, 0);
    EXPECT_EQ(segundo.promocoesPreparadas, 0); // the statement of the first item serves

    // The back office changes the promotion between two items: the next item reads it.
    t.f.exec(QStringLiteral("UPDATE PROMOCAO SET DESCONTO = 2.5 WHERE CODIGO = 1"));
    const Contagem terceiro = escaneia(t, QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(t.tela->sessao().DescontoPromocao, 2.5); // three units: one set
    EXPECT_EQ(terceiro.escrita, 1);
    EXPECT_EQ(terceiro.leitura, 0);
    EXPECT_EQ(terceiro.promocoesPreparadas, 0);

    // A promotion put out of force no longer counts; one that comes into force does.
    t.f.exec(QStringLiteral("UPDATE PROMOCAO SET ATIVO = 0 WHERE CODIGO = 1"));
    escaneia(t, QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(t.tela->sessao().DescontoPromocao, 0.0);
    t.f.exec(QStringLiteral("INSERT INTO PROMOCAO (CODIGO, ATIVO, DATA_INICIO, DATA_FIM, C_CLI_IDENT, C_MAIORQUE, "
                            "TIPO_ENTRADA, ENTRADA, QT_ENTRADA, DESCONTO, TIPO_DESC) "
                            "VALUES (2, 1, '2024-05-17 00:00', '2024-05-17 23:59', 0, 0, 0, 2, 5, 3, 0)"));
    escaneia(t, QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(t.tela->sessao().DescontoPromocao, 3.0); // five units: one set of the new one
    EXPECT_EQ(t.tela->grid()->model()->rowCount(), 6);
    EXPECT_EQ(contagemmotor::preparadas("FROM PROMOCAO") - preparadasAntes, 1); // for the whole sale
}
