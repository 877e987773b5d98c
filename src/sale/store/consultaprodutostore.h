// The product search's reads of the catalogue, without the window (TfrmProduto_consulta shows
// them). Each search is one short read transaction of its own.
#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace corvane::sale {

// One candidate of the search, as the grid shows it.
struct LinhaConsultaProduto
{
    int codigo = 0;
    QString segundaColuna; // barcode, reference or reference/size/colour (ColunaConsultaProdutos)
    QString nome;
    QString unidade;
    double preco = 0;      // the promotion price when one is in force on the business date
    double estoque = 0;
    QString st;
    double aliquota = 0;
    QString iat;
    QString ippt;
};

// The searches of the window, without the window. Only active products (SITUACAO 0) are
// listed; typed text is always bound, so an apostrophe, "%" or "_" is just a character.
class ProvedorConsultaProduto
{
public:
    // `coluna`: ColunaConsultaProdutos (0 barcode, 1 reference, 2 reference/size/colour).
    ProvedorConsultaProduto(QSqlDatabase db, QDate dataMovimento, int coluna);

    // The rows for a typed text: an integer is an exact barcode, else a product code; any
    // other text is the start of a reference, else the start of a name. Texts of 8 characters
    // or more are not searched (nothing). Throws sql::ErroBanco on a database failure.
    std::optional<QList<LinhaConsultaProduto>> LocalizarProduto(const QString &referencia) const;

    // Touch mode: the product groups (code, name) and the products (code, name) of one group.
    QList<QPair<int, QString>> grupos() const;
    QList<QPair<int, QString>> produtosDoGrupo(int grupo) const;

    int coluna() const { return m_coluna; }

private:
    QList<LinhaConsultaProduto> le(const QString &onde, const QString &ordem, const QVariant &valor) const;

    QSqlDatabase m_db;
    QDate m_dataMovimento;
    int m_coluna = 0;
};

} // namespace corvane::sale
