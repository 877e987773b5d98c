#include "app/login.h"

#include "platform/database/consultas.h"
#include "platform/ui/erros.h"
#include "app/globais.h"
#include "app/tfrmmodulo.h"

namespace corvane::app {

namespace {

// Wider texts cannot be held by the 40-character columns; they are refused before binding.
constexpr int TamanhoMaximoTexto = 255;

struct Operador
{
    bool achou = false;
    QVariant codigo;
    QString nome;
};

Operador procura(QSqlDatabase db, const QString &sql, const QVariantList &valores)
{
    Operador operador;
    const QSqlRecord linha = db::primeiraLinha(db, sql, valores, operador.achou);
    if (operador.achou) {
        operador.codigo = linha.value(0);
        operador.nome = linha.value(1).toString();
    }
    return operador;
}

} // namespace

int IsInteger(const QString &s)
{
    bool ok = false;
    const int valor = s.trimmed().toInt(&ok);
    return ok ? valor : 0;
}

bool ValidaUsuario(const QString &usuario, const QString &senha, const QString &modo)
{
    if (!frmmodulo)
        throw db::DatabaseError(QStringLiteral("Banco de dados local não conectado"));
    return ValidaUsuario(frmmodulo->conexao(), usuario, senha, modo);
}

bool ValidaUsuario(QSqlDatabase db, const QString &usuario, const QString &senha, const QString &modo)
{
    if (usuario.size() > TamanhoMaximoTexto || senha.size() > TamanhoMaximoTexto)
        return false;

    if (usuario == QLatin1String(UsuarioEspecial)) {
        return procura(db,
                       QStringLiteral("SELECT CODIGO, INFO1 FROM ADM WHERE INFO3 = '4' "
                                      "AND INFO2 = CAST(? AS VARCHAR(255))"),
                       {senha})
            .achou;
    }

    Operador operador = procura(db,
                                QStringLiteral("SELECT CODIGO, INFO1 FROM ADM "
                                               "WHERE CAST(CODIGO AS VARCHAR(20)) LIKE CAST(? AS VARCHAR(255)) "
                                               "AND INFO2 = CAST(? AS VARCHAR(255)) ORDER BY CODIGO"),
                                {usuario, senha});
    if (!operador.achou) {
        operador = procura(db,
                           QStringLiteral("SELECT CODIGO, INFO1 FROM ADM "
                                          "WHERE UPPER(INFO1) LIKE CAST(? AS VARCHAR(255)) "
                                          "AND INFO2 = CAST(? AS VARCHAR(255)) ORDER BY CODIGO"),
                           {usuario, senha});
    }
    if (!operador.achou)
        return false;
    if (modo == QLatin1String(ModoLoginOperador)) {
        Globais &g = globais();
        g.CodUsuario = IsInteger(operador.codigo.toString());
        g.NomeUsuario = operador.nome;
    }
    return true;
}

} // namespace corvane::app
