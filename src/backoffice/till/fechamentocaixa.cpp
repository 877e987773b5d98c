/*
 * Runs a till or operator closing without a window. ContextoFechamento::de copies the terminal,
 * session and till values once. abre or filtra then sets the period, and monta reads the
 * parameters and fills the summaries. prepara turns the summary lines into a report, which imprime
 * sends to the receipt printer and enviaPorEmail exports as a PDF. finaliza performs the closing's
 * writes. abre or filtra must run first, since the copy count and closing record come from monta.
 */
#include "backoffice/till/fechamentocaixa.h"
#include "core/relogio.h"

#include "platform/core/paths.h"
#include "platform/ports/portwriter.h"
#include "report/dataset.h"
#include "report/escpos.h"
#include "report/output.h"
#include "report/reporterror.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace corvane::backoffice::till {

ContextoFechamento ContextoFechamento::de(PostoCaixa &posto, bool fecharCaixa)
{
    const core::ConfiguracaoTerminal &t = posto.terminal();
    const core::SessaoLogin &s = posto.sessao();
    ContextoFechamento c;
    c.fecharCaixa = fecharCaixa;
    c.codCaixa = t.CodCaixa;
    c.codUsuario = s.CodUsuario;
    c.nomeUsuario = s.NomeUsuario;
    c.dataAbertura = posto.caixa().DataAbertura;
    c.dataUsuario = s.DataUsuario;
    c.agrupaVendedor = t.FechamentoAgrupaVendedor;
    c.moduloAtivado = t.ModuloAtivado;
    c.enviaEmail = t.EnviaEmailFechamento;
    c.portaImpressora = posto.caixa().PortaImpressora;
    return c;
}

FechamentoCaixa::FechamentoCaixa(QSqlDatabase db, ContextoFechamento contexto)
    : m_db(db), m_store(db), m_ctx(std::move(contexto))
{
}

void FechamentoCaixa::abre(const QDateTime &agora)
{
    m_outroPeriodo = false;
    // A till closing starts at the till's opening, and an operator closing at the operator's
    // DATA_USUARIO. If that is not set, the period starts now.
    m_periodo.inicio = m_ctx.fecharCaixa ? m_ctx.dataAbertura : m_ctx.dataUsuario;
    if (!m_periodo.inicio.isValid())
        m_periodo.inicio = agora;
    // The end lies a day ahead of now, so rows recorded later that day still fall inside. For
    // example, 18:00 now gives 18:00 the next day.
    m_periodo.fim = agora.addSecs(24 * 3600);
    // Only an operator closing filters by operator. nullopt takes every operator's rows.
    m_periodo.operador = m_ctx.fecharCaixa ? std::nullopt : std::optional<int>(m_ctx.codUsuario);
    monta();
}

void FechamentoCaixa::filtra(const QDate &de, const QDate &ate)
{
    // filtra keeps the operator chosen by the last abre and changes only the dates, covering whole
    // days from midnight to 23:59:59.
    m_outroPeriodo = true;
    m_periodo.inicio = QDateTime(de, QTime(0, 0, 0));
    m_periodo.fim = QDateTime(ate, QTime(23, 59, 59));
    monta();
}

void FechamentoCaixa::monta()
{
    // The lists are emptied first, so a read that throws leaves empty summaries rather than those
    // of the previous period.
    m_resumo.clear();
    m_outros.clear();
    m_formas.clear();
    m_registro.clear();
    m_parametros = m_store.parametros(m_ctx.codCaixa);
    m_outros = ResumoNaoFiscal(m_store, m_periodo);
    // A nonzero TIPO_Z builds the detailed closing with its record text and the detailed payment
    // summary. Zero builds the simple summary and leaves the record empty.
    if (m_parametros.tipoZ != 0) {
        DadosRegistro dados;
        dados.cnpj = m_store.cnpjEmitente(m_ctx.codCaixa);
        dados.caixa = QString::number(m_ctx.codCaixa);
        dados.operador = m_ctx.nomeUsuario;
        // The record's moment is the clock time now, not the period's end.
        dados.momento = core::agora();
        dados.agrupaVendedor = m_ctx.agrupaVendedor;
        FechamentoDetalhado d = MontaFechamentoDetalhado(m_store, m_periodo, dados);
        m_resumo = d.linhas;
        m_registro = d.registro;
        m_formas = ResumoFormas(m_store, m_periodo, true);
    } else {
        m_resumo = MontaFechamentoSimples(m_store, m_periodo);
        m_formas = ResumoFormas(m_store, m_periodo, false);
    }
}

