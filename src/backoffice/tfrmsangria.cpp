/*
 * A modal withdrawal window. The operator types an amount and a note for who takes the money.
 * Enter in the amount field moves to the note, and Escape is swallowed. Confirming refuses amounts
 * of zero or less, then prints the withdrawal on the printer at the configured port, offering a
 * retry after each failure. A successful print is followed by new numbers, the non-fiscal row and
 * one or two receipts. A database error thrown while confirming is logged and shown, and the
 * window stays open because accept() is never reached.
 */
#include "backoffice/tfrmsangria.h"

#include "app/erros.h"
#include "app/globais.h"
#include "app/log.h"
#include "backoffice/campovalor.h"
#include "backoffice/operacoescaixa.h"
#include "devices/camadaimpressao.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/focus.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::backoffice {

namespace {

void registraLog(const QString &texto)
{
    // Anything the logger throws is swallowed, so reporting a database error cannot itself throw
    // out of the button's slot.
    try {
        app::Log(texto);
    } catch (...) {
    }
}

} // namespace

TfrmSangria::TfrmSangria(QWidget *parent, QSqlDatabase db) : QDialog(parent), m_db(bancoCaixa(db))
{
    setObjectName(QStringLiteral("frmSangria"));
    setWindowTitle(QStringLiteral("Retirada"));
    setModal(true);

    auto *titulo = new QLabel(QStringLiteral("Sangria de Caixa"), this);
    titulo->setObjectName(QStringLiteral("pnl_titulo"));
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setStyleSheet(QStringLiteral("background: #1F3A5F; color: white; font-weight: bold; padding: 8px;"));

    m_valor = criaCampoValor(this);
    m_retirada = new QLineEdit(this);
    m_retirada->setObjectName(QStringLiteral("edt_retirada"));
    auto *campos = new QFormLayout;
    campos->addRow(QStringLiteral("Valor:"), m_valor);
    campos->addRow(QStringLiteral("Retirada:"), m_retirada);

    m_ok = new QPushButton(QStringLiteral("&Confirmar"), this);
    m_ok->setObjectName(QStringLiteral("bt_ok"));
    m_cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("bt_cancelar"));
    // A QDialog's auto-default buttons become the default when focused, and Enter would then press
    // them. With this off, Enter never confirms the withdrawal by accident.
    for (QPushButton *botao : {m_ok, m_cancelar})
        botao->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TfrmSangria::confirmaPeloBotao);
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(m_ok);
    botoes->addWidget(m_cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(titulo);
    layout->addLayout(campos);
    layout->addLayout(botoes);

    // The filter sees Enter before the field does, so eventFilter can move focus to the note
    // instead.
    m_valor->installEventFilter(this);
}

void TfrmSangria::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus is set after the base showEvent, once the window is on screen, so the amount field
    // receives the first keys.
    ui::focusControl(m_valor);
}

bool TfrmSangria::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_valor && event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            ui::focusControl(m_retirada);
            // Returning true consumes the key, so neither the field nor the dialog handles this
            // Enter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSangria::keyPressEvent(QKeyEvent *event)
{
    // The withdrawal has no key of its own to cancel: only its button closes it unconfirmed.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Every other key gets QDialog's usual handling.
    QDialog::keyPressEvent(event);
}

void TfrmSangria::confirmaPeloBotao()
{
    try {
        bt_okClick();
    } catch (const app::DatabaseError &e) {
        registraLog(QStringLiteral("Sangria: ") + e.message());
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
    }
}

void TfrmSangria::bt_okClick()
{
    const double valor = m_valor->value();
    // Zero and negative amounts are refused here, before any number is drawn or anything printed,
    // and focus returns to the amount.
    if (valor <= 0) {
        ui::dialogs().error(QStringLiteral("Erro"), QStringLiteral("Favor informar um valor MAIOR que ZERO!"));
        ui::focusControl(m_valor);
        return;
    }

    app::Globais &g = app::globais();
    // The loop repeats only when the operator answers Yes after a printer failure. Every other
    // path leaves through a break.
    for (;;) {
        // A coupon number is drawn before each print attempt, so a retry uses a fresh one.
        g.NumeroCupom = proximoNumero(m_db);
        const QString resposta = devices::ImprimeSangria(g.PortaImpressora, valor);
        // Any answer other than RespostaOK counts as a failure, and its text is shown to the
        // operator.
        if (resposta != QLatin1String(devices::RespostaOK)) {
            const bool denovo = ui::dialogs().message({QStringLiteral("Erro"),
                                                       QStringLiteral("Erro a lançar a sangria no ECF!\r\nMensagem: ")
                                                           + resposta + QStringLiteral("\r\nDeseja tentar outra vez?"),
                                                       ui::MessageIcon::Error, ui::MessageButtons::YesNo})
                                == ui::MessageAnswer::Yes;
            if (denovo)
                continue;
            // Answering No leaves without the row or a receipt, and accept() below still closes
            // the window.
            break;
        }
        // When the non-fiscal number drawn has five characters, a further coupon number is drawn
        // as well.
        NumeroGNF() = proximoNumero(m_db);
        if (NumeroGNF().size() == 5)
            g.NumeroCupom = proximoNumero(m_db);
        // The row is tagged "SANGRIA" and recorded under the sangria totalizer with the confirmed
        // amount.
        gravaNaoFiscal(m_db, registroCaixa(QStringLiteral("SANGRIA"), g.TotalizadorSangria, valor));

        // The row is written: a copy count that cannot be read prints one receipt rather than
        // leaving the window open for a second, duplicate withdrawal.
        int duasVias = 1;
        try {
            // This reads how many receipts to print for the till.
            duasVias = leHab2VSangria(m_db, g.CodCaixa);
        } catch (const app::DatabaseError &e) {
            registraLog(QStringLiteral("Sangria: HAB_2V_SANGRIA ilegível: ") + e.message());
        }
        const QStringList recibo =
            ReciboSangria({QDateTime::currentDateTime(), g.CodCaixa, g.NomeUsuario, m_retirada->text(), valor});
        ImprimeReciboCaixa(recibo);
        // A stored 0 prints a second copy. A stored 1, or an unreadable value (which leaves 1),
        // prints just one.
        if (duasVias == 0)
            ImprimeReciboCaixa(recibo);
        break;
    }
    // This is reached after a recorded withdrawal, or after the operator declines to retry.
    accept();
}

} // namespace corvane::backoffice
