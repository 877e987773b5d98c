// The customer, consumer, salesperson and price-table windows driven from the keyboard, and
// the sale hooks they plug into.
#include "../fixture_venda.h"

#include "report/reporterror.h"
#include "sale/ui/registro.h"
#include "sale/ui/tfrmvenda.h"
#include "sale/ui/janelascliente.h"
#include "sale/ui/modeloclientes.h"
#include "sale/ui/tfrmcliente_consulta.h"
#include "sale/ui/tfrmtabela_preco.h"
#include "sale/ui/tfrmvendedor.h"
#include "sale/ui/tfrmxloc_cliente.h"
#include "support/teclas.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane;
using namespace corvane::sale;
using corvane::sale::teste::FixtureVenda;
using Resultado = SessaoVenda::ResultadoEntrada;

namespace {

// Types `texto` key by key into `alvo`.
void vendedores(FixtureVenda &f)
{
    // Seeds three salespeople for the TfrmVendedor tests. CARLOS and CARLA both begin with CARL,
    // so a partial name matches two rows and opens the full search. BEATRIZ is stored under code
    // 000020, so a typed "20" finds her alone.
    f.exec(QStringLiteral("INSERT INTO VENDEDORES (CODIGO, NOME) VALUES ('000012', 'CARLOS');"
                          "INSERT INTO VENDEDORES (CODIGO, NOME) VALUES ('000013', 'CARLA');"
                          "INSERT INTO VENDEDORES (CODIGO, NOME) VALUES ('000020', 'BEATRIZ')"));
}

} // namespace

// TfrmVendedor accepts only while the salesperson found by the last search is shown in the edit.
// An empty edit, an unknown text, or a name typed over the shown one all leave the dialog open.
TEST(TfrmVendedor, ConfirmarSoComVendedorMostrado)
{
    FixtureVenda f;
    vendedores(f);
    // The window reports its refusals through the fixture's session, so the test reads them from
    // f.sessao->mensagem().
    TfrmVendedor janela(nullptr, VendedorStore(f.db), f.sessao.get());
    janela.open();

    // Nothing typed, or nothing found: refused, the edit keeps the focus.
    tecla(janela.edtVendedor(), Qt::Key_Return);
    EXPECT_EQ(f.sessao->mensagem(), QStringLiteral("Informe o Vendedor!"));
    janela.edtVendedor()->setText(QStringLiteral("XYZ"));
    // "XYZ" matches no code and no name. After the message the edit is emptied for a new attempt.
    tecla(janela.edtVendedor(), Qt::Key_Return);
    EXPECT_EQ(f.sessao->mensagem(), QStringLiteral("Vendedor não encontrado!"));
    EXPECT_TRUE(janela.edtVendedor()->text().isEmpty());
    // Confirmar with nothing found keeps the dialog open, and result() stays 0, the value it had
    // before any choice.
    tecla(janela.btnConfirmar(), Qt::Key_Return);
    EXPECT_TRUE(janela.isVisible());
    EXPECT_EQ(janela.result(), 0);

    // A code finds the one salesperson: its name shows and Confirmar closes with it.
    janela.edtVendedor()->setText(QStringLiteral("20"));
    // "20" is taken as a code and finds the row stored as 000020. The edit then shows the name and
    // the focus moves on to Confirmar, so one more Enter confirms.
    tecla(janela.edtVendedor(), Qt::Key_Return);
    EXPECT_EQ(janela.edtVendedor()->text(), QStringLiteral("BEATRIZ"));
    EXPECT_EQ(janela.focusWidget(), janela.btnConfirmar());
    // A name typed over the shown one is not confirmed until searched.
    janela.edtVendedor()->setText(QStringLiteral("CARL"));
    // The edit no longer shows the salesperson found last, so Confirmar refuses and the dialog
    // stays open.
    tecla(janela.btnConfirmar(), Qt::Key_Return);
    EXPECT_TRUE(janela.isVisible());
    janela.edtVendedor()->setText(QStringLiteral("BEATRIZ"));
    // Searching the full name again finds the single row and restores a confirmable state.
    tecla(janela.edtVendedor(), Qt::Key_Return);
    tecla(janela.btnConfirmar(), Qt::Key_Return);
    EXPECT_EQ(janela.result(), QDialog::Accepted);
    ASSERT_TRUE(janela.vendedorEscolhido().has_value());
    // The chosen row keeps its code as stored, with leading zeros, as a string.
    EXPECT_EQ(janela.vendedorEscolhido()->codigo, QStringLiteral("000020"));
}

