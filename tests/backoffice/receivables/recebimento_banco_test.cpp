// The receipt of instalments on real databases: what one "Gravar" leaves on the shop's server
// database and on this terminal, a failure on its last insert, the bank posting, the discount
// rules and the refusals that write nothing.
#include "fixture_receber.h"

#include "backoffice/receivables/baixarecebimento.h"
#include "backoffice/receivables/tfrmcontasreceber.h"
#include "backoffice/receivables/tfrmcontasreceber_pgto.h"
#include "backoffice/receivables/extenso.h"
#include "backoffice/till/fechamentocaixa.h"
#include "backoffice/till/fechamentostore.h"
#include "backoffice/till/resumofechamento.h"
#include "core/money.h"
#include "core/relogio.h"
#include "support/teclas.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <QSqlQuery>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace corvane::backoffice::receivables::teste {
namespace {

using corvane::test::tecla;
using ui::MessageAnswer;

struct Cenario
{
    explicit Cenario(bool servidorReal = false) : f(servidorReal) {}
    FixtureReceber f;
    QList<Parcela> lista;
    Selecao selecao;
    ClienteServidor cliente;

    void carrega()
    {
        lista = ReceberStore(f.servidor).parcelasCliente(QStringLiteral("000002"), FiltroSituacao::Abertas,
                                                         FixtureReceber::hoje(), f.config());
        selecao.marcaTodas(lista);
        cliente = *ReceberStore(f.servidor).cliente(QStringLiteral("000002"));
    }
    EntradaRecebimento entrada(double dinheiro, double juros = 0) const
    {
        EntradaRecebimento e;
        e.liquido = selecao.somaLiquido;
        e.juros = juros;
        e.total = selecao.total + juros;
        e.meios.dinheiro = dinheiro;
        e.pagamento = FixtureReceber::hoje();
        e.somaCredito = selecao.somaCredito;
        return e;
    }
    BaixaRecebimento::Resultado grava(const EntradaRecebimento &e, ServicosBaixa s = {})
    {
        BaixaRecebimento b(f.ambiente, f.servidor, f.local, std::move(s));
        return b.grava(e, lista, cliente, cliente.nome);
    }
};

// On the shop's server database served by a real Firebird server over the network.
TEST(GravaRecebimento, TresParcelasComRestanteGravaTudoDepoisImprime)
{
    Cenario c(true);
    c.f.parcela(QStringLiteral("000101/01"), 50, -10);
    c.f.parcela(QStringLiteral("000101/02"), 50, -5);
    c.f.parcela(QStringLiteral("000101/03"), 50, 5);
    c.carrega();
    c.f.dialogos.queueAnswer(MessageAnswer::Yes); // a remainder instalment
    c.f.dialogos.queueAnswer(MessageAnswer::Ok);  // "Será feito um lançamento..."
    ASSERT_EQ(c.grava(c.entrada(120)), BaixaRecebimento::Resultado::Gravado) << c.f.dialogos.messageTexts().join(
        QLatin1Char('\n')).toStdString();

    EXPECT_EQ(c.f.conta(c.f.servidor, QStringLiteral("SELECT COUNT(*) FROM C000049 WHERE CODIGO LIKE '000101/%' AND "
                                                     "SITUACAO = 2 AND FILTRO = 0 AND VALOR_ATUAL = 0 AND "
                                                     "DATA_PAGAMENTO = CURRENT_DATE")),
              3);
    const QList<QSqlRecord> restante =
        c.f.linhas(c.f.servidor, QStringLiteral("SELECT * FROM C000049 WHERE CODIGO LIKE '%/RE'"));
    ASSERT_EQ(restante.size(), 1);
    EXPECT_EQ(restante[0].value(QStringLiteral("CODIGO")).toString(), QStringLiteral("000077/RE"));
    EXPECT_DOUBLE_EQ(restante[0].value(QStringLiteral("VALOR_ATUAL")).toDouble(), 30);
    EXPECT_EQ(restante[0].value(QStringLiteral("DOCUMENTO")).toString(), QStringLiteral("RESTANTE DEBITO"));
    EXPECT_EQ(restante[0].value(QStringLiteral("CODVENDA")).toString(), QStringLiteral("RESTAN"));
    EXPECT_EQ(restante[0].value(QStringLiteral("CODCAIXA")).toString(), QStringLiteral("1"));
    EXPECT_EQ(restante[0].value(QStringLiteral("CODVENDEDOR")).toString(), QStringLiteral("000003"));
    EXPECT_EQ(restante[0].value(QStringLiteral("SITUACAO")).toInt(), 1);

    EXPECT_EQ(c.f.conta(c.f.servidor, QStringLiteral("SELECT COUNT(*) FROM C000050 WHERE VALOR_PAGO = 50 AND "
                                                     "CODCLIENTE = '000002' AND CAIXA_BANCO = 1")),
              3);
    const QList<QSqlRecord> mov = c.f.linhas(c.f.servidor, QStringLiteral("SELECT * FROM C000044"));
    ASSERT_EQ(mov.size(), 1);
    EXPECT_EQ(mov[0].value(QStringLiteral("CODIGO")).toString(), QStringLiteral("00000010"));
    EXPECT_EQ(mov[0].value(QStringLiteral("CODCAIXA")).toString(), QStringLiteral("000001"));
    EXPECT_EQ(mov[0].value(QStringLiteral("CODOPERADOR")).toString(), QStringLiteral("000003"));
    EXPECT_EQ(mov[0].value(QStringLiteral("MOVIMENTO")).toInt(), 9);
    EXPECT_DOUBLE_EQ(mov[0].value(QStringLiteral("VALOR")).toDouble(), 120);
    EXPECT_EQ(mov[0].value(QStringLiteral("HISTORICO")).toString(), QStringLiteral("Recebto. MARIA APARECIDA DOS "));
    EXPECT_EQ(mov[0].value(QStringLiteral("CODCONTA")).toString(), QStringLiteral("1.01.001"));

    // The two records of the payment receipt: the second takes a counter of its own, not the
    // one the last withdrawal left.
    const QList<QSqlRecord> nf =
        c.f.linhas(c.f.local, QStringLiteral("SELECT * FROM NAO_FISCAL ORDER BY DENOMINACAO"));
    ASSERT_EQ(nf.size(), 2);
    EXPECT_EQ(nf[0].value(QStringLiteral("INDICE")).toString(), QStringLiteral("RC"));
    // The money received (120,00), not the 150,00 due: the other 30,00 is a new instalment.
    EXPECT_DOUBLE_EQ(nf[0].value(QStringLiteral("VALOR")).toDouble(), 120);
    EXPECT_EQ(nf[0].value(QStringLiteral("ECF")).toString(), QStringLiteral("NAO FISCAL"));
    EXPECT_EQ(nf[1].value(QStringLiteral("INDICE")).toString(), QStringLiteral("RG"));
    EXPECT_EQ(nf[1].value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("RELATÓRIO GERENCIAL"));
    EXPECT_EQ(nf[1].value(QStringLiteral("COO")).toString(), QStringLiteral("00042"));
    EXPECT_EQ(nf[1].value(QStringLiteral("GNF")).toString(), QStringLiteral("00043"));
    EXPECT_EQ(nf[0].value(QStringLiteral("CODIGO")), nf[1].value(QStringLiteral("CODIGO")));

    const QString impresso = QString::fromLatin1(c.f.bytesImpressora());
    EXPECT_EQ(impresso.count(QStringLiteral("COMPROVANTE DE RECEBIMENTO")), 3);
    // The receipt's markers reach the paper as the printer's expanded and bold commands, never as
    // text; bold is ESC E with its parameter, so no letter is taken for one.
    const QByteArray negrito("\x1B\x45\x01", 3), semNegrito("\x1B\x45\x00", 3);
    const QByteArray recibo = c.f.bytesImpressora().mid(c.f.bytesImpressora().indexOf("RECIBO DE PAGAMENTO") - 4);
    EXPECT_TRUE(recibo.startsWith("\x0E   RECIBO DE PAGAMENTO\x14"));
    EXPECT_TRUE(recibo.contains("Cliente: " + negrito + "MARIA APARECIDA DOS SANTOS" + semNegrito));
    // The amount received in words: 120,00 of the 150,00 due (the rest is a new instalment).
    EXPECT_TRUE(impresso.contains(QStringLiteral("a importância de \x1B\x45\x01(Cento e Vinte Reais.)\x1B\x45")
                                  + QChar(0) + QStringLiteral(" referente ao recebimento da(s) prestação(ões) abaixo "
                                                              "relacionada(s):")));
    EXPECT_FALSE(recibo.contains("\x1B\x47"));
    for (const char *marca : {"<e>", "</e>", "<b>", "</b>"})
        EXPECT_FALSE(impresso.contains(QLatin1String(marca))) << marca;
    EXPECT_FALSE(impresso.contains(QStringLiteral("importânciade")));
    EXPECT_TRUE(impresso.contains(QStringLiteral("                            PAGAMENTO:    120,00")));
    EXPECT_TRUE(impresso.contains(QStringLiteral("                             RESTANTE:     30,00")));
    EXPECT_EQ(impresso.count(QStringLiteral("    DOC 000101    ")), 3);
    EXPECT_LT(impresso.indexOf(QStringLiteral("COMPROVANTE DE RECEBIMENTO")),
              impresso.indexOf(QStringLiteral("RECIBO DE PAGAMENTO")));
    // Each copy of the slip and the receipt end with their own paper cut: the receipt's last
    // line is followed by the cut and nothing else.
    const QByteArray corte("\x1D\x56\x42\x00", 4);
    const QByteArray bytes = c.f.bytesImpressora();
    EXPECT_EQ(bytes.count(corte), 4);
    EXPECT_TRUE(bytes.endsWith(corte));
    EXPECT_LT(bytes.lastIndexOf(corte, bytes.size() - corte.size() - 1), bytes.indexOf("RECIBO DE PAGAMENTO"));
    // An independent reader sees the committed receipt.
    EXPECT_TRUE(c.f.base->isql(QStringLiteral("SELECT 'RE=' || COUNT(*) FROM C000049 WHERE CODIGO LIKE '%/RE';"))
                    .contains(QStringLiteral("RE=1")));
}

// A database that refuses the last row of the receipt: every table is as it was, nothing
// printed, and the operator is told.
TEST(GravaRecebimento, FalhaNaUltimaInsercaoNaoDeixaNada)
{
    for (const Destino destino : {Destino::Caixa, Destino::Banco}) {
        SCOPED_TRACE(destino == Destino::Caixa ? "caixa" : "banco");
        Cenario c(true);
        c.f.parcela(QStringLiteral("000201/01"), 50, -10);
        c.f.parcela(QStringLiteral("000201/02"), 80, -5);
        c.carrega();
        {
            QSqlQuery q(c.f.servidor);
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE EXCEPTION E_FALHA_INJETADA 'falha injetada'")));
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER T_FALHA FOR C000044 BEFORE INSERT AS BEGIN "
                                              "IF (NEW.MOVIMENTO = 13) THEN EXCEPTION E_FALHA_INJETADA; END")));
        }
        const QString antes = c.f.fotografia();
        EntradaRecebimento e = c.entrada(60, 4.5);
        e.destino = destino;
        c.f.dialogos.queueAnswer(MessageAnswer::Yes); // a remainder instalment (caixa)
        c.f.dialogos.queueAnswer(MessageAnswer::Ok);
        ServicosBaixa s;
        s.banco = [](const QDate &d, const QString &h) {
            return std::optional<LancamentoBanco>(LancamentoBanco{QStringLiteral("000001"), d, QStringLiteral("D1"), h});
        };
        EXPECT_EQ(c.grava(e, s), BaixaRecebimento::Resultado::Falhou);
        EXPECT_EQ(c.f.fotografia(), antes);
        EXPECT_EQ(c.f.conta(c.f.local, QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), 0);
        EXPECT_TRUE(c.f.bytesImpressora().isEmpty());
        ASSERT_FALSE(c.f.dialogos.messageTexts().isEmpty());
        EXPECT_TRUE(c.f.dialogos.messageTexts().last().startsWith(QStringLiteral("Houve erro no processamento!\r\n")));
        EXPECT_TRUE(c.f.dialogos.messageTexts().last().contains(QStringLiteral("falha injetada")));
    }
}

