// Two tills on one shop server (a real Firebird server, a connection for each till): a quote, a
// table or a comanda goes into one sale only. This till's sale screen runs through its keys and
// the program's registry; the other till works through the same stores on a connection of its
// own, with its own code. A document whose sale is cancelled with F4 goes back at once and the
// next sale is nobody's document. A till stopped right after claiming a pre-sale (SIGKILL) finds
// it at its next start and gives it back; one stopped while the pre-sale's items go into the
// coupon sells none of it and gives it back whole; one stopped in the closing of a pre-sale whose
// row never got the coupon's number knows the coupon by its items and sells the pre-sale once.
// A document changed on the server while its confirmation is up is not sold as first read, and
// one with a product the server's product table lacks is not sold at all. One whose coupon the
// till cannot note is not sold; one killed right after its sale was stored is marked sold at the
// next start, never given back; two tills claiming a pre-sale at the same moment: one wins.
#include "tela_documentos.h"

#include "backoffice/documents/orcamentostore.h"
#include "backoffice/documents/pendenciasservidor.h"
#include "backoffice/documents/tfcomanda.h"
#include "backoffice/documents/tfrmmesas.h"
#include "backoffice/documents/tfrmorcamento_abrir.h"
#include "backoffice/documents/tfrmos.h"
#include "platform/core/paths.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/kdialog.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <barrier>
#include <thread>
#include <csignal>
#include <utility>

using namespace corvane;
using namespace corvane::backoffice::documents;
using namespace corvane::backoffice::documents::teste;

