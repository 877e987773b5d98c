/*
 * Price-lookup dialog and its stock window. TfrmPreco_consulta runs the session's ConsultaPreco on
 * the typed code or name and shows the item's name, price, promotion flag and photo. The found
 * item is kept in m_item for the stock window. Keys in the edit go through an event filter: F2
 * opens TfrmConsulta_Estoque, F8 the fiscal menu, Escape closes. The stock window reads corrected
 * stock and the catalogue load time from TelaVendaStore, then places itself next to its owner.
 * Both dialogs are built on the stack of an abre… function and run modally through ui::dialogs().
 */
#include "sale/ui/tfrmconsultapreco.h"
#include "sale/ui/painelvenda.h"

#include "devices/display/displaycliente.h"
#include "platform/ui/janelas.h"
#include "platform/core/log.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/focus.h"
#include "core/money.h"
#include "sale/core/formatos.h"
#include "sale/core/sessaovenda.h"
#include "platform/database/erro.h"
#include "sale/store/telavendastore.h"
#include "sale/ui/tfrmvenda.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace corvane::sale {

namespace {

// Shared by the reset timer to tell whether the message is still on screen.
const QString NaoEncontrado = QStringLiteral("Nenhum produto encontrado!");

QAction *acao(QMenu *menu, const char *nome, const QString &texto, Qt::Key tecla)
{
    QAction *a = menu->addAction(texto);
    a->setObjectName(QLatin1String(nome));
    // The shortcut is set, so the menu entry also shows its key.
    a->setShortcut(QKeySequence(tecla));
    a->setShortcutContext(Qt::WidgetShortcut); // the keys are dispatched by the event filter
    return a;
}

} // namespace

// --- TfrmConsulta_Estoque ---

TfrmConsulta_Estoque::TfrmConsulta_Estoque(QWidget *parent, const TelaVendaStore &store, int codigo,
                                           double estoque, const QString &unidade)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmConsulta_Estoque"));
    setWindowTitle(QStringLiteral("Estoque"));
    auto *layout = new QVBoxLayout(this);
    m_lbEstoque = new QLabel(this);
    m_lbEstoque->setObjectName(QStringLiteral("lb_estoque"));
    m_lbEstoque->setAlignment(Qt::AlignCenter);
    m_lbEstoque->setFrameShape(QFrame::Panel);
    QFont grande = m_lbEstoque->font();
    // Stock is shown at twice the base font size, in bold.
    grande.setPointSizeF(grande.pointSizeF() * 2);
    grande.setBold(true);
    m_lbEstoque->setFont(grande);
    layout->addWidget(m_lbEstoque, 1);
    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setSizeGripEnabled(false);
    layout->addWidget(m_status);
    // Sized as 44 characters by 8 lines of the dialog's font.
    ajustaAoConteudo(this, 44, 8);

    m_menu = new QMenu(this);
    connect(acao(m_menu, "Fechar1", QStringLiteral("Fechar"), Qt::Key_Escape), &QAction::triggered, this,
            &TfrmConsulta_Estoque::Fechar1Click);
    // A right-click opens the one-item menu at the pointer.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_menu->popup(mapToGlobal(p)); });

    // If the database fails, the passed-in stock is shown and the load date and time stay empty.
    double atual = estoque;
    QString dataCarga, horaCarga;
    try {
        atual = store.estoqueCorrigido(codigo, estoque);
        const CargaCatalogo carga = store.carga();
        dataCarga = carga.data;
        horaCarga = carga.hora;
    } catch (const db::DatabaseError &e) {
        corvane::Log(QStringLiteral("Consulta de estoque: ") + e.message());
    }
    m_lbEstoque->setText(core::formataValor(atual, 2) + QLatin1Char(' ') + unidade);
    m_status->showMessage(QStringLiteral("Atualizado em: ") + dataCarga + QStringLiteral(" às ") + horaCarga);
}

