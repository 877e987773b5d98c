// Converters of the item's tax groups and the ICMS group naming.

#include "nfce/model/enums/conversao.h"

#include "enums_casos.h"

using enums_casos::Conversor;
using enums_casos::doisDigitos;
using enums_casos::verificaConversor;

// The ICMS situation writes and reads through different tables.
TEST(EnumsImpostos, IcmsSituationWriteTable)
{
    // The write table covers the plain situations first, then the special values, then the empty,
    // other-state and simple-regime values, so one loop checks every written code.
    const struct
    {
        TCSTIcms value;
        QString code;
    } escrita[] = {
        {cst00, "00"}, {cst10, "10"}, {cst20, "20"}, {cst30, "30"}, {cst40, "40"}, {cst41, "41"},
        {cst45, "45"}, {cst50, "50"}, {cst51, "51"}, {cst60, "60"}, {cst70, "70"}, {cst80, "80"},
        {cst81, "81"}, {cst90, "90"},
        // the special values write the plain situation of their group
        {cstPart10, "10"}, {cstPart90, "90"}, {cstRep41, "41"}, {cstRep60, "60"},
        {cstVazio, ""}, {cstICMSOutraUF, "90"}, {cstICMSSN, "SN"},
    };
    // The streamed ordinal names the failing row, because several values share one written code,
    // such as "10" for both cst10 and cstPart10.
    for (const auto &e : escrita)
        EXPECT_EQ(CSTICMSToStr(e.value), e.code) << int(e.value);
    // An ordinal cast from a number with no row writes empty text, the same as cstVazio, rather
    // than any code.
    EXPECT_EQ(CSTICMSToStr(static_cast<TCSTIcms>(21)), QString());
}

TEST(EnumsImpostos, IcmsSituationReadTable)
{
    struct Case
    {
        QString text;
        TCSTIcms value;
        bool ok;
    };
    // Each row gives the text read, the value expected back and the expected ok; rejected texts
    // all return cst00, so only ok tells "" or "99" apart from a real "00".
    const Case cases[] = {
        {"00", cst00, true}, {"10", cst10, true}, {"20", cst20, true}, {"30", cst30, true},
        {"40", cst40, true}, {"41", cst41, true}, {"45", cst45, true}, {"50", cst50, true},
        {"51", cst51, true}, {"60", cst60, true}, {"70", cst70, true}, {"80", cst80, true},
        {"81", cst81, true}, {"90", cst90, true},
        {"91", cstICMSOutraUF, true}, {"SN", cstICMSSN, true}, {"sn", cstICMSSN, true},
        {"10part", cstPart10, true}, {"10PART", cstPart10, true}, {"90Part", cstPart90, true},
        {"41rep", cstRep41, true}, {"60REP", cstRep60, true},
        // cstVazio has no row: "" is unknown like any other text
        {"", cst00, false}, {"0", cst00, false}, {"1", cst00, false}, {"99", cst00, false},
        {" 00", cst00, false}, {"10 part", cst00, false}, {"101", cst00, false},
    };
    // Suffixed codes read in any letter case ("10part", "10PART"), but a space inside or before
    // the code makes it unknown.
    for (const Case &c : cases) {
        // ok starts as the opposite of the expected result, so the check below passes only if
        // StrToCSTICMS writes ok on both success and failure.
        bool ok = !c.ok;
        EXPECT_EQ(StrToCSTICMS(ok, c.text), c.value) << c.text.toStdString();
        EXPECT_EQ(ok, c.ok) << c.text.toStdString();
    }

    // Round trips: the plain situations come back as themselves; the special values fold onto
    // the plain value of their written code, cstICMSOutraUF onto cst90 ("90" written, "91" read).
    const struct
    {
        TCSTIcms value;
        TCSTIcms volta;
    } voltas[] = {
        {cst00, cst00}, {cst45, cst45}, {cst90, cst90}, {cstICMSSN, cstICMSSN},
        {cstPart10, cst10}, {cstPart90, cst90}, {cstRep41, cst41}, {cstRep60, cst60},
        {cstICMSOutraUF, cst90}, {cstVazio, cst00},
    };
    // Example: cstVazio writes "", which reads back as cst00 with ok false, so its round trip
    // lands on cst00.
    for (const auto &v : voltas) {
        // ok is not checked in the round trips; only the value returned is compared.
        bool ok = false;
        EXPECT_EQ(StrToCSTICMS(ok, CSTICMSToStr(v.value)), v.volta) << int(v.value);
    }
}

