/*
 * Carries out the notes list's actions on one LinhaNota, driving the NFC-e component and reporting
 * every outcome through a TelaNotas. Before a file-based action looks for the note's XML, it
 * points the component's note path at the terminal's transmitted folder, which it reads through
 * NotasStore. Each action runs the context's set-up callback before it uses the component.
 * Cancelling is handed to the sale's CancelamentoCupom, with this object's panel, dialogs,
 * justification box, receipt printing, log and contingency sending wired in as its service
 * callbacks. Querying updates the coupon through NotasStore, and sending goes through the
 * context's EnvioNFCe.
 */
#include "backoffice/notes/acoesnotas.h"

#include "platform/core/log.h"
#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/danfe/fiscaldfereport.h"
#include "platform/ports/portwriter.h"
#include "report/escpos.h"
#include "report/report.h"
#include "report/reporterror.h"
#include "sale/nfce/arquivonota.h"
#include "sale/nfce/cancelamentocupom.h"
#include "sale/nfce/envianfce.h"

#include <QDir>
#include <QFileInfo>

#include <tuple>

namespace corvane::backoffice::notes {

using namespace ::corvane::nfce;

namespace {

// Chooses the text shown for a failure. The fiscal component's and the report library's exceptions
// give their own message(); any other std::exception gives what() decoded as UTF-8.
QString textoDe(const std::exception &e)
{
    if (const auto *f = dynamic_cast<const EFiscalDFeException *>(&e))
        return f->message();
    if (const auto *r = dynamic_cast<const report::ReportError *>(&e))
        return r->message();
    return QString::fromUtf8(e.what());
}

// Title of the messages Cancelar shows when it refuses a row.
const QString TituloGerenciamento = QStringLiteral("Gerenciamento de NFCe");

// The cancellation receipt, laid out here rather than in a template file of its own.
const QString ModeloRecibo = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="CancelamentoNFCe" columns="48" paper-mm="80" dots="576" target="receipt">
  <band name="Recibo" kind="title">
    <text align="center" style="bold">CUPOM FISCAL CANCELADO</text>
    <space lines="1"/>
    <text align="center">Protocolo de Cancelamento</text>
    <text align="center">[protocolo]</text>
    <space lines="1"/>
    <text align="center">Chave de Acesso:</text>
    <text align="center">[chave]</text>
    <space lines="1"/>
    <row style="bold"><cell>VALOR</cell><cell width="20" align="right">R$[valor]</cell></row>
    <space lines="1"/>
    <text>[hora]</text>
    <text>Número: [numero]</text>
  </band>
</report>
)");

} // namespace

// The store shares this database handle. The log file is opened only when the context names one,
// and it is bounded by LimiteLogPDV; with no file, log() does nothing.
AcoesNotas::AcoesNotas(QSqlDatabase db, TFiscalNFe &fiscal, TelaNotas &tela, ContextoNotas contexto)
    : m_db(db), m_store(db), m_fiscal(fiscal), m_tela(tela), m_ctx(std::move(contexto))
{
    if (!m_ctx.arquivoLog.isEmpty())
        m_log = std::make_unique<corvane::LogFile>(m_ctx.arquivoLog, corvane::LimiteLogPDV);
}

AcoesNotas::~AcoesNotas() = default;

// A std::exception thrown while appending is not passed on. The text goes to LogSemFalha with a
// "Notas: " prefix instead, so a broken log file does not abort the action that was logging.
void AcoesNotas::log(const QString &texto)
{
    if (!m_log)
        return;
    try {
        m_log->append(texto);
    } catch (const std::exception &) {
        corvane::LogSemFalha(QStringLiteral("Notas: ") + texto);
    }
}

// With no callback given, the component keeps whatever configuration it already holds.
void AcoesNotas::configurar()
{
    if (m_ctx.configurar)
        m_ctx.configurar();
}

// With no emitente callback, empty CNPJ and IE are passed on. Both callers set the component's
// note path to the transmitted folder just before asking for this path.
QString AcoesNotas::arquivoTransmitido(const LinhaNota &linha) const
{
    const auto [cnpj, ie] = m_ctx.emitente ? m_ctx.emitente() : std::pair<QString, QString>{};
    return sale::nfce::arquivoNotaTransmitida(m_fiscal.Configuracoes().Arquivos(), linha.data, cnpj, ie, linha.chave);
}

