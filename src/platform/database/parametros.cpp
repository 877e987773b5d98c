#include "platform/database/parametros.h"
#include "core/relogio.h"

#include "platform/database/conexaolocal.h"
#include "platform/database/firebird.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

namespace corvane::db {

// The message is fixed and does not name the parameter that failed.
ParametroIlegivel::ParametroIlegivel()
    : std::runtime_error(QStringLiteral("Erro de leitura de parâmetro da função LerParametro()").toStdString())
{
}

QString ParametroIlegivel::mensagem() const
{
    // what() holds the message as UTF-8 from toStdString, so fromUtf8 gives back the accented
    // text.
    return QString::fromUtf8(what());
}

QString ValorParaTexto(const QString &tipo, const QVariant &valor)
{
    // The letter matches in either case: "n" and "N" behave alike.
    const QString letra = tipo.toUpper();
    if (letra == QLatin1String("C"))
        return valor.toString();
    if (letra == QLatin1String("N")) {
        bool ok = false;
        const double numero = valor.toDouble(&ok);
        // A value that is not a number, or an invalid QVariant, is stored as "0,00".
        if (!ok || !valor.isValid())
            return QStringLiteral("0,00");
        // Up to 15 significant digits with the dot swapped for a comma: 1234.5 gives "1234.5",
        // then "1234,5", with no thousands separator.
        QString texto = QString::number(numero, 'g', 15);
        texto.replace(QLatin1Char('.'), QLatin1Char(','));
        return texto;
    }
    if (letra == QLatin1String("D")) {
        QDate data;
        // Only date or date-time values count; a text value is not parsed and falls back to
        // core::hoje().
        if (valor.typeId() == QMetaType::QDate || valor.typeId() == QMetaType::QDateTime)
            data = valor.toDate();
        if (!data.isValid())
            data = core::hoje();
        return data.toString(QStringLiteral("dd/MM/yyyy"));
    }
    if (letra == QLatin1String("I")) {
        bool ok = false;
        const qlonglong numero = valor.toLongLong(&ok);
        return ok && valor.isValid() ? QString::number(numero) : QStringLiteral("0");
    }
    if (letra == QLatin1String("B")) {
        // Only a real bool is kept; an integer 1 or the text "1" is stored as "0".
        if (valor.typeId() == QMetaType::Bool)
            return valor.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        return QStringLiteral("0");
    }
    // An unknown letter stores an empty text.
    return QString();
}

namespace {

QSqlDatabase conexaoLocal()
{
    // The false asks Qt not to open the connection here; it is used as it stands.
    return QSqlDatabase::database(QString::fromLatin1(NomeConexaoLocal), false);
}

// The stored row of a parameter: its PARVAL, or nothing when there is no row.
std::optional<QString> leValor(QSqlDatabase db, const QString &nome)
{
    Transaction transaction(db);
    transaction.requireActive();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT PARNOM, PARVAL, PARTIP FROM CONFIG WHERE PARNOM = ?"));
    query.bindValue(0, nome);
    if (!query.exec())
        throw DatabaseError(query.lastError().text());
    std::optional<QString> valor;
    if (query.next()) {
        const QVariant v = query.value(1);
        // When the driver gives PARVAL as bytes, they are decoded as UTF-8.
        valor = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    }
    // The cursor is finished before the commit that ends its transaction.
    query.finish();
    transaction.commit();
    return valor;
}

// Converts a stored text by its letter; false when it does not convert.
bool converte(const QString &texto, const QString &letra, QVariant &valor)
{
    if (letra == QLatin1String("N")) {
        const QString t = texto.trimmed();
        // Numbers are stored with the decimal comma; a dot is not a decimal separator here.
        if (t.contains(QLatin1Char('.')))
            return false;
        bool ok = false;
        // Example: "1,5" becomes "1.5" and reads as 1.5; "1.5" was already rejected above.
        const double numero = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok)
            valor = numero;
        return ok;
    }
    if (letra == QLatin1String("D")) {
        QDate data = QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
        if (!data.isValid())
            data = QDate::fromString(texto.trimmed(), QStringLiteral("d/M/yyyy"));
        if (data.isValid())
            valor = data;
        return data.isValid();
    }
    if (letra == QLatin1String("I")) {
        bool ok = false;
        const int numero = texto.trimmed().toInt(&ok);
        if (ok)
            valor = numero;
        return ok;
    }
    if (letra == QLatin1String("B")) {
        // Never fails: any text other than exactly "1", such as " 1" or "true", reads as false.
        valor = texto == QLatin1String("1");
        return true;
    }
    valor = texto; // "C" and any other letter
    return true;
}

} // namespace

void LerParametro(const QString &nome, const QString &tipo, const QVariant &padrao, QVariant &valor)
{
    LerParametro(conexaoLocal(), nome, tipo, padrao, valor);
}

void LerParametro(QSqlDatabase db, const QString &nome, const QString &tipo, const QVariant &padrao,
                  QVariant &valor)
{
    const QString letra = tipo.toUpper();
    std::optional<QString> texto = leValor(db, nome);
    if (!texto) {
        // First read: store the default, then read it back once (never again: a row that does
        // not appear after its insert is a database fault, not a reason to loop).
        GravarParametro(db, nome, tipo, padrao);
        texto = leValor(db, nome);
        if (!texto)
            throw DatabaseError(QStringLiteral("O parâmetro %1 não foi gravado em CONFIG.").arg(nome));
    }
    QVariant convertido;
    // Conversion follows the caller's letter, not the PARTIP stored in the row.
    if (!converte(*texto, letra, convertido))
        throw ParametroIlegivel();
    // valor is assigned only after every step succeeded; when anything throws, it keeps what it
    // held.
    valor = convertido;
}

void GravarParametro(const QString &nome, const QString &tipo, const QVariant &valor)
{
    GravarParametro(conexaoLocal(), nome, tipo, valor);
}

void GravarParametro(QSqlDatabase db, const QString &nome, const QString &tipo, const QVariant &valor)
{
    const QString texto = ValorParaTexto(tipo, valor);
    Transaction transaction(db);
    transaction.requireActive();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE CONFIG SET PARVAL = ?, PARTIP = ? WHERE PARNOM = ?"));
    query.bindValue(0, texto);
    query.bindValue(1, tipo);
    query.bindValue(2, nome);
    if (!query.exec())
        throw DatabaseError(query.lastError().text());
    // No row changed means no row has that name yet; the insert then runs in the same transaction,
    // so both are committed together, always with CODIGO 1.
    if (query.numRowsAffected() <= 0) {
        query.finish();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO CONFIG (CODIGO, PARNOM, PARVAL, PARTIP) VALUES (1, ?, ?, ?)"));
        insert.bindValue(0, nome);
        insert.bindValue(1, texto);
        insert.bindValue(2, tipo);
        if (!insert.exec())
            throw DatabaseError(insert.lastError().text());
    }
    transaction.commit();
}

} // namespace corvane::db
