// The list of issued NFC-e acting on its rows against the strict tax-authority simulator over
// HTTPS and a real local database: a cancellation (event, the row's own coupon and items, the
// note moved to the cancelled folder, the printed receipt) and its refusals; the DANFE reprinted
// from the stored file; the consultation updating the coupon; a contingency note sent with its
// stored signed bytes after a query, then marked sent.
#include "../fixture_caixa.h"

#include "backoffice/notes/acoesnotas.h"
#include "nfce/emission/component_support.h"
#include "nfce/emission/danfe/danfe_support.h"
#include "nfce/emission/webservices/fiscalnfewebservicesowner.h"
#include "nfce/model/chave.h"
#include "sale/nfce/store/armazemnfcebanco.h"
#include "sale/nfce/emissornfce.h"
#include "sale/store/gravacaofechamento.h"
#include "sale/nfce/envianfce.h"
#include "support/sefaz_simulator.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

using namespace comptest;
using namespace corvane::backoffice::notes;
using corvane::backoffice::teste::FixtureCaixa;
namespace snfce = corvane::sale::nfce;

namespace {

// Every product code gets the same tax fields and a name built from the code; for example, code 7
// reads as "PRODUTO 7". So any item the tests sell is described without a product table.
class LeituraLoja : public snfce::LeituraNota
{
public:
    snfce::ProdutoNota produto(int codigo) override
    {
        snfce::ProdutoNota p;
        p.codigo = codigo;
        p.nome = QStringLiteral("PRODUTO %1").arg(codigo);
        p.ncm = QStringLiteral("22021000");
        p.csosn = QStringLiteral("102");
        p.cfop = QStringLiteral("5102");
        p.unidade = QStringLiteral("UN");
        return p;
    }
    // The CNPJ and IE here are the same pair that ctx.emitente returns in SetUp, so the note's
    // issuer matches the issuer the notes actions check against.
    snfce::EmitenteNota emitente() override
    {
        snfce::EmitenteNota e;
        e.uf = QStringLiteral("MT");
        e.codMunicipio = 5103403;
        e.endereco = QStringLiteral("AV. GETULIO VARGAS");
        e.numero = QStringLiteral("10");
        e.bairro = QStringLiteral("CENTRO");
        e.cidade = QStringLiteral("CUIABA");
        e.crt = 1;
        e.cnpj = kCNPJLoja;
        e.ie = QStringLiteral("00130000019");
        e.filial = QStringLiteral("LOJA DEMO LTDA");
        e.cep = QStringLiteral("78005-000");
        return e;
    }
    // Default-constructed parameters: the sending keeps whatever defaults ParametrosNota has.
    snfce::ParametrosNota parametros() override { return {}; }
};

// The fixture is both the gtest case and the TelaNotas screen handed to AcoesNotas as *this. Every
// dialog, panel and justification prompt the actions raise lands in the overrides below, and the
// tests assert on what they record.
class ListaNotasSefaz : public ::testing::Test, public TelaNotas
{
protected:
    // Order matters here. The simulator must be running before it writes its services ini, and
    // that ini is read back into the component's web service params further down. An ASSERT
    // failure returns from SetUp early, which leaves acoes null for the test body.
    void SetUp() override
    {
        ASSERT_FALSE(ssltest::pastaCertificados().isEmpty());
        sim = std::make_unique<corvane::test::SefazSimulator>(
            ssltest::arquivo("server.pem"), ssltest::arquivo("server.key"), ssltest::arquivo("ca.pem"));
        ASSERT_TRUE(sim->start());
        // The services ini lives in the fixture's temporary folder, next to the database and the
        // NFCe tree.
        const QString ini = f.pasta.path() + QStringLiteral("/FiscalNFeServicos.ini");
        ASSERT_TRUE(sim->writeServicesIni(ini));

        raiz = f.pasta.path() + QStringLiteral("/NFCe");
        // Point every NFC-e folder of terminal 1 under raiz and start its numbering at 501. The
        // tests build the paths they check, such as raiz + "/Transmitidas/" + mes(), from these
        // same folders.
        f.exec(QStringLiteral("UPDATE PARAMETROS SET NFCE_NUMERO = 501, NFCE_PATHSALVAR = '%1/Salvar', "
                              "NFCE_PASTA_VALIDADAS = '%1/Validadas', NFCE_PASTA_TRANSMITIDAS = '%1/Transmitidas', "
                              "NFCE_PASTA_CONTINGENCIAS = '%1/Contingencias', NFCE_PASTA_CANCELADAS = '%1/Canceladas', "
                              "NFCE_PASTA_PDF = '%1/PDF', NFCE_GERAR_PDF = 0 WHERE COD_CAIXA = 1")
                   .arg(raiz));
        // Supervisor code 7 with password 4321 matches ctx.senhaSupervisor. The cancellation test
        // expects this 7 in COD_SUP_AUT ("1S700").
        f.exec(QStringLiteral("INSERT INTO ADM (CODIGO, INFO1, INFO2) VALUES (7, 'SUPERVISORA', '4321')"));

        // The component is set to homologation in MT and trusts the simulator's certificates, so
        // all the requests below go to the local simulator.
        auto &cfg = fiscal().Configuracoes();
        cfg.Geral().SetModeloDF(moNFCe);
        cfg.Geral().SetVersaoDF(ve400);
        cfg.Geral().SetVersaoQRCode(veqr200);
        cfg.Geral().SetIdCSC(QStringLiteral("000001"));
        cfg.Geral().SetCSC(kCSC);
        cfg.Geral().SetSSLCryptLib(cryOpenSSL);
        cfg.Geral().SetSSLXmlSignLib(xsLibXml2);
        cfg.Geral().SetSSLHttpLib(httpIndy);
        cfg.Geral().SetAtualizarXMLCancelado(true);
        cfg.Certificados().SetArquivoPFX(ssltest::arquivo(QStringLiteral("shop.pfx")));
        cfg.Certificados().SetSenha(ssltest::kSenha);
        cfg.WebServices().SetUF(QStringLiteral("MT"));
        cfg.WebServices().SetAmbiente(taHomologacao);
        cfg.WebServices().SetTimeOut(60000); // an answer that comes is waited for, however loaded the machine
        // The params are the ini's lines split on "\r\n"; an ini with other line ends would arrive
        // as a single line.
        cfg.WebServices().SetParams(QString::fromUtf8(ssltest::lerArquivo(ini)).split(QStringLiteral("\r\n")));
        cfg.Arquivos().SetPathSalvar(raiz + QStringLiteral("/Salvar"));
        // Events are saved in the Canceladas folder, the folder where the cancellation test
        // expects the cancelled note to appear.
        cfg.Arquivos().SetPathEvento(raiz + QStringLiteral("/Canceladas"));
        // With files separated by month, every stored note sits in a yyyyMM subfolder, which is
        // what mes() returns.
        cfg.Arquivos().SetSepararPorMes(true);
        cfg.Arquivos().SetPathSchemas(QStringLiteral(CORVANE_SCHEMAS_DIR));
        // The CA bundle is the same ca.pem the simulator was started with, so the HTTPS handshake
        // to it can be verified.
        fiscal().SSL().SetCABundle(ssltest::arquivo("ca.pem"));
        fiscal().SSL().SetTimeOut(60000);
        // The web services are installed only after the component is fully configured above.
        corvane::nfce::InstalarWebServices(fiscal());

        // The NFC-e store writes to the fixture's database for terminal 1, the same terminal
        // ctx.codCaixa names.
        armazem = std::make_unique<snfce::ArmazemNFCeBanco>(f.db, 1);
        snfce::ConfigEnvioNFCe c;
        c.opcoes.ambiente = taHomologacao;
        c.opcoes.formas.dinheiro = QStringList{QStringLiteral("DINHEIRO")};
        // Every question the sending asks is answered yes, and its pauses really sleep. The 200 ms
        // between queries keeps retries short while still letting time pass between them.
        c.pergunta = [](const QString &) { return true; };
        c.pausa = [](int ms) { QThread::msleep(ulong(ms)); };
        c.pausaConsultaMs = 200;
        // EnvioNFCe keeps the component, leitura and armazem it is given. The members are declared
        // so that envio is destroyed before armazem and leitura.
        envio = std::make_unique<snfce::EnvioNFCe>(fiscal(), leitura, *armazem, c);

        ctx.codCaixa = 1;
        ctx.portaImpressora = QStringLiteral("LPT1");
        // configurar only counts its calls; the reprint test expects one call for each printed
        // note.
        ctx.configurar = [this] { ++configurado; };
        ctx.emitente = [] { return std::pair{kCNPJLoja, QStringLiteral("00130000019")}; };
        // The lambda reads supervisorAprova at call time, so a test can flip it between Cancelar
        // calls.
        ctx.aprovaSupervisor = [this] { return supervisorAprova; };
        ctx.senhaSupervisor = [] { return QStringLiteral("4321"); };
        ctx.envio = envio.get();
        ctx.arquivoLog = f.pasta.path() + QStringLiteral("/logNotasOffline.txt");
        // The actions share the fixture's database and component, and report through this fixture
        // as their screen.
        acoes = std::make_unique<AcoesNotas>(f.db, fiscal(), *this, ctx);
    }

