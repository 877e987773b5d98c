/*
 * Holds the installed fiscal-printer query layer. For a terminal with a fiscal printer, it checks
 * that the printer's serial number matches the terminal's SerieCaixa.
 */
#include "devices/fiscal/consultaecf.h"

#include "platform/ui/dialogservice.h"

namespace corvane::fiscal {

namespace {
ConsultaECF *&ecfAtual()
{
    static ConsultaECF *layer = nullptr;
    return layer;
}
} // namespace

ConsultaECF *consultaECF()
{
    return ecfAtual();
}

void setConsultaECF(ConsultaECF *layer)
{
    ecfAtual() = layer;
}

bool VerificaSerieECF(const core::ConfiguracaoTerminal &terminal)
{
    // Terminals without a fiscal printer pass without asking the printer anything.
    if (terminal.TipoImpressora != core::TImpressora::Fiscal)
        return true;
    // Repeats only while the serial cannot be read and the operator chooses to retry; declining
    // returns false.
    for (;;) {
        ConsultaECF *ecf = consultaECF();
        // A missing layer is handled like a read error ("ERRO"), so the operator is still offered
        // a retry.
        const QString serie = ecf ? ecf->NumeroSerieECF(0).trimmed() : QStringLiteral("ERRO");
        if (serie == QLatin1String("ERRO")) {
            const bool denovo = ui::dialogs().question(
                QStringLiteral("Erro"),
                QStringLiteral("Erro ao verificar número de série no ECF!\rDeseja tentar outra vez?"),
                ui::MessageIcon::Error);
            if (!denovo)
                return false;
            continue;
        }
        // The trimmed serial is compared exactly. Any other answer is shown to the operator and
        // refused.
        if (serie == terminal.SerieCaixa)
            return true;
        ui::dialogs().error(QStringLiteral("Erro"),
                            QStringLiteral("O número de sério do ECF não confere com o registrado no PAF!\r"
                                           "A função não será executada!\rMensagem Retornada do ECF: ")
                                + serie);
        return false;
    }
}

} // namespace corvane::fiscal
