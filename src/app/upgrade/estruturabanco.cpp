/*
 * Builds the DDL text that follows a column's name: its type, then, unless the column is computed,
 * its default and NOT NULL. Also finds a column by exact name, answering null when none matches.
 */
#include "app/upgrade/estruturabanco.h"

namespace corvane::app {

QString ColunaBanco::definicao() const
{
    QString d = tipo;
    if (!calculada) {
        // An empty padrao means no default, so no stray space is added. A computed column never
        // gets a default or NOT NULL, even when those fields are filled.
        if (!padrao.isEmpty())
            d += QLatin1Char(' ') + padrao;
        if (naoNulo)
            d += QStringLiteral(" NOT NULL");
    }
    return d;
}

const ColunaBanco *TabelaBanco::coluna(const QString &nomeColuna) const
{
    for (const ColunaBanco &c : colunas) {
        if (c.nome == nomeColuna)
            return &c;
    }
    return nullptr;
}

} // namespace corvane::app
