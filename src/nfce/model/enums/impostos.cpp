/*
 * Converts the tax-group enumerations to and from their XML codes through constexpr row tables,
 * with a separate table for each direction where the two directions differ. ICMS and CSOSN each
 * get a writing table and a reading table, plus group-naming tables that are only read
 * value-to-text, so several values may share one code there. The remaining enumerations go through
 * the generic converter macro with one table each. The PIS and COFINS tables are built at compile
 * time from one shared code list, whose length is checked against both enumerations.
 */
#include "nfce/model/enums/impostos.h"

#include "nfce/model/enums/enumtable.h"

#include <array>
#include <iterator>

namespace {

using corvane::nfce::EnumRow;
using corvane::nfce::EnumTable;

// Value to code. The partilha and repasse values write the plain situation of their group.
constexpr EnumRow<TCSTIcms> kCSTICMSEscritaRows[] = {
    {u"", cstVazio},
    {u"00", cst00}, {u"10", cst10}, {u"20", cst20}, {u"30", cst30}, {u"40", cst40},
    {u"41", cst41}, {u"45", cst45}, {u"50", cst50}, {u"51", cst51}, {u"60", cst60},
    {u"70", cst70}, {u"80", cst80}, {u"81", cst81}, {u"90", cst90},
    {u"90", cstICMSOutraUF},
    {u"SN", cstICMSSN},
    {u"10", cstPart10},
    {u"90", cstPart90},
    {u"41", cstRep41},
    {u"60", cstRep60},
};
// Because the partilha, repasse and outra-UF values write the same codes as plain rows, a round
// trip loses them: cstRep41 writes "41", which StrToCSTICMS reads back as cst41, and
// cstICMSOutraUF writes "90", which reads back as cst90.
constexpr EnumTable kCSTICMSEscrita{kCSTICMSEscritaRows};

// Code to value. cstVazio has no row; the special values come back only from their own codes.
constexpr EnumRow<TCSTIcms> kCSTICMSLeituraRows[] = {
    {u"00", cst00}, {u"10", cst10}, {u"20", cst20}, {u"30", cst30}, {u"40", cst40},
    {u"41", cst41}, {u"45", cst45}, {u"50", cst50}, {u"51", cst51}, {u"60", cst60},
    {u"70", cst70}, {u"80", cst80}, {u"81", cst81}, {u"90", cst90},
    {u"91", cstICMSOutraUF},
    {u"SN", cstICMSSN},
    {u"10part", cstPart10},
    {u"90part", cstPart90},
    {u"41rep", cstRep41},
    {u"60rep", cstRep60},
};
constexpr EnumTable kCSTICMSLeitura{kCSTICMSLeituraRows};

// Only read value-to-text, so shared codes are allowed: cst40, cst41 and cst50 all give "06", both
// partilha values give "10a" and both repasse values give "10b"; with the writer's "N" prefix,
// cst41 ends up as "N06".
constexpr EnumRow<TCSTIcms> kCSTICMSIdGrupoRows[] = {
    {u"02", cst00},      {u"03", cst10},      {u"04", cst20},     {u"05", cst30},
    {u"06", cst40},      {u"06", cst41},      {u"06", cst50},     {u"07", cst51},
    {u"08", cst60},      {u"09", cst70},      {u"10", cst80},     {u"11", cst81},
    {u"12", cst90},      {u"10a", cstPart10}, {u"10a", cstPart90}, {u"10b", cstRep41},
    {u"10b", cstRep60},
};
constexpr EnumTable kCSTICMSIdGrupo{kCSTICMSIdGrupoRows};

// csosnVazio writes "0" here but the reading table lists it under "", so writing csosnVazio and
// reading the result back gives csosnVazio with ok false.
constexpr EnumRow<TCSOSNIcms> kCSOSNEscritaRows[] = {
    {u"0", csosnVazio},
    {u"101", csosn101}, {u"102", csosn102}, {u"103", csosn103}, {u"201", csosn201},
    {u"202", csosn202}, {u"203", csosn203}, {u"300", csosn300}, {u"400", csosn400},
    {u"500", csosn500}, {u"900", csosn900},
};
constexpr EnumTable kCSOSNEscrita{kCSOSNEscritaRows};

// "" is csosnVazio read correctly; "0", what csosnVazio writes, is not a code.
constexpr EnumRow<TCSOSNIcms> kCSOSNLeituraRows[] = {
    {u"", csosnVazio},
    {u"101", csosn101}, {u"102", csosn102}, {u"103", csosn103}, {u"201", csosn201},
    {u"202", csosn202}, {u"203", csosn203}, {u"300", csosn300}, {u"400", csosn400},
    {u"500", csosn500}, {u"900", csosn900},
};
constexpr EnumTable kCSOSNLeitura{kCSOSNLeituraRows};

// Value-to-text only: csosn103, csosn300 and csosn400 share "102", csosn203 shares "202", and
// csosnVazio has no row, so it gives "".
constexpr EnumRow<TCSOSNIcms> kCSOSNSufixoGrupoRows[] = {
    {u"101", csosn101}, {u"102", csosn102}, {u"102", csosn103}, {u"102", csosn300},
    {u"102", csosn400}, {u"201", csosn201}, {u"202", csosn202}, {u"202", csosn203},
    {u"500", csosn500}, {u"900", csosn900},
};
constexpr EnumTable kCSOSNSufixoGrupo{kCSOSNSufixoGrupoRows};

// Same grouping as the suffix table, one code per group; csosn300, for example, gives "10d", which
// is written as "N10d".
constexpr EnumRow<TCSOSNIcms> kCSOSNIdGrupoRows[] = {
    {u"10c", csosn101}, {u"10d", csosn102}, {u"10d", csosn103}, {u"10d", csosn300},
    {u"10d", csosn400}, {u"10e", csosn201}, {u"10f", csosn202}, {u"10f", csosn203},
    {u"10g", csosn500}, {u"10h", csosn900},
};
constexpr EnumTable kCSOSNIdGrupo{kCSOSNIdGrupoRows};

// Codes equal the enumerator ordinals 0 to 8, and the first row makes oeNacional the answer for an
// unknown code.
constexpr EnumRow<TOrigemMercadoria> kOrigRows[] = {
    {u"0", oeNacional},
    {u"1", oeEstrangeiraImportacaoDireta},
    {u"2", oeEstrangeiraAdquiridaBrasil},
    {u"3", oeNacionalConteudoImportacaoSuperior40},
    {u"4", oeNacionalProcessosBasicos},
    {u"5", oeNacionalConteudoImportacaoInferiorIgual40},
    {u"6", oeEstrangeiraImportacaoDiretaSemSimilar},
    {u"7", oeEstrangeiraAdquiridaBrasilSemSimilar},
    {u"8", oeNacionalConteudoImportacaoSuperior70},
};
constexpr EnumTable kOrig{kOrigRows};

// dbiNenhum is listed last, so an unknown code gives dbiMargemValorAgregado, the first row, not
// dbiNenhum.
constexpr EnumRow<TDeterminacaoBaseIcms> kModBCRows[] = {
    {u"0", dbiMargemValorAgregado}, {u"1", dbiPauta}, {u"2", dbiPrecoTabelado},
    {u"3", dbiValorOperacao},       {u"", dbiNenhum},
};
constexpr EnumTable kModBC{kModBCRows};

// Codes equal the ordinals 0 to 6; an unknown code gives dbisPrecoTabelado.
constexpr EnumRow<TDeterminacaoBaseIcmsST> kModBCSTRows[] = {
    {u"0", dbisPrecoTabelado},       {u"1", dbisListaNegativa}, {u"2", dbisListaPositiva},
    {u"3", dbisListaNeutra},         {u"4", dbisMargemValorAgregado}, {u"5", dbisPauta},
    {u"6", dbisValordaOperacao},
};
constexpr EnumTable kModBCST{kModBCSTRows};

// Codes run as ordinal plus one only up to mdiOrgaoFomento "12"; the last two jump to "16" and
// "90", so "13" to "15" are unknown and give mdiTaxi with ok false.
constexpr EnumRow<TMotivoDesoneracaoICMS> kMotDesICMSRows[] = {
    {u"1", mdiTaxi},
    {u"2", mdiDeficienteFisico},
    {u"3", mdiProdutorAgropecuario},
    {u"4", mdiFrotistaLocadora},
    {u"5", mdiDiplomaticoConsular},
    {u"6", mdiAmazoniaLivreComercio},
    {u"7", mdiSuframa},
    {u"8", mdiVendaOrgaosPublicos},
    {u"9", mdiOutros},
    {u"10", mdiDeficienteCondutor},
    {u"11", mdiDeficienteNaoCondutor},
    {u"12", mdiOrgaoFomento},
    {u"16", mdiOlimpiadaRio2016},
    {u"90", mdiSolicitadoFisco},
};
constexpr EnumTable kMotDesICMS{kMotDesICMSRows};

// Rows follow the enumeration's order rather than the numeric order of the codes, so ipi99
// (ordinal 3) sits before ipi01; an unknown code gives ipi00.
constexpr EnumRow<TCstIpi> kCSTIPIRows[] = {
    {u"00", ipi00}, {u"49", ipi49}, {u"50", ipi50}, {u"99", ipi99}, {u"01", ipi01},
    {u"02", ipi02}, {u"03", ipi03}, {u"04", ipi04}, {u"05", ipi05}, {u"51", ipi51},
    {u"52", ipi52}, {u"53", ipi53}, {u"54", ipi54}, {u"55", ipi55},
};
constexpr EnumTable kCSTIPI{kCSTIPIRows};

// The situation codes of PIS and COFINS: one list for both taxes, in the order of their
// identifiers (pis01 to pis99, cof01 to cof99), so that each table pairs the k-th code with the
// k-th identifier.
constexpr std::u16string_view kCSTPisCofinsCodigos[] = {
    u"01", u"02", u"03", u"04", u"05", u"06", u"07", u"08", u"09",
    u"49", u"50", u"51", u"52", u"53", u"54", u"55", u"56",
    u"60", u"61", u"62", u"63", u"64", u"65", u"66", u"67",
    u"70", u"71", u"72", u"73", u"74", u"75",
    u"98", u"99",
};
// The asserts check only the length, 33 codes against pis99 and cof99, both at ordinal 32; a code
// moved within the list would still compile and would pair with a different identifier.
static_assert(std::size(kCSTPisCofinsCodigos) == std::size_t(pis99) + 1);
static_assert(std::size(kCSTPisCofinsCodigos) == std::size_t(cof99) + 1);

// Pairs code k with E(k), so it relies on E's enumerators running 0, 1, 2 ... without gaps; for
// example, k = 9 gives {"49", pis49}.
template <typename E>
constexpr auto linhasPisCofins()
{
    // Value-initialized with {} so that every row is initialized, as constant evaluation requires,
    // before the loop overwrites it.
    std::array<EnumRow<E>, std::size(kCSTPisCofinsCodigos)> linhas{};
    for (std::size_t k = 0; k < linhas.size(); ++k)
        linhas[k] = {kCSTPisCofinsCodigos[k], E(k)};
    return linhas;
}

// Both tables share the code texts of kCSTPisCofinsCodigos and differ only in the enumeration
// type, so pis49 and cof49 both write "49".
constexpr auto kCSTPISRows = linhasPisCofins<TCstPis>();
constexpr EnumTable kCSTPIS{kCSTPISRows};

constexpr auto kCSTCOFINSRows = linhasPisCofins<TCstCofins>();
constexpr EnumTable kCSTCOFINS{kCSTCOFINSRows};

// The first row is ISSQNcSitTribVazio "", so "" reads as that value with ok true, while any other
// unknown text gives it with ok false.
constexpr EnumRow<TISSQNcSitTrib> kCSitTribRows[] = {
    {u"", ISSQNcSitTribVazio},       {u"N", ISSQNcSitTribNORMAL}, {u"R", ISSQNcSitTribRETIDA},
    {u"S", ISSQNcSitTribSUBSTITUTA}, {u"I", ISSQNcSitTribISENTA},
};
constexpr EnumTable kCSitTrib{kCSitTribRows};

// Codes are ordinal plus one; an unknown code gives iiExigivel.
constexpr EnumRow<TindISS> kIndISSRows[] = {
    {u"1", iiExigivel},   {u"2", iiNaoIncidencia},           {u"3", iiIsencao},
    {u"4", iiExportacao}, {u"5", iiImunidade},               {u"6", iiExigSuspDecisaoJudicial},
    {u"7", iiExigSuspProcessoAdm},
};
constexpr EnumTable kIndISS{kIndISSRows};

// An unknown code gives iiSim, the first row.
constexpr EnumRow<TindIncentivo> kIndIncentivoRows[] = {{u"1", iiSim}, {u"2", iiNao}};
constexpr EnumTable kIndIncentivo{kIndIncentivoRows};

// RTISSNenhum "0" comes first, ahead of its ordinal place: it is the answer for an unknown code.
constexpr EnumRow<TRegTribISSQN> kCRegTribRows[] = {
    {u"0", RTISSNenhum},
    {u"1", RTISSMicroempresaMunicipal},
    {u"2", RTISSEstimativa},
    {u"3", RTISSSociedadeProfissionais},
    {u"4", RTISSCooperativa},
    {u"5", RTISSMEI},
    {u"6", RTISSMEEPP},
};
constexpr EnumTable kCRegTrib{kCRegTribRows};

} // namespace

