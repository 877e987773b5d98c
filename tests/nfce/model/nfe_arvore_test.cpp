// The note tree: defaults, version text, owning lists and deep copies.

#include "nfe_notas.h"

#include <gtest/gtest.h>

using namespace corvane::nfce;
using namespace corvane::nfce::teste;

TEST(TNFe, NewTreeDefaults)
{
    TNFe nfe;
    // A new tree starts at version 2.0. VersaoStr always formats two decimals, so setVersao(4)
    // gives "4.00" and setVersao(3.1) gives "3.10".
    EXPECT_DOUBLE_EQ(nfe.infNFe.Versao(), 2.0);
    EXPECT_EQ(nfe.infNFe.VersaoStr(), QStringLiteral("versao=\"2.00\""));
    nfe.infNFe.setVersao(4);
    EXPECT_EQ(nfe.infNFe.VersaoStr(), QStringLiteral("versao=\"4.00\""));
    nfe.infNFe.setVersao(3.1);
    EXPECT_EQ(nfe.infNFe.VersaoStr(), QStringLiteral("versao=\"3.10\""));

    EXPECT_EQ(nfe.Emit.CRT, crtRegimeNormal);
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Dest.EnderDest.xPais, QStringLiteral("BRASIL"));
    EXPECT_EQ(nfe.Ide.tpNF, tnEntrada);
    EXPECT_EQ(nfe.Ide.indPag, ipVista);
    EXPECT_EQ(nfe.Transp.modFrete, mfContaEmitente);
    EXPECT_EQ(nfe.Det.Count(), 0);
    EXPECT_EQ(nfe.pag.Count(), 0);
    EXPECT_TRUE(nfe.pag.vTroco.isZero());
    EXPECT_FALSE(nfe.Ide.dEmi.isValid());
    EXPECT_TRUE(nfe.procNFe.nProt.isEmpty());

    // New appends an item owned by the collection and returns a pointer to it. The item comes with
    // the defaults checked below.
    TDetCollectionItem *det = nfe.Det.New();
    EXPECT_EQ(nfe.Det.Count(), 1);
    EXPECT_EQ(det->Prod.indEscala, ieNenhum);
    EXPECT_EQ(det->Prod.comb.cProdANP, 0);
    EXPECT_EQ(det->Imposto.ICMS.CST, cst00);
    EXPECT_EQ(det->Imposto.ICMS.CSOSN, csosnVazio);
    EXPECT_EQ(det->Imposto.PIS.CST, pis01);
    EXPECT_EQ(det->Imposto.COFINS.CST, cof01);
    EXPECT_EQ(det->Imposto.IPI.CST, ipi00);
    EXPECT_EQ(det->Imposto.ICMS.orig, oeNacional);
    // Add appends in the same way as New. A payment's indPag defaults to ipNenhum, unlike Ide's
    // ipVista.
    TpagCollectionItem *pag = nfe.pag.Add();
    EXPECT_EQ(pag->indPag, ipNenhum);
    EXPECT_EQ(pag->tPag, fpDinheiro);
    EXPECT_EQ(pag->tpIntegra, tiNaoInformado);
}

TEST(TNFe, AssignSharesNothing)
{
    TNFe origem;
    NotaNFe55(origem);
    origem.signature.DigestValue = QStringLiteral("abc");
    TNFe copia;
    // Assign makes a deep copy. Items, nested lists such as DI's adi and the volumes' seals, the
    // signature and the payment values are all duplicated, so pointers differ and edits to the
    // copy leave the source untouched.
    copia.Assign(origem);
    ASSERT_EQ(copia.Det.Count(), origem.Det.Count());
    EXPECT_NE(copia.Det.Items(0), origem.Det.Items(0));
    EXPECT_EQ(copia.Det.Items(1)->Prod.DI.Items(0)->adi.Count(), 1);
    EXPECT_EQ(copia.Transp.Vol.Items(0)->Lacres.Count(), 2);
    EXPECT_EQ(copia.signature.DigestValue, QStringLiteral("abc"));
    EXPECT_EQ(copia.pag.Items(0)->vPag, D("1273.81"));

    copia.Det.Items(0)->Prod.xProd = QStringLiteral("OUTRO");
    copia.Transp.Vol.Items(0)->Lacres.Items(0)->nLacre = QStringLiteral("X");
    copia.pag.vTroco = D("1");
    EXPECT_EQ(origem.Det.Items(0)->Prod.xProd, QStringLiteral("VINHO TINTO 750ML"));
    EXPECT_EQ(origem.Transp.Vol.Items(0)->Lacres.Items(0)->nLacre, QStringLiteral("LAC-001"));
    EXPECT_TRUE(origem.pag.vTroco.isZero());

    TpagCollection pagamentos;
    pagamentos.vTroco = D("3");
    pagamentos.New()->vPag = D("5");
    TpagCollection outra;
    outra.New();
    outra.New();
    // Assign replaces rather than appends: the two existing items are dropped, and the one source
    // item and vTroco are copied in.
    outra.Assign(pagamentos);
    EXPECT_EQ(outra.Count(), 1);
    EXPECT_EQ(outra.vTroco, D("3"));
    EXPECT_NE(outra.Items(0), pagamentos.Items(0));

    // Clear empties the data but restores constructor defaults, so cPais goes back to 1058 instead
    // of 0.
    copia.Clear();
    EXPECT_EQ(copia.Det.Count(), 0);
    EXPECT_TRUE(copia.Emit.xNome.isEmpty());
    EXPECT_EQ(copia.Emit.EnderEmit.cPais, 1058);
}

TEST(TNFe, ListOperations)
{
    TNFe nfe;
    for (int i = 0; i < 3; ++i)
        nfe.Det.New()->Prod.cProd = QString::number(i);
    // An out-of-range GetItem returns nullptr.
    EXPECT_EQ(nfe.Det.GetItem(3), nullptr);
    TDetCollectionItem novo;
    novo.Prod.cProd = QStringLiteral("X");
    // SetItem overwrites index 1 with novo's contents. After index 0 is deleted, the list is "X"
    // then "2".
    nfe.Det.SetItem(1, novo);
    nfe.Det.Delete(0);
    ASSERT_EQ(nfe.Det.Count(), 2);
    EXPECT_EQ(nfe.Det.Items(0)->Prod.cProd, QStringLiteral("X"));
    EXPECT_EQ(nfe.Det.Items(1)->Prod.cProd, QStringLiteral("2"));
    nfe.Det.Clear();
    EXPECT_EQ(nfe.Det.Count(), 0);
}

TEST(TNFe, ExactQuantitiesAndFuelNames)
{
    TProd p;
    // qCom is a fixed-point decimal with four places, so 1.2345 is raw 12345. vUnCom is a double
    // and can hold 1e-10.
    p.qCom = D("1.2345");
    p.vUnCom = 0.0000000001;
    EXPECT_EQ(p.qCom.raw(), 12345);
    EXPECT_DOUBLE_EQ(p.vUnCom, 1e-10);

    TveicProd v;
    v.tpComb = QStringLiteral("02");
    // CombDescricao puts a known code in front of its description, returns an unknown code alone,
    // and returns empty for empty.
    EXPECT_EQ(v.CombDescricao(), QStringLiteral("02 - GASOLINA"));
    v.tpComb = QStringLiteral("18");
    EXPECT_EQ(v.CombDescricao(), QStringLiteral("18 - GASOLINA/ELETRICO"));
    v.tpComb = QStringLiteral("99");
    EXPECT_EQ(v.CombDescricao(), QStringLiteral("99"));
    v.tpComb.clear();
    EXPECT_EQ(v.CombDescricao(), QString());
}
