/*
 * Runs the product search: a table model formats each row the provider finds for the grid, and a
 * dialog turns typed text into a search, fills the grid and answers the code the operator confirms
 * with Enter or picks from the touch lists. The customer display follows the typing and the
 * results. The constructor builds the widgets and then FormCreate loads the touch groups;
 * showEvent searches once for text put in the edit before the window is shown. abrePesquisaProduto
 * finds the sale screen among the owner's ancestors, builds the dialog with that sale or without
 * one, runs it modally and returns the chosen code, and LocalizaComJanela is set back to 0 when
 * the window closes.
 */
#include "sale/ui/tfrmconsultaproduto.h"
#include "sale/ui/painelvenda.h"

#include "core/money.h"
#include "platform/database/consultas.h"
#include "devices/display/displaycliente.h"
#include "platform/ui/janelas.h"
#include "platform/core/log.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/focus.h"
#include "sale/core/sessaovenda.h"
#include "platform/database/erro.h"
#include "sale/ui/tfrmconsultapreco.h"
#include "sale/ui/tfrmvenda.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>
#include <memory>

namespace corvane::sale {

namespace {

// The search's title line: white (or the red of "nothing found") on the sale's dark blue.
const QString EstiloTitulo = QStringLiteral("color: %1; background: #1f3a5f; padding: 4px; font-weight: bold;");


} // namespace

// --- ModeloConsultaProduto ---

ModeloConsultaProduto::ModeloConsultaProduto(int coluna, QObject *parent)
    : QAbstractTableModel(parent), m_coluna(coluna)
{
}

// The whole model is reset rather than rows inserted, so attached views drop their current index
// and selection; PreencherGrid sets row 0 again afterwards.
void ModeloConsultaProduto::setLinhas(QList<LinhaConsultaProduto> linhas)
{
    beginResetModel();
    m_linhas = std::move(linhas);
    endResetModel();
}

int ModeloConsultaProduto::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows, and any valid parent answers 0, as Qt
    // expects of table models.
    return parent.isValid() ? 0 : int(m_linhas.size());
}

int ModeloConsultaProduto::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Colunas;
}

QVariant ModeloConsultaProduto::data(const QModelIndex &index, int role) const
{
    // An index kept from before setLinhas may point past the new list; it yields an empty value
    // instead of reading out of range.
    if (!index.isValid() || index.row() >= m_linhas.size())
        return {};
    const LinhaConsultaProduto &l = m_linhas.at(index.row());
    // Alignment is a separate role, so it is answered before the DisplayRole check; price and rate
    // are right-aligned so their decimals line up.
    if (role == Qt::TextAlignmentRole && (index.column() == Preco || index.column() == Aliquota))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // The Brazilian locale gives the rate a decimal comma, e.g. 18 shows as "18,00".
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    switch (index.column()) {
    case Codigo:
        // Codes are padded with zeros to 14 digits, e.g. 527 shows as "00000000000527", so they
        // line up and sort as text.
        return QString::number(l.codigo).rightJustified(14, QLatin1Char('0'));
    case Segunda:
        return l.segundaColuna;
    case Produto:
        return l.nome;
    case Unidade:
        return l.unidade;
    case Preco:
        return core::formataValor(l.preco, 2);
    case Estoque:
        return l.estoque;
    case ST:
        return l.st;
    case Aliquota:
        return br.toString(l.aliquota, 'f', 2);
    case IAT:
        return l.iat;
    case IPPT:
        return l.ippt;
    default:
        return {};
    }
}

QVariant ModeloConsultaProduto::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles fall back to the base class; the grid hides its vertical
    // header anyway.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Codigo:
        return QStringLiteral("Código");
    case Segunda:
        // The second column's header follows the setting given at construction: 1 gives the
        // reference, 2 reference/size/colour, any other value the barcode.
        return m_coluna == 1 ? QStringLiteral("Refêrência")
                             : m_coluna == 2 ? QStringLiteral("Ref/Tam/Cor") : QStringLiteral("Cód.Barras");
    case Produto:
        return QStringLiteral("Produto");
    case Unidade:
        return QStringLiteral("Un.");
    case Preco:
        return QStringLiteral("Preço");
    case Estoque:
        return QStringLiteral("Estoque");
    case ST:
        return QStringLiteral("ST");
    case Aliquota:
        return QStringLiteral("Alíq.");
    case IAT:
        return QStringLiteral("IAT");
    case IPPT:
        return QStringLiteral("IPPT");
    default:
        return {};
    }
}

