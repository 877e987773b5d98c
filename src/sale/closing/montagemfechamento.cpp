/*
 * Builds, from the terminal's configuration and payment forms, the closing panel's rules, the
 * closing sequence's configuration and the objects a closing works with, and keeps one assembly
 * installed for the run. Every configuration method reads through terminalDe, which falls back to
 * one empty configuration when no environment was given, so an assembly built with no arguments
 * still answers. The printer and card factories return objects the caller owns; servicos and
 * emissorNota hand out pointers they do not own. instalada holds the installed assembly;
 * instalaMontagemFechamento replaces it, and montagemFechamento returns it or a default one.
 */
#include "sale/closing/montagemfechamento.h"

#include "core/formaspgto.h"
#include "platform/core/log.h"
#include "sale/ambientevenda.h"
#include "core/aprovacaosupervisor.h"
#include "sale/store/gravacaofechamento.h"
#include "sale/store/sequenciastore.h"
#include "devices/tef/principaltef.h"
#include "devices/tef/servicotef.h"
#include "sale/closing/cartaotef.h"
#include "sale/closing/impressoracamada.h"

#include <QTimer>

namespace corvane::sale {

namespace {

// An absent list reads as an empty one, so callers can append or assign it without checking.
QStringList lista(const std::optional<QStringList> &l) { return l.value_or(QStringList{}); }

std::shared_ptr<MontagemFechamento> &instalada()
{
    // A function-local static, built on first call, shared by montagemFechamento and
    // instalaMontagemFechamento.
    static std::shared_ptr<MontagemFechamento> montagem;
    return montagem;
}

// The terminal's configuration; an assembly given none reads an empty one.
const core::ConfiguracaoTerminal &terminalDe(AmbienteVenda *ambiente)
{
    // Built once and kept for the run, so the reference returned stays valid.
    static const core::ConfiguracaoTerminal semTerminal;
    return ambiente ? ambiente->terminal() : semTerminal;
}

} // namespace

MontagemFechamento::MontagemFechamento(AmbienteVenda *ambiente, core::AprovacaoSupervisor *aprovacao,
                                       NotaFechamento *nota)
    : m_ambiente(ambiente), m_aprovacao(aprovacao), m_nota(nota)
{
}

core::AprovacaoSupervisor *MontagemFechamento::aprovacao() const
{
    // An installed approval takes precedence even over the one given to the constructor.
    if (core::AprovacaoSupervisor *teste = core::aprovacaoInstalada())
        return teste;
    return m_aprovacao;
}

ServicosFechamento MontagemFechamento::servicos(GravacaoFechamentoFirebird &loja, ImpressoraFechamento *impressora,
                                                ClienteCartao *cartao, EmissorDocumento *documento,
                                                OperadorFechamento *operador) const
{
    ServicosFechamento s;
    s.impressora = impressora;
    s.cartao = cartao;
    s.documento = documento;
    // The same store object fills three roles: gravacao, registro and juncao all point at `loja`.
    s.gravacao = &loja;
    s.registro = &loja;
    s.operador = operador;
    s.juncao = &loja;
    return s;
}

QStringList MontagemFechamento::nomesFormas() const
{
    QStringList nomes;
    if (m_ambiente)
        for (const core::FormaPgto &f : m_ambiente->formasPgto())
            nomes << f.Nome;
    // The configuration lists are read only when the table gave no names. Their order here (cash,
    // cheque, credit, debit, agreement, store credit) differs from the order familias fills.
    // Example: no table, FormasDinheiro {"DINHEIRO"}, FormasCheque absent gives ["DINHEIRO",
    // ...the later lists].
    if (nomes.isEmpty()) {
        // No payment-form table: the shop's name lists in the table's order.
        const core::ConfiguracaoTerminal &g = terminalDe(m_ambiente);
        for (const auto *l : {&g.FormasDinheiro, &g.FormasCheque, &g.FormasCartaoCredito, &g.FormasCartaoDebito,
                              &g.FormasConvenio, &g.FormasCrediario})
            nomes << lista(*l);
    }
    return nomes;
}

FamiliasFormas MontagemFechamento::familias() const
{
    const core::ConfiguracaoTerminal &g = terminalDe(m_ambiente);
    FamiliasFormas f;
    f.dinheiro = lista(g.FormasDinheiro);
    f.convenio = lista(g.FormasConvenio);
    f.cartaoDebito = lista(g.FormasCartaoDebito);
    f.cartaoCredito = lista(g.FormasCartaoCredito);
    f.cheque = lista(g.FormasCheque);
    f.crediario = lista(g.FormasCrediario);
    return f;
}

RegrasFechamento::Config MontagemFechamento::configPainel() const
{
    const core::ConfiguracaoTerminal &g = terminalDe(m_ambiente);
    RegrasFechamento::Config cfg;
    cfg.formas = nomesFormas();
    // An empty DescAcres becomes "1111": each of the four adjustment kinds is allowed, since
    // RegrasFechamento::permitido reads the character at the kind's index.
    cfg.descAcres = g.DescAcres.isEmpty() ? QStringLiteral("1111") : g.DescAcres;
    cfg.autorizaDescAcres = g.AutorizaDescAcres;
    cfg.habTef = g.HabTEF;
    cfg.formasCartaoCredito = lista(g.FormasCartaoCredito);
    cfg.moduloAtivado = g.ModuloAtivado;
    cfg.casas = g.CasasDecimais;
    return cfg;
}

ConfigFechamento MontagemFechamento::configSequencia() const
{
    const core::ConfiguracaoTerminal &g = terminalDe(m_ambiente);
    ConfigFechamento cfg;
    cfg.familias = familias();
    cfg.habTef = g.HabTEF;
    cfg.cadastraCred = g.CadastraCred;
    cfg.comprovanteCrediario = g.ComprovanteCrediario;
    cfg.comprovanteCrediarioProduto = g.ComprovanteCrediarioProduto;
    cfg.log = [](const QString &t) { corvane::Log(t); };
    return cfg;
}

std::unique_ptr<ImpressoraFechamento> MontagemFechamento::impressora(const QString &porta) const
{
    return std::make_unique<ImpressoraCamada>(porta, terminalDe(m_ambiente).TipoImpressora);
}

std::unique_ptr<ClienteCartao> MontagemFechamento::cartao(tef::TEFPrincipal &tef) const
{
    return std::make_unique<ClienteCartaoTEF>(tef);
}

std::unique_ptr<ClienteCartao> MontagemFechamento::cartaoPendente() const
{
    tef::TEFPrincipal &tef = tef::principalTEF();
    // The lambda keeps a reference to the TEF object, so the sequence number is read when the
    // client asks for it, not when it is built.
    return std::make_unique<ClienteCartaoTEF>(&tef.EasyTEF(), [&tef] { return tef.GetSequencial(); });
}

EmissorDocumento *MontagemFechamento::emissorNota(std::function<void(const QString &)> mensagem) const
{
    return m_nota ? m_nota->emissor(std::move(mensagem)) : nullptr;
}

std::optional<QString> MontagemFechamento::proximoNumeroCupom(QSqlDatabase db, int digitos) const
{
    QString erro;
    // The error text is dropped; any failure to read the sequence comes back as nullopt.
    const std::optional<qint64> n = SequenciaStore(db).ProximaSequencia(&erro);
    if (!n)
        return std::nullopt;
    // Example: n 42 with digitos 6 gives "000042"; a number longer than `digitos` is not cut, so
    // 1234567 stays seven digits.
    return QString::number(*n).rightJustified(digitos, QLatin1Char('0'));
}

void MontagemFechamento::notaAutorizadaOnline() const
{
    NotaFechamento *nota = m_nota;
    // The check runs now, but the transmission is queued with a zero timer, so it starts only once
    // control returns to the event loop and the caller finishes first.
    if (nota && nota->contingenciasAEnviar())
        QTimer::singleShot(0, [nota] { nota->transmiteContingencias(); });
}

MontagemFechamento &montagemFechamento()
{
    if (const std::shared_ptr<MontagemFechamento> &m = instalada())
        return *m;
    // Used when nothing is installed: no environment, no approval and no note, so configuration
    // reads come back empty and no note can be issued.
    static MontagemFechamento semAprovacao;
    return semAprovacao;
}

void instalaMontagemFechamento(std::shared_ptr<MontagemFechamento> montagem)
{
    // Passing nullptr clears the slot, and montagemFechamento falls back to the default assembly.
    instalada() = std::move(montagem);
}

} // namespace corvane::sale
