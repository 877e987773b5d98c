// The companion order module driving a real sale screen on a real local database: a scripted
// peer drops the order and the command into the module folder and waits for the reply; the
// order is sold through the sale's own closing, the coupon carries the order number, the
// kitchen printer's port gets one slip per item. Orders the till must refuse are answered
// "ERRO". The catalogue exports equal golden Windows-1252 files.
#include "../fixture_venda.h"
#include "peer_modulo.h"
#include "../nfce/emissao_simulada.h"

#include "core/aprovacaosupervisor.h"
#include "sale/ui/fechamentovenda.h"
#include "backoffice/registro.h"
#include "backoffice/till/fechamentostore.h"
#include "backoffice/till/resumofechamento.h"
#include "backoffice/till/tfrmcaixa_fechamento.h"
#include "platform/core/paths.h"
#include "sale/module/arquivosmodulo.h"
#include "sale/module/exportacoesmodulo.h"
#include "sale/fuel/postovenda.h"
#include "sale/module/modulovenda.h"
#include "sale/ui/painelfechamento.h"
#include "sale/ui/registro.h"
#include "sale/ui/tfrmvenda.h"
#include "support/golden.h"
#include "support/servidor_firebird.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

namespace corvane::sale::teste {
namespace {

using namespace modulo;

// A file of the readers' fixtures (inputs that once crashed a reader).
QByteArray fixtura(const char *nome)
{
    QFile f(QStringLiteral(CORVANE_TEST_DATA_DIR "/leitores/") + QString::fromLatin1(nome));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// print, delivery, NFC-e, discount, surcharge, customer, document, fee, name flag
QStringList cabecalhoReceita() { return {"true", "false", "false", "0", "0", "-1", "SEMCPF", "0", "false"}; }

QList<ItemXml> itensPedido()
{
    return {{"AC", "ACAI COM BANANA", "M", {"Açaí", "Banana"}, {{"Granola", "GRAB"}, {"Leite condensado", "EXT1"}}},
            {"MO", "MORANGO", "G", {"Morango"}, {}}};
}

struct TelaModulo
{
    FixtureVenda &f;
    std::unique_ptr<TfrmVenda> tela;
    explicit TelaModulo(FixtureVenda &fixture, int modoNFCe = 1) : f(fixture)
    {
        test::AmbienteTeste &g = f.ambiente;
        g.ModuloAtivado = true;
        g.ModoNFCe = modoNFCe;
        g.FormasDinheiro = QStringList{QStringLiteral("DINHEIRO")};
        g.FormasCheque = QStringList{QStringLiteral("CHEQUE")};
        g.PortaImpressoraCozinha = QStringLiteral("COZINHA");
        f.duasCasas();
        f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1, IMPRESSORA_PORTA = 'LPT1', "
                              "TEXTO_RODAPE = 'VOLTE SEMPRE' WHERE COD_CAIXA = 1;"
                              "UPDATE PARAMETROS SET MODULO_NUMPED = 50, MODULO_BRIVANTA_NUMBAT = 9 WHERE COD_CAIXA = 2;"
                              "INSERT INTO ESTOQUE (CODIGO, NOME, COD_BARRA, REFERENCIA, UNIDADE, CST, CSOSN, CFOP, "
                              "ALIQUOTA, ESTOQUE, PRECO_VENDA, SITUACAO) VALUES "
                              "(30, 'ACAI M', '7891000103005', 'ACM', 'UN', '060', '102', '5102', 0, 50, 12.00, 0);"
                              "INSERT INTO ESTOQUE (CODIGO, NOME, COD_BARRA, REFERENCIA, UNIDADE, CST, CSOSN, CFOP, "
                              "ALIQUOTA, ESTOQUE, PRECO_VENDA, SITUACAO) VALUES "
                              "(31, 'MORANGO G', '7891000103104', 'MOG', 'UN', '060', '102', '5102', 0, 50, 15.00, 0);"
                              "INSERT INTO ESTOQUE (CODIGO, NOME, COD_BARRA, REFERENCIA, UNIDADE, CST, CSOSN, CFOP, "
                              "ALIQUOTA, ESTOQUE, PRECO_VENDA, SITUACAO) VALUES "
                              "(32, 'LEITE CONDENSADO', '7891000103203', 'EXT1', 'UN', '060', '102', '5102', 0, 50, "
                              "2.00, 0)"));
        QDir().mkpath(f.pasta.path() + QStringLiteral("/Report"));
        for (const char *m : {"impbrivantaBatido.fr3", "impbrivantaSenha.fr3"})
            QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/report/") + QString::fromLatin1(m),
                        f.pasta.path() + QStringLiteral("/Report/") + QString::fromLatin1(m));
        QDir().mkpath(pastaComandos());
        // A command left from before the screen opened is emptied with the folder.
        PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/COMANDO0.xml"), "<CORVANE><tipo>0</tipo></CORVANE>");
        registrarJanelasVenda(f.ambiente);
        // The plug-ins, as the program's composition registers them.
        combustivel::registrarPostoVenda();
        modulo::registrarModuloVenda();
        abre();
    }
    // The sale screen and its module, as the program opens them.
    void abre()
    {
        tela = std::make_unique<TfrmVenda>(nullptr, f.ambiente, f.db);
        tela->sessao().setEspera([](int) {});
        tela->sessao().setBalanca(nullptr);
        tela->sessao().Inicializa();
        tela->show();
        QApplication::processEvents();
        tela->tmrModulo().stop(); // the peer ticks it
    }
    // The program ended and started again: the screen and its module gone, then opened anew.
    void reinicia()
    {
        tela.reset();
        abre();
    }
    ~TelaModulo()
    {
        tela.reset();
        janelasVenda().limpa();
    }
    QByteArray porta(const QString &nome) const
    {
        QFile p(f.pasta.path() + QLatin1Char('/') + nome + QStringLiteral(".txt"));
        return p.open(QIODevice::ReadOnly) ? p.readAll() : QByteArray();
    }
};

