// The program's NFC-e issue over what the running program hands the sale (sale/ambientevenda.h):
// the NFC-e component (configured from the terminal's parameters before each note), the local
// database, the operator's question through the message dialog, the logs and the payment-form
// lists. One object for the run (AmbienteVenda::nfcePrograma), so that the contingency window
// lasts from one sale to the next. The closing takes emissor() as its document stage.
#pragma once

#include "sale/ambientevenda.h"
#include "sale/closing/montagemfechamento.h"
#include "sale/nfce/store/armazemnfcebanco.h"
#include "sale/nfce/store/impressaodanfebanco.h"
#include "sale/nfce/emissornfce.h"
#include "sale/nfce/envianfce.h"
#include "sale/nfce/leituranotabanco.h"

#include <functional>
#include <memory>

namespace corvane::sale::nfce {

// The tax authority as the sale screen shows it.
enum class EstadoSefaz {
    NaoFiscal,      // a receipt terminal: it does not talk to the authority
    NaoConfigurada, // the terminal's NFC-e parameters were refused: no note is issued
    Online,         // the status service answered 107
    Offline,        // any other answer, or none
};

class NFCePrograma
{
public:
    // `ambiente` has its data module (an NFC-e component) and outlives this object.
    explicit NFCePrograma(AmbienteVenda &ambiente);

    // The authority's status for a terminal that issues notes when `terminalNFCe`: the component
    // configured from the terminal's parameters first (on every terminal), then the status
    // service asked. `programa` nullptr (no data module): the status cannot be asked, offline.
    static EstadoSefaz consultaSefaz(NFCePrograma *programa, bool terminalNFCe);
    // Why the terminal's NFC-e parameters were refused.
    QString recusaConfiguracao() const;
    // Whether unsent contingency notes wait; they are then marked to go after the next note
    // authorised online. A count that cannot be read is logged and counts as none.
    bool marcaContingencias();

    // Sends the terminal's unsent contingency notes after copying the terminal's NFC-e
    // parameters into the component, then shows the main window how many are still unsent.
    // Answers how many were sent; each failure's text is added to `erros`.
    int TransmiteContingencias(QStringList *erros = nullptr);
    // Unsent contingency notes of the whole local database (CUPOM.OFFLINE = 1).
    int contaContingencias() const;

    EnvioNFCe &envio() { return *m_envio; }
    EmissorNFCe &emissor() { return *m_emissor; }
    // The sale screen's message line.
    void setMensagem(std::function<void(const QString &)> mensagem) { m_mensagem = std::move(mensagem); }

private:
    AmbienteVenda &m_ambiente;
    std::function<void(const QString &)> m_mensagem;
    std::unique_ptr<LeituraNotaBanco> m_leitura;
    std::unique_ptr<ArmazemNFCeBanco> m_armazem;
    std::unique_ptr<ImpressaoDANFEBanco> m_impressaoDANFE;
    std::unique_ptr<EnvioNFCe> m_envio;
    std::unique_ptr<EmissorNFCe> m_emissor;
};

// The closing's NFC-e through the run's one NFC-e object (ServicosVenda::nfcePrograma): its
// issuer with the closing screen's message line, and its unsent contingency notes.
class NotaFechamentoPrograma : public NotaFechamento
{
public:
    // `servicos` outlive this object.
    explicit NotaFechamentoPrograma(ServicosVenda &servicos) : m_servicos(servicos) {}
    EmissorDocumento *emissor(std::function<void(const QString &)> mensagem) override;
    bool contingenciasAEnviar() override;
    void transmiteContingencias() override;

private:
    ServicosVenda &m_servicos;
};

} // namespace corvane::sale::nfce
