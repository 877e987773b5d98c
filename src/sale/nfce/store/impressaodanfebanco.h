// The terminal's DANFE print settings for the sale's closing, read from its PARAMETROS row at
// print time: the template (TIPODANFENFCE, or the three-decimal one with CONFERE_CASA_DECIMAL),
// the logo, the preview or the print question, the copies, the summary print and the PDF folder.
#pragma once

#include "nfce/emission/danfe/impressaovenda.h"

#include <QSqlDatabase>

namespace corvane::sale::nfce {

// Throws sql::ErroBanco when the row cannot be read. The printer, the question and the drawer
// are the caller's to set.
::corvane::nfce::ImpressaoDANFEVenda impressaoDANFEDoTerminal(QSqlDatabase db, int codCaixa);

} // namespace corvane::sale::nfce
