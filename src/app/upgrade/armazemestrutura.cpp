/*
 * Reads a Firebird database's user schema from its RDB$ system tables into an EstruturaBanco, and
 * runs single upgrade statements against it. estrutura makes one pass per kind of object.
 * Character set and collation names come first, because every type string needs them. Then come
 * sequences, exceptions, domains, tables and views with their columns, constraints, standalone
 * indexes, procedures with parameter headers, and triggers. Each definition is rebuilt as DDL
 * text, leaving out the database's default character set. A failed catalog query throws
 * db::DatabaseError. executaPasso instead reports errors through its out parameter, and
 * registraVersao builds the statement that records a script in VERSAO_BANCO.
 */
#include "app/upgrade/armazemestrutura.h"

#include "platform/database/erro.h"
#include "platform/database/firebird.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace corvane::app {

namespace {

// NULL gives an empty string, and byte-array values are decoded as UTF-8. The result is trimmed at
// both ends so names read here match names read elsewhere when used as map keys.
QString texto(const QSqlQuery &q, const char *campo)
{
    const QVariant v = q.value(QLatin1String(campo));
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray()).trimmed();
    return v.toString().trimmed();
}

int inteiro(const QSqlQuery &q, const char *campo)
{
    // NULL and non-numeric values read as 0.
    return q.value(QLatin1String(campo)).toInt();
}

// A statement without parameters, run as written.
QSqlQuery consulta(QSqlDatabase db, const QString &sql)
{
    // Forward-only, because each result is read once, in order.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The error message carries the first 80 characters of the statement, to show which catalog
    // query failed.
    if (!q.exec(sql))
        throw db::DatabaseError(q.lastError().text() + QStringLiteral(" (") + sql.left(80) + QLatin1Char(')'));
    return q;
}

// Character set and collation names by id, for columns that differ from the database's.
struct Nomes
{
    // Character set names keyed by character set id.
    QMap<int, QString> charsets;
    // Collation names keyed by the pair (character set id, collation id), because a collation id
    // only has meaning within its character set.
    QMap<QPair<int, int>, QString> collations;
};

