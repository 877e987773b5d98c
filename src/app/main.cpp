// Corvane PDV: the till program.
#include "app/aplicacao.h"
#include "app/startup.h"
#include "backoffice/registro.h"
#include "sale/ui/registro.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char **argv)
{
    corvane::app::AplicacaoPDV app(argc, argv);

    // The platform's own buttons and boxes speak Brazilian Portuguese ("Sim", "Não").
    QTranslator traducaoQt;
    if (traducaoQt.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&traducaoQt);

    // The windows of the sale plug into the frame before it shows anything.
    corvane::sale::registrarJanelasVenda();
    corvane::backoffice::registrarJanelasBackoffice();
    corvane::app::Startup startup(QCoreApplication::arguments());
    return startup.executa();
}
