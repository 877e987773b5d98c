// The fuel pumps on a real local database and an emulated concentrator on a pseudo-terminal:
// the connection shown only after a reply, a fuelling whose acknowledgement was lost stored
// once, frames that cannot be decoded and unknown nozzles passed over, the till killed between
// the commit and the acknowledgement, and a fuelling sold with Enter through the sale's closing
// and authorised by the tax-authority simulator, left pending by F4 or by F5 on its item, and
// sold once when the till is killed with its sale open or just stored.
#include "../fixture_venda.h"
#include "core/relogio.h"
#include "../nfce/emissao_simulada.h"
#include "posto_support.h"

#include "devices/fiscal/consultaecf.h"
#include "devices/fuel/quadroconcentrador.h"
#include "nfce/emission/danfe/fiscalnfedanfce.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "sale/fuel/controleposto.h"
#include "sale/fuel/pn_posto.h"
#include "sale/fuel/postostore.h"
#include "sale/fuel/postovenda.h"
#include "sale/module/modulovenda.h"
#include "sale/nfce/store/armazemnfcebanco.h"
#include "sale/nfce/emissornfce.h"
#include "sale/ui/fechamentovenda.h"
#include "sale/ui/painelfechamento.h"
#include "sale/ui/registro.h"
#include "sale/ui/tfrmvenda.h"
#include "sale/ui/tfrmvenda_crediario.h"
#include "support/emulador_concentrador.h"
#include "support/sefaz_simulator.h"
#include "support/teclas.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QTableWidget>

#include <csignal>

#include <gtest/gtest.h>

using namespace corvane::test;

namespace corvane::sale::teste {
namespace {

using combustivel::ControlePosto;

void postoNoBanco(FixtureVenda &f)
{
    f.exec(QStringLiteral("INSERT INTO POSTO_CONFIG (CONCENTRADOR, PORTA) VALUES ('TESTE', 7);"
                          "INSERT INTO POSTO_BICO (CODIGO, TANQUE, BOMBA, BICO, POSICAO, COD_PRODUTO) "
                          "VALUES (1, 1, 1, '01', 1, 12);"
                          "INSERT INTO POSTO_BICO (CODIGO, TANQUE, BOMBA, BICO, POSICAO, COD_PRODUTO) "
                          "VALUES (2, 1, 2, '03', 2, 12)"));
}

// A controller on the emulator's port, its timers stopped: the test ticks it.
void prepara(ControlePosto &c, const QString &porta)
{
    c.setPorta(porta);
    c.setSinalFalha([] { return QStringLiteral("1"); });
}

// Runs this test program's `filtro` as a child on the fixture's database (closed by the
// caller) and the emulator's port, and expects it killed.
void rodaFilho(FixtureVenda &f, const test::EmuladorConcentrador &emulador, const char *filtro,
               const QString &queda = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_POSTO_PASTA"), f.pasta.path());
    env.insert(QStringLiteral("CORVANE_POSTO_BANCO"), f.pasta.localDatabasePath());
    env.insert(QStringLiteral("CORVANE_POSTO_PORTA"), emulador.porta());
    if (!queda.isEmpty())
        env.insert(QStringLiteral("CORVANE_POSTO_QUEDA"), queda);
    const QString travas = f.pasta.path() + QStringLiteral("/travas");
    QDir().mkpath(travas);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), travas);
    QProcess filho;
    filho.setProcessEnvironment(env);
    filho.setProcessChannelMode(QProcess::ForwardedChannels);
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(filtro)});
    ASSERT_TRUE(filho.waitForStarted(60000));
    ASSERT_TRUE(filho.waitForFinished(240000));
    EXPECT_EQ(filho.exitStatus(), QProcess::CrashExit);
}

