// A whole shop day on the demo's databases, through the program as it starts (its composition,
// the start-up, the main window's sale entry, the login and the sale screen's keys), in the
// order a shop lives it: the till opened with an opening amount, a supply, a pre-sale sold at
// the till, a quote, a table, part of an instalment received in cash, a fuelling from the
// emulated pump, a delivery order of the companion module with its fee and change, a
// withdrawal, an update check and the till closing. The closing's cash is the drawer's: the
// opening amount + the supply + the cash the sales kept (less their change) + the cash received
// for instalments − the withdrawal.
#include "../sale/fuel/posto_support.h"
#include "../sale/module/peer_modulo.h"
#include "updater/servidorftp.h"

#include "app/composicao.h"
#include "app/globais.h"
#include "app/startup.h"
#include "app/tfrmprincipal.h"
#include "app/tfrmsenha.h"
#include "app/tfrmsenha_supervisor.h"
#include "app/updater/tfrmupdater.h"
#include "backoffice/documents/tfrmmesas.h"
#include "backoffice/documents/tfrmorcamento_abrir.h"
#include "backoffice/documents/tfrmpre_venda.h"
#include "backoffice/receivables/tfrmcontasreceber.h"
#include "backoffice/receivables/tfrmcontasreceber_pgto.h"
#include "backoffice/till/tfrmcaixa_abertura.h"
#include "backoffice/till/tfrmsangria.h"
#include "backoffice/till/tfrmsuprimento.h"
#include "backoffice/till/tfrmcaixa_fechamento.h"
#include "core/money.h"
#include "platform/ui/janelas.h"
#include "platform/ui/kdialog.h"
#include "platform/ui/scripteddialogservice.h"
#include "sale/closing/montagemfechamento.h"
#include "sale/fuel/pn_posto.h"
#include "sale/fuel/postovenda.h"
#include "sale/module/arquivosmodulo.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/painelfechamento.h"
#include "sale/ui/tfrmvenda.h"
#include "sale/ui/tfrmvendedor.h"
#include "support/servidor_firebird.h"
#include "support/teclas.h"
#include "support/test_database.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

using namespace corvane;
using namespace corvane::test;
using corvane::sale::teste::PeerRoteiro;

namespace {

// The till's person: answers every window the program shows by its class. The windows a step
// expects are given a handler for that step; the message dialogs, the supervisor's password,
// the salesperson and the login are answered as the cashier answers them all day.
class Operador
{
public:
    using Janela = std::function<int(QDialog &)>;

    Operador()
    {
        m_dialogos.setDefaultFormHandler([this](QDialog &form) { return responde(form); });
    }

    // The handler of the next windows of this class (the name without its namespace).
    void quando(const QString &classe, Janela janela) { m_janelas[classe] = std::move(janela); }
    // How a message dialog's question is answered (unknown questions are refused).
    void respondeKDialog(const QString &texto, bool sim) { m_respostas[texto] = sim; }
    void respondeMensagem(ui::MessageAnswer resposta) { m_dialogos.queueAnswer(resposta); }

    bool aceitaLogin = true;
    QStringList kdialogs;       // the message dialogs' texts, in order
    QStringList inesperadas;    // windows no step expected
    int supervisores = 0;       // times the supervisor's password was asked
    int vendedores = 0;         // times the salesperson was asked
    QStringList mensagens() const { return m_dialogos.messageTexts(); }

private:
    static QString classeDe(const QDialog &form)
    {
        return QString::fromLatin1(form.metaObject()->className()).section(QStringLiteral("::"), -1);
    }

