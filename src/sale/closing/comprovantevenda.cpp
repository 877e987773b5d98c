/*
 * ComprovanteVenda issues and prints a non-fiscal sale receipt. emite turns the sale's coupon
 * number into a DocumentoEmitido; the printing methods build the lines from the second-copy layout
 * and send them to the ImpressoraFechamento, following ImpressaoComprovante's switch, question,
 * copy count and optional PDF callback.
 */
#include "sale/closing/comprovantevenda.h"
#include "core/relogio.h"

#include "sale/closing/sequenciafechamento.h"
#include "core/money.h"

#include <QDateTime>

namespace corvane::sale {

ComprovanteVenda::ComprovanteVenda(ImpressoraFechamento *impressora, ImpressaoComprovante impressao)
    : m_impressora(impressora), m_impressao(std::move(impressao))
{
}

std::optional<DocumentoEmitido> ComprovanteVenda::emite(const VendaFechamento &venda, QString *erro)
{
    bool ok = false;
    // The number must be a positive integer after trimming: "000123" gives 123, while "0" or "12A"
    // is refused, with the reason in erro when one is given.
    const qint64 numero = venda.numeroCupom.trimmed().toLongLong(&ok);
    if (!ok || numero <= 0) {
        if (erro)
            *erro = QStringLiteral("Número de cupom inválido para o comprovante: ") + venda.numeroCupom;
        return std::nullopt;
    }
    DocumentoEmitido d;
    d.tipo = QStringLiteral("COMPROVANTE");
    d.numero = numero;
    d.offline = 2;
    return d;
}

QString ComprovanteVenda::imprime(const VendaFechamento &venda, const DocumentoEmitido &documento)
{
    return imprimeMarcando(venda, documento, {}, false);
}

QString ComprovanteVenda::imprimeMarcando(const VendaFechamento &venda, const DocumentoEmitido &documento,
                                          const std::function<void()> &antesDeEscrever, bool)
{
    const QString r = imprimeCopias(venda, documento, antesDeEscrever);
    // The PDF callback runs whatever the print returned, also when printing is off or declined.
    if (m_impressao.pdf)
        m_impressao.pdf(venda, documento);
    return r;
}

QString ComprovanteVenda::imprimeCopias(const VendaFechamento &venda, const DocumentoEmitido &documento,
                                        const std::function<void()> &antesDeEscrever)
{
    // Printing switched off counts as success.
    if (!m_impressao.imprimeCupomModulo)
        return RespostaImpressoraOK;
    if (m_impressao.perguntaImpressao && m_impressao.pergunta
        && !m_impressao.pergunta(QStringLiteral("Deseja imprimir o cupom?"), QStringLiteral("Corvanetek"))) {
        if (m_impressao.abreGaveta)
            m_impressao.abreGaveta();
        return RespostaImpressoraOK;
    }
    const QStringList l = linhas(venda, documento, core::agora());
    // Runs once, after the lines are built and before the first copy is written.
    if (antesDeEscrever)
        antesDeEscrever();
    // A copy count below 1 still prints one; the first failure stops the remaining copies and is
    // returned.
    for (int copia = 0; copia < qMax(1, m_impressao.copias); ++copia) {
        const QString r = m_impressora->ImprimeDocumento(l);
        if (r != RespostaImpressoraOK)
            return r;
    }
    return RespostaImpressoraOK;
}

QStringList ComprovanteVenda::linhas(const VendaFechamento &venda, const DocumentoEmitido &documento,
                                     const QDateTime &agora)
{
    // The layout of the coupon's second copy, under its own title, with the change.
    QStringList l = SequenciaFechamento::linhasSegundaVia(venda, agora.time());
    // The layout's first two lines give way to this title and a line with the number padded to six
    // digits, the movement date and the time.
    l[0] = QStringLiteral("  C O M P R O V A N T E   D E   V E N D A");
    l[1] = QStringLiteral("No: ") + VendaFechamento::zeros(documento.numero, 6) + QStringLiteral(" Data:")
           + venda.dataMovimento.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" Hora:")
           + agora.time().toString(QStringLiteral("HH:mm:ss"));
    // The notice goes in as the third line.
    l.insert(2, QStringLiteral("          NAO E DOCUMENTO FISCAL"));
    // The layout's last two lines are dropped; the change line and two blank lines follow.
    l.removeLast();
    l.removeLast();
    if (venda.troco > 0)
        l << QStringLiteral("Troco:").leftJustified(20, QLatin1Char(' ')) + QStringLiteral(" ")
                 + core::formataValor(venda.troco, 2, true).rightJustified(11, QLatin1Char(' '));
    l << QStringLiteral(" ") << QStringLiteral(" ");
    return l;
}

} // namespace corvane::sale
