// corvane_screens: starts the till exactly as the program does and drives it from the keyboard
// as a cashier would, saving a picture of the whole screen at every window it reaches.
//
//   corvane_screens <folder>
//
// scripts/screens.sh runs it on a fresh demo under Xvfb, once per screen size. The keys go to
// the widget that has the keyboard focus, as a cashier's keys would: a window that leaves
// nothing focused is reported ("sem foco") and that step's keys go to the active window.
//
// The script below is the list of windows: one line per window, the keys that lead to it
// from the line before and the picture's name. Keys are typed as text; names in braces are
// keys ({Enter}, {Esc}, {F6}, {Ctrl+S}, {Down}, ...) or a button clicked by its object name
// ({clique:Vendas}, or a menu entry by its name: {clique:Menu_os}) or a window no key reaches, by its class name ({janela:TfrmMeios_Pagamento});
// {posto} puts the demo's pumps on an emulated concentrator of this process.
// A line without a picture only moves on.
#include "app/aplicacao.h"
#include "app/composicao.h"
#include "platform/ui/janelas.h"
#include "app/startup.h"
#include "platform/database/firebird.h"
#include "platform/database/erro.h"
#include "sale/fuel/postostore.h"
#include "devices/fuel/quadroconcentrador.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "backoffice/registro.h"
#include "sale/ui/registro.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <functional>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct Passo
{
    const char *teclas;
    const char *imagem; // nullptr: no picture
};

