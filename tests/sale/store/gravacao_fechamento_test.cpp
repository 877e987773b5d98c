// The closed sale on a real local database: each stored procedure's row, read back through the
// driver and through isql-fb; a failure in the middle of the transaction leaves nothing.

#include "sale/store/gravacaofechamento.h"
#include "sale/store/marcaimpressao.h"

#include "core/relogio.h"
#include "platform/database/firebird.h"
#include "sale/nfce/store/armazemnfcebanco.h"
#include "sale/store/leituranotastore.h"
#include "support/test_database.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>

namespace corvane::sale {
namespace {

using test::TestProgramFolder;
using store::MarcaImpressao;

QString isql(const QString &database, const QString &statements)
{
    QProcess process;
    process.start(QStringLiteral("isql-fb"),
                  {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                   QStringLiteral("-user"), QStringLiteral("SYSDBA"), database});
    process.waitForStarted();
    process.write(statements.toUtf8());
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

int tipoForma(const QString &forma)
{
    static const QMap<QString, int> tipos = {{QStringLiteral("Dinheiro"), 0},
                                             {QStringLiteral("Cartão Débito"), 3},
                                             {QStringLiteral("Cartao Debito"), 3},
                                             {QStringLiteral("Crediário"), 4}};
    return tipos.value(forma, 10);
}

VendaFechamento venda()
{
    VendaFechamento v;
    v.serieCaixa = QStringLiteral("CX001");
    v.codCaixa = 1;
    v.numeroCupom = QStringLiteral("000123");
    v.numeroCCF = v.numeroCupom;
    v.dataMovimento = QDate(2024, 1, 31);
    v.horaCupom = QTime(10, 0, 5);
    v.codOperador = 3;
    // nfceSerie left 0: the coupon takes its terminal's series from PARAMETROS.
    v.itens = {{1, 1, QStringLiteral("ARROZ"), QStringLiteral("UN"), 2, 25, 0, 0, 50, QStringLiteral("060"), 0, false,
                {}, {}, false, QStringLiteral("7891000000001")},
               {2, 2, QStringLiteral("FEIJAO"), QStringLiteral("KG"), 1, 10, 0, 0, 10, QStringLiteral("040"), 0, true,
                {}, {}, false, {}},
               {3, 5, QStringLiteral("AGUA"), QStringLiteral("UN"), 9, 5, 1, 0, 45, QStringLiteral("060"), 0, false,
                {}, {}, false, {}}};
    v.totalCupom = 95;
    v.descontoItens = 1;
    v.totalPagar = 95;
    v.pagamentos = {{{QStringLiteral("Dinheiro"), 20}, {QStringLiteral("Cartão Débito"), 30},
                     {QStringLiteral("Crediário"), 50}}};
    v.totalizador = 100;
    v.troco = 5;
    v.cliente = {QStringLiteral("7"), QStringLiteral("MARIA SILVA"), QStringLiteral("RUA A, 1"), QStringLiteral("NITEROI"),
                 QStringLiteral("RJ"), QStringLiteral("24000-000"), QStringLiteral("12345678909"), {}, {}, {}};
    return v;
}

RegistroFechamento registro()
{
    RegistroFechamento r;
    r.documento = DocumentoEmitido{QStringLiteral("COMPROVANTE"), 123, {}, {}, 2};
    r.cartoes = {{2, 30, QStringLiteral("42"), 1, true, QStringLiteral("A1"), 1, {}, {}, {}, {}, {}}};
    r.crediarioConfirmado = true;
    r.parcelasCrediario = 3;
    r.totalCrediario = 50;
    r.formaCrediario = QStringLiteral("Crediário");
    r.comprovanteCrediarioImpresso = true;
    r.cooCrediario = QStringLiteral("000123");
    return r;
}

struct Fixture
{
    // The program's clock: the time written with the instalments and slip records.
    const core::RelogioInstalado relogio{[] { return QDateTime(QDate(2024, 1, 31), QTime(10, 7)); }};
    TestProgramFolder pasta;
    QSqlDatabase db = pasta.local();
    GravacaoFechamentoFirebird store{db, tipoForma};

    Fixture()
    {
        pasta.exec(db, QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_INSERT('000123', '000123', 'CX001', "
                                      "'2024-01-31', '10:00:05');"
                                      "INSERT INTO CUPOM_ITEM_TEMP (CODIGO, ITEM, COD_PRODUTO, VALOR_TOTAL, CANCELADO) "
                                      "VALUES ('a', 1, 1, 50, 0);"
                                      "DELETE FROM PARAMETROS;"
                                      "INSERT INTO PARAMETROS (COD_CAIXA, NFCE_SERIE, PDV_ABERTO) VALUES (1, 3, 'SIM')"));
    }
    bool marcadoAberto() { return conta(QStringLiteral("SELECT COUNT(*) FROM PARAMETROS WHERE PDV_ABERTO = 'SIM'")) == 1; }
    int conta(const QString &sql)
    {
        corvane::db::Transaction t(db);
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        q.next();
        return q.value(0).toInt();
    }
    // The engine's transaction counter (the probe is a transaction too).
    qint64 transacao() { return conta(QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE")); }
    int linhasDaVenda()
    {
        return conta(QStringLiteral("SELECT (SELECT COUNT(*) FROM CUPOM) + (SELECT COUNT(*) FROM CUPOM_ITEM) + "
                                    "(SELECT COUNT(*) FROM CUPOM_FORMA) + (SELECT COUNT(*) FROM CUPOM_CREDIARIO) + "
                                    "(SELECT COUNT(*) FROM NAO_FISCAL) + (SELECT COUNT(*) FROM CUPOM_CONSUMIDOR) + "
                                    "(SELECT COUNT(*) FROM CUPOM_TEF_PENDENTE) FROM RDB$DATABASE"));
    }
};

TEST(GravacaoFechamento, CadaProcedimentoGravaSuaLinhaNumaTransacao)
{
    Fixture f;
    const VendaFechamento v = venda();
    f.store.gravaFormasTemporarias(v);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA WHERE COD_CUPOM = 'temp'")), 3);
    f.store.grava(v, registro());

    const QString k = v.chaveCupom();
    const QString out = isql(
        f.pasta.localDatabasePath(),
        QStringLiteral("SET LIST ON;\n"
                       "SELECT NUMERO, QTDE_ITEM, VALOR_PRODUTO, VALOR_DESCONTO, VALOR_TOTAL, VALOR_PAGO, VALOR_TROCO, "
                       "COD_CLIENTE, NFCE_NUM, NFCE_SERIE, OFFLINE, CHAVE_NFCE, CANCELADO, COD_VENDEDOR FROM CUPOM WHERE CODIGO = '%1';\n"
                       "SELECT CAST(LIST(ITEM || ':' || CANCELADO || ':' || COD_TOTALIZADOR, ' ') AS VARCHAR(500)) AS ITENS FROM "
                       "(SELECT ITEM, CANCELADO, COD_TOTALIZADOR FROM CUPOM_ITEM ORDER BY ITEM);\n"
                       "SELECT CAST(LIST(PRESTACAO || ':' || FORMA || ':' || VALOR || ':' || FORMA_TIPO, ' | ') AS VARCHAR(500)) "
                       "AS FORMAS FROM "
                       "(SELECT PRESTACAO, FORMA, VALOR, FORMA_TIPO FROM CUPOM_FORMA ORDER BY PRESTACAO);\n"
                       "SELECT CAST(LIST(VENCIMENTO || '=' || VALOR, ' ') AS VARCHAR(500)) AS PARCELAS FROM "
                       "(SELECT VENCIMENTO, VALOR FROM CUPOM_CREDIARIO ORDER BY CODIGO);\n"
                       "SELECT INDICE, DESCRICAO, COO FROM NAO_FISCAL;\n"
                       "SELECT NOME, CPF FROM CUPOM_CONSUMIDOR;\n"
                       "SELECT SEQUENCIAL FROM CUPOM_TEF_PENDENTE;\n"
                       "SELECT COUNT(*) AS ABERTOS FROM CUPOM_TEMP;\n")
            .arg(k));
    const QString compacto = out.simplified();
    for (const char *esperado :
         {"NUMERO 000123", "QTDE_ITEM 2", "VALOR_PRODUTO 95.0", "VALOR_DESCONTO 1.0", "VALOR_TOTAL 95.0",
          "VALOR_PAGO 100.0", "VALOR_TROCO 5.0", "COD_CLIENTE 7", "NFCE_NUM 0", "NFCE_SERIE 3", "OFFLINE 2", "CANCELADO 0",
          "COD_VENDEDOR 3", "ITENS 1:0:F1 2:1:I1 3:0:F1",
          "FORMAS 1:Dinheiro:20.00000000000000:0 | 2:Cartao Debito:30.00000000000000:3 | "
          "3:Crediário:50.00000000000000:4",
          "PARCELAS 2024-02-29=16.66000000000000 2024-03-31=16.66000000000000 2024-04-30=16.68000000000000",
          "INDICE RG", "DESCRICAO RELATÓRIO GERENCIAL", "COO 000123", "NOME MARIA SILVA", "CPF 12345678909",
          "SEQUENCIAL 42", "ABERTOS 0"})
        EXPECT_TRUE(compacto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << out.toStdString();
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), 0);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA WHERE COD_CUPOM = 'temp'")), 0);

    // The confirmations still to send, and sent.
    const auto pendentes = f.store.confirmacoesPendentes();
    ASSERT_EQ(pendentes.size(), 1);
    EXPECT_EQ(pendentes.first().chaveCupom, k);
    f.store.confirmacoesEnviadas(k);
    EXPECT_TRUE(f.store.confirmacoesPendentes().isEmpty());
}

// The terminal's record of the note being issued goes with the store of the sale it was issued for,
// and only with it.
TEST(GravacaoFechamento, NotaDaVendaDeixaDeSerAEmitidaQuandoAVendaEhGravada)
{
    Fixture f;
    VendaFechamento v = venda();
    RegistroFechamento r = registro();
    r.documento = DocumentoEmitido{QStringLiteral("NFCE"), 7, QString(44, QLatin1Char('4')),
                                   QStringLiteral("135240000000007"), 0};
    nfce::ArmazemNFCeBanco armazem(f.db, 1);
    nfce::NotaPendente outra;
    outra.cupom = VendaFechamento{v}.chaveCupom().replace(QStringLiteral("000123"), QStringLiteral("000122"));
    outra.numero = 6;
    outra.chave = QString(44, QLatin1Char('3'));
    armazem.gravaPendente(outra);
    f.store.grava(v, r);
    ASSERT_TRUE(armazem.estado().pendente.has_value()); // another sale's note stays

    // The next sale, whose note is the one being issued.
    v.numeroCupom = v.numeroCCF = QStringLiteral("000124");
    r.cartoes.clear();
    nfce::NotaPendente nota = outra;
    nota.cupom = v.chaveCupom();
    nota.numero = 7;
    nota.chave = r.documento->chave;
    armazem.gravaPendente(nota);
    f.store.grava(v, r);
    EXPECT_FALSE(armazem.estado().pendente.has_value());
    EXPECT_EQ(armazem.estado().numero, 8);
}

TEST(GravacaoFechamento, FalhaNoMeioDaTransacaoNaoDeixaNada)
{
    const char *passos[] = {"CUPOM_NFCE", "ST_CUPOM_TEMP_DELETE", "ST_CUPOM_ITEM_INSERT", "ST_CUPOM_FORMA_INSERT",
                            "ST_CUPOM_CREDIARIO_INSERT", "ST_NAO_FISCAL", "ST_CUPOM_CONSUMIDOR_INSERT",
                            "CUPOM_TEF_PENDENTE", "COMMIT"};
    for (const char *p : passos) {
        Fixture f;
        const QString alvo = QString::fromLatin1(p);
        f.store.setFalhaInjetada([&](const QString &passo) {
            if (passo == alvo)
                throw std::runtime_error("falha injetada");
        });
        EXPECT_THROW(f.store.grava(venda(), registro()), ErroGravacao) << p;
        EXPECT_EQ(f.linhasDaVenda(), 0) << p;
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 1) << p;
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), 1) << p;
        EXPECT_TRUE(f.marcadoAberto()) << p;
        // The next pass stores it whole: no key of a half-stored row is met. The coupon's open
        // mark goes with it, so a stop right after the store finds no coupon open.
        f.store.setFalhaInjetada({});
        EXPECT_NO_THROW(f.store.grava(venda(), registro())) << p;
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM")), 1) << p;
        EXPECT_FALSE(f.marcadoAberto()) << p;
    }
}

// The temporary payment rows and the record that the document is being issued: both or neither.
TEST(GravacaoFechamento, FormasTemporariasComORegistroNumaTransacao)
{
    Fixture f;
    RegistroFechamento r;
    r.venda = venda();
    r.emitindo = true;
    ASSERT_TRUE(f.store.gravaFormasTemporarias(venda(), r));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA WHERE COD_CUPOM = 'temp'")), 3);
    EXPECT_TRUE(f.store.carrega().emitindo);

    // No open coupon to hold the record: the rows are not left behind either.
    f.pasta.exec(f.db, QStringLiteral("DELETE FROM CUPOM_FORMA; DELETE FROM CUPOM_TEMP"));
    EXPECT_THROW(f.store.gravaFormasTemporarias(venda(), r), ErroGravacao);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA")), 0);
}

// The closing's reads (its record, the note's number, a product, the terminal), the temporary
// payment rows and the record put off, and the write that records the note being issued: one
// transaction, and all of its writes last, or none.
TEST(GravacaoFechamento, LeiturasNumaTransacaoEFormasComANotaPendente)
{
    Fixture f;
    f.pasta.exec(f.db, QStringLiteral("UPDATE PARAMETROS SET NFCE_NUMERO = 40;"
                                      "INSERT INTO ESTOQUE (CODIGO, NOME) VALUES (1, 'ARROZ')"));
    nfce::ArmazemNFCeBanco armazem(f.db, 1);
    LeituraNotaStore leitura(f.db, 1);
    RegistroFechamento r;
    r.venda = venda();
    r.emitindo = true;
    nfce::NotaPendente nota;
    nota.cupom = venda().chaveCupom();
    nota.numero = 40;
    nota.chave = QString(44, QLatin1Char('4'));

    qint64 antes = f.transacao();
    f.store.abreJuncao();
    EXPECT_FALSE(f.store.carrega().emitindo);
    EXPECT_EQ(armazem.estado().numero, 40);
    EXPECT_EQ(leitura.produtos({1}).value(0).nome, QStringLiteral("ARROZ"));
    EXPECT_EQ(leitura.parametros().serie, 3);
    f.store.adiaFormasTemporarias(venda(), r);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA")), 0); // put off
    armazem.gravaPendente(nota);
    EXPECT_EQ(f.transacao() - antes, 3); // the reads with the write, the count above, this probe
    QString erro;
    EXPECT_EQ(f.store.fimAdiadas(&erro), JuncaoDocumento::Adiadas::Gravadas);
    f.store.encerraJuncao();
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA WHERE COD_CUPOM = 'temp'")), 3);
    EXPECT_TRUE(f.store.carrega().emitindo);
    EXPECT_EQ(armazem.estado().numero, 41);

    // Each fault undoes both: the note's record refused (no row of the terminal), the put-off
    // writes refused (no open coupon to hold the record).
    struct Caso
    {
        const char *nome;
        const char *falha;
        JuncaoDocumento::Adiadas fim;
    };
    for (const Caso &c : {Caso{"sem PARAMETROS", "DELETE FROM PARAMETROS", JuncaoDocumento::Adiadas::NaoGravadas},
                          Caso{"sem cupom aberto", "DELETE FROM CUPOM_TEMP", JuncaoDocumento::Adiadas::Falharam}}) {
        SCOPED_TRACE(c.nome);
        Fixture g;
        g.pasta.exec(g.db, QString::fromLatin1(c.falha));
        nfce::ArmazemNFCeBanco a(g.db, 1);
        g.store.abreJuncao();
        g.store.adiaFormasTemporarias(venda(), r);
        EXPECT_THROW(a.gravaPendente(nota), std::runtime_error);
        EXPECT_EQ(g.store.fimAdiadas(&erro), c.fim);
        if (c.fim == JuncaoDocumento::Adiadas::Falharam)
            EXPECT_TRUE(erro.contains(QStringLiteral("cupom aberto"))) << erro.toStdString();
        g.store.encerraJuncao();
        EXPECT_EQ(g.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA")), 0);
        EXPECT_FALSE(g.store.carrega().emitindo);
        EXPECT_FALSE(a.estado().pendente.has_value());
    }

    // A note resumed without a write of its own: the put-off writes go by themselves.
    Fixture h;
    nfce::ArmazemNFCeBanco a(h.db, 1);
    h.store.abreJuncao();
    EXPECT_TRUE(a.tomaAdiadas());
    h.store.adiaFormasTemporarias(venda(), r);
    a.gravaAdiadas();
    EXPECT_EQ(h.store.fimAdiadas(&erro), JuncaoDocumento::Adiadas::Gravadas);
    h.store.encerraJuncao();
    EXPECT_FALSE(a.tomaAdiadas());
    EXPECT_EQ(h.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA WHERE COD_CUPOM = 'temp'")), 3);
    EXPECT_TRUE(h.store.carrega().emitindo);
}

TEST(GravacaoFechamento, NumeroJaGravadoEhViolacaoDeChave)
{
    Fixture f;
    f.store.grava(venda(), registro());
    f.pasta.exec(f.db, QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_INSERT('000123', '000123', 'CX001', "
                                      "'2024-01-31', '11:00:00')"));
    try {
        f.store.grava(venda(), registro());
        FAIL() << "stored twice";
    } catch (const ErroGravacao &e) {
        EXPECT_TRUE(e.violacaoChave()) << e.texto().toStdString();
    }
    EXPECT_TRUE(f.store.cupomGravado(venda()));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 1);
}

TEST(GravacaoFechamento, RegistroEItensDoCupomAberto)
{
    Fixture f;
    f.pasta.exec(f.db, QStringLiteral("DELETE FROM CUPOM_ITEM_TEMP;"
                                      "INSERT INTO CUPOM_ITEM_TEMP (CODIGO, ITEM, COD_PRODUTO, VALOR_TOTAL, CANCELADO) "
                                      "VALUES ('k010', 10, 1, 5, 0);"
                                      "INSERT INTO CUPOM_ITEM_TEMP (CODIGO, ITEM, COD_PRODUTO, VALOR_TOTAL, CANCELADO) "
                                      "VALUES ('k002', 2, 1, 7, 0);"
                                      "INSERT INTO CUPOM_ITEM_TEMP (CODIGO, ITEM, COD_PRODUTO, VALOR_TOTAL, CANCELADO) "
                                      "VALUES ('k002C', 2, 1, 7, 1);"
                                      "INSERT INTO CUPOM_ITEM_TEMP (CODIGO, ITEM, COD_PRODUTO, VALOR_TOTAL, CANCELADO) "
                                      "VALUES ('k003', 3, 1, 9, 0)"));
    RegistroFechamento r = registro();
    r.venda = venda();
    r.etapas[Etapa::Totalizado] = 2;
    r.etapas[Etapa::Pago(2)] = 2;
    f.store.salva(r);
    const auto aberto = f.store.cupomAberto();
    ASSERT_TRUE(aberto);
    EXPECT_EQ(aberto->numero, QStringLiteral("000123"));
    EXPECT_TRUE(aberto->totalizado);
    EXPECT_FALSE(aberto->pago1);
    EXPECT_TRUE(aberto->pago2);
    ASSERT_EQ(aberto->itens.size(), 3);
    // By item number (2, 3, 10), the cancelled item still cancelled.
    EXPECT_EQ(aberto->itens[0].item, 2);
    EXPECT_TRUE(aberto->itens[0].cancelado);
    EXPECT_EQ(aberto->itens[2].item, 10);
    EXPECT_FALSE(aberto->itens[2].cancelado);
    EXPECT_EQ(aberto->registro.venda->cliente.nome, QStringLiteral("MARIA SILVA"));
    EXPECT_TRUE(aberto->registro.feita(Etapa::Pago(2)));
    // The record keeps the sale; its items come back from the open coupon's rows.
    r.venda->itens = aberto->itens;
    EXPECT_EQ(f.store.carrega().paraJson(), r.paraJson());

    // Kept in the row's text column, or in the BLOB when longer than it (and back again): one of
    // the two, the other emptied.
    for (const int referencias : {9000, 10, 7990}) {
        SCOPED_TRACE(referencias);
        r.venda->referencias = QString(referencias, QChar(0x00e7)); // ç: two bytes each
        f.store.salva(r);
        EXPECT_EQ(f.store.carrega().paraJson(), r.paraJson());
        const bool longo = referencias > 7000;
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP WHERE FECHAMENTO IS NOT NULL")),
                  longo ? 1 : 0);
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP WHERE FECHAMENTO_TEXTO IS NOT NULL")),
                  longo ? 0 : 1);
    }
}

