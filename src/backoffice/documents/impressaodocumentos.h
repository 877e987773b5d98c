// The documents the server's lists print on the terminal's receipt printer (its port,
// PortaImpressora, through the printer layer): a restaurant table's check ("CONFERÊNCIA DE
// MESA") and a service order's auxiliary sale document (DAV-OS). Neither is a fiscal document:
// each takes its own document numbers from SEQUENCIA and is recorded as a management report
// (NAO_FISCAL, "RG") once the paper was fed.
//
// A step the printer refuses asks the operator whether to try again ("Erro no ECF!" or "Erro na
// impressão do relatório gerencial!" with the printer's answer); "No" ends the print there and
// nothing is recorded.
#pragma once

#include "backoffice/ambiente.h"
#include "backoffice/documents/documentosstore.h"
#include "backoffice/documents/ordemservicostore.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>

namespace corvane::backoffice::documents {

inline const QString ErroECF = QStringLiteral("Erro no ECF!");
inline const QString ErroRelatorio = QStringLiteral("Erro na impressão do relatório gerencial!");

// A report being printed on the receipt printer.
class RelatorioDocumento
{
public:
    // `local` is the terminal's database whose SEQUENCIA numbers the report.
    RelatorioDocumento(QString porta, QSqlDatabase local) : m_porta(std::move(porta)), m_local(std::move(local)) {}

    // The centred title, then the document numbers: `coo` for the report ("1" when SEQUENCIA
    // cannot give one), and another for both `gnf` and `grg`. False when the operator gave up.
    bool abre(const QString &titulo);
    bool linha(const QString &texto, const QString &erro);
    // The lines as one job: a refusal prints the whole block again.
    bool bloco(const QStringList &linhas, const QString &erro);
    // Feeds the paper out.
    bool avanca(const QString &erro);

    QString coo, gnf, grg;

private:
    bool tenta(const std::function<QString()> &passo, const QString &erro);
    QString m_porta;
    QSqlDatabase m_local;
};

// The report's NAO_FISCAL row on the local database: the key of `coo`, this till, DataMovimento,
// the current time, "RG", "RELATÓRIO GERENCIAL", value 0, the numbers, "RG"; the user who is
// logged in as salesperson and operator and this till's code.
void registraRelatorioGerencial(PostoCaixa &posto, QSqlDatabase local, const QString &coo, const QString &gnf,
                                const QString &grg);

// The table check's body, below its title: the table's number and opening, its items (a
// cancelled one marked "** CANCELADO ** " and left out of the total) and the total.
struct LinhasConferencia
{
    QStringList cabecalho;  // asked with ErroRelatorio on a refusal
    QStringList itens;      // asked with ErroECF
    QString total;          // asked with ErroRelatorio
};
LinhasConferencia linhasConferenciaMesa(int numero, const QDate &data, const QTime &hora,
                                        const QList<ItemDocumento> &itens);

// The DAV-OS body, below its title, for order `os` printed as DAV `dav`. `anteriores` is the
// "Nº do(s) Documento(s) Anterior(es): " line's list (no line when empty).
QStringList linhasDavOS(const OrdemServicoListada &os, const QString &dav, const QString &anteriores,
                        const QList<ServicoOS> &servicos, const QList<ItemDocumento> &produtos);

// The earlier documents of an order about to be printed, and the DAV list it keeps afterwards.
struct DavsAnteriores
{
    QString linha;                     // the earlier-documents line's list (empty: no line)
    std::optional<QString> guardados;  // C000051.DAV after the print (unchanged when none)
};
DavsAnteriores davsAnteriores(const OrdemServicoListada &os);

} // namespace corvane::backoffice::documents
