// The payment-form report on a real local database: the amounts by form, type and day of this
// terminal's active coupons and supplies (two equal payments count twice; a cancelled coupon,
// another terminal and another period never), the report's lines (golden text) with a total
// per form and type, a failed step repeated on Yes and ended on No, the fiscal printer's model
// 0 that never prints, and the report on the receipt printer recorded as a NAO_FISCAL row.
#include "../fixture_caixa.h"

#include "backoffice/till/tfrmmeios_pagamento.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::backoffice::till;
using corvane::backoffice::teste::FixtureCaixa;

namespace {

// M1 and M2 are active CX001 coupons on the 17th. M3 is cancelled, M4 belongs to CX002, M5 lies
// outside the period, and M6 falls on the 16th. S1 is the supply that payment row F8 points to.
struct FixtureMeios : FixtureCaixa
{
    FixtureMeios()
    {
        struct Cupom
        {
            const char *codigo, *ecf, *data;
            int cancelado;
        } cupons[] = {
            {"M1", "CX001", "2024-05-17", 0}, {"M2", "CX001", "2024-05-17", 0}, {"M3", "CX001", "2024-05-17", 1},
            {"M4", "CX002", "2024-05-17", 0}, {"M5", "CX001", "2024-05-10", 0}, {"M6", "CX001", "2024-05-16", 0},
        };
        // Coupon totals are 0, so every expected sum comes from the CUPOM_FORMA values alone.
        for (const Cupom &c : cupons)
            exec(QStringLiteral("INSERT INTO CUPOM (CODIGO, ECF, DATA, CANCELADO, VALOR_TOTAL) VALUES ('%1', '%2', '%3', %4, 0)")
                     .arg(QLatin1String(c.codigo), QLatin1String(c.ecf), QLatin1String(c.data))
                     .arg(c.cancelado));
        exec(QStringLiteral("INSERT INTO NAO_FISCAL (CODIGO, ECF, DATA, INDICE, DESCRICAO, VALOR) "
                            "VALUES ('S1', 'CX001', '2024-05-17', 'SU', 'SUPRIMENTO', 100)"));
        struct Forma
        {
            const char *cupom, *forma, *tipo;
            double valor;
        } formas[] = {
            {"M1", "DINHEIRO", "CUPOM NAO FISCAL", 10.00},      {"M2", "DINHEIRO", "CUPOM NAO FISCAL", 10.00},
            {"M1", "CARTAO CREDITO", "CUPOM NAO FISCAL", 25.50}, {"M3", "DINHEIRO", "CUPOM NAO FISCAL", 99.00},
            {"M4", "DINHEIRO", "CUPOM NAO FISCAL", 77.00},       {"M5", "DINHEIRO", "CUPOM NAO FISCAL", 55.00},
            {"M6", "DINHEIRO", "CUPOM NAO FISCAL", 4.25},        {"S1", "DINHEIRO", "SUPRIMENTO", 100.00},
        };
        int n = 0;
        // Payment rows are numbered F1 to F8 in array order.
        for (const Forma &f : formas)
            exec(QStringLiteral("INSERT INTO CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, TIPO, VALOR) VALUES ('F%1', '%2', '%3', "
                                "'%4', %5)")
                     .arg(++n)
                     .arg(QLatin1String(f.cupom), QLatin1String(f.forma), QLatin1String(f.tipo))
                     .arg(f.valor));
        // The report design is copied into the temporary program folder's Report directory before
        // any window opens.
        QDir().mkpath(pasta.path() + QStringLiteral("/Report"));
        QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/report/RelatorioGerencial.fr3"),
                    pasta.path() + QStringLiteral("/Report/RelatorioGerencial.fr3"));
    }
};

// A management report that keeps its lines and fails the steps it is told to, once each.
struct RelatorioGravado : RelatorioGerencial
{
    // Each line that succeeded, in order; the title passed to abre is stored in brackets so it
    // stands apart from body lines.
    QStringList linhas;
    QStringList falhas; // texts (or "abre", "fecha") whose next attempt fails
    bool fechado = false;

    // removeOne drops only the first match, so a step listed once fails once and succeeds on its
    // retry.
    QString responde(const QString &passo)
    {
        if (falhas.removeOne(passo))
            return QStringLiteral("ERRO");
        return QStringLiteral("OK");
    }
    QString abre(const QString &texto) override
    {
        const QString r = responde(QStringLiteral("abre"));
        if (r == QLatin1String("OK"))
            linhas << QStringLiteral("[") + texto + QStringLiteral("]");
        return r;
    }
    QString linha(const QString &texto) override
    {
        const QString r = responde(texto);
        if (r == QLatin1String("OK"))
            linhas << texto;
        return r;
    }
    QString fecha() override
    {
        const QString r = responde(QStringLiteral("fecha"));
        // fechado is true only when the close step succeeded.
        fechado = r == QLatin1String("OK");
        return r;
    }
    // Fixed numbers that the tests expect back as coo, gnf and grg.
    QString numeroCupom() override { return QStringLiteral("000123"); }
    QString operacoesNaoFiscais() override { return QStringLiteral("000045"); }
    QString contadorRelatorio() override { return QStringLiteral("0007"); }
};