// A receipt writes nothing before it is issued: the closing's joint transaction is then a
// read-only one, and a write meanwhile (the record saved, a note's record) runs in a transaction
// of its own and lasts.
TEST(GravacaoFechamento, JuncaoSoDeLeituraParaODocumentoQueNaoEscreve)
{
    for (const bool escrita : {true, false}) {
        SCOPED_TRACE(escrita);
        Fixture f;
        f.pasta.exec(f.db, QStringLiteral("UPDATE PARAMETROS SET NFCE_NUMERO = 40"));
        nfce::ArmazemNFCeBanco armazem(f.db, 1);
        f.store.abreJuncao(escrita);
        EXPECT_EQ(f.store.carrega().emitindo, false);
        // The joint transaction is the attachment's other one.
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = "
                                         "CURRENT_CONNECTION AND MON$TRANSACTION_ID <> CURRENT_TRANSACTION AND "
                                         "MON$READ_ONLY = 1")),
                  escrita ? 0 : 1);
        RegistroFechamento r;
        r.venda = venda();
        r.emitindo = true;
        f.store.salva(r);
        nfce::NotaPendente nota;
        nota.cupom = venda().chaveCupom();
        nota.numero = 40;
        armazem.gravaPendente(nota);
        f.store.encerraJuncao();
        EXPECT_TRUE(f.store.carrega().emitindo);
        EXPECT_EQ(armazem.estado().numero, 41);
    }
}

