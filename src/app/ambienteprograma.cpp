#include "app/ambienteprograma.h"

#include "app/aprovacaoformulario.h"
#include "app/email.h"
#include "app/globais.h"
#include "app/tfrmmodulo.h"
#include "app/tfrmprincipal.h"
#include "sale/nfce/nfceprograma.h"

#include <QApplication>

namespace corvane::app {

bool ServidorPrograma::disponivel()
{
    return frmmodulo != nullptr;
}

bool ServidorPrograma::conectado()
{
    return globais().ServidorConectado;
}

void ServidorPrograma::conecta()
{
    if (frmmodulo)
        frmmodulo->ConectaBaseServidor();
}

QSqlDatabase ServidorPrograma::conexao()
{
    return frmmodulo ? frmmodulo->Conexao_Servidor() : QSqlDatabase();
}

void ServidorPrograma::desconecta()
{
    if (frmmodulo)
        frmmodulo->DesconectaBaseServidor();
}

core::ConfiguracaoTerminal &AmbientePrograma::terminal()
{
    return globais();
}

core::SessaoLogin &AmbientePrograma::sessao()
{
    return globais();
}

core::EstadoCaixa &AmbientePrograma::caixa()
{
    return globais();
}

QSqlDatabase AmbientePrograma::bancoLocal()
{
    return frmmodulo ? frmmodulo->conexao() : QSqlDatabase();
}

QList<core::FormaPgto> AmbientePrograma::formasPgto()
{
    return frmmodulo ? frmmodulo->tbForma_Pgto() : QList<core::FormaPgto>();
}

core::AprovacaoSupervisor &AmbientePrograma::aprovacao()
{
    return aprovacaoSupervisor();
}

corvane::nfce::TFiscalNFe *AmbientePrograma::componenteNFCe()
{
    return frmmodulo ? &frmmodulo->FiscalNFCe() : nullptr;
}

void AmbientePrograma::configuraNFCe()
{
    if (frmmodulo)
        frmmodulo->ConfigurarNFCe();
}

std::unique_ptr<sale::nfce::NFCePrograma> AmbientePrograma::novoNFCePrograma()
{
    return frmmodulo ? std::make_unique<sale::nfce::NFCePrograma>(*frmmodulo) : nullptr;
}

QString AmbientePrograma::enviaEmail(const QString &titulo, const QString &corpo, const QString &anexo)
{
    return EnviarFEmail(titulo, corpo, anexo);
}

AmbientePrograma &ambientePrograma()
{
    static AmbientePrograma ambiente;
    return ambiente;
}

void AmbientePrograma::retomaVenda()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *principal = qobject_cast<TfrmPrincipal *>(w))
            principal->CarregaSistemaVenda();
}

} // namespace corvane::app
