// Cancelling an authorised NFC-e by event against the strict tax-authority simulator: the event
// is signed and valid under its schemas, registered (135) and kept as procEventoNFe; a repeated
// sequence (573) and a cancellation past the window (501) are refused and told; the query by key
// then finds the note cancelled with its registered event.
#include "component_support.h"
#include "ws_support.h"

#include "nfce/emission/danfe/fiscalnfedanfce.h"

#include <QFileInfo>
#include <QJsonObject>

using namespace corvane::nfce;

namespace {

class WsEventoTest : public comptest::ComponenteSimuladorTest
{
protected:
    // A note issued now and authorised by the simulator; the list keeps it loaded.
    NotaFiscal *autorizada(int nNF)
    {
        m_fiscal.NotasFiscais().Clear();
        NotaFiscal *nota = novaNotaAgora(nNF);
        EXPECT_TRUE(m_fiscal.Enviar(QStringLiteral("1"), false, true, false));
        EXPECT_TRUE(nota->Confirmada());
        return nota;
    }

    // The cancellation event of the loaded note with a sequence number, sent as batch `lote`.
    void enviarCancelamento(NotaFiscal *nota, int sequencia, int lote)
    {
        m_fiscal.EventoNFe().Evento.Clear();
        TInfEvento &e = m_fiscal.EventoNFe().Evento.New()->InfEvento;
        e.dhEvento = QDateTime::currentDateTime();
        e.tpEvento = teCancelamento;
        e.chNFe = nota->NumID();
        e.nSeqEvento = sequencia;
        e.detEvento.xJust = QStringLiteral("Venda cancelada a pedido do cliente");
        ASSERT_TRUE(m_fiscal.EnviarEvento(lote));
    }

    const TRetInfEvento &resposta() { return m_fiscal.EventoNFe().Evento.Items(0)->RetInfEvento; }
};

} // namespace

TEST_F(WsEventoTest, ACancellationIsRegisteredSignedValidAndKeptBesideTheNote)
{
    NotaFiscal *nota = autorizada(701);
    const QString chave = nota->NumID();
    m_fiscal.Configuracoes().Geral().SetSalvar(true);
    QStringList log;
    m_fiscal.OnGerarLog = [&](const QString &linha, bool &) { log << linha; };
    ASSERT_TRUE(m_fiscal.Cancelamento(QStringLiteral("Venda cancelada a pedido do cliente"), 7));
    m_fiscal.OnGerarLog = {};

    // The service says what the authority answered, and keeps the request and the answer in the
    // event folder, beside the registered event, not among the other services' files.
    const QString registro = log.join(u'\n');
    for (const QString &e : {QStringLiteral("Versão Layout: 1.00 \r\n"), QStringLiteral("Ambiente: 2 \r\n"),
                             QStringLiteral("Status Código: 128 \r\n"), QStringLiteral("Recebimento: ")})
        EXPECT_TRUE(registro.contains(e)) << e.toStdString() << "\n" << registro.toStdString();
    const QString pastaEvento = QFileInfo(resposta().NomeArquivo).absolutePath();
    QStringList nomes;
    for (const QString &a : ws->EnvEvento().ArquivosGravados()) {
        EXPECT_EQ(QFileInfo(a).absolutePath(), pastaEvento) << a.toStdString();
        EXPECT_TRUE(QFile::exists(a)) << a.toStdString();
        nomes << QFileInfo(a).fileName();
    }
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("7-ped-eve.xml"), QStringLiteral("7-eve.xml")}));
    EXPECT_TRUE(wstest::lerTexto(pastaEvento + QStringLiteral("/7-eve.xml")).contains(QStringLiteral("<retEnvEvento")));
    EXPECT_EQ(ws->EnvEvento().cStat(), 128);
    EXPECT_EQ(resposta().cStat, 135);
    EXPECT_EQ(resposta().nProt.size(), 15);
    const TInfEvento &evento = m_fiscal.EventoNFe().Evento.Items(0)->InfEvento;
    EXPECT_EQ(evento.id, QStringLiteral("ID110111") + chave + QStringLiteral("01"));
    EXPECT_EQ(evento.detEvento.nProt, nota->NFe().procNFe.nProt);

    // The registered-event document, saved under the event's Id digits, is valid and its
    // signature verifies with xmlsec1 (reference: the infEvento Id).
    ASSERT_TRUE(resposta().NomeArquivo.endsWith(QStringLiteral("110111") + chave + QStringLiteral("01-procEventoNFe.xml")))
        << resposta().NomeArquivo.toStdString();
    ASSERT_TRUE(QFile::exists(resposta().NomeArquivo));
    QByteArray saida;
    EXPECT_EQ(wstest::validarSchema(resposta().NomeArquivo, QStringLiteral("procEventoNFe_v1.00.xsd"), &saida), 0)
        << saida.toStdString();
    EXPECT_EQ(ssltest::executar(m_dir.path(), QStringLiteral("xmlsec1"),
                                {QStringLiteral("--verify"), QStringLiteral("--id-attr:Id"),
                                 QStringLiteral("http://www.portalfiscal.inf.br/nfe:infEvento"),
                                 QStringLiteral("--trusted-pem"), ssltest::arquivo("ca.pem"),
                                 resposta().NomeArquivo},
                                &saida),
              0)
        << saida.toStdString();
    // The request the simulator received is valid under envEvento and e110111.
    const QStringList pedidos = sim->recorded(QStringLiteral("-evento-dados.xml"));
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(wstest::validarSchema(pedidos[0], QStringLiteral("envEvento_v1.00.xsd"), &saida), 0)
        << saida.toStdString();

    // The authority now answers the query by key: cancelled, with the registered event.
    EXPECT_TRUE(m_fiscal.Consultar(chave));
    EXPECT_EQ(ws->ConsultaCStat(), 101);
    EXPECT_EQ(ws->ConsultaProtocolo(), resposta().nProt);
}

