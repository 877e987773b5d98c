// Item, vehicle, weapon, import, freight and reference converters, and the DANFE descriptions.

#include "nfce/model/enums/conversao.h"
#include "nfce/model/enums/enumtable.h"

#include "enums_casos.h"

using enums_casos::Conversor;
using enums_casos::doisDigitos;
using enums_casos::verificaConversor;

TEST(EnumsItens, CodeTables)
{
    // itNaoSomaTotalNFe is the first row although it is the second identifier.
    verificaConversor<TIndicadorTotal>({"IndTot", IndTotToStr, StrToIndTot,
                                        {{itNaoSomaTotalNFe, "0"}, {itSomaTotalNFe, "1"}},
                                        false, {"2"}});
    // itSomaTotalNFe is ordinal 0 yet writes "1", which is why this table passes false like the
    // ISSQN regime table.
    EXPECT_EQ(int(itSomaTotalNFe), 0);

    // ieNenhum writes the empty text; a whole word, another letter and a digit are all outside the
    // table.
    verificaConversor<TIndEscala>({"IndEscala", IndEscalaToStr, StrToIndEscala,
                                   {{ieRelevante, "S"}, {ieNaoRelevante, "N"}, {ieNenhum, ""}},
                                   true, {"SIM", "X", "0"}});
    // toStr writes the upper-case letter even when the lower-case one was read
    bool ok = false;
    // ok is not checked; the read value is written back, turning the lower-case "s" into "S".
    EXPECT_EQ(IndEscalaToStr(StrToIndEscala(ok, "s")), "S");

    // toOutros writes "0" but is the last row, after the codes 1 to 3.
    verificaConversor<TTipoOperacao>({"TpOP", TpOPToStr, StrToTpOP,
                                      {{toVendaConcessionaria, "1"}, {toFaturamentoDireto, "2"},
                                       {toVendaDireta, "3"}, {toOutros, "0"}},
                                      true, {"4"}});
    verificaConversor<TCondicaoVeiculo>({"CondVeic", CondVeicToStr, StrToCondVeic,
                                         {{cvAcabado, "1"}, {cvInacabado, "2"}, {cvSemiAcabado, "3"}}});
    verificaConversor<TTipoArma>({"TpArma", TpArmaToStr, StrToTpArma,
                                  {{taUsoPermitido, "0"}, {taUsoRestrito, "1"}}});

    Conversor<TTipoViaTransp> via{"TpViaTransp", TpViaTranspToStr, StrToTpViaTransp, {}, true,
                                  {"0", "13", "010"}};
    // Each code is one more than its ordinal, so ordinal 0 writes "1" and ordinal 11 writes "12";
    // "0" and "13" fall just outside, and "010" is a padded form of "10".
    for (int i = 0; i < 12; ++i)
        via.linhas.push_back({static_cast<TTipoViaTransp>(i), QString::number(i + 1)});
    verificaConversor(via);
    // Pinning tvHandcarry at 11 ties the loop bound of 12 rows to the enumeration.
    EXPECT_EQ(int(tvHandcarry), 11);

    verificaConversor<TTipoIntermedio>({"TpIntermedio", TpIntermedioToStr, StrToTpIntermedio,
                                        {{tiContaPropria, "1"}, {tiContaOrdem, "2"},
                                         {tiEncomenda, "3"}}});
    // The freight codes jump from 4 to 9, so "5" and "8" lie in the gap.
    verificaConversor<TModalidadeFrete>({"ModFrete", ModFreteToStr, StrToModFrete,
                                         {{mfContaEmitente, "0"}, {mfContaDestinatario, "1"},
                                          {mfContaTerceiros, "2"}, {mfProprioRemetente, "3"},
                                          {mfProprioDestinatario, "4"}, {mfSemFrete, "9"}},
                                         true, {"5", "8"}});
    verificaConversor<TIndicadorProcesso>({"IndProc", IndProcToStr, StrToIndProc,
                                           {{ipSEFAZ, "0"}, {ipJusticaFederal, "1"},
                                            {ipJusticaEstadual, "2"}, {ipSecexRFB, "3"},
                                            {ipOutros, "9"}},
                                           true, {"4"}});
    // The empty first row is the ECFModRefVazio value; "2" alone and the neighbouring letters "2A"
    // and "2E" are not codes.
    verificaConversor<TECFModRef>({"ECFModRef", ECFModRefToStr, StrToECFModRef,
                                   {{ECFModRefVazio, ""}, {ECFModRef2B, "2B"}, {ECFModRef2C, "2C"},
                                    {ECFModRef2D, "2D"}},
                                   true, {"2A", "2E", "2"}});
}

