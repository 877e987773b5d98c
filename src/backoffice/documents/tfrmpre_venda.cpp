#include "backoffice/documents/tfrmpre_venda.h"

#include "app/aprovacaoformulario.h"
#include "app/janelas.h"
#include "app/log.h"
#include "backoffice/documents/tfrmprevenda_conciliar.h"
#include "backoffice/janelacaixa.h"
#include "core/aprovacaosupervisor.h"
#include "core/money.h"
#include "platform/database/erro.h"
#include "platform/ui/dialogservice.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane::backoffice::documents {

namespace {

constexpr int ColunaMarca = 0;
constexpr int ColunaCodigo = 1;
constexpr int IntervaloMs = 10000;

void aviso(const QString &titulo, const QString &texto)
{
    ui::dialogs().message({titulo, texto, ui::MessageIcon::Warning, ui::MessageButtons::Ok});
}

bool pergunta(const QString &titulo, const QString &texto, ui::MessageIcon icone)
{
    return ui::dialogs().message({titulo, texto, icone, ui::MessageButtons::YesNo}) == ui::MessageAnswer::Yes;
}

const QString TextoTomada = QStringLiteral("Esta pré-venda não está mais em aberto: outro caixa já a levou, "
                                           "vendeu ou cancelou.\r\nA lista foi atualizada.");

} // namespace

TfrmPre_Venda::TfrmPre_Venda(QWidget *parent, QSqlDatabase servidor, int caixa, QDate dataMovimento)
    : QDialog(parent), m_store(std::move(servidor)), m_caixa(caixa), m_data(dataMovimento)
{
    setObjectName(QStringLiteral("frmPre_Venda"));
    setWindowTitle(QStringLiteral("Atendimento de Pré-Venda"));
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowState(Qt::WindowMaximized);

    QLayout *topo = criaTopoLista(QStringLiteral("Relação de Pré-Vendas"), this);
    m_grid = new QTableWidget(0, 6);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("S"), QStringLiteral("Código"), QStringLiteral("Data"),
                                       QStringLiteral("Cliente"), QStringLiteral("Valor"), QStringLiteral("Vendedor")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setSectionResizeMode(5, QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents); // the whole date
    m_grid->setStyleSheet(QStringLiteral("QTableWidget { font-size: 13pt; }"));
    // The list's keys reach the window even where the grid would take them (Space selects).
    m_grid->installEventFilter(this);
    // A click on the tick column (or the space bar) ticks the row for the merge.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int linha, int coluna) {
        if (coluna == ColunaMarca)
            marca(m_grid->item(linha, ColunaCodigo)->text(), m_grid->item(linha, ColunaMarca)->text().isEmpty());
    });

    auto *teclas = new QHBoxLayout;
    for (const char *t : {"F2 - Concluir", "F4 - Cancelar", "F5 - Conciliar", "F8 - Menu Fiscal", "Esc - Retornar"}) {
        auto *l = new QLabel(QString::fromUtf8(t));
        l->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: bold; padding: 4px 14px;"));
        teclas->addWidget(l);
    }
    teclas->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(m_grid, 1);
    layout->addLayout(teclas);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("tm_Atualiza"));
    m_timer->setInterval(IntervaloMs);
    connect(m_timer, &QTimer::timeout, this, &TfrmPre_Venda::Atualiza);
}

void TfrmPre_Venda::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_conciliacaoConcluida = false;
    Atualiza();
}