TEST_F(WsEventoTest, ARepeatedSequenceAndALateCancellationAreRefusedAndTold)
{
    NotaFiscal *nota = autorizada(702);
    enviarCancelamento(nota, 1, 8);
    EXPECT_EQ(resposta().cStat, 135);
    const QString registrado = resposta().NomeArquivo;

    // The same sequence again: 573, nothing new written, the first document untouched.
    const QByteArray antes = wstest::lerTexto(registrado).toUtf8();
    enviarCancelamento(nota, 1, 9);
    EXPECT_EQ(ws->EnvEvento().cStat(), 128);
    EXPECT_EQ(resposta().cStat, 573);
    EXPECT_TRUE(resposta().xMotivo.contains(QStringLiteral("Duplicidade de Evento")));
    EXPECT_TRUE(resposta().XML.isEmpty());
    EXPECT_TRUE(resposta().NomeArquivo.isEmpty());
    EXPECT_EQ(wstest::lerTexto(registrado).toUtf8(), antes);

    // Past the authority's window: the cancellation is refused, and the component says so
    // instead of answering true.
    sim->setControl(QJsonObject{{QStringLiteral("prazo_cancelamento_min"), 0}});
    autorizada(703);
    const QString erro = comptest::erroDe(
        [&] { m_fiscal.Cancelamento(QStringLiteral("Venda cancelada a pedido do cliente"), 10); });
    EXPECT_TRUE(erro.startsWith(QStringLiteral("501 - Rejeicao: Prazo de cancelamento superior"))) << erro.toStdString();
    EXPECT_EQ(resposta().cStat, 501);
}