TEST(ModuloVenda, PedidoDeDoisItensVendidoComNumeroDoPedidoESlipsNaCozinha)
{
    FixtureVenda f;
    TelaModulo t(f);
    EXPECT_FALSE(QFile::exists(pastaComandos() + QStringLiteral("/COMANDO0.xml")));
    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV7.xml"),
                         pedidoXml(cabecalhoReceita(), {{1, "30,00"}}, itensPedido()));
    const QByteArray r = PeerRoteiro::envia(*t.tela, QStringLiteral("7"), 99, QStringLiteral("REALIZAR"));
    EXPECT_EQ(r, documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("1")));

    // Sold through the sale's closing, with the order's number on the coupon.
    EXPECT_FALSE(t.tela->sessao().EstadoCupom.aberto);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE NUMPED = 1 AND VALOR_TOTAL = 29")), 1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM")), 3); // two drinks and one extra
    EXPECT_EQ(f.ambiente.ModoNFCe, 1); // the order's receipt choice did not stay
    // This terminal's counters only.
    EXPECT_EQ(f.valor(QStringLiteral("SELECT MODULO_NUMPED || '/' || MODULO_BRIVANTA_NUMBAT FROM PARAMETROS "
                                     "WHERE COD_CAIXA = 1")).toString(),
              QStringLiteral("2/2"));
    EXPECT_EQ(f.valor(QStringLiteral("SELECT MODULO_NUMPED || '/' || MODULO_BRIVANTA_NUMBAT FROM PARAMETROS "
                                     "WHERE COD_CAIXA = 2")).toString(),
              QStringLiteral("50/9"));
    // One preparation slip per item on the kitchen printer; the order number on the receipt printer.
    const QByteArray cozinha = t.porta(QStringLiteral("COZINHA"));
    EXPECT_EQ(cozinha.count("PEDIDO 1"), 2) << cozinha.constData();
    EXPECT_TRUE(cozinha.contains("ACAI COM BANANA"));
    EXPECT_TRUE(cozinha.contains("Granola, Leite condensado,"));
    EXPECT_TRUE(cozinha.contains("MORANGO"));
    const QByteArray recibo = t.porta(QStringLiteral("LPT1"));
    EXPECT_TRUE(recibo.contains("Pedido: 1")) << recibo.constData();
    EXPECT_TRUE(recibo.contains("VOLTE SEMPRE"));
    EXPECT_FALSE(QFile::exists(pastaComandos() + QStringLiteral("/ENV7.xml")));
    EXPECT_FALSE(QFile::exists(pastaComandos() + QStringLiteral("/COMANDO7.xml")));

    // The counters as the companion reads them.
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("8"), 2),
              documentoResposta(2, QStringLiteral("OK"), QStringLiteral("2")));
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("9"), 3),
              documentoResposta(3, QStringLiteral("OK"), QStringLiteral("2")));

    // The last coupon cancelled (command 4): its made-to-order items leave this terminal's count.
    f.exec(QStringLiteral("UPDATE CUPOM_ITEM SET GRADE_CODBARRAS = 'BVB' || COD_PRODUTO WHERE COD_PRODUTO IN (30, 31)"));
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("10"), 4),
              documentoResposta(4, QStringLiteral("OK"), QString()));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE NUMPED = 1 AND CANCELADO = 1")), 1);
    EXPECT_EQ(f.valor(QStringLiteral("SELECT MODULO_BRIVANTA_NUMBAT FROM PARAMETROS WHERE COD_CAIXA = 1")).toInt(), 0);
    EXPECT_EQ(f.valor(QStringLiteral("SELECT MODULO_BRIVANTA_NUMBAT FROM PARAMETROS WHERE COD_CAIXA = 2")).toInt(), 9);
}

TEST(ModuloVenda, PedidosRecusadosRespondemErro)
{
    const struct
    {
        const char *nome;
        QByteArray pedido; // empty: no order file
        const char *erro;
    } casos[] = {
        {"no order file", {}, "Pedido não encontrado : 'ENV5.xml'"},
        {"unknown product", pedidoXml(cabecalhoReceita(), {{1, "30"}}, {{"ZZ", "X", "M", {}, {}}}),
         "Produto não encontrado : 'ZZM'"},
        {"unknown extra",
         pedidoXml(cabecalhoReceita(), {{1, "30"}}, {{"AC", "ACAI", "M", {}, {{"Mel", "MEL9"}}}}),
         "EXTRA não encontrado : 'MEL9'"},
        {"payment index beyond the list", pedidoXml(cabecalhoReceita(), {{7, "30"}}, {{"MO", "M", "G", {}, {}}}),
         "Forma de pagamento inválida : '7'"},
        {"customer not registered",
         pedidoXml({"true", "false", "false", "0", "0", "999", "SEMCPF", "0", "false"}, {{1, "30"}},
                   {{"MO", "M", "G", {}, {}}}),
         "Cliente não encontrado : '999'"},
        {"boolean that is not one",
         pedidoXml({"talvez", "false", "false", "0", "0", "-1", "SEMCPF", "0", "false"}, {{1, "30"}},
                   {{"MO", "M", "G", {}, {}}}),
         "'talvez' não é um valor booleano válido"},
        // 20,000 nested elements in 60 KB: read one call per level, they overflowed the stack.
        {"nesting past the limit", fixtura("pedido-aninhado.xml"),
         "Pedido inválido : 'elementos aninhados em mais de 16 níveis'"},
        {"file past the size cap",
         pedidoXml(cabecalhoReceita(), {{1, "30"}}, {{"MO", QString(TamanhoMaximoArquivoModulo, u'M'), "G", {}, {}}}),
         "Pedido inválido : 'arquivo maior que 1048576 bytes'"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        FixtureVenda f;
        TelaModulo t(f);
        if (!c.pedido.isEmpty())
            PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV5.xml"), c.pedido);
        const QByteArray r = PeerRoteiro::envia(*t.tela, QStringLiteral("5"), 99, QStringLiteral("REALIZAR"));
        EXPECT_EQ(r, documentoResposta(99, QStringLiteral("ERRO"), QString::fromUtf8(c.erro)));
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 0);
        EXPECT_EQ(f.valor(QStringLiteral("SELECT MODULO_NUMPED FROM PARAMETROS WHERE COD_CAIXA = 1")).toInt(), 1);
        // "CANCELA" abandons what was begun.
        const QByteArray cancela = PeerRoteiro::envia(*t.tela, QStringLiteral("5"), 99, QStringLiteral("CANCELA"));
        EXPECT_EQ(cancela, documentoResposta(99, QStringLiteral("CANCELA"), QString()));
        EXPECT_FALSE(t.tela->sessao().EstadoCupom.aberto);
    }
}

// A registered customer whose city is missing from the municipalities is still the sale's
// customer; a closing that refuses the payment is the order's error, told by the closing itself.
TEST(ModuloVenda, ClienteSemMunicipioEFechamentoRecusado)
{
    FixtureVenda f;
    TelaModulo t(f);
    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV1.xml"),
                         pedidoXml({"true", "false", "false", "0", "0", "7", "", "0", "false"}, {{1, "20"}},
                                   {{"MO", "MORANGO", "G", {}, {}}}));
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("1"), 99, QStringLiteral("REALIZAR")),
              documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("1")));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE COD_CLIENTE = 7")), 1);

    // 10,00 for 15,00: the closing does not store it, and nothing is counted.
    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV2.xml"),
                         pedidoXml(cabecalhoReceita(), {{1, "10"}}, {{"MO", "MORANGO", "G", {}, {}}}));
    const QByteArray r = PeerRoteiro::envia(*t.tela, QStringLiteral("2"), 99, QStringLiteral("REALIZAR"));
    EXPECT_TRUE(r.contains("<resposta>ERRO</resposta>\n    <mensagem>Erro na venda : '")) << r.constData();
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 1);
    EXPECT_EQ(f.valor(QStringLiteral("SELECT MODULO_NUMPED FROM PARAMETROS WHERE COD_CAIXA = 1")).toInt(), 2);
    EXPECT_TRUE(QFile::exists(pastaComandos() + QStringLiteral("/ENV2.xml"))); // kept for "CONTINUA"
    // "CONTINUA" cancels what was begun and sells the order again, paid in full this time.
    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV2.xml"),
                         pedidoXml(cabecalhoReceita(), {{1, "15"}}, {{"MO", "MORANGO", "G", {}, {}}}));
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("2"), 99, QStringLiteral("CONTINUA")),
              documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("2")));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE NUMPED = 2 AND CANCELADO = 0")), 1);
}