void TfrmConsulta_Estoque::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const QWidget *dono = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen *tela = dono ? dono->screen() : screen();
    // Without an owner window or screen, the window manager's placement stands.
    if (!dono || !tela)
        return;
    constexpr int Folga = 8;
    const QRect area = tela->availableGeometry();
    const QRect janelaDono = dono->frameGeometry();
    const QSize tamanho = frameGeometry().size();
    // Tried below the owner first. Example: owner frame bottom 599, free area rows 0–767, window
    // 200 high: 608 + 200 > 768; above gives 100 − 8 − 200 = −108 < 0, so y = 768 − 200 = 568.
    int y = janelaDono.bottom() + 1 + Folga;
    if (y + tamanho.height() > area.bottom() + 1)
        y = janelaDono.top() - Folga - tamanho.height() >= area.top() ? janelaDono.top() - Folga - tamanho.height()
                                                                       : area.bottom() + 1 - tamanho.height();
    // The upper bound is raised to at least the left edge, so a window wider than the screen still
    // sits at the left edge rather than giving qBound a reversed range.
    const int x = qBound(area.left(), janelaDono.center().x() - tamanho.width() / 2,
                         qMax(area.left(), area.right() + 1 - tamanho.width()));
    move(x, qMax(area.top(), y));
}

void TfrmConsulta_Estoque::Fechar1Click()
{
    reject();
}

void abreConsultaEstoque(QWidget *dono, const TelaVendaStore &store, int codigo, double estoque,
                         const QString &unidade)
{
    // Owned here, so the window is deleted when exec returns.
    auto janela = std::make_unique<TfrmConsulta_Estoque>(dono, store, codigo, estoque, unidade);
    ui::dialogs().exec(*janela);
}

// --- TfrmPreco_consulta ---

TfrmPreco_consulta::TfrmPreco_consulta(QWidget *parent, SessaoVenda &sessao, TelaVendaStore estoque)
    : QDialog(parent), m_sessao(sessao), m_estoque(std::move(estoque))
{
    setObjectName(QStringLiteral("frmPreco_consulta"));
    setWindowTitle(QStringLiteral("Consulta de Preço"));
    auto *layout = new QVBoxLayout(this);
    // Labels are added to the layout in the order this lambda is called.
    auto rotulo = [this, layout](const char *nome, const QString &texto) {
        auto *l = new QLabel(texto, this);
        l->setObjectName(QLatin1String(nome));
        layout->addWidget(l);
        return l;
    };
    m_lbStatus = rotulo("lb_status", QStringLiteral("Informe o Código Barras ou Nome do Produto..."));
    m_edBarra = new QLineEdit(this);
    m_edBarra->setObjectName(QStringLiteral("ed_barra"));
    layout->addWidget(m_edBarra);
    m_lbNomeProduto = rotulo("lb_nome_produto", QString());
    m_lbPreco = rotulo("lb_preco", QString());
    m_lbPreco->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lbPromocao = rotulo("lb_promocao", QStringLiteral("ATENÇÃO! PRODUTO EM PROMOÇÃO"));
    // Hidden until a found item carries the promotion flag.
    m_lbPromocao->hide();
    m_lbProduto = rotulo("lb_produto", QString());
    m_imgFoto = rotulo("img_foto", QString());

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    connect(acao(m_menu, "Estoque1", QStringLiteral("Estoque"), Qt::Key_F2), &QAction::triggered, this,
            &TfrmPreco_consulta::Estoque1Click);
    connect(acao(m_menu, "MenuFiscal2", QStringLiteral("Menu Fiscal"), Qt::Key_F8), &QAction::triggered, this,
            &TfrmPreco_consulta::MenuFiscal2Click);
    connect(acao(m_menu, "Retornar1", QStringLiteral("Retornar"), Qt::Key_Escape), &QAction::triggered, this,
            &TfrmPreco_consulta::Retornar1Click);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_menu->popup(mapToGlobal(p)); });

    // Filter before FormCreate, which sizes the window once all labels exist.
    m_edBarra->installEventFilter(this);
    FormCreate();
}

void TfrmPreco_consulta::FormCreate()
{
    // The name and the price read from a step away; the window holds a whole name.
    QFont nome = m_lbNomeProduto->font();
    // The name is 1.5× the base font and the price 1.6× the name: at 10 pt base, 15 pt and 24 pt.
    nome.setPointSizeF(nome.pointSizeF() * 1.5);
    nome.setBold(true);
    m_lbNomeProduto->setFont(nome);
    QFont preco = nome;
    preco.setPointSizeF(nome.pointSizeF() * 1.6);
    m_lbPreco->setFont(preco);
    ajustaAoConteudo(this, 70, 16);
    limpaFoto();
}

void TfrmPreco_consulta::limpaFoto()
{
    m_imgFoto->clear();
    m_imgFoto->hide();
}

