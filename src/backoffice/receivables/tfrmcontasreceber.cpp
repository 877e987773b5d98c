/*
 * The receivables window. The operator finds a customer, an instalment code or a bank slip's
 * "nosso número". Its instalments are read from the server store, with their computed values, into
 * m_lista, and the grid, the totals under it and the selection band are redrawn from that list.
 * Marking rows feeds m_selecao. F2 and F3 check this terminal's till row, hand copies of the
 * selection, list, settings and customer to the payment window, and read the list again
 * afterwards. Pages 2 and 3 load the current row's receipts and sale items only when shown. Each
 * action catches the store's database errors and shows them through erroBanco.
 */
#include "backoffice/receivables/tfrmcontasreceber.h"
#include "core/relogio.h"

#include "core/texto.h"
#include "platform/ui/caixaentrada.h"
#include "backoffice/till/janelacaixa.h"
#include "backoffice/receivables/tfrmcontasreceber_pgto.h"
#include "core/money.h"
#include "platform/database/erro.h"
#include "platform/ui/dialogservice.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace corvane::backoffice::receivables {

namespace {

QString dinheiro(double v)
{
    return core::formataValor(v, 2);
}

QString dataTexto(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QTableWidget *criaGrid(QWidget *parent, const QString &nome, const QStringList &colunas)
{
    // A read-only grid that selects whole rows one at a time. Columns size to their contents and
    // the last one takes the rest of the width.
    auto *g = new QTableWidget(0, int(colunas.size()), parent);
    g->setObjectName(nome);
    g->setHorizontalHeaderLabels(colunas);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(22);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Columns from `primeiraNumerica` on are right-aligned as amounts. A value past the last column,
// such as the 99 the pick lists pass, aligns nothing.
void poeLinha(QTableWidget *g, int linha, const QStringList &valores, int primeiraNumerica)
{
    for (int c = 0; c < valores.size(); ++c) {
        auto *item = new QTableWidgetItem(valores[c]);
        if (c >= primeiraNumerica)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->setItem(linha, c, item);
    }
}

QLabel *valorRotulo(QWidget *parent, const QString &nome)
{
    auto *l = new QLabel(parent);
    l->setObjectName(nome);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(110);
    // Only the weight is set: the size follows the window's.
    QFont negrito;
    negrito.setBold(true);
    l->setFont(negrito);
    return l;
}

// The colour of a display state in the grid's "?" column.
QColor corSituacao(int s)
{
    // Each display state has its own colour in the "?" column and in the legend; any other state
    // is gray.
    switch (s) {
    case AVencer:
        return QColor(0x2e, 0x7d, 0x32);
    case VencendoHoje:
        return QColor(0xf9, 0xa8, 0x25);
    case Vencidas:
        return QColor(0xc6, 0x28, 0x28);
    case Pagas:
        return QColor(0x15, 0x65, 0xc0);
    case Credito:
        return QColor(0x6a, 0x1b, 0x9a);
    default:
        return QColor(Qt::gray);
    }
}

} // namespace

// --- pick lists ---

ListaEscolha::ListaEscolha(QWidget *parent, const QString &titulo, const QStringList &colunas,
                           const QList<QStringList> &linhas)
    : QDialog(parent)
{
    setWindowTitle(titulo);
    auto *layout = new QVBoxLayout(this);
    m_grid = criaGrid(this, QStringLiteral("grid"), colunas);
    m_grid->setRowCount(int(linhas.size()));
    for (int i = 0; i < linhas.size(); ++i)
        poeLinha(m_grid, i, linhas[i], 99);
    // The first row is current from the start, so Enter picks it without moving.
    if (!linhas.isEmpty())
        m_grid->setCurrentCell(0, 0);
    layout->addWidget(m_grid);
    resize(720, 320);
    m_grid->installEventFilter(this);
    // A double click picks its row and closes the list as accepted.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int linha) {
        m_escolhida = linha;
        accept();
    });
    m_grid->setFocus();
}