// The type of an RDB$FIELDS row as DDL: "VARCHAR(40)", "NUMERIC(15,4)", "BLOB SUB_TYPE TEXT".
// Fills `base`, `tamanho` and `escala` for the widening rules.
QString tipoCampo(const QSqlQuery &q, const Nomes &nomes, const QString &charsetPadrao, QString *base,
                  int *tamanho, int *escala)
{
    const int tipo = inteiro(q, "FTYPE");
    const int subtipo = inteiro(q, "FSUB");
    const int escalaNeg = inteiro(q, "FSCALE");
    const int precisao = inteiro(q, "FPREC");
    // Uses the character length when the catalog gives one, otherwise the byte length.
    int caracteres = q.value(QStringLiteral("FCHARLEN")).isNull() ? inteiro(q, "FLEN") : inteiro(q, "FCHARLEN");
    const QVariant csVal = q.value(QStringLiteral("FCHARSET"));
    const QVariant colVal = q.value(QStringLiteral("FCOLL"));
    QString t;
    *tamanho = 0;
    *escala = 0;
    auto numerico = [&](const QString &inteiroNome, int precisaoPadrao) {
        // A negative scale, or subtype 1 or 2, gives NUMERIC or DECIMAL with the stored precision,
        // or the type's default when that is 0. Example: type 8 with scale -2 and precision 0
        // gives "NUMERIC(9,2)", tamanho 9 and escala 2. Otherwise the result is the plain integer
        // name, with tamanho and escala left at 0.
        if (escalaNeg < 0 || subtipo == 1 || subtipo == 2) {
            *base = subtipo == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC");
            *tamanho = precisao ? precisao : precisaoPadrao;
            *escala = -escalaNeg;
            return QStringLiteral("%1(%2,%3)").arg(*base).arg(*tamanho).arg(*escala);
        }
        *base = inteiroNome;
        return inteiroNome;
    };
    switch (tipo) {
    case 7: t = numerico(QStringLiteral("SMALLINT"), 4); break;
    case 8: t = numerico(QStringLiteral("INTEGER"), 9); break;
    case 16: t = numerico(QStringLiteral("BIGINT"), 18); break;
    case 10: *base = t = QStringLiteral("FLOAT"); break;
    case 27: *base = t = QStringLiteral("DOUBLE PRECISION"); break;
    case 12: *base = t = QStringLiteral("DATE"); break;
    case 13: *base = t = QStringLiteral("TIME"); break;
    case 35: *base = t = QStringLiteral("TIMESTAMP"); break;
    case 23: *base = t = QStringLiteral("BOOLEAN"); break;
    case 14:
    case 37:
        *base = tipo == 14 ? QStringLiteral("CHAR") : QStringLiteral("VARCHAR");
        *tamanho = caracteres;
        t = QStringLiteral("%1(%2)").arg(*base).arg(caracteres);
        break;
    case 261:
        *base = QStringLiteral("BLOB");
        // Subtype 1 is written as TEXT; any other subtype is written by its number.
        t = subtipo == 1 ? QStringLiteral("BLOB SUB_TYPE TEXT") : QStringLiteral("BLOB SUB_TYPE %1").arg(subtipo);
        break;
    // Codes not listed come out as TIPO_ followed by the code, with base set to the same string.
    default: *base = t = QStringLiteral("TIPO_%1").arg(tipo); break;
    }
    // Only character types and text blobs carry a character set. It is written only when known and
    // different from the database default, and a collation only when its id is non-zero and
    // resolves to a name. Example: VARCHAR(40) in the default set with collation 0 stays
    // "VARCHAR(40)".
    if ((tipo == 14 || tipo == 37 || (tipo == 261 && subtipo == 1)) && !csVal.isNull()) {
        const QString cs = nomes.charsets.value(csVal.toInt());
        if (!cs.isEmpty() && cs != charsetPadrao)
            t += QStringLiteral(" CHARACTER SET ") + cs;
        if (!colVal.isNull() && colVal.toInt() != 0) {
            const QString col = nomes.collations.value({csVal.toInt(), colVal.toInt()});
            if (!col.isEmpty())
                t += QStringLiteral(" COLLATE ") + col;
        }
    }
    return t;
}

// The type columns of RDB$FIELDS under the aliases tipoCampo reads. Every query that passes rows
// to tipoCampo must join RDB$FIELDS as F and insert this list.
const char *const CamposTipo = "F.RDB$FIELD_TYPE AS FTYPE, F.RDB$FIELD_SUB_TYPE AS FSUB, F.RDB$FIELD_SCALE AS FSCALE, "
                               "F.RDB$FIELD_PRECISION AS FPREC, F.RDB$CHARACTER_LENGTH AS FCHARLEN, "
                               "F.RDB$FIELD_LENGTH AS FLEN, F.RDB$CHARACTER_SET_ID AS FCHARSET, "
                               "F.RDB$COLLATION_ID AS FCOLL";

// Returns an index's columns in key order, joined with ", "; an unknown index gives an empty
// string. Callers split on the same separator.
QString listaColunas(QSqlDatabase db, const QString &indice)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = :i "
                             "ORDER BY RDB$FIELD_POSITION"));
    q.bindValue(QStringLiteral(":i"), indice);
    if (!q.exec())
        throw db::DatabaseError(q.lastError().text());
    QStringList colunas;
    while (q.next())
        colunas << q.value(0).toString().trimmed();
    return colunas.join(QStringLiteral(", "));
}

