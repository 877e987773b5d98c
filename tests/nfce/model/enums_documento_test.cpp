// Converters of the note's header, parties and payment, and the state table.

#include "nfce/model/enums/conversao.h"

#include "enums_casos.h"

#include <cmath>

using enums_casos::Conversor;
using enums_casos::verificaConversor;

// Each table goes through verificaConversor, which checks ordinal order, both directions, letter
// case, the round trip and near-miss codes. The trailing lists add codes that must stay unknown.
TEST(EnumsDocumento, OneRowPerValueTables)
{
    // Unknown codes such as 3 and 0 must read as taProducao, the first row, with ok false.
    verificaConversor<TTipoAmbiente>({"TpAmb", TpAmbToStr, StrToTpAmb,
                                      {{taProducao, "1"}, {taHomologacao, "2"}},
                                      true, {"3", "0"}});
    // 09 must be unknown even though its number equals teOffLine's code 9, so codes are compared
    // as text, not as numbers.
    verificaConversor<TTipoEmissao>({"TpEmis", TpEmisToStr, StrToTpEmis,
                                     {{teNormal, "1"}, {teContingencia, "2"}, {teSCAN, "3"},
                                      {teDPEC, "4"}, {teFSDA, "5"}, {teSVCAN, "6"},
                                      {teSVCRS, "7"}, {teSVCSP, "8"}, {teOffLine, "9"}},
                                     true, {"09", "10", "0"}});
    // Both codes have two characters, so the shared near-miss set also tries their one-character
    // prefixes 5 and 6, which must be unknown.
    verificaConversor<TModeloDF>({"ModeloDF", ModeloDFToStr, StrToModeloDF,
                                  {{moNFe, "55"}, {moNFCe, "65"}}, true, {"59", "57"}});
    verificaConversor<TFinalidadeNFe>({"FinNFe", FinNFeToStr, StrToFinNFe,
                                       {{fnNormal, "1"}, {fnComplementar, "2"}, {fnAjuste, "3"},
                                        {fnDevolucao, "4"}}});
    verificaConversor<TTipoNFe>({"TpNF", TpNFToStr, StrToTpNF, {{tnEntrada, "0"}, {tnSaida, "1"}}});
    verificaConversor<TDestinoOperacao>({"IdDest", IdDestToStr, StrToIdDest,
                                         {{doInterna, "1"}, {doInterestadual, "2"},
                                          {doExterior, "3"}}});
    verificaConversor<TTipoImpressao>({"TpImp", TpImpToStr, StrToTpImp,
                                       {{tiSemGeracao, "0"}, {tiRetrato, "1"}, {tiPaisagem, "2"},
                                        {tiSimplificado, "3"}, {tiNFCe, "4"},
                                        {tiMsgEletronica, "5"}}});
    verificaConversor<TProcessoEmissao>({"ProcEmi", ProcEmiToStr, StrToProcEmi,
                                         {{peAplicativoContribuinte, "0"}, {peAvulsaFisco, "1"},
                                          {peAvulsaContribuinte, "2"},
                                          {peContribuinteAplicativoFisco, "3"}}});
    verificaConversor<TConsumidorFinal>({"IndFinal", IndFinalToStr, StrToIndFinal,
                                         {{cfNao, "0"}, {cfConsumidorFinal, "1"}}});
    // pcOutros is written 9 yet has ordinal 6, right after pcPresencialForaEstabelecimento.
    // Ordinal order holds while the codes jump from 5 to 9, which is why 6 and 8 are listed as
    // unknown.
    verificaConversor<TPresencaComprador>({"IndPres", IndPresToStr, StrToIndPres,
                                           {{pcNao, "0"}, {pcPresencial, "1"}, {pcInternet, "2"},
                                            {pcTeleatendimento, "3"}, {pcEntregaDomicilio, "4"},
                                            {pcPresencialForaEstabelecimento, "5"},
                                            {pcOutros, "9"}},
                                           true, {"6", "8"}});
    // Card brand codes are zero-padded: 1 must not read as bcVisa. bcOutros, written 99, has
    // ordinal 9.
    verificaConversor<TBandeiraCartao>({"TBand", TBandToStr, StrToTBand,
                                        {{bcVisa, "01"}, {bcMasterCard, "02"},
                                         {bcAmericanExpress, "03"}, {bcSorocred, "04"},
                                         {bcDinersClub, "05"}, {bcElo, "06"}, {bcHipercard, "07"},
                                         {bcAura, "08"}, {bcCabal, "09"}, {bcOutros, "99"}},
                                        true, {"1", "10", "98"}});
    // inNaoContribuinte is written 9 but has ordinal 2, so 3 is checked as unknown.
    verificaConversor<TindIEDest>({"IndIEDest", IndIEDestToStr, StrToIndIEDest,
                                   {{inContribuinte, "1"}, {inIsento, "2"},
                                    {inNaoContribuinte, "9"}},
                                   true, {"3"}});
}

