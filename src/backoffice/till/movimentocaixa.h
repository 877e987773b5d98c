// The supply and the withdrawal of cash outside a sale, as one sequence: a document number
// (NumeroCupom), the slip on the receipt printer (a refused slip asks the operator whether to
// try again; no records nothing), the non-fiscal counter (GNF) and, for a withdrawal while that
// counter has 5 digits, a further document number for the record; the NAO_FISCAL row (with the
// supply's CUPOM_FORMA row, as one unit) and the designed receipt (a withdrawal's twice when the
// terminal's HAB_2V_SANGRIA is 0). Every number comes from the till's sequence (SEQUENCIA); the
// numbers of the operation recorded are its answer.
//
// The windows (TfrmSuprimento, TfrmSangria) read the amount and the description and hand them
// here; the companion order module reaches it through them. The operator is asked through a
// small interface that the windows answer. Database failures throw db::DatabaseError (the slip
// already printed is not undone).
#pragma once

#include "backoffice/ambiente.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

namespace corvane::backoffice {

class MovimentoCaixa
{
public:
    // What the sequence asks of the operator.
    class Operador
    {
    public:
        virtual ~Operador() = default;
        // The printer refused the slip (`erro`, then the printer's `resposta`); true to try again.
        virtual bool tentaDeNovo(const QString &erro, const QString &resposta) = 0;
        // The operation was recorded (`registrada`) but its designed receipt did not print.
        virtual void reciboNaoImpresso(const QString &registrada, const QString &motivo) = 0;
    };

    // The numbers of an operation recorded.
    struct Numeros
    {
        QString coo; // the document number of the record (the till's NumeroCupom)
        QString gnf; // the non-fiscal counter
    };

    // `db`: the local database (open).
    MovimentoCaixa(PostoCaixa &posto, QSqlDatabase db, Operador &operador);

    // Nothing when the operator gave up after a refused slip (nothing recorded).
    std::optional<Numeros> suprimento(double valor, const QString &texto, const QString &forma, int formaTipo);
    std::optional<Numeros> sangria(double valor, const QString &texto);

private:
    // The document number and the slip, asked again while the printer refuses and the operator
    // says so; false when the operator gave up.
    bool numeroEComprovante(const QString &erro, const std::function<QString()> &imprime);

    PostoCaixa &m_posto;
    QSqlDatabase m_db;
    Operador &m_operador;
};

// The operator of the till windows: the question and the warning in the message dialog.
class OperadorJanelaCaixa : public MovimentoCaixa::Operador
{
public:
    bool tentaDeNovo(const QString &erro, const QString &resposta) override;
    void reciboNaoImpresso(const QString &registrada, const QString &motivo) override;
};

} // namespace corvane::backoffice
