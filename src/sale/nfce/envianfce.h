// Envia_NFCe: issues the NFC-e of the sale being closed, online or in offline contingency, and
// keeps its XML files in the terminal's folders.
//
// The rules it keeps:
// - A signed note is never regenerated: once signed, its stored bytes are what is sent, resent
//   and kept. The note of the sale being issued is recorded (NotaPendente) with its number as
//   soon as it is signed, before anything sends it, so a restart resumes with those bytes; once
//   authorised, its envelope in the transmitted folder (written to the disk before the sale goes
//   on) says so.
// - One sale, one note: before resending a stored note or switching to contingency after a
//   time-out or a transport failure, the note's key is queried; a note the authority already
//   holds is taken as authorised with its protocol. Duplicity answers (204, 539) lead to that
//   query, never to a resend under another number.
// - A rejection (schema, business rules, the authority's answer) ends the attempt with its code
//   and text; the sale stays open. Queries after a failure retry a bounded number of times.
// - A contingency note is written to the contingency folder when it is signed, before anything
//   prints it, and nothing here deletes it; the closing stores its coupon with OFFLINE 1, and
//   TransmiteContingencias sends it later and marks the coupon 3.
#pragma once

#include "sale/nfce/geranfce.h"
#include "sale/nfce/vendanota.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace corvane::nfce {
class TFiscalNFe;
class NotaFiscal;
}

namespace corvane::sale::nfce {

// The folders of this terminal's note files (NFCE_PASTA_VALIDADAS, _TRANSMITIDAS,
// _CONTINGENCIAS); each holds a sub-folder per month "yyyymm".
struct PastasNFCe
{
    QString validadas;
    QString transmitidas;
    QString contingencias;
};

// The note of the sale being issued, kept across a restart.
struct NotaPendente
{
    enum Estado { Assinada = 1, Autorizada = 2, Contingencia = 3 };
    QString cupom;      // the sale's coupon key
    int numero = 0;
    QString chave;
    QString arquivo;    // the signed note's file
    int estado = Assinada;
    QString protocolo;
};

// A contingency note still to send.
struct ContingenciaPendente
{
    QString chave;
    QString arquivo; // empty when the file was not found
};

// What the send reads of its store before a note: the terminal's next number, the note being
// issued and the note folders.
struct EstadoNFCe
{
    int numero = 0;
    std::optional<NotaPendente> pendente;
    PastasNFCe pastas;
};

// The store of the send (throws std::runtime_error on a database failure).
//
// A note recorded as being issued holds its number: recording it moves the terminal's next number
// past it in the same write, so the number and the record never part. The record stays until the
// next note takes its place or the note is given up.
class ArmazemNFCe
{
public:
    virtual ~ArmazemNFCe() = default;
    virtual int numeroAtual() = 0;                    // PARAMETROS.NFCE_NUMERO of this terminal
    virtual void gravaProximoNumero(int numero) = 0;  // this terminal's row only
    // The next number moved up to `proximo` when it is below it (never down).
    virtual void avancaNumero(int proximo)
    {
        if (numeroAtual() < proximo)
            gravaProximoNumero(proximo);
    }
    virtual PastasNFCe pastas() = 0;
    virtual std::optional<NotaPendente> pendente() = 0;
    // The number, the note being issued and the folders, read together.
    virtual EstadoNFCe estado() { return {numeroAtual(), pendente(), pastas()}; }
    // The note being issued recorded and the next number moved past it (never down), in one write.
    virtual void gravaPendente(const NotaPendente &nota) = 0;
    // The note's record removed. `devolveNumero`: the note will never exist (refused), so its
    // number is the next one again, unless the next number moved on since it was recorded.
    virtual void descartaPendente(const NotaPendente &nota, bool devolveNumero) = 0;
    virtual QList<ContingenciaPendente> contingenciasPendentes() = 0;
    // The coupon of contingency note `chave` marked sent (OFFLINE 3) with the protocol of the note
    // the authority holds for the sale (`chaveAutorizada`, the same key unless an earlier attempt
    // of the same sale was the one authorised).
    virtual void marcaContingenciaEnviada(const QString &chave, const QString &protocolo,
                                          const QString &chaveAutorizada) = 0;
    // The last sending error of contingency note `chave` (CUPOM.ERRO_CONTINGENCIA).
    virtual void gravaErroContingencia(const QString &chave, const QString &erro) = 0;
    // Whether the closing's writes put off for the note's first write are taken here (by
    // gravaPendente, or by gravaAdiadas when a note resumes without one).
    virtual bool tomaAdiadas() { return false; }
    // The writes put off, on their own, when there are any.
    virtual void gravaAdiadas() {}
};

struct ConfigEnvioNFCe
{
    OpcoesNota opcoes; // `agora` is the program's clock, `ambiente` the component's configuration
    // "Gostaria de emitir em OFFLINE?"; true for Yes. Not asked in module mode.
    std::function<bool(const QString &)> pergunta;
    std::function<void(const QString &)> mensagem; // the sale's message line
    std::function<void(const QString &)> log;
    std::function<void(int ms)> pausa;          // a wait that keeps the event loop running
    int tentativasConsulta = 3;                 // queries of a key after a failure
    int pausaConsultaMs = 1000;
};

struct ResultadoEnvio
{
    bool ok = false;
    int numero = 0;
    QString chave;
    QString protocolo;
    int offline = 0;             // CUPOM.OFFLINE: 0 authorised, 1 contingency
    QString arquivo;             // the contingency note's file (contingency only)
    int cStat = 0;               // the rejection's code, when there was one
    QString erro;                // what the operator is told (empty after "No" to contingency)
    bool falhaGeracao = false;   // building the note failed
    bool recusouContingencia = false;
};

class EnvioNFCe
{
public:
    EnvioNFCe(::corvane::nfce::TFiscalNFe &fiscal, LeituraNota &leitura, ArmazemNFCe &armazem,
              ConfigEnvioNFCe config);

