#include "sale/nfce/geranfce.h"
#include "core/relogio.h"

#include "nfce/model/chave.h"
#include "nfce/model/nfe/nfe.h"
#include "nfce/model/validation.h"
#include "core/money.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace corvane::sale::nfce {

using namespace ::corvane::nfce;
using ::corvane::core::Centavos;
using ::corvane::core::Decimal4;
using ::corvane::core::DeCentavos;
using ::corvane::core::ValorNota;
using ::corvane::nfce::SoDigitos;
using ::corvane::nfce::TNFe;

namespace {

class ErroGeracao : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

Decimal4 percentual(double valor)
{
    return ValorNota(valor, core::CampoNota::Percentual);
}

// Cents of a sale's amount; a zero (most items' own discount and surcharge) needs no conversion.
qint64 centavosDe(double valor)
{
    return valor == 0 ? 0 : Centavos(ValorNota(valor));
}

// A sale's value (two or three places) as an exact decimal.
Decimal4 exato(double valor)
{
    return ValorNota(valor, core::CampoNota::Quantidade);
}

// cents of p% of `base` cents, ABNT-rounded.
qint64 centavosDePercentual(qint64 base, double percentual)
{
    return centavosDe(double(base) / 100.0 * percentual / 100.0);
}

TCSTIcms cstDoTexto(const QString &cst)
{
    static const struct { const char *texto; TCSTIcms cst; } tabela[] = {
        {"000", cst00}, {"010", cst10}, {"020", cst20}, {"030", cst30}, {"040", cst40}, {"041", cst41},
        {"050", cst50}, {"051", cst51}, {"060", cst60}, {"070", cst70}, {"080", cst80}, {"090", cst90},
    };
    for (const auto &l : tabela)
        if (cst == QLatin1String(l.texto))
            return l.cst;
    return cst00;
}

// The situations whose group carries the operation's own ICMS base and value.
bool cstComICMSProprio(TCSTIcms cst)
{
    return cst == cst00 || cst == cst10 || cst == cst20 || cst == cst51 || cst == cst70 || cst == cst90;
}

TCSOSNIcms csosnDoTexto(const QString &csosn)
{
    static const struct { const char *texto; TCSOSNIcms csosn; } tabela[] = {
        {"101", csosn101}, {"102", csosn102}, {"103", csosn103}, {"201", csosn201}, {"202", csosn202},
        {"203", csosn203}, {"300", csosn300}, {"400", csosn400}, {"500", csosn500}, {"900", csosn900},
    };
    for (const auto &l : tabela)
        if (csosn == QLatin1String(l.texto))
            return l.csosn;
    return csosn102;
}

// A barcode is declared as GTIN only when it is one: 13 digits or more with a valid check digit
// and a prefix for trade items. A shop's internal code goes as "SEM GTIN".
QString gtinDe(const QString &codBarra)
{
    const QString c = codBarra.trimmed();
    if (c.size() >= 13 && ::corvane::nfce::ValidarGTIN(c) && ::corvane::nfce::ValidarPrefixoGTIN(c))
        return c;
    return QStringLiteral("SEM GTIN");
}

int inteiroOuZero(const QString &texto)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Adds `diferenca` cents to the values in order: what is added keeps each value within its limit
// (no upper limit when `limites` is empty); what is taken goes no lower than its floor. Answers
// what could not be placed.
qint64 corrigir(std::vector<qint64> &valores, const std::vector<qint64> &limites, const std::vector<qint64> &pisos,
                qint64 diferenca)
{
    for (std::size_t i = 0; i < valores.size() && diferenca != 0; ++i) {
        if (diferenca > 0) {
            const qint64 espaco = limites.empty() ? diferenca : std::max<qint64>(0, limites[i] - valores[i]);
            const qint64 parte = std::min(espaco, diferenca);
            valores[i] += parte;
            diferenca -= parte;
        } else {
            const qint64 parte = std::min(std::max<qint64>(0, valores[i] - pisos[i]), -diferenca);
            valores[i] -= parte;
            diferenca += parte;
        }
    }
    return diferenca;
}

// Spreads a coupon amount (discount or surcharge) over the items: each item's own amount plus its
// share of the coupon part in proportion to `bases`; then the rounding difference is placed from
// the first item on, within [0, limit]. An item's own amount stays on that item: it never goes
// to another one, and an item whose own amount is beyond its limit stops the note. Only the
// cents the own amounts' separate rounding (a till of three decimals) puts above the coupon's
// rounded amount are taken back from them.
std::vector<qint64> ratear(qint64 totalCupom, const std::vector<qint64> &proprios, const std::vector<qint64> &bases,
                           double totalVenda, const std::vector<qint64> &limites, const char *oque)
{
    if (!limites.empty())
        for (std::size_t i = 0; i < proprios.size(); ++i)
            if (proprios[i] > limites[i])
                throw ErroGeracao(QStringLiteral("O %1 de %2 do item %3 é maior que o seu valor de %4")
                                      .arg(QString::fromUtf8(oque), DeCentavos(proprios[i]).toString(2, u','))
                                      .arg(i + 1)
                                      .arg(DeCentavos(limites[i]).toString(2, u','))
                                      .toStdString());
    qint64 somaProprios = 0;
    for (qint64 p : proprios)
        somaProprios += p;
    const qint64 parteCupom = totalCupom - somaProprios;
    std::vector<qint64> valores = proprios;
    if (parteCupom > 0 && totalVenda > 0) {
        const double razao = double(parteCupom) / 100.0 / totalVenda;
        for (std::size_t i = 0; i < valores.size(); ++i)
            valores[i] += centavosDe(razao * double(bases[i]) / 100.0);
    }
    if (!limites.empty())
        for (std::size_t i = 0; i < valores.size(); ++i)
            valores[i] = std::min(valores[i], limites[i]);
    qint64 soma = 0;
    for (qint64 v : valores)
        soma += v;
    // A correction takes back the coupon part's shares only; an own amount only for the rounding
    // cents of a negative coupon part.
    const std::vector<qint64> pisos = parteCupom >= 0 ? proprios : std::vector<qint64>(valores.size(), 0);
    if (corrigir(valores, limites, pisos, totalCupom - soma) != 0)
        throw ErroGeracao(QStringLiteral("O %1 de %2 não cabe nos itens da venda")
                              .arg(QString::fromUtf8(oque), DeCentavos(totalCupom).toString(2, u','))
                              .toStdString());
    return valores;
}

TFormaPagamento formaDoNome(const QString &nome, const FormasNota &f)
{
    TFormaPagamento t = fpDinheiro;
    const std::pair<const QStringList *, TFormaPagamento> listas[] = {
        {&f.dinheiro, fpDinheiro},           {&f.cheque, fpCheque},
        {&f.crediario, fpCreditoLoja},       {&f.cartaoDebito, fpCartaoDebito},
        {&f.cartaoCredito, fpCartaoCredito}, {&f.convenio, fpCreditoLoja},
        {&f.valeAlimentacao, fpValeAlimentacao}, {&f.valeRefeicao, fpValeRefeicao},
        {&f.valeCombustivel, fpValeCombustivel}, {&f.valePresente, fpValePresente},
        {&f.outras, fpOutro},
    };
    for (const auto &[lista, forma] : listas)
        if (lista->contains(nome))
            t = forma;
    return t;
}

// A name the sale gave a real consumer, not its "Consumidor Final" default.
bool nomeDefinido(const QString &nome)
{
    const QString n = nome.simplified();
    return !n.isEmpty() && n.compare(QLatin1String("CONSUMIDOR FINAL"), Qt::CaseInsensitive) != 0;
}

// The payment form's name as xPag takes it (2 to 60 characters).
QString descricaoPagamento(const QString &forma)
{
    QString x = forma.simplified().left(60);
    if (x.size() < 2)
        x = QStringLiteral("Outros");
    return x;
}

// One note being filled from the sale, a group of the note at a time in the order the note
// holds them. `etapa` is the stage reached, which a failure's log names.
class GeracaoNota
{
public:
    // Reads the issuer and the parameters (inside the caller's read transaction).
    GeracaoNota(TNFe &nfe, int numero, const VendaNota &venda, LeituraNota &leitura, const OpcoesNota &opcoes,
                int &etapa)
        : m_nfe(nfe), m_numero(numero), m_venda(venda), m_leitura(leitura), m_opcoes(opcoes), m_etapa(etapa),
          m_agora(opcoes.agora.isValid() ? opcoes.agora : core::agora()), m_emitente(leitura.emitente()),
          m_parametros(leitura.parametros())
    {
    }

