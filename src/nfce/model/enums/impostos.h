#pragma once

// Enumerations of an item's tax groups (ICMS, IPI, PIS, COFINS, ISSQN) with their code converters and
// the helpers that name the ICMS group an item's situation is written in. Conventions as in
// documento.h: unknown code -> first row's value with ok false; unlisted value -> "".

#include <QString>

// ICMS situation. The two directions use different tables:
//  - CSTICMSToStr writes the plain two-digit situation for the partilha and repasse values
//    (cstPart10 "10", cstPart90 "90", cstRep41 "41", cstRep60 "60"), "90" for cstICMSOutraUF,
//    "SN" for cstICMSSN and "" for cstVazio.
//  - StrToCSTICMS reads "91" as cstICMSOutraUF and the special values only from "10part", "90part",
//    "41rep", "60rep"; "" (like any unknown code) gives cst00 with ok false.
enum TCSTIcms : int {
    cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70, cst80, cst81, cst90,
    cstPart10, cstPart90, cstRep41, cstVazio, cstICMSOutraUF, cstICMSSN, cstRep60
};
QString CSTICMSToStr(TCSTIcms value);
TCSTIcms StrToCSTICMS(bool &ok, const QString &text);
// Suffix of the field id of the ICMS group ("02" for cst00 ...); the writer prefixes "N".
// "" for cst45, cstVazio, cstICMSOutraUF and cstICMSSN.
QString CSTICMSToIdGrupo(TCSTIcms value);

// ICMS situation under the Simples Nacional. CSOSNToStr(csosnVazio) is "0"; StrToCSOSN reads "" as
// csosnVazio with ok true and any other unknown text (including "0") as csosnVazio with ok false.
enum TCSOSNIcms : int {
    csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300, csosn400,
    csosn500, csosn900
};
QString CSOSNToStr(TCSOSNIcms value);
TCSOSNIcms StrToCSOSN(bool &ok, const QString &text);
QString CSOSNToSufixoGrupo(TCSOSNIcms value); // written after "ICMSSN" ("101", "102", ...)
QString CSOSNToIdGrupo(TCSOSNIcms value);     // written after "N" ("10c", "10d", ...)

enum TOrigemMercadoria : int {
    oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil,
    oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos,
    oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar,
    oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70
};
QString OrigToStr(TOrigemMercadoria value);
TOrigemMercadoria StrToOrig(bool &ok, const QString &text);

// dbiNenhum has the code "", which reads back as dbiNenhum with ok true.
enum TDeterminacaoBaseIcms : int {
    dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao, dbiNenhum
};
QString ModBCToStr(TDeterminacaoBaseIcms value);
TDeterminacaoBaseIcms StrToModBC(bool &ok, const QString &text);

enum TDeterminacaoBaseIcmsST : int {
    dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva, dbisListaNeutra, dbisMargemValorAgregado,
    dbisPauta, dbisValordaOperacao
};
QString ModBCSTToStr(TDeterminacaoBaseIcmsST value);
TDeterminacaoBaseIcmsST StrToModBCST(bool &ok, const QString &text);

enum TMotivoDesoneracaoICMS : int {
    mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario, mdiFrotistaLocadora, mdiDiplomaticoConsular,
    mdiAmazoniaLivreComercio, mdiSuframa, mdiVendaOrgaosPublicos, mdiOutros, mdiDeficienteCondutor,
    mdiDeficienteNaoCondutor, mdiOrgaoFomento, mdiOlimpiadaRio2016, mdiSolicitadoFisco
};
QString MotDesICMSToStr(TMotivoDesoneracaoICMS value);
TMotivoDesoneracaoICMS StrToMotDesICMS(bool &ok, const QString &text);

enum TCstIpi : int {
    ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54, ipi55
};
QString CSTIPIToStr(TCstIpi value);
TCstIpi StrToCSTIPI(bool &ok, const QString &text);

enum TCstPis : int {
    pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09,
    pis49, pis50, pis51, pis52, pis53, pis54, pis55, pis56,
    pis60, pis61, pis62, pis63, pis64, pis65, pis66, pis67,
    pis70, pis71, pis72, pis73, pis74, pis75,
    pis98, pis99
};
QString CSTPISToStr(TCstPis value);
TCstPis StrToCSTPIS(bool &ok, const QString &text);

enum TCstCofins : int {
    cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09,
    cof49, cof50, cof51, cof52, cof53, cof54, cof55, cof56,
    cof60, cof61, cof62, cof63, cof64, cof65, cof66, cof67,
    cof70, cof71, cof72, cof73, cof74, cof75,
    cof98, cof99
};
QString CSTCOFINSToStr(TCstCofins value);
TCstCofins StrToCSTCOFINS(bool &ok, const QString &text);

// cSitTrib of the older ISSQN group; ISSQNcSitTribVazio has the code "".
enum TISSQNcSitTrib : int {
    ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA, ISSQNcSitTribSUBSTITUTA,
    ISSQNcSitTribISENTA
};
QString CSitTribToStr(TISSQNcSitTrib value);
TISSQNcSitTrib StrToCSitTrib(bool &ok, const QString &text);

enum TindISS : int {
    iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade, iiExigSuspDecisaoJudicial,
    iiExigSuspProcessoAdm
};
QString IndISSToStr(TindISS value);
TindISS StrToIndISS(bool &ok, const QString &text);

enum TindIncentivo : int { iiSim, iiNao };
QString IndIncentivoToStr(TindIncentivo value);
TindIncentivo StrToIndIncentivo(bool &ok, const QString &text);

// ISS withheld indicator of the item; no code conversion.
enum TindISSRet : int { iirSim, iirNao };

// cRegTrib of the ISSQN totals. The table's first row is RTISSNenhum "0", so an unknown code gives
// RTISSNenhum.
enum TRegTribISSQN : int {
    RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais, RTISSCooperativa,
    RTISSMEI, RTISSMEEPP, RTISSNenhum
};
QString CRegTribToStr(TRegTribISSQN value);
TRegTribISSQN StrToCRegTrib(bool &ok, const QString &text);
