#include "sale/closing/montagemfechamento.h"

#include "core/formaspgto.h"
#include "app/globais.h"
#include "platform/core/log.h"
#include "app/tfrmmodulo.h"
#include "core/aprovacaosupervisor.h"

namespace corvane::sale {

namespace {

QStringList lista(const std::optional<QStringList> &l) { return l.value_or(QStringList{}); }

std::shared_ptr<MontagemFechamento> &instalada()
{
    static std::shared_ptr<MontagemFechamento> montagem;
    return montagem;
}

} // namespace

MontagemFechamento::MontagemFechamento(core::AprovacaoSupervisor *aprovacao) : m_aprovacao(aprovacao) {}

core::AprovacaoSupervisor *MontagemFechamento::aprovacao() const
{
    if (core::AprovacaoSupervisor *teste = core::aprovacaoInstalada())
        return teste;
    return m_aprovacao;
}

QStringList MontagemFechamento::nomesFormas() const
{
    QStringList nomes;
    if (app::frmmodulo)
        for (const core::FormaPgto &f : app::frmmodulo->tbForma_Pgto())
            nomes << f.Nome;
    if (nomes.isEmpty()) {
        // No payment-form table: the shop's name lists in the table's order.
        const app::Globais &g = app::globais();
        for (const auto *l : {&g.FormasDinheiro, &g.FormasCheque, &g.FormasCartaoCredito, &g.FormasCartaoDebito,
                              &g.FormasConvenio, &g.FormasCrediario})
            nomes << lista(*l);
    }
    return nomes;
}

FamiliasFormas MontagemFechamento::familias() const
{
    const app::Globais &g = app::globais();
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
    const app::Globais &g = app::globais();
    RegrasFechamento::Config cfg;
    cfg.formas = nomesFormas();
    cfg.descAcres = g.DescAcres.isEmpty() ? QStringLiteral("1111") : g.DescAcres;
    cfg.autorizaDescAcres = g.AutorizaDescAcres;
    cfg.habTef = g.HabTEF;
    cfg.formasCartaoCredito = lista(g.FormasCartaoCredito);
    cfg.moduloAtivado = g.ModuloAtivado;
    cfg.casas = g.CasasDecimais;
    return cfg;
}

ConfigFechamento MontagemFechamento::configSequencia(std::function<QDateTime()> relogio) const
{
    const app::Globais &g = app::globais();
    ConfigFechamento cfg;
    cfg.familias = familias();
    cfg.habTef = g.HabTEF;
    cfg.cadastraCred = g.CadastraCred;
    cfg.comprovanteCrediario = g.ComprovanteCrediario;
    cfg.comprovanteCrediarioProduto = g.ComprovanteCrediarioProduto;
    cfg.relogio = std::move(relogio);
    cfg.log = [](const QString &t) { corvane::Log(t); };
    return cfg;
}

MontagemFechamento &montagemFechamento()
{
    if (const std::shared_ptr<MontagemFechamento> &m = instalada())
        return *m;
    static MontagemFechamento semAprovacao;
    return semAprovacao;
}

void instalaMontagemFechamento(std::shared_ptr<MontagemFechamento> montagem)
{
    instalada() = std::move(montagem);
}

} // namespace corvane::sale