// clang-format off
const Passo Roteiro[] = {
    {"",                                "01-login"},
    {"OPERADOR{Enter}123{Enter}",       "02-caixa-fechado"},
    {"{Enter}",                         "03-principal"},
    {"{clique:Vendas}",                 "04-abertura-caixa"},
    {"{Enter}",                         "05-pergunta-suprimento"},
    {"{Enter}",                         "06-suprimento"},
    {"100{Enter}troco inicial{Enter}",  "07-suprimento-recibo"},
    {"{Enter}",                         "08-venda"},
    {"{Ctrl+T}",                        "08a-tef-menu-gerencial"},
    {"{Enter}",                         "08b-tef-menu-sem-opcao"},
    {"{Enter}",                         nullptr},
    {"{Esc}",                           "08c-tef-operacao-cancelada"},
    {"{Enter}",                         "08d-venda-apos-tef"},
    {"{F6}",                            "09-consulta-preco"},
    {"ARROZ{Enter}",                    "10-consulta-preco-produto"},
    {"{F2}",                            "10b-estoque"},
    {"{Esc}",                           nullptr},
    {"{Esc}",                           "11-venda-apos-consulta"},
    {"{F2}",                            "12-pesquisa-produtos"},
    {"REFRI{Enter}",                    "12b-pesquisa-produtos-lista"},
    {"{Esc}",                           "12c-pesquisa-volta-ao-texto"},
    {"{Esc}",                           nullptr},
    {"{Ctrl+S}",                        "13-senha-supervisor"},
    {"456{Enter}",                      "14-suprimento-venda"},
    {"{Esc}",                           nullptr},
    {"{Ctrl+R}",                        nullptr},
    {"456{Enter}",                      "15-sangria"},
    {"{clique:bt_cancelar}",            "16-venda-apos-sangria"},
    {"{Ctrl+F}",                        nullptr},
    {"456{Enter}",                      "16a-fechamento-caixa"},
    {"{clique:bt_outros}",              "16b-fechamento-outros"},
    {"{clique:bt_formas}",              "16c-fechamento-formas"},
    {"{Esc}",                           "16d-venda-apos-fechamento"},
    {"{Ctrl+N}",                        "16e-notas-consumidor"},
    {"{clique:bt_filtrar}",             "16f-notas-consumidor-lista"},
    {"{Esc}",                           "16g-venda-apos-notas"},
    {"{Enter}",                         "17-venda-aberta"},
    {"7899999000077{Enter}",            "18-vendedor"},
    {"1{Enter}",                        "18a-vendedor-escolhido"},
    {"{Enter}",                         "18b-item-registrado"},
    {"3*2{Enter}",                      "19-dois-itens"},
    {"10{Enter}",                       "19b-nome-longo"},
    {"{F5}",                            "20-cancelar-item"},
    {"{Esc}",                           nullptr},
    {"{Ctrl+F5}",                       "21-desconto-item-senha"},
    {"456{Enter}",                      "21a-desconto-item"},
    {"{Esc}",                           "22-venda-final"},
    {"4{Enter}",                        "23-tabela-preco"},
    {"{F6}",                            "24-preco-da-tabela"},
    {"101{Enter}",                      "25-item-pesado"},
    {"{Ctrl+I}",                        "26-localizar-cliente"},
    {"MARIA",                           "27-localizar-cliente-lista"},
    {"{Enter}{Enter}",                  "28-cliente-da-venda"},
    {"{Ctrl+I}52998224725",             "29-somente-cpf"},
    {"{clique:btnCPF}",                 "30-consumidor-cpf"},
    {"{F7}",                            "31-consulta-clientes"},
    {"JOSE{Enter}",                     "32-consulta-clientes-lista"},
    {"{Enter}",                         "33-cartao-cliente"},
    {"{Esc}{Esc}{Esc}",                 "34-venda-apos-clientes"},
    {"{Ctrl+G}",                        "35-gaveta-senha"},
    {"456{Enter}",                      "36-gaveta-aberta"},
    {"{F3}",                            "37-fechamento"},
    {"{F1}",                            "38-venda-fechada"},
    // The closed sale's receipt and DANFE go out before the next sale's first item.
    {"{espera:4000}",                   nullptr},
    {"2{Enter}",                        nullptr},
    {"1{Enter}",                        nullptr},
    {"{Enter}",                         nullptr},
    {"{F3}{Down}{Down}{Down}{Down}{Down}", "38a-fechamento-crediario"},
    {"{Enter}{Enter}{Enter}",           "38b-crediario"},
    {"MARIA{Enter}",                    "38c-crediario-cliente"},
    {"{Enter}{Enter}",                  nullptr},
    {"{espera:10000}",                  "38d-venda-crediario-fechada"},
    {"{Ctrl+P}",                        "40-relatorio-vendas"},
    {"{clique:bt_filtrar}",             "41-relatorio-vendas-lista"},
    {"{clique:bt_imprimir}",            "42-relatorio-vendas-previa"},
    {"{Esc}",                           nullptr},
    {"{Esc}",                           "43-venda-apos-relatorio"},
    {"{janela:TfrmMeios_Pagamento}",    "44-meios-pagamento"},
    {"{Enter}{Enter}",                  "45-meios-pagamento-ok"},
    {"{Space}",                         "46-venda-apos-meios-pagamento"},
    // Receivables: a customer's instalments, their receipts and products, the receipt window,
    // the bank posting and its account lookup (cancelled: the demo keeps its instalments).
    {"{Ctrl+B}",                        "46a-contas-receber"},
    {"MARIA A{Enter}",                  "46b-contas-receber-cliente"},
    {"{Space}{Down}{Space}",            "46c-contas-receber-selecao"},
    {"{F7}",                            "46d-contas-receber-recebimentos"},
    {"{F9}",                            "46e-contas-receber-produtos"},
    {"{F1}",                            nullptr},
    {"{F2}",                            "46f-recebimento"},
    {"{clique:rb_banco}",               "46g-recebimento-banco"},
    {"{clique:bt_gravar}",              "46h-banco-lancamento"},
    {"{clique:bt_localizar_conta}",     "46i-banco-localizar-conta"},
    {"{Esc}",                           nullptr},
    {"{Esc}",                           nullptr},
    {"{Esc}",                           "46j-contas-receber-apos-recebimento"},
    {"{Esc}{Esc}",                      "46k-venda-apos-contas-receber"},
    {"{Ctrl+N}",                        nullptr},
    {"{clique:bt_filtrar}",             "47-notas-do-dia"},
    {"{clique:bt_consultar_entrega}",   "47a-notas-consulta"},
    {"{Enter}",                         nullptr},
    {"{clique:bt_imprimir_danfe}",      "47b-notas-danfe"},
    {"{clique:bt_cancelar_nfce}",       "48-notas-cancelar-senha"},
    {"456{Enter}",                      "49-notas-justificativa"},
    {"Cliente desistiu da compra{Enter}", "50-notas-cancelamento"},
    {"{Enter}",                         "51-notas-cancelada"},
    {"{Esc}",                           nullptr},
    {"2{Enter}",                        nullptr},
    {"1{Enter}",                        nullptr},
    {"{Enter}",                         nullptr},
    {"{F3}",                            nullptr},
    {"{F1}",                            "51k-venda-para-cancelar"},
    {"{Ctrl+Shift+P}",                  "51l-reimprimir-cupom"},
    {"{Enter}",                         "51m-cupom-reimpresso"},
    {"{F4}",                            "51n-cancelar-cupom-senha"},
    {"456{Enter}",                      "51o-cancelar-cupom-justificativa"},
    {"Cliente desistiu da compra{Enter}", "51p-cupom-cancelado"},
    {"{Enter}",                         "51q-venda-apos-cancelamento"},
    {"{Ctrl+Shift+T}",                  "51r-troca-numero"},
    {"{Esc}",                           nullptr},
    {"{Enter}",                         nullptr},
    {"7899999000077{Enter}",            nullptr},
    {"1{Enter}",                        nullptr},
    {"{Enter}",                         "51a-venda-cartao"},
    {"{F3}",                            nullptr},
    {"{F3}",                            "51b-tef-tipo-cartao"},
    {"2",                               "51c-tef-tipo-credito"},
    {"{Enter}",                         "51d-tef-digitos-cartao"},
    {"1234{Enter}",                     "51e-tef-senha-pinpad"},
    {"{espera:6000}",                   "51f-venda-cartao-fechada"},
    // Documents from the shop's server: the pre-sales and their merge, one sold as an NFC-e,
    // the tables and a comanda.
    {"{F9}",                            "51s-pre-vendas"},
    {"{Space}{Down}{Space}{F5}",        "51t-pre-vendas-conciliacao"},
    {"{Esc}",                           "51u-pre-vendas-apos-conciliacao"},
    {"{Up}{F2}",                        "51v-pre-venda-pergunta"},
    {"{Enter}",                         "51w-pre-venda-vendedor"},
    {"1{Enter}",                        nullptr},
    {"{Enter}",                         "51x-pre-venda-fechamento"},
    {"{F1}",                            "51y-pre-venda-vendida"},
    {"{Ctrl+E}",                        "51z-mesas"},
    {"{Esc}",                           nullptr},
    {"{Ctrl+C}",                        "51za-comanda"},
    {"27",                              "51zb-comanda-numero"},
    {"{Esc}",                           "51zc-venda-apos-documentos"},
    {"{Ctrl+M}",                        "51zd-orcamentos"},
    {"{Esc}",                           nullptr},
    {"{clique:Menu_os}",                "51ze-ordens-servico"},
    {"{Esc}",                           "51zf-venda-apos-ordens-servico"},
    {"{Ctrl+F}",                        nullptr},
    {"456{Enter}",                      "52-fechamento-do-dia"},
    {"{F2}",                            "53-fechamento-senha"},
    {"456{Enter}",                      "54-fechamento-concluido"},
    {"{Enter}",                         "55-fechamento-desligar"},
    {"{Esc}",                           "56-apos-fechamento"},
    {"{clique:btnAtualizador}",         "56a-atualizador-senha"},
    {"456{Enter}",                      "56b-atualizador"},
    {"{clique:btnVerifica}",            "56c-atualizador-sem-servidor"},
    {"{Enter}",                         nullptr},
    {"{janela:TfrmAtualizaBanco}",      "56d-atualizacao-banco"},
    {"{Enter}",                         "56e-atualizacao-banco-sem-tipo"},
    {"{Esc}",                           nullptr},
    {"{Esc}",                           "56f-principal-apos-atualizador"},
    {"OPERADOR{Enter}123{Enter}",       "57-dia-seguinte"},
    // The fuel station: the pump panel over the sale, a fuelling sold on store credit with the vehicle.
    {"{posto}",                         nullptr},
    {"{Enter}",                         "58-abertura-posto"},
    {"{Enter}",                         "59-pergunta-suprimento-posto"},
    {"{Enter}",                         "59a-suprimento-posto"},
    {"100{Enter}troco inicial{Enter}{espera:3000}", nullptr},
    {"{Enter}{espera:8000}",            "60-posto-bombas"},
    {"{Enter}",                         "60a-posto-vendedor"},
    {"1{Enter}",                        nullptr},
    {"{Enter}",                         "61-posto-fechamento"},
    {"{Down}{Down}{Down}{Down}{Down}",  nullptr},
    {"{Enter}{Enter}{Enter}",           "61a-posto-crediario"},
    {"MARIA{Enter}",                    nullptr},
    {"{Enter}",                         "62-crediario-veiculo"},
    {"152300{Enter}ABC1D23{Enter}JOAO{Enter}", "62a-crediario-veiculo-preenchido"},
    {"{Enter}{espera:10000}",           "63-posto-apos-venda"},
};
// clang-format on

