// The receipt printer's paper as the running program prints it: the till's supply slip, then a
// sale with a customer's CPF paid in cash and by card, its note authorised by the local
// tax-authority simulator, then the next sale's first item. Every byte against a golden file
// (tests/sale/golden/fechamento/venda_inteira.bin; CORVANE_UPDATE_GOLDEN=1 writes it), and the
// paper read as the pieces the cutter leaves: each document the customer takes away ends with
// its cut, and nothing of one is printed on another's paper. And the reprint of that sale's DANFE
// (Ctrl+Shift+P) through the sale screen and the data module.
#include "sale/fixture_venda.h"
#include "programa_venda.h"
#include "sale/nfce/emissao_simulada.h"

#include "core/formaspgto.h"
#include "core/relogio.h"
#include "sale/nfce/configuracaonfce.h"
#include "app/ambienteprograma.h"
#include "app/tfrmmodulo.h"
#include "backoffice/till/campovalor.h"
#include "backoffice/till/tfrmsuprimento.h"
#include "devices/printer/camadaimpressao.h"
#include "devices/printer/timpressao.h"
#include "devices/tef/servicotef.h"
#include "devices/tef/simuladortef.h"
#include "nfce/model/nfe/nfew.h"
#include "sale/ui/fechamentovenda.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/painelfechamento.h"
#include "sale/ui/registro.h"
#include "sale/ui/tfrmvenda.h"
#include "sale/ui/tfrmxloc_cliente.h"
#include "support/golden.h"
#include "support/leitor_escpos.h"
#include "support/teclas.h"
#include "nfce/emission/danfe/escpos_decodificador.h"
#include "platform/core/beforeoutput.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QScopeGuard>

#include <memory>
#include <optional>

#include <gtest/gtest.h>

using namespace corvane::test;

namespace corvane::sale::teste {
namespace {

// The pieces of paper the cutter leaves, in order; the last one is still on the printer.
QList<QByteArray> pedacos(const QByteArray &papel)
{
    QList<QByteArray> r;
    qsizetype inicio = 0;
    for (;;) {
        const qsizetype corte = papel.indexOf(devices::TImpressao::SequenciaCorte, inicio);
        if (corte < 0)
            break;
        r << papel.mid(inicio, corte - inicio);
        inicio = corte + devices::TImpressao::SequenciaCorte.size();
    }
    r << papel.mid(inicio);
    return r;
}

// A terminal issuing NFC-e on a receipt printer, with the card client and the authority
// simulated. On the fixture's fixed day and time (the bytes come out the same on every run), or
// today, where the folders of the stored notes are the current month's.
struct VendaNoPapel
{
    ProgramaTeste programa;
    FixtureVenda f{programa.paraFixtura(), programa.aoFim()};
    // Today: the program on the system's clock instead of the fixture's.
    std::optional<core::RelogioInstalado> sistema;
    tef::SimuladorTEF simulador{f.pasta.path() + QStringLiteral("/CliSiTef/tef.log")};
    std::unique_ptr<EmissaoSimulada> emissao;
    std::unique_ptr<TfrmVenda> tela;
    std::function<QDateTime()> relogio;

    enum Dia { DiaFixo, Hoje };
    explicit VendaNoPapel(Dia dia = DiaFixo)
    {
        f.duasCasas();
        app::Globais &g = app::globais();
        if (dia == Hoje) {
            sistema.emplace(core::Relogio());
            g.DataMovimento = QDate::currentDate();
        }
        relogio = dia == Hoje ? std::function<QDateTime()>([] { return QDateTime::currentDateTime(); })
                              : std::function<QDateTime()>([] { return FixtureVenda::agora(); });
        g.ModoNFCe = 1;
        g.HabTEF = true;
        g.TipoImpressora = app::NaoFiscal;
        g.PortaImpressora = Porta;
        g.FormasDinheiro = QStringList{QStringLiteral("Dinheiro")};
        g.FormasCartaoCredito = QStringList{QStringLiteral("Crédito")};
        f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1, NFCE_NUMERO = 300, IMPRESSORA_PORTA = 'LPT1' "
                              "WHERE COD_CAIXA = 1"));
        // The customer's address as the note takes it: a number and a city with its code.
        f.exec(QStringLiteral("INSERT INTO MUNICIPIOS (CODIGO_MUNICIPIO, DESCRICAO, UF) VALUES ('3548500', 'SANTOS', 'SP');"
                              "UPDATE CLIENTE SET END_NUM = '12' WHERE CODIGO = 7"));
        QDir().mkpath(f.pasta.path() + QStringLiteral("/Report"));
        QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/report/ComprovanteTEF.fr3"),
                    f.pasta.path() + QStringLiteral("/Report/ComprovanteTEF.fr3"));
        tef::liberaPrincipalTEF();
        simulador.setRelogio(relogio);
        EXPECT_TRUE(tef::setClienteTEF(&simulador));