// The marks of a print job kept in the file beside the database, without a transaction: the
// restarted program reads them as the record; a later save in the database, a block that does not
// check out or a record the block cannot take leave the database's record in force.
TEST(GravacaoFechamento, MarcasDoTrabalhoAoLadoDoBancoSemTransacao)
{
    Fixture f;
    f.store.carrega(); // as a closing starts
    RegistroFechamento r;
    r.venda = venda();
    r.emitindo = true;
    f.store.salva(r);
    r.emitindo = false;
    r.documento = DocumentoEmitido{QStringLiteral("NFCE"), 41, QString(44, QLatin1Char('4')), QStringLiteral("151"), 0};
    for (const QString &e : {Etapa::Totalizado, Etapa::Pago(1), Etapa::Finalizado, Etapa::Documento})
        r.etapas[e] = 1;
    // The program after a restart: its record as carrega reads it, the items from their rows.
    const auto aposReinicio = [&] {
        GravacaoFechamentoFirebird outra(f.db, tipoForma);
        RegistroFechamento lido = outra.carrega();
        if (lido.venda)
            lido.venda->itens.clear();
        return lido.paraJson();
    };
    const auto semItens = [](RegistroFechamento x) {
        x.venda->itens.clear();
        return x.paraJson();
    };

    const qint64 antes = f.transacao();
    ASSERT_TRUE(f.store.marcaTrabalho(r));
    EXPECT_EQ(f.transacao() - antes, 1); // the probe only
    const QString arquivo = f.pasta.path() + QStringLiteral("/BD/marcaimpressao.txt");
    ASSERT_TRUE(QFile::exists(arquivo));
    EXPECT_EQ(aposReinicio(), semItens(r));
    // A step done goes with the marks: the open coupon's flag is read from them.
    r.etapas[Etapa::Pago(1)] = 2;
    ASSERT_TRUE(f.store.marcaTrabalho(r));
    EXPECT_EQ(aposReinicio(), semItens(r));
    EXPECT_TRUE(GravacaoFechamentoFirebird(f.db, tipoForma).cupomAberto()->pago1);
    EXPECT_FALSE(GravacaoFechamentoFirebird(f.db, tipoForma).cupomAberto()->totalizado);
    // A store that has not read the open coupon's record does not know what the marks follow.
    EXPECT_FALSE(GravacaoFechamentoFirebird(f.db, tipoForma).marcaTrabalho(r));

    // A later save in the database is newer than the marks.
    RegistroFechamento depois = r;
    depois.etapas[Etapa::Totalizado] = 2;
    f.store.salva(depois);
    EXPECT_EQ(aposReinicio(), semItens(depois));

    // A slot cut short leaves the one written before it, which follows an older save and so names
    // nothing: the database's record.
    ASSERT_TRUE(f.store.marcaTrabalho(r));
    {
        QFile bloco(arquivo);
        ASSERT_TRUE(bloco.open(QIODevice::ReadWrite));
        bloco.seek(100); // inside the newest slot (the first one: the third write)
        bloco.write("xxxxx");
    }
    EXPECT_EQ(aposReinicio(), semItens(depois));
    EXPECT_FALSE(GravacaoFechamentoFirebird(f.db, tipoForma).carrega().marcasDanificadas);

    // The older slot keeps the marks made before a write cut short.
    ASSERT_TRUE(f.store.marcaTrabalho(r)); // the second slot
    RegistroFechamento mais = r;
    mais.etapas[Etapa::Finalizado] = 2;
    ASSERT_TRUE(f.store.marcaTrabalho(mais)); // the first slot, then cut short
    {
        QFile bloco(arquivo);
        ASSERT_TRUE(bloco.open(QIODevice::ReadWrite));
        bloco.seek(100);
        bloco.write("xxxxx");
    }
    EXPECT_EQ(aposReinicio(), semItens(r));

    // A record longer than the block goes to the database instead.
    r.venda->referencias = QString(5000, QLatin1Char('R'));
    EXPECT_FALSE(f.store.marcaTrabalho(r));
}