TEST(EnumsImpostos, IcmsGroupIds)
{
    const struct
    {
        TCSTIcms value;
        QString id;
    } grupos[] = {
        {cst00, "02"}, {cst10, "03"}, {cst20, "04"}, {cst30, "05"}, {cst40, "06"},
        {cst41, "06"}, {cst50, "06"}, {cst51, "07"}, {cst60, "08"}, {cst70, "09"},
        {cst80, "10"}, {cst81, "11"}, {cst90, "12"}, {cstPart10, "10a"}, {cstPart90, "10a"},
        {cstRep41, "10b"}, {cstRep60, "10b"},
        {cst45, ""}, {cstVazio, ""}, {cstICMSOutraUF, ""}, {cstICMSSN, ""},
    };
    // Some groups are shared: cst40, cst41 and cst50 all name "06", and the part and rep pairs
    // share "10a" and "10b"; four values have no group and give "".
    for (const auto &g : grupos)
        EXPECT_EQ(CSTICMSToIdGrupo(g.value), g.id) << int(g.value);
}

TEST(EnumsImpostos, Csosn)
{
    const struct
    {
        TCSOSNIcms value;
        QString code;
        QString sufixo;
        QString id;
    } linhas[] = {
        {csosnVazio, "0", "", ""},
        {csosn101, "101", "101", "10c"},
        {csosn102, "102", "102", "10d"},
        {csosn103, "103", "102", "10d"},
        {csosn201, "201", "201", "10e"},
        {csosn202, "202", "202", "10f"},
        {csosn203, "203", "202", "10f"},
        {csosn300, "300", "102", "10d"},
        {csosn400, "400", "102", "10d"},
        {csosn500, "500", "500", "10g"},
        {csosn900, "900", "900", "10h"},
    };
    // The rows are listed in ordinal order, so the counter proves csosnVazio is 0 and csosn900 is
    // 10.
    int ordinal = 0;
    for (const auto &l : linhas) {
        SCOPED_TRACE(l.code.toStdString());
        EXPECT_EQ(int(l.value), ordinal++);
        EXPECT_EQ(CSOSNToStr(l.value), l.code);
        // Several situations reuse another's suffix and group: 103, 300 and 400 use 102's
        // "102"/"10d", and 203 uses 202's "202"/"10f".
        EXPECT_EQ(CSOSNToSufixoGrupo(l.value), l.sufixo);
        EXPECT_EQ(CSOSNToIdGrupo(l.value), l.id);
        // csosnVazio is left out of the read check because its written "0" does not read back; the
        // empty text is tested after the loop.
        if (l.value != csosnVazio) {
            // ok starts false so the check below proves StrToCSOSN set it.
            bool ok = false;
            EXPECT_EQ(StrToCSOSN(ok, l.code), l.value);
            EXPECT_TRUE(ok);
        }
    }
    // "" is the empty situation read back; "0", what it writes, is not a code.
    bool ok = false;
    EXPECT_EQ(StrToCSOSN(ok, ""), csosnVazio);
    EXPECT_TRUE(ok);
    for (const QString &text : {QString("0"), QString("100"), QString("1010"), QString(" 101")}) {
        // ok is reset to true on each pass so EXPECT_FALSE proves the function cleared it; a
        // leading space, extra digits or an unlisted number all fail.
        ok = true;
        EXPECT_EQ(StrToCSOSN(ok, text), csosnVazio) << text.toStdString();
        EXPECT_FALSE(ok) << text.toStdString();
    }
}

