// A card-payment client that runs scripted transactions, for the tests and the demo.
//
// Each executarFuncaoSiTef takes the next queued script (RoteiroTEF), or the default one, and
// plays its steps through the callbacks exactly as the real client would: messages, menus,
// value entry, questions, waits. Before each step it asks InterromperColetaDados, so the
// operator's cancel button stops it. Then it ends as the script says: approved (return fields
// and two receipts), refused, timed out or another of the library's return codes.
//
// Every approval, confirmation, undo and refusal is appended at once to a log file (one line
// each, tab-separated), which is also the simulator's memory of pending transactions: a new
// simulator on the same log (the next run of the program, after a kill) sees what the previous
// one left approved and unconfirmed, and lerRegistro() lets a test read the log of a process
// it killed.
#pragma once

#include "devices/tef/clientetef.h"

#include <QDateTime>

#include <deque>
#include <functional>

namespace corvane::tef {

// One step of a scripted dialogue.
struct PassoRoteiro
{
    enum Tipo { Mensagem, Limpar, Tecla, Pergunta, Menu, Valor, Dados, Aguardar,
                VerificarCupom, LeituraX };
    Tipo tipo = Mensagem;
    QString texto;                 // message, question, menu title or value prompt
    QStringList opcoes;            // menu options
    int minimo = 0;                // value: minimum and maximum length
    int maximo = 20;
    int campo = CampoColeta::Generico;   // value: collection field
    TipoDado tipoDado = TipoDado::Nenhum;
    int milissegundos = 0;         // wait
    bool telaOperador = true;
    bool telaCliente = false;

    static PassoRoteiro mensagem(const QString &texto, bool operador = true, bool cliente = false);
    static PassoRoteiro limpar(bool operador = true, bool cliente = false);
    static PassoRoteiro tecla(const QString &texto);
    static PassoRoteiro pergunta(const QString &texto);
    static PassoRoteiro menu(const QString &titulo, const QStringList &opcoes);
    static PassoRoteiro valor(const QString &texto, int minimo, int maximo,
                              int campo = CampoColeta::Generico);
    static PassoRoteiro dados(const QString &texto, TipoDado tipo);
    static PassoRoteiro aguardar(int milissegundos);
};

// A scripted transaction: its dialogue and how it ends.
struct RoteiroTEF
{
    enum class Desfecho { Aprovar, Recusar, TempoEsgotado, Erro };

    QList<PassoRoteiro> passos;
    Desfecho desfecho = Desfecho::Aprovar;
    int codigo = RetornoCliSiTef::Ok;      // return code of a refusal or an error
    QString mensagem;                      // error text the client gives (may be empty)
    QMap<int, QString> campos;             // return fields of an approval (added to the defaults)
    bool comComprovantes = true;           // an approval prints its two receipts
    bool operacaoCheque = false;           // the transaction turns out a cheque consultation

    static RoteiroTEF aprovar(const QList<PassoRoteiro> &passos = {});
    // A refusal by the authoriser (positive code) or the card server (-40).
    static RoteiroTEF recusar(const QString &mensagem, int codigo = RetornoCliSiTef::NegadaServidor,
                              const QList<PassoRoteiro> &passos = {});
    static RoteiroTEF tempoEsgotado(const QList<PassoRoteiro> &passos = {});
    static RoteiroTEF erro(int codigo, const QString &mensagem = QString(),
                           const QList<PassoRoteiro> &passos = {});
};

// One line of the simulator's log.
struct RegistroTEF
{
    enum Evento { Aprovada, Confirmada, Desfeita, Negada };
    Evento evento = Aprovada;
    int transacao = 0;             // number of the transaction in the log (from 1)
    int funcao = 0;                // FuncaoSiTef as a number
    QByteArray cupomFiscal;
    double valor = 0;
    QString chamada;               // the client call that caused the line
    int codigo = 0;                // return code (refusals)
    QDateTime momento;
};

class SimuladorTEF : public ClienteTEF
{
public:
    // `arquivoRegistro`: the log file (created with its folder when absent).
    explicit SimuladorTEF(const QString &arquivoRegistro);

