/*
 * Validates a user against the terminal's local database through ArmazemTerminal and, for an
 * operator login, records that operator in globais().
 */
#include "app/login.h"

#include "app/armazemterminal.h"
#include "platform/ui/erros.h"
#include "app/globais.h"
#include "app/tfrmmodulo.h"

namespace corvane::app {

// Answers 0 both for "0" and for text that is not an integer, after trimming spaces.
int IsInteger(const QString &s)
{
    bool ok = false;
    const int valor = s.trimmed().toInt(&ok);
    return ok ? valor : 0;
}

bool ValidaUsuario(const QString &usuario, const QString &senha, const QString &modo)
{
    // Without the data module the check cannot run, so it throws a database error instead of
    // answering false.
    if (!frmmodulo)
        throw db::DatabaseError(QStringLiteral("Banco de dados local não conectado"));
    return ValidaUsuario(frmmodulo->conexao(), usuario, senha, modo);
}

bool ValidaUsuario(QSqlDatabase db, const QString &usuario, const QString &senha, const QString &modo)
{
    ArmazemTerminal armazem(db);
    // The special user is checked only as a supervisor and leaves the globals unchanged.
    if (usuario == QLatin1String(UsuarioEspecial))
        return armazem.supervisor(senha, QStringLiteral("4")).has_value();

    const std::optional<ArmazemTerminal::Operador> operador = armazem.operador(usuario, senha);
    if (!operador)
        return false;
    if (modo == QLatin1String(ModoLoginOperador)) {
        Globais &g = globais();
        g.CodUsuario = IsInteger(operador->codigo.toString());
        g.NomeUsuario = operador->nome;
    }
    return true;
}

} // namespace corvane::app
