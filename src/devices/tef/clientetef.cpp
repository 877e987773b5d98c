/*
 * Two stateless lookups for the card-payment kit: the operator's text for a CliSiTef return code,
 * and whether a collection field's value is masked.
 */
#include "devices/tef/clientetef.h"

namespace corvane::tef {

// Each named code gets a fixed text, and Ok gets an empty one. Any other positive code is read as
// the authoriser's refusal and carries its number, so 51 gives "Transação negada pela autorizadora
// (51)." Any other negative code, -100 for example, gives "Erro -100 na transação.".
QString RetornoCliSiTef::mensagem(int codigo)
{
    switch (codigo) {
    case Ok:
        return QString();
    case NaoInicializado:
        return QStringLiteral("Módulo CliSiTef não inicializado.");
    case CanceladaOperador:
        return QStringLiteral("Operação cancelada pelo operador.");
    case ModalidadeInvalida:
        return QStringLiteral("Função ou modalidade inválida.");
    case SemComunicacao:
        return QStringLiteral("Sem comunicação com o SiTef.");
    case CanceladaCliente:
        return QStringLiteral("Operação cancelada pelo cliente.");
    case NegadaServidor:
        return QStringLiteral("Transação negada pelo servidor SiTef.");
    case ErroPinpad:
        return QStringLiteral("Problema no pinpad.");
    default:
        break;
    }
    if (codigo > 0)
        return QStringLiteral("Transação negada pela autorizadora (%1).").arg(codigo);
    return QStringLiteral("Erro %1 na transação.").arg(codigo);
}

// True only for the ten field numbers listed; every other field, Generico among them, is shown as
// typed.
bool CampoColeta::mascarado(int campo)
{
    switch (campo) {
    case 29: case 41: case 45: case 46: case 47: case 53: case 54: case 55: case 89: case 90:
        return true;
    default:
        return false;
    }
}

} // namespace corvane::tef