TEST(ControlePosto, ConectadoSoDepoisDeUmaRespostaValida)
{
    FixtureVenda f;
    postoNoBanco(f);
    test::EmuladorConcentrador emulador;
    ASSERT_TRUE(emulador.iniciado()) << emulador.erro().toStdString();
    ControlePosto c(f.db);
    prepara(c, emulador.porta());
    ASSERT_TRUE(c.configura(FixtureVenda::dataMovimento())) << c.erro().toStdString();
    paraTimers(c);
    // Opened, nothing exchanged yet: not connected, every nozzle ready, the day's totalizer rows.
    EXPECT_FALSE(c.conectado());
    EXPECT_FALSE(c.textoStatus().contains(QStringLiteral("conectado")));
    EXPECT_EQ(c.estados(), (QStringList{"PRONTA", "PRONTA"}));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM POSTO_BICO_MOVIMENTO WHERE DATA = '2024-05-17'")), 2);

    // The state frame: positions 1 and 2 are the nozzles' positions.
    emulador.setEstados("AL");
    c.timer_bicoTimer();
    ASSERT_TRUE(espera([&] { return c.conectado(); }));
    EXPECT_EQ(c.textoStatus(), QStringLiteral("Concentrador TESTE conectado na ") + emulador.porta());
    EXPECT_EQ(c.estados(), (QStringList{"ABASTECENDO", "LIVRE"}));

    // No reply within the time-out: red, every nozzle failed; the next reply turns it green again.
    emulador.setEstados(QByteArray());
    c.timer_bicoTimer();
    ASSERT_TRUE(espera([&] { return !c.conectado(); }));
    EXPECT_EQ(c.estados(), (QStringList{"FALHA", "FALHA"}));
    EXPECT_EQ(c.RespostaConcentrador, QByteArray("ERRO"));
    emulador.setEstados("PP");
    c.timer_bicoTimer();
    EXPECT_TRUE(espera([&] { return c.conectado(); }));

    // The clipboard's "2": failed without sending.
    const int enviados = emulador.pedidos("(&S)");
    c.setSinalFalha([] { return QStringLiteral("2"); });
    c.timer_bicoTimer();
    EXPECT_FALSE(c.conectado());
    EXPECT_EQ(c.estados(), (QStringList{"FALHA", "FALHA"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(emulador.pedidos("(&S)"), enviados);
}

TEST(ControlePosto, AbastecimentoComConfirmacaoPerdidaGravadoUmaVez)
{
    FixtureVenda f;
    postoNoBanco(f);
    test::EmuladorConcentrador emulador;
    ASSERT_TRUE(emulador.iniciado()) << emulador.erro().toStdString();
    ControlePosto c(f.db);
    prepara(c, emulador.porta());
    ASSERT_TRUE(c.configura(FixtureVenda::dataMovimento()));
    paraTimers(c);

    emulador.enfileira(abastecimento(42));
    emulador.perdeConfirmacoes(1);
    cicloAbastecimento(c, emulador);
    EXPECT_EQ(emulador.naFila(), 1); // the acknowledgement was lost: reported again
    cicloAbastecimento(c, emulador);
    EXPECT_EQ(emulador.naFila(), 0);
    EXPECT_EQ(emulador.pedidos("(&I)"), 2);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM POSTO_ABASTECIMENTO")), 1);
    EXPECT_EQ(f.valor(QStringLiteral("SELECT NUMERO_ABASTECIMENTO || '|' || BICO || '|' || BOMBA || '|' || SITUACAO "
                                     "|| '|' || COD_PRODUTO || '|' || HORA FROM POSTO_ABASTECIMENTO"))
                  .toString(),
              QStringLiteral("0042|03|2|0|12|10:30:00.0000"));
    EXPECT_DOUBLE_EQ(f.valor(QStringLiteral("SELECT EI FROM POSTO_ABASTECIMENTO")).toDouble(), 123456.78 - 7.712);
    ASSERT_EQ(c.pendentes().size(), 1);
    EXPECT_EQ(c.pendentes().first().produto, QStringLiteral("GASOLINA COMUM"));
    EXPECT_TRUE(c.conectado());

    // Another fuelling with the same number on another nozzle is another fuelling.
    emulador.enfileira(abastecimento(42, 1));
    cicloAbastecimento(c, emulador);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM POSTO_ABASTECIMENTO")), 2);
}

// A frame that cannot be decoded and a fuelling of a nozzle the station does not know record
// nothing and are passed over: the fuelling queued behind them is recorded.
TEST(ControlePosto, QuadroNaoDecodificadoOuBicoDesconhecidoNaoParamAFila)
{
    FixtureVenda f;
    postoNoBanco(f);
    test::EmuladorConcentrador emulador;
    ASSERT_TRUE(emulador.iniciado()) << emulador.erro().toStdString();
    ControlePosto c(f.db);
    prepara(c, emulador.porta());
    ASSERT_TRUE(c.configura(FixtureVenda::dataMovimento()));
    paraTimers(c);

    QByteArray estragado = abastecimento(7);
    estragado[9] = 'X'; // a letter in the volume
    emulador.enfileira(estragado);
    emulador.enfileira(abastecimento(8, 9)); // nozzle 09 is not configured
    emulador.enfileira(abastecimento(9));
    cicloAbastecimento(c, emulador);
    EXPECT_EQ(emulador.pedidos("(&I)"), 1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM POSTO_ABASTECIMENTO")), 0);
    cicloAbastecimento(c, emulador);
    EXPECT_EQ(emulador.pedidos("(&I)"), 2);
    EXPECT_TRUE(c.textoStatus().contains(QStringLiteral("Bico 09 não cadastrado"))) << c.textoStatus().toStdString();
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM POSTO_ABASTECIMENTO")), 0);
    cicloAbastecimento(c, emulador);
    EXPECT_EQ(emulador.naFila(), 0);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM POSTO_ABASTECIMENTO WHERE NUMERO_ABASTECIMENTO = '0009'")),
              1);
    EXPECT_EQ(c.pendentes().size(), 1);

    // A frame of another length than 52 in answer to "(&A)" is ignored; "(0)" records nothing.
    emulador.respostaUnica("(123)");
    c.timer_abastecimentoTimer();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM POSTO_ABASTECIMENTO")), 1);
}

// Child side: records the parent's fuelling on the parent's database and dies by SIGKILL
// after the commit, before the acknowledgement. Skipped unless started by the test below.
TEST(ControlePosto, Filho)
{
    const QString pasta = qEnvironmentVariable("CORVANE_POSTO_PASTA");
    if (pasta.isEmpty())
        GTEST_SKIP() << "started by ControlePosto.MortoEntreOCommitEAConfirmacaoGravaUmaVez";
    setProgramFolder(pasta);
    ASSERT_TRUE(db::prepareFirebirdEnvironment(test::TestProgramFolder::firebirdRoot()));
    db::ConnectionSettings s;
    s.path = qEnvironmentVariable("CORVANE_POSTO_BANCO");
    QString erro;
    QSqlDatabase banco = db::openDatabase(QStringLiteral("filho"), s, &erro);
    ASSERT_TRUE(banco.isOpen()) << erro.toStdString();
    // The parent's clock: the fuelling is recorded on the fixture's day.
    const core::RelogioInstalado relogio([] { return FixtureVenda::agora(); });
    ControlePosto c(banco);
    prepara(c, qEnvironmentVariable("CORVANE_POSTO_PORTA"));
    c.setAposGravar([] { ::raise(SIGKILL); });
    ASSERT_TRUE(c.configura(FixtureVenda::dataMovimento()));
    paraTimers(c);
    c.timer_abastecimentoTimer();
    espera([] { return false; });
    FAIL() << "not killed";
}

TEST(ControlePosto, MortoEntreOCommitEAConfirmacaoGravaUmaVez)
{
    FixtureVenda f;
    postoNoBanco(f);
    test::EmuladorConcentrador emulador;
    ASSERT_TRUE(emulador.iniciado()) << emulador.erro().toStdString();
    emulador.enfileira(abastecimento(42));

    f.db.close();
    ASSERT_NO_FATAL_FAILURE(rodaFilho(f, emulador, "ControlePosto.Filho"));
    ASSERT_TRUE(f.db.open()) << f.db.lastError().text().toStdString();
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM POSTO_ABASTECIMENTO")), 1); // committed
    EXPECT_EQ(emulador.pedidos("(&I)"), 0);
    EXPECT_EQ(emulador.naFila(), 1); // never acknowledged: reported again

    ControlePosto c(f.db);
    prepara(c, emulador.porta());
    ASSERT_TRUE(c.configura(FixtureVenda::dataMovimento()));
    paraTimers(c);
    EXPECT_EQ(c.pendentes().size(), 1);
    cicloAbastecimento(c, emulador);
    EXPECT_EQ(emulador.naFila(), 0);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM POSTO_ABASTECIMENTO")), 1);
    EXPECT_EQ(c.pendentes().size(), 1);
}

TEST(PostoVenda, AbastecimentoVendidoComEnterEAutorizadoOuDeixadoPendentePeloF4)
{
    FixtureVenda f;
    postoNoBanco(f);
    corvane::test::AmbienteTeste &g = f.ambiente;
    g.FormasDinheiro = QStringList{QStringLiteral("DINHEIRO")};
    g.ModoNFCe = 1;
    f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1, MODO_ATENDIMENTO = '3', NFCE_NUMERO = 300 "
                          "WHERE COD_CAIXA = 1"));
    test::EmuladorConcentrador emulador;
    ASSERT_TRUE(emulador.iniciado()) << emulador.erro().toStdString();

    // The authority: the local simulator over HTTPS.
    EmissaoSimulada emissao(f, g.FormasDinheiro.value());
    ASSERT_TRUE(emissao.pronta());

    // The program's own registration, with the test's port, clock and authority.
    registrarJanelasVenda(f.ambiente);
    // The plug-ins, as the program's composition registers them.
    combustivel::registrarPostoVenda();
    modulo::registrarModuloVenda();
    janelasVenda().responde<EmissorNFCeFechamento>([&](TfrmVenda &) -> EmissorDocumento * { return emissao.emissor.get(); });
    combustivel::setPreparaControlePosto([&](ControlePosto &c) { prepara(c, emulador.porta()); });
    TfrmVenda tela(nullptr, f.ambiente, f.db);
    tela.sessao().setEspera([](int) {});
    tela.sessao().setBalanca(nullptr);
    tela.sessao().Inicializa();
    tela.show();
    ControlePosto *c = nullptr;
    ASSERT_TRUE(espera([&] { return (c = combustivel::controlePosto(tela)) != nullptr; }));
    combustivel::PainelPosto *painel = combustivel::painelPosto(tela);
    ASSERT_TRUE(espera([&] { return painel->isVisible(); }));
    paraTimers(*c);
    EXPECT_TRUE(tela.sessao().ModoPosto);

    // Reported twice (the first acknowledgement lost): one row, one line on the panel.
    emulador.enfileira(abastecimento(42));
    emulador.perdeConfirmacoes(1);
    cicloAbastecimento(*c, emulador);
    cicloAbastecimento(*c, emulador);
    ASSERT_EQ(emulador.naFila(), 0);
    ASSERT_EQ(painel->grid_abastecimento->rowCount(), 1);
    EXPECT_EQ(painel->grid_abastecimento->item(0, 7)->text(), QStringLiteral("45,49"));

    // A fiscal printer whose serial number is not this terminal's sells nothing: told, the
    // fuelling stays pending on the panel shown again.
    struct EcfDeOutroCaixa : fiscal::ConsultaECF
    {
        QString NumeroSerieECF(int) override { return QStringLiteral("BE0911"); }
    } outroEcf;
    fiscal::setConsultaECF(&outroEcf);
    const core::TImpressora impressora = g.TipoImpressora;
    g.TipoImpressora = core::Fiscal;
    g.SerieCaixa = QStringLiteral("CX001");
    tecla(painel->grid_abastecimento, Qt::Key_Return);
    g.TipoImpressora = impressora;
    fiscal::setConsultaECF(nullptr);
    EXPECT_FALSE(tela.sessao().EstadoCupom.aberto);
    EXPECT_TRUE(painel->isVisible());
    EXPECT_EQ(painel->grid_abastecimento->rowCount(), 1);
    ASSERT_FALSE(f.dialogos.messageTexts().isEmpty());
    EXPECT_TRUE(f.dialogos.messageTexts().last().endsWith(QStringLiteral("Mensagem Retornada do ECF: BE0911")));

    // Enter: a sale with the fuelling as its item, the closing panel; cash, CONFIRMAR.
    f.bytesNovos();
    tecla(painel->grid_abastecimento, Qt::Key_Return);
    ASSERT_TRUE(tela.sessao().EstadoCupom.aberto);
    EXPECT_FALSE(painel->isVisible());
    EXPECT_DOUBLE_EQ(tela.sessao().TotalCupom, 45.49);
    // The receipt's item line has the price per litre the screen shows: 7,712 x 5,899 = 45,49.
    EXPECT_TRUE(tela.sessao().grid().last().Texto.contains(QStringLiteral("5,899")));
    const QByteArray recibo = f.bytesNovos();
    EXPECT_TRUE(recibo.contains("5,899    =    45,49")) << recibo.toStdString();
    EXPECT_EQ(c->TextoAbastecimento, QStringLiteral("Bomba2Bico03EI12344907EF12345678"));
    auto *fechamento = tela.findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"));
    ASSERT_TRUE(fechamento && fechamento->isVisible());
    preenche(fechamento->ED_DESC_ACRE, QStringLiteral("0"));
    tecla(fechamento->cb_forma[0], Qt::Key_Return);
    preenche(fechamento->ed_forma[0], QStringLiteral("50"));
    tecla(fechamento->bt_confirmar_fechamento, Qt::Key_Return);
    ASSERT_FALSE(tela.sessao().EstadoCupom.aberto) << tela.sessao().mensagem().toStdString();
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE OFFLINE = 0 AND CHAVE_NFCE <> '' "
                                     "AND NFCE_PROTOCOLO <> ''")),
              1);
    EXPECT_EQ(emissao.sim.recorded(QStringLiteral("-autorizacao-dados.xml")).size(), 1);
    EXPECT_DOUBLE_EQ(f.valor(QStringLiteral("SELECT QTDE FROM CUPOM_ITEM")).toDouble(), 7.712);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT SITUACAO FROM POSTO_ABASTECIMENTO WHERE NUMERO_ABASTECIMENTO = '0042'")),
              1);
    EXPECT_EQ(c->CodigoAbastecimento, 0);
    EXPECT_TRUE(painel->isVisible());
    EXPECT_EQ(painel->grid_abastecimento->rowCount(), 0);

    // The next fuelling sold and its open coupon cancelled (F4): pending again, listed again.
    emulador.enfileira(abastecimento(43));
    cicloAbastecimento(*c, emulador);
    ASSERT_EQ(painel->grid_abastecimento->rowCount(), 1);
    tecla(painel->grid_abastecimento, Qt::Key_Return);
    ASSERT_TRUE(tela.sessao().EstadoCupom.aberto);
    tela.executaComando(Comando::CancelarCupom);
    EXPECT_FALSE(tela.sessao().EstadoCupom.aberto);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT SITUACAO FROM POSTO_ABASTECIMENTO WHERE NUMERO_ABASTECIMENTO = '0043'")),
              0);
    EXPECT_EQ(c->CodigoAbastecimento, 0);
    EXPECT_TRUE(painel->isVisible());
    EXPECT_EQ(painel->grid_abastecimento->rowCount(), 1);

    combustivel::setPreparaControlePosto({});
    janelasVenda().limpa();
}