// The demo's pumps for the tour's last steps ({posto}): a concentrator on a pseudo-terminal of
// this process speaking the frames of scripts/fuel_emulator.py, two fuellings waiting, COM2 of
// CFG/cfg.ini mapped to it and the terminal in fuel-station mode (MODO_ATENDIMENTO 3).
class PostoDaDemo
{
public:
    void liga()
    {
        int escravo = -1;
        if (::openpty(&m_mestre, &escravo, nullptr, nullptr, nullptr) != 0) {
            std::printf("AVISO: pseudo-terminal do concentrador não aberto\n");
            ++g_avisosPosto;
            return;
        }
        termios t{};
        ::tcgetattr(escravo, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(escravo, TCSANOW, &t);
        m_escravo = escravo; // kept open for the run: the line stays up
        const QString dispositivo = QString::fromLocal8Bit(::ttyname(escravo));
        corvane::IniFile cfg(corvane::programPath(QStringLiteral("CFG/cfg.ini")));
        cfg.writeString(QStringLiteral("Portas"), QStringLiteral("COM2"), dispositivo);
        cfg.save();
        {
            corvane::db::ConnectionSettings banco;
            banco.path = corvane::programPath(QStringLiteral("BD/DATPDV.FDB"));
            QString erro;
            QSqlDatabase db = corvane::db::openDatabase(QStringLiteral("tour_posto"), banco, &erro);
            QString motivo;
            if (db.isOpen()) {
                try {
                    corvane::sale::combustivel::PostoStore(db).gravaModoAtendimento(corvane::sale::combustivel::ModoPosto);
                } catch (const corvane::db::DatabaseError &e) {
                    motivo = e.message();
                }
            }
            if (!db.isOpen() || !motivo.isEmpty()) {
                std::printf("AVISO: MODO_ATENDIMENTO não gravado: %s %s\n", qPrintable(erro), qPrintable(motivo));
                ++g_avisosPosto;
            }
            db.close();
        }
        using corvane::devices::combustivel::montaAbastecimento;
        m_fila = {montaAbastecimento(11798, 20000, 5899, 1, 1, 100200000),
                  montaAbastecimento(15996, 40000, 3999, 2, 2, 50400000)};
        auto *n = new QSocketNotifier(m_mestre, QSocketNotifier::Read, qApp);
        QObject::connect(n, &QSocketNotifier::activated, qApp, [this] { le(); });
    }

private:
    void le()
    {
        char buf[64];
        const ssize_t lidos = ::read(m_mestre, buf, sizeof buf);
        for (ssize_t i = 0; i < lidos; ++i) {
            if (buf[i] == '(')
                m_comando = "(";
            else if (!m_comando.isEmpty())
                m_comando += buf[i];
            if (buf[i] != ')' || m_comando.isEmpty())
                continue;
            QByteArray resposta;
            if (m_comando == "(&S)")
                resposta = "(SLACL)";
            else if (m_comando == "(&A)")
                resposta = m_fila.isEmpty() ? QByteArray("(0)") : m_fila.first();
            else if (m_comando == "(&I)" && !m_fila.isEmpty())
                m_fila.removeFirst();
            m_comando.clear();
            if (!resposta.isEmpty())
                (void)!::write(m_mestre, resposta.constData(), size_t(resposta.size()));
        }
    }

    int m_mestre = -1;
    int m_escravo = -1;
    QByteArray m_comando;
    QList<QByteArray> m_fila;

public:
    int g_avisosPosto = 0;
};

PostoDaDemo g_posto;

struct Acao
{
    std::function<void()> faz;
    int esperaMs; // before the next action
};

QList<Acao> g_acoes;
QString g_pasta;
int g_avisos = 0;

// `passo`: the picture the keys lead to, or the step's keys when it takes none.
QWidget *alvo(const QString &passo)
{
    if (QWidget *w = QApplication::focusWidget())
        return w;
    QWidget *janela = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                          : QApplication::activeWindow();
    // A window without a field (a figure and its status line) takes its keys itself.
    bool temCampo = false;
    if (janela) {
        for (const QWidget *w : janela->findChildren<QWidget *>())
            temCampo = temCampo || (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus));
        if (!temCampo)
            return janela;
    }
    // Once per picture: the keys of one step all meet the same lack of focus.
    static QString avisada;
    if (avisada != passo) {
        avisada = passo;
        std::printf("AVISO: sem foco em %s\n", qPrintable(passo));
        ++g_avisos;
    }
    return janela;
}

