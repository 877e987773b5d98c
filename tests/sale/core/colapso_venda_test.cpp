// A sale killed with SIGKILL at any moment leaves nothing on paper that the tables do not hold.
//
// The child process (ColapsoVenda.Filho) sells on the parent's database and receipt-printer file:
// it opens a coupon, registers items, cancels one and keeps selling. The parent kills it at
// every recorded step (the child stops itself there) and at random moments, then compares the
// paper printed in that run with CUPOM_TEMP and CUPOM_ITEM_TEMP, then cancels the sale left
// open, as the recovery does when the operator declines to continue it. Killed at a recorded step,
// the sale is first taken up again as the recovery does when the operator goes on with it: the
// lines the paper lacks are printed, and no line twice.
#include "../fixture_venda.h"

#include "devices/fiscal/tributacaoecf.h"
#include "devices/printer/camadaimpressao.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "platform/ui/scripteddialogservice.h"
#include "sale/core/vendafechamento.h"
#include "sale/core/estadovenda.h"
#include "sale/store/gravacaofechamento.h"
#include "sale/store/repositoriovenda.h"
#include "sale/ui/fechamentovenda.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

namespace corvane::sale::teste {
namespace {

const char *const Codigos[] = {"7891000100103", "7891000100202", "7891000100509", "7891000101308",
                               "7891000101407", "7891000101506"};

// What one run left: the coupon number, the item lines and the cancelled item numbers on paper,
// and the tables.
struct Retrato
{
    QString cupomPapel;          // empty: no coupon opened on paper in this run
    QList<int> itensPapel;       // product codes of the item lines printed, in order
    QSet<int> cancelamentosPapel;
    QString cupomTabela;         // CUPOM_TEMP.NUMERO
    QList<int> itensTabela;      // product codes of that coupon's CUPOM_ITEM_TEMP items, by item number
    QSet<int> cancelamentosTabela;
};

Retrato retrato(FixtureVenda &f, const QString &arquivoPapel, qsizetype inicioPapel)
{
    Retrato r;
    QFile papel(arquivoPapel);
    if (papel.open(QIODevice::ReadOnly)) {
        const QString texto = QString::fromLatin1(papel.readAll().mid(inicioPapel));
        static const QRegularExpression cupom(QStringLiteral("No\\. (\\d+)"));
        static const QRegularExpression item(QStringLiteral("(?:^|\\n|[^0-9])(\\d{6}) [A-Z]"));
        static const QRegularExpression cancelado(QStringLiteral("Item (\\d+) cancelado"));
        for (auto m = cupom.globalMatch(texto); m.hasNext();)
            r.cupomPapel = m.next().captured(1);
        for (auto m = item.globalMatch(texto); m.hasNext();)
            r.itensPapel << m.next().captured(1).toInt();
        for (auto m = cancelado.globalMatch(texto); m.hasNext();)
            r.cancelamentosPapel << m.next().captured(1).toInt();
    }
    r.cupomTabela = f.valor(QStringLiteral("SELECT FIRST 1 NUMERO FROM CUPOM_TEMP")).toString();
    f.db.transaction();
    QSqlQuery q(f.db);
    q.exec(QStringLiteral("SELECT ITEM, CANCELADO, COD_CUPOM, COD_PRODUTO FROM CUPOM_ITEM_TEMP ORDER BY ITEM"));
    while (q.next()) {
        if (q.value(2).toString() != r.cupomTabela)
            continue;
        if (q.value(1).toInt() == 1)
            r.cancelamentosTabela << q.value(0).toInt();
        else
            r.itensTabela << q.value(3).toInt();
    }
    q.finish();
    f.db.commit();
    return r;
}

std::string lista(const QList<int> &l)
{
    std::string t;
    for (int n : l)
        t += std::to_string(n) + ' ';
    return t;
}

// Counts what is on paper without a row; the figures go to the test's output.
int divergencias(const Retrato &r)
{
    int n = 0;
    if (!r.cupomPapel.isEmpty() && r.cupomPapel.toLongLong() != r.cupomTabela.toLongLong())
        ++n;
    if (!r.cupomPapel.isEmpty() && r.cupomPapel.toLongLong() == r.cupomTabela.toLongLong()) {
        // The k-th item line on paper is the k-th item row (the lines carry the product code).
        for (int k = 0; k < r.itensPapel.size(); ++k) {
            if (k >= r.itensTabela.size() || r.itensTabela.at(k) != r.itensPapel.at(k))
                ++n;
        }
        n += int((r.cancelamentosPapel - r.cancelamentosTabela).size());
    } else if (r.cupomPapel.isEmpty()) {
        // Lines with no header of this run belong to no coupon the tables could hold.
        n += int(r.itensPapel.size() + r.cancelamentosPapel.size());
    }
    return n;
}

// What the recovery does with the sale a kill left open, when the operator goes on with it: the
// coupon and its lines read back, the screen's sale rebuilt from them, and the lines that await
// the printer printed.
QStringList recupera(FixtureVenda &f)
{
    QStringList reimpressas;
    GravacaoFechamentoFirebird gravacao(f.db, [](const QString &) { return 0; });
    const std::optional<CupomAberto> aberto = gravacao.cupomAberto();
    if (!aberto)
        return reimpressas;
    corvane::test::AmbienteTeste &g = f.ambiente;
    g.CodCaixa = 1;
    g.SerieCaixa = QStringLiteral("CX001");
    g.CasasDecimais = 3;
    devices::CriaImpressora()->setPausaLinha(0);
    {
        SessaoVenda s(f.ambiente, f.db, std::make_unique<store::RepositorioVenda>(f.db));
        s.setEspera([](int) {});
        s.Inicializa();
        const QList<LinhaGrid> linhas = linhasDoCupomAberto(aberto->itens);
        TEstadoCupom estado;
        estado.aberto = true;
        s.RestauraCupomAberto(aberto->numero, aberto->ccf, aberto->hora, estado, linhas);
        EXPECT_TRUE(s.ImprimeAguardando(aberto->cabecalhoAguardando, aberto->itensAguardando,
                                        aberto->cancelamentosAguardando, &reimpressas)
                        .isEmpty());
    }
    devices::LiberaImpressora(); // the port file is the child's again
    return reimpressas;
}

QProcess *iniciaFilho(FixtureVenda &f, const QString &passo, int vez, int execucao)
{
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A process killed inside the engine may leave the shared lock table unusable. So each
    // child runs with a lock folder of its own, and the parent's connection stays closed while
    // a child lives: the file is never open from two lock tables at once.
    const QString travas = f.pasta.path() + QStringLiteral("/travas-%1").arg(execucao);
    QDir().mkpath(travas);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), travas);
    env.insert(QStringLiteral("CORVANE_COLAPSO_PASTA"), f.pasta.path());
    env.insert(QStringLiteral("CORVANE_COLAPSO_BANCO"), f.pasta.localDatabasePath());
    env.insert(QStringLiteral("CORVANE_COLAPSO_PASSO"), passo);
    env.insert(QStringLiteral("CORVANE_COLAPSO_VEZ"), QString::number(vez));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ColapsoVenda.Filho")});
    return p;
}

} // namespace

