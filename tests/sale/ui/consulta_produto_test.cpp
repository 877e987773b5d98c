// The product search window on a real local database: what each typed text lists, the keys
// that choose or leave, and the hook through which the sale opens it.
#include "../fixture_venda.h"

#include "platform/ui/janelas.h"
#include "sale/ui/registro.h"
#include "sale/ui/tfrmconsultaproduto.h"
#include "sale/ui/tfrmvenda.h"
#include "support/teclas.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane;
using namespace corvane::sale;
using corvane::sale::teste::FixtureVenda;

namespace {

// Keeps the rows' order, so each case also checks how the results are sorted.
QList<int> codigos(const QList<LinhaConsultaProduto> &linhas)
{
    QList<int> r;
    for (const LinhaConsultaProduto &l : linhas)
        r << l.codigo;
    return r;
}

} // namespace

TEST(ConsultaProduto, TabelaDeTextos)
{
    FixtureVenda f;
    // Product 123 has code 123 while another product's barcode is "123"; the case "123" expects
    // the barcode match.
    f.exec(QStringLiteral("INSERT INTO ESTOQUE (CODIGO, NOME, COD_BARRA, REFERENCIA, SITUACAO, PRECO_VENDA) "
                          "VALUES (123, 'CODIGO IGUAL A UMA BARRA', '999', 'ZZZ', 0, 1)"));
    // A name containing % checks that the wildcard is matched as an ordinary character.
    f.exec(QStringLiteral("INSERT INTO ESTOQUE (CODIGO, NOME, COD_BARRA, REFERENCIA, SITUACAO, PRECO_VENDA) "
                          "VALUES (30, 'CEM%CENTO', '998', 'PCT-30', 0, 1)"));
    const ProvedorConsultaProduto provedor(f.db, FixtureVenda::dataMovimento(), 0);
    const struct
    {
        const char *nome;
        QString texto;
        QList<int> esperado;
    } casos[] = {
        {"codigo", "12", {FixtureVenda::Gasolina}},
        {"barra vence codigo", "123", {FixtureVenda::Queijo}},
        {"codigo de produto inativo", "3", {}},
        {"prefixo da referencia, ordenado", "cho", {FixtureVenda::ChocolateLeite, FixtureVenda::ChocolateBranco}},
        {"prefixo do nome, ordenado", "CHOC", {FixtureVenda::ChocolateLeite, FixtureVenda::ChocolateBranco}},
        {"nome em minusculas", "feij", {FixtureVenda::Feijao}},
        {"texto contido nao e prefixo", "CARIOCA", {}},
        {"apostrofo e so um caractere", "AGUA D'", {FixtureVenda::Agua}},
        {"curinga % e so um caractere", "CEM%", {30}},
        {"curinga % sozinho nao lista tudo", "%", {}},
        {"curinga _ e so um caractere", "_", {}},
        {"produto inativo pelo nome", "PRODUTO", {}},
    };
    // has_value means the text was searched; an empty list then means nothing matched.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const auto linhas = provedor.LocalizarProduto(c.texto);
        ASSERT_TRUE(linhas.has_value());
        EXPECT_EQ(codigos(*linhas), c.esperado);
    }
    // Eight characters or more are not searched at all.
    EXPECT_FALSE(provedor.LocalizarProduto(QStringLiteral("FEIJAO C")).has_value());
}