// The sale screen of the program's registration in attendance mode "3" on `f`'s database: the
// concentrator on `porta`, the authority simulator; `antes` runs just before the registration
// (a step registered there runs before the program's own).
struct TelaPosto
{
    FixtureVenda &f;
    EmissaoSimulada emissao;
    std::unique_ptr<TfrmVenda> tela;
    ControlePosto *c = nullptr;
    combustivel::PainelPosto *painel = nullptr;

    TelaPosto(FixtureVenda &fixture, const QString &porta, const std::function<void()> &antes = {})
        : f(fixture), emissao(fixture, QStringList{QStringLiteral("DINHEIRO")})
    {
        corvane::test::AmbienteTeste &g = f.ambiente;
        g.FormasDinheiro = QStringList{QStringLiteral("DINHEIRO")};
        g.ModoNFCe = 1;
        janelasVenda().limpa();
        if (antes)
            antes();
        registrarJanelasVenda(f.ambiente);
        // The plug-ins, as the program's composition registers them.
        combustivel::registrarPostoVenda();
        modulo::registrarModuloVenda();
        janelasVenda().responde<EmissorNFCeFechamento>(
            [this](TfrmVenda &) -> EmissorDocumento * { return emissao.emissor.get(); });
        combustivel::setPreparaControlePosto([porta](ControlePosto &c) { prepara(c, porta); });
        tela = std::make_unique<TfrmVenda>(nullptr, f.ambiente, f.db);
        tela->sessao().setEspera([](int) {});
        tela->sessao().setBalanca(nullptr);
        tela->sessao().Inicializa();
        tela->show();
        espera([&] { return (c = combustivel::controlePosto(*tela)) != nullptr; });
        painel = combustivel::painelPosto(*tela);
        if (c)
            paraTimers(*c);
    }
    ~TelaPosto()
    {
        tela.reset();
        combustivel::setPreparaControlePosto({});
        janelasVenda().limpa();
    }
    // The closing panel of the open sale: paid in cash, CONFIRMAR.
    void fecha(const QString &valor)
    {
        auto *p = tela->findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"));
        if (!p || !p->isVisible())
            tela->executaComando(Comando::FecharCupom);
        p = tela->findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"));
        ASSERT_TRUE(p && p->isVisible());
        preenche(p->ED_DESC_ACRE, QStringLiteral("0"));
        tecla(p->cb_forma[0], Qt::Key_Return);
        preenche(p->ed_forma[0], valor);
        tecla(p->bt_confirmar_fechamento, Qt::Key_Return);
    }
};

