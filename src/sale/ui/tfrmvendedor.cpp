/*
 * Lets the operator pick a salesperson from VendedorStore through two dialogs. In TfrmVendedor,
 * Enter on the edit runs LocalizarVendedor. No match shows an error and clears the edit; one match
 * puts the name in the edit and keeps the row in m_unico. Several matches call abreConsulta, which
 * by default runs TfrmVendedorConsulta modally and then searches again by the chosen code.
 * Confirmar accepts only while the edit still shows m_unico's name. TfrmVendedorConsulta lists
 * matches in a two-column grid, and Enter on a row ends it with that row. Prompts go to the
 * customer display and, in TfrmVendedor, to the session's message line.
 */
#include "sale/ui/tfrmvendedor.h"

#include "devices/display/displaycliente.h"
#include "platform/ui/janelas.h"
#include "platform/core/log.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/focus.h"
#include "sale/core/sessaovenda.h"
#include "sale/store/sqlvenda.h"
#include "sale/ui/estilojanelas.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace corvane::sale {

namespace {

// Both the main Return key and the keypad Enter key count as Enter.
bool enter(int tecla)
{
    return tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
}

// Every search goes through here: a database error is logged and becomes an empty list, so callers
// treat it the same as "no salesperson found".
QList<LinhaVendedor> procura(const VendedorStore &store, const QString &texto)
{
    try {
        return store.LocalizarVendedor(texto);
    } catch (const sql::ErroBanco &e) {
        corvane::LogSemFalha(QStringLiteral("Vendedor: ") + e.texto);
        return {};
    }
}

// TextoNenhum is also compared in Localizar's timer to tell whether the label still shows the
// not-found notice.
const QString TextoConsulta = QStringLiteral("Consulta de Vendedor");
const QString TextoNenhum = QStringLiteral("Nenhum vendedor encontrado!");

} // namespace

// --- TfrmVendedorConsulta ---

TfrmVendedorConsulta::TfrmVendedorConsulta(QWidget *parent, VendedorStore store)
    : QDialog(parent), m_store(std::move(store))
{
    setObjectName(QStringLiteral("frmVendedorConsulta"));
    setStyleSheet(QLatin1String(EstiloJanelaVenda));
    setWindowTitle(TextoConsulta);
    resize(700, 480);
    auto *layout = new QVBoxLayout(this);
    m_lbStatus = new QLabel(QStringLiteral("Informe o Código ou Nome do Vendedor..."), this);
    m_lbStatus->setObjectName(QStringLiteral("lb_status"));
    layout->addWidget(m_lbStatus);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtVendedor"));
    layout->addWidget(m_edit);
    m_lbCliente = new QLabel(TextoConsulta, this);
    m_lbCliente->setObjectName(QStringLiteral("lb_cliente"));
    m_lbCliente->setStyleSheet(QStringLiteral("color: white; background: #1f3b5a; padding: 4px; font-weight: bold;"));
    layout->addWidget(m_lbCliente);
    // The model starts with no rows and two columns, code and name, which Localizar fills.
    m_modelo = new QStandardItemModel(0, 2, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setModel(m_modelo);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid, 1);
    // These filters give the edit and the grid their Enter, Esc and F8 handling and update the
    // status line on focus.
    m_edit->installEventFilter(this);
    m_grid->installEventFilter(this);
    move(0, 0);
}

void TfrmVendedorConsulta::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // This work runs only on the first show. Text put into the edit before exec, as abreConsulta
    // does, is searched at once, so the grid already lists the matches when the window appears.
    if (m_mostrada)
        return;
    m_mostrada = true;
    ui::focusControl(m_edit);
    if (!m_edit->text().isEmpty())
        Localizar(m_edit->text());
}

void TfrmVendedorConsulta::Localizar(const QString &texto)
{
    // Old rows and m_linhas are cleared first, so an empty text leaves an empty grid without
    // querying.
    m_modelo->removeRows(0, m_modelo->rowCount());
    m_linhas.clear();
    if (texto.isEmpty())
        return;
    m_linhas = procura(m_store, texto);
    if (m_linhas.isEmpty()) {
        devices::DisplayCliente(QStringLiteral("A T E N C A O !"), TextoNenhum);
        m_lbCliente->setText(TextoNenhum);
        m_lbCliente->setStyleSheet(QStringLiteral("color: red; background: #1f3b5a; padding: 4px; font-weight: bold;"));
        // After 1.5 s the label is restored, but only if it still shows the not-found notice, so a
        // newer text is not overwritten. Passing this as the context means the lambda does not run
        // once the dialog is gone.
        QTimer::singleShot(1500, this, [this] {
            if (m_lbCliente->text() != TextoNenhum)
                return;
            m_lbCliente->setText(TextoConsulta);
            m_lbCliente->setStyleSheet(
                QStringLiteral("color: white; background: #1f3b5a; padding: 4px; font-weight: bold;"));
        });
        // The edit is cleared so the next attempt starts from empty text.
        m_edit->clear();
        devices::DisplayCliente(QStringLiteral("Consulta de Vendedor (Codigo/Nome)"), QString());
        return;
    }
    // The customer display shows the name for a single match, otherwise the count, for example "3
    // VENDEDORES ENCONTRADOS!".
    devices::DisplayCliente(m_linhas.size() == 1 ? m_linhas.first().nome
                                             : QString::number(m_linhas.size()) + QStringLiteral(" VENDEDORES ENCONTRADOS!"),
                        QString());
    for (const LinhaVendedor &v : m_linhas) {
        auto *codigo = new QStandardItem(v.codigo);
        codigo->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_modelo->appendRow({codigo, new QStandardItem(v.nome)});
    }
    // The first row is made current and selected, and the grid gets the focus, so an immediate
    // Enter picks it.
    m_grid->setCurrentIndex(m_modelo->index(0, 0));
    m_grid->selectRow(0);
    ui::focusControl(m_grid);
}

