// SessaoVenda::Localizar_Produto: what was typed or scanned, resolved into one product.
//
// Matching rules, all with bound values (a typed apostrophe, "%" or "_" is just a character):
//  - "3*code" / "2,5x12": the number before the first X (or *) is the quantity, typed as digits
//    and one decimal comma (a prefix that tries to be a number and is none is refused);
//  - 8 to 13 characters beginning with "2": a price-embedded scale barcode ("2", the product
//    code in the configured number of digits, the price in positions 8-12) reads that product
//    only, and nothing else is searched (not even when the scale's barcode settings were
//    refused at start-up);
//  - any other text of 8 characters or more: a reference equal to it, an exact barcode (so a
//    13-digit barcode wins over a reference that merely contains its digits), a reference
//    containing it, then a name containing it;
//  - 1 to 7 characters: an integer is an exact barcode, then a product code; other texts are
//    an exact barcode, a reference containing it, then a name containing it (several names
//    open the product search window when the caller allows it);
//  - then the size/colour grid by its exact barcode.
// Inactive products (SITUACAO 1) are never found. A product refused (expired flash promotion,
// empty CSOSN or CFOP, a zero price that would divide) stops at once: no price-table window
// opens for it.
#include "sale/core/sessaovenda.h"

#include "platform/database/consultas.h"
#include "platform/core/log.h"
#include "core/money.h"
#include "core/relogio.h"
#include "sale/core/formatos.h"
#include "sale/core/pontosvenda.h"
#include "platform/database/erro.h"

#include <QRegularExpression>

#include <optional>

