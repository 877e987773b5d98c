/*
 * Bridges the sale's printer calls to the devices printing layer, each method forwarding to one
 * devices function. Only the header adds the issuer's data, and only the discount line builds its
 * own layout. Each method returns the printer's text reply, which callers compare with "OK".
 */
#include "sale/core/impressoravenda.h"

#include "core/money.h"

#include "devices/printer/camadaimpressao.h"
#include "devices/printer/timpressao.h"
#include "platform/database/erro.h"

namespace corvane::sale {

QString CamadaImpressoraVenda::ImprimeCabecalho(const QString &porta, const QString &numero, const QString &cpf,
                                                const QString &nome, bool identificado, const QString &endereco)
{
    devices::EmitenteImpressao emitente;
    // Only a non-fiscal printer gets the issuer read; otherwise a default EmitenteImpressao is
    // passed.
    if (devices::ImpressoraNaoFiscal()) {
        try {
            emitente = m_emitente();
        } catch (const db::DatabaseError &e) {
            // The database's message is returned as the reply, so the caller sees a result other
            // than "OK" and no header is printed.
            return e.message();
        }
    }
    return devices::ImprimeCabecalho(porta, emitente, numero, cpf, nome, identificado, endereco);
}

QString CamadaImpressoraVenda::ImprimeItem(const QString &porta, const ItemImpressao &i)
{
    return devices::ImprimeItem(porta, i.codigo, i.descricao, i.unidade, i.tributacao, i.quantidade, i.unitario,
                                i.desconto, i.acrescimo, i.tipoDesconto, i.total, i.casas);
}

QString CamadaImpressoraVenda::ImprimeItemCancelado(const QString &porta, const QString &item)
{
    return devices::ImprimeItemCancelado(porta, item);
}

QString CamadaImpressoraVenda::ImprimeDescontoItem(const QString &porta, const QString &item, double desconto)
{
    const QString rotulo = QStringLiteral("Desconto do Item ") + item;
    const QString valor = core::formataValor(-desconto, core::casasDoValor(desconto, 2));
    // Blanks fill the line to 48 columns, at least one: "Desconto do Item 0003" (21) with "-1,50"
    // (5) gets 22 blanks.
    return devices::ImprimeLinha(porta, rotulo + QString(qMax(1, 48 - int(rotulo.size()) - int(valor.size())),
                                                         QLatin1Char(' '))
                                            + valor);
}

QString CamadaImpressoraVenda::ImprimeReimpressao(const QString &porta)
{
    return devices::ImprimeCentralizado(porta, QStringLiteral("REIMPRESSO"));
}

void CamadaImpressoraVenda::aoAceitar(std::function<void()> aceito)
{
    devices::CriaImpressora()->setAoAceitar(std::move(aceito));
}

} // namespace corvane::sale
