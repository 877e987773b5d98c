// TFiscalNFe: the one object through which the system issues NF-e/NFC-e. It owns the NF-e
// configuration, the note list, the event batch, the QR-code builder and (once installed) the web
// services; it sends batches of notes and events, queries, cancels and voids notes, and reports
// its progress through Status/OnStatusChange.
//
// Web-service calls go through IWebServicesNFe (TWebServices in the program, a double in tests),
// installed with SetWebServices; an operation that needs them before that raises.
#pragma once

#include "nfce/emission/component/eventonfe.h"
#include "nfce/emission/component/fiscaldfe.h"
#include "nfce/emission/component/fiscalnfeexception.h"
#include "nfce/emission/component/idanfenfe.h"
#include "nfce/emission/component/iwebservicesnfe.h"
#include "nfce/emission/component/notasfiscais.h"
#include "nfce/emission/qrcode/qrcodenfce.h"
#include "core/decimal4.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace corvane::nfce {

using core::Decimal4;

class TFiscalNFe : public TFiscalDFe
{
public:
    // Batch limits of the authorisation and event services.
    static constexpr int MaxNotasLote = 50;
    static constexpr int MaxEventosLote = 20;

    TFiscalNFe();
    ~TFiscalNFe() override;

    TConfiguracoesNFe &Configuracoes() { return GetConfiguracoes(); }
    const TConfiguracoesNFe &Configuracoes() const
    {
        return static_cast<const TConfiguracoesNFe &>(TFiscalDFe::Configuracoes());
    }
    TConfiguracoesNFe &GetConfiguracoes()
    {
        return static_cast<TConfiguracoesNFe &>(TFiscalDFe::Configuracoes());
    }

    TNotasFiscais &NotasFiscais() { return *m_notasFiscais; }
    TEventoNFe &EventoNFe() { return *m_eventoNFe; }
    QrCodeNFCe &QrCode() { return *m_qrCode; }

    // The web services; null until installed. Owned.
    IWebServicesNFe *WebServices() const { return m_webServices.get(); }
    void SetWebServices(std::unique_ptr<IWebServicesNFe> webServices);

    // The attached DANFE printer (not owned; null when none).
    IDANFeNFe *DANFE() const { return m_danfe; }
    void SetDANFE(IDANFeNFe *danfe) { m_danfe = danfe; }

    // What the component is doing. SetStatus stores a new value and calls OnStatusChange (an
    // equal value does nothing).
    TStatusFiscalNFe Status() const { return m_status; }
    void SetStatus(TStatusFiscalNFe stNewStatus);
    TNotifyEvent OnStatusChange;

    // Operations (true on success; failures raise, see fiscalnfe.cpp).
    bool Enviar(int ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);
    bool Enviar(const QString &ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);
    bool EnviarEvento(int idLote);
    bool Cancelamento(const QString &AJustificativa, int ALote = 0);
    // Queries the key, or every loaded note. True only when every query got an authorised or
    // cancelled answer; WebServices' Consulta results tell the rest.
    bool Consultar(const QString &AChave = QString());
    // True only when the authority voided the range.
    bool Inutilizar(const QString &ACNPJ, const QString &AJustificativa, int AAno, int ASerie,
                    int ANumInicial, int ANumFinal);
    // The NFC-e security codes at the state authority: list (ioConsultaCSC), ask for a new one
    // (ioNovoCSC) or revoke one (ioRevogaCSC, with its id and code). Raises the authority's
    // message when it answers anything but 150 to 153.
    bool AdministrarCSC(const QString &ARaizCNPJ, TIndOperacao AIndOP, int AIdCSC = 0,
                        const QString &ACodigoCSC = QString());
    // The documents of the shop's interest from the national distribution: after the last NSU
    // received, one NSU or one access key (the first of NSU and key that is filled decides).
    // Raises the authority's message when it answers anything but 137 or 138.
    bool DistribuicaoDFe(int AcUFAutor, const QString &ACNPJCPF, const QString &AultNSU, const QString &ANSU,
                         const QString &AchNFe = QString());
    bool DistribuicaoDFePorUltNSU(int AcUFAutor, const QString &ACNPJCPF, const QString &AultNSU);
    bool DistribuicaoDFePorNSU(int AcUFAutor, const QString &ACNPJCPF, const QString &ANSU);
    bool DistribuicaoDFePorChaveNFe(int AcUFAutor, const QString &ACNPJCPF, const QString &AchNFe);
    void ImprimirEvento();
    void ImprimirEventoPDF();
    void ImprimirInutilizacao();
    void ImprimirInutilizacaoPDF();
    void EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                     const QStringList &sCC = {}, const QStringList &Anexos = {},
                     const QStringList &sReplyTo = {}) override;

    // QR code (delegated to QrCode()).
    QString GetURLQRCode(int CUF, TTipoAmbiente TipoAmbiente, const QString &AChaveNFe,
                         const QString &Destinatario, const QDateTime &DataHoraEmissao, Decimal4 ValorTotalNF,
                         Decimal4 ValorTotalICMS, const QString &DigestValue, double Versao);
    QString GetURLConsultaNFCe(int CUF, TTipoAmbiente TipoAmbiente, double Versao);
    static TVersaoQrCode AjustarVersaoQRCode(TVersaoQrCode AVersaoQRCode, TVersaoDF AVersaoXML);

    // Services address table, by layout (see ServicesTable).
    void LerServicoDeParams(TLayOut LayOut, double &Versao, QString &URL, QString &Servico,
                            QString &SoapAction);
    void LerServicoDeParams(TLayOut LayOut, double &Versao, QString &URL);

    // The 36-digit contingency key of a note.
    QString GerarChaveContingencia(const TNFe &FNFe) const;
    // Check digit of 35 digits with the weights 4329876543...; 0 for anything but 35 digits.
    static int DigitoChaveContingencia(const QString &chave35);
    TSchemaNFe IdentificaSchema(const QString &AXML) const;
    QString GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico);
    QString GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico);

    static bool CstatConfirmada(int AValue);
    static bool CstatProcessado(int AValue);
    static bool CstatCancelada(int AValue);
    static bool EhAutorizacao(TVersaoDF AVersao, TModeloDF AModelo, int AUFCodigo);

    QString GetNomeModeloDFe() const override;
    QString GetNameSpaceURI() const override;
    QString SchemaDoServico(const QString &NomeServico) const override;

protected:
    std::unique_ptr<TConfiguracoes> NovaConfiguracao() override;

private:
    IWebServicesNFe &ws();

    std::unique_ptr<TNotasFiscais> m_notasFiscais;
    std::unique_ptr<TEventoNFe> m_eventoNFe;
    std::unique_ptr<QrCodeNFCe> m_qrCode;
    std::unique_ptr<IWebServicesNFe> m_webServices;
    IDANFeNFe *m_danfe = nullptr;
    TStatusFiscalNFe m_status = stIdle;
};

} // namespace corvane::nfce
