/*
 * Compares an installed database's structure with a model's and returns the ordered SQL steps that
 * bring the installed one closer to the model, plus a report of every difference it leaves as
 * installed. It adds missing sequences, exceptions, domains, tables, columns, constraints,
 * indexes, procedures, views and triggers, widens a column only when no value can be lost, and
 * rewrites exceptions, procedures and triggers whose text differs. Indexes are the one thing it
 * drops: one the model lacks over model columns, or one whose definition changed and is then
 * recreated. The steps are appended in the order they must run, and the helpers above only build
 * statement text.
 */
#include "app/upgrade/comparadorbanco.h"

#include <algorithm>

namespace corvane::app {

namespace {

// Makes an SQL string literal by doubling each single quote: it's gives 'it''s'.
QString aspas(const QString &texto)
{
    QString t = texto;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// Ranks the integer types by width from 1 to 3; 0 for any other type, which podeAlargar reads as
// not an integer.
int larguraInteiro(const QString &tipo)
{
    if (tipo == QLatin1String("SMALLINT"))
        return 1;
    if (tipo == QLatin1String("INTEGER"))
        return 2;
    if (tipo == QLatin1String("BIGINT"))
        return 3;
    return 0;
}

// Whether the installed column can take the model's type without losing a value: a longer text
// of the same kind, more digits at the same scale, a wider integer, FLOAT to DOUBLE PRECISION.
bool podeAlargar(const ColunaBanco &de, const ColunaBanco &para)
{
    // A computed column or one typed by a domain never widens here, since its type is not given by
    // the column itself.
    if (de.calculada || para.calculada || de.tipoBase == QLatin1String("DOMAIN")
        || para.tipoBase == QLatin1String("DOMAIN"))
        return false;
    // Character set and collation must stay: only the length may change.
    auto semTamanho = [](const ColunaBanco &c) {
        QString t = c.tipo;
        const int abre = t.indexOf(QLatin1Char('('));
        const int fecha = t.indexOf(QLatin1Char(')'));
        // Removes only the first parenthesised part, so "VARCHAR(20) CHARACTER SET UTF8" and
        // "VARCHAR(40) CHARACTER SET UTF8" both become "VARCHAR CHARACTER SET UTF8" and compare
        // equal.
        if (abre >= 0 && fecha > abre)
            t.remove(abre, fecha - abre + 1);
        return t;
    };
    // Same text kind and a greater length: VARCHAR(20) to VARCHAR(40) widens, while CHAR to
    // VARCHAR or a change of character set does not.
    if ((de.tipoBase == QLatin1String("VARCHAR") || de.tipoBase == QLatin1String("CHAR"))
        && de.tipoBase == para.tipoBase)
        return para.tamanho > de.tamanho && semTamanho(de) == semTamanho(para);
    // NUMERIC and DECIMAL may mix, but the scale must stay: NUMERIC(9,2) to DECIMAL(15,2) widens,
    // NUMERIC(9,2) to NUMERIC(15,4) does not.
    if ((de.tipoBase == QLatin1String("NUMERIC") || de.tipoBase == QLatin1String("DECIMAL"))
        && (para.tipoBase == QLatin1String("NUMERIC") || para.tipoBase == QLatin1String("DECIMAL")))
        return para.escala == de.escala && para.tamanho > de.tamanho;
    // SMALLINT (1) to BIGINT (3) widens; BIGINT to INTEGER does not, and an integer never becomes
    // a non-integer type.
    if (larguraInteiro(de.tipoBase) && larguraInteiro(para.tipoBase))
        return larguraInteiro(para.tipoBase) > larguraInteiro(de.tipoBase);
    return de.tipoBase == QLatin1String("FLOAT") && para.tipoBase == QLatin1String("DOUBLE PRECISION");
}

// Every model column in model order, each with its full definition, so a new table is created
// whole in one step.
QString criaTabela(const TabelaBanco &t)
{
    QStringList colunas;
    for (const ColunaBanco &c : t.colunas)
        colunas << c.nome + QLatin1Char(' ') + c.definicao();
    return QStringLiteral("CREATE TABLE %1 (\n  %2)").arg(t.nome, colunas.join(QStringLiteral(",\n  ")));
}

QString criaVisao(const TabelaBanco &t)
{
    QStringList colunas;
    for (const ColunaBanco &c : t.colunas)
        colunas << c.nome;
    return QStringLiteral("CREATE VIEW %1 (%2) AS\n%3").arg(t.nome, colunas.join(QStringLiteral(", ")), t.fonteVisao);
}

// A constraint whose name the engine chose is added without a CONSTRAINT clause, letting the
// engine name it again; a named one keeps its name.
QString adicionaRestricao(const RestricaoBanco &r)
{
    return QStringLiteral("ALTER TABLE %1 ADD %2%3")
        .arg(r.tabela, r.nomeDoSistema ? QString() : QStringLiteral("CONSTRAINT ") + r.nome + QLatin1Char(' '),
             r.definicao);
}

// The body that compiles whatever the procedure's real body refers to: the real one follows once
// every new procedure exists.
QString corpoVazio()
{
    return QStringLiteral("BEGIN\nEND");
}

} // namespace

DiferencaBanco comparaEstruturas(const EstruturaBanco &instalada, const EstruturaBanco &modelo)
{
    DiferencaBanco d;
    // Steps run in the order they are appended, so the order of the blocks below is the order of
    // the script.
    auto passo = [&d](const QString &descricao, const QString &sql) { d.passos << PassoAtualizacao{descricao, sql}; };

    // Sequences are matched by name only; one the model lacks is reported and kept.
    for (auto it = modelo.sequencias.cbegin(); it != modelo.sequencias.cend(); ++it) {
        if (!instalada.sequencias.contains(it.key()))
            passo(QStringLiteral("Criando sequência ") + it.key(), QStringLiteral("CREATE SEQUENCE ") + it.key());
    }
    for (auto it = instalada.sequencias.cbegin(); it != instalada.sequencias.cend(); ++it) {
        if (!modelo.sequencias.contains(it.key()))
            d.relatorio << QStringLiteral("Sequência %1 não existe no modelo: mantida.").arg(it.key());
    }

    // An exception whose message differs is rewritten; a domain that differs, below, is only
    // reported.
    for (auto it = modelo.excecoes.cbegin(); it != modelo.excecoes.cend(); ++it) {
        if (!instalada.excecoes.contains(it.key()) || instalada.excecoes.value(it.key()) != it.value())
            passo(QStringLiteral("Gravando exceção ") + it.key(),
                  QStringLiteral("CREATE OR ALTER EXCEPTION %1 %2").arg(it.key(), aspas(it.value())));
    }
    for (auto it = instalada.excecoes.cbegin(); it != instalada.excecoes.cend(); ++it) {
        if (!modelo.excecoes.contains(it.key()))
            d.relatorio << QStringLiteral("Exceção %1 não existe no modelo: mantida.").arg(it.key());
    }

    // Domains are created before tables, whose column definitions may name them.
    for (auto it = modelo.dominios.cbegin(); it != modelo.dominios.cend(); ++it) {
        if (!instalada.dominios.contains(it.key()))
            passo(QStringLiteral("Criando domínio ") + it.key(),
                  QStringLiteral("CREATE DOMAIN %1 AS %2").arg(it.key(), it.value()));
        else if (instalada.dominios.value(it.key()) != it.value())
            d.relatorio << QStringLiteral("Domínio %1 difere do modelo (instalado: %2; modelo: %3): mantido.")
                               .arg(it.key(), instalada.dominios.value(it.key()), it.value());
    }
    for (auto it = instalada.dominios.cbegin(); it != instalada.dominios.cend(); ++it) {
        if (!modelo.dominios.contains(it.key()))
            d.relatorio << QStringLiteral("Domínio %1 não existe no modelo: mantido.").arg(it.key());
    }

    // Tables, their columns, then views (which may read the new columns).
    QList<const TabelaBanco *> visoesNovas;
    // A new table is created at once; a new view waits until every new procedure exists, since it
    // may read one.
    for (const TabelaBanco &t : modelo.tabelas) {
        const auto instaladaIt = instalada.tabelas.constFind(t.nome);
        if (instaladaIt == instalada.tabelas.cend()) {
            if (t.visao)
                visoesNovas << &t;
            else
                passo(QStringLiteral("Criando tabela ") + t.nome, criaTabela(t));
            continue;
        }
        const TabelaBanco &atual = *instaladaIt;
        // When either side is a view, nothing is changed, even when one database has a table and
        // the other a view of that name; any difference is reported.
        if (t.visao || atual.visao) {
            if (t.visao != atual.visao || t.fonteVisao != atual.fonteVisao)
                d.relatorio << QStringLiteral("Visão %1 difere do modelo: mantida como está.").arg(t.nome);
            continue;
        }
        for (const ColunaBanco &c : t.colunas) {
            const ColunaBanco *existente = atual.coluna(c.nome);
            if (!existente) {
                passo(QStringLiteral("Criando campo %1.%2").arg(t.nome, c.nome),
                      QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(t.nome, c.nome, c.definicao()));
                continue;
            }
            // Widening is skipped for a column that is part of a constraint (reported with that
            // constraint's name); any other type change is reported and left as installed.
            if (existente->tipo != c.tipo) {
                if (podeAlargar(*existente, c) && !existente->restricao.isEmpty())
                    d.relatorio << QStringLiteral("Campo %1.%2 é %3 e no modelo %4, mas faz parte da restrição %5: "
                                                  "mantido.")
                                       .arg(t.nome, c.nome, existente->tipo, c.tipo, existente->restricao);
                else if (podeAlargar(*existente, c))
                    passo(QStringLiteral("Alargando campo %1.%2 para %3").arg(t.nome, c.nome, c.tipo),
                          QStringLiteral("ALTER TABLE %1 ALTER %2 TYPE %3").arg(t.nome, c.nome, c.tipo));
                else
                    d.relatorio << QStringLiteral("Campo %1.%2 é %3 e no modelo %4: mantido.")
                                       .arg(t.nome, c.nome, existente->tipo, c.tipo);
            }
            // Default and NOT NULL differences are reported but never applied; nothing is reported
            // for a computed model column.
            if (existente->padrao != c.padrao && !c.calculada)
                d.relatorio << QStringLiteral("Campo %1.%2 tem valor padrão \"%3\" e no modelo \"%4\": mantido.")
                                   .arg(t.nome, c.nome, existente->padrao, c.padrao);
            if (existente->naoNulo != c.naoNulo && !c.calculada)
                d.relatorio << QStringLiteral("Campo %1.%2 %3 no modelo: mantido como está.")
                                   .arg(t.nome, c.nome,
                                        c.naoNulo ? QStringLiteral("é obrigatório (NOT NULL)")
                                                  : QStringLiteral("não é obrigatório"));
        }
        // Columns of the shop's own stay with their data and are only listed.
        for (const ColunaBanco &c : atual.colunas) {
            if (!t.coluna(c.nome))
                d.relatorio << QStringLiteral("Campo %1.%2 não existe no modelo: mantido com seus dados.")
                                   .arg(t.nome, c.nome);
        }
    }
    // Tables and views the model lacks stay with their data.
    for (const TabelaBanco &t : instalada.tabelas) {
        if (!modelo.tabelas.contains(t.nome))
            d.relatorio << QStringLiteral("%1 %2 não existe no modelo: mantida com seus dados.")
                               .arg(t.visao ? QStringLiteral("Visão") : QStringLiteral("Tabela"), t.nome);
    }

    // Constraints: keys first (a foreign key needs the key it references).
    for (const char *tipo : {"PRIMARY KEY", "UNIQUE", "FOREIGN KEY", "CHECK"}) {
        // Four passes over the model's constraints, one per kind, so every primary and unique key
        // exists before a foreign key that may reference it; matching is by chave().
        for (const RestricaoBanco &r : modelo.restricoes) {
            if (r.tipo != QLatin1String(tipo) || instalada.restricoes.contains(r.chave()))
                continue;
            passo(QStringLiteral("Criando restrição %1 em %2").arg(r.nomeDoSistema ? r.tipo : r.nome, r.tabela),
                  adicionaRestricao(r));
        }
    }
    // A constraint present in both with a different definition is reported, never dropped and
    // re-added.
    for (const RestricaoBanco &r : instalada.restricoes) {
        if (!modelo.restricoes.contains(r.chave()))
            d.relatorio << QStringLiteral("Restrição %1 de %2 (%3) não existe no modelo: mantida.")
                               .arg(r.nome, r.tabela, r.definicao);
        else if (modelo.restricoes.value(r.chave()).definicao != r.definicao)
            d.relatorio << QStringLiteral("Restrição %1 de %2 difere do modelo: mantida como está.").arg(r.nome, r.tabela);
    }

    // An index the model no longer has, over columns of a table the model has, was dropped by
    // the release (an index holds no data; it only costs each write): it goes too. An index over
    // a column or table of the shop's own, or computed by an expression, stays.
    for (const IndiceBanco &i : instalada.indices) {
        // Indexes are matched by name only.
        if (modelo.indices.contains(i.nome))
            continue;
        const auto tabela = modelo.tabelas.constFind(i.tabela);
        // E.g. an index on ITEM(CODIGO), where ITEM is a model table with column CODIGO, is
        // dropped; one on ITEM(CAMPO_LOJA), on a view, or with no listed columns (an expression
        // index) is kept.
        const bool doModelo = tabela != modelo.tabelas.cend() && !tabela->visao && !i.colunas.isEmpty()
                              && std::all_of(i.colunas.cbegin(), i.colunas.cend(),
                                             [&tabela](const QString &c) { return tabela->coluna(c) != nullptr; });
        if (doModelo)
            passo(QStringLiteral("Removendo índice %1 de %2, que o modelo não tem").arg(i.nome, i.tabela),
                  QStringLiteral("DROP INDEX ") + i.nome);
        else
            d.relatorio << QStringLiteral("Índice %1 de %2 não existe no modelo: mantido.").arg(i.nome, i.tabela);
    }
    for (const IndiceBanco &i : modelo.indices) {
        const auto atual = instalada.indices.constFind(i.nome);
        if (atual == instalada.indices.cend()) {
            // definicao holds the whole CREATE INDEX statement, run as it stands.
            passo(QStringLiteral("Criando índice ") + i.nome, i.definicao);
        } else if (atual->definicao != i.definicao) {
            // A changed index becomes two steps, a drop then a create under the same name.
            passo(QStringLiteral("Removendo índice %1 para recriá-lo").arg(i.nome), QStringLiteral("DROP INDEX ") + i.nome);
            passo(QStringLiteral("Recriando índice ") + i.nome, i.definicao);
        }
    }

    // Procedures: the new ones first exist with an empty body, so that bodies referring to one
    // another (and views reading a selectable one) compile in any order.
    QList<const ProcedimentoBanco *> procedimentos;
    // A new procedure gets a step now that creates it with an empty body and later one that writes
    // its real body; a changed one gets only the later step; an unchanged one gets none.
    for (const ProcedimentoBanco &p : modelo.procedimentos) {
        const auto atual = instalada.procedimentos.constFind(p.nome);
        if (atual == instalada.procedimentos.cend()) {
            passo(QStringLiteral("Criando procedimento ") + p.nome,
                  QStringLiteral("CREATE %1\nAS\n%2").arg(p.cabecalho, corpoVazio()));
            procedimentos << &p;
        } else if (atual->cabecalho != p.cabecalho || atual->corpo != p.corpo) {
            procedimentos << &p;
        }
    }
    // New views follow the empty procedures, so a view that selects from a new procedure compiles,
    // and precede the real bodies.
    for (const TabelaBanco *v : std::as_const(visoesNovas))
        passo(QStringLiteral("Criando visão ") + v->nome, criaVisao(*v));
    // By now every new procedure and view exists, so each body compiles whichever of them it
    // names, in any order.
    for (const ProcedimentoBanco *p : std::as_const(procedimentos))
        passo(QStringLiteral("Gravando procedimento ") + p->nome,
              QStringLiteral("CREATE OR ALTER %1\nAS\n%2").arg(p->cabecalho, p->corpo));
    for (const ProcedimentoBanco &p : instalada.procedimentos) {
        if (!modelo.procedimentos.contains(p.nome))
            d.relatorio << QStringLiteral("Procedimento %1 não existe no modelo: mantido.").arg(p.nome);
    }

    // Triggers come last, after the tables, columns and procedures they may name; a new or changed
    // one is written whole with CREATE OR ALTER.
    for (const GatilhoBanco &g : modelo.gatilhos) {
        const auto atual = instalada.gatilhos.constFind(g.nome);
        if (atual == instalada.gatilhos.cend() || atual->cabecalho != g.cabecalho || atual->corpo != g.corpo)
            passo(QStringLiteral("Gravando gatilho ") + g.nome,
                  QStringLiteral("CREATE OR ALTER %1\n%2").arg(g.cabecalho, g.corpo));
    }
    // Triggers of the shop's own are kept and reported.
    for (const GatilhoBanco &g : instalada.gatilhos) {
        if (!modelo.gatilhos.contains(g.nome))
            d.relatorio << QStringLiteral("Gatilho %1 não existe no modelo: mantido.").arg(g.nome);
    }
    // Only statement text is built here; nothing touches a database.
    return d;
}

} // namespace corvane::app
