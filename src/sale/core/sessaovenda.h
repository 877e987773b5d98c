// SessaoVenda: the sale in progress, without windows.
//
// It holds the state every sale step shares (EstadoCupom, the coupon numbers, the running
// totals, the current item ItemAtual, the grid lines, the coupon heading and the message
// line) and runs the steps of a sale up to its items: opening (Abre_Venda), product lookup
// (Localizar_Produto), item entry (EntradaCodigo, ConfirmaItemEditado) and registration
// (Registra_Item). The sale screen TfrmVenda shows it through Qt models and forwards the keys;
// the importers fill ItemAtual and call Registra_Item after Abre_Venda.
//
// Every statement binds its values and runs in a short transaction of its own. A refusal
// never throws: the step stops with its message on the message line and the sale stays as
// it was. Database and printer failures are logged (logPDV.txt) and shown.
//
// While a step runs (emPasso) the companion order module is not consulted: the waits of a
// step keep the event loop running, so its timer may fire in the middle of one.
#pragma once

#include "sale/ambientevenda.h"
#include "sale/core/estadovenda.h"
#include "sale/core/impressoravenda.h"
#include "sale/core/dadosvenda.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QTime>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace corvane::sale {

class BalancaVenda;

// Message of the refused fiscal-printer kind (a fiscal printer cannot open a sale here).
inline const QString TextoImpressoraFiscalRecusada = QStringLiteral(
    "A impressora fiscal (ECF) não pode abrir vendas neste terminal. "
    "Escolha a impressora não fiscal ou nenhuma impressora.");

// Refusal of a new sale while the one left open (a crash, a power cut) is still stored.
inline const QString TextoCupomNaoFinalizado = QStringLiteral(
    "Existe um cupom que não foi finalizado! Feche e abra a tela de venda para recuperá-lo.");

// Refusal of a product whose quantity would come from dividing by a zero price.
inline const QString TextoPrecoZerado = QStringLiteral("PRODUTO SEM PREÇO DE VENDA!");

// Refusals of a typed quantity: no quantity as the cashier types one, or beyond the largest
// the coupon holds; and of a unit price or item total beyond the largest.
inline const QString TextoQuantidadeInvalida = QStringLiteral("QUANTIDADE INVÁLIDA!");
QString textoQuantidadeAcimaDoMaximo();
QString textoValorAcimaDoMaximo();

// The message dialog the sale shows the operator (an error, a refusal); the sale screen
// answers it, the session never opens a window itself.
class AvisoVenda
{
public:
    virtual ~AvisoVenda() = default;
    virtual void avisa(const QString &texto, const QString &titulo) = 0;
    // A question whose answer left alone is No (a scanner's Enter never confirms it); true when
    // the operator confirmed. [No one to ask: no.]
    virtual bool confirma(const QString &texto, const QString &titulo)
    {
        Q_UNUSED(texto)
        Q_UNUSED(titulo)
        return false;
    }
};

class SessaoVenda : public QObject
{
    Q_OBJECT
public:
    enum class ResultadoEntrada {
        Nada,        // empty code: nothing happened
        NaoAbriu,    // the sale could not be opened
        NaoEncontrado, // nothing matched or the lookup refused the product (message shown)
        Recusado,    // the item was refused (message shown); the code stays in the field
        Edicao,      // the item waits in the three edits for a second Enter
        Registrado,  // the item is in the sale
    };

    // `ambiente`: what the sale takes of the running program (the terminal, the till's state,
    // the supervisor approval, the scale; outlives the session); `db`: the local database
    // (open); `dados`: the sale's statements on it (the store's store::RepositorioVenda, owned).
    SessaoVenda(AmbienteVenda &ambiente, QSqlDatabase db, std::unique_ptr<DadosVenda> dados,
                QObject *parent = nullptr);
    ~SessaoVenda() override;

