// The record of a closing in progress, kept with the open coupon (CUPOM_TEMP) so that a second
// CONFIRMAR, or the recovery after a restart, resumes where the closing stopped: the document
// issued, each card approved, the store-credit answer, and each printer step begun and done.
//
// A printer step is marked begun right before its bytes go to the printer and done after it
// answered "OK". A step found begun but not done after a stop may or may not be on paper: it is
// printed again under a "REIMPRESSÃO" line, and the DANFE is printed again, itself marked as a
// reprint, only when the operator says it is missing. A step that answered an error is not marked
// at all.
#pragma once

#include "sale/core/vendafechamento.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace corvane::sale {

// The sale's document once issued.
struct DocumentoEmitido
{
    QString tipo;          // "COMPROVANTE" or "NFCE"
    qint64 numero = 0;
    QString chave;         // the note's access key (empty for a receipt)
    QString protocolo;
    int offline = 2;       // CUPOM.OFFLINE: 0 authorised, 1 contingency, 2 receipt
    QString arquivo;       // the contingency note's XML file (CUPOM.CHAVE_NFCE_OFF)
};

// One card transaction of the sale.
struct CartaoRegistrado
{
    int slot = 0;          // payment slot 1 to 3
    double valor = 0;
    QString sequencial;
    int indice = 0;        // 1, 2, ... within the sequence number
    bool aprovado = false; // false: asked, answer not recorded
    QString autorizacao;
    int modalidade = 0;
    QString chaveCupom;    // the stored coupon (pending confirmations only)
    // The approved card as its administrative cancellation asks for it.
    QString nsu, codigoAutorizacao, rede;
    QDateTime momento;
};

// Names of the recorded steps.
namespace Etapa {
inline const QString Documento = QStringLiteral("DOCUMENTO_IMPRESSO");
inline const QString ComprovantesCartao = QStringLiteral("COMPROVANTES_CARTAO");
inline const QString Totalizado = QStringLiteral("TOTALIZADO");
inline QString Pago(int n) { return QStringLiteral("PAGO%1").arg(n); }
inline const QString Finalizado = QStringLiteral("FINALIZADO");
inline const QString CrediarioCabecalho = QStringLiteral("CREDIARIO_CABECALHO");
inline const QString CrediarioSegundaVia = QStringLiteral("CREDIARIO_SEGUNDA_VIA");
inline QString CrediarioDebito(int n) { return QStringLiteral("CREDIARIO_DEBITO%1").arg(n); }
inline const QString CrediarioAvanco = QStringLiteral("CREDIARIO_AVANCO");
} // namespace Etapa

struct RegistroFechamento
{
    // The sale as it is being closed: frozen once its document was issued, so a resumed
    // closing stores what the document says.
    std::optional<VendaFechamento> venda;
    bool emitindo = false;                 // the document was asked for
    std::optional<DocumentoEmitido> documento;
    QList<CartaoRegistrado> cartoes;
    bool crediarioConfirmado = false;
    int parcelasCrediario = 0;
    double totalCrediario = 0;             // paid in store-credit forms
    QString formaCrediario;                // the form name of the last store-credit slot
    QString cooCrediario, gnfCrediario, grgCrediario; // kept at the store-credit slip header
    bool comprovanteCrediarioImpresso = false;
    QMap<QString, int> etapas;             // name -> 1 begun, 2 done
    // Not kept: the marks of the printer steps were found damaged when the record was read, or in
    // their place the marks of another sale (`marcasDeOutraVenda`), so any step not recorded done
    // may have begun.
    bool marcasDanificadas = false;
    bool marcasDeOutraVenda = false;

    // The sale to close is the recorded one: its document was issued, or its issue was under
    // way when the program stopped (a note signed then is resumed as it was signed, and the
    // sale stored must be the one that note carries).
    bool vendaFixada() const { return venda && (documento || emitindo); }

    bool feita(const QString &etapa) const { return etapas.value(etapa) == 2; }
    bool iniciada(const QString &etapa) const { return etapas.value(etapa) == 1; }

    QByteArray paraJson() const;
    static RegistroFechamento deJson(const QByteArray &json);
};

} // namespace corvane::sale
