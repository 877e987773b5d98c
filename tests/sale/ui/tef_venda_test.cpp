// The sale screen's card side: the program's card client configured when the screen is shown
// on a terminal with TEF, the TEF menu's administrative transaction (Ctrl+T) printing its
// receipt on the receipt printer and confirming it, and card payments of the closing through
// the operator's dialogues: two cards in one sale, the operator's cancel, and the card left
// pending at start.
#include "../fixture_venda.h"

#include "devices/printer/camadaimpressao.h"
#include "devices/tef/janelastef.h"
#include "devices/tef/servicotef.h"
#include "devices/tef/simuladortef.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "platform/ui/kdialog.h"
#include "sale/store/gravacaofechamento.h"
#include "sale/ui/cancelamentovenda.h"
#include "sale/ui/fechamentovenda.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/painelfechamento.h"
#include "sale/ui/tfrmvenda.h"
#include "support/teclas.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace corvane::test;
using namespace corvane;
using corvane::sale::teste::FixtureVenda;

TEST(TfrmVendaTEF, ShownWithTefConfiguresTheClientAndCtrlTRunsTheAdministrativeTransaction)
{
    FixtureVenda f;
    corvane::test::AmbienteTeste &g = f.ambiente;
    const bool habTef = g.HabTEF;
    g.HabTEF = true;
    g.NomeUsuario = QStringLiteral("MARIA APARECIDA");
    tef::liberaPrincipalTEF();
    tef::SimuladorTEF simulador(f.pasta.path() + QStringLiteral("/tef.log"));
    ASSERT_TRUE(tef::setClienteTEF(&simulador));
    QDir().mkpath(f.pasta.path() + QStringLiteral("/Report"));
    QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/report/ComprovanteTEF.fr3"),
                f.pasta.path() + QStringLiteral("/Report/ComprovanteTEF.fr3"));
    {
        sale::TfrmVenda tela(nullptr, f.ambiente, f.db);
        tela.sessao().setBalanca(nullptr);
        tela.show();
        QApplication::processEvents();
        g.TipoImpressora = core::NaoFiscal;
        tela.sessao().PortaImpressora = f.portaImpressora;
        EXPECT_EQ(simulador.configuracao().operador, QStringLiteral("MARIA APAR"));

        simulador.enfileirar(tef::RoteiroTEF::aprovar());
        tecla(tela.ed_barra(), Qt::Key_T, Qt::ControlModifier);
        const QList<tef::RegistroTEF> log = tef::SimuladorTEF::lerRegistro(simulador.arquivoRegistro());
        ASSERT_EQ(log.size(), 2);
        EXPECT_EQ(log[0].funcao, int(tef::FuncaoSiTef::fcsTransacoesGerenciais));
        EXPECT_EQ(log[1].evento, tef::RegistroTEF::Confirmada);
        devices::LiberaImpressora();
        EXPECT_TRUE(f.bytesImpressora().contains("VIA CLIENTE"));
        EXPECT_TRUE(f.bytesImpressora().contains("VIA ESTABELECIMENTO"));
    }
    tef::liberaPrincipalTEF();
    g.HabTEF = habTef;
}

namespace corvane::sale::teste {
namespace {

QStringList eventos(const QString &log)
{
    static const char *nomes[] = {"APROVADA", "CONFIRMADA", "DESFEITA", "NEGADA"};
    QStringList s;
    for (const tef::RegistroTEF &r : tef::SimuladorTEF::lerRegistro(log))
        s << QStringLiteral("%1 %2").arg(QString::fromLatin1(nomes[r.evento]), QString::fromLatin1(r.cupomFiscal));
    return s;
}

// The sale screen on a terminal with TEF, in receipt mode, over the scripted card client; the
// TEF receipt template in the program folder's Report folder.
struct VendaComTEF
{
    FixtureVenda f;
    tef::SimuladorTEF simulador{f.pasta.path() + QStringLiteral("/CliSiTef/tef.log")};
    std::unique_ptr<TfrmVenda> tela;
    bool habTef = f.ambiente.HabTEF;