QByteArray conteudo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Marks as the earlier format of the file wrote them: each slot without the sale it names
// ("MARCA2 <number> <sha-1 of the base> <length> <sha-1>\n<record>").
QByteArray semVenda(const QByteArray &marcas)
{
    QByteArray r;
    for (int i = 0; i < 2; ++i) {
        const QByteArray slot = marcas.mid(i * MarcaImpressao::Tamanho, MarcaImpressao::Tamanho);
        const qsizetype fim = slot.indexOf('\n');
        if (!slot.startsWith("MARCA3 ") || fim < 0) {
            r += slot.leftJustified(MarcaImpressao::Tamanho, '\0', true);
            continue;
        }
        const QList<QByteArray> campos = slot.mid(7, fim - 7).split(' ');
        const QByteArray registro = slot.mid(fim + 1, campos.at(3).toInt());
        const QByteArray cabeca = campos.at(0) + ' ' + campos.at(2) + ' ' + campos.at(3);
        const QByteArray resumo = QCryptographicHash::hash(cabeca + '\n' + registro, QCryptographicHash::Sha1).toHex();
        r += ("MARCA2 " + cabeca + ' ' + resumo + '\n' + registro).leftJustified(MarcaImpressao::Tamanho, '\0', true);
    }
    return r;
}

