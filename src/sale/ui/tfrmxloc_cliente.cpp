/*
 * Provides customer lookup and consumer identification for a sale. Tfrmxloc_cliente queries
 * ClienteStore on every change of the search text, which it forces to uppercase. It lists the rows
 * through ModeloClientes and shows the current row's credit limit. It ends in one of four ways:
 * Cliente when a row is chosen (the row is also copied into the shared ClienteLocalizado),
 * SoDocumento when a valid document was typed, Limpo when the text was empty, or rejected with a
 * default result. Focus moves between the search edit and the grid, and m_gridFocado and the
 * FECHAR/VOLTAR label follow it, so Esc steps back from the grid and closes from the edit.
 * TfrmIdentifica collects an optional CPF/CNPJ, name and address, validating the document with
 * documentoValido.
 */
#include "sale/ui/tfrmxloc_cliente.h"

#include "core/texto.h"
#include "platform/ui/kdialog.h"
#include "platform/core/log.h"
#include "core/money.h"
#include "nfce/model/validation.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/focus.h"
#include "sale/store/sqlvenda.h"
#include "sale/ui/estilojanelas.h"
#include "sale/ui/modeloclientes.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace corvane::sale {

namespace {

bool enter(int tecla)
{
    return tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
}

// The mask applied to the digits, as far as they go.
QString aplicaMascara(const QString &digitos, const QString &mascara)
{
    // The mask is walked character by character: each '9' takes the next digit and any other
    // character is copied. The walk stops as soon as the digits run out, and surplus digits are
    // appended unmasked. For example, "12345" with "999.999.999-99" gives "123.45".
    QString r;
    int i = 0;
    for (const QChar c : mascara) {
        if (i >= digitos.size())
            break;
        r += c == QLatin1Char('9') ? digitos.at(i++) : c;
    }
    return r + digitos.mid(i);
}

} // namespace

ClienteLocalizadoPesquisa &ClienteLocalizado()
{
    // One function-local static is shared by every caller. escolheLinha fills it, and Fechar1Click
    // clears its code and name.
    static ClienteLocalizadoPesquisa c;
    return c;
}

QString formataDocumento(const QString &texto)
{
    const QString digitos = core::SoNumeros(texto);
    // The mask is chosen by the length of the trimmed input text, not by its digit count. Under 12
    // characters gets the CPF mask, so "12345678901" becomes "123.456.789-01".
    return texto.trimmed().size() < 12 ? aplicaMascara(digitos, QStringLiteral("999.999.999-99"))
                                       : aplicaMascara(digitos, QStringLiteral("99.999.999/9999-99"));
}

bool documentoValido(const QString &texto)
{
    // Only digits and the document's punctuation; the check digits decide.
    for (const QChar c : texto.trimmed())
        if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('/'))
            return false;
    // Any character other than a digit or . - / has already failed. Here the digit count decides
    // the check: 11 digits go to ValidarCPF, 14 go to ValidarCNPJ, and any other count is invalid.
    const QString formatado = formataDocumento(texto);
    const QString digitos = core::SoNumeros(formatado);
    return (digitos.size() == 11 && nfce::ValidarCPF(formatado))
           || (digitos.size() == 14 && nfce::ValidarCNPJ(formatado));
}

// --- Tfrmxloc_cliente ---