// When a text matches more than one salesperson, TfrmVendedor passes it to its abreConsulta hook
// and shows the row the hook returns. Esc in the plain window, and Esc in the search's edit, both
// end with Rejected.
TEST(TfrmVendedor, VariosAbremAConsultaEEscEmQualquerUmCancela)
{
    FixtureVenda f;
    vendedores(f);
    {
        TfrmVendedor janela(nullptr, VendedorStore(f.db), f.sessao.get());
        QString pesquisado;
        // The hook is replaced so the test can record the text it receives and drive a real
        // TfrmVendedorConsulta the way an operator would. Returning an empty optional would mean
        // nothing was chosen.
        janela.abreConsulta = [&](QWidget *dono, const QString &texto) -> std::optional<LinhaVendedor> {
            pesquisado = texto;
            // The full search, driven as the operator would: the second row.
            TfrmVendedorConsulta consulta(dono, VendedorStore(f.db));
            consulta.edtVendedor()->setText(texto);
            consulta.open();
            // "CARL" matches CARLOS and CARLA. Down then Return picks the second row, which the
            // checks below show is CARLOS, code 000012.
            EXPECT_EQ(consulta.grid()->model()->rowCount(), 2);
            tecla(consulta.grid(), Qt::Key_Down);
            tecla(consulta.grid(), Qt::Key_Return);
            EXPECT_EQ(consulta.result(), QDialog::Accepted);
            return consulta.vendedorEscolhido();
        };
        janela.open();
        // Typed in lower case, the text reaches the hook as "CARL", so the window upper-cases it
        // before searching.
        janela.edtVendedor()->setText(QStringLiteral("carl"));
        tecla(janela.edtVendedor(), Qt::Key_Return);
        EXPECT_EQ(pesquisado, QStringLiteral("CARL"));
        EXPECT_EQ(janela.edtVendedor()->text(), QStringLiteral("CARLOS"));
        // Confirmar is invoked through its slot rather than a key. The name shown came from the
        // hook, so it counts as searched.
        janela.btnConfirmarClick();
        ASSERT_TRUE(janela.vendedorEscolhido().has_value());
        EXPECT_EQ(janela.vendedorEscolhido()->codigo, QStringLiteral("000012"));
    }
    {
        TfrmVendedor janela(nullptr, VendedorStore(f.db), f.sessao.get());
        janela.open();
        // Esc in the edit rejects at once, and no salesperson is kept.
        tecla(janela.edtVendedor(), Qt::Key_Escape);
        EXPECT_EQ(janela.result(), QDialog::Rejected);
        EXPECT_FALSE(janela.vendedorEscolhido().has_value());
    }
    {
        // The full search: nothing found empties the edit; Esc in the grid returns to the edit.
        TfrmVendedorConsulta consulta(nullptr, VendedorStore(f.db));
        consulta.open();
        consulta.edtVendedor()->setText(QStringLiteral("ZZ"));
        // With nothing found, the label reports it and the edit is emptied, so the grid is not
        // entered.
        tecla(consulta.edtVendedor(), Qt::Key_Return);
        EXPECT_EQ(consulta.lb_cliente()->text(), QStringLiteral("Nenhum vendedor encontrado!"));
        EXPECT_TRUE(consulta.edtVendedor()->text().isEmpty());
        consulta.edtVendedor()->setText(QStringLiteral("B"));
        tecla(consulta.edtVendedor(), Qt::Key_Return);
        // "B" finds BEATRIZ and the grid takes the keys. Esc there only returns to the edit, and a
        // second Esc in the edit rejects.
        tecla(consulta.grid(), Qt::Key_Escape);
        EXPECT_EQ(consulta.focusWidget(), consulta.edtVendedor());
        tecla(consulta.edtVendedor(), Qt::Key_Escape);
        EXPECT_EQ(consulta.result(), QDialog::Rejected);
    }
}

// The test expects the first item entry of a sale to open TfrmVendedor when the till's parameter
// asks for it. The salesperson confirmed there becomes the sale's: its code as a number, its name,
// and the footer label.
TEST(TfrmVendedor, AberturaDaVendaLevaOVendedorEscolhido)
{
    FixtureVenda f;
    vendedores(f);
    // Sets the parameter for till 1, the one the fixture's sale uses, to the value under which the
    // window is shown.
    f.exec(QStringLiteral("UPDATE PARAMETROS SET IDENTIFICA_VENDEDOR = 0 WHERE COD_CAIXA = 1"));
    TfrmVenda tela{nullptr, f.ambiente, f.db};
    SessaoVenda &s = tela.sessao();
    // The session is given the sale screen as owner of the windows it opens, and a hook that
    // ignores its argument.
    s.setDono(&tela);
    s.setEspera([](int) {});
    // Registers the sale's windows with the environment so the session opens them through
    // f.dialogos. There each queued handler receives the form in place of the user and returns its
    // result.
    registrarJanelasVenda(f.ambiente);
    f.dialogos.queueForm([&](QDialog &form) {
        auto &janela = dynamic_cast<TfrmVendedor &>(form);
        janela.show();
        janela.edtVendedor()->setText(QStringLiteral("12"));
        tecla(janela.edtVendedor(), Qt::Key_Return);
        tecla(janela.btnConfirmar(), Qt::Key_Return);
        return janela.result();
    });
    // The salesperson window is answered by the handler above before the item is registered. Code
    // "000012" then reaches CodVendedor as the number 12.
    ASSERT_EQ(s.EntradaCodigo(QStringLiteral("1")), Resultado::Registrado);
    EXPECT_EQ(s.CodVendedor, 12);
    EXPECT_EQ(s.NomeVendedor, QStringLiteral("CARLOS"));
    EXPECT_EQ(tela.lbvendedor()->text(), QStringLiteral("Vendedor: CARLOS"));
}

