// The closing killed with SIGKILL: a receipt-mode closing (cash + card + store credit) runs in a
// child process that dies after each recorded step or external effect, or at a random moment;
// the next start (the card named by the pending-transaction file resolved, then the closing
// record's recovery) finishes the sale exactly once: one coupon with its items, payments and
// instalments, every slip on the printer's port file once (or once more under a "REIMPRESSÃO"
// line, when the stop came between its print and its record), no card paid twice in the card
// simulator's log and the sale's card confirmed once; the next sale's paper is its own, never a
// reprint. Each kill point is a test of its own.
#include "core/relogio.h"
#include "devices/printer/camadaimpressao.h"
#include "devices/tef/principaltef.h"
#include "devices/tef/simuladortef.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "sale/closing/cartaotef.h"
#include "sale/closing/comprovantevenda.h"
#include "sale/closing/impressoracamada.h"
#include "sale/closing/sequenciafechamento.h"
#include "sale/store/gravacaofechamento.h"
#include "support/ambiente_teste.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace corvane::sale {
namespace {

using test::TestProgramFolder;

const QDate Dia(2024, 1, 31);

int tipoForma(const QString &forma)
{
    if (forma == QLatin1String("Dinheiro"))
        return 0;
    if (forma.startsWith(QLatin1String("Cart")))
        return 3;
    if (forma == QLatin1String("Crediário"))
        return 4;
    return 10;
}

// Counts the child's events (each record saved, each printer step, each card answer, the store,
// the confirmations sent) and dies with SIGKILL after the one it was told.
struct Queda
{
    int alvo = 0;
    int n = 0;
    void evento()
    {
        ++n;
        if (alvo > 0 && n == alvo)
            raise(SIGKILL);
    }
};

struct ImpressoraQueCai : ImpressoraFechamento
{
    ImpressoraFechamento *base;
    Queda *q;
    QString e(QString r)
    {
        q->evento();
        return r;
    }
    QString ImprimeTotais(const QString &t, const QString &u, double v) override { return e(base->ImprimeTotais(t, u, v)); }
    QString ImprimeFormaPagamento(const QString &f, double v) override { return e(base->ImprimeFormaPagamento(f, v)); }
    QString ImprimeFechamento(const QString &m, double p, double t) override { return e(base->ImprimeFechamento(m, p, t)); }
    QString ImprimeCentralizado(const QString &t) override { return e(base->ImprimeCentralizado(t)); }
    QString ImprimeTexto(const QStringList &l) override { return e(base->ImprimeTexto(l)); }
    QString ImprimeDocumento(const QStringList &l) override { return e(base->ImprimeDocumento(l)); }
    QString AvancaPapel() override { return e(base->AvancaPapel()); }
    bool iniciaTrabalho() override { return base->iniciaTrabalho(); }
    QString concluiTrabalho(bool imprimir) override { return e(base->concluiTrabalho(imprimir)); }
};

struct CartaoQueCai : ClienteCartao
{
    ClienteCartao *base;
    Queda *q;
    QString novoSequencial() override { return base->novoSequencial(); }
    TransacaoCartao paga(const QString &s, int i, int n, double v) override
    {
        const TransacaoCartao t = base->paga(s, i, n, v);
        q->evento();
        return t;
    }
    QList<QStringList> comprovantes() override { return base->comprovantes(); }
    void confirma(const QString &s, int n) override
    {
        base->confirma(s, n);
        q->evento();
    }
    void desfaz(const QString &s, int n) override { base->desfaz(s, n); }
};

struct GravacaoQueCai : GravacaoVenda, RegistroEtapas
{
    GravacaoFechamentoFirebird *base;
    Queda *q;
    void gravaFormasTemporarias(const VendaFechamento &v) override { base->gravaFormasTemporarias(v); }
    void removeFormasTemporarias(const VendaFechamento &v) override { base->removeFormasTemporarias(v); }
    void grava(const VendaFechamento &v, const RegistroFechamento &r) override
    {
        base->grava(v, r);
        q->evento();
    }
    bool cupomGravado(const VendaFechamento &v) override { return base->cupomGravado(v); }
    QList<CartaoRegistrado> confirmacoesPendentes() override { return base->confirmacoesPendentes(); }
    void confirmacoesEnviadas(const QString &k) override
    {
        base->confirmacoesEnviadas(k);
        q->evento();
    }
    RegistroFechamento carrega() override { return base->carrega(); }
    void salva(const RegistroFechamento &r) override
    {
        base->salva(r);
        q->evento();
    }
    // A kill right after a printer step's marks were kept beside the database, before the paper.
    bool marcaTrabalho(const RegistroFechamento &r) override
    {
        const bool marcado = base->marcaTrabalho(r);
        if (marcado) {
            ++marcas;
            q->evento();
        }
        return marcado;
    }
    int marcas = 0;
};

struct OperadorSim : OperadorFechamento
{
    bool pergunta(const QString &, const QString &) override { return true; }
    void avisa(const QString &, const QString &) override {}
    std::optional<CrediarioConfirmado> crediario(const VendaFechamento &) override
    {
        return CrediarioConfirmado{{QStringLiteral("7"), QStringLiteral("MARIA SILVA"), QStringLiteral("RUA A, 1"),
                                    QStringLiteral("NITEROI"), QStringLiteral("RJ"), QStringLiteral("24000-000"),
                                    QStringLiteral("12345678909"), {}, {}, {}},
                                   2};
    }
};

// Answers every callback of the card client's dialogue so that it goes on.
struct EventosSim : tef::EventosClienteTEF
{
    void ExibirMensagem(bool, bool, const QString &) override {}
    void LimparMensagem(bool, bool) override {}
    void AguardarTeclaOperador(const QString &) override {}
    bool LerRespostaBooleana(const QString &) override { return true; }
    tef::Continuacao ExibirMenuOpcoesOperador(const QString &, const QStringList &o, QString &opcao) override
    {
        opcao = o.value(0);
        return tef::Continuacao::Continuar;
    }
    tef::Continuacao LerValor(const QString &, int, int, QString &v) override
    {
        v = QStringLiteral("1");
        return tef::Continuacao::Continuar;
    }
    tef::Continuacao LerDadosDiversos(const QString &, tef::TipoDado, QString &d) override
    {
        d = QStringLiteral("1");
        return tef::Continuacao::Continuar;
    }
    tef::Continuacao InterromperColetaDados() override { return tef::Continuacao::Continuar; }
    bool ImprimirLeituraX() override { return true; }
    bool VerificarCupomFiscalAberto() override { return true; }
};

// The sale the operator closes: two items and one cancelled, total 95, paid with cash 20,
// a debit card 30 and store credit 50 (change 5).
VendaFechamento vendaInicial(const CupomAberto &c)
{
    VendaFechamento v;
    v.serieCaixa = QStringLiteral("CX001");
    v.codCaixa = 1;
    v.numeroCupom = c.numero;
    v.numeroCCF = c.ccf;
    v.dataMovimento = c.data;
    v.horaCupom = c.hora;
    v.codOperador = 1;
    v.itens = c.itens;
    for (const ItemFechamento &i : c.itens)
        v.totalCupom += i.cancelado ? 0 : i.total;
    v.totalPagar = v.totalCupom;
    v.pagamentos = {{{QStringLiteral("Dinheiro"), 20}, {QStringLiteral("Cartão Débito"), 30},
                     {QStringLiteral("Crediário"), 50}}};
    v.totalizador = 100;
    v.troco = v.totalizador - v.totalPagar;
    return v;
}

void abreCupom(TestProgramFolder &pasta, QSqlDatabase db)
{
    pasta.exec(db, QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, IMPRESSORA_TIPO, PDV_ABERTO) VALUES (1, 1, 'SIM');"
                                  "INSERT INTO SEQUENCIA (NUMERO, BAIXA) VALUES (123, 1);"
                                  "INSERT INTO EMITENTE (CODIGO, COD_EMP, FANTASIA) VALUES (1, 1, 'MERCADO TESTE');"
                                  "EXECUTE PROCEDURE ST_CUPOM_TEMP_INSERT('000123', '000123', 'CX001', '2024-01-31', "
                                  "'10:00:00')"));
    const char *itens[] = {"'i1', 1, 1, 'UN', 2, 25, 50, '060', 0", "'i2', 2, 2, 'UN', 1, 10, 10, '060', 0",
                           "'i2C', 2, 2, 'UN', 1, 10, 10, '060', 1", "'i3', 3, 5, 'UN', 9, 5, 45, '060', 0"};
    for (const char *i : itens)
        pasta.exec(db, QStringLiteral("INSERT INTO CUPOM_ITEM_TEMP (CODIGO, ITEM, COD_PRODUTO, UNIDADE, QTDE, "
                                      "VALOR_UNITARIO, VALOR_TOTAL, CST, CANCELADO) VALUES (")
                           + QString::fromLatin1(i) + QLatin1Char(')'));
}