namespace {

constexpr int OutroCaixa = 2;

// How each kind of document is opened on this till's screen and claimed by the other till.
struct Documento
{
    const char *nome;
    // The entry's key, and what the operator does in its window: `antes` runs once the list is
    // read and before the confirmation, which the test answers.
    std::function<void(Tela &, const std::function<void()> &antes)> entrada;
    bool pergunta;  // the confirmation question is asked when the other till holds it already
    std::function<Reivindicacao(QSqlDatabase)> outroReivindica;
    std::function<void(QSqlDatabase)> outroLibera;
    std::function<bool(QSqlDatabase)> listadoNoOutro;
    std::function<bool(Tela &)> vendido;
};

template <class Janela>
void naJanela(Tela &t, int tecla_, Qt::KeyboardModifiers mod, const std::function<void(Janela &)> &acao)
{
    t.f.dialogos.queueForm([acao](QDialog &form) {
        auto *janela = qobject_cast<Janela *>(&form);
        EXPECT_NE(janela, nullptr) << form.metaObject()->className();
        if (!janela)
            return int(QDialog::Rejected);
        acao(*janela);
        return janela->result();
    });
    tecla(t.tela->ed_barra(), tecla_, mod);
}

QList<Documento> documentos()
{
    const QList<int> itensMesa{1, 2};
    return {
        {"quote",
         [](Tela &t, const std::function<void()> &antes) {
             naJanela<TfrmOrcamento_Abrir>(t, Qt::Key_M, Qt::ControlModifier, [antes](TfrmOrcamento_Abrir &j) {
                 j.show();
                 j.ed_numero()->setText(QStringLiteral("30"));
                 j.Filtrar();
                 EXPECT_EQ(j.lista().size(), 1);
                 j.grid()->selectRow(0);
                 antes();
                 j.CupomFiscal();
             });
         },
         true, [](QSqlDatabase b) { return OrcamentoStore(b).reivindica(QStringLiteral("000030"), OutroCaixa); },
         [](QSqlDatabase b) { OrcamentoStore(b).libera(QStringLiteral("000030"), OutroCaixa); },
         [](QSqlDatabase b) {
             return !OrcamentoStore(b).lista({QStringLiteral("30"), {}, {}, {}}).isEmpty();
         },
         [](Tela &t) { return t.base.valor(QStringLiteral("SELECT TIPO FROM C000074 WHERE CODIGO = '000030'")).toInt() == 10; }},
        {"table",
         [](Tela &t, const std::function<void()> &antes) {
             naJanela<TfrmMesas>(t, Qt::Key_E, Qt::ControlModifier, [antes](TfrmMesas &j) {
                 j.show();
                 EXPECT_TRUE(j.seleciona(12));
                 antes();
                 j.Concluir();
             });
         },
         false, [itensMesa](QSqlDatabase b) { return MesaStore(b).reivindica(12, itensMesa, OutroCaixa); },
         [itensMesa](QSqlDatabase b) { MesaStore(b).libera(12, itensMesa, OutroCaixa); },
         [](QSqlDatabase b) {
             for (const MesaListada &m : MesaStore(b).abertas())
                 if (m.numero == 12)
                     return true;
             return false;
         },
         [](Tela &t) { return t.base.valor(QStringLiteral("SELECT COUNT(*) FROM R000002 WHERE COD_MESA = 12")).toInt() == 0; }},
        {"comanda",
         [](Tela &t, const std::function<void()> &antes) {
             naJanela<TFComanda>(t, Qt::Key_C, Qt::ControlModifier, [antes](TFComanda &j) {
                 antes();
                 j.editComanda()->setText(QStringLiteral("12"));
                 j.FechaComanda();
             });
         },
         false, [itensMesa](QSqlDatabase b) { return MesaStore(b).reivindica(12, itensMesa, OutroCaixa); },
         [itensMesa](QSqlDatabase b) { MesaStore(b).libera(12, itensMesa, OutroCaixa); },
         [](QSqlDatabase b) { return !MesaStore(b).itens(12).isEmpty(); },
         [](Tela &t) { return t.base.valor(QStringLiteral("SELECT COUNT(*) FROM R000002 WHERE COD_MESA = 12")).toInt() == 0; }},
    };
}

struct TelaDoisCaixas : Tela
{
    TelaDoisCaixas()
    {
        base.exec(QStringLiteral(
            "INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, TOTAL, TIPO, SITUACAO, DAV) VALUES ('000030', '2024-05-17', '000007', 25.90, 9, 1, '9000000030');"
            "INSERT INTO C000075 (CODIGO, CODNOTA, NUMERONOTA, CODPRODUTO, QTDE, UNITARIO, TOTAL, UNIDADE) VALUES ('000030', '000030', '000030', '000001', 1, 25.90, 25.90, 'UN')"));
    }
    int pendentes() { return f.conta(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTO_SERVIDOR_PENDENTE")); }
};

// The other till takes the document while this till's operator has it on the screen: this till
// is told and opens nothing. Once the other till gives it back, this till sells it, and while it
// does the other till can neither list nor claim it.
TEST(DoisCaixas, QuoteTableAndComandaGoToOneSaleOnly)
{
    for (const Documento &d : documentos()) {
        SCOPED_TRACE(d.nome);
        TelaDoisCaixas t;
        QSqlDatabase outro = t.base.conexao();
        sale::SessaoVenda &s = t.s();

        if (d.pergunta)
            t.f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
        d.entrada(t, [&] { EXPECT_EQ(d.outroReivindica(outro), Reivindicacao::Ganha); });
        EXPECT_FALSE(s.EstadoCupom.aberto);
        EXPECT_FALSE(s.DAVImportado || s.MesaImportada || s.ComandaImportada);
        EXPECT_TRUE(t.f.dialogos.messageTexts().join('|').contains(QStringLiteral("outro caixa")))
            << t.f.dialogos.messageTexts().join('|').toStdString();
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0);
        EXPECT_EQ(t.pendentes(), 0);
        EXPECT_FALSE(d.vendido(t));
        if (d.pergunta)
            EXPECT_TRUE(t.f.dialogos.messageTexts().join('|').contains(QStringLiteral("Confirma a impressão")));

        d.outroLibera(outro);
        ASSERT_TRUE(d.listadoNoOutro(outro));
        t.f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
        d.entrada(t, [] {});
        ASSERT_TRUE(s.EstadoCupom.aberto);
        EXPECT_EQ(d.outroReivindica(outro), Reivindicacao::Tomada);
        EXPECT_FALSE(d.listadoNoOutro(outro));
        d.outroLibera(outro); // not the other till's to give back
        EXPECT_FALSE(d.listadoNoOutro(outro));
        EXPECT_EQ(t.pendentes(), 1);

        t.pagaEmDinheiro(QStringLiteral("50"));
        EXPECT_FALSE(s.EstadoCupom.aberto);
        EXPECT_TRUE(d.vendido(t));
        EXPECT_EQ(t.pendentes(), 0);
        EXPECT_EQ(d.outroReivindica(outro), Reivindicacao::Tomada);
    }
}

// The documents of the F4 test: the fixture's pre-sale 000010 and table/comanda 12, quote 000030
// and service order 000015.
struct TelaCincoDocumentos : TelaDoisCaixas
{
    TelaCincoDocumentos()
    {
        base.exec(QStringLiteral(
            "INSERT INTO C000051 (CODIGO, DATA, TOTAL, CODCLIENTE, SITUACAO, DAV_IMPRESSO, PRODUTO_SUBTOTAL, "
            "PRODUTO_TOTAL, SUBTOTAL, DESCONTO) VALUES ('000015', '2024-05-17', 16.98, '000007', 'ABERTA', 0, "
            "16.98, 16.98, 16.98, 0);"
            "INSERT INTO C000032 (CODIGO, CODNOTA, CODPRODUTO, UNIDADE, QTDE, UNITARIO, TOTAL, DESCONTO, ACRESCIMO, "
            "CST, ALIQUOTA) VALUES ('000001', '000015', '000002', 'UN', 2, 8.49, 16.98, 0, 0, '060', 0)"));
    }
};

// Each kind of document into a sale through its entry, the confirmation answered yes.
QList<std::pair<const char *, std::function<void(Tela &)>>> cincoEntradas()
{
    QList<std::pair<const char *, std::function<void(Tela &)>>> entradas{
        {"pre-sale",
         [](Tela &t) {
             t.f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
             t.preVendas([](TfrmPre_Venda &janela) {
                 EXPECT_TRUE(janela.seleciona(QStringLiteral("000010")));
                 janela.Concluir();
                 return janela.result();
             });
         }},
        {"service order",
         [](Tela &t) {
             t.f.dialogos.queueForm([&t](QDialog &form) {
                 auto *janela = qobject_cast<TfrmOS *>(&form);
                 EXPECT_NE(janela, nullptr) << form.metaObject()->className();
                 if (!janela)
                     return int(QDialog::Rejected);
                 janela->show();
                 EXPECT_TRUE(janela->seleciona(QStringLiteral("000015")));
                 t.f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
                 janela->Concluir();
                 return janela->result();
             });
             t.tela->executaComando(sale::Comando::OrdemServico);
         }},
    };
    for (const Documento &d : documentos())
        entradas.append({d.nome, [e = d.entrada](Tela &t) {
                             t.f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
                             e(t, [] {});
                         }});
    return entradas;
}

// The confirmation question ("Confirma a impressão ...") runs `acao` once, as it is up; every
// dialog is then answered by the fixture's scripted service.
class NaConfirmacao : public ui::DialogService
{
public:
    explicit NaConfirmacao(std::function<void()> acao) : m_acao(std::move(acao))
    {
        m_anterior = ui::setDialogService(this);
    }
    ~NaConfirmacao() override { ui::setDialogService(m_anterior); }

protected:
    ui::MessageAnswer showMessage(const ui::MessageRequest &r) override
    {
        if (m_acao && r.text.startsWith(QStringLiteral("Confirma a impressão")))
            std::exchange(m_acao, {})();
        return m_anterior->message(r);
    }
    int showForm(QDialog &form) override { return m_anterior->exec(form); }

private:
    std::function<void()> m_acao;
    ui::DialogService *m_anterior = nullptr;
};

std::function<void(Tela &)> entradaDe(const char *nome)
{
    for (const auto &[n, e] : cincoEntradas())
        if (QLatin1String(n) == QLatin1String(nome))
            return e;
    ADD_FAILURE() << nome;
    return [](Tela &) {};
}

struct DocumentoCancelado
{
    const char *nome;
    std::function<void(Tela &)> entrada;  // the document into a sale, its closing panel up
    const char *estado;                    // its state on the server (SQL, one text value)
    const char *cancelado;                 // that state once its sale is cancelled with F4
    std::function<bool(QSqlDatabase)> listadoNoOutro; // none: a cancelled document, listed by nobody
    const char *referencia;                // what the document's sale prints to name it
};

// F4 on the sale of each kind of document: the document goes back at once (the quote, the
// table and the comanda listed by the other till again; the pre-sale and the service order
// cancelled, as F4 on them does) and this till forgets it: the next ordinary sale neither prints
// the document's reference nor marks the document on the server.
TEST(DoisCaixas, DocumentCancelledWithF4GoesBackAtOnceAndTheNextSaleIsNobodys)
{
    const QList<Documento> outros = documentos();
    const auto listado = [&](const char *nome) {
        for (const Documento &d : outros)
            if (QLatin1String(d.nome) == QLatin1String(nome))
                return d.listadoNoOutro;
        return std::function<bool(QSqlDatabase)>();
    };
    const QList<DocumentoCancelado> casos{
        {"pre-sale", entradaDe("pre-sale"), "SELECT SITUACAO FROM C000074 WHERE CODIGO = '000010'", "3", {},
         "PV0000000010"},
        {"service order", entradaDe("service order"),
         "SELECT SITUACAO FROM C000051 WHERE CODIGO = '000015'", "CANCELADA", {}, "DAV-OS"},
        {"quote", entradaDe("quote"),
         "SELECT TIPO || '/' || COALESCE(CAIXA_VENDA, 0) FROM C000074 WHERE CODIGO = '000030'", "9/0",
         listado("quote"), "DAV"},
        {"table", entradaDe("table"),
         "SELECT COUNT(*) || '/' || COUNT(CAIXA_VENDA) FROM R000002 WHERE COD_MESA = 12", "2/0", listado("table"),
         "Mesa: 000012"},
        {"comanda", entradaDe("comanda"),
         "SELECT COUNT(*) || '/' || COUNT(CAIXA_VENDA) FROM R000002 WHERE COD_MESA = 12", "2/0", listado("comanda"),
         "Mesa: 000012"},
    };
    for (const DocumentoCancelado &c : casos) {
        SCOPED_TRACE(c.nome);
        TelaCincoDocumentos t;
        QSqlDatabase outro = t.base.conexao();
        sale::SessaoVenda &s = t.s();
        const QString estado = QString::fromLatin1(c.estado);

        c.entrada(t);
        ASSERT_TRUE(s.EstadoCupom.aberto) << s.mensagem().toStdString() << " | "
                                          << t.f.dialogos.messageTexts().join('|').toStdString() << " | "
                                          << t.f.kdialogs.join('|').toStdString();
        EXPECT_EQ(t.pendentes(), 1);
        if (c.listadoNoOutro)
            EXPECT_FALSE(c.listadoNoOutro(outro));
        auto *painel = t.tela->findChild<sale::PainelFechamento *>(QStringLiteral("pn_fechamento"));
        ASSERT_TRUE(painel && painel->isVisible());
        // The cashier leaves the closing panel and cancels the sale.
        tecla(painel->ED_DESC_ACRE, Qt::Key_Escape);
        ASSERT_FALSE(painel->isVisible());
        tecla(t.tela->ed_barra(), Qt::Key_F4);
        ASSERT_FALSE(s.EstadoCupom.aberto) << s.mensagem().toStdString();
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0")), 0);
        EXPECT_FALSE(s.PreVendaImportada || s.DAVImportado || s.MesaImportada || s.ComandaImportada);
        // Given back at once, not after this till's next sale or start.
        EXPECT_EQ(t.base.valor(estado).toString().trimmed(), QString::fromLatin1(c.cancelado));
        if (c.listadoNoOutro)
            EXPECT_TRUE(c.listadoNoOutro(outro));
        EXPECT_EQ(t.pendentes(), 0);

        // The next customer's sale.
        const qsizetype antes = t.papel().size();
        preenche(t.tela->ed_barra(), QStringLiteral("2"));
        ASSERT_TRUE(s.EstadoCupom.aberto);
        t.tela->executaComando(sale::Comando::FecharCupom);
        t.pagaEmDinheiro(QStringLiteral("10"));
        ASSERT_FALSE(s.EstadoCupom.aberto) << s.mensagem().toStdString();
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0")), 1);
        const QByteArray papel = t.papel().mid(antes);
        EXPECT_TRUE(papel.contains("FEIJAO CARIOCA")) << papel.toStdString();
        EXPECT_FALSE(papel.contains(c.referencia)) << papel.toStdString();
        EXPECT_EQ(t.base.valor(estado).toString().trimmed(), QString::fromLatin1(c.cancelado));
        if (c.listadoNoOutro)
            EXPECT_TRUE(c.listadoNoOutro(outro));
        EXPECT_EQ(t.pendentes(), 0);
    }
}

// A document of each kind, changed on the server or holding a product the server's product
// table lacks, and its states there.
struct DocumentoAlterado
{
    const char *nome;
    const char *altera;      // a quantity raised (and, for a pre-sale, an item added)
    double totalAlterado;    // what the document comes to then
    const char *semCadastro; // an item of product 000009, missing from C000025
    const char *reivindicado; // how many claims of this till the document carries (SQL, one number)
    const char *vendido;     // 1 once sold (SQL)
};

const QList<DocumentoAlterado> &documentosAlterados()
{
    static const QList<DocumentoAlterado> casos{
        {"pre-sale",
         "UPDATE C000075 SET QTDE = 3, TOTAL = 77.70 WHERE CODIGO = '000001';"
         "INSERT INTO C000075 (CODIGO, NUMERONOTA, CODNOTA, CODPRODUTO, QTDE, UNITARIO, TOTAL, UNIDADE, CODVENDEDOR, "
         "DATA) VALUES ('000003', '000010', '000010', '000002', 1, 8.49, 8.49, 'UN', '000003', '2024-05-17')",
         103.17,
         "INSERT INTO C000075 (CODIGO, NUMERONOTA, CODNOTA, CODPRODUTO, QTDE, UNITARIO, TOTAL, UNIDADE, CODVENDEDOR, "
         "DATA) VALUES ('000004', '000010', '000010', '000009', 1, 5, 5, 'UN', '000003', '2024-05-17')",
         "SELECT COUNT(*) FROM C000074 WHERE CODIGO = '000010' AND SITUACAO = 4",
         "SELECT COUNT(*) FROM C000074 WHERE CODIGO = '000010' AND SITUACAO = 2"},
        {"service order", "UPDATE C000032 SET QTDE = 3, TOTAL = 25.47 WHERE CODIGO = '000001'", 25.47,
         "INSERT INTO C000032 (CODIGO, CODNOTA, CODPRODUTO, UNIDADE, QTDE, UNITARIO, TOTAL, DESCONTO, ACRESCIMO, CST, "
         "ALIQUOTA) VALUES ('000002', '000015', '000009', 'UN', 1, 5, 5, 0, 0, '000', 0)",
         "SELECT COUNT(*) FROM C000051 WHERE CODIGO = '000015' AND CAIXA_VENDA IS NOT NULL",
         "SELECT COUNT(*) FROM C000051 WHERE CODIGO = '000015' AND SITUACAO = 'FECHADA'"},
        {"quote", "UPDATE C000075 SET QTDE = 3, TOTAL = 77.70 WHERE CODIGO = '000030'", 77.70,
         "INSERT INTO C000075 (CODIGO, CODNOTA, NUMERONOTA, CODPRODUTO, QTDE, UNITARIO, TOTAL, UNIDADE) VALUES "
         "('000031', '000030', '000030', '000009', 1, 5, 5, 'UN')",
         "SELECT COUNT(*) FROM C000074 WHERE CODIGO = '000030' AND CAIXA_VENDA IS NOT NULL",
         "SELECT COUNT(*) FROM C000074 WHERE CODIGO = '000030' AND TIPO = 10"},
        {"table", "UPDATE R000002 SET QTDE = 3, TOTAL = 25.47 WHERE CODIGO = 1", 25.47,
         "INSERT INTO R000002 (CODIGO, COD_MESA, COD_PRODUTO, QTDE, UNITARIO, TOTAL, CANCELADO) VALUES "
         "(3, 12, '000009', 1, 5, 5, 0)",
         "SELECT COUNT(CAIXA_VENDA) FROM R000002 WHERE COD_MESA = 12",
         "SELECT CASE WHEN COUNT(*) = 0 THEN 1 ELSE 0 END FROM R000002 WHERE COD_MESA = 12"},
        {"comanda", "UPDATE R000002 SET QTDE = 3, TOTAL = 25.47 WHERE CODIGO = 1", 25.47,
         "INSERT INTO R000002 (CODIGO, COD_MESA, COD_PRODUTO, QTDE, UNITARIO, TOTAL, CANCELADO) VALUES "
         "(3, 12, '000009', 1, 5, 5, 0)",
         "SELECT COUNT(CAIXA_VENDA) FROM R000002 WHERE COD_MESA = 12",
         "SELECT CASE WHEN COUNT(*) = 0 THEN 1 ELSE 0 END FROM R000002 WHERE COD_MESA = 12"},
    };
    return casos;
}

// The document changes on the server while this till's confirmation question is up: the claim
// finds it is no longer what was read, gives it back and sells nothing of it, and the cashier
// reads what changed. Confirmed again, it is sold as it is now, every item billed, and marked
// sold.
TEST(DoisCaixas, DocumentChangedWhileItsConfirmationIsUpIsSoldAsItIsNow)
{
    for (const DocumentoAlterado &c : documentosAlterados()) {
        SCOPED_TRACE(c.nome);
        TelaCincoDocumentos t;
        sale::SessaoVenda &s = t.s();
        const auto conta = [&t](const char *sql) { return t.base.valor(QString::fromLatin1(sql)).toInt(); };
        {
            NaConfirmacao naConfirmacao([&] { t.base.exec(QString::fromLatin1(c.altera)); });
            entradaDe(c.nome)(t);
        }
        EXPECT_FALSE(s.EstadoCupom.aberto);
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0);
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 0);
        EXPECT_EQ(t.f.dialogos.messageTexts().filter(QStringLiteral("no servidor depois de lido")).size(), 1)
            << t.f.dialogos.messageTexts().join('|').toStdString();
        EXPECT_TRUE(t.f.dialogos.messageTexts().join('|').contains(QStringLiteral("quantidade 2,000 -> 3,000"))
                    || t.f.dialogos.messageTexts().join('|').contains(QStringLiteral("quantidade 1,000 -> 3,000")))
            << t.f.dialogos.messageTexts().join('|').toStdString();
        EXPECT_EQ(conta(c.reivindicado), 0);
        EXPECT_EQ(t.pendentes(), 0);

