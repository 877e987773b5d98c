/*
 * Wires the sale screen to the coupon cancellation: servicosCancelamentoPrograma and
 * contextoCancelamentoPrograma turn the program's dialogs, printer port, log and terminal settings
 * into what nfce::CancelamentoCupom is built from. Cancela_cupom_fechado runs that cancellation
 * under an input lock and, on success, empties the screen and offers to reverse card payments
 * through avisaCartao. Cancela_cupom_importado first stores the imported document's open coupon as
 * a sale, then cancels it through Cancela_cupom_fechado and marks the server document. A
 * LinhaDoCancelamento on the stack of each entry point puts the message line back on failure, and
 * registrarCancelamentoVenda publishes both entry points on the sale-screen registry.
 */
#include "sale/ui/cancelamentovenda.h"

#include "core/money.h"

#include "core/texto.h"
#include "platform/ui/caixaentrada.h"
#include "platform/ui/kdialog.h"
#include "platform/core/log.h"
#include "sale/nfce/configuracaonfce.h"
#include "devices/printer/camadaimpressao.h"
#include "devices/tef/principaltef.h"
#include "nfce/emission/component/fiscalnfe.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "platform/ports/portwriter.h"
#include "report/escpos.h"
#include "report/reporterror.h"
#include "sale/core/sessaovenda.h"
#include "sale/nfce/nfceprograma.h"
#include "sale/store/cupomfechadostore.h"
#include "sale/store/documentoservidorstore.h"
#include "sale/store/sqlvenda.h"
#include "sale/store/telavendastore.h"
#include "sale/ui/fechamentovenda.h"
#include "sale/ui/janelascliente.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/painelvenda.h"
#include "sale/ui/tfrmvenda.h"
#include "platform/ui/focus.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>

#include <optional>