        // The note authorised by the simulator, its DANFE printed on the receipt printer's port.
        emissao = std::make_unique<EmissaoSimulada>(f, g.FormasDinheiro.value(), false,
                                                    dia == Hoje ? std::function<QDateTime()>() : relogio,
                                                    g.FormasCartaoCredito.value());
        if (!emissao->pronta())
            return;
        emissao->danfe.Driver().Imprimir = nullptr;
        emissao->emissor->impressaoDANFE = [this] {
            corvane::nfce::ImpressaoDANFEVenda i;
            i.impressora = Porta;
            i.modelo = QStringLiteral(CORVANE_SOURCE_DIR "/report/DANFeNFCe.fr3");
            return i;
        };
        registrarJanelasVenda(programa.ambiente());
        janelasVenda().responde<EmissorNFCeFechamento>(
            [this](TfrmVenda &) -> EmissorDocumento * { return emissao->emissor.get(); });
    }
    // The receipt printer's port: a port name, whose file keeps all that was printed on it.
    static inline const QString Porta = QStringLiteral("LPT1");
    QByteArray papel() const
    {
        QFile porta(f.pasta.path() + QStringLiteral("/LPT1.txt"));
        return porta.open(QIODevice::ReadOnly) ? porta.readAll() : QByteArray();
    }

    ~VendaNoPapel()
    {
        tela.reset();
        tef::liberaPrincipalTEF();
    }

    void suprimento()
    {
        backoffice::TfrmSuprimento janela(programa.ambiente(), nullptr, f.db);
        core::FormaPgto dinheiro;
        dinheiro.id = 1;
        dinheiro.Nome = QStringLiteral("DINHEIRO");
        dinheiro.forma_tipo = core::FormaDinheiro;
        janela.setFormas({dinheiro});
        janela.show();
        janela.ed_valor()->setValue(100);
        janela.edt_retirada()->setText(QStringLiteral("troco inicial"));
        janela.list_Forma()->setCurrentRow(0);
        janela.bt_okClick();
    }

    void mostra()
    {
        tela = std::make_unique<TfrmVenda>(nullptr, programa.ambiente(), f.db);
        tela->sessao().setEspera([](int) {});
        tela->sessao().setBalanca(nullptr);
        tela->sessao().Inicializa();
        tela->show();
        QApplication::processEvents();
    }

    // Two items for MARIA DA SILVA (CPF 123.456.789-09, chosen in the customer look-up, Ctrl+I):
    // 34,39 paid with 30,00 in cash and 9,39 by credit card, change 5,00. `vendas`: the sales
    // with an authorised note once this one is stored.
    void vende(int vendas = 1)
    {
        preenche(tela->ed_barra(), QStringLiteral("2")); // FEIJAO CARIOCA 8,49
        preenche(tela->ed_barra(), QStringLiteral("1")); // ARROZ BRANCO 5KG 25,90
        f.dialogos.queueForm([](QDialog &d) {
            auto &janela = static_cast<Tfrmxloc_cliente &>(d);
            preenche(janela.loc(), QStringLiteral("silva"));
            tecla(janela.GRID(), Qt::Key_Return);
            return d.result();
        });
        tela->executaComando(Comando::IdentificarCliente);
        ASSERT_EQ(tela->sessao().DocumentoCliente, QStringLiteral("123.456.789-09"));

        tela->executaComando(Comando::FecharCupom);
        auto *p = tela->findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"));
        ASSERT_TRUE(p && p->isVisible());
        preenche(p->ED_DESC_ACRE, QStringLiteral("0"));
        p->cb_forma[0]->setCurrentText(QStringLiteral("Dinheiro"));
        tecla(p->cb_forma[0], Qt::Key_Return);
        preenche(p->ed_forma[0], QStringLiteral("30"));
        p->cb_forma[1]->setCurrentText(QStringLiteral("Crédito"));
        tecla(p->cb_forma[1], Qt::Key_Return);
        preenche(p->ed_forma[1], QStringLiteral("9,39"));
        simulador.enfileirar(tef::RoteiroTEF::aprovar());
        tecla(p->bt_confirmar_fechamento, Qt::Key_Return);
        ASSERT_FALSE(tela->sessao().EstadoCupom.aberto)
            << tela->sessao().mensagem().toStdString() << " | " << f.kdialogs.join(QLatin1Char('|')).toStdString()
            << " | " << f.dialogos.messageTexts().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE OFFLINE = 0 AND NFCE_PROTOCOLO <> ''")), vendas);
    }
};

