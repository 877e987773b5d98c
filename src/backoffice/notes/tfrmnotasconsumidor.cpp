/*
 * Shows a full-screen list of this terminal's issued NFC-e, filtered by period and situation, with
 * each row coloured by its legend. Its buttons run the AcoesNotas actions on the current row. The
 * window is itself the TelaNotas those actions talk to, giving them message dialogs, the
 * justification box and the bottom panel. The AcoesNotas is built on the first action, either from
 * what usaComponente supplied or from the Ambiente's component. m_linhas holds the listed rows in
 * grid order, so grid row r shows m_linhas[r]; naLinha and linhaAtual rely on that.
 */
#include "backoffice/notes/tfrmnotasconsumidor.h"
#include "core/relogio.h"

#include "platform/ui/caixaentrada.h"
#include "platform/ui/kdialog.h"
#include "sale/nfce/configuracaonfce.h"
#include "nfce/emission/component/fiscalnfe.h"
#include "platform/core/paths.h"
#include "sale/nfce/nfceprograma.h"
#include "sale/ui/cancelamentovenda.h"
#include "backoffice/till/operacoescaixa.h"
#include "core/money.h"
#include "platform/ui/dialogservice.h"
#include "backoffice/till/janelacaixa.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QPainter>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvane::backoffice::notes {

namespace {

// The current row keeps its legend colour and is framed instead, so its state stays readable.
class LinhaComLegenda : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Selection and focus are removed from the state, so the cell is painted with its own legend
    // background. Each cell of the current row then gets a 2-pixel line along its top edge,
    // shifted one pixel inward, and along its bottom edge.
    void paint(QPainter *pintor, const QStyleOptionViewItem &opcao, const QModelIndex &indice) const override
    {
        QStyleOptionViewItem o(opcao);
        const bool atual = o.state & QStyle::State_Selected;
        o.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        QStyledItemDelegate::paint(pintor, o, indice);
        if (!atual)
            return;
        pintor->save();
        pintor->setPen(QPen(QColor(0x1F, 0x3A, 0x5F), 2));
        pintor->drawLine(o.rect.topLeft() + QPoint(0, 1), o.rect.topRight() + QPoint(0, 1));
        pintor->drawLine(o.rect.bottomLeft(), o.rect.bottomRight());
        pintor->restore();
    }
};

} // namespace

