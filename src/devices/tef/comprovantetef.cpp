/*
 * Prints a TEF receipt by loading the report template, putting the receipt text in its xTEF
 * variable, preparing it and writing the receipt bytes straight to the printer port.
 * ModeloComprovanteTEF locates that template under the program folder.
 */
#include "devices/tef/comprovantetef.h"

#include "platform/core/paths.h"
#include "platform/ports/portwriter.h"
#include "report/escpos.h"
#include "report/report.h"
#include "report/reporterror.h"

namespace corvane::tef {

QString ModeloComprovanteTEF()
{
    return programPath(QStringLiteral("Report/ComprovanteTEF.fr3"));
}

// Answers an empty string on success, and also when copias is 0 or less, in which case nothing is
// printed. Otherwise it answers an error text; a ReportError thrown while loading or preparing
// comes back as its own message.
QString ComprovanteTEFRelatorio::imprimir(const QString &modelo, const QString &xTEF, int copias)
{
    if (copias <= 0)
        return QString();
    try {
        report::Report relatorio;
        relatorio.loadFromFile(modelo);
        // In quotes, so a receipt that starts and ends with one keeps them.
        relatorio.setVariable(QStringLiteral("xTEF"), QLatin1Char('\'') + xTEF + QLatin1Char('\''));
        relatorio.prepare();
        report::ReceiptOptions opcoes;
        opcoes.copies = copias;
        // The port is asked again at each print. With no callback, or with an empty answer, the
        // receipt goes to LPT1.
        QString porta = m_porta ? m_porta() : QString();
        if (porta.isEmpty())
            porta = QStringLiteral("LPT1");
        QString erro;
        // When the writer fails without giving a reason, a fixed message is answered instead.
        if (!ports::writePortJob(porta, report::receiptBytes(relatorio.prepared(), opcoes), &erro))
            return erro.isEmpty() ? QStringLiteral("Não foi possível imprimir o comprovante TEF.") : erro;
        return QString();
    } catch (const report::ReportError &e) {
        return e.message();
    }
}

} // namespace corvane::tef