void postoAtendendo(FixtureVenda &f)
{
    postoNoBanco(f);
    f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1, MODO_ATENDIMENTO = '3', NFCE_NUMERO = 300 "
                          "WHERE COD_CAIXA = 1"));
}

// The fuelling's code, by its concentrator number.
int codigoAbastecimento(FixtureVenda &f, const char *numero)
{
    return f.conta(QStringLiteral("SELECT CODIGO FROM POSTO_ABASTECIMENTO WHERE NUMERO_ABASTECIMENTO = '%1'")
                       .arg(QLatin1String(numero)));
}

// An item cancelled with F5 lets its fuelling go: listed again while the sale goes on, and the
// sale stored without it leaves it pending.
TEST(PostoVenda, AbastecimentoDoItemCanceladoContinuaPendente)
{
    FixtureVenda f;
    f.duasCasas();
    postoAtendendo(f);
    test::EmuladorConcentrador emulador;
    ASSERT_TRUE(emulador.iniciado()) << emulador.erro().toStdString();
    TelaPosto t(f, emulador.porta());
    ASSERT_TRUE(t.emissao.pronta());
    ASSERT_TRUE(t.c);
    emulador.enfileira(abastecimento(42));
    cicloAbastecimento(*t.c, emulador);
    ASSERT_EQ(t.painel->grid_abastecimento->rowCount(), 1);
    const int codigo = codigoAbastecimento(f, "0042");

    tecla(t.painel->grid_abastecimento, Qt::Key_Return);
    ASSERT_TRUE(t.tela->sessao().EstadoCupom.aberto);
    // Its price per litre as it is, on a terminal of two decimals.
    EXPECT_TRUE(t.tela->sessao().grid().first().Texto.contains(QStringLiteral("   5,899   45,49")))
        << t.tela->sessao().grid().first().Texto.toStdString();
    // Held by the open coupon: offered to no other sale.
    EXPECT_TRUE(combustivel::PostoStore(f.db).pendentes().isEmpty());
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COD_ABASTECIMENTO FROM CUPOM_ITEM_TEMP WHERE ITEM = 1")), codigo);

    t.tela->findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"))->cancelar();
    ASSERT_TRUE(t.tela->sessao().Cancela_Item(QStringLiteral("1"))) << t.tela->sessao().mensagem().toStdString();
    EXPECT_EQ(combustivel::PostoStore(f.db).pendentes().size(), 1);
    ASSERT_EQ(t.tela->sessao().EntradaCodigo(QStringLiteral("7891000100509")), SessaoVenda::ResultadoEntrada::Registrado);
    t.fecha(QStringLiteral("2"));
    ASSERT_FALSE(t.tela->sessao().EstadoCupom.aberto) << t.tela->sessao().mensagem().toStdString();
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0")), 1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM WHERE COD_ABASTECIMENTO IS NOT NULL")), 0);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT SITUACAO FROM POSTO_ABASTECIMENTO WHERE CODIGO = %1").arg(codigo)), 0);
    EXPECT_EQ(t.c->pendentes().size(), 1);
    EXPECT_EQ(t.painel->grid_abastecimento->rowCount(), 1);
}