        entradaDe(c.nome)(t);
        ASSERT_TRUE(s.EstadoCupom.aberto) << t.f.dialogos.messageTexts().join('|').toStdString();
        EXPECT_NEAR(s.TotalCupom, c.totalAlterado, 0.001);
        t.pagaEmDinheiro(QStringLiteral("200"));
        EXPECT_FALSE(s.EstadoCupom.aberto) << s.mensagem().toStdString();
        EXPECT_EQ(conta(c.vendido), 1);
        EXPECT_EQ(t.pendentes(), 0);
    }
}

// A document with an item whose product the server's product table lacks: the cashier is told
// which product and nothing of the document is sold or claimed; once the product is on the
// server, the whole document is sold.
TEST(DoisCaixas, DocumentWithAProductMissingOnTheServerSellsNothing)
{
    for (const DocumentoAlterado &c : documentosAlterados()) {
        SCOPED_TRACE(c.nome);
        TelaCincoDocumentos t;
        sale::SessaoVenda &s = t.s();
        const auto conta = [&t](const char *sql) { return t.base.valor(QString::fromLatin1(sql)).toInt(); };
        t.base.exec(QString::fromLatin1(c.semCadastro));
        entradaDe(c.nome)(t);
        EXPECT_FALSE(s.EstadoCupom.aberto);
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0);
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 0);
        EXPECT_EQ(t.f.dialogos.messageTexts().filter(QStringLiteral("O produto 000009 ")).size(), 1)
            << t.f.dialogos.messageTexts().join('|').toStdString();
        EXPECT_EQ(conta(c.reivindicado), 0);
        EXPECT_EQ(conta(c.vendido), 0);
        EXPECT_EQ(t.pendentes(), 0);

        t.base.exec(QStringLiteral("INSERT INTO C000025 (CODIGO, PRODUTO, CODBARRA, UNIDADE, CST, ALIQUOTA) VALUES "
                                   "('000009', 'REFERENCIA COM BARRA', '7891000100905', 'UN', '060', 0)"));
        const int itensAntes = t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM"));
        entradaDe(c.nome)(t);
        ASSERT_TRUE(s.EstadoCupom.aberto) << t.f.dialogos.messageTexts().join('|').toStdString();
        EXPECT_TRUE(std::any_of(s.grid().begin(), s.grid().end(), [](const sale::LinhaGrid &l) { return l.Codigo == 9; }));
        t.pagaEmDinheiro(QStringLiteral("200"));
        EXPECT_FALSE(s.EstadoCupom.aberto) << s.mensagem().toStdString();
        EXPECT_GT(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM")), itensAntes);
        EXPECT_EQ(conta(c.vendido), 1);
    }
}