    VendaComTEF()
    {
        corvane::test::AmbienteTeste &g = f.ambiente;
        g.HabTEF = true;
        g.FormasDinheiro = QStringList{QStringLiteral("Dinheiro")};
        g.FormasCartaoDebito = QStringList{QStringLiteral("Débito")};
        g.FormasCartaoCredito = QStringList{QStringLiteral("Crédito")};
        f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 0, IMPRESSORA_PORTA = 'LPT1' WHERE COD_CAIXA = 1"));
        QDir().mkpath(f.pasta.path() + QStringLiteral("/Report"));
        QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/report/ComprovanteTEF.fr3"),
                    f.pasta.path() + QStringLiteral("/Report/ComprovanteTEF.fr3"));
        tef::liberaPrincipalTEF();
        EXPECT_TRUE(tef::setClienteTEF(&simulador));
        registrarFechamentoVenda();
    }
    ~VendaComTEF()
    {
        tela.reset();
        tef::liberaPrincipalTEF();
        janelasVenda().limpa();
        f.ambiente.HabTEF = habTef;
    }
    void mostra()
    {
        tela = std::make_unique<TfrmVenda>(nullptr, f.ambiente, f.db);
        tela->sessao().setEspera([](int) {});
        tela->sessao().setBalanca(nullptr);
        tela->sessao().Inicializa();
        tela->show();
        QApplication::processEvents();
    }
    PainelFechamento *painel() { return tela->findChild<PainelFechamento *>(QStringLiteral("pn_fechamento")); }
    // One item (8,49) and the closing panel with `forma` paying `valor` in slot 1 and, when
    // given, `forma2` the rest in slot 2.
    PainelFechamento *fecha(const QString &forma, const QString &valor, const QString &forma2 = {},
                            const QString &valor2 = {})
    {
        preenche(tela->ed_barra(), QStringLiteral("2"));
        tela->executaComando(Comando::FecharCupom);
        PainelFechamento *p = painel();
        preenche(p->ED_DESC_ACRE, QStringLiteral("0"));
        p->cb_forma[0]->setCurrentText(forma);
        tecla(p->cb_forma[0], Qt::Key_Return);
        preenche(p->ed_forma[0], valor);
        if (!forma2.isEmpty()) {
            p->cb_forma[1]->setCurrentText(forma2);
            tecla(p->cb_forma[1], Qt::Key_Return);
            preenche(p->ed_forma[1], valor2);
        }
        return p;
    }
    // The card-type menu and the last four digits, answered as the operator would.
    void respondeCartao(int opcao)
    {
        f.dialogos.queueForm([opcao](QDialog &d) {
            auto &menu = static_cast<tef::TMenuOperadorForm &>(d);
            menu.rbOpcoes()->buttons().at(opcao)->setChecked(true);
            d.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
            return d.result();
        });
        f.dialogos.queueForm([](QDialog &d) {
            static_cast<tef::TValoresForm &>(d).edtValor()->setText(QStringLiteral("4321"));
            d.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
            return d.result();
        });
    }
};

tef::RoteiroTEF pagamentoComDialogo()
{
    return tef::RoteiroTEF::aprovar(
        {tef::PassoRoteiro::mensagem(QStringLiteral("Insira ou passe o cartão")),
         tef::PassoRoteiro::menu(QStringLiteral("Selecione o tipo de cartão"),
                                 {QStringLiteral("1:Cartão de Débito"), QStringLiteral("2:Cartão de Crédito")}),
         tef::PassoRoteiro::valor(QStringLiteral("Digite os 4 últimos dígitos do cartão"), 4, 4)});
}

TEST(VendaCartaoTEF, DoisCartoesNumaVendaUmSequencialQuatroComprovantesPeloRelatorioEUmaConfirmacao)
{
    VendaComTEF t;
    t.mostra();
    t.simulador.enfileirar(pagamentoComDialogo());
    t.simulador.enfileirar(pagamentoComDialogo());
    t.respondeCartao(0);
    t.respondeCartao(1);
    PainelFechamento *p = t.fecha(QStringLiteral("Débito"), QStringLiteral("5"), QStringLiteral("Crédito"),
                                  QStringLiteral("3,49"));
    tecla(p->bt_confirmar_fechamento, Qt::Key_Return);

    EXPECT_FALSE(p->isVisible());
    EXPECT_FALSE(p->btncancelartef->isVisible());
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 1);
    // The stored card rows carry the modality each card answered.
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA WHERE FORMA = 'Cartao Debito' AND VALOR = 5")), 1);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA WHERE FORMA = 'Cartao Credito' AND VALOR = 3.49")), 1);
    // Both cards under the sale's one sequence number, confirmed together once the sale is stored.
    EXPECT_EQ(eventos(t.simulador.arquivoRegistro()),
              QStringList({"APROVADA 1", "APROVADA 1", "CONFIRMADA 1", "CONFIRMADA 1"}));
    EXPECT_EQ(t.simulador.chamadas().count(QStringLiteral("confirmacaoVendaImpressaoCupomMultiplosCartoes")), 1);
    EXPECT_EQ(t.simulador.respostas(),
              QStringList({"menu:1:Cartão de Débito", "valor:4321", "menu:2:Cartão de Crédito", "valor:4321"}));
    const tef::TEFPrincipal &principal = tef::principalTEF();
    EXPECT_EQ(principal.bufferInfoTransacoesTEF, QStringList({"000001;A00001", "000002;A00002"}));
    // Confirmed: the pending-transaction file is gone, the next start has nothing to resolve.
    EXPECT_FALSE(QFile::exists(programPath(QStringLiteral("EasyTEFCliSiTefi.ini"))));

    // Four receipts, each its own job through the report, the card client's layout kept.
    devices::LiberaImpressora();
    QFile porta(t.f.pasta.path() + QStringLiteral("/LPT1.txt"));
    ASSERT_TRUE(porta.open(QIODevice::ReadOnly));
    const QByteArray papel = porta.readAll();
    EXPECT_EQ(papel.count("VIA CLIENTE"), 2);
    EXPECT_EQ(papel.count("VIA ESTABELECIMENTO"), 2);
    EXPECT_EQ(papel.count("        COMPROVANTE DE TRANSACAO"), 4);
    EXPECT_EQ(papel.count("DEBITO A VISTA"), 2);
    EXPECT_EQ(papel.count("CREDITO A VISTA"), 2);
    // The paper cut after each card receipt, after the sale's receipt begun with its first item,
    // and after the receipt-mode document.
    EXPECT_EQ(papel.count("\x1d" "V"), 6);
}

