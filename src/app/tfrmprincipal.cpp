/*
 * Builds the full-screen launcher and runs the sale entry from it. The constructor lays out the
 * header band, the toolbar and the background with its alert label. It then wires each button,
 * found again by object name, to an action run through protegido with a text naming it. The first
 * showing (showEvent, then FormShow) sizes the window, shows the contingency alert and the mode
 * header, and defers the sale entry and the mandatory update to the event loop.
 * CarregaSistemaVenda repeats vendaSistema while a re-entry is asked for. vendaSistema fills the
 * program-wide values from PARAMETROS and the login, checks the till and runs the sale screen
 * modally; tmrModuloTimer watches that screen through globais().frmVenda.
 */
#include "app/tfrmprincipal.h"
#include "core/relogio.h"
#include "app/aprovacaoformulario.h"

#include "app/codifica.h"
#include "platform/ui/erros.h"
#include "app/formatoregional.h"
#include "app/globais.h"
#include "platform/ui/kdialog.h"
#include "platform/ui/janelas.h"
#include "platform/core/log.h"
#include "app/login.h"
#include "app/protecao.h"
#include "app/tfrmmodulo.h"
#include "backoffice/till/aberturacaixastore.h"
#include "sale/module/modulovenda.h"
#include "sale/store/telavendastore.h"
#include "app/tfrmsenha.h"
#include "app/tfrmsenha_supervisor.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "platform/core/processos.h"
#include "platform/database/firebird.h"
#include "platform/ui/dialogservice.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSqlError>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace corvane::app {

TfrmPrincipal *frmPrincipal = nullptr;

