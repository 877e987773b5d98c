// The sale's and the back office's view of the running program (sale/ambientevenda.h,
// backoffice/ambiente.h) over the run's values (globais.h) and the data module of the moment
// (frmmodulo): what it answers is read at each call, so it may be made before the data module
// exists.
#pragma once

#include "backoffice/ambiente.h"

namespace corvane::app {

class ServidorPrograma : public backoffice::ServidorLoja
{
public:
    bool disponivel() override;
    bool conectado() override;
    void conecta() override;
    QSqlDatabase conexao() override;
    void desconecta() override;
    QString codifica(const QString &tabela) override;
};

class AmbientePrograma : public backoffice::Ambiente
{
public:
    const core::ConfiguracaoTerminal &terminal() const override;
    void setTipoImpressora(int tipo) override;
    void setIdentificaVendedor(int identifica) override;
    core::SessaoLogin &sessao() override;
    core::EstadoCaixa &caixa() override;
    int modoNFCe() const override;
    void setModoNFCe(int modo) override;
    QSqlDatabase bancoLocal() override;
    QList<core::FormaPgto> formasPgto() override;
    core::AprovacaoSupervisor &aprovacao() override;
    bool gerenteLiberou(const QString &senha, const QString &nivel) override;
    sale::ServidorLoja &servidor() override { return m_servidor; }
    corvane::nfce::TFiscalNFe *componenteNFCe() override;
    void configuraNFCe() override;
    QString recusaConfiguracaoNFCe() override;
    corvane::nfce::TFiscalNFeDANFCEFR *danfeNFCe() override;
    void carregaDadosEmitente() override;
    bool trocaOperador(QWidget *dono) override;
    sale::nfce::NFCePrograma *nfcePrograma() override;
    std::unique_ptr<sale::nfce::NFCePrograma> novoNFCePrograma() override;
    devices::Balanca *balanca() override;
    void setBalanca(std::unique_ptr<devices::Balanca> balanca) override;
    QString enviaEmail(const QString &titulo, const QString &corpo, const QString &anexo) override;
    void retomaVenda() override;

    // Releases what the run made over the data module (the NFC-e object and the connections it
    // holds): the start-up's end calls it before the data module goes, the composition before
    // the application and its database driver go. The next call of nfcePrograma makes a new one.
    void libera();

    AmbientePrograma();
    ~AmbientePrograma() override;

private:
    ServidorPrograma m_servidor;
    std::unique_ptr<sale::nfce::NFCePrograma> m_nfce;
};

} // namespace corvane::app