    // --- what the session works with (not owned; defaults in brackets) ---
    // [the printer layer over `db`]
    void setImpressora(ImpressoraVenda *impressora);
    // [the program's scale when it reads weights; otherwise none]
    void setBalanca(BalancaVenda *balanca);
    BalancaVenda *balanca() const;
    // A wait of the sale (the 1.5 s and 2 s of the refusals) [a local event loop that runs
    // timers but holds user input until it ends].
    void setEspera(std::function<void(int ms)> espera);
    QSqlDatabase banco() const { return m_db; }
    // The sale's statements.
    DadosVenda &dados() { return *m_store; }
    // What the sale takes of the running program.
    AmbienteVenda &ambiente() const { return m_ambiente; }
    // Told of every step recorded on the way to paper ("cabecalho gravado", "cabecalho
    // impresso", "item gravado", "item impresso", "cancelamento gravado", "cancelamento
    // impresso"), as it completes; the crash tests stop the process there.
    void setObservadorPassos(std::function<void(const QString &passo)> observador)
    {
        m_observadorPassos = std::move(observador);
    }
    // Who shows the sale's message dialogs [none: the text only goes to the log].
    void setAviso(AvisoVenda *aviso) { m_aviso = aviso; }
    // The window that owns the windows the sale opens [none].
    void setDono(QWidget *dono) { m_dono = dono; }
    QWidget *dono() const { return m_dono; }

    // Reads this terminal's printer kind and port and checks the scale's barcode settings.
    // Answers the texts the operator must be told (empty when all is well): the fiscal-printer
    // kind is refused (the sale runs with no printer) and a price-embedded barcode layout whose
    // fields overlap is refused (such barcodes then find nothing until it is corrected).
    QStringList Inicializa();

    // --- the sale's state ---
    TEstadoCupom EstadoCupom;
    // The till's current document number (EstadoCaixa::NumeroCupom, the one the coupon keys are
    // made from): at least 6 digits; the last stored number while none is open.
    QString &NumeroCupom;
    QString NumeroCupomAberto;
    QString NumeroCCF;
    QTime HoraCupom;
    QDate DataMovimento;        // the sale's business date (today unless the entry sets it)
    double TotalCupom = 0;
    int QtdeItens = 0;
    int NumeroItem = 1;
    double DescontoCupom = 0;
    double DescontoPromocao = 0;
    double AcrescimoCupom = 0;
    int CodVendedor = 0;
    QString NomeVendedor;
    TItemAtual ItemAtual;
    QString RetornoImpressora;
    int LocalizaComJanela = 0;
    int iImpressora = 0;
    QString PortaImpressora;
    double PesoBalanca = 0;
    QString StatusBalanca;
    QByteArray FotoProduto;     // picture of the last product found (empty: none)
    int BalancaDigitos = 0;     // digits of the product code in a price-embedded barcode
    bool BalancaCodigoValido = false; // those settings passed the start-up check

    // Customer and consumer of the sale.
    QString NomeCliente = QStringLiteral("Consumidor Final");
    QString CodCliente = QStringLiteral("000001");
    QString UFCliente; // the consumer's state; none until a customer gives one
    QString EnderecoCliente, DocumentoCliente, CidadeCliente, BairroCliente, NumeroEnderecoCliente,
        CodMunicipioCliente, ComplementoCliente, CEPCliente;
    QString DocumentoConsumidor, NomeConsumidor, EnderecoConsumidor;
    QString PlacaVeiculo, KmVeiculo, VendedorVeiculo;
    // The terminal's attendance mode (PARAMETROS.MODO_ATENDIMENTO, read at the showing) and
    // whether the sale runs as a fuel station's ("3": the vehicle fields are asked and printed).
    QString ModoAtendimento = QStringLiteral("1");
    bool ModoPosto = false;
    bool PedirIdentificacao = false;
    // The companion order module's sale: whether the closing prints the DANFE or receipt (an
    // order says so for its own sale; true otherwise), and the text a closing that issued no
    // note leaves for the module's answer (emptied when the module has answered it).
    bool ImprimeCupomModulo = true;
    // The companion module is selling an order: nobody is at the till, so the opening asks for no
    // salesperson (the order names none).
    bool VendaSemOperador = false;
    // The companion module's delivery order being sold: its closing takes the fee.
    bool PedidoDelivery = false;
    double TaxaEntrega = 0;
    QString ErroModulo;

