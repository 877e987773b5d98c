// The emission component TFiscalNFe as the owner of the web services: the bridge between the
// component's configuration, security facade, services table, notes, saving and error raising
// and the frame's TDFeWebServiceOwner. InstalarWebServices puts a TWebServices over it into the
// component, which owns it from then on.
#pragma once

#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/webservices/fiscalnfewebservices.h"

#include <memory>
#include <vector>

namespace corvane::nfce {

class TFiscalNFeWebServicesOwner : public TDFeWebServiceOwner
{
public:
    explicit TFiscalNFeWebServicesOwner(TFiscalNFe &fiscal);
    ~TFiscalNFeWebServicesOwner() override;

    TConfiguracoesNFe &Configuracoes() override { return m_fiscal.Configuracoes(); }
    TDFeSSL &SSL() override { return m_fiscal.SSL(); }
    int QuantidadeNotas() override { return m_fiscal.NotasFiscais().Count(); }
    TNotaFiscalWebService &Nota(int index) override;
    void FazerLog(const QString &Msg, bool &Tratado) override { m_fiscal.FazerLog(Msg, Tratado); }
    void GerarException(const QString &Msg, const std::exception *E) override { m_fiscal.GerarException(Msg, E); }
    bool Gravar(const QString &NomeArquivo, const QString &ConteudoXML, const QString &aPath,
                bool ConteudoEhUTF8, bool Sincronizar) override
    {
        return m_fiscal.Gravar(NomeArquivo, ConteudoXML, aPath, ConteudoEhUTF8, Sincronizar);
    }
    QString GetNameSpaceURI() const override { return m_fiscal.GetNameSpaceURI(); }
    void SetStatus(TStatusFiscalNFe status) override { m_fiscal.SetStatus(status); }
    void LerServicoDeParams(TLayOut LayOut, double &Versao, QString &URL, QString &Servico,
                            QString &SoapAction) override
    {
        m_fiscal.LerServicoDeParams(LayOut, Versao, URL, Servico, SoapAction);
    }
    void LerServicoDeParams(const QString &ModeloDFe, const QString &UF, TTipoAmbiente TipoAmbiente,
                            const QString &NomeServico, double &Versao, QString &URL, QString &Servico,
                            QString &SoapAction) override
    {
        m_fiscal.Servicos().LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, Servico,
                                               SoapAction);
    }
    QString LerVersaoDeParams(TLayOut LayOut) override { return m_fiscal.Servicos().LerVersaoDeParams(LayOut); }
    TEventoNFe *EventoNFe() override { return &m_fiscal.EventoNFe(); }
    TFiscalDFeOnTransmit OnTransmit() const override { return m_fiscal.OnTransmit; }
    TFiscalDFeOnTransmitError OnTransmitError() const override { return m_fiscal.OnTransmitError; }
    bool EhAutorizacao(TVersaoDF AVersao, TModeloDF AModelo, int AUFCodigo) const override
    {
        return TFiscalNFe::EhAutorizacao(AVersao, AModelo, AUFCodigo);
    }

private:
    class NotaPonte;
    TFiscalNFe &m_fiscal;
    std::vector<std::unique_ptr<NotaPonte>> m_notas;
};

// Creates the web services over the component and installs them (TFiscalNFe::SetWebServices).
// The answer stays valid as long as the component keeps them.
TWebServices &InstalarWebServices(TFiscalNFe &fiscal);

} // namespace corvane::nfce