    // Issues the note of the sale whose coupon key is `cupom`. Asked again for the same sale it
    // answers the note already issued (or resumes the one signed and not yet answered).
    ResultadoEnvio Envia_NFCe(const VendaNota &venda, const QString &cupom);

    // Sends the contingency notes still unsent; answers how many the authority now holds. Each
    // note's key is queried before it is sent: a note already held is marked sent, never sent
    // again. A failure is kept as the coupon's sending error; no answer stops the run (the rest
    // waits for the next one).
    int TransmiteContingencias(QStringList *erros = nullptr);
    // Sends the one contingency note of that key still unsent (its stored signed bytes, after
    // asking the authority whether it holds the key already). True once the coupon is marked
    // sent; `erro` tells why not.
    bool TransmiteContingencia(const QString &chave, QString *erro = nullptr);

    // Puts the note of that key as note 0 of the component's list (for printing): the one in the
    // list, else its stored file (the authorised envelope first). False when there is none.
    bool CarregaNota(const QString &chave);

    // Contingency window: forced until OfflineAte; MinutosOffline is the next window's length.
    bool OfflineForcado = false;
    QDateTime OfflineAte;
    int MinutosOffline = 5;
    // Module mode: contingency without the question.
    bool ModuloAtivado = false;
    // Contingency notes wait to be sent: one was issued in this run, or the last run of
    // TransmiteContingencias got no answer for some.
    bool ContingenciasAEnviar = false;

    // Opens a contingency window of MinutosOffline minutes from now (the next one lasts 5 more).
    void AbreJanelaOffline();

    // Whether the store takes the closing's writes put off into the note's first write, before
    // anything sends the note (ArmazemNFCe::tomaAdiadas).
    bool tomaAdiadas() { return m_armazem.tomaAdiadas(); }

private:
    // Outra: the key is authorised, but for a note other than the one loaded (its digest differs).
    enum class Resposta { Autorizada, Outra, Rejeitada, SemResposta };
    enum class EnvioContingencia { Enviada, Falhou, SemResposta };
    EnvioContingencia enviaContingencia(const ContingenciaPendente &c, const PastasNFCe &pastas, QString *erro);
    void log(const QString &texto) const;
    // Discards the file a note refused before sending left; logs a failure, never throws.
    void descartar(::corvane::nfce::NotaFiscal &nota) const;
    void mensagem(const QString &texto) const;
    void pausa(int ms) const;
    bool servicoOnline();
    // The authority's answer to a key query: authorised (with its protocol), not held, or none.
    Resposta consulta(const QString &chave, QString *protocolo, int tentativas,
                      ::corvane::nfce::NotaFiscal *nota = nullptr);
    // The number is held by another note: this terminal moves past it and issues again.
    ResultadoEnvio numeroOcupado(const VendaNota &venda, const NotaPendente &p);
    // Sends note 0 as it stands (its signed bytes); the cStat of the answer, 0 without one.
    int envia(::corvane::nfce::NotaFiscal &nota, QString *motivo);
    ResultadoEnvio autorizada(const NotaPendente &p, const QString &protocolo, bool gravarArquivos);
    // Issues note `base` (or a new note of the sale) in contingency, asking first unless in
    // module mode or inside a contingency window.
    ResultadoEnvio contingencia(const VendaNota &venda, const QString &cupom, int numero,
                                ::corvane::nfce::NotaFiscal *base);
    ResultadoEnvio enviaAssinada(NotaPendente pendente, const VendaNota &venda, bool retomada);
    ResultadoEnvio doPendente(const NotaPendente &p) const;
    // The terminal's note folders: read once for the sale being sent (inside Envia_NFCe), else
    // when used.
    PastasNFCe pastas();
    // The authorised envelope of this key is in the transmitted folder.
    bool envelopeGravado(const QString &chave, const PastasNFCe &pastas);

    ::corvane::nfce::TFiscalNFe &m_fiscal;
    LeituraNota &m_leitura;
    ArmazemNFCe &m_armazem;
    ConfigEnvioNFCe m_cfg;
    int m_numerosOcupados = 0;
    int m_envioDaVenda = 0;                    // Envia_NFCe calls under way (it may call itself)
    std::optional<PastasNFCe> m_pastasVenda;   // read by the first use inside them
};

} // namespace corvane::sale::nfce