// Child side: the program's start (recovery of the card side) and CONFIRMAR on the open coupon
// of CORVANE_QUEDA_PASTA, dying after event CORVANE_QUEDA_ALVO. Prints "GRAVADA" once stored,
// "NADA" when there was no open coupon.
TEST(FechamentoQueda, Filho)
{
    const QString pasta = qEnvironmentVariable("CORVANE_QUEDA_PASTA");
    if (pasta.isEmpty())
        GTEST_SKIP() << "started by the FechamentoQueda kill tests";
    ASSERT_TRUE(db::prepareFirebirdEnvironment(TestProgramFolder::firebirdRoot()));
    corvane::setProgramFolder(pasta);
    db::ConnectionSettings s;
    s.path = pasta + QStringLiteral("/BD/DATPDV.FDB");
    QString erro;
    QSqlDatabase db = db::openDatabase(QStringLiteral("filho"), s, &erro);
    ASSERT_TRUE(db.isOpen()) << erro.toStdString();

    // The terminal the devices read.
    corvane::test::AmbienteTeste ambiente;
    ambiente.CodCaixa = 1;
    ambiente.SerieCaixa = QStringLiteral("CX001");
    ambiente.TipoImpressora = core::NaoFiscal;
    ambiente.DataMovimento = Dia;
    // The program's clock for the whole run: the receipts, the records and the card calls.
    const core::RelogioInstalado relogio([] { return QDateTime(Dia, QTime(10, 5)); });
    devices::CriaImpressora()->setPausaLinha(0);

    Queda queda;
    queda.alvo = qEnvironmentVariableIntValue("CORVANE_QUEDA_ALVO");
    ImpressoraCamada camada(QStringLiteral("LPT1"), core::NaoFiscal);
    ImpressoraQueCai impressora;
    impressora.base = &camada;
    impressora.q = &queda;
    tef::SimuladorTEF simulador(pasta + QStringLiteral("/tef.log"));
    // The main window's card side (it becomes the client's callbacks; the test's answer instead).
    tef::TEFPrincipal principal(simulador);
    EventosSim eventos;
    simulador.setEventos(&eventos);
    ClienteCartaoTEF tef(&simulador, [&] {
        // A sequence number per attempt, kept across the runs in the program folder.
        QFile f(pasta + QStringLiteral("/sequencial.txt"));
        int n = 0;
        if (f.open(QIODevice::ReadOnly))
            n = f.readAll().toInt();
        f.close();
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QByteArray::number(n + 1));
        f.close();
        return QString::number(n + 1);
    });
    CartaoQueCai cartao;
    cartao.base = &tef;
    cartao.q = &queda;
    GravacaoFechamentoFirebird firebird(db, tipoForma);
    GravacaoQueCai gravacao;
    gravacao.base = &firebird;
    gravacao.q = &queda;
    ComprovanteVenda comprovante(&impressora);
    OperadorSim operador;

    ConfigFechamento cfg;
    cfg.familias.dinheiro = {QStringLiteral("Dinheiro")};
    cfg.familias.cartaoDebito = {QStringLiteral("Cartão Débito")};
    cfg.familias.crediario = {QStringLiteral("Crediário")};
    cfg.habTef = true;
    cfg.cadastraCred = true;
    cfg.comprovanteCrediario = 1;
    cfg.comprovanteCrediarioProduto = 1;
    SequenciaFechamento sequencia(cfg, {&impressora, &cartao, &comprovante, &gravacao, &gravacao, &operador});

    // The program's start: the card client's set-up resolves the card the pending-transaction
    // file names by the closing record, then the record's own recovery runs.
    principal.setVendaGravada([&](const QString &s) { return cartaoDeVendaGravada(firebird, s); });
    principal.ConfigurarEasyTEF(QString());
    sequencia.recuperaCartoes();
    const std::optional<CupomAberto> aberto = firebird.cupomAberto();
    if (!aberto) {
        printf("NADA\n");
        fflush(stdout);
        return;
    }
    const VendaFechamento venda = aberto->registro.venda ? *aberto->registro.venda : vendaInicial(*aberto);
    const SequenciaFechamento::Resultado r = sequencia.confirma(venda);
    ASSERT_EQ(r.fim, SequenciaFechamento::Fim::Gravada) << r.mensagem.toStdString();
    printf("GRAVADA %d MARCAS %d\n", queda.n, gravacao.marcas);
    fflush(stdout);
}

