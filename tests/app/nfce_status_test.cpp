// The NFC-e status window: its shape, its class operations, and the texts it shows while a double
// of the web services moves the component's status the way the real services do.
#include "sale/nfce/configuracaonfce.h"
#include "platform/ui/tfrmstatus.h"
#include "nfce/emission/component/fiscalnfe.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace corvane::nfce;
using corvane::sale::nfce::ConfiguracaoNFCe;
using corvane::sale::nfce::DadosEmitente;
using corvane::sale::nfce::DANFeConfiguracao;
using corvane::sale::nfce::FiscalNFCeStatusChange;
using corvane::sale::nfce::TDadosEmitente;
using corvane::sale::nfce::TextoStatusNFCe;
using corvane::ui::frmStatus;
using corvane::ui::TfrmStatus;

namespace {

// Web services that only report their progress: each call walks the component through the statuses
// its real service sets, then back to idle.
class WebServicesQueReportam : public IWebServicesNFe
{
public:
    explicit WebServicesQueReportam(TFiscalNFe &fiscal) : m_fiscal(fiscal) {}

    void LimparEnvio() override {}
    bool Envia(const QString &, bool, bool) override { return percorre({stNFeRecepcao, stNFeRetRecepcao}); }
    int EnviarCStat() const override { return 100; }
    bool Inutiliza(const QString &, const QString &, int, int, int, int, int) override
    {
        return percorre({stNFeInutilizacao});
    }
    bool ConsultaExecutar(const QString &) override { return percorre({stNFeConsulta}); }
    int ConsultaCStat() const override { return 100; }
    QString ConsultaProtocolo() const override { return QStringLiteral("151240000000001"); }
    QString ConsultaNFeChave() const override { return QString(); }
    QString ConsultaMsg() const override { return QString(); }
    bool EnvEventoExecutar(int) override { return percorre({stNFeEvento}); }
    QString EnvEventoMsg() const override { return QString(); }
    QString EnvEventoXMotivo() const override { return QString(); }
    bool StatusServicoExecutar() override { return percorre({stNFeStatusServico}); }
    int StatusServicoCStat() const override { return 107; }

private:
    bool percorre(std::initializer_list<TStatusFiscalNFe> estados)
    {
        for (TStatusFiscalNFe s : estados)
            m_fiscal.SetStatus(s);
        m_fiscal.SetStatus(stIdle);
        return true;
    }
    TFiscalNFe &m_fiscal;
};

class StatusNFCeTest : public ::testing::Test
{
protected:
    void SetUp() override { TfrmStatus::Fechar(); }
    void TearDown() override { TfrmStatus::Fechar(); }

    // What the operator sees after each status change: the message, or "(oculta)".
    QString visto() const
    {
        if (!frmStatus || !frmStatus->isVisible())
            return QStringLiteral("(oculta)");
        return frmStatus->lblStatus()->text();
    }
};

} // namespace

