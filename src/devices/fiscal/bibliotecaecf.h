// The fiscal-printer makers' libraries as the fiscal-printer layer calls them.
//
// Each maker's library is a set of functions called by name with text buffers and integers
// passed by reference, which is how the layer used them: the layer prepares each text buffer
// (blanks of the size the function fills), calls the function and reads what the library left
// in the buffers and integers, and the function's 32-bit return code. A real library can be
// put behind this interface by resolving the names; the simulator (simuladorecf.h) answers
// them with the state a fiscal printer keeps.
//
// Models: 1 Bematech ("Bematech_FI_..."), 2 Daruma ("Daruma_FI_...", "Daruma_FIMFD_..."),
// 3 the generic converter ("ECF_..."), 4 Epson ("EPSON_...").
#pragma once

#include <QByteArray>
#include <QList>

namespace corvane::fiscal {

class BibliotecaECF
{
public:
    virtual ~BibliotecaECF() = default;
    // Calls `funcao`; `textos` and `inteiros` are its arguments in order, read and written.
    virtual int chamar(const QByteArray &funcao, QList<QByteArray> &textos, QList<int> &inteiros) = 0;
};

// The library of a model (not owned); nullptr removes it. A model without a library answers
// as a library that cannot reach its printer.
void setBibliotecaECF(int modelo, BibliotecaECF *biblioteca);
BibliotecaECF *bibliotecaECF(int modelo);

} // namespace corvane::fiscal
