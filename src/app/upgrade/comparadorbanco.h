// The comparison of an installed database's structure with the structure of the model that a
// release brings, and the script that brings the installed one up to the model.
//
// The script only adds: it creates sequences, exceptions, domains, tables, views, columns,
// constraints and indices that are missing, widens columns the model made wider (longer
// texts, more digits, a wider integer), recreates indices whose definition changed and
// creates or replaces stored procedures and triggers. It never drops a table or a column and
// never narrows or converts a column: the shop's data stays. The one thing it removes is an
// index the model no longer has over columns the model has (an index holds no data). Everything else that differs
// (an object the model lacks, a type that cannot widen, a changed default or NOT NULL) is
// left as installed and listed in `relatorio` for the operator and the log.
#pragma once

#include "app/upgrade/estruturabanco.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane::app {

struct PassoAtualizacao
{
    QString descricao;   // "Criando tabela NFCE_EVENTO", for the status line and the log
    QString sql;         // one statement, PSQL bodies included (no SET TERM)
};

struct DiferencaBanco
{
    QList<PassoAtualizacao> passos;   // in the order they must run
    QStringList relatorio;            // what is kept as installed, one line each
};

// Compares `instalada` with `modelo` and builds the additive script.
DiferencaBanco comparaEstruturas(const EstruturaBanco &instalada, const EstruturaBanco &modelo);

} // namespace corvane::app