bool TfrmPre_Venda::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == m_grid && evento->type() == QEvent::KeyPress) {
        auto *tecla = static_cast<QKeyEvent *>(evento);
        switch (tecla->key()) {
        case Qt::Key_F2:
        case Qt::Key_F4:
        case Qt::Key_F5:
        case Qt::Key_F8:
        case Qt::Key_Space:
        case Qt::Key_Escape:
            keyPressEvent(tecla);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmPre_Venda::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        Concluir();
        return;
    case Qt::Key_F4:
        Cancelar();
        return;
    case Qt::Key_F5:
        Conciliar();
        return;
    case Qt::Key_F8:
        app::Janelas::abrirModal(QStringLiteral("TfrmMenu_Fiscal"), this);
        return;
    case Qt::Key_Space:
        if (const auto p = selecionada())
            marca(p->codigo, m_grid->item(m_grid->currentRow(), ColunaMarca)->text().isEmpty());
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TfrmPre_Venda::Atualiza()
{
    const std::optional<PreVendaListada> antes = selecionada();
    const QStringList marcadasAntes = marcadas();
    m_timer->stop();
    try {
        m_lista = m_store.abertas();
        m_erroAvisado = false;
    } catch (const db::DatabaseError &e) {
        // Told once until a refresh succeeds again; the timer goes on trying.
        app::LogSemFalha(QStringLiteral("Pré-vendas: ") + e.message());
        if (!m_erroAvisado) {
            m_erroAvisado = true;
            ui::dialogs().error(QStringLiteral("Erro"),
                                QStringLiteral("Não foi possível atualizar a lista de pré-vendas!\r\nMensagem: ")
                                    + e.message());
        }
        m_timer->start();
        return;
    }
    preenche();
    for (const QString &c : marcadasAntes)
        marca(c);
    if (!antes || !seleciona(antes->codigo)) {
        if (m_grid->rowCount() > 0)
            m_grid->selectRow(0);
    }
    m_grid->setFocus();
    m_timer->start();
}

void TfrmPre_Venda::preenche()
{
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(m_lista.size()));
    for (int r = 0; r < m_lista.size(); ++r) {
        const PreVendaListada &p = m_lista.at(r);
        const QStringList textos{QString(), p.codigo, p.data.toString(QStringLiteral("dd/MM/yyyy")), p.cliente,
                                 core::formataValor(p.valor, 2), p.vendedor};
        for (int c = 0; c < textos.size(); ++c) {
            auto *item = new QTableWidgetItem(textos.at(c));
            if (c == 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == ColunaMarca)
                item->setTextAlignment(Qt::AlignCenter);
            m_grid->setItem(r, c, item);
        }
    }
}

bool TfrmPre_Venda::seleciona(const QString &codigo)
{
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (m_grid->item(r, ColunaCodigo)->text() == codigo) {
            m_grid->selectRow(r);
            m_grid->setCurrentCell(r, ColunaCodigo);
            return true;
        }
    }
    return false;
}

void TfrmPre_Venda::marca(const QString &codigo, bool marcada)
{
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (m_grid->item(r, ColunaCodigo)->text() == codigo)
            m_grid->item(r, ColunaMarca)->setText(marcada ? QStringLiteral("X") : QString());
    }
}

QStringList TfrmPre_Venda::marcadas() const
{
    QStringList codigos;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (!m_grid->item(r, ColunaMarca)->text().isEmpty())
            codigos << m_grid->item(r, ColunaCodigo)->text();
    }
    return codigos;
}

std::optional<PreVendaListada> TfrmPre_Venda::selecionada() const
{
    const int r = m_grid->currentRow();
    if (r < 0 || r >= m_lista.size() || m_grid->selectionModel()->selectedRows().isEmpty())
        return std::nullopt;
    const QString codigo = m_grid->item(r, ColunaCodigo)->text();
    for (const PreVendaListada &p : m_lista) {
        if (p.codigo == codigo)
            return p;
    }
    return std::nullopt;
}

void TfrmPre_Venda::Concluir()
{
    if (m_grid->rowCount() == 0)
        return;
    const std::optional<PreVendaListada> p = selecionada();
    if (!p) {
        aviso(QStringLiteral("Atenção"), QStringLiteral("Favor selecionar uma pré-venda!"));
        return;
    }
    conclui(*p, !m_conciliacaoConcluida);
}

