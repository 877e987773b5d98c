// A sale closed on the sale screen in receipt mode: F3, the cash value, CONFIRMAR, the stored
// coupon and the receipt on the printer's port.

#include "../fixture_venda.h"

#include "sale/store/gravacaofechamento.h"
#include "sale/ui/fechamentovenda.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/painelfechamento.h"
#include "sale/ui/tfrmvenda.h"
#include "support/teclas.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

#include <memory>

#include <gtest/gtest.h>

using namespace corvane::test;

namespace corvane::sale::teste {
namespace {

struct TelaFechamento
{
    FixtureVenda &f;
    std::unique_ptr<TfrmVenda> tela;
    explicit TelaFechamento(FixtureVenda &fixture) : f(fixture)
    {
        registrarFechamentoVenda();
        tela = std::make_unique<TfrmVenda>(nullptr, f.ambiente, f.db);
        tela->sessao().setEspera([](int) {});
        tela->sessao().setBalanca(nullptr);
        tela->sessao().Inicializa();
    }
    void mostra()
    {
        tela->show();
        QApplication::processEvents();
    }
    // Shown as the active window with the keyboard in the code field, as the cashier finds it.
    void mostraNoTeclado()
    {
        tela->show();
        tela->activateWindow();
        QApplication::processEvents();
        tela->ed_barra()->setFocus();
        QApplication::processEvents();
    }
};

// A receipt-mode till paying in cash (or cheque) on its LPT1 port.
void pagaEmDinheiro(FixtureVenda &f)
{
    corvane::test::AmbienteTeste &g = f.ambiente;
    g.FormasDinheiro = QStringList{QStringLiteral("Dinheiro")};
    g.FormasCheque = QStringList{QStringLiteral("Cheque")};
    f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 0, IMPRESSORA_PORTA = 'LPT1' WHERE COD_CAIXA = 1"));
}


TEST(FechamentoVenda, ComprovanteEmDinheiroComTroco)
{
    FixtureVenda f;
    pagaEmDinheiro(f);
    TelaFechamento t(f);
    TfrmVenda &tela = *t.tela;
    t.mostra();

    preenche(tela.ed_barra(), QStringLiteral("2"));
    ASSERT_TRUE(tela.sessao().EstadoCupom.aberto);
    tela.executaComando(Comando::FecharCupom);
    auto *painel = tela.findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"));
    ASSERT_TRUE(painel && painel->isVisible());
    EXPECT_EQ(painel->ed_total_pagar->text(), QStringLiteral("8,490"));
    preenche(painel->ED_DESC_ACRE, QStringLiteral("0"));
    tecla(painel->cb_forma[0], Qt::Key_Return);
    preenche(painel->ed_forma[0], QStringLiteral("10"));
    tecla(painel->bt_confirmar_fechamento, Qt::Key_Return);

    EXPECT_FALSE(painel->isVisible());
    EXPECT_FALSE(tela.sessao().EstadoCupom.aberto);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE OFFLINE = 2 AND NFCE_NUM = 0")), 1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM")), 1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA WHERE FORMA = 'Dinheiro'")), 1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0);
    EXPECT_EQ(f.valor(QStringLiteral("SELECT PDV_ABERTO FROM PARAMETROS WHERE COD_CAIXA = 1")).toString(),
              QStringLiteral("NAO"));
    EXPECT_TRUE(tela.sessao().mensagem().contains(QStringLiteral("Troco: R$ 1,51"))) << tela.sessao().mensagem().toStdString();
    QFile porta(f.pasta.path() + QStringLiteral("/LPT1.txt"));
    ASSERT_TRUE(porta.open(QIODevice::ReadOnly));
    const QByteArray papel = porta.readAll();
    EXPECT_EQ(papel.count("C O M P R O V A N T E   D E   V E N D A"), 1);
    EXPECT_EQ(papel.count("VL. PAGO:"), 1);
    // The anonymous consumer gave no state: none is printed nor stored for them.
    const qsizetype cidade = papel.indexOf("Cida/UF:");
    ASSERT_GE(cidade, 0) << papel.toStdString();
    const qsizetype fimLinha = papel.indexOf('\x1b', cidade);
    const QByteArray linha = papel.mid(cidade, fimLinha - cidade);
    EXPECT_EQ(linha.simplified(), QByteArray("Cida/UF:")) << linha.toStdString();
    EXPECT_EQ(f.valor(QStringLiteral("SELECT COALESCE(UF, '') FROM CUPOM_CONSUMIDOR")).toString(), QString());
    janelasVenda().limpa();
}

} // namespace
} // namespace corvane::sale::teste

