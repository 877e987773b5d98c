#include "sale/nfce/nfceprograma.h"

#include "app/globais.h"
#include "platform/ui/kdialog.h"
#include "platform/core/log.h"
#include "app/tfrmmodulo.h"
#include "sale/nfce/avisocontingencia.h"
#include "devices/printer/camadaimpressao.h"
#include "sale/nfce/impressaodanfebanco.h"
#include "sale/store/telavendastore.h"

#include <QEventLoop>
#include <QTimer>

namespace corvane::sale::nfce {

NFCePrograma::NFCePrograma(app::Tfrmmodulo &modulo) : m_modulo(modulo)
{
    const app::Globais &g = app::globais();
    m_leitura = std::make_unique<LeituraNotaBanco>(modulo.conexao(), g.CodCaixa);
    m_armazem = std::make_unique<ArmazemNFCeBanco>(modulo.conexao(), g.CodCaixa);

    ConfigEnvioNFCe c;
    FormasNota &f = c.opcoes.formas;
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
    c.mensagem = [this](const QString &texto) {
        if (m_mensagem)
            m_mensagem(texto);
    };
    c.pausa = [](int ms) {
        QEventLoop laco;
        QTimer::singleShot(ms, &laco, &QEventLoop::quit);
        laco.exec();
    };
    m_envio = std::make_unique<EnvioNFCe>(modulo.FiscalNFCe(), *m_leitura, *m_armazem, c);
    m_envio->ModuloAtivado = g.ModuloAtivado;
    m_emissor = std::make_unique<EmissorNFCe>(*m_envio, modulo.FiscalNFCe());
    m_emissor->antesDeEmitir = [&modulo] { modulo.ConfigurarNFCe(); };
    // The sale's DANFE goes to the receipt printer's port, as the terminal's row says.
    m_emissor->impressaoDANFE = [&modulo] {
        const app::Globais &g = app::globais();
        ::corvane::nfce::ImpressaoDANFEVenda i = impressaoDANFEDoTerminal(modulo.conexao(), g.CodCaixa);
        i.impressora = g.PortaImpressora;
        i.pergunta = [](const QString &texto, const QString &titulo) { return ui::KDialog(texto, titulo, 0); };
        if (g.GavetaImpressora == app::GavImpNaoFiscal) {
            const QString porta = g.PortaGaveta;
            i.abreGaveta = [porta] {
                const QString r = devices::AbrirGaveta(porta);
                if (r != QStringLiteral("OK"))
                    corvane::LogSemFalha(QStringLiteral("Gaveta não aberta: ") + r);
            };
        }
        return i;
    };
}

NFCePrograma *NFCePrograma::doPrograma()
{
    static std::unique_ptr<NFCePrograma> programa;
    if (!programa && app::frmmodulo)
        programa = std::make_unique<NFCePrograma>(*app::frmmodulo);
    return programa.get();
}

int NFCePrograma::contaContingencias() const
{
    return TelaVendaStore(m_modulo.conexao()).notasEmContingencia();
}

EstadoSefaz NFCePrograma::consultaSefaz(NFCePrograma *programa, bool terminalNFCe)
{
    app::Tfrmmodulo *modulo = programa ? &programa->m_modulo : nullptr;
    try {
        if (modulo)
            modulo->ConfigurarNFCe();
    } catch (...) {
        corvane::LogSemFalha(QStringLiteral("Venda: ConfigurarNFCe: ") + modulo->RecusaConfiguracaoNFCe());
    }
    if (!terminalNFCe)
        return EstadoSefaz::NaoFiscal;
    // The component still holds its start-up state and environment.
    if (modulo && !modulo->NFCeConfigurada())
        return EstadoSefaz::NaoConfigurada;
    try {
        ::corvane::nfce::IWebServicesNFe *ws = modulo ? modulo->FiscalNFCe().WebServices() : nullptr;
        if (!ws) {
            corvane::LogSemFalha(QStringLiteral("Venda: status da SEFAZ não consultado: componente NFC-e ausente."));
            return EstadoSefaz::Offline;
        }
        ws->StatusServicoExecutar();
        const int cStat = ws->StatusServicoCStat();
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
    return m_modulo.RecusaConfiguracaoNFCe();
}

bool NFCePrograma::marcaContingencias()
{
    try {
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
        m_modulo.ConfigurarNFCe();
        enviadas = m_envio->TransmiteContingencias(erros);
    } catch (const std::exception &e) {
        // The database or the component refused: the notes stay unsent, the reason is told.
        const QString texto = QStringLiteral("Envio das NFC-e em contingência: ") + QString::fromUtf8(e.what());
        corvane::LogSemFalha(texto);
        if (erros)
            *erros << texto;
    }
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
    NFCePrograma *programa = NFCePrograma::doPrograma();
    if (!programa)
        return nullptr;
    programa->setMensagem(std::move(mensagem));
    return &programa->emissor();
}

bool NotaFechamentoPrograma::contingenciasAEnviar()
{
    NFCePrograma *programa = NFCePrograma::doPrograma();
    return programa && programa->envio().ContingenciasAEnviar;
}

void NotaFechamentoPrograma::transmiteContingencias()
{
    if (NFCePrograma *programa = NFCePrograma::doPrograma())
        programa->TransmiteContingencias();
}

} // namespace corvane::sale::nfce
