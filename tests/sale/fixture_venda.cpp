/*
 * Builds the sale both constructors share: prepara empties the process-wide window registry, fills
 * the test folder's local database with two terminal rows, the numbering, the issuer, a customer
 * and a catalogue, routes every dialog to a handler that records message texts and rejects, and
 * only then creates and initialises the SessaoVenda. The destructor undoes this in order: session,
 * printer, registry, closing, note, and last the caller's aoFim. The helpers below read query
 * values in a transaction of their own and read the printer's port file piece by piece.
 */
#include "fixture_venda.h"

#include "platform/ui/kdialog.h"
#include "sale/closing/montagemfechamento.h"
#include "devices/fiscal/tributacaoecf.h"
#include "devices/printer/camadaimpressao.h"
#include "platform/ui/teclasservidorx.h"
#include "sale/nfce/nfceprograma.h"
#include "sale/store/dispositivosvenda.h"
#include "sale/store/repositoriovenda.h"
#include "sale/ui/registro.h"

#include <QFile>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace corvane::sale::teste {

FixtureVenda::FixtureVenda()
{
    prepara();
}

// `programa` is taken by value but holds references, so the fixture points at the caller's
// environment and terminal, which must outlive it.
FixtureVenda::FixtureVenda(AmbienteDoPrograma programa, std::function<void()> aoFim)
    : m_programa(&programa.ambiente), m_terminalPrograma(&programa.terminal), m_aoFim(std::move(aoFim))
{
    prepara();
}

