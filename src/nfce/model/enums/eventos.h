#pragma once

// Enumerations of events, validation schemas, web-service layouts, the emission component's status and
// the distribution-of-documents response, with their conversions. Conventions as in documento.h; the
// one conversion that raises is StrToSchemaDFe.

#include "nfce/model/exceptions.h"

#include <QString>

// Event type; serves several document kinds. TpEventoToStr gives the six-digit code at the value's
// ordinal ("-99999" for teNaoMapeado); two codes are shared: "110112" (teEncerramento, teCancSubst) and
// "110115" (teNaoEmbarque, teInclusaoDFe).
enum TTpEvento : int {
    teNaoMapeado, teCCe, teCancelamento, teManifDestConfirmacao, teManifDestCiencia,
    teManifDestDesconhecimento, teManifDestOperNaoRealizada, teEncerramento, teEPEC,
    teInclusaoCondutor, teMultiModal, teRegistroPassagem, teRegistroPassagemBRId, teEPECNFe,
    teRegistroCTe, teRegistroPassagemNFeCancelado, teRegistroPassagemNFeRFID, teCTeCancelado,
    teMDFeCancelado, teVistoriaSuframa, tePedProrrog1, tePedProrrog2, teCanPedProrrog1,
    teCanPedProrrog2, teEventoFiscoPP1, teEventoFiscoPP2, teEventoFiscoCPP1, teEventoFiscoCPP2,
    teRegistroPassagemNFe, teConfInternalizacao, teCTeAutorizado, teMDFeAutorizado, tePrestDesacordo,
    teGTV, teMDFeAutorizado2, teNaoEmbarque, teMDFeCancelado2, teMDFeAutorizadoComCTe,
    teRegPasNfeProMDFe, teRegPasNfeProMDFeCte, teRegPasAutMDFeComCte, teCancelamentoMDFeAutComCTe,
    teAverbacaoExportacao, teAutCteComplementar, teCancCteComplementar, teCTeSubstituicao,
    teCTeAnulacao, teLiberacaoEPEC, teLiberacaoPrazoCanc, teAutorizadoRedespacho,
    teautorizadoRedespIntermed, teAutorizadoSubcontratacao, teautorizadoServMultimodal, teCancSubst,
    teAlteracaoPoltrona, teComprEntrega, teCancComprEntrega, teInclusaoDFe
};
QString TpEventoToStr(TTpEvento value);
// Short name used as the folder name of event files: the identifier without "te" with its first letter
// in upper case ("CCe", "Cancelamento"); teCancSubst gives "CancelamentoPorSubstituicao";
// teComprEntrega, teCancComprEntrega and teInclusaoDFe give "".
QString TpEventoToDescStr(TTpEvento value);
// The NF-e/NFC-e reading of an event code (16 codes); unknown -> teNaoMapeado with ok false.
TTpEvento StrToTpEventoNFe(bool &ok, const QString &text);

// Registry of event-code readers per document kind.
using TStrToTpEvento = TTpEvento (*)(bool &ok, const QString &s);
struct TStrToTpEventoDFe
{
    TStrToTpEvento StrToTpEventoMethod = nullptr;
    QString NomeDFe; // stored in upper case
};
// Adds a reader under the upper-cased kind name; a name already registered keeps its first reader.
// StrToTpEventoNFe is registered under "NFE" before any lookup.
void RegistrarStrToTpEvento(TStrToTpEvento converter, const QString &nomeDFe);
// Reads the code with the reader registered for the upper-cased kind name. With no reader for that
// kind the result is teNaoMapeado and ok is left as the caller set it.
TTpEvento StrToTpEventoDFe(bool &ok, const QString &text, const QString &nomeDFe);

enum TTipoAutor : int { taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB, taOutros };
QString TpAutorToStr(TTipoAutor value);
TTipoAutor StrToTpAutor(bool &ok, const QString &text);

// indOp of the NFC-e CSC administration message.
enum TIndOperacao : int { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };
QString IndOpToStr(TIndOperacao value);
TIndOperacao StrToIndOp(bool &ok, const QString &text);

enum TSchemaNFe : int {
    schErro, schNfe, schcancNFe, schInutNFe, schEnvCCe, schEnvEventoCancNFe, schEnvConfRecebto,
    schEnvEPEC, schconsReciNFe, schconsSitNFe, schconsStatServ, schconsCad, schenvEvento,
    schconsNFeDest, schdownloadNFe, schretEnviNFe, schadmCscNFCe, schdistDFeInt, scheventoEPEC,
    schCancSubst, schPedProrrog1, schPedProrrog2, schCanPedProrrog1, schCanPedProrrog2,
    schManifDestConfirmacao, schManifDestCiencia, schManifDestDesconhecimento,
    schManifDestOperNaoRealizada
};
// The identifier without its leading "sch" ("Nfe", "consReciNFe"); schema file names are built on it.
QString SchemaNFeToStr(TSchemaNFe value);
// Schema-file prefix of an event schema ("e110110" for schEnvCCe ...); "" for any other schema.
QString SchemaEventoToStr(TSchemaNFe value);

enum TLayOut : int {
    LayNfeRecepcao, LayNfeRetRecepcao, LayNfeCancelamento, LayNfeInutilizacao, LayNfeConsulta,
    LayNfeStatusServico, LayNfeCadastro, LayNFeCCe, LayNFeEvento, LayNFeEventoAN, LayNFeConsNFeDest,
    LayNFeDownloadNFe, LayNfeAutorizacao, LayNfeRetAutorizacao, LayAdministrarCSCNFCe, LayDistDFeInt,
    LayNFCeEPEC
};
// Service name under which the services address table lists the layout's endpoint. Three layouts
// share "RecepcaoEvento"; ServicoToLayOut of it gives LayNFeEventoAN (last row wins).
QString LayOutToServico(TLayOut value);
TLayOut ServicoToLayOut(bool &ok, const QString &text);
// Schema that validates the layout's message; schErro only for a value outside the enumeration.
TSchemaNFe LayOutToSchema(TLayOut value);

// What the emission component is doing; no code conversion.
enum TStatusFiscalNFe : int {
    stIdle, stNFeStatusServico, stNFeRecepcao, stNFeRetRecepcao, stNFeConsulta, stNFeCancelamento,
    stNFeInutilizacao, stNFeRecibo, stNFeCadastro, stNFeEmail, stNFeCCe, stNFeEvento, stConsNFeDest,
    stDownloadNFe, stAdmCSCNFCe, stDistDFeInt, stEnvioWebService
};

// Schema names tagging the documents of the distribution-of-documents response.
enum TSchemaDFe : int {
    schresNFe, schresEvento, schprocNFe, schprocEventoNFe, schresCTe, schprocCTe, schprocCTeOS,
    schprocEventoCTe, schresMDFe, schprocMDFe, schprocEventoMDFe, schresBPe, schprocBPe,
    schprocEventoBPe
};
// Takes the text before the first "_", puts "sch" before it unless it starts with exactly "sch",
// and finds the identifier of that name regardless of case ("resNFe_v1.01.xsd" -> schresNFe).
// Raises corvane::nfce::EFiscalDFeException with "\"<name>\" não é um valor TSchemaDFe válido."
// when no identifier has that name.
TSchemaDFe StrToSchemaDFe(const QString &text);

enum TSituacaoDFe : int { snAutorizado, snDenegado, snCancelado, snEncerrado };
TSituacaoDFe StrToSituacaoDFe(bool &ok, const QString &text);

enum TpcteModal : int { mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal };
TpcteModal StrToModal(bool &ok, const QString &text);