    // Documents brought into the sale (set by the import windows before Abre_Venda).
    bool PreVendaImportada = false;
    int ClientePreVenda = 0;
    int CodigoPreVenda = 0;     // the pre-sale's C000074 code
    bool DAVImportado = false;
    int ClienteDAV = 0;
    int CodigoDAV = 0;          // the quote's C000074 or the service order's C000051 code
    QString DocumentoDAV;       // "DAV" + number for a quote, "DAV-OS" + number for a service order
    bool MesaImportada = false;
    // The rest of the imported document: the pre-sale's salesperson and reference ("PV" + code),
    // the quote's or order's DAV number and attendant, the comanda flag, the table's (or
    // comanda's) number, its R000002 item codes (what the closing removes) and its check text.
    int VendedorPreVenda = 0;
    QString NomeVendedorPreVenda;
    QString DocumentoPreVenda;
    QString NumeroDAV;
    int VendedorDAV = 0;
    bool ComandaImportada = false;
    int CodigoMesa = 0;
    QList<int> ItensMesaImportados;
    QString TextoConferenciaMesa;
    // Clears every import flag and value above (a failed import, a stored or cancelled sale).
    void LimpaDocumentoImportado();

    // Running sum of the registered item totals (what the printer layer and the closing read).
    double SubtotalVenda() const { return TotalCupom; }
    // Decimals of the display and grid money masks (2, or 3 for an item with a third decimal).
    int casasFormato() const { return m_casas; }

    const QList<LinhaGrid> &grid() const { return m_linhas; }
    // Appends the closing's display-only rows to the grid.
    void AdicionaLinhasFechamento(const QStringList &textos);
    const QStringList &grid_topo() const { return m_topo; }

    // --- message line ---
    QString mensagem() const { return m_mensagem; }
    CorMensagem corMensagem() const { return m_cor; }
    // Shows a text (also written to logDisplay.txt and, trimmed and cut to 40 characters, to
    // the pole display); the text shown before becomes the previous one.
    void Imprime_display(const QString &texto, CorMensagem cor);
    // Shows again the text that was there before the last Imprime_display.
    void Imprime_display_anterior();

    // --- steps ---
    // Opens a sale: salesperson, next number, consumer of an imported document, the printer's
    // open-coupon step, CUPOM_TEMP and PDV_ABERTO "SIM". False (nothing written, PDV_ABERTO
    // "NAO") when any step fails; the reason was shown and logged.
    bool Abre_Venda();
    // PARAMETROS.PDV_ABERTO of this terminal: "SIM" while a coupon is open, else "NAO".
    void Grava_PDV_Aberto();
    // Resolves a typed code into ItemAtual. False when nothing matched or the product was
    // refused; recusaLocalizacao() then holds the refusal's text (empty: not found).
    bool Localizar_Produto(const QString &referencia);
    // The price check's lookup: the product `texto` finds, as the sale's lookup finds it,
    // without touching the sale: the item waiting in the edits, its picture and the lookup's
    // refusal are what they were afterwards. The product's picture comes in `foto`.
    std::optional<TItemAtual> ConsultaPreco(const QString &texto, QByteArray *foto = nullptr);
    QString recusaLocalizacao() const { return m_recusa; }
    // Registers ItemAtual (ItemAtual.total computed by the caller): the CUPOM_ITEM_TEMP row and
    // the printer's sell-item step as one unit (a refusal of either leaves nothing behind),
    // then the grid lines and the totals. False when refused.
    bool Registra_Item();
    // Empties the screen and the customer data between sales.
    void Limpa_controles();

