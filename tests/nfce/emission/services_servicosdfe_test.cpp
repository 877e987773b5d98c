// The built-in services table finds, for the NFC-e component, the register query of every state
// (its own, or SVRS's through the redirection), the CSC administration where the table has it and
// the national document distribution (the NF-e national environment, through a redirection).
#include "nfce/emission/config/configuracoes.h"
#include "nfce/emission/services/recursos.h"
#include "nfce/emission/services/servicestable.h"
#include "nfce/model/exceptions.h"

#include <gtest/gtest.h>

using namespace corvane::nfce;

TEST(TabelaServicosDFe, NFCeFindsRegisterQueryCscAndDistribution)
{
    TConfiguracoesNFe config;
    config.WebServices().SetParams(
        QString::fromLatin1(LerRecursoDados(QStringLiteral("FiscalNFeServicos"))).split(QStringLiteral("\r\n")));
    ServicesTable tabela(config);
    for (const char *uf : {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA", "PB",
                           "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"}) {
        for (TTipoAmbiente amb : {taProducao, taHomologacao}) {
            double versao = 4.0;
            QString url, servico, acao;
            EXPECT_NO_THROW(tabela.LerServicoDeParams("NFCe", uf, amb, "NfeConsultaCadastro", versao, url, servico,
                                                      acao))
                << uf;
            EXPECT_TRUE(url.startsWith("https://")) << uf;
            // The same address as the state's NF-e register, where the table has one for it.
            QString nfe;
            try {
                nfe = tabela.LerURLDeParams("NFe", uf, amb, "NfeConsultaCadastro", 4.0);
            } catch (const EFiscalDFeException &) {
            }
            if (!nfe.isEmpty())
                EXPECT_EQ(url, nfe) << uf;
        }
    }
    EXPECT_EQ(tabela.LerURLDeParams("NFCe", "AC", taHomologacao, "AdministrarCSCNFCe", 4.0),
              "https://nfce-homologacao.svrs.rs.gov.br/ws/cscnfce/cscnfce.asmx");
    double versao = 4.0;
    QString url, servico, acao;
    tabela.LerServicoDeParams("NFCe", "AN", taProducao, "NFeDistribuicaoDFe", versao, url, servico, acao);
    EXPECT_EQ(url, "https://www1.nfe.fazenda.gov.br/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx");
    EXPECT_DOUBLE_EQ(versao, 1.01);
}