TEST(EnumsImpostos, OneRowPerValueTables)
{
    // The origin rows are built in the loop because each code is its ordinal as a number; "9" lies
    // just past the last row and "00" is a padded form of row "0".
    Conversor<TOrigemMercadoria> orig{"Orig", OrigToStr, StrToOrig, {}, true, {"9", "00"}};
    for (int i = 0; i <= 8; ++i)
        orig.linhas.push_back({static_cast<TOrigemMercadoria>(i), QString::number(i)});
    verificaConversor(orig);
    // Pinning the last identifier at 8 keeps the loop bound of 8 tied to the enumeration.
    EXPECT_EQ(int(oeNacionalConteudoImportacaoSuperior70), 8);

    // dbiNenhum is the last row and writes the empty text; "4" is the first number past the four
    // codes.
    verificaConversor<TDeterminacaoBaseIcms>({"ModBC", ModBCToStr, StrToModBC,
                                              {{dbiMargemValorAgregado, "0"}, {dbiPauta, "1"},
                                               {dbiPrecoTabelado, "2"}, {dbiValorOperacao, "3"},
                                               {dbiNenhum, ""}},
                                              true, {"4"}});
    verificaConversor<TDeterminacaoBaseIcmsST>({"ModBCST", ModBCSTToStr, StrToModBCST,
                                                {{dbisPrecoTabelado, "0"}, {dbisListaNegativa, "1"},
                                                 {dbisListaPositiva, "2"}, {dbisListaNeutra, "3"},
                                                 {dbisMargemValorAgregado, "4"}, {dbisPauta, "5"},
                                                 {dbisValordaOperacao, "6"}},
                                                true, {"7"}});
    // The motive codes skip from 12 to 16 and then to 90, so "13" and "15" fall in the gap and "0"
    // sits below "1".
    verificaConversor<TMotivoDesoneracaoICMS>(
        {"MotDesICMS", MotDesICMSToStr, StrToMotDesICMS,
         {{mdiTaxi, "1"}, {mdiDeficienteFisico, "2"}, {mdiProdutorAgropecuario, "3"},
          {mdiFrotistaLocadora, "4"}, {mdiDiplomaticoConsular, "5"},
          {mdiAmazoniaLivreComercio, "6"}, {mdiSuframa, "7"}, {mdiVendaOrgaosPublicos, "8"},
          {mdiOutros, "9"}, {mdiDeficienteCondutor, "10"}, {mdiDeficienteNaoCondutor, "11"},
          {mdiOrgaoFomento, "12"}, {mdiOlimpiadaRio2016, "16"}, {mdiSolicitadoFisco, "90"}},
         true, {"13", "15", "0"}});
    // The ISSQN situation codes are single letters after an empty first row; the full word
    // "NORMAL" is not a code.
    verificaConversor<TISSQNcSitTrib>({"CSitTrib", CSitTribToStr, StrToCSitTrib,
                                       {{ISSQNcSitTribVazio, ""}, {ISSQNcSitTribNORMAL, "N"},
                                        {ISSQNcSitTribRETIDA, "R"}, {ISSQNcSitTribSUBSTITUTA, "S"},
                                        {ISSQNcSitTribISENTA, "I"}},
                                       true, {"X", "NORMAL"}});
    verificaConversor<TindISS>({"IndISS", IndISSToStr, StrToIndISS,
                                {{iiExigivel, "1"}, {iiNaoIncidencia, "2"}, {iiIsencao, "3"},
                                 {iiExportacao, "4"}, {iiImunidade, "5"},
                                 {iiExigSuspDecisaoJudicial, "6"}, {iiExigSuspProcessoAdm, "7"}},
                                true, {"8", "0"}});
    // Only the name, the functions and the rows are given here; the later members keep their
    // defaults.
    verificaConversor<TindIncentivo>({"IndIncentivo", IndIncentivoToStr, StrToIndIncentivo,
                                      {{iiSim, "1"}, {iiNao, "2"}}});
}