    int casasDanfe() const { return m_parametros.tresCasas ? 3 : 2; }

    void identificacao();
    void emitente();
    void responsavelTecnico();
    void regime();
    void destinatario();
    void itens();
    void totais();
    void entrega();
    void pagamentos();
    void informacoesAdicionais();

private:
    // The items' amounts in cents as the note writes them.
    struct ValoresItens
    {
        std::vector<qint64> vProd, vDesc, vOutro, frete;
        std::vector<double> vUnCom;
        std::vector<Decimal4> qCom;
    };
    ValoresItens valoresDosItens() const;

    TNFe &m_nfe;
    const int m_numero;
    const VendaNota &m_venda;
    LeituraNota &m_leitura;
    const OpcoesNota &m_opcoes;
    int &m_etapa;
    const QDateTime m_agora;
    const EmitenteNota m_emitente;
    const ParametrosNota m_parametros;
    bool m_regimeNormal = false; // the normal regime (3): its PIS and COFINS
    bool m_icmsNormal = false;   // ICMS by the normal regime's groups (2 and 3)
};

void GeracaoNota::identificacao()
{
    TIde &ide = m_nfe.Ide;
    ::corvane::nfce::GeradorCodigoNumerico gerador{quint64(quint32(m_numero))};
    ide.cNF = gerador.codigoNumerico(m_numero); // the same number always gives the same key in a month
    ide.natOp = QStringLiteral("VENDA AO CONSUMIDOR FINAL");
    ide.modelo = 65;
    ide.serie = m_parametros.serie;
    ide.nNF = m_numero;
    ide.dEmi = m_agora;
    // An NFC-e carries no exit date (the authority rejects one).
    ide.dSaiEnt = QDateTime();
    ide.hSaiEnt = QDateTime();
    ide.tpNF = tnSaida;
    ide.tpEmis = teNormal;
    ide.tpAmb = m_opcoes.ambiente;
    ide.cUF = UFtoCUF(m_emitente.uf);
    ide.cMunFG = m_emitente.codMunicipio;
    ide.finNFe = fnNormal;
    ide.tpImp = tiNFCe;
    ide.indFinal = cfConsumidorFinal;
    ide.idDest = doInterna;
    ide.dhCont = QDateTime();
    ide.xJust.clear();
    if (m_venda.pedidoDelivery) {
        ide.indPres = pcEntregaDomicilio;
        m_nfe.Transp.modFrete = mfContaDestinatario;
    } else {
        ide.indPres = pcPresencial;
        m_nfe.Transp.modFrete = mfSemFrete;
    }
    const bool semPresenca = ide.indPres == pcInternet || ide.indPres == pcTeleatendimento
        || ide.indPres == pcEntregaDomicilio || ide.indPres == pcOutros;
    ide.indIntermed = semPresenca ? QStringLiteral("0") : QString();
    m_etapa = 1;
}

void GeracaoNota::emitente()
{
    const EmitenteNota &emitente = m_emitente;
    TEmit &e = m_nfe.Emit;
    e.CNPJCPF = SoDigitos(emitente.cnpj);
    e.IE = SoDigitos(emitente.ie).isEmpty() ? emitente.ie.trimmed() : SoDigitos(emitente.ie);
    e.xNome = emitente.filial;
    e.xFant = emitente.fantasia;
    e.IM = SoDigitos(emitente.im);
    e.CNAE = SoDigitos(emitente.cnae);
    e.IEST.clear();
    e.EnderEmit.fone = SoDigitos(emitente.telefone);
    e.EnderEmit.CEP = SoDigitos(emitente.cep).toInt();
    e.EnderEmit.xLgr = emitente.endereco;
    e.EnderEmit.nro = emitente.numero;
    e.EnderEmit.xCpl = emitente.complemento;
    e.EnderEmit.xBairro = emitente.bairro;
    e.EnderEmit.cMun = emitente.codMunicipio;
    e.EnderEmit.xMun = emitente.cidade;
    e.EnderEmit.UF = emitente.uf;
    e.EnderEmit.cPais = 1058;
    e.EnderEmit.xPais = QStringLiteral("BRASIL");
    m_etapa = 2;
}

void GeracaoNota::responsavelTecnico()
{
    m_nfe.infRespTec.CNPJ = m_opcoes.responsavel.cnpj;
    m_nfe.infRespTec.xContato = m_opcoes.responsavel.contato;
    m_nfe.infRespTec.email = m_opcoes.responsavel.email;
    m_nfe.infRespTec.fone = m_opcoes.responsavel.fone;
    m_etapa = 3;
}

void GeracaoNota::regime()
{
    // The note declares only the regimes it is built for: 1 and 2 take the Simples Nacional
    // groups, 3 the normal regime's. Any other value (0 or empty, 4 for an MEI) would declare
    // a regime the shop is not in, with tax groups of another: the note is not issued.
    const int crt = m_emitente.crt;
    if (crt < 1 || crt > 3)
        throw ErroGeracao(QStringLiteral("Regime tributário do emitente inválido: EMITENTE.CRT %1 (informe 1 - "
                                         "Simples Nacional, 2 - Simples Nacional com excesso de sublimite ou "
                                         "3 - Regime Normal no cadastro da empresa)")
                              .arg(crt)
                              .toStdString());
    m_nfe.Emit.CRT = crt == 1 ? crtSimplesNacional
        : crt == 2            ? crtSimplesExcessoReceita
                              : crtRegimeNormal;
    // A shop beyond the Simples Nacional's sub-limit (2) pays its ICMS by the normal regime's
    // rules: its items take the ICMS groups with their own CST and rate, as in regime 3 (the
    // writer writes the CST group for both). PIS and COFINS stay those of the Simples Nacional.
    m_icmsNormal = crt >= 2;
    m_regimeNormal = crt > 2;
    m_etapa = 4;
}

void GeracaoNota::destinatario()
{
    const ClienteNota &c = m_venda.cliente;
    TDest &d = m_nfe.Dest;
    d.CNPJCPF = SoDigitos(c.documento);
    d.ISUF.clear();
    // The sale's default name ("Consumidor Final", also given with a CPF alone) names nobody:
    // the consumer is then identified by the document only.
    d.xNome = nomeDefinido(c.nome) ? c.nome.trimmed() : QString();
    d.indIEDest = inNaoContribuinte;
    d.EnderDest.fone.clear();
    d.EnderDest.CEP = c.cep.isEmpty() ? 0 : SoDigitos(c.cep).toInt();
    d.EnderDest.xLgr = c.endereco;
    d.EnderDest.nro = c.numero;
    d.EnderDest.xCpl = c.complemento;
    d.EnderDest.xBairro = c.bairro;
    d.EnderDest.cMun = inteiroOuZero(c.codMunicipio);
    d.EnderDest.xMun = c.cidade;
    d.EnderDest.UF = c.uf.trimmed().isEmpty() ? m_emitente.uf : c.uf.trimmed().toUpper();
    d.EnderDest.cPais = 1058;
    d.EnderDest.xPais = QStringLiteral("BRASIL");
    m_etapa = 5;
}

GeracaoNota::ValoresItens GeracaoNota::valoresDosItens() const
{
    // First every product's value, then the shares of the coupon's amounts.
    const VendaNota &venda = m_venda;
    const int n = int(venda.itens.size());
    ValoresItens r;
    r.vProd.resize(n);
    r.frete.assign(n, 0);
    r.vUnCom.resize(n);
    r.qCom.resize(n);
    std::vector<qint64> &vProd = r.vProd;
    std::vector<qint64> descontoProprio(n), acrescimoProprio(n), liquido(n);
    std::vector<Decimal4> valorCaixa(n);
    Decimal4 somaCaixa;
    for (int i = 0; i < n; ++i) {
        const ItemNota &it = venda.itens[i];
        // The quantity sold, as sold.
        r.qCom[i] = ValorNota(it.qtde, core::CampoNota::Quantidade);
        // The item's value is what the till charged for it (its own total, to the till's two or
        // three places); an item handed without one is its quantity times its price.
        const double valor =
            it.total > 0 ? it.total : r.qCom[i].toDouble() * ValorNota(it.preco, core::CampoNota::Unitario).toDouble();
        valorCaixa[i] = exato(valor);
        somaCaixa += valorCaixa[i];
        vProd[i] = Centavos(ValorNota(valor));
        descontoProprio[i] = centavosDe(it.desconto);
        acrescimoProprio[i] = centavosDe(it.acrescimo);
    }
    // The coupon's amounts in cents, and what the customer was charged: the till's amount to
    // pay (in cents whatever its decimals), or, for a sale handed without one, the items' values
    // with the amounts taken off and added, rounded to cents.
    const qint64 desconto = centavosDe(venda.descontoCupom);
    const qint64 acrescimo = centavosDe(venda.acrescimoCupom);
    const qint64 taxa = venda.pedidoDelivery ? centavosDe(venda.taxaEntrega) : 0;
    const qint64 cobrado = venda.totalPagar > 0
        ? centavosDe(venda.totalPagar)
        : centavosDe((somaCaixa - exato(venda.descontoCupom) + exato(venda.acrescimoCupom)
                      + exato(venda.pedidoDelivery ? venda.taxaEntrega : 0))
                         .toDouble());
    // The products' value is what was charged with the amounts taken back, so that vNF is it to
    // the cent. On a till of two decimals that is the items' values as they are. On one of three
    // the cents of the items, of the amounts and of the total are each rounded: the difference
    // (a few cents at most) goes a cent at a time to the items whose own rounding was farthest
    // from their value. A larger one is not a rounding: the note is not built.
    {
        qint64 soma = 0;
        for (qint64 v : vProd)
            soma += v;
        qint64 diferenca = cobrado + desconto - acrescimo - taxa - soma;
        if (std::abs(diferenca) > n + 2)
            throw ErroGeracao(QStringLiteral("O total a pagar de %1 não confere com os itens da venda (%2)")
                                  .arg(DeCentavos(cobrado).toString(2, u','),
                                       DeCentavos(soma - desconto + acrescimo + taxa).toString(2, u','))
                                  .toStdString());
        std::vector<bool> usado(n, false);
        while (diferenca != 0) {
            const qint64 passo = diferenca > 0 ? 1 : -1;
            int melhor = -1;
            double maior = 0;
            for (int i = 0; i < n; ++i) {
                // A value never drops below the item's own discount, which stays on the item.
                if (usado[i] || (passo < 0 && vProd[i] <= std::max<qint64>(0, descontoProprio[i])))
                    continue;
                const double resto = (valorCaixa[i].toDouble() * 100.0 - double(vProd[i])) * double(passo);
                if (melhor < 0 || resto > maior) {
                    melhor = i;
                    maior = resto;
                }
            }
            if (melhor < 0) {
                // Every item took a cent: the next round starts again.
                if (std::find(usado.begin(), usado.end(), true) == usado.end())
                    throw ErroGeracao("O total a pagar não cabe nos itens da venda");
                usado.assign(n, false);
                continue;
            }
            usado[melhor] = true;
            vProd[melhor] += passo;
            diferenca -= passo;
        }
    }
    // qCom stays the quantity sold. vProd is qCom x vUnCom to the cent (the authority refuses
    // more, 629): where the value charged is not the quantity times the sale's price (a scale
    // label's amount, a three-decimal sale's cents), the unit price carries the decimals.
    for (int i = 0; i < n; ++i)
        r.vUnCom[i] = core::unitarioNota(DeCentavos(vProd[i]), r.qCom[i], venda.itens[i].preco);
    for (int i = 0; i < n; ++i)
        liquido[i] = std::max<qint64>(0, vProd[i] - descontoProprio[i]);

    r.vDesc = ratear(desconto, descontoProprio, liquido, venda.totalCupom, vProd, "desconto");
    r.vOutro = ratear(acrescimo, acrescimoProprio, liquido, venda.totalCupom, {}, "acréscimo");
    for (int i = 0; i < n; ++i)
        r.frete[i] = taxa / n + (i < taxa % n ? 1 : 0);
    return r;
}

void GeracaoNota::itens()
{
    const VendaNota &venda = m_venda;
    const EmitenteNota &emitente = m_emitente;
    const int n = int(venda.itens.size());
    if (n == 0)
        throw ErroGeracao("A venda não tem itens ativos");
    m_etapa = 6;
    QList<int> codigos;
    for (const ItemNota &it : venda.itens)
        codigos << it.codigo;
    const QList<ProdutoNota> produtos = m_leitura.produtos(codigos);
    const ValoresItens valores = valoresDosItens();
    const std::vector<qint64> &vProd = valores.vProd, &vDesc = valores.vDesc, &vOutro = valores.vOutro,
                              &frete = valores.frete;

    // The issuer's PIS and COFINS rates are the same for every item.
    const Decimal4 pPIS = m_regimeNormal ? percentual(emitente.pis) : Decimal4();
    const Decimal4 pCOFINS = m_regimeNormal ? percentual(emitente.cofins) : Decimal4();
    for (int i = 0; i < n; ++i) {
        m_etapa = 6;
        const ItemNota &it = venda.itens[i];
        const ProdutoNota &p = produtos.at(i);
        TDetCollectionItem &det = *m_nfe.Det.New();
        TProd &prod = det.Prod;
        prod.nItem = i + 1;
        prod.cProd = QString::number(p.codigo);
        prod.uCom = p.unidade;
        prod.uTrib = QStringLiteral("1");
        prod.cEAN = gtinDe(p.codBarra);
        prod.cEANTrib = prod.cEAN;
        prod.xProd = it.produto;
        prod.NCM = SoDigitos(p.ncm);
        prod.EXTIPI.clear();
        prod.CFOP = p.cfop;
        prod.CEST = p.cest;
        prod.qCom = valores.qCom[i];
        prod.qTrib = prod.qCom;
        prod.vUnCom = valores.vUnCom[i];
        prod.vUnTrib = prod.vUnCom;
        prod.vProd = DeCentavos(vProd[i]);
        prod.vDesc = DeCentavos(vDesc[i]);
        prod.vOutro = DeCentavos(vOutro[i]);
        prod.vFrete = DeCentavos(frete[i]);
        prod.vSeg = Decimal4();
        prod.IndTot = itSomaTotalNFe;
        prod.cBenef = p.cBenef;

        TImposto &imp = det.Imposto;
        imp.vTotTrib = DeCentavos(centavosDePercentual(vProd[i], p.aliqNacional));
        TICMS &icms = imp.ICMS;
        icms.orig = oeNacional;
        icms.modBC = dbiValorOperacao;
        icms.modBCST = dbisMargemValorAgregado;
        if (m_icmsNormal) {
            icms.CST = cstDoTexto(it.cst);
            if (cstComICMSProprio(icms.CST)) {
                const qint64 base = vProd[i] - vDesc[i] + vOutro[i] + frete[i];
                icms.vBC = DeCentavos(base);
                // The item's own ICMS rate; the product's approximate burden rate belongs
                // to vTotTrib only.
                icms.pICMS = percentual(it.aliquota);
                icms.vICMS = DeCentavos(centavosDePercentual(base, it.aliquota));
            }
            if (p.fcpPercent > 0) {
                icms.pFCP = percentual(p.fcpPercent);
                icms.vBCFCP = DeCentavos(vProd[i]);
                icms.vFCP = DeCentavos(centavosDePercentual(vProd[i], p.fcpPercent));
            }
        } else {
            icms.CSOSN = csosnDoTexto(p.csosn);
        }
        if (m_regimeNormal) {
            const int cstPis = emitente.cstPis;
            imp.PIS.CST = cstPis >= 1 && cstPis <= 9 ? TCstPis(pis01 + (cstPis - 1)) : pis01;
            imp.PIS.vBC = DeCentavos(vProd[i]);
            imp.PIS.pPIS = pPIS;
            imp.PIS.vPIS = DeCentavos(centavosDePercentual(vProd[i], emitente.pis));
            const int cstCof = emitente.cstCofins;
            imp.COFINS.CST = cstCof >= 1 && cstCof <= 9 ? TCstCofins(cof01 + (cstCof - 1)) : cof01;
            imp.COFINS.vBC = DeCentavos(vProd[i]);
            imp.COFINS.pCOFINS = pCOFINS;
            imp.COFINS.vCOFINS = DeCentavos(centavosDePercentual(vProd[i], emitente.cofins));
        }
        m_etapa = 7;
    }
    m_etapa = 75;
}

void GeracaoNota::totais()
{
    // The sums of the items as written.
    TICMSTot &t = m_nfe.Total.ICMSTot;
    t = TICMSTot();
    for (int i = 0; i < m_nfe.Det.Count(); ++i) {
        const TDetCollectionItem &det = *m_nfe.Det[i];
        t.vBC += det.Imposto.ICMS.vBC;
        t.vICMS += det.Imposto.ICMS.vICMS;
        t.vFCP += det.Imposto.ICMS.vFCP;
        t.vProd += det.Prod.vProd;
        t.vFrete += det.Prod.vFrete;
        t.vDesc += det.Prod.vDesc;
        t.vOutro += det.Prod.vOutro;
        t.vPIS += det.Imposto.PIS.vPIS;
        t.vCOFINS += det.Imposto.COFINS.vCOFINS;
        t.vTotTrib += det.Imposto.vTotTrib;
    }
    t.vNF = t.vProd - t.vDesc + t.vOutro + t.vFrete;
    m_nfe.Total.ISSQNtot = TISSQNtot();
    m_etapa = 8;
}

void GeracaoNota::entrega()
{
    // Delivery place and carrier: the shop carries the goods itself.
    if (m_nfe.Ide.indPres == pcEntregaDomicilio || m_nfe.Transp.modFrete != mfSemFrete) {
        const TDest &d = m_nfe.Dest;
        const TEmit &e = m_nfe.Emit;
        TEntrega &ent = m_nfe.Entrega;
        ent.CNPJCPF = d.CNPJCPF;
        ent.xLgr = d.EnderDest.xLgr;
        ent.nro = d.EnderDest.nro;
        ent.xCpl = d.EnderDest.xCpl;
        ent.xBairro = d.EnderDest.xBairro;
        ent.cMun = d.EnderDest.cMun;
        ent.xMun = d.EnderDest.xMun;
        ent.UF = d.EnderDest.UF;
        TTransporta &tr = m_nfe.Transp.Transporta;
        tr.CNPJCPF = e.CNPJCPF;
        tr.xNome = e.xNome;
        tr.IE = e.IE;
        tr.xEnder = e.EnderEmit.xLgr;
        tr.xMun = e.EnderEmit.xMun;
        tr.UF = e.EnderEmit.UF;
    }
    m_etapa = 9;
}

void GeracaoNota::pagamentos()
{
    m_etapa = 10;
    const Decimal4 troco = ValorNota(m_venda.troco);
    for (const PagamentoNota &pg : m_venda.pagamentos) {
        m_etapa = 11;
        TpagCollectionItem &pag = *m_nfe.pag.New();
        pag.tpIntegra = tiPagNaoIntegrado;
        pag.tPag = formaDoNome(pg.forma, m_opcoes.formas);
        // "Outros" says which form it was (the authority refuses tPag 99 without it, 441).
        if (pag.tPag == fpOutro)
            pag.xPag = descricaoPagamento(pg.forma);
        m_etapa = 12;
        pag.vPag = ValorNota(pg.valor);
        m_etapa = 13;
        m_nfe.pag.vTroco = troco;
        m_etapa = 15;
    }
}

void GeracaoNota::informacoesAdicionais()
{
    m_etapa = 16;
    QString infCpl;
    if (m_emitente.uf == QLatin1String("RJ") && m_nfe.Emit.CRT == crtRegimeNormal)
        infCpl = QString::fromUtf8(TextoProconRJ);
    infCpl += m_parametros.textoRodape + QStringLiteral("\r\n");
    if (m_opcoes.moduloAtivado)
        infCpl += QStringLiteral("Número do Pedido: ") + m_parametros.moduloNumPed;
    infCpl += QStringLiteral("\r\n") + m_opcoes.responsavel.site;
    m_nfe.InfAdic.infCpl = infCpl;
    m_nfe.InfAdic.infAdFisco.clear();
    m_etapa = 17;
}

} // namespace

QStringList ResultadoGeraNFCe::linhasLog() const
{
    return {QStringLiteral("Erro na geração da NFCE\rErro: ") + erro, QString::number(etapa)};
}

ResultadoGeraNFCe Gera_NFCe(TNFe &nfe, int numero, const VendaNota &venda, LeituraNota &leitura,
                            const OpcoesNota &opcoes)
{
    ResultadoGeraNFCe r;
    try {
        // The issuer, the parameters and the products are read in one read transaction.
        leitura.iniciaLeitura();
        const auto encerra = qScopeGuard([&] { leitura.encerraLeitura(); });
        GeracaoNota nota(nfe, numero, venda, leitura, opcoes, r.etapa);
        r.casasDanfe = nota.casasDanfe();
        nota.identificacao();
        nota.emitente();
        nota.responsavelTecnico();
        nota.regime();
        nota.destinatario();
        nota.itens();
        nota.totais();
        nota.entrega();
        nota.pagamentos();
        nota.informacoesAdicionais();
        r.ok = true;
    } catch (const std::exception &ex) {
        r.ok = false;
        r.erro = QString::fromUtf8(ex.what());
    }
    return r;
}

} // namespace corvane::sale::nfce
