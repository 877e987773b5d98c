#include "nfce/emission/danfe/impressaovenda.h"

#include "nfce/emission/component/notasfiscais.h"
#include "nfce/emission/danfe/fiscalnfedanfce.h"

#include "platform/core/paths.h"

#include <QFileInfo>

#include <exception>

namespace corvane::nfce {

QString SufixoTemplateDANFE(int tipoDanfeNfce)
{
    switch (tipoDanfeNfce) {
    case 1: return QStringLiteral(" TM-T20");
    case 2: return QStringLiteral(" 48mm");
    case 3: return QStringLiteral(" EH");
    case 4: return QStringLiteral("[Reduzida]");
    default: return QString();
    }
}

QString ArquivoTemplateDANFE(int tipoDanfeNfce, bool tresCasasDecimais, bool comprovante)
{
    QString nome;
    if (comprovante)
        nome = QStringLiteral("DANFeComprovante") + SufixoTemplateDANFE(tipoDanfeNfce) + QStringLiteral(".fr3");
    else if (tresCasasDecimais)
        nome = QStringLiteral("DANFeNFCePosto.fr3");
    else
        nome = QStringLiteral("DANFeNFCe") + SufixoTemplateDANFE(tipoDanfeNfce) + QStringLiteral(".fr3");
    return programPath(QStringLiteral("Report/") + nome);
}

int ImprimirCopiasDANFE(TNotasFiscais &notas, int copias, bool resumido)
{
    int impressas = 0;
    for (int i = 0; i < copias; ++i) {
        if (resumido)
            notas.ImprimirResumido();
        else
            notas.Imprimir();
        ++impressas;
    }
    return impressas;
}

QString ImprimirDANFEVenda(TFiscalNFeDANFCEFR &danfe, TNotasFiscais &notas, const ImpressaoDANFEVenda &impressao)
{
    danfe.Impressora = impressao.impressora;
    danfe.SetFastFile(impressao.modelo);
    if (!impressao.logo.isEmpty() && QFileInfo::exists(localPath(impressao.logo)))
        danfe.Logo = impressao.logo;
    danfe.ImprimeItens = true;
    danfe.vTroco = impressao.troco;
    // A failed print still leaves the sale's PDF behind; the print's error is told afterwards.
    std::exception_ptr falhaImpressao;
    try {
        danfe.MostraPreview = impressao.mostraPreview;
        if (impressao.mostraPreview) {
            ImprimirCopiasDANFE(notas, impressao.copias, impressao.resumido);
        } else if (impressao.imprimeCupomModulo) {
            if (!impressao.perguntaImpressao
                || (impressao.pergunta
                    && impressao.pergunta(QStringLiteral("Deseja imprimir o cupom?"), QStringLiteral("Corvanetek"))))
                ImprimirCopiasDANFE(notas, impressao.copias, impressao.resumido);
            else if (impressao.abreGaveta)
                impressao.abreGaveta();
        }
    } catch (...) {
        falhaImpressao = std::current_exception();
    }
    QString pdf;
    if (!impressao.pastaPDF.trimmed().isEmpty()) {
        danfe.SetPathPDF(impressao.pastaPDF);
        notas.ImprimirPDF();
        pdf = danfe.ArquivoPDF();
    }
    if (falhaImpressao)
        std::rethrow_exception(falhaImpressao);
    return pdf;
}

} // namespace corvane::nfce
