#include "sale/nfce/emissornfce.h"

#include "core/money.h"
#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/danfe/fiscalnfedanfce.h"

#include <QScopeGuard>

namespace corvane::sale::nfce {

using namespace ::corvane::nfce;

VendaNota vendaDaNota(const VendaFechamento &venda)
{
    VendaNota v;
    for (const ItemFechamento &i : venda.itens) {
        if (i.cancelado)
            continue;
        ItemNota it;
        it.codigo = i.codProduto;
        it.produto = i.produto;
        it.qtde = i.qtde;
        it.preco = i.unitario;
        // A surcharged item's total includes its surcharge, a discounted one's is before its
        // discount: the product's value is the total without the surcharge.
        it.total = i.total - i.acrescimo;
        it.desconto = i.desconto;
        it.acrescimo = i.acrescimo;
        it.cst = i.cst;
        it.aliquota = i.aliquota;
        v.itens << it;
    }
    v.totalCupom = venda.totalCupom;
    v.descontoCupom = venda.descontoCupom();
    // Every surcharge once: each item's own and the closing panel's.
    v.acrescimoCupom = venda.acrescimoFechamento;
    for (const ItemNota &it : std::as_const(v.itens))
        v.acrescimoCupom += it.acrescimo;
    v.totalPagar = venda.totalPagar;
    const ClienteFechamento &c = venda.cliente;
    v.cliente.documento = venda.documentoConsumidor.isEmpty() ? c.documento : venda.documentoConsumidor;
    // The identified consumer's name goes with the document identified; without one the sale's
    // customer keeps its own name (the consumer name's default says nothing about them).
    v.cliente.nome = !venda.documentoConsumidor.isEmpty() && !venda.nomeConsumidor.isEmpty() ? venda.nomeConsumidor
                                                                                              : c.nome;
    v.cliente.endereco = c.endereco;
    v.cliente.numero = c.numero;
    v.cliente.complemento = c.complemento;
    v.cliente.bairro = c.bairro;
    v.cliente.codMunicipio = c.codMunicipio;
    v.cliente.cidade = c.cidade;
    v.cliente.uf = c.uf;
    v.cliente.cep = c.cep;
    for (const SlotPagamento &s : venda.pagamentos)
        if (s.usado())
            v.pagamentos << PagamentoNota{s.forma, s.valor};
    v.troco = venda.troco;
    v.pedidoDelivery = venda.pedidoDelivery;
    v.taxaEntrega = venda.pedidoDelivery ? venda.taxaEntrega : 0;
    return v;
}

QString TextoErroModulo(bool moduloAtivado, const ResultadoEnvio &r)
{
    if (r.ok)
        return {};
    if (!moduloAtivado)
        return QStringLiteral("Erro na Sefaz, Favor tentar novamente");
    if (r.falhaGeracao)
        return QStringLiteral("Erro na Geração de nota, Favor tentar novamente");
    // A rejection (the authority's, or its rule checked before sending) is final for this
    // order as it is: trying again cannot help, its reason tells the companion what to mend.
    if (r.cStat != 0 && !r.erro.trimmed().isEmpty())
        return r.erro.simplified();
    return QStringLiteral("Erro GRAVE na SEFAZ, Favor tentar novamente");
}

std::optional<DocumentoEmitido> EmissorNFCe::emite(const VendaFechamento &venda, QString *erro)
{
    erroModulo.clear();
    try {
        if (antesDeEmitir)
            antesDeEmitir();
        const VendaNota nota = vendaDaNota(venda);
        m_ultimo = m_envio.Envia_NFCe(nota, venda.chaveCupom());
        // In module mode a send that failed without a rejection and without a build failure is
        // tried once more in contingency (no one is at the till to answer a question). A
        // rejection stays final: the same note would only be refused again later.
        if (!m_ultimo.ok && m_envio.ModuloAtivado && !m_ultimo.falhaGeracao && m_ultimo.cStat == 0) {
            m_envio.AbreJanelaOffline();
            m_ultimo = m_envio.Envia_NFCe(nota, venda.chaveCupom());
        }
        erroModulo = TextoErroModulo(m_envio.ModuloAtivado, m_ultimo);
    } catch (const std::exception &e) {
        // A database or file failure ends the attempt with its text; the sale stays open.
        m_ultimo = ResultadoEnvio();
        const auto *f = dynamic_cast<const EFiscalDFeException *>(&e);
        m_ultimo.erro = QStringLiteral("Essa Ação gerou erros!\r\n") + (f ? f->message() : QString::fromUtf8(e.what()));
    }
    if (!m_ultimo.ok) {
        if (erro)
            *erro = m_ultimo.erro;
        return std::nullopt;
    }
    DocumentoEmitido d;
    d.tipo = QStringLiteral("NFCE");
    d.numero = m_ultimo.numero;
    d.chave = m_ultimo.chave;
    d.protocolo = m_ultimo.protocolo;
    d.offline = m_ultimo.offline;
    d.arquivo = m_ultimo.arquivo;
    return d;
}

QString EmissorNFCe::imprime(const VendaFechamento &venda, const DocumentoEmitido &documento)
{
    return imprimeMarcando(venda, documento, {}, false);
}

QString EmissorNFCe::imprimeMarcando(const VendaFechamento &venda, const DocumentoEmitido &documento,
                                     const std::function<void()> &antesDeEscrever, bool reimpressao)
{
    m_ultimoPDF.clear();
    try {
        if (!m_envio.CarregaNota(documento.chave))
            return QStringLiteral("XML da NFC-e %1 não encontrado para impressão").arg(documento.chave);
        auto *danfe = dynamic_cast<TFiscalNFeDANFCEFR *>(m_fiscal.DANFE());
        if (!danfe)
            return QStringLiteral("Componente DANFE não associado.");
        // Once rendered, right before the first copy goes out (the question, when the terminal
        // asks one, comes before).
        bool antes = false;
        danfe->Driver().AntesDeMostrarOuImprimir = [&] {
            if (!antes && antesDeEscrever)
                antesDeEscrever();
            antes = true;
        };
        const auto solta = qScopeGuard([danfe] { danfe->Driver().AntesDeMostrarOuImprimir = {}; });
        ImpressaoDANFEVenda impressao = impressaoDANFE ? impressaoDANFE() : ImpressaoDANFEVenda();
        impressao.imprimeCupomModulo = imprimeCupomModulo;
        impressao.reimpressao = reimpressao;
        impressao.troco = ::corvane::core::valorNota(venda.troco, ::corvane::core::CampoNota::Valor).value_or(Decimal4());
        m_ultimoPDF = ImprimirDANFEVenda(*danfe, m_fiscal.NotasFiscais(), impressao);
        return QStringLiteral("OK");
    } catch (const std::exception &e) {
        if (const auto *f = dynamic_cast<const EFiscalDFeException *>(&e))
            return f->message();
        return QString::fromUtf8(e.what());
    }
}

} // namespace corvane::sale::nfce