void FixtureVenda::prepara()
{
    // Emptied first so windows, steps or answers left by an earlier test cannot reach this sale.
    janelasVenda().limpa();
    db = pasta.local();
    // The receipt printer writes to this file; bytesImpressora and bytesNovos read it back.
    portaImpressora = pasta.path() + QStringLiteral("/cupom.txt");

    core::ConfiguracaoTerminal &g = terminalEmUso();
    g.CodCaixa = 1;
    g.SerieCaixa = QStringLiteral("CX001");
    g.CasasDecimais = 3; // the terminal row below keeps three decimals (CONFERE_CASA_DECIMAL 1)
    g.SolicitaIdCupom = 1;
    // The fiscal rate table is global state: after this it holds only the T18 code at 18%.
    corvane::fiscal::tabelaAliquotasECF() = {{QStringLiteral("T18"), 18.0}};
    // The movement day is the same day the fixture's clock stands at, so dated rows and the
    // session agree.
    emUso().caixa().DataMovimento = dataMovimento();

    // The terminal row for COD_CAIXA 1, whose printer port is the file above.
    exec(QStringLiteral(
        "INSERT INTO PARAMETROS (COD_CAIXA, IMPRESSORA_TIPO, IMPRESSORA_PORTA, BALANCA_NDIGITOS, LIMITE_PRECO, "
        "BALANCA_PUXA_PESO, MOSTRA_BALAO_PRODUTO, CONFERE_CASA_DECIMAL, IDENTIFICA_VENDEDOR, PDV_ABERTO) "
        "VALUES (1, 1, '%1', 5, -1, 1, 1, 1, 1, 'NAO')")
             .arg(portaImpressora));
    // A second terminal row.
    exec(QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, IMPRESSORA_TIPO, PDV_ABERTO) VALUES (2, 0, 'NAO')"));
    exec(QStringLiteral("INSERT INTO SEQUENCIA (NUMERO, BAIXA) VALUES (41, 1)"));
    exec(QStringLiteral("INSERT INTO EMITENTE (CODIGO, COD_EMP, FANTASIA, ENDERECO, CIDADE, CEP, TELEFONE) "
                        "VALUES (1, 1, 'MERCADO TESTE', 'RUA DAS FLORES 10', 'SAO PAULO', '01000-000', '(11) 5555-0000')"));
    exec(QStringLiteral(
        "INSERT INTO CLIENTE (CODIGO, NOME, CPF, ENDERECO, BAIRRO, CIDADE, UF) "
        "VALUES (7, 'MARIA DA SILVA', '123.456.789-09', 'RUA A', 'CENTRO', 'SANTOS', 'SP')"));

    // Each entry is a VALUES list in the column order of the INSERT below, so a new product must
    // follow that order. The doubled quote in the AGUA name is how SQL writes a single quote, and
    // CAMISETA has no barcode.
    const char *produtos[] = {
        "1, 'ARROZ BRANCO 5KG', '7891000100103', 'ARZ-01', 'UN', '000', '102', '5102', 18, 10, 25.90, 0, NULL",
        "2, 'FEIJAO CARIOCA', '7891000100202', 'FEI-02', 'UN', '060', '500', '5405', 0, 2, 8.49, 0, NULL",
        "3, 'PRODUTO INATIVO', '7891000100301', 'INA-03', 'UN', '060', '102', '5102', 0, 5, 1.00, 1, NULL",
        "4, 'CAFE RELAMPAGO', '7891000100400', 'CAF-04', 'UN', '060', '102', '5102', 0, 5, 12.00, 0, "
        "'2024-05-16 18:00:00'",
        "5, 'AGUA D''AGUA MINERAL', '7891000100509', 'AGU-05', 'UN', '040', '102', '5102', 0, 50, 2.00, 0, NULL",
        "7, 'QUEIJO MUSSARELA', '123', 'QJO-07', 'KG', '060', '102', '5102', 0, 30, 40.00, 0, NULL",
        "8, 'PRESUNTO', '45', 'PRE-08', 'KG', '060', '102', '5102', 0, 30, 0, 0, NULL",
        "9, 'REFERENCIA COM BARRA', '7891000100905', 'X7891000100103Y', 'UN', '060', '102', '5102', 0, 5, 99.00, 0, "
        "NULL",
        "10, 'CAMISETA POLO', NULL, 'CAM-10', 'UN', '000', '102', '5102', 18, 5, 49.90, 0, NULL",
        "11, 'SEM CSOSN', '7891000101100', 'SCS-11', 'UN', '060', ' ', '5102', 0, 5, 3.00, 0, NULL",
        "12, 'GASOLINA COMUM', '7891000101209', 'GAS-12', 'LT', '060', '500', '5656', 0, 1000, 4.00, 0, NULL",
        "13, 'BISCOITO RECHEADO', '7891000101308', 'BIS-13', 'UN', '060', '102', '5102', 0, 5, 4.50, 0, NULL",
        "14, 'CHOCOLATE AO LEITE', '7891000101407', 'CHO-14', 'UN', '060', '102', '5102', 0, 5, 6.00, 0, NULL",
        "15, 'CHOCOLATE BRANCO', '7891000101506', 'CHO-15', 'UN', '060', '102', '5102', 0, 5, 6.50, 0, NULL",
        "17, 'TEMPERO A GRANEL', '7891000101704', 'TEM-17', 'UN', '060', '102', '5102', 0, 5, 1.234, 0, NULL",
        "18, 'SABAO EM BARRA', '7891000101803', 'SAB-18', 'UN', '060', '102', '5102', 0, 5, 1.23, 0, NULL",
        "19, 'SERVICO DE MONTAGEM', '7891000101902', 'SRV-19', 'UN', 'ISS', '102', '5933', 5, 0, 30.00, 0, NULL",
    };
    for (const char *p : produtos) {
        // One INSERT per product, so a bad entry fails only its own row.
        exec(QStringLiteral("INSERT INTO ESTOQUE (CODIGO, NOME, COD_BARRA, REFERENCIA, UNIDADE, CST, CSOSN, CFOP, "
                            "ALIQUOTA, ESTOQUE, PRECO_VENDA, SITUACAO, DATA_PROMO_RELAMPAGO) VALUES (")
             + QString::fromUtf8(p) + QLatin1Char(')'));
    }
    // Per-product columns outside the common list are set by UPDATE after the rows exist.
    exec(QStringLiteral("UPDATE ESTOQUE SET USA_TB_PC = 'SIM' WHERE CODIGO = 4"));
    exec(QStringLiteral("UPDATE ESTOQUE SET INVERTE_PRECO_QTD = 1 WHERE CODIGO = 12"));
    exec(QStringLiteral("UPDATE ESTOQUE SET PRECO_PROMOCAO = 3.00, INICIO_PROMOCAO = '2024-05-01', "
                        "FINAL_PROMOCAO = '2024-05-31' WHERE CODIGO = 13"));
    // A grade row of product 10, carrying its own barcode.
    exec(QStringLiteral("INSERT INTO ESTOQUE_GRADE (CODIGO, CODPRODUTO, CODBARRA, NUMERACAO, COR, DIFERENCA) "
                        "VALUES (1, 10, '7899999000011', 'M', 'AZUL', 59.90)"));

    // Every form is rejected, so no dialog waits for input. The text of each TfrmDialog is kept in
    // kdialogs; a test sets another handler to answer differently.
    dialogos.setDefaultFormHandler([this](QDialog &form) {
        if (auto *d = qobject_cast<ui::TfrmDialog *>(&form))
            kdialogs << d->lb_mensagem()->text();
        return int(QDialog::Rejected);
    });

    // The devices read the environment the sale runs on (the test's own installs itself).
    if (m_programa)
        instalaFontesDispositivos(*m_programa);
    // Sets the printer's pause per line to zero.
    devices::CriaImpressora()->setPausaLinha(0);
    // The closing reads this terminal as the program hands it.
    instalaMontagemFechamento(std::make_shared<MontagemFechamento>(&emUso()));

    // Created last, after terminal, rates, database rows and closing are in place; its repository
    // works on the same connection.
    sessao = std::make_unique<SessaoVenda>(emUso(), db, std::make_unique<store::RepositorioVenda>(db));
    // Waits are recorded in `esperas` rather than slept.
    sessao->setEspera([this](int ms) { esperas << ms; });
    sessao->setBalanca(nullptr);
    sessao->setAviso(&aviso);
    // Inicializa runs only after the scale and the notice sink are set.
    sessao->Inicializa();
}

