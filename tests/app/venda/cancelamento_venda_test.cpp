// Cancelling stored coupons from the sale screen, driven by its keys: F4 with no coupon open
// cancels the last one; "Troca de Mercadoria" cancels the coupon typed and sells its kept items
// again; the opening's coupon-number panel takes the number typed while the first item goes in.
#include "app/ambienteprograma.h"
#include "sale/fixture_venda.h"
#include "programa_venda.h"

#include "app/globais.h"
#include "app/tfrmmodulo.h"
#include "sale/ui/cancelamentovenda.h"
#include "sale/ui/fechamentovenda.h"
#include "sale/ui/tfrmvenda.h"
#include "sale/ui/tfrmvenda_troca.h"
#include "support/teclas.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableWidget>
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
    QList<nfce::ReciboCancelamento> recibos;
    TfrmVenda tela{nullptr, programa.ambiente(), f.db};
    // `doPrograma`: the cancellation prints through the program's own services (the receipt
    // printer's file); otherwise the test records its receipts and every line is accepted.
    explicit Tela(bool doPrograma = false)
    {
        // A receipt instance: stored coupons are only marked.
        f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 0 WHERE COD_CAIXA = 1"));
        registrarFechamentoVenda();
        registrarCancelamentoVenda();
        if (!doPrograma)
            janelasVenda().responde<ServicosCancelamentoVenda>([this](TfrmVenda &t) {
                nfce::ServicosCancelamento s;
                s.mensagem = [&t](const QString &texto, CorMensagem cor) { t.sessao().Imprime_display(texto, cor); };
                s.imprimeLinhaCancelamento = [] { return QStringLiteral("OK"); };
                s.imprimeRecibo = [this](const nfce::ReciboCancelamento &r) {
                    recibos << r;
                    return QString();
                };
                return s;
            });
        tela.sessao().setEspera([this](int ms) { f.esperas << ms; });
        tela.sessao().setBalanca(nullptr);
        tela.show();
        QApplication::processEvents();
    }
    ~Tela()
    {
        janelasVenda().limpa();
        corvane::app::globais().SolicitaIdCupom = 1;
    }
    void cupom(const QString &codigo, const QString &numero)
    {
        f.exec(QStringLiteral("INSERT INTO CUPOM (CODIGO, NUMERO, DATA, OFFLINE, CANCELADO, VALOR_TOTAL) "
                              "VALUES ('%1', '%2', '2024-05-16', 2, 0, 25)")
                   .arg(codigo, numero));
        f.exec(QStringLiteral("INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, QTDE, VALOR_TOTAL, CANCELADO) "
                              "VALUES ('%1', '%2', 1, 1, 3, 15, 0)")
                   .arg(codigo + QStringLiteral("001"), codigo));
        f.exec(QStringLiteral("INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, QTDE, VALOR_TOTAL, CANCELADO) "
                              "VALUES ('%1', '%2', 2, 2, 1, 5, 0)")
                   .arg(codigo + QStringLiteral("002"), codigo));
        // Cancelled in its own sale: never offered again.
        f.exec(QStringLiteral("INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, ITEM, COD_PRODUTO, QTDE, VALOR_TOTAL, CANCELADO) "
                              "VALUES ('%1', '%2', 3, 5, 1, 5, 1)")
                   .arg(codigo + QStringLiteral("003"), codigo));
    }
    QString mensagem() { return tela.lb_produto()->text(); }
};

} // namespace

