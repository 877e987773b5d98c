// What the list of issued NFC-e does with one of its rows, without the window: cancels the note
// at the authority through the sale's own cancellation (supervisor, justification, cancellation
// event, printed receipt), reprints
// its DANFE from the stored file, asks the authority for its state and updates the coupon, and
// sends a contingency note through the sale's own sender (the stored signed bytes, the key
// queried first). Every change to the database touches the row's own coupon only.
//
// The window answers what these ask (TelaNotas); tests script it.
#pragma once

#include "backoffice/notes/notasstore.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace corvane::nfce {
class TFiscalNFe;
}
namespace corvane::report {
struct PreparedReport;
}
namespace corvane::sale::nfce {
class EnvioNFCe;
}
namespace corvane {
class LogFile;
}

namespace corvane::backoffice::notes {

class TelaNotas
{
public:
    virtual ~TelaNotas() = default;
    // The input box "WebServices Cancelamento" / "Justificativa"; false when it was cancelled.
    virtual bool justificativa(QString &texto) = 0;
    // The message dialog (KDialog kinds: 1 error, 2 information).
    virtual void mensagem(const QString &texto, const QString &titulo, int tipo) = 0;
    // The message panel at the bottom of the list.
    virtual void painel(const QString &texto) = 0;
};

// What the actions take of the program (the notes window fills it from what it was given).
struct ContextoNotas
{
    int codCaixa = 0;
    QString portaImpressora;                  // the receipt printer ("LPT1" when empty)
    std::function<void()> configurar;         // the terminal's NFC-e set-up into the component
    std::function<std::pair<QString, QString>()> emitente; // issuer's CNPJ and IE
    std::function<bool()> aprovaSupervisor;   // the supervisor password form
    std::function<QString()> senhaSupervisor; // the password it accepted
    sale::nfce::EnvioNFCe *envio = nullptr;   // the sale's NFC-e sender (contingency notes)
    QString arquivoLog;                       // logNotasOffline.txt of the program folder
    int prazoCancelamentoMinutos = 0;         // the authority's window (0: the sale's default)
};

class AcoesNotas
{
public:
    AcoesNotas(QSqlDatabase db, corvane::nfce::TFiscalNFe &fiscal, TelaNotas &tela, ContextoNotas contexto);
    ~AcoesNotas();

    // Each answers true when it changed or printed something.
    bool Cancelar(const LinhaNota &linha);
    bool ImprimirDanfe(const LinhaNota &linha);
    bool ConsultarEntrega(const LinhaNota &linha);
    bool Enviar(const LinhaNota &linha);

    // The cancellation receipt as printed on the receipt printer.
    static report::PreparedReport reciboCancelamento(const QString &numero, const QString &chave,
                                                     const QString &protocolo, const QString &valor,
                                                     const QString &hora);

private:
    // The authorised note's file in the transmitted folder (month folder of the row's date).
    QString arquivoTransmitido(const LinhaNota &linha) const;
    void log(const QString &texto);
    void configurar();

    QSqlDatabase m_db;
    NotasStore m_store;
    corvane::nfce::TFiscalNFe &m_fiscal;
    TelaNotas &m_tela;
    ContextoNotas m_ctx;
    std::unique_ptr<corvane::LogFile> m_log;
};

} // namespace corvane::backoffice::notes