TfrmPrincipal::TfrmPrincipal(QWidget *parent) : QMainWindow(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("Corvane - PDV NFC-e"));
    QFont fonte(QStringLiteral("Tahoma"));
    setFont(fonte);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("pn_central"));
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_panel1 = new QLabel(central);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setFixedHeight(50);
    m_panel1->setAlignment(Qt::AlignCenter);
    m_panel1->setStyleSheet(QStringLiteral("background: black; color: white; font-weight: bold; font-size: 16px;"));
    layout->addWidget(m_panel1);

    m_toolBar = new QToolBar(central);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setFixedHeight(85);
    m_toolBar->setMovable(false);
    m_toolBar->setStyleSheet(QStringLiteral(
        "QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:1 #DDE3EA); }"
        "QToolButton { font-weight: bold; font-size: 10px; }"));
    layout->addWidget(m_toolBar);

    // Buttons appear left to right in this order. The connections below find them again by these
    // object names, so a renamed button loses its action: botao answers nullptr and the connection
    // is not made.
    criaBotao(QStringLiteral("Vendas"), QStringLiteral("Vendas"), QStyle::SP_DialogApplyButton);
    criaBotao(QStringLiteral("Config"), QStringLiteral("NFC-e Vendas"), QStyle::SP_FileDialogDetailedView);
    criaBotao(QStringLiteral("btnRel"), QStringLiteral("Relatórios"), QStyle::SP_FileDialogContentsView);
    criaBotao(QStringLiteral("btnAtualizador"), QStringLiteral("Atualização"), QStyle::SP_BrowserReload);
    QToolButton *sair = criaBotao(QStringLiteral("btnSair"), QStringLiteral("Sair"), QStyle::SP_DialogCloseButton);
    criaBotao(QStringLiteral("btnbackup"), QStringLiteral("Backup"), QStyle::SP_DriveHDIcon);
    criaBotao(QStringLiteral("btn_baixa"), QStringLiteral("Baixa de Estoque"), QStyle::SP_ArrowDown);
    connect(sair, &QToolButton::clicked, this, &QWidget::close);
    connect(botao(QStringLiteral("Vendas")), &QToolButton::clicked, this, [this] { CarregaSistemaVenda(); });
    connect(botao(QStringLiteral("Config")), &QToolButton::clicked, this, [this] {
        // Each toolbar action runs inside protegido with a text naming it. The reports and updater
        // windows open only after supervisorAutoriza answers true.
        protegido(QStringLiteral("NFC-e Vendas"),
                  [this] { ui::Janelas::abrirModal(QStringLiteral("TfrmNotasconsumidor"), this); });
    });
    connect(botao(QStringLiteral("btnRel")), &QToolButton::clicked, this, [this] {
        protegido(QStringLiteral("Relatórios"), [this] {
            if (supervisorAutoriza())
                ui::Janelas::abrirModal(QStringLiteral("TfrmCupom_Menu"), this);
        });
    });
    connect(botao(QStringLiteral("btnAtualizador")), &QToolButton::clicked, this, [this] {
        protegido(QStringLiteral("Atualização"), [this] {
            if (supervisorAutoriza())
                ui::Janelas::abrirModal(QStringLiteral("TFrmUpdater"), this);
        });
    });
    connect(botao(QStringLiteral("btnbackup")), &QToolButton::clicked, this, [this] {
        protegido(QStringLiteral("Backup"), [this] { ui::Janelas::executar(QStringLiteral("Backup"), this); });
    });
    connect(botao(QStringLiteral("btn_baixa")), &QToolButton::clicked, this, [this] {
        protegido(QStringLiteral("Baixa de Estoque"),
                  [this] { ui::Janelas::abrirModal(QStringLiteral("TFrm_Baixa"), this); });
    });

    m_imagem = new QLabel(central);
    m_imagem->setObjectName(QStringLiteral("Image1"));
    m_imagem->setAlignment(Qt::AlignCenter);
    m_imagem->setText(QStringLiteral("Corvane PDV"));
    m_imagem->setStyleSheet(QStringLiteral(
        "background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #F4F6F9, stop:1 #C9D3E0);"
        "color: #8090A8; font-size: 48px; font-weight: bold;"));
    layout->addWidget(m_imagem, 1);

    // The alert is a child of the background label, outside the layout, so it sits at 16,8 over
    // the background and is sized by mostraContingencias. It stays empty until contingency notes
    // are counted.
    m_alerta = new QLabel(m_imagem);
    m_alerta->setObjectName(QStringLiteral("lblAlertaContingencia"));
    m_alerta->setStyleSheet(QStringLiteral("color: maroon; font-family: Tahoma; font-size: 27px; background: transparent;"));
    m_alerta->move(16, 8);

    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    m_pp_principal = new QMenu(this);
    m_pp_principal->setObjectName(QStringLiteral("pp_principal"));
    QAction *e1 = m_pp_principal->addAction(QStringLiteral("Sair"));
    e1->setObjectName(QStringLiteral("E1"));
    e1->setShortcut(QKeySequence(Qt::Key_Escape));
    // Added to the window as well as to the menu, so Escape closes the window without the context
    // menu being open. Like the Sair button, it goes through the confirmation in closeEvent.
    addAction(e1);
    connect(e1, &QAction::triggered, this, &QWidget::close);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_pp_principal->popup(mapToGlobal(pos)); });

    m_tmrModulo = new QTimer(this);
    m_tmrModulo->setObjectName(QStringLiteral("tmrModulo"));
    m_tmrModulo->setInterval(500);
    connect(m_tmrModulo, &QTimer::timeout, this, &TfrmPrincipal::tmrModuloTimer);
    // Started at creation, but its ticks return at once until the order module is enabled and a
    // sale screen has been created.
    m_tmrModulo->start();

    // Creation: the companion program, the window's place, the regional format.
    try {
        IniciaProgramaCompanheiro();
    } catch (...) {
        // The companion program is not ours to report on.
    }
    // Top-left corner for now; FormShow later stretches the window over the screen's available
    // area.
    move(0, 0);
    try {
        AjustaFormatoRegional();
    } catch (...) {
    }
}

// icone is a QStyle::StandardPixmap value passed as an int. Each button is 103 by 84, so it fits
// the 85-high toolbar.
QToolButton *TfrmPrincipal::criaBotao(const QString &nome, const QString &texto, int icone)
{
    auto *botao = new QToolButton(m_toolBar);
    botao->setObjectName(nome);
    botao->setText(texto);
    botao->setIcon(style()->standardIcon(QStyle::StandardPixmap(icone)));
    botao->setIconSize(QSize(40, 40));
    botao->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    botao->setFixedSize(103, 84);
    m_toolBar->addWidget(botao);
    return botao;
}

QToolButton *TfrmPrincipal::botao(const QString &nome) const
{
    return m_toolBar->findChild<QToolButton *>(nome);
}