TEST(EnumsItens, EnumeratedDescriptions)
{
    // Each description starts with the written code and a hyphen, so the last row, toOutros,
    // begins with "0".
    const std::pair<TTipoOperacao, QString> tpOp[] = {
        {toVendaConcessionaria, "1-VENDA CONCESSIONÁRIA"},
        {toFaturamentoDireto, "2-FAT. DIRETO CONS. FINAL"},
        {toVendaDireta, "3-VENDA DIRETA"},
        {toOutros, "0-OUTROS"}};
    for (const auto &[v, d] : tpOp)
        EXPECT_EQ(TpOPToDescStr(v), d);
    EXPECT_EQ(CondVeicToDescStr(cvAcabado), "1-ACABADO");
    EXPECT_EQ(CondVeicToDescStr(cvInacabado), "2-INACABADO");
    EXPECT_EQ(CondVeicToDescStr(cvSemiAcabado), "3-SEMI-ACABADO");
    EXPECT_EQ(TpArmaToDescStr(taUsoPermitido), "0-USO PERMITIDO");
    EXPECT_EQ(TpArmaToDescStr(taUsoRestrito), "1-USO RESTRITO");

    // The process descriptions carry no code prefix, unlike the other description functions.
    const std::pair<TIndicadorProcesso, QString> proc[] = {
        {ipSEFAZ, "SEFAZ"}, {ipJusticaFederal, "JUSTIÇA FEDERAL"},
        {ipJusticaEstadual, "JUSTIÇA ESTADUAL"}, {ipSecexRFB, "SECEX / RFB"}, {ipOutros, "OUTROS"}};
    for (const auto &[v, d] : proc)
        EXPECT_EQ(IndProcToDescStr(v), d);

    // Values outside the lists describe as "".
    EXPECT_EQ(TpOPToDescStr(static_cast<TTipoOperacao>(4)), QString());
    // Each cast lies outside its description list, and each function returns empty text for it
    // rather than a code.
    EXPECT_EQ(CondVeicToDescStr(static_cast<TCondicaoVeiculo>(3)), QString());
    EXPECT_EQ(TpArmaToDescStr(static_cast<TTipoArma>(2)), QString());
    EXPECT_EQ(IndProcToDescStr(static_cast<TIndicadorProcesso>(5)), QString());
}

TEST(EnumsItens, FreightDescriptionsByLayout)
{
    // Only the first two texts differ between the older layouts and layout 4.00; the codes 2 to 9
    // describe the same in both.
    const QStringList antes = {"0 - EMITENTE", "1 - DEST/REM", "2 - TERCEIROS", "3 - PROP/REMT",
                               "4 - PROP/DEST", "9 - SEM FRETE"};
    const QStringList v400 = {"0 - REMETENTE", "1 - DESTINATARIO", "2 - TERCEIROS",
                              "3 - PROP/REMT", "4 - PROP/DEST", "9 - SEM FRETE"};
    // The index is both the ordinal and the list position, so ordinal 5 maps to the text for code
    // 9, not to a code 5.
    for (int i = 0; i < 6; ++i) {
        const auto modalidade = static_cast<TModalidadeFrete>(i);
        for (TVersaoDF versao : {ve200, ve300, ve310})
            EXPECT_EQ(ModFreteToDescStr(modalidade, versao), antes.at(i)) << i << " " << versao;
        EXPECT_EQ(ModFreteToDescStr(modalidade, ve400), v400.at(i)) << i;
        // A layout ordinal with no text, cast from 4, describes every modality as empty text.
        EXPECT_EQ(ModFreteToDescStr(modalidade, static_cast<TVersaoDF>(4)), QString());
    }
    EXPECT_EQ(ModFreteToDescStr(static_cast<TModalidadeFrete>(6), ve400), QString());
}