TEST(GravaRecebimento, BancoLancaNaContaEscolhidaNaMesmaUnidade)
{
    Cenario c;
    c.f.parcela(QStringLiteral("000301/01"), 100, -3);
    c.carrega();
    EntradaRecebimento e = c.entrada(0, 2);
    e.meios.dinheiro = 999; // hidden behind "Banco": not a payment
    e.destino = Destino::Banco;
    QString historico;
    ServicosBaixa s;
    s.banco = [&](const QDate &d, const QString &h) {
        historico = h;
        return std::optional<LancamentoBanco>(LancamentoBanco{QStringLiteral("000002"), d, QStringLiteral("DEP 77"), h});
    };
    ASSERT_EQ(c.grava(e, s), BaixaRecebimento::Resultado::Gravado);
    EXPECT_EQ(historico, QStringLiteral("Recebto. MARIA APARECIDA DOS  - Docto: DOC 000301/01"));
    const QList<QSqlRecord> lanc = c.f.linhas(c.f.servidor, QStringLiteral("SELECT * FROM C000042"));
    ASSERT_EQ(lanc.size(), 1);
    EXPECT_EQ(lanc[0].value(QStringLiteral("CODIGO")).toString(), QStringLiteral("000005"));
    EXPECT_EQ(lanc[0].value(QStringLiteral("CODCONTACORRENTE")).toString(), QStringLiteral("000002"));
    EXPECT_DOUBLE_EQ(lanc[0].value(QStringLiteral("VALOR")).toDouble(), 102);
    EXPECT_EQ(lanc[0].value(QStringLiteral("TIPO")).toString(), QStringLiteral("C"));
    EXPECT_EQ(lanc[0].value(QStringLiteral("DOCUMENTO")).toString(), QStringLiteral("DEP 77"));
    EXPECT_EQ(lanc[0].value(QStringLiteral("CODCONTA")).toString(), QStringLiteral("1.01.001"));
    EXPECT_EQ(c.f.conta(c.f.servidor, QStringLiteral("SELECT COUNT(*) FROM C000049 WHERE SITUACAO = 2")), 1);
    EXPECT_EQ(c.f.conta(c.f.servidor, QStringLiteral("SELECT COUNT(*) FROM C000050 WHERE CAIXA_BANCO = 2 AND "
                                                     "VALOR_PAGO = 102 AND DINHEIRO = 0")),
              1);
    QStringList movimentos;
    for (const QSqlRecord &r :
         c.f.linhas(c.f.servidor, QStringLiteral("SELECT MOVIMENTO, VALOR FROM C000044 ORDER BY CODIGO")))
        movimentos << r.value(0).toString() + QLatin1Char(':') + r.value(1).toString();
    EXPECT_EQ(movimentos, (QStringList{QStringLiteral("15:102"), QStringLiteral("13:2")}));
    // The bank's row: nothing entered or left the till, both columns 0 (not empty).
    EXPECT_EQ(c.f.conta(c.f.servidor, QStringLiteral("SELECT COUNT(*) FROM C000044 WHERE MOVIMENTO = 15 AND "
                                                     "ENTRADA = 0 AND SAIDA = 0")),
              1);
    const QString impresso = QString::fromLatin1(c.f.bytesImpressora());
    EXPECT_TRUE(impresso.contains(QStringLiteral("PAGAMENTO:    102,00")));
    EXPECT_TRUE(impresso.contains(QStringLiteral("RESTANTE:      0,00")));
}