void TfrmPre_Venda::conclui(const PreVendaListada &p, bool perguntar)
{
    QList<ItemDocumento> itens;
    try {
        itens = m_store.itens(p.codigo, p.data);
    } catch (const db::DatabaseError &e) {
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
        return;
    }
    if (itens.isEmpty()) {
        if (pergunta(QStringLiteral("Atenção!"),
                     QStringLiteral("Não itens lançados para esta pré-venda! Deseja fazer o cancelamento?"),
                     ui::MessageIcon::Warning))
            cancela(p, !m_conciliacaoConcluida);
        return;
    }
    if (perguntar && !pergunta(QStringLiteral("Atenção"), QStringLiteral("Confirma a impressão do cupom desta pré-venda?"),
                               ui::MessageIcon::Question))
        return;
    try {
        if (m_store.reivindica(p.codigo, m_caixa) != Reivindicacao::Ganha) {
            aviso(QStringLiteral("Atenção"), TextoTomada);
            Atualiza();
            return;
        }
    } catch (const db::DatabaseError &e) {
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
        return;
    }
    m_timer->stop();
    m_escolhida = PreVendaEscolhida{p, itens};
    accept();
}

void TfrmPre_Venda::Cancelar()
{
    if (m_grid->rowCount() == 0)
        return;
    const std::optional<PreVendaListada> p = selecionada();
    if (!p) {
        aviso(QStringLiteral("Atenção"), QStringLiteral("Favor selecionar uma pré-venda!"));
        return;
    }
    cancela(*p, !m_conciliacaoConcluida);
}

void TfrmPre_Venda::cancela(const PreVendaListada &p, bool perguntar)
{
    if (perguntar) {
        const bool autorizou = app::aprovacaoSupervisor().aprova(QStringLiteral("Cancelar Pré-venda"));
        if (!autorizou || !pergunta(QStringLiteral("Atenção"), QStringLiteral("Confirma o cancelamento desta pré-venda?"),
                                    ui::MessageIcon::Warning))
            return;
    }
    m_timer->stop();
    try {
        if (m_store.reivindica(p.codigo, m_caixa) != Reivindicacao::Ganha) {
            aviso(QStringLiteral("Atenção"), TextoTomada);
            Atualiza();
            return;
        }
        const QList<ItemDocumento> itens = m_store.itens(p.codigo, p.data);
        if (cancelaNaVenda && !itens.isEmpty())
            cancelaNaVenda(PreVendaEscolhida{p, itens});
        else
            m_store.cancela(p.codigo);
    } catch (const db::DatabaseError &e) {
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
    }
    Atualiza();
}

void TfrmPre_Venda::Conciliar()
{
    m_timer->stop();
    m_conciliacaoConcluida = false;
    const QStringList codigos = marcadas();
    if (codigos.size() < 2) {
        ui::dialogs().error(QStringLiteral("Erro"), QStringLiteral("Favor selecionar mais de uma pré-venda!"));
        for (const QString &c : codigos)
            marca(c, false);
        m_timer->start();
        return;
    }
    QString codigoNovo;
    try {
        QPointer<TfrmPrevenda_conciliar> dialogo = new TfrmPrevenda_conciliar(this, m_store, m_data);
        for (const PreVendaListada &p : std::as_const(m_lista)) {
            if (!codigos.contains(p.codigo))
                continue;
            dialogo->adicionaPreVenda(p, m_store.itens(p.codigo, p.data));
        }
        ui::dialogs().exec(*dialogo);
        if (dialogo && dialogo->concluida()) {
            m_conciliacaoConcluida = true;
            codigoNovo = dialogo->codigoConciliado();
        }
        delete dialogo;
    } catch (const db::DatabaseError &e) {
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
    }
    for (const QString &c : codigos)
        marca(c, false);
    Atualiza();
    if (m_conciliacaoConcluida && seleciona(codigoNovo)) {
        if (const auto p = selecionada())
            conclui(*p, false);
    }
    m_conciliacaoConcluida = false;
}

} // namespace corvane::backoffice::documents
