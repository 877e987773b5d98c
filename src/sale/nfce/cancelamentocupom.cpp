/*
 * Cancels a closed coupon. Cancela_cupom_fechado finds it (the last coupon when no number is
 * given) and marks a coupon without a note cancelled directly. A coupon with an NFC-e goes to
 * cancelaNFCe, which runs these steps in order: transmit an unsent contingency note, load the
 * authorised XML, resume an earlier unanswered event, check the time window, get the
 * justification, record the event, send it, confirm it by query, then copy the files and mark the
 * coupon. Inside that chain each failing step shows its message, clears m_gravaPdv and returns
 * false. m_arquivoNota and m_arquivoEvento are filled only after a successful cancellation.
 */
#include "sale/nfce/cancelamentocupom.h"

#include "sale/nfce/arquivonota.h"
#include "core/relogio.h"

#include "core/money.h"
#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/model/validation.h"
#include "sale/nfce/store/armazemnfcebanco.h"
#include "sale/store/cupomfechadostore.h"
#include "sale/store/sqlvenda.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace corvane::sale::nfce {

using namespace corvane::nfce;

namespace {

// The event type used for the store's event records, their sequences and the prefix of the event
// file's name.
const QString TipoCancelamento = QStringLiteral("110111");
const QString TituloGerenciamento = QStringLiteral("Gerenciamento de NFCe");

// Picks the richest text by exception type: the component's message, then the database's, else
// what() read as UTF-8.
QString textoDe(const std::exception &e)
{
    if (const auto *f = dynamic_cast<const EFiscalDFeException *>(&e))
        return f->message();
    if (const auto *b = dynamic_cast<const sql::ErroBanco *>(&e))
        return b->message();
    return QString::fromUtf8(e.what());
}

// Writes `bytes` to `caminho` in one piece (a stop leaves the old file or the new one).
bool grava(const QString &caminho, const QByteArray &bytes, QString *erro)
{
    // Creates the folder first. The write must cover every byte, and commit replaces the target in
    // one step. On any failure *erro is set (it must not be null) and false is returned.
    if (!QDir().mkpath(QFileInfo(caminho).absolutePath())) {
        *erro = QStringLiteral("Não foi possível criar a pasta ") + QFileInfo(caminho).absolutePath();
        return false;
    }
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *erro = f.errorString() + QStringLiteral(": ") + caminho;
        return false;
    }
    return true;
}

// Prepends a UTF-8 declaration only when the trimmed text lacks one. Text already starting with
// "<?xml" is returned trimmed and unchanged.
QByteArray comDeclaracao(const QString &xml)
{
    const QString t = xml.trimmed();
    if (t.startsWith(QLatin1String("<?xml")))
        return t.toUtf8();
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + t.toUtf8();
}

// The component's "save files" setting is switched off for the confirming query and comes back
// however the query ends.
class SalvarDesligado
{
public:
    // The previous setting is captured before it is switched off and restored in the destructor.
    // Copying is deleted so the restore happens exactly once.
    explicit SalvarDesligado(TConfiguracoesNFe &cfg) : m_cfg(cfg), m_antes(cfg.Arquivos().Salvar())
    {
        m_cfg.Arquivos().SetSalvar(false);
    }
    ~SalvarDesligado() { m_cfg.Arquivos().SetSalvar(m_antes); }
    SalvarDesligado(const SalvarDesligado &) = delete;
    SalvarDesligado &operator=(const SalvarDesligado &) = delete;

private:
    TConfiguracoesNFe &m_cfg;
    bool m_antes;
};

} // namespace

// linha is the database row. nNF, chave, valorNota and arquivo are filled in carregaNota from the
// loaded note.
struct CancelamentoCupom::Cupom
{
    CupomFechado linha;
    int nNF = 0;
    QString chave;
    QString valorNota;
    QString arquivo; // the authorised note's file
};

CancelamentoCupom::CancelamentoCupom(QSqlDatabase banco, TFiscalNFe &fiscal, ServicosCancelamento servicos,
                                     ContextoCancelamento contexto)
    : m_banco(std::move(banco)), m_fiscal(fiscal), m_s(std::move(servicos)), m_c(std::move(contexto))
{
}

// Every service is optional: a missing one is skipped, and a missing dialogo answers false.
void CancelamentoCupom::mensagem(const QString &texto, CorMensagem cor) const
{
    if (m_s.mensagem)
        m_s.mensagem(texto, cor);
}