// --- TfrmProduto_consulta ---

TfrmProduto_consulta::TfrmProduto_consulta(QWidget *parent, PostoCaixa &posto, const ArmazemVenda &armazem,
                                           SessaoVenda *sessao, int coluna)
    : QDialog(parent),
      m_posto(posto),
      m_provedor(armazem.consultaProduto(sessao ? sessao->DataMovimento : posto.caixa().DataMovimento, coluna)),
      m_sessao(sessao)
{
    // m_provedor was built in the initializer list with the sale's DataMovimento, or the till's
    // when no sale is given.
    setObjectName(QStringLiteral("frmProduto_consulta"));
    setWindowTitle(QStringLiteral("Pesquisa de produtos"));
    auto *layout = new QVBoxLayout(this);

    auto *topo = new QHBoxLayout;
    m_lbStatus = new QLabel(QStringLiteral("Informe o produto..."), this);
    m_lbStatus->setObjectName(QStringLiteral("lb_status"));
    m_imgsair = new QToolButton(this);
    m_imgsair->setObjectName(QStringLiteral("imgsair"));
    m_imgsair->setText(QStringLiteral("Sair"));
    m_imgsair->setFocusPolicy(Qt::NoFocus);
    topo->addWidget(m_lbStatus, 1);
    topo->addWidget(m_imgsair);
    layout->addLayout(topo);

    m_edBarra = new QLineEdit(this);
    m_edBarra->setObjectName(QStringLiteral("ed_barra"));
    layout->addWidget(m_edBarra);

    m_lbProduto = new QLabel(QStringLiteral("Pesquisa de produtos"), this);
    m_lbProduto->setObjectName(QStringLiteral("lb_produto"));
    m_lbProduto->setStyleSheet(EstiloTitulo.arg(QStringLiteral("white")));
    layout->addWidget(m_lbProduto);

    m_modelo = new ModeloConsultaProduto(coluna, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setModel(m_modelo);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    // The stock stays in each row, where F2 reads it, but is not shown in the grid.
    m_grid->setColumnHidden(ModeloConsultaProduto::Estoque, true);
    // Codes, prices and taxes as wide as their texts; the name takes the rest.
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setSectionResizeMode(ModeloConsultaProduto::Produto, QHeaderView::Stretch);
    layout->addWidget(m_grid, 1);

    auto *listas = new QHBoxLayout;
    m_lvGrupos = new QListWidget(this);
    m_lvGrupos->setObjectName(QStringLiteral("lvGrupos"));
    m_lvGrupos->setViewMode(QListView::IconMode);
    m_lvProdutos = new QListWidget(this);
    m_lvProdutos->setObjectName(QStringLiteral("lvProdutos"));
    listas->addWidget(m_lvGrupos);
    listas->addWidget(m_lvProdutos);
    layout->addLayout(listas);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *estoque = m_menu->addAction(QStringLiteral("Estoque"));
    estoque->setObjectName(QStringLiteral("Estoque1"));
    estoque->setShortcut(QKeySequence(Qt::Key_F2));
    estoque->setShortcutContext(Qt::WidgetShortcut); // the keys are dispatched by the event filter
    QAction *fiscal = m_menu->addAction(QStringLiteral("Menu Fiscal"));
    fiscal->setObjectName(QStringLiteral("MenuFiscal2"));
    fiscal->setShortcut(QKeySequence(Qt::Key_F8));
    fiscal->setShortcutContext(Qt::WidgetShortcut);
    connect(estoque, &QAction::triggered, this, &TfrmProduto_consulta::Estoque1Click);
    connect(fiscal, &QAction::triggered, this, &TfrmProduto_consulta::MenuFiscal2Click);
    // A right click anywhere on the dialog pops the menu up at the cursor.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_menu->popup(mapToGlobal(p)); });

    connect(m_imgsair, &QToolButton::clicked, this, &QDialog::reject);
    connect(m_lvGrupos, &QListWidget::itemClicked, this, &TfrmProduto_consulta::lvGruposClick);
    connect(m_lvProdutos, &QListWidget::itemClicked, this, &TfrmProduto_consulta::lvProdutosClick);
    // Focus and key events of the edit and the grid pass through eventFilter, which handles F2 and
    // F8 before either widget sees them.
    m_edBarra->installEventFilter(this);
    m_grid->installEventFilter(this);
    // The init-capture keeps its own copy of the store, so the stock window does not depend on
    // armazem outliving this constructor.
    mostraEstoque = [estoques = armazem.tela()](QWidget *dono, int codigo, double estoque, const QString &unidade) {
        abreConsultaEstoque(dono, estoques, codigo, estoque, unidade);
    };

    // Runs last because it fills or hides the lists created above.
    FormCreate();
}

TfrmProduto_consulta::~TfrmProduto_consulta() = default;

void TfrmProduto_consulta::FormCreate()
{
    // Wide enough for the code, the barcode, a whole name and the price.
    ajustaAoConteudo(this, 110, 30);
    m_codproduto = 0;
    // Only touch terminals keep the group and product lists; a database error while loading groups
    // is logged and leaves the list with the groups read so far.
    if (m_posto.terminal().hab_touch) {
        try {
            for (const auto &[codigo, grupo] : m_provedor.grupos()) {
                auto *item = new QListWidgetItem(grupo, m_lvGrupos);
                // The group code rides in UserRole for lvGruposClick.
                item->setData(Qt::UserRole, codigo);
            }
        } catch (const db::DatabaseError &e) {
            corvane::Log(QStringLiteral("Pesquisa de produtos: ") + e.message());
        }
    } else {
        m_lvGrupos->hide();
        m_lvProdutos->hide();
    }
}

void TfrmProduto_consulta::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent can fire again after a hide; m_mostrada limits the pre-filled search to the first
    // show.
    if (m_mostrada)
        return;
    m_mostrada = true;
    // Text set in ed_barra before exec, as abrePesquisaProduto does, is searched at once;
    // otherwise the cursor waits in the edit.
    if (!m_edBarra->text().isEmpty())
        LocalizarProduto(m_edBarra->text());
    else
        ui::focusControl(m_edBarra);
}

