// What the till's main runs, from the application object to the end of the run: the platform's
// own texts in Brazilian Portuguese, the program's composition, the start-up. The program's main
// is this call, and the start-up benchmark times this very call in a process of its own.
//
// Header-only, as the composition it makes (app/composicao.h).
#pragma once

#include "app/aplicacao.h"
#include "app/composicao.h"
#include "app/startup.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace corvane::app {

inline int executaPrograma(int argc, char **argv)
{
    AplicacaoPDV app(argc, argv);

    // The platform's own buttons and boxes speak Brazilian Portuguese ("Sim", "Não").
    QTranslator traducaoQt;
    if (traducaoQt.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&traducaoQt);

    // The sale's windows and its closing plug into the frame before it shows anything; what they
    // hold goes before the application does.
    ComposicaoPrograma composicao;
    composicao.compoe();
    Startup startup(QCoreApplication::arguments(), &composicao.ambiente());
    return startup.executa();
}

} // namespace corvane::app