bool ListaEscolha::eventFilter(QObject *obj, QEvent *ev)
{
    if (obj == m_grid && ev->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(ev)->key();
        // Enter picks the current row. It returns -1 when the grid has no current row, which the
        // callers treat as no choice.
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            m_escolhida = m_grid->currentRow();
            accept();
            return true;
        }
        // Esc leaves escolhida at -1, which every caller reads as cancelled.
        if (k == Qt::Key_Escape) {
            m_escolhida = -1;
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

namespace {
QList<QStringList> linhasBoletos(const QList<Parcela> &parcelas)
{
    QList<QStringList> l;
    for (const Parcela &p : parcelas)
        l << QStringList{p.nossoNumero, p.codigo, p.codCliente, dataTexto(p.dataVencimento), p.documento,
                         dinheiro(p.valorAtual)};
    return l;
}
} // namespace

Tfrmcontasreceber_boleto_achado::Tfrmcontasreceber_boleto_achado(QWidget *parent, const QList<Parcela> &parcelas)
    : ListaEscolha(parent, QStringLiteral("Boletos Encontrados"),
                   {QStringLiteral("Nosso Número"), QStringLiteral("Venda/Nº"), QStringLiteral("Cliente"),
                    QStringLiteral("Vencimento"), QStringLiteral("Documento"), QStringLiteral("Vlr.Atual")},
                   linhasBoletos(parcelas)),
      m_parcelas(parcelas)
{
    setObjectName(QStringLiteral("frmcontasreceber_boleto_achado"));
}

QString Tfrmcontasreceber_boleto_achado::CodigoLocalizado() const
{
    const int i = escolhida();
    // A choice outside the list, including a cancel, answers an empty number.
    return i >= 0 && i < m_parcelas.size() ? m_parcelas[i].nossoNumero : QString();
}

// --- the receivables window ---

Tfrmcontasreceber::Tfrmcontasreceber(Ambiente &ambiente, QWidget *parent, QSqlDatabase servidor, QSqlDatabase local)
    : QDialog(parent), m_store(std::move(servidor)), m_ambiente(ambiente), m_local(std::move(local))
{
    setObjectName(QStringLiteral("frmcontasreceber"));
    setWindowTitle(QStringLiteral("CONTAS A RECEBER | Módulo de Consulta e Baixa"));
    auto *raiz = new QVBoxLayout(this);
    raiz->addWidget(criaTitulo(QStringLiteral("CONTAS A RECEBER"), this));

    auto *cab = new QGridLayout;
    m_edit1 = new QLineEdit(this);
    m_edit1->setObjectName(QStringLiteral("edit1"));
    m_localizar = criaBotao(QStringLiteral("..."), QStringLiteral("bt_localizar_cliente"), this);
    m_localizar->setToolTip(QStringLiteral("Localizar cliente (Ctrl+L)"));
    m_localizar->setFocusPolicy(Qt::NoFocus);
    m_edit3 = new QLineEdit(this);
    m_edit3->setObjectName(QStringLiteral("Edit3"));
    m_edit3->setReadOnly(true);
    m_edit3->setFocusPolicy(Qt::NoFocus);
    m_edit3->setMaximumWidth(90);
    m_edit2 = new QLineEdit(this);
    m_edit2->setObjectName(QStringLiteral("edit2"));
    m_edit2->setMaximumWidth(200);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("combo_situacao"));
    m_combo->addItems({QStringLiteral("Abertas"), QStringLiteral("Vencidas"), QStringLiteral("Recebidas"),
                       QStringLiteral("Todas")});
    cab->addWidget(new QLabel(QStringLiteral("Cliente:"), this), 0, 0);
    cab->addWidget(m_edit1, 0, 1);
    cab->addWidget(m_localizar, 0, 2);
    cab->addWidget(new QLabel(QStringLiteral("Código:"), this), 0, 3);
    cab->addWidget(m_edit3, 0, 4);
    cab->addWidget(new QLabel(QStringLiteral("Boleto:"), this), 0, 5);
    cab->addWidget(m_edit2, 0, 6);
    cab->addWidget(new QLabel(QStringLiteral("F10 | Situação:"), this), 0, 7);
    cab->addWidget(m_combo, 0, 8);
    cab->setColumnStretch(1, 1);
    raiz->addLayout(cab);
    auto *faixa = new QHBoxLayout;
    m_endereco = new QLabel(this);
    m_endereco->setObjectName(QStringLiteral("lb_endereco"));
    m_cpf = new QLabel(this);
    m_cpf->setObjectName(QStringLiteral("lb_cpf"));
    m_limite = new QLabel(this);
    m_limite->setObjectName(QStringLiteral("lb_limite"));
    faixa->addWidget(new QLabel(QStringLiteral("Endereço:"), this));
    faixa->addWidget(m_endereco, 1);
    faixa->addWidget(new QLabel(QStringLiteral("CPF/CNPJ:"), this));
    faixa->addWidget(m_cpf);
    faixa->addSpacing(16);
    faixa->addWidget(new QLabel(QStringLiteral("Limite:"), this));
    faixa->addWidget(m_limite);
    raiz->addLayout(faixa);

    m_paginas = new QTabWidget(this);
    m_paginas->setObjectName(QStringLiteral("paginas"));
    m_paginas->setFocusPolicy(Qt::NoFocus);
    // Page 1: the instalments.
    auto *p1 = new QWidget(m_paginas);
    auto *l1 = new QVBoxLayout(p1);
    m_grid = criaGrid(p1, QStringLiteral("grid"),
                      {QStringLiteral("S"), QStringLiteral("?"), QStringLiteral("Data Compra"), QStringLiteral("Venda/Nº"),
                       QStringLiteral("Vencimento"), QStringLiteral("Documento"), QStringLiteral("Vlr.Orignal"),
                       QStringLiteral("Vlr.Pago"), QStringLiteral("Vlr.Atual"), QStringLiteral("Juros/Multa"),
                       QStringLiteral("Dias"), QStringLiteral("Líquido")});
    l1->addWidget(m_grid, 1);
    auto *info = new QHBoxLayout;
    m_ultimoPagamento = new QLabel(p1);
    m_ultimoPagamento->setObjectName(QStringLiteral("lb_ultimo_pagamento"));
    m_tipo = new QLabel(p1);
    m_tipo->setObjectName(QStringLiteral("lb_tipo"));
    info->addWidget(new QLabel(QStringLiteral("Último Pagamento:"), p1));
    info->addWidget(m_ultimoPagamento);
    info->addSpacing(16);
    info->addWidget(new QLabel(QStringLiteral("Tipo:"), p1));
    info->addWidget(m_tipo);
    info->addStretch();
    m_faixaSelecao = new QWidget(p1);
    m_faixaSelecao->setObjectName(QStringLiteral("pnl_selecao"));
    m_faixaSelecao->setStyleSheet(QStringLiteral("background: #c62828; color: white;"));
    {
        QFont negrito;
        negrito.setBold(true);
        m_faixaSelecao->setFont(negrito);
    }
    auto *fs = new QHBoxLayout(m_faixaSelecao);
    fs->setContentsMargins(8, 2, 8, 2);
    fs->addWidget(new QLabel(QStringLiteral("Total das Prestações Selecionadas:"), m_faixaSelecao));
    m_totalSelecao = new QLabel(m_faixaSelecao);
    m_totalSelecao->setObjectName(QStringLiteral("lb_total_selecao"));
    m_contador = new QLabel(m_faixaSelecao);
    m_contador->setObjectName(QStringLiteral("lb_contador"));
    fs->addWidget(m_totalSelecao);
    fs->addWidget(m_contador);
    info->addWidget(m_faixaSelecao);
    l1->addLayout(info);
    auto *rodape = new QHBoxLayout;
    auto *banco = new QHBoxLayout;
    m_nossoNumero = new QPushButton(p1);
    m_nossoNumero->setObjectName(QStringLiteral("bt_nosso_numero"));
    m_nossoNumero->setFlat(true);
    m_nossoNumero->setFocusPolicy(Qt::NoFocus);
    m_nossoNumero->setToolTip(QStringLiteral("Clique aqui para alterar/incluir o Nosso Número..."));
    m_bancoInfo = new QLabel(p1);
    m_bancoInfo->setObjectName(QStringLiteral("lb_banco"));
    banco->addWidget(new QLabel(QStringLiteral("Nosso Número:"), p1));
    banco->addWidget(m_nossoNumero);
    banco->addWidget(m_bancoInfo);
    rodape->addLayout(banco);
    rodape->addStretch();
    auto *totais = new QGridLayout;
    m_subtotal = valorRotulo(p1, QStringLiteral("lb_subtotal"));
    m_juros = valorRotulo(p1, QStringLiteral("lb_juros"));
    m_valorTotal = valorRotulo(p1, QStringLiteral("lb_valor_total"));
    m_valorPago = valorRotulo(p1, QStringLiteral("lb_valor_pago"));
    m_valorOriginal = valorRotulo(p1, QStringLiteral("lb_valor_original"));
    m_credito = valorRotulo(p1, QStringLiteral("lb_credito"));
    const QList<QPair<QString, QLabel *>> t{{QStringLiteral("Subtotal:"), m_subtotal},
                                            {QStringLiteral("Juros:"), m_juros},
                                            {QStringLiteral("Valor Total:"), m_valorTotal},
                                            {QStringLiteral("Valor Original:"), m_valorOriginal},
                                            {QStringLiteral("Valor Pago:"), m_valorPago},
                                            {QStringLiteral("Crédito:"), m_credito}};
    for (int i = 0; i < t.size(); ++i) {
        // Three rows of labels: the first three pairs fill columns 0–1 and the next three fill
        // columns 2–3. For example, i = 4 (Valor Pago) lands in row 1, columns 2 and 3.
        totais->addWidget(new QLabel(t[i].first, p1), i % 3, (i / 3) * 2, Qt::AlignRight);
        totais->addWidget(t[i].second, i % 3, (i / 3) * 2 + 1);
    }
    rodape->addLayout(totais);
    l1->addLayout(rodape);
    m_paginas->addTab(p1, QStringLiteral("F1 | Relação de Contas"));
    // Page 2: the receipts of the current instalment.
    auto *p2 = new QWidget(m_paginas);
    auto *l2 = new QVBoxLayout(p2);
    m_parcelaInfo2 = new QLabel(p2);
    m_parcelaInfo2->setObjectName(QStringLiteral("lb_parcela_recebimentos"));
    l2->addWidget(m_parcelaInfo2);
    m_capaRecebimentos = new QLabel(p2);
    m_capaRecebimentos->setObjectName(QStringLiteral("lb_capa_recebimentos"));
    m_capaRecebimentos->setStyleSheet(QStringLiteral("font-size: 16pt; color: #c62828;"));
    l2->addWidget(m_capaRecebimentos);
    m_gridRecebimentos = criaGrid(p2, QStringLiteral("grid_recebimentos"),
                                  {QStringLiteral("DATA"), QStringLiteral("VALOR - R$")});
    l2->addWidget(m_gridRecebimentos, 1);
    m_detalheRecebimento = new QLabel(p2);
    m_detalheRecebimento->setObjectName(QStringLiteral("lb_detalhe_recebimento"));
    l2->addWidget(m_detalheRecebimento);
    m_paginas->addTab(p2, QStringLiteral("F7 | Recebimentos"));
    // Page 3: the products and services of the sale.
    auto *p3 = new QWidget(m_paginas);
    auto *l3 = new QVBoxLayout(p3);
    m_parcelaInfo3 = new QLabel(p3);
    m_parcelaInfo3->setObjectName(QStringLiteral("lb_parcela_produtos"));
    l3->addWidget(m_parcelaInfo3);
    m_capaProdutos = new QLabel(p3);
    m_capaProdutos->setObjectName(QStringLiteral("lb_capa_produtos"));
    m_capaProdutos->setStyleSheet(QStringLiteral("font-size: 16pt; color: #c62828;"));
    l3->addWidget(m_capaProdutos);
    l3->addWidget(new QLabel(QStringLiteral("Produtos"), p3));
    m_gridProdutos = criaGrid(p3, QStringLiteral("grid_produtos"),
                              {QStringLiteral("CÓDIGO"), QStringLiteral("PRODUTO"), QStringLiteral("UN."),
                               QStringLiteral("QTDE."), QStringLiteral("SERIAL"), QStringLiteral("UNITÁRIO"),
                               QStringLiteral("TOTAL"), QStringLiteral("CST"), QStringLiteral("ICMS")});
    l3->addWidget(m_gridProdutos, 2);
    l3->addWidget(new QLabel(QStringLiteral("Serviços"), p3));
    m_gridServicos = criaGrid(p3, QStringLiteral("grid_servicos"),
                              {QStringLiteral("CÓDIGO"), QStringLiteral("SERVIÇO"), QStringLiteral("VALOR"),
                               QStringLiteral("TÉCNICO")});
    l3->addWidget(m_gridServicos, 1);
    m_paginas->addTab(p3, QStringLiteral("F9 | Produtos"));
    raiz->addWidget(m_paginas, 1);

    auto *botoes = new QHBoxLayout;
    m_receber = criaBotao(QStringLiteral("F2 | Receber"), QStringLiteral("bt_receber"), this);
    m_liquidar = criaBotao(QStringLiteral("F3 | Liquidar"), QStringLiteral("bt_liquidar"), this);
    m_extornar = criaBotao(QStringLiteral("F6 | Extornar"), QStringLiteral("bt_extornar"), this);
    m_extrato = criaBotao(QStringLiteral("F8 | Extrato"), QStringLiteral("bt_extrato"), this);
    m_fechar = criaBotao(QStringLiteral("ESC | Fechar"), QStringLiteral("bt_fechar"), this);
    auto *legenda = criaBotao(QStringLiteral("? | Legenda"), QStringLiteral("bt_legenda"), this);
    // No button takes focus, so the keys stay with the edits and the grid that the event filter
    // watches.
    for (QPushButton *b : {m_receber, m_liquidar, m_extornar, m_extrato, legenda, m_fechar}) {
        b->setFocusPolicy(Qt::NoFocus);
        botoes->addWidget(b);
    }
    // The stretch goes after the fourth button, pushing Legenda and Fechar to the right edge.
    botoes->insertStretch(4);
    raiz->addLayout(botoes);
    resize(1100, 640);

    // Enter in the two search edits and Space or Enter in the grid are handled in eventFilter
    // before the widgets see them.
    m_edit1->installEventFilter(this);
    m_edit2->installEventFilter(this);
    m_grid->installEventFilter(this);
    connect(m_localizar, &QPushButton::clicked, this, [this] { botaoLocalizarClick(); });
    auto *ctrlL = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    connect(ctrlL, &QShortcut::activated, this, [this] { botaoLocalizarClick(); });
    // activated fires only on the operator's choice. F10 changes the index in code, so it calls
    // bfiltrarClick itself.
    connect(m_combo, &QComboBox::activated, this, [this] { bfiltrarClick(); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { alternaSelecao(); });
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { mostraLinhaAtual(); });
    // Only a click on the "?" header opens the legend.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int s) {
        if (s == 1)
            mostraLegenda();
    });
    // Pages 2 and 3 read the server each time they are shown, for the row current at that moment.
    connect(m_paginas, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 1)
            mostraRecebimentos();
        else if (i == 2)
            mostraProdutos();
    });
    connect(m_receber, &QPushButton::clicked, this, [this] { receberClick(); });
    connect(m_liquidar, &QPushButton::clicked, this, [this] { liquidarClick(); });
    connect(m_nossoNumero, &QPushButton::clicked, this, [this] { nossoNumeroClick(); });
    connect(legenda, &QPushButton::clicked, this, [this] { mostraLegenda(); });
    // In the grid the button reads "ESC | Retornar" and only moves focus back to the customer
    // field; anywhere else it closes the window.
    connect(m_fechar, &QPushButton::clicked, this, [this] {
        if (m_fechar->text() == QLatin1String("ESC | Retornar"))
            m_edit1->setFocus();
        else
            reject();
    });
    // The pop-up menu: its keys are the window's own (keyPressEvent); the entries the shop has
    // no operation for are shown and do nothing.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    const struct
    {
        const char *texto;
        std::function<void()> acao;
    } menu[] = {
        {"F1 | Relação de Contas", [this] { m_paginas->setCurrentIndex(0); }},
        {"F2 | Receber", [this] { receberClick(); }},
        {"F3 | Liquidar", [this] { liquidarClick(); }},
        {"F4 | Incluir", {}},
        {"F5 | Alterar", {}},
        {"Del | Excluir", {}},
        {"F6 | Extornar", {}},
        {"F7 | Recebimentos", [this] { m_paginas->setCurrentIndex(1); }},
        {"F8 | Relatórios", {}},
        {"F9 | Produtos", [this] { m_paginas->setCurrentIndex(2); }},
        {"F10 | Localizar", [this] {
             // Cycles Abertas → Vencidas → Recebidas → Todas → Abertas and searches again.
             m_combo->setCurrentIndex((m_combo->currentIndex() + 1) % m_combo->count());
             bfiltrarClick();
         }},
        {"F11 | Renegociar", {}},
        {"F12 | Gerar Boletos", {}},
        {"Ctrl+I | Imprimir Cheque", {}},
        {"ESC | Fechar", [this] { reject(); }},
    };
    for (const auto &item : menu) {
        auto *acao = new QAction(QString::fromUtf8(item.texto), this);
        if (item.acao)
            connect(acao, &QAction::triggered, this, item.acao);
        addAction(acao);
    }
    // Hides the selection band before the first show, since the selection starts empty.
    mostraSelecao();
}