// The terminal asks a supervisor to cancel a coupon: nobody is at the till, so "CONTINUA" cancels
// what was begun without one and sells the order once; "CANCELA" is answered once the coupon is
// cancelled, and a cancellation the printer refuses is the error, the coupon still open.
TEST(ModuloVenda, ContinuaECancelaSemSupervisorNaCaixa)
{
    FixtureVenda f;
    TelaModulo t(f);
    f.ambiente.AutorizaCanCupom = true;
    const auto vendeCurto = [&](const QString &id) {
        PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV") + id + QStringLiteral(".xml"),
                             pedidoXml(cabecalhoReceita(), {{1, "10"}}, {{"MO", "MORANGO", "G", {}, {}}}));
        const QByteArray r = PeerRoteiro::envia(*t.tela, id, 99, QStringLiteral("REALIZAR"));
        EXPECT_TRUE(r.contains("<resposta>ERRO</resposta>")) << r.constData();
        EXPECT_TRUE(t.tela->sessao().EstadoCupom.aberto);
    };
    vendeCurto(QStringLiteral("1"));
    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV1.xml"),
                         pedidoXml(cabecalhoReceita(), {{1, "15"}}, {{"MO", "MORANGO", "G", {}, {}}}));
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("1"), 99, QStringLiteral("CONTINUA")),
              documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("1")));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 1")), 1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0 AND NUMPED = 1 "
                                     "AND VALOR_TOTAL = 15 AND QTDE_ITEM = 1")),
              1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM I JOIN CUPOM C ON C.CODIGO = I.COD_CUPOM "
                                     "WHERE C.CANCELADO = 0")),
              1);

    vendeCurto(QStringLiteral("2"));
    const QString porta = t.tela->sessao().PortaImpressora;
    t.tela->sessao().PortaImpressora = QStringLiteral("/dev/corvane_porta_inexistente");
    const QByteArray recusado = PeerRoteiro::envia(*t.tela, QStringLiteral("2"), 99, QStringLiteral("CANCELA"));
    EXPECT_TRUE(recusado.contains("<resposta>ERRO</resposta>\n    <mensagem>Erro de cancelamento de cupom : '"))
        << recusado.constData();
    EXPECT_TRUE(t.tela->sessao().EstadoCupom.aberto);
    t.tela->sessao().PortaImpressora = porta;
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("2"), 99, QStringLiteral("CANCELA")),
              documentoResposta(99, QStringLiteral("CANCELA"), QString()));
    EXPECT_FALSE(t.tela->sessao().EstadoCupom.aberto);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 1")), 2);
    EXPECT_FALSE(QFile::exists(pastaComandos() + QStringLiteral("/ENV2.xml")));
}

TEST(ModuloVenda, ReimpressaoSemPedidoCorrespondenteRespondeErro)
{
    FixtureVenda f;
    TelaModulo t(f);
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("3"), 12, QStringLiteral("41")),
              documentoResposta(12, QStringLiteral("ERRO"), QStringLiteral("Erro de reimpressao de cupom : '?'")));
}

// With the marker file "ModuloNFCePorForma" the payments choose the document: an order paid
// only with the first form is a receipt even when it asks for the NFC-e; one paid otherwise takes
// the NFC-e road (here no issuer is configured, so the closing says so).
TEST(ModuloVenda, MarcadorEscolheODocumentoPelasFormas)
{
    FixtureVenda f;
    TelaModulo t(f);
    QFile marcador(f.pasta.path() + QStringLiteral("/ModuloNFCePorForma"));
    ASSERT_TRUE(marcador.open(QIODevice::WriteOnly));
    marcador.close();
    const QList<ItemXml> item{{"MO", "MORANGO", "G", {}, {}}};
    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV1.xml"),
                         pedidoXml({"true", "false", "true", "0", "0", "-1", "SEMCPF", "0", "false"}, {{1, "15"}}, item));
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("1"), 99, QStringLiteral("REALIZAR")),
              documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("1")));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE NUMPED = 1 AND OFFLINE = 2")), 1);

    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV2.xml"),
                         pedidoXml(cabecalhoReceita(), {{1, "5"}, {2, "10"}}, item));
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("2"), 99, QStringLiteral("REALIZAR")),
              documentoResposta(99, QStringLiteral("ERRO"), QStringLiteral("Erro na venda : 'NFC-E INDISPONÍVEL NESTE TERMINAL!'")));
    EXPECT_EQ(f.ambiente.ModoNFCe, 1);
}

// The screen's showing with the till open starts the companion of the program folder, with
// "-nf" on the non-fiscal instance.
TEST(ModuloVenda, CompanheiroIniciadoComATela)
{
    FixtureVenda f;
    const QString programa = f.pasta.path() + QStringLiteral("/corvane_module.exe");
    const QString marca = f.pasta.path() + QStringLiteral("/iniciado.txt");
    {
        QFile script(programa);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"[$*]\" >> \"$(dirname \"$0\")/iniciado.txt\"\n");
    }
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    f.ambiente.CaixaAberto = true;
    {
        TelaModulo t(f, 0);
        QFile m(marca);
        const QDeadlineTimer prazo(5000);
        while (!m.exists() && !prazo.hasExpired())
            QThread::msleep(20);
        ASSERT_TRUE(m.open(QIODevice::ReadOnly));
        EXPECT_EQ(m.readAll(), QByteArray("[-nf]\n"));
    }
    f.ambiente.CaixaAberto = false;
}

// An order that asks for no printed document: the receipt is not printed, the order-number slip
// is; the next order prints again (the choice held for its own sale).
TEST(ModuloVenda, PedidoSemImpressaoDoCupom)
{
    FixtureVenda f;
    TelaModulo t(f);
    const QList<ItemXml> item{{"MO", "MORANGO", "G", {}, {}}};
    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV1.xml"),
                         pedidoXml({"false", "false", "false", "0", "0", "-1", "SEMCPF", "0", "false"}, {{1, "15"}}, item));
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("1"), 99, QStringLiteral("REALIZAR")),
              documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("1")));
    QByteArray recibo = t.porta(QStringLiteral("LPT1"));
    EXPECT_TRUE(recibo.contains("Pedido: 1")) << recibo.constData();
    EXPECT_FALSE(recibo.contains("C O M P R O V A N T E")) << recibo.constData();
    EXPECT_TRUE(t.tela->sessao().ImprimeCupomModulo);

    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV2.xml"), pedidoXml(cabecalhoReceita(), {{1, "15"}}, item));
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("2"), 99, QStringLiteral("REALIZAR")),
              documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("2")));
    recibo = t.porta(QStringLiteral("LPT1"));
    EXPECT_EQ(recibo.count("C O M P R O V A N T E"), 1) << recibo.constData();
}