void TfrmPrincipal::Log(const QString &Texto)
{
    corvane::Log(Texto);
}

void TfrmPrincipal::LogDisplay(const QString &Texto)
{
    corvane::LogDisplay(Texto);
}

QString TfrmPrincipal::codifica(const QString &Tabela, int qtde_digitos)
{
    // Without the data module this passes a default, invalid connection. The table and digit count
    // go on to SequenciaC000000 unchanged.
    const QSqlDatabase servidor = frmmodulo ? frmmodulo->Conexao_Servidor() : QSqlDatabase();
    return SequenciaC000000(servidor).codificaPrincipal(Tabela, qtde_digitos);
}

void TfrmPrincipal::mostraContingencias(int contagem)
{
    // For 3 notes the text reads "Atenção! 3 notas estão em contingencia e sem enviar!". Zero or a
    // negative count empties it. adjustSize fits the label to the text, since no layout sizes it.
    m_alerta->setText(contagem > 0 ? QStringLiteral("Atenção! %1 notas estão em contingencia e sem enviar!").arg(contagem)
                                   : QString());
    m_alerta->adjustSize();
}

int TfrmPrincipal::contaContingenciaAntiga(QSqlDatabase db, const QDateTime &agora)
{
    // 168 * 3600 seconds is seven days. .date() drops the time of day, so the cutoff is the
    // calendar date seven days before now, whatever the hour.
    return sale::TelaVendaStore(db).notasEmContingencia(agora.addSecs(-168 * 3600).date());
}


bool TfrmPrincipal::ProcessoEmExecucao(const QString &caminho)
{
    return corvane::ProcessoEmExecucao(caminho);
}

bool TfrmPrincipal::EncerrarProcesso(const QString &caminho)
{
    return corvane::EncerrarProcesso(caminho);
}

QString TfrmPrincipal::LerIni(const QString &sArquivo, const QString &Secao, const QString &Linha,
                              const QString &Def)
{
    const IniFile ini(localPath(sArquivo));
    return ini.readString(Secao, Linha, Def);
}

QVariant TfrmPrincipal::IIf(bool Expressao, const QVariant &ParteTRUE, const QVariant &ParteFALSE)
{
    return Expressao ? ParteTRUE : ParteFALSE;
}

int TfrmPrincipal::IsInteger(const QString &s)
{
    return app::IsInteger(s);
}

void TfrmPrincipal::imprimirCupomEmSuaImpressoraNaoFiscal(const QStringList &imagemCupomTEF)
{
    ui::dialogs().information(QStringLiteral("Cupom TEF"), imagemCupomTEF.join(QLatin1Char('\n')));
}

void TfrmPrincipal::tmrModuloTimer()
{
    const Globais &g = globais();
    if (!g.ModuloAtivado || !m_vendaCriada)
        return;
    if (g.frmVenda && g.frmVenda->isVisible())
        return;
    // Every tick with no sale screen visible ends the module's processes again. That includes the
    // time between entries and after the last screen closed, so a module started in such a gap is
    // ended at the next tick.
    EncerrarProcesso(sale::modulo::CaminhoModulo());
}

bool TfrmPrincipal::supervisorAutoriza()
{
    return aprovacaoSupervisor().aprova(QStringLiteral("Menu Principal"));
}

void TfrmPrincipal::CarregaSistemaVenda()
{
    if (m_emVenda) {
        // Asked for from inside the running entry (the till and operator closings start a
        // fresh one as they finish): it runs as soon as the current sale screen has closed,
        // instead of stacking a second login and sale screen on the one that is closing.
        m_novaEntrada = true;
        return;
    }
    m_emVenda = true;
    do {
        // Cleared before each pass, so only a request made during this pass (through the early
        // return above) runs another one.
        m_novaEntrada = false;
        protegido(QStringLiteral("Ao carregar o sistema de venda"), [this] { vendaSistema(); });
    } while (m_novaEntrada);
    m_emVenda = false;
}