Tfrmxloc_cliente::Tfrmxloc_cliente(QWidget *parent, ClienteStore store, const QString &textoPesquisa)
    : QDialog(parent), m_store(std::move(store)), m_textoPesquisa(textoPesquisa)
{
    setObjectName(QStringLiteral("frmxloc_cliente"));
    setStyleSheet(QLatin1String(EstiloJanelaVenda));
    setWindowTitle(QStringLiteral(" CLIENTE | Localizar"));
    resize(1200, 640);
    auto *layout = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("CLIENTE | Localizar"), this);
    titulo->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
    layout->addWidget(titulo);
    auto *topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Localizar:"), this));
    m_loc = new QLineEdit(this);
    m_loc->setObjectName(QStringLiteral("loc"));
    m_loc->setStyleSheet(QStringLiteral("QLineEdit:focus { background: rgb(248, 250, 160); }"));
    topo->addWidget(m_loc, 1);
    m_btnCPF = new QPushButton(QStringLiteral("Usar somente CPF"), this);
    m_btnCPF->setObjectName(QStringLiteral("btnCPF"));
    m_btnCPF->setAutoDefault(false);
    topo->addWidget(m_btnCPF);
    // Esc's button: "FECHAR" closes the window, "VOLTAR" (while the grid has the keyboard) goes
    // back to the search text. It takes no focus, so a click leaves the grid focused.
    m_lvoltar = new QPushButton(QStringLiteral("FECHAR"), this);
    m_lvoltar->setObjectName(QStringLiteral("lvoltar"));
    m_lvoltar->setAutoDefault(false);
    m_lvoltar->setFocusPolicy(Qt::NoFocus);
    m_lvoltar->setStyleSheet(QStringLiteral("font-weight: bold;"));
    topo->addWidget(m_lvoltar);
    layout->addLayout(topo);

    // The query's columns, in its order, under the words a cashier reads.
    m_modelo = new ModeloClientes({{ModeloClientes::Codigo, QStringLiteral("Código")},
                                   {ModeloClientes::Cpf, QStringLiteral("CPF/CNPJ")},
                                   {ModeloClientes::Nome, QStringLiteral("Nome")},
                                   {ModeloClientes::Endereco, QStringLiteral("Endereço")},
                                   {ModeloClientes::Complemento, QStringLiteral("Complemento")},
                                   {ModeloClientes::Bairro, QStringLiteral("Bairro")},
                                   {ModeloClientes::Cidade, QStringLiteral("Cidade")},
                                   {ModeloClientes::Uf, QStringLiteral("UF")},
                                   {ModeloClientes::Cep, QStringLiteral("CEP")},
                                   {ModeloClientes::Situacao, QStringLiteral("Situação")},
                                   {ModeloClientes::Obs, QStringLiteral("Observação")},
                                   {ModeloClientes::Limite, QStringLiteral("Limite")},
                                   {ModeloClientes::Utilizado, QStringLiteral("Utilizado")},
                                   {ModeloClientes::Disponivel, QStringLiteral("Disponível")},
                                   {ModeloClientes::Atualizado, QStringLiteral("Atualizado em")},
                                   {ModeloClientes::PrecoAPrazo, QStringLiteral("Preço a prazo")},
                                   {ModeloClientes::PrecoAVista, QStringLiteral("Preço à vista")},
                                   {ModeloClientes::EndNum, QStringLiteral("Número")},
                                   {ModeloClientes::CodigoMunicipio, QStringLiteral("Cód. município")}},
                                  this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("GRID"));
    m_grid->setModel(m_modelo);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    // Limits column measuring in resizeColumnsToContents to 200 rows, so a long result list is not
    // scanned in full.
    m_grid->horizontalHeader()->setResizeContentsPrecision(200);
    layout->addWidget(m_grid, 1);

    auto *rodape = new QHBoxLayout;
    rodape->addWidget(new QLabel(QStringLiteral("Limite de Crédito:"), this));
    m_lbLimite = new QLabel(this);
    m_lbLimite->setObjectName(QStringLiteral("lbLimite"));
    m_lbLimite->setStyleSheet(QStringLiteral("font-weight: bold;"));
    rodape->addWidget(m_lbLimite);
    rodape->addStretch(1);
    rodape->addWidget(new QLabel(QStringLiteral("[ENTER] Selecionar   [F5] Pesquisa   [ESC] Fechar/Voltar"), this));
    layout->addLayout(rodape);

    m_menu = new QMenu(this);
    const struct
    {
        const char *texto;
        Qt::Key tecla;
    } itens[] = {{"Localizar por...", Qt::Key_F3},
                 {"Referência da Pesquisa", Qt::Key_F4},
                 {"Parâmetros da Pesquisa", Qt::Key_F5},
                 {"Fechar/Voltar", Qt::Key_Escape}};
    for (const auto &i : itens) {
        QAction *a = m_menu->addAction(QString::fromUtf8(i.texto));
        a->setShortcut(QKeySequence(i.tecla));
        a->setShortcutContext(Qt::WidgetShortcut); // the keys are handled by keyPressEvent
    }
    // A right-click anywhere on the dialog pops the menu at the cursor position.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { m_menu->popup(mapToGlobal(p)); });

    // Each change is searched immediately. Lowercase input is replaced by its uppercase form, and
    // the cursor is put back because setText would move it to the end.
    connect(m_loc, &QLineEdit::textChanged, this, [this](const QString &texto) {
        const QString maiusculo = texto.toUpper();
        if (maiusculo != texto) {
            const int cursor = m_loc->cursorPosition();
            m_loc->setText(maiusculo); // searches through the next change
            m_loc->setCursorPosition(cursor);
            return;
        }
        Pesquisa(texto);
    });
    connect(m_btnCPF, &QPushButton::clicked, this, &Tfrmxloc_cliente::btnCPFClick);
    connect(m_lvoltar, &QPushButton::clicked, this, &Tfrmxloc_cliente::Fechar1Click);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { escolheLinha(); });
    // Each change of the current row, whether by keyboard, click or a new search, refreshes the
    // credit limit label.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { atualizaLimite(); });
    m_loc->installEventFilter(this);
    m_grid->installEventFilter(this);
}

