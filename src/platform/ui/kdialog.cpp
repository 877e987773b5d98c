/*
 * Shows the till's frameless message and question box, TfrmDialog, through the dialog service
 * after releasing the input lock. KDialog builds it from a type: 0 asks with Confirm and Cancel, 1
 * and 2 inform with one button, 3 confirms with Confirm only. When no OperadorNaCaixa object is
 * alive and the installed callback reports no operator, KDialog logs messages instead of showing
 * them. configura sizes the window to the text, and an event filter on the window and its children
 * handles Enter, Esc and, in default-No mode, the arrows.
 */
#include "platform/ui/kdialog.h"

#include "platform/core/log.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/focus.h"
#include "platform/ui/inputlock.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>

namespace corvane::ui {

namespace {
constexpr int AlturaCabecalho = 41;
constexpr int LarguraIcone = 60;
constexpr int AlturaBotoes = 54;
constexpr int MargemMensagem = 8;

// An empty callback means an operator is assumed present.
std::function<bool()> &semOperador()
{
    static std::function<bool()> pergunta;
    return pergunta;
}

// Counts live OperadorNaCaixa objects; while any exists, every dialog is shown.
int operadoresNaCaixa = 0;
} // namespace

void setSemOperador(std::function<bool()> pergunta)
{
    semOperador() = std::move(pergunta);
}

OperadorNaCaixa::OperadorNaCaixa() { ++operadoresNaCaixa; }

OperadorNaCaixa::~OperadorNaCaixa() { --operadoresNaCaixa; }

bool KDialog(const QString &Texto, const QString &Titulo, int TipoDialogo, bool Forcar)
{
    InputLock::release();
    // Types 1 and 2 are logged and answer true; any other type answers false without asking.
    if (!Forcar && operadoresNaCaixa == 0 && semOperador() && semOperador()()) {
        // No operator at the till: messages go to the log, questions are not asked.
        if (TipoDialogo == 1 || TipoDialogo == 2) {
            Log(QStringLiteral("KDIALOG: Título: ") + Titulo + QStringLiteral(" Texto: ") + Texto);
            return true;
        }
        return false;
    }
    TfrmDialog dialog;
    dialog.configura(Texto, Titulo, TipoDialogo);
    // Only Enter or the confirm button accepts; Esc and cancel reject.
    return dialogs().exec(dialog) == QDialog::Accepted;
}

// Always shown: the no-operator check does not apply here.
bool KDialogPadraoNao(const QString &Texto, const QString &Titulo)
{
    InputLock::release();
    TfrmDialog dialog;
    dialog.configura(Texto, Titulo, 0);
    // Enter answers No until the operator moves to Confirm.
    dialog.setPadraoNao(true);
    return dialogs().exec(dialog) == QDialog::Accepted;
}

TfrmDialog::TfrmDialog(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmDialog"));
    setModal(true);
    resize(TamanhoProjeto);
    setStyleSheet(QStringLiteral("QDialog#frmDialog { background: #E4E3FA; }"));

    QFont fonte(QStringLiteral("Segoe UI"));
    fonte.setPixelSize(16);

    m_cabecalho = new QLabel(QStringLiteral("CORVANETEK"), this);
    m_cabecalho->setObjectName(QStringLiteral("lb_cabecalho"));
    m_cabecalho->setFont(fonte);
    m_cabecalho->setAlignment(Qt::AlignCenter);
    m_cabecalho->setStyleSheet(QStringLiteral("background: grey; color: white;"));

    m_icone = new QLabel(this);
    m_icone->setObjectName(QStringLiteral("img_icone"));
    m_icone->setAlignment(Qt::AlignCenter);

    m_mensagem = new QLabel(this);
    m_mensagem->setObjectName(QStringLiteral("lb_mensagem"));
    m_mensagem->setFont(fonte);
    m_mensagem->setWordWrap(true);
    m_mensagem->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_cancelar = new QPushButton(QStringLiteral("(Esc)\r\nCancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("bt_cancelar"));
    m_confirmar = new QPushButton(QStringLiteral("(Enter)\r\nConfirmar"), this);
    m_confirmar->setObjectName(QStringLiteral("bt_confirmar"));
    for (QPushButton *button : {m_cancelar, m_confirmar}) {
        button->setFixedSize(108, 48);
        button->setAutoDefault(false);
        button->setStyleSheet(QStringLiteral("background: #DDEBE2;"));
    }
    connect(m_confirmar, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);

    // The message area is the design window minus the icon column, the header, the button bar and
    // the margins on each side.
    m_projetoMensagem = QSize(TamanhoProjeto.width() - LarguraIcone - 2 * MargemMensagem,
                              TamanhoProjeto.height() - AlturaCabecalho - AlturaBotoes - 2 * MargemMensagem);

    // The window sees Enter and Esc before any of its controls.
    installEventFilter(this);
    // Every child created above gets the filter, so the keys are caught whichever control has the
    // focus.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

void TfrmDialog::configura(const QString &texto, const QString &titulo, int tipo)
{
    m_tipo = tipo;
    setWindowTitle(titulo);
    m_mensagem->setText(texto);

    // The message wraps at its design width; an unbreakable word wider than that widens the
    // window, and a taller text heightens it, by what the label outgrew.
    const QFontMetrics metrics(m_mensagem->font());
    int largura = m_projetoMensagem.width();
    // Splits on every kind of line break; the width grows to the widest word plus 2 pixels.
    for (const QString &linha : texto.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        for (const QString &palavra : linha.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            largura = qMax(largura, metrics.horizontalAdvance(palavra) + 2);
    }
    const int altura = qMax(m_projetoMensagem.height(), m_mensagem->heightForWidth(largura));
    // The window grows by what the label outgrew: a word 20 pixels wider than the design width
    // widens the window by 20.
    const QSize janela(TamanhoProjeto.width() + (largura - m_projetoMensagem.width()),
                       TamanhoProjeto.height() + (altura - m_projetoMensagem.height()));
    resize(janela);

    m_cabecalho->setGeometry(0, 0, janela.width(), AlturaCabecalho);
    m_icone->setGeometry(0, AlturaCabecalho, LarguraIcone, janela.height() - AlturaCabecalho - AlturaBotoes);
    m_mensagem->setGeometry(LarguraIcone + MargemMensagem, AlturaCabecalho + MargemMensagem, largura, altura);
    // The buttons sit 3 pixels below the top of the bar; Confirm is 4 pixels from the right edge,
    // Cancel 4 pixels to its left.
    const int topoBotoes = janela.height() - AlturaBotoes + 3;
    m_confirmar->move(janela.width() - 108 - 4, topoBotoes);
    m_cancelar->move(janela.width() - 2 * 108 - 8, topoBotoes);

    QStyle::StandardPixmap icone = QStyle::SP_MessageBoxQuestion;
    switch (tipo) {
    case 1: icone = QStyle::SP_MessageBoxCritical; break;
    case 2: icone = QStyle::SP_MessageBoxInformation; break;
    case 3: icone = QStyle::SP_DialogApplyButton; break;
    default: break;
    }
    m_icone->setPixmap(style()->standardIcon(icone).pixmap(48, 48));

    // Only type 0 shows Cancel; types 1 and 2 label the single button Sair.
    m_cancelar->setVisible(tipo == 0);
    m_confirmar->setText(tipo == 1 || tipo == 2 ? QStringLiteral("(Enter)\r\nSair")
                                                : QStringLiteral("(Enter)\r\nConfirmar"));

    // Centred on the primary screen, so the dialog service's fitting treats it as a centred
    // window.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmDialog::setPadraoNao(bool padraoNao)
{
    m_padraoNao = padraoNao;
    // The choice starts on No, whatever was chosen before.
    m_simEscolhido = false;
    if (padraoNao) {
        m_cancelar->setText(QStringLiteral("(Enter)\r\nCancelar"));
        m_confirmar->setText(QStringLiteral("(←)\r\nConfirmar"));
    }
}

bool TfrmDialog::trataTecla(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // In default-No mode, Enter rejects until the operator has moved to Confirm.
        if (m_padraoNao && !m_simEscolhido)
            reject();
        else
            accept();
        return true;
    }
    // Each press flips the choice: one Left press focuses Confirm and Enter then accepts; a second
    // press returns to Cancel.
    if (m_padraoNao && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
        m_simEscolhido = !m_simEscolhido;
        ui::focusControl(m_simEscolhido ? m_confirmar : m_cancelar);
        return true;
    }
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    return false;
}

bool TfrmDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A handled key is consumed, so no child control also acts on it.
    if (trataTecla(event))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TfrmDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    activateWindow();
    // The initial focus is the default answer: Cancel in default-No mode, otherwise Confirm.
    ui::focusControl(m_padraoNao ? m_cancelar : m_confirmar);
}

} // namespace corvane::ui
