/*
 * Builds the till-closing summaries from the payment rows, sums and non-fiscal groups that a
 * FechamentoStore answers for a period. Payment rows are first merged into Grupo entries by form,
 * and by salesperson or type when asked. The summaries then walk those groups and append labelled
 * rows to a Grade: SANGRIA and SUPRIMENTO are treated as drawer movements, cash as net of change,
 * and other forms at face value. The detailed summary also fills a JSON record of the closing and
 * returns it as compact text beside the rows. Amounts are rounded to 2 places with arredondaABNT
 * where they are compared or written to the record.
 */
#include "backoffice/till/resumofechamento.h"

#include "core/money.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <algorithm>
#include <array>
#include <tuple>

namespace corvane::backoffice::till {

namespace {

// The cash form type, and the last type, which collects any type outside 0..10.
constexpr int TipoDinheiro = 0;
constexpr int TipoOutras = 10;

// NFC-e payment code of each payment-form type (types 9 and 10 share "99").
constexpr std::array<const char *, 11> CodigoPagamento{"01", "02", "03", "04", "05", "10",
                                                       "11", "12", "13", "99", "99"};

// Form names are compared trimmed and upper-cased, so " sangria" matches "SANGRIA".
QString normaliza(const QString &forma)
{
    return forma.trimmed().toUpper();
}

// The payment rows of one form (per salesperson when grouped), summed over the coupons.
struct Grupo
{
    QString forma;
    int formaTipo = -1;
    int codVendedor = 0;
    QString nomeVendedor;
    double total = 0;
    double troco = 0;         // each coupon's change once
    int quantidade = 0;
};

QList<Grupo> agrupa(const QList<PagamentoCupom> &pagamentos, bool porVendedor, bool porTipo)
{
    // QMap keeps the groups sorted by key: salesperson code, then form name, then type. A
    // dimension that was not asked for is keyed as 0, so its rows merge.
    QMap<std::tuple<int, QString, int>, Grupo> grupos;
    for (const PagamentoCupom &p : pagamentos) {
        Grupo &g = grupos[{porVendedor ? p.codVendedor : 0, p.forma, porTipo ? p.formaTipo : 0}];
        // The descriptive fields are overwritten by each row. A merged group keeps the type,
        // salesperson and name of its last row; for example, with porTipo false, two types of one
        // form become one group carrying the later type.
        g.forma = p.forma;
        g.formaTipo = p.formaTipo;
        g.codVendedor = p.codVendedor;
        g.nomeVendedor = p.nomeVendedor;
        g.total += p.valor;
        g.troco += p.troco;
        g.quantidade += p.linhas;
    }
    return grupos.values();
}

// The drawer's cash: the cash type, or a form named "DINHEIRO" whatever its type. The change
// of a coupon comes out of its cash and out of nothing else.
bool ehDinheiro(const Grupo &g)
{
    // A form named DINHEIRO of some other type is still treated as cash, so its change is taken
    // off.
    return g.formaTipo == TipoDinheiro || normaliza(g.forma) == QLatin1String("DINHEIRO");
}

double arredonda(double v)
{
    return core::arredondaABNT(v, 2);
}

// Collects the summary rows in order; each helper appends one LinhaResumo with its own pair of
// flags.
class Grade
{
public:
    QList<LinhaResumo> linhas;

