/*
 * Drives the fuel concentrator link. Two repeating timers poll for the nozzle states and for the
 * next fuelling, and a single-shot reply timer guards each command. Each incoming frame is read
 * against the last command sent (ComandoConcentrador) to update the nozzle states, turn the
 * connection green or store a fuelling through PostoStore. configura must run first: it loads the
 * settings, nozzles and pending fuellings, opens the link and starts polling, while para stops it
 * all. A stored or skipped fuelling is followed by the advance command, and each visible change is
 * announced through mudou.
 */
#include "sale/fuel/controleposto.h"
#include "core/relogio.h"

#include "platform/core/log.h"
#include "platform/database/erro.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

namespace corvane::sale::combustivel {

using namespace devices::combustivel;

ControlePosto::ControlePosto(QSqlDatabase db, QObject *parent)
    : QObject(parent), m_db(db), m_store(db), m_link(this)
{
    // Nozzle states are polled every 2 s and fuellings every 3 s; either tick sends nothing while
    // a reply is awaited.
    m_timerBico.setInterval(2000);
    m_timerAbastecimento.setInterval(3000);
    // EnviaComando restarts this timer with each command's own time-out; its expiry means the
    // reply never came.
    m_timerResposta.setSingleShot(true);
    connect(&m_timerBico, &QTimer::timeout, this, &ControlePosto::timer_bicoTimer);
    connect(&m_timerAbastecimento, &QTimer::timeout, this, &ControlePosto::timer_abastecimentoTimer);
    connect(&m_timerResposta, &QTimer::timeout, this, &ControlePosto::respostaEsgotada);
    // recebeQuadro interprets every frame by the command last sent.
    connect(&m_link, &LinkConcentrador::quadro, this, &ControlePosto::recebeQuadro);
}

QString ControlePosto::porta() const
{
    // With no fixed port set, a configured port of 2 gives "COM2".
    return m_portaFixa.isEmpty() ? QStringLiteral("COM%1").arg(m_config.porta) : m_portaFixa;
}

bool ControlePosto::configura(const QDate &dia)
{
    // Stopping first means a repeated set-up closes the link and halts the timers before anything
    // is reloaded.
    para();
    try {
        m_config = m_store.config();
        m_bicos = m_store.bicos();
        // One "PRONTA" per nozzle keeps m_estados parallel to m_bicos, so index i of both lists
        // names the same nozzle.
        m_estados = QStringList();
        for (const Bico &b : m_bicos) {
            m_estados << QStringLiteral("PRONTA");
            m_store.abreMovimentoDia(b.codigo, dia);
        }
        m_pendentes = m_store.pendentes();
    } catch (const ::corvane::db::DatabaseError &e) {
        m_erro = e.message();
        // para already ran, so after a database error the link stays closed and nothing polls.
        return false;
    }
    m_conectado = false;
    if (!m_link.abre(porta())) {
        m_erro = m_link.erro();
        m_textoStatus = m_erro;
        emit mudou();
        return false;
    }
    // The status says "waiting" because m_conectado was just cleared; green comes only with the
    // first valid reply.
    m_textoStatus = QStringLiteral("Concentrador %1 aguardando resposta na %2").arg(m_config.concentrador, porta());
    m_erro.clear();
    m_timerBico.start();
    m_timerAbastecimento.start();
    emit mudou();
    return true;
}

void ControlePosto::para()
{
    m_timerBico.stop();
    m_timerAbastecimento.stop();
    m_timerResposta.stop();
    m_link.fecha();
}

void ControlePosto::recarregaPendentes()
{
    try {
        m_pendentes = m_store.pendentes();
    } catch (const ::corvane::db::DatabaseError &e) {
        corvane::LogSemFalha(QStringLiteral("Posto: abastecimentos pendentes ilegíveis: ") + e.message());
    }
    emit mudou();
}

bool ControlePosto::sinalFalha() const
{
    QString texto;
    // An installed reader replaces the system clipboard; blanks around "2" are ignored.
    if (m_sinalFalha)
        texto = m_sinalFalha();
    else if (QClipboard *c = QGuiApplication::clipboard())
        texto = c->text();
    return texto.trimmed() == QLatin1String("2");
}

void ControlePosto::timer_bicoTimer()
{
    if (!m_link.aberto() || m_timerResposta.isActive())
        return; // one command awaits its reply at a time
    // The failure signal is checked before each send, so a "2" turns every nozzle to FALHA on the
    // next tick without a command going out.
    if (sinalFalha()) {
        falha(QStringLiteral("Concentrador %1: falha na comunicação (%2)").arg(m_config.concentrador, porta()));
        return;
    }
    EnviaComando(ComandoEstados, 1000);
}

void ControlePosto::timer_abastecimentoTimer()
{
    if (!m_link.aberto() || m_timerResposta.isActive())
        return;
    if (sinalFalha()) {
        RespostaConcentrador = "ERRO";
        falha(QStringLiteral("Concentrador %1: falha na comunicação (%2)").arg(m_config.concentrador, porta()));
        return;
    }
    EnviaComando(ComandoAbastecimento, 1000);
}

void ControlePosto::EnviaComando(const QByteArray &comando, int timeoutMs)
{
    // The command is recorded and the reply timer started before sending, because recebeQuadro and
    // respostaEsgotada decide by ComandoConcentrador. A send that fails is only logged, and the
    // running timer then reports the failure.
    ComandoConcentrador = comando;
    m_timerResposta.setInterval(timeoutMs);
    m_timerResposta.start();
    if (!m_link.envia(comando))
        corvane::LogSemFalha(QStringLiteral("Posto: comando %1 não enviado: %2")
                             .arg(QString::fromLatin1(comando), m_link.erro()));
}

void ControlePosto::respostaEsgotada()
{
    m_timerResposta.stop();
    if (ComandoConcentrador == ComandoAvanca)
        return; // no reply is expected to an acknowledgement
    RespostaConcentrador = "ERRO";
    falha(QStringLiteral("Concentrador %1 sem resposta na %2").arg(m_config.concentrador, porta()));
}

void ControlePosto::falha(const QString &texto)
{
    // The timers keep running here, so polling goes on and the next valid reply turns the link
    // green again.
    m_conectado = false;
    m_textoStatus = texto;
    for (QString &e : m_estados)
        e = QStringLiteral("FALHA");
    emit mudou();
}

void ControlePosto::conecta()
{
    // Only the change from red to green rewrites the status and emits mudou; repeated valid
    // replies do nothing here.
    if (m_conectado)
        return;
    m_conectado = true;
    m_textoStatus = QStringLiteral("Concentrador %1 conectado na %2").arg(m_config.concentrador, porta());
    emit mudou();
}

void ControlePosto::recebeQuadro(const QByteArray &quadro)
{
    const QByteArray comando = ComandoConcentrador;
    if (comando == ComandoEstados) {
        const std::optional<QByteArray> letras = letrasEstado(quadro);
        if (!letras)
            return; // not the reply awaited: the time-out still runs
        m_timerResposta.stop();
        RespostaConcentrador = quadro;
        for (int i = 0; i < m_bicos.size(); ++i) {
            const int p = m_bicos.at(i).posicao;
            // Positions are 1-based into the state letters. A nozzle whose position falls outside
            // the reply, or whose letter has no text, keeps its previous state.
            if (p >= 1 && p <= letras->size()) {
                const QString texto = textoEstado(letras->at(p - 1));
                if (!texto.isEmpty())
                    m_estados[i] = texto;
            }
        }
        m_conectado = false; // the state line is rewritten below
        conecta();
        return;
    }
    if (comando == ComandoAbastecimento) {
        // The "no fuelling" reply counts as valid: it turns the link green and records nothing.
        if (quadro == RespostaSemAbastecimento) {
            m_timerResposta.stop();
            RespostaConcentrador = quadro;
            conecta();
            return;
        }
        if (quadro.size() != TamanhoQuadroAbastecimento)
            return; // ignored; the time-out still runs
        m_timerResposta.stop();
        RespostaConcentrador = quadro;
        registraAbastecimento(quadro);
    }
}

void ControlePosto::registraAbastecimento(const QByteArray &quadro)
{
    QString erro;
    const std::optional<AbastecimentoQuadro> a = decodificaAbastecimento(quadro, &erro);
    if (!a) {
        // Never decoded, whatever is asked again: logged whole and passed over, so the fuellings
        // after it come.
        corvane::LogSemFalha(QStringLiteral("Posto: quadro não decodificado (%1), passado adiante: %2")
                                 .arg(erro, QString::fromLatin1(quadro)));
        m_textoStatus = QStringLiteral("Quadro de abastecimento não decodificado: passado adiante (ver o log)");
        emit mudou();
        // The 10 ms time-out only frees the next poll, since respostaEsgotada returns early for
        // the advance command.
        EnviaComando(ComandoAvanca, 10);
        return;
    }
    conecta();
    const QDateTime agora = core::agora();
    // Seconds are dropped; only the hour and minute are stored.
    const QTime hora(agora.time().hour(), agora.time().minute());
    int codigo = 0;
    PostoStore::Gravacao g;
    try {
        g = m_store.registra(*a, agora.date(), hora, &codigo, m_antesDoCommit);
    } catch (const ::corvane::db::DatabaseError &e) {
        corvane::LogSemFalha(QStringLiteral("Posto: abastecimento %1 do bico %2 não gravado: %3")
                             .arg(a->numero, a->bico, e.message()));
        // No advance is sent after a database error, so the concentrator reports the same fuelling
        // again on a later poll.
        return;
    }
    if (g == PostoStore::Gravacao::BicoDesconhecido) {
        // A nozzle the station does not know: logged whole and passed over, so the fuellings
        // after it come.
        m_textoStatus = QStringLiteral("Bico %1 não cadastrado: abastecimento %2 passado adiante (ver o log)")
                            .arg(a->bico, a->numero);
        corvane::LogSemFalha(QStringLiteral("Posto: ") + m_textoStatus + QStringLiteral(": ")
                             + QString::fromLatin1(quadro));
        emit mudou();
        EnviaComando(ComandoAvanca, 10);
        return;
    }
    // The hook runs for every result other than an unknown nozzle or a database error.
    if (m_aposGravar)
        m_aposGravar();
    // Only a newly written row reloads the list and emits abastecimentoNovo; any other result
    // reaching here is only acknowledged.
    if (g == PostoStore::Gravacao::Gravado) {
        try {
            const QList<Abastecimento> lista = m_store.pendentes();
            m_pendentes = lista;
        } catch (const ::corvane::db::DatabaseError &e) {
            corvane::LogSemFalha(QStringLiteral("Posto: abastecimentos pendentes ilegíveis: ") + e.message());
        }
        int indice = -1;
        // The index is found by the code that registra returned. If the reload failed or the code
        // is missing, only mudou is emitted.
        for (int i = 0; i < m_pendentes.size(); ++i)
            if (m_pendentes.at(i).codigo == codigo)
                indice = i;
        emit mudou();
        if (indice >= 0)
            emit abastecimentoNovo(indice);
    }
    EnviaComando(ComandoAvanca, 10);
}

QString ControlePosto::textoAbastecimento(const Abastecimento &a)
{
    static const QRegularExpression naoDigito(QStringLiteral("[^0-9]"));
    // Each value is padded and then stripped to digits: 5 gives "5,00", then "005,00", then
    // "00500"; 123.4 gives "123,40", then "12340".
    auto digitos = [](double v) {
        QString t = QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
        return t.rightJustified(6, QLatin1Char('0')).remove(naoDigito);
    };
    return QStringLiteral("Bomba") + QString::number(a.bomba) + QStringLiteral("Bico") + a.bico + QStringLiteral("EI")
        + digitos(a.ei) + QStringLiteral("EF") + digitos(a.ef);
}

void ControlePosto::vendido()
{
    // The sale's store marked its fuelling sold; a recovered sale's fuelling too, though this
    // run never brought it in.
    m_timerAbastecimento.stop();
    CodigoAbastecimento = 0;
    LinhaAbastecimento = -1;
    TextoAbastecimento.clear();
    recarregaPendentes();
    if (m_link.aberto())
        m_timerAbastecimento.start();
}

void ControlePosto::devolvido()
{
    // This clears the open sale's fuelling as vendido does, but leaves polling untouched.
    CodigoAbastecimento = 0;
    LinhaAbastecimento = -1;
    TextoAbastecimento.clear();
    recarregaPendentes();
}

} // namespace corvane::sale::combustivel