bool TfrmVendedorConsulta::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_edit) {
            m_lbStatus->setText(QStringLiteral("Informe o Código ou Nome do Vendedor..."));
            devices::DisplayCliente(QStringLiteral("Consulta de Vendedor (Codigo/Nome)"), QString());
        } else if (watched == m_grid) {
            m_lbStatus->setText(QStringLiteral("Escolha o vendedor e pressione [ENTER] para selecionar..."));
        }
    } else if (event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        const int tecla = k->key();
        // F8 without modifiers opens the fiscal menu from either the edit or the grid.
        if (tecla == Qt::Key_F8 && k->modifiers() == Qt::NoModifier) {
            ui::Janelas::abrirModal(QStringLiteral("TfrmMenu_Fiscal"), this, QStringLiteral("Menu Fiscal"));
            return true;
        }
        if (watched == m_edit) {
            if (enter(tecla)) {
                // The search text is trimmed and uppercased before querying.
                Localizar(m_edit->text().trimmed().toUpper());
                return true;
            }
            if (tecla == Qt::Key_Escape) {
                reject();
                return true;
            }
        } else if (watched == m_grid) {
            if (enter(tecla)) {
                const QModelIndex atual = m_grid->currentIndex();
                // A row is accepted only if it lies inside m_linhas and its code converts to a
                // positive integer. A code of "0" or a non-numeric code is refused, and Enter is
                // consumed either way.
                if (atual.isValid() && atual.row() < m_linhas.size() && m_linhas.at(atual.row()).codigo.toInt() > 0) {
                    m_escolhido = m_linhas.at(atual.row());
                    accept();
                }
                return true;
            }
            if (tecla == Qt::Key_Escape) {
                // Esc in the grid does not close the dialog. It returns to the edit with its text
                // selected, ready to be retyped.
                ui::focusControl(m_edit);
                m_edit->selectAll();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- TfrmVendedor ---

TfrmVendedor::TfrmVendedor(QWidget *parent, VendedorStore store, SessaoVenda *sessao)
    : QDialog(parent), m_store(std::move(store)), m_sessao(sessao)
{
    setObjectName(QStringLiteral("frmVendedor"));
    setStyleSheet(QLatin1String(EstiloJanelaVenda));
    setWindowTitle(QStringLiteral("Identificar Vendedor"));
    auto *layout = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Identificar Vendedor"), this);
    titulo->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
    layout->addWidget(titulo);
    auto *linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Nome"), this));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtVendedor"));
    m_edit->setMinimumWidth(420);
    linha->addWidget(m_edit, 1);
    layout->addLayout(linha);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    m_confirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    m_confirmar->setObjectName(QStringLiteral("btnConfirmar"));
    m_cancelar = new QPushButton(QStringLiteral("ESC Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("btnCancelar"));
    // The buttons are never default, so Enter does not fall through to QDialog's default-button
    // handling. eventFilter dispatches Enter for each widget instead.
    for (QPushButton *b : {m_confirmar, m_cancelar}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->installEventFilter(this);
        botoes->addWidget(b);
    }
    layout->addLayout(botoes);
    connect(m_confirmar, &QPushButton::clicked, this, &TfrmVendedor::btnConfirmarClick);
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    m_edit->installEventFilter(this);
    // The default search returns nullopt unless the consulta dialog is accepted. Prefilling its
    // edit makes its first show search at once, and the unique_ptr destroys the dialog when the
    // lambda returns.
    abreConsulta = [this](QWidget *dono, const QString &texto) -> std::optional<LinhaVendedor> {
        auto consulta = std::make_unique<TfrmVendedorConsulta>(dono, m_store);
        consulta->edtVendedor()->setText(texto);
        if (ui::dialogs().exec(*consulta) != QDialog::Accepted)
            return std::nullopt;
        return consulta->vendedorEscolhido();
    };
    move(18, 119);
}

TfrmVendedor::~TfrmVendedor() = default;

void TfrmVendedor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The edit takes the focus on every show, not only the first one.
    ui::focusControl(m_edit);
}

void TfrmVendedor::mensagem(const QString &texto, bool erro)
{
    // Without a session there is nowhere to show messages, so nothing is displayed.
    if (!m_sessao)
        return;
    m_sessao->Imprime_display(texto, erro ? CorMensagem::Vermelho : CorMensagem::Branco);
    if (erro) {
        // The previous prompt comes back after 1.5 s without holding the operator.
        QPointer<SessaoVenda> sessao(m_sessao);
        // The QPointer drops the restore if the session has been destroyed. The previous prompt
        // comes back only while the session still shows this same message, so a newer message
        // survives.
        QTimer::singleShot(1500, m_sessao, [sessao, texto] {
            if (sessao && sessao->mensagem() == texto)
                sessao->Imprime_display_anterior();
        });
    }
}

int TfrmVendedor::LocalizarVendedor()
{
    const QString texto = m_edit->text().trimmed();
    // m_unico is reset and the searched text recorded before querying, so a result of 0 or 2
    // leaves no unique match behind.
    m_pesquisado = texto;
    m_unico.reset();
    const QList<LinhaVendedor> linhas = procura(m_store, texto);
    if (linhas.isEmpty())
        return 0;
    if (linhas.size() > 1)
        return 2;
    m_unico = linhas.first();
    // The edit and m_pesquisado become the name, so a second Enter on the unchanged text matches
    // the check in edtVendedorEnter and goes straight to Confirmar.
    m_edit->setText(m_unico->nome);
    m_pesquisado = m_unico->nome;
    return 1;
}

void TfrmVendedor::LimpaCampos()
{
    m_edit->clear();
    m_unico.reset();
    m_pesquisado.clear();
}

void TfrmVendedor::edtVendedorEnter()
{
    const QString texto = m_edit->text().trimmed();
    if (texto.isEmpty()) {
        mensagem(QStringLiteral("Informe o Vendedor!"), true);
        ui::focusControl(m_edit);
        return;
    }
    // An unchanged text that already has its unique match skips a new query and moves on to
    // Confirmar.
    if (texto == m_pesquisado && m_unico) {
        ui::focusControl(m_confirmar);
        return;
    }
    switch (LocalizarVendedor()) {
    case 0:
        mensagem(QStringLiteral("Vendedor não encontrado!"), true);
        m_edit->clear();
        ui::focusControl(m_edit);
        return;
    case 2: {
        // If abreConsulta has been emptied, this case behaves like a cancelled search and returns
        // focus to the edit. The text is passed uppercased.
        const std::optional<LinhaVendedor> v = abreConsulta ? abreConsulta(this, texto.toUpper()) : std::nullopt;
        if (!v) {
            ui::focusControl(m_edit);
            return;
        }
        // The chosen code searched again, so the edit shows the name of exactly that salesperson.
        m_edit->setText(v->codigo);
        if (LocalizarVendedor() != 1) {
            // When the code search does not return exactly one match, the row chosen in the
            // consulta is used directly, keeping the edit text, m_unico and m_pesquisado
            // consistent for btnConfirmarClick.
            m_edit->setText(v->nome);
            m_unico = v;
            m_pesquisado = v->nome;
        }
        ui::focusControl(m_confirmar);
        return;
    }
    // Result 1: LocalizarVendedor has already shown the name.
    default:
        ui::focusControl(m_confirmar);
        return;
    }
}

void TfrmVendedor::btnConfirmarClick()
{
    // Only the salesperson shown in the edit is confirmed; nothing found, or a text typed after
    // the search, is refused.
    if (!m_unico || m_edit->text().trimmed() != m_unico->nome) {
        mensagem(QStringLiteral("Informe o Vendedor!"), true);
        ui::focusControl(m_edit);
        return;
    }
    // m_escolhido is set only here, so vendedorEscolhido stays empty unless Confirmar succeeded.
    m_escolhido = m_unico;
    accept();
}

bool TfrmVendedor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_edit) {
            mensagem(QStringLiteral("Informe o vendedor (Codigo/Nome)"), false);
            // On entering the edit, the customer display shows whatever text the edit holds.
            devices::DisplayCliente(m_edit->text(), QString());
        } else if (watched == m_confirmar) {
            mensagem(QStringLiteral("ENTER para confirmar o vendedor"), false);
        } else if (watched == m_cancelar) {
            mensagem(QStringLiteral("ENTER para cancelar o vendedor"), false);
        }
    } else if (event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        // Esc rejects from any filtered widget: the edit or either button.
        if (tecla == Qt::Key_Escape) {
            reject();
            return true;
        }
        // Enter is routed by widget, so it acts on each button like a click, and it is always
        // consumed.
        if (enter(tecla)) {
            if (watched == m_edit)
                edtVendedorEnter();
            else if (watched == m_confirmar)
                btnConfirmarClick();
            else if (watched == m_cancelar)
                reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace corvane::sale