// A button the cashier reaches with the mouse (the main window's toolbar), by its object name.
void clica(const QString &nome)
{
    for (QWidget *janela : QApplication::topLevelWidgets()) {
        if (!janela->isVisible())
            continue;
        for (QAbstractButton *b : janela->findChildren<QAbstractButton *>(nome)) {
            if (b->isVisible()) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        }
    }
    // A menu entry no key reaches, by its name: the options menu's "Ordem de Serviço", which the
    // sale screen hides (Qt then reports a hidden entry as disabled; it still runs when triggered).
    for (QWidget *janela : QApplication::topLevelWidgets()) {
        if (!janela->isVisible())
            continue;
        if (QAction *a = janela->findChild<QAction *>(nome)) {
            a->trigger();
            return;
        }
    }
    std::printf("AVISO: botão %s não encontrado\n", qPrintable(nome));
    ++g_avisos;
}

void proxima()
{
    if (g_acoes.isEmpty()) {
        g_avisos += g_posto.g_avisosPosto;
        std::printf("%d aviso(s)\n", g_avisos);
        std::fflush(stdout);
        // The demo is thrown away after the pictures: no window is closed one by one.
        _exit(g_avisos == 0 ? 0 : 2);
    }
    const Acao acao = g_acoes.takeFirst();
    // CORVANE_SCREENS_RITMO (default 1) multiplies every pause, for a busy machine where the till
    // takes longer to open its windows.
    static const double ritmo = [] {
        bool ok = false;
        const double r = qEnvironmentVariable("CORVANE_SCREENS_RITMO").toDouble(&ok);
        return ok && r >= 1 ? r : 1.0;
    }();
    // The next action is due even while this one waits in a window's own loop.
    QTimer::singleShot(int(acao.esperaMs * ritmo), proxima);
    acao.faz();
}

