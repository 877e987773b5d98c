/*
 * Keeps the program-installed terminal source and row writer as function-local statics, and writes
 * a receipt's non-fiscal row through them. doPrograma builds the terminal values at call time.
 * gravaNaoFiscalTEFNoPrograma passes them with the record to the writer and logs any failure
 * instead of throwing it.
 */
#include "devices/tef/naofiscaltef.h"
#include "core/relogio.h"

#include "platform/core/log.h"

#include <stdexcept>

namespace corvane::tef {

namespace {
std::function<TerminalNaoFiscalTEF()> &fonteTerminal()
{
    // A function-local static exists before any setter call, whatever the order of static
    // initialisation.
    static std::function<TerminalNaoFiscalTEF()> fonte;
    return fonte;
}

GravadorNaoFiscalTEF &gravador()
{
    static GravadorNaoFiscalTEF g;
    return g;
}
} // namespace

void setGravadorNaoFiscalTEF(GravadorNaoFiscalTEF g)
{
    gravador() = std::move(g);
}

void setFonteTerminalNaoFiscalTEF(std::function<TerminalNaoFiscalTEF()> fonte)
{
    fonteTerminal() = std::move(fonte);
}

TerminalNaoFiscalTEF TerminalNaoFiscalTEF::doPrograma()
{
    // With no source installed the terminal is empty, and the date then falls back to today.
    TerminalNaoFiscalTEF t = fonteTerminal() ? fonteTerminal()() : TerminalNaoFiscalTEF{};
    if (!t.dataMovimento.isValid())
        t.dataMovimento = core::hoje();
    const QTime agora = core::agora().time();
    // Drops the milliseconds, e.g. 14:05:09.734 becomes 14:05:09.
    t.agora = QTime(agora.hour(), agora.minute(), agora.second());
    return t;
}

void gravaNaoFiscalTEFNoPrograma(const RegistroNaoFiscalTEF &r)
{
    try {
        // A missing writer is raised as an exception so that it is logged by the same path as a
        // writer failure.
        if (!gravador())
            throw std::runtime_error("nenhum gravador instalado");
        gravador()(TerminalNaoFiscalTEF::doPrograma(), r);
    } catch (const std::exception &e) {
        corvane::LogSemFalha(QStringLiteral("TEF - registro não fiscal do comprovante (%1, COO %2) não gravado: %3")
                             .arg(r.descricao, r.coo, QString::fromStdString(e.what())));
    }
}

} // namespace corvane::tef