// The environment of a child on this test's databases.
QProcessEnvironment ambienteDoFilho(Tela &t)
{
    const db::ConnectionSettings servidor = t.base.settings();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_DOIS_CAIXAS_PASTA"), t.f.pasta.path());
    env.insert(QStringLiteral("CORVANE_DOIS_CAIXAS_BANCO"), t.f.pasta.localDatabasePath());
    env.insert(QStringLiteral("CORVANE_DOIS_CAIXAS_HOST"), servidor.host);
    env.insert(QStringLiteral("CORVANE_DOIS_CAIXAS_BASE"), servidor.path);
    env.insert(QStringLiteral("CORVANE_DOIS_CAIXAS_SENHA"), servidor.password);
    return env;
}

// The child's side of ambienteDoFilho: the parent's local database.
db::ConnectionSettings localDoFilho()
{
    db::ConnectionSettings local;
    local.path = qEnvironmentVariable("CORVANE_DOIS_CAIXAS_BANCO");
    return local;
}

// In the child: the parent's program folder, and its local database and shop server opened.
// False, with the reason, when one of them cannot be opened.
bool abreBancosDoFilho(QSqlDatabase &local, QSqlDatabase &servidor, QString *erro)
{
    setProgramFolder(qEnvironmentVariable("CORVANE_DOIS_CAIXAS_PASTA"));
    db::ConnectionSettings base;
    base.host = qEnvironmentVariable("CORVANE_DOIS_CAIXAS_HOST");
    base.path = qEnvironmentVariable("CORVANE_DOIS_CAIXAS_BASE");
    base.password = qEnvironmentVariable("CORVANE_DOIS_CAIXAS_SENHA");
    local = db::openDatabase(QStringLiteral("filho-local"), localDoFilho(), erro);
    if (!local.isOpen())
        return false;
    servidor = db::openDatabase(QStringLiteral("filho-servidor"), base, erro);
    return servidor.isOpen();
}

