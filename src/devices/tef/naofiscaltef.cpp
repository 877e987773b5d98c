#include "devices/tef/naofiscaltef.h"

#include "core/texto.h"
#include "platform/core/log.h"
#include "platform/database/erro.h"
#include "platform/database/conexaolocal.h"
#include "platform/database/firebird.h"
#include "platform/database/sql.h"

#include <QSqlError>

namespace corvane::tef {

namespace {
std::function<TerminalNaoFiscalTEF()> &fonteTerminal()
{
    static std::function<TerminalNaoFiscalTEF()> fonte;
    return fonte;
}
} // namespace

void setFonteTerminalNaoFiscalTEF(std::function<TerminalNaoFiscalTEF()> fonte)
{
    fonteTerminal() = std::move(fonte);
}

TerminalNaoFiscalTEF TerminalNaoFiscalTEF::doPrograma()
{
    TerminalNaoFiscalTEF t = fonteTerminal() ? fonteTerminal()() : TerminalNaoFiscalTEF{};
    if (!t.dataMovimento.isValid())
        t.dataMovimento = QDate::currentDate();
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
        {QVariant(core::StrZero(terminal.serieCaixa, 20) + core::StrZero(QStringLiteral("01"), 3) + core::StrZero(r.coo, 12)),
         QVariant(terminal.serieCaixa), QVariant(terminal.dataMovimento), QVariant(r.indice), QVariant(r.descricao),
         QVariant(r.valor), QVariant(r.coo), texto(r.gnf), texto(r.grg), texto(r.cdc), QVariant(r.denominacao),
         QVariant(horaImpressora.isValid() ? horaImpressora : terminal.agora), QVariant(terminal.codUsuario),
         QVariant(terminal.codCaixa), QVariant(terminal.codUsuario)});
}

void gravaNaoFiscalTEFNoPrograma(const RegistroNaoFiscalTEF &r)
{
    try {
        gravaNaoFiscalTEF(QSqlDatabase::database(QString::fromLatin1(db::NomeConexaoLocal), false),
                          TerminalNaoFiscalTEF::doPrograma(), r);
    } catch (const std::exception &e) {
        corvane::LogSemFalha(QStringLiteral("TEF - registro não fiscal do comprovante (%1, COO %2) não gravado: %3")
                             .arg(r.descricao, r.coo, QString::fromStdString(e.what())));
    }
}

} // namespace corvane::tef
