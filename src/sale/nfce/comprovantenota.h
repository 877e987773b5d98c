// The non-fiscal receipt ("Comprovante") as a note: the sale's note tree numbered with the coupon
// number and marked as a receipt (normal emission, "Impressão de Comprovante de Venda"), never
// signed, validated, sent or written to a note folder; its PDF through the receipt template.
#pragma once

#include "nfce/emission/danfe/impressaovenda.h"
#include "sale/core/vendafechamento.h"
#include "sale/nfce/geranfce.h"

namespace corvane::nfce {
class TFiscalNFe;
class TFiscalNFeDANFCEFR;
} // namespace corvane::nfce

namespace corvane::sale::nfce {

inline const QString JustificativaComprovante = QStringLiteral("Impressão de Comprovante de Venda");

class ComprovanteNota
{
public:
    ComprovanteNota(::corvane::nfce::TFiscalNFe &fiscal, LeituraNota &leitura, OpcoesNota opcoes)
        : m_fiscal(fiscal), m_leitura(leitura), m_opcoes(std::move(opcoes))
    {
    }

    // Builds the receipt's note as the only note of the component's list. False, with the
    // reason in `erro`, when the coupon number is not a number or the note cannot be built.
    bool Gera_Comprovante(const VendaFechamento &venda, QString *erro);

    // Writes the PDF of the receipt built last into `impressao.pastaPDF`, named by the coupon
    // number, with `impressao.modelo`; nothing goes to a printer. Answers the PDF's file name.
    // The engine's errors reach the caller.
    QString exportaPDF(::corvane::nfce::TFiscalNFeDANFCEFR &danfe, ::corvane::nfce::ImpressaoDANFEVenda impressao);

private:
    ::corvane::nfce::TFiscalNFe &m_fiscal;
    LeituraNota &m_leitura;
    OpcoesNota m_opcoes;
};

} // namespace corvane::sale::nfce