    // The component lives inside impressora, so the DANFE it prints can be read back from
    // impressora.impressos.
    corvane::nfce::TFiscalNFe &fiscal() { return impressora.fiscal; }

    // TelaNotas, scripted.
    bool justificativa(QString &texto) override
    {
        // Counts the prompts. An empty justificativaDada answers as if the operator closed the
        // box, and texto is then left untouched.
        ++justificativasPedidas;
        if (justificativaDada.isEmpty())
            return false;
        texto = justificativaDada;
        return true;
    }
    // Recorded as "title|text" with the icon argument dropped; every expected message in the tests
    // uses this form.
    void mensagem(const QString &texto, const QString &titulo, int) override { mensagens << titulo + "|" + texto; }
    // The last panel text being empty is how the tests see that the wait panel was closed.
    void painel(const QString &texto) override { paineis << texto; }

    // Issues a sale's note (contingency when the simulator does not answer) and stores its
    // coupon as the closing does, with one item.
    snfce::ResultadoEnvio emite(const QString &codigo)
    {
        // One item of 2 × 12.5 paid with 25 in cash, so the total, the payment and VALOR_TOTAL
        // agree at 25.
        snfce::VendaNota v;
        snfce::ItemNota i;
        i.codigo = 7;
        i.produto = QStringLiteral("REFRIGERANTE");
        i.qtde = 2;
        i.preco = 12.5;
        v.itens << i;
        v.totalCupom = 25;
        v.pagamentos << snfce::PagamentoNota{QStringLiteral("DINHEIRO"), 25};
        const snfce::ResultadoEnvio r = envio->Envia_NFCe(v, codigo);
        EXPECT_TRUE(r.ok) << r.erro.toStdString();
        QString off;
        // Only a contingency note has a file under Contingencias. It is searched by key through
        // the month subfolders, and the first match's path goes to CHAVE_NFCE_OFF; an online note
        // stores an empty string there.
        if (r.offline == 1) {
            QDirIterator it(raiz + QStringLiteral("/Contingencias"), {r.chave + QStringLiteral("-nfe.xml")},
                            QDir::Files, QDirIterator::Subdirectories);
            off = it.hasNext() ? it.next() : QString();
        }
        // Each arg() fills the lowest-numbered placeholders still left, in order: %1 and %2
        // (NUMERO zero-padded to six digits, so 501 becomes "000501"), then %3, %4 and %5, %6, and
        // %7.
        f.exec(QStringLiteral("INSERT INTO CUPOM (CODIGO, NUMERO, DATA, HORA, COD_CAIXA, NFCE_SERIE, NFCE_NUM, "
                              "CHAVE_NFCE, NFCE_PROTOCOLO, OFFLINE, NFCE_CANCELADA, CANCELADO, VALOR_TOTAL, "
                              "CHAVE_NFCE_OFF) VALUES ('%1', '%2', CURRENT_DATE, '10:00:00', 1, 1, %3, '%4', '%5', "
                              "%6, 'N', 0, 25, '%7')")
                   .arg(codigo, QStringLiteral("%1").arg(r.numero, 6, 10, QLatin1Char('0')))
                   .arg(r.numero)
                   .arg(r.chave, r.protocolo)
                   .arg(r.offline)
                   .arg(off));
        // A single item row, coded as the coupon's code plus "I".
        f.exec(QStringLiteral("INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, ITEM, CANCELADO) VALUES ('%1I', '%1', 1, 0)")
                   .arg(codigo));
        return r;
    }
    LinhaNota linha(const QString &codigo)
    {
        // The row is read back the way the list reads it, so the actions get the same LinhaNota
        // the screen would pass. A missing row fails the test and yields a default LinhaNota.
        const auto l = NotasStore(f.db).linha(codigo);
        EXPECT_TRUE(l.has_value()) << codigo.toStdString();
        return l.value_or(LinhaNota());
    }
    // Counts the request bodies the simulator recorded for one service, matched by the
    // "-<service>-dados.xml" suffix.
    int pedidos(const QString &servico) const { return int(sim->recorded("-" + servico + "-dados.xml").size()); }
    QString ultimoPedido(const QString &servico) const
    {
        // Returns the latest request of that service, or an empty string when there was none.
        const QStringList r = sim->recorded("-" + servico + "-dados.xml");
        return r.isEmpty() ? QString() : QString::fromUtf8(ssltest::lerArquivo(r.last()));
    }
    QString mes() const { return QDate::currentDate().toString(QStringLiteral("yyyyMM")); }

