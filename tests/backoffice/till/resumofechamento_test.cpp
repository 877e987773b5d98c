// The till closing's summaries on a real local database seeded with a day of sales.
#include "dia_de_vendas.h"

#include "backoffice/till/fechamentostore.h"
#include "backoffice/till/resumofechamento.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace corvane::backoffice::till;
using corvane::backoffice::teste::FixtureCaixa;
using corvane::backoffice::teste::semeia;

namespace {

// Builds a period from 08:00 on 17 May 2024, covering the seeded day; with no operator every
// operator's rows are counted, and dia(4) keeps operator 4, whose only sale is the 30,00 crediário
// one.
Periodo dia(std::optional<int> operador = std::nullopt)
{
    const QDateTime inicio(QDate(2024, 5, 17), QTime(8, 0));
    // addSecs of 24 × 3600 ends the period at exactly 08:00 on 18 May, one full day after its
    // start.
    return {inicio, inicio.addSecs(24 * 3600), operador};
}

using Linha = std::pair<QString, QString>;

// Reduces summary lines to label and value pairs, so the whole section can be compared at once
// while the bold flags are checked separately.
QList<Linha> textos(const QList<LinhaResumo> &linhas)
{
    QList<Linha> r;
    for (const LinhaResumo &l : linhas)
        r << Linha{l.rotulo, l.valor};
    return r;
}

// Closing data: a CNPJ with punctuation, till "001", the operator's name, a local closing time of
// 21:30:15.250, and false for grouping by salesperson, which VendasPorVendedor turns on.
DadosRegistro dados()
{
    return {QStringLiteral("12.345.678/0001-95"), QStringLiteral("001"), QStringLiteral("JOAO CAIXA"),
            QDateTime(QDate(2024, 5, 17), QTime(21, 30, 15, 250)), false};
}

// Parses the record and reports a parse error along with the raw text; EXPECT rather than ASSERT
// is used because gtest's ASSERT cannot return a value from a non-void helper.
QJsonObject le(const QString &registro)
{
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(registro.toUtf8(), &erro);
    EXPECT_EQ(erro.error, QJsonParseError::NoError) << registro.toStdString();
    return doc.object();
}

// Builds the expected tPag/vPag array in the order given, which matters because QJsonArray
// equality compares element by element.
QJsonArray pagamentos(std::initializer_list<std::pair<const char *, double>> entradas)
{
    QJsonArray a;
    for (const auto &[codigo, valor] : entradas)
        a.append(QJsonObject{{QStringLiteral("tPag"), QLatin1String(codigo)}, {QStringLiteral("vPag"), valor}});
    return a;
}

} // namespace