TEST(CancelamentoVenda, F4CancelsTheLastCouponAndTheExchangeSellsTheKeptItemsAgain)
{
    Tela t;
    t.cupom(QStringLiteral("C10"), QStringLiteral("000010"));
    t.cupom(QStringLiteral("C11"), QStringLiteral("000011"));
    // Coupon 11 was paid partly by card: its cancellation tells the card is still charged and
    // offers the card client's administrative cancellation (declined here).
    t.f.exec(QStringLiteral("INSERT INTO CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, VALOR, FORMA_TIPO) "
                            "VALUES ('F11', 'C11', 'CARTAO CREDITO', 7.5, 2)"));

    tecla(t.tela.ed_barra(), Qt::Key_F4);
    EXPECT_EQ(t.f.kdialogs.filter(QStringLiteral("O cupom 000011 foi pago com cartão (R$ 7,50)")).size(), 1)
        << t.f.kdialogs.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT CANCELADO FROM CUPOM WHERE CODIGO = 'C11'")), 1);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT CANCELADO FROM CUPOM WHERE CODIGO = 'C10'")), 0);
    ASSERT_EQ(t.recibos.size(), 1);
    EXPECT_EQ(t.recibos[0].numero, QStringLiteral("000011"));
    EXPECT_EQ(t.recibos[0].chave, QStringLiteral("Sem Chave"));
    EXPECT_EQ(t.tela.sessao().NumeroCupom, QStringLiteral("000011"));
    // One number: the till's state names the coupon the sale names.
    EXPECT_EQ(t.tela.ambiente().caixa().NumeroCupom, QStringLiteral("000011"));

    // Exchange of coupon 10: Feijão goes back, Arroz is sold again once, at quantity 1.
    tecla(t.tela.ed_barra(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(t.tela.pn_numero_cupom()->isVisible());
    EXPECT_EQ(t.mensagem(), QStringLiteral("DIGITE O NUMERO DO CUPOM..."));
    QStringList nomes;
    t.f.dialogos.queueForm([&](QDialog &d) {
        auto *janela = qobject_cast<Tfrmvenda_troca *>(&d);
        EXPECT_NE(janela, nullptr);
        if (!janela)
            return int(QDialog::Rejected);
        QTableWidget *g = janela->grid_venda();
        for (int r = 0; r < g->rowCount(); ++r)
            nomes << g->item(r, 1)->text();
        g->setCurrentCell(1, 1);
        tecla(g, Qt::Key_Space);
        tecla(g, Qt::Key_F2);
        return d.result();
    });
    digita(t.tela.ed_numero_cupom(), QStringLiteral("10"));
    tecla(t.tela.ed_numero_cupom(), Qt::Key_Return);
    EXPECT_EQ(nomes.size(), 2);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT CANCELADO FROM CUPOM WHERE CODIGO = 'C10'")), 1);
    EXPECT_EQ(t.recibos.size(), 2);
    SessaoVenda &s = t.tela.sessao();
    EXPECT_TRUE(s.EstadoCupom.aberto);
    ASSERT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), 1);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COD_PRODUTO FROM CUPOM_ITEM_TEMP")), 1);
    EXPECT_DOUBLE_EQ(t.f.valor(QStringLiteral("SELECT QTDE FROM CUPOM_ITEM_TEMP")).toDouble(), 1.0);
    EXPECT_FALSE(t.tela.pn_numero_cupom()->isVisible());

    // While a sale is open the exchange is refused.
    tecla(t.tela.ed_barra(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(t.mensagem(), QStringLiteral("CUPOM ABERTO!"));
}

// While the companion order module drives the screen nobody is taken to be at the till, but F4 is
// a key the cashier pressed: the cancellation's result is told on screen. The companion's own
// cancellation only logs it.
TEST(CancelamentoVenda, F4InModuleModeTellsTheCashier)
{
    Tela t;
    corvane::app::globais().ModuloAtivado = true;
    corvane::ui::setSemOperador([] { return true; });
    for (const char *c : {"C10", "C11"}) {
        t.cupom(QString::fromLatin1(c), QStringLiteral("0000") + QString::fromLatin1(c).mid(1));
        t.f.exec(QStringLiteral("INSERT INTO CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, VALOR, FORMA_TIPO) "
                                "VALUES ('F%1', '%1', 'CARTAO CREDITO', 7.5, 2)")
                     .arg(QString::fromLatin1(c)));
    }
    tecla(t.tela.ed_barra(), Qt::Key_F4);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT CANCELADO FROM CUPOM WHERE CODIGO = 'C11'")), 1);
    EXPECT_EQ(t.f.kdialogs.filter(QStringLiteral("O cupom 000011 foi pago com cartão")).size(), 1)
        << t.f.kdialogs.join(QLatin1Char('|')).toStdString();

    t.f.kdialogs.clear();
    EXPECT_TRUE(Cancela_cupom_fechado(t.tela, QStringLiteral("000010"), true));
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT CANCELADO FROM CUPOM WHERE CODIGO = 'C10'")), 1);
    EXPECT_TRUE(t.f.kdialogs.isEmpty()) << t.f.kdialogs.join(QLatin1Char('|')).toStdString();
    corvane::ui::setSemOperador({});
}

TEST(CancelamentoVenda, AnExchangeWhoseCouponIsNotCancelledLeavesThePanelUp)
{
    Tela t;
    tecla(t.tela.ed_barra(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    digita(t.tela.ed_numero_cupom(), QStringLiteral("77"));
    tecla(t.tela.ed_numero_cupom(), Qt::Key_Return);
    EXPECT_TRUE(t.tela.pn_numero_cupom()->isVisible());
    for (const auto &c : t.f.dialogos.calls())
        EXPECT_NE(c.kind, corvane::ui::ScriptedDialogService::Call::Form) << c.text.toStdString();
    EXPECT_FALSE(t.tela.sessao().EstadoCupom.aberto);
}

TEST(CancelamentoVenda, TheOpeningsCouponNumberPanelTakesTheNumberTyped)
{
    Tela t;
    corvane::app::globais().SolicitaIdCupom = 0;
    digita(t.tela.ed_barra(), QStringLiteral("2"));
    tecla(t.tela.ed_barra(), Qt::Key_Return);
    ASSERT_TRUE(t.tela.sessao().EstadoCupom.aberto);
    ASSERT_TRUE(t.tela.pn_numero_cupom()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), t.tela.ed_numero_cupom());
    digita(t.tela.ed_numero_cupom(), QStringLiteral("345"));
    tecla(t.tela.ed_numero_cupom(), Qt::Key_Return);
    EXPECT_EQ(t.tela.sessao().NumeroCupomAberto, QStringLiteral("345"));
    EXPECT_FALSE(t.tela.pn_numero_cupom()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), t.tela.ed_barra());
}

// F4 on a coupon opened from an imported document: stored as a sale with its temporary rows gone,
// cancelled as a stored coupon with its receipt, and the document marked on the server. A quote
// never touches the service order that happens to have its code.
TEST(CancelamentoVenda, AnImportedDocumentsCouponIsStoredCancelledAndItsDocumentMarked)
{
    corvane::test::TestProgramFolder servidor(true);
    QSqlDatabase base = servidor.server();
    servidor.exec(base, QStringLiteral("INSERT INTO C000074 (CODIGO, SITUACAO, TIPO) VALUES ('000015', 1, 0)"));
    servidor.exec(base, QStringLiteral("INSERT INTO C000051 (CODIGO, SITUACAO) VALUES ('000015', 'ABERTA')"));
    const auto situacao = [&](const QString &tabela) {
        QSqlQuery q(base);
        q.exec(QStringLiteral("SELECT SITUACAO FROM %1 WHERE CODIGO = '000015'").arg(tabela));
        q.next();
        const QString v = q.value(0).toString().trimmed();
        base.commit();
        return v;
    };
    struct Caso
    {
        bool preVenda;
        const char *documento;
        const char *c000074;
        const char *c000051;
    } casos[] = {
        {false, "DAV0000000015", "1", "ABERTA"}, // a quote: nothing on the server
        {true, "", "3", "ABERTA"},               // the pre-sale cancelled
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.documento);
        Tela t;
        janelasVenda().responde<CancelamentoDocumentoImportado>(
            [&](TfrmVenda &tela) { Cancela_cupom_importado(tela, DocumentoServidorStore(base)); });
        digita(t.tela.ed_barra(), QStringLiteral("2"));
        tecla(t.tela.ed_barra(), Qt::Key_Return);
        SessaoVenda &s = t.tela.sessao();
        ASSERT_TRUE(s.EstadoCupom.aberto);
        s.PreVendaImportada = c.preVenda;
        s.CodigoPreVenda = 15;
        s.DAVImportado = !c.preVenda;
        s.CodigoDAV = 15;
        s.DocumentoDAV = QString::fromLatin1(c.documento);
        const QString numero = s.NumeroCupomAberto;

        tecla(t.tela.ed_barra(), Qt::Key_F4);
        EXPECT_FALSE(s.EstadoCupom.aberto);
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0);
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), 0);
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT CANCELADO FROM CUPOM WHERE NUMERO = '%1'").arg(numero)), 1);
        ASSERT_EQ(t.recibos.size(), 1);
        EXPECT_EQ(t.recibos[0].numero, numero);
        EXPECT_EQ(situacao(QStringLiteral("C000074")), QString::fromLatin1(c.c000074));
        EXPECT_EQ(situacao(QStringLiteral("C000051")), QString::fromLatin1(c.c000051));
        EXPECT_FALSE(s.PreVendaImportada || s.DAVImportado);
    }
}

