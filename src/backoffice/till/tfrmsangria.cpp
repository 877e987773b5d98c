/*
 * Records a cash withdrawal of a value with a description. Enter in the value moves to the
 * description, and Enter there confirms, just like the button. Escape is swallowed. Confirming
 * runs inside confirmaRegistrandoFalha: it first compares the amount with the cash in the till
 * from the opening until now and asks before recording more than that. Then bt_okClick validates
 * the value, passes it to MovimentoCaixa::sangria and closes the window.
 */
#include "backoffice/till/tfrmsangria.h"
#include "core/relogio.h"

#include "platform/ui/erros.h"
#include "backoffice/till/campovalor.h"
#include "backoffice/till/janelacaixa.h"
#include "backoffice/till/movimentocaixa.h"
#include "backoffice/till/operacoescaixa.h"
#include "backoffice/till/fechamentostore.h"
#include "backoffice/till/resumofechamento.h"
#include "core/money.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/focus.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace corvane::backoffice {

TfrmSangria::TfrmSangria(Ambiente &ambiente, QWidget *parent, QSqlDatabase db)
    : QDialog(parent), m_ambiente(ambiente), m_db(bancoCaixa(ambiente, db))
{
    setObjectName(QStringLiteral("frmSangria"));
    setWindowTitle(QStringLiteral("Retirada"));
    setModal(true);

    QLabel *titulo = criaTitulo(QStringLiteral("Sangria de Caixa"), this);

    m_valor = criaCampoValor(this);
    m_retirada = new QLineEdit(this);
    m_retirada->setObjectName(QStringLiteral("edt_retirada"));
    auto *campos = new QFormLayout;
    campos->addRow(QStringLiteral("Valor:"), m_valor);
    campos->addRow(QStringLiteral("Retirada:"), m_retirada);

    m_ok = criaBotao(QStringLiteral("&Confirmar"), QStringLiteral("bt_ok"), this);
    m_cancelar = criaBotao(QStringLiteral("C&ancelar"), QStringLiteral("bt_cancelar"), this);
    connect(m_ok, &QPushButton::clicked, this, &TfrmSangria::confirmaPeloBotao);
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);

    montaJanela(this, titulo, campos, m_ok, m_cancelar);

    m_valor->installEventFilter(this);
    m_retirada->installEventFilter(this);
}

void TfrmSangria::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus starts in the value field on every show.
    ui::focusControl(m_valor);
}

bool TfrmSangria::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            // Value, Enter, description, Enter: the withdrawal is confirmed.
            if (watched == m_valor) {
                ui::focusControl(m_retirada);
                return true;
            }
            if (watched == m_retirada) {
                confirmaPeloBotao();
                return true;
            }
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
    QDialog::keyPressEvent(event);
}

void TfrmSangria::confirmaPeloBotao()
{
    confirmaRegistrandoFalha(QStringLiteral("Sangria"), [this] {
        if (excedeODinheiroEmCaixa())
            return;
        bt_okClick();
    });
}

// Returns true only when the operator declines a withdrawal larger than the cash in the till. The
// value field is then focused and selected for correction. Every other case returns false and lets
// recording go on: a missing or non-positive value (bt_okClick rejects it), an amount within the
// cash, a Yes answer, or a database error, which is only logged.
bool TfrmSangria::excedeODinheiroEmCaixa()
{
    const std::optional<double> valor = m_valor->valor();
    if (!valor || *valor <= 0)
        return false; // bt_okClick tells why
    const core::EstadoCaixa &c = m_ambiente.caixa();
    try {
        // The period runs from the till's opening time. When that is invalid, it starts at
        // midnight of the movement date.
        const till::Periodo periodo{c.DataAbertura.isValid() ? c.DataAbertura : QDateTime(c.DataMovimento, QTime(0, 0)),
                                    core::agora(), std::nullopt};
        const double emCaixa = till::DinheiroEmCaixa(till::FechamentoStore(m_db), periodo);
        // Worked example: 150.004 rounds to 150.00, which passes with exactly 150.00 in the till.
        if (core::arredondaABNT(*valor, 2) <= emCaixa)
            return false;
        if (ui::dialogs().question(QStringLiteral("Atenção"),
                                   QStringLiteral("A retirada de R$ %1 é maior que o dinheiro em caixa (R$ %2).\r"
                                                  "Deseja registrar a retirada assim mesmo?")
                                       .arg(core::formataValor(*valor, 2), core::formataValor(emCaixa, 2)),
                                   ui::MessageIcon::Warning))
            return false;
    } catch (const db::DatabaseError &e) {
        // Only database errors skip the check; any other exception leaves this method.
        registraLog(QStringLiteral("Sangria: dinheiro em caixa não conferido: ") + e.message());
        return false;
    }
    ui::focusControl(m_valor);
    m_valor->selectAll();
    return true;
}

void TfrmSangria::bt_okClick()
{
    const std::optional<double> lido = valorMaiorQueZero(m_valor);
    if (!lido)
        return;
    const double valor = *lido;

    OperadorJanelaCaixa operador;
    // The window closes only after sangria returns. If it throws, the window stays open with the
    // values typed.
    MovimentoCaixa(m_ambiente, m_db, operador).sangria(valor, m_retirada->text());
    accept();
}

} // namespace corvane::backoffice
