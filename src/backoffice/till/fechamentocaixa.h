// The till's (or an operator's) closing without its window: the period, the summaries, the
// printed reading or closing on the receipt printer, the report mailed after a closing, and
// the closing's writes. The window TfrmCaixa_Fechamento shows it and asks the supervisor.
#pragma once

#include "backoffice/ambiente.h"
#include "backoffice/till/fechamentostore.h"
#include "backoffice/till/resumofechamento.h"
#include "report/report.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace corvane::backoffice::till {

// What the closing takes of the program's values (ContextoFechamento::de fills it).
struct ContextoFechamento
{
    bool fecharCaixa = true;      // false: an operator closing
    int codCaixa = 0;
    int codUsuario = 0;
    QString nomeUsuario;
    QDateTime dataAbertura;       // start of a till closing
    QDateTime dataUsuario;        // start of an operator closing
    bool agrupaVendedor = false;
    bool moduloAtivado = false;
    bool enviaEmail = false;
    QString portaImpressora;      // the receipt printer's port ("LPT1" when empty)

    static ContextoFechamento de(PostoCaixa &posto, bool fecharCaixa);
};

// Sends the closing report: subject, body, attachment path; answers why it failed ("" sent).
using EnvioEmail = std::function<QString(const QString &titulo, const QString &corpo, const QString &anexo)>;

class FechamentoCaixa
{
public:
    FechamentoCaixa(QSqlDatabase db, ContextoFechamento contexto);

    const ContextoFechamento &contexto() const { return m_ctx; }
    const Periodo &periodo() const { return m_periodo; }
    bool outroPeriodo() const { return m_outroPeriodo; }

    // The period from its start to `agora` + 24 hours, then the summaries.
    void abre(const QDateTime &agora);
    // Another period: from `de` 00:00:00 to `ate` 23:59:59 (read and printed as a reading only).
    void filtra(const QDate &de, const QDate &ate);

    const QList<LinhaResumo> &resumo() const { return m_resumo; }
    const QList<LinhaGrade> &outros() const { return m_outros; }
    const QList<LinhaGrade> &formas() const { return m_formas; }
    const QString &registro() const { return m_registro; }   // empty under TIPO_Z = 0
    int viasFechamento() const { return m_parametros.viasFechamento; }

    // The report "Report/FechamentoPDV.fr3" prepared as a closing or a reading. Throws
    // report::ReportError (a missing or broken template).
    report::PreparedReport prepara(bool fechamento) const;

    // Prints the reading (one copy) or the closing (QTD_VIAS_FECHAMENTO copies, none when 0 or
    // less) on the receipt printer. Throws report::ReportError when it cannot print: a closing
    // then stops before anything is written.
    void imprime(bool fechamento) const;

    // After a closing, with the e-mail on: exports the closing report as "Attach.pdf" into the
    // program folder and mails it. Answers why it was not sent ("" when sent). The mail never
    // holds the closing back: the caller records the closing first and may offer to send again
    // (the file stays for that).
    QString enviaPorEmail(const EnvioEmail &email) const;

    // The closing's writes. Till: CONFIG closed, the module's counters started again when it is
    // enabled, the closing record stored, the module's files removed. Operator: the
    // operator's next period starts now. Answers the error of storing the closing record ("" when
    // stored), which does not stop the closing; other database errors throw.
    QString finaliza(const QDateTime &agora) const;

    // Removes every file under corvane_module/Comandos of the program folder (folders stay).
    static void limpaComandosModulo();

private:
    void monta();

    QSqlDatabase m_db;
    FechamentoStore m_store;
    ContextoFechamento m_ctx;
    FechamentoStore::Parametros m_parametros;
    Periodo m_periodo;
    bool m_outroPeriodo = false;
    QList<LinhaResumo> m_resumo;
    QList<LinhaGrade> m_outros;
    QList<LinhaGrade> m_formas;
    QString m_registro;
};

} // namespace corvane::backoffice::till