// The process's write calls as the kernel counts them.
long long chamadasDeEscrita()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &linha : io.readAll().split('\n'))
        if (linha.startsWith("syscw:"))
            return linha.mid(6).trimmed().toLongLong();
    return -1;
}

// The marks forgotten at the sale's end: one write call whether one slot or both hold marks; the
// file keeps its size and reads empty, not damaged, and the next marks go on.
TEST(GravacaoFechamento, MarcasEsquecidasNumaEscritaSoComOArquivoDoMesmoTamanho)
{
    for (const int marcas : {1, 2, 3}) {
        SCOPED_TRACE(marcas);
        QTemporaryDir pasta;
        const QString arquivo = pasta.path() + QStringLiteral("/marcaimpressao.txt");
        MarcaImpressao m(arquivo);
        for (int i = 0; i < marcas; ++i)
            ASSERT_TRUE(m.grava("venda", "base", QByteArray("registro ") + QByteArray::number(i)));
        const qint64 tamanho = QFileInfo(arquivo).size();
        const long long antes = chamadasDeEscrita();
        m.esquece();
        EXPECT_EQ(chamadasDeEscrita() - antes, 1);
        EXPECT_EQ(QFileInfo(arquivo).size(), tamanho);
        bool danificado = true;
        EXPECT_FALSE(MarcaImpressao(arquivo).le("venda", "base", &danificado));
        EXPECT_FALSE(danificado);
        // Nothing left to forget: no write.
        const long long depois = chamadasDeEscrita();
        m.esquece();
        EXPECT_EQ(chamadasDeEscrita() - depois, 0);

        ASSERT_TRUE(m.grava("venda", "base", "seguinte"));
        EXPECT_EQ(MarcaImpressao(arquivo).le("venda", "base"), QByteArray("seguinte"));
    }
}

