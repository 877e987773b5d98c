// The program's own composition (app/composicao.h, what main() runs) asks a supervisor where
// the terminal says so: the coupon discount of the closing panel through the sale screen's
// password panel, and the store-credit customer through the supervisor password form. No
// approval is installed by these tests.

#include "sale/fixture_venda.h"
#include "programa_venda.h"

#include "app/composicao.h"
#include "backoffice/till/tfrmcaixa_abertura.h"
#include "platform/ui/janelas.h"
#include "devices/fiscal/consultaecf.h"
#include "devices/printer/camadaimpressao.h"
#include "app/globais.h"
#include "app/tfrmmodulo.h"
#include "app/tfrmsenha_supervisor.h"
#include "platform/ui/kdialog.h"
#include "core/aprovacaosupervisor.h"
#include "sale/closing/cartaotef.h"
#include "sale/core/balancavenda.h"
#include "sale/closing/impressoracamada.h"
#include "sale/closing/montagemfechamento.h"
#include "sale/nfce/nfceprograma.h"
#include "sale/store/gravacaofechamento.h"
#include "nfce/emission/component/fiscalnfe.h"
#include "sale/module/modulovenda.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/painelfechamento.h"
#include "sale/ui/registro.h"
#include "sale/ui/tfrmvenda.h"
#include "sale/ui/tfrmvenda_crediario.h"
#include "support/teclas.h"

#include "contagem_motor.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace corvane::test;