    // --- item cancellation (cancelamentoitem.cpp) ---
    // F5: true when an item number may be asked for (a sale open with active items); the
    // message line then reads "CANCELAR ITEM...". Otherwise "NÃO EXISTEM ITENS LANÇADOS!".
    bool CancelarItem_Pode();
    // The grid row of the typed item number when that item can be cancelled, with
    // "Cancelar: ..." on the message line; -1 with the refusal shown for a second
    // ("ITEM NÃO ENCONTRADO!", "ITEM JÁ CANCELADO!") and then "CANCELAR ITEM...".
    int LocalizaItemCancelar(const QString &sItem);
    // When the terminal guards item cancellations (AutorizaCanItem) asks for a supervisor
    // password; true when cancelling may go on. A refusal shows "NÃO AUTORIZADO!".
    bool AutorizaCancelamentoItem();
    // Cancels the item whose number was typed: the printer's cancelled-item line and the
    // CUPOM_ITEM_TEMP cancellation row as one unit (a refusal of either changes nothing), then
    // the item's row flagged, the cancellation line appended and the totals lowered. The number
    // is checked again here, so an item is never cancelled twice. False when refused.
    bool Cancela_Item(const QString &sItem);

    // --- item discount (descontoitem.cpp) ---
    // The item number chosen in the discount panel.
    QString ItemDesconto;
    // Ctrl+F5: true when the discount panel may open: a sale open with active items and, when
    // the terminal guards discounts (AutorizaDescAcres) and no promotion discount is running, a
    // supervisor who authorised; the message line then reads "DESCONTO EM ITEM...". Otherwise
    // "NÃO EXISTEM ITENS LANÇADOS!" or "NÃO AUTORIZADO!" was shown.
    bool DescAcresItem_Pode();
    // True when opening the discount panel needs a supervisor first: the terminal guards
    // discounts (AutorizaDescAcres) and no promotion discount is running.
    bool DescAcresItem_PedeSupervisor() const;
    // The checks of DescAcresItem_Pode without asking anybody (the screen asks on its own
    // supervisor password panel).
    bool DescAcresItem_PodeSemSupervisor();

    // --- supervisor password panel (senhasupervisor.cpp) ---
    // True when `senha` is the password of a supervisor (an ADM row of level "4"), checked by
    // the data module's GerenteLiberou, which then holds the supervisor's code in CodGerente.
    // No data module, or a database error (logged): false.
    bool SenhaSupervisorLiberou(const QString &senha);
    // A refused password: "NÃO AUTORIZADO!" in red for 1.5 s, then the message line before it.
    void SupervisorNaoAutorizou();
    // The grid row of the typed item number when that item can take a discount (an active item
    // whose number is on its row alone), with "Desconto: ..." on the message line; -1 with the
    // refusal shown for a second ("ITEM NÃO ENCONTRADO!", "ITEM JÁ COM DESCONTO!") and then
    // "DESCONTO EM ITEM...".
    int LocalizaItemDesconto(const QString &sItem);
    // The discount amount for the value typed in the value step: the value itself, or (when
    // `percentual`) that share of the item's total rounded to the sale's decimals, so that
    // the amount shown is the amount applied. The amount is shown ("Desconto: ... DE R$ ...").
    // Nothing (refusal shown for a second, then "DESCONTO EM ITEM...") when the amount is not
    // above 0 or exceeds the item's total.
    std::optional<double> ValorDescontoItem(const QString &sItem, double valor, bool percentual);
    // Applies a discount of `desconto` to the item whose number was typed: its CUPOM_ITEM_TEMP
    // row (ST_CUPOM_ITEM_TEMP_DESCONTO) first, then the item's row, the discount line and the
    // totals (TotalCupom lowered and DescontoCupom raised by the amount, once). The number and
    // the amount are checked again here; a refusal or a database error changes nothing.
    bool Desconto_Item(const QString &sItem, double desconto);

