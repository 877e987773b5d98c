/*
 * Wires the sale's NFC-e issue. The constructor builds the database reader, store and DANFE print
 * reader over the local database, and a sending configuration from the terminal's payment-form
 * lists and the dialog, log and pause callbacks. It then builds the sender and the issuer over the
 * environment's NFC-e component. Static consultaSefaz configures the component and asks the status
 * service, and the contingency methods count, flag and transmit unsent notes.
 * NotaFechamentoPrograma reaches the same object through the sale services, setting the closing
 * screen's message line on it before each issue.
 */
#include "sale/nfce/nfceprograma.h"

#include "platform/ui/kdialog.h"
#include "platform/core/log.h"
#include "nfce/emission/component/fiscalnfe.h"
#include "sale/nfce/avisocontingencia.h"
#include "sale/closing/impressoracamada.h"
#include "sale/nfce/store/impressaodanfebanco.h"
#include "sale/store/telavendastore.h"

#include <QEventLoop>
#include <QTimer>

namespace corvane::sale::nfce {

NFCePrograma::NFCePrograma(AmbienteVenda &ambiente) : m_ambiente(ambiente)
{
    const core::ConfiguracaoTerminal &g = ambiente.terminal();
    // The reader, store and DANFE reader are created before the sender and issuer, which hold
    // references to them; the members are declared in that order, so they are destroyed after the
    // sender and issuer.
    m_leitura = std::make_unique<LeituraNotaBanco>(ambiente.bancoLocal(), g.CodCaixa);
    m_armazem = std::make_unique<ArmazemNFCeBanco>(ambiente.bancoLocal(), g.CodCaixa);
    m_impressaoDANFE = std::make_unique<ImpressaoDANFEBanco>(ambiente.bancoLocal(), g.CodCaixa);

    ConfigEnvioNFCe c;
    FormasNota &f = c.opcoes.formas;
    // A form list absent from the terminal's row becomes an empty list.
    f.dinheiro = g.FormasDinheiro.value_or(QStringList());
    f.cheque = g.FormasCheque.value_or(QStringList());
    f.crediario = g.FormasCrediario.value_or(QStringList());
    f.cartaoDebito = g.FormasCartaoDebito.value_or(QStringList());
    f.cartaoCredito = g.FormasCartaoCredito.value_or(QStringList());
    f.convenio = g.FormasConvenio.value_or(QStringList());
    f.valeAlimentacao = g.FormasValeAlimentacao.value_or(QStringList());
    f.valeRefeicao = g.FormasValeRefeicao.value_or(QStringList());
    f.valeCombustivel = g.FormasValeCombustivel.value_or(QStringList());
    f.valePresente = g.FormasValePresente.value_or(QStringList());
    f.outras = g.FormasOutras.value_or(QStringList());
    c.opcoes.moduloAtivado = g.ModuloAtivado;
    c.pergunta = [](const QString &texto) { return ui::KDialog(texto, QStringLiteral("Corvanetek"), 0); };
    c.log = [](const QString &texto) { corvane::LogSemFalha(texto); };
    // m_mensagem is read at call time, so the line set later by setMensagem is the one used; with
    // none set, the message is dropped.
    c.mensagem = [this](const QString &texto) {
        if (m_mensagem)
            m_mensagem(texto);
    };
    // A local event loop runs until the single-shot timer quits it, so the interface keeps
    // processing events during the wait.
    c.pausa = [](int ms) {
        QEventLoop laco;
        QTimer::singleShot(ms, &laco, &QEventLoop::quit);
        laco.exec();
    };
    ::corvane::nfce::TFiscalNFe &componente = *ambiente.componenteNFCe();
    m_envio = std::make_unique<EnvioNFCe>(componente, *m_leitura, *m_armazem, c);
    m_envio->ModuloAtivado = g.ModuloAtivado;
    m_emissor = std::make_unique<EmissorNFCe>(*m_envio, componente);
    m_emissor->antesDeEmitir = [&ambiente] { ambiente.configuraNFCe(); };
    // The sale's DANFE goes to the receipt printer's port, as the terminal's row says.
    m_emissor->impressaoDANFE = [&ambiente, this] {
        const core::ConfiguracaoTerminal &t = ambiente.terminal();
        const core::EstadoCaixa &caixa = ambiente.caixa();
        ::corvane::nfce::ImpressaoDANFEVenda i = m_impressaoDANFE->le();
        i.impressora = caixa.PortaImpressora;
        i.pergunta = [](const QString &texto, const QString &titulo) { return ui::KDialog(texto, titulo, 0); };
        // An opener is set only when the drawer hangs on the non-fiscal printer. It captures the
        // database, terminal code and drawer port by value here, and a result other than OK is
        // only logged.
        if (t.GavetaImpressora == core::GavImpNaoFiscal) {
            i.abreGaveta = [db = ambiente.bancoLocal(), codCaixa = t.CodCaixa, porta = caixa.PortaGaveta] {
                const QString r = AbreGaveta(db, codCaixa, porta);
                if (r != QStringLiteral("OK"))
                    corvane::LogSemFalha(QStringLiteral("Gaveta não aberta: ") + r);
            };
        }
        return i;
    };
}

int NFCePrograma::contaContingencias() const
{
    return TelaVendaStore(m_ambiente.bancoLocal()).notasEmContingencia();
}

EstadoSefaz NFCePrograma::consultaSefaz(NFCePrograma *programa, bool terminalNFCe)
{
    // With a null programa nothing is configured: a non-NFC-e terminal still gets NaoFiscal, and
    // otherwise the missing web service gives Offline.
    AmbienteVenda *ambiente = programa ? &programa->m_ambiente : nullptr;
    try {
        if (ambiente)
            ambiente->configuraNFCe();
    } catch (...) {
        // This handler runs only when configuraNFCe threw, so ambiente is non-null here; the
        // refusal text logged here then makes the check below answer NaoConfigurada.
        corvane::LogSemFalha(QStringLiteral("Venda: ConfigurarNFCe: ") + ambiente->recusaConfiguracaoNFCe());
    }
    if (!terminalNFCe)
        return EstadoSefaz::NaoFiscal;
    // The component still holds its start-up state and environment.
    if (ambiente && !ambiente->recusaConfiguracaoNFCe().isEmpty())
        return EstadoSefaz::NaoConfigurada;
    try {
        ::corvane::nfce::TFiscalNFe *componente = ambiente ? ambiente->componenteNFCe() : nullptr;
        ::corvane::nfce::IWebServicesNFe *ws = componente ? componente->WebServices() : nullptr;
        if (!ws) {
            corvane::LogSemFalha(QStringLiteral("Venda: status da SEFAZ não consultado: componente NFC-e ausente."));
            return EstadoSefaz::Offline;
        }
        ws->StatusServicoExecutar();
        const int cStat = ws->StatusServicoCStat();
        // Any other code is logged and falls through to Offline.
        if (cStat == 107)
            return EstadoSefaz::Online;
        corvane::LogSemFalha(QStringLiteral("Venda: status do serviço da SEFAZ: %1").arg(cStat));
    } catch (const std::exception &e) {
        // No answer: offline, the reason in the log.
        corvane::LogSemFalha(QStringLiteral("Venda: status da SEFAZ sem resposta: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        corvane::LogSemFalha(QStringLiteral("Venda: status da SEFAZ sem resposta (erro desconhecido)."));
    }
    return EstadoSefaz::Offline;
}

QString NFCePrograma::recusaConfiguracao() const
{
    return m_ambiente.recusaConfiguracaoNFCe();
}

bool NFCePrograma::marcaContingencias()
{
    try {
        // A zero count returns false without touching the sender's flag, so a flag already set
        // stays set.
        if (contaContingencias() == 0)
            return false;
    } catch (const std::exception &e) {
        corvane::LogSemFalha(QStringLiteral("Venda: contagem das NFC-e em contingência: ") + QString::fromUtf8(e.what()));
        return false;
    }
    m_envio->ContingenciasAEnviar = true;
    return true;
}

int NFCePrograma::TransmiteContingencias(QStringList *erros)
{
    int enviadas = 0;
    try {
        // If configuring throws, nothing is sent and enviadas stays 0.
        m_ambiente.configuraNFCe();
        enviadas = m_envio->TransmiteContingencias(erros);
    } catch (const std::exception &e) {
        // The database or the component refused: the notes stay unsent, the reason is told.
        const QString texto = QStringLiteral("Envio das NFC-e em contingência: ") + QString::fromUtf8(e.what());
        corvane::LogSemFalha(texto);
        if (erros)
            *erros << texto;
    }
    // The main window's count is refreshed only when something was sent and a notice is installed;
    // a failed recount is logged, not returned.
    if (enviadas > 0 && avisoContingenciasInstalado()) {
        try {
            avisaContingencias(contaContingencias());
        } catch (const std::exception &e) {
            corvane::LogSemFalha(QStringLiteral("Contagem das NFC-e em contingência: ") + QString::fromUtf8(e.what()));
        }
    }
    return enviadas;
}

EmissorDocumento *NotaFechamentoPrograma::emissor(std::function<void(const QString &)> mensagem)
{
    NFCePrograma *programa = m_servicos.nfcePrograma();
    if (!programa)
        return nullptr;
    // The closing screen's message line replaces any earlier one on the shared object.
    programa->setMensagem(std::move(mensagem));
    return &programa->emissor();
}

bool NotaFechamentoPrograma::contingenciasAEnviar()
{
    NFCePrograma *programa = m_servicos.nfcePrograma();
    return programa && programa->envio().ContingenciasAEnviar;
}

void NotaFechamentoPrograma::transmiteContingencias()
{
    if (NFCePrograma *programa = m_servicos.nfcePrograma())
        programa->TransmiteContingencias();
}

} // namespace corvane::sale::nfce