struct Execucao
{
    bool morto = false;
    QString saida;
};

Execucao roda(const TestProgramFolder &pasta, int alvo, int matarAposMs = -1)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_QUEDA_PASTA"), pasta.path());
    env.insert(QStringLiteral("CORVANE_QUEDA_ALVO"), QString::number(alvo));
    // A process killed inside the engine may leave its lock table unusable: each child gets a
    // lock folder of its own, so neither the next child nor the other tests running beside this
    // one meet what it left (the parent holds no attachment while a child lives).
    static int filhos = 0;
    const QString travas = pasta.path() + QStringLiteral("/travas-%1").arg(++filhos);
    QDir().mkpath(travas);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), travas);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FechamentoQueda.Filho")});
    EXPECT_TRUE(p.waitForStarted(-1));
    if (matarAposMs >= 0 && !p.waitForFinished(matarAposMs))
        p.kill(); // SIGKILL
    // As long as the child's own run takes: it always ends, killed or stored.
    if (p.state() != QProcess::NotRunning) {
        EXPECT_TRUE(p.waitForFinished(-1));
    }
    Execucao e;
    e.morto = p.exitStatus() == QProcess::CrashExit;
    e.saida = QString::fromUtf8(p.readAllStandardOutput());
    return e;
}

int conta(QSqlDatabase db, const QString &sql)
{
    db::Transaction t(db);
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    q.next();
    return q.value(0).toInt();
}

