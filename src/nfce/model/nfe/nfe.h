// TNFe: the in-memory form of one NF-e / NFC-e (layout 4.00, also 2.00 to 3.10).
//
// One class per XML group, holding that group's fields under their layout names; the values are
// stored unformatted (the writer TNFeW formats them, the reader TNFeR parses them). The tree holds
// data only: no validation, no formatting, no XML.
//
// Field types: text (QString), integer (int), amount (Decimal4: exact, four decimal places),
// double (unit prices, cane quantities, the layout version), date-time (QDateTime; an invalid
// QDateTime is the zero date-time that means "not set") and the enumerations of the converters.
// A new object has empty texts, zero numbers, unset date-times and every enumeration at its first
// value, except for the defaults stated beside a field.
//
// Groups are plain members created with their parent; repeated groups are TColecao lists whose
// entries only the list creates (New/Add). Assign (and copying) copies the whole subtree: two
// trees never share an object.
#pragma once

#include "core/decimal4.h"
#include "nfce/model/enums/conversao.h"
#include "nfce/model/nfe/colecao.h"
#include "nfce/model/procnfe.h"
#include "nfce/model/signature.h"

#include <QDateTime>
#include <QString>

namespace corvane::nfce {

// The note's amounts are the ground's exact decimals.
using core::Decimal4;

// Every group class offers Assign (a deep copy of the source).
#define CORVANE_NFE_ASSIGN(Class) \
    void Assign(const Class &source) { *this = source; }

// ---------------------------------------------------------------------------------------------
// Root attributes, identification and referenced documents

class TInfNFe
{
public:
    QString ID; // "NFe" + the 44-digit access key (set by the writer and the reader)

    // The layout version; 2 while the stored value is 0 or less (an unset version counts as 2.00).
    double Versao() const { return m_versao <= 0 ? 2.0 : m_versao; }
    void setVersao(double versao) { m_versao = versao; }
    // versao="4.00": the version attribute of the infNFe tag, two decimals and "." always.
    QString VersaoStr() const;
    // The four characters of the version inside VersaoStr ("4.00").
    QString VersaoTexto() const;

