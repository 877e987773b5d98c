/*
 * Maps the header, payment, card and issuer enumerations of the note to the codes and texts of the
 * XML. Each enumeration has a constexpr array of code and value rows, wrapped in an EnumTable.
 * That table is either handed to CORVANE_ENUM_CONVERTERS with a short name or read by the
 * hand-written converters below. The versions also have number arrays read by position through
 * PorPosicao. State abbreviations and IBGE codes are looked up by a linear scan of kUfRows in
 * either direction.
 */
#include "nfce/model/enums/documento.h"

#include "nfce/model/enums/enumtable.h"

namespace {

using corvane::nfce::EnumRow;
using corvane::nfce::EnumTable;

constexpr EnumRow<TTipoAmbiente> kTpAmbRows[] = {{u"1", taProducao}, {u"2", taHomologacao}};
constexpr EnumTable kTpAmb{kTpAmbRows};

constexpr EnumRow<TTipoEmissao> kTpEmisRows[] = {
    {u"1", teNormal}, {u"2", teContingencia}, {u"3", teSCAN}, {u"4", teDPEC}, {u"5", teFSDA},
    {u"6", teSVCAN},  {u"7", teSVCRS},        {u"8", teSVCSP}, {u"9", teOffLine},
};
constexpr EnumTable kTpEmis{kTpEmisRows};

constexpr EnumRow<TModeloDF> kModeloDFRows[] = {{u"55", moNFe}, {u"65", moNFCe}};
constexpr EnumTable kModeloDF{kModeloDFRows};

constexpr EnumRow<TVersaoDF> kVersaoDFRows[] = {
    {u"2.00", ve200}, {u"3.00", ve300}, {u"3.10", ve310}, {u"4.00", ve400}};
constexpr EnumTable kVersaoDF{kVersaoDFRows};
// Kept in the same order as kVersaoDFRows, so ve310 sits third and maps to 3.1.
constexpr double kVersaoDFNumeros[] = {2, 3, 3.1, 4};

constexpr EnumRow<TVersaoQrCode> kVersaoQrCodeRows[] = {
    {u"0", veqr000}, {u"1", veqr100}, {u"2", veqr200}};
constexpr EnumTable kVersaoQrCode{kVersaoQrCodeRows};
// Kept in the same order as kVersaoQrCodeRows.
constexpr double kVersaoQrCodeNumeros[] = {0, 1, 2};

constexpr EnumRow<TFinalidadeNFe> kFinNFeRows[] = {
    {u"1", fnNormal}, {u"2", fnComplementar}, {u"3", fnAjuste}, {u"4", fnDevolucao}};
constexpr EnumTable kFinNFe{kFinNFeRows};

constexpr EnumRow<TTipoNFe> kTpNFRows[] = {{u"0", tnEntrada}, {u"1", tnSaida}};
constexpr EnumTable kTpNF{kTpNFRows};

constexpr EnumRow<TDestinoOperacao> kIdDestRows[] = {
    {u"1", doInterna}, {u"2", doInterestadual}, {u"3", doExterior}};
constexpr EnumTable kIdDest{kIdDestRows};

constexpr EnumRow<TTipoImpressao> kTpImpRows[] = {
    {u"0", tiSemGeracao},   {u"1", tiRetrato}, {u"2", tiPaisagem},
    {u"3", tiSimplificado}, {u"4", tiNFCe},    {u"5", tiMsgEletronica},
};
constexpr EnumTable kTpImp{kTpImpRows};

constexpr EnumRow<TProcessoEmissao> kProcEmiRows[] = {
    {u"0", peAplicativoContribuinte},
    {u"1", peAvulsaFisco},
    {u"2", peAvulsaContribuinte},
    {u"3", peContribuinteAplicativoFisco},
};
constexpr EnumTable kProcEmi{kProcEmiRows};

constexpr EnumRow<TConsumidorFinal> kIndFinalRows[] = {{u"0", cfNao}, {u"1", cfConsumidorFinal}};
constexpr EnumTable kIndFinal{kIndFinalRows};

constexpr EnumRow<TPresencaComprador> kIndPresRows[] = {
    {u"0", pcNao},
    {u"1", pcPresencial},
    {u"2", pcInternet},
    {u"3", pcTeleatendimento},
    {u"4", pcEntregaDomicilio},
    {u"5", pcPresencialForaEstabelecimento},
    {u"9", pcOutros},
};
constexpr EnumTable kIndPres{kIndPresRows};

constexpr EnumRow<TIndicadorPagamento> kIndPagRows[] = {
    {u"0", ipVista}, {u"1", ipPrazo}, {u"2", ipOutras}, {u"", ipNenhum}};
constexpr EnumTable kIndPag{kIndPagRows};

constexpr EnumRow<TFormaPagamento> kTPagRows[] = {
    {u"01", fpDinheiro},        {u"02", fpCheque},           {u"03", fpCartaoCredito},
    {u"04", fpCartaoDebito},    {u"05", fpCreditoLoja},      {u"10", fpValeAlimentacao},
    {u"11", fpValeRefeicao},    {u"12", fpValePresente},     {u"13", fpValeCombustivel},
    {u"14", fpDuplicataMercantil}, {u"15", fpBoletoBancario}, {u"90", fpSemPagamento},
    {u"99", fpOutro},
};
constexpr EnumTable kTPag{kTPagRows};

// Display texts, separate from the XML codes of kTPagRows; only TPagToDescStr reads them.
constexpr EnumRow<TFormaPagamento> kTPagDescRows[] = {
    {u"Dinheiro", fpDinheiro},
    {u"Cheque", fpCheque},
    {u"Cartão de Crédito", fpCartaoCredito},
    {u"Cartão de Débito", fpCartaoDebito},
    {u"Crédito Loja", fpCreditoLoja},
    {u"Vale Alimentação", fpValeAlimentacao},
    {u"Vale Refeição", fpValeRefeicao},
    {u"Vale Presente", fpValePresente},
    {u"Vale Combustível", fpValeCombustivel},
    {u"Duplicata Mercantil", fpDuplicataMercantil},
    {u"Boleto Bancário", fpBoletoBancario},
    {u"Sem Pagamento", fpSemPagamento},
    {u"Outro", fpOutro},
};
constexpr EnumTable kTPagDesc{kTPagDescRows};

constexpr EnumRow<TBandeiraCartao> kTBandRows[] = {
    {u"01", bcVisa},        {u"02", bcMasterCard}, {u"03", bcAmericanExpress}, {u"04", bcSorocred},
    {u"05", bcDinersClub},  {u"06", bcElo},        {u"07", bcHipercard},       {u"08", bcAura},
    {u"09", bcCabal},       {u"99", bcOutros},
};
constexpr EnumTable kTBand{kTBandRows};

// Display names read by TBandToDescStr; "Diners Club" keeps its blank.
constexpr EnumRow<TBandeiraCartao> kTBandDescRows[] = {
    {u"Visa", bcVisa},         {u"MasterCard", bcMasterCard}, {u"AmericanExpress", bcAmericanExpress},
    {u"Sorocred", bcSorocred}, {u"Diners Club", bcDinersClub}, {u"Elo", bcElo},
    {u"Hipercard", bcHipercard}, {u"Aura", bcAura},           {u"Cabal", bcCabal},
    {u"Outros", bcOutros},
};
constexpr EnumTable kTBandDesc{kTBandDescRows};

constexpr EnumRow<TtpIntegra> kTpIntegraRows[] = {
    {u"", tiNaoInformado}, {u"1", tiPagIntegrado}, {u"2", tiPagNaoIntegrado}};
constexpr EnumTable kTpIntegra{kTpIntegraRows};

// crtRegimeNormal sits in the first and the last row: the first makes it the answer for an unknown
// code and for "", the last makes "3" its written code.
constexpr EnumRow<TCRT> kCRTRows[] = {
    {u"", crtRegimeNormal},
    {u"1", crtSimplesNacional},
    {u"2", crtSimplesExcessoReceita},
    {u"3", crtRegimeNormal},
};
constexpr EnumTable kCRT{kCRTRows};

constexpr EnumRow<TindIEDest> kIndIEDestRows[] = {
    {u"1", inContribuinte}, {u"2", inIsento}, {u"9", inNaoContribuinte}};
constexpr EnumTable kIndIEDest{kIndIEDestRows};

// The IBGE codes of the federative units, in the table's own order.
struct UfRow
{
    // Two letters plus the terminating zero, so QStringView(row.uf) covers two characters.
    char16_t uf[3];
    int codigo;
};
// All 27 abbreviations and all 27 codes are distinct, so each lookup has a single answer.
constexpr UfRow kUfRows[] = {
    {u"AC", 12}, {u"AL", 27}, {u"AP", 16}, {u"AM", 13}, {u"BA", 29}, {u"CE", 23}, {u"DF", 53},
    {u"ES", 32}, {u"GO", 52}, {u"MA", 21}, {u"MT", 51}, {u"MS", 50}, {u"MG", 31}, {u"PA", 15},
    {u"PB", 25}, {u"PR", 41}, {u"PE", 26}, {u"PI", 22}, {u"RJ", 33}, {u"RN", 24}, {u"RS", 43},
    {u"RO", 11}, {u"RR", 14}, {u"SC", 42}, {u"SP", 35}, {u"SE", 28}, {u"TO", 17},
};

} // namespace

