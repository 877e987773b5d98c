// The receipt of instalments on real databases: what one "Gravar" leaves on the shop's server
// database and on this terminal, a failure on its last insert, the bank posting, the discount
// rules and the refusals that write nothing.
#include "fixture_receber.h"

#include "backoffice/receivables/baixarecebimento.h"
#include "backoffice/receivables/extenso.h"
#include "backoffice/till/fechamentocaixa.h"
#include "core/relogio.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <utility>

namespace corvane::backoffice::receivables::teste {
namespace {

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
    // The receipt's markers reach the paper as the printer's expanded and bold commands, never as text.
    EXPECT_TRUE(impresso.contains(QStringLiteral("\x0E   RECIBO DE PAGAMENTO\x14")));
    EXPECT_TRUE(impresso.contains(QStringLiteral("Cliente: \x1B\x47MARIA APARECIDA DOS SANTOS\x1B\x48")));
    EXPECT_TRUE(impresso.contains(QStringLiteral("a importância de \x1B\x47(Cento e Cinquenta Reais.)\x1B\x48 "
                                                 "referente ao recebimento da(s) prestação(ões) abaixo "
                                                 "relacionada(s):")));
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
BaixaRecebimento::Resultado recebeNoCaixa(FixtureReceber &f, QSqlDatabase servidor, const QStringList &codigos,
                                          double dinheiro, double juros = 0)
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
    const ClienteServidor cliente = *s.cliente(QStringLiteral("000002"));
    BaixaRecebimento b(f.ambiente, servidor, f.local, {});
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