TEST_F(StatusNFCeTest, WindowShapeAndClassOperations)
{
    TfrmStatus::MensagemStatus(QStringLiteral("Ambiente de Produção: \r\n"),
                               QStringLiteral("Consultando NFCe..."));
    ASSERT_NE(frmStatus, nullptr);
    EXPECT_TRUE(frmStatus->isVisible());
    EXPECT_EQ(frmStatus->size(), QSize(632, 123));
    EXPECT_TRUE(frmStatus->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(frmStatus->lblTitulo()->text(), QStringLiteral("Status Comunicação SEFAZ "));
    EXPECT_EQ(frmStatus->lblStatus()->objectName(), QStringLiteral("lblStatus"));
    // The environment heading is accepted and not shown.
    EXPECT_EQ(frmStatus->lblStatus()->text(), QStringLiteral("Consultando NFCe..."));

    // A second message reuses the window; Fechar frees it; the next message creates it again.
    TfrmStatus *primeira = frmStatus;
    TfrmStatus::MensagemStatus(QString(), QStringLiteral("Enviando evento..."));
    EXPECT_EQ(frmStatus, primeira);
    TfrmStatus::Fechar();
    EXPECT_EQ(frmStatus, nullptr);
    TfrmStatus::Fechar(); // nothing to free
    TfrmStatus::MensagemStatus(QString(), QStringLiteral("Enviando dados da NFCe..."));
    ASSERT_NE(frmStatus, nullptr);
    EXPECT_EQ(frmStatus->lblStatus()->text(), QStringLiteral("Enviando dados da NFCe..."));
}

TEST_F(StatusNFCeTest, WindowShowsTheStatusTextsInOrderWhileTheServicesReport)
{
    TFiscalNFe fiscal;
    ConfiguracaoNFCe::ConfigurarComponenteInicial(fiscal);
    fiscal.Configuracoes().WebServices().SetAmbiente(taHomologacao);
    fiscal.SetWebServices(std::make_unique<WebServicesQueReportam>(fiscal));
    QStringList vistos;
    fiscal.OnStatusChange = [&](TFiscalDFe *sender) {
        FiscalNFCeStatusChange(sender);
        vistos << visto();
    };

    // The sale's road: service status, sending with the synchronous answer, then a query, a
    // cancellation event and a number voiding from the list of issued notes.
    ASSERT_TRUE(fiscal.WebServices()->StatusServicoExecutar());
    ASSERT_TRUE(fiscal.WebServices()->Envia(QStringLiteral("1"), true, false));
    const QString chave = QStringLiteral("51240312345678000195650030000012341123456780");
    ASSERT_TRUE(fiscal.Consultar(chave));
    TInfEvento &evento = fiscal.EventoNFe().Evento.New()->InfEvento;
    evento.chNFe = chave;
    evento.tpEvento = teCancelamento;
    evento.detEvento.nProt = QStringLiteral("151240000000001");
    ASSERT_TRUE(fiscal.EnviarEvento(1));
    ASSERT_TRUE(fiscal.Inutilizar(QStringLiteral("12345678000195"),
                                  QStringLiteral("Numeracao pulada por falha"), 24, 3, 10, 12));

    const QString oculta = QStringLiteral("(oculta)");
    EXPECT_EQ(vistos, (QStringList{QStringLiteral("Verificando Status do servico..."), oculta,
                                   QStringLiteral("Enviando dados da NFCe..."),
                                   QStringLiteral("Recebendo dados da NFCe..."), oculta,
                                   QStringLiteral("Consultando NFCe..."), oculta,
                                   QStringLiteral("Enviando evento..."), oculta,
                                   QStringLiteral("Enviando pedido de inutilização..."), oculta}));

    // Every status with a text, and the later statuses that show nothing new.
    vistos.clear();
    for (int s = stNFeStatusServico; s <= stEnvioWebService; ++s)
        fiscal.SetStatus(TStatusFiscalNFe(s));
    fiscal.SetStatus(stIdle);
    EXPECT_EQ(vistos,
              (QStringList{
                  QStringLiteral("Verificando Status do servico..."),
                  QStringLiteral("Enviando dados da NFCe..."), QStringLiteral("Recebendo dados da NFCe..."),
                  QStringLiteral("Consultando NFCe..."), QStringLiteral("Enviando cancelamento de NFCe..."),
                  QStringLiteral("Enviando pedido de inutilização..."),
                  QStringLiteral("Consultando recibo de lote..."), QStringLiteral("Consultando cadastro..."),
                  QStringLiteral("Enviando nota eletrônica por e-mail..."),
                  QStringLiteral("Enviando carta de correção eletrônica..."),
                  QStringLiteral("Enviando evento..."), QStringLiteral("Enviando evento..."),
                  QStringLiteral("Enviando evento..."), QStringLiteral("Enviando evento..."),
                  QStringLiteral("Enviando evento..."), QStringLiteral("Enviando evento..."), oculta}));

    // A window freed meanwhile is created again by the next text.
    TfrmStatus::Fechar();
    fiscal.SetStatus(stNFeConsulta);
    fiscal.SetStatus(stIdle);
    fiscal.SetStatus(stNFeRecepcao);
    EXPECT_EQ(vistos.mid(17), (QStringList{QStringLiteral("Consultando NFCe..."), oculta,
                                           QStringLiteral("Enviando dados da NFCe...")}));
}