// A delivery order: its fee is paid with the sale, out of the change, and the note carries the
// delivery (home delivery, the consumer's address as the place, the fee as freight); the next
// order, no delivery, pays no fee.
TEST(ModuloVenda, PedidoDeliveryPagaATaxaENotaLevaAEntrega)
{
    FixtureVenda f;
    TelaModulo t(f);
    f.exec(QStringLiteral("UPDATE PARAMETROS SET NFCE_NUMERO = 300 WHERE COD_CAIXA = 1;"
                          "UPDATE CLIENTE SET END_NUM = '10', CEP = '78005000', CIDADE = 'CUIABA', UF = 'MT' "
                          "WHERE CODIGO = 7;"
                          "INSERT INTO MUNICIPIOS (CODIGO_MUNICIPIO, DESCRICAO, UF) VALUES ('5103403', 'CUIABA', 'MT')"));
    EmissaoSimulada emissao(f, f.ambiente.FormasDinheiro.value(), true);
    ASSERT_TRUE(emissao.pronta());
    janelasVenda().responde<EmissorNFCeFechamento>(
        [&](TfrmVenda &) -> EmissorDocumento * { return emissao.emissor.get(); });
    const QList<ItemXml> item{{"MO", "MORANGO", "G", {}, {}}};

    // print: false, delivery: true, NFC-e: true, customer 7, fee 5,00; 25,00 paid for 15,00.
    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV1.xml"),
                         pedidoXml({"false", "true", "true", "0", "0", "7", "", "5,00", "false"}, {{1, "25,00"}}, item));
    ASSERT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("1"), 99, QStringLiteral("REALIZAR")),
              documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("1")));
    // The fee is part of what the coupon charged: its total, what was paid and the change add up,
    // the products' value and the fee each in its own column.
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE NUMPED = 1 AND VALOR_PRODUTO = 15 "
                                     "AND VALOR_FRETE = 5 AND VALOR_TOTAL = 20 AND VALOR_PAGO = 25 AND VALOR_TROCO = 5")),
              1)
        << f.valor(QStringLiteral("SELECT VALOR_PRODUTO || '/' || VALOR_TOTAL || '/' || VALOR_PAGO || '/' || VALOR_TROCO "
                                  "FROM CUPOM")).toString().toStdString();
    // The receipt printer's totals block adds up too.
    const QByteArray recibo = t.porta(QStringLiteral("LPT1"));
    EXPECT_TRUE(recibo.contains("TAXA DE ENTREGA....................: 5,00")) << recibo.constData();
    EXPECT_TRUE(recibo.contains("TOTAL..............................: 20,00")) << recibo.constData();
    // The till's closing finds the coupon's total in its payments: no "coupon without forms".
    {
        using namespace backoffice::till;
        const Periodo dia{QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDateTime(QDate(2100, 1, 1), QTime(0, 0)), {}};
        const FechamentoDetalhado r = MontaFechamentoDetalhado(FechamentoStore(f.db), dia, DadosRegistro{});
        QStringList linhas;
        for (const LinhaResumo &l : r.linhas)
            linhas << l.rotulo + QLatin1Char('=') + l.valor;
        EXPECT_FALSE(linhas.join(QLatin1Char('|')).contains(QStringLiteral("Cupons sem Formas")))
            << linhas.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(linhas.contains(QStringLiteral("Total=20,00"))) << linhas.join(QLatin1Char('|')).toStdString();
    }
    const QStringList notas = emissao.sim.recorded(QStringLiteral("-autorizacao-dados.xml"));
    ASSERT_EQ(notas.size(), 1);
    QFile arquivo(notas.first());
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray nota = arquivo.readAll();
    for (const char *trecho : {"<indPres>4</indPres>", "<modFrete>1</modFrete>", "<vFrete>5.00</vFrete>",
                               "<vNF>20.00</vNF>", "<vTroco>5.00</vTroco>", "<entrega>"})
        EXPECT_TRUE(nota.contains(trecho)) << trecho << "\n" << nota.constData();
    EXPECT_TRUE(t.porta(QStringLiteral("COZINHA")).contains("Delivery"));

    // Paid short of the fee: refused by the closing, nothing stored.
    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV2.xml"),
                         pedidoXml({"false", "true", "false", "0", "0", "7", "", "5,00", "false"}, {{1, "18,00"}}, item));
    const QByteArray curto = PeerRoteiro::envia(*t.tela, QStringLiteral("2"), 99, QStringLiteral("REALIZAR"));
    EXPECT_TRUE(curto.contains("<resposta>ERRO</resposta>")) << curto.constData();
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 1);

    // The next order is no delivery: 20,00 for 15,00 gives 5,00 back, no fee kept from before.
    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV2.xml"),
                         pedidoXml(cabecalhoReceita(), {{1, "20,00"}}, item));
    ASSERT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("2"), 99, QStringLiteral("CONTINUA")),
              documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("2")));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE NUMPED = 2 AND CANCELADO = 0 "
                                     "AND VALOR_PAGO = 20 AND VALOR_TROCO = 5")),
              1);
}

// A delivery order with no identified recipient is refused (787) whatever the retries: the
// companion is answered with that reason, the message line is no longer the note's "AGUARDE...",
// and the order sold again with its customer (CONTINUA, same order number) sends the kitchen no
// second slip.
TEST(ModuloVenda, EntregaRecusadaRespondeOMotivoEImprimeOPreparoUmaVez)
{
    FixtureVenda f;
    TelaModulo t(f);
    f.exec(QStringLiteral("UPDATE PARAMETROS SET NFCE_NUMERO = 300 WHERE COD_CAIXA = 1;"
                          "UPDATE CLIENTE SET END_NUM = '10', CEP = '78005000', CIDADE = 'CUIABA', UF = 'MT' "
                          "WHERE CODIGO = 7;"
                          "INSERT INTO MUNICIPIOS (CODIGO_MUNICIPIO, DESCRICAO, UF) VALUES ('5103403', 'CUIABA', 'MT')"));
    EmissaoSimulada emissao(f, f.ambiente.FormasDinheiro.value(), true);
    ASSERT_TRUE(emissao.pronta());
    // The issuer's steps on the screen's message line, as the program gives them.
    emissao.mensagem = [&t](const QString &texto) { t.tela->sessao().Imprime_display(texto, CorMensagem::Branco); };
    janelasVenda().responde<EmissorNFCeFechamento>(
        [&](TfrmVenda &) -> EmissorDocumento * { return emissao.emissor.get(); });
    const QList<ItemXml> itens{{"MO", "MORANGO", "G", {}, {}}, {"AC", "ACAI", "M", {}, {}}};

    // No customer, no document: a home delivery with nobody to deliver to.
    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV4.xml"),
                         pedidoXml({"false", "true", "true", "0", "0", "-1", "SEMCPF", "5,00", "false"},
                                   {{1, "40,00"}}, itens));
    const QByteArray r = PeerRoteiro::envia(*t.tela, QStringLiteral("4"), 99, QStringLiteral("REALIZAR"));
    EXPECT_TRUE(r.contains("<resposta>ERRO</resposta>")) << r.constData();
    EXPECT_TRUE(r.contains("787")) << r.constData();
    EXPECT_TRUE(QString::fromUtf8(r).contains(QStringLiteral("sem a identificação do destinatário"))) << r.constData();
    EXPECT_FALSE(r.contains("tentar novamente")) << r.constData();
    EXPECT_FALSE(t.tela->sessao().mensagem().contains(QStringLiteral("AGUARDE")))
        << t.tela->sessao().mensagem().toStdString();
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 0);
    EXPECT_EQ(t.porta(QStringLiteral("COZINHA")).count("PEDIDO 1"), 2);

    // Mended by the companion: the same order, its customer named, sold again.
    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV4.xml"),
                         pedidoXml({"false", "true", "true", "0", "0", "7", "", "5,00", "false"}, {{1, "40,00"}}, itens));
    ASSERT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("4"), 99, QStringLiteral("CONTINUA")),
              documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("1")));
    const QByteArray cozinha = t.porta(QStringLiteral("COZINHA"));
    EXPECT_EQ(cozinha.count("PEDIDO 1"), 2) << cozinha.constData(); // one slip per item, once
    EXPECT_EQ(cozinha.count("MORANGO"), 1) << cozinha.constData();

    // The next order, number 2, has its own slips.
    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV5.xml"),
                         pedidoXml(cabecalhoReceita(), {{1, "15"}}, {{"MO", "MORANGO", "G", {}, {}}}));
    ASSERT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("5"), 99, QStringLiteral("REALIZAR")),
              documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("2")));
    EXPECT_EQ(t.porta(QStringLiteral("COZINHA")).count("PEDIDO 2"), 1);
}