    // f is declared first and therefore destroyed last, so the database outlives the store, the
    // sending and the actions that use it.
    FixtureCaixa f;
    corvane::nfce::teste::ImpressoraDANFE impressora;
    std::unique_ptr<corvane::test::SefazSimulator> sim;
    QString raiz;
    LeituraLoja leitura;
    std::unique_ptr<snfce::ArmazemNFCeBanco> armazem;
    std::unique_ptr<snfce::EnvioNFCe> envio;
    ContextoNotas ctx;
    std::unique_ptr<AcoesNotas> acoes;

    // Scripted answers: the supervisor approves and a justification is given, unless a test
    // changes these.
    bool supervisorAprova = true;
    QString justificativaDada = QStringLiteral("Cliente desistiu da compra no caixa");
    int justificativasPedidas = 0;
    int configurado = 0;
    QStringList mensagens;
    QStringList paineis;
};

} // namespace

// Cancels an authorised note and checks everything it touches: the event sent, the coupon, the
// note's file, the receipt, and a second attempt.
TEST_F(ListaNotasSefaz, CancelsTheNoteAndOnlyItsOwnCouponThenPrintsTheReceipt)
{
    const snfce::ResultadoEnvio r = emite(QStringLiteral("K1"));
    // The cancellation needs an authorised note, so the sale must not have fallen into
    // contingency.
    ASSERT_EQ(r.offline, 0);
    // Another terminal's coupon with the same note number is not this row.
    f.exec(QStringLiteral("INSERT INTO CUPOM (CODIGO, NUMERO, DATA, COD_CAIXA, NFCE_SERIE, NFCE_NUM, NFCE_CANCELADA, "
                          "CANCELADO, OFFLINE) VALUES ('X1', '000900', CURRENT_DATE, 2, 2, %1, 'N', 0, 0)")
               .arg(r.numero));
    const QString transmitido = raiz + "/Transmitidas/" + mes() + "/" + r.chave + "-nfe.xml";
    ASSERT_TRUE(QFile::exists(transmitido));
    // The save flag is captured so the test can check that it is restored after the cancellation.
    const bool salvar = fiscal().Configuracoes().Arquivos().Salvar();

    // Cancelar gets the row as the list reads it; on failure, the recorded messages explain why.
    ASSERT_TRUE(acoes->Cancelar(linha(QStringLiteral("K1")))) << mensagens.join('\n').toStdString();

    // Exactly one event went out. It carries the scripted justification and the note's
    // authorisation protocol.
    EXPECT_EQ(pedidos(QStringLiteral("evento")), 1);
    const QString evento = ultimoPedido(QStringLiteral("evento"));
    EXPECT_TRUE(evento.contains(QStringLiteral("<xJust>Cliente desistiu da compra no caixa</xJust>")));
    EXPECT_TRUE(evento.contains(QStringLiteral("<nProt>") + r.protocolo + QStringLiteral("</nProt>")));
    EXPECT_EQ(mensagens, QStringList{QStringLiteral("NFCe|Informação do Evento\rcStat: 135\rNúmero da NFCe: %1\r"
                                                    "Mensagem: Cancelamento de NF-e homologado")
                                         .arg(r.numero)});
    EXPECT_TRUE(paineis.contains(QStringLiteral("Aguarde tentando cancelamento da NFCe")));
    EXPECT_TRUE(paineis.last().isEmpty());

    // Concatenated columns: CANCELADO 1, NFCE_CANCELADA S, COD_SUP_AUT 7 (the supervisor from
    // SetUp), then CANC_EX 0 and WEB_EX 0.
    EXPECT_EQ(f.valor(QStringLiteral("SELECT CANCELADO || NFCE_CANCELADA || COD_SUP_AUT || CANC_EX || WEB_EX "
                                     "FROM CUPOM WHERE CODIGO = 'K1'"))
                  .toString(),
              QStringLiteral("1S700"));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT CANCELADO FROM CUPOM_ITEM WHERE COD_CUPOM = 'K1'")), 1);
    // Coupon X1 shares the note number but belongs to terminal 2 and series 2, and it is left
    // untouched.
    EXPECT_EQ(f.valor(QStringLiteral("SELECT CANCELADO || NFCE_CANCELADA FROM CUPOM WHERE CODIGO = 'X1'")).toString(),
              QStringLiteral("0N"));

    // The authorised note moved to the cancelled folder; later sales keep saving their files.
    EXPECT_FALSE(QFile::exists(transmitido));
    EXPECT_TRUE(QFile::exists(raiz + "/Canceladas/" + mes() + "/" + r.chave + "-nfe.xml"));
    EXPECT_EQ(fiscal().Configuracoes().Arquivos().Salvar(), salvar);

    // The receipt is read from the bytes the printer port received. "mero: " matches the number
    // label no matter how its accented part is encoded.
    const QByteArray recibo = f.bytesImpressora();
    for (const QByteArray &texto : {QByteArray("CUPOM FISCAL CANCELADO"), QByteArray("Protocolo de Cancelamento"),
                                    r.chave.toLatin1(), QByteArray("R$25,00"),
                                    QByteArray("mero: ") + QByteArray::number(r.numero)})
        EXPECT_TRUE(recibo.contains(texto)) << texto.toStdString();
    EXPECT_FALSE(recibo.contains(r.protocolo.toLatin1())); // the cancellation's protocol, not the authorisation's

    // The row as the list now reads it says so, and nothing more is sent.
    mensagens.clear();
    // The row now reads as cancelled, so the action refuses before any request; the event count
    // stays at 1.
    EXPECT_FALSE(acoes->Cancelar(linha(QStringLiteral("K1"))));
    EXPECT_EQ(mensagens, QStringList{QStringLiteral("Gerenciamento de NFCe|NFCe já Cancelada")});
    EXPECT_EQ(pedidos(QStringLiteral("evento")), 1);
}

