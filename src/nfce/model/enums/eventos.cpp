/*
 * Defines the code tables for events, authors, CSC operations, schemas, web-service layouts,
 * distributed documents, situations and modals, and the conversions built on them. Lists with one
 * entry per identifier are read by ordinal position, and a static_assert ties each such list's
 * length to its enumeration. The other tables go through StrToEnumerado and EnumeradoToStr, where
 * the last matching row wins. Event codes are also read through a registry of readers per document
 * kind, guarded by a mutex, and the NF-e reader is placed there when the registry is first used.
 */
#include "nfce/model/enums/eventos.h"

#include "nfce/model/enums/enumtable.h"

#include <QMutex>
#include <QMutexLocker>

#include <vector>

namespace {

using corvane::nfce::EnumRow;
using corvane::nfce::EnumTable;

// One code per identifier, in ordinal order (read by position).
constexpr std::u16string_view kTpEventoCodigos[] = {
    u"-99999", u"110110", u"110111", u"210200", u"210210", u"210220", u"210240", u"110112",
    u"110113", u"110114", u"110160", u"310620", u"510620", u"110140", u"610600", u"610501",
    u"610550", u"610601", u"610611", u"990900", u"111500", u"111501", u"111502", u"111503",
    u"411500", u"411501", u"411502", u"411503", u"610500", u"990910", u"000000", u"610610",
    u"610110", u"110170", u"310610", u"110115", u"310611", u"610614", u"610510", u"610514",
    u"610554", u"610615", u"790700", u"240130", u"240131", u"240140", u"240150", u"240160",
    u"240170", u"440130", u"440140", u"440150", u"440160", u"110112", u"110116", u"110180",
    u"110181", u"110115",
};
// Adding an identifier to TTpEvento without a code here fails to compile instead of shifting every
// later code by one.
static_assert(std::size(kTpEventoCodigos) == teInclusaoDFe + 1);

// The identifiers' own names, in ordinal order; the short names of the events derive from them.
constexpr std::u16string_view kTpEventoNomes[] = {
    u"teNaoMapeado", u"teCCe", u"teCancelamento", u"teManifDestConfirmacao", u"teManifDestCiencia",
    u"teManifDestDesconhecimento", u"teManifDestOperNaoRealizada", u"teEncerramento", u"teEPEC",
    u"teInclusaoCondutor", u"teMultiModal", u"teRegistroPassagem", u"teRegistroPassagemBRId",
    u"teEPECNFe", u"teRegistroCTe", u"teRegistroPassagemNFeCancelado", u"teRegistroPassagemNFeRFID",
    u"teCTeCancelado", u"teMDFeCancelado", u"teVistoriaSuframa", u"tePedProrrog1", u"tePedProrrog2",
    u"teCanPedProrrog1", u"teCanPedProrrog2", u"teEventoFiscoPP1", u"teEventoFiscoPP2",
    u"teEventoFiscoCPP1", u"teEventoFiscoCPP2", u"teRegistroPassagemNFe", u"teConfInternalizacao",
    u"teCTeAutorizado", u"teMDFeAutorizado", u"tePrestDesacordo", u"teGTV", u"teMDFeAutorizado2",
    u"teNaoEmbarque", u"teMDFeCancelado2", u"teMDFeAutorizadoComCTe", u"teRegPasNfeProMDFe",
    u"teRegPasNfeProMDFeCte", u"teRegPasAutMDFeComCte", u"teCancelamentoMDFeAutComCTe",
    u"teAverbacaoExportacao", u"teAutCteComplementar", u"teCancCteComplementar", u"teCTeSubstituicao",
    u"teCTeAnulacao", u"teLiberacaoEPEC", u"teLiberacaoPrazoCanc", u"teAutorizadoRedespacho",
    u"teautorizadoRedespIntermed", u"teAutorizadoSubcontratacao", u"teautorizadoServMultimodal",
    u"teCancSubst", u"teAlteracaoPoltrona", u"teComprEntrega", u"teCancComprEntrega",
    u"teInclusaoDFe",
};
static_assert(std::size(kTpEventoNomes) == teInclusaoDFe + 1);

// Only the 16 NF-e/NFC-e events; each code appears once, so row order does not matter here.
// "110112" reads as teCancSubst, never teEncerramento, although both write "110112" through the
// positional list.
constexpr EnumRow<TTpEvento> kTpEventoNFeRows[] = {
    {u"-99999", teNaoMapeado},
    {u"110110", teCCe},
    {u"110111", teCancelamento},
    {u"110112", teCancSubst},
    {u"110140", teEPECNFe},
    {u"111500", tePedProrrog1},
    {u"111501", tePedProrrog2},
    {u"111502", teCanPedProrrog1},
    {u"111503", teCanPedProrrog2},
    {u"210200", teManifDestConfirmacao},
    {u"210210", teManifDestCiencia},
    {u"210220", teManifDestDesconhecimento},
    {u"210240", teManifDestOperNaoRealizada},
    {u"610600", teRegistroCTe},
    {u"610614", teMDFeAutorizadoComCTe},
    {u"790700", teAverbacaoExportacao},
};
constexpr EnumTable kTpEventoNFe{kTpEventoNFeRows};

// There are no rows for "4", "7" or "8"; an unknown code reads as taEmpresaEmitente with ok false.
constexpr EnumRow<TTipoAutor> kTpAutorRows[] = {
    {u"1", taEmpresaEmitente}, {u"2", taEmpresaDestinataria}, {u"3", taEmpresa},
    {u"5", taFisco},           {u"6", taRFB},                 {u"9", taOutros},
};
constexpr EnumTable kTpAutor{kTpAutorRows};

constexpr EnumRow<TIndOperacao> kIndOpRows[] = {
    {u"1", ioConsultaCSC}, {u"2", ioNovoCSC}, {u"3", ioRevogaCSC}};
constexpr EnumTable kIndOp{kIndOpRows};

// The identifiers' names; SchemaNFeToStr cuts the leading "sch" from them.
constexpr std::u16string_view kSchemaNFeNomes[] = {
    u"schErro", u"schNfe", u"schcancNFe", u"schInutNFe", u"schEnvCCe", u"schEnvEventoCancNFe",
    u"schEnvConfRecebto", u"schEnvEPEC", u"schconsReciNFe", u"schconsSitNFe", u"schconsStatServ",
    u"schconsCad", u"schenvEvento", u"schconsNFeDest", u"schdownloadNFe", u"schretEnviNFe",
    u"schadmCscNFCe", u"schdistDFeInt", u"scheventoEPEC", u"schCancSubst", u"schPedProrrog1",
    u"schPedProrrog2", u"schCanPedProrrog1", u"schCanPedProrrog2", u"schManifDestConfirmacao",
    u"schManifDestCiencia", u"schManifDestDesconhecimento", u"schManifDestOperNaoRealizada",
};
static_assert(std::size(kSchemaNFeNomes) == schManifDestOperNaoRealizada + 1);

// The twelve event schemas; any schema not listed writes "".
constexpr EnumRow<TSchemaNFe> kSchemaEventoRows[] = {
    {u"e110110", schEnvCCe},
    {u"e110111", schcancNFe},
    {u"e110112", schCancSubst},
    {u"e110140", schEnvEPEC},
    {u"e111500", schPedProrrog1},
    {u"e111501", schPedProrrog2},
    {u"e111502", schCanPedProrrog1},
    {u"e111503", schCanPedProrrog2},
    {u"e210200", schManifDestConfirmacao},
    {u"e210210", schManifDestCiencia},
    {u"e210220", schManifDestDesconhecimento},
    {u"e210240", schManifDestOperNaoRealizada},
};
constexpr EnumTable kSchemaEvento{kSchemaEventoRows};

// The three "RecepcaoEvento" rows make the text side ambiguous: LayOutToServico(LayNFeCCe) gives
// "RecepcaoEvento", but reading it back gives LayNFeEventoAN, the last of them.
constexpr EnumRow<TLayOut> kLayOutServicoRows[] = {
    {u"NfeRecepcao", LayNfeRecepcao},
    {u"NfeRetRecepcao", LayNfeRetRecepcao},
    {u"NfeCancelamento", LayNfeCancelamento},
    {u"NfeInutilizacao", LayNfeInutilizacao},
    {u"NfeConsultaProtocolo", LayNfeConsulta},
    {u"NfeStatusServico", LayNfeStatusServico},
    {u"NfeConsultaCadastro", LayNfeCadastro},
    {u"RecepcaoEvento", LayNFeCCe},
    {u"RecepcaoEvento", LayNFeEvento},
    {u"RecepcaoEvento", LayNFeEventoAN},
    {u"NfeConsultaDest", LayNFeConsNFeDest},
    {u"NfeDownloadNF", LayNFeDownloadNFe},
    {u"NfeAutorizacao", LayNfeAutorizacao},
    {u"NfeRetAutorizacao", LayNfeRetAutorizacao},
    {u"AdministrarCSCNFCe", LayAdministrarCSCNFCe},
    {u"NFeDistribuicaoDFe", LayDistDFeInt},
    {u"EventoEPEC", LayNFCeEPEC},
};
constexpr EnumTable kLayOutServico{kLayOutServicoRows};

// Indexed by TLayOut ordinal: LayNfeRetRecepcao (1) gives schconsReciNFe, and LayNfeAutorizacao
// (12) and LayNfeRetAutorizacao (13) give schNfe and schretEnviNFe.
constexpr TSchemaNFe kLayOutSchemas[] = {
    schNfe,         schconsReciNFe, schcancNFe,     schInutNFe,     schconsSitNFe, schconsStatServ,
    schconsCad,     schenvEvento,   schenvEvento,   schenvEvento,   schconsNFeDest, schdownloadNFe,
    schNfe,         schretEnviNFe,  schadmCscNFCe,  schdistDFeInt,  scheventoEPEC,
};
static_assert(std::size(kLayOutSchemas) == LayNFCeEPEC + 1);

// Each code is the identifier's own name, which is why StrToSchemaDFe puts "sch" before the text
// it reads.
constexpr EnumRow<TSchemaDFe> kSchemaDFeRows[] = {
    {u"schresNFe", schresNFe},           {u"schresEvento", schresEvento},
    {u"schprocNFe", schprocNFe},         {u"schprocEventoNFe", schprocEventoNFe},
    {u"schresCTe", schresCTe},           {u"schprocCTe", schprocCTe},
    {u"schprocCTeOS", schprocCTeOS},     {u"schprocEventoCTe", schprocEventoCTe},
    {u"schresMDFe", schresMDFe},         {u"schprocMDFe", schprocMDFe},
    {u"schprocEventoMDFe", schprocEventoMDFe}, {u"schresBPe", schresBPe},
    {u"schprocBPe", schprocBPe},         {u"schprocEventoBPe", schprocEventoBPe},
};
constexpr EnumTable kSchemaDFe{kSchemaDFeRows};

constexpr EnumRow<TSituacaoDFe> kSituacaoDFeRows[] = {
    {u"1", snAutorizado}, {u"2", snDenegado}, {u"3", snCancelado}, {u"4", snEncerrado}};
constexpr EnumTable kSituacaoDFe{kSituacaoDFeRows};

// Codes are two digits: "1" matches no row, only "01" does.
constexpr EnumRow<TpcteModal> kModalRows[] = {
    {u"01", mdRodoviario}, {u"02", mdAereo},      {u"03", mdAquaviario},
    {u"04", mdFerroviario}, {u"05", mdDutoviario}, {u"06", mdMultimodal},
};
constexpr EnumTable kModal{kModalRows};

// The event readers per document kind. Written at start-up, read afterwards; the lock keeps a late
// registration from racing a reader all the same.
struct RegistroEventos
{
    QMutex mutex;
    // Holds at most one entry per upper-cased kind name, because RegistrarStrToTpEvento skips a
    // name already present.
    std::vector<TStrToTpEventoDFe> entradas;