// Child side: till 1 claims pre-sale 000010 in its list, with the local database and the shop
// server of the parent, and dies by SIGKILL as the list hands it to the sale. Skipped unless
// started by the test below.
TEST(DoisCaixas, Filho)
{
    const QString pasta = qEnvironmentVariable("CORVANE_DOIS_CAIXAS_PASTA");
    if (pasta.isEmpty())
        GTEST_SKIP() << "started by DoisCaixas.TillKilledAfterItsClaimGivesItBackAtItsNextStart";
    ASSERT_TRUE(db::prepareFirebirdEnvironment(test::TestProgramFolder::firebirdRoot()));
    QSqlDatabase l, b;
    QString erro;
    ASSERT_TRUE(abreBancosDoFilho(l, b, &erro)) << erro.toStdString();
    ui::ScriptedDialogService dialogos;
    dialogos.queueAnswer(ui::MessageAnswer::Yes);
    test::AmbienteTeste ambiente;
    TfrmPre_Venda janela(ambiente, nullptr, b, l, 1, sale::teste::FixtureVenda::dataMovimento());
    QObject::connect(&janela, &QDialog::accepted, [] { ::raise(SIGKILL); });
    janela.show();
    ASSERT_TRUE(janela.seleciona(QStringLiteral("000010")));
    janela.Concluir();
    FAIL() << "not killed: " << dialogos.messageTexts().join('|').toStdString();
}

TEST(DoisCaixas, TillKilledAfterItsClaimGivesItBackAtItsNextStart)
{
    Tela t;
    QProcess filho;
    filho.setProcessEnvironment(ambienteDoFilho(t));
    filho.setProcessChannelMode(QProcess::ForwardedChannels);
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DoisCaixas.Filho")});
    ASSERT_TRUE(filho.waitForStarted(10000));
    ASSERT_TRUE(filho.waitForFinished(120000));
    ASSERT_EQ(filho.exitStatus(), QProcess::CrashExit); // ended by SIGKILL once claimed
    // Claimed on the server by till 1, and no other till lists it.
    EXPECT_EQ(t.base.valor(QStringLiteral("SELECT SITUACAO || '/' || CAIXA_VENDA FROM C000074 WHERE CODIGO = '000010'"))
                  .toString(),
              QStringLiteral("4/1"));
    EXPECT_TRUE(PreVendaStore(t.base.conexao()).abertas().isEmpty());

    // The till starts again on the same database: the showing's step settles what it left.
    EXPECT_GE(sale::janelasVenda().executaPassos(sale::MomentoTela::Atendimento, *t.tela), 1);
    EXPECT_EQ(t.situacao(), QStringLiteral("1"));
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTO_SERVIDOR_PENDENTE")), 0);
    t.preVendas([](TfrmPre_Venda &janela) {
        EXPECT_TRUE(janela.seleciona(QStringLiteral("000010")));
        return int(QDialog::Rejected);
    });
}

