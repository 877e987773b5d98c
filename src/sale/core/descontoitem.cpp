// Item discount of the open sale: a money amount (or a share of the item's total) taken off one
// registered item. The item keeps its row and its total before the discount, with the discount
// beside it; a red discount line follows in the grid; CUPOM_ITEM_TEMP keeps VALOR_TOTAL and
// records VALOR_DESCONTO. The discount is taken off TotalCupom once and added to DescontoCupom
// once, so the closing reads the item discounts already out of the total.
#include "sale/core/sessaovenda.h"

#include "core/texto.h"
#include "platform/core/log.h"
#include "platform/database/firebird.h"
#include "platform/ui/dialogservice.h"
#include "core/money.h"
#include "sale/core/formatos.h"
#include "platform/database/erro.h"

namespace corvane::sale {

namespace {

const QString TextoDescontoItem = QStringLiteral("DESCONTO EM ITEM...");
const QString TextoInformeProduto = QStringLiteral("INFORME O PRODUTO...");

} // namespace

bool SessaoVenda::DescAcresItem_PodeSemSupervisor()
{
    if (!EstadoCupom.aberto)
        return false;
    if (QtdeItens <= 0) {
        Imprime_display(QStringLiteral("NÃO EXISTEM ITENS LANÇADOS!"), CorMensagem::Vermelho);
        return false;
    }
    return true;
}

bool SessaoVenda::DescAcresItem_PedeSupervisor() const
{
    return terminal().AutorizaDescAcres && DescontoPromocao <= 0;
}

bool SessaoVenda::DescAcresItem_Pode()
{
    if (!DescAcresItem_PodeSemSupervisor())
        return false;
    if (DescAcresItem_PedeSupervisor()) {
        Imprime_display(QStringLiteral("SENHA/CARTÃO GERENTE..."), CorMensagem::Amarelo);
        m_store->encerraLeitura();
        const bool autorizou = m_ambiente.aprovacao().aprova(QStringLiteral("Desc/Acresc"));
        if (!autorizou) {
            Imprime_display(QStringLiteral("NÃO AUTORIZADO!"), CorMensagem::Vermelho);
            espera(1500);
            Imprime_display(TextoInformeProduto, CorMensagem::Branco);
            return false;
        }
    }
    Imprime_display(TextoDescontoItem, CorMensagem::Branco);
    return true;
}

// The row of the item numbered `sItem` when it can take a discount. An item has at most one
// discount: once its number is on another line (its discount line, a discount or surcharge line
// from its entry, or its cancellation) it is refused, so a discount is never taken off twice
// nor off an item that no longer counts.
int SessaoVenda::linhaDescontavel(const QString &sItem, int *numero, QString *recusa) const
{
    return linhaDeItemSozinho(sItem, numero, recusa, QStringLiteral("ITEM JÁ COM DESCONTO!"));
}

// The most the item of `linha` can still be given off, to the terminal's decimals: what its own
// value in the note (vProd: its total without the surcharge of a raised price) keeps after the
// discount it already has (a lowered price's). The note takes an item's discount off that item
// only, and never more than its value; a surcharge is the item's other charge (vOutro), which no
// discount can take away.
double SessaoVenda::maximoDescontoItem(int linha) const
{
    const LinhaGrid &l = m_linhas.at(linha);
    const int casas = terminal().CasasDecimais;
    return qMax(0.0, core::arredondaABNT(core::arredondaABNT(l.Total, casas) - core::arredondaABNT(l.Acrescimo, casas)
                                             - core::arredondaABNT(l.Desconto, casas),
                                         casas));
}

// Empty when `desconto` may be taken off the item of `linha`: above 0 and at most what the item
// can carry in the note (maximoDescontoItem), which a refusal names.
QString SessaoVenda::recusaValorDesconto(int linha, double desconto) const
{
    if (!(desconto > 0))
        return QStringLiteral("DESCONTO INVÁLIDO!");
    const double maximo = maximoDescontoItem(linha);
    if (core::arredondaABNT(desconto, 3) > core::arredondaABNT(maximo, 3))
        return QStringLiteral("DESCONTO MAIOR QUE O VALOR DO ITEM! MÁXIMO R$ ")
            + core::formataValor(maximo, core::casasDoValor(maximo, m_casas));
    return QString();
}

int SessaoVenda::LocalizaItemDesconto(const QString &sItem)
{
    PassoVenda passo(*this);
    int numero = 0;
    QString recusa;
    const int linha = EstadoCupom.aberto ? linhaDescontavel(sItem, &numero, &recusa) : -1;
    if (linha < 0) {
        Imprime_display(recusa.isEmpty() ? QStringLiteral("ITEM NÃO ENCONTRADO!") : recusa, CorMensagem::Vermelho);
        espera(1000);
        Imprime_display(TextoDescontoItem, CorMensagem::Branco);
        return -1;
    }
    ItemDesconto = sItem.trimmed();
    Imprime_display(QStringLiteral("Desconto: ") + core::StrZero(qint64(numero), 3) + QLatin1Char(' ')
                        + m_linhas.at(linha).Produto.left(15) + QLatin1Char(' '),
                    CorMensagem::Branco);
    return linha;
}

std::optional<double> SessaoVenda::ValorDescontoItem(const QString &sItem, double valor, bool percentual)
{
    PassoVenda passo(*this);
    int numero = 0;
    QString recusa;
    const int linha = EstadoCupom.aberto ? linhaDescontavel(sItem, &numero, &recusa) : -1;
    double desconto = 0;
    if (linha >= 0) {
        // An amount is kept to the terminal's decimals, as the item's total: 0,001 on a till of
        // two decimals is no discount (refused), never one that the paper shows as 0,00.
        desconto = core::arredondaABNT(percentual ? valor * m_linhas.at(linha).Total / 100 : valor,
                                       terminal().CasasDecimais);
        recusa = recusaValorDesconto(linha, desconto);
    }
    if (linha < 0 || !recusa.isEmpty()) {
        Imprime_display(recusa.isEmpty() ? QStringLiteral("ITEM NÃO ENCONTRADO!") : recusa, CorMensagem::Vermelho);
        espera(1000);
        Imprime_display(TextoDescontoItem, CorMensagem::Branco);
        return std::nullopt;
    }
    Imprime_display(QStringLiteral("Desconto: ") + core::StrZero(qint64(numero), 3) + QLatin1Char(' ')
                        + m_linhas.at(linha).Produto.left(15) + QStringLiteral(" DE R$ ")
                        + core::formataValor(desconto, core::casasDoValor(desconto, m_casas)),
                    CorMensagem::Branco);
    return desconto;
}

bool SessaoVenda::Desconto_Item(const QString &sItem, double valor)
{
    PassoVenda passo(*this);
    const core::ConfiguracaoTerminal &g = terminal();
    const double desconto = core::arredondaABNT(valor, g.CasasDecimais);
    int numero = 0;
    QString recusa;
    const int linha = EstadoCupom.aberto ? linhaDescontavel(sItem, &numero, &recusa) : -1;
    if (linha >= 0)
        recusa = recusaValorDesconto(linha, desconto);
    if (linha < 0 || !recusa.isEmpty()) {
        Imprime_display(recusa.isEmpty() ? QStringLiteral("ITEM NÃO ENCONTRADO!") : recusa, CorMensagem::Vermelho);
        espera(1000);
        Imprime_display(TextoInformeProduto, CorMensagem::Branco);
        return false;
    }
    const LinhaGrid item = m_linhas.at(linha);

    // The temporary row first: when it cannot be written the grid and the totals stay as they
    // were, so an unfinished sale is never rebuilt with a discount the screen did not show, or
    // without one it did.
    // The item's discount is all it was given: a lowered price's and this one.
    const double descontoItem = core::arredondaABNT(item.Desconto + desconto, g.CasasDecimais);
    try {
        m_store->gravaDescontoItem(numero, descontoItem);
    } catch (const db::DatabaseError &e) {
        const QString texto = QStringLiteral("ERRO AO GRAVAR O DESCONTO DO ITEM! ") + e.message();
        corvane::LogSemFalha(QStringLiteral("Desconto_Item: ") + texto);
        Imprime_display(texto, CorMensagem::Vermelho);
        espera(1000);
        Imprime_display(TextoInformeProduto, CorMensagem::Branco);
        return false;
    }

    // The receipt gets the discount under the printed item, as the screen does; a printer that
    // refuses it leaves the discount out of the table again, so paper, table and screen agree.
    RetornoImpressora = impressora().ImprimeDescontoItem(PortaImpressora, core::StrZero(qint64(numero), 4), desconto);
    if (RetornoImpressora != QLatin1String("OK")) {
        corvane::LogSemFalha(QStringLiteral("Desconto_Item: a impressora recusou o desconto do item %1: %2")
                                .arg(numero)
                                .arg(RetornoImpressora));
        try {
            m_store->gravaDescontoItem(numero, item.Desconto);
        } catch (const db::DatabaseError &e) {
            corvane::LogSemFalha(QStringLiteral("Desconto_Item: desconto do item %1 recusado pela impressora e não "
                                               "desfeito: %2")
                                    .arg(numero)
                                    .arg(e.message()));
        }
        Imprime_display(RetornoImpressora, CorMensagem::Vermelho);
        espera(1000);
        Imprime_display(TextoInformeProduto, CorMensagem::Branco);
        return false;
    }

    ItemAtual = TItemAtual{};
    ItemAtual.codproduto = item.Codigo;
    ItemAtual.produto = item.Produto;
    ItemAtual.qtde = item.Qtde;
    ItemAtual.unitario = item.Preco;
    ItemAtual.total = item.Total - desconto;
    ItemAtual.aliquota = item.Aliquota;
    ItemAtual.cst = item.CST;
    ItemAtual.unidade = item.Unidade;
    ItemAtual.tamanho = item.Tamanho;
    ItemAtual.cor = item.Cor;
    // The item edits no longer hold a looked-up item that could be confirmed.
    m_itemPendente = false;

    TotalCupom = core::arredondaABNT(TotalCupom - desconto, g.CasasDecimais);
    m_linhas[linha].Desconto = descontoItem;
    DescontoCupom += desconto;
    emit linhaMudou(linha);

    // The discount line: never taken for an item (flagged cancelled), its total the item's
    // total after the discount.
    LinhaGrid d;
    d.tipo = TipoLinha::Desconto;
    d.Item = core::StrZero(qint64(numero), 3);
    d.Codigo = item.Codigo;
    d.Produto = item.Produto;
    d.Qtde = item.Qtde;
    d.Preco = item.Preco;
    d.Aliquota = item.Aliquota;
    d.CST = item.CST;
    d.Unidade = item.Unidade;
    d.Tamanho = item.Tamanho;
    d.Cor = item.Cor;
    d.Desconto = desconto;
    d.Total = item.Total - desconto;
    d.Cancelado = true;
    d.Texto = QStringLiteral("<FONT color=\"#FF0000\">Desconto do Item ") + core::StrZero(qint64(numero), 4)
              + QStringLiteral("  ") + preenche(core::formataValor(item.Qtde, 3), 10, true)
              + preenche(core::formataValor(-desconto, core::casasDoValor(desconto, m_casas)), 9, true)
              + preenche(core::formataValor(item.Preco - desconto, m_casas), 9, true) + QStringLiteral("</FONT>");
    const int nova = int(m_linhas.size());
    m_linhas << d;
    emit linhasInseridas(nova, nova);
    emit totaisMudaram();

    Imprime_display(QStringLiteral("DESCONTO DE ")
                        + core::formataValor(desconto, core::casasDoValor(desconto, m_casas)) + QStringLiteral(" EM ")
                        + core::StrZero(qint64(numero), 4),
                    CorMensagem::Branco);
    Imprime_display(TextoInformeProduto, CorMensagem::Branco);
    return true;
}

} // namespace corvane::sale
