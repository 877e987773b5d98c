/*
 * Builds the sale screen's header strip of five named labels and keeps three of them current. A
 * one-second timer rewrites the clock, a one-minute timer rereads the catalogue load date, and
 * session signals drive the printer icon and the logo. The constructor starts both timers but
 * calls neither slot, so the clock and load date stay blank until the first timeout unless a
 * caller refreshes them.
 */
#include "sale/ui/cabecalhovenda.h"
#include "core/relogio.h"

#include "platform/database/erro.h"
#include "sale/core/sessaovenda.h"
#include "sale/store/telavendastore.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace corvane::sale {

namespace {

// Draws the printer icon on a transparent 32x32 pixmap: a body in the given colour with white
// paper sheets above and below it.
QPixmap iconeImpressora(const QColor &cor)
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(cor);
    g.setPen(Qt::black);
    g.drawRoundedRect(3, 10, 26, 14, 3, 3);
    g.setBrush(Qt::white);
    g.drawRect(8, 3, 16, 8);
    g.drawRect(8, 22, 16, 7);
    return p;
}

QLabel *rotulo(QWidget *pai, const char *nome)
{
    auto *l = new QLabel(pai);
    l->setObjectName(QLatin1String(nome));
    return l;
}

} // namespace

CabecalhoVenda::CabecalhoVenda(SessaoVenda &sessao, const core::ConfiguracaoTerminal &terminal,
                               TelaVendaStore store, QWidget *parent)
    : QWidget(parent), m_sessao(sessao), m_terminal(terminal), m_store(std::move(store))
{
    setObjectName(QStringLiteral("cabecalho_venda"));
    auto *linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 0, 0, 0);
    m_logo = rotulo(this, "img_logo");
    m_modo = rotulo(this, "lbModo");
    m_carga = rotulo(this, "lb_carga");
    m_hora = rotulo(this, "lblHoraAtual");
    m_impressora = rotulo(this, "imgImpressora");
    linha->addWidget(m_logo);
    linha->addWidget(m_modo);
    linha->addStretch();
    linha->addWidget(m_carga);
    linha->addWidget(m_hora);
    linha->addWidget(m_impressora);

    connect(&m_sessao, &SessaoVenda::impressoraMudou, this, &CabecalhoVenda::atualizaImpressora);
    connect(&m_sessao, &SessaoVenda::mostraLogo, this, &CabecalhoVenda::mostraLogo);
    m_tmrHoraAtual.setInterval(1000);
    m_timerCarga.setInterval(60000);
    connect(&m_tmrHoraAtual, &QTimer::timeout, this, &CabecalhoVenda::atualizaHora);
    connect(&m_timerCarga, &QTimer::timeout, this, &CabecalhoVenda::atualizaCarga);
    m_tmrHoraAtual.start();
    m_timerCarga.start();
}

void CabecalhoVenda::mostraLogo(bool mostra)
{
    // With the terminal's logo switched off, the label is left exactly as it was.
    if (!m_terminal.HabLogo)
        return;
    m_logo->setVisible(mostra);
    const QString caminho = m_terminal.CaminhoLogo;
    // A missing or unset path keeps whatever pixmap the label already had; the image is scaled to
    // 48 pixels high with its proportions kept.
    if (!caminho.isEmpty() && QFileInfo::exists(caminho))
        m_logo->setPixmap(QPixmap(caminho).scaledToHeight(48));
}

void CabecalhoVenda::atualizaCarga()
{
    // Only db::DatabaseError is caught; any other exception leaves this slot.
    try {
        const CargaCatalogo carga = m_store.carga();
        // An empty load date clears the label instead of showing a bare prefix.
        m_carga->setText(carga.data.isEmpty() ? QString()
                                              : QStringLiteral("Carga: ") + carga.data + QStringLiteral(" às ")
                                                    + carga.hora);
    } catch (const db::DatabaseError &) {
        // The load date is information only.
    }
}

void CabecalhoVenda::atualizaHora()
{
    m_hora->setText(QStringLiteral("Data: ")
                    + core::agora().toString(QStringLiteral("dd/MM/yyyy ---- HH:mm:ss"))
                    + QStringLiteral(" hrs"));
}

void CabecalhoVenda::atualizaImpressora(int tipo)
{
    const QColor cor = tipo == 1 ? QColor(Qt::green) : QColor(Qt::gray);
    m_impressora->setPixmap(iconeImpressora(cor));
}

} // namespace corvane::sale