// "VENDA CANCELADA" reaches the receipt printer only for a cancellation that happened: an NFC-e
// whose cancellation is refused before it reaches the authority (already cancelled, its file
// missing, past the window, a justification the authority would refuse) leaves no such line and
// the coupon as it was; a receipt that is cancelled prints it once.
TEST(CancelamentoVenda, VendaCanceladaIsPrintedOnlyForACancellationThatHappened)
{
    const QString chave = QStringLiteral("35240511222333000181650010000012341246813571");
    struct Caso
    {
        const char *nome;
        const char *protocolo;
        const char *canceladaNaSefaz;
        const char *autorizadaAs; // the note's dhRecbto in its file (none: no file)
        const char *justificativa;
        const char *dialogo;      // what the cashier is told
    } casos[] = {
        {"already cancelled", "135240000012345", "S", nullptr, nullptr, "NFCe já Cancelada"},
        {"file missing", "135240000012345", "N", nullptr, nullptr, "Arquivo XML não encontrado"},
        {"past the window", "135240000012345", "N", "2024-05-17T09:30:00-03:00", nullptr, "Prazo de cancelamento"},
        {"short justification", "135240000012345", "N", "2024-05-17T10:20:00-03:00", "teste", "15 a 255 caracteres"},
        {"receipt", "", "N", nullptr, nullptr, nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Tela t(true);
        const bool recibo = QByteArray(c.protocolo).isEmpty();
        const QString pasta = t.f.pasta.path() + QStringLiteral("/Transmitidas");
        ASSERT_TRUE(QDir().mkpath(pasta));
        t.f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = %1, NFCE_PASTA_TRANSMITIDAS = '%2' "
                                "WHERE COD_CAIXA = 1")
                     .arg(corvane::app::globais().ModoNFCe)
                     .arg(pasta));
        t.f.exec(QStringLiteral("INSERT INTO CUPOM (CODIGO, NUMERO, DATA, OFFLINE, CANCELADO, VALOR_TOTAL, NFCE_NUM, "
                                "CHAVE_NFCE, NFCE_PROTOCOLO, NFCE_CANCELADA) VALUES ('C12', '000012', '2024-05-17', %1, "
                                "0, 25, 1234, '%2', '%3', '%4')")
                     .arg(recibo ? 2 : 0)
                     .arg(recibo ? QString() : chave, QString::fromLatin1(c.protocolo),
                          QString::fromLatin1(c.canceladaNaSefaz)));
        if (c.autorizadaAs) {
            QFile amostra(QStringLiteral(CORVANE_SOURCE_DIR "/report/amostra/nfce-demo.xml"));
            ASSERT_TRUE(amostra.open(QIODevice::ReadOnly));
            QByteArray xml = amostra.readAll();
            xml.replace("2024-05-10T14:30:21-03:00", c.autorizadaAs);
            QFile nota(pasta + QLatin1Char('/') + chave + QStringLiteral("-nfe.xml"));
            ASSERT_TRUE(nota.open(QIODevice::WriteOnly));
            nota.write(xml);
        }
        if (c.justificativa) {
            t.f.dialogos.queueForm([&c](QDialog &form) {
                auto *texto = form.findChild<QLineEdit *>(QStringLiteral("edit"));
                EXPECT_EQ(form.objectName(), QStringLiteral("CaixaEntrada"));
                if (texto)
                    texto->setText(QString::fromLatin1(c.justificativa));
                return int(QDialog::Accepted);
            });
        }

        tecla(t.tela.ed_barra(), Qt::Key_F4);
        const QByteArray papel = t.f.bytesImpressora();
        if (recibo) {
            EXPECT_EQ(t.f.conta(QStringLiteral("SELECT CANCELADO FROM CUPOM WHERE CODIGO = 'C12'")), 1);
            EXPECT_EQ(papel.count("VENDA CANCELADA"), 1) << papel.toStdString();
            continue;
        }
        EXPECT_EQ(t.f.kdialogs.filter(QString::fromUtf8(c.dialogo)).size(), 1)
            << t.f.kdialogs.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT CANCELADO FROM CUPOM WHERE CODIGO = 'C12'")), 0);
        EXPECT_FALSE(papel.contains("VENDA CANCELADA")) << papel.toStdString();
    }
}

