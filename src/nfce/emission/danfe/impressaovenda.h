// What the sale's closing does with the DANFE printer: the template it chooses and the copies.
#pragma once

#include <QString>

namespace corvane::nfce {

class TNotasFiscais;

// The template name's suffix for PARAMETROS.TIPODANFENFCE: 1 " TM-T20", 2 " 48mm", 3 " EH",
// 4 "[Reduzida]", anything else none.
QString SufixoTemplateDANFE(int tipoDanfeNfce);

// The template the closing gives the DANFE printer, under the program folder's Report folder:
// "DANFeNFCePosto.fr3" when the terminal works with three decimals (CONFERE_CASA_DECIMAL
// non-zero), else "DANFeNFCe" + suffix + ".fr3"; "DANFeComprovante" + suffix + ".fr3" for a
// non-fiscal receipt.
QString ArquivoTemplateDANFE(int tipoDanfeNfce, bool tresCasasDecimais, bool comprovante);

// Prints the list's notes `copias` times (the summary print when `resumido`). A count of zero or
// less prints nothing. Answers the number of copies printed.
int ImprimirCopiasDANFE(TNotasFiscais &notas, int copias, bool resumido);

} // namespace corvane::nfce