bool TfrmProduto_consulta::vendaAberta() const
{
    return m_sessao && m_sessao->EstadoCupom.aberto;
}

bool TfrmProduto_consulta::eventFilter(QObject *watched, QEvent *event)
{
    // Each time the edit gains focus, the status line and the customer display go back to the
    // prompt.
    if (event->type() == QEvent::FocusIn && watched == m_edBarra) {
        ed_barraEnter();
    } else if (event->type() == QEvent::KeyPress) {
        auto *tecla = static_cast<QKeyEvent *>(event);
        // F2 and F8 without modifiers work from the edit and the grid alike; returning true
        // consumes the key so the widget never sees it.
        if (tecla->key() == Qt::Key_F2 && tecla->modifiers() == Qt::NoModifier) {
            Estoque1Click();
            return true;
        }
        if (tecla->key() == Qt::Key_F8 && tecla->modifiers() == Qt::NoModifier) {
            MenuFiscal2Click();
            return true;
        }
        if (watched == m_edBarra && ed_barraKeyPress(tecla))
            return true;
        if (watched == m_grid && gridKeyPress(tecla))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmProduto_consulta::ed_barraEnter()
{
    m_lbStatus->setText(QStringLiteral("Informe o Produto..."));
    devices::DisplayCliente(QStringLiteral("Informe o Produto"), QString());
}

bool TfrmProduto_consulta::ed_barraKeyPress(QKeyEvent *tecla)
{
    switch (tecla->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on an empty edit does nothing but is still consumed; otherwise LocalizaComJanela
        // is 1 only while a sale is open, and the text is searched upper-cased.
        if (!m_edBarra->text().isEmpty()) {
            if (m_sessao)
                m_sessao->LocalizaComJanela = vendaAberta() ? 1 : 0;
            LocalizarProduto(m_edBarra->text().toUpper());
        }
        return true;
    // Esc in the edit closes the window without a choice, so codproduto stays 0.
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        // Printable keys are echoed to the customer display before the edit inserts them: text
        // "78" plus key "9" shows "789". Returning false lets the edit insert the character.
        if (!tecla->text().isEmpty())
            devices::DisplayCliente(m_edBarra->text() + tecla->text(), QString());
        return false;
    }
}

bool TfrmProduto_consulta::gridKeyPress(QKeyEvent *tecla)
{
    switch (tecla->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const QModelIndex atual = m_grid->currentIndex();
        // Enter accepts only a row whose code is positive; a row with code 0 or less leaves the
        // window open, and the key is consumed either way.
        if (m_modelo->rowCount() > 0 && atual.isValid()) {
            const int codigo = m_modelo->linhas().at(atual.row()).codigo;
            if (codigo > 0) {
                m_codproduto = codigo;
                accept();
            }
        }
        return true;
    }
    // Esc in the grid goes back to the edit instead of closing the window.
    case Qt::Key_Escape:
        ui::focusControl(m_edBarra);
        return true;
    default:
        return false;
    }
}

void TfrmProduto_consulta::LocalizarProduto(const QString &referencia)
{
    // No product's name, reference or barcode is longer than the name column: a longer text is
    // told as such, kept for the operator to shorten, and never sent to the database.
    constexpr int TamanhoMaximo = 120;
    // The length is measured after trimming, so surrounding spaces do not count toward the 120.
    if (referencia.trimmed().size() > TamanhoMaximo) {
        PreencherGrid({});
        m_lbProduto->setText(QStringLiteral("Texto muito longo! Use até %1 caracteres.").arg(TamanhoMaximo));
        m_lbProduto->setStyleSheet(EstiloTitulo.arg(QStringLiteral("#ff5050")));
        ui::focusControl(m_edBarra);
        m_edBarra->selectAll();
        return;
    }
    // A database error counts as an empty result and shows "nothing found"; when the provider
    // answers no list at all, the grid and title stay as they were.
    std::optional<QList<LinhaConsultaProduto>> linhas;
    try {
        linhas = m_provedor.LocalizarProduto(referencia);
    } catch (const db::DatabaseError &e) {
        corvane::Log(QStringLiteral("Pesquisa de produtos: ") + e.message());
        linhas = QList<LinhaConsultaProduto>();
    }
    if (!linhas)
        return;
    PreencherGrid(*linhas);
    if (linhas->isEmpty())
        mostraNaoEncontrado();
}

void TfrmProduto_consulta::mostraNaoEncontrado()
{
    devices::DisplayCliente(QStringLiteral("A T E N C A O !"), QStringLiteral("Nenhum produto encontrado!"));
    m_lbProduto->setText(QStringLiteral("Nenhum produto encontrado!"));
    m_lbProduto->setStyleSheet(EstiloTitulo.arg(QStringLiteral("#ff5050")));
    // The message goes back after 1.5 s without holding the operator meanwhile.
    QTimer::singleShot(1500, this, [this] {
        // The timer is tied to this window, and it restores the title only if it still shows this
        // message, so a newer message such as "too long" is not wiped.
        if (m_lbProduto->text() != QLatin1String("Nenhum produto encontrado!"))
            return;
        m_lbProduto->setText(QStringLiteral("Pesquisa de produtos"));
        m_lbProduto->setStyleSheet(EstiloTitulo.arg(QStringLiteral("white")));
    });
    // The edit is cleared so the operator types the search again.
    m_edBarra->clear();
    devices::DisplayCliente(QStringLiteral("Pesquisa de produtos"), QString());
    ui::focusControl(m_edBarra);
    m_edBarra->selectAll();
}

void TfrmProduto_consulta::PreencherGrid(const QList<LinhaConsultaProduto> &linhas)
{
    // An empty list just clears the grid; a non-empty one is counted on the customer display, e.g.
    // 3 rows show "3 PRODUTOS ENCONTRADOS!".
    m_modelo->setLinhas(linhas);
    if (!linhas.isEmpty())
        devices::DisplayCliente(QString::number(linhas.size()) + QStringLiteral(" PRODUTOS ENCONTRADOS!"), QString());
    if (m_modelo->rowCount() > 0) {
        // The first row is made current and focused, so Enter chooses it at once; with no rows,
        // focus stays where it was.
        m_grid->setCurrentIndex(m_modelo->index(0, ModeloConsultaProduto::Codigo));
        m_grid->selectRow(0);
        ui::focusControl(m_grid);
    }
}

void TfrmProduto_consulta::lvGruposClick(QListWidgetItem *item)
{
    if (!item)
        return;
    // The product list is rebuilt for each group clicked; a database error leaves it with the
    // products read so far.
    m_lvProdutos->clear();
    try {
        for (const auto &[codigo, nome] : m_provedor.produtosDoGrupo(item->data(Qt::UserRole).toInt())) {
            auto *p = new QListWidgetItem(nome, m_lvProdutos);
            p->setData(Qt::UserRole, codigo);
        }
    } catch (const db::DatabaseError &e) {
        corvane::Log(QStringLiteral("Pesquisa de produtos: ") + e.message());
    }
}

void TfrmProduto_consulta::lvProdutosClick(QListWidgetItem *item)
{
    if (!item)
        return;
    // The code stored in UserRole by lvGruposClick becomes the answer, and the window closes at
    // once.
    m_codproduto = item->data(Qt::UserRole).toInt();
    accept();
}

void TfrmProduto_consulta::Estoque1Click()
{
    const QModelIndex atual = m_grid->currentIndex();
    // Without a current row, or without mostraEstoque, F2 does nothing.
    if (!atual.isValid() || atual.row() >= m_modelo->rowCount() || !mostraEstoque)
        return;
    const LinhaConsultaProduto &l = m_modelo->linhas().at(atual.row());
    mostraEstoque(this, l.codigo, l.estoque, l.unidade);
}

void TfrmProduto_consulta::MenuFiscal2Click()
{
    // The fiscal menu is refused while a sale is open; otherwise it opens modally by its
    // registered name.
    if (vendaAberta()) {
        ui::dialogs().message({QStringLiteral("Atenção"),
                               QStringLiteral("Existe uma venda aberta! Favor finalizar para acessar o menu fiscal!"),
                               ui::MessageIcon::Warning, ui::MessageButtons::Ok});
        return;
    }
    ui::Janelas::abrirModal(QStringLiteral("TfrmMenu_Fiscal"), this, QStringLiteral("Menu Fiscal"));
}

void TfrmProduto_consulta::done(int resultado)
{
    // accept, reject and Esc all end here, so LocalizaComJanela does not stay at 1 after the
    // window closes.
    if (m_sessao)
        m_sessao->LocalizaComJanela = 0;
    QDialog::done(resultado);
}

int colunaConsultaProdutos(const ArmazemVenda &armazem)
{
    QString aviso;
    // ArmazemVenda reports a stored setting it could not read through aviso; the operator sees it,
    // and the column it returned is still used.
    const int coluna = armazem.colunaConsultaProdutos(&aviso);
    if (!aviso.isEmpty())
        ui::dialogs().error(QStringLiteral("Erro"), aviso);
    return coluna;
}

int abrePesquisaProduto(AmbienteVenda &ambiente, QWidget *dono, const QString &texto)
{
    // The sale in progress, when the window is opened from the sale screen or one of its windows.
    TfrmVenda *tela = nullptr;
    // Walks up the parents from dono to the first TfrmVenda, so a window opened from a child of
    // the sale screen still finds the sale.
    for (QWidget *w = dono; w && !tela; w = w->parentWidget())
        tela = qobject_cast<TfrmVenda *>(w);
    SessaoVenda *sessao = tela ? &tela->sessao() : nullptr;
    // With the sale screen, its own store and column setting are used; without it, a store on the
    // local database, whose setting is read here.
    const ArmazemVenda armazem = tela ? tela->armazem() : ArmazemVenda(ambiente.bancoLocal());

    // Freed when the search ends; the sale reads only the chosen code.
    const int coluna = tela ? tela->colunaConsultaProdutos() : colunaConsultaProdutos(armazem);
    auto janela = std::make_unique<TfrmProduto_consulta>(dono, ambiente, armazem, sessao, coluna);
    janela->ed_barra()->setText(texto);
    ui::dialogs().exec(*janela);
    // The code is read before the unique_ptr frees the window at the end of the function.
    const int codigo = janela->codproduto();
    if (sessao)
        sessao->LocalizaComJanela = 0;
    return codigo;
}

} // namespace corvane::sale