// Child side: this till sells pre-sale 000011 (six items) through F9 on the sale screen, on the
// parent's local database and shop server, and dies by SIGKILL as soon as two of its items are
// stored on the coupon, with the others still to come. Skipped unless started by the test below.
TEST(DoisCaixas, FilhoImportando)
{
    const QString pasta = qEnvironmentVariable("CORVANE_DOIS_CAIXAS_PASTA");
    if (pasta.isEmpty())
        GTEST_SKIP() << "started by DoisCaixas.KilledDuringAPreSalesItemsSellsNoneOfItAndGivesItBack";
    FixtureVenda f;
    QSqlDatabase b;
    QString erro;
    ASSERT_TRUE(abreBancosDoFilho(f.db, b, &erro)) << erro.toStdString();
    const std::unique_ptr<sale::TfrmVenda> tela = montaTela(f, b);

    // The import lets pending events run after each item it stores: there the items stored so
    // far are counted, on a connection of their own, and the second one ends the process.
    QSqlDatabase contagem = db::openDatabase(QStringLiteral("filho-contagem"), localDoFilho(), &erro);
    ASSERT_TRUE(contagem.isOpen()) << erro.toStdString();
    QTimer vigia;
    vigia.setInterval(0);
    QObject::connect(&vigia, &QTimer::timeout, [&contagem] {
        contagem.transaction();
        QSqlQuery q(contagem);
        const int itens = q.exec(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")) && q.next() ? q.value(0).toInt() : 0;
        q.finish();
        contagem.commit();
        if (itens >= 2)
            ::raise(SIGKILL);
    });
    vigia.start();
    f.dialogos.queueForm([&f](QDialog &form) {
        auto *janela = qobject_cast<TfrmPre_Venda *>(&form);
        EXPECT_NE(janela, nullptr) << form.metaObject()->className();
        if (!janela)
            return int(QDialog::Rejected);
        janela->show();
        EXPECT_TRUE(janela->seleciona(QStringLiteral("000011")));
        f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
        janela->Concluir();
        return janela->result();
    });
    tecla(tela->ed_barra(), Qt::Key_F9);
    FAIL() << "not killed: " << tela->sessao().mensagem().toStdString();
}

// A till stopped while a pre-sale's items go into its coupon: at the next start the recovery
// says which document the coupon holds part of and cancels that coupon, and the pre-sale goes
// back open and whole to the shop, never marked sold with part of its items, whatever the
// cashier would answer to going on with the sale.
// Pre-sale 000011 of six items on the server.
void preVendaDeSeisItens(Tela &t)
{
    QString itens;
    for (int i = 1; i <= 6; ++i)
        itens += QStringLiteral("INSERT INTO C000075 (CODIGO, NUMERONOTA, CODNOTA, CODPRODUTO, QTDE, UNITARIO, TOTAL, "
                                "UNIDADE, CODVENDEDOR, DATA) VALUES ('0001%1', '000011', '000011', '00000%2', 1, "
                                "8.49, 8.49, 'UN', '000003', '2024-05-17');")
                     .arg(i)
                     .arg(i % 2 + 1);
    t.base.exec(QStringLiteral("INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, CODVENDEDOR, TOTAL, TIPO, SITUACAO) "
                               "VALUES ('000011', '2024-05-17', '000007', '000003', 50.94, 0, 1);")
                + itens);
}

QString estadoPreVenda11(Tela &t)
{
    return t.base
        .valor(QStringLiteral("SELECT SITUACAO || '/' || COALESCE(CAIXA_VENDA, 0) FROM C000074 WHERE CODIGO = '000011'"))
        .toString();
}

TEST(DoisCaixas, KilledDuringAPreSalesItemsSellsNoneOfItAndGivesItBack)
{
    Tela t;
    preVendaDeSeisItens(t);
    const auto preVenda = [&t] { return estadoPreVenda11(t); };

    QProcess filho;
    filho.setProcessEnvironment(ambienteDoFilho(t));
    filho.setProcessChannelMode(QProcess::ForwardedChannels);
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DoisCaixas.FilhoImportando")});
    ASSERT_TRUE(filho.waitForStarted(10000));
    ASSERT_TRUE(filho.waitForFinished(120000));
    ASSERT_EQ(filho.exitStatus(), QProcess::CrashExit);
    // Stopped with part of the pre-sale on the open coupon, the pre-sale claimed by this till.
    const int registrados = t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP"));
    EXPECT_GE(registrados, 2);
    EXPECT_LT(registrados, 6);
    EXPECT_EQ(preVenda(), QStringLiteral("4/1"));

    // The next start. The cashier answers yes to whatever is asked (going on with the sale too)
    // and closes the sale if one is left open.
    QStringList avisos;
    t.f.dialogos.setDefaultFormHandler([&avisos](QDialog &form) {
        if (auto *d = qobject_cast<ui::TfrmDialog *>(&form))
            avisos << d->lb_mensagem()->text();
        return int(QDialog::Accepted);
    });
    t.tela.reset();
    t.tela = montaTela(t.f, t.base.conexao());
    sale::SessaoVenda &s = t.s();
    if (s.EstadoCupom.aberto) {
        t.tela->executaComando(sale::Comando::FecharCupom);
        t.pagaEmDinheiro(QStringLiteral("100"));
    }
    EXPECT_EQ(avisos.filter(QStringLiteral("da pré-venda 000011")).size(), 1) << avisos.join('|').toStdString();
    EXPECT_FALSE(s.EstadoCupom.aberto);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0")), 0);
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 1")), 1);
    // Open again and whole on the server, and the other till takes it.
    EXPECT_EQ(preVenda(), QStringLiteral("1/0"));
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTO_SERVIDOR_PENDENTE")), 0);
    EXPECT_EQ(PreVendaStore(t.base.conexao()).reivindica(QStringLiteral("000011"), OutroCaixa), Reivindicacao::Ganha);
    EXPECT_EQ(PreVendaStore(t.base.conexao()).itens(QStringLiteral("000011"), FixtureVenda::dataMovimento()).size(), 6);
}

// Child side: this till sells pre-sale 000011 through F9 on the sale screen, on the parent's
// local database and shop server, and dies by SIGKILL once every item is on the coupon and the
// closing panel is up. Skipped unless started by the test below.
TEST(DoisCaixas, FilhoNoFechamento)
{
    const QString pasta = qEnvironmentVariable("CORVANE_DOIS_CAIXAS_PASTA");
    if (pasta.isEmpty())
        GTEST_SKIP() << "started by DoisCaixas.CouponHoldingAPreSaleWhoseRowHasNoCouponSellsItOnce";
    FixtureVenda f;
    QSqlDatabase b;
    QString erro;
    ASSERT_TRUE(abreBancosDoFilho(f.db, b, &erro)) << erro.toStdString();
    const std::unique_ptr<sale::TfrmVenda> tela = montaTela(f, b);
    f.dialogos.queueForm([&f](QDialog &form) {
        auto *janela = qobject_cast<TfrmPre_Venda *>(&form);
        EXPECT_NE(janela, nullptr) << form.metaObject()->className();
        if (!janela)
            return int(QDialog::Rejected);
        janela->show();
        EXPECT_TRUE(janela->seleciona(QStringLiteral("000011")));
        f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
        janela->Concluir();
        return janela->result();
    });
    tecla(tela->ed_barra(), Qt::Key_F9);
    auto *painel = tela->findChild<sale::PainelFechamento *>(QStringLiteral("pn_fechamento"));
    if (tela->sessao().QtdeItens == 6 && painel && painel->isVisible())
        ::raise(SIGKILL);
    FAIL() << "not killed: " << tela->sessao().QtdeItens << " " << tela->sessao().mensagem().toStdString();
}

// A till stopped in the closing of a pre-sale's sale whose row names no coupon (as a run that
// noted no coupon left it): at the next start the coupon is known by its items to hold the
// pre-sale. Going on, the sale is stored and the pre-sale marked sold once, never given back
// to be sold again by another till meanwhile. When the row still cannot be given the coupon, the
// coupon is cancelled and the pre-sale goes back open and whole.
TEST(DoisCaixas, CouponHoldingAPreSaleWhoseRowHasNoCouponSellsItOnce)
{
    for (const bool recusaNaVolta : {false, true}) {
        SCOPED_TRACE(recusaNaVolta ? "row still refused at the start" : "row accepted at the start");
        TelaDoisCaixas t;
        preVendaDeSeisItens(t);
        const auto restricao = [&t](const char *ddl) {
            QSqlQuery q(t.f.db);
            ASSERT_TRUE(q.exec(QString::fromLatin1(ddl))) << q.lastError().text().toStdString();
        };
        QProcess filho;
        filho.setProcessEnvironment(ambienteDoFilho(t));
        filho.setProcessChannelMode(QProcess::ForwardedChannels);
        filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DoisCaixas.FilhoNoFechamento")});
        ASSERT_TRUE(filho.waitForStarted(10000));
        ASSERT_TRUE(filho.waitForFinished(120000));
        ASSERT_EQ(filho.exitStatus(), QProcess::CrashExit);
        // The row as a run that noted no coupon left it.
        restricao("UPDATE DOCUMENTO_SERVIDOR_PENDENTE SET COD_CUPOM = NULL, NUMERO_CUPOM = NULL");
        restricao("ALTER TABLE DOCUMENTO_SERVIDOR_PENDENTE ADD CONSTRAINT SEM_CUPOM "
                  "CHECK (COD_CUPOM IS NULL OR COD_CUPOM = '')");
        // Every item on the open coupon; the row whole but without the coupon's number.
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), 6);
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTO_SERVIDOR_PENDENTE "
                                           "WHERE COALESCE(COD_CUPOM, '') = '' AND IMPORTADO = 1")),
                  1);
        EXPECT_EQ(estadoPreVenda11(t), QStringLiteral("4/1"));
        if (!recusaNaVolta)
            restricao("ALTER TABLE DOCUMENTO_SERVIDOR_PENDENTE DROP CONSTRAINT SEM_CUPOM");

        // The next start: the cashier goes on with the sale when asked.
        QStringList avisos;
        t.f.dialogos.setDefaultFormHandler([&avisos](QDialog &form) {
            if (auto *d = qobject_cast<ui::TfrmDialog *>(&form))
                avisos << d->lb_mensagem()->text();
            return int(QDialog::Accepted);
        });
        t.tela.reset();
        t.tela = montaTela(t.f, t.base.conexao());
        sale::SessaoVenda &s = t.s();
        QSqlDatabase outro = t.base.conexao();
        if (recusaNaVolta) {
            // Not sold: the coupon is cancelled, the pre-sale open and whole for any till.
            EXPECT_EQ(avisos.filter(QStringLiteral("da pré-venda 000011")).size(), 1) << avisos.join('|').toStdString();
            EXPECT_FALSE(s.EstadoCupom.aberto);
            EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0")), 0);
            EXPECT_EQ(estadoPreVenda11(t), QStringLiteral("1/0"));
            EXPECT_EQ(t.pendentes(), 0);
            EXPECT_EQ(PreVendaStore(outro).reivindica(QStringLiteral("000011"), OutroCaixa), Reivindicacao::Ganha);
            EXPECT_EQ(PreVendaStore(outro).itens(QStringLiteral("000011"), FixtureVenda::dataMovimento()).size(), 6);
            continue;
        }
        ASSERT_TRUE(s.EstadoCupom.aberto) << avisos.join('|').toStdString();
        EXPECT_EQ(s.QtdeItens, 6);
        // Held by this till while its coupon is open: no other till takes it.
        EXPECT_EQ(estadoPreVenda11(t), QStringLiteral("4/1"));
        EXPECT_EQ(PreVendaStore(outro).reivindica(QStringLiteral("000011"), OutroCaixa), Reivindicacao::Tomada);
        t.tela->executaComando(sale::Comando::FecharCupom);
        t.pagaEmDinheiro(QStringLiteral("100"));
        EXPECT_FALSE(s.EstadoCupom.aberto) << s.mensagem().toStdString();
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0")), 1);
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM")), 6);
        EXPECT_EQ(t.base.valor(QStringLiteral("SELECT SITUACAO FROM C000074 WHERE CODIGO = '000011'")).toInt(), 2);
        EXPECT_EQ(t.pendentes(), 0);
        EXPECT_EQ(PreVendaStore(outro).reivindica(QStringLiteral("000011"), OutroCaixa), Reivindicacao::Tomada);
    }
}

