#include "nfce/emission/danfe/impressaovenda.h"

#include "nfce/emission/component/notasfiscais.h"
#include "nfce/emission/danfe/fiscalnfedanfce.h"

#include "platform/core/paths.h"

#include <QFileInfo>

#include <algorithm>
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

namespace {

// A note issued in contingency and not yet authorised: its receipt goes out as two copies, the
// consumer's and the shop's.
bool emContingencia(TNotasFiscais &notas)
{
    for (int i = 0; i < notas.Count(); ++i) {
        const TNFe &n = notas.Items(i)->NFe();
        if (n.Ide.tpEmis != teNormal && n.procNFe.nProt.trimmed().isEmpty())
            return true;
    }
    return false;
}

// Prints the copies; in contingency the first is "Via Consumidor" and the others (at least one)
// "Via Estabelecimento"; a reprint says so on each. The printer is left on the shop's copy, not a
// reprint, also after a failure.
void imprimirVias(TFiscalNFeDANFCEFR &danfe, TNotasFiscais &notas, const ImpressaoDANFEVenda &impressao)
{
    const bool contingencia = emContingencia(notas);
    const int copias = contingencia && impressao.copias > 0 ? std::max(impressao.copias, 2) : impressao.copias;
    struct Restaura
    {
        TFiscalNFeDANFCEFR &d;
        ~Restaura()
        {
            d.ViaConsumidor = false;
            d.Reimpressao = false;
        }
    } restaura{danfe};
    danfe.Reimpressao = impressao.reimpressao;
    for (int i = 0; i < copias; ++i) {
        danfe.ViaConsumidor = contingencia && i == 0;
        ImprimirCopiasDANFE(notas, 1, impressao.resumido);
    }
}

} // namespace

QString ImprimirDANFEVenda(TFiscalNFeDANFCEFR &danfe, TNotasFiscais &notas, const ImpressaoDANFEVenda &impressao)
{
    danfe.Impressora = impressao.impressora;
    danfe.SetFastFile(impressao.modelo);
    if (!impressao.logo.isEmpty() && QFileInfo::exists(localPath(impressao.logo)))
        danfe.Logo = impressao.logo;
    danfe.ImprimeItens = true;
    danfe.vTroco = impressao.troco;
    // The terminal's decimals of quantities and unit prices (three on a weighing terminal).
    TCasasDecimais &casas = danfe.CasasDecimais();
    if (impressao.casasDecimais == 3) {
        casas.Formato = tdetMascara;
        casas.MaskqCom = casas.MaskvUnCom = QStringLiteral("###,###,###,##0.000");
    } else {
        casas.Formato = tdetInteger;
        casas.MaskqCom = casas.MaskvUnCom = QStringLiteral("###,###,###,##0.00");
    }
    casas.SetqCom(impressao.casasDecimais);
    casas.SetvUnCom(impressao.casasDecimais);
    // A failed print still leaves the sale's PDF behind; the print's error is told afterwards.
    std::exception_ptr falhaImpressao;
    try {
        danfe.MostraPreview = impressao.mostraPreview;
        if (impressao.mostraPreview) {
            imprimirVias(danfe, notas, impressao);
        } else if (impressao.imprimeCupomModulo) {
            if (!impressao.perguntaImpressao
                || (impressao.pergunta
                    && impressao.pergunta(QStringLiteral("Deseja imprimir o cupom?"), QStringLiteral("Corvanetek"))))
                imprimirVias(danfe, notas, impressao);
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