void Tfrmxloc_cliente::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The setup runs only on the first show.
    if (m_mostrada)
        return;
    m_mostrada = true;
    m_gridFocado = false;
    // Setting an initial text searches through textChanged. The grid takes the focus only when
    // that search found rows; otherwise the focus is left where it was.
    if (!m_textoPesquisa.isEmpty()) {
        m_loc->setText(m_textoPesquisa);
        if (m_modelo->rowCount() > 0) {
            m_grid->setCurrentIndex(m_modelo->index(0, 0));
            focaGrid();
        }
        return;
    }
    // With no initial text, no query runs. The grid is emptied and the search edit takes the
    // focus.
    m_modelo->setLinhas({});
    focaLoc();
}

void Tfrmxloc_cliente::Pesquisa(const QString &texto)
{
    QList<LinhaCliente> linhas;
    // A database error is logged, and the grid then shows an empty list.
    try {
        linhas = m_store.Pesquisa(texto);
    } catch (const sql::ErroBanco &e) {
        corvane::LogSemFalha(QStringLiteral("Localizar cliente: ") + e.texto);
    }
    m_modelo->setLinhas(linhas);
    m_grid->resizeColumnsToContents();
    if (!linhas.isEmpty())
        m_grid->setCurrentIndex(m_modelo->index(0, 0));
    // The label is refreshed for the new list, and it is blank when the list is empty.
    atualizaLimite();
}

void Tfrmxloc_cliente::atualizaLimite()
{
    const QModelIndex atual = m_grid->currentIndex();
    m_lbLimite->setText(atual.isValid() && atual.row() < m_modelo->rowCount()
                            ? core::formataValor(m_modelo->linhas().at(atual.row()).limite, 2)
                            : QString());
}