// The plain vehicle fields: listed codes give their description, others the input + a fixed text.
TEST(EnumsItens, VehicleFieldDescriptions)
{
    // The two suffixes differ by gender: fields are checked against the one their function
    // appends.
    const QString naoDefinido = "NÃO DEFINIDO";
    const QString naoDefinida = "NÃO DEFINIDA";

    const std::pair<int, QString> rest[] = {
        {0, "0-NÃO HÁ"}, {1, "1-ALIENAÇÃO FIDUCIÁRIA"}, {2, "2-RESERVA DE DOMICÍLIO"},
        {3, "3-RESERVA DE DOMÍNIO"}, {4, "4-PENHOR DE VEÍCULOS"}, {9, "9-OUTRAS"}};
    for (const auto &[c, d] : rest)
        EXPECT_EQ(TpRestToDescStr(c), d);
    // Unlisted codes are the number written out with the suffix appended directly, so 5 gives
    // "5NÃO DEFINIDO" and -1 gives "-1NÃO DEFINIDO".
    for (int c : {5, 8, 10, -1})
        EXPECT_EQ(TpRestToDescStr(c), QString::number(c) + naoDefinido);

    const QStringList cores = {"AMARELO", "AZUL", "BEGE", "BRANCA", "CINZA", "DOURADA",
                               "GRENÁ", "LARANJA", "MARROM", "PRATA", "PRETA", "ROSA",
                               "ROXA", "VERDE", "VERMELHA", "FANTASIA"};
    for (int i = 0; i < cores.size(); ++i) {
        const QString esperado = doisDigitos(i + 1) + "-" + cores.at(i);
        // The colour is found from a padded or unpadded code, and the description always shows the
        // two-digit form, so "1" and "01" both give "01-AMARELO".
        EXPECT_EQ(CCorDENATRANToDescStr(doisDigitos(i + 1)), esperado);
        EXPECT_EQ(CCorDENATRANToDescStr(QString::number(i + 1)), esperado);
    }
    // The empty text gives only the suffix, and a partly numeric "2x" is not read as 2.
    for (const QString &c : {QString("X"), QString("0"), QString("17"), QString(""), QString("2x")})
        EXPECT_EQ(CCorDENATRANToDescStr(c), c + naoDefinida) << c.toStdString();

    EXPECT_EQ(VINToDescStr("R"), "R-REMARCADO");
    EXPECT_EQ(VINToDescStr("N"), "N-NORMAL");
    // The VIN check follows letter case, and unknown values give the suffix alone, without the
    // input in front as the other fields have.
    for (const QString &v : {QString("r"), QString("n"), QString(""), QString("RR")})
        EXPECT_EQ(VINToDescStr(v), naoDefinida) << v.toStdString();

    const QStringList especies = {"PASSAGEIRO", "CARGA", "MISTO", "CORRIDA", "TRAÇÃO", "ESPECIAL",
                                  "COLEÇÃO"};
    // The species takes a number and pads it in the description, so 7 gives "07-COLEÇÃO".
    for (int i = 0; i < especies.size(); ++i)
        EXPECT_EQ(EspVeicToDescStr(i + 1), doisDigitos(i + 1) + "-" + especies.at(i));
    for (int c : {0, 8})
        EXPECT_EQ(EspVeicToDescStr(c), QString::number(c) + naoDefinida);

    const QStringList combustiveis = {
        "ÁLCOOL", "GASOLINA", "DIESEL", "GASOGÊNIO", "GÁS METANO", "ELETRICO/F INTERNA",
        "ELETRICO/F EXTERNA", "GASOLINA/GNC", "ÁLCOOL/GNC", "DIESEL / GNC",
        "VIDE CAMPO OBSERVAÇÃO", "ÁLCOOL/GNV", "GASOLINA/GNV", "DIESEL/GNV",
        "GÁS NATURAL VEICULAR", "ÁLCOOL/GASOLINA", "GASOLINA/ÁLCOOL/GNV", "GASOLINA/ELÉTRICO"};
    for (int i = 0; i < combustiveis.size(); ++i)
        EXPECT_EQ(TpCombToDescStr(doisDigitos(i + 1)), doisDigitos(i + 1) + "-" + combustiveis.at(i));
    // "19" is one past the 18 fuel entries; unknown texts keep the input in front of the suffix.
    for (const QString &c : {QString("19"), QString("0"), QString("ABC")})
        EXPECT_EQ(TpCombToDescStr(c), c + naoDefinido) << c.toStdString();

    const QStringList tipos = {
        "BICICLETA", "CICLOMOTOR", "MOTONETA", "MOTOCICLETA", "TRICICLO", "AUTOMÓVEL",
        "MICROONIBUS", "ONIBUS", "BONDE", "REBOQUE", "SEMI-REBOQUE", "CHARRETE", "CAMIONETA",
        "CAMINHÃO", "CARROÇA", "CARRO DE MÃO", "CAMINHÃO TRATOR", "TRATOR DE RODAS",
        "TRATOR DE ESTEIRAS", "TRATOR MISTO", "QUADRICICLO", "CHASSI/PLATAFORMA", "CAMINHONETE",
        "SIDE-CAR", "UTILITÁRIO", "MOTOR-CASA"};
    // The assertion stops the test if the list size changes, keeping the loop and the bound 27
    // below in step.
    ASSERT_EQ(tipos.size(), 26);
    for (int i = 0; i < tipos.size(); ++i)
        EXPECT_EQ(TpVeicToDescStr(i + 1), doisDigitos(i + 1) + "-" + tipos.at(i));
    // 0 and 27 sit just below and just above the numbered types 1 to 26.
    for (int c : {0, 27})
        EXPECT_EQ(TpVeicToDescStr(c), QString::number(c) + naoDefinido);
}

