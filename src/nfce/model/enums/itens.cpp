/*
 * Maps the item, vehicle, weapon, import, freight and reference enumerations to their XML codes
 * through constexpr row tables, and builds the printed descriptions of these fields. The code
 * tables feed the generic converter pairs; the description tables are only read value-to-text. For
 * the plain vehicle fields, descricaoOuNaoDefinido looks the number up and otherwise returns the
 * input followed by a "not defined" text, and text inputs are first turned into a number by
 * lerCodigo. Freight descriptions pick one of two tables by layout version.
 */
#include "nfce/model/enums/itens.h"

#include "nfce/model/enums/enumtable.h"

namespace {

using corvane::nfce::EnumRow;
using corvane::nfce::EnumTable;

// itNaoSomaTotalNFe comes first, ahead of its ordinal place: it is the answer for an unknown code.
constexpr EnumRow<TIndicadorTotal> kIndTotRows[] = {{u"0", itNaoSomaTotalNFe}, {u"1", itSomaTotalNFe}};
// Writing itSomaTotalNFe gives "1", which reads back exactly; only unlisted text falls back to
// itNaoSomaTotalNFe.
constexpr EnumTable kIndTot{kIndTotRows};

// ieNenhum's "" is the last row, so an unknown code gives ieRelevante with ok false, while ""
// gives ieNenhum.
constexpr EnumRow<TIndEscala> kIndEscalaRows[] = {
    {u"S", ieRelevante}, {u"N", ieNaoRelevante}, {u"", ieNenhum}};
constexpr EnumTable kIndEscala{kIndEscalaRows};

// toOutros "0" is the last row, so an unknown code gives toVendaConcessionaria, the first row.
constexpr EnumRow<TTipoOperacao> kTpOPRows[] = {
    {u"1", toVendaConcessionaria}, {u"2", toFaturamentoDireto}, {u"3", toVendaDireta},
    {u"0", toOutros},
};
constexpr EnumTable kTpOP{kTpOPRows};

// Value-to-text only, for printing; each description begins with the code kTpOP writes for the
// same value.
constexpr EnumRow<TTipoOperacao> kTpOPDescRows[] = {
    {u"1-VENDA CONCESSIONÁRIA", toVendaConcessionaria},
    {u"2-FAT. DIRETO CONS. FINAL", toFaturamentoDireto},
    {u"3-VENDA DIRETA", toVendaDireta},
    {u"0-OUTROS", toOutros},
};
constexpr EnumTable kTpOPDesc{kTpOPDescRows};

// Codes are ordinal plus one; an unknown code gives cvAcabado.
constexpr EnumRow<TCondicaoVeiculo> kCondVeicRows[] = {
    {u"1", cvAcabado}, {u"2", cvInacabado}, {u"3", cvSemiAcabado}};
constexpr EnumTable kCondVeic{kCondVeicRows};

constexpr EnumRow<TCondicaoVeiculo> kCondVeicDescRows[] = {
    {u"1-ACABADO", cvAcabado}, {u"2-INACABADO", cvInacabado}, {u"3-SEMI-ACABADO", cvSemiAcabado}};
constexpr EnumTable kCondVeicDesc{kCondVeicDescRows};

// Descriptions of the plain vehicle fields, keyed by their numeric code.
constexpr EnumRow<int> kTpRestDescRows[] = {
    {u"0-NÃO HÁ", 0},
    {u"1-ALIENAÇÃO FIDUCIÁRIA", 1},
    {u"2-RESERVA DE DOMICÍLIO", 2},
    {u"3-RESERVA DE DOMÍNIO", 3},
    {u"4-PENHOR DE VEÍCULOS", 4},
    {u"9-OUTRAS", 9},
};
// Codes 5 to 8 have no row, so TpRestToDescStr(6) gives "6NÃO DEFINIDO".
constexpr EnumTable kTpRestDesc{kTpRestDescRows};

// Keys are plain ints while the labels carry two digits, so the texts "1" and "01" both reach
// "01-AMARELO" through lerCodigo.
constexpr EnumRow<int> kCCorDENATRANDescRows[] = {
    {u"01-AMARELO", 1}, {u"02-AZUL", 2},      {u"03-BEGE", 3},      {u"04-BRANCA", 4},
    {u"05-CINZA", 5},   {u"06-DOURADA", 6},   {u"07-GRENÁ", 7},     {u"08-LARANJA", 8},
    {u"09-MARROM", 9},  {u"10-PRATA", 10},    {u"11-PRETA", 11},    {u"12-ROSA", 12},
    {u"13-ROXA", 13},   {u"14-VERDE", 14},    {u"15-VERMELHA", 15}, {u"16-FANTASIA", 16},
};
constexpr EnumTable kCCorDENATRANDesc{kCCorDENATRANDescRows};

constexpr EnumRow<int> kEspVeicDescRows[] = {
    {u"01-PASSAGEIRO", 1}, {u"02-CARGA", 2},    {u"03-MISTO", 3},   {u"04-CORRIDA", 4},
    {u"05-TRAÇÃO", 5},     {u"06-ESPECIAL", 6}, {u"07-COLEÇÃO", 7},
};
constexpr EnumTable kEspVeicDesc{kEspVeicDescRows};

constexpr EnumRow<int> kTpCombDescRows[] = {
    {u"01-ÁLCOOL", 1},
    {u"02-GASOLINA", 2},
    {u"03-DIESEL", 3},
    {u"04-GASOGÊNIO", 4},
    {u"05-GÁS METANO", 5},
    {u"06-ELETRICO/F INTERNA", 6},
    {u"07-ELETRICO/F EXTERNA", 7},
    {u"08-GASOLINA/GNC", 8},
    {u"09-ÁLCOOL/GNC", 9},
    {u"10-DIESEL / GNC", 10},
    {u"11-VIDE CAMPO OBSERVAÇÃO", 11},
    {u"12-ÁLCOOL/GNV", 12},
    {u"13-GASOLINA/GNV", 13},
    {u"14-DIESEL/GNV", 14},
    {u"15-GÁS NATURAL VEICULAR", 15},
    {u"16-ÁLCOOL/GASOLINA", 16},
    {u"17-GASOLINA/ÁLCOOL/GNV", 17},
    {u"18-GASOLINA/ELÉTRICO", 18},
};
// Keys start at 1, so the 0 that lerCodigo returns for unreadable text always goes to the
// fallback.
constexpr EnumTable kTpCombDesc{kTpCombDescRows};

constexpr EnumRow<int> kTpVeicDescRows[] = {
    {u"01-BICICLETA", 1},        {u"02-CICLOMOTOR", 2},       {u"03-MOTONETA", 3},
    {u"04-MOTOCICLETA", 4},      {u"05-TRICICLO", 5},         {u"06-AUTOMÓVEL", 6},
    {u"07-MICROONIBUS", 7},      {u"08-ONIBUS", 8},           {u"09-BONDE", 9},
    {u"10-REBOQUE", 10},         {u"11-SEMI-REBOQUE", 11},    {u"12-CHARRETE", 12},
    {u"13-CAMIONETA", 13},       {u"14-CAMINHÃO", 14},        {u"15-CARROÇA", 15},
    {u"16-CARRO DE MÃO", 16},    {u"17-CAMINHÃO TRATOR", 17}, {u"18-TRATOR DE RODAS", 18},
    {u"19-TRATOR DE ESTEIRAS", 19}, {u"20-TRATOR MISTO", 20}, {u"21-QUADRICICLO", 21},
    {u"22-CHASSI/PLATAFORMA", 22}, {u"23-CAMINHONETE", 23},   {u"24-SIDE-CAR", 24},
    {u"25-UTILITÁRIO", 25},      {u"26-MOTOR-CASA", 26},
};
constexpr EnumTable kTpVeicDesc{kTpVeicDescRows};

// An unknown code gives taUsoPermitido.
constexpr EnumRow<TTipoArma> kTpArmaRows[] = {{u"0", taUsoPermitido}, {u"1", taUsoRestrito}};
constexpr EnumTable kTpArma{kTpArmaRows};

constexpr EnumRow<TTipoArma> kTpArmaDescRows[] = {
    {u"0-USO PERMITIDO", taUsoPermitido}, {u"1-USO RESTRITO", taUsoRestrito}};
constexpr EnumTable kTpArmaDesc{kTpArmaDescRows};

// Codes are ordinal plus one, "1" to "12"; an unknown code gives tvMaritima.
constexpr EnumRow<TTipoViaTransp> kTpViaTranspRows[] = {
    {u"1", tvMaritima},     {u"2", tvFluvial},        {u"3", tvLacustre},
    {u"4", tvAerea},        {u"5", tvPostal},         {u"6", tvFerroviaria},
    {u"7", tvRodoviaria},   {u"8", tvConduto},        {u"9", tvMeiosProprios},
    {u"10", tvEntradaSaidaFicta}, {u"11", tvCourier}, {u"12", tvHandcarry},
};
constexpr EnumTable kTpViaTransp{kTpViaTranspRows};

constexpr EnumRow<TTipoIntermedio> kTpIntermedioRows[] = {
    {u"1", tiContaPropria}, {u"2", tiContaOrdem}, {u"3", tiEncomenda}};
constexpr EnumTable kTpIntermedio{kTpIntermedioRows};

// Codes 5 to 8 are unlisted and mfSemFrete is "9"; an unknown code gives mfContaEmitente.
constexpr EnumRow<TModalidadeFrete> kModFreteRows[] = {
    {u"0", mfContaEmitente},    {u"1", mfContaDestinatario},   {u"2", mfContaTerceiros},
    {u"3", mfProprioRemetente}, {u"4", mfProprioDestinatario}, {u"9", mfSemFrete},
};
constexpr EnumTable kModFrete{kModFreteRows};

// Descriptions for layouts before ve400; they differ from kModFreteDesc400 only in the first two
// rows.
constexpr EnumRow<TModalidadeFrete> kModFreteDescAntesRows[] = {
    {u"0 - EMITENTE", mfContaEmitente},       {u"1 - DEST/REM", mfContaDestinatario},
    {u"2 - TERCEIROS", mfContaTerceiros},     {u"3 - PROP/REMT", mfProprioRemetente},
    {u"4 - PROP/DEST", mfProprioDestinatario}, {u"9 - SEM FRETE", mfSemFrete},
};
constexpr EnumTable kModFreteDescAntes{kModFreteDescAntesRows};

constexpr EnumRow<TModalidadeFrete> kModFreteDesc400Rows[] = {
    {u"0 - REMETENTE", mfContaEmitente},      {u"1 - DESTINATARIO", mfContaDestinatario},
    {u"2 - TERCEIROS", mfContaTerceiros},     {u"3 - PROP/REMT", mfProprioRemetente},
    {u"4 - PROP/DEST", mfProprioDestinatario}, {u"9 - SEM FRETE", mfSemFrete},
};
constexpr EnumTable kModFreteDesc400{kModFreteDesc400Rows};

// ipOutros is "9"; an unknown code gives ipSEFAZ.
constexpr EnumRow<TIndicadorProcesso> kIndProcRows[] = {
    {u"0", ipSEFAZ}, {u"1", ipJusticaFederal}, {u"2", ipJusticaEstadual}, {u"3", ipSecexRFB},
    {u"9", ipOutros},
};
constexpr EnumTable kIndProc{kIndProcRows};

// Unlike the other description tables, these texts carry no code prefix.
constexpr EnumRow<TIndicadorProcesso> kIndProcDescRows[] = {
    {u"SEFAZ", ipSEFAZ},
    {u"JUSTIÇA FEDERAL", ipJusticaFederal},
    {u"JUSTIÇA ESTADUAL", ipJusticaEstadual},
    {u"SECEX / RFB", ipSecexRFB},
    {u"OUTROS", ipOutros},
};
constexpr EnumTable kIndProcDesc{kIndProcDescRows};

// "" is the first row, so "" reads as ECFModRefVazio with ok true and any other unknown code gives
// it with ok false.
constexpr EnumRow<TECFModRef> kECFModRefRows[] = {
    {u"", ECFModRefVazio}, {u"2B", ECFModRef2B}, {u"2C", ECFModRef2C}, {u"2D", ECFModRef2D}};
constexpr EnumTable kECFModRef{kECFModRefRows};

// A listed code's description, else the given text followed directly by the fallback.
QString descricaoOuNaoDefinido(int codigo, EnumTable<int> table, const QString &entrada,
                               std::u16string_view naoDefinido)
{
    // An empty result marks a code with no row; no listed description is empty, so this test
    // cannot mistake one for the other.
    const QString descricao = corvane::nfce::EnumeradoToStr(codigo, table);
    // The fallback is appended with no separator: code 5 with "NÃO DEFINIDO" gives "5NÃO
    // DEFINIDO".
    return descricao.isEmpty() ? entrada + corvane::nfce::toView(naoDefinido).toString() : descricao;
}

// A text code read as a whole decimal number; anything unreadable counts as 0, which no table lists.
int lerCodigo(const QString &text)
{
    bool ok = false;
    // Base-10 parsing fails on text such as "0x1" and on numbers outside int, leaving ok false.
    const int numero = text.toInt(&ok, 10);
    // Returning 0 only works because the two text-fed tables have no row for 0; kTpRestDesc does
    // list 0, but TpRestToDescStr takes an int and never comes through here.
    return ok ? numero : 0;
}

// Masculine and feminine forms; each description function picks the one that matches its field.
constexpr std::u16string_view kNaoDefinido = u"NÃO DEFINIDO";
constexpr std::u16string_view kNaoDefinida = u"NÃO DEFINIDA";

} // namespace

