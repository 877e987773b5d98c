// Shared pieces of the emission component's tests: a component set up in a scratch folder, a
// small NFC-e built in code, and a web-services double that records every call.
#pragma once

#include "ssl_testsupport.h"

#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/webservices/fiscalnfewebservicesowner.h"
#include "support/sefaz_simulator.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace comptest {

using namespace corvane;
using namespace corvane::nfce;

inline const QString kCSC = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
inline const QString kCNPJLoja = QStringLiteral("12345678000195"); // the test certificate's CNPJ

inline Decimal4 dec(const char *texto)
{
    return *Decimal4::fromString(QString::fromLatin1(texto));
}

// One NFC-e of two items for the shop of the test certificate (SP, homologation).
inline void preencherNota(TNFe &n, int nNF = 101, const QDateTime &dEmi = QDateTime(QDate(2024, 3, 15),
                                                                                     QTime(10, 30, 0)))
{
    n.Ide.cUF = 35;
    n.Ide.cNF = 12345670 + (nNF % 7);
    n.Ide.natOp = QStringLiteral("VENDA");
    n.Ide.modelo = 65;
    n.Ide.serie = 1;
    n.Ide.nNF = nNF;
    n.Ide.dEmi = dEmi;
    n.Ide.tpNF = tnSaida;
    n.Ide.idDest = doInterna;
    n.Ide.cMunFG = 3550308;
    n.Ide.tpImp = tiNFCe;
    n.Ide.tpEmis = teNormal;
    n.Ide.tpAmb = taHomologacao;
    n.Ide.finNFe = fnNormal;
    n.Ide.indFinal = cfConsumidorFinal;
    n.Ide.indPres = pcPresencial;
    n.Ide.procEmi = peAplicativoContribuinte;
    n.Ide.verProc = QStringLiteral("Corvane 1.0");

    n.Emit.CNPJCPF = kCNPJLoja;
    n.Emit.xNome = QStringLiteral("LOJA DEMO LTDA");
    n.Emit.EnderEmit.xLgr = QStringLiteral("RUA DAS FLORES");
    n.Emit.EnderEmit.nro = QStringLiteral("100");
    n.Emit.EnderEmit.xBairro = QStringLiteral("CENTRO");
    n.Emit.EnderEmit.cMun = 3550308;
    n.Emit.EnderEmit.xMun = QStringLiteral("SAO PAULO");
    n.Emit.EnderEmit.UF = QStringLiteral("SP");
    n.Emit.EnderEmit.CEP = 1001000;
    n.Emit.IE = QStringLiteral("110042490114");
    n.Emit.CRT = crtSimplesNacional;

    const struct { const char *cod, *nome, *q, *vu, *vp; } itens[] = {
        {"001", "PAO FRANCES", "2.0000", "5.00", "10.00"},
        {"002", "LEITE INTEGRAL 1L", "1.0000", "4.99", "4.99"},
    };
    for (const auto &i : itens) {
        TDetCollectionItem *det = n.Det.New();
        det->Prod.nItem = n.Det.Count();
        det->Prod.cProd = QString::fromLatin1(i.cod);
        det->Prod.cEAN = QStringLiteral("SEM GTIN");
        det->Prod.xProd = QString::fromLatin1(i.nome);
        det->Prod.NCM = QStringLiteral("19059090");
        det->Prod.CFOP = QStringLiteral("5102");
        det->Prod.uCom = QStringLiteral("UN");
        det->Prod.qCom = dec(i.q);
        det->Prod.vUnCom = QString::fromLatin1(i.vu).toDouble();
        det->Prod.vProd = dec(i.vp);
        det->Prod.cEANTrib = QStringLiteral("SEM GTIN");
        det->Prod.uTrib = QStringLiteral("UN");
        det->Prod.qTrib = dec(i.q);
        det->Prod.vUnTrib = QString::fromLatin1(i.vu).toDouble();
        det->Prod.IndTot = itSomaTotalNFe;
        det->Imposto.ICMS.orig = oeNacional;
        det->Imposto.ICMS.CSOSN = csosn102;
    }
    n.Total.ICMSTot.vProd = dec("14.99");
    n.Total.ICMSTot.vNF = dec("14.99");
    n.Transp.modFrete = mfSemFrete;
    TpagCollectionItem *pag = n.pag.New();
    pag->tPag = fpDinheiro;
    pag->vPag = dec("14.99");
}

// The web services as the component sees them; every call is recorded, answers are set per test.
class WebServicesDuble : public IWebServicesNFe
{
public:
    QStringList chamadas;
    bool respostaEnvia = true;
    int cStatEnvio = 100;
    bool respostaInutiliza = true;
    bool respostaConsulta = true;
    int cStatConsulta = 100;
    QString protocoloConsulta = QStringLiteral("135240000000001");
    QString chaveConsulta;
    QString msgConsulta = QStringLiteral("Autorizado o uso da NF-e");
    bool respostaEvento = true;
    QString msgEvento = QStringLiteral("Lote de evento processado");
    QString xMotivoEvento;
    // Runs inside Envia (a test sets the component's status from here as the services do).
    std::function<void()> aoEnviar;
    // Runs inside EnvEventoExecutar (a test reads the batch as the event service would).
    std::function<void()> aoEnviarEvento;

