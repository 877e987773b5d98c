/*
 * Runs the supervisor password panel and keeps its field from being left. abre remembers the
 * message line on a first opening, sets the caption and calls entra, which writes the prompt and
 * sets SaidaLiberada false. SaidaSenha reports focus losses to sai, which, while that flag is
 * false and the panel is up, queues the focus back into the field. confirma checks the password
 * with the session: a refusal keeps the panel and emits recusou, while an acceptance sets the
 * flag, hides the panel and emits liberou. desiste, run by Esc, also sets the flag before hiding.
 */
#include "sale/ui/painelsenha.h"

#include "devices/display/displaycliente.h"
#include "platform/ui/focus.h"
#include "sale/ui/tfrmvenda.h"

#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>

namespace corvane::sale {

namespace {

const QString AcaoAbrirGaveta = QStringLiteral("Abrir Gaveta");
const QString AcaoDescAcresItem = QStringLiteral("Desc/Acresc");
const QString AcaoDescAcresCupom = QStringLiteral("Desc/Acresc Cupom");
const QString AcaoCancelarCupom = QStringLiteral("Cancelar Cupom");


// Calls back when the password field loses the focus.
class SaidaSenha : public QObject
{
public:
    // Parented to the field, so the filter is destroyed with it.
    SaidaSenha(QLineEdit *campo, std::function<void()> saiu)
        : QObject(campo), m_campo(campo), m_saiu(std::move(saiu))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_campo && event->type() == QEvent::FocusOut) {
            // Another window taking the focus is no leaving of the field.
            const Qt::FocusReason motivo = static_cast<QFocusEvent *>(event)->reason();
            // Focus moved by Tab, a click or code counts as leaving; only another window or a
            // popup becoming active does not.
            if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason)
                m_saiu();
        }
        // The event is never consumed: the field does lose the focus, and sai brings it back
        // afterwards.
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit *m_campo;
    std::function<void()> m_saiu;
};

// Object names of the on-screen keys: bt_0 to bt_9, bt_apaga, bt_enter.
QString nomeTecla(const QString &tecla)
{
    // For example "7" gives bt_7, "OK" gives bt_enter and "←" gives bt_apaga.
    if (tecla == QStringLiteral("OK"))
        return QStringLiteral("bt_enter");
    if (tecla == QStringLiteral("←"))
        return QStringLiteral("bt_apaga");
    return QStringLiteral("bt_") + tecla;
}

} // namespace

PainelSenha::PainelSenha(TfrmVenda &tela) : PainelSobreposto(tela, QStringLiteral("pn_senha_cancelar"))
{
    setStyleSheet(QStringLiteral("QFrame#pn_senha_cancelar { background: #0b1f33; }"
                                 "QLabel#lb_cancelar { color: white; font-weight: bold; }"
                                 "QLabel#lb_senha_recusada { color: #ff5050; font-weight: bold; }"));
    auto *v = new QVBoxLayout(this);
    m_lb = new QLabel(this);
    m_lb->setObjectName(QStringLiteral("lb_cancelar"));
    m_lb->setAlignment(Qt::AlignCenter);
    m_ed = new QLineEdit(this);
    m_ed->setObjectName(QStringLiteral("ed_senha"));
    m_ed->setEchoMode(QLineEdit::Password);
    m_ed->installEventFilter(new SaidaSenha(m_ed, [this] { sai(); }));
    // A refused password is told where the supervisor looks, until the next one is typed.
    m_recusa = new QLabel(this);
    m_recusa->setObjectName(QStringLiteral("lb_senha_recusada"));
    m_recusa->setAlignment(Qt::AlignCenter);
    m_recusa->hide();
    // Only a non-empty text hides the refusal, so emptying the field after a refusal does not take
    // the message away.
    connect(m_ed, &QLineEdit::textChanged, m_recusa, [this](const QString &texto) {
        if (!texto.isEmpty())
            m_recusa->hide();
    });
    v->addWidget(m_lb);
    v->addWidget(m_ed);
    v->addWidget(m_recusa);

    // The on-screen keyboard types into the field without taking the focus from it.
    auto *teclado = new QWidget(this);
    teclado->setObjectName(QStringLiteral("teclado_senha"));
    auto *grade = new QGridLayout(teclado);
    grade->setContentsMargins(0, 0, 0, 0);
    const QStringList teclas{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                             QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                             QStringLiteral("9"), QStringLiteral("←"), QStringLiteral("0"), QStringLiteral("OK")};
    // Twelve keys in rows of three, with i / 3 as the row and i % 3 as the column: i = 9 ("←")
    // lands at row 3, column 0, and i = 11 ("OK") at row 3, column 2.
    for (int i = 0; i < teclas.size(); ++i) {
        auto *b = new QPushButton(teclas.at(i), teclado);
        b->setObjectName(nomeTecla(teclas.at(i)));
        // Without focus, a click on a key leaves the focus in the field, so the keypad never
        // triggers sai.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        grade->addWidget(b, i / 3, i % 3);
        const QString t = teclas.at(i);
        connect(b, &QPushButton::clicked, this, [this, t] {
            if (t == QStringLiteral("OK"))
                confirma();
            else if (t == QStringLiteral("←"))
                m_ed->backspace();
            else
                m_ed->insert(t);
        });
    }
    v->addWidget(teclado);
    move(340, 200);
    resize(340, 260);
    hide();
}