QLabel *Tfrmcontasreceber::rotulo(const QString &nome) const
{
    // Finds a label by object name among the window's children; null when none has it.
    return findChild<QLabel *>(nome);
}

void Tfrmcontasreceber::showEvent(QShowEvent *ev)
{
    // On a large screen the list grows with it and its letters with it, so the amounts stay
    // readable from the till's chair.
    if (!m_dimensionada && screen()) {
        m_dimensionada = true;
        const QRect tela = screen()->availableGeometry();
        // Screens at least 1600 pixels wide get a font 1.3 times larger and a window of 80% of the
        // screen, centred. A 1920×1080 screen gives 1536×864.
        if (tela.width() >= 1600) {
            QFont f = font();
            f.setPointSizeF(f.pointSizeF() * 1.3);
            setFont(f);
            resize(int(tela.width() * 0.8), int(tela.height() * 0.8));
            move(tela.center() - rect().center());
        }
    }
    QDialog::showEvent(ev);
    // The settings are read again on every show. On a database error the previous settings stay,
    // the defaults on a first show.
    try {
        m_config = m_store.config();
    } catch (const db::DatabaseError &e) {
        erroBanco(e.message());
    }
    // Every show starts with an empty list and selection, and "Nosso Número" changes need approval
    // again.
    m_selecao.limpa();
    m_nossoNumeroLiberado = false;
    m_lista.clear();
    preencheGrid();
    mostraSelecao();
    m_edit1->setFocus();
}