// Child side: sells the parent's fuelling on the parent's database through the sale screen and
// dies by SIGKILL with the sale open ("aberta") or just after the store's commit, before any
// other step of the stored sale ("gravada"). Skipped unless started by the test below.
TEST(PostoVenda, Filho)
{
    const QString pasta = qEnvironmentVariable("CORVANE_POSTO_PASTA");
    if (pasta.isEmpty())
        GTEST_SKIP() << "started by PostoVenda.MortoComAVendaAbertaOuGravadaVendeOAbastecimentoUmaVez";
    FixtureVenda f;
    db::ConnectionSettings s;
    s.path = qEnvironmentVariable("CORVANE_POSTO_BANCO");
    QString erro;
    f.db = db::openDatabase(QStringLiteral("filho"), s, &erro);
    ASSERT_TRUE(f.db.isOpen()) << erro.toStdString();
    setProgramFolder(pasta);
    const bool aberta = qEnvironmentVariable("CORVANE_POSTO_QUEDA") == QLatin1String("aberta");
    // The authority simulator is a process of its own: stopped before the kill, never left behind.
    static test::SefazSimulator *simulador = nullptr;
    const auto morre = [] {
        if (simulador)
            simulador->stop();
        ::raise(SIGKILL);
    };
    TelaPosto t(f, qEnvironmentVariable("CORVANE_POSTO_PORTA"), [aberta, morre] {
        if (!aberta)
            janelasVenda().registraPasso(MomentoTela::VendaGravada, [morre](TfrmVenda &) { morre(); });
    });
    simulador = &t.emissao.sim;
    ASSERT_TRUE(t.emissao.pronta());
    ASSERT_TRUE(t.c);
    t.c->timer_abastecimentoTimer();
    ASSERT_TRUE(espera([&] { return t.painel->grid_abastecimento->rowCount() == 1; }));
    tecla(t.painel->grid_abastecimento, Qt::Key_Return);
    ASSERT_TRUE(t.tela->sessao().EstadoCupom.aberto);
    if (aberta)
        morre();
    t.fecha(QStringLiteral("50"));
    FAIL() << "not killed: " << t.tela->sessao().mensagem().toStdString();
}