    void LimparEnvio() override { chamadas << QStringLiteral("LimparEnvio"); }
    bool Envia(const QString &ALote, bool ASincrono, bool AZipado) override
    {
        chamadas << QStringLiteral("Envia %1 %2 %3").arg(ALote).arg(ASincrono).arg(AZipado);
        if (aoEnviar)
            aoEnviar();
        return respostaEnvia;
    }
    int EnviarCStat() const override { return cStatEnvio; }
    bool Inutiliza(const QString &ACNPJ, const QString &AJustificativa, int Ano, int Modelo, int Serie,
                   int NumeroInicial, int NumeroFinal) override
    {
        chamadas << QStringLiteral("Inutiliza %1 %2 %3 %4 %5 %6 %7")
                        .arg(ACNPJ, AJustificativa)
                        .arg(Ano)
                        .arg(Modelo)
                        .arg(Serie)
                        .arg(NumeroInicial)
                        .arg(NumeroFinal);
        return respostaInutiliza;
    }
    bool ConsultaExecutar(const QString &AChave) override
    {
        chamadas << QStringLiteral("Consulta ") + AChave;
        chaveConsulta = AChave;
        return respostaConsulta;
    }
    int ConsultaCStat() const override { return cStatConsulta; }
    QString ConsultaProtocolo() const override { return protocoloConsulta; }
    QString ConsultaNFeChave() const override { return chaveConsulta; }
    QString ConsultaMsg() const override { return msgConsulta; }
    bool EnvEventoExecutar(int idLote) override
    {
        chamadas << QStringLiteral("EnvEvento %1").arg(idLote);
        if (aoEnviarEvento)
            aoEnviarEvento();
        return respostaEvento;
    }
    QString EnvEventoMsg() const override { return msgEvento; }
    QString EnvEventoXMotivo() const override { return xMotivoEvento; }
    bool StatusServicoExecutar() override { return true; }
    int StatusServicoCStat() const override { return 107; }
};

// A component configured for NFC-e in SP homologation, saving into a scratch folder, signing with
// the test shop certificate and validating against the official schemas.
class ComponenteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        auto &cfg = m_fiscal.Configuracoes();
        cfg.Geral().SetModeloDF(moNFCe);
        cfg.Geral().SetVersaoDF(ve400);
        cfg.Geral().SetVersaoQRCode(veqr200);
        cfg.Geral().SetIdCSC(QStringLiteral("000001"));
        cfg.Geral().SetCSC(kCSC);
        cfg.WebServices().SetUF(QStringLiteral("SP"));
        cfg.WebServices().SetAmbiente(taHomologacao);
        cfg.Arquivos().SetPathSalvar(m_dir.path() + QStringLiteral("/Docs"));
        cfg.Arquivos().SetPathNFe(m_dir.path() + QStringLiteral("/NFCe/Transmitidas"));
        cfg.Arquivos().SetSepararPorMes(true);
        cfg.Arquivos().SetPathSchemas(QStringLiteral(CORVANE_SCHEMAS_DIR));
        auto ws = std::make_unique<WebServicesDuble>();
        m_ws = ws.get();
        m_fiscal.SetWebServices(std::move(ws));
    }

    // Signing with the shop certificate file of the security tests.
    bool usarCertificado()
    {
        if (ssltest::pastaCertificados().isEmpty())
            return false;
        auto &cfg = m_fiscal.Configuracoes();
        cfg.Geral().SetSSLCryptLib(cryOpenSSL);
        cfg.Geral().SetSSLXmlSignLib(xsLibXml2);
        cfg.Certificados().SetArquivoPFX(ssltest::arquivo(QStringLiteral("shop.pfx")));
        cfg.Certificados().SetSenha(ssltest::kSenha);
        return true;
    }

    NotaFiscal *novaNota(int nNF = 101)
    {
        NotaFiscal *nota = m_fiscal.NotasFiscais().Add();
        preencherNota(nota->NFe(), nNF);
        return nota;
    }
    // A note issued now, as one sent to the authority must be (it refuses a dhEmi that is off its
    // clock by more than five minutes).
    NotaFiscal *novaNotaAgora(int nNF)
    {
        NotaFiscal *nota = m_fiscal.NotasFiscais().Add();
        QDateTime agora = QDateTime::currentDateTime();
        agora.setTime(QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
        preencherNota(nota->NFe(), nNF, agora);
        return nota;
    }

    QString pastaMesAtual() const
    {
        return m_dir.path() + QStringLiteral("/NFCe/Transmitidas/") + QDate::currentDate().toString("yyyyMM");
    }

    QTemporaryDir m_dir;
    TFiscalNFe m_fiscal;
    WebServicesDuble *m_ws = nullptr;
};

// The component above signing with the shop certificate and talking, through the real web
// services, to the local tax-authority simulator (its services file in the scratch folder).
class ComponenteSimuladorTest : public ComponenteTest
{
protected:
    void SetUp() override
    {
        ComponenteTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(usarCertificado());
        sim = std::make_unique<corvane::test::SefazSimulator>(
            ssltest::arquivo("server.pem"), ssltest::arquivo("server.key"), ssltest::arquivo("ca.pem"));
        ASSERT_TRUE(sim->start());
        const QString ini = m_dir.path() + QStringLiteral("/FiscalNFeServicos.ini");
        ASSERT_TRUE(sim->writeServicesIni(ini));
        m_fiscal.Configuracoes().Arquivos().SetIniServicos(ini);
        m_fiscal.Configuracoes().Geral().SetSSLHttpLib(httpIndy);
        m_fiscal.SSL().SetCABundle(ssltest::arquivo("ca.pem"));
        ws = &InstalarWebServices(m_fiscal);
    }

    std::unique_ptr<corvane::test::SefazSimulator> sim;
    TWebServices *ws = nullptr;
};

// The text of the exception a call raises ("" when it raises none).
template <typename F>
QString erroDe(F &&f)
{
    try {
        f();
    } catch (const EFiscalDFeException &e) {
        return e.message();
    }
    return QString();
}

} // namespace comptest
