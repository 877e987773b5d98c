#include "backoffice/documents/tfrmmesas.h"

#include "app/janelas.h"
#include "app/log.h"
#include "backoffice/janelacaixa.h"
#include "core/money.h"
#include "platform/database/erro.h"
#include "platform/ui/dialogservice.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane::backoffice::documents {

std::optional<MesaEscolhida> leMesa(MesaStore &store, int numero)
{
    MesaEscolhida m;
    m.numero = numero;
    m.itens = store.itens(numero);
    // A head without items has nothing to sell.
    if (m.itens.isEmpty())
        return std::nullopt;
    m.texto = textoConferenciaMesa(store.cabecalho(numero), numero);
    return m;
}

TfrmMesas::TfrmMesas(QWidget *parent, QSqlDatabase servidor)
    : QDialog(parent), m_store(std::move(servidor))
{
    setObjectName(QStringLiteral("frmMesas"));
    setWindowTitle(QStringLiteral("Mesas"));
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowState(Qt::WindowMaximized);

    QLayout *topo = criaTopoLista(QStringLiteral("Mesas"), this);
    m_grid = new QTableWidget(0, 4);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("Número"), QStringLiteral("Data"), QStringLiteral("Hora"), QStringLiteral("Consumo")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->setStyleSheet(QStringLiteral("QTableWidget { font-size: 14pt; }"));

    auto *teclas = new QHBoxLayout;
    for (const char *t : {"F2 - Concluir", "F4 - Cancelar", "F8 - Menu Fiscal", "Esc - Retornar"}) {
        auto *l = new QLabel(QString::fromUtf8(t));
        l->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: bold; padding: 4px 14px;"));
        // "Cancelar" is there but not offered.
        l->setEnabled(QString::fromUtf8(t) != QLatin1String("F4 - Cancelar"));
        teclas->addWidget(l);
    }
    teclas->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(m_grid, 1);
    layout->addLayout(teclas);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("tm_Atualiza"));
    m_timer->setInterval(5000);
    connect(m_timer, &QTimer::timeout, this, &TfrmMesas::Atualiza);
}

void TfrmMesas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Atualiza();
}

void TfrmMesas::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        Concluir();
        return;
    case Qt::Key_F8:
        app::Janelas::abrirModal(QStringLiteral("TfrmMenu_Fiscal"), this);
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TfrmMesas::seleciona(int numero)
{
    for (int r = 0; r < m_lista.size(); ++r) {
        if (m_lista.at(r).numero == numero) {
            m_grid->selectRow(r);
            m_grid->setCurrentCell(r, 0);
            return true;
        }
    }
    return false;
}

void TfrmMesas::Atualiza()
{
    const int r = m_grid->currentRow();
    const int antes = r >= 0 && r < m_lista.size() ? m_lista.at(r).numero : -1;
    m_timer->stop();
    try {
        m_lista = m_store.abertas();
        m_erroAvisado = false;
    } catch (const db::DatabaseError &e) {
        app::LogSemFalha(QStringLiteral("Mesas: ") + e.message());
        if (!m_erroAvisado) {
            m_erroAvisado = true;
            ui::dialogs().error(QStringLiteral("Erro"),
                                QStringLiteral("Não foi possível atualizar a lista de mesas!\r\nMensagem: ") + e.message());
        }
        m_timer->start();
        return;
    }
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(m_lista.size()));
    for (int i = 0; i < m_lista.size(); ++i) {
        const MesaListada &m = m_lista.at(i);
        const QStringList textos{QString::number(m.numero), m.data.toString(QStringLiteral("dd/MM/yyyy")),
                                 m.hora.toString(QStringLiteral("HH:mm:ss")), core::formataValor(m.consumo, 2)};
        for (int c = 0; c < textos.size(); ++c) {
            auto *item = new QTableWidgetItem(textos.at(c));
            item->setTextAlignment((c == 3 ? Qt::AlignRight : Qt::AlignCenter) | Qt::AlignVCenter);
            m_grid->setItem(i, c, item);
        }
    }
    if (!seleciona(antes) && m_grid->rowCount() > 0)
        m_grid->selectRow(0);
    m_grid->setFocus();
    m_timer->start();
}

void TfrmMesas::Concluir()
{
    if (m_grid->rowCount() == 0)
        return;
    const int r = m_grid->currentRow();
    if (r < 0 || r >= m_lista.size() || m_grid->selectionModel()->selectedRows().isEmpty()) {
        ui::dialogs().message({QStringLiteral("Atenção"), QStringLiteral("Favor selecionar uma mesa"),
                               ui::MessageIcon::Warning, ui::MessageButtons::Ok});
        return;
    }
    const int numero = m_lista.at(r).numero;
    std::optional<MesaEscolhida> mesa;
    try {
        mesa = leMesa(m_store, numero);
    } catch (const db::DatabaseError &e) {
        ui::dialogs().error(QStringLiteral("Erro"), e.message());
        return;
    }
    if (!mesa) {
        ui::dialogs().error(QStringLiteral("Atenção!"), QStringLiteral("Não tem itens lançados para esta Mesa!"));
        return;
    }
    if (!ui::dialogs().question(QStringLiteral("Atenção"), QStringLiteral("Confirma a impressão do cupom para esta mesa?")))
        return;
    m_timer->stop();
    m_escolhida = mesa;
    accept();
}

} // namespace corvane::backoffice::documents