void Tfrmcontasreceber::erroBanco(const QString &mensagem)
{
    ui::dialogs().error(QStringLiteral("Erro"), QStringLiteral("Houve erro no processamento!\r\n") + mensagem);
}

FiltroSituacao Tfrmcontasreceber::filtro() const
{
    // Any index outside 1–3 searches the open instalments.
    switch (m_combo->currentIndex()) {
    case 1:
        return FiltroSituacao::Vencidas;
    case 2:
        return FiltroSituacao::Recebidas;
    case 3:
        return FiltroSituacao::Todas;
    default:
        return FiltroSituacao::Abertas;
    }
}

void Tfrmcontasreceber::mostraCliente()
{
    // Without a customer only the address, CPF and limit are cleared; the name and code edits keep
    // their text.
    if (!m_cliente) {
        m_endereco->clear();
        m_cpf->clear();
        m_limite->clear();
        return;
    }
    const ClienteServidor &c = *m_cliente;
    m_edit1->setText(c.nome);
    m_edit3->setText(c.codigo);
    m_endereco->setText(c.endereco + QStringLiteral(" ") + c.bairro + QStringLiteral(" - ") + c.cidade +
                        QStringLiteral("/") + c.uf);
    m_cpf->setText(c.cpf);
    m_limite->setText(dinheiro(c.limite));
}

