// Issuing the sale's NFC-e against the local tax-authority simulator over HTTPS: authorised;
// rejected once with its code; a time-out whose note the authority holds; unreachable, issued in
// contingency and sent later; duplicity answered by a query; a restart after signing resumes the
// signed bytes. The simulator never holds more than one note per sale.
#include "nota_support.h"
#include "../fixture_venda.h"

#include "core/money.h"
#include "nfce/emission/webservices/fiscalnfewebservicesowner.h"
#include "nfce/emission/danfe/fiscalnfedanfce.h"
#include "sale/nfce/emissornfce.h"
#include "sale/nfce/envianfce.h"
#include "sale/closing/regrasfechamento.h"
#include "sale/core/balancavenda.h"
#include "sale/store/gravacaofechamento.h"
#include "sale/ui/fechamentovenda.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/tfrmvenda.h"

#include <QApplication>
#include "support/emulador_balanca.h"
#include "support/sefaz_simulator.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QRegularExpression>
#include <QThread>

#include <cmath>
#include <random>

using namespace comptest;
using namespace corvane::sale::nfce;

namespace {

// The send's store in memory; the coupons the closing would store are kept by key.
class ArmazemMemoria : public ArmazemNFCe
{
public:
    int numero = 501;
    PastasNFCe p;
    std::optional<NotaPendente> pend;
    QMap<QString, int> offline;       // CUPOM.OFFLINE by key
    QMap<QString, QString> protocolos;

    bool falhar = false;
    int numeroAtual() override
    {
        if (falhar)
            throw std::runtime_error("banco fora do ar");
        return numero;
    }
    void gravaProximoNumero(int n) override { numero = n; }
    PastasNFCe pastas() override { return p; }
    std::optional<NotaPendente> pendente() override { return pend; }
    void gravaPendente(const NotaPendente &n) override
    {
        pend = n;
        numero = std::max(numero, n.numero + 1);
    }
    void descartaPendente(const NotaPendente &n, bool devolveNumero) override
    {
        pend.reset();
        if (devolveNumero && numero == n.numero + 1)
            numero = n.numero;
    }
    QList<ContingenciaPendente> contingenciasPendentes() override
    {
        QList<ContingenciaPendente> out;
        for (auto it = offline.cbegin(); it != offline.cend(); ++it) {
            if (it.value() != 1)
                continue;
            ContingenciaPendente c{it.key(), QString()};
            QDirIterator d(p.contingencias, {it.key() + "-nfe.xml"}, QDir::Files, QDirIterator::Subdirectories);
            if (d.hasNext())
                c.arquivo = d.next();
            out << c;
        }
        return out;
    }
    void marcaContingenciaEnviada(const QString &chave, const QString &protocolo, const QString &autorizada) override
    {
        offline[chave] = 3;
        protocolos[chave] = protocolo;
        chavesAutorizadas[chave] = autorizada;
        erros.remove(chave);
    }
    void gravaErroContingencia(const QString &chave, const QString &erro) override { erros[chave] = erro; }
    QMap<QString, QString> chavesAutorizadas;
    QMap<QString, QString> erros; // CUPOM.ERRO_CONTINGENCIA by key
};

class LeituraMT : public LeituraNota
{
public:
    ProdutoNota produto(int codigo) override
    {
        ProdutoNota p = notateste::produtoSimples(codigo);
        p.nome = QStringLiteral("PRODUTO %1").arg(codigo);
        p.aliqNacional = 10;
        return p;
    }
    // The same shop in Sao Paulo, whose authority refuses offline contingency (712).
    bool emSaoPaulo = false;
    QString cnpj; // another issuer CNPJ than the certificate's, when filled
    EmitenteNota emitente() override
    {
        EmitenteNota e = notateste::emitenteMT();
        if (!cnpj.isEmpty())
            e.cnpj = cnpj;
        if (emSaoPaulo) {
            e.uf = QStringLiteral("SP");
            e.codMunicipio = 3550308;
            e.cidade = QStringLiteral("SAO PAULO");
            e.ie = QStringLiteral("110042490114");
            e.cep = QStringLiteral("01001-000");
        }
        return e;
    }
    ParametrosNota parametros() override { return {}; }
};

VendaNota vendaSimples(double preco = 12.50)
{
    VendaNota v;
    ItemNota i;
    i.codigo = 7;
    i.produto = QStringLiteral("REFRIGERANTE");
    i.qtde = 2;
    i.preco = preco;
    v.itens << i;
    v.totalCupom = 2 * preco;
    v.pagamentos << PagamentoNota{QStringLiteral("DINHEIRO"), 2 * preco};
    return v;
}

class EnvioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_FALSE(ssltest::pastaCertificados().isEmpty());
        sim = std::make_unique<corvane::test::SefazSimulator>(
            ssltest::arquivo("server.pem"), ssltest::arquivo("server.key"), ssltest::arquivo("ca.pem"));
        ASSERT_TRUE(sim->start());
        const QString ini = m_dir.path() + QStringLiteral("/FiscalNFeServicos.ini");
        ASSERT_TRUE(sim->writeServicesIni(ini));

        notateste::configurarFiscal(fiscal, ini, m_dir.path(), {QString(), kEspera, kEspera});

        armazem.p = {m_dir.path() + "/Validadas", m_dir.path() + "/Transmitidas", m_dir.path() + "/Contingencias"};
        envio = novoEnvio();
    }

    std::unique_ptr<EnvioNFCe> novoEnvio()
    {
        ConfigEnvioNFCe c;
        c.opcoes.ambiente = taHomologacao;
        c.opcoes.formas.dinheiro = QStringList{QStringLiteral("DINHEIRO")};
        c.pergunta = [this](const QString &texto) {
            perguntas << texto;
            return respostaOffline;
        };
        c.pausa = [](int ms) { QThread::msleep(ulong(ms)); };
        c.mensagem = [this](const QString &texto) {
            if (aoEnviar && texto.contains(QStringLiteral("ENVIANDO")))
                aoEnviar();
        };
        c.log = [this](const QString &texto) {
            if (aoRegistrar)
                aoRegistrar(texto);
        };
        c.pausaConsultaMs = 500;
        c.tentativasConsulta = tentativasConsulta;
        return std::make_unique<EnvioNFCe>(fiscal, leitura, armazem, c);
    }

    void controle(const QJsonObject &c) { sim->setControl(c); }
    // An answer that comes is waited for however loaded the machine is. A send the authority
    // stalls on is given up on at a time-out still far above any load, the authority holding the
    // request for minutes (until the test lets it go), so that the time-out is certain.
    // The short time-out is the transport's own (twice it in all); the services' configuration is
    // left alone, as changing it configures the transport again from it, without the test's CA.
    static constexpr int kEspera = 60000;
    static constexpr int kEsperaCurta = 5000;
    static constexpr double kParadaS = 600.0;
    void esperaCurta(bool curta) { fiscal.SSL().SetTimeOut(curta ? kEsperaCurta : kEspera); }
    // The authority holds the sending of the note ("parada": before judging it, "parada_resposta":
    // after authorising it) until the control file changes. Only that send gets the short
    // time-out: it is set as the note goes out, and the ordinary one is back as soon as the till
    // logs that no answer came, before it queries.
    void pararAutorizacao(const char *falha)
    {
        controle({{"falha", falha}, {"falha_servicos", QJsonArray{"/NFeAutorizacao4"}}, {"atraso_s", kParadaS},
                  {"exigir_nota", true}});
        aoEnviar = [this] { esperaCurta(true); };
        aoRegistrar = [this](const QString &texto) {
            if (texto.contains(QStringLiteral("sem resposta da SEFAZ")))
                esperaCurta(false);
        };
    }
    // Waits (at least 30 s) until the authority holds the key as authorised. The list is emptied
    // first: a query of a note in the list saves it authorised, as the till's own query would.
    bool esperarAutorizada(const QString &chave)
    {
        fiscal.NotasFiscais().Clear();
        for (int i = 0; i < 150; ++i) {
            try {
                if (fiscal.WebServices()->ConsultaExecutar(chave) && fiscal.WebServices()->ConsultaCStat() == 100)
                    return true;
            } catch (const std::exception &) {
            }
            QThread::msleep(200);
        }
        return false;
    }
    int pedidos(const QString &servico) const { return sim->recorded("-" + servico + "-dados.xml").size(); }
    // The access keys of the notes sent for authorisation, in order.
    QStringList chavesEnviadas() const
    {
        QStringList out;
        static const QRegularExpression re(QStringLiteral("Id=\"NFe(\\d{44})\""));
        for (const QString &f : sim->recorded("-autorizacao-dados.xml"))
            out << re.match(QString::fromUtf8(ssltest::lerArquivo(f))).captured(1);
        return out;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<corvane::test::SefazSimulator> sim;
    TFiscalNFe fiscal;
    LeituraMT leitura;
    ArmazemMemoria armazem;
    std::unique_ptr<EnvioNFCe> envio;
    QStringList perguntas;
    bool respostaOffline = true;
    int tentativasConsulta = 6;
    std::function<void()> aoEnviar; // runs when the message line says the note is being sent
    std::function<void(const QString &)> aoRegistrar; // runs for each line the till logs
};

} // namespace