// A terminal that guards the cancellation (AUTORIZA_CAN_CUPOM 0) and no approval window installed:
// F4 opens the supervisor password panel; only an accepted password cancels.
TEST(CancelamentoVenda, AGuardedCancellationWaitsForTheSupervisorsPassword)
{
    Tela t;
    t.cupom(QStringLiteral("C10"), QStringLiteral("000010"));
    t.f.exec(QStringLiteral("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3) VALUES (7, 'GERENTE', '1234', '4')"));
    // The password check is the data module's, on the same database.
    QSqlDatabase conexao =
        QSqlDatabase::cloneDatabase(t.f.db, QString::fromLatin1(corvane::app::Tfrmmodulo::NomeConexao));
    ASSERT_TRUE(conexao.open());
    auto modulo = std::make_unique<corvane::app::Tfrmmodulo>();
    corvane::app::frmmodulo = modulo.get();
    struct Sai
    {
        ~Sai() { corvane::app::frmmodulo = nullptr; }
    } sai;
    corvane::app::globais().AutorizaCanCupom = true;
    tecla(t.tela.ed_barra(), Qt::Key_F4);
    EXPECT_TRUE(t.tela.pn_senha_cancelar()->isVisible());
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT CANCELADO FROM CUPOM WHERE CODIGO = 'C10'")), 0);
    digita(t.tela.ed_senha(), QStringLiteral("1234"));
    tecla(t.tela.ed_senha(), Qt::Key_Return);
    corvane::app::globais().AutorizaCanCupom = false;
    EXPECT_FALSE(t.tela.pn_senha_cancelar()->isVisible());
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT CANCELADO FROM CUPOM WHERE CODIGO = 'C10'")), 1);
    EXPECT_EQ(t.recibos.size(), 1);
}

