// The number-voiding messages: the request inutNFe (signed afterwards by the voiding service over
// its infInut Id) and the authority's answer retInutNFe, which also reads a voiding document.
#pragma once

#include "nfce/model/enums/conversao.h"
#include "nfce/model/gerador.h"
#include "nfce/model/leitor.h"

#include <QDateTime>
#include <QString>

namespace corvane::nfce {

class TRetInutNFe
{
public:
    TLeitor &Leitor() { return FLeitor; }
    // Reads retInutNFe (or a voiding document) from Leitor().Arquivo; false when it holds neither
    // retInutNFe nor infInut.
    bool LerXml();

    QString versao;
    QString Id;
    TTipoAmbiente tpAmb = taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    QString xJust;
    int cUF = 0;
    int ano = 0;
    QString CNPJ;
    int Modelo = 0;
    int Serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    QDateTime dhRecbto;
    QString nProt;

private:
    TLeitor FLeitor;
};

class TinutNFe
{
public:
    TGerador &Gerador() { return FGerador; }

    TTipoAmbiente tpAmb = taHomologacao;
    int cUF = 0;
    int ano = 0; // four digits or two; writing keeps two
    QString CNPJ;
    int modelo = 65;
    int serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    QString xJust;
    QString Versao;

    // "ID" + cUF(2) + year(2) + CNPJ digits + model(2) + series(3) + first(9) + last(9).
    QString ID() const;
    // True when the writer raised no alert.
    bool GerarXML();

private:
    TGerador FGerador;
};

} // namespace corvane::nfce