CORVANE_ENUM_CONVERTERS(TIndicadorTotal, IndTot, kIndTot)
CORVANE_ENUM_CONVERTERS(TIndEscala, IndEscala, kIndEscala)
CORVANE_ENUM_CONVERTERS(TTipoOperacao, TpOP, kTpOP)
CORVANE_ENUM_CONVERTERS(TCondicaoVeiculo, CondVeic, kCondVeic)
CORVANE_ENUM_CONVERTERS(TTipoArma, TpArma, kTpArma)
CORVANE_ENUM_CONVERTERS(TTipoViaTransp, TpViaTransp, kTpViaTransp)
CORVANE_ENUM_CONVERTERS(TTipoIntermedio, TpIntermedio, kTpIntermedio)
CORVANE_ENUM_CONVERTERS(TModalidadeFrete, ModFrete, kModFrete)
CORVANE_ENUM_CONVERTERS(TIndicadorProcesso, IndProc, kIndProc)
CORVANE_ENUM_CONVERTERS(TECFModRef, ECFModRef, kECFModRef)

QString TpOPToDescStr(TTipoOperacao value)
{
    // A value with no row gives "" by the shared convention.
    return corvane::nfce::EnumeradoToStr(value, kTpOPDesc);
}

QString CondVeicToDescStr(TCondicaoVeiculo value)
{
    return corvane::nfce::EnumeradoToStr(value, kCondVeicDesc);
}

