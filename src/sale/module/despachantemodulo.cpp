/*
 * Handles one command per tick. proximoComando picks the file, a locked file is left alone,
 * leComando parses it and the executor carries it out; the file is deleted before its reply is
 * written. m_falhas counts failed reads per path and is cleared after a good read or when the file
 * is given up. Every reply goes through responde, which logs a failed write.
 */
#include "sale/module/despachantemodulo.h"

#include "sale/module/arquivosmodulo.h"

#include <QFile>

namespace corvane::sale::modulo {

DespachanteModulo::DespachanteModulo(QString pastaComandos, ExecutorModulo &executor)
    : m_pasta(std::move(pastaComandos)), m_executor(executor)
{
}

void DespachanteModulo::log(const QString &texto) const
{
    if (m_log)
        m_log(texto);
}

void DespachanteModulo::responde(int tipo, const QString &resposta, const QString &id, const QString &mensagem)
{
    QString erro;
    if (!Responde_Modulo(m_pasta, tipo, resposta, id, mensagem, &erro))
        log(QStringLiteral("Erro ao gerar Erro(kkk): ") + erro);
    // m_aoErro runs for every "ERRO" reply, even one whose file could not be written.
    if (resposta == QLatin1String("ERRO") && m_aoErro)
        m_aoErro();
}

bool DespachanteModulo::tick()
{
    const QString arquivo = proximoComando(m_pasta);
    if (arquivo.isEmpty())
        return false;
    if (ArquivoEmUso(arquivo))
        return false; // still being written: the next tick
    const QString id = idComando(arquivo);
    QString erro;
    const std::optional<ComandoModulo> c = leComando(arquivo, &erro);
    if (!c) {
        log(QStringLiteral("Erro operacional -1: ") + erro);
        // With TentativasLeitura 3, the first two failures return false and leave the file in
        // place; the third deletes it and answers with tipo -1.
        if (++m_falhas[arquivo] < TentativasLeitura)
            return false;
        m_falhas.remove(arquivo);
        QFile::remove(arquivo);
        responde(-1, QStringLiteral("ERRO"), id, erro);
        return true;
    }
    m_falhas.remove(arquivo);
    ResultadoComando r;
    try {
        r = m_executor.executa(c->tipo, c->texto, id);
    } catch (const ErroComando &e) {
        log(QStringLiteral("Erro Modulo modulo: Comando(%1) ").arg(c->tipo) + e.texto());
        QFile::remove(arquivo);
        responde(c->tipo, QStringLiteral("ERRO"), id, e.texto());
        return true;
    } catch (const std::exception &e) {
        const QString texto = QString::fromUtf8(e.what());
        log(QStringLiteral("Erro Modulo modulo: Comando(%1) ").arg(c->tipo) + texto);
        QFile::remove(arquivo);
        responde(c->tipo, QStringLiteral("ERRO"), id, texto);
        return true;
    }
    // A file that is already gone counts as deleted. One still present after a failed remove gets
    // an "ERRO" reply instead of "OK", although the command ran.
    if (!QFile::remove(arquivo) && QFile::exists(arquivo)) {
        log(QStringLiteral("Erro Modulo modulo: comando %1 não apagado").arg(arquivo));
        responde(c->tipo, QStringLiteral("ERRO"), id, QStringLiteral("Comando não apagado."));
        return true;
    }
    if (!r.respondido)
        responde(c->tipo, QStringLiteral("OK"), id, r.mensagem);
    return true;
}

} // namespace corvane::sale::modulo
