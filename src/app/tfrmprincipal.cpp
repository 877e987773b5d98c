#include "app/tfrmprincipal.h"

#include "app/codifica.h"
#include "app/erros.h"
#include "app/funcoes.h"
#include "app/globais.h"
#include "app/kdialog.h"
#include "app/log.h"
#include "app/protecao.h"
#include "app/tfrmmodulo.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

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

    criaBotao(QStringLiteral("Vendas"), QStringLiteral("Vendas"), QStyle::SP_DialogApplyButton);
    criaBotao(QStringLiteral("Config"), QStringLiteral("NFC-e Vendas"), QStyle::SP_FileDialogDetailedView);
    criaBotao(QStringLiteral("btnRel"), QStringLiteral("Relatórios"), QStyle::SP_FileDialogContentsView);
    criaBotao(QStringLiteral("btnAtualizador"), QStringLiteral("Atualização"), QStyle::SP_BrowserReload);
    QToolButton *sair = criaBotao(QStringLiteral("btnSair"), QStringLiteral("Sair"), QStyle::SP_DialogCloseButton);
    criaBotao(QStringLiteral("btnbackup"), QStringLiteral("Backup"), QStyle::SP_DriveHDIcon);
    criaBotao(QStringLiteral("btn_baixa"), QStringLiteral("Baixa de Estoque"), QStyle::SP_ArrowDown);
    connect(sair, &QToolButton::clicked, this, &QWidget::close);

    m_imagem = new QLabel(central);
    m_imagem->setObjectName(QStringLiteral("Image1"));
    m_imagem->setAlignment(Qt::AlignCenter);
    m_imagem->setText(QStringLiteral("Corvane PDV"));
    m_imagem->setStyleSheet(QStringLiteral(
        "background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #F4F6F9, stop:1 #C9D3E0);"
        "color: #8090A8; font-size: 48px; font-weight: bold;"));
    layout->addWidget(m_imagem, 1);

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
    addAction(e1);
    connect(e1, &QAction::triggered, this, &QWidget::close);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_pp_principal->popup(mapToGlobal(pos)); });

    // Creation: the companion program, the window's place, the regional format.
    try {
        IniciaProgramaCompanheiro();
    } catch (...) {
        // The companion program is not ours to report on.
    }
    move(0, 0);
    try {
        AjustaFormatoRegional();
    } catch (...) {
    }
}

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
    app::Log(Texto);
}

void TfrmPrincipal::LogDisplay(const QString &Texto)
{
    app::LogDisplay(Texto);
}

QString TfrmPrincipal::codifica(const QString &Tabela, int qtde_digitos)
{
    const QSqlDatabase servidor = frmmodulo ? frmmodulo->Conexao_Servidor() : QSqlDatabase();
    return SequenciaC000000(servidor).codificaPrincipal(Tabela, qtde_digitos);
}

int TfrmPrincipal::contaContingenciaAntiga(QSqlDatabase db, const QDateTime &agora)
{
    db::Transaction transaction(db);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select count(*) as contagem from cupom where offline = 1 and data <= :data"));
    query.bindValue(QStringLiteral(":data"), agora.addSecs(-168 * 3600).date());
    if (!query.exec())
        throw DatabaseError(query.lastError().text());
    const int contagem = query.next() ? query.value(0).toInt() : 0;
    query.finish();
    transaction.commit();
    return contagem;
}

bool TfrmPrincipal::ProcessoEmExecucao(const QString &caminho)
{
    const QString alvo = QFileInfo(caminho).absoluteFilePath();
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numero = false;
        pid.toLongLong(&numero);
        if (!numero)
            continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (!exe.isEmpty() && exe.compare(alvo, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TfrmPrincipal::IniciaProgramaCompanheiro()
{
    const QString programa = findFileIgnoringCase(PastaAplicativo(), QStringLiteral("CorvaneEC.exe"));
    if (programa.isEmpty() || !QFileInfo(programa).isExecutable() || ProcessoEmExecucao(programa))
        return;
    QProcess::startDetached(programa, {}, PastaAplicativo());
}

void TfrmPrincipal::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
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
    if (frmmodulo && frmmodulo->conexao().isOpen()) {
        const int contagem = contaContingenciaAntiga(frmmodulo->conexao(), QDateTime::currentDateTime());
        if (contagem > 0) {
            m_alerta->setText(QStringLiteral("Atenção! %1 notas estão em contingencia e sem enviar!").arg(contagem));
            m_alerta->adjustSize();
        }
    }
    m_panel1->setText(g.ModoNFCe == 1 ? QStringLiteral("Aplicativo Emissor de NFC-e ( Frente de Caixa)")
                                      : QStringLiteral("Aplicativo Emissor de Comprovante ( Frente de Caixa)"));
}

void TfrmPrincipal::closeEvent(QCloseEvent *event)
{
    bool confirma = false;
    protegido(QStringLiteral("Ao fechar a janela principal"), [&confirma] {
        confirma = KDialog(QStringLiteral("Confirma o fechamento do Sistema?"), QStringLiteral("Corvanetek"), 0);
    });
    if (confirma)
        event->accept();
    else
        event->ignore();
}

} // namespace corvane::app
