// The list of issued NFC-e on a real local database: the period and situation filter (receipts
// and coupons without a note never listed, a consumer sale without a customer listed), the
// legend colours, who authorised a cancellation, and the contingency sending error.
#include "../fixture_caixa.h"

#include "backoffice/notes/tfrmnotasconsumidor.h"
#include "nfce/emission/component/fiscalnfe.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace corvane::backoffice::notes;
using corvane::backoffice::teste::FixtureCaixa;

namespace {

void semeiaNotas(FixtureCaixa &f)
{
    f.exec(QStringLiteral("INSERT INTO ADM (CODIGO, INFO1) VALUES (7, 'SUPERVISORA');"
                          "INSERT INTO CLIENTE (CODIGO, NOME) VALUES (5, 'MARIA DA SILVA')"));
    struct Nota
    {
        const char *codigo, *numero, *data;
        int nfce;          // 0: no note
        int offline;
        const char *cancelada, *protocolo, *erro;
        int cliente, supervisor;
    } notas[] = {
        {"K1", "000101", "2024-05-17", 11, 0, "N", "135240000000001", "", 5, 0},   // authorised, customer
        {"K2", "000102", "2024-05-17", 12, 0, "N", "135240000000002", "", 0, 0},   // consumer sale
        {"K3", "000103", "2024-05-17", 13, 0, "S", "135240000000003", "", 0, 7},   // cancelled
        {"K4", "000104", "2024-05-17", 14, 1, "N", "", "Rejeicao: 539 Duplicidade", 0, 0}, // not sent
        {"K5", "000105", "2024-05-17", 15, 3, "S", "135240000000005", "", 0, 7},   // sent later, then cancelled
        {"K6", "000106", "2024-05-17", 0, 0, "N", "", "", 0, 0},                   // no note
        {"K7", "000107", "2024-05-17", 17, 2, "N", "", "", 0, 0},                  // non-fiscal receipt
        {"K8", "000090", "2024-05-16", 9, 0, "N", "135240000000009", "", 0, 0},    // the day before
    };
    for (const Nota &n : notas)
        f.exec(QStringLiteral("INSERT INTO CUPOM (CODIGO, NUMERO, DATA, HORA, NFCE_SERIE, NFCE_NUM, OFFLINE, "
                              "NFCE_CANCELADA, NFCE_PROTOCOLO, ERRO_CONTINGENCIA, COD_CLIENTE, COD_SUP_AUT, VALOR_TOTAL) "
                              "VALUES ('%1', '%2', '%3', '10:00:00', 1, %4, %5, '%6', '%7', '%8', %9, %10, 12.5)")
                   .arg(QLatin1String(n.codigo), QLatin1String(n.numero), QLatin1String(n.data))
                   .arg(n.nfce ? QString::number(n.nfce) : QStringLiteral("NULL"))
                   .arg(n.offline)
                   .arg(QLatin1String(n.cancelada), QLatin1String(n.protocolo), QLatin1String(n.erro))
                   .arg(n.cliente ? QString::number(n.cliente) : QStringLiteral("NULL"))
                   .arg(n.supervisor ? QString::number(n.supervisor) : QStringLiteral("NULL")));
}

QList<int> numeros(const QList<LinhaNota> &linhas)
{
    QList<int> r;
    for (const LinhaNota &l : linhas)
        r << l.nfceNum;
    return r;
}

} // namespace

