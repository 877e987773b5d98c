// The program-wide values of one running instance (main thread only).
//
// They keep the names the rest of the till knows them by. The start-up sets `ModoNFCe` and
// the title; the data module fills the terminal values and switches once at its creation
// (later changes to the tables take effect at the next start); the login, the sale entry and
// the sale fill the others as they run. Switch senses are stated on each member: most
// PARAMETROS switches are on when the column holds 0, and an absent row or a NULL column
// reads as 0, so a missing switch is on.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace corvane::app {

// The kind of receipt printer (PARAMETROS.IMPRESSORA_TIPO).
enum TImpressora { SemImpressora = 0, NaoFiscal = 1, Fiscal = 2 };
// The kind of cash drawer (PARAMETROS.GAVETA_TIPO).
enum TGaveta { SemGaveta = 0, GavImpNaoFiscal = 1 };

// The regional format the program formats dates and numbers with (AjustaFormatoRegional).
struct FormatoRegional
{
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char('.');
    QStringList ShortDayNames;   // Sunday first
    QStringList LongDayNames;
    QStringList ShortMonthNames; // January first
    QStringList LongMonthNames;
};

struct Globais
{
    // --- start-up ---
    int ModoNFCe = 1;              // 1 issues NFC-e, 0 only non-fiscal receipts ("Comprovante")
    QString TituloAplicacao;       // "Corvane - PDV NFC-e" / "Corvane - PDV Comprovante"

    // --- terminal (PARAMETROS of this terminal, read by the data module) ---
    int CodCaixa = 0;              // COD_CAIXA of the first PARAMETROS row
    QString SerieCaixa;            // "CX" + CodCaixa padded with "0" to 3
    int iImpressora = 0;           // IMPRESSORA_TIPO as read
    TImpressora TipoImpressora = SemImpressora;
    int iGaveta = 0;               // GAVETA_TIPO as read
    TGaveta GavetaImpressora = SemGaveta;
    int CaixaAutoLogin = 0;        // CAIXA_ALOGIN; 0 runs the sale entry when the main window shows
    int CopiasDanfe = 0;           // DANFE_COPIAS
    int IdentificaVendedor = 0;    // IDENTIFICA_VENDEDOR
    int SolicitaIdCupom = 0;       // SOLICITA_ID_CUPOM
    bool BloqueiaEstoqueNegativo = false;  // BLOCK_ESTQ_NEG = 0
    bool FechamentoAgrupaVendedor = false; // FECHAMENTO_AGRUPARVENDEDOR = 0
    bool ExibeEstoqueVenda = false;        // EXIBE_ESTQ_VENDA = 0
    QString DescAcres;             // DESC_ACRES as stored
    QString SufixoDanfe;           // from TIPODANFENFCE, appended to the DANFE template name
    bool hab_touch = false;        // HAB_TOUCH = 0: touch login form and on-screen keyboards
    bool ServidorConectado = false;
    int BalancaTimeout = 0;        // BALANCA_TIMEOUT
    int BalancaDigitos = 0;        // BALANCA_NDIGITOS
    bool AutorizaCanItem = false;  // AUTORIZA_CAN_ITEM = 0 (supervisor required)
    bool AutorizaCanCupom = false; // AUTORIZA_CAN_CUPOM = 0
    bool AutorizaDescAcres = false;  // AUTORIZA_DESC_ACRES = 0
    bool AutorizaFechamento = false; // AUTORIZA_FECHAMENTO = 0
    bool CadastraCheque = false;   // CADASTRA_CHEQUE = 0
    bool CadastraCred = false;     // CADASTRA_CRED = 0
    bool HabLogo = false;          // HAB_LOGO = 0
    QString CaminhoLogo;           // CAMINHO_LOGO
    bool ModuloAtivado = false;    // MODULO_ATIVADO = 0: the companion order module drives the sale
    int CasasDecimais = 2;         // 3 when CONFERE_CASA_DECIMAL is non-zero
    bool HabTEF = false;           // HAB_TEF = 0
    bool UsaTefTecban = false;     // CONFIG.usa_tef_tecban = 1, only with HabTEF
    bool EnviaEmailFechamento = false; // EMAIL_OP begins with "1"; never set false by the module
    QString EmailDestinatario;     // EMAIL_ENDREC