    void vazia() { linhas << LinhaResumo{}; }
    void cabecalho(const QString &t) { linhas << LinhaResumo{t, {}, true, false}; }
    void linha(const QString &t, const QString &v) { linhas << LinhaResumo{t, v, false, false}; }
    void total(const QString &t, const QString &v) { linhas << LinhaResumo{t, v, true, true}; }
    void rotuloNegrito(const QString &t, const QString &v) { linhas << LinhaResumo{t, v, true, false}; }
};

// Running amounts of a section of the detailed summary.
struct Totais
{
    // Indexed by form type 0..10; out-of-range types are already folded into 10.
    std::array<double, 11> porTipo{};
    // Every sales form, cash included, apart from SANGRIA and SUPRIMENTO.
    double outras = 0;
    double suprimentos = 0;
    double sangrias = 0;
    // dinheiro and vendasDinheiro receive the same amounts. The detailed summary starts the drawer
    // from the first and prints the second as its own line.
    double dinheiro = 0;
    double vendasDinheiro = 0;
};

// The rows of the sales (or cancellations) by form; answers whether there was any.
bool secaoFormas(Grade &grade, const QList<Grupo> &grupos, bool porVendedor, const QString &cabecalho,
                 const QString &prefixoVendedor, Totais &t)
{
    // When grouped by salesperson there is no section heading. A heading is written each time the
    // salesperson code changes instead, which needs the groups sorted by salesperson first.
    if (!porVendedor)
        grade.cabecalho(cabecalho);
    std::optional<int> vendedor;
    for (const Grupo &g : grupos) {
        if (porVendedor && vendedor != g.codVendedor) {
            vendedor = g.codVendedor;
            grade.cabecalho(prefixoVendedor + g.nomeVendedor);
        }
        // Example: a formaTipo of -1 or of 14 is counted under type 10.
        const int tipo = g.formaTipo >= 0 && g.formaTipo <= TipoOutras ? g.formaTipo : TipoOutras;
        const QString nome = normaliza(g.forma);
        const QString qtd = QStringLiteral("(%1) ").arg(g.quantidade);
        // Withdrawals and supplies are net of change and go only to their own totals, never to
        // porTipo or outras.
        if (nome == QLatin1String("SANGRIA")) {
            const double v = g.total - g.troco;
            t.sangrias += v;
            grade.linha(g.forma + QStringLiteral(" (-)"), qtd + valorResumo(-v));
        } else if (nome == QLatin1String("SUPRIMENTO")) {
            const double v = g.total - g.troco;
            t.suprimentos += v;
            grade.linha(g.forma + QStringLiteral(" (+)"), qtd + valorResumo(v));
        } else if (ehDinheiro(g)) {
            // Example: 100.00 received in cash with 12.50 of change counts as 87.50.
            const double v = g.total - g.troco;
            t.porTipo[size_t(tipo)] += v;
            t.outras += v;
            t.dinheiro += v;
            t.vendasDinheiro += v;
            grade.linha(g.forma + QStringLiteral(" (+)"), qtd + valorResumo(v));
        } else {
            // Other forms count at full value; no change is taken from them.
            t.porTipo[size_t(tipo)] += g.total;
            t.outras += g.total;
            grade.linha(g.forma, qtd + valorResumo(g.total));
        }
    }
    // True when any group existed, even if every amount was zero.
    return !grupos.isEmpty();
}

QJsonArray entradasPagamento(const std::array<double, 11> &porTipo)
{
    QJsonArray entradas;
    for (size_t tipo = 0; tipo < porTipo.size(); ++tipo) {
        // Each type is rounded first, and only positive amounts are written.
        const double v = arredonda(porTipo[tipo]);
        if (v > 0)
            entradas.append(QJsonObject{{QStringLiteral("tPag"), QLatin1String(CodigoPagamento[tipo])},
                                        {QStringLiteral("vPag"), v}});
    }
    return entradas;
}

// Keeps the digits only; for example, "Caixa 03" becomes "03".
QString soNumeros(const QString &texto)
{
    QString digitos;
    for (const QChar c : texto)
        if (c.isDigit())
            digitos += c;
    return digitos;
}

} // namespace

QString valorResumo(double valor)
{
    return core::formataValor(valor, 2, false);
}

FechamentoDetalhado MontaFechamentoDetalhado(const FechamentoStore &store, const Periodo &periodo,
                                             const DadosRegistro &dados)
{
    Grade grade;
    QJsonObject registro;
    registro.insert(QStringLiteral("cnpj"), soNumeros(dados.cnpj));
    // The moment is converted to UTC and written with milliseconds and a "Z" suffix.
    registro.insert(QStringLiteral("data_fechamento"),
                    dados.momento.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")));
    // A till code with no digits gives 0.
    registro.insert(QStringLiteral("numero_caixa"), soNumeros(dados.caixa).toLongLong());
    registro.insert(QStringLiteral("nome_operador"), dados.operador);

    // Sales by form.
    Totais vendas;
    // Sorts by salesperson code when grouping by salesperson, then by form name. stable_sort keeps
    // the map's type order among groups with the same form.
    auto ordena = [&](QList<Grupo> grupos) {
        std::stable_sort(grupos.begin(), grupos.end(), [&](const Grupo &a, const Grupo &b) {
            if (dados.agrupaVendedor && a.codVendedor != b.codVendedor)
                return a.codVendedor < b.codVendedor;
            return a.forma < b.forma;
        });
        return grupos;
    };
    // Sales are keyed by type as well, so one form name under two types shows as two rows.
    secaoFormas(grade, ordena(agrupa(store.pagamentos(periodo, false), dados.agrupaVendedor, true)),
                dados.agrupaVendedor, QStringLiteral("Vendas - Formas de Pagamento"),
                QStringLiteral("Vendas - Operador "), vendas);
    // The store's coupon total minus what the forms account for. Example: a total of 500.00
    // against forms of 450.00, with no supply or withdrawal, leaves 50.00 of "Cupons sem Formas",
    // which is counted under type 10.
    const double semFormas =
        arredonda(store.somaValorTotal(periodo, false) - (vendas.outras + vendas.suprimentos - vendas.sangrias));
    if (semFormas != 0) {
        grade.rotuloNegrito(QStringLiteral("Cupons sem Formas"), valorResumo(semFormas));
        vendas.porTipo[TipoOutras] += semFormas;
    }
    grade.total(QStringLiteral("Total"), valorResumo(vendas.outras + semFormas));
    grade.total(QStringLiteral("Sub-Total"),
                valorResumo(vendas.outras + vendas.suprimentos - vendas.sangrias + semFormas));
    registro.insert(QStringLiteral("finalizadoras"), entradasPagamento(vendas.porTipo));

    // Cash operations of the till (every operator's).
    grade.vazia();
    grade.cabecalho(QStringLiteral("Operações em Caixa"));
    QJsonArray movimento;
    // The drawer starts from cash sales net of change and then moves with every non-fiscal group.
    double dinheiro = vendas.dinheiro;
    for (const GrupoNaoFiscal &g :
         store.naoFiscal(periodo, false, true, FechamentoStore::OperadorNaoFiscal::Nenhum)) {
        movimento.append(QJsonObject{{QStringLiteral("tMov"), g.descricao}, {QStringLiteral("vMov"), arredonda(g.valor)}});
        const QString nome = normaliza(g.descricao);
        // Only a withdrawal is subtracted; supplies and any other description are added.
        if (nome == QLatin1String("SANGRIA")) {
            dinheiro -= g.valor;
            grade.linha(g.descricao + QStringLiteral(" (-)"), valorResumo(-g.valor));
        } else if (nome == QLatin1String("SUPRIMENTO")) {
            dinheiro += g.valor;
            grade.linha(g.descricao + QStringLiteral(" (+)"), valorResumo(g.valor));
        } else {
            dinheiro += g.valor;
            grade.linha(g.descricao, valorResumo(g.valor));
        }
    }
    // This line is printed after the movements, but its amount was already in the starting figure.
    grade.linha(QStringLiteral("DINHEIRO (+)"), valorResumo(vendas.vendasDinheiro));
    grade.total(QStringLiteral("TOTAL EM DINHEIRO"), valorResumo(dinheiro));

    // Cancellations.
    grade.vazia();
    Totais cancelados;
    // Cancellations use a Totais of their own, so they never touch the sales or drawer figures.
    const bool houveCancelados = secaoFormas(
        grade, ordena(agrupa(store.pagamentos(periodo, true), dados.agrupaVendedor, true)), dados.agrupaVendedor,
        QStringLiteral("Cancelamentos - Formas de Pagamento"), QStringLiteral("Cancelamentos - Operador "), cancelados);
    // With no cancelled payment rows the section writes nothing and skips the remainder check.
    if (houveCancelados) {
        const double semFinalizar = arredonda(store.somaValorTotal(periodo, true)
                                              - (cancelados.outras + cancelados.suprimentos - cancelados.sangrias));
        if (semFinalizar != 0) {
            grade.rotuloNegrito(QStringLiteral("Cancelados sem finalizar"), valorResumo(semFinalizar));
            cancelados.porTipo[TipoOutras] += semFinalizar;
        }
        grade.rotuloNegrito(QStringLiteral("Total Cancelamentos"),
                            valorResumo(cancelados.outras + cancelados.suprimentos - cancelados.sangrias
                                        + semFinalizar));
    }
    // Written even with no cancellations; it is then an empty array.
    registro.insert(QStringLiteral("cancelamentos"), entradasPagamento(cancelados.porTipo));

    // Discounts and surcharges.
    grade.vazia();
    grade.cabecalho(QStringLiteral("Descontos e acrescimos"));
    const DescontosAcrescimos da = store.descontosAcrescimos(periodo);
    registro.insert(QStringLiteral("total_descontos"), arredonda(da.desconto));
    registro.insert(QStringLiteral("total_acrescimo"), arredonda(da.acrescimo));
    // Discounts are shown as negative; the total is surcharges minus discounts.
    grade.linha(QStringLiteral("Descontos"), valorResumo(-da.desconto));
    grade.linha(QStringLiteral("Acrescimo"), valorResumo(da.acrescimo));
    grade.total(QStringLiteral("Total"), valorResumo(da.acrescimo - da.desconto));

    // QJsonObject keeps its keys sorted, so inserting this key here does not change the text's
    // order.
    registro.insert(QStringLiteral("movimento_caixa"), movimento);

    // Product counters.
    grade.vazia();
    grade.cabecalho(QStringLiteral("Brivanta Vendas"));
    static const std::array<const char *, 5> Produtos{"Copos M", "Copos G", "Salada de Frutas Simples",
                                                      "Salada de Frutas Premium", "Trio"};
    // The counts line up by index with the five names; each goes into the record with a value of
    // 0.
    const std::array<int, 5> contagens = store.contadoresProdutos(periodo);
    QJsonArray produtos;
    int soma = 0;
    for (size_t i = 0; i < Produtos.size(); ++i) {
        const QString nome = QString::fromUtf8(Produtos[i]);
        produtos.append(QJsonObject{{QStringLiteral("descricao"), nome},
                                    {QStringLiteral("quantidade"), contagens[i]},
                                    {QStringLiteral("valor"), 0}});
        grade.linha(nome, QString::number(contagens[i]));
        soma += contagens[i];
    }
    grade.total(QStringLiteral("Total"), QString::number(soma));
    registro.insert(QStringLiteral("brv_vendas"), produtos);

    return {grade.linhas, QString::fromUtf8(QJsonDocument(registro).toJson(QJsonDocument::Compact))};
}

// The drawer's cash alone: cash sales net of change, plus every non-fiscal group, with withdrawals
// subtracted and rounded once at the end. This matches TOTAL EM DINHEIRO of the detailed summary.
double DinheiroEmCaixa(const FechamentoStore &store, const Periodo &periodo)
{
    double dinheiro = 0;
    for (const Grupo &g : agrupa(store.pagamentos(periodo, false), false, true)) {
        const QString nome = normaliza(g.forma);
        if (nome != QLatin1String("SANGRIA") && nome != QLatin1String("SUPRIMENTO") && ehDinheiro(g))
            dinheiro += g.total - g.troco;
    }
    for (const GrupoNaoFiscal &g : store.naoFiscal(periodo, false, true, FechamentoStore::OperadorNaoFiscal::Nenhum))
        dinheiro += normaliza(g.descricao) == QLatin1String("SANGRIA") ? -g.valor : g.valor;
    return arredonda(dinheiro);
}

// The simple summary merges forms by salesperson and name but not by type. It lists them at face
// value and takes the period's change off once, in rows of its own.
QList<LinhaResumo> MontaFechamentoSimples(const FechamentoStore &store, const Periodo &periodo)
{
    Grade grade;
    const double troco = store.somaTroco(periodo);
    double formas = 0, suprimentos = 0, sangrias = 0;

    auto linhasFormas = [&](const QList<Grupo> &grupos) {
        for (const Grupo &g : grupos) {
            const QString nome = normaliza(g.forma);
            if (nome == QLatin1String("SANGRIA")) {
                sangrias += g.total;
                grade.linha(g.forma + QStringLiteral(" (-)"), valorResumo(-g.total));
            } else if (nome == QLatin1String("SUPRIMENTO")) {
                suprimentos += g.total;
                grade.linha(g.forma + QStringLiteral(" (+)"), valorResumo(g.total));
            } else {
                formas += g.total;
                grade.linha(g.forma, valorResumo(g.total));
            }
        }
    };

    grade.vazia();
    grade.cabecalho(QStringLiteral("Formas de Pgto Vendas"));
    const QList<PagamentoCupom> pagamentos = store.pagamentos(periodo, false);
    // Groups come in map order, by salesperson and then by form; no salesperson headings are
    // written.
    linhasFormas(agrupa(pagamentos, true, false));
    grade.total(QStringLiteral("Total"), valorResumo(formas));
    grade.total(QStringLiteral("Troco (-)"), valorResumo(-troco));
    // Example: forms 300.00, supply 50.00, withdrawal 80.00 and change 20.00 give a Sub-Total of
    // 250.00.
    grade.total(QStringLiteral("Sub-Total"), valorResumo(formas + suprimentos - sangrias - troco));
    grade.vazia();

    // The drawer: cash and refund payments, then every supply, withdrawal and other non-fiscal
    // row, each counted (two withdrawals of one amount are two withdrawals).
    grade.cabecalho(QStringLiteral("Resumo - Dinheiro em Caixa"));
    // Sums by exact form or description text; ordem holds each key once.
    QMap<QString, double> caixa;
    QStringList ordem;
    auto soma = [&](const QString &forma, double valor) {
        if (!caixa.contains(forma))
            ordem << forma;
        caixa[forma] += valor;
    };
    for (const PagamentoCupom &p : pagamentos) {
        const QString nome = normaliza(p.forma);
        // Payment rows are taken one by one, ungrouped; only forms named DINHEIRO or DEVOLUÇÃO
        // count.
        if (nome == QLatin1String("DINHEIRO") || nome == QStringLiteral("DEVOLUÇÃO"))
            soma(p.forma, p.valor);
    }
    for (const GrupoNaoFiscal &g :
         store.naoFiscal(periodo, false, true, FechamentoStore::OperadorNaoFiscal::CodOperador))
        soma(g.descricao, g.valor);
    // Sorted by exact text, so "Dinheiro" and "DINHEIRO" would stay separate lines.
    std::sort(ordem.begin(), ordem.end());
    double totalCaixa = 0;
    for (const QString &forma : ordem) {
        const double total = caixa.value(forma);
        const QString nome = normaliza(forma);
        if (nome == QLatin1String("SANGRIA")) {
            totalCaixa -= total;
            grade.linha(forma + QStringLiteral(" (-)"), valorResumo(-total));
        } else if (nome == QLatin1String("SUPRIMENTO")) {
            totalCaixa += total;
            grade.linha(forma + QStringLiteral(" (+)"), valorResumo(total));
        } else {
            // The change left the drawer out of the cash it came with.
            const double saida = nome == QLatin1String("DINHEIRO") ? troco : 0;
            totalCaixa += total;
            grade.linha(forma, valorResumo(total - saida));
        }
    }
    grade.total(QStringLiteral("TOTAL EM DINHEIRO"), valorResumo(totalCaixa - troco));

    const QList<Grupo> cancelados = agrupa(store.pagamentos(periodo, true), true, false);
    if (!cancelados.isEmpty()) {
        grade.vazia();
        grade.cabecalho(QStringLiteral("Formas de Pgto Canceladas"));
        // Reset so that Total Cancelamentos counts only the cancelled forms, without SANGRIA or
        // SUPRIMENTO.
        formas = 0;
        linhasFormas(cancelados);
        grade.rotuloNegrito(QStringLiteral("Total Cancelamentos"), valorResumo(formas));
    }
    return grade.linhas;
}

QList<LinhaGrade> ResumoNaoFiscal(const FechamentoStore &store, const Periodo &periodo)
{
    QList<LinhaGrade> linhas;
    for (const GrupoNaoFiscal &g :
         store.naoFiscal(periodo, true, false, FechamentoStore::OperadorNaoFiscal::CodVendedor))
        linhas << LinhaGrade{g.indice.rightJustified(2, QLatin1Char('0')), g.descricao, g.valor};
    return linhas;
}

QList<LinhaGrade> ResumoFormas(const FechamentoStore &store, const Periodo &periodo, bool liquido)
{
    QList<LinhaGrade> linhas;
    QMap<QString, double> porForma;
    // Groups by type, then merges them by exact name, so a form under several types becomes one
    // line. With liquido, cash forms are net of change.
    for (const Grupo &g : agrupa(store.pagamentos(periodo, false), false, true))
        porForma[g.forma] += liquido && ehDinheiro(g) ? g.total - g.troco : g.total;
    for (auto it = porForma.cbegin(); it != porForma.cend(); ++it)
        linhas << LinhaGrade{QString::number(linhas.size() + 1), it.key(), arredonda(it.value())};
    return linhas;
}

} // namespace corvane::backoffice::till
