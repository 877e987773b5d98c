// Event types, the event-reader registry, schemas, service layouts and distribution enumerations.

#include "nfce/model/enums/conversao.h"

#include "enums_casos.h"

using enums_casos::verificaConversor;

namespace {

// One row of the event table: the identifier, the code written for it, and the folder name from
// TpEventoToDescStr.
struct Evento
{
    TTpEvento value;
    QString code;
    QString descricao;
};

// Every event in ordinal order with its code and its folder name.
const std::vector<Evento> &eventos()
{
    // Codes can repeat: 110112 belongs to both teEncerramento and teCancSubst, and 110115 to both
    // teNaoEmbarque and teInclusaoDFe. The last three rows have empty folder names. As a
    // function-local static, the list is built once, on first use.
    static const std::vector<Evento> lista = {
        {teNaoMapeado, "-99999", "NaoMapeado"},
        {teCCe, "110110", "CCe"},
        {teCancelamento, "110111", "Cancelamento"},
        {teManifDestConfirmacao, "210200", "ManifDestConfirmacao"},
        {teManifDestCiencia, "210210", "ManifDestCiencia"},
        {teManifDestDesconhecimento, "210220", "ManifDestDesconhecimento"},
        {teManifDestOperNaoRealizada, "210240", "ManifDestOperNaoRealizada"},
        {teEncerramento, "110112", "Encerramento"},
        {teEPEC, "110113", "EPEC"},
        {teInclusaoCondutor, "110114", "InclusaoCondutor"},
        {teMultiModal, "110160", "MultiModal"},
        {teRegistroPassagem, "310620", "RegistroPassagem"},
        {teRegistroPassagemBRId, "510620", "RegistroPassagemBRId"},
        {teEPECNFe, "110140", "EPECNFe"},
        {teRegistroCTe, "610600", "RegistroCTe"},
        {teRegistroPassagemNFeCancelado, "610501", "RegistroPassagemNFeCancelado"},
        {teRegistroPassagemNFeRFID, "610550", "RegistroPassagemNFeRFID"},
        {teCTeCancelado, "610601", "CTeCancelado"},
        {teMDFeCancelado, "610611", "MDFeCancelado"},
        {teVistoriaSuframa, "990900", "VistoriaSuframa"},
        {tePedProrrog1, "111500", "PedProrrog1"},
        {tePedProrrog2, "111501", "PedProrrog2"},
        {teCanPedProrrog1, "111502", "CanPedProrrog1"},
        {teCanPedProrrog2, "111503", "CanPedProrrog2"},
        {teEventoFiscoPP1, "411500", "EventoFiscoPP1"},
        {teEventoFiscoPP2, "411501", "EventoFiscoPP2"},
        {teEventoFiscoCPP1, "411502", "EventoFiscoCPP1"},
        {teEventoFiscoCPP2, "411503", "EventoFiscoCPP2"},
        {teRegistroPassagemNFe, "610500", "RegistroPassagemNFe"},
        {teConfInternalizacao, "990910", "ConfInternalizacao"},
        {teCTeAutorizado, "000000", "CTeAutorizado"},
        {teMDFeAutorizado, "610610", "MDFeAutorizado"},
        {tePrestDesacordo, "610110", "PrestDesacordo"},
        {teGTV, "110170", "GTV"},
        {teMDFeAutorizado2, "310610", "MDFeAutorizado2"},
        {teNaoEmbarque, "110115", "NaoEmbarque"},
        {teMDFeCancelado2, "310611", "MDFeCancelado2"},
        {teMDFeAutorizadoComCTe, "610614", "MDFeAutorizadoComCTe"},
        {teRegPasNfeProMDFe, "610510", "RegPasNfeProMDFe"},
        {teRegPasNfeProMDFeCte, "610514", "RegPasNfeProMDFeCte"},
        {teRegPasAutMDFeComCte, "610554", "RegPasAutMDFeComCte"},
        {teCancelamentoMDFeAutComCTe, "610615", "CancelamentoMDFeAutComCTe"},
        {teAverbacaoExportacao, "790700", "AverbacaoExportacao"},
        {teAutCteComplementar, "240130", "AutCteComplementar"},
        {teCancCteComplementar, "240131", "CancCteComplementar"},
        {teCTeSubstituicao, "240140", "CTeSubstituicao"},
        {teCTeAnulacao, "240150", "CTeAnulacao"},
        {teLiberacaoEPEC, "240160", "LiberacaoEPEC"},
        {teLiberacaoPrazoCanc, "240170", "LiberacaoPrazoCanc"},
        {teAutorizadoRedespacho, "440130", "AutorizadoRedespacho"},
        {teautorizadoRedespIntermed, "440140", "AutorizadoRedespIntermed"},
        {teAutorizadoSubcontratacao, "440150", "AutorizadoSubcontratacao"},
        {teautorizadoServMultimodal, "440160", "AutorizadoServMultimodal"},
        {teCancSubst, "110112", "CancelamentoPorSubstituicao"},
        {teAlteracaoPoltrona, "110116", "AlteracaoPoltrona"},
        {teComprEntrega, "110180", ""},
        {teCancComprEntrega, "110181", ""},
        {teInclusaoDFe, "110115", ""},
    };
    return lista;
}

// A second reader, to tell apart which one the registry called.
TTpEvento leitorDeTeste(bool &ok, const QString &)
{
    // Ignores the text and answers teGTV with ok true, so a teGTV result shows this reader was the
    // one called.
    ok = true;
    return teGTV;
}

} // namespace

