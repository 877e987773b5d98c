// The salesperson searches over the local VENDEDORES table (codes are texts of 6 digits).
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace corvane::sale {

struct LinhaVendedor
{
    QString codigo; // "000012"
    QString nome;
};

class VendedorStore
{
public:
    explicit VendedorStore(QSqlDatabase db) : m_db(db) {}

    // Names beginning with `texto` (any case), ordered by name; none, and `texto` an integer:
    // the salesperson whose code is that number written with 6 digits. The text is bound.
    // Throws sql::ErroBanco.
    QList<LinhaVendedor> LocalizarVendedor(const QString &texto) const;

private:
    QSqlDatabase m_db;
};

} // namespace corvane::sale