void CancelamentoCupom::espera(int ms) const
{
    if (m_s.espera)
        m_s.espera(ms);
}

bool CancelamentoCupom::dialogo(const QString &texto, const QString &titulo, int tipo) const
{
    return m_s.dialogo ? m_s.dialogo(texto, titulo, tipo) : false;
}

void CancelamentoCupom::log(const QString &texto) const
{
    if (m_s.log)
        m_s.log(texto);
}

// With no printer callback the reply counts as "OK". Any other reply is logged and shown in red
// for 1.5 s, but the cancellation stands.
void CancelamentoCupom::linhaCancelada()
{
    const QString r = m_s.imprimeLinhaCancelamento ? m_s.imprimeLinhaCancelamento() : QStringLiteral("OK");
    if (r == QLatin1String("OK"))
        return;
    log(QStringLiteral("Linha de venda cancelada do cupom %1 não impressa: %2").arg(m_numeroCupom, r));
    mensagem(QStringLiteral("VENDA CANCELADA NÃO IMPRESSA! ") + r, CorMensagem::Vermelho);
    espera(1500);
}

// A failed receipt is only reported; the cancellation already made is not undone.
void CancelamentoCupom::recibo(const ReciboCancelamento &r)
{
    if (!m_s.imprimeRecibo)
        return;
    const QString erro = m_s.imprimeRecibo(r);
    if (!erro.isEmpty()) {
        log(QStringLiteral("Comprovante de cancelamento não impresso: ") + erro);
        mensagem(QStringLiteral("COMPROVANTE DE CANCELAMENTO NÃO IMPRESSO! ") + erro, CorMensagem::Vermelho);
        espera(1500);
    }
}

bool CancelamentoCupom::Cancela_cupom_fechado(const QString &numero)
{
    // Per-call state is reset so results of an earlier call do not leak into this one.
    m_gravaPdv = true;
    m_arquivoNota.clear();
    m_arquivoEvento.clear();
    CupomFechadoStore store(m_banco);
    Cupom cupom;
    try {
        QString texto = numero.trimmed();
        const bool dado = !texto.isEmpty();
        // With no number given, the store's last number is used, and localiza gets 0 as its second
        // argument.
        if (!dado)
            texto = store.ultimoNumero();
        // Normalised to six digits: " 42 " or "0042" becomes "000042".
        m_numeroCupom = QString::number(texto.toLongLong()).rightJustified(6, u'0');
        std::optional<CupomFechado> c =
            texto.isEmpty() ? std::nullopt : store.localiza(texto, dado ? int(texto.toLongLong()) : 0);
        if (!c) {
            mensagem(QStringLiteral("Cupom não encontrado!"), CorMensagem::Vermelho);
            espera(1500);
            return false;
        }
        cupom.linha = *c;
    } catch (const sql::ErroBanco &e) {
        log(QStringLiteral("Cancelamento do cupom: ") + e.message());
        mensagem(QStringLiteral("ERRO AO LER O CUPOM! ") + e.message(), CorMensagem::Vermelho);
        return false;
    }

    mensagem(QStringLiteral("Aguarde! Cancelando cupom ") + m_numeroCupom + QStringLiteral("!"), CorMensagem::Amarelo);
    espera(1000);

    // Only a coupon with NFC-e enabled and a protocol goes the NFC-e way. With no protocol it goes
    // that way only as a contingency coupon (OFFLINE 1). Everything else is treated as a plain
    // coupon.
    const bool nfce = m_c.instanciaNFCe && !cupom.linha.protocolo.isEmpty();
    const bool contingencia = m_c.instanciaNFCe && cupom.linha.protocolo.isEmpty() && cupom.linha.offline == 1;
    // Checks the row's cancelado flag. NFC-e coupons are checked instead against cancelada, inside
    // cancelaNFCe.
    if (!nfce && !contingencia && cupom.linha.cancelado) {
        // Already cancelled: a second receipt would tell a cancellation that did not happen now.
        mensagem(QStringLiteral("CUPOM JÁ CANCELADO!"), CorMensagem::Vermelho);
        espera(1500);
        return false;
    }

    if (!nfce && !contingencia) {
        // A receipt, or a coupon without a note: marked, with its receipt.
        try {
            store.marcaCancelado(cupom.linha.codigo, m_c.codGerente, false);
        } catch (const sql::ErroBanco &e) {
            log(QStringLiteral("Cancelamento do cupom: ") + e.message());
            mensagem(QStringLiteral("ERRO AO CANCELAR O CUPOM! ") + e.message(), CorMensagem::Vermelho);
            return false;
        }
        // The receipt has no key or protocol, and carries the coupon's total and the current time.
        linhaCancelada();
        recibo({m_numeroCupom, QStringLiteral("Sem Chave"), QStringLiteral("Sem Protocolo"),
                core::formataValor(cupom.linha.valorTotal, 2),
                core::agora().toString(QStringLiteral("dd/MM/yy HH:mm:ss"))});
        return true;
    }
    return cancelaNFCe(cupom);
}

