// Sales nobody scripted, drawn from a fixed seed and sold through the running program's sale
// screen and closing panel on a terminal of three money decimals and on one of two: weighed and
// fractional quantities typed, a scale's price labels, prices of three decimals, item discounts
// in money and in percent, the coupon's discount or surcharge in both kinds, paid exactly in
// cash, with change, by card and in two payments. Each note is sent to the local tax-authority
// simulator, which checks it against the schema and the authority's rules, and must come back
// authorised; it must declare each quantity as sold, charge what the panel showed to pay and
// give back the change it showed, in cents; the stored coupon, its items and payments, the
// receipt and the DANFE on the paper, and the till's closing of the day must say the same.
#include "sale/fixture_venda.h"
#include "programa_venda.h"
#include "sale/nfce/emissao_simulada.h"

#include "app/globais.h"
#include "backoffice/till/fechamentostore.h"
#include "backoffice/till/resumofechamento.h"
#include "core/money.h"
#include "devices/printer/camadaimpressao.h"
#include "devices/tef/servicotef.h"
#include "devices/tef/simuladortef.h"
#include "sale/ui/fechamentovenda.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/painelfechamento.h"
#include "sale/ui/registro.h"
#include "sale/ui/tfrmvenda.h"
#include "support/leitor_escpos.h"
#include "support/teclas.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <memory>
#include <random>

#include <gtest/gtest.h>

using namespace corvane::test;

namespace corvane::sale::teste {
namespace {

// An amount or quantity of the note's text ("1.74", "0.2500") in ten-thousandths.
qint64 decimos(const QString &texto)
{
    return qint64(std::llround(texto.toDouble() * 10000.0));
}

// A shown amount ("1,740", "12,50") in ten-thousandths.
qint64 decimosMostrado(const QString &texto)
{
    QString t = texto.trimmed();
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return decimos(t);
}

qint64 decimos(double valor) { return qint64(std::llround(valor * 10000.0)); }

// The note as its authorised file holds it.
struct Nota
{
    struct Item
    {
        QString qCom, vUnCom, vProd;
    };
    QList<Item> itens;
    qint64 vProd = 0, vDesc = 0, vOutro = 0, vFrete = 0, vNF = 0, vTroco = 0;
    QList<qint64> vPag;
};

QString campo(const QString &xml, const QString &tag)
{
    const QRegularExpression e(QStringLiteral("<%1>([^<]*)</%1>").arg(tag));
    return e.match(xml).captured(1);
}

Nota leNota(const QString &xml)
{
    Nota n;
    const QRegularExpression det(QStringLiteral("<det nItem=\"\\d+\">(.*?)</det>"),
                                 QRegularExpression::DotMatchesEverythingOption);
    for (auto it = det.globalMatch(xml); it.hasNext();) {
        const QString d = it.next().captured(1);
        n.itens << Nota::Item{campo(d, QStringLiteral("qCom")), campo(d, QStringLiteral("vUnCom")),
                              campo(d, QStringLiteral("vProd"))};
    }
    const QRegularExpression totais(QStringLiteral("<ICMSTot>(.*?)</ICMSTot>"),
                                    QRegularExpression::DotMatchesEverythingOption);
    const QString t = totais.match(xml).captured(1);
    n.vProd = decimos(campo(t, QStringLiteral("vProd")));
    n.vDesc = decimos(campo(t, QStringLiteral("vDesc")));
    n.vOutro = decimos(campo(t, QStringLiteral("vOutro")));
    n.vFrete = decimos(campo(t, QStringLiteral("vFrete")));
    n.vNF = decimos(campo(t, QStringLiteral("vNF")));
    const QRegularExpression pag(QStringLiteral("<detPag>(.*?)</detPag>"), QRegularExpression::DotMatchesEverythingOption);
    for (auto it = pag.globalMatch(xml); it.hasNext();)
        n.vPag << decimos(campo(it.next().captured(1), QStringLiteral("vPag")));
    n.vTroco = decimos(campo(xml, QStringLiteral("vTroco")));
    return n;
}

QList<QSqlRecord> linhas(QSqlDatabase db, const QString &sql, const QVariantList &valores = {})
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.prepare(sql)) << sql.toStdString();
    for (const QVariant &v : valores)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << sql.toStdString();
    QList<QSqlRecord> r;
    while (q.next())
        r << q.record();
    return r;
}

