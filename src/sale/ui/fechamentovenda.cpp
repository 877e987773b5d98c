#include "sale/ui/fechamentovenda.h"

#include "core/aprovacaosupervisor.h"

#include "core/formaspgto.h"
#include "platform/ui/kdialog.h"
#include "platform/core/log.h"
#include "core/money.h"
#include "core/relogio.h"
#include "devices/printer/camadaimpressao.h"
#include "devices/tef/principaltef.h"
#include "sale/closing/cartaotef.h"
#include "sale/closing/impressoracamada.h"
#include "sale/closing/comprovantevenda.h"
#include "sale/closing/montagemfechamento.h"
#include "sale/core/promocoes.h"
#include "sale/closing/sequenciafechamento.h"
#include "sale/nfce/comprovantenota.h"
#include "sale/nfce/emissornfce.h"
#include "sale/nfce/leituranotabanco.h"
#include "sale/core/sessaovenda.h"
#include "sale/store/sqlvenda.h"
#include "sale/ui/cancelamentovenda.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/painelfechamento.h"
#include "sale/ui/tfrmvenda.h"
#include "sale/ui/tfrmvenda_crediario.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/focus.h"
#include "platform/ui/inputlock.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QLineEdit>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>

#include <limits>

namespace corvane::sale {

namespace {

ConsultaConvenio consultaConvenio(const TfrmVenda &tela);

CorMensagem cor(CorAviso c)
{
    switch (c) {
    case CorAviso::Vermelho:
        return CorMensagem::Vermelho;
    case CorAviso::Amarelo:
        return CorMensagem::Amarelo;
    case CorAviso::Branco:
        break;
    }
    return CorMensagem::Branco;
}

QStringList lista(const std::optional<QStringList> &l) { return l.value_or(QStringList{}); }

FamiliasFormas familias()
{
    return montagemFechamento().familias();
}

// The forma_tipo of a form name in the program's payment-form table (-1 when not there).
std::function<int(const QString &)> tipoForma(AmbienteVenda &ambiente)
{
    return [&ambiente](const QString &forma) { return core::tipoDaForma(ambiente.formasPgto(), forma); };
}

// The operator through the message dialog and the store-credit form.
class OperadorDialogo : public OperadorFechamento
{
public:
    OperadorDialogo(ArmazemVenda armazem = ArmazemVenda(), QWidget *dono = nullptr, FamiliasFormas familias = {})
        : m_armazem(std::move(armazem)), m_dono(dono), m_familias(std::move(familias))
    {
    }
    bool pergunta(const QString &texto, const QString &titulo) override { return ui::KDialog(texto, titulo, 0); }
    void avisa(const QString &texto, const QString &titulo) override
    {
        if (!texto.isEmpty())
            ui::KDialog(texto, titulo, 1);
    }
    std::optional<CrediarioConfirmado> crediario(const VendaFechamento &venda) override
    {
        TfrmVenda_Crediario form(m_armazem, somaFamilia(venda.pagamentos, m_familias.crediario), m_dono);
        if (auto *tela = qobject_cast<TfrmVenda *>(m_dono)) {
            form.mensagem = [tela](const QString &t) { tela->Imprime_display(t, CorMensagem::Branco); };
            form.setModoPosto(tela->sessao().ModoPosto);
        }
        if (!venda.documentoConsumidor.isEmpty())
            form.ed_cred_cliente->setText(venda.documentoConsumidor);
        // A sale from a pre-sale: its customer is looked up at once (the closing's input lock
        // would swallow a typed Enter); one not found stays typed for the operator's Enter.
        if (auto *tela = qobject_cast<TfrmVenda *>(m_dono);
            tela && tela->sessao().PreVendaImportada && tela->sessao().ClientePreVenda > 0) {
            form.ed_cred_cliente->setText(QString::number(tela->sessao().ClientePreVenda));
            if (form.LocalizarCliente() == 1)
                form.ed_cred_prestacao->setFocus();
        }
        if (ui::dialogs().exec(form) != QDialog::Accepted)
            return std::nullopt;
        return form.resultado();
    }

private:
    ArmazemVenda m_armazem;
    QWidget *m_dono;
    FamiliasFormas m_familias;
};

// The receipt's PDF when the terminal asks for it (NFCE_GERAR_PDF 0): the receipt as a note, through
// the receipt template, in NFCE_PASTA_PDF. A failure is logged; the sale goes on.
std::function<void(const VendaFechamento &, const DocumentoEmitido &)> pdfDoComprovante(TfrmVenda &tela)
{
    SessaoVenda &s = tela.sessao();
    AmbienteVenda &ambiente = tela.ambiente();
    const TelaVendaStore terminal = tela.armazem().tela();
    const PdfComprovanteTerminal pdf = terminal.pdfComprovante(ambiente.terminal().CodCaixa);
    if (!ambiente.componenteNFCe() || !pdf.gerar || pdf.pasta.isEmpty())
        return {};
    return [&s, &ambiente, terminal](const VendaFechamento &venda, const DocumentoEmitido &) {
        const core::ConfiguracaoTerminal &g = ambiente.terminal();
        try {
            nfce::LeituraNotaBanco leitura(s.banco(), g.CodCaixa);
            nfce::OpcoesNota opcoes;
            nfce::FormasNota &f = opcoes.formas;
            f.dinheiro = lista(g.FormasDinheiro);
            f.cheque = lista(g.FormasCheque);
            f.crediario = lista(g.FormasCrediario);
            f.cartaoDebito = lista(g.FormasCartaoDebito);
            f.cartaoCredito = lista(g.FormasCartaoCredito);
            f.convenio = lista(g.FormasConvenio);
            f.valeAlimentacao = lista(g.FormasValeAlimentacao);
            f.valeRefeicao = lista(g.FormasValeRefeicao);
            f.valeCombustivel = lista(g.FormasValeCombustivel);
            f.valePresente = lista(g.FormasValePresente);
            f.outras = lista(g.FormasOutras);
            opcoes.moduloAtivado = g.ModuloAtivado;
            opcoes.agora = core::agora();
            nfce::ComprovanteNota nota(*ambiente.componenteNFCe(), leitura, opcoes);
            QString erro;
            if (!nota.Gera_Comprovante(venda, &erro)) {
                corvane::LogSemFalha(QStringLiteral("PDF do comprovante não gerado: ") + erro);
                return;
            }
            const DestinoPdfTerminal destino = terminal.destinoPdf(g.CodCaixa);
            ::corvane::nfce::ImpressaoDANFEVenda impressao;
            impressao.modelo = ::corvane::nfce::ArquivoTemplateDANFE(destino.tipoDanfe, false, true);
            impressao.logo = g.CaminhoLogo;
            impressao.troco = core::valorNota(venda.troco, core::CampoNota::Valor).value_or(::corvane::core::Decimal4());
            impressao.pastaPDF = destino.pasta;
            nota.exportaPDF(*ambiente.danfeNFCe(), impressao);
        } catch (const std::exception &e) {
            corvane::LogSemFalha(QStringLiteral("PDF do comprovante não gerado: ") + QString::fromUtf8(e.what()));
        }
    };
}

PainelFechamento *painel(TfrmVenda &tela)
{
    if (auto *p = tela.findChild<PainelFechamento *>(QStringLiteral("pn_fechamento")))
        return p;
    const RegrasFechamento::Config cfg = montagemFechamento().configPainel();
    auto *p = new PainelFechamento(cfg, &tela);
    p->hide();
    SessaoVenda &sessao = tela.sessao();
    QObject::connect(p, &PainelFechamento::mensagem, &tela, [&tela](const QString &t, CorAviso c, int ms) {
        tela.Imprime_display(t, cor(c));
        if (ms > 0)
            QTimer::singleShot(ms, &tela, [&tela] { tela.Imprime_display_anterior(); });
    });
    QObject::connect(p, &PainelFechamento::dialogo, &tela,
                     [](const QString &t) { ui::KDialog(t, QStringLiteral("Corvanetek"), 1); });
    QObject::connect(p, &PainelFechamento::pedeSupervisor, &tela, [p, &tela] {
        // An installed approval answers at once; otherwise the sale screen's supervisor password
        // panel asks, the discount standing until it answers (a refusal or Esc takes it back).
        // The companion module's order comes approved by the companion: nobody is at the till to
        // answer, and no panel is left open over the next sale.
        if (tela.sessao().VendaSemOperador)
            return;
        if (core::AprovacaoSupervisor *aprovacao = core::aprovacaoInstalada()) {
            if (!aprovacao->aprova(QStringLiteral("Desc/Acresc Cupom")))
                p->supervisorRecusou();
            return;
        }
        tela.AbrePainelSenha(QStringLiteral("Desc/Acresc Cupom"));
    });
    QObject::connect(p, &PainelFechamento::cancelarTEF, &tela, [&tela] { tela.btncancelartefClick(); });
    QObject::connect(p, &PainelFechamento::cancelado, &tela, [&tela, &sessao] {
        tela.setMenuAtivo(MenuAtivo::Principal);
        // Back to the item entry: the next code scanned goes to the code field.
        ui::focusControl(tela.ed_barra());
        if (!sessao.EstadoCupom.totalizado)
            sessao.Imprime_display(QStringLiteral("INFORME O PRODUTO..."), CorMensagem::Branco);
    });
    QObject::connect(p, &PainelFechamento::confirmar, &tela, [p, &tela](const VendaFechamento &venda) {
        SessaoVenda &s = tela.sessao();
        // Input locked for the closing (a dialog it shows releases it for the operator's answer);
        // the panel itself refuses a second CONFIRMAR while this one runs.
        ui::BlockInput(true);
        struct Libera
        {
            ~Libera() { ui::BlockInput(false); }
        } libera;
        AmbienteVenda &ambiente = tela.ambiente();
        const core::ConfiguracaoTerminal &g = ambiente.terminal();
        const MontagemFechamento &montagem = montagemFechamento();
        const std::unique_ptr<ImpressoraFechamento> impressora = montagem.impressora(s.PortaImpressora);
        const ParametrosFechamentoTerminal terminal = tela.armazem().tela().parametrosFechamento(g.CodCaixa);
        ImpressaoComprovante impressao;
        impressao.copias = terminal.danfeCopias;
        impressao.perguntaImpressao = terminal.perguntaImpressao;
        impressao.pergunta = [](const QString &texto, const QString &titulo) { return ui::KDialog(texto, titulo, 0); };
        if (g.GavetaImpressora == core::GavImpNaoFiscal) {
            impressao.abreGaveta = [db = s.banco(), caixa = g.CodCaixa, porta = ambiente.caixa().PortaGaveta] {
                const QString r = AbreGaveta(db, caixa, porta);
                if (r != QLatin1String("OK"))
                    corvane::LogSemFalha(QStringLiteral("Gaveta não aberta: ") + r);
            };
        }
        impressao.pdf = pdfDoComprovante(tela);
        impressao.imprimeCupomModulo = s.ImprimeCupomModulo;
        ComprovanteVenda comprovante(impressora.get(), impressao);
        EmissorDocumento *documento = &comprovante;
        // Receipt mode unless this terminal's ATIVA_N_FISCAL equals the instance's fiscal mode.
        if (terminal.ativaNFiscal == ambiente.modoNFCe()) {
            const std::function<EmissorNFCeFechamento::Assinatura> emissor =
                janelasVenda().resposta<EmissorNFCeFechamento>();
            documento = emissor ? emissor(tela) : montagem.emissorNota([&tela](const QString &texto) {
                tela.sessao().Imprime_display(texto, CorMensagem::Branco);
            });
            if (!documento) {
                s.Imprime_display(QStringLiteral("NFC-E INDISPONÍVEL NESTE TERMINAL!"), CorMensagem::Vermelho);
                return;
            }
        }
        const std::unique_ptr<GravacaoFechamentoFirebird> store =
            tela.armazem().fechamento(tipoForma(ambiente));
        // The card payment's dialogue tells the operator on this screen and prints its
        // receipts through the TEF receipt report.
        tef::TEFPrincipal &tef = tela.LigaTEF();
        const std::unique_ptr<ClienteCartao> cartao = montagem.cartao(tef);
        ImpressoraComprovanteTEF impressoraTEF(impressora.get(), tela.comprovanteTEF(), tela.telaTEF());
        OperadorDialogo operador(tela.armazem(), &tela, familias());
        ConfigFechamento cfg = montagem.configSequencia();
        // The agreement credit is read where the sale is: the till and the shop's server.
        cfg.convenio = consultaConvenio(tela);
        cfg.grade = [&s](const QStringList &linhas) {
            s.AdicionaLinhasFechamento(linhas);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        cfg.proximoNumero = [&s, &montagem] { return montagem.proximoNumeroCupom(s.banco(), 6); };
        SequenciaFechamento sequencia(cfg, montagem.servicos(*store, &impressoraTEF, cartao.get(), documento, &operador));
        // The companion order module: its order's print choice, and the text it is answered
        // with when the note is not issued.
        documento->preparaPedidoModulo(s.ImprimeCupomModulo);
        const SequenciaFechamento::Resultado r = sequencia.confirma(venda);
        p->btncancelartef->hide();
        if (r.fim != SequenciaFechamento::Fim::Gravada && !documento->respostaModulo().isEmpty())
            s.ErroModulo = documento->respostaModulo();
        if (r.fim != SequenciaFechamento::Fim::Gravada) {
            // The closing's waits are over: the message line leaves its "AGUARDE..." for the
            // panel's own prompt before the reason is told.
            s.Imprime_display(p->regras().entraConfirmar().mensagem, CorMensagem::Branco);
            if (r.dialogo)
                ui::KDialog(r.mensagem, r.titulo, 1);
            else if (!r.mensagem.isEmpty()) {
                s.Imprime_display(r.mensagem, CorMensagem::Vermelho);
                QTimer::singleShot(1500, &tela, [&tela] { tela.Imprime_display_anterior(); });
            }
            p->bt_confirmar_fechamento->setFocus();
            return;
        }
        // Stored: the screen is emptied and shows what was paid and the change.
        p->hide();
        tela.setMenuAtivo(MenuAtivo::Principal);
        s.EstadoCupom = {};
        s.Limpa_controles();
        const int casas = g.CasasDecimais;
        s.Imprime_display(r.venda.troco <= 0 ? TextoCaixaLivre
                                             : QStringLiteral("Pago: R$ ") + core::formataValor(r.venda.totalizador, casas)
                                                   + QString(12, QLatin1Char(' ')) + QStringLiteral("Troco: R$ ")
                                                   + core::formataValor(r.venda.troco, casas),
                          CorMensagem::Branco);
        // PDV_ABERTO went back to "NAO" with the store.
        // The header tells what the last note found: the authority answering, or not.
        if (documento != &comprovante && r.documento && r.documento->offline <= 1)
            tela.mostraSefaz(r.documento->offline == 0);
        // A note authorised online says the authority answers again: contingency notes still
        // unsent go now, once the screen is free.
        if (documento != &comprovante && r.documento && r.documento->offline == 0)
            montagem.notaAutorizadaOnline();
        QTimer::singleShot(20000, &tela, [&s] {
            if (!s.EstadoCupom.aberto)
                s.Imprime_display(TextoCaixaLivre, CorMensagem::Branco);
        });
        janelasVenda().executaPassos(MomentoTela::VendaGravada, tela);
    });
    return p;
}

// The agreement credit the closing checks: the customer's limit on the till, its open
// instalments on the shop's server (connected here when it is not yet). A database that cannot
// be read is told and counts as no credit left, so nothing is sold on the agreement unchecked.
ConsultaConvenio consultaConvenio(const TfrmVenda &tela)
{
    ConsultaConvenio c;
    c.limite = [armazem = tela.armazem()](int cliente) -> std::optional<double> {
        try {
            return armazem.convenio().limite(cliente);
        } catch (const sql::ErroBanco &e) {
            corvane::Log(QStringLiteral("Limite do convênio: ") + e.message());
            return 0.0; // no limit read: the check below is not asked
        }
    };
    c.emAberto = [&servidor = tela.ambiente().servidor()](int cliente) -> double {
        try {
            if (!servidor.disponivel())
                throw sql::ErroBanco(QStringLiteral("banco do servidor não configurado"));
            if (!servidor.conectado())
                servidor.conecta();
            return ConvenioStore(servidor.conexao()).emAberto(cliente);
        } catch (const sql::ErroBanco &e) {
            corvane::Log(QStringLiteral("Débitos do convênio: ") + e.message());
            ui::KDialog(QStringLiteral("Não foi possível consultar os débitos do cliente no servidor!\r\nMensagem: ")
                             + e.message(),
                         QStringLiteral("Erro"), 1);
            return std::numeric_limits<double>::infinity();
        }
    };
    return c;
}

ConfigFechamento configFechamento(TfrmVenda &tela)
{
    ConfigFechamento cfg = montagemFechamento().configSequencia();
    // The agreement credit is read where the sale is: the till and the shop's server.
    cfg.convenio = consultaConvenio(tela);
    return cfg;
}

QString pdvAberto(const TfrmVenda &tela)
{
    return tela.armazem().tela().pdvAberto(tela.ambiente().terminal().CodCaixa);
}

// The open coupon stored as cancelled, its cards undone, the screen emptied. False (the reason
// on the message line) when the printer refused the cancellation line or the store failed.
bool cancelaAberto(TfrmVenda &tela, const VendaFechamento &venda, bool imprime)
{
    SessaoVenda &s = tela.sessao();
    LinhaDoCancelamento linha(tela);
    s.Imprime_display(QStringLiteral("Aguarde! Cancelando cupom ") + venda.numeroCupom + QStringLiteral("!"),
                      CorMensagem::Amarelo);
    if (imprime) {
        const QString r = devices::ImprimeVendaCancelada(s.PortaImpressora);
        if (r != QLatin1String("OK")) {
            s.Imprime_display(r, CorMensagem::Vermelho);
            return false;
        }
    }
    const std::unique_ptr<GravacaoFechamentoFirebird> store =
        tela.armazem().fechamento(tipoForma(tela.ambiente()));
    const MontagemFechamento &montagem = montagemFechamento();
    const std::unique_ptr<ImpressoraFechamento> impressora = montagem.impressora(s.PortaImpressora);
    OperadorDialogo operador;
    const std::unique_ptr<ClienteCartao> cartao = montagem.cartaoPendente();
    try {
        SequenciaFechamento(configFechamento(tela),
                            montagem.servicos(*store, impressora.get(), cartao.get(), nullptr, &operador))
            .desfazCartoes();
        store->cancelaCupomAberto(venda, tela.ambiente().sessao().CodGerente);
    } catch (const ErroGravacao &e) {
        corvane::Log(QStringLiteral("Erro ao cancelar o cupom: ") + e.texto());
        s.Imprime_display(e.texto(), CorMensagem::Vermelho);
        return false;
    }
    if (auto *p = tela.findChild<PainelFechamento *>(QStringLiteral("pn_fechamento")))
        p->hide();
    tela.setMenuAtivo(MenuAtivo::Principal);
    linha.concluido();
    s.EstadoCupom = {};
    s.Limpa_controles();
    s.Grava_PDV_Aberto();
    janelasVenda().executaPassos(MomentoTela::CupomAbertoCancelado, tela);
    return true;
}

void abreFechamento(TfrmVenda &tela)
{
    PainelFechamento *p = painel(tela);
    SessaoVenda &s = tela.sessao();
    // Below the message line, which keeps telling the closing's and the card payment's steps.
    const int topo = qMax(60, tela.lb_produto()->mapTo(&tela, QPoint(0, tela.lb_produto()->height())).y() + 6);
    p->setGeometry(tela.width() / 2 - 300, topo, 600, qMin(560, tela.height() - topo - 20));
    // A closing whose document was already issued, or was being issued when the program
    // stopped, closes the sale its record holds: the panel shows that one.
    std::optional<VendaFechamento> registrada;
    try {
        const RegistroFechamento r = tela.armazem().fechamento(tipoForma(tela.ambiente()))->carrega();
        if (r.vendaFixada())
            registrada = r.venda;
    } catch (const ErroGravacao &e) {
        corvane::Log(QStringLiteral("Erro ao ler o registro do fechamento: ") + e.texto());
    }
    if (p->abre(s.EstadoCupom.aberto, vendaDaSessao(tela.ambiente(), s), registrada)) {
        p->raise();
        tela.setMenuAtivo(MenuAtivo::Fechamento);
    }
}

void comPainel(TfrmVenda &tela, const std::function<void(PainelFechamento &)> &f)
{
    if (auto *p = tela.findChild<PainelFechamento *>(QStringLiteral("pn_fechamento")); p && p->isVisible())
        f(*p);
}

} // namespace

void recuperaVendaAberta(TfrmVenda &tela)
{
    SessaoVenda &s = tela.sessao();
    const std::unique_ptr<GravacaoFechamentoFirebird> store =
        tela.armazem().fechamento(tipoForma(tela.ambiente()));
    const MontagemFechamento &montagem = montagemFechamento();
    const std::unique_ptr<ImpressoraFechamento> impressora = montagem.impressora(s.PortaImpressora);
    OperadorDialogo operador;
    const std::unique_ptr<ClienteCartao> cartao = montagem.cartaoPendente();
    QList<CartaoRegistrado> desfeitos;
    try {
        // Confirmations of stored coupons still to send; the open coupon's cards undone.
        desfeitos = SequenciaFechamento(configFechamento(tela),
                                        montagem.servicos(*store, impressora.get(), cartao.get(), nullptr, &operador))
                        .recuperaCartoes();
    } catch (const ErroGravacao &e) {
        corvane::Log(QStringLiteral("Erro na recuperação dos cartões: ") + e.texto());
    }
    if (!desfeitos.isEmpty()) {
        // The cashier must know the customer was not charged: the closing charges again.
        double total = 0;
        for (const CartaoRegistrado &c : desfeitos)
            total += c.valor;
        const QString texto = QStringLiteral("O pagamento em cartão do cupom não finalizado foi desfeito "
                                             "(%1 cartão(ões), R$ %2): o cliente não foi cobrado.\r"
                                             "Ao confirmar o fechamento, passe o cartão novamente.")
                                  .arg(desfeitos.size())
                                  .arg(core::formataValor(total, 2));
        corvane::Log(texto);
        ui::KDialog(texto, QStringLiteral("Atenção"), 1);
    }
    if (pdvAberto(tela) != QLatin1String("SIM"))
        return;
    std::optional<CupomAberto> aberto;
    try {
        aberto = store->cupomAberto();
    } catch (const ErroGravacao &e) {
        corvane::Log(QStringLiteral("Erro na recuperação do cupom: ") + e.texto());
        return;
    }
    if (!aberto) {
        // Marked open but never written: a new number, cancelled at once.
        VendaFechamento v = vendaDaSessao(tela.ambiente(), s);
        v.itens.clear();
        v.numeroCupom = montagem.proximoNumeroCupom(s.banco(), 5).value_or(s.NumeroCupom);
        v.numeroCCF = v.numeroCupom;
        ui::KDialog(QStringLiteral("Existe um cupom que não foi finalizado!\rNúmero: ") + v.numeroCupom
                         + QStringLiteral("\rO cupom será cancelado automaticamente!"),
                     QStringLiteral("Atenção"), 1);
        cancelaAberto(tela, v, false);
        return;
    }
    const QList<LinhaGrid> linhas = linhasDoCupomAberto(aberto->itens);
    TEstadoCupom estado;
    estado.totalizado = aberto->totalizado;
    estado.pago1 = aberto->pago1;
    estado.pago2 = aberto->pago2;
    estado.pago3 = aberto->pago3;
    estado.finalizado = aberto->finalizado;
    s.RestauraCupomAberto(aberto->numero, aberto->ccf, aberto->hora, estado, linhas);
    if (const std::optional<VendaFechamento> &r = aberto->registro.venda) {
        // The closing's record keeps the customer, the salesperson and the consumer of the sale.
        s.CodVendedor = r->codVendedor;
        s.NomeVendedor = r->nomeVendedor;
        s.CodCliente = r->cliente.codigo;
        s.NomeCliente = r->cliente.nome;
        s.DocumentoCliente = r->cliente.documento;
        s.DocumentoConsumidor = r->documentoConsumidor;
        s.NomeConsumidor = r->nomeConsumidor;
        s.DescontoPromocao = r->descontoPromocao;
    }
    // What was recorded and never reached the paper (the program stopped between the two) is
    // printed now, so the receipt holds every line the sale holds before the sale goes on.
    QStringList reimpressas;
    QString motivo;
    const QStringList recusas = s.ImprimeAguardando(aberto->cabecalhoAguardando, aberto->itensAguardando,
                                                    aberto->cancelamentosAguardando, &reimpressas, &motivo);
    if (!reimpressas.isEmpty())
        ui::KDialog(QStringLiteral("Linhas do cupom %1 impressas de novo sob a linha REIMPRESSO (%2):\r")
                             .arg(aberto->numero,
                                  motivo.isEmpty() ? QStringLiteral("a impressora pode tê-las impresso antes da "
                                                                    "interrupção")
                                                   : motivo)
                         + reimpressas.join(QLatin1Char('\r')),
                     QStringLiteral("Atenção"), 1);
    if (!recusas.isEmpty())
        ui::KDialog(QStringLiteral("Faltam no papel do cupom %1 linhas que a impressora não imprimiu:\r")
                         .arg(aberto->numero)
                         + recusas.join(QLatin1Char('\r')),
                     QStringLiteral("Atenção"), 1);
    if (const std::function<DocumentoIncompleto::Assinatura> documento = janelasVenda().resposta<DocumentoIncompleto>()) {
        // The items of a server document were going in: part of it is no sale of it. The coupon
        // goes, and the document is given back to the server.
        if (const QString d = documento(tela, aberto->numero); !d.isEmpty()) {
            const QString texto = QStringLiteral("Existe um cupom que não foi finalizado!\rNúmero: ") + aberto->numero
                                  + QStringLiteral("\rO programa parou enquanto os itens %1 entravam no cupom "
                                                   "(%2 registrado(s)): o documento não foi vendido.\r"
                                                   "O cupom será cancelado e o documento volta a ficar em aberto.")
                                        .arg(d)
                                        .arg(aberto->itens.size());
            corvane::Log(texto);
            ui::KDialog(texto, QStringLiteral("Atenção"), 1);
            cancelaAberto(tela, aberto->registro.venda ? *aberto->registro.venda : vendaDaSessao(tela.ambiente(), s),
                          true);
            return;
        }
    }
    const bool segue = ui::KDialog(
        QStringLiteral("Existe um cupom que não foi finalizado!\rNúmero: ") + aberto->numero + QStringLiteral("\rData: ")
            + aberto->data.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("\rHora: ")
            + aberto->hora.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("\rDeseja prosseguir com o seu fechamento?"),
        QStringLiteral("Atenção"), 0);
    if (!segue)
        cancelaAberto(tela, aberto->registro.venda ? *aberto->registro.venda : vendaDaSessao(tela.ambiente(), s), true);
}

// The open coupon as its cancellation stores it: the sale on the screen with the payments of the
// closing under way (its record holds the sale as closed, else the closing panel).
static VendaFechamento vendaACancelar(TfrmVenda &tela)
{
    RegistroFechamento r;
    try {
        r = tela.armazem().fechamento(tipoForma(tela.ambiente()))->carrega();
    } catch (const ErroGravacao &) {
    }
    VendaFechamento v = vendaDaSessao(tela.ambiente(), tela.sessao());
    if (r.venda)
        v.pagamentos = r.venda->pagamentos;
    else if (auto *p = tela.findChild<PainelFechamento *>(QStringLiteral("pn_fechamento")))
        v.pagamentos = p->regras().venda().pagamentos;
    return v;
}

void cancelaCupom(TfrmVenda &tela)
{
    SessaoVenda &s = tela.sessao();
    core::AprovacaoSupervisor *aprovacao = core::aprovacaoInstalada();
    if (tela.ambiente().terminal().AutorizaCanCupom && !tela.cancelamentoLiberado()) {
        // Guarded: the installed approval, else the screen's supervisor password panel, which runs
        // this command again once a supervisor's password is accepted. Never cancelled unasked.
        if (!aprovacao) {
            tela.AbrePainelSenha(QStringLiteral("Cancelar Cupom"));
            return;
        }
        if (!aprovacao->aprova(QStringLiteral("Cancelar Cupom")))
            return;
    }
    if (!s.EstadoCupom.aberto) {
        // The last stored coupon: the cancellation of a stored coupon, brought by its own part.
        if (const std::function<CancelamentoCupomFechado::Assinatura> cancela =
                janelasVenda().resposta<CancelamentoCupomFechado>())
            cancela(tela);
        else
            corvane::Log(QStringLiteral("Venda: cancelamento de cupom fechado não disponível"));
        return;
    }
    if (s.PreVendaImportada || s.DAVImportado) {
        if (const std::function<CancelamentoDocumentoImportado::Assinatura> cancela =
                janelasVenda().resposta<CancelamentoDocumentoImportado>()) {
            cancela(tela);
            return;
        }
    }
    cancelaAberto(tela, vendaACancelar(tela), true);
}

VendaFechamento vendaDaSessao(AmbienteVenda &ambiente, const SessaoVenda &s)
{
    const core::ConfiguracaoTerminal &g = ambiente.terminal();
    VendaFechamento v;
    v.serieCaixa = g.SerieCaixa;
    v.codCaixa = g.CodCaixa;
    v.numeroCupom = s.NumeroCupomAberto.isEmpty() ? s.NumeroCupom : s.NumeroCupomAberto;
    v.numeroCCF = s.NumeroCCF;
    v.dataMovimento = s.DataMovimento;
    v.horaCupom = s.HoraCupom;
    v.codOperador = ambiente.sessao().CodUsuario;
    v.codVendedor = s.CodVendedor;
    v.nomeVendedor = s.NomeVendedor;
    v.identificaVendedor = g.IdentificaVendedor == 0;
    // Each reference on a line of its own on the receipt.
    for (const QString &r : {s.DocumentoPreVenda, s.DocumentoDAV, s.TextoConferenciaMesa})
        if (!r.isEmpty())
            v.referencias += r + QLatin1Char('\n');
    v.casasDecimais = g.CasasDecimais;
    for (const LinhaGrid &l : s.grid()) {
        if (l.tipo != TipoLinha::Item)
            continue;
        ItemFechamento i;
        i.item = l.Item.toInt();
        i.codProduto = l.Codigo;
        i.produto = l.Produto;
        i.unidade = l.Unidade;
        i.qtde = l.Qtde;
        i.unitario = l.Preco;
        i.desconto = l.Desconto;
        i.acrescimo = l.Acrescimo;
        i.total = l.Total;
        i.cst = l.CST;
        i.aliquota = l.Aliquota;
        i.cancelado = l.Cancelado;
        i.tamanho = l.Tamanho;
        i.cor = l.Cor;
        i.grade = l.Grade;
        i.codigoBarras = l.CodigoBarras;
        i.codAbastecimento = l.CodAbastecimento;
        v.itens << i;
    }
    v.totalCupom = s.TotalCupom;
    v.descontoItens = s.DescontoCupom;
    v.descontoPromocao = s.DescontoPromocao;
    v.cliente = {s.CodCliente, s.NomeCliente, s.EnderecoCliente, s.CidadeCliente, s.UFCliente, s.CEPCliente,
                 s.DocumentoCliente, s.PlacaVeiculo, s.KmVeiculo, s.VendedorVeiculo,
                 s.NumeroEnderecoCliente, s.ComplementoCliente, s.BairroCliente, s.CodMunicipioCliente};
    v.documentoConsumidor = s.DocumentoConsumidor;
    v.nomeConsumidor = s.NomeConsumidor;
    v.modoPosto = s.ModoPosto;
    v.pedidoDelivery = s.PedidoDelivery;
    v.taxaEntrega = s.PedidoDelivery ? s.TaxaEntrega : 0;
    return v;
}

bool cancelaCupomAbertoSemAutorizacao(TfrmVenda &tela)
{
    return cancelaAberto(tela, vendaACancelar(tela), true);
}

void registrarFechamentoVenda()
{
    JanelasVenda &j = janelasVenda();
    j.registraComando(Comando::FecharCupom, abreFechamento);
    j.registraComando(Comando::CancelarCupom, cancelaCupom);
    j.registraPasso(MomentoTela::RecuperacaoVenda, recuperaVendaAberta);
    const Comando formas[] = {Comando::FinalizarForma1, Comando::FinalizarForma2, Comando::FinalizarForma3,
                              Comando::FinalizarForma4, Comando::FinalizarForma5};
    for (int k = 0; k < 5; ++k)
        j.registraComando(formas[k], [k](TfrmVenda &tela) { comPainel(tela, [k](PainelFechamento &p) { p.pagaTudo(k + 1); }); });
    j.registraComando(Comando::DescontoAcrescimoFechamento,
                      [](TfrmVenda &tela) { comPainel(tela, [](PainelFechamento &p) { p.proximoTipo(); }); });
    j.registraComando(Comando::Voltar, [](TfrmVenda &tela) { comPainel(tela, [](PainelFechamento &p) { p.voltar(); }); });
    j.registraComando(Comando::CancelarFechamento,
                      [](TfrmVenda &tela) { comPainel(tela, [](PainelFechamento &p) { p.cancelar(); }); });
    j.registraPasso(MomentoSessao::ItemRegistrado, [](SessaoVenda &s) {
        // Read after every item through the sale's own store: read-only, its statement kept.
        const QList<Promocao> promocoes = s.dados().promocoesAtivas(core::agora());
        QList<ItemPromocao> itens;
        for (const LinhaGrid &l : s.grid())
            if (l.tipo == TipoLinha::Item)
                itens << ItemPromocao{l.itemAtivo(), l.Codigo, l.Grupo, l.SubGrupo, l.Qtde, l.Preco, l.Total};
        s.DescontoPromocao = Aplica_Promocoes(promocoes, itens, !s.DocumentoCliente.isEmpty(), s.TotalCupom,
                                              [](const QString &t) { corvane::Log(t); });
    });
}

QList<LinhaGrid> linhasDoCupomAberto(const QList<ItemFechamento> &itens)
{
    QList<LinhaGrid> linhas;
    for (const ItemFechamento &i : itens) {
        LinhaGrid l;
        l.Item = QString::number(i.item);
        l.Codigo = i.codProduto;
        l.Produto = i.produto;
        l.Unidade = i.unidade;
        l.Qtde = i.qtde;
        l.Preco = i.unitario;
        l.Desconto = i.desconto;
        l.Acrescimo = i.acrescimo;
        l.Total = i.total;
        l.CST = i.cst;
        l.Aliquota = i.aliquota;
        l.Cancelado = i.cancelado;
        l.Tamanho = i.tamanho;
        l.Cor = i.cor;
        l.Grade = i.grade;
        l.CodigoBarras = i.codigoBarras;
        l.CodAbastecimento = i.codAbastecimento;
        linhas << l;
    }
    return linhas;
}

} // namespace corvane::sale