    int responde(QDialog &form)
    {
        if (auto *d = qobject_cast<ui::TfrmDialog *>(&form)) {
            const QString texto = d->lb_mensagem()->text();
            kdialogs << texto;
            return m_respostas.value(texto, false) ? int(QDialog::Accepted) : int(QDialog::Rejected);
        }
        if (auto *s = qobject_cast<app::TfrmSenha_Supervisor *>(&form)) {
            ++supervisores;
            s->show();
            digita(s->ed_senha(), QStringLiteral("456"));
            tecla(s->ed_senha(), Qt::Key_Return, QStringLiteral("\r"));
            return s->result();
        }
        if (auto *v = qobject_cast<sale::TfrmVendedor *>(&form)) {
            ++vendedores;
            v->show();
            v->edtVendedor()->setText(QStringLiteral("1"));
            tecla(v->edtVendedor(), Qt::Key_Return);
            tecla(v->btnConfirmar(), Qt::Key_Return);
            return v->result();
        }
        if (auto *login = qobject_cast<app::TfrmLoginBase *>(&form)) {
            login->show();
            if (!aceitaLogin)
                return int(QDialog::Rejected);
            digita(login->ed_codigo(), QStringLiteral("1"));
            tecla(login->ed_codigo(), Qt::Key_Return, QStringLiteral("\r"));
            digita(login->ed_senha(), QStringLiteral("123"));
            tecla(login->ed_senha(), Qt::Key_Return, QStringLiteral("\r"));
            return login->result();
        }
        const QString classe = classeDe(form);
        const auto janela = m_janelas.constFind(classe);
        if (janela == m_janelas.constEnd()) {
            inesperadas << classe;
            return int(QDialog::Rejected);
        }
        return (*janela)(form);
    }