// `marca` on the paper once, or twice with a "REIMPRESSÃO" line between the two; false when it
// is missing.
bool umaVezOuReimpresso(const QByteArray &papel, const QByteArray &marca, const QString &caso, int *reimpressos)
{
    const qsizetype primeira = papel.indexOf(marca);
    EXPECT_GE(primeira, 0) << caso.toStdString() << ": " << marca.constData() << " missing";
    if (primeira < 0)
        return false;
    const qsizetype segunda = papel.indexOf(marca, primeira + 1);
    if (segunda < 0)
        return true;
    ++*reimpressos;
    EXPECT_LT(papel.indexOf(marca, segunda + 1), 0) << caso.toStdString() << ": " << marca.constData() << " thrice";
    EXPECT_TRUE(papel.mid(primeira, segunda - primeira).contains("REIMPRESS"))
        << caso.toStdString() << ": " << marca.constData() << " twice with no reprint line";
    return true;
}

// The sale ended once: the rows, the port file and the card log.
void confereUmaVez(TestProgramFolder &pasta, const QString &caso, int *reimpressos)
{
    QSqlDatabase db = pasta.local();
    const auto fecha = qScopeGuard([&] { db.close(); });
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 1) << caso.toStdString();
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM")), 3) << caso.toStdString();
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM WHERE CANCELADO = 1")), 1) << caso.toStdString();
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA")), 3) << caso.toStdString();
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM_CREDIARIO")), 2) << caso.toStdString();
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM_CONSUMIDOR")), 1) << caso.toStdString();
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0) << caso.toStdString();
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEF_PENDENTE")), 0) << caso.toStdString();

    QFile porta(pasta.path() + QStringLiteral("/LPT1.txt"));
    const QByteArray bytes = porta.open(QIODevice::ReadOnly) ? porta.readAll() : QByteArray();
    const char *marcas[] = {"C O M P R O V A N T E   D E   V E N D A", "S E G U N D A   V I A", "PARCELA...: 01/02",
                            "PARCELA...: 02/02", "** Meios de  Pagamento **", "VL. PAGO:"};
    for (const char *m : marcas)
        umaVezOuReimpresso(bytes, QByteArray(m), caso, reimpressos);

    const QString log = pasta.path() + QStringLiteral("/tef.log");
    QSet<int> aprovadas, desfeitas, confirmadas;
    for (const tef::RegistroTEF &r : tef::SimuladorTEF::lerRegistro(log)) {
        if (r.evento == tef::RegistroTEF::Aprovada)
            aprovadas.insert(r.transacao);
        else if (r.evento == tef::RegistroTEF::Desfeita)
            desfeitas.insert(r.transacao);
        else if (r.evento == tef::RegistroTEF::Confirmada)
            confirmadas.insert(r.transacao);
    }
    EXPECT_EQ(confirmadas.size(), 1) << caso.toStdString();
    EXPECT_EQ((aprovadas - desfeitas), confirmadas) << caso.toStdString();
    EXPECT_TRUE(tef::SimuladorTEF::pendentes(log).isEmpty()) << caso.toStdString();
}