TEST(EnumsEventos, EventCodesAndFolderNamesByPosition)
{
    // The size check guards the loop: 58 rows means identifiers 0 to 57, so 58 is the first value
    // past the end.
    ASSERT_EQ(eventos().size(), 58u);
    for (std::size_t i = 0; i < eventos().size(); ++i) {
        const Evento &e = eventos()[i];
        SCOPED_TRACE(e.code.toStdString());
        // The row index must equal the identifier's ordinal, so the list order has to match the
        // enumeration's.
        EXPECT_EQ(int(e.value), int(i));
        EXPECT_EQ(TpEventoToStr(e.value), e.code);
        EXPECT_EQ(TpEventoToDescStr(e.value), e.descricao);
    }
    // Identifiers out of range, past the end or negative, give an empty code and an empty folder
    // name.
    EXPECT_EQ(TpEventoToStr(static_cast<TTpEvento>(58)), QString());
    EXPECT_EQ(TpEventoToStr(static_cast<TTpEvento>(-1)), QString());
    EXPECT_EQ(TpEventoToDescStr(static_cast<TTpEvento>(58)), QString());
}

// ordemOrdinal is false because these rows are sorted by code, not by identifier; each code is
// still checked in both directions, in all letter cases.
TEST(EnumsEventos, NFeEventCodeReading)
{
    // Rows of the NF-e reading; the shared code "110112" reads as the substitution cancellation.
    verificaConversor<TTpEvento>({"TpEventoNFe", nullptr, StrToTpEventoNFe,
                                  {{teNaoMapeado, "-99999"}, {teCCe, "110110"},
                                   {teCancelamento, "110111"}, {teCancSubst, "110112"},
                                   {teEPECNFe, "110140"}, {tePedProrrog1, "111500"},
                                   {tePedProrrog2, "111501"}, {teCanPedProrrog1, "111502"},
                                   {teCanPedProrrog2, "111503"}, {teManifDestConfirmacao, "210200"},
                                   {teManifDestCiencia, "210210"},
                                   {teManifDestDesconhecimento, "210220"},
                                   {teManifDestOperNaoRealizada, "210240"},
                                   {teRegistroCTe, "610600"}, {teMDFeAutorizadoComCTe, "610614"},
                                   {teAverbacaoExportacao, "790700"}},
                                  false,
                                  {"110113", "110115", "000000", "99999"}});
    // Every other event of the enumeration is unknown to the NF-e reading.
    const QStringList lidos = {"-99999", "110110", "110111", "110112", "110140", "111500",
                               "111501", "111502", "111503", "210200", "210210", "210220",
                               "210240", "610600", "610614", "790700"};
    // Any event whose code text is among the read codes is skipped, so teEncerramento's shared
    // 110112 is not expected to be unknown. Every other code, 000000 and both 110115 rows
    // included, must give teNaoMapeado with ok false.
    for (const Evento &e : eventos()) {
        if (lidos.contains(e.code))
            continue;
        // ok starts true so the check can see the reading clear it.
        bool ok = true;
        EXPECT_EQ(StrToTpEventoNFe(ok, e.code), teNaoMapeado) << e.code.toStdString();
        EXPECT_FALSE(ok) << e.code.toStdString();
    }
}