    ui::ScriptedDialogService m_dialogos;
    QMap<QString, Janela> m_janelas;
    QMap<QString, bool> m_respostas;
};

// The open sale's closing panel: no discount, the first form (cash) with `valor`, CONFIRMAR.
void pagaEmDinheiro(sale::TfrmVenda &tela, const QString &valor)
{
    auto *painel = tela.findChild<sale::PainelFechamento *>(QStringLiteral("pn_fechamento"));
    if (!painel || !painel->isVisible()) {
        tela.executaComando(sale::Comando::FecharCupom);
        painel = tela.findChild<sale::PainelFechamento *>(QStringLiteral("pn_fechamento"));
    }
    ASSERT_TRUE(painel && painel->isVisible()) << tela.sessao().mensagem().toStdString();
    preenche(painel->ED_DESC_ACRE, QStringLiteral("0"));
    EXPECT_EQ(painel->cb_forma[0]->currentText().trimmed().toStdString(), "DINHEIRO");
    tecla(painel->cb_forma[0], Qt::Key_Return);
    preenche(painel->ed_forma[0], valor);
    tecla(painel->bt_confirmar_fechamento, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(tela.sessao().EstadoCupom.aberto) << tela.sessao().mensagem().toStdString();
}

// The rows of the closing's summary, label → value.
QMap<QString, QString> resumo(const QTableWidget &grade)
{
    QMap<QString, QString> linhas;
    for (int i = 0; i < grade.rowCount(); ++i) {
        const QTableWidgetItem *rotulo = grade.item(i, 0);
        const QTableWidgetItem *valor = grade.item(i, 1);
        if (rotulo && valor && !rotulo->text().isEmpty())
            linhas.insert(rotulo->text(), valor->text());
    }
    return linhas;
}

std::string dinheiro(double valor)
{
    return core::formataValor(valor, 2).toStdString();
}

} // namespace

TEST(DiaDeLoja, OCaixaFechadoTemODinheiroDaGaveta)
{
    // The demo's databases: the till's, and the shop's server on the tests' Firebird server.
    TestProgramFolder pasta;
    pasta.applyDemoData();
    BaseServidorTeste base;
    ASSERT_TRUE(base.valida()) << base.erro().toStdString();
    base.aplicaDemo();
    QSqlDatabase local = pasta.local();
    base.configuraTerminal(local);
    // As the demo's operator sets the terminal up for the day: the companion order module on
    // (read at start-up), the pump panel on, and the companion's catalogue.
    pasta.exec(local, QStringLiteral(
        "UPDATE PARAMETROS SET MODULO_ATIVADO = 0, MODO_ATENDIMENTO = '3' WHERE COD_CAIXA = 1;"
        "INSERT INTO ESTOQUE (CODIGO, NOME, COD_BARRA, REFERENCIA, SITUACAO, GRUPO, UNIDADE, CST, CSOSN, CFOP, NCM, "
        "ALIQUOTA, ESTOQUE, PRECO_VENDA, USA_TB_PC, INVERTE_PRECO_QTD) VALUES (301, 'MORANGO G', '7899999030104', "
        "'MOG', 0, '000004', 'UN', '000', '102', '5102', '08101000', 0, 50, 15.00, 'NAO', 0)"));
    // The report templates, as the demo's program folder has them.
    QDir().mkpath(pasta.path() + QStringLiteral("/Report"));
    for (const QString &modelo : QDir(QStringLiteral(CORVANE_SOURCE_DIR "/report")).entryList({QStringLiteral("*.fr3")}))
        QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/report/") + modelo, pasta.path() + QStringLiteral("/Report/") + modelo);
    // The pump concentrator on COM2 and the update server, in the terminal's cfg.ini.
    EmuladorConcentrador bomba;
    ASSERT_TRUE(bomba.iniciado()) << bomba.erro().toStdString();
    ServidorFtp ftp;
    ASSERT_TRUE(ftp.ativo());
    QDir().mkpath(ftp.raiz() + QStringLiteral("/Downloads/atualizacao/CorvanePDV/BD/Update"));
    QDir().mkpath(ftp.raiz() + QStringLiteral("/Downloads/atualizacao/Ferramentas"));
    {
        QFile cfg(pasta.path() + QStringLiteral("/CFG/cfg.ini"));
        ASSERT_TRUE(cfg.open(QIODevice::Append));
        cfg.write(QStringLiteral("\n[Portas]\nCOM2=%1\n\n[Atualizacao]\nHost=127.0.0.1\nPorta=%2\nUsuario=atualiza\n"
                                 "Senha=s3nha\n")
                      .arg(bomba.porta())
                      .arg(ftp.conta().porta)
                      .toUtf8());
    }

    Operador operador;
    int desligamentos = 0;
    backoffice::till::TfrmCaixa_Fechamento::setDesligaComputador([&] { ++desligamentos; });
    struct Desfaz
    {
        ~Desfaz()
        {
            backoffice::till::TfrmCaixa_Fechamento::setDesligaComputador({});
            sale::janelasVenda().limpa();
            sale::instalaMontagemFechamento(nullptr);
            app::reiniciaGlobais();
        }
    } desfaz;

    // The program as its main starts it: the composition, then the non-fiscal instance ("/nf").
    app::ComposicaoPrograma composicao;
    composicao.compoe();
    app::Startup startup({QStringLiteral("CorvanePDV"), QStringLiteral("/nf")}, &composicao.ambiente());
    ASSERT_EQ(startup.decide(), app::Startup::Decisao::Executar);
    ASSERT_TRUE(startup.cria());
    ASSERT_NE(app::frmPrincipal, nullptr);
    const app::Globais &g = app::globais();

    // What the drawer holds, as the cashier counts it.
    const double abertura = 100, suprimento = 50, sangria = 80;
    const double preVenda = 44.28, orcamento = 37.80, mesa = 9.18, recebido = 50, combustivel = 45.49;
    const double pedido = 15, taxaEntrega = 5;
    const double gaveta = abertura + suprimento + preVenda + orcamento + mesa + recebido + combustivel + pedido +
                          taxaEntrega - sangria;

    double valorSuprimento = abertura;
    operador.quando(QStringLiteral("TfrmSuprimento"), [&](QDialog &form) {
        auto &janela = static_cast<backoffice::TfrmSuprimento &>(form);
        janela.show();
        const QList<QListWidgetItem *> formas = janela.list_Forma()->findItems(QStringLiteral("DINHEIRO"), Qt::MatchExactly);
        EXPECT_EQ(formas.size(), 1);
        if (!formas.isEmpty())
            janela.list_Forma()->setCurrentItem(formas.first());
        janela.ed_valor()->setValue(valorSuprimento);
        janela.edt_retirada()->setText(QStringLiteral("TROCO DO DIA"));
        janela.bt_ok()->click();
        return janela.result();
    });
    operador.quando(QStringLiteral("TfrmCaixa_Abertura"), [&](QDialog &form) {
        auto &janela = static_cast<backoffice::TfrmCaixa_Abertura &>(form);
        janela.show();
        janela.bt_confirmar()->click();
        return janela.result();
    });
    operador.respondeKDialog(QStringLiteral("Deseja lançar algum suprimento?"), true);

    // The day at the sale screen.
    const std::function<void(sale::TfrmVenda &)> dia = [&](sale::TfrmVenda &tela) {
        sale::SessaoVenda &s = tela.sessao();
        // A supply (Ctrl+S, the supervisor's password).
        valorSuprimento = suprimento;
        tecla(tela.ed_barra(), Qt::Key_S, Qt::ControlModifier);

        // The pre-sale of the demo (F9), sold at the till.
        operador.quando(QStringLiteral("TfrmPre_Venda"), [&](QDialog &form) {
            auto &janela = static_cast<backoffice::documents::TfrmPre_Venda &>(form);
            janela.show();
            EXPECT_TRUE(janela.seleciona(QStringLiteral("000001")));
            operador.respondeMensagem(ui::MessageAnswer::Yes);
            janela.Concluir();
            return janela.result();
        });
        tecla(tela.ed_barra(), Qt::Key_F9);
        ASSERT_TRUE(s.EstadoCupom.aberto) << s.mensagem().toStdString();
        EXPECT_NEAR(s.TotalCupom, preVenda, 0.001);
        pagaEmDinheiro(tela, QStringLiteral("50"));

        // The quote of the demo (Ctrl+M).
        operador.quando(QStringLiteral("TfrmOrcamento_Abrir"), [&](QDialog &form) {
            auto &janela = static_cast<backoffice::documents::TfrmOrcamento_Abrir &>(form);
            janela.show();
            janela.ed_inicio()->setDate(QDate::currentDate().addDays(-1));
            janela.ed_fim()->setDate(QDate::currentDate().addDays(1));
            janela.Filtrar();
            EXPECT_EQ(janela.lista().size(), 1);
            janela.grid()->selectRow(0);
            operador.respondeMensagem(ui::MessageAnswer::Yes);
            janela.CupomFiscal();
            return janela.result();
        });
        tecla(tela.ed_barra(), Qt::Key_M, Qt::ControlModifier);
        ASSERT_TRUE(s.EstadoCupom.aberto) << s.mensagem().toStdString();
        EXPECT_NEAR(s.TotalCupom, orcamento, 0.001);
        pagaEmDinheiro(tela, QStringLiteral("40"));

        // Table 5 (Ctrl+E); the tables' list shown again after its sale is closed.
        int mesas = 0;
        operador.quando(QStringLiteral("TfrmMesas"), [&](QDialog &form) {
            auto &janela = static_cast<backoffice::documents::TfrmMesas &>(form);
            if (mesas++ > 0)
                return int(QDialog::Rejected);
            janela.show();
            EXPECT_TRUE(janela.seleciona(5));
            operador.respondeMensagem(ui::MessageAnswer::Yes);
            janela.Concluir();
            return janela.result();
        });
        tecla(tela.ed_barra(), Qt::Key_E, Qt::ControlModifier);
        ASSERT_TRUE(s.EstadoCupom.aberto) << s.mensagem().toStdString();
        EXPECT_NEAR(s.TotalCupom, mesa, 0.001);
        pagaEmDinheiro(tela, QStringLiteral("10"));

        // Part of the instalment due today received in cash (Ctrl+B).
        operador.quando(QStringLiteral("Tfrmcontasreceber"), [&](QDialog &form) {
            auto &janela = static_cast<backoffice::receivables::Tfrmcontasreceber &>(form);
            janela.show();
            janela.edit1()->setText(QStringLiteral("2"));
            janela.localizaCliente();
            int linha = -1;
            for (int i = 0; i < janela.lista().size(); ++i)
                if (janela.lista()[i].codigo == QLatin1String("000501/02"))
                    linha = i;
            EXPECT_GE(linha, 0);
            if (linha < 0)
                return int(QDialog::Rejected);
            janela.grid()->setCurrentCell(linha, 3);
            tecla(janela.grid(), Qt::Key_Space);
            EXPECT_DOUBLE_EQ(janela.selecao().total, 120);
            tecla(&janela, Qt::Key_F2);
            return int(QDialog::Rejected);
        });
        operador.quando(QStringLiteral("Tfrmcontasreceber_pgto"), [&](QDialog &form) {
            auto &janela = static_cast<backoffice::receivables::Tfrmcontasreceber_pgto &>(form);
            janela.show();
            janela.meio(0)->setValue(recebido);
            janela.gravarClick();
            return janela.result();
        });
        tecla(tela.ed_barra(), Qt::Key_B, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(base.valor(QStringLiteral("SELECT VALOR_ATUAL FROM C000049 WHERE CODIGO = '000501/02'"))
                             .toDouble(),
                         120 - recebido);

        // A fuelling reported by the pump, sold from the pump panel with Enter.
        sale::combustivel::ControlePosto *posto = sale::combustivel::controlePosto(tela);
        ASSERT_NE(posto, nullptr);
        sale::teste::paraTimers(*posto);
        sale::combustivel::PainelPosto *painel = sale::combustivel::painelPosto(tela);
        ASSERT_NE(painel, nullptr);
        bomba.enfileira(sale::teste::abastecimento(1));
        for (int i = 0; i < 20 && painel->grid_abastecimento->rowCount() == 0; ++i)
            sale::teste::cicloAbastecimento(*posto, bomba);
        ASSERT_EQ(painel->grid_abastecimento->rowCount(), 1);
        tecla(tela.ed_barra(), Qt::Key_A, Qt::ControlModifier); // the pump panel ("Abastecimento")
        ASSERT_TRUE(painel->isVisible());
        tecla(painel->grid_abastecimento, Qt::Key_Return);
        ASSERT_TRUE(s.EstadoCupom.aberto) << s.mensagem().toStdString();
        EXPECT_NEAR(s.TotalCupom, combustivel, 0.001);
        pagaEmDinheiro(tela, QStringLiteral("50"));

        // A delivery order from the companion module: 15,00 with a fee of 5,00, paid 25,00.
        PeerRoteiro::escreve(
            sale::modulo::pastaComandos() + QStringLiteral("/ENV1.xml"),
            sale::teste::pedidoXml({"false", "true", "false", "0", "0", "2", "", "5,00", "false"}, {{1, "25,00"}},
                                   {{"MO", "MORANGO", "G", {}, {}}}));
        EXPECT_EQ(PeerRoteiro::envia(tela, QStringLiteral("1"), 99, QStringLiteral("REALIZAR")).toStdString(),
                  sale::modulo::documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("1")).toStdString());

        // A withdrawal (Ctrl+R): within the drawer, nothing asked.
        operador.quando(QStringLiteral("TfrmSangria"), [&](QDialog &form) {
            auto &janela = static_cast<backoffice::TfrmSangria &>(form);
            janela.show();
            janela.ed_valor()->setValue(sangria);
            janela.edt_retirada()->setText(QStringLiteral("DEPOSITO NO BANCO"));
            janela.bt_ok()->click();
            return janela.result();
        });
        tecla(tela.ed_barra(), Qt::Key_R, Qt::ControlModifier);
    };

    // The morning: the till closed since the demo's last closing is opened at the login.
    bool telaVista = false;
    operador.quando(QStringLiteral("TfrmVenda"), [&](QDialog &form) {
        auto &tela = static_cast<sale::TfrmVenda &>(form);
        telaVista = true;
        tela.show();
        // Shown: the till opened (or found open) and the companion's commands awaited.
        EXPECT_TRUE(sale::teste::espera([&] { return tela.tmrModulo().isActive(); }, 60000));
        EXPECT_TRUE(g.CaixaAberto);
        dia(tela);
        // The cashier leaves the sale screen for the main window.
        tela.hide();
        return int(QDialog::Accepted);
    });

    operador.respondeMensagem(ui::MessageAnswer::Yes); // the closed till's question at the login
    app::frmPrincipal->botao(QStringLiteral("Vendas"))->click();
    ASSERT_TRUE(telaVista);
    ASSERT_TRUE(operador.inesperadas.isEmpty()) << operador.inesperadas.join(QLatin1Char(' ')).toStdString();

    // An update check from the main window: nothing new on the server.
    bool verificou = false;
    operador.quando(QStringLiteral("TFrmUpdater"), [&](QDialog &form) {
        auto &janela = static_cast<app::TFrmUpdater &>(form);
        janela.show();
        janela.setExecutavel(QStringLiteral("CorvanePDV"));
        QEventLoop laco;
        QObject::connect(&janela, &app::TFrmUpdater::concluido, &laco, [&] {
            verificou = true;
            laco.quit();
        });
        QTimer::singleShot(120000, &laco, &QEventLoop::quit);
        janela.btnVerifica()->click();
        if (!verificou)
            laco.exec();
        return int(QDialog::Accepted);
    });
    app::frmPrincipal->botao(QStringLiteral("btnAtualizador"))->click();
    EXPECT_TRUE(verificou);
    EXPECT_TRUE(operador.kdialogs.contains(QStringLiteral("Sistema atualizado com sucesso!")))
        << operador.kdialogs.join(QLatin1Char('\n')).toStdString();

    // The evening: back to the sale screen, the till closing (Ctrl+F).
    QMap<QString, QString> fechamento;
    bool fechado = false;
    operador.quando(QStringLiteral("TfrmCaixa_Fechamento"), [&](QDialog &form) {
        auto &janela = static_cast<backoffice::till::TfrmCaixa_Fechamento &>(form);
        janela.show();
        fechamento = resumo(*janela.grid_fechamento());
        janela.bt_finalizar()->click();
        fechado = janela.finalizado();
        return janela.result();
    });
    operador.respondeKDialog(QStringLiteral("Deseja desligar o computador?"), false);
    operador.quando(QStringLiteral("TfrmVenda"), [&](QDialog &form) {
        auto &tela = static_cast<sale::TfrmVenda &>(form);
        tela.show();
        // Shown: the till opened (or found open) and the companion's commands awaited.
        EXPECT_TRUE(sale::teste::espera([&] { return tela.tmrModulo().isActive(); }, 60000));
        // The closing starts the sale entry again: that login is left.
        operador.aceitaLogin = false;
        tecla(tela.ed_barra(), Qt::Key_F, Qt::ControlModifier);
        return int(QDialog::Accepted);
    });
    app::frmPrincipal->botao(QStringLiteral("Vendas"))->click();
    ASSERT_TRUE(fechado);
    EXPECT_EQ(desligamentos, 0);
    EXPECT_TRUE(operador.inesperadas.isEmpty()) << operador.inesperadas.join(QLatin1Char(' ')).toStdString();
    // Only the day's questions were asked: no step failed with a message.
    EXPECT_EQ(operador.mensagens().join(QLatin1Char('|')).toStdString(),
              QStringList({QStringLiteral("C A I X A   F E C H A D O!\rDeseja realizar a sua abertura?"),
                           QStringLiteral("Confirma a impressão do cupom desta pré-venda?"),
                           QStringLiteral("Confirma a impressão do cupom para este orçamento?"),
                           QStringLiteral("Confirma a impressão do cupom para esta mesa?")})
                  .join(QLatin1Char('|'))
                  .toStdString());

    // The closing's cash is the drawer's.
    EXPECT_EQ(fechamento.value(QStringLiteral("TOTAL EM DINHEIRO")).toStdString(), dinheiro(gaveta))
        << QStringList(fechamento.keys()).join(QLatin1Char('|')).toStdString() << "\n"
        << QStringList(fechamento.values()).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(fechamento.value(QStringLiteral("SUPRIMENTO (+)")).toStdString(), dinheiro(abertura + suprimento));
    EXPECT_EQ(fechamento.value(QStringLiteral("SANGRIA (-)")).toStdString(), dinheiro(-sangria));
    // The closing record's cash is the sales' cash, less their change.
    const double vendasEmDinheiro = preVenda + orcamento + mesa + combustivel + pedido + taxaEntrega;
    EXPECT_EQ(fechamento.value(QStringLiteral("DINHEIRO (+)")).toStdString(), dinheiro(vendasEmDinheiro));

    // What each step left in the databases, read apart from the program.
    const auto primeiro = [](QSqlDatabase db, const QString &sql) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        const QString v = q.next() ? q.value(0).toString() : QString();
        q.finish();
        return v;
    };
    const struct
    {
        const char *passo;
        bool servidor;
        const char *sql;
        QString esperado;
    } rastros[] = {
        {"the sales kept, with their change given back", false,
         "SELECT COUNT(*) || ';' || CAST(SUM(VALOR_PAGO - VALOR_TROCO) AS NUMERIC(15, 2)) FROM CUPOM "
         "WHERE CANCELADO = 0",
         QStringLiteral("5;") + QString::number(vendasEmDinheiro, 'f', 2)},
        {"the delivery order's change", false, "SELECT VALOR_TROCO FROM CUPOM WHERE NUMPED = 1", QStringLiteral("5")},
        {"the fuelling sold", false, "SELECT LIST(SITUACAO) FROM POSTO_ABASTECIMENTO", QStringLiteral("1")},
        {"the till closed", false, "SELECT CAIXA_SITUACAO FROM CONFIG WHERE PARNOM IS NULL", QStringLiteral("FECHADO")},
        {"the pre-sale sold", true, "SELECT SITUACAO FROM C000074 WHERE CODIGO = '000001'", QStringLiteral("2")},
        {"the quote sold", true, "SELECT TIPO FROM C000074 WHERE CODIGO = '000003'", QStringLiteral("10")},
        {"the table cleared", true, "SELECT COUNT(*) FROM R000002 WHERE COD_MESA = 5", QStringLiteral("0")},
        {"the instalment's cash at the till", true, "SELECT SUM(ENTRADA) FROM C000044 WHERE MOVIMENTO = 9",
         QStringLiteral("50")},
    };
    for (const auto &r : rastros)
        EXPECT_EQ(primeiro(r.servidor ? base.conexao() : local, QString::fromUtf8(r.sql)).toStdString(),
                  r.esperado.toStdString())
            << r.passo;
    // The closing record's cash entry ("01") is the sales' cash.
    const QJsonObject registro =
        QJsonDocument::fromJson(primeiro(local, QStringLiteral("SELECT JSON FROM FECHAMENTOS")).toUtf8()).object();
    QStringList pagamentos;
    for (const QJsonValue &p : registro.value(QStringLiteral("finalizadoras")).toArray())
        pagamentos << p[QStringLiteral("tPag")].toString() + QLatin1Char('=') +
                          QString::number(p[QStringLiteral("vPag")].toDouble(), 'f', 2);
    EXPECT_EQ(pagamentos.join(QLatin1Char(' ')).toStdString(),
              (QStringLiteral("01=") + QString::number(vendasEmDinheiro, 'f', 2)).toStdString());
    EXPECT_FALSE(g.CaixaAberto);
}
