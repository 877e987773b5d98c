/*
 * Runs one FTP update pass on a worker thread and shows it in a frameless, always-on-top dialog.
 * The worker never touches widgets. Each status, FTP-state and progress callback is posted to the
 * main thread through a QPointer guard, which drops it once the window is gone. m_thread is
 * non-null from the click until the thread's finished handler runs; during that time a second
 * click, Escape and closing are refused. Input stays locked until ConcluirAtualizacao shows its
 * last message, releases the lock and emits concluido. A restart request sets a file-wide flag and
 * quits the application.
 */
#include "app/updater/tfrmupdater.h"

#include "platform/ui/janelas.h"
#include "platform/ui/kdialog.h"
#include "app/updater/logupdate.h"
#include "app/upgrade/tfrmatualizabanco.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "platform/ui/inputlock.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace corvane::app {

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString Titulo = QStringLiteral("Corvanetek");
// Set only by the default restart callback; ReinicioPedido reports it once the event loop has
// ended.
bool g_reinicioPedido = false;

QFont fonte(int pixels, bool negrito = false)
{
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(pixels);
    f.setBold(negrito);
    return f;
}

// Thousands are grouped the Brazilian way: 12345 gives "12.345".
QString kb(qint64 valor)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(valor);
}

// The label is parented to the given widget, which owns and deletes it.
QLabel *rotulo(const QString &texto, QWidget *pai, int pixels = 14, bool negrito = false)
{
    auto *l = new QLabel(texto, pai);
    l->setFont(fonte(pixels, negrito));
    return l;
}

} // namespace