// Fills the five bracketed variables of ModeloRecibo with the texts exactly as given; the template
// itself adds "R$" before valor. imprimeRecibo turns the prepared result into printer bytes.
report::PreparedReport AcoesNotas::reciboCancelamento(const QString &numero, const QString &chave,
                                                      const QString &protocolo, const QString &valor,
                                                      const QString &hora)
{
    report::Report r;
    r.loadFromText(ModeloRecibo);
    r.setVariable(QStringLiteral("numero"), numero);
    r.setVariable(QStringLiteral("chave"), chave);
    r.setVariable(QStringLiteral("protocolo"), protocolo);
    r.setVariable(QStringLiteral("valor"), valor);
    r.setVariable(QStringLiteral("hora"), hora);
    r.prepare();
    return r.prepared();
}

bool AcoesNotas::Cancelar(const LinhaNota &linha)
{
    // Supervisor approval comes before any other check. With no approval callback, or a refused
    // approval, it returns false and shows no message.
    if (!m_ctx.aprovaSupervisor || !m_ctx.aprovaSupervisor())
        return false;
    // The code is looked up by the password the approval accepted. An unknown password yields 0,
    // which is still passed on as codGerente.
    const int codSupervisor =
        m_store.codigoSupervisor(m_ctx.senhaSupervisor ? m_ctx.senhaSupervisor() : QString());
    configurar();
    // A note without a protocol was never authorised, so there is nothing to cancel at the
    // authority. Each refusal below shows its reason and returns false before anything is sent.
    if (linha.protocolo.trimmed().isEmpty()) {
        m_tela.mensagem(QStringLiteral("NFCe sem protocolo"), TituloGerenciamento, 2);
        return false;
    }
    if (linha.cancelada) {
        m_tela.mensagem(QStringLiteral("NFCe já Cancelada"), TituloGerenciamento, 2);
        return false;
    }
    // This must come before arquivoTransmitido, so the expected file is looked for in this
    // terminal's transmitted folder.
    m_fiscal.Configuracoes().Arquivos().SetPathNFe(m_store.pastas(m_ctx.codCaixa).transmitidas);
    const QString arquivo = arquivoTransmitido(linha);
    if (!QFileInfo(arquivo).isFile()) {
        m_tela.mensagem(QStringLiteral("Arquivo XML não encontrado\r") + arquivo,
                        QStringLiteral("Gerenciador de Arquivos"), 1);
        return false;
    }

    // The cancellation itself is the sale's: the event recorded before it is sent, a lost answer
    // queried, the note kept byte for byte in the cancelled folder with its registered event,
    // then the coupon's own row and items marked and the receipt printed.
    sale::nfce::ServicosCancelamento s;
    // The sale's coloured messages go to the bottom panel, and their colour is dropped.
    s.mensagem = [this](const QString &texto, sale::CorMensagem) { m_tela.painel(texto); };
    // Every dialog the sale raises is shown as a plain message and then answered true.
    s.dialogo = [this](const QString &texto, const QString &titulo, int tipo) {
        m_tela.mensagem(texto, titulo, tipo);
        return true;
    };
    // Closing the justification box without confirming yields nullopt instead of a text.
    s.justificativa = [this]() -> std::optional<QString> {
        QString texto;
        if (!m_tela.justificativa(texto))
            return std::nullopt;
        return texto;
    };
    // An empty return means the receipt was printed, and any other text is the error. The port
    // falls back to LPT1. Exceptions from building or writing the receipt are turned into their
    // text, so they do not escape into the cancellation.
    s.imprimeRecibo = [this](const sale::nfce::ReciboCancelamento &r) -> QString {
        try {
            const report::PreparedReport recibo = reciboCancelamento(r.numero, r.chave, r.protocolo, r.valor, r.hora);
            const QString porta = m_ctx.portaImpressora.isEmpty() ? QStringLiteral("LPT1") : m_ctx.portaImpressora;
            QString erro;
            if (!corvane::ports::writePortJob(porta, report::receiptBytes(recibo, {}), &erro))
                return erro;
            return {};
        } catch (const std::exception &e) {
            return textoDe(e);
        }
    };
    s.configurar = m_ctx.configurar;
    // Without a sender in the context, this callback does nothing.
    s.transmiteContingencias = [this] {
        if (m_ctx.envio)
            m_ctx.envio->TransmiteContingencias();
    };
    s.log = [this](const QString &texto) { log(texto); };

    sale::nfce::ContextoCancelamento c;
    c.codCaixa = m_ctx.codCaixa;
    c.codGerente = codSupervisor;
    std::tie(c.cnpj, c.ie) = m_ctx.emitente ? m_ctx.emitente() : std::pair<QString, QString>{};
    // Only a positive deadline overrides the default prazoMinutos of ContextoCancelamento.
    if (m_ctx.prazoCancelamentoMinutos > 0)
        c.prazoMinutos = m_ctx.prazoCancelamentoMinutos;
    sale::nfce::CancelamentoCupom cancelamento(m_db, m_fiscal, std::move(s), c);
    // The coupon is identified by the sale's number, not by its CUPOM code. The panel is cleared
    // afterwards whether or not the cancellation succeeded.
    const bool cancelada = cancelamento.Cancela_cupom_fechado(linha.numero);
    m_tela.painel(QString());
    return cancelada;
}

