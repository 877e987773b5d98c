// The terminal's configuration: this terminal's PARAMETROS row, the shop's CONFIG settings row
// and the program folder, as a plain value.
//
// It is read once at start-up (app/armazemterminal.h) and handed to whoever needs it; later
// changes to the tables take effect at the next start. Switch senses are stated on each member:
// most PARAMETROS switches are on when the column holds 0, and an absent row or a NULL column
// reads as 0, so a missing switch is on.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace corvane::core {

// The kind of receipt printer (PARAMETROS.IMPRESSORA_TIPO).
enum TImpressora { SemImpressora = 0, NaoFiscal = 1, Fiscal = 2 };
// The kind of cash drawer (PARAMETROS.GAVETA_TIPO).
enum TGaveta { SemGaveta = 0, GavImpNaoFiscal = 1 };

struct ConfiguracaoTerminal
{
    // --- terminal (PARAMETROS of this terminal) ---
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
    int BalancaModelo = 0;         // BALANCA_MODELO; 0: no scale
    int BalancaVelocidade = 0;     // BALANCA_VELOCIDADE (with a scale)
    QString BalancaPorta;          // BALANCA_PORTA (with a scale)
    int BalancaTimeout = 0;        // BALANCA_TIMEOUT (with a scale)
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
    bool EnviaEmailFechamento = false; // EMAIL_OP begins with "1"
    QString EmailDestinatario;     // EMAIL_ENDREC

    // --- program folder and configuration file ---
    QString PastaAplicativo;       // the program folder, with its trailing separator
    QString PastaCfg;              // PastaAplicativo + "cfg" (in the letter case installed)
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
};

// The receipt printer the operator switched to for the rest of the run (0 none, 1 the
// non-fiscal printer): its kind as read and as the printing sees it.
inline void defineTipoImpressora(ConfiguracaoTerminal &c, int tipo)
{
    c.iImpressora = tipo;
    c.TipoImpressora = tipo == 1 ? NaoFiscal : SemImpressora;
}

} // namespace corvane::core