TEST(VendaCartaoTEF, CancelarTEFDuranteASenhaParaOPagamentoEMantemAVendaAberta)
{
    VendaComTEF t;
    t.mostra();
    t.simulador.enfileirar(tef::RoteiroTEF::aprovar({tef::PassoRoteiro::mensagem(QStringLiteral("Digite a senha")),
                                                     tef::PassoRoteiro::aguardar(20000)}));
    PainelFechamento *p = t.fecha(QStringLiteral("Crédito"), QStringLiteral("8,49"));
    bool botaoVisto = false;
    QString mensagem;
    QTimer::singleShot(150, [&] {
        botaoVisto = p->btncancelartef->isVisible();
        mensagem = t.tela->sessao().mensagem();
        tecla(p->bt_confirmar_fechamento, Qt::Key_Escape);
    });
    QElapsedTimer relogio;
    relogio.start();
    tecla(p->bt_confirmar_fechamento, Qt::Key_Return);
    EXPECT_LT(relogio.elapsed(), 10000);
    EXPECT_TRUE(botaoVisto);
    EXPECT_EQ(mensagem, QStringLiteral("Digite a senha")); // the card client's line while it runs
    EXPECT_FALSE(p->btncancelartef->isVisible());
    EXPECT_TRUE(p->isVisible()); // Esc stopped the card, not the closing
    EXPECT_EQ(eventos(t.simulador.arquivoRegistro()), QStringList{"NEGADA 1"});
    EXPECT_EQ(tef::SimuladorTEF::lerRegistro(t.simulador.arquivoRegistro()).first().codigo,
              tef::RetornoCliSiTef::CanceladaOperador);
    EXPECT_TRUE(t.f.kdialogs.contains(QStringLiteral("Todas as operações foram canceladas, favor tentar novamente.")));
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 0);
    EXPECT_TRUE(t.tela->sessao().EstadoCupom.aberto);

    // A cancel pressed after the dialogue last asked does not stop the next payment.
    tef::principalTEF().SetInterromperFluxo(true);
    t.simulador.enfileirar(tef::RoteiroTEF::aprovar({tef::PassoRoteiro::mensagem(QStringLiteral("Aprovada"))}));
    tecla(p->bt_confirmar_fechamento, Qt::Key_Return);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 1);
    EXPECT_EQ(eventos(t.simulador.arquivoRegistro()), QStringList({"NEGADA 1", "APROVADA 2", "CONFIRMADA 2"}));
}

