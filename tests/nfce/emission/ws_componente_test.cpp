// The sale's road through the emission component: a note built, signed and validated by the
// component is authorised by the local tax-authority simulator through the installed web
// services, and its nfeProc is saved in the configured note folder.
#include "component_support.h"
#include "ws_support.h"

using namespace corvane::nfce;

namespace {

using WsComponenteTest = comptest::ComponenteSimuladorTest;

} // namespace

TEST_F(WsComponenteTest, ANoteBuiltSignedAndValidatedIsAuthorisedThroughTheComponent)
{
    QList<TStatusFiscalNFe> estados;
    m_fiscal.OnStatusChange = [&](TFiscalDFe *) { estados << m_fiscal.Status(); };

    EXPECT_TRUE(ws->StatusServicoExecutar());
    EXPECT_EQ(ws->StatusServicoCStat(), 107);

    NotaFiscal *nota = novaNotaAgora(501);
    nota->Assinar();
    nota->Validar();
    ASSERT_TRUE(m_fiscal.Enviar(QStringLiteral("1"), false, true, false));
    EXPECT_EQ(ws->Enviar().cStat(), 100);
    EXPECT_TRUE(nota->Confirmada());
    EXPECT_EQ(nota->NFe().procNFe.digVal, nota->NFe().signature.DigestValue);
    EXPECT_TRUE(estados.contains(stNFeRecepcao));
    EXPECT_EQ(estados.last(), stIdle);

    // The sale then writes the note where the configuration says.
    ASSERT_TRUE(nota->GravarXML());
    EXPECT_TRUE(nota->NomeArq.startsWith(pastaMesAtual()));
    const QString proc = wstest::lerTexto(nota->NomeArq);
    EXPECT_TRUE(proc.contains(QStringLiteral("<nfeProc versao=\"4.00\"")));
    QByteArray erros;
    EXPECT_EQ(wstest::validarSchema(nota->NomeArq, QStringLiteral("procNFe_v4.00.xsd"), &erros), 0)
        << erros.toStdString();

    // Asked again by key, the authority confirms the same protocol.
    const QString protocolo = nota->NFe().procNFe.nProt;
    const QString chave = nota->NumID();
    EXPECT_TRUE(m_fiscal.Consultar(chave));
    EXPECT_EQ(ws->ConsultaCStat(), 100);
    EXPECT_EQ(ws->ConsultaProtocolo(), protocolo);
}