QString TpRestToDescStr(int tpRest)
{
    // The number itself is the text in front of the fallback: 0 gives "0-NÃO HÁ", while 7 gives
    // "7NÃO DEFINIDO".
    return descricaoOuNaoDefinido(tpRest, kTpRestDesc, QString::number(tpRest), kNaoDefinido);
}

QString CCorDENATRANToDescStr(const QString &cCorDENATRAN)
{
    // The original text, not the parsed number, goes in front of the fallback: "AZ" parses to 0
    // and gives "AZNÃO DEFINIDA", and "17" gives "17NÃO DEFINIDA".
    return descricaoOuNaoDefinido(lerCodigo(cCorDENATRAN), kCCorDENATRANDesc, cCorDENATRAN,
                                  kNaoDefinida);
}

QString VINToDescStr(const QString &vin)
{
    if (vin == u"R")
        return QStringLiteral("R-REMARCADO");
    if (vin == u"N")
        return QStringLiteral("N-NORMAL");
    return corvane::nfce::toView(kNaoDefinida).toString();
}

QString EspVeicToDescStr(int espVeic)
{
    // 8 has no row and gives "8NÃO DEFINIDA", the feminine form.
    return descricaoOuNaoDefinido(espVeic, kEspVeicDesc, QString::number(espVeic), kNaoDefinida);
}

