/*
 * Lays out and prints the payment-form report through one of two RelatorioGerencial backends. The
 * ECF backend forwards each step to the fiscal-printer layer. The receipt-printer backend takes
 * its COO and GNF from the sequence when it is opened, keeps the lines in memory, and renders and
 * sends the whole report through the report engine when it is closed. ImprimeMeiosPagamento drives
 * either backend step by step, compares every answer with "OK", and on a failure asks the operator
 * whether to repeat the step.
 */
#include "backoffice/till/meiospagamento.h"

#include "backoffice/till/operacoescaixa.h"
#include "core/money.h"
#include "devices/fiscal/unecf.h"
#include "platform/core/paths.h"
#include "platform/ports/portwriter.h"
#include "report/escpos.h"
#include "report/reporterror.h"

namespace corvane::backoffice::till {

namespace {

// The answer each step gives on success; any other text is an error text.
const QString OK = QStringLiteral("OK");

QString alinha(const QString &texto, int largura, bool direita)
{
    // The text is cut to the width before padding, so a long name never widens its column. For
    // example, "DINHEIRO" in 14 columns becomes "DINHEIRO" followed by six spaces.
    const QString t = texto.left(largura);
    return direita ? t.rightJustified(largura, QLatin1Char(' ')) : t.leftJustified(largura, QLatin1Char(' '));
}

} // namespace

QString CabecalhoMeios()
{
    return QStringLiteral("Forma de Pgto. Tipo Docto.  Data           Total");
}

QString LinhaDetalheMeios(const LinhaMeioPagamento &l)
{
    // The columns 14 + 1 + 12 + 1 + 10 + 10 make the 48 of LarguraMeios. The date fills its 10
    // columns exactly, and the amount is right-aligned against it.
    return alinha(l.forma, 14, false) + QLatin1Char(' ') + alinha(l.tipo, 12, false) + QLatin1Char(' ')
           + alinha(l.data.toString(QStringLiteral("dd/MM/yyyy")), 10, false)
           + alinha(core::formataValor(l.total, 2), 10, true);
}

QStringList BlocoTotalMeios(double total)
{
    // Three lines: a dash rule, the total with "R$ " right-aligned in 14 columns, and a line
    // holding a single space that separates the block from what follows.
    return {QString(LarguraMeios, QLatin1Char('-')),
            QStringLiteral("Total do Periodo................: ")
                + alinha(QStringLiteral("R$ ") + core::formataValor(total, 2), 14, true),
            QStringLiteral(" ")};
}

QString RelatorioGerencialECF::abre(const QString &texto) { return fiscal::AbreRelatorioGerencialECF(m_modelo, texto); }
QString RelatorioGerencialECF::linha(const QString &texto) { return fiscal::LinhaRelatorioGerencialECF(m_modelo, texto); }
QString RelatorioGerencialECF::fecha() { return fiscal::FechaRelatorioGerencialECF(m_modelo); }
QString RelatorioGerencialECF::numeroCupom() { return fiscal::NumeroCupomECF(m_modelo); }
QString RelatorioGerencialECF::operacoesNaoFiscais() { return fiscal::OperacoesNaoFiscaisECF(m_modelo); }
QString RelatorioGerencialECF::contadorRelatorio() { return fiscal::ContadorRelatorioGerencialECF(m_modelo); }

QString RelatorioGerencialImpressora::abre(const QString &texto)
{
    // Storing the title and clearing the line list lets a repeated abre start the report afresh.
    m_titulo = texto;
    m_linhas.clear();
    try {
        // Each open takes two new numbers from SEQUENCIA, COO first, so a repeated open uses up
        // two more. A failure comes back as its text, which lets the caller offer a retry.
        m_coo = proximoNumero(m_db);
        m_gnf = proximoNumero(m_db);
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what());
    }
    return OK;
}

QString RelatorioGerencialImpressora::linha(const QString &texto)
{
    // Nothing reaches the printer here; a printing failure shows up only in fecha.
    m_linhas << texto;
    return OK;
}