bool Tfrmxloc_cliente::eventFilter(QObject *watched, QEvent *event)
{
    // Focus events keep m_gridFocado and the FECHAR/VOLTAR label in step with where the keyboard
    // is.
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_loc) {
            m_gridFocado = false;
        } else if (watched == m_grid) {
            m_gridFocado = true;
            m_lvoltar->setText(QStringLiteral("VOLTAR"));
        }
    } else if (event->type() == QEvent::FocusOut && watched == m_grid) {
        m_gridFocado = false;
        m_lvoltar->setText(QStringLiteral("FECHAR"));
    } else if (event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        // Enter or Down in the search edit moves to the first row when there is one. The key is
        // consumed even with no rows, so it never reaches the dialog's own Enter handling.
        if (watched == m_loc && (enter(tecla) || tecla == Qt::Key_Down)) {
            if (m_modelo->rowCount() > 0) {
                m_grid->setCurrentIndex(m_modelo->index(0, 0));
                m_grid->selectRow(0);
                focaGrid();
            }
            return true;
        }
        if (watched == m_grid && enter(tecla)) {
            escolheLinha();
            return true;
        }
        // Esc in the grid only steps back to the search text, and the dialog stays open.
        if (watched == m_grid && tecla == Qt::Key_Escape) {
            focaLoc();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrmxloc_cliente::keyPressEvent(QKeyEvent *event)
{
    // This handles keys the filter did not consume. Esc is routed through Fechar1Click instead of
    // QDialog's reject, so ClienteLocalizado is cleared and focus in the grid still steps back
    // instead of closing.
    switch (event->key()) {
    case Qt::Key_F5:
        focaLoc();
        return;
    case Qt::Key_Escape:
        Fechar1Click();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void Tfrmxloc_cliente::Fechar1Click()
{
    // The focus widget is checked as well as the flag. The button takes no focus, so after a click
    // on it the grid is still the focus widget.
    if (m_gridFocado || focusWidget() == m_grid) {
        focaLoc();
        return;
    }
    // Only the shared code and name are cleared; the other ClienteLocalizado fields keep their
    // last values.
    ClienteLocalizado().codigo.clear();
    ClienteLocalizado().nome.clear();
    m_resultado = ResultadoLocCliente();
    // Called through QDialog directly, which closes the dialog as rejected.
    QDialog::reject();
}

void Tfrmxloc_cliente::focaGrid()
{
    ui::focusControl(m_grid);
    m_gridFocado = true;
    m_lvoltar->setText(QStringLiteral("VOLTAR"));
}

void Tfrmxloc_cliente::focaLoc()
{
    ui::focusControl(m_loc);
    m_gridFocado = false;
    m_lvoltar->setText(QStringLiteral("FECHAR"));
}

void Tfrmxloc_cliente::escolheLinha()
{
    const QModelIndex atual = m_grid->currentIndex();
    // Nothing happens when the grid has no valid current row.
    if (!atual.isValid() || atual.row() >= m_modelo->rowCount())
        return;
    const LinhaCliente &c = m_modelo->linhas().at(atual.row());
    ClienteLocalizadoPesquisa &l = ClienteLocalizado();
    // The code is stored as text, and the address joins street and district with two spaces, for
    // example "RUA A" and "CENTRO" give "RUA A  CENTRO".
    l.codigo = QString::number(c.codigo);
    l.nome = c.nome;
    l.endereco = c.endereco + QStringLiteral("  ") + c.bairro;
    l.cidade = c.cidade;
    l.uf = c.uf;
    l.cpf = c.cpf;
    m_resultado.tipo = ResultadoLocCliente::Cliente;
    m_resultado.cliente = c;
    accept();
}

void Tfrmxloc_cliente::btnCPFClick()
{
    const QString texto = m_loc->text();
    // With empty search text the result is Limpo and the dialog accepts.
    if (texto.isEmpty()) {
        m_resultado.tipo = ResultadoLocCliente::Limpo;
        accept();
        return;
    }
    // For an invalid document, clearing the edit runs a search for the empty text through
    // textChanged, and focus goes back to the edit.
    if (!documentoValido(texto)) {
        ui::KDialog(QStringLiteral("Documento inválido"), QStringLiteral("Corvanetek"), 1);
        m_loc->clear();
        focaLoc();
        return;
    }
    m_resultado.tipo = ResultadoLocCliente::SoDocumento;
    // The document is kept exactly as typed, not formatted.
    m_resultado.documento = texto;
    accept();
}

// --- TfrmIdentifica ---

TfrmIdentifica::TfrmIdentifica(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmIdentifica"));
    setStyleSheet(QLatin1String(EstiloJanelaVenda));
    setWindowTitle(QStringLiteral("Identificação do Consumidor"));
    auto *layout = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Identificação do Consumidor"), this);
    titulo->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
    layout->addWidget(titulo);
    auto *form = new QFormLayout;
    m_cpf = new QLineEdit(this);
    m_cpf->setObjectName(QStringLiteral("ed_cpf"));
    // 14 matches a CNPJ's digit count. The key filter lets only digits be typed here, so no
    // punctuation takes up room.
    m_cpf->setMaxLength(14);
    m_edNome = new QLineEdit(this);
    m_edNome->setObjectName(QStringLiteral("ed_nome"));
    m_edNome->setMaxLength(60);
    m_edNome->setMinimumWidth(380);
    m_edEndereco = new QLineEdit(this);
    m_edEndereco->setObjectName(QStringLiteral("ed_endereco"));
    m_edEndereco->setMaxLength(100);
    form->addRow(QStringLiteral("CPF/CNPJ:"), m_cpf);
    form->addRow(QStringLiteral("Nome:"), m_edNome);
    form->addRow(QStringLiteral("Endereço:"), m_edEndereco);
    layout->addLayout(form);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_ok->setObjectName(QStringLiteral("bt_ok"));
    m_cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("bt_cancelar"));
    for (QPushButton *b : {m_ok, m_cancelar}) {
        // With autoDefault off, Enter is left to eventFilter, which moves field by field.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    layout->addLayout(botoes);
    connect(m_ok, &QPushButton::clicked, this, &TfrmIdentifica::bt_okClick);
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    for (QWidget *w : {static_cast<QWidget *>(m_cpf), static_cast<QWidget *>(m_edNome),
                       static_cast<QWidget *>(m_edEndereco), static_cast<QWidget *>(m_ok)})
        w->installEventFilter(this);
}

void TfrmIdentifica::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Results are cleared on every show, so they stay empty unless Ok accepts with a valid
    // document.
    m_documento.clear();
    m_nome.clear();
    m_endereco.clear();
    ui::focusControl(m_cpf);
}

bool TfrmIdentifica::eventFilter(QObject *watched, QEvent *event)
{
    // The focus jump is queued so it runs after Qt finishes the current focus change. Leaving
    // because of a popup or a window switch, or toward Cancelar, is left alone.
    if (event->type() == QEvent::FocusOut) {
        // An empty document, or a name left empty, goes straight to Ok.
        auto *edit = qobject_cast<QLineEdit *>(watched);
        const auto motivo = static_cast<QFocusEvent *>(event)->reason();
        if ((watched == m_cpf || watched == m_edNome) && edit->text().isEmpty() && motivo != Qt::PopupFocusReason
            && motivo != Qt::ActiveWindowFocusReason && !m_cancelar->hasFocus())
            QMetaObject::invokeMethod(this, [this] { ui::focusControl(m_ok); }, Qt::QueuedConnection);
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    const int tecla = k->key();
    // In the document field, Esc rejects, and Enter moves to Ok when the field is empty, otherwise
    // to Nome.
    if (watched == m_cpf) {
        if (tecla == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (enter(tecla)) {
            ui::focusControl(m_cpf->text().isEmpty() ? static_cast<QWidget *>(m_ok) : m_edNome);
            return true;
        }
        // Only digits and Backspace.
        if (tecla == Qt::Key_Backspace || (tecla >= Qt::Key_0 && tecla <= Qt::Key_9 && k->text().size() == 1)
            || tecla == Qt::Key_Left || tecla == Qt::Key_Right || tecla == Qt::Key_Tab || tecla == Qt::Key_Backtab)
            return false;
        return true;
    }
    // An empty name skips the address and goes to Ok.
    if (watched == m_edNome && enter(tecla)) {
        ui::focusControl(m_edNome->text().isEmpty() ? static_cast<QWidget *>(m_ok) : m_edEndereco);
        return true;
    }
    if (watched == m_edEndereco && enter(tecla)) {
        ui::focusControl(m_ok);
        return true;
    }
    if (watched == m_ok && enter(tecla)) {
        bt_okClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmIdentifica::bt_okClick()
{
    const QString typed = m_cpf->text().trimmed();
    // An empty document accepts without saving the name or the address, so every result stays
    // empty.
    if (typed.isEmpty()) {
        accept();
        return;
    }
    // An invalid document shows an error and returns to the field. The dialog stays open.
    if (!documentoValido(typed)) {
        ui::dialogs().message({QStringLiteral("Erro"), QStringLiteral("Documento inválido!"), ui::MessageIcon::Error,
                               ui::MessageButtons::Ok});
        ui::focusControl(m_cpf);
        return;
    }
    // The document is stored formatted, for example "12345678901" becomes "123.456.789-01",
    // together with the name and address as typed.
    m_documento = formataDocumento(typed);
    m_nome = m_edNome->text();
    m_endereco = m_edEndereco->text();
    accept();
}

} // namespace corvane::sale