bool AcoesNotas::ImprimirDanfe(const LinhaNota &linha)
{
    // A cancelled row is refused silently, with no message.
    if (linha.cancelada)
        return false;
    configurar();
    m_fiscal.Configuracoes().Arquivos().SetPathNFe(m_store.pastas(m_ctx.codCaixa).transmitidas);
    // The contingency XML named in chaveOff is preferred when it names an existing file. For
    // example, a blank or missing chaveOff falls back to the transmitted folder's file.
    QString arquivo = linha.chaveOff.trimmed();
    if (arquivo.isEmpty() || !QFileInfo(arquivo).isFile())
        arquivo = arquivoTransmitido(linha);
    if (!QFileInfo(arquivo).isFile()) {
        m_tela.mensagem(QStringLiteral("Arquivo XML não encontrado\r") + arquivo,
                        QStringLiteral("Gerenciador de Arquivos"), 1);
        return false;
    }
    try {
        auto &notas = m_fiscal.NotasFiscais();
        // The component's list is emptied first, so the DANFE prints this note alone.
        notas.Clear();
        notas.LoadFromFile(arquivo);
        // Printed as it is stored: an authorised note keeps its normal emission and protocol.
        if (!m_fiscal.DANFE())
            throw EFiscalDFeException(QStringLiteral("Componente DANFE não associado."));
        m_fiscal.DANFE()->ImprimirDANFE(nullptr);
    } catch (const std::exception &e) {
        m_tela.mensagem(textoDe(e), QStringLiteral("Gerenciador de Arquivos"), 1);
        return false;
    }
    return true;
}

bool AcoesNotas::ConsultarEntrega(const LinhaNota &linha)
{
    // The panel is set before the checks, so the wait text is visible during the blocking query.
    // Every exit below clears it again.
    m_tela.painel(QStringLiteral("Aguarde consultando NFCe"));
    // A row with no NFC-e number was never sent, so there is nothing for the authority to report.
    if (linha.nfceNum <= 0) {
        m_tela.painel(QString());
        m_tela.mensagem(QStringLiteral("Venda ainda não enviada para a sefaz!!!"), QStringLiteral("NFC-e"), 2);
        return false;
    }
    configurar();
    // Clears the component's note list before the query, the same way ImprimirDanfe does before
    // loading.
    m_fiscal.NotasFiscais().Clear();
    IWebServicesNFe *ws = m_fiscal.WebServices();
    int cStat = 0;
    QString motivo;
    try {
        if (!ws)
            throw EFiscalDFeException(QStringLiteral("Serviços da SEFAZ não configurados."));
        ws->ConsultaExecutar(linha.chave.trimmed());
        cStat = ws->ConsultaCStat();
        motivo = ws->ConsultaMsg();
        // Only the two codes handled here change the coupon; any other status is just shown. For
        // code 100 the offline flag becomes 3 when the row was 1 or 3, and 0 otherwise. For
        // example, offline 1 becomes 3, while offline 0 stays 0.
        if (cStat == 101)
            m_store.marcaCancelada(linha.codigo);
        else if (cStat == 100)
            m_store.marcaAutorizada(linha.codigo, linha.offline == 1 || linha.offline == 3 ? 3 : 0,
                                    ws->ConsultaProtocolo());
    } catch (const std::exception &e) {
        m_tela.painel(QString());
        m_tela.mensagem(textoDe(e), QStringLiteral("Gerenciador NFCe"), 1);
        return false;
    }
    m_tela.painel(QString());
    m_tela.mensagem(QString::number(cStat) + QStringLiteral(": ") + motivo, QStringLiteral("Gerenciador NFCe"), 2);
    // The result is true only when the coupon was updated.
    return cStat == 100 || cStat == 101;
}