TEST(EnumsEventos, ReaderRegistryByDocumentKind)
{
    // The document kind is matched regardless of case: NFe, nfe and NFE all reach the NF-e reader,
    // which knows 110111 but not 110113.
    for (const QString &kind : {QString("NFe"), QString("nfe"), QString("NFE")}) {
        bool ok = false;
        EXPECT_EQ(StrToTpEventoDFe(ok, "110111", kind), teCancelamento) << kind.toStdString();
        EXPECT_TRUE(ok);
        EXPECT_EQ(StrToTpEventoDFe(ok, "110113", kind), teNaoMapeado);
        EXPECT_FALSE(ok);
    }

    // A kind nobody registered: teNaoMapeado, and ok stays as the caller set it.
    for (bool preset : {true, false}) {
        // Presetting ok both ways shows that ok is left alone when no reader exists for the kind,
        // unlike a registered reader, which reports unknown codes with ok false.
        bool ok = preset;
        EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "CTe"), teNaoMapeado);
        EXPECT_EQ(ok, preset);
    }

    // The first registration under a name stays; a new name is added (stored upper-cased).
    RegistrarStrToTpEvento(leitorDeTeste, "nfe");
    RegistrarStrToTpEvento(leitorDeTeste, "BPeTeste");
    bool ok = false;
    EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "NFe"), teCancelamento);
    ok = false;
    // The new BPeTeste name is found by a lower-case lookup, and the teGTV result comes from
    // leitorDeTeste.
    EXPECT_EQ(StrToTpEventoDFe(ok, "qualquer", "bpeteste"), teGTV);
    EXPECT_TRUE(ok);
}

TEST(EnumsEventos, AuthorAndCscOperation)
{
    // Author codes skip 4, 7 and 8 while the identifiers stay consecutive, so taOutros, written 9,
    // has ordinal 5.
    verificaConversor<TTipoAutor>({"TpAutor", TpAutorToStr, StrToTpAutor,
                                   {{taEmpresaEmitente, "1"}, {taEmpresaDestinataria, "2"},
                                    {taEmpresa, "3"}, {taFisco, "5"}, {taRFB, "6"}, {taOutros, "9"}},
                                   true, {"4", "7", "0"}});
    // Three CSC operations, codes 1 to 3, checked only against the shared near-miss codes.
    verificaConversor<TIndOperacao>({"IndOp", IndOpToStr, StrToIndOp,
                                     {{ioConsultaCSC, "1"}, {ioNovoCSC, "2"}, {ioRevogaCSC, "3"}}});
}

