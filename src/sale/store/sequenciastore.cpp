#include "sale/store/sequenciastore.h"

#include "platform/database/conexaolocal.h"
#include "platform/database/firebird.h"
#include "sale/store/sqlvenda.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>

namespace corvane::sale {

namespace {

bool conflito(const QString &erro)
{
    const QString t = erro.toLower();
    return t.contains(QLatin1String("conflict")) || t.contains(QLatin1String("deadlock"))
           || t.contains(QLatin1String("lock time-out"));
}

} // namespace

SequenciaStore::SequenciaStore(QSqlDatabase db)
    : m_db(db.isValid() ? db : QSqlDatabase::database(QString::fromLatin1(db::NomeConexaoLocal), false))
{
}

std::optional<qint64> SequenciaStore::ProximaSequencia(QString *erro)
{
    const auto falha = [erro](const QString &motivo) -> std::optional<qint64> {
        if (erro)
            *erro = QStringLiteral("Não foi possível obter o próximo número do documento: ") + motivo;
        return std::nullopt;
    };
    if (!m_db.isOpen())
        return falha(QStringLiteral("banco de dados local não conectado."));
    QString ultimo;
    bool linhaCriada = false;
    for (int tentativa = 0; tentativa < MaximoTentativas; ++tentativa) {
        if (tentativa > 0)
            QThread::msleep(1 + QRandomGenerator::global()->bounded(10));
        db::Transaction t(m_db);
        if (!t.isActive())
            return falha(t.lastError());
        try {
            // Locks every row: a concurrent increment makes this wait for it, then conflict.
            const QSqlQuery trava = sql::executa(m_db, QStringLiteral("UPDATE SEQUENCIA SET NUMERO = NUMERO"), {});
            if (trava.numRowsAffected() == 0 && !linhaCriada) {
                // An empty table gets its row; the next round numbers from it (two instances
                // creating a row each at once is harmless: every round locks and sets all rows).
                sql::executa(m_db, QStringLiteral("INSERT INTO SEQUENCIA (NUMERO) VALUES (0)"), {});
                t.commit();
                linhaCriada = true;
                --tentativa;
                continue;
            }
            QSqlQuery maximo = sql::executa(m_db, QStringLiteral("SELECT MAX(NUMERO) FROM SEQUENCIA"), {});
            if (!maximo.next())
                return falha(QStringLiteral("a tabela SEQUENCIA não foi lida."));
            const qint64 numero = (maximo.value(0).isNull() ? 0 : maximo.value(0).toLongLong()) + 1;
            maximo.finish();
            const QSqlQuery grava = sql::executa(m_db, QStringLiteral("UPDATE SEQUENCIA SET NUMERO = ?"), {numero});
            if (grava.numRowsAffected() <= 0)
                return falha(QStringLiteral("a tabela SEQUENCIA não tem linha."));
            t.commit(); // a conflict at the commit is tried again below, as one in a statement
            return numero;
        } catch (const sql::ErroBanco &e) {
            if (conflito(e.message())) {
                ultimo = e.message();
                continue;
            }
            return falha(e.message());
        }
    }
    return falha(ultimo);
}

} // namespace corvane::sale
