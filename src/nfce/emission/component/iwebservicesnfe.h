// What the emission component asks of the tax authority's web services. TWebServices implements it
// over the real services; tests put a double in its place (TFiscalNFe::SetWebServices).
//
// Each Executar-like call answers what the service's own Executar answered: true only for the
// service's success codes. Transport and reading failures raise (EFiscalDFeException) as the web
// service frame does; the component passes them on unchanged.
#pragma once

#include "nfce/model/enums/eventos.h"

#include <QString>

namespace corvane::nfce {

class IWebServicesNFe
{
public:
    virtual ~IWebServicesNFe() = default;

    // Enviar.Clear and Retorno.Clear: forgets the results of the previous batch.
    virtual void LimparEnvio() = 0;
    // TWebServices.Envia (text form): sends the component's notes as batch ALote and, for an
    // accepted asynchronous batch, queries the receipt; stores each note's protocol. A refused
    // batch raises unless a log handler marked that failure handled, when the answer is false.
    virtual bool Envia(const QString &ALote, bool ASincrono, bool AZipado) = 0;
    // Enviar.cStat: the status of the authorisation service's last answer (100 for a note
    // authorised in synchronous mode; 0 before any answer or after LimparEnvio). The sale reads it
    // after Enviar together with the note's Confirmada.
    virtual int EnviarCStat() const = 0;
    // TWebServices.Inutiliza: true only when the authority voided the range (cStat 102).
    virtual bool Inutiliza(const QString &ACNPJ, const QString &AJustificativa, int Ano, int Modelo,
                           int Serie, int NumeroInicial, int NumeroFinal) = 0;

    // Consulta.SetNFeChave(AChave) then Consulta.Executar: true when the authority answered an
    // authorised/processed or cancelled status for the key.
    virtual bool ConsultaExecutar(const QString &AChave) = 0;
    virtual int ConsultaCStat() const = 0;        // Consulta.cStat of the last query
    virtual QString ConsultaProtocolo() const = 0; // Consulta.Protocolo (authorisation protocol)
    virtual QString ConsultaNFeChave() const = 0;  // Consulta.NFeChave (the key queried)
    virtual QString ConsultaMsg() const = 0;       // Consulta.Msg (the answer's xMotivo)

    // EnvEvento.idLote := idLote, then EnvEvento.Executar over the component's EventoNFe: true when
    // the batch was processed (cStat 128).
    virtual bool EnvEventoExecutar(int idLote) = 0;
    virtual QString EnvEventoMsg() const = 0;      // EnvEvento.Msg
    // xMotivo of the authority's answer to the first event of the batch (empty when none).
    virtual QString EnvEventoXMotivo() const = 0;
    // EnvEvento.cStat: the batch status of the last event send (128 processed; 0 without an answer).
    virtual int EnvEventoCStat() const { return 0; }
    // The registered cancellation (its procEventoNFe) that the last query found for the key; empty
    // when the answer held none.
    virtual QString ConsultaEventoCancelamento() const { return {}; }

    // StatusServico.Executar: true with cStat 107 (service running).
    virtual bool StatusServicoExecutar() = 0;
    virtual int StatusServicoCStat() const = 0;
    // AdministrarCSCNFCe with these inputs, then Executar: true for cStat 150 to 153. A double
    // without the service answers false with AdministrarCSCMsg.
    virtual bool AdministrarCSCExecutar(const QString &ARaizCNPJ, TIndOperacao AIndOP, int AIdCSC,
                                        const QString &ACodigoCSC)
    {
        return false;
    }
    virtual QString AdministrarCSCMsg() const { return QStringLiteral("Administração do CSC indisponível"); }
    // DistribuicaoDFe with these inputs, then Executar: true for cStat 137 or 138.
    virtual bool DistribuicaoDFeExecutar(int AcUFAutor, const QString &ACNPJCPF, const QString &AultNSU,
                                         const QString &ANSU, const QString &AchNFe)
    {
        return false;
    }
    virtual QString DistribuicaoDFeMsg() const { return QStringLiteral("Distribuição de DF-e indisponível"); }
};

} // namespace corvane::nfce
