/*
 * Runs the sale's customer searches over CLIENTE left-joined to MUNICIPIOS. Each public search
 * builds a WHERE clause and bound values and passes them to le. le appends the fixed ordering by
 * name then code, reads every matching row with no row cap, and maps the named columns into
 * LinhaCliente. Typed text reaches LIKE only through escapa, so wildcard characters in it match
 * literally.
 */
#include "sale/store/clientestore.h"

#include "platform/database/consultas.h"
#include "sale/store/sqlvenda.h"

#include <QRegularExpression>
#include <QSqlRecord>

#include <limits>

namespace corvane::sale {

namespace {

// The customer's city joined by name and state: the same city name exists in several states,
// and a city missing from MUNICIPIOS leaves the code empty instead of dropping the customer.
const QString Selecao = QStringLiteral(
    "SELECT C.CODIGO, C.NOME, C.CPF, C.ENDERECO, C.END_NUM, C.COMPLEMENTO, C.BAIRRO, C.CIDADE, C.UF, C.CEP, "
    "C.TELEFONE1, C.TELEFONE2, C.TELEFONE3, C.SITUACAO, C.OBS, C.LIMITE, C.UTILIZADO, C.DISPONIVEL, "
    "C.ATUALIZADO, C.PRECOAPRAZO, C.PRECOAVISTA, M.CODIGO_MUNICIPIO "
    "FROM CLIENTE C LEFT JOIN MUNICIPIOS M ON (M.DESCRICAO = C.CIDADE AND M.UF = C.UF) ");

// `texto` with the LIKE wildcards and the escape character escaped by "\".
QString escapa(const QString &texto)
{
    // The backslash is doubled first, because escaping it after % or _ would double the
    // backslashes those steps add; e.g. "10%_a" becomes "10\%\_a".
    QString t = texto;
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return t;
}

bool inteiro(const QString &texto)
{
    // At most nine digits are allowed, so the later toInt cannot overflow: 999999999 still fits an
    // int.
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,9}$"));
    return re.match(texto).hasMatch();
}

QString txt(const QSqlRecord &r, const char *coluna)
{
    return db::texto(r.value(QLatin1String(coluna)));
}

} // namespace

QList<LinhaCliente> ClienteStore::le(const QString &onde, const QVariantList &valores) const
{
    QList<LinhaCliente> linhas;
    // Every matching row is read, with no cap on their number.
    for (const QSqlRecord &r : sql::leLinhas(m_db, Selecao + onde + QStringLiteral(" ORDER BY C.NOME, C.CODIGO"),
                                             valores, std::numeric_limits<int>::max())) {
        LinhaCliente c;
        c.codigo = r.value(QStringLiteral("CODIGO")).toInt();
        c.nome = txt(r, "NOME");
        c.cpf = txt(r, "CPF");
        c.endereco = txt(r, "ENDERECO");
        c.endNum = txt(r, "END_NUM");
        c.complemento = txt(r, "COMPLEMENTO");
        c.bairro = txt(r, "BAIRRO");
        c.cidade = txt(r, "CIDADE");
        c.uf = txt(r, "UF");
        c.cep = txt(r, "CEP");
        c.telefone1 = txt(r, "TELEFONE1");
        c.telefone2 = txt(r, "TELEFONE2");
        c.telefone3 = txt(r, "TELEFONE3");
        c.situacao = txt(r, "SITUACAO");
        c.obs = txt(r, "OBS");
        c.atualizado = txt(r, "ATUALIZADO");
        c.limite = r.value(QStringLiteral("LIMITE")).toDouble();
        c.utilizado = r.value(QStringLiteral("UTILIZADO")).toDouble();
        c.disponivel = r.value(QStringLiteral("DISPONIVEL")).toDouble();
        c.precoAPrazo = r.value(QStringLiteral("PRECOAPRAZO")).toDouble();
        c.precoAVista = r.value(QStringLiteral("PRECOAVISTA")).toDouble();
        c.codigoMunicipio = txt(r, "CODIGO_MUNICIPIO");
        linhas << c;
    }
    return linhas;
}

QList<LinhaCliente> ClienteStore::LocalizarCliente(const QString &texto) const
{
    if (texto.isEmpty())
        return {};
    // The text is upper-cased before escaping and gets a trailing %, e.g. "ana_" binds "ANA\_%"
    // and matches names that begin with ANA_.
    QList<LinhaCliente> linhas = le(QStringLiteral("WHERE UPPER(COALESCE(C.NOME, '')) LIKE ? ESCAPE '\\'"),
                                    {escapa(texto.toUpper()) + QLatin1Char('%')});
    // The code search runs only when no name matched and the text is all digits.
    if (linhas.isEmpty() && inteiro(texto))
        linhas = le(QStringLiteral("WHERE C.CODIGO = ?"), {texto.toInt()});
    // The CPF search is exact, using the text as typed, neither upper-cased nor trimmed.
    if (linhas.isEmpty())
        linhas = le(QStringLiteral("WHERE C.CPF = ?"), {texto});
    return linhas;
}

QList<LinhaCliente> ClienteStore::Pesquisa(const QString &texto) const
{
    // The columns are concatenated before matching, so a hit may span two of them, e.g. the end of
    // a name joined to the start of the CPF. An empty text binds "%%" and lists every customer.
    return le(QStringLiteral("WHERE COALESCE(C.NOME, '') || COALESCE(C.CPF, '') || COALESCE(C.TELEFONE1, '') || "
                             "COALESCE(C.TELEFONE2, '') || COALESCE(C.TELEFONE3, '') "
                             "LIKE ? ESCAPE '\\'"),
              {QLatin1Char('%') + escapa(texto) + QLatin1Char('%')});
}

std::optional<LinhaCliente> ClienteStore::cliente(int codigo) const
{
    // When several rows share the code, the first in name order is returned.
    const QList<LinhaCliente> linhas = le(QStringLiteral("WHERE C.CODIGO = ?"), {codigo});
    if (linhas.isEmpty())
        return std::nullopt;
    return linhas.first();
}

} // namespace corvane::sale
