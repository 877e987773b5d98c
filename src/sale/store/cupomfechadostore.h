// The statements of cancelling a stored coupon: finding it (by coupon number, by NFC-e number or
// the last one), marking it and its items cancelled, and the record of the events sent for its
// note (NFCE_EVENTO), so that an event whose answer was lost is queried before it is sent again.
//
// Every update is keyed on the coupon's own row (CUPOM.CODIGO): another terminal's or another
// day's coupon of the same number is never touched. Every write is one transaction; failures
// throw sql::ErroBanco.
#pragma once

#include "sale/core/vendafechamento.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace corvane::sale {

struct CupomFechado
{
    QString codigo;        // CUPOM.CODIGO, the row's key
    QString numero;
    int nfceNum = 0;
    QDate data;
    double valorTotal = 0;
    QString chave;         // CHAVE_NFCE, trimmed
    QString protocolo;     // NFCE_PROTOCOLO, trimmed
    bool cancelada = false; // NFCE_CANCELADA "S"
    int offline = 0;
    QString arquivoContingencia; // CHAVE_NFCE_OFF
    bool cancelado = false; // CANCELADO 1
};

// An item of a stored coupon as the exchange of goods offers it again.
struct ItemTroca
{
    QString codProduto;
    QString nome;
    double precoVenda = 0; // the product's current price
    double qtde = 0;       // as sold
    double total = 0;      // as sold
};

// An event of a key as recorded before it was sent.
struct EventoRegistrado
{
    int sequencia = 0;
    int situacao = 0; // 0 sent, answer not stored; 1 registered and stored
    QString protocolo;
    QString arquivo;
};

class CupomFechadoStore
{
public:
    explicit CupomFechadoStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // The number of the last coupon (the highest NUMERO read as a number); empty when none.
    QString ultimoNumero();
    // The coupon numbered `numero` (its digits written with 6 digits as the opening writes them, with
    // 5 as the recovery of an unfinished sale does, or as typed in the number change) or, when `numeroNFCe` > 0, whose NFCE_NUM it is. A coupon number
    // match comes before an NFC-e number match.
    std::optional<CupomFechado> localiza(const QString &numero, int numeroNFCe);

    // The coupon and its items marked cancelled (CANCELADO 1, CANC_EX 0, COD_SUP_AUT); with
    // `nfce` also NFCE_CANCELADA "S" and WEB_EX 0, and the event of `chave` recorded as stored
    // (protocol and file). One transaction.
    void marcaCancelado(const QString &codigo, int codGerente, bool nfce, const QString &chave = {},
                        const QString &tpEvento = {}, int sequencia = 0, const QString &protocolo = {},
                        const QString &arquivo = {});

    // This terminal's NFCE_PASTA_CANCELADAS and NFCE_PATHSALVAR (the program's "NFCe/Canceladas"
    // and "NFCe" when blank).
    QString pastaCanceladas(int codCaixa);
    QString pastaSalvar(int codCaixa);

    // The name of the customer stored with coupon `codigo` (CUPOM_CONSUMIDOR.NOME, trimmed); empty
    // when none.
    QString nomeConsumidor(const QString &codigo);

    // The items of coupon `codigo` not cancelled in its sale, in item order, with the product's
    // name and current price.
    QList<ItemTroca> itensParaTroca(const QString &codigo);

    // --- events of a key (NFCE_EVENTO) ---
    // The latest event of that key and kind; none when never sent.
    std::optional<EventoRegistrado> ultimoEvento(const QString &chave, const QString &tpEvento);
    // The sequence number the next event of that key and kind is sent with: the one of an event
    // the authority has not registered (refused, or sent and found unregistered), else one past
    // the highest registered.
    int proximaSequencia(const QString &chave, const QString &tpEvento);
    // Recorded (and committed) before the event is sent.
    void registraEnvio(const QString &chave, const QString &tpEvento, int sequencia, const QString &codCupom,
                       const QDateTime &agora);
    // The authority did not register it (a refusal, or a query that found the key not cancelled):
    // the row goes, so its sequence may be sent again.
    void descartaEnvio(const QString &chave, const QString &tpEvento, int sequencia);

    // The open coupon of an imported document stored as a sale (not cancelled, no items or
    // payments) and its temporary rows removed, in one transaction; a row of that key already
    // stored is kept as it is.
    void gravaCupomImportado(const VendaFechamento &venda);

private:
    QSqlDatabase m_db;
};

} // namespace corvane::sale