// Points the component's NFe path at the transmitted folder and leaves it there. The candidates
// are, in order: the month-rule paths, the flat transmitted folder, then the coupon's recorded
// contingency file. Empty ones are skipped, and when none exists the first candidate is returned
// for the error message.
QString CancelamentoCupom::arquivoTransmitido(const Cupom &cupom) const
{
    auto &arquivos = m_fiscal.Configuracoes().Arquivos();
    const PastasNFCe pastas = ArmazemNFCeBanco(m_banco, m_c.codCaixa).pastas();
    arquivos.SetPathNFe(pastas.transmitidas);
    const QString nome = cupom.linha.chave + QStringLiteral("-nfe.xml");
    const QStringList candidatos = arquivosNotaTransmitida(arquivos, cupom.linha.data, m_c.cnpj, m_c.ie, cupom.linha.chave)
                                   + QStringList{QDir(pastas.transmitidas).filePath(nome), cupom.linha.arquivoContingencia};
    for (const QString &c : candidatos)
        if (!c.isEmpty() && QFileInfo(c).isFile())
            return c;
    return candidatos.first();
}

// Repoints the component's base path at the cancelled folder only long enough to get the dated
// subfolder, then restores the earlier path.
QString CancelamentoCupom::pastaCanceladas(const Cupom &cupom) const
{
    auto &arquivos = m_fiscal.Configuracoes().Arquivos();
    const QString antes = arquivos.PathNFe();
    arquivos.SetPathNFe(CupomFechadoStore(m_banco).pastaCanceladas(m_c.codCaixa));
    const QString pasta = arquivos.GetPathNFe(cupom.linha.data, m_c.cnpj, m_c.ie, 55);
    arquivos.SetPathNFe(antes);
    return pasta;
}

// A contingency note must hold a protocol before it can be cancelled. An earlier unanswered event
// is resolved before a new sequence is taken, so one cancellation is not sent twice. The window
// and the justification are checked before anything is recorded.
bool CancelamentoCupom::cancelaNFCe(Cupom &cupom)
{
    if (m_s.configurar)
        m_s.configurar();
    if (cupom.linha.cancelada)
        return jaCancelada();
    if (cupom.linha.protocolo.isEmpty() && !transmiteContingencia(cupom))
        return false;
    if (!carregaNota(cupom))
        return false;
    // A value means the earlier event settled the outcome; nullopt means the chain continues.
    if (const std::optional<bool> fim = retomaEventoAnterior(cupom))
        return *fim;
    if (!dentroDoPrazo(cupom))
        return false;
    const std::optional<QString> justificativa = pedeJustificativa();
    if (!justificativa)
        return false;
    const std::optional<int> sequencia = registraEnvio(cupom);
    if (!sequencia)
        return false;
    return enviaEvento(cupom, *justificativa, *sequencia);
}

// Returns false, so callers treat it as no cancellation made now.
bool CancelamentoCupom::jaCancelada()
{
    dialogo(QStringLiteral("NFCe já Cancelada"), TituloGerenciamento, 2);
    m_gravaPdv = false;
    return false;
}