void monta()
{
    static const QRegularExpression tecla(QStringLiteral("\\{([^}]+)\\}"));
    int numero = 0;
    for (const Passo &p : Roteiro) {
        ++numero;
        const QString teclas = QString::fromUtf8(p.teclas);
        const char *imagem = p.imagem;
        const QString passo = imagem ? QString::fromUtf8(imagem) : QStringLiteral("passo %1 (\"%2\")").arg(numero).arg(QString::fromUtf8(p.teclas));
        int pos = 0;
        auto texto = [passo](const QString &t) {
            for (const QChar c : t)
                g_acoes << Acao{[c, passo] {
                                    if (QWidget *w = alvo(passo))
                                        QTest::keyClicks(w, QString(c));
                                },
                                40};
        };
        for (auto m = tecla.globalMatch(teclas); m.hasNext();) {
            const auto achou = m.next();
            texto(teclas.mid(pos, achou.capturedStart() - pos));
            pos = achou.capturedEnd();
            // A window no key reaches, opened by its class name over the active window.
            if (achou.captured(1).startsWith(QLatin1String("janela:"))) {
                const QString classe = achou.captured(1).mid(7);
                g_acoes << Acao{[classe] { corvane::ui::Janelas::abrirModal(classe, QApplication::activeWindow()); },
                                400};
                continue;
            }
            if (achou.captured(1) == QLatin1String("posto")) {
                g_acoes << Acao{[] { g_posto.liga(); }, 400};
                continue;
            }
            // A pause while the till works on its own (a closing printing its slips).
            if (achou.captured(1).startsWith(QLatin1String("espera:"))) {
                g_acoes << Acao{[] {}, achou.captured(1).mid(7).toInt()};
                continue;
            }
            if (achou.captured(1).startsWith(QLatin1String("clique:"))) {
                const QString nome = achou.captured(1).mid(7);
                g_acoes << Acao{[nome] { clica(nome); }, 400};
                continue;
            }
            const QKeyCombination k = QKeySequence::fromString(achou.captured(1))[0];
            g_acoes << Acao{[k, passo] {
                                if (QWidget *w = alvo(passo))
                                    QTest::keyClick(w, k.key(), k.keyboardModifiers());
                            },
                            400};
        }
        texto(teclas.mid(pos));
        if (imagem) {
            // The window the keys opened gets time to show and paint.
            if (!g_acoes.isEmpty())
                g_acoes.last().esperaMs = qMax(g_acoes.last().esperaMs, 1500);
            g_acoes << Acao{[imagem] {
                                QScreen *tela = QGuiApplication::primaryScreen();
                                const QString arquivo = g_pasta + QLatin1Char('/') + QLatin1String(imagem)
                                                        + QStringLiteral(".png");
                                if (!tela->grabWindow(0).save(arquivo)) {
                                    std::printf("ERRO: %s não gravada\n", qPrintable(arquivo));
                                    ++g_avisos;
                                } else {
                                    std::printf("%s\n", qPrintable(arquivo));
                                }
                                std::fflush(stdout);
                            },
                            100};
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    corvane::app::AplicacaoPDV app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "uso: corvane_screens <pasta das imagens>\n");
        return 1;
    }
    g_pasta = args.at(1);
    QDir().mkpath(g_pasta);

    QTranslator traducaoQt;
    if (traducaoQt.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&traducaoQt);

    corvane::app::ComposicaoPrograma composicao;
    composicao.compoe();
    monta();
    QTimer::singleShot(2500, proxima);
    corvane::app::Startup startup({args.at(0)}, &composicao.ambiente());
    return startup.executa();
}