    // --- script ---
    void enfileirar(const RoteiroTEF &roteiro) { m_roteiros.push_back(roteiro); }
    // Used when no script is queued: a payment approved after its messages; the administrative
    // function shows its menu.
    void setRoteiroPadrao(const RoteiroTEF &roteiro) { m_padrao = roteiro; m_temPadrao = true; }
    // Used for a payment (fcsPadrao) when no script is queued and no default set. A payment
    // whose script names no modality (field 100) is a debit ("01") when the operator chose an
    // option with "débito" in a menu of its dialogue, else a credit ("02").
    void setRoteiroPagamento(const RoteiroTEF &roteiro) { m_pagamento = roteiro; m_temPagamento = true; }
    int roteirosPendentes() const { return int(m_roteiros.size()); }
    // What the callbacks answered, in order ("menu:Crédito", "valor:123", "dados:...",
    // "pergunta:S"/"pergunta:N"), and every call made to the simulator by name.
    const QStringList &respostas() const { return m_respostas; }
    const QStringList &chamadas() const { return m_chamadas; }
    // The clock of the log lines (tests fix it).
    void setRelogio(std::function<QDateTime()> relogio) { m_relogio = std::move(relogio); }

    // --- the log ---
    QString arquivoRegistro() const { return m_arquivo; }
    static QList<RegistroTEF> lerRegistro(const QString &arquivo);
    // Approved transactions neither confirmed nor undone.
    static QList<RegistroTEF> pendentes(const QString &arquivo);

    // --- ClienteTEF ---
    void configurar(const ConfiguracaoClienteTEF &configuracao) override;
    ConfiguracaoClienteTEF configuracao() const override { return m_configuracao; }
    void setEventos(EventosClienteTEF *eventos) override { m_eventos = eventos; }
    void iniciarTransacaoTEF() override;
    int executarFuncaoSiTef(FuncaoSiTef funcao, const QByteArray &cupomFiscal, QString &mensagemErro,
                            const QString &formaPagamento, const QString &restricoes,
                            const QTime &hora, const QDate &data, double valor) override;
    void confirmacaoVendaImpressaoCupom(const QByteArray &cupomFiscal, int flag, const QTime &hora,
                                        const QDate &data) override;
    void confirmacaoVendaImpressaoCupomMultiplosCartoes(const QByteArray &cupomFiscal, int flag,
                                                        const QTime &hora,
                                                        const QDate &data) override;
    void naoConfirmacaoVendaImpressaoCupom(const QByteArray &cupomFiscal, int flag,
                                           const QTime &hora, const QDate &data) override;
    void naoConfirmacaoVendaImpressaoCupomMultiplosCartoes(const QByteArray &cupomFiscal, int flag,
                                                           const QTime &hora,
                                                           const QDate &data) override;
    void cancelarVendasPendentes() override;
    void finalizarTransacaoTEF() override;

    int numeroDeCartoes() const override { return m_numeroDeCartoes; }
    void setNumeroDeCartoes(int numero) override { m_numeroDeCartoes = numero; }
    bool transacaoAprovada() const override { return m_aprovada; }
    QList<QStringList> cuponsDisponiveis() const override { return m_cupons; }
    QStringList comprovanteTEF1aVia() const override { return m_via1; }
    QStringList comprovanteTEF2aVia() const override { return m_via2; }
    FuncaoSiTef operacaoTEFAtual() const override { return m_operacao; }
    RetornosPadrao retornosPadrao() const override { return m_retornos; }
    int campoColetaAtual() const override { return m_campo; }

private:
    // Plays the steps; answers Ok or the code that stopped the dialogue.
    int dialogo(const QList<PassoRoteiro> &passos);
    bool interrompido();
    void registrar(const RegistroTEF &linha);
    void encerrarPendentes(const QByteArray *cupomFiscal, RegistroTEF::Evento evento,
                           const QString &chamada);
    RoteiroTEF proximoRoteiro(FuncaoSiTef funcao);

    QString m_arquivo;
    ConfiguracaoClienteTEF m_configuracao;
    EventosClienteTEF *m_eventos = nullptr;
    std::deque<RoteiroTEF> m_roteiros;
    RoteiroTEF m_padrao;
    bool m_temPadrao = false;
    RoteiroTEF m_pagamento;
    bool m_temPagamento = false;
    std::function<QDateTime()> m_relogio;

    int m_numeroDeCartoes = 0;
    bool m_aprovada = false;
    QList<QStringList> m_cupons;
    QStringList m_via1, m_via2;
    FuncaoSiTef m_operacao = FuncaoSiTef::fcsPadrao;
    RetornosPadrao m_retornos;
    int m_campo = CampoColeta::Generico;
    QStringList m_respostas;
    QStringList m_chamadas;
};

} // namespace corvane::tef