// The value of the paper's line that starts with `rotulo` (after its dots and colon), in
// ten-thousandths; -1 when the paper has no such line.
qint64 valorDaLinha(const QStringList &papel, const QString &rotulo)
{
    const QRegularExpression e(QStringLiteral("^\\s*%1[ .]*:?\\s*(?:R\\$)?\\s*(-?[\\d.]+,\\d+)\\s*$")
                                   .arg(QRegularExpression::escape(rotulo)));
    for (const QString &l : papel) {
        const QRegularExpressionMatch m = e.match(l);
        if (m.hasMatch())
            return decimosMostrado(m.captured(1));
    }
    return -1;
}

// EAN-13 of a scale's price label: "2", the product's code in five digits, "0", the price in
// five digits (cents), the check digit.
QString etiqueta(int codigo, int centavosPreco)
{
    const QString s = QStringLiteral("2%1 0%2").arg(codigo, 5, 10, QLatin1Char('0')).arg(centavosPreco, 5, 10, QLatin1Char('0')).remove(QLatin1Char(' '));
    int soma = 0;
    for (int i = 0; i < 12; ++i)
        soma += (s.at(i).digitValue()) * (i % 2 == 0 ? 1 : 3);
    return s + QString::number((10 - soma % 10) % 10);
}

// One drawn sale, as the cashier keys it.
struct Sorteio
{
    QStringList entradas;       // the sale screen's entries, in order
    int itemDesconto = 0;       // the item given a discount (0: none)
    bool descontoPercentual = false;
    QString desconto;           // as typed
    int tipoAjuste = -1;        // the closing panel's kind (-1: none)
    QString ajuste;             // as typed
    enum Pagamento { Exato, ComTroco, Cartao, DinheiroECartao } pagamento = Exato;
    QString descricao() const
    {
        static const char *formas[] = {"exact in cash", "cash with change", "card", "cash and card"};
        QString d = entradas.join(QLatin1Char(' '));
        if (itemDesconto > 0)
            d += QStringLiteral("; item %1 off %2%3").arg(itemDesconto).arg(desconto, descontoPercentual ? "%" : "");
        if (tipoAjuste >= 0)
            d += QStringLiteral("; panel %1 %2").arg(RegrasFechamento::textoTipo(tipoAjuste), ajuste);
        return d + QStringLiteral("; paid ") + QLatin1String(formas[pagamento]);
    }
};

// A terminal issuing NFC-e on a receipt printer, its card client and the authority simulated,
// with goods sold by weight and a price of three decimals.
struct Terminal
{
    ProgramaTeste programa;
    FixtureVenda f{programa.paraFixtura(), programa.aoFim()};
    tef::SimuladorTEF simulador{f.pasta.path() + QStringLiteral("/CliSiTef/tef.log")};
    std::unique_ptr<EmissaoSimulada> emissao;
    std::unique_ptr<TfrmVenda> tela;
    static inline const QString Porta = QStringLiteral("LPT1");

    explicit Terminal(int casas)
    {
        if (casas == 2)
            f.duasCasas();
        app::Globais &g = app::globais();
        g.ModoNFCe = 1;
        g.HabTEF = true;
        g.TipoImpressora = app::NaoFiscal;
        g.PortaImpressora = Porta;
        g.AutorizaDescAcres = false;
        g.FormasDinheiro = QStringList{QStringLiteral("Dinheiro")};
        g.FormasCartaoCredito = QStringList{QStringLiteral("Crédito")};
        f.exec(QStringLiteral("UPDATE PARAMETROS SET ATIVA_N_FISCAL = 1, NFCE_NUMERO = 300, IMPRESSORA_PORTA = 'LPT1', "
                              "BALANCA_PUXA_PESO = 0 WHERE COD_CAIXA = 1"));
        f.exec(QStringLiteral("UPDATE ESTOQUE SET PRECO_VENDA = 49.90 WHERE CODIGO = 7;"
                              "UPDATE ESTOQUE SET PRECO_VENDA = 5.29, PRECO_PROMOCAO = 0 WHERE CODIGO = 13"));
        // Banana 6,98/kg (30), flour 3,99/kg (31), sugar 2,33/kg (32), oil 5,899/l (33).
        const char *granel[] = {"30, 'BANANA PRATA', '30', 6.98, 'KG'", "31, 'FARINHA A GRANEL', '31', 3.99, 'KG'",
                                "32, 'ACUCAR A GRANEL', '32', 2.33, 'KG'", "33, 'OLEO A GRANEL', '33', 5.899, 'LT'"};
        for (const char *p : granel)
            f.exec(QStringLiteral("INSERT INTO ESTOQUE (CODIGO, NOME, COD_BARRA, PRECO_VENDA, UNIDADE, CST, CSOSN, "
                                  "CFOP, ALIQUOTA, ESTOQUE, SITUACAO) VALUES (%1, '060', '102', '5102', 0, 30, 0)")
                       .arg(QLatin1String(p)));
        QDir().mkpath(f.pasta.path() + QStringLiteral("/Report"));
        QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/report/ComprovanteTEF.fr3"),
                    f.pasta.path() + QStringLiteral("/Report/ComprovanteTEF.fr3"));
        tef::liberaPrincipalTEF();
        simulador.setRelogio([] { return FixtureVenda::agora(); });
        EXPECT_TRUE(tef::setClienteTEF(&simulador));

