// Service orders from the shop's server (a real Firebird server) through the sale screen's
// "Ordem de Serviço" entry: listed and numbered (DAV), sold through the sale's item
// registration and closed on the server once the sale is stored, cancelled under a supervisor,
// claimed by one till only, and their DAV-OS printed on the terminal's receipt printer.
#include "tela_documentos.h"

#include "backoffice/documents/ordemservicostore.h"
#include "backoffice/documents/tfrmos.h"
#include "core/aprovacaosupervisor.h"

#include <QSqlQuery>

using namespace corvane;
using namespace corvane::backoffice::documents;
using namespace corvane::backoffice::documents::teste;

namespace {

// Order 000015: two services (100 + 50), one product; its attendant row is missing.
struct TelaOS : Tela
{
    TelaOS()
    {
        base.exec(QStringLiteral(
            "INSERT INTO C000051 (CODIGO, DATA, TOTAL, CODCLIENTE, CODATENDENTE, SITUACAO, DAV_IMPRESSO, MARCA, MODELO, "
            "SERIAL, SERVICO_SUBTOTAL, SERVICO_DESCONTO, SERVICO_TOTAL, PRODUTO_SUBTOTAL, PRODUTO_DESCONTO, "
            "PRODUTO_TOTAL, SUBTOTAL, DESCONTO) VALUES ('000015', '2024-05-17', 166.98, '000007', '000042', "
            "'ABERTA - ORCADA', 0, 'ELECTROLUX', 'LV10', 'SN123', 150, 0, 150, 16.98, 0, 16.98, 166.98, 0);"
            "INSERT INTO C000053 (CODOS, CODSERVICO, SERVICO, VALOR) VALUES ('000015', '000001', 'INSTALACAO', 100);"
            "INSERT INTO C000053 (CODOS, CODSERVICO, SERVICO, VALOR) VALUES ('000015', '000002', 'REVISAO', 50);"
            "INSERT INTO C000032 (CODIGO, CODNOTA, CODPRODUTO, UNIDADE, QTDE, UNITARIO, TOTAL, DESCONTO, ACRESCIMO, CST, "
            "ALIQUOTA) VALUES ('000001', '000015', '000002', 'UN', 2, 8.49, 16.98, 0, 0, '060', 0)"));
    }
    QString situacaoOS() { return base.valor(QStringLiteral("SELECT SITUACAO FROM C000051 WHERE CODIGO = '000015'")).toString(); }
    // The sale screen's "Ordem de Serviço" entry; `naJanela` acts in the list.
    void ordens(const std::function<int(TfrmOS &)> &naJanela)
    {
        f.dialogos.queueForm([naJanela](QDialog &form) {
            auto *janela = qobject_cast<TfrmOS *>(&form);
            EXPECT_NE(janela, nullptr) << form.metaObject()->className();
            if (!janela)
                return int(QDialog::Rejected);
            janela->show();
            return naJanela(*janela);
        });
        tela->executaComando(sale::Comando::OrdemServico);
    }
};

TEST(OrdemServico, SoldThroughTheSaleAndClosedOnTheServer)
{
    TelaOS t;
    QString dav;
    t.ordens([&](TfrmOS &janela) {
        EXPECT_EQ(janela.lista().size(), 1); // listed without its attendant row
        dav = janela.lista().value(0).dav;
        // Numbered once, whichever refresh or till lists it again.
        janela.Atualiza();
        EXPECT_EQ(janela.lista().value(0).dav, dav);
        EXPECT_TRUE(janela.seleciona(QStringLiteral("000015")));
        t.f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
        janela.Concluir();
        EXPECT_EQ(t.situacaoOS(), QStringLiteral("EM VENDA")); // claimed: no other till lists it
        return janela.result();
    });
    EXPECT_TRUE(dav.startsWith(QStringLiteral("9000")) && dav.size() == 10) << dav.toStdString();
    EXPECT_EQ(t.base.valor(QStringLiteral("SELECT DAV_ATUAL FROM C000051")).toString(), dav);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM DAV WHERE TITULO = 'OS' AND NUMERO = '%1'").arg(dav)), 1);

    sale::SessaoVenda &s = t.s();
    ASSERT_TRUE(s.EstadoCupom.aberto);
    EXPECT_EQ(s.QtdeItens, 2);
    EXPECT_NEAR(s.TotalCupom, 166.98, 0.001);
    EXPECT_EQ(s.DocumentoDAV, QStringLiteral("DAV-OS") + dav);
    t.pagaEmDinheiro(QStringLiteral("170"));
    ASSERT_FALSE(s.EstadoCupom.aberto);
    // The services as one line: their sum as the quantity at unit price 1.
    QSqlQuery q(t.f.db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COD_PRODUTO, QTDE, VALOR_UNITARIO FROM CUPOM_ITEM ORDER BY ITEM")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 999999);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 150);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 1);
    q.finish();
    EXPECT_TRUE(t.base.isql(QStringLiteral("SELECT 'SITUACAO=' || SITUACAO FROM C000051;")).contains(QStringLiteral("SITUACAO=FECHADA")));
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM DAV WHERE COO_CUPOM_FISCAL = '%1'").arg(s.NumeroCupom)), 1);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTO_SERVIDOR_PENDENTE")), 0);
    EXPECT_EQ(t.papel().count("DAV-OS"), 1);
}

