// The number-voiding messages: the request inutNFe (signed afterwards by the voiding service over
// its infInut Id) and the authority's answer retInutNFe, which also reads a voiding document.
#pragma once

#include "nfce/model/enums/conversao.h"
#include "nfce/model/gerador.h"
#include "nfce/model/leitor.h"
#include "nfce/model/signature.h"

#include <QDateTime>
#include <QString>

namespace corvane::nfce {

class TRetInutNFe
{
public:
    TLeitor &Leitor() { return FLeitor; }
    // Reads retInutNFe (or a voiding document) from Leitor().Arquivo; false when it holds neither
    // retInutNFe nor infInut. A field that cannot be read raises EFiscalDFeException naming it.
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

    // "ID" + cUF(2) + year(2) + CNPJ digits + model(2) + series(3) + first(9) + last(9); the Id
    // read by LerXMLFromString once one was read.
    QString ID() const;
    // True when the writer raised no alert. A signature with a reference URI (a request read
    // signed) is written after infInut.
    bool GerarXML();
    // The digits of the Id followed by "-ped-inu.xml".
    QString ObterNomeArquivo() const;
    // Reads a request, an answer or a voiding document: the request's fields and signature, and
    // the answer into RetInutNFe(). The answer reader's result (false when the text holds
    // neither retInutNFe nor infInut).
    bool LerXMLFromString(const QString &AXML);
    // The same from a file (a missing or unreadable one throws EFiscalDFeException).
    bool LerXML(const QString &CaminhoArquivo);

    TSignature &signature() { return Fsignature; }
    TRetInutNFe &RetInutNFe() { return FRetInutNFe; }

private:
    TGerador FGerador;
    TLeitor FLeitor;
    TSignature Fsignature;
    TRetInutNFe FRetInutNFe;
    QString FIDLido; // the Id of a read request
};

} // namespace corvane::nfce