void Tfrmcontasreceber::escolheCliente(const QList<ClienteServidor> &clientes)
{
    QList<QStringList> linhas;
    for (const ClienteServidor &c : clientes)
        linhas << QStringList{c.codigo, c.nome, c.cpf, c.cidade + QStringLiteral("/") + c.uf};
    ListaEscolha lista(this, QStringLiteral("CLIENTE | Localizar"),
                       {QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("CPF/CNPJ"),
                        QStringLiteral("Cidade")},
                       linhas);
    lista.setObjectName(QStringLiteral("frmloc_cliente_servidor"));
    ui::dialogs().exec(lista);
    if (lista.escolhida() < 0) {
        m_edit1->setFocus();
        return;
    }
    m_cliente = clientes[lista.escolhida()];
    mostraCliente();
    bfiltrarClick();
}

void Tfrmcontasreceber::localizaCliente()
{
    const QString texto = m_edit1->text().trimmed();
    try {
        // The text padded with zeros to six characters is tried first as a customer code. When
        // that gives "000000" or no customer, the text is searched as a name.
        const QString codigo = core::StrZero(texto, 6);
        if (codigo != QLatin1String("000000")) {
            if (const std::optional<ClienteServidor> c = m_store.cliente(codigo)) {
                m_cliente = c;
                mostraCliente();
                bfiltrarClick();
                return;
            }
        }
        const QList<ClienteServidor> clientes = m_store.clientesPorNome(texto);
        // One match is taken at once; several open the pick list.
        if (clientes.isEmpty()) {
            ui::dialogs().message({QStringLiteral("Atenção!"), QStringLiteral("Cliente não encontrado!"),
                                   ui::MessageIcon::Error, ui::MessageButtons::Ok});
            m_edit1->setFocus();
            return;
        }
        if (clientes.size() == 1) {
            m_cliente = clientes.first();
            mostraCliente();
            bfiltrarClick();
            return;
        }
        escolheCliente(clientes);
    } catch (const db::DatabaseError &e) {
        erroBanco(e.message());
    }
}

void Tfrmcontasreceber::botaoLocalizarClick()
{
    try {
        // When the slip field has focus, the name search runs with an empty text instead of the
        // customer field's.
        escolheCliente(m_store.clientesPorNome(m_edit2->hasFocus() ? QString() : m_edit1->text().trimmed()));
    } catch (const db::DatabaseError &e) {
        erroBanco(e.message());
    }
}

bool Tfrmcontasreceber::aplicaBusca(const QList<Parcela> &parcelas)
{
    // The customer comes from the first instalment, so `parcelas` must not be empty. The answer is
    // always true.
    m_cliente = m_store.cliente(parcelas.first().codCliente);
    if (m_cliente)
        mostraCliente();
    m_lista = parcelas;
    return true;
}

