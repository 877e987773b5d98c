// The structure upgrade's store: every statement the upgrade runs on a database, the installed
// one or the model. It reads the structure from the system tables (estruturabanco.h), the
// schema-version rows and the other connections, and runs the upgrade's steps.
#pragma once

#include "app/upgrade/estruturabanco.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace corvane::app {

class ArmazemEstrutura
{
public:
    explicit ArmazemEstrutura(QSqlDatabase db);

    // The structure of the open database, read in the caller's transaction. Only user objects
    // are read (system objects and the triggers Firebird makes for check constraints are left
    // out). Throws db::DatabaseError when a system table cannot be read.
    EstruturaBanco estrutura();

    // The schema-version rows (the numbered scripts the database was built from or brought up
    // to), read in the caller's transaction; empty when it predates the version table. Throws
    // db::DatabaseError.
    QStringList versoes();

    // How many other programs are attached to the database (Firebird's own attachments left
    // out). Ends the connection's current transaction, with which the monitoring snapshot ends.
    // Throws db::DatabaseError.
    int outrasConexoes();

    // One step of the upgrade (a DDL statement or a version row), run as written in a
    // transaction of its own. False with the database's reason in `erro`; the step is then
    // undone.
    bool executaPasso(const QString &sql, QString *erro);

    // The step that records the schema version `nome`.
    static QString registraVersao(QString nome);

private:
    QSqlDatabase m_db;
};

} // namespace corvane::app