namespace corvane::sale::teste {
namespace {

// The composed program on a real local database with a supervisor (GERENTE, 456) and the data
// module that checks passwords.
struct Programa
{
    ProgramaTeste programa;
    FixtureVenda f{programa.paraFixtura(), programa.aoFim()};
    std::unique_ptr<app::Tfrmmodulo> modulo;
    Programa()
    {
        EXPECT_EQ(core::aprovacaoInstalada(), nullptr);
        f.exec(QStringLiteral("INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3) VALUES (7, 'GERENTE', '456', '4')"));
        const QString nome = QString::fromLatin1(app::Tfrmmodulo::NomeConexao);
        QSqlDatabase conexao = QSqlDatabase::cloneDatabase(f.db, nome);
        EXPECT_TRUE(conexao.open());
        modulo = std::make_unique<app::Tfrmmodulo>();
        app::frmmodulo = modulo.get();
        programa.compoe();
    }
    ~Programa()
    {
        app::frmmodulo = nullptr;
        modulo.reset();
        QSqlDatabase::removeDatabase(QString::fromLatin1(app::Tfrmmodulo::NomeConexao));
    }
};

TEST(ComposicaoDoPrograma, DescontoDoCupomPedeOSupervisorNoPainelDeSenha)
{
    Programa p;
    app::Globais &g = app::globais();
    g.FormasDinheiro = QStringList{QStringLiteral("Dinheiro")};
    g.AutorizaDescAcres = true;
    p.f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 0 WHERE COD_CAIXA = 1"));
    TfrmVenda tela(nullptr, p.programa.ambiente(), p.f.db);
    tela.sessao().setEspera([](int) {});
    tela.sessao().setBalanca(nullptr);
    tela.sessao().Inicializa();
    tela.show();
    QApplication::processEvents();
    preenche(tela.ed_barra(), QStringLiteral("2")); // 8,49 (three decimals on this terminal)
    tela.executaComando(Comando::FecharCupom);
    auto *painel = tela.findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"));
    ASSERT_TRUE(painel && painel->isVisible());

    // A wrong password: refused, the password panel stays, the discount waiting for its answer.
    preenche(painel->ED_DESC_ACRE, QStringLiteral("10"));
    ASSERT_TRUE(tela.pn_senha_cancelar()->isVisible());
    EXPECT_EQ(tela.lb_cancelar()->text(), QStringLiteral("Desc/Acresc Cupom"));
    preenche(tela.ed_senha(), QStringLiteral("999"));
    EXPECT_TRUE(tela.pn_senha_cancelar()->isVisible());
    EXPECT_GT(painel->regras().venda().descontoFechamento, 0);
    // Esc: gone, the discount taken back, the closing goes on without it from the first form.
    tecla(tela.ed_senha(), Qt::Key_Escape);
    EXPECT_FALSE(tela.pn_senha_cancelar()->isVisible());
    EXPECT_TRUE(painel->isVisible());
    EXPECT_EQ(painel->regras().venda().descontoFechamento, 0);
    EXPECT_EQ(painel->ed_total_pagar->text(), QStringLiteral("8,490"));
    EXPECT_EQ(QApplication::focusWidget(), painel->cb_forma[0]);

    // The supervisor's password keeps it: 10 % of 8,49 in cents, also on this terminal.
    preenche(painel->ED_DESC_ACRE, QStringLiteral("10"));
    ASSERT_TRUE(tela.pn_senha_cancelar()->isVisible());
    preenche(tela.ed_senha(), QStringLiteral("456"));
    EXPECT_FALSE(tela.pn_senha_cancelar()->isVisible());
    EXPECT_NEAR(painel->regras().venda().descontoFechamento, 0.85, 1e-9);
    EXPECT_EQ(painel->ed_total_pagar->text(), QStringLiteral("7,640"));
    EXPECT_EQ(QApplication::focusWidget(), painel->cb_forma[0]);
    g.AutorizaDescAcres = false;
}

TEST(ComposicaoDoPrograma, CrediarioPedeOFormularioDoSupervisor)
{
    Programa p;
    p.f.exec(QStringLiteral("INSERT INTO CLIENTE (CODIGO, NOME, CPF, SITUACAO, LIMITE, DISPONIVEL) "
                            "VALUES (14, 'ANA SUPERVISIONADA', '777', '2', 0, 0)"));
    for (const char *senha : {"111", "456"}) {
        int formularios = 0;
        p.f.dialogos.setDefaultFormHandler([&](QDialog &d) {
            auto *form = qobject_cast<app::TfrmSenha_Supervisor *>(&d);
            if (!form)
                return int(QDialog::Rejected);
            ++formularios;
            form->ed_senha()->setText(QString::fromLatin1(senha));
            tecla(form->ed_senha(), Qt::Key_Return);
            return int(QDialog::Accepted);
        });
        TfrmVenda_Crediario form(ArmazemVenda(p.f.db), 50);
        form.ed_cred_cliente->setText(QStringLiteral("777"));
        tecla(form.ed_cred_cliente, Qt::Key_Return);
        form.bt_gravar_crediarioClick();
        EXPECT_EQ(formularios, 1) << senha;
        EXPECT_EQ(form.resultado().has_value(), QByteArray(senha) == "456") << senha;
    }
}

// The closing's services come from the composed assembly: the printer layer on the receipt port,
// the card client over the TEF side, the NFC-e issuer of the program's one NFC-e object, and the
// coupon numbers from the terminal's sequence.
TEST(ComposicaoDoPrograma, FechamentoTemImpressoraCartaoNotaENumeracaoDoPrograma)
{
    Programa p;
    const MontagemFechamento &m = montagemFechamento();
    EXPECT_NE(dynamic_cast<ImpressoraCamada *>(m.impressora(QStringLiteral("COM9")).get()), nullptr);
    EXPECT_NE(dynamic_cast<ClienteCartaoTEF *>(m.cartaoPendente().get()), nullptr);
    QStringList mensagens;
    EmissorDocumento *emissor = m.emissorNota([&](const QString &t) { mensagens << t; });
    ASSERT_NE(p.programa.ambiente().nfcePrograma(), nullptr);
    EXPECT_EQ(emissor, &p.programa.ambiente().nfcePrograma()->emissor());

    const std::optional<QString> a = m.proximoNumeroCupom(p.f.db, 6);
    const std::optional<QString> b = m.proximoNumeroCupom(p.f.db, 6);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 6);
    EXPECT_EQ(b->toInt(), a->toInt() + 1);

