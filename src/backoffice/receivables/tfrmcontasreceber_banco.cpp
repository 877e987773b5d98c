/*
 * Gathers one bank posting for a receipt, along with a pick list of checking accounts.
 * Tfrmloc_contacorrente shows the accounts it is given in list order. Typing in its search box
 * jumps to the first account number that starts with the text, and Enter or a double click makes
 * the current row the result. TfrmContasreceber_banco asks ReceberStore for accounts and keeps the
 * one found in m_contaEscolhida. Editing the account text clears that choice, and only a chosen
 * account lets "Gravar" build the LancamentoBanco. Database errors show a message and leave the
 * chosen account as it was.
 */
#include "backoffice/receivables/tfrmcontasreceber_banco.h"
#include "core/relogio.h"

#include "backoffice/till/janelacaixa.h"
#include "platform/database/erro.h"
#include "platform/ui/dialogservice.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane::backoffice::receivables {

// --- account lookup ---

Tfrmloc_contacorrente::Tfrmloc_contacorrente(QWidget *parent, const QList<ContaCorrente> &contas)
    : QDialog(parent), m_contas(contas)
{
    setObjectName(QStringLiteral("frmloc_contacorrente"));
    setWindowTitle(QStringLiteral("CONTA CORRENTE | Localizar"));
    auto *layout = new QVBoxLayout(this);
    auto *linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Localizar:"), this));
    m_localizar = new QLineEdit(this);
    m_localizar->setObjectName(QStringLiteral("ed_localizar"));
    linha->addWidget(m_localizar, 1);
    layout->addLayout(linha);
    // Row i of the grid is m_contas[i], and localiza and escolhe both rely on this, so the grid is
    // never sorted or filtered.
    m_grid = new QTableWidget(int(contas.size()), 4, this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Conta"), QStringLiteral("Banco"), QStringLiteral("Agência"),
                                       QStringLiteral("Titular")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int i = 0; i < contas.size(); ++i) {
        const ContaCorrente &c = contas[i];
        const QStringList v{c.conta, c.banco, c.agencia, c.titular};
        for (int col = 0; col < 4; ++col)
            m_grid->setItem(i, col, new QTableWidgetItem(v[col]));
    }
    // With no accounts there is no current row, so Enter or a double click accepts with no result.
    if (!contas.isEmpty())
        m_grid->setCurrentCell(0, 0);
    layout->addWidget(m_grid, 1);
    resize(640, 360);
    connect(m_localizar, &QLineEdit::textEdited, this, [this](const QString &t) {
        // setText moves the caret to the end, so its position is saved and restored to keep the
        // caret where the operator was typing.
        const int pos = m_localizar->cursorPosition();
        m_localizar->setText(t.toUpper());
        m_localizar->setCursorPosition(pos);
        localiza(t);
    });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { escolhe(); });
    m_localizar->installEventFilter(this);
    m_grid->installEventFilter(this);
    m_localizar->setFocus();
}

void Tfrmloc_contacorrente::localiza(const QString &texto)
{
    const QString t = texto.toUpper();
    for (int i = 0; i < m_contas.size(); ++i)
        if (m_contas[i].conta.toUpper().startsWith(t)) {
            m_grid->setCurrentCell(i, 0);
            return;
        }
}

void Tfrmloc_contacorrente::escolhe()
{
    const int linha = m_grid->currentRow();
    // When there is no current row (-1), the dialog still accepts but leaves the result empty, and
    // localizarClick then returns the focus to "Conta:".
    if (linha >= 0 && linha < m_contas.size())
        m_resultado = m_contas[linha];
    accept();
}