bool CancelamentoCupom::transmiteContingencia(Cupom &cupom)
{
    // A contingency note not yet sent: it goes to the authority first; it is cancelled once
    // it holds a protocol. Until then nothing changes, its file included.
    mensagem(QStringLiteral("Aguarde! Transmitindo a NFC-e em contingência antes do cancelamento"),
             CorMensagem::Amarelo);
    // Transmission errors are only logged; the outcome is judged by reading the coupon again.
    if (m_s.transmiteContingencias) {
        try {
            m_s.transmiteContingencias();
        } catch (const std::exception &e) {
            log(QStringLiteral("Cancelamento do cupom: envio da contingência: ") + textoDe(e));
        }
    }
    std::optional<CupomFechado> depois;
    try {
        depois = CupomFechadoStore(m_banco).localiza(cupom.linha.numero, 0);
    } catch (const sql::ErroBanco &e) {
        log(QStringLiteral("Cancelamento do cupom: ") + e.message());
    }
    // It must be the same row (same codigo) and now hold a protocol. A read error leaves depois
    // empty, which counts as not transmitted.
    if (!depois || depois->codigo != cupom.linha.codigo || depois->protocolo.isEmpty()) {
        dialogo(QStringLiteral("A NFC-e do cupom ") + m_numeroCupom
                    + QStringLiteral(" foi emitida em contingência e ainda não foi transmitida à SEFAZ.\r"
                                     "Ela só pode ser cancelada depois de autorizada: tente novamente quando "
                                     "a SEFAZ estiver disponível. A nota e o seu arquivo XML foram mantidos."),
                TituloGerenciamento, 1);
        mensagem(QStringLiteral("NFC-E EM CONTINGÊNCIA AINDA NÃO TRANSMITIDA"), CorMensagem::Vermelho);
        m_gravaPdv = false;
        return false;
    }
    // Later steps use the refreshed row's key and protocol.
    cupom.linha = *depois;
    if (cupom.linha.cancelada)
        return jaCancelada();
    return true;
}

// The component's notes are cleared first so Items(0) is this note. A missing file is thrown as a
// component exception so it reaches the same dialog as a load error.
bool CancelamentoCupom::carregaNota(Cupom &cupom)
{
    // The authorised note, from its file.
    cupom.arquivo = arquivoTransmitido(cupom);
    TNotasFiscais &notas = m_fiscal.NotasFiscais();
    try {
        notas.Clear();
        if (!QFileInfo(cupom.arquivo).isFile())
            throw EFiscalDFeException(QStringLiteral("Arquivo XML não encontrado\r") + cupom.arquivo);
        notas.LoadFromFile(cupom.arquivo);
    } catch (const std::exception &e) {
        dialogo(QStringLiteral("Erro ao enviar Evento\r") + textoDe(e), QStringLiteral("NFCe"), 1);
        mensagem(QStringLiteral("Erro no cancelamento da NFCe"), CorMensagem::Vermelho);
        m_gravaPdv = false;
        return false;
    }
    NotaFiscal *nota = notas.Items(0);
    cupom.nNF = nota->NFe().Ide.nNF;
    // The key comes from the note's protocol section when present, else from the row. The value is
    // formatted with two decimals.
    cupom.chave = nota->NFe().procNFe.chNFe.trimmed().isEmpty() ? cupom.linha.chave : nota->NFe().procNFe.chNFe.trimmed();
    cupom.valorNota = core::formataValor(nota->NFe().Total.ICMSTot.vNF.toDouble(), 2);
    return true;
}

// Only an event still at situacao 0 is resumed; read errors are logged and treated as no event.
// The query decides: 1 stores the cancellation under the earlier sequence with cStat 135. A
// negative result stops with a timeout and keeps the record. 0 discards the record, and a new
// event follows.
std::optional<bool> CancelamentoCupom::retomaEventoAnterior(const Cupom &cupom)
{
    // An event sent before whose answer never got stored: the authority may hold it.
    CupomFechadoStore store(m_banco);
    std::optional<EventoRegistrado> anterior;
    try {
        anterior = store.ultimoEvento(cupom.chave, TipoCancelamento);
    } catch (const sql::ErroBanco &e) {
        log(QStringLiteral("Cancelamento do cupom: ") + e.message());
    }
    if (!anterior || anterior->situacao != 0)
        return std::nullopt;
    mensagem(QStringLiteral("Aguarde consultando NFCe"), CorMensagem::Amarelo);
    QString protocolo, eventoXml, motivo;
    const int r = consultaCancelada(cupom.chave, &protocolo, &eventoXml, &motivo);
    if (r == 1)
        return guardaCancelamento(cupom, cupom.arquivo, eventoXml, anterior->sequencia, protocolo, 135);
    if (r < 0) {
        dialogo(QStringLiteral("TIMEOUT ao enviar Evento\rNúmero da NFCe: ") + QString::number(cupom.nNF)
                    + QStringLiteral("\r") + motivo,
                QStringLiteral("NFCe - Código Erro: 000005\r"), 1);
        mensagem(QStringLiteral("TIMEOUT no cancelamento da NFCe"), CorMensagem::Vermelho);
        m_gravaPdv = false;
        return false;
    }
    // Answered, and not cancelled: that event was never registered.
    descartaEnvio(cupom, anterior->sequencia);
    return std::nullopt;
}

