/*
 * Customer search dialog with three focus stages: the search edit, the result grid, and a card
 * floating over the grid. An event filter on each stage routes key presses to a handler that
 * swallows the keys it uses. Enter in the edit fills the grid through the store; Enter on the grid
 * reads the customer again by code and either accepts it at once (direct mode) or shows its card.
 * Enter on the card accepts, and Escape steps back one stage. Every stage also echoes to the pole
 * display and the status label.
 */
#include "sale/ui/tfrmcliente_consulta.h"

#include "devices/display/displaycliente.h"
#include "platform/core/log.h"
#include "core/money.h"
#include "platform/ui/focus.h"
#include "sale/store/sqlvenda.h"
#include "sale/ui/estilojanelas.h"
#include "sale/ui/modeloclientes.h"

#include <QFormLayout>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane::sale {

namespace {

// The not-found text doubles as a marker: the reset timer acts only while the label still holds
// it.
const QString TextoStatus = QStringLiteral("Informe o Código, CPF ou Nome do Cliente...");
const QString TextoConsulta = QStringLiteral("Consulta de Cliente");
const QString TextoNaoEncontrado = QStringLiteral("Nenhum cliente encontrado!");

// Both the main Return key and the keypad Enter count.
bool enter(int tecla)
{
    return tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
}

} // namespace

TfrmCliente_consulta::TfrmCliente_consulta(QWidget *parent, ClienteStore store)
    : QDialog(parent), m_store(std::move(store))
{
    setObjectName(QStringLiteral("frmCliente_consulta"));
    setStyleSheet(QLatin1String(EstiloJanelaVenda));
    setWindowTitle(QStringLiteral("Consulta de Cliente"));
    resize(1000, 600);
    auto *layout = new QVBoxLayout(this);

    m_lbStatus = new QLabel(TextoStatus, this);
    m_lbStatus->setObjectName(QStringLiteral("lb_status"));
    layout->addWidget(m_lbStatus);
    m_edCliente = new QLineEdit(this);
    m_edCliente->setObjectName(QStringLiteral("ed_cliente"));
    layout->addWidget(m_edCliente);
    m_lbCliente = new QLabel(TextoConsulta, this);
    m_lbCliente->setObjectName(QStringLiteral("lb_cliente"));
    m_lbCliente->setStyleSheet(QStringLiteral("color: white; background: #1f3b5a; padding: 4px; font-weight: bold;"));
    layout->addWidget(m_lbCliente);

    // Columns in display order: code, name, CPF/CNPJ, address.
    m_modelo = new ModeloClientes({{ModeloClientes::Codigo, QStringLiteral("Código")},
                                   {ModeloClientes::Nome, QStringLiteral("Nome")},
                                   {ModeloClientes::Cpf, QStringLiteral("CPF/CNPJ")},
                                   {ModeloClientes::Endereco, QStringLiteral("Endereço")}},
                                  this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setModel(m_modelo);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Every column fits its content except the name, which takes the spare width; sizing looks at
    // up to 200 rows.
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setResizeContentsPrecision(200);
    layout->addWidget(m_grid, 1);

    // The card floats over the grid while it is shown.
    m_card = new QFrame(this);
    // The card is not added to the dialog's layout; setGeometry below places it in dialog
    // coordinates over the grid.
    m_card->setObjectName(QStringLiteral("pn_cliente_info"));
    m_card->setFrameShape(QFrame::Box);
    m_card->setAutoFillBackground(true);
    m_card->setStyleSheet(QStringLiteral("QFrame#pn_cliente_info { background: #fffbe6; }"
                                         "QLabel { font-family: monospace; font-size: 12pt; color: #10233a; }"));
    auto *form = new QFormLayout(m_card);
    const struct
    {
        const char *nome;
        const char *legenda;
    } campos[] = {
        {"lb_nome", "Nome......:"},         {"lb_cpf", "CPF/CNPJ..:"},       {"lb_endereco", "Endereço..:"},
        {"lb_bairro", "Bairro....:"},       {"lb_complemento", "Complement:"}, {"lb_cidade", "Cidade/UF.:"},
        {"lb_cadastro", "Cadastro..:"},     {"lb_limite", "Limite....:"},    {"lb_utilizado", "Utilizado.:"},
        {"lb_disponivel", "Disponível:"},   {"lb_atualizado", "Atualizado em :"},
    };
    // One value label per entry, named after the entry so rotulo() can find it; the legend becomes
    // the row caption.
    for (const auto &c : campos) {
        auto *valor = new QLabel(m_card);
        valor->setObjectName(QLatin1String(c.nome));
        form->addRow(QString::fromUtf8(c.legenda), valor);
    }
    m_edit1 = new QLineEdit(m_card);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setFixedSize(1, 1); // holds the focus while the card is shown
    form->addRow(m_edit1);
    auto *rodape = new QLabel(QStringLiteral("[ENTER] Selecionar    [ESC] Retornar a Pesquisa"), m_card);
    form->addRow(rodape);
    m_card->setGeometry(33, 155, 620, 330);
    m_card->hide();

    // The three focus holders share this dialog's eventFilter.
    m_edCliente->installEventFilter(this);
    m_grid->installEventFilter(this);
    m_edit1->installEventFilter(this);
}

QLabel *TfrmCliente_consulta::rotulo(const char *nome) const
{
    // Returns null for a name not in the card's table.
    return m_card->findChild<QLabel *>(QLatin1String(nome));
}

void TfrmCliente_consulta::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show does the setup, so showing the dialog again keeps its state.
    if (m_mostrada)
        return;
    m_mostrada = true;
    ui::focusControl(m_edCliente);
    // Text put into ed_cliente() before showing is searched at once, untrimmed, unlike the Enter
    // path.
    if (!m_edCliente->text().isEmpty())
        LocalizarCliente(m_edCliente->text());
}