// When CORVANE_ATUALIZAR_GOLDEN is set, the current text is written over the file first, so the
// comparison passes. If the file cannot be read, the function returns an empty string and the
// comparison fails.
QString golden(const QString &nome, const QString &atual)
{
    QFile f(QStringLiteral(CORVANE_SOURCE_DIR "/tests/backoffice/till/golden/") + nome);
    if (qEnvironmentVariableIsSet("CORVANE_ATUALIZAR_GOLDEN") && f.open(QIODevice::WriteOnly))
        f.write(atual.toUtf8());
    // Closed and reopened read-only, so the check reads what is now on disk.
    f.close();
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(MeiosPagamento, SomasPorFormaTipoEDiaDoTerminal)
{
    FixtureMeios f;
    // Period 16 to 17 May, terminal CX001.
    const QList<LinhaMeioPagamento> l =
        MeiosPagamentoStore(f.db).lista(QDate(2024, 5, 16), QDate(2024, 5, 17), QStringLiteral("CX001"));
    QStringList textos;
    for (const LinhaMeioPagamento &x : l)
        textos << x.forma + u'|' + x.tipo + u'|' + x.data.toString(Qt::ISODate) + u'|' + QString::number(x.total, 'f', 2);
    // M3 (cancelled, 99), M4 (CX002, 77) and M5 (the 10th, 55) are left out. M6's 4.25 is the only
    // cash on the 16th. The rows come ordered by form, then type, then date.
    EXPECT_EQ(textos, (QStringList{QStringLiteral("CARTAO CREDITO|CUPOM NAO FISCAL|2024-05-17|25.50"),
                                   QStringLiteral("DINHEIRO|CUPOM NAO FISCAL|2024-05-16|4.25"),
                                   // the two equal payments of M1 and M2 both count
                                   QStringLiteral("DINHEIRO|CUPOM NAO FISCAL|2024-05-17|20.00"),
                                   QStringLiteral("DINHEIRO|SUPRIMENTO|2024-05-17|100.00")}));
}

TEST(MeiosPagamento, LinhasDoRelatorioTotaisPorGrupoEPassosRepetidos)
{
    FixtureMeios f;
    const QList<LinhaMeioPagamento> l =
        MeiosPagamentoStore(f.db).lista(QDate(2024, 5, 16), QDate(2024, 5, 17), QStringLiteral("CX001"));
    RelatorioGravado r;
    // The second detail line fails once: Yes prints it again, with the total block before it.
    r.falhas << BlocoTotalMeios(25.50).at(1) << QStringLiteral("fecha");
    // The first callback gets the failed step's answer and returns whether to try again. The
    // second gets false or true, counted as hidden and shown.
    QStringList perguntas;
    int mostrada = 0, escondida = 0;
    const auto c = ImprimeMeiosPagamento(
        r, l, QStringLiteral("16/05/2024"), QStringLiteral("17/05/2024"),
        [&](const QString &resposta) {
            perguntas << resposta;
            return true;
        },
        [&](bool mostra) { ++(mostra ? mostrada : escondida); });
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->coo, QStringLiteral("000123"));
    EXPECT_EQ(c->gnf, QStringLiteral("000045"));
    EXPECT_EQ(c->grg, QStringLiteral("0007"));
    EXPECT_TRUE(r.fechado);
    // Two steps fail once each, the detail line and the close. Each is asked about once with its
    // "ERRO" answer and retried because the callback returns true.
    EXPECT_EQ(perguntas, (QStringList{QStringLiteral("ERRO"), QStringLiteral("ERRO")}));
    // The window was hidden and shown again once around each of the two questions.
    EXPECT_EQ(escondida, 2);
    EXPECT_EQ(mostrada, 2);
    // Every body line except one-character lines, the bracketed title and the Periodo line is
    // exactly LarguraMeios wide.
    for (const QString &linha : r.linhas)
        if (linha.size() > 1 && !linha.startsWith(u'[') && !linha.startsWith(QStringLiteral("Periodo")))
            EXPECT_EQ(linha.size(), LarguraMeios) << linha.toStdString();
    // Lines joined with a trailing newline, in the same form the golden file stores.
    const QString t = r.linhas.join(u'\n') + u'\n';
    EXPECT_EQ(t, golden(QStringLiteral("meios_pagamento.txt"), t));

    // A period without payments: the header, one total block of R$ 0,00, the report closed.
    RelatorioGravado vazio;
    // With no rows and no callbacks, the report still prints its header and an empty total, and
    // closes.
    ASSERT_TRUE(ImprimeMeiosPagamento(vazio, {}, QStringLiteral("a"), QStringLiteral("b"), {}, {}).has_value());
    // Eight lines, with the period total of R$ 0,00 at index 6.
    EXPECT_EQ(vazio.linhas.size(), 8);
    EXPECT_EQ(vazio.linhas.at(6), QStringLiteral("Total do Periodo................:        R$ 0,00"));
    EXPECT_TRUE(vazio.fechado);

    // No at a failed step ends the report: nothing more printed, nothing to record.
    RelatorioGravado recusado;
    // The detail line for l.at(1) fails, and the callback refuses the retry.
    recusado.falhas << LinhaDetalheMeios(l.at(1));
    // A refusal returns no result; the report is never closed and the next detail line, for
    // l.at(2), is never printed.
    EXPECT_FALSE(ImprimeMeiosPagamento(recusado, l, QStringLiteral("a"), QStringLiteral("b"),
                                       [](const QString &) { return false; }, {})
                     .has_value());
    EXPECT_FALSE(recusado.fechado);
    EXPECT_FALSE(recusado.linhas.contains(LinhaDetalheMeios(l.at(2))));
}