// Enter (and F1, and a click) while the pinpad waits: the closing under way is not started
// again inside itself; the button is disabled for the whole closing; one card, one coupon.
TEST(VendaCartaoTEF, EnterDuranteAEsperaDoCartaoNaoFechaDeNovo)
{
    VendaComTEF t;
    t.mostra();
    t.simulador.enfileirar(tef::RoteiroTEF::aprovar({tef::PassoRoteiro::mensagem(QStringLiteral("Digite a senha")),
                                                     tef::PassoRoteiro::aguardar(600)}));
    PainelFechamento *p = t.fecha(QStringLiteral("Crédito"), QStringLiteral("8,49"));
    bool habilitado = true;
    QTimer::singleShot(150, [&] {
        habilitado = p->bt_confirmar_fechamento->isEnabled();
        tecla(p->bt_confirmar_fechamento, Qt::Key_Return);
        tecla(p->bt_confirmar_fechamento, Qt::Key_F1);
        p->bt_confirmar_fechamento->click();
    });
    tecla(p->bt_confirmar_fechamento, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(habilitado);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 1);
    EXPECT_EQ(eventos(t.simulador.arquivoRegistro()), QStringList({"APROVADA 1", "CONFIRMADA 1"}));
    EXPECT_FALSE(t.tela->sessao().EstadoCupom.aberto);
    EXPECT_TRUE(p->bt_confirmar_fechamento->isEnabled());
}

// Ctrl+T while the open sale's card waits under the last coupon number (a closing stopped
// after its document): the administrative transaction takes a number of its own, so its
// confirmation leaves the sale's card pending for the sale's own confirmation or undo.
TEST(VendaCartaoTEF, MenuAdministrativoNaoConfirmaOCartaoDaVendaAberta)
{
    VendaComTEF t;
    t.mostra();
    preenche(t.tela->ed_barra(), QStringLiteral("2"));
    ASSERT_TRUE(t.tela->sessao().EstadoCupom.aberto);
    QString erro;
    t.simulador.executarFuncaoSiTef(tef::FuncaoSiTef::fcsPadrao, "5", erro, QStringLiteral("TEF"), {}, {}, {}, 8.49);
    RegistroFechamento r;
    r.cartoes = {{1, 8.49, QStringLiteral("5"), 1, true, {}, 2, {}, {}, {}, {}, {}}};
    GravacaoFechamentoFirebird store(t.f.db, {});
    store.salva(r);
    tef::principalTEF().sequencial = QStringLiteral("5");

    t.simulador.enfileirar(tef::RoteiroTEF::aprovar());
    t.tela->EFModoAdministrativo1Click();
    EXPECT_EQ(eventos(t.simulador.arquivoRegistro()), QStringList({"APROVADA 5", "APROVADA 1", "CONFIRMADA 1"}));
    EXPECT_EQ(tef::SimuladorTEF::pendentes(t.simulador.arquivoRegistro()).size(), 1);
}

// The card the pending-transaction file names at start: confirmed when the closing record
// holds it as a stored sale's card still to confirm, undone otherwise, and never twice.
TEST(VendaCartaoTEF, CartaoPendenteNaPartidaConfirmadoSeAVendaFoiGravadaSenaoDesfeito)
{
    struct Caso
    {
        const char *nome;
        bool gravada;
        QStringList esperado;
    };
    const Caso casos[] = {
        {"venda gravada, confirmação por enviar", true, {"APROVADA 7", "CONFIRMADA 7"}},
        {"venda não gravada", false, {"APROVADA 7", "DESFEITA 7"}},
    };
    for (const Caso &c : casos) {
        VendaComTEF t;
        QString erro;
        t.simulador.executarFuncaoSiTef(tef::FuncaoSiTef::fcsPadrao, "7", erro, QStringLiteral("TEF"), {}, {}, {}, 10);
        tef::GravaPendenteTEF(QStringLiteral("7"), QDate(2024, 5, 17), QTime(10, 0));
        if (c.gravada)
            t.f.exec(QStringLiteral("INSERT INTO CUPOM_TEF_PENDENTE (COD_CUPOM, SEQUENCIAL, INDICE, VALOR) "
                                    "VALUES ('K1', '7', 1, 10)"));
        t.mostra();
        EXPECT_EQ(eventos(t.simulador.arquivoRegistro()), c.esperado) << c.nome;
        EXPECT_FALSE(QFile::exists(programPath(QStringLiteral("EasyTEFCliSiTefi.ini")))) << c.nome;
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEF_PENDENTE")), 0) << c.nome;
        // An undone card is told: the cashier must know the customer was not charged.
        EXPECT_EQ(t.f.kdialogs.filter(QStringLiteral("foi desfeita")).size(), c.gravada ? 0 : 1)
            << c.nome;
    }
}