TEST(ConsultaProduto, ColunasDaGrade)
{
    FixtureVenda f;
    // Gives product 13 a size, a colour and the three flag columns the grid shows.
    f.exec(QStringLiteral("UPDATE ESTOQUE SET TAMANHO = 'G', COR = 'PRETA', ST = 'F', IAT = 'A', IPPT = 'T' "
                          "WHERE CODIGO = 13"));
    const struct
    {
        int coluna;
        QString titulo;
        QString valor;
    } casos[] = {
        {0, "Cód.Barras", "7891000101308"},
        {1, "Refêrência", "BIS-13"},
        {2, "Ref/Tam/Cor", "BIS-13/G/PRETA"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.coluna);
        // The last argument chooses the second column: 0 barcode, 1 reference, 2 reference, size
        // and colour joined by "/".
        TfrmProduto_consulta janela(nullptr, f.ambiente, ArmazemVenda(f.db), f.sessao.get(), c.coluna);
        janela.LocalizarProduto(QStringLiteral("13"));
        const ModeloConsultaProduto &m = *janela.modelo();
        ASSERT_EQ(m.rowCount(), 1);
        EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), c.titulo);
        const auto celula = [&](int col) { return m.data(m.index(0, col)).toString(); };
        // The code is shown zero-padded to 14 digits.
        EXPECT_EQ(celula(ModeloConsultaProduto::Codigo), QStringLiteral("00000000000013"));
        EXPECT_EQ(celula(ModeloConsultaProduto::Segunda), c.valor);
        EXPECT_EQ(celula(ModeloConsultaProduto::Produto), QStringLiteral("BISCOITO RECHEADO"));
        // The promotion price in force on the business date replaces the sale price (4,50).
        EXPECT_EQ(celula(ModeloConsultaProduto::Preco), QStringLiteral("3,00"));
        EXPECT_EQ(celula(ModeloConsultaProduto::ST), QStringLiteral("F"));
        EXPECT_EQ(celula(ModeloConsultaProduto::IAT), QStringLiteral("A"));
        EXPECT_EQ(celula(ModeloConsultaProduto::IPPT), QStringLiteral("T"));
        // The stock column stays hidden in this layout.
        EXPECT_TRUE(janela.grid()->isColumnHidden(ModeloConsultaProduto::Estoque));
    }
}

TEST(ConsultaProduto, EnterNaGradeEscolheEscNaoEscolhe)
{
    FixtureVenda f;
    // With a sale open, typing in the search sets LocalizaComJanela to 1; accepting a product sets
    // it back to 0.
    f.sessao->EstadoCupom.aberto = true;
    {
        TfrmProduto_consulta janela(nullptr, f.ambiente, ArmazemVenda(f.db), f.sessao.get());
        janela.open();
        entra(janela.ed_barra(), QStringLiteral("choc"));
        EXPECT_EQ(f.sessao->LocalizaComJanela, 1); // a sale is open
        ASSERT_EQ(janela.modelo()->rowCount(), 2);
        // The first row is current after a search; Down then Return takes the second, the white
        // chocolate.
        EXPECT_EQ(janela.grid()->currentIndex().row(), 0);
        tecla(janela.grid(), Qt::Key_Down);
        tecla(janela.grid(), Qt::Key_Return);
        EXPECT_EQ(janela.result(), QDialog::Accepted);
        EXPECT_EQ(janela.codproduto(), FixtureVenda::ChocolateBranco);
        EXPECT_EQ(f.sessao->LocalizaComJanela, 0);
    }
    {
        TfrmProduto_consulta janela(nullptr, f.ambiente, ArmazemVenda(f.db), f.sessao.get());
        janela.open();
        // Nothing found: the message, the edit emptied; Enter on the empty grid does nothing.
        entra(janela.ed_barra(), QStringLiteral("ZZZ"));
        EXPECT_EQ(janela.lb_produto()->text(), QStringLiteral("Nenhum produto encontrado!"));
        EXPECT_TRUE(janela.ed_barra()->text().isEmpty());
        tecla(janela.grid(), Qt::Key_Return);
        EXPECT_TRUE(janela.isVisible());
        // Eight characters: nothing happens.
        entra(janela.ed_barra(), QStringLiteral("CHOCOLAT"));
        EXPECT_EQ(janela.modelo()->rowCount(), 0);
        EXPECT_EQ(janela.ed_barra()->text(), QStringLiteral("CHOCOLAT"));
        // Esc in the grid goes back to the edit; Esc there leaves with no product.
        entra(janela.ed_barra(), QStringLiteral("FEIJ"));
        ASSERT_EQ(janela.modelo()->rowCount(), 1);
        // The first Esc only moves focus back to the edit; the second rejects with codproduto 0.
        tecla(janela.grid(), Qt::Key_Escape);
        EXPECT_TRUE(janela.isVisible());
        EXPECT_EQ(janela.focusWidget(), janela.ed_barra());
        tecla(janela.ed_barra(), Qt::Key_Escape);
        EXPECT_EQ(janela.result(), QDialog::Rejected);
        EXPECT_EQ(janela.codproduto(), 0);
    }
}