TEST(MeiosPagamento, JanelaImprimeNaImpressoraEGravaORelatorio)
{
    FixtureMeios f;
    TfrmMeios_Pagamento j(f.ambiente, nullptr, f.db);
    j.show();
    EXPECT_EQ(j.windowTitle(), QStringLiteral("Meios de Pagamento"));
    EXPECT_EQ(j.ed_inicial()->date(), FixtureCaixa::dataMovimento());
    // The start date moves back to the 16th before Ok prints.
    j.ed_inicial()->setDate(QDate(2024, 5, 16));
    j.Ok();
    // With the receipt printer, printing ends with the window accepted.
    EXPECT_EQ(j.result(), QDialog::Accepted);

    // On the receipt printer's port: the title and the lines.
    const QByteArray bytes = f.bytesImpressora();
    EXPECT_TRUE(bytes.contains("MEIOS DE PAGAMENTO"));
    EXPECT_TRUE(bytes.contains("Periodo: 16/05/2024 a 17/05/2024"));
    EXPECT_TRUE(bytes.contains("DINHEIRO       SUPRIMENTO   17/05/2024    100,00"));
    EXPECT_TRUE(bytes.contains("Total do Periodo................:      R$ 100,00"));
    // Recorded once, with its document numbers from the sequence (41 was the last).
    const QList<QSqlRecord> r = f.linhas(QStringLiteral(
        "SELECT CODIGO, ECF, DATA, INDICE, DESCRICAO, VALOR, COO, GNF, GRG, CDC, DENOMINACAO FROM NAO_FISCAL "
        "WHERE INDICE = 'RG'"));
    // One RG row. COO 00042 and GNF 00043 are the two numbers after the sequence's 41, and its
    // CODIGO ends with 42 padded to twelve digits.
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].value(1).toString(), QStringLiteral("CX001"));
    EXPECT_EQ(r[0].value(2).toDate(), FixtureCaixa::dataMovimento());
    EXPECT_EQ(r[0].value(4).toString(), QStringLiteral("RELATÓRIO GERENCIAL"));
    EXPECT_EQ(r[0].value(5).toDouble(), 0);
    EXPECT_EQ(r[0].value(6).toString(), QStringLiteral("00042"));
    EXPECT_EQ(r[0].value(7).toString(), QStringLiteral("00043"));
    EXPECT_TRUE(r[0].value(8).isNull());
    EXPECT_EQ(r[0].value(10).toString(), QStringLiteral("RG"));
    EXPECT_TRUE(r[0].value(0).toString().endsWith(QStringLiteral("000000000042")));
}

TEST(MeiosPagamento, ImpressoraFiscalModeloZeroPerguntaENaoGravaNada)
{
    FixtureMeios f;
    // The fiscal printer is chosen only for this Ok and put back straight after it.
    f.ambiente.TipoImpressora = core::Fiscal;
    TfrmMeios_Pagamento j(f.ambiente, nullptr, f.db);
    j.show();
    // No is queued as the answer to the ECF error question, so printing stops at the first
    // failure.
    f.dialogos.queueAnswer(ui::MessageAnswer::No);
    j.Ok();
    f.ambiente.TipoImpressora = core::NaoFiscal;
    ASSERT_EQ(f.mensagens().size(), 1);
    // Model 0 answers ERRO, and the question joins its parts with carriage returns.
    EXPECT_EQ(f.mensagens().first(), QStringLiteral("Erro no ECF!\rMensagem: ERRO\rDeseja tentar outra vez?"));
    // After the No, nothing is recorded and no bytes reach the receipt printer.
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL WHERE INDICE = 'RG'")), 0);
    EXPECT_TRUE(f.bytesImpressora().isEmpty());
    // The window still ends accepted after printing was given up.
    EXPECT_EQ(j.result(), QDialog::Accepted);
}