bool TfrmPreco_consulta::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edBarra) {
        if (event->type() == QEvent::FocusIn) {
            ed_barraEnter();
        } else if (event->type() == QEvent::KeyPress) {
            auto *tecla = static_cast<QKeyEvent *>(event);
            // F2 and F8 count only without modifiers; they run even with an empty edit.
            if (tecla->modifiers() == Qt::NoModifier && tecla->key() == Qt::Key_F2) {
                Estoque1Click();
                return true;
            }
            if (tecla->modifiers() == Qt::NoModifier && tecla->key() == Qt::Key_F8) {
                MenuFiscal2Click();
                return true;
            }
            if (ed_barraKeyPress(tecla))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmPreco_consulta::ed_barraEnter()
{
    m_lbStatus->setText(QStringLiteral("Informe o Código Barras ou Nome do Produto..."));
    devices::DisplayCliente(QStringLiteral("Consulta de Preco"), QString());
}

bool TfrmPreco_consulta::ed_barraKeyPress(QKeyEvent *tecla)
{
    switch (tecla->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on an empty edit is swallowed without a lookup.
        if (!m_edBarra->text().isEmpty())
            consulta(m_edBarra->text());
        return true;
    case Qt::Key_Escape:
        Retornar1Click();
        return true;
    default:
        // The display gets the current text plus the pressed key's text; returning false still
        // lets the edit take the key.
        if (!tecla->text().isEmpty())
            devices::DisplayCliente(m_edBarra->text() + tecla->text(), QString());
        return false;
    }
}

void TfrmPreco_consulta::consulta(const QString &texto)
{
    // The sale's own lookup on the side: an item waiting in the sale's edits stays as it was.
    QByteArray imagem;
    const std::optional<TItemAtual> achado = m_sessao.ConsultaPreco(texto, &imagem);
    // On a miss m_item becomes a default item, and the emptied name below keeps F2 from using it.
    m_item = achado.value_or(TItemAtual{});
    if (achado) {
        const TItemAtual &item = m_item;
        m_lbNomeProduto->setText(item.produto);
        QPixmap foto;
        // Empty or unreadable image data leaves the photo hidden.
        if (!imagem.isEmpty() && foto.loadFromData(imagem)) {
            m_imgFoto->setPixmap(foto.scaled(240, 240, Qt::KeepAspectRatio));
            m_imgFoto->show();
        } else {
            limpaFoto();
        }
        const QString preco = core::formataValor(item.unitario, 2);
        m_lbPreco->setText(preco);
        m_lbPromocao->setVisible(item.promocao);
        devices::DisplayCliente(item.produto, QStringLiteral("Preco --> R$ ") + preco);
        // Selected so the next scan replaces the code.
        m_edBarra->selectAll();
        return;
    }
    limpaFoto();
    m_lbPreco->setText(QStringLiteral("---"));
    m_lbPromocao->hide();
    m_lbNomeProduto->clear();
    devices::DisplayCliente(QStringLiteral("A T E N C A O !"), NaoEncontrado);
    m_lbProduto->setText(NaoEncontrado);
    m_lbProduto->setStyleSheet(QStringLiteral("color: red;"));
    // The message goes after 1.5 s without holding the customer meanwhile.
    QTimer::singleShot(1500, this, [this] {
        // Cleared only if the label still shows the not-found text.
        if (m_lbProduto->text() == NaoEncontrado)
            m_lbProduto->clear();
    });
    m_edBarra->clear();
    devices::DisplayCliente(QStringLiteral("Consulta de Preco"), QString());
    ui::focusControl(m_edBarra);
    m_edBarra->selectAll();
}

void TfrmPreco_consulta::Estoque1Click()
{
    // No product name means no successful lookup yet, so no stock window opens.
    if (m_lbNomeProduto->text().isEmpty())
        return;
    abreConsultaEstoque(this, m_estoque, m_item.codproduto, m_item.estoque, m_item.unidade);
}

void TfrmPreco_consulta::MenuFiscal2Click()
{
    // Opened by its registered class name through the window registry.
    ui::Janelas::abrirModal(QStringLiteral("TfrmMenu_Fiscal"), this, QStringLiteral("Menu Fiscal"));
}

void TfrmPreco_consulta::Retornar1Click()
{
    reject();
}

void abreConsultaPreco(TfrmVenda &tela)
{
    // The sale window is the parent, and its session does the lookup.
    auto janela = std::make_unique<TfrmPreco_consulta>(&tela, tela.sessao(), tela.armazem().tela());
    ui::dialogs().exec(*janela);
}

} // namespace corvane::sale
