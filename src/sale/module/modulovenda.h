// The companion order module plugged into the sale screen (through its registry): at the
// showing, with the terminal's module switch on (ModuloAtivado), the Comandos folder is emptied;
// each tick of tmrModulo runs one dispatch cycle whose commands act on the sale screen and sell
// through the sale's own opening, item registration and closing.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace corvane::sale {
class TfrmVenda;
}

namespace corvane::sale::modulo {

void registrarModuloVenda();

// The order module's executable: "corvane_module.exe" in the program folder.
QString CaminhoModulo();

// A withdrawal (sangria) or a supply the companion orders (commands 9 and 10), carried out by
// the till's own windows, filled and confirmed with no one at the till. The answer is empty
// when the operation was recorded, else what stopped it. Unanswered: the commands are refused.
struct MovimentoCaixaModulo
{
    using Assinatura = QString(TfrmVenda &tela, bool sangria, double valor, const QString &motivo);
};

// The till's closing (command 8) or the operator's (command 13) the companion orders: the closing
// window as the keyboard's command opens it, with the terminal's supervisor authorisation. The
// answer is empty when the closing was finished, else what stopped it. Unanswered: the
// commands are refused.
struct FechamentoModulo
{
    using Assinatura = QString(TfrmVenda &tela, bool fecharCaixa);
};

// Where the slips' templates are read [<program folder>/Report] (tests).
void setPastaRelatorios(const QString &pasta);

// SomaNumPedido / SomaNumBatidos: the order and made-item counters of terminal `codCaixa` grow
// by n + 1 and by n. A failure is only logged.
void SomaNumPedido(QSqlDatabase db, int codCaixa, int n);
void SomaNumBatidos(QSqlDatabase db, int codCaixa, int n);

} // namespace corvane::sale::modulo