// The check is skipped when no valid time is found or prazoMinutos is 0 or less. With prazoMinutos
// 30 and authorisation at 10:00, a cancellation at 10:31 is 1860 s later, more than 1800 s, and is
// refused. secsTo compares instants, so differing offsets do not skew it.
bool CancelamentoCupom::dentroDoPrazo(const Cupom &cupom)
{
    // The authority's window, before anything is sent.
    // The authorisation's time with its own offset, as the file holds it (the authority's state may
    // keep another offset than this machine).
    NotaFiscal *nota = m_fiscal.NotasFiscais().Items(0);
    QDateTime autorizada;
    {
        static const QRegularExpression re(QStringLiteral("<protNFe[\\s\\S]*?<dhRecbto>([^<]+)</dhRecbto>"));
        const QRegularExpressionMatch m = re.match(nota->XMLOriginal());
        if (m.hasMatch())
            autorizada = QDateTime::fromString(m.captured(1).trimmed(), Qt::ISODate);
        if (!autorizada.isValid())
            autorizada = nota->NFe().procNFe.dhRecbto;
    }
    if (autorizada.isValid() && m_c.prazoMinutos > 0 && autorizada.secsTo(core::agora()) > qint64(m_c.prazoMinutos) * 60) {
        dialogo(QStringLiteral("Prazo de cancelamento da NFC-e esgotado.\rNúmero da NFCe: ") + QString::number(cupom.nNF)
                    + QStringLiteral("\rAutorizada em: ") + autorizada.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                    + QStringLiteral("\rA SEFAZ aceita o cancelamento até %1 minutos após a autorização.")
                          .arg(m_c.prazoMinutos),
                QStringLiteral("NFCe"), 1);
        mensagem(QStringLiteral("PRAZO DE CANCELAMENTO ESGOTADO"), CorMensagem::Vermelho);
        m_gravaPdv = false;
        return false;
    }
    return true;
}

// An active module gets the fixed text with no prompt or length check. A missing or cancelled
// prompt aborts. Length is checked after simplified(): "  erro   no pedido  " becomes "erro no
// pedido", 14 characters, and is refused.
std::optional<QString> CancelamentoCupom::pedeJustificativa()
{
    if (m_c.moduloAtivado)
        return QStringLiteral("Cancelamento realizado pelo frentista de loja.");
    const std::optional<QString> j = m_s.justificativa ? m_s.justificativa() : std::nullopt;
    if (!j) {
        m_gravaPdv = false;
        return std::nullopt;
    }
    const QString justificativa = j->simplified();
    if (justificativa.size() < 15 || justificativa.size() > 255) {
        dialogo(QStringLiteral("A justificativa do cancelamento deve ter de 15 a 255 caracteres."),
                QStringLiteral("NFCe"), 1);
        m_gravaPdv = false;
        return std::nullopt;
    }
    return justificativa;
}

// Both the sequence lookup and the record are inside one try. A failure aborts before anything
// reaches the authority.
std::optional<int> CancelamentoCupom::registraEnvio(const Cupom &cupom)
{
    // The event is recorded before it is sent, under a sequence number never used before.
    mensagem(QStringLiteral("Aguarde tentando cancelamento da NFCe"), CorMensagem::Amarelo);
    CupomFechadoStore store(m_banco);
    try {
        const int sequencia = store.proximaSequencia(cupom.chave, TipoCancelamento);
        store.registraEnvio(cupom.chave, TipoCancelamento, sequencia, cupom.linha.codigo, core::agora());
        return sequencia;
    } catch (const sql::ErroBanco &e) {
        dialogo(QStringLiteral("Erro ao enviar Evento\r") + e.message(), QStringLiteral("NFCe"), 1);
        mensagem(QStringLiteral("Erro no cancelamento da NFCe"), CorMensagem::Vermelho);
        m_gravaPdv = false;
        return std::nullopt;
    }
}

