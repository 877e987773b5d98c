// The reprint of a stored NFC-e's DANFE (reimprime_cupom_fechado): the coupon is looked up by its
// number (the last one when none is given), and the DANFE is printed from the authorised XML kept
// in the transmitted folder — never from a note made again — on the template the sale's DANFE
// takes. Contingency notes, receipts, cancelled coupons and notes without a protocol are not
// reprinted here; a number no coupon has and a cancelled coupon are told.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace corvane::nfce {
class TFiscalNFe;
class TFiscalNFeDANFCEFR;
}

namespace corvane::sale::nfce {

class ReimpressaoNFCe
{
public:
    // `codCaixa`: this terminal (its note folders).
    ReimpressaoNFCe(QSqlDatabase banco, int codCaixa, corvane::nfce::TFiscalNFe &fiscal,
                    corvane::nfce::TFiscalNFeDANFCEFR &danfe);

    // ConfigurarNFCe: the terminal's NFC-e parameters into the component before the file is sought.
    std::function<void()> configurar;
    // The program log (TfrmPrincipal.Log when not set).
    std::function<void(const QString &)> log;
    // The issuer's CNPJ and state registration for the note folder (DadosEmitente when not set).
    std::function<std::pair<QString, QString>()> emitente;
    // The receipt printer's port the DANFE goes to; empty leaves the DANFE printer's as it is.
    QString impressora;
    // The template the sale's DANFE takes on this terminal (ArquivoTemplateDANFE); empty leaves the
    // one the NFC-e configuration names.
    QString modelo;

    // True when the DANFE was sent to print. An empty number means the coupon with the highest
    // NUMERO. The reprint leaves out the item lines. Its consumer is the one the sale named (a
    // note of the test environment holds the authority's fixed text in its file instead).
    bool reimprime_cupom_fechado(const QString &numero);
    // Why the last call printed nothing, when the operator is to be told: "CUPOM <number> NÃO
    // ENCONTRADO" when no coupon has the number typed, "NENHUM CUPOM GRAVADO" when none is stored,
    // "CUPOM <number> CANCELADO: NÃO É REIMPRESSO" for a cancelled coupon, its note cancelled or
    // not (also logged); empty otherwise.
    const QString &naoImpresso() const { return m_naoImpresso; }

private:
    QSqlDatabase m_banco;
    int m_codCaixa;
    corvane::nfce::TFiscalNFe &m_fiscal;
    corvane::nfce::TFiscalNFeDANFCEFR &m_danfe;
    QString m_naoImpresso;
};

} // namespace corvane::sale::nfce