// The grid stays empty until Filtrar runs. The window is frameless and maximised, and showEvent
// stretches it over the screen.
TfrmNotasconsumidor::TfrmNotasconsumidor(Ambiente &ambiente, QWidget *parent, QSqlDatabase db)
    : QDialog(parent), m_ambiente(ambiente), m_db(bancoCaixa(ambiente, db))
{
    setObjectName(QStringLiteral("frmNotasconsumidor"));
    setWindowTitle(QStringLiteral("Notas Fiscais de Consumidor Final"));
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowState(Qt::WindowMaximized);

    QLayout *topo = criaTopoLista(QStringLiteral("Notas Fiscais de Vendas"), this);

    m_inicio = new QDateEdit(core::hoje());
    m_fim = new QDateEdit(core::hoje());
    for (QDateEdit *d : {m_inicio, m_fim}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    // The entries are in the order of the Situacao values 0 to 3, because Filtrar casts the
    // current index straight to Situacao. Reordering them would change the filter applied.
    m_situacao = new QComboBox;
    m_situacao->addItems({QStringLiteral("Todas"), QStringLiteral("Canceladas"),
                          QStringLiteral("Em Contingencia(Não Enviada)"), QStringLiteral("Emitidas em Contingencia")});
    auto *filtrar = new QPushButton(QStringLiteral("Filtrar"));
    filtrar->setObjectName(QStringLiteral("bt_filtrar"));
    connect(filtrar, &QPushButton::clicked, this, &TfrmNotasconsumidor::Filtrar);
    auto *erro = new QPushButton(QStringLiteral("Ver erro envio."));
    erro->setObjectName(QStringLiteral("bt_erro"));
    connect(erro, &QPushButton::clicked, this, &TfrmNotasconsumidor::VerErroEnvio);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"));
    cancelar->setObjectName(QStringLiteral("bt_cancelar_nfce"));
    connect(cancelar, &QPushButton::clicked, this, &TfrmNotasconsumidor::Cancelar);
    auto *danfe = new QPushButton(QStringLiteral("Imprimir Danfe"));
    danfe->setObjectName(QStringLiteral("bt_imprimir_danfe"));
    connect(danfe, &QPushButton::clicked, this, &TfrmNotasconsumidor::ImprimirDanfe);
    auto *consultar = new QPushButton(QStringLiteral("Consultar Entrega"));
    consultar->setObjectName(QStringLiteral("bt_consultar_entrega"));
    connect(consultar, &QPushButton::clicked, this, &TfrmNotasconsumidor::ConsultarEntrega);
    // Present, not shown: the sale's own sending of contingency notes is the usual road.
    m_btEnviar = new QPushButton(QStringLiteral("Enviar"));
    m_btEnviar->setObjectName(QStringLiteral("bt_enviar"));
    m_btEnviar->setVisible(false);
    connect(m_btEnviar, &QPushButton::clicked, this, &TfrmNotasconsumidor::Enviar);
    auto *filtro = new QHBoxLayout;
    filtro->addWidget(new QLabel(QStringLiteral("Período de")));
    filtro->addWidget(m_inicio);
    filtro->addWidget(new QLabel(QStringLiteral("a")));
    filtro->addWidget(m_fim);
    filtro->addWidget(new QLabel(QStringLiteral("Situação")));
    filtro->addWidget(m_situacao);
    filtro->addWidget(filtrar);
    filtro->addStretch();
    for (QPushButton *b : {cancelar, danfe, consultar, m_btEnviar, erro})
        filtro->addWidget(b);

    // The six columns match, in order, the six texts Filtrar builds for each row.
    m_grid = new QTableWidget(0, 6);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Cod Venda"), QStringLiteral("Série"),
                                       QStringLiteral("Número"), QStringLiteral("Nome do Cliente"),
                                       QStringLiteral("Total Venda")});
    // The grid is read-only, with one whole row selectable at a time.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->setItemDelegate(new LinhaComLegenda(m_grid));
    m_grid->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    // Moving to another row refreshes the supervisor line on the bottom panel.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { linhaAtual(); });

    auto *legenda = new QHBoxLayout;
    legenda->addWidget(new QLabel(QStringLiteral("Legenda")));
    const std::pair<const char *, Legenda> itens[] = {{"Cancelada", Legenda::Cancelada},
                                                      {"Autorizada", Legenda::Autorizada},
                                                      {"Não enviada", Legenda::NaoEnviada},
                                                      {"Contingencia", Legenda::Contingencia}};
    // The legend swatches use the same corLegenda colours as the rows.
    for (const auto &[texto, l] : itens) {
        auto *rotulo = new QLabel(QString::fromUtf8(texto));
        rotulo->setStyleSheet(QStringLiteral("background:%1; color:black; padding:2px 8px;").arg(corLegenda(l).name()));
        legenda->addWidget(rotulo);
    }
    legenda->addStretch();

    m_mensagem = new QLabel;
    m_mensagem->setObjectName(QStringLiteral("MenCaption"));
    m_mensagem->setFrameShape(QFrame::Panel);
    m_mensagem->setMinimumHeight(28);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addLayout(filtro);
    layout->addWidget(m_grid, 1);
    layout->addLayout(legenda);
    layout->addWidget(m_mensagem);

    auto *sair = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(sair, &QShortcut::activated, this, &QDialog::reject);
}

TfrmNotasconsumidor::~TfrmNotasconsumidor() = default;

void TfrmNotasconsumidor::usaComponente(corvane::nfce::TFiscalNFe &fiscal, ContextoNotas contexto)
{
    // Drops any existing actions object, so the next action builds one with this component and
    // context. A non-null m_fiscal also makes acoes() skip the Ambiente set-up.
    m_acoes.reset();
    m_fiscal = &fiscal;
    m_contexto = std::move(contexto);
}

