// The reads the sale screen, its closing and its price check make of the local database,
// outside the sale's own steps: switches of this terminal, the catalogue's load date, the notes
// waiting in contingency, the stock a product has left. Each read is one short transaction of its own;
// a failure throws db::DatabaseError with the driver's text.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace corvane::sale {

// When the catalogue was last loaded (CONFIG.CARGA_DATA, CARGA_HORA); empty when never.
struct CargaCatalogo
{
    QString data;
    QString hora;
};

// What the closing reads of this terminal when CONFIRMAR is given.
struct ParametrosFechamentoTerminal
{
    int ativaNFiscal = 0;           // ATIVA_N_FISCAL: the note's instance when equal to the fiscal mode
    bool perguntaImpressao = false; // PERGUNTA_IMPRESSAO 0 (NULL asks nothing)
    int danfeCopias = 0;            // DANFE_COPIAS
};

// The receipt's PDF as this terminal asks for it.
struct PdfComprovanteTerminal
{
    bool gerar = false; // NFCE_GERAR_PDF 0 (NULL asks nothing)
    QString pasta;      // NFCE_PASTA_PDF, trimmed
};

// Where the receipt's PDF goes and the note's layout it is drawn with.
struct DestinoPdfTerminal
{
    QString pasta;     // NFCE_PASTA_PDF, trimmed
    int tipoDanfe = 0; // TIPODANFENFCE
};

// A card approved for a stored coupon (CUPOM_CARTAO), as its administrative cancellation asks for it.
struct CartaoCupom
{
    double valor = 0;
    QString nsu;
    QString autorizacao;
    QString rede;
    QDateTime momento;
};

class TelaVendaStore
{
public:
    explicit TelaVendaStore(QSqlDatabase db) : m_db(db) {}

    // PARAMETROS.ATIVA_PRE_VENDA and ATIVA_N_FISCAL of terminal `codCaixa` (0 when no row).
    int ativaPreVenda(int codCaixa) const;
    int ativaNFiscal(int codCaixa) const;
    ParametrosFechamentoTerminal parametrosFechamento(int codCaixa) const;
    PdfComprovanteTerminal pdfComprovante(int codCaixa) const;
    DestinoPdfTerminal destinoPdf(int codCaixa) const;
    // PDV_ABERTO of terminal `codCaixa`, trimmed ("SIM" while a sale is open).
    QString pdvAberto(int codCaixa) const;
    CargaCatalogo carga() const;
    // Stored notes issued in contingency and not yet sent (CUPOM.OFFLINE 1); with `ate`, only
    // those dated on or before it.
    int notasEmContingencia(const QDate &ate = {}) const;
    // The stock of product `codigo` whose catalogue stock is `estoque`, less what the stored
    // coupons not yet sent (CUPOM.EX 0) sold of it. Cancelled item rows (CANCELADO 1) never
    // lowered the stock, so they do not raise it either.
    double estoqueCorrigido(int codigo, double estoque) const;
    // What the cancelled coupon `numero` took by credit or debit card (0 when none).
    double valorCartaoCancelado(const QString &numero) const;
    // The cards approved for the cancelled coupon `numero`, in the order they were charged.
    QList<CartaoCupom> cartoesCancelados(const QString &numero) const;

private:
    QSqlDatabase m_db;
};

} // namespace corvane::sale
