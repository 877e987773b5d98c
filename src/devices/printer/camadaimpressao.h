// The printer layer: the steps through which the sale and the till print on the receipt
// printer, and the cash-drawer pulse. The document numbers it prints are its callers' (they
// take them from the sale's store, sale/store/sequenciastore.h).
//
// Every printing step takes the port name first (the terminal's PortaImpressora) and
// answers "OK" when it has finished — also when the terminal's printer kind
// (TipoImpressora) is not NaoFiscal, in which case it prints nothing. Otherwise it answers
// the error text of the port: nothing was printed by the step that failed as far as the till
// can tell, and the caller may ask "Deseja tentar
// outra vez?" and run the whole step again. A step writes all its lines as one job on the
// port (TImpressao::ImprimeLinhas), so a timer or a click that prints meanwhile cannot
// put its lines inside it.
//
// A step that ends a document the customer (or the till) takes away — the receipt's closing,
// the cancelled sale, the supply and withdrawal slips, the paper feed that ends a document —
// cuts the paper after its lines, in the same job: what prints next starts on new paper.
//
// All steps share one printer object, ImpressoraRecibo, created on first use; each sets its
// port through UsaPorta, which keeps a file standing for the printer open from one step to
// the next and opens and closes any other port around each step.
#pragma once

#include "core/terminal.h"

#include "devices/printer/timpressao.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