// The kitchen's memory of an order outlives the program: the delivery order refused (787), the
// program ended and started again, the same order sold again sends the kitchen no second slip;
// the order sold leaves no memory behind, and the next order, after another restart, gets its own.
TEST(ModuloVenda, PreparoDoPedidoNaoSaiDeNovoDepoisDeReiniciarOPrograma)
{
    FixtureVenda f;
    TelaModulo t(f);
    f.exec(QStringLiteral("UPDATE PARAMETROS SET NFCE_NUMERO = 300 WHERE COD_CAIXA = 1;"
                          "UPDATE CLIENTE SET END_NUM = '10', CEP = '78005000', CIDADE = 'CUIABA', UF = 'MT' "
                          "WHERE CODIGO = 7;"
                          "INSERT INTO MUNICIPIOS (CODIGO_MUNICIPIO, DESCRICAO, UF) VALUES ('5103403', 'CUIABA', 'MT')"));
    EmissaoSimulada emissao(f, f.ambiente.FormasDinheiro.value(), true);
    ASSERT_TRUE(emissao.pronta());
    janelasVenda().responde<EmissorNFCeFechamento>(
        [&](TfrmVenda &) -> EmissorDocumento * { return emissao.emissor.get(); });
    const QList<ItemXml> itens{{"MO", "MORANGO", "G", {}, {}}, {"AC", "ACAI", "M", {}, {}}};

    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV4.xml"),
                         pedidoXml({"false", "true", "true", "0", "0", "-1", "SEMCPF", "5,00", "false"},
                                   {{1, "40,00"}}, itens));
    const QByteArray r = PeerRoteiro::envia(*t.tela, QStringLiteral("4"), 99, QStringLiteral("REALIZAR"));
    ASSERT_TRUE(r.contains("787")) << r.constData();
    ASSERT_EQ(t.porta(QStringLiteral("COZINHA")).count("PEDIDO 1"), 2);

    t.reinicia();
    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV4.xml"),
                         pedidoXml({"false", "true", "true", "0", "0", "7", "", "5,00", "false"}, {{1, "40,00"}}, itens));
    ASSERT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("4"), 99, QStringLiteral("CONTINUA")),
              documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("1")));
    const QByteArray cozinha = t.porta(QStringLiteral("COZINHA"));
    EXPECT_EQ(cozinha.count("PEDIDO 1"), 2) << cozinha.constData(); // one slip per item, once
    EXPECT_EQ(cozinha.count("MORANGO"), 1) << cozinha.constData();
    EXPECT_FALSE(QFile::exists(f.pasta.path() + QStringLiteral("/PedidoCozinha.txt")));

    t.reinicia();
    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV5.xml"),
                         pedidoXml(cabecalhoReceita(), {{1, "15"}}, {{"MO", "MORANGO", "G", {}, {}}}));
    ASSERT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("5"), 99, QStringLiteral("REALIZAR")),
              documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("2")));
    EXPECT_EQ(t.porta(QStringLiteral("COZINHA")).count("PEDIDO 2"), 1);
    EXPECT_EQ(t.porta(QStringLiteral("COZINHA")).count("MORANGO"), 2);
}

// An order never joins another order's items: order A refused (its discount) keeps its items on
// the till, and order B sent as a new order is refused naming A, with nothing stored; continued,
// B is sold alone for its own total and A's items are cancelled.
TEST(ModuloVenda, PedidoNovoNaoSeJuntaAosItensDeOutroPedido)
{
    FixtureVenda f;
    f.ambiente.AutorizaDescAcres = true;
    f.ambiente.DescAcres = QStringLiteral("1111");
    TelaModulo t(f);
    // A: MORANGO 15,00 with a discount of the whole sale, which the till refuses.
    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV1.xml"),
                         pedidoXml({"true", "false", "false", "15,00", "0", "-1", "SEMCPF", "0", "false"},
                                   {{1, "15,00"}}, {{"MO", "MORANGO", "G", {}, {}}}));
    const QByteArray a = PeerRoteiro::envia(*t.tela, QStringLiteral("1"), 99, QStringLiteral("REALIZAR"));
    ASSERT_TRUE(a.contains("<resposta>ERRO</resposta>")) << a.constData();
    ASSERT_TRUE(t.tela->sessao().EstadoCupom.aberto);

    // B: ACAI 12,00, a new order while A's items are open.
    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV2.xml"),
                         pedidoXml(cabecalhoReceita(), {{1, "12,00"}}, {{"AC", "ACAI", "M", {}, {}}}));
    const QByteArray recusado =
        documentoResposta(99, QStringLiteral("ERRO"), QStringLiteral("Pedido em aberto : 'pedido 1 de ENV1.xml'"));
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("2"), 99, QStringLiteral("REALIZAR")), recusado);
    EXPECT_TRUE(t.tela->sessao().EstadoCupom.aberto);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 0);

    // The companion continues: A's coupon cancelled, B sold alone.
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("2"), 99, QStringLiteral("CONTINUA")),
              documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("1")));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0")), 1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0 AND NUMPED = 1 "
                                     "AND VALOR_TOTAL = 12 AND QTDE_ITEM = 1")),
              1)
        << f.valor(QStringLiteral("SELECT LIST(VALOR_TOTAL || '/' || CANCELADO) FROM CUPOM")).toString().toStdString();
}

// The kitchen gets each slip of an order once whatever command carries it: the order refused
// under ENV1, then continued under ENV2, sends no second slip. A memory file another program
// folder wrote for an order of the same number and command is none of this till's: its slips
// are printed, never lost.
TEST(ModuloVenda, PreparoLembradoPeloProprioPedido)
{
    const QList<ItemXml> itens{{"MO", "MORANGO", "G", {}, {}}, {"AC", "ACAI", "M", {}, {}}};
    const auto pedido = [&](const char *pago) { return pedidoXml(cabecalhoReceita(), {{1, pago}}, itens); };
    QByteArray outraPasta;
    {
        FixtureVenda f;
        TelaModulo t(f);
        PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV1.xml"), pedido("10,00")); // paid short
        const QByteArray r = PeerRoteiro::envia(*t.tela, QStringLiteral("1"), 99, QStringLiteral("REALIZAR"));
        ASSERT_TRUE(r.contains("<resposta>ERRO</resposta>")) << r.constData();
        ASSERT_EQ(t.porta(QStringLiteral("COZINHA")).count("PEDIDO 1"), 2);
        QFile memoria(f.pasta.path() + QStringLiteral("/PedidoCozinha.txt"));
        ASSERT_TRUE(memoria.open(QIODevice::ReadOnly));
        outraPasta = memoria.readAll();

        PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV2.xml"), pedido("27,00"));
        ASSERT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("2"), 99, QStringLiteral("CONTINUA")),
                  documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("1")));
        const QByteArray cozinha = t.porta(QStringLiteral("COZINHA"));
        EXPECT_EQ(cozinha.count("PEDIDO 1"), 2) << cozinha.constData();
        EXPECT_EQ(cozinha.count("MORANGO"), 1) << cozinha.constData();
    }
    for (const char *texto : {"REALIZAR", "CONTINUA"}) {
        SCOPED_TRACE(texto);
        FixtureVenda f;
        QFile memoria(f.pasta.path() + QStringLiteral("/PedidoCozinha.txt"));
        ASSERT_TRUE(memoria.open(QIODevice::WriteOnly));
        memoria.write(outraPasta);
        memoria.close();
        TelaModulo t(f);
        PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV1.xml"), pedido("27,00"));
        ASSERT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("1"), 99, QString::fromLatin1(texto)),
                  documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("1")));
        const QByteArray cozinha = t.porta(QStringLiteral("COZINHA"));
        EXPECT_EQ(cozinha.count("PEDIDO 1"), 2) << cozinha.constData();
    }
}