// Child side: sells until it is killed (or, with CORVANE_COLAPSO_PASSO set, kills itself at
// that step's CORVANE_COLAPSO_VEZ-th occurrence). Skipped unless started by the test below.
TEST(ColapsoVenda, Filho)
{
    const QString pasta = qEnvironmentVariable("CORVANE_COLAPSO_PASTA");
    if (pasta.isEmpty())
        GTEST_SKIP() << "started by the ColapsoVenda kill tests";
    setProgramFolder(pasta);
    ASSERT_TRUE(db::prepareFirebirdEnvironment(test::TestProgramFolder::firebirdRoot()));
    db::ConnectionSettings s;
    s.path = qEnvironmentVariable("CORVANE_COLAPSO_BANCO");
    QString erro;
    QSqlDatabase db = db::openDatabase(QStringLiteral("filho"), s, &erro);
    ASSERT_TRUE(db.isOpen()) << erro.toStdString();
    ui::ScriptedDialogService dialogos;
    corvane::test::AmbienteTeste g;
    g.CodCaixa = 1;
    g.SerieCaixa = QStringLiteral("CX001");
    g.CasasDecimais = 3;
    g.SolicitaIdCupom = 1;
    corvane::fiscal::tabelaAliquotasECF() = {{QStringLiteral("T18"), 18.0}};
    g.DataMovimento = FixtureVenda::dataMovimento();
    devices::CriaImpressora()->setPausaLinha(0);

    SessaoVenda sessao(g, db, std::make_unique<store::RepositorioVenda>(db));
    sessao.setEspera([](int) {});
    const QString passo = qEnvironmentVariable("CORVANE_COLAPSO_PASSO");
    const int vez = qEnvironmentVariableIntValue("CORVANE_COLAPSO_VEZ");
    QHash<QString, int> vistos;
    // "<step>|pausa": killed in the printer's pause after the line the step recorded reached the
    // port (the first event the pause's loop runs), not at the step itself.
    const bool naPausa = passo.endsWith(QLatin1String("|pausa"));
    const QString alvo = naPausa ? passo.chopped(6) : passo;
    sessao.setObservadorPassos([&](const QString &p) {
        if (p != alvo || ++vistos[p] != vez)
            return;
        if (!naPausa)
            ::raise(SIGKILL);
        devices::CriaImpressora()->setPausaLinha(50);
        QTimer::singleShot(0, [] { ::raise(SIGKILL); });
    });
    sessao.Inicializa();
    for (int n = 0; n < 1000; ++n) {
        ASSERT_EQ(sessao.EntradaCodigo(QString::fromLatin1(Codigos[n % 6])), SessaoVenda::ResultadoEntrada::Registrado)
            << sessao.mensagem().toStdString();
        if (n == 2) {
            ASSERT_TRUE(sessao.Cancela_Item(QStringLiteral("2")));
        }
    }
}

