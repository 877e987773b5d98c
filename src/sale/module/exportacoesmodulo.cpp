/*
 * Builds the companion's catalogue files from database rows and writes them into the module
 * folder. Each builder reads its rows through le, shapes the fields with campo, numero and
 * codigoGrupo, and joins the lines into bytes with linhas. grava writes one file, and exportaTudo
 * and exportaClientes pair each builder with its file name.
 */
#include "sale/module/exportacoesmodulo.h"

#include "sale/module/arquivosmodulo.h"
#include "sale/module/despachantemodulo.h"
#include "sale/module/modulostore.h"
#include "sale/store/sqlvenda.h"

#include <QSqlRecord>

namespace corvane::sale::modulo {

namespace {

// A null value gives an empty field. Trimming runs before the replacements, so "abc;" becomes "abc
// " with the blank kept.
QString campo(const QVariant &v)
{
    QString t = v.toString().trimmed();
    t.replace(QLatin1Char(';'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

// The shop's number format: comma, no thousands separator, only the decimals needed.
QString numero(double v)
{
    // Six fixed decimals, then trailing zeros and a bare point are dropped: 12.5 gives "12.500000"
    // and then "12,5"; 3.0 gives "3." and then "3"; 0.1234567 rounds to "0,123457".
    QString t = QString::number(v, 'f', 6);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

// A group code as the shared code space writes it ("000005" -> "5").
QString codigoGrupo(const QVariant &v)
{
    // A code that does not parse as a whole number, an empty one included, is written as campo
    // returns it.
    bool ok = false;
    const qlonglong n = v.toString().trimmed().toLongLong(&ok);
    return ok ? QString::number(n) : campo(v);
}

QByteArray linhas(const QStringList &l)
{
    QString texto;
    // Every line ends with CR LF, the last one too; an empty list gives an empty array.
    for (const QString &linha : l)
        texto += linha + QStringLiteral("\r\n");
    return paraWindows1252(texto);
}

// The rows `leitura` reads; a database failure is the command's error.
QList<QSqlRecord> le(QSqlDatabase db, QList<QSqlRecord> (*leitura)(QSqlDatabase))
{
    // Each builder shares this one translation of sql::ErroBanco into the command's error, and the
    // text is kept.
    try {
        return leitura(db);
    } catch (const sql::ErroBanco &e) {
        throw ErroComando(e.texto);
    }
}

} // namespace

QByteArray ExportacoesModulo::clientes() const
{
    QStringList l;
    for (const QSqlRecord &r : le(m_db, leClientesExportacao)) {
        QString linha;
        // Columns 0 to 11 are written in leClientesExportacao's order, each followed by ";".
        for (int i = 0; i < 12; ++i)
            linha += campo(r.value(i)) + QLatin1Char(';');
        l << linha;
    }
    return linhas(l);
}

QByteArray ExportacoesModulo::grupos() const
{
    QStringList l;
    // All groups come before all subgroups. A subgroup's third field is the code of its group.
    for (const QSqlRecord &r : le(m_db, leGruposExportacao))
        l << codigoGrupo(r.value(0)) + QLatin1Char(';') + campo(r.value(1)) + QStringLiteral(";;");
    for (const QSqlRecord &r : le(m_db, leSubgruposExportacao))
        l << QStringLiteral("99") + codigoGrupo(r.value(0)) + QLatin1Char(';') + campo(r.value(1)) + QLatin1Char(';')
                 + codigoGrupo(r.value(2)) + QLatin1Char(';');
    return linhas(l);
}

QByteArray ExportacoesModulo::produtos() const
{
    QStringList l;
    for (const QSqlRecord &r : le(m_db, leProdutosExportacao)) {
        QString grupo;
        // Column 4 (subgroup) wins over column 5 (group); when both are blank the field is empty.
        // A subgroup "000003" gives "993".
        if (!r.value(4).toString().trimmed().isEmpty())
            grupo = QStringLiteral("99") + codigoGrupo(r.value(4));
        else if (!r.value(5).toString().trimmed().isEmpty())
            grupo = codigoGrupo(r.value(5));
        l << campo(r.value(0)) + QLatin1Char(';') + campo(r.value(1)) + QLatin1Char(';')
                 + numero(r.value(2).toDouble()) + QLatin1Char(';') + campo(r.value(3)) + QLatin1Char(';') + grupo
                 + QLatin1Char(';');
    }
    return linhas(l);
}

QByteArray ExportacoesModulo::formas(const ListasFormas &formas)
{
    QStringList l;
    // The list's index is the type number written, so the lists' order fixes the types.
    for (int tipo = 0; tipo < formas.size(); ++tipo)
        for (const QString &nome : formas.at(tipo))
            l << campo(nome) + QLatin1Char(';') + QString::number(tipo) + QLatin1Char(';');
    return linhas(l);
}

QByteArray ExportacoesModulo::senhas() const
{
    QStringList l;
    for (const QSqlRecord &r : le(m_db, leSenhasSupervisor))
        l << GeraMD5(r.value(0).toString());
    return linhas(l);
}

void ExportacoesModulo::grava(const QString &nome, const QByteArray &dados, bool soDono) const
{
    QString erro;
    if (!gravaAtomico(m_pasta + QLatin1Char('/') + nome, dados, &erro, soDono))
        throw ErroComando(erro);
}

void ExportacoesModulo::exportaClientes() const { grava(QStringLiteral("Clientes.txt"), clientes()); }

void ExportacoesModulo::exportaTudo(const ListasFormas &f) const
{
    // Each builder runs before its grava call, so a failed read throws before that file is
    // touched.
    exportaClientes();
    grava(QStringLiteral("Grupos.txt"), grupos());
    grava(QStringLiteral("Produtos.txt"), produtos());
    grava(QStringLiteral("Formas.txt"), formas(f));
    grava(QStringLiteral("SenhaSup.txt"), senhas(), true);
}

} // namespace corvane::sale::modulo
