// The program's composition: what the running till plugs together before it shows anything.
// The devices read the run's terminal, the sale's and the back office's windows register with
// the frame, the pump screen and the companion order module plug into the sale screen, and the
// closing is assembled with the supervisor password form as its approval and the program's NFC-e
// object as its note.
//
// Header-only on purpose: it ties every subsystem together, so only the program, the screens
// tour and the tests that link them all compile it; the frame's own library stays below them.
#pragma once

#include "app/ambienteprograma.h"
#include "app/aprovacaoformulario.h"
#include "devices/fiscal/consultaecf.h"
#include "app/globais.h"
#include "devices/fiscal/unecf.h"
#include "platform/ui/kdialog.h"
#include "platform/ui/teclasservidorx.h"
#include "backoffice/registro.h"
#include "sale/closing/montagemfechamento.h"
#include "sale/fuel/postovenda.h"
#include "sale/module/modulovenda.h"
#include "sale/nfce/nfceprograma.h"
#include "sale/store/dispositivosvenda.h"
#include "sale/ui/registro.h"

#include <memory>

namespace corvane::app {

// The fiscal-printer query of the general functions (the serial-number check before a fuel
// sale and a service order), answered by the fiscal-printer layer.
class ConsultaECFCamada : public fiscal::ConsultaECF
{
public:
    QString NumeroSerieECF(int modelo) override { return fiscal::NumeroSerieECF(modelo); }
};

inline void compoePrograma()
{
    // Nobody answers the till's messages while the companion order module drives the visible
    // sale screen.
    ui::setSemOperador([] {
        const Globais &g = globais();
        return g.ModuloAtivado && g.frmVenda && g.frmVenda->isVisible();
    });
    // A scanner's keys typed while a window of the till comes or goes reach the window that
    // takes them, on an X server.
    ui::preservaTeclasDoServidorX();
    static ConsultaECFCamada ecf;
    fiscal::setConsultaECF(&ecf);
    AmbientePrograma &ambiente = ambientePrograma();
    // The printer layer and the card receipts' records read this run's terminal and sale entry.
    sale::instalaFontesDispositivos(ambiente);
    sale::registrarJanelasVenda(ambiente);
    // The plug-ins of the sale screen: the pump screen and the companion order module.
    sale::combustivel::registrarPostoVenda();
    sale::modulo::registrarModuloVenda();
    backoffice::registrarJanelasBackoffice(ambiente);
    static AprovacaoPorFormulario formulario;
    static sale::nfce::NotaFechamentoPrograma nota(ambiente);
    sale::instalaMontagemFechamento(std::make_shared<sale::MontagemFechamento>(&ambiente, &formulario, &nota));
}

} // namespace corvane::app
