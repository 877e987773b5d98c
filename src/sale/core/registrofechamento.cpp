/*
 * Turns a RegistroFechamento into compact JSON and back, so the closing record can be kept with
 * the open coupon and read again after a restart. deJson reads the keys that paraJson writes. A
 * missing key reads as false, 0 or empty, and a missing "venda" or "documento" leaves that
 * optional empty. The cards' chaveCupom, marcasDanificadas and marcasDeOutraVenda are not written,
 * so they come back at their defaults.
 */
#include "sale/core/registrofechamento.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvane::sale {

QByteArray RegistroFechamento::paraJson() const
{
    QJsonObject o;
    if (venda)
        o["venda"] = venda->paraJson();
    o["emitindo"] = emitindo;
    if (documento)
        o["documento"] = QJsonObject{{"tipo", documento->tipo},
                                     {"numero", QString::number(documento->numero)},
                                     {"chave", documento->chave},
                                     {"protocolo", documento->protocolo},
                                     {"offline", documento->offline},
                                     {"arquivo", documento->arquivo}};
    QJsonArray cs;
    for (const CartaoRegistrado &c : cartoes)
        cs.append(QJsonObject{{"slot", c.slot}, {"valor", c.valor}, {"sequencial", c.sequencial},
                              {"indice", c.indice}, {"aprovado", c.aprovado}, {"autorizacao", c.autorizacao},
                              {"modalidade", c.modalidade}, {"nsu", c.nsu},
                              {"codigoAutorizacao", c.codigoAutorizacao}, {"rede", c.rede},
                              {"momento", c.momento.toString(Qt::ISODate)}});
    o["cartoes"] = cs;
    o["crediarioConfirmado"] = crediarioConfirmado;
    o["parcelasCrediario"] = parcelasCrediario;
    o["totalCrediario"] = totalCrediario;
    o["formaCrediario"] = formaCrediario;
    o["cooCrediario"] = cooCrediario;
    o["gnfCrediario"] = gnfCrediario;
    o["grgCrediario"] = grgCrediario;
    o["comprovanteCrediarioImpresso"] = comprovanteCrediarioImpresso;
    QJsonObject es;
    for (auto it = etapas.cbegin(); it != etapas.cend(); ++it)
        es[it.key()] = it.value();
    o["etapas"] = es;
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

RegistroFechamento RegistroFechamento::deJson(const QByteArray &json)
{
    RegistroFechamento r;
    // An empty or blank input gives a default record. Input that is not a JSON object also yields
    // an empty object, so every field keeps its default.
    if (json.trimmed().isEmpty())
        return r;
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    if (o.contains("venda"))
        r.venda = VendaFechamento::deJson(o["venda"].toObject());
    r.emitindo = o["emitindo"].toBool();
    if (o.contains("documento")) {
        const QJsonObject d = o["documento"].toObject();
        r.documento = DocumentoEmitido{d["tipo"].toString(), d["numero"].toString().toLongLong(),
                                       d["chave"].toString(), d["protocolo"].toString(), d["offline"].toInt(),
                                       d["arquivo"].toString()};
    }
    // Cards are appended in the stored order.
    for (const QJsonValue &x : o["cartoes"].toArray()) {
        const QJsonObject c = x.toObject();
        CartaoRegistrado k;
        k.slot = c["slot"].toInt();
        k.valor = c["valor"].toDouble();
        k.sequencial = c["sequencial"].toString();
        k.indice = c["indice"].toInt();
        k.aprovado = c["aprovado"].toBool();
        k.autorizacao = c["autorizacao"].toString();
        k.modalidade = c["modalidade"].toInt();
        k.nsu = c["nsu"].toString();
        k.codigoAutorizacao = c["codigoAutorizacao"].toString();
        k.rede = c["rede"].toString();
        k.momento = QDateTime::fromString(c["momento"].toString(), Qt::ISODate);
        r.cartoes.append(k);
    }
    r.crediarioConfirmado = o["crediarioConfirmado"].toBool();
    r.parcelasCrediario = o["parcelasCrediario"].toInt();
    r.totalCrediario = o["totalCrediario"].toDouble();
    r.formaCrediario = o["formaCrediario"].toString();
    r.cooCrediario = o["cooCrediario"].toString();
    r.gnfCrediario = o["gnfCrediario"].toString();
    r.grgCrediario = o["grgCrediario"].toString();
    r.comprovanteCrediarioImpresso = o["comprovanteCrediarioImpresso"].toBool();
    const QJsonObject es = o["etapas"].toObject();
    for (auto it = es.begin(); it != es.end(); ++it)
        r.etapas[it.key()] = it.value().toInt();
    return r;
}

} // namespace corvane::sale