void Tfrmcontasreceber::bfiltrarClick()
{
    const QDate hoje = core::hoje();
    try {
        m_config = m_store.config();
        // A name in the customer field wins over the slip field. The code comes from the chosen
        // customer, or from the read-only code field when none was found.
        if (!m_edit1->text().trimmed().isEmpty()) {
            mostraCliente();
            const QString codigo = m_cliente ? m_cliente->codigo : m_edit3->text();
            m_lista = m_store.parcelasCliente(codigo, filtro(), hoje, m_config);
            // A customer with nothing to list has desbloqueiaSemParcelasAbertas run for its code.
            if (m_lista.isEmpty())
                m_store.desbloqueiaSemParcelasAbertas(codigo);
        } else if (!m_edit2->text().trimmed().isEmpty()) {
            m_lista.clear();
            QString texto = m_edit2->text().trimmed();
            QList<Parcela> achadas;
            // A text without ';' or '/' is a "nosso número". Otherwise it is an instalment code,
            // with ';' turned into '/' and shown so: "123;2" becomes "123/2".
            if (!texto.contains(QLatin1Char(';')) && !texto.contains(QLatin1Char('/'))) {
                achadas = m_store.parcelasNossoNumero(texto, filtro(), hoje, m_config);
            } else {
                texto.replace(QLatin1Char(';'), QLatin1Char('/'));
                m_edit2->setText(texto);
                achadas = m_store.parcelasCodigo(texto, filtro(), hoje, m_config);
            }
            // Nothing found: the grid is emptied and focus goes back to the slip field, without
            // recomputing the totals or clearing the selection.
            if (achadas.isEmpty()) {
                ui::dialogs().message({QStringLiteral("Aviso"), QStringLiteral("Boleto não encontrado!"),
                                       ui::MessageIcon::Warning, ui::MessageButtons::Ok});
                preencheGrid();
                m_edit2->setFocus();
                return;
            }
            // One instalment is shown directly. With several, the operator picks one slip, and
            // only that slip's instalments are read again and shown.
            if (achadas.size() == 1) {
                aplicaBusca(achadas);
            } else {
                Tfrmcontasreceber_boleto_achado lista(this, achadas);
                ui::dialogs().exec(lista);
                const QString numero = lista.CodigoLocalizado();
                if (!numero.isEmpty()) {
                    m_edit2->setText(numero);
                    const QList<Parcela> doBoleto = m_store.parcelasNossoNumero(numero, filtro(), hoje, m_config);
                    if (!doBoleto.isEmpty())
                        aplicaBusca(doBoleto);
                }
            }
        }
    } catch (const db::DatabaseError &e) {
        erroBanco(e.message());
    }
    // Reached after every road, a database error included: the totals follow the new list, and the
    // selection restarts at zero with page 1 shown.
    mostraTotais(m_lista);
    m_selecao.limpa();
    preencheGrid();
    mostraSelecao();
    m_paginas->setCurrentIndex(0);
    m_grid->setFocus();
}

void Tfrmcontasreceber::mostraTotais(const QList<Parcela> &lista)
{
    const TotaisLista t = totaisLista(lista);
    m_juros->setText(dinheiro(t.juros));
    m_credito->setText(dinheiro(t.credito));
    m_valorTotal->setText(dinheiro(t.total));
    m_valorOriginal->setText(dinheiro(t.original));
    m_valorPago->setText(dinheiro(t.pago));
    m_subtotal->setText(dinheiro(t.subtotal()));
}

void Tfrmcontasreceber::preencheGrid()
{
    // The current row survives a redraw, clamped into the new list; an empty list leaves no
    // current row.
    const int atual = m_grid->currentRow();
    m_grid->setRowCount(int(m_lista.size()));
    for (int i = 0; i < m_lista.size(); ++i) {
        const Parcela &p = m_lista[i];
        poeLinha(m_grid, i,
                 {p.filtro == 1 ? QStringLiteral("☑") : QStringLiteral("☐"), QStringLiteral("●"),
                  dataTexto(p.dataEmissao), p.codigo, dataTexto(p.dataVencimento), p.documento,
                  dinheiro(p.valorOriginal), dinheiro(p.valorPago), dinheiro(p.valorAtual),
                  p.temJuros ? dinheiro(p.juros) : QString(), QString::number(p.dias), dinheiro(p.restante)},
                 6);
        m_grid->item(i, 0)->setTextAlignment(Qt::AlignCenter);
        m_grid->item(i, 1)->setTextAlignment(Qt::AlignCenter);
        m_grid->item(i, 1)->setForeground(corSituacao(p.situacao2));
        m_grid->item(i, 1)->setToolTip(legendaSituacao(p.situacao2));
    }
    if (!m_lista.isEmpty())
        m_grid->setCurrentCell(qBound(0, atual, int(m_lista.size()) - 1), 3);
    mostraLinhaAtual();
}

void Tfrmcontasreceber::mostraSelecao()
{
    m_totalSelecao->setText(QStringLiteral("R$ ") + dinheiro(m_selecao.total));
    m_contador->setText(QString::number(m_selecao.contador));
    // The band shows only when the selected total is non-zero, so a marked set that adds up to
    // 0.00 stays hidden.
    m_faixaSelecao->setVisible(m_selecao.total != 0);
}

void Tfrmcontasreceber::mostraLinhaAtual()
{
    const int i = m_grid->currentRow();
    if (i < 0 || i >= m_lista.size()) {
        m_ultimoPagamento->clear();
        m_tipo->clear();
        m_nossoNumero->setText(QStringLiteral("          "));
        m_bancoInfo->clear();
        return;
    }
    const Parcela &p = m_lista[i];
    m_ultimoPagamento->setText(dataTexto(p.dataPagamento));
    m_tipo->setText(p.tipo);
    m_nossoNumero->setText(p.nossoNumero.isEmpty() ? QStringLiteral("          ") : p.nossoNumero);
    m_nossoNumero->setStyleSheet(p.nossoNumero.isEmpty() ? QString()
                                                         : QStringLiteral("background: #fff59d; font-weight: bold;"));
}

void Tfrmcontasreceber::alternaSelecao()
{
    const int i = m_grid->currentRow();
    if (i < 0 || i >= m_lista.size())
        return;
    // The row's mark and the sums change together; only the mark cell is redrawn, and the rest of
    // the row keeps its values.
    m_selecao.alterna(m_lista[i]);
    m_grid->item(i, 0)->setText(m_lista[i].filtro == 1 ? QStringLiteral("☑") : QStringLiteral("☐"));
    mostraSelecao();
}

void Tfrmcontasreceber::liquidarClick()
{
    // Every listed row is marked, the grid redrawn, and the receipt opened for all of them.
    m_selecao.marcaTodas(m_lista);
    preencheGrid();
    mostraSelecao();
    receberClick();
}

