// The receivables windows through the program's wiring: the sale screen's "Recebimento", the
// search by customer and bank slip, the till check, a receipt typed in the receipt window, the
// extra days' interest, and the bank window's account.
#include "fixture_receber.h"


#include "backoffice/receivables/reciborecebimento.h"
#include "backoffice/receivables/tfrmcontasreceber.h"
#include "backoffice/receivables/tfrmcontasreceber_banco.h"
#include "backoffice/receivables/tfrmcontasreceber_pgto.h"
#include "backoffice/registro.h"
#include "sale/ui/janelasvenda.h"
#include "core/relogio.h"
#include "support/teclas.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QDateEdit>

#include <functional>
#include <gtest/gtest.h>

using namespace corvane::test;

namespace corvane::backoffice::receivables::teste {
namespace {

using ui::MessageAnswer;

// A key as the operator types it, to the widget that would have the focus.
TEST(JanelasReceber, OProgramaRegistraORecebimento)
{
    FixtureReceber f;
    EXPECT_FALSE(sale::janelasVenda().temComando(sale::Comando::Recebimento));
    registrarJanelasBackoffice(f.ambiente);
    EXPECT_TRUE(sale::janelasVenda().temComando(sale::Comando::Recebimento));
}

int formsMostrados(const ui::ScriptedDialogService &d)
{
    int n = 0;
    for (const auto &c : d.calls())
        n += c.kind == ui::ScriptedDialogService::Call::Form;
    return n;
}

TEST(JanelasReceber, ClientePorNomeVariosEscolheNaListaEReceberPelaJanela)
{
    FixtureReceber f;
    f.parcela(QStringLiteral("000601/01"), 40, -2);
    f.parcela(QStringLiteral("000601/02"), 60, 10);
    Tfrmcontasreceber w(f.ambiente, nullptr, f.servidor, f.local);
    w.show();
    // "MARIA" finds two customers: the pick list chooses the first (by name).
    f.dialogos.queueForm([](QDialog &d) {
        auto *l = qobject_cast<ListaEscolha *>(&d);
        EXPECT_NE(l, nullptr);
        tecla(l->grid(), Qt::Key_Return);
        return int(QDialog::Accepted);
    });
    w.edit1()->setText(QStringLiteral("maria"));
    w.localizaCliente();
    ASSERT_TRUE(w.cliente());
    EXPECT_EQ(w.edit3()->text(), QStringLiteral("000002"));
    ASSERT_EQ(w.lista().size(), 2);
    EXPECT_EQ(w.rotulo(QStringLiteral("lb_valor_total"))->text(), QStringLiteral("100,00"));
    EXPECT_EQ(w.rotulo(QStringLiteral("lb_limite"))->text(), QStringLiteral("500,00"));

    // Space marks the current row; F2 opens the receipt window, where 40,00 in cash is given.
    w.grid()->setCurrentCell(0, 3);
    tecla(w.grid(), Qt::Key_Space);
    EXPECT_DOUBLE_EQ(w.selecao().total, 40);
    EXPECT_TRUE(w.rotuloTotalSelecao()->isVisible());
    f.dialogos.queueForm([](QDialog &d) {
        auto *p = qobject_cast<Tfrmcontasreceber_pgto *>(&d);
        EXPECT_NE(p, nullptr);
        if (!p)
            return int(QDialog::Rejected);
        EXPECT_DOUBLE_EQ(p->total()->value(), 40);
        p->meio(0)->setValue(40);
        p->gravarClick();
        return p->result();
    });
    tecla(&w, Qt::Key_F2);
    EXPECT_EQ(f.conta(f.servidor, QStringLiteral("SELECT COUNT(*) FROM C000049 WHERE CODIGO = '000601/01' AND "
                                                 "SITUACAO = 2")),
              1);
    // The search ran again: only the open one is listed, nothing selected.
    ASSERT_EQ(w.lista().size(), 1);
    EXPECT_EQ(w.lista()[0].codigo, QStringLiteral("000601/02"));
    EXPECT_DOUBLE_EQ(w.selecao().total, 0);
    EXPECT_EQ(formsMostrados(f.dialogos), 2);
}

TEST(JanelasReceber, SemLinhaDoCaixaNoServidorRecusa)
{
    FixtureReceber f;
    f.parcela(QStringLiteral("000701/01"), 40, -2);
    // Another terminal's open till must not decide for this one.
    f.execServidor(QStringLiteral("DELETE FROM C000045;"
                                  "INSERT INTO C000045 (CODIGO, SITUACAO, DATA) VALUES ('000009', 1, CURRENT_DATE)"));
    Tfrmcontasreceber w(f.ambiente, nullptr, f.servidor, f.local);
    w.show();
    w.edit1()->setText(QStringLiteral("2"));
    w.localizaCliente();
    ASSERT_EQ(w.lista().size(), 1);
    w.receberClick();
    EXPECT_EQ(f.dialogos.messageTexts(), QStringList{mensagemCaixaNaoEncontrado()});
    f.execServidor(QStringLiteral("INSERT INTO C000045 (CODIGO, SITUACAO, DATA) VALUES ('000001', 2, CURRENT_DATE)"));
    w.receberClick();
    EXPECT_EQ(f.dialogos.messageTexts().last(), mensagemCaixaFechado());
    EXPECT_EQ(formsMostrados(f.dialogos), 0);
}

// The receivables window of customer 000002 with its open instalments listed and the first
// one marked, as the operator leaves it before F2.
void listaEMarcaPrimeira(Tfrmcontasreceber &w)
{
    w.show();
    w.edit1()->setText(QStringLiteral("2"));
    w.localizaCliente();
    ASSERT_FALSE(w.lista().isEmpty());
    w.grid()->setCurrentCell(0, 3);
    tecla(w.grid(), Qt::Key_Space);
}

// F2 opens the receipt window; `antes` runs in it before 40,00 in cash is recorded with "Gravar".
void recebe40(FixtureReceber &f, Tfrmcontasreceber &w, const std::function<void(Tfrmcontasreceber_pgto &)> &antes)
{
    f.dialogos.queueForm([antes](QDialog &d) {
        auto *p = qobject_cast<Tfrmcontasreceber_pgto *>(&d);
        EXPECT_NE(p, nullptr);
        if (!p)
            return int(QDialog::Rejected);
        antes(*p);
        p->meio(0)->setValue(40);
        p->meiosExit();
        p->gravarClick();
        return p->result();
    });
    tecla(&w, Qt::Key_F2);
}

// The back office closes this till on the server while the receipt window is open: "Gravar"
// refuses it as F2 does, writes nothing and leaves the window open; the list stays as it was.
TEST(JanelasReceber, GravarRecusaCaixaFechadoNoServidorEnquantoAJanelaEstavaAberta)
{
    FixtureReceber f;
    f.parcela(QStringLiteral("000631/01"), 40, -2);
    Tfrmcontasreceber w(f.ambiente, nullptr, f.servidor, f.local);
    listaEMarcaPrimeira(w);
    const QString antes = f.fotografia();
    bool ficouAberta = false;
    f.dialogos.queueForm([&](QDialog &d) {
        auto *p = qobject_cast<Tfrmcontasreceber_pgto *>(&d);
        EXPECT_NE(p, nullptr);
        if (!p)
            return int(QDialog::Rejected);
        p->show();
        f.execServidor(QStringLiteral("UPDATE C000045 SET SITUACAO = 2 WHERE CODIGO = '000001'"));
        p->meio(0)->setValue(40);
        p->meiosExit();
        p->gravarClick();
        ficouAberta = p->isVisible() && !p->gravado();
        return int(QDialog::Rejected);
    });
    tecla(&w, Qt::Key_F2);
    EXPECT_TRUE(ficouAberta);
    EXPECT_EQ(f.dialogos.messageTexts(), QStringList{mensagemCaixaFechado()});
    EXPECT_EQ(f.fotografia(), antes);
    EXPECT_EQ(f.conta(f.local, QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), 0);
    EXPECT_TRUE(f.bytesImpressora().isEmpty());
}

// A dialog service that runs `aoPerguntar` when a message box with `pergunta` is shown, before it
// answers it as the scripted service does: what the back office does while the cashier reads it.
class PerguntaComEfeito : public ui::ScriptedDialogService
{
public:
    QString pergunta;
    std::function<void()> aoPerguntar;

protected:
    ui::MessageAnswer showMessage(const ui::MessageRequest &r) override
    {
        if (r.text == pergunta && aoPerguntar)
            aoPerguntar();
        return ui::ScriptedDialogService::showMessage(r);
    }
};

// The till open at "Gravar"; the back office closes it on the server while the cashier is asked
// whether the difference becomes a credit, or fills in the bank window. The answer writes
// nothing (no instalment paid, no receipt row, no till movement, no bank posting, nothing
// printed): the cashier is told the till is closed and the window stays.
TEST(JanelasReceber, GravarRecusaCaixaFechadoNoServidorEnquantoPergunta)
{
    enum Momento { PerguntaDoCredito, JanelaDoBanco };
    for (const Momento m : {PerguntaDoCredito, JanelaDoBanco}) {
        SCOPED_TRACE(m == PerguntaDoCredito ? "the credit question" : "the bank window");
        FixtureReceber f;
        f.parcela(QStringLiteral("000632/01"), 40, -2);
        Tfrmcontasreceber w(f.ambiente, nullptr, f.servidor, f.local);
        listaEMarcaPrimeira(w);
        const QString antes = f.fotografia();
        PerguntaComEfeito d;
        const auto fechaCaixa = [&f] {
            f.execServidor(QStringLiteral("UPDATE C000045 SET SITUACAO = 2 WHERE CODIGO = '000001'"));
        };
        bool ficouAberta = false;
        d.queueForm([&](QDialog &janela) {
            auto *p = qobject_cast<Tfrmcontasreceber_pgto *>(&janela);
            EXPECT_NE(p, nullptr);
            if (!p)
                return int(QDialog::Rejected);
            p->show();
            if (m == PerguntaDoCredito) {
                // 50,00 in cash for 40,00: the difference, a credit? "Sim".
                d.pergunta = QStringLiteral("A diferença será lançada como crédito?");
                d.aoPerguntar = fechaCaixa;
                d.queueAnswer(MessageAnswer::Yes);
                p->meio(0)->setValue(50);
                p->meiosExit();
            } else {
                p->banco()->setChecked(true);
                d.queueForm([&](QDialog &b) {
                    auto *banco = qobject_cast<TfrmContasreceber_banco *>(&b);
                    EXPECT_NE(banco, nullptr);
                    if (!banco)
                        return int(QDialog::Rejected);
                    fechaCaixa();
                    banco->conta()->setText(QStringLiteral("12345-6"));
                    banco->gravarClick();
                    return banco->result();
                });
            }
            p->gravarClick();
            ficouAberta = p->isVisible() && !p->gravado();
            return int(QDialog::Rejected);
        });
        tecla(&w, Qt::Key_F2);
        EXPECT_TRUE(ficouAberta);
        EXPECT_EQ(d.messageTexts().filter(mensagemCaixaFechado()).size(), 1) << d.messageTexts().join('|').toStdString();
        EXPECT_EQ(f.fotografia(), antes); // instalments, receipts, movements, bank postings, codes
        EXPECT_EQ(f.conta(f.local, QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), 0);
        EXPECT_TRUE(f.bytesImpressora().isEmpty());
    }
}

// The day after the back office opened the till on the server, its row still holds that day:
// the receipt window shows the day's date by the program's clock, the instalment and its receipt
// row are paid on it, and the cash movement stays on the till's business day on the server.
TEST(JanelasReceber, PagamentoEDoDiaPeloRelogioDoProgramaNaoDaLinhaDoCaixa)
{
    FixtureReceber f; // the till row on the server: DATA today
    const QDate diaSeguinte = FixtureReceber::hoje().addDays(1);
    core::RelogioInstalado relogio([diaSeguinte] { return QDateTime(diaSeguinte, QTime(9, 30)); });
    f.parcela(QStringLiteral("000641/01"), 40, -2);
    Tfrmcontasreceber w(f.ambiente, nullptr, f.servidor, f.local);
    listaEMarcaPrimeira(w);
    QDate mostrada;
    recebe40(f, w, [&](Tfrmcontasreceber_pgto &p) { mostrada = p.pagamento()->date(); });
    EXPECT_EQ(mostrada, diaSeguinte);
    EXPECT_EQ(f.valor(f.servidor, QStringLiteral("SELECT DATA_PAGAMENTO FROM C000049 WHERE CODIGO = '000641/01' "
                                                 "AND SITUACAO = 2"))
                  .toDate(),
              diaSeguinte);
    EXPECT_EQ(f.valor(f.servidor, QStringLiteral("SELECT DATA FROM C000050 WHERE CODCONTA = '000641/01'")).toDate(),
              diaSeguinte);
    EXPECT_EQ(f.valor(f.servidor, QStringLiteral("SELECT DATA FROM C000044")).toDate(), FixtureReceber::hoje());
}

// The window opened at 23:59 and "Gravar" pressed after midnight: a payment date the cashier
// left as the window showed it is the day the receipt is recorded, shown and stored; one the
// cashier typed is kept as typed.
TEST(JanelasReceber, GravarDepoisDaMeiaNoiteDataODiaDoRecebimento)
{
    const QDate dia1 = FixtureReceber::hoje();
    const QDate dia2 = dia1.addDays(1);
    const struct
    {
        const char *nome;
        QDate digitada; // invalid: the field left as shown
        QDate esperada;
    } casos[] = {
        {"data deixada como a janela mostrou", {}, dia2},
        {"data digitada pelo caixa", dia1.addDays(-3), dia1.addDays(-3)},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        FixtureReceber f;
        QDateTime agora(dia1, QTime(23, 59));
        core::RelogioInstalado relogio([&agora] { return agora; });
        f.parcela(QStringLiteral("000651/01"), 40, -2);
        Tfrmcontasreceber w(f.ambiente, nullptr, f.servidor, f.local);
        listaEMarcaPrimeira(w);
        QDate aberta, gravada;
        f.dialogos.queueForm([&](QDialog &d) {
            auto *p = qobject_cast<Tfrmcontasreceber_pgto *>(&d);
            EXPECT_NE(p, nullptr);
            if (!p)
                return int(QDialog::Rejected);
            aberta = p->pagamento()->date();
            if (c.digitada.isValid())
                p->pagamento()->setDate(c.digitada);
            agora = QDateTime(dia2, QTime(0, 1));
            p->meio(0)->setValue(40);
            p->meiosExit();
            p->gravarClick();
            gravada = p->pagamento()->date();
            return p->result();
        });
        tecla(&w, Qt::Key_F2);
        EXPECT_EQ(aberta, dia1);
        EXPECT_EQ(gravada, c.esperada);
        EXPECT_EQ(f.valor(f.servidor, QStringLiteral("SELECT DATA_PAGAMENTO FROM C000049 WHERE CODIGO = '000651/01' "
                                                     "AND SITUACAO = 2"))
                      .toDate(),
                  c.esperada);
        EXPECT_EQ(f.valor(f.servidor, QStringLiteral("SELECT DATA FROM C000050 WHERE CODCONTA = '000651/01'")).toDate(),
                  c.esperada);
    }
}

TEST(JanelasReceber, BuscaVaziaNaoDesbloqueiaClienteComParcelasAbertas)
{
    FixtureReceber f;
    f.parcela(QStringLiteral("000801/01"), 40, 5, QStringLiteral("000005"));
    Tfrmcontasreceber w(f.ambiente, nullptr, f.servidor, f.local);
    w.show();
    w.comboSituacao()->setCurrentIndex(2); // "Recebidas": none
    w.edit1()->setText(QStringLiteral("5"));
    w.localizaCliente();
    EXPECT_TRUE(w.lista().isEmpty());
    EXPECT_EQ(f.conta(f.servidor, QStringLiteral("SELECT SITUACAO FROM C000007 WHERE CODIGO = '000005'")), 3);
    f.execServidor(QStringLiteral("UPDATE C000049 SET SITUACAO = 2, VALOR_ATUAL = 0 WHERE CODIGO = '000801/01'"));
    w.comboSituacao()->setCurrentIndex(0);
    w.bfiltrarClick();
    EXPECT_EQ(f.conta(f.servidor, QStringLiteral("SELECT SITUACAO FROM C000007 WHERE CODIGO = '000005'")), 1);
}

TEST(JanelasReceber, BoletoPorCodigoComPontoEVirgulaEListaDeBoletos)
{
    FixtureReceber f;
    f.parcela(QStringLiteral("000901/01"), 40, 5, QStringLiteral("000003"), QStringLiteral("55501"));
    f.parcela(QStringLiteral("000901/02"), 40, 35, QStringLiteral("000003"), QStringLiteral("55502"));
    Tfrmcontasreceber w(f.ambiente, nullptr, f.servidor, f.local);
    w.show();
    w.edit2()->setFocus();
    w.edit2()->setText(QStringLiteral("000901;02"));
    w.bfiltrarClick();
    EXPECT_EQ(w.edit2()->text(), QStringLiteral("000901/02"));
    ASSERT_EQ(w.lista().size(), 1);
    EXPECT_EQ(w.edit1()->text(), QStringLiteral("MARIA JOSE"));

    // Two slips found: Esc in the list ends the search with nothing listed.
    w.edit1()->clear();
    w.edit2()->setText(QStringLiteral("555"));
    f.dialogos.queueForm([](QDialog &d) {
        auto *l = qobject_cast<Tfrmcontasreceber_boleto_achado *>(&d);
        EXPECT_NE(l, nullptr);
        EXPECT_EQ(l->grid()->rowCount(), 2);
        tecla(l->grid(), Qt::Key_Escape);
        return l->result();
    });
    w.bfiltrarClick();
    EXPECT_TRUE(w.lista().isEmpty());
    // Enter on the second row takes that slip.
    f.dialogos.queueForm([](QDialog &d) {
        auto *l = qobject_cast<Tfrmcontasreceber_boleto_achado *>(&d);
        l->grid()->setCurrentCell(1, 0);
        tecla(l->grid(), Qt::Key_Return);
        return l->result();
    });
    w.bfiltrarClick();
    EXPECT_EQ(w.edit2()->text(), QStringLiteral("55502"));
    ASSERT_EQ(w.lista().size(), 1);
    EXPECT_EQ(w.lista()[0].codigo, QStringLiteral("000901/02"));
}

TEST(JanelasReceber, DiasAMaisEmDinheiroSaoDiasVezesTaxa)
{
    FixtureReceber f;
    const struct
    {
        int jurosDinheiro;
        double taxa, jurosEsperados;
    } casos[] = {{1, 2.5, 10.00 + 1.5}, {0, 0.33, 1.32 + 1.5}};
    for (const auto &c : casos) {
        DadosPagamento d;
        d.selecao.somaLiquido = 100;
        d.selecao.somaJuros = 1.5;
        d.selecao.total = 101.5;
        d.config.jurosDinheiro = c.jurosDinheiro;
        d.config.valorJuros = c.taxa;
        d.config.taxaJurosPct = c.taxa;
        Tfrmcontasreceber_pgto p(f.ambiente, nullptr, f.servidor, f.local, d);
        p.dias()->setValue(4);
        p.diasExit();
        EXPECT_DOUBLE_EQ(p.juros()->value(), c.jurosEsperados) << c.jurosDinheiro;
        EXPECT_DOUBLE_EQ(p.total()->value(), 100 + c.jurosEsperados) << c.jurosDinheiro;
        EXPECT_DOUBLE_EQ(p.entrada().taxaJurosAdicional * 100, c.jurosEsperados - 1.5) << c.jurosDinheiro;
        p.percentual()->setValue(10);
        p.percentualExit();
        EXPECT_DOUBLE_EQ(p.desconto()->value(), 10);
        p.meio(0)->setValue(50);
        p.meiosExit();
        EXPECT_DOUBLE_EQ(p.restante()->value(), 90 + c.jurosEsperados - 50);
    }
}

TEST(JanelasReceber, BancoExigeContaEscolhidaEscNaBuscaNaoEscolhe)
{
    FixtureReceber f;
    TfrmContasreceber_banco b(nullptr, f.servidor, f.hoje(), QStringLiteral("Recebto. X"));
    b.show();
    b.gravarClick();
    EXPECT_FALSE(b.resultado());
    EXPECT_EQ(f.dialogos.messageTexts(), QStringList{QStringLiteral("Informe a conta corrente do lançamento!")});

    // An unknown number opens the lookup over every account; a search moves it, Esc chooses nothing.
    f.dialogos.queueForm([](QDialog &d) {
        auto *l = qobject_cast<Tfrmloc_contacorrente *>(&d);
        EXPECT_NE(l, nullptr);
        EXPECT_EQ(l->grid()->rowCount(), 2);
        digita(l->localizar(), QStringLiteral("99"));
        EXPECT_EQ(l->grid()->currentRow(), 1);
        tecla(l->localizar(), Qt::Key_Escape);
        return l->result();
    });
    b.conta()->setText(QStringLiteral("000"));
    b.contaExit();
    b.gravarClick();
    EXPECT_FALSE(b.resultado());

    // Typed and found.
    b.conta()->setText(QStringLiteral("12345-6"));
    b.contaExit();
    EXPECT_EQ(b.nomeBanco()->text(), QStringLiteral("BANCO DO BRASIL"));
    b.documento()->setText(QStringLiteral("DEP 9"));
    b.gravarClick();
    ASSERT_TRUE(b.resultado());
    EXPECT_EQ(b.resultado()->codContaCorrente, QStringLiteral("000001"));
    EXPECT_EQ(b.resultado()->historico, QStringLiteral("Recebto. X"));
    EXPECT_EQ(b.resultado()->documento, QStringLiteral("DEP 9"));
}

// Enter confirms in the receipt window: "Boleto/Depósito:" hands Enter to "Gravar", and Enter
// there records the receipt.
TEST(JanelasReceber, EnterNoGravarGravaORecebimento)
{
    FixtureReceber f;
    f.parcela(QStringLiteral("000611/01"), 40, -2);
    ReceberStore s(f.servidor);
    DadosPagamento d;
    d.config = f.config();
    d.lista = s.parcelasCliente(QStringLiteral("000002"), FiltroSituacao::Abertas, f.hoje(), d.config);
    d.selecao.marcaTodas(d.lista);
    d.cliente = *s.cliente(QStringLiteral("000002"));
    d.textoCliente = d.cliente.nome;
    d.dataCaixa = f.hoje();
    Tfrmcontasreceber_pgto p(f.ambiente, nullptr, f.servidor, f.local, d);
    p.show();
    p.meio(0)->setValue(40);
    p.meio(4)->setFocus();
    tecla(p.meio(4), Qt::Key_Return);
    EXPECT_EQ(p.focusWidget(), p.btnGravar());
    tecla(p.btnGravar(), Qt::Key_Return);
    EXPECT_TRUE(p.gravado());
    EXPECT_EQ(f.conta(f.servidor, QStringLiteral("SELECT COUNT(*) FROM C000049 WHERE CODIGO = '000611/01' AND "
                                                 "SITUACAO = 2")),
              1);
}

// The bank window's account left with Tab is looked up as with Enter, and Enter on "Gravar"
// (the keypad's) records it; an account typed and left by a click is taken at "Gravar".
TEST(JanelasReceber, BancoContaDeixadaComTabEEnterNoGravar)
{
    FixtureReceber f;
    {
        TfrmContasreceber_banco b(nullptr, f.servidor, f.hoje(), QStringLiteral("Recebto. X"));
        b.show();
        b.conta()->setFocus();
        digita(b.conta(), QStringLiteral("99999-0"));
        tecla(b.conta(), Qt::Key_Tab);
        EXPECT_EQ(b.nomeBanco()->text(), QStringLiteral("BANCO DO BRASIL"));
        EXPECT_EQ(b.focusWidget(), b.documento());
        tecla(b.documento(), Qt::Key_Return);
        tecla(b.historico(), Qt::Key_Return);
        EXPECT_EQ(b.focusWidget(), b.btnGravar());
        tecla(b.btnGravar(), Qt::Key_Enter, Qt::KeypadModifier);
        ASSERT_TRUE(b.resultado());
        EXPECT_EQ(b.resultado()->codContaCorrente, QStringLiteral("000002"));
    }
    {
        TfrmContasreceber_banco b(nullptr, f.servidor, f.hoje(), QStringLiteral("Recebto. X"));
        b.show();
        b.conta()->setText(QStringLiteral("12345-6"));
        b.gravarClick();
        ASSERT_TRUE(b.resultado());
        EXPECT_EQ(b.resultado()->codContaCorrente, QStringLiteral("000001"));
    }
    EXPECT_TRUE(f.dialogos.messageTexts().isEmpty());
}

TEST(ReciboPagamento, LinhasCortamEPreenchem)
{
    DadosReciboPagamento d;
    d.nome = QStringLiteral("MARIA APARECIDA DOS SANTOS DE OLIVEIRA E SOUZA");
    d.cpf = QStringLiteral("123.456.789-09");
    d.liquido = 1234.5;
    d.recebido = 1234.5;
    d.hoje = QDate(2024, 5, 17);
    Parcela p;
    p.codVenda = QStringLiteral("42");
    p.documento = QStringLiteral("DOCUMENTO-LONGO");
    p.dataVencimento = QDate(2024, 6, 1);
    p.valorAtual = 1234.5;
    p.filtro = 1;
    Parcela fora = p;
    fora.filtro = 0;
    d.parcelas = {p, fora};
    const QStringList l = LinhasReciboPagamento(d, QStringLiteral("X"));
    EXPECT_EQ(l[2], QStringLiteral("Cliente: <b>MARIA APARECIDA DOS SANTOS DE OLIVEIRA</b>"));
    EXPECT_EQ(l[9], QStringLiteral("01/06/2024  000042    DOCUMENTO-    ") + QStringLiteral("    1.234,50"));
    EXPECT_EQ(l[10], QString(48, QLatin1Char('-')));
    EXPECT_EQ(l[11], QStringLiteral("                                TOTAL:  1.234,50"));
    EXPECT_EQ(l[19], QStringLiteral("sexta-feira, 17 de maio de 2024."));
    EXPECT_EQ(l.last(), QStringLiteral("          Assinatura do Funcionário"));
}

} // namespace
} // namespace corvane::backoffice::receivables::teste
