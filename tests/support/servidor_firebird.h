// The shop's server database on a real Firebird server, for the tests of what several tills
// do against one BASE.FDB at once (claims, merges, the closing's marks, receivables).
//
// The server (Debian's firebird3.0-server, /usr/sbin/firebird in Super mode) is started once
// per test process, on first use: its own root folder in a temporary directory (firebird.conf,
// intl, its own security database with its own SYSDBA password, its own lock folder), listening
// on 127.0.0.1 only, on a free port chosen at start. Nothing is shared with another test run,
// so several runs (or several ctest processes) on one machine each have their own server. The
// server dies with the test process, even when that process is killed.
//
// How a test uses it:
//
//     corvane::test::BaseServidorTeste base;            // a fresh BASE.FDB on the server
//     ASSERT_TRUE(base.valida()) << base.erro();       // (the server could not start otherwise)
//     QSqlDatabase a = base.conexao();                  // a connection of its own (a till)
//     QSqlDatabase b = base.conexao();                  // a second one (another till)
//     base.exec(a, "INSERT INTO C000074 ...; UPDATE ...");
//     base.configuraTerminal(folder.local());           // PARAMETROS.BANCO_HOST/BANCO_CAMINHO_BASE
//                                                      // and CFG/cfg.ini [Servidor] for the till
//     QString saida = base.isql("SELECT SITUACAO FROM C000074;");   // an independent reader
//
// Never open the same file embedded (TestProgramFolder::server()) while the server holds it:
// the server's lock folder is its own.
#pragma once

#include "platform/database/firebird.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace corvane::test {

// The process's server; started on the first call of instancia(), stopped at exit.
class ServidorFirebird
{
public:
    static ServidorFirebird &instancia();

    bool iniciado() const { return m_porta > 0; }
    QString erro() const { return m_erro; }
    // "127.0.0.1/<port>": the host as PARAMETROS.BANCO_HOST holds it.
    QString host() const;
    int porta() const { return m_porta; }
    QString usuario() const { return QStringLiteral("SYSDBA"); }
    QString senha() const { return m_senha; }
    // The folder the server keeps the tests' databases in.
    QString pastaDados() const;

    ~ServidorFirebird();

private:
    ServidorFirebird();
    bool inicia();

    QString m_raiz;
    QString m_senha;
    QString m_erro;
    int m_porta = 0;
    qint64 m_pid = 0;
};

// A fresh copy of the server template (db/server) on the process's server.
class BaseServidorTeste
{
public:
    BaseServidorTeste();
    ~BaseServidorTeste();
    BaseServidorTeste(const BaseServidorTeste &) = delete;
    BaseServidorTeste &operator=(const BaseServidorTeste &) = delete;

    bool valida() const { return !m_caminho.isEmpty(); }
    QString erro() const { return m_erro; }
    QString caminho() const { return m_caminho; } // the file, as the server sees it
    db::ConnectionSettings settings() const;

    // A new connection of its own (unique name), removed with the fixture.
    QSqlDatabase conexao();
    // Statements separated by ";" (outside quoted texts) in one committed transaction;
    // fails the test on error.
    void exec(QSqlDatabase db, const QString &sql);
    void exec(const QString &sql);
    // The first column of the first row (inside a short transaction of its own).
    QVariant valor(const QString &sql);
    // Runs isql-fb over the network on this database; answers its standard output.
    QString isql(const QString &sql) const;
    // Applies db/demo/server through isql-fb over the network.
    void aplicaDemo();
    // Points the terminal of a local database at this server database: PARAMETROS.BANCO_HOST
    // and BANCO_CAMINHO_BASE of every row, and [Servidor] Usuario/Senha in the program
    // folder's CFG/cfg.ini.
    void configuraTerminal(QSqlDatabase local) const;

private:
    QString m_caminho;
    QString m_erro;
    QStringList m_conexoes;
};

} // namespace corvane::test
