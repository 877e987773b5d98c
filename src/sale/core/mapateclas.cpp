/*
 * Holds the sale screen's two menu tables and the lookups over them. pop_principal and
 * pop_fechamento build their item lists once, as function-local statics, and return references to
 * them. comandoDaTecla turns a pressed key into a command by checking the Ctrl+F8 item first and
 * then scanning the active list in order. avaliaComando refuses some commands while a coupon is
 * open, and nomeComando maps a command back to its item's object name. List order matters: a key
 * shared by two items fires whichever comes first.
 */
#include "sale/core/mapateclas.h"

namespace corvane::sale {

namespace {

// Object names are plain ASCII and read as Latin-1, while captions and submenu captions have
// accented letters and are read as UTF-8. The default empty submenu gives an empty QString, which
// marks a top-level item.
ItemMenu item(const char *nome, const char *legenda, const QKeySequence &tecla, Comando comando,
              const char *submenu = "")
{
    return ItemMenu{QString::fromLatin1(nome), QString::fromUtf8(legenda), tecla, comando, QString::fromUtf8(submenu)};
}

// Wraps a key code combined with modifier flags, such as Ctrl|F5, into a one-key sequence.
QKeySequence tecla(int combinacao)
{
    return QKeySequence(combinacao);
}

} // namespace

const QList<ItemMenu> &pop_principal()
{
    using K = Qt::Key;
    // Modifier masks OR-ed with a key code in the list below, so C | S | K::Key_I is Ctrl+Shift+I.
    const int C = Qt::CTRL;
    const int S = Qt::SHIFT;
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid. Moving an item ahead of another with the same key changes which command that key
    // fires.
    static const QList<ItemMenu> itens = {
        item("Opes1", "Opções", tecla(K::Key_F1), Comando::Opcoes),
        item("PesquisadeProdutos1", "Pesquisa de Produtos", tecla(K::Key_F2), Comando::PesquisaProdutos),
        item("FecharCupom1", "Fechar Cupom", tecla(K::Key_F3), Comando::FecharCupom),
        item("CancelarCupom1", "Cancelar Cupom", tecla(K::Key_F4), Comando::CancelarCupom),
        item("CancelarItem1", "Cancelar Item", tecla(K::Key_F5), Comando::CancelarItem),
        item("DescAcresItem", "Desconto/Acres Item", tecla(C | K::Key_F5), Comando::DescontoAcrescimoItem),
        item("ConsultadePreos1", "Consulta de Preços", tecla(K::Key_F6), Comando::ConsultaPrecos),
        item("ConsultadeClientes1", "Consulta de Clientes", tecla(K::Key_F7), Comando::ConsultaClientes),
        item("MenuFiscal2", "Menu Fiscal", tecla(K::Key_F8), Comando::MenuFiscal),
        item("menu_Prevenda", "Pré-vendas", tecla(K::Key_F9), Comando::PreVendas),
        item("AcionaBalana1", "Aciona Balança", tecla(K::Key_F10), Comando::AcionaBalanca),
        item("N4", "NFCe", tecla(C | K::Key_N), Comando::NFCe),
        item("CaixaIndisponvel1", "Identificar Cliente", tecla(C | K::Key_I), Comando::IdentificarCliente),
        item("Imprimirdadoscliente", "Imprimir Dados Cliente", tecla(C | S | K::Key_I),
             Comando::ImprimirDadosCliente),
        item("AcionaGaveta1", "Abrir Gaveta", tecla(C | K::Key_G), Comando::AbrirGaveta),
        item("ReimprimirCupom1", "Reimprimir Cupom", tecla(C | S | K::Key_P), Comando::ReimprimirCupom),
        item("Cupons1", "Cupons", tecla(C | K::Key_P), Comando::Cupons),
        item("alterar_num_cupom", "Alterar Num. Cupom", tecla(C | K::Key_Q), Comando::AlterarNumCupom),
        item("Recebimento1", "Recebimento", tecla(C | K::Key_B), Comando::Recebimento, "Atendimento"),
        item("Oramento1", "Orçamento", tecla(C | K::Key_M), Comando::Orcamento, "Atendimento"),
        item("Menu_os", "Ordem de Serviço", QKeySequence(), Comando::OrdemServico, "Atendimento"),
        item("troca_produto", "Troca de Mercadoria", tecla(C | S | K::Key_T), Comando::TrocaMercadoria,
             "Atendimento"),
        item("menu_mesa", "Mesas", tecla(C | K::Key_E), Comando::Mesas, "Atendimento"),
        item("Comandas1", "Comandas", tecla(C | K::Key_C), Comando::Comandas, "Atendimento"),
        item("Abastecimento1", "Abastecimento", tecla(C | K::Key_A), Comando::Abastecimento, "Atendimento"),
        item("Fabricao1", "Fabricação", tecla(C | K::Key_F3), Comando::Fabricacao, "Atendimento"),
        item("FecharCaixa1", "Fechamento", tecla(C | K::Key_F), Comando::FecharCaixa, "Caixa"),
        item("FecharUsuario1", "Trocar Operador", tecla(C | S | K::Key_F), Comando::TrocarOperador, "Caixa"),
        item("Suprimento1", "Suprimento", tecla(C | K::Key_S), Comando::Suprimento, "Caixa"),
        item("Sangria1", "Sangria", tecla(C | K::Key_R), Comando::Sangria, "Caixa"),
        item("rocarOperador1", "Alterar Usuário", tecla(C | K::Key_O), Comando::AlterarUsuario, "Caixa"),
        item("EFModoAdministrativo1", "Modo Administrativo", tecla(C | K::Key_T), Comando::TefAdministrativo, "TEF"),
        item("EFCancelamento1", "Cancelamento", tecla(C | K::Key_C), Comando::TefCancelamento, "TEF"),
        item("Retornar1", "Retornar", tecla(K::Key_Escape), Comando::Retornar),
        item("Sair1", "Sair", tecla(K::Key_F11), Comando::Sair),
    };
    return itens;
}

const QList<ItemMenu> &pop_fechamento()
{
    using K = Qt::Key;
    // Its F1 to F6 and Esc overlap keys of pop_principal, but comandoDaTecla reads only the list
    // that MenuAtivo picks, so they never compete.
    static const QList<ItemMenu> itens = {
        item("Voltar1", "Voltar", tecla(K::Key_F11), Comando::Voltar),
        item("F1", "Finalizar Forma 1", tecla(K::Key_F1), Comando::FinalizarForma1),
        item("FinalizarForma14", "Finalizar Forma 2", tecla(K::Key_F2), Comando::FinalizarForma2),
        item("FinalizarForma13", "Finalizar Forma 3", tecla(K::Key_F3), Comando::FinalizarForma3),
        item("FinalizarForma12", "Finalizar Forma 4", tecla(K::Key_F4), Comando::FinalizarForma4),
        item("FinalizarForma11", "Finalizar Forma 5", tecla(K::Key_F5), Comando::FinalizarForma5),
        item("DescontoouAcrscimo1", "Desconto ou Acréscimo", tecla(K::Key_F6), Comando::DescontoAcrescimoFechamento),
        item("Cancelar1", "Cancelar", tecla(K::Key_Escape), Comando::CancelarFechamento),
    };
    return itens;
}

const ItemMenu &act1()
{
    // Kept out of both lists, so comandoDaTecla and nomeComando each check it on their own.
    static const ItemMenu a = item("act1", "Troca Impressão", QKeySequence(Qt::CTRL | Qt::Key_F8),
                                   Comando::TrocaImpressao);
    return a;
}

Comando comandoDaTecla(MenuAtivo menu, const QKeySequence &tecla, const QSet<QString> &ocultos)
{
    if (tecla.isEmpty())
        return Comando::Nenhum;
    // Checked before the menu and before `ocultos`, so Ctrl+F8 fires TrocaImpressao with either
    // menu and cannot be hidden.
    if (act1().tecla.matches(tecla) == QKeySequence::ExactMatch)
        return Comando::TrocaImpressao;
    const QList<ItemMenu> &itens = menu == MenuAtivo::Principal ? pop_principal() : pop_fechamento();
    for (const ItemMenu &i : itens) {
        if (i.tecla.isEmpty() || i.tecla.matches(tecla) != QKeySequence::ExactMatch)
            continue;
        // A hidden item is skipped and the scan goes on, so with Comandas1 hidden, Ctrl+C in the
        // main menu fires TefCancelamento.
        if (ocultos.contains(i.nome))
            continue;
        return i.comando;
    }
    return Comando::Nenhum;
}

AvaliacaoComando avaliaComando(Comando comando, bool cupomAberto)
{
    AvaliacaoComando a;
    // With no coupon open every command is allowed.
    if (!cupomAberto)
        return a;
    switch (comando) {
    case Comando::MenuFiscal:
        a.permitido = false;
        a.mensagem = QStringLiteral("DOCUMENTO SENDO EMITIDO!");
        // The message keeps the default yellow colour and stays for one second.
        a.esperaMs = 1000;
        break;
    case Comando::FecharCaixa:
    case Comando::Suprimento:
    case Comando::Sangria:
        a.permitido = false;
        break;
    default:
        break;
    }
    return a;
}

QString nomeComando(Comando comando)
{
    // Each command appears in one item only, so the first match is its item. TrocaImpressao is
    // looked up in act1 because neither list holds it, and Nenhum gives an empty name.
    if (comando == Comando::TrocaImpressao)
        return act1().nome;
    for (const QList<ItemMenu> *menu : {&pop_principal(), &pop_fechamento()}) {
        for (const ItemMenu &i : *menu) {
            if (i.comando == comando)
                return i.nome;
        }
    }
    return QString();
}

} // namespace corvane::sale