// Order A's items left open by an error (paid short), then what comes next: A continued and
// sold, then B; A cancelled by the companion, then B with the same drink on another coupon; the
// program restarted with A's items open (the start cancels them), then B. B is sold alone, for
// its own total and with its own number: never the number A's kitchen slip carried, so the
// kitchen never takes B's slip for A's.
TEST(ModuloVenda, PedidoDepoisDeUmPedidoQueFalhou)
{
    const QList<ItemXml> morango{{"MO", "MORANGO", "G", {}, {}}};
    const struct
    {
        const char *nome;
        // What happens to A after its error: the replies expected, in order.
        std::function<void(TelaModulo &)> depoisDeA;
        const char *numeroB;     // B's order number when sold
        int slipsB;              // B's slips on the kitchen printer, by its order number
        int cuponsCancelados;    // coupons cancelled in the end
    } casos[] = {
        {"A continuado e vendido",
         [&](TelaModulo &t) {
             PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV1.xml"),
                                  pedidoXml(cabecalhoReceita(), {{1, "15"}}, morango));
             EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("1"), 99, QStringLiteral("CONTINUA")),
                       documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("1")));
         },
         "2", 1, 1},
        {"A cancelado pelo companheiro",
         [&](TelaModulo &t) {
             EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("1"), 99, QStringLiteral("CANCELA")),
                       documentoResposta(99, QStringLiteral("CANCELA"), QString()));
         },
         "2", 1, 1},
        {"programa reiniciado com os itens de A abertos",
         [&](TelaModulo &t) {
             // The start's recovery cancels the coupon A's error left open: nothing of A is
             // left on the till for B to join.
             t.reinicia();
             EXPECT_FALSE(t.tela->sessao().EstadoCupom.aberto);
             EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 1")), 1);
         },
         "2", 1, 1},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        FixtureVenda f;
        f.ambiente.AutorizaCanCupom = true;
        TelaModulo t(f);
        PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV1.xml"),
                             pedidoXml(cabecalhoReceita(), {{1, "10"}}, morango));
        const QByteArray a = PeerRoteiro::envia(*t.tela, QStringLiteral("1"), 99, QStringLiteral("REALIZAR"));
        ASSERT_TRUE(a.contains("<resposta>ERRO</resposta>")) << a.constData();
        ASSERT_TRUE(t.tela->sessao().EstadoCupom.aberto);
        ASSERT_EQ(t.porta(QStringLiteral("COZINHA")).count("PEDIDO 1"), 1);
        c.depoisDeA(t);

        PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV3.xml"),
                             pedidoXml(cabecalhoReceita(), {{1, "15"}}, morango));
        EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("3"), 99, QStringLiteral("REALIZAR")),
                  documentoResposta(99, QStringLiteral("REALIZADA"), QString::fromLatin1(c.numeroB)));
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0 AND NUMPED = %1 "
                                         "AND VALOR_TOTAL = 15 AND QTDE_ITEM = 1")
                              .arg(QLatin1String(c.numeroB))),
                  1)
            << f.valor(QStringLiteral("SELECT LIST(NUMERO || ':' || VALOR_TOTAL || '/' || CANCELADO || '/' || "
                                      "COALESCE(NUMPED, 0)) FROM CUPOM"))
                   .toString()
                   .toStdString();
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 1")), c.cuponsCancelados);
        const QByteArray cozinha = t.porta(QStringLiteral("COZINHA"));
        EXPECT_EQ(cozinha.count(QByteArray("PEDIDO ") + c.numeroB), c.slipsB) << cozinha.constData();
        EXPECT_EQ(cozinha.count("PEDIDO 1"), 1) << cozinha.constData(); // A's, once
        EXPECT_FALSE(t.tela->sessao().EstadoCupom.aberto);
        EXPECT_FALSE(QFile::exists(f.pasta.path() + QStringLiteral("/PedidoCozinha.txt")));
    }
}

// An item's preparation slip (command 5) goes to the kitchen with the number of the order being
// made. Sold, the order keeps that number and the next order gets the following one; abandoned
// (CANCELA, here after the program stopped and started again, with nothing on the till), the
// number stays the abandoned order's: the next order's slips carry the following one. A CANCELA
// repeated, or one with no slip out, moves nothing.
TEST(ModuloVenda, NumeroImpressoNaCozinhaNaoVaiParaOutroPedido)
{
    const QByteArray preparo = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CORVANE><item><batido><codigo>MO</codigo>"
                               "<tipo>MORANGO</tipo></batido><tamanho>G</tamanho><Frutas/><extras/></item></CORVANE>";
    const QList<ItemXml> acai{{"AC", "ACAI", "M", {}, {}}};
    const auto numero = [](FixtureVenda &f) {
        return f.valor(QStringLiteral("SELECT MODULO_NUMPED FROM PARAMETROS WHERE COD_CAIXA = 1")).toInt();
    };
    for (const bool vendido : {true, false}) {
        SCOPED_TRACE(vendido ? "sold" : "abandoned");
        FixtureVenda f;
        TelaModulo t(f);
        PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/PED1.xml"), preparo);
        ASSERT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("1"), 5), documentoResposta(5, QStringLiteral("OK"), QString()));
        ASSERT_EQ(t.porta(QStringLiteral("COZINHA")).count("PEDIDO 1"), 1);
        t.reinicia();
        if (vendido) {
            PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV2.xml"),
                                 pedidoXml(cabecalhoReceita(), {{1, "12"}}, acai));
            ASSERT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("2"), 99, QStringLiteral("REALIZAR")),
                      documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("1")));
        } else {
            for (int vez = 0; vez < 2; ++vez)
                ASSERT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("2"), 99, QStringLiteral("CANCELA")),
                          documentoResposta(99, QStringLiteral("CANCELA"), QString()));
        }
        EXPECT_EQ(numero(f), 2);
        EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("3"), 2), documentoResposta(2, QStringLiteral("OK"), QStringLiteral("2")));

        PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV4.xml"), pedidoXml(cabecalhoReceita(), {{1, "12"}}, acai));
        EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("4"), 99, QStringLiteral("REALIZAR")),
                  documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("2")));
        const QByteArray cozinha = t.porta(QStringLiteral("COZINHA"));
        EXPECT_EQ(cozinha.count("PEDIDO 1"), vendido ? 2 : 1) << cozinha.constData();
        EXPECT_EQ(cozinha.count("PEDIDO 2"), 1) << cozinha.constData();
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0 AND NUMPED = 2")), 1);
        EXPECT_EQ(numero(f), 3);
        // Nothing under way: a CANCELA now moves nothing.
        EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("5"), 99, QStringLiteral("CANCELA")),
                  documentoResposta(99, QStringLiteral("CANCELA"), QString()));
        EXPECT_EQ(numero(f), 3);
    }
}

// An NFC-e order the authority refuses is answered with the authority's reason the closing left
// for the module, which does not stay for the next order; "CONTINUA" sells it again, authorised, and
// with the order's print flag off no DANFE is printed.
TEST(ModuloVenda, NotaRecusadaRespondeOErroDoModulo)
{
    FixtureVenda f;
    TelaModulo t(f);
    f.exec(QStringLiteral("UPDATE PARAMETROS SET NFCE_NUMERO = 300 WHERE COD_CAIXA = 1"));
    EmissaoSimulada emissao(f, f.ambiente.FormasDinheiro.value(), true);
    ASSERT_TRUE(emissao.pronta());
    janelasVenda().responde<EmissorNFCeFechamento>(
        [&](TfrmVenda &) -> EmissorDocumento * { return emissao.emissor.get(); });

    // print: false, NFC-e: true.
    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV1.xml"),
                         pedidoXml({"false", "false", "true", "0", "0", "-1", "SEMCPF", "0", "false"}, {{1, "15"}},
                                   {{"MO", "MORANGO", "G", {}, {}}}));
    emissao.controla(QJsonObject{{QStringLiteral("autorizacao_cstat"), 778},
                               {QStringLiteral("rejeicao_xmotivo"), QStringLiteral("Rejeicao: NCM inexistente")}});
    // The authority's reason, not an invitation to try the same note again.
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("1"), 99, QStringLiteral("REALIZAR")),
              documentoResposta(99, QStringLiteral("ERRO"),
                                QStringLiteral("Erro na venda : 'Rejeição 778: Rejeicao: NCM inexistente'")));
    EXPECT_TRUE(t.tela->sessao().ErroModulo.isEmpty());
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 0);

    emissao.controla(QJsonObject{});
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("1"), 99, QStringLiteral("CONTINUA")),
              documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("1")));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE NUMPED = 1 AND OFFLINE = 0 AND CHAVE_NFCE <> ''")),
              1);
    EXPECT_EQ(emissao.danfes, 0);
}