    CORVANE_NFE_ASSIGN(TInfNFe)

private:
    double m_versao = 0;
};

class TRefNF
{
public:
    int cUF = 0;
    QString AAMM;
    QString CNPJ;
    int modelo = 0; // XML mod
    int serie = 0;
    int nNF = 0;
    CORVANE_NFE_ASSIGN(TRefNF)
};

class TRefNFP
{
public:
    int cUF = 0;
    QString AAMM;
    QString CNPJCPF; // XML CNPJ or CPF
    QString IE;
    QString modelo; // XML mod
    int serie = 0;
    int nNF = 0;
    CORVANE_NFE_ASSIGN(TRefNFP)
};

class TRefECF
{
public:
    TECFModRef modelo = ECFModRefVazio; // XML mod
    QString nECF;
    QString nCOO;
    CORVANE_NFE_ASSIGN(TRefECF)
};

class TNFrefCollectionItem
{
public:
    QString refNFe;
    QString refCTe;
    TRefNF RefNF;
    TRefNFP RefNFP;
    TRefECF RefECF;
    CORVANE_NFE_ASSIGN(TNFrefCollectionItem)
};
using TNFrefCollection = TColecao<TNFrefCollectionItem>;

class TIde
{
public:
    int cUF = 0;
    int cNF = 0; // 0: a random code at the next writing; -2: the code 00000000
    QString natOp;
    TIndicadorPagamento indPag = ipVista;
    int modelo = 0; // XML mod
    int serie = 0;
    int nNF = 0;
    QDateTime dEmi;    // XML dhEmi (dEmi before 3.10)
    QDateTime dSaiEnt; // XML dhSaiEnt (dSaiEnt before 3.10)
    QDateTime hSaiEnt; // time of exit, layouts before 3.10
    TTipoNFe tpNF = tnEntrada;
    TDestinoOperacao idDest = doInterna;
    int cMunFG = 0;
    TNFrefCollection NFref;
    TTipoImpressao tpImp = tiSemGeracao;
    TTipoEmissao tpEmis = teNormal;
    int cDV = 0;
    TTipoAmbiente tpAmb = taProducao;
    TFinalidadeNFe finNFe = fnNormal;
    TConsumidorFinal indFinal = cfNao;
    TPresencaComprador indPres = pcNao;
    // Intermediary indicator (layout 4.00): "" not written, "0" the shop's own sale, "1" through a
    // third party's platform. Required by the authorities for indPres 2, 3, 4 and 9.
    QString indIntermed;
    TProcessoEmissao procEmi = peAplicativoContribuinte;
    QString verProc;
    QDateTime dhCont;
    QString xJust;
    CORVANE_NFE_ASSIGN(TIde)
};

// ---------------------------------------------------------------------------------------------
// Parties and places

// enderEmit and enderDest share their fields.
class TEndereco
{
public:
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    QString UF;
    int CEP = 0;
    int cPais = 0;
    QString xPais;
    QString fone;
};

class TenderEmit : public TEndereco
{
public:
    CORVANE_NFE_ASSIGN(TenderEmit)
};

class TenderDest : public TEndereco
{
public:
    CORVANE_NFE_ASSIGN(TenderDest)
};

class TEmit
{
public:
    QString CNPJCPF; // XML CNPJ or CPF, by digit count
    QString xNome;
    QString xFant;
    TenderEmit EnderEmit;
    QString IE;
    QString IEST;
    QString IM;
    QString CNAE;
    TCRT CRT = crtRegimeNormal;
    CORVANE_NFE_ASSIGN(TEmit)
};

class TAvulsa
{
public:
    QString CNPJ; // when filled, the key carries it in place of the issuer's document
    QString xOrgao;
    QString matr;
    QString xAgente;
    QString fone;
    QString UF;
    QString nDAR;
    QDateTime dEmi;
    Decimal4 vDAR;
    QString repEmi;
    QDateTime dPag;
    CORVANE_NFE_ASSIGN(TAvulsa)
};

class TDest
{
public:
    QString CNPJCPF; // XML CNPJ or CPF
    QString idEstrangeiro;
    QString xNome;
    TenderDest EnderDest;
    TindIEDest indIEDest = inContribuinte;
    QString IE;
    QString ISUF;
    QString IM;
    QString Email; // XML email
    CORVANE_NFE_ASSIGN(TDest)
};

// retirada and entrega share their fields.
class TLocal
{
public:
    QString CNPJCPF; // XML CNPJ or CPF
    QString xNome;
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    QString UF;
    int CEP = 0;
    int cPais = 0;
    QString xPais;
    QString fone;
    QString Email; // XML email
    QString IE;
};

class TRetirada : public TLocal
{
public:
    CORVANE_NFE_ASSIGN(TRetirada)
};

class TEntrega : public TLocal
{
public:
    CORVANE_NFE_ASSIGN(TEntrega)
};

class TautXMLCollectionItem
{
public:
    QString CNPJCPF; // XML CNPJ or CPF
    CORVANE_NFE_ASSIGN(TautXMLCollectionItem)
};
using TautXMLCollection = TColecao<TautXMLCollectionItem>;

// ---------------------------------------------------------------------------------------------
// Items: product

class TNVECollectionItem
{
public:
    QString NVE;
    CORVANE_NFE_ASSIGN(TNVECollectionItem)
};
using TNVECollection = TColecao<TNVECollectionItem>;

class TAdiCollectionItem
{
public:
    int nAdicao = 0;
    int nSeqAdi = 0; // XML nSeqAdic
    QString cFabricante;
    Decimal4 vDescDI;
    QString nDraw;
    CORVANE_NFE_ASSIGN(TAdiCollectionItem)
};
using TAdiCollection = TColecao<TAdiCollectionItem>;

class TDICollectionItem
{
public:
    QString nDi; // XML nDI
    QDateTime dDi; // XML dDI
    QString xLocDesemb;
    QString UFDesemb;
    QDateTime dDesemb;
    TTipoViaTransp tpViaTransp = tvMaritima;
    Decimal4 vAFRMM;
    TTipoIntermedio tpIntermedio = tiContaPropria;
    QString CNPJ;
    QString UFTerceiro;
    QString cExportador;
    TAdiCollection adi;
    CORVANE_NFE_ASSIGN(TDICollectionItem)
};
using TDICollection = TColecao<TDICollectionItem>;

class TdetExportCollectionItem
{
public:
    QString nDraw;
    QString nRE;    // exportInd
    QString chNFe;  // exportInd
    Decimal4 qExport; // exportInd
    CORVANE_NFE_ASSIGN(TdetExportCollectionItem)
};
using TdetExportCollection = TColecao<TdetExportCollectionItem>;

class TRastroCollectionItem
{
public:
    QString nLote;
    Decimal4 qLote;
    QDateTime dFab;
    QDateTime dVal;
    QString cAgreg;
    CORVANE_NFE_ASSIGN(TRastroCollectionItem)
};
using TRastroCollection = TColecao<TRastroCollectionItem>;

class TmedCollectionItem
{
public:
    QString cProdANVISA;
    QString xMotivoIsencao;
    QString nLote;
    Decimal4 qLote;
    QDateTime dFab;
    QDateTime dVal;
    Decimal4 vPMC;
    CORVANE_NFE_ASSIGN(TmedCollectionItem)
};
using TmedCollection = TColecao<TmedCollectionItem>;

class TarmaCollectionItem
{
public:
    TTipoArma tpArma = taUsoPermitido;
    QString nSerie;
    QString nCano;
    QString descr;
    CORVANE_NFE_ASSIGN(TarmaCollectionItem)
};
using TarmaCollection = TColecao<TarmaCollectionItem>;

class TveicProd
{
public:
    TTipoOperacao tpOP = toVendaConcessionaria; // XML tpOp
    QString chassi;
    QString cCor;
    QString xCor;
    QString pot;
    QString Cilin; // XML cilin
    QString pesoL;
    QString pesoB;
    QString nSerie;
    QString tpComb;
    QString nMotor;
    QString CMT;
    QString dist;
    int anoMod = 0;
    int anoFab = 0;
    QString tpPint;
    int tpVeic = 0;
    int espVeic = 0;
    QString VIN;
    TCondicaoVeiculo condVeic = cvAcabado;
    QString cMod;
    QString cCorDENATRAN;
    int lota = 0;
    int tpRest = 0;