        emissao = std::make_unique<EmissaoSimulada>(f, g.FormasDinheiro.value(), false,
                                                    [] { return FixtureVenda::agora(); },
                                                    g.FormasCartaoCredito.value());
        if (!emissao->pronta())
            return;
        emissao->danfe.Driver().Imprimir = nullptr;
        emissao->emissor->impressaoDANFE = [] {
            corvane::nfce::ImpressaoDANFEVenda i;
            i.impressora = Porta;
            i.modelo = QStringLiteral(CORVANE_SOURCE_DIR "/report/DANFeNFCe.fr3");
            return i;
        };
        registrarJanelasVenda(programa.ambiente());
        janelasVenda().responde<EmissorNFCeFechamento>(
            [this](TfrmVenda &) -> EmissorDocumento * { return emissao->emissor.get(); });

        tela = std::make_unique<TfrmVenda>(nullptr, programa.ambiente(), f.db);
        tela->sessao().setEspera([](int) {});
        tela->sessao().setBalanca(nullptr);
        tela->sessao().Inicializa();
        tela->show();
        QApplication::processEvents();
    }
    ~Terminal()
    {
        tela.reset();
        tef::liberaPrincipalTEF();
    }

    QByteArray papel() const
    {
        QFile porta(f.pasta.path() + QStringLiteral("/LPT1.txt"));
        return porta.open(QIODevice::ReadOnly) ? porta.readAll() : QByteArray();
    }

    // Ctrl+F5 on the item, the amount (or the percentage) and "SIM".
    void descontoNoItem(const Sorteio &s)
    {
        tecla(tela->ed_barra(), Qt::Key_F5, Qt::ControlModifier);
        preenche(tela->ed_desc_acres_item(), QString::number(s.itemDesconto));
        if (s.descontoPercentual)
            preenche(tela->ed_desc_acres_item(), QStringLiteral("0"));
        preenche(tela->ed_desc_acres_item(), s.desconto);
        ASSERT_TRUE(tela->bt_desc_acres_item_sim()->isVisible()) << tela->sessao().mensagem().toStdString();
        tecla(tela->bt_desc_acres_item_sim(), Qt::Key_Return);
        ASSERT_FALSE(tela->pn_desc_acres_item()->isVisible());
    }
};

// What the till showed and kept of one sale.
struct Venda
{
    QList<qint64> quantidades; // the grid's, in ten-thousandths
    qint64 totalPagar = 0, troco = 0, pago = 0; // the panel's, in ten-thousandths
};