TEST(EnumsEventos, SchemaNames)
{
    const QStringList nomes = {
        "Erro", "Nfe", "cancNFe", "InutNFe", "EnvCCe", "EnvEventoCancNFe", "EnvConfRecebto",
        "EnvEPEC", "consReciNFe", "consSitNFe", "consStatServ", "consCad", "envEvento",
        "consNFeDest", "downloadNFe", "retEnviNFe", "admCscNFCe", "distDFeInt", "eventoEPEC",
        "CancSubst", "PedProrrog1", "PedProrrog2", "CanPedProrrog1", "CanPedProrrog2",
        "ManifDestConfirmacao", "ManifDestCiencia", "ManifDestDesconhecimento",
        "ManifDestOperNaoRealizada"};
    // Names are indexed by ordinal, so the list length must equal the number of schemas: 27 is the
    // last ordinal, and 28 writes empty text.
    ASSERT_EQ(nomes.size(), 28);
    for (int i = 0; i < nomes.size(); ++i)
        EXPECT_EQ(SchemaNFeToStr(static_cast<TSchemaNFe>(i)), nomes.at(i));
    EXPECT_EQ(int(schManifDestOperNaoRealizada), 27);
    EXPECT_EQ(SchemaNFeToStr(static_cast<TSchemaNFe>(28)), QString());

    const std::vector<std::pair<TSchemaNFe, QString>> eventosSchema = {
        {schEnvCCe, "e110110"}, {schcancNFe, "e110111"}, {schCancSubst, "e110112"},
        {schEnvEPEC, "e110140"}, {schPedProrrog1, "e111500"}, {schPedProrrog2, "e111501"},
        {schCanPedProrrog1, "e111502"}, {schCanPedProrrog2, "e111503"},
        {schManifDestConfirmacao, "e210200"}, {schManifDestCiencia, "e210210"},
        {schManifDestDesconhecimento, "e210220"}, {schManifDestOperNaoRealizada, "e210240"}};
    // For each schema, the expected event prefix is found by a linear scan of the pairs. Any
    // schema not listed, such as schNfe or schErro, must write empty text.
    for (int i = 0; i < 28; ++i) {
        const auto schema = static_cast<TSchemaNFe>(i);
        QString esperado;
        for (const auto &[s, prefixo] : eventosSchema) {
            if (s == schema)
                esperado = prefixo;
        }
        EXPECT_EQ(SchemaEventoToStr(schema), esperado) << i;
    }
}

TEST(EnumsEventos, ServiceLayouts)
{
    const struct
    {
        TLayOut value;
        QString servico;
        TSchemaNFe schema;
    } layouts[] = {
        {LayNfeRecepcao, "NfeRecepcao", schNfe},
        {LayNfeRetRecepcao, "NfeRetRecepcao", schconsReciNFe},
        {LayNfeCancelamento, "NfeCancelamento", schcancNFe},
        {LayNfeInutilizacao, "NfeInutilizacao", schInutNFe},
        {LayNfeConsulta, "NfeConsultaProtocolo", schconsSitNFe},
        {LayNfeStatusServico, "NfeStatusServico", schconsStatServ},
        {LayNfeCadastro, "NfeConsultaCadastro", schconsCad},
        {LayNFeCCe, "RecepcaoEvento", schenvEvento},
        {LayNFeEvento, "RecepcaoEvento", schenvEvento},
        {LayNFeEventoAN, "RecepcaoEvento", schenvEvento},
        {LayNFeConsNFeDest, "NfeConsultaDest", schconsNFeDest},
        {LayNFeDownloadNFe, "NfeDownloadNF", schdownloadNFe},
        {LayNfeAutorizacao, "NfeAutorizacao", schNfe},
        {LayNfeRetAutorizacao, "NfeRetAutorizacao", schretEnviNFe},
        {LayAdministrarCSCNFCe, "AdministrarCSCNFCe", schadmCscNFCe},
        {LayDistDFeInt, "NFeDistribuicaoDFe", schdistDFeInt},
        {LayNFCeEPEC, "EventoEPEC", scheventoEPEC},
    };
    // The ordinal follows row order, so the table must list the layouts in enumeration order, 0 to
    // 16.
    int ordinal = 0;
    for (const auto &l : layouts) {
        SCOPED_TRACE(l.servico.toStdString());
        EXPECT_EQ(int(l.value), ordinal++);
        EXPECT_EQ(LayOutToServico(l.value), l.servico);
        // Several layouts share a schema; for example, LayNfeRecepcao and LayNfeAutorizacao both
        // use schNfe.
        EXPECT_EQ(LayOutToSchema(l.value), l.schema);
        // The three layouts sharing "RecepcaoEvento" read back as the last of them.
        const TLayOut volta = l.servico == "RecepcaoEvento" ? LayNFeEventoAN : l.value;
        // Service names are read regardless of letter case.
        for (const QString &texto : {l.servico, l.servico.toLower(), l.servico.toUpper()}) {
            bool ok = false;
            EXPECT_EQ(ServicoToLayOut(ok, texto), volta);
            EXPECT_TRUE(ok);
        }
    }
    // Prefixes are not matched: NfeConsulta, the start of longer service names, is unknown and
    // gives the first layout with ok false.
    bool ok = true;
    EXPECT_EQ(ServicoToLayOut(ok, "NfeConsulta"), LayNfeRecepcao);
    EXPECT_FALSE(ok);
    // Ordinal 17 is past LayNFCeEPEC; any layout outside the table, negative ones included, maps
    // to schErro.
    EXPECT_EQ(LayOutToServico(static_cast<TLayOut>(17)), QString());
    EXPECT_EQ(LayOutToSchema(static_cast<TLayOut>(17)), schErro);
    EXPECT_EQ(LayOutToSchema(static_cast<TLayOut>(-1)), schErro);
    EXPECT_EQ(int(stEnvioWebService), 16);
}

