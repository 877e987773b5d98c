// Where the windows and steps that other parts of the program bring plug into the sale session.
//
// The session never opens a window. At each of its moments (MomentoSessao) it runs the step
// objects registered there, in the order they were registered; and where it needs an answer
// only a window can give (a product chosen in the search, a price from the price table, the
// salesperson) it asks the answer registered for that question. A question is a small tag type
// naming the answer's signature; a new question is a new tag, never a new field here.
// With nothing registered the session goes on as each moment and question says.
//
// The sale screen's registry (sale/ui/janelasvenda.h) is the one entry point the program uses
// to register; it forwards the session's moments and questions here.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>

class QWidget;

namespace corvane::sale {

class SessaoVenda;

// The moments of the session's steps where a step that another part brings runs.
enum class MomentoSessao {
    // At the opening, when the consumer must be asked (TfrmIdentifica).
    IdentificaConsumidor,
    // At the end of the opening, when SOLICITA_ID_CUPOM is 0 (the coupon-number panel).
    NumeroCupom,
    // After an item entered by code is registered (Aplica_Promocoes).
    ItemRegistrado,
};

// A step of the session that another part brings.
class PassoSessao
{
public:
    virtual ~PassoSessao() = default;
    virtual void executa(SessaoVenda &sessao) = 0;
};

struct VendedorEscolhido
{
    int codigo = 0;
    QString nome;
};

// --- the questions the session asks (tag types: their answer's signature) ---

// TfrmProduto_consulta (product search), opened by the lookup for an empty text or a name
// fragment that matches several products: the chosen product code, 0 for none.
// Unanswered: no product is chosen.
struct PesquisaProduto
{
    using Assinatura = int(QWidget *dono, const QString &texto);
};

// Tfrmtabela_preco (price table) for a product whose USA_TB_PC is "SIM": the price chosen, 0
// when the operator left without a choice (so the item is refused as a zero total).
// Unanswered, or no value: the catalogue price stays.
struct TabelaPreco
{
    using Assinatura = std::optional<double>(QWidget *dono, int codigo, const QString &nome);
};

// TfrmVendedor (salesperson choice) at the opening when IDENTIFICA_VENDEDOR is 0.
// Unanswered, or no value: the sale opens without a salesperson.
struct EscolhaVendedor
{
    using Assinatura = std::optional<VendedorEscolhido>(QWidget *dono);
};

class PontosSessao
{
public:
    // Steps: every step registered at a moment runs there, in the order of registration.
    void registraPasso(MomentoSessao momento, std::shared_ptr<PassoSessao> passo);
    void registraPasso(MomentoSessao momento, std::function<void(SessaoVenda &)> passo);
    bool temPasso(MomentoSessao momento) const;
    // Runs the steps of `momento`; the number that ran.
    int executaPassos(MomentoSessao momento, SessaoVenda &sessao) const;

    // Answers: one per question; a later registration replaces the earlier one, an empty
    // function removes it.
    template <class Pergunta>
    void responde(std::function<typename Pergunta::Assinatura> resposta)
    {
        if (!resposta) {
            m_respostas.erase(std::type_index(typeid(Pergunta)));
            return;
        }
        m_respostas[std::type_index(typeid(Pergunta))] =
            std::make_shared<std::function<typename Pergunta::Assinatura>>(std::move(resposta));
    }
    // The registered answer (a copy, so it may re-register while it runs); empty when none.
    template <class Pergunta>
    std::function<typename Pergunta::Assinatura> resposta() const
    {
        const auto it = m_respostas.find(std::type_index(typeid(Pergunta)));
        if (it == m_respostas.end())
            return {};
        return *std::static_pointer_cast<std::function<typename Pergunta::Assinatura>>(it->second);
    }

    // Removes everything registered (tests).
    void limpa();

private:
    QHash<int, QList<std::shared_ptr<PassoSessao>>> m_passos;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_respostas;
};

// The session's plug-in places in the running program.
PontosSessao &pontosSessao();

} // namespace corvane::sale