    RegistroEventos() { entradas.push_back({&StrToTpEventoNFe, QStringLiteral("NFE")}); }
};

RegistroEventos &registroEventos()
{
    // A function-local static is built on the first call, and C++ makes that construction
    // thread-safe, so the "NFE" entry exists before any registration or lookup can see the vector.
    static RegistroEventos registro; // the NF-e reader is in place before the first lookup
    return registro;
}

} // namespace

QString TpEventoToStr(TTpEvento value)
{
    return corvane::nfce::EnumeradoToStrPorPosicao(value, kTpEventoCodigos);
}

QString TpEventoToDescStr(TTpEvento value)
{
    switch (value) {
    case teCancSubst:
        return QStringLiteral("CancelamentoPorSubstituicao");
    case teComprEntrega:
    case teCancComprEntrega:
    case teInclusaoDFe:
        return QString();
    default:
        break;
    }
    // mid(2) drops "te": teautorizadoRedespIntermed becomes "autorizadoRedespIntermed" and then
    // "AutorizadoRedespIntermed". A value outside the list gives "", which the isEmpty test keeps
    // from being indexed.
    QString nome = corvane::nfce::EnumeradoToStrPorPosicao(value, kTpEventoNomes).mid(2);
    if (!nome.isEmpty())
        nome[0] = nome.at(0).toUpper();
    return nome;
}