    // Without the composition nothing issues a note.
    EXPECT_EQ(MontagemFechamento().emissorNota({}), nullptr);
}

// The sale's DANFE settings, as the program's NFC-e object reads them at every sale: in one
// read-only transaction kept for the run, with its statement prepared once, and a setting changed
// between two sales counted from the next one.
TEST(ComposicaoDoPrograma, ConfiguracaoDoDanfeLidaSoParaLeituraAcadaVendaComAConsultaPreparadaUmaVez)
{
    Programa p;
    sale::nfce::NFCePrograma *nfce = p.programa.ambiente().nfcePrograma();
    ASSERT_NE(nfce, nullptr);
    ASSERT_TRUE(nfce->emissor().impressaoDANFE);
    p.f.exec(QStringLiteral("UPDATE PARAMETROS SET CONFERE_CASA_DECIMAL = 0 WHERE COD_CAIXA = 1"));
    const std::string consulta = "TIPODANFENFCE, CONFERE_CASA_DECIMAL";
    for (int copias = 1; copias <= 3; ++copias) {
        SCOPED_TRACE(copias);
        p.f.exec(QStringLiteral("UPDATE PARAMETROS SET DANFE_COPIAS = %1, TIPODANFENFCE = %2 WHERE COD_CAIXA = 1")
                     .arg(copias)
                     .arg(copias == 3 ? 2 : 0));
        const long long escrita = contagemmotor::deEscrita(), todas = contagemmotor::iniciadas();
        const long long preparadas = contagemmotor::preparadas(consulta);
        const corvane::nfce::ImpressaoDANFEVenda i = nfce->emissor().impressaoDANFE();
        EXPECT_EQ(i.copias, copias);
        EXPECT_EQ(i.modelo.endsWith(copias == 3 ? QStringLiteral("DANFeNFCe 48mm.fr3") : QStringLiteral("DANFeNFCe.fr3")),
                  true)
            << i.modelo.toStdString();
        EXPECT_EQ(contagemmotor::deEscrita() - escrita, 0);
        EXPECT_EQ(contagemmotor::iniciadas() - todas, copias == 1 ? 1 : 0); // one read-only one, kept
        EXPECT_EQ(contagemmotor::preparadas(consulta) - preparadas, copias == 1 ? 1 : 0);
    }
}

// The note's settings as CONFIRMAR configures the program's NFC-e object before each note (through
// the data module, from the terminal's row): read only, in the closing's joint work when it is open
// on the connection, else in a read-only transaction of its own; never a transaction for writing.
TEST(ComposicaoDoPrograma, ConfiguracaoDaNotaNoConfirmarSemTransacaoDeEscrita)
{
    Programa p;
    sale::nfce::NFCePrograma *nfce = p.programa.ambiente().nfcePrograma();
    ASSERT_NE(nfce, nullptr);
    ASSERT_TRUE(nfce->emissor().antesDeEmitir);
    corvane::nfce::TFiscalNFe *componente = p.programa.ambiente().componenteNFCe();
    ASSERT_NE(componente, nullptr);
    const auto configura = [&](const char *uf) {
        p.f.exec(QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_EMISSAO = 1, NFCE_AMBIENTE = 1, NFCE_UF = '%1', "
                                "NFCE_ID_TOKEN = '000001', NFCE_TOKEN = 'CSC-TESTE' WHERE COD_CAIXA = 1")
                     .arg(QLatin1String(uf)));
        const long long escrita = contagemmotor::deEscrita(), todas = contagemmotor::iniciadas();
        nfce->emissor().antesDeEmitir();
        EXPECT_EQ(componente->Configuracoes().WebServices().UF(), QLatin1String(uf));
        EXPECT_EQ(contagemmotor::deEscrita() - escrita, 0);
        return contagemmotor::iniciadas() - todas;
    };
    // Alone: one read-only transaction.
    EXPECT_EQ(configura("SP"), 1);
    // Inside the closing's joint work on the program's connection: none of its own.
    GravacaoFechamentoFirebird store(QSqlDatabase::database(QString::fromLatin1(app::Tfrmmodulo::NomeConexao)),
                                     [](const QString &) { return 0; });
    store.abreJuncao(true);
    store.carrega();
    EXPECT_EQ(configura("RJ"), 0);
    store.encerraJuncao();
}

