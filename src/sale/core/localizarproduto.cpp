// SessaoVenda::Localizar_Produto: what was typed or scanned, resolved into one product.
//
// Matching rules, all with bound values (a typed apostrophe, "%" or "_" is just a character):
//  - "3*code" / "2,5x12": the number before the first X (or *) is the quantity;
//  - 8 to 13 characters beginning with "2": a price-embedded scale barcode ("2", the product
//    code in the configured number of digits, the price in positions 8-12) reads that product
//    only, and nothing else is searched (not even when the scale's barcode settings were
//    refused at start-up);
//  - any other text of 8 characters or more: a reference equal to it, an exact barcode (so a
//    13-digit barcode wins over a reference that merely contains its digits), a reference
//    containing it, then a name containing it;
//  - 1 to 7 characters: an integer is an exact barcode, then a product code; other texts are
//    an exact barcode, a reference containing it, then a name containing it (several names
//    open the product search window when the caller allows it);
//  - then the size/colour grid by its exact barcode.
// Inactive products (SITUACAO 1) are never found. A product refused (expired flash promotion,
// empty CSOSN or CFOP, a zero price that would divide) stops at once: no price-table window
// opens for it.
#include "sale/core/sessaovenda.h"

#include "app/consultas.h"
#include "app/globais.h"
#include "app/log.h"
#include "core/money.h"
#include "sale/core/formatos.h"
#include "sale/ui/janelasvenda.h"
#include "sale/store/sqlvenda.h"

#include <QLocale>
#include <QRegularExpression>

#include <optional>

