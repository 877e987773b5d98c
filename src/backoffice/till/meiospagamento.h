// The payment-form report ("Meios de Pagamento"): the amounts received per payment form,
// document type and day over a period, printed as a management report ("Relatório Gerencial")
// with a total per form and type, and recorded as a NAO_FISCAL row.
//
// Every payment row counts: two equal payments (same form, type, day and amount) are two
// payments, never one.
#pragma once

#include "backoffice/till/meiospagamentostore.h"
#include "report/report.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvane::backoffice::till {

// The report's lines, 48 columns: the column title, a detail line (form in 14, type in 12,
// date in 10, amount in 10) and the total block of a form and type.
inline constexpr int LarguraMeios = 48;
QString CabecalhoMeios();
QString LinhaDetalheMeios(const LinhaMeioPagamento &linha);
QStringList BlocoTotalMeios(double total);

// A management report being printed; every step answers "OK" or the error text.
class RelatorioGerencial
{
public:
    virtual ~RelatorioGerencial() = default;
    virtual QString abre(const QString &texto) = 0;
    virtual QString linha(const QString &texto) = 0;
    virtual QString fecha() = 0;
    // The counters read once the report is open: the document number (COO), the non-fiscal
    // operations counter (GNF) and the management-report counter (GRG, empty when none).
    virtual QString numeroCupom() = 0;
    virtual QString operacoesNaoFiscais() = 0;
    virtual QString contadorRelatorio() = 0;
};

// On the fiscal printer, through the fiscal-printer layer with the printer model given.
class RelatorioGerencialECF : public RelatorioGerencial
{
public:
    explicit RelatorioGerencialECF(int modelo = 0) : m_modelo(modelo) {}
    QString abre(const QString &texto) override;
    QString linha(const QString &texto) override;
    QString fecha() override;
    QString numeroCupom() override;
    QString operacoesNaoFiscais() override;
    QString contadorRelatorio() override;

private:
    int m_modelo;
};

// On the receipt printer, through the report engine ("Report/RelatorioGerencial.fr3"): the
// lines are gathered and the report goes to the port when it is closed. The document numbers
// come from SEQUENCIA, as the till's other non-fiscal documents do.
class RelatorioGerencialImpressora : public RelatorioGerencial
{
public:
    RelatorioGerencialImpressora(QSqlDatabase db, QString porta) : m_db(db), m_porta(std::move(porta)) {}
    QString abre(const QString &texto) override;
    QString linha(const QString &texto) override;
    QString fecha() override;
    QString numeroCupom() override { return m_coo; }
    QString operacoesNaoFiscais() override { return m_gnf; }
    QString contadorRelatorio() override { return QString(); }
    // The report as it last went to the printer.
    const report::PreparedReport &impresso() const { return m_impresso; }

private:
    QSqlDatabase m_db;
    QString m_porta;
    QString m_titulo;
    QStringList m_linhas;
    QString m_coo, m_gnf;
    report::PreparedReport m_impresso;
};

struct ContadoresRelatorio
{
    QString coo;
    QString gnf;
    QString grg;
};

// Prints the report of the rows with the period's texts. A step is a group of lines; the first
// line that fails fails the step (the lines after it wait for the repeat). A failed step asks `tentaDeNovo` (the
// answer's text): Yes repeats the step, No ends the report with nothing more printed. The
// message window is hidden before each question and shown again after a Yes (`mensagem`).
// Answers the counters when the report was closed, nothing otherwise.
std::optional<ContadoresRelatorio> ImprimeMeiosPagamento(RelatorioGerencial &relatorio,
                                                         const QList<LinhaMeioPagamento> &linhas,
                                                         const QString &inicio, const QString &fim,
                                                         const std::function<bool(const QString &)> &tentaDeNovo,
                                                         const std::function<void(bool)> &mensagem);

} // namespace corvane::backoffice::till