// The session goes first because it uses the printer, registry and closing that are released after
// it; aoFim runs last, after all of the fixture's own cleanup.
FixtureVenda::~FixtureVenda()
{
    sessao.reset();
    devices::LiberaImpressora();
    janelasVenda().limpa();
    instalaMontagemFechamento(nullptr);
    m_nota.reset();
    if (m_aoFim)
        m_aoFim();
}

// The closing installed here keeps a pointer to m_nota, which is why the destructor removes the
// closing before resetting the note.
void FixtureVenda::compoe()
{
    ui::preservaTeclasDoServidorX();
    registrarJanelasVenda(emUso());
    m_nota = std::make_unique<nfce::NotaFechamentoPrograma>(emUso());
    instalaMontagemFechamento(std::make_shared<MontagemFechamento>(&emUso(), nullptr, m_nota.get()));
}

// Changes both the database row and the configuration the sale reads, so the two keep agreeing.
void FixtureVenda::duasCasas()
{
    exec(QStringLiteral("UPDATE PARAMETROS SET CONFERE_CASA_DECIMAL = 0 WHERE COD_CAIXA = 1"));
    terminalEmUso().CasasDecimais = 2;
}

// Yields an invalid QVariant when the query fails or returns no row; conta turns that into 0.
QVariant FixtureVenda::valor(const QString &sql)
{
    db.transaction();
    QSqlQuery q(db);
    QVariant v;
    if (!q.exec(sql))
        ADD_FAILURE() << q.lastError().text().toStdString() << " in " << sql.toStdString();
    else if (q.next())
        v = q.value(0);
    // The query is finished before the commit so no open result remains when the transaction ends.
    q.finish();
    db.commit();
    return v;
}

QByteArray FixtureVenda::bytesImpressora() const
{
    QFile f(portaImpressora);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QByteArray FixtureVenda::bytesNovos()
{
    const QByteArray tudo = bytesImpressora();
    // m_lidos marks where the last call stopped. For example, with 80 bytes already given and a
    // 120-byte file, bytes 80 to 119 are returned and m_lidos becomes 120.
    const QByteArray novos = tudo.mid(m_lidos);
    m_lidos = tudo.size();
    return novos;
}

} // namespace corvane::sale::teste