// Child side: this till sells the quote 000030 or table 12 (CORVANE_DOIS_CAIXAS_DOCUMENTO) in
// cash through its entry on the sale screen, on the parent's local database and shop server, and
// dies by SIGKILL as soon as the sale is stored, before anything after the store's commit runs
// (the document's row not yet marked sold). Skipped unless started by the test below.
TEST(DoisCaixas, FilhoVendaGravada)
{
    const QString pasta = qEnvironmentVariable("CORVANE_DOIS_CAIXAS_PASTA");
    if (pasta.isEmpty())
        GTEST_SKIP() << "started by DoisCaixas.TillKilledAfterTheStoreButBeforeTheDocumentIsMarkedSellsItOnce";
    FixtureVenda f;
    QSqlDatabase b;
    QString erro;
    ASSERT_TRUE(abreBancosDoFilho(f.db, b, &erro)) << erro.toStdString();
    const std::unique_ptr<sale::TfrmVenda> tela = montaTela(f, b, [] {
        sale::janelasVenda().registraPasso(sale::MomentoTela::VendaGravada, [](sale::TfrmVenda &) { ::raise(SIGKILL); });
    });
    if (qEnvironmentVariable("CORVANE_DOIS_CAIXAS_DOCUMENTO") == QLatin1String("quote")) {
        f.dialogos.queueForm([&f](QDialog &form) {
            auto *j = qobject_cast<TfrmOrcamento_Abrir *>(&form);
            EXPECT_NE(j, nullptr) << form.metaObject()->className();
            if (!j)
                return int(QDialog::Rejected);
            j->show();
            j->ed_numero()->setText(QStringLiteral("30"));
            j->Filtrar();
            j->grid()->selectRow(0);
            f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
            j->CupomFiscal();
            return j->result();
        });
        tecla(tela->ed_barra(), Qt::Key_M, Qt::ControlModifier);
    } else {
        f.dialogos.queueForm([&f](QDialog &form) {
            auto *j = qobject_cast<TfrmMesas *>(&form);
            EXPECT_NE(j, nullptr) << form.metaObject()->className();
            if (!j)
                return int(QDialog::Rejected);
            j->show();
            EXPECT_TRUE(j->seleciona(12));
            f.dialogos.queueAnswer(ui::MessageAnswer::Yes);
            j->Concluir();
            return j->result();
        });
        tecla(tela->ed_barra(), Qt::Key_E, Qt::ControlModifier);
    }
    auto *painel = tela->findChild<sale::PainelFechamento *>(QStringLiteral("pn_fechamento"));
    ASSERT_TRUE(tela->sessao().EstadoCupom.aberto && painel && painel->isVisible())
        << f.dialogos.messageTexts().join('|').toStdString();
    preenche(painel->ED_DESC_ACRE, QStringLiteral("0"));
    tecla(painel->cb_forma[0], Qt::Key_Return);
    preenche(painel->ed_forma[0], QStringLiteral("100"));
    tecla(painel->bt_confirmar_fechamento, Qt::Key_Return);
    QApplication::processEvents();
    FAIL() << "not killed: " << tela->sessao().mensagem().toStdString();
}

// A quote or a table sold, the till killed right after the store's commit, before the
// document's row is marked sold: at the next start the sale is there once and the document is
// marked sold on the server, never given back for another till to sell again.
TEST(DoisCaixas, TillKilledAfterTheStoreButBeforeTheDocumentIsMarkedSellsItOnce)
{
    for (const Documento &d : documentos()) {
        if (QLatin1String(d.nome) != QLatin1String("quote") && QLatin1String(d.nome) != QLatin1String("table"))
            continue;
        SCOPED_TRACE(d.nome);
        TelaDoisCaixas t;
        QProcessEnvironment env = ambienteDoFilho(t);
        env.insert(QStringLiteral("CORVANE_DOIS_CAIXAS_DOCUMENTO"), QString::fromLatin1(d.nome));
        QProcess filho;
        filho.setProcessEnvironment(env);
        filho.setProcessChannelMode(QProcess::ForwardedChannels);
        filho.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=DoisCaixas.FilhoVendaGravada")});
        ASSERT_TRUE(filho.waitForStarted(10000));
        ASSERT_TRUE(filho.waitForFinished(120000));
        ASSERT_EQ(filho.exitStatus(), QProcess::CrashExit);
        // Stored, the row not marked sold.
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0")), 1);
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTO_SERVIDOR_PENDENTE "
                                           "WHERE COALESCE(VENDIDO, 0) = 0")),
                  1);
        EXPECT_FALSE(d.vendido(t));

        // The next start.
        t.tela.reset();
        t.tela = montaTela(t.f, t.base.conexao());
        EXPECT_FALSE(t.s().EstadoCupom.aberto);
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 1);
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0")), 1);
        EXPECT_TRUE(d.vendido(t));
        EXPECT_EQ(t.pendentes(), 0);
        QSqlDatabase outro = t.base.conexao();
        EXPECT_FALSE(d.listadoNoOutro(outro));
        EXPECT_EQ(d.outroReivindica(outro), Reivindicacao::Tomada);
    }
}

