// The sale's and the back office's environment as a test hands it to them, without the program:
// a terminal configuration, a login session and a till state of its own (public values the test
// sets and reads), the payment forms it lists, the approval the test installed
// (core::UsaAprovacao; refused without one) and no data module — no local database, no scale
// and no shop server unless the test gives them, no NFC-e component — as the program answers
// before its data module exists. The e-mail and the return to the sale are
// recorded instead of done. While it lives, the devices (the printer layer, the card receipts'
// records) read its values, as the program's composition has them read the program's.
#pragma once

#include "backoffice/ambiente.h"
#include "core/aprovacaosupervisor.h"
#include "devices/scale/balanca.h"
#include "platform/database/erro.h"
#include "sale/nfce/nfceprograma.h"
#include "sale/store/dispositivosvenda.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace corvane::test {

// The run's values as the test sets them: the terminal's configuration, the login session, the
// till's state and the run's NFC-e mode.
struct ValoresAmbiente : core::ConfiguracaoTerminal, core::SessaoLogin, core::EstadoCaixa
{
    int ModoNFCe = 1;              // 1 issues NFC-e, 0 only non-fiscal receipts
    bool ServidorConectado = false; // what the shop server answers to conectado()
};

class AmbienteTeste : public backoffice::Ambiente, public ValoresAmbiente
{
public:
    // The shop server on the connection the test gave (`conexaoServidor`; unavailable without
    // one): conecta opens it, conexao opens it again after desconecta closed it, as the data
    // module's do; the codes are what `codigosServidor` answers ("" without).
    class Servidor : public sale::ServidorLoja
    {
    public:
        explicit Servidor(AmbienteTeste &a) : m_a(a) {}
        bool disponivel() override { return m_a.conexaoServidor.isValid(); }
        bool conectado() override { return m_a.ServidorConectado; }
        void conecta() override
        {
            QSqlDatabase &c = m_a.conexaoServidor;
            if (!c.isValid())
                return;
            if (!c.isOpen() && !c.open())
                throw db::DatabaseError(c.lastError().text());
            m_a.ServidorConectado = true;
        }
        QSqlDatabase conexao() override
        {
            QSqlDatabase &c = m_a.conexaoServidor;
            if (c.isValid() && !c.isOpen() && m_a.ServidorConectado)
                c.open();
            return c;
        }
        void desconecta() override
        {
            if (m_a.conexaoServidor.isOpen())
                m_a.conexaoServidor.close();
        }
        QString codifica(const QString &tabela) override
        {
            return m_a.codigosServidor ? m_a.codigosServidor(tabela) : QString();
        }

    private:
        AmbienteTeste &m_a;
    };

    AmbienteTeste() { sale::instalaFontesDispositivos(*this); }
    ~AmbienteTeste() override { sale::retiraFontesDispositivos(); }
    AmbienteTeste(const AmbienteTeste &) = delete;
    AmbienteTeste &operator=(const AmbienteTeste &) = delete;

    QSqlDatabase banco;                 // what bancoLocal answers [invalid]
    QList<core::FormaPgto> formas;      // what formasPgto answers [none]
    std::function<bool(QWidget *)> login; // answers trocaOperador [refused]
    QString falhaEmail;                 // what enviaEmail answers ["" sent]
    QStringList emails;                 // titles of the e-mails sent
    int retomadas = 0;                  // times the sale entry was started again
    // The data module's scale: none unless the test gives one; setBalanca replaces only a
    // scale the test gave.
    std::unique_ptr<devices::Balanca> balancaModulo;
    // The shop server's connection [none: unavailable] and its next codes by table [none].
    QSqlDatabase conexaoServidor;
    std::function<QString(const QString &)> codigosServidor;

    const core::ConfiguracaoTerminal &terminal() const override { return *this; }
    void setTipoImpressora(int tipo) override { core::defineTipoImpressora(*this, tipo); }
    void setIdentificaVendedor(int identifica) override { IdentificaVendedor = identifica; }
    core::SessaoLogin &sessao() override { return *this; }
    core::EstadoCaixa &caixa() override { return *this; }
    int modoNFCe() const override { return ModoNFCe; }
    void setModoNFCe(int modo) override { ModoNFCe = modo; }
    QSqlDatabase bancoLocal() override { return banco; }
    QList<core::FormaPgto> formasPgto() override { return formas; }
    core::AprovacaoSupervisor &aprovacao() override
    {
        core::AprovacaoSupervisor *instalada = core::aprovacaoInstalada();
        return instalada ? *instalada : m_recusa;
    }
    // The supervisor's password the till accepts; empty, none.
    QString SenhaGerente;
    bool gerenteLiberou(const QString &senha, const QString &) override
    {
        return !SenhaGerente.isEmpty() && senha == SenhaGerente;
    }
    sale::ServidorLoja &servidor() override { return m_servidor; }
    corvane::nfce::TFiscalNFe *componenteNFCe() override { return nullptr; }
    void configuraNFCe() override {}
    QString recusaConfiguracaoNFCe() override { return QString(); }
    corvane::nfce::TFiscalNFeDANFCEFR *danfeNFCe() override { return nullptr; }
    void carregaDadosEmitente() override {}
    sale::nfce::NFCePrograma *nfcePrograma() override { return nullptr; }
    std::unique_ptr<sale::nfce::NFCePrograma> novoNFCePrograma() override { return nullptr; }
    bool trocaOperador(QWidget *dono) override
    {
        ModoLogin = QStringLiteral("001");
        LoginOk = login ? login(dono) : false;
        return LoginOk;
    }
    devices::Balanca *balanca() override { return balancaModulo.get(); }
    void setBalanca(std::unique_ptr<devices::Balanca> balanca) override
    {
        if (balancaModulo)
            balancaModulo = std::move(balanca);
    }
    QString enviaEmail(const QString &titulo, const QString &, const QString &) override
    {
        emails << titulo;
        return falhaEmail;
    }
    void retomaVenda() override { ++retomadas; }

private:
    core::AprovacaoPorFuncao m_recusa{nullptr};
    Servidor m_servidor{*this};
};

} // namespace corvane::test