namespace corvane::sale::teste {
namespace {

QStringList textosItens(const SessaoVenda &s)
{
    QStringList textos;
    for (const LinhaGrid &l : s.grid())
        if (l.tipo == TipoLinha::Item)
            textos << l.Texto;
    return textos;
}

// Three items with the second cancelled, then the program stops (the screen goes away). Gives
// the item rows as the grid showed them and, in `venda`, the sale as the closing would take it.
QStringList vendaInterrompida(FixtureVenda &f, VendaFechamento *venda = nullptr)
{
    TelaFechamento t(f);
    t.mostra();
    for (const char *codigo : {"2", "5", "13"})
        preenche(t.tela->ed_barra(), QString::fromLatin1(codigo));
    EXPECT_TRUE(t.tela->sessao().Cancela_Item(QStringLiteral("2")));
    if (venda)
        *venda = vendaDaSessao(t.tela->ambiente(), t.tela->sessao());
    t.tela->hide();
    return textosItens(t.tela->sessao());
}

TEST(FechamentoVenda, RecuperaVendaComItemCanceladoAoProsseguir)
{
    FixtureVenda f;
    vendaInterrompida(f);
    f.dialogos.setDefaultFormHandler([](QDialog &) { return int(QDialog::Accepted); }); // "Sim"
    TelaFechamento t(f);
    t.mostra();
    const SessaoVenda &s = t.tela->sessao();
    EXPECT_TRUE(s.EstadoCupom.aberto);
    EXPECT_EQ(s.QtdeItens, 2);
    EXPECT_EQ(s.NumeroItem, 4);
    EXPECT_DOUBLE_EQ(s.TotalCupom, 8.49 + 3.00);
    int itens = 0, cancelamentos = 0;
    for (const LinhaGrid &l : s.grid()) {
        itens += l.tipo == TipoLinha::Item;
        cancelamentos += l.tipo == TipoLinha::Cancelamento;
    }
    EXPECT_EQ(itens, 3);
    EXPECT_EQ(cancelamentos, 1);
    EXPECT_TRUE(s.grid().at(1).Cancelado);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 0);
    janelasVenda().limpa();
}

// A recovered sale starts from the same state as a new one: a promotion discount the screen's
// session still held from an earlier sale is gone.
TEST(FechamentoVenda, RecuperaVendaSemODescontoDePromocaoAnterior)
{
    FixtureVenda f;
    vendaInterrompida(f);
    f.dialogos.setDefaultFormHandler([](QDialog &) { return int(QDialog::Accepted); }); // "Sim"
    TelaFechamento t(f);
    t.tela->sessao().DescontoPromocao = 2.5;
    t.mostra();
    ASSERT_TRUE(t.tela->sessao().EstadoCupom.aberto);
    EXPECT_DOUBLE_EQ(t.tela->sessao().DescontoPromocao, 0.0);
    janelasVenda().limpa();
}

TEST(FechamentoVenda, RecuperaVendaMostraOEstoqueDosItens)
{
    FixtureVenda f;
    f.ambiente.ExibeEstoqueVenda = true;
    const QStringList registrados = vendaInterrompida(f);
    ASSERT_EQ(registrados.size(), 3);
    EXPECT_TRUE(registrados.at(1).endsWith(QStringLiteral("50,00"))) << registrados.at(1).toStdString();
    f.dialogos.setDefaultFormHandler([](QDialog &) { return int(QDialog::Accepted); }); // "Sim"
    TelaFechamento t(f);
    t.mostra();
    EXPECT_EQ(textosItens(t.tela->sessao()), registrados);
    janelasVenda().limpa();
}

// The closing had issued its document, or was issuing it, with its payments recorded (two forms,
// a discount, change) when the program stopped: after the recovery F3 shows those, the keys change
// none of them, and CONFIRMAR stores exactly what the panel shows.
TEST(FechamentoVenda, RecuperaFechamentoComDocumentoMostraOsPagamentosRegistrados)
{
    for (const bool emitido : {true, false}) {
        SCOPED_TRACE(emitido ? "document issued" : "issue under way");
        FixtureVenda f;
        corvane::test::AmbienteTeste &g = f.ambiente;
        g.FormasDinheiro = QStringList{QStringLiteral("Dinheiro")};
        g.FormasCheque = QStringList{QStringLiteral("Cheque")};
        f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 0 WHERE COD_CAIXA = 1"));
        VendaFechamento v;
        vendaInterrompida(f, &v);
        ASSERT_DOUBLE_EQ(v.totalCupom, 11.49);
        v.tipoAjuste = DescontoValor;
        v.valorAjuste = 1.49;
        v.descontoFechamento = 1.49;
        v.totalPagar = 10.00;
        v.pagamentos[0] = {QStringLiteral("Cheque"), 5.00, 0};
        v.pagamentos[1] = {QStringLiteral("Dinheiro"), 10.00, 0};
        v.totalizador = 15.00;
        v.troco = 5.00;
        RegistroFechamento registro;
        registro.venda = v;
        if (emitido)
            registro.documento = DocumentoEmitido{QStringLiteral("COMPROVANTE"), 42, {}, {}, 2};
        else
            registro.emitindo = true;
        GravacaoFechamentoFirebird(f.db, [](const QString &) { return -1; }).salva(registro);

        f.dialogos.setDefaultFormHandler([](QDialog &) { return int(QDialog::Accepted); }); // "Sim"
        TelaFechamento t(f);
        t.mostra();
        t.tela->executaComando(Comando::FecharCupom);
        auto *p = t.tela->findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"));
        ASSERT_TRUE(p && p->isVisible());
        const auto confere = [p] {
            EXPECT_EQ(p->cb_desc_acre->currentIndex(), int(DescontoValor));
            EXPECT_EQ(p->ED_DESC_ACRE->text(), QStringLiteral("1,49"));
            EXPECT_EQ(p->ed_total_pagar->text(), QStringLiteral("10,000"));
            EXPECT_EQ(p->cb_forma[0]->currentText(), QStringLiteral("Cheque"));
            EXPECT_EQ(p->ed_forma[0]->text(), QStringLiteral("5,000"));
            EXPECT_TRUE(p->cb_forma[1]->isVisibleTo(p));
            EXPECT_EQ(p->cb_forma[1]->currentText(), QStringLiteral("Dinheiro"));
            EXPECT_EQ(p->ed_forma[1]->text(), QStringLiteral("10,000"));
            EXPECT_FALSE(p->ed_forma[2]->isVisibleTo(p));
            EXPECT_EQ(p->ed_totalizador->text(), QStringLiteral("15,000"));
            EXPECT_EQ(p->ed_troco->text(), QStringLiteral("5,000"));
        };
        confere();
        EXPECT_TRUE(p->bt_confirmar_fechamento->hasFocus());
        for (QWidget *w : {static_cast<QWidget *>(p->ED_DESC_ACRE), static_cast<QWidget *>(p->cb_forma[0]),
                           static_cast<QWidget *>(p->cb_forma[1])})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(p->ed_forma[0]->isReadOnly() && p->ed_forma[1]->isReadOnly());

        // Typing into a value, Enter on it and F1 (everything in the first form) change nothing.
        tecla(p->ed_forma[0], Qt::Key_9, QStringLiteral("9"));
        tecla(p->ed_forma[0], Qt::Key_Return);
        tecla(p->bt_confirmar_fechamento, Qt::Key_F1);
        confere();

        tecla(p->bt_confirmar_fechamento, Qt::Key_Return);
        EXPECT_FALSE(p->isVisible());
        EXPECT_FALSE(t.tela->sessao().EstadoCupom.aberto);
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 1);
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA WHERE FORMA = 'Cheque' AND VALOR = 5")), 1);
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA WHERE FORMA = 'Dinheiro' AND VALOR = 10")), 1);
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA")), 2);
        EXPECT_TRUE(t.tela->sessao().mensagem().contains(QStringLiteral("Troco: R$ 5,00")))
            << t.tela->sessao().mensagem().toStdString();
        janelasVenda().limpa();
    }
}