CORVANE_ENUM_CONVERTERS(TTipoAmbiente, TpAmb, kTpAmb)
CORVANE_ENUM_CONVERTERS(TTipoEmissao, TpEmis, kTpEmis)
CORVANE_ENUM_CONVERTERS(TModeloDF, ModeloDF, kModeloDF)
CORVANE_ENUM_CONVERTERS(TFinalidadeNFe, FinNFe, kFinNFe)
CORVANE_ENUM_CONVERTERS(TTipoNFe, TpNF, kTpNF)
CORVANE_ENUM_CONVERTERS(TDestinoOperacao, IdDest, kIdDest)
CORVANE_ENUM_CONVERTERS(TTipoImpressao, TpImp, kTpImp)
CORVANE_ENUM_CONVERTERS(TProcessoEmissao, ProcEmi, kProcEmi)
CORVANE_ENUM_CONVERTERS(TConsumidorFinal, IndFinal, kIndFinal)
CORVANE_ENUM_CONVERTERS(TPresencaComprador, IndPres, kIndPres)
CORVANE_ENUM_CONVERTERS(TIndicadorPagamento, IndPag, kIndPag)
CORVANE_ENUM_CONVERTERS(TFormaPagamento, TPag, kTPag)
CORVANE_ENUM_CONVERTERS(TBandeiraCartao, TBand, kTBand)
CORVANE_ENUM_CONVERTERS(TtpIntegra, TpIntegra, kTpIntegra)
CORVANE_ENUM_CONVERTERS(TCRT, CRT, kCRT)
CORVANE_ENUM_CONVERTERS(TindIEDest, IndIEDest, kIndIEDest)

