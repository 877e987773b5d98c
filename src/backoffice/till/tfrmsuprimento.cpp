/*
 * Builds and runs the cash-supply window: an amount, a description and a list of payment forms.
 * The constructor keeps the environment's payment table and lists its usable names. Enter moves
 * from value to description, Enter in the description confirms, and Enter in the list returns to
 * the value. Confirming needs an amount and a selected form, looks up the form's type in the kept
 * table and hands everything to MovimentoCaixa.
 */
#include "backoffice/till/tfrmsuprimento.h"

#include "platform/ui/janelas.h"
#include "backoffice/till/campovalor.h"
#include "backoffice/till/janelacaixa.h"
#include "backoffice/till/movimentocaixa.h"
#include "backoffice/till/operacoescaixa.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/focus.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace corvane::backoffice {

TfrmSuprimento::TfrmSuprimento(Ambiente &ambiente, QWidget *parent, QSqlDatabase db)
    : QDialog(parent), m_ambiente(ambiente), m_db(bancoCaixa(ambiente, db))
{
    setObjectName(QStringLiteral("frmSuprimento"));
    setWindowTitle(QStringLiteral("Suprimento"));
    setModal(true);

    QLabel *titulo = criaTitulo(QStringLiteral("Suprimento de Caixa"), this);

    m_valor = criaCampoValor(this);
    m_retirada = new QLineEdit(this);
    m_retirada->setObjectName(QStringLiteral("edt_retirada"));
    m_formas = new QListWidget(this);
    m_formas->setObjectName(QStringLiteral("list_Forma"));
    m_formas->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *campos = new QFormLayout;
    campos->addRow(QStringLiteral("Valor:"), m_valor);
    campos->addRow(QStringLiteral("Entrada:"), m_retirada);
    campos->addRow(QStringLiteral("Forma:"), m_formas);

    m_ok = criaBotao(QStringLiteral("&Confirmar"), QStringLiteral("bt_ok"), this);
    m_cancelar = criaBotao(QStringLiteral("C&ancelar"), QStringLiteral("bt_cancelar"), this);
    connect(m_ok, &QPushButton::clicked, this, &TfrmSuprimento::confirmaPeloBotao);
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);

    montaJanela(this, titulo, campos, m_ok, m_cancelar);

    // The filters are installed after the widgets exist, because eventFilter tells the three
    // fields apart by comparing `watched` with these pointers.
    m_valor->installEventFilter(this);
    m_retirada->installEventFilter(this);
    m_formas->installEventFilter(this);

    // This must come after m_formas is created, since setFormas clears and refills it.
    setFormas(m_ambiente.formasPgto());
}

void TfrmSuprimento::setFormas(const QList<core::FormaPgto> &formas)
{
    // The whole table is kept, including the rows left out of the list, for tipoDaForma to search.
    m_tbForma = formas;
    m_formas->clear();
    for (const core::FormaPgto &forma : formas) {
        const QString nome = forma.Nome.trimmed();
        const QString maiusculo = nome.toUpper();
        // Names are compared upper-cased after trimming, so " troco " is left out as well.
        if (nome.isEmpty() || maiusculo == QLatin1String("VALOR RECEBIDO") || maiusculo == QLatin1String("TROCO"))
            continue;
        m_formas->addItem(nome);
    }
    // The first form comes chosen: value, Enter, description, Enter confirms a cash supply.
    if (m_formas->count() > 0)
        m_formas->setCurrentRow(0);
}

int TfrmSuprimento::tipoDaForma(const QString &forma) const
{
    // The list shows the names trimmed: the table's row is found by its trimmed name (the
    // later row wins, as in the data module's lookup).
    int tipo = -1;
    // With rows "Cheque " of type 1 and "Cheque" of type 10, the listed "Cheque" matches both and
    // the answer is 10.
    for (const core::FormaPgto &linha : m_tbForma) {
        if (linha.Nome.trimmed() == forma)
            tipo = linha.forma_tipo;
    }
    return tipo;
}

void TfrmSuprimento::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus is set after the base showEvent, so the value field has it when the window first
    // appears.
    ui::focusControl(m_valor);
}

bool TfrmSuprimento::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            if (watched == m_valor) {
                ui::focusControl(m_retirada);
                // Returning true consumes the Enter, so neither the field nor the dialog's
                // default-button handling sees it.
                return true;
            }
            if (watched == m_retirada) {
                confirmaPeloBotao();
                return true;
            }
            if (watched == m_formas) {
                ui::focusControl(m_valor);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSuprimento::keyPressEvent(QKeyEvent *event)
{
    // Only a bare F8 opens the fiscal menu, modal over this window; Shift+F8 and every other key
    // go to QDialog.
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F8) {
        ui::Janelas::abrirModal(QStringLiteral("TfrmMenu_Fiscal"), this);
        return;
    }
    // Esc reaches QDialog: the window closes without writing.
    QDialog::keyPressEvent(event);
}

void TfrmSuprimento::confirmaPeloBotao()
{
    confirmaRegistrandoFalha(QStringLiteral("Suprimento"), [this] { bt_okClick(); });
}

void TfrmSuprimento::bt_okClick()
{
    const std::optional<double> lido = valorMaiorQueZero(m_valor);
    // An empty result stops here: nothing is written and the window stays open.
    if (!lido)
        return;
    const double valor = *lido;
    QListWidgetItem *escolhida = m_formas->currentItem();
    // A current row that is not also selected counts as no choice.
    if (!escolhida || !escolhida->isSelected()) {
        ui::dialogs().error(QStringLiteral("Erro"), QStringLiteral("Favor selecionar uma forma!"));
        ui::focusControl(m_formas);
        return;
    }
    const QString forma = escolhida->text();

    OperadorJanelaCaixa operador;
    // The type passed is -1 when the name matches no row; accept() runs only if suprimento returns
    // without throwing.
    MovimentoCaixa(m_ambiente, m_db, operador).suprimento(valor, m_retirada->text(), forma, tipoDaForma(forma));
    accept();
}

} // namespace corvane::backoffice