TEST(PostoVenda, MortoComAVendaAbertaOuGravadaVendeOAbastecimentoUmaVez)
{
    for (const char *queda : {"aberta", "gravada"}) {
        SCOPED_TRACE(queda);
        const bool aberta = QLatin1String(queda) == QLatin1String("aberta");
        FixtureVenda f;
        postoAtendendo(f);
        test::EmuladorConcentrador emulador;
        ASSERT_TRUE(emulador.iniciado()) << emulador.erro().toStdString();
        emulador.enfileira(abastecimento(42));

        f.sessao.reset();
        f.db.close();
        ASSERT_NO_FATAL_FAILURE(rodaFilho(f, emulador, "PostoVenda.Filho", QString::fromLatin1(queda)));
        ASSERT_TRUE(f.db.open()) << f.db.lastError().text().toStdString();
        const int codigo = codigoAbastecimento(f, "0042");
        ASSERT_GT(codigo, 0);
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), aberta ? 0 : 1);
        // Stored and sold in one transaction; or held by the coupon the stop left open.
        EXPECT_EQ(f.conta(QStringLiteral("SELECT SITUACAO FROM POSTO_ABASTECIMENTO WHERE CODIGO = %1").arg(codigo)),
                  aberta ? 0 : 1);
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM WHERE COD_ABASTECIMENTO = %1").arg(codigo)),
                  aberta ? 0 : 1);

        // The next start: the recovered sale (the cashier goes on with it) keeps its fuelling,
        // which no other sale is offered.
        f.dialogos.setDefaultFormHandler([](QDialog &) { return int(QDialog::Accepted); });
        TelaPosto t(f, emulador.porta());
        ASSERT_TRUE(t.emissao.pronta());
        ASSERT_TRUE(t.c);
        EXPECT_EQ(t.tela->sessao().EstadoCupom.aberto, aberta);
        EXPECT_TRUE(t.c->pendentes().isEmpty());
        EXPECT_EQ(t.painel->grid_abastecimento->rowCount(), 0);
        if (aberta) {
            EXPECT_DOUBLE_EQ(t.tela->sessao().TotalCupom, 45.49);
            t.fecha(QStringLiteral("50"));
            ASSERT_FALSE(t.tela->sessao().EstadoCupom.aberto) << t.tela->sessao().mensagem().toStdString();
        }
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0")), 1);
        EXPECT_EQ(f.conta(QStringLiteral("SELECT SITUACAO FROM POSTO_ABASTECIMENTO WHERE CODIGO = %1").arg(codigo)), 1);
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM WHERE COD_ABASTECIMENTO = %1").arg(codigo)), 1);
        EXPECT_TRUE(t.c->pendentes().isEmpty());
    }
}

