// The receipt's PDF switches of a terminal as the closing reads them: only NFCE_GERAR_PDF 0 asks
// for the PDF (NULL asks nothing), and the folder is read trimmed.
#include "../fixture_venda.h"

#include "sale/store/telavendastore.h"

#include <gtest/gtest.h>

using namespace corvane::sale;
using corvane::sale::teste::FixtureVenda;

TEST(TelaVendaStore, PdfDoComprovanteDoTerminal)
{
    const struct
    {
        const char *nome;
        const char *gerar;
        const char *pasta;
        bool esperaGerar;
        QString esperaPasta;
    } casos[] = {
        {"zero pede o pdf", "0", "'  /tmp/pdf  '", true, "/tmp/pdf"},
        {"nulo nao pede", "NULL", "'/tmp/pdf'", false, "/tmp/pdf"},
        {"um nao pede", "1", "'/tmp/pdf'", false, "/tmp/pdf"},
        {"sem pasta", "0", "NULL", true, ""},
    };
    FixtureVenda f;
    const TelaVendaStore store(f.db);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        f.exec(QStringLiteral("UPDATE PARAMETROS SET NFCE_GERAR_PDF = %1, NFCE_PASTA_PDF = %2, TIPODANFENFCE = 2 "
                              "WHERE COD_CAIXA = 1")
                   .arg(QLatin1String(c.gerar), QLatin1String(c.pasta)));
        const PdfComprovanteTerminal pdf = store.pdfComprovante(1);
        EXPECT_EQ(pdf.gerar, c.esperaGerar);
        EXPECT_EQ(pdf.pasta, c.esperaPasta);
        const DestinoPdfTerminal destino = store.destinoPdf(1);
        EXPECT_EQ(destino.pasta, c.esperaPasta);
        EXPECT_EQ(destino.tipoDanfe, 2);
        // Another terminal's row is not read.
        EXPECT_FALSE(store.pdfComprovante(2).gerar);
    }
}