TEST(EnumsEventos, DistributionSchemaNames)
{
    const struct
    {
        QString text;
        TSchemaDFe value;
    } casos[] = {
        {"resNFe", schresNFe},
        {"resNFe_v1.01.xsd", schresNFe},
        {"procEventoNFe_v1.00.xsd", schprocEventoNFe},
        {"resCTe", schresCTe},
        {"schprocCTeOS", schprocCTeOS},
        {"PROCMDFE_v3.00", schprocMDFe},
        {"resEvento_1_2", schresEvento},
        {"procEventoBPe", schprocEventoBPe},
    };
    // Lookup ignores letter case and uses only the text before the first underscore, with an
    // optional leading sch. That is how resNFe_v1.01.xsd, resEvento_1_2, schprocCTeOS and
    // PROCMDFE_v3.00 all resolve.
    for (const auto &c : casos)
        EXPECT_EQ(StrToSchemaDFe(c.text), c.value) << c.text.toStdString();

    // Unknown names raise, quoting the looked-up name ("sch" put before it unless already there).
    const struct
    {
        QString text;
        QString mensagem;
    } erros[] = {
        {"resXYZ_v1.00.xsd", "\"schresXYZ\" não é um valor TSchemaDFe válido."},
        {"", "\"sch\" não é um valor TSchemaDFe válido."},
        {"SCHresNFe", "\"schSCHresNFe\" não é um valor TSchemaDFe válido."},
        {"schNada", "\"schNada\" não é um valor TSchemaDFe válido."},
    };
    // The message quotes the name after it is cut at the underscore and given the sch prefix:
    // resXYZ_v1.00.xsd becomes schresXYZ, and the empty text becomes just sch. The prefix check is
    // case-sensitive, so SCHresNFe gets a second prefix and fails.
    for (const auto &e : erros) {
        try {
            StrToSchemaDFe(e.text);
            ADD_FAILURE() << "no exception for " << e.text.toStdString();
        } catch (const corvane::nfce::EFiscalDFeException &ex) {
            EXPECT_EQ(ex.message(), e.mensagem);
        }
    }
}

TEST(EnumsEventos, DistributionSummaryCodes)
{
    // Summary codes are only read, never written, so toStr is null; unknown codes give
    // snAutorizado, the first row, with ok false.
    verificaConversor<TSituacaoDFe>({"SituacaoDFe", nullptr, StrToSituacaoDFe,
                                     {{snAutorizado, "1"}, {snDenegado, "2"}, {snCancelado, "3"},
                                      {snEncerrado, "4"}}});
    // Modal codes are two digits: 1 must not read as mdRodoviario, and 07 and 00 lie outside the
    // table.
    verificaConversor<TpcteModal>({"Modal", nullptr, StrToModal,
                                   {{mdRodoviario, "01"}, {mdAereo, "02"}, {mdAquaviario, "03"},
                                    {mdFerroviario, "04"}, {mdDutoviario, "05"},
                                    {mdMultimodal, "06"}},
                                   true, {"1", "07", "00"}});
}