// Returns the cached actions object when there is one. Otherwise it takes the component from the
// Ambiente and fills the context from the terminal and the program. A missing component returns
// nullptr and leaves m_fiscal null, so the next action tries again.
AcoesNotas *TfrmNotasconsumidor::acoes()
{
    if (m_acoes)
        return m_acoes.get();
    if (!m_fiscal) {
        // The program's component, set up from this terminal's parameters before every action,
        // and the sale's NFC-e sender for contingency notes.
        corvane::nfce::TFiscalNFe *fiscal = m_ambiente.componenteNFCe();
        if (!fiscal)
            return nullptr;
        Ambiente *a = &m_ambiente;
        // m_programa owns the sender that m_contexto.envio points into, so it has to live as long
        // as the actions object. The callbacks below keep a pointer to m_ambiente.
        m_programa = a->novoNFCePrograma();
        m_fiscal = fiscal;
        m_contexto.codCaixa = a->terminal().CodCaixa;
        m_contexto.portaImpressora = a->caixa().PortaImpressora;
        m_contexto.configurar = [a] { a->configuraNFCe(); };
        // DadosEmitente is read again each time the issuer is asked for.
        m_contexto.emitente = [] { return std::pair{sale::nfce::DadosEmitente().cnpj, sale::nfce::DadosEmitente().ie}; };
        m_contexto.aprovaSupervisor = [a] { return a->aprovacao().aprova(QStringLiteral("Cancelar NFC-e")); };
        m_contexto.senhaSupervisor = [a] { return a->sessao().SenhaSupervisor; };
        m_contexto.envio = &m_programa->envio();
        m_contexto.arquivoLog = programPath(QStringLiteral("logNotasOffline.txt"));
        m_contexto.prazoCancelamentoMinutos = sale::contextoCancelamentoPrograma(m_ambiente, sale::TelaVendaStore(m_db)).prazoMinutos;
    }
    // The window passes itself as the screen the actions talk to.
    TelaNotas &tela = *this;
    m_acoes = std::make_unique<AcoesNotas>(m_db, *m_fiscal, tela, m_contexto);
    return m_acoes.get();
}

void TfrmNotasconsumidor::naLinha(bool (AcoesNotas::*acao)(const LinhaNota &), bool atualiza)
{
    const int i = m_grid->currentRow();
    if (i < 0 || i >= m_linhas.size())
        return;
    // The row is copied, because the refresh below replaces m_linhas.
    const LinhaNota linha = m_linhas[i];
    // Exceptions that escape an action, such as database errors, are logged, the panel is cleared
    // and the text is shown. The action's boolean result is ignored, so the refresh runs whether
    // or not it succeeded.
    try {
        AcoesNotas *a = acoes();
        if (!a) {
            mensagem(QStringLiteral("NFC-e não configurada."), QStringLiteral("NFC-e"), 1);
            return;
        }
        (a->*acao)(linha);
    } catch (const std::exception &e) {
        const auto *f = dynamic_cast<const corvane::nfce::EFiscalDFeException *>(&e);
        const QString texto = f ? f->message() : QString::fromUtf8(e.what());
        registraLog(QStringLiteral("Notas: ") + texto);
        painel(QString());
        mensagem(texto, QStringLiteral("NFC-e"), 1);
    }
    if (!atualiza)
        return;
    // When the coupon is no longer in the list, the current row stays where Filtrar put it, which
    // is the first row.
    Filtrar();
    // Back to the row it was on (by its coupon, which a refresh may have moved).
    for (int r = 0; r < m_linhas.size(); ++r)
        if (m_linhas[r].codigo == linha.codigo)
            m_grid->setCurrentCell(r, 0);
}

void TfrmNotasconsumidor::Cancelar()
{
    naLinha(&AcoesNotas::Cancelar);
}

void TfrmNotasconsumidor::ImprimirDanfe()
{
    naLinha(&AcoesNotas::ImprimirDanfe);
}

void TfrmNotasconsumidor::ConsultarEntrega()
{
    naLinha(&AcoesNotas::ConsultarEntrega);
}

void TfrmNotasconsumidor::Enviar()
{
    naLinha(&AcoesNotas::Enviar);
}

bool TfrmNotasconsumidor::justificativa(QString &texto)
{
    return ui::CaixaEntrada(QStringLiteral("WebServices Cancelamento"), QStringLiteral("Justificativa"), QString(),
                             texto, false);
}

// tipo is passed straight to KDialog as the dialog's kind.
void TfrmNotasconsumidor::mensagem(const QString &texto, const QString &titulo, int tipo)
{
    ui::KDialog(texto, titulo, tipo);
}

