/*
 * Builds the frameless upgrade window and, on its first showing, runs the database-structure
 * upgrade of its type through AtualizacaoBanco. That object's log lines go to the status label and
 * the update log, and its progress goes to the bar and the title. The run is refused for a type
 * without paths and put off when BancoEmUso reports the database open. On success the model file
 * is removed and the kept objects are shown, at most twelve lines in the message.
 * AbrirAtualizacaoBanco shows the window modally and reports a put-off run; AtualizaBancoPendente
 * opens it at start only when both of the till's database files exist.
 */
#include "app/upgrade/tfrmatualizabanco.h"

#include "platform/ui/kdialog.h"
#include "app/tfrmmodulo.h"
#include "app/updater/logupdate.h"
#include "app/upgrade/atualizacaobanco.h"
#include "platform/ui/dialogservice.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane::app {

namespace {

// Joins the message lines shown through KDialog.
const QString CRLF = QStringLiteral("\r\n");
const QString Titulo = QStringLiteral("Corvanetek");
// How many of the kept objects the message lists; the log has them all.
constexpr int LinhasNaMensagem = 12;

// Sizes the font in pixels rather than points, to fit the fixed 560×150 window.
QFont fonte(int pixels, bool negrito = false)
{
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(pixels);
    f.setBold(negrito);
    return f;
}

} // namespace

// By default only "PDV" is ever in use, and only while the global data module exists, so a
// "SERVER" upgrade is never put off.
std::function<bool(const QString &)> TfrmAtualizaBanco::BancoEmUso = [](const QString &tipo) {
    return tipo == QLatin1String("PDV") && frmmodulo != nullptr;
};

