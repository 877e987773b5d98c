/*
 * Writes one NAO_FISCAL row by calling ST_NAO_FISCAL in a single transaction: the constructor
 * picks the connection, and grava binds the terminal's and receipt's fields to the procedure's
 * fifteen parameters in order.
 */
#include "sale/store/naofiscalstore.h"

#include "platform/database/conexaolocal.h"
#include "sale/core/chavecupom.h"
#include "sale/store/sqlvenda.h"

#include <QTime>

namespace corvane::sale {

NaoFiscalStore::NaoFiscalStore(QSqlDatabase db)
    : m_db(db.isValid() ? db : QSqlDatabase::database(QString::fromLatin1(db::NomeConexaoLocal), false))
{
}

void NaoFiscalStore::grava(const tef::TerminalNaoFiscalTEF &terminal, const tef::RegistroNaoFiscalTEF &r)
{
    if (!m_db.isOpen())
        throw sql::ErroBanco(QStringLiteral("Banco de dados local não conectado."));
    // A printer time that is not exactly hh:mm:ss after trimming, such as "9:05:00" or an empty
    // one, is invalid, and the terminal's agora goes in its place.
    const QTime horaImpressora = QTime::fromString(r.hora.trimmed(), QStringLiteral("hh:mm:ss"));
    // Empty counters are bound as a typed null QString, so GNF, GRG and CDC are stored as NULL
    // rather than as empty text.
    const auto texto = [](const QString &v) { return v.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v); };
    db::sql::executaEmTransacao(
        m_db, QStringLiteral("EXECUTE PROCEDURE ST_NAO_FISCAL(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {QVariant(ChaveCupom(terminal.serieCaixa, r.coo)), QVariant(terminal.serieCaixa),
         QVariant(terminal.dataMovimento), QVariant(r.indice), QVariant(r.descricao), QVariant(r.valor),
         QVariant(r.coo), texto(r.gnf), texto(r.grg), texto(r.cdc), QVariant(r.denominacao),
         QVariant(horaImpressora.isValid() ? horaImpressora : terminal.agora), QVariant(terminal.codUsuario),
         QVariant(terminal.codCaixa), QVariant(terminal.codUsuario)});
}

} // namespace corvane::sale
