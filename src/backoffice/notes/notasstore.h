// The issued NFC-e of this terminal's coupons (CUPOM) for the list of issued notes: the filter
// by period and situation, and who authorised a cancellation. Every failure throws
// db::DatabaseError with the driver's text.
#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <optional>

namespace corvane::backoffice::notes {

// Situation box of the list.
enum class Situacao { Todas = 0, Canceladas = 1, ContingenciaNaoEnviada = 2, EmitidasEmContingencia = 3 };

struct LinhaNota
{
    QString codigo;
    QDate data;
    QString numero;           // the sale's number ("Cod Venda")
    int serie = 0;
    int nfceNum = 0;
    QString nomeCliente;
    double valorTotal = 0;
    int codSupAut = 0;
    bool cancelada = false;   // NFCE_CANCELADA = "S"
    QString chave;
    int offline = 0;          // 0 online, 1 contingency not sent, 3 contingency sent later
    QString protocolo;
    int codCliente = 0;
    QString erroContingencia;
    QString chaveOff;         // the contingency XML file
};

// The row's colour in the list, by the legend: the last condition that holds wins.
enum class Legenda { Nenhuma, Cancelada, Autorizada, NaoEnviada, Contingencia };
Legenda legendaDe(const LinhaNota &linha);

class NotasStore
{
public:
    explicit NotasStore(QSqlDatabase db) : m_db(db) {}

    // Notes with an NFC-e number issued between the two dates (non-fiscal receipts never),
    // newest sale first. A sale to an unidentified consumer is listed with an empty name.
    QList<LinhaNota> lista(const QDate &inicio, const QDate &fim, Situacao situacao) const;

    // ADM.INFO1 of the supervisor who authorised a cancellation ("" when unknown).
    QString nomeSupervisor(int codigo) const;
    // ADM.CODIGO of the supervisor whose password is `senha` (0 when none).
    int codigoSupervisor(const QString &senha) const;

    // The coupon row `codigo` as the list reads it; nullopt when it is gone.
    std::optional<LinhaNota> linha(const QString &codigo) const;

    // The note folders and PDF setting of terminal `codCaixa` (PARAMETROS).
    struct Pastas
    {
        QString salvar;        // NFCE_PATHSALVAR
        QString validadas;     // NFCE_PASTA_VALIDADAS
        QString transmitidas;  // NFCE_PASTA_TRANSMITIDAS
        QString canceladas;    // NFCE_PASTA_CANCELADAS
        QString pdf;           // NFCE_PASTA_PDF
        bool gerarPdf = false; // NFCE_GERAR_PDF = 0
    };
    Pastas pastas(int codCaixa) const;

    // Each change below touches the coupon `codigo` (its own row) only, in one transaction.
    // The note cancelled at the authority: the coupon and its items cancelled, the
    // supervisor who authorised it kept.
    void cancela(const QString &codigo, int codSupervisor) const;
    // The authority answered the note cancelled (a cancellation made elsewhere).
    void marcaCancelada(const QString &codigo) const;
    // The authority holds the note authorised with `protocolo`.
    void marcaAutorizada(const QString &codigo, int offline, const QString &protocolo) const;

private:
    static LinhaNota deRegistro(const QSqlRecord &r);
    void executa(const QList<std::pair<QString, QVariantList>> &comandos) const;

    QSqlDatabase m_db;
};

} // namespace corvane::backoffice::notes
