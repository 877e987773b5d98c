/*
 * Builds the two operator login dialogs on one base: TfrmLoginBase creates the user and password
 * fields and filters their key presses, and each subclass places them through montaLayout. Enter
 * in the user field moves to the password, and Enter in the password field runs confirma inside
 * protegido. confirma checks the pair with ValidaUsuario in the global ModoLogin and stores the
 * result in the global LoginOk, accepting the dialog only on success. The touch variant fills a
 * list from the data module's connection and copies a clicked name into the user field.
 */
#include "app/tfrmsenha.h"

#include "app/armazemterminal.h"
#include "platform/ui/erros.h"
#include "app/globais.h"
#include "app/login.h"
#include "app/protecao.h"
#include "app/tecladonumerico.h"
#include "app/tfrmmodulo.h"
#include "platform/database/firebird.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/focus.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QValidator>
#include <QVBoxLayout>

namespace corvane::app {

// Starts null; nothing in this file assigns it.
Tfrmsenha *frmsenha = nullptr;

namespace {

// The user field shows capitals only.
class ValidadorMaiusculas : public QValidator
{
public:
    using QValidator::QValidator;
    // Upper-cases the text in place and accepts every input, so the field never refuses text
    // itself; which characters get in is decided by teclaUsuario before they arrive.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

constexpr int TamanhoCampo = 40; // the ADM columns' width

// Bold caption parented to the dialog, used for the USUÁRIO and SENHA captions.
QLabel *rotulo(const QString &texto, QWidget *parent)
{
    auto *label = new QLabel(texto, parent);
    label->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; color: #1F2D3D;"));
    return label;
}

} // namespace

// Creates the header and both fields without laying them out, so each subclass must call
// montaLayout afterwards or the widgets stay unplaced. The dialog is installed as event filter on
// both fields, which is what routes their key presses to teclaUsuario and teclaSenha.
TfrmLoginBase::TfrmLoginBase(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Corvane - Frente de Caixa"));
    setModal(true);

    m_cabecalho = new QLabel(QStringLiteral("CORVANE - Frente de Caixa"), this);
    m_cabecalho->setObjectName(QStringLiteral("lb_cabecalho"));
    m_cabecalho->setAlignment(Qt::AlignCenter);
    m_cabecalho->setFixedHeight(48);
    m_cabecalho->setStyleSheet(
        QStringLiteral("background: black; color: white; font-size: 18px; font-weight: bold;"));

    m_codigo = new QLineEdit(this);
    m_codigo->setObjectName(QStringLiteral("ed_codigo"));
    // The validator is parented to the field and is deleted with it.
    m_codigo->setValidator(new ValidadorMaiusculas(m_codigo));
    m_senha = new QLineEdit(this);
    m_senha->setObjectName(QStringLiteral("ed_senha"));
    m_senha->setEchoMode(QLineEdit::Password);
    for (QLineEdit *campo : {m_codigo, m_senha}) {
        campo->setMaxLength(TamanhoCampo);
        campo->setMinimumHeight(36);
        campo->setStyleSheet(QStringLiteral("font-size: 18px;"));
        // With no context menu and no drops, neither field can take pasted or dragged text through
        // the mouse.
        campo->setContextMenuPolicy(Qt::NoContextMenu);
        campo->setAcceptDrops(false);
        campo->installEventFilter(this);
    }
}

// Stacks the header, then the fields with the optional lateral widget beside them; `topo`, when
// given, sits above the user caption with stretch 1. Passing `this` to the QVBoxLayout makes it
// the dialog's layout, so this should run once per dialog.
void TfrmLoginBase::montaLayout(QWidget *lateral, QWidget *topo)
{
    auto *principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 12);
    principal->addWidget(m_cabecalho);

    auto *corpo = new QHBoxLayout();
    corpo->setContentsMargins(16, 12, 16, 0);
    auto *campos = new QVBoxLayout();
    if (topo)
        campos->addWidget(topo, 1);
    campos->addWidget(rotulo(QStringLiteral("USUÁRIO:"), this));
    campos->addWidget(m_codigo);
    campos->addWidget(rotulo(QStringLiteral("SENHA:"), this));
    campos->addWidget(m_senha);
    campos->addStretch();
    corpo->addLayout(campos, 1);
    if (lateral)
        corpo->addWidget(lateral);
    principal->addLayout(corpo, 1);
}

// Lets through letters of either case, digits, the control codes 8 and 7 and the blank; lower case
// passes here because the validator upper-cases it afterwards. Example: 'a' (0x61) passes, '-'
// (0x2D) is refused.
bool TfrmLoginBase::caractereUsuarioPermitido(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == 8 || u == 7
           || u == ' ';
}

QWidget *TfrmLoginBase::controleInicial() const
{
    return m_codigo;
}

// Focus is set after the base show, through the virtual controleInicial, so the touch form starts
// on its list and the keyboard form on the user field.
void TfrmLoginBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui::focusControl(controleInicial());
    raise();
    activateWindow();
}

