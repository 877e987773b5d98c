// The open coupon rebuilt after a restart (SessaoVenda::RestauraCupomAberto).
#include "core/texto.h"
#include "platform/core/log.h"
#include "core/money.h"
#include "sale/core/formatos.h"
#include "sale/core/sessaovenda.h"
#include "sale/core/chavecupom.h"

namespace corvane::sale {

void SessaoVenda::RestauraCupomAberto(const QString &numero, const QString &ccf, const QTime &hora,
                                      const TEstadoCupom &estado, const QList<LinhaGrid> &itens)
{
    const core::ConfiguracaoTerminal &g = terminal();
    NumeroCupom = numero;
    NumeroCupomAberto = numero;
    NumeroCCF = ccf;
    HoraCupom = hora;
    // iniciaCupomAberto zeroes the totals, the item count, DescontoCupom and NumeroItem and clears
    // the grid, so the loop below adds up from zero. It also builds the top lines from HoraCupom
    // and NumeroCupom, which is why those are set first.
    iniciaCupomAberto(estado);
    // The stock column shows what the catalogue holds now, read as an item entered now reads it.
    FimDasLeituras fim(*m_store, g.ExibeEstoqueVenda);
    // Stock for the recovered line: 0 when the column is hidden or the product is gone. A database
    // error is logged and read as 0, so a failed read never stops the recovery.
    const auto estoque = [&](int codigo) {
        if (!g.ExibeEstoqueVenda)
            return 0.0;
        try {
            const std::optional<ProdutoEstoque> p = m_store->produtoPorCodigo(codigo);
            return p ? p->estoque : 0.0;
        } catch (const db::DatabaseError &e) {
            corvane::LogSemFalha(QStringLiteral("Estoque do item recuperado: ") + e.message());
            return 0.0;
        }
    };
    for (const LinhaGrid &origem : itens) {
        // The stored item number is text: "7" becomes "007" in Item and "0007" at the start of the
        // line's text.
        const int n = origem.Item.toInt();
        LinhaGrid item = origem;
        item.tipo = TipoLinha::Item;
        item.Item = core::StrZero(QString::number(n), 3);
        TItemAtual i;
        i.codproduto = item.Codigo;
        i.produto = item.Produto;
        i.unidade = item.Unidade;
        i.qtde = item.Qtde;
        i.unitario = item.Preco;
        i.total = item.Total;
        i.estoque = estoque(item.Codigo);
        item.Texto = textoLinhaItem(i, n);
        m_linhas << item;
        // The discount and surcharge lines follow their item in the same order Registra_Item adds
        // them.
        if (item.Desconto > 0) {
            LinhaGrid d;
            d.tipo = TipoLinha::Desconto;
            d.Item = item.Item;
            d.Desconto = item.Desconto;
            d.Texto = QStringLiteral("<i><FONT color=\"#FF0000\">            Desconto em R$           ")
                      + preenche(core::formataValor(-item.Desconto, m_casas), 9, true) + QStringLiteral("</i></FONT>");
            m_linhas << d;
            // A cancelled item still shows its discount line, but that discount does not count in
            // DescontoCupom.
            if (!item.Cancelado)
                DescontoCupom += item.Desconto;
        }
        if (item.Acrescimo > 0) {
            LinhaGrid a;
            a.tipo = TipoLinha::Acrescimo;
            a.Item = item.Item;
            a.Acrescimo = item.Acrescimo;
            a.Texto = QStringLiteral("<i><FONT color=\"#0000FF\">            Acréscimo em R$          ")
                      + preenche(core::formataValor(item.Acrescimo, m_casas), 9, true) + QStringLiteral("</i></FONT>");
            m_linhas << a;
        }
        // A cancelled item gets its cancellation line and stays out of TotalCupom and QtdeItens.
        if (item.Cancelado) {
            LinhaGrid c = item;
            c.tipo = TipoLinha::Cancelamento;
            c.Texto = QStringLiteral("<FONT color=\"#FF0000\">Cancelamento do Item ") + core::StrZero(qint64(n), 4)
                      + QStringLiteral("  ") + preenche(core::formataValor(-item.Qtde, 3), 10, true)
                      + preenche(core::formataValor(item.Preco, core::casasDoValor(item.Preco, m_casas)), 9, true)
                      + preenche(core::formataValor(-item.Total, m_casas), 9, true) + QStringLiteral("</FONT>");
            m_linhas << c;
        } else {
            // A discount given on the item came off the running total, not off the item's row.
            TotalCupom = core::arredondaABNT(TotalCupom + item.Total - qMax(0.0, item.Desconto), g.CasasDecimais);
            ++QtdeItens;
        }
        // The next item number is one past the highest number seen, whatever the order or gaps:
        // items 1, 2 and 5 give 6.
        NumeroItem = qMax(NumeroItem, n + 1);
    }
    // One insertion signal covers every rebuilt line, from the first to the last.
    if (!m_linhas.isEmpty())
        emit linhasInseridas(0, int(m_linhas.size()) - 1);
    emit totaisMudaram();
}

// Prints again the lines marked as awaiting the printer, skipping those the store already records
// as printed. It returns one "line: answer" text per refusal, so an empty list means everything
// reached the printer or was already on paper.
QStringList SessaoVenda::ImprimeAguardando(bool cabecalho, const QList<int> &itensMarcados,
                                           const QList<int> &canceladosMarcados, QStringList *reimpressas,
                                           QString *motivo)
{
    // The record of the printed lines damaged: lines it named are printed again as well.
    if (motivo && m_store->linhasImpressasDanificadas())
        *motivo = QStringLiteral("o registro das linhas já impressas (BD/linhaimpressa.txt) está danificado");
    QStringList falhas;
    // A marked line the store records as printed is not printed again.
    bool impressas = false;
    // A cancellation's printed key is the item's key with "C" appended; each skipped line is
    // logged and sets impressas.
    const auto naoImpressas = [&](const QList<int> &numeros, const QString &sufixo, const QString &linha) {
        QList<int> pendentes;
        for (int n : numeros) {
            if (m_store->linhaImpressa(ChaveCupomItem(terminal().SerieCaixa, NumeroCupom, n) + sufixo)) {
                corvane::LogSemFalha(QStringLiteral("Recuperação do cupom %1: %2 %3 já impresso(a) antes da interrupção.")
                                         .arg(NumeroCupom, linha)
                                         .arg(n));
                impressas = true;
            } else {
                pendentes << n;
            }
        }
        return pendentes;
    };
    const QList<int> itens = naoImpressas(itensMarcados, QString(), QStringLiteral("item"));
    const QList<int> cancelados =
        naoImpressas(canceladosMarcados, QStringLiteral("C"), QStringLiteral("cancelamento do item"));
    // With nothing left to print, the printer mark is cleared only when some marked line proved
    // already printed.
    if (!cabecalho && itens.isEmpty() && cancelados.isEmpty()) {
        if (impressas)
            impressoraImprimiu();
        return falhas;
    }
    // Each line marked may have reached the paper just before the stop: what is printed now goes
    // under a "REIMPRESSO" line.
    bool marcada = false;
    // The first line printed is preceded by the reprint heading. If the printer refuses the
    // heading, that line is not attempted and is counted as a failure, and marcada stays false so
    // the next line tries the heading again.
    const auto imprime = [&](const QString &linha, const std::function<QString()> &passo) {
        QString resposta = QStringLiteral("OK");
        if (!marcada) {
            resposta = impressora().ImprimeReimpressao(PortaImpressora);
            marcada = resposta == QLatin1String("OK");
        }
        if (resposta == QLatin1String("OK"))
            resposta = passo();
        if (resposta == QLatin1String("OK")) {
            corvane::LogSemFalha(QStringLiteral("Recuperação do cupom %1: %2 impresso(a) de novo, sob a linha "
                                                "REIMPRESSO.")
                                     .arg(NumeroCupom, linha));
            if (reimpressas)
                *reimpressas << linha;
            return;
        }
        corvane::LogSemFalha(QStringLiteral("Recuperação do cupom %1: %2 recusado(a) pela impressora: %3")
                             .arg(NumeroCupom, linha, resposta));
        falhas << linha + QStringLiteral(": ") + resposta;
    };
    // The header is printed only when the caller asks for it.
    if (cabecalho)
        imprime(QStringLiteral("abertura do cupom"), [&] {
            return impressora().ImprimeCabecalho(PortaImpressora, NumeroCupom, DocumentoConsumidor, NomeCliente,
                                                 PedirIdentificacao, EnderecoConsumidor);
        });
    // Items are printed before cancellations, each group in grid order.
    for (const LinhaGrid &l : std::as_const(m_linhas)) {
        if (l.tipo == TipoLinha::Item && itens.contains(l.Item.toInt()))
            imprime(QStringLiteral("item ") + l.Item + QLatin1Char(' ') + l.Produto,
                    [&] { return impressora().ImprimeItem(PortaImpressora, itemImpressao(l)); });
    }
    for (const LinhaGrid &l : std::as_const(m_linhas)) {
        if (l.tipo == TipoLinha::Cancelamento && cancelados.contains(l.Item.toInt()))
            imprime(QStringLiteral("cancelamento do item ") + l.Item,
                    [&] { return impressora().ImprimeItemCancelado(PortaImpressora, l.Item); });
    }
    // What the printer refused is told to the operator; its mark stays until the sale writes again.
    if (falhas.isEmpty())
        impressoraImprimiu();
    return falhas;
}

} // namespace corvane::sale