// The first four attempts all stop before any event is sent. Then the authority refuses, and
// finally a duplicate cancellation is resolved by a query.
TEST_F(ListaNotasSefaz, ACancellationStopsBeforeTheAuthorityOrIsRefusedThereAndChangesNothing)
{
    const snfce::ResultadoEnvio r = emite(QStringLiteral("K1"));
    const LinhaNota nota = linha(QStringLiteral("K1"));
    LinhaNota semProtocolo = nota;
    // A protocol of blanks only counts as no protocol.
    semProtocolo.protocolo = QStringLiteral("  ");
    LinhaNota semArquivo = nota;
    // A key of 44 ones has no stored file, so the message shows the exact path that was looked up.
    semArquivo.chave = QString(44, QLatin1Char('1'));

    struct Caso
    {
        const char *nome;
        bool aprova;
        const char *justificativa;
        LinhaNota linha;
        QString mensagem;
    } casos[] = {
        {"supervisor refuses", false, "Cliente desistiu da compra no caixa", nota, QString()},
        {"no protocol", true, "Cliente desistiu da compra no caixa", semProtocolo,
         QStringLiteral("Gerenciamento de NFCe|NFCe sem protocolo")},
        {"file missing", true, "Cliente desistiu da compra no caixa", semArquivo,
         QStringLiteral("Gerenciador de Arquivos|Arquivo XML não encontrado\r") + raiz + "/Transmitidas/" + mes()
             + "/" + semArquivo.chave + "-nfe.xml"},
        {"justification box cancelled", true, "", nota, QString()},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        mensagens.clear();
        supervisorAprova = c.aprova;
        justificativaDada = QString::fromUtf8(c.justificativa);
        EXPECT_FALSE(acoes->Cancelar(c.linha));
        EXPECT_EQ(mensagens, c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
    }
    // None of the four cases reached the authority.
    EXPECT_EQ(pedidos(QStringLiteral("evento")), 0);

    // The authority refuses the event: the operator reads why, and the coupon, its note and the
    // printer are left as they were.
    justificativaDada = QStringLiteral("Cliente desistiu da compra no caixa");
    supervisorAprova = true;
    // With the simulator's cancellation deadline control set to 0, the event is answered with
    // cStat 501.
    sim->setControl({{"prazo_cancelamento_min", 0}});
    mensagens.clear();
    EXPECT_FALSE(acoes->Cancelar(nota));
    EXPECT_EQ(pedidos(QStringLiteral("evento")), 1);
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].startsWith(QStringLiteral("NFCe|Informação do Evento\rcStat: 501\r")))
        << mensagens[0].toStdString();
    EXPECT_EQ(f.valor(QStringLiteral("SELECT CANCELADO || NFCE_CANCELADA FROM CUPOM WHERE CODIGO = 'K1'")).toString(),
              QStringLiteral("0N"));
    EXPECT_TRUE(QFile::exists(raiz + "/Transmitidas/" + mes() + "/" + r.chave + "-nfe.xml"));
    // Nothing was printed, and the wait panel was still closed.
    EXPECT_TRUE(f.bytesImpressora().isEmpty());
    EXPECT_TRUE(paineis.last().isEmpty());

    // Cancelled at the authority from elsewhere meanwhile: the duplicate event leads to the
    // query, and that cancellation is taken for the coupon.
    sim->setControl({});
    // The component's list is cleared before loading, so the direct cancellation acts on this note
    // alone.
    fiscal().NotasFiscais().Clear();
    fiscal().NotasFiscais().LoadFromFile(raiz + "/Transmitidas/" + mes() + "/" + r.chave + "-nfe.xml");
    ASSERT_TRUE(fiscal().Cancelamento(QStringLiteral("Cancelada pelo gerente no outro caixa")));
    mensagens.clear();
    EXPECT_TRUE(acoes->Cancelar(nota)) << mensagens.join('\n').toStdString();
    EXPECT_EQ(f.valor(QStringLiteral("SELECT CANCELADO || NFCE_CANCELADA FROM CUPOM WHERE CODIGO = 'K1'")).toString(),
              QStringLiteral("1S"));
}

