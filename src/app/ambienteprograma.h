// The back office's view of the running program (backoffice/ambiente.h) over the run's values
// (globais.h) and the data module of the moment (frmmodulo): what it answers is read at each
// call, so it may be made before the data module exists.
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
};

class AmbientePrograma : public backoffice::Ambiente
{
public:
    core::ConfiguracaoTerminal &terminal() override;
    core::SessaoLogin &sessao() override;
    core::EstadoCaixa &caixa() override;
    QSqlDatabase bancoLocal() override;
    QList<core::FormaPgto> formasPgto() override;
    core::AprovacaoSupervisor &aprovacao() override;
    backoffice::ServidorLoja &servidor() override { return m_servidor; }
    corvane::nfce::TFiscalNFe *componenteNFCe() override;
    void configuraNFCe() override;
    std::unique_ptr<sale::nfce::NFCePrograma> novoNFCePrograma() override;
    QString enviaEmail(const QString &titulo, const QString &corpo, const QString &anexo) override;
    void retomaVenda() override;

private:
    ServidorPrograma m_servidor;
};

// The running program's one instance (the composition hands it to the back office).
AmbientePrograma &ambientePrograma();

} // namespace corvane::app