// Repaints at once so the text is visible during the blocking calls that follow, before the event
// loop runs again.
void TfrmNotasconsumidor::painel(const QString &texto)
{
    m_mensagem->setText(texto);
    m_mensagem->repaint();
}

void TfrmNotasconsumidor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Maximised, without a border: the whole screen, with or without a window manager.
    if (screen())
        setGeometry(screen()->availableGeometry());
}

// Nenhuma gives an invalid colour, which Filtrar tests to leave the row uncoloured.
QColor TfrmNotasconsumidor::corLegenda(Legenda legenda)
{
    switch (legenda) {
    case Legenda::Cancelada:
        return QColor(0xFF, 0x91, 0x91);
    case Legenda::Autorizada:
        return QColor(0xBB, 0xFF, 0xBB);
    case Legenda::NaoEnviada:
        return QColor(0xE2, 0x97, 0x52);
    case Legenda::Contingencia:
        return QColor(0x54, 0x9A, 0xE0);
    case Legenda::Nenhuma:
        break;
    }
    return QColor();
}

void TfrmNotasconsumidor::Filtrar()
{
    try {
        // When the query fails, the error is logged and shown, and the previous list and grid are
        // left as they were.
        m_linhas = NotasStore(m_db).lista(m_inicio->date(), m_fim->date(), Situacao(m_situacao->currentIndex()));
    } catch (const std::exception &e) {
        registraLog(QStringLiteral("Notas: ") + QString::fromStdString(e.what()));
        ui::dialogs().message({QStringLiteral("NFC-e"), QString::fromStdString(e.what()), ui::MessageIcon::Warning,
                               ui::MessageButtons::Ok});
        return;
    }
    // Setting the count to 0 first discards every item of the old list before the new rows are
    // made.
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(m_linhas.size()));
    for (int i = 0; i < m_linhas.size(); ++i) {
        const LinhaNota &l = m_linhas[i];
        const QStringList textos{l.data.toString(QStringLiteral("dd/MM/yyyy")), l.numero, QString::number(l.serie),
                                 QString::number(l.nfceNum), l.nomeCliente, core::formataValor(l.valorTotal, 2)};
        const QColor cor = corLegenda(legendaDe(l));
        for (int c = 0; c < textos.size(); ++c) {
            auto *item = new QTableWidgetItem(textos[c]);
            if (c == 5)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (cor.isValid()) {
                item->setBackground(cor);
                // Black text keeps the row readable over any legend colour.
                item->setForeground(Qt::black);
            }
            m_grid->setItem(i, c, item);
        }
    }
    if (!m_linhas.isEmpty())
        m_grid->setCurrentCell(0, 0);
    // Called directly so the panel matches the new list even when no current-cell change is
    // signalled, as with an empty result.
    linhaAtual();
}

void TfrmNotasconsumidor::linhaAtual()
{
    const int i = m_grid->currentRow();
    // Only a cancelled row shows who authorised the cancellation; any other row clears the panel,
    // including a message an action left there.
    if (i < 0 || i >= m_linhas.size() || !m_linhas[i].cancelada) {
        m_mensagem->clear();
        return;
    }
    QString nome;
    try {
        // A failed lookup is only logged, so the line is shown with an empty name, just as for an
        // unknown supervisor.
        nome = NotasStore(m_db).nomeSupervisor(m_linhas[i].codSupAut);
    } catch (const std::exception &e) {
        registraLog(QStringLiteral("Notas: ") + QString::fromStdString(e.what()));
    }
    m_mensagem->setText(QStringLiteral("Cancelamento autorizado por: ") + nome);
}

void TfrmNotasconsumidor::VerErroEnvio()
{
    const int i = m_grid->currentRow();
    if (i < 0 || i >= m_linhas.size())
        return;
    const LinhaNota &l = m_linhas[i];
    const QString titulo = QStringLiteral("Mensagem de erro da nota ") + QString::number(l.nfceNum);
    // An error text that is only blanks counts as no error. It is shown as information, kind 2.
    ui::KDialog(l.erroContingencia.trimmed().isEmpty() ? QStringLiteral("NFC-e sem erros!") : l.erroContingencia, titulo, 2);
}

} // namespace corvane::backoffice::notes
