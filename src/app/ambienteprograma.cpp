/*
 * Answers the sale's and the back office's questions about the running program by reading the
 * run's values (globais()) and the data module frmmodulo at each call. Every member that uses
 * frmmodulo checks it for null first, and then does nothing or answers an empty database, an empty
 * list, nullptr, false or an empty text. The only state kept here is the server view and the NFC-e
 * object, which nfcePrograma makes on demand and libera drops.
 */
#include "app/ambienteprograma.h"

#include "app/aprovacaoformulario.h"
#include "app/email.h"
#include "app/globais.h"
#include "app/tfrmmodulo.h"
#include "app/tfrmprincipal.h"
#include "app/tfrmsenha.h"
#include "platform/ui/dialogservice.h"
#include "sale/nfce/nfceprograma.h"

#include <QApplication>

namespace corvane::app {

bool ServidorPrograma::disponivel()
{
    // Available exactly while the data module exists; conectado reads the flag in the run's values
    // instead.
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

QString ServidorPrograma::codifica(const QString &tabela)
{
    return frmmodulo ? frmmodulo->codifica(tabela) : QString();
}

AmbientePrograma::AmbientePrograma() = default;
AmbientePrograma::~AmbientePrograma() = default;

void AmbientePrograma::libera()
{
    // nfcePrograma builds a new object on its next call if the data module still exists.
    m_nfce.reset();
}

const core::ConfiguracaoTerminal &AmbientePrograma::terminal() const
{
    // The same globais() object is handed out as the terminal's configuration here and as the
    // login session and cash state below, so it must derive from all three types.
    return globais();
}

void AmbientePrograma::setTipoImpressora(int tipo)
{
    core::defineTipoImpressora(globais(), tipo);
}

void AmbientePrograma::setIdentificaVendedor(int identifica)
{
    globais().IdentificaVendedor = identifica;
}

core::SessaoLogin &AmbientePrograma::sessao()
{
    return globais();
}

core::EstadoCaixa &AmbientePrograma::caixa()
{
    return globais();
}

int AmbientePrograma::modoNFCe() const
{
    return globais().ModoNFCe;
}

void AmbientePrograma::setModoNFCe(int modo)
{
    globais().ModoNFCe = modo;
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

bool AmbientePrograma::gerenteLiberou(const QString &senha, const QString &nivel)
{
    // False without a data module, so no manager approval can be given before it exists.
    return frmmodulo && frmmodulo->GerenteLiberou(senha, nivel);
}

corvane::nfce::TFiscalNFe *AmbientePrograma::componenteNFCe()
{
    // nullptr while there is no data module, so callers must check before using the component.
    return frmmodulo ? &frmmodulo->FiscalNFCe() : nullptr;
}

void AmbientePrograma::configuraNFCe()
{
    if (frmmodulo)
        frmmodulo->ConfigurarNFCe();
}

QString AmbientePrograma::recusaConfiguracaoNFCe()
{
    return frmmodulo ? frmmodulo->RecusaConfiguracaoNFCe() : QString();
}

corvane::nfce::TFiscalNFeDANFCEFR *AmbientePrograma::danfeNFCe()
{
    return frmmodulo ? &frmmodulo->FiscalDANFENFCe() : nullptr;
}

void AmbientePrograma::carregaDadosEmitente()
{
    if (frmmodulo)
        frmmodulo->CarregaDadosEmitente();
}

bool AmbientePrograma::trocaOperador(QWidget *dono)
{
    Globais &g = globais();
    // LoginOk is cleared before the form opens, so only a login confirmed by this form counts and
    // an earlier success cannot carry over.
    g.ModoLogin = QStringLiteral("001");
    g.LoginOk = false;
    Tfrmsenha senha(dono);
    ui::dialogs().exec(senha);
    return g.LoginOk;
}

sale::nfce::NFCePrograma *AmbientePrograma::nfcePrograma()
{
    // Made on first use and then kept; while there is no data module nothing is made and nullptr
    // is answered, so a later call can still make it.
    if (!m_nfce && frmmodulo)
        m_nfce = std::make_unique<sale::nfce::NFCePrograma>(*this);
    return m_nfce.get();
}

std::unique_ptr<sale::nfce::NFCePrograma> AmbientePrograma::novoNFCePrograma()
{
    // Unlike nfcePrograma, each call makes a fresh object that the caller owns; nothing is kept
    // here.
    return frmmodulo ? std::make_unique<sale::nfce::NFCePrograma>(*this) : nullptr;
}

devices::Balanca *AmbientePrograma::balanca()
{
    return frmmodulo ? &frmmodulo->balanca() : nullptr;
}

void AmbientePrograma::setBalanca(std::unique_ptr<devices::Balanca> balanca)
{
    if (frmmodulo)
        frmmodulo->setBalanca(std::move(balanca));
}

QString AmbientePrograma::enviaEmail(const QString &titulo, const QString &corpo, const QString &anexo)
{
    return EnviarFEmail(titulo, corpo, anexo);
}

void AmbientePrograma::retomaVenda()
{
    // Each top-level TfrmPrincipal found reloads its sale screen; with none open, nothing happens.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *principal = qobject_cast<TfrmPrincipal *>(w))
            principal->CarregaSistemaVenda();
}

} // namespace corvane::app
