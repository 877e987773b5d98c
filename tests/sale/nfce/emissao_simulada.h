// The sale's NFC-e issuer as the program makes it (send, store, DANFE), authorised by the local
// tax-authority simulator over HTTPS: a test answers the closing's EmissorNFCeFechamento with
// &emissor and reads what the simulator received. The DANFEs printed are counted, not printed.
#pragma once

#include "../fixture_venda.h"
#include "nota_support.h"

#include "nfce/emission/danfe/fiscalnfedanfce.h"
#include "sale/nfce/store/armazemnfcebanco.h"
#include "sale/nfce/emissornfce.h"
#include "support/sefaz_simulator.h"

#include <QJsonObject>

#include <functional>
#include <memory>

namespace corvane::sale::teste {

struct EmissaoSimulada
{
    test::SefazSimulator sim{::ssltest::arquivo("server.pem"), ::ssltest::arquivo("server.key"),
                             ::ssltest::arquivo("ca.pem")};
    corvane::nfce::TFiscalNFe fiscal;
    corvane::nfce::TFiscalNFeDANFCEFR danfe;
    notateste::LeituraMT leitura;
    std::unique_ptr<nfce::ArmazemNFCeBanco> armazem;
    std::unique_ptr<nfce::EnvioNFCe> envio;
    std::unique_ptr<nfce::EmissorNFCe> emissor;
    int danfes = 0;
    // Where the issuer tells its steps ("AGUARDE... GERANDO NFC-E", ...): the program hands it
    // the sale's message line; unset, they go nowhere.
    std::function<void(const QString &)> mensagem;

    // The terminal of `f` (COD_CAIXA 1), paid in the cash forms `dinheiro`; `moduloAtivado` as
    // the companion order module's terminal; `cartaoCredito` its credit-card forms. The note is
    // issued at the program's clock (the fixture's fixed time); the authority's clock stands at
    // `relogio`, by default the program's, so its documents come out the same on every run; an
    // empty `relogio` leaves the authority on the system's clock. Check pronta() before use.
    EmissaoSimulada(FixtureVenda &f, const QStringList &dinheiro, bool moduloAtivado = false,
                    std::function<QDateTime()> relogio = [] { return core::agora(); },
                    const QStringList &cartaoCredito = {})
    {
        if (relogio) {
            const QDateTime agora = relogio();
            relogioSim = agora.toOffsetFromUtc(agora.offsetFromUtc()).toString(Qt::ISODate);
            sim.setControl(QJsonObject{{QStringLiteral("relogio"), relogioSim}});
        }
        if (::ssltest::pastaCertificados().isEmpty() || !sim.start())
            return;
        const QString ini = f.pasta.path() + QStringLiteral("/FiscalNFeServicos.ini");
        if (!sim.writeServicesIni(ini))
            return;
        notateste::configurarFiscal(fiscal, ini, f.pasta.path());
        danfe.SetFiscalNFe(&fiscal);
        danfe.Driver().Imprimir = [this](const corvane::report::PreparedReport &) { ++danfes; };
        armazem = std::make_unique<nfce::ArmazemNFCeBanco>(f.db, 1);
        nfce::ConfigEnvioNFCe cfg;
        cfg.opcoes.ambiente = ::taHomologacao;
        cfg.opcoes.formas.dinheiro = dinheiro;
        cfg.opcoes.formas.cartaoCredito = cartaoCredito;
        cfg.opcoes.moduloAtivado = moduloAtivado;
        cfg.pergunta = [](const QString &) { return false; };
        cfg.mensagem = [this](const QString &texto) {
            if (mensagem)
                mensagem(texto);
        };
        envio = std::make_unique<nfce::EnvioNFCe>(fiscal, leitura, *armazem, cfg);
        envio->ModuloAtivado = moduloAtivado;
        emissor = std::make_unique<nfce::EmissorNFCe>(*envio, fiscal);
        emissor->impressaoDANFE = [] {
            corvane::nfce::ImpressaoDANFEVenda i;
            i.modelo = QStringLiteral(CORVANE_SOURCE_DIR "/report/DANFeNFCe.fr3");
            return i;
        };
    }
    bool pronta() const { return emissor != nullptr; }
    // The simulator's controls `c`, its clock kept where the constructor set it.
    void controla(QJsonObject c)
    {
        if (!relogioSim.isEmpty())
            c.insert(QStringLiteral("relogio"), relogioSim);
        sim.setControl(c);
    }
    QString relogioSim; // the authority's clock (ISO), empty on the system's
};

} // namespace corvane::sale::teste