// The FTP account comes from the configured defaults and the executable name from the running
// file. The setters can replace both before a check starts.
TFrmUpdater::TFrmUpdater(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_conta(ContaFtp::configurada()),
      m_executavel(QFileInfo(QCoreApplication::applicationFilePath()).fileName()),
      m_abreBanco(AbrirAtualizacaoBanco),
      m_reinicia([] {
          // The flag is set before quitting because the start-up code reads it after the event
          // loop returns.
          g_reinicioPedido = true;
          QCoreApplication::quit();
      })
{
    setObjectName(QStringLiteral("FrmUpdater"));
    setWindowTitle(QStringLiteral("Atualização Corvanetek"));
    setFixedSize(620, 330);
    setStyleSheet(QStringLiteral("QDialog#FrmUpdater { background: white; border: 2px solid #1f3f5f; }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 10, 10, 0);
    layout->setSpacing(8);

    auto *topo = new QHBoxLayout;
    auto *cabecalho = rotulo(QStringLiteral("Procedimento de atualização do sistema"), this, 22, true);
    cabecalho->setObjectName(QStringLiteral("lbTitulo"));
    cabecalho->setStyleSheet(QStringLiteral("color: #1f3f5f;"));
    topo->addWidget(cabecalho, 1);
    m_fechar = new QToolButton(this);
    m_fechar->setObjectName(QStringLiteral("Image2"));
    m_fechar->setText(QStringLiteral("✕"));
    m_fechar->setFont(fonte(22, true));
    m_fechar->setAutoRaise(true);
    m_fechar->setToolTip(QStringLiteral("Fechar"));
    m_fechar->setStyleSheet(QStringLiteral("QToolButton { color: #1f3f5f; border: none; }"));
    topo->addWidget(m_fechar, 0, Qt::AlignTop);
    layout->addLayout(topo);

    auto *aviso = rotulo(QStringLiteral(" Atenção: Não interrompa esta operação para não causar danos em  sua base de "
                                        "dados e garantir a perfeita atualização do aplicativo."),
                         this, 14);
    aviso->setObjectName(QStringLiteral("lbAviso"));
    aviso->setWordWrap(true);
    aviso->setStyleSheet(QStringLiteral("color: #a00000;"));
    layout->addWidget(aviso);

    auto *grade = new QGridLayout;
    grade->setHorizontalSpacing(8);
    grade->setVerticalSpacing(4);
    grade->addWidget(rotulo(QStringLiteral("Bytes Transferidos: "), this, 14, true), 0, 0);
    m_kb = rotulo(QString(), this);
    m_kb->setObjectName(QStringLiteral("lbKbTrans"));
    grade->addWidget(m_kb, 0, 1);
    grade->addWidget(rotulo(QStringLiteral("Porcentagem: "), this, 14, true), 1, 0);
    m_label1 = rotulo(QString(), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    grade->addWidget(m_label1, 1, 1);
    grade->addWidget(rotulo(QStringLiteral("Velocidade: "), this, 14, true), 2, 0);
    m_media = rotulo(QString(), this);
    m_media->setObjectName(QStringLiteral("MediaLabel"));
    grade->addWidget(m_media, 2, 1);
    grade->setColumnStretch(1, 1);
    layout->addLayout(grade);

    m_barra = new QProgressBar(this);
    m_barra->setObjectName(QStringLiteral("ProgressBar1"));
    m_barra->setRange(0, 100);
    m_barra->setValue(0);
    m_barra->setTextVisible(false);
    m_barra->setFixedHeight(22);
    layout->addWidget(m_barra);

    m_verifica = new QPushButton(QStringLiteral("Verificar Atualizações"), this);
    m_verifica->setObjectName(QStringLiteral("btnVerifica"));
    m_verifica->setFont(fonte(15, true));
    m_verifica->setMinimumHeight(38);
    m_verifica->setDefault(true);
    layout->addWidget(m_verifica, 0, Qt::AlignHCenter);

    m_sb = rotulo(QString(), this, 13);
    m_sb->setObjectName(QStringLiteral("SB"));
    m_sb->setFixedHeight(26);
    m_sb->setStyleSheet(QStringLiteral("QLabel { border-top: 1px solid #c0c0c0; color: #303030; padding-left: 4px; }"));
    layout->addWidget(m_sb);

    connect(m_verifica, &QPushButton::clicked, this, &TFrmUpdater::btnVerificaClick);
    // The close image rejects the dialog. While a pass runs the image is hidden and closeEvent
    // refuses every other way of closing.
    connect(m_fechar, &QToolButton::clicked, this, &QDialog::reject);
    // Centres the fixed 620x330 window on the primary screen's free area; without a screen, Qt's
    // own placement stays.
    if (const QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}

TFrmUpdater::~TFrmUpdater()
{
    // Waits at most five minutes for a running pass, and deletes the thread only if it has
    // finished by then.
    if (m_thread) {
        // Each request of the pass has its own time limit; the pass ends within them.
        m_thread->wait(QDeadlineTimer(5 * 60 * 1000));
        if (m_thread->isFinished())
            delete m_thread;
    }
}

bool TFrmUpdater::AtualizacaoObrigatoria()
{
    IniFile ini(programPath(QStringLiteral("CFG/cfg.ini")));
    ini.load();
    // A missing file, section or key reads as 0, so only an explicit Obrigatoria=1 makes the
    // update mandatory.
    return ini.readInteger(QStringLiteral("Atualizacao"), QStringLiteral("Obrigatoria"), 0) == 1;
}

void TFrmUpdater::setAtualizacaoObrigatoria(bool obrigatoria)
{
    IniFile ini(programPath(QStringLiteral("CFG/cfg.ini")));
    ini.load();
    ini.writeInteger(QStringLiteral("Atualizacao"), QStringLiteral("Obrigatoria"), obrigatoria ? 1 : 0);
    // A failed save is only written to the update log; the caller is not told.
    if (!ini.save())
        GravaLogUpdate(QStringLiteral("Não foi possível gravar CFG/cfg.ini"));
}

void TFrmUpdater::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_verifica->setFocus();
    // m_iniciou keeps a mandatory update from starting again each time the window is shown. The
    // zero-delay timer starts the check only after the show has been processed.
    if (!m_iniciou && AtualizacaoObrigatoria()) {
        m_iniciou = true;
        QTimer::singleShot(0, this, &TFrmUpdater::btnVerificaClick);
    }
}

void TFrmUpdater::keyPressEvent(QKeyEvent *event)
{
    if (m_thread && event->key() == Qt::Key_Escape)
        return; // not while the pass runs
    QDialog::keyPressEvent(event);
}

void TFrmUpdater::closeEvent(QCloseEvent *event)
{
    if (m_thread) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrmUpdater::IdFTP1Status(ClienteFtp::Estado estado)
{
    switch (estado) {
    case ClienteFtp::Estado::Conectando: m_sb->setText(QStringLiteral("Conectando..")); break;
    case ClienteFtp::Estado::Conectado: m_sb->setText(QStringLiteral("Conectado ao Servidor FTP! Aguarde..")); break;
    case ClienteFtp::Estado::Transferindo: m_sb->setText(QStringLiteral("Transferindo..") + m_arquivoAtual); break;
    case ClienteFtp::Estado::Desconectando: m_sb->setText(QStringLiteral("Desconectando..")); break;
    case ClienteFtp::Estado::Desconectado: m_sb->setText(QStringLiteral("Desconectado!")); break;
    }
}

void TFrmUpdater::IdFTP1WorkBegin(qint64 tamanho)
{
    // The range is in kilobytes and at least 1, because a file under 1 KB would otherwise give a
    // 0-to-0 range, which QProgressBar draws as a busy indicator.
    m_barra->setMaximum(int(qMax<qint64>(1, tamanho / 1024)));
    m_barra->setValue(0);
}

void TFrmUpdater::IdFTP1Work(qint64 feitos, qint64 tamanho)
{
    // Example: 512000 of 1024000 bytes gives 500 of 1000 KB, "50%" and "500 KB de 1.000 KB". The
    // bar value is capped at the total in case more arrives than was announced.
    const qint64 total = tamanho / 1024;
    const qint64 feito = feitos / 1024;
    if (total <= 0)
        return; // under 1 KB, or a size the server did not give
    m_label1->setText(QString::number(feito * 100 / total) + QLatin1Char('%'));
    m_kb->setText(QStringLiteral("%1 KB de %2 KB").arg(kb(feito), kb(total)));
    m_barra->setMaximum(int(total));
    m_barra->setValue(int(qMin(feito, total)));
}

void TFrmUpdater::IdFTP1WorkEnd()
{
    m_barra->setValue(0);
}

void TFrmUpdater::btnVerificaClick()
{
    // A second click, or the mandatory auto-start, does nothing while a pass runs.
    if (m_thread)
        return;
    ui::InputLock::lock();
    m_fechar->hide();
    m_verifica->setEnabled(false);
    m_sb->setText(QStringLiteral("Verificando atualizações...."));

    // Shared by the worker, which fills it, and by the finished handler, which reads it, so it
    // outlives both.
    auto resultado = std::make_shared<ResultadoPassagemFtp>();
    QPointer<TFrmUpdater> janela(this);
    // Everything the window shows is handed to the main thread.
    auto naJanela = [janela](std::function<void(TFrmUpdater *)> f) {
        // The window can be destroyed while the pass runs. The QPointer is checked before posting
        // and again when the queued call runs on the main thread.
        if (!janela)
            return;
        QMetaObject::invokeMethod(janela.data(), [janela, f] {
            if (janela)
                f(janela.data());
        }, Qt::QueuedConnection);
    };
    // These are copied so the worker reads its own values and never the window's members, which
    // the setters can change.
    const ContaFtp conta = m_conta;
    const QString pasta = PastaAplicativo();
    const QString executavel = m_executavel;
    const QString programa7z = m_programa7z;
    m_thread = QThread::create([=] {
        AtualizacaoFtp passagem(conta, pasta, executavel);
        passagem.setPrograma7z(programa7z);
        // The pass lives on the worker's stack for the whole run, so the state callback can read
        // the current file through this pointer. That read happens on the worker, before posting.
        AtualizacaoFtp *p = &passagem;
        passagem.setStatus([naJanela](const QString &t) { naJanela([t](TFrmUpdater *w) { w->m_sb->setText(t); }); });
        passagem.setEstadoFtp([naJanela, p](ClienteFtp::Estado e) {
            const QString arquivo = p->ArqAtualFTP();
            naJanela([e, arquivo](TFrmUpdater *w) {
                w->m_arquivoAtual = arquivo;
                w->IdFTP1Status(e);
            });
        });
        // A start event sets the bar's range and then reports the first amount; an end event only
        // empties the bar.
        passagem.setProgresso([naJanela](qint64 feitos, qint64 total, bool inicio, bool fim) {
            naJanela([=](TFrmUpdater *w) {
                if (fim)
                    w->IdFTP1WorkEnd();
                else {
                    if (inicio)
                        w->IdFTP1WorkBegin(total);
                    w->IdFTP1Work(feitos, total);
                }
            });
        });
        *resultado = passagem.executa();
    });
    // Connected with this as context, so the handler runs on the main thread after the worker
    // returns. m_thread is cleared before ConcluirAtualizacao, which makes verificando() false and
    // allows closing again.
    connect(m_thread, &QThread::finished, this, [this, resultado] {
        m_thread->deleteLater();
        m_thread = nullptr;
        ConcluirAtualizacao(*resultado);
    });
    m_thread->start(QThread::LowestPriority);
}

void TFrmUpdater::ConcluirAtualizacao(const ResultadoPassagemFtp &r)
{
    m_sb->clear();
    m_label1->clear();
    m_kb->clear();
    m_media->clear();
    m_barra->setValue(0);
    m_verifica->setEnabled(true);
    // This is the last step of every branch: the close image comes back, input is released and
    // concluido is emitted after the final message call. r stays valid because the finished
    // handler holds the shared result.
    auto fim = [this, &r] {
        m_fechar->show();
        ui::InputLock::release();
        emit concluido(r);
    };
    // A pass that never connected ends here, with no restart and with the mandatory mark left
    // untouched.
    if (!r.conectou) {
        ui::KDialog(QStringLiteral("Erro ao acessar o servidor de atualização: ") + CRLF + QStringLiteral("Mensagem de Erro: ")
                    + r.erroConexao,
                Titulo, 2, true);
        fim();
        return;
    }

    bool reiniciar = r.precisaReiniciar;
    // Runs only when the pass brought a new database model and an opener is set. The type comes
    // from the executable name without its extension.
    if (r.precisaAtualizarBanco && m_abreBanco) {
        const QString tipo = AtualizacaoFtp::TipoBanco(AtualizacaoFtp::NomeSemExtensao(m_executavel));
        if (m_abreBanco(tipo, this))
            reiniciar = true; // the till's database is upgraded at the start that follows
    }
    // A failed file keeps a mandatory update marked, so it runs again at the next start; a full
    // success clears the mark.
    if (!r.falhas.isEmpty()) {
        ui::KDialog(QStringLiteral("Erro na Atualização: ") + CRLF + QStringLiteral("Não foi possível atualizar:") + CRLF
                    + r.falhas.join(CRLF) + CRLF + QStringLiteral("Os demais arquivos foram atualizados; veja logUpdate.txt."),
                Titulo, 1, true);
    } else if (AtualizacaoObrigatoria()) {
        setAtualizacaoObrigatoria(false);
    }
    // The restart callback runs after fim, so concluido is emitted before the default callback
    // quits the application.
    if (reiniciar) {
        ui::KDialog(r.falhas.isEmpty() ? QStringLiteral("Sistema atualizado com sucesso, e irá reiniciar.")
                                   : QStringLiteral("O sistema irá reiniciar."),
                Titulo, 2, true);
        fim();
        if (m_reinicia)
            m_reinicia();
        return;
    }
    // With no restart and no failures, the plain success message is shown. With failures, the
    // error message already shown is the last one.
    if (r.falhas.isEmpty())
        ui::KDialog(QStringLiteral("Sistema atualizado com sucesso!"), Titulo, 2, true);
    fim();
}

bool TFrmUpdater::ReinicioPedido()
{
    return g_reinicioPedido;
}

void registrarAtualizador()
{
    // Registers factories by class name so the frame can open these windows by name; each call
    // builds a new dialog owned by dono.
    ui::Janelas::registrar(QStringLiteral("TFrmUpdater"), [](QWidget *dono) -> QDialog * { return new TFrmUpdater(dono); });
    // The upgrade window by its class name too, of this program's type (the screens tour).
    ui::Janelas::registrar(QStringLiteral("TfrmAtualizaBanco"), [](QWidget *dono) -> QDialog * {
        auto *janela = new TfrmAtualizaBanco(dono);
        // The upgrade window gets the database type derived from the running executable's name,
        // the same way ConcluirAtualizacao derives it.
        janela->setTipo(AtualizacaoFtp::TipoBanco(
            AtualizacaoFtp::NomeSemExtensao(QFileInfo(QCoreApplication::applicationFilePath()).fileName())));
        return janela;
    });
}

} // namespace corvane::app