TEST(NotasConsumidor, FiltroPorSituacaoEPeriodo)
{
    FixtureCaixa f;
    semeiaNotas(f);
    const NotasStore store(f.db);
    const QDate dia(2024, 5, 17);
    const struct
    {
        Situacao situacao;
        QList<int> esperado;
    } casos[] = {
        {Situacao::Todas, {15, 14, 13, 12, 11}},
        {Situacao::Canceladas, {15, 13}},
        {Situacao::ContingenciaNaoEnviada, {14}},
        {Situacao::EmitidasEmContingencia, {15}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(int(c.situacao));
        EXPECT_EQ(numeros(store.lista(dia, dia, c.situacao)), c.esperado);
    }
    EXPECT_EQ(numeros(store.lista(dia.addDays(-1), dia, Situacao::Todas)), (QList<int>{15, 14, 13, 12, 11, 9}));
}

TEST(NotasConsumidor, CoresSupervisorEErroDeEnvio)
{
    FixtureCaixa f;
    semeiaNotas(f);
    TfrmNotasconsumidor janela(f.ambiente, nullptr, f.db);
    janela.show();
    EXPECT_EQ(janela.grid()->rowCount(), 0);   // empty until "Filtrar"
    janela.ed_inicio()->setDate(QDate(2024, 5, 17));
    janela.ed_fim()->setDate(QDate(2024, 5, 17));
    janela.Filtrar();
    ASSERT_EQ(janela.grid()->rowCount(), 5);
    auto cor = [&](int linha) { return janela.grid()->item(linha, 0)->background().color(); };
    EXPECT_EQ(cor(0), TfrmNotasconsumidor::corLegenda(Legenda::Contingencia));   // cancelled, but sent later
    EXPECT_EQ(cor(1), TfrmNotasconsumidor::corLegenda(Legenda::NaoEnviada));
    EXPECT_EQ(cor(2), TfrmNotasconsumidor::corLegenda(Legenda::Cancelada));
    EXPECT_EQ(cor(3), TfrmNotasconsumidor::corLegenda(Legenda::Autorizada));
    EXPECT_EQ(janela.grid()->item(3, 4)->text(), QString());
    EXPECT_EQ(janela.grid()->item(4, 4)->text(), QStringLiteral("MARIA DA SILVA"));
    EXPECT_EQ(janela.grid()->item(4, 5)->text(), QStringLiteral("12,50"));

    EXPECT_EQ(janela.lb_mensagem()->text(), QStringLiteral("Cancelamento autorizado por: SUPERVISORA"));
    janela.grid()->setCurrentCell(1, 0);
    EXPECT_EQ(janela.lb_mensagem()->text(), QString());
    f.respondeKDialog(true);
    janela.VerErroEnvio();
    janela.grid()->setCurrentCell(3, 0);
    f.respondeKDialog(true);
    janela.VerErroEnvio();
    EXPECT_EQ(f.kdialogs, (QStringList{QStringLiteral("Rejeicao: 539 Duplicidade"), QStringLiteral("NFC-e sem erros!")}));
}

// The buttons act on the current row through the window's own answers (the message dialog here)
// and come back to that row after the list is read again; a cancelled row prints nothing; the
// contingency send is present but not shown.
TEST(NotasConsumidor, BotoesAgemNaLinhaAtualEVoltamAEla)
{
    FixtureCaixa f;
    semeiaNotas(f);
    corvane::nfce::TFiscalNFe fiscal;
    ContextoNotas ctx;
    ctx.codCaixa = 1;
    int configurado = 0;
    ctx.configurar = [&] { ++configurado; };
    TfrmNotasconsumidor janela(f.ambiente, nullptr, f.db);
    janela.usaComponente(fiscal, ctx);
    janela.show();
    EXPECT_FALSE(janela.bt_enviar()->isVisible());
    janela.ed_inicio()->setDate(QDate(2024, 5, 17));
    janela.ed_fim()->setDate(QDate(2024, 5, 17));
    janela.Filtrar();
    ASSERT_EQ(janela.linhas().size(), 5);

    janela.grid()->setCurrentCell(2, 0); // note 13, cancelled
    janela.ImprimirDanfe();
    EXPECT_TRUE(f.kdialogs.isEmpty());
    EXPECT_EQ(configurado, 0);

    janela.grid()->setCurrentCell(3, 0); // note 12: its file is not there
    f.respondeKDialog(true);
    janela.findChild<QPushButton *>(QStringLiteral("bt_imprimir_danfe"))->click();
    ASSERT_EQ(f.kdialogs.size(), 1);
    EXPECT_TRUE(f.kdialogs[0].startsWith(QStringLiteral("Arquivo XML não encontrado"))) << f.kdialogs[0].toStdString();
    EXPECT_EQ(configurado, 1);
    EXPECT_EQ(janela.grid()->currentRow(), 3);
    EXPECT_EQ(janela.linhas().at(janela.grid()->currentRow()).nfceNum, 12);
}