TEST(PapelDaVenda, SuprimentoEVendaComCpfDinheiroECartaoCadaDocumentoTerminaNoSeuCorte)
{
    VendaNoPapel v;
    ASSERT_TRUE(v.emissao->pronta());
    v.suprimento();
    ASSERT_TRUE(v.papel().contains("**** SUPRIMENTO ****"));
    v.mostra();
    ASSERT_EQ(v.tela->sessao().PortaImpressora, VendaNoPapel::Porta);
    v.vende();
    if (HasFatalFailure())
        return;
    // The next customer's first item.
    preenche(v.tela->ed_barra(), QStringLiteral("5"));
    ASSERT_TRUE(v.tela->sessao().EstadoCupom.aberto);

    devices::LiberaImpressora();
    const QByteArray papel = v.papel();
    test::comparaGolden(QStringLiteral("sale/golden/fechamento/venda_inteira.bin"), papel);

    // The supply slip and its receipt (when, which till, who, the amount and the reason typed, on
    // the terminal's own printer: nobody is told of a system printer it does not use); the
    // sale's receipt from its header to its end; the card's two receipts; the DANFE; and the
    // next sale, still on the printer.
    const QList<QByteArray> p = pedacos(papel);
    ASSERT_EQ(p.size(), 7);
    EXPECT_TRUE(p[0].contains("**** SUPRIMENTO ****"));
    EXPECT_FALSE(p[0].contains("MERCADO TESTE"));
    for (const char *parte : {"SUPRIMENTO", "DATA: ", "HORA: ", "Caixa: 1", "Valor: R$ 100,00", "Entrada troco inicial",
                              "Operador : ", "Ass: Supervisor(a)"})
        EXPECT_TRUE(p[1].contains(parte)) << parte;
    EXPECT_TRUE(v.f.dialogos.messageTexts().filter(QStringLiteral("impressora")).isEmpty())
        << v.f.dialogos.messageTexts().join(QLatin1Char('|')).toStdString();
    const QList<QByteArray> q = p.mid(1);
    for (const char *parte : {"MERCADO TESTE", "FEIJAO CARIOCA", "ARROZ BRANCO 5KG", "** Meios de  Pagamento **",
                              "Dinheiro", "VL. PAGO:", "TROCO:", "Cliente: MARIA DA SILVA", "CPF....: 123.456.789-09",
                              "Corvane"})
        EXPECT_TRUE(q[1].contains(parte)) << parte;
    EXPECT_LT(q[1].indexOf("ARROZ BRANCO 5KG"), q[1].indexOf("** Meios de  Pagamento **"));
    EXPECT_FALSE(q[1].contains("VIA CLIENTE"));
    EXPECT_TRUE(q[2].contains("VIA CLIENTE"));
    EXPECT_TRUE(q[3].contains("VIA ESTABELECIMENTO"));
    EXPECT_FALSE(q[4].contains("MERCADO TESTE"));
    EXPECT_FALSE(q[4].contains("Meios de  Pagamento"));
    EXPECT_TRUE(q[4].contains("123.456.789-09")); // the DANFE's consumer
    EXPECT_TRUE(q[5].startsWith(
        devices::TImpressao::MontaLinha(QStringLiteral("MERCADO TESTE"), devices::fNegrito | devices::Centraliza)));
    EXPECT_TRUE(q[5].contains("AGUA D'AGUA MINERAL"));
    EXPECT_FALSE(q[5].contains("Meios de  Pagamento"));
}