TTpEvento StrToTpEventoNFe(bool &ok, const QString &text)
{
    return corvane::nfce::StrToEnumerado(ok, text, kTpEventoNFe);
}

void RegistrarStrToTpEvento(TStrToTpEvento converter, const QString &nomeDFe)
{
    // Names are compared after upper-casing, so "nfe" and "NFe" both find the "NFE" entry.
    const QString nome = nomeDFe.toUpper();
    RegistroEventos &registro = registroEventos();
    QMutexLocker locker(&registro.mutex);
    for (const TStrToTpEventoDFe &entrada : registro.entradas) {
        if (entrada.NomeDFe == nome)
            return; // the first registration stays
    }
    registro.entradas.push_back({converter, nome});
}

// The lookup and the call are split so that the reader runs after the lock is released.
TTpEvento StrToTpEventoDFe(bool &ok, const QString &text, const QString &nomeDFe)
{
    const QString nome = nomeDFe.toUpper();
    TStrToTpEvento converter = nullptr;
    {
        RegistroEventos &registro = registroEventos();
        QMutexLocker locker(&registro.mutex);
        for (const TStrToTpEventoDFe &entrada : registro.entradas) {
            // With no duplicate names in the registry, at most one entry matches.
            if (entrada.NomeDFe == nome)
                converter = entrada.StrToTpEventoMethod;
        }
    }
    // Without a reader, ok is not written, so a caller that reads ok must set it first.
    return converter ? converter(ok, text) : teNaoMapeado;
}