// The order's discount or surcharge is money (header positions 3 and 4), given on the closing
// panel through its kind list: the coupon is stored for the order's total, and the terminal's
// supervisor password panel, which nobody at the till would answer, is not left open. A kind the
// terminal does not allow is the order's error, nothing stored.
TEST(ModuloVenda, DescontoEAcrescimoDoPedidoEmDinheiro)
{
    const QList<ItemXml> item{{"MO", "MORANGO", "G", {}, {}}}; // 15,00
    const struct
    {
        const char *nome;
        const char *desconto, *acrescimo, *pago;
        const char *descAcres;
        const char *cupom;    // the stored coupon; empty: nothing stored
        const char *resposta; // the error answered; empty: REALIZADA
    } casos[] = {
        {"discount 2,00", "2,00", "0", "13,00", "1111",
         "VALOR_PRODUTO = 15 AND VALOR_DESCONTO = 2 AND VALOR_ACRESCIMO = 0 AND VALOR_TOTAL = 13 AND VALOR_TROCO = 0",
         ""},
        {"surcharge 1,50", "0", "1,50", "20,00", "1111",
         "VALOR_PRODUTO = 15 AND VALOR_DESCONTO = 0 AND VALOR_ACRESCIMO = 1.5 AND VALOR_TOTAL = 16.5 "
         "AND VALOR_TROCO = 3.5",
         ""},
        {"surcharge the terminal does not allow", "0", "1,50", "16,50", "1100", "",
         "Acréscimo do pedido recusado : 'Sistema não é permitido a dar Acréscimo - R$:'"},
        {"discount of the whole sale", "15,00", "0", "15,00", "1111", "",
         "Desconto do pedido recusado : 'Desconto deve ser menor que o total da venda!'"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        FixtureVenda f;
        f.ambiente.AutorizaDescAcres = true;
        f.ambiente.DescAcres = QString::fromLatin1(c.descAcres);
        TelaModulo t(f);
        PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV1.xml"),
                             pedidoXml({"true", "false", "false", QString::fromLatin1(c.desconto),
                                        QString::fromLatin1(c.acrescimo), "-1", "SEMCPF", "0", "false"},
                                       {{1, QString::fromLatin1(c.pago)}}, item));
        const QByteArray r = PeerRoteiro::envia(*t.tela, QStringLiteral("1"), 99, QStringLiteral("REALIZAR"));
        if (*c.resposta) {
            EXPECT_EQ(r, documentoResposta(99, QStringLiteral("ERRO"), QString::fromUtf8(c.resposta)));
            EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 0);
        } else {
            EXPECT_EQ(r, documentoResposta(99, QStringLiteral("REALIZADA"), QStringLiteral("1")));
            EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0 AND ")
                              + QString::fromLatin1(c.cupom)),
                      1)
                << f.valor(QStringLiteral("SELECT VALOR_PRODUTO || '/' || VALOR_DESCONTO || '/' || VALOR_ACRESCIMO "
                                          "|| '/' || VALOR_TOTAL || '/' || VALOR_TROCO FROM CUPOM"))
                       .toString()
                       .toStdString();
        }
        auto *senha = t.tela->findChild<QWidget *>(QStringLiteral("pn_senha_cancelar"));
        EXPECT_TRUE(!senha || !senha->isVisible());
    }
}

// Withdrawals and supplies through the till's own windows with no one at the till, the
// closings' windows, and what the till refuses answered "ERRO".
TEST(ModuloVenda, ComandosDeCaixa)
{
    FixtureVenda f;
    TelaModulo t(f);
    backoffice::registrarJanelasBackoffice(f.ambiente);
    test::AmbienteTeste &g = f.ambiente;
    g.PortaImpressora = QStringLiteral("LPT1");
    g.AutorizaFechamento = false;
    const auto envia = [&](const char *id, int tipo, const QString &texto = {}) {
        return PeerRoteiro::envia(*t.tela, QString::fromLatin1(id), tipo, texto);
    };
    const auto erro = [](int tipo, const QString &m) { return documentoResposta(tipo, QStringLiteral("ERRO"), m); };

    EXPECT_EQ(envia("1", 9, QStringLiteral("12,50;TROCO PARA O BANCO")),
              documentoResposta(9, QStringLiteral("OK"), QString()));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL WHERE DESCRICAO = 'SANGRIA' AND VALOR = 12.5")), 1);
    EXPECT_TRUE(f.dialogos.messageTexts().isEmpty() || !f.dialogos.messageTexts().last().contains(QStringLiteral("tentar")));

    // Arguments that are no amount, a supply with no payment form to choose, a printer that
    // fails: nothing recorded, the reason answered.
    EXPECT_EQ(envia("2", 9, QStringLiteral("doze;TROCO")), erro(9, QStringLiteral("'doze' não é um valor válido para o valor")));
    EXPECT_EQ(envia("3", 10, QStringLiteral("10")), erro(10, QStringLiteral("'10' não é um valor;motivo válido")));
    EXPECT_EQ(envia("4", 10, QStringLiteral("0;FUNDO")), erro(10, QStringLiteral("'0' não é um valor válido para o valor")));
    EXPECT_EQ(envia("5", 10, QStringLiteral("5,00;FUNDO")), erro(10, QStringLiteral("Favor selecionar uma forma!")));
    g.PortaImpressora = QStringLiteral("/dev/corvane_porta_inexistente");
    const QByteArray falhou = envia("6", 9, QStringLiteral("3;X"));
    EXPECT_TRUE(falhou.contains("<mensagem>Erro a lançar a sangria no ECF! Mensagem: ")) << falhou.constData();
    g.PortaImpressora = QStringLiteral("LPT1");
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), 1);

    // The till's closing and the operator's: their window, modal (here the script closes it).
    QList<bool> fechamentos;
    f.dialogos.setDefaultFormHandler([&](QDialog &d) {
        if (auto *j = qobject_cast<backoffice::till::TfrmCaixa_Fechamento *>(&d))
            fechamentos << j->bFecharCaixa;
        return int(QDialog::Rejected);
    });
    // Closed without finishing: the companion is told the closing was not made.
    EXPECT_EQ(envia("7", 8), erro(8, QStringLiteral("Fechamento não realizado")));
    EXPECT_EQ(envia("8", 13), erro(13, QStringLiteral("Fechamento não realizado")));
    EXPECT_EQ(fechamentos, (QList<bool>{true, false}));
    EXPECT_TRUE(t.tela->isVisible());
    // The terminal asks a supervisor for the till's closing, and none approves: no window.
    struct Recusa : core::AprovacaoSupervisor
    {
        bool aprova(const QString &) override { return false; }
    } recusa;
    {
        core::UsaAprovacao usa(recusa);
        g.AutorizaFechamento = true;
        EXPECT_EQ(envia("12", 8), erro(8, QStringLiteral("Fechamento não autorizado pelo supervisor")));
        g.AutorizaFechamento = false;
    }
    EXPECT_EQ(fechamentos.size(), 2);

    // With a sale open the till is neither closed nor its cash moved.
    PeerRoteiro::escreve(pastaComandos() + QStringLiteral("/ENV9.xml"),
                         pedidoXml(cabecalhoReceita(), {{1, "1"}}, {{"MO", "MORANGO", "G", {}, {}}}));
    envia("9", 99, QStringLiteral("REALIZAR")); // paid short: the sale stays open
    ASSERT_TRUE(t.tela->sessao().EstadoCupom.aberto);
    EXPECT_EQ(envia("10", 8), erro(8, QStringLiteral("Venda Aberta!")));
    EXPECT_EQ(envia("11", 9, QStringLiteral("1;X")), erro(9, QStringLiteral("Venda Aberta!")));
    EXPECT_EQ(fechamentos.size(), 2);
}