TEST(PostoVenda, AtendimentoNaoPermitidoForaDoModoPosto)
{
    FixtureVenda f;
    registrarJanelasVenda(f.ambiente);
    // The plug-ins, as the program's composition registers them.
    combustivel::registrarPostoVenda();
    modulo::registrarModuloVenda();
    EXPECT_TRUE(janelasVenda().temComando(Comando::Abastecimento));
    TfrmVenda tela(nullptr, f.ambiente, f.db);
    tela.sessao().setBalanca(nullptr);
    tela.show();
    QApplication::processEvents();
    f.kdialogs.clear();
    tela.executaComando(Comando::Abastecimento);
    EXPECT_EQ(f.kdialogs, QStringList{QStringLiteral("Atendimento não permitido!")});
    EXPECT_EQ(combustivel::painelPosto(tela), nullptr);
    janelasVenda().limpa();
}

TEST(PostoVenda, CrediarioPedeOVeiculoNoModoPosto)
{
    FixtureVenda f;
    f.exec(QStringLiteral("INSERT INTO CLIENTE (CODIGO, NOME, CPF, SITUACAO, LIMITE, UTILIZADO, DISPONIVEL) "
                          "VALUES (77, 'TRANSPORTES SILVA', '12345678000190', 1, 0, 0, 0)"));
    for (const bool posto : {false, true}) {
        SCOPED_TRACE(posto ? "fuel station" : "counter");
        TfrmVenda_Crediario form(ArmazemVenda(f.db), 100);
        form.setModoPosto(posto);
        form.show();
        EXPECT_EQ(form.pn_veiculo->isVisible(), posto);
        form.ed_cred_cliente->setText(QStringLiteral("77"));
        tecla(form.ed_cred_cliente, Qt::Key_Return);
        tecla(form.ed_cred_prestacao, Qt::Key_Return);
        if (posto) {
            EXPECT_EQ(form.focusWidget(), form.ed_consumid_km);
            form.ed_consumid_km->setText(QStringLiteral("152300"));
            form.ed_consumid_placa->setText(QStringLiteral("ABC1D23"));
            form.ed_consumid_vendedor->setText(QStringLiteral("JOAO"));
            tecla(form.ed_consumid_km, Qt::Key_Return);
            tecla(form.ed_consumid_placa, Qt::Key_Return);
            tecla(form.ed_consumid_vendedor, Qt::Key_Return);
            EXPECT_EQ(form.focusWidget(), form.bt_gravar_crediario);
        }
        form.bt_gravar_crediarioClick();
        ASSERT_TRUE(form.resultado().has_value());
        const ClienteFechamento &cli = form.resultado()->cliente;
        EXPECT_EQ(cli.codigo, QStringLiteral("77"));
        EXPECT_EQ(cli.placa, posto ? QStringLiteral("ABC1D23") : QString());
        EXPECT_EQ(cli.km, posto ? QStringLiteral("152300") : QString());
        EXPECT_EQ(cli.vendedorVeiculo, posto ? QStringLiteral("JOAO") : QString());
    }
}

} // namespace
} // namespace corvane::sale::teste
