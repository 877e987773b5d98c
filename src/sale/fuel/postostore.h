// Every statement of the fuel pumps: the concentrator's settings, the nozzles, their daily
// totalizer rows, the fuellings (recorded, listed, sold) and this terminal's attendance mode.
// Every value is bound; every failure throws db::DatabaseError.
#pragma once

#include "devices/fuel/quadroconcentrador.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTime>

#include <functional>

namespace corvane::sale::combustivel {

// The fuel-station attendance mode of PARAMETROS.MODO_ATENDIMENTO.
inline const QString ModoPosto = QStringLiteral("3");

struct ConfigPosto
{
    QString concentrador; // name shown
    int porta = 0;        // serial port number ("COM" + porta)
};

struct Bico
{
    int codigo = 0;
    int tanque = 0;
    int bomba = 0;
    QString bico;    // nozzle number as the concentrator sends it
    int posicao = 0; // 1-based position in the state frame
    int codProduto = 0;
};

struct Abastecimento
{
    int codigo = 0;
    int bomba = 0;
    QString bico;
    QDate data;
    QTime hora;
    int codProduto = 0;
    QString produto;
    double qtde = 0;
    double unitario = 0;
    double total = 0;
    double ei = 0;
    double ef = 0;
    int tanque = 0;
    QString numero; // the concentrator's fuelling number
};

// A fuelling with what the sale registers of its product.
struct AbastecimentoVenda
{
    Abastecimento abastecimento;
    QString unidade;
    QString cst;
    double aliquota = 0;
    QString codBarra;
};

class PostoStore
{
public:
    explicit PostoStore(QSqlDatabase db) : m_db(db) {}

    // PARAMETROS.MODO_ATENDIMENTO of the terminal, trimmed; "1" when unset.
    QString modoAtendimento(int codCaixa) const;
    // Every terminal of the database serves in `modo` (the demo's tour turns the shop into a
    // fuel station). Throws db::DatabaseError; nothing written then.
    void gravaModoAtendimento(const QString &modo) const;
    ConfigPosto config() const;
    // Ordered by pump, nozzle.
    QList<Bico> bicos() const;
    // The nozzle's totalizer row of `dia`: with none ever, one at zero; when the last row is of
    // another day, one starting where that one ended (volume 0).
    void abreMovimentoDia(int codBico, const QDate &dia) const;
    // Fuellings still unsold (SITUACAO 0) and not held by the open coupon, oldest first.
    QList<Abastecimento> pendentes() const;

    enum class Gravacao {
        Gravado,          // stored now, pending
        JaGravado,        // the same fuelling was stored before (an acknowledgement was lost)
        BicoDesconhecido, // no POSTO_BICO row carries the frame's nozzle: nothing stored
    };
    // Records a fuelling reported by the concentrator, in one transaction: the duplicate check,
    // the nozzle's day totalizer (ST_BICO_MOVIMENTO) and the fuelling row (ST_ABASTECIMENTO_INSERT).
    // `antesDoCommit` runs inside the transaction (tests stop the process there). `codigo`
    // receives the new row's code.
    Gravacao registra(const devices::combustivel::AbastecimentoQuadro &a, const QDate &data, const QTime &hora,
                      int *codigo = nullptr, const std::function<void()> &antesDoCommit = {}) const;
    // The pending fuelling `codigo` with its product's sale data; false when it is not pending
    // (sold, or held by the open coupon). The sale's store marks it sold (SITUACAO 1) with the
    // sale, in the same transaction.
    bool paraVenda(int codigo, AbastecimentoVenda *venda) const;

private:
    QSqlDatabase m_db;
};

} // namespace corvane::sale::combustivel