// Only key presses on the two fields are intercepted; a true from the handlers swallows the key.
bool TfrmLoginBase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *tecla = static_cast<QKeyEvent *>(event);
        if (watched == m_codigo)
            return teclaUsuario(tecla);
        if (watched == m_senha)
            return teclaSenha(tecla);
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmLoginBase::teclaUsuario(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on an empty user field is swallowed without moving on.
        if (!m_codigo->text().isEmpty())
            ui::focusControl(m_senha);
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    // Navigation and editing keys reach the field untouched.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return false;
    default:
        break;
    }
    // Shortcuts (paste and the like) would bring in characters the field does not take.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return true;
    // A key with no text, such as a function key, passes the loop and reaches the field; one
    // refused character in the text blocks the whole key.
    const QString texto = event->text();
    for (const QChar c : texto) {
        if (!caractereUsuarioPermitido(c))
            return true;
    }
    return false;
}

// Every key other than Enter and Esc reaches the password field unfiltered.
bool TfrmLoginBase::teclaSenha(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter with either field empty is swallowed and nothing is checked.
        if (!m_codigo->text().isEmpty() && !m_senha->text().isEmpty())
            protegido(QStringLiteral("Ao validar o usuário"), [this] { confirma(); });
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        return false;
    }
}

// LoginOk is set before accept, so a caller reading it after the dialog returns sees true; a
// refusal leaves the dialog open.
void TfrmLoginBase::confirma()
{
    Globais &g = globais();
    if (ValidaUsuario(m_codigo->text(), m_senha->text(), g.ModoLogin)) {
        g.LoginOk = true;
        accept();
        return;
    }
    ui::dialogs().error(QStringLiteral("Erro"), QStringLiteral("Acesso não autorizado!"));
    // Cleared on each refusal, so an earlier success does not linger.
    globais().LoginOk = false;
    // The next try starts from an empty password, not after the refused one.
    m_senha->clear();
    ui::focusControl(m_senha);
}

Tfrmsenha::Tfrmsenha(QWidget *parent) : TfrmLoginBase(parent)
{
    setObjectName(QStringLiteral("frmsenha"));
    setStyleSheet(QStringLiteral("QDialog#frmsenha { background: #E4E3FA; }"));
    // The keyboard form has no list and no keypad, hence both nulls.
    montaLayout(nullptr, nullptr);
    resize(420, 260);
}

Tfrmsenha_touch::Tfrmsenha_touch(QWidget *parent) : TfrmLoginBase(parent)
{
    setObjectName(QStringLiteral("frmsenha_touch"));
    setStyleSheet(QStringLiteral("QDialog#frmsenha_touch { background: #E4E3FA; }"));
    m_usuarios = new QListWidget(this);
    m_usuarios->setObjectName(QStringLiteral("lv_usuarios"));
    m_usuarios->setStyleSheet(QStringLiteral("font-size: 18px;"));
    m_usuarios->setMinimumHeight(140);
    m_teclado = new TecladoNumerico(this);
    // The keypad goes to the right of the fields and the list above them.
    montaLayout(m_teclado, m_usuarios);
    resize(640, 460);

    // Without the data module the list stays empty and the name must be typed.
    if (frmmodulo) {
        m_usuarios->addItems(ArmazemTerminal(frmmodulo->conexao()).nomesOperadores());
    }
    connect(m_usuarios, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The user field holds capitals only, also for a name set from the list (the name
        // check compares with the upper-cased column).
        ed_codigo()->setText(item->text().toUpper());
        ui::focusControl(ed_senha());
    });
}

QWidget *Tfrmsenha_touch::controleInicial() const
{
    // The list takes the first focus, so the operator starts by picking a name.
    return m_usuarios;
}

} // namespace corvane::app
