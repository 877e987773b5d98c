// The customer pole display as the till drives it: the operations of the display's library.
// Nothing in the program opens the display yet; when a display is installed and its state is
// open (1), DisplayCliente mirrors the prompts on it.
#pragma once

#include <QByteArray>
#include <QString>

namespace corvane::devices {

class DisplayPoste
{
public:
    virtual ~DisplayPoste() = default;
    virtual void OpenTec44() = 0;
    virtual void CloseTec44() = 0;
    virtual void FormFeed() = 0;
    virtual void LineFeed() = 0;
    virtual void CarRet() = 0;
    // Shows the text of the fixed character buffer.
    virtual void DispStr(const QByteArray &buffer) = 0;
};

// The installed display (not owned), or nullptr.
DisplayPoste *displayPoste();
void setDisplayPoste(DisplayPoste *display);

// The display's state: 1 while it is open, 0 (the start) otherwise.
int estadoDisplay();
void setEstadoDisplay(int estado);

// The installed display while it is open, else nullptr.
DisplayPoste *displayAberto();

// Mirrors two lines (accents folded) on the display while it is open.
void DisplayCliente(const QString &linha1, const QString &linha2);

} // namespace corvane::devices
