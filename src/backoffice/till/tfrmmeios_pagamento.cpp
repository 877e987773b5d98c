/*
 * Asks for a date range and prints the payment-form summary for it as a management report, then
 * records the printed report as a non-fiscal "RG" row. On every show both dates default to the
 * till's movement date, or to today when that date is invalid. Ok reads the lines from
 * MeiosPagamentoStore for the terminal's SerieCaixa. While ImprimeMeiosPagamento prints through
 * the report that relatorio creates, the shared operator message window stays up. When printing
 * returns counters, their COO also becomes the till's coupon number.
 */
#include "backoffice/till/tfrmmeios_pagamento.h"
#include "core/relogio.h"

#include "sale/core/chavecupom.h"
#include "platform/ui/tfrmmsg_operador.h"
#include "backoffice/till/janelacaixa.h"
#include "backoffice/till/operacoescaixa.h"
#include "platform/ui/dialogservice.h"

#include <QApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

namespace corvane::backoffice::till {

TfrmMeios_Pagamento::TfrmMeios_Pagamento(Ambiente &ambiente, QWidget *parent, QSqlDatabase db)
    : QDialog(parent), m_ambiente(ambiente), m_db(bancoCaixa(ambiente, db))
{
    setObjectName(QStringLiteral("frmMeios_Pagamento"));
    setWindowTitle(QStringLiteral("Meios de Pagamento"));

    m_inicial = new QDateEdit;
    m_inicial->setObjectName(QStringLiteral("ed_inicial"));
    m_final = new QDateEdit;
    m_final->setObjectName(QStringLiteral("ed_final"));
    for (QDateEdit *d : {m_inicial, m_final}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
        d->installEventFilter(this);
    }
    m_ok = criaBotao(QStringLiteral("&Ok"), QStringLiteral("bt_ok"), this);
    connect(m_ok, &QPushButton::clicked, this, &TfrmMeios_Pagamento::Ok);
    QPushButton *cancelar = criaBotao(QStringLiteral("&Cancelar"), QStringLiteral("bt_cancelar"), this);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto *campos = new QFormLayout;
    campos->addRow(QStringLiteral("Período Inicial:"), m_inicial);
    campos->addRow(QStringLiteral("Final:"), m_final);
    montaJanela(this, criaTitulo(QStringLiteral("Meios de Pagamento"), this), campos, m_ok, cancelar);

    // The factory reads the printer type and port only when Ok calls it, so it follows the
    // configuration current at printing time.
    relatorio = [this]() -> std::unique_ptr<RelatorioGerencial> {
        if (m_ambiente.terminal().TipoImpressora == core::Fiscal)
            return std::make_unique<RelatorioGerencialECF>(0);
        return std::make_unique<RelatorioGerencialImpressora>(m_db, m_ambiente.caixa().PortaImpressora);
    };
}

void TfrmMeios_Pagamento::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const QDate movimento = m_ambiente.caixa().DataMovimento;
    const QDate d = movimento.isValid() ? movimento : core::hoje();
    m_inicial->setDate(d);
    m_final->setDate(d);
    m_inicial->setFocus();
}

bool TfrmMeios_Pagamento::eventFilter(QObject *objeto, QEvent *evento)
{
    // Enter in a date moves to the next control.
    if (evento->type() == QEvent::KeyPress && (objeto == m_inicial || objeto == m_final)) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

// The operator message window is shared and may not exist; then nothing is shown. processEvents
// lets it paint before the printing blocks the event loop.
void TfrmMeios_Pagamento::mensagem(bool mostra)
{
    ui::TfrmMsg_Operador *m = ui::frmMsg_Operador;
    if (!m)
        return;
    if (mostra) {
        m->show();
        m->repaint();
        QApplication::processEvents();
    } else {
        m->hide();
    }
}

void TfrmMeios_Pagamento::Ok()
{
    QList<LinhaMeioPagamento> linhas;
    const core::ConfiguracaoTerminal &t = m_ambiente.terminal();
    core::EstadoCaixa &caixa = m_ambiente.caixa();
    try {
        // A failed query leaves the window open with nothing printed. A successful query closes it
        // on every path below.
        linhas = MeiosPagamentoStore(m_db).lista(m_inicial->date(), m_final->date(), t.SerieCaixa);
    } catch (const std::exception &e) {
        // Nothing printed yet: the operator reads why, and the window stays.
        registraLog(QStringLiteral("Meios de Pagamento: ") + QString::fromStdString(e.what()));
        ui::dialogs().error(QStringLiteral("Meios de Pagamento"), QString::fromStdString(e.what()));
        return;
    }
    if (ui::frmMsg_Operador)
        ui::frmMsg_Operador->lb_msg()->setText(QStringLiteral("Aguarde! Imprimindo Meios de Pagamento..."));
    mensagem(true);
    try {
        std::unique_ptr<RelatorioGerencial> rel = relatorio();
        // The dates go to the report as the editors' display text in dd/MM/yyyy form. The first
        // callback returns true only when the operator answers Yes, asking for the printer to be
        // tried again.
        const std::optional<ContadoresRelatorio> c = ImprimeMeiosPagamento(
            *rel, linhas, m_inicial->text(), m_final->text(),
            [](const QString &resposta) {
                return ui::dialogs().message({QStringLiteral("Erro"),
                                              QStringLiteral("Erro no ECF!\rMensagem: ") + resposta
                                                  + QStringLiteral("\rDeseja tentar outra vez?"),
                                              ui::MessageIcon::Error, ui::MessageButtons::YesNo})
                       == ui::MessageAnswer::Yes;
            },
            [this](bool mostra) { mensagem(mostra); });
        // An empty result records nothing, and the window still closes.
        if (c) {
            // The coupon number is set first because the record key below is built from the serial
            // and that new number.
            caixa.NumeroCupom = c->coo;
            RegistroNaoFiscal r;
            r.codigo = sale::ChaveCupom(t.SerieCaixa, caixa.NumeroCupom);
            r.ecf = t.SerieCaixa;
            r.data = caixa.DataMovimento;
            r.hora = core::agora().time();
            r.indice = QStringLiteral("RG");
            r.descricao = QStringLiteral("RELATÓRIO GERENCIAL");
            r.valor = 0;
            r.coo = c->coo;
            r.gnf = c->gnf;
            // An empty GRG counter is stored as a null value rather than as an empty text.
            r.grg = c->grg.isEmpty() ? QVariant() : QVariant(c->grg);
            r.denominacao = QStringLiteral("RG");
            gravaNaoFiscal(m_db, r);
        }
    } catch (const std::exception &e) {
        registraLog(QStringLiteral("Meios de Pagamento: ") + QString::fromStdString(e.what()));
        mensagem(false);
        ui::dialogs().error(QStringLiteral("Meios de Pagamento"), QString::fromStdString(e.what()));
        // A failure during printing or recording hides the message window first, so the error box
        // is not covered, and then still closes this window.
        accept();
        return;
    }
    mensagem(false);
    accept();
}

} // namespace corvane::backoffice::till