void Tfrmcontasreceber::receberClick()
{
    // With a zero total, F2 first toggles the current row, so receiving from an unmarked list
    // takes the row under the cursor.
    if (m_selecao.total == 0)
        alternaSelecao();
    std::optional<CaixaServidor> caixa;
    try {
        caixa = m_store.caixa(m_ambiente.terminal().CodCaixa);
    } catch (const db::DatabaseError &e) {
        erroBanco(e.message());
        return;
    }
    // No till row of this terminal refuses as a closed till does: another till's row never
    // decides.
    if (!caixa || caixa->situacao != 1) {
        ui::dialogs().message({QStringLiteral("Atenção"), caixa ? mensagemCaixaFechado() : mensagemCaixaNaoEncontrado(),
                               ui::MessageIcon::Warning, ui::MessageButtons::Ok});
        return;
    }
    // The payment window gets copies of the selection, list, settings and customer, plus the
    // till's date; it cannot change this window's state directly.
    DadosPagamento d;
    d.selecao = m_selecao;
    d.config = m_config;
    d.lista = m_lista;
    d.cliente = m_cliente.value_or(ClienteServidor());
    d.textoCliente = m_edit1->text();
    d.dataCaixa = caixa->data;
    {
        // The payment window is destroyed at the end of this block, before the list is read again.
        Tfrmcontasreceber_pgto pgto(m_ambiente, this, m_store.banco(), m_local, d);
        ui::dialogs().exec(pgto);
    }
    // The list is read again whether the payment was recorded or cancelled, and the selection
    // restarts.
    bfiltrarClick();
}

void Tfrmcontasreceber::nossoNumeroClick()
{
    const int i = m_grid->currentRow();
    if (i < 0 || i >= m_lista.size())
        return;
    // Approval is asked once per show of the window; showEvent clears it.
    if (!m_nossoNumeroLiberado) {
        if (!m_ambiente.aprovacao().aprova(QStringLiteral("Alterar Nosso Número")))
            return;
        m_nossoNumeroLiberado = true;
    }
    QString numero = m_lista[i].nossoNumero;
    // A cancelled input writes nothing. The number is written trimmed and may be empty.
    if (!ui::CaixaEntrada(QStringLiteral("Alterar Boleto"), QStringLiteral("Informe o \"Nosso Número\":"), QString(),
                           numero, false))
        return;
    try {
        m_store.gravaNossoNumero(m_lista[i].codigo, numero.trimmed());
    } catch (const db::DatabaseError &e) {
        erroBanco(e.message());
    }
}

void Tfrmcontasreceber::mostraLegenda()
{
    QDialog legenda(this);
    legenda.setObjectName(QStringLiteral("pnl_legenda"));
    legenda.setWindowTitle(QStringLiteral("Legenda"));
    auto *l = new QVBoxLayout(&legenda);
    // The daily rate shows as money or as a percent, following the settings' interest mode.
    const QString taxa = m_config.emDinheiro() ? QStringLiteral("R$ ") + dinheiro(m_config.taxaJuros())
                                               : dinheiro(m_config.taxaJuros()) + QStringLiteral("%");
    l->addWidget(new QLabel(QStringLiteral("Taxa de Juros Diária: ") + taxa, &legenda));
    l->addWidget(new QLabel(QStringLiteral("Multa por Atraso: ") + dinheiro(m_config.multa) + QStringLiteral("%"),
                            &legenda));
    l->addWidget(new QLabel(QStringLiteral("Carência: ") + QString::number(m_config.carencia) +
                                QStringLiteral(" dia(s)"),
                            &legenda));
    // One line per display state, each in its grid colour, in the legend's order.
    for (int s : {AVencer, VencendoHoje, Vencidas, Pagas, Credito}) {
        auto *item = new QLabel(QStringLiteral("<span style='color:%1; font-size:14pt;'>●</span> %2")
                                    .arg(corSituacao(s).name(), legendaSituacao(s)),
                                &legenda);
        l->addWidget(item);
    }
    auto *fechar = criaBotao(QStringLiteral("Fechar"), QStringLiteral("bt_fechar_legenda"), &legenda);
    connect(fechar, &QPushButton::clicked, &legenda, &QDialog::accept);
    l->addWidget(fechar);
    fechar->setFocus();
    ui::dialogs().exec(legenda);
}

void Tfrmcontasreceber::mostraRecebimentos()
{
    // The page is cleared first, so a failed read leaves it empty rather than showing the previous
    // row.
    m_gridRecebimentos->setRowCount(0);
    m_detalheRecebimento->clear();
    const int i = m_grid->currentRow();
    if (i < 0 || i >= m_lista.size()) {
        m_parcelaInfo2->clear();
        m_capaRecebimentos->setText(QStringLiteral("Não tem nenhuma conta selecionada!"));
        return;
    }
    const Parcela &p = m_lista[i];
    m_parcelaInfo2->setText(QStringLiteral("Prestação: %1   Vencimento: %2   Documento: %3   Valor Original: %4   "
                                           "Valor Atual: %5")
                                .arg(p.codigo, dataTexto(p.dataVencimento), p.documento, dinheiro(p.valorOriginal),
                                     dinheiro(p.valorAtual)));
    QList<RecebimentoParcela> recebimentos;
    try {
        recebimentos = m_store.recebimentos(p.codigo, p.codCliente);
    } catch (const db::DatabaseError &e) {
        erroBanco(e.message());
        return;
    }
    m_capaRecebimentos->setText(recebimentos.isEmpty() ? QStringLiteral("Esta conta não possue nenhum recebimento!")
                                                       : QString());
    m_capaRecebimentos->setVisible(recebimentos.isEmpty());
    m_gridRecebimentos->setRowCount(int(recebimentos.size()));
    for (int r = 0; r < recebimentos.size(); ++r)
        poeLinha(m_gridRecebimentos, r, {dataTexto(recebimentos[r].data), dinheiro(recebimentos[r].valorPago)}, 1);
    // The lambda holds its own copy of the receipts, so it stays valid after this function
    // returns.
    auto detalhe = [this, recebimentos](int r) {
        if (r < 0 || r >= recebimentos.size())
            return;
        const RecebimentoParcela &x = recebimentos[r];
        m_detalheRecebimento->setText(
            QStringLiteral("Dinheiro: %1   Cheque AV: %2   Cheque AP: %3   Cartão: %4   Boleto/Dep: %5   "
                           "Lançado no: %6")
                .arg(dinheiro(x.dinheiro), dinheiro(x.chequeAV), dinheiro(x.chequeAP), dinheiro(x.cartao),
                     dinheiro(x.boleto),
                     x.caixaBanco == 2 ? QStringLiteral("Banco") : QStringLiteral("Caixa")));
    };
    // Every visit adds a handler, so the previous ones are removed first. Without this, earlier
    // rows' handlers would also fire.
    disconnect(m_gridRecebimentos, &QTableWidget::currentCellChanged, nullptr, nullptr);
    connect(m_gridRecebimentos, &QTableWidget::currentCellChanged, this, [detalhe](int r) { detalhe(r); });
    if (!recebimentos.isEmpty()) {
        m_gridRecebimentos->setCurrentCell(0, 0);
        detalhe(0);
    }
}

