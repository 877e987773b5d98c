// The sales report window on a real local database seeded with two days of coupons: the list
// by period, situation and operator (a cancelled coupon, a consumer sale without a customer,
// an operator whose row is gone, a non-fiscal receipt that never shows, two operators whose
// names a LIKE would mix up), the colours and the cancellation's supervisor, and the printed
// report (golden text) whose sums count active coupons only.
#include "../fixture_caixa.h"

#include "backoffice/till/tfrmcupom_menu.h"
#include "core/money.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::backoffice::till;
using corvane::backoffice::teste::FixtureCaixa;

namespace {

struct FixtureVendas : FixtureCaixa
{
    FixtureVendas()
    {
        exec(QStringLiteral("INSERT INTO ADM (CODIGO, INFO1, INFO3) VALUES (10, 'ANA_PAULA', '3');"
                            "INSERT INTO ADM (CODIGO, INFO1, INFO3) VALUES (11, 'ANAXPAULA', '3');"
                            "INSERT INTO ADM (CODIGO, INFO1, INFO3) VALUES (12, 'GERENTE', '1');"
                            "INSERT INTO CLIENTE (CODIGO, NOME) VALUES (1, 'MARIA DA SILVA')"));
        struct Cupom
        {
            const char *codigo, *numero, *data;
            int cancelado, nfce;
            const char *cliente;
            double total, pago, troco, desconto, acrescimo;
            int operador;
            const char *supervisor;
            int offline;
        } cupons[] = {
            {"V0100", "000100", "2024-05-15", 0, 100, "1", 11.00, 11.00, 0, 0, 0, 10, "NULL", 0},
            {"V0101", "000101", "2024-05-16", 0, 101, "1", 50.00, 50.00, 0, 0, 0, 10, "NULL", 0},
            {"V0102", "000102", "2024-05-17", 0, 102, "NULL", 30.10, 40.00, 9.90, 1.00, 0, 10, "NULL", 0},
            {"V0103", "000103", "2024-05-17", 1, 103, "1", 20.00, 20.00, 0, 0, 0, 11, "12", 0},
            {"V0104", "000104", "2024-05-17", 0, 104, "NULL", 15.25, 15.25, 0, 0, 0.25, 11, "NULL", 3},
            {"V0105", "000105", "2024-05-17", 0, 0, "NULL", 99.00, 99.00, 0, 0, 0, 10, "NULL", 2},
            {"V0106", "000106", "2024-05-17", 0, 106, "NULL", 7.00, 7.00, 0, 0, 0, 77, "NULL", 0},
        };
        for (const Cupom &c : cupons)
            exec(QStringLiteral("INSERT INTO CUPOM (CODIGO, NUMERO, DATA, CANCELADO, NFCE_NUM, NFCE_SERIE, COD_CLIENTE, "
                                "VALOR_TOTAL, VALOR_PAGO, VALOR_TROCO, VALOR_DESCONTO, VALOR_ACRESCIMO, COD_OPERADOR, "
                                "COD_SUP_AUT, OFFLINE) VALUES ('%1', '%2', '%3', %4, %5, 1, %6, %7, %8, %9, %10, %11, "
                                "%12, %13, %14)")
                     .arg(QLatin1String(c.codigo), QLatin1String(c.numero), QLatin1String(c.data))
                     .arg(c.cancelado)
                     .arg(c.nfce)
                     .arg(QLatin1String(c.cliente))
                     .arg(c.total)
                     .arg(c.pago)
                     .arg(c.troco)
                     .arg(c.desconto)
                     .arg(c.acrescimo)
                     .arg(c.operador)
                     .arg(QLatin1String(c.supervisor))
                     .arg(c.offline));
        QDir().mkpath(pasta.path() + QStringLiteral("/Report"));
        QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/report/Vendas.fr3"), pasta.path() + QStringLiteral("/Report/Vendas.fr3"));
    }