// Restarts until the sale is stored (a bounded number of times).
void recupera(const TestProgramFolder &pasta, const QString &caso)
{
    for (int i = 0; i < 3; ++i) {
        const Execucao e = roda(pasta, 0);
        ASSERT_FALSE(e.morto) << caso.toStdString();
        if (e.saida.contains(QLatin1String("GRAVADA")) || e.saida.contains(QLatin1String("NADA")))
            return;
    }
    ADD_FAILURE() << caso.toStdString() << ": not recovered";
}

// The next sale at the till, never interrupted, after a sale recovered from a kill: its coupon
// 000124 (the same items) is closed at once, its paper is its own, every slip once and none under
// "REIMPRESSÃO", and both sales are stored once.
void vendaSeguinte(TestProgramFolder &pasta, const QString &caso)
{
    QFile porta(pasta.path() + QStringLiteral("/LPT1.txt"));
    const qsizetype antes = porta.open(QIODevice::ReadOnly) ? porta.readAll().size() : 0;
    porta.close();
    {
        QSqlDatabase db = pasta.local();
        pasta.exec(db, QStringLiteral("UPDATE PARAMETROS SET PDV_ABERTO = 'SIM';"
                                      "EXECUTE PROCEDURE ST_CUPOM_TEMP_INSERT('000124', '000124', 'CX001', "
                                      "'2024-01-31', '10:05:00')"));
        const char *itens[] = {"'j1', 1, 1, 'UN', 2, 25, 50, '060', 0", "'j2', 2, 2, 'UN', 1, 10, 10, '060', 0",
                               "'j2C', 2, 2, 'UN', 1, 10, 10, '060', 1", "'j3', 3, 5, 'UN', 9, 5, 45, '060', 0"};
        for (const char *i : itens)
            pasta.exec(db, QStringLiteral("INSERT INTO CUPOM_ITEM_TEMP (CODIGO, ITEM, COD_PRODUTO, UNIDADE, QTDE, "
                                          "VALOR_UNITARIO, VALOR_TOTAL, CST, CANCELADO) VALUES (")
                               + QString::fromLatin1(i) + QLatin1Char(')'));
        db.close();
    }
    const Execucao e = roda(pasta, 0);
    EXPECT_FALSE(e.morto) << caso.toStdString();
    EXPECT_TRUE(e.saida.contains(QLatin1String("GRAVADA"))) << caso.toStdString() << e.saida.toStdString();
    const QByteArray papel = porta.open(QIODevice::ReadOnly) ? porta.readAll().mid(antes) : QByteArray();
    EXPECT_FALSE(papel.contains("REIMPRESS")) << caso.toStdString() << ": " << papel.constData();
    for (const char *m : {"C O M P R O V A N T E   D E   V E N D A", "S E G U N D A   V I A", "PARCELA...: 01/02",
                          "PARCELA...: 02/02", "** Meios de  Pagamento **", "VL. PAGO:"})
        EXPECT_EQ(papel.count(m), 1) << caso.toStdString() << ": " << m;
    QSqlDatabase db = pasta.local();
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 2) << caso.toStdString();
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA")), 6) << caso.toStdString();
    EXPECT_EQ(conta(db, QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0) << caso.toStdString();
    db.close();
}