void PainelSenha::abre(const QString &acao)
{
    m_tela.grid()->viewport()->update();
    // The line is saved only on a first opening; reopening while up for another action would
    // otherwise save the panel's own prompt.
    if (!isVisible()) {
        m_linhaAntes = m_tela.sessao().mensagem();
        m_corAntes = m_tela.sessao().corMensagem();
    }
    m_lb->setText(acao);
    m_ed->clear();
    m_recusa->hide();
    show();
    raise();
    entra();
    ui::focusControl(m_ed);
}

void PainelSenha::entra()
{
    // On an open pole display, a carriage return and a line feed start a fresh line for the stars
    // the password echoes.
    if (devices::DisplayPoste *d = devices::displayAberto()) {
        d->CarRet();
        d->LineFeed();
    }
    const QString acao = m_lb->text();
    // Three captions ask for the manager; every other caption, such as "Cancelar Cupom", gets the
    // cancellation prompt.
    const bool gerente = acao == AcaoAbrirGaveta || acao == AcaoDescAcresItem || acao == AcaoDescAcresCupom;
    m_tela.sessao().Imprime_display(gerente ? QStringLiteral("SENHA/CARTÃO GERENTE...")
                                            : QStringLiteral("SENHA/CARTÃO DE CANCELAMENTO..."),
                                    CorMensagem::Amarelo);
    // From here on, sai pulls the focus back into the field.
    m_tela.ambiente().sessao().SaidaLiberada = false;
    m_tela.grid()->viewport()->update();
}

void PainelSenha::sai()
{
    m_tela.grid()->viewport()->update();
    // Nothing to hold when the exit was released or the panel is hidden.
    if (m_tela.ambiente().sessao().SaidaLiberada || !isVisible())
        return;
    QLineEdit *campo = m_ed;
    QWidget *painel = this;
    core::SessaoLogin *login = &m_tela.ambiente().sessao();
    // Queued, so the focus is set again after the current focus change finishes rather than inside
    // FocusOut. Visibility and the flag are checked again at run time, since Enter or Esc may have
    // come first. With campo as context, the call is dropped if the field is gone.
    QMetaObject::invokeMethod(
        campo,
        [campo, painel, login] {
            if (painel->isVisible() && !login->SaidaLiberada)
                ui::focusControl(campo);
        },
        Qt::QueuedConnection);
}

void PainelSenha::confirma()
{
    // An OK click or Enter arriving after the panel went is ignored.
    if (!isVisible())
        return;
    const QString acao = m_lb->text();
    SessaoVenda &s = m_tela.sessao();
    if (!s.SenhaSupervisorLiberou(m_ed->text())) {
        // On a refusal the panel stays up with the field emptied and focused, and SaidaLiberada
        // stays false.
        s.SupervisorNaoAutorizou();
        m_ed->clear();
        m_recusa->setText(QStringLiteral("NÃO AUTORIZADO!"));
        m_recusa->show();
        ui::focusControl(m_ed);
        emit recusou(acao);
        return;
    }
    // Set before hide, so the focus leaving the hidden field is not pulled back by sai.
    m_tela.ambiente().sessao().SaidaLiberada = true;
    m_ed->clear();
    hide();
    // The cancellation runs from the line as F4 found it, and goes back to it when it ends
    // without cancelling.
    if (acao == AcaoCancelarCupom)
        m_tela.sessao().Imprime_display(m_linhaAntes, m_corAntes);
    // Emitted last, so slots find the panel hidden, the flag set and, for F4, the line restored.
    emit liberou(acao);
}

void PainelSenha::desiste()
{
    m_tela.ambiente().sessao().SaidaLiberada = true;
    m_ed->clear();
    hide();
    // For the coupon discount only recusou goes out; the line and the focus are left to the
    // closing panel.
    if (m_lb->text() == AcaoDescAcresCupom) {
        // The closing panel stays: it takes its discount back and keeps the focus.
        emit recusou(m_lb->text());
        return;
    }
    if (m_lb->text() == AcaoCancelarCupom)
        m_tela.sessao().Imprime_display(m_linhaAntes, m_corAntes); // F4 given up: nothing changed
    else
        m_tela.sessao().Imprime_display(QStringLiteral("INFORME O PRODUTO..."), CorMensagem::Branco);
    // Every other action also hides the item-cancellation panel and returns to the code field.
    m_tela.pn_cancelar_item()->hide();
    ui::focusControl(m_tela.ed_barra());
}

bool PainelSenha::tecla(QWidget *alvo, QKeyEvent *tecla)
{
    const int k = tecla->key();
    if (k == Qt::Key_Escape) {
        desiste();
        return true;
    }
    if (alvo == m_ed) {
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            confirma();
            return true;
        }
        // The pole display shows a star for each character typed; a backspace as itself.
        if (devices::DisplayPoste *d = devices::displayAberto(); d && !tecla->text().isEmpty())
            d->DispStr(k == Qt::Key_Backspace ? QByteArray("\b") : QByteArray("*"));
    }
    // Keys outside the field, and keys in it other than Enter, end here. Shortcuts and function
    // keys are swallowed and the rest reach the field, each typed character having gone to the
    // pole display as a star or a backspace.
    return teclaSemEfeito(tecla);
}

} // namespace corvane::sale