TEST(OrdemServico, CancelledUnderTheSupervisorOnly)
{
    struct Caso
    {
        bool supervisor;
        const char *situacao;
        int cuponsCancelados;
    } casos[] = {{false, "ABERTA - ORCADA", 0}, {true, "CANCELADA", 1}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.supervisor);
        TelaOS t;
        core::AprovacaoPorFuncao aprovacao([&](const QString &) { return c.supervisor; });
        core::UsaAprovacao usa(aprovacao);
        t.ordens([&](TfrmOS &janela) {
            EXPECT_TRUE(janela.seleciona(QStringLiteral("000015")));
            t.f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
            janela.Cancelar();
            return int(QDialog::Rejected);
        });
        EXPECT_FALSE(t.s().EstadoCupom.aberto);
        EXPECT_EQ(t.situacaoOS(), QString::fromLatin1(c.situacao));
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 1")), c.cuponsCancelados);
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTO_SERVIDOR_PENDENTE")), 0);
    }
}

// Two tills claim the same order: one wins, the other is told and cannot give it back; giving
// it back restores the open state it had.
TEST(OrdemServico, ClaimedByOneTillOnly)
{
    test::BaseServidorTeste base;
    ASSERT_TRUE(base.valida()) << base.erro().toStdString();
    base.exec(QStringLiteral("INSERT INTO C000051 (CODIGO, SITUACAO) VALUES ('000015', 'ABERTA - ORCADA')"));
    OrdemServicoStore a(base.conexao()), b(base.conexao());
    const QString aberta = a.situacaoAberta(QStringLiteral("000015"));
    EXPECT_EQ(aberta, QStringLiteral("ABERTA - ORCADA"));
    EXPECT_EQ(a.reivindica(QStringLiteral("000015"), aberta, 1), Reivindicacao::Ganha);
    EXPECT_EQ(b.reivindica(QStringLiteral("000015"), aberta, 2), Reivindicacao::Tomada);
    EXPECT_TRUE(b.situacaoAberta(QStringLiteral("000015")).isEmpty());
    EXPECT_TRUE(b.abertas().isEmpty());
    b.libera(QStringLiteral("000015"), aberta, 2);
    EXPECT_EQ(base.valor(QStringLiteral("SELECT SITUACAO || '/' || CAIXA_VENDA FROM C000051")).toString(),
              QStringLiteral("EM VENDA/1"));
    a.libera(QStringLiteral("000015"), aberta, 1);
    EXPECT_EQ(base.valor(QStringLiteral("SELECT SITUACAO FROM C000051")).toString(), QStringLiteral("ABERTA - ORCADA"));
    EXPECT_EQ(b.abertas().size(), 1);
}

// The DAV-OS goes to the terminal's receipt printer (not to a fiscal printer that is not
// there); a second print takes a new DAV number and keeps the first among the earlier ones.
TEST(OrdemServico, DavPrintedOnTheReceiptPrinter)
{
    TelaOS t;
    QString primeiro, segundo;
    t.ordens([&](TfrmOS &janela) {
        EXPECT_TRUE(janela.seleciona(QStringLiteral("000015")));
        primeiro = janela.lista().value(0).dav;
        janela.Imprimir();
        janela.Imprimir();
        segundo = janela.lista().value(0).dav;
        return int(QDialog::Rejected);
    });
    const QString papel = QString::fromLatin1(t.papel());
    EXPECT_EQ(papel.count(QStringLiteral("DOCUMENTO AUXILIAR DE VENDA")), 2) << papel.toStdString();
    EXPECT_TRUE(papel.contains(QStringLiteral("DAV: ") + primeiro));
    EXPECT_TRUE(papel.contains(QStringLiteral("001 000001 INSTALACAO")));
    EXPECT_TRUE(papel.contains(QStringLiteral("001 0000000000002 FEIJAO CARIOCA")));
    EXPECT_TRUE(papel.contains(QStringLiteral("                            Subtotal:     166,98")));
    EXPECT_NE(segundo, primeiro);
    EXPECT_TRUE(papel.contains(QStringLiteral("DAV: ") + segundo));
    EXPECT_TRUE(papel.contains(QStringLiteral("Anterior(es): ") + primeiro));
    EXPECT_EQ(t.base.valor(QStringLiteral("SELECT DAV FROM C000051")).toString(), primeiro);
    EXPECT_EQ(t.base.valor(QStringLiteral("SELECT DAV_IMPRESSO FROM C000051")).toInt(), 1);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL WHERE INDICE = 'RG' AND DENOMINACAO = 'RG'")), 2);
    // Each DAV's row carries the number of the report it was printed as.
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM DAV D JOIN NAO_FISCAL N ON N.COO = D.COO "
                                       "WHERE D.TITULO = 'OS'")),
              2);
    const QStringList textos = t.f.dialogos.messageTexts();
    EXPECT_TRUE(textos.contains(QStringLiteral("Número do DAV: ") + segundo)) << textos.join('|').toStdString();
}

} // namespace