// Frameless and on top, so the blue bar built below stands in for the title bar and img1 for its
// close button.
TfrmAtualizaBanco::TfrmAtualizaBanco(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmAtualizaBanco"));
    setWindowTitle(QStringLiteral("Atualização de Banco de Dados"));
    setFixedSize(560, 150);
    setStyleSheet(QStringLiteral("QDialog#frmAtualizaBanco { background: white; border: 2px solid #2f4f6f; }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    auto *barra = new QWidget(this);
    barra->setStyleSheet(QStringLiteral("background: #2f4f6f;"));
    barra->setFixedHeight(40);
    auto *linhaTitulo = new QHBoxLayout(barra);
    linhaTitulo->setContentsMargins(12, 0, 4, 0);
    m_pnl1 = new QLabel(QStringLiteral("Banco de dados"), barra);
    m_pnl1->setObjectName(QStringLiteral("pnl1"));
    m_pnl1->setFont(fonte(18, true));
    m_pnl1->setStyleSheet(QStringLiteral("color: white;"));
    linhaTitulo->addWidget(m_pnl1, 1);
    m_img1 = new QToolButton(barra);
    m_img1->setObjectName(QStringLiteral("img1"));
    m_img1->setText(QStringLiteral("✕"));
    m_img1->setFont(fonte(20, true));
    m_img1->setAutoRaise(true);
    m_img1->setToolTip(QStringLiteral("Fechar"));
    m_img1->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; }"));
    linhaTitulo->addWidget(m_img1);
    layout->addWidget(barra);

    auto *corpo = new QVBoxLayout;
    corpo->setContentsMargins(14, 14, 14, 10);
    corpo->setSpacing(10);
    m_pbprogresso = new QProgressBar(this);
    m_pbprogresso->setObjectName(QStringLiteral("pbprogresso"));
    m_pbprogresso->setRange(0, 100);
    m_pbprogresso->setValue(0);
    m_pbprogresso->setTextVisible(false);
    m_pbprogresso->setFixedHeight(22);
    corpo->addWidget(m_pbprogresso);
    m_statSB = new QLabel(this);
    m_statSB->setObjectName(QStringLiteral("statSB"));
    m_statSB->setFont(fonte(14));
    m_statSB->setWordWrap(true);
    m_statSB->setStyleSheet(QStringLiteral("color: #202020;"));
    corpo->addWidget(m_statSB, 1);
    layout->addLayout(corpo, 1);

    // img1 is the only way to close the window after a failure, because ExecutarComparer then
    // returns without accept().
    connect(m_img1, &QToolButton::clicked, this, &QDialog::reject);
    // Centred on the primary screen's available area; this runs after setFixedSize, so rect()
    // already has its final size.
    if (const QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}

void TfrmAtualizaBanco::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A second showing, for example after the window is hidden and shown again, must not run the
    // upgrade again.
    if (m_executou)
        return;
    // Set before the timer starts, so a showing while the run is still pending queues no second
    // run.
    m_executou = true;
    // Once the window is painted: the operator sees what runs.
    QTimer::singleShot(50, this, [this] { ExecutarComparer(); });
}

// Passed to AtualizacaoBanco as its log callback: each line is shown on the status label and also
// written to the update log.
void TfrmAtualizaBanco::Comparador2LogNextLine(const QString &texto)
{
    m_statSB->setText(texto);
    GravaLogUpdate(texto);
    // The upgrade runs on the main thread: the window repaints between its steps, but the
    // operator's input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmAtualizaBanco::Comparador2ProgressUpdate(int valor, int maximo)
{
    // A zero or negative maximum is ignored, which keeps the percentage below from dividing by
    // zero.
    if (maximo <= 0)
        return;
    m_pbprogresso->setMaximum(maximo);
    m_pbprogresso->setValue(valor);
    // The product is computed in 64 bits, then divided as integers: valor 3 with maximo 8 gives
    // 300/8, so "37%".
    m_pnl1->setText(QStringLiteral("Atualizando banco... %1%").arg(qint64(valor) * 100 / maximo));
}

void TfrmAtualizaBanco::ExecutarComparer()
{
    QString instalado, modelo;
    // Caminhos gives the installed and model paths for the type; without them the log gets
    // TextoSemTipo, the operator is told, and the window stays open untouched.
    if (!AtualizacaoBanco::Caminhos(m_tipo, &instalado, &modelo)) {
        GravaLogUpdate(QString::fromUtf8(TextoSemTipo));
        m_statSB->setText(QStringLiteral("Tipo de banco de dados não especificado."));
        ui::KDialog(QStringLiteral("Não foi especificado o tipo do banco de dados a atualizar (\"%1\"; deve ser PDV ou "
                               "SERVER). O banco de dados não foi alterado.")
                    .arg(m_tipo),
                Titulo, 1, true);
        return;
    }
    // Tests may clear BancoEmUso; an empty function counts as "not in use".
    if (BancoEmUso && BancoEmUso(m_tipo)) {
        m_adiada = true;
        Comparador2LogNextLine(
            QStringLiteral("A estrutura do banco de dados será atualizada quando o sistema reiniciar."));
        // Accepting closes the window with m_adiada set, which AbrirAtualizacaoBanco reads after
        // exec returns.
        accept();
        return;
    }

    AtualizacaoBanco atualizacao;
    atualizacao.setRegistro([this](const QString &t) { Comparador2LogNextLine(t); });
    atualizacao.setProgresso([this](int v, int m) { Comparador2ProgressUpdate(v, m); });
    // Runs synchronously on this thread; the two callbacks above repaint the window between steps.
    const ResultadoAtualizacaoBanco r = atualizacao.executa(instalado, modelo);
    // On failure the model file is kept, so AtualizaBancoPendente finds it at the next start and
    // the upgrade is tried again.
    if (!r.ok) {
        ui::KDialog(QStringLiteral("Erro na atualização do banco de dados: ") + CRLF + r.erro, Titulo, 1, true);
        return;
    }
    m_atualizou = true;
    // Applied: the next start has nothing to compare.
    if (!QFile::remove(modelo))
        GravaLogUpdate(QStringLiteral("Não foi possível remover o modelo ") + modelo);
    if (!r.relatorio.isEmpty()) {
        QStringList linhas = r.relatorio.mid(0, LinhasNaMensagem);
        // With 15 report lines, the message shows the first 12 followed by "... e mais 3 (veja
        // logUpdate.txt)."
        if (r.relatorio.size() > LinhasNaMensagem)
            linhas << QStringLiteral("... e mais %1 (veja logUpdate.txt).").arg(r.relatorio.size() - LinhasNaMensagem);
        ui::KDialog(QStringLiteral("Banco de dados atualizado. O que o novo modelo não tem foi mantido como estava:") + CRLF
                    + linhas.join(CRLF),
                Titulo, 2, true);
    }
    // A success closes the window; when something was kept, this happens only after the operator
    // dismisses the report.
    accept();
}

bool AbrirAtualizacaoBanco(const QString &tipo, QWidget *dono)
{
    // QPointer becomes null if the window is destroyed during exec (for example with its parent).
    // In that case adiada reads false, and deleting a null pointer does nothing.
    QPointer<TfrmAtualizaBanco> janela = new TfrmAtualizaBanco(dono);
    janela->setTipo(tipo);
    ui::dialogs().exec(*janela);
    const bool adiada = janela && janela->adiada();
    delete janela.data();
    return adiada;
}

bool AtualizaBancoPendente(QWidget *dono)
{
    QString instalado, modelo;
    // The result of Caminhos is not checked: "PDV" is a known type, and the file checks below
    // cover missing paths.
    AtualizacaoBanco::Caminhos(QStringLiteral("PDV"), &instalado, &modelo);
    if (!QFileInfo(modelo).isFile() || !QFileInfo(instalado).isFile())
        return false;
    // Answers true once the window was shown, whatever the upgrade's outcome.
    AbrirAtualizacaoBanco(QStringLiteral("PDV"), dono);
    return true;
}

} // namespace corvane::app
