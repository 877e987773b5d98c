/*
 * Builds the modal supervisor password dialog and drives it through its event filter on the single
 * password field. showEvent clears the global SupervisorAutorizou and hides the keypad when
 * hab_touch is off; the filter keeps the field focused until SaidaLiberada is set, masks each
 * typed key on the customer display when one is open, and runs confirma on Enter. confirma
 * validates the password as UsuarioEspecial with an empty mode, storing SupervisorAutorizou and
 * SenhaSupervisor on success and showing a message otherwise. Esc, a refusal and a failed check
 * set SaidaLiberada before reject, releasing the focus guard.
 */
#include "app/tfrmsenha_supervisor.h"

#include "devices/display/displaycliente.h"
#include "app/globais.h"
#include "platform/ui/kdialog.h"
#include "app/login.h"
#include "app/protecao.h"
#include "app/tecladonumerico.h"
#include "platform/ui/focus.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane::app {

TfrmSenha_Supervisor::TfrmSenha_Supervisor(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmSenha_Supervisor"));
    setWindowTitle(QStringLiteral("Supervisor"));
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog#frmSenha_Supervisor { background: #E4E3FA; }"));

    auto *principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 12);
    auto *cabecalho = new QLabel(QStringLiteral("Autorização Supervisor"), this);
    cabecalho->setObjectName(QStringLiteral("lb_cabecalho"));
    cabecalho->setAlignment(Qt::AlignCenter);
    cabecalho->setFixedHeight(44);
    cabecalho->setStyleSheet(QStringLiteral("background: black; color: white; font-size: 18px; font-weight: bold;"));
    principal->addWidget(cabecalho);

    auto *corpo = new QHBoxLayout();
    corpo->setContentsMargins(16, 12, 16, 0);
    auto *campos = new QVBoxLayout();
    auto *rotulo = new QLabel(QStringLiteral("SENHA SUPERVISOR:"), this);
    rotulo->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    campos->addWidget(rotulo);
    m_senha = new QLineEdit(this);
    m_senha->setObjectName(QStringLiteral("ed_senha"));
    m_senha->setEchoMode(QLineEdit::Password);
    m_senha->setMaxLength(40);
    m_senha->setMinimumHeight(36);
    m_senha->setStyleSheet(QStringLiteral("font-size: 18px;"));
    m_senha->setContextMenuPolicy(Qt::NoContextMenu); // the form's popup menu is removed
    m_senha->installEventFilter(this);
    campos->addWidget(m_senha);
    for (const char *texto : {"Digite a senha de supervisor", "em seguida pressione a tecla [ENTER]"}) {
        auto *ajuda = new QLabel(QString::fromUtf8(texto), this);
        ajuda->setStyleSheet(QStringLiteral("font-size: 13px; color: #1F2D3D;"));
        campos->addWidget(ajuda);
    }
    campos->addStretch();
    corpo->addLayout(campos, 1);
    m_teclado = new TecladoNumerico(this);
    corpo->addWidget(m_teclado);
    principal->addLayout(corpo, 1);
    // The width includes TecladoNumerico::Largura so showEvent can take it off again when it hides
    // the keypad.
    resize(520 + TecladoNumerico::Largura, 300);
}

// Runs on every show: the flag is reset first so a true from an earlier use is never read. The
// keypad is hidden and the width reduced only while it is still visible, so a second show does not
// shrink twice; the form goes from 520 + Largura wide to 520.
void TfrmSenha_Supervisor::showEvent(QShowEvent *event)
{
    Globais &g = globais();
    g.SupervisorAutorizou = false;
    if (!g.hab_touch && m_teclado->isVisibleTo(this)) {
        m_teclado->hide();
        resize(width() - TecladoNumerico::Largura, height());
    }
    QDialog::showEvent(event);
    ui::focusControl(m_senha);
    raise();
    activateWindow();
}

bool TfrmSenha_Supervisor::eventFilter(QObject *watched, QEvent *event)
{
    // Events of other objects go straight to the base class.
    if (watched != m_senha)
        return QDialog::eventFilter(watched, event);
    Globais &g = globais();
    switch (event->type()) {
    case QEvent::FocusIn:
        // Entering the field sends a line feed and carriage return to the open display and clears
        // SaidaLiberada, arming the focus guard.
        if (devices::DisplayPoste *display = devices::displayAberto()) {
            display->LineFeed();
            display->CarRet();
        }
        g.SaidaLiberada = false;
        break;
    case QEvent::FocusOut: {
        // The field cannot be left by mouse or Tab; another window taking over (a dialog)
        // is not leaving it.
        const Qt::FocusReason motivo = static_cast<QFocusEvent *>(event)->reason();
        // Losing focus to another window or a popup is allowed; any other reason is undone on the
        // next event-loop turn. The QPointer and the repeated SaidaLiberada check skip the refocus
        // if the field is gone or leaving was allowed in the meantime.
        if (!g.SaidaLiberada && motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) {
            QPointer<QLineEdit> campo = m_senha;
            QTimer::singleShot(0, this, [campo] {
                if (campo && !globais().SaidaLiberada)
                    ui::focusControl(campo);
            });
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *tecla = static_cast<QKeyEvent *>(event);
        // Enter runs confirma even with an empty field and is swallowed.
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            protegido(QStringLiteral("Ao validar a senha de supervisor"), [this] { confirma(); });
            return true;
        }
        if (tecla->key() == Qt::Key_Escape) {
            // Set before reject so the focus loss caused by closing is not undone.
            g.SaidaLiberada = true;
            reject();
            return true;
        }
        // Only keys that produce text reach the display, masked, with Backspace sent as "\b"
        // instead of "*"; the key then still falls through to the field.
        if (devices::DisplayPoste *display = devices::displayAberto(); display && !tecla->text().isEmpty()) {
            display->DispStr(tecla->key() == Qt::Key_Backspace ? QByteArray("\b") : QByteArray("*"));
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSenha_Supervisor::confirma()
{
    Globais &g = globais();
    const QString senha = m_senha->text();
    bool autorizado = false;
    // The catch sets SaidaLiberada and rejects before rethrowing, so protegido receives the
    // exception with the dialog already closed and unauthorised.
    try {
        autorizado = ValidaUsuario(QString::fromLatin1(UsuarioEspecial), senha, QString());
    } catch (...) {
        // A failed check never authorises; the error is told like any other.
        g.SaidaLiberada = true;
        reject();
        throw;
    }
    if (autorizado) {
        g.SupervisorAutorizou = true;
        g.SenhaSupervisor = senha;
        accept();
        return;
    }
    // The refusal is shown before the dialog closes, and the form never stays open for another
    // try.
    ui::KDialog(QStringLiteral("Acesso não autorizado"), QStringLiteral("Corvanetek"), 1, false);
    g.SaidaLiberada = true;
    reject();
}

} // namespace corvane::app
