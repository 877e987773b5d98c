/*
 * Checks the typed text of amount fields against one character pattern and attaches that check to
 * a line edit, reusing a validator child the field already has so repeated calls make no new
 * objects.
 */
#include "platform/ui/validadorvalor.h"

#include <QLineEdit>
#include <QRegularExpression>

namespace corvane::ui {

QValidator::State ValidadorValor::validate(QString &texto, int &posicao) const
{
    Q_UNUSED(posicao)
    // "R" alone is the start of "R$" being typed.
    static const QRegularExpression valor(QStringLiteral("^\\s*(R\\$?)?\\s*-?[0-9.,]*%?\\s*$"));
    // Intermediate is never returned: any text of the allowed characters, even "R" or "-" alone,
    // is Acceptable.
    return valor.match(texto).hasMatch() ? Acceptable : Invalid;
}

void aceitaSoValor(QLineEdit *campo)
{
    if (!campo)
        return;
    auto *v = campo->findChild<ValidadorValor *>(QString(), Qt::FindDirectChildrenOnly);
    if (!v)
        v = new ValidadorValor(campo);
    campo->setValidator(v);
}

} // namespace corvane::ui