namespace corvane::sale {

namespace {

// A LIKE pattern that finds `texto` anywhere, upper-cased, its wildcards escaped with "\".
QString contem(const QString &texto)
{
    QString t = texto.toUpper();
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

bool soDigitos(const QString &texto)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    return digitos.match(texto).hasMatch();
}

} // namespace

bool SessaoVenda::Localizar_Produto(const QString &referencia)
{
    PassoVenda passo(*this);
    // Inside item entry the reads stay open for the item's write; called on its own (the price
    // check, the imports) the lookup ends them.
    FimDasLeituras fim(*m_store, m_passos == 1);
    m_recusa.clear();
    ItemAtual = TItemAtual{};
    try {
        return localiza(referencia);
    } catch (const db::DatabaseError &e) {
        corvane::LogSemFalha(QStringLiteral("Localizar_Produto: ") + e.message());
        m_recusa = QStringLiteral("ERRO AO LOCALIZAR O PRODUTO! ") + e.message();
        return false;
    }
}

std::optional<TItemAtual> SessaoVenda::ConsultaPreco(const QString &texto, QByteArray *foto)
{
    const TItemAtual item = ItemAtual;
    const QByteArray fotoAnterior = FotoProduto;
    const int comJanela = LocalizaComJanela;
    const QString recusa = m_recusa;
    const bool pendente = m_itemPendente;
    LocalizaComJanela = 1;
    std::optional<TItemAtual> achado;
    if (Localizar_Produto(texto))
        achado = ItemAtual;
    if (foto)
        *foto = FotoProduto;
    ItemAtual = item;
    FotoProduto = fotoAnterior;
    LocalizaComJanela = comJanela;
    m_recusa = recusa;
    m_itemPendente = pendente;
    emit fotoMudou();
    return achado;
}

bool SessaoVenda::localiza(const QString &referencia)
{
    DadosVenda &c = *m_store;
    const std::function<PesquisaProduto::Assinatura> pesquisaProduto = pontosSessao().resposta<PesquisaProduto>();
    const auto pesquisa = [&](const QString &texto) {
        c.encerraLeitura(); // no transaction stays open while a window is up
        return pesquisaProduto ? pesquisaProduto(m_dono, texto) : 0;
    };

    // Quantity prefix, read as the cashier types it (leQuantidadeDigitada). Before a "*" only a
    // quantity may stand; before an "X" a text that is no number belongs to the code ("caixa",
    // "XAROPE"), but one that tries to be a number ("1e5", "1.000,5", "2,5,3", "-1") is refused.
    QString texto = referencia;
    {
        static const QRegularExpression numerico(QStringLiteral("^-?[0-9][0-9.,E+-]*$"));
        const QString maiusculo = texto.toUpper();
        int posicao = maiusculo.indexOf(QLatin1Char('X'));
        const bool asterisco = posicao < 0;
        if (asterisco)
            posicao = maiusculo.indexOf(QLatin1Char('*'));
        if (posicao >= 0) {
            const QString prefixo = maiusculo.left(posicao);
            if (const std::optional<double> qtde = leQuantidadeDigitada(prefixo)) {
                ItemAtual.qtde = *qtde;
                texto = texto.mid(posicao + 1);
            } else if (asterisco || numerico.match(prefixo).hasMatch()) {
                m_recusa = TextoQuantidadeInvalida;
                return false;
            }
        }
    }

    std::optional<ProdutoEstoque> produto;
    std::optional<LinhaGrade> grade;
    double totalBalanca = 0;

    if (texto.isEmpty()) {
        const int codigo = pesquisa(texto);
        if (codigo >= 1)
            produto = c.produtoPorCodigo(codigo);
        if (!produto)
            return false;
    } else if (texto.size() >= 8) {
        if (texto.startsWith(QLatin1Char('2')) && texto.size() <= 13) {
            // "2", the product code in BalancaDigitos digits, then the price in cents at
            // positions 8-12; only that product is looked for. A text too short to hold the
            // whole price field, or settings refused at start-up, find nothing.
            if (!BalancaCodigoValido || texto.size() < 12 || !soDigitos(texto.left(12)))
                return false;
            const int codigo = texto.mid(1, BalancaDigitos).toInt();
            const int centavos = texto.mid(7, 5).toInt();
            produto = c.produtoPorBarra(QString::number(codigo));
            if (!produto)
                return false;
            totalBalanca = centavos / 100.0;
        } else {
            produto = c.produtoPorReferenciaIgualOuBarra(texto);
            if (!produto)
                produto = c.produtoPorReferencia(contem(texto));
            if (!produto)
                if (const QList<ProdutoEstoque> nomes = c.produtosPorNome(contem(texto), 1); !nomes.isEmpty())
                    produto = nomes.first();
            if (!produto)
                grade = c.gradePorBarra(texto);
        }
    } else {
        if (soDigitos(texto)) {
            produto = c.produtoPorBarra(texto);
            if (!produto)
                produto = c.produtoPorCodigo(texto.toInt());
        } else {
            produto = c.produtoPorBarra(texto);
            if (!produto)
                produto = c.produtoPorReferencia(contem(texto));
            if (!produto) {
                const QList<ProdutoEstoque> nomes = c.produtosPorNome(contem(texto), 2);
                if (nomes.size() == 1) {
                    produto = nomes.first();
                } else if (nomes.size() >= 2) {
                    ItemAtual.codproduto = 0;
                    if (LocalizaComJanela != 1) {
                        produto = nomes.first();
                    } else {
                        const int codigo = pesquisa(texto);
                        if (codigo >= 1)
                            produto = c.produtoPorCodigo(codigo);
                        if (!produto)
                            return false;
                    }
                }
            }
        }
        if (!produto)
            grade = c.gradePorBarra(texto);
    }

    if (grade)
        produto = c.produtoPorCodigo(grade->codproduto); // an inactive or missing product is not found
    if (!produto)
        return false;
    const ProdutoEstoque &r = *produto;

    // Refusals come before anything is asked of the operator.
    if (r.promoRelampago.isValid()) {
        const QDateTime limite = r.promoRelampago;
        if (limite.date().year() > 1900 && limite < core::agora()) {
            m_recusa = QStringLiteral("PRODUTO FORA DE DATA DE PROMOÇÃO");
            Imprime_display(m_recusa, CorMensagem::Vermelho);
            return false;
        }
    }
    if (r.csosn.trimmed().isEmpty() || r.cfop.trimmed().isEmpty())
        return false;

    TItemAtual &i = ItemAtual;
    if (grade) {
        i.produto = r.nome + QLatin1Char(' ') + grade->numeracao;
        i.codbarra = grade->codbarra;
        i.unitario = grade->diferenca;
        i.cor = grade->cor;
        i.grade = true;
    } else {
        i.produto = r.nome;
        i.codbarra = r.codBarra;
        i.unitario = r.precoVenda;
        i.cor = r.cor;
    }
    i.grupo = r.grupo;
    i.subgrupo = r.subgrupo;
    i.unidade = r.unidade;
    i.codproduto = r.codigo;
    i.cst = r.cst;
    i.aliquota = r.aliquota;
    i.estoque = r.estoque;
    i.tamanho = r.tamanho;
    i.csosn = r.csosn;
    i.promocao = false;
    i.desconto = 0;
    i.acrescimo = 0;

    const std::function<TabelaPreco::Assinatura> tabelaPreco = pontosSessao().resposta<TabelaPreco>();
    if (r.usaTabelaPreco.trimmed().toUpper() == QLatin1String("SIM") && tabelaPreco) {
        c.encerraLeitura(); // no transaction stays open while a window is up
        const std::optional<double> preco = tabelaPreco(m_dono, i.codproduto, i.produto);
        if (preco)
            i.unitario = *preco;
    }

    const double precoPromocao = r.precoPromocao;
    // A missing start is the till's zero date (the promotion runs until its end); a missing end
    // never includes the business date.
    const QDate inicio = r.inicioPromocao;
    const QDate fim = r.finalPromocao;
    if (precoPromocao > 0 && fim.isValid() && (!inicio.isValid() || inicio <= DataMovimento)
        && DataMovimento <= fim) {
        i.unitario = precoPromocao;
        i.promocao = true;
    }

    // A quantity derived from a money amount needs a price to divide by.
    const bool inverte = r.invertePrecoQtde;
    if ((totalBalanca > 0 || inverte) && i.unitario <= 0) {
        m_recusa = TextoPrecoZerado;
        return false;
    }
    // Values are rounded as they are computed: the quantity to its three decimals, the unit
    // price to the catalogue's precision and the total by the ABNT rule to the terminal's
    // decimals, so that the screen, the receipt, CUPOM_ITEM_TEMP and the note hold one amount.
    const int casas = terminal().CasasDecimais;
    i.unitario = core::arredondaABNT(i.unitario, core::CasasUnitario);
    if (totalBalanca > 0) {
        i.total = core::arredondaABNT(totalBalanca, casas);
        i.qtde = core::arredondaABNT(i.total / i.unitario, core::CasasQuantidade);
    } else if (inverte) {
        // The typed number is the amount to sell.
        i.total = core::arredondaABNT(i.qtde, casas);
        i.qtde = core::arredondaABNT(i.total / i.unitario, core::CasasQuantidade);
    } else {
        i.qtde = core::arredondaABNT(i.qtde, core::CasasQuantidade);
        i.total = core::arredondaABNT(i.qtde * i.unitario, casas);
    }

    definirFormato(casas == 3 && core::temTerceiraCasa(i.total) ? 3 : 2);

    FotoProduto = r.foto;
    emit fotoMudou();
    return true;
}

} // namespace corvane::sale
