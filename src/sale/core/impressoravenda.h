// The printer steps a sale drives, as one interface: the open-coupon step, the sell-item step
// and the cancelled-item line. The program uses the printer layer of the devices library; tests
// put in printers that refuse or count.
//
// Every printing step answers "OK" or the error text to show; nothing throws.
#pragma once

#include "devices/printer/camadaimpressao.h"

#include <QString>

#include <functional>

namespace corvane::sale {

struct ItemImpressao
{
    QString codigo;      // product code padded with "0" to 6
    QString descricao;
    QString unidade;     // first 2 characters of the unit
    QString tributacao;  // fiscal-printer tax code
    double quantidade = 0;
    double unitario = 0;
    double desconto = 0;  // discount value of the line (per unit x quantity)
    double acrescimo = 0;
    QString tipoDesconto = QStringLiteral("$");
    double total = 0;
    int casas = 2;        // money decimals printed (the sale screen's mask for this item)
};

class ImpressoraVenda
{
public:
    virtual ~ImpressoraVenda() = default;
    // The heading of the coupon `numero`.
    virtual QString ImprimeCabecalho(const QString &porta, const QString &numero, const QString &cpf,
                                     const QString &nome, bool identificado, const QString &endereco) = 0;
    virtual QString ImprimeItem(const QString &porta, const ItemImpressao &item) = 0;
    // "Item " + `item` (the number padded with "0" to 3) + " cancelado.".
    virtual QString ImprimeItemCancelado(const QString &porta, const QString &item) = 0;
    // The discount given to a printed item afterwards, under it on the receipt, so that the
    // printed lines add up to the sale's total: "Desconto do Item " + `item` (the number padded
    // with "0" to 4) and the negated amount at the right of the 48 columns.
    virtual QString ImprimeDescontoItem(const QString &porta, const QString &item, double desconto) = 0;
    // The "REIMPRESSO" line over the lines a recovery prints again.
    virtual QString ImprimeReimpressao(const QString &porta)
    {
        Q_UNUSED(porta);
        return QStringLiteral("OK");
    }
    // `aceito` runs once, as soon as the printer accepted the bytes of the next step (before the
    // pause that lets a slow printer keep up); an empty function drops it. A printer that cannot
    // tell never runs it (the step's "OK" then tells).
    virtual void aoAceitar(std::function<void()> aceito) { Q_UNUSED(aceito); }
};

// The printer layer of the devices library (receipt printer steps). The header's issuer lines
// are read by `emitente` (the sale's store; it throws db::DatabaseError) for each header the
// receipt printer prints; a failed read is the step's answer.
class CamadaImpressoraVenda : public ImpressoraVenda
{
public:
    explicit CamadaImpressoraVenda(std::function<devices::EmitenteImpressao()> emitente)
        : m_emitente(std::move(emitente))
    {
    }
    QString ImprimeCabecalho(const QString &porta, const QString &numero, const QString &cpf, const QString &nome,
                             bool identificado, const QString &endereco) override;
    QString ImprimeItem(const QString &porta, const ItemImpressao &item) override;
    QString ImprimeItemCancelado(const QString &porta, const QString &item) override;
    QString ImprimeDescontoItem(const QString &porta, const QString &item, double desconto) override;
    QString ImprimeReimpressao(const QString &porta) override;
    void aoAceitar(std::function<void()> aceito) override;

private:
    std::function<devices::EmitenteImpressao()> m_emitente;
};

} // namespace corvane::sale