QString RelatorioGerencialImpressora::fecha()
{
    try {
        report::DataSet linhas(QStringLiteral("Linhas"));
        linhas.addField(QStringLiteral("Texto"), report::FieldType::Text, LarguraMeios);
        for (const QString &l : m_linhas) {
            linhas.append();
            linhas.set(QStringLiteral("Texto"), l);
        }
        report::Report r;
        r.loadFromFile(programPath(QStringLiteral("Report/RelatorioGerencial.fr3")));
        r.enableDataSet(&linhas);
        r.setVariable(QStringLiteral("titulo"), QLatin1Char('\'') + m_titulo + QLatin1Char('\''));
        r.prepare();
        // The local data set is detached before it goes out of scope. The prepared result is kept
        // in m_impresso even if the port write below fails.
        r.clearDataSets();
        m_impresso = r.prepared();
    } catch (const report::ReportError &e) {
        return e.message();
    }
    QString erro;
    // An empty port name falls back to LPT1, and the port's error text becomes the step's answer.
    if (!ports::writePortJob(m_porta.isEmpty() ? QStringLiteral("LPT1") : m_porta, report::receiptBytes(m_impresso),
                             &erro))
        return erro;
    return OK;
}

std::optional<ContadoresRelatorio> ImprimeMeiosPagamento(RelatorioGerencial &rel, const QList<LinhaMeioPagamento> &linhas,
                                                         const QString &inicio, const QString &fim,
                                                         const std::function<bool(const QString &)> &tentaDeNovo,
                                                         const std::function<void(bool)> &mensagem)
{
    // One step: its lines in order, the last answer deciding; repeated while the operator says so.
    const auto passo = [&](const std::function<QString()> &faz) {
        // A repeat runs the step's lambda from its start, so any lines of the step that printed
        // before the failing one are printed again.
        for (;;) {
            const QString r = faz();
            if (r == OK)
                return true;
            // The message window is hidden while the operator is asked and is shown again only for
            // a repeat. Without a tentaDeNovo, the first failure ends the report.
            if (mensagem)
                mensagem(false);
            if (!tentaDeNovo || !tentaDeNovo(r))
                return false;
            if (mensagem)
                mensagem(true);
        }
    };
    // A failed line fails its step at once: a later line that prints never hides it.
    const auto imprime = [&](const QStringList &textos) {
        for (const QString &t : textos) {
            const QString r = rel.linha(t);
            if (r != OK)
                return r;
        }
        return OK;
    };

    ContadoresRelatorio c;
    if (!passo([&] {
            const QString r = rel.abre(QStringLiteral("MEIOS DE PAGAMENTO"));
            // COO is read even when the open failed, while GNF and GRG are read only after a
            // successful open. A repeated step overwrites all three.
            c.coo = rel.numeroCupom();
            if (r == OK) {
                c.gnf = rel.operacoesNaoFiscais();
                c.grg = rel.contadorRelatorio();
            }
            return r;
        }))
        return std::nullopt;
    if (!passo([&] { return imprime({QStringLiteral("Periodo: ") + inicio + QStringLiteral(" a ") + fim}); }))
        return std::nullopt;
    const QString traco(LarguraMeios, QLatin1Char('-'));
    if (!passo([&] { return imprime({traco, CabecalhoMeios(), traco}); }))
        return std::nullopt;

    double total = 0;
    for (int i = 0; i < linhas.size(); ++i) {
        const LinhaMeioPagamento &l = linhas[i];
        // Rows arrive ordered by form, type and date, so a change of form or type from the
        // previous row closes the previous group.
        const bool novoGrupo = i > 0 && (l.forma != linhas[i - 1].forma || l.tipo != linhas[i - 1].tipo);
        // Copied before the step, so that a repeated step prints the same subtotal.
        const double anterior = total;
        if (!passo([&] {
                QStringList textos;
                if (novoGrupo)
                    textos << BlocoTotalMeios(anterior);
                textos << LinhaDetalheMeios(l);
                return imprime(textos);
            }))
            return std::nullopt;
        // The total restarts at each new group and is rounded at every addition. For example, with
        // rows DINHEIRO 10,00, DINHEIRO 5,00 and CARTAO 7,00, the third row prints the block for
        // 15,00 before its detail line. The total then becomes 7,00, which the closing block
        // prints.
        total = core::arredondaABNT((novoGrupo ? 0 : total) + l.total, 2);
    }
    if (!passo([&] {
            // fecha runs only after the last block has printed; a repeat prints the block again
            // before closing.
            const QString r = imprime(BlocoTotalMeios(total));
            return r == OK ? rel.fecha() : r;
        }))
        return std::nullopt;
    return c;
}

} // namespace corvane::backoffice::till