    // Printed name of the fuel code ("02" gives "02 - GASOLINA"); tpComb itself for an unknown code.
    QString CombDescricao() const;

    CORVANE_NFE_ASSIGN(TveicProd)
};

class TCIDE
{
public:
    Decimal4 qBCProd;
    Decimal4 vAliqProd;
    Decimal4 vCIDE;
    CORVANE_NFE_ASSIGN(TCIDE)
};

class TICMSComb
{
public:
    Decimal4 vBCICMS;
    Decimal4 vICMS;
    Decimal4 vBCICMSST;
    Decimal4 vICMSST;
    CORVANE_NFE_ASSIGN(TICMSComb)
};

class TICMSInter
{
public:
    Decimal4 vBCICMSSTDest;
    Decimal4 vICMSSTDest;
    CORVANE_NFE_ASSIGN(TICMSInter)
};

class TICMSCons
{
public:
    Decimal4 vBCICMSSTCons;
    Decimal4 vICMSSTCons;
    QString UFcons; // XML UFCons
    CORVANE_NFE_ASSIGN(TICMSCons)
};

class Tencerrante
{
public:
    int nBico = 0;
    int nBomba = 0;
    int nTanque = 0;
    Decimal4 vEncIni;
    Decimal4 vEncFin;
    CORVANE_NFE_ASSIGN(Tencerrante)
};

class TComb
{
public:
    int cProdANP = 0;
    Decimal4 pMixGN;
    QString descANP;
    Decimal4 pGLP;
    Decimal4 pGNn;
    Decimal4 pGNi;
    Decimal4 vPart;
    QString CODIF;
    Decimal4 qTemp;
    QString UFcons; // XML UFCons
    TCIDE CIDE;
    TICMSComb ICMS;
    TICMSInter ICMSInter;
    TICMSCons ICMSCons;
    Tencerrante encerrante;
    CORVANE_NFE_ASSIGN(TComb)
};

class TProd
{
public:
    QString cProd;
    int nItem = 0; // the nItem attribute of det
    QString cEAN;
    QString xProd;
    QString NCM;
    TNVECollection NVE;
    QString EXTIPI;
    QString CFOP;
    QString uCom;
    Decimal4 qCom;
    double vUnCom = 0;
    Decimal4 vProd;
    QString cEANTrib;
    QString uTrib;
    Decimal4 qTrib;
    double vUnTrib = 0;
    Decimal4 vFrete;
    Decimal4 vSeg;
    Decimal4 vDesc;
    Decimal4 vOutro;
    TIndicadorTotal IndTot = itSomaTotalNFe; // XML indTot
    TDICollection DI;
    QString xPed;
    QString nItemPed;
    TdetExportCollection detExport;
    TRastroCollection rastro;
    TveicProd veicProd;
    TmedCollection med;
    TarmaCollection arma;
    TComb comb;
    QString nRECOPI;
    QString nFCI;
    QString CEST;
    TIndEscala indEscala = ieNenhum;
    QString CNPJFab;
    QString cBenef;
    CORVANE_NFE_ASSIGN(TProd)
};

// ---------------------------------------------------------------------------------------------
// Items: taxes

// The inner ICMS group follows from CST (normal regime) or CSOSN (Simples Nacional issuer).
// cstPart10/cstPart90 stand for the ICMSPart group, cstRep41/cstRep60 for the ICMSST group.
class TICMS
{
public:
    TOrigemMercadoria orig = oeNacional;
    TCSTIcms CST = cst00;
    TCSOSNIcms CSOSN = csosnVazio;
    TDeterminacaoBaseIcms modBC = dbiMargemValorAgregado;
    Decimal4 pRedBC, vBC, pICMS, vICMS;
    TDeterminacaoBaseIcmsST modBCST = dbisPrecoTabelado;
    Decimal4 pMVAST, pRedBCST, vBCST, pICMSST, vICMSST;
    QString UFST;
    Decimal4 pBCOp, vBCSTRet, vICMSSTRet;
    TMotivoDesoneracaoICMS motDesICMS = mdiTaxi;
    Decimal4 pCredSN, vCredICMSSN, vBCSTDest, vICMSSTDest, vICMSDeson, vICMSOp, pDif, vICMSDif;
    Decimal4 vBCFCP, pFCP, vFCP, vBCFCPST, pFCPST, vFCPST, vBCFCPSTRet, pFCPSTRet, vFCPSTRet;
    Decimal4 pST, pRedBCEfet, vBCEfet, pICMSEfet, vICMSEfet, vICMSSubstituto;
    CORVANE_NFE_ASSIGN(TICMS)
};

class TIPI
{
public:
    QString clEnq;
    QString CNPJProd;
    QString cSelo;
    int qSelo = 0;
    QString cEnq;
    TCstIpi CST = ipi00;
    Decimal4 vBC, qUnid, vUnid, pIPI, vIPI;
    CORVANE_NFE_ASSIGN(TIPI)
};

class TII
{
public:
    Decimal4 vBc; // XML vBC
    Decimal4 vDespAdu, vII, vIOF;
    CORVANE_NFE_ASSIGN(TII)
};

class TPIS
{
public:
    TCstPis CST = pis01;
    Decimal4 vBC, pPIS, vPIS, qBCProd, vAliqProd;
    CORVANE_NFE_ASSIGN(TPIS)
};

class TPISST
{
public:
    Decimal4 vBc;  // XML vBC
    Decimal4 pPis; // XML pPIS
    Decimal4 qBCProd, vAliqProd, vPIS;
    CORVANE_NFE_ASSIGN(TPISST)
};

class TCOFINS
{
public:
    TCstCofins CST = cof01;
    Decimal4 vBC, pCOFINS, vCOFINS, vBCProd, vAliqProd, qBCProd; // vBCProd: no layout field
    CORVANE_NFE_ASSIGN(TCOFINS)
};

class TCOFINSST
{
public:
    Decimal4 vBC, pCOFINS, qBCProd, vAliqProd, vCOFINS;
    CORVANE_NFE_ASSIGN(TCOFINSST)
};

class TISSQN
{
public:
    Decimal4 vBC, vAliq, vISSQN;
    int cMunFG = 0;
    QString cListServ;
    TISSQNcSitTrib cSitTrib = ISSQNcSitTribVazio;
    Decimal4 vDeducao, vOutro, vDescIncond, vDescCond;
    TindISSRet indISSRet = iirSim;
    Decimal4 vISSRet;
    TindISS indISS = iiExigivel;
    QString cServico;
    int cMun = 0;
    int cPais = 0;
    QString nProcesso;
    TindIncentivo indIncentivo = iiSim;
    CORVANE_NFE_ASSIGN(TISSQN)
};

class TICMSUFDest
{
public:
    Decimal4 vBCUFDest, vBCFCPUFDest, pFCPUFDest, pICMSUFDest, pICMSInter, pICMSInterPart;
    Decimal4 vFCPUFDest, vICMSUFDest, vICMSUFRemet;
    CORVANE_NFE_ASSIGN(TICMSUFDest)
};

class TImposto
{
public:
    Decimal4 vTotTrib;
    TICMS ICMS;
    TIPI IPI;
    TII II;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
    TICMSUFDest ICMSUFDest;
    CORVANE_NFE_ASSIGN(TImposto)
};

class TDetCollectionItem
{
public:
    TProd Prod;
    TImposto Imposto;
    Decimal4 pDevol;    // impostoDevol
    Decimal4 vIPIDevol; // impostoDevol
    QString infAdProd;
    CORVANE_NFE_ASSIGN(TDetCollectionItem)
};
using TDetCollection = TColecao<TDetCollectionItem>;

// ---------------------------------------------------------------------------------------------
// Totals, transport, billing, payment and closing groups

class TICMSTot
{
public:
    Decimal4 vBC, vICMS, vICMSDeson, vFCPUFDest, vICMSUFDest, vICMSUFRemet, vFCP, vBCST, vST;
    Decimal4 vFCPST, vFCPSTRet, vProd, vFrete, vSeg, vDesc, vII, vIPI, vIPIDevol, vPIS, vCOFINS;
    Decimal4 vOutro, vNF, vTotTrib;
    CORVANE_NFE_ASSIGN(TICMSTot)
};

class TISSQNtot
{
public:
    Decimal4 vServ, vBC, vISS, vPIS, vCOFINS;
    QDateTime dCompet;
    Decimal4 vDeducao, vOutro, vDescIncond, vDescCond, vISSRet;
    TRegTribISSQN cRegTrib = RTISSMicroempresaMunicipal;
    CORVANE_NFE_ASSIGN(TISSQNtot)
};

class TretTrib
{
public:
    Decimal4 vRetPIS, vRetCOFINS, vRetCSLL, vBCIRRF, vIRRF, vBCRetPrev, vRetPrev;
    CORVANE_NFE_ASSIGN(TretTrib)
};

class TTotal
{
public:
    TICMSTot ICMSTot;
    TISSQNtot ISSQNtot;
    TretTrib retTrib;
    CORVANE_NFE_ASSIGN(TTotal)
};

class TTransporta
{
public:
    QString CNPJCPF; // XML CNPJ or CPF
    QString xNome;
    QString IE;
    QString xEnder;
    QString xMun;
    QString UF;
    CORVANE_NFE_ASSIGN(TTransporta)
};

class TretTransp
{
public:
    Decimal4 vServ, vBCRet, pICMSRet, vICMSRet;
    QString CFOP;
    int cMunFG = 0;
    CORVANE_NFE_ASSIGN(TretTransp)
};

// veicTransp and reboque share their fields.
class TVeiculo
{
public:
    QString placa;
    QString UF;
    QString RNTC;
};

class TveicTransp : public TVeiculo
{
public:
    CORVANE_NFE_ASSIGN(TveicTransp)
};

class TreboqueCollectionItem : public TVeiculo
{
public:
    CORVANE_NFE_ASSIGN(TreboqueCollectionItem)
};
using TreboqueCollection = TColecao<TreboqueCollectionItem>;

class TLacresCollectionItem
{
public:
    QString nLacre;
    CORVANE_NFE_ASSIGN(TLacresCollectionItem)
};
using TLacresCollection = TColecao<TLacresCollectionItem>;

class TVolCollectionItem
{
public:
    int qVol = 0;
    QString esp;
    QString marca;
    QString nVol;
    Decimal4 pesoL;
    Decimal4 pesoB;
    TLacresCollection Lacres; // XML lacres
    CORVANE_NFE_ASSIGN(TVolCollectionItem)
};
using TVolCollection = TColecao<TVolCollectionItem>;

class TTransp
{
public:
    TModalidadeFrete modFrete = mfContaEmitente;
    TTransporta Transporta;
    TretTransp retTransp;
    TveicTransp veicTransp;
    TVolCollection Vol;           // XML vol
    TreboqueCollection Reboque;   // XML reboque
    QString vagao;
    QString balsa;
    CORVANE_NFE_ASSIGN(TTransp)
};

class TFat
{
public:
    QString nFat;
    Decimal4 vOrig, vDesc, vLiq;
    CORVANE_NFE_ASSIGN(TFat)
};

class TDupCollectionItem
{
public:
    QString nDup;
    QDateTime dVenc;
    Decimal4 vDup;
    CORVANE_NFE_ASSIGN(TDupCollectionItem)
};
using TDupCollection = TColecao<TDupCollectionItem>;

class TCobr
{
public:
    TFat Fat;          // XML fat
    TDupCollection Dup; // XML dup
    CORVANE_NFE_ASSIGN(TCobr)
};

class TpagCollectionItem
{
public:
    TIndicadorPagamento indPag = ipNenhum; // code "": not written
    TFormaPagamento tPag = fpDinheiro;
    QString xPag; // description of the form (layout 4.00, for tPag 99 "outros")
    Decimal4 vPag;
    // card group
    TtpIntegra tpIntegra = tiNaoInformado;
    QString CNPJ;
    TBandeiraCartao tBand = bcVisa;
    QString cAut;
    CORVANE_NFE_ASSIGN(TpagCollectionItem)
};

// The payments (detPag entries from layout 4.00) and the change given to the consumer.
class TpagCollection : public TColecao<TpagCollectionItem>
{
public:
    Decimal4 vTroco;
    CORVANE_NFE_ASSIGN(TpagCollection)
};

class TobsContCollectionItem
{
public:
    QString xCampo; // the xCampo attribute
    QString xTexto;
    CORVANE_NFE_ASSIGN(TobsContCollectionItem)
};
using TobsContCollection = TColecao<TobsContCollectionItem>;

class TobsFiscoCollectionItem
{
public:
    QString xCampo; // the xCampo attribute
    QString xTexto;
    CORVANE_NFE_ASSIGN(TobsFiscoCollectionItem)
};
using TobsFiscoCollection = TColecao<TobsFiscoCollectionItem>;

class TprocRefCollectionItem
{
public:
    QString nProc;
    TIndicadorProcesso indProc = ipSEFAZ;
    CORVANE_NFE_ASSIGN(TprocRefCollectionItem)
};
using TprocRefCollection = TColecao<TprocRefCollectionItem>;

class TInfAdic
{
public:
    QString infAdFisco;
    QString infCpl;
    TobsContCollection obsCont;
    TobsFiscoCollection obsFisco;
    TprocRefCollection procRef;
    CORVANE_NFE_ASSIGN(TInfAdic)
};

class TExporta
{
public:
    QString UFembarq; // XML UFEmbarq (layouts before 3.10)
    QString xLocEmbarq;
    QString UFSaidaPais;
    QString xLocExporta;
    QString xLocDespacho;
    CORVANE_NFE_ASSIGN(TExporta)
};

class TCompra
{
public:
    QString xNEmp;
    QString xPed;
    QString xCont;
    CORVANE_NFE_ASSIGN(TCompra)
};

class TForDiaCollectionItem
{
public:
    int dia = 0; // the dia attribute
    Decimal4 qtde;
    CORVANE_NFE_ASSIGN(TForDiaCollectionItem)
};
using TForDiaCollection = TColecao<TForDiaCollectionItem>;

class TDeducCollectionItem
{
public:
    QString xDed;
    Decimal4 vDed;
    CORVANE_NFE_ASSIGN(TDeducCollectionItem)
};
using TDeducCollection = TColecao<TDeducCollectionItem>;

class TCana
{
public:
    QString safra;
    QString ref;
    TForDiaCollection fordia; // XML forDia
    double qTotMes = 0;
    double qTotAnt = 0;
    double qTotGer = 0;
    TDeducCollection deduc;
    Decimal4 vFor, vTotDed, vLiqFor;
    CORVANE_NFE_ASSIGN(TCana)
};

class TinfNFeSupl
{
public:
    QString qrCode;   // the QR-code text, without the CDATA markers
    QString urlChave; // consultation address printed on the DANFE
    CORVANE_NFE_ASSIGN(TinfNFeSupl)
};

class TinfRespTec
{
public:
    QString CNPJ;
    QString xContato;
    QString email;
    QString fone;
    int idCSRT = 0;
    QString hashCSRT;
    CORVANE_NFE_ASSIGN(TinfRespTec)
};

#undef CORVANE_NFE_ASSIGN

// ---------------------------------------------------------------------------------------------
// The root

class TNFe
{
public:
    // The whole tree with its defaults: both addresses in Brazil (1058, "BRASIL"), Emit.CRT
    // crtRegimeNormal, infNFe.Versao unset (reads 2).
    TNFe();
    TNFe(const TNFe &other);
    TNFe &operator=(const TNFe &other);

    TInfNFe infNFe;
    TIde Ide;
    TEmit Emit;
    TAvulsa Avulsa;
    TDest Dest;
    TRetirada Retirada;
    TEntrega Entrega;
    TautXMLCollection autXML;
    TDetCollection Det;
    TTotal Total;
    TTransp Transp;
    TCobr Cobr;
    TpagCollection pag;
    TInfAdic InfAdic;
    TExporta exporta;
    TCompra compra;
    TCana cana;
    TinfNFeSupl infNFeSupl;
    TSignature signature;
    TProcNFe procNFe;
    TinfRespTec infRespTec;

    // Copies the whole tree; the two trees share nothing afterwards.
    void Assign(const TNFe &source);
    // Back to the state of a new tree (every list emptied, every field at its default).
    void Clear();
    // Reads a note (or a signed note, or an nfeProc envelope) into this tree with TNFeR; the tree
    // is cleared first. Throws EFiscalDFeException on a note it cannot read.
    bool SetXMLString(const QString &xml);
};

} // namespace corvane::nfce