// Keys the sale in and closes it on the panel; the panel's figures just before CONFIRMAR.
void vende(Terminal &t, const Sorteio &s, Venda *v)
{
    TfrmVenda &tela = *t.tela;
    for (const QString &e : s.entradas) {
        preenche(tela.ed_barra(), e);
        ASSERT_TRUE(tela.sessao().EstadoCupom.aberto) << e.toStdString() << ": " << tela.sessao().mensagem().toStdString();
    }
    if (s.itemDesconto > 0) {
        t.descontoNoItem(s);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    for (const LinhaGrid &l : tela.sessao().grid())
        if (l.tipo == TipoLinha::Item && !l.Cancelado)
            v->quantidades << decimos(l.Qtde);
    ASSERT_EQ(v->quantidades.size(), s.entradas.size());

    tela.executaComando(Comando::FecharCupom);
    auto *p = tela.findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"));
    ASSERT_TRUE(p && p->isVisible()) << tela.sessao().mensagem().toStdString();
    if (s.tipoAjuste >= 0) {
        p->cb_desc_acre->setCurrentIndex(s.tipoAjuste);
        preenche(p->ED_DESC_ACRE, s.ajuste);
    }
    const auto paga = [&](int i, const QString &forma, const QString &valor) {
        p->cb_forma[i]->setCurrentText(forma);
        tecla(p->cb_forma[i], Qt::Key_Return);
        preenche(p->ed_forma[i], valor.isEmpty() ? p->ed_forma[i]->text() : valor);
    };
    const qint64 total = decimosMostrado(p->ed_total_pagar->text());
    switch (s.pagamento) {
    case Sorteio::Exato:
        paga(0, QStringLiteral("Dinheiro"), {});
        break;
    case Sorteio::ComTroco:
        paga(0, QStringLiteral("Dinheiro"), QString::number((total / 100000 + 1) * 10));
        break;
    case Sorteio::Cartao:
        t.simulador.enfileirar(tef::RoteiroTEF::aprovar());
        paga(0, QStringLiteral("Crédito"), {});
        break;
    case Sorteio::DinheiroECartao:
        // Part in cash (whole cents below the total), the rest by card as the second slot proposes.
        paga(0, QStringLiteral("Dinheiro"), core::formataValor(double(total / 200) / 100.0, 2, false));
        ASSERT_TRUE(p->cb_forma[1]->isVisible());
        t.simulador.enfileirar(tef::RoteiroTEF::aprovar());
        paga(1, QStringLiteral("Crédito"), {});
        break;
    }
    v->totalPagar = decimosMostrado(p->ed_total_pagar->text());
    v->troco = decimosMostrado(p->ed_troco->text());
    v->pago = decimosMostrado(p->ed_totalizador->text());
    tecla(p->bt_confirmar_fechamento, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_FALSE(tela.sessao().EstadoCupom.aberto)
        << tela.sessao().mensagem().toStdString() << " | " << t.f.kdialogs.join(QLatin1Char('|')).toStdString()
        << " | " << t.f.dialogos.messageTexts().join(QLatin1Char('|')).toStdString();
}

Sorteio sorteia(std::mt19937 &gerador, int casas)
{
    const auto entre = [&](int de, int ate) { return std::uniform_int_distribution<int>(de, ate)(gerador); };
    const auto mil = [](int milesimos) { return core::formataValor(milesimos / 1000.0, 3, false); };
    Sorteio s;
    const int itens = entre(1, 3);
    for (int i = 0; i < itens; ++i) {
        switch (entre(0, 4)) {
        case 0: // weighed goods, 0,001 to 5,000 kg
        case 1: {
            const int codigos[] = {30, 31, 32, 7};
            s.entradas << mil(entre(1, 5000)) + QLatin1Char('*') + QString::number(codigos[entre(0, 3)]);
            break;
        }
        case 2: // oil at 5,899 a litre, a fraction typed
            s.entradas << mil(entre(1, 4000)) + QStringLiteral("*33");
            break;
        case 3: // the scale's label of cheese, 0,50 to 60,00
            s.entradas << etiqueta(123, entre(50, 6000));
            break;
        default: // biscuits by the unit
            s.entradas << QString::number(entre(1, 3)) + QStringLiteral("*13");
        }
    }
    if (entre(0, 3) == 0) {
        s.itemDesconto = entre(1, itens);
        s.descontoPercentual = entre(0, 1) == 1;
        s.desconto = s.descontoPercentual ? core::formataValor(entre(10, 300) / 10.0, 1, false)
                                          : casas == 3 ? mil(entre(1, 9)) : QStringLiteral("0,01");
    } else if (entre(0, 2) > 0) {
        s.tipoAjuste = entre(0, 3);
        const bool percentual = s.tipoAjuste == DescontoPercentual || s.tipoAjuste == AcrescimoPercentual;
        s.ajuste = percentual ? core::formataValor(entre(1, 150) / 10.0, 1, false)
                              : core::formataValor(entre(1, 99) / 100.0, 2, false);
    }
    s.pagamento = Sorteio::Pagamento(entre(0, 3));
    return s;
}

} // namespace

TEST(VendasSorteadas, CadaNotaAutorizadaDizOQueOCaixaCobrouEGuardou)
{
    const unsigned semente = 1;
    std::mt19937 gerador(semente);
    for (const int casas : {3, 2}) {
        Terminal t(casas);
        ASSERT_TRUE(t.emissao->pronta());
        qint64 descontos = 0, acrescimos = 0, vendido = 0;
        const int vendas = casas == 3 ? 20 : 8;
        for (int n = 1; n <= vendas; ++n) {
            const Sorteio s = sorteia(gerador, casas);
            const std::string caso =
                "seed " + std::to_string(semente) + ", " + std::to_string(casas) + " decimals, sale " + std::to_string(n)
                + ": " + s.descricao().toStdString();
            SCOPED_TRACE(caso);
            devices::LiberaImpressora();
            const qsizetype antes = t.papel().size();
            Venda v;
            vende(t, s, &v);
            if (HasFatalFailure())
                return;

            // Stored, authorised by the simulator (which checked the schema and its rules).
            const QList<QSqlRecord> cupons =
                linhas(t.f.db, QStringLiteral("SELECT CODIGO, VALOR_TOTAL, VALOR_PAGO, VALOR_TROCO, VALOR_DESCONTO, "
                                              "VALOR_ACRESCIMO, TRIM(CHAVE_NFCE), OFFLINE, NFCE_PROTOCOLO FROM CUPOM "
                                              "ORDER BY CODIGO DESC ROWS 1"));
            ASSERT_EQ(cupons.size(), 1);
            const QSqlRecord &c = cupons.first();
            ASSERT_EQ(c.value(7).toInt(), 0) << "not authorised";
            ASSERT_FALSE(c.value(8).toString().trimmed().isEmpty());
            QDirIterator arquivos(t.f.pasta.path() + QStringLiteral("/NFCe/Transmitidas"),
                                  {c.value(6).toString() + QStringLiteral("-nfe.xml")}, QDir::Files,
                                  QDirIterator::Subdirectories);
            ASSERT_TRUE(arquivos.hasNext());
            QFile arquivo(arquivos.next());
            ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
            const Nota nota = leNota(QString::fromUtf8(arquivo.readAll()));

            // What the panel showed is whole cents, and it is the note's.
            EXPECT_EQ(v.totalPagar % 100, 0) << "the amount to pay has a third decimal";
            EXPECT_EQ(v.troco % 100, 0) << "the change has a third decimal";
            EXPECT_EQ(nota.vNF, v.totalPagar);
            EXPECT_EQ(nota.vTroco, v.troco);
            qint64 pago = 0;
            for (qint64 p : nota.vPag)
                pago += p;
            EXPECT_EQ(pago, v.pago);
            EXPECT_EQ(pago - nota.vTroco, nota.vNF);
            EXPECT_EQ(nota.vProd - nota.vDesc + nota.vOutro + nota.vFrete, nota.vNF);

            // Each quantity as sold; each value its quantity times its unit price within the cent
            // the authority allows.
            ASSERT_EQ(nota.itens.size(), v.quantidades.size());
            const QList<QSqlRecord> itens = linhas(
                t.f.db, QStringLiteral("SELECT QTDE FROM CUPOM_ITEM WHERE COD_CUPOM = ? AND CANCELADO = 0 ORDER BY ITEM"),
                {c.value(0)});
            ASSERT_EQ(itens.size(), nota.itens.size());
            for (int i = 0; i < nota.itens.size(); ++i) {
                const Nota::Item &it = nota.itens.at(i);
                EXPECT_EQ(decimos(it.qCom), v.quantidades.at(i)) << "item " << i + 1 << " qCom " << it.qCom.toStdString();
                EXPECT_EQ(decimos(itens.at(i).value(0).toDouble()), v.quantidades.at(i)) << "item " << i + 1;
                EXPECT_LE(std::fabs(it.qCom.toDouble() * it.vUnCom.toDouble() - it.vProd.toDouble()), 0.01 + 1e-9)
                    << "item " << i + 1 << ": " << it.qCom.toStdString() << " x " << it.vUnCom.toStdString()
                    << " = " << it.vProd.toStdString();
            }

            // The stored coupon and its payments.
            EXPECT_EQ(decimos(c.value(1).toDouble()), nota.vNF);
            EXPECT_EQ(decimos(c.value(2).toDouble()), pago);
            EXPECT_EQ(decimos(c.value(3).toDouble()), nota.vTroco);
            EXPECT_EQ(decimos(c.value(4).toDouble()), nota.vDesc) << "VALOR_DESCONTO " << c.value(4).toDouble();
            EXPECT_EQ(decimos(c.value(5).toDouble()), nota.vOutro) << "VALOR_ACRESCIMO " << c.value(5).toDouble();
            QList<qint64> formas;
            for (const QSqlRecord &r : linhas(t.f.db, QStringLiteral("SELECT VALOR FROM CUPOM_FORMA WHERE COD_CUPOM = ? "
                                                                     "ORDER BY CODIGO"),
                                              {c.value(0)}))
                formas << decimos(r.value(0).toDouble());
            EXPECT_EQ(formas, nota.vPag);
            descontos += nota.vDesc;
            acrescimos += nota.vOutro;
            vendido += nota.vNF;

            // The receipt's totals and the DANFE's amount to pay.
            devices::LiberaImpressora();
            const PapelEscPos papel = LeEscPos(t.papel().mid(antes));
            ASSERT_TRUE(papel.erro.isEmpty()) << papel.erro.toStdString();
            const QStringList texto = papel.textos();
            const std::string paraLer = texto.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(valorDaLinha(texto, QStringLiteral("TOTAL")), nota.vNF) << paraLer;
            EXPECT_EQ(valorDaLinha(texto, QStringLiteral("VL. PAGO")), pago) << paraLer;
            EXPECT_EQ(valorDaLinha(texto, QStringLiteral("TROCO")), nota.vTroco) << paraLer;
            EXPECT_EQ(valorDaLinha(texto, QStringLiteral("Valor a Pagar R$")), nota.vNF) << paraLer;
            // Its lines add up as the DANFE's do: SUBTOTAL is the products' value, an amount taken
            // off or added in money is the note's.
            EXPECT_EQ(valorDaLinha(texto, QStringLiteral("SUBTOTAL")), nota.vProd) << paraLer;
            EXPECT_EQ(valorDaLinha(texto, QStringLiteral("Valor total R$")), nota.vProd) << paraLer;
            if (s.itemDesconto > 0 || s.tipoAjuste == DescontoValor)
                EXPECT_EQ(valorDaLinha(texto, QStringLiteral("DESCONTO($)")), nota.vDesc) << paraLer;
            if (s.tipoAjuste == AcrescimoValor)
                EXPECT_EQ(valorDaLinha(texto, QStringLiteral("ACRESCIMO($)")), nota.vOutro) << paraLer;
        }

        // The till's closing of the day: what was sold, the discounts and the surcharges are the
        // notes'.
        const backoffice::till::FechamentoStore store(t.f.db);
        const backoffice::till::Periodo dia{QDateTime(FixtureVenda::dataMovimento(), QTime(0, 0)),
                                      QDateTime(FixtureVenda::dataMovimento(), QTime(23, 59, 59)), std::nullopt};
        const backoffice::till::FechamentoDetalhado fechamento =
            backoffice::till::MontaFechamentoDetalhado(store, dia, backoffice::till::DadosRegistro{});
        const QJsonObject registro = QJsonDocument::fromJson(fechamento.registro.toUtf8()).object();
        SCOPED_TRACE(std::to_string(casas) + " decimals, the till's closing");
        EXPECT_EQ(decimos(store.somaValorTotal(dia, false)), vendido);
        EXPECT_EQ(decimos(registro.value(QStringLiteral("total_descontos")).toDouble()), descontos);
        EXPECT_EQ(decimos(registro.value(QStringLiteral("total_acrescimo")).toDouble()), acrescimos);
    }
}

namespace {

// One item of the note as its authorised file holds it, in cents (-1: no such element).
struct ItemNotaCentavos
{
    qint64 vProd = -1, vDesc = -1, vOutro = -1, vBC = -1, vICMS = -1;
    double pICMS = -1;
};

qint64 centavosOuZero(const QString &texto)
{
    return texto.isEmpty() ? 0 : qint64(std::llround(texto.toDouble() * 100.0));
}

QList<ItemNotaCentavos> itensDaNota(const QString &xml)
{
    QList<ItemNotaCentavos> r;
    const QRegularExpression det(QStringLiteral("<det nItem=\"\\d+\">(.*?)</det>"),
                                 QRegularExpression::DotMatchesEverythingOption);
    for (auto it = det.globalMatch(xml); it.hasNext();) {
        const QString d = it.next().captured(1);
        ItemNotaCentavos i;
        i.vProd = centavosOuZero(campo(d, QStringLiteral("vProd")));
        i.vDesc = centavosOuZero(campo(d, QStringLiteral("vDesc")));
        i.vOutro = centavosOuZero(campo(d, QStringLiteral("vOutro")));
        const QString vBC = campo(d, QStringLiteral("vBC"));
        if (!vBC.isEmpty()) {
            i.vBC = centavosOuZero(vBC);
            i.vICMS = centavosOuZero(campo(d, QStringLiteral("vICMS")));
            i.pICMS = campo(d, QStringLiteral("pICMS")).toDouble();
        }
        r << i;
    }
    return r;
}

} // namespace

// An item's discount stays on its item. Given on the sale screen (Ctrl+F5, in money or in
// percent), one the note cannot carry on the item is refused naming the most it can take: the
// item's value in the note (vProd), less the discount of a lowered price; a raised price's
// surcharge is the item's other charge (vOutro), which no discount takes away. The notes the
// simulator authorises carry each item's own discount on that item alone: a taxed item beside it
// keeps its base and its ICMS (CRT 3 and CRT 2), on a till of two decimals and on one of three
// with a weighed item. The closing panel's discount is still spread over the items, and one
// beyond what the products are worth beside a surcharge is refused naming the most.
TEST(DescontoItemNaNota, RecusadoAlemDoQueOItemLevaEFicaNoProprioItem)
{
    struct Entrada
    {
        const char *codigo;
        const char *unitario; // retyped price ("": as looked up)
    };
    struct Tentativa
    {
        bool percentual;
        const char *valor;
        const char *maximo; // the refusal's largest amount ("": accepted)
    };
    const struct Caso
    {
        const char *nome;
        int casas, crt;
        QList<Entrada> entradas;
        QList<Tentativa> tentativas; // on item 1
        const char *descontoPainel;  // the closing panel's discount in money ("": none)
        const char *maximoPainel;    // the panel's refusal of a larger one first, naming this ("": none)
        QList<qint64> vDesc;         // each item's vDesc (empty: only their sum is known)
    } casos[] = {
        {"leite 5,29 sold at 6,29 beside a cafe at 18 %", 2, 3, {{"40", "6,29"}, {"41", ""}},
         {{false, "5,50", "5,29"}, {true, "90", "5,29"}, {false, "5,30", "5,29"}, {false, "5,29", ""}}, "", "", {529, 0}},
        {"a percentage up to what the leite is worth", 2, 3, {{"40", "6,29"}, {"41", ""}},
         {{true, "84,2", "5,29"}, {true, "84,1", ""}}, "", "", {529, 0}},
        {"a lowered price's discount and one given after it", 2, 3, {{"42", "8,00"}, {"41", ""}},
         {{false, "8,01", "8,00"}, {false, "1,00", ""}}, "", "", {300, 0}},
        {"the same on the Simples Nacional", 2, 1, {{"40", "6,29"}, {"41", ""}},
         {{false, "5,50", "5,29"}, {false, "5,29", ""}}, "", "", {529, 0}},
        {"a weighed item on a till of three decimals", 3, 2, {{"0,123*43", ""}, {"41", ""}},
         {{false, "6,139", "6,138"}, {true, "100", ""}}, "", "", {614, 0}},
        {"the closing panel's discount beside a surcharge", 2, 3, {{"40", "6,29"}, {"41", ""}}, {}, "1,00", "", {}},
        {"the closing panel's discount of a surcharged item alone", 2, 3, {{"40", "6,29"}}, {}, "5,29", "5,29",
         {529}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Terminal t(c.casas);
        ASSERT_TRUE(t.emissao->pronta());
        t.emissao->leitura.crt = c.crt;
        app::Globais &g = app::globais();
        g.MudaUnitario = true;
        g.SenhaDesconto = 0;
        // Leite 5,29 at 7 %, cafe 15,90 at 18 %, a biscuit 10,00 at 12 %, cheese 49,90/kg at 18 %.
        const char *produtos[] = {"40, 'LEITE', '40', 5.29, 'UN', 7", "41, 'CAFE', '41', 15.90, 'UN', 18",
                                  "42, 'BISCOITO', '42', 10.00, 'UN', 12", "43, 'QUEIJO', '43', 49.90, 'KG', 18"};
        for (const char *p : produtos)
            t.f.exec(QStringLiteral("INSERT INTO ESTOQUE (CODIGO, NOME, COD_BARRA, PRECO_VENDA, UNIDADE, ALIQUOTA, CST, "
                                    "CSOSN, CFOP, ESTOQUE, SITUACAO) VALUES (%1, '000', '102', '5102', 30, 0)")
                         .arg(QLatin1String(p)));
        TfrmVenda &tela = *t.tela;
        SessaoVenda &s = tela.sessao();
        QStringList mensagens;
        QObject::connect(&s, &SessaoVenda::mensagemMudou,
                         [&mensagens](const QString &texto, CorMensagem) { mensagens << texto; });

        // Each item looked up, its price retyped where the case says, confirmed in the item edits.
        QMap<int, double> aliquotas{{40, 7}, {41, 18}, {42, 12}, {43, 18}};
        QList<double> taxas;
        for (const Entrada &e : c.entradas) {
            const int antes = s.QtdeItens;
            preenche(tela.ed_barra(), QString::fromLatin1(e.codigo));
            if (*e.unitario)
                preenche(tela.ed_unitario(), QString::fromUtf8(e.unitario));
            if (s.QtdeItens == antes)
                tecla(tela.ed_total_item(), Qt::Key_Return);
            ASSERT_EQ(s.QtdeItens, antes + 1) << e.codigo << ": " << s.mensagem().toStdString();
            taxas << aliquotas.value(QString::fromLatin1(e.codigo).section(QLatin1Char('*'), -1).toInt());
        }

        for (const Tentativa &a : c.tentativas) {
            SCOPED_TRACE(std::string(a.valor) + (a.percentual ? " %" : ""));
            mensagens.clear();
            tecla(tela.ed_barra(), Qt::Key_F5, Qt::ControlModifier);
            ASSERT_TRUE(tela.pn_desc_acres_item()->isVisible());
            preenche(tela.ed_desc_acres_item(), QStringLiteral("1"));
            if (a.percentual)
                preenche(tela.ed_desc_acres_item(), QStringLiteral("0"));
            preenche(tela.ed_desc_acres_item(), QString::fromUtf8(a.valor));
            if (*a.maximo) {
                EXPECT_FALSE(tela.bt_desc_acres_item_sim()->isVisible());
                EXPECT_TRUE(mensagens.contains(QStringLiteral("DESCONTO MAIOR QUE O VALOR DO ITEM! MÁXIMO R$ ")
                                               + QString::fromUtf8(a.maximo)))
                    << mensagens.join(QLatin1Char('|')).toStdString();
                tecla(tela.ed_desc_acres_item(), Qt::Key_Escape);
                continue;
            }
            ASSERT_TRUE(tela.bt_desc_acres_item_sim()->isVisible()) << mensagens.join(QLatin1Char('|')).toStdString();
            tecla(tela.bt_desc_acres_item_sim(), Qt::Key_Return);
            ASSERT_FALSE(tela.pn_desc_acres_item()->isVisible());
        }

        // Closed in cash, exactly.
        tela.executaComando(Comando::FecharCupom);
        auto *p = tela.findChild<PainelFechamento *>(QStringLiteral("pn_fechamento"));
        ASSERT_TRUE(p && p->isVisible()) << s.mensagem().toStdString();
        if (*c.descontoPainel) {
            p->cb_desc_acre->setCurrentIndex(DescontoValor);
            if (*c.maximoPainel) {
                // More than the products are worth is refused, naming the most.
                mensagens.clear();
                preenche(p->ED_DESC_ACRE, QStringLiteral("5,50"));
                EXPECT_TRUE(mensagens.contains(QStringLiteral("Desconto maior que o valor dos produtos! Máximo R$ ")
                                               + QString::fromLatin1(c.maximoPainel)))
                    << mensagens.join(QLatin1Char('|')).toStdString();
                EXPECT_DOUBLE_EQ(p->regras().venda().descontoFechamento, 0);
            }
            preenche(p->ED_DESC_ACRE, QString::fromLatin1(c.descontoPainel));
        }
        p->cb_forma[0]->setCurrentText(QStringLiteral("Dinheiro"));
        tecla(p->cb_forma[0], Qt::Key_Return);
        preenche(p->ed_forma[0], p->ed_forma[0]->text());
        tecla(p->bt_confirmar_fechamento, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_FALSE(s.EstadoCupom.aberto) << s.mensagem().toStdString() << " | "
                                           << t.f.kdialogs.join(QLatin1Char('|')).toStdString();

        // The authorised note.
        const QList<QSqlRecord> cupons = linhas(
            t.f.db, QStringLiteral("SELECT TRIM(CHAVE_NFCE), OFFLINE FROM CUPOM ORDER BY CODIGO DESC ROWS 1"));
        ASSERT_EQ(cupons.size(), 1);
        ASSERT_EQ(cupons.first().value(1).toInt(), 0) << "not authorised";
        QDirIterator arquivos(t.f.pasta.path() + QStringLiteral("/NFCe/Transmitidas"),
                              {cupons.first().value(0).toString() + QStringLiteral("-nfe.xml")}, QDir::Files,
                              QDirIterator::Subdirectories);
        ASSERT_TRUE(arquivos.hasNext());
        QFile arquivo(arquivos.next());
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
        const QString xml = QString::fromUtf8(arquivo.readAll());
        const QList<ItemNotaCentavos> itens = itensDaNota(xml);
        ASSERT_EQ(itens.size(), c.entradas.size());
        qint64 somaDesc = 0;
        for (int i = 0; i < itens.size(); ++i) {
            SCOPED_TRACE("item " + std::to_string(i + 1));
            const ItemNotaCentavos &it = itens.at(i);
            if (!c.vDesc.isEmpty())
                EXPECT_EQ(it.vDesc, c.vDesc.at(i));
            EXPECT_LE(it.vDesc, it.vProd);
            somaDesc += it.vDesc;
            if (c.crt == 1) {
                EXPECT_EQ(it.vBC, -1);
                continue;
            }
            // Its own price less its own discount, plus its own surcharge; its rate of that.
            EXPECT_EQ(it.vBC, it.vProd - it.vDesc + it.vOutro);
            EXPECT_DOUBLE_EQ(it.pICMS, taxas.at(i));
            EXPECT_EQ(it.vICMS, std::llround(double(it.vBC) * taxas.at(i) / 100.0));
        }
        const Nota nota = leNota(xml);
        EXPECT_EQ(nota.vDesc, somaDesc * 100);
        EXPECT_EQ(nota.vProd - nota.vDesc + nota.vOutro, nota.vNF);
        if (*c.descontoPainel)
            EXPECT_EQ(nota.vDesc, decimosMostrado(QString::fromLatin1(c.descontoPainel)));
    }
}

} // namespace corvane::sale::teste