TEST(FechamentoVenda, RecuperaVendaCanceladaAoRecusar)
{
    FixtureVenda f;
    vendaInterrompida(f);
    TelaFechamento t(f); // the fixture's dialogs answer "Não"
    t.mostra();
    EXPECT_FALSE(t.tela->sessao().EstadoCupom.aberto);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 1")), 1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM WHERE CANCELADO = 1")), 3);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0);
    EXPECT_EQ(f.valor(QStringLiteral("SELECT PDV_ABERTO FROM PARAMETROS WHERE COD_CAIXA = 1")).toString(),
              QStringLiteral("NAO"));
    janelasVenda().limpa();
}

TEST(FechamentoVenda, F4CancelaCupomAbertoComAFormaDoPainel)
{
    FixtureVenda f;
    TelaFechamento t(f);
    t.mostra();
    preenche(t.tela->ed_barra(), QStringLiteral("2"));
    t.tela->executaComando(Comando::FecharCupom);
    auto *painel = t.tela->findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"));
    ASSERT_TRUE(painel);
    t.tela->executaComando(Comando::CancelarFechamento);
    EXPECT_FALSE(painel->isVisible());
    t.tela->executaComando(Comando::CancelarCupom);
    EXPECT_FALSE(t.tela->sessao().EstadoCupom.aberto);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 1")), 1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA")), 1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0);
    janelasVenda().limpa();
}

// F4 on an open coupon that the receipt printer refuses: the coupon stays open and nothing is
// stored; the printer's reason is told in red, and then the message line says again what it said
// before F4, never "Aguarde! Cancelando cupom ..." nor the reason for good.
TEST(FechamentoVenda, F4RecusadoPelaImpressoraVoltaALinhaDeAntes)
{
    FixtureVenda f;
    pagaEmDinheiro(f);
    TelaFechamento t(f);
    t.mostra();
    preenche(t.tela->ed_barra(), QStringLiteral("2"));
    ASSERT_TRUE(t.tela->sessao().EstadoCupom.aberto);
    const QString antes = t.tela->sessao().mensagem();
    // The port can no longer be written: a folder stands where its file was.
    QFile::remove(f.pasta.path() + QStringLiteral("/LPT1.txt"));
    ASSERT_TRUE(QDir().mkpath(f.pasta.path() + QStringLiteral("/LPT1.txt")));

    t.tela->executaComando(Comando::CancelarCupom);
    EXPECT_TRUE(t.tela->sessao().EstadoCupom.aberto);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 0);
    const QString motivo = t.tela->sessao().mensagem();
    EXPECT_FALSE(motivo.startsWith(QLatin1String("Aguarde"))) << motivo.toStdString();
    EXPECT_NE(motivo, antes);
    EXPECT_EQ(t.tela->sessao().corMensagem(), CorMensagem::Vermelho);
    QElapsedTimer espera;
    espera.start();
    while (t.tela->sessao().mensagem() != antes && espera.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(t.tela->sessao().mensagem(), antes);
    janelasVenda().limpa();
}

} // namespace
} // namespace corvane::sale::teste