// A card sale, its confirmation, and the next start: the charged card is neither undone nor
// told as undone, also when an earlier run left the file naming it after the confirmation.
TEST(VendaCartaoTEF, CartaoConfirmadoNaoEDesfeitoNaPartidaSeguinte)
{
    VendaComTEF t;
    t.mostra();
    t.simulador.enfileirar(tef::RoteiroTEF::aprovar());
    PainelFechamento *p = t.fecha(QStringLiteral("Crédito"), QStringLiteral("8,49"));
    tecla(p->bt_confirmar_fechamento, Qt::Key_Return);
    ASSERT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_CARTAO")), 1);
    const QStringList vendido{"APROVADA 1", "CONFIRMADA 1"};
    ASSERT_EQ(eventos(t.simulador.arquivoRegistro()), vendido);
    const QDateTime momento =
        t.f.valor(QStringLiteral("SELECT MOMENTO FROM CUPOM_CARTAO")).toDateTime();
    ASSERT_TRUE(momento.isValid());

    for (const bool arquivoDeixado : {false, true}) {
        SCOPED_TRACE(arquivoDeixado ? "file left behind" : "next start");
        if (arquivoDeixado)
            tef::GravaPendenteTEF(QStringLiteral("1"), momento.date(), momento.time());
        t.tela.reset();
        t.f.kdialogs.clear();
        t.mostra();
        EXPECT_EQ(eventos(t.simulador.arquivoRegistro()), vendido);
        EXPECT_TRUE(t.f.kdialogs.filter(QStringLiteral("foi desfeita")).isEmpty()) << t.f.kdialogs.join('|').toStdString();
        EXPECT_FALSE(QFile::exists(programPath(QStringLiteral("EasyTEFCliSiTefi.ini"))));
    }
}

// A restart with the open coupon's card approved: the recovery undoes it and tells the cashier
// what was undone, since the closing will charge the card again.
TEST(VendaCartaoTEF, CartaoDoCupomAbertoDesfeitoNaRecuperacaoEAvisado)
{
    VendaComTEF t;
    t.mostra();
    preenche(t.tela->ed_barra(), QStringLiteral("2"));
    ASSERT_TRUE(t.tela->sessao().EstadoCupom.aberto);
    QString erro;
    t.simulador.executarFuncaoSiTef(tef::FuncaoSiTef::fcsPadrao, "5", erro, QStringLiteral("TEF"), {}, {}, {}, 8.49);
    RegistroFechamento r;
    r.cartoes = {{1, 8.49, QStringLiteral("5"), 1, true, {}, 2, {}, {}, {}, {}, {}}};
    GravacaoFechamentoFirebird(t.f.db, {}).salva(r);
    t.tela.reset();
    t.f.kdialogs.clear();
    t.mostra();
    EXPECT_EQ(eventos(t.simulador.arquivoRegistro()), QStringList({"APROVADA 5", "DESFEITA 5"}));
    const QStringList avisos = t.f.kdialogs.filter(QStringLiteral("cartão do cupom não finalizado foi desfeito"));
    ASSERT_EQ(avisos.size(), 1) << t.f.kdialogs.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(avisos.first().contains(QStringLiteral("R$ 8,49")));
}

