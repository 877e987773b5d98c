// The closing's printer steps over the printer layer of the devices library, on the
// terminal's receipt port. Like every step of that layer they print only for the receipt
// printer kind and answer "OK" otherwise.
#pragma once

#include "core/terminal.h"
#include "sale/closing/servicosfechamento.h"

#include <QSqlDatabase>

namespace corvane::sale {

class ImpressoraCamada : public ImpressoraFechamento
{
public:
    // `tipo`: the terminal's printer kind (its configuration).
    ImpressoraCamada(QString porta, core::TImpressora tipo) : m_porta(std::move(porta)), m_tipo(tipo) {}
    // The printer layer reads the sale's subtotal, total and store-credit amount from here on.
    void preparaVenda(const VendaFechamento &venda, double totalCrediario) override;
    QString ImprimeTotais(const QString &tipo, const QString &unidade, double valor) override;
    QString ImprimeFormaPagamento(const QString &forma, double valor) override;
    QString ImprimeFechamento(const QString &mensagem, double pago, double troco) override;
    QString ImprimeCentralizado(const QString &texto) override;
    // The lines left-aligned in 48 columns, in the printer's code page, as one job.
    QString ImprimeTexto(const QStringList &linhas) override;
    // The same lines and the paper cut.
    QString ImprimeDocumento(const QStringList &linhas) override;
    QString AvancaPapel() override;
    // Only the receipt printer kind prints.
    bool imprime() const override;
    // The layer's printer object gathers the steps' lines (TImpressao::IniciaTrabalho).
    bool iniciaTrabalho() override;
    QString concluiTrabalho(bool imprimir) override;

private:
    QString m_porta;
    core::TImpressora m_tipo;
};

// The drawer's pulse on `portaGaveta` for the printer model of terminal `codCaixa`, read from `db`
// (the local database) at each opening. Answers "OK", or the error text of the read or of the port.
QString AbreGaveta(QSqlDatabase db, int codCaixa, const QString &portaGaveta);

} // namespace corvane::sale
