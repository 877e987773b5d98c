/*
 * Looks up store-credit customers in the local CLIENTE table for a typed text. It tries a name
 * prefix, then a numeric code, then a CPF prefix, and returns the first search that finds rows.
 * Each search reads at most 200 rows, ordered by name.
 */
#include "sale/store/clientecrediario.h"

#include "sale/store/sqlvenda.h"

#include <QSqlRecord>

namespace corvane::sale {

namespace {

// le reads each row by position, so the column order here must match the indexes 0 to 12 it uses.
const QString Colunas = QStringLiteral(
    "SELECT CODIGO, NOME, ENDERECO, BAIRRO, CIDADE, UF, CEP, CPF, SITUACAO, LIMITE, UTILIZADO, DISPONIVEL, ATUALIZADO "
    "FROM CLIENTE ");

QList<ClienteCrediario> le(QSqlDatabase db, const QString &condicao, const QVariant &valor)
{
    QList<ClienteCrediario> r;
    for (const QSqlRecord &l : sql::leLinhas(db, Colunas + condicao + QStringLiteral(" ORDER BY NOME"), {valor}, 200)) {
        ClienteCrediario c;
        c.codigo = l.value(0).toString();
        c.nome = l.value(1).toString();
        c.endereco = l.value(2).toString();
        c.bairro = l.value(3).toString();
        c.cidade = l.value(4).toString();
        c.uf = l.value(5).toString();
        c.cep = l.value(6).toString();
        c.cpf = l.value(7).toString();
        // SITUACAO alone is trimmed; the other text columns keep whatever padding the database
        // returns.
        c.situacao = l.value(8).toString().trimmed();
        c.limite = l.value(9).toDouble();
        c.utilizado = l.value(10).toDouble();
        c.disponivel = l.value(11).toDouble();
        c.atualizado = l.value(12).toString();
        r << c;
    }
    return r;
}

} // namespace

QList<ClienteCrediario> localizaClienteCrediario(QSqlDatabase db, const QString &texto)
{
    // Empty or whitespace-only text returns no customers without touching the database.
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return {};
    QList<ClienteCrediario> r = le(db, QStringLiteral("WHERE UPPER(NOME) LIKE ?"), t.toUpper() + QLatin1Char('%'));
    if (!r.isEmpty())
        return r;
    bool inteiro = false;
    // Leading zeros are accepted, e.g. "0042" searches code 42; a text such as "42a" skips the
    // code search.
    const int codigo = t.toInt(&inteiro);
    if (inteiro) {
        r = le(db, QStringLiteral("WHERE CODIGO = ?"), codigo);
        if (!r.isEmpty())
            return r;
    }
    // The CPF prefix uses the trimmed text as typed, not upper-cased.
    return le(db, QStringLiteral("WHERE CPF LIKE ?"), t + QLatin1Char('%'));
}

} // namespace corvane::sale