namespace corvane::sale::teste {
namespace {

// The note each closing issues, online or in contingency, as a scripted issuer answers it.
class EmissorRoteirizado : public EmissorDocumento
{
public:
    int offline = 0;
    qint64 numero = 100;
    std::optional<DocumentoEmitido> emite(const VendaFechamento &, QString *) override
    {
        DocumentoEmitido d;
        d.tipo = QStringLiteral("NFCE");
        d.numero = ++numero;
        d.chave = QString::number(d.numero).rightJustified(44, QLatin1Char('3'));
        d.offline = offline;
        return d;
    }
    QString imprime(const VendaFechamento &, const DocumentoEmitido &) override { return QStringLiteral("OK"); }
};

// "SEFAZ OFFLINE" goes when a note is authorised online again, and comes back with a note
// issued in contingency.
TEST(FechamentoVenda, RotuloDaSefazSegueANotaDoFechamento)
{
    FixtureVenda f;
    corvane::test::AmbienteTeste &g = f.ambiente;
    g.FormasDinheiro = QStringList{QStringLiteral("Dinheiro")};
    const int modo = g.ModoNFCe;
    g.ModoNFCe = 1;
    f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1 WHERE COD_CAIXA = 1"));
    EmissorRoteirizado emissor;
    registrarFechamentoVenda();
    janelasVenda().responde<EmissorNFCeFechamento>([&](TfrmVenda &) -> EmissorDocumento * { return &emissor; });
    TelaFechamento t(f);
    t.mostra();
    t.tela->mostraSefaz(false);
    for (const int offline : {0, 1, 0}) {
        emissor.offline = offline;
        preenche(t.tela->ed_barra(), QStringLiteral("2"));
        t.tela->executaComando(Comando::FecharCupom);
        auto *painel = t.tela->findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"));
        ASSERT_TRUE(painel && painel->isVisible());
        painel->pagaTudo(1);
        ASSERT_FALSE(t.tela->sessao().EstadoCupom.aberto) << offline;
        EXPECT_EQ(t.tela->lbModo()->text(), offline ? QStringLiteral("SEFAZ OFFLINE") : QStringLiteral("SEFAZ ONLINE"))
            << offline;
    }
    g.ModoNFCe = modo;
    janelasVenda().limpa();
}

} // namespace
} // namespace corvane::sale::teste

namespace corvane::sale::teste {
namespace {

// Keys as the window system gives them: to the widget that has the keyboard when each comes.
void teclaNoFoco(int key, const QString &texto = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *alvo = QApplication::focusWidget();
    ASSERT_NE(alvo, nullptr);
    tecla(alvo, key, texto, mods);
    QApplication::processEvents();
}

void digitaNoFoco(const QString &texto)
{
    for (const QChar c : texto) {
        if (c == QLatin1Char('\r'))
            teclaNoFoco(Qt::Key_Return, QStringLiteral("\r"));
        else
            teclaNoFoco(codigoTecla(c), QString(c));
    }
}

// The screen shown with the keyboard in the code field, one unit of product 2 (8,49) sold and the
// closing panel opened with F3; null when the panel is not there.
PainelFechamento *abreFechamentoDe849(TelaFechamento &t)
{
    t.mostraNoTeclado();
    digitaNoFoco(QStringLiteral("2\r"));
    teclaNoFoco(Qt::Key_F3);
    return t.tela->findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"));
}

// Keys typed on the closing panel as the window system gives them, each to the control that has
// the keyboard then. An amount typed while a payment-form list (or CONFIRMAR) has the keyboard is
// the amount of that payment, never dropped: Shift+Tab to the discount, Enter, "50,00", Enter
// closes with 50,00 paid and the change, as typed.
TEST(FechamentoVenda, ValorDigitadoNaListaDeFormasEOValorPago)
{
    const struct
    {
        const char *nome;
        QString teclas; // after F3; "\t" is Shift+Tab
        const char *pago, *troco;
    } casos[] = {
        {"on the form list, back from the discount", QStringLiteral("\t\r50,00\r\r"), "50", "41.51"},
        {"on the form list", QStringLiteral("20\r\r"), "20", "11.51"},
        {"on CONFIRMAR", QStringLiteral("\r\r10\r\r"), "10", "1.51"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        FixtureVenda f;
        pagaEmDinheiro(f);
        TelaFechamento t(f);
        TfrmVenda &tela = *t.tela;
        t.mostraNoTeclado();
        digitaNoFoco(QStringLiteral("2\r")); // 8,49
        ASSERT_TRUE(tela.sessao().EstadoCupom.aberto);
        teclaNoFoco(Qt::Key_F3);
        for (const QChar k : c.teclas) {
            if (k == QLatin1Char('\t'))
                teclaNoFoco(Qt::Key_Backtab, {}, Qt::ShiftModifier);
            else
                digitaNoFoco(QString(k));
        }
        EXPECT_FALSE(tela.sessao().EstadoCupom.aberto);
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE VALOR_TOTAL = 8.49 AND VALOR_PAGO = %1 "
                                         "AND VALOR_TROCO = %2")
                              .arg(QString::fromLatin1(c.pago), QString::fromLatin1(c.troco))),
                  1)
            << f.valor(QStringLiteral("SELECT VALOR_PAGO || '/' || VALOR_TROCO FROM CUPOM")).toString().toStdString();
        janelasVenda().limpa();
    }
}

} // namespace
} // namespace corvane::sale::teste