QString TpCombToDescStr(const QString &tpComb)
{
    // "5" gives "05-GÁS METANO", and "GNV" gives "GNVNÃO DEFINIDO".
    return descricaoOuNaoDefinido(lerCodigo(tpComb), kTpCombDesc, tpComb, kNaoDefinido);
}

QString TpVeicToDescStr(int tpVeic)
{
    // 27 is past the last key and gives "27NÃO DEFINIDO".
    return descricaoOuNaoDefinido(tpVeic, kTpVeicDesc, QString::number(tpVeic), kNaoDefinido);
}

QString TpArmaToDescStr(TTipoArma value)
{
    return corvane::nfce::EnumeradoToStr(value, kTpArmaDesc);
}

QString ModFreteToDescStr(TModalidadeFrete value, TVersaoDF versao)
{
    // Compares TVersaoDF enumerators by their ordering, so each version declared before ve400 uses
    // the older descriptions.
    if (versao < ve400)
        return corvane::nfce::EnumeradoToStr(value, kModFreteDescAntes);
    if (versao == ve400)
        return corvane::nfce::EnumeradoToStr(value, kModFreteDesc400);
    // Any version declared after ve400 gets "", the same result as an unlisted value.
    return QString();
}

QString IndProcToDescStr(TIndicadorProcesso value)
{
    return corvane::nfce::EnumeradoToStr(value, kIndProcDesc);
}
