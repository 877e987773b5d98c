// The sale's windows for the customer, the consumer, the salesperson and the price table, as
// the sale's steps and questions open them (registered by registrarJanelasCliente).
#pragma once

#include "report/report.h"
#include "sale/ui/janelasvenda.h"
#include "sale/ui/tfrmxloc_cliente.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace corvane::sale {

class ServicosVenda;
class SessaoVenda;
class TfrmVenda;

// Salesperson at the opening (TfrmVendedor); nothing when cancelled. The stores are the sale
// screen's when `dono` is that screen or one of its windows, else the program's local database's.
std::optional<VendedorEscolhido> abreEscolhaVendedor(ServicosVenda &servicos, QWidget *dono);
// Price table of a product (Tfrmtabela_preco): the chosen price, 0 for none.
std::optional<double> abreTabelaPreco(ServicosVenda &servicos, QWidget *dono, int codigo, const QString &nome);
// Consumer identification at the opening (TfrmIdentifica): fills the sale's consumer data.
void abreIdentificacaoConsumidor(QWidget *dono, SessaoVenda &sessao);
// F7: the customer search (TfrmCliente_consulta), a look-up.
void abreConsultaClientes(TfrmVenda &tela);
// Ctrl+I: the customer look-up (Tfrmxloc_cliente); its choice becomes the sale's customer.
void abreLocalizaCliente(TfrmVenda &tela);
// Ctrl+Shift+I: prints the sale customer's data (InformacoesCliente), looking the customer up
// first when none is identified.
void imprimeDadosCliente(TfrmVenda &tela);

// What the customer look-up chose, applied to the sale's customer data; the sale screen then
// shows "Consumidor: " + the name.
void aplicaClienteNaVenda(SessaoVenda &sessao, const ResultadoLocCliente &r);

// TextoPesquisaCliente: a text the next look-up searches at once; emptied when it closes.
QString &TextoPesquisaCliente();

// Prints a report template of the program folder (`modelo`, "Report/InformacoesCliente.fr3")
// with its variables. By default imprimeRelatorioSistema; tests replace it.
using ImpressaoRelatorio =
    std::function<void(QWidget *dono, const QString &modelo, const QHash<QString, QString> &variaveis)>;
ImpressaoRelatorio &impressaoRelatorio();

// The template laid out with the variables, each set as a quoted report string. Throws
// report::ReportError (a missing or broken template).
report::PreparedReport preparaRelatorio(const QString &arquivo, const QHash<QString, QString> &variaveis);
// Prepares the template and prints it on the default system printer without a dialog. Throws
// report::ReportError (no template, no printer, a failed job).
void imprimeRelatorioSistema(QWidget *dono, const QString &modelo, const QHash<QString, QString> &variaveis);

// The variables of InformacoesCliente.fr3 for a customer code; empty when it is not found.
QHash<QString, QString> variaveisInformacoesCliente(const ClienteStore &clientes, int codigo);

// `servicos` outlive the registration.
void registrarJanelasCliente(ServicosVenda &servicos);

// The footer's consumer line: "Consumidor: " + the name, then the CPF or CNPJ the sale carries
// (formatted), so the cashier sees whose document goes on the note.
QString textoConsumidor(const QString &nome, const QString &documento);

} // namespace corvane::sale