TEST(ConsultaProduto, MenuFiscalSoSemVendaAberta)
{
    FixtureVenda f;
    int aberturas = 0;
    // The factory counts openings under the fiscal menu's name; it is removed at the end so later
    // tests do not use it.
    ui::Janelas::registrar(QStringLiteral("TfrmMenu_Fiscal"), [&](QWidget *owner) -> QDialog * {
        ++aberturas;
        return new QDialog(owner);
    });
    TfrmProduto_consulta janela(nullptr, f.ambiente, ArmazemVenda(f.db), f.sessao.get());
    janela.open();
    f.sessao->EstadoCupom.aberto = true;
    // With a sale open, F8 shows the warning and never calls the factory.
    tecla(janela.ed_barra(), Qt::Key_F8);
    EXPECT_EQ(aberturas, 0);
    EXPECT_TRUE(f.dialogos.messageTexts().contains(
        QStringLiteral("Existe uma venda aberta! Favor finalizar para acessar o menu fiscal!")));
    f.sessao->EstadoCupom.aberto = false;
    tecla(janela.ed_barra(), Qt::Key_F8);
    EXPECT_EQ(aberturas, 1);
    ui::Janelas::remover(QStringLiteral("TfrmMenu_Fiscal"));
}

TEST(ConsultaProduto, LocalizacaoDaVendaAbreAPesquisaPeloGancho)
{
    FixtureVenda f;
    TfrmVenda tela{nullptr, f.ambiente, f.db};
    SessaoVenda &s = tela.sessao();
    // The search dialog will be owned by the sale screen.
    s.setDono(&tela);
    registrarJanelasVenda(f.ambiente);
    // Registering the sale windows installs the product-search answer the session uses.
    ASSERT_TRUE(janelasVenda().resposta<PesquisaProduto>());

    // Pre-filled with the typed fragment and searched at once; the operator takes the second row.
    QString preenchido;
    // The queued handler stands in for the modal run: it records the prefilled text, takes the
    // second row and returns the dialog's result.
    f.dialogos.queueForm([&](QDialog &form) {
        auto &janela = dynamic_cast<TfrmProduto_consulta &>(form);
        preenchido = janela.ed_barra()->text();
        janela.show();
        tecla(janela.grid(), Qt::Key_Down);
        tecla(janela.grid(), Qt::Key_Return);
        return janela.result();
    });
    // Set before each call; the accepted product resets it to 0.
    s.LocalizaComJanela = 1;
    ASSERT_TRUE(s.Localizar_Produto(QStringLiteral("CHOCO")));
    EXPECT_EQ(preenchido, QStringLiteral("CHOCO"));
    EXPECT_EQ(s.ItemAtual.codproduto, FixtureVenda::ChocolateBranco);
    EXPECT_EQ(s.LocalizaComJanela, 0);

    // Esc hands nothing back: not found.
    f.dialogos.queueForm([](QDialog &form) {
        auto &janela = dynamic_cast<TfrmProduto_consulta &>(form);
        janela.show();
        tecla(janela.grid(), Qt::Key_Escape);
        tecla(janela.ed_barra(), Qt::Key_Escape);
        return janela.result();
    });
    s.LocalizaComJanela = 1;
    EXPECT_FALSE(s.Localizar_Produto(QStringLiteral("CHOCO")));
    // Clears the registrations so other tests start without them.
    janelasVenda().limpa();
}

// From the sale screen the search's second column is the one the shop's setting named when the
// screen was shown.
TEST(ConsultaProduto, ColunaDaTelaDeVendaLidaAoMostrarATela)
{
    FixtureVenda f;
    f.exec(QStringLiteral("INSERT INTO CONFIG (CODIGO, PARNOM, PARVAL, PARTIP) "
                          "VALUES (902, 'COLUNA_CONSULTA_PRODUTOS', '1', 'I')"));
    TfrmVenda tela{nullptr, f.ambiente, f.db};
    tela.sessao().setEspera([](int) {});
    tela.sessao().setBalanca(nullptr);
    tela.show();
    QApplication::processEvents();
    // Changed only after the screen is shown: the search still uses column 1 (the reference
    // title), the value read at show time.
    f.exec(QStringLiteral("UPDATE CONFIG SET PARVAL = '2' WHERE PARNOM = 'COLUNA_CONSULTA_PRODUTOS'"));
    SessaoVenda &s = tela.sessao();
    registrarJanelasVenda(f.ambiente);

    QString titulo;
    f.dialogos.queueForm([&](QDialog &form) {
        auto &janela = dynamic_cast<TfrmProduto_consulta &>(form);
        titulo = janela.modelo()->headerData(1, Qt::Horizontal).toString();
        return int(QDialog::Rejected);
    });
    s.LocalizaComJanela = 1;
    s.Localizar_Produto(QStringLiteral("CHOCO"));
    EXPECT_EQ(titulo, QStringLiteral("Refêrência"));
    janelasVenda().limpa();
}

