// The fiscal-printer layer: one set of steps over the libraries of four makers, so the till
// reads the printer's counters, clock and totals and prints management reports and linked
// vouchers without knowing the maker.
//
// Every step takes the model first (1 Bematech, 2 Daruma, 3 the generic converter, 4 Epson)
// and answers text: "OK" for an action that succeeded, the value for a query, the decoded
// return-code or status text (retornoecf.h) when the library or the printer reports a problem,
// or "ERRO" for a model that is none of the four. StatusCupomECF, GrandeTotalECF, VendaBrutaECF
// and DadosUltimaReducaoECF answer an empty text for an unknown model. A number the printer
// gave that is not a number raises ErroConversaoECF.
//
// Main thread only: the globals below hold the result of the last call until the next.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <stdexcept>

namespace corvane::fiscal {

struct ErroConversaoECF : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The layer's globals.
extern int RetornoECF;        // return code of the last library call
extern int AckECF;            // acknowledge and status bytes of the last status query (1 to 3)
extern int St1ECF;
extern int St2ECF;
extern QString MensagemECF;   // text decoded from the last return code by a step
extern QString RespostaECF;   // a step's answer kept by the callers across retries

// Whether the terminal prints on a fiscal printer (TipoImpressora = Fiscal): DataHoraECF reads
// the program's clock otherwise. By default no fiscal printer.
void setImpressoraFiscal(std::function<bool()> fiscal);
// The local folder that stands for the root of the system drive, where the maker's library
// writes Retorno.txt; by default the product root.
QString RaizUnidadeSistema();

// --- queries ---
QString NumeroSerieECF(int modelo);
QString NumeroCupomECF(int modelo);
QString ContadorCupomFiscalECF(int modelo);
QString ContadorRelatorioGerencialECF(int modelo);
QString OperacoesNaoFiscaisECF(int modelo);
QString ContadorComprovantesCreditoECF(int modelo);
QString DataHoraECF(int modelo);
QString StatusCupomECF(int modelo);
QString GrandeTotalECF(int modelo);
QString VendaBrutaECF(int modelo);
QString DadosUltimaReducaoECF(int modelo);

// --- actions ---
QString AbreRelatorioGerencialECF(int modelo, const QString &texto);
QString LinhaRelatorioGerencialECF(int modelo, const QString &texto);
QString FechaRelatorioGerencialECF(int modelo);
QString LinhaComprovanteVinculadoECF(int modelo, const QString &texto);
QString FechaComprovanteVinculadoECF(int modelo);
QString FechaPortaECF(int modelo);

// --- helpers ---
// The amount (in ten-thousandths) with `decimais` places, no thousands separator and a decimal
// comma; with `tirarSeparador` (or no places) the separator is left out: 1234.5, 2, true ->
// "123450".
QString FormataValorECF(int decimais, bool tirarSeparador, qint64 valorDecimilesimos);
bool ComprovanteVinculadoAbertoEpson();
bool CupomAbertoEpson();
QString NumeroSerieEpson();

} // namespace corvane::fiscal
