// The supervisor password panel of the sale screen: a guarded action (cancelling an item, an
// item discount, ...) opens it with the action's caption; a level-4 password runs the action,
// a wrong one is refused and the panel stays for another try; Esc gives the action up.
// While the panel is up the popup menu's keys do not fire and the field cannot be left.
#include "sale/ui/tfrmvenda.h"

#include "app/log.h"
#include "devices/camadaimpressao.h"

#include "app/displaycliente.h"
#include "app/globais.h"
#include "platform/ui/focus.h"

#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace corvane::sale {

namespace {

const QString AcaoCancelarItem = QStringLiteral("Cancelar Item");
const QString AcaoCancelarCupom = QStringLiteral("Cancelar Cupom");
const QString AcaoAbrirGaveta = QStringLiteral("Abrir Gaveta");
const QString AcaoDescAcresItem = QStringLiteral("Desc/Acresc");
const QString AcaoDescAcresCupom = QStringLiteral("Desc/Acresc Cupom");

app::DisplayPoste *displayAberto()
{
    return app::globais().EstadoDisplay == 1 ? app::displayPoste() : nullptr;
}

// Calls back when the password field loses the focus.
class SaidaSenha : public QObject
{
public:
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
            if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason)
                m_saiu();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit *m_campo;
    std::function<void()> m_saiu;
};

// Object names of the on-screen keys: bt_0 to bt_9, bt_apaga, bt_enter.
QString nomeTecla(const QString &tecla)
{
    if (tecla == QStringLiteral("OK"))
        return QStringLiteral("bt_enter");
    if (tecla == QStringLiteral("←"))
        return QStringLiteral("bt_apaga");
    return QStringLiteral("bt_") + tecla;
}

} // namespace

void TfrmVenda::criaPainelSenhaCancelar()
{
    m_pnSenhaCancelar = new QFrame(this);
    m_pnSenhaCancelar->setObjectName(QStringLiteral("pn_senha_cancelar"));
    m_pnSenhaCancelar->setFrameShape(QFrame::Panel);
    m_pnSenhaCancelar->setStyleSheet(QStringLiteral("QFrame#pn_senha_cancelar { background: #0b1f33; }"
                                                    "QLabel#lb_cancelar { color: white; font-weight: bold; }"));
    auto *v = new QVBoxLayout(m_pnSenhaCancelar);
    m_lbCancelar = new QLabel(m_pnSenhaCancelar);
    m_lbCancelar->setObjectName(QStringLiteral("lb_cancelar"));
    m_lbCancelar->setAlignment(Qt::AlignCenter);
    m_edSenha = new QLineEdit(m_pnSenhaCancelar);
    m_edSenha->setObjectName(QStringLiteral("ed_senha"));
    m_edSenha->setEchoMode(QLineEdit::Password);
    m_edSenha->installEventFilter(new SaidaSenha(m_edSenha, [this] { ed_senhaExit(); }));
    v->addWidget(m_lbCancelar);
    v->addWidget(m_edSenha);

    // The on-screen keyboard types into the field without taking the focus from it.
    auto *teclado = new QWidget(m_pnSenhaCancelar);
    teclado->setObjectName(QStringLiteral("teclado_senha"));
    auto *grade = new QGridLayout(teclado);
    grade->setContentsMargins(0, 0, 0, 0);
    const QStringList teclas{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                             QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                             QStringLiteral("9"), QStringLiteral("←"), QStringLiteral("0"), QStringLiteral("OK")};
    for (int i = 0; i < teclas.size(); ++i) {
        auto *b = new QPushButton(teclas.at(i), teclado);
        b->setObjectName(nomeTecla(teclas.at(i)));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        grade->addWidget(b, i / 3, i % 3);
        const QString t = teclas.at(i);
        connect(b, &QPushButton::clicked, this, [this, t] {
            if (t == QStringLiteral("OK"))
                ed_senhaConfirma();
            else if (t == QStringLiteral("←"))
                m_edSenha->backspace();
            else
                m_edSenha->insert(t);
        });
    }
    v->addWidget(teclado);
    m_pnSenhaCancelar->move(340, 200);
    m_pnSenhaCancelar->resize(340, 260);
    m_pnSenhaCancelar->hide();
}

void TfrmVenda::AbrePainelSenha(const QString &acao)
{
    m_grid->viewport()->update();
    m_lbCancelar->setText(acao);
    m_edSenha->clear();
    m_pnSenhaCancelar->show();
    m_pnSenhaCancelar->raise();
    ed_senhaEnter();
    ui::focusControl(m_edSenha);
}