    // --- program folder and configuration file ---
    QString PastaAplicativo;       // the program folder, with its trailing separator
    QString PastaCfg;              // PastaAplicativo + "cfg"
    QString ArquivoCfg;            // "cfg.ini"
    QString CaminhoCfgIni;         // PastaCfg + separator + ArquivoCfg

    // --- shop settings (the CONFIG settings row) ---
    int SenhaDesconto = 0;
    double DescontoMaximo = 0;
    int ComprovanteCrediario = 0;
    int ComprovanteCrediarioProduto = 0;
    QString TotalizadorNFCrediario;
    QString NomeTotalizadorNFCrediario;
    QString TotalizadorNFRecebimento;
    QString NomeTotalizadorNFRecebimento;
    QString TotalizadorSangria;
    QString TotalizadorSuprimento;
    bool MudaQtde = false;         // CONFIG.muda_qtde = 1
    bool MudaUnitario = false;     // CONFIG.muda_unitario = 1
    bool MudaTotal = false;        // CONFIG.muda_total = 1
    // Payment-form name lists; absent when CONFIG had no settings row.
    std::optional<QStringList> FormasCheque;
    std::optional<QStringList> FormasCartaoCredito;
    std::optional<QStringList> FormasCartaoDebito;
    std::optional<QStringList> FormasCrediario;
    std::optional<QStringList> FormasConvenio;
    std::optional<QStringList> FormasDinheiro;
    std::optional<QStringList> FormasValeAlimentacao;
    std::optional<QStringList> FormasValeRefeicao;
    std::optional<QStringList> FormasValeCombustivel;
    std::optional<QStringList> FormasValePresente;
    std::optional<QStringList> FormasOutras;

    // --- operator login and supervisor authorisation ---
    bool LoginOk = false;          // the last login form accepted an operator
    int CodUsuario = 0;            // ADM.CODIGO of the current operator
    QString NomeUsuario;           // ADM.INFO1 of the current operator
    QString ModoLogin;             // "001": the accepted user becomes the current operator
    // The till and back-office windows know these two as SupervisorLiberou and
    // SenhaSupervisorDigitada: one state, read here.
    bool SupervisorAutorizou = false; // the supervisor form accepted a password (valid until it shows again)
    QString SenhaSupervisor;       // the password the supervisor form accepted
    bool SaidaLiberada = false;    // the supervisor form's password field may be left
    int CodGerente = 0;            // ADM.CODIGO of the supervisor found by GerenteLiberou

    // --- sale entry (TfrmPrincipal.CarregaSistemaVenda) ---
    bool VendaLiberada = false;    // false: the operator refused to open a closed till
    QString PortaImpressora;       // PARAMETROS.IMPRESSORA_PORTA
    QString PortaImpressoraCozinha; // PARAMETROS.IMPRESSORA_COZINHA_PORTA
    QString PortaGaveta;           // PARAMETROS.GAVETA_PORTA
    int LinhasFinaisCupom = 0;     // blank lines after a receipt; 5 from the sale entry on
    QDate DataMovimento;           // the business date: today at the operator's login
    QDateTime DataUsuario;         // ADM.DATA_USUARIO of the operator (start of an operator closing)
    QDateTime DataAbertura;        // CONFIG.ABERTURA (start of a till closing)
    bool CaixaAberto = false;      // the till is open for sales

    // --- sale and display ---
    QString NumeroCupom;           // the current document number (coupon keys)
    int EstadoDisplay = 0;         // 1 while the customer pole display is open
    QPointer<QWidget> frmVenda;    // the sale screen once created

    // The fiscal printer's rate table (the data module's tbAliquota): starts empty.
    struct Aliquota
    {
        QString Codigo;
        double Aliquota = 0;
    };
    QList<Aliquota> tbAliquota;

    FormatoRegional Formato;
};

// The values of this instance.
Globais &globais();

// Puts every value back to its start (tests, and a data module created anew).
void reiniciaGlobais();

} // namespace corvane::app