// The fiscal-printer serial check reads the fiscal-printer layer (model 0 names no maker:
// "ERRO"), and the companion module's withdrawals and supplies reach the till windows.
TEST(ComposicaoDoPrograma, ConsultaDoECFEMovimentosDoModulo)
{
    Programa p;
    ASSERT_NE(fiscal::consultaECF(), nullptr);
    EXPECT_EQ(fiscal::consultaECF()->NumeroSerieECF(0), QStringLiteral("ERRO"));
    EXPECT_TRUE(janelasVenda().resposta<modulo::MovimentoCaixaModulo>());
    fiscal::setConsultaECF(nullptr);
}

// The pump screen and the companion order module plug into the sale screen through the program's
// composition, each once; the sale's own windows bring neither.
TEST(ComposicaoDoPrograma, PostoEModuloSeRegistramNaTelaDaVenda)
{
    {
        FixtureVenda f;
        registrarJanelasVenda(f.ambiente);
        EXPECT_FALSE(janelasVenda().temComando(Comando::Abastecimento));
        EXPECT_FALSE(janelasVenda().temPasso(MomentoTela::TickModulo));
        EXPECT_FALSE(janelasVenda().temPasso(MomentoTela::CupomAbertoCancelado));
        EXPECT_FALSE(janelasVenda().temPasso(MomentoTela::CupomFechadoCancelado));
        janelasVenda().limpa();
    }
    Programa p;
    EXPECT_TRUE(janelasVenda().temComando(Comando::Abastecimento));
    EXPECT_TRUE(janelasVenda().temPasso(MomentoTela::TickModulo));
    TfrmVenda tela(nullptr, p.programa.ambiente(), p.f.db);
    // Outside the pump mode and with the module off, the fuel step and the module step only look;
    // so does the documents' step (a cancelled document's sale given back) with no document.
    EXPECT_EQ(janelasVenda().executaPassos(MomentoTela::CupomAbertoCancelado, tela), 2);
    EXPECT_EQ(janelasVenda().executaPassos(MomentoTela::CupomFechadoCancelado, tela), 1);
}

// The back-office windows the composed program registers show the run's own values (the same
// ones the main window and the sale read), not a copy taken at the composition.
TEST(ComposicaoDoPrograma, JanelasDaRetaguardaLeemOsValoresDaExecucao)
{
    Programa p;
    app::Globais &g = app::globais();
    g.CodCaixa = 7;
    g.NomeUsuario = QStringLiteral("MARIA CAIXA");
    g.DataMovimento = QDate(2024, 5, 17);
    std::unique_ptr<QDialog> janela(ui::Janelas::criar(QStringLiteral("TfrmCaixa_Abertura"), nullptr));
    auto *abertura = qobject_cast<backoffice::TfrmCaixa_Abertura *>(janela.get());
    ASSERT_NE(abertura, nullptr);
    EXPECT_EQ(abertura->ed_caixa()->text(), QStringLiteral("7"));
    EXPECT_EQ(abertura->ed_operador()->text(), QStringLiteral("MARIA CAIXA"));
    EXPECT_EQ(abertura->ed_data()->date(), QDate(2024, 5, 17));
}

// The sale screen the composed program opens by name works on the program's local database and
// scale, and the closing it assembled reads the run's values as they are now, not a copy taken
// at the composition.
TEST(ComposicaoDoPrograma, VendaEFechamentoLeemOsValoresDaExecucao)
{
    Programa p;
    std::unique_ptr<QDialog> janela(ui::Janelas::criar(QStringLiteral("TfrmVenda"), nullptr));
    auto *tela = qobject_cast<TfrmVenda *>(janela.get());
    ASSERT_NE(tela, nullptr);
    EXPECT_EQ(tela->sessao().banco().connectionName(), QString::fromLatin1(app::Tfrmmodulo::NomeConexao));
    // The scale the data module holds now is the one the screen's sale reads.
    auto balanca = std::make_unique<BalancaSimulada>();
    BalancaSimulada *lida = balanca.get();
    p.modulo->setBalanca(std::move(balanca));
    EXPECT_EQ(tela->sessao().balanca(), lida);

    app::Globais &g = app::globais();
    g.FormasCheque = QStringList{QStringLiteral("CHEQUE PRE")};
    g.CasasDecimais = 3;
    EXPECT_EQ(montagemFechamento().nomesFormas(), QStringList{QStringLiteral("CHEQUE PRE")});
    EXPECT_EQ(montagemFechamento().configPainel().casas, 3);
    EXPECT_EQ(montagemFechamento().familias().cheque, QStringList{QStringLiteral("CHEQUE PRE")});
}

