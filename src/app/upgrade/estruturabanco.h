// The structure of a Firebird database as its system tables describe it: sequences,
// exceptions, domains, tables and views with their columns, constraints, indices, stored
// procedures and triggers. Only user objects are read (system objects and the triggers
// Firebird makes for check constraints are left out).
//
// Every definition is kept as the DDL text that would create it, rendered the same way for
// both databases, so two objects are equal exactly when their texts are. The comparison
// (comparadorbanco.h) works on these texts; the upgrade's store (armazemestrutura.h) reads them.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace corvane::app {

struct ColunaBanco
{
    QString nome;
    int posicao = 0;
    QString tipo;        // "VARCHAR(40)", "NUMERIC(15,4)", "COMPUTED BY (...)", a domain name
    QString tipoBase;    // "VARCHAR", "CHAR", "SMALLINT", "INTEGER", "BIGINT", "NUMERIC", ...
    int tamanho = 0;     // characters of a text, precision of a NUMERIC/DECIMAL
    int escala = 0;      // scale of a NUMERIC/DECIMAL (positive)
    QString padrao;      // "DEFAULT ''" as written, or empty
    bool naoNulo = false;
    bool calculada = false;
    QString restricao;   // a PRIMARY KEY, UNIQUE or FOREIGN KEY whose index holds the column
    // The column's definition as it goes after its name in CREATE TABLE / ALTER TABLE ADD.
    QString definicao() const;
};

struct RestricaoBanco
{
    QString nome;        // as named; Firebird's own names (INTEG_nn) are not compared
    QString tabela;
    QString tipo;        // "PRIMARY KEY", "UNIQUE", "FOREIGN KEY", "CHECK"
    QString definicao;   // "PRIMARY KEY (A, B)", "FOREIGN KEY (A) REFERENCES T (B) ON DELETE CASCADE", "CHECK (...)"
    QString indice;      // the index that backs it (PRIMARY KEY, UNIQUE, FOREIGN KEY)
    bool nomeDoSistema = false;
    // What identifies it across two databases: its name, or for a name Firebird gave, the
    // table and the definition.
    QString chave() const { return nomeDoSistema ? tabela + QLatin1Char('|') + definicao : nome; }
};

struct IndiceBanco
{
    QString nome;
    QString tabela;
    QString definicao;   // "CREATE UNIQUE DESCENDING INDEX N ON T (A, B)" / "... COMPUTED BY (...)"
    QStringList colunas; // A, B; empty for an index computed by an expression
    bool ativo = true;
};

struct TabelaBanco
{
    QString nome;
    bool visao = false;
    QString fonteVisao;  // a view's "AS SELECT ..." text
    QList<ColunaBanco> colunas;   // by position
    const ColunaBanco *coluna(const QString &nome) const;
};

struct ProcedimentoBanco
{
    QString nome;
    QString cabecalho;   // "PROCEDURE N (A INTEGER)\nRETURNS (B VARCHAR(10))"
    QString corpo;       // the source after AS
};

struct GatilhoBanco
{
    QString nome;
    QString cabecalho;   // "TRIGGER N FOR T ACTIVE BEFORE INSERT POSITION 0"
    QString corpo;       // the source, from AS on
};

struct EstruturaBanco
{
    QMap<QString, QString> sequencias;         // name -> "" (only the name counts)
    QMap<QString, QString> excecoes;           // name -> message
    QMap<QString, QString> dominios;           // name -> definition after AS
    QMap<QString, TabelaBanco> tabelas;        // tables and views
    QMap<QString, RestricaoBanco> restricoes;  // by chave()
    QMap<QString, IndiceBanco> indices;        // indices that back no constraint
    QMap<QString, ProcedimentoBanco> procedimentos;
    QMap<QString, GatilhoBanco> gatilhos;
    QString charsetPadrao;                     // the database's default character set
};

} // namespace corvane::app
