// The TEF receipt through the report engine: the template (Report\ComprovanteTEF.fr3) with its
// variable xTEF set to the receipt's text, prepared and sent to the receipt printer's port
// without a print dialog.
#pragma once

#include "devices/tef/principaltef.h"

#include <functional>

namespace corvane::tef {

// The template of the TEF receipts, in the program folder's Report folder.
QString ModeloComprovanteTEF();

class ComprovanteTEFRelatorio : public ComprovanteTEFImpressao
{
public:
    // `porta`: the receipt printer's port at the moment of printing.
    explicit ComprovanteTEFRelatorio(std::function<QString()> porta) : m_porta(std::move(porta)) {}
    QString imprimir(const QString &modelo, const QString &xTEF, int copias) override;

private:
    std::function<QString()> m_porta;
};

} // namespace corvane::tef