// "BEFORE INSERT OR UPDATE" from RDB$TRIGGER_TYPE (table triggers and database events).
QString tipoGatilho(qint64 tipo)
{
    // Database-level triggers use these fixed codes; any other code from 1 to 8191 is decoded as a
    // table trigger.
    static const QMap<qint64, QString> eventos{{8192, QStringLiteral("ON CONNECT")},
                                              {8193, QStringLiteral("ON DISCONNECT")},
                                              {8194, QStringLiteral("ON TRANSACTION START")},
                                              {8195, QStringLiteral("ON TRANSACTION COMMIT")},
                                              {8196, QStringLiteral("ON TRANSACTION ROLLBACK")}};
    if (eventos.contains(tipo))
        return eventos.value(tipo);
    // Zero, negative and other large codes are shown only as a number.
    if (tipo <= 0 || tipo >= 8192)
        return QStringLiteral("TIPO %1").arg(tipo);
    // An odd code is BEFORE, and adding one lines its action bits up with the AFTER form. Each
    // two-bit slot at shifts 1, 3 and 5 names one action, with 0 meaning none. Example: 17 becomes
    // 18 (binary 10010), giving slots 1, 2 and 0, so the result is "BEFORE INSERT OR UPDATE"; 2
    // gives "AFTER INSERT".
    const bool antes = (tipo % 2) == 1;
    const qint64 sufixo = antes ? tipo + 1 : tipo;
    static const char *const acoes[] = {"", "INSERT", "UPDATE", "DELETE"};
    QStringList partes;
    for (int deslocamento : {1, 3, 5}) {
        const int slot = int((sufixo >> deslocamento) & 3);
        if (slot)
            partes << QLatin1String(acoes[slot]);
    }
    return (antes ? QStringLiteral("BEFORE ") : QStringLiteral("AFTER ")) + partes.join(QStringLiteral(" OR "));
}

} // namespace