TEST(FechamentoDetalhado, SecoesDoDiaSemCancelado)
{
    FixtureCaixa f;
    semeia(f);
    // All operators over the whole day, with the default data, so sales are not grouped by
    // salesperson.
    const FechamentoDetalhado r = MontaFechamentoDetalhado(FechamentoStore(f.db), dia(), dados());
    const QList<Linha> esperado = {
        {"Vendas - Formas de Pagamento", ""},
        {"CARTAO CREDITO", "(1) 50,00"},
        {"CREDIARIO", "(1) 30,00"},
        {"DINHEIRO (+)", "(3) 105,00"},     // 130 paid, 25 of change: C5's change once for two rows
        {"VALE PRESENTE", "(1) 12,00"},     // salesperson without an ADM row still counted
        {"Cupons sem Formas", "7,00"},
        {"Total", "204,00"},
        {"Sub-Total", "204,00"},
        {"", ""},
        {"Operações em Caixa", ""},
        {"SANGRIA (-)", "-60,00"},          // two withdrawals of 30
        {"SUPRIMENTO (+)", "100,00"},
        {"DINHEIRO (+)", "105,00"},
        {"TOTAL EM DINHEIRO", "145,00"},
        {"", ""},
        {"Cancelamentos - Formas de Pagamento", ""},
        {"DINHEIRO (+)", "(1) 40,00"},
        {"Total Cancelamentos", "40,00"},
        {"", ""},
        {"Descontos e acrescimos", ""},
        {"Descontos", "-5,00"},
        {"Acrescimo", "2,00"},
        {"Total", "-3,00"},
        {"", ""},
        {"Brivanta Vendas", ""},
        {"Copos M", "1"},                   // the cancelled coupon's cup is not counted
        {"Copos G", "0"},
        {"Salada de Frutas Simples", "1"},  // nor the cancelled item
        {"Salada de Frutas Premium", "0"},
        {"Trio", "0"},
        {"Total", "2"},
    };
    EXPECT_EQ(textos(r.linhas), esperado);
    // The withdrawal's check of the drawer adds the cash as this total does.
    EXPECT_DOUBLE_EQ(DinheiroEmCaixa(FechamentoStore(f.db), dia()), 145.0);
    // Headers bold in their label, totals in both cells.
    EXPECT_TRUE(r.linhas[0].negritoRotulo && !r.linhas[0].negritoValor);
    // Row 6 is the first "Total" (204,00): header at 0, four forms at 1 to 4, and "Cupons sem
    // Formas" at 5.
    EXPECT_TRUE(r.linhas[6].negritoRotulo && r.linhas[6].negritoValor);
    EXPECT_FALSE(r.linhas[1].negritoRotulo);

    const QJsonObject js = le(r.registro);
    // Only the digits of "12.345.678/0001-95" are kept.
    EXPECT_EQ(js.value("cnpj").toString(), QStringLiteral("12345678000195"));
    // The local time 21:30:15.250 is expected as 00:30:15.250 UTC on the next day, three hours
    // later, with milliseconds kept.
    EXPECT_EQ(js.value("data_fechamento").toString(), QStringLiteral("2024-05-18T00:30:15.250Z"));
    // The till number "001" is recorded as the number 1, not as text.
    EXPECT_TRUE(js.value("numero_caixa").isDouble());
    EXPECT_EQ(js.value("numero_caixa").toInt(), 1);
    EXPECT_EQ(js.value("nome_operador").toString(), QStringLiteral("JOAO CAIXA"));
    // 105 + 50 + 30 + 12 + 7 = 204; cash is net of change, and the coupons without forms are
    // recorded under code 99 like the gift voucher.
    EXPECT_EQ(js.value("finalizadoras").toArray(),
              pagamentos({{"01", 105}, {"03", 50}, {"05", 30}, {"99", 12}, {"99", 7}}));
    EXPECT_EQ(js.value("cancelamentos").toArray(), pagamentos({{"01", 40}}));
    EXPECT_EQ(js.value("total_descontos").toDouble(), 5);
    EXPECT_EQ(js.value("total_acrescimo").toDouble(), 2);
    const QJsonArray movimento = js.value("movimento_caixa").toArray();
    ASSERT_EQ(movimento.size(), 2);
    // Withdrawals are recorded as a positive 60, although the summary line shows -60,00.
    EXPECT_EQ(movimento[0].toObject(), (QJsonObject{{"tMov", "SANGRIA"}, {"vMov", 60}}));
    EXPECT_EQ(movimento[1].toObject(), (QJsonObject{{"tMov", "SUPRIMENTO"}, {"vMov", 100}}));
    const QJsonArray produtos = js.value("brv_vendas").toArray();
    // One entry for each of the five product rows in the summary, with the same descriptions.
    ASSERT_EQ(produtos.size(), 5);
    EXPECT_EQ(produtos[2].toObject(),
              (QJsonObject{{"descricao", "Salada de Frutas Simples"}, {"quantidade", 1}, {"valor", 0}}));
    // The finalizadoras sum to the "Total" row.
    double soma = 0;
    for (const QJsonValue &v : js.value("finalizadoras").toArray())
        soma += v.toObject().value("vPag").toDouble();
    // The recorded payment values add up to the same 204 as the summary's Total row.
    EXPECT_DOUBLE_EQ(soma, 204);
}

TEST(FechamentoDetalhado, OperadorSoVeSuasVendasEPeriodoVazioDaRegistroVazio)
{
    FixtureCaixa f;
    semeia(f);
    // Operator 4 only: the crediário sale, with no cash and no cancellations.
    const FechamentoDetalhado r = MontaFechamentoDetalhado(FechamentoStore(f.db), dia(4), dados());
    const QList<Linha> linhas = textos(r.linhas);
    // Another operator's sales never appear as coupons without forms.
    EXPECT_EQ(linhas.mid(0, 4), (QList<Linha>{{"Vendas - Formas de Pagamento", ""},
                                              {"CREDIARIO", "(1) 30,00"},
                                              {"Total", "30,00"},
                                              {"Sub-Total", "30,00"}}));
    const QJsonObject js = le(r.registro);
    EXPECT_EQ(js.value("finalizadoras").toArray(), pagamentos({{"05", 30}}));
    EXPECT_EQ(js.value("cancelamentos").toArray(), QJsonArray());
    // The 2,00 surcharge still appears, so the seeded surcharge is on operator 4's own coupon.
    EXPECT_EQ(js.value("total_acrescimo").toDouble(), 2);

    // Moving both ends five days later gives 22 to 23 May, where the seed has no rows.
    Periodo vazio = dia();
    vazio.inicio = vazio.inicio.addDays(5);
    vazio.fim = vazio.fim.addDays(5);
    const QJsonObject nada = le(MontaFechamentoDetalhado(FechamentoStore(f.db), vazio, dados()).registro);
    EXPECT_EQ(nada.value("finalizadoras").toArray(), QJsonArray());
    EXPECT_EQ(nada.value("movimento_caixa").toArray(), QJsonArray());
    // Even with no sales the product list keeps its entries, each with quantity 0, so the array is
    // not empty.
    EXPECT_EQ(nada.value("brv_vendas").toArray()[0].toObject().value("quantidade").toInt(), 0);
}

