// Item cancellation of the open sale: an item is cancelled by its number. Nothing is ever
// removed: the item keeps its row (flagged cancelled) and its CUPOM_ITEM_TEMP row, and the
// cancellation adds a line of its own to the grid and a row of its own (key + "C") to
// CUPOM_ITEM_TEMP, from which an unfinished sale is rebuilt with the item still cancelled.
#include "sale/core/sessaovenda.h"

#include "core/texto.h"
#include "sale/core/chavecupom.h"
#include "platform/core/log.h"
#include "platform/database/firebird.h"
#include "platform/ui/dialogservice.h"
#include "core/money.h"
#include "sale/core/formatos.h"
#include "platform/database/erro.h"

namespace corvane::sale {

namespace {

const QString TextoCancelarItem = QStringLiteral("CANCELAR ITEM...");
const QString TextoInformeProduto = QStringLiteral("INFORME O PRODUTO...");

} // namespace

bool SessaoVenda::CancelarItem_Pode()
{
    if (!EstadoCupom.aberto)
        return false;
    if (QtdeItens <= 0) {
        Imprime_display(QStringLiteral("NÃO EXISTEM ITENS LANÇADOS!"), CorMensagem::Vermelho);
        return false;
    }
    Imprime_display(TextoCancelarItem, CorMensagem::Branco);
    return true;
}

// The row of the item numbered `sItem` when it can be cancelled. Only the item's own row
// answers to its number: the discount or surcharge line of an item registered with an edited
// price carries the number too, and is part of that item (its total is already the net one).
// A cancelled item, or one given a discount afterwards (Desconto_Item), is refused: its total
// would otherwise be lowered twice, or lowered without its discount.
int SessaoVenda::linhaCancelavel(const QString &sItem, int *numero, QString *recusa) const
{
    return linhaDeItemSozinho(sItem, numero, recusa, QStringLiteral("ITEM JÁ CANCELADO!"));
}

int SessaoVenda::linhaDeItemSozinho(const QString &sItem, int *numero, QString *recusa,
                                    const QString &textoOcupado) const
{
    bool ok = false;
    const int n = sItem.trimmed().toInt(&ok);
    *numero = ok ? n : 0;
    const QString naoEncontrado = QStringLiteral("ITEM NÃO ENCONTRADO!");
    if (!ok || n <= 0) {
        *recusa = naoEncontrado;
        return -1;
    }
    const QString chave = core::StrZero(qint64(n), 3);
    int linha = -1;
    int outras = 0;
    for (int i = 0; i < m_linhas.size(); ++i) {
        const LinhaGrid &l = m_linhas.at(i);
        if (l.Item.compare(chave, Qt::CaseInsensitive) != 0)
            continue;
        if (l.tipo == TipoLinha::Item) {
            if (linha < 0)
                linha = i;
            else
                ++outras;
        } else if (l.tipo == TipoLinha::Cancelamento || l.Cancelado) {
            // A cancellation, or a discount given afterwards (its line is flagged so that it
            // is never taken for an item). The discount or surcharge line written with the
            // item at its registration is not flagged and does not count.
            ++outras;
        }
    }
    if (linha < 0) {
        *recusa = naoEncontrado;
        return -1;
    }
    if (outras > 0 || m_linhas.at(linha).Cancelado) {
        *recusa = textoOcupado;
        return -1;
    }
    recusa->clear();
    return linha;
}

int SessaoVenda::LocalizaItemCancelar(const QString &sItem)
{
    PassoVenda passo(*this);
    int numero = 0;
    QString recusa;
    const int linha = EstadoCupom.aberto ? linhaCancelavel(sItem, &numero, &recusa) : -1;
    if (linha < 0) {
        Imprime_display(recusa.isEmpty() ? QStringLiteral("ITEM NÃO ENCONTRADO!") : recusa, CorMensagem::Vermelho);
        espera(1000);
        Imprime_display(TextoCancelarItem, CorMensagem::Branco);
        return -1;
    }
    const LinhaGrid &l = m_linhas.at(linha);
    Imprime_display(QStringLiteral("Cancelar: ") + core::StrZero(qint64(numero), 3) + QLatin1Char(' ')
                        + l.Produto.left(15) + QLatin1Char(' ') + core::formataValor(l.Qtde, 3) + QStringLiteral(" x ")
                        + QStringLiteral("R$ ") + core::formataValor(l.Preco, core::casasDoValor(l.Preco, m_casas))
                        + QStringLiteral(" = ")
                        + QStringLiteral("R$ ") + core::formataValor(l.Total, m_casas),
                    CorMensagem::Branco);
    return linha;
}

bool SessaoVenda::AutorizaCancelamentoItem()
{
    const core::ConfiguracaoTerminal &g = terminal();
    if (!g.AutorizaCanItem)
        return true;
    Imprime_display(QStringLiteral("SENHA/CARTÃO DE CANCELAMENTO..."), CorMensagem::Amarelo);
    m_store->encerraLeitura();
    const bool autorizou = m_ambiente.aprovacao().aprova(QStringLiteral("Cancelar Item"));
    if (autorizou)
        return true;
    Imprime_display(QStringLiteral("NÃO AUTORIZADO!"), CorMensagem::Vermelho);
    espera(1500);
    Imprime_display(TextoInformeProduto, CorMensagem::Branco);
    return false;
}

bool SessaoVenda::Cancela_Item(const QString &sItem)
{
    PassoVenda passo(*this);
    const core::ConfiguracaoTerminal &g = terminal();
    int numero = 0;
    QString recusa;
    const int linha = EstadoCupom.aberto ? linhaCancelavel(sItem, &numero, &recusa) : -1;
    if (linha < 0) {
        Imprime_display(recusa.isEmpty() ? QStringLiteral("ITEM NÃO ENCONTRADO!") : recusa, CorMensagem::Vermelho);
        espera(1000);
        Imprime_display(TextoInformeProduto, CorMensagem::Branco);
        return false;
    }
    const LinhaGrid item = m_linhas.at(linha);

    // The cancellation line: the item's values (positive), never its discount or surcharge.
    LinhaGrid c;
    c.tipo = TipoLinha::Cancelamento;
    c.Item = core::StrZero(qint64(numero), 3);
    c.Codigo = item.Codigo;
    c.Produto = item.Produto;
    c.Qtde = item.Qtde;
    c.Preco = item.Preco;
    c.Total = item.Total;
    c.Aliquota = item.Aliquota;
    c.CST = item.CST;
    c.Unidade = item.Unidade;
    c.Tamanho = item.Tamanho;
    c.Cor = item.Cor;
    c.Cancelado = true;
    c.Texto = QStringLiteral("<FONT color=\"#FF0000\">Cancelamento do Item ") + core::StrZero(qint64(numero), 4)
              + QStringLiteral("  ") + preenche(core::formataValor(-item.Qtde, 3), 10, true)
              + preenche(core::formataValor(item.Preco, core::casasDoValor(item.Preco, m_casas)), 9, true)
              + preenche(core::formataValor(-item.Total, m_casas), 9, true) + QStringLiteral("</FONT>");

    // Nothing may be on paper that the tables do not hold: the cancellation row is committed
    // first, marked as awaiting the printer; then the printer prints the line; a refusal
    // removes the row again. The row's key is unique, so a second cancellation of the same item
    // could never be stored either.
    const QString falhaImpressora = [&]() -> QString {
        LinhaItemTemp temp;
        temp.codigo = ChaveCupomItem(terminal().SerieCaixa, NumeroCupom, numero) + QLatin1Char('C');
        temp.cupom = NumeroCupom;
        temp.item = numero;
        temp.codProduto = c.Codigo;
        temp.unidade = c.Unidade;
        temp.qtde = c.Qtde;
        temp.unitario = c.Preco;
        temp.subtotal = core::arredondaABNT(c.Qtde * c.Preco, g.CasasDecimais);
        temp.desconto = c.Desconto;
        temp.acrescimo = c.Acrescimo;
        temp.total = c.Total;
        temp.cst = c.CST;
        temp.aliquota = c.Aliquota;
        temp.cancelado = 1;
        temp.totalizador = CodigoTotalizador(c.CST, c.Aliquota);
        temp.tamanho = c.Tamanho;
        temp.cor = c.Cor;
        try {
            m_store->gravaLinhaAguardandoImpressora(temp);
        } catch (const db::DatabaseError &e) {
            const QString texto = QStringLiteral("ERRO AO GRAVAR O CANCELAMENTO DO ITEM! ") + e.message();
            corvane::LogSemFalha(QStringLiteral("Cancela_Item: ") + texto);
            return texto;
        }
        passoGravado(QStringLiteral("cancelamento gravado"));
        RetornoImpressora =
            imprimeMarcada([&] { return impressora().ImprimeItemCancelado(PortaImpressora, c.Item); });
        if (RetornoImpressora != QLatin1String("OK")) {
            corvane::LogSemFalha(QStringLiteral("Cancela_Item: a impressora recusou o cancelamento do item %1: %2")
                                        .arg(numero)
                                        .arg(RetornoImpressora));
            try {
                m_store->removeLinhaRecusada(temp.codigo);
            } catch (const db::DatabaseError &e) {
                corvane::LogSemFalha(
                    QStringLiteral("Cancela_Item: cancelamento do item %1 recusado pela impressora e não removido: %2")
                        .arg(numero)
                        .arg(e.message()));
            }
            return RetornoImpressora;
        }
        passoGravado(QStringLiteral("cancelamento impresso"));
        return QString();
    }();
    if (!falhaImpressora.isEmpty()) {
        Imprime_display(falhaImpressora, CorMensagem::Vermelho);
        espera(1000);
        Imprime_display(TextoInformeProduto, CorMensagem::Branco);
        return false;
    }

    ItemAtual = TItemAtual{};
    ItemAtual.codproduto = item.Codigo;
    ItemAtual.produto = item.Produto;
    ItemAtual.qtde = item.Qtde;
    ItemAtual.unitario = item.Preco;
    ItemAtual.total = item.Total;
    ItemAtual.aliquota = item.Aliquota;
    ItemAtual.cst = item.CST;
    ItemAtual.unidade = item.Unidade;
    ItemAtual.tamanho = item.Tamanho;
    ItemAtual.cor = item.Cor;
    // The item edits no longer hold a looked-up item that could be confirmed.
    m_itemPendente = false;

    m_linhas[linha].Cancelado = true;
    emit linhaMudou(linha);
    const int nova = int(m_linhas.size());
    m_linhas << c;
    emit linhasInseridas(nova, nova);
    --QtdeItens;
    // The item's own discount had come off the running total already: what goes is what it
    // added, and its discount leaves the coupon's discounts (as the recovery counts them).
    const double descontoItem = qMax(0.0, item.Desconto);
    TotalCupom = core::arredondaABNT(TotalCupom - (item.Total - descontoItem), g.CasasDecimais);
    DescontoCupom = core::arredondaABNT(DescontoCupom - descontoItem, g.CasasDecimais);
    emit totaisMudaram();
    Imprime_display(QStringLiteral("ITEM ") + core::StrZero(qint64(numero), 4) + QStringLiteral(" CANCELADO!"),
                    CorMensagem::Branco);
    espera(1000);
    Imprime_display(TextoInformeProduto, CorMensagem::Branco);
    return true;
}

} // namespace corvane::sale
