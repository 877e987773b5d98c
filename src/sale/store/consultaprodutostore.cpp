/*
 * Reads the product search's rows from ESTOQUE for a typed text, and the touch-mode group and
 * product lists. LocalizarProduto picks the search by the text's shape and hands a condition, an
 * ordering and one bound value to le. le adds the active-product filter, reads every row and fills
 * each LinhaConsultaProduto. It chooses the second column by m_coluna and the price by the
 * promotion rule for m_dataMovimento.
 */
#include "sale/store/consultaprodutostore.h"

#include "platform/database/consultas.h"
#include "sale/store/sqlvenda.h"

#include <QRegularExpression>
#include <QSqlRecord>

#include <limits>

namespace corvane::sale {

namespace {

const QString Colunas = QStringLiteral(
    "CODIGO, COD_BARRA, REFERENCIA, TAMANHO, COR, NOME, UNIDADE, PRECO_VENDA, PRECO_PROMOCAO, INICIO_PROMOCAO, "
    "FINAL_PROMOCAO, ESTOQUE, ST, ALIQUOTA, IAT, IPPT");

// A LIKE pattern for texts that begin with `texto`, upper-cased, its wildcards escaped with "\".
QString comeca(const QString &texto)
{
    // Upper-casing comes before escaping, and the backslash is escaped first; e.g. "ab%" gives
    // "AB\%%".
    QString t = texto.toUpper();
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return t + QLatin1Char('%');
}

bool inteiro(const QString &texto)
{
    // Any number of digits matches here; LocalizarProduto only reaches this check with fewer than
    // 8 characters, so its toInt fits.
    static const QRegularExpression re(QStringLiteral("^[0-9]+$"));
    return re.match(texto).hasMatch();
}

QString txt(const QSqlRecord &r, const char *coluna)
{
    return db::texto(r.value(QLatin1String(coluna)));
}

} // namespace

ProvedorConsultaProduto::ProvedorConsultaProduto(QSqlDatabase db, QDate dataMovimento, int coluna)
    : m_db(db), m_dataMovimento(dataMovimento), m_coluna(coluna)
{
}

QList<LinhaConsultaProduto> ProvedorConsultaProduto::le(const QString &onde, const QString &ordem,
                                                        const QVariant &valor) const
{
    // The active-product filter is appended right after the caller's condition and before its
    // ordering clause.
    const QList<QSqlRecord> registros = sql::leLinhas(
        m_db, QStringLiteral("SELECT ") + Colunas + QStringLiteral(" FROM ESTOQUE WHERE ") + onde
                  + sql::FiltroProdutoAtivo + ordem,
        {valor}, std::numeric_limits<int>::max());
    QList<LinhaConsultaProduto> linhas;
    for (const QSqlRecord &r : registros) {
        LinhaConsultaProduto l;
        l.codigo = r.value(QStringLiteral("CODIGO")).toInt();
        // Any value other than 1 and 2, including 0, shows the barcode.
        switch (m_coluna) {
        case 1:
            l.segundaColuna = txt(r, "REFERENCIA");
            break;
        case 2:
            l.segundaColuna = txt(r, "REFERENCIA") + QLatin1Char('/') + txt(r, "TAMANHO") + QLatin1Char('/')
                              + txt(r, "COR");
            break;
        default:
            l.segundaColuna = txt(r, "COD_BARRA");
            break;
        }
        l.nome = txt(r, "NOME");
        l.unidade = txt(r, "UNIDADE");
        l.preco = r.value(QStringLiteral("PRECO_VENDA")).toDouble();
        const double promocao = r.value(QStringLiteral("PRECO_PROMOCAO")).toDouble();
        const QDate inicio = r.value(QStringLiteral("INICIO_PROMOCAO")).toDate();
        const QDate fim = r.value(QStringLiteral("FINAL_PROMOCAO")).toDate();
        // The same period rule as the lookup, so the price shown is the price the item gets.
        if (promocao > 0 && fim.isValid() && (!inicio.isValid() || inicio <= m_dataMovimento)
            && m_dataMovimento <= fim)
            l.preco = promocao;
        l.estoque = r.value(QStringLiteral("ESTOQUE")).toDouble();
        l.st = txt(r, "ST");
        l.aliquota = r.value(QStringLiteral("ALIQUOTA")).toDouble();
        l.iat = txt(r, "IAT");
        l.ippt = txt(r, "IPPT");
        linhas << l;
    }
    return linhas;
}

std::optional<QList<LinhaConsultaProduto>> ProvedorConsultaProduto::LocalizarProduto(const QString &referencia) const
{
    // A text of 8 or more characters gives nullopt, which is distinct from an empty list of rows.
    if (referencia.size() >= 8)
        return std::nullopt;
    if (inteiro(referencia)) {
        // An all-digit text is tried as a barcode, compared as text, and then as a product code;
        // it is never tried as a reference or a name.
        QList<LinhaConsultaProduto> linhas = le(QStringLiteral("COD_BARRA = ?"), QString(), referencia);
        if (linhas.isEmpty())
            linhas = le(QStringLiteral("CODIGO = ?"), QString(), referencia.toInt());
        return linhas;
    }
    const QString padrao = comeca(referencia);
    QList<LinhaConsultaProduto> linhas = le(QStringLiteral("UPPER(REFERENCIA) LIKE ? ESCAPE '\\'"),
                                            QStringLiteral(" ORDER BY REFERENCIA, COR, TAMANHO"), padrao);
    // The name search reuses the same prefix pattern when no reference matched.
    if (linhas.isEmpty())
        linhas = le(QStringLiteral("UPPER(NOME) LIKE ? ESCAPE '\\'"), QStringLiteral(" ORDER BY NOME"), padrao);
    return linhas;
}

QList<QPair<int, QString>> ProvedorConsultaProduto::grupos() const
{
    QList<QPair<int, QString>> r;
    for (const QSqlRecord &g : sql::leLinhas(m_db, QStringLiteral("SELECT CODIGO, GRUPO FROM GRUPO ORDER BY GRUPO"),
                                             {}, std::numeric_limits<int>::max()))
        r.append({g.value(0).toInt(), db::texto(g.value(1))});
    return r;
}

QList<QPair<int, QString>> ProvedorConsultaProduto::produtosDoGrupo(int grupo) const
{
    QList<QPair<int, QString>> r;
    // The group code is bound zero-padded to six characters, e.g. 42 becomes "000042".
    const QString codigo = QString::number(grupo).rightJustified(6, QLatin1Char('0'));
    for (const QSqlRecord &p :
         sql::leLinhas(m_db, QStringLiteral("SELECT NOME, CODIGO FROM ESTOQUE WHERE GRUPO = ? ORDER BY NOME"),
                       {codigo}, std::numeric_limits<int>::max()))
        r.append({p.value(1).toInt(), db::texto(p.value(0))});
    return r;
}

} // namespace corvane::sale
