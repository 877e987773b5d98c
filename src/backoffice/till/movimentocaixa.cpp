/*
 * Carries out a cash supply or a withdrawal in a fixed order: the slip on the printer, the
 * document numbers from the sequence, the NAO_FISCAL record, then the receipt. Both operations go
 * through numeroEComprovante, which writes the till's NumeroCupom into the PostoCaixa state they
 * share. Questions to the operator go through the Operador interface, which OperadorJanelaCaixa
 * answers with the till dialogs.
 */
#include "backoffice/till/movimentocaixa.h"

#include "backoffice/till/janelacaixa.h"
#include "backoffice/till/operacoescaixa.h"
#include "core/relogio.h"
#include "devices/printer/camadaimpressao.h"
#include "platform/database/erro.h"
#include "sale/core/chavecupom.h"

namespace corvane::backoffice {

// The station and the operator are held by reference, so they must outlive this object.
MovimentoCaixa::MovimentoCaixa(PostoCaixa &posto, QSqlDatabase db, Operador &operador)
    : m_posto(posto), m_db(std::move(db)), m_operador(operador)
{
}

bool MovimentoCaixa::numeroEComprovante(const QString &erro, const std::function<QString()> &imprime)
{
    core::EstadoCaixa &c = m_posto.caixa();
    for (;;) {
        // A new number is taken before each attempt: a refused slip uses up its number, and the
        // repeat prints with the next one.
        c.NumeroCupom = proximoNumero(m_db);
        const QString resposta = imprime();
        if (resposta == QLatin1String(devices::RespostaOK))
            return true;
        if (!m_operador.tentaDeNovo(erro, resposta))
            return false;
    }
}

std::optional<MovimentoCaixa::Numeros> MovimentoCaixa::suprimento(double valor, const QString &texto,
                                                                    const QString &forma, int formaTipo)
{
    const core::ConfiguracaoTerminal &t = m_posto.terminal();
    core::EstadoCaixa &c = m_posto.caixa();
    if (!numeroEComprovante(QStringLiteral("Erro a lançar o suprimento no ECF!"),
                            [&] { return devices::ImprimeSuprimento(c.PortaImpressora, forma, valor); }))
        return std::nullopt;
    // coo is the number of the slip that printed. The GNF is taken only after the slip succeeded.
    const Numeros n{c.NumeroCupom, proximoNumero(m_db)};
    FormaSuprimento pagamento;
    // Both keys are built from the series and the COO, with entry 1 for the payment row, which
    // ties the CUPOM_FORMA row to the record.
    pagamento.codigo = sale::ChaveCupomForma(t.SerieCaixa, n.coo, 1);
    pagamento.codCupom = sale::ChaveCupom(t.SerieCaixa, n.coo);
    pagamento.forma = forma;
    pagamento.valor = valor;
    pagamento.formaTipo = formaTipo;
    gravaNaoFiscal(m_db, registroCaixa(m_posto, QStringLiteral("SUPRIMENTO"), t.TotalizadorSuprimento, valor, n.gnf),
                   pagamento);
    const QString motivo = ImprimeReciboCaixa(
        c.PortaImpressora, ReciboSuprimento({core::agora(), t.CodCaixa, m_posto.sessao().NomeUsuario, texto, valor}));
    // An empty reason means the receipt printed.
    if (!motivo.isEmpty()) {
        // The slip did reach the receipt printer: only the designed receipt is missing.
        m_operador.reciboNaoImpresso(QStringLiteral("O suprimento foi registrado e o comprovante saiu na impressora de "
                                                    "cupom"),
                                     motivo);
    }
    return n;
}

std::optional<MovimentoCaixa::Numeros> MovimentoCaixa::sangria(double valor, const QString &texto)
{
    const core::ConfiguracaoTerminal &t = m_posto.terminal();
    core::EstadoCaixa &c = m_posto.caixa();
    if (!numeroEComprovante(QStringLiteral("Erro a lançar a sangria no ECF!"),
                            [&] { return devices::ImprimeSangria(c.PortaImpressora, valor); }))
        return std::nullopt;
    const QString gnf = proximoNumero(m_db);
    // A five-character GNF takes a further number. In that case the record's COO differs from the
    // one on the slip already printed.
    if (gnf.size() == 5)
        c.NumeroCupom = proximoNumero(m_db);
    const Numeros n{c.NumeroCupom, gnf};
    gravaNaoFiscal(m_db, registroCaixa(m_posto, QStringLiteral("SANGRIA"), t.TotalizadorSangria, valor, n.gnf));

    // The row is written: a copy count that cannot be read prints one receipt rather than
    // leaving the window open for a second, duplicate withdrawal.
    int duasVias = 1;
    try {
        duasVias = leHab2VSangria(m_db, t.CodCaixa);
    } catch (const db::DatabaseError &e) {
        registraLog(QStringLiteral("Sangria: HAB_2V_SANGRIA ilegível: ") + e.message());
    }
    const QStringList recibo = ReciboSangria({core::agora(), t.CodCaixa, m_posto.sessao().NomeUsuario, texto, valor});
    QString motivo = ImprimeReciboCaixa(c.PortaImpressora, recibo);
    // The second copy prints only when HAB_2V_SANGRIA is 0 and the first copy succeeded. The
    // reason for a failure of the second copy is what the operator is shown.
    if (motivo.isEmpty() && duasVias == 0)
        motivo = ImprimeReciboCaixa(c.PortaImpressora, recibo);
    if (!motivo.isEmpty()) {
        // The slip did reach the receipt printer: only the designed receipt is missing.
        m_operador.reciboNaoImpresso(QStringLiteral("A sangria foi registrada e o comprovante saiu na impressora de "
                                                    "cupom"),
                                     motivo);
    }
    return n;
}

bool OperadorJanelaCaixa::tentaDeNovo(const QString &erro, const QString &resposta)
{
    // Forwarded to the shared till dialog.
    return perguntaTentarDeNovo(erro, resposta);
}

void OperadorJanelaCaixa::reciboNaoImpresso(const QString &registrada, const QString &motivo)
{
    avisaReciboNaoImpresso(registrada, motivo);
}

} // namespace corvane::backoffice