    std::unique_ptr<TfrmCupom_Menu> janela()
    {
        auto j = std::make_unique<TfrmCupom_Menu>(ambiente, nullptr, db);
        j->show();
        j->ed_inicio()->setDate(QDate(2024, 5, 16));
        j->ed_fim()->setDate(QDate(2024, 5, 17));
        return j;
    }
};

QStringList codigos(const QList<CupomRelatorio> &cupons)
{
    QStringList out;
    for (const CupomRelatorio &c : cupons)
        out << c.codigo;
    return out;
}

QString texto(const report::PreparedReport &r)
{
    QStringList linhas;
    for (const report::PreparedPage &p : r.pages)
        for (const report::PreparedLine &l : p.lines)
            linhas << (l.kind == report::PreparedLine::Kind::Rule ? QString(r.columns, l.ruleChar)
                                                                  : (l.bold ? QStringLiteral("*") : QStringLiteral(" ")) + l.text);
    return linhas.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString golden(const QString &nome, const QString &atual)
{
    QFile f(QStringLiteral(CORVANE_SOURCE_DIR "/tests/backoffice/till/golden/") + nome);
    if (qEnvironmentVariableIsSet("CORVANE_ATUALIZAR_GOLDEN") && f.open(QIODevice::WriteOnly))
        f.write(atual.toUtf8());
    f.close();
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(RelatorioVendas, ListaPorPeriodoSituacaoEOperador)
{
    FixtureVendas f;
    auto j = f.janela();
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Cupons Fiscais"));
    // Operators only (INFO3 3), by name, after "Todos".
    QStringList operadores;
    for (int i = 0; i < j->cb_operador()->count(); ++i)
        operadores << j->cb_operador()->itemText(i);
    EXPECT_EQ(operadores, (QStringList{QStringLiteral("Todos"), QStringLiteral("ANAXPAULA"), QStringLiteral("ANA_PAULA")}));
    EXPECT_EQ(j->cb_operador()->currentIndex(), 0);

    struct Caso
    {
        int situacao;
        int operador; // index in the box
        QStringList esperados;
        double cancelado;
    } casos[] = {
        // Newest first; the non-fiscal receipt V0105 never, the consumer sales and the coupon of
        // an operator without a row always.
        {0, 0, {"V0106", "V0104", "V0103", "V0102", "V0101"}, 20.00},
        {1, 0, {"V0106", "V0104", "V0102", "V0101"}, 0},
        {2, 0, {"V0103"}, 20.00},
        // One operator's coupons only, though the other's name matches hers as a LIKE pattern.
        {0, 2, {"V0102", "V0101"}, 0},
        {0, 1, {"V0104", "V0103"}, 20.00},
        {1, 1, {"V0104"}, 0},
    };
    for (const Caso &c : casos) {
        j->cb_situacao()->setCurrentIndex(c.situacao);
        j->cb_operador()->setCurrentIndex(c.operador);
        j->Filtrar();
        EXPECT_EQ(codigos(j->cupons()), c.esperados) << c.situacao << "/" << c.operador;
        EXPECT_DOUBLE_EQ(j->totalCancelado(), c.cancelado);
        EXPECT_EQ(j->grid()->rowCount(), c.esperados.size());
        // Filtering twice gives the same total.
        j->Filtrar();
        EXPECT_DOUBLE_EQ(j->totalCancelado(), c.cancelado);
    }

    j->cb_situacao()->setCurrentIndex(0);
    j->cb_operador()->setCurrentIndex(0);
    j->Filtrar();
    QTableWidget *g = j->grid();
    EXPECT_EQ(g->item(0, 3)->text(), QString());              // consumer sale
    EXPECT_EQ(g->item(0, 7)->text(), QString());              // operator's row gone
    EXPECT_EQ(g->item(2, 3)->text(), QStringLiteral("MARIA DA SILVA"));
    EXPECT_EQ(g->item(3, 4)->text(), QStringLiteral("1,00"));
    EXPECT_EQ(g->item(3, 6)->text(), QStringLiteral("30,10"));
    EXPECT_EQ(g->item(2, 0)->background().color(), QColor(0xFF, 0x91, 0x91));
    EXPECT_EQ(g->item(1, 0)->background().color(), QColor(0xBB, 0xFF, 0xBB));
    EXPECT_TRUE(j->lb_mensagem()->text().isEmpty());
    g->setCurrentCell(2, 0);
    EXPECT_EQ(j->lb_mensagem()->text(), QStringLiteral("Cancelamento autorizado por: GERENTE"));
    g->setCurrentCell(3, 0);
    EXPECT_TRUE(j->lb_mensagem()->text().isEmpty());
}

TEST(RelatorioVendas, RelatorioImpressoSomaSoAsAtivas)
{
    FixtureVendas f;
    auto j = f.janela();
    std::optional<report::PreparedReport> impresso;
    j->visualizar = [&](const report::PreparedReport &r) { impresso = r; };
    j->Imprimir();
    ASSERT_TRUE(impresso.has_value());
    const QString t = texto(*impresso);
    EXPECT_EQ(t, golden(QStringLiteral("relatorio_vendas.txt"), t));

    // The sums equal their rows: the active coupons listed, the cancelled one apart.
    double ativas = 0, descontos = 0;
    for (const CupomRelatorio &c : j->cupons())
        if (c.cancelado == 0) {
            ativas += c.valorTotal;
            descontos += c.valorDesconto;
        }
    EXPECT_TRUE(t.contains(QStringLiteral("R$ ") + core::formataValor(ativas, 2))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("R$ ") + core::formataValor(descontos, 2)));
    EXPECT_TRUE(t.contains(QStringLiteral("Canceladas")) && t.contains(QStringLiteral("R$ 20,00")));
    EXPECT_EQ(ativas, 102.35);

    // Without the template the operator is told, and nothing is shown.
    QFile::remove(f.pasta.path() + QStringLiteral("/Report/Vendas.fr3"));
    impresso.reset();
    j->Imprimir();
    EXPECT_FALSE(impresso.has_value());
    ASSERT_EQ(f.mensagens().size(), 1);
    EXPECT_TRUE(f.mensagens().first().contains(QStringLiteral("Vendas.fr3"))) << f.mensagens().first().toStdString();
}

// The preview the window opens fits the screen it shows on: its page's width, and no taller
// than the screen's room (a 900-pixel window on a 768-pixel screen hid its buttons' row end).
TEST(RelatorioVendas, PreviaCabeNaTela)
{
    FixtureVendas f;
    auto j = f.janela();
    QRect previa, area;
    f.dialogos.queueForm([&](QDialog &form) {
        form.show();
        previa = form.frameGeometry();
        area = form.screen()->availableGeometry();
        return int(QDialog::Rejected);
    });
    j->Imprimir();
    ASSERT_TRUE(previa.isValid());
    EXPECT_TRUE(area.contains(previa)) << previa.height() << " > " << area.height();
    EXPECT_GE(previa.width(), 300); // an 80 mm page at 4 pixels a millimetre
}