// Tables whose last row carries the empty code: "" reads back as that value with ok true, while an
// unknown code still gives the first row.
TEST(EnumsDocumento, EmptyCodeRows)
{
    // ipNenhum is the fourth row, with the empty code. Because conhecido finds "" among the rows,
    // the shared unknown check skips it instead of expecting ipVista.
    verificaConversor<TIndicadorPagamento>({"IndPag", IndPagToStr, StrToIndPag,
                                            {{ipVista, "0"}, {ipPrazo, "1"}, {ipOutras, "2"},
                                             {ipNenhum, ""}},
                                            true, {"3", "9"}});
    // Here the empty code is the first row, so "" reads as tiNaoInformado, which is also the value
    // unknown codes fall back to; only ok tells the two apart.
    verificaConversor<TtpIntegra>({"TpIntegra", TpIntegraToStr, StrToTpIntegra,
                                   {{tiNaoInformado, ""}, {tiPagIntegrado, "1"},
                                    {tiPagNaoIntegrado, "2"}},
                                   true, {"0", "3"}});

    // ok starts false and must come back true, which shows "" is a listed code and not the unknown
    // fallback.
    bool ok = false;
    EXPECT_EQ(StrToIndPag(ok, QString()), ipNenhum);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToTpIntegra(ok, QString()), tiNaoInformado);
    EXPECT_TRUE(ok);
    // Writing tiNaoInformado gives the empty text back, closing the round trip.
    EXPECT_EQ(TpIntegraToStr(tiNaoInformado), QString());
}

TEST(EnumsDocumento, PaymentFormCodesAndDescriptions)
{
    struct Row
    {
        TFormaPagamento value;
        QString code;
        QString description;
    };
    // The codes skip 06 to 09 and 16 to 89, while the identifiers stay consecutive: 13 rows give
    // ordinals 0 to 12, with fpOutro at 12.
    const std::vector<Row> rows = {
        {fpDinheiro, "01", "Dinheiro"},
        {fpCheque, "02", "Cheque"},
        {fpCartaoCredito, "03", "Cartão de Crédito"},
        {fpCartaoDebito, "04", "Cartão de Débito"},
        {fpCreditoLoja, "05", "Crédito Loja"},
        {fpValeAlimentacao, "10", "Vale Alimentação"},
        {fpValeRefeicao, "11", "Vale Refeição"},
        {fpValePresente, "12", "Vale Presente"},
        {fpValeCombustivel, "13", "Vale Combustível"},
        {fpDuplicataMercantil, "14", "Duplicata Mercantil"},
        {fpBoletoBancario, "15", "Boleto Bancário"},
        {fpSemPagamento, "90", "Sem Pagamento"},
        {fpOutro, "99", "Outro"},
    };
    // The rows are added in the loop below so that codes and descriptions stay in one table;
    // ordinal order is still checked.
    Conversor<TFormaPagamento> c{"TPag", TPagToStr, StrToTPag, {}, true, {"06", "1", "16", "91"}};
    for (const Row &row : rows) {
        c.linhas.push_back({row.value, row.code});
        EXPECT_EQ(TPagToDescStr(row.value), row.description);
    }
    verificaConversor(c);
    // Ordinal 13 is past fpOutro, so its description is empty, like its code.
    EXPECT_EQ(TPagToDescStr(static_cast<TFormaPagamento>(13)), QString());

    const QStringList bandeiras = {"Visa", "MasterCard", "AmericanExpress", "Sorocred", "Diners Club",
                                   "Elo", "Hipercard", "Aura", "Cabal", "Outros"};
    // Brand descriptions are checked by ordinal, 0 to 9; ordinal 10, past bcOutros, must give
    // empty text.
    for (int i = 0; i < bandeiras.size(); ++i)
        EXPECT_EQ(TBandToDescStr(static_cast<TBandeiraCartao>(i)), bandeiras.at(i));
    EXPECT_EQ(TBandToDescStr(static_cast<TBandeiraCartao>(10)), QString());
}

// CRT: rows "" crtRegimeNormal, "1", "2", "3" crtRegimeNormal — the first row answers unknown codes
// and "", the last gives crtRegimeNormal its written code.
TEST(EnumsDocumento, CrtDuplicateValueRows)
{
    // Writing uses the last row for crtRegimeNormal, so it gives 3 and never the empty first row.
    EXPECT_EQ(CRTToStr(crtSimplesNacional), "1");
    EXPECT_EQ(CRTToStr(crtSimplesExcessoReceita), "2");
    EXPECT_EQ(CRTToStr(crtRegimeNormal), "3");

    struct Case
    {
        QString text;
        TCRT value;
        bool ok;
    };
    // Unknown codes fall back to crtRegimeNormal with ok false, the same value that "" and 3 give
    // with ok true. 01 and " 1" show there is no numeric reading or trimming.
    const Case cases[] = {
        {"", crtRegimeNormal, true},    {"1", crtSimplesNacional, true},
        {"2", crtSimplesExcessoReceita, true}, {"3", crtRegimeNormal, true},
        {"4", crtRegimeNormal, false},  {"0", crtRegimeNormal, false},
        {"01", crtRegimeNormal, false}, {" 1", crtRegimeNormal, false},
    };
    for (const Case &c : cases) {
        // ok is preset to the opposite of the expected value, so each case proves the reading sets
        // it.
        bool ok = !c.ok;
        EXPECT_EQ(StrToCRT(ok, c.text), c.value) << c.text.toStdString();
        EXPECT_EQ(ok, c.ok) << c.text.toStdString();
    }
}

