/*
 * Works out the sale's derived values: the coupon discount, the count of active items and the
 * zero-padded row keys. Helpers sum the payment slots of a form family, or list the card slots,
 * matching form names upper-cased; they take the slots and name lists as arguments and share no
 * state. paraJson and deJson write and read the same key names for every field, so a record saved
 * at closing rebuilds the same sale, and a field added to one must be added to the other.
 */
#include "sale/core/vendafechamento.h"

#include "core/money.h"

#include <QJsonArray>
#include <QSet>

namespace corvane::sale {

// rightJustified pads but never truncates, so a wider number comes back whole: zeros(7, 3) gives
// "007", zeros(1234, 3) gives "1234".
QString VendaFechamento::zeros(qint64 n, int largura)
{
    return QString::number(n).rightJustified(largura, QLatin1Char('0'));
}

double VendaFechamento::descontoCupom() const
{
    // The three parts are added first and the sum goes through core::emCentavos once, so any cent
    // rounding applies to the total rather than to each part.
    return core::emCentavos(descontoItens + descontoPromocao + descontoFechamento);
}

int VendaFechamento::qtdeItens() const
{
    int n = 0;
    for (const ItemFechamento &i : itens)
        n += i.cancelado ? 0 : 1;
    return n;
}

QString VendaFechamento::chaveCupom() const
{
    // Like zeros, pad leaves a string at or over the width untouched, so a longer serieCaixa
    // lengthens the key instead of being cut; "CX5" becomes 17 zeros followed by "CX5".
    auto pad = [](const QString &t, int w) { return t.length() >= w ? t : t.rightJustified(w, QLatin1Char('0')); };
    // The middle part is the constant "01" padded to "001", so every key has the shape serie(20) +
    // "001" + cupom(12).
    return pad(serieCaixa, 20) + pad(QStringLiteral("01"), 3) + pad(numeroCupom, 12);
}

namespace {

// Keeps the first spelling of each name, in list order, and drops later ones equal once
// upper-cased: {"Visa", "VISA", "Elo"} gives {"Visa", "Elo"}.
QStringList nomesUnicos(const QStringList &nomes)
{
    QStringList r;
    QSet<QString> vistos;
    for (const QString &n : nomes) {
        const QString k = n.toUpper();
        if (!vistos.contains(k)) {
            vistos.insert(k);
            r << n;
        }
    }
    return r;
}

} // namespace

bool daFamilia(const QString &forma, const QStringList &nomes)
{
    // Both sides are upper-cased, so "visa" matches a list entry "VISA"; an empty list gives
    // false.
    const QString f = forma.toUpper();
    for (const QString &n : nomes)
        if (n.toUpper() == f)
            return true;
    return false;
}

double somaFamilia(const std::array<SlotPagamento, 3> &pagamentos, const QStringList &nomes)
{
    double soma = 0;
    // Deduplicating the names keeps a slot from being added twice when its form appears twice in
    // the list; unused slots hold 0 and add nothing.
    for (const QString &n : nomesUnicos(nomes))
        for (const SlotPagamento &s : pagamentos)
            if (s.forma.toUpper() == n.toUpper())
                soma += s.valor;
    return soma;
}

QList<CartaoAPagar> listaCartoes(const std::array<SlotPagamento, 3> &pagamentos, const FamiliasFormas &familias)
{
    QList<CartaoAPagar> r;
    // Records which slots are already listed, so a form named in both the debit and credit lists
    // is listed once, as debit, because the debit list is walked first.
    QSet<int> usados;
    for (const QStringList *lista : {&familias.cartaoDebito, &familias.cartaoCredito})
        for (const QString &n : nomesUnicos(*lista))
            for (int i = 0; i < 3; ++i)
                if (pagamentos[i].usado() && !usados.contains(i) && pagamentos[i].forma.toUpper() == n.toUpper()) {
                    usados.insert(i);
                    // Slots are reported 1-based (index 0 becomes slot 1), as CartaoAPagar
                    // expects.
                    r.append({i + 1, pagamentos[i].valor});
                }
    return r;
}

QJsonObject VendaFechamento::paraJson() const
{
    QJsonArray itensJson;
    for (const ItemFechamento &i : itens) {
        QJsonObject item{
            {"item", i.item}, {"codProduto", i.codProduto}, {"produto", i.produto}, {"unidade", i.unidade},
            {"qtde", i.qtde}, {"unitario", i.unitario}, {"desconto", i.desconto}, {"acrescimo", i.acrescimo},
            {"total", i.total}, {"cst", i.cst}, {"aliquota", i.aliquota}, {"cancelado", i.cancelado},
            {"tamanho", i.tamanho}, {"cor", i.cor}, {"grade", i.grade}, {"codigoBarras", i.codigoBarras}};
        // The key is written only for a fuelling above 0; deJson reads a missing key as 0, so
        // either way the round trip gives the same value.
        if (i.codAbastecimento > 0)
            item.insert(QStringLiteral("codAbastecimento"), i.codAbastecimento);
        itensJson.append(item);
    }
    QJsonArray slotsJson;
    for (const SlotPagamento &s : pagamentos)
        slotsJson.append(QJsonObject{{"forma", s.forma}, {"valor", s.valor}, {"parcelas", s.parcelas}});
    return QJsonObject{
        {"serieCaixa", serieCaixa}, {"codCaixa", codCaixa}, {"numeroCupom", numeroCupom}, {"numeroCCF", numeroCCF},
        {"dataMovimento", dataMovimento.toString(Qt::ISODate)}, {"horaCupom", horaCupom.toString(Qt::ISODate)},
        {"nfceSerie", nfceSerie}, {"codOperador", codOperador}, {"codVendedor", codVendedor},
        {"nomeVendedor", nomeVendedor}, {"identificaVendedor", identificaVendedor},
        {"numeroPedidoModulo", numeroPedidoModulo}, {"casasDecimais", casasDecimais}, {"itens", itensJson},
        {"totalCupom", totalCupom}, {"descontoItens", descontoItens}, {"descontoPromocao", descontoPromocao},
        {"tipoAjuste", tipoAjuste}, {"valorAjuste", valorAjuste}, {"descontoFechamento", descontoFechamento},
        {"acrescimoFechamento", acrescimoFechamento}, {"totalPagar", totalPagar}, {"totalizador", totalizador},
        {"troco", troco}, {"slots", slotsJson},
        {"cliente", QJsonObject{{"codigo", cliente.codigo}, {"nome", cliente.nome}, {"endereco", cliente.endereco},
                                {"cidade", cliente.cidade}, {"uf", cliente.uf}, {"cep", cliente.cep},
                                {"documento", cliente.documento}, {"placa", cliente.placa}, {"km", cliente.km},
                                {"vendedorVeiculo", cliente.vendedorVeiculo}, {"numero", cliente.numero},
                                {"complemento", cliente.complemento}, {"bairro", cliente.bairro},
                                {"codMunicipio", cliente.codMunicipio}}},
        {"documentoConsumidor", documentoConsumidor}, {"nomeConsumidor", nomeConsumidor}, {"modoPosto", modoPosto},
        {"referencias", referencias}, {"pedidoDelivery", pedidoDelivery}, {"taxaEntrega", taxaEntrega}};
}

VendaFechamento VendaFechamento::deJson(const QJsonObject &o)
{
    VendaFechamento v;
    v.serieCaixa = o["serieCaixa"].toString();
    v.codCaixa = o["codCaixa"].toInt();
    v.numeroCupom = o["numeroCupom"].toString();
    v.numeroCCF = o["numeroCCF"].toString();
    v.dataMovimento = QDate::fromString(o["dataMovimento"].toString(), Qt::ISODate);
    v.horaCupom = QTime::fromString(o["horaCupom"].toString(), Qt::ISODate);
    v.nfceSerie = o["nfceSerie"].toInt();
    v.codOperador = o["codOperador"].toInt();
    v.codVendedor = o["codVendedor"].toInt();
    v.nomeVendedor = o["nomeVendedor"].toString();
    v.identificaVendedor = o["identificaVendedor"].toBool();
    v.numeroPedidoModulo = o["numeroPedidoModulo"].toInt();
    // A record without the key gets 2 decimals, the same default as the field.
    v.casasDecimais = o["casasDecimais"].toInt(2);
    for (const QJsonValue &x : o["itens"].toArray()) {
        const QJsonObject i = x.toObject();
        ItemFechamento it;
        it.item = i["item"].toInt();
        it.codProduto = i["codProduto"].toInt();
        it.produto = i["produto"].toString();
        it.unidade = i["unidade"].toString();
        it.qtde = i["qtde"].toDouble();
        it.unitario = i["unitario"].toDouble();
        it.desconto = i["desconto"].toDouble();
        it.acrescimo = i["acrescimo"].toDouble();
        it.total = i["total"].toDouble();
        it.cst = i["cst"].toString();
        it.aliquota = i["aliquota"].toDouble();
        it.cancelado = i["cancelado"].toBool();
        it.tamanho = i["tamanho"].toString();
        it.cor = i["cor"].toString();
        it.grade = i["grade"].toBool();
        it.codigoBarras = i["codigoBarras"].toString();
        it.codAbastecimento = i["codAbastecimento"].toInt();
        v.itens.append(it);
    }
    v.totalCupom = o["totalCupom"].toDouble();
    v.descontoItens = o["descontoItens"].toDouble();
    v.descontoPromocao = o["descontoPromocao"].toDouble();
    v.tipoAjuste = o["tipoAjuste"].toInt();
    v.valorAjuste = o["valorAjuste"].toDouble();
    v.descontoFechamento = o["descontoFechamento"].toDouble();
    v.acrescimoFechamento = o["acrescimoFechamento"].toDouble();
    v.totalPagar = o["totalPagar"].toDouble();
    v.totalizador = o["totalizador"].toDouble();
    v.troco = o["troco"].toDouble();
    const QJsonArray s = o["slots"].toArray();
    // At most three slots are read: extra entries are ignored and missing ones keep the default
    // empty slot.
    for (int i = 0; i < 3 && i < s.size(); ++i) {
        const QJsonObject x = s[i].toObject();
        // Braced in declaration order of SlotPagamento: forma, valor, parcelas.
        v.pagamentos[i] = {x["forma"].toString(), x["valor"].toDouble(), x["parcelas"].toInt()};
    }
    const QJsonObject c = o["cliente"].toObject();
    // This brace list follows the field order of ClienteFechamento, so reordering or inserting
    // fields there shifts every value after the change into the wrong field.
    v.cliente = {c["codigo"].toString(), c["nome"].toString(), c["endereco"].toString(), c["cidade"].toString(),
                 c["uf"].toString(), c["cep"].toString(), c["documento"].toString(), c["placa"].toString(),
                 c["km"].toString(), c["vendedorVeiculo"].toString(), c["numero"].toString(),
                 c["complemento"].toString(), c["bairro"].toString(), c["codMunicipio"].toString()};
    v.documentoConsumidor = o["documentoConsumidor"].toString();
    v.nomeConsumidor = o["nomeConsumidor"].toString();
    v.modoPosto = o["modoPosto"].toBool();
    v.referencias = o["referencias"].toString();
    v.pedidoDelivery = o["pedidoDelivery"].toBool();
    v.taxaEntrega = o["taxaEntrega"].toDouble();
    return v;
}

} // namespace corvane::sale