// A setting whose stored text does not read: the sale screen tells the operator as it is shown,
// once, and the search lists the barcode column; the search opened away from the sale screen
// tells it when it reads the setting.
TEST(ConsultaProduto, ColunaIlegivelAvisaOOperadorPelaJanela)
{
    FixtureVenda f;
    f.exec(QStringLiteral("INSERT INTO CONFIG (CODIGO, PARNOM, PARVAL, PARTIP) "
                          "VALUES (902, 'COLUNA_CONSULTA_PRODUTOS', 'abc', 'I')"));
    const QString aviso = QStringLiteral("Erro de leitura de parâmetro da função LerParametro()");
    // Gathers the texts of every message captioned "Erro" shown so far, in order.
    const auto erros = [&f] {
        QStringList textos;
        for (const auto &c : f.dialogos.calls())
            if (c.kind == ui::ScriptedDialogService::Call::Message && c.caption == QStringLiteral("Erro"))
                textos << c.text;
        return textos;
    };
    {
        TfrmVenda tela{nullptr, f.ambiente, f.db};
        tela.sessao().setEspera([](int) {});
        tela.sessao().setBalanca(nullptr);
        tela.show();
        QApplication::processEvents();
        // One warning as the screen is shown, and the column falls back to 0, the barcode.
        EXPECT_EQ(erros(), QStringList{aviso});
        EXPECT_EQ(tela.colunaConsultaProdutos(), 0);
    }

    // The search opened away from the sale screen reads it through the same function.
    EXPECT_EQ(colunaConsultaProdutos(ArmazemVenda(f.db)), 0);
    EXPECT_EQ(erros(), (QStringList{aviso, aviso}));
}

TEST(ConsultaProduto, ModoToqueEscolhePeloGrupo)
{
    FixtureVenda f;
    // Touch mode builds the group and product lists instead of the text search.
    f.ambiente.hab_touch = true;
    f.exec(QStringLiteral("INSERT INTO GRUPO (CODIGO, GRUPO) VALUES (2, 'MERCEARIA')"));
    f.exec(QStringLiteral("INSERT INTO GRUPO (CODIGO, GRUPO) VALUES (1, 'BEBIDAS')"));
    // Products 1 and 2 go into group 000002, MERCEARIA.
    f.exec(QStringLiteral("UPDATE ESTOQUE SET GRUPO = '000002' WHERE CODIGO IN (1, 2)"));
    TfrmProduto_consulta janela(nullptr, f.ambiente, ArmazemVenda(f.db), f.sessao.get());
    // Groups are listed by name: BEBIDAS first though inserted second.
    ASSERT_EQ(janela.lvGrupos()->count(), 2);
    EXPECT_EQ(janela.lvGrupos()->item(0)->text(), QStringLiteral("BEBIDAS"));
    // Clicking MERCEARIA lists its two products, the feijão second.
    emit janela.lvGrupos()->itemClicked(janela.lvGrupos()->item(1));
    ASSERT_EQ(janela.lvProdutos()->count(), 2);
    EXPECT_EQ(janela.lvProdutos()->item(1)->text(), QStringLiteral("FEIJAO CARIOCA"));
    // The dialog is opened before the product click, so the click's acceptance sets its result.
    janela.open();
    emit janela.lvProdutos()->itemClicked(janela.lvProdutos()->item(1));
    EXPECT_EQ(janela.result(), QDialog::Accepted);
    EXPECT_EQ(janela.codproduto(), FixtureVenda::Feijao);
}

// A search text longer than any product's name is told, kept, and never reaches the database
// (whose column would refuse it on every row).
TEST(ConsultaProduto, TextoLongoDemaisEhDitoENaoPesquisado)
{
    FixtureVenda f;
    TfrmProduto_consulta janela(nullptr, f.ambiente, ArmazemVenda(f.db), f.sessao.get(), 0);
    // 3000 characters, more than the 120 the message allows.
    const QString longo(3000, QLatin1Char('A'));
    entra(janela.ed_barra(), longo);
    // The text is kept in the edit and the grid stays empty.
    EXPECT_EQ(janela.lb_produto()->text(), QStringLiteral("Texto muito longo! Use até 120 caracteres."));
    EXPECT_EQ(janela.ed_barra()->text(), longo);
    EXPECT_EQ(janela.modelo()->rowCount(), 0);
    // A text of the name's length is searched as usual.
    janela.LocalizarProduto(QStringLiteral("13"));
    EXPECT_EQ(janela.modelo()->rowCount(), 1);
}
