// The ten prices of a product in the local TABELA_PRECO table: five retail (VAR_PRECO1..5) and
// five wholesale (ATAC_PRECO1..5) prices.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <array>

namespace corvane::sale {

struct TabelaPrecoProduto
{
    int codProduto = 0;
    QString nome;                     // ESTOQUE.NOME
    std::array<double, 10> precos{};  // P1..P10; a missing price, or a product without a row, is 0
};

class TabelaPrecoStore
{
public:
    explicit TabelaPrecoStore(QSqlDatabase db) : m_db(db) {}

    // The prices of `codProduto`; every price 0 (and the name empty) when the product has no
    // TABELA_PRECO row. Throws sql::ErroBanco.
    TabelaPrecoProduto precos(int codProduto) const;

private:
    QSqlDatabase m_db;
};

} // namespace corvane::sale