void Tfrmcontasreceber::mostraProdutos()
{
    m_gridProdutos->setRowCount(0);
    m_gridServicos->setRowCount(0);
    const int i = m_grid->currentRow();
    if (i < 0 || i >= m_lista.size()) {
        m_parcelaInfo3->clear();
        m_capaProdutos->setText(QStringLiteral("Não tem nenhuma conta selecionada!"));
        m_capaProdutos->show();
        return;
    }
    const Parcela &p = m_lista[i];
    m_parcelaInfo3->setText(QStringLiteral("Venda: %1   Vencimento: %2   Documento: %3   Valor Original: %4   "
                                           "Valor Atual: %5")
                                .arg(p.codVenda, dataTexto(p.dataVencimento), p.documento, dinheiro(p.valorOriginal),
                                     dinheiro(p.valorAtual)));
    // A sale code containing 's' is shortened to its first six characters before the products and
    // services are read.
    const QString s = p.codVenda.contains(QLatin1Char('s')) ? p.codVenda.left(6) : p.codVenda;
    try {
        const QList<ProdutoVenda> produtos = m_store.produtos(s, p.codCliente);
        const QList<ServicoVenda> servicos = m_store.servicos(s, p.codCliente);
        m_capaProdutos->hide();
        m_gridProdutos->setRowCount(int(produtos.size()));
        for (int r = 0; r < produtos.size(); ++r) {
            const ProdutoVenda &x = produtos[r];
            poeLinha(m_gridProdutos, r,
                     {x.codProduto, x.produto, x.unidade, core::formataValor(x.qtde, 3), x.serial,
                      dinheiro(x.unitario), dinheiro(x.total), x.cst, dinheiro(x.aliquota)},
                     3);
        }
        m_gridServicos->setRowCount(int(servicos.size()));
        for (int r = 0; r < servicos.size(); ++r)
            poeLinha(m_gridServicos, r, {servicos[r].codServico, servicos[r].servico, dinheiro(servicos[r].valor),
                                         servicos[r].tecnico},
                     2);
    } catch (const db::DatabaseError &) {
        m_capaProdutos->setText(QStringLiteral("Houve erro no filtro! Verifique os Dados!"));
        m_capaProdutos->show();
    }
}

void Tfrmcontasreceber::keyPressEvent(QKeyEvent *ev)
{
    switch (ev->key()) {
    case Qt::Key_F1:
        m_paginas->setCurrentIndex(0);
        m_grid->setFocus();
        return;
    case Qt::Key_F2:
        receberClick();
        return;
    case Qt::Key_F3:
        liquidarClick();
        return;
    case Qt::Key_F7:
        m_paginas->setCurrentIndex(1);
        m_gridRecebimentos->setFocus();
        return;
    case Qt::Key_F9:
        m_paginas->setCurrentIndex(2);
        m_gridProdutos->setFocus();
        return;
    case Qt::Key_F10:
        m_combo->setCurrentIndex((m_combo->currentIndex() + 1) % m_combo->count());
        bfiltrarClick();
        return;
    case Qt::Key_Escape:
        // Esc in the grid goes back to the customer field; anywhere else it closes the window.
        if (m_grid->hasFocus()) {
            m_edit1->setFocus();
            return;
        }
        reject();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(ev);
}

bool Tfrmcontasreceber::eventFilter(QObject *obj, QEvent *ev)
{
    if (ev->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(ev);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Enter in the customer field searches by code or name.
        if (obj == m_edit1 && enter) {
            localizaCliente();
            return true;
        }
        // Enter in an empty slip field moves focus back to the customer field instead of
        // searching.
        if (obj == m_edit2 && enter) {
            if (m_edit2->text().trimmed().isEmpty())
                m_edit1->setFocus();
            else
                bfiltrarClick();
            return true;
        }
        if (obj == m_grid) {
            if (k->key() == Qt::Key_Space) {
                alternaSelecao();
                return true;
            }
            if (enter) {
                receberClick();
                return true;
            }
        }
    } else if (ev->type() == QEvent::FocusIn) {
        if (obj == m_edit2) {
            m_edit1->clear();
            m_edit3->clear();
            m_cliente.reset();
        }
        // The close button's text follows the grid's focus, which also decides what the button
        // does.
        if (obj == m_grid)
            m_fechar->setText(QStringLiteral("ESC | Retornar"));
    } else if (ev->type() == QEvent::FocusOut && obj == m_grid) {
        m_fechar->setText(QStringLiteral("ESC | Fechar"));
    }
    // Every event, handled or not here, reaches the dialog's own filter unless it was consumed
    // above.
    return QDialog::eventFilter(obj, ev);
}

} // namespace corvane::backoffice::receivables