// A fresh folder with the open coupon; the parent holds no attachment while a child may die
// inside the engine.
void preparaCupom(TestProgramFolder &pasta)
{
    QSqlDatabase db = pasta.local();
    abreCupom(pasta, db);
    db.close();
}

// The kill points of the closing: each event has its test (parameter: the event the child dies
// after); the closing run to its end counts its events, all of them below this bound.
constexpr int EventosMaximos = 36;

TEST(FechamentoQueda, CadaEventoDoFechamentoTemSeuTesteDeQueda)
{
    int reimpressos = 0;
    TestProgramFolder pasta;
    preparaCupom(pasta);
    const Execucao e = roda(pasta, 0);
    ASSERT_FALSE(e.morto);
    ASSERT_TRUE(e.saida.contains(QLatin1String("GRAVADA"))) << e.saida.toStdString();
    // The printer steps' marks were kept beside the database, not in a transaction.
    EXPECT_FALSE(e.saida.contains(QLatin1String("MARCAS 0"))) << e.saida.toStdString();
    const int eventos = QRegularExpression(QStringLiteral("GRAVADA (\\d+)")).match(e.saida).captured(1).toInt();
    EXPECT_GT(eventos, 20);
    EXPECT_LT(eventos, EventosMaximos);
    std::printf("[ queda   ] %d eventos\n", eventos);
    confereUmaVez(pasta, QStringLiteral("sem queda"), &reimpressos);
    EXPECT_EQ(reimpressos, 0);
}

class RecuperaUmaVezSo : public ::testing::TestWithParam<int>
{
};

// Killed right after the event, the next start ends the sale once.
TEST_P(RecuperaUmaVezSo, QuedaNoEvento)
{
    const int alvo = GetParam();
    TestProgramFolder pasta;
    preparaCupom(pasta);
    const Execucao e = roda(pasta, alvo);
    if (!e.morto) {
        ASSERT_TRUE(e.saida.contains(QLatin1String("GRAVADA"))) << e.saida.toStdString();
        GTEST_SKIP() << "the closing ended before this event";
    }
    int reimpressos = 0;
    const QString caso = QStringLiteral("queda no evento %1").arg(alvo);
    recupera(pasta, caso);
    confereUmaVez(pasta, caso, &reimpressos);
    vendaSeguinte(pasta, caso);
    std::printf("[ queda   ] evento %d: morto por SIGKILL, %d impressões repetidas sob REIMPRESSÃO, nenhuma perdida\n",
                alvo, reimpressos);
}

INSTANTIATE_TEST_SUITE_P(FechamentoQueda, RecuperaUmaVezSo, ::testing::Range(1, EventosMaximos));

// Kills at random moments of a run (fixed seed, so a failure repeats): moments `primeiro` to
// `primeiro + quantos - 1` of one draw of eight.
void quedasAoAcaso(int primeiro, int quantos)
{
    int mortes = 0, reimpressos = 0;
    QRandomGenerator aleatorio(1517);
    for (int i = 0; i < primeiro + quantos; ++i) {
        const int ms = int(aleatorio.bounded(30, 500));
        if (i < primeiro)
            continue;
        TestProgramFolder pasta;
        preparaCupom(pasta);
        const Execucao e = roda(pasta, 0, ms);
        mortes += e.morto ? 1 : 0;
        recupera(pasta, QStringLiteral("queda aos %1 ms").arg(ms));
        confereUmaVez(pasta, QStringLiteral("queda aos %1 ms").arg(ms), &reimpressos);
        vendaSeguinte(pasta, QStringLiteral("queda aos %1 ms").arg(ms));
    }
    std::printf("[ queda   ] %d execuções mortas ao acaso: %d mortes por SIGKILL, %d impressões repetidas sob "
                "REIMPRESSÃO\n",
                quantos, mortes, reimpressos);
}

TEST(FechamentoQueda, RecuperaUmaVezSoEmMomentosAoAcaso) { quedasAoAcaso(0, 4); }
TEST(FechamentoQueda, RecuperaUmaVezSoEmOutrosMomentosAoAcaso) { quedasAoAcaso(4, 4); }

} // namespace
} // namespace corvane::sale