// A marks file there with no slot that checks out lost what it held: the record read says so,
// while a file never written or emptied once the sale ended is no damage. So does one of another
// sale, or of the earlier format naming no sale, put in the place of this sale's.
TEST(GravacaoFechamento, MarcasDanificadasSaoDitasAoLerORegistro)
{
    struct Caso
    {
        const char *nome;
        std::function<void(const QString &arquivo)> estraga;
        bool danificadas;
    };
    const auto escreve = [](const QString &arquivo, const QByteArray &dados, bool corta) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(corta ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::ReadWrite));
        f.write(dados);
    };
    // This sale's marks as the earlier format wrote them, naming no sale.
    QByteArray marcasDaVenda;
    const auto marcasSemVenda = [&](const QString &) { return semVenda(marcasDaVenda); };
    const Caso casos[] = {
        {"vazio", [&](const QString &a) { escreve(a, {}, true); }, true},
        {"lixo", [&](const QString &a) { escreve(a, QByteArray(9000, 'z'), true); }, true},
        {"cortado", [](const QString &a) { QFile::resize(a, 60); }, true},
        {"cabeçalho estragado", [&](const QString &a) { escreve(a, "MARCA2 1 2 3 4\n", false); }, true},
        {"sem arquivo", [](const QString &a) { QFile::remove(a); }, false},
        {"íntegro", [](const QString &) {}, false},
        // A valid file of another sale (coupon 000122) in its place: this sale's marks are not there.
        {"de outra venda", [](const QString &a) { QFile::remove(a); QFile::copy(a + QStringLiteral(".outra"), a); },
         true},
        // The earlier format, naming no sale, over this very record: never taken for this sale's.
        {"sem venda", [&](const QString &a) { escreve(a, marcasSemVenda(a), true); }, true},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        Fixture f;
        f.store.carrega();
        RegistroFechamento r;
        r.venda = venda();
        r.documento = DocumentoEmitido{QStringLiteral("NFCE"), 41, QString(44, QLatin1Char('4')), {}, 0};
        r.etapas[Etapa::Totalizado] = 1;
        const QString arquivo = f.pasta.path() + QStringLiteral("/BD/marcaimpressao.txt");
        {
            // The other sale marked its own steps, done, in the file first (kept aside).
            f.pasta.exec(f.db, QStringLiteral("UPDATE CUPOM_TEMP SET NUMERO = '000122', HORA = '09:00:00'"));
            GravacaoFechamentoFirebird outra(f.db, tipoForma);
            outra.carrega();
            RegistroFechamento feito = r;
            feito.venda->numeroCupom = QStringLiteral("000122");
            outra.salva(feito);
            feito.etapas[Etapa::Totalizado] = 2;
            feito.etapas[Etapa::Finalizado] = 2;
            ASSERT_TRUE(outra.marcaTrabalho(feito));
            ASSERT_TRUE(QFile::copy(arquivo, arquivo + QStringLiteral(".outra")));
            ASSERT_TRUE(QFile::remove(arquivo));
            f.pasta.exec(f.db, QStringLiteral("UPDATE CUPOM_TEMP SET NUMERO = '000123', HORA = '10:00:05'"));
        }
        f.pasta.exec(f.db, QStringLiteral("UPDATE CUPOM_TEMP SET FECHAMENTO_TEXTO = NULL"));
        f.store.carrega();
        RegistroFechamento emitido = r;
        emitido.etapas.clear();
        f.store.salva(emitido);
        ASSERT_TRUE(f.store.marcaTrabalho(r));
        marcasDaVenda = conteudo(arquivo);
        caso.estraga(arquivo);
        const RegistroFechamento lido = GravacaoFechamentoFirebird(f.db, tipoForma).carrega();
        EXPECT_EQ(lido.marcasDanificadas, caso.danificadas);
        EXPECT_EQ(lido.marcasDeOutraVenda,
                  QByteArray(caso.nome) == "de outra venda" || QByteArray(caso.nome) == "sem venda");
        EXPECT_EQ(lido.iniciada(Etapa::Totalizado), !caso.danificadas && QFile::exists(arquivo));
        // Nothing of the other sale is taken for this one's.
        EXPECT_FALSE(lido.feita(Etapa::Finalizado));
    }
    // The sale stored, by a store other than the one that marked (a later CONFIRMAR): the file
    // names nothing and is no damage.
    Fixture f;
    f.store.carrega();
    RegistroFechamento r;
    r.venda = venda();
    f.store.salva(r);
    r.etapas[Etapa::Totalizado] = 1;
    ASSERT_TRUE(f.store.marcaTrabalho(r));
    GravacaoFechamentoFirebird(f.db, tipoForma).grava(venda(), registro());
    f.pasta.exec(f.db, QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_INSERT('000124', '000124', 'CX001', "
                                      "'2024-01-31', '11:00:00')"));
    const RegistroFechamento lido = GravacaoFechamentoFirebird(f.db, tipoForma).carrega();
    EXPECT_FALSE(lido.marcasDanificadas);
    EXPECT_FALSE(lido.iniciada(Etapa::Totalizado));
}

