/*
 * Builds a till for the receivables tests from two databases, both seeded with the rows the tests
 * rely on. The server connection is either an embedded copy in the program folder or the tests'
 * Firebird server; the other is the folder's local database. Both constructors end in
 * preparaCaixa, which fills the shared environment, the local parameter rows, the receipt template
 * and the printer, and the destructor releases the printer and clears the sale windows again. The
 * helpers insert instalments, read rows inside a short transaction, snapshot whole tables as text
 * and read what the printer wrote.
 */
#include "fixture_receber.h"

#include "backoffice/till/operacoescaixa.h"
#include "devices/printer/camadaimpressao.h"
#include "sale/ui/janelasvenda.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace corvane::backoffice::receivables::teste {

// The folder is built with the opposite of servidorReal, and only in that case supplies the server
// connection itself.
FixtureReceber::FixtureReceber(bool servidorReal) : pasta(!servidorReal)
{
    // Clearing the sale windows first keeps a registration left by an earlier test from showing
    // here.
    sale::janelasVenda().limpa();
    if (servidorReal) {
        base = std::make_unique<test::BaseServidorTeste>();
        // ADD_FAILURE records the error but lets construction go on.
        if (!base->valida())
            ADD_FAILURE() << base->erro().toStdString();
        servidor = base->conexao();
    } else {
        servidor = pasta.server();
    }
    preparaCaixa(1);

    // execServidor sends this to whichever server was chosen. Customer 000005 starts with SITUACAO
    // 3, and the apostrophe in its name is doubled inside the SQL literal.
    execServidor(QStringLiteral(
        "INSERT INTO C000000 (CODIGO, SEQUENCIA, QTDE_DIGITOS) VALUES ('000042', 5, 6);"
        "INSERT INTO C000000 (CODIGO, SEQUENCIA, QTDE_DIGITOS) VALUES ('000044', 10, 8);"
        "INSERT INTO C000000 (CODIGO, SEQUENCIA, QTDE_DIGITOS) VALUES ('000049', 77, 6);"
        "INSERT INTO C000001 (CODIGO, CONTASRECEBER_CARENCIA, CONTASRECEBER_JUROS_DINHEIRO, CONTASRECEBER_VALORJUROS, "
        "CONTASRECEBER_TAXAJUROS, CONTASRECEBER_MULTA, CONTASRECEBER_DESCONTO_PERMITIR, "
        "CONTASRECEBER_DESCONTO_PERCENT, PLANO_RECEBTO_CREDIARIO) VALUES (1, 0, 0, 0, 0, 0, 1, 5, '1.01.001');"
        "INSERT INTO C000045 (CODIGO, SITUACAO, DATA) VALUES ('000001', 1, CURRENT_DATE);"
        "INSERT INTO C000013 (NUMERO, BANCO) VALUES ('001', 'BANCO DO BRASIL');"
        "INSERT INTO C000041 (CODIGO, CONTA, CODBANCO, AGENCIA, TITULAR) VALUES ('000001', '12345-6', '001', '1234', "
        "'LOJA');"
        "INSERT INTO C000041 (CODIGO, CONTA, CODBANCO, AGENCIA, TITULAR) VALUES ('000002', '99999-0', '001', '1234', "
        "'LOJA');"
        "INSERT INTO C000007 (CODIGO, NOME, ENDERECO, BAIRRO, CIDADE, UF, CPF, LIMITE, SITUACAO) VALUES ('000002', "
        "'MARIA APARECIDA DOS SANTOS', 'RUA AUGUSTA', 'CONSOLACAO', 'SAO PAULO', 'SP', '123.456.789-09', 500, 1);"
        "INSERT INTO C000007 (CODIGO, NOME, CPF, SITUACAO) VALUES ('000003', 'MARIA JOSE', '1', 1);"
        "INSERT INTO C000007 (CODIGO, NOME, CPF, SITUACAO) VALUES ('000005', 'JOAO D''ÁVILA', '2', 3)"));
}

FixtureReceber::FixtureReceber(const db::ConnectionSettings &servidorDeOutro, int codCaixa) : pasta(false)
{
    sale::janelasVenda().limpa();
    QString erro;
    // The connection name carries the till code, so each extra till opens its own named
    // connection. No server rows are seeded here; they come from the fixture that made the
    // database.
    servidor = db::openDatabase(QStringLiteral("receber-caixa-%1").arg(codCaixa), servidorDeOutro, &erro);
    if (!servidor.isOpen())
        ADD_FAILURE() << erro.toStdString();
    preparaCaixa(codCaixa);
}