report::PreparedReport FechamentoCaixa::prepara(bool fechamento) const
{
    report::Report r;
    r.loadFromFile(programPath(QStringLiteral("Report/FechamentoPDV.fr3")));
    // The grid's rows: as the two texts the template may print side by side, and as a data
    // set of one row per line.
    QStringList texto, texto2;
    report::DataSet linhas(QStringLiteral("Fechamento"));
    linhas.addField(QStringLiteral("Rotulo"), report::FieldType::Text, 60);
    linhas.addField(QStringLiteral("Valor"), report::FieldType::Text, 30);
    // "Tipo" marks each row for the template.
    linhas.addField(QStringLiteral("Tipo"), report::FieldType::Text, 1); // "C" header, "N" bold, "" plain
    for (const LinhaResumo &l : m_resumo) {
        const auto negrito = [](const QString &t, bool b) {
            return b ? QStringLiteral("<b>") + t + QStringLiteral("</b>") : t;
        };
        texto << negrito(l.rotulo, l.negritoRotulo);
        texto2 << negrito(l.valor, l.negritoValor);
        linhas.append();
        linhas.set(QStringLiteral("Rotulo"), l.rotulo);
        linhas.set(QStringLiteral("Valor"), l.valor);
        // A bold label with no value becomes a header "C". Any other row with a bold label or
        // value becomes "N". For example, label "Vendas" bold with value "" gives "C", while plain
        // "Dinheiro" with bold "10,00" gives "N".
        linhas.set(QStringLiteral("Tipo"), l.negritoRotulo && l.valor.isEmpty() ? QStringLiteral("C")
                                           : l.negritoRotulo || l.negritoValor ? QStringLiteral("N")
                                                                               : QString());
    }
    r.enableDataSet(&linhas);
    const QString titulo =
        fechamento ? (m_ctx.fecharCaixa ? QStringLiteral("Fechamento de Caixa") : QStringLiteral("Fechamento de Operador"))
                   : (m_ctx.fecharCaixa ? QStringLiteral("Leitura X de Caixa") : QStringLiteral("Leitura X de operador"));
    // Each variable is handed over as a quoted text literal.
    const auto aspas = [](const QString &t) { return QLatin1Char('\'') + t + QLatin1Char('\''); };
    r.setVariable(QStringLiteral("texto"), aspas(texto.join(QLatin1Char('\n'))));
    r.setVariable(QStringLiteral("texto2"), aspas(texto2.join(QLatin1Char('\n'))));
    r.setVariable(QStringLiteral("titulo"), aspas(titulo));
    r.setVariable(QStringLiteral("dataHoraAbertura"),
                  aspas(QStringLiteral("Abertura em ") + m_periodo.inicio.toString(QStringLiteral("dd/MM/yyyy"))
                        + QStringLiteral(" às ") + m_periodo.inicio.toString(QStringLiteral("hh:mm:ss"))));
    r.setVariable(QStringLiteral("operador"), aspas(QStringLiteral("Operador: ") + m_ctx.nomeUsuario));
    r.setVariable(QStringLiteral("numcaixa"), aspas(QString::number(m_ctx.codCaixa)));
    r.prepare();
    // The data set is a local variable, so it is detached once the report is prepared and before
    // it goes out of scope.
    r.clearDataSets();
    return r.prepared();
}

void FechamentoCaixa::imprime(bool fechamento) const
{
    const report::PreparedReport preparado = prepara(fechamento);
    // A reading prints one copy. A closing prints QTD_VIAS_FECHAMENTO copies. The report is
    // prepared first, so a broken template still throws when there are no copies.
    const int vias = fechamento ? m_parametros.viasFechamento : 1;
    if (vias <= 0)
        return;
    report::ReceiptOptions opcoes;
    opcoes.copies = vias;
    // An empty port falls back to "LPT1".
    const QString porta = m_ctx.portaImpressora.isEmpty() ? QStringLiteral("LPT1") : m_ctx.portaImpressora;
    QString erro;
    // The port writer fills erro on failure, and that text becomes the ReportError.
    if (!corvane::ports::writePortJob(porta, report::receiptBytes(preparado, opcoes), &erro))
        throw report::ReportError(erro);
}

QString FechamentoCaixa::enviaPorEmail(const EnvioEmail &email) const
{
    // An empty function means no mail is set up, and the answer says so instead of throwing.
    if (!email)
        return QStringLiteral("Envio de e-mail não configurado.");
    const QString anexo = programPath(QStringLiteral("Attach.pdf"));
    try {
        // Export failures are returned as text, so the mail never throws back into a closing
        // already recorded.
        report::exportPdf(prepara(true), anexo, {QStringLiteral("Fechamento de Caixa"), QStringLiteral("Corvane"), {}, {}});
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what());
    }
    // The body is empty, and the sender's answer is returned as is.
    return email(QStringLiteral("Fechamento de Caixa"), QString(), anexo);
}

QString FechamentoCaixa::finaliza(const QDateTime &agora) const
{
    QString erroRegistro;
    if (m_ctx.fecharCaixa) {
        // The movement date is the operator's start date when it is set, otherwise today.
        m_store.fechaCaixa(m_ctx.dataUsuario.isValid() ? m_ctx.dataUsuario.date() : agora.date(), agora);
        if (m_ctx.moduloAtivado) {
            m_store.reiniciaContadoresModulo(m_ctx.codCaixa);
            QFile::remove(programPath(QStringLiteral("corvane_module/Peds.txt")));
        }
        // CONFIG is already closed at this point, so a failed insert is only reported back.
        try {
            m_store.insereFechamento(m_registro);
        } catch (const std::exception &e) {
            erroRegistro = QString::fromStdString(e.what());
        }
    } else {
        m_store.fechaOperador(m_ctx.codUsuario, agora);
    }
    // Both till and operator closings clear the module's command files.
    limpaComandosModulo();
    return erroRegistro;
}

void FechamentoCaixa::limpaComandosModulo()
{
    // Hidden files and those in subfolders are included. Only files are removed.
    QDirIterator it(programPath(QStringLiteral("corvane_module/Comandos")), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::remove(it.next());
}

} // namespace corvane::backoffice::till