TEST_F(EnvioTest, AuthorisedOnlineStoredOnceAndAnsweredAgainWithoutASecondNote)
{
    const ResultadoEnvio r = envio->Envia_NFCe(vendaSimples(), QStringLiteral("CUPOM-1"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(r.offline, 0);
    EXPECT_EQ(r.numero, 501);
    EXPECT_EQ(r.chave.size(), 44);
    EXPECT_FALSE(r.protocolo.isEmpty());
    EXPECT_EQ(armazem.numero, 502);
    EXPECT_TRUE(perguntas.isEmpty());

    const QString mes = QDate::currentDate().toString(QStringLiteral("yyyyMM"));
    const QString transmitido = armazem.p.transmitidas + "/" + mes + "/" + r.chave + "-nfe.xml";
    ASSERT_TRUE(QFile::exists(transmitido));
    EXPECT_TRUE(QString::fromUtf8(ssltest::lerArquivo(transmitido)).contains(QStringLiteral("<nfeProc")));
    const QString validado = armazem.p.validadas + "/" + mes + "/" + r.chave + "-nfe.xml";
    ASSERT_TRUE(QFile::exists(validado));
    EXPECT_TRUE(QString::fromUtf8(ssltest::lerArquivo(validado)).contains(QStringLiteral("<nfeProc")));
    // One file per folder, in its month: no second copy beside the month folders.
    EXPECT_TRUE(QDir(armazem.p.validadas).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(armazem.p.transmitidas).entryList(QDir::Files).isEmpty());

    // CONFIRMAR again for the same sale (its record was lost): the same note, nothing sent.
    const ResultadoEnvio de_novo = envio->Envia_NFCe(vendaSimples(), QStringLiteral("CUPOM-1"));
    EXPECT_TRUE(de_novo.ok);
    EXPECT_EQ(de_novo.chave, r.chave);
    EXPECT_EQ(de_novo.protocolo, r.protocolo);
    EXPECT_EQ(chavesEnviadas(), QStringList{r.chave});
    EXPECT_EQ(armazem.numero, 502);

    // The next sales take the next numbers, each sending one note: the authorised note's record
    // is not taken for a note never answered.
    const ResultadoEnvio outra = envio->Envia_NFCe(vendaSimples(3), QStringLiteral("CUPOM-2"));
    ASSERT_TRUE(outra.ok) << outra.erro.toStdString();
    EXPECT_EQ(outra.numero, 502);
    const ResultadoEnvio terceira = novoEnvio()->Envia_NFCe(vendaSimples(2), QStringLiteral("CUPOM-3"));
    ASSERT_TRUE(terceira.ok) << terceira.erro.toStdString();
    EXPECT_EQ(terceira.numero, 503);
    EXPECT_EQ(chavesEnviadas(), (QStringList{r.chave, outra.chave, terceira.chave}));
    EXPECT_EQ(armazem.numero, 504);
    EXPECT_TRUE(envio->CarregaNota(r.chave));
    EXPECT_EQ(fiscal.NotasFiscais().Items(0)->NumID(), r.chave);
}

TEST_F(EnvioTest, ARejectionEndsTheAttemptOnceWithItsCodeAndTheNextConfirmarSendsAgain)
{
    controle({{"autorizacao_cstat", 778}, {"rejeicao_xmotivo", "Rejeicao: Informado NCM inexistente"}});
    const ResultadoEnvio r = envio->Envia_NFCe(vendaSimples(), QStringLiteral("CUPOM-1"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.cStat, 778);
    EXPECT_EQ(r.erro, QStringLiteral("Rejeição 778: Rejeicao: Informado NCM inexistente"));
    EXPECT_EQ(pedidos("autorizacao"), 1); // no resend loop
    EXPECT_EQ(armazem.numero, 501);
    EXPECT_FALSE(armazem.pend.has_value());

    controle({});
    const ResultadoEnvio depois = envio->Envia_NFCe(vendaSimples(), QStringLiteral("CUPOM-1"));
    ASSERT_TRUE(depois.ok) << depois.erro.toStdString();
    EXPECT_EQ(depois.numero, 501);
    EXPECT_EQ(pedidos("autorizacao"), 2);
}

TEST_F(EnvioTest, BusinessRulesStopANoteBeforeItIsSent)
{
    VendaNota v = vendaSimples();
    v.pagamentos.clear(); // 769: no payment group
    const ResultadoEnvio r = envio->Envia_NFCe(v, QStringLiteral("CUPOM-1"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.cStat, 769);
    EXPECT_TRUE(r.erro.contains(QStringLiteral("769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento")));
    EXPECT_EQ(pedidos("autorizacao"), 0);
    // The note was signed, then refused here: no file of it waits in any folder.
    QDirIterator arquivos(m_dir.path(), {QStringLiteral("*-nfe.xml")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(arquivos.hasNext()) << arquivos.next().toStdString();
}

// The certificate refuses to sign for another company's CNPJ before the note has its key: online
// and in contingency the cashier reads the certificate's fault (not a file-name error), the
// send returns instead of throwing, and nothing is written, numbered or sent.
TEST_F(EnvioTest, ASigningFailureBeforeTheKeyShowsTheCertificatesFault)
{
    leitura.cnpj = QStringLiteral("11222333000181");
    for (const bool alcancavel : {true, false}) {
        SCOPED_TRACE(alcancavel ? "online" : "contingency");
        controle(alcancavel ? QJsonObject{} : QJsonObject{{"falha", "sem_resposta"}});
        ResultadoEnvio r;
        ASSERT_NO_THROW(r = novoEnvio()->Envia_NFCe(vendaSimples(), QStringLiteral("CUPOM-1")));
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.erro.contains(QStringLiteral("O CNPJ do Documento é diferente do CNPJ do Certificado Digital")))
            << r.erro.toStdString();
        EXPECT_FALSE(r.erro.contains(QStringLiteral("ID Inválido"))) << r.erro.toStdString();
        EXPECT_EQ(armazem.numero, 501);
        EXPECT_FALSE(armazem.pend.has_value());
    }
    EXPECT_EQ(perguntas.size(), 1); // the contingency round was offered and taken
    EXPECT_EQ(pedidos("autorizacao"), 0);
    QDirIterator arquivos(m_dir.path(), {QStringLiteral("*-nfe.xml")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(arquivos.hasNext()) << arquivos.next().toStdString();
}

// An authorisation answer whose digest is not the note's names another note: it is taken as no
// answer, the key is queried, and the note the authority holds (ours) is the sale's, with our
// digest in the stored authorised file.
TEST_F(EnvioTest, AnAnswerWithAnotherDigestIsNoAnswerAndTheQueryDecides)
{
    controle({{"falha", "digest_errado"}, {"falha_servicos", QJsonArray{"/NFeAutorizacao4"}}});
    const ResultadoEnvio r = envio->Envia_NFCe(vendaSimples(), QStringLiteral("CUPOM-1"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(r.offline, 0);
    EXPECT_EQ(chavesEnviadas(), QStringList{r.chave});
    EXPECT_GE(pedidos("consulta"), 1);
    const QString validada = armazem.p.validadas + "/" + QDate::currentDate().toString("yyyyMM") + "/" + r.chave
        + "-nfe.xml";
    const QString xml = QString::fromUtf8(ssltest::lerArquivo(validada));
    const QString digest = QRegularExpression(QStringLiteral("<DigestValue>([^<]+)</DigestValue>")).match(xml).captured(1);
    ASSERT_FALSE(digest.isEmpty()) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<digVal>") + digest + QStringLiteral("</digVal>"))) << xml.toStdString();
    EXPECT_FALSE(xml.contains(QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA=")));
}

// In a state that refuses offline notes the cashier is not offered contingency: the sale waits
// for the authority, no offline note is signed, and a note already signed online stays pending
// and is sent again (the same bytes) once the authority answers.
TEST_F(EnvioTest, AStateWithoutOfflineContingencyWaitsForTheAuthority)
{
    leitura.emSaoPaulo = true;
    fiscal.Configuracoes().WebServices().SetUF(QStringLiteral("SP"));
    const auto notasEm = [](const QString &pasta) {
        QStringList out;
        QDirIterator it(pasta, {QStringLiteral("*-nfe.xml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    };

    controle({{"status_cstat", 108}});
    ResultadoEnvio r = envio->Envia_NFCe(vendaSimples(), QStringLiteral("CUPOM-1"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(perguntas.isEmpty()); // "Gostaria de emitir em OFFLINE?" is never asked
    EXPECT_TRUE(r.erro.contains(QStringLiteral("não aceita NFC-e em contingência off-line"))) << r.erro.toStdString();
    EXPECT_TRUE(r.erro.contains(QStringLiteral("aguardando a SEFAZ")));
    EXPECT_EQ(r.cStat, 0);
    EXPECT_TRUE(notasEm(m_dir.path()).isEmpty());
    EXPECT_EQ(armazem.numero, 501);
    EXPECT_FALSE(envio->OfflineForcado);

    // Online, signed and sent, and no answer: the note stays pending, never turned offline.
    controle({{"falha", "sem_resposta"}, {"falha_servicos", QJsonArray{"/NFeAutorizacao4", "/NFeConsultaProtocolo4"}}});
    r = envio->Envia_NFCe(vendaSimples(), QStringLiteral("CUPOM-1"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(perguntas.isEmpty());
    EXPECT_TRUE(notasEm(armazem.p.contingencias).isEmpty());
    ASSERT_TRUE(armazem.pend.has_value());
    const QString chave = armazem.pend->chave;
    EXPECT_EQ(chave.mid(34, 1), QStringLiteral("1"));

    controle({{"exigir_nota", true}});
    r = envio->Envia_NFCe(vendaSimples(), QStringLiteral("CUPOM-1"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(r.chave, chave);
    EXPECT_EQ(r.offline, 0);
    EXPECT_TRUE(notasEm(armazem.p.contingencias).isEmpty());
}

TEST_F(EnvioTest, ATimeOutWhoseNoteTheAuthorityHoldsEndsAuthorisedWithOneNote)
{
    // The authority authorised the note; its answer does not come.
    pararAutorizacao("parada_resposta");
    envio = novoEnvio();
    const ResultadoEnvio r = envio->Envia_NFCe(vendaSimples(), QStringLiteral("CUPOM-1"));
    controle({});
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(r.offline, 0);
    EXPECT_FALSE(r.protocolo.isEmpty());
    EXPECT_TRUE(perguntas.isEmpty());
    EXPECT_EQ(chavesEnviadas(), QStringList{r.chave});
    EXPECT_GE(pedidos("consulta"), 1);
}

TEST_F(EnvioTest, UnreachableGoesToContingencyWrittenFirstAndSentLaterAsThree)
{
    controle({{"falha", "sem_resposta"}});
    const ResultadoEnvio r = envio->Envia_NFCe(vendaSimples(), QStringLiteral("CUPOM-1"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(r.offline, 1);
    EXPECT_EQ(perguntas.size(), 1);
    EXPECT_EQ(r.chave.mid(34, 1), QStringLiteral("9")); // tpEmis 9 in the key
    EXPECT_EQ(armazem.numero, 502);
    const QString arquivo = armazem.p.contingencias + "/" + QDate::currentDate().toString("yyyyMM") + "/" + r.chave
        + "-nfe.xml";
    ASSERT_TRUE(QFile::exists(arquivo));
    const QString xml = QString::fromUtf8(ssltest::lerArquivo(arquivo));
    EXPECT_TRUE(xml.contains(QStringLiteral("<tpEmis>9</tpEmis>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<xJust>Falha na Conexao com a Internet</xJust>")));
    EXPECT_EQ(chavesEnviadas(), QStringList{}); // nothing reached the authority

    // Inside the window the next sale goes to contingency without the question.
    EXPECT_TRUE(envio->OfflineForcado);
    const ResultadoEnvio segunda = envio->Envia_NFCe(vendaSimples(4), QStringLiteral("CUPOM-2"));
    ASSERT_TRUE(segunda.ok);
    EXPECT_EQ(segunda.offline, 1);
    EXPECT_EQ(perguntas.size(), 1);
    EXPECT_EQ(envio->MinutosOffline, 10);

    // The closing stored both coupons as unsent contingency notes; the authority is back.
    armazem.offline[r.chave] = 1;
    armazem.offline[segunda.chave] = 1;
    QStringList erros;
    EXPECT_TRUE(envio->ContingenciasAEnviar);
    EXPECT_EQ(envio->TransmiteContingencias(&erros), 0); // still unreachable: nothing marked
    EXPECT_EQ(armazem.offline.value(r.chave), 1);
    EXPECT_TRUE(envio->ContingenciasAEnviar);

    // Back, but the authority refuses the first note: its error is kept on its coupon, the
    // other note is sent, and a rejected note is not retried by itself.
    controle({{"exigir_nota", true}, {"autorizacao_cstat", 778}, {"rejeicao_xmotivo", "Rejeicao: NCM inexistente"}});
    erros.clear();
    QString erro;
    EXPECT_FALSE(envio->TransmiteContingencia(r.chave, &erro));
    EXPECT_EQ(armazem.offline.value(r.chave), 1);
    EXPECT_TRUE(armazem.erros.value(r.chave).contains(QStringLiteral("778"))) << armazem.erros.value(r.chave).toStdString();
    EXPECT_EQ(armazem.erros.value(r.chave), erro);
    EXPECT_EQ(chavesEnviadas(), QStringList{r.chave});

    controle({{"exigir_nota", true}});
    erros.clear();
    EXPECT_EQ(envio->TransmiteContingencias(&erros), 2) << erros.join('\n').toStdString();
    EXPECT_FALSE(envio->ContingenciasAEnviar);
    EXPECT_TRUE(armazem.erros.isEmpty()); // sent: the old error goes
    EXPECT_EQ(armazem.offline.value(r.chave), 3);
    EXPECT_EQ(armazem.offline.value(segunda.chave), 3);
    EXPECT_FALSE(armazem.protocolos.value(r.chave).isEmpty());
    EXPECT_TRUE(QFile::exists(arquivo)); // never deleted
    EXPECT_EQ(chavesEnviadas(), (QStringList{r.chave, r.chave, segunda.chave}));

    // Sending again finds nothing to send.
    EXPECT_EQ(envio->TransmiteContingencias(), 0);
    EXPECT_EQ(chavesEnviadas().size(), 3);
}

TEST_F(EnvioTest, RefusingContingencyLeavesTheSaleOpenWithoutANote)
{
    controle({{"status_cstat", 108}});
    respostaOffline = false;
    const ResultadoEnvio r = envio->Envia_NFCe(vendaSimples(), QStringLiteral("CUPOM-1"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.recusouContingencia);
    EXPECT_TRUE(r.erro.isEmpty());
    EXPECT_EQ(armazem.numero, 501);
    EXPECT_FALSE(envio->OfflineForcado);
}

TEST_F(EnvioTest, ADuplicateOfTheSameNoteIsTakenAsAuthorisedAfterTheQuery)
{
    // The send times out while the authority is still authorising the note; the one query finds
    // nothing yet and the operator declines contingency: the sale keeps its signed note.
    pararAutorizacao("parada");
    tentativasConsulta = 1;
    envio = novoEnvio();
    respostaOffline = false;
    const ResultadoEnvio primeira = envio->Envia_NFCe(vendaSimples(), QStringLiteral("CUPOM-1"));
    EXPECT_FALSE(primeira.ok);
    ASSERT_TRUE(armazem.pend.has_value());
    const QString chave = armazem.pend->chave;

    // Restart. The first query still fails, so the stored note is sent again: 204, then the
    // query shows the authority holds this very note.
    controle({});
    ASSERT_TRUE(esperarAutorizada(chave)); // the authority finished the first send
    envio = novoEnvio();
    controle({{"falha", "sem_resposta"}, {"falha_servicos", QJsonArray{"/NFeConsultaProtocolo4"}}});
    aoEnviar = [this] { controle({}); };
    const ResultadoEnvio r = envio->Envia_NFCe(vendaSimples(), QStringLiteral("CUPOM-1"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(r.chave, chave);
    EXPECT_FALSE(r.protocolo.isEmpty());
    EXPECT_EQ(chavesEnviadas(), (QStringList{chave, chave})); // one note, sent twice, never rebuilt
    EXPECT_EQ(armazem.numero, 502);
}

TEST_F(EnvioTest, ANumberHeldByAnotherSalesNoteIsSkippedNeverTaken)
{
    const ResultadoEnvio primeira = envio->Envia_NFCe(vendaSimples(), QStringLiteral("CUPOM-1"));
    ASSERT_TRUE(primeira.ok) << primeira.erro.toStdString();
    // The terminal's number went back (a restored database) and the record of the note is gone.
    armazem.numero = 501;
    armazem.pend.reset();

    const ResultadoEnvio r = envio->Envia_NFCe(vendaSimples(7), QStringLiteral("CUPOM-2"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(r.numero, 502);
    EXPECT_NE(r.chave, primeira.chave);
    EXPECT_NE(r.protocolo, primeira.protocolo);
    EXPECT_EQ(armazem.numero, 503);
    // The first sale's note was met once (204), and each sale has its own note.
    const QStringList enviadas = chavesEnviadas();
    ASSERT_EQ(enviadas.size(), 3);
    EXPECT_EQ(enviadas[1], primeira.chave);
    EXPECT_EQ(enviadas[2], r.chave);
}

TEST_F(EnvioTest, ARestartAfterSigningSendsTheStoredBytesAndAfterTheAnswerSendsNothing)
{
    // The answer never comes and the query cannot reach the authority: the operator says No to
    // contingency and the till stops there.
    controle({{"falha", "sem_resposta"}, {"falha_servicos", QJsonArray{"/NFeAutorizacao4", "/NFeConsultaProtocolo4"}}});
    respostaOffline = false;
    const ResultadoEnvio r = envio->Envia_NFCe(vendaSimples(), QStringLiteral("CUPOM-1"));
    EXPECT_FALSE(r.ok);
    ASSERT_TRUE(armazem.pend.has_value());
    EXPECT_EQ(armazem.pend->estado, NotaPendente::Assinada);
    const QString assinado = QString::fromUtf8(ssltest::lerArquivo(armazem.pend->arquivo));
    const QString chave = armazem.pend->chave;
    auto digest = [](const QString &xml) {
        static const QRegularExpression re(QStringLiteral("<DigestValue>([^<]+)</DigestValue>"));
        return re.match(xml).captured(1);
    };

    // Restart: a new component state, the authority back and without the note.
    fiscal.NotasFiscais().Clear();
    envio = novoEnvio();
    controle({{"exigir_nota", true}});
    const ResultadoEnvio retomada = envio->Envia_NFCe(vendaSimples(99), QStringLiteral("CUPOM-1"));
    ASSERT_TRUE(retomada.ok) << retomada.erro.toStdString();
    EXPECT_EQ(retomada.chave, chave);
    const QStringList enviados = sim->recorded("-autorizacao-dados.xml");
    ASSERT_EQ(enviados.size(), 2);
    EXPECT_EQ(digest(QString::fromUtf8(ssltest::lerArquivo(enviados.last()))), digest(assinado));
    EXPECT_EQ(armazem.numero, 502);

    // Another restart after the answer, before the sale was stored: nothing is sent again.
    envio = novoEnvio();
    const ResultadoEnvio depois = envio->Envia_NFCe(vendaSimples(), QStringLiteral("CUPOM-1"));
    EXPECT_TRUE(depois.ok);
    EXPECT_EQ(depois.chave, chave);
    EXPECT_EQ(depois.protocolo, retomada.protocolo);
    EXPECT_EQ(sim->recorded("-autorizacao-dados.xml").size(), 2);

    // And with the authority out of reach: the authorised envelope on the disk answers, never a
    // contingency note beside the authorised one.
    perguntas.clear();
    controle({{"falha", "sem_resposta"},
              {"falha_servicos", QJsonArray{"/NFeAutorizacao4", "/NFeConsultaProtocolo4", "/NFeStatusServico4"}}});
    envio = novoEnvio();
    const ResultadoEnvio semRede = envio->Envia_NFCe(vendaSimples(), QStringLiteral("CUPOM-1"));
    ASSERT_TRUE(semRede.ok) << semRede.erro.toStdString();
    EXPECT_EQ(semRede.offline, 0);
    EXPECT_EQ(semRede.chave, chave);
    EXPECT_EQ(semRede.protocolo, retomada.protocolo);
    EXPECT_TRUE(perguntas.isEmpty());
    EXPECT_EQ(armazem.numero, 502);
}

TEST_F(EnvioTest, TheClosingsDocumentStageIssuesTheNoteOfTheActiveItems)
{
    corvane::sale::VendaFechamento v;
    v.serieCaixa = QStringLiteral("CX001");
    v.numeroCupom = QStringLiteral("77");
    corvane::sale::ItemFechamento a;
    a.item = 1;
    a.codProduto = 7;
    a.produto = QStringLiteral("REFRIGERANTE");
    a.qtde = 2;
    a.unitario = 5;
    a.desconto = 1;
    a.total = 10;
    corvane::sale::ItemFechamento b = a;
    b.item = 2;
    b.codProduto = 8;
    b.cancelado = true;
    v.itens = {a, b};
    v.totalCupom = 9;
    v.descontoItens = 1;
    v.descontoFechamento = 0.50;
    v.totalPagar = 8.50;
    v.pagamentos[0] = {QStringLiteral("DINHEIRO"), 10, 0};
    v.troco = 1.50;

    const VendaNota n = vendaDaNota(v);
    ASSERT_EQ(n.itens.size(), 1);
    EXPECT_DOUBLE_EQ(n.descontoCupom, 1.50);
    ASSERT_EQ(n.pagamentos.size(), 1);

    EmissorNFCe emissor(*envio, fiscal);
    QString erro;
    const std::optional<corvane::sale::DocumentoEmitido> d = emissor.emite(v, &erro);
    ASSERT_TRUE(d.has_value()) << erro.toStdString();
    EXPECT_EQ(d->tipo, QStringLiteral("NFCE"));
    EXPECT_EQ(d->numero, 501);
    EXPECT_EQ(d->offline, 0);
    const TNFe &nota = fiscal.NotasFiscais().Items(0)->NFe();
    EXPECT_EQ(nota.Det.Count(), 1);
    EXPECT_EQ(nota.Total.ICMSTot.vDesc.toString(2), QStringLiteral("1.50"));
    EXPECT_EQ(nota.Total.ICMSTot.vNF.toString(2), QStringLiteral("8.50"));
    EXPECT_EQ(nota.pag.vTroco.toString(2), QStringLiteral("1.50"));
    // Printing without a DANFE printer attached says so instead of pretending.
    EXPECT_EQ(emissor.imprime(v, *d), QStringLiteral("Componente DANFE não associado."));
    // With the DANFE printer: the terminal's settings, the sale's change, the PDF of the note.
    corvane::nfce::TFiscalNFeDANFCEFR danfe;
    danfe.SetFiscalNFe(&fiscal);
    QList<QByteArray> impressos;
    danfe.Driver().Imprimir = [&](const corvane::report::PreparedReport &) {
        impressos << danfe.Driver().BytesImpressora();
    };
    emissor.impressaoDANFE = [this] {
        corvane::nfce::ImpressaoDANFEVenda i;
        i.modelo = QStringLiteral(CORVANE_SOURCE_DIR "/report/DANFeNFCe.fr3");
        i.copias = 2;
        i.pastaPDF = m_dir.path() + QStringLiteral("/PDF");
        return i;
    };
    EXPECT_EQ(emissor.imprime(v, *d), QStringLiteral("OK"));
    ASSERT_EQ(impressos.size(), 2);
    EXPECT_TRUE(impressos.at(0).contains("1,50"));
    EXPECT_EQ(emissor.ultimoPDF(), m_dir.path() + QStringLiteral("/PDF/") + nota.infNFe.ID.mid(3) + "-nfe.pdf");
    EXPECT_TRUE(QFile::exists(emissor.ultimoPDF()));
    fiscal.SetDANFE(nullptr);

    // A database failure ends the attempt with its text instead of escaping the closing.
    armazem.falhar = true;
    v.numeroCupom = QStringLiteral("78");
    EXPECT_FALSE(emissor.emite(v, &erro).has_value());
    EXPECT_EQ(erro, QStringLiteral("Essa Ação gerou erros!\r\nbanco fora do ar"));
}

TEST_F(EnvioTest, AContingencyNoteMetBy539TakesTheSalesOwnOnlineNote)
{
    // The online note reaches the authority after the till gave up on it (one query found nothing
    // yet) and issued the sale in contingency under the same number.
    pararAutorizacao("parada");
    tentativasConsulta = 1;
    envio = novoEnvio();
    const ResultadoEnvio r = envio->Envia_NFCe(vendaSimples(), QStringLiteral("CUPOM-1"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    ASSERT_EQ(r.offline, 1);
    const QString online = chavesEnviadas().value(0);
    ASSERT_EQ(online.size(), 44);
    EXPECT_NE(online, r.chave);

    controle({});
    ASSERT_TRUE(esperarAutorizada(online)); // the authority finished the online note
    armazem.offline[r.chave] = 1;
    QStringList erros;
    EXPECT_EQ(envio->TransmiteContingencias(&erros), 1) << erros.join('\n').toStdString();
    EXPECT_EQ(armazem.offline.value(r.chave), 3);
    EXPECT_EQ(armazem.chavesAutorizadas.value(r.chave), online); // the note the authority holds
    EXPECT_FALSE(armazem.protocolos.value(r.chave).isEmpty());
}

TEST_F(EnvioTest, ModuleModeTriesAFailedSendOnceMoreInForcedContingencyButNotARejection)
{
    corvane::sale::VendaFechamento v;
    corvane::sale::ItemFechamento a;
    a.item = 1;
    a.codProduto = 7;
    a.produto = QStringLiteral("REFRIGERANTE");
    a.qtde = 1;
    a.unitario = 5;
    a.total = 5;
    v.itens = {a};
    v.totalCupom = 5;
    v.totalPagar = 5;
    v.pagamentos[0] = {QStringLiteral("DINHEIRO"), 5, 0};
    v.numeroCupom = QStringLiteral("90");

    struct Caso
    {
        const char *nome;
        bool notaIlegivel; // the sale's signed note cannot be read back (an error, not a rejection)
        int rejeicao;      // the authority's rejection, 0 for none
    };
    for (const Caso &c : {Caso{"error", true, 0}, Caso{"rejection", false, 778}}) {
        SCOPED_TRACE(c.nome);
        controle(c.rejeicao ? QJsonObject{{"autorizacao_cstat", c.rejeicao}} : QJsonObject{});
        armazem.pend.reset();
        if (c.notaIlegivel)
            armazem.pend = NotaPendente{v.chaveCupom(), 501, QString(44, QLatin1Char('1')),
                                        m_dir.path() + "/nenhum-nfe.xml", NotaPendente::Assinada, {}};
        envio = novoEnvio();
        envio->ModuloAtivado = true;
        EmissorNFCe emissor(*envio, fiscal);
        QString erro;
        EXPECT_FALSE(emissor.emite(v, &erro).has_value());
        const bool segunda = c.rejeicao == 0;
        EXPECT_EQ(envio->OfflineForcado, segunda);
        EXPECT_EQ(envio->MinutosOffline, segunda ? 10 : 5);
        EXPECT_EQ(emissor.ultimo().cStat, c.rejeicao);
        if (segunda) { // the signed note is never replaced while its fate is unknown
            EXPECT_TRUE(erro.startsWith(QStringLiteral("Não foi possível ler a NFC-e"))) << erro.toStdString();
        }
        EXPECT_TRUE(perguntas.isEmpty());
    }
    EXPECT_EQ(pedidos("autorizacao"), 1); // the rejected note, once
}

// The text the companion order module is answered with when the note was not issued.
TEST(TextoErroModulo, PorModoEFalha)
{
    const struct
    {
        bool modulo, ok, falhaGeracao;
        int cStat;
        const char *erro;
        const char *texto;
    } casos[] = {
        {true, true, false, 0, "", ""},
        {true, false, true, 0, "", "Erro na Geração de nota, Favor tentar novamente"},
        {true, false, false, 0, "", "Erro GRAVE na SEFAZ, Favor tentar novamente"},
        // A rejection: its reason, which no retry mends.
        {true, false, false, 787, "787-Rejeição: NFC-e de entrega a domicílio\r\nsem a identificação do destinatário",
         "787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário"},
        {false, false, true, 0, "", "Erro na Sefaz, Favor tentar novamente"},
        {false, false, false, 0, "", "Erro na Sefaz, Favor tentar novamente"},
    };
    for (const auto &c : casos) {
        ResultadoEnvio r;
        r.ok = c.ok;
        r.falhaGeracao = c.falhaGeracao;
        r.cStat = c.cStat;
        r.erro = QString::fromUtf8(c.erro);
        EXPECT_EQ(TextoErroModulo(c.modulo, r), QString::fromUtf8(c.texto)) << c.modulo << c.ok << c.falhaGeracao;
    }
}

// A unit price lowered at item entry (3 x 10,00 edited to 8,00) is one discount of 6,00 from the
// entry to the note and to the recovery: the sale closes paying 24,00, the simulator authorises
// the note (vProd 30,00, vDesc 6,00, vNF 24,00, the payment 24,00), and the sale recovered after
// a stop has 24,00 to pay again.
TEST_F(EnvioTest, AnEditedUnitPriceIsOneDiscountFromEntryToNoteAndRecovery)
{
    using namespace corvane::sale;
    teste::FixtureVenda f;
    // The authority's clock at the program's (the fixture's fixed time).
    const QDateTime agora = teste::FixtureVenda::agora();
    controle(QJsonObject{{QStringLiteral("relogio"), agora.toOffsetFromUtc(agora.offsetFromUtc()).toString(Qt::ISODate)}});
    corvane::test::AmbienteTeste &g = f.ambiente;
    g.MudaUnitario = true;
    g.SenhaDesconto = 0;
    f.duasCasas();
    f.exec(QStringLiteral("UPDATE ESTOQUE SET PRECO_VENDA = 10, PRECO_PROMOCAO = 0, UNIDADE = 'UN' WHERE CODIGO = 13"));
    SessaoVenda &s = *f.sessao;
    ASSERT_EQ(s.EntradaCodigo(QStringLiteral("13")), SessaoVenda::ResultadoEntrada::Edicao);
    ASSERT_EQ(s.ConfirmaItemEditado(3, 8, 24), SessaoVenda::ResultadoEntrada::Registrado);
    EXPECT_DOUBLE_EQ(s.TotalCupom, 24);
    EXPECT_DOUBLE_EQ(s.DescontoCupom, 6);

    RegrasFechamento::Config cfg;
    cfg.formas = {QStringLiteral("DINHEIRO")};
    RegrasFechamento regras(cfg);
    ASSERT_FALSE(regras.abre(true, vendaDaSessao(f.ambiente, s)).recusado);
    regras.teclaPagaTudo(1);
    VendaFechamento v = regras.venda();
    EXPECT_DOUBLE_EQ(v.pagamentos[0].valor, 24);

    EmissorNFCe emissor(*envio, fiscal);
    QString erro;
    const std::optional<DocumentoEmitido> d = emissor.emite(v, &erro);
    ASSERT_TRUE(d.has_value()) << erro.toStdString();
    EXPECT_EQ(d->offline, 0);
    const TNFe &nota = fiscal.NotasFiscais().Items(0)->NFe();
    EXPECT_EQ(nota.Total.ICMSTot.vProd.toString(2), QStringLiteral("30.00"));
    EXPECT_EQ(nota.Total.ICMSTot.vDesc.toString(2), QStringLiteral("6.00"));
    EXPECT_EQ(nota.Total.ICMSTot.vNF.toString(2), QStringLiteral("24.00"));
    EXPECT_TRUE(esperarAutorizada(nota.infNFe.ID.mid(3)));

    // A stop before the sale is stored: the sale screen shown again recovers the open coupon
    // with the same 24,00 to pay.
    registrarFechamentoVenda();
    f.dialogos.setDefaultFormHandler([](QDialog &) { return int(QDialog::Accepted); }); // "Sim"
    {
        TfrmVenda tela(nullptr, f.ambiente, f.db);
        tela.sessao().setEspera([](int) {});
        tela.sessao().setBalanca(nullptr);
        tela.sessao().Inicializa();
        tela.show();
        QApplication::processEvents();
        EXPECT_TRUE(tela.sessao().EstadoCupom.aberto);
        EXPECT_DOUBLE_EQ(tela.sessao().TotalCupom, 24);
        EXPECT_DOUBLE_EQ(tela.sessao().DescontoCupom, 6);
    }
    janelasVenda().limpa();
    g.MudaUnitario = false;
}

namespace {

// The closing of the session's open sale paid `pago` in cash, as the closing panel leaves it.
corvane::sale::VendaFechamento fechaEmDinheiro(corvane::sale::teste::FixtureVenda &f, double pago, int casas)
{
    using namespace corvane::sale;
    RegrasFechamento::Config cfg;
    cfg.formas = {QStringLiteral("DINHEIRO")};
    cfg.casas = casas;
    RegrasFechamento regras(cfg);
    EXPECT_FALSE(regras.abre(true, vendaDaSessao(f.ambiente, *f.sessao)).recusado);
    regras.escolheForma(1, QStringLiteral("DINHEIRO"));
    regras.saiValor(1, pago);
    return regras.venda();
}

} // namespace

// Weighed and fractional goods, from the serial scale, typed with a quantity and from a scale's
// price label, closed in cash: the note the simulator authorises carries what the till charged.
// Each item's vProd is the till's item total (never a share of a rounded sum), vNF is the total
// to pay and the change is the till's. A till of three decimals writes its sum in cents.
TEST_F(EnvioTest, WeighedAndFractionalSalesAreAuthorisedWithWhatTheTillCharged)
{
    using namespace corvane::sale;
    const QDateTime agora = teste::FixtureVenda::agora();
    controle(QJsonObject{{QStringLiteral("relogio"), agora.toOffsetFromUtc(agora.offsetFromUtc()).toString(Qt::ISODate)}});
    corvane::test::EmuladorBalanca emulador;
    ASSERT_TRUE(emulador.iniciado()) << emulador.erro().toStdString();

    struct Entrada
    {
        const char *texto;
        const char *peso; // the scale's frame when the item is weighed on it
    };
    struct Caso
    {
        const char *nome;
        int casas;
        QList<Entrada> entradas;
        double pago, total, troco;
        double subtotal = total; // the sale screen's total
    };
    // Banana 6,98/kg (30), cheese 49,90/kg (7), flour 3,99/kg (31), sugar 2,33/kg (32).
    const Caso casos[] = {
        {"banana and cheese weighed, paid 30,00: 3,04 + 21,71", 2, {{"30", "00435"}, {"7", "00435"}},
         30.00, 24.75, 5.25},
        {"cheese twice at 0,428 kg typed, paid exactly", 2, {{"0,428*7", nullptr}, {"0,428*7", nullptr}},
         42.72, 42.72, 0},
        {"2,5 x 3,99 and 1,75 x 2,33 typed: 9,98 + 4,08", 2, {{"2,5*31", nullptr}, {"1,75*32", nullptr}},
         20.00, 14.06, 5.94},
        {"a scale's label of 10,00 for cheese, paid exactly", 2, {{"2001230010007", nullptr}}, 10.00, 10.00, 0},
        {"banana and cheese weighed on a till of three decimals: 24,742 charged in cents", 3,
         {{"30", "00435"}, {"7", "00435"}}, 30.00, 24.74, 5.26, 24.742},
    };
    int cupom = 600;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        teste::FixtureVenda f;
        if (c.casas == 2)
            f.duasCasas();
        f.exec(QStringLiteral("UPDATE ESTOQUE SET PRECO_VENDA = 49.90 WHERE CODIGO = 7;"
                              "UPDATE PARAMETROS SET BALANCA_PUXA_PESO = 0 WHERE COD_CAIXA = 1"));
        const char *granel[] = {"30, 'BANANA PRATA', '30', 6.98", "31, 'FARINHA A GRANEL', '31', 3.99",
                                "32, 'ACUCAR A GRANEL', '32', 2.33"};
        for (const char *p : granel)
            f.exec(QStringLiteral("INSERT INTO ESTOQUE (CODIGO, NOME, COD_BARRA, PRECO_VENDA, UNIDADE, CST, CSOSN, "
                                  "CFOP, ALIQUOTA, ESTOQUE, SITUACAO) VALUES (%1, 'KG', '060', '102', '5102', 0, 30, 0)")
                       .arg(QLatin1String(p)));
        f.ambiente.BalancaTimeout = 3000;
        BalancaSerialVenda balanca;
        balanca.setModelo(1);
        balanca.setPorta(emulador.porta());
        SessaoVenda &s = *f.sessao;
        s.setBalanca(&balanca);
        for (const Entrada &e : c.entradas) {
            emulador.setResposta(e.peso ? corvane::test::EmuladorBalanca::quadro(e.peso) : QByteArray());
            ASSERT_EQ(s.EntradaCodigo(QString::fromLatin1(e.texto)), SessaoVenda::ResultadoEntrada::Registrado)
                << e.texto << ": " << s.mensagem().toStdString();
        }
        s.setBalanca(nullptr);
        EXPECT_NEAR(s.TotalCupom, c.subtotal, 1e-9);

        VendaFechamento v = fechaEmDinheiro(f, c.pago, c.casas);
        v.numeroCupom = QString::number(++cupom);
        EXPECT_NEAR(v.totalPagar, c.total, 1e-9);
        EXPECT_NEAR(v.troco, c.troco, 1e-9);

        EmissorNFCe emissor(*envio, fiscal);
        QString erro;
        const std::optional<DocumentoEmitido> d = emissor.emite(v, &erro);
        ASSERT_TRUE(d.has_value()) << erro.toStdString();
        EXPECT_EQ(d->offline, 0);
        const TNFe &nota = fiscal.NotasFiscais().Items(0)->NFe();
        EXPECT_EQ(nota.Total.ICMSTot.vNF, corvane::core::ValorNota(v.totalPagar));
        EXPECT_EQ(nota.pag.vTroco, corvane::core::ValorNota(v.troco));
        if (c.casas == 2) {
            // Each item as the till charged it.
            QStringList itensCaixa, itensNota;
            for (const LinhaGrid &l : s.grid())
                if (l.tipo == TipoLinha::Item)
                    itensCaixa << corvane::core::ValorNota(l.Total).toString(2);
            for (int i = 0; i < nota.Det.Count(); ++i)
                itensNota << nota.Det[i]->Prod.vProd.toString(2);
            EXPECT_EQ(itensNota, itensCaixa);
        }
    }
}

// An item whose unit price was raised at entry (5,29 edited to 6,29) is charged with its
// surcharge: the note carries it as vOutro and its vNF is the 6,29 paid for, change included.
TEST_F(EnvioTest, ARaisedUnitPriceIsTheItemsSurchargeInTheNote)
{
    using namespace corvane::sale;
    teste::FixtureVenda f;
    const QDateTime agora = teste::FixtureVenda::agora();
    controle(QJsonObject{{QStringLiteral("relogio"), agora.toOffsetFromUtc(agora.offsetFromUtc()).toString(Qt::ISODate)}});
    f.ambiente.MudaUnitario = true;
    f.duasCasas();
    f.exec(QStringLiteral("UPDATE ESTOQUE SET PRECO_VENDA = 5.29, PRECO_PROMOCAO = 0, UNIDADE = 'UN' WHERE CODIGO = 13"));
    SessaoVenda &s = *f.sessao;
    ASSERT_EQ(s.EntradaCodigo(QStringLiteral("13")), SessaoVenda::ResultadoEntrada::Edicao);
    ASSERT_EQ(s.ConfirmaItemEditado(1, 6.29, 6.29), SessaoVenda::ResultadoEntrada::Registrado);
    EXPECT_DOUBLE_EQ(s.TotalCupom, 6.29);

    VendaFechamento v = fechaEmDinheiro(f, 10.00, 2);
    EXPECT_DOUBLE_EQ(v.totalPagar, 6.29);
    EXPECT_DOUBLE_EQ(v.troco, 3.71);

    EmissorNFCe emissor(*envio, fiscal);
    QString erro;
    const std::optional<DocumentoEmitido> d = emissor.emite(v, &erro);
    ASSERT_TRUE(d.has_value()) << erro.toStdString();
    EXPECT_EQ(d->offline, 0);
    const TNFe &nota = fiscal.NotasFiscais().Items(0)->NFe();
    EXPECT_EQ(nota.Det[0]->Prod.vProd.toString(2), QStringLiteral("5.29"));
    EXPECT_EQ(nota.Det[0]->Prod.vOutro.toString(2), QStringLiteral("1.00"));
    EXPECT_EQ(nota.Total.ICMSTot.vOutro.toString(2), QStringLiteral("1.00"));
    EXPECT_EQ(nota.Total.ICMSTot.vNF.toString(2), QStringLiteral("6.29"));
    EXPECT_EQ(nota.pag.vTroco.toString(2), QStringLiteral("3.71"));
    f.ambiente.MudaUnitario = false;
}

namespace {

using corvane::core::Decimal4;
using corvane::core::ValorNota;

// A sale typed on the sale screen and closed on the closing panel's rules as this terminal's
// composition sets them up: the items ("quantity*code"), an item's discount, the coupon's
// discount or surcharge, and the payments in order (value 0: what the slot proposes).
struct VendaCaixa
{
    QStringList entradas;
    int itemDesconto = 0;        // the item given a discount (0: none)
    double descontoItem = 0;     // in money, or a percentage of the item when `percentualItem`
    bool percentualItem = false;
    int tipoAjuste = -1;         // the closing panel's kind (-1: no adjustment)
    double ajuste = 0;
    QList<std::pair<QString, double>> pagamentos; // below 0: the next ten above what is due
};

// Products of the sales below: banana 6,98/kg (30), flour 3,99/kg (31), sugar 2,33/kg (32),
// cheese 49,90/kg (7) and a biscuit sold by the unit at 5,29 (13).
void poeProdutos(corvane::sale::teste::FixtureVenda &f)
{
    f.exec(QStringLiteral("UPDATE ESTOQUE SET PRECO_VENDA = 49.90 WHERE CODIGO = 7;"
                          "UPDATE ESTOQUE SET PRECO_VENDA = 5.29, PRECO_PROMOCAO = 0, UNIDADE = 'UN' WHERE CODIGO = 13;"
                          "UPDATE PARAMETROS SET BALANCA_PUXA_PESO = 0 WHERE COD_CAIXA = 1"));
    const char *granel[] = {"30, 'BANANA PRATA', '30', 6.98", "31, 'FARINHA A GRANEL', '31', 3.99",
                            "32, 'ACUCAR A GRANEL', '32', 2.33"};
    for (const char *p : granel)
        f.exec(QStringLiteral("INSERT INTO ESTOQUE (CODIGO, NOME, COD_BARRA, PRECO_VENDA, UNIDADE, CST, CSOSN, "
                              "CFOP, ALIQUOTA, ESTOQUE, SITUACAO) VALUES (%1, 'KG', '060', '102', '5102', 0, 30, 0)")
                   .arg(QLatin1String(p)));
    f.ambiente.FormasDinheiro = QStringList{QStringLiteral("DINHEIRO")};
    f.ambiente.FormasCartaoDebito = QStringList{QStringLiteral("CARTAO")};
}

// Types the sale and closes it; the quantities sold are the grid's.
corvane::sale::VendaFechamento vendeEFecha(corvane::sale::teste::FixtureVenda &f, const VendaCaixa &c,
                                           QList<double> *quantidades)
{
    using namespace corvane::sale;
    SessaoVenda &s = *f.sessao;
    for (const QString &e : c.entradas)
        EXPECT_EQ(s.EntradaCodigo(e), SessaoVenda::ResultadoEntrada::Registrado) << e.toStdString() << ": "
                                                                                << s.mensagem().toStdString();
    if (c.itemDesconto > 0) {
        const QString item = QString::number(c.itemDesconto);
        const std::optional<double> desconto = s.ValorDescontoItem(item, c.descontoItem, c.percentualItem);
        EXPECT_TRUE(desconto.has_value()) << s.mensagem().toStdString();
        if (desconto)
            EXPECT_TRUE(s.Desconto_Item(item, *desconto));
    }
    for (const LinhaGrid &l : s.grid())
        if (l.tipo == TipoLinha::Item && !l.Cancelado)
            *quantidades << l.Qtde;

    RegrasFechamento regras(montagemFechamento().configPainel());
    EXPECT_FALSE(regras.abre(true, vendaDaSessao(f.ambiente, s)).recusado);
    if (c.tipoAjuste >= 0) {
        regras.mudaTipo(c.tipoAjuste);
        EXPECT_FALSE(regras.saiAjuste(c.ajuste).recusado);
    }
    for (int k = 1; k <= c.pagamentos.size() && regras.slotVisivel(k); ++k) {
        const auto &[forma, valor] = c.pagamentos.at(k - 1);
        regras.escolheForma(k, forma);
        const double proposto = regras.venda().pagamentos[k - 1].valor;
        // Below 0: the next ten above what is due.
        regras.saiValor(k, valor > 0 ? valor : valor < 0 ? std::floor(proposto / 10 + 1) * 10 : proposto);
    }
    return regras.venda();
}

// The note just authorised declares the sale as the till closed it: each quantity as sold, each
// item's value its quantity times its unit price to the cent, and what was charged, paid and
// given back in cents, the payments less the change being vNF.
void confereNota(const corvane::nfce::TNFe &nota, const corvane::sale::VendaFechamento &v,
                 const QList<double> &quantidades)
{
    const corvane::nfce::TICMSTot &t = nota.Total.ICMSTot;
    ASSERT_EQ(nota.Det.Count(), quantidades.size());
    for (int i = 0; i < nota.Det.Count(); ++i) {
        const corvane::nfce::TProd &p = nota.Det[i]->Prod;
        EXPECT_EQ(p.qCom, ValorNota(quantidades.at(i), corvane::core::CampoNota::Quantidade)) << "item " << i + 1;
        EXPECT_NEAR(p.qCom.toDouble() * p.vUnCom, p.vProd.toDouble(), 0.005 + 1e-9) << "item " << i + 1;
    }
    // The till's amounts as it keeps them (four places), never a third decimal beside the note's cents.
    const auto exato = [](double valor) { return ValorNota(valor, corvane::core::CampoNota::Quantidade); };
    EXPECT_EQ(exato(v.totalPagar), t.vNF);
    EXPECT_EQ(exato(v.troco), nota.pag.vTroco);
    Decimal4 pago;
    int n = 0;
    for (const auto &slot : v.pagamentos) {
        if (!slot.usado())
            continue;
        ASSERT_LT(n, nota.pag.Count());
        EXPECT_EQ(exato(slot.valor), nota.pag[n++]->vPag);
        pago += exato(slot.valor);
    }
    EXPECT_EQ(n, nota.pag.Count());
    EXPECT_EQ(exato(v.totalizador), pago);
    EXPECT_EQ(pago - nota.pag.vTroco, t.vNF);
    EXPECT_EQ(t.vProd - t.vDesc + t.vOutro + t.vFrete, t.vNF);
}

} // namespace

// Sales on a till of three decimals (weighed goods whose totals have a third place), with an
// item's discount, the coupon's discount or surcharge, paid exactly, with change, by card and
// split: the amount to pay, the payments and the change are whole cents and the authority
// authorises the note with them; the quantities stay as sold.
TEST_F(EnvioTest, ThreeDecimalSalesAreChargedAndGiveChangeInTheNotesCents)
{
    using namespace corvane::sale;
    const QDateTime agora = teste::FixtureVenda::agora();
    controle(QJsonObject{{QStringLiteral("relogio"), agora.toOffsetFromUtc(agora.offsetFromUtc()).toString(Qt::ISODate)}});
    const auto dinheiro = [](double v) { return std::pair{QStringLiteral("DINHEIRO"), v}; };
    const auto cartao = [](double v) { return std::pair{QStringLiteral("CARTAO"), v}; };
    struct Caso
    {
        const char *nome;
        int casas;
        VendaCaixa venda;
        double total, troco;
    };
    // Banana 0,250 kg is 1,745; with 0,01 off it is 1,735, charged 1,74 (the ABNT rule's even cent).
    const QStringList banana{QStringLiteral("0,25*30")};
    const Caso casos[] = {
        {"banana with an item discount of 0,01, paid 5,00 in cash", 3,
         {banana, 1, 0.01, false, -1, 0, {dinheiro(5.00)}}, 1.74, 3.26},
        {"the same paid exactly in cash", 3, {banana, 1, 0.01, false, -1, 0, {dinheiro(0)}}, 1.74, 0},
        {"the same by card", 3, {banana, 1, 0.01, false, -1, 0, {cartao(0)}}, 1.74, 0},
        {"banana with a surcharge of 0,01 on the panel, paid 2,00", 3,
         {banana, 0, 0, false, AcrescimoValor, 0.01, {dinheiro(2.00)}}, 1.76, 0.24},
        {"banana with 10% off on the panel, paid 10,00", 3,
         {banana, 0, 0, false, DescontoPercentual, 10, {dinheiro(10.00)}}, 1.58, 8.42},
        {"1,438 kg of cheese and 0,081 kg of banana with 5% more, part cash and card", 3,
         {{QStringLiteral("1,438*7"), QStringLiteral("0,081*30")}, 0, 0, false, AcrescimoPercentual, 5,
          {dinheiro(50.00), cartao(0)}},
         75.94, 0},
        {"the same with 7% off banana (0,040), paid 100,00", 3,
         {{QStringLiteral("1,438*7"), QStringLiteral("0,081*30")}, 2, 7, true, -1, 0, {dinheiro(100.00)}},
         72.28, 27.72},
        {"a scale's label of 10,00 for cheese on a till of two decimals", 2,
         {{QStringLiteral("2001230010007")}, 0, 0, false, -1, 0, {dinheiro(0)}}, 10.00, 0},
    };
    int cupom = 700;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        teste::FixtureVenda f;
        if (c.casas == 2)
            f.duasCasas();
        poeProdutos(f);
        QList<double> quantidades;
        VendaFechamento v = vendeEFecha(f, c.venda, &quantidades);
        v.numeroCupom = QString::number(++cupom);
        EXPECT_NEAR(v.totalPagar, c.total, 1e-9);
        EXPECT_NEAR(v.troco, c.troco, 1e-9);

        EmissorNFCe emissor(*envio, fiscal);
        QString erro;
        const std::optional<DocumentoEmitido> d = emissor.emite(v, &erro);
        ASSERT_TRUE(d.has_value()) << erro.toStdString();
        EXPECT_EQ(d->offline, 0);
        confereNota(fiscal.NotasFiscais().Items(0)->NFe(), v, quantidades);
    }
}

// Random sales of weighed and counted goods with item discounts, coupon discounts and
// surcharges, paid in every way, on tills of three and of two decimals (a fixed seed, so a
// failure is the same sale again): every one is authorised, declares the quantities sold and
// charges, takes and gives back in the note's cents.
TEST_F(EnvioTest, RandomSalesOfBothTillsAreAuthorisedAsCharged)
{
    using namespace corvane::sale;
    const QDateTime agora = teste::FixtureVenda::agora();
    controle(QJsonObject{{QStringLiteral("relogio"), agora.toOffsetFromUtc(agora.offsetFromUtc()).toString(Qt::ISODate)}});
    std::mt19937 gerador(20261214);
    const auto sorteia = [&](int de, int ate) { return std::uniform_int_distribution<int>(de, ate)(gerador); };
    const int codigos[] = {30, 31, 32, 7, 13};
    int cupom = 800;
    for (int n = 0; n < 24; ++n) {
        const int casas = n < 16 ? 3 : 2;
        VendaCaixa c;
        const int itens = sorteia(1, 3);
        for (int i = 0; i < itens; ++i) {
            const int codigo = codigos[sorteia(0, 4)];
            const QString quantidade = codigo == 13 ? QString::number(sorteia(1, 3))
                                                    : core::formataValor(sorteia(50, 2500) / 1000.0, 3, false);
            c.entradas << quantidade + QLatin1Char('*') + QString::number(codigo);
        }
        if (sorteia(0, 3) == 0) {
            c.itemDesconto = sorteia(1, itens);
            c.percentualItem = sorteia(0, 1) == 1;
            c.descontoItem = c.percentualItem ? sorteia(1, 30) : 0.01;
        }
        if (sorteia(0, 2) > 0) {
            c.tipoAjuste = sorteia(0, 3);
            const bool percentual = c.tipoAjuste == DescontoPercentual || c.tipoAjuste == AcrescimoPercentual;
            c.ajuste = percentual ? sorteia(1, 150) / 10.0 : sorteia(1, 9) / 100.0;
        }
        switch (sorteia(0, 3)) {
        case 0:
            c.pagamentos = {{QStringLiteral("DINHEIRO"), 0}};
            break;
        case 1:
            c.pagamentos = {{QStringLiteral("DINHEIRO"), -1}};
            break;
        case 2:
            c.pagamentos = {{QStringLiteral("CARTAO"), 0}};
            break;
        default:
            c.pagamentos = {{QStringLiteral("DINHEIRO"), 0.50}, {QStringLiteral("CARTAO"), 0}};
        }
        const std::string descricao = (c.entradas.join(QLatin1Char(' ')) + QStringLiteral(" item %1 -%2%3 ajuste %4 %5 pago %6")
                                           .arg(c.itemDesconto)
                                           .arg(c.descontoItem)
                                           .arg(c.percentualItem ? "%" : "")
                                           .arg(c.tipoAjuste)
                                           .arg(c.ajuste)
                                           .arg(c.pagamentos.first().first))
                                          .toStdString();
        SCOPED_TRACE(std::to_string(casas) + " casas: " + descricao);
        teste::FixtureVenda f;
        if (casas == 2)
            f.duasCasas();
        poeProdutos(f);
        QList<double> quantidades;
        VendaFechamento v = vendeEFecha(f, c, &quantidades);
        v.numeroCupom = QString::number(++cupom);
        ASSERT_GE(v.troco, 0);

        EmissorNFCe emissor(*envio, fiscal);
        QString erro;
        const std::optional<DocumentoEmitido> d = emissor.emite(v, &erro);
        ASSERT_TRUE(d.has_value()) << erro.toStdString();
        EXPECT_EQ(d->offline, 0);
        confereNota(fiscal.NotasFiscais().Items(0)->NFe(), v, quantidades);
    }
}