TEST_F(ListaNotasSefaz, ReprintsTheStoredNoteAsItIsStored)
{
    const snfce::ResultadoEnvio online = emite(QStringLiteral("K1"));
    // With no answer from the simulator, K2 is issued in contingency; K1 was issued online before.
    sim->setControl({{"falha", "sem_resposta"}});
    const snfce::ResultadoEnvio offline = emite(QStringLiteral("K2"));
    ASSERT_EQ(offline.offline, 1);
    sim->setControl({});

    ASSERT_TRUE(acoes->ImprimirDanfe(linha(QStringLiteral("K1")))) << mensagens.join('\n').toStdString();
    ASSERT_TRUE(acoes->ImprimirDanfe(linha(QStringLiteral("K2")))) << mensagens.join('\n').toStdString();
    ASSERT_EQ(impressora.impressos.size(), 2);
    // The authorised note prints with its protocol and without the contingency notice; the
    // contingency note prints from its own file, with the notice.
    const QByteArray autorizada = impressora.impressos[0];
    EXPECT_TRUE(autorizada.contains(online.protocolo.toLatin1()));
    EXPECT_FALSE(autorizada.contains("EMITIDA EM CONTING"));
    EXPECT_TRUE(impressora.impressos[1].contains("EMITIDA EM CONTING"));
    // After the second print, the component holds K2's contingency note, so the DANFE came from
    // that file.
    EXPECT_EQ(fiscal().NotasFiscais().Items(0)->NumID(), offline.chave);
    // configurar ran once for each of the two prints.
    EXPECT_EQ(configurado, 2);
    // The same stored note prints the same bytes again.
    ASSERT_TRUE(acoes->ImprimirDanfe(linha(QStringLiteral("K1"))));
    // Reprinting the same stored file gives byte-identical output.
    EXPECT_EQ(impressora.impressos[2], autorizada);

    // A cancelled row prints nothing; a row whose file is gone says where it looked.
    f.exec(QStringLiteral("UPDATE CUPOM SET NFCE_CANCELADA = 'S' WHERE CODIGO = 'K2'"));
    // The cancelled row prints nothing and adds no message; the only message that follows is about
    // the missing file.
    EXPECT_FALSE(acoes->ImprimirDanfe(linha(QStringLiteral("K2"))));
    ASSERT_TRUE(QFile::remove(raiz + "/Transmitidas/" + mes() + "/" + online.chave + "-nfe.xml"));
    EXPECT_FALSE(acoes->ImprimirDanfe(linha(QStringLiteral("K1"))));
    // Still three prints: neither failed call reached the printer.
    EXPECT_EQ(impressora.impressos.size(), 3);
    EXPECT_EQ(mensagens, QStringList{QStringLiteral("Gerenciador de Arquivos|Arquivo XML não encontrado\r") + raiz
                                     + "/Transmitidas/" + mes() + "/" + online.chave + "-nfe.xml"});
}

