#include "backoffice/registro.h"

#include "core/aprovacaosupervisor.h"
#include "platform/ui/erros.h"
#include "platform/ui/janelas.h"
#include "backoffice/documents/registro.h"
#include "backoffice/till/operacoescaixa.h"
#include "backoffice/stock/tfrm_baixa.h"
#include "backoffice/till/tfrmcaixa_abertura.h"
#include "backoffice/till/tfrmsangria.h"
#include "backoffice/till/tfrmsuprimento.h"
#include "backoffice/notes/tfrmnotasconsumidor.h"
#include "backoffice/receivables/registroreceber.h"
#include "backoffice/till/tfrmcaixa_fechamento.h"
#include "backoffice/till/tfrmcupom_menu.h"
#include "backoffice/till/tfrmmeios_pagamento.h"
#include "sale/core/sessaovenda.h"
#include "sale/module/modulovenda.h"

#include <QApplication>
#include "platform/ui/dialogservice.h"
#include "platform/ui/scripteddialogservice.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/tfrmvenda.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

#include <cmath>

namespace corvane::backoffice {

namespace {

// Shows a window owned by the sale screen modally and frees it afterwards.
template <typename Janela>
void abreModal(Ambiente &ambiente, sale::TfrmVenda &tela)
{
    QPointer<Janela> janela = new Janela(ambiente, &tela, tela.sessao().banco());
    ui::dialogs().exec(*janela);
    delete janela;
}

bool supervisorAutorizou(Ambiente &ambiente)
{
    return ambiente.aprovacao().aprova(QStringLiteral("Retaguarda"));
}

// TfrmCaixa_Fechamento owned by the sale screen (maximised over it). A finished closing
// closes the sale screen and starts the main window's sale entry again (the login then offers
// to open the till).
// True when the closing was finished.
bool abreFechamento(Ambiente &ambiente, sale::TfrmVenda &tela, bool fecharCaixa)
{
    QPointer<till::TfrmCaixa_Fechamento> janela =
        new till::TfrmCaixa_Fechamento(ambiente, &tela, tela.sessao().banco());
    janela->bFecharCaixa = fecharCaixa;
    janela->autorizaSupervisor = [&ambiente, &tela] {
        const bool autorizou = supervisorAutorizou(ambiente);
        tela.sessao().Imprime_display_anterior();
        return autorizou;
    };
    ui::dialogs().exec(*janela);
    const bool finalizado = janela && janela->finalizado();
    delete janela;
    if (!finalizado)
        return false;
    tela.close();
    ambiente.retomaVenda();
    return true;
}

// A withdrawal or supply the companion order module orders: the window is filled and confirmed
// as the operator would, with no one at the till (a question is answered No). Empty when the
// operation was recorded; else the refusal, or the printer's failure that stopped it.
QString movimentoDoModulo(Ambiente &ambiente, sale::TfrmVenda &tela, bool sangria, double valor,
                          const QString &motivo)
{
    ui::ScriptedDialogService semOperador;
    bool aceita = false;
    // Both windows have the same fields; the supply also takes the first payment form.
    const auto confirma = [&](auto &janela) -> QString {
        janela.show();
        janela.ed_valor()->setValue(valor);
        janela.edt_retirada()->setText(motivo);
        const std::optional<double> lido = janela.ed_valor()->valor();
        if (!lido || std::abs(*lido - valor) > 0.001)
            return QStringLiteral("Valor inválido : '%1'").arg(valor, 0, 'f', 2);
        janela.bt_okClick();
        aceita = janela.result() == QDialog::Accepted;
        return {};
    };
    QString recusa;
    try {
        if (sangria) {
            TfrmSangria janela(ambiente, &tela, tela.sessao().banco());
            recusa = confirma(janela);
        } else {
            TfrmSuprimento janela(ambiente, &tela, tela.sessao().banco());
            if (janela.list_Forma()->count() > 0) {
                janela.list_Forma()->setCurrentRow(0);
                janela.list_Forma()->item(0)->setSelected(true);
            }
            recusa = confirma(janela);
        }
    } catch (const db::DatabaseError &e) {
        registraLog((sangria ? QStringLiteral("Sangria: ") : QStringLiteral("Suprimento: ")) + e.message());
        return e.message();
    }
    if (!recusa.isEmpty())
        return recusa;
    // A refusal leaves the window open; a printer failure answered No closes it unrecorded.
    for (const ui::ScriptedDialogService::Call &c : semOperador.calls())
        if (!aceita || c.buttons == ui::MessageButtons::YesNo)
            return c.text.section(QStringLiteral("\r\nDeseja tentar outra vez?"), 0, 0).simplified();
    if (!aceita)
        return QStringLiteral("Operação não realizada");
    return {};
}

} // namespace

void registrarJanelasBackoffice(Ambiente &ambiente)
{
    Ambiente *a = &ambiente;
    sale::JanelasVenda &j = sale::janelasVenda();
    j.registraPasso(sale::MomentoTela::AberturaCaixa,
                    [a](sale::TfrmVenda &tela) { abreModal<TfrmCaixa_Abertura>(*a, tela); });
    j.registraComando(sale::Comando::Suprimento, [a](sale::TfrmVenda &tela) {
        if (supervisorAutorizou(*a))
            abreModal<TfrmSuprimento>(*a, tela);
    });
    j.registraComando(sale::Comando::Sangria, [a](sale::TfrmVenda &tela) {
        if (supervisorAutorizou(*a))
            abreModal<TfrmSangria>(*a, tela);
    });

    j.responde<sale::modulo::MovimentoCaixaModulo>(
        [a](sale::TfrmVenda &tela, bool sangria, double valor, const QString &motivo) {
            return movimentoDoModulo(*a, tela, sangria, valor, motivo);
        });

    j.registraComando(sale::Comando::FecharCaixa, [a](sale::TfrmVenda &tela) {
        if (a->terminal().AutorizaFechamento && !supervisorAutorizou(*a))
            return;
        abreFechamento(*a, tela, true);
    });
    j.registraComando(sale::Comando::TrocarOperador,
                      [a](sale::TfrmVenda &tela) { abreFechamento(*a, tela, false); });
    j.responde<sale::modulo::FechamentoModulo>([a](sale::TfrmVenda &tela, bool fecharCaixa) -> QString {
        if (fecharCaixa && a->terminal().AutorizaFechamento && !supervisorAutorizou(*a))
            return QStringLiteral("Fechamento não autorizado pelo supervisor");
        return abreFechamento(*a, tela, fecharCaixa) ? QString() : QStringLiteral("Fechamento não realizado");
    });
    // The previous day's till was not closed: its closing, so the next day can sell.
    j.registraPasso(sale::MomentoTela::DiaCaixaMudou,
                    [a](sale::TfrmVenda &tela) { (void)abreFechamento(*a, tela, true); });

    ui::Janelas::registrar(QStringLiteral("TfrmCaixa_Abertura"),
                            [a](QWidget *dono) -> QDialog * { return new TfrmCaixa_Abertura(*a, dono); });
    ui::Janelas::registrar(QStringLiteral("TfrmSuprimento"),
                            [a](QWidget *dono) -> QDialog * { return new TfrmSuprimento(*a, dono); });
    ui::Janelas::registrar(QStringLiteral("TfrmSangria"),
                            [a](QWidget *dono) -> QDialog * { return new TfrmSangria(*a, dono); });
    ui::Janelas::registrar(QStringLiteral("TfrmNotasconsumidor"),
                            [a](QWidget *dono) -> QDialog * { return new notes::TfrmNotasconsumidor(*a, dono); });
    ui::Janelas::registrar(QStringLiteral("TfrmCupom_Menu"),
                            [a](QWidget *dono) -> QDialog * { return new till::TfrmCupom_Menu(*a, dono); });
    // No key or menu entry opens it: the sale screen's operation only, by this name.
    ui::Janelas::registrar(QStringLiteral("TfrmMeios_Pagamento"),
                            [a](QWidget *dono) -> QDialog * { return new till::TfrmMeios_Pagamento(*a, dono); });
    // The fiscal menu: an empty dialog of its own (no fiscal printer functions behind it).
    ui::Janelas::registrar(QStringLiteral("TfrmMenu_Fiscal"), [](QWidget *dono) -> QDialog * {
        auto *menu = new QDialog(dono);
        menu->setObjectName(QStringLiteral("frmMenu_Fiscal"));
        menu->setWindowTitle(QStringLiteral("Menu Fiscal"));
        menu->resize(420, 300);
        return menu;
    });
    ui::Janelas::registrar(QStringLiteral("TFrm_Baixa"),
                            [a](QWidget *dono) -> QDialog * { return new TFrm_Baixa(*a, dono); });

    // Receivables: "Recebimento" (Ctrl+B) over the shop's server database.
    receivables::registrarJanelasReceber(ambiente);

    // Documents from the shop's server: pre-sales, tables, comandas.
    documents::registrarDocumentos(ambiente);
}

} // namespace corvane::backoffice