// A till that cannot note on its own database which coupon holds the document (the write of the
// row's coupon refused) registers none of the document's items: the coupon is cancelled, the
// document goes back open and whole, and the cashier is told; once the till can note it, the
// document is sold whole, once.
TEST(DoisCaixas, DocumentWhoseCouponCannotBeNotedIsNotSold)
{
    const struct
    {
        const char *nome;
        const char *estado;  // its state on the server (SQL, one text value)
        const char *aberto;  // that state while open for any till
        const char *vendido;
    } casos[] = {
        {"pre-sale", "SELECT SITUACAO || '/' || COALESCE(CAIXA_VENDA, 0) FROM C000074 WHERE CODIGO = '000010'", "1/0",
         "2/1"},
        {"quote", "SELECT TIPO || '/' || COALESCE(CAIXA_VENDA, 0) FROM C000074 WHERE CODIGO = '000030'", "9/0", "10/1"},
        {"table", "SELECT COUNT(*) || '/' || COUNT(CAIXA_VENDA) FROM R000002 WHERE COD_MESA = 12", "2/0", "0/0"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        TelaDoisCaixas t;
        sale::SessaoVenda &s = t.s();
        const auto estado = [&] { return t.base.valor(QString::fromLatin1(c.estado)).toString().trimmed(); };
        {
            QSqlQuery q(t.f.db);
            ASSERT_TRUE(q.exec(QStringLiteral("ALTER TABLE DOCUMENTO_SERVIDOR_PENDENTE ADD CONSTRAINT SEM_CUPOM "
                                              "CHECK (COD_CUPOM IS NULL OR COD_CUPOM = '')")))
                << q.lastError().text().toStdString();
        }
        entradaDe(c.nome)(t);
        EXPECT_FALSE(s.EstadoCupom.aberto);
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0")), 0);
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), 0);
        EXPECT_EQ(estado(), QString::fromLatin1(c.aberto));
        EXPECT_EQ(t.pendentes(), 0);
        EXPECT_EQ(t.f.dialogos.messageTexts().filter(QStringLiteral("Não foi possível anotar")).size(), 1)
            << t.f.dialogos.messageTexts().join('|').toStdString();

        {
            QSqlQuery q(t.f.db);
            ASSERT_TRUE(q.exec(QStringLiteral("ALTER TABLE DOCUMENTO_SERVIDOR_PENDENTE DROP CONSTRAINT SEM_CUPOM")))
                << q.lastError().text().toStdString();
        }
        entradaDe(c.nome)(t);
        ASSERT_TRUE(s.EstadoCupom.aberto) << t.f.dialogos.messageTexts().join('|').toStdString();
        t.pagaEmDinheiro(QStringLiteral("100"));
        EXPECT_FALSE(s.EstadoCupom.aberto) << s.mensagem().toStdString();
        EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0")), 1);
        EXPECT_EQ(estado(), QString::fromLatin1(c.vendido));
        EXPECT_EQ(t.pendentes(), 0);
    }
}

// Two tills, each on a connection of its own in a thread of its own, claim the same pre-sale at
// the same moment, round after round: exactly one wins it each time, the other is told it is
// taken (never a database error), and the pre-sale is claimed by the winner's code.
TEST(DoisCaixas, TwoTillsClaimingOnePreSaleAtOnceOneWins)
{
    TelaDoisCaixas t;
    constexpr int Rodadas = 20;
    QString preVendas;
    for (int r = 0; r < Rodadas; ++r)
        preVendas += QStringLiteral("INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, TOTAL, TIPO, SITUACAO) VALUES "
                                    "('%1', '2024-05-17', '000007', 8.49, 0, 1);")
                         .arg(500 + r, 6, 10, QLatin1Char('0'));
    t.base.exec(preVendas);
    const db::ConnectionSettings servidor = t.base.settings();
    std::barrier encontro(2);
    Reivindicacao resultado[2][Rodadas];
    QString erros[2];
    const auto caixa = [&](int i) {
        const QString nome = QStringLiteral("caixa-simultaneo-%1").arg(i);
        {
            QString erro;
            QSqlDatabase b = db::openDatabase(nome, servidor, &erro);
            if (!b.isOpen())
                erros[i] = erro;
            for (int r = 0; r < Rodadas; ++r) {
                encontro.arrive_and_wait();
                try {
                    resultado[i][r] = PreVendaStore(b).reivindica(
                        QStringLiteral("%1").arg(500 + r, 6, 10, QLatin1Char('0')), i + 1);
                } catch (const db::DatabaseError &e) {
                    erros[i] += e.message() + QLatin1Char('|');
                    resultado[i][r] = Reivindicacao::Tomada;
                }
            }
            b.close();
        }
        QSqlDatabase::removeDatabase(nome);
    };
    std::thread a(caixa, 0), b(caixa, 1);
    a.join();
    b.join();
    EXPECT_TRUE(erros[0].isEmpty() && erros[1].isEmpty()) << erros[0].toStdString() << erros[1].toStdString();
    for (int r = 0; r < Rodadas; ++r) {
        SCOPED_TRACE(r);
        EXPECT_NE(resultado[0][r] == Reivindicacao::Ganha, resultado[1][r] == Reivindicacao::Ganha);
        const int vencedor = resultado[0][r] == Reivindicacao::Ganha ? 1 : 2;
        EXPECT_EQ(t.base.valor(QStringLiteral("SELECT SITUACAO || '/' || CAIXA_VENDA FROM C000074 WHERE CODIGO = '%1'")
                                   .arg(500 + r, 6, 10, QLatin1Char('0')))
                      .toString(),
                  QStringLiteral("4/%1").arg(vencedor));
    }
}

// The pre-sale changes on the server after this till claimed it and while its sale is open (the
// back office adds to it): the sale ends with what the cashier confirmed, billed and stored
// once, and the pre-sale is marked sold once, never given back to be sold again.
TEST(DoisCaixas, PreSaleChangedOnTheServerDuringItsSaleIsSoldOnceAsConfirmed)
{
    TelaDoisCaixas t;
    sale::SessaoVenda &s = t.s();
    entradaDe("pre-sale")(t);
    ASSERT_TRUE(s.EstadoCupom.aberto) << t.f.dialogos.messageTexts().join('|').toStdString();
    EXPECT_NEAR(s.TotalCupom, 42.88, 0.001);
    t.base.exec(QString::fromLatin1(documentosAlterados().first().altera));
    t.pagaEmDinheiro(QStringLiteral("50"));
    EXPECT_FALSE(s.EstadoCupom.aberto) << s.mensagem().toStdString();
    EXPECT_EQ(t.f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 0")), 1);
    EXPECT_NEAR(t.f.valor(QStringLiteral("SELECT VALOR_TOTAL FROM CUPOM")).toDouble(), 42.88, 0.001);
    EXPECT_EQ(t.situacao(), QStringLiteral("2"));
    EXPECT_EQ(t.pendentes(), 0);
    QSqlDatabase outro = t.base.conexao();
    EXPECT_EQ(PreVendaStore(outro).reivindica(QStringLiteral("000010"), OutroCaixa), Reivindicacao::Tomada);
}

} // namespace