// The paper read as an ESC/POS printer prints it: two sales for a customer whose address has
// accents, each with its DANFE, which leaves the printer in code page 850. Each receipt's header
// names the shop whole and in bold, and the line after it is not bold; the second receipt's
// customer lines, printed after the first DANFE, read with their own letters.
TEST(PapelDaVenda, NaImpressoraEscPosONomeDaLojaEOsAcentosSaemInteirosDepoisDoDanfe)
{
    VendaNoPapel v;
    ASSERT_TRUE(v.emissao->pronta());
    v.f.exec(QStringLiteral("UPDATE CLIENTE SET ENDERECO = 'AVENIDA SÃO JOÃO' WHERE CODIGO = 7"));
    v.mostra();
    v.vende();
    if (HasFatalFailure())
        return;
    v.vende(2);
    if (HasFatalFailure())
        return;
    devices::LiberaImpressora();
    const test::PapelEscPos papel = test::LeEscPos(v.papel());
    ASSERT_TRUE(papel.erro.isEmpty()) << papel.erro.toStdString();

    QList<qsizetype> cabecalhos;
    for (qsizetype i = 0; i + 1 < papel.linhas.size(); ++i) {
        if (papel.linhas[i + 1].texto.trimmed() == QLatin1String("RUA DAS FLORES 10"))
            cabecalhos << i;
    }
    ASSERT_EQ(cabecalhos.size(), 2) << papel.textos().join(QLatin1Char('\n')).toStdString();
    for (const qsizetype i : cabecalhos) {
        EXPECT_EQ(papel.linhas[i].texto.trimmed(), QStringLiteral("MERCADO TESTE"));
        EXPECT_EQ(papel.linhas[i].negrito.trimmed(), QStringLiteral("MERCADO TESTE"));
        EXPECT_TRUE(papel.linhas[i + 1].negrito.trimmed().isEmpty()) << papel.linhas[i + 1].texto.toStdString();
    }
    const qsizetype primeiroDanfe = papel.acha(QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor"));
    ASSERT_GE(primeiroDanfe, 0) << papel.textos().join(QLatin1Char('\n')).toStdString();
    ASSERT_LT(primeiroDanfe, cabecalhos[1]);
    EXPECT_GE(papel.acha(QStringLiteral("Enderec: AVENIDA SÃO JOÃO"), cabecalhos[1]), 0)
        << papel.textos().mid(cabecalhos[1]).join(QLatin1Char('\n')).toStdString();
}

// The data module of the running program, on the sale's terminal database and issuer, for the
// reprint (Ctrl+Shift+P) once the sale is stored; its DANFE templates are the program folder's
// (the NFC-e configuration's in Schemas, the terminal's in Report).
struct ModuloDoPrograma
{
    QString nome = QString::fromLatin1(app::Tfrmmodulo::NomeConexao);
    QSqlDatabase conexao;
    std::unique_ptr<app::Tfrmmodulo> modulo;
    explicit ModuloDoPrograma(VendaNoPapel &v)
    {
        conexao = QSqlDatabase::cloneDatabase(v.f.db, nome);
        EXPECT_TRUE(conexao.open());
        modulo = std::make_unique<app::Tfrmmodulo>();
        app::frmmodulo = modulo.get();
        v.f.exec(QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_EMISSAO = '1', NFCE_AMBIENTE = '1', NFCE_UF = 'MT' "
                                "WHERE COD_CAIXA = 1"));
        sale::nfce::DadosEmitente().cnpj = comptest::kCNPJLoja;
        sale::nfce::DadosEmitente().ie = QStringLiteral("00130000019");
        for (const char *pasta : {"/Schemas", "/Report"}) {
            QDir().mkpath(v.f.pasta.path() + QLatin1String(pasta));
            QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/report/DANFeNFCe.fr3"),
                        v.f.pasta.path() + QLatin1String(pasta) + QStringLiteral("/DANFeNFCe.fr3"));
        }
        QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/report/DANFeNFCe 48mm.fr3"),
                    v.f.pasta.path() + QStringLiteral("/Report/DANFeNFCe 48mm.fr3"));
    }
    ~ModuloDoPrograma()
    {
        app::frmmodulo = nullptr;
        modulo.reset();
        conexao = QSqlDatabase();
        QSqlDatabase::removeDatabase(nome);
    }
};

// The widest line of a receipt printer's bytes, as printed.
qsizetype colunas(const QByteArray &bytes)
{
    qsizetype n = 0;
    for (const QString &linha : corvane::nfce::teste::Decodificar(bytes).texto.split(QLatin1Char('\n')))
        n = std::max(n, linha.size());
    return n;
}

