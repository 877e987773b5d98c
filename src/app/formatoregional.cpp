/*
 * Fills the regional format held in globais().Formato with Brazilian conventions and sets Qt's
 * default locale to match. It only overwrites values, so calling it again restores them.
 */
#include "app/formatoregional.h"

#include "app/globais.h"

#include <QLocale>

namespace corvane::app {

void AjustaFormatoRegional()
{
    FormatoRegional &f = globais().Formato;
    f.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    f.DecimalSeparator = QLatin1Char(',');
    f.ThousandSeparator = QLatin1Char('.');
    // Seven names starting with Sunday and twelve starting with January, the order the
    // FormatoRegional lists expect.
    f.ShortDayNames = {QStringLiteral("Dom"), QStringLiteral("Seg"), QStringLiteral("Ter"), QStringLiteral("Qua"),
                       QStringLiteral("Qui"), QStringLiteral("Sex"), QStringLiteral("Sab")};
    f.LongDayNames = {QStringLiteral("Domingo"), QStringLiteral("Segunda"), QStringLiteral("Terça"),
                      QStringLiteral("Quarta"), QStringLiteral("Quinta"), QStringLiteral("Sexta"),
                      QStringLiteral("Sábado")};
    f.ShortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Fev"), QStringLiteral("Mar"), QStringLiteral("Abr"),
                         QStringLiteral("Mai"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Ago"),
                         QStringLiteral("Set"), QStringLiteral("Out"), QStringLiteral("Nov"), QStringLiteral("Dez")};
    f.LongMonthNames = {QStringLiteral("Janeiro"), QStringLiteral("Fevereiro"), QStringLiteral("Março"),
                        QStringLiteral("Abril"), QStringLiteral("Maio"), QStringLiteral("Junho"),
                        QStringLiteral("Julho"), QStringLiteral("Agosto"), QStringLiteral("Setembro"),
                        QStringLiteral("Outubro"), QStringLiteral("Novembro"), QStringLiteral("Dezembro")};
    // QLocale objects created after this call use Brazilian Portuguese; objects already
    // constructed keep the locale they had.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

} // namespace corvane::app