void FixtureReceber::preparaCaixa(int codCaixa)
{
    local = pasta.local();

    test::AmbienteTeste &g = ambiente;
    g.CodCaixa = codCaixa;
    // Till 1 gives serie CX001: the code padded to three digits with zeros.
    g.SerieCaixa = QStringLiteral("CX%1").arg(codCaixa, 3, 10, QLatin1Char('0'));
    g.DataMovimento = hoje();
    g.CodUsuario = 3;
    g.NomeUsuario = QStringLiteral("JOAO CAIXA");
    g.TipoImpressora = core::NaoFiscal;
    g.PortaImpressora = QStringLiteral("LPT1");
    g.TotalizadorNFRecebimento = QStringLiteral("RC");
    g.NomeTotalizadorNFRecebimento = QStringLiteral("RECEBIMENTO");

    pasta.exec(local, QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, IMPRESSORA_TIPO, IMPRESSORA_PORTA) "
                                     "VALUES (%1, 1, 'LPT1')").arg(codCaixa));
    pasta.exec(local, QStringLiteral("INSERT INTO SEQUENCIA (NUMERO, BAIXA) VALUES (41, 1)"));

    QDir().mkpath(pasta.path() + QStringLiteral("/Report"));
    QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/report/ComprovanteDeRecebimento.fr3"),
                pasta.path() + QStringLiteral("/Report/ComprovanteDeRecebimento.fr3"));
    // The printer is released before it is created again, and the destructor releases it once
    // more.
    devices::LiberaImpressora();
    devices::CriaImpressora()->setPausaLinha(0);
}

FixtureReceber::~FixtureReceber()
{
    devices::LiberaImpressora();
    sale::janelasVenda().limpa();
}

void FixtureReceber::parcela(const QString &codigo, double valor, int dias, const QString &cliente,
                             const QString &nossoNumero)
{
    QSqlQuery q(servidor);
    servidor.transaction();
    q.prepare(QStringLiteral("INSERT INTO C000049 (CODIGO, CODCLIENTE, CODVENDA, DATA_EMISSAO, DATA_VENCIMENTO, "
                             "DOCUMENTO, VALOR_ORIGINAL, VALOR_PAGO, VALOR_ATUAL, SITUACAO, FILTRO, NOSSONUMERO, TIPO) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, 1, 1, ?, 'CARTEIRA')"));
    // Values bind in column order. For codigo "000601/01", CODVENDA is "000601" and DOCUMENTO is
    // "DOC 000601/01"; the instalment is issued 30 days ago and due dias from today, so a negative
    // dias makes it overdue. An empty nossoNumero binds a null string, leaving NOSSONUMERO NULL.
    for (const QVariant &v : QVariantList{codigo, cliente, codigo.left(6), hoje().addDays(-30), hoje().addDays(dias),
                                          QStringLiteral("DOC ") + codigo, valor, valor,
                                          nossoNumero.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                                : QVariant(nossoNumero)})
        q.addBindValue(v);
    if (!q.exec())
        ADD_FAILURE() << q.lastError().text().toStdString();
    q.finish();
    // The commit runs even when the insert failed, so no transaction is left open.
    servidor.commit();
}

QList<QSqlRecord> FixtureReceber::linhas(QSqlDatabase db, const QString &sql)
{
    QList<QSqlRecord> resultado;
    db.transaction();
    {
        QSqlQuery q(db);
        if (!q.exec(sql))
            ADD_FAILURE() << q.lastError().text().toStdString() << " in " << sql.toStdString();
        while (q.next())
            resultado << q.record();
        // The query is finished and goes out of scope before the commit, with its records already
        // copied out.
        q.finish();
    }
    db.commit();
    return resultado;
}

QVariant FixtureReceber::valor(QSqlDatabase db, const QString &sql)
{
    const QList<QSqlRecord> r = linhas(db, sql);
    // No row gives an invalid QVariant, which conta turns into 0.
    return r.isEmpty() ? QVariant() : r.first().value(0);
}

QString FixtureReceber::fotografia()
{
    QStringList texto;
    for (const char *tabela : {"C000049", "C000050", "C000044", "C000042", "C000000", "C000007"}) {
        // Each table is read ordered by its first column, and each row becomes
        // "TABLE:value|value|...", so two snapshots differ whenever any row of these tables
        // changed.
        for (const QSqlRecord &r : linhas(servidor, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(tabela)))) {
            QStringList campos;
            for (int i = 0; i < r.count(); ++i)
                campos << r.value(i).toString();
            texto << QLatin1String(tabela) + QLatin1Char(':') + campos.join(QLatin1Char('|'));
        }
    }
    return texto.join(QLatin1Char('\n'));
}

QByteArray FixtureReceber::bytesImpressora() const
{
    QFile f(pasta.path() + QStringLiteral("/LPT1.txt"));
    // A missing port file gives empty bytes, which tests read as nothing printed.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace corvane::backoffice::receivables::teste
