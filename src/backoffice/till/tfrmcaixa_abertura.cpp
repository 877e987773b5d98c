/*
 * Builds and runs the modal window that opens the till's business day, with read-only fields for
 * the business date, the operator and the till number. The constructor lays out the window, routes
 * every key press of the window and its children through one event filter, and fills the fields;
 * showing the window fills them again and moves the focus to the confirm button. Confirmar takes
 * the document number and writes the opening, then sets CaixaAberto. Cancelar instead ends the
 * program through a hook that is shared by every instance.
 */
#include "backoffice/till/tfrmcaixa_abertura.h"
#include "core/relogio.h"

#include "platform/ui/erros.h"
#include "platform/ui/kdialog.h"
#include "platform/ui/tfrmmsg_operador.h"
#include "backoffice/till/janelacaixa.h"
#include "backoffice/till/operacoescaixa.h"
#include "backoffice/till/tfrmsuprimento.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/focus.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace corvane::backoffice {

namespace {

// A function-local static, so all instances share one hook and it is built on first use; it starts
// empty, which means Cancelar uses the default exit.
std::function<void()> &encerraAplicacao()
{
    static std::function<void()> encerra;
    return encerra;
}

} // namespace

void TfrmCaixa_Abertura::setEncerraAplicacao(std::function<void()> encerra)
{
    encerraAplicacao() = std::move(encerra);
}

// bancoCaixa picks the connection: the given handle, or the program's connection when that handle
// is invalid.
TfrmCaixa_Abertura::TfrmCaixa_Abertura(Ambiente &ambiente, QWidget *parent, QSqlDatabase db)
    : QDialog(parent), m_ambiente(ambiente), m_db(bancoCaixa(ambiente, db))
{
    setObjectName(QStringLiteral("frmCaixa_Abertura"));
    setWindowTitle(QStringLiteral("Abertura de Caixa"));
    setModal(true);

    QLabel *titulo = criaTitulo(QStringLiteral("Abertura do CAIXA"), this);

    // The values are shown, never edited: read-only and out of the focus chain, but drawn in
    // the normal text colour (a disabled panel greys them out).
    auto *painel = new QFrame(this);
    painel->setObjectName(QStringLiteral("pnl_dados"));
    m_data = new QDateEdit(painel);
    m_data->setObjectName(QStringLiteral("ed_data"));
    m_data->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_data->setReadOnly(true);
    m_operador = new QLineEdit(painel);
    m_operador->setObjectName(QStringLiteral("ed_operador"));
    m_operador->setReadOnly(true);
    m_caixa = new QLineEdit(painel);
    m_caixa->setObjectName(QStringLiteral("ed_caixa"));
    m_caixa->setReadOnly(true);
    auto *campos = new QFormLayout(painel);
    campos->addRow(QStringLiteral("Data do Movimento:"), m_data);
    campos->addRow(QStringLiteral("Operador:"), m_operador);
    campos->addRow(QStringLiteral("Número do Caixa:"), m_caixa);
    for (QWidget *campo : {static_cast<QWidget *>(m_data), static_cast<QWidget *>(m_operador),
                           static_cast<QWidget *>(m_caixa)})
        campo->setFocusPolicy(Qt::NoFocus);

    m_confirmar = criaBotao(QStringLiteral("C&onfirmar"), QStringLiteral("bt_confirmar"), this);
    m_fechar = criaBotao(QStringLiteral("&Fechar"), QStringLiteral("bt_fechar"), this);
    connect(m_confirmar, &QPushButton::clicked, this, &TfrmCaixa_Abertura::Confirmar);
    connect(m_fechar, &QPushButton::clicked, this, &TfrmCaixa_Abertura::Cancelar);

    montaJanela(this, titulo, painel, m_confirmar, m_fechar);

    // Enter and Esc belong to the window whatever control has the focus (F8 "Menu Fiscal"
    // is on the window's menu too and does nothing).
    installEventFilter(this);
    // Only the children that exist at this point get the filter, so every widget must be created
    // above this loop. A key pressed in a child reaches trataTecla before the child can act on it.
    for (QWidget *filho : findChildren<QWidget *>())
        filho->installEventFilter(this);

    // Filled here too, so the fields already hold values before the first show.
    FormShow();
}

void TfrmCaixa_Abertura::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Filled again on every show, because the Ambiente may have changed since the window was
    // built.
    FormShow();
    ui::focusControl(m_confirmar);
}

void TfrmCaixa_Abertura::FormShow()
{
    const core::EstadoCaixa &c = m_ambiente.caixa();
    // An invalid (unset) business date falls back to today.
    m_data->setDate(c.DataMovimento.isValid() ? c.DataMovimento : core::hoje());
    m_operador->setText(m_ambiente.sessao().NomeUsuario);
    m_caixa->setText(QString::number(m_ambiente.terminal().CodCaixa));
}

bool TfrmCaixa_Abertura::trataTecla(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *tecla = static_cast<QKeyEvent *>(event);
    // Any modifier other than the keypad flag drops the key. The Enter key on the keypad carries
    // KeypadModifier and still confirms, but Ctrl+Enter is passed on.
    if (tecla->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (tecla->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Confirmar();
        return true;
    case Qt::Key_Escape:
        Cancelar();
        return true;
    // F8 is swallowed so that it reaches no child.
    case Qt::Key_F8:
        return true;
    default:
        return false;
    }
}

bool TfrmCaixa_Abertura::eventFilter(QObject *watched, QEvent *event)
{
    if (trataTecla(event))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TfrmCaixa_Abertura::Confirmar()
{
    core::EstadoCaixa &c = m_ambiente.caixa();
    try {
        // The day's first document number; without one the day is not opened.
        c.NumeroCupom = proximoNumero(m_db);
        if (ui::frmMsg_Operador)
            ui::frmMsg_Operador->hide();
        // Runs only after a number was taken; if either call throws, nothing below runs and
        // CaixaAberto stays false.
        gravaAberturaCaixa(m_db, m_data->date(), c.NumeroCupom);
    } catch (const db::DatabaseError &e) {
        registraLog(QStringLiteral("Abertura de caixa: ") + e.message());
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
        return;
    }
    registraLog(QStringLiteral("Caixa aberto, documento inicial ") + c.NumeroCupom);

    if (ui::KDialog(QStringLiteral("Deseja lançar algum suprimento?"), QStringLiteral("Corvane"), 0, true)) {
        // QPointer becomes null if the supply window is deleted while exec runs, and deleting null
        // does nothing. Without the delete, the window would live until this dialog is destroyed.
        QPointer<TfrmSuprimento> suprimento = new TfrmSuprimento(m_ambiente, this, m_db);
        ui::dialogs().exec(*suprimento);
        delete suprimento;
    }
    // Set only after the supply question, whatever the answer, so the opener sees the till open
    // only once this window closes.
    c.CaixaAberto = true;
    accept();
}

void TfrmCaixa_Abertura::Cancelar()
{
    if (!ui::KDialog(QStringLiteral("Isso irá cancelar a abertura, deseja continuar?"), QStringLiteral("Corvanetek"),
                      0))
        return;
    registraLog(QStringLiteral("Abertura de caixa cancelada: o aplicativo será encerrado."));
    // The dialog is closed first, then the program is ended by the installed hook or, when none is
    // set, by QCoreApplication::exit(0).
    reject();
    if (encerraAplicacao())
        encerraAplicacao()();
    else
        QCoreApplication::exit(0);
}

} // namespace corvane::backoffice