// A failed discard is only logged. The leftover record makes the next attempt query the authority
// before sending.
void CancelamentoCupom::descartaEnvio(const Cupom &cupom, int sequencia)
{
    try {
        CupomFechadoStore(m_banco).descartaEnvio(cupom.chave, TipoCancelamento, sequencia);
    } catch (const sql::ErroBanco &e) {
        log(QStringLiteral("Cancelamento do cupom: ") + e.message());
    }
}

// Builds one event in a cleared batch, dated now with the recorded sequence. The component's NFe
// path is set to the store's save folder before sending.
bool CancelamentoCupom::enviaEvento(const Cupom &cupom, const QString &justificativa, int sequencia)
{
    const QString numeroNota = QString::number(cupom.nNF);
    TEventoNFe &lote = m_fiscal.EventoNFe();
    lote.Evento.Clear();
    TInfEvento &evento = lote.Evento.New()->InfEvento;
    evento.dhEvento = core::agora();
    evento.tpEvento = teCancelamento;
    evento.nSeqEvento = sequencia;
    evento.detEvento.xJust = justificativa;

    IWebServicesNFe *ws = m_fiscal.WebServices();
    bool processado = false;
    try {
        m_fiscal.Configuracoes().Arquivos().SetPathNFe(CupomFechadoStore(m_banco).pastaSalvar(m_c.codCaixa));
        processado = m_fiscal.EnviarEvento(1);
    } catch (const std::exception &e) {
        // A nonzero batch status means the authority answered, so the exception is a refusal
        // rather than a lost answer.
        const int lote128 = ws ? ws->EnvEventoCStat() : 0;
        if (lote128 != 0) {
            // The batch was answered and refused: nothing registered.
            descartaEnvio(cupom, sequencia);
            dialogo(QStringLiteral("Informação do Evento\rcStat: %1\rNúmero da NFCe: ").arg(lote128) + numeroNota
                        + QStringLiteral("\rMensagem: ") + (ws->EnvEventoXMotivo().isEmpty() ? textoDe(e) : ws->EnvEventoXMotivo()),
                    QStringLiteral("NFCe"), 2);
            mensagem(QStringLiteral("Erro no cancelamento da NFCe"), CorMensagem::Vermelho);
            m_gravaPdv = false;
            return false;
        }
        // No answer: the authority may have registered the event all the same.
        log(QStringLiteral("Cancelamento da NFC-e %1 sem resposta: %2").arg(cupom.chave, textoDe(e)));
        QString protocolo, eventoXml, motivo;
        const int r = consultaCancelada(cupom.chave, &protocolo, &eventoXml, &motivo);
        if (r == 1)
            return guardaCancelamento(cupom, cupom.arquivo, eventoXml, sequencia, protocolo, 135);
        // Not cancelled yet, or no answer: the event may still be in flight. Its record stays,
        // so the next attempt asks the authority before sending anything.
        dialogo(QStringLiteral("Erro ao enviar Evento\r") + textoDe(e), QStringLiteral("NFCe"), 1);
        mensagem(QStringLiteral("Erro no cancelamento da NFCe"), CorMensagem::Vermelho);
        m_gravaPdv = false;
        return false;
    }
    // Without an event in the batch, a default answer is used, whose xMotivo fills the message.
    const TRetInfEvento resposta = lote.Evento.Count() > 0 ? lote.Evento.Items(0)->RetInfEvento : TRetInfEvento();
    // Not processed: the record is discarded and the batch status is shown.
    if (!processado) {
        descartaEnvio(cupom, sequencia);
        dialogo(QStringLiteral("Informação do Evento\rcStat: %1\rNúmero da NFCe: ").arg(ws ? ws->EnvEventoCStat() : 0)
                    + numeroNota + QStringLiteral("\rMensagem: ") + resposta.xMotivo,
                QStringLiteral("NFCe"), 2);
        m_gravaPdv = false;
        return false;
    }
    // Progress is reported once the authority has answered.
    if (m_s.passo)
        m_s.passo(QStringLiteral("evento respondido"));
    return confirmaEvento(cupom, sequencia, resposta);
}