// The marks of a sale stored and never forgotten (a stop between the store's commit and their
// forgetting, or a file that refuses to be cleared) are nobody's: the restart with no coupon open
// forgets them, and the next sale, also one given the same number at the same moment, counts
// them as none and has its own marks in the file or, when the file keeps the old ones, in the
// database. Marks that cannot be forgotten are said in the log.
TEST(GravacaoFechamento, MarcasDeUmaVendaGravadaNaoFalamPelaSeguinte)
{
    struct Caso
    {
        const char *nome;
        const char *numero, *hora; // the next sale's
        bool arquivoTravado;       // the file takes no write after the stored sale's marks
        bool reinicio;             // the program restarted between the two sales
    };
    const Caso casos[] = {
        {"reinício", "000124", "11:00:00", false, true},
        {"sem reinício", "000124", "11:00:00", false, false},
        {"mesmo número e hora", "000123", "10:00:05", false, false},
        {"arquivo travado", "000124", "11:00:00", true, true},
        {"arquivo travado, mesmo número e hora", "000123", "10:00:05", true, false},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        Fixture f;
        const QString arquivo = f.pasta.path() + QStringLiteral("/BD/marcaimpressao.txt");
        const QString log = f.pasta.path() + QStringLiteral("/logPDV.txt");
        bool travado = false;
        const auto trava = [&] { return travado; };
        // The stored sale: its record saved, its receipt begun and its totals done in the file.
        RegistroFechamento r;
        r.venda = venda();
        r.emitindo = true;
        {
            GravacaoFechamentoFirebird a(f.db, tipoForma);
            a.setFalhaMarcas(trava);
            a.carrega();
            a.salva(r);
            RegistroFechamento marcado = r;
            marcado.etapas[Etapa::Totalizado] = 2;
            marcado.etapas[Etapa::Finalizado] = 1;
            ASSERT_TRUE(a.marcaTrabalho(marcado));
            travado = caso.arquivoTravado;
            const QByteArray marcas = conteudo(arquivo);
            a.grava(venda(), registro());
            // Killed before they were forgotten: the file as the store left it.
            if (!caso.arquivoTravado) {
                QFile arq(arquivo);
                ASSERT_TRUE(arq.open(QIODevice::WriteOnly | QIODevice::Truncate));
                arq.write(marcas);
            }
        }
        // The log is in Windows-1252.
        const auto noLog = [&](const char *texto) {
            return QString::fromLatin1(conteudo(log)).contains(QString::fromUtf8(texto));
        };
        EXPECT_EQ(noLog("não puderam ser apagadas (fim da venda)"), caso.arquivoTravado);
        if (caso.reinicio) {
            GravacaoFechamentoFirebird reinicio(f.db, tipoForma);
            reinicio.setFalhaMarcas(trava);
            EXPECT_FALSE(reinicio.cupomAberto().has_value());
            EXPECT_EQ(conteudo(arquivo).startsWith("MARCA"), caso.arquivoTravado);
        }
        f.pasta.exec(f.db, QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_INSERT('%1', '%1', 'CX001', "
                                          "'2024-01-31', '%2')")
                               .arg(QString::fromLatin1(caso.numero), QString::fromLatin1(caso.hora)));
        // The next sale's closing: the old marks are none of its own, before and after its
        // record is saved (the very record the stored sale had, for the same number and time).
        GravacaoFechamentoFirebird b(f.db, tipoForma);
        b.setFalhaMarcas(trava);
        for (const bool salvo : {false, true}) {
            SCOPED_TRACE(salvo ? "registro salvo" : "registro por salvar");
            const std::optional<CupomAberto> aberto = b.cupomAberto();
            ASSERT_TRUE(aberto.has_value());
            EXPECT_FALSE(aberto->registro.marcasDanificadas);
            EXPECT_FALSE(aberto->registro.marcasDeOutraVenda);
            EXPECT_FALSE(aberto->totalizado);
            EXPECT_FALSE(aberto->registro.feita(Etapa::Totalizado));
            EXPECT_FALSE(aberto->registro.iniciada(Etapa::Finalizado));
            EXPECT_EQ(aberto->registro.emitindo, salvo);
            if (!salvo)
                b.salva(r);
        }
        // Its own marks: in the file when it could forget the old ones, else in the database.
        RegistroFechamento proprio = r;
        proprio.etapas[Etapa::Pago(1)] = 1;
        EXPECT_EQ(b.marcaTrabalho(proprio), !caso.arquivoTravado);
        if (caso.arquivoTravado)
            b.salva(proprio);
        const RegistroFechamento lido = GravacaoFechamentoFirebird(f.db, tipoForma).carrega();
        EXPECT_TRUE(lido.iniciada(Etapa::Pago(1)));
        EXPECT_FALSE(lido.feita(Etapa::Totalizado));
        EXPECT_FALSE(lido.marcasDanificadas);
        EXPECT_EQ(noLog("não puderam ser apagadas (cupom"), caso.arquivoTravado);
    }
}

TEST(GravacaoFechamento, CancelarCupomAbertoGravaCanceladoNumaTransacao)
{
    Fixture f;
    VendaFechamento v = venda();
    v.pagamentos = {{{QStringLiteral("Dinheiro"), 20}, {}, {}}};
    f.store.cancelaCupomAberto(v, 9);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 1 AND COD_SUP_AUT = 9")), 1);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM WHERE CANCELADO = 1")), 3);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_FORMA")), 1);

    // A coupon of that key already stored: marked cancelled, nothing inserted twice.
    Fixture g;
    g.store.grava(venda(), registro());
    g.pasta.exec(g.db, QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_INSERT('000123', '000123', 'CX001', "
                                      "'2024-01-31', '11:00:00')"));
    g.store.cancelaCupomAberto(venda(), 0);
    EXPECT_EQ(g.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM WHERE CANCELADO = 1")), 1);
    EXPECT_EQ(g.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM WHERE CANCELADO = 0")), 0);
    EXPECT_EQ(g.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_TEMP")), 0);
}

} // namespace
} // namespace corvane::sale