namespace corvane::sale::teste {
namespace {

// One press of a key as the window system gives it, to the control that has the keyboard; an
// auto-repeated press is what a key held down sends after the first one.
void pressionaNoFoco(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeticao = false)
{
    QWidget *alvo = QApplication::focusWidget();
    ASSERT_NE(alvo, nullptr);
    const QString texto = key == Qt::Key_Return || key == Qt::Key_Enter ? QStringLiteral("\r") : QString();
    QKeyEvent pressiona(QEvent::KeyPress, key, mods, texto, repeticao);
    QApplication::sendEvent(alvo, &pressiona);
    QApplication::processEvents();
}

// Enter in the discount field goes to the first payment form, whatever road led to the field and
// however the Enter came: the sale is never closed by it, nor is a field skipped.
TEST(FechamentoVenda, EnterNoDescontoVaiParaAPrimeiraForma)
{
    enum Passo { Enter, EnterNumerico, EnterRepetido, Volta, F11, Digita5, CliqueNoTipo };
    const struct
    {
        const char *nome;
        QList<Passo> ate; // from the panel's first field to the discount field
        QList<Passo> depois;
        const char *foco;
    } casos[] = {
        {"Shift+Tab", {Volta}, {Enter}, "cb_forma1"},
        {"F11", {F11}, {Enter}, "cb_forma1"},
        {"keypad Enter", {Volta}, {EnterNumerico}, "cb_forma1"},
        {"an amount typed", {Volta}, {Digita5, Enter}, "cb_forma1"},
        {"back from CONFIRMAR", {Enter, Enter, Volta, Volta, Volta}, {Enter}, "cb_forma1"},
        {"Enter held down", {Volta}, {Enter, EnterRepetido, EnterRepetido, EnterRepetido, EnterRepetido}, "cb_forma1"},
        // CONFIRMAR had the keyboard once: it must not be the screen's default button, which an
        // Enter no field takes would press.
        {"the kind list clicked after CONFIRMAR", {Enter, Enter, Volta, Volta, Volta}, {CliqueNoTipo, Enter},
         "ED_DESC_ACRE"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        FixtureVenda f;
        pagaEmDinheiro(f);
        TelaFechamento t(f);
        TfrmVenda &tela = *t.tela;
        t.mostraNoTeclado();
        digitaNoFoco(QStringLiteral("2\r")); // 8,49
        ASSERT_TRUE(tela.sessao().EstadoCupom.aberto);
        teclaNoFoco(Qt::Key_F3);
        auto *painel = tela.findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"));
        ASSERT_TRUE(painel);
        auto passa = [painel](Passo p) {
            switch (p) {
            case Enter: pressionaNoFoco(Qt::Key_Return); break;
            case EnterNumerico: pressionaNoFoco(Qt::Key_Enter, Qt::KeypadModifier); break;
            case EnterRepetido: pressionaNoFoco(Qt::Key_Return, Qt::NoModifier, true); break;
            case Volta: pressionaNoFoco(Qt::Key_Backtab, Qt::ShiftModifier); break;
            case F11: pressionaNoFoco(Qt::Key_F11); break;
            case Digita5: digitaNoFoco(QStringLiteral("5")); break;
            case CliqueNoTipo:
                painel->cb_desc_acre->setFocus(Qt::MouseFocusReason);
                QApplication::processEvents();
                break;
            }
        };
        for (Passo p : c.ate)
            passa(p);
        ASSERT_EQ(QApplication::focusWidget(), painel->ED_DESC_ACRE);
        for (Passo p : c.depois)
            passa(p);
        EXPECT_TRUE(tela.sessao().EstadoCupom.aberto);
        EXPECT_TRUE(painel->isVisible());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.foco));
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 0);
        janelasVenda().limpa();
    }
}

} // namespace
} // namespace corvane::sale::teste