EstruturaBanco ArmazemEstrutura::estrutura()
{
    // A handle to the same connection that the member holds; every query below runs through it.
    QSqlDatabase db = m_db;
    EstruturaBanco e;
    Nomes nomes;
    {
        // Names are loaded first because every type string built below looks them up.
        QSqlQuery q = consulta(db, QStringLiteral("SELECT RDB$CHARACTER_SET_ID AS ID, RDB$CHARACTER_SET_NAME AS N "
                                                  "FROM RDB$CHARACTER_SETS"));
        while (q.next())
            nomes.charsets.insert(inteiro(q, "ID"), texto(q, "N"));
        QSqlQuery c = consulta(db, QStringLiteral("SELECT RDB$CHARACTER_SET_ID AS CS, RDB$COLLATION_ID AS ID, "
                                                  "RDB$COLLATION_NAME AS N FROM RDB$COLLATIONS"));
        while (c.next())
            nomes.collations.insert({inteiro(c, "CS"), inteiro(c, "ID")}, texto(c, "N"));
        // The database default character set, which tipoCampo leaves out of the types that use it.
        QSqlQuery d = consulta(db, QStringLiteral("SELECT RDB$CHARACTER_SET_NAME AS N FROM RDB$DATABASE"));
        if (d.next())
            e.charsetPadrao = texto(d, "N");
    }

    {
        QSqlQuery q = consulta(db, QStringLiteral("SELECT RDB$GENERATOR_NAME AS N FROM RDB$GENERATORS "
                                                  "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        // Only sequence names are recorded; each value is left empty.
        while (q.next())
            e.sequencias.insert(texto(q, "N"), QString());
        QSqlQuery x = consulta(db, QStringLiteral("SELECT RDB$EXCEPTION_NAME AS N, RDB$MESSAGE AS M FROM RDB$EXCEPTIONS "
                                                  "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        while (x.next())
            e.excecoes.insert(texto(x, "N"), x.value(QStringLiteral("M")).toString());
    }

    {
        // User domains, skipping names that start with RDB$. A definition is the type, then the
        // default source, NOT NULL and the check source, for example "INTEGER DEFAULT 0 NOT NULL
        // CHECK (VALUE >= 0)".
        QSqlQuery q = consulta(db, QStringLiteral("SELECT F.RDB$FIELD_NAME AS N, F.RDB$DEFAULT_SOURCE AS DEF, "
                                                  "F.RDB$NULL_FLAG AS NN, F.RDB$VALIDATION_SOURCE AS CHK, %1 "
                                                  "FROM RDB$FIELDS F WHERE COALESCE(F.RDB$SYSTEM_FLAG, 0) = 0 "
                                                  "AND F.RDB$FIELD_NAME NOT STARTING WITH 'RDB$'")
                                       .arg(QLatin1String(CamposTipo)));
        while (q.next()) {
            QString base;
            int tamanho = 0, escala = 0;
            QString d = tipoCampo(q, nomes, e.charsetPadrao, &base, &tamanho, &escala);
            if (!texto(q, "DEF").isEmpty())
                d += QLatin1Char(' ') + texto(q, "DEF");
            if (inteiro(q, "NN") == 1)
                d += QStringLiteral(" NOT NULL");
            if (!texto(q, "CHK").isEmpty())
                d += QLatin1Char(' ') + texto(q, "CHK");
            e.dominios.insert(texto(q, "N"), d);
        }
    }

    {
        QSqlQuery q = consulta(db, QStringLiteral("SELECT RDB$RELATION_NAME AS N, RDB$VIEW_SOURCE AS V FROM RDB$RELATIONS "
                                                  "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        while (q.next()) {
            TabelaBanco t;
            t.nome = texto(q, "N");
            // Any relation with a view source is a view, and that source is kept in fonteVisao.
            t.visao = !q.value(QStringLiteral("V")).isNull();
            t.fonteVisao = texto(q, "V");
            e.tabelas.insert(t.nome, t);
        }
        // Ordered by table and position, so each table's columns are appended in declared order.
        QSqlQuery c = consulta(
            db, QStringLiteral("SELECT RF.RDB$RELATION_NAME AS R, RF.RDB$FIELD_NAME AS N, RF.RDB$FIELD_POSITION AS P, "
                               "RF.RDB$FIELD_SOURCE AS S, RF.RDB$DEFAULT_SOURCE AS DEF, RF.RDB$NULL_FLAG AS NN, "
                               "RF.RDB$COLLATION_ID AS RCOLL, F.RDB$DEFAULT_SOURCE AS FDEF, F.RDB$NULL_FLAG AS FNN, "
                               "F.RDB$COMPUTED_SOURCE AS COMP, %1 "
                               "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                               "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                               "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
                               "ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION")
                    .arg(QLatin1String(CamposTipo)));
        while (c.next()) {
            ColunaBanco col;
            const QString tabela = texto(c, "R");
            col.nome = texto(c, "N");
            col.posicao = inteiro(c, "P");
            const QString fonte = texto(c, "S");
            col.tipo = tipoCampo(c, nomes, e.charsetPadrao, &col.tipoBase, &col.tamanho, &col.escala);
            // A column collation that differs from its field's is added as COLLATE, looked up
            // under the field's character set.
            if (!c.value(QStringLiteral("RCOLL")).isNull() && !c.value(QStringLiteral("FCHARSET")).isNull()
                && c.value(QStringLiteral("RCOLL")).toInt() != c.value(QStringLiteral("FCOLL")).toInt()) {
                const QString col2 = nomes.collations.value(
                    {c.value(QStringLiteral("FCHARSET")).toInt(), c.value(QStringLiteral("RCOLL")).toInt()});
                if (!col2.isEmpty())
                    col.tipo += QStringLiteral(" COLLATE ") + col2;
            }
            // A computed column's type is replaced by its expression. A column over a user domain
            // gets the domain name as its type, and the domain map holds the rest. Only columns on
            // RDB$ fields keep the full type built above.
            if (!texto(c, "COMP").isEmpty()) {
                col.calculada = true;
                col.tipo = QStringLiteral("COMPUTED BY ") + texto(c, "COMP");
            } else if (!fonte.startsWith(QLatin1String("RDB$"))) {
                col.tipo = fonte; // a domain: its own type, default and nullability
                col.tipoBase = QStringLiteral("DOMAIN");
            }
            // Default and NOT NULL are taken from the column itself, not from its domain.
            col.padrao = texto(c, "DEF");
            col.naoNulo = inteiro(c, "NN") == 1;
            auto it = e.tabelas.find(tabela);
            // Columns of a relation that is not in the map are dropped.
            if (it != e.tabelas.end())
                it->colunas << col;
        }
    }

    {
        // Constraints with the index behind them.
        QSqlQuery q = consulta(
            db, QStringLiteral("SELECT RC.RDB$CONSTRAINT_NAME AS N, RC.RDB$RELATION_NAME AS R, "
                               "RC.RDB$CONSTRAINT_TYPE AS T, RC.RDB$INDEX_NAME AS I, "
                               "REF.RDB$CONST_NAME_UQ AS UQ, REF.RDB$UPDATE_RULE AS UR, REF.RDB$DELETE_RULE AS DR "
                               "FROM RDB$RELATION_CONSTRAINTS RC "
                               "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RC.RDB$RELATION_NAME "
                               "LEFT JOIN RDB$REF_CONSTRAINTS REF ON REF.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
                               "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
                               "AND RC.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE', 'FOREIGN KEY', 'CHECK')"));
        // All rows are read before the per-row catalog queries below run on the same connection.
        struct Linha
        {
            QString nome, tabela, tipo, indice, uq, ur, dr;
        };
        QList<Linha> linhas;
        while (q.next())
            linhas << Linha{texto(q, "N"), texto(q, "R"), texto(q, "T"), texto(q, "I"),
                            texto(q, "UQ"), texto(q, "UR"), texto(q, "DR")};
        for (const Linha &l : std::as_const(linhas)) {
            RestricaoBanco r;
            r.nome = l.nome;
            r.tabela = l.tabela;
            r.tipo = l.tipo;
            r.indice = l.indice;
            // The INTEG_ prefix marks a name Firebird generated for a constraint declared without
            // one.
            r.nomeDoSistema = l.nome.startsWith(QLatin1String("INTEG_"));
            // For CHECK, the definition is the source of its first check trigger, for example
            // "CHECK (QTD > 0)"; with no trigger it is empty.
            if (l.tipo == QLatin1String("CHECK")) {
                QSqlQuery ch(db);
                ch.prepare(QStringLiteral("SELECT FIRST 1 T.RDB$TRIGGER_SOURCE FROM RDB$CHECK_CONSTRAINTS C "
                                          "JOIN RDB$TRIGGERS T ON T.RDB$TRIGGER_NAME = C.RDB$TRIGGER_NAME "
                                          "WHERE C.RDB$CONSTRAINT_NAME = :n"));
                ch.bindValue(QStringLiteral(":n"), l.nome);
                if (!ch.exec())
                    throw db::DatabaseError(ch.lastError().text());
                r.definicao = ch.next() ? ch.value(0).toString().trimmed() : QString();
            } else if (l.tipo == QLatin1String("FOREIGN KEY")) {
                // The referenced table and index come from the unique or primary constraint named
                // in UQ; if it is not found, both stay empty.
                QSqlQuery uq(db);
                uq.prepare(QStringLiteral("SELECT RDB$RELATION_NAME, RDB$INDEX_NAME FROM RDB$RELATION_CONSTRAINTS "
                                          "WHERE RDB$CONSTRAINT_NAME = :n"));
                uq.bindValue(QStringLiteral(":n"), l.uq);
                if (!uq.exec())
                    throw db::DatabaseError(uq.lastError().text());
                QString refTabela, refIndice;
                if (uq.next()) {
                    refTabela = uq.value(0).toString().trimmed();
                    refIndice = uq.value(1).toString().trimmed();
                }
                // Releases this result before listaColunas runs its own queries.
                uq.finish();
                r.definicao = QStringLiteral("FOREIGN KEY (%1) REFERENCES %2 (%3)")
                                  .arg(listaColunas(db, l.indice), refTabela, listaColunas(db, refIndice));
                // Empty and RESTRICT rules are left out, for example "FOREIGN KEY (CLIENTE)
                // REFERENCES CLIENTES (ID) ON DELETE CASCADE".
                if (!l.ur.isEmpty() && l.ur != QLatin1String("RESTRICT"))
                    r.definicao += QStringLiteral(" ON UPDATE ") + l.ur;
                if (!l.dr.isEmpty() && l.dr != QLatin1String("RESTRICT"))
                    r.definicao += QStringLiteral(" ON DELETE ") + l.dr;
            } else {
                // Primary key and unique give the type and the columns, for example "PRIMARY KEY
                // (ID)".
                r.definicao = QStringLiteral("%1 (%2)").arg(l.tipo, listaColunas(db, l.indice));
            }
            if (!l.indice.isEmpty()) {
                // Firebird refuses to change the type of a column its constraints index.
                auto tabela = e.tabelas.find(l.tabela);
                // Each column keeps only the first constraint found over it, in the order of this
                // query's rows.
                const QStringList segmentos = listaColunas(db, l.indice).split(QStringLiteral(", "));
                if (tabela != e.tabelas.end()) {
                    for (ColunaBanco &c : tabela->colunas) {
                        if (segmentos.contains(c.nome) && c.restricao.isEmpty())
                            c.restricao = l.nome;
                    }
                }
            }
            // Stored under r.chave(), not under the bare name.
            e.restricoes.insert(r.chave(), r);
        }
    }

    {
        // Only indexes that back no constraint, since the constraints above already carry theirs.
        QSqlQuery q = consulta(
            db, QStringLiteral("SELECT I.RDB$INDEX_NAME AS N, I.RDB$RELATION_NAME AS R, I.RDB$UNIQUE_FLAG AS U, "
                               "I.RDB$INDEX_TYPE AS D, I.RDB$INDEX_INACTIVE AS INA, I.RDB$EXPRESSION_SOURCE AS X "
                               "FROM RDB$INDICES I JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = I.RDB$RELATION_NAME "
                               "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 "
                               "AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS RC "
                               "WHERE RC.RDB$INDEX_NAME = I.RDB$INDEX_NAME)"));
        struct Linha
        {
            QString nome, tabela, expressao;
            bool unico, descendente, inativo;
        };
        QList<Linha> linhas;
        while (q.next())
            linhas << Linha{texto(q, "N"), texto(q, "R"), texto(q, "X"), inteiro(q, "U") == 1,
                            inteiro(q, "D") == 1, inteiro(q, "INA") == 1};
        for (const Linha &l : std::as_const(linhas)) {
            IndiceBanco i;
            i.nome = l.nome;
            i.tabela = l.tabela;
            i.ativo = !l.inativo;
            // Example: a unique descending index gives "CREATE UNIQUE DESCENDING INDEX IX_A ON T
            // (A, B)". An expression index ends in COMPUTED BY and its expression, and its colunas
            // stays empty.
            i.definicao = QStringLiteral("CREATE %1%2INDEX %3 ON %4 ")
                              .arg(l.unico ? QStringLiteral("UNIQUE ") : QString(),
                                   l.descendente ? QStringLiteral("DESCENDING ") : QString(), l.nome, l.tabela);
            if (l.expressao.isEmpty()) {
                const QString colunas = listaColunas(db, l.nome);
                i.definicao += QStringLiteral("(%1)").arg(colunas);
                i.colunas = colunas.split(QStringLiteral(", "));
            } else {
                i.definicao += QStringLiteral("COMPUTED BY ") + l.expressao;
            }
            e.indices.insert(i.nome, i);
        }
    }

    {
        // Standalone procedures only; packaged ones are excluded here and in the parameter query.
        QSqlQuery q = consulta(db, QStringLiteral("SELECT RDB$PROCEDURE_NAME AS N, RDB$PROCEDURE_SOURCE AS S "
                                                  "FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                                  "AND RDB$PACKAGE_NAME IS NULL"));
        while (q.next()) {
            ProcedimentoBanco p;
            p.nome = texto(q, "N");
            p.corpo = texto(q, "S");
            e.procedimentos.insert(p.nome, p);
        }
        // Ordered by procedure, then parameter type with inputs (0) first, then number, so each
        // list below is in declared order.
        QSqlQuery a = consulta(
            db, QStringLiteral("SELECT P.RDB$PROCEDURE_NAME AS PN, P.RDB$PARAMETER_NAME AS N, P.RDB$PARAMETER_TYPE AS IO, "
                               "P.RDB$FIELD_SOURCE AS S, P.RDB$DEFAULT_SOURCE AS DEF, P.RDB$NULL_FLAG AS NN, "
                               "P.RDB$PARAMETER_MECHANISM AS MEC, P.RDB$RELATION_NAME AS RN, P.RDB$FIELD_NAME AS FN, %1 "
                               "FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
                               "WHERE P.RDB$PACKAGE_NAME IS NULL "
                               "ORDER BY P.RDB$PROCEDURE_NAME, P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER")
                    .arg(QLatin1String(CamposTipo)));
        QMap<QString, QStringList> entradas, saidas;
        while (a.next()) {
            QString base;
            int tamanho = 0, escala = 0;
            QString tipo = tipoCampo(a, nomes, e.charsetPadrao, &base, &tamanho, &escala);
            const QString fonte = texto(a, "S");
            // A parameter tied to a table column becomes TYPE OF COLUMN. One on a user domain
            // becomes the domain name, prefixed with TYPE OF when the mechanism is 1. Any other
            // parameter keeps the full type built above.
            if (!texto(a, "RN").isEmpty())
                tipo = QStringLiteral("TYPE OF COLUMN %1.%2").arg(texto(a, "RN"), texto(a, "FN"));
            else if (!fonte.startsWith(QLatin1String("RDB$")))
                tipo = (inteiro(a, "MEC") == 1 ? QStringLiteral("TYPE OF ") : QString()) + fonte;
            QString linha = texto(a, "N") + QLatin1Char(' ') + tipo;
            if (inteiro(a, "NN") == 1)
                linha += QStringLiteral(" NOT NULL");
            if (!texto(a, "DEF").isEmpty())
                linha += QLatin1Char(' ') + texto(a, "DEF");
            (inteiro(a, "IO") == 0 ? entradas : saidas)[texto(a, "PN")] << linha;
        }
        // Example header: "PROCEDURE P (", a newline, "  A INTEGER)", a newline, "RETURNS (", a
        // newline, "  B VARCHAR(10))". A procedure without parameters gives just "PROCEDURE P".
        for (auto it = e.procedimentos.begin(); it != e.procedimentos.end(); ++it) {
            QString c = QStringLiteral("PROCEDURE ") + it->nome;
            if (!entradas.value(it->nome).isEmpty())
                c += QStringLiteral(" (\n  ") + entradas.value(it->nome).join(QStringLiteral(",\n  ")) + QLatin1Char(')');
            if (!saidas.value(it->nome).isEmpty())
                c += QStringLiteral("\nRETURNS (\n  ") + saidas.value(it->nome).join(QStringLiteral(",\n  "))
                     + QLatin1Char(')');
            it->cabecalho = c;
        }
    }

    {
        // Triggers that implement CHECK constraints are excluded because their source is already
        // in the constraint.
        QSqlQuery q = consulta(
            db, QStringLiteral("SELECT T.RDB$TRIGGER_NAME AS N, T.RDB$RELATION_NAME AS R, T.RDB$TRIGGER_TYPE AS TP, "
                               "T.RDB$TRIGGER_SEQUENCE AS POS, T.RDB$TRIGGER_INACTIVE AS INA, T.RDB$TRIGGER_SOURCE AS S "
                               "FROM RDB$TRIGGERS T WHERE COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0 "
                               "AND NOT EXISTS (SELECT 1 FROM RDB$CHECK_CONSTRAINTS C "
                               "WHERE C.RDB$TRIGGER_NAME = T.RDB$TRIGGER_NAME)"));
        while (q.next()) {
            GatilhoBanco g;
            g.nome = texto(q, "N");
            const QString tabela = texto(q, "R");
            // Example: "TRIGGER TG FOR VENDA ACTIVE BEFORE INSERT POSITION 0". A database-level
            // trigger has no FOR part.
            g.cabecalho = QStringLiteral("TRIGGER ") + g.nome
                          + (tabela.isEmpty() ? QString() : QStringLiteral(" FOR ") + tabela)
                          + (inteiro(q, "INA") == 1 ? QStringLiteral(" INACTIVE ") : QStringLiteral(" ACTIVE "))
                          + tipoGatilho(q.value(QStringLiteral("TP")).toLongLong())
                          + QStringLiteral(" POSITION ") + QString::number(inteiro(q, "POS"));
            g.corpo = texto(q, "S");
            e.gatilhos.insert(g.nome, g);
        }
    }
    return e;
}

// Keeps the connection handle that every method's queries run through.
ArmazemEstrutura::ArmazemEstrutura(QSqlDatabase db) : m_db(std::move(db)) {}

int ArmazemEstrutura::outrasConexoes()
{
    int n = 0;
    {
        // Counts non-system attachments other than this one, read from the monitoring tables.
        QSqlQuery q = consulta(m_db, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                                    "CURRENT_CONNECTION AND COALESCE(MON$SYSTEM_FLAG, 0) = 0"));
        n = q.next() ? q.value(0).toInt() : 0;
        q.finish();
    }
    m_db.commit(); // the monitoring snapshot ends with its transaction
    return n;
}

QStringList ArmazemEstrutura::versoes()
{
    QStringList nomes;
    // Gives an empty list when VERSAO_BANCO does not exist, so a database that never ran a script
    // needs no special case.
    QSqlQuery existe = consulta(m_db, QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VERSAO_BANCO'"));
    if (!existe.next())
        return nomes;
    existe.finish();
    // Script names sorted and trimmed.
    QSqlQuery q = consulta(m_db, QStringLiteral("SELECT SCRIPT FROM VERSAO_BANCO ORDER BY SCRIPT"));
    while (q.next())
        nomes << q.value(0).toString().trimmed();
    return nomes;
}

bool ArmazemEstrutura::executaPasso(const QString &sql, QString *erro)
{
    // Each step runs and commits in its own transaction. A failed start, statement or commit
    // returns false with the driver's message in erro.
    db::Transaction t(m_db);
    if (!t.isActive()) {
        *erro = t.lastError();
        return false;
    }
    {
        // Run as written, never prepared with placeholders: a procedure's body names its
        // variables with a colon.
        QSqlQuery q(m_db);
        if (!q.exec(sql)) {
            *erro = q.lastError().text();
            return false;
        }
    }
    try {
        t.commit();
    } catch (const db::DatabaseError &e) {
        *erro = e.message();
        return false;
    }
    return true;
}

QString ArmazemEstrutura::registraVersao(QString nome)
{
    // Quotes are doubled so the name stays one literal: O'X becomes 'O''X'. UPDATE OR INSERT with
    // MATCHING keeps one row per script when a name is recorded twice.
    nome.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("UPDATE OR INSERT INTO VERSAO_BANCO (SCRIPT) VALUES ('%1') MATCHING (SCRIPT)").arg(nome);
}

} // namespace corvane::app
