// The dial-up TEF exchange: text files traded with a TEF manager program (the "Gerenciador
// Padrão") in a shared folder. The till writes REQ\IntPos.001, the manager acknowledges with
// RESP\IntPos.Sts and answers with RESP\IntPos.001. Operations: ATV (is the manager running),
// CRT (card), CHQ (cheque consultation), CNC (cancellation), CNF (confirmation), NCN (undo) and
// ADM (administrative).
//
// A transaction goes: TrataPendenciaTEF (clean-up, undo of a transaction a crash left) ->
// PagamentoCartaoTEF / PagamentoChequeTEF (manager check, request, status, response, receipt
// copy TEF.Imp) -> ImprimeComprovanteTEF -> ConfirmaTransacaoTEF or CancelaPendenciaTEF. The
// local copy of the response (IntPos.001 in the local folder) stays until the transaction is
// confirmed or undone, so the next clean-up can undo it.
//
// Every wait is bounded and the operator is told when it runs out: the status file is awaited
// for TentativasStatusTEF + 1 checks, the response for at most `limiteResposta`, a manager that
// is not running is asked for again only while the operator wants to.
//
// Folders: the exchange folder is the system drive's TEF_DIAL (TEF_DISC, HiperTEF/HiperLINK by
// RedeTEF), where the system drive is RaizUnidadeSistema(); the local folder (".\TEF_DIAL" of
// the till) is below the program folder.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace corvane::tef {

inline constexpr int TentativasStatusTEF = 7;
inline constexpr int TempoMensagemTEF = 5;   // seconds

// The pauses of the exchange (tests shorten them).
struct TemposTEF
{
    int verificacaoStatusMs = 1000;   // between checks for the status file
    int antesRespostaMs = 1500;       // after the response appears, before reading it
    int verificacaoRespostaMs = 250;  // between checks for the response file
    int limiteRespostaMs = 180000;    // the most the response is waited for
    int mensagemMs = TempoMensagemTEF * 1000;
    int pausaImpressoraMs = 5000;     // before a printing retry
};

// A NAO_FISCAL row the receipt printing records (the data module writes it with the coupon key,
// terminal and business date).
struct RegistroNaoFiscalTEF
{
    QString indice;        // "CC" or "RG"
    QString descricao;     // "CNFV" or "RELATÓRIO GERENCIAL"
    double valor = 0;
    QString coo;
    QString gnf;
    QString grg;
    QString cdc;
    QString denominacao;
    QString hora;          // hh:mm:ss from the printer's clock
};

class TEFDiscado
{
public:
    TEFDiscado();

    TemposTEF tempos;
    // The fiscal-printer model the receipt is printed on (0: none).
    int modeloECF = 0;
    // The sale's coupon number (NumeroCupom), read and set by the receipt printing.
    QString NumeroCupom = QStringLiteral("000000");
    // Writes the NAO_FISCAL row of a printed receipt: by default the writer the program installs
    // (gravaNaoFiscalTEFNoPrograma, naofiscaltef.h), into the local database.
    std::function<void(const RegistroNaoFiscalTEF &)> gravarNaoFiscal;

    // --- state ---
    QString StatusTEF = QStringLiteral("0");   // "0" success, "1" failure of the last step
    int SequencialTEF = 0;
    int RedeTEF = 0;
    QString DiretorioTrocaTEF = QStringLiteral("\\TEF_DIAL\\");
    QMap<int, QString> CamposTEF;              // field number (2-17, 22-27, 30-40) -> value

    // The folders as local paths.
    QString pastaTroca() const;
    QString pastaLocal() const;

    // --- operations ---
    void DiretorioTEF();
    bool LimpaArquivosTEF();
    bool TrataPendenciaTEF();
    bool VerificaGerenciadorTEF();
    bool PagamentoCartaoTEF();
    bool PagamentoChequeTEF();
    bool TransacaoCartaoTEF();
    bool TransacaoChequeTEF();
    bool ImprimeComprovanteTEF(const QString &modo);
    bool ConfirmaTransacaoTEF();
    bool CancelaPendenciaTEF();
    bool GravaRequisicaoTEF(const QString &operacao);
    bool CopiaComprovanteTEF();
    bool VerificaRespostaTEF(bool avisar);
    int ProximoSequencialTEF();
    bool AguardaStatusTEF(const QString &operacao, int numero);
    bool LeRespostaTEF(const QString &operacao, int numero);
    void MostraMensagemTEF(const QString &l1, const QString &l2, const QString &l3, const QString &l4);

    // The value of a line (from column 11, trimmed) and a text without its double quotes.
    static QString ValorLinhaTEF(const QString &linha);
    static QString TiraAspas(const QString &texto);

private:
    bool falha();
    QString arquivoTroca(const QString &relativo) const;
    QString arquivoLocal(const QString &nome) const;
    bool perguntarImpressora(const QString &titulo);
    void pausa(int ms);
};

} // namespace corvane::tef