bool AcoesNotas::Enviar(const LinhaNota &linha)
{
    std::optional<LinhaNota> cupom;
    try {
        // The coupon is read again from the database, so a list that is out of date cannot resend
        // a note that was sent meanwhile.
        cupom = m_store.linha(linha.codigo);
    } catch (const std::exception &e) {
        m_tela.mensagem(textoDe(e), QStringLiteral("NFC-e"), 1);
        return false;
    }
    // Only a coupon still at offline 1 is sent. A missing coupon, any other flag or a missing
    // sender all give the same message.
    if (!cupom || cupom->offline != 1 || !m_ctx.envio) {
        m_tela.mensagem(QStringLiteral("Não Existe notas em offline!"), QStringLiteral("NFC-e"), 2);
        return false;
    }
    // At most one note is handled, so the counts in the summary are 0 or 1.
    int enviadas = 0;
    QStringList falhas;
    try {
        configurar();
        const QString aguarde = QStringLiteral("Aguarde tentando enviar nota: ") + QString::number(cupom->nfceNum);
        m_tela.painel(aguarde);
        log(aguarde);
        QString erro;
        if (m_ctx.envio->TransmiteContingencia(cupom->chave, &erro)) {
            ++enviadas;
            const NotasStore::Pastas pastas = m_store.pastas(m_ctx.codCaixa);
            // The PDF is made only when the terminal asks for it, the DANFE component is a
            // TFiscalDFeReport, and the sent note could be loaded back into the component.
            if (pastas.gerarPdf) {
                auto *danfe = dynamic_cast<TFiscalDFeReport *>(m_fiscal.DANFE());
                if (danfe && m_ctx.envio->CarregaNota(cupom->chave)) {
                    danfe->SetPathPDF(pastas.pdf);
                    m_fiscal.DANFE()->ImprimirDANFEPDF(nullptr);
                }
            }
            log(QStringLiteral("Nota Fiscal: OK"));
        } else {
            log(QStringLiteral("Erro ao Enviar nota em contingencia: ") + erro);
            falhas << QStringLiteral("NFCe: ") + QString::number(cupom->nfceNum) + QStringLiteral("\r\n") + erro;
        }
    } catch (const std::exception &e) {
        log(QStringLiteral("Erro ao Processar: ") + textoDe(e));
        // An exception raised after a successful send, for example while making the PDF, is logged
        // but not counted as a failure.
        if (enviadas == 0)
            falhas << QStringLiteral("NFCe: ") + QString::number(cupom->nfceNum) + QStringLiteral("\r\n") + textoDe(e);
    }
    m_tela.painel(QString());
    if (!falhas.isEmpty())
        m_tela.mensagem(QStringLiteral("Notas não Enviadas: \r") + falhas.join(QStringLiteral("\r\n")),
                        QStringLiteral("NFC-e"), 1);
    // The summary is always shown, after the failure list if there is one.
    m_tela.mensagem(QStringLiteral("Processo concluído!\r\n") + QString::number(enviadas)
                        + QStringLiteral(" NFC-e enviadas.") + QStringLiteral("\r\n")
                        + QString::number(falhas.size()) + QStringLiteral(" NFC-e não enviadas."),
                    QStringLiteral("Corvane"), 2);
    return enviadas > 0;
}

} // namespace corvane::backoffice::notes
