// A barcode scanner on the sale screen shown by a real X server (Xvfb), its keys typed by
// xdotool through the server as a scanner's are: 200 codes 0, 10 and 20 ms between keys,
// starting from "CAIXA LIVRE" on a terminal that asks for the salesperson, and while the
// recovery's question about an unfinished coupon is on screen. Every code is registered, in the
// order scanned; the salesperson's window and the question get only what the cashier types.
//
// The screen runs in a child process (this test program in the role of the till) on the X
// server; this process types and reads what the child reports. Nothing here depends on the
// machine's speed: each wait is for a result, with limits far above any load.
#include "app/ambienteprograma.h"
#include "../fixture_venda.h"

#include "app/composicao.h"
#include "app/globais.h"
#include "devices/printer/camadaimpressao.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/kdialog.h"
#include "sale/closing/montagemfechamento.h"
#include "sale/ui/tfrmvenda.h"
#include "sale/ui/tfrmvendedor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QKeyEvent>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>

using namespace corvane::sale;
using corvane::sale::teste::FixtureVenda;
namespace app = corvane::app;

namespace {

const char *const PapelTela = "--corvane-tela-x";

// The codes scanned, in turn, and the products they are.
const QString Codigos[] = {QStringLiteral("7891000100202"), QStringLiteral("7891000100509"),
                           QStringLiteral("7891000101308"), QStringLiteral("7891000100103")};
const int Produtos[] = {FixtureVenda::Feijao, FixtureVenda::Agua, FixtureVenda::Biscoito, FixtureVenda::Arroz};
constexpr int Leituras = 200;

enum class Cenario { CaixaLivre, PerguntaDaRecuperacao };

void diz(const QString &linha)
{
    std::fputs(qPrintable(linha + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// --- the child: the till's sale screen on the X server ---

// A coupon left open by a stop: one item registered, the sale never closed.
void deixaCupomAberto(FixtureVenda &f)
{
    if (f.sessao->EntradaCodigo(QStringLiteral("5")) != SessaoVenda::ResultadoEntrada::Registrado)
        diz(QStringLiteral("FALHA o cupom aberto não foi preparado"));
}

int telaNoServidorX(Cenario cenario)
{
    FixtureVenda f;
    f.exec(QStringLiteral("INSERT INTO VENDEDORES (CODIGO, NOME) VALUES ('000012', 'CARLOS')"));
    if (cenario == Cenario::CaixaLivre)
        f.exec(QStringLiteral("UPDATE PARAMETROS SET IDENTIFICA_VENDEDOR = 0 WHERE COD_CAIXA = 1"));
    app::globais().CaixaAberto = true;
    int itensAntes = 0;
    if (cenario == Cenario::PerguntaDaRecuperacao) {
        deixaCupomAberto(f);
        itensAntes = 1;
    }
    app::compoePrograma();
    // The program's own windows, modal on the X server, as the till shows them.
    corvane::ui::setDialogService(nullptr);

    TfrmVenda tela(nullptr, app::ambientePrograma(), f.db);
    tela.sessao().setRelogio([] { return FixtureVenda::agora(); });
    tela.sessao().setBalanca(nullptr);
    QStringList textosVendedor;
    QStringList janelas;
    bool perguntaFechada = false;
    int respostaPergunta = -1;
    // What the windows over the screen get and answer.
    // Key presses the X server delivered to a window of the program (each once: what the
    // program hands on itself is no event of the window system).
    struct Contador : QObject
    {
        int teclas = 0;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress && e->spontaneous() && o->isWindowType())
                ++teclas;
            return false;
        }
    } contador;
    qApp->installEventFilter(&contador);
    int teclasDitas = 0;
    QTimer olho;
    olho.setInterval(5);
    QObject::connect(&olho, &QTimer::timeout, [&] {
        if (contador.teclas / 100 != teclasDitas / 100) {
            teclasDitas = contador.teclas;
            diz(QStringLiteral("TECLAS %1").arg(teclasDitas));
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || janelas.contains(QString::number(quintptr(modal))))
            return;
        // Reported once the window system gave it the keyboard.
        if (QGuiApplication::focusWindow() != modal->windowHandle())
            return;
        janelas << QString::number(quintptr(modal));
        if (auto *vendedor = qobject_cast<TfrmVendedor *>(modal)) {
            QObject::connect(vendedor->edtVendedor(), &QLineEdit::textChanged,
                             [&](const QString &t) { textosVendedor << t; });
            diz(QStringLiteral("JANELA VENDEDOR"));
        } else if (auto *dialogo = qobject_cast<corvane::ui::TfrmDialog *>(modal)) {
            QObject::connect(dialogo, &QDialog::finished, [&](int r) {
                perguntaFechada = true;
                respostaPergunta = r;
                diz(QStringLiteral("FECHOU %1").arg(r));
            });
            diz(QStringLiteral("JANELA PERGUNTA"));
        } else {
            diz(QStringLiteral("JANELA ") + QString::fromLatin1(modal->metaObject()->className()));
        }
    });
    olho.start();

    tela.show();
    // Ready once the code field has the keyboard of the window system (or the recovery's
    // question is up).
    QElapsedTimer limite;
    limite.start();
    bool pronta = false;
    while (!pronta && limite.elapsed() < 120000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        pronta = cenario == Cenario::CaixaLivre
                     ? QApplication::focusWidget() == tela.ed_barra() && QGuiApplication::focusWindow() == tela.windowHandle()
                           && tela.sessao().mensagem().contains(QStringLiteral("L I V R E"))
                     : !janelas.isEmpty();
        QThread::msleep(2);
    }
    diz(pronta ? QStringLiteral("PRONTO") : QStringLiteral("FALHA a tela não ficou pronta"));

    // Until every code is registered and nothing is left to do, or no item came for a long time.
    const int esperados = itensAntes + Leituras;
    int ultimos = -1;
    QElapsedTimer semMudanca;
    semMudanca.start();
    while (semMudanca.elapsed() < 180000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
        const int itens = tela.sessao().QtdeItens;
        if (itens != ultimos) {
            ultimos = itens;
            semMudanca.restart();
        }
        const bool terminou = itens >= esperados && !QApplication::activeModalWidget()
                              && QApplication::focusWidget() == tela.ed_barra() && tela.ed_barra()->text().isEmpty()
                              && (cenario == Cenario::CaixaLivre ? tela.sessao().CodVendedor == 12 : perguntaFechada);
        if (terminou && semMudanca.elapsed() > 1000)
            break;
    }

    // The items in CUPOM_ITEM_TEMP, in order.
    QStringList fora;
    int n = 0;
    f.db.transaction();
    {
        QSqlQuery q(f.db);
        q.exec(QStringLiteral("SELECT ITEM, COD_PRODUTO FROM CUPOM_ITEM_TEMP WHERE CANCELADO = 0 ORDER BY ITEM"));
        while (q.next()) {
            const int esperado = n < itensAntes ? FixtureVenda::Agua : Produtos[(n - itensAntes) % 4];
            if (q.value(0).toInt() != n + 1 || q.value(1).toInt() != esperado)
                fora << QStringLiteral("%1:%2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
            ++n;
        }
    }
    f.db.commit();
    diz(QStringLiteral("ITENS %1").arg(n));
    diz(QStringLiteral("FORA %1").arg(fora.mid(0, 10).join(QLatin1Char(' '))));
    diz(QStringLiteral("VENDEDOR %1").arg(tela.sessao().CodVendedor));
    diz(QStringLiteral("TEXTOS %1").arg(textosVendedor.join(QLatin1Char('|'))));
    diz(QStringLiteral("RESPOSTA %1").arg(respostaPergunta));
    diz(QStringLiteral("MENSAGEM ") + tela.sessao().mensagem());
    diz(QStringLiteral("FIM"));
    olho.stop();
    tela.hide();
    janelasVenda().limpa();
    instalaMontagemFechamento(nullptr);
    return 0;
}

// --- this process: the X server, the scanner and the cashier ---

class ServidorX
{
public:
    ServidorX()
    {
        m_xvfb.setProgram(QStringLiteral("Xvfb"));
        m_xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        m_xvfb.start();
        if (!m_xvfb.waitForStarted(30000))
            return;
        QByteArray saida;
        QElapsedTimer limite;
        limite.start();
        while (!saida.contains('\n') && limite.elapsed() < 60000 && m_xvfb.state() == QProcess::Running) {
            m_xvfb.waitForReadyRead(200);
            saida += m_xvfb.readAllStandardOutput();
        }
        const QByteArray numero = saida.trimmed();
        if (!numero.isEmpty())
            m_display = QStringLiteral(":") + QString::fromLatin1(numero);
    }
    ~ServidorX()
    {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(10000)) {
            m_xvfb.kill();
            m_xvfb.waitForFinished(10000);
        }
    }
    QString display() const { return m_display; }

private:
    QProcess m_xvfb;
    QString m_display;
};

// The child's report, line by line.
class Tela
{
public:
    Tela(const QString &display, Cenario cenario)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_filho.setProcessEnvironment(env);
        m_filho.setProcessChannelMode(QProcess::SeparateChannels);
        const QString teste = QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_suite()->name())
                              + QLatin1Char('.')
                              + QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name());
        m_filho.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=") + teste, QString::fromLatin1(PapelTela),
                       QString::number(int(cenario))});
    }
    ~Tela()
    {
        if (m_filho.state() != QProcess::NotRunning) {
            m_filho.kill();
            m_filho.waitForFinished(10000);
        }
    }
    // Waits for a line starting with `inicio` (the rest of it), for up to `ms`.
    std::optional<QString> espera(const QString &inicio, int ms)
    {
        QElapsedTimer limite;
        limite.start();
        for (;;) {
            while (m_buffer.contains('\n')) {
                const int fim = int(m_buffer.indexOf('\n'));
                const QString linha = QString::fromUtf8(m_buffer.left(fim));
                m_buffer.remove(0, fim + 1);
                m_linhas << linha;
                if (linha.startsWith(inicio))
                    return linha.mid(inicio.size()).trimmed();
            }
            if (limite.elapsed() > ms || m_filho.state() == QProcess::NotRunning)
                break;
            m_filho.waitForReadyRead(100);
            m_buffer += m_filho.readAllStandardOutput();
        }
        m_buffer += m_filho.readAllStandardOutput();
        return std::nullopt;
    }
    bool viu(const QString &inicio) const
    {
        for (const QString &l : m_linhas)
            if (l.startsWith(inicio))
                return true;
        return false;
    }
    // Reads what came without waiting.
    void le()
    {
        m_filho.waitForReadyRead(0);
        m_buffer += m_filho.readAllStandardOutput();
        while (m_buffer.contains('\n')) {
            const int fim = int(m_buffer.indexOf('\n'));
            m_linhas << QString::fromUtf8(m_buffer.left(fim));
            m_buffer.remove(0, fim + 1);
        }
    }
    QString relato() { return m_linhas.join(QLatin1Char('\n')) + QString::fromUtf8(m_filho.readAllStandardError()).right(3000); }
    bool terminou(int ms) { return m_filho.waitForFinished(ms); }