namespace {

// A point where the child kills itself: a recorded step's `vez`-th occurrence.
struct Ponto
{
    const char *passo;
    int vez;
};

const Ponto Pontos[] = {
    {"cabecalho gravado", 1}, {"cabecalho impresso", 1}, {"item gravado", 1},        {"item impresso", 1},
    {"item gravado", 3},      {"item impresso", 3},      {"cancelamento gravado", 1}, {"cancelamento impresso", 1},
    {"item gravado", 5},      {"item impresso", 5},
    // Right after the printer took the line: it is on paper, and recorded as printed.
    {"item gravado|pausa", 4}, {"cancelamento gravado|pausa", 1},
};

// A fixture whose sales the child makes on a printer port (LPT1, written to <program
// folder>/LPT1.txt) that keeps every job, as paper does; a plain file named as the port would be
// emptied at each opening.
struct Colapso
{
    FixtureVenda f;
    QString arquivoPapel;
    int execucoes = 0, mortes = 0, erros = 0;
    Colapso()
    {
        f.sessao.reset(); // the child sells; the parent only reads
        f.exec(QStringLiteral("UPDATE PARAMETROS SET IMPRESSORA_PORTA = 'LPT1' WHERE COD_CAIXA = 1"));
        arquivoPapel = f.pasta.path() + QStringLiteral("/LPT1.txt");
    }

