// The companion's copy of the catalogue: Clientes.txt, Grupos.txt, Produtos.txt, Formas.txt
// and SenhaSup.txt in the module folder, in Windows-1252, one record per line ended by CR LF,
// every field followed by ";" (SenhaSup.txt: one MD5 per supervisor, no ";", readable by the
// owner only). A ";", CR or LF inside a field would break the record: each becomes a blank.
// Groups and subgroups share one code space: a subgroup's code is "99" + its code, in
// Grupos.txt and in the products' group field alike.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace corvane::sale::modulo {

// The payment-form name lists by type (0 cash ... 10 other), as Formas.txt lists them.
using ListasFormas = QList<QStringList>;

class ExportacoesModulo
{
public:
    ExportacoesModulo(QSqlDatabase db, QString pasta) : m_db(db), m_pasta(std::move(pasta)) {}

    // Command 100: the five files, in the order above. Command 101: Clientes.txt only.
    // Throws ErroComando when a file cannot be read from the database or written; the files
    // written before stay.
    void exportaTudo(const ListasFormas &formas) const;
    void exportaClientes() const;

    // The lines of each file (tests).
    QByteArray clientes() const;
    QByteArray grupos() const;
    QByteArray produtos() const;
    static QByteArray formas(const ListasFormas &formas);
    QByteArray senhas() const;

private:
    void grava(const QString &nome, const QByteArray &dados, bool soDono = false) const;

    QSqlDatabase m_db;
    QString m_pasta;
};

} // namespace corvane::sale::modulo
