#pragma once

// Enumerations of the note's header, parties and payment, with their code converters.
//
// Every coded field of the note is held as one of these enumerations, never as the raw code.
// Converter conventions (shared by every converter of the model):
//   - <X>ToStr(value) gives the code written in the XML; a value missing from the table gives "".
//   - StrTo<X>(ok, text) compares the text whole and case-insensitively with the table; ok is true
//     when it matched. An unknown code gives the value of the table's FIRST row with ok false.
//   - Nothing raises. Every enumeration has int as its underlying type, so a number cast from stored
//     data is a well-defined value even outside the identifiers (its code is then "").

#include <QString>

enum TTipoAmbiente : int { taProducao, taHomologacao };
QString TpAmbToStr(TTipoAmbiente value);
TTipoAmbiente StrToTpAmb(bool &ok, const QString &text);

enum TTipoEmissao : int {
    teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine
};
QString TpEmisToStr(TTipoEmissao value);
TTipoEmissao StrToTpEmis(bool &ok, const QString &text);

enum TModeloDF : int { moNFe, moNFCe };
QString ModeloDFToStr(TModeloDF value);
TModeloDF StrToModeloDF(bool &ok, const QString &text);
// "NFCe" for moNFCe, "NFe" for every other value; names files and folders of the emission component.
QString ModeloDFToPrefixo(TModeloDF value);

enum TVersaoDF : int { ve200, ve300, ve310, ve400 };
QString VersaoDFToStr(TVersaoDF value);   // "2.00", "3.00", "3.10", "4.00"
double VersaoDFToDbl(TVersaoDF value);    // 2, 3, 3.1, 4; 0 outside the table
// By range: below 3 ve200, below 3.1 ve300, below 4 ve310, else ve400; ok is always set true.
TVersaoDF DblToVersaoDF(bool &ok, double number);

enum TVersaoQrCode : int { veqr000, veqr100, veqr200 };
QString VersaoQrCodeToStr(TVersaoQrCode value);
double VersaoQrCodeToDbl(TVersaoQrCode value);

enum TFinalidadeNFe : int { fnNormal, fnComplementar, fnAjuste, fnDevolucao };
QString FinNFeToStr(TFinalidadeNFe value);
TFinalidadeNFe StrToFinNFe(bool &ok, const QString &text);

enum TTipoNFe : int { tnEntrada, tnSaida };
QString TpNFToStr(TTipoNFe value);
TTipoNFe StrToTpNF(bool &ok, const QString &text);

enum TDestinoOperacao : int { doInterna, doInterestadual, doExterior };
QString IdDestToStr(TDestinoOperacao value);
TDestinoOperacao StrToIdDest(bool &ok, const QString &text);

enum TTipoImpressao : int { tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica };
QString TpImpToStr(TTipoImpressao value);
TTipoImpressao StrToTpImp(bool &ok, const QString &text);

enum TProcessoEmissao : int {
    peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte, peContribuinteAplicativoFisco
};
QString ProcEmiToStr(TProcessoEmissao value);
TProcessoEmissao StrToProcEmi(bool &ok, const QString &text);

enum TConsumidorFinal : int { cfNao, cfConsumidorFinal };
QString IndFinalToStr(TConsumidorFinal value);
TConsumidorFinal StrToIndFinal(bool &ok, const QString &text);

enum TPresencaComprador : int {
    pcNao, pcPresencial, pcInternet, pcTeleatendimento, pcEntregaDomicilio,
    pcPresencialForaEstabelecimento, pcOutros
};
QString IndPresToStr(TPresencaComprador value);
TPresencaComprador StrToIndPres(bool &ok, const QString &text);

// ipNenhum is an indicator not informed: its code is "", and "" reads back as ipNenhum with ok true.
enum TIndicadorPagamento : int { ipVista, ipPrazo, ipOutras, ipNenhum };
QString IndPagToStr(TIndicadorPagamento value);
TIndicadorPagamento StrToIndPag(bool &ok, const QString &text);

enum TFormaPagamento : int {
    fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValeAlimentacao,
    fpValeRefeicao, fpValePresente, fpValeCombustivel, fpDuplicataMercantil, fpBoletoBancario,
    fpSemPagamento, fpOutro
};
QString TPagToStr(TFormaPagamento value);
TFormaPagamento StrToTPag(bool &ok, const QString &text);
QString TPagToDescStr(TFormaPagamento value); // printed by the DANFE's payment lines

enum TBandeiraCartao : int {
    bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub, bcElo, bcHipercard, bcAura,
    bcCabal, bcOutros
};
QString TBandToStr(TBandeiraCartao value);
TBandeiraCartao StrToTBand(bool &ok, const QString &text);
QString TBandToDescStr(TBandeiraCartao value);

enum TtpIntegra : int { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };
QString TpIntegraToStr(TtpIntegra value);
TtpIntegra StrToTpIntegra(bool &ok, const QString &text);

// The CRT table has the rows "" crtRegimeNormal, "1", "2", "3" crtRegimeNormal: CRTToStr(crtRegimeNormal)
// is "3", "" reads back as crtRegimeNormal with ok true, an unknown code gives crtRegimeNormal, ok false.
enum TCRT : int { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal };
QString CRTToStr(TCRT value);
TCRT StrToCRT(bool &ok, const QString &text);

enum TindIEDest : int { inContribuinte, inIsento, inNaoContribuinte };
QString IndIEDestToStr(TindIEDest value);
TindIEDest StrToIndIEDest(bool &ok, const QString &text);

// Two-letter state abbreviation <-> IBGE state code, over the 27 states (AC, AL, AP, AM, BA, CE, DF,
// ES, GO, MA, MT, MS, MG, PA, PB, PR, PE, PI, RJ, RN, RS, RO, RR, SC, SP, SE, TO). UFtoCUF compares
// exactly (letter case matters) and gives -1 for an unknown abbreviation; CUFtoUF gives "" for an
// unknown code. Neither knows the national codes 90 and 91.
int UFtoCUF(const QString &uf);
QString CUFtoUF(int cuf);
