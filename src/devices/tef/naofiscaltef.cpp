#include "devices/tef/naofiscaltef.h"

#include "app/funcoes.h"
#include "app/globais.h"
#include "app/log.h"
#include "app/tfrmmodulo.h"
#include "platform/database/erro.h"
#include "platform/database/sql.h"

#include <QSqlError>

namespace corvane::tef {

TerminalNaoFiscalTEF TerminalNaoFiscalTEF::doPrograma()
{
    const app::Globais &g = app::globais();
    TerminalNaoFiscalTEF t;
    t.serieCaixa = g.SerieCaixa;
    t.dataMovimento = g.DataMovimento.isValid() ? g.DataMovimento : QDate::currentDate();
    t.codCaixa = g.CodCaixa;
    t.codUsuario = g.CodUsuario;
    const QTime agora = QTime::currentTime();
    t.agora = QTime(agora.hour(), agora.minute(), agora.second());
    return t;
}

void gravaNaoFiscalTEF(QSqlDatabase db, const TerminalNaoFiscalTEF &terminal, const RegistroNaoFiscalTEF &r)
{
    if (!db.isOpen())
        throw db::DatabaseError(QStringLiteral("Banco de dados local não conectado."));
    const QTime horaImpressora = QTime::fromString(r.hora.trimmed(), QStringLiteral("hh:mm:ss"));
    const auto texto = [](const QString &v) { return v.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v); };
    db::sql::executaEmTransacao(
        db, QStringLiteral("EXECUTE PROCEDURE ST_NAO_FISCAL(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {QVariant(app::StrZero(terminal.serieCaixa, 20) + app::StrZero(QStringLiteral("01"), 3) + app::StrZero(r.coo, 12)),
         QVariant(terminal.serieCaixa), QVariant(terminal.dataMovimento), QVariant(r.indice), QVariant(r.descricao),
         QVariant(r.valor), QVariant(r.coo), texto(r.gnf), texto(r.grg), texto(r.cdc), QVariant(r.denominacao),
         QVariant(horaImpressora.isValid() ? horaImpressora : terminal.agora), QVariant(terminal.codUsuario),
         QVariant(terminal.codCaixa), QVariant(terminal.codUsuario)});
}

void gravaNaoFiscalTEFNoPrograma(const RegistroNaoFiscalTEF &r)
{
    try {
        gravaNaoFiscalTEF(QSqlDatabase::database(QString::fromLatin1(app::Tfrmmodulo::NomeConexao), false),
                          TerminalNaoFiscalTEF::doPrograma(), r);
    } catch (const std::exception &e) {
        app::LogSemFalha(QStringLiteral("TEF - registro não fiscal do comprovante (%1, COO %2) não gravado: %3")
                             .arg(r.descricao, r.coo, QString::fromStdString(e.what())));
    }
}

} // namespace corvane::tef