namespace corvane::sale {

namespace {

// Waits ms milliseconds in a nested event loop that excludes user input, so painting and timers
// keep running while keystrokes wait; the timer is parented to the loop so it cannot outlive it.
void esperaComEventos(int ms)
{
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec(QEventLoop::ExcludeUserInputEvents);
}

// Progress messages are recognised only by their leading "Aguarde"; a nested cancellation relies
// on this to leave the line to the outer one.
bool progressoDoCancelamento(const QString &texto)
{
    return texto.startsWith(QLatin1String("Aguarde"));
}

} // namespace

// The line's text and colour are captured now, before the cancellation writes its progress.
LinhaDoCancelamento::LinhaDoCancelamento(TfrmVenda &tela)
    : m_tela(tela), m_antes(tela.sessao().mensagem()), m_corAntes(tela.sessao().corMensagem())
{
}

LinhaDoCancelamento::~LinhaDoCancelamento()
{
    // Nothing to restore once concluded, nor when an outer cancellation's progress was showing.
    if (m_concluido || progressoDoCancelamento(m_antes))
        return;
    SessaoVenda &s = m_tela.sessao();
    const QString agora = s.mensagem();
    if (agora == m_antes)
        return;
    // The progress text is still showing, so no reason was given: the old line comes back at once.
    if (progressoDoCancelamento(agora)) {
        s.Imprime_display(m_antes, m_corAntes);
        return;
    }
    // The reason stays a while to be read, then the line says again what it said before.
    TfrmVenda *tela = &m_tela;
    // Everything is captured by value because this object is gone when the timer fires; the screen
    // as context drops the timer with it, and the line is restored only if nothing wrote over the
    // reason meanwhile.
    QTimer::singleShot(1500, tela, [tela, agora, antes = m_antes, cor = m_corAntes] {
        if (tela->sessao().mensagem() == agora)
            tela->sessao().Imprime_display(antes, cor);
    });
}

nfce::ServicosCancelamento servicosCancelamentoPrograma(QWidget *dono, const QString &portaImpressora,
                                                        std::function<void(const QString &, CorMensagem)> mensagem)
{
    nfce::ServicosCancelamento s;
    s.mensagem = std::move(mensagem);
    s.espera = esperaComEventos;
    // Each service captures the port by value, so it stays valid after this call returns.
    s.imprimeLinhaCancelamento = [portaImpressora] { return devices::ImprimeVendaCancelada(portaImpressora); };
    s.dialogo = [](const QString &texto, const QString &titulo, int tipo) { return ui::KDialog(texto, titulo, tipo); };
    s.justificativa = []() -> std::optional<QString> {
        QString texto;
        // A cancelled input box yields no justification, which is distinct from an empty one.
        if (!ui::CaixaEntrada(QStringLiteral("WebServices Cancelamento"), QStringLiteral("Justificativa"), QString(),
                               texto, false))
            return std::nullopt;
        return texto;
    };
    // Returns an empty string when the receipt reached the port, else the port's or the report's
    // error text.
    s.imprimeRecibo = [portaImpressora](const nfce::ReciboCancelamento &r) -> QString {
        try {
            const report::PreparedReport preparado =
                preparaRelatorio(programPath(QStringLiteral("Report/ImpCancelamento.fr3")),
                                 {{QStringLiteral("numero"), r.numero},
                                  {QStringLiteral("chave"), r.chave},
                                  {QStringLiteral("protocolo"), r.protocolo},
                                  {QStringLiteral("valor"), r.valor},
                                  {QStringLiteral("hora"), r.hora}});
            QString erro;
            // An unset port falls back to LPT1.
            const QString porta = portaImpressora.isEmpty() ? QStringLiteral("LPT1") : portaImpressora;
            if (!ports::writePortJob(porta, report::receiptBytes(preparado), &erro))
                return erro;
            return {};
        } catch (const report::ReportError &e) {
            return e.message();
        }
    };
    // This service and the contingency send do nothing when the owner is not a TfrmVenda.
    s.configurar = [dono] {
        if (auto *tela = qobject_cast<TfrmVenda *>(dono))
            tela->ambiente().configuraNFCe();
    };
    s.transmiteContingencias = [dono] {
        auto *tela = qobject_cast<TfrmVenda *>(dono);
        if (const std::unique_ptr<nfce::NFCePrograma> programa = tela ? tela->ambiente().novoNFCePrograma() : nullptr)
            programa->envio().TransmiteContingencias();
    };
    s.log = [](const QString &t) { corvane::LogSemFalha(t); };
    return s;
}

nfce::ContextoCancelamento contextoCancelamentoPrograma(AmbienteVenda &ambiente, const TelaVendaStore &terminal)
{
    const core::ConfiguracaoTerminal &t = ambiente.terminal();
    nfce::ContextoCancelamento c;
    c.codCaixa = t.CodCaixa;
    try {
        // True only when this till's ATIVA_N_FISCAL equals the instance's fiscal mode; a read
        // failure is logged and leaves the field as the context was built.
        c.instanciaNFCe = terminal.ativaNFiscal(t.CodCaixa) == ambiente.modoNFCe();
    } catch (const sql::ErroBanco &e) {
        corvane::LogSemFalha(QStringLiteral("Cancelamento: ATIVA_N_FISCAL ilegível: ") + e.message());
    }
    c.moduloAtivado = t.ModuloAtivado;
    c.codGerente = ambiente.sessao().CodGerente;
    c.cnpj = sale::nfce::DadosEmitente().cnpj;
    c.ie = sale::nfce::DadosEmitente().ie;
    // The authority's window for cancelling an NFC-e (30 minutes nationally; a state that allows
    // longer is set in cfg.ini [NFCe] PrazoCancelamento, in minutes).
    const int prazo = IniFile(programPath(QStringLiteral("CFG/cfg.ini")))
                          .readString(QStringLiteral("NFCe"), QStringLiteral("PrazoCancelamento"), QString())
                          .trimmed()
                          .toInt();
    // toInt gives 0 for blank or non-numeric text, so only a positive number of minutes replaces
    // the default: "45" sets 45, "abc" keeps it.
    if (prazo > 0)
        c.prazoMinutos = prazo;
    return c;
}

// Cancelling the note leaves the customer's card charged: the cashier is told and offered the
// card client's administrative cancellation at once, given each card's data as the sale stored it.
static void avisaCartao(TfrmVenda &tela, const QString &numero)
{
    double valor = 0;
    QList<CartaoCupom> cartoes;
    try {
        const TelaVendaStore store = tela.armazem().tela();
        valor = store.valorCartaoCancelado(numero);
        cartoes = store.cartoesCancelados(numero);
    } catch (const std::exception &e) {
        corvane::LogSemFalha(QStringLiteral("Cartão do cupom cancelado não lido: ") + QString::fromUtf8(e.what()));
        return;
    }
    // The stored card total is preferred; when it is zero the per-card values are summed, e.g.
    // cards of 30 and 20 give 50, and with no card value at all there is nothing to tell.
    if (valor <= 0) {
        for (const CartaoCupom &c : std::as_const(cartoes))
            valor += c.valor;
        if (valor <= 0)
            return;
    }
    QString texto = QStringLiteral("O cupom %1 foi pago com cartão (R$ %2). O cancelamento da nota não "
                                   "estorna o cartão: o cliente continua cobrado.")
                        .arg(numero, core::formataValor(valor, 2));
    // Each card gets its own \r-separated line; the network part is left out when it is empty.
    for (const CartaoCupom &c : std::as_const(cartoes))
        texto += QStringLiteral("\rCartão de R$ %1 em %2: NSU %3, autorização %4%5")
                     .arg(core::formataValor(c.valor, 2), c.momento.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                          c.nsu, c.autorizacao, c.rede.isEmpty() ? QString() : QStringLiteral(", rede ") + c.rede);
    texto += QStringLiteral("\rDeseja fazer agora o cancelamento no cartão (administrativo do TEF)?");
    corvane::LogSemFalha(texto);
    if (!ui::KDialog(texto, QStringLiteral("Atenção"), 0))
        return;
    if (cartoes.isEmpty()) {
        // A sale stored before its cards' data was kept: the operator types it in.
        tela.EFModoAdministrativo1Click();
        return;
    }
    // Cards are cancelled one by one in the order the store returned them.
    for (const CartaoCupom &c : std::as_const(cartoes))
        tela.CancelaCartaoAdministrativo(tef::CartaoACancelar{c.valor, c.momento, c.nsu, c.autorizacao, c.rede});
}

bool Cancela_cupom_fechado(TfrmVenda &tela, const QString &numero, bool semOperador)
{
    SessaoVenda &s = tela.sessao();
    // Constructed first, so its destructor runs after every other local, once the outcome is
    // known.
    LinhaDoCancelamento linha(tela);
    std::optional<ui::OperadorNaCaixa> naCaixa;
    if (!semOperador)
        naCaixa.emplace();
    // Without the data module (a receipt-only run) a component without web services stands in:
    // receipts are marked, an NFC-e cancellation is told it cannot be sent.
    static corvane::nfce::TFiscalNFe semModulo;
    corvane::nfce::TFiscalNFe *componente = tela.ambiente().componenteNFCe();
    corvane::nfce::TFiscalNFe &fiscal = componente ? *componente : semModulo;
    const std::function<ServicosCancelamentoVenda::Assinatura> servicosRegistrados =
        janelasVenda().resposta<ServicosCancelamentoVenda>();
    nfce::ServicosCancelamento servicos =
        servicosRegistrados
            ? servicosRegistrados(tela)
            : servicosCancelamentoPrograma(&tela, s.PortaImpressora,
                                           [&s](const QString &t, CorMensagem c) { s.Imprime_display(t, c); });
    nfce::ContextoCancelamento contexto = contextoCancelamentoPrograma(tela.ambiente(), tela.armazem().tela());
    // The module's fixed justification only when the module ordered the cancellation.
    contexto.moduloAtivado = contexto.moduloAtivado && semOperador;
    nfce::CancelamentoCupom cancelamento(s.banco(), fiscal, std::move(servicos), contexto);
    bool ok = false;
    {
        // The input lock covers the cancellation call alone, so it is released before the card
        // dialogs of avisaCartao ask the cashier.
        TravaEntrada trava;
        ok = cancelamento.Cancela_cupom_fechado(numero);
    }
    // Copied back whenever the cancellation settled a number, even when it failed.
    if (!cancelamento.NumeroCupom().isEmpty())
        s.NumeroCupom = cancelamento.NumeroCupom();
    if (ok) {
        // Marked concluded before the steps run, so the line keeps the cancellation's final
        // message.
        linha.concluido();
        janelasVenda().executaPassos(MomentoTela::CupomFechadoCancelado, tela);
        s.EstadoCupom.aberto = false;
        s.Limpa_controles();
        avisaCartao(tela, cancelamento.NumeroCupom());
    }
    // PDV_ABERTO is rewritten whenever the cancellation asks for it, whether or not it succeeded.
    if (cancelamento.gravaPdvAberto())
        s.Grava_PDV_Aberto();
    if (!ok)
        ui::focusControl(tela.ed_barra());
    return ok;
}

bool Cancela_cupom_importado(TfrmVenda &tela, DocumentoServidorStore servidor)
{
    SessaoVenda &s = tela.sessao();
    VendaFechamento venda = vendaDaSessao(tela.ambiente(), s);
    venda.itens.clear();
    LinhaDoCancelamento linha(tela);
    // This progress text makes the inner cancellation's LinhaDoCancelamento see "Aguarde" and
    // leave the line to this one.
    s.Imprime_display(QStringLiteral("Aguarde! Cancelando cupom ") + venda.numeroCupom + QStringLiteral("!"),
                      CorMensagem::Amarelo);
    // Any answer but "OK" stops here with nothing stored; linha then restores the message line.
    if (devices::FechaCupomNaoFiscal(s.PortaImpressora, QString(), QString(), 0) != QLatin1String("OK")) {
        ui::KDialog(QStringLiteral("Erro ao tentar fechar o cupom!"), QStringLiteral("Erro"), 1);
        return false;
    }
    try {
        tela.armazem().cuponsFechados().gravaCupomImportado(venda);
    } catch (const sql::ErroBanco &e) {
        corvane::LogSemFalha(QStringLiteral("Cancelamento do documento importado: ") + e.message());
        s.Imprime_display(QStringLiteral("ERRO AO GRAVAR O CUPOM! ") + e.message(), CorMensagem::Vermelho);
        return false;
    }
    // The sale is stored: no coupon is open any more, whatever the cancellation says.
    s.EstadoCupom = {};
    // The coupon by its own number (the highest number may be another one after a number change).
    const bool ok = Cancela_cupom_fechado(tela, venda.numeroCupom);
    if (ok) {
        std::optional<DocumentoServidor> documento;
        QString codigo;
        // A pre-sale is checked before a DAV; only a DAV whose document starts with DAV-OS is a
        // service order, and any other DAV is left unmarked.
        if (s.PreVendaImportada) {
            documento = DocumentoServidor::PreVenda;
            codigo = core::StrZero(s.CodigoPreVenda, 6);
        } else if (s.DocumentoDAV.startsWith(QLatin1String("DAV-OS"))) {
            documento = DocumentoServidor::OrdemServico;
            codigo = core::StrZero(s.CodigoDAV, 6);
        }
        if (documento) {
            try {
                // A failure to mark the server document is only logged: the coupon stays
                // cancelled.
                servidor.marcaCancelado(*documento, codigo);
            } catch (const sql::ErroBanco &e) {
                corvane::LogSemFalha(QStringLiteral("Documento %1 não marcado como cancelado no servidor: %2")
                                     .arg(codigo, e.message()));
            }
        } else {
            corvane::LogSemFalha(QStringLiteral("Orçamento %1 cancelado no caixa; o documento do servidor não muda.")
                                 .arg(s.CodigoDAV));
        }
        // The open coupon of the document is cancelled: the steps of that moment give the
        // document back to whoever lists it, with the import values still naming it.
        janelasVenda().executaPassos(MomentoTela::CupomAbertoCancelado, tela);
    } else {
        corvane::LogSemFalha(QStringLiteral("Cupom %1 de documento importado gravado e não cancelado.").arg(venda.numeroCupom));
    }
    // The coupon is stored: the screen is emptied whatever the cancellation said.
    linha.concluido();
    // The next sale is nobody's document.
    s.LimpaDocumentoImportado();
    // Runs on both outcomes, so the stored coupon never stays on screen.
    s.Limpa_controles();
    s.Grava_PDV_Aberto();
    return ok;
}

void registrarCancelamentoVenda()
{
    janelasVenda().responde<CancelamentoCupomFechado>(
        [](TfrmVenda &tela) { Cancela_cupom_fechado(tela, QString()); });
    janelasVenda().responde<CancelamentoDocumentoImportado>([](TfrmVenda &tela) {
        Cancela_cupom_importado(tela, DocumentoServidorStore(tela.ambiente().servidor().conexao()));
    });
    // The opening asks for the coupon's number on the coupon-number panel when SOLICITA_ID_CUPOM is 0.
    janelasVenda().registraPasso(MomentoSessao::NumeroCupom, [](SessaoVenda &s) {
        // Does nothing when the session's owner is not the sale screen.
        if (auto *tela = qobject_cast<TfrmVenda *>(s.dono()))
            tela->alterar_num_cupomClick();
    });
}

} // namespace corvane::sale