namespace corvane::sale::teste {
namespace {

// The coupon discount asks the supervisor (AUTORIZA_DESC_ACRES 0): Enter in the discount field
// leaves the keyboard and the message line with the password panel, whose answer moves on. A
// wrong password is asked again with the discount still waiting; the right one keeps it, and
// the sale closes with it.
TEST(FechamentoVenda, DescontoDoCupomEsperaASenhaDoSupervisor)
{
    FixtureVenda f;
    f.ambiente.AutorizaDescAcres = true;
    f.ambiente.SenhaGerente = QStringLiteral("456");
    f.duasCasas();
    pagaEmDinheiro(f);
    TelaFechamento t(f);
    TfrmVenda &tela = *t.tela;
    auto *painel = abreFechamentoDe849(t);
    ASSERT_TRUE(painel);
    auto *senha = tela.findChild<QWidget *>(QStringLiteral("pn_senha_cancelar"));
    ASSERT_TRUE(senha);

    teclaNoFoco(Qt::Key_Backtab, {}, Qt::ShiftModifier);
    digitaNoFoco(QStringLiteral("5\r"));
    ASSERT_TRUE(senha->isVisible());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("ed_senha"));
    EXPECT_EQ(tela.sessao().mensagem(), QStringLiteral("SENHA/CARTÃO GERENTE..."));

    digitaNoFoco(QStringLiteral("111\r"));
    EXPECT_TRUE(senha->isVisible());
    EXPECT_EQ(painel->ed_total_pagar->text(), QStringLiteral("8,07"));

    digitaNoFoco(QStringLiteral("456\r"));
    EXPECT_FALSE(senha->isVisible());
    EXPECT_EQ(painel->ed_total_pagar->text(), QStringLiteral("8,07"));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("cb_forma1"));

    digitaNoFoco(QStringLiteral("\r10\r\r"));
    EXPECT_FALSE(tela.sessao().EstadoCupom.aberto);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE VALOR_TOTAL = 8.07 AND VALOR_PAGO = 10 "
                                     "AND VALOR_TROCO = 1.93")),
              1)
        << f.valor(QStringLiteral("SELECT VALOR_TOTAL || '/' || VALOR_PAGO || '/' || VALOR_TROCO FROM CUPOM"))
               .toString()
               .toStdString();
    janelasVenda().limpa();
}

} // namespace
} // namespace corvane::sale::teste

// Lets a test mark a key event as the window system's own, as the window system's events are.
class QSpontaneKeyEvent
{
public:
    static void doSistemaDeJanelas(QEvent *e) { e->setSpontaneous(); }
};

namespace corvane::sale::teste {
namespace {

// Enter as the window system hands it to the sale screen's window: its time stamp, and whether the
// system marked it as a repeat.
void enterDoSistema(QWindow *janela, QEvent::Type tipo, quint64 hora, bool marcada = false)
{
    QKeyEvent k(tipo, Qt::Key_Return, Qt::NoModifier, 36, 0xff0d, 0, QStringLiteral("\r"), marcada);
    k.setTimestamp(hora);
    QSpontaneKeyEvent::doSistemaDeJanelas(&k);
    qApp->notify(janela, &k);
    QApplication::processEvents();
}

// Enter held down on the closing panel, its repeats as each window system sends them: a release
// and a press stamped at the same time (marked as repeats or not), or presses with no release in
// between. It steps one field at most, never closes the sale; Enter pressed and released closes
// it, once.
TEST(FechamentoVenda, EnterSeguradoNaoFechaAVenda)
{
    enum Repeticao { ParesSemMarca, ParesMarcados, SoPressoes };
    enum Inicio { ValorDigitado, Desconto };
    const struct
    {
        const char *nome;
        Repeticao repeticao;
        Inicio inicio;
        const char *foco; // after the hold
        int enters;       // pressed and released after it, up to the stored sale
    } casos[] = {
        {"unmarked release-press pairs, from the amount typed", ParesSemMarca, ValorDigitado, "bt_confirmar_fechamento", 1},
        {"unmarked release-press pairs, from the discount", ParesSemMarca, Desconto, "cb_forma1", 3},
        {"marked release-press pairs, from the amount typed", ParesMarcados, ValorDigitado, "bt_confirmar_fechamento", 1},
        {"presses without release, from the amount typed", SoPressoes, ValorDigitado, "bt_confirmar_fechamento", 1},
        {"presses without release, from the discount", SoPressoes, Desconto, "cb_forma1", 3},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        FixtureVenda f;
        pagaEmDinheiro(f);
        TelaFechamento t(f);
        TfrmVenda &tela = *t.tela;
        auto *painel = abreFechamentoDe849(t);
        ASSERT_TRUE(painel);
        // The panel opens on the first payment form.
        if (c.inicio == ValorDigitado)
            digitaNoFoco(QStringLiteral("\r10,00"));
        else
            teclaNoFoco(Qt::Key_Backtab, {}, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), c.inicio == ValorDigitado ? static_cast<QWidget *>(painel->ed_forma[0])
                                                                         : painel->ED_DESC_ACRE);
        QWindow *janela = tela.windowHandle();
        ASSERT_TRUE(janela);

        quint64 hora = 1000;
        enterDoSistema(janela, QEvent::KeyPress, hora);
        for (int n = 0; n < 30; ++n) {
            hora += n == 0 ? 500 : 30;
            if (c.repeticao != SoPressoes)
                enterDoSistema(janela, QEvent::KeyRelease, hora, c.repeticao == ParesMarcados);
            enterDoSistema(janela, QEvent::KeyPress, hora, c.repeticao == ParesMarcados);
        }
        enterDoSistema(janela, QEvent::KeyRelease, hora + 40);
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 0);
        EXPECT_TRUE(painel->isVisible());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.foco));

        for (int n = 0; n < c.enters; ++n) {
            EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 0);
            hora += 300;
            enterDoSistema(janela, QEvent::KeyPress, hora);
            enterDoSistema(janela, QEvent::KeyRelease, hora + 80);
        }
        EXPECT_FALSE(painel->isVisible());
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 1);
        janelasVenda().limpa();
    }
}