void TfrmPrincipal::vendaSistema()
{
    Globais &g = globais();
    // Each entry starts with sales allowed and no login. The login form must set LoginOk, and
    // verificaCaixaFechado may withdraw VendaLiberada.
    g.VendaLiberada = true;
    g.LoginOk = false;
    if (!frmmodulo)
        throw db::DatabaseError(QStringLiteral("Banco de dados local não conectado"));

    // This terminal's ports; the receipt keeps five blank lines at its end.
    const QString parametros = QStringLiteral("PARAMETROS");
    const QString chave = QStringLiteral("COD_CAIXA");
    // Reads one column of this terminal's PARAMETROS row (COD_CAIXA = CodCaixa) as text; a missing
    // row or NULL gives an empty port. These reads come before the CodCaixa check below, so with
    // CodCaixa 0 they use the row keyed 0.
    auto coluna = [&](const char *nome) {
        return frmmodulo->RetornaStringTabela(QLatin1String(nome), parametros, chave, g.CodCaixa);
    };
    g.PortaImpressora = coluna("IMPRESSORA_PORTA");
    g.PortaImpressoraCozinha = coluna("IMPRESSORA_COZINHA_PORTA");
    g.PortaGaveta = coluna("GAVETA_PORTA");
    g.LinhasFinaisCupom = 5;
    g.ModoLogin = QString::fromLatin1(ModoLoginOperador);

    // The login.
    if (g.hab_touch) {
        Tfrmsenha_touch login(this);
        ui::dialogs().exec(login);
    } else {
        Tfrmsenha login(this);
        ui::dialogs().exec(login);
    }
    if (!g.LoginOk)
        return;

    // Checked only after the login, so a terminal with no till number still shows the login before
    // it is refused.
    if (g.CodCaixa == 0) {
        ui::dialogs().message({QStringLiteral("Mensagem"),
                               QStringLiteral("Número do caixa nao definido, favor verificar"),
                               ui::MessageIcon::None, ui::MessageButtons::Ok});
        return;
    }

    // The movement date is today. DataUsuario comes from the till store for the logged-in user and
    // is replaced if the till is opened in verificaCaixaFechado.
    g.DataMovimento = core::hoje();
    g.DataUsuario = backoffice::till::AberturaCaixaStore(frmmodulo->conexao()).dataUsuario(g.CodUsuario);
    g.CaixaAberto = true;

    // May ask to open a closed till; a refusal clears VendaLiberada and the entry ends here.
    verificaCaixaFechado();
    if (!g.VendaLiberada)
        return;

    // The sale screen: a new one each time, kept in frmVenda while it exists.
    QPointer<QDialog> venda = ui::Janelas::criar(QStringLiteral("TfrmVenda"), this);
    if (!venda) {
        ui::Janelas::avisaIndisponivel(QStringLiteral("TfrmVenda"));
        return;
    }
    m_vendaCriada = true;
    g.frmVenda = venda.data();
    venda->setWindowTitle(QStringLiteral("Venda Balcão"));
    // Labels are found by object name on the sale screen, and a missing one is skipped. The
    // operator name is cut to 10 characters, e.g. "OPERADOR CENTRAL" becomes "OPERADOR C".
    const std::pair<const char *, QString> rotulos[] = {
        {"lb_numero_serie", g.SerieCaixa},
        {"lb_ecf_caixa", QStringLiteral("01")},
        {"lb_operador", g.NomeUsuario.left(10)},
    };
    for (const auto &[nome, texto] : rotulos) {
        if (auto *rotulo = venda->findChild<QLabel *>(QLatin1String(nome)))
            rotulo->setText(texto);
    }
    // A failure while the screen runs still frees it before the exception goes on to protegido in
    // CarregaSistemaVenda.
    try {
        ui::dialogs().exec(*venda);
    } catch (...) {
        delete venda.data();
        throw;
    }
    // Closed: the screen is freed (frmVenda clears itself).
    delete venda.data();
}