bool Tfrmloc_contacorrente::eventFilter(QObject *obj, QEvent *ev)
{
    if (ev->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(ev)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            escolhe();
            return true;
        }
        if (k == Qt::Key_Escape) {
            m_resultado.reset();
            reject();
            return true;
        }
        // Up or Down in the search box moves the focus to the grid, and returning false lets the
        // key go on to the box itself rather than being consumed here.
        if (obj == m_localizar && (k == Qt::Key_Down || k == Qt::Key_Up)) {
            m_grid->setFocus();
            return false;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

// --- bank posting ---

TfrmContasreceber_banco::TfrmContasreceber_banco(QWidget *parent, QSqlDatabase servidor, const QDate &data,
                                                 const QString &historico)
    : QDialog(parent), m_store(std::move(servidor))
{
    setObjectName(QStringLiteral("frmContasreceber_banco"));
    setWindowTitle(QStringLiteral("CONTAS A RECEBER | Banco"));
    auto *titulo = criaTitulo(QStringLiteral("Lançamento em Conta Corrente"), this);
    auto *campos = new QFormLayout;
    // An invalid date from the caller falls back to today by the program's clock.
    m_data = new QDateEdit(data.isValid() ? data : core::hoje(), this);
    m_data->setObjectName(QStringLiteral("ed_data"));
    m_data->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_data->setCalendarPopup(true);
    campos->addRow(QStringLiteral("Data do Lançamento:"), m_data);
    auto *linhaConta = new QHBoxLayout;
    m_conta = new QLineEdit(this);
    m_conta->setObjectName(QStringLiteral("ed_conta"));
    m_conta->setMaxLength(15);
    m_localizarConta = criaBotao(QStringLiteral("..."), QStringLiteral("bt_localizar_conta"), this);
    m_localizarConta->setToolTip(QStringLiteral("Localizar a conta corrente"));
    m_banco = new QLineEdit(this);
    m_banco->setObjectName(QStringLiteral("ed_banco"));
    m_banco->setReadOnly(true);
    m_banco->setFocusPolicy(Qt::NoFocus);
    linhaConta->addWidget(m_conta);
    linhaConta->addWidget(m_localizarConta);
    linhaConta->addWidget(m_banco, 1);
    campos->addRow(QStringLiteral("Conta:"), linhaConta);
    m_documento = new QLineEdit(this);
    m_documento->setObjectName(QStringLiteral("ed_documento"));
    m_documento->setMaxLength(30);
    campos->addRow(QStringLiteral("Documento:"), m_documento);
    m_historico = new QLineEdit(historico, this);
    m_historico->setObjectName(QStringLiteral("ed_historico"));
    m_historico->setMaxLength(100);
    campos->addRow(QStringLiteral("Histórico:"), m_historico);
    m_gravar = criaBotao(QStringLiteral("Gravar"), QStringLiteral("bt_gravar"), this);
    m_cancelar = criaBotao(QStringLiteral("ESC | Cancelar"), QStringLiteral("bt_cancelar"), this);
    montaJanela(this, titulo, campos, m_gravar, m_cancelar);
    setMinimumWidth(620);
    adjustSize();

    // These four fields pass through the filter, which handles moving on with Enter, closing with
    // Esc, the yellow highlight for focus, and the account lookup when "Conta:" is left.
    for (QWidget *w : {static_cast<QWidget *>(m_data), static_cast<QWidget *>(m_conta),
                       static_cast<QWidget *>(m_documento), static_cast<QWidget *>(m_historico)})
        w->installEventFilter(this);
    // Enter on a focused button confirms it ("Histórico:" hands Enter to "Gravar").
    for (QPushButton *b : {m_localizarConta, m_gravar, m_cancelar})
        enterClica(b);
    connect(m_localizarConta, &QPushButton::clicked, this, [this] { localizarClick(); });
    connect(m_gravar, &QPushButton::clicked, this, [this] { gravarClick(); });
    connect(m_cancelar, &QPushButton::clicked, this, [this] {
        m_resultado.reset();
        reject();
    });
    // Any edit to the account number drops the account chosen before, so a changed number must be
    // looked up again before "Gravar" takes it.
    connect(m_conta, &QLineEdit::textEdited, this, [this] { m_contaEscolhida.reset(); });
}

void TfrmContasreceber_banco::showEvent(QShowEvent *ev)
{
    QDialog::showEvent(ev);
    // Setting the focus after the base showEvent makes the date the first field the operator types
    // in, whatever had the focus while the window was being built.
    m_data->setFocus();
}

void TfrmContasreceber_banco::aplicaConta(const ContaCorrente &c)
{
    m_contaEscolhida = c;
    m_conta->setText(c.conta);
    m_banco->setText(c.banco);
    // Choosing an account moves the operator on to "Documento:". escolheContaDigitada fills in the
    // same fields but does not move the focus.
    m_documento->setFocus();
}

void TfrmContasreceber_banco::escolheContaDigitada()
{
    // When an account is already chosen or the text is blank, no query is made.
    if (m_contaEscolhida || m_conta->text().trimmed().isEmpty())
        return;
    try {
        if (const std::optional<ContaCorrente> c = m_store.contaPorNumero(m_conta->text().trimmed())) {
            m_contaEscolhida = c;
            m_conta->setText(c->conta);
            m_banco->setText(c->banco);
        }
    } catch (const db::DatabaseError &e) {
        // After an error no account is chosen, so "Gravar" warns and returns the focus to
        // "Conta:".
        ui::dialogs().error(QString(), QStringLiteral("Houve erro no processamento!\r\n") + e.message());
    }
}

void TfrmContasreceber_banco::contaExit()
{
    // A blank account sends the focus to the "..." button instead of opening the lookup window.
    if (m_conta->text().trimmed().isEmpty()) {
        m_localizarConta->setFocus();
        return;
    }
    try {
        if (const std::optional<ContaCorrente> c = m_store.contaPorNumero(m_conta->text().trimmed())) {
            aplicaConta(*c);
            return;
        }
    } catch (const db::DatabaseError &e) {
        ui::dialogs().error(QString(), QStringLiteral("Houve erro no processamento!\r\n") + e.message());
        return;
    }
    // When the typed number matches no account, the lookup window opens. A database error returned
    // above without opening it.
    localizarClick();
}

void TfrmContasreceber_banco::localizarClick()
{
    QList<ContaCorrente> contas;
    try {
        contas = m_store.contas();
    } catch (const db::DatabaseError &e) {
        ui::dialogs().error(QString(), QStringLiteral("Houve erro no processamento!\r\n") + e.message());
        return;
    }
    // The lookup gets every account, but the typed number is not passed to it as a starting
    // search.
    Tfrmloc_contacorrente loc(this, contas);
    ui::dialogs().exec(loc);
    if (loc.resultado())
        aplicaConta(*loc.resultado());
    else
        m_conta->setFocus();
}

void TfrmContasreceber_banco::gravarClick()
{
    // An account typed and left by a click is taken as leaving it would.
    escolheContaDigitada();
    // For example, if "999" is typed and no account has that number, there is still no chosen
    // account here, so the warning shows and nothing is answered.
    if (!m_contaEscolhida) {
        ui::dialogs().message({QStringLiteral("Atenção"), QStringLiteral("Informe a conta corrente do lançamento!"),
                               ui::MessageIcon::Warning, ui::MessageButtons::Ok});
        m_conta->setFocus();
        return;
    }
    // The posting carries the chosen account's codigo, not the typed text. Document and history go
    // as typed, even when empty.
    m_resultado = LancamentoBanco{m_contaEscolhida->codigo, m_data->date(), m_documento->text(), m_historico->text()};
    accept();
}

bool TfrmContasreceber_banco::eventFilter(QObject *obj, QEvent *ev)
{
    if (ev->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(ev)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (obj == m_data)
                m_conta->setFocus();
            else if (obj == m_conta)
                contaExit();
            else if (obj == m_documento)
                m_historico->setFocus();
            else if (obj == m_historico)
                m_gravar->setFocus();
            // Enter is consumed on every filtered field, so it never reaches the dialog's default
            // button. From "Histórico:" it only moves the focus to "Gravar".
            return true;
        }
        if (k == Qt::Key_Escape) {
            m_resultado.reset();
            reject();
            return true;
        }
        // Tab leaves "Conta:" as Enter does: the account is looked up (its lookup window when
        // not found). One already chosen goes on as Tab would.
        if (obj == m_conta && k == Qt::Key_Tab && !m_contaEscolhida) {
            contaExit();
            return true;
        }
    } else if (ev->type() == QEvent::FocusIn) {
        // Each filtered field turns yellow while it has the focus, and the colour is cleared again
        // when the focus leaves.
        if (auto *w = qobject_cast<QWidget *>(obj))
            w->setStyleSheet(QStringLiteral("background: #ffff99;"));
    } else if (ev->type() == QEvent::FocusOut) {
        if (auto *w = qobject_cast<QWidget *>(obj))
            w->setStyleSheet(QString());
        // Left backwards or by a click: the typed account is looked up where the focus goes.
        const Qt::FocusReason razao = static_cast<QFocusEvent *>(ev)->reason();
        // Tab forward is handled as a KeyPress above. Here only Shift+Tab and clicks trigger a
        // silent lookup, and other focus losses, such as switching windows, do not.
        if (obj == m_conta && (razao == Qt::BacktabFocusReason || razao == Qt::MouseFocusReason))
            escolheContaDigitada();
    }
    return QDialog::eventFilter(obj, ev);
}

} // namespace corvane::backoffice::receivables