// 135, 136 and 155 mean this event was registered. 573 and 218 go on to the query too; any other
// status is refused and its record discarded. For 573, a query result of 1 stores the cancellation
// reported as 135. A result of 0 discards the record only when this event was not registered. The
// stored document is the answer's own XML when registered, else the query's event.
bool CancelamentoCupom::confirmaEvento(const Cupom &cupom, int sequencia, const TRetInfEvento &resposta)
{
    const QString numeroNota = QString::number(cupom.nNF);
    const bool registrado = resposta.cStat == 135 || resposta.cStat == 136 || resposta.cStat == 155;
    if (!registrado && resposta.cStat != 573 && resposta.cStat != 218) {
        // Refused: past the window (501), another protocol (222), ... Told with code and text.
        descartaEnvio(cupom, sequencia);
        dialogo(QStringLiteral("Informação do Evento\rcStat: %1\rNúmero da NFCe: ").arg(resposta.cStat) + numeroNota
                    + QStringLiteral("\rMensagem: ") + resposta.xMotivo,
                QStringLiteral("NFCe"), 1);
        mensagem(QStringLiteral("CANCELAMENTO RECUSADO: %1 - %2").arg(resposta.cStat).arg(resposta.xMotivo),
                 CorMensagem::Vermelho);
        m_gravaPdv = false;
        return false;
    }

    // Registered (or registered before: 573, 218): the query confirms it.
    QString protocolo, eventoXml, motivo;
    const int r = consultaCancelada(cupom.chave, &protocolo, &eventoXml, &motivo);
    if (r < 0) {
        dialogo(QStringLiteral("TIMEOUT ao enviar Evento\rcStat: %1\rNúmero da NFCe: ").arg(resposta.cStat) + numeroNota
                    + QStringLiteral("\r") + resposta.xMotivo,
                QStringLiteral("NFCe - Código Erro: 000005\r"), 1);
        mensagem(QStringLiteral("TIMEOUT no cancelamento da NFCe"), CorMensagem::Vermelho);
        m_gravaPdv = false;
        return false;
    }
    if (r == 0) {
        if (!registrado)
            descartaEnvio(cupom, sequencia);
        dialogo(QStringLiteral("Informação do Evento\rcStat: %1\rNúmero da NFCe: ").arg(resposta.cStat) + numeroNota
                    + QStringLiteral("\rMensagem: ") + resposta.xMotivo + QStringLiteral("\rConsulta: ") + motivo,
                QStringLiteral("NFCe"), 1);
        mensagem(QStringLiteral("Erro no cancelamento da NFCe"), CorMensagem::Vermelho);
        m_gravaPdv = false;
        return false;
    }
    const QString documento = registrado && !resposta.XML.isEmpty() ? resposta.XML : eventoXml;
    return guardaCancelamento(cupom, cupom.arquivo, documento, sequencia, protocolo, registrado ? resposta.cStat : 135);
}

// Returns -1 with no web services, or when every attempt throws or answers status 0. Returns 0 for
// any other answered status, and 1 for 101, 135 or 155 with the protocol and event XML filled.
// motivo holds the last error or status text. Saving is off for the whole loop.
int CancelamentoCupom::consultaCancelada(const QString &chave, QString *protocolo, QString *eventoXml, QString *motivo)
{
    IWebServicesNFe *ws = m_fiscal.WebServices();
    if (!ws)
        return -1;
    SalvarDesligado salvar(m_fiscal.Configuracoes());
    // At least one attempt. The pause comes only between attempts: 3 attempts with pausaConsultaMs
    // 2000 make at most two 2 s pauses.
    const int tentativas = qMax(1, m_c.tentativasConsulta);
    for (int t = 0; t < tentativas; ++t) {
        if (t > 0)
            espera(m_c.pausaConsultaMs);
        try {
            ws->ConsultaExecutar(chave);
        } catch (const std::exception &e) {
            *motivo = textoDe(e);
            continue;
        }
        const int cStat = ws->ConsultaCStat();
        if (cStat == 0)
            continue;
        *motivo = QStringLiteral("%1 - %2").arg(cStat).arg(ws->ConsultaMsg());
        if (cStat != 101 && cStat != 135 && cStat != 155)
            return 0;
        *protocolo = ws->ConsultaProtocolo();
        *eventoXml = ws->ConsultaEventoCancelamento();
        return 1;
    }
    return -1;
}