    // --- unfinished-sale recovery (recuperacaovenda.cpp) ---
    // Rebuilds the open coupon read back after a restart: its numbers, step flags and heading,
    // one row per item (`itens`, in item order; a cancelled item stays cancelled and gets its
    // cancellation line, a discounted one its discount line), the totals and the item discounts.
    void RestauraCupomAberto(const QString &numero, const QString &ccf, const QTime &hora,
                             const TEstadoCupom &estado, const QList<LinhaGrid> &itens);
    // What the printer had still to print when the program stopped, read back as still marked
    // (the opening `cabecalho`, the item lines `itens`, the cancellation lines of `cancelados`,
    // by item number), printed now in that order under a "REIMPRESSO" line (the printer may have
    // printed some before the stop), leaving out a line the store knows the printer printed; the
    // marks go once all is on paper. Answers what the printer refused, to tell the operator
    // (empty: all printed); `reimpressas` gets the lines printed now, to tell as well, and `motivo`
    // why they were (empty: the program stopped while they were printing).
    QStringList ImprimeAguardando(bool cabecalho, const QList<int> &itens, const QList<int> &cancelados,
                                  QStringList *reimpressas = nullptr, QString *motivo = nullptr);

    // Enter in the code field.
    ResultadoEntrada EntradaCodigo(const QString &texto);
    // Enter in the item total edit (the shop lets the operator change quantity, price or total).
    ResultadoEntrada ConfirmaItemEditado(double qtde, double unitario, double total);
    // The code field was entered: an item looked up before can no longer be confirmed.
    void CodigoEntrou() { m_itemPendente = false; }

    // --- printer kind ---
    // Sets the kind for the session: 0 none, 1 receipt printer; 2 (fiscal printer) is refused
    // with TextoImpressoraFiscalRecusada. Other values change nothing. False when refused.
    bool Define_Impressora(int tipo);
    // Ctrl+F8: the next kind (0 -> 1 -> 2 -> 0, the refused fiscal kind skipped to 0), stored in
    // this terminal's PARAMETROS.IMPRESSORA_TIPO.
    void TrocaImpressao();

    // --- scale command ---
    // F10: activates the scale and polls it every 100 ms while a model is configured.
    void AcionaBalanca();
    bool balancaLendo() const { return m_timerBalanca.isActive(); }
    // Esc: stops the polling (when it runs) and tells the operator to enter the product.
    void Retornar();

    // A sale step is running.
    bool emPasso() const { return m_passos > 0; }

signals:
    // The outermost running step ended: keys held back meanwhile may be handled now.
    void passoTerminou();
    void mensagemMudou(const QString &texto, corvane::sale::CorMensagem cor);
    void linhasInseridas(int primeira, int ultima);
    // A line already shown changed (an item flagged as cancelled).
    void linhaMudou(int linha);
    void gridLimpo();
    void topoMudou();
    void totaisMudaram();
    // The screen is emptied between sales (Limpa_controles): code field empty and focused,
    // "R$ 0,00" and "0" in the total and item labels.
    void controlesLimpos();
    void vendedorMudou(const QString &texto);
    void consumidorMudou(const QString &texto);
    void impressoraMudou(int tipo);
    void formatoMudou(int casas);
    void fotoMudou();
    void mostraLogo(bool mostra);
    void aberturaIniciada();
    // The item waits in the edits: the values to show and which edits the operator may change.
    void itemEmEdicao(double qtde, double unitario, double total, bool qtdeEditavel, bool unitarioEditavel,
                      bool totalEditavel);
    // Quantity, unit price and total of the item just looked up (ed_qtde, ed_unitario, ed_total_item).
    void valoresItem(double qtde, double unitario, double total);

private:
    friend class PassoVenda;

