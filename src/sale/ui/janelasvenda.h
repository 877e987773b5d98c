// The one place where the windows and steps that other parts of the program bring plug into
// the sale screen.
//
// The sale screen and the sale session never create those windows themselves: they ask this
// registry. Each part that brings a window registers it here when the program starts (the
// product search, the closing panel, the cancellations, the till windows, ...); until it is
// registered the sale goes on as the comments below say, and a command whose window is not
// there only writes a line to the log.
#pragma once

#include "sale/core/mapateclas.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace corvane::sale {

class SessaoVenda;
class TfrmVenda;

struct VendedorEscolhido
{
    int codigo = 0;
    QString nome;
};

class JanelasVenda
{
public:
    // TfrmProduto_consulta (product search), opened by the lookup for an empty text or a name
    // fragment that matches several products: the chosen product code, 0 for none.
    // Not registered: no product is chosen.
    std::function<int(QWidget *dono, const QString &texto)> pesquisaProduto;
    // Tfrmtabela_preco (price table) for a product whose USA_TB_PC is "SIM": PrecoTabela, 0 when
    // the operator left without a choice (Esc or closing the window), so the item is refused as
    // a zero total; nothing keeps the catalogue price. Not registered: the catalogue price stays.
    std::function<std::optional<double>(QWidget *dono, int codigo, const QString &nome)> tabelaPreco;
    // TfrmVendedor (salesperson choice) at the opening when IDENTIFICA_VENDEDOR is 0.
    // Not registered, or cancelled: the sale opens without a salesperson.
    std::function<std::optional<VendedorEscolhido>(QWidget *dono)> escolheVendedor;
    // TfrmIdentifica (consumer identification) at the opening when the consumer must be asked.
    std::function<void(QWidget *dono, SessaoVenda &sessao)> identificaConsumidor;
    // Aplica_Promocoes, run after an item entered by code is registered.
    std::function<void(SessaoVenda &sessao)> aplicaPromocoes;
    // The coupon-number panel (alterar_num_cupomClick) opened at the opening when
    // SOLICITA_ID_CUPOM is 0.
    std::function<void(SessaoVenda &sessao)> painelNumeroCupom;
    // The reprint of a stored NFC-e's DANFE by coupon number (empty: the last coupon); true when
    // sent to print. Not registered: the data module's NFC-e component and DANFE printer.
    std::function<bool(const QString &numero)> reimprimeCupom;
    // One tick of the companion order module (tmrModulo); never called during a sale step.
    std::function<void(TfrmVenda &tela)> consultaModulo;
    // Steps of the screen's showing that other parts bring, in the showing's order: the till
    // opening window (when the till is closed), the unfinished-sale recovery, the certificate
    // expiry warning and the previous-day check (which may close the screen).
    std::function<void(TfrmVenda &tela)> aberturaCaixa;
    std::function<void(TfrmVenda &tela)> recuperaVenda;
    std::function<void(TfrmVenda &tela)> verificaCertificado;
    std::function<void(TfrmVenda &tela)> verificaDiaCaixa;

    // A command of the keyboard map whose work belongs to another part (the windows of the
    // product search, closing panel, cancellations, till, reports, imports, TEF, ...).
    void registraComando(Comando comando, std::function<void(TfrmVenda &tela)> acao);
    bool temComando(Comando comando) const;
    // Runs the registered action; false when none is registered.
    bool executaComando(Comando comando, TfrmVenda &tela) const;

    // Removes everything registered (tests).
    void limpa();

private:
    QHash<int, std::function<void(TfrmVenda &)>> m_comandos;
};

// The registry of the running program.
JanelasVenda &janelasVenda();

} // namespace corvane::sale
