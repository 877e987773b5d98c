// What the sale's closing does with the DANFE printer: the template it chooses, the preview or
// the print question, the copies and the PDF.
#pragma once

#include "core/decimal4.h"

#include <QString>

#include <functional>

namespace corvane::nfce {

using core::Decimal4;

class TFiscalNFeDANFCEFR;
class TNotasFiscais;

// What the closing hands the DANFE printer for one sale.
struct ImpressaoDANFEVenda
{
    QString impressora;    // the receipt printer's port (PortaImpressora) or a system printer
    QString modelo;        // ArquivoTemplateDANFE
    QString logo;          // PARAMETROS.CAMINHO_LOGO; used only when the file exists
    Decimal4 troco;        // the change shown on the sale screen
    int casasDecimais = 2; // 3 when the terminal works with three decimals (CONFERE_CASA_DECIMAL)
    int copias = 1;        // DANFE_COPIAS (a contingency note prints at least two: consumer and shop)
    bool resumido = false; // the summary print (NFCE_TIPO_DANFE other than 1)
    // NFCE_MOSTRAPREVIEW_DANFE 0: every copy opens the preview, with no question.
    bool mostraPreview = false;
    // Without the preview: false (an order of the companion module said so) prints nothing.
    bool imprimeCupomModulo = true;
    // PERGUNTA_IMPRESSAO 0: the operator is asked before printing; a No opens the drawer when
    // `abreGaveta` is given (the drawer hangs on the receipt printer).
    bool perguntaImpressao = false;
    std::function<bool(const QString &texto, const QString &titulo)> pergunta;
    std::function<void()> abreGaveta;
    QString pastaPDF;      // NFCE_PASTA_PDF when the PDF is asked for (NFCE_GERAR_PDF 0), else empty
    // Printed again after a stop that may have printed it already: every copy says "REIMPRESSÃO"
    // (the PDF, the sale's document, does not).
    bool reimpressao = false;
};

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

// The closing's print of the list's notes: sets the printer, template, logo, items and change
// on the DANFE printer; shows the preview, or asks and prints the copies; then, when a PDF
// folder is given, writes the PDF there, also after a failed print. Answers the PDF's file name
// (empty without one). The printer's and engine's errors reach the caller.
QString ImprimirDANFEVenda(TFiscalNFeDANFCEFR &danfe, TNotasFiscais &notas, const ImpressaoDANFEVenda &impressao);

} // namespace corvane::nfce