// While the companion module drives the visible sale screen the till's messages go to the log
// and its questions are not asked; a hidden screen has the operator back.
TEST(ComposicaoDoPrograma, MensagensSemOperadorComOModuloNaTela)
{
    Programa p;
    QWidget venda;
    venda.show();
    app::globais().frmVenda = &venda;
    app::globais().ModuloAtivado = true;
    const qsizetype antes = p.f.dialogos.calls().size();
    EXPECT_TRUE(ui::KDialog(QStringLiteral("Produto não encontrado!"), QStringLiteral("Atenção"), 1));
    EXPECT_FALSE(ui::KDialog(QStringLiteral("Confirma?"), QStringLiteral("Atenção"), 0));
    EXPECT_EQ(p.f.dialogos.calls().size(), antes);

    venda.hide();
    ui::KDialog(QStringLiteral("Produto não encontrado!"), QStringLiteral("Atenção"), 1);
    EXPECT_EQ(p.f.dialogos.calls().size(), antes + 1);
    EXPECT_EQ(p.f.kdialogs.last(), QStringLiteral("Produto não encontrado!"));
    app::globais().ModuloAtivado = false;
    app::globais().frmVenda = nullptr;
}

// The composition takes out, when it goes, all it plugged in: the windows it registered, the
// sale screen's plug-ins, the closing's assembly with the password form, the fiscal-printer
// query and what the devices read; a window registered before it stays.
TEST(ComposicaoDoPrograma, AoSairTiraOQueInstalou)
{
    app::reiniciaGlobais();
    app::globais().LinhasFinaisCupom = 7;
    for (const char *nome : {"TfrmVenda", "TfrmCaixa_Abertura"})
        ui::Janelas::remover(QString::fromLatin1(nome));
    ui::Janelas::registrar(QStringLiteral("JanelaDeAntes"), [](QWidget *dono) -> QDialog * { return new QDialog(dono); });
    {
        app::ComposicaoPrograma composicao;
        composicao.compoe();
        EXPECT_TRUE(ui::Janelas::registrada(QStringLiteral("TfrmVenda")));
        EXPECT_TRUE(ui::Janelas::registrada(QStringLiteral("TfrmCaixa_Abertura")));
        EXPECT_TRUE(janelasVenda().temComando(Comando::Abastecimento));
        EXPECT_TRUE(janelasVenda().temPasso(MomentoTela::TickModulo));
        EXPECT_NE(montagemFechamento().aprovacao(), nullptr);
        EXPECT_NE(fiscal::consultaECF(), nullptr);
        EXPECT_EQ(devices::terminalImpressao().LinhasFinaisCupom, 7);
    }
    EXPECT_FALSE(ui::Janelas::registrada(QStringLiteral("TfrmVenda")));
    EXPECT_FALSE(ui::Janelas::registrada(QStringLiteral("TfrmCaixa_Abertura")));
    EXPECT_FALSE(janelasVenda().temComando(Comando::Abastecimento));
    EXPECT_FALSE(janelasVenda().temPasso(MomentoTela::TickModulo));
    EXPECT_EQ(montagemFechamento().aprovacao(), nullptr);
    EXPECT_EQ(fiscal::consultaECF(), nullptr);
    EXPECT_NE(devices::terminalImpressao().LinhasFinaisCupom, 7);
    EXPECT_TRUE(ui::Janelas::registrada(QStringLiteral("JanelaDeAntes")));
    ui::Janelas::remover(QStringLiteral("JanelaDeAntes"));
    app::reiniciaGlobais();
}

} // namespace
} // namespace corvane::sale::teste
