// The sale screen's side of card payment: the program's card client configured when the screen
// is shown, its messages on the message line, and the TEF menu's administrative transaction.
#include "sale/ui/tfrmvenda.h"

#include "app/globais.h"
#include "app/kdialog.h"
#include "app/tfrmmodulo.h"
#include "devices/camadaimpressao.h"
#include "devices/tef/servicotef.h"

namespace corvane::sale {

namespace {

class TelaVendaTEF : public tef::TelaTEF
{
public:
    explicit TelaVendaTEF(TfrmVenda &tela) : m_tela(tela) {}
    void Imprime_display(const QString &texto, const QColor &) override
    {
        m_tela.Imprime_display(texto, CorMensagem::Branco);
    }
    // The "CANCELAR TEF (ESC)" button belongs to the closing panel, which shows it during a
    // card payment of the closing.
    void setCancelarTEFVisivel(bool) override {}

private:
    TfrmVenda &m_tela;
};

// The TEF receipt on the receipt printer.
class ComprovanteTEFRecibo : public tef::ComprovanteTEFImpressao
{
public:
    explicit ComprovanteTEFRecibo(TfrmVenda &tela) : m_tela(tela) {}
    QString imprimir(const QString &, const QString &xTEF, int copias) override
    {
        const QString porta = m_tela.sessao().PortaImpressora;
        // Each copy with the paper fed past the cutter, as one job.
        const QStringList copia = xTEF.split(QLatin1Char('\n')) + QStringList(4, QString());
        QStringList linhas;
        for (int c = 0; c < copias; ++c)
            linhas += copia;
        const QString r = devices::ImprimeTexto(porta, linhas);
        return r == QLatin1String(devices::RespostaOK) ? QString() : r;
    }

private:
    TfrmVenda &m_tela;
};

} // namespace

void TfrmVenda::ConfigurarEasyTEF()
{
    tef::TEFPrincipal &tef = tef::principalTEF();
    if (!m_telaTEF)
        m_telaTEF = std::make_unique<TelaVendaTEF>(*this);
    if (!m_comprovanteTEF)
        m_comprovanteTEF = std::make_unique<ComprovanteTEFRecibo>(*this);
    tef.setTela(m_telaTEF.get());
    tef.setComprovante(m_comprovanteTEF.get());
    tef.setSenhaSupervisor([](const QString &senha) {
        return app::frmmodulo && app::frmmodulo->GerenteLiberou(senha, QStringLiteral("4"));
    });
    tef.setKDialog([](const QString &texto, const QString &titulo, int tipo) { app::KDialog(texto, titulo, tipo); });
    tef.ConfigurarEasyTEF(app::globais().NomeUsuario);
}

void TfrmVenda::EFModoAdministrativo1Click()
{
    if (!m_telaTEF)
        ConfigurarEasyTEF();
    tef::principalTEF().ModoAdministrativo();
}

} // namespace corvane::sale