namespace corvane::sale {

namespace {

const QString Colunas = QStringLiteral(
    "CODIGO, NOME, COD_BARRA, REFERENCIA, COR, TAMANHO, GRUPO, SUBGRUPO, UNIDADE, CST, CSOSN, CFOP, ALIQUOTA, "
    "ESTOQUE, PRECO_VENDA, PRECO_PROMOCAO, INICIO_PROMOCAO, FINAL_PROMOCAO, DATA_PROMO_RELAMPAGO, USA_TB_PC, "
    "INVERTE_PRECO_QTD, FOTO");
const QString Ativo = QStringLiteral(" AND (SITUACAO IS NULL OR SITUACAO <> 1)");

// A LIKE pattern that finds `texto` anywhere, upper-cased, its wildcards escaped with "\".
QString contem(const QString &texto)
{
    QString t = texto.toUpper();
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

QString textoDe(const QSqlRecord &r, const char *coluna)
{
    return app::texto(r.value(QLatin1String(coluna)));
}

double numeroDe(const QSqlRecord &r, const char *coluna)
{
    return r.value(QLatin1String(coluna)).toDouble();
}

struct LinhaGrade
{
    int codproduto = 0;
    QString numeracao;
    QString cor;
    QString codbarra;
    double diferenca = 0;
};

class Consultas
{
public:
    explicit Consultas(QSqlDatabase db) : m_db(db) {}

    QList<QSqlRecord> estoque(const QString &onde, const QString &ordem, const QVariant &valor, int maximo = 1)
    {
        return sql::leLinhas(m_db,
                             QStringLiteral("SELECT FIRST %1 ").arg(maximo) + Colunas + QStringLiteral(" FROM ESTOQUE WHERE ")
                                 + onde + Ativo + ordem,
                             {valor}, maximo);
    }
    std::optional<QSqlRecord> primeiro(const QList<QSqlRecord> &linhas)
    {
        if (linhas.isEmpty())
            return std::nullopt;
        return linhas.first();
    }
    std::optional<QSqlRecord> porBarra(const QString &barra)
    {
        return primeiro(estoque(QStringLiteral("COD_BARRA = ?"), QString(), barra));
    }
    std::optional<QSqlRecord> porCodigo(int codigo)
    {
        return primeiro(estoque(QStringLiteral("CODIGO = ?"), QString(), codigo));
    }
    // A reference equal to the text, else the exact barcode: one read (both indexed), the
    // reference first.
    std::optional<QSqlRecord> porReferenciaIgualOuBarra(const QString &texto)
    {
        const QString maiusculo = texto.toUpper();
        return primeiro(sql::leLinhas(
            m_db,
            QStringLiteral("SELECT FIRST 1 ") + Colunas
                + QStringLiteral(" FROM ESTOQUE WHERE (UPPER(REFERENCIA) = ? OR COD_BARRA = ?)") + Ativo
                + QStringLiteral(" ORDER BY CASE WHEN UPPER(REFERENCIA) = ? THEN 0 ELSE 1 END, "
                                 "REFERENCIA, COR, TAMANHO"),
            {maiusculo, texto, maiusculo}, 1));
    }
    std::optional<QSqlRecord> porReferencia(const QString &texto)
    {
        return primeiro(estoque(QStringLiteral("UPPER(REFERENCIA) LIKE ? ESCAPE '\\'"),
                                QStringLiteral(" ORDER BY REFERENCIA, COR, TAMANHO"), contem(texto)));
    }
    QList<QSqlRecord> porNome(const QString &texto, int maximo)
    {
        return estoque(QStringLiteral("UPPER(NOME) LIKE ? ESCAPE '\\'"), QStringLiteral(" ORDER BY NOME"),
                       contem(texto), maximo);
    }
    std::optional<LinhaGrade> porGrade(const QString &texto)
    {
        const QList<QSqlRecord> linhas = sql::leLinhas(
            m_db,
            QStringLiteral("SELECT FIRST 1 CODPRODUTO, NUMERACAO, COR, CODBARRA, DIFERENCA FROM ESTOQUE_GRADE "
                           "WHERE CODBARRA = ?"),
            {texto}, 1);
        if (linhas.isEmpty())
            return std::nullopt;
        const QSqlRecord &r = linhas.first();
        return LinhaGrade{r.value(0).toInt(), textoDe(r, "NUMERACAO"), textoDe(r, "COR"), textoDe(r, "CODBARRA"),
                          numeroDe(r, "DIFERENCA")};
    }

private:
    QSqlDatabase m_db;
};

bool soDigitos(const QString &texto)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    return digitos.match(texto).hasMatch();
}

} // namespace

bool SessaoVenda::Localizar_Produto(const QString &referencia)
{
    PassoVenda passo(*this);
    m_recusa.clear();
    ItemAtual = TItemAtual{};
    try {
        return localiza(referencia);
    } catch (const sql::ErroBanco &e) {
        try {
            app::Log(QStringLiteral("Localizar_Produto: ") + e.message());
        } catch (...) {
        }
        m_recusa = QStringLiteral("ERRO AO LOCALIZAR O PRODUTO! ") + e.message();
        return false;
    }
}

bool SessaoVenda::localiza(const QString &referencia)
{
    Consultas c(m_db);
    JanelasVenda &janelas = janelasVenda();
    const auto pesquisa = [&](const QString &texto) {
        return janelas.pesquisaProduto ? janelas.pesquisaProduto(m_dono, texto) : 0;
    };

    // Quantity prefix.
    QString texto = referencia;
    {
        const QString maiusculo = texto.toUpper();
        int posicao = maiusculo.indexOf(QLatin1Char('X'));
        if (posicao < 0)
            posicao = maiusculo.indexOf(QLatin1Char('*'));
        if (posicao >= 0) {
            QLocale local(QLocale::Portuguese, QLocale::Brazil);
            local.setNumberOptions(QLocale::RejectGroupSeparator);
            bool ok = false;
            const double qtde = local.toDouble(texto.left(posicao), &ok);
            if (ok) {
                ItemAtual.qtde = qtde;
                texto = texto.mid(posicao + 1);
            }
        }
    }

    std::optional<QSqlRecord> produto;
    std::optional<LinhaGrade> grade;
    double totalBalanca = 0;

    if (texto.isEmpty()) {
        const int codigo = pesquisa(texto);
        if (codigo >= 1)
            produto = c.porCodigo(codigo);
        if (!produto)
            return false;
    } else if (texto.size() >= 8) {
        if (texto.startsWith(QLatin1Char('2')) && texto.size() <= 13) {
            // "2", the product code in BalancaDigitos digits, then the price in cents at
            // positions 8-12; only that product is looked for. A text too short to hold the
            // whole price field, or settings refused at start-up, find nothing.
            if (!BalancaCodigoValido || texto.size() < 12 || !soDigitos(texto.left(12)))
                return false;
            const int codigo = texto.mid(1, BalancaDigitos).toInt();
            const int centavos = texto.mid(7, 5).toInt();
            produto = c.porBarra(QString::number(codigo));
            if (!produto)
                return false;
            totalBalanca = centavos / 100.0;
        } else {
            produto = c.porReferenciaIgualOuBarra(texto);
            if (!produto)
                produto = c.porReferencia(texto);
            if (!produto)
                produto = c.primeiro(c.porNome(texto, 1));
            if (!produto)
                grade = c.porGrade(texto);
        }
    } else {
        if (soDigitos(texto)) {
            produto = c.porBarra(texto);
            if (!produto)
                produto = c.porCodigo(texto.toInt());
        } else {
            produto = c.porBarra(texto);
            if (!produto)
                produto = c.porReferencia(texto);
            if (!produto) {
                const QList<QSqlRecord> nomes = c.porNome(texto, 2);
                if (nomes.size() == 1) {
                    produto = nomes.first();
                } else if (nomes.size() >= 2) {
                    ItemAtual.codproduto = 0;
                    if (LocalizaComJanela != 1) {
                        produto = nomes.first();
                    } else {
                        const int codigo = pesquisa(texto);
                        if (codigo >= 1)
                            produto = c.porCodigo(codigo);
                        if (!produto)
                            return false;
                    }
                }
            }
        }
        if (!produto)
            grade = c.porGrade(texto);
    }

    if (grade)
        produto = c.porCodigo(grade->codproduto); // an inactive or missing product is not found
    if (!produto)
        return false;
    const QSqlRecord &r = *produto;

    // Refusals come before anything is asked of the operator.
    const QVariant relampago = r.value(QStringLiteral("DATA_PROMO_RELAMPAGO"));
    if (!relampago.isNull()) {
        const QDateTime limite = relampago.toDateTime();
        if (limite.isValid() && limite.date().year() > 1900 && limite < agora()) {
            m_recusa = QStringLiteral("PRODUTO FORA DE DATA DE PROMOÇÃO");
            Imprime_display(m_recusa, CorMensagem::Vermelho);
            return false;
        }
    }
    if (textoDe(r, "CSOSN").trimmed().isEmpty() || textoDe(r, "CFOP").trimmed().isEmpty())
        return false;

    TItemAtual &i = ItemAtual;
    if (grade) {
        i.produto = textoDe(r, "NOME") + QLatin1Char(' ') + grade->numeracao;
        i.codbarra = grade->codbarra;
        i.unitario = grade->diferenca;
        i.cor = grade->cor;
        i.grade = true;
    } else {
        i.produto = textoDe(r, "NOME");
        i.codbarra = textoDe(r, "COD_BARRA");
        i.unitario = numeroDe(r, "PRECO_VENDA");
        i.cor = textoDe(r, "COR");
    }
    i.grupo = textoDe(r, "GRUPO");
    i.subgrupo = textoDe(r, "SUBGRUPO");
    i.unidade = textoDe(r, "UNIDADE");
    i.codproduto = r.value(QStringLiteral("CODIGO")).toInt();
    i.cst = textoDe(r, "CST");
    i.aliquota = numeroDe(r, "ALIQUOTA");
    i.estoque = numeroDe(r, "ESTOQUE");
    i.tamanho = textoDe(r, "TAMANHO");
    i.csosn = textoDe(r, "CSOSN");
    i.promocao = false;
    i.desconto = 0;
    i.acrescimo = 0;

    if (textoDe(r, "USA_TB_PC").trimmed().toUpper() == QLatin1String("SIM") && janelas.tabelaPreco) {
        const std::optional<double> preco = janelas.tabelaPreco(m_dono, i.codproduto, i.produto);
        if (preco)
            i.unitario = *preco;
    }

    const double precoPromocao = numeroDe(r, "PRECO_PROMOCAO");
    // A missing start is the till's zero date (the promotion runs until its end); a missing end
    // never includes the business date.
    const QDate inicio = r.value(QStringLiteral("INICIO_PROMOCAO")).toDate();
    const QDate fim = r.value(QStringLiteral("FINAL_PROMOCAO")).toDate();
    if (precoPromocao > 0 && fim.isValid() && (!inicio.isValid() || inicio <= DataMovimento)
        && DataMovimento <= fim) {
        i.unitario = precoPromocao;
        i.promocao = true;
    }

    // A quantity derived from a money amount needs a price to divide by.
    const bool inverte = r.value(QStringLiteral("INVERTE_PRECO_QTD")).toInt() == 1;
    if ((totalBalanca > 0 || inverte) && i.unitario <= 0) {
        m_recusa = TextoPrecoZerado;
        return false;
    }
    // Values are rounded as they are computed: the quantity to its three decimals, the unit
    // price to the catalogue's precision and the total by the ABNT rule to the terminal's
    // decimals, so that the screen, the receipt, CUPOM_ITEM_TEMP and the note hold one amount.
    const int casas = app::globais().CasasDecimais;
    i.unitario = core::arredondaABNT(i.unitario, core::CasasUnitario);
    if (totalBalanca > 0) {
        i.total = core::arredondaABNT(totalBalanca, casas);
        i.qtde = core::arredondaABNT(i.total / i.unitario, core::CasasQuantidade);
    } else if (inverte) {
        // The typed number is the amount to sell.
        i.total = core::arredondaABNT(i.qtde, casas);
        i.qtde = core::arredondaABNT(i.total / i.unitario, core::CasasQuantidade);
    } else {
        i.qtde = core::arredondaABNT(i.qtde, core::CasasQuantidade);
        i.total = core::arredondaABNT(i.qtde * i.unitario, casas);
    }

    definirFormato(casas == 3 && core::temTerceiraCasa(i.total) ? 3 : 2);

    const QVariant foto = r.value(QStringLiteral("FOTO"));
    FotoProduto = foto.isNull() ? QByteArray() : foto.toByteArray();
    emit fotoMudou();
    return true;
}

} // namespace corvane::sale
