/*
 * Keeps the installed pole display pointer and its state in function-local statics. DisplayCliente
 * writes to the display only while that state is 1.
 */
#include "devices/display/displaycliente.h"

#include "devices/printer/textoimpressora.h"

namespace corvane::devices {

namespace {
DisplayPoste *&displayAtual()
{
    static DisplayPoste *display = nullptr;
    return display;
}
int &estadoAtual()
{
    static int estado = 0;
    return estado;
}
} // namespace

DisplayPoste *displayPoste()
{
    return displayAtual();
}

void setDisplayPoste(DisplayPoste *display)
{
    displayAtual() = display;
}

int estadoDisplay()
{
    return estadoAtual();
}

void setEstadoDisplay(int estado)
{
    estadoAtual() = estado;
}

DisplayPoste *displayAberto()
{
    return estadoAtual() == 1 ? displayAtual() : nullptr;
}

void DisplayCliente(const QString &linha1, const QString &linha2)
{
    DisplayPoste *display = displayAberto();
    if (!display)
        return;
    // Clears the display, writes the first line, returns to the start of the next line and writes
    // the second. Each text is accent-folded, then converted to Latin-1.
    display->FormFeed();
    display->DispStr(RemoveAcentos(linha1).toLatin1());
    display->LineFeed();
    display->CarRet();
    display->DispStr(RemoveAcentos(linha2).toLatin1());
}

} // namespace corvane::devices
