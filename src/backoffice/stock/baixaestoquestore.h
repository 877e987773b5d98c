// The stock write-off's statements: one unit written off per barcode (a BAIXA_ITENS row numbered
// from SEQUENCIA.BAIXA + "/PBE", and the counter step), and the day's write-offs.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace corvane::backoffice {

// The product found for a barcode, with the number its write-off takes.
struct ProdutoBaixa
{
    QString codBarra;
    QString nome;
    QString unidade;
    double precoVenda = 0;
    QVariant baixa;   // SEQUENCIA.BAIXA at the time of the search
};

// The database side of the write-off window. Every call throws db::DatabaseError
// with the driver's text on a failure.
class BaixaEstoque
{
public:
    explicit BaixaEstoque(QSqlDatabase db) : m_db(db) {}

    // Writes off one unit of the product with barcode `codBarra`: the BAIXA_ITENS row and the
    // counter step, committed together. Answers the product written off, or nothing when no
    // product has that barcode (then nothing was written).
    std::optional<ProdutoBaixa> baixa(const QString &codBarra, const QDateTime &quando);

    // One row of the day's list.
    struct Linha
    {
        QString codbaixa;
        QDateTime data;
        QString codproduto;
        QString produto;
        QString unidade;
        double qtde = 0;
    };
    // The write-offs dated `dia`, in the order the database gives them.
    QList<Linha> doDia(const QDate &dia);

private:
    QSqlDatabase m_db;
};

} // namespace corvane::backoffice
