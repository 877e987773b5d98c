// The one place where the windows and steps that other parts of the program bring plug into
// the sale screen.
//
// The sale screen and the sale session never create those windows themselves: they ask this
// registry. Each part that brings a window registers it here when the program starts (the
// product search, the closing panel, the cancellations, the till windows, ...) as one of:
// - a command of the keyboard map (registraComando): its key, button or menu item runs it;
// - a step of the screen (PassoTela) at one of its moments (MomentoTela), or a step of the
//   session (sale/core/pontosvenda.h) at one of the session's moments: every step registered
//   at a moment runs there, in the order of registration;
// - the answer to a question the sale asks (responde<Pergunta>): one per question.
// Nothing here is a named slot: a new behaviour registers at an existing moment, or adds a
// moment, a command or a question. Until something is registered the sale goes on as the
// comments say, and a command whose window is not there only writes a line to the log.
#pragma once

#include "sale/core/mapateclas.h"
#include "sale/core/pontosvenda.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace corvane::sale {

class TfrmVenda;

// The moments of the sale screen where a step that another part brings runs.
enum class MomentoTela {
    // The showing, while the till is closed (the till opening window).
    AberturaCaixa,
    // The showing: the unfinished sale left by a stop (its recovery).
    RecuperacaoVenda,
    // The showing: the certificate expiry warning.
    Certificado,
    // The showing, when the till's day has passed (its closing; the screen then closes).
    DiaCaixaMudou,
    // One tick of the companion order module (tmrModulo); never during a sale step.
    TickModulo,
    // The showing, right after the recovery: the terminal's attendance mode (the fuel panel).
    Atendimento,
    // The end of a stored sale, once the screen was emptied for the next one.
    VendaGravada,
    // The open coupon was cancelled (F4, or the recovery's cancellation) and the screen emptied.
    CupomAbertoCancelado,
    // A stored coupon was cancelled (its number in the session's NumeroCupom).
    CupomFechadoCancelado,
};

// A step of the screen that another part brings.
class PassoTela
{
public:
    virtual ~PassoTela() = default;
    virtual void executa(TfrmVenda &tela) = 0;
};

// The reprint of a stored NFC-e's DANFE by coupon number (empty: the last coupon); true when
// sent to print. Unanswered: the data module's NFC-e component and DANFE printer.
struct ReimpressaoCupom
{
    using Assinatura = bool(const QString &numero);
};

class JanelasVenda
{
public:
    // A command of the keyboard map whose work belongs to another part (the windows of the
    // product search, closing panel, cancellations, till, reports, imports, TEF, ...).
    void registraComando(Comando comando, std::function<void(TfrmVenda &tela)> acao);
    bool temComando(Comando comando) const;
    // Runs the registered action; false when none is registered.
    bool executaComando(Comando comando, TfrmVenda &tela) const;

    // Steps of the screen.
    void registraPasso(MomentoTela momento, std::shared_ptr<PassoTela> passo);
    void registraPasso(MomentoTela momento, std::function<void(TfrmVenda &tela)> passo);
    bool temPasso(MomentoTela momento) const;
    // Runs the steps of `momento`; the number that ran.
    int executaPassos(MomentoTela momento, TfrmVenda &tela) const;

    // Steps and questions of the session (forwarded to pontosSessao()).
    void registraPasso(MomentoSessao momento, std::shared_ptr<PassoSessao> passo)
    {
        pontosSessao().registraPasso(momento, std::move(passo));
    }
    void registraPasso(MomentoSessao momento, std::function<void(SessaoVenda &sessao)> passo)
    {
        pontosSessao().registraPasso(momento, std::move(passo));
    }
    template <class Pergunta>
    void responde(std::function<typename Pergunta::Assinatura> resposta)
    {
        pontosSessao().responde<Pergunta>(std::move(resposta));
    }
    template <class Pergunta>
    std::function<typename Pergunta::Assinatura> resposta() const
    {
        return pontosSessao().resposta<Pergunta>();
    }

    // Removes everything registered, the session's too (tests).
    void limpa();

private:
    QHash<int, std::function<void(TfrmVenda &)>> m_comandos;
    QHash<int, QList<std::shared_ptr<PassoTela>>> m_passos;
};

// The registry of the running program.
JanelasVenda &janelasVenda();

} // namespace corvane::sale