TEST_F(ListaNotasSefaz, AContingencySaleStoredByTheClosingIsReprintedFromItsContingencyFile)
{
    // The closing's own path: the document stage issues in contingency, the record goes through
    // its stored form, and the closing's store writes the coupon.
    corvane::sale::VendaFechamento v;
    // A closing sale of one 25.00 item paid in cash, for terminal 1, as the closing would hand it
    // over.
    v.serieCaixa = QStringLiteral("CX001");
    v.codCaixa = 1;
    v.numeroCupom = QStringLiteral("000042");
    v.numeroCCF = v.numeroCupom;
    v.dataMovimento = QDate::currentDate();
    v.horaCupom = QTime(10, 0);
    v.codOperador = 1;
    v.itens = {{1, 7, QStringLiteral("REFRIGERANTE"), QStringLiteral("UN"), 2, 12.5, 0, 0, 25, QStringLiteral("060"), 0,
                false, {}, {}, false, {}}};
    v.totalCupom = 25;
    v.totalPagar = 25;
    v.totalizador = 25;
    v.pagamentos[0] = {QStringLiteral("DINHEIRO"), 25};

    // The document stage issues while the simulator gives no answer, so the sale must come out in
    // contingency.
    sim->setControl({{"falha", "sem_resposta"}});
    snfce::EmissorNFCe emissor(*envio, fiscal());
    QString erro;
    const auto doc = emissor.emite(v, &erro);
    ASSERT_TRUE(doc.has_value()) << erro.toStdString();
    ASSERT_EQ(doc->offline, 1);
    sim->setControl({});
    corvane::sale::RegistroFechamento r;
    r.documento = doc;
    // The record passes through paraJson and deJson before being stored, so what is stored comes
    // from that form. The callback given to the store returns 0.
    corvane::sale::GravacaoFechamentoFirebird(f.db, [](const QString &) { return 0; })
        .grava(v, corvane::sale::RegistroFechamento::deJson(r.paraJson()));

    const QString arquivo = raiz + "/Contingencias/" + mes() + "/" + doc->chave + "-nfe.xml";
    ASSERT_TRUE(QFile::exists(arquivo));
    // One concatenation checks three columns at once: OFFLINE 1, the note's key, and the
    // contingency file's full path.
    EXPECT_EQ(f.valor(QStringLiteral("SELECT OFFLINE || '/' || CHAVE_NFCE || '/' || CHAVE_NFCE_OFF FROM CUPOM "
                                     "WHERE CODIGO = '%1'")
                          .arg(v.chaveCupom()))
                  .toString(),
              QStringLiteral("1/") + doc->chave + "/" + arquivo);
    ASSERT_TRUE(acoes->ImprimirDanfe(linha(v.chaveCupom()))) << mensagens.join('\n').toStdString();
    ASSERT_EQ(impressora.impressos.size(), 1);
    EXPECT_TRUE(impressora.impressos[0].contains("EMITIDA EM CONTING"));
    EXPECT_EQ(fiscal().NotasFiscais().Items(0)->NumID(), doc->chave);
}