TEST(GravaRecebimento, RecusasNaoEscrevemNada)
{
    Cenario c;
    c.f.parcela(QStringLiteral("000401/01"), 100, -3);
    c.carrega();
    const QString antes = c.f.fotografia();

    // Nothing marked: told, no statement with an empty list.
    QList<Parcela> semMarca = c.lista;
    for (Parcela &p : semMarca)
        p.filtro = 0;
    {
        BaixaRecebimento b(c.f.ambiente, c.f.servidor, c.f.local, {});
        EXPECT_EQ(b.grava(c.entrada(100), semMarca, c.cliente, c.cliente.nome), BaixaRecebimento::Resultado::Parado);
    }
    // No discount allowed: 0,01 refused.
    c.f.execServidor(QStringLiteral("UPDATE C000001 SET CONTASRECEBER_DESCONTO_PERMITIR = 0"));
    EntradaRecebimento e = c.entrada(99.99);
    e.desconto = 0.01;
    e.descontoPct = 0.01;
    e.total = 99.99;
    {
        BaixaRecebimento b(c.f.ambiente, c.f.servidor, c.f.local, {});
        EXPECT_EQ(b.grava(e, c.lista, c.cliente, c.cliente.nome), BaixaRecebimento::Resultado::Parado);
        EXPECT_EQ(b.foco(), BaixaRecebimento::Foco::Desconto);
    }
    // Limited to 5 %: 5,001 % asks; No stops; Yes with a supervisor who refuses stops.
    c.f.execServidor(QStringLiteral("UPDATE C000001 SET CONTASRECEBER_DESCONTO_PERMITIR = 1"));
    e.descontoPct = 5.001;
    c.f.dialogos.queueAnswer(MessageAnswer::No);
    {
        BaixaRecebimento b(c.f.ambiente, c.f.servidor, c.f.local, {});
        EXPECT_EQ(b.grava(e, c.lista, c.cliente, c.cliente.nome), BaixaRecebimento::Resultado::Parado);
        EXPECT_EQ(b.foco(), BaixaRecebimento::Foco::Percentual);
    }
    c.f.dialogos.queueAnswer(MessageAnswer::Yes);
    {
        BaixaRecebimento b(c.f.ambiente, c.f.servidor, c.f.local, {[] { return false; }, {}});
        EXPECT_EQ(b.grava(e, c.lista, c.cliente, c.cliente.nome), BaixaRecebimento::Resultado::Parado);
    }
    // The remainder instalment cancelled at its confirmation: nothing at all is written.
    c.f.parcela(QStringLiteral("000401/02"), 50, 3);
    c.carrega();
    const QString comDuas = c.f.fotografia();
    c.f.dialogos.queueAnswer(MessageAnswer::Yes);
    c.f.dialogos.queueAnswer(MessageAnswer::Cancel);
    EXPECT_EQ(c.grava(c.entrada(60)), BaixaRecebimento::Resultado::Parado);
    EXPECT_EQ(c.f.fotografia(), comDuas);

    EXPECT_EQ(c.f.dialogos.messageTexts(),
              (QStringList{mensagemNenhumaSelecionada(),
                           QStringLiteral("Não é permitido dar desconto no recebimento! Favor se informar com a "
                                          "gerência!"),
                           QStringLiteral("Desconto máximo permito:\r ---> R$ 5,00%  <--- \rÉ necessário autorização "
                                          "para prosseguir! \rDeseja continuar?"),
                           QStringLiteral("Desconto máximo permito:\r ---> R$ 5,00%  <--- \rÉ necessário autorização "
                                          "para prosseguir! \rDeseja continuar?"),
                           QStringLiteral("Desculpe! Seu acesso não foi autorizado!"),
                           QStringLiteral("Deseja Gerar uma parcela do restante do Débito?"),
                           QStringLiteral("Será feito um lançamento do restante do débito!"),
                           QStringLiteral("Cancelado pelo usuário.")}));
    EXPECT_EQ(c.f.conta(c.f.local, QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), 0);
    Q_UNUSED(antes)
}

// The operator's questions, with what another till does while the first of them is on screen.
class DialogosComOutroCaixa : public ui::ScriptedDialogService
{
public:
    std::function<void()> enquantoPergunta;

protected:
    MessageAnswer showMessage(const ui::MessageRequest &pedido) override
    {
        if (const std::function<void()> outro = std::exchange(enquantoPergunta, {}))
            outro();
        return ScriptedDialogService::showMessage(pedido);
    }
};

// One till's "Gravar" over its own connection: the open instalments of customer 000002 among
// `codigos` listed and marked as its window does, `dinheiro` in cash (no credit for a difference).
// `ajusta` changes the fields before "Gravar" (other means, the bank).
BaixaRecebimento::Resultado recebeNoCaixa(FixtureReceber &f, QSqlDatabase servidor, const QStringList &codigos,
                                          double dinheiro, double juros = 0,
                                          const std::function<void(EntradaRecebimento &)> &ajusta = {})
{
    ReceberStore s(servidor);
    QList<Parcela> lista;
    for (const Parcela &p :
         s.parcelasCliente(QStringLiteral("000002"), FiltroSituacao::Abertas, FixtureReceber::hoje(), s.config()))
        if (codigos.contains(p.codigo))
            lista << p;
    Selecao selecao;
    selecao.marcaTodas(lista);
    EntradaRecebimento e;
    e.liquido = selecao.somaLiquido;
    e.juros = juros;
    e.total = selecao.total + juros;
    e.meios.dinheiro = dinheiro;
    e.pagamento = FixtureReceber::hoje();
    e.somaCredito = selecao.somaCredito;
    if (ajusta)
        ajusta(e);
    const ClienteServidor cliente = *s.cliente(QStringLiteral("000002"));
    ServicosBaixa servicos;
    servicos.banco = [](const QDate &d, const QString &h) {
        return std::optional<LancamentoBanco>(LancamentoBanco{QStringLiteral("000001"), d, QStringLiteral("DEP"), h});
    };
    BaixaRecebimento b(f.ambiente, servidor, f.local, servicos);
    return b.grava(e, lista, cliente, cliente.nome);
}