// An event type whose detail has no schema is refused before anything is sent; an SP NFC-e's
// EPEC goes to the state's EPEC service and a recipient's acknowledgement to the national one.
TEST_F(WsEventoTest, EventsAreRefusedWithoutSchemaAndGoWhereTheirTypeIsReceived)
{
    NotaFiscal *nota = autorizada(720);
    // Addresses of our own where nothing answers: the address tried is what is looked at.
    const QString ini = m_dir.path() + QStringLiteral("/servicos-evento.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[NFCe_SP_H]\r\nRecepcaoEvento_4.00=https://127.0.0.1:9/sp-evento\r\n"
            "EventoEPEC_4.00=https://127.0.0.1:9/sp-epec\r\n"
            "[NFCe_AN_H]\r\nRecepcaoEvento_4.00=https://127.0.0.1:9/an-evento\r\n");
    f.close();
    m_fiscal.Configuracoes().Arquivos().SetIniServicos(ini);
    m_fiscal.Configuracoes().WebServices().LerParams();
    m_fiscal.Servicos().CarregarParametrosServicos(false);

    m_fiscal.EventoNFe().Evento.Clear();
    TInfEvento &e = m_fiscal.EventoNFe().Evento.New()->InfEvento;
    e.dhEvento = QDateTime::currentDateTime();
    e.tpEvento = teEncerramento;
    e.chNFe = nota->NumID();
    e.nSeqEvento = 1;
    EXPECT_EQ(comptest::erroDe([&] { m_fiscal.EnviarEvento(11); }),
              QStringLiteral("Falha na validação da Mensagem do Evento: Schema do Evento não foi definido"));
    EXPECT_TRUE(ws->EnvEvento().ArquivosGravados().isEmpty());
    const struct
    {
        TTpEvento tipo;
        const char *url;
    } casos[] = {{teEPECNFe, "https://127.0.0.1:9/sp-epec"}, {teManifDestCiencia, "https://127.0.0.1:9/an-evento"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.url);
        m_fiscal.EventoNFe().Evento.Clear();
        TInfEvento &ev = m_fiscal.EventoNFe().Evento.New()->InfEvento;
        ev.dhEvento = QDateTime::currentDateTime();
        ev.tpEvento = c.tipo;
        ev.chNFe = nota->NumID();
        ev.nSeqEvento = 1;
        TDetEvento &d = ev.detEvento;
        d.cOrgaoAutor = 35;
        d.verAplic = QStringLiteral("Corvane 1.0");
        d.dhEmi = nota->NFe().Ide.dEmi;
        d.IE = nota->NFe().Emit.IE;
        d.vNF = *Decimal4::fromString(QStringLiteral("10.00"));
        const QString erro = comptest::erroDe([&] { m_fiscal.EnviarEvento(12); });
        EXPECT_FALSE(erro.isEmpty());
        EXPECT_EQ(ws->EnvEvento().URL(), QString::fromLatin1(c.url)) << erro.toStdString();
    }
}