// Expands to TpAutorToStr/StrToTpAutor and IndOpToStr/StrToIndOp over their tables.
CORVANE_ENUM_CONVERTERS(TTipoAutor, TpAutor, kTpAutor)
CORVANE_ENUM_CONVERTERS(TIndOperacao, IndOp, kIndOp)

QString SchemaNFeToStr(TSchemaNFe value)
{
    // "schconsReciNFe" gives "consReciNFe"; a value outside the list gives "" and mid(3) of "" is
    // "".
    return corvane::nfce::EnumeradoToStrPorPosicao(value, kSchemaNFeNomes).mid(3);
}

QString SchemaEventoToStr(TSchemaNFe value)
{
    return corvane::nfce::EnumeradoToStr(value, kSchemaEvento);
}

QString LayOutToServico(TLayOut value)
{
    return corvane::nfce::EnumeradoToStr(value, kLayOutServico);
}

TLayOut ServicoToLayOut(bool &ok, const QString &text)
{
    return corvane::nfce::StrToEnumerado(ok, text, kLayOutServico);
}

TSchemaNFe LayOutToSchema(TLayOut value)
{
    return corvane::nfce::PorPosicao(value, kLayOutSchemas, schErro);
}

TSchemaDFe StrToSchemaDFe(const QString &text)
{
    // Everything from the first "_" on is dropped ("procNFe_v4.00.xsd" becomes "procNFe"); text
    // without "_" is taken whole.
    const qsizetype underscore = text.indexOf(u'_');
    QString nome = underscore < 0 ? text : text.left(underscore);
    // The "sch" test is case-sensitive while the table match is not, so "SCHresNFe" becomes
    // "schSCHresNFe", matches no row and raises. An empty text becomes "sch" and raises as well.
    if (!nome.startsWith(u"sch", Qt::CaseSensitive))
        nome.prepend(u"sch");
    bool ok = false;
    const TSchemaDFe value = corvane::nfce::StrToEnumerado(ok, nome, kSchemaDFe);
    if (!ok) {
        // This is the one converter here that raises: the bool-and-fallback convention would
        // silently give schresNFe, the first row, for an unknown schema name.
        throw corvane::nfce::EFiscalDFeException(
            QStringLiteral("\"%1\" não é um valor TSchemaDFe válido.").arg(nome));
    }
    return value;
}

TSituacaoDFe StrToSituacaoDFe(bool &ok, const QString &text)
{
    return corvane::nfce::StrToEnumerado(ok, text, kSituacaoDFe);
}

TpcteModal StrToModal(bool &ok, const QString &text)
{
    return corvane::nfce::StrToEnumerado(ok, text, kModal);
}
