// "Gravar" of the receipt window: the discount rules, the questions, the plan, its one unit of
// work on the server database and then the prints. The window only gathers its fields and
// calls grava(); everything the operator is asked goes through the dialog service and the
// services given here (a supervisor, the bank window), so tests script them.
#pragma once

#include "backoffice/ambiente.h"
#include "backoffice/receivables/receberstore.h"
#include "backoffice/receivables/recebimento.h"

#include <QSqlDatabase>

#include <functional>
#include <optional>

namespace corvane::backoffice::receivables {

struct ServicosBaixa
{
    // A supervisor authorises (the password window); true when one did.
    std::function<bool()> supervisor;
    // The bank window with its date and history; nothing when the operator cancelled.
    std::function<std::optional<LancamentoBanco>(const QDate &data, const QString &historico)> banco;
};

class BaixaRecebimento
{
public:
    // `posto`: this terminal, its operator and its receipt printer (the recorded receipt takes
    // the till's next document number).
    BaixaRecebimento(PostoCaixa &posto, QSqlDatabase servidor, QSqlDatabase local, ServicosBaixa servicos);

    enum class Resultado {
        Gravado,       // written (and printed as far as the printer went); the window closes
        Parado,        // a rule or the operator stopped it; nothing written; the window stays
        Falhou,        // the unit of work failed and was undone (also when another till changed
                       // an instalment after it was read); the window closes and the list is read again
    };
    // Which field takes the focus after a stop.
    enum class Foco { Nenhum, Percentual, Desconto };

    // Records the receipt of the rows of `lista` marked with FILTRO 1 for `cliente`.
    // `textoCliente` is the receivables window's customer box (the designed receipt prints it).
    Resultado grava(const EntradaRecebimento &entrada, const QList<Parcela> &lista, const ClienteServidor &cliente,
                    const QString &textoCliente);

    Foco foco() const { return m_foco; }
    const PlanoRecebimento &plano() const { return m_plano; }
    QString codigoRestante() const { return m_codigoRestante; }

private:
    bool descontoPermitido(const EntradaRecebimento &e, const ConfigReceber &cfg);

    PostoCaixa &m_posto;
    ReceberStore m_store;
    QSqlDatabase m_local;
    ServicosBaixa m_servicos;
    Foco m_foco = Foco::Nenhum;
    PlanoRecebimento m_plano;
    QString m_codigoRestante;
};

} // namespace corvane::backoffice::receivables
