/*
 * Runs one sale on the terminal: opening the coupon, turning an entered code into ItemAtual and
 * registering it, the message line, the printer kind and scale polling. Each printed step first
 * commits its row to the store, marked as awaiting the printer. It then prints through
 * imprimeMarcada, which clears that mark once the printer accepts; a refusal undoes the row. The
 * grid lines (m_linhas), top lines (m_topo) and totals are held here and announced by signals.
 * Reads go through m_store, and the shown waits and dialogs first call encerraLeitura so no
 * transaction stays open across them.
 */
#include "sale/core/sessaovenda.h"
#include "core/relogio.h"

#include "core/texto.h"
#include "devices/fiscal/tributacaoecf.h"
#include "devices/display/displaycliente.h"
#include "sale/core/chavecupom.h"
#include "platform/core/log.h"
#include "platform/database/firebird.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/inputlock.h"
#include "sale/core/balancavenda.h"
#include "core/money.h"
#include "sale/core/formatos.h"
#include "sale/core/pontosvenda.h"
#include "platform/database/erro.h"

#include <QEventLoop>

#include <cmath>

namespace corvane::sale {

namespace {

// Compared with every printer answer; any other text is a refusal.
const QString OK = QStringLiteral("OK");

// Whole within 1e-9: 2.0000000001 counts as whole, 2.5 does not; used to refuse fractions of a
// "UN" product.
bool inteiro(double v)
{
    return std::fabs(v - std::round(v)) < 1e-9;
}

} // namespace


SessaoVenda::SessaoVenda(AmbienteVenda &ambiente, QSqlDatabase db, std::unique_ptr<DadosVenda> dados,
                         QObject *parent)
    : QObject(parent), NumeroCupom(ambiente.caixa().NumeroCupom), m_ambiente(ambiente), m_db(db),
      m_store(std::move(dados))
{
    // An invalid movement date on the cash box falls back to today.
    DataMovimento = caixa().DataMovimento.isValid() ? caixa().DataMovimento : core::hoje();
    // While running, the timer polls the scale every 100 ms through leTickBalanca.
    m_timerBalanca.setInterval(100);
    m_timerBalanca.setObjectName(QStringLiteral("timer_balanca"));
    connect(&m_timerBalanca, &QTimer::timeout, this, &SessaoVenda::leTickBalanca);
}

SessaoVenda::~SessaoVenda() = default;

void SessaoVenda::passoGravado(const QString &passo)
{
    // Tells an optional observer the name of each step reached, such as "item gravado" and "item
    // impresso".
    if (m_observadorPassos)
        m_observadorPassos(passo);
}

void SessaoVenda::impressoraImprimiu()
{
    try {
        // Clears the store's mark of a line awaiting the printer; a failure is only logged.
        m_store->impressoraImprimiu();
    } catch (const db::DatabaseError &e) {
        // The line stays marked: a recovery would print it once more.
        corvane::LogSemFalha(QStringLiteral("Marca de impressão não apagada: ") + e.message());
    }
}

// Clears the awaiting-printer mark at the moment the printer accepts, through the aoAceitar
// callback. The callback is removed before returning, because it refers to the local registrada.
// If the answer is "OK" but the callback never ran, the mark is cleared afterwards; on any other
// answer without acceptance the mark stays.
QString SessaoVenda::imprimeMarcada(const std::function<QString()> &imprime)
{
    bool registrada = false;
    impressora().aoAceitar([this, &registrada] {
        registrada = true;
        impressoraImprimiu();
    });
    const QString r = imprime();
    impressora().aoAceitar({});
    if (r == QLatin1String("OK") && !registrada)
        impressoraImprimiu();
    return r;
}

ItemImpressao SessaoVenda::itemImpressao(const LinhaGrid &l) const
{
    ItemImpressao item;
    // The code is padded to 6 digits and the unit cut to 2 characters for the printed line.
    item.codigo = core::StrZero(QString::number(l.Codigo), 6);
    item.descricao = l.Produto;
    item.unidade = l.Unidade.left(2);
    item.tributacao = fiscal::TributacaoECF(l.CST, 0, l.Aliquota);
    item.quantidade = l.Qtde;
    item.unitario = l.Preco;
    item.desconto = l.Desconto;
    item.acrescimo = l.Acrescimo;
    // The paper's item line keeps what is paid for it, as the running total does.
    item.total = core::arredondaABNT(l.Total - l.Desconto, terminal().CasasDecimais);
    item.casas = m_casas;
    return item;
}

void SessaoVenda::setImpressora(ImpressoraVenda *impressora)
{
    m_impressora = impressora;
}

// A printer set through setImpressora wins; otherwise a default layer is created once, reading the
// issuer from the store each time it asks.
ImpressoraVenda &SessaoVenda::impressora()
{
    if (m_impressora)
        return *m_impressora;
    if (!m_impressoraPadrao)
        m_impressoraPadrao = std::make_unique<CamadaImpressoraVenda>([this] { return m_store->leEmitente(); });
    return *m_impressoraPadrao;
}

void SessaoVenda::setBalanca(BalancaVenda *balanca)
{
    // m_balancaDefinida tells an explicit null (no scale) from never set, in which case balanca()
    // asks the environment and gets null if that device is not a BalancaVenda.
    m_balanca = balanca;
    m_balancaDefinida = true;
}

BalancaVenda *SessaoVenda::balanca() const
{
    if (m_balancaDefinida)
        return m_balanca;
    return dynamic_cast<BalancaVenda *>(m_ambiente.balanca());
}

void SessaoVenda::setEspera(std::function<void(int)> espera)
{
    m_espera = std::move(espera);
}

// Ends the open read first, then waits through the hook when one is set. Otherwise it runs a local
// event loop that skips user input, so keystrokes are not handled during the pause.
void SessaoVenda::espera(int ms)
{
    // Nobody waits with a transaction open.
    m_store->encerraLeitura();
    if (m_espera) {
        m_espera(ms);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QStringList SessaoVenda::Inicializa()
{
    QStringList avisos;
    const core::ConfiguracaoTerminal &g = terminal();
    int tipo = 0;
    int modeloBalanca = 0;
    try {
        // On a read failure the printer type, port and scale values keep their defaults and the
        // message joins the returned warnings.
        const ParametrosTerminal p = m_store->leParametrosTerminal(g.CodCaixa);
        m_store->encerraLeitura();
        tipo = p.impressoraTipo;
        PortaImpressora = p.impressoraPorta;
        BalancaDigitos = p.balancaDigitos;
        modeloBalanca = p.balancaModelo;
    } catch (const db::DatabaseError &e) {
        corvane::LogSemFalha(QStringLiteral("Venda: parâmetros do terminal ilegíveis: ") + e.message());
        avisos << e.message();
    }
    iImpressora = tipo;
    // Type 2, the fiscal printer, is refused here and replaced by 0, so the sale runs without a
    // printer.
    if (tipo == 2) {
        avisos << TextoImpressoraFiscalRecusada;
        corvane::LogSemFalha(QStringLiteral("Venda: impressora fiscal configurada e recusada; a venda segue sem impressora."));
        tipo = 0;
    }
    Define_Impressora(tipo);
    // The product code of a price-embedded barcode starts at position 2 and the price takes
    // positions 8 to 12: from 1 to 6 code digits fit.
    BalancaCodigoValido = BalancaDigitos >= 1 && BalancaDigitos <= 6;
    // A terminal without a scale and without a digit count sells no weighed goods: nothing to warn.
    const bool usaBalanca = modeloBalanca != 0 || BalancaDigitos != 0;
    if (!BalancaCodigoValido && usaBalanca) {
        const QString texto =
            QStringLiteral("Configuração da balança inválida: %1 dígito(s) de código do produto no código de "
                           "barras com preço (BALANCA_NDIGITOS). O código começa na posição 2 e o preço ocupa as "
                           "posições 8 a 12, por isso o código deve ter de 1 a 6 dígitos. Códigos de barras com "
                           "preço (começados por 2, de 8 a 13 caracteres) não serão aceitos até que a "
                           "configuração seja corrigida.")
                .arg(BalancaDigitos);
        avisos << texto;
        corvane::LogSemFalha(texto);
    }
    return avisos;
}

// --- message line ---

void SessaoVenda::Imprime_display(const QString &texto, CorMensagem cor)
{
    // Keeps one level of history for Imprime_display_anterior: two calls in a row lose the older
    // text.
    m_mensagemAnterior = m_mensagem;
    m_corAnterior = m_cor;
    m_mensagem = texto;
    m_cor = cor;
    corvane::LogDisplay(texto);
    emit mensagemMudou(m_mensagem, m_cor);
    // The customer display gets the trimmed text cut to 40 characters and an empty second line.
    devices::DisplayCliente(texto.trimmed().left(40), QString());
}

void SessaoVenda::Imprime_display_anterior()
{
    // Copies: Imprime_display overwrites the previous text before it reads its argument.
    const QString texto = m_mensagemAnterior;
    const CorMensagem cor = m_corAnterior;
    Imprime_display(texto, cor);
}

// --- opening ---

void SessaoVenda::AdicionaLinhasFechamento(const QStringList &textos)
{
    // An empty list adds nothing and emits no signal; otherwise the closing lines go at the end of
    // the grid.
    if (textos.isEmpty())
        return;
    const int primeira = int(m_linhas.size());
    for (const QString &t : textos) {
        LinhaGrid l;
        l.tipo = TipoLinha::Fechamento;
        l.Texto = t;
        m_linhas << l;
    }
    emit linhasInseridas(primeira, int(m_linhas.size()) - 1);
}

void SessaoVenda::avisa(const QString &texto, const QString &titulo)
{
    if (m_aviso)
        m_aviso->avisa(texto, titulo);
    else
        corvane::LogSemFalha(titulo + QStringLiteral(": ") + texto);
}

// Always returns false so callers can return it directly. It ends the read, logs, shows the text
// in red, optionally opens a dialog, and rewrites the open-sale mark from EstadoCupom.aberto.
bool SessaoVenda::falhaAbertura(const QString &texto, bool dialogo)
{
    m_store->encerraLeitura();
    corvane::LogSemFalha(QStringLiteral("Abre_Venda: ") + texto);
    Imprime_display(texto, CorMensagem::Vermelho);
    if (dialogo)
        avisa(texto, QStringLiteral("Erro"));
    Grava_PDV_Aberto();
    return false;
}

void SessaoVenda::LimpaDocumentoImportado()
{
    PreVendaImportada = false;
    ClientePreVenda = 0;
    CodigoPreVenda = 0;
    VendedorPreVenda = 0;
    NomeVendedorPreVenda.clear();
    DocumentoPreVenda.clear();
    DAVImportado = false;
    ClienteDAV = 0;
    CodigoDAV = 0;
    DocumentoDAV.clear();
    NumeroDAV.clear();
    VendedorDAV = 0;
    MesaImportada = false;
    ComandaImportada = false;
    CodigoMesa = 0;
    ItensMesaImportados.clear();
    TextoConferenciaMesa.clear();
}

bool SessaoVenda::Abre_Venda()
{
    PassoVenda passo(*this);
    emit aberturaIniciada();
    const core::ConfiguracaoTerminal &g = terminal();
    // A terminal configured with a fiscal printer cannot open a sale.
    if (g.TipoImpressora == core::Fiscal)
        return falhaAbertura(TextoImpressoraFiscalRecusada, true);

    int identifica = 0;
    try {
        identifica = m_store->leIdentificaVendedor(g.CodCaixa);
        m_store->encerraLeitura();
    } catch (const db::DatabaseError &e) {
        return falhaAbertura(QStringLiteral("ERRO AO LER OS PARÂMETROS DO TERMINAL: ") + e.message(), true);
    }
    m_ambiente.setIdentificaVendedor(identifica);
    CodVendedor = 0;
    NomeVendedor.clear();
    const std::function<EscolhaVendedor::Assinatura> escolheVendedor = pontosSessao().resposta<EscolhaVendedor>();
    // A seller is asked for only when the terminal does not identify one (0), a chooser is
    // registered and the sale is not operator-free. Input is unlocked for the dialog and locked
    // again only if it was locked before.
    if (identifica == 0 && escolheVendedor && !VendaSemOperador) {
        const bool travada = ui::InputLock::isLocked();
        ui::BlockInput(false);
        const std::optional<VendedorEscolhido> v = escolheVendedor(m_dono);
        if (v) {
            CodVendedor = v->codigo;
            NomeVendedor = v->nome;
            emit vendedorMudou(QStringLiteral("Vendedor: ") + NomeVendedor);
        }
        if (travada)
            ui::BlockInput(true);
    }

    // The next document number. Numbers keep growing past 999999 (7 digits and more, up to the
    // 12 characters of CUPOM_TEMP.NUMERO and of the coupon keys), so the sequence never locks
    // the terminal out; below a million they are written with 6 digits.
    QString erro;
    const std::optional<qint64> numero = m_store->proximoNumero(&erro);
    // A missing or non-positive number stops the opening with the store's error text.
    if (!numero || *numero <= 0)
        return falhaAbertura(QStringLiteral("NÃO FOI POSSÍVEL OBTER O NÚMERO DO CUPOM! ") + erro, true);
    // e.g. 42 becomes "000042" and 1234567 stays 7 digits; more than 12 characters is refused.
    const QString texto = core::StrZero(QString::number(*numero), 6);
    if (texto.size() > 12)
        return falhaAbertura(QStringLiteral("NÚMERO DE CUPOM FORA DO LIMITE: ") + texto, true);
    NumeroCupom = texto;
    NumeroCCF = texto;

    // The consumer of an imported pre-sale or quote.
    if (PreVendaImportada || DAVImportado) {
        // A client that is not found clears the consumer's document, name and address.
        const int cliente = PreVendaImportada ? ClientePreVenda : ClienteDAV;
        try {
            const std::optional<ClienteDocumento> c = m_store->leCliente(cliente);
            m_store->encerraLeitura();
            DocumentoConsumidor = c ? c->cpf : QString();
            NomeConsumidor = c ? c->nome : QString();
            EnderecoConsumidor = c ? c->endereco : QString();
        } catch (const db::DatabaseError &e) {
            return falhaAbertura(QStringLiteral("ERRO AO LER O CLIENTE DO DOCUMENTO: ") + e.message(), true);
        }
    } else if (PedirIdentificacao) {
        pontosSessao().executaPassos(MomentoSessao::IdentificaConsumidor, *this);
    }

    const QDateTime momento = core::agora();
    // The coupon time keeps whole seconds only.
    HoraCupom = QTime(momento.time().hour(), momento.time().minute(), momento.time().second());

    // Nothing may be on paper that the tables do not hold: the temporary coupon and the
    // open-sale mark are committed first, marked as awaiting the printer; then the printer
    // opens the coupon; a refusal removes them again.
    try {
        m_store->abreCupom(NumeroCupom, NumeroCCF, g.SerieCaixa, DataMovimento, HoraCupom, g.CodCaixa);
    } catch (const db::DatabaseError &e) {
        // The store's refusal is recognised by the text E_CUPOM_ABERTO inside its message.
        if (e.message().contains(QLatin1String("E_CUPOM_ABERTO"))) {
            // A sale left open is still in the temporary tables: it is never wiped by a new
            // opening. The open-sale mark stays "SIM" so that the recovery asks about it when
            // the sale screen shows again.
            m_store->encerraLeitura();
            corvane::LogSemFalha(QStringLiteral("Abre_Venda: cupom anterior não finalizado: ") + e.message());
            try {
                m_store->gravaPdvAberto(true, g.CodCaixa);
            } catch (const db::DatabaseError &e2) {
                corvane::LogSemFalha(QStringLiteral("Abre_Venda: marca de venda aberta não gravada: ") + e2.message());
            }
            Imprime_display(TextoCupomNaoFinalizado, CorMensagem::Vermelho);
            avisa(TextoCupomNaoFinalizado, QStringLiteral("Erro"));
            return false;
        }
        return falhaAbertura(QStringLiteral("ERRO AO GRAVAR O CUPOM ABERTO: ") + e.message(), true);
    }
    passoGravado(QStringLiteral("cabecalho gravado"));
    RetornoImpressora = imprimeMarcada([this] {
        return impressora().ImprimeCabecalho(PortaImpressora, NumeroCupom, DocumentoConsumidor, NomeCliente,
                                             PedirIdentificacao, EnderecoConsumidor);
    });
    emit consumidorMudou(QStringLiteral("Consumidor: ") + NomeCliente);
    // On a refusal the committed opening is undone in a new transaction; EstadoCupom stays closed
    // and NumeroCupomAberto unchanged.
    if (RetornoImpressora != OK) {
        corvane::LogSemFalha(QStringLiteral("Abre_Venda: a impressora recusou a abertura: ") + RetornoImpressora);
        try {
            m_store->desfazAbertura(g.CodCaixa);
        } catch (const db::DatabaseError &e) {
            corvane::LogSemFalha(QStringLiteral("Abre_Venda: cupom recusado pela impressora e não desfeito: ") + e.message());
        }
        Imprime_display(RetornoImpressora, CorMensagem::Vermelho);
        espera(1500);
        return false;
    }
    passoGravado(QStringLiteral("cabecalho impresso"));
    // The open coupon number is taken only after the printer accepted the header.
    NumeroCupomAberto = NumeroCupom;

    Imprime_display(QStringLiteral("ABRINDO O CUPOM..."), CorMensagem::Branco);
    iniciaCupomAberto(TEstadoCupom{});
    emit totaisMudaram();
    // With SolicitaIdCupom 0, the registered coupon-number steps run after the opening.
    if (g.SolicitaIdCupom == 0)
        pontosSessao().executaPassos(MomentoSessao::NumeroCupom, *this);
    return true;
}

void SessaoVenda::iniciaCupomAberto(const TEstadoCupom &estado)
{
    // The state passed in is kept but always marked open. Totals, counts and discounts restart,
    // and numbering starts at item 1.
    EstadoCupom = estado;
    EstadoCupom.aberto = true;
    TotalCupom = 0;
    QtdeItens = 0;
    DescontoCupom = 0;
    DescontoPromocao = 0;
    NumeroItem = 1;

    m_topo.clear();
    // The top lines show date, time and the coupon number padded to 6, and a stock column heading
    // only when stock is shown.
    m_topo << DataMovimento.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("  ")
                  + HoraCupom.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("                         COO: ")
                  + core::StrZero(NumeroCupom, 6)
           << QString(62, QLatin1Char('-'))
           << QStringLiteral("<B><FONT size=\"12\">             CUPOM FISCAL</FONT></B>")
           << (terminal().ExibeEstoqueVenda
                   ? QStringLiteral("ITEM CÓDIGO DESCRIÇÃO       UN.    QTDE.  PREÇO   TOTAL   ESTQ")
                   : QStringLiteral("ITEM CÓDIGO DESCRIÇÃO       UN.    QTDE.  PREÇO   TOTAL   "))
           << QString(62, QLatin1Char('-'));
    emit topoMudou();
    m_linhas.clear();
    emit gridLimpo();
}

void SessaoVenda::Grava_PDV_Aberto()
{
    try {
        // Writes whether a coupon is open now; a failure is only logged.
        m_store->gravaPdvAberto(EstadoCupom.aberto, terminal().CodCaixa);
    } catch (const db::DatabaseError &e) {
        corvane::LogSemFalha(QStringLiteral("Grava_PDV_Aberto: ") + e.message());
    }
}

// --- registration ---

QString SessaoVenda::textoLinhaItem(const TItemAtual &i, int numero) const
{
    // The text lays out the item number (4 digits), code (6), name (15), unit (2), then quantity,
    // price, total and stock or 8 blanks as right-aligned columns.
    const bool exibeEstoque = terminal().ExibeEstoqueVenda;
    // Built in place, once per item. The grid shows the line as HTML: a name's "<" or "&" is a
    // character, not markup (only the name and the unit can hold one; the numbers never do).
    QString texto;
    texto.reserve(96);
    texto += core::StrZero(QString::number(numero), 4);
    texto += QLatin1Char(' ');
    texto += core::StrZero(QString::number(i.codproduto), 6);
    texto += QLatin1Char(' ');
    // Padding comes before escaping, so a name with "&" keeps its 15 visible characters once it
    // becomes "&amp;".
    texto += preenche(i.produto, 15).toHtmlEscaped();
    texto += QLatin1Char(' ');
    texto += preenche(i.unidade, 2).toHtmlEscaped();
    texto += preenche(core::formataValor(i.qtde, 3, false), 9, true);
    // The unit price with the decimals it has (a fuel's price per litre has three), never fewer
    // than the terminal's.
    texto += preenche(core::formataValor(i.unitario, core::casasDoValor(i.unitario, m_casas), false), 8, true);
    texto += preenche(core::formataValor(i.total, m_casas, false), 8, true);
    if (exibeEstoque)
        texto += preenche(core::formataValor(i.estoque, m_casas, false), 8, true);
    else
        texto += QLatin1String("        ");
    return texto;
}

bool SessaoVenda::Registra_Item()
{
    PassoVenda passo(*this);
    emit mostraLogo(true);
    const core::ConfiguracaoTerminal &g = terminal();
    // A copy: ItemAtual may change below while the item is being registered.
    const TItemAtual i = ItemAtual;
    // Cleared before anything can fail, so a refused registration does not carry the fuelling over
    // to the next item.
    ItemAtual.codAbastecimento = 0; // a fuelling is sold by one item only

    LinhaGrid linha;
    linha.tipo = TipoLinha::Item;
    linha.Texto = textoLinhaItem(i, NumeroItem);
    linha.Item = core::StrZero(QString::number(NumeroItem), 3);
    linha.Codigo = i.codproduto;
    linha.Produto = i.produto;
    linha.Qtde = i.qtde;
    linha.Preco = i.unitario;
    linha.Desconto = i.desconto;
    linha.Acrescimo = i.acrescimo;
    linha.Total = i.total;
    linha.Aliquota = i.aliquota;
    linha.CST = i.cst;
    linha.Unidade = i.unidade;
    linha.Tamanho = i.tamanho;
    linha.Cor = i.cor;
    linha.Grade = i.grade;
    linha.CodigoBarras = i.codbarra;
    linha.Grupo = i.grupo;
    linha.SubGrupo = i.subgrupo;
    linha.CodAbastecimento = i.codAbastecimento;
    // The new grid lines are kept aside and reach the grid only after the printer accepted the
    // item.
    QList<LinhaGrid> novas{linha};
    if (i.desconto > 0) {
        LinhaGrid d;
        d.tipo = TipoLinha::Desconto;
        d.Item = linha.Item;
        d.Desconto = i.desconto;
        d.Texto = QStringLiteral("<i><FONT color=\"#FF0000\">            Desconto em R$           ")
                  + preenche(core::formataValor(-d.Desconto, m_casas), 9, true)
                  + QStringLiteral("</i></FONT>");
        novas << d;
    }
    if (i.acrescimo > 0) {
        LinhaGrid a;
        a.tipo = TipoLinha::Acrescimo;
        a.Item = linha.Item;
        a.Acrescimo = i.acrescimo;
        a.Texto = QStringLiteral("<i><FONT color=\"#0000FF\">            Acréscimo em R$          ")
                  + preenche(core::formataValor(a.Acrescimo, m_casas), 9, true)
                  + QStringLiteral("</i></FONT>");
        novas << a;
    }

    // Nothing may be on paper that the tables do not hold: the row is committed first, marked
    // as awaiting the printer (with the step's reads, in one transaction); then the printer
    // prints it; a refusal removes it again in a new transaction. No printer pause runs while
    // a transaction is open.
    LinhaItemTemp temp;
    temp.codigo = ChaveCupomItem(terminal().SerieCaixa, NumeroCupom, NumeroItem);
    temp.cupom = NumeroCupom;
    temp.item = NumeroItem;
    temp.codProduto = linha.Codigo;
    temp.unidade = linha.Unidade;
    temp.qtde = linha.Qtde;
    temp.unitario = linha.Preco;
    // Quantity times price before discount or surcharge, e.g. 3 x 10.00 = 30.00.
    temp.subtotal = core::arredondaABNT(linha.Qtde * linha.Preco, g.CasasDecimais);
    temp.desconto = linha.Desconto;
    temp.acrescimo = linha.Acrescimo;
    temp.total = linha.Total;
    temp.cst = linha.CST;
    temp.aliquota = linha.Aliquota;
    temp.totalizador = CodigoTotalizador(i.cst, i.aliquota);
    temp.tamanho = linha.Tamanho;
    temp.cor = linha.Cor;
    temp.grade = i.grade ? 1 : 0;
    temp.codBarrasGrade = i.codbarra;
    temp.codAbastecimento = i.codAbastecimento;
    try {
        m_store->gravaLinhaAguardandoImpressora(temp);
    } catch (const db::DatabaseError &e) {
        const QString texto = QStringLiteral("ERRO AO GRAVAR O ITEM! ") + e.message();
        corvane::LogSemFalha(QStringLiteral("Registra_Item: ") + texto);
        Imprime_display(texto, CorMensagem::Vermelho);
        espera(1500);
        return false;
    }
    passoGravado(QStringLiteral("item gravado"));

    // The lambda reads linha by reference; imprimeMarcada calls it before returning.
    RetornoImpressora = imprimeMarcada([&] { return impressora().ImprimeItem(PortaImpressora, itemImpressao(linha)); });
    if (RetornoImpressora != OK) {
        corvane::LogSemFalha(QStringLiteral("Registra_Item: a impressora recusou o item %1: %2")
                        .arg(NumeroItem)
                        .arg(RetornoImpressora));
        try {
            // Removing the refused row keeps the tables in step with the paper.
            m_store->removeLinhaRecusada(temp.codigo);
        } catch (const db::DatabaseError &e) {
            // The row stays marked as awaiting the printer: a recovery knows it was not printed.
            corvane::LogSemFalha(QStringLiteral("Registra_Item: item %1 recusado pela impressora e não removido: %2")
                            .arg(NumeroItem)
                            .arg(e.message()));
        }
        Imprime_display(RetornoImpressora, CorMensagem::Vermelho);
        espera(1500);
        return false;
    }
    passoGravado(QStringLiteral("item impresso"));

    const int primeira = int(m_linhas.size());
    m_linhas << novas;
    emit linhasInseridas(primeira, int(m_linhas.size()) - 1);
    // A discount given on the item comes off the running total, not off the item's row.
    TotalCupom = core::arredondaABNT(TotalCupom + i.total - i.desconto, g.CasasDecimais);
    DescontoCupom = core::arredondaABNT(DescontoCupom + i.desconto, g.CasasDecimais);
    ++QtdeItens;
    // The item number moves on only after success, so a refused item's number is used again by the
    // next item.
    ++NumeroItem;
    m_itemPendente = false;
    Imprime_display(i.produto, CorMensagem::Branco);
    if (devices::displayAberto()) // the lines are built only for an open display
        devices::DisplayCliente(m_mensagem, core::formataValor(i.qtde, 3) + QStringLiteral(" x R$ ")
                                                + core::formataValor(i.unitario, 3) + QStringLiteral(" = R$ ")
                                                + core::formataValor(i.total, m_casas));
    emit totaisMudaram();
    return true;
}

void SessaoVenda::Limpa_controles()
{
    // Resets the customer to the defaults, clears the grid and top lines, and shows the free-till
    // message.
    NomeCliente = QStringLiteral("CONSUMIDOR FINAL");
    CodCliente = QStringLiteral("000001");
    EnderecoCliente.clear();
    DocumentoCliente.clear();
    CidadeCliente.clear();
    UFCliente.clear();
    CEPCliente.clear();
    BairroCliente.clear();
    NumeroEnderecoCliente.clear();
    CodMunicipioCliente.clear();
    ComplementoCliente.clear();
    PlacaVeiculo.clear();
    KmVeiculo.clear();
    VendedorVeiculo.clear();
    DocumentoConsumidor.clear();
    EnderecoConsumidor.clear();
    NomeConsumidor = QStringLiteral("CONSUMIDOR FINAL");
    m_topo.clear();
    m_linhas.clear();
    emit topoMudou();
    emit gridLimpo();
    m_itemPendente = false;
    emit valoresItem(0, 0, 0);
    emit controlesLimpos();
    Imprime_display(TextoCaixaLivre, CorMensagem::Branco);
    emit vendedorMudou(QString());
    emit consumidorMudou(QString());
    emit mostraLogo(true);
}

// --- item entry ---

ParametrosEntrada SessaoVenda::leParametrosEntrada(bool *ok)
{
    // On a database error ok is false and default parameters come back; the read is ended and the
    // error shown.
    ParametrosEntrada p;
    *ok = true;
    try {
        p = m_store->leParametrosEntrada(terminal().CodCaixa);
    } catch (const db::DatabaseError &e) {
        m_store->encerraLeitura();
        corvane::LogSemFalha(QStringLiteral("Entrada de item: ") + e.message());
        Imprime_display(QStringLiteral("ERRO AO LER OS PARÂMETROS DO TERMINAL! ") + e.message(), CorMensagem::Vermelho);
        *ok = false;
    }
    return p;
}

// Message of the quantity limit, showing the maximum with the quantity decimals.
QString textoQuantidadeAcimaDoMaximo()
{
    return QStringLiteral("QUANTIDADE ACIMA DO MÁXIMO (") + core::formataValor(QuantidadeMaxima, core::CasasQuantidade)
           + QStringLiteral(")!");
}

QString textoValorAcimaDoMaximo()
{
    return QStringLiteral("VALOR ACIMA DO MÁXIMO (R$ ") + core::formataValor(TotalItemMaximo, 2) + QStringLiteral(")!");
}

// Returns true when refused. Checks run in order (non-finite quantity, quantity size, non-finite
// price or total, price or total size); only the first failure is shown, for 2 s.
bool SessaoVenda::foraDosLimites(double qtde, double unitario, double total)
{
    QString recusa;
    if (!std::isfinite(qtde))
        recusa = TextoQuantidadeInvalida;
    else if (std::abs(qtde) > QuantidadeMaxima)
        recusa = textoQuantidadeAcimaDoMaximo();
    else if (!std::isfinite(unitario) || !std::isfinite(total))
        recusa = QStringLiteral("VALOR INVÁLIDO!");
    else if (std::abs(unitario) > UnitarioMaximo || std::abs(total) > TotalItemMaximo)
        recusa = textoValorAcimaDoMaximo();
    if (recusa.isEmpty())
        return false;
    Imprime_display(recusa, CorMensagem::Vermelho);
    espera(2000);
    return true;
}

bool SessaoVenda::quantidadeConfirmada(double qtde)
{
    const double estoque = ItemAtual.estoque;
    // A usual quantity passes without a question.
    if (!quantidadeForaDoUsual(qtde, estoque))
        return true;
    m_store->encerraLeitura(); // no transaction stays open while a window is up
    // The stock wording is used only for a positive stock exceeded VezesOEstoque times; otherwise
    // the quantity is called far beyond the usual.
    const QString alem = estoque > 0 && qtde > VezesOEstoque * estoque
                             ? QStringLiteral("muito maior que o estoque do produto (")
                                   + core::formataValor(estoque, core::CasasQuantidade) + QStringLiteral(")")
                             : QStringLiteral("muito maior que o usual");
    const QString texto = QStringLiteral("A quantidade ") + core::formataValor(qtde, core::CasasQuantidade)
                          + QLatin1Char(' ') + ItemAtual.unidade + QStringLiteral(" de ") + ItemAtual.produto
                          + QStringLiteral(" é ") + alem + QStringLiteral(".\rConfirma esta quantidade?");
    // With no dialog service set, an unusual quantity is always refused.
    if (m_aviso && m_aviso->confirma(texto, QStringLiteral("Quantidade")))
        return true;
    Imprime_display(QStringLiteral("QUANTIDADE NÃO CONFIRMADA!"), CorMensagem::Vermelho);
    return false;
}

// Returns true when refused. A negative limitePreco means no price limit; a fraction of a "UN"
// product is refused; with negative stock blocked, stock 2 and quantity 3 is refused.
bool SessaoVenda::recusaDoTerminal(const ParametrosEntrada &p, double qtde, double total)
{
    const core::ConfiguracaoTerminal &g = terminal();
    QString recusa;
    if (p.limitePreco >= 0 && total > p.limitePreco)
        recusa = QStringLiteral("VALOR MÁXIMO DE ITEM ATINGIDO!");
    else if (!inteiro(qtde) && ItemAtual.unidade == QLatin1String("UN"))
        recusa = QStringLiteral("PRODUTO UN NÃO PODE SER FRACIONADO.");
    else if (g.BloqueiaEstoqueNegativo && ItemAtual.estoque - qtde < 0)
        recusa = QStringLiteral("PRODUTO NãO PODE VENDER COM ESTOQUE NEGATIVO.");
    if (recusa.isEmpty())
        return false;
    Imprime_display(recusa, CorMensagem::Vermelho);
    espera(2000);
    return true;
}

SessaoVenda::ResultadoEntrada SessaoVenda::EntradaCodigo(const QString &texto)
{
    PassoVenda passo(*this);
    FimDasLeituras fim(*m_store);
    if (texto.trimmed().isEmpty())
        return ResultadoEntrada::Nada;
    const core::ConfiguracaoTerminal &g = terminal();
    bool usarPeso = false;
    // If the scale was polling (AcionaBalanca), polling stops and the last weight read becomes the
    // quantity.
    if (m_timerBalanca.isActive()) {
        m_timerBalanca.stop();
        if (BalancaVenda *b = balanca())
            b->Desativar();
        usarPeso = true;
    }
    // A first code opens the coupon; a failed opening also drops any imported pre-sale, quote or
    // table.
    if (!EstadoCupom.aberto) {
        bool aberta = false;
        {
            // Input stays locked while the sale opens, and is released however the opening ends.
            struct Trava
            {
                Trava() { ui::BlockInput(true); }
                ~Trava() { ui::BlockInput(false); }
            } trava;
            aberta = Abre_Venda();
        }
        if (!aberta) {
            LimpaDocumentoImportado();
            Imprime_display(QStringLiteral("ERRO AO ABRIR O CUPOM!"), CorMensagem::Vermelho);
            return ResultadoEntrada::NaoAbriu;
        }
    }
    bool ok = false;
    const ParametrosEntrada p = leParametrosEntrada(&ok);
    if (!ok)
        return ResultadoEntrada::Recusado;

    LocalizaComJanela = 1;
    if (!Localizar_Produto(texto)) {
        Imprime_display(m_recusa.isEmpty() ? QStringLiteral("PRODUTO NÃO ENCONTRADO!") : m_recusa,
                        CorMensagem::Vermelho);
        m_store->encerraLeitura();
        // The dialog appears only for a plain "not found" with balloons off (mostraBalao 0), not
        // for a refusal with its own text.
        if (m_recusa.isEmpty() && p.mostraBalao == 0)
            avisa(QStringLiteral("Produto não encontrado!"), QStringLiteral("Ponto de Venda"));
        return ResultadoEntrada::NaoEncontrado;
    }

    const QString maiusculo = texto.toUpper();
    const bool prefixo = maiusculo.contains(QLatin1Char('X')) || maiusculo.contains(QLatin1Char('*'));
    // The scale is read only when there is no "X" or "*" multiplier and the text does not start
    // with "2". The text must also be at most 13 characters, puxaPeso must be 0 and the unit must
    // end in "KG".
    if (!prefixo && !texto.startsWith(QLatin1Char('2')) && texto.size() <= 13 && p.puxaPeso == 0
        && ItemAtual.unidade.toUpper().endsWith(QLatin1String("KG"))) {
        m_store->encerraLeitura(); // the scale is a wait
        BalancaVenda *b = balanca();
        double peso = 0;
        int codigo = 0;
        QString falha;
        if (b) {
            b->Ativar();
            peso = b->LePeso(g.BalancaTimeout);
            codigo = b->UltimaLeitura();
            falha = b->textoFalha();
        }
        BalancaLePeso(peso, codigo, PesoBalanca, StatusBalanca, falha);
        Imprime_display(QStringLiteral("Peso: ") + core::formataValor(PesoBalanca, 3), CorMensagem::Amarelo);
        // A weight of zero or less refuses the item with the scale's status text.
        if (PesoBalanca <= 0) {
            Imprime_display(StatusBalanca, CorMensagem::Vermelho);
            return ResultadoEntrada::Recusado;
        }
        usarPeso = true;
        if (b)
            b->Desativar();
    }

    // A quantity, price or total beyond what the coupon's columns hold.
    if (foraDosLimites(ItemAtual.qtde, ItemAtual.unitario, ItemAtual.total))
        return ResultadoEntrada::Recusado;
    if (recusaDoTerminal(p, ItemAtual.qtde, ItemAtual.total))
        return ResultadoEntrada::Recusado;
    if (usarPeso) {
        // e.g. 1.234 kg at 10.00 gives a total of 12.34.
        ItemAtual.qtde = core::arredondaABNT(PesoBalanca, core::CasasQuantidade);
        ItemAtual.total = core::arredondaABNT(ItemAtual.qtde * ItemAtual.unitario, g.CasasDecimais);
    }
    emit valoresItem(ItemAtual.qtde, ItemAtual.unitario, ItemAtual.total);
    // With any field editable, the item is handed to the screen for editing and registered later
    // by ConfirmaItemEditado. Price and total stay locked for a promotional item.
    if (g.MudaQtde || g.MudaUnitario || g.MudaTotal) {
        m_store->encerraLeitura(); // the operator edits the item before it is registered
        m_itemPendente = true;
        Imprime_display(ItemAtual.produto, CorMensagem::Branco);
        emit itemEmEdicao(ItemAtual.qtde, ItemAtual.unitario, ItemAtual.total, g.MudaQtde,
                          g.MudaUnitario && !ItemAtual.promocao, g.MudaTotal && !ItemAtual.promocao);
        return ResultadoEntrada::Edicao;
    }
    if (ItemAtual.total <= 0 || ItemAtual.qtde <= 0 || ItemAtual.unitario <= 0) {
        Imprime_display(QStringLiteral("TOTAL NÃO PODE SER ZERADO OU NEGATIVO!"), CorMensagem::Vermelho);
        espera(2000);
        return ResultadoEntrada::Recusado;
    }
    // A weight comes from the scale; a typed quantity far beyond the usual is asked.
    if (!usarPeso && !quantidadeConfirmada(ItemAtual.qtde))
        return ResultadoEntrada::Recusado;
    if (!Registra_Item())
        return ResultadoEntrada::Recusado;
    // The item-registered steps run only after the item is on paper and in the grid.
    pontosSessao().executaPassos(MomentoSessao::ItemRegistrado, *this);
    return ResultadoEntrada::Registrado;
}

SessaoVenda::ResultadoEntrada SessaoVenda::ConfirmaItemEditado(double qtde, double unitario, double total)
{
    PassoVenda passo(*this);
    FimDasLeituras fim(*m_store);
    const core::ConfiguracaoTerminal &g = terminal();
    // An item is confirmed only when it was looked up since the code field was last entered
    // (whether or not the product has a barcode).
    if (!m_itemPendente) {
        Imprime_display(QStringLiteral("ERRO! CÓDIGO EM BRANCO!"), CorMensagem::Vermelho);
        espera(2000);
        return ResultadoEntrada::Recusado;
    }
    if (foraDosLimites(qtde, unitario, total))
        return ResultadoEntrada::Recusado;
    if (unitario <= 0 || qtde <= 0 || total <= 0) {
        Imprime_display(QStringLiteral("TOTAL NÃO PODE SER ZERADO OU NEGATIVO!"), CorMensagem::Vermelho);
        espera(2000);
        return ResultadoEntrada::Recusado;
    }
    double quantidade = qtde;
    double totalItem = total;
    // The search stops when the total formatted with m_casas decimals matches the typed one. It
    // also stops after 100000 steps, once a step would pass the target by more than 0.005, or when
    // the quantity would drop to zero or below.
    if (g.MudaTotal) {
        // The quantity that gives the typed total at the typed price, found in steps of 0.001
        // from the first estimate; the search stops when it passes the target or after a bound.
        quantidade = total / unitario;
        totalItem = unitario * quantidade;
        const QString alvo = core::formataValor(total, m_casas, false);
        const double direcao = total > totalItem ? 0.001 : -0.001;
        for (int passo = 0; passo < 100000 && core::formataValor(totalItem, m_casas, false) != alvo; ++passo) {
            const double proxima = quantidade + direcao;
            const double proximoTotal = unitario * proxima;
            if ((direcao > 0 && proximoTotal > total + 0.005) || (direcao < 0 && proximoTotal < total - 0.005)
                || proxima <= 0)
                break;
            quantidade = proxima;
            totalItem = proximoTotal;
        }
        emit valoresItem(quantidade, unitario, totalItem);
    }
    // The edited item meets the refusals of the entry: price limit, fraction, stock.
    {
        bool ok = false;
        const ParametrosEntrada p = leParametrosEntrada(&ok);
        // The edited values meet the same refusals as the entry, read from fresh parameters.
        if (!ok || foraDosLimites(quantidade, unitario, totalItem) || recusaDoTerminal(p, quantidade, totalItem))
            return ResultadoEntrada::Recusado;
    }
    if (!quantidadeConfirmada(quantidade))
        return ResultadoEntrada::Recusado;
    ItemAtual.desconto = 0;
    ItemAtual.acrescimo = 0;
    // The prices are compared at 2 decimals; a higher price is a surcharge, a lower one a
    // discount, at first per unit.
    if (g.MudaUnitario && core::formataValor(unitario, 2, false) != core::formataValor(ItemAtual.unitario, 2, false)) {
        if (unitario > ItemAtual.unitario) {
            ItemAtual.acrescimo = unitario - ItemAtual.unitario;
        } else {
            ItemAtual.desconto = ItemAtual.unitario - unitario;
            // e.g. 10.00 edited to 8.00 is 20%. The supervisor is asked when SenhaDesconto is 1
            // and either no maximum is set or the maximum is exceeded.
            const double percentual = ItemAtual.unitario > 0 ? ItemAtual.desconto / ItemAtual.unitario * 100 : 100;
            if (g.SenhaDesconto == 1 && (g.DescontoMaximo <= 0 || percentual > g.DescontoMaximo)) {
                m_store->encerraLeitura();
                const bool autorizou = m_ambiente.aprovacao().aprova(QStringLiteral("Desconto no Item"));
                if (!autorizou)
                    return ResultadoEntrada::Recusado;
            }
        }
    }
    ItemAtual.qtde = core::arredondaABNT(quantidade, core::CasasQuantidade);
    ItemAtual.total = core::arredondaABNT(totalItem, g.CasasDecimais);
    // One rule for an item's price and its discount or surcharge, as the item discount (Ctrl+F5)
    // keeps them and the recovery and the note read them: the unit price is the catalogue's,
    // the discount or surcharge is the whole item's amount in money, a discounted item's total
    // is before its discount (the discount comes off the coupon's total), a surcharged item's
    // total includes its surcharge. 3 x 10,00 edited to 8,00: total 30,00, discount 6,00, 24,00
    // to pay.
    const double bruto = core::arredondaABNT(ItemAtual.qtde * ItemAtual.unitario, g.CasasDecimais);
    if (ItemAtual.desconto > 0) {
        ItemAtual.desconto = core::arredondaABNT(bruto - ItemAtual.total, g.CasasDecimais);
        // If rounding leaves no positive discount, the discount is dropped and the typed total
        // kept.
        if (ItemAtual.desconto > 0)
            ItemAtual.total = bruto;
        else
            ItemAtual.desconto = 0;
    } else if (ItemAtual.acrescimo > 0) {
        ItemAtual.acrescimo = qMax(0.0, core::arredondaABNT(ItemAtual.total - bruto, g.CasasDecimais));
    }
    return Registra_Item() ? ResultadoEntrada::Registrado : ResultadoEntrada::Recusado;
}

// --- printer kind ---

bool SessaoVenda::Define_Impressora(int tipo)
{
    // Type 2 is refused with a message and false; any type but 0 or 1 returns true without a
    // change.
    if (tipo == 2) {
        avisa(TextoImpressoraFiscalRecusada, QStringLiteral("Corvane"));
        return false;
    }
    if (tipo != 0 && tipo != 1)
        return true;
    iImpressora = tipo;
    m_ambiente.setTipoImpressora(tipo);
    emit impressoraMudou(tipo);
    return true;
}

void SessaoVenda::TrocaImpressao()
{
    // The kind cycles 0, 1, then 2, which is refused and becomes 0; the result is saved for the
    // terminal.
    int novo = iImpressora + 1;
    if (novo > 2 || novo < 0)
        novo = 0;
    if (novo == 2) {
        Define_Impressora(2); // refused with its message
        novo = 0;
    }
    Define_Impressora(novo);
    try {
        m_store->gravaTipoImpressora(novo, terminal().CodCaixa);
    } catch (const db::DatabaseError &e) {
        corvane::LogSemFalha(QStringLiteral("Troca de impressora: ") + e.message());
        Imprime_display(QStringLiteral("ERRO AO GRAVAR O TIPO DE IMPRESSORA! ") + e.message(), CorMensagem::Vermelho);
    }
}

// --- scale ---

void SessaoVenda::AcionaBalanca()
{
    BalancaVenda *b = balanca();
    // Polling starts only for a scale with a configured model.
    if (!b || !b->configuracao().Modelo.has_value())
        return;
    b->Ativar();
    m_timerBalanca.start();
}

void SessaoVenda::leTickBalanca()
{
    BalancaVenda *b = balanca();
    if (!b)
        return;
    // Each tick shows the weight read, or 0 with the status text when the reading fails.
    const double peso = b->LePeso(terminal().BalancaTimeout);
    BalancaLePeso(peso, b->UltimaLeitura(), PesoBalanca, StatusBalanca, b->textoFalha());
    Imprime_display(QStringLiteral("Peso: ") + core::formataValor(PesoBalanca, 3), CorMensagem::Amarelo);
}

void SessaoVenda::Retornar()
{
    // Does nothing unless the scale is being polled.
    if (!m_timerBalanca.isActive())
        return;
    m_timerBalanca.stop();
    if (BalancaVenda *b = balanca())
        b->Desativar();
    Imprime_display(QStringLiteral("Informe o Produto..."), CorMensagem::Branco);
}

void SessaoVenda::definirFormato(int casas)
{
    // Emits only when the number of decimals really changes.
    if (casas == m_casas)
        return;
    m_casas = casas;
    emit formatoMudou(casas);
}

} // namespace corvane::sale