// Consulting a row fixes its state from the authority's answer: a lost protocol, a lost sending, a
// cancellation made elsewhere, and a key the authority does not know.
TEST_F(ListaNotasSefaz, TheConsultationUpdatesTheRowFromTheAuthoritysAnswer)
{
    const snfce::ResultadoEnvio r = emite(QStringLiteral("K1"));
    const snfce::ResultadoEnvio r2 = emite(QStringLiteral("K2"));
    // K1's answer was lost on this side (not sent, as far as the coupon knows); K2 lost its protocol.
    f.exec(QStringLiteral("UPDATE CUPOM SET OFFLINE = 1, NFCE_PROTOCOLO = '' WHERE CODIGO = 'K1'"));
    f.exec(QStringLiteral("UPDATE CUPOM SET NFCE_PROTOCOLO = '' WHERE CODIGO = 'K2'"));

    EXPECT_TRUE(acoes->ConsultarEntrega(linha(QStringLiteral("K1"))));
    EXPECT_TRUE(acoes->ConsultarEntrega(linha(QStringLiteral("K2"))));
    EXPECT_EQ(f.valor(QStringLiteral("SELECT OFFLINE || '/' || NFCE_PROTOCOLO FROM CUPOM WHERE CODIGO = 'K1'")).toString(),
              QStringLiteral("3/") + r.protocolo);
    EXPECT_EQ(f.valor(QStringLiteral("SELECT OFFLINE || '/' || NFCE_PROTOCOLO FROM CUPOM WHERE CODIGO = 'K2'")).toString(),
              QStringLiteral("0/") + r2.protocolo);
    // The first message comes from K1's consultation; the first panel is the wait panel.
    EXPECT_EQ(mensagens.value(0), QStringLiteral("Gerenciador NFCe|100: Autorizado o uso da NF-e"));
    EXPECT_EQ(paineis.first(), QStringLiteral("Aguarde consultando NFCe"));

    // Cancelled at the authority by other means: the row follows.
    fiscal().NotasFiscais().Clear();
    fiscal().NotasFiscais().LoadFromFile(raiz + "/Transmitidas/" + mes() + "/" + r2.chave + "-nfe.xml");
    // The note is cancelled directly through the component. The consultation then sees cStat 101
    // and marks K2 as cancelled.
    ASSERT_TRUE(fiscal().Cancelamento(QStringLiteral("Cancelada pelo gerente no outro caixa")));
    mensagens.clear();
    EXPECT_TRUE(acoes->ConsultarEntrega(linha(QStringLiteral("K2"))));
    EXPECT_TRUE(mensagens.value(0).startsWith(QStringLiteral("Gerenciador NFCe|101: "))) << mensagens.value(0).toStdString();
    EXPECT_EQ(f.valor(QStringLiteral("SELECT CANCELADO || NFCE_CANCELADA FROM CUPOM WHERE CODIGO = 'K2'")).toString(),
              QStringLiteral("1S"));

    // A key the authority does not hold changes nothing.
    const QString alheia = corvane::nfce::MontarChaveAcesso(51, kCNPJLoja, 1, QDateTime::currentDateTime(), 999, 1,
                                                            12345678, 65);
    ASSERT_EQ(alheia.size(), 44);
    f.exec(QStringLiteral("UPDATE CUPOM SET CHAVE_NFCE = '%1' WHERE CODIGO = 'K1'").arg(alheia));
    mensagens.clear();
    EXPECT_FALSE(acoes->ConsultarEntrega(linha(QStringLiteral("K1"))));
    EXPECT_TRUE(mensagens.value(0).startsWith(QStringLiteral("Gerenciador NFCe|217: "))) << mensagens.value(0).toStdString();
    // The refused query leaves K1 exactly as the first consultation left it.
    EXPECT_EQ(f.valor(QStringLiteral("SELECT OFFLINE || '/' || CANCELADO FROM CUPOM WHERE CODIGO = 'K1'")).toString(),
              QStringLiteral("3/0"));
}