    // One child killed at `ponto` (or, without one, `ms` after its start); nothing on paper
    // without its row. Killed at a recorded step, the sale is then taken up again as the recovery
    // does when the operator goes on with it.
    void executa(const Ponto *ponto, int ms)
    {
        const QString nome = ponto ? QString::fromLatin1(ponto->passo) + QLatin1Char(' ') + QString::number(ponto->vez)
                                   : QStringLiteral("ao acaso, %1 ms").arg(ms);
        QFile papel(arquivoPapel);
        const qsizetype inicio = papel.exists() ? papel.size() : 0;
        f.db.close();
        std::unique_ptr<QProcess> filho(
            iniciaFilho(f, ponto ? QString::fromLatin1(ponto->passo) : QString(), ponto ? ponto->vez : 0, execucoes));
        ASSERT_TRUE(filho->waitForStarted(-1));
        ++execucoes;
        if (ponto) {
            // As long as the child's own run takes: it kills itself at the step.
            ASSERT_TRUE(filho->waitForFinished(-1));
        } else {
            // Start-up and the opening take a few hundred ms; the kill lands anywhere from
            // before the opening to some dozens of items in.
            QThread::msleep(ms);
            ::kill(pid_t(filho->processId()), SIGKILL);
            filho->waitForFinished(-1);
        }
        if (filho->exitStatus() == QProcess::CrashExit)
            ++mortes;
        ASSERT_TRUE(f.db.open()) << f.db.lastError().text().toStdString();
        const Retrato r = retrato(f, arquivoPapel, inicio);
        const int d = divergencias(r);
        erros += d;
        EXPECT_EQ(d, 0) << nome.toStdString() << ": paper coupon " << r.cupomPapel.toStdString() << ", table coupon "
                        << r.cupomTabela.toStdString() << ", paper items " << lista(r.itensPapel) << ", table items "
                        << lista(r.itensTabela) << ", paper cancellations " << lista(r.cancelamentosPapel.values())
                        << ", table cancellations " << lista(r.cancelamentosTabela.values());
        if (ponto) {
            // The recovery prints what the paper lacks and nothing it holds, so every line of the
            // tables is then on paper once.
            const qsizetype antesDaRecuperacao = QFileInfo(arquivoPapel).size();
            const QStringList reimpressas = recupera(f);
            // What the recovery printed is under the "REIMPRESSO" line, and told.
            QFile papelDepois(arquivoPapel);
            ASSERT_TRUE(papelDepois.open(QIODevice::ReadOnly));
            const QByteArray novo = papelDepois.readAll().mid(antesDaRecuperacao);
            EXPECT_EQ(!novo.isEmpty(), !reimpressas.isEmpty()) << nome.toStdString();
            if (!novo.isEmpty()) {
                EXPECT_TRUE(novo.contains("REIMPRESSO")) << nome.toStdString();
            }
            const Retrato depois = retrato(f, arquivoPapel, inicio);
            if (!depois.cupomTabela.isEmpty()) {
                EXPECT_EQ(depois.cupomPapel.toLongLong(), depois.cupomTabela.toLongLong()) << nome.toStdString();
                EXPECT_EQ(lista(depois.itensPapel), lista(depois.itensTabela)) << nome.toStdString();
                EXPECT_EQ(lista(depois.cancelamentosPapel.values()), lista(depois.cancelamentosTabela.values()))
                    << nome.toStdString();
            }
        }
        // The next child starts as after the operator answered "No" to the recovery's question:
        // a sale left open is never wiped by the next opening.
        f.exec(QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_DELETE"));
        f.exec(QStringLiteral("UPDATE PARAMETROS SET PDV_ABERTO = 'NAO' WHERE COD_CAIXA = 1"));
    }

    ~Colapso()
    {
        std::printf("kill harness: %d runs, %d killed, %d lines on paper without a row\n", execucoes, mortes, erros);
    }
};

} // namespace

// Killed at each recorded step, one test each.
class NadaNoPapelSemLinhaNasTabelas : public ::testing::TestWithParam<int>
{
};

TEST_P(NadaNoPapelSemLinhaNasTabelas, MortaNoPasso)
{
    Colapso c;
    c.executa(&Pontos[GetParam()], 0);
    EXPECT_EQ(c.mortes, c.execucoes); // ended by SIGKILL, not by an error of its own
}

INSTANTIATE_TEST_SUITE_P(ColapsoVenda, NadaNoPapelSemLinhaNasTabelas,
                         ::testing::Range(0, int(std::size(Pontos))));

// Killed at random moments (one fixed draw of twenty, so a failure repeats), five per test.
class NadaNoPapelSemLinhaNasTabelasAoAcaso : public ::testing::TestWithParam<int>
{
};

TEST_P(NadaNoPapelSemLinhaNasTabelasAoAcaso, MortaEmMomentosAoAcaso)
{
    constexpr int PorTeste = 5;
    QRandomGenerator aleatorio(20261212);
    Colapso c;
    for (int n = 0; n < (GetParam() + 1) * PorTeste; ++n) {
        const int ms = 100 + int(aleatorio.bounded(900));
        if (n >= GetParam() * PorTeste)
            c.executa(nullptr, ms);
    }
    EXPECT_EQ(c.mortes, c.execucoes);
}

INSTANTIATE_TEST_SUITE_P(ColapsoVenda, NadaNoPapelSemLinhaNasTabelasAoAcaso, ::testing::Range(0, 4));

} // namespace corvane::sale::teste