// F4 on a terminal that guards the cancellation, refused or given up on every road: Esc on the
// supervisor's password, a wrong password and then Esc, the password accepted and then a
// justification too short ("teste") or the justification's box cancelled. The coupon stays as it
// was, and the message line says again what it said before F4, never "SENHA/CARTÃO DE
// CANCELAMENTO..." nor "INFORME O PRODUTO..." for good.
TEST(CancelamentoVenda, F4RecusadoOuDesistidoVoltaALinhaDeAntes)
{
    const QString chave = QStringLiteral("35240511222333000181650010000012341246813571");
    const struct
    {
        const char *nome;
        const char *senha;         // typed on the panel (nullptr: none)
        bool esc;                  // Esc on the panel then
        const char *justificativa; // typed in the justification's box (nullptr: the box cancelled)
    } casos[] = {
        {"Esc on the password", nullptr, true, nullptr},
        {"a wrong password, then Esc", "9999", true, nullptr},
        {"a justification too short", "1234", false, "teste"},
        {"the justification given up", "1234", false, nullptr},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Tela t(true);
        // An NFC-e authorised a few minutes ago, its file in the folder of the notes sent.
        const QString pasta = t.f.pasta.path() + QStringLiteral("/Transmitidas");
        ASSERT_TRUE(QDir().mkpath(pasta));
        t.f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = %1, NFCE_PASTA_TRANSMITIDAS = '%2', "
                                "NFCE_FORMA_EMISSAO = 1, NFCE_AMBIENTE = 1, NFCE_UF = 'SP' WHERE COD_CAIXA = 1")
                     .arg(corvane::app::globais().ModoNFCe)
                     .arg(pasta));
        t.f.exec(QStringLiteral("INSERT INTO CUPOM (CODIGO, NUMERO, DATA, OFFLINE, CANCELADO, VALOR_TOTAL, NFCE_NUM, "
                                "CHAVE_NFCE, NFCE_PROTOCOLO, NFCE_CANCELADA) VALUES ('C12', '000012', '2024-05-17', 0, "
                                "0, 25, 1234, '%1', '135240000012345', 'N')")
                     .arg(chave));
        QFile amostra(QStringLiteral(CORVANE_SOURCE_DIR "/report/amostra/nfce-demo.xml"));
        ASSERT_TRUE(amostra.open(QIODevice::ReadOnly));
        QByteArray xml = amostra.readAll();
        xml.replace("2024-05-10T14:30:21-03:00", "2024-05-17T10:20:00-03:00");
        QFile nota(pasta + QLatin1Char('/') + chave + QStringLiteral("-nfe.xml"));
        ASSERT_TRUE(nota.open(QIODevice::WriteOnly));
        nota.write(xml);
        nota.close();
        // The supervisor's password is checked by the data module, on the same database.
        t.f.exec(QStringLiteral("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3) VALUES (7, 'GERENTE', '1234', '4')"));
        QSqlDatabase conexao =
            QSqlDatabase::cloneDatabase(t.f.db, QString::fromLatin1(corvane::app::Tfrmmodulo::NomeConexao));
        ASSERT_TRUE(conexao.open());
        auto modulo = std::make_unique<corvane::app::Tfrmmodulo>();
        corvane::app::frmmodulo = modulo.get();
        struct Sai
        {
            ~Sai()
            {
                corvane::app::frmmodulo = nullptr;
                corvane::app::globais().AutorizaCanCupom = false;
            }
        } sai;
        corvane::app::globais().AutorizaCanCupom = true;
        t.f.dialogos.queueForm([&c](QDialog &form) {
            auto *texto = form.findChild<QLineEdit *>(QStringLiteral("edit"));
            EXPECT_EQ(form.objectName(), QStringLiteral("CaixaEntrada"));
            if (!c.justificativa || !texto)
                return int(QDialog::Rejected);
            texto->setText(QString::fromLatin1(c.justificativa));
            return int(QDialog::Accepted);
        });
        // The line as the idle screen shows it.
        const QString antes = t.mensagem();
        ASSERT_NE(antes, QStringLiteral("INFORME O PRODUTO..."));

        tecla(t.tela.ed_barra(), Qt::Key_F4);
        ASSERT_TRUE(t.tela.pn_senha_cancelar()->isVisible());
        EXPECT_EQ(t.mensagem(), QStringLiteral("SENHA/CARTÃO DE CANCELAMENTO..."));
        if (c.senha) {
            digita(t.tela.ed_senha(), QString::fromLatin1(c.senha));
            tecla(t.tela.ed_senha(), Qt::Key_Return);
        }
        if (c.esc)
            tecla(t.tela.ed_senha(), Qt::Key_Escape);
        EXPECT_FALSE(t.tela.pn_senha_cancelar()->isVisible());
        if (c.justificativa)
            EXPECT_EQ(t.f.kdialogs.filter(QStringLiteral("15 a 255 caracteres")).size(), 1)
                << t.f.kdialogs.join(QLatin1Char('|')).toStdString();
        QElapsedTimer espera;
        espera.start();
        while (t.mensagem() != antes && espera.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(t.mensagem().toStdString(), antes.toStdString());
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT CANCELADO FROM CUPOM WHERE CODIGO = 'C12'")), 0);
        EXPECT_FALSE(t.f.bytesImpressora().contains("VENDA CANCELADA"));
    }
}
