/*
 * Reads a product's ten prices and its name from TABELA_PRECO joined to ESTOQUE, in one short
 * read.
 */
#include "sale/store/tabelaprecostore.h"

#include "platform/database/consultas.h"
#include "sale/store/sqlvenda.h"

namespace corvane::sale {

TabelaPrecoProduto TabelaPrecoStore::precos(int codProduto) const
{
    const QVariantList l = sql::leLinha(
        m_db,
        QStringLiteral("SELECT TP.COD_PRODUTO, COALESCE(TP.VAR_PRECO1, 0), COALESCE(TP.VAR_PRECO2, 0), "
                       "COALESCE(TP.VAR_PRECO3, 0), COALESCE(TP.VAR_PRECO4, 0), COALESCE(TP.VAR_PRECO5, 0), "
                       "COALESCE(TP.ATAC_PRECO1, 0), COALESCE(TP.ATAC_PRECO2, 0), COALESCE(TP.ATAC_PRECO3, 0), "
                       "COALESCE(TP.ATAC_PRECO4, 0), COALESCE(TP.ATAC_PRECO5, 0), P.NOME "
                       "FROM TABELA_PRECO TP INNER JOIN ESTOQUE P ON (TP.COD_PRODUTO = P.CODIGO) "
                       "WHERE TP.COD_PRODUTO = ?"),
        {codProduto}, 12);
    TabelaPrecoProduto t;
    t.codProduto = l[0].isNull() ? codProduto : l[0].toInt();
    // Columns 1 to 10 go in order: VAR_PRECO1..5 fill precos[0..4] and ATAC_PRECO1..5 fill
    // precos[5..9].
    for (int i = 0; i < 10; ++i)
        t.precos[size_t(i)] = l[i + 1].toDouble();
    t.nome = db::texto(l[11]);
    return t;
}

} // namespace corvane::sale
