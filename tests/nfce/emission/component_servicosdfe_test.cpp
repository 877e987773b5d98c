// The component's CSC administration and document distribution operations, through the web
// services the component installs, against the local simulator: true on the authority's success
// codes, its own message raised otherwise.
#include "component_support.h"

#include <QJsonObject>

using namespace comptest;

TEST_F(ComponenteSimuladorTest, CscAndDistributionOperationsRaiseTheAuthoritysMessage)
{
    EXPECT_TRUE(m_fiscal.AdministrarCSC(QStringLiteral("12345678"), ioConsultaCSC));
    sim->setControl(QJsonObject{{"csc_cstat", 154}});
    EXPECT_EQ(erroDe([&] { m_fiscal.AdministrarCSC(QStringLiteral("12345678"), ioNovoCSC); }),
              QStringLiteral("Rejeicao"));

    sim->setControl(QJsonObject{});
    const QString cnpj = QStringLiteral("12345678000195");
    EXPECT_TRUE(m_fiscal.DistribuicaoDFePorUltNSU(35, cnpj, QStringLiteral("0")));
    EXPECT_TRUE(m_fiscal.DistribuicaoDFePorNSU(35, cnpj, QStringLiteral("3000000001")));
    // A key that is no access key goes out with its alert and comes back refused by the schema.
    EXPECT_TRUE(erroDe([&] { m_fiscal.DistribuicaoDFePorChaveNFe(35, cnpj, QStringLiteral("123")); })
                    .startsWith(QStringLiteral("Rejeicao: Falha no Schema XML")));
}