// A button or function key number n returns precos[n-1]. For example, F6 gives precos[5] = 15,
// botao(10) gives precos[9] = 19, and preco(3) shows precos[2].
TEST(Tfrmtabela_preco, TeclasEscolhemEFecharEhEsc)
{
    TabelaPrecoProduto t;
    t.codProduto = 4;
    t.nome = QStringLiteral("CAFE RELAMPAGO");
    // Fills precos[i] = 10 + i, so index 5 holds 15 and index 9 holds 19. The next two lines
    // overwrite indexes 2 and 3 to exercise the display format.
    for (int i = 0; i < 10; ++i)
        t.precos[size_t(i)] = 10 + i;
    t.precos[2] = 18.9;
    t.precos[3] = 5.899;
    {
        Tfrmtabela_preco janela(nullptr, t);
        janela.open();
        EXPECT_EQ(janela.lbProduto()->text(), QStringLiteral("CAFE RELAMPAGO"));
        // Money with two decimals; a price kept to the third shows it.
        EXPECT_EQ(janela.preco(6)->text(), QStringLiteral("R$ 15,00"));
        EXPECT_EQ(janela.preco(3)->text(), QStringLiteral("R$ 18,90"));
        // 18.9 is padded to two decimals ("18,90"), while 5.899 keeps its third decimal instead of
        // being rounded to "5,90".
        EXPECT_EQ(janela.preco(4)->text(), QStringLiteral("R$ 5,899"));
        // Keys with no price bound to them are ignored, and the window stays open.
        tecla(&janela, Qt::Key_A); // ignored
        EXPECT_TRUE(janela.isVisible());
        tecla(&janela, Qt::Key_F6); // the first wholesale price
        EXPECT_EQ(janela.result(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(janela.PrecoTabela(), 15);
    }
    {
        Tfrmtabela_preco janela(nullptr, t);
        janela.open();
        janela.botao(10)->click();
        EXPECT_DOUBLE_EQ(janela.PrecoTabela(), 19);
    }
    // Three ways to leave without choosing: Esc, clicking Image1, or closing the window. Each must
    // end Rejected with PrecoTabela() at 0.
    for (const char *saida : {"esc", "imagem", "janela"}) {
        SCOPED_TRACE(saida);
        Tfrmtabela_preco janela(nullptr, t);
        janela.open();
        if (QByteArray(saida) == "esc")
            tecla(&janela, Qt::Key_Escape);
        else if (QByteArray(saida) == "imagem")
            janela.Image1()->click();
        else
            janela.close();
        EXPECT_EQ(janela.result(), QDialog::Rejected);
        EXPECT_DOUBLE_EQ(janela.PrecoTabela(), 0);
    }
}

// For a product marked to use the price table, entering it opens Tfrmtabela_preco and the key
// pressed there sets the item's price. With no table row every price is 0, and the sale refuses
// the entry.
TEST(Tfrmtabela_preco, ProdutoSemLinhaNaTabelaDaZeroERecusaOTotal)
{
    FixtureVenda f;
    TfrmVenda tela{nullptr, f.ambiente, f.db};
    SessaoVenda &s = tela.sessao();
    s.setDono(&tela);
    s.setEspera([](int) {});
    registrarJanelasCliente(f.ambiente);
    // Only VAR_PRECO1 (11.5) and ATAC_PRECO1 (9.75) are filled for product 2, so F1 and F6 give
    // different prices.
    f.exec(QStringLiteral("UPDATE ESTOQUE SET USA_TB_PC = 'SIM' WHERE CODIGO = 2;"
                          "INSERT INTO TABELA_PRECO (COD_PRODUTO, VAR_PRECO1, ATAC_PRECO1) VALUES (2, 11.5, 9.75)"));
    QRect janela;
    // Queues one handler per entry. It shows the form, records the geometry it opened with,
    // presses the given key and returns the form's result.
    const auto escolhe = [&](int key) {
        f.dialogos.queueForm([key, &janela](QDialog &form) {
            form.show();
            janela = form.geometry();
            tecla(&form, key);
            return form.result();
        });
    };
    escolhe(Qt::Key_F6);
    // F6 picks ATAC_PRECO1, so the item is registered at 9.75 rather than the 11.5 of VAR_PRECO1.
    ASSERT_EQ(s.EntradaCodigo(QStringLiteral("2")), Resultado::Registrado) << s.mensagem().toStdString();
    EXPECT_DOUBLE_EQ(s.grid().last().Preco, 9.75);
    // The window takes the whole screen from its top left corner, over the sale.
    EXPECT_EQ(janela, tela.screen()->availableGeometry());

    // With the table emptied, F1 yields a price of 0, and the session refuses a zero total instead
    // of registering the item.
    f.exec(QStringLiteral("DELETE FROM TABELA_PRECO"));
    escolhe(Qt::Key_F1);
    EXPECT_EQ(s.EntradaCodigo(QStringLiteral("2")), Resultado::Recusado);
    EXPECT_EQ(s.mensagem(), QStringLiteral("TOTAL NÃO PODE SER ZERADO OU NEGATIVO!"));
}

TEST(TfrmCliente_consulta, CartaoDoClienteEEscolha)
{
    FixtureVenda f;
    // MARIO D'AVILA has a limit of 100 fully used, so his available credit is 0. His row is
    // expected to show the available and registration labels in red.
    f.exec(QStringLiteral("INSERT INTO CLIENTE (CODIGO, NOME, CPF, SITUACAO, LIMITE, UTILIZADO, DISPONIVEL) "
                          "VALUES (8, 'MARIO D''AVILA', '529.982.247-25', '3', 100, 100, 0)"));
    TfrmCliente_consulta janela(nullptr, ClienteStore(f.db));
    janela.open();
    // digita types key by key, so the edit's own key handling applies, unlike setText.
    digita(janela.ed_cliente(), QStringLiteral("MAR"));
    tecla(janela.ed_cliente(), Qt::Key_Return);
    // "MAR" matches two customers and the focus goes to the grid. The second row is the one
    // inserted above, code 8, as the card's figures and the final choice show.
    ASSERT_EQ(janela.modelo()->rowCount(), 2);
    EXPECT_EQ(janela.focusWidget(), janela.grid());
    tecla(janela.grid(), Qt::Key_Down);
    tecla(janela.grid(), Qt::Key_Return);
    ASSERT_TRUE(janela.pn_cliente_info()->isVisible());
    // Amounts on the card use a comma and two decimals: 0 shows as "0,00" and 100 as "100,00".
    EXPECT_EQ(janela.rotulo("lb_disponivel")->text(), QStringLiteral("0,00"));
    EXPECT_TRUE(janela.rotulo("lb_disponivel")->styleSheet().contains(QStringLiteral("red")));
    EXPECT_TRUE(janela.rotulo("lb_cadastro")->styleSheet().contains(QStringLiteral("red")));
    EXPECT_EQ(janela.rotulo("lb_limite")->text(), QStringLiteral("100,00"));
    // Esc hides the card; Enter on the card chooses the customer.
    tecla(janela.focusWidget(), Qt::Key_Escape);
    // Esc closes only the card. The focus goes back to the grid and the window stays open.
    EXPECT_FALSE(janela.pn_cliente_info()->isVisible());
    EXPECT_EQ(janela.focusWidget(), janela.grid());
    // Return in the grid shows the card again, and Return on the card accepts the customer.
    tecla(janela.grid(), Qt::Key_Return);
    tecla(janela.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(janela.result(), QDialog::Accepted);
    ASSERT_TRUE(janela.clienteEscolhido().has_value());
    EXPECT_EQ(janela.clienteEscolhido()->codigo, 8);

    // Nothing found; a text put in by the caller is searched as the window shows; direct choice.
    TfrmCliente_consulta outra(nullptr, ClienteStore(f.db));
    outra.open();
    // As in the salesperson search, finding nothing reports it on the label and empties the edit.
    outra.ed_cliente()->setText(QStringLiteral("ZZZ"));
    tecla(outra.ed_cliente(), Qt::Key_Return);
    EXPECT_EQ(outra.lb_cliente()->text(), QStringLiteral("Nenhum cliente encontrado!"));
    EXPECT_TRUE(outra.ed_cliente()->text().isEmpty());
    TfrmCliente_consulta direta(nullptr, ClienteStore(f.db));
    // With direct selection on and a text set before open(), opening searches "7" by itself.
    // Return on the only row then accepts without the card step that the first window needed.
    direta.setSelecionaClienteDireto(true);
    direta.ed_cliente()->setText(QStringLiteral("7"));
    direta.open();
    ASSERT_EQ(direta.modelo()->rowCount(), 1);
    tecla(direta.grid(), Qt::Key_Return);
    EXPECT_EQ(direta.result(), QDialog::Accepted);
    EXPECT_EQ(direta.clienteEscolhido()->nome, QStringLiteral("MARIA DA SILVA"));
}

TEST(Tfrmxloc_cliente, EscolhaDoClienteViraOClienteDaVenda)
{
    FixtureVenda f;
    TfrmVenda tela{nullptr, f.ambiente, f.db};
    SessaoVenda &s = tela.sessao();
    f.exec(QStringLiteral("INSERT INTO MUNICIPIOS (CODIGO_MUNICIPIO, DESCRICAO, UF) VALUES ('3548500', 'SANTOS', 'SP');"
                          "INSERT INTO CLIENTE (CODIGO, NOME, CIDADE, UF) VALUES (9, 'SEM CIDADE CADASTRADA', "
                          "'LUGAR NENHUM', 'XX')"));
    // The sale screen is the window's parent. The session it holds is the one aplicaClienteNaVenda
    // fills below.
    Tfrmxloc_cliente janela(&tela, ClienteStore(f.db));
    janela.open();
    digita(janela.loc(), QStringLiteral("silva"));
    // Typed text is upper-cased as it arrives, and the search runs while typing, without Enter.
    EXPECT_EQ(janela.loc()->text(), QStringLiteral("SILVA"));
    ASSERT_EQ(janela.modelo()->rowCount(), 1);
    tecla(janela.loc(), Qt::Key_Down);
    // Down moves the focus from the search text into the grid, and the button caption changes from
    // FECHAR to VOLTAR.
    EXPECT_EQ(janela.focusWidget(), janela.GRID());
    EXPECT_EQ(janela.lvoltar()->text(), QStringLiteral("VOLTAR"));
    // Esc in the grid goes back to the search; Enter there takes the grid again, Enter chooses.
    tecla(janela.GRID(), Qt::Key_Escape);
    EXPECT_EQ(janela.focusWidget(), janela.loc());
    // Return in the search text hands the focus back to the grid, and the next Return accepts the
    // highlighted row.
    tecla(janela.loc(), Qt::Key_Return);
    tecla(janela.GRID(), Qt::Key_Return);
    EXPECT_EQ(janela.result(), QDialog::Accepted);
    ASSERT_EQ(janela.resultado().tipo, ResultadoLocCliente::Cliente);
    // ClienteLocalizado() holds the chosen customer outside the window, which is why it is read
    // here after the window has accepted. Its address joins street and district with two spaces.
    EXPECT_EQ(ClienteLocalizado().codigo, QStringLiteral("7"));
    EXPECT_EQ(ClienteLocalizado().endereco, QStringLiteral("RUA A  CENTRO"));
    // Copies the chosen customer into the session. The code becomes six digits ("7" to "000007"),
    // and the municipality code comes from the MUNICIPIOS row inserted above.
    aplicaClienteNaVenda(s, janela.resultado());
    EXPECT_EQ(s.NomeCliente, QStringLiteral("MARIA DA SILVA"));
    EXPECT_EQ(s.DocumentoCliente, QStringLiteral("123.456.789-09"));
    EXPECT_EQ(s.CodCliente, QStringLiteral("000007"));
    EXPECT_EQ(s.CodMunicipioCliente, QStringLiteral("3548500"));
    EXPECT_EQ(tela.lblconsumidor()->text(), QStringLiteral("Consumidor: MARIA DA SILVA  CPF: 123.456.789-09"));

    // A customer whose city is not in MUNICIPIOS is listed all the same.
    Tfrmxloc_cliente outra(&tela, ClienteStore(f.db), QStringLiteral("SEM CIDADE"));
    outra.open();
    ASSERT_EQ(outra.modelo()->rowCount(), 1);
    EXPECT_EQ(outra.focusWidget(), outra.GRID());
    tecla(outra.GRID(), Qt::Key_Return);
    aplicaClienteNaVenda(s, outra.resultado());
    // The city is kept as registered on the customer, but no municipality code is found for it, so
    // CodMunicipioCliente stays empty.
    EXPECT_EQ(s.CidadeCliente, QStringLiteral("LUGAR NENHUM"));
    EXPECT_TRUE(s.CodMunicipioCliente.isEmpty());
}

// Ctrl+I on the sale screen opens the look-up the cashier reads: its columns under words, not
// the table's column names, and "FECHAR"/"VOLTAR" a button that does what Esc does.
TEST(Tfrmxloc_cliente, LegendasLegiveisEBotaoFechar)
{
    FixtureVenda f;
    TfrmVenda tela{nullptr, f.ambiente, f.db};
    // The sale screen is shown with no scale attached.
    tela.sessao().setBalanca(nullptr);
    registrarJanelasVenda(f.ambiente);
    tela.show();
    // Keys typed while the screen is being shown wait for the showing to end.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QStringList legendas;
    QString antes, noGrid, depois;
    bool fechouPeloBotao = false;
    // qobject_cast lets a wrong form type fail the EXPECT and return Rejected, instead of throwing
    // as dynamic_cast to a reference would.
    f.dialogos.queueForm([&](QDialog &form) {
        auto *janela = qobject_cast<Tfrmxloc_cliente *>(&form);
        EXPECT_NE(janela, nullptr);
        if (!janela)
            return int(QDialog::Rejected);
        form.show();
        digita(janela->loc(), QStringLiteral("SILVA"));
        // Collects the caption of every grid column after the search has filled the model.
        for (int c = 0; c < janela->GRID()->model()->columnCount(); ++c)
            legendas << janela->GRID()->model()->headerData(c, Qt::Horizontal).toString();
        antes = janela->lvoltar()->text();
        tecla(janela->loc(), Qt::Key_Down);
        noGrid = janela->lvoltar()->text();
        // The button follows the focus. From the grid it returns to the search text, and the
        // caption goes back to FECHAR. From the search text it closes the window with Rejected.
        janela->lvoltar()->click(); // from the grid: back to the search text
        EXPECT_EQ(janela->focusWidget(), janela->loc());
        depois = janela->lvoltar()->text();
        janela->lvoltar()->click(); // from the search text: closes
        fechouPeloBotao = !janela->isVisible() && janela->result() == QDialog::Rejected;
        return janela->result();
    });
    tecla(tela.ed_barra(), Qt::Key_I, QString(), Qt::ControlModifier);
    // The nineteen captions must be readable words: none of the listed raw column names may
    // appear.
    ASSERT_EQ(legendas.size(), 19);
    for (const char *coluna : {"CODIGO", "SITUACAO", "PRECOAPRAZO", "PRECOAVISTA", "END_NUM", "CODIGO_MUNICIPIO",
                               "ENDERECO", "DISPONIVEL", "ATUALIZADO", "OBS"})
        EXPECT_FALSE(legendas.contains(QLatin1String(coluna))) << coluna;
    EXPECT_TRUE(legendas.contains(QStringLiteral("Situação")));
    EXPECT_TRUE(legendas.contains(QStringLiteral("Preço a prazo")));
    EXPECT_EQ(antes, QStringLiteral("FECHAR"));
    EXPECT_EQ(noGrid, QStringLiteral("VOLTAR"));
    EXPECT_EQ(depois, QStringLiteral("FECHAR"));
    EXPECT_TRUE(fechouPeloBotao);
}

// btnCPFClick takes the search text as a bare document. A valid 11-digit CPF or 14-digit CNPJ
// gives SoDocumento, an invalid one gives Nenhum and keeps the window open, and an empty text
// gives Limpo.
TEST(Tfrmxloc_cliente, UsarSomenteCpf)
{
    FixtureVenda f;
    TfrmVenda tela{nullptr, f.ambiente, f.db};
    SessaoVenda &s = tela.sessao();
    // An earlier customer's address and CEP are preset so the test can see SoDocumento clear them.
    s.EnderecoCliente = QStringLiteral("RUA DO CLIENTE ANTERIOR");
    s.CEPCliente = QStringLiteral("01000-000");
    const struct
    {
        const char *texto;
        ResultadoLocCliente::Tipo tipo;
    } casos[] = {
        {"52998224725", ResultadoLocCliente::SoDocumento},
        {"11222333000181", ResultadoLocCliente::SoDocumento},
        {"52998224724", ResultadoLocCliente::Nenhum},      // wrong check digit
        {"11222333000182", ResultadoLocCliente::Nenhum},
        {"1234", ResultadoLocCliente::Nenhum},
        {"SILVA", ResultadoLocCliente::Nenhum},
        {"", ResultadoLocCliente::Limpo},
    };
    // One session serves every case. The final empty text therefore also checks that Limpo clears
    // the name and CNPJ left behind by the case before it.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        // Cleared on each pass so every case sees only the messages it produced.
        f.kdialogs.clear();
        Tfrmxloc_cliente janela(&tela, ClienteStore(f.db));
        janela.open();
        janela.loc()->setText(QString::fromLatin1(c.texto));
        janela.btnCPFClick();
        EXPECT_EQ(janela.resultado().tipo, c.tipo);
        if (c.tipo == ResultadoLocCliente::Nenhum) {
            // A refused document shows one message, empties the text and leaves the window open
            // for retyping.
            EXPECT_EQ(f.kdialogs, QStringList{QStringLiteral("Documento inválido")});
            EXPECT_TRUE(janela.loc()->text().isEmpty());
            EXPECT_TRUE(janela.isVisible());
            continue;
        }
        EXPECT_EQ(janela.result(), QDialog::Accepted);
        aplicaClienteNaVenda(s, janela.resultado());
        if (c.tipo == ResultadoLocCliente::SoDocumento) {
            // With only a document, the customer becomes "Consumidor Final" and the document is
            // kept as typed, digits only. The footer formats it by length: 11 digits as a CPF, 14
            // as a CNPJ.
            EXPECT_EQ(s.NomeCliente, QStringLiteral("Consumidor Final"));
            EXPECT_EQ(s.DocumentoCliente, QString::fromLatin1(c.texto));
            EXPECT_TRUE(s.EnderecoCliente.isEmpty());
            EXPECT_TRUE(s.CEPCliente.isEmpty());
            // The footer shows the document the note will carry.
            EXPECT_EQ(tela.lblconsumidor()->text(),
                      QString::fromLatin1(c.texto).size() == 11
                          ? QStringLiteral("Consumidor: Consumidor Final  CPF: 529.982.247-25")
                          : QStringLiteral("Consumidor: Consumidor Final  CNPJ: 11.222.333/0001-81"));
        } else {
            // Limpo removes any customer from the sale, including the one set by the previous
            // case.
            EXPECT_TRUE(s.NomeCliente.isEmpty());
            EXPECT_TRUE(s.DocumentoCliente.isEmpty());
        }
    }
}

TEST(TfrmIdentifica, DocumentoConferidoAntesDaNota)
{
    // The fixture is needed for f.dialogos, which collects the message boxes TfrmIdentifica shows.
    FixtureVenda f;
    {
        TfrmIdentifica janela(nullptr);
        janela.open();
        // The edit accepts digits only, so "529a.982" becomes "529982".
        digita(janela.ed_cpf(), QStringLiteral("529a.982"));
        EXPECT_EQ(janela.ed_cpf()->text(), QStringLiteral("529982")); // only digits
        janela.ed_cpf()->setText(QStringLiteral("52998224724"));
        // A wrong check digit is refused with a message, the window stays open, and the focus
        // returns to the document edit.
        janela.bt_okClick();
        EXPECT_EQ(f.dialogos.messageTexts(), QStringList{QStringLiteral("Documento inválido!")});
        EXPECT_TRUE(janela.isVisible());
        EXPECT_EQ(janela.focusWidget(), janela.ed_cpf());
        janela.ed_cpf()->setText(QStringLiteral("52998224725"));
        // Return moves the focus field by field: document, name, address, then Ok.
        tecla(janela.ed_cpf(), Qt::Key_Return);
        EXPECT_EQ(janela.focusWidget(), janela.ed_nome());
        janela.ed_nome()->setText(QStringLiteral("JOSE"));
        tecla(janela.ed_nome(), Qt::Key_Return);
        janela.ed_endereco()->setText(QStringLiteral("RUA B"));
        tecla(janela.ed_endereco(), Qt::Key_Return);
        tecla(janela.bt_ok(), Qt::Key_Return);
        EXPECT_EQ(janela.result(), QDialog::Accepted);
        // The document is returned with its punctuation, while the name and address are returned
        // as typed.
        EXPECT_EQ(janela.DocumentoConsumidor(), QStringLiteral("529.982.247-25"));
        EXPECT_EQ(janela.NomeConsumidor(), QStringLiteral("JOSE"));
        EXPECT_EQ(janela.EnderecoConsumidor(), QStringLiteral("RUA B"));
    }
    {
        // Ok without a document: no consumer data.
        TfrmIdentifica janela(nullptr);
        janela.open();
        janela.ed_nome()->setText(QStringLiteral("SEM DOCUMENTO"));
        // Ok with no document still accepts but drops every consumer field, even the name typed.
        janela.bt_okClick();
        EXPECT_EQ(janela.result(), QDialog::Accepted);
        EXPECT_TRUE(janela.DocumentoConsumidor().isEmpty());
        EXPECT_TRUE(janela.NomeConsumidor().isEmpty());
    }
    // Fourteen digits are formatted as a CNPJ.
    EXPECT_EQ(formataDocumento(QStringLiteral("11222333000181")), QStringLiteral("11.222.333/0001-81"));
}

// With no customer in the sale, imprimeDadosCliente opens the look-up first. Leaving it prints
// nothing, choosing a customer prints the report with that customer's data, and a print error
// shows on the message line.
TEST(ImprimeDadosCliente, SemClienteAbreALocalizacaoESemEscolhaNadaImprime)
{
    FixtureVenda f;
    TfrmVenda tela{nullptr, f.ambiente, f.db};
    registrarJanelasCliente(f.ambiente);
    QHash<QString, QString> impresso;
    // impressaoRelatorio() returns the print function by reference. It is replaced here to capture
    // the template and the variables, and restored at the end so the replacement does not outlive
    // this test.
    impressaoRelatorio() = [&](QWidget *, const QString &modelo, const QHash<QString, QString> &v) {
        EXPECT_EQ(modelo, QStringLiteral("Report/InformacoesCliente.fr3"));
        impresso = v;
    };
    // Clearing both the found customer and the document leaves the sale with no customer, which is
    // what makes the look-up open.
    ClienteLocalizado() = {};
    tela.sessao().DocumentoCliente.clear();
    // Left with Esc: nothing printed.
    f.dialogos.queueForm([](QDialog &form) {
        form.show();
        tecla(&form, Qt::Key_Escape);
        return form.result();
    });
    // The look-up is left with Esc, so the print function is never called and `impresso` stays
    // empty.
    imprimeDadosCliente(tela);
    EXPECT_TRUE(impresso.isEmpty());
    // Chosen: the customer's data go to the report.
    f.dialogos.queueForm([](QDialog &form) {
        auto &janela = dynamic_cast<Tfrmxloc_cliente &>(form);
        janela.show();
        janela.loc()->setText(QStringLiteral("MARIA"));
        tecla(janela.loc(), Qt::Key_Return);
        tecla(janela.GRID(), Qt::Key_Return);
        return janela.result();
    });
    // The customer chosen in the look-up supplies the report variables, including the district
    // taken from the registration.
    imprimeDadosCliente(tela);
    EXPECT_EQ(impresso.value(QStringLiteral("nome")), QStringLiteral("MARIA DA SILVA"));
    EXPECT_EQ(impresso.value(QStringLiteral("bairro")), QStringLiteral("CENTRO"));

    // A print that fails is told on the message line.
    impressaoRelatorio() = [](QWidget *, const QString &, const QHash<QString, QString> &) {
        throw report::ReportError(QStringLiteral("Nenhuma impressora padrão."));
    };
    // No form is queued for this call; it is expected to go straight to printing with the customer
    // chosen just above. The thrown ReportError's text is appended to the fixed error message.
    imprimeDadosCliente(tela);
    EXPECT_EQ(tela.sessao().mensagem(),
              QStringLiteral("ERRO AO IMPRIMIR OS DADOS DO CLIENTE! Nenhuma impressora padrão."));
    impressaoRelatorio() = imprimeRelatorioSistema;
}

TEST(ImprimeDadosCliente, ModeloLevaOsDadosDoCliente)
{
    const QHash<QString, QString> variaveis = {
        {QStringLiteral("nome"), QStringLiteral("ANA D'AVILA")}, {QStringLiteral("cpf"), QStringLiteral("529.982.247-25")},
        {QStringLiteral("endereco"), QStringLiteral("RUA A")},   {QStringLiteral("numero"), QStringLiteral("12")},
        {QStringLiteral("complemento"), QString()},              {QStringLiteral("bairro"), QStringLiteral("CENTRO")},
        {QStringLiteral("cidade"), QStringLiteral("SANTOS")},    {QStringLiteral("cep"), QStringLiteral("11010-141")},
        {QStringLiteral("telefone1"), QStringLiteral("(13) 3333-0000")}, {QStringLiteral("telefone2"), QString()},
        {QStringLiteral("telefone3"), QString()}};
    // Renders the report template from the source tree with the given variables, without printing,
    // so its text lines can be checked.
    const report::PreparedReport r =
        preparaRelatorio(QStringLiteral(CORVANE_SOURCE_DIR "/report/InformacoesCliente.fr3"), variaveis);
    ASSERT_EQ(r.pages.size(), 1);
    QStringList linhas;
    for (const report::PreparedLine &l : r.pages.first().lines)
        if (l.kind == report::PreparedLine::Kind::Text)
            linhas << l.text.trimmed();
    // An apostrophe in the name comes through the template unchanged.
    EXPECT_TRUE(linhas.contains(QStringLiteral("Nome......: ANA D'AVILA"))) << linhas.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(linhas.contains(QStringLiteral("CEP.......: 11010-141")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("Telefone..: (13) 3333-0000")));
    // Empty data print no line of their own.
    EXPECT_EQ(linhas.filter(QStringLiteral("Complem")).size(), 0);
    EXPECT_EQ(linhas.filter(QStringLiteral("Telefone")).size(), 1);
}