bool CancelamentoCupom::guardaCancelamento(const Cupom &cupom, const QString &origem, const QString &eventoXml,
                                           int sequencia, const QString &protocolo, int cStatEvento)
{
    const QString numeroNota = QString::number(cupom.nNF);
    const QString pasta = pastaCanceladas(cupom);
    const QString destinoNota = QDir(pasta).filePath(cupom.chave + QStringLiteral("-nfe.xml"));
    // With sequence 1, the event file is "110111" + key + "01-procEventoNFe.xml". Two digits keep
    // names aligned up to 99.
    const QString destinoEvento =
        QDir(pasta).filePath(TipoCancelamento + cupom.chave + QString::number(sequencia).rightJustified(2, u'0')
                             + QStringLiteral("-procEventoNFe.xml"));
    QString erro;
    QFile f(origem);
    if (!f.open(QIODevice::ReadOnly)) {
        erro = f.errorString() + QStringLiteral(": ") + origem;
    } else {
        // If the note copy fails, grava already set erro. The explicit message covers a saved note
        // with no event XML returned.
        const QByteArray nota = f.readAll();
        f.close();
        // The note as authorised, byte for byte; the registered cancellation beside it.
        if (grava(destinoNota, nota, &erro) && !eventoXml.trimmed().isEmpty())
            grava(destinoEvento, comDeclaracao(eventoXml), &erro);
        else if (erro.isEmpty())
            erro = QStringLiteral("A SEFAZ não devolveu o evento de cancelamento registrado.");
    }
    if (!erro.isEmpty()) {
        // The authority holds the cancellation; the next attempt queries it and stores it then.
        log(QStringLiteral("Cancelamento da NFC-e %1 não guardado: %2").arg(cupom.chave, erro));
        dialogo(QStringLiteral("Erro ao enviar Evento\rA NFC-e foi cancelada na SEFAZ, mas o cancelamento não pôde "
                               "ser guardado: ")
                    + erro,
                QStringLiteral("NFCe"), 1);
        mensagem(QStringLiteral("Erro no cancelamento da NFCe"), CorMensagem::Vermelho);
        m_gravaPdv = false;
        return false;
    }
    // The coupon is marked only after both files are written, and the transmitted copy is removed
    // only after the mark. That way a failure at any point leaves the source for the next attempt.
    // The removal skips a source that is the destination itself or the coupon's contingency file,
    // and its result is not checked.
    try {
        CupomFechadoStore(m_banco).marcaCancelado(cupom.linha.codigo, m_c.codGerente, true, cupom.chave,
                                                  TipoCancelamento, sequencia, protocolo, destinoEvento);
    } catch (const sql::ErroBanco &e) {
        log(QStringLiteral("Cancelamento da NFC-e %1 não gravado no cupom: %2").arg(cupom.chave, e.message()));
        dialogo(QStringLiteral("Erro ao enviar Evento\r") + e.message(), QStringLiteral("NFCe"), 1);
        mensagem(QStringLiteral("Erro no cancelamento da NFCe"), CorMensagem::Vermelho);
        m_gravaPdv = false;
        return false;
    }
    // Only now does the transmitted copy go (the note stays in the cancelled folder).
    if (QFileInfo(origem).absoluteFilePath() != QFileInfo(destinoNota).absoluteFilePath()
        && origem != cupom.linha.arquivoContingencia)
        QFile::remove(origem);
    m_arquivoNota = destinoNota;
    m_arquivoEvento = destinoEvento;
    // configurar runs again because arquivoTransmitido and enviaEvento left the component's NFe
    // path on other folders.
    if (m_s.configurar)
        m_s.configurar();
    log(QStringLiteral("NFC-e %1 cancelada, protocolo %2").arg(cupom.chave, protocolo));
    dialogo(QStringLiteral("Informação do Evento\rcStat: %1\rNúmero da NFCe: ").arg(cStatEvento) + numeroNota
                + QStringLiteral("\rMensagem: Cancelamento de NF-e homologado"),
            QStringLiteral("NFCe"), 2);
    // The cancelled line and the receipt are printed only after the coupon is marked; print
    // failures are reported without undoing it.
    linhaCancelada();
    recibo({numeroNota, cupom.chave, protocolo, cupom.valorNota, core::agora().toString(QStringLiteral("dd/MM/yy HH:mm:ss"))});
    return true;
}

} // namespace corvane::sale::nfce