TEST_F(ListaNotasSefaz, SendsAContingencyNoteWithItsStoredBytesAfterAQueryThenMarksItSent)
{
    // The sale is issued in contingency, and its stored signed file is read through the row's
    // chaveOff.
    sim->setControl({{"falha", "sem_resposta"}});
    const snfce::ResultadoEnvio r = emite(QStringLiteral("K1"));
    ASSERT_EQ(r.offline, 1);
    const LinhaNota pendente = linha(QStringLiteral("K1"));
    const QString assinada = QString::fromUtf8(ssltest::lerArquivo(pendente.chaveOff));
    ASSERT_FALSE(assinada.isEmpty());

    // Still unreachable: told, and the row stays unsent.
    EXPECT_FALSE(acoes->Enviar(pendente));
    ASSERT_EQ(mensagens.size(), 2);
    EXPECT_TRUE(mensagens[0].startsWith(QStringLiteral("NFC-e|Notas não Enviadas: \rNFCe: %1\r\n").arg(r.numero)));
    EXPECT_EQ(mensagens[1], QStringLiteral("Corvane|Processo concluído!\r\n0 NFC-e enviadas.\r\n1 NFC-e não enviadas."));
    EXPECT_EQ(f.conta(QStringLiteral("SELECT OFFLINE FROM CUPOM WHERE CODIGO = 'K1'")), 1);

    // From here on, the simulator only answers a note it requires to have been sent; antes marks
    // where this attempt's recordings begin.
    sim->setControl({{"exigir_nota", true}});
    const qsizetype antes = sim->recorded().size();
    mensagens.clear();
    ASSERT_TRUE(acoes->Enviar(pendente)) << mensagens.join('\n').toStdString();
    EXPECT_EQ(mensagens, QStringList{QStringLiteral("Corvane|Processo concluído!\r\n1 NFC-e enviadas.\r\n"
                                                    "0 NFC-e não enviadas.")});
    // The key was asked first, then the stored signed note went out as it was signed.
    const QStringList novos = sim->recorded().mid(antes);
    // The first new request is the query for the key, and the last one is the authorisation or its
    // result.
    ASSERT_GE(novos.size(), 2);
    EXPECT_TRUE(novos.first().contains(QStringLiteral("-consulta-"))) << novos.join(' ').toStdString();
    EXPECT_TRUE(novos.last().contains(QStringLiteral("-autorizacao-")) || novos.last().contains(QStringLiteral("-retautorizacao-")))
        << novos.join(' ').toStdString();
    const QString enviado = ultimoPedido(QStringLiteral("autorizacao"));
    // The captured SignatureValue of the stored file and of the sent request must be equal, so the
    // note went out with its stored signature. It also keeps tpEmis 9.
    static const QRegularExpression assinatura(QStringLiteral("<SignatureValue>([^<]+)</SignatureValue>"));
    const QString nossa = assinatura.match(assinada).captured(1);
    ASSERT_FALSE(nossa.isEmpty());
    EXPECT_EQ(assinatura.match(enviado).captured(1), nossa);
    EXPECT_TRUE(enviado.contains(QStringLiteral("<tpEmis>9</tpEmis>")));

    // After the send, the row is OFFLINE 3 with its key unchanged and a protocol filled in.
    EXPECT_EQ(f.valor(QStringLiteral("SELECT OFFLINE || '/' || CHAVE_NFCE FROM CUPOM WHERE CODIGO = 'K1'")).toString(),
              QStringLiteral("3/") + r.chave);
    EXPECT_FALSE(f.valor(QStringLiteral("SELECT NFCE_PROTOCOLO FROM CUPOM WHERE CODIGO = 'K1'")).toString().trimmed().isEmpty());
    EXPECT_TRUE(QFile::exists(pendente.chaveOff)); // the contingency file is kept
    QDirIterator pdf(raiz + QStringLiteral("/PDF"), {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_TRUE(pdf.hasNext());
    // The log file is read as Latin-1. It holds the wait line with the note number and the OK line
    // of the send.
    const QString log = QString::fromLatin1(ssltest::lerArquivo(ctx.arquivoLog));
    EXPECT_TRUE(log.contains(QStringLiteral("Aguarde tentando enviar nota: %1").arg(r.numero)));
    EXPECT_TRUE(log.contains(QStringLiteral("] : Nota Fiscal: OK")));

    // Nothing is left to send for that row.
    mensagens.clear();
    // The authorisation count is taken before the second call, so the test can show that this call
    // sends nothing.
    const int autorizacoes = pedidos(QStringLiteral("autorizacao"));
    EXPECT_FALSE(acoes->Enviar(linha(QStringLiteral("K1"))));
    EXPECT_EQ(mensagens, QStringList{QStringLiteral("NFC-e|Não Existe notas em offline!")});
    EXPECT_EQ(pedidos(QStringLiteral("autorizacao")), autorizacoes);
}