private:
    QProcess m_filho;
    QByteArray m_buffer;
    QStringList m_linhas;
};

// Types `texto` on the X server with `atrasoMs` between keys ("\n" is Enter).
bool digita(const QString &display, const QString &texto, int atrasoMs)
{
    QProcess xdotool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    xdotool.setProcessEnvironment(env);
    // Key by key, as the keyboard sends them: Enter is the Return key a scanner ends a code
    // with ("type" would send a line feed for "\n").
    QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(atrasoMs)};
    for (const QChar c : texto)
        args << (c == QLatin1Char('\n') ? QStringLiteral("Return") : QString(c));
    xdotool.start(QStringLiteral("xdotool"), args);
    return xdotool.waitForFinished(600000) && xdotool.exitCode() == 0;
}

struct Leitura
{
    Cenario cenario;
    int atrasoMs;
};

class LeituraNoServidorX : public testing::TestWithParam<Leitura>
{
};

TEST_P(LeituraNoServidorX, DuzentosCodigosEntramTodosEmOrdemESoOCaixaRespondeAsJanelas)
{
    const QStringList args = QCoreApplication::arguments();
    if (const int papel = args.indexOf(QString::fromLatin1(PapelTela)); papel >= 0) {
        EXPECT_EQ(telaNoServidorX(Cenario(args.value(papel + 1).toInt())), 0);
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/setup.sh installs both): the scanner's keys "
                        "through a real X server are not tried";
    const Leitura leitura = GetParam();
    if ((leitura.atrasoMs > 0 || leitura.cenario != Cenario::CaixaLivre)
        && qEnvironmentVariableIsEmpty("CORVANE_LEITURA_X_TODAS"))
        GTEST_SKIP() << "run with CORVANE_LEITURA_X_TODAS=1 on an idle machine (README)";
    ServidorX servidor;
    ASSERT_FALSE(servidor.display().isEmpty()) << "Xvfb did not start";
    Tela tela(servidor.display(), leitura.cenario);
    // From "CAIXA LIVRE", or with the recovery's question up (it is asked while the screen is
    // being shown).
    ASSERT_TRUE(tela.espera(leitura.cenario == Cenario::CaixaLivre ? QStringLiteral("PRONTO")
                                                                     : QStringLiteral("JANELA PERGUNTA"),
                            180000))
        << tela.relato().toStdString();

    QString codigos;
    for (int n = 0; n < Leituras; ++n)
        codigos += Codigos[n % 4] + QLatin1Char('\n');
    ASSERT_TRUE(digita(servidor.display(), codigos, leitura.atrasoMs));

    if (leitura.cenario == Cenario::CaixaLivre) {
        // The first code opened the sale and its salesperson window; the cashier answers it.
        ASSERT_TRUE(tela.espera(QStringLiteral("JANELA VENDEDOR"), 180000)) << tela.relato().toStdString();
        ASSERT_TRUE(digita(servidor.display(), QStringLiteral("12\n\n"), 300));
    } else {
        // Every key reached the program, and the question is still up: no scanner's Enter
        // answered it. The cashier confirms it.
        ASSERT_TRUE(tela.espera(QStringLiteral("TECLAS %1").arg(Leituras * 14), 240000)) << tela.relato().toStdString();
        ASSERT_FALSE(tela.viu(QStringLiteral("FECHOU"))) << tela.relato().toStdString();
        ASSERT_TRUE(digita(servidor.display(), QStringLiteral("\n"), 300));
    }
    const std::optional<QString> itens = tela.espera(QStringLiteral("ITENS"), 240000);
    ASSERT_TRUE(itens) << tela.relato().toStdString();
    const std::optional<QString> fora = tela.espera(QStringLiteral("FORA"), 60000);
    const std::optional<QString> vendedor = tela.espera(QStringLiteral("VENDEDOR"), 60000);
    const std::optional<QString> textos = tela.espera(QStringLiteral("TEXTOS"), 60000);
    const std::optional<QString> resposta = tela.espera(QStringLiteral("RESPOSTA"), 60000);
    ASSERT_TRUE(tela.espera(QStringLiteral("FIM"), 60000)) << tela.relato().toStdString();
    EXPECT_TRUE(tela.terminou(60000));
    const int antes = leitura.cenario == Cenario::PerguntaDaRecuperacao ? 1 : 0;
    EXPECT_EQ(itens->toInt(), antes + Leituras) << tela.relato().toStdString();
    EXPECT_EQ(fora.value_or(QStringLiteral("?")), QString()) << "items out of order (item:product)";
    if (leitura.cenario == Cenario::CaixaLivre) {
        EXPECT_EQ(vendedor.value_or(QString()), QStringLiteral("12"));
        // Only the cashier's keys reached the salesperson's search.
        EXPECT_EQ(textos.value_or(QString()), QStringLiteral("1|12|CARLOS"));
    } else {
        EXPECT_EQ(resposta.value_or(QString()), QString::number(QDialog::Accepted));
    }
}

INSTANTIATE_TEST_SUITE_P(
    ScannerNoXvfb, LeituraNoServidorX,
    testing::Values(Leitura{Cenario::CaixaLivre, 0}, Leitura{Cenario::CaixaLivre, 10}, Leitura{Cenario::CaixaLivre, 20},
                    Leitura{Cenario::PerguntaDaRecuperacao, 0}, Leitura{Cenario::PerguntaDaRecuperacao, 10},
                    Leitura{Cenario::PerguntaDaRecuperacao, 20}),
    [](const testing::TestParamInfo<Leitura> &i) {
        return std::string(i.param.cenario == Cenario::CaixaLivre ? "CaixaLivre" : "PerguntaDaRecuperacao") + "_"
               + std::to_string(i.param.atrasoMs) + "ms";
    });

} // namespace