// Voiding skipped numbers: the signed request is valid and verifies; a voided range yields its
// document; voiding it again, or a range holding an authorised number, is refused and told.
TEST_F(WsEventoTest, ASkippedRangeIsVoidedOnceAndAUsedNumberNever)
{
    const int ano = QDate::currentDate().year();
    const QString justificativa = QStringLiteral("Numeracao pulada por falha no sistema");
    QStringList log;
    m_fiscal.OnGerarLog = [&](const QString &linha, bool &) { log << linha; };
    ASSERT_TRUE(m_fiscal.Inutilizar(comptest::kCNPJLoja, justificativa, ano, 1, 900, 905));
    m_fiscal.OnGerarLog = {};
    TNFeInutilizacao &inu = ws->Inutilizacao();
    const QString registro = log.join(u'\n');
    for (const QString &e : {QStringLiteral("Status Código: 102 \r\n"), QStringLiteral("UF: SP \r\n"),
                             QStringLiteral("Recebimento: ") + inu.dhRecbto().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))})
        EXPECT_TRUE(registro.contains(e)) << e.toStdString() << "\n" << registro.toStdString();
    EXPECT_EQ(inu.cStat(), 102);
    EXPECT_EQ(inu.Protocolo().size(), 15);
    EXPECT_EQ(inu.ID(), QStringLiteral("ID35") + QString::number(ano % 100).rightJustified(2, u'0')
                            + comptest::kCNPJLoja + QStringLiteral("65001000000900000000905"));
    EXPECT_TRUE(inu.NomeArquivo().endsWith(inu.ID().mid(2) + QStringLiteral("-procInutNFe.xml")));
    EXPECT_TRUE(QFile::exists(inu.NomeArquivo()));
    EXPECT_TRUE(inu.XML_ProcInutNFe().contains(QStringLiteral("<retInutNFe")));

    const QStringList pedidos = sim->recorded(QStringLiteral("-inutilizacao-dados.xml"));
    ASSERT_EQ(pedidos.size(), 1);
    QByteArray saida;
    EXPECT_EQ(wstest::validarSchema(pedidos[0], QStringLiteral("inutNFe_v4.00.xsd"), &saida), 0) << saida.toStdString();
    EXPECT_EQ(ssltest::executar(m_dir.path(), QStringLiteral("xmlsec1"),
                                {QStringLiteral("--verify"), QStringLiteral("--id-attr:Id"),
                                 QStringLiteral("http://www.portalfiscal.inf.br/nfe:infInut"),
                                 QStringLiteral("--trusted-pem"), ssltest::arquivo("ca.pem"), pedidos[0]},
                                &saida),
              0)
        << saida.toStdString();

    // The DANFE printer prints the component's voiding answer, with nothing handed to it.
    {
        TFiscalNFeDANFCEFR danfe;
        danfe.SetFiscalNFe(&m_fiscal);
        danfe.Sistema = QStringLiteral("Corvane PDV");
        danfe.SetFastFileInutilizacao(QStringLiteral(CORVANE_SOURCE_DIR "/report/InutilizacaoNFCe.fr3"));
        danfe.SetPathPDF(m_dir.path() + QStringLiteral("/PDF"));
        m_fiscal.NotasFiscais().Clear();
        m_fiscal.ImprimirInutilizacaoPDF();
        EXPECT_EQ(QFileInfo(danfe.ArquivoPDF()).fileName(), inu.ID().mid(2) + QStringLiteral("-procInutNFe.pdf"));
        QByteArray texto;
        EXPECT_EQ(ssltest::executar(m_dir.path(), QStringLiteral("pdftotext"), {danfe.ArquivoPDF(), QStringLiteral("-")},
                                    &texto),
                  0);
        const QString t = QString::fromUtf8(texto).simplified();
        for (const QString &e : {inu.Protocolo(), QStringLiteral("900 a 905"), justificativa})
            EXPECT_TRUE(t.contains(e)) << e.toStdString() << "\n" << t.toStdString();
        m_fiscal.SetDANFE(nullptr);
    }

    // The same numbers again; a range holding an authorised note; a short justification.
    EXPECT_TRUE(comptest::erroDe([&] { m_fiscal.Inutilizar(comptest::kCNPJLoja, justificativa, ano, 1, 903, 904); })
                    .contains(QStringLiteral("ja esta inutilizada")));
    EXPECT_EQ(inu.cStat(), 256);
    autorizada(910);
    EXPECT_TRUE(comptest::erroDe([&] { m_fiscal.Inutilizar(comptest::kCNPJLoja, justificativa, ano, 1, 908, 912); })
                    .contains(QStringLiteral("Um numero da faixa ja foi utilizado")));
    EXPECT_EQ(inu.cStat(), 241);
    const int antes = sim->recorded(QStringLiteral("-inutilizacao-dados.xml")).size();
    EXPECT_TRUE(comptest::erroDe([&] { m_fiscal.Inutilizar(comptest::kCNPJLoja, QStringLiteral("curta demais"), ano, 1,
                                                           920, 921); })
                    .contains(QStringLiteral("deve ter no minimo 15 caracteres")));
    EXPECT_EQ(sim->recorded(QStringLiteral("-inutilizacao-dados.xml")).size(), antes);
}