    ImpressoraVenda &impressora();
    void espera(int ms);
    bool falhaAbertura(const QString &texto, bool dialogo);
    // The open coupon's starting state, shared by a new sale and a recovered one: the step
    // flags `estado` (open), totals and discounts at zero, item 1, the heading and an empty grid.
    void iniciaCupomAberto(const TEstadoCupom &estado);
    ParametrosEntrada leParametrosEntrada(bool *ok);
    // Refusals of an item (message shown, true when refused): a quantity, price or total that
    // is no finite number within what the sale holds; the terminal's price limit, a fraction of
    // a unit item, a sale below zero stock.
    bool foraDosLimites(double qtde, double unitario, double total);
    bool recusaDoTerminal(const ParametrosEntrada &p, double qtde, double total);
    // A quantity far beyond the item's stock or the usual (quantidadeForaDoUsual) is registered
    // only when the cashier confirms it; true when it may go on.
    bool quantidadeConfirmada(double qtde);
    void passoGravado(const QString &passo);
    // The printer printed what was marked: the mark goes (a failure is logged).
    void impressoraImprimiu();
    // A marked line printed by `imprime`: recorded as printed as soon as the printer accepted its
    // bytes (before the printer's pause, whose event loop a stop may cut short), or on its "OK".
    QString imprimeMarcada(const std::function<QString()> &imprime);
    // The printer's sell-item line of an item row.
    ItemImpressao itemImpressao(const LinhaGrid &linha) const;
    void leTickBalanca();
    void definirFormato(int casas);
    QString textoLinhaItem(const TItemAtual &item, int numero) const;
    bool localiza(const QString &referencia);
    int linhaCancelavel(const QString &sItem, int *numero, QString *recusa) const;
    int linhaDescontavel(const QString &sItem, int *numero, QString *recusa) const;
    // The item row numbered `sItem` (a positive whole number) while no other grid line carries
    // that number and the row is not cancelled; else -1 with the refusal in `recusa`:
    // "ITEM NÃO ENCONTRADO!" or `textoOcupado`.
    int linhaDeItemSozinho(const QString &sItem, int *numero, QString *recusa,
                           const QString &textoOcupado) const;
    double maximoDescontoItem(int linha) const;
    QString recusaValorDesconto(int linha, double desconto) const;
    // The run's terminal configuration and till state.
    const core::ConfiguracaoTerminal &terminal() const { return m_ambiente.terminal(); }
    core::EstadoCaixa &caixa() const { return m_ambiente.caixa(); }

    AmbienteVenda &m_ambiente;
    QSqlDatabase m_db;
    std::unique_ptr<DadosVenda> m_store;
    std::function<void(const QString &)> m_observadorPassos;
    std::unique_ptr<ImpressoraVenda> m_impressoraPadrao;
    ImpressoraVenda *m_impressora = nullptr;
    BalancaVenda *m_balanca = nullptr;
    bool m_balancaDefinida = false;
    std::function<void(int)> m_espera;
    QWidget *m_dono = nullptr;
    AvisoVenda *m_aviso = nullptr;
    void avisa(const QString &texto, const QString &titulo);

    QList<LinhaGrid> m_linhas;
    QStringList m_topo;
    QString m_mensagem = TextoCaixaLivre;
    CorMensagem m_cor = CorMensagem::Branco;
    QString m_mensagemAnterior;
    CorMensagem m_corAnterior = CorMensagem::Branco;
    QString m_recusa;
    int m_casas = 2;
    int m_passos = 0;
    bool m_itemPendente = false;
    QTimer m_timerBalanca;
};

// Counts a running sale step for as long as it lives.
class PassoVenda
{
public:
    explicit PassoVenda(SessaoVenda &s) : m_s(s) { ++m_s.m_passos; }
    ~PassoVenda()
    {
        if (--m_s.m_passos == 0)
            emit m_s.passoTerminou();
    }
    PassoVenda(const PassoVenda &) = delete;
    PassoVenda &operator=(const PassoVenda &) = delete;

private:
    SessaoVenda &m_s;
};

} // namespace corvane::sale
