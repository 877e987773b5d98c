#pragma once

// Enumerations of the item details (total indicator, scale, vehicle, weapon, import declaration),
// freight, references, the printed descriptions the DANFE uses for them, and the option enumerations
// of the tag writer and reader, the XML writer and the DANFE. Conventions as in documento.h.

#include "nfce/model/enums/documento.h"

#include <QString>

// The table's first row is itNaoSomaTotalNFe "0", so an unknown code gives itNaoSomaTotalNFe.
enum TIndicadorTotal : int { itSomaTotalNFe, itNaoSomaTotalNFe };
QString IndTotToStr(TIndicadorTotal value);
TIndicadorTotal StrToIndTot(bool &ok, const QString &text);

// ieNenhum has the code "", which reads back as ieNenhum with ok true; "s" and "n" read as "S", "N".
enum TIndEscala : int { ieRelevante, ieNaoRelevante, ieNenhum };
QString IndEscalaToStr(TIndEscala value);
TIndEscala StrToIndEscala(bool &ok, const QString &text);

// Vehicle details.
enum TTipoOperacao : int { toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros };
QString TpOPToStr(TTipoOperacao value);
TTipoOperacao StrToTpOP(bool &ok, const QString &text);
QString TpOPToDescStr(TTipoOperacao value);

enum TCondicaoVeiculo : int { cvAcabado, cvInacabado, cvSemiAcabado };
QString CondVeicToStr(TCondicaoVeiculo value);
TCondicaoVeiculo StrToCondVeic(bool &ok, const QString &text);
QString CondVeicToDescStr(TCondicaoVeiculo value);

// Printed descriptions of the plain vehicle fields. A listed code gives its description; any other
// gives the input followed directly by "NÃO DEFINIDO"/"NÃO DEFINIDA" (VINToDescStr: that text alone).
// A text input is read as a whole decimal number, anything unreadable counting as 0 (never listed).
QString TpRestToDescStr(int tpRest);
QString CCorDENATRANToDescStr(const QString &cCorDENATRAN);
QString VINToDescStr(const QString &vin); // "R", "N" exactly (letter case matters)
QString EspVeicToDescStr(int espVeic);
QString TpCombToDescStr(const QString &tpComb);
QString TpVeicToDescStr(int tpVeic);

// Weapons.
enum TTipoArma : int { taUsoPermitido, taUsoRestrito };
QString TpArmaToStr(TTipoArma value);
TTipoArma StrToTpArma(bool &ok, const QString &text);
QString TpArmaToDescStr(TTipoArma value);

// Import declaration.
enum TTipoViaTransp : int {
    tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria, tvRodoviaria, tvConduto,
    tvMeiosProprios, tvEntradaSaidaFicta, tvCourier, tvHandcarry
};
QString TpViaTranspToStr(TTipoViaTransp value);
TTipoViaTransp StrToTpViaTransp(bool &ok, const QString &text);

enum TTipoIntermedio : int { tiContaPropria, tiContaOrdem, tiEncomenda };
QString TpIntermedioToStr(TTipoIntermedio value);
TTipoIntermedio StrToTpIntermedio(bool &ok, const QString &text);

// Freight.
enum TModalidadeFrete : int {
    mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfProprioRemetente, mfProprioDestinatario,
    mfSemFrete
};
QString ModFreteToStr(TModalidadeFrete value);
TModalidadeFrete StrToModFrete(bool &ok, const QString &text);
// The first two descriptions depend on the layout: "0 - EMITENTE"/"1 - DEST/REM" before ve400,
// "0 - REMETENTE"/"1 - DESTINATARIO" from ve400.
QString ModFreteToDescStr(TModalidadeFrete value, TVersaoDF versao);

// References.
enum TIndicadorProcesso : int { ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipOutros };
QString IndProcToStr(TIndicadorProcesso value);
TIndicadorProcesso StrToIndProc(bool &ok, const QString &text);
QString IndProcToDescStr(TIndicadorProcesso value);

// Model of a referenced fiscal-printer coupon; ECFModRefVazio has the code "".
enum TECFModRef : int { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };
QString ECFModRefToStr(TECFModRef value);
TECFModRef StrToECFModRef(bool &ok, const QString &text);

// Option enumerations: no code conversion; they select behaviour elsewhere.

// Field type argument of the tag writer and reader, which define each type's format.
enum TTipoCampo : int {
    tcStr, tcInt, tcDat, tcDatHor, tcEsp, tcDe2, tcDe3, tcDe4, tcDe10, tcHor, tcDe6, tcDatCFe,
    tcHorCFe, tcDatVcto, tcDatHorCFe, tcBoolStr, tcStrOrig, tcNumStr
};
// Output format of the tag writer.
enum TFormatoGravacao : int { fgXML, fgTXT };
// GerarTagAssinatura of the XML writer.
enum TTagAssinatura : int { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };
// ForcarGerarTagRejeicao938.
enum TForcarGeracaoTag : int { fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre };
// Formato of the DANFE's decimal-places settings (a count of decimals or a mask).
enum TDetFormato : int { tdetInteger, tdetMascara };
// TributosPercentual of the DANFE.
enum TPercentualTributos : int { ptValorProdutos, ptValorNF, ptPersonalizado };
// PosCanhoto of the DANFE.
enum TPosRecibo : int { prCabecalho, prRodape, prEsquerda };
// PosCanhotoLayout of the DANFE.
enum TPosReciboLayout : int { prlPadrao, prlBarra };
// ImprimeDescAcrescItem of the DANFE.
enum TImprimeDescAcrescItem : int { idaiSempre, idaiNunca, idaiComValor };
// ImprimeValor of the DANFE.
enum TImprimirUnidQtdeValor : int { iuComercial, iuTributavel, iuComercialETributavel };
