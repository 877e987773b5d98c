// TFiscalNFeFRClass: the report driver of the DANFE printers.
//
// It owns the report (our engine, src/report) and the eighteen data sets a DANFE template binds
// to; it loads the template named by FastFile (a ".fr3" file name, or the template's own text),
// fills the data sets from a note (dadosnfe.cpp, dadoseventos.cpp), prepares the report and
// shows it, prints it or writes its PDF. The printer that owns it (DANFEClassOwner) supplies the
// settings and text rules.
#pragma once

#include "nfce/emission/danfe/fiscaldfereport.h"
#include "report/dataset.h"
#include "report/escpos.h"
#include "report/report.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace corvane::nfce {

class TEventoNFe;

// The authority's answer to a number-voiding request, as printed.
struct TRetInutilizacaoDANFE
{
    QString Id;
    QString CNPJ;
    QString nProt;
    int modelo = 65;
    int serie = 0;
    int ano = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    QString xJust;
    QString versao;
    TTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QDateTime dhRecbto;
};

enum TfrxPrintMode { pmDefault, pmSplit, pmJoin, pmScale };
enum TfrxZoomMode { zmDefault, zmWholePage, zmPageWidth, zmManyPages };
enum TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };

class TFiscalNFeFRClass
{
public:
    explicit TFiscalNFeFRClass(TFiscalDFeDANFeReport *owner);
    ~TFiscalNFeFRClass();

    TFiscalDFeDANFeReport *DANFEClassOwner() const { return m_owner; }
    report::Report &frxReport() { return m_report; }

    // Settings (held here, forwarded by the printers).
    QString FastFile;
    QString FastFileEvento;
    QString FastFileInutilizacao;
    TfrxPrintMode PrintMode = pmDefault;
    int PrintOnSheet = 0;
    int BorderIcon = biSystemMenu | biMinimize | biMaximize;
    bool ExibeCaptionButton = false;
    TfrxZoomMode ZoomModePadrao = zmDefault;
    bool IncorporarBackgroundPdf = true;
    bool IncorporarFontesPdf = true;
    bool OtimizaImpressaoPdf = true;
    // How the QR code goes to a receipt printer.
    report::ReceiptOptions::QrMode ModoQrCodeImpressora = report::ReceiptOptions::QrMode::Raster;

    TNFe *NFe = nullptr;
    TEventoNFe *Evento = nullptr;
    // The voiding answer printed: the linked component's last voiding when it has one (taken at
    // each voiding print), else one set here.
    const TRetInutilizacaoDANFE *Inutilizacao = nullptr;

    // The file of the last PDF export (empty after a failed preparation).
    QString ArquivoExportado() const { return m_arquivoExportado; }

    report::DataSet &DataSet(const QString &nome);
    void SetDataSetsToFrxReport();

    bool PrepareReport(TNFe *ANFE = nullptr);
    bool PrepareReportEvento(TNFe *ANFE = nullptr);
    bool PrepareReportInutilizacao();
    const report::PreparedReport *GetPreparedReport();
    const report::PreparedReport *GetPreparedReportEvento();
    const report::PreparedReport *GetPreparedReportInutilizacao();

    void ImprimirDANFE(TNFe *ANFE = nullptr);
    void ImprimirDANFEResumido(TNFe *ANFE = nullptr);
    void ImprimirDANFEPDF(TNFe *ANFE = nullptr);
    void ImprimirEVENTO(TNFe *ANFE = nullptr);
    void ImprimirEVENTOPDF(TNFe *ANFE = nullptr);
    void ImprimirINUTILIZACAO(TNFe *ANFE = nullptr);
    void ImprimirINUTILIZACAOPDF(TNFe *ANFE = nullptr);

    void CarregaDadosNFe();
    void CarregaParametros();
    void CarregaDadosEventos();
    void CarregaDadosInutilizacao();

    // The receipt-printer bytes of the prepared report (copies included).
    QByteArray BytesImpressora() const;

    // How a prepared report is shown and printed. Tests replace them; the defaults open the
    // preview window, write the receipt printer's port or print on a system printer.
    std::function<void(const report::PreparedReport &)> Visualizar;
    std::function<void(const report::PreparedReport &)> Imprimir;
    // Called right before a prepared report is shown or printed (once per copy).
    std::function<void()> AntesDeMostrarOuImprimir;

private:
    void carregarModelo(const QString &arquivo, const QString &documento);
    void aplicarOpcoes();
    void forcarMargens();
    void antesDeImprimir(const QString &objeto, report::Picture *picture);
    void mostrarOuImprimir();
    void exportarPDF(const QString &arquivo, const QString &titulo);
    void imprimirPadrao(const report::PreparedReport &r);
    void visualizarPadrao(const report::PreparedReport &r);

    void carregaIdentificacao();
    void carregaEmitente();
    void carregaDestinatario();
    void carregaDadosProdutos();
    void carregaCalculoImposto();
    void carregaTransportador();
    void carregaVeiculo();
    void carregaVolumes();
    void carregaDuplicatas();
    void carregaISSQN();
    void carregaLocal(const QString &nome, bool retirada);
    void carregaFatura();
    void carregaPagamento();
    void carregaInformacoesAdicionais();

    TFiscalDFeDANFeReport *m_owner;
    report::Report m_report;
    std::map<QString, std::unique_ptr<report::DataSet>> m_dataSets;
    QString m_arquivoExportado;
    bool m_parametrosAbertos = false;
    TRetInutilizacaoDANFE m_inutilizacaoComponente;
};

} // namespace corvane::nfce
