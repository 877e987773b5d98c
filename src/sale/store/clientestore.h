// The customer searches of the sale's windows over the local CLIENTE table.
//
// Every typed text is bound, so an apostrophe, "%" or "_" is just a character, and each search
// keeps its matching rule. NULL columns never hide a customer: every searched column is read
// through COALESCE, and a customer whose city is missing from MUNICIPIOS is still listed (its
// municipality code is then empty).
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace corvane::sale {

// One CLIENTE row with its municipality code, as the windows show and return it.
struct LinhaCliente
{
    int codigo = 0;
    QString nome, cpf, endereco, endNum, complemento, bairro, cidade, uf, cep;
    QString telefone1, telefone2, telefone3;
    QString situacao; // "1" normal, "2" needs authorisation, "3" blocked
    QString obs, atualizado;
    double limite = 0, utilizado = 0, disponivel = 0, precoAPrazo = 0, precoAVista = 0;
    QString codigoMunicipio; // MUNICIPIOS.CODIGO_MUNICIPIO, empty when the city is not there
};

class ClienteStore
{
public:
    explicit ClienteStore(QSqlDatabase db) : m_db(db) {}

    // The customer search of the sale (F7): names beginning with `texto` (any case), ordered
    // by name; none, and `texto` an integer: the customer with that code; still none: the
    // customers whose CPF is exactly `texto`. Throws sql::ErroBanco.
    QList<LinhaCliente> LocalizarCliente(const QString &texto) const;

    // The customer look-up (Ctrl+I): `texto` anywhere in the name, the CPF or one of the three
    // telephones, ordered by name. Throws sql::ErroBanco.
    QList<LinhaCliente> Pesquisa(const QString &texto) const;

    // One customer by code. Throws sql::ErroBanco.
    std::optional<LinhaCliente> cliente(int codigo) const;

private:
    QList<LinhaCliente> le(const QString &onde, const QVariantList &valores) const;

    QSqlDatabase m_db;
};

} // namespace corvane::sale
