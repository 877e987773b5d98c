// The till's opening as the sale entry sees it: the shop settings row's opening, closing and
// situation, and the opening the login offers when the till was closed.
#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace corvane::backoffice::till {

// CONFIG's ABERTURA, FECHAMENTO and CAIXA_SITUACAO (settings row); all empty without the row.
struct SituacaoCaixa
{
    QDateTime abertura;   // invalid when NULL
    QVariant fechamento;  // NULL: the till was never closed
    QString situacao;     // "ABERTO" / "FECHADO"

    // The till was closed and that closing is behind `agora`: the sale entry offers to open it.
    bool fechadoEm(const QDateTime &agora) const
    {
        const bool depoisDoFechamento = fechamento.isNull() || agora > fechamento.toDateTime();
        return depoisDoFechamento && situacao == QLatin1String("FECHADO");
    }
};

class AberturaCaixaStore
{
public:
    explicit AberturaCaixaStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // Reads the situation in a short transaction. Throws db::DatabaseError.
    SituacaoCaixa situacao();
    // Opens the till at `momento` in one transaction: CONFIG.ABERTURA of the settings row and
    // every operator's ADM.DATA_USUARIO (the start of the next closings). Throws db::DatabaseError
    // (nothing written).
    void abre(const QDateTime &momento);
    // Operator `codigo`'s ADM.DATA_USUARIO (the start of the operator's next closing); invalid
    // when NULL or without the operator. Throws DatabaseError.
    QDateTime dataUsuario(int codigo);

private:
    QSqlDatabase m_db;
};

} // namespace corvane::backoffice::till
