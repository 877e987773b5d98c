// Corvane PDV: the till program.
#include "app/aplicacao.h"
#include "app/composicao.h"
#include "app/startup.h"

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

    // The sale's windows and its closing plug into the frame before it shows anything; what they
    // hold goes before the application does.
    corvane::app::ComposicaoPrograma composicao;
    composicao.compoe();
    corvane::app::Startup startup(QCoreApplication::arguments(), &composicao.ambiente());
    return startup.executa();
}