TEST(EnumsDocumento, LayoutVersions)
{
    const struct
    {
        TVersaoDF value;
        QString text;
        double number;
    } versoes[] = {{ve200, "2.00", 2}, {ve300, "3.00", 3}, {ve310, "3.10", 3.1}, {ve400, "4.00", 4}};
    for (const auto &v : versoes) {
        EXPECT_EQ(VersaoDFToStr(v.value), v.text);
        // ve310 maps to 3.1 and the other versions to whole numbers.
        EXPECT_EQ(VersaoDFToDbl(v.value), v.number);
        bool ok = false;
        // The number read from the written text goes back to the same version.
        EXPECT_EQ(DblToVersaoDF(ok, v.text.toDouble()), v.value) << v.text.toStdString();
        EXPECT_TRUE(ok);
    }
    // Ordinal 4 is past ve400 and -1 comes before ve200; both give empty text and 0.0.
    EXPECT_EQ(VersaoDFToStr(static_cast<TVersaoDF>(4)), QString());
    EXPECT_EQ(VersaoDFToDbl(static_cast<TVersaoDF>(4)), 0.0);
    EXPECT_EQ(VersaoDFToDbl(static_cast<TVersaoDF>(-1)), 0.0);

    // Range boundaries; every number has a version, so ok is always true.
    const struct
    {
        double number;
        TVersaoDF value;
    } faixas[] = {
        {-5, ve200},  {0, ve200},   {1, ve200},      {2, ve200},  {2.999, ve200},
        {3, ve300},   {3.05, ve300}, {3.0999, ve300}, {3.1, ve310}, {3.5, ve310},
        {3.9999, ve310}, {4, ve400}, {4.1, ve400},   {100, ve400},
    };
    // Each version covers a half-open range starting at its own number. Anything below 3,
    // negatives included, is ve200, [3, 3.1) is ve300, [3.1, 4) is ve310, and 4 upward is ve400.
    for (const auto &f : faixas) {
        bool ok = false;
        EXPECT_EQ(DblToVersaoDF(ok, f.number), f.value) << f.number;
        EXPECT_TRUE(ok) << f.number;
    }
    bool ok = false;
    // The largest double below 3.1 still reads as ve300, which puts the boundary at exactly 3.1.
    EXPECT_EQ(DblToVersaoDF(ok, std::nextafter(3.1, 0.0)), ve300);

    // QR code versions are written as one digit and read as that number. Ordinal 3, past veqr200,
    // gives empty text and 0.0.
    EXPECT_EQ(VersaoQrCodeToStr(veqr000), "0");
    EXPECT_EQ(VersaoQrCodeToStr(veqr100), "1");
    EXPECT_EQ(VersaoQrCodeToStr(veqr200), "2");
    EXPECT_EQ(VersaoQrCodeToDbl(veqr000), 0.0);
    EXPECT_EQ(VersaoQrCodeToDbl(veqr100), 1.0);
    EXPECT_EQ(VersaoQrCodeToDbl(veqr200), 2.0);
    EXPECT_EQ(VersaoQrCodeToStr(static_cast<TVersaoQrCode>(3)), QString());
    EXPECT_EQ(VersaoQrCodeToDbl(static_cast<TVersaoQrCode>(3)), 0.0);
}

TEST(EnumsDocumento, ModelPrefix)
{
    EXPECT_EQ(ModeloDFToPrefixo(moNFe), "NFe");
    EXPECT_EQ(ModeloDFToPrefixo(moNFCe), "NFCe");
    // A model with no row falls back to the NFe prefix rather than empty text.
    EXPECT_EQ(ModeloDFToPrefixo(static_cast<TModeloDF>(7)), "NFe");
}

// The IBGE table of the federative units, in the order the system keeps it.
TEST(EnumsDocumento, StateCodes)
{
    const struct
    {
        const char *uf;
        int codigo;
    } estados[] = {
        {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
        {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
        {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
        {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
    };
    // Both directions use the same table, so each state and its code map to each other.
    for (const auto &e : estados) {
        EXPECT_EQ(UFtoCUF(e.uf), e.codigo) << e.uf;
        EXPECT_EQ(CUFtoUF(e.codigo), e.uf) << e.codigo;
    }
    // Exact comparison; the national codes are not states here.
    for (const char *desconhecido : {"sp", "Sp", "SP ", "", "EX", "XX"})
        EXPECT_EQ(UFtoCUF(desconhecido), -1) << desconhecido;
    // Codes are matched whole: 535 reads as neither 35 nor 53, and codes outside the table give
    // empty text.
    for (int codigo : {0, -1, 10, 90, 91, 99, 535})
        EXPECT_EQ(CUFtoUF(codigo), QString()) << codigo;
}
