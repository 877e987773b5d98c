#include "backoffice/registro.h"

#include "app/globais.h"
#include "app/janelas.h"
#include "app/tfrmsenha_supervisor.h"
#include "backoffice/tfrm_baixa.h"
#include "backoffice/tfrmcaixa_abertura.h"
#include "backoffice/tfrmsangria.h"
#include "backoffice/tfrmsuprimento.h"
#include "platform/ui/dialogservice.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/tfrmvenda.h"

#include <QPointer>

namespace corvane::backoffice {

namespace {

// Shows a window owned by the sale screen modally and frees it afterwards.
template <typename Janela>
void abreModal(sale::TfrmVenda &tela)
{
    QPointer<Janela> janela = new Janela(&tela, tela.sessao().banco());
    ui::dialogs().exec(*janela);
    delete janela;
}

bool supervisorAutorizou(sale::TfrmVenda &tela)
{
    sale::JanelasVenda &j = sale::janelasVenda();
    if (j.autorizaSupervisor)
        return j.autorizaSupervisor(&tela);
    // The form clears the flag when it shows; cleared here too, so an earlier authorisation
    // never counts for this one.
    app::globais().SupervisorAutorizou = false;
    app::TfrmSenha_Supervisor senha(&tela);
    ui::dialogs().exec(senha);
    return app::globais().SupervisorAutorizou;
}

} // namespace

void registrarJanelasBackoffice()
{
    sale::JanelasVenda &j = sale::janelasVenda();
    j.aberturaCaixa = [](sale::TfrmVenda &tela) { abreModal<TfrmCaixa_Abertura>(tela); };
    j.registraComando(sale::Comando::Suprimento, [](sale::TfrmVenda &tela) {
        if (supervisorAutorizou(tela))
            abreModal<TfrmSuprimento>(tela);
    });
    j.registraComando(sale::Comando::Sangria, [](sale::TfrmVenda &tela) {
        if (supervisorAutorizou(tela))
            abreModal<TfrmSangria>(tela);
    });

    app::Janelas::registrar(QStringLiteral("TfrmCaixa_Abertura"),
                            [](QWidget *dono) -> QDialog * { return new TfrmCaixa_Abertura(dono); });
    app::Janelas::registrar(QStringLiteral("TfrmSuprimento"),
                            [](QWidget *dono) -> QDialog * { return new TfrmSuprimento(dono); });
    app::Janelas::registrar(QStringLiteral("TfrmSangria"),
                            [](QWidget *dono) -> QDialog * { return new TfrmSangria(dono); });
    app::Janelas::registrar(QStringLiteral("TFrm_Baixa"),
                            [](QWidget *dono) -> QDialog * { return new TFrm_Baixa(dono); });
}

} // namespace corvane::backoffice