void TfrmVenda::ed_senhaEnter()
{
    if (app::DisplayPoste *d = displayAberto()) {
        d->CarRet();
        d->LineFeed();
    }
    const QString acao = m_lbCancelar->text();
    const bool gerente = acao == AcaoAbrirGaveta || acao == AcaoDescAcresItem || acao == AcaoDescAcresCupom;
    m_sessao->Imprime_display(gerente ? QStringLiteral("SENHA/CARTÃO GERENTE...")
                                      : QStringLiteral("SENHA/CARTÃO DE CANCELAMENTO..."),
                              CorMensagem::Amarelo);
    app::globais().SaidaLiberada = false;
    m_grid->viewport()->update();
}

void TfrmVenda::ed_senhaExit()
{
    m_grid->viewport()->update();
    if (app::globais().SaidaLiberada || !m_pnSenhaCancelar->isVisible())
        return;
    QLineEdit *campo = m_edSenha;
    QWidget *painel = m_pnSenhaCancelar;
    QMetaObject::invokeMethod(
        campo,
        [campo, painel] {
            if (painel->isVisible() && !app::globais().SaidaLiberada)
                ui::focusControl(campo);
        },
        Qt::QueuedConnection);
}

void TfrmVenda::ed_senhaConfirma()
{
    if (!m_pnSenhaCancelar->isVisible())
        return;
    const QString acao = m_lbCancelar->text();
    if (!m_sessao->SenhaSupervisorLiberou(m_edSenha->text())) {
        // The coupon discount's refusal (closing panel) is not handled here: no such panel yet.
        m_sessao->SupervisorNaoAutorizou();
        m_edSenha->clear();
        ui::focusControl(m_edSenha);
        return;
    }
    app::globais().SaidaLiberada = true;
    m_edSenha->clear();
    m_pnSenhaCancelar->hide();
    executaAcaoSupervisor(acao);
}

void TfrmVenda::executaAcaoSupervisor(const QString &acao)
{
    if (acao == AcaoCancelarItem) {
        cancelaItemConfirmado();
        return;
    }
    if (acao == AcaoDescAcresItem) {
        m_grid->viewport()->update();
        m_sessao->Imprime_display(QStringLiteral("DESCONTO EM ITEM..."), CorMensagem::Branco);
        abrePainelDescAcresItem();
        return;
    }
    if (acao == AcaoAbrirGaveta) {
        abreGavetaAutorizada();
        return;
    }
    // The other guarded actions belong to screens not opened from here yet.
    m_sessao->Imprime_display(QStringLiteral("INFORME O PRODUTO..."), CorMensagem::Branco);
    ui::focusControl(m_edBarra);
}

void TfrmVenda::abreGavetaAutorizada()
{
    const app::Globais &g = app::globais();
    // Only a drawer on the receipt printer gets the pulse, through the printer layer; a pulse
    // the port refused is told, never taken for an open drawer.
    if (g.iGaveta == 1) {
        const QString resposta = devices::AbrirGaveta(g.PortaGaveta);
        if (resposta != QLatin1String(devices::RespostaOK)) {
            try {
                app::Log(QStringLiteral("Abrir Gaveta: ") + resposta);
            } catch (...) {
            }
            m_sessao->Imprime_display(QStringLiteral("ERRO AO ABRIR A GAVETA! ") + resposta, CorMensagem::Vermelho);
        }
    }
    QTimer::singleShot(1500, this, [this] {
        m_sessao->Imprime_display(QStringLiteral("INFORME O PRODUTO..."), CorMensagem::Branco);
    });
    ui::focusControl(m_edBarra);
}

void TfrmVenda::ed_senhaEsc()
{
    app::globais().SaidaLiberada = true;
    m_edSenha->clear();
    m_pnSenhaCancelar->hide();
    m_sessao->Imprime_display(QStringLiteral("INFORME O PRODUTO..."), CorMensagem::Branco);
    m_pnCancelarItem->hide();
    ui::focusControl(m_edBarra);
}

bool TfrmVenda::teclaPainelSenha(QWidget *alvo, QKeyEvent *tecla)
{
    const int k = tecla->key();
    if (k == Qt::Key_Escape) {
        ed_senhaEsc();
        return true;
    }
    if (alvo == m_edSenha) {
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            ed_senhaConfirma();
            return true;
        }
        // The pole display shows a star for each character typed; a backspace as itself.
        if (app::DisplayPoste *d = displayAberto(); d && !tecla->text().isEmpty())
            d->DispStr(k == Qt::Key_Backspace ? QByteArray("\b") : QByteArray("*"));
    }
    // Function keys and shortcuts do nothing while the panel is up.
    const bool atalho = (tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != Qt::NoModifier;
    return atalho || (k >= Qt::Key_F1 && k <= Qt::Key_F35);
}

} // namespace corvane::sale
