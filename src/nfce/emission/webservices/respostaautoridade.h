// What the authority's answers share: the fields every answer opens with and the typed reads of
// a field of the group the tag reader last cut out.
#pragma once

#include "nfce/model/enums/conversao.h"
#include "nfce/model/leitor.h"

#include <QString>

namespace corvane::nfce {

namespace resposta {

// A whole number field; 0 when absent or unreadable.
int lerInteiro(TLeitor &leitor, const QString &tag);
// A text field with the XML escapes undone; empty when absent.
QString lerTexto(TLeitor &leitor, const QString &tag);
// The tpAmb field.
TTipoAmbiente lerAmbiente(TLeitor &leitor);

} // namespace resposta

// Base of the answers that open with versao, tpAmb, verAplic, cStat, xMotivo and cUF.
class RespostaAutoridade
{
public:
    TLeitor &Leitor() { return FLeitor; }

    QString versao;
    TTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;

protected:
    // Reads the fields above (versao from the root's attribute) from the group cut out last.
    void LerCabecalho();

    TLeitor FLeitor;
};

} // namespace corvane::nfce
