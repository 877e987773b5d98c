// The next code of a numbered table of the shop server's database, as the main window and the
// data module hand it out, from its sequence table C000000 (platform/database/codigosservidor.h).
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace corvane::app {

class SequenciaC000000
{
public:
    explicit SequenciaC000000(QSqlDatabase db) : m_db(std::move(db)) {}

    // db::CodigosServidor::avanca on this connection.
    std::optional<qint64> avanca(const QString &codigo);

    // TfrmPrincipal.codifica: the held value padded with "0" to `qtde_digitos` (a longer
    // number stays whole), "0000000001" when it held 0 or less. A table without a row tells
    // the operator and answers an empty text.
    QString codificaPrincipal(const QString &Tabela, int qtde_digitos);

    // Tfrmmodulo.codifica: the same, always 6 digits ("000001" when it held 0 or less).
    QString codificaModulo(const QString &TABELA);

private:
    QSqlDatabase m_db;
};

// The message of a sequence code without a row in C000000.
QString mensagemSequenciaNaoEncontrada();

} // namespace corvane::app