// Two tills receive the same instalment: the second had read it before the first recorded its
// receipt, and was still answering a question. Its receipt is refused whole and it is told;
// read again, it receives what is left. Nothing paid twice, nothing lost.
TEST(GravaRecebimento, DoisCaixasNaMesmaParcelaOSegundoNaoGravaSobreOPrimeiro)
{
    const struct
    {
        const char *nome;
        QList<std::pair<QString, double>> parcelas;
        double dinheiroB;       // the second till: asks a question before writing
        QStringList recebeA;    // the first till, meanwhile
        double dinheiroA;
        double restoB;          // the second till's receipt of what is left, read again
    } casos[] = {
        // 250,00 on 200,00: the change question; meanwhile 100,00 received at the other till.
        {"uma parcela, troco", {{QStringLiteral("000111/01"), 200}}, 250, {QStringLiteral("000111/01")}, 100, 100},
        // 150,00 on 100,00 + 100,00: the remainder question; meanwhile the first one received.
        {"varias, restante",
         {{QStringLiteral("000111/01"), 100}, {QStringLiteral("000111/02"), 100}},
         150,
         {QStringLiteral("000111/01")},
         100,
         100},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        FixtureReceber f(true);
        QStringList todas;
        double total = 0;
        for (const auto &[codigo, valor] : caso.parcelas) {
            f.parcela(codigo, valor, -2);
            todas << codigo;
            total += valor;
        }
        QSqlDatabase caixaA = f.base->conexao();
        DialogosComOutroCaixa dialogos;
        QString depoisDoOutro;
        dialogos.enquantoPergunta = [&] {
            EXPECT_EQ(recebeNoCaixa(f, caixaA, caso.recebeA, caso.dinheiroA), BaixaRecebimento::Resultado::Gravado);
            depoisDoOutro = f.fotografia();
        };
        EXPECT_EQ(recebeNoCaixa(f, f.servidor, todas, caso.dinheiroB), BaixaRecebimento::Resultado::Falhou);
        ASSERT_FALSE(depoisDoOutro.isEmpty());
        EXPECT_EQ(f.fotografia(), depoisDoOutro);
        ASSERT_FALSE(dialogos.messageTexts().isEmpty());
        EXPECT_EQ(dialogos.messageTexts().last(),
                  QStringLiteral("A prestação 000111/01 foi recebida ou alterada em outro caixa enquanto este "
                                 "recebimento era feito: nada foi gravado.\r\nConsulte a prestação outra vez."));
        // Nothing printed or recorded at this till for the refused receipt: the other till's only.
        EXPECT_EQ(f.conta(f.local, QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL WHERE INDICE = 'RC'")), 1);

        EXPECT_EQ(recebeNoCaixa(f, f.servidor, todas, caso.restoB), BaixaRecebimento::Resultado::Gravado);
        EXPECT_EQ(f.conta(f.servidor, QStringLiteral("SELECT COUNT(*) FROM C000049 WHERE SITUACAO <> 2")), 0);
        EXPECT_DOUBLE_EQ(f.valor(f.servidor, QStringLiteral("SELECT SUM(VALOR_PAGO) FROM C000049")).toDouble(), total);
        EXPECT_DOUBLE_EQ(f.valor(f.servidor, QStringLiteral("SELECT SUM(VALOR_PAGO) FROM C000050")).toDouble(), total);
        EXPECT_DOUBLE_EQ(
            f.valor(f.servidor, QStringLiteral("SELECT SUM(ENTRADA) FROM C000044 WHERE MOVIMENTO = 9")).toDouble(),
            total);
        EXPECT_TRUE(f.base->isql(QStringLiteral("SELECT 'PAGO=' || CAST(SUM(VALOR_PAGO) AS INTEGER) FROM C000049;"))
                        .contains(QStringLiteral("PAGO=") + QString::number(int(total))));
    }
}

// The two tills of the test below meet before each round: each marks its arrival in the
// folder and waits for the other's mark, so both press "Gravar" at the same moment.
bool encontraOutroCaixa(const QString &pasta, const QString &eu, const QString &outro, int rodada)
{
    QFile marca(QStringLiteral("%1/%2-%3").arg(pasta, eu).arg(rodada));
    if (!marca.open(QIODevice::WriteOnly))
        return false;
    marca.close();
    const QString doOutro = QStringLiteral("%1/%2-%3").arg(pasta, outro).arg(rodada);
    QElapsedTimer espera;
    espera.start();
    while (!QFile::exists(doOutro)) {
        if (espera.elapsed() > 120000)
            return false;
        QThread::usleep(200);
    }
    return true;
}

QString codigoRodada(char caixa, int rodada)
{
    return QStringLiteral("%1%2/01").arg(QLatin1Char(caixa)).arg(rodada, 5, 10, QLatin1Char('0'));
}

constexpr int RodadasDoisCaixas = 20;

const QString MensagemRecebidaEmOutroCaixa = QStringLiteral(
    "A prestação %1 foi recebida ou alterada em outro caixa enquanto este recebimento era feito: nada foi "
    "gravado.\r\nConsulte a prestação outra vez.");

// Whether the two tills receive the same instalment each round (A's) or one each (A's and B's).
bool mesmaParcela(const QString &modo)
{
    return modo == QLatin1String("mesma");
}

// One till's rounds: each reads its instalment of the round, meets the other till, and presses
// "Gravar". Answers, round by round, whether the receipt was recorded; a receipt refused must
// have told the cashier that the other till received the instalment, and left nothing written
// at this till.
QList<bool> recebeRodadas(FixtureReceber &f, const QString &pasta, const QString &modo, const QString &eu,
                          const QString &outro)
{
    QList<bool> gravados;
    for (int r = 0; r < RodadasDoisCaixas; ++r) {
        const QString codigo = codigoRodada(mesmaParcela(modo) ? 'A' : eu.at(0).toLatin1(), r);
        const int registros = f.conta(f.local, QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL"));
        f.dialogos.clear();
        bool encontrou = false;
        const auto resultado = recebeNoCaixa(f, f.servidor, {codigo}, 10 + r, 0, [&](EntradaRecebimento &) {
            encontrou = encontraOutroCaixa(pasta, eu, outro, r);
        });
        if (!encontrou) {
            ADD_FAILURE() << eu.toStdString() << ": the other till did not come to round " << r;
            break;
        }
        const bool gravado = resultado == BaixaRecebimento::Resultado::Gravado;
        gravados << gravado;
        const QStringList mensagens = f.dialogos.messageTexts();
        if (gravado) {
            EXPECT_TRUE(mensagens.isEmpty()) << "rodada " << r << ": " << mensagens.join(QLatin1Char('|')).toStdString();
            continue;
        }
        EXPECT_TRUE(mesmaParcela(modo)) << "rodada " << r << ": " << mensagens.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(resultado, BaixaRecebimento::Resultado::Falhou) << "rodada " << r;
        EXPECT_EQ(mensagens, QStringList{MensagemRecebidaEmOutroCaixa.arg(codigo)}) << "rodada " << r;
        EXPECT_EQ(f.conta(f.local, QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), registros) << "rodada " << r;
    }
    return gravados;
}

// The other till of the tests below, in a process of its own (skipped when run alone): it
// writes its answers, round by round, to the meeting folder.
TEST(GravaRecebimento, OutroCaixaRecebeAoMesmoTempo)
{
    const QString pasta = qEnvironmentVariable("CORVANE_RECEBER_ENCONTRO");
    if (pasta.isEmpty())
        GTEST_SKIP() << "run by the tests of two tills receiving at the same moment";
    db::ConnectionSettings servidor;
    servidor.host = qEnvironmentVariable("CORVANE_RECEBER_HOST");
    servidor.path = qEnvironmentVariable("CORVANE_RECEBER_BASE");
    servidor.password = qEnvironmentVariable("CORVANE_RECEBER_SENHA");
    FixtureReceber f(servidor, 2);
    const QList<bool> gravados =
        recebeRodadas(f, pasta, qEnvironmentVariable("CORVANE_RECEBER_MODO"), QStringLiteral("B"), QStringLiteral("A"));
    QFile respostas(pasta + QStringLiteral("/respostas-B"));
    ASSERT_TRUE(respostas.open(QIODevice::WriteOnly));
    for (bool g : gravados)
        respostas.write(g ? "1" : "0");
}

// Two tills, each on its own connection in a process of its own, press "Gravar" at the same
// moment, round after round, on instalments of one customer they both read before (`modo`:
// "mesma", the same instalment; "diferentes", one each). Answers each round's receipts
// recorded at A and at B.
std::pair<QList<bool>, QList<bool>> doisCaixasAoMesmoTempo(FixtureReceber &f, const QString &modo)
{
    QTemporaryDir encontro;
    if (!encontro.isValid()) {
        ADD_FAILURE() << "no meeting folder";
        return {};
    }
    const db::ConnectionSettings servidor = f.base->settings();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_RECEBER_ENCONTRO"), encontro.path());
    env.insert(QStringLiteral("CORVANE_RECEBER_MODO"), modo);
    env.insert(QStringLiteral("CORVANE_RECEBER_HOST"), servidor.host);
    env.insert(QStringLiteral("CORVANE_RECEBER_BASE"), servidor.path);
    env.insert(QStringLiteral("CORVANE_RECEBER_SENHA"), servidor.password);
    QProcess outro;
    outro.setProcessEnvironment(env);
    outro.setProcessChannelMode(QProcess::ForwardedChannels);
    outro.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=GravaRecebimento.OutroCaixaRecebeAoMesmoTempo")});
    if (!outro.waitForStarted(10000)) {
        ADD_FAILURE() << "the other till did not start";
        return {};
    }
    const QList<bool> deA = recebeRodadas(f, encontro.path(), modo, QStringLiteral("A"), QStringLiteral("B"));
    EXPECT_TRUE(outro.waitForFinished(300000));
    EXPECT_EQ(outro.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(outro.exitCode(), 0);
    QList<bool> deB;
    QFile respostas(encontro.path() + QStringLiteral("/respostas-B"));
    if (respostas.open(QIODevice::ReadOnly))
        for (char c : respostas.readAll())
            deB << (c == '1');
    EXPECT_EQ(deA.size(), RodadasDoisCaixas);
    EXPECT_EQ(deB.size(), RodadasDoisCaixas);
    return {deA, deB};
}

// Two different instalments at the same moment: both receipts are recorded every time (neither
// fails on the other's codes), and every movement has a code of its own, the sequence row
// counting each once.
TEST(GravaRecebimento, DoisCaixasAoMesmoTempoEmParcelasDiferentesGravamAmbos)
{
    FixtureReceber f(true);
    f.execServidor(QStringLiteral("INSERT INTO C000045 (CODIGO, SITUACAO, DATA) VALUES ('000002', 1, CURRENT_DATE)"));
    double total = 0;
    for (int r = 0; r < RodadasDoisCaixas; ++r) {
        f.parcela(codigoRodada('A', r), 10 + r, -2);
        f.parcela(codigoRodada('B', r), 10 + r, -2);
        total += 2 * (10 + r);
    }
    const auto [deA, deB] = doisCaixasAoMesmoTempo(f, QStringLiteral("diferentes"));
    EXPECT_EQ(deA.count(true), RodadasDoisCaixas);
    EXPECT_EQ(deB.count(true), RodadasDoisCaixas);

    const int n = 2 * RodadasDoisCaixas;
    EXPECT_EQ(f.conta(f.servidor, QStringLiteral("SELECT COUNT(*) FROM C000049 WHERE SITUACAO = 2")), n);
    EXPECT_EQ(f.conta(f.servidor, QStringLiteral("SELECT COUNT(*) FROM C000050")), n);
    EXPECT_DOUBLE_EQ(f.valor(f.servidor, QStringLiteral("SELECT SUM(VALOR_PAGO) FROM C000050")).toDouble(), total);
    // One cash movement per receipt, each with its own code, each till's on its own till.
    EXPECT_EQ(f.conta(f.servidor, QStringLiteral("SELECT COUNT(DISTINCT CODIGO) FROM C000044")), n);
    EXPECT_EQ(f.conta(f.servidor, QStringLiteral("SELECT COUNT(*) FROM C000044")), n);
    for (const char *caixa : {"000001", "000002"})
        EXPECT_EQ(f.conta(f.servidor, QStringLiteral("SELECT COUNT(*) FROM C000044 WHERE CODCAIXA = '%1'")
                                          .arg(QLatin1String(caixa))),
                  RodadasDoisCaixas)
            << caixa;
    EXPECT_EQ(f.conta(f.servidor, QStringLiteral("SELECT SEQUENCIA FROM C000000 WHERE CODIGO = '000044'")), 10 + n);
    EXPECT_EQ(f.conta(f.servidor, QStringLiteral("SELECT MAX(CAST(CODIGO AS INTEGER)) FROM C000044")), 10 + n - 1);
}

// The same instalment at the same moment: each round exactly one till records it, whole; the
// other is told and writes nothing (no second payment, no credit, no movement, no receipt).
TEST(GravaRecebimento, DoisCaixasAoMesmoTempoNaMesmaParcelaSoUmGrava)
{
    FixtureReceber f(true);
    f.execServidor(QStringLiteral("INSERT INTO C000045 (CODIGO, SITUACAO, DATA) VALUES ('000002', 1, CURRENT_DATE)"));
    double total = 0;
    for (int r = 0; r < RodadasDoisCaixas; ++r) {
        f.parcela(codigoRodada('A', r), 10 + r, -2);
        total += 10 + r;
    }
    const auto [deA, deB] = doisCaixasAoMesmoTempo(f, QStringLiteral("mesma"));
    for (int r = 0; r < qMin(deA.size(), deB.size()); ++r)
        EXPECT_NE(deA[r], deB[r]) << "rodada " << r << (deA[r] ? ": both recorded" : ": neither recorded");

    const int n = RodadasDoisCaixas;
    EXPECT_EQ(f.conta(f.servidor, QStringLiteral("SELECT COUNT(*) FROM C000049")), n);
    EXPECT_EQ(f.conta(f.servidor, QStringLiteral("SELECT COUNT(*) FROM C000049 WHERE SITUACAO = 2 AND "
                                                 "VALOR_PAGO = VALOR_ORIGINAL AND VALOR_ATUAL = 0")),
              n);
    EXPECT_EQ(f.conta(f.servidor, QStringLiteral("SELECT COUNT(*) FROM C000050")), n);
    EXPECT_DOUBLE_EQ(f.valor(f.servidor, QStringLiteral("SELECT SUM(VALOR_PAGO) FROM C000050")).toDouble(), total);
    EXPECT_DOUBLE_EQ(f.valor(f.servidor, QStringLiteral("SELECT COALESCE(SUM(CREDITO), 0) + COALESCE(SUM(TROCO), 0) "
                                                        "FROM C000050"))
                         .toDouble(),
                     0);
    EXPECT_EQ(f.conta(f.servidor, QStringLiteral("SELECT COUNT(*) FROM C000044")), n);
    EXPECT_DOUBLE_EQ(f.valor(f.servidor, QStringLiteral("SELECT SUM(ENTRADA) FROM C000044")).toDouble(), total);
    EXPECT_EQ(f.conta(f.servidor, QStringLiteral("SELECT COUNT(*) FROM C000044 WHERE CODCAIXA = '000001'")),
              deA.count(true));
    EXPECT_EQ(f.conta(f.local, QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL WHERE INDICE = 'RC'")), deA.count(true));
}

// The till's record of a receipt is the money received: 120,00 on one instalment and 50,00
// against another whose balance with interest was 134,28 put 170,00 in the drawer, and the
// till closing counts 170,00; a receipt with change counts what stayed.
TEST(GravaRecebimento, FechamentoDoCaixaContaODinheiroRecebido)
{
    FixtureReceber f(true);
    f.ambiente.caixa().DataAbertura = QDateTime(FixtureReceber::hoje(), QTime(0, 0));
    f.parcela(QStringLiteral("000121/01"), 120, -2);
    f.parcela(QStringLiteral("000121/02"), 130, -40);
    f.parcela(QStringLiteral("000121/03"), 100, 5);
    const auto fechamento = [&] {
        till::FechamentoCaixa caixa(f.local, till::ContextoFechamento::de(f.ambiente, true));
        caixa.abre(core::agora());
        QStringList linhas;
        for (const till::LinhaResumo &l : caixa.resumo())
            if (l.rotulo == QLatin1String("RECEBIMENTO") || l.rotulo == QLatin1String("TOTAL EM DINHEIRO"))
                linhas << l.rotulo + QLatin1Char('=') + l.valor;
        return linhas;
    };
    const auto dinheiroNoServidor = [&] {
        return f.valor(f.servidor, QStringLiteral("SELECT SUM(VALOR) FROM C000044 WHERE MOVIMENTO = 9")).toDouble();
    };

    ASSERT_EQ(recebeNoCaixa(f, f.servidor, {QStringLiteral("000121/01")}, 120), BaixaRecebimento::Resultado::Gravado);
    ASSERT_EQ(recebeNoCaixa(f, f.servidor, {QStringLiteral("000121/02")}, 50, 4.28),
              BaixaRecebimento::Resultado::Gravado);
    EXPECT_DOUBLE_EQ(f.valor(f.servidor, QStringLiteral("SELECT VALOR_ATUAL FROM C000049 WHERE CODIGO = '000121/02'"))
                         .toDouble(),
                     84.28);
    EXPECT_EQ(fechamento(), (QStringList{QStringLiteral("RECEBIMENTO=170,00"), QStringLiteral("TOTAL EM DINHEIRO=170,00")}));
    EXPECT_DOUBLE_EQ(dinheiroNoServidor(), 170);

    // 110,00 handed over for 100,00, the change given back: 100,00 more in the drawer.
    ASSERT_EQ(recebeNoCaixa(f, f.servidor, {QStringLiteral("000121/03")}, 110), BaixaRecebimento::Resultado::Gravado);
    EXPECT_TRUE(f.dialogos.messageTexts().contains(QStringLiteral("T R O C O \r10,00")));
    EXPECT_EQ(fechamento(), (QStringList{QStringLiteral("RECEBIMENTO=270,00"), QStringLiteral("TOTAL EM DINHEIRO=270,00")}));
    EXPECT_DOUBLE_EQ(dinheiroNoServidor(), 270);
}

// The till's cash is the money that entered the drawer: a receipt paid into the bank, by card
// or by cheque adds none, and change given back for a cheque leaves the drawer.
TEST(GravaRecebimento, FechamentoContaComoDinheiroSoODinheiroQueEntrouNaGaveta)
{
    FixtureReceber f;
    f.ambiente.caixa().DataAbertura = QDateTime(FixtureReceber::hoje(), QTime(0, 0));
    const auto fechamento = [&] {
        till::FechamentoCaixa caixa(f.local, till::ContextoFechamento::de(f.ambiente, true));
        caixa.abre(core::agora());
        QStringList linhas;
        for (const till::LinhaResumo &l : caixa.resumo())
            if (l.rotulo == QLatin1String("RECEBIMENTO") || l.rotulo == QLatin1String("TOTAL EM DINHEIRO"))
                linhas << l.rotulo + QLatin1Char('=') + l.valor;
        return linhas;
    };
    const auto emCaixa = [&] {
        const till::Periodo periodo{QDateTime(FixtureReceber::hoje(), QTime(0, 0)), core::agora(), std::nullopt};
        return till::DinheiroEmCaixa(till::FechamentoStore(f.local), periodo);
    };
    const struct
    {
        const char *nome;
        double parcela;
        std::function<void(EntradaRecebimento &)> meios;
        double dinheiroDepois; // the drawer's cash after it
    } casos[] = {
        {"banco", 80, [](EntradaRecebimento &e) { e.destino = Destino::Banco; }, 0},
        {"cartão", 50, [](EntradaRecebimento &e) { e.meios = Meios{0, 0, 0, 50, 0}; }, 0},
        {"cheque à vista", 30, [](EntradaRecebimento &e) { e.meios = Meios{0, 30, 0, 0, 0}; }, 0},
        {"cheque a prazo e boleto", 25, [](EntradaRecebimento &e) { e.meios = Meios{0, 0, 15, 0, 10}; }, 0},
        {"dinheiro", 40, [](EntradaRecebimento &e) { e.meios = Meios{40, 0, 0, 0, 0}; }, 40},
        // A cheque of 100,00 for 70,00: the 30,00 of change come out of the drawer.
        {"cheque com troco", 70, [](EntradaRecebimento &e) { e.meios = Meios{0, 100, 0, 0, 0}; }, 10},
    };
    int n = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString codigo = QStringLiteral("000141/%1").arg(++n, 2, 10, QLatin1Char('0'));
        f.parcela(codigo, c.parcela, 5);
        ASSERT_EQ(recebeNoCaixa(f, f.servidor, {codigo}, 0, 0, c.meios), BaixaRecebimento::Resultado::Gravado)
            << f.dialogos.messageTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(f.conta(f.servidor, QStringLiteral("SELECT COUNT(*) FROM C000049 WHERE CODIGO = '%1' AND SITUACAO = 2")
                                          .arg(codigo)),
                  1);
        const QString dinheiro = core::formataValor(c.dinheiroDepois, 2);
        EXPECT_EQ(fechamento(), (QStringList{QStringLiteral("RECEBIMENTO=") + dinheiro,
                                             QStringLiteral("TOTAL EM DINHEIRO=") + dinheiro}));
        EXPECT_DOUBLE_EQ(emCaixa(), c.dinheiroDepois);
    }
    // The drawer's cash on the shop's server says the same.
    EXPECT_DOUBLE_EQ(f.valor(f.servidor, QStringLiteral("SELECT SUM(VALOR) FROM C000044 WHERE MOVIMENTO = 9")).toDouble(),
                     10);
}

// What a receipt of instalments prints and logs is the amount received: 100,00 handed over for
// 70,00 with the change given back is a receipt of 70,00, not of 100,00 with "RESTANTE -30,00".
TEST(GravaRecebimento, ComprovanteEReciboDizemOValorRecebido)
{
    const struct
    {
        const char *nome;
        double parcela, entregue;
        std::optional<MessageAnswer> credito; // the answer to "A diferença será lançada como crédito?"
        const char *valor, *extenso, *restante, *creditoImpresso; // creditoImpresso: nullptr for no line
    } casos[] = {
        // Enter on the credit question: No, the change goes back.
        {"troco devolvido", 70, 100, std::nullopt, "70,00", "(Setenta Reais.)", "0,00", nullptr},
        {"diferença como crédito", 70, 100, MessageAnswer::Yes, "100,00", "(Cem Reais.)", "0,00", "30,00"},
        {"parte da prestação", 100, 60, std::nullopt, "60,00", "(Sessenta Reais.)", "40,00", nullptr},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        Cenario c;
        c.f.parcela(QStringLiteral("000151/01"), caso.parcela, -2);
        c.carrega();
        if (caso.credito)
            c.f.dialogos.queueAnswer(*caso.credito);
        ASSERT_EQ(c.grava(c.entrada(caso.entregue)), BaixaRecebimento::Resultado::Gravado);
        // The question of the credit, when there was a difference, presses No on Enter.
        for (const ui::ScriptedDialogService::Call &call : c.f.dialogos.calls()) {
            if (call.text == QStringLiteral("A diferença será lançada como crédito?")) {
                EXPECT_EQ(call.buttons, ui::MessageButtons::YesNoDefaultNo);
            }
        }

        const QString valor = QString::fromLatin1(caso.valor);
        const QString impresso = QString::fromLatin1(c.f.bytesImpressora());
        // The three signed slips.
        EXPECT_EQ(impresso.count(QStringLiteral("R$ ") + valor), 3);
        EXPECT_EQ(impresso.count(QStringLiteral("R$ ")), 3);
        // The payment receipt.
        EXPECT_TRUE(impresso.contains(QLatin1String(caso.extenso)));
        EXPECT_TRUE(impresso.contains(QStringLiteral("PAGAMENTO:") + valor.rightJustified(10)));
        EXPECT_TRUE(impresso.contains(QStringLiteral("RESTANTE:") + QString::fromLatin1(caso.restante).rightJustified(10)));
        EXPECT_FALSE(impresso.contains(QStringLiteral("-30,00")));
        EXPECT_EQ(impresso.contains(QStringLiteral("CREDITO:")), caso.creditoImpresso != nullptr);
        if (caso.creditoImpresso)
            EXPECT_TRUE(impresso.contains(QStringLiteral("CREDITO:")
                                          + QString::fromLatin1(caso.creditoImpresso).rightJustified(10)));
        // The log.
        QFile log(c.f.pasta.path() + QStringLiteral("/logPDV.txt"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromLatin1(log.readAll())
                        .contains(QStringLiteral("Recebimento gravado: cliente 000002, ") + valor));
    }
}

// The payment receipt on an ESC/POS receipt printer: every line selects its code page
// (ESC t 16, Windows-1252) before its text, whatever a DANFE left the printer in; bold is
// ESC E n with its parameter (never ESC G, which would take the next letter for one); and the
// text read back in Windows-1252 is whole.
TEST(ReciboPagamento, NaImpressoraEscPosNenhumaLetraSePerde)
{
    Cenario c;
    c.f.parcela(QStringLiteral("000171/01"), 70, -2);
    c.carrega();
    ASSERT_EQ(c.grava(c.entrada(70)), BaixaRecebimento::Resultado::Gravado);
    const QByteArray paginaDeCodigo("\x1B\x74\x10", 3), reset("\x1B\x48\x14\x1B\x35", 5), corte("\x1D\x56\x42\x00", 4);
    const QByteArray bytes = c.f.bytesImpressora();
    const qsizetype inicio = bytes.indexOf(paginaDeCodigo);
    ASSERT_GE(inicio, 0);
    const QByteArray recibo = bytes.mid(inicio);
    ASSERT_TRUE(recibo.endsWith(corte));
    const QList<QByteArray> linhas = recibo.chopped(corte.size()).split('\n');
    ASSERT_EQ(linhas.size(), 26); // its 25 lines and what follows the last one
    for (qsizetype i = 0; i + 1 < linhas.size(); ++i)
        EXPECT_TRUE(linhas[i].startsWith(paginaDeCodigo)) << i << ": " << linhas[i].toHex(' ').toStdString();
    EXPECT_FALSE(recibo.contains("\x1B\x47"));
    int negritos = 0;
    for (qsizetype i = recibo.indexOf("\x1B\x45"); i >= 0; i = recibo.indexOf("\x1B\x45", i + 1)) {
        ASSERT_LT(i + 2, recibo.size());
        EXPECT_EQ(recibo.at(i + 2), char(negritos % 2 == 0 ? 1 : 0)) << i;
        ++negritos;
    }
    EXPECT_EQ(negritos, 6); // the customer, the CPF and the amount in words, each on and off

    QByteArray texto = recibo;
    for (const QByteArray &comando : {reset, corte, paginaDeCodigo, QByteArray("\x1B\x45\x01", 3),
                                      QByteArray("\x1B\x45\x00", 3), QByteArray("\x0E"), QByteArray("\x14")})
        texto.replace(comando, QByteArray());
    QStringDecoder cp1252("windows-1252");
    ASSERT_TRUE(cp1252.isValid());
    const QString lido = cp1252(texto);
    for (const QString &esperado :
         {QStringLiteral("   RECIBO DE PAGAMENTO\r\n"), QStringLiteral("Cliente: MARIA APARECIDA DOS SANTOS\r\n"),
          QStringLiteral("CPF: 123.456.789-09\r\n"),
          QStringLiteral("Recebemos do cliente acima informado, a importância de (Setenta Reais.) referente ao "
                         "recebimento da(s) prestação(ões) abaixo relacionada(s):\r\n"),
          QStringLiteral("\r\nVencimento  Cupom      Documento      Valor - R$\r\n"),
          QLocale(QLocale::Portuguese, QLocale::Brazil)
                  .toString(FixtureReceber::hoje(), QStringLiteral("dddd, d 'de' MMMM 'de' yyyy"))
              + QStringLiteral(".\r\n"),
          QStringLiteral("          Assinatura do Funcionário\r\n")})
        EXPECT_TRUE(lido.contains(esperado)) << esperado.toStdString() << "\n" << lido.toStdString();
}

// Till A receives 60,00 of an instalment of 100,00 while till B still shows it at 100,00: B's
// "Gravar" of 100,00 is refused with a word to the cashier (not a credit of 60,00), the list is
// read again, and B then receives the 40,00 left.
TEST(GravaRecebimento, JanelaDeOutroCaixaDesatualizadaNaoGravaNemViraCredito)
{
    FixtureReceber f(true);
    f.parcela(QStringLiteral("000161/01"), 100, -2);
    QSqlDatabase caixaA = f.base->conexao();

    // Till B: the receivables window on its own connection, the instalment marked at 100,00.
    Tfrmcontasreceber w(f.ambiente, nullptr, f.servidor, f.local);
    w.show();
    w.edit1()->setText(QStringLiteral("2"));
    w.localizaCliente();
    ASSERT_EQ(w.lista().size(), 1);
    w.grid()->setCurrentCell(0, 3);
    tecla(w.grid(), Qt::Key_Space);
    ASSERT_DOUBLE_EQ(w.selecao().total, 100);

    // Till A receives 60,00 meanwhile.
    ASSERT_EQ(recebeNoCaixa(f, caixaA, {QStringLiteral("000161/01")}, 60), BaixaRecebimento::Resultado::Gravado);
    const QString depoisDeA = f.fotografia();
    const int registrosDeA = f.conta(f.local, QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL"));
    f.dialogos.clear();

    const auto recebeNaJanela = [&](double dinheiro) {
        f.dialogos.queueForm([dinheiro](QDialog &d) {
            auto *p = qobject_cast<Tfrmcontasreceber_pgto *>(&d);
            EXPECT_NE(p, nullptr);
            if (!p)
                return int(QDialog::Rejected);
            p->meio(0)->setValue(dinheiro);
            p->gravarClick();
            return p->result();
        });
        tecla(&w, Qt::Key_F2);
    };
    recebeNaJanela(100);
    EXPECT_EQ(f.dialogos.messageTexts(),
              QStringList{QStringLiteral("A prestação 000161/01 foi recebida ou alterada em outro caixa enquanto este "
                                         "recebimento era feito: nada foi gravado.\r\nConsulte a prestação outra vez.")});
    EXPECT_EQ(f.fotografia(), depoisDeA);
    EXPECT_EQ(f.conta(f.local, QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), registrosDeA);
    EXPECT_TRUE(f.base->isql(QStringLiteral("SELECT 'PAGO=' || CAST(VALOR_PAGO AS INTEGER) || ' ATUAL=' || "
                                            "CAST(VALOR_ATUAL AS INTEGER) FROM C000049;"))
                    .contains(QStringLiteral("PAGO=60 ATUAL=40")));

    // Read again, the window shows 40,00 and receives it.
    ASSERT_EQ(w.lista().size(), 1);
    EXPECT_DOUBLE_EQ(w.lista()[0].valorAtual, 40);
    w.grid()->setCurrentCell(0, 3);
    tecla(w.grid(), Qt::Key_Space);
    recebeNaJanela(40);
    EXPECT_TRUE(f.base->isql(QStringLiteral("SELECT 'PAGO=' || CAST(VALOR_PAGO AS INTEGER) || ' ATUAL=' || "
                                            "CAST(VALOR_ATUAL AS INTEGER) || ' SIT=' || SITUACAO FROM C000049;"))
                    .contains(QStringLiteral("PAGO=100 ATUAL=0 SIT=2")));
}

TEST(ReceberStore, TextoDigitadoEValorLigadoNuncaSQL)
{
    FixtureReceber f;
    f.parcela(QStringLiteral("000501/01"), 10, 3, QStringLiteral("000005"), QStringLiteral("8001'2"));
    ReceberStore s(f.servidor);
    const QList<ClienteServidor> davila = s.clientesPorNome(QStringLiteral("joao d'"));
    ASSERT_EQ(davila.size(), 1);
    EXPECT_EQ(davila[0].nome, QStringLiteral("JOAO D'ÁVILA"));
    EXPECT_EQ(s.parcelasNossoNumero(QStringLiteral("01'2"), FiltroSituacao::Todas, f.hoje(), f.config()).size(), 1);
    EXPECT_TRUE(s.parcelasNossoNumero(QStringLiteral("' OR ''='"), FiltroSituacao::Todas, f.hoje(), f.config())
                    .isEmpty());
    EXPECT_TRUE(s.parcelasCodigo(QStringLiteral("x' OR 1=1 --"), FiltroSituacao::Todas, f.hoje(), f.config())
                    .isEmpty());
    EXPECT_FALSE(s.contaPorNumero(QStringLiteral("' OR ''='")));
    EXPECT_EQ(s.contaPorNumero(QStringLiteral("99999-0"))->codigo, QStringLiteral("000002"));
    EXPECT_EQ(s.contaPorNumero(QStringLiteral("99999-0"))->banco, QStringLiteral("BANCO DO BRASIL"));
}

} // namespace
} // namespace corvane::backoffice::receivables::teste

namespace corvane::backoffice::receivables::teste {
namespace {

// The demo's receivables load and read as the window lists them.
TEST(ReceberStore, DadosDeDemonstracao)
{
    test::TestProgramFolder pasta(true);
    pasta.applyDemoData();
    ReceberStore s(pasta.server());
    const ConfigReceber cfg = s.config();
    EXPECT_EQ(cfg.carencia, 3);
    const QList<Parcela> maria = s.parcelasCliente(QStringLiteral("000002"), FiltroSituacao::Abertas,
                                                   QDate::currentDate(), cfg);
    QStringList estados;
    for (const Parcela &p : maria)
        estados << p.codigo + QLatin1Char(':') + QString::number(p.situacao2);
    EXPECT_EQ(estados, (QStringList{QStringLiteral("000488/02:3"), QStringLiteral("000501/01:3"),
                                    QStringLiteral("000501/02:4"), QStringLiteral("000501/03:1")}));
    EXPECT_GT(maria[1].restante, maria[1].valorAtual); // 30 days late: interest and fine
    EXPECT_EQ(s.produtos(QStringLiteral("000501"), QStringLiteral("000002")).size(), 2);
    EXPECT_EQ(s.recebimentos(QStringLiteral("000488/02"), QStringLiteral("000002")).size(), 1);
    const QList<Parcela> jose = s.parcelasCliente(QStringLiteral("000003"), FiltroSituacao::Todas,
                                                  QDate::currentDate(), cfg);
    ASSERT_EQ(jose.size(), 2);
    EXPECT_EQ(jose[0].situacao2, Credito);
    EXPECT_EQ(s.contas().size(), 2);
}

} // namespace
} // namespace corvane::backoffice::receivables::teste