QString CSTICMSToStr(TCSTIcms value)
{
    return corvane::nfce::EnumeradoToStr(value, kCSTICMSEscrita);
}

TCSTIcms StrToCSTICMS(bool &ok, const QString &text)
{
    // Reads through kCSTICMSLeitura only, so "10part" and the other suffixed codes are accepted
    // here even though CSTICMSToStr never produces them.
    return corvane::nfce::StrToEnumerado(ok, text, kCSTICMSLeitura);
}

QString CSTICMSToIdGrupo(TCSTIcms value)
{
    return corvane::nfce::EnumeradoToStr(value, kCSTICMSIdGrupo);
}

QString CSOSNToStr(TCSOSNIcms value)
{
    return corvane::nfce::EnumeradoToStr(value, kCSOSNEscrita);
}

TCSOSNIcms StrToCSOSN(bool &ok, const QString &text)
{
    return corvane::nfce::StrToEnumerado(ok, text, kCSOSNLeitura);
}

QString CSOSNToSufixoGrupo(TCSOSNIcms value)
{
    return corvane::nfce::EnumeradoToStr(value, kCSOSNSufixoGrupo);
}

QString CSOSNToIdGrupo(TCSOSNIcms value)
{
    return corvane::nfce::EnumeradoToStr(value, kCSOSNIdGrupo);
}