// The option enumerations have no codes; their ordinals are what the configuration stores.
TEST(EnumsItens, OptionOrdinals)
{
    // Each check pins one identifier's ordinal, so moving or adding identifiers in these
    // enumerations changes the stored values and fails here.
    EXPECT_EQ(int(tcNumStr), 17);
    EXPECT_EQ(int(tcDe10), 8);
    EXPECT_EQ(int(fgTXT), 1);
    EXPECT_EQ(int(taSomenteParaNaoAssinada), 3);
    EXPECT_EQ(int(fgtSempre), 3);
    EXPECT_EQ(int(tdetMascara), 1);
    EXPECT_EQ(int(ptPersonalizado), 2);
    EXPECT_EQ(int(prEsquerda), 2);
    EXPECT_EQ(int(prlBarra), 1);
    EXPECT_EQ(int(idaiComValor), 2);
    EXPECT_EQ(int(iuComercialETributavel), 2);
    EXPECT_EQ(int(iirNao), 1);
}

// Codes match whole and without regard to letter case, accented letters included; signs that
// sit 32 apart from a letter's code are not letters.
TEST(EnumsItens, CodesMatchWholeWithoutLetterCase)
{
    const struct
    {
        std::u16string_view codigo;
        const char *texto;
        bool igual;
    } casos[] = {
        {u"abc", "ABC", true},           {u"S", "s", true},          {u"01", "1", false},
        {u"1", "01", false},             {u"Ab", "Ac", false},       {u"@", "`", false},
        {u"[x]", "{X}", false},          {u"Cartão de Crédito", "CARTÃO DE CRÉDITO", true},
        {u"ção", "ÇÃO", true},           {u"ção", "cao", false},     {u"", "", true},
    };
    // The narrow literals are read as UTF-8 so their accented letters match the UTF-16 code text;
    // two empty texts count as the same code.
    for (const auto &c : casos)
        EXPECT_EQ(corvane::nfce::mesmoCodigo(c.codigo, QString::fromUtf8(c.texto)), c.igual) << c.texto;
}
