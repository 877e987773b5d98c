// Notes shared by the note tree, writer and reader tests: a main-road NFC-e (model 65) in two
// flavours and a richer model-55 NF-e that exercises transport, billing, references and the other
// tax groups. All values are valid for the official 4.00 schema.
#pragma once

#include "nfce/model/chave.h"
#include "nfce/model/nfe/nfe.h"

#include <QDateTime>

namespace corvane::nfce::teste {

// Parses a decimal literal into a Decimal4. The parse result is unwrapped with * without a check,
// so every text passed here must be a well-formed decimal. Amounts written as text appear exactly
// as stated, for example "26.97".
inline Decimal4 D(const char *texto)
{
    return *Decimal4::fromString(QString::fromLatin1(texto));
}

// This instant is fixed, so every note built here comes out the same on each run. dEmi uses it
// directly, dSaiEnt is one hour later, and the referenced access key uses a day nine days earlier.
inline QDateTime Momento()
{
    return QDateTime(QDate(2024, 5, 10), QTime(14, 30, 15));
}

// Fills the identification, issuer and technical-contact fields that both notes share. The caller
// sets model, print type, environment, final-consumer flag and presence. Callers run this first,
// because NotaNFe55 later overwrites the serie and idDest set here.
inline void Emitente(TNFe &nfe, TCRT crt)
{
    nfe.infNFe.setVersao(4.0);
    nfe.Ide.cUF = 35;
    nfe.Ide.cNF = 24681357;
    nfe.Ide.natOp = QStringLiteral("VENDA DE MERCADORIA");
    nfe.Ide.serie = 1;
    nfe.Ide.nNF = 1234;
    nfe.Ide.dEmi = Momento();
    nfe.Ide.tpNF = tnSaida;
    nfe.Ide.idDest = doInterna;
    // Kept equal to EnderEmit.cMun below.
    nfe.Ide.cMunFG = 3550308;
    nfe.Ide.tpEmis = teNormal;
    nfe.Ide.finNFe = fnNormal;
    nfe.Ide.procEmi = peAplicativoContribuinte;
    nfe.Ide.verProc = QStringLiteral("Corvane PDV 1.0");
    // The issuer's CNPJ carries punctuation, while infRespTec.CNPJ below and the key in NotaNFe55
    // use bare digits, so the code under test sees both spellings of the same number.
    nfe.Emit.CNPJCPF = QStringLiteral("11.222.333/0001-81");
    nfe.Emit.xNome = QStringLiteral("MERCADO CORVANE LTDA");
    nfe.Emit.xFant = QStringLiteral("Mercado Corvane");
    nfe.Emit.EnderEmit.xLgr = QStringLiteral("RUA DAS FLORES");
    nfe.Emit.EnderEmit.nro = QStringLiteral("7");
    nfe.Emit.EnderEmit.xBairro = QStringLiteral("CENTRO");
    nfe.Emit.EnderEmit.cMun = 3550308;
    nfe.Emit.EnderEmit.xMun = QStringLiteral("SAO PAULO");
    nfe.Emit.EnderEmit.UF = QStringLiteral("SP");
    nfe.Emit.EnderEmit.CEP = 1001000;
    nfe.Emit.EnderEmit.fone = QStringLiteral("(11) 3333-4444");
    nfe.Emit.IE = QStringLiteral("110.042.490.114");
    nfe.Emit.CRT = crt;
    nfe.infRespTec.CNPJ = QStringLiteral("11222333000181");
    nfe.infRespTec.xContato = QStringLiteral("Suporte Corvane");
    nfe.infRespTec.email = QStringLiteral("suporte@corvane.com.br");
    nfe.infRespTec.fone = QStringLiteral("(11) 3333-4444");
}

// Appends one product line with fixed NCM, CFOP, unit and "SEM GTIN" codes, and copies quantity
// and unit price into the tax-unit fields too. Nothing here multiplies: the caller supplies a
// total already worked out, for example "3" × 8.99 = "26.97". The returned pointer lets the caller
// fill in taxes afterwards.
inline TDetCollectionItem *Item(TNFe &nfe, const char *codigo, const char *nome, const char *qtde,
                                double unitario, const char *total)
{
    TDetCollectionItem *det = nfe.Det.New();
    // Read after New, so Count already includes the new line and lines are numbered 1, 2, 3 in
    // insertion order. A TNFe that already holds lines continues from their count.
    det->Prod.nItem = nfe.Det.Count();
    det->Prod.cProd = QString::fromLatin1(codigo);
    det->Prod.cEAN = QStringLiteral("SEM GTIN");
    // Converted with fromUtf8, unlike the Latin-1 code, because names carry accented letters; the
    // source text must therefore be UTF-8.
    det->Prod.xProd = QString::fromUtf8(nome);
    det->Prod.NCM = QStringLiteral("19059090");
    det->Prod.CFOP = QStringLiteral("5.102");
    det->Prod.uCom = QStringLiteral("UN");
    det->Prod.qCom = D(qtde);
    det->Prod.vUnCom = unitario;
    det->Prod.vProd = D(total);
    det->Prod.cEANTrib = QStringLiteral("SEM GTIN");
    det->Prod.uTrib = QStringLiteral("UN");
    det->Prod.qTrib = D(qtde);
    det->Prod.vUnTrib = unitario;
    det->Prod.IndTot = itSomaTotalNFe;
    return det;
}

// The NFC-e of a counter sale. Normal regime (CST 00, 20, 60, 40) or Simples Nacional (CSOSN
// 102, 101, 500, 900); with or without the consumer's CPF; a card and a cash payment with change.
inline void NotaNFCe(TNFe &nfe, TTipoAmbiente ambiente, bool simples, bool comCPF)
{
    // Every total below assumes nfe starts with no lines and no payments, because the four lines,
    // their sums and the payments are all fixed here.
    Emitente(nfe, simples ? crtSimplesNacional : crtRegimeNormal);
    nfe.Ide.modelo = 65;
    nfe.Ide.tpImp = tiNFCe;
    nfe.Ide.tpAmb = ambiente;
    nfe.Ide.indFinal = cfConsumidorFinal;
    nfe.Ide.indPres = pcPresencial;
    // Without comCPF the Dest group is never touched, so the same note also covers an anonymous
    // consumer.
    if (comCPF) {
        nfe.Dest.CNPJCPF = QStringLiteral("529.982.247-25");
        nfe.Dest.xNome = QStringLiteral("JOSÉ DA SILVA");
        nfe.Dest.indIEDest = inNaoContribuinte;
    }

    // The name holds an ampersand and accented letters, which the writer must escape and the
    // reader must restore. Worked: 2.5 × 4.0 = 10.00.
    TDetCollectionItem *a = Item(nfe, "001", "PÃO FRANCÊS & LEITE", "2.5", 4.0, "10.00");
    TDetCollectionItem *b = Item(nfe, "002", "CAFÉ TORRADO 500G", "1", 10.0, "10.00");
    TDetCollectionItem *c = Item(nfe, "003", "REFRIGERANTE 2L", "3", 8.99, "26.97");
    TDetCollectionItem *d = Item(nfe, "004", "ARROZ 5KG", "1", 25.5, "25.50");
    c->Prod.CEST = QStringLiteral("03.007.00");
    // This is the note's only discount and the 1.00 in t.vDesc. It makes b's ICMS base 10.00 −
    // 1.00 = 9.00 before any reduction.
    b->Prod.vDesc = D("1.00");
    if (simples) {
        a->Imposto.ICMS.CSOSN = csosn102;
        b->Imposto.ICMS.CSOSN = csosn101;
        // The Simples credit is taken on the discounted base: 9.00 × 2.56 % = 0.2304, rounded to
        // 0.23.
        b->Imposto.ICMS.pCredSN = D("2.56");
        b->Imposto.ICMS.vCredICMSSN = D("0.23");
        c->Imposto.ICMS.CSOSN = csosn500;
        d->Imposto.ICMS.CSOSN = csosn900;
        d->Imposto.ICMS.modBC = dbiValorOperacao;
        d->Imposto.ICMS.vBC = D("25.50");
        d->Imposto.ICMS.pICMS = D("7");
        // 25.50 × 7 % = 1.785, rounded to 1.79. The credit below is 25.50 × 1.25 % = 0.31875,
        // rounded to 0.32.
        d->Imposto.ICMS.vICMS = D("1.79");
        d->Imposto.ICMS.pCredSN = D("1.25");
        d->Imposto.ICMS.vCredICMSSN = D("0.32");
    } else {
        a->Imposto.ICMS.CST = cst00;
        a->Imposto.ICMS.modBC = dbiValorOperacao;
        a->Imposto.ICMS.vBC = D("10.00");
        a->Imposto.ICMS.pICMS = D("18");
        // 10.00 × 18 % = 1.80.
        a->Imposto.ICMS.vICMS = D("1.80");
        b->Imposto.ICMS.CST = cst20;
        b->Imposto.ICMS.modBC = dbiValorOperacao;
        b->Imposto.ICMS.pRedBC = D("33.33");
        // 9.00 reduced by 33.33 % is 6.0003, stored as 6.00; then 6.00 × 18 % = 1.08.
        b->Imposto.ICMS.vBC = D("6.00");
        b->Imposto.ICMS.pICMS = D("18");
        b->Imposto.ICMS.vICMS = D("1.08");
        c->Imposto.ICMS.CST = cst60;
        d->Imposto.ICMS.CST = cst40;
    }
    a->Imposto.PIS.CST = pis01;
    a->Imposto.PIS.vBC = D("10.00");
    a->Imposto.PIS.pPIS = D("1.65");
    // 10.00 × 1.65 % = 0.165, rounded to 0.17. COFINS below is 10.00 × 7.6 % = 0.76.
    a->Imposto.PIS.vPIS = D("0.17");
    a->Imposto.COFINS.CST = cof01;
    a->Imposto.COFINS.vBC = D("10.00");
    a->Imposto.COFINS.pCOFINS = D("7.6");
    a->Imposto.COFINS.vCOFINS = D("0.76");
    b->Imposto.PIS.CST = pis07;
    b->Imposto.COFINS.CST = cof07;
    c->Imposto.PIS.CST = pis99;
    c->Imposto.COFINS.CST = cof99;
    d->Imposto.PIS.CST = pis01; // zero-valued: an NFC-e leaves the group out
    d->Imposto.COFINS.CST = cof01;
    // Each of the four lines gets 2.10, which is why t.vTotTrib is 4 × 2.10 = 8.40.
    for (TDetCollectionItem &det : nfe.Det)
        det.Imposto.vTotTrib = D("2.10");

    TICMSTot &t = nfe.Total.ICMSTot;
    // vProd sums the four lines: 10.00 + 10.00 + 26.97 + 25.50 = 72.47. vNF takes off the 1.00
    // discount, giving 71.47.
    t.vProd = D("72.47");
    t.vDesc = D("1.00");
    t.vNF = D("71.47");
    t.vPIS = D("0.17");
    t.vCOFINS = D("0.76");
    t.vTotTrib = D("8.40");
    // Under Simples only d carries ICMS, so base and tax are its 25.50 and 1.79. The normal regime
    // sums a and b instead: 10.00 + 6.00 = 16.00 and 1.80 + 1.08 = 2.88.
    if (simples) {
        t.vBC = D("25.50");
        t.vICMS = D("1.79");
    } else {
        t.vBC = D("16.00");
        t.vICMS = D("2.88");
    }
    nfe.Transp.modFrete = mfSemFrete;

    // The payments exceed vNF: 41.47 by card plus 50.00 in cash makes 91.47. The difference, 91.47
    // − 71.47, is the 20.00 stored as vTroco.
    TpagCollectionItem *cartao = nfe.pag.New();
    cartao->tPag = fpCartaoCredito;
    cartao->vPag = D("41.47");
    cartao->tpIntegra = tiPagNaoIntegrado;
    cartao->CNPJ = QStringLiteral("01027058000191");
    cartao->tBand = bcMasterCard;
    cartao->cAut = QStringLiteral("123456");
    TpagCollectionItem *dinheiro = nfe.pag.New();
    dinheiro->tPag = fpDinheiro;
    dinheiro->vPag = D("50.00");
    nfe.pag.vTroco = D("20.00");
    nfe.InfAdic.infCpl = QStringLiteral("Obrigado pela preferência");
}

// A model-55 note with the other groups: references, parties and places, transport, billing,
// IPI, import, PIS/COFINS by quantity and by substitution, interstate sharing, fuel, batches.
inline void NotaNFe55(TNFe &nfe)
{
    // Starts from the shared issuer, then overrides serie and idDest. The totals below assume nfe
    // holds no lines yet.
    Emitente(nfe, crtRegimeNormal);
    nfe.Ide.modelo = 55;
    nfe.Ide.serie = 2;
    nfe.Ide.tpImp = tiRetrato;
    nfe.Ide.tpAmb = taHomologacao;
    nfe.Ide.idDest = doInterestadual;
    nfe.Ide.indFinal = cfNao;
    nfe.Ide.indPres = pcTeleatendimento;
    nfe.Ide.dSaiEnt = Momento().addSecs(3600);
    TNFrefCollectionItem *ref = nfe.Ide.NFref.New();
    // MontarChaveAcesso builds the referenced access key from fixed arguments and a date derived
    // from Momento, so the key is the same on every run.
    ref->refNFe = MontarChaveAcesso(35, QStringLiteral("11222333000181"), 1, Momento().addDays(-9), 100, 1,
                                    10203040, 55);
    // Three references of different kinds, each in its own NFref item: an access key, a paper note
    // and a fiscal-printer coupon.
    TNFrefCollectionItem *refNF = nfe.Ide.NFref.New();
    refNF->RefNF.cUF = 35;
    refNF->RefNF.AAMM = QStringLiteral("2401");
    refNF->RefNF.CNPJ = QStringLiteral("11222333000181");
    refNF->RefNF.modelo = 1;
    refNF->RefNF.serie = 1;
    refNF->RefNF.nNF = 55;
    TNFrefCollectionItem *refECF = nfe.Ide.NFref.New();
    refECF->RefECF.modelo = ECFModRef2D;
    refECF->RefECF.nECF = QStringLiteral("1");
    refECF->RefECF.nCOO = QStringLiteral("4321");

    TDest &dest = nfe.Dest;
    dest.CNPJCPF = QStringLiteral("04.252.011/0001-10");
    dest.xNome = QStringLiteral("DISTRIBUIDORA EXEMPLO S/A");
    dest.EnderDest.xLgr = QStringLiteral("AVENIDA BRASIL");
    dest.EnderDest.nro = QStringLiteral("1500");
    dest.EnderDest.xCpl = QStringLiteral("GALPAO 3");
    dest.EnderDest.xBairro = QStringLiteral("JARDIM AMERICA");
    dest.EnderDest.cMun = 3304557;
    dest.EnderDest.xMun = QStringLiteral("RIO DE JANEIRO");
    dest.EnderDest.UF = QStringLiteral("RJ");
    dest.EnderDest.CEP = 20040002;
    dest.EnderDest.fone = QStringLiteral("21 2222-3333");
    dest.indIEDest = inContribuinte;
    dest.IE = QStringLiteral("86.123.456");
    dest.Email = QStringLiteral("compras@exemplo.com.br");
    nfe.Entrega.CNPJCPF = QStringLiteral("04252011000110");
    nfe.Entrega.xNome = QStringLiteral("DEPOSITO EXEMPLO");
    nfe.Entrega.xLgr = QStringLiteral("RUA DO PORTO");
    nfe.Entrega.nro = QStringLiteral("12");
    nfe.Entrega.xBairro = QStringLiteral("SAUDE");
    nfe.Entrega.cMun = 3304557;
    nfe.Entrega.xMun = QStringLiteral("RIO DE JANEIRO");
    nfe.Entrega.UF = QStringLiteral("RJ");
    nfe.autXML.New()->CNPJCPF = QStringLiteral("11222333000181");

    // 1: CST 10 with ST and FCP-ST; taxed IPI by rate; PIS/COFINS by quantity; batches.
    TDetCollectionItem *a = Item(nfe, "A10", "VINHO TINTO 750ML", "12", 30.0, "360.00");
    a->Prod.CFOP = QStringLiteral("6403");
    a->Prod.NCM = QStringLiteral("22042100");
    a->Prod.CEST = QStringLiteral("0200900");
    a->Prod.indEscala = ieRelevante;
    // A single batch that covers the whole quantity, 12 of 12.
    TRastroCollectionItem *lote = a->Prod.rastro.New();
    lote->nLote = QStringLiteral("L2024-05");
    lote->qLote = D("12");
    lote->dFab = QDateTime(QDate(2024, 1, 10), QTime(0, 0));
    lote->dVal = QDateTime(QDate(2027, 1, 10), QTime(0, 0));
    TICMS &ia = a->Imposto.ICMS;
    ia.CST = cst10;
    ia.modBC = dbiValorOperacao;
    ia.vBC = D("360.00");
    ia.pICMS = D("12");
    // 360.00 × 12 % = 43.20.
    ia.vICMS = D("43.20");
    ia.modBCST = dbisMargemValorAgregado;
    ia.pMVAST = D("29.04");
    // The ST base applies the MVA to the product value alone: 360.00 × 1.2904 = 464.544, stored as
    // 464.54.
    ia.vBCST = D("464.54");
    ia.pICMSST = D("20");
    // The ST rate on that base, minus own ICMS: 464.54 × 20 % = 92.908, less 43.20 = 49.708,
    // rounded to 49.71. FCP-ST is 464.54 × 2 % = 9.29.
    ia.vICMSST = D("49.71");
    ia.vBCFCPST = D("464.54");
    ia.pFCPST = D("2");
    ia.vFCPST = D("9.29");
    ia.UFST = QStringLiteral("RJ"); // sharing fields do not belong in ICMS10: left out
    a->Imposto.IPI.CST = ipi50;
    a->Imposto.IPI.vBC = D("360.00");
    a->Imposto.IPI.pIPI = D("10");
    // 360.00 × 10 % = 36.00, which is carried into vNF.
    a->Imposto.IPI.vIPI = D("36.00");
    a->Imposto.PIS.CST = pis03;
    a->Imposto.PIS.qBCProd = D("12");
    a->Imposto.PIS.vAliqProd = D("0.1234");
    // Taxed per unit: 12 × 0.1234 = 1.4808, giving 1.48. COFINS is 12 × 0.5678 = 6.8136, giving
    // 6.81.
    a->Imposto.PIS.vPIS = D("1.48");
    a->Imposto.COFINS.CST = cof03;
    a->Imposto.COFINS.qBCProd = D("12");
    a->Imposto.COFINS.vAliqProd = D("0.5678");
    a->Imposto.COFINS.vCOFINS = D("6.81");
    a->Imposto.ICMSUFDest.vBCUFDest = D("360.00");
    a->Imposto.ICMSUFDest.vBCFCPUFDest = D("360.00");
    a->Imposto.ICMSUFDest.pFCPUFDest = D("2");
    a->Imposto.ICMSUFDest.pICMSUFDest = D("20");
    a->Imposto.ICMSUFDest.pICMSInter = D("12");
    a->Imposto.ICMSUFDest.pICMSInterPart = D("100");
    a->Imposto.ICMSUFDest.vFCPUFDest = D("7.20");
    // FCP is 360.00 × 2 % = 7.20. The rate gap is (20 % − 12 %) × 360.00 = 28.80, all of it to the
    // destination because the share is 100.
    a->Imposto.ICMSUFDest.vICMSUFDest = D("28.80");

    // 2: imported item, CST 90 with ST, IPI not taxed, II with a DI, PISST and COFINSST.
    TDetCollectionItem *b = Item(nfe, "B90", "PECA IMPORTADA", "2", 150.0, "300.00");
    b->Prod.CFOP = QStringLiteral("6102");
    b->Prod.xPed = QStringLiteral("PED-778");
    b->Prod.nItemPed = QStringLiteral("3");
    TDICollectionItem *di = b->Prod.DI.New();
    // Unlike every other value here, the first two characters come from the current year,
    // zero-padded ("07" for a year ending in 7). Ten fixed digits follow, 12 characters in all, so
    // this field changes with the day the test runs.
    di->nDi = QStringLiteral("%1").arg(QDate::currentDate().year() % 100, 2, 10, QChar(u'0'))
                + QStringLiteral("1234567890");
    di->dDi = QDateTime(QDate(2024, 4, 2), QTime(0, 0));
    di->xLocDesemb = QStringLiteral("PORTO DE SANTOS");
    di->UFDesemb = QStringLiteral("SP");
    di->dDesemb = QDateTime(QDate(2024, 4, 5), QTime(0, 0));
    di->tpViaTransp = tvMaritima;
    di->vAFRMM = D("12.50");
    di->tpIntermedio = tiContaPropria;
    di->cExportador = QStringLiteral("EXP-01");
    TAdiCollectionItem *adi = di->adi.New();
    adi->nAdicao = 1;
    adi->nSeqAdi = 1;
    adi->cFabricante = QStringLiteral("FAB-9");
    TICMS &ib = b->Imposto.ICMS;
    ib.orig = oeEstrangeiraAdquiridaBrasil;
    ib.CST = cst90;
    ib.modBC = dbiValorOperacao;
    ib.vBC = D("300.00");
    ib.pICMS = D("4");
    // 300.00 × 4 % = 12.00. ST is 390.00 × 18 % = 70.20, less 12.00 = 58.20. No MVA percentage is
    // set on this line.
    ib.vICMS = D("12.00");
    ib.modBCST = dbisMargemValorAgregado;
    ib.vBCST = D("390.00");
    ib.pICMSST = D("18");
    ib.vICMSST = D("58.20");
    b->Imposto.IPI.CST = ipi53;
    b->Imposto.II.vBc = D("280.00");
    b->Imposto.II.vII = D("20.00");
    b->Imposto.PIS.CST = pis01;
    b->Imposto.PIS.vBC = D("300.00");
    b->Imposto.PIS.pPIS = D("1.65");
    b->Imposto.PIS.vPIS = D("4.95");
    b->Imposto.PISST.vBc = D("300.00");
    b->Imposto.PISST.pPis = D("0.65");
    // ST PIS is 300.00 × 0.65 % = 1.95 and COFINSST is 300.00 × 3 % = 9.00. Neither is counted in
    // t.vPIS or t.vCOFINS.
    b->Imposto.PISST.vPIS = D("1.95");
    b->Imposto.COFINS.CST = cof01;
    b->Imposto.COFINS.vBC = D("300.00");
    b->Imposto.COFINS.pCOFINS = D("7.6");
    b->Imposto.COFINS.vCOFINS = D("22.80");
    b->Imposto.COFINSST.vBC = D("300.00");
    b->Imposto.COFINSST.pCOFINS = D("3");
    b->Imposto.COFINSST.vCOFINS = D("9.00");

    // 3: fuel with a pump totaliser; CST 70 with relief; onward-ST item; CST 51.
    TDetCollectionItem *c = Item(nfe, "C70", "GASOLINA COMUM", "40.5", 5.899, "238.91");
    c->Prod.uCom = QStringLiteral("L");
    c->Prod.uTrib = QStringLiteral("L");
    c->Prod.NCM = QStringLiteral("27101259");
    // The quantity and price give 40.5 × 5.899 = 238.9095, passed to Item as 238.91.
    c->Prod.comb.cProdANP = 320102001;
    c->Prod.comb.descANP = QStringLiteral("GASOLINA C COMUM");
    c->Prod.comb.UFcons = QStringLiteral("SP");
    c->Prod.comb.encerrante.nBico = 3;
    c->Prod.comb.encerrante.nTanque = 1;
    c->Prod.comb.encerrante.vEncIni = D("1000.000");
    // The pump totaliser advances by 1040.500 − 1000.000 = 40.5, the same as the quantity sold.
    c->Prod.comb.encerrante.vEncFin = D("1040.500");
    TICMS &ic = c->Imposto.ICMS;
    ic.CST = cst70;
    ic.modBC = dbiValorOperacao;
    ic.pRedBC = D("10");
    // 238.91 reduced by 10 % is 215.019, stored as 215.02; then 215.02 × 12 % = 25.8024, rounded
    // to 25.80.
    ic.vBC = D("215.02");
    ic.pICMS = D("12");
    ic.vICMS = D("25.80");
    ic.modBCST = dbisMargemValorAgregado;
    ic.vBCST = D("250.00");
    ic.pICMSST = D("25");
    // 250.00 × 25 % = 62.50, less own ICMS of 25.80 = 36.70.
    ic.vICMSST = D("36.70");
    ic.vICMSDeson = D("2.58");
    ic.motDesICMS = mdiOutros;
    c->Imposto.PIS.CST = pis04;
    c->Imposto.COFINS.CST = cof04;

    TDetCollectionItem *d = Item(nfe, "D60", "OLEO LUBRIFICANTE", "1", 45.0, "45.00");
    d->Imposto.ICMS.CST = cstRep60;
    // These retained-ST values are not added into any of the note totals below.
    d->Imposto.ICMS.vBCSTRet = D("45.00");
    d->Imposto.ICMS.vICMSSTRet = D("8.10");
    d->Imposto.ICMS.vBCSTDest = D("45.00");
    d->Imposto.ICMS.vICMSSTDest = D("9.00");
    d->Imposto.PIS.CST = pis49;
    d->Imposto.COFINS.CST = cof49;

    TDetCollectionItem *e = Item(nfe, "E51", "MILHO EM GRAO", "100", 1.2, "120.00");
    e->infAdProd = QStringLiteral("Diferimento parcial");
    TICMS &ie = e->Imposto.ICMS;
    ie.CST = cst51;
    ie.modBC = dbiValorOperacao;
    ie.pRedBC = D("0");
    ie.vBC = D("120.00");
    ie.pICMS = D("12");
    // 120.00 × 12 % = 14.40 for the operation. 33.3333 % of that is deferred, 4.80, which leaves
    // vICMS at 14.40 − 4.80 = 9.60.
    ie.vICMSOp = D("14.40");
    ie.pDif = D("33.3333");
    ie.vICMSDif = D("4.80");
    ie.vICMS = D("9.60");
    e->Imposto.PIS.CST = pis08;
    e->Imposto.COFINS.CST = cof08;

    TICMSTot &t = nfe.Total.ICMSTot;
    // Line sums: vBC is 360.00 + 300.00 + 215.02 + 120.00 = 995.02, and vICMS is 43.20 + 12.00 +
    // 25.80 + 9.60 = 90.60.
    t.vBC = D("995.02");
    t.vICMS = D("90.60");
    t.vICMSDeson = D("2.58");
    t.vFCPUFDest = D("7.20");
    t.vICMSUFDest = D("28.80");
    // vBCST is 464.54 + 390.00 + 250.00 = 1104.54, and vST is 49.71 + 58.20 + 36.70 = 144.61.
    t.vBCST = D("1104.54");
    t.vST = D("144.61");
    t.vFCPST = D("9.29");
    t.vProd = D("1063.91");
    t.vFrete = D("0");
    t.vII = D("20.00");
    t.vIPI = D("36.00");
    // Only PIS and COFINS proper are summed: 1.48 + 4.95 = 6.43 and 6.81 + 22.80 = 29.61.
    t.vPIS = D("6.43");
    t.vCOFINS = D("29.61");
    // 1063.91 products + 144.61 ST + 9.29 FCP-ST + 20.00 II + 36.00 IPI = 1273.81. The interstate
    // sharing values and vICMSDeson are not added.
    t.vNF = D("1273.81");
    nfe.Total.retTrib.vRetPIS = D("1.10");

    TTransp &tr = nfe.Transp;
    tr.modFrete = mfContaDestinatario;
    tr.Transporta.CNPJCPF = QStringLiteral("60.701.190/0001-04");
    tr.Transporta.xNome = QStringLiteral("TRANSPORTES RAPIDOS LTDA");
    tr.Transporta.IE = QStringLiteral("ISENTO");
    tr.Transporta.xEnder = QStringLiteral("RODOVIA DUTRA KM 10");
    tr.Transporta.xMun = QStringLiteral("GUARULHOS");
    tr.Transporta.UF = QStringLiteral("SP");
    tr.veicTransp.placa = QStringLiteral("ABC1D23");
    tr.veicTransp.UF = QStringLiteral("SP");
    tr.veicTransp.RNTC = QStringLiteral("12345678");
    TreboqueCollectionItem *reb = tr.Reboque.New();
    reb->placa = QStringLiteral("XYZ9A87");
    reb->UF = QStringLiteral("SP");
    TVolCollectionItem *vol = tr.Vol.New();
    vol->qVol = 15;
    vol->esp = QStringLiteral("CAIXA");
    vol->marca = QStringLiteral("CORVANE");
    vol->pesoL = D("120.5");
    vol->pesoB = D("130.25");
    vol->Lacres.New()->nLacre = QStringLiteral("LAC-001");
    vol->Lacres.New()->nLacre = QStringLiteral("LAC-002");

    nfe.Cobr.Fat.nFat = QStringLiteral("FAT-1234");
    // Billing repeats vNF with a zero discount, so vOrig equals vLiq.
    nfe.Cobr.Fat.vOrig = D("1273.81");
    nfe.Cobr.Fat.vDesc = D("0");
    nfe.Cobr.Fat.vLiq = D("1273.81");
    // Two instalments, "001" and "002", due in month 5 + i. They sum to 636.90 + 636.91 = 1273.81,
    // with the odd cent on the second.
    for (int i = 1; i <= 2; ++i) {
        TDupCollectionItem *dup = nfe.Cobr.Dup.New();
        dup->nDup = QStringLiteral("00%1").arg(i);
        dup->dVenc = QDateTime(QDate(2024, 5 + i, 10), QTime(0, 0));
        dup->vDup = i == 1 ? D("636.90") : D("636.91");
    }
    TpagCollectionItem *boleto = nfe.pag.New();
    boleto->indPag = ipPrazo;
    boleto->tPag = fpBoletoBancario;
    // A single deferred payment equal to vNF, so no change is recorded.
    boleto->vPag = D("1273.81");

    nfe.InfAdic.infAdFisco = QStringLiteral("ICMS ST recolhido conforme protocolo");
    // The angle brackets, ampersand and accented letter make the writer escape and encode this
    // text, and the reader restore it.
    nfe.InfAdic.infCpl = QStringLiteral("Pedido PED-778 <urgente> & frágil");
    TobsContCollectionItem *oc = nfe.InfAdic.obsCont.New();
    oc->xCampo = QStringLiteral("Vendedor");
    oc->xTexto = QStringLiteral("MARIA");
    TobsFiscoCollectionItem *of = nfe.InfAdic.obsFisco.New();
    of->xCampo = QStringLiteral("Regime");
    of->xTexto = QStringLiteral("Especial 123");
    TprocRefCollectionItem *pr = nfe.InfAdic.procRef.New();
    pr->nProc = QStringLiteral("PROC-2024-1");
    pr->indProc = ipJusticaFederal;
    nfe.compra.xPed = QStringLiteral("PED-778");
    nfe.compra.xCont = QStringLiteral("CONTRATO 9");
}

} // namespace corvane::nfce::teste