void TfrmPrincipal::verificaCaixaFechado()
{
    Globais &g = globais();
    backoffice::till::AberturaCaixaStore caixa(frmmodulo->conexao());
    // DataAbertura takes the till's opening time whether or not the till is closed.
    const backoffice::till::SituacaoCaixa situacao = caixa.situacao();
    g.DataAbertura = situacao.abertura;

    // A till never closed has no closing time: any moment is after it.
    if (!situacao.fechadoEm(core::agora()))
        return;

    if (ui::dialogs().question(QStringLiteral("Aviso"),
                               QStringLiteral("C A I X A   F E C H A D O!\rDeseja realizar a sua abertura?"))) {
        // The milliseconds are dropped, e.g. 14:05:33.871 becomes 14:05:33. The opening written to
        // the till and both globals then hold the same whole-second value.
        QDateTime agoraSegundos = core::agora();
        agoraSegundos.setTime(QTime(agoraSegundos.time().hour(), agoraSegundos.time().minute(),
                                    agoraSegundos.time().second()));
        caixa.abre(agoraSegundos);
        g.DataUsuario = agoraSegundos;
        g.DataAbertura = agoraSegundos;
        g.CaixaAberto = false;
        g.VendaLiberada = true;
    } else {
        ui::dialogs().message({QStringLiteral("Atenção"), QStringLiteral("As funções de venda serão bloqueadas!"),
                               ui::MessageIcon::Warning, ui::MessageButtons::Ok});
        // Sales are blocked: vendaSistema returns without creating the sale screen.
        g.VendaLiberada = false;
    }
}

void TfrmPrincipal::IniciaProgramaCompanheiro()
{
    // Looked up in the program folder with the letter case of the name ignored. If the program is
    // missing, not executable or already running, nothing is started.
    const QString programa = findFileIgnoringCase(PastaAplicativo(), QStringLiteral("CorvaneEC.exe"));
    if (programa.isEmpty() || !QFileInfo(programa).isExecutable() || ProcessoEmExecucao(programa))
        return;
    // Started detached, with the program folder as its working directory, so it keeps running
    // after this program ends.
    QProcess::startDetached(programa, {}, PastaAplicativo());
}

void TfrmPrincipal::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Later showings skip FormShow, so the sizing, the alert, the header and the sale entry run
    // only once.
    if (m_mostrada)
        return;
    m_mostrada = true;
    protegido(QStringLiteral("Ao mostrar a janela principal"), [this] { FormShow(); });
}

void TfrmPrincipal::FormShow()
{
    const Globais &g = globais();
    // Without a window manager the maximised state alone does not resize a frameless window.
    if (const QScreen *tela = screen())
        setGeometry(tela->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    // Counted only while the local connection is open; a count of 0 leaves the alert empty, as it
    // was created.
    if (frmmodulo && frmmodulo->conexao().isOpen()) {
        const int contagem = contaContingenciaAntiga(frmmodulo->conexao(), core::agora());
        if (contagem > 0)
            mostraContingencias(contagem);
    }
    // ModoNFCe 1 shows the NFC-e header; every other value shows the receipt header.
    m_panel1->setText(g.ModoNFCe == 1 ? QStringLiteral("Aplicativo Emissor de NFC-e ( Frente de Caixa)")
                                      : QStringLiteral("Aplicativo Emissor de Comprovante ( Frente de Caixa)"));

    // The sale entry and the mandatory update run once the window is on the screen.
    const bool entrada = g.CaixaAutoLogin == 0;
    const bool atualiza = m_atualizacaoObrigatoria;
    if (!entrada && !atualiza)
        return;
    // Deferred to the event loop so that showEvent returns and the window is painted before the
    // modal login. The sale entry runs first, and the update only after it has returned; both
    // flags are taken as they stood at this showing.
    QTimer::singleShot(0, this, [this, entrada, atualiza] {
        if (entrada)
            CarregaSistemaVenda();
        if (atualiza) {
            m_atualizacaoObrigatoria = false;
            protegido(QStringLiteral("Atualização obrigatória"), [this] {
                ui::KDialog(QStringLiteral("Uma nova versão obrigatória foi identifcada, seu sistema será atualizado."),
                        QString(), 2, false);
                ui::Janelas::abrirModal(QStringLiteral("TFrmUpdater"), this);
            });
        }
    });
}

void TfrmPrincipal::closeEvent(QCloseEvent *event)
{
    // confirma starts false, so the window closes only when KDialog answers true. Escape, the Sair
    // button and a close from the window manager all arrive here.
    bool confirma = false;
    protegido(QStringLiteral("Ao fechar a janela principal"), [&confirma] {
        confirma = ui::KDialog(QStringLiteral("Confirma o fechamento do Sistema?"), QStringLiteral("Corvanetek"), 0);
    });
    if (confirma)
        event->accept();
    else
        event->ignore();
}

} // namespace corvane::app
