#include "app/codifica.h"

#include "platform/ui/erros.h"
#include "core/texto.h"
#include "app/globais.h"
#include "platform/database/firebird.h"
#include "platform/ui/dialogservice.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace corvane::app {

namespace {
bool conflitoConcorrente(const QSqlError &error)
{
    const QString text = error.text().toLower();
    return text.contains(QLatin1String("deadlock")) || text.contains(QLatin1String("conflict"))
           || error.nativeErrorCode() == QLatin1String("-913");
}
} // namespace

QString mensagemSequenciaNaoEncontrada()
{
    return QStringLiteral("Não foi possível concluir com a operação!\r"
                          "Erro: Código de sequência não encontrado na tabela de códigos.");
}

std::optional<qint64> SequenciaC000000::avanca(const QString &codigo)
{
    QString ultimoErro;
    for (int tentativa = 1; tentativa <= MaximoTentativas; ++tentativa) {
        db::Transaction transaction(m_db);
        if (!transaction.isActive())
            throw db::DatabaseError(transaction.lastError());
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral(
            "UPDATE C000000 SET SEQUENCIA = CASE WHEN SEQUENCIA > 0 THEN SEQUENCIA + 1 ELSE 2 END "
            "WHERE CODIGO = :codigo RETURNING OLD.SEQUENCIA, NEW.SEQUENCIA"));
        query.bindValue(QStringLiteral(":codigo"), codigo);
        if (!query.exec()) {
            const QSqlError error = query.lastError();
            transaction.rollback();
            if (conflitoConcorrente(error)) {
                ultimoErro = error.text();
                QThread::msleep(qMin(5 * tentativa, 50));
                continue;
            }
            throw db::DatabaseError(error.text());
        }
        // With no matching row the statement still answers one row of NULLs.
        if (!query.next() || query.value(1).isNull()) {
            query.finish();
            transaction.rollback();
            return std::nullopt;
        }
        const QVariant anterior = query.value(0);
        query.finish();
        if (!transaction.commit()) {
            ultimoErro = transaction.lastError();
            continue;
        }
        return anterior.isNull() ? 0 : anterior.toLongLong();
    }
    throw db::DatabaseError(ultimoErro);
}

QString SequenciaC000000::codificaPrincipal(const QString &Tabela, int qtde_digitos)
{
    const std::optional<qint64> anterior = avanca(Tabela);
    if (!anterior) {
        ui::dialogs().message({globais().TituloAplicacao, mensagemSequenciaNaoEncontrada()});
        return QString();
    }
    if (*anterior > 0)
        return core::StrZero(*anterior, qtde_digitos);
    return QStringLiteral("0000000001");
}

QString SequenciaC000000::codificaModulo(const QString &TABELA)
{
    const std::optional<qint64> anterior = avanca(TABELA);
    if (!anterior) {
        ui::dialogs().message({globais().TituloAplicacao, mensagemSequenciaNaoEncontrada()});
        return QString();
    }
    if (*anterior > 0)
        return core::StrZero(*anterior, 6);
    return QStringLiteral("000001");
}

} // namespace corvane::app
