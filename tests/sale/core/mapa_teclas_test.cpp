// The keyboard map: which command each key fires in each state of the sale, and which
// commands an open coupon refuses.
#include "sale/core/mapateclas.h"

#include <gtest/gtest.h>

using namespace corvane::sale;

// Each case runs two steps in order: comandoDaTecla turns the active menu and key into a command,
// then avaliaComando decides from that command and the coupon state whether it may run and with
// what message. The coupon state reaches only the second step, so the same key gives the same
// command whether a coupon is open or not.
TEST(MapaTeclas, TeclaPorEstadoDaVenda)
{
    struct Caso
    {
        const char *nome;
        // The same key maps differently per menu: F11 gives Sair in Principal but Voltar in
        // Fechamento, and Esc gives Retornar in Principal but CancelarFechamento in Fechamento.
        MenuAtivo menu;
        // Fed only to avaliaComando; comandoDaTecla never sees it.
        bool cupomAberto;
        QKeySequence tecla;
        Comando comando;
        // Expected verdict of avaliaComando; FecharCaixa, Suprimento, Sangria and MenuFiscal are
        // the commands here that an open coupon refuses.
        bool permitido;
        // Empty for every allowed command and for the refusals of FecharCaixa, Suprimento and
        // Sangria; only the MenuFiscal refusal carries the `documento` text.
        QString mensagem;
    };
    // The one refusal text the table expects, used by the F8 case with a coupon open.
    const QString documento = QStringLiteral("DOCUMENTO SENDO EMITIDO!");
    // Wraps one key combination, modifiers included, in a QKeySequence so Ctrl+F5 and F5 compare
    // as different sequences.
    const auto K = [](QKeyCombination c) { return QKeySequence(c); };
    // Keys with no item come back as Comando::Nenhum, which avaliaComando allows with an empty
    // message: F12 in Principal and Ctrl+F in Fechamento both take that path.
    const Caso casos[] = {
        {"F1 livre", MenuAtivo::Principal, false, K(Qt::Key_F1), Comando::Opcoes, true, {}},
        {"F2 pesquisa", MenuAtivo::Principal, true, K(Qt::Key_F2), Comando::PesquisaProdutos, true, {}},
        {"F3 fecha cupom", MenuAtivo::Principal, true, K(Qt::Key_F3), Comando::FecharCupom, true, {}},
        {"F4 cancela cupom", MenuAtivo::Principal, true, K(Qt::Key_F4), Comando::CancelarCupom, true, {}},
        {"F5 cancela item", MenuAtivo::Principal, true, K(Qt::Key_F5), Comando::CancelarItem, true, {}},
        {"Ctrl+F5 desconto item", MenuAtivo::Principal, true, K(Qt::CTRL | Qt::Key_F5),
         Comando::DescontoAcrescimoItem, true, {}},
        {"F6 preco", MenuAtivo::Principal, true, K(Qt::Key_F6), Comando::ConsultaPrecos, true, {}},
        {"F7 clientes", MenuAtivo::Principal, false, K(Qt::Key_F7), Comando::ConsultaClientes, true, {}},
        {"F8 livre abre o menu fiscal", MenuAtivo::Principal, false, K(Qt::Key_F8), Comando::MenuFiscal, true, {}},
        {"F8 com cupom aberto recusado", MenuAtivo::Principal, true, K(Qt::Key_F8), Comando::MenuFiscal, false,
         documento},
        {"F9 pre-vendas", MenuAtivo::Principal, false, K(Qt::Key_F9), Comando::PreVendas, true, {}},
        {"F10 balanca", MenuAtivo::Principal, true, K(Qt::Key_F10), Comando::AcionaBalanca, true, {}},
        {"Ctrl+N NFC-e", MenuAtivo::Principal, false, K(Qt::CTRL | Qt::Key_N), Comando::NFCe, true, {}},
        {"Ctrl+I identifica", MenuAtivo::Principal, true, K(Qt::CTRL | Qt::Key_I), Comando::IdentificarCliente, true,
         {}},
        {"Ctrl+Shift+I imprime cliente", MenuAtivo::Principal, true, K(Qt::CTRL | Qt::SHIFT | Qt::Key_I),
         Comando::ImprimirDadosCliente, true, {}},
        {"Ctrl+G gaveta", MenuAtivo::Principal, true, K(Qt::CTRL | Qt::Key_G), Comando::AbrirGaveta, true, {}},
        {"Ctrl+Shift+P reimprime", MenuAtivo::Principal, false, K(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
         Comando::ReimprimirCupom, true, {}},
        {"Ctrl+P cupons", MenuAtivo::Principal, false, K(Qt::CTRL | Qt::Key_P), Comando::Cupons, true, {}},
        {"Ctrl+Q numero", MenuAtivo::Principal, true, K(Qt::CTRL | Qt::Key_Q), Comando::AlterarNumCupom, true, {}},
        {"Ctrl+B recebimento", MenuAtivo::Principal, false, K(Qt::CTRL | Qt::Key_B), Comando::Recebimento, true, {}},
        {"Ctrl+M orcamento", MenuAtivo::Principal, false, K(Qt::CTRL | Qt::Key_M), Comando::Orcamento, true, {}},
        {"Ctrl+Shift+T troca", MenuAtivo::Principal, false, K(Qt::CTRL | Qt::SHIFT | Qt::Key_T),
         Comando::TrocaMercadoria, true, {}},
        {"Ctrl+E mesas", MenuAtivo::Principal, false, K(Qt::CTRL | Qt::Key_E), Comando::Mesas, true, {}},
        {"Ctrl+C e comandas, nunca o TEF", MenuAtivo::Principal, false, K(Qt::CTRL | Qt::Key_C), Comando::Comandas,
         true, {}},
        {"Ctrl+A abastecimento", MenuAtivo::Principal, false, K(Qt::CTRL | Qt::Key_A), Comando::Abastecimento, true,
         {}},
        {"Ctrl+F3 fabricacao", MenuAtivo::Principal, false, K(Qt::CTRL | Qt::Key_F3), Comando::Fabricacao, true, {}},
        {"Ctrl+F fechamento livre", MenuAtivo::Principal, false, K(Qt::CTRL | Qt::Key_F), Comando::FecharCaixa, true,
         {}},
        {"Ctrl+F com cupom aberto recusado", MenuAtivo::Principal, true, K(Qt::CTRL | Qt::Key_F),
         Comando::FecharCaixa, false, {}},
        {"Ctrl+Shift+F troca operador com cupom aberto", MenuAtivo::Principal, true,
         K(Qt::CTRL | Qt::SHIFT | Qt::Key_F), Comando::TrocarOperador, true, {}},
        {"Ctrl+S com cupom aberto recusado", MenuAtivo::Principal, true, K(Qt::CTRL | Qt::Key_S),
         Comando::Suprimento, false, {}},
        {"Ctrl+S livre", MenuAtivo::Principal, false, K(Qt::CTRL | Qt::Key_S), Comando::Suprimento, true, {}},
        {"Ctrl+R com cupom aberto recusado", MenuAtivo::Principal, true, K(Qt::CTRL | Qt::Key_R), Comando::Sangria,
         false, {}},
        {"Ctrl+O operador", MenuAtivo::Principal, true, K(Qt::CTRL | Qt::Key_O), Comando::AlterarUsuario, true, {}},
        {"Ctrl+T TEF", MenuAtivo::Principal, false, K(Qt::CTRL | Qt::Key_T), Comando::TefAdministrativo, true, {}},
        {"Esc retorna", MenuAtivo::Principal, true, K(Qt::Key_Escape), Comando::Retornar, true, {}},
        {"F11 sai", MenuAtivo::Principal, false, K(Qt::Key_F11), Comando::Sair, true, {}},
        {"Ctrl+F8 em qualquer menu", MenuAtivo::Fechamento, true, K(Qt::CTRL | Qt::Key_F8), Comando::TrocaImpressao,
         true, {}},
        {"tecla sem item", MenuAtivo::Principal, false, K(Qt::Key_F12), Comando::Nenhum, true, {}},
        {"fechamento F11 volta", MenuAtivo::Fechamento, true, K(Qt::Key_F11), Comando::Voltar, true, {}},
        {"fechamento F1 forma 1", MenuAtivo::Fechamento, true, K(Qt::Key_F1), Comando::FinalizarForma1, true, {}},
        {"fechamento F5 forma 5", MenuAtivo::Fechamento, true, K(Qt::Key_F5), Comando::FinalizarForma5, true, {}},
        {"fechamento F6 desconto", MenuAtivo::Fechamento, true, K(Qt::Key_F6), Comando::DescontoAcrescimoFechamento,
         true, {}},
        {"fechamento Esc cancela", MenuAtivo::Fechamento, true, K(Qt::Key_Escape), Comando::CancelarFechamento,
         true, {}},
        {"fechamento sem Ctrl+F", MenuAtivo::Fechamento, true, K(Qt::CTRL | Qt::Key_F), Comando::Nenhum, true, {}},
    };
    for (const Caso &c : casos) {
        // Names the case in any failure message, since the loop otherwise reports only the line of
        // the check.
        SCOPED_TRACE(c.nome);
        const Comando comando = comandoDaTecla(c.menu, c.tecla);
        EXPECT_EQ(comando, c.comando);
        // Evaluates the command actually returned, not the expected one, so a wrong mapping fails
        // at the check above and may also change the verdict checked below.
        const AvaliacaoComando a = avaliaComando(comando, c.cupomAberto);
        EXPECT_EQ(a.permitido, c.permitido);
        EXPECT_EQ(a.mensagem, c.mensagem);
    }
}

// The third argument names items that are hidden; hiding "menu_Prevenda" stops F9, which fires
// PreVendas in the first test, from firing anything, and no other item takes the key.
TEST(MapaTeclas, ItemOcultoNaoDisparaSuaTecla)
{
    EXPECT_EQ(comandoDaTecla(MenuAtivo::Principal, QKeySequence(Qt::Key_F9), {QStringLiteral("menu_Prevenda")}),
              Comando::Nenhum);
}

// Together with the first test's Ctrl+C case expecting Comandas, this pins the one shared key to
// Comandas rather than the TEF item.
TEST(MapaTeclas, CadaTeclaDoMenuPrincipalDisparaOPrimeiroItem)
{
    // Only Ctrl+C is shared (Comandas and the TEF cancellation); every other key is unique.
    QHash<QString, int> vezes;
    // Items with an empty key are skipped: they fire by no key and cannot clash.
    for (const ItemMenu &i : pop_principal()) {
        if (!i.tecla.isEmpty())
            ++vezes[i.tecla.toString()];
    }
    // Keys are compared by their toString text, so the expected Ctrl+C text is built the same way;
    // any other key seen twice fails and is named by the streamed key.
    for (auto it = vezes.cbegin(); it != vezes.cend(); ++it)
        EXPECT_EQ(it.value(), it.key() == QKeySequence(Qt::CTRL | Qt::Key_C).toString() ? 2 : 1) << it.key().toStdString();
}