bool TfrmCliente_consulta::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_edCliente) {
            m_lbStatus->setText(TextoStatus);
            devices::DisplayCliente(QStringLiteral("Consulta de Cliente (Nome/Codigo/CPF)"), QString());
        } else if (watched == m_grid) {
            m_lbStatus->setText(QStringLiteral("Escolha o cliente e pressione [ENTER] para selecionar..."));
        }
    } else if (event->type() == QEvent::FocusOut && watched == m_edit1) {
        // Leaving the card's holder (a click elsewhere) hides the card.
        QTimer::singleShot(0, this, [this] {
            if (m_card->isVisible() && !m_edit1->hasFocus())
                escondeCartao();
        });
    } else if (event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        if (watched == m_edCliente)
            return ed_clienteKeyPress(tecla) || QDialog::eventFilter(watched, event);
        if (watched == m_grid)
            return gridKeyPress(tecla) || QDialog::eventFilter(watched, event);
        if (watched == m_edit1)
            return cardKeyPress(tecla) || QDialog::eventFilter(watched, event);
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmCliente_consulta::ed_clienteKeyPress(int tecla)
{
    if (enter(tecla)) {
        // An empty or blank entry only clears the grid.
        LocalizarCliente(m_edCliente->text().trimmed());
        return true;
    }
    // Escape in the search edit closes the whole dialog with no choice.
    if (tecla == Qt::Key_Escape) {
        reject();
        return true;
    }
    return false;
}

bool TfrmCliente_consulta::gridKeyPress(int tecla)
{
    if (enter(tecla)) {
        const QModelIndex atual = m_grid->currentIndex();
        // Enter with no valid row is swallowed and does nothing.
        if (!atual.isValid() || atual.row() >= m_modelo->rowCount())
            return true;
        const int codigo = m_modelo->linhas().at(atual.row()).codigo;
        // Codes of zero or below are not looked up.
        if (codigo <= 0)
            return true;
        std::optional<LinhaCliente> c;
        // A database error is logged and treated as no customer, so Enter does nothing.
        try {
            c = m_store.cliente(codigo);
        } catch (const sql::ErroBanco &e) {
            corvane::LogSemFalha(QStringLiteral("Consulta de clientes: ") + e.texto);
        }
        if (!c)
            return true;
        if (m_direto) {
            // In direct mode the card is skipped and the fresh record is the answer.
            m_escolhido = c;
            accept();
            return true;
        }
        mostraCartao(*c);
        return true;
    }
    if (tecla == Qt::Key_Escape) {
        ui::focusControl(m_edCliente);
        // Back in the edit with its text selected, so new typing replaces the old search.
        m_edCliente->selectAll();
        return true;
    }
    return false;
}

bool TfrmCliente_consulta::cardKeyPress(int tecla)
{
    if (enter(tecla)) {
        // m_noCartao holds the record the card shows.
        m_escolhido = m_noCartao;
        accept();
        return true;
    }
    if (tecla == Qt::Key_Escape) {
        escondeCartao();
        ui::focusControl(m_grid);
        return true;
    }
    // Every other key is swallowed so the tiny holder edit never collects text.
    return true; // the card takes no typing
}

void TfrmCliente_consulta::LocalizarCliente(const QString &texto)
{
    // Cleared first, so a failed or empty search leaves no stale rows.
    m_modelo->setLinhas({});
    if (texto.isEmpty())
        return;
    QList<LinhaCliente> linhas;
    try {
        // On a database error the list stays empty and the not-found path runs.
        linhas = m_store.LocalizarCliente(texto);
    } catch (const sql::ErroBanco &e) {
        corvane::LogSemFalha(QStringLiteral("Consulta de clientes: ") + e.texto);
    }
    if (linhas.isEmpty()) {
        mostraNaoEncontrado();
        return;
    }
    // One match sends its name, CPF and address to the pole display; several send the count, for
    // example "3 CLIENTES ENCONTRADOS!".
    if (linhas.size() == 1)
        devices::DisplayCliente(linhas.first().nome,
                            QStringLiteral("CPF: ") + linhas.first().cpf + QStringLiteral(" END:") + linhas.first().endereco);
    else
        devices::DisplayCliente(QString::number(linhas.size()) + QStringLiteral(" CLIENTES ENCONTRADOS!"), QString());
    m_modelo->setLinhas(linhas);
    // The first row is made current and focused, so a second Enter opens it.
    m_grid->setCurrentIndex(m_modelo->index(0, 0));
    m_grid->selectRow(0);
    ui::focusControl(m_grid);
}

void TfrmCliente_consulta::mostraNaoEncontrado()
{
    devices::DisplayCliente(QStringLiteral("A T E N C A O !"), TextoNaoEncontrado);
    m_lbCliente->setText(TextoNaoEncontrado);
    m_lbCliente->setStyleSheet(QStringLiteral("color: red; background: #1f3b5a; padding: 4px; font-weight: bold;"));
    // After 1.5 s the header goes back to its title, unless something has replaced the text
    // meanwhile, such as a card's name.
    QTimer::singleShot(1500, this, [this] {
        if (m_lbCliente->text() != TextoNaoEncontrado)
            return;
        m_lbCliente->setText(TextoConsulta);
        m_lbCliente->setStyleSheet(QStringLiteral("color: white; background: #1f3b5a; padding: 4px; font-weight: bold;"));
    });
    // The edit is cleared and refocused for the next try.
    m_edCliente->clear();
    devices::DisplayCliente(QStringLiteral("Consulta de Cliente (Nome/Codigo/CPF)"), QString());
    ui::focusControl(m_edCliente);
}

void TfrmCliente_consulta::mostraCartao(const LinhaCliente &c)
{
    m_noCartao = c;
    m_lbCliente->setText(c.nome);
    rotulo("lb_nome")->setText(c.nome);
    rotulo("lb_cpf")->setText(c.cpf);
    rotulo("lb_endereco")->setText(c.endereco);
    rotulo("lb_bairro")->setText(c.bairro);
    rotulo("lb_complemento")->setText(c.complemento);
    rotulo("lb_cidade")->setText(c.cidade + QLatin1Char('/') + c.uf);
    QLabel *cadastro = rotulo("lb_cadastro");
    cadastro->setText(c.situacao);
    // Situação "1" shows blue, "3" red, and anything else black.
    cadastro->setStyleSheet(c.situacao == QLatin1String("1")   ? QStringLiteral("color: blue;")
                            : c.situacao == QLatin1String("3") ? QStringLiteral("color: red;")
                                                               : QStringLiteral("color: black;"));
    rotulo("lb_limite")->setText(core::formataValor(c.limite, 2));
    rotulo("lb_utilizado")->setText(core::formataValor(c.utilizado, 2));
    QLabel *disponivel = rotulo("lb_disponivel");
    disponivel->setText(core::formataValor(c.disponivel, 2));
    // Zero or negative available credit shows red, positive green.
    disponivel->setStyleSheet(c.disponivel <= 0 ? QStringLiteral("color: red;") : QStringLiteral("color: green;"));
    rotulo("lb_atualizado")->setText(c.atualizado);
    m_card->show();
    m_card->raise();
    m_lbStatus->setText(QStringLiteral("[ENTER] Selecionar [ESC] Retornar a Pesquisa"));
    devices::DisplayCliente(QStringLiteral("[ENTER] Selecionar"), QStringLiteral("[ESC] Retornar a Pesquisa"));
    // Focus goes to the 1×1 holder, so every key now reaches cardKeyPress.
    ui::focusControl(m_edit1);
}

void TfrmCliente_consulta::escondeCartao()
{
    m_card->hide();
    // Cleared so a hidden card can never be accepted later.
    m_noCartao.reset();
}

} // namespace corvane::sale