namespace corvane::devices {

inline constexpr const char *RespostaOK = "OK";

// What the steps read of the terminal and the sale entry.
struct TerminalImpressao
{
    core::TImpressora TipoImpressora = core::SemImpressora;
    QDate DataMovimento;           // the business date; invalid: today
    int LinhasFinaisCupom = 0;     // blank lines after a receipt
};

// Where the steps get those values (the program's values of this instance feed it); by default
// no printer.
void setFonteTerminalImpressao(std::function<TerminalImpressao()> fonte);
TerminalImpressao terminalImpressao();

// What the steps read of the sale.
struct DadosVendaImpressao
{
    double SubtotalVenda = 0;    // running sum of the registered item totals
    double TotalPagar = 0;       // the sale screen's total to pay (frmVenda.ed_total_pagar)
    double TaxaEntrega = 0;      // a delivery order's fee, inside TotalPagar (0: no delivery)
    double ValorCrediario = 0;   // paid in store-credit forms in the sale being closed
};

// Where the steps get those values (the sale installs its own); by default an empty sale.
void setFonteDadosVenda(std::function<DadosVendaImpressao()> fonte);
// Whether the printing steps print: the terminal's printer kind is the receipt printer
// (NaoFiscal). A caller reads what a step prints from the database only then.
bool ImpressoraNaoFiscal();

// The issuer's lines of the receipt header: the EMITENTE row of company 1, as the caller's store
// reads it for each header.
struct EmitenteImpressao
{
    QString fantasia;
    QString endereco;
    QString cidade;
    QString cep;
    QString telefone;
};

// The shared printer object: created by the first call, kept for the run. LiberaImpressora
// destroys it (closing its port); the next step creates it again.
TImpressao *CriaImpressora();
TImpressao *ImpressoraRecibo();
void LiberaImpressora();

// Points the printer at `porta` for the next job. A file that stands for the printer stays open
// between jobs (opened again when the port map, the name or the file itself changed: a file
// removed since is created again). A device, a serial port or a CUPS queue is opened and closed
// by every job: another process (the drawer's pulse, a second instance) may need it, and a
// CUPS queue sends its job when it closes.
void UsaPorta(TImpressao &impressora, const QString &porta);

// --- printing steps ---

// The arguments come in the order the sale passes them (port, the issuer's lines, the coupon's
// number, CPF, name, identified flag, address): FANTASIA bold and centred, ENDERECO, CIDADE -
// CEP, Telefone; the line of `numero` (padded with "0" to 6), date and till; the column titles;
// separators of 48 "-". The consumer's data are accepted and not printed.
QString ImprimeCabecalho(const QString &porta, const EmitenteImpressao &emitente, const QString &numero,
                         const QString &cpf, const QString &nome, bool identificado, const QString &endereco);
// Two lines: the item number padded to 6, a blank and the description (left); the quantity
// "###,##0.000", the unit and "  X " in 16 columns, the unit price, "    =    " and the
// total (right), money with `casas` decimals (2; 3 for an item total with a third decimal on a
// terminal that keeps three); a unit price with a third decimal has three (core::casasDoValor).
// The tax code, discount, surcharge and kind are not printed.
QString ImprimeItem(const QString &porta, const QString &item, const QString &descricao,
                    const QString &unidade, const QString &tributacao, double quantidade, double unitario,
                    double desconto, double acrescimo, const QString &tipoDesconto, double total,
                    int casas = 2);
QString ImprimeItemCancelado(const QString &porta, const QString &item);
// The cancelled sale's lines and the paper cut.
QString ImprimeVendaCancelada(const QString &porta);
// `tipo` "D" prints a discount, anything else a surcharge; `unidade` is "%" or "$".
QString ImprimeTotais(const QString &porta, const QString &tipo, const QString &unidade, double valor);
QString ImprimeFormaPagamento(const QString &porta, const QString &forma, double valor);
// Paid, change, the message (a line of its own at each of its line breaks), the signature
// lines when ValorCrediario > 0, the "Corvane" line, and LinhasFinaisCupom + 1 empty lines
// (LinhasFinal is set to it); then the paper is cut.
// A DataMovimento not yet set prints today's date.
QString ImprimeFechamento(const QString &porta, const QString &mensagem, double pago, double troco);
// Does nothing; "OK" whatever the printer kind.
QString FechaCupomNaoFiscal(const QString &porta, const QString &forma, const QString &mensagem,
                            qint64 valorDecimilesimos);
QString ImprimeCentralizado(const QString &porta, const QString &texto);
QString ImprimeLinha(const QString &porta, const QString &texto);
// Lines of text as they are (a TEF receipt), left-aligned, written as one job.
QString ImprimeTexto(const QString &porta, const QStringList &linhas);
// A whole document's lines, left-aligned in 48 columns in the printer's code page, and the paper
// cut after them, as one job. `alinhadas` false: the lines go with their own width, their
// "<e>"/"</e>" and "<b>"/"</b>" markers printed as the expanded and bold commands (TImpressao's
// Marcas).
QString ImprimeDocumento(const QString &porta, const QStringList &linhas, bool alinhadas = true);
// The slips end with the paper cut.
QString ImprimeSuprimento(const QString &porta, const QString &forma, double valor);
QString ImprimeSangria(const QString &porta, double valor);
// LinhasFinal + 1 lines of one blank (the value last set: 0 before the first closing), then the
// paper cut: the end of the document printed before it.
QString AvancaPapel(const QString &porta);

// The cash-drawer pulse on the drawer port (PortaGaveta), chosen by the printer model (this
// terminal's PARAMETROS.IMPRESSORA_MODELO as the caller read it; trimmed, any letter case):
// BEMATECH 1B 76, DARUMA 1B 70, EPSON 1B 70 00 0A 64; any other model opens and closes the port
// and sends nothing. Whatever the printer kind. Answers "OK", or the error text of the port: a
// drawer that did not get its pulse is reported.
QString AbrirGaveta(const QString &portaGaveta, const QString &modelo);

// The pulse bytes of a model (empty for a model without one).
QByteArray PulsoGaveta(const QString &modelo);

// --- helpers ---

// "C:\": the system drive as the till writes it; localPath() maps it to the product root.
QString UnidadeSistema();
// The text as an integer / as a number with a decimal comma; 0 when it is none.
int ConverteInteiro(const QString &texto);
double ConverteReal(const QString &texto);
// The text repeated `vezes` times (empty for 0 or less). It does not run the event loop, so
// nothing can print in the middle of the step that builds a separator.
QString ReplicaTexto(const QString &texto, int vezes);
// The first `largura` characters of the text, then the fill repeated (largura - length) times.
QString CompletaTexto(const QString &texto, const QString &preenchimento, int largura);

} // namespace corvane::devices