// A click in an amount field, wherever it leaves the cursor, and F6 changing the discount's kind:
// what is typed next is the amount, in place of the one the field shows.
TEST(FechamentoVenda, ValorDigitadoSubstituiOMostradoComoQuerQueOCampoTenhaOTeclado)
{
    enum Clique { Nenhum, Esquerda, Meio, Direita };
    enum Entrada { PorEnter, PorClique, DescontoComF6 };
    const struct
    {
        const char *nome;
        Entrada entrada; // how the field got the keyboard (the panel opens on the first form)
        Clique clique;   // then a click in it
        QString teclas;  // typed then
        double pago, desconto;
    } casos[] = {
        {"value 1 reached by Enter, clicked at its left", PorEnter, Esquerda, QStringLiteral("20\r"), 20, 0},
        {"value 1 reached by Enter, clicked in its middle", PorEnter, Meio, QStringLiteral("20\r"), 20, 0},
        {"value 1 reached by Enter, clicked at its right", PorEnter, Direita, QStringLiteral("20\r"), 20, 0},
        {"value 1 reached by a click", PorClique, Meio, QStringLiteral("20\r"), 20, 0},
        {"the discount after F6", DescontoComF6, Nenhum, QStringLiteral("0,99\r"), 7.5, 0.99},
        {"the discount after F6, clicked in its middle", DescontoComF6, Meio, QStringLiteral("0,99\r"), 7.5, 0.99},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        FixtureVenda f;
        f.duasCasas();
        pagaEmDinheiro(f);
        TelaFechamento t(f);
        auto *painel = abreFechamentoDe849(t);
        ASSERT_TRUE(painel);
        QLineEdit *campo = c.entrada == DescontoComF6 ? painel->ED_DESC_ACRE : painel->ed_forma[0];
        switch (c.entrada) {
        case PorEnter:
            digitaNoFoco(QStringLiteral("\r"));
            break;
        case PorClique:
            campo->setFocus(Qt::MouseFocusReason);
            QApplication::processEvents();
            break;
        case DescontoComF6:
            teclaNoFoco(Qt::Key_Backtab, {}, Qt::ShiftModifier);
            teclaNoFoco(Qt::Key_F6);
            break;
        }
        ASSERT_EQ(QApplication::focusWidget(), campo);
        if (c.clique != Nenhum) {
            const int x = c.clique == Esquerda ? 1 : c.clique == Meio ? campo->width() / 2 : campo->width() - 2;
            const QPointF ponto(x, campo->height() / 2);
            QMouseEvent pressiona(QEvent::MouseButtonPress, ponto, campo->mapToGlobal(ponto), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(campo, &pressiona);
            QMouseEvent solta(QEvent::MouseButtonRelease, ponto, campo->mapToGlobal(ponto), Qt::LeftButton,
                              Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(campo, &solta);
            QApplication::processEvents();
            ASSERT_FALSE(campo->hasSelectedText());
        }
        digitaNoFoco(c.teclas);
        const VendaFechamento &v = painel->regras().venda();
        EXPECT_DOUBLE_EQ(v.pagamentos[0].valor, c.pago) << campo->text().toStdString();
        EXPECT_DOUBLE_EQ(v.descontoFechamento, c.desconto);
        janelasVenda().limpa();
    }
}

// CANCELAR reached with Tab from CONFIRMAR: an amount typed there is the payment's, as on
// CONFIRMAR; Tab, Shift+Tab, F11 and every arrow go to CONFIRMAR, the page keys, Home and End
// leave it where it is (never on no control, nor on the sale's grid); Enter and Esc leave the
// panel with the sale open and the keyboard in the code field.
TEST(FechamentoVenda, CancelarAlcancadoComTab)
{
    const struct
    {
        const char *nome;
        int tecla;       // pressed on CANCELAR (0: none)
        QString teclas;  // typed then
        const char *foco; // nullptr: the panel left
        double pago;
        int cupons;
    } casos[] = {
        {"an amount typed", 0, QStringLiteral("20\r\r"), nullptr, 20, 1},
        {"Tab", Qt::Key_Tab, QString(), "bt_confirmar_fechamento", 8.49, 0},
        {"Shift+Tab", Qt::Key_Backtab, QString(), "bt_confirmar_fechamento", 8.49, 0},
        {"F11", Qt::Key_F11, QString(), "bt_confirmar_fechamento", 8.49, 0},
        {"left arrow", Qt::Key_Left, QString(), "bt_confirmar_fechamento", 8.49, 0},
        {"up arrow", Qt::Key_Up, QString(), "bt_confirmar_fechamento", 8.49, 0},
        {"down arrow", Qt::Key_Down, QString(), "bt_confirmar_fechamento", 8.49, 0},
        {"right arrow", Qt::Key_Right, QString(), "bt_confirmar_fechamento", 8.49, 0},
        {"down arrow, then an amount typed", Qt::Key_Down, QStringLiteral("20\r\r"), nullptr, 20, 1},
        {"right arrow, then Enter", Qt::Key_Right, QStringLiteral("\r"), nullptr, 8.49, 1},
        {"Page Up", Qt::Key_PageUp, QString(), "bt_cancelar_fechamento", 8.49, 0},
        {"Page Down", Qt::Key_PageDown, QString(), "bt_cancelar_fechamento", 8.49, 0},
        {"Home", Qt::Key_Home, QString(), "bt_cancelar_fechamento", 8.49, 0},
        {"End", Qt::Key_End, QString(), "bt_cancelar_fechamento", 8.49, 0},
        {"Tab, then Enter", Qt::Key_Tab, QStringLiteral("\r"), nullptr, 8.49, 1},
        {"Enter", 0, QStringLiteral("\r"), "ed_barra", 8.49, 0},
        {"Esc", Qt::Key_Escape, QString(), "ed_barra", 8.49, 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        FixtureVenda f;
        f.duasCasas();
        pagaEmDinheiro(f);
        TelaFechamento t(f);
        TfrmVenda &tela = *t.tela;
        auto *painel = abreFechamentoDe849(t);
        ASSERT_TRUE(painel);
        digitaNoFoco(QStringLiteral("\r\r")); // the panel opens on the first form
        ASSERT_EQ(QApplication::focusWidget(), painel->bt_confirmar_fechamento);
        teclaNoFoco(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), painel->bt_cancelar_fechamento);
        if (c.tecla)
            teclaNoFoco(c.tecla, {}, c.tecla == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        digitaNoFoco(c.teclas);
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), c.cupons);
        if (c.cupons == 0) {
            EXPECT_DOUBLE_EQ(painel->regras().venda().pagamentos[0].valor, c.pago);
            EXPECT_TRUE(tela.sessao().EstadoCupom.aberto);
        } else {
            EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE VALOR_PAGO = %1").arg(c.pago)), 1);
        }
        if (c.foco) {
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.foco));
        }
        EXPECT_EQ(painel->isVisible(), c.foco && QByteArray(c.foco) != "ed_barra");
        janelasVenda().limpa();
    }
}

} // namespace
} // namespace corvane::sale::teste

