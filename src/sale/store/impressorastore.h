// What the receipt printer prints from the local database, read fresh for each use: the issuer's
// lines of the receipt header (EMITENTE of company 1) and the terminal's printer model
// (PARAMETROS.IMPRESSORA_MODELO), which chooses the drawer's pulse.
//
// A failed read throws sql::ErroBanco with the text the till shows: "Banco de dados local não
// conectado." or "Erro ao ler o banco de dados local: " and the engine's text.
#pragma once

#include "devices/printer/camadaimpressao.h"

#include <QSqlDatabase>
#include <QString>

namespace corvane::sale {

class ImpressoraStore
{
public:
    // `db` is the local database; an invalid handle uses the program's local connection
    // (db::NomeConexaoLocal).
    explicit ImpressoraStore(QSqlDatabase db = QSqlDatabase());

    // Empty lines when there is no such row.
    devices::EmitenteImpressao emitente();
    // Empty when the terminal has no row.
    QString modeloImpressora(int codCaixa);

private:
    QVariantList leLinha(const QString &sql, const QVariantList &valores, int colunas);

    QSqlDatabase m_db;
};

} // namespace corvane::sale