// A new customer from CLI.xml recorded on the till under the shop server's next customer code;
// a customer that could not be recorded is an error and its file stays.
TEST(ModuloVenda, NovoClienteComCodigoDoServidor)
{
    test::BaseServidorTeste base;
    ASSERT_TRUE(base.valida()) << base.erro().toStdString();
    FixtureVenda f;
    TelaModulo t(f);
    const QString cli = pastaModulo() + QStringLiteral("/CLI.xml");
    const auto cliente = [](const QString &nome) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CORVANE><nome>%1</nome><cpf>12345678909</cpf>"
                              "<endereco>RUA DAS FLORES</endereco><numero>12</numero><complemento>FUNDOS</complemento>"
                              "<bairro>CENTRO</bairro><cidade>SÃO PAULO</cidade><uf>SP</uf><cep>01001-000</cep>"
                              "<telefone1>1155551234</telefone1><telefone2/><telefone3/></CORVANE>")
            .arg(nome)
            .toUtf8();
    };

    // No server configured: not recorded, the file kept.
    PeerRoteiro::escreve(cli, cliente(QStringLiteral("JOÃO DA SILVA")));
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("1"), 6),
              documentoResposta(6, QStringLiteral("ERRO"), QStringLiteral("Cliente não gravado : 'servidor não configurado'")));
    EXPECT_TRUE(QFile::exists(cli));

    // The server connected, its next customer code 41.
    f.ambiente.conexaoServidor = base.conexao();
    ASSERT_TRUE(f.ambiente.conexaoServidor.isOpen());
    f.ambiente.ServidorConectado = true;
    QStringList tabelas;
    f.ambiente.codigosServidor = [&](const QString &tabela) {
        tabelas << tabela;
        return QStringLiteral("000041");
    };
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("2"), 6), documentoResposta(6, QStringLiteral("OK"), QString()));
    EXPECT_FALSE(QFile::exists(cli));
    EXPECT_EQ(tabelas, QStringList{QStringLiteral("000007")}); // the customers' table
    EXPECT_FALSE(f.ambiente.conexaoServidor.isOpen());         // let go once recorded
    EXPECT_EQ(f.valor(QStringLiteral("SELECT NOME || '|' || END_NUM || '|' || CIDADE || '|' || SITUACAO || '|' || CAST(LIMITE AS INTEGER) "
                                     "FROM CLIENTE WHERE CODIGO = 41"))
                  .toString(),
              QStringLiteral("JOÃO DA SILVA|12|SÃO PAULO|1|0"));

    // No file, or a name longer than the column: answered, nothing recorded.
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("3"), 6),
              documentoResposta(6, QStringLiteral("ERRO"), QStringLiteral("Cliente não encontrado : 'CLI.xml'")));
    PeerRoteiro::escreve(cli, cliente(QString(101, QLatin1Char('A'))));
    EXPECT_EQ(PeerRoteiro::envia(*t.tela, QStringLiteral("4"), 6),
              documentoResposta(6, QStringLiteral("ERRO"), QStringLiteral("Cliente inválido : 'nome' maior que 100 caracteres")));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CLIENTE WHERE CODIGO >= 41")), 1);
}

TEST(ExportacoesModulo, ArquivosIguaisAosDeReferencia)
{
    FixtureVenda f;
    f.exec(QStringLiteral(
        "INSERT INTO CLIENTE (CODIGO, NOME, CPF, ENDERECO, END_NUM, COMPLEMENTO, BAIRRO, CIDADE, CEP, TELEFONE1) "
        "VALUES (8, 'JOSÉ; \"ZÉ\" PEÇANHA', NULL, 'AV. SÃO JOÃO' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'FUNDOS', "
        "'1500', 'AP 2', 'CENTRO', 'SÃO PAULO', '01035-000', '(11) 5555-1234');"
        "INSERT INTO GRUPO (CODIGO, GRUPO) VALUES (1, 'BEBIDAS');"
        "INSERT INTO GRUPO (CODIGO, GRUPO) VALUES (2, 'LANCHES');"
        "INSERT INTO SUBGRUPO (CODIGO, SUBGRUPO, CODGRUPO) VALUES (5, 'SUCOS', 1);"
        "DELETE FROM ESTOQUE;"
        "INSERT INTO ESTOQUE (CODIGO, NOME, UNIDADE, PRECO_VENDA, GRUPO, SUBGRUPO, SITUACAO) "
        "VALUES (1, 'SUCO DE LARANJA', 'UN', 7.5, '000001', '000005', 0);"
        "INSERT INTO ESTOQUE (CODIGO, NOME, UNIDADE, PRECO_VENDA, GRUPO, SUBGRUPO, SITUACAO) "
        "VALUES (2, 'PÃO DE QUEIJO', 'UN', 4.25, '000002', NULL, 0);"
        "INSERT INTO ESTOQUE (CODIGO, NOME, UNIDADE, PRECO_VENDA, GRUPO, SUBGRUPO, SITUACAO) "
        "VALUES (3, 'GELO', 'KG', 10, NULL, NULL, 0);"
        "INSERT INTO ESTOQUE (CODIGO, NOME, UNIDADE, PRECO_VENDA, GRUPO, SUBGRUPO, SITUACAO) "
        "VALUES (4, 'INATIVO', 'UN', 1, NULL, NULL, 1);"
        "DELETE FROM ADM;"
        "INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3) VALUES (1, 'OPERADOR', '123', '1');"
        "INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3) VALUES (2, 'GERENTE', '456', '4');"
        "INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3) VALUES (3, 'DONA', 'abc', '4')"));
    const QString pasta = f.pasta.path() + QStringLiteral("/corvane_module");
    ExportacoesModulo e(f.db, pasta);
    ListasFormas formas(11);
    formas[0] = QStringList{QStringLiteral("DINHEIRO")};
    formas[2] = QStringList{QStringLiteral("VISA"), QStringLiteral("MASTER")};
    formas[3] = QStringList{QStringLiteral("ELO DÉBITO")};
    formas[10] = QStringList{QStringLiteral("PIX")};
    e.exportaTudo(formas);
    for (const char *nome : {"Clientes.txt", "Grupos.txt", "Produtos.txt", "Formas.txt", "SenhaSup.txt"}) {
        QFile arq(pasta + QLatin1Char('/') + QString::fromLatin1(nome));
        ASSERT_TRUE(arq.open(QIODevice::ReadOnly)) << nome;
        test::comparaGolden(QStringLiteral("sale/module/golden/exportacoes/") + QString::fromLatin1(nome), arq.readAll());
    }
    EXPECT_EQ(QFileInfo(pasta + QStringLiteral("/SenhaSup.txt")).permissions()
                  & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(QDir(pasta).entryList({QStringLiteral("*.tmp")}).isEmpty());
}

} // namespace
} // namespace corvane::sale::teste