// Ctrl+Shift+P after the sale, through the sale screen and the data module as the running program
// has them: the DANFE of the stored note, without its items, names the consumer the sale named
// (the note's file holds the test environment's fixed name), ends with its cut, and the message
// line says the items were left out.
TEST(PapelDaVenda, ReimpressaoSemItensComOConsumidorEAvisoNaTela)
{
    VendaNoPapel v(VendaNoPapel::Hoje);
    ASSERT_TRUE(v.emissao->pronta());
    v.mostra();
    v.vende();
    if (HasFatalFailure())
        return;
    const QString chave = v.f.valor(QStringLiteral("SELECT TRIM(CHAVE_NFCE) FROM CUPOM")).toString();
    QDirIterator arquivos(v.f.pasta.path() + QStringLiteral("/NFCe/Transmitidas"), {chave + QStringLiteral("-nfe.xml")},
                          QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(arquivos.hasNext());
    QFile xml(arquivos.next());
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    ASSERT_TRUE(xml.readAll().contains(corvane::nfce::XNomeHomologacao.toUtf8()));

    const ModuloDoPrograma modulo(v);
    devices::LiberaImpressora();
    const qsizetype antes = v.papel().size();
    tecla(v.tela->ed_barra(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(v.tela->pn_numero_cupom()->isVisible());
    tecla(v.tela->ed_numero_cupom(), Qt::Key_Return); // 0: the last coupon
    EXPECT_EQ(v.tela->sessao().mensagem(), QStringLiteral("DANFE REIMPRESSO SEM OS ITENS"));

    const QByteArray danfe = v.papel().mid(antes);
    ASSERT_FALSE(danfe.isEmpty());
    EXPECT_TRUE(danfe.endsWith(QByteArray("\x1D\x56\x42\x00", 4)));
    EXPECT_TRUE(danfe.contains("123.456.789-09 MARIA DA SILVA")) << danfe.toStdString();
    EXPECT_FALSE(danfe.contains("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO"));
    EXPECT_FALSE(danfe.contains("FEIJAO CARIOCA"));
    EXPECT_FALSE(danfe.contains("ARROZ BRANCO"));
}

// The reprint on a 48 mm printer (TIPODANFENFCE 2) comes out on the sale's paper: the 48 mm
// template, 32 columns, where the default one would print 48. And a number no coupon has (2: the
// note's number, which the DANFE shows, not the coupon's) prints nothing and says what was not
// found, on the message line and in the log; a cancelled coupon prints nothing and says so.
TEST(PapelDaVenda, ReimpressaoNoPapelDoTerminalENumeroQueNaoEhDeCupom)
{
    VendaNoPapel v(VendaNoPapel::Hoje);
    ASSERT_TRUE(v.emissao->pronta());
    v.mostra();
    v.vende();
    if (HasFatalFailure())
        return;
    const ModuloDoPrograma modulo(v);
    v.f.exec(QStringLiteral("UPDATE PARAMETROS SET TIPODANFENFCE = 2 WHERE COD_CAIXA = 1"));
    ASSERT_EQ(v.f.valor(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE NUMERO = '000002'")).toInt(), 0);
    devices::LiberaImpressora();

    qsizetype antes = v.papel().size();
    tecla(v.tela->ed_barra(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    tecla(v.tela->ed_numero_cupom(), Qt::Key_Return); // 0: the last coupon
    EXPECT_EQ(v.tela->sessao().mensagem(), QStringLiteral("DANFE REIMPRESSO SEM OS ITENS"));
    const QByteArray danfe = v.papel().mid(antes);
    ASSERT_FALSE(danfe.isEmpty());
    EXPECT_TRUE(danfe.contains("MARIA DA SILVA"));
    EXPECT_EQ(colunas(danfe), 32) << corvane::nfce::teste::Decodificar(danfe).texto.toStdString();

    antes = v.papel().size();
    tecla(v.tela->ed_barra(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    preenche(v.tela->ed_numero_cupom(), QStringLiteral("2"));
    EXPECT_EQ(v.tela->sessao().mensagem(), QStringLiteral("CUPOM 2 NÃO ENCONTRADO"));
    EXPECT_FALSE(v.tela->pn_numero_cupom()->isVisible());
    EXPECT_EQ(v.papel().size(), antes);
    beforeOutput();
    QFile log(v.f.pasta.path() + QStringLiteral("/logPDV.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logAntes = QString::fromLatin1(log.readAll());
    EXPECT_TRUE(logAntes.contains(QStringLiteral("Reimpressão do cupom: cupom 2 não encontrado")));
    log.close();

    // The note cancelled since: nothing printed, and the cashier is told why (and the log).
    v.f.exec(QStringLiteral("UPDATE CUPOM SET NFCE_CANCELADA = 'S', CANCELADO = 1"));
    const QString numero = v.f.valor(QStringLiteral("SELECT NUMERO FROM CUPOM")).toString().trimmed();
    antes = v.papel().size();
    tecla(v.tela->ed_barra(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    tecla(v.tela->ed_numero_cupom(), Qt::Key_Return);
    EXPECT_EQ(v.tela->sessao().mensagem(), QStringLiteral("CUPOM %1 CANCELADO: NÃO É REIMPRESSO").arg(numero));
    EXPECT_EQ(v.papel().size(), antes);
    beforeOutput();
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(log.readAll())
                    .contains(QStringLiteral("Reimpressão do cupom: cupom %1 cancelado, não reimpresso").arg(numero)));
}

} // namespace
} // namespace corvane::sale::teste
