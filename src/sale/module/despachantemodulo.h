// One dispatch cycle of the companion order module per tick of the sale screen's tmrModulo:
// the oldest command file of the Comandos folder is read, carried out by the executor and
// answered.
//
// What the companion may rely on:
//  - a command file still locked by its writer is left for a later tick (never waited for);
//  - a command that cannot be read is logged and tried again on the next ticks; after
//    TentativasLeitura failed reads it is answered "ERRO" (tipo -1, the reason) and deleted;
//  - a command carried out is deleted and answered "OK" with its result, unless the command
//    answered itself (orders: "REALIZADA" or "CANCELA"); a command that failed is deleted and
//    answered "ERRO" with the message;
//  - replies are written beside and renamed, never read half-written.
#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <stdexcept>

namespace corvane::sale::modulo {

// A command that failed: its message goes to the companion in the "ERRO" reply.
class ErroComando : public std::runtime_error
{
public:
    explicit ErroComando(const QString &texto) : std::runtime_error(texto.toStdString()), m_texto(texto) {}
    QString texto() const { return m_texto; }

private:
    QString m_texto;
};

struct ResultadoComando
{
    QString mensagem;       // the "OK" reply's mensagem
    bool respondido = false; // the command wrote its own reply: no "OK" follows
};

class ExecutorModulo
{
public:
    virtual ~ExecutorModulo() = default;
    // Carries out command `tipo` with its `texto`; `id` names its order files. Throws
    // ErroComando (or any std::exception) on failure.
    virtual ResultadoComando executa(int tipo, const QString &texto, const QString &id) = 0;
};

class DespachanteModulo
{
public:
    static constexpr int TentativasLeitura = 3;

    DespachanteModulo(QString pastaComandos, ExecutorModulo &executor);
    void setLog(std::function<void(const QString &)> log) { m_log = std::move(log); }
    // Runs after every "ERRO" reply (the sale screen empties its module error text there).
    void setAoErro(std::function<void()> aoErro) { m_aoErro = std::move(aoErro); }

    // One cycle; true when a command was handled (answered or deleted).
    bool tick();

private:
    void log(const QString &texto) const;
    void responde(int tipo, const QString &resposta, const QString &id, const QString &mensagem);

    QString m_pasta;
    ExecutorModulo &m_executor;
    std::function<void(const QString &)> m_log;
    std::function<void()> m_aoErro;
    QHash<QString, int> m_falhas; // failed reads by file
};

} // namespace corvane::sale::modulo
