// The store-credit form's customer look-up on the local CLIENTE table: a name beginning with the
// text (upper-cased), then the code when the text is a whole number, then a CPF beginning with
// it; the first search that finds rows answers.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace corvane::sale {

struct ClienteCrediario
{
    QString codigo, nome, endereco, bairro, cidade, uf, cep, cpf, situacao, atualizado;
    double limite = 0, utilizado = 0, disponivel = 0;
};

QList<ClienteCrediario> localizaClienteCrediario(QSqlDatabase db, const QString &texto);

} // namespace corvane::sale