QString ModeloDFToPrefixo(TModeloDF value)
{
    // Any model other than moNFCe, moNFe included, gives "NFe".
    return value == moNFCe ? QStringLiteral("NFCe") : QStringLiteral("NFe");
}

QString VersaoDFToStr(TVersaoDF value)
{
    return corvane::nfce::EnumeradoToStr(value, kVersaoDF);
}

double VersaoDFToDbl(TVersaoDF value)
{
    return corvane::nfce::PorPosicao(value, kVersaoDFNumeros, 0.0);
}

TVersaoDF DblToVersaoDF(bool &ok, double number)
{
    // ok is always set to true, since every double maps to some version.
    ok = true;
    // The literal 3.1 is the double nearest to 3.1, the very number read from "3.10": it is ve310.
    if (number < 3)
        return ve200;
    if (number < 3.1)
        return ve300;
    if (number < 4)
        return ve310;
    return ve400;
}

QString VersaoQrCodeToStr(TVersaoQrCode value)
{
    return corvane::nfce::EnumeradoToStr(value, kVersaoQrCode);
}

double VersaoQrCodeToDbl(TVersaoQrCode value)
{
    return corvane::nfce::PorPosicao(value, kVersaoQrCodeNumeros, 0.0);
}

QString TPagToDescStr(TFormaPagamento value)
{
    return corvane::nfce::EnumeradoToStr(value, kTPagDesc);
}

QString TBandToDescStr(TBandeiraCartao value)
{
    return corvane::nfce::EnumeradoToStr(value, kTBandDesc);
}

int UFtoCUF(const QString &uf)
{
    for (const UfRow &row : kUfRows) {
        // An exact, case-sensitive match: "sp" gives -1.
        if (uf == QStringView(row.uf))
            return row.codigo;
    }
    // -1 for an unknown or empty abbreviation; MontarChaveAcesso refuses this as a state code.
    return -1;
}

QString CUFtoUF(int cuf)
{
    for (const UfRow &row : kUfRows) {
        if (row.codigo == cuf)
            return QStringView(row.uf).toString();
    }
    // An unknown code gives a null QString.
    return QString();
}