// Each line binds an enumeration and a name stem to its table; the StrTo and ToStr functions the
// header declares for these stems (StrToOrig, OrigToStr ...) have no other definition in this
// file.
CORVANE_ENUM_CONVERTERS(TOrigemMercadoria, Orig, kOrig)
CORVANE_ENUM_CONVERTERS(TDeterminacaoBaseIcms, ModBC, kModBC)
CORVANE_ENUM_CONVERTERS(TDeterminacaoBaseIcmsST, ModBCST, kModBCST)
CORVANE_ENUM_CONVERTERS(TMotivoDesoneracaoICMS, MotDesICMS, kMotDesICMS)
CORVANE_ENUM_CONVERTERS(TCstIpi, CSTIPI, kCSTIPI)
CORVANE_ENUM_CONVERTERS(TCstPis, CSTPIS, kCSTPIS)
CORVANE_ENUM_CONVERTERS(TCstCofins, CSTCOFINS, kCSTCOFINS)
CORVANE_ENUM_CONVERTERS(TISSQNcSitTrib, CSitTrib, kCSitTrib)
CORVANE_ENUM_CONVERTERS(TindISS, IndISS, kIndISS)
CORVANE_ENUM_CONVERTERS(TindIncentivo, IndIncentivo, kIndIncentivo)
CORVANE_ENUM_CONVERTERS(TRegTribISSQN, CRegTrib, kCRegTrib)