TEST(EnumsImpostos, IpiPisCofinsSituations)
{
    // IPI: ordinal order is the table's row order, and it is not the numeric order.
    const int ipi[] = {0, 49, 50, 99, 1, 2, 3, 4, 5, 51, 52, 53, 54, 55};
    Conversor<TCstIpi> cIpi{"CSTIPI", CSTIPIToStr, StrToCSTIPI, {}, true, {"5", "06", "98"}};
    // Row i pairs ordinal i with the padded code, so ordinal 4 writes "01" and ordinal 13 writes
    // "55".
    for (int i = 0; i < int(std::size(ipi)); ++i)
        cIpi.linhas.push_back({static_cast<TCstIpi>(i), doisDigitos(ipi[i])});
    verificaConversor(cIpi);
    EXPECT_EQ(int(ipi55), 13);

    // PIS and COFINS: 01-09, 49-56, 60-67, 70-75, 98, 99.
    std::vector<int> codigos;
    // The five ranges expand to 9 + 8 + 8 + 6 + 2 = 33 codes, which the assertion below checks
    // before any row is built.
    for (auto [de, ate] : {std::pair{1, 9}, {49, 56}, {60, 67}, {70, 75}, {98, 99}})
        for (int n = de; n <= ate; ++n)
            codigos.push_back(n);
    ASSERT_EQ(codigos.size(), 33u);
    // The rejected texts sit just outside the ranges: "00" below 01, "10" after 09, "57" after 56,
    // and "97" before 98; COFINS uses "68" and "76" as its gaps.
    Conversor<TCstPis> cPis{"CSTPIS", CSTPISToStr, StrToCSTPIS, {}, true, {"00", "10", "57", "97"}};
    Conversor<TCstCofins> cCof{"CSTCOFINS", CSTCOFINSToStr, StrToCSTCOFINS, {}, true,
                               {"00", "10", "68", "76"}};
    for (int i = 0; i < int(codigos.size()); ++i) {
        cPis.linhas.push_back({static_cast<TCstPis>(i), doisDigitos(codigos[i])});
        cCof.linhas.push_back({static_cast<TCstCofins>(i), doisDigitos(codigos[i])});
    }
    verificaConversor(cPis);
    verificaConversor(cCof);
    // pis49 is ordinal 9 because 01 to 09 take ordinals 0 to 8; cof60 follows 49 to 56 at 9 + 8 =
    // 17; the final 99 is 33 - 1 = 32.
    EXPECT_EQ(int(pis49), 9);
    EXPECT_EQ(int(cof60), 17);
    EXPECT_EQ(int(pis99), 32);
    EXPECT_EQ(int(cof99), 32);
}

// The regime table starts with RTISSNenhum "0" although RTISSNenhum is the last identifier.
TEST(EnumsImpostos, IssqnRegimeRowOrder)
{
    // The flag is false here, as for the other table whose first row is not ordinal 0;
    // RTISSNenhum, ordinal 6, writes "0".
    verificaConversor<TRegTribISSQN>({"CRegTrib", CRegTribToStr, StrToCRegTrib,
                                      {{RTISSNenhum, "0"}, {RTISSMicroempresaMunicipal, "1"},
                                       {RTISSEstimativa, "2"}, {RTISSSociedadeProfissionais, "3"},
                                       {RTISSCooperativa, "4"}, {RTISSMEI, "5"}, {RTISSMEEPP, "6"}},
                                      false, {"7"}});
    EXPECT_EQ(int(RTISSMicroempresaMunicipal), 0);
    EXPECT_EQ(int(RTISSNenhum), 6);
    // ok starts true so the check proves it was cleared; an unknown text returns RTISSNenhum, the
    // same value "0" reads, so only ok tells them apart.
    bool ok = true;
    EXPECT_EQ(StrToCRegTrib(ok, "7"), RTISSNenhum);
    EXPECT_FALSE(ok);
}
