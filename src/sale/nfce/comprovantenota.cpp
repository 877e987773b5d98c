/*
 * Turns a closed sale into the receipt's note and exports it as a PDF. Gera_Comprovante empties
 * the component's note list, builds one note through Gera_NFCe with the coupon number, and then
 * marks that note as a receipt. exportaPDF prints whatever the list holds, so it has to follow a
 * successful Gera_Comprovante. The component's note list is the only state the two calls share.
 */
#include "sale/nfce/comprovantenota.h"
#include "core/relogio.h"

#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/component/notasfiscais.h"
#include "nfce/emission/danfe/fiscalnfedanfce.h"
#include "sale/nfce/emissornfce.h"

namespace corvane::sale::nfce {

using namespace ::corvane::nfce;

bool ComprovanteNota::Gera_Comprovante(const VendaFechamento &venda, QString *erro)
{
    bool ok = false;
    // The number is trimmed first, so " 42" gives 42. A blank, letters, zero or a negative number
    // end the call before the note list is touched.
    const int numero = venda.numeroCupom.trimmed().toInt(&ok);
    if (!ok || numero <= 0) {
        if (erro)
            *erro = QStringLiteral("Número de cupom inválido para o comprovante: ") + venda.numeroCupom;
        return false;
    }
    TNotasFiscais &notas = m_fiscal.NotasFiscais();
    // The list is cleared first so the receipt is its only note. On failure it is cleared again,
    // so no half-built note is left for exportaPDF.
    notas.Clear();
    NotaFiscal *nota = notas.Add();
    OpcoesNota opcoes = m_opcoes;
    // This works on a copy, so m_opcoes keeps its invalid time and each later call takes the
    // clock's time afresh.
    if (!opcoes.agora.isValid())
        opcoes.agora = core::agora();
    opcoes.ambiente = m_fiscal.Configuracoes().WebServices().Ambiente();
    const ResultadoGeraNFCe g = Gera_NFCe(nota->NFe(), numero, vendaDaNota(venda), m_leitura, opcoes);
    if (!g.ok) {
        notas.Clear();
        if (erro)
            *erro = QStringLiteral("Erro na geração do comprovante\r\n") + g.erro;
        return false;
    }
    TNFe &nfe = nota->NFe();
    // After Gera_NFCe returns, the note is set to normal emission, and the contingency time and
    // text fields carry the receipt's moment and its fixed text.
    nfe.Ide.tpEmis = teNormal;
    nfe.Ide.dhCont = opcoes.agora;
    nfe.Ide.xJust = JustificativaComprovante;
    // The receipt is known by its coupon number (its PDF is named by it).
    nfe.infNFe.ID = venda.numeroCupom.trimmed();
    return true;
}

QString ComprovanteNota::exportaPDF(TFiscalNFeDANFCEFR &danfe, ImpressaoDANFEVenda impressao)
{
    // Zero copies, with no preview, question or drawer, so the call only writes the PDF.
    impressao.copias = 0;
    impressao.mostraPreview = false;
    impressao.perguntaImpressao = false;
    impressao.abreGaveta = nullptr;
    // With no folder, or no note built, the call answers an empty name and writes nothing.
    if (impressao.pastaPDF.trimmed().isEmpty() || m_fiscal.NotasFiscais().Count() == 0)
        return QString();
    return ImprimirDANFEVenda(danfe, m_fiscal.NotasFiscais(), impressao);
}

} // namespace corvane::sale::nfce