// A card-paid coupon cancelled (F4): the cashier is told the card's data, and the card client's
// administrative cancellation gets the value, date, NSU, authorisation and network of the card
// from the stored sale, without a window for the operator to type them.
TEST(VendaCartaoTEF, CancelarOCupomPassaOsDadosDoCartaoAoCancelamentoAdministrativo)
{
    VendaComTEF t;
    registrarCancelamentoVenda();
    t.mostra();
    tef::RoteiroTEF pagamento = tef::RoteiroTEF::aprovar();
    pagamento.campos.insert(131, QStringLiteral("00125"));
    t.simulador.enfileirar(pagamento);
    PainelFechamento *p = t.fecha(QStringLiteral("Crédito"), QStringLiteral("8,49"));
    tecla(p->bt_confirmar_fechamento, Qt::Key_Return);
    ASSERT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 1);
    const QDateTime momento = t.f.valor(QStringLiteral("SELECT MOMENTO FROM CUPOM_CARTAO")).toDateTime();
    ASSERT_TRUE(momento.isValid());

    // The administrative dialogue of a cancellation as the card client asks it.
    t.simulador.enfileirar(tef::RoteiroTEF::aprovar(
        {tef::PassoRoteiro::menu(QStringLiteral("Transações gerenciais"),
                                 {QStringLiteral("Cancelamento"), QStringLiteral("Reimpressão")}),
         tef::PassoRoteiro::menu(QStringLiteral("Selecione a rede"),
                                 {QStringLiteral("00001 CIELO"), QStringLiteral("00125 REDE")}),
         tef::PassoRoteiro::valor(QStringLiteral("Valor a cancelar"), 1, 12, tef::CampoColeta::ValorCancelamento),
         tef::PassoRoteiro::valor(QStringLiteral("Data da transação (DDMMAAAA)"), 8, 8,
                                  tef::CampoColeta::DataCancelamento),
         tef::PassoRoteiro::valor(QStringLiteral("Documento a cancelar"), 1, 12,
                                  tef::CampoColeta::DocumentoCancelamento),
         tef::PassoRoteiro::valor(QStringLiteral("Código de autorização"), 1, 12)}));
    QString pergunta;
    QStringList janelas;
    t.f.dialogos.setDefaultFormHandler([&](QDialog &d) {
        janelas << QString::fromLatin1(d.metaObject()->className());
        if (auto *dialogo = qobject_cast<ui::TfrmDialog *>(&d)) {
            if (!dialogo->lb_mensagem()->text().contains(QStringLiteral("foi pago com cartão")))
                return int(QDialog::Rejected);
            pergunta = dialogo->lb_mensagem()->text();
            return int(QDialog::Accepted); // yes, cancel the card now
        }
        if (auto *menu = qobject_cast<tef::TMenuOperadorForm *>(&d)) {
            menu->rbOpcoes()->buttons().at(0)->setChecked(true); // the operator chooses the cancellation
            d.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
            return d.result();
        }
        return int(QDialog::Rejected);
    });
    const qsizetype antes = t.simulador.respostas().size();
    tecla(t.tela->ed_barra(), Qt::Key_F4);

    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT CANCELADO FROM CUPOM")), 1);
    EXPECT_TRUE(pergunta.contains(QStringLiteral("Cartão de R$ 8,49 em %1: NSU 000001, autorização A00001, rede 00125")
                                      .arg(momento.toString(QStringLiteral("dd/MM/yyyy HH:mm")))))
        << pergunta.toStdString();
    EXPECT_EQ(t.simulador.respostas().mid(antes),
              QStringList({"menu:Cancelamento", "menu:00125 REDE", "valor:8,49",
                           "valor:" + momento.toString(QStringLiteral("ddMMyyyy")), "valor:000001", "valor:A00001"}));
    // Only the choice of the cancellation was the operator's: no window asked for the card's data.
    EXPECT_EQ(janelas.filter(QStringLiteral("TValoresForm")).size(), 0) << janelas.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(janelas.filter(QStringLiteral("TMenuOperadorForm")).size(), 1);
    const QList<tef::RegistroTEF> log = tef::SimuladorTEF::lerRegistro(t.simulador.arquivoRegistro());
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last().evento, tef::RegistroTEF::Confirmada);
    EXPECT_EQ(log.at(log.size() - 2).funcao, int(tef::FuncaoSiTef::fcsTransacoesGerenciais));
}

} // namespace
} // namespace corvane::sale::teste
