// The authority's rejection rules checked locally before a note is sent: a note that would be
// rejected is caught here with the same code and text the authority would answer.
//
// The rules run over the note tree in a fixed order (the document, then each item, the totals
// against the items' sums, the payments); each broken rule adds one line "<code>-...\r\n" for each
// element it is broken on. Nothing raises: a value the helpers refuse counts as a broken rule.
#pragma once

#include "nfce/model/enums/documento.h"
#include "nfce/model/nfe/nfe.h"

#include <QDateTime>
#include <QString>

namespace corvane::nfce {

// What the rules read besides the note: the configured emission form, environment and state code
// of the authority, and the current time (the reception time is taken as now + 300 s).
struct ContextoRegrasNegocio
{
    TTipoEmissao formaEmissao = teNormal;
    TTipoAmbiente ambiente = taProducao;
    int ufCodigo = 0;
    QDateTime agora;
};

// The broken rules' lines, without header; empty when the note passes every rule.
QString RegrasNegocioQuebradas(const TNFe &nfe, const ContextoRegrasNegocio &contexto);

// The note's business-rule error text: empty when every rule passes, otherwise
// "Erro(s) nas Regras de negócios da nota: " + nNF + "\r\n" followed by the broken rules' lines.
QString ValidarRegrasdeNegocios(const TNFe &nfe, const ContextoRegrasNegocio &contexto);

// Whether the authority of the issuer's state (its abbreviation) accepts NFC-e issued in offline
// contingency; SP refuses them (rule 712).
bool ContingenciaOfflinePermitida(const QString &uf);

// The rejection code of the first broken rule in an error text (0 when there is none).
int PrimeiroCodigoRejeicao(const QString &erros);

} // namespace corvane::nfce
