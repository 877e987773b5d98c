// The non-fiscal sale receipt ("Comprovante"): the document of a sale in receipt mode. It is
// numbered with the coupon number, has no key and no protocol, and is stored with OFFLINE 2.
// Printed on the receipt printer as one job per copy, each ending with the paper cut.
#pragma once

#include "sale/closing/servicosfechamento.h"

#include <functional>

namespace corvane::sale {

// How the terminal prints the receipt: the copies (DANFE_COPIAS; none or fewer than one still
// prints one, the receipt being the customer's only proof of the sale) and, with
// PERGUNTA_IMPRESSAO 0, the question "Deseja imprimir o cupom?" first, whose No opens the
// drawer when it hangs on the receipt printer.
struct ImpressaoComprovante
{
    int copias = 1;
    bool perguntaImpressao = false;
    // False: the companion order module's order asked for no printed receipt (nothing is
    // printed and nothing asked; the PDF is still written).
    bool imprimeCupomModulo = true;
    std::function<bool(const QString &texto, const QString &titulo)> pergunta;
    std::function<void()> abreGaveta;
    // The receipt's PDF (NFCE_GERAR_PDF 0), written after the print step whatever its answer.
    std::function<void(const VendaFechamento &venda, const DocumentoEmitido &documento)> pdf;
};

class ComprovanteVenda : public EmissorDocumento
{
public:
    explicit ComprovanteVenda(ImpressoraFechamento *impressora, ImpressaoComprovante impressao = {});
    std::optional<DocumentoEmitido> emite(const VendaFechamento &venda, QString *erro) override;
    QString imprime(const VendaFechamento &venda, const DocumentoEmitido &documento) override;
    // `antesDeEscrever` runs after the question, right before the first copy is printed (a
    // reprint's line is the closing's, printed there).
    QString imprimeMarcando(const VendaFechamento &venda, const DocumentoEmitido &documento,
                            const std::function<void()> &antesDeEscrever, bool reimpressao) override;
    bool efeitoExterno() const override { return false; }

    // The receipt's lines (48 columns).
    static QStringList linhas(const VendaFechamento &venda, const DocumentoEmitido &documento, const QDateTime &agora);

private:
    QString imprimeCopias(const VendaFechamento &venda, const DocumentoEmitido &documento,
                          const std::function<void()> &antesDeEscrever);

    ImpressoraFechamento *m_impressora;
    ImpressaoComprovante m_impressao;
};

} // namespace corvane::sale
