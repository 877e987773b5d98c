/*
 * Builds the terminal's payment-form table from eleven name lists and an enable mask, and looks up
 * a form's type by its exact name. The lists are walked in a fixed order, each name uses one mask
 * position whether kept or not, and the kept rows are numbered in sequence.
 */
#include "core/formaspgto.h"


#include <optional>

namespace corvane::core {

bool montaFormasPgto(const ConfiguracaoTerminal &g, const QString &mascara, QList<FormaPgto> &formas)
{
    formas.clear();
    // This array's order fixes the mask positions: agreement comes before store credit, although
    // their codes are 5 and 4.
    const std::pair<const std::optional<QStringList> *, int> listas[] = {
        {&g.FormasDinheiro, FormaDinheiro},
        {&g.FormasCheque, FormaCheque},
        {&g.FormasCartaoCredito, FormaCartaoCredito},
        {&g.FormasCartaoDebito, FormaCartaoDebito},
        {&g.FormasConvenio, FormaConvenio},
        {&g.FormasCrediario, FormaCrediario},
        {&g.FormasValeAlimentacao, FormaValeAlimentacao},
        {&g.FormasValeRefeicao, FormaValeRefeicao},
        {&g.FormasValeCombustivel, FormaValeCombustivel},
        {&g.FormasValePresente, FormaValePresente},
        {&g.FormasOutras, FormaOutras},
    };
    // These checks run after the clear, so a false answer leaves `formas` empty.
    if (mascara.isEmpty())
        return false;
    for (const auto &lista : listas) {
        if (!lista.first->has_value())
            return false;
    }
    int posicao = 0;
    for (const auto &[lista, tipo] : listas) {
        for (const QString &nome : **lista) {
            // With mask "10" and three cash names, the first is kept, the second dropped and the
            // third kept (past the mask's end), giving ids 1 and 2.
            const bool habilitada = posicao >= mascara.size() || mascara.at(posicao) != QLatin1Char('0');
            ++posicao;
            if (!habilitada)
                continue;
            FormaPgto forma;
            forma.id = int(formas.size()) + 1;
            forma.Nome = nome.left(TamanhoNomeForma);
            forma.forma_tipo = tipo;
            formas.append(forma);
        }
    }
    return true;
}

int tipoDaForma(const QList<FormaPgto> &formas, const QString &forma)
{
    int tipo = -1;
    // Later rows overwrite earlier matches, so the last equal name decides the type.
    for (const FormaPgto &linha : formas) {
        if (linha.Nome == forma)
            tipo = linha.forma_tipo;
    }
    return tipo;
}

} // namespace corvane::core
