/*
 * Hands out the next code of a numbered table. Both codifica methods advance the table's sequence
 * through avanca. When the sequence has no row, they tell the operator and answer an empty text;
 * otherwise they pad the held value with zeros.
 */
#include "app/codifica.h"

#include "platform/database/codigosservidor.h"
#include "platform/ui/erros.h"
#include "core/texto.h"
#include "app/globais.h"
#include "platform/ui/dialogservice.h"

namespace corvane::app {

QString mensagemSequenciaNaoEncontrada()
{
    return QStringLiteral("Não foi possível concluir com a operação!\r"
                          "Erro: Código de sequência não encontrado na tabela de códigos.");
}

std::optional<qint64> SequenciaC000000::avanca(const QString &codigo)
{
    return db::CodigosServidor(m_db).avanca(codigo);
}

QString SequenciaC000000::codificaPrincipal(const QString &Tabela, int qtde_digitos)
{
    const std::optional<qint64> anterior = avanca(Tabela);
    // A missing row (nullopt) is different from a held value of 0 or less, which falls back to the
    // first code instead.
    if (!anterior) {
        ui::dialogs().message({globais().TituloAplicacao, mensagemSequenciaNaoEncontrada()});
        return QString();
    }
    // For example, a held 42 with qtde_digitos 6 gives "000042".
    if (*anterior > 0)
        return core::StrZero(*anterior, qtde_digitos);
    // The fallback is always ten digits, whatever qtde_digitos is: with 6 digits and a held 0 it
    // still answers "0000000001".
    return QStringLiteral("0000000001");
}

QString SequenciaC000000::codificaModulo(const QString &TABELA)
{
    const std::optional<qint64> anterior = avanca(TABELA);
    if (!anterior) {
        ui::dialogs().message({globais().TituloAplicacao, mensagemSequenciaNaoEncontrada()});
        return QString();
    }
    if (*anterior > 0)
        return core::StrZero(*anterior, 6);
    return QStringLiteral("000001");
}

} // namespace corvane::app