TEST(FechamentoDetalhado, VendasPorVendedor)
{
    FixtureCaixa f;
    semeia(f);
    DadosRegistro d = dados();
    // Groups sales by salesperson instead of giving a single payment section.
    d.agrupaVendedor = true;
    const QList<Linha> linhas = textos(MontaFechamentoDetalhado(FechamentoStore(f.db), dia(), d).linhas);
    // The salesperson with no ADM row forms a group with an empty name, and the coupons without
    // forms are listed after the last group.
    EXPECT_EQ(linhas.mid(0, 8), (QList<Linha>{{"Vendas - Operador JOAO CAIXA", ""},
                                              {"CARTAO CREDITO", "(1) 50,00"},
                                              {"DINHEIRO (+)", "(3) 105,00"},
                                              {"Vendas - Operador MARIA", ""},
                                              {"CREDIARIO", "(1) 30,00"},
                                              {"Vendas - Operador ", ""},
                                              {"VALE PRESENTE", "(1) 12,00"},
                                              {"Cupons sem Formas", "7,00"}}));
}

TEST(FechamentoSimples, SecoesDoDia)
{
    FixtureCaixa f;
    semeia(f);
    // Gross figures: cash 130 before change, so Total 222 = 50 + 130 + 30 + 12, less change 25
    // gives 197, and cash in the drawer is 105 − 60 + 100 = 145.
    const QList<Linha> esperado = {
        {"", ""},
        {"Formas de Pgto Vendas", ""},
        {"CARTAO CREDITO", "50,00"},
        {"DINHEIRO", "130,00"},
        {"CREDIARIO", "30,00"},
        {"VALE PRESENTE", "12,00"},
        {"Total", "222,00"},
        {"Troco (-)", "-25,00"},
        {"Sub-Total", "197,00"},
        {"", ""},
        {"Resumo - Dinheiro em Caixa", ""},
        {"DINHEIRO", "105,00"},
        {"SANGRIA (-)", "-60,00"},          // both withdrawals of 30
        {"SUPRIMENTO (+)", "100,00"},
        {"TOTAL EM DINHEIRO", "145,00"},
        {"", ""},
        {"Formas de Pgto Canceladas", ""},
        {"DINHEIRO", "40,00"},
        {"Total Cancelamentos", "40,00"},
    };
    EXPECT_EQ(textos(MontaFechamentoSimples(FechamentoStore(f.db), dia())), esperado);

    // The operator's own payments and non-fiscal rows only; no cancellation section.
    const QList<Linha> maria = textos(MontaFechamentoSimples(FechamentoStore(f.db), dia(4)));
    EXPECT_EQ(maria.mid(7), (QList<Linha>{{"Resumo - Dinheiro em Caixa", ""},
                                           {"SANGRIA (-)", "-30,00"},
                                           {"TOTAL EM DINHEIRO", "-30,00"}}));
}

TEST(FechamentoGrades, OutrosEFormas)
{
    FixtureCaixa f;
    semeia(f);
    const FechamentoStore store(f.db);
    // Formats each grid row as id|description|value, with the value in the summaries' number
    // format.
    auto linhas = [](const QList<LinhaGrade> &grade) {
        QStringList r;
        for (const LinhaGrade &l : grade)
            r << QStringLiteral("%1|%2|%3").arg(l.id, l.descricao, valorResumo(l.valor));
        return r;
    };
    // The receipt of 5,00 appears in this grid but in neither summary; the withdrawals are
    // positive here, 60 for both and 30 for operator 4.
    EXPECT_EQ(linhas(ResumoNaoFiscal(store, dia())),
              (QStringList{"RG|RECEBIMENTO|5,00", "SG|SANGRIA|60,00", "SU|SUPRIMENTO|100,00"}));
    EXPECT_EQ(linhas(ResumoNaoFiscal(store, dia(4))), (QStringList{"SG|SANGRIA|30,00"}));
    // With true, cash is net of change (105); with false it is the gross 130, as in the simple
    // closing.
    EXPECT_EQ(linhas(ResumoFormas(store, dia(), true)),
              (QStringList{"1|CARTAO CREDITO|50,00", "2|CREDIARIO|30,00", "3|DINHEIRO|105,00",
                           "4|VALE PRESENTE|12,00"}));
    EXPECT_EQ(linhas(ResumoFormas(store, dia(), false)).at(2), QStringLiteral("3|DINHEIRO|130,00"));
}

TEST(FechamentoStore, GravaORegistro)
{
    FixtureCaixa f;
    const QString registro = QStringLiteral("{\"cnpj\":\"1\"}");
    // Inserting the same record twice must give two rows with different CODIGO values.
    FechamentoStore(f.db).insereFechamento(registro);
    FechamentoStore(f.db).insereFechamento(registro);
    const QList<QSqlRecord> linhas = f.linhas(QStringLiteral("SELECT CODIGO, JSON, EX, ERRO_ENVIO FROM FECHAMENTOS ORDER BY CODIGO"));
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_NE(linhas[0].value(0), linhas[1].value(0));
    EXPECT_EQ(linhas[0].value(1).toString(), registro);
    // A new record is stored with EX 0 and an empty, non-null ERRO_ENVIO.
    EXPECT_EQ(linhas[0].value(2).toInt(), 0);
    EXPECT_EQ(linhas[0].value(3).toString(), QString());
    EXPECT_FALSE(linhas[0].value(3).isNull());
}