namespace corvane::sale::teste {
namespace {

// On CONFIRMAR the arrows back go back by the closing's road as Shift+Tab does (to the amount),
// never to a total shown read-only; the arrows on go to CANCELAR as Tab does; the page keys,
// Home and End leave it on CONFIRMAR. An amount typed then is the payment's.
TEST(FechamentoVenda, SetasNoConfirmarDeixamOTecladoNumControleDoCaminho)
{
    const struct
    {
        const char *nome;
        int tecla;
        const char *foco;
    } casos[] = {
        {"up arrow", Qt::Key_Up, "ed_forma1"},
        {"left arrow", Qt::Key_Left, "ed_forma1"},
        {"down arrow", Qt::Key_Down, "bt_cancelar_fechamento"},
        {"right arrow", Qt::Key_Right, "bt_cancelar_fechamento"},
        {"Page Up", Qt::Key_PageUp, "bt_confirmar_fechamento"},
        {"Page Down", Qt::Key_PageDown, "bt_confirmar_fechamento"},
        {"Home", Qt::Key_Home, "bt_confirmar_fechamento"},
        {"End", Qt::Key_End, "bt_confirmar_fechamento"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        FixtureVenda f;
        f.duasCasas();
        pagaEmDinheiro(f);
        TelaFechamento t(f);
        auto *painel = abreFechamentoDe849(t);
        ASSERT_TRUE(painel);
        digitaNoFoco(QStringLiteral("\r\r")); // the panel opens on the first form
        ASSERT_EQ(QApplication::focusWidget(), painel->bt_confirmar_fechamento);
        teclaNoFoco(c.tecla);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.foco));
        digitaNoFoco(QStringLiteral("20\r\r"));
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE VALOR_PAGO = 20")), 1);
        janelasVenda().limpa();
    }
}

} // namespace
} // namespace corvane::sale::teste
