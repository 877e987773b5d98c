// What the sale reads after Enviar through the component's web-services interface: the
// authorisation service's status (Enviar.cStat), with the real web services against the local
// tax-authority simulator.
#include "component_support.h"

#include <QFileInfo>

#include "nfce/emission/webservices/fiscalnfewebservicesowner.h"
#include "support/sefaz_simulator.h"

#include <QJsonObject>

using namespace comptest;

namespace {

// Nothing is saved: only the answers are read.
class EnviarCStatTest : public ComponenteSimuladorTest
{
protected:
    void SetUp() override
    {
        ComponenteSimuladorTest::SetUp();
        m_fiscal.Configuracoes().Arquivos().SetSalvar(false);
    }
};

} // namespace

TEST_F(EnviarCStatTest, TheSaleSeesTheAuthorisationStatusThroughTheInterface)
{
    IWebServicesNFe *servicos = m_fiscal.WebServices();
    ASSERT_NE(servicos, nullptr);
    EXPECT_EQ(servicos->EnviarCStat(), 0);

    // Authorised: Confirmada and 100, what the sale requires before it records the sale.
    NotaFiscal *nota = novaNotaAgora(601);
    ASSERT_TRUE(m_fiscal.Enviar(QStringLiteral("1"), false, true, false));
    EXPECT_TRUE(nota->Confirmada());
    EXPECT_EQ(servicos->EnviarCStat(), 100);

    // Authorised out of time (150): still Confirmada, but not 100.
    sim->setControl(QJsonObject{{QStringLiteral("autorizacao_cstat"), 150}});
    m_fiscal.NotasFiscais().Clear();
    nota = novaNotaAgora(602);
    ASSERT_TRUE(m_fiscal.Enviar(QStringLiteral("1"), false, true, false));
    EXPECT_TRUE(nota->Confirmada());
    EXPECT_EQ(servicos->EnviarCStat(), 150);

    // A refused batch forgets the previous answer before it is refused.
    m_fiscal.NotasFiscais().Clear();
    EXPECT_EQ(erroDe([&] { m_fiscal.Enviar(QStringLiteral("1"), false, true, false); }),
              QStringLiteral("ERRO: Nenhuma NF-e adicionada ao Lote"));
    EXPECT_EQ(servicos->EnviarCStat(), 0);
}

// The authority took a synchronous request as a batch (103 with a receipt): the sale still sees
// its note authorised, with no error raised, so it is never issued twice.
TEST_F(EnviarCStatTest, ASynchronousRequestAnswered103IsAuthorisedThroughItsReceipt)
{
    sim->setControl(QJsonObject{{QStringLiteral("sincrono_103"), true}, {QStringLiteral("recibo_105"), 1}});
    NotaFiscal *nota = novaNotaAgora(603);
    ASSERT_TRUE(m_fiscal.Enviar(QStringLiteral("1"), false, true, false));
    EXPECT_TRUE(nota->Confirmada());
    EXPECT_EQ(m_fiscal.WebServices()->EnviarCStat(), 100);
    QStringList servicos;
    for (const QString &p : sim->recorded(QString()))
        servicos << QFileInfo(p).completeBaseName().section(u'-', 1);
    EXPECT_EQ(servicos, QStringList({"autorizacao", "retautorizacao", "retautorizacao"}));

    // Sent again, the same note is a duplicate the authority already holds.
    EXPECT_TRUE(erroDe([&] { m_fiscal.Enviar(QStringLiteral("2"), false, true, false); })
                    .contains(QStringLiteral("Rejeicao: Duplicidade de NF-e [nProt:")));
}
