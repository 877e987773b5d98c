// The keyboard map of the sale screen: every command is an item of one of two popup menus,
// and the item's shortcut key fires it. `pop_principal` serves the sale (every state but the
// closing panel); `pop_fechamento` serves the closing panel. "Troca Impressão" (Ctrl+F8)
// works whichever menu is active.
//
// The map is data: the window builds its menus from it and dispatches each key through
// comandoDaTecla, and avaliaComando says whether the state of the sale lets the command run.
#pragma once

#include "sale/core/estadovenda.h"

#include <QKeySequence>
#include <QList>
#include <QSet>
#include <QString>

namespace corvane::sale {

enum class Comando {
    Nenhum,
    // pop_principal
    Opcoes,                 // F1
    PesquisaProdutos,       // F2
    FecharCupom,            // F3
    CancelarCupom,          // F4
    CancelarItem,           // F5
    DescontoAcrescimoItem,  // Ctrl+F5
    ConsultaPrecos,         // F6
    ConsultaClientes,       // F7
    MenuFiscal,             // F8
    PreVendas,              // F9
    AcionaBalanca,          // F10
    NFCe,                   // Ctrl+N
    IdentificarCliente,     // Ctrl+I
    ImprimirDadosCliente,   // Ctrl+Shift+I
    AbrirGaveta,            // Ctrl+G
    ReimprimirCupom,        // Ctrl+Shift+P
    Cupons,                 // Ctrl+P
    AlterarNumCupom,        // Ctrl+Q
    Recebimento,            // Ctrl+B
    Orcamento,              // Ctrl+M
    OrdemServico,           // no key
    TrocaMercadoria,        // Ctrl+Shift+T
    Mesas,                  // Ctrl+E
    Comandas,               // Ctrl+C
    Abastecimento,          // Ctrl+A
    Fabricacao,             // Ctrl+F3, no command
    FecharCaixa,            // Ctrl+F
    TrocarOperador,         // Ctrl+Shift+F
    Suprimento,             // Ctrl+S
    Sangria,                // Ctrl+R
    AlterarUsuario,         // Ctrl+O
    TefAdministrativo,      // Ctrl+T
    TefCancelamento,        // Ctrl+C, never reached (Comandas comes first)
    Retornar,               // Esc
    Sair,                   // F11
    // independent of the menus
    TrocaImpressao,         // Ctrl+F8
    // pop_fechamento
    Voltar,                 // F11
    FinalizarForma1,        // F1
    FinalizarForma2,        // F2
    FinalizarForma3,        // F3
    FinalizarForma4,        // F4
    FinalizarForma5,        // F5
    DescontoAcrescimoFechamento, // F6
    CancelarFechamento,     // Esc
};

struct ItemMenu
{
    QString nome;      // the menu item's object name
    QString legenda;   // its caption
    QKeySequence tecla;
    Comando comando = Comando::Nenhum;
    QString submenu;   // caption of the submenu that holds it, empty at the top level
};

enum class MenuAtivo { Principal, Fechamento };

// The menus in menu order (separators left out).
const QList<ItemMenu> &pop_principal();
const QList<ItemMenu> &pop_fechamento();
// The item of Ctrl+F8, valid with either menu.
const ItemMenu &act1();

// The command a key fires with `menu` active: the first item of that menu with the key wins
// (so Ctrl+C is Comandas, never the TEF cancellation). Items whose names are in `ocultos`
// (menu items hidden by the terminal's settings) do not fire. Comando::Nenhum for a key with
// no item.
Comando comandoDaTecla(MenuAtivo menu, const QKeySequence &tecla, const QSet<QString> &ocultos = {});

// Whether a command may run in the sale's state. A refused command either shows its message
// (F8 with a coupon open) or nothing (Ctrl+F, Ctrl+S, Ctrl+R with a coupon open).
struct AvaliacaoComando
{
    bool permitido = true;
    QString mensagem;             // empty: refused silently
    CorMensagem cor = CorMensagem::Amarelo;
    int esperaMs = 0;             // how long the message stays before "INFORME O PRODUTO..."
};
AvaliacaoComando avaliaComando(Comando comando, bool cupomAberto);

// The object name of the menu item of a command (for logs and the plug-in place).
QString nomeComando(Comando comando);

} // namespace corvane::sale
