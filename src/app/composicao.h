// The program's composition: what the running till plugs together before it shows anything.
// The devices read the run's terminal, the sale's and the back office's windows register with
// the frame, the pump screen and the companion order module plug into the sale screen, and the
// closing is assembled with the supervisor password form as its approval and the program's NFC-e
// object as its note.
//
// One object, made by main after the application and gone before it: it owns the program's
// environment and what is plugged in over it (the fiscal-printer query, the password form's
// approval, the closing's note), and takes out again, when it goes, all it plugged in, so that
// nothing holding the run's database connections outlives the application and its database
// driver. Made first and plugged in by compoe(), so that whatever runs on the program's
// environment (the start-up, which lets go of what was made over the data module before the data
// module goes) is given it before the composition plugs in.
//
// Header-only on purpose: it ties every subsystem together, so only the program, the screens
// tour and the tests that link them all compile it; the frame's own library stays below them.
#pragma once

#include "app/ambienteprograma.h"
#include "app/aprovacaoformulario.h"
#include "devices/fiscal/consultaecf.h"
#include "app/globais.h"
#include "devices/fiscal/unecf.h"
#include "platform/ui/janelas.h"
#include "platform/ui/kdialog.h"
#include "platform/ui/teclasservidorx.h"
#include "backoffice/registro.h"
#include "sale/closing/montagemfechamento.h"
#include "sale/fuel/postovenda.h"
#include "sale/module/modulovenda.h"
#include "sale/nfce/nfceprograma.h"
#include "sale/store/dispositivosvenda.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/registro.h"

#include <QStringList>

#include <memory>

namespace corvane::app {

// The fiscal-printer query of the general functions (the serial-number check before a fuel
// sale and a service order), answered by the fiscal-printer layer.
class ConsultaECFCamada : public fiscal::ConsultaECF
{
public:
    QString NumeroSerieECF(int modelo) override { return fiscal::NumeroSerieECF(modelo); }
};

class ComposicaoPrograma
{
public:
    ComposicaoPrograma() = default;
    ~ComposicaoPrograma() { desfaz(); }
    ComposicaoPrograma(const ComposicaoPrograma &) = delete;
    ComposicaoPrograma &operator=(const ComposicaoPrograma &) = delete;

    // The program's environment: the sale's and the back office's view of the running program.
    AmbientePrograma &ambiente() { return m_ambiente; }

    // Plugs everything in over the environment (once).
    void compoe()
    {
        if (m_composta)
            return;
        m_composta = true;
        const QStringList antes = ui::Janelas::nomes();
        // Nobody answers the till's messages while the companion order module drives the
        // visible sale screen.
        ui::setSemOperador([] {
            const Globais &g = globais();
            return g.ModuloAtivado && g.frmVenda && g.frmVenda->isVisible();
        });
        // A scanner's keys typed while a window of the till comes or goes reach the window that
        // takes them, on an X server (the application's own filter, for its whole life).
        ui::preservaTeclasDoServidorX();
        fiscal::setConsultaECF(&m_ecf);
        // The printer layer and the card receipts' records read this run's terminal and sale
        // entry.
        sale::instalaFontesDispositivos(m_ambiente);
        sale::registrarJanelasVenda(m_ambiente);
        // The plug-ins of the sale screen: the pump screen and the companion order module.
        sale::combustivel::registrarPostoVenda();
        sale::modulo::registrarModuloVenda();
        backoffice::registrarJanelasBackoffice(m_ambiente);
        sale::instalaMontagemFechamento(
            std::make_shared<sale::MontagemFechamento>(&m_ambiente, &m_formulario, &m_nota));
        for (const QString &nome : ui::Janelas::nomes())
            if (!antes.contains(nome))
                m_janelas << nome;
    }

private:
    // Takes out what compoe plugged in, and lets go of what the environment made over the data
    // module.
    void desfaz()
    {
        if (!m_composta)
            return;
        m_composta = false;
        sale::instalaMontagemFechamento(nullptr);
        for (const QString &nome : std::as_const(m_janelas))
            ui::Janelas::remover(nome);
        m_janelas.clear();
        sale::janelasVenda().limpa();
        sale::retiraFontesDispositivos();
        if (fiscal::consultaECF() == &m_ecf)
            fiscal::setConsultaECF(nullptr);
        ui::setSemOperador(nullptr);
        m_ambiente.libera();
    }

    AmbientePrograma m_ambiente;
    ConsultaECFCamada m_ecf;
    AprovacaoPorFormulario m_formulario;
    sale::nfce::NotaFechamentoPrograma m_nota{m_ambiente};
    QStringList m_janelas; // the windows and actions compoe registered
    bool m_composta = false;
};

} // namespace corvane::app
